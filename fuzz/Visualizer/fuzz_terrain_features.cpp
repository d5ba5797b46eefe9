// Terrain feature files from arbitrary bytes, through both entries of the
// reader. Input layout: one flag byte (bit 0 a geographic scenario, bit 1
// altitudes set to 0), a little-endian 16-bit split offset, then the file
// bytes. They are read as one file (the single-file entry), then split at
// the offset over two files (the file list, directly and through a
// configuration naming them). An id too long for the table is an
// exception with code 0; anything else must read, and every index the
// feature set holds must point into its arrays. Nothing may crash, hang or
// overrun.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include "../../tests/ConfigFileParser/StoreBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString &fuzzFeaturesDir()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_terrain_features_%1").arg(getpid());
    return path;
}

void fuzzFeaturesWrite(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
}

bool fuzzFeaturesIndex(int index, size_t size, bool allowNone = true)
{
    return (allowNone && index == -1) || (index >= 0 && size_t(index) < size);
}

// Every index of the set points into its arrays; the counts fit them.
void fuzzFeaturesCheck(const TerrainFeatureSet &set)
{
    const size_t streets = set.streets.size();
    const size_t intersections = set.intersections.size();
    if (set.streetCount > int(streets) || set.intersectionCount > int(intersections)
        || set.buildingCount != int(set.buildings.size()) || set.foliageCount != int(set.foliage.size())
        || set.parkCount > int(set.parks.size()) || set.stationCount > int(set.stations.size()))
        std::abort();
    for (const TerrainStreetSegment &street : set.streets) {
        if (!fuzzFeaturesIndex(street.firstNode, intersections) || !fuzzFeaturesIndex(street.lastNode, intersections)
            || street.nextPiece != -1 || street.previousPiece != -1 || street.splitPending)
            std::abort();
    }
    for (const TerrainIntersection &intersection : set.intersections) {
        if (intersection.neighbours.size() != intersection.streets.size())
            std::abort();
        for (size_t i = 0; i < intersection.streets.size(); ++i) {
            if (!fuzzFeaturesIndex(intersection.streets[i], streets, false)
                || !fuzzFeaturesIndex(intersection.neighbours[i], intersections))
                std::abort();
        }
        const size_t areas = intersection.areaKind == TerrainIntersection::AreaPark ? set.parks.size()
                             : intersection.areaKind == TerrainIntersection::AreaStation ? set.stations.size()
                                                                                          : 0;
        if (intersection.areaKind != TerrainIntersection::AreaNone
            && !fuzzFeaturesIndex(intersection.areaIndex, areas, false))
            std::abort();
        for (const auto &pair : intersection.signalPairs) {
            if (!fuzzFeaturesIndex(pair.second, streets, false))
                std::abort();
        }
    }
    for (const std::vector<TerrainAreaFeature> *areas : {&set.parks, &set.stations}) {
        for (const TerrainAreaFeature &area : *areas) {
            if (area.exits.size() != area.vertices.size())
                std::abort();
            for (int exit : area.exits) {
                if (!fuzzFeaturesIndex(exit, intersections))
                    std::abort();
            }
        }
    }
    for (const std::vector<TerrainFeatureObject> *objects : {&set.buildings, &set.foliage}) {
        for (const TerrainFeatureObject &object : *objects) {
            for (const TerrainFeatureFace &face : object.faces) {
                for (const Coordinates &vertex : face.vertices) {
                    if (vertex.reference)
                        std::abort();
                }
            }
        }
    }
}

// False when the read ended with the id length exception.
template <typename Read>
bool fuzzFeaturesRun(TerrainData &terrain, Read read)
{
    try {
        read();
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::CorruptFile)
            std::abort();
        return false;
    }
    if (terrain.featureSet)
        fuzzFeaturesCheck(*terrain.featureSet);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Messages and the standard output lines would flood the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    ConfigLog::setSink([](const QString &, bool) {});
    QDir().mkpath(fuzzFeaturesDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    size_t split = size_t(data[1]) | (size_t(data[2]) << 8);
    data += 3;
    size -= 3;
    split = std::min(split, size);

    const QString whole = fuzzFeaturesDir() + QStringLiteral("/whole.xml");
    const QString first = fuzzFeaturesDir() + QStringLiteral("/first.xml");
    const QString second = fuzzFeaturesDir() + QStringLiteral("/second.xml");
    fuzzFeaturesWrite(whole, data, size);
    fuzzFeaturesWrite(first, data, split);
    fuzzFeaturesWrite(second, data + split, size - split);

    TerrainFeatureReader::Options options;
    options.coordinateSystem = flags & 1;
    options.zeroAltitudes = (flags & 2) != 0;
    TerrainFeatureReader &reader = TerrainFeatureReader::instance();

    TerrainData terrain;
    TerrainFeatureReader::Options single = options;
    single.singleFile = true;
    fuzzFeaturesRun(terrain, [&] {
        if (!reader.readFiles(terrain, {whole}, single))
            std::abort();
    });
    fuzzFeaturesRun(terrain, [&] {
        if (!reader.readFiles(terrain, {first, second}, options))
            std::abort();
    });
    TERRAIN_FreeFeatures(terrain);

    auto store = StoreBuilder::make(
        {(flags & 1) ? QStringLiteral("COORDINATE-SYSTEM LATLONALT") : QStringLiteral("COORDINATE-SYSTEM CARTESIAN"),
         (flags & 2) ? QStringLiteral("TERRAIN-FEATURES-SUBTRACT-TERRAIN-ELEVATION YES")
                     : QStringLiteral("TERRAIN-FEATURES-SUBTRACT-TERRAIN-ELEVATION NO"),
         QStringLiteral("TERRAIN-FEATURES-SOURCE FILE"), QStringLiteral("TERRAIN-FEATURES-FILENAME[0] ") + first,
         QStringLiteral("TERRAIN-FEATURES-FILENAME[1] ") + second});
    if (fuzzFeaturesRun(terrain, [&] { TERRAIN_ReadFeatures(&terrain, store.get()); }) && !terrain.featureSet)
        std::abort();
    TERRAIN_FreeFeatures(terrain);
    return 0;
}
