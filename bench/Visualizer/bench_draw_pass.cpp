// The element draw pass of a flat and the 3D view over a large scene, with
// the labels painted as a frame paints them, beside two baselines over the
// same list: one that only pushes, names, translates and pops, and one that
// also calls one prebuilt display list per device and draws every link in
// one GL_LINES block; the devices' labels painted alone; and the selection
// hits at a crowded point. The 3D cases paint through the 3D view itself,
// from the camera a user has after loading the scene: the home view that
// frames the scenario's extent. Needs an X server with GLX (Xvfb).

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "BenchViewScene.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Scene/SDecodedModelStore.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SViewGeometry.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFrame>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace {
enum class Pass { Full, Baseline, ListBaseline, LabelsOnly };

// The passes a view does not paint itself, over either view: the caller has
// set the projection and the model-view.
class PassPainter
{
public:
    Pass pass = Pass::Full;
    // Size of a device model in the 3D list baseline, as the 3D view's pass
    // scales it at the scene's centre; 1 until the camera is known.
    double modelScale3D = 1.0;

    void release(QOpenGLWidget &view)
    {
        if (m_deviceList == 0)
            return;
        view.makeCurrent();
        glDeleteLists(m_deviceList, 1);
        m_deviceList = 0;
        view.doneCurrent();
    }

    void paint(SBaseView &view)
    {
        glInitNames();
        glPushName(0);
        S3DScene *scene = view.scene();
        if (!scene) {
        } else if (pass == Pass::Baseline) {
            const QList<S3DObject *> objects = scene->objects();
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
            listBaseline(view);
        } else if (pass == Pass::LabelsOnly) {
            queueDeviceLabels(view);
        } else {
            view.drawScene(true, view.viewType());
        }
    }

    // Triangles the device list holds, for the set-up's check.
    int listTriangles() const { return m_listTriangles; }

private:
    // The labels a full pass queues for the devices, at their places, with
    // nothing else drawn: the label painting alone.
    static void queueDeviceLabels(SBaseView &view)
    {
        const QList<S3DObject *> objects = view.scene()->objects();
        for (S3DObject *object : objects) {
            auto *node = qobject_cast<SAbstractPoint *>(object->component());
            if (!node || object->resourceKind() != 7)
                continue;
            const SVector3 p = node->displayPosition();
            const SVector3 s = view.worldToScreen(p.x, p.y, p.z);
            view.drawScreenText(int(s.x), int(view.height() - s.y), QStringLiteral("[%1]").arg(node->id()));
        }
    }

    // What a device shows, compiled once: the model's triangles in the 3D
    // view, a textured icon-sized quad in the flat views.
    void buildDeviceList(SBaseView &view, const S3DObject *device)
    {
        auto *resource =
            qobject_cast<S3DSObjectResource *>(S3DResourceManager::instance()->resource(device->resourceId()));
        // The model file is read on the resource's first draw; the list
        // needs its triangles now.
        if (view.viewType() == 3 && resource && !resource->modelLoaded()) {
            glPushMatrix();
            resource->draw(3, 0.0);
            glPopMatrix();
        }
        m_deviceList = glGenLists(1);
        glNewList(m_deviceList, GL_COMPILE);
        if (view.viewType() == 3 && resource) {
            const S3dsModel &model = resource->model();
            const double scale = S3dsDecodedModel::modelScale(model) * modelScale3D;
            glPushMatrix();
            glScaled(scale, scale, scale);
            glBegin(GL_TRIANGLES);
            for (const S3dsObject &object : model.objects) {
                for (const S3dsFace &face : object.faces) {
                    const bool coloured = face.material >= 0 && face.material < model.materials.size();
                    for (int index : face.index) {
                        glNormal3fv(object.normals.constData() + index * 3);
                        if (coloured)
                            glColor3ubv(model.materials[face.material].color);
                        else
                            glColor3ub(255, 255, 255);
                        glVertex3fv(object.vertices.constData() + index * 3);
                    }
                    ++m_listTriangles;
                }
            }
            glEnd();
            glPopMatrix();
        } else {
            const double h = view.worldPerPixels(21);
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

    void listBaseline(SBaseView &view)
    {
        const QList<S3DObject *> objects = view.scene()->objects();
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
                    buildDeviceList(view, object);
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
    int m_listTriangles = 0;
};

// A view whose frame is the pass its painter is set to, framed as the
// view's own frame is: projection, model-view, cull box, labels.
template<typename View>
class PassView : public BenchPainted<View>
{
public:
    PassView()
        : BenchPainted<View>(nullptr, nullptr)
    {
    }
    ~PassView() override { painter.release(*this); }
    PassPainter painter;

protected:
    // The model-view is the identity when none is given.
    void paintPass(GLbitfield clearBits, const double *modelView)
    {
        this->beginPass();
        if (!this->isPicking()) {
            glClear(clearBits);
            this->setupProjection();
        }
        glMatrixMode(GL_MODELVIEW);
        if (modelView)
            glLoadMatrixd(modelView);
        else
            glLoadIdentity();
        this->storeModelView();
        this->frustum().update();
        painter.paint(*this);
        if (!this->isPicking()) {
            this->updateFrameRate();
            this->paintLabelQueue();
        }
    }
};

// A flat view over the scene's box, seen straight on.
class FlatBenchView : public PassView<SBaseView>
{
public:
    explicit FlatBenchView(int viewType) { setViewType(viewType); }
    QWidget *topLevel() { return this; }

protected:
    void paintGL() override { paintPass(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, nullptr); }
};

// The 3D view: its full pass is the view's own frame; the other passes
// stand in the same perspective, under the camera matrix its last own
// frame set.
class PerspectiveBenchView : public PassView<S3DView>
{
public:
    explicit PerspectiveBenchView(int) {}
    QWidget *topLevel() { return frameWidget(); }

    // One frame of the view's own, to take the camera matrix it sets up.
    void takeCamera()
    {
        const Pass pass = painter.pass;
        painter.pass = Pass::Full;
        paintOnce();
        painter.pass = pass;
        std::copy(modelView(), modelView() + 16, m_camera);
        // The list baseline's models at the size the pass gives a device at
        // the look-at point.
        const SVector3 at = scene()->camera().lookAt();
        const double depth = m_camera[2] * at.x + m_camera[6] * at.y + m_camera[10] * at.z + m_camera[14];
        painter.modelScale3D = kObjectScale * SViewGeometry::objectScale3D(3, depth).x;
    }

    // Whether the view's own frame had device models to show, at a size,
    // with most devices inside the picture: without all three the pass
    // measures geometry that lands nowhere.
    bool modelsOnScreen()
    {
        if (!(painter.modelScale3D > 0.0))
            return false;
        const QList<S3DObject *> objects = scene()->objects();
        int devices = 0;
        int inside = 0;
        S3DSObjectResource *resource = nullptr;
        for (S3DObject *object : objects) {
            auto *node = qobject_cast<SAbstractPoint *>(object->component());
            if (!node || object->resourceKind() != 7)
                continue;
            if (!resource)
                resource = qobject_cast<S3DSObjectResource *>(
                    S3DResourceManager::instance()->resource(object->resourceId()));
            ++devices;
            const SVector3 p = node->displayPosition();
            const SVector3 w = worldToScreen(p.x, p.y, p.z);
            if (w.x >= 0 && w.x < width() && w.y >= 0 && w.y < height() && w.z > 0 && w.z < 1)
                ++inside;
        }
        if (!resource || !resource->modelLoaded() || 2 * inside < devices)
            return false;
        const auto &parts = resource->model().objects;
        return std::any_of(parts.begin(), parts.end(), [](const S3dsObject &part) { return !part.faces.isEmpty(); });
    }

protected:
    void paintGL() override
    {
        if (painter.pass == Pass::Full) {
            S3DView::paintGL();
            return;
        }
        paintPass(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, m_camera);
    }

private:
    // The pass's own scale of element models in the 3D view.
    static constexpr double kObjectScale = 1.5;
    double m_camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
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
        const SComponentKind type = k % 5 == 4   ? SComponentKind::WirelessSubnetLink
                                    : k % 5 == 3 ? SComponentKind::AtmLink
                                                 : SComponentKind::Link;
        auto *link = new SLink3D(a, b, type, false);
        made.scenario->addLink(link, true);
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 4, a, b,
                                       k % 7 == 0 ? 3 : 2, 5,
                                       type == SComponentKind::WirelessSubnetLink ? 0x4444 : 0xFFFF, 1, type);
        object->setComponent(link);
        made.scene->appendObject(object);
    }
    benchAppendSubnetObjects(made.scene.get());
    return made;
}

// The camera a user has after opening the scenario: its terrain is the
// 1280 x 800 box the grid lies in, and the scene frames it as loading does.
void placeHomeCamera(BenchScene &made)
{
    made.scenario->rootHierarchy()->setBounds(0, 0, 1280, 800);
    made.scene->resetViewBounds();
    made.scene->resetCamera();
}

// Shows the view at 1280 x 800 (a frame round it takes its own margin).
template <class View>
bool showAtBenchSize(View &view)
{
    QWidget *top = view.topLevel();
    top->resize(1280, 800);
    top->show();
    QApplication::processEvents();
    top->resize(top->size() + QSize(1280, 800) - view.size());
    QApplication::processEvents();
    return view.size() == QSize(1280, 800);
}

template <class View>
void runPassIn(benchmark::State &state, Pass pass, BenchScene &made)
{
    View view(int(state.range(0)));
    view.painter.pass = pass;
    if (!showAtBenchSize(view)) {
        state.SkipWithError("the view did not take the bench size");
        return;
    }
    if constexpr (std::is_same_v<View, PerspectiveBenchView>) {
        S3DScene *scene = made.scene.get();
        placeHomeCamera(made);
        view.setBackgroundColor(scene->backgroundColor());
        view.setLightPosition(scene->lightPosition(), scene->lightIsPositional());
        view.setScene(scene);
        view.takeCamera();
        if (!view.modelsOnScreen()) {
            state.SkipWithError("the 3D view shows no device models");
            return;
        }
    } else {
        view.setScene(made.scene.get());
    }
    view.paintOnce();
    if (pass == Pass::ListBaseline && view.viewType() == 3 && view.painter.listTriangles() == 0) {
        state.SkipWithError("the device list holds no triangles");
        return;
    }
    for (auto _ : state)
        view.paintOnce();
}

void runPass(benchmark::State &state, Pass pass)
{
    const int devices = int(state.range(1));
    BenchScene made = makeScene(devices);
    if (state.range(0) == 3)
        runPassIn<PerspectiveBenchView>(state, pass, made);
    else
        runPassIn<FlatBenchView>(state, pass, made);
    state.SetComplexityN(devices);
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
        FlatBenchView view(0);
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
