// Indexing a trace (line index plus structure pass) against a plain line
// count over the same block reads.
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"
#include "TraceWriter.h"

#include <benchmark/benchmark.h>


// Both benchmarks get their path from TraceBench::traceFile before the timed loop and with the
// same two arguments, so a row of one can be set against the same row of the other. Each indexing
// pass builds a new reader, so nothing a reader holds carries over to the next.
static void BM_PlainLineCount(benchmark::State &state)
{
    const QString path = TraceBench::traceFile(long(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceBench::plainLineCount(path, SRandomAccessFile::BlockSize));
}

static void BM_IndexTrace(benchmark::State &state)
{
    const QString path = TraceBench::traceFile(long(state.range(0)), state.range(1));
    quint64 records = 0;
    for (auto _ : state) {
        STraceSnapshotReader reader(path);
        const STraceFileData data = reader.read();
        records = data.recordCount();
    }
    // Read after the loop, when the last reader and its data are already destroyed.
    state.counters["records"] = double(records);
    state.counters["resident_MB"] = TraceBench::residentBytes() / 1e6;
}

BENCHMARK(BM_PlainLineCount)->ArgsProduct({{500000, 5000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexTrace)->ArgsProduct({{500000, 5000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
