// The DEM reader on arbitrary bytes: the type A record alone (as a header
// read does), the whole file, and the initialisation over a store naming
// the file followed by look-ups. Refusals are exceptions with code 3;
// nothing may crash, hang, overrun or leave a look-up non-finite.
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"

#include "../../tests/ConfigFileParser/StoreBuilder.h"
#include "fuzz_terrain_lookups.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

const QString &fuzzDemPath()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_terrain_dem_%1.dem").arg(getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Header only, then the whole file (fmemopen refuses an empty buffer).
    for (int full = 0; full < 2 && size > 0; ++full) {
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
            fmemopen(const_cast<uint8_t *>(data), size, "rb"), std::fclose);
        if (!file)
            return 0;
        DemFile dem;
        try {
            if (DEM_ReadFile(file.get(), &dem) && full) {
                for (size_t k = 0; k < dem.profiles.size() && int(k) < dem.columns; ++k)
                    DEM_ReadProfile(file.get(), int(k) + 1, &dem.profiles[k], float(dem.resolution[2]));
                if (dem.accuracyCode == 1)
                    DEM_ReadTypeC(file.get(), dem.typeC);
                DEM_FillVoids(&dem);
            }
        } catch (const SFileIOException &e) {
            if (e.code() != SFileIOException::OutputWindow)
                std::abort();
        }
    }

    std::FILE *out = std::fopen(fuzzDemPath().toLocal8Bit().constData(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    auto store = StoreBuilder::make({QStringLiteral("DEM-FILENAME ") + fuzzDemPath()});
    TerrainData terrain;
    terrain.terrainDataType = ELEVATION_DEM;
    try {
        DEM_Initialize(&terrain, store.get());
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::OutputWindow)
            std::abort();
    }
    if (const auto *table = static_cast<const DemFileTable *>(terrain.elevationData); table && table->count > 0) {
        const DemFile &dem = *table->files[0];
        fuzzTerrainLookups(dem.southLatitude, dem.westLongitude, dem.northLatitude, dem.eastLongitude,
                           [&](SVector3 *p, int *index) { DEM_GetElevation(&terrain, p, index); });
    }
    TERRAIN_ReleaseElevationData(&terrain);
    return 0;
}
