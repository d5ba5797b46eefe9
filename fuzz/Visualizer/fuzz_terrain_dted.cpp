// The DTED reader on arbitrary bytes: the user header and data set
// identification alone (as a header read does), all four records, and the
// initialisation over a store naming the file followed by look-ups.
// Refusals are exceptions with code 3; nothing may crash, hang, overrun or
// leave a look-up non-finite.
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Elements/SVector3.h"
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

// The path is built once per process and carries the process id, so fuzzers running side by side
// do not overwrite each other's input.
const QString &fuzzDtedPath()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_terrain_dted_%1.dt1").arg(getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *out = std::fopen(fuzzDtedPath().toLocal8Bit().constData(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes; the reopened streams below would otherwise see a short
    // file.
    std::fclose(out);

    SDtedTerrain *reader = SDtedTerrain::instance();
    // Each pass reopens the file and so starts at offset 0 with a fresh DtedFile; pass 0 stops
    // after the identification, pass 1 goes on.
    for (int full = 0; full < 2; ++full) {
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(fuzzDtedPath().toLocal8Bit().constData(), "rb"),
                                                              std::fclose);
        if (!file)
            return 0;
        DtedFile dted;
        try {
            if (reader->readUserHeader(file.get(), &dted)) {
                reader->readDataSetIdentification(file.get(), &dted);
                // The records are read in file order from one stream, so the accuracy description
                // has to be consumed before the elevations.
                if (full && dted.lineCount > 0 && dted.pointCount > 0) {
                    reader->readAccuracyDescription(file.get());
                    reader->readElevations(file.get(), &dted);
                }
            }
        } catch (const SFileIOException &e) {
            if (e.code() != SFileIOException::OutputWindow)
                std::abort();
        }
        // Placed after the catch so that a read cut short by an exception is released too.
        dted.release();
    }

    auto store = StoreBuilder::make({QStringLiteral("DTED-FILENAME ") + fuzzDtedPath()});
    TerrainData terrain;
    terrain.terrainDataType = ELEVATION_DTED;
    try {
        reader->initialize(&terrain, store.get());
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::OutputWindow)
            std::abort();
    }
    // After a refused initialisation the table may be null or empty, and the look-ups are skipped.
    if (const auto *table = static_cast<const DtedFileTable *>(terrain.elevationData); table && table->count > 0) {
        const DtedFile &dted = *table->files[0];
        // The box is passed in arc seconds and divided by 3600 there: south 36000 and north 39600
        // give a centre latitude of 37800 / 3600 = 10.5 degrees.
        fuzzTerrainLookups(dted.southLatitude, dted.westLongitude, dted.northLatitude, dted.eastLongitude,
                           [&](SVector3 *p, int *index) { reader->getElevation(&terrain, p, index); });
    }
    // Runs after a refusal as well, and only once the look-ups are done with the table.
    TERRAIN_ReleaseElevationData(&terrain);
    return 0;
}
