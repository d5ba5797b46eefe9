#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// One unit of a platform: a device model or platform name, a count and a
// placement, all free texts.
struct SPlatformUnit
{
    QString name;
    QString pop;
    QString dist;
};

// One platform (hierarchy model): a ready-made composite of units.
class SPlatform
{
public:
    SPlatform() = default;
    // Copies every field with new copies of the units; shares the users.
    SPlatform(const SPlatform &other);
    SPlatform &operator=(const SPlatform &) = delete;
    ~SPlatform();

    QList<SPlatformUnit *> units;
    QString name;
    QString propertytype = QStringLiteral("Hierarchy");
    QString iconfile;
    QString backgroundiconfile;
    QString sourceFile;
    bool visited = false;
    QSet<SPlatform *> users;

    // Takes this platform out of the units of every platform that uses it;
    // for a platform that is renamed or deleted.
    void removeNameFromUnitLists();
};

// The program's platforms, read from the installation's add-ons and
// libraries, its default platform file and the user's platform file.
class SPlatformLibrary
{
public:
    SPlatformLibrary() = default;
    ~SPlatformLibrary();
    SPlatformLibrary(const SPlatformLibrary &) = delete;
    SPlatformLibrary &operator=(const SPlatformLibrary &) = delete;

    // Created and loaded on first use.
    static SPlatformLibrary *instance();
    static SPlatformLibrary *existingInstance();

    void load();
    void findPlatformFiles(const QString &folder);
    // Reads one ".platforms" file into the library; an unreadable file is
    // reported and skipped, and nothing is written back.
    void readPlatformFile(const QString &path);

    QList<SPlatform *> platforms() const { return m_platforms; }
    const QStringList &files() const { return m_files; }
    // The first platform of that exact name, or null.
    SPlatform *platformByName(const QString &name) const;
    // False once a file could not be opened or parsed: a platform missing
    // from the library may then still exist.
    bool allFilesRead() const { return m_unreadFiles.isEmpty(); }

    static void deletePlatforms(QList<SPlatform *> &list);
    // Makes the target a deep copy of the source; users are re-pointed to
    // the copies of the same name.
    static void assignPlatforms(QList<SPlatform *> &target, const QList<SPlatform *> &source);
    // Nothing is deleted before the new contents are written: the files are
    // only marked to be rewritten whole by savePlatforms, so one that ends
    // up without platforms holds an empty list rather than vanishing.
    void removeFiles();
    // Copies the source into the target and writes every changed file
    // whole and atomically. Installation files are never written: a changed
    // one goes to its relative path under the per-user folder, which load
    // reads in its place from then on. A failure is listed in *errors.
    // Returns whether everything was saved.
    bool savePlatforms(QList<SPlatform *> &target, const QList<SPlatform *> &source, QStringList *errors = nullptr);
    // The saved form of a list of platforms: UTF-8, one space a level.
    static QByteArray platformFileText(const QList<const SPlatform *> &platforms);
    // Whether a path lies in the installation (never written).
    static bool isInstallationFile(const QString &path);

    QList<SPlatform *> &platformList() { return m_platforms; }

private:
    bool writePlatformFile(const QString &path, const QList<const SPlatform *> &platforms, QString *error);

    QList<SPlatform *> m_platforms;
    QStringList m_files;
    // The saved form of each installation file's platforms as loaded.
    QMap<QString, QByteArray> m_installationText;
    bool m_rewriteAll = false;
    QStringList m_unreadFiles;
};

// The first non-null platform of the list at or after `start` whose name
// is exactly the text, or null.
SPlatform *findPlatformByName(const QList<SPlatform *> &list, const QString &name, int start = 0);
