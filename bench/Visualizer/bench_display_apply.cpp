// "Display Settings" applied with a texture change over scenes of 5,000 and
// 50,000 objects (four of them terrain) in two hierarchies, against a walk
// of the same scene that reads each object's kind and splits each terrain
// text: the apply finds the terrain objects it rebuilds without a further
// walk per terrain, so it stays within a small factor of that walk and
// grows with the scene, not with scene times terrains.

#include "Visualizer/App/SScenarioControlDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTerrains = 4;

struct BenchScenario
{
    S3DVisualizerScenario *scenario = nullptr;
    S3DScene *scene = nullptr;

    explicit BenchScenario(int objects)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        auto *inner = new SHierarchy(-1, scenario, root);
        scenario->addHierarchy(inner);
        root->createScene();
        inner->createScene();
        scene = root->scene();
        const SVector3 zero(0, 0, 0), one(1, 1, 1);
        // The objects split between the two hierarchies; the terrain is the
        // root's, spread through its list.
        const int rootObjects = objects / 2;
        for (int i = 0; i < kTerrains; ++i)
            scenario->configGlobal()->addTerrainFile(QStringLiteral("terrain%1.grid").arg(i));
        for (int i = 0; i < rootObjects; ++i) {
            const int terrain = i % (rootObjects / kTerrains);
            if (terrain == 0 && i / (rootObjects / kTerrains) < kTerrains) {
                const int index = i / (rootObjects / kTerrains);
                const QString text = QStringLiteral("%1\t3\tterrain%1.grid\t20\tgen%1.bmp\tfalse\t80\tfalse\t120\ttrue\t0")
                                         .arg(index);
                scene->appendObject(new SEnvironmentObject(zero, zero, one, Qt::white, true, 8, 2, text));
            } else {
                scene->appendObject(new S3DObject(zero, zero, one, Qt::white, true, 0, QString(), 0));
            }
        }
        for (int i = rootObjects; i < objects; ++i)
            inner->scene()->appendObject(new S3DObject(zero, zero, one, Qt::white, true, 0, QString(), 0));
    }
    ~BenchScenario() { SVisualizerApp::instance()->removeScenario(scenario); }
};

} // namespace

static void BM_ApplyWithTextureChange(benchmark::State &state)
{
    BenchScenario bench(int(state.range(0)));
    SScenarioControlDialog dialog;
    dialog.loadValues();
    const QStringList textures[2] = {QStringList(kTerrains, QStringLiteral("a.bmp")),
                                     QStringList(kTerrains, QStringLiteral("b.bmp"))};
    int round = 0;
    for (auto _ : state) {
        dialog.setDisplayValues(textures[round++ % 2]);
        dialog.applyDialog();
        benchmark::DoNotOptimize(dialog.changedTextures().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ApplyWithTextureChange)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The floor: one pass reading each object's kind and splitting each
// terrain text.
static void BM_WalkReadingKinds(benchmark::State &state)
{
    BenchScenario bench(int(state.range(0)));
    for (auto _ : state) {
        qsizetype fields = 0;
        for (S3DObject *object : bench.scene->objects())
            if (object->resourceKind() == 2)
                fields += object->text().split(QLatin1Char('\t')).size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_WalkReadingKinds)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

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
