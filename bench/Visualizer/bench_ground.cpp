// One move of a ground device on terrain in root scenes of 1,000 and 10,000
// model objects: the device's own models are found by its id, so the move
// costs the same however many objects the scene draws.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Elements/SVector3.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {
// Flat ground at altitude 3 under every point.
class BenchTerrain : public S3DResource
{
public:
    BenchTerrain(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        // The same number is used in BM_GroundMove for registerKind and getResource, so change all
        // three together.
        setKind(2);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    bool groundPoint(const SVector3 &p, SVector3 &ground, SVector3 &normal) const override
    {
        // The ground point keeps the x and y it was asked for and replaces only the height: a
        // question at (101, 100, 0) is answered with (101, 100, 3) and a normal pointing straight
        // up.
        ground = SVector3(p.x, p.y, 3);
        normal = SVector3(0, 0, 1);
        return true;
    }
};

class BenchModel : public S3DResource
{
public:
    BenchModel(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(7);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    // The query text is ignored, so whatever a move asks of a model costs next to nothing and adds
    // little to the measured time.
    QString answerQuery(const QString &) const override { return QStringLiteral("0 1 0"); }
};
} // namespace

// Only setDisplayPosition is inside the timed loop. The library may call this function several
// times for one size while it settles on an iteration count, so each call builds its own scenario
// and takes it away again.
static void BM_GroundMove(benchmark::State &state)
{
    const int objects = int(state.range(0));
    // Both factories have to be in place before getResource asks for kinds 2 and 7 below.
    S3DResourceManager::registerKind(2, [](int s, int i, const QString &t) { return new BenchTerrain(s, i, t); });
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new BenchModel(s, i, t); });
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SHierarchy *root = scenario->rootHierarchy();
    root->createScene();
    S3DScene *scene = root->scene();
    S3DResourceManager *cache = S3DResourceManager::instance();
    // The resource is taken under the scene's id and 0; releaseResource at the end names the same
    // pair.
    const int terrain = cache->getResource(2, QStringLiteral("bench terrain"), scene->id(), 0);
    scenario->configGlobal()->addTerrainFile(QStringLiteral("bench.dem"));
    SNode3D *moved = nullptr;
    for (int i = 1; i <= objects; ++i) {
        auto *device = new SNode3D(i, root);
        scenario->addNode(device);
        device->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"), 0));
        scene->addDeviceObject(device);
        // Picks one device from the middle, number 500 of 1,000. The ids start at 1, so a size
        // below 2 would match none and leave the pointer null for the code below.
        if (i == objects / 2)
            moved = device;
    }
    // Only the moved device's models get a BenchModel resource, one for each model's serial.
    for (S3DModelObject *model : scene->modelObjectsOf(moved->id()))
        model->setResourceId(cache->getResource(7, model->text(), scene->id(), int(model->serial())));
    double step = 1;
    for (auto _ : state) {
        // x alternates between 101 and 99, so each pass is a real change of position, yet the
        // device does not drift away however many passes are run.
        moved->setDisplayPosition(100 + step, 100, 0);
        step = -step;
    }
    // The scene lets its objects' resources go as it closes.
    cache->releaseResource(terrain, scene->id(), 0);
    // This comes after the terrain's release, which still reads the scene's id.
    app->removeScenario(scenario);
    // Empty functions replace the factories once the scenario is gone; the next call registers
    // them anew.
    S3DResourceManager::registerKind(2, {});
    S3DResourceManager::registerKind(7, {});
}
BENCHMARK(BM_GroundMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    // The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
