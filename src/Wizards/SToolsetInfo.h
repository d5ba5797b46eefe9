#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One palette tool as a toolset file holds it.
struct SToolInfo
{
    QString name;
    QString icon;
    QString tooltip;
    QString type;
    QString propertyType;
    QString categoryType;
    QString userModel;
};

// One toolbar (a category of the palette): a named, ordered list of tools.
class SToolbarInfo
{
public:
    SToolbarInfo() = default;
    explicit SToolbarInfo(const QString &name) : m_name(name) {}
    ~SToolbarInfo();
    SToolbarInfo(const SToolbarInfo &) = delete;
    SToolbarInfo &operator=(const SToolbarInfo &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QList<SToolInfo *> &tools() const { return m_tools; }

    // Takes the tool. With replace, every tool of the same name gives way to
    // it at its place, and nothing is added when none has that name.
    bool addTool(SToolInfo *tool, bool replace = false);
    // Removes and deletes the first tool of that name.
    bool removeTool(const QString &name);

private:
    QString m_name;
    QList<SToolInfo *> m_tools;
};

// One toolset: the toolbars of one file.
class SToolsetInfo
{
public:
    SToolsetInfo() = default;
    SToolsetInfo(const QString &name, const QString &filePath) : m_name(name), m_filePath(filePath) {}
    ~SToolsetInfo();
    SToolsetInfo(const SToolsetInfo &) = delete;
    SToolsetInfo &operator=(const SToolsetInfo &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    const QList<SToolbarInfo *> &toolbars() const { return m_toolbars; }

    // Takes the toolbar; null is ignored.
    void addToolbar(SToolbarInfo *toolbar);
    void removeToolbar(const QString &name);

    // A record whose file could not be read is incomplete: writing it would
    // replace the user's file by what little was read.
    bool readFailed() const { return m_readFailed; }
    void setReadFailed(bool failed) { m_readFailed = failed; }

private:
    QString m_name;
    QString m_filePath;
    QList<SToolbarInfo *> m_toolbars;
    bool m_readFailed = false;
};

// What decides whether a tool that names a user model is kept.
struct SToolsetModelFilter
{
    // Device model names, compared without regard to letter case.
    QStringList deviceModels;
    // The case-folded names, made once for all the files read with this
    // filter; made again when the list has changed.
    const QSet<QString> &foldedDeviceModels() const;
    // Whether a platform of exactly that name exists.
    std::function<bool(const QString &)> hasPlatform;
    // Whether both libraries were read completely. When one was not, a tool
    // naming neither a known device model nor a known platform may still be
    // valid and is kept.
    bool complete = true;

private:
    mutable QSet<QString> m_folded;
    // What the set was made from: shares the list's data while unchanged,
    // so the check costs nothing then.
    mutable QStringList m_foldedFrom;
    mutable bool m_foldedMade = false;
};

// The device models of the open scenario and the platform library; not
// complete without an open scenario.
SToolsetModelFilter toolsetModelFilterOfCurrentScenario();

// Decodes a library file (toolsets, platforms, device models): UTF-8, or
// ISO 8859-1 when the bytes are not valid UTF-8 (files of earlier versions).
QString decodeLibraryFileText(const QByteArray &bytes);
// The stream writer starts each element on a new line: a library file begins
// with its document element and ends with exactly one line feed.
void trimLibraryFileText(QByteArray &bytes);

// Appends the toolbars of the record's file. On failure returns false, puts
// the message to show in *message and marks the record as read failed.
bool readToolsetFile(SToolsetInfo &toolset, const SToolsetModelFilter &filter, QString *message = nullptr);
// Reads toolset text that is already in memory.
bool readToolsetText(SToolsetInfo &toolset, const QString &text, const SToolsetModelFilter &filter,
                     QString *message = nullptr);

// The text a toolset is written as: no declaration, one space a level, LF.
QByteArray toolsetFileText(const SToolsetInfo &toolset);
// Writes the user's file of the toolset, whole or not at all. A record that
// failed to read is refused.
bool writeToolsetFile(const SToolsetInfo &toolset, const QString &path, QString *error = nullptr);

// The user's toolset folder, ending in "/".
QString userToolsetFolder();
