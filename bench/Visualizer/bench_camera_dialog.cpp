// The camera settings dialog over scenarios of 1,000 and 10,000 nodes:
// filling it (one list entry per node, the tracked node found once) and
// applying a choice of node (found by the id its entry carries, not by a
// walk over the node list), so both grow at most linearly.

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCameraControlDialog.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<S3DVisualizerScenario> scenarioOf(int nodes)
{
    auto scenario = std::make_unique<S3DVisualizerScenario>();
    scenario->rootHierarchy()->createScene();
    for (int id = 1; id <= nodes; ++id) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        device->setName(QStringLiteral("Node %1").arg(id));
        scenario->addNode(device);
    }
    // The last node is tracked: the fill looks it up in the whole list.
    scenario->guiStates()->setTrackedNode(nodes);
    scenario->guiStates()->setRunState(3);
    return scenario;
}

void BM_CameraDialogLoadValues(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    auto scenario = scenarioOf(nodes);
    SCameraControlDialog dialog(scenario.get());
    for (auto _ : state)
        dialog.loadValues();
    state.SetComplexityN(nodes);
}
BENCHMARK(BM_CameraDialogLoadValues)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CameraDialogApply(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    auto scenario = scenarioOf(nodes);
    SCameraControlDialog dialog(scenario.get());
    dialog.loadValues();
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("trackNode"));
    int choice = 0;
    for (auto _ : state) {
        // Alternate between the last two nodes, so each apply changes the
        // tracked node.
        list->setCurrentIndex(nodes - (choice++ & 1));
        dialog.applyDialog();
    }
    benchmark::DoNotOptimize(scenario->guiStates()->trackedNode());
    state.SetComplexityN(nodes);
}
BENCHMARK(BM_CameraDialogApply)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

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
