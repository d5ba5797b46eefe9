// One frame of the navigation map over a 2,000-device, 200-subnet scene while the split
// view shows the 3D view alone and while it shows all four views, measured
// alternately in the same run. Each map frame runs the flat draw pass once
// per shown view, so the four-view frame is reported against the single
// one as "ratio" (target: at most 6). Needs an X server with GLX (Xvfb).

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SPlanarView.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct NavigationMapFixture
{
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SSplitViewWidget> split;
    std::unique_ptr<SPlanarView> map;
};

NavigationMapFixture makeNavigationMapFixture(int devices)
{
    NavigationMapFixture made;
    made.scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(made.scenario);
    app->setCurrentIndex(app->indexOfScenario(made.scenario));
    auto *settings = new SConfigGlobal(QStringLiteral("0 0 0 0 0 1500 1500 0 3000 Borvale "));
    settings->settings()->terrainRect = QRectF(-750, -750, 1500, 1500);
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
    // Subnet figures draw in every flat pass, unlike the nodes, which the
    // map's pass reduces to their (here absent) waypoint paths.
    for (int i = 0; i < 200; ++i)
        root->scene()->appendObject(new SSubnetObject(SVector3(-700 + 7 * i, 0, 0), SVector3(), SVector3(1, 1, 1),
                                                      Qt::white, true, 8, 8, i, QStringLiteral("subnet")));
    made.split->show();
    app->gui()->setCurrentSplitView(made.split.get());
    QApplication::processEvents();
    made.map = std::make_unique<SPlanarView>(nullptr, nullptr);
    made.map->show();
    QApplication::processEvents();
    return made;
}

void closeNavigationMapFixture(NavigationMapFixture &made)
{
    made.map.reset();
    SVisualizerApp::instance()->gui()->setCurrentSplitView(nullptr);
    if (made.scenario && made.scenario->rootHierarchy())
        made.scenario->rootHierarchy()->setSplitView(nullptr);
    made.split.reset();
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

// Mean time of one map frame, painted and finished, in the given layout.
double meanMapFrame(NavigationMapFixture &made, int layout, int rounds)
{
    made.split->changeView(layout);
    QApplication::processEvents();
    made.map->grabFramebuffer();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        made.map->grabFramebuffer();
    return double(clock.nsecsElapsed()) / rounds;
}

} // namespace

static void BM_MapFrameSplitOverSingle(benchmark::State &state)
{
    NavigationMapFixture made = makeNavigationMapFixture(int(state.range(0)));
    double single = 0.0;
    double split = 0.0;
    for (auto _ : state) {
        single += meanMapFrame(made, 3, 10);
        split += meanMapFrame(made, 4, 10);
    }
    state.counters["single_ms"] = single / state.iterations() / 1e6;
    state.counters["split_ms"] = split / state.iterations() / 1e6;
    state.counters["ratio"] = single > 0.0 ? split / single : 0.0;
    closeNavigationMapFixture(made);
}
BENCHMARK(BM_MapFrameSplitOverSingle)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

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
