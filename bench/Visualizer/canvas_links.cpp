// Drawing N - 1 links with the mouse between N placed devices: each line is
// started on one device, moved ten times and dropped on the next, against a
// baseline that makes the same links through the model alone (address and
// registration). Per link both must stay flat as N grows.

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

// Sets up a scenario with a root scene, the link tool chosen and n devices already placed, then
// connects neighbours in the device list in two ways. One benchmark goes through the scene's
// start, drag and finish calls for each link; the other constructs, addresses and registers the
// links itself. Both build a new canvas per iteration with the clock stopped, so links from one
// pass never pile up in the next.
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
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        root->setSplitView(&window);
        root->createScene();
        SGuiStates *states = scenario->guiStates();
        states->setRunState(1);
        states->setCurrentTool(QStringLiteral("Links"));
        states->setCurrentToolsetItem(QStringLiteral("Link"));
        S3DScene *scene = root->scene();
        // Devices fill rows of 100 at a spacing of 98: i = 250 is column 50, row 2, at (0, -4704).
        // Positions are distinct up to 10,000 devices, after which the row number wraps and spots
        // repeat.
        for (int i = 0; i < n; ++i)
            devices.append(scene->placeNode(-4900 + (i % 100) * 98, -4900 + (i / 100 % 100) * 98, 0, true, -1));
    }
    // The window is a member and is destroyed after this body, so the hierarchy has to let go of
    // it first, while the scenario is still registered.
    ~Canvas()
    {
        scenario->rootHierarchy()->setSplitView(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
    }
};

} // namespace

static void BM_CanvasLinksDrawn(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<Canvas>(n);
        S3DScene *scene = canvas->scenario->rootHierarchy()->scene();
        state.ResumeTiming();
        // Written as i + 1 < n so that the last device is only a target; with n of 0 or 1 no link
        // is drawn.
        for (int i = 0; i + 1 < n; ++i) {
            SNode3D *from = canvas->devices.at(i);
            SNode3D *to = canvas->devices.at(i + 1);
            scene->startLinkDrag(from->displayPosition(), from);
            const SVector3 a = from->displayPosition();
            const SVector3 b = to->displayPosition();
            // t runs from 0.1 to 1.0, so the tenth move ends exactly over the target before the
            // drop.
            for (int step = 1; step <= 10; ++step) {
                const double t = step / 10.0;
                scene->dragLinkTo(SVector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0), scene);
            }
            scene->finishLinkDrag(to, scene);
        }
        benchmark::DoNotOptimize(canvas->scenario->links().size());
        state.PauseTiming();
        // Tearing down with the clock stopped keeps the cost of destroying n devices and their
        // links out of the result. The scene pointer must not be used after this.
        canvas.reset();
        state.ResumeTiming();
    }
    // Passes n to the library, which fits the growth curve asked for by Complexity() over the two
    // sizes.
    state.SetComplexityN(n);
}
BENCHMARK(BM_CanvasLinksDrawn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_CanvasLinksModelOnly(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The same fixture as the drawn run, scene and placed devices included, so the two differ
        // only in how the links are made.
        auto canvas = std::make_unique<Canvas>(n);
        S3DVisualizerScenario *scenario = canvas->scenario;
        state.ResumeTiming();
        for (int i = 0; i + 1 < n; ++i) {
            auto *link = new SLink3D(canvas->devices.at(i), canvas->devices.at(i + 1), SComponentKind::NoLink, true);
            // The address is assigned before the link is registered with the scenario; keep these
            // steps in this order so the baseline stays the same.
            scenario->subnetAddressManager()->assignLinkAddress(link);
            scenario->addLink(link, false);
        }
        benchmark::DoNotOptimize(scenario->links().size());
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CanvasLinksModelOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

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
