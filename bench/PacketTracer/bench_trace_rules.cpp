// The rule engines over 500,000 and 5,000,000 records: a find that matches
// nothing, a two-rule filter, related marking and the node id list, each
// against a plain read-and-split of every record's text through the index.
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileData.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "TraceWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

// Each benchmark asks TraceBench for the trace of the size in its argument and skips itself if
// that fails. It then works through an STraceFile made without arguments, which acts on the
// current trace. The finder and filter are reached the same way, so the benchmarks that add rules
// clear them before and after their loops. Checks and resets between passes run with the timer
// paused, except in the find, whose check is a single test.
static void BM_PlainReadAndSplit(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    const STraceFileData data = STraceFile().currentFileData();
    const quint64 count = data.recordCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceBench::readAndSplitAll(data));
    state.counters["records"] = double(count);
}

static void BM_FindWithoutMatch(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    STraceFile file;
    STraceFileRecordFinder *finder = file.currentFinder();
    finder->clear();
    // No record is expected to carry this number. A match could end the search before the last
    // record and make the time too small, so the loop reports one as an error.
    finder->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                    new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo), QStringLiteral("999999999"));
    for (auto _ : state) {
        bool found = false;
        benchmark::DoNotOptimize(finder->find(0, found, true));
        if (found)
            state.SkipWithError("a record matched");
    }
    finder->clear();
}

static void BM_TwoRuleFilter(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    STraceFile file;
    STraceFileRecordFilter *filter = file.currentFilter();
    filter->clear();
    // Both rules are read for every record and none hides it: SHOW holds
    // everywhere, HIDE nowhere.
    const int show = filter->addRule(QStringLiteral("{Header}{Originating Node}"),
                                     new SNumericalSearchCondition(SNumericalSearchCondition::LessThan),
                                     QStringLiteral("100"));
    // The number returned by addRule says which rule the strategy applies to; true makes it a SHOW
    // rule, false a HIDE rule.
    filter->setStrategy(show, true);
    const int hide = filter->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                     new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo),
                                     QStringLiteral("999999999"));
    filter->setStrategy(hide, false);
    for (auto _ : state) {
        file.applyFilter();
        state.PauseTiming();
        // Equal counts prove that nothing was hidden. Showing all records again gives the next
        // pass the same starting state, and neither step is timed.
        if (file.visibleRecordCount() != file.recordCount())
            state.SkipWithError("the filter hid records");
        file.showAllRecords();
        state.ResumeTiming();
    }
    filter->clear();
}

// A filter that hides two records in five: the hidden ones are gathered in
// the pass and applied together, so this should cost about what a find over
// the whole trace (BM_FindWithoutMatch) costs, at most three times that.
static void BM_FilterHidingMany(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    STraceFile file;
    STraceFileRecordFilter *filter = file.currentFilter();
    filter->clear();
    const int hide = filter->addRule(QStringLiteral("{Header}{Originating Node}"),
                                     new SNumericalSearchCondition(SNumericalSearchCondition::LessThan),
                                     QStringLiteral("3"));
    // As a HIDE rule, the condition removes what it matches: a record from node 2 is hidden, one
    // from node 3 stays, since the comparison is strict.
    filter->setStrategy(hide, false);
    for (auto _ : state) {
        file.applyFilter();
        state.PauseTiming();
        // Guards against a rule that matches nothing, which would time a pass with no hidden
        // records to apply.
        if (file.hiddenRecordCount() == 0 || file.visibleRecordCount() == file.recordCount())
            state.SkipWithError("the filter hid nothing");
        // Without this, the next pass would start with the records already hidden and have less to
        // change.
        file.showAllRecords();
        state.ResumeTiming();
    }
    state.counters["hidden"] = double(file.hiddenRecordCount());
    filter->clear();
}

static void BM_MarkRelated(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    STraceFile file;
    for (auto _ : state) {
        // Marks what is related to record 0, the first one.
        file.markRelatedRecords(0, true);
        state.PauseTiming();
        // Cleared outside the timing, so that each pass sets the flags afresh instead of finding
        // them already set.
        file.clearFlags(STraceFile::RecordFlag::Related);
        state.ResumeTiming();
    }
}

// The list is kept once made, so each size runs it once.
static void BM_NodeIds(benchmark::State &state)
{
    if (!TraceBench::openRegistryTrace(long(state.range(0)))) {
        state.SkipWithError("trace not loaded");
        return;
    }
    STraceFile file;
    for (auto _ : state)
        benchmark::DoNotOptimize(file.nodeIds().size());
}

// A fixed count of two keeps the library from repeating the loop until its minimum time is
// reached; the time shown is the mean of both passes.
BENCHMARK(BM_PlainReadAndSplit)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWithoutMatch)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoRuleFilter)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterHidingMany)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkRelated)->Arg(500000)->Arg(5000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeIds)->Arg(500000)->Arg(5000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set before the benchmarks run, because the traces are opened inside them.
    setTraceDefinitionFolder(QStringLiteral(KELIO_STAGE_DIR) + QStringLiteral("/gui/settings/"));
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so anything left is unknown and ends the
    // program before a trace is opened.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benchmarks leave their traces open, so they are closed here, while the application
    // object still exists.
    TraceBench::closeRegistryTraces();
    return 0;
}
