/*
 * Loads platforms and their units from .platforms XML files into one shared library object and
 * writes edited lists back to the files they came from. The first call to instance() gathers the
 * paths and parses the files in turn, and each platform remembers its source file. Saving
 * deep-copies the caller's list, groups it by source file and writes file by file. Installation
 * files are not saved in place: their text is recorded at load, and a changed one goes to a
 * per-user path that later loads prefer. Platforms own their units, while their user sets are
 * plain pointers.
 */
#include "Wizards/SPlatformLibrary.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SToolsetInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace {
std::unique_ptr<SPlatformLibrary> &platformLibrarySlot()
{
    static std::unique_ptr<SPlatformLibrary> library;
    return library;
}

void platformLibraryLog(const QString &message)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->writeToErrorLog(message, false);
    else
        qWarning("%s", qPrintable(message));
}

// Skips the rest of the current element, nested ones included.
void platformLibrarySkip(QXmlStreamReader &xml)
{
    xml.skipCurrentElement();
}
} // namespace

// Each copy needs units of its own, because the destructor deletes them and shared ones would be
// deleted twice. The users are copied as pointers to the same platforms; assignPlatforms redirects
// them afterwards.
SPlatform::SPlatform(const SPlatform &other)
    : name(other.name)
    , propertytype(other.propertytype)
    , iconfile(other.iconfile)
    , backgroundiconfile(other.backgroundiconfile)
    , sourceFile(other.sourceFile)
    , visited(other.visited)
    , users(other.users)
{
    units.reserve(other.units.size());
    for (const SPlatformUnit *unit : other.units)
        units.append(new SPlatformUnit(*unit));
}

SPlatform::~SPlatform()
{
    qDeleteAll(units);
}

SPlatformLibrary::~SPlatformLibrary()
{
    deletePlatforms(m_platforms);
}

// The slot is filled before load() runs, so a nested call during loading would get the same,
// partly loaded object instead of starting a second load.
SPlatformLibrary *SPlatformLibrary::instance()
{
    std::unique_ptr<SPlatformLibrary> &slot = platformLibrarySlot();
    if (!slot) {
        slot = std::make_unique<SPlatformLibrary>();
        slot->load();
    }
    return slot.get();
}

SPlatformLibrary *SPlatformLibrary::existingInstance()
{
    return platformLibrarySlot().get();
}

void SPlatformLibrary::deletePlatforms(QList<SPlatform *> &list)
{
    qDeleteAll(list);
    list.clear();
}

// Order matters: lookups return the first match, so add-ons win over libraries, then comes the
// default file, then the user's file. The paths are all gathered and redirected before the first
// one is read.
void SPlatformLibrary::load()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    findPlatformFiles(home + QStringLiteral("/addons"));
    findPlatformFiles(home + QStringLiteral("/libraries"));
    m_files.append(home + QStringLiteral("/gui/devices/default.platforms"));
    m_files.append(BorvaleManagerApp::userFilePath(QStringLiteral("Toolsets/user.platforms")));
    // An installation file changed by the user was written to its relative
    // path under the per-user folder; that copy is read in its place.
    for (QString &path : m_files) {
        const QString writable = SRouterModelLibrary::writablePathOf(path);
        if (writable != path && QFileInfo(writable).isFile())
            path = writable;
    }
    // The installation is read-only: every file is only read, and one that
    // cannot be read does not stop the others.
    for (const QString &path : std::as_const(m_files))
        readPlatformFile(path);
}

void SPlatformLibrary::findPlatformFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).fileName().endsWith(QLatin1String(".platforms")))
            continue;
        found.append(path);
    }
    // Directory order differs between file systems; sorting keeps the
    // load order, and so which of two equal names wins, the same everywhere.
    found.sort();
    for (const QString &path : std::as_const(found)) {
        // Canonical paths have links resolved, so a file reached by two routes is listed once.
        QString canonical = QFileInfo(path).canonicalFilePath();
        canonical.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!m_files.contains(canonical, Qt::CaseInsensitive))
            m_files.append(canonical);
    }
}

// Platforms go into a temporary list and join m_platforms only once the whole file has parsed. A
// missing file is passed over in silence, while one that cannot be opened or parsed is logged and
// listed in m_unreadFiles.
void SPlatformLibrary::readPlatformFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        platformLibraryLog(QStringLiteral("Platform file '%1' could not be read: %2").arg(path, file.errorString()));
        m_unreadFiles.append(path);
        return;
    }
    const QString text = decodeLibraryFileText(file.readAll());
    file.close();
    // An empty file is an empty library.
    if (text.trimmed().isEmpty())
        return;
    QXmlStreamReader xml(text);
    QList<SPlatform *> read;
    QStringList seen;
    bool renamed = false;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name().compare(QLatin1String("platform"), Qt::CaseInsensitive) != 0) {
                platformLibrarySkip(xml);
                continue;
            }
            auto *platform = new SPlatform;
            // Listed at once, so the error path below can delete it even when parsing stops inside
            // this element.
            read.append(platform);
            platform->sourceFile = path;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString readName = attributes.value(QLatin1String("name")).toString().trimmed();
            QString name = readName;
            // Names are made unique within this file, ignoring case: three platforms called
            // "Radio" become "Radio", "Copy_Of_Radio" and "Copy_Of_Copy_Of_Radio". Equal names in
            // different files are left alone.
            while (seen.contains(name, Qt::CaseInsensitive))
                name.prepend(QStringLiteral("Copy_Of_"));
            if (name != readName) {
                renamed = true;
                platformLibraryLog(QStringLiteral("Duplicate platform name '%1' encountered in '%2' file. Replaced with '%3'")
                                       .arg(readName, path, name));
            }
            seen.append(name);
            platform->name = name;
            if (attributes.hasAttribute(QLatin1String("propertytype")))
                platform->propertytype = attributes.value(QLatin1String("propertytype")).toString();
            platform->iconfile = attributes.value(QLatin1String("iconfile")).toString();
            platform->backgroundiconfile = attributes.value(QLatin1String("backgroundiconfile")).toString();
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes unitAttributes = xml.attributes();
                auto *unit = new SPlatformUnit;
                unit->name = unitAttributes.value(QLatin1String("name")).toString();
                unit->pop = unitAttributes.value(QLatin1String("pop")).toString();
                unit->dist = unitAttributes.value(QLatin1String("dist")).toString();
                platform->units.append(unit);
                // Moves past the end of this element. Otherwise, for a unit without children, the
                // next readNextStartElement would stop at its end tag and return false, losing the
                // remaining units.
                platformLibrarySkip(xml);
            }
        }
    }
    // The loops above stop at the end of the root element. Reading on to the end of the document
    // brings out errors that come after it, before anything is accepted.
    while (!xml.hasError() && !xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        // A file that does not parse yields nothing and is left as it is.
        platformLibraryLog(QStringLiteral("Platform file '%1' could not be read (line %2, column %3): %4")
                               .arg(path)
                               .arg(xml.lineNumber())
                               .arg(xml.columnNumber())
                               .arg(xml.errorString()));
        qDeleteAll(read);
        m_unreadFiles.append(path);
        return;
    }
    m_unreadFiles.removeAll(path);
    m_platforms.append(read);
    QList<const SPlatform *> fileList(read.cbegin(), read.cend());
    // The text is recorded after the renaming, so savePlatforms does not take the new names for an
    // edit.
    if (isInstallationFile(path)) {
        // The installation keeps its file; the new names live in memory.
        m_installationText.insert(path, platformFileText(fileList));
        return;
    }
    if (renamed) {
        QString error;
        if (!writePlatformFile(path, fileList, &error))
            platformLibraryLog(QStringLiteral("Error encountered in rewriting contents to file '%1'").arg(path));
    }
}

// Both paths are made canonical so that links do not hide a match; a path that does not exist has
// no canonical form and is cleaned up textually instead. Without KELIO_HOME no file counts as part
// of the installation.
bool SPlatformLibrary::isInstallationFile(const QString &path)
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty())
        return false;
    QString root = QFileInfo(home).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(home);
    QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps sibling folders out: with the root /opt/kelio, /opt/kelio2/a.platforms
    // does not match.
    return file.startsWith(root + QLatin1Char('/'));
}

// Serves both as file content and as the text savePlatforms compares to detect edits. sourceFile,
// visited and users are not written, so changing them does not count as an edit. An empty list
// still yields the root element.
QByteArray SPlatformLibrary::platformFileText(const QList<const SPlatform *> &platforms)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartElement(QStringLiteral("platforms"));
    for (const SPlatform *platform : platforms) {
        if (!platform)
            continue;
        xml.writeStartElement(QStringLiteral("platform"));
        xml.writeAttribute(QStringLiteral("name"), platform->name);
        xml.writeAttribute(QStringLiteral("propertytype"), platform->propertytype);
        xml.writeAttribute(QStringLiteral("backgroundiconfile"), platform->backgroundiconfile);
        xml.writeAttribute(QStringLiteral("iconfile"), platform->iconfile);
        for (const SPlatformUnit *unit : platform->units) {
            xml.writeEmptyElement(QStringLiteral("unit"));
            xml.writeAttribute(QStringLiteral("dist"), unit->dist);
            xml.writeAttribute(QStringLiteral("name"), unit->name);
            xml.writeAttribute(QStringLiteral("pop"), unit->pop);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    trimLibraryFileText(bytes);
    return bytes;
}

bool SPlatformLibrary::writePlatformFile(const QString &path, const QList<const SPlatform *> &platforms, QString *error)
{
    BUFSaveFile file(path);
    const QByteArray bytes = platformFileText(platforms);
    // Stops at the first failing step, so commit() is reached only after all the bytes were
    // written; a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Platform file '%1' could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Takes the units that carry this platform's name out of the platforms recorded as its users.
// Matching is by name, so call it before the name changes and while the users still exist.
void SPlatform::removeNameFromUnitLists()
{
    for (SPlatform *user : std::as_const(users)) {
        if (!user)
            continue;
        // Runs backwards: takeAt shifts the later units down, and those have been checked already.
        for (qsizetype i = user->units.size() - 1; i >= 0; --i) {
            if (user->units.at(i)->name == name)
                delete user->units.takeAt(i);
        }
    }
    users.clear();
}

// Keeps null entries, so positions in both lists agree. Copied users still point into source, so a
// second pass, run once all copies exist, swaps them: if A is used by B, the copy of A ends up
// used by the copy of B. The same list passed twice returns early, since clearing the target would
// destroy the source.
void SPlatformLibrary::assignPlatforms(QList<SPlatform *> &target, const QList<SPlatform *> &source)
{
    if (&target == &source)
        return;
    deletePlatforms(target);
    for (const SPlatform *platform : source)
        target.append(platform ? new SPlatform(*platform) : nullptr);
    const QSet<SPlatform *> sourceSet(source.cbegin(), source.cend());
    for (SPlatform *platform : std::as_const(target)) {
        if (!platform)
            continue;
        QSet<SPlatform *> users;
        for (SPlatform *user : std::as_const(platform->users)) {
            // Membership is tested before user->name is read, so a pointer from outside source is
            // kept without being dereferenced.
            SPlatform *copy = sourceSet.contains(user) && user ? findPlatformByName(target, user->name, 0) : nullptr;
            users.insert(copy ? copy : user);
        }
        platform->users = users;
    }
}

// Deletes no file itself: it makes the next savePlatforms also visit known files that no platform
// names any more, which are otherwise passed over.
void SPlatformLibrary::removeFiles()
{
    m_rewriteAll = true;
}

// Returns false if a file could not be saved, but still tries the others; errors may be null. New
// source paths are set in target, and source is left as it was.
bool SPlatformLibrary::savePlatforms(QList<SPlatform *> &target, const QList<SPlatform *> &source, QStringList *errors)
{
    assignPlatforms(target, source);
    // Each file once, with its platforms in list order.
    QStringList paths;
    QMap<QString, QList<const SPlatform *>> byFile;
    for (const SPlatform *platform : std::as_const(target)) {
        if (!platform)
            continue;
        if (!paths.contains(platform->sourceFile))
            paths.append(platform->sourceFile);
        byFile[platform->sourceFile].append(platform);
    }
    if (m_rewriteAll) {
        for (const QString &path : std::as_const(m_files)) {
            if (!paths.contains(path) && QFileInfo::exists(path))
                paths.append(path);
        }
    }
    m_rewriteAll = false;
    bool saved = true;
    for (const QString &path : std::as_const(paths)) {
        const QList<const SPlatform *> list = byFile.value(path);
        QString destination = path;
        if (isInstallationFile(path)) {
            // An installation file whose text is unchanged is skipped, so saving an unedited one
            // makes no per-user copy.
            const auto known = m_installationText.constFind(path);
            if (known != m_installationText.cend() && *known == platformFileText(list))
                continue;
            // The installation stays as shipped: the changed file goes to
            // its relative path under the per-user folder, read from then on.
            destination = SRouterModelLibrary::writablePathOf(path);
            if (destination == path) {
                saved = false;
                if (errors)
                    errors->append(QStringLiteral("Platforms of the installation file '%1' were changed and are not saved").arg(path));
                continue;
            }
            QDir().mkpath(QFileInfo(destination).absolutePath());
        }
        QString error;
        if (destination != path) {
            if (writePlatformFile(destination, list, &error)) {
                // Only after a successful write do the platforms and m_files move to the per-user
                // path. The recorded text is dropped with them, since it described the old file.
                for (SPlatform *platform : std::as_const(target))
                    if (platform && platform->sourceFile == path)
                        platform->sourceFile = destination;
                for (QString &file : m_files)
                    if (file == path)
                        file = destination;
                m_installationText.remove(path);
                continue;
            }
        } else if (writePlatformFile(path, list, &error)) {
            continue;
        }
        {
            saved = false;
            platformLibraryLog(error);
            if (errors)
                errors->append(error);
        }
    }
    return saved;
}

SPlatform *SPlatformLibrary::platformByName(const QString &name) const
{
    return findPlatformByName(m_platforms, name, 0);
}

// Compares with case, unlike the duplicate check when reading. A negative start counts as 0 and
// one past the end finds nothing; passing the index after a hit continues the search. The result
// still belongs to the list.
SPlatform *findPlatformByName(const QList<SPlatform *> &list, const QString &name, int start)
{
    for (qsizetype i = std::max<qsizetype>(start, 0); i < list.size(); ++i) {
        SPlatform *platform = list.at(i);
        if (platform && platform->name == name)
            return platform;
    }
    return nullptr;
}
