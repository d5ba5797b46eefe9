// Deleting one group of drawn objects (the id and every "id|member") from
// the register of a run: a group of 1,000 among 10,000 and among 100,000
// objects. The other objects crowd the group's neighbourhood in the id
// order (ids that share its first letter, groups on either side), so a
// walk of the register would show; a range of the order does not grow
// with the register.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/S3DObject.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kGroupSize = 1000;

void fillGroup(S3DVisualizerScenario *scenario)
{
    scenario->addVisualizationObject(new SVisualizationObject(QStringLiteral("G")));
    for (int i = 1; i < kGroupSize; ++i)
        scenario->addVisualizationObject(new SVisualizationObject(QStringLiteral("G|%1").arg(i)));
}

} // namespace

static void BM_DeleteDrawnGroup(benchmark::State &state)
{
    const int total = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    static const char *const neighbours[] = {"F|%1", "G%1", "GA|%1", "G}%1", "H|%1"};
    for (int i = 0; i < total - kGroupSize; ++i)
        scenario->addVisualizationObject(
            new SVisualizationObject(QString::fromLatin1(neighbours[i % 5]).arg(i)));
    const int others = scenario->visualizationObjectCount();
    for (auto _ : state) {
        state.PauseTiming();
        fillGroup(scenario);
        state.ResumeTiming();
        scenario->deleteVisualizationObjects(QStringLiteral("G"));
    }
    if (scenario->visualizationObjectCount() != others)
        state.SkipWithError("the delete took more or less than the group");
    app->removeScenario(scenario);
    state.SetItemsProcessed(state.iterations() * kGroupSize);
}
BENCHMARK(BM_DeleteDrawnGroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
