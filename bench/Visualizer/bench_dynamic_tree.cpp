// The simulator's dynamic objects in the scenario tree: a hierarchy of ten
// children per level with a link in every hundred levels, its items made
// and dropped again. Both walks are linear in the levels.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_DynamicTreeItems(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    SDHierarchy tree;
    QList<SDLevel *> made{tree.root()};
    for (int i = 1; i < count; ++i) {
        SDLevel *parent = made.at((i - 1) / 10);
        SDLevel *level = tree.createLevel(parent, "n" + QByteArray::number(i % 10));
        if (i % 100 == 0)
            level->setLink(made.at(i / 2));
        made.append(level);
    }
    SConfigTreeItem root;
    for (auto _ : state) {
        scenario->addDynamicTree(&root, &tree);
        tree.dropTreeItems();
    }
    state.SetComplexityN(count);
    app->removeScenario(scenario);
}
BENCHMARK(BM_DynamicTreeItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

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
