// ".platforms" files through the platform library's reader.

#include "Wizards/SPlatformLibrary.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Writes the input to a file, reads it into an SPlatformLibrary and looks up each platform by
// name. The list is then copied, saved to a second file and read into another library, which must
// hold the same number of platforms, in the same order and with the same described fields. Both
// files sit in one temporary folder kept for the whole process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fuzz.platforms");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    SPlatformLibrary library;
    library.readPlatformFile(path);
    for (const SPlatform *platform : library.platforms())
        (void)library.platformByName(platform->name);

    // What was read saves and reads back equal.
    const QString copyPath = dir.path() + QStringLiteral("/copy.platforms");
    // Saving an empty list is allowed to fail. A copy left by the previous input would then be
    // read back below and break the size check.
    QFile::remove(copyPath);
    QList<SPlatform *> source;
    SPlatformLibrary::assignPlatforms(source, library.platforms());
    for (SPlatform *platform : std::as_const(source))
        platform->sourceFile = copyPath;
    SPlatformLibrary saved;
    if (!saved.savePlatforms(saved.platformList(), source) && !source.isEmpty())
        abort();
    SPlatformLibrary reread;
    reread.readPlatformFile(copyPath);
    auto describe = [](const SPlatform *p) {
        QString text = p->name + u'|' + p->propertytype + u'|' + p->iconfile + u'|' + p->backgroundiconfile;
        for (const SPlatformUnit *unit : p->units)
            text += u'[' + unit->name + u',' + unit->pop + u',' + unit->dist + u']';
        return text;
    };
    if (reread.platforms().size() != source.size())
        abort();
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (describe(reread.platforms().at(i)) != describe(source.at(i)))
            abort();
    }
    // The list holds raw pointers and would not free the copies itself.
    SPlatformLibrary::deletePlatforms(source);
    return 0;
}
