// The simulator's dynamic objects in the scenario tree: a hierarchy of ten
// children per level with a link in every hundred levels, its items made
// and dropped again. Both walks are linear in the levels.
//
// Then the shape a run announces: objects in groups of ten, a tenth of them
// under one parent, in an order their names do not sort in. Adding them,
// removing the big parent's subtree and rebuilding "Dynamic Parameters"
// each grow about linearly: ten times the objects in at most fifteen times
// the time, the children kept sorted as they come.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// The paths of count objects: a tenth under "/big", the rest ten to a group.
QList<QByteArray> runPaths(int count)
{
    QList<QByteArray> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            paths.append("/big/o" + QByteArray::number(i));
        else
            paths.append("/g" + QByteArray::number(i / 10) + "/o" + QByteArray::number(i));
    }
    std::mt19937 random(20261218);
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

void announce(SDHierarchy &tree, const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths)
        tree.ensurePath(path, false);
}

} // namespace

static void BM_DynamicAddObjects(benchmark::State &state)
{
    const QList<QByteArray> paths = runPaths(int(state.range(0)));
    for (auto _ : state) {
        auto tree = std::make_unique<SDHierarchy>();
        announce(*tree, paths);
        benchmark::DoNotOptimize(tree->levelCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DynamicAddObjects)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_DynamicRemoveSubtree(benchmark::State &state)
{
    const QList<QByteArray> paths = runPaths(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<SDHierarchy>();
        announce(*tree, paths);
        SDLevel *big = tree->findLevel(QByteArrayLiteral("/big"));
        state.ResumeTiming();
        tree->removeLevel(big);
        benchmark::DoNotOptimize(tree->levelCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DynamicRemoveSubtree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_DynamicRebuildTree(benchmark::State &state)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    SDHierarchy tree;
    announce(tree, runPaths(int(state.range(0))));
    SConfigTreeItem root;
    for (auto _ : state) {
        scenario->addDynamicTree(&root, &tree);
        tree.dropTreeItems();
    }
    state.SetComplexityN(state.range(0));
    app->removeScenario(scenario);
}
BENCHMARK(BM_DynamicRebuildTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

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
