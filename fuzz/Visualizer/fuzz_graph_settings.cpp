// Any bytes as a "GraphSettings" file: no crash, hang or overrun; a text
// length beyond the bytes left fails the read without allocating it; the
// values read keep their places' types, the rest keep their defaults, and
// what was read fully writes back to the same bytes it reads as.
#include "Visualizer/Graphs/CGraphSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // No file behind it: nothing is read now and nothing written later.
    CGraphSettings settings{QString()};
    settings.saveFlag = false;
    const int read = settings.fromBytes(bytes);
    if (read < 0 || read > CGraphSettings::ValueCount)
        __builtin_trap();
    for (int i = 0; i < CGraphSettings::ValueCount; ++i) {
        const QVariant v = settings.value(i);
        if (i < read && v.typeId() != CGraphSettings::typeAt(i))
            __builtin_trap();
        if (i >= read && v != CGraphSettings::defaultValue(i))
            __builtin_trap();
    }
    if (read == CGraphSettings::ValueCount) {
        const QByteArray once = settings.toBytes();
        CGraphSettings again{QString()};
        again.saveFlag = false;
        if (again.fromBytes(once) != CGraphSettings::ValueCount || again.toBytes() != once)
            __builtin_trap();
    }
    return 0;
}
