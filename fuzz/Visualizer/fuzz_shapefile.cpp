// The shapefile converter on arbitrary ".shp", ".shx" and ".dbf" bytes.
// Input layout: one flag byte (bit 0 foliage, bit 1 no ".dbf"), the ".shx"
// and ".dbf" lengths as two little-endian 16-bit numbers, then the ".shx",
// the ".dbf" and, in the rest, the ".shp" bytes. A refused file is an
// exception with code 0 and leaves no XML file; a converted one starts with
// the lines the converter writes first. Nothing may crash, hang or overrun.
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "EsriShape/src/esri_shp_main.h"
#include "EsriShape/src/shptoxml_main.h"

#include "../../tests/ConfigFileParser/StoreBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString &fuzzShapefileDir()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_shapefile_%1").arg(getpid());
    return path;
}

void fuzzShapefileWrite(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The converter's summaries would flood the fuzzer's own output, and
    // per-user files belong in a folder of the run's own.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    QDir().mkpath(fuzzShapefileDir() + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(fuzzShapefileDir() + QStringLiteral("/home")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t flags = data[0];
    size_t shxSize = size_t(data[1]) | (size_t(data[2]) << 8);
    size_t dbfSize = size_t(data[3]) | (size_t(data[4]) << 8);
    data += 5;
    size -= 5;
    shxSize = std::min(shxSize, size);
    dbfSize = std::min(dbfSize, size - shxSize);

    const QString base = fuzzShapefileDir() + QStringLiteral("/f");
    const QString xml = base + QStringLiteral(".xml");
    QFile::remove(xml);
    fuzzShapefileWrite(base + QStringLiteral(".shx"), data, shxSize);
    if (flags & 2)
        QFile::remove(base + QStringLiteral(".dbf"));
    else
        fuzzShapefileWrite(base + QStringLiteral(".dbf"), data + shxSize, dbfSize);
    fuzzShapefileWrite(base + QStringLiteral(".shp"), data + shxSize + dbfSize, size - shxSize - dbfSize);

    QStringList lines{QStringLiteral("SHAPEFILE-PATH[0] ") + base + QStringLiteral(".shp")};
    if (flags & 1)
        lines << QStringLiteral("SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE");
    auto store = StoreBuilder::make(lines);
    TerrainData world;
    world.origin.common.c1 = -90.0;
    world.origin.common.c2 = -180.0;
    world.dimensions.common.c1 = 180.0;
    world.dimensions.common.c2 = 360.0;
    int count = 0;
    char **names = nullptr;
    try {
        EsriShpInitBody(&world, store.get(), &count, &names);
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::CorruptFile || QFile::exists(xml))
            std::abort();
        return 0;
    }
    if (count != 1 || !ShptoxmlIsOwnOutput(QFile::decodeName(names[0])))
        std::abort();
    std::free(names[0]);
    std::free(names);
    return 0;
}
