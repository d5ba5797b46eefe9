// Scene building, select-all with the selection query, and removing
// transient objects, at two sizes (10x the input should cost about 10x).

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {
// n devices with one waypoint each, one subnet per 25 devices, two links a
// device (to the next device and to its subnet).
S3DVisualizerScenario *benchSceneScenario(int n)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SHierarchy *root = scenario->rootHierarchy();
    QList<SNode3D *> devices;
    QList<SSubnet3D *> subnets;
    // 500 devices give 20 subnets; fewer than 25 give none, which is why the list is tested before
    // the subnet links are made.
    for (int i = 0; i < n / 25; ++i) {
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, root);
        scenario->addSubnet(subnet);
        subnets.append(subnet);
    }
    for (int i = 0; i < n; ++i) {
        auto *device = new SNode3D(i + 1, root);
        scenario->addNode(device);
        // Rows of 100 devices: device 250 is shown at (50, 2).
        device->setDisplayPosition(i % 100, i / 100, 0);
        device->addWaypoint(new SWayPoint);
        devices.append(device);
    }
    for (int i = 0; i < n; ++i) {
        // The last device links back to the first, so there are as many device links as devices.
        scenario->addLink(new SLink3D(devices.at(i), devices.at((i + 1) % n), SComponentKind::Link), true);
        // The test also keeps the modulo from dividing by zero. Device 30 joins subnet 1; with n =
        // 510 there are 20 subnets, and the modulo sends device 505 back to subnet 0.
        if (!subnets.isEmpty())
            scenario->addLink(
                new SLink3D(devices.at(i), subnets.at((i / 25) % subnets.size()), SComponentKind::SubnetLink), true);
    }
    return scenario;
}

void benchSceneClose()
{
    // The application object is shared by all benchmarks of the program, so each one empties it at
    // its end and the next does not start among leftover scenarios.
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}
} // namespace

static void BM_BuildScene(benchmark::State &state)
{
    const int n = int(state.range(0));
    S3DVisualizerScenario *scenario = benchSceneScenario(n);
    for (auto _ : state) {
        // A fresh scene for each pass, so buildScene does not start on an already filled one; its
        // construction counts in the time.
        auto scene = std::make_unique<S3DScene>(scenario->rootHierarchy());
        scene->buildScene();
        benchmark::DoNotOptimize(scene->objectCount());
        state.PauseTiming();
        // The scene's destructor is not part of building.
        scene.reset();
        state.ResumeTiming();
    }
    // The scenes are already gone here, each having been reset within its own pass.
    benchSceneClose();
    state.SetComplexityN(n);
}
BENCHMARK(BM_BuildScene)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_SelectAll(benchmark::State &state)
{
    const int n = int(state.range(0));
    S3DVisualizerScenario *scenario = benchSceneScenario(n);
    S3DScene scene(scenario->rootHierarchy());
    scene.buildScene();
    for (auto _ : state) {
        scene.slotSelectAll();
        // A new list each pass keeps the results of earlier passes from piling up in it.
        QList<SAbstractComponent *> selected;
        scene.selectedComponents(selected);
        benchmark::DoNotOptimize(selected.size());
    }
    benchSceneClose();
    state.SetComplexityN(n);
}
BENCHMARK(BM_SelectAll)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// Removing transient objects one by one (as the views age them): 1,000
// among 2,500, then 10,000 among 25,000.
static void BM_RemoveTransient(benchmark::State &state)
{
    const int total = int(state.range(0));
    // Multiplied before dividing, so 2,500 gives exactly 1,000.
    const int transient = total * 2 / 5;
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<S3DScene>(scenario->rootHierarchy());
        for (int i = 0; i < total; ++i) {
            auto *o = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, i % 5 < 2 ? 2 : 8,
                                    QString(), 23);
            // Of every five objects the first two get lifetime 0 and are removed below; the other
            // three get -1 and stay.
            o->setLifetime(i % 5 < 2 ? 0 : -1);
            scene->appendObject(o);
        }
        state.ResumeTiming();
        // Front to back, as the views walk the list when they age it.
        for (int i = 0; i < scene->objectCount();) {
            // After a removal the index stays put, because the next object has moved into the
            // freed place. Advancing would skip the second of each pair of transient objects.
            if (scene->objectAt(i)->lifetime() == 0)
                scene->removeObjectAt(i);
            else
                ++i;
        }
        benchmark::DoNotOptimize(scene->objectCount());
        // Shown beside the time as a check: of 2,500 appended objects, the 1,500 with lifetime -1
        // remain.
        state.counters["left"] = scene->objectCount();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    benchSceneClose();
    // N is the number of objects removed, not the number in the scene, so the fitted growth is per
    // removal.
    state.SetComplexityN(transient);
}
BENCHMARK(BM_RemoveTransient)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // Both variables are set before QApplication exists, since Qt reads the platform choice while
    // it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
