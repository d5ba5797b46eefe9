// The canvas of a flat view with its decimal grid: a small and a huge
// canvas filling the same 1280 x 800 view cost the same, since the lines
// come from the on-screen size. Needs an X server with GLX (Xvfb).

#include "BenchViewScene.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
// Paints a flat view of a single canvas object with the grid switched on and times repeated
// repaints for two canvas sizes. The paint override sets up the matrices itself and then draws the
// scene; the benchmark fits the projection to the canvas, so that either size covers the same part
// of the view. The view lives in an inner scope and is gone before the scene it points to.
class GridView : public BenchPainted<SBaseView>
{
public:
    GridView()
        : BenchPainted<SBaseView>(nullptr, nullptr)
    {
        setViewType(0);
    }

protected:
    void paintGL() override
    {
        beginPass();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setupProjection();
        glMatrixMode(GL_MODELVIEW);
        // The flat view uses an identity model-view matrix. It is stored, and the frustum updated,
        // only after both matrices are in place.
        glLoadIdentity();
        storeModelView();
        frustum().update();
        glInitNames();
        // glLoadName needs an entry on the name stack to replace, so one is pushed after the stack
        // is cleared.
        glPushName(0);
        // Showing the view can trigger a paint before the benchmark has set a scene.
        if (scene())
            drawScene(true, 0);
    }
};

} // namespace

static void BM_CanvasGrid(benchmark::State &state)
{
    const double side = double(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SHierarchy *root = scenario->rootHierarchy();
    root->setBounds(0, 0, side, side);
    scenario->guiStates()->setShowGrid(true);
    auto scene = std::make_unique<S3DScene>(root);
    auto *canvas = new SEnvironmentObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 4,
                                          QStringLiteral("canvas"));
    scene->appendObject(canvas);
    canvas->setComponent(root);
    {
        GridView view;
        view.resize(1280, 800);
        view.show();
        QApplication::processEvents();
        view.setScene(scene.get());
        // The canvas fills the view's height; the box keeps the aspect.
        SProjectionState box = view.projectionState();
        // The factor 1.6 is 1280 / 800. A side of 1000 gives a box from -800 to 800 across and
        // -500 to 500 up, so nothing is stretched.
        box.bottom = -side / 2;
        box.top = side / 2;
        box.left = -side / 2 * 1.6;
        box.right = side / 2 * 1.6;
        view.setProjectionState(box);
        // One paint before the loop keeps first-time work out of the measurement.
        view.paintOnce();
        for (auto _ : state)
            view.paintOnce();
    }
    // The scene was built on the scenario's root hierarchy, so it goes before the scenarios are
    // closed.
    scene.reset();
    benchCloseScenarios();
}
BENCHMARK(BM_CanvasGrid)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
