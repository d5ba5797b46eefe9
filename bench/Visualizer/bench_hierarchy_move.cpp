// Moving a constrained hierarchy of 100 members while the process holds
// many other positioned elements: the move must only visit the members.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Times one-unit moves of a child hierarchy that holds 100 nodes, has CONSTRAINED set to YES and
// sits inside a far larger parent. The range argument sets how many further nodes exist; these get
// the root as parent and are not added to the scenario. Comparing the two registered sizes shows
// whether the cost of a move depends on them.
static void BM_MoveConstrainedHierarchy(benchmark::State &state)
{
    const int others = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SHierarchy *root = scenario->rootHierarchy();
    auto *parent = new SHierarchy(-1, scenario, root);
    scenario->addHierarchy(parent);
    parent->writeBoundsVariables(0, 0, 100000, 100000);
    auto *child = new SHierarchy(-1, scenario, parent);
    scenario->addHierarchy(child);
    child->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("YES"), 0));
    child->writeBoundsVariables(0, 0, 1000, 1000);
    for (int i = 0; i < 100; ++i)
        scenario->addNode(new SNode3D(0, child));
    // Elements of the process that the move must not visit.
    std::vector<std::unique_ptr<SNode3D>> elsewhere;
    elsewhere.reserve(size_t(others));
    for (int i = 0; i < others; ++i)
        elsewhere.push_back(std::make_unique<SNode3D>(i + 1, root));
    // The step flips sign after each move, so the requested offsets run 1, 0, 1, 0 and the child
    // does not drift, however many iterations are run.
    double step = 1;
    for (auto _ : state) {
        child->moveBy(step, 0, 0);
        step = -step;
    }
    // These nodes were built with the root hierarchy as parent, so they are destroyed before the
    // scenario that supplied it is removed.
    elsewhere.clear();
    app->removeScenario(scenario);
}
BENCHMARK(BM_MoveConstrainedHierarchy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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
