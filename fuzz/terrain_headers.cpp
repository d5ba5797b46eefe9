// Fuzzed bytes as a terrain file: read as DEM, DTED and Cartesian, with
// and without headerOnly. Refusals are SFileIOExceptions; nothing may
// crash, overrun, leak or hang.
#include "ConfigFileParser/SFileIOException.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Terrain/STerrainResource.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Writes the input to one temporary file and lets the terrain loaders read it in five passes, each
// with a new resource object. The application, the message box settings and the folder are created
// once and shared by later inputs, while the file is overwritten each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_terrain_headers";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *made = new QApplication(argc, argv);
        // The readers' warning boxes answer themselves.
        SMessageBox::setUnattended(true);
        SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
        return made;
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("terrain.bin"));
    {
        // The inner scope closes the file, which flushes it, before a loader opens the same path;
        // Truncate removes the tail of a longer earlier input.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }

    // Twenty tab-separated fields, handed to the constructor in place of a real record.
    const QString placeholder = QStringLiteral("a\t").repeated(20);
    for (int pass = 0; pass < 5; ++pass) {
        STerrainResource probe(0, 0, placeholder);
        // The try sits inside the loop so that a refusal in one pass does not skip the remaining
        // ones.
        try {
            STerrainGridPtr grid;
            switch (pass) {
            case 0: grid = probe.loadDem(path, true); break;
            case 1: grid = probe.loadDem(path, false); break;
            case 2: grid = probe.loadDted(path, true); break;
            case 3: grid = probe.loadDted(path, false); break;
            default: grid = probe.loadCartesian(path); break;
            }
            // A loader may return no grid, and then there are no values to check.
            if (grid)
                for (const auto &row : grid->values)
                    for (std::int16_t value : row)
                        if (value < grid->minElevation && pass == 4)
                            __builtin_trap(); // the Cartesian range covers every value
        } catch (const SFileIOException &) {
        }
    }
    return 0;
}
