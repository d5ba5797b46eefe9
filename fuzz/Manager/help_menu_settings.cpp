// Any bytes as "helpmenu.ini": only files that exist inside the
// documentation folder enter the documentation map.
#include "Manager/BorvaleManagerApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// A small installation tree on disk: two files inside the documentation folder and one beside it.
// The outer file really exists, so a value such as "../secret.txt" can only be refused for its
// place, not for being absent.
struct Installation
{
    Installation()
    {
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/gui/settings"));
        QDir().mkpath(root + QStringLiteral("/documentation/guides"));
        for (const char *name : {"/documentation/a.pdf", "/documentation/guides/b.pdf", "/secret.txt"}) {
            QFile file(root + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        // Cleaned the same way as the paths checked later, so that a plain prefix comparison
        // holds.
        documentation = QDir::cleanPath(root + QStringLiteral("/documentation"));
    }
    QTemporaryDir dir;
    QString documentation;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The tree is built once; each input rewrites just the ini file.
    static Installation installation;
    {
        // The block ends the life of the QFile, which flushes and closes it before the settings
        // are read.
        QFile ini(installation.dir.path() + QStringLiteral("/gui/settings/helpmenu.ini"));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        ini.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const QMap<QString, QString> documents = BorvaleManagerApp::readHelpMenuSettings(installation.dir.path());
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        QString relative = it.value();
        // Backslashes count as separators too, so "guides\b.pdf" is checked as "guides/b.pdf".
        relative.replace(u'\\', u'/');
        const QString path = QDir::cleanPath(installation.documentation + u'/' + relative);
        // The slash after the folder name keeps out siblings that merely share the prefix, such as
        // "documentation2/a.pdf". It also rejects an empty value, which cleans to the folder
        // itself.
        if (!path.startsWith(installation.documentation + u'/') || !QFileInfo(path).isFile())
            __builtin_trap();
    }
    return 0;
}
