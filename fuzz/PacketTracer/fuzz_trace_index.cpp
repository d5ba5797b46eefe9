// Any bytes as a trace file, read in a block size the input chooses: index,
// scan, fetch every record, decode the first ones. The same bytes read one
// byte at a time (where every tag takes the byte-wise reading) must give the
// same index and the same judgement of the record layouts.
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstdint>

namespace {

STraceFileData fuzzTraceIndexRead(const QString &path, qint64 blockSize)
{
    SRandomAccessFile::setReadBlockSize(blockSize);
    STraceSnapshotReader reader(path);
    STraceFileData trace = reader.read();
    SRandomAccessFile::setReadBlockSize(SRandomAccessFile::BlockSize);
    return trace;
}

} // namespace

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
    const qint64 blockSize = data[0] >= 192 ? SRandomAccessFile::BlockSize : 1 + data[0] % 160;
    const STraceFileData trace = fuzzTraceIndexRead(path, blockSize);
    const STraceFileData bytewise = fuzzTraceIndexRead(path, 1);
    if (trace.path().isEmpty() != bytewise.path().isEmpty() || trace.recordCount() != bytewise.recordCount()
        || trace.recordLines()->size() != bytewise.recordLines()->size()
        || trace.hasLayoutSummary() != bytewise.hasLayoutSummary()) {
        fprintf(stderr, "block %lld: loaded %d/%d records %llu/%llu lines %llu/%llu summary %d/%d (%s / %s)\n",
                (long long)blockSize, !trace.path().isEmpty(), !bytewise.path().isEmpty(),
                (unsigned long long)trace.recordCount(), (unsigned long long)bytewise.recordCount(),
                (unsigned long long)trace.recordLines()->size(), (unsigned long long)bytewise.recordLines()->size(),
                trace.hasLayoutSummary(), bytewise.hasLayoutSummary(), qPrintable(trace.errorString()),
                qPrintable(bytewise.errorString()));
        __builtin_trap();
    }
    for (quint64 i = 0; i < trace.recordLines()->size(); ++i) {
        if (trace.recordLines()->line(i) != bytewise.recordLines()->line(i))
            __builtin_trap();
    }
    for (qsizetype expected = 0; expected < 8 && trace.hasLayoutSummary(); ++expected) {
        if (trace.firstBadLayout(expected) != bytewise.firstBadLayout(expected))
            __builtin_trap();
    }
    SRecordReader decoder;
    for (quint64 i = 0; i < trace.recordCount(); ++i) {
        QString text = trace.recordText(i);
        if (i < 8)
            decoder.readRecord(text, false);
        // The judgement of the pass is the one a reading of every text gives.
        if (trace.hasLayoutSummary() && i < 64) {
            text.remove(QLatin1Char('\n'));
            const STraceRecordLayout layout = traceRecordLayout(text);
            for (qsizetype expected = 0; expected < 8; ++expected) {
                const quint64 first = trace.firstBadLayout(expected);
                const bool bad = layout.headerPieces != expected || !layout.actionOk;
                if ((first == i) != (bad && (first == STraceFileData::NoRecord || first >= i)))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
