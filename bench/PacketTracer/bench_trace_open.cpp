// Opening a trace in the packet tracer until its first row is shown, against
// a plain line count of the same file over the same block reads.
#include "PacketTracer/Readers/SRandomAccessFile.h"
#include "PacketTracer/SRecordTableWidget.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "TraceWriter.h"
#include "TracerBenchHarness.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

// Times slotFileOpen on the running tracer and, as a floor, a bare line count of the same file.
// Both ask for the file before their timed loop, and the open benchmark works on the one
// SPacketTracerApp that main starts first.
static void BM_PlainLineCount(benchmark::State &state)
{
    const QString path = TraceBench::traceFile(long(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(TraceBench::plainLineCount(path, SRandomAccessFile::BlockSize));
}

static void BM_OpenToFirstRow(benchmark::State &state)
{
    const QString path = TraceBench::traceFile(long(state.range(0)), false);
    SPacketTracerApp *app = SPacketTracerApp::instance();
    for (auto _ : state) {
        app->slotFileOpen(path);
        STabWidgetTracer *tabs = app->tabWidget();
        SRecordTableWidget *table = tabs ? tabs->currentTable() : nullptr;
        // An open counts only if the current table stands on row 0 and no box is showing;
        // otherwise the time would be that of a failed or halted load.
        if (!table || table->currentRow() != 0 || TraceBench::boxesShown() > 0) {
            state.SkipWithError("the trace did not open to its first row");
            break;
        }
        state.PauseTiming();
        // Untimed, and repeated until no tab is left, so that the next pass does not open the file
        // beside an earlier one.
        while (app->tabWidget() && app->tabWidget()->count() > 0)
            app->slotFileClose();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = TraceBench::residentBytes() / 1e6;
}

BENCHMARK(BM_PlainLineCount)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstRow)->Arg(500000)->Arg(5000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Declared before the application, so it is destroyed after it and the HOME folder outlasts
    // the shutdown.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication application(argc, argv);
    TraceBench::startTracer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
