// Coordinate pair texts typed into the property dialog.
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SConfigGlobal::parsePoint(text);
    return 0;
}
