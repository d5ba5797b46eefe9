// Placing a wired subnet with N devices selected: the subnet is made and
// every selected device joined to it, as far as its network has room. Per
// device the time must stay flat as N grows.

#include "Manager/SMessageBox.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

static void BM_PlaceSubnetWithSelection(benchmark::State &state)
{
    const int n = int(state.range(0));
    int joined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        QWidget window;
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        root->setSplitView(&window);
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        for (int i = 0; i < n; ++i) {
            auto *device = new SNode3D(0, root);
            manager->assignPointAddress(device);
            device->setDisplayPosition(i % 100, i / 100, 0);
            scenario->addNode(device);
        }
        root->createScene();
        S3DScene *scene = root->scene();
        scene->slotSelectAll();
        scenario->guiStates()->setRunState(1);
        state.ResumeTiming();

        scene->placeWiredSubnet(SVector3(50, 50, 0));

        state.PauseTiming();
        joined = int(scenario->subnets().last()->memberIds().size());
        root->setSplitView(nullptr);
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    // A subnet's network holds at most 254 devices; the rest are refused,
    // one message each, and cost their own share of the time.
    state.counters["joined"] = joined;
    state.SetComplexityN(n);
}
BENCHMARK(BM_PlaceSubnetWithSelection)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    // A box would wait for a person; the run reports what it said instead.
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
