// The work of one batch run, in process: a generated scenario is loaded and
// written back as its mirror copy. 10x the devices should cost at most 12x
// the time.

#include "BenchBatchMain.h"
#include "ScenarioGenerator.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

enum class Timed { Both, Load, Save };

void roundTrip(benchmark::State &state, Timed timed)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/scenarios/generated");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/generated.config");
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write((ScenarioGenerator::topology(int(state.range(0)))
                        // Placed devices: a batch run of a sound scenario logs nothing.
                        + QStringLiteral("NODE-PLACEMENT UNIFORM\n"))
                           .toLatin1());
    }
    const QString mirror = SVisualizerApp::batchMirrorPath(path);
    QDir().mkpath(QFileInfo(mirror).absolutePath() + QStringLiteral("/generated"));
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileIOHandler *io = SFileIOHandler::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        bool timing = false;
        const auto clock = [&state, &timing](bool on) {
            if (on && !timing)
                state.ResumeTiming();
            else if (!on && timing)
                state.PauseTiming();
            timing = on;
        };
        bool done = false;
        try {
            clock(timed != Timed::Save);
            done = io->loadScenario(path, scenario);
            clock(timed != Timed::Load);
            done = done && io->saveScenario(mirror, path, scenario, false);
        } catch (const SFileIOException &e) {
            e.handle();
        }
        clock(false);
        if (!done)
            state.SkipWithError("the generated scenario did not make the round trip");
        app->removeScenario(scenario);
        QFile::remove(mirror);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BatchRoundTrip(benchmark::State &state)
{
    roundTrip(state, Timed::Both);
}
BENCHMARK(BM_BatchRoundTrip)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

// The two halves apart, to tell which one outgrows the other.
void BM_BatchLoadHalf(benchmark::State &state)
{
    roundTrip(state, Timed::Load);
}
BENCHMARK(BM_BatchLoadHalf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_BatchSaveHalf(benchmark::State &state)
{
    roundTrip(state, Timed::Save);
}
BENCHMARK(BM_BatchSaveHalf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, true);
}
