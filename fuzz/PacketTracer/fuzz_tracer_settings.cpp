// Any bytes as "tracer.rc".
#include "PacketTracer/STracerSettings.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Parses the bytes from memory and traps if the precision leaves 0 to 6. It starts at 0, so input
// that sets none passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QStringList recent;
    int precision = 0;
    STracerSettings::readFrom(&buffer, &recent, &precision);
    if (precision < 0 || precision > 6)
        __builtin_trap();
    return 0;
}
