// The work of one batch run, in process: a generated scenario is loaded,
// written back as its mirror copy and closed as the run's end closes it
// (its root hierarchy goes, then the scenario). 10x the devices should cost
// at most 12x the time, and the close at most half of what the load and the
// save take together.

#include "BenchBatchMain.h"
#include "ScenarioGenerator.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

enum class Timed { Whole, Load, Save, Close };

// One wired subnet of every device: the largest network a file can give.
QString oneSubnet(int devices)
{
    return QStringLiteral("VERSION 5.1\nEXPERIMENT-NAME one-subnet\nSUBNET N16-190.0.0.0 { 1 thru %1 }\n").arg(devices);
}

void roundTrip(benchmark::State &state, Timed timed, QString (*scenarioText)(int) = ScenarioGenerator::topology)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/scenarios/generated");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/generated.config");
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write((scenarioText(int(state.range(0)))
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
            clock(timed == Timed::Whole || timed == Timed::Load);
            done = io->loadScenario(path, scenario);
            clock(timed == Timed::Whole || timed == Timed::Save);
            done = done && io->saveScenario(mirror, path, scenario, false);
        } catch (const SFileIOException &e) {
            e.handle();
        }
        const QPointer<S3DVisualizerScenario> closing(scenario);
        clock(timed == Timed::Whole || timed == Timed::Close);
        if (closing)
            delete closing->rootHierarchy();
        clock(false);
        if (!done)
            state.SkipWithError("the generated scenario did not make the round trip");
        if (closing) {
            state.SkipWithError("deleting the root hierarchy left the scenario open");
            app->removeScenario(closing);
        }
        QFile::remove(mirror);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_BatchRoundTrip(benchmark::State &state)
{
    roundTrip(state, Timed::Whole);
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

void BM_BatchClose(benchmark::State &state)
{
    roundTrip(state, Timed::Close);
}
BENCHMARK(BM_BatchClose)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

// One subnet of every device: the run against the mirror copy it writes
// (load and save) and its close alone.
void BM_OneSubnetRoundTrip(benchmark::State &state)
{
    roundTrip(state, Timed::Whole, oneSubnet);
}
BENCHMARK(BM_OneSubnetRoundTrip)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_OneSubnetLoad(benchmark::State &state)
{
    roundTrip(state, Timed::Load, oneSubnet);
}
BENCHMARK(BM_OneSubnetLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_OneSubnetSave(benchmark::State &state)
{
    roundTrip(state, Timed::Save, oneSubnet);
}
BENCHMARK(BM_OneSubnetSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_OneSubnetClose(benchmark::State &state)
{
    roundTrip(state, Timed::Close, oneSubnet);
}
BENCHMARK(BM_OneSubnetClose)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, true);
}
