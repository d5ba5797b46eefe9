// Any bytes as either definition file, read again on every input.
#include "PacketTracer/Readers/STraceDefinitions.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Writes the input to one of the two definition files and a small fixed text to the other, then
// points the reader at that folder and forces a load. Passing means only that the load returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size == 0)
        return 0;
    // Bit 0 picks the target: odd means HeaderDef.xml, even Datatype.xml. A one-byte input gives
    // an empty file.
    const bool headers = data[0] & 1;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    };
    put(dir.filePath(QStringLiteral("Datatype.xml")), headers ? QByteArray("<data_type><basic name='u8' bitlength='8'/></data_type>") : body);
    put(dir.filePath(QStringLiteral("HeaderDef.xml")), headers ? body : QByteArray("<protocol_header_def/>"));
    setTraceDefinitionFolder(dir.path() + QLatin1Char('/'));
    loadTraceDefinitions(true);
    return 0;
}
