// A flat view's mouse, wheel, keyboard and focus input under a real GL
// context: which tool a press leaves, what reaches the scene, the keys that
// switch tools, double clicks, hover keys and tool tips.

#include "Visualizer/SCanvasFixture.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SWaypointWizard.h"
#include "Wizards/SWeatherWizard.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QScopeGuard>
#include <QDoubleSpinBox>
#include <QDir>
#include <QSettings>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

// Needed for the SVector3 column in cursorCoordinates_data().
Q_DECLARE_METATYPE(SVector3)

using CanvasTest::Canvas;

namespace {

// Puts the modifiers last, unlike QTest, so that most presses can leave them out.
void press(QWidget *view, Qt::MouseButton button, const QPoint &at, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mousePress(view, button, modifiers, at);
}

void release(QWidget *view, Qt::MouseButton button, const QPoint &at)
{
    QTest::mouseRelease(view, button, {}, at);
}

// Delivers the move synchronously and with a chosen set of held buttons, without touching the real
// cursor. The event's own button is NoButton because no button changes during a move.
void sendMove(QWidget *view, const QPoint &at, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

// Returns whether the key was taken. A widget that does not use a key ignores the event, which
// leaves it unaccepted after the parents have been offered it.
bool sendKey(QWidget *view, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
    return event.isAccepted();
}

} // namespace

// Each row gets a newly opened canvas from init() and gives it back in cleanup(), so selection and
// scene contents do not carry over. What initTestCase() sets up, such as the visualizer instance
// and the menu runner, is shared by the whole run.
class TestViewInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void leavingPlacement_data();
    void leavingPlacement();
    void placementPress_data();
    void placementPress();
    void modifiersAtPress_data();
    void modifiersAtPress();
    void rightPressWhileDrawingWeather();
    void selectionPressStartsAreaOnlyOnEmptyCanvas();
    void lassoFirstPoint_data();
    void lassoFirstPoint();
    void pressReachesTheScene_data();
    void pressReachesTheScene();
    void keysSwitchTools_data();
    void keysSwitchTools();
    void keysWithoutSceneOrUnlisted();
    void openAndCloseKeysActOnTheHierarchyUnderTheCursor();
    void doubleClickOpensEditors_data();
    void doubleClickOpensEditors();
    void doubleClickOnSeveralSelected();
    void doubleClickLoopback();
    void hoverKeyInRunStates_data();
    void hoverKeyInRunStates();
    void hoverPicksOncePerPass();
    void annotationToolTips();
    void cursorCoordinates_data();
    void cursorCoordinates();
    void wheel_data();
    void wheel();
    void dragOntoAnotherView();
    void focusMakesTheHierarchyCurrent();

private:
    // One member for all slots, opened and closed around each row. Some slots close and reopen it
    // themselves to change what it was opened with.
    Canvas m_canvas;
};

void TestViewInput::initTestCase()
{
    // Static, so that it lives until the process ends and not just until this function returns.
    static KelioTest::TemporaryHome home;
    // Set before the visualizer instance is made below, so that anything reading the variable
    // during construction finds it.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // The visualizer registers its own resources when it is made; the
    // squares replace them afterwards.
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
    // Presses that open a context menu must not wait for a user.
    S3DScene::setMenuRunner([](QMenu *, const QPoint &) {});
}

void TestViewInput::init()
{
    // When this fails, QTest skips the slot, so the slots can use the canvas without checking it
    // again.
    QVERIFY(m_canvas.open());
}

void TestViewInput::cleanup()
{
    m_canvas.close();
}

void TestViewInput::cleanupTestCase()
{
    CanvasTest::unregisterSquares();
}

// ---- tool checks ----

void TestViewInput::leavingPlacement_data()
{
    // Overlaps of tool, toolset item, place and button, with the expected answer of
    // endsPlacementMode(). A right press ends placement, and so does a left press over an element,
    // unless the item is one that is meant for elements.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("overElement");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("ends");
    // The column is declared as int, and QTest insists on the exact type, so the enum values are
    // converted first.
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    QTest::newRow("devices, left on empty canvas") << "Devices" << "Router" << false << left << false;
    QTest::newRow("devices, right on empty canvas") << "Devices" << "Router" << false << right << true;
    QTest::newRow("devices, left over element") << "Devices" << "Router" << true << left << true;
    QTest::newRow("network components over element") << "Network Components" << "Hub" << true << left << true;
    // The item name X stands for any item without a special rule.
    QTest::newRow("other components over element") << "Other Components" << "X" << true << left << true;
    // Mobility and, in the next row, Weather keep their tool over an element, although their
    // toolsets otherwise end there.
    QTest::newRow("mobility over element") << "Devices" << "Mobility" << true << left << false;
    QTest::newRow("weather over element") << "Other Components" << "Weather" << true << left << false;
    // Links is not a placement tool, so even the right button does not end it.
    QTest::newRow("links, right on empty canvas") << "Links" << "Link" << false << right << false;
    QTest::newRow("selection over element") << "Select" << "Select" << true << left << false;
}

void TestViewInput::leavingPlacement()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QFETCH(bool, overElement);
    QFETCH(int, button);
    QFETCH(bool, ends);
    m_canvas.states()->setCurrentTool(tool);
    m_canvas.states()->setCurrentToolsetItem(item);
    // The hover key stands in for a pick: a non-empty key means that the cursor is over an
    // element.
    m_canvas.view->setHoverKey(overElement ? QStringLiteral("node 1") : QString());
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::MouseButton(button),
                      Qt::MouseButton(button), Qt::NoModifier);
    // The event goes to the predicate directly and never reaches the view, so only the decision is
    // examined. placementPress() covers its effect.
    QCOMPARE(m_canvas.view->endsPlacementMode(&event), ends);
}

// The last two columns are independent: a press can end placement and still go on to the scene.
void TestViewInput::placementPress_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("onNode");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("switchedToSelection");
    QTest::addColumn<bool>("sceneHandledPress");
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    QTest::newRow("left on empty canvas places") << "Router" << false << left << false << true;
    // The right press is used up by leaving the tool, and no context menu is built.
    QTest::newRow("right on empty canvas stops placing") << "Router" << false << right << true << false;
    // The tool switches first, and the same press then reaches the scene.
    QTest::newRow("left on a node stops placing") << "Router" << true << left << true << true;
    QTest::newRow("mobility on a node keeps placing") << "Mobility" << true << left << false << true;
}

void TestViewInput::placementPress()
{
    QFETCH(QString, item);
    QFETCH(bool, onNode);
    QFETCH(int, button);
    QFETCH(bool, switchedToSelection);
    QFETCH(bool, sceneHandledPress);
    m_canvas.addNode(SVector3(40, 40, 0));
    SGuiStates *states = m_canvas.states();
    states->clearToolModes();
    states->setCurrentTool(QStringLiteral("Devices"));
    states->setCurrentToolsetItem(item);
    // Arms placement after the other modes are cleared, so a later selection mode can only come
    // from the press.
    states->setPlacingComponent(true);

    // The node sits at (40, 40), and (-60, -60) is far enough away to hit nothing.
    const QPoint at = onNode ? Canvas::pixel(40, 40) : Canvas::pixel(-60, -60);
    press(m_canvas.view.get(), Qt::MouseButton(button), at);
    QCOMPARE(states->isSelectionMode(), switchedToSelection);
    QCOMPARE(states->currentTool() == QLatin1String("Selection"), switchedToSelection);
    // The recorded buildContextMenu call is the sign that the press went through to the scene, for
    // the left button too.
    QCOMPARE(m_canvas.entries().contains(QStringLiteral("buildContextMenu")), sceneHandledPress);
}

// Shift alone or Ctrl alone toggles. A combination does not, so the modifiers must be compared as
// a whole and not bit by bit.
void TestViewInput::modifiersAtPress_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("none") << int(Qt::NoModifier) << false;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << true;
    QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
    QTest::newRow("shift and ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
    QTest::newRow("shift and alt") << int(Qt::ShiftModifier | Qt::AltModifier) << false;
}

void TestViewInput::modifiersAtPress()
{
    QFETCH(int, modifiers);
    QFETCH(bool, toggles);
    press(m_canvas.view.get(), Qt::LeftButton, Canvas::pixel(0, 0), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_canvas.view->isModifierPressed(), toggles);
    QVERIFY(m_canvas.view->isMousePressed());
    // The release carries no modifiers and clears both flags, so a toggle lasts for one press.
    release(m_canvas.view.get(), Qt::LeftButton, Canvas::pixel(0, 0));
    QVERIFY(!m_canvas.view->isModifierPressed());
    QVERIFY(!m_canvas.view->isMousePressed());
}

void TestViewInput::rightPressWhileDrawingWeather()
{
    m_canvas.addNode(SVector3(0, 0, 0));
    // The weather tool is armed while its polygon is drawn.
    SGuiStates *states = m_canvas.states();
    states->clearToolModes();
    states->setCurrentTool(QStringLiteral("Other Components"));
    states->setCurrentToolsetItem(QStringLiteral("Weather"));
    states->setPlacingComponent(true);
    // While the polygon is open, the right press must change nothing: the node under it stays
    // unselected, the press is not recorded as held and the tool stays armed.
    m_canvas.scene->setDrawingPolygon(true);
    press(m_canvas.view.get(), Qt::RightButton, Canvas::pixel(0, 0));
    QVERIFY(!m_canvas.scene->objectAt(0)->isSelected());
    QVERIFY(!m_canvas.view->isMousePressed());
    QVERIFY(!states->isSelectionMode());

    // Otherwise the right press picks with the selection tool forced on
    // for that pick only.
    m_canvas.scene->setDrawingPolygon(false);
    // Links is a tool that would not select by itself, so the selection below can only come from
    // the forced tool.
    states->setCurrentTool(QStringLiteral("Links"));
    states->setPlacingComponent(false);
    press(m_canvas.view.get(), Qt::RightButton, Canvas::pixel(0, 0));
    QVERIFY(m_canvas.scene->objectAt(0)->isSelected());
    // The forced selection mode has to be gone again after the pick.
    QVERIFY(!states->isSelectionMode());
}

void TestViewInput::selectionPressStartsAreaOnlyOnEmptyCanvas()
{
    m_canvas.addNode(SVector3(40, 40, 0));
    // The node lies 5 pixels left of and above the press.
    const QPoint nearNode = Canvas::pixel(40, 40) + QPoint(5, 5);
    // The pick has some tolerance: a press 5 pixels off in both directions still hits the node.
    press(m_canvas.view.get(), Qt::LeftButton, nearNode);
    QVERIFY(!m_canvas.view->isAreaSelectPending());
    QVERIFY(m_canvas.scene->objectAt(0)->isSelected());
    // The anchor is the pressed pixel itself, not the node's centre.
    QCOMPARE(m_canvas.view->dragAnchor(), nearNode);
    release(m_canvas.view.get(), Qt::LeftButton, nearNode);

    press(m_canvas.view.get(), Qt::LeftButton, Canvas::pixel(-60, -60));
    // A press that hits nothing clears the selection and prepares an area selection.
    QVERIFY(m_canvas.view->isAreaSelectPending());
    QVERIFY(!m_canvas.scene->objectAt(0)->isSelected());
}

void TestViewInput::lassoFirstPoint_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectionKept");
    QTest::newRow("plain press clears the selection") << int(Qt::NoModifier) << false;
    QTest::newRow("shift keeps it") << int(Qt::ShiftModifier) << true;
}

void TestViewInput::lassoFirstPoint()
{
    QFETCH(int, modifiers);
    QFETCH(bool, selectionKept);
    m_canvas.addNode(SVector3(40, 40, 0));
    // Selected beforehand, so the row can tell whether the first lasso point clears the selection.
    m_canvas.scene->objectAt(0)->setSelected(true);
    m_canvas.states()->clearToolModes();
    m_canvas.states()->setLassoMode(true);
    press(m_canvas.view.get(), Qt::LeftButton, Canvas::pixel(-50, -30), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_canvas.scene->objectAt(0)->isSelected(), selectionKept);
    // The press has already stored the polygon's first corner, in world coordinates and before any
    // move.
    QCOMPARE(m_canvas.view->selectionPolygon().size(), 1);
    const SVector3 first = m_canvas.view->selectionPolygon().first();
    // Rounded because the way from pixel to world goes through floating point.
    QCOMPARE(qRound(first.x), -50);
    QCOMPARE(qRound(first.y), -30);
}

// The entry column is the name of the scene method expected to be recorded, empty for none;
// withNode tells whether the call names the node that was hit.
void TestViewInput::pressReachesTheScene_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("onNode");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("withNode");
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    QTest::newRow("design press") << 1 << "Select" << false << left << "buildContextMenu" << false;
    QTest::newRow("design right press on node") << 1 << "Select" << true << right << "buildContextMenu" << true;
    // Links and Applications start a link drag from a node and build no menu.
    QTest::newRow("links tool on node") << 1 << "Links" << true << left << "startLinkDrag" << true;
    QTest::newRow("applications tool on node") << 1 << "Applications" << true << left << "startLinkDrag" << true;
    // A link needs an element to start from, so empty canvas produces no call at all.
    QTest::newRow("links tool on empty canvas") << 1 << "Links" << false << left << "" << false;
    // Run states 3 and 4 get a menu of their own, for either button.
    QTest::newRow("run press on node") << 3 << "Select" << true << right << "buildRunContextMenu" << true;
    QTest::newRow("run state 4, empty canvas") << 4 << "Select" << false << left << "buildRunContextMenu" << false;
    // In run state 2 the press stays in the view, even on a node.
    QTest::newRow("run state 2 hands nothing on") << 2 << "Select" << true << right << "" << false;
}

void TestViewInput::pressReachesTheScene()
{
    QFETCH(int, runState);
    QFETCH(QString, tool);
    QFETCH(bool, onNode);
    QFETCH(int, button);
    QFETCH(QString, entry);
    QFETCH(bool, withNode);
    SNode3D *node = m_canvas.addNode(SVector3(40, 40, 0));
    m_canvas.states()->setRunState(runState);
    m_canvas.states()->setCurrentTool(tool);
    press(m_canvas.view.get(), Qt::MouseButton(button), onNode ? Canvas::pixel(40, 40) : Canvas::pixel(-60, -60));

    const QList<S3DScene::SViewEntryCall> &calls = m_canvas.scene->viewEntryCalls();
    // An empty entry means that no call may be recorded. The return is needed because
    // calls.first() below requires a non-empty list.
    if (entry.isEmpty()) {
        QVERIFY2(calls.isEmpty(), qPrintable(m_canvas.entries().join(QLatin1Char(','))));
        return;
    }
    // Compares the whole list, so a second call after the expected one fails as well.
    QCOMPARE(m_canvas.entries(), QStringList{entry});
    // Compares pointers: without a hit the call must not carry the node.
    QCOMPARE(calls.first().element.data() == node, withNode);
    QCOMPARE(qRound(calls.first().point.x), onNode ? 40 : -60);
    QCOMPARE(qRound(calls.first().point.y), onNode ? 40 : -60);
}

// ---- keys ----

void TestViewInput::keysSwitchTools_data()
{
    // Each key names one tool; S and Escape both lead back to selection.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("tool");
    QTest::newRow("A") << int(Qt::Key_A) << "AreaZoom";
    QTest::newRow("P") << int(Qt::Key_P) << "Pan";
    QTest::newRow("Z") << int(Qt::Key_Z) << "Zoom";
    QTest::newRow("S") << int(Qt::Key_S) << "Selection";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "Selection";
}

void TestViewInput::keysSwitchTools()
{
    QFETCH(int, key);
    QFETCH(QString, tool);
    SGuiStates *states = m_canvas.states();
    states->clearToolModes();
    // Rotation and placement are switched on first, so the key has to turn off what was active as
    // well as turn on its own mode.
    states->setRotateMode(true);
    states->setCurrentTool(QStringLiteral("Devices"));
    states->setPlacingComponent(true);
    QVERIFY(sendKey(m_canvas.view.get(), key));
    QCOMPARE(states->currentTool(), tool);
    QVERIFY(!states->isRotateMode());
    QVERIFY(!states->isPlacingComponent());
    // These four lines check that exactly one mode follows from the key and that the other three
    // are off.
    QCOMPARE(states->isAreaZoomMode(), key == Qt::Key_A);
    QCOMPARE(states->isPanMode(), key == Qt::Key_P);
    QCOMPARE(states->isZoomMode(), key == Qt::Key_Z);
    QCOMPARE(states->isSelectionMode(), key == Qt::Key_S || key == Qt::Key_Escape);
}

void TestViewInput::keysWithoutSceneOrUnlisted()
{
    // An unlisted key goes on to the parent.
    QVERIFY(!sendKey(m_canvas.view.get(), Qt::Key_X));
    // The refused key has not changed the tool.
    QVERIFY(m_canvas.states()->isSelectionMode());
    // P is a listed key, so the refusal here comes from the view having no scene.
    STestOrthoView bare;
    QVERIFY(!sendKey(&bare, Qt::Key_P));
}

// O and C act on what lies under the last known cursor position, not on the view that receives the
// key. The slot therefore sets that position in two ways, by a move and directly, and sends both
// keys to the same view.
void TestViewInput::openAndCloseKeysActOnTheHierarchyUnderTheCursor()
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    const QRectF bounds(60, 60, 40, 40);
    auto *nested = new SHierarchy(-1, m_canvas.scenario, root, &bounds);
    m_canvas.scenario->addHierarchy(nested);
    nested->setDisplayPosition(-40, -40, 0);
    // The hierarchy needs an object in the scene to be found under the cursor.
    m_canvas.addObject(nested, 17, nested->id());
    QWidget window;
    window.resize(50, 50);
    nested->setSplitView(&window);

    // The cursor is over the nested hierarchy's icon in this view.
    m_canvas.view->activateWindow();
    const QPoint at = Canvas::pixel(-40, -40);
    sendMove(m_canvas.view.get(), at);
    // The move stores its position globally for all views, and the keys look there.
    QCOMPARE(SBaseView::lastGlobalMousePos(), m_canvas.view->mapToGlobal(at));
    QVERIFY(sendKey(m_canvas.view.get(), Qt::Key_O));
    QVERIFY(window.isVisible());

    // Over a nested hierarchy's own view, C closes that hierarchy's window
    // and keeps it closed when the tab comes back.
    window.hide();
    // Showing the window again gives C something to close.
    window.show();
    // Declared before the view, so it is destroyed after it and the view does not outlive its
    // scene.
    auto nestedScene = std::make_unique<S3DScene>(nested);
    STestOrthoView nestedView(0);
    nestedView.resize(100, 100);
    // Placed beside the first view, so that a global point belongs to one view only.
    nestedView.move(m_canvas.view->geometry().right() + 40, 0);
    nestedView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nestedView));
    nestedView.setScene(nestedScene.get());
    // Puts the cursor into the middle of the nested view without sending it a move.
    SBaseView::setLastGlobalMousePos(nestedView.mapToGlobal(QPoint(50, 50)));
    QVERIFY(sendKey(m_canvas.view.get(), Qt::Key_C));
    QVERIFY(!window.isVisible());
    QVERIFY(!nested->reopensView());
    // Focus arrives through the event loop, hence the waiting form of the check.
    QTRY_VERIFY(nestedView.hasFocus());
    // Gives back a keyboard grab before the view goes away, so that later keys are not drawn to
    // it.
    nestedView.releaseKeyboard();
    // The window lives on this stack frame while the hierarchy was handed to the scenario, so the
    // pointer is cleared before it would dangle.
    nested->setSplitView(nullptr);
}

// ---- double clicks ----

void TestViewInput::doubleClickOpensEditors_data()
{
    // A hierarchy opens its window directly and records no scene call, which is why entry and
    // windowOpened are separate columns.
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("runState");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("windowOpened");
    QTest::newRow("a node") << "node" << 1 << "slotOpenPropertyDialogForSelectedComponents" << false;
    QTest::newRow("a weather pattern") << "weather" << 1 << "slotOpenWeatherEditor" << false;
    QTest::newRow("a waypoint") << "waypoint" << 1 << "slotOpenWaypointEditor" << false;
    QTest::newRow("a hierarchy") << "hierarchy" << 1 << "" << true;
    // Hierarchies still open during a run, while a node's editor does not.
    QTest::newRow("a hierarchy during a run") << "hierarchy" << 3 << "" << true;
    QTest::newRow("a node during a run") << "node" << 3 << "" << false;
    QTest::newRow("empty canvas") << "nothing" << 1 << "" << false;
}

void TestViewInput::doubleClickOpensEditors()
{
    QFETCH(QString, clicked);
    QFETCH(int, runState);
    QFETCH(QString, entry);
    QFETCH(bool, windowOpened);
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    const QRectF bounds(60, 60, 40, 40);
    auto *nested = new SHierarchy(-1, m_canvas.scenario, root, &bounds);
    m_canvas.scenario->addHierarchy(nested);
    QWidget window;
    nested->setSplitView(&window);
    // Holds the weather pattern or waypoint, which this function owns. The node and the nested
    // hierarchy are not deleted here.
    std::unique_ptr<SAbstractPoint> owned;
    if (clicked == QLatin1String("node")) {
        m_canvas.addNode(SVector3(40, 40, 0));
    } else if (clicked == QLatin1String("weather")) {
        owned = std::make_unique<SWeather3D>(root);
        m_canvas.addObject(owned.get(), 17, 50);
    } else if (clicked == QLatin1String("waypoint")) {
        owned = std::make_unique<SWayPoint>();
        owned->setHierarchy(root);
        m_canvas.addObject(owned.get(), 18, 51);
    } else if (clicked == QLatin1String("hierarchy")) {
        m_canvas.addObject(nested, 17, nested->id());
    }
    // Weather patterns, waypoints and hierarchies get their position here; a node already has one,
    // and the row for empty canvas adds nothing at this point.
    if (owned)
        owned->setDisplayPosition(40, 40, 0);
    else if (clicked == QLatin1String("hierarchy"))
        nested->setDisplayPosition(40, 40, 0);
    m_canvas.addNode(SVector3(-40, -40, 0)); // never clicked
    m_canvas.states()->setRunState(runState);

    // Without the catalogue the property dialog is refused with a box; the
    // weather and waypoint editors are answered at once.
    KelioTest::BoxRecorder boxes;
    // The editors are modal, so a runner that returns Rejected at once keeps the double click from
    // waiting for a user.
    SWeatherWizard::setRunner([](SWeatherWizard *) { return int(QDialog::Rejected); });
    SWaypointWizard::setRunner([](SWaypointWizard *) { return int(QDialog::Rejected); });
    // A failing QCOMPARE returns from the function early. The guard restores the default runners
    // on that path too, so the replacements do not leak into later slots.
    const auto answered = qScopeGuard([] {
        SWeatherWizard::setRunner({});
        SWaypointWizard::setRunner({});
    });
    const QPoint at = Canvas::pixel(40, 40);
    // Only the double-click event itself is sent, with no press before it, so any recorded entry
    // comes from the double-click handling.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(m_canvas.view->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_canvas.view.get(), &twice);
    // The slot the view reaches first; what it opens is the scene's work.
    QCOMPARE(m_canvas.entries().mid(0, 1), entry.isEmpty() ? QStringList() : QStringList{entry});
    QCOMPARE(window.isVisible(), windowOpened);
    nested->setSplitView(nullptr);
    // Empties the scene while the owned element still exists; otherwise the scene would hold a
    // pointer to a destroyed object.
    while (m_canvas.scene->objectCount() > 0)
        m_canvas.scene->removeObjectAt(0);
}

void TestViewInput::doubleClickOnSeveralSelected()
{
    m_canvas.addNode(SVector3(40, 40, 0));
    m_canvas.addNode(SVector3(-40, 40, 0));
    // Selects the node that is not clicked, so the selection has to grow from one to two.
    m_canvas.scene->objectAt(1)->setSelected(true);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(Canvas::pixel(40, 40)),
                      QPointF(m_canvas.view->mapToGlobal(Canvas::pixel(40, 40))), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    // Shift at the press adds the node to the selection.
    m_canvas.view->setModifierPressed(true);
    // Catches the box that the property dialog may raise, as in doubleClickOpensEditors().
    KelioTest::BoxRecorder boxes;
    QApplication::sendEvent(m_canvas.view.get(), &twice);
    QVERIFY(m_canvas.scene->objectAt(0)->isSelected() && m_canvas.scene->objectAt(1)->isSelected());
    // One call serves the whole selection; it is recorded once and first.
    QCOMPARE(m_canvas.entries().mid(0, 1), QStringList{QStringLiteral("slotOpenPropertyDialogForSelectedComponents")});
}

void TestViewInput::doubleClickLoopback()
{
    // Loopback support is looked up in the application descriptions, so the catalogue has to be
    // loaded before the double clicks.
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SNode3D *node = m_canvas.addNode(SVector3(40, 40, 0));
    SGuiStates *states = m_canvas.states();
    states->clearToolModes();
    states->setCurrentTool(QStringLiteral("Applications"));

    KelioTest::BoxRecorder boxes;
    // The events of a double click, as a window receives them.
    auto doubleClick = [this](const QPoint &at) {
        const QPointF global(m_canvas.view->mapToGlobal(at));
        // The press and the release come first because they run the tool's own press handling,
        // which records entries of its own. The release reports no held button, as in a real
        // sequence.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
            QMouseEvent event(type, QPointF(at), global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_canvas.view.get(), &event);
        }
    };
    states->setCurrentToolsetItem(QStringLiteral("PING"));
    doubleClick(Canvas::pixel(40, 40));
    // One box for the three events of the sequence, so neither the press nor the release adds
    // another.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("The application PING does not support loopback mode."));
    QCOMPARE(boxes.boxes().first().buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(!m_canvas.entries().contains(QStringLiteral("createLoopbackApplication")));

    // Empty canvas: neither a box nor an application.
    doubleClick(Canvas::pixel(-70, -70));
    // The count stays at the one box from the first double click.
    QCOMPARE(boxes.boxes().size(), 1);

    // A description that allows loopback adds the application to the node.
    states->setCurrentToolsetItem(QStringLiteral("Device"));
    doubleClick(Canvas::pixel(40, 40));
    QCOMPARE(boxes.boxes().size(), 1);
    // Looks at the last call because the press before it was recorded too.
    QCOMPARE(m_canvas.scene->viewEntryCalls().last().name, QStringLiteral("createLoopbackApplication"));
    QCOMPARE(m_canvas.scene->viewEntryCalls().last().element.data(), node);
}

// ---- hover keys and tool tips ----

void TestViewInput::hoverKeyInRunStates_data()
{
    // The preference matters in run states 2 and 3 only. In design and after a stop, hovering
    // works with the switch off.
    QTest::addColumn<int>("runState");
    QTest::addColumn<bool>("hoverWhileRunning");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("design") << 1 << false << true;
    QTest::newRow("playing, switch off") << 2 << false << false;
    QTest::newRow("initialised, switch off") << 3 << false << false;
    QTest::newRow("playing, switch on") << 2 << true << true;
    QTest::newRow("initialised, switch on") << 3 << true << true;
    QTest::newRow("after a stop") << 5 << false << true;
}

void TestViewInput::hoverKeyInRunStates()
{
    QFETCH(int, runState);
    QFETCH(bool, hoverWhileRunning);
    QFETCH(bool, keyed);
    // The switch is read from the preferences when the scenario is made.
    m_canvas.close();
    {
        // The inner block ends the life of the QSettings object, which writes the value to disk
        // before the canvas is opened again and reads it. Every row writes its own value, and the
        // last one writes false.
        QSettings preferences(QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/preferences.ini"),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("view/enable_hover_when_ani"), hoverWhileRunning);
    }
    QVERIFY(m_canvas.open());
    // Makes sure the preference arrived, so a failure below points to the hover logic and not to
    // the settings.
    QCOMPARE(m_canvas.scenario->hoverWhileAnimating(), hoverWhileRunning);
    SNode3D *node = m_canvas.addNode(SVector3(40, 40, 0));
    m_canvas.states()->setRunState(runState);
    QTest::qWait(1); // a new pass of the event loop
    sendMove(m_canvas.view.get(), Canvas::pixel(40, 40));
    QCOMPARE(m_canvas.view->hoverKey(), keyed ? m_canvas.view->componentKey(node) : QString());
    // Rules out that an empty component key satisfies the comparison above.
    QCOMPARE(m_canvas.view->hoverKey().isEmpty(), !keyed);
}

// Picking is limited to one per pass of the event loop. The first move of a burst is picked at
// once, and the later ones are merged into a single pick at the last position.
void TestViewInput::hoverPicksOncePerPass()
{
    SNode3D *node = m_canvas.addNode(SVector3(40, 40, 0));
    // Starts a fresh pass, so that no pick from the set-up uses up the first one.
    QTest::qWait(1);
    const int before = m_canvas.view->hoverPickCount();
    // Ten moves from x = -60 to x = 30, without returning to the event loop in between.
    for (int i = 0; i < 10; ++i)
        sendMove(m_canvas.view.get(), Canvas::pixel(-60 + i * 10, 40));
    QCOMPARE(m_canvas.view->hoverPickCount(), before + 1);
    // The last move of the burst is picked in the next pass.
    QTRY_COMPARE(m_canvas.view->hoverPickCount(), before + 2);
    // The burst ended at (30, 40), close enough to hit the node at (40, 40). A pick at the first
    // position would have left the key empty.
    QCOMPARE(m_canvas.view->hoverKey(), m_canvas.view->componentKey(node));
    QTest::qWait(5);
    // With no further move the count stays put, so the merged pick does not schedule another one.
    QCOMPARE(m_canvas.view->hoverPickCount(), before + 2);
}

void TestViewInput::annotationToolTips()
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    auto *annotation = new SAnnotation(root);
    annotation->setDisplayPosition(40, 40, 0);
    annotation->setText(QStringLiteral("A long note about the uplink"));
    // The tool tip exists to show text that the label had to cut, so it depends on this flag.
    annotation->setLabelShortened(true);
    m_canvas.addObject(annotation, 22, 7);
    QVERIFY(annotation->hasToolTip());

    // Asks for a tip the way Qt does and returns the visible text, or an empty string when no tip
    // is shown.
    auto tipAt = [this](const QPoint &at) {
        QHelpEvent help(QEvent::ToolTip, at, m_canvas.view->mapToGlobal(at));
        QApplication::sendEvent(m_canvas.view.get(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The waiting form evaluates tipAt() again on each try and so sends a new help event each
    // time. That matters because tips appear and vanish with a delay.
    QTRY_COMPARE(tipAt(Canvas::pixel(40, 40)), annotation->toolTipText());
    QVERIFY(!annotation->toolTipText().isEmpty());
    QTRY_COMPARE(tipAt(Canvas::pixel(-60, -60)), QString());
    annotation->setLabelShortened(false);
    QVERIFY(!annotation->hasToolTip());
    // The position and the text are as before; only the flag differs, and no tip may appear.
    QTRY_COMPARE(tipAt(Canvas::pixel(40, 40)), QString());
    delete annotation;
}

void TestViewInput::cursorCoordinates_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<SVector3>("expected");
    // The pixel (150, 60): the view's two axes read 150 and 140 (front) or
    // 150 and 40 (left, top: altitude up); the hidden one shows 0.
    QTest::newRow("front") << 0 << SVector3(150, 140, 0);
    // Same pixel, other axes: the horizontal 150 goes to y, and x, which this view does not show,
    // reads 0.
    QTest::newRow("left") << 1 << SVector3(0, 150, 40);
    QTest::newRow("top") << 2 << SVector3(150, 0, 40);
}

void TestViewInput::cursorCoordinates()
{
    QFETCH(int, viewType);
    QFETCH(SVector3, expected);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    // Creates the spin boxes that the moves write to; the next line makes sure they exist.
    gui->createOpenGLCanvas(nullptr);
    QVERIFY(gui->xSpinBox() && gui->ySpinBox() && gui->zSpinBox());
    // init() opened the canvas without a view type, so it is closed and opened again with the
    // row's type.
    m_canvas.close();
    QVERIFY(m_canvas.open(viewType));

    sendMove(m_canvas.view.get(), QPoint(150, 60));
    QCOMPARE(qRound(gui->xSpinBox()->value()), qRound(expected.x));
    QCOMPARE(qRound(gui->ySpinBox()->value()), qRound(expected.y));
    // The front view's z box is not compared.
    if (viewType != 0)
        QCOMPARE(qRound(gui->zSpinBox()->value()), qRound(expected.z));

    // One selected point element keeps its own coordinates on show.
    m_canvas.addNode(SVector3(-90, -90, 0));
    m_canvas.scene->objectAt(0)->setSelected(true);
    // A value that the move to (20, 20) would not produce, so an overwritten box is noticed.
    gui->xSpinBox()->setValue(-7);
    sendMove(m_canvas.view.get(), QPoint(20, 20));
    QCOMPARE(gui->xSpinBox()->value(), -7.0);
}

// ---- wheel, drags between views, focus ----

void TestViewInput::wheel_data()
{
    // The delta is the wheel angle, where 120 is one notch; widthFactor is the width afterwards
    // divided by the width before.
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("widthFactor");
    QTest::newRow("one notch forward") << QPoint(0, 120) << true << 0.76;
    // One notch changes the width by 0.24 of its current value, so forward and back do not cancel:
    // 0.76 * 1.24 = 0.9424.
    QTest::newRow("one notch back") << QPoint(0, -120) << true << 1.24;
    // Without a vertical part the view leaves the event unaccepted and its box unchanged.
    QTest::newRow("horizontal only") << QPoint(120, 0) << false << 1.0;
}

void TestViewInput::wheel()
{
    QFETCH(QPoint, delta);
    QFETCH(bool, accepted);
    QFETCH(double, widthFactor);
    m_canvas.view->setBoxExplicit(true);
    const SProjectionState before = m_canvas.view->projectionState();
    const QPoint at = Canvas::pixel(0, 0);
    QWheelEvent event(QPointF(at), QPointF(m_canvas.view->mapToGlobal(at)), QPoint(), delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_canvas.view.get(), &event);
    QCOMPARE(event.isAccepted(), accepted);
    const SProjectionState after = m_canvas.view->projectionState();
    // Compares the ratio of widths, which does not depend on the box that the canvas started with.
    QVERIFY(qAbs((after.right - after.left) / (before.right - before.left) - widthFactor) < 1e-9);
}

void TestViewInput::dragOntoAnotherView()
{
    m_canvas.addNode(SVector3(40, 40, 0));
    // A second scene on the same hierarchy, with a call record of its own. It is declared before
    // its view so that it outlives it.
    auto otherScene = std::make_unique<S3DScene>(m_canvas.scenario->rootHierarchy());
    STestOrthoView other(0);
    other.resize(100, 100);
    // A gap of 40 pixels keeps the two views apart on the screen, so a global point picks at most
    // one of them.
    other.move(m_canvas.view->geometry().right() + 40, 0);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.setScene(otherScene.get());
    // Renders the view once, so that it has been painted before pixels are mapped to its
    // coordinates.
    other.grabFramebuffer();
    m_canvas.states()->setHasSelection(true);

    const QPoint start = Canvas::pixel(40, 40);
    press(m_canvas.view.get(), Qt::LeftButton, start);
    // Over the other view: its scene receives this scene's selection.
    const QPoint overOther = m_canvas.view->mapFromGlobal(other.mapToGlobal(QPoint(70, 50)));
    // The position lies outside the sending view. This matches a real drag, where the pressed
    // widget keeps receiving the moves until the release.
    sendMove(m_canvas.view.get(), overOther, Qt::LeftButton);
    QCOMPARE(otherScene->viewEntryCalls().size(), 1);
    QCOMPARE(otherScene->viewEntryCalls().first().name, QStringLiteral("dragLinkTo"));
    // The call is recorded by the scene under the cursor and names the scene in which the drag
    // began.
    QCOMPARE(otherScene->viewEntryCalls().first().otherScene.data(), m_canvas.scene.data());
    // The view is 100 pixels wide with its origin in the middle, so pixel 70 is 20 to the right
    // and pixel 50 vertically is 0.
    QCOMPARE(qRound(otherScene->viewEntryCalls().first().point.x), 20);
    QCOMPARE(qRound(otherScene->viewEntryCalls().first().point.y), 0);

    // Over no view: nothing is handed anywhere.
    otherScene->clearViewEntryCalls();
    // 400 pixels down is well below the other view's height of 100.
    const QPoint nowhere = m_canvas.view->mapFromGlobal(other.mapToGlobal(QPoint(70, 400)));
    sendMove(m_canvas.view.get(), nowhere, Qt::LeftButton);
    QVERIFY(otherScene->viewEntryCalls().isEmpty());
    // The starting scene must not receive the drag as a substitute either.
    QVERIFY(!m_canvas.entries().contains(QStringLiteral("dragLinkTo")));

    // The release over the other view drops there, on nothing.
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, overOther);
    QCOMPARE(otherScene->viewEntryCalls().last().name, QStringLiteral("finishLinkDrag"));
    // No element was added to the other scene, so the drop carries none.
    QVERIFY(!otherScene->viewEntryCalls().last().element);
}

void TestViewInput::focusMakesTheHierarchyCurrent()
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    const QRectF bounds(60, 60, 40, 40);
    auto *nested = new SHierarchy(-1, m_canvas.scenario, root, &bounds);
    m_canvas.scenario->addHierarchy(nested);
    // Makes the nested hierarchy current first, so that the change back to the root is visible.
    m_canvas.scenario->setCurrentHierarchy(nested);
    // Sent by hand, so the result does not depend on the window system granting focus.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(m_canvas.view.get(), &in);
    QCOMPARE(m_canvas.scenario->currentHierarchy().data(), root);
}

// Supplies main() with an application object for widgets; the geometry tests write their own
// main() because they set the platform first.
QTEST_MAIN(TestViewInput)
#include "tst_viewinput.moc"
