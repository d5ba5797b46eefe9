// The perspective view under a real GL context, driven by synthetic mouse,
// wheel and key events: rotation, zoom and dolly, pan scale, tracking, the
// fly-to, free camera, the lens, picking and selection, the press handlers
// reached, saved-view keys and previews; and device models that leave a
// crowded scenario's links in sight.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSavedCameraViews.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include <GL/gl.h>

#include <cmath>
#include <memory>

namespace {
// A cube of half-side 20, unlit, in the current colour: seen from anywhere,
// with real depth for the selection pass.
class CubeResource : public S3DResource
{
public:
    // Made by the factory that initTestCase() registers for kind 5, the number addModel() hands to
    // its objects.
    CubeResource(int kind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(kind);
    }
    void draw(int, double) override
    {
        // Saves the enable flags, so switching off lighting and culling here does not leak into
        // what is drawn next.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
        // The faces do not share one winding: both the bottom and the top run counter-clockwise
        // seen from above. With culling on, some sides would vanish depending on the viewpoint.
        glDisable(GL_CULL_FACE);
        const double h = 20.0;
        const double corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                      {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        // Corners 0 to 3 are the bottom and 4 to 7 lie straight above them, so a side face such as
        // 0, 1, 5, 4 joins a bottom edge to the top edge over it.
        const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 3, 7, 4}, {1, 2, 6, 5}};
        glBegin(GL_QUADS);
        for (const auto &face : faces)
            for (int corner : face)
                glVertex3dv(corners[corner]);
        glEnd();
        glPopAttrib();
    }
    void setAttribute(const QString &text) override { setText(text); }
    QString answerQuery(const QString &) const override { return QString(); }
};

// Reaches the resize handler directly, with sizes a layout would not allow.
class ResizeProbe : public S3DView
{
public:
    ResizeProbe()
        : S3DView(nullptr, nullptr)
    {
    }
    using S3DView::resizeGL;
};

// Records which of the base's press handlers a press reaches.
class PressProbe : public S3DView
{
public:
    explicit PressProbe(QWidget *parent)
        : S3DView(parent, nullptr)
    {
    }
    // Names in the order the handlers were called. The overrides do not call the base, so a press
    // has no effect beyond being listed.
    QStringList reached;

protected:
    void designMousePress(QMouseEvent *) override { reached.append(QStringLiteral("design")); }
    void runMousePress(QMouseEvent *) override { reached.append(QStringLiteral("run")); }
    void connectToolPress(QMouseEvent *) override { reached.append(QStringLiteral("connect")); }
};

// Side of the square view in pixels. The frame around it is made 4 larger, which leaves 200 x 200
// for the view and puts its centre at (100, 100).
const int kSize = 200;
// The angle of one rotation step in radians, about 0.0477 or 2.7 degrees. The tests compare it
// with angles taken from vectors and from atan2.
const double kStep = 180.0 / 3769.9104;

double distance(const SVector3 &a, const SVector3 &b)
{
    return pointDistance(a, b);
}

bool near(const SVector3 &a, const SVector3 &b, double tolerance = 1e-6)
{
    return distance(a, b) <= tolerance;
}

// Compares red, green and blue separately and ignores alpha. The tolerance allows for small
// differences from filtering and rounding.
bool colourNear(QRgb a, const QColor &b, int tolerance = 24)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}
} // namespace

// Each test gets a fresh scenario, an emptied scene and a new view from init(). Most then call
// setScene() themselves, place the camera and send events straight to the view.
class TestView3D : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void resizeSetsAspectAndLensCentre();
    void rotation_data();
    void rotation();
    void eyeNeverBelowGround();
    void wheelAndZoomSlots();
    void dollyWhenNothingUnderCentre();
    void panScaleAndPan();
    void trackingFollowsNodeOfThisHierarchy();
    void flightTakesTwentyOneSteps();
    void freeCameraLookAndKeys();
    void lensShowsMagnifiedCentre();
    void pickObject_data();
    void pickObject();
    void pickWithoutSceneOrHit();
    void selectAtTieBreaks_data();
    void selectAtTieBreaks();
    void emptyClickClearsUnlessModifier();
    void savedViewKeys();
    void keysDriveTheCamera();
    void pressReachesTheToolHandler_data();
    void pressReachesTheToolHandler();
    void deviceModelsLeaveLinksInSight();

private:
    // Adds a device to the scenario at this position, but nothing to the scene: without addModel()
    // it can be tracked yet not seen or picked.
    SNode3D *nodeAt(const SVector3 &p);
    S3DModelObject *addModel(SNode3D *node, const QColor &colour = Qt::green);
    SLinkObject *addLink(const SVector3 &a, const SVector3 &b);
    void lookAlongY();
    void press(const QPoint &at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(const QPoint &at);
    void release(const QPoint &at);
    void wheel(int dx, int dy);
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    SCamera &camera() { return m_scene->camera(); }
    SGuiStates *states() { return m_scenario->guiStates(); }
    QPoint centre() const { return QPoint(m_view->width() / 2, m_view->height() / 2); }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    S3DVisualizerScenario *m_scenario = nullptr;
    // The root hierarchy's own scene, emptied: the scenario-wide clear of
    // selections reaches it.
    QPointer<S3DScene> m_scene;
    // Owns the view through its frame. Resetting it is what destroys the view, so m_view must not
    // be used afterwards.
    std::unique_ptr<QWidget> m_holder;
    S3DView *m_view = nullptr;
};

void TestView3D::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // Any object asking for resource kind 5 now gets a plain cube, so the tests know its size and
    // colour without loading a model file.
    S3DResourceManager::registerKind(5, [](int s, int i, const QString &t) { return new CubeResource(5, s, i, t); });
}

void TestView3D::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    // The scene is created before it is fetched, and then emptied, so that object indices in the
    // tests count from 0.
    m_scenario->rootHierarchy()->createScene();
    m_scene = m_scenario->rootHierarchy()->scene();
    QVERIFY(m_scene);
    while (m_scene->objectCount() > 0)
        m_scene->removeObjectAt(0);
    m_holder = std::make_unique<QWidget>();
    m_view = new S3DView(m_holder.get(), nullptr);
    m_view->frameWidget()->resize(kSize + 4, kSize + 4);
    m_holder->resize(kSize + 4, kSize + 4);
    m_holder->show();
    // The tests read pixels and depth, so the view must really be on screen before they draw.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    SGuiStates *s = states();
    // The states belong to the scenario and decide what a press does and what is drawn. Labels and
    // axes are switched off because they would add pixels and hits the tests do not expect.
    s->clearToolModes();
    s->setShowNodeIds(false);
    s->setShowHostNames(false);
    s->setShowAxes(false);
    s->setRunState(1);
    // A static value that the picking test lowers to 8. Setting it here gives every test the same
    // start.
    S3DView::setInitialSelectBufferSize(1024);
}

void TestView3D::cleanup()
{
    // The view goes while its scene and scenario still exist; closing the scenarios first would
    // leave it pointing at a destroyed scene.
    m_holder.reset();
    m_view = nullptr;
    KelioTest::closeAll();
    m_scenario = nullptr;
    // Saved views are kept in a file, so without this the views of one test would turn up in the
    // next.
    QFile::remove(SSavedCameraViews::userFilePath());
}

void TestView3D::cleanupTestCase()
{
    // Replaces the cube factory with an empty one, so kind 5 no longer leads to this program's
    // class.
    S3DResourceManager::registerKind(5, {});
}

SNode3D *TestView3D::nodeAt(const SVector3 &p)
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setDisplayPosition(p.x, p.y, p.z);
    return node;
}

S3DModelObject *TestView3D::addModel(SNode3D *node, const QColor &colour)
{
    // The object takes its place from the node and carries the node's id, and setComponent() below
    // ties the two together. A node must therefore be at its final position before its model is
    // added.
    auto *object = new S3DModelObject(node->displayPosition(), SVector3(), SVector3(1, 1, 1), colour, true, 8, 5,
                                      node->id(), QStringLiteral("cube-%1").arg(node->id()));
    object->setComponent(node);
    m_scene->appendObject(object);
    // With the scene already shown, the resource for the new object is fetched at once. The object
    // was just appended, so its index is the count minus one, and this has to come before anything
    // else is added.
    if (m_view->scene())
        m_view->acquireObjectResource(m_scene->objectCount() - 1);
    return object;
}

// Creates both end devices itself and gives them no models. The link is thus the one new object in
// the scene, and its index is the last one, as the picking tests assume.
SLinkObject *TestView3D::addLink(const SVector3 &a, const SVector3 &b)
{
    SNode3D *first = nodeAt(a);
    SNode3D *second = nodeAt(b);
    auto *link = new SLink3D(first, second, SComponentKind::Link);
    m_scenario->addLink(link, true);
    auto *object = new SLinkObject((a + b) / 2.0, SVector3(), SVector3(1, 1, 1), QColor(200, 200, 0), true, 0, 23, 4,
                                   first, second, 2, 5, 0xFFFF, 1, link->type());
    object->setComponent(link);
    m_scene->appendObject(object);
    return object;
}

// The camera 400 units in front of the origin at a height of 50, looking
// along +y: what lies on the line x = 0, z = 50 is under the view centre.
void TestView3D::lookAlongY()
{
    camera().set(SVector3(0, -400, 50), SVector3(0, 0, 50), SVector3(0, 0, 1));
}

void TestView3D::press(const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    // sendEvent() delivers the event before it returns, so a test can check the result on its next
    // line. The button is given twice: as the one that changed and as one now held.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(m_view->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(m_view, &event);
}

void TestView3D::move(const QPoint &at)
{
    // No button changes during a move, but the left one is reported as held; that is what makes it
    // a drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(m_view->mapToGlobal(at)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &event);
}

void TestView3D::release(const QPoint &at)
{
    // The left button is the one that changed and none is held any more.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), QPointF(m_view->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &event);
}

void TestView3D::wheel(int dx, int dy)
{
    const QPointF at(centre());
    // Goes to the view centre. The movement is given as an angle delta, where 120 is one notch of
    // an ordinary wheel, and the pixel delta is left empty.
    QWheelEvent event(at, QPointF(m_view->mapToGlobal(at)), QPoint(), QPoint(dx, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view, &event);
}

void TestView3D::key(int code, Qt::KeyboardModifiers modifiers)
{
    // Press and release go out together, so a state that lasts only while the key is down cannot
    // be seen afterwards. Tests that need it send the two events themselves.
    QKeyEvent down(QEvent::KeyPress, code, modifiers);
    QCoreApplication::sendEvent(m_view, &down);
    QKeyEvent up(QEvent::KeyRelease, code, modifiers);
    QCoreApplication::sendEvent(m_view, &up);
}

// ---- projection ----

void TestView3D::resizeSetsAspectAndLensCentre()
{
    m_view->setScene(m_scene);
    // Forces the GL set-up and a resize to have happened, so the values read below are those of
    // the present size.
    m_view->grabFramebuffer();
    QCOMPARE(m_view->aspect(), double(m_view->width()) / m_view->height());
    // The lens sits 160 pixels right of the centre. In this 200-pixel view that is x = 260,
    // outside the view, which is why the lens test uses a larger one.
    QCOMPARE(m_view->lensCentre(), QPointF(m_view->width() / 2 + 160, m_view->height() / 2));
    QCOMPARE(m_view->fieldOfView(), 60.0);
    // An odd size drops the halves' remainders; a height of 0 counts as 1.
    ResizeProbe probe;
    probe.frameWidget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    // resizeGL() is called here without the widget's own paint cycle, which would have made the
    // context current first.
    probe.makeCurrent();
    probe.resizeGL(301, 151);
    QCOMPARE(probe.aspect(), 301.0 / 151.0);
    // 301 / 2 and 151 / 2 are integer divisions giving 150 and 75, so the centre is (310, 75).
    QCOMPARE(probe.lensCentre(), QPointF(150 + 160, 75));
    probe.resizeGL(120, 0);
    // The height of 0 is taken as 1, so the aspect is 120 / 1 and no division by zero occurs.
    QCOMPARE(probe.aspect(), 120.0);
    probe.doneCurrent();
}

// ---- rotation ----

void TestView3D::rotation_data()
{
    // "vertical" tells which axis the drag is expected to act on. The larger component decides,
    // and the even (40, 40) counts as vertical.
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("short right") << QPoint(10, 0) << false;
    QTest::newRow("long right") << QPoint(190, 0) << false;
    QTest::newRow("long left") << QPoint(-150, 5) << false;
    QTest::newRow("short up") << QPoint(0, -10) << true;
    QTest::newRow("long down") << QPoint(3, 180) << true;
    QTest::newRow("diagonal") << QPoint(40, 40) << true;
}

void TestView3D::rotation()
{
    QFETCH(QPoint, drag);
    QFETCH(bool, vertical);
    m_view->setScene(m_scene);
    states()->setRotateMode(true);
    // The eye starts on the plane x = 0, so a vertical step must keep x at 0 and a horizontal one
    // must keep z.
    camera().set(SVector3(0, -1400, 700), SVector3(0, 0, 0), SVector3(0, 0, 1));
    const SVector3 before = camera().position();
    const QPoint start(20, 100);
    press(start);
    // One move event makes one step: 10 and 190 pixels both turn the camera by kStep.
    move(start + drag);
    release(start + drag);
    const SVector3 after = camera().position();
    // One step about the look-at point, whatever the drag length.
    QVERIFY(std::abs(distance(after, SVector3()) - distance(before, SVector3())) < 1e-6);
    if (vertical) {
        QVERIFY(std::abs(angleBetweenVectors(before, after) - kStep) < 1e-9);
        QVERIFY(std::abs(after.x) < 1e-9);
        // Dragging up lowers the eye, dragging down raises it.
        QCOMPARE(after.z > before.z, drag.y() > 0);
    } else {
        QCOMPARE(after.z, before.z);
        // The angle is 0 at the starting position on the -y side and grows towards +x, so its size
        // is the step and the sign of x tells the direction.
        const double turn = std::atan2(after.x, -after.y);
        QVERIFY(std::abs(std::abs(turn) - kStep) < 1e-9);
        // Dragging to the right carries the eye to the left, as if the scene itself were being
        // turned by the hand.
        QCOMPARE(after.x < 0, drag.x() > 0);
    }
}

void TestView3D::eyeNeverBelowGround()
{
    m_view->setScene(m_scene);
    states()->setRotateMode(true);
    // At distance 400 one step is about 19 units, so a step down from 1.5 would end well below
    // zero.
    camera().set(SVector3(0, -400, 1.5), SVector3(0, 0, 0), SVector3(0, 0, 1));
    press(QPoint(100, 100));
    move(QPoint(100, 80));
    // The step is refused as a whole and not cut short at the ground, so the position is exactly
    // the old one.
    QCOMPARE(camera().position(), SVector3(0, -400, 1.5));
    // The other way is allowed.
    move(QPoint(100, 120));
    QVERIFY(camera().position().z > 1.5);
    release(QPoint(100, 120));
}

// ---- zoom ----

void TestView3D::wheelAndZoomSlots()
{
    m_view->setScene(m_scene);
    const double d0 = distance(camera().position(), camera().lookAt());
    for (int i = 0; i < 10; ++i)
        wheel(0, 120);
    // Each notch leaves 29/30 of the distance, so ten leave about 0.71 of it. The steps get
    // smaller and the eye never reaches the look-at point.
    QVERIFY(std::abs(distance(camera().position(), camera().lookAt()) - d0 * std::pow(29.0 / 30.0, 10)) < 1e-6);
    QCOMPARE(camera().lookAt(), SVector3());

    // Sideways scrolling changes nothing; one notch back out adds a
    // thirtieth; the toolbar's slots step like one notch.
    const SVector3 eye = camera().position();
    wheel(120, 0);
    QCOMPARE(camera().position(), eye);
    const double d1 = distance(eye, camera().lookAt());
    // Out is not the exact reverse of in: 29/30 times 31/30 is 899/900. The distance is therefore
    // measured afresh before each step.
    wheel(0, -120);
    QVERIFY(std::abs(distance(camera().position(), camera().lookAt()) - d1 * 31.0 / 30.0) < 1e-6);
    const double d2 = distance(camera().position(), camera().lookAt());
    m_view->slotZoomIn();
    QVERIFY(std::abs(distance(camera().position(), camera().lookAt()) - d2 * 29.0 / 30.0) < 1e-6);

    // Without a scene nothing moves.
    S3DView bare(nullptr, nullptr);
    bare.slotZoomIn();
    QVERIFY(!bare.scene());
}

void TestView3D::dollyWhenNothingUnderCentre()
{
    m_view->setScene(m_scene);
    states()->setZoomMode(true);
    lookAlongY();
    // Empty sky under the centre: the look-at point travels with the eye.
    press(centre());
    release(centre());
    QVERIFY(m_view->isDollyZoom());
    wheel(0, 120);
    // One notch is a thirtieth of 400, about 13.3. Eye and look-at point both move by it, so their
    // distance stays 400 and the camera can travel on without end.
    QVERIFY(near(camera().position(), SVector3(0, -400 + 400.0 / 30.0, 50)));
    QVERIFY(near(camera().lookAt(), SVector3(0, 400.0 / 30.0, 50)));

    // An element under the centre: the look-at point stays.
    addModel(nodeAt(SVector3(0, 100, 50)));
    // The dolly moved the camera, so it is put back before the second half compares positions.
    lookAlongY();
    press(centre());
    release(centre());
    QVERIFY(!m_view->isDollyZoom());
    wheel(0, 120);
    QCOMPARE(camera().lookAt(), SVector3(0, 0, 50));
}

// ---- pan ----

void TestView3D::panScaleAndPan()
{
    m_view->setScene(m_scene);
    addModel(nodeAt(SVector3(0, 100, 50)));
    lookAlongY();
    // The scale follows from the distance to what lies under the centre, so it is computed after
    // camera and model are in place.
    m_view->updatePanScale();
    // The point under the centre is the cube's front face (half-side 30
    // once drawn at 3D scale), 470 from the eye.
    const double t = std::tan(0.5235987711485907);
    const double d = distance(camera().position(), m_view->pointAtViewCentre());
    // The cube stands at y = 100 and its front is 30 nearer, at y = 70. From the eye at y = -400
    // that makes 470.
    QVERIFY(std::abs(d - 470.0) < 1.0);
    QVERIFY(std::abs(m_view->panScaleY() - t * d * 2.0 / m_view->height()) < 1e-9);
    // Both axes divide by the height, since the pixels are square. For 470 units and 200 pixels a
    // pixel is worth about 2.71 units.
    QVERIFY(std::abs(m_view->panScaleX() - t * d * 2.0 / m_view->height()) < 1e-9);

    states()->setPanMode(true);
    press(QPoint(100, 100));
    move(QPoint(110, 100));
    release(QPoint(110, 100));
    // The camera moves against the drag, about 27 units to the left for 10 pixels to the right, so
    // the scene appears to follow the cursor.
    const double shift = -m_view->panScaleX() * 10;
    // The right vector is +x here: eye and look-at point shift together.
    QVERIFY(near(camera().position(), SVector3(shift, -400, 50), 1e-6));
    QVERIFY(near(camera().lookAt(), SVector3(shift, 0, 50), 1e-6));

    S3DView bare(nullptr, nullptr);
    bare.updatePanScale();
    // Without a scene there is no depth to measure, and the scale stays at its neutral 1.
    QCOMPARE(bare.panScaleX(), 1.0);
    QCOMPARE(bare.panScaleY(), 1.0);
}

// ---- tracking ----

void TestView3D::trackingFollowsNodeOfThisHierarchy()
{
    m_view->setScene(m_scene);
    SNode3D *node = nodeAt(SVector3(300, 200, 50));
    lookAlongY();
    // The camera is 400 from its look-at point; tracking puts the node 10 further away than that.
    const double l = 400.0 + 10.0;
    states()->setTrackedNode(node->id());
    m_view->grabFramebuffer();
    // The node sits straight ahead at the camera's distance plus ten.
    QVERIFY(near(transformPoint(SVector3(300, 200, 50), m_view->modelView()), SVector3(0, 0, -l), 1e-6));
    // Tracking changes the picture and not the stored camera, so ending it brings back the view
    // from before.
    QCOMPARE(camera().position(), SVector3(0, -400, 50));

    // An id that names no node leaves the camera's own picture.
    states()->setTrackedNode(node->id() + 1000);
    m_view->grabFramebuffer();
    // Back to the camera's own view: its look-at point is 400 straight ahead.
    QVERIFY(near(transformPoint(SVector3(0, 0, 50), m_view->modelView()), SVector3(0, 0, -400), 1e-6));
}

// ---- flight ----

void TestView3D::flightTakesTwentyOneSteps()
{
    m_view->setScene(m_scene);
    camera().set(SVector3(0, 0, 100), SVector3(0, 50, 100), SVector3(0, 0, 1));
    // Clears any flight still under way, so the next one starts at its first step.
    m_view->resetMoveAnimation();
    const SVector3 target(1000, 0, 100);
    QList<SVector3> eyes;
    m_view->moveViewToPosition(target);
    // The call itself makes the first step: it turns the camera towards the target while the eye
    // is still at its start. The list therefore begins with the unmoved position.
    eyes.append(camera().position());
    QCOMPARE(camera().lookAt(), target);
    // The parameter returns to 0 when the flight is over. The limit of 50 ends the loop if it
    // never does, and the count check then fails.
    while (m_view->flightParameter() != 0.0 && eyes.size() < 50) {
        // The next step waits as a queued call to the view. Delivering just those calls moves the
        // flight on without timers or unrelated events.
        QCoreApplication::sendPostedEvents(m_view, QEvent::MetaCall);
        eyes.append(camera().position());
    }
    // The starting position and twenty further ones.
    QCOMPARE(eyes.size(), 21);
    QCOMPARE(eyes.first(), SVector3(0, 0, 100));
    // 20 short of the point horizontally and 20 above it.
    QVERIFY(near(eyes.last(), SVector3(980, 0, 120), 1e-9));
    for (int i = 1; i < eyes.size(); ++i)
        QVERIFY(eyes.at(i).x > eyes.at(i - 1).x);

    // A reset mid-flight drops the steps already queued.
    camera().set(SVector3(0, 0, 100), SVector3(0, 50, 100), SVector3(0, 0, 1));
    m_view->resetMoveAnimation();
    m_view->moveViewToPosition(target);
    m_view->resetMoveAnimation();
    const SVector3 held = camera().position();
    // Delivers whatever is still queued. An old step that was not dropped would move the eye away
    // from the position noted just before.
    QCoreApplication::sendPostedEvents(m_view, QEvent::MetaCall);
    QCOMPARE(camera().position(), held);
    QVERIFY(!m_view->isFlying());
}

// ---- free camera ----

void TestView3D::freeCameraLookAndKeys()
{
    m_view->setScene(m_scene);
    lookAlongY();
    states()->setFirstPersonMode(true);
    m_view->alignFirstPersonCamera();
    // Aligning keeps the viewing direction and brings the look-at point to one unit in front of
    // the eye, from y = 0 to y = -399.
    QVERIFY(near(camera().lookAt(), SVector3(0, -399, 50)));

    // Mouse look: the cursor 50 pixels right of the centre turns the view
    // 50/500 radians to the right and goes back to the centre.
    const QPoint screenCentre(m_view->globalCenterX(), m_view->globalCenterY());
    press(centre());
    QCursor::setPos(screenCentre + QPoint(50, 0));
    // The window system moves the cursor in its own time, so the test waits for it to arrive
    // before sending the move event.
    QTRY_COMPARE(QCursor::pos(), screenCentre + QPoint(50, 0));
    move(centre() + QPoint(50, 0));
    const SVector3 view = camera().lookAt() - camera().position();
    // The angle is measured from +y towards +x, so a positive 0.1 is a turn to the right by 50 /
    // 500.
    QVERIFY(std::abs(std::atan2(view.x, view.y) - 0.1) < 1e-9);
    QVERIFY(std::abs(view.z) < 1e-9);
    // Putting the cursor back each time lets the user turn on without the pointer ever reaching
    // the edge of the screen.
    QTRY_COMPARE(QCursor::pos(), screenCentre);
    release(centre());

    // Arrow keys walk by a tenth of the camera speed.
    states()->setCameraSpeed(50);
    const SVector3 eye = camera().position();
    const SVector3 forward = normalizedVector(camera().lookAt() - eye);
    key(Qt::Key_Up);
    // A speed of 50 gives steps of 5 units along the viewing direction.
    QVERIFY(near(camera().position(), eye + forward * 5.0, 1e-9));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // One step forward and two back end 5 units behind the starting point.
    QVERIFY(near(camera().position(), eye - forward * 5.0, 1e-9));
    const SVector3 beforeStrafe = camera().position();
    key(Qt::Key_Right);
    // Sideways steps have the same length as forward ones and keep the height.
    QVERIFY(std::abs(distance(camera().position(), beforeStrafe) - 5.0) < 1e-9);
    QCOMPARE(camera().position().z, beforeStrafe.z);
}

// ---- lens ----

void TestView3D::lensShowsMagnifiedCentre()
{
    // The lens centre lies 160 pixels right of the middle. At a width of 600 that is x = 460,
    // which leaves the lens picture inside the view.
    m_holder->resize(660, 420);
    m_view->frameWidget()->resize(650, 410);
    QTRY_VERIFY(m_view->width() >= 600 && m_view->height() >= 300);
    m_view->setScene(m_scene);
    addModel(nodeAt(SVector3(0, 0, 50)));
    lookAlongY();
    // A frame without the lens, taken first as the reference for the comparisons below.
    QImage plain = m_view->grabFramebuffer();
    const QPoint mid(m_view->width() / 2, m_view->height() / 2);
    const QPointF lens = m_view->lensCentre();
    QCOMPARE(lens, QPointF(mid.x() + 160, mid.y()));
    // Window rows run downwards, GL rows upwards.
    const QPoint inLens(int(lens.x()) + 40, m_view->height() - int(lens.y()) - 40);
    // 120 pixels across and 120 up make about 170 from the lens centre, more than 128, half the
    // width of the captured picture. This point must keep its old colour.
    const QPoint outsideDisk(int(lens.x()) + 120, m_view->height() - int(lens.y()) - 120);
    const QRgb cube = plain.pixel(mid);
    const QRgb background = plain.pixel(2, 2);
    // The test tells cube from sky by colour, so it first makes sure that the two differ.
    QVERIFY(!colourNear(cube, QColor(background)));
    // Confirms that the ordinary frame shows sky at this point; cube colour there later can come
    // only from the lens.
    QCOMPARE(plain.pixel(inLens), background);

    states()->setFirstPersonMode(true);
    states()->setLensView(true);
    m_view->setLensCapture(true);
    QVERIFY(m_view->hasLensImage());
    const QImage picture = m_view->lensImage();
    QCOMPARE(picture.size(), QSize(256, 256));
    // At 7 degrees the cube fills the captured square.
    QVERIFY(colourNear(picture.pixel(128 + 40, 128 - 40), QColor(cube)));
    QImage withLens = m_view->grabFramebuffer();
    QVERIFY(colourNear(withLens.pixel(inLens), QColor(cube)));
    // The stencil keeps the picture inside the disk.
    QCOMPARE(withLens.pixel(outsideDisk), plain.pixel(outsideDisk));
    // The main view under the crosshair stays as it was: the lens is drawn over the frame and does
    // not zoom the frame itself.
    QCOMPARE(withLens.pixel(mid), plain.pixel(mid));

    // Lens without free camera: no overlay.
    states()->setFirstPersonMode(false);
    QImage off = m_view->grabFramebuffer();
    QCOMPARE(off.pixel(inLens), plain.pixel(inLens));
}

// ---- picking ----

namespace {
// Objects on the line of sight of the view centre (camera at y = -400
// looking along +y at height 50): a near and a far cube, and a link in
// front of both (or one behind the near cube).
enum Thing { NearNode, FarNode, Link, LinkBehind };
} // namespace

// "order" is the order in which the objects are added, and so drawn; "expected" names the thing to
// be found, or -1 for nothing. Swapped pairs show that the order plays no part in pickObject().
void TestView3D::pickObject_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("expected");
    const QString select = QStringLiteral("Select");
    QTest::newRow("nearest of two, near first") << QList<int>{NearNode, FarNode} << select << int(NearNode);
    QTest::newRow("nearest of two, far first") << QList<int>{FarNode, NearNode} << select << int(NearNode);
    // The link runs at y = -100, 300 from the eye, while the front of the far cube is about 570
    // away. The device wins all the same, so a link crossing in front does not make it
    // unreachable.
    QTest::newRow("node beats nearer link, link first") << QList<int>{Link, FarNode} << select << int(FarNode);
    QTest::newRow("node beats nearer link, node first") << QList<int>{FarNode, Link} << select << int(FarNode);
    QTest::newRow("link alone") << QList<int>{Link} << select << int(Link);
    QTest::newRow("link tool passes over links") << QList<int>{Link} << QStringLiteral("Links") << -1;
    QTest::newRow("link tool still finds the node")
        << QList<int>{Link, NearNode} << QStringLiteral("Links") << int(NearNode);
}

void TestView3D::pickObject()
{
    QFETCH(QList<int>, order);
    QFETCH(QString, tool);
    QFETCH(int, expected);
    m_view->setScene(m_scene);
    lookAlongY();
    states()->setCurrentTool(tool);
    // Maps each thing to its scene index, so the expected result can be looked up whatever the
    // adding order was.
    QHash<int, int> indexOf;
    for (int thing : order) {
        if (thing == NearNode)
            addModel(nodeAt(SVector3(0, 0, 50)));
        else if (thing == FarNode)
            addModel(nodeAt(SVector3(0, 200, 50)));
        else
            addLink(SVector3(-150, -100, 50), SVector3(150, -100, 50));
        // Taken right after adding. Both helpers append exactly one object to the scene, so the
        // last index is the one just made.
        indexOf.insert(thing, m_scene->objectCount() - 1);
    }
    m_view->grabFramebuffer();
    const int want = expected < 0 ? -1 : indexOf.value(expected);
    QCOMPARE(m_view->pickObject(centre().x(), centre().y()), want);
    // A selection buffer too small for the hits grows and gives the same.
    S3DView::setInitialSelectBufferSize(8);
    QCOMPARE(m_view->pickObject(centre().x(), centre().y()), want);
}

void TestView3D::pickWithoutSceneOrHit()
{
    S3DView bare(nullptr, nullptr);
    // No scene is set here, so the pick has to end before it touches one and report -1, and
    // selectAt() reports false.
    bare.resize(50, 50);
    QCOMPARE(bare.pickObject(10, 10), -1);
    QVERIFY(!bare.selectAt(10, 10));
    m_view->setScene(m_scene);
    addModel(nodeAt(SVector3(0, 0, 50)));
    lookAlongY();
    m_view->grabFramebuffer();
    // The cube covers the middle of the view; near the corner there is sky, which also gives -1.
    QCOMPARE(m_view->pickObject(5, 5), -1);
}

// The rule for clicks differs from pickObject(): among devices the first one drawn wins, even when
// another is nearer. The first two rows hold the same objects in swapped order and expect
// different results.
void TestView3D::selectAtTieBreaks_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<int>("expected");
    // Two overlapping models: the first drawn keeps the click.
    QTest::newRow("two models, far first") << QList<int>{FarNode, NearNode} << int(FarNode);
    QTest::newRow("two models, near first") << QList<int>{NearNode, FarNode} << int(NearNode);
    // A link in front of a device does not take the click from it.
    QTest::newRow("link in front, device first") << QList<int>{NearNode, Link} << int(NearNode);
    QTest::newRow("link in front, link first") << QList<int>{Link, NearNode} << int(NearNode);
    QTest::newRow("link behind, link first") << QList<int>{LinkBehind, NearNode} << int(NearNode);
    QTest::newRow("link alone") << QList<int>{Link} << int(Link);
}

void TestView3D::selectAtTieBreaks()
{
    QFETCH(QList<int>, order);
    QFETCH(int, expected);
    m_view->setScene(m_scene);
    lookAlongY();
    states()->setSelectionMode(true);
    QHash<int, int> indexOf;
    for (int thing : order) {
        // Near cube, far cube and the two links all cross the line of sight of the view centre.
        // The link at y = -100 passes in front of the near cube and the one at y = 100 behind it.
        if (thing == NearNode)
            addModel(nodeAt(SVector3(0, 0, 50)));
        else if (thing == FarNode)
            addModel(nodeAt(SVector3(0, 200, 50)));
        else if (thing == Link)
            addLink(SVector3(-150, -100, 50), SVector3(150, -100, 50));
        else
            addLink(SVector3(-150, 100, 50), SVector3(150, 100, 50));
        indexOf.insert(thing, m_scene->objectCount() - 1);
    }
    m_view->grabFramebuffer();
    QVERIFY(m_view->selectAt(centre().x(), centre().y()));
    // Checks every object, so it also fails if a click selects two things at once.
    for (auto it = indexOf.cbegin(); it != indexOf.cend(); ++it)
        QCOMPARE(m_scene->objectAt(it.value())->isSelected(), it.key() == expected);

    // Clicking it again keeps the selection and marks it for a drag.
    m_view->setPressedSelectedIndex(-1);
    QVERIFY(m_view->selectAt(centre().x(), centre().y()));
    QVERIFY(m_scene->objectAt(indexOf.value(expected))->isSelected());
    QCOMPARE(m_view->pressedSelectedIndex(), indexOf.value(expected));
}

void TestView3D::emptyClickClearsUnlessModifier()
{
    m_view->setScene(m_scene);
    lookAlongY();
    states()->setSelectionMode(true);
    S3DModelObject *model = addModel(nodeAt(SVector3(0, 0, 50)));
    m_view->grabFramebuffer();
    press(centre());
    // This flag is kept apart from the element's own mark: it is cleared before the release, and
    // the model must still report itself as selected afterwards.
    states()->setHasSelection(false);
    release(centre());
    QVERIFY(model->isSelected());

    // Shift alone on empty canvas keeps it; a plain click clears it.
    press(QPoint(5, 5), Qt::ShiftModifier);
    QVERIFY(model->isSelected());
    states()->setHasSelection(false);
    release(QPoint(5, 5));
    // Same spot as the Shift press before, so the modifier alone makes the difference.
    press(QPoint(5, 5));
    states()->setHasSelection(false);
    release(QPoint(5, 5));
    QVERIFY(!model->isSelected());
    // Shift toggles the element itself.
    press(centre(), Qt::ShiftModifier);
    QVERIFY(model->isSelected());
    states()->setHasSelection(false);
    release(centre());
}

// ---- saved views ----

void TestView3D::savedViewKeys()
{
    m_view->setScene(m_scene);
    // Three different positions, so the eye alone tells which view was restored.
    QList<SVector3> eyes{SVector3(1, 2, 3), SVector3(4, 5, 6), SVector3(7, 8, 9)};
    for (const SVector3 &eye : eyes) {
        camera().set(eye, SVector3(0, 0, 0), SVector3(0, 0, 1));
        // The C key stores the present camera as a new view at the end of the list.
        key(Qt::Key_C);
    }
    QVERIFY(m_view->deleteAllViewsAction()->isEnabled());
    // Keys read the three views cyclically: 5 is the second.
    camera().set(SVector3(100, 100, 100), SVector3(0, 0, 0), SVector3(0, 0, 1));
    key(Qt::Key_5);
    QCOMPARE(camera().position(), eyes.at(1));
    // With three views, key 5 gives (5 - 1) % 3 = 1 and key 7 gives (7 - 1) % 3 = 0, the first
    // one.
    key(Qt::Key_7);
    QCOMPARE(camera().position(), eyes.at(0));

    // Saving into a new place spoils only that preview; deleting all spoils
    // every one.
    SCameraPreviewImages *previews = SVisualizerApp::instance()->gui()->cameraPreviewImages();
    // The previews belong to the GUI and not to this view, so pictures from earlier use are
    // dropped first.
    previews->reset();
    // The function stands in for rendering and hands over a small image for each saved view, which
    // is enough to count them as rendered.
    previews->reload(camera(), [] { return QImage(64, 48, QImage::Format_RGB32); });
    QCOMPARE(previews->count(), 3);
    // Saves a fourth view at index 3. It has no picture yet, while those before it keep theirs.
    key(Qt::Key_C);
    QVERIFY(previews->isRendered(0) && previews->isRendered(2));
    QVERIFY(!previews->isRendered(3));
    // The 0 key deletes all views: the previews, the file on disk and the menu action's reason to
    // be enabled go together.
    key(Qt::Key_0);
    QCOMPARE(previews->count(), 0);
    QVERIFY(!previews->isRendered(0));
    QVERIFY(!QFile::exists(SSavedCameraViews::userFilePath()));
    QVERIFY(!m_view->deleteAllViewsAction()->isEnabled());
    // With nothing saved a number key must leave the camera alone; it still stands where key 7 put
    // it.
    key(Qt::Key_2);
    QCOMPARE(camera().position(), eyes.at(0));
    QCOMPARE(m_view->saveViewAction()->text(), QStringLiteral("Save Current View"));
    QCOMPARE(m_view->reloadAllViewsAction()->text(), QStringLiteral("Reload All Saved Views"));
}

void TestView3D::keysDriveTheCamera()
{
    m_view->setScene(m_scene);
    camera().set(SVector3(0, -1400, 700), SVector3(0, 0, 0), SVector3(0, 0, 1));
    states()->setRotateMode(true);
    // An arrow is a drag from the centre: Up lowers the eye by one step.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &up);
    QVERIFY(m_view->isKeyHeld());
    QKeyEvent upReleased(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view, &upReleased);
    QVERIFY(!m_view->isKeyHeld());
    const SVector3 eye = camera().position();
    QVERIFY(eye.z < 700);
    QVERIFY(std::abs(angleBetweenVectors(eye, SVector3(0, -1400, 700)) - kStep) < 1e-9);
    // Left acts like a drag to the left: the height stays and the eye goes towards +x, the
    // opposite of a drag to the right.
    key(Qt::Key_Left);
    QCOMPARE(camera().position().z, eye.z);
    QVERIFY(camera().position().x > 0);

    // Reads the setting first and expects its opposite, so the test does not depend on how the
    // scenario was opened.
    const bool planar = states()->isPlanarViewShown();
    key(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(states()->isPlanarViewShown(), !planar);
    // Control with Tab belongs to the scenario tabs above.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::sendEvent(m_view, &tab);
    // A key press that is not accepted is passed on to the parent widget, which is how the tabs
    // get to see it.
    QVERIFY(!tab.isAccepted());
}

void TestView3D::pressReachesTheToolHandler_data()
{
    // "armed" stands for placing a component and "selection" for selection mode. With both off the
    // press belongs to the camera tools and no handler is expected, in design as well as during a
    // run.
    QTest::addColumn<int>("runState");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    QTest::newRow("link tool") << 1 << "Links" << true << false << QStringList{"connect"};
    QTest::newRow("application tool") << 1 << "Applications" << true << false << QStringList{"connect"};
    QTest::newRow("placing a device") << 1 << "Devices" << true << false << QStringList{"design"};
    QTest::newRow("selection tool") << 1 << "Select" << false << true << QStringList{"design"};
    QTest::newRow("during a run") << 3 << "Select" << false << true << QStringList{"run"};
    QTest::newRow("camera tool only") << 1 << "Select" << false << false << none;
    QTest::newRow("run without tools") << 3 << "Select" << false << false << none;
}

void TestView3D::pressReachesTheToolHandler()
{
    QFETCH(int, runState);
    QFETCH(QString, tool);
    QFETCH(bool, armed);
    QFETCH(bool, selection);
    QFETCH(QStringList, expected);
    // A second view on the same scene beside the usual one, since the handlers have to be
    // overridden to be observed.
    auto *probe = new PressProbe(m_holder.get());
    probe->frameWidget()->resize(kSize + 4, kSize + 4);
    probe->frameWidget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(probe));
    probe->setScene(m_scene);
    // The states are set after the scene and before the press, because the view chooses the
    // handler at the moment of the press.
    states()->setRunState(runState);
    states()->setCurrentTool(tool);
    states()->setPlacingComponent(armed);
    states()->setSelectionMode(selection);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(probe->mapToGlobal(QPoint(50, 50))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(probe, &event);
    QCOMPARE(probe->reached, expected);
    // The button counts as held whichever handler was reached, also when there was none.
    QVERIFY(probe->isPressed());
    // The probe never receives a release event, so a keyboard grab from the press is given up
    // here; otherwise keys could go on to the probe.
    probe->releaseKeyboard();

    // A right press never counts as a held button.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(probe->mapToGlobal(QPoint(50, 50))),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(probe, &right);
    // The left press before had set the state, so this shows that a right press also takes it
    // away.
    QVERIFY(!probe->isPressed());
    states()->setPlacingComponent(false);
    // Removes the frame together with the probe in it, so the shared holder is left with the
    // ordinary view.
    delete probe->frameWidget();
}

void TestView3D::deviceModelsLeaveLinksInSight()
{
    // Devices with the installed default model 100 units apart in rows 60
    // units apart, each linked to its right-hand neighbour and to the next
    // one up the diagonal, on the 1280 x 800 terrain the home camera frames,
    // seen in a view of the draw-pass benchmark's size. Each model is as easy
    // to see as a flat-view picture, and the links stay in sight among them.
    m_holder->resize(1284, 804);
    m_view->frameWidget()->resize(1284, 804);
    // The frame takes 4 pixels in each direction, so 1284 x 804 leaves exactly 1280 x 800 for the
    // view.
    QTRY_COMPARE(m_view->size(), QSize(1280, 800));
    // The order matters: the scene takes its bounds from the hierarchy, and the home camera is
    // then placed to frame them.
    m_scenario->rootHierarchy()->setBounds(0, 0, 1280, 800);
    m_scene->resetViewBounds();
    m_scene->resetCamera();
    m_view->setScene(m_scene.data());
    const int columns = 12;
    const int rows = 8;
    QList<SNode3D *> devices;
    QList<S3DObject *> models;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Twelve columns run from x = -600 to 500 and eight rows from y = -240 to 180, 96
            // devices in all.
            SNode3D *device = nodeAt(SVector3(-600 + column * 100, -240 + row * 60, 0));
            // Unlike the cubes of the other tests this uses kind 7, and the tab-separated text
            // names the model file and its picture.
            auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7,
                                              device->id(), QStringLiteral("default.3ds\tdefault.png\tfalse"));
            object->setComponent(device);
            m_scene->appendObject(object);
            m_view->acquireObjectResource(m_scene->objectCount() - 1);
            devices.append(device);
            models.append(object);
        }
    }
    // Links two existing devices, where addLink() would create its own. The link is added to the
    // scenario and also to the scene, as the scene alone is what gets drawn.
    auto link = [&](SNode3D *a, SNode3D *b) {
        auto *element = new SLink3D(a, b, SComponentKind::Link);
        m_scenario->addLink(element, true);
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 4, a, b, 2, 5,
                                       0xFFFF, 1, element->type());
        object->setComponent(element);
        m_scene->appendObject(object);
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            SNode3D *device = devices.at(row * columns + column);
            if (column + 1 < columns)
                link(device, devices.at(row * columns + column + 1));
            // The right-hand links number 11 * 8 = 88 and the diagonal ones 11 * 7 = 77, 165
            // together. The limits on row and column keep the last ones from pointing outside the
            // grid.
            if (column + 1 < columns && row + 1 < rows)
                link(device, devices.at((row + 1) * columns + column + 1));
        }
    }
    // Counts pixels whose blue exceeds both red and green by more than 60. The links are drawn in
    // pure blue, while white or grey surfaces have nearly equal channels and are left out.
    auto linkPixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 60)
                    ++count;
            }
        return count;
    };
    // The models are hidden and not removed, so both frames share camera, terrain and links and
    // differ by the models alone.
    for (S3DObject *model : models)
        model->setVisible(false);
    const QImage linksOnly = m_view->grabFramebuffer();
    const int alone = linkPixels(linksOnly);
    // Without a fair number of link pixels the comparison at the end would say little, so this is
    // checked first.
    QVERIFY2(alone > 500, qPrintable(QString::number(alone)));
    for (S3DObject *model : models)
        model->setVisible(true);
    const QImage withModels = m_view->grabFramebuffer();
    const int amongModels = linkPixels(withModels);
    // A flat-view picture covers 24 x 24 pixels; a model a few pixels
    // across covers a few dozen.
    qsizetype covered = 0;
    // Counts every pixel that the models changed, whether they cover terrain or a link.
    for (int y = 0; y < withModels.height(); ++y)
        for (int x = 0; x < withModels.width(); ++x)
            covered += withModels.pixel(x, y) != linksOnly.pixel(x, y) ? 1 : 0;
    const qsizetype perModel = covered / models.size();
    // An average over the 96 models, rounded down: 150 each takes at least 14400 changed pixels.
    QVERIFY2(perModel >= 150, qPrintable(QString::number(perModel)));
    // The models are there to be seen, yet most of the links show.
    QVERIFY2(2 * amongModels >= alone, qPrintable(QStringLiteral("%1 of %2").arg(amongModels).arg(alone)));
    // Some link pixels must be hidden, which shows that the models really stand among the links.
    QVERIFY2(amongModels < alone, qPrintable(QStringLiteral("%1 of %2").arg(amongModels).arg(alone)));
}

int main(int argc, char **argv)
{
    // Comes before the application object, because Qt reads its settings for sharing OpenGL
    // contexts when that object is built. QTEST_MAIN would leave no place for this, so main() is
    // written out.
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestView3D test;
    // Records where the test's source lies, which QTEST_MAIN would otherwise do, so that Qt Test
    // can find data files next to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_view3d.moc"
