// Any name asked of the per-user folder. The answer is either the folder
// joined with the name, leading inside "~/.kelioUserDir/kelio_5_1", or empty
// for a name that would lead out of it or holds a NUL; and nothing is ever
// created outside that folder.
#include "Manager/BorvaleManagerApp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

bool inside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(path);
    return clean == folder || clean.startsWith(folder + u'/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // HOME is a folder of its own inside a scratch root, so anything made
    // beside it, above the per-user folder or in HOME is seen.
    static QTemporaryDir root;
    static const QString home = root.path() + QStringLiteral("/home");
    static const QString folder = home + QStringLiteral("/.kelioUserDir/kelio_5_1");
    static const bool ready = [] {
        qputenv("HOME", QFile::encodeName(home));
        return QDir().mkpath(home);
    }();
    if (!ready)
        return 0;

    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = BorvaleManagerApp::userFilePath(name);
    const QString joined = folder + u'/' + name;
    const bool answered = inside(joined, folder) && !name.contains(QChar(u'\0'));
    if (answered ? path != joined : !path.isEmpty())
        std::abort();

    const QStringList allowed{home + QStringLiteral("/.kelioUserDir"), folder};
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (entry != home && !allowed.contains(entry) && !entry.startsWith(folder + u'/'))
            std::abort();
    }
    // The next name starts from an empty folder: what this one made there
    // is gone.
    QDir(folder).removeRecursively();
    return 0;
}
