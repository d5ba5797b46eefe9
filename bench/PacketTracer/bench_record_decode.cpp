// Decoding records into value trees against a plain XML pass over the same texts.
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"
#include "TraceWriter.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

namespace {
// Takes the first count records of a 100,000-record trace, so count must not exceed that. The
// texts are copied into memory before the timed loops start, which leaves file access out of both
// measurements.
QStringList texts(long count)
{
    setTraceDefinitionFolder(QStringLiteral(KELIO_STAGE_DIR "/gui/settings/"));
    STraceSnapshotReader reader(TraceBench::traceFile(100000, false));
    const STraceFileData data = reader.read();
    QStringList list;
    for (long i = 0; i < count; ++i)
        list.append(data.recordText(quint64(i)));
    return list;
}
} // namespace

static void BM_DecodeRecords(benchmark::State &state)
{
    const QStringList records = texts(long(state.range(0)));
    // One reader serves all records and iterations, so its construction is not timed.
    SRecordReader reader;
    for (auto _ : state) {
        for (const QString &text : records)
            reader.readRecord(text, false);
    }
}

static void BM_PlainXmlPass(benchmark::State &state)
{
    const QStringList records = texts(long(state.range(0)));
    for (auto _ : state) {
        int tokens = 0;
        for (const QString &text : records) {
            // Each record text is parsed as a document of its own. atEnd() also becomes true on a
            // parse error, so a malformed text ends its loop early instead of hanging it.
            QXmlStreamReader xml(text);
            while (!xml.atEnd()) {
                xml.readNext();
                ++tokens;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
}

BENCHMARK(BM_DecodeRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainXmlPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
