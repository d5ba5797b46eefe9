// Error log: appending many messages to the pane, hidden (as when another
// page of its region is current) and on screen.
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SLogPanes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>
#include <QWidget>

static void BM_ErrorLogAppend(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto gui = std::make_unique<S3DGui>();
        auto parent = std::make_unique<QWidget>();
        gui->createErrorLog(parent.get());
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            gui->writeToErrorLog(QStringLiteral("Interface address %1 is out of range").arg(i), i % 10 == 0);
        // Tearing the pane down is not appending.
        state.PauseTiming();
        parent.reset();
        gui.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ErrorLogAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with the pane on screen: the messages of the pass go into the
// document when the event loop comes round, which is timed too.
static void BM_ErrorLogAppendShown(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto gui = std::make_unique<S3DGui>();
        auto parent = std::make_unique<QWidget>();
        parent->resize(400, 200);
        gui->createErrorLog(parent.get())->resize(400, 200);
        parent->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            gui->writeToErrorLog(QStringLiteral("Interface address %1 is out of range").arg(i), i % 10 == 0);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(gui->errorLog()->document()->blockCount());
        state.PauseTiming();
        parent.reset();
        gui.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ErrorLogAppendShown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
