// Deleting a tenth of the devices of a canvas, each linked to its
// neighbour, as Edit > Delete does with them selected: 100 of 1,000 and
// 1,000 of 10,000. The time per deleted device must stay flat as N grows.

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures deleteSelection on a canvas built anew for each pass, because the deletion uses it up.
// Canvas sets up the scenario, the root hierarchy's scene, a grid of devices and a chain of links;
// the benchmark then selects every tenth device, runs the clock around the delete alone and
// compares the node count before and after. The destructor lets go of the window before that
// member is destroyed.
struct Canvas
{
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;
    QList<SNode3D *> devices;

    explicit Canvas(int n)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        // The scenario is looked up by index, so it must have been added first.
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        root->setSplitView(&window);
        root->createScene();
        scenario->setCurrentHierarchy(root);
        scenario->guiStates()->setRunState(1);
        S3DScene *scene = root->scene();
        // Rows of 100 devices, 98 apart: device 250 has column 50 and row 2, so it lands at (0,
        // -4704). 10,000 devices fill the grid exactly; more would start again at the first row.
        for (int i = 0; i < n; ++i)
            devices.append(scene->placeNode(-4900 + (i % 100) * 98, -4900 + (i / 100 % 100) * 98, 0, true, -1));
        // An open chain of n - 1 links, with no link from the last device back to the first.
        for (int i = 0; i + 1 < n; ++i)
            scene->createLink(devices.at(i), devices.at(i + 1), false);
        window.show();
    }
    ~Canvas()
    {
        scenario->rootHierarchy()->setSplitView(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
    }
};

} // namespace

static void BM_DeleteSelectedLinkedDevices(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<Canvas>(n);
        QList<SAbstractComponent *> chosen;
        // Chosen devices are never neighbours, so no link is shared between two of them: for n =
        // 1,000 the 100 devices touch 199 links, one at device 0 and two at each other.
        for (int i = 0; i < n; i += 10)
            chosen.append(canvas->devices.at(i));
        canvas->scenario->selectComponents(chosen);
        const qsizetype before = canvas->scenario->nodes().size();
        state.ResumeTiming();
        canvas->scenario->deleteSelection();
        state.PauseTiming();
        if (canvas->scenario->nodes().size() != before - chosen.size())
            state.SkipWithError("the selection was not deleted");
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
// The fixed count keeps the costly untimed set-up to three canvases per run of each size.
BENCHMARK(BM_DeleteSelectedLinkedDevices)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
