// Placing devices by left presses on the canvas with "Device" armed, against
// a baseline that makes the same devices through the model alone
// (constructor, address, registration). The press adds the scene's drawing
// object and the press bookkeeping; per device both must stay flat as N
// grows.

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Prepares an empty scenario canvas with the device tool armed, then fills it with n devices in
// two ways. One benchmark hands a left press to the scene for each spot; the other constructs,
// addresses and registers the devices directly, without giving them positions. Each iteration gets
// its own canvas, built and destroyed while the clock is stopped, so the device count always
// starts from the same state.
struct Canvas
{
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;

    Canvas()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        // The hierarchy is given a pointer to a window that this struct owns, so the destructor
        // has to take it back.
        root->setSplitView(&window);
        root->createScene();
        SGuiStates *states = scenario->guiStates();
        states->setRunState(1);
        states->setCurrentTool(QStringLiteral("Devices"));
        states->setCurrentToolsetItem(QStringLiteral("Device"));
        states->setPlacingComponent(true);
    }
    // Members are destroyed after this body runs, so the split view is cleared here while the
    // window still exists.
    ~Canvas()
    {
        scenario->rootHierarchy()->setSplitView(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
    }
};

// Spread over the canvas so no two devices share a spot.
void spot(int i, double &x, double &y)
{
    // The column is i % 100 and the row i / 100 % 100, each step 98 wide: i = 199 gives (4802,
    // -4802). The promise of separate spots holds for i below 10,000, which is the largest count
    // registered here.
    x = -4900 + (i % 100) * 98;
    y = -4900 + (i / 100 % 100) * 98;
}

} // namespace

static void BM_CanvasPlacePresses(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<Canvas>();
        S3DScene *scene = canvas->scenario->rootHierarchy()->scene();
        // One event serves all presses. Its own position stays at (1, 1), while the place of each
        // device is passed separately as a scene point.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            double x, y;
            spot(i, x, y);
            scene->buildContextMenu(SVector3(x, y, 0), &press, nullptr);
        }
        benchmark::DoNotOptimize(canvas->scenario->nodes().size());
        state.PauseTiming();
        // Destroys the canvas off the clock; the scene pointer is dead from here until the next
        // iteration fetches a new one.
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CanvasPlacePresses)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_CanvasPlaceModelOnly(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The baseline starts from the same armed canvas, so the setup gives neither side an
        // advantage.
        auto canvas = std::make_unique<Canvas>();
        S3DVisualizerScenario *scenario = canvas->scenario;
        SHierarchy *root = scenario->rootHierarchy();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            // A new device is made with 0 as its first argument, then given its address, and only
            // then added to the scenario.
            auto *device = new SNode3D(0, root);
            scenario->subnetAddressManager()->assignPointAddress(device);
            scenario->addNode(device);
        }
        benchmark::DoNotOptimize(scenario->nodes().size());
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
// Uses the same sizes as the press benchmark, so the two results can be compared row by row.
BENCHMARK(BM_CanvasPlaceModelOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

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
