// Fetching 100,000 random record texts through the on-disk indexes against
// positioned reads of the same byte ranges from offsets held in memory.
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"
#include "TraceWriter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
constexpr long kRecords = 500000;
constexpr int kFetches = 100000;

// The fixed seed gives both benchmarks the same picks in the same order, as long as they pass the
// same count. Records can repeat, and count must not be zero.
std::vector<quint64> randomRecords(quint64 count)
{
    std::mt19937_64 rng(7);
    std::vector<quint64> picks(kFetches);
    for (quint64 &p : picks)
        p = rng() % count;
    return picks;
}
} // namespace

static void BM_FetchThroughIndex(benchmark::State &state)
{
    STraceSnapshotReader reader(TraceBench::traceFile(kRecords, false));
    const STraceFileData data = reader.read();
    const std::vector<quint64> picks = randomRecords(data.recordCount());
    for (auto _ : state) {
        qsizetype total = 0;
        for (quint64 r : picks)
            total += data.recordText(r).size();
        benchmark::DoNotOptimize(total);
    }
}

static void BM_PlainPositionedReads(benchmark::State &state)
{
    STraceSnapshotReader reader(TraceBench::traceFile(kRecords, false));
    const STraceFileData data = reader.read();
    // The ranges are worked out before timing starts, so the loop below pays for seeking, reading
    // and decoding but for no index look-up.
    std::vector<std::pair<qint64, qint64>> ranges;
    for (quint64 r : randomRecords(data.recordCount())) {
        const qint64 from = qint64(data.lines()->lineOffset(data.recordLines()->line(r)));
        // A record ends where the next one's first line begins. For the last record r + 1 equals
        // the record count, so the index has to answer for one place past the end.
        const qint64 to = qint64(data.lines()->lineOffset(data.recordLines()->line(r + 1)));
        ranges.emplace_back(from, to - from);
    }
    QFile file(data.path());
    file.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        qsizetype total = 0;
        for (const auto &range : ranges) {
            file.seek(range.first);
            // Decoded to QString so that the baseline bears the cost of text conversion too and
            // adds up string lengths, not bytes.
            total += QString::fromUtf8(file.read(range.second)).size();
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_FetchThroughIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPositionedReads)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
