// Any bytes as a trace file, read in a block size the input chooses: index,
// scan, fetch every record, decode the first ones.
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size == 0)
        return 0;
    const QString path = dir.filePath(QStringLiteral("input.trace"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    SRandomAccessFile::setReadBlockSize(1 + data[0] % 97);
    STraceSnapshotReader reader(path);
    const STraceFileData trace = reader.read();
    SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
    SRecordReader decoder;
    for (quint64 i = 0; i < trace.recordCount(); ++i) {
        const QString text = trace.recordText(i);
        if (i < 8)
            decoder.readRecord(text, false);
    }
    return 0;
}
