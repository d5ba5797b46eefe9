// The Cartesian grid reader on arbitrary bytes written to a file. A grid
// it answers with must be whole (rows x columns values, the range covering
// each of them, the origin at the grid's middle); anything else is refused
// with a warning. Nothing may crash, hang, overrun or allocate for counts
// the file cannot hold.
#include "Visualizer/Terrain/STerrainResource.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString &fuzzCartesianPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("grid.txt"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_terrain_cartesian";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
    {
        QFile file(fuzzCartesianPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }

    // The key text names the grid, as the scene's would; only the reader
    // is called, so nothing needs GL.
    STerrainResource terrain(0, 0, QStringLiteral("0\t3\t%1\t3\t\t0\t1\t0\t1\t0\t0").arg(fuzzCartesianPath()));
    STerrainGridPtr grid = terrain.loadCartesian(fuzzCartesianPath());
    if (!grid)
        return 0;
    if (grid->rows < 0 || grid->columns < 0 || grid->values.size() != size_t(grid->rows))
        std::abort();
    // Every value takes at least a digit and a separator.
    if (size_t(grid->rows) * size_t(grid->columns) > size / 2 + 1)
        std::abort();
    for (const std::vector<std::int16_t> &row : grid->values) {
        if (row.size() != size_t(grid->columns))
            std::abort();
        for (std::int16_t value : row)
            if (value < grid->minElevation || value > grid->maxElevation)
                std::abort();
    }
    if (grid->minElevation > 0 || grid->maxElevation < 0)
        std::abort();
    if (grid->originX != double(grid->rows / -2) || grid->originY != double(grid->columns / -2))
        std::abort();
    if (grid->sourceFile != fuzzCartesianPath())
        std::abort();
    return 0;
}
