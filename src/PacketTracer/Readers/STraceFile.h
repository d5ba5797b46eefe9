#pragma once

#include "PacketTracer/Readers/STraceFileData.h"

#include <QObject>
#include <QStringList>

// One open trace file in the process-wide registry.
struct STraceFileEntry
{
    STraceFileData data;
};

// Face of the process-wide registry of open trace files. It holds no data of
// its own: every operation works on the registry's current entry, so callers
// make a short-lived object wherever they need one.
class STraceFile : public QObject
{
    Q_OBJECT
public:
    explicit STraceFile(QObject *parent = nullptr);
    ~STraceFile() override;

    void setCurrentIndex(int index);
    int currentIndex() const;
    int fileCount() const;
    // Appends a new empty entry; the current index stays.
    void addFile();
    // Takes the entry out; an index without an entry changes nothing.
    void removeFile(int index);
    bool clearCurrentFile();
    int indexOfFile(const QString &path) const;

    // Reads a trace file into the current entry; false when it could not be
    // read (lastError() says why) or the read was cancelled.
    bool load(const QString &path);
    QString lastError() const;

    STraceFileData currentFileData() const;
    QString currentFilePath() const;
    bool hasRecords() const;
    quint64 recordCount() const;
    QString recordText(quint64 record) const;
    // Name of the first protocol map entry with the number; null when none.
    QString protocolName(int number) const;
    QStringList protocolNames() const;

signals:
    void readProgress(int percent);

public slots:
    void slotAbortFileLoad(bool abort);
    void slotAbortFileLoad();

private:
    STraceFileEntry *currentEntry() const;
};
