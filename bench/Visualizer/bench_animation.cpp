// A run's live packets drawn by the views' packet routines at 1280 x 800,
// in the front and the 3D view, at 500 and 5,000 packets (half broadcasts,
// half unicasts between neighbouring devices), beside a baseline that draws
// the same shapes from display lists: a compiled sphere (3D) or disc with
// its rim (front) per broadcast and a line with a head per unicast. Needs
// an X server with GLX (Xvfb).

#include "BenchViewScene.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/Views/SBaseView.h"

#include <QApplication>

#include <GL/gl.h>
#include <GL/glu.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Each run builds a device grid and a set of long-lived packets, then times a view repainting
// them. The view's paintGL sets up the camera and hands the packets either to drawAnimationObject
// or to drawBaseline, so both variants share the same scene, projection and per-packet
// bookkeeping. The packets refer to devices of the scenario and the view refers to the packets, so
// teardown runs from view to packets to scene to scenarios.
constexpr int kBenchDevices = 1000;

struct PacketSet
{
    BenchScene made;
    std::vector<std::unique_ptr<S3DObject>> packets;
};

// Even indices become broadcasts and odd ones unicasts, so 500 packets are 250 of each. Device ids
// start at 1 and wrap at 1,000: packet 999 runs from device 1000 to device 1, and 5,000 packets
// use each device as a source five times.
std::unique_ptr<PacketSet> makePackets(int count)
{
    auto set = std::make_unique<PacketSet>();
    set->made = benchDeviceGrid(kBenchDevices);
    S3DVisualizerScenario *scenario = set->made.scenario;
    for (int i = 0; i < count; ++i) {
        auto *from = qobject_cast<SAbstractPoint *>(scenario->getNodeById(i % kBenchDevices + 1));
        auto *to = qobject_cast<SAbstractPoint *>(scenario->getNodeById((i + 1) % kBenchDevices + 1));
        std::unique_ptr<S3DObject> packet;
        if (i % 2 == 0) {
            auto broadcast = std::make_unique<SBroadcastObject>(SVector3(), SVector3(), SVector3(1, 1, 1),
                                                                QColor(157, 157, 197, 255), true, 1, 23, from, 0, 1,
                                                                37, 0, nullptr, 30.0);
            // Grown to its range, then held there: every frame draws the
            // same sizes.
            broadcast->setAnimationFrames(4);
            broadcast->animate();
            broadcast->animate();
            broadcast->setAnimationFrames(1 << 30);
            packet = std::move(broadcast);
        } else {
            packet = std::make_unique<SUnicastObject>(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::green, true, 2,
                                                      23, from, to, false, 0, 37);
            packet->setAnimationFrames(1 << 30);
        }
        // 1 << 30 is 1,073,741,824, the largest power of two that a signed 32-bit int holds.
        packet->setLifetime(1 << 30);
        set->packets.push_back(std::move(packet));
    }
    return set;
}

class AnimationBenchView : public BenchPainted<SBaseView>
{
public:
    explicit AnimationBenchView(int viewType)
        : BenchPainted<SBaseView>(nullptr, nullptr)
    {
        setViewType(viewType);
    }
    // Display lists belong to the GL context, so it must be current while they are deleted. A zero
    // m_lists means the baseline never drew and there is nothing to free.
    ~AnimationBenchView() override
    {
        if (m_lists) {
            makeCurrent();
            glDeleteLists(m_lists, 4);
            doneCurrent();
        }
    }

    // Not owned. It is null until runAnimation assigns it and again before the view goes away;
    // paintGL then clears the window and draws no packets.
    PacketSet *set = nullptr;
    bool baseline = false;

protected:
    void paintGL() override
    {
        beginPass();
        glClearColor(0.75f, 0.75f, 0.75f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Both projections fit the 1280 x 800 window: the aspect ratio 1.6 is 1280 / 800, and the
        // orthographic box maps one world unit to one pixel.
        if (viewType() == 3)
            gluPerspective(45, 1.6, 1, 10000);
        else
            glOrtho(-640, 640, -400, 400, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (viewType() == 3)
            gluLookAt(0, -1000, 700, 0, -100, 0, 0, 0, 1);
        storeModelView();
        glInitNames();
        // glLoadName replaces the top of the name stack and is an error on an empty stack in
        // selection mode, so one entry is pushed first.
        glPushName(0);
        if (!set)
            return;
        if (baseline) {
            drawBaseline();
            return;
        }
        for (size_t i = 0; i < set->packets.size(); ++i) {
            glPushMatrix();
            glLoadName(GLuint(i));
            drawAnimationObject(set->packets[i].get(), true);
            glPopMatrix();
        }
    }

private:
    // Fills four consecutive lists: the filled sphere at m_lists, its wire grid at +1, the filled
    // disc at +2 and the rim at +3. All have unit radius and are scaled when drawn. The GL context
    // must be current.
    void buildLists()
    {
        m_lists = glGenLists(4);
        GLUquadric *quadric = gluNewQuadric();
        gluQuadricNormals(quadric, GLU_NONE);
        gluQuadricDrawStyle(quadric, GLU_FILL);
        glNewList(m_lists, GL_COMPILE);
        gluSphere(quadric, 1.0, 32, 32);
        glEndList();
        gluQuadricDrawStyle(quadric, GLU_LINE);
        glNewList(m_lists + 1, GL_COMPILE);
        gluSphere(quadric, 1.0, 32, 32);
        glEndList();
        // The lists hold the compiled GL commands, so the quadric is no longer needed.
        gluDeleteQuadric(quadric);
        for (int k = 0; k < 2; ++k) {
            glNewList(m_lists + 2 + k, GL_COMPILE);
            glBegin(k == 0 ? GL_POLYGON : GL_LINE_STRIP);
            // 6.42 is a little more than a full turn (about 6.283), so the last of the 33 points
            // passes the first by about 0.14 radians and the line strip closes the rim.
            for (int i = 0; i <= 32; ++i)
                glVertex3d(std::cos(i * 6.42 / 32), std::sin(i * 6.42 / 32), 1);
            glEnd();
            glEndList();
        }
    }

    void drawBaseline()
    {
        // Built on first use, when paintGL has a current context; runAnimation's untimed first
        // frame bears the cost.
        if (!m_lists)
            buildLists();
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // With the depth test off, packets cover one another in drawing order.
        glDisable(GL_DEPTH_TEST);
        S3DScene *scene = set->made.scene.get();
        for (size_t i = 0; i < set->packets.size(); ++i) {
            S3DObject *object = set->packets[i].get();
            // The matrix push and name load match those of the packet routine path, so the two
            // timings differ in the drawing itself.
            glPushMatrix();
            glLoadName(GLuint(i));
            if (auto *broadcast = qobject_cast<SBroadcastObject *>(object)) {
                const SVector3 p = scene->elementPosition(broadcast->source());
                glTranslated(p.x, p.y, p.z);
                const double r = broadcast->radius();
                if (viewType() == 3) {
                    // Keeps z >= 0. The plane is transformed by the matrix current at this call,
                    // so it must follow the translation: it then cuts at the height of the source
                    // and leaves the upper half of the sphere.
                    static const GLdouble upper[4] = {0, 0, 1, 0};
                    glClipPlane(GL_CLIP_PLANE0, upper);
                    glEnable(GL_CLIP_PLANE0);
                    glScaled(r, r, r);
                    glColor4ub(157, 157, 197, 255);
                    glCallList(m_lists);
                    glColor4ub(107, 107, 147, 255);
                    glCallList(m_lists + 1);
                    glDisable(GL_CLIP_PLANE0);
                } else {
                    // z keeps its scale, so the disc stays one unit above its source whatever the
                    // radius.
                    glScaled(r, r, 1);
                    glColor4ub(157, 157, 197, 255);
                    glCallList(m_lists + 2);
                    glColor4ub(107, 107, 147, 255);
                    glCallList(m_lists + 3);
                }
            } else if (auto *packet = qobject_cast<STravellingPacketObject *>(object)) {
                const SVector3 a = scene->elementPosition(packet->source());
                const SVector3 b = scene->elementPosition(packet->destination());
                // Linear between the ends: progress 0 is the source, 1 the destination, and 0.5 on
                // a 12-unit hop is 6 units along.
                const SVector3 at = a + (b - a) * packet->progress();
                glColor3ub(0, 255, 0);
                glBegin(GL_LINES);
                glVertex3d(a.x, a.y, a.z);
                glVertex3d(at.x, at.y, at.z);
                glEnd();
                glBegin(GL_TRIANGLES);
                glVertex3d(at.x, at.y, at.z);
                // The head is not turned to the direction of travel. Its tip points along +x,
                // which is the way from one device to the next within a grid row.
                glVertex3d(at.x - 5, at.y - 2, at.z);
                glVertex3d(at.x - 5, at.y + 2, at.z);
                glEnd();
            }
            glPopMatrix();
        }
        // GL state outlives the frame, so what was switched above is switched back.
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_LIGHTING);
    }

    GLuint m_lists = 0;
};

void runAnimation(benchmark::State &state, bool baseline)
{
    const int viewType = int(state.range(0));
    const int count = int(state.range(1));
    std::unique_ptr<PacketSet> set = makePackets(count);
    {
        AnimationBenchView view(viewType);
        view.resize(1280, 800);
        view.show();
        // Lets the window be shown before the first explicit paint.
        QApplication::processEvents();
        view.setScene(set->made.scene.get());
        view.set = set.get();
        view.baseline = baseline;
        // One frame outside the timing takes the first-use costs, such as compiling the baseline's
        // lists.
        view.paintOnce();
        for (auto _ : state)
            view.paintOnce();
        state.counters["packets"] = count;
        view.set = nullptr;
    }
    // Packets go first because they hold pointers to the scenario's devices, which
    // benchCloseScenarios removes last.
    set->packets.clear();
    set->made.scene.reset();
    benchCloseScenarios();
}

void BM_PacketRoutines(benchmark::State &state)
{
    runAnimation(state, false);
}

void BM_PacketListBaseline(benchmark::State &state)
{
    runAnimation(state, true);
}

} // namespace

// View type 0 is the front view, 3 the 3D view.
BENCHMARK(BM_PacketRoutines)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacketListBaseline)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Unit(benchmark::kMillisecond);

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
