// The scenario header line the simulator sends when a live run starts.
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SConfigGlobal settings(line);
    settings.terrainBounds();
    double cx = 0, cy = 0;
    settings.terrainCenter(cx, cy);
    settings.containsPoint(cx, cy);
    return 0;
}
