// Placing elements on the canvas and drawing links with the mouse: what a
// press makes for each armed tool, the constrained-hierarchy rectangle and
// its refusals, the rubber-band line across nested hierarchies, and the
// links, applications, weather patterns and waypoints the scene creates.

#include "Visualizer/SCanvasFixture.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

// Lets the data tables below hold SVector3 columns, because QTest::addColumn and QFETCH pass
// values through the Qt meta-type system. The macro specialises a Qt template, so it must stay at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(SVector3)

using CanvasTest::Canvas;

namespace {

// Counts on instead of stopping at the first match, so a line that was added twice shows as 2 and
// not as present. The cast gives null for drawings of other kinds, which are passed over.
int rubberBands(const S3DScene *scene)
{
    int count = 0;
    for (S3DObject *object : scene->objects()) {
        auto *link = qobject_cast<SLinkObject *>(object);
        if (link && link->isRubberBand())
            ++count;
    }
    return count;
}

// Returns the first line in drawing order, or null when the scene has none. A second line would go
// unnoticed here, so tests that care about duplicates compare rubberBands as well.
SLinkObject *rubberBandOf(const S3DScene *scene)
{
    for (S3DObject *object : scene->objects()) {
        auto *link = qobject_cast<SLinkObject *>(object);
        if (link && link->isRubberBand())
            return link;
    }
    return nullptr;
}

// Everything the press can have made, counted by kind.
QList<int> elementCounts(S3DVisualizerScenario *scenario)
{
    // The order is fixed: it has to match the "made" column of canvasPress_data, which is compared
    // position by position. The casts are needed because size() may be wider than int, and brace
    // initialisation refuses a narrowing conversion.
    return {int(scenario->nodes().size()), int(scenario->switches().size()), int(scenario->hierarchies().size()),
            int(scenario->annotations().size()), int(scenario->applicationLinks().size())};
}

// Hands the press straight to the scene, without a view. The scene point and the element under the
// cursor are given separately, so the pixel position in the event stays (10, 10) whatever point is
// tested.
void pressAt(S3DScene *scene, Qt::MouseButton button, const SVector3 &at, SAbstractComponent *underCursor = nullptr)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
    scene->buildContextMenu(at, &event, underCursor);
}

// The link that joins the two, in either direction; null when none.
SLink3D *linkBetween(S3DVisualizerScenario *scenario, SAbstractComponent *a, SAbstractComponent *b)
{
    // Both ends are compared by pointer, so two devices that are only joined through a third
    // element do not count. bgpLinks depends on this: a and b are each linked to a hub there, and
    // still have no link between them.
    for (SLink3D *link : scenario->links())
        if ((link->source() == a && link->destination() == b) || (link->source() == b && link->destination() == a))
            return link;
    return nullptr;
}

// Builds a nested hierarchy, registers it and gives it a scene without opening a window for it.
// The tests call scene() on the result at once, so createScene has to have run before it is
// returned.
SHierarchy *addChildHierarchy(S3DVisualizerScenario *scenario, SHierarchy *parent)
{
    auto *child = new SHierarchy(-1, scenario, parent);
    scenario->addHierarchy(child);
    child->createScene();
    return child;
}

// Registers the device with the scenario directly instead of going through a scene's placeNode, so
// the caller chooses the hierarchy and gives no position.
SNode3D *addDeviceIn(S3DVisualizerScenario *scenario, SHierarchy *hierarchy)
{
    auto *device = new SNode3D(0, hierarchy);
    scenario->addNode(device);
    return device;
}

} // namespace

// QtTest calls init and cleanup around each test function, and around each row of those with a
// _data partner, so every row starts from a newly opened, unmodified scenario. The helpers read
// through m_canvas on each call and keep no pointers of their own from one test to the next.
class TestCanvasPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placementOperations();
    void canvasPress_data();
    void canvasPress();
    void constrainedRectangle_data();
    void constrainedRectangle();
    void rubberBandRefusals_data();
    void rubberBandRefusals();
    void linkDragMakesOneLink();
    void linkDraggedWithTheMouse();
    void linkDragAcrossNestedHierarchies();
    void refusedApplicationKeepsDrawings();
    void bgpLinks();
    void linkToSubnetMemberOnlyOnce();
    void httpServerApplications();
    void weatherPolygon_data();
    void weatherPolygon();
    void waypointPath();

private:
    S3DVisualizerScenario *scenario() const { return m_canvas.scenario; }
    SHierarchy *root() const { return m_canvas.scenario->rootHierarchy(); }
    S3DScene *scene() const { return m_canvas.scene.data(); }
    // The tool, its item and the placing flag together make up an armed tool. Code that needs an
    // unarmed one calls this first and then clears the flag, as canvasPress does.
    void arm(const QString &tool, const QString &item)
    {
        SGuiStates *states = m_canvas.states();
        states->setCurrentTool(tool);
        states->setCurrentToolsetItem(item);
        states->setPlacingComponent(true);
    }

    Canvas m_canvas;
    // Kept as a member because the root hierarchy is given a plain pointer to it, which must stay
    // valid until cleanup has put the fixture's own window back. It stays null for tests that use
    // the default window.
    std::unique_ptr<SSplitViewWidget> m_split;
};

void TestCanvasPlacement::initTestCase()
{
    // Static, so the temporary home lasts until the process ends. As an ordinary local it would be
    // destroyed when this function returns, before the first test has run.
    static KelioTest::TemporaryHome home;
    // Set before the first call to SVisualizerApp::instance(), so that anything read from the
    // variable while the application is built sees the stage directory.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
    // A real popup menu would wait for a user. The empty runner lets a press that leads to a
    // context menu return at once.
    S3DScene::setMenuRunner([](QMenu *, const QPoint &) {});
}

void TestCanvasPlacement::init()
{
    QVERIFY(m_canvas.open());
    // The starting point for the isModified checks: a scenario that opened as modified would make
    // them meaningless.
    QVERIFY(!scenario()->isModified());
}

void TestCanvasPlacement::cleanup()
{
    // The order matters. The root gets the fixture's window back before the split view is
    // destroyed, so it never holds a pointer to a deleted widget, and the canvas closes last
    // because root() is reached through its scenario.
    if (m_split) {
        root()->setSplitView(m_canvas.rootWindow.get());
        m_split.reset();
    }
    m_canvas.close();
}

void TestCanvasPlacement::placementOperations()
{
    S3DScene *s = scene();
    const int objectsBefore = s->objectCount();

    SNode3D *fresh = s->placeNode(10, 20, 0, false, -1);
    QVERIFY(fresh);
    QVERIFY(fresh->id() > 0);
    // The last two arguments decide the identity. With false and -1 the scene picks a positive id
    // itself; with true and 7 the id is kept, and the node records NODE-PLACEMENT as FILE, a
    // variable the first node does not have.
    SNode3D *seven = s->placeNode(-10, 20, 0, true, 7);
    QCOMPARE(seven->id(), 7);
    QVERIFY(seven->joinsDefaultGroup());
    QString placement;
    QVERIFY(seven->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement));
    QCOMPARE(placement, QStringLiteral("FILE"));
    QVERIFY(!fresh->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement));
    QCOMPARE(seven->displayPosition(), SVector3(-10, 20, 0));
    QVERIFY(scenario()->nodes().contains(fresh) && scenario()->nodes().contains(seven));

    SNode3D *sw = s->placeSwitch(0, 0, 0, false, -1);
    // placeSwitch returns the base type SNode3D, so the checked cast comes first and makes the
    // static_cast on the next line valid.
    QVERIFY(qobject_cast<SSwitch3D *>(sw));
    QVERIFY(scenario()->switches().contains(static_cast<SSwitch3D *>(sw)));
    QCOMPARE(s->placeAtmDevice(0, 5, 0, false, -1)->type(), SComponentKind::AtmDevice);

    SNode3D *satellite = s->placeSatellite(30, 40, 0, false);
    QVERIFY(qobject_cast<SSatellite *>(satellite));
    // The z passed in was 0. The height comes from placeSatellite itself, as does the MAC-PROTOCOL
    // value read below.
    QCOMPARE(satellite->absolutePosition().z, 3.5786e7);
    QString mac;
    QVERIFY(satellite->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, mac));
    QCOMPARE(mac, QStringLiteral("SATCOM"));

    SAnnotation *note = s->placeAnnotation(5, 5, 0);
    QVERIFY(scenario()->annotations().contains(note));

    // placeHierarchy takes only a position. The model comes from the tool state, so the detail
    // must be set before the call; it comes back below as the ModelName variable.
    m_canvas.states()->setCurrentToolsetItem(QStringLiteral("Hierarchy"));
    m_canvas.states()->setCurrentToolsetItemDetail(QStringLiteral("Tank Platoon"));
    SHierarchy *h = s->placeHierarchy(1, 2, 0);
    QVERIFY(h && scenario()->hierarchies().contains(h));
    QCOMPARE(h->parentHierarchy(), root());
    QString model;
    QVERIFY(h->getVariable(QStringLiteral("ModelName"), 0, model));
    QCOMPARE(model, QStringLiteral("Tank Platoon"));

    // Every element has its drawing, each pointing at it; the callers
    // repaint and mark the scenario modified, not the placement itself.
    QCOMPARE(s->objectCount(), objectsBefore + 7);
    // Six elements are looked up although seven drawings were added. The ATM device was placed
    // without keeping its pointer, so only the count above covers it. The type name in the message
    // tells which lookup failed.
    for (SAbstractComponent *element : QList<SAbstractComponent *>{fresh, seven, sw, satellite, note, h}) {
        int index = -1;
        QVERIFY2(s->findObjectForComponent(element, index), qPrintable(element->typeName()));
    }
}

// tool, item, button, point, root size (100 leaves the point outside), the
// split view's layout code (-1 none), what is made and where.
void TestCanvasPlacement::canvasPress_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("button");
    QTest::addColumn<SVector3>("point");
    QTest::addColumn<double>("rootSize");
    QTest::addColumn<int>("viewCode");
    QTest::addColumn<QList<int>>("made"); // nodes, switches, hierarchies, annotations, applications
    // Display coordinates. Rows that make nothing leave it at the default vector, because the test
    // returns before reading it.
    QTest::addColumn<SVector3>("at");

    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const SVector3 p(30, 40, 0);
    // Display coordinates are scenario ones less half the root's size. In a root of 100 this point
    // is (-20, -20) in the scenario, outside the bounds; in a root of 200 it would be (30, 30) and
    // inside. The size column therefore decides these rows as much as the point does.
    const SVector3 outside(-70, -70, 0);
    const QList<int> none{0, 0, 0, 0, 0};
    const QList<int> node{1, 0, 0, 0, 0};
    QTest::newRow("device") << "Devices" << "Device" << true << left << p << 200.0 << -1 << node << p;
    QTest::newRow("device outside") << "Devices" << "Device" << true << left << outside << 100.0 << -1 << none
                                    << SVector3();
    // This row and the next repeat the first one with a single condition changed, the placing flag
    // here and the mouse button there, so each shows that its condition alone stops the placement.
    QTest::newRow("device, not armed") << "Devices" << "Device" << false << left << p << 200.0 << -1 << none
                                       << SVector3();
    QTest::newRow("device, right button") << "Devices" << "Device" << true << right << p << 200.0 << -1 << none
                                          << SVector3();
    QTest::newRow("switch") << "Network Components" << "Switch" << true << left << p << 200.0 << -1
                            << QList<int>{0, 1, 0, 0, 0} << p;
    // ATM devices and satellites are counted among the nodes; only a switch has a list of its own.
    // That is why these two rows expect the same counts as a plain device.
    QTest::newRow("ATM") << "Network Components" << "ATM" << true << left << p << 200.0 << -1 << node << p;
    QTest::newRow("satellite") << "Network Components" << "Satellite" << true << left << p << 200.0 << -1 << node
                               << p;
    QTest::newRow("hierarchy") << "Network Components" << "Hierarchy" << true << left << p << 200.0 << -1
                               << QList<int>{0, 0, 1, 0, 0} << p;
    // The tool is known, armed and pressed inside the root, so the item name alone is what makes
    // the press do nothing.
    QTest::newRow("unknown item") << "Devices" << "Toaster" << true << left << p << 200.0 << -1 << none
                                  << SVector3();
    QTest::newRow("select tool") << "Select" << "Select" << true << left << p << 200.0 << -1 << none << SVector3();
    QTest::newRow("annotation") << "Other Components" << "Annotation" << true << left << p << 200.0 << -1
                                << QList<int>{0, 0, 0, 1, 0} << p;
    QTest::newRow("annotation outside") << "Other Components" << "Annotation" << true << left << outside << 100.0
                                        << -1 << none << SVector3();
    // A lone side view cannot show one coordinate: the scenario origin's
    // (display -100 in a root of 200) stands in for it.
    QTest::newRow("left view alone") << "Devices" << "Device" << true << left << p << 200.0 << 1 << node
                                     << SVector3(-100, 40, 0);
    // Code 2 keeps x and replaces y, the mirror of the row above: the press at (30, 40) lands at
    // (30, -100). With code 4 below, both coordinates are kept as pressed.
    QTest::newRow("top view alone") << "Devices" << "Device" << true << left << p << 200.0 << 2 << node
                                    << SVector3(30, -100, 0);
    QTest::newRow("all views") << "Devices" << "Device" << true << left << p << 200.0 << 4 << node << p;
}

void TestCanvasPlacement::canvasPress()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QFETCH(bool, armed);
    QFETCH(int, button);
    QFETCH(SVector3, point);
    QFETCH(double, rootSize);
    QFETCH(int, viewCode);
    QFETCH(QList<int>, made);
    QFETCH(SVector3, at);

    root()->setBounds(0, 0, rootSize, rootSize);
    // Rows with -1 keep the window the fixture gave the root, so the split view is built only
    // where the layout matters.
    if (viewCode >= 0) {
        m_split = std::make_unique<SSplitViewWidget>();
        // Stand-ins keep the arrangement free of GL views.
        for (int slot : {0, 1, 2, 3})
            m_split->setView(slot, new QLabel);
        // All four slots are filled before the layout is chosen, and the root gets the split view
        // only once it is arranged, so the press meets the finished layout.
        m_split->changeView(viewCode);
        root()->setSplitView(m_split.get());
    }
    arm(tool, item);
    // Overrides the true that arm has just set, so it has to come after that call.
    m_canvas.states()->setPlacingComponent(armed);
    // Cleared after the bounds, the window and the tool are set, so a true flag later can only
    // come from the press.
    scenario()->setModified(false);
    const QList<int> before = elementCounts(scenario());
    const int objectsBefore = scene()->objectCount();

    pressAt(scene(), Qt::MouseButton(button), point);

    const QList<int> after = elementCounts(scenario());
    QList<int> difference;
    for (int i = 0; i < after.size(); ++i)
        difference.append(after.at(i) - before.at(i));
    // Comparing the whole list of differences also catches an element of the wrong kind. A switch
    // press must give {0, 1, 0, 0, 0}; an extra node beside the switch would fail it. Using
    // differences means the scenario need not start empty.
    QCOMPARE(difference, made);
    const bool something = made != QList<int>{0, 0, 0, 0, 0};
    // A press that makes nothing leaves the scenario as it was.
    QCOMPARE(scenario()->isModified(), something);
    QCOMPARE(scene()->objectCount() > objectsBefore, something);
    if (!something)
        return;
    // Drawings are appended, so the count from before the press is the index of the first new one:
    // with 5 drawings before, the new one is at index 5. The element is reached through its
    // drawing, which also proves that the two belong together.
    auto *element = qobject_cast<SAbstractPoint *>(scene()->objectAt(objectsBefore)->component());
    QVERIFY(element);
    QCOMPARE(element->displayPosition().x, at.x);
    QCOMPARE(element->displayPosition().y, at.y);
}

// Root (0, 0, 1000, 1000): display coordinates are scenario ones less 500.
void TestCanvasPlacement::constrainedRectangle_data()
{
    QTest::addColumn<SVector3>("start");
    QTest::addColumn<SVector3>("end");
    // An empty message marks a rectangle that must be accepted; any other text is the exact
    // wording of the one box expected.
    QTest::addColumn<QString>("message");

    const QString tooSmall = QStringLiteral(
        "Constrained hierarchy dimensions are too small, click and drag the mouse to create constrained hierarchy "
        "with desired dimensions.\n");
    // One side of zero length is enough for a refusal. Here the width is 0 and the height 150; in
    // the next row the height is 0 and the width 200.
    QTest::newRow("zero width") << SVector3(-100, -100, 0) << SVector3(-100, 50, 0) << tooSmall;
    QTest::newRow("zero height") << SVector3(-100, 50, 0) << SVector3(100, 50, 0) << tooSmall;
    // The start (400, 400) is (900, 900) in the scenario, and 200 more reaches 1100, past the
    // bound of 1000. The message gives scenario coordinates, not display ones.
    QTest::newRow("reaching outside")
        << SVector3(400, 400, 0) << SVector3(600, 600, 0)
        << QStringLiteral("The new hierarchy x,y=900,900 width,height=200,200\nis not completely inside the bounds "
                          "x,y=0,0 width,height=1000,1000");
    // Checks the number format as well: -600.25 + 500 gives -100.25 and 10.5 keeps its fraction,
    // while the whole number 500 is written without decimals.
    QTest::newRow("fractional numbers")
        << SVector3(-600.25, 0, 0) << SVector3(0, 10.5, 0)
        << QStringLiteral("The new hierarchy x,y=-100.25,500 width,height=600.25,10.5\nis not completely inside the "
                          "bounds x,y=0,0 width,height=1000,1000");
    // From -500 to 500 is 0 to 1000 in the scenario, exactly the root's own bounds, so touching
    // the edges counts as inside.
    QTest::newRow("edges inside") << SVector3(-500, -500, 0) << SVector3(500, 500, 0) << QString();
    QTest::newRow("dragged backwards") << SVector3(100, 200, 0) << SVector3(-100, -200, 0) << QString();
    // The size check looks for exactly zero, without a tolerance: a width of 1e-9 is still a
    // hierarchy.
    QTest::newRow("narrow but not empty") << SVector3(0, 0, 0) << SVector3(1e-9, 10, 0) << QString();
}

void TestCanvasPlacement::constrainedRectangle()
{
    QFETCH(SVector3, start);
    QFETCH(SVector3, end);
    QFETCH(QString, message);
    root()->setBounds(0, 0, 1000, 1000);
    scenario()->setModified(false);
    // Must exist before the placement is called, because the refusal's message box is read back
    // from it.
    KelioTest::BoxRecorder boxes;
    const qsizetype hierarchiesBefore = scenario()->hierarchies().size();
    const int objectsBefore = scene()->objectCount();

    scene()->placeConstrainedHierarchy(start, end);

    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        // A refusal must leave no trace: the same hierarchies, the same drawings and a scenario
        // that is still unmodified.
        QCOMPARE(scenario()->hierarchies().size(), hierarchiesBefore);
        QCOMPARE(scene()->objectCount(), objectsBefore);
        QVERIFY(!scenario()->isModified());
        return;
    }
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(scenario()->hierarchies().size(), hierarchiesBefore + 1);
    SHierarchy *made = scenario()->hierarchies().last();
    QVERIFY(made->isConstrained());
    QString constrained;
    QVERIFY(made->getVariable(QStringLiteral("CONSTRAINED"), 0, constrained));
    QCOMPARE(constrained, QStringLiteral("True"));
    // The corner is the smaller of each pair of coordinates, so the drag direction does not
    // matter. From (100, 200) to (-100, -200) gives x = -100 + 500 = 400, y = -200 + 500 = 300,
    // width 200 and height 400.
    const QRectF expected(std::min(start.x, end.x) + 500, std::min(start.y, end.y) + 500, std::abs(start.x - end.x),
                          std::abs(start.y - end.y));
    QVERIFY(std::abs(made->bounds().x() - expected.x()) < 1e-9 && std::abs(made->bounds().y() - expected.y()) < 1e-9);
    // Tighter than the tolerance for the position, because one row is only 1e-9 wide. A margin of
    // 1e-9 would let a width close to zero, or close to twice the right one, pass there.
    QVERIFY(std::abs(made->bounds().width() - expected.width()) < 1e-12);
    QVERIFY(std::abs(made->bounds().height() - expected.height()) < 1e-12);
    // A hierarchy's display position is its centre, not its corner, hence the midpoint of the
    // drag: (100, 200) and (-100, -200) give (0, 0).
    QVERIFY(std::abs(made->displayPosition().x - (start.x + end.x) / 2) < 1e-9);
    QVERIFY(std::abs(made->displayPosition().y - (start.y + end.y) / 2) < 1e-9);
    QCOMPARE(scene()->objectCount(), objectsBefore + 1);
    S3DObject *object = scene()->objectAt(objectsBefore);
    QCOMPARE(object->component(), made);
    QCOMPARE(object->kind(), 6);
    QVERIFY(scenario()->isModified());
}

// Where a line may not start: no rubber band, nothing selected.
void TestCanvasPlacement::rubberBandRefusals_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("start"); // "device", "switch", "hierarchy", "none"
    // When true, the root carries AS-SYSTEM = YES, which a BGP line needs in order to start.
    QTest::addColumn<bool>("asSystem");
    QTest::addColumn<bool>("band");

    QTest::newRow("device") << "Link" << "device" << false << true;
    QTest::newRow("switch") << "Link" << "switch" << false << true;
    QTest::newRow("hierarchy") << "Link" << "hierarchy" << false << false;
    QTest::newRow("nothing") << "Link" << "none" << false << false;
    QTest::newRow("BGP outside an AS") << "BGPLink" << "device" << false << false;
    // Being in an AS is not enough for BGP: the subnet is refused here, while the next row accepts
    // a subnet as the start of a plain link.
    QTest::newRow("BGP from a subnet") << "BGPLink" << "subnet" << true << false;
    QTest::newRow("subnet") << "Link" << "subnet" << false << true;
    QTest::newRow("BGP inside an AS") << "BGPLink" << "device" << true << true;
}

void TestCanvasPlacement::rubberBandRefusals()
{
    QFETCH(QString, item);
    QFETCH(QString, start);
    QFETCH(bool, asSystem);
    QFETCH(bool, band);
    KelioTest::BoxRecorder boxes;
    if (asSystem)
        root()->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"));
    arm(QStringLiteral("Links"), item);
    // Cleared first, so that a selection seen after the call was made by startLinkDrag. The flag
    // must then agree with whether a line was started.
    m_canvas.states()->setHasSelection(false);
    SAbstractComponent *element = nullptr;
    if (start == QLatin1String("device"))
        element = scene()->placeNode(0, 0, 0, false, -1);
    else if (start == QLatin1String("switch"))
        element = scene()->placeSwitch(0, 0, 0, false, -1);
    else if (start == QLatin1String("hierarchy"))
        element = scene()->placeHierarchy(0, 0, 0);
    else if (start == QLatin1String("subnet")) {
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, root());
        scenario()->addSubnet(subnet);
        element = subnet;
    }

    scene()->startLinkDrag(SVector3(3, 4, 0), element);
    QCOMPARE(rubberBands(scene()), band ? 1 : 0);
    QCOMPARE(m_canvas.states()->hasSelection(), band);
    if (!band)
        return;
    SLinkObject *line = rubberBandOf(scene());
    // The line belongs to the element it starts from, which is both its source and its component.
    // Its free end begins at the pressed point, not at the element's position.
    QCOMPARE(line->sourceNode(), element);
    QCOMPARE(line->point(), SVector3(3, 4, 0));
    QCOMPARE(line->component(), element);
    QCOMPARE(line->color(), QColor(Qt::black));
    // A second start replaces the line rather than adding one.
    scene()->startLinkDrag(SVector3(5, 6, 0), element);
    QCOMPARE(rubberBands(scene()), 1);
}

void TestCanvasPlacement::linkDragMakesOneLink()
{
    arm(QStringLiteral("Links"), QStringLiteral("Link"));
    SNode3D *a = scene()->placeNode(-50, 0, 0, false, -1);
    SNode3D *b = scene()->placeNode(50, 0, 0, false, -1);
    const int objects = scene()->objectCount();
    // Compared as a snapshot and not expected to be empty, since a placed device already has a
    // link to the hidden point-to-point subnet.
    const QList<SLink3D *> links = scenario()->links();
    scenario()->setModified(false);

    // Dropped on the start element or on nothing: only the line goes.
    for (SAbstractComponent *target : QList<SAbstractComponent *>{a, nullptr}) {
        scene()->startLinkDrag(SVector3(-50, 0, 0), a);
        // Called on the scene under the mouse, with the scene where the drag began as the last
        // argument. Here both are the same; the nested tests pass different ones.
        scene()->dragLinkTo(SVector3(10, 10, 0), scene());
        QCOMPARE(rubberBandOf(scene())->point(), SVector3(10, 10, 0));
        scene()->finishLinkDrag(target, scene());
        QCOMPARE(scene()->objectCount(), objects);
        QCOMPARE(scenario()->links(), links);
        QVERIFY(!m_canvas.states()->hasSelection());
        QVERIFY(!scenario()->isModified());
    }

    scene()->startLinkDrag(SVector3(-50, 0, 0), a);
    scene()->dragLinkTo(SVector3(50, 0, 0), scene());
    scene()->finishLinkDrag(b, scene());
    QCOMPARE(rubberBands(scene()), 0);
    SLink3D *link = linkBetween(scenario(), a, b);
    QVERIFY(link);
    // linkBetween accepts either direction, so the source is checked separately: the link must run
    // from the element where the drag began.
    QCOMPARE(link->source(), a);
    QCOMPARE(link->hierarchy(), root());
    int index = -1;
    QVERIFY(scene()->findObjectForComponent(link, index));
    QVERIFY(scenario()->isModified());
    // Nothing may stay behind in the drag's own state either, or the next drag would start with
    // pieces of this one.
    QVERIFY(scene()->pendingLink().pieces.isEmpty());
}

// The whole gesture through a view: press on one device, drag, release on
// the other.
void TestCanvasPlacement::linkDraggedWithTheMouse()
{
    SNode3D *a = m_canvas.addNode(SVector3(-50, 0, 0));
    SNode3D *b = m_canvas.addNode(SVector3(50, 0, 0));
    SGuiStates *states = m_canvas.states();
    // Clears any mode left on before arming. In the other order it could undo what arm sets.
    states->clearToolModes();
    arm(QStringLiteral("Links"), QStringLiteral("Link"));
    QWidget *view = m_canvas.view.get();
    const QPoint from = Canvas::pixel(-50, 0);
    const QPoint to = Canvas::pixel(50, 0);

    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QCOMPARE(rubberBands(scene()), 1);
    // Built by hand to look like a drag: a move event has no button of its own, and the held left
    // button appears only in the buttons state.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    // Rounded, because going from scene to pixel and back need not return exactly 50.
    QCOMPARE(qRound(rubberBandOf(scene())->point().x), 50);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);

    QCOMPARE(rubberBands(scene()), 0);
    QVERIFY(linkBetween(scenario(), a, b));
    QVERIFY(!states->hasSelection());
}

void TestCanvasPlacement::linkDragAcrossNestedHierarchies()
{
    arm(QStringLiteral("Links"), QStringLiteral("Link"));
    // The tree is root > middle > inner, with aside as a second child of the root. The drag starts
    // in inner, so the path up to the root passes through middle and never through aside.
    SHierarchy *middle = addChildHierarchy(scenario(), root());
    SHierarchy *inner = addChildHierarchy(scenario(), middle);
    SHierarchy *aside = addChildHierarchy(scenario(), root());
    SNode3D *start = addDeviceIn(scenario(), inner);
    S3DScene *innerScene = inner->scene();
    S3DScene *middleScene = middle->scene();

    innerScene->startLinkDrag(SVector3(), start);
    // Into the root's window: one line in each scene from the inner
    // hierarchy up to the root, none beside the path.
    scene()->dragLinkTo(SVector3(7, 7, 0), innerScene);
    QCOMPARE(rubberBands(innerScene), 1);
    QCOMPARE(rubberBands(middleScene), 1);
    QCOMPARE(rubberBands(scene()), 1);
    QCOMPARE(rubberBands(aside->scene()), 0);
    // The scene where the drag began keeps the list of pieces, one each for inner, middle and
    // root, and can therefore clear lines that stand in other scenes.
    QCOMPARE(innerScene->pendingLink().pieces.size(), 3);
    // Again over the root: still one line there.
    scene()->dragLinkTo(SVector3(8, 8, 0), innerScene);
    QCOMPARE(rubberBands(scene()), 1);
    QCOMPARE(rubberBandOf(scene())->point(), SVector3(8, 8, 0));

    // Back over the middle window: its own line follows the mouse, the
    // root's stays where it was.
    middleScene->dragLinkTo(SVector3(-4, 2, 0), innerScene);
    QCOMPARE(rubberBandOf(middleScene)->point(), SVector3(-4, 2, 0));
    QCOMPARE(rubberBandOf(scene())->point(), SVector3(8, 8, 0));

    // Over a window beside the path: the line is re-spread, and that
    // window keeps none.
    aside->scene()->dragLinkTo(SVector3(1, 1, 0), innerScene);
    // While the mouse is over it, the side window does have a line of its own; the loop after the
    // drop checks that this one goes too.
    QCOMPARE(rubberBands(aside->scene()), 1);

    scene()->finishLinkDrag(nullptr, innerScene);
    for (SHierarchy *h : {root(), middle, inner, aside})
        QCOMPARE(rubberBands(h->scene()), 0);
    QVERIFY(innerScene->pendingLink().pieces.isEmpty());
    QVERIFY(!m_canvas.states()->hasSelection());

    // A window closed mid-drag takes its line out of the other windows.
    innerScene->startLinkDrag(SVector3(), start);
    scene()->dragLinkTo(SVector3(7, 7, 0), innerScene);
    QCOMPARE(rubberBands(scene()), 1);
    // Creating the scene anew takes the place of closing the window, and replaces the scene that
    // owned the drag. innerScene is not used after this; only the root's and the middle scene are
    // checked.
    inner->createScene();
    QCOMPARE(rubberBands(scene()), 0);
    QCOMPARE(rubberBands(middleScene), 0);
}

void TestCanvasPlacement::refusedApplicationKeepsDrawings()
{
    // With the hierarchy display off the line lives in the root's window
    // alone; a refused drop in a nested window must take nothing there.
    m_canvas.states()->setShowHierarchyDisplay(false);
    arm(QStringLiteral("Applications"), QStringLiteral("CBR"));
    SNode3D *device = scene()->placeNode(-20, 0, 0, false, -1);
    SHierarchy *nested = addChildHierarchy(scenario(), root());
    S3DScene *nestedScene = nested->scene();
    SNode3D *sw = nestedScene->placeSwitch(20, 0, 0, false, -1);
    // The lists themselves are kept, not just their sizes, so a drawing that was removed and
    // replaced by another would also be noticed.
    const QList<S3DObject *> rootDrawings = scene()->objects();
    const QList<S3DObject *> nestedDrawings = nestedScene->objects();
    // Without a drawing in the nested scene, the check that a refused drop takes nothing would
    // prove nothing.
    QVERIFY(!nestedDrawings.isEmpty());

    scene()->startLinkDrag(SVector3(), device);
    nestedScene->dragLinkTo(SVector3(20, 0, 0), scene());
    QCOMPARE(rubberBands(nestedScene), 0);
    QCOMPARE(rubberBands(scene()), 1);
    // The drop goes to the nested scene while the line stands in the root's. The switch is no
    // valid end for the application, so only the root's line may disappear.
    nestedScene->finishLinkDrag(sw, scene());
    QCOMPARE(nestedScene->objects(), nestedDrawings);
    QCOMPARE(scene()->objects(), rootDrawings);
    QVERIFY(scenario()->applicationLinks().isEmpty());

    // Between two devices the application is made and drawn as a line.
    SNode3D *other = scene()->placeNode(0, 30, 0, false, -1);
    const int drawings = scene()->objectCount();
    scene()->startLinkDrag(SVector3(), device);
    scene()->finishLinkDrag(other, scene());
    QCOMPARE(scenario()->applicationLinks().size(), 1);
    SAbstractLink *application = scenario()->applicationLinks().first();
    // The kind of application comes from the toolset item armed at the start of the test.
    QCOMPARE(application->propertyType(), QStringLiteral("CBR"));
    QCOMPARE(application->source(), device);
    QCOMPARE(application->destination(), other);
    QCOMPARE(scene()->objectCount(), drawings + 1);
    QCOMPARE(scene()->objects().last()->component(), application);
    QVERIFY(scenario()->isModified());
}

void TestCanvasPlacement::bgpLinks()
{
    root()->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"));
    SNode3D *a = scene()->placeNode(-20, 0, 0, false, -1);
    SNode3D *b = scene()->placeNode(20, 0, 0, false, -1);
    SNode3D *sw = scene()->placeSwitch(0, 20, 0, false, -1);
    KelioTest::BoxRecorder boxes;
    arm(QStringLiteral("Links"), QStringLiteral("BGPLink"));

    // A device whose only link is its place in the hidden point-to-point
    // subnet takes no BGP link, silently.
    scene()->startLinkDrag(SVector3(), a);
    scene()->finishLinkDrag(b, scene());
    QVERIFY(!linkBetween(scenario(), a, b));
    QVERIFY(boxes.boxes().isEmpty());

    SNode3D *hub = scene()->placeNode(0, -20, 0, false, -1);
    // createLink reads the current toolset item to decide what to make, so it is switched to plain
    // links while both devices are joined to the hub, then back to BGP. Those links are what later
    // lets a and b take a BGP link.
    m_canvas.states()->setCurrentToolsetItem(QStringLiteral("Link"));
    scene()->createLink(a, hub, false);
    scene()->createLink(b, hub, false);
    m_canvas.states()->setCurrentToolsetItem(QStringLiteral("BGPLink"));
    const QList<SLink3D *> links = scenario()->links();
    const int drawings = scene()->objectCount();

    scene()->startLinkDrag(SVector3(), a);
    scene()->createLink(a, sw, true);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("Error:  Cannot connect BGP link with Satellite, Switch or ATM device!"));
    QCOMPARE(scenario()->links(), links);
    // The line went, every element's drawing stayed, also when there was
    // no line to take.
    QCOMPARE(rubberBands(scene()), 0);
    QCOMPARE(scene()->objectCount(), drawings);
    // The same refusal with the switch as first end and no drag under way: a second box appears,
    // and no element loses its drawing.
    scene()->createLink(sw, b, false);
    QCOMPARE(boxes.boxes().size(), 2);
    QCOMPARE(scene()->objectCount(), drawings);

    scene()->startLinkDrag(SVector3(), a);
    scene()->finishLinkDrag(b, scene());
    SLink3D *bgp = linkBetween(scenario(), a, b);
    QVERIFY(bgp);
    QCOMPARE(bgp->type(), SComponentKind::BgpLink);
    QVERIFY(a->isLinkedTo(b));

    // Already linked: nothing more.
    const QList<SLink3D *> withBgp = scenario()->links();
    // The ends are swapped to show that an existing link counts in both directions. The box count
    // stays at the 2 from the switch refusals, so this refusal is silent.
    scene()->createLink(b, a, true);
    QCOMPARE(scenario()->links(), withBgp);
    QCOMPARE(boxes.boxes().size(), 2);
}

void TestCanvasPlacement::linkToSubnetMemberOnlyOnce()
{
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, root());
    scenario()->subnetAddressManager()->assignPointAddress(subnet);
    scenario()->addSubnet(subnet);
    SNode3D *device = scene()->placeNode(0, 0, 0, false, -1);
    KelioTest::BoxRecorder boxes;

    scene()->createLink(subnet, device, false);
    // Taken after the first link, which made the device a member. The two calls below, one in each
    // direction, must then change nothing and show no message.
    const QList<SLink3D *> links = scenario()->links();
    const int drawings = scene()->objectCount();
    QVERIFY(subnet->memberIds().contains(device->id()));

    scene()->createLink(subnet, device, false);
    scene()->createLink(device, subnet, true);
    QCOMPARE(scenario()->links(), links);
    QCOMPARE(scene()->objectCount(), drawings);
    QVERIFY(boxes.boxes().isEmpty());
}

void TestCanvasPlacement::httpServerApplications()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    SNode3D *node = scene()->placeNode(0, 0, 0, false, -1);
    SGuiStates *states = m_canvas.states();
    // Set to an unrelated item, so the checks can tell whether the call changed it: a success
    // switches it to HTTP-SINGLEHOST, a refusal leaves FTP in place.
    states->setCurrentToolsetItem(QStringLiteral("FTP"));

    QVERIFY(scene()->addHttpServerApplication(node));
    QCOMPARE(states->currentToolsetItem(), QStringLiteral("HTTP-SINGLEHOST"));
    QCOMPARE(scenario()->applicationLinks().size(), 1);
    // The two names differ by one letter: the toolset item is HTTP-SINGLEHOST, while the
    // application made from it has the type HTTPD-SINGLEHOST.
    QCOMPARE(scenario()->applicationLinks().first()->propertyType(), QStringLiteral("HTTPD-SINGLEHOST"));
    QCOMPARE(node->applicationLinks().size(), 1);

    // A second server on the same node is refused before it is built.
    states->setCurrentToolsetItem(QStringLiteral("FTP"));
    QVERIFY(!scene()->addHttpServerApplication(node));
    QCOMPARE(states->currentToolsetItem(), QStringLiteral("FTP"));

    const qsizetype logged = gui->errorLogMessages().size();
    const int drawings = scene()->objectCount();
    states->setCurrentToolsetItem(QStringLiteral("HTTPD-SINGLEHOST"));
    // Goes past addHttpServerApplication to show that createApplication refuses a second server by
    // itself. It reports through the error log, whose size is compared with the earlier one
    // because it may already hold messages.
    QVERIFY(!scene()->createApplication(node, nullptr, QString()));
    QCOMPARE(gui->errorLogMessages().size(), logged + 1);
    QCOMPARE(gui->errorLogMessages().last(), QStringLiteral("HTTPD already exists at node [%1]").arg(node->id()));
    QCOMPARE(scenario()->applicationLinks().size(), 1);
    QCOMPARE(node->applicationLinks().size(), 1);
    QCOMPARE(scene()->objectCount(), drawings);
    QCOMPARE(states->currentToolsetItem(), QStringLiteral("HTTPD-SINGLEHOST"));

    // A loopback application joins the node to itself and draws an icon.
    states->setCurrentToolsetItem(QStringLiteral("CBR"));
    scene()->createLoopbackApplication(node);
    // The server on the node does not stand in the way of another kind of application, so the
    // count goes from 1 to 2.
    QCOMPARE(scenario()->applicationLinks().size(), 2);
    SAbstractLink *loopback = scenario()->applicationLinks().last();
    QCOMPARE(loopback->source(), node);
    QCOMPARE(loopback->destination(), node);
    QCOMPARE(scene()->objectCount(), drawings + 1);
}

void TestCanvasPlacement::weatherPolygon_data()
{
    QTest::addColumn<QVector<SVector3>>("corners");
    QTest::addColumn<int>("kept"); // 0: no pattern

    QTest::newRow("repeated first corner") << QVector<SVector3>{{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}} << 3;
    // Four corners are entered, but dropping the repeats leaves (0, 0) and (5, 5). The minimum is
    // therefore tested after the repeats are removed, not on the number entered.
    QTest::newRow("two distinct corners") << QVector<SVector3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, 5, 0}} << 0;
    QTest::newRow("too few entered") << QVector<SVector3>{{0, 0, 0}, {5, 5, 0}} << 0;
    // (0, 0) appears twice with (5, 0) between, so all four corners are kept: only a corner equal
    // to its neighbour is dropped.
    QTest::newRow("repeat only next to itself")
        << QVector<SVector3>{{0, 0, 0}, {5, 0, 0}, {0, 0, 0}, {5, 5, 0}} << 4;
}

void TestCanvasPlacement::weatherPolygon()
{
    QFETCH(QVector<SVector3>, corners);
    QFETCH(int, kept);
    const qsizetype patterns = scenario()->weatherPatterns().size();
    const int drawings = scene()->objectCount();
    scene()->setDrawingPolygon(true);
    // polygonVertices returns a reference, so the corners are put in place directly instead of
    // being clicked one by one.
    scene()->polygonVertices() = corners;

    // Ending the polygon (the view losing focus) builds the pattern.
    scene()->finishPolygon();
    QVERIFY(!scene()->isDrawingPolygon());
    if (!kept) {
        QCOMPARE(scenario()->weatherPatterns().size(), patterns);
        QCOMPARE(scene()->objectCount(), drawings);
        return;
    }
    QCOMPARE(scenario()->weatherPatterns().size(), patterns + 1);
    SWeather3D *pattern = scenario()->weatherPatterns().last();
    QCOMPARE(pattern->points().size(), kept);
    QCOMPARE(pattern->hierarchy(), root());
    QCOMPARE(scene()->objectCount(), drawings + 1);
    S3DObject *object = scene()->objectAt(drawings);
    QCOMPARE(object->component(), pattern);
    // The drawing stays at the origin; where the pattern lies is given by its points alone.
    QCOMPARE(object->position(), SVector3());
}

void TestCanvasPlacement::waypointPath()
{
    SNode3D *node = scene()->placeNode(0, 0, 0, false, -1);
    // Starts and cancels a move first, so the path below is also shown to work after a cancelled
    // move.
    scene()->startMove(node);
    scene()->cancelMove();
    // As the "Mobility" press does: the element first, then the points.
    arm(QStringLiteral("Other Components"), QStringLiteral("Mobility"));
    pressAt(scene(), Qt::LeftButton, SVector3(0, 0, 0), node);
    QString mobility;
    QVERIFY(node->getVariable(QStringLiteral("MOBILITY"), 0, mobility));
    QCOMPARE(mobility, QStringLiteral("FILE"));
    // The press only chooses the element and sets its MOBILITY to FILE. It adds no waypoint
    // itself; those come from the calls below.
    QVERIFY(node->waypoints().isEmpty());

    const int drawings = scene()->objectCount();
    scene()->addWaypointAt(10, 0, 0);
    scene()->addWaypointAt(20, 5, 0);
    QCOMPARE(node->waypoints().size(), 2);
    QCOMPARE(node->waypoints().at(0)->timeText(), QStringLiteral("1"));
    QCOMPARE(node->waypoints().at(0)->timeUnit(), QStringLiteral("S"));
    QCOMPARE(node->waypoints().at(1)->timeText(), QStringLiteral("2"));
    // Edits the last waypoint to show how the next time is derived: one is added to the last
    // number and its unit is kept, so 2.5 M is followed by 3.5 M. Counting the waypoints would
    // have given 3.
    node->waypoints().at(1)->setTimeText(QStringLiteral("2.5"));
    node->waypoints().at(1)->setTimeUnit(QStringLiteral("M"));
    scene()->addWaypointAt(30, 5, 0);
    QCOMPARE(node->waypoints().at(2)->timeText(), QStringLiteral("3.5"));
    QCOMPARE(node->waypoints().at(2)->timeUnit(), QStringLiteral("M"));
    QCOMPARE(node->waypoints().at(2)->displayPosition().x, 30.0);
    // One drawing for each of the three waypoints.
    QCOMPARE(scene()->objectCount(), drawings + 3);

    // Without an element under the first press nothing starts.
    SNode3D *other = scene()->placeNode(40, 0, 0, false, -1);
    // Ends the path of the first node, so the point added next has no element to belong to and
    // must not attach itself to the newly placed one.
    scene()->cancelMove();
    scene()->addWaypointAt(5, 5, 0);
    QVERIFY(other->waypoints().isEmpty());
    QVERIFY(!scene()->isMovingPoint());
}

// Creates the application object and runs the slots. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCanvasPlacement)
#include "tst_canvasplacement.moc"
