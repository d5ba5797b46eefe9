#pragma once

#include <QList>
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

    static void deletePlatforms(QList<SPlatform *> &list);

private:
    QList<SPlatform *> m_platforms;
    QStringList m_files;
};

// The first non-null platform of the list at or after `start` whose name
// is exactly the text, or null.
SPlatform *findPlatformByName(const QList<SPlatform *> &list, const QString &name, int start = 0);
