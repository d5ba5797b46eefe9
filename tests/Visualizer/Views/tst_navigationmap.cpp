// The navigation map: its height and marker scale over the terrain, where
// the marker stands, dragging the marker to pan the 3D camera, the labels
// it writes, the hover cursor, its repaint timer and its marker picture.
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SPlanarView.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SViewTBEventHandler.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Half the visible extent per unit of distance from the eye. At 2598.0762 it gives 1500, half of
// the 3000 wide terrain that init sets.
constexpr double kHalfFieldTangent = 0.57735026918962573; // tan(30 degrees)

// The map pixel (y from the top) of a scene point at height z.
QPoint mapPixel(double d, double x, double y, double z)
{
    // Higher points are nearer to the eye, so less of the scene fits across the map at their
    // height and they land further from its centre.
    const double half = (d - z) * kHalfFieldTangent;
    // Assumes a 256 by 256 map centred on the scene origin. Pixel rows grow downwards while scene
    // y grows upwards, hence the minus. For d = 2598.0762 the point (300, 200, 2) has half =
    // 1498.85 and lands on pixel (154, 111).
    return QPoint(int(std::lround(128.0 + x / half * 128.0)), int(std::lround(128.0 - y / half * 128.0)));
}

// The held buttons are passed in, so a test can send a move with the left button down or with
// none. sendEvent returns after delivery, so the camera can be checked right away.
void sendMove(QWidget *widget, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void sendHover(QWidget *widget, const QPoint &at)
{
    QHoverEvent hover(QEvent::HoverMove, QPointF(at), QPointF(widget->mapToGlobal(at)), QPointF(at));
    QApplication::sendEvent(widget, &hover);
}

bool samePoint(const SVector3 &a, const SVector3 &b)
{
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6 && std::abs(a.z - b.z) < 1e-6;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a data-driven
// one. The scenario, scene and map are therefore set up anew, while m_home is created once and
// lasts as long as the test object.
class TestNavigationMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewDistanceAndMarkerScale_data();
    void viewDistanceAndMarkerScale();
    void markerAndLookPoint_data();
    void markerAndLookPoint();
    void nothingWithoutScenario();
    void timerRunsOnlyWhileShown();
    void dragOnMarkerPansCamera();
    void pressBesideMarkerMovesNothing();
    void labelsForModelNodesAndSubnets();
    void hoverCursorOverMarker();
    void markerPictureReadsRightWayRound();
    void toggleShowsMapAndLooksDown();

private:
    bool openMap();

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Guarded, because the scene belongs to the scenario's hierarchy: the pointer turns null if
    // the scene is destroyed first.
    QPointer<S3DScene> m_scene;
    std::unique_ptr<SPlanarView> m_map;
};

void TestNavigationMap::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

// Builds the common fixture on whose numbers the expected camera positions and pixels depend.
// Tests are left out by name, so renaming one of them, or giving a new test a matching prefix,
// changes whether it gets a scenario and a map.
void TestNavigationMap::init()
{
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (name.startsWith(QLatin1String("viewDistance")) || name.startsWith(QLatin1String("markerAndLook")) ||
        name == QLatin1String("nothingWithoutScenario") || name == QLatin1String("markerPictureReadsRightWayRound"))
        return;
    m_scenario = KelioTest::openScenario();
    auto *settings = new SConfigGlobal;
    // Centred on the origin, as mapPixel assumes. The longer side of 3000 gives a view distance of
    // 1500 / tan(30 degrees) = 2598.0762.
    settings->settings()->terrainRect = QRectF(-1500, -500, 3000, 1000);
    settings->setHierarchy(m_scenario->rootHierarchy());
    m_scenario->setConfigGlobal(settings);
    m_scenario->rootHierarchy()->createScene();
    m_scene = m_scenario->rootHierarchy()->scene();
    QVERIFY(m_scene);
    // Empties the scene, so that the labels a test finds come from objects it added itself.
    while (m_scene->objectCount() > 0)
        m_scene->removeObjectAt(0);
    // The points below the eye, (300, 200), and looked at, (300, 400), differ, so the tests can
    // tell which of the two a camera move starts from.
    m_scene->camera().set(SVector3(300, 200, 500), SVector3(300, 400, 0), SVector3(0, 0, 1));
    QVERIFY(openMap());
}

// Returns a result instead of using QVERIFY, which would leave just this helper and let the
// calling test run on.
bool TestNavigationMap::openMap()
{
    m_map = std::make_unique<SPlanarView>(nullptr, nullptr);
    m_map->show();
    if (!QTest::qWaitForWindowExposed(m_map.get()))
        return false;
    // Renders a frame at once, so that what painting sets up can be checked without waiting for
    // the repaint timer.
    m_map->grabFramebuffer();
    return true;
}

// The map goes before the scenario is closed, so no repaint can run over a closed one. The plain
// scenario pointer is cleared afterwards because nothing else would reset it.
void TestNavigationMap::cleanup()
{
    m_map.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_scene = nullptr;
}

// The distance follows from the longer side: 3000 / 2 / tan(30 degrees) = 2598.0762, whichever way
// the terrain lies. An empty terrain gives distance 0 and, from that, scale 0.
void TestNavigationMap::viewDistanceAndMarkerScale_data()
{
    QTest::addColumn<QRectF>("terrain");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("scale");
    QTest::newRow("wide") << QRectF(0, 0, 3000, 1000) << 2598.0762 << 2.0000;
    QTest::newRow("tall") << QRectF(0, 0, 1000, 3000) << 2598.0762 << 2.0000;
    // A rectangle given with its corners swapped has negative sides.
    QTest::newRow("negative sides") << QRectF(3000, 1000, -3000, -1000) << 2598.0762 << 2.0000;
    QTest::newRow("empty") << QRectF() << 0.0 << 0.0;
}

void TestNavigationMap::viewDistanceAndMarkerScale()
{
    QFETCH(QRectF, terrain);
    QFETCH(double, distance);
    QFETCH(double, scale);
    const double d = SPlanarView::viewDistanceFor(terrain);
    QVERIFY2(std::abs(d - distance) < 1e-3, qPrintable(QString::number(d, 'f', 6)));
    QVERIFY(std::abs(SPlanarView::markerScaleFor(d) - scale) < 1e-4);
}

// While tracking, the marker stands at the look point plus 1.2 times the eye's offset from the
// look-at: (0, -30, 40) becomes (0, -36, 48), 60 long instead of 50. If the node is gone, the old
// look-at serves as the look point. Without tracking, the eye and look-at come back unchanged.
void TestNavigationMap::markerAndLookPoint_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<SVector3>("marker");
    QTest::addColumn<SVector3>("look");
    // Eye (0, -30, 40) over look-at (0, 0, 0): 50 apart; the node at
    // (100, 100, 0).
    QTest::newRow("not tracking") << false << false << SVector3(0, -30, 40) << SVector3(0, 0, 0);
    QTest::newRow("tracked node") << true << true << SVector3(100, 100 - 36, 48) << SVector3(100, 100, 0);
    QTest::newRow("tracked node gone") << true << false << SVector3(0, -36, 48) << SVector3(0, 0, 0);
}

void TestNavigationMap::markerAndLookPoint()
{
    QFETCH(bool, tracking);
    QFETCH(bool, exists);
    QFETCH(SVector3, marker);
    QFETCH(SVector3, look);
    const SVector3 node(100, 100, 0);
    SVector3 m;
    SVector3 l;
    SPlanarView::markerAndLook(SVector3(0, -30, 40), SVector3(0, 0, 0), tracking, exists ? &node : nullptr, m, l);
    QVERIFY2(samePoint(m, marker), qPrintable(QStringLiteral("%1 %2 %3").arg(m.x).arg(m.y).arg(m.z)));
    QVERIFY(samePoint(l, look));
}

void TestNavigationMap::nothingWithoutScenario()
{
    // init skips this test, so a scenario left open would have to be closed here before the map is
    // opened.
    KelioTest::closeAll();
    QVERIFY(!SVisualizerApp::instance()->currentScenario());
    QVERIFY(openMap());
    QVERIFY(!m_map->hasMarkerTexture());
    QCOMPARE(m_map->viewDistance(), 0.0);
    QVERIFY(m_map->paintedLabels().isEmpty());
    // Nothing to hit, and nothing to drag.
    QTest::mousePress(m_map.get(), Qt::LeftButton, {}, QPoint(128, 128));
    QVERIFY(!m_map->isDragging());
}

void TestNavigationMap::timerRunsOnlyWhileShown()
{
    // mapPixel relies on this size for its centre at 128.
    QCOMPARE(m_map->size(), QSize(256, 256));
    QVERIFY(m_map->hasMarkerTexture());
    QVERIFY(m_map->isRepaintTimerActive());
    m_map->hide();
    QVERIFY(!m_map->isRepaintTimerActive());
    m_map->show();
    QVERIFY(m_map->isRepaintTimerActive());
}

// The press alone already moves the camera; the moves that follow shift eye and look-at by the
// same amount, so the view direction stays the same during the drag.
void TestNavigationMap::dragOnMarkerPansCamera()
{
    const double d = m_map->viewDistance();
    QVERIFY(std::abs(d - 2598.0762) < 1e-3);
    const QPoint onMarker = mapPixel(d, 300, 200, 2);
    // The new look-at is the ground point below the eye, (300, 200, 0), not the old look-at at y =
    // 400. The eye stands 2 units off in y, so the line of sight is not quite parallel to the z
    // axis.
    QTest::mousePress(m_map.get(), Qt::LeftButton, {}, onMarker);
    QVERIFY(m_map->isDragging());
    SCamera &camera = m_scene->camera();
    // Straight down from 400 over the point below the former eye.
    QVERIFY(samePoint(camera.position(), SVector3(300, 198, 400)));
    QVERIFY(samePoint(camera.lookAt(), SVector3(300, 200, 0)));

    // The drag's own tangent of half the field of view, a hair below 30
    // degrees.
    const double k = 2.0 * std::tan(0.5235987711485907) * d / 256.0;
    // The tolerance is tight enough to tell the two angles apart: with exactly 30 degrees k would
    // differ by about 1.2e-7.
    QVERIFY(std::abs(m_map->pixelScaleX() - k) < 1e-9);
    QVERIFY(std::abs(m_map->pixelScaleY() - k) < 1e-9);
    // One pixel is worth k, about 11.72 scene units, so 10 pixels shift the camera by about 117.2.
    // Moving down the map lowers the scene's y.
    sendMove(m_map.get(), onMarker + QPoint(10, 10), Qt::LeftButton);
    QVERIFY(samePoint(camera.lookAt(), SVector3(300 + 10 * k, 200 - 10 * k, 0)));
    QVERIFY(samePoint(camera.position(), SVector3(300 + 10 * k, 198 - 10 * k, 400)));

    QTest::mouseRelease(m_map.get(), Qt::LeftButton, {}, onMarker + QPoint(10, 10));
    QVERIFY(!m_map->isDragging());
    // Once the button is released, a further move must leave the camera where the drag ended.
    sendMove(m_map.get(), onMarker + QPoint(40, 40), Qt::NoButton);
    QVERIFY(samePoint(camera.lookAt(), SVector3(300 + 10 * k, 200 - 10 * k, 0)));
}

void TestNavigationMap::pressBesideMarkerMovesNothing()
{
    SCamera &camera = m_scene->camera();
    // Far from the marker, which stands near pixel (154, 111). The move that follows still holds
    // the left button, so it is the missed press that prevents panning.
    QTest::mousePress(m_map.get(), Qt::LeftButton, {}, QPoint(20, 230));
    QVERIFY(!m_map->isDragging());
    sendMove(m_map.get(), QPoint(60, 200), Qt::LeftButton);
    QVERIFY(samePoint(camera.position(), SVector3(300, 200, 500)));
    QVERIFY(samePoint(camera.lookAt(), SVector3(300, 400, 0)));
    QTest::mouseRelease(m_map.get(), Qt::LeftButton, {}, QPoint(60, 200));
}

void TestNavigationMap::labelsForModelNodesAndSubnets()
{
    // The node gives the label its id, and the object gives the scene something to draw. The
    // object is handed to the scene and not deleted here.
    const auto addNode = [this](const SVector3 &at, int resourceKind) {
        SNode3D *node = KelioTest::addDevice(m_scenario);
        node->setDisplayPosition(at.x, at.y, at.z);
        auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::green, true, 8,
                                          resourceKind, node->id(), QStringLiteral("model"));
        m_scene->appendObject(object);
        object->setComponent(node);
        return node;
    };
    const auto addSubnet = [this](const SVector3 &at, int resourceKind) {
        m_scene->appendObject(new SSubnetObject(at, SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, resourceKind,
                                                0, QStringLiteral("subnet")));
    };
    SNode3D *model = addNode(SVector3(-600, 100, 0), 6);
    addNode(SVector3(0, 0, 0), 5); // an icon: no label
    addSubnet(SVector3(200, -100, 0), 9);
    addSubnet(SVector3(400, 300, 0), 8);
    SNode3D *later = addNode(SVector3(-200, -300, 0), 7);
    // The 0 matches the one passed to both subnet objects, so their labels have the same text.
    const QString subnet = QStringLiteral("Subnet ") + m_scenario->subnetAddressText(0);

    // Paints a fresh frame before reading, since the label list reflects the last paint and not
    // the current settings.
    const auto painted = [this] {
        m_map->grabFramebuffer();
        QStringList texts;
        for (const SQueuedLabel &label : m_map->paintedLabels())
            texts << label.text;
        return texts;
    };
    m_scenario->guiStates()->setShowWirelessSubnets(false);
    // Labels come in the order the objects were appended. Both subnets have the same text, so it
    // is the count that shows one of them dropping out while wireless subnets are hidden.
    QCOMPARE(painted(), (QStringList{QString::number(model->id()), subnet, QString::number(later->id())}));
    m_scenario->guiStates()->setShowWirelessSubnets(true);
    QCOMPARE(painted(),
             (QStringList{QString::number(model->id()), subnet, subnet, QString::number(later->id())}));

    const SQueuedLabel first = m_map->paintedLabels().first();
    // The label is anchored 15 above the node's ground point. The exact column is about 76.5, so
    // rounding and cutting give 77 and 76; hence the tolerance of one pixel.
    const QPoint at = mapPixel(m_map->viewDistance(), -600, 100, 15);
    QVERIFY2(std::abs(first.x - at.x()) <= 1 && std::abs(first.y - at.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(first.x).arg(first.y)));
    QCOMPARE(first.color, QColor(0, 255, 0));
    QVERIFY(first.font);
    QCOMPARE(first.font->family(), QStringLiteral("Times"));
    QCOMPARE(first.font->pointSize(), 9);
    QVERIFY(first.font->bold());
    QVERIFY(first.font->italic());
}

// Uses the same pixel as the drag test, so the hand cursor appears where a press would grab the
// marker. Leaving the marker has to bring the arrow back.
void TestNavigationMap::hoverCursorOverMarker()
{
    const QPoint onMarker = mapPixel(m_map->viewDistance(), 300, 200, 2);
    sendHover(m_map.get(), onMarker);
    QCOMPARE(m_map->cursor().shape(), Qt::PointingHandCursor);
    sendHover(m_map.get(), QPoint(20, 230));
    QCOMPARE(m_map->cursor().shape(), Qt::ArrowCursor);
}

void TestNavigationMap::markerPictureReadsRightWayRound()
{
    QImage picture(SVisualizerApp::locateResourceFile(QStringLiteral("nav.bmp")));
    QVERIFY(!picture.isNull());
    // As the map shows it: s from 1 at the left, t from 0 at the top over
    // rows the loader turns bottom-up; the file is turned half round.
    const QImage shown = picture.mirrored(true, true);
    const int w = shown.width();
    const int h = shown.height();
    // Loose thresholds, so that shades of the colour pass while white or grey, with all channels
    // alike, do not.
    const auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; };
    const auto blue = [](QRgb c) { return qBlue(c) > 120 && qRed(c) < 80; };
    // This point and the next one swap places under a half turn. A picture shown the wrong way
    // round would therefore fail both checks.
    QVERIFY(red(shown.pixel(w / 5, h / 5)));
    QVERIFY(!red(shown.pixel(w - 1 - w / 5, h - 1 - h / 5)));
    // The arrow points right: its head is wide near the middle, its tail
    // end on the left is only a shaft.
    QVERIFY(blue(shown.pixel(w * 62 / 100, h / 2 - 16)));
    // Sixteen rows above the middle line lies outside the shaft but inside the head. The offset is
    // in pixels and does not scale with the picture.
    QVERIFY(!blue(shown.pixel(w * 25 / 100, h / 2 - 16)));
}

void TestNavigationMap::toggleShowsMapAndLooksDown()
{
    // Drops the fixture's own map, so that the one tested is the one the toolbar handler opens.
    m_map.reset();
    auto split = std::make_unique<SSplitViewWidget>();
    split->resize(800, 600);
    // The split view stays owned by this test. The hierarchy and the GUI get plain pointers, which
    // are reset at the end, before it is destroyed.
    m_scenario->rootHierarchy()->setSplitView(split.get());
    split->changeView(3);
    split->show();
    QVERIFY(QTest::qWaitForWindowExposed(split.get()));
    S3DGui *gui = SVisualizerApp::instance()->gui();
    gui->setCurrentSplitView(split.get());
    SGuiStates *states = m_scenario->guiStates();

    // The same call shows the map and, made again below, hides it; the state flag, the frame and
    // the repaint timer have to follow together.
    SViewTBEventHandler::instance()->planarViewClicked();
    QVERIFY(states->isPlanarViewShown());
    // Guarded: hiding the map closes its view.
    QPointer<QWidget> frame = gui->planarViewFrame();
    QVERIFY(frame && frame->isVisible());
    QPointer<SPlanarView> map = frame->findChild<SPlanarView *>();
    QVERIFY(map);
    QVERIFY(map->isRepaintTimerActive());
    // Straight down from 400 over the former look-at point.
    QVERIFY(samePoint(m_scene->camera().position(), SVector3(300, 398, 400)));
    // Opening the map keeps the look-at, unlike a press on the marker, which moves it below the
    // eye.
    QVERIFY(samePoint(m_scene->camera().lookAt(), SVector3(300, 400, 0)));

    SViewTBEventHandler::instance()->planarViewClicked();
    QVERIFY(!states->isPlanarViewShown());
    // Hiding may destroy the frame or merely hide it; both count, and the guarded pointer makes
    // the check possible either way.
    QVERIFY(!frame || !frame->isVisible());
    QVERIFY(!map || !map->isRepaintTimerActive());

    gui->closePlanarView();
    gui->setCurrentSplitView(nullptr);
    m_scenario->rootHierarchy()->setSplitView(nullptr);
}

// Written out instead of using QTEST_MAIN because the OpenGL preparation has to come before the
// application object is constructed. The test object is declared after the application and so is
// destroyed before it, as any widget it still owns requires.
int main(int argc, char **argv)
{
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestNavigationMap test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_navigationmap.moc"
