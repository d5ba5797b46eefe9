// The record table's whole-file commands on 500,000 and 5,000,000 records,
// each against a plain pass over a flag set's words of the same size; Mark
// Related against a plain read-and-split of every record's text; Hide of a
// 1,000-record selection; and one step to the next marked record, which is
// a rank look-up and so should barely grow with the file.
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "TraceWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

namespace {

using Flag = STraceFile::RecordFlag;

// Every third record marked, the way a user's marks spread over a file.
void recordCommandsBenchMarkThirds(STraceFile &file)
{
    file.unmarkAllRecords();
    for (quint64 r = 0; r < file.recordCount(); r += 3)
        file.markRecord(r);
}

#define RECORD_COMMANDS_OPEN(state)                                  \
    if (!TraceBench::openRegistryTrace(long((state).range(0)))) { \
        (state).SkipWithError("trace not loaded");                  \
        return;                                                     \
    }                                                               \
    STraceFile file;

} // namespace

// One read and one write of every word of a set of one bit per record.
static void BM_PlainFlagPass(benchmark::State &state)
{
    const quint64 words = quint64(state.range(0)) / 64 + 1;
    SFileBasedArray a, b;
    a.fill(0x5555555555555555ull, words);
    b.fill(0, words);
    for (auto _ : state) {
        for (quint64 w = 0; w < words; ++w)
            b.set(w, b.at(w) ^ a.at(w));
        benchmark::DoNotOptimize(b.at(words - 1));
    }
}

static void BM_PlainReadAndSplit(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    const STraceFileData data = file.currentFileData();
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceBench::readAndSplitAll(data));
}

static void BM_MarkAll(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    for (auto _ : state) {
        file.markAllRecords();
        benchmark::DoNotOptimize(file.flagCount(Flag::Marked));
    }
}

static void BM_ShowMarked(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    recordCommandsBenchMarkThirds(file);
    for (auto _ : state) {
        file.showOnlyFlagged(Flag::Marked);
        file.removeFlags(Flag::HiddenByHide, Flag::Marked);
        benchmark::DoNotOptimize(file.visibleRecordCount());
    }
    file.showAllRecords();
}

static void BM_HideMarked(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    recordCommandsBenchMarkThirds(file);
    for (auto _ : state) {
        file.removeFlags(Flag::HiddenByHide, Flag::Marked);
        file.hideFlagged(Flag::Marked);
        benchmark::DoNotOptimize(file.visibleRecordCount());
    }
    file.showAllRecords();
}

static void BM_ShowAll(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    file.hideRecord(1);
    for (auto _ : state) {
        file.clearFlags(Flag::HiddenByHide);
        file.clearFlags(Flag::HiddenByFilter);
        file.showAllRecords();
        benchmark::DoNotOptimize(file.visibleRecordCount());
    }
}

static void BM_MarkRelated(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    for (auto _ : state) {
        file.markRelatedRecords(0, true);
        benchmark::DoNotOptimize(file.flagCount(Flag::Related));
    }
    file.clearFlags(Flag::Related);
}

// Hides 1,000 records from the middle of the file, as Hide does for a
// selection; Show All puts them back outside the timing.
static void BM_HideSelection(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    const quint64 from = file.recordCount() / 2;
    for (auto _ : state) {
        for (quint64 r = from; r < from + 1000; ++r) {
            file.hideRecord(r);
            file.setFlag(Flag::HiddenByHide, r, true);
        }
        state.PauseTiming();
        file.clearFlags(Flag::HiddenByHide);
        file.showAllRecords();
        state.ResumeTiming();
    }
}

// From a marked record near the end to the next one: its place, then the
// record at the next place.
static void BM_NextMarkedStep(benchmark::State &state)
{
    RECORD_COMMANDS_OPEN(state)
    recordCommandsBenchMarkThirds(file);
    const quint64 last = file.flagCount(Flag::Marked) - 1;
    const quint64 record = file.flaggedRecord(Flag::Marked, last - 1);
    for (auto _ : state) {
        const quint64 place = file.flagRank(Flag::Marked, record);
        benchmark::DoNotOptimize(file.flaggedRecord(Flag::Marked, place + 1));
    }
    file.unmarkAllRecords();
}

BENCHMARK(BM_PlainFlagPass)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadAndSplit)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkAll)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowMarked)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HideMarked)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowAll)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkRelated)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideSelection)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextMarkedStep)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setTraceDefinitionFolder(QStringLiteral(KELIO_STAGE_DIR) + QStringLiteral("/gui/settings/"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TraceBench::closeRegistryTraces();
    return 0;
}
