// The element draw pass of a flat and the 3D view over a large scene, beside
// a baseline pass that only pushes, names, translates and pops; and the
// selection hits at a crowded point. Needs an X server with GLX (Xvfb).

#include "Visualizer/S3DObject.h"
#include "Visualizer/S3DResource.h"
#include "Visualizer/S3DResourceManager.h"
#include "Visualizer/S3DScene.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/SBaseView.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SVisualizerApp.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
class BenchView : public SBaseView
{
public:
    explicit BenchView(int viewType)
        : SBaseView(nullptr, nullptr)
    {
        setViewType(viewType);
    }
    bool baseline = false;

    void paintOnce()
    {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }

protected:
    void paintGL() override
    {
        beginPass();
        if (!isPicking()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            setupProjection();
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        storeModelView();
        frustum().update();
        glInitNames();
        glPushName(0);
        if (!scene()) {
        } else if (baseline) {
            const QList<S3DObject *> objects = scene()->objects();
            for (int i = 0; i < objects.size(); ++i) {
                glPushMatrix();
                glLoadName(GLuint(i));
                const QString name = objects.at(i)->text();
                const SVector3 p = objects.at(i)->position();
                glTranslated(p.x, p.y, p.z);
                glPopMatrix();
                benchmark::DoNotOptimize(name);
            }
        } else {
            drawScene(true, viewType());
        }
        if (!isPicking())
            updateFrameRate();
    }
};

// A hierarchy icon stand-in: a 4-unit square, so that hits can land.
class SquareIcon : public S3DResource
{
public:
    SquareIcon(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(5);
    }
    void draw(int, double) override
    {
        glBegin(GL_QUADS);
        glVertex3d(-2, -2, 0);
        glVertex3d(2, -2, 0);
        glVertex3d(2, 2, 0);
        glVertex3d(-2, 2, 0);
        glEnd();
    }
    void setAttribute(const QString &text) override { setText(text); }
};

struct BenchScene
{
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<S3DScene> scene;
};

// n devices on a grid inside the 1280 x 800 box, 10,000 link objects and
// 200 subnet objects.
BenchScene makeScene(int n)
{
    BenchScene made;
    made.scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(made.scenario);
    app->setCurrentIndex(app->indexOfScenario(made.scenario));
    SHierarchy *root = made.scenario->rootHierarchy();
    made.scene = std::make_unique<S3DScene>(root);
    for (int i = 0; i < n; ++i) {
        auto *device = new SNode3D(i + 1, root);
        made.scenario->addNode(device);
        device->setDisplayPosition(-600 + (i % 100) * 12, -380 + (i / 100) * 7, 0);
        auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7, i + 1,
                                          QStringLiteral("default.3ds\tdefault.png\tfalse"));
        made.scene->appendObject(object);
        object->setComponent(device);
    }
    for (int i = 0; i < 10000; ++i)
        made.scene->appendObject(new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0,
                                               QStringLiteral("link"), 23));
    for (int i = 0; i < 200; ++i)
        made.scene->appendObject(new SSubnetObject(SVector3(i, 0, 0), SVector3(), SVector3(1, 1, 1), Qt::white, true,
                                                   8, 8, i, QStringLiteral("subnet")));
    return made;
}

void closeScenarios()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

void runPass(benchmark::State &state, bool baseline)
{
    const int viewType = int(state.range(0));
    const int devices = int(state.range(1));
    BenchScene made = makeScene(devices);
    {
        BenchView view(viewType);
        view.baseline = baseline;
        view.resize(1280, 800);
        view.show();
        QApplication::processEvents();
        view.setScene(made.scene.get());
        view.paintOnce();
        for (auto _ : state)
            view.paintOnce();
        state.SetComplexityN(devices);
    }
    made.scene.reset();
    closeScenarios();
}
} // namespace

static void BM_DrawPass(benchmark::State &state)
{
    runPass(state, false);
}
BENCHMARK(BM_DrawPass)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Unit(benchmark::kMillisecond);

static void BM_BaselinePass(benchmark::State &state)
{
    runPass(state, true);
}
BENCHMARK(BM_BaselinePass)->Args({0, 5000})->Args({3, 5000})->Unit(benchmark::kMillisecond);

static void BM_HitRecords(benchmark::State &state)
{
    S3DResourceManager::registerKind(17, [](int scene, int index, const QString &text) {
        return new SquareIcon(scene, index, text);
    });
    BenchScene made = makeScene(5000);
    // A crowd at the centre: 2,000 devices' worth of hierarchy icons.
    for (int i = 0; i < 2000; ++i)
        made.scene->appendObject(
            new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, QStringLiteral("h"), 17));
    {
        BenchView view(0);
        view.resize(1280, 800);
        view.show();
        QApplication::processEvents();
        view.setScene(made.scene.get());
        view.paintOnce();
        QList<SHitRecord> hits;
        for (auto _ : state) {
            view.hitRecordsAt(hits, 640, 400);
            benchmark::DoNotOptimize(hits.size());
        }
        state.counters["hits"] = double(hits.size());
    }
    made.scene.reset();
    closeScenarios();
    S3DResourceManager::registerKind(17, {});
}
BENCHMARK(BM_HitRecords)->Unit(benchmark::kMillisecond);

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
