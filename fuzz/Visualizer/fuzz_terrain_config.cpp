// The terrain frame and the choice of feature files over an arbitrary
// configuration: the input's lines become the store. Lines naming files to
// read (elevation files, the feature list) are left out, so the run reads
// nothing from disk; refusals are exceptions with code 3, and nothing may
// crash, hang or overrun.
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFeatures.h"

#include "../../tests/ConfigFileParser/StoreBuilder.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString key = line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (key.startsWith(QLatin1String("DEM-FILENAME")) || key.startsWith(QLatin1String("DTED-FILENAME"))
            || key.startsWith(QLatin1String("TERRAIN-FEATURES-FILELIST")))
            continue;
        lines << line;
    }
    auto store = StoreBuilder::make(lines);
    TerrainData terrain;
    try {
        TERRAIN_Initialize(&terrain, store.get());
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::OutputWindow)
            std::abort();
    }
    TERRAIN_ReleaseElevationData(&terrain);
    const TerrainFeatureFiles files = TERRAIN_FeatureFiles(store.get());
    if (files.outcome != TerrainFeatureFiles::FeatureFiles && !files.files.isEmpty())
        std::abort();
    return 0;
}
