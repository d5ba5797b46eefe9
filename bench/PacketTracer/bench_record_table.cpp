// The record table over 500,000 and 5,000,000 records: the first page, jumps
// to the middle and the end, sorts by a number and a text column and a
// filter, against a plain read-and-split of every record's text. Widget
// count and resident memory are reported with each case, so that a table
// that grows with the file shows.
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/SRecordTableWidget.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "TraceWriter.h"
#include "TracerBenchHarness.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace {

// The tab of a trace of `records` records, opened on first use; the table is
// left showing it.
SRecordTableWidget *recordTableBenchShow(long records)
{
    static std::map<long, QString> opened;
    SPacketTracerApp *app = SPacketTracerApp::instance();
    STabWidgetTracer *tabs = app->tabWidget();
    auto found = opened.find(records);
    if (found == opened.end()) {
        const QString path = TraceBench::traceFile(records, false);
        app->slotFileOpen(path);
        if (TraceBench::boxesShown() > 0 || !tabs)
            return nullptr;
        found = opened.emplace(records, path).first;
    }
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->tabToolTip(i) == found->second) {
            tabs->setCurrentIndex(i);
            return tabs->currentTable();
        }
    }
    return nullptr;
}

// Paints the rows in view, as a user would see them after the step.
void recordTableBenchPaint(SRecordTableWidget *table)
{
    table->table()->viewport()->repaint();
}

// The peak resident bytes since the last reset (VmHWM).
double recordTableBenchPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

void recordTableBenchResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void recordTableBenchCounters(benchmark::State &state)
{
    state.counters["widgets"] = double(QApplication::allWidgets().size());
    state.counters["resident_MB"] = TraceBench::residentBytes() / 1e6;
}

} // namespace

static void BM_PlainReadAndSplit(benchmark::State &state)
{
    if (!recordTableBenchShow(long(state.range(0)))) {
        state.SkipWithError("trace not opened");
        return;
    }
    const STraceFileData data = STraceFile().currentFileData();
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceBench::readAndSplitAll(data));
    recordTableBenchCounters(state);
}

// state.range(1): 0 the first row, 1 the middle row, 2 the last row.
static void BM_JumpToRow(benchmark::State &state)
{
    SRecordTableWidget *table = recordTableBenchShow(long(state.range(0)));
    if (!table) {
        state.SkipWithError("trace not opened");
        return;
    }
    const int rows = table->rowCount();
    const int target = state.range(1) == 0 ? 0 : state.range(1) == 1 ? rows / 2 : rows - 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each jump starts from the far end of the file.
        table->gotoRow(uint(target == 0 ? rows - 1 : 0));
        recordTableBenchPaint(table);
        state.ResumeTiming();
        table->gotoRow(uint(target));
        recordTableBenchPaint(table);
    }
    if (table->currentRow() != target)
        state.SkipWithError("the jump did not reach its row");
    recordTableBenchCounters(state);
}

// state.range(1): the column; 3 a number (the tracing node), 4 a text column.
static void BM_SortColumn(benchmark::State &state)
{
    SRecordTableWidget *table = recordTableBenchShow(long(state.range(0)));
    if (!table) {
        state.SkipWithError("trace not opened");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        recordTableBenchResetPeak();
        const double before = TraceBench::residentBytes();
        state.ResumeTiming();
        table->enableTableSort(int(state.range(1)));
        recordTableBenchPaint(table);
        state.PauseTiming();
        peak = std::max(peak, recordTableBenchPeak() - before);
        state.ResumeTiming();
    }
    // What the sort held at its height, per shown record.
    state.counters["peak_bytes_per_record"] = peak / double(std::max(1, table->rowCount()));
    recordTableBenchCounters(state);
}

static void BM_TwoRuleFilter(benchmark::State &state)
{
    SRecordTableWidget *table = recordTableBenchShow(long(state.range(0)));
    if (!table) {
        state.SkipWithError("trace not opened");
        return;
    }
    STraceFile file;
    STraceFileRecordFilter *filter = file.currentFilter();
    filter->clear();
    const int show = filter->addRule(QStringLiteral("{Header}{Originating Node}"),
                                     new SNumericalSearchCondition(SNumericalSearchCondition::LessThan),
                                     QStringLiteral("25"));
    filter->setStrategy(show, true);
    const int hide = filter->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                     new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo),
                                     QStringLiteral("999999999"));
    filter->setStrategy(hide, false);
    for (auto _ : state) {
        file.applyFilter();
        table->refresh();
        recordTableBenchPaint(table);
        state.PauseTiming();
        file.showAllRecords();
        table->refresh();
        state.ResumeTiming();
    }
    filter->clear();
    recordTableBenchCounters(state);
}

BENCHMARK(BM_PlainReadAndSplit)->Arg(500000)->Arg(5000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToRow)->ArgsProduct({{500000, 5000000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumn)->ArgsProduct({{500000, 5000000}, {3, 4}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoRuleFilter)->Arg(500000)->Arg(5000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication application(argc, argv);
    TraceBench::startTracer();
    if (QWidget *window = QApplication::activeWindow())
        window->resize(1200, 900);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
