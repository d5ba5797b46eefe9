// The view base under a real GL context: attaching and resources, the
// driver check, the element draw pass in pictures, labels, primitives,
// selection hits and cursors.

#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Draws a 20 by 20 square in the current colour, unlit, and counts what the
// pass asks of it.
class SquareResource : public S3DResource
{
public:
    // Kinds above 16 are stored as an icon (5), as the cache's own icon
    // resources do; draws are counted under the requested kind.
    SquareResource(int kind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text),
          m_requested(kind)
    {
        // Without this folding the kinds 17, 20 and 22 would be stored under their own numbers;
        // m_requested keeps the number asked for, so a test can still tell a 17 from a plain 5.
        setKind(kind <= 16 ? kind : 5);
    }
    void draw(int mode, double value) override
    {
        // The counter is shared by all resources of a kind, so two objects of kind 17 drawn in one
        // frame add 2 under key 17, whether or not they share a resource.
        ++draws[m_requested];
        lastMode = mode;
        lastValue = value;
        // The saved enable bits keep the switched-off lighting and culling from leaking into
        // whatever the pass draws next. With lighting off the colour set by the caller reaches the
        // framebuffer unchanged, which is what lets the tests compare pixels with exact colours.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glBegin(GL_QUADS);
        glVertex3d(-10, -10, 0);
        glVertex3d(10, -10, 0);
        glVertex3d(10, 10, 0);
        glVertex3d(-10, 10, 0);
        glEnd();
        glPopAttrib();
    }
    void setAttribute(const QString &text) override { setText(text); }
    QString answerQuery(const QString &key) const override
    {
        // Only this one key gets an answer; any other query yields a null string. An empty
        // dimension, as init() leaves it, is the case of a model that knows no size.
        return key == QLatin1String("Model_Dimension") ? dimension : QString();
    }

    int m_requested;
    // These are static because the resource manager creates the instances through the registered
    // factories and the tests hold no pointer to them. State therefore survives from one test to
    // the next unless init() clears it.
    static QHash<int, int> draws;
    static QString dimension;
    static int lastMode;
    static double lastValue;
};
QHash<int, int> SquareResource::draws;
QString SquareResource::dimension;
int SquareResource::lastMode = -1;
double SquareResource::lastValue = 0;

// Side of the square view in pixels. A flat view maps one unit to one pixel with the world origin
// in the middle and y pointing up, so world (50, 50) is image pixel (150, 50). The literal pixel
// positions in the tests depend on this value.
const int kSize = 200;
} // namespace

// QTest::addColumn and QFETCH need SVector3 as a metatype. The macro specialises a Qt template and
// has to stand in the global namespace, which is why the anonymous namespace is closed before it
// and opened again after it.
Q_DECLARE_METATYPE(SVector3)

namespace {

// Masks the alpha byte away, so a hex dump in a failure message shows just red, green and blue.
QRgb pixelAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Compares channel by channel with the limit included: against 192 a channel value of 200 passes
// at the default tolerance and 201 fails. Alpha plays no part.
bool colourNear(QRgb a, QColor b, int tolerance = 8)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}
} // namespace

// Fixture run by Qt Test, which calls the private slots in order and wraps init() and cleanup()
// around each test and each data row. A test thus starts with a fresh scenario, an empty scene and
// a shown view of type 0 that has no scene yet; it fills the scene, attaches it with setScene()
// and reads back pictures, queued labels, draw counts or hits. What is static, such as the
// resource factories, the GL hooks and the label atlas switch, outlives a test and has to be put
// back by hand.
class TestViewBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void attachingAcquiresOnce();
    void viewNeverDeletesTheScene();
    void ageingAndTransientRemoval();
    void driverFailureEndsWithStatusOne();
    void driverFailureInBatchOnlyLogs();
    void tessellatedBowTieFreesCombineList();
    void worldPointAt_data();
    void worldPointAt();
    void resizeKeepsPixelGridUntilExplicit();
    void nodeColours_data();
    void nodeColours();
    void runTimeControlMark();
    void nodeLabels_data();
    void nodeLabels();
    void labelOffsetFromModel();
    void labelTexturesLookAsThePainter_data();
    void labelTexturesLookAsThePainter();
    void blankLabelTextsDrawNothing();
    void skyGate();
    void outsideFrustumIsNotDrawn();
    void selectionPassSkips_data();
    void selectionPassSkips();
    void applicationIcons();
    void lifetimeZeroDrawnOnceMore();
    void subnetAndAnnotationLabels();
    void linkEndLabels();
    void flatPicturesKeepTheirPlaceAmongLinks();
    void batchedLinesLookAsDrawnOneByOne();
    void weatherPolygonWhileEditing();
    void hitRecordsUnderSquare();
    void hitRecordsGrowTheBuffer();
    void grabImageWithoutOverlays();
    void cursors();

private:
    S3DModelObject *addNode(SNode3D *node, int resourceKind = 5, const QColor &colour = Qt::green);
    QImage frame();

    // Held as a member so that the temporary home lasts from initTestCase() until the fixture
    // itself is destroyed.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Not deleted through this pointer: KelioTest::closeAll() in cleanup() ends the scenario, and
    // the pointer is cleared right after.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Declared before the view, so the view would also go first if the members were destroyed with
    // the fixture.
    std::unique_ptr<S3DScene> m_scene;
    std::unique_ptr<STestOrthoView> m_view;
};

void TestViewBase::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // Each factory captures its kind by value, since the resource itself may store 5 instead. Kind
    // 23, which the tests use for link lines and for objects without a picture, is left out of the
    // list on purpose of no draw being counted for it.
    for (int kind : {0, 1, 2, 3, 5, 6, 7, 8, 9, 16, 17, 20, 22})
        S3DResourceManager::registerKind(kind, [kind](int s, int i, const QString &t) {
            return new SquareResource(kind, s, i, t);
        });
}

void TestViewBase::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    // The scene is built on the scenario's root hierarchy, so the scenario must be open before
    // this and must stay open until the scene is gone.
    m_scene = std::make_unique<S3DScene>(m_scenario->rootHierarchy());
    m_view = std::make_unique<STestOrthoView>(0);
    m_view->resize(kSize, kSize);
    m_view->show();
    // The GL context of the widget is set up when it is first shown; waiting for exposure makes
    // sure that frames can be grabbed from here on.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Cleared after the view is shown, so that counts start from zero for the test's own frames.
    SquareResource::draws.clear();
    SquareResource::dimension.clear();
    SGuiStates *states = m_scenario->guiStates();
    // With both switches off no node gets a label; a test that wants labels turns on the ones it
    // needs.
    states->setShowNodeIds(false);
    states->setShowHostNames(false);
}

void TestViewBase::cleanup()
{
    // Tear-down runs against the order of init(): the view refers to the scene, and the scene to
    // the scenario's hierarchy. Tests that have already reset one of the two pointers pass through
    // here without effect, as resetting an empty unique_ptr does nothing.
    m_view.reset();
    m_scene.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
}

void TestViewBase::cleanupTestCase()
{
    // Hands in an empty factory for each kind that initTestCase() registered, so the two lists
    // have to be kept equal.
    for (int kind : {0, 1, 2, 3, 5, 6, 7, 8, 9, 16, 17, 20, 22})
        S3DResourceManager::registerKind(kind, {});
}

// Puts a model for the node into the scene and returns it for further set-up. The text carries the
// node's id, so two nodes get different resource texts. The scene holds the object from here on,
// and the pointer must not be used after the scene is reset.
S3DModelObject *TestViewBase::addNode(SNode3D *node, int resourceKind, const QColor &colour)
{
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), colour, true, 8, resourceKind,
                                      node->id(), QStringLiteral("model-%1").arg(node->id()));
    m_scene->appendObject(object);
    object->setComponent(node);
    return object;
}

QImage TestViewBase::frame()
{
    // Each call renders a complete new frame before reading it back. It therefore also raises the
    // draw counts, ages objects with a lifetime and replaces the list of painted labels.
    return m_view->grabFramebuffer();
}

// ---- attaching and resources ----

void TestViewBase::attachingAcquiresOnce()
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    S3DModelObject *model = addNode(node);
    auto *box = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 6, QStringLiteral("box"), 17);
    m_scene->appendObject(box);
    // Kind 9 has a factory, yet this object is expected to keep the resource id 0 after attaching:
    // objects made with type 2 are passed over when resources are acquired.
    auto *animation = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 2,
                                    QStringLiteral("anim"), 9);
    m_scene->appendObject(animation);

    m_view->setScene(nullptr);
    QVERIFY(!m_view->scene());
    m_view->setScene(m_scene.get());
    QVERIFY(m_scene->resourcesAcquired());
    QVERIFY(model->resourceId() > 0);
    QVERIFY(box->resourceId() > 0);
    QCOMPARE(animation->resourceId(), 0);
    S3DResource *resource = S3DResourceManager::instance()->resource(model->resourceId());
    QCOMPARE(resource->userCount(), 1);

    // A second view on the same scene must not raise the user count. The scene remembers that its
    // resources are acquired, so the count goes by objects and not by views.
    STestOrthoView second(1);
    second.resize(kSize, kSize);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    second.setScene(m_scene.get());
    QCOMPARE(resource->userCount(), 1);

    // Renewing with an unchanged text keeps the id; a new object is acquired.
    const int id = model->resourceId();
    m_view->updateObjectResource(0);
    QCOMPARE(model->resourceId(), id);
    auto *late = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 5, node->id(),
                                    QStringLiteral("model-late"));
    m_scene->appendObject(late);
    m_view->acquireObjectResource(m_scene->objectCount() - 1);
    QVERIFY(late->resourceId() > 0 && late->resourceId() != id);
    m_view->acquireObjectResource(m_scene->objectCount()); // past the end
}

void TestViewBase::viewNeverDeletesTheScene()
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    S3DModelObject *model = addNode(node);
    m_view->setScene(m_scene.get());
    // The id is copied while the model exists; the last check runs after the scene, and the model
    // with it, has been destroyed.
    const int id = model->resourceId();
    // QPointer turns null when its object is destroyed, so it shows whether resetting the view
    // took the scene along.
    QPointer<S3DScene> watch(m_scene.get());
    m_view.reset();
    QVERIFY(watch);
    QVERIFY(S3DResourceManager::instance()->resource(id));
    QCOMPARE(S3DResourceManager::instance()->resource(id)->userCount(), 1);
    // The scene, its only owner here, releases the users.
    m_scene.reset();
    QVERIFY(!S3DResourceManager::instance()->resource(id));
}

void TestViewBase::ageingAndTransientRemoval()
{
    m_view->setScene(m_scene.get());
    // Makes objects that differ only in lifetime: -1 is permanent, 0 is due for removal and a
    // positive number counts down.
    auto make = [this](int lifetime) {
        auto *o = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 1, QString(), 23);
        o->setLifetime(lifetime);
        m_scene->appendObject(o);
        return o;
    };
    make(-1);
    make(0);
    S3DObject *two = make(2);
    int count = 0;
    // ageObject() returns true when it removed the object and writes the number of objects left
    // into count. Index 0 is permanent, so 3 remain; index 1 has lifetime 0 and goes, leaving 2.
    // The next object then moves up to index 1, which is why the same index is asked again and its
    // lifetime falls from 2 to 1.
    QVERIFY(!m_view->ageObject(0, count));
    QCOMPARE(count, 3);
    QVERIFY(m_view->ageObject(1, count));
    QCOMPARE(count, 2);
    QVERIFY(!m_view->ageObject(1, count));
    QCOMPARE(two->lifetime(), 1);

    // Neighbouring transient objects all go; permanent ones stay in order.
    make(5);
    make(7);
    S3DObject *keep = make(-1);
    make(0);
    // The list now holds lifetimes -1, 1, 5, 7, -1, 0. Removing by index shifts the followers
    // down, so a loop that steps on after a removal would miss every second one of the three
    // neighbours. Only the two permanent objects may remain, with keep at index 1.
    m_view->removeTransientObjects();
    QCOMPARE(m_scene->objectCount(), 2);
    QCOMPARE(m_scene->objectAt(1), keep);
}

// ---- GL set-up ----

void TestViewBase::driverFailureEndsWithStatusOne()
{
    KelioTest::BoxRecorder boxes;
    QList<int> statuses;
    // A null version string plays the part of an unusable driver. Probe and exit handler must be
    // in place before the view is shown, because the check belongs to its GL set-up; the handler
    // notes the status in place of ending the test process.
    SBaseView::setGlVersionProbe([] { return static_cast<const char *>(nullptr); });
    SBaseView::setExitHandler([&statuses](int status) { statuses.append(status); });
    {
        STestOrthoView failing;
        failing.resize(50, 50);
        failing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&failing));
        failing.grabFramebuffer();
    }
    // Both hooks are static and the handler refers to the local list of statuses, so they are
    // removed before this function can return, and ahead of the comparisons, which return early
    // when they fail.
    SBaseView::setGlVersionProbe({});
    SBaseView::setExitHandler({});
    // One status and one box, although the view was both shown and grabbed: the failure is
    // reported once and not again with each frame.
    QCOMPARE(statuses, QList<int>{1});
    QCOMPARE(boxes.boxes().size(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    const QString address = QString::fromLatin1(SBaseView::knowledgeBaseAddress());
    // Without a hyphen in the address the replacement below would change nothing and the
    // comparison could not tell the two forms apart.
    QVERIFY(address.contains(QLatin1Char('-')));
    QString shown = address;
    // The visible text uses the non-breaking hyphen U+2011, so the address is not wrapped at its
    // hyphens, while the link target keeps the plain ones and still works.
    shown.replace(QLatin1Char('-'), QChar(0x2011));
    QCOMPARE(box.text, QStringLiteral("The currently installed OpenGL driver is incompatible with this product.  "
                                      "Please refer to the Kelio FAQ at <a href=\"%1\">%2</a> for information on how "
                                      "to correct this problem.")
                           .arg(address, shown));
}

void TestViewBase::driverFailureInBatchOnlyLogs()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The log is expected in the current directory. Moving into a temporary one keeps the file out
    // of the source or build tree and makes sure it holds nothing but this test's message.
    QDir::setCurrent(dir.path());
    KelioTest::BoxRecorder boxes;
    QList<int> statuses;
    SMessageBox::setUnattended(true);
    SBaseView::setGlVersionProbe([] { return static_cast<const char *>(nullptr); });
    SBaseView::setExitHandler([&statuses](int status) { statuses.append(status); });
    {
        STestOrthoView failing;
        failing.resize(50, 50);
        failing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&failing));
        failing.grabFramebuffer();
    }
    // Everything that is global to the process, including the working directory, is restored
    // before the checks, since a failing QVERIFY leaves the function at once.
    SBaseView::setGlVersionProbe({});
    SBaseView::setExitHandler({});
    SMessageBox::setUnattended(false);
    QDir::setCurrent(previous);
    QVERIFY(statuses.isEmpty());
    QVERIFY(boxes.boxes().isEmpty());
    QFile log(dir.filePath(QStringLiteral("ErrorLog.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Trimming drops the line end; apart from that the log must hold the driver message and
    // nothing else. No box was shown and the exit handler was not called.
    QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), SBaseView::driverMessage());
}

void TestViewBase::worldPointAt_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<SVector3>("expected");
    // Nothing drawn: the origin's depth. The 3D view lifts the point to the
    // lowest display altitude (100 here); flat views do not.
    QTest::newRow("front") << 0 << SVector3(-50, 30, 0);
    QTest::newRow("3D over empty sky") << 3 << SVector3(-50, 30, 100);
}

void TestViewBase::worldPointAt()
{
    QFETCH(int, viewType);
    QFETCH(SVector3, expected);
    // The view type is fixed at construction, so the view made by init() is replaced by one of the
    // wanted type.
    m_view = std::make_unique<STestOrthoView>(viewType);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_scenario->configGlobal()->settings()->altitudeRange = {100, 1500};
    m_view->setScene(m_scene.get());
    // The conversion reads depth and projection from the last drawn frame, so one has to be drawn
    // before asking for a point.
    frame();
    // Image y counts down from the top: pixel (50, 70) is 50 - 100 = -50 in x and 100 - 70 = 30 in
    // y.
    const SVector3 p = m_view->worldPointAt(50, 70);
    // The depth range of the pixel-grid box is 1e8 deep, so the depth only
    // places z to within a few units; the lift to the lowest altitude is exact.
    QVERIFY2(std::fabs(p.x - expected.x) < 1e-3 && std::fabs(p.y - expected.y) < 1e-3 &&
                 std::fabs(p.z - expected.z) < (viewType == 3 ? 1e-9 : 8.0),
             qPrintable(QStringLiteral("%1 %2 %3").arg(p.x, 0, 'g', 17).arg(p.y, 0, 'g', 17).arg(p.z, 0, 'g', 17)));
    // worldToScreen() counts y up from the bottom edge, unlike worldPointAt(). The same point
    // therefore comes back as y = 200 - 70 = 130 and not as 70.
    const SVector3 back = m_view->worldToScreen(-50, 30, 0);
    QVERIFY2(std::fabs(back.x - 50.0) < 1e-3, qPrintable(QStringLiteral("%1 %2").arg(back.x).arg(back.y)));
    QVERIFY(std::fabs(back.y - 130.0) < 1e-3);
}

void TestViewBase::tessellatedBowTieFreesCombineList()
{
    // Starts at -1, which is no possible count, so the later comparison with 0 also proves that
    // the extra drawing ran.
    int blocksAfter = -1;
    m_view->setScene(m_scene.get());
    // The hook is called while the view draws, with its GL context current; tessellating outside a
    // frame would have no context to draw into.
    m_view->extraDraw = [&blocksAfter] {
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glColor3ub(0, 0, 0);
        // Crossing edges make GLU ask for a new vertex at the crossing.
        drawTessellatedPolygon({SVector3(-50, -50, 0), SVector3(50, 50, 0), SVector3(50, -50, 0),
                                SVector3(-50, 50, 0)});
        blocksAfter = SBaseView::pendingCombineBlocks();
        // Two corners enclose no area. The call must cope with that and leave no combine block
        // behind either.
        drawTessellatedPolygon({SVector3(0, 0, 0), SVector3(10, 10, 0)});
        glEnable(GL_LIGHTING);
    };
    const QImage image = frame();
    QCOMPARE(blocksAfter, 0);
    QCOMPARE(SBaseView::pendingCombineBlocks(), 0);
    // Both triangles of the bow tie are filled, the gaps between them not.
    QVERIFY(colourNear(pixelAt(image, 100 - 40, 100), Qt::black));
    QVERIFY(colourNear(pixelAt(image, 100 + 40, 100), Qt::black));
    QVERIFY(colourNear(pixelAt(image, 100, 100 - 40), QColor(192, 192, 192)));
}

void TestViewBase::resizeKeepsPixelGridUntilExplicit()
{
    m_view->setScene(m_scene.get());
    QSignalSpy changed(m_view.get(), &SBaseView::signalViewChanged);
    m_view->resize(101, 60);
    frame();
    SProjectionState box = m_view->projectionState();
    // The pixel grid uses whole halves: 101 / 2 gives 50, so an odd width still yields -50 to 50
    // and the grid stays on whole units. The height 60 gives a top of 30.
    QCOMPARE(box.left, -50.0);
    QCOMPARE(box.right, 50.0);
    QCOMPARE(box.top, 30.0);
    QVERIFY(changed.count() >= 1);

    // Once explicit, a resize re-fits the box to the new aspect.
    box.left = -100;
    box.right = 100;
    box.bottom = -30;
    box.top = 30;
    m_view->setProjectionState(box);
    m_view->setBoxExplicit(true);
    m_view->resize(120, 60);
    frame();
    box = m_view->projectionState();
    QCOMPARE(box.top - box.bottom, 60.0);
    QCOMPARE(box.right - box.left, 120.0);
    QVERIFY(m_view->fitState().landscape);
}

// ---- the element draw pass ----

void TestViewBase::nodeColours_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("expected");
    // The model itself is green. Hovering replaces that by red and selecting by blue, and where
    // both apply selection wins.
    QTest::newRow("plain") << false << false << QColor(Qt::green);
    QTest::newRow("hovered") << false << true << QColor(255, 0, 0);
    QTest::newRow("selected") << true << false << QColor(0, 0, 255);
    QTest::newRow("selected over hover") << true << true << QColor(0, 0, 255);
}

void TestViewBase::nodeColours()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(QColor, expected);
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setDisplayPosition(0, 0, 0);
    SNode3D *other = KelioTest::addDevice(m_scenario);
    other->setDisplayPosition(50, 50, 0);
    S3DModelObject *object = addNode(node);
    addNode(other);
    object->setSelected(selected);
    // Attached after the selection is set and before the hover key, which is a property of the
    // view and not of the object.
    m_view->setScene(m_scene.get());
    if (hovered)
        m_view->setHoverKey(m_view->componentKey(node));
    const QImage image = frame();
    QVERIFY2(colourNear(pixelAt(image, 100, 100), expected), qPrintable(QString::number(pixelAt(image, 100, 100), 16)));
    // The neighbour at world (50, 50) must stay green, so neither colour may carry over to the
    // next object in the pass.
    QVERIFY(colourNear(pixelAt(image, 150, 50), Qt::green));
    // Same name, ids equal in their low 16 bits: still two keys.
    other->setName(node->name());
    other->setId(node->id() + 65536);
    QVERIFY(m_view->componentKey(other) != m_view->componentKey(node));
    QCOMPARE(m_view->componentKey(nullptr), QString());
}

void TestViewBase::runTimeControlMark()
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    addNode(node);
    m_view->setScene(m_scene.get());
    // Draws a new frame for each reading, so a change to the node made just before is seen.
    auto centre = [this] { return pixelAt(frame(), 100, 100); };
    // Deactivated: red tint under the red square; active again: orange.
    node->setCommandFlag(true);
    node->setDeactivated(true);
    QRgb pixel = centre();
    QVERIFY2(qRed(pixel) > 200 && qGreen(pixel) < 30 && qBlue(pixel) < 30, qPrintable(QString::number(pixel, 16)));
    QCOMPARE(m_view->markColor(), QColor(255, 0, 0, 255));
    node->setDeactivated(false);
    pixel = centre();
    QVERIFY2(qRed(pixel) > 200 && std::abs(qGreen(pixel) - 140) < 20 && qBlue(pixel) < 30,
             qPrintable(QString::number(pixel, 16)));
    QCOMPARE(m_view->markColor(), QColor(255, 140, 0, 255));
    // Once the flag is gone neither tint nor square is drawn.
    node->setCommandFlag(false);
    QVERIFY(colourNear(centre(), Qt::green));
    // The node's square ends 10 pixels from the centre, so at 13 pixels only the mark could cover
    // the background.
    QVERIFY(colourNear(pixelAt(frame(), 100 + 13, 100), QColor(192, 192, 192)));
}

void TestViewBase::nodeLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ids");
    QTest::addColumn<bool>("names");
    QTest::addColumn<QString>("expected");
    // The marker is replaced by the node's id wherever it occurs: with id 7 this row expects
    // "[7][host7]". A node without a name falls back to "host" and its id. An empty expectation
    // means no label at all, and "*" accepts any text as long as one label is queued.
    QTest::newRow("nameless both") << "" << true << true << "[%1][host%1]";
    QTest::newRow("nameless names") << "" << false << true << "[host%1]";
    QTest::newRow("named ids") << "gw" << true << false << "[%1]";
    QTest::newRow("none") << "gw" << false << false << "";
    // Ten thousand right-to-left letters: the point is that such a name passes through shaping and
    // drawing and still gives one label.
    QTest::newRow("long right-to-left") << QString::fromUtf8("\u05e9").repeated(10000) << false << true << "*";
}

void TestViewBase::nodeLabels()
{
    QFETCH(QString, name);
    QFETCH(bool, ids);
    QFETCH(bool, names);
    QFETCH(QString, expected);
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setName(name);
    addNode(node);
    m_scenario->guiStates()->setShowNodeIds(ids);
    m_scenario->guiStates()->setShowHostNames(names);
    m_view->setScene(m_scene.get());
    frame();
    const QVector<SQueuedLabel> labels = m_view->paintedLabels();
    if (expected.isEmpty()) {
        QVERIFY(labels.isEmpty());
        return;
    }
    QCOMPARE(labels.size(), 1);
    if (expected != QLatin1String("*"))
        QCOMPARE(labels.first().text, expected.arg(node->id()));
    QCOMPARE(labels.first().color, QColor(0, 0, 0));
}

// Labels come from shared textures of rasterised texts; they must look as
// the painter over the frame draws them: same place, shape and colour.
void TestViewBase::labelTexturesLookAsThePainter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::newRow("plain") << "gateway-7" << false;
    QTest::newRow("selected, translucent") << "gw" << true;
    QTest::newRow("right-to-left") << QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd") << false;
    QTest::newRow("multi-line") << "up\ndown" << false;
    // The textures keep only the inked pixels: ink below the baseline and
    // blanks round the text must still land where the painter puts them.
    QTest::newRow("descenders and blanks") << "  gjpqy  " << false;
    QTest::newRow("wider than a texture page") << QStringLiteral("w").repeated(3000) << false;
    // Glyphs far apart and of unequal height: the label is drawn in pieces.
    QTest::newRow("gaps and short glyphs") << "[l      .  ,   W]" << false;
}

void TestViewBase::labelTexturesLookAsThePainter()
{
    QFETCH(QString, name);
    QFETCH(bool, selected);
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setName(name);
    S3DModelObject *model = addNode(node);
    model->setSelected(selected);
    m_scenario->guiStates()->setShowNodeIds(true);
    m_scenario->guiStates()->setShowHostNames(true);
    m_view->setScene(m_scene.get());
    // The switch is static and is turned on again before any check can leave the function. The
    // first frame is the painter's reference, the second comes from the textures; the scene does
    // not change between them.
    SBaseView::setLabelAtlas(false);
    const QImage painted = frame().convertToFormat(QImage::Format_RGB32);
    SBaseView::setLabelAtlas(true);
    const QImage textured = frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(m_view->paintedLabels().size(), 1);
    const SQueuedLabel label = m_view->paintedLabels().first();
    const QFontMetrics metrics(m_view->labelFont());
    // label.y is the baseline, so the box starts one ascent above it. Four pixels of margin on
    // each side catch ink outside the nominal box, and the cut with the picture is needed for
    // texts that run past its right edge.
    const QRect area = QRect(int(label.x) - 4, int(label.y) - metrics.ascent() - 4,
                             metrics.horizontalAdvance(label.text) + 8, metrics.height() + 8)
                           .intersected(painted.rect());
    QVERIFY(!area.isEmpty());
    // Counts ink in the reference, because two blank pictures would agree perfectly and prove
    // nothing.
    int inked = 0;
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = painted.pixel(x, y);
            const QRgb b = textured.pixel(x, y);
            if (!colourNear(a, QColor(192, 192, 192), 8))
                ++inked;
            if (!colourNear(b, QColor(qRed(a), qGreen(a), qBlue(a)), 40))
                ++differing;
        }
    // Both limits are two per cent of the box. For a box of 100 by 20 = 2000 pixels more than 40
    // must be inked and at most 40 may differ by more than 40 in a channel, which leaves room for
    // slightly different edge smoothing.
    const int pixels = area.width() * area.height();
    QVERIFY2(inked > pixels / 50, qPrintable(QStringLiteral("%1 of %2 inked").arg(inked).arg(pixels)));
    QVERIFY2(differing <= pixels / 50, qPrintable(QStringLiteral("%1 of %2 differ").arg(differing).arg(pixels)));
}

// Texts without ink take no room in the textures; labels queued after them
// still draw.
void TestViewBase::blankLabelTextsDrawNothing()
{
    m_view->setScene(m_scene.get());
    // Positions are pixels from the top left, with y as the baseline. The blank texts come first,
    // so a slip in their handling would also disturb the visible one after them.
    m_view->extraDraw = [this] {
        m_view->drawScreenText(20, 40, QStringLiteral("   "));
        m_view->drawScreenText(20, 60, QString());
        m_view->drawScreenText(20, 80, QStringLiteral("XX"));
    };
    const QImage image = frame();
    m_view->extraDraw = nullptr;
    // Blank and empty texts are still queued and listed as painted; they only leave no ink.
    QCOMPARE(m_view->paintedLabels().size(), 3);
    bool blankArea = true;
    // Rows 20 to 61 span the lines above both blank baselines at 40 and 60 and end before the row
    // where the search for the visible text, with its baseline at 80, begins.
    for (int y = 20; y < 62; ++y)
        for (int x = 10; x < 60; ++x)
            blankArea = blankArea && colourNear(pixelAt(image, x, y), QColor(192, 192, 192));
    QVERIFY(blankArea);
    bool inked = false;
    for (int y = 66; y < 82 && !inked; ++y)
        for (int x = 20; x < 40 && !inked; ++x)
            inked = colourNear(pixelAt(image, x, y), Qt::black, 60);
    QVERIFY(inked);
}

void TestViewBase::labelOffsetFromModel()
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    addNode(node, 7);
    m_scenario->guiStates()->setShowNodeIds(true);
    m_view->setScene(m_scene.get());
    // The label is set off from the model by the width of two spaces in the label font, so the
    // expected x depends on the font and is measured here.
    const double blanks = QFontMetrics(m_view->labelFont()).horizontalAdvance(QStringLiteral("  "));
    struct Row
    {
        const char *answer;
        double offset;
    };
    // The rows fit an offset of the largest of half the first number, half the second and the
    // whole third: "4 6 1.5" gives 6 / 2 = 3 and "1 1 7" gives 7. An answer that is empty or has
    // fewer than three numbers gives 2. As the answer changes between frames, it must not be
    // remembered from the frame before.
    for (const Row &r : {Row{"4 6 1.5", 3}, Row{"", 2}, Row{"4 6", 2}, Row{"1 1 7", 7}}) {
        SquareResource::dimension = QString::fromLatin1(r.answer);
        const QImage image = frame();
        QCOMPARE(m_view->paintedLabels().size(), 1);
        const SQueuedLabel label = m_view->paintedLabels().first();
        QCOMPARE(label.x, 100.0 + r.offset + blanks);
        QCOMPARE(label.y, 100.0);
        // Text pixels lie right of the node and above the baseline.
        bool dark = false;
        // Searches the 20 columns from the label's start and the 12 rows above the baseline; the
        // wide tolerance accepts smoothed edges of thin strokes.
        for (int x = int(label.x); x < int(label.x) + 20 && !dark; ++x)
            for (int y = 88; y < 100 && !dark; ++y)
                dark = colourNear(pixelAt(image, x, y), Qt::black, 60);
        QVERIFY(dark);
    }
}

void TestViewBase::skyGate()
{
    auto *sky = new SEnvironmentObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 1,
                                       QStringLiteral("sky"));
    m_scene->appendObject(sky);
    m_view->setScene(m_scene.get());
    m_scene->camera().setPosition(SVector3(0, 0, 15000));
    frame();
    // The height limit is inclusive: at exactly 15000 the sky is drawn, half a unit higher it is
    // not. The counter runs on over both frames, so an unchanged 1 means the second frame skipped
    // it.
    QCOMPARE(SquareResource::draws.value(1), 1);
    m_scene->camera().setPosition(SVector3(0, 0, 15000.5));
    frame();
    QCOMPARE(SquareResource::draws.value(1), 1);
}

void TestViewBase::outsideFrustumIsNotDrawn()
{
    SNode3D *inside = KelioTest::addDevice(m_scenario);
    SNode3D *outside = KelioTest::addDevice(m_scenario);
    outside->setDisplayPosition(150, 0, 0); // the box spans -100..100
    addNode(inside);
    addNode(outside);
    m_scenario->guiStates()->setShowNodeIds(true);
    m_view->setScene(m_scene.get());
    frame();
    // The square round x = 150 covers 140 to 160 and lies wholly outside the box, so of two nodes
    // just one reaches draw().
    QCOMPARE(SquareResource::draws.value(5), 1);
    QCOMPARE(m_view->paintedLabels().size(), 1); // no label for the culled node
}

void TestViewBase::selectionPassSkips_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<int>("resourceKind");
    QTest::addColumn<bool>("drawn");
    // For each of the three flat view types the first five kinds must be left out of picking,
    // while a node and an object of kind 17 must be found.
    for (int view : {0, 1, 2}) {
        for (int kind : {0, 1, 2, 3, 16})
            QTest::addRow("view %d kind %d", view, kind) << view << kind << false;
        QTest::addRow("view %d node", view) << view << 5 << true;
        QTest::addRow("view %d hierarchy", view) << view << 17 << true;
    }
}

void TestViewBase::selectionPassSkips()
{
    QFETCH(int, viewType);
    QFETCH(int, resourceKind);
    QFETCH(bool, drawn);
    m_view = std::make_unique<STestOrthoView>(viewType);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    SNode3D *node = KelioTest::addDevice(m_scenario);
    // Kind 5 is tested with a model tied to a real node, the others with plain objects that have
    // no component.
    if (resourceKind == 5) {
        addNode(node);
    } else {
        auto *o = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8,
                                QStringLiteral("k%1").arg(resourceKind), resourceKind);
        m_scene->appendObject(o);
    }
    m_scene->camera().setPosition(SVector3(0, 0, 100));
    m_view->setScene(m_scene.get());
    // An ordinary frame comes first and its draws are then forgotten, so the counter below shows
    // the selection pass alone.
    frame();
    SquareResource::draws.clear();
    QList<SHitRecord> hits;
    m_view->hitRecordsAt(hits, kSize / 2, kSize / 2);
    // Checks both sides: a skipped kind is not even sent to GL, and a drawn one gives exactly one
    // hit at the centre.
    QCOMPARE(SquareResource::draws.value(resourceKind) > 0, drawn);
    QCOMPARE(hits.size(), drawn ? 1 : 0);
}

void TestViewBase::applicationIcons()
{
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    b->setDisplayPosition(60, -60, 0);
    auto *plain = new SApplicationLink(a, b, QString());
    auto *multicast = new SApplicationLink(a, nullptr, QString());
    auto *loopback = new SApplicationLink(a, a, QString());
    // Joins the same two nodes as the plain link but does get an icon; the text alone makes the
    // difference. It also counts for its far end, which is why b ends up with one icon.
    auto *star = new SApplicationLink(a, b, QStringLiteral("Dynamic Address Applications"));
    // Rows count only the applications that show an icon.
    QCOMPARE(a->applicationIconIndex(plain), -1);
    QCOMPARE(a->applicationIconIndex(multicast), 0);
    QCOMPARE(a->applicationIconIndex(loopback), 1);
    QCOMPARE(a->applicationIconIndex(star), 2);
    QCOMPARE(a->applicationIconCount(), 3);
    QCOMPARE(b->applicationIconIndex(multicast), -1);
    QCOMPARE(b->applicationIconCount(), 1);

    // The name sits 40 pixels right of the node and 15 per row up, lowered
    // by half the ascent; the icon point is stored as the object's position.
    loopback->setName(QStringLiteral("loop"));
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 20, a->id(),
                                      QStringLiteral("icon"));
    m_scene->appendObject(object);
    object->setComponent(loopback);
    m_view->setScene(m_scene.get());
    frame();
    QCOMPARE(m_view->paintedLabels().size(), 1);
    const SQueuedLabel label = m_view->paintedLabels().first();
    QCOMPARE(label.text, QStringLiteral("loop"));
    const int ascent = QFontMetrics(m_view->labelFont()).ascent();
    QVERIFY(std::fabs(label.x - 140) < 1e-3);
    // The loopback link is in row 1: 100 - 1 * 15, plus half the ascent in whole pixels. With an
    // ascent of 13 that would be 85 + 6 = 91.
    QVERIFY(std::fabs(label.y - (100 - 15 + ascent / 2)) < 1e-3);
    // The icon itself sits 30 units right of the node and one row of 15 up, in world units with y
    // upwards, while the label above is given in pixels with y downwards.
    QVERIFY(std::fabs(object->position().x - 30) < 1e-3);
    QVERIFY(std::fabs(object->position().y - 15) < 1e-3);
    QCOMPARE(SquareResource::draws.value(20), 1);

    // Without application links nothing of it is drawn.
    m_scenario->guiStates()->setShowAppLinks(false);
    frame();
    QVERIFY(m_view->paintedLabels().isEmpty());
    QCOMPARE(SquareResource::draws.value(20), 1);
    m_scenario->guiStates()->setShowAppLinks(true);
}

void TestViewBase::lifetimeZeroDrawnOnceMore()
{
    auto *first = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, QStringLiteral("a"), 17);
    first->setLifetime(0);
    auto *second = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, QStringLiteral("b"), 17);
    second->setLifetime(3);
    m_scene->appendObject(first);
    m_scene->appendObject(second);
    m_view->setScene(m_scene.get());
    SquareResource::draws.clear();
    frame();
    // Both objects are drawn although the first is due for removal, and taking it out must not
    // make the pass miss its follower. Afterwards one object is left, and its lifetime has gone
    // from 3 to 2 in the same frame.
    QCOMPARE(SquareResource::draws.value(17), 2);
    QCOMPARE(m_scene->objectCount(), 1);
    QCOMPARE(m_scene->objectAt(0), second);
    QCOMPARE(second->lifetime(), 2);
}

void TestViewBase::subnetAndAnnotationLabels()
{
    m_scenario->guiStates()->setShowIpAddresses(true);
    // No component is set on this object, which is the case that must give the "[invalid]" text
    // and not a crash.
    auto *subnet = new SSubnetObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 8, 0,
                                     QStringLiteral("subnet"));
    m_scene->appendObject(subnet);
    auto *annotation = new SAnnotation(m_scenario->rootHierarchy());
    // A line of 300 wide letters and a second line are both too much for the label. The shortened
    // state is worked out while drawing, so a frame is needed before it can be asked.
    annotation->setText(QString(300, QLatin1Char('w')) + QStringLiteral("\nsecond line"));
    auto *note = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, QStringLiteral("note"),
                               22);
    m_scene->appendObject(note);
    note->setComponent(annotation);
    m_view->setScene(m_scene.get());
    frame();
    QStringList texts;
    for (const SQueuedLabel &label : m_view->paintedLabels())
        texts.append(label.text);
    QVERIFY2(texts.contains(QStringLiteral("  [invalid]")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(annotation->isLabelShortened());
    QVERIFY(annotation->hasToolTip());
    QCOMPARE(annotation->toolTipText(), annotation->text());
    // Once the text fits again, the next frame has to clear the shortened state, and the tool tip
    // goes with it.
    annotation->setText(QStringLiteral("hi"));
    frame();
    QVERIFY(!annotation->hasToolTip());
    delete annotation;
}

// Pictures and lines of a flat view are drawn in runs, yet each object
// still lands where the object list puts it: a line drawn after one icon
// crosses it, an icon drawn after the line covers it, and a turned node's
// picture is turned.
void TestViewBase::flatPicturesKeepTheirPlaceAmongLinks()
{
    QTemporaryDir dir;
    // At one pixel per unit this picture reaches 20 pixels from its node lengthwise and 5 across,
    // so a probe 15 pixels away tells a lying picture from an upright one.
    QImage wide(40, 10, QImage::Format_ARGB32);
    wide.fill(QColor(255, 0, 0));
    const QString icon = dir.filePath(QStringLiteral("wide.png"));
    QVERIFY(wide.save(icon));
    // Kind 7 is given a resource that shows an image file for this test only. It is registered
    // before setScene(), which is when the resources are created.
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new S3DSObjectResource(s, i, t); });
    SNode3D *a = KelioTest::addDevice(m_scenario);
    a->setDisplayPosition(0, 0, 0);
    a->setAzimuth(90);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    b->setDisplayPosition(60, 0, 0);
    SNode3D *c = KelioTest::addDevice(m_scenario);
    c->setDisplayPosition(-60, -60, 0);
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    const auto picture = [&](SNode3D *node) {
        auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7, node->id(),
                                          icon + QStringLiteral("\tfalse"));
        m_scene->appendObject(object);
        object->setComponent(node);
        return object;
    };
    picture(a);
    // Appended between the two pictures on purpose: the order in the list decides what covers
    // what, so a pass that drew all pictures before all lines, or the reverse, would fail one of
    // the checks below.
    auto *line = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 0, a, b, 3, 1,
                                 0xFFFF, 0, link->type());
    line->setComponent(link);
    m_scene->appendObject(line);
    picture(b);
    S3DModelObject *marked = picture(c);
    // An entry on the colour stack gives this node a mark of its own, so it cannot simply join the
    // run of its neighbours.
    marked->colorStack().append(QColor(0, 255, 0));
    m_scenario->guiStates()->setNodeOrientationIcon(true);
    m_view->setScene(m_scene.get());
    const QImage image = frame();
    // Put back before the checks, which may leave the function early, so later tests find the
    // counting square under kind 7 again.
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new SquareResource(7, s, i, t); });

    // Looks two pixels up and down from the centre row, because a smooth line three pixels wide
    // may sit slightly off and has paler edges.
    const auto blueLine = [&](int x) {
        for (int y = 98; y <= 102; ++y) {
            const QRgb p = pixelAt(image, x, y);
            if (qBlue(p) > 150 && qRed(p) < 100)
                return true;
        }
        return false;
    };
    // The first icon, turned a quarter, stands upright: 5 wide, 20 high.
    QVERIFY(colourNear(pixelAt(image, 100, 100 - 15), Qt::red));
    QVERIFY(!colourNear(pixelAt(image, 100 - 15, 100), Qt::red));
    // The line runs over it, and under the second icon.
    QVERIFY(blueLine(100 + 3));
    QVERIFY(blueLine(130));
    QVERIFY(!blueLine(160 - 10));
    QVERIFY(colourNear(pixelAt(image, 160 - 10, 100), Qt::red));
    // A node with a mark is drawn on its own, still with its picture.
    QVERIFY(colourNear(pixelAt(image, 40 + 15, 160), Qt::red));
}

// The pass draws link lines of one look together; what it draws is what
// each link's own drawing (smooth, blended, stippled, one line) draws, also
// for crossing lines, a line of no length and one shorter than a pixel.
void TestViewBase::batchedLinesLookAsDrawnOneByOne()
{
    struct Line
    {
        SVector3 a;
        SVector3 b;
        QColor colour;
        int width;
        int factor;
        quint16 pattern;
    };
    const QColor red(200, 30, 30);
    const QColor green(30, 160, 30);
    const QColor violet(120, 60, 200);
    // Looks in order of first use, so that the lines' order is the same
    // both ways; lines of different looks do not touch, and none reaches the
    // watermark, which the pass draws after its lines.
    const QList<Line> lines = {
        {{-80, 10, 0}, {80, 60, 0}, red, 2, 5, 0xFFFF},
        {{-80, 60, 0}, {80, 10, 0}, red, 2, 5, 0xFFFF},
        {{-20, 90, 0}, {-20, 90, 0}, red, 2, 5, 0xFFFF},
        {{-40, 90, 0}, {-39.6, 90.3, 0}, red, 2, 5, 0xFFFF},
        {{-95, 65, 0}, {-85, 95, 0}, green, 3, 5, 0xFFFF},
        {{20, 70, 0}, {95, 95, 0}, Qt::blue, 2, 5, 0x4444},
        {{20, 95, 0}, {95, 70, 0}, Qt::blue, 2, 5, 0x4444},
        {{-90, 0, 0}, {0, -30, 0}, violet, 2, 3, 0xF0F0},
    };
    // Address and interface labels would put text over the lines that the reference drawing does
    // not have.
    m_scenario->guiStates()->setShowIpAddresses(false);
    m_scenario->guiStates()->setShowInterfaceNames(false);
    QList<SLinkObject *> objects;
    for (const Line &line : lines) {
        SNode3D *a = KelioTest::addDevice(m_scenario);
        SNode3D *b = KelioTest::addDevice(m_scenario);
        a->setDisplayPosition(line.a.x, line.a.y, line.a.z);
        b->setDisplayPosition(line.b.x, line.b.y, line.b.z);
        auto *link = new SLink3D(a, b, SComponentKind::Link);
        m_scenario->addLink(link, true);
        // Objects with the pattern 0x4444 are created red while the reference is drawn in blue:
        // the pass must colour lines of this pattern blue whatever the object's own colour says.
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1),
                                       line.pattern == 0x4444 ? QColor(Qt::red) : line.colour, true, 0, 23, 0, a, b,
                                       line.width, line.factor, line.pattern, 0, link->type());
        object->setComponent(link);
        m_scene->appendObject(object);
        objects.append(object);
    }
    m_view->setScene(m_scene.get());
    const QImage batched = frame().convertToFormat(QImage::Format_RGB32);

    // Hiding the objects leaves the rest of the frame as it was, so the second picture differs
    // only in who draws the lines.
    for (SLinkObject *object : std::as_const(objects))
        object->setVisible(false);
    m_view->extraDraw = [&lines] {
        for (const Line &line : lines) {
            // Saves all the state changed below, line, blend, hint and current colour included, so
            // neither the next line nor the rest of the pass inherits it.
            glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT | GL_CURRENT_BIT);
            glEnable(GL_LINE_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
            glEnable(GL_LINE_STIPPLE);
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            glLineStipple(line.factor, line.pattern);
            glLineWidth(GLfloat(line.width));
            glColor4ub(GLubyte(line.colour.red()), GLubyte(line.colour.green()), GLubyte(line.colour.blue()), 255);
            glBegin(GL_LINES);
            glVertex3d(line.a.x, line.a.y, line.a.z);
            glVertex3d(line.b.x, line.b.y, line.b.z);
            glEnd();
            glPopAttrib();
        }
    };
    const QImage alone = frame().convertToFormat(QImage::Format_RGB32);
    // The hook refers to the local list of lines and must not outlive this function.
    m_view->extraDraw = nullptr;

    int drawn = 0;
    int differing = 0;
    for (int y = 0; y < batched.height(); ++y)
        for (int x = 0; x < batched.width(); ++x) {
            const QRgb a = pixelAt(batched, x, y);
            if (!colourNear(a, QColor(192, 192, 192), 2))
                ++drawn;
            if (!colourNear(pixelAt(alone, x, y), QColor(qRed(a), qGreen(a), qBlue(a)), 2))
                ++differing;
        }
    // Makes sure there was something to compare; two empty pictures would also show no difference.
    QVERIFY2(drawn > 400, qPrintable(QString::number(drawn)));
    QCOMPARE(differing, 0);
}

// The polygon of a weather pattern shows while its corners are collected
// and while the pattern is being moved, and not otherwise.
void TestViewBase::weatherPolygonWhileEditing()
{
    auto weather = std::make_unique<SWeather3D>(m_scenario->rootHierarchy());
    m_scene->polygonVertices() = {SVector3(-40, -40, 0), SVector3(40, -40, 0), SVector3(40, 40, 0),
                                  SVector3(-40, 40, 0)};
    m_view->setScene(m_scene.get());
    // The corners are already set, so this frame also shows that corners alone draw nothing while
    // neither drawing nor editing is under way.
    const QColor background(pixelAt(frame(), 100, 100));
    QVERIFY(!m_scene->isDrawingWeatherPolygon() && !m_scene->isEditingWeather());

    m_scene->startMove(weather.get());
    QVERIFY(m_scene->isEditingWeather());
    const QRgb editing = pixelAt(frame(), 100, 100);
    QVERIFY2(!colourNear(editing, background), qPrintable(QString::number(editing, 16)));
    QVERIFY(qBlue(editing) > qRed(editing));
    // Outside the corners nothing changes.
    QVERIFY(colourNear(pixelAt(frame(), 100 + 60, 100), background));
}

void TestViewBase::linkEndLabels()
{
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    b->setDisplayPosition(80, 0, 0);
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, m_scenario->rootHierarchy());
    m_scenario->addSubnet(subnet);
    subnet->setDisplayPosition(0, 80, 0);
    auto *direct = new SLink3D(a, b, SComponentKind::Link);
    m_scenario->addLink(direct, true);
    auto *toSubnet = new SLink3D(a, subnet, SComponentKind::SubnetLink);
    m_scenario->addLink(toSubnet, true);
    QVERIFY(direct->sourceInterface() && direct->destinationInterface());
    direct->sourceInterface()->setName(QStringLiteral("eth-a"));
    direct->destinationInterface()->setName(QStringLiteral("eth-b"));
    auto linkObject = [](SLink3D *link, SAbstractPoint *first, SAbstractPoint *second) {
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 0, first,
                                       second, 2, 1, 0xFFFF, 0, link->type());
        object->setComponent(link);
        return object;
    };
    // These objects are never added to the scene, so the pass does not label them by itself and
    // each label seen below comes from the two calls in the hook.
    std::unique_ptr<SLinkObject> first(linkObject(direct, a, b));
    std::unique_ptr<SLinkObject> second(linkObject(toSubnet, a, subnet));
    m_view->setScene(m_scene.get());
    m_view->extraDraw = [&] {
        m_view->drawLinkAddressLabels(first.get(), false);
        m_view->drawLinkAddressLabels(second.get(), false);
    };
    SGuiStates *states = m_scenario->guiStates();
    states->setShowIpAddresses(false);
    states->setShowInterfaceNames(false);
    frame();
    QVERIFY(m_view->paintedLabels().isEmpty()); // both switches off

    // Interface names alone are on, so the expected texts hold a name and no address.
    states->setShowInterfaceNames(true);
    frame();
    QStringList texts;
    for (const SQueuedLabel &label : m_view->paintedLabels())
        texts.append(QStringLiteral("%1@%2,%3").arg(label.text).arg(qRound(label.x)).arg(qRound(label.y)));
    // A quarter of the way from each end; the subnet end gets no label.
    QCOMPARE(texts.size(), 3);
    // The direct link runs from pixel 100 to pixel 180. A quarter is 80 / 4 = 20, which puts the
    // labels at 120 and 160. The subnet lies 80 units up, so the label at the node's end is at 100
    // - 20 = 80.
    QCOMPARE(texts.at(0), QStringLiteral("[eth-a]@120,100"));
    QCOMPARE(texts.at(1), QStringLiteral("[eth-b]@160,100"));
    // This interface was given no name here, so only the place of its label is checked.
    QVERIFY2(texts.at(2).endsWith(QStringLiteral("@100,80")), qPrintable(texts.at(2)));
    m_view->extraDraw = nullptr;
}

void TestViewBase::hitRecordsUnderSquare()
{
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    SNode3D *far = KelioTest::addDevice(m_scenario);
    a->setDisplayPosition(0, 0, 0);
    // This square spans 10 to 30 and does not cover the clicked point; it is found because the
    // picking square reaches at least that far. The one at -80 is well out of reach.
    b->setDisplayPosition(20, 0, 0);
    far->setDisplayPosition(-80, 0, 0);
    addNode(a);
    addNode(b);
    addNode(far);
    QList<SHitRecord> hits;
    m_view->hitRecordsAt(hits, 100, 100);
    QVERIFY(hits.isEmpty()); // no scene
    m_view->setScene(m_scene.get());
    frame();
    m_view->hitRecordsAt(hits, 100, 100);
    QList<int> names;
    for (const SHitRecord &hit : hits) {
        QCOMPARE(hit.names.size(), 1);
        names.append(hit.names.first());
    }
    // The single name in a record is the object's index in the scene list, so 0 and 1 stand for a
    // and b.
    QCOMPARE(names, (QList<int>{0, 1}));
}

void TestViewBase::hitRecordsGrowTheBuffer()
{
    // 400 hits of four entries each overflow the first 1024-entry buffer.
    for (int i = 0; i < 400; ++i) {
        auto *o = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, QStringLiteral("h"), 17);
        m_scene->appendObject(o);
    }
    m_view->setScene(m_scene.get());
    frame();
    QList<SHitRecord> hits;
    m_view->hitRecordsAt(hits, 100, 100);
    QCOMPARE(hits.size(), 400);
    // The last index shows that the records come from one complete pass, neither cut off nor mixed
    // with those of the pass that overflowed.
    QCOMPARE(hits.last().names, QList<int>{399});
}

void TestViewBase::grabImageWithoutOverlays()
{
    m_view->setScene(m_scene.get());
    // Grabbed before any frame() of this test, since an ordinary frame sets overlaysSeen. The view
    // must have its overlays switched on again once the call returns.
    const QImage image = m_view->grabImage();
    QVERIFY(!m_view->overlaysSeen);
    QVERIFY(m_view->drawsOverlays());
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // The picture is in device pixels: with a ratio of 2 the 200 by 200 view gives 400 by 400.
    QCOMPARE(image.size(), QSize(kSize, kSize) * m_view->devicePixelRatio());
    frame();
    QVERIFY(m_view->overlaysSeen);
}

void TestViewBase::cursors()
{
    QTemporaryDir dir;
    auto icon = [&dir](int w, int h) {
        const QString path = dir.filePath(QStringLiteral("icon%1x%2.png").arg(w).arg(h));
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path);
        return path;
    };
    SGuiStates *states = m_scenario->guiStates();
    m_view->slotCheckForCursor(); // no scene: nothing changes
    QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);
    m_view->setScene(m_scene.get());

    struct Row
    {
        int w, h, cw, ch;
    };
    // The longer side is limited to 42 with the proportions kept: 100 by 50 becomes 42 by 21 and
    // 50 by 100 becomes 21 by 42. An icon that is already smaller, 30 by 40, is not enlarged.
    for (const Row &r : {Row{100, 50, 42, 21}, Row{30, 40, 30, 40}, Row{50, 100, 21, 42}}) {
        states->setCurrentTool(QStringLiteral("Devices"));
        states->setCurrentToolsetIcon(icon(r.w, r.h));
        m_view->slotCheckForCursor();
        QCOMPARE(m_view->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(m_view->cursor().pixmap().size(), QSize(r.cw, r.ch));
    }

    // Back to the selecting tool, because the tool icon would otherwise still decide the cursor.
    // The modes are then switched on one at a time, so that each check depends on a single flag.
    states->setCurrentTool(QStringLiteral("Select"));
    states->setPanMode(true);
    m_view->slotCheckForCursor();
    QCOMPARE(m_view->cursor().shape(), Qt::SizeAllCursor);
    states->setPanMode(false);
    states->setRotateMode(true);
    m_view->slotCheckForCursor();
    QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor); // rotate only in 3D
    states->setRotateMode(false);
    states->setZoomMode(true);
    m_view->slotCheckForCursor();
    QCOMPARE(m_view->cursor().shape(), Qt::BitmapCursor);
    states->setZoomMode(false);
    m_view->slotCheckForCursor();
    QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);
}

int main(int argc, char **argv)
{
    // Depth reads and GL selection need a single-sample framebuffer with
    // depth and stencil, set before the application object exists.
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    // Created after the application and destroyed before it, as the fixture owns widgets that need
    // it.
    TestViewBase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewbase.moc"
