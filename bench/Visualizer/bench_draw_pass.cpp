// The element draw pass of a flat and the 3D view over a large scene, with
// the labels painted as a frame paints them, beside two baselines over the
// same list: one that only pushes, names, translates and pops, and one that
// also calls one prebuilt display list per device and draws every link in
// one GL_LINES block; the devices' labels painted alone; and the selection
// hits at a crowded point. Needs an X server with GLX (Xvfb).

#include "Visualizer/S3DObject.h"
#include "Visualizer/S3DResource.h"
#include "Visualizer/S3DResourceManager.h"
#include "Visualizer/S3DScene.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "BenchViewScene.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/SBaseView.h"
#include "Visualizer/S3dsModelResource.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SLinkObject.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SVisualizerApp.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
enum class Pass { Full, Baseline, ListBaseline, LabelsOnly };

class BenchView : public SBaseView
{
public:
    explicit BenchView(int viewType)
        : SBaseView(nullptr, nullptr)
    {
        setViewType(viewType);
    }
    ~BenchView() override
    {
        if (m_deviceList != 0) {
            makeCurrent();
            glDeleteLists(m_deviceList, 1);
            doneCurrent();
        }
    }
    Pass pass = Pass::Full;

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
        } else if (pass == Pass::Baseline) {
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
        } else if (pass == Pass::ListBaseline) {
            listBaseline();
        } else if (pass == Pass::LabelsOnly) {
            queueDeviceLabels();
        } else {
            drawScene(true, viewType());
        }
        if (!isPicking()) {
            updateFrameRate();
            paintLabelQueue();
        }
    }

private:
    // The labels a full pass queues for the devices, at their places, with
    // nothing else drawn: the label painting alone.
    void queueDeviceLabels()
    {
        const QList<S3DObject *> objects = scene()->objects();
        for (S3DObject *object : objects) {
            auto *node = qobject_cast<SAbstractPoint *>(object->component());
            if (!node || object->resourceKind() != 7)
                continue;
            const SVector3 p = node->displayPosition();
            const SVector3 s = worldToScreen(p.x, p.y, p.z);
            drawScreenText(int(s.x), int(height() - s.y), QStringLiteral("[%1]").arg(node->id()));
        }
    }

    // What a device shows, compiled once: the model's triangles in the 3D
    // view, a textured icon-sized quad in the flat views.
    void buildDeviceList(const S3DObject *device)
    {
        m_deviceList = glGenLists(1);
        auto *resource =
            qobject_cast<S3DSObjectResource *>(S3DResourceManager::instance()->resource(device->resourceId()));
        glNewList(m_deviceList, GL_COMPILE);
        if (viewType() == 3 && resource) {
            const S3dsModel &model = resource->model();
            glPushMatrix();
            glScaled(20.0, 20.0, 20.0);
            glBegin(GL_TRIANGLES);
            for (const S3dsObject &object : model.objects) {
                for (const S3dsFace &face : object.faces) {
                    for (int index : face.index) {
                        glNormal3fv(object.normals.constData() + index * 3);
                        glColor3ub(255, 0, 0);
                        glVertex3fv(object.vertices.constData() + index * 3);
                    }
                }
            }
            glEnd();
            glPopMatrix();
        } else {
            const double h = worldPerPixels(21);
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor3ub(255, 255, 255);
            glBegin(GL_QUADS);
            glVertex3d(-h, h, 1);
            glVertex3d(-h, -h, 1);
            glVertex3d(h, -h, 1);
            glVertex3d(h, h, 1);
            glEnd();
            glDisable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
        }
        glEndList();
    }

    void listBaseline()
    {
        const QList<S3DObject *> objects = scene()->objects();
        std::vector<double> lines;
        for (int i = 0; i < objects.size(); ++i) {
            S3DObject *object = objects.at(i);
            glPushMatrix();
            glLoadName(GLuint(i));
            if (auto *link = qobject_cast<SLinkObject *>(object)) {
                const SVector3 a = link->sourceNode() ? link->sourceNode()->displayPosition() : SVector3();
                const SVector3 b = link->destinationNode() ? link->destinationNode()->displayPosition() : SVector3();
                lines.insert(lines.end(), {a.x, a.y, a.z, b.x, b.y, b.z});
            } else if (object->resourceKind() == 7) {
                if (m_deviceList == 0)
                    buildDeviceList(object);
                auto *node = qobject_cast<SAbstractPoint *>(object->component());
                const SVector3 p = node ? node->displayPosition() : object->position();
                glTranslated(p.x, p.y, p.z);
                glCallList(m_deviceList);
            } else {
                const SVector3 p = object->position();
                glTranslated(p.x, p.y, p.z);
            }
            glPopMatrix();
        }
        glColor3ub(0, 0, 255);
        glBegin(GL_LINES);
        for (size_t k = 0; k + 2 < lines.size(); k += 3)
            glVertex3dv(lines.data() + k);
        glEnd();
    }

    GLuint m_deviceList = 0;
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

// n devices on a grid inside the 1280 x 800 box, two link objects a device
// (wired, ATM and dashed wireless lines; two widths) and 200 subnet objects.
BenchScene makeScene(int n)
{
    BenchScene made = benchDeviceGrid(n);
    const QList<SNode3D *> &devices = made.scenario->nodes();
    for (int k = 0; k < 2 * n; ++k) {
        SNode3D *a = devices.at(k % n);
        SNode3D *b = devices.at((k % n + 1 + k / n * 100) % n);
        const int type = k % 5 == 4 ? 18 : (k % 5 == 3 ? 14 : 13);
        auto *link = new SLink3D(a, b, type, false);
        made.scenario->addLink(link, true);
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 4, a, b,
                                       k % 7 == 0 ? 3 : 2, 5, type == 18 ? 0x4444 : 0xFFFF, 1, type);
        object->setComponent(link);
        made.scene->appendObject(object);
    }
    benchAppendSubnetObjects(made.scene.get());
    return made;
}

void runPass(benchmark::State &state, Pass pass)
{
    const int viewType = int(state.range(0));
    const int devices = int(state.range(1));
    BenchScene made = makeScene(devices);
    {
        BenchView view(viewType);
        view.pass = pass;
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
    benchCloseScenarios();
}
} // namespace

static void BM_DrawPass(benchmark::State &state)
{
    runPass(state, Pass::Full);
}
BENCHMARK(BM_DrawPass)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Unit(benchmark::kMillisecond);

static void BM_BaselinePass(benchmark::State &state)
{
    runPass(state, Pass::Baseline);
}
BENCHMARK(BM_BaselinePass)->Args({0, 5000})->Args({3, 5000})->Unit(benchmark::kMillisecond);

static void BM_ListBaselinePass(benchmark::State &state)
{
    runPass(state, Pass::ListBaseline);
}
BENCHMARK(BM_ListBaselinePass)->Args({0, 5000})->Args({3, 5000})->Unit(benchmark::kMillisecond);

static void BM_LabelsOnlyPass(benchmark::State &state)
{
    runPass(state, Pass::LabelsOnly);
}
BENCHMARK(BM_LabelsOnlyPass)->Args({3, 5000})->Unit(benchmark::kMillisecond);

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
    benchCloseScenarios();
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
