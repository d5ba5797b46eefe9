// ".platforms" files through the platform library's reader.

#include "Wizards/SPlatformLibrary.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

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
    return 0;
}
