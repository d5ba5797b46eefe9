/*
 * Turns the names of resources and icons into file paths by trying folders in a fixed order, first
 * match first. locate() remembers its answers, including failures, in one table for general
 * answers and one per scenario folder, while the two icon searches probe afresh on each call.
 * Existence checks go through one replaceable function, so the same search can run without a real
 * file system in locate(). Cached answers stay until forgetMisses() or clear() removes them.
 */
#include "Visualizer/App/SResourceLocator.h"

#include <QDir>
#include <QFileInfo>

const char *const SResourceLocator::kDefaultIcon = ":/default.png";

SResourceLocator::SResourceLocator()
{
    // The default icon lives in the library's resources, which a static
    // link would otherwise drop.
    Q_INIT_RESOURCE(visualizermode);
    // An empty function selects the file system check, so m_exists holds something callable from
    // here on.
    setExistsFunction({});
}

// Answers already cached are kept: a new function affects only names that still have to be probed,
// unless clear() is called as well.
void SResourceLocator::setExistsFunction(ExistsFunction exists)
{
    if (exists)
        m_exists = std::move(exists);
    else
        m_exists = [](const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); };
}

// Lets files that appeared since be found, while known paths stay cached. The per-folder answers
// are left alone because only successes are stored there.
void SResourceLocator::forgetMisses()
{
    m_answers.removeIf([](const QHash<QString, Answer>::iterator &it) { return it->miss; });
}

void SResourceLocator::clear()
{
    m_answers.clear();
    m_folderAnswers.clear();
}

// Picks the folder to try first from the suffix, ignoring case. "a.b/file" has no suffix, since
// its last dot comes before the slash, and gets the default folder at the end, as does a name
// without a dot.
QString SResourceLocator::firstFolderFor(const QString &name)
{
    // What QFileInfo::suffix answers, without building one per request.
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    const QStringView suffix = dot > slash ? QStringView(name).mid(dot + 1) : QStringView();
    const auto is = [suffix](const char *text) {
        return suffix.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    if (is("xml"))
        return QStringLiteral("/gui/settings/");
    if (is("prt"))
        return QStringLiteral("/gui/settings/protocol_models/");
    if (is("cmp"))
        return QStringLiteral("/gui/settings/components/");
    if (is("dev"))
        return QStringLiteral("/gui/settings/devices/");
    if (is("vob"))
        return QStringLiteral("/gui/settings/visual_objects/");
    if (is("device-models") || is("platforms"))
        return QStringLiteral("/gui/devices/");
    // These match anywhere in the suffix, unlike the exact tests above, so they have to come after
    // them.
    if (suffix.contains(QLatin1String("MAO"), Qt::CaseInsensitive)
        || suffix.contains(QLatin1String("3DS"), Qt::CaseInsensitive))
        return QStringLiteral("/gui/icons/3Dmodels/");
    if (suffix.contains(QLatin1String("SET"), Qt::CaseInsensitive))
        return QStringLiteral("/gui/settings/");
    return QStringLiteral("/gui/icons/3Dvisualizer/");
}

// Tried in this order, so an earlier folder wins when several hold the name. Home, folder and name
// are joined without separators, so an entry must bring its own slashes; the empty one suits names
// that start with a slash.
const QStringList &SResourceLocator::fallbackFolders()
{
    static const QStringList folders = {
        QStringLiteral("/gui/icons/3Dvisualizer/icons/"), QStringLiteral("/gui/icons/"),
        QStringLiteral("/gui/icons/palette/"),            QStringLiteral("/gui/icons/devices/"),
        QStringLiteral("/gui/icons/military/"),           QStringLiteral("/gui/icons/ScenarioApp/"),
        QStringLiteral("/gui/icons/people/"),             QStringLiteral("/gui/icons/app_icons/"),
        QStringLiteral("/"),                              QString(),
    };
    return folders;
}

// Written without outer slashes, because iconFilePath() adds them when joining.
const QStringList &SResourceLocator::iconFolders()
{
    static const QStringList folders = {
        QStringLiteral("gui/icons/military"),          QStringLiteral("gui/devices"),
        QStringLiteral("gui/icons/3Dvisualizer/icons"), QStringLiteral("gui/icons/3Dvisualizer"),
        QStringLiteral("gui/icons"),                   QStringLiteral("gui/app_icons"),
        QStringLiteral("gui/icons/ScenarioDesigner/icons"),
    };
    return folders;
}

// Asks the caches first, then tries the name as it stands, the scenario folder, the installation
// folder, the folder for the suffix and the fallbacks. The general cache is keyed by name alone,
// so after a change of home clear() is needed for new answers.
QString SResourceLocator::locate(const QString &name, const QString &home, const QString &scenarioFolder)
{
    // An empty name would otherwise resolve to the installation folder itself.
    if (name.isEmpty())
        return name;
    if (!scenarioFolder.isEmpty()) {
        const auto folder = m_folderAnswers.constFind(scenarioFolder);
        if (folder != m_folderAnswers.cend()) {
            const auto hit = folder->constFind(name);
            if (hit != folder->cend())
                return *hit;
        }
    }
    const auto hit = m_answers.constFind(name);
    if (hit != m_answers.cend())
        return hit->path;

    if (exists(name)) {
        m_answers.insert(name, {name});
        return name;
    }
    if (!scenarioFolder.isEmpty()) {
        const QString candidate = scenarioFolder + u'/' + name;
        if (exists(candidate)) {
            const QString answer = QFileInfo(candidate).absoluteFilePath();
            // Stored under its folder, because another scenario may hold a different file of the
            // same name.
            m_folderAnswers[scenarioFolder].insert(name, answer);
            return answer;
        }
    }
    // One buffer for every installation candidate: "<home><folder><name>".
    QString candidate;
    // The reserve is only about speed: the longest folder listed has 30 characters and fits, and a
    // longer one would just make the buffer grow.
    candidate.reserve(home.size() + 40 + name.size());
    candidate.append(home);
    // Cuts the buffer back to home before each try. After a success it still holds the path that
    // matched, which the code below relies on.
    const auto probe = [&](QStringView folder) {
        candidate.truncate(home.size());
        candidate.append(folder);
        candidate.append(name);
        return exists(candidate);
    };
    if (probe(u"/")) {
        const QString answer = QFileInfo(candidate).absoluteFilePath();
        m_answers.insert(name, {answer});
        return answer;
    }
    // For "truck.png" and home "/opt/k" this tries "/opt/k/gui/icons/3Dvisualizer/truck.png", then
    // the same name in that folder's "icons/", and so on until one exists.
    bool found = probe(firstFolderFor(name));
    for (qsizetype i = 0, n = fallbackFolders().size(); !found && i < n; ++i)
        found = probe(fallbackFolders().at(i));
    if (!found) {
        QString slashed = name;
        slashed.replace(u'\\', u'/');
        // The failure is cached with its mark, so repeated requests skip the probing until
        // forgetMisses(). The caller gets the name back with forward slashes, not an empty string.
        m_answers.insert(name, {slashed, true});
        return slashed;
    }
    candidate.replace(u'\\', u'/');
    m_answers.insert(name, {candidate});
    return candidate;
}

// The scenario folder and the icon folders are searched by bare file name, the path itself and
// home with the whole path. For "x/car.png" the scenario folder is asked for "car.png". The result
// is an absolute path or the default icon, never empty.
QString SResourceLocator::iconFilePath(const QString &path, const QString &home,
                                       const QString &scenarioFolder) const
{
    // A folder is no icon: an empty path would otherwise answer the
    // installation folder itself.
    const auto isIconFile = [this](const QString &candidate) {
        return exists(candidate) && !QFileInfo(candidate).isDir();
    };
    // A path ending in a slash has no file name and is answered with the default icon.
    const QString fileName = QFileInfo(path).fileName();
    if (path.isEmpty() || fileName.isEmpty())
        return QString::fromLatin1(kDefaultIcon);
    if (!scenarioFolder.isEmpty()) {
        const QString candidate = scenarioFolder + u'/' + fileName;
        if (isIconFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    if (isIconFile(path))
        return QFileInfo(path).absoluteFilePath();
    const QString joined = home + u'/' + path;
    if (isIconFile(joined))
        return QFileInfo(joined).absoluteFilePath();
    for (const QString &folder : iconFolders()) {
        const QString candidate = home + u'/' + folder + u'/' + fileName;
        if (isIconFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString::fromLatin1(kDefaultIcon);
}

// Looser than iconFilePath(): it accepts whatever exists, folders included, does not make the
// result absolute, and returns the path unchanged when nothing matches, so the caller cannot tell
// a failure from a direct hit.
QString SResourceLocator::findIconFile(const QString &path, const QString &home) const
{
    if (exists(path))
        return path;
    const QString joined = home + u'/' + path;
    if (exists(joined))
        return joined;
    const QString icons = home + QLatin1String("/gui/icons/") + path;
    if (exists(icons))
        return icons;
    return path;
}
