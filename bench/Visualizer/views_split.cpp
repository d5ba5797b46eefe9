// One refresh tick of a hierarchy's split view showing the 3D view alone and
// showing all four views, over the same 2,000-device scene at 1280 x 800 in
// the same run. The split frame's cost over the single one is reported as
// "ratio" (target: at most 4.5). Needs an X server with GLX (Xvfb).

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct SplitFixture
{
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SSplitViewWidget> split;
};

SplitFixture makeFixture(int devices)
{
    SplitFixture made;
    made.scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(made.scenario);
    app->setCurrentIndex(app->indexOfScenario(made.scenario));
    auto *settings = new SConfigGlobal(QStringLiteral("0 0 0 0 0 1500 1500 0 3000 Borvale "));
    SHierarchy *root = made.scenario->rootHierarchy();
    settings->setHierarchy(root);
    made.scenario->setConfigGlobal(settings);
    for (int i = 0; i < devices; ++i) {
        auto *device = new SNode3D(i + 1, root);
        made.scenario->addNode(device);
        device->setDisplayPosition(-700 + (i % 50) * 28, -700 + (i / 50) * 28, 0);
    }
    made.split = std::make_unique<SSplitViewWidget>();
    made.split->resize(1280, 800);
    root->setSplitView(made.split.get());
    root->createScene();
    made.split->show();
    QApplication::processEvents();
    return made;
}

void closeFixture(SplitFixture &made)
{
    if (made.scenario && made.scenario->rootHierarchy())
        made.scenario->rootHierarchy()->setSplitView(nullptr);
    made.split.reset();
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

// One tick, its paint events delivered and waited for on every view.
void tick(SSplitViewWidget *split)
{
    split->slotTimerElapsed();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    for (int slot = 0; slot < 4; ++slot) {
        auto *view = qobject_cast<SBaseView *>(split->view(slot));
        if (!view || !view->isVisible())
            continue;
        view->makeCurrent();
        glFinish();
        view->doneCurrent();
    }
}

double meanTick(SSplitViewWidget *split, int layout, int rounds)
{
    split->changeView(layout);
    QApplication::processEvents();
    tick(split);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        tick(split);
    return double(clock.nsecsElapsed()) / rounds;
}

} // namespace

// Both layouts measured alternately in one fixture, so that both see the
// same machine state.
static void BM_SplitOverSingle(benchmark::State &state)
{
    SplitFixture made = makeFixture(int(state.range(0)));
    double single = 0.0;
    double split = 0.0;
    for (auto _ : state) {
        single += meanTick(made.split.get(), 3, 10);
        split += meanTick(made.split.get(), 4, 10);
    }
    state.counters["single_ms"] = single / state.iterations() / 1e6;
    state.counters["split_ms"] = split / state.iterations() / 1e6;
    state.counters["ratio"] = single > 0.0 ? split / single : 0.0;
    closeFixture(made);
}
BENCHMARK(BM_SplitOverSingle)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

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
