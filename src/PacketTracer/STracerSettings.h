#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// The packet tracer's per-user settings "tracer.rc": the recent files and
// the time precision, both process-wide. Constructing an object reads the
// file, destroying it writes the file back.
class STracerSettings
{
public:
    static constexpr int MaxRecentFiles = 5;
    // Microseconds: what a trace's times carry, so a fresh user sees them.
    static constexpr int DefaultPrecision = 6;

    STracerSettings();
    ~STracerSettings();
    STracerSettings(const STracerSettings &) = delete;
    STracerSettings &operator=(const STracerSettings &) = delete;

    QStringList recentFiles() const;
    void addRecentFile(const QString &path);
    void removeRecentFile(const QString &path);
    int timePrecision() const;
    void setTimePrecision(int precision);

    // Binds the settings to their file; before that nothing is read or
    // written. The mode binds them once, to "tracer.rc" in the per-user folder.
    static void bindFile(const QString &path);
    static QString filePath();
    // The per-user "tracer.rc", its folder and an empty file made when missing.
    static QString defaultFilePath();

    // Reading and writing the stream itself (big-endian, Qt 4.8 format).
    static void readFrom(QIODevice *device, QStringList *recent, int *precision);
    static QByteArray serialize(const QStringList &recent, int precision);

private:
    void read();
    void write() const;
};
