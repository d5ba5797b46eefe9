#include "Wizards/SPlatformLibrary.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/SVisualizerApp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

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
}

// Skips the rest of the current element, nested ones included.
void platformLibrarySkip(QXmlStreamReader &xml)
{
    xml.skipCurrentElement();
}
} // namespace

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

void SPlatformLibrary::load()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    findPlatformFiles(home + QStringLiteral("/addons"));
    findPlatformFiles(home + QStringLiteral("/libraries"));
    m_files.append(home + QStringLiteral("/gui/devices/default.platforms"));
    m_files.append(QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/Toolsets/user.platforms"));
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
        QString canonical = QFileInfo(path).canonicalFilePath();
        canonical.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!m_files.contains(canonical, Qt::CaseInsensitive))
            m_files.append(canonical);
    }
}

void SPlatformLibrary::readPlatformFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        platformLibraryLog(QStringLiteral("Platform file '%1' could not be read: %2").arg(path, file.errorString()));
        return;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) {
        // An empty or broken file holds no platforms.
        if (xml.hasError())
            platformLibraryLog(QStringLiteral("Platform file '%1' could not be read: %2").arg(path, xml.errorString()));
        return;
    }
    QList<SPlatform *> read;
    QStringList seen;
    while (xml.readNextStartElement()) {
        if (xml.name().compare(QLatin1String("platform"), Qt::CaseInsensitive) != 0) {
            platformLibrarySkip(xml);
            continue;
        }
        auto *platform = new SPlatform;
        platform->sourceFile = path;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString readName = attributes.value(QLatin1String("name")).toString().trimmed();
        QString name = readName;
        while (seen.contains(name, Qt::CaseInsensitive))
            name.prepend(QStringLiteral("Copy_Of_"));
        if (name != readName)
            platformLibraryLog(QStringLiteral("Duplicate platform name '%1' encountered in '%2' file. Replaced with '%3'")
                                   .arg(readName, path, name));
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
            platformLibrarySkip(xml);
        }
        read.append(platform);
    }
    if (xml.hasError()) {
        // A file that does not parse yields nothing, as a whole.
        platformLibraryLog(QStringLiteral("Platform file '%1' could not be read: %2").arg(path, xml.errorString()));
        qDeleteAll(read);
        return;
    }
    m_platforms.append(read);
}

SPlatform *SPlatformLibrary::platformByName(const QString &name) const
{
    return findPlatformByName(m_platforms, name, 0);
}

SPlatform *findPlatformByName(const QList<SPlatform *> &list, const QString &name, int start)
{
    for (qsizetype i = std::max<qsizetype>(start, 0); i < list.size(); ++i) {
        SPlatform *platform = list.at(i);
        if (platform && platform->name == name)
            return platform;
    }
    return nullptr;
}
