// Placing a node group's members: every member receives the group's area,
// which is computed once per call, so the call grows with the member count.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SNodeGroup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Times SNodeGroup::setMembers with an unchanged set of ids. The nodes are created, positioned and
// added to the scenario before the group receives their ids, and the scenario is removed once
// timing ends.
static void BM_NodeGroupSetMembers(benchmark::State &state)
{
    const int members = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    QSet<int> ids;
    for (int id = 1; id <= members; ++id) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        // Lays the nodes out in rows of 1000 by id: id 1 goes to (1, 0) and id 2500 to (500, 2).
        device->setPosition(id % 1000, id / 1000, 0);
        scenario->addNode(device);
        ids.insert(id);
    }
    SNodeGroup *group = scenario->getOrCreateNodeGroup(1);
    // An untimed first call fills the group, so each timed call replaces an equal membership.
    group->setMembers(ids);
    for (auto _ : state)
        group->setMembers(ids);
    // Supplies the N that Complexity() fits the times against.
    state.SetComplexityN(members);
    app->removeScenario(scenario);
}
BENCHMARK(BM_NodeGroupSetMembers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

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
