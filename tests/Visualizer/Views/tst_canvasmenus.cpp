// Canvas presses and context menus under a real GL context: what a left
// press places for each armed tool, the entries of the editing and run-time
// menus and the slot each entry reaches, joining selected devices to
// subnets, from the menu and by placing a subnet, and what the scene's slots
// do with the selection: node activation commands and marks, details
// windows, the editors and the virtual mark of an interface.

#include "Visualizer/SCanvasFixture.h"
#include "support/StandinRun.h"

#include "Framework/BUFGUILayout.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizationDetailsDialog.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SAnnotationDialog.h"
#include "Wizards/SWaypointWizard.h"
#include "Wizards/SWeatherWizard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

// Calls the canvas scene's own entry points, with hand-made mouse events or straight through its
// slots, and checks what they leave in the scenario, the menus and the dialogs. The tests share
// one canvas, opened by init() and closed by cleanup() around each data row, and a few small
// helpers that turn menus, links and recorded slot calls into values that can be compared. Nothing
// may wait for a user, so static runners on the scene and the dialog classes stand in for modal
// loops; they outlive a test and are reset before the locals they capture go away. Test rows carry
// positions, which is why the vector type is made known to the meta-type system here.
Q_DECLARE_METATYPE(SVector3)

using CanvasTest::Canvas;

namespace {

// The event's own coordinates are fixed at (10, 10) and say nothing about the canvas point, which
// the tests pass to the scene separately. Only the button matters; it is given both as the cause
// of the event and as the button held down.
QMouseEvent pressEvent(Qt::MouseButton button)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
}

// Looks the action up in the one application-wide layout, so the pointer returned is the same for
// every menu and can be compared by identity.
QAction *layoutAction(const QString &name)
{
    return SVisualizerApp::instance()->guiLayout()->action(name);
}

// The menu as a list of names: named actions by their layout name, other
// entries by their text, submenus as "menu:" + title, separators as "-".
QStringList describe(QMenu *menu)
{
    // These four are recognised by pointer, not by text, so a changed caption does not alter the
    // description. A layout action missing from this list would be described by its text.
    static const QStringList named{"V3D.MN.Edit.Cut", "V3D.MN.Edit.Copy", "V3D.MN.Edit.Delete",
                                   "V3D.MN.Edit.Paste"};
    QStringList out;
    for (QAction *action : menu->actions()) {
        QString name;
        for (const QString &candidate : named)
            if (layoutAction(candidate) == action)
                name = candidate;
        // The order of the cases matters. A separator is reported as such whatever text it has,
        // and a submenu gets its prefix before the plain text is tried, so a submenu cannot pass
        // for an entry with the same caption.
        if (action->isSeparator())
            name = QStringLiteral("-");
        else if (action->menu())
            name = QStringLiteral("menu:") + action->menu()->title();
        else if (name.isEmpty())
            name = action->text();
        out.append(name);
    }
    return out;
}

// Finds the first plain entry whose whole text matches, and gives null when there is none, which
// some tests use to prove that an entry is absent. Submenus are passed over, as submenu() is there
// to find them.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && !action->menu() && action->text() == text)
            return action;
    return nullptr;
}

// Compares the title of the submenu itself. Callers keep the outer menu alive while they use the
// result, and null means the submenu was not offered at all, which is different from an empty one.
QMenu *submenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

// Triggers an entry, answering any dialog its slot runs.
void triggerAnsweringDialogs(QAction *action)
{
    // A slot that opens a modal dialog does not return from trigger() until the dialog ends. The
    // timer fires inside the dialog's nested event loop and closes it there, which lets trigger()
    // come back. Being a local, the timer stops with this function and leaves later dialogs alone.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    // The timer repeats instead of firing once, so a dialog that appears late, or a second one
    // following the first, is closed as well.
    closer.start(20);
    action->trigger();
}

// Subnets the user sees: the hidden point-to-point subnet left out.
qsizetype visibleSubnets(S3DVisualizerScenario *scenario)
{
    // If the lookup gives null, no subnet is left out and the result is the full count.
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    return std::count_if(scenario->subnets().cbegin(), scenario->subnets().cend(),
                         [hidden](SSubnet3D *subnet) { return subnet != hidden; });
}

// Counts the links that have the given element at either end. A subnet joined by two devices gives
// 2, whichever way round the links were made.
qsizetype linksOf(S3DVisualizerScenario *scenario, SAbstractPoint *end)
{
    return std::count_if(scenario->links().cbegin(), scenario->links().cend(), [end](SLink3D *link) {
        return link->source() == end || link->destination() == end;
    });
}

// Gives the name of the newest recorded slot call, or an empty string when there is none. The
// record keeps growing, so callers clear it just before the action under test; otherwise an
// earlier call could satisfy the comparison.
QString lastEntry(S3DScene *scene)
{
    const auto &calls = scene->viewEntryCalls();
    return calls.isEmpty() ? QString() : calls.last().name;
}

// Records the dialogs the scene opens and closes each as soon as it shows:
// "properties of" the element a property dialog is bound to, or "note" for
// the annotation editor.
class OpenedDialogs : public QObject
{
public:
    OpenedDialogs()
    {
        // Filtering on the application object shows the events of every widget in this thread, so
        // dialogs the scene creates for itself are caught without having a pointer to them.
        qApp->installEventFilter(this);
        // The annotation editor is caught through its runner, which notes the request and answers
        // it as cancelled. The lambda holds this object, so the runner must not outlive it.
        SAnnotationDialog::setRunner([this](SAnnotationDialog *) {
            shown.append(QStringLiteral("note"));
            return int(QDialog::Rejected);
        });
    }
    // Both hooks refer to this object. They are removed in the destructor's body, while the list
    // they write to still exists.
    ~OpenedDialogs() override
    {
        SAnnotationDialog::setRunner({});
        qApp->removeEventFilter(this);
    }
    QStringList shown;

protected:
    // Notes each property dialog at the moment it is shown. The event is only observed, never
    // consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<SSDPropertyDialog *>(watched);
        if (dialog && event->type() == QEvent::Show) {
            // The page is asked for its element and for an optional group. A null group means a
            // dialog for one object and adds nothing; with a group its size is appended, so A
            // edited together with B reads "properties of A (2)". A dialog bound to nothing is
            // still recorded, with an empty name.
            SAbstractComponent *bound = dialog->page()->currentComponent();
            const QList<SAbstractComponent *> *group = dialog->page()->groupCompList();
            shown.append(QStringLiteral("properties of ") + (bound ? bound->name() : QString())
                         + (group ? QStringLiteral(" (%1)").arg(group->size()) : QString()));
            // Answered from the dialog's own loop, once it runs.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        // False hands the event on to its receiver, so the dialog really shows and its loop can
        // start.
        return false;
    }
};

} // namespace

// Qt Test calls each private slot as a test, pairs it with the _data slot of the same name, and
// runs init() and cleanup() around every row. Rows therefore start from a newly opened canvas,
// while the application object and its log carry over from row to row.
class TestCanvasMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leftPress_data();
    void leftPress();
    void loneSideViewFixesHiddenCoordinate_data();
    void loneSideViewFixesHiddenCoordinate();
    void rightPressEndsPolygonOrPathInsteadOfMenu();

    void editingMenuEntries_data();
    void editingMenuEntries();
    void propertiesEntry_data();
    void propertiesEntry();
    void sharedPropertiesActionReachesOnlyTheLastMenusSlot();
    void doubleClickOpensTheProperties_data();
    void doubleClickOpensTheProperties();
    void hierarchyEntries();
    void linkSubmenuOffersSubnetsByKind();
    void linkSubmenuNeedsMoreThanTheHiddenSubnet();
    void menuRunsModallyAndClearsPasteMark();

    void runMenu_data();
    void runMenu();

    void joiningSkipsMembersAndRepeats();
    void joiningTakesTheSelectionOfEveryHierarchy();
    void entryCarriesItsSubnet();
    void entryWithoutSubnetDoesNothing();
    void placedSubnetJoinsSelection_data();
    void placedSubnetJoinsSelection();
    void satelliteSubnetAltitude_data();
    void satelliteSubnetAltitude();

    void activation_data();
    void activation();
    void activationReachesTheSimulator();
    void oneDetailsWindowPerDevice();
    void annotationEditorForOneOnly_data();
    void annotationEditorForOneOnly();
    void waypointEditorOnTheFirstSelected_data();
    void waypointEditorOnTheFirstSelected();
    void weatherEditorOnTheSinglePattern_data();
    void weatherEditorOnTheSinglePattern();
    void virtualMarkOfTheEntrysInterface();

private:
    // Named elements, each drawn once, in this drawing order: devices "A"
    // and "B", switch "sw", wired subnet "net", annotations "note" and
    // "note2", weather patterns "rain" and "hail", and "wp", a waypoint of B.
    QHash<QString, SAbstractComponent *> makeNamedElements();
    // Selects the named elements of a comma-separated list; "A*" draws A a
    // second time and selects both its objects.
    void selectNamed(const QHash<QString, SAbstractComponent *> &named, const QString &list);
    // Owned by the test, because makeNamedElements() only draws the waypoint and does not hand it
    // to the scenario. cleanup() frees it after closing the canvas, so no drawn object is left
    // pointing at a deleted waypoint.
    std::unique_ptr<SWayPoint> m_waypoint;
    SNode3D *device(double x, double y) { return m_canvas.addNode(SVector3(x, y, 0)); }
    // Adds to the selection and does not replace it. Tests call it several times to build a
    // multiple selection, and call clearAllSelections() when they need a fresh one.
    void select(SAbstractComponent *element) { m_canvas.scene->selectComponent(element); }
    void arm(const QString &tool, const QString &item)
    {
        // Puts the canvas in the state where a left press places the item. A test of the unarmed
        // case switches placing off again after this call.
        SGuiStates *states = m_canvas.states();
        states->setCurrentTool(tool);
        states->setCurrentToolsetItem(item);
        states->setPlacingComponent(true);
    }
    Canvas m_canvas;
};

void TestCanvasMenus::initTestCase()
{
    // The temporary home has to exist, and KELIO_HOME has to be set, before the first call to
    // SVisualizerApp::instance(), so that the application starts up with both in place. It is
    // static so that it lasts until the process ends, beyond this function and all the tests.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
    S3DScene::setMenuRunner([](QMenu *, const QPoint &) {});
}

void TestCanvasMenus::init()
{
    // A canvas that fails to open fails init(), and Qt Test then skips the test function for that
    // row, so the tests can use the scene and scenario without checking them.
    QVERIFY(m_canvas.open());
    // A previous test may have left a runner that counts into its own local variable, or the real
    // modal run. Setting the do-nothing runner again before each row keeps a dead reference from
    // being used and keeps menus from waiting for input.
    S3DScene::setMenuRunner([](QMenu *, const QPoint &) {});
    // Cleared after opening, so that isModified() later reports only what the test itself did.
    m_canvas.scenario->setModified(false);
}

void TestCanvasMenus::cleanup()
{
    // The check installed by activation() captures this test object and accepts only the current
    // scenario. Dropping it here brings back the real check, which activationReachesTheSimulator()
    // depends on.
    S3DScene::setLiveLinkCheck({});
    m_canvas.close();
    m_waypoint.reset();
}

// Each row is one press and the change it should cause. The counts are differences from the state
// before the press, not totals. A switch counts under nodes, so its row expects 1 there.
void TestCanvasMenus::leftPress_data()
{
    QTest::addColumn<int>("runState");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("inside");
    // What the press leaves: nodes, subnets, annotations, weather corners.
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("subnets");
    QTest::addColumn<int>("annotations");
    QTest::addColumn<int>("corners");
    QTest::addColumn<bool>("modified");
    // The column is declared as int, and Qt Test insists that the streamed type matches the
    // column's type. The enum values are therefore converted to int first, and back to a button in
    // the test.
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    QTest::newRow("device inside") << 1 << "Devices" << "Device" << true << left << true << 1 << 0 << 0 << 0 << true;
    QTest::newRow("device outside") << 1 << "Devices" << "Device" << true << left << false << 0 << 0 << 0 << 0 << false;
    QTest::newRow("device, not armed") << 1 << "Devices" << "Device" << false << left << true << 0 << 0 << 0 << 0
                                       << false;
    // The tool is armed and the point lies inside, so the run state alone has to stop the
    // placement.
    QTest::newRow("device while running") << 3 << "Devices" << "Device" << true << left << true << 0 << 0 << 0 << 0
                                          << false;
    QTest::newRow("device, right button") << 1 << "Devices" << "Device" << true << right << true << 0 << 0 << 0 << 0
                                          << false;
    // The tool is valid but the item name is not. Nothing may be placed, and the scenario must not
    // be marked as changed either.
    QTest::newRow("unknown item") << 1 << "Devices" << "Toaster" << true << left << true << 0 << 0 << 0 << 0 << false;
    QTest::newRow("switch") << 1 << "Network Components" << "Switch" << true << left << true << 1 << 0 << 0 << 0
                            << true;
    QTest::newRow("wired subnet") << 1 << "Network Components" << "WiredSubnet" << true << left << true << 0 << 1 << 0
                                  << 0 << true;
    QTest::newRow("wireless subnet") << 1 << "Network Components" << "WirelessSubnet" << true << left << true << 0 << 1
                                     << 0 << 0 << true;
    QTest::newRow("select tool") << 1 << "Select" << "Select" << true << left << true << 0 << 0 << 0 << 0 << false;
    QTest::newRow("links tool") << 1 << "Links" << "Link" << true << left << true << 0 << 0 << 0 << 0 << false;
    // One press only starts a weather polygon. It leaves a single corner in the scene and no
    // finished pattern, yet the scenario already counts as modified.
    QTest::newRow("weather corner") << 1 << "Other Components" << "Weather" << true << left << true << 0 << 0 << 0 << 1
                                    << true;
    QTest::newRow("weather outside") << 1 << "Other Components" << "Weather" << true << left << false << 0 << 0 << 0
                                     << 0 << false;
    QTest::newRow("annotation") << 1 << "Other Components" << "Annotation" << true << left << true << 0 << 0 << 1 << 0
                                << true;
    QTest::newRow("other item") << 1 << "Other Components" << "Kettle" << true << left << true << 0 << 0 << 0 << 0
                                << false;
}

void TestCanvasMenus::leftPress()
{
    QFETCH(int, runState);
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QFETCH(bool, armed);
    QFETCH(int, button);
    QFETCH(bool, inside);
    QFETCH(int, nodes);
    QFETCH(int, subnets);
    QFETCH(int, annotations);
    QFETCH(int, corners);
    QFETCH(bool, modified);
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    arm(tool, item);
    // Overrides the armed state that arm() has just set, so this line must come after it.
    m_canvas.states()->setPlacingComponent(armed);
    m_canvas.states()->setRunState(runState);
    // Switches are kept in a list of their own, so both lists are added up. Taking the counts
    // first keeps anything the opened canvas already holds out of the result.
    const qsizetype nodesBefore = scenario->nodes().size() + scenario->switches().size();
    const qsizetype subnetsBefore = visibleSubnets(scenario);
    const qsizetype annotationsBefore = scenario->annotations().size();
    // The root spans scenario (0, 0) to (200, 200); display (0, 0) is its
    // centre and display (150, 0) lies right of it.
    QMouseEvent event = pressEvent(Qt::MouseButton(button));
    // The root reaches from -100 to 100 in display x, so x = 150 lies 50 beyond its right edge
    // while (10, 20) is well inside.
    const SVector3 at = inside ? SVector3(10, 20, 0) : SVector3(150, 0, 0);
    m_canvas.scene->buildContextMenu(at, &event, nullptr);

    QCOMPARE(scenario->nodes().size() + scenario->switches().size() - nodesBefore, qsizetype(nodes));
    QCOMPARE(visibleSubnets(scenario) - subnetsBefore, qsizetype(subnets));
    QCOMPARE(scenario->annotations().size() - annotationsBefore, qsizetype(annotations));
    QCOMPARE(m_canvas.scene->polygonVertices().size(), qsizetype(corners));
    QCOMPARE(scenario->isModified(), modified);
    // Holds in every row: a press records its position even when it places nothing, lies outside,
    // uses the right button or comes during a run.
    QCOMPARE(m_canvas.scene->pastePosition(), at);
    if (nodes == 1) {
        // Tells the two kinds apart by whether the scenario has any switch. This relies on the
        // canvas opening without one; a switch present from the start would be taken for the newly
        // placed device.
        SAbstractPoint *placed = scenario->switches().isEmpty()
                                     ? static_cast<SAbstractPoint *>(scenario->nodes().last())
                                     : static_cast<SAbstractPoint *>(scenario->switches().last());
        QCOMPARE(placed->storedDisplayPosition(), at);
    }
}

// The press is at (10, 20, 5) in each row. A lone side view cannot show one of the coordinates,
// and that one is expected to fall back to the scenario origin: the left view gives x = -100 and
// keeps y = 20, the top view keeps x = 10 and gives y = -100.
void TestCanvasMenus::loneSideViewFixesHiddenCoordinate_data()
{
    QTest::addColumn<int>("layoutCode");
    QTest::addColumn<int>("coordinateSystem");
    QTest::addColumn<SVector3>("placed");
    // The scenario origin is display (-100, -100, 0).
    QTest::newRow("left view alone") << 1 << 0 << SVector3(-100, 20, 5);
    QTest::newRow("top view alone") << 2 << 0 << SVector3(10, -100, 5);
    QTest::newRow("front view alone") << 0 << 0 << SVector3(10, 20, 5);
    QTest::newRow("all views") << 4 << 0 << SVector3(10, 20, 5);
    // The same left view as in the first row, but with coordinate system 1. The press keeps x =
    // 10, so the fallback to the origin belongs to coordinate system 0.
    QTest::newRow("left view, not Cartesian") << 1 << 1 << SVector3(10, 20, 5);
}

void TestCanvasMenus::loneSideViewFixesHiddenCoordinate()
{
    QFETCH(int, layoutCode);
    QFETCH(int, coordinateSystem);
    QFETCH(SVector3, placed);
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    // Remembered so that the setting can be put back once the press is done.
    const int oldSystem = scenario->configGlobal()->settings()->coordinateSystem;
    scenario->configGlobal()->settings()->coordinateSystem = coordinateSystem;
    // Stands in for the canvas's own root window as the split view of the root hierarchy, because
    // the placement depends on which views are showing. The hierarchy gets a plain pointer, and
    // this object is destroyed when the test returns.
    auto split = std::make_unique<SSplitViewWidget>();
    scenario->rootHierarchy()->setSplitView(split.get());
    split->setScene(m_canvas.scene);
    split->changeView(layoutCode);
    arm(QStringLiteral("Devices"), QStringLiteral("Device"));

    QMouseEvent event = pressEvent(Qt::LeftButton);
    m_canvas.scene->buildContextMenu(SVector3(10, 20, 5), &event, nullptr);
    // The setting and the split view are put back before the first check. A failing QVERIFY or
    // QCOMPARE returns at once, and the hierarchy would then keep a pointer to the destroyed local
    // window.
    scenario->configGlobal()->settings()->coordinateSystem = oldSystem;
    scenario->rootHierarchy()->setSplitView(m_canvas.rootWindow.get());
    QVERIFY(!scenario->nodes().isEmpty());
    const SVector3 at = scenario->nodes().last()->storedDisplayPosition();
    QCOMPARE(at.x, placed.x);
    QCOMPARE(at.y, placed.y);
}

void TestCanvasMenus::rightPressEndsPolygonOrPathInsteadOfMenu()
{
    // Counts the menus that would have opened. The runner is called in place of the modal run, so
    // the presses return straight away.
    int menus = 0;
    S3DScene::setMenuRunner([&menus](QMenu *, const QPoint &) { ++menus; });
    S3DScene *scene = m_canvas.scene;
    QMouseEvent right = pressEvent(Qt::RightButton);

    // While a polygon is being drawn, the right press is used up by ending it, and the count of
    // menus stays at 0.
    scene->setDrawingPolygon(true);
    scene->buildContextMenu(SVector3(), &right, nullptr);
    QVERIFY(!scene->isDrawingPolygon());
    QCOMPARE(menus, 0);

    // The same holds for a device that is being moved: the press ends the move, even though it
    // lands on an element that could have a menu.
    SNode3D *node = device(0, 0);
    scene->startMove(node);
    scene->buildContextMenu(SVector3(), &right, node);
    QVERIFY(!scene->isMovingPoint());
    QCOMPARE(menus, 0);

    // With neither mode active, the identical press opens a menu. This shows that the earlier
    // zeros came from the two modes and not from a runner that is never reached.
    scene->buildContextMenu(SVector3(), &right, node);
    QCOMPARE(menus, 1);
}

void TestCanvasMenus::editingMenuEntries_data()
{
    QTest::addColumn<bool>("onEmptyCanvas");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QStringList>("entries");
    // Paste needs both conditions, an empty spot and a point inside the scenario. Missing either
    // one gives the shorter list, and the separator and Properties stay in both.
    const QStringList withPaste{"V3D.MN.Edit.Cut", "V3D.MN.Edit.Copy", "V3D.MN.Edit.Delete", "V3D.MN.Edit.Paste",
                                "-", "Properties"};
    const QStringList withoutPaste{"V3D.MN.Edit.Cut", "V3D.MN.Edit.Copy", "V3D.MN.Edit.Delete", "-", "Properties"};
    QTest::newRow("empty canvas inside") << true << true << withPaste;
    QTest::newRow("empty canvas outside") << true << false << withoutPaste;
    QTest::newRow("on an element") << false << true << withoutPaste;
}

void TestCanvasMenus::editingMenuEntries()
{
    QFETCH(bool, onEmptyCanvas);
    QFETCH(bool, inside);
    QFETCH(QStringList, entries);
    SNode3D *node = device(0, 0);
    // The caller owns the menu it gets back. Only the row on an element passes the device; the
    // other two rows pass null together with the empty-canvas flag.
    std::unique_ptr<QMenu> menu(m_canvas.scene->createEditingMenu(inside ? SVector3(0, 0, 0) : SVector3(150, 0, 0),
                                                                  onEmptyCanvas ? nullptr : node, onEmptyCanvas));
    QCOMPARE(describe(menu.get()), entries);
    // Building the menu is what sets the mark, and only when Paste is offered. No menu has been
    // run at this point, so nothing has cleared it yet.
    QCOMPARE(m_canvas.scene->isPasteAtPosition(), entries.contains(QStringLiteral("V3D.MN.Edit.Paste")));
    QCOMPARE(entry(menu.get(), QStringLiteral("Properties"))->statusTip(), QStringLiteral("Sets the property of the object"));
}

// Properties is available for a single selected element and disabled for several. Rows with a
// disabled entry leave the slot empty, because nothing is triggered for them.
void TestCanvasMenus::propertiesEntry_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("slot");
    QTest::newRow("one device") << "device" << true << "slotOpenPropertyEditorDialog";
    QTest::newRow("two devices and a link") << "mixed" << false << "";
    QTest::newRow("one annotation") << "annotation" << true << "slotOpenAnnotationEditor";
    QTest::newRow("two annotations") << "annotations" << false << "";
    QTest::newRow("a link") << "link" << true << "slotOpenPropertyEditorDialog";
}

void TestCanvasMenus::propertiesEntry()
{
    QFETCH(QString, selection);
    QFETCH(bool, enabled);
    QFETCH(QString, slot);
    S3DScene *scene = m_canvas.scene;
    SAbstractComponent *underCursor = nullptr;
    // The three selections share one layout, two devices and the link between them. Only what is
    // selected, and what lies under the cursor, differs from row to row.
    if (selection == QLatin1String("device") || selection == QLatin1String("mixed")
        || selection == QLatin1String("link")) {
        SNode3D *a = device(-40, 0);
        SNode3D *b = device(40, 0);
        scene->createLink(a, b, false);
        SLink3D *link = m_canvas.scenario->links().last();
        // The cast gives both branches of the conditional a common pointer type. For the mixed
        // selection the cursor is on the first device.
        underCursor = selection == QLatin1String("link") ? static_cast<SAbstractComponent *>(link) : a;
        if (selection != QLatin1String("link")) {
            select(a);
        }
        if (selection == QLatin1String("mixed")) {
            select(b);
            select(link);
        }
        if (selection == QLatin1String("link"))
            select(link);
    } else {
        SAnnotation *first = scene->placeAnnotation(0, 0, 0);
        underCursor = first;
        select(first);
        if (selection == QLatin1String("annotations"))
            select(scene->placeAnnotation(20, 0, 0));
    }
    // Placing and selecting may already have recorded calls. Clearing here makes sure lastEntry()
    // names the slot that Properties reached.
    scene->clearViewEntryCalls();
    std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), underCursor, false));
    QAction *properties = entry(menu.get(), QStringLiteral("Properties"));
    QVERIFY(properties);
    QCOMPARE(properties->isEnabled(), enabled);
    // A disabled QAction ignores trigger(), so only enabled entries have a slot to check.
    if (enabled) {
        triggerAnsweringDialogs(properties);
        QCOMPARE(lastEntry(scene), slot);
    }
}

void TestCanvasMenus::sharedPropertiesActionReachesOnlyTheLastMenusSlot()
{
    // Two menus are built one after the other, first for an annotation and then for a device. If
    // they share their Properties action, a connection left over from the first would open the
    // annotation editor from the second as well.
    S3DScene *scene = m_canvas.scene;
    SAnnotation *note = scene->placeAnnotation(0, 0, 0);
    select(note);
    std::unique_ptr<QMenu> first(scene->createEditingMenu(SVector3(), note, false));
    QAction *shared = entry(first.get(), QStringLiteral("Properties"));
    // Without this the annotation would stay selected beside the device, and the second menu would
    // describe two elements instead of one.
    scene->clearAllSelections();
    SNode3D *node = device(40, 0);
    select(node);
    std::unique_ptr<QMenu> second(scene->createEditingMenu(SVector3(), node, false));
    QAction *properties = entry(second.get(), QStringLiteral("Properties"));
    scene->clearViewEntryCalls();
    // Both pointers are triggered while both menus are alive, so the check holds whether they are
    // the same action or two. All the recorded calls are examined, not just the last, since a
    // leftover connection could run before or after the right one.
    triggerAnsweringDialogs(properties);
    triggerAnsweringDialogs(shared);
    QStringList reached;
    for (const auto &call : scene->viewEntryCalls())
        reached.append(call.name);
    QVERIFY(!reached.contains(QStringLiteral("slotOpenAnnotationEditor")));
    QVERIFY(reached.contains(QStringLiteral("slotOpenPropertyEditorDialog")));

    // The scene's own named action is made once and reused.
    QAction *a = nullptr;
    QAction *b = nullptr;
    // The pointer is passed by reference and filled in. The second call uses the same name with
    // another null pointer and must get the first action back, not a new one.
    S3DScene::registerNamedAction(a, QStringLiteral("properties"));
    S3DScene::registerNamedAction(b, QStringLiteral("properties"));
    QVERIFY(a && a == b);
    QCOMPARE(a->objectName(), QStringLiteral("properties"));
}

// The number in brackets is the size of the edited group. The device drawn twice gives 2 although
// it is one device, so the group counts drawn objects. A device together with a link opens
// nothing.
void TestCanvasMenus::doubleClickOpensTheProperties_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("a device, clicked twice") << "clicked" << QStringList{"properties of A"};
    QTest::newRow("one device") << "A" << QStringList{"properties of A"};
    QTest::newRow("two devices") << "A,B" << QStringList{"properties of A (2)"};
    QTest::newRow("a device drawn twice") << "A*" << QStringList{"properties of A (2)"};
    QTest::newRow("one annotation") << "note" << QStringList{"note"};
    QTest::newRow("a device and a link") << "A,link" << QStringList{};
    QTest::newRow("nothing") << "" << QStringList{};
}

// The double click's dialog is the one the context menu's Properties opens.
void TestCanvasMenus::doubleClickOpensTheProperties()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, shown);
    // The property dialogs take their content from this catalogue, so it is loaded before one of
    // them can open.
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    S3DScene *scene = m_canvas.scene;
    SNode3D *a = device(40, 40);
    a->setName(QStringLiteral("A"));
    SNode3D *b = device(-40, 40);
    b->setName(QStringLiteral("B"));
    scene->createLink(a, b, false);
    QHash<QString, SAbstractComponent *> named{{"A", a}, {"B", b}, {"link", m_canvas.scenario->links().last()}};
    named.insert(QStringLiteral("note"), scene->placeAnnotation(0, -40, 0));

    // Installed once the elements exist, so that it records only what the double click or the slot
    // opens.
    OpenedDialogs dialogs;
    // This row sends a real double click to the view at the pixel where A is drawn, with nothing
    // selected beforehand, so the click itself has to find the device. The other rows select first
    // and call the slot directly.
    if (selection == QLatin1String("clicked")) {
        const QPoint at = Canvas::pixel(40, 40);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(m_canvas.view->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_canvas.view.get(), &twice);
    } else {
        selectNamed(named, selection);
        scene->slotOpenPropertyDialogForSelectedComponents();
    }
    QCOMPARE(dialogs.shown, shown);
}

void TestCanvasMenus::hierarchyEntries()
{
    S3DScene *scene = m_canvas.scene;
    SHierarchy *nested = scene->placeHierarchy(0, 0, 0);
    QVERIFY(nested);
    select(nested);
    // The entry offered depends on whether the hierarchy's view is showing. This precondition
    // explains why Open is expected and Close must be missing.
    QVERIFY(!nested->isViewVisible());
    std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), nested, false));
    QAction *open = entry(menu.get(), QStringLiteral("Open Hierarchy"));
    QVERIFY(open);
    QCOMPARE(open->statusTip(), QStringLiteral("Open Hierarchy"));
    QVERIFY(!entry(menu.get(), QStringLiteral("Close Hierarchy")));
    // Cut, Copy and Delete take positions 0 to 2. Paste is missing because the menu is not for an
    // empty spot, so the hierarchy entry comes at 3.
    QCOMPARE(describe(menu.get()).indexOf(QStringLiteral("Open Hierarchy")), 3);
    scene->clearViewEntryCalls();
    open->trigger();
    QCOMPARE(lastEntry(scene), QStringLiteral("slotOpenHierarchy"));
}

void TestCanvasMenus::linkSubmenuOffersSubnetsByKind()
{
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    scene->placeWiredSubnet(SVector3(-50, 50, 0));
    scene->placeWirelessSubnet(SVector3(50, 50, 0));
    // Both pointers are read from the end of the list before pointToPointSubnet() is called,
    // because that call may add a subnet of its own and shift the positions counted from the end.
    SSubnet3D *wired = scenario->subnets().at(scenario->subnets().size() - 2);
    SSubnet3D *wireless = scenario->subnets().last();
    SSubnet3D *hidden = scenario->subnetAddressManager()->pointToPointSubnet();
    QVERIFY(hidden);
    QVERIFY(scenario->subnets().contains(hidden));

    // Builds a new menu for exactly one selected element and returns the captions in its submenu,
    // or an empty list when there is no submenu. A wrong status tip adds an extra text, which
    // makes the comparison fail without a check inside the lambda.
    auto offered = [&](SAbstractComponent *selected) {
        scene->clearAllSelections();
        select(selected);
        std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), selected, false));
        QStringList texts;
        if (QMenu *sub = submenu(menu.get(), QStringLiteral("Link Selected Nodes To"))) {
            for (QAction *action : sub->actions()) {
                texts.append(action->text());
                if (action->statusTip() != QLatin1String("Add to subnet"))
                    texts.append(QStringLiteral("bad tip"));
            }
        }
        return texts;
    };
    SNode3D *node = device(0, 0);
    QCOMPARE(offered(node), QStringList({wired->subnetAddressText(), wireless->subnetAddressText()}));
    // A device is offered both subnets, a switch only the wired one. The hidden subnet is in the
    // scenario throughout and must not show up for either.
    SNode3D *sw = scene->placeSwitch(0, -50, 0, false, -1);
    QCOMPARE(offered(sw), QStringList({wired->subnetAddressText()}));

    // The BGP link tool offers no joining at all.
    m_canvas.states()->setCurrentToolsetItem(QStringLiteral("BGPLink"));
    // The same device was offered two subnets a moment ago, so the toolset item is the only thing
    // that can have taken them away.
    QVERIFY(offered(node).isEmpty());
}

void TestCanvasMenus::linkSubmenuNeedsMoreThanTheHiddenSubnet()
{
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    // Asked for explicitly so that it exists, and the count of 1 further down confirms that it is
    // alone. The submenu then has to be missing altogether, not merely empty.
    SSubnet3D *hidden = scenario->subnetAddressManager()->pointToPointSubnet();
    QVERIFY(hidden);
    SNode3D *node = device(0, 0);
    select(node);
    QCOMPARE(scenario->subnets().size(), qsizetype(1));
    std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), node, false));
    QVERIFY(!submenu(menu.get(), QStringLiteral("Link Selected Nodes To")));
}

void TestCanvasMenus::menuRunsModallyAndClearsPasteMark()
{
    // The real modal run: the popup is shown, the paste entry marked the
    // press position, and the chosen entry's slot runs before it returns.
    S3DScene::setMenuRunner({});
    S3DScene *scene = m_canvas.scene;
    SHierarchy *nested = scene->placeHierarchy(0, 0, 0);
    select(nested);
    bool pasteMarkedWhileOpen = false;
    bool sawPopup = false;
    // buildContextMenu() blocks while the popup is open, so the answer has to come from a timer
    // that fires in the popup's own loop. The reference captures stay valid because the test waits
    // inside that call. Without a popup the lambda returns and the check of sawPopup fails.
    QTimer::singleShot(50, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        sawPopup = popup != nullptr;
        pasteMarkedWhileOpen = scene->isPasteAtPosition();
        if (!popup)
            return;
        // Return triggers whichever entry is active, so the wanted one is made active first.
        for (QAction *action : popup->actions())
            if (action->text() == QLatin1String("Open Hierarchy"))
                popup->setActiveAction(action);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    scene->clearViewEntryCalls();
    // The press names no element under the cursor, which is what brings in Paste. The hierarchy
    // entry comes from the selection, so one menu can serve both checks.
    QMouseEvent right = pressEvent(Qt::RightButton);
    scene->buildContextMenu(SVector3(5, 5, 0), &right, nullptr);
    QVERIFY(sawPopup);
    QVERIFY(pasteMarkedWhileOpen);
    // The mark lasts only as long as the menu does, while the position it referred to is kept
    // after the menu has gone.
    QVERIFY(!scene->isPasteAtPosition());
    QCOMPARE(scene->pastePosition(), SVector3(5, 5, 0));
    QCOMPARE(lastEntry(scene), QStringLiteral("slotOpenHierarchy"));
}

// For one device exactly one of the two commands is enabled, the one that would change its state.
// A selection without any device gives a menu with no entries.
void TestCanvasMenus::runMenu_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("deactivateEnabled");
    QTest::addColumn<bool>("activateEnabled");
    const QStringList three{"Deactivate Node(s)", "Activate Node(s)", "Details..."};
    QTest::newRow("active device") << "active" << three << true << false;
    QTest::newRow("deactivated device") << "deactivated" << three << false << true;
    QTest::newRow("only a link") << "link" << QStringList() << false << false;
}

void TestCanvasMenus::runMenu()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, entries);
    QFETCH(bool, deactivateEnabled);
    QFETCH(bool, activateEnabled);
    S3DScene *scene = m_canvas.scene;
    SNode3D *a = device(-40, 0);
    SNode3D *b = device(40, 0);
    if (selection == QLatin1String("link")) {
        scene->createLink(a, b, false);
        select(m_canvas.scenario->links().last());
    } else {
        // Sets the mark directly and sends no command, so no simulator is needed to get a
        // deactivated device.
        a->setDeactivated(selection == QLatin1String("deactivated"));
        select(a);
    }
    std::unique_ptr<QMenu> menu(scene->createRunMenu());
    QCOMPARE(describe(menu.get()), entries);
    // There is nothing to trigger in an empty menu. The press checks at the end of the test
    // therefore run only in the device rows.
    if (entries.isEmpty())
        return;
    QCOMPARE(entry(menu.get(), entries.at(0))->isEnabled(), deactivateEnabled);
    QCOMPARE(entry(menu.get(), entries.at(1))->isEnabled(), activateEnabled);
    QVERIFY(entry(menu.get(), entries.at(2))->isEnabled());
    // Kept in the same order as the entries, since both lists are read with one index.
    const QStringList reachedSlots{"slotDeactivateNodes", "slotActivateNodes", "slotVisDetails"};
    for (int i = 0; i < 3; ++i) {
        QAction *action = entry(menu.get(), entries.at(i));
        if (!action->isEnabled())
            continue;
        scene->clearViewEntryCalls();
        action->trigger();
        QCOMPARE(lastEntry(scene), reachedSlots.at(i));
    }

    // Only a right press opens it.
    int runs = 0;
    // The left press comes first and the right press second. A total of 1 shows that the left one
    // was ignored.
    S3DScene::setMenuRunner([&runs](QMenu *, const QPoint &) { ++runs; });
    QMouseEvent left = pressEvent(Qt::LeftButton);
    scene->buildRunContextMenu(SVector3(), &left, nullptr);
    QMouseEvent right = pressEvent(Qt::RightButton);
    scene->buildRunContextMenu(SVector3(), &right, nullptr);
    QCOMPARE(runs, 1);
}

void TestCanvasMenus::joiningSkipsMembersAndRepeats()
{
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    scene->placeWiredSubnet(SVector3(0, 50, 0));
    SSubnet3D *subnet = scenario->subnets().last();
    SNode3D *a = device(-40, 0);
    SNode3D *b = device(40, 0);
    select(a);
    select(b);
    // An annotation in the selection is skipped.
    select(scene->placeAnnotation(0, -50, 0));
    // Placing the subnet marks the scenario as modified. The flag is cleared so that the later
    // check sees only the effect of joining.
    scenario->setModified(false);
    // The first call makes one link for each of the two devices and none for the annotation, which
    // gives 2. The second call finds both devices already among the members, and the count stays
    // at 2.
    scene->slotLinkNodesToSubnets(subnet);
    QCOMPARE(linksOf(scenario, subnet), qsizetype(2));
    QVERIFY(scenario->isModified());
    QVERIFY(subnet->memberIds().contains(a->id()));
    QVERIFY(subnet->memberIds().contains(b->id()));
    scene->slotLinkNodesToSubnets(subnet);
    QCOMPARE(linksOf(scenario, subnet), qsizetype(2));
}

void TestCanvasMenus::joiningTakesTheSelectionOfEveryHierarchy()
{
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    SHierarchy *nested = scene->placeHierarchy(60, 60, 0);
    QVERIFY(nested);
    // The nested hierarchy has not been opened in a view, so its scene is created here. The device
    // inside needs a scene of its own in which it can be drawn and selected.
    nested->createScene();
    S3DScene *nestedScene = nested->scene();
    QVERIFY(nestedScene);
    // Built step by step because device() places into the canvas's own scene. The device gets its
    // address, is added to the scenario, and is drawn and selected in the nested scene.
    auto *inner = new SNode3D(0, nested);
    scenario->subnetAddressManager()->assignPointAddress(inner);
    scenario->addNode(inner);
    nestedScene->addDeviceObject(inner);
    nestedScene->selectComponent(inner);
    SNode3D *outer = device(-40, 0);
    select(outer);
    // Placing a subnet joins whatever is selected at that moment, so this comes after both
    // selections. The call is made on the outer scene only and must still find the device selected
    // in the nested one.
    scene->placeWiredSubnet(SVector3(0, 50, 0));
    SSubnet3D *subnet = scenario->subnets().last();
    QVERIFY(subnet->memberIds().contains(outer->id()));
    QVERIFY(subnet->memberIds().contains(inner->id()));
}

void TestCanvasMenus::entryCarriesItsSubnet()
{
    // Two subnets without a network read the same; the entry still joins
    // the one it was made for.
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    SHierarchy *root = scenario->rootHierarchy();
    // Created directly instead of being placed, so neither gets a network and both show the same
    // address text.
    auto *first = new SSubnet3D(SComponentKind::WiredSubnet, 0, root);
    auto *second = new SSubnet3D(SComponentKind::WiredSubnet, 0, root);
    scenario->addSubnet(first);
    scenario->addSubnet(second);
    QCOMPARE(first->subnetAddressText(), second->subnetAddressText());
    SNode3D *node = device(0, 0);
    select(node);
    std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), node, false));
    QMenu *sub = submenu(menu.get(), QStringLiteral("Link Selected Nodes To"));
    QVERIFY(sub);
    QCOMPARE(sub->actions().size(), qsizetype(2));
    // The second entry is taken by position, since a search by text would find the first. Only the
    // second subnet may gain the device, which proves that the entry knows its subnet and does not
    // look it up by caption.
    sub->actions().at(1)->trigger();
    QVERIFY(!first->memberIds().contains(node->id()));
    QVERIFY(second->memberIds().contains(node->id()));
}

void TestCanvasMenus::entryWithoutSubnetDoesNothing()
{
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    scene->placeWiredSubnet(SVector3(0, 50, 0));
    SSubnet3D *subnet = scenario->subnets().last();
    select(device(0, 0));
    // The caption looks like that of a subnet entry, but the action carries no subnet. The
    // overload without arguments is connected, so the slot has to work out the subnet from the
    // action that triggered it. The count of 0 links further down shows that nothing was joined.
    QAction stale(QStringLiteral("N8-10.0.0.0"));
    connect(&stale, &QAction::triggered, scene, qOverload<>(&S3DScene::slotLinkNodesToSubnets));
    stale.trigger();
    // A subnet removed after the menu was built is not followed.
    std::unique_ptr<QMenu> menu(scene->createEditingMenu(SVector3(), nullptr, true));
    QMenu *sub = submenu(menu.get(), QStringLiteral("Link Selected Nodes To"));
    QVERIFY(sub);
    QAction *entryOfGone = sub->actions().first();
    QCOMPARE(entryOfGone->text(), subnet->subnetAddressText());
    QCOMPARE(linksOf(scenario, subnet), qsizetype(0));
    // After the removal the subnet pointer is not used again, so the total number of links in the
    // scenario is compared instead of the links of that subnet.
    const qsizetype links = scenario->links().size();
    scenario->removeComponent(subnet);
    entryOfGone->trigger();
    // Called directly, with no triggering action at all. Together with the entry of the removed
    // subnet just before, it must leave the links as they were.
    scene->slotLinkNodesToSubnets();
    QCOMPARE(scenario->links().size(), links);
}

// The number of selected devices is also the number of members and links expected. The MAC
// protocol follows from the kind of subnet and not from the selection.
void TestCanvasMenus::placedSubnetJoinsSelection_data()
{
    QTest::addColumn<bool>("wireless");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("mac");
    QTest::newRow("wired, nothing selected") << false << 0 << "MAC802.3";
    QTest::newRow("wired, two devices") << false << 2 << "MAC802.3";
    QTest::newRow("wireless, two devices") << true << 2 << "MACDOT11";
}

void TestCanvasMenus::placedSubnetJoinsSelection()
{
    QFETCH(bool, wireless);
    QFETCH(int, selected);
    QFETCH(QString, mac);
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    // Gives x = -40 for the first device and x = 40 for the second. With 0 selected the loop does
    // nothing, and the subnet has to come out without members.
    for (int i = 0; i < selected; ++i)
        select(device(-40 + 80 * i, 0));
    // Counted after the devices are drawn, so that any increase comes from the subnet and its
    // links.
    const int objects = scene->objectCount();
    if (wireless)
        scene->placeWirelessSubnet(SVector3(0, 50, 0));
    else
        scene->placeWiredSubnet(SVector3(0, 50, 0));
    SSubnet3D *subnet = scenario->subnets().last();
    QCOMPARE(subnet->type(), wireless ? SComponentKind::WirelessSubnet : SComponentKind::WiredSubnet);
    QCOMPARE(subnet->storedDisplayPosition(), SVector3(0, 50, 0));
    QCOMPARE(subnet->memberIds().size(), qsizetype(selected));
    QCOMPARE(linksOf(scenario, subnet), qsizetype(selected));
    QVERIFY(scene->objectCount() > objects);
    QString value;
    QVERIFY(subnet->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, value));
    QCOMPARE(value, mac);
}

// The height is replaced only when the interface type is one of the two satellite types and the
// given z is 0. The lower-case spelling in the first row shows that case does not matter, and z =
// 5 shows that a height given on purpose is kept.
void TestCanvasMenus::satelliteSubnetAltitude_data()
{
    QTest::addColumn<QString>("interfaceType");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("lifted");
    QTest::newRow("ANE satellite at 0") << "ane-satellite" << 0.0 << true;
    QTest::newRow("advance satellite at 0") << "SUBNET-ADVANCE-SATELLITE" << 0.0 << true;
    QTest::newRow("ANE satellite at 5") << "ANE-SATELLITE" << 5.0 << false;
    QTest::newRow("other interface at 0") << "WIRELESS" << 0.0 << false;
}

void TestCanvasMenus::satelliteSubnetAltitude()
{
    QFETCH(QString, interfaceType);
    QFETCH(double, z);
    QFETCH(bool, lifted);
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    scenario->configGlobal()->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-INTERFACE-TYPE"), interfaceType, 0));
    m_canvas.scene->placeWirelessSubnet(SVector3(0, 0, z));
    // The stored position is in the root's local coordinates, so the expected height goes through
    // the same conversion before it is compared. Rows that are not lifted expect z exactly as it
    // was passed in.
    const double expected =
        lifted ? scenario->rootHierarchy()->toLocalCoordinates(0, 0, 35786000).z : z;
    QCOMPARE(scenario->subnets().last()->storedDisplayPosition().z, expected);
}

// ---- the scene's slots ----

QHash<QString, SAbstractComponent *> TestCanvasMenus::makeNamedElements()
{
    // The order of the calls is the drawing order, and tests depend on it: activation() expects
    // commands for A before B, and the waypoint editor opens on the first selected element in this
    // order. Add new elements with that in mind.
    S3DScene *scene = m_canvas.scene;
    S3DVisualizerScenario *scenario = m_canvas.scenario;
    SHierarchy *root = scenario->rootHierarchy();
    QHash<QString, SAbstractComponent *> named;
    SNode3D *a = device(-40, 40);
    a->setName(QStringLiteral("A"));
    SNode3D *b = device(40, 40);
    b->setName(QStringLiteral("B"));
    named.insert(QStringLiteral("A"), a);
    named.insert(QStringLiteral("B"), b);
    SNode3D *sw = scene->placeSwitch(0, -40, 0, false, -1);
    sw->setName(QStringLiteral("sw"));
    named.insert(QStringLiteral("sw"), sw);
    scene->placeWiredSubnet(SVector3(0, 60, 0));
    named.insert(QStringLiteral("net"), scenario->subnets().last());
    named.insert(QStringLiteral("note"), scene->placeAnnotation(-60, -60, 0));
    named.insert(QStringLiteral("note2"), scene->placeAnnotation(60, -60, 0));
    // Each element drawn by hand gets an id of its own: 900 for rain, 901 for hail and 902 for the
    // waypoint.
    int objectId = 900;
    for (const QString &name : {QStringLiteral("rain"), QStringLiteral("hail")}) {
        auto *pattern = new SWeather3D(root);
        pattern->addPoint(-10, -10, 0);
        pattern->addPoint(10, -10, 0);
        pattern->addPoint(0, 10, 0);
        scenario->addWeatherPattern(pattern);
        m_canvas.addObject(pattern, 17, objectId++);
        named.insert(name, pattern);
    }
    m_waypoint = std::make_unique<SWayPoint>();
    m_waypoint->setHierarchy(root);
    // The owner is what the waypoint editor is expected to open on when the waypoint is selected,
    // so tests see B and not "wp".
    m_waypoint->setOwner(b);
    m_canvas.addObject(m_waypoint.get(), 18, objectId++);
    named.insert(QStringLiteral("wp"), m_waypoint.get());
    return named;
}

void TestCanvasMenus::selectNamed(const QHash<QString, SAbstractComponent *> &named, const QString &list)
{
    // The name is taken by value because the star is cut off the copy. Empty parts are skipped, so
    // an empty list selects nothing.
    for (QString name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool twice = name.endsWith(QLatin1Char('*'));
        if (twice)
            name.chop(1);
        SAbstractComponent *element = named.value(name);
        // A misspelt name in a test row is reported here by name, before the null pointer could
        // reach the scene.
        QVERIFY2(element, qPrintable(name));
        select(element);
        // Draws another object with the same element and the same id, then selects that object
        // directly. The selection now holds two objects for one device.
        if (twice)
            m_canvas.addObject(element, 5, element->id())->setSelected(true);
    }
}

void TestCanvasMenus::activation_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("wasDeactivated");
    QTest::addColumn<bool>("activate");
    QTest::addColumn<bool>("live");
    // Commands name their device ("d A" is "d " and A's id); marked: the
    // devices deactivated afterwards, mark and flag alike.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("logged");
    QTest::newRow("a device and a subnet") << "A,net" << false << false << true << QStringList{"d A"}
                                           << QStringList{"A"} << false;
    // The selection names B first, but A is expected first: the commands follow the drawing order.
    // The switch between them gets no command.
    QTest::newRow("two devices and a switch") << "B,sw,A" << false << false << true << QStringList{"d A", "d B"}
                                              << QStringList{"A", "B"} << false;
    // Two selected objects stand for one device, so exactly one command is expected.
    QTest::newRow("a device drawn twice") << "A*" << false << false << true << QStringList{"d A"}
                                          << QStringList{"A"} << false;
    QTest::newRow("only a switch") << "sw" << false << false << true << QStringList{} << QStringList{} << false;
    // The command goes out even though the device is already active. The current mark does not
    // suppress it.
    QTest::newRow("activating an active device") << "A" << false << true << true << QStringList{"a A"}
                                                 << QStringList{} << false;
    QTest::newRow("activating a deactivated device") << "A" << true << true << true << QStringList{"a A"}
                                                     << QStringList{} << false;
    QTest::newRow("no simulator: nothing sent or marked") << "A,B" << false << false << false << QStringList{}
                                                          << QStringList{} << true;
    // Without a simulator the command is refused, and the device must not look active when nothing
    // was told to change it.
    QTest::newRow("no simulator: the mark stays") << "A" << true << true << false << QStringList{}
                                                  << QStringList{"A"} << true;
    // The message concerns commands that could not be sent. With no device selected there is no
    // command, and so nothing to report.
    QTest::newRow("no simulator, no device: no message") << "sw,net" << false << false << false << QStringList{}
                                                         << QStringList{} << false;
}

void TestCanvasMenus::activation()
{
    QFETCH(QString, selection);
    QFETCH(bool, wasDeactivated);
    QFETCH(bool, activate);
    QFETCH(bool, live);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, marked);
    QFETCH(bool, logged);
    const QHash<QString, SAbstractComponent *> named = makeNamedElements();
    // The mark and the flag are set together, so a row that expects no change can compare both
    // against the same value afterwards.
    named.value(QStringLiteral("A"))->setDeactivated(wasDeactivated);
    named.value(QStringLiteral("A"))->setCommandFlag(wasDeactivated);
    selectNamed(named, selection);
    // Without the stand-in, "live" is the check's answer; otherwise the real
    // check runs, and no simulator is connected to this scenario.
    if (live)
        S3DScene::setLiveLinkCheck([this](const S3DVisualizerScenario *s) { return s == m_canvas.scenario; });
    // Watches the signal that carries commands to the simulator, so the texts can be checked
    // without a real connection.
    QSignalSpy sent(m_canvas.scenario->eventProcessor()->eventReceiver(),
                    &SEventReceiver::signalCommandToSimulator);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The error log belongs to the application and keeps the messages of earlier rows, so only the
    // growth is compared.
    const qsizetype messages = gui->errorLogMessages().size();

    if (activate)
        m_canvas.scene->slotActivateNodes();
    else
        m_canvas.scene->slotDeactivateNodes();

    QStringList texts;
    // Each recorded call holds the signal's arguments in order: the command type first, then the
    // text.
    for (const QList<QVariant> &call : std::as_const(sent)) {
        QCOMPARE(call.at(0).value<SEventReceiver::SCommandType>(), SEventReceiver::FreeCommand);
        texts.append(call.at(1).toString());
    }
    QStringList expected;
    // Splits a row's command after two characters and replaces the name by the device's id. If A
    // had id 4, "d A" would become "d 4".
    for (const QString &command : std::as_const(commands))
        expected.append(command.left(2) + QString::number(named.value(command.mid(2))->id()));
    QCOMPARE(texts, expected);
    // The switch is checked as well, although no row lists it as marked, so a command that wrongly
    // reached it would show.
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("sw")}) {
        QCOMPARE(named.value(name)->isDeactivated(), marked.contains(name));
        QCOMPARE(named.value(name)->commandFlag(), marked.contains(name));
    }
    // One message at most, however many devices were selected: the row with A and B still expects
    // 1.
    QCOMPARE(gui->errorLogMessages().size() - messages, qsizetype(logged ? 1 : 0));
    if (logged)
        QVERIFY(gui->errorLogMessages().last().contains(QStringLiteral("no simulator is connected")));
}

// With the stand-in simulator connected, the real check lets the commands
// through and the simulator takes them.
void TestCanvasMenus::activationReachesTheSimulator()
{
    KelioTest::StandinRun run;
    QVERIFY(run.prepare());
    qunsetenv("KELIO_STANDIN_MODE");
    // Reads the log afresh on every call, which the waits below need because the simulator writes
    // to it while it runs.
    const auto logText = [&run] { return run.logText(); };

    SNode3D *node = device(0, 0);
    const int id = node->id();
    // The fixture's simulator knows nodes 1 to 3.
    QVERIFY(id >= 1 && id <= 3);
    select(node);
    // Tried before any simulator is started. The device must stay unmarked, and the last checks of
    // this test show that the attempt was not stored up and sent later.
    m_canvas.scene->slotDeactivateNodes();
    QVERIFY(!node->isDeactivated());

    SEventProcessor *processor = m_canvas.scenario->eventProcessor();
    QVERIFY(run.start(processor, QStringLiteral("activation"), 300, 50));
    // The connection is made in the background. The wait keeps the event loop turning until the
    // run state is reached, or gives up after 60 seconds.
    QVERIFY(QTest::qWaitFor([processor] { return processor->runMode() == 3; }, 60000));
    QVERIFY(S3DScene::hasLiveSimulatorLink(m_canvas.scenario));

    // The mark is expected as soon as the slot returns, while the simulator's answer comes later
    // and has to be waited for. Waiting for "off" before activating keeps the two commands apart
    // in the log.
    m_canvas.scene->slotDeactivateNodes();
    QVERIFY(node->isDeactivated() && node->commandFlag());
    const QString off = QStringLiteral("node %1 off").arg(id);
    QVERIFY(QTest::qWaitFor([&] { return logText().contains(off); }, 60000));
    m_canvas.scene->slotActivateNodes();
    QVERIFY(!node->isDeactivated() && !node->commandFlag());
    const QString on = QStringLiteral("node %1 on").arg(id);
    QVERIFY(QTest::qWaitFor([&] { return logText().contains(on); }, 60000));
    // The command before the first attempt, without a simulator, was never sent.
    const QString text = logText();
    // The line breaks on both sides make this match a whole line, so id 1 does not also match a
    // command for id 10. A count of 1 means that only the attempt made with the simulator running
    // arrived.
    const QString deactivate = QStringLiteral("\n100 d %1\n").arg(id);
    QCOMPARE(text.count(deactivate), 1);
    // Deactivation has to come first in the log. If the activation line were missing, its position
    // would be -1 and the comparison would fail as well.
    QVERIFY(text.indexOf(deactivate) < text.indexOf(QStringLiteral("\n100 a %1\n").arg(id)));
}

void TestCanvasMenus::oneDetailsWindowPerDevice()
{
    const QHash<QString, SAbstractComponent *> named = makeNamedElements();
    // Mixes two devices with a switch and a subnet, to show that only the devices get a window.
    selectNamed(named, QStringLiteral("A,B,sw,net"));
    auto *a = static_cast<SNode3D *>(named.value(QStringLiteral("A")));
    auto *b = static_cast<SNode3D *>(named.value(QStringLiteral("B")));
    auto *sw = static_cast<SNode3D *>(named.value(QStringLiteral("sw")));
    m_canvas.scene->slotVisDetails();
    // A QPointer becomes null when its dialog is destroyed, so a window that had been replaced
    // would be noticed without reading freed memory.
    QPointer<SVisualizationDetailsDialog> first = a->detailsDialog();
    QVERIFY(first && first->isVisible());
    QVERIFY(b->detailsDialog() && b->detailsDialog()->isVisible());
    QVERIFY(!sw->detailsDialog());
    // Shown again, each device keeps its window.
    first->hide();
    m_canvas.scene->slotVisDetails();
    QCOMPARE(a->detailsDialog(), first.data());
    QVERIFY(first->isVisible());
    // Looks through all the widgets of the application, hidden ones too. A total of 2 shows that
    // the second call made no further window beside the ones the devices report.
    int windows = 0;
    for (QWidget *widget : QApplication::allWidgets())
        windows += qobject_cast<SVisualizationDetailsDialog *>(widget) ? 1 : 0;
    QCOMPARE(windows, 2);
    // The windows are removed through their devices while these still exist, before cleanup()
    // closes the canvas.
    a->deleteDetailsDialog();
    b->deleteDetailsDialog();
}

// The editor opens only when the selection is exactly one annotation. One more element of any
// listed kind, or none at all, keeps it closed.
void TestCanvasMenus::annotationEditorForOneOnly_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one annotation") << "note" << QStringList{"note"};
    QTest::newRow("two annotations") << "note,note2" << QStringList{};
    QTest::newRow("an annotation and a device") << "A,note" << QStringList{};
    QTest::newRow("a device") << "A" << QStringList{};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestCanvasMenus::annotationEditorForOneOnly()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, shown);
    const QHash<QString, SAbstractComponent *> named = makeNamedElements();
    selectNamed(named, selection);
    OpenedDialogs dialogs;
    // Calls the slot directly. The menu disables Properties for two annotations, so going through
    // the menu would not show that the slot makes this check itself.
    m_canvas.scene->slotOpenAnnotationEditor();
    QCOMPARE(dialogs.shown, shown);
}

// Being opened on an element and showing a row are separate things: with nothing selected the
// editor has no element but still shows the first row, A, while an annotation is passed on
// although no row matches it. For "hail,B" the result is B, because B is drawn before hail.
void TestCanvasMenus::waypointEditorOnTheFirstSelected_data()
{
    QTest::addColumn<QString>("selection");
    // The element it was opened on and the list row it shows, by name.
    QTest::addColumn<QString>("openedOn");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing: the first row") << "" << "none" << "A";
    QTest::newRow("a device") << "B" << "B" << "B";
    QTest::newRow("the first in drawing order") << "hail,B" << "B" << "B";
    QTest::newRow("a weather pattern") << "hail" << "hail" << "hail";
    QTest::newRow("a waypoint: its owner") << "wp" << "B" << "B";
    QTest::newRow("an element not listed") << "note" << "note" << "none";
}

void TestCanvasMenus::waypointEditorOnTheFirstSelected()
{
    QFETCH(QString, selection);
    QFETCH(QString, openedOn);
    QFETCH(QString, shown);
    const QHash<QString, SAbstractComponent *> named = makeNamedElements();
    selectNamed(named, selection);
    // Turns an element back into its test name. A null pointer gives "none" and an element outside
    // the table gives "unnamed", so the two cannot be confused.
    const auto nameOf = [&named](SAbstractComponent *element) {
        return element ? named.key(element, QStringLiteral("unnamed")) : QStringLiteral("none");
    };
    QStringList runs;
    // Runs instead of the editor's modal loop, reads its state and cancels it. The lambda captures
    // locals by reference, so it is taken out again right after the slot returns.
    SWaypointWizard::setRunner([&](SWaypointWizard *editor) {
        runs.append(nameOf(editor->openedOn()));
        runs.append(nameOf(editor->currentElement()));
        return int(QDialog::Rejected);
    });
    m_canvas.scene->slotOpenWaypointEditor();
    SWaypointWizard::setRunner({});
    // Two texts are added per run, so this also proves that the editor ran exactly once. The outer
    // parentheses are needed because the preprocessor would split the macro argument at the comma
    // inside the braces.
    QCOMPARE(runs, (QStringList{openedOn, shown}));
}

// A pattern's name is passed only when that pattern is the whole selection. In the other cases the
// editor still opens, with an empty text and no pattern shown.
void TestCanvasMenus::weatherEditorOnTheSinglePattern_data()
{
    QTest::addColumn<QString>("selection");
    // The pattern whose name is passed ("" for the empty text), and the
    // pattern the editor shows.
    QTest::addColumn<QString>("passed");
    QTest::addColumn<QString>("shown");
    // Renumbered: rain is "Weather1" and hail "Weather2", as after the first
    // pattern of three was removed; the list rows still read "Weather0" and
    // "Weather1".
    QTest::addColumn<bool>("renumbered");
    QTest::newRow("one pattern") << "hail" << "hail" << "hail" << false;
    QTest::newRow("one pattern, renumbered") << "rain" << "rain" << "rain" << true;
    QTest::newRow("two patterns") << "rain,hail" << "" << "none" << false;
    QTest::newRow("a pattern and a device") << "A,rain" << "" << "none" << false;
    QTest::newRow("a device") << "A" << "" << "none" << false;
    QTest::newRow("nothing") << "" << "" << "none" << false;
}

void TestCanvasMenus::weatherEditorOnTheSinglePattern()
{
    QFETCH(QString, selection);
    QFETCH(QString, passed);
    QFETCH(QString, shown);
    QFETCH(bool, renumbered);
    const QHash<QString, SAbstractComponent *> named = makeNamedElements();
    // Gives the patterns names that no longer agree with the captions in the list. Rain is now
    // called what the second row reads, so an editor that searched the rows by text would show
    // hail instead.
    if (renumbered) {
        static_cast<SWeather3D *>(named.value(QStringLiteral("rain")))->renumber(1);
        static_cast<SWeather3D *>(named.value(QStringLiteral("hail")))->renumber(2);
    }
    selectNamed(named, selection);
    // A list and not a single string, so that comparing it with one label also shows that the
    // editor ran once, and not twice or never.
    QStringList labels;
    QString shownPattern;
    int listed = 0;
    SWeatherWizard::setRunner([&](SWeatherWizard *editor) {
        labels.append(editor->patternLabel());
        shownPattern = editor->currentPattern() ? named.key(editor->currentPattern()) : QStringLiteral("none");
        listed = editor->listWidget()->count();
        return int(QDialog::Rejected);
    });
    m_canvas.scene->slotOpenWeatherEditor();
    SWeatherWizard::setRunner({});
    QCOMPARE(labels, QStringList{passed.isEmpty() ? QString() : named.value(passed)->name()});
    QCOMPARE(shownPattern, shown);
    // Both patterns are listed in every row, whatever is selected. The selection decides only
    // which one is shown.
    QCOMPARE(listed, 2);
}

void TestCanvasMenus::virtualMarkOfTheEntrysInterface()
{
    S3DScene *scene = m_canvas.scene;
    SNode3D *a = device(-40, 0);
    SNode3D *b = device(40, 0);
    // Each link gives the device at its end an interface, so the two links leave A with the two
    // that the test needs.
    scene->createLink(a, b, false);
    scene->createLink(a, device(0, 40), false);
    QList<SInterface *> interfaces;
    a->collectInterfaces(interfaces);
    QCOMPARE(interfaces.size(), qsizetype(2));
    SInterface *first = interfaces.at(0);
    SInterface *second = interfaces.at(1);
    // The slot has nothing but the entry's text to pick an interface by, so the test makes sense
    // only if the addresses differ.
    QVERIFY(first->addressText() != second->addressText());
    const auto marks = [&] { return QList<bool>{first->isVirtualNode(), second->isVirtualNode()}; };

    // Carries the second address, so a slot that simply took the first interface would be found
    // out. The name hides the entry() helper inside this test.
    QAction entry(second->addressText());
    connect(&entry, &QAction::triggered, scene, &S3DScene::slotMakeVirtualNode);
    QAction unknown(QStringLiteral("192.0.2.99"));
    connect(&unknown, &QAction::triggered, scene, &S3DScene::slotMakeVirtualNode);

    // Nothing selected, or not by an entry: nothing changes.
    entry.trigger();
    // From here on one device is selected. The direct call has no triggering entry, and the
    // unknown entry's address belongs to neither interface, so both marks have to stay off.
    select(a);
    scene->slotMakeVirtualNode();
    unknown.trigger();
    QCOMPARE(marks(), (QList<bool>{false, false}));

    m_canvas.scenario->setModified(false);
    // The slot toggles: the first trigger sets the mark on the second interface and the next one
    // takes it off again. The first interface is unmarked throughout.
    entry.trigger();
    QCOMPARE(marks(), (QList<bool>{false, true}));
    QVERIFY(m_canvas.scenario->isModified());
    entry.trigger();
    QCOMPARE(marks(), (QList<bool>{false, false}));

    // Two devices selected: not one device.
    select(b);
    entry.trigger();
    QCOMPARE(marks(), (QList<bool>{false, false}));
}

// Supplies main() with an application object and runs the test class. The include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header, so its
// meta-object code has to be compiled in here.
QTEST_MAIN(TestCanvasMenus)
#include "tst_canvasmenus.moc"
