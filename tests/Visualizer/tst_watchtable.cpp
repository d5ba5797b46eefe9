// The left dock around a run (its context menu, links, canvas picks and
// expanded states), the run-time property table of dynamic objects,
// devices, subnets and queues, and the watch pane with the commands each
// sends to the simulator.

#include "support/TestSupport.h"

#include "Framework/SCommonCustomTableWidget.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Monitoring/SDynamicAPIValueEditor.h"
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SWatchEntry.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using KelioTest::addDevice;
using KelioTest::closeAll;
using KelioTest::openScenario;

using Commands = QList<QPair<int, QString>>;

namespace {

// Reads one column from top to bottom. A cell without an item gives an empty string, so cells that
// hold only a widget keep their place in the list and rows can be compared by position.
QStringList columnTexts(const QTableWidget *table, int column)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return out;
}

// Reads the header labels from left to right. Unlike columnTexts() it does not allow for a missing
// item, so the table must have set a header item in each column.
QStringList headerTexts(const QTableWidget *table)
{
    QStringList out;
    for (int column = 0; column < table->columnCount(); ++column)
        out << table->horizontalHeaderItem(column)->text();
    return out;
}

// Makes sure the path is in the dynamic tree and sets the three permission flags of its object
// from the letters r, w and x. A letter left out clears its flag: "rw" gives a readable and
// writable object that cannot be executed. The tree item appears only in what buildPropertyTree()
// builds, so tests that select the object build the tree afterwards.
SDLevel *announce(SDHierarchy *tree, const char *path, const char *permissions)
{
    SDLevel *level = tree->ensurePath(path, false);
    SDObject *object = level->object();
    const QByteArray text(permissions);
    object->readable = text.contains('r');
    object->writable = text.contains('w');
    object->executable = text.contains('x');
    return level;
}

} // namespace

// Each test gets a fresh dock panel, scenario and dynamic tree from init(), while the watch pane
// is made once and serves the whole run. The tests work the widgets, or feed values into the tree
// as the simulator would, and then compare cells and the commands recorded by m_sent.
class TestWatchTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The dock.
    void contextMenu_data();
    void contextMenu();
    void doubleClickFollowsLinks();
    void locateSkipsOnceAfterCanvasPick();
    void expandedStatesKept();

    // The property table.
    void objectRowsAndSubscription();
    void resultBoxHeight_data();
    void resultBoxHeight();
    void leavingAnObject();
    void lostReadPermission();
    void valueEditorsSend();
    void nodeRows_data();
    void nodeRows();
    void subnetRows();
    void queueRows();
    void treeRebuildEmptiesTheTable();

    // The watch pane.
    void watchRowsAndCommands();
    void removeSelectedRows();
    void tabSwitchShowsThatScenario();
    void removedObjectLeavesThePane();

private:
    Commands commands() const;
    void select(QTreeWidgetItem *item);
    QTreeWidgetItem *itemOf(const char *path) const;
    QTreeWidgetItem *nodeItem(int position) const;
    void rightPress(QTreeWidgetItem *item);

    // Declared first and therefore destroyed last, after the panel and the spy.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<SLeftScenarioPropertyWidget> m_panel;
    // Fetched from the application's GUI object in initTestCase() and not deleted here. It
    // outlives the single tests, so init() and cleanup() both rebuild its table.
    S3DWatchVariableTable *m_watch = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Belongs to the configuration of m_scenario and is replaced in each init(). Levels and tree
    // items taken from it must not be carried from one test into the next.
    SDHierarchy *m_tree = nullptr;
    // Listens to the receiver of m_scenario alone. Commands sent through the receiver of a second
    // scenario would not show up here.
    std::unique_ptr<QSignalSpy> m_sent;
};

void TestWatchTable::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set before the application object is asked for below, so that whatever it reads from
    // KELIO_HOME while starting finds the stage directory.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp *app = SVisualizerApp::instance();
    m_watch = qobject_cast<S3DWatchVariableTable *>(app->gui()->createWatchWindow(nullptr));
    QVERIFY(m_watch);
    // The GUI object must hand out this same pane, or code that reaches the pane through it would
    // fill another table than the one the tests read.
    QCOMPARE(app->gui()->watchWindow(), m_watch);
}

void TestWatchTable::init()
{
    // The panel exists before the scenario is opened, so it is there when the scenario becomes the
    // current one.
    m_panel = std::make_unique<SLeftScenarioPropertyWidget>();
    m_panel->resize(300, 600);
    m_scenario = openScenario();
    QVERIFY(m_scenario && m_scenario->eventProcessor());
    m_tree = m_scenario->configGlobal()->resetDynamicHierarchy();
    // The pane still has the state cleanup() left it in. Rebuilding it now ties it to the new
    // scenario.
    m_watch->slotReCreateTable();
    // Created last, so that commands sent while the scenario is set up are not counted.
    m_sent = std::make_unique<QSignalSpy>(m_scenario->eventProcessor()->eventReceiver(),
                                          &SEventReceiver::signalCommandToSimulator);
}

void TestWatchTable::cleanup()
{
    // The spy goes before the scenario whose receiver it watches is closed.
    m_sent.reset();
    // contextMenu() leaves the menu open in the rows that show it, and an open popup would take
    // the mouse input of the next test.
    m_panel->contextMenu()->hide();
    closeAll();
    m_panel.reset();
    // With the scenarios closed, the rebuild drops the rows of this test from the shared pane.
    m_watch->slotReCreateTable();
}

// Turns each recorded signal into a pair of command number and text, in the order sent. Comparing
// the whole list therefore also checks the order, and that nothing else was sent in between.
Commands TestWatchTable::commands() const
{
    Commands out;
    for (const QList<QVariant> &call : *m_sent)
        out.append({int(call.at(0).value<SEventReceiver::SCommandType>()), call.at(1).toString()});
    return out;
}

// Makes the item current and lets the table catch up before returning. Null is allowed and leaves
// no item current, which tests use to force the rows to be built again on the next selection.
void TestWatchTable::select(QTreeWidgetItem *item)
{
    m_panel->tree()->setCurrentItem(item);
    // The table follows the tree through a queued call.
    QCoreApplication::processEvents();
}

// Looks the item up afresh on each call, because buildPropertyTree() replaces the items. A path
// that is not in the tree gives null.
QTreeWidgetItem *TestWatchTable::itemOf(const char *path) const
{
    SDLevel *level = m_tree->findLevel(QByteArray(path), false);
    return level ? level->treeItem() : nullptr;
}

// Entry 0 of nodeItems() is the group item above the devices, so device 0 is found at entry 1. A
// position past the end gives null.
QTreeWidgetItem *TestWatchTable::nodeItem(int position) const
{
    return m_scenario->nodeItems().value(position + 1);
}

// Scrolls first, since visualItemRect() is in viewport coordinates and the press has to land
// inside the viewport. The item's parents must be expanded, because an item that is not laid out
// has no valid rectangle.
void TestWatchTable::rightPress(QTreeWidgetItem *item)
{
    QTreeWidget *tree = m_panel->tree();
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
}

// ---- the dock -------------------------------------------------------------------

void TestWatchTable::contextMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("runMode");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("menuShown");
    QTest::addColumn<bool>("statisticsOn");
    QTest::addColumn<bool>("referenceOn");
    QTest::addColumn<bool>("locateOn");

    // The first three rows differ only in run state: of 3, 2 and 5, the statistics entry is on for
    // a node in state 3 alone.
    QTest::newRow("live node") << "node" << 3 << true << true << true << false << true;
    QTest::newRow("playback node") << "node" << 2 << true << true << false << false << true;
    QTest::newRow("ended run node") << "node" << 5 << true << true << false << false << true;
    QTest::newRow("live subnet") << "subnet" << 3 << true << true << false << false << true;
    QTest::newRow("link") << "link" << 3 << true << true << false << true << false;
    // No menu opens for a plain object, so its statistics value is not compared. The other two
    // actions still are.
    QTest::newRow("object") << "object" << 3 << true << false << true << false << false;
    QTest::newRow("left press on node") << "node" << 3 << false << false << true << true << true;
}

void TestWatchTable::contextMenu()
{
    QFETCH(QString, item);
    QFETCH(int, runMode);
    QFETCH(bool, right);
    QFETCH(bool, menuShown);
    QFETCH(bool, statisticsOn);
    QFETCH(bool, referenceOn);
    QFETCH(bool, locateOn);

    // One item of each kind is put into the tree: a device, a subnet, an object and a link to that
    // object.
    addDevice(m_scenario)->setName(QStringLiteral("alpha"));
    auto *subnet = new SSubnet3D(SComponentKind::WirelessSubnet, m_scenario->rootHierarchy());
    m_scenario->subnetAddressManager()->assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    announce(m_tree, "/node/rate", "rw");
    m_tree->addLink("/node/rate", "/alias");
    // Set before the tree is built and the menu is opened, because the expected action states
    // depend on it.
    m_scenario->guiStates()->setRunState(runMode);
    m_scenario->setNodesExpanded(true);
    m_scenario->setSubnetsExpanded(true);
    m_scenario->buildPropertyTree();
    // Each target must be laid out to have a rectangle that can be clicked, and the object and its
    // alias lie below parent items.
    m_panel->tree()->expandAll();
    m_panel->show();
    // Mouse events are aimed at positions on screen, so the panel has to be exposed before the
    // first press.
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));

    QTreeWidgetItem *target = item == QLatin1String("node") ? nodeItem(0)
        : item == QLatin1String("subnet")                   ? m_scenario->subnetItems().value(1)
        : item == QLatin1String("link")                     ? itemOf("/alias")
                                                            : itemOf("/node/rate");
    QVERIFY(target);
    // Start from the opposite states, so that each one shown was set.
    m_panel->dynamicStatisticsAction()->setEnabled(!statisticsOn);
    m_panel->goToReferenceAction()->setEnabled(!referenceOn);
    m_panel->locateOnCanvasAction()->setEnabled(!locateOn);
    // After a left click only the locate action is compared, so it alone keeps its opposite state.
    // It starts disabled, and the click has to enable it without a menu being opened.
    if (!right) {
        m_panel->dynamicStatisticsAction()->setEnabled(statisticsOn);
        m_panel->goToReferenceAction()->setEnabled(referenceOn);
    }
    if (right) {
        rightPress(target);
    } else {
        const QPoint at = m_panel->tree()->visualItemRect(target).center();
        QTest::mouseClick(m_panel->tree()->viewport(), Qt::LeftButton, {}, at);
    }
    // The press has to make the item current as well, because the menu actions work on the current
    // item.
    QCOMPARE(m_panel->tree()->currentItem(), target);
    QCOMPARE(m_panel->contextMenu()->isVisible(), menuShown);
    // The statistics and reference states are compared where the menu opened. The locate state
    // further down is compared for each row.
    if (menuShown) {
        QCOMPARE(m_panel->dynamicStatisticsAction()->isEnabled(), statisticsOn);
        QCOMPARE(m_panel->goToReferenceAction()->isEnabled(), referenceOn);
    }
    // The object row expects the reference action off, so it was switched on above. The press must
    // have disabled it even though no menu came up.
    if (item == QLatin1String("object"))
        QVERIFY(!m_panel->goToReferenceAction()->isEnabled());
    QCOMPARE(m_panel->locateOnCanvasAction()->isEnabled(), locateOn);
}

void TestWatchTable::doubleClickFollowsLinks()
{
    announce(m_tree, "/a/b/value", "r");
    m_tree->addLink("/a/b/value", "/first");
    m_tree->addLink("/first", "/second");
    m_scenario->buildPropertyTree();
    QTreeWidgetItem *second = itemOf("/second");
    QVERIFY(second);
    // The label names the end of the chain. /second points to /first, which points to /a/b/value,
    // and the link in the middle is not shown.
    QCOMPARE(second->text(0), QStringLiteral("second --> /a/b/value"));

    select(second);
    // Called directly instead of sending a double click. It works from the current item, which
    // select() has just set.
    m_panel->treeItemDoubleClicked();
    QCOMPARE(m_panel->tree()->currentItem(), itemOf("/a/b/value"));
    // Anything else stays where it is.
    select(itemOf("/a"));
    // /a exists only as a parent level of /a/b/value and refers to nothing, so the current item
    // must not change.
    m_panel->treeItemDoubleClicked();
    QCOMPARE(m_panel->tree()->currentItem(), itemOf("/a"));
    // The menu entry takes the same way.
    select(second);
    m_panel->goToReferenceAction()->trigger();
    QCOMPARE(m_panel->tree()->currentItem(), itemOf("/a/b/value"));
}

void TestWatchTable::locateSkipsOnceAfterCanvasPick()
{
    SNode3D *device = addDevice(m_scenario);
    m_scenario->buildPropertyTree();
    // Picks the device the way the canvas does. The tree selection follows through a queued call,
    // so events are processed before the flag is read.
    m_scenario->selectNodeItem(device);
    QCoreApplication::processEvents();
    QVERIFY(m_panel->isCanvasSelection());
    QCOMPARE(m_panel->shownElement(), device);
    // With the flag set, this call only clears it. The element came from the canvas, so there is
    // no need to move the view to it.
    m_panel->zoomIntoSelectedNodeClicked();
    QVERIFY(!m_panel->isCanvasSelection());
    // A pick in the tree itself leaves the flag clear.
    select(m_scenario->subnetItems().value(0));
    // The device was already current after the canvas pick, and making the current item current
    // again signals nothing. The detour over another item makes this a real change.
    select(nodeItem(0));
    QVERIFY(!m_panel->isCanvasSelection());
    m_panel->zoomIntoSelectedNodeClicked();
    QVERIFY(!m_panel->isCanvasSelection());
    // Nothing shown: nothing to locate, and the flag stays as it was.
    m_panel->setCanvasSelection(true);
    // Leaves the panel without a shown element, so the locate call ends before it reaches the
    // flag.
    m_panel->newTreeItemSelected(nullptr);
    m_panel->zoomIntoSelectedNodeClicked();
    QVERIFY(m_panel->isCanvasSelection());
}

void TestWatchTable::expandedStatesKept()
{
    SNode3D *device = addDevice(m_scenario);
    // The link gives the device an interface, which becomes its first child item.
    KelioTest::joinWithLink(m_scenario, device, addDevice(m_scenario));
    // The second argument is the interface index, as in queueRows(). The queue hangs below
    // interface 0 and gives that item something to expand.
    device->queues() << new SQueue(0, 0, 0, 10, 0);
    m_scenario->buildPropertyTree();
    QTreeWidgetItem *deviceItem = nodeItem(0);
    QVERIFY(deviceItem && deviceItem->childCount() > 0);
    QTreeWidgetItem *interfaceItem = deviceItem->child(0);
    QCOMPARE(interfaceItem->text(0), QStringLiteral("Interface 0"));

    // Expanded through the tree widget, whose signals are what the scenario records the states
    // from.
    m_panel->tree()->expandItem(m_scenario->nodeItems().first());
    m_panel->tree()->expandItem(deviceItem);
    m_panel->tree()->expandItem(interfaceItem);
    QVERIFY(m_scenario->isNodesExpanded());
    // Index -1 stands for the device item itself, and 0 for its interface 0.
    QVERIFY(m_scenario->isItemExpanded(device, -1));
    QVERIFY(m_scenario->isItemExpanded(device, 0));
    m_panel->tree()->collapseItem(interfaceItem);
    QVERIFY(!m_scenario->isItemExpanded(device, 0));
    // Collapsing the child must not touch what is remembered for its parent.
    QVERIFY(m_scenario->isItemExpanded(device, -1));

    // The rebuild gives the items their remembered states back.
    m_panel->tree()->expandItem(interfaceItem);
    m_scenario->buildPropertyTree();
    // Fetched again through nodeItem(), because deviceItem and interfaceItem belong to the tree
    // before the rebuild.
    QVERIFY(nodeItem(0)->isExpanded());
    QVERIFY(nodeItem(0)->child(0)->isExpanded());
}

// ---- the property table ---------------------------------------------------------

void TestWatchTable::objectRowsAndSubscription()
{
    SDLevel *level = announce(m_tree, "/node/7/counter", "rwx");
    // Set before the object is shown, so the first build of the rows has to pick the value up.
    level->setValue("41");
    m_scenario->buildPropertyTree();
    select(itemOf("/node/7/counter"));

    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(headerTexts(table), (QStringList{"Properties", "Values"}));
    // "Name" is there in any case, r adds "Current Value", w adds "New Value", and x adds both
    // execute rows. With "rwx" all five appear, in this order.
    QCOMPARE(columnTexts(table, 0),
             (QStringList{"Name", "Current Value", "New Value", "Execute String", "Execute Result"}));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("counter"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("41"));
    QVERIFY(!(table->item(1, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(qobject_cast<SDynamicAPIValueEditor *>(table->cellWidget(2, 1)));
    QVERIFY(qobject_cast<SDynamicAPIValueEditor *>(table->cellWidget(3, 1)));
    QVERIFY(qobject_cast<QPlainTextEdit *>(table->cellWidget(4, 1)));
    QVERIFY(table->isEnabled());
    // isHidden() is asked rather than isVisible(), because the panel is never shown in this test
    // and isVisible() would be false for each of its children.
    QVERIFY(!m_panel->watchButton()->isHidden());
    QVERIFY(!m_panel->alertButton()->isHidden());
    QCOMPARE(m_panel->watchButton()->toolTip(), QStringLiteral("Add to watch"));
    QVERIFY(!m_panel->watchButton()->icon().isNull());
    QVERIFY(level->isListening());
    // Selecting a readable object sends two commands with the bare path: 10 first, then 13, which
    // goes with isListening().
    QCOMPARE(commands(), (Commands{{10, "/node/7/counter"}, {13, "/node/7/counter"}}));

    // Selecting it again, and value records, refresh in place and send
    // nothing more.
    m_sent->clear();
    // Kept to tell a refresh from a rebuild: rebuilt rows would hold a new editor, and text typed
    // into the old one would be lost.
    QWidget *editor = table->cellWidget(2, 1);
    // Called directly, since setting the same current item again would emit no signal.
    m_panel->newTreeItemSelected(itemOf("/node/7/counter"));
    level->setValue("42");
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("42"));
    QCOMPARE(table->cellWidget(2, 1), editor);
    level->setExecuteResult(QStringLiteral("done"));
    QCOMPARE(qobject_cast<QPlainTextEdit *>(table->cellWidget(4, 1))->toPlainText(), QStringLiteral("done"));
    QVERIFY(m_sent->isEmpty());
}

void TestWatchTable::resultBoxHeight_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("height");
    // The heights fit 22 per line feed plus 10, held between 22 and 300. No feed would give 10 and
    // is raised to 22, two give 54, thirteen give 296, and fourteen would give 318 and are cut to
    // 300.
    QTest::newRow("one line") << "ok" << 22;
    QTest::newRow("empty") << "" << 22;
    QTest::newRow("two feeds") << "a\nb\nc" << 54;
    QTest::newRow("thirteen feeds") << QString(13, u'\n') << 296;
    QTest::newRow("fourteen feeds") << QString(14, u'\n') << 300;
    QTest::newRow("many feeds") << QString(500, u'\n') << 300;
}

void TestWatchTable::resultBoxHeight()
{
    QFETCH(QString, result);
    QFETCH(int, height);
    // With x alone the table has three rows, so the result box sits in row 2.
    SDLevel *level = announce(m_tree, "/run", "x");
    // Stored before the object is selected, so the height is worked out while the rows are being
    // built.
    level->setExecuteResult(result);
    m_scenario->buildPropertyTree();
    select(itemOf("/run"));
    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Name", "Execute String", "Execute Result"}));
    auto *box = qobject_cast<QPlainTextEdit *>(table->cellWidget(2, 1));
    QVERIFY(box);
    QCOMPARE(box->height(), height);
    // Height is counted from line feeds, which only fits the text as long as long lines are not
    // wrapped.
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(box->isReadOnly());
    // Neither readable nor watched: nothing asked of the simulator, no
    // watch button.
    QVERIFY(m_sent->isEmpty());
    QVERIFY(m_panel->watchButton()->isHidden());
}

void TestWatchTable::leavingAnObject()
{
    addDevice(m_scenario);
    announce(m_tree, "/a", "r");
    SDLevel *b = announce(m_tree, "/b", "rw");
    m_scenario->buildPropertyTree();

    select(itemOf("/a"));
    select(itemOf("/b"));
    // The object being left is stopped before the next one is asked for: 14 for /a comes ahead of
    // 10 and 13 for /b.
    QCOMPARE(commands(), (Commands{{10, "/a"}, {13, "/a"}, {14, "/a"}, {10, "/b"}, {13, "/b"}}));

    // Watched, the object keeps its subscription when the table moves on.
    m_sent->clear();
    m_watch->addWatchedLevel(b);
    // The property table already listens to /b, so watching it needs no further command.
    QVERIFY(m_sent->isEmpty());
    // The table leaves /b here, but the watch pane still needs its values and no 14 may go out.
    select(nodeItem(0));
    QVERIFY(m_sent->isEmpty());
    QVERIFY(b->isListening());

    // Unwatched again: leaving it stops it, once, however many other items
    // follow; coming back asks again.
    m_watch->removeWatchedLevel(b);
    select(itemOf("/a"));
    // Drops what the unwatching and the new selection of /a have sent, so that only the commands
    // for leaving /a are counted.
    m_sent->clear();
    select(nodeItem(0));
    select(m_scenario->subnetItems().value(0));
    select(nodeItem(0));
    // Three other items were selected in turn, but only the first change left an object that was
    // listening.
    QCOMPARE(commands(), (Commands{{14, "/a"}}));
    select(itemOf("/a"));
    QCOMPARE(commands(), (Commands{{14, "/a"}, {10, "/a"}, {13, "/a"}}));
}

void TestWatchTable::lostReadPermission()
{
    SDLevel *level = announce(m_tree, "/speed", "rw");
    m_scenario->buildPropertyTree();
    select(itemOf("/speed"));
    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Name", "Current Value", "New Value"}));
    QVERIFY(!m_panel->watchButton()->isHidden());

    // Changed directly on the object, without a signal. The refresh has to notice that the shown
    // rows no longer match the permissions.
    level->object()->readable = false;
    m_panel->refreshTreeView();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Name", "New Value"}));
    QVERIFY(m_panel->watchButton()->isHidden());
    QVERIFY(m_panel->alertButton()->isHidden());

    // A permission gained shows its rows too, though the shown ones could
    // have been refreshed in place.
    level->object()->executable = true;
    m_panel->refreshTreeView();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Name", "New Value", "Execute String", "Execute Result"}));
    level->object()->readable = true;
    // No refreshTreeView() this time: the arriving result alone must bring back the "Current
    // Value" row for the permission regained just before.
    level->setExecuteResult(QStringLiteral("ok"));
    QCOMPARE(columnTexts(table, 0),
             (QStringList{"Name", "Current Value", "New Value", "Execute String", "Execute Result"}));
}

void TestWatchTable::valueEditorsSend()
{
    // Without r the selection sends neither 10 nor 13, so the list compared below holds only what
    // the editors sent. It also moves the editors up to rows 1 and 2.
    announce(m_tree, "/node/3/mtu", "wx");
    m_scenario->buildPropertyTree();
    select(itemOf("/node/3/mtu"));
    QTableWidget *table = m_panel->propertyTable();
    auto *write = qobject_cast<SDynamicAPIValueEditor *>(table->cellWidget(1, 1));
    auto *execute = qobject_cast<SDynamicAPIValueEditor *>(table->cellWidget(2, 1));
    QVERIFY(write && execute);
    QCOMPARE(write->kind(), QStringLiteral("Write"));
    QCOMPARE(execute->kind(), QStringLiteral("Execute"));
    QCOMPARE(write->sendButton()->toolTip(), QStringLiteral("Send to simulator"));
    QVERIFY(!write->sendButton()->icon().isNull());
    QVERIFY(write->sendButton()->maximumWidth() <= 24 && write->sendButton()->maximumHeight() <= 24);

    write->lineEdit()->setText(QStringLiteral("1500 bytes"));
    QTest::mouseClick(write->sendButton(), Qt::LeftButton);
    execute->lineEdit()->setText(QStringLiteral("reset"));
    QTest::mouseClick(execute->sendButton(), Qt::LeftButton);
    write->lineEdit()->clear();
    // An empty field is sent too. The command then ends with the blank that separates path and
    // text.
    write->slotSendNewValue();
    // The text follows the path after one blank and is passed on as typed, inner blanks included.
    // The write editor sends 11 and the execute editor 12.
    QCOMPARE(commands(), (Commands{{11, "/node/3/mtu 1500 bytes"}, {12, "/node/3/mtu reset"}, {11, "/node/3/mtu "}}));
    QCOMPARE(execute->lineEdit()->text(), QStringLiteral("reset"));

    // The kind is compared without regard to case.
    m_sent->clear();
    // The field still holds "reset", because sending does not clear it, so only the spelling of
    // the kind differs from the call before.
    execute->setTarget(execute->level(), QStringLiteral("EXECUTE"));
    execute->slotSendNewValue();
    QCOMPARE(commands(), (Commands{{12, "/node/3/mtu reset"}}));

    // With no scenario open, or once the object is gone, nothing is sent.
    m_sent->clear();
    // Index -1 leaves no scenario current. Index 0 is put back before the second case, so that
    // there the missing object is the only thing that stops the command.
    SVisualizerApp::instance()->setCurrentIndex(-1);
    execute->slotSendNewValue();
    SVisualizerApp::instance()->setCurrentIndex(0);
    // Removing /node takes /node/3/mtu with it, and the editor is then asked to send for an object
    // that no longer exists.
    m_tree->removeLevel(m_tree->findLevel(QByteArray("/node")));
    write->slotSendNewValue();
    QVERIFY(m_sent->isEmpty());
}

void TestWatchTable::nodeRows_data()
{
    QTest::addColumn<int>("playback");
    QTest::addColumn<QStringList>("rows");
    // Shared by both modes. Live adds two coverage rows behind these seven, and playback puts two
    // counters in front, so both tables have nine rows.
    const QStringList switches{"Enable Node",      "Enable Unicast", "Enable Broadcast",  "Enable Multicast",
                               "Enable Receive",   "Enable Antenna", "Enable Orientation"};
    QTest::newRow("live") << 0 << (switches + QStringList{"Enable Source Coverage", "Enable Destination Coverage"});
    QTest::newRow("playback") << 1 << (QStringList{"Packet Received", "Packet Dropped"} + switches);
}

void TestWatchTable::nodeRows()
{
    QFETCH(int, playback);
    QFETCH(QStringList, rows);
    SNode3D *device = addDevice(m_scenario);
    device->setName(QStringLiteral("router"));
    // Two packets received and one dropped give the counters different values, so swapped cells
    // would be noticed.
    device->countPacketReceived();
    device->countPacketReceived();
    device->countPacketDropped();
    m_scenario->guiStates()->setPlaybackMode(playback);
    m_scenario->buildPropertyTree();
    select(nodeItem(0));

    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(table->rowCount(), 9);
    QCOMPARE(columnTexts(table, 0), rows);
    QCOMPARE(m_panel->shownElement(), device);
    QCOMPARE(m_scenario->selectionPath(), QStringLiteral("router"));
    QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEnabled));
    // In playback the two counters push the switches down: "Enable Unicast" is row 1 live and row
    // 3 in playback.
    const int first = playback ? 2 : 0;
    if (playback) {
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("1"));
        // Packet records refresh the counts of the device shown, even one
        // whose name does not say it is a node.
        device->countPacketDropped();
        m_panel->refreshTreeView();
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2"));
    }
    auto *unicast = qobject_cast<QComboBox *>(table->cellWidget(first + 1, 1));
    QVERIFY(unicast);
    QCOMPARE(unicast->count(), 2);
    QCOMPARE(unicast->currentText(), QStringLiteral("Yes"));
    // activated() is the signal of a choice made by the user, and changing the index in code does
    // not emit it. Index 1 is "No" and index 0 is "Yes".
    emit unicast->activated(1);
    QVERIFY(!device->unicastStatus());
    emit unicast->activated(0);
    QVERIFY(device->unicastStatus());
    auto *orientation = qobject_cast<QComboBox *>(table->cellWidget(first + 6, 1));
    emit orientation->activated(1);
    QVERIFY(!device->nodeOrientationStatus());
    // The box shows the switch as it is when the table is built.
    select(nullptr);
    // Coming back from no selection makes the table build its rows anew.
    select(nodeItem(0));
    // The box is fetched again, as the earlier pointer belongs to the old rows. Its text has to
    // come from the switch stored in the device.
    QCOMPARE(qobject_cast<QComboBox *>(table->cellWidget(first + 6, 1))->currentText(), QStringLiteral("No"));
}

void TestWatchTable::subnetRows()
{
    auto *subnet = new SSubnet3D(SComponentKind::WirelessSubnet, m_scenario->rootHierarchy());
    // The address is assigned before the subnet is added, and the table must show it in the
    // subnet's own wording.
    m_scenario->subnetAddressManager()->assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    m_scenario->guiStates()->setPlaybackMode(0);
    m_scenario->buildPropertyTree();
    // Entry 0 is not a subnet of its own, so the first one added is at entry 1.
    QTreeWidgetItem *item = m_scenario->subnetItems().value(1);
    QVERIFY(item);
    select(item);
    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Subnet Type", "Subnet Address", "Enable Subnet Coverage"}));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Wireless"));
    QCOMPARE(table->item(1, 1)->text(), subnet->subnetAddressText());
    QCOMPARE(m_panel->shownElement(), subnet);

    // "Yes" shows the coverage and "No" hides it.
    auto *coverage = qobject_cast<QComboBox *>(table->cellWidget(2, 1));
    QVERIFY(coverage);
    // The subnet stores whether its coverage is hidden, so the choice is inverted on its way
    // there: index 1, "No", sets hidden to true.
    emit coverage->activated(1);
    QVERIFY(subnet->isCoverageHidden());
    emit coverage->activated(0);
    QVERIFY(!subnet->isCoverageHidden());

    // The mode is read when the rows are built, so the subnet is left and selected again. Playback
    // then lacks the coverage row.
    m_scenario->guiStates()->setPlaybackMode(1);
    select(nullptr);
    select(item);
    QCOMPARE(columnTexts(table, 0), (QStringList{"Subnet Type", "Subnet Address"}));
}

void TestWatchTable::queueRows()
{
    SNode3D *device = addDevice(m_scenario);
    device->setName(QStringLiteral("gw"));
    KelioTest::joinWithLink(m_scenario, device, addDevice(m_scenario));
    QList<SInterface *> interfaces;
    device->collectInterfaces(interfaces);
    QVERIFY(!interfaces.isEmpty());
    // The queue carries the index of the device's first interface, which places it below that
    // interface in the tree.
    auto *queue = new SQueue(0, interfaces.first()->index(), 0, 10, 0);
    device->queues() << queue;
    // One packet of size 3. "Packets Added" counts packets and not their size, so the cell shows
    // 1.
    queue->enqueue(3);
    m_scenario->buildPropertyTree();
    QTreeWidgetItem *queueItem = nodeItem(0)->child(0)->child(0);
    QCOMPARE(queueItem->text(0), QStringLiteral("Queue 0"));
    select(queueItem);

    QTableWidget *table = m_panel->propertyTable();
    QCOMPARE(columnTexts(table, 0), (QStringList{"Queue Size", "Packets Added", "Packets Removed", "Packets Dropped"}));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("1"));
    // A queue has nothing to set, so the whole table is disabled.
    QVERIFY(!table->isEnabled());
    // The path joins the item texts from the device down to the queue with "+".
    QCOMPARE(m_scenario->selectionPath(), QStringLiteral("gw+Interface 0+Queue 0"));

    queue->packetDropped();
    m_panel->refreshQueueProperties(queue);
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("1"));
    // Another queue's changes leave the cells alone.
    SQueue other(1, 0, 1, 10, 0);
    // This queue belongs to no device and is not the one shown. Its 9 must not replace the 1 in
    // the table.
    other.setPacketsDropped(9);
    m_panel->refreshQueueProperties(&other);
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("1"));
}

void TestWatchTable::treeRebuildEmptiesTheTable()
{
    SNode3D *device = addDevice(m_scenario);
    KelioTest::joinWithLink(m_scenario, device, addDevice(m_scenario));
    QList<SInterface *> interfaces;
    device->collectInterfaces(interfaces);
    auto *queue = new SQueue(0, interfaces.first()->index(), 0, 10, 0);
    device->queues() << queue;
    SDLevel *level = announce(m_tree, "/load", "rx");
    m_scenario->buildPropertyTree();

    // The rebuild deletes the cells the table showed; records arriving
    // before the tree settles must not write into them.
    select(nodeItem(0)->child(0)->child(0));
    // No events are processed after this call, so the queued update of the table has not run when
    // the queue changes.
    m_scenario->buildPropertyTree();
    queue->packetDropped();
    m_panel->refreshQueueProperties(queue);
    QCOMPARE(m_panel->propertyTable()->rowCount(), 0);

    // Forgets the path that selecting the queue had stored, so the second half starts without it.
    m_scenario->setSelectionPath(QString());
    select(itemOf("/load"));
    m_scenario->buildPropertyTree();
    // The value arrives between the rebuild and the next selection. It is stored in the level, and
    // the rows built afterwards show it.
    level->setValue("5");
    m_panel->newTreeItemSelected(itemOf("/load"));
    QCOMPARE(columnTexts(m_panel->propertyTable(), 0), (QStringList{"Name", "Current Value", "Execute String",
                                                                    "Execute Result"}));
    QCOMPARE(m_panel->propertyTable()->item(1, 1)->text(), QStringLiteral("5"));
}

// ---- the watch pane -------------------------------------------------------------

void TestWatchTable::watchRowsAndCommands()
{
    SCommonCustomTableWidget *table = m_watch->table();
    QCOMPARE(headerTexts(table), (QStringList{"Path", "Name", "Value"}));

    SDLevel *rate = announce(m_tree, "/node/1/rate", "r");
    SDLevel *size = announce(m_tree, "/node/1/size", "r");
    rate->setValue("10");
    m_scenario->buildPropertyTree();
    // The property table listens already: watching sends no second 13.
    select(itemOf("/node/1/rate"));
    m_sent->clear();
    // The button adds the object shown in the property table, here /node/1/rate.
    m_panel->watchButton()->click();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(columnTexts(table, 0), (QStringList{"/node/1/rate"}));
    QCOMPARE(columnTexts(table, 1), (QStringList{"rate"}));
    QCOMPARE(columnTexts(table, 2), (QStringList{"10"}));
    QCOMPARE(table->item(0, 2)->foreground().color(), QColor(0, 0, 0, 255));
    QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
    QVERIFY(m_sent->isEmpty());
    // Once only.
    m_watch->addWatchedLevel(rate);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(m_scenario->watchEntries().size(), 1);

    m_watch->addWatchedLevel(size);
    // The property table does not show /node/1/size, so the pane has to start the subscription
    // itself. It sends 13 only, without the 10 that a selection sends first.
    QCOMPARE(commands(), (Commands{{13, "/node/1/size"}}));
    // The values arrive in the opposite order to the rows, so each must be matched to its row by
    // object.
    size->setValue("512");
    rate->setValue("11");
    QCOMPARE(columnTexts(table, 2), (QStringList{"11", "512"}));

    m_sent->clear();
    m_watch->slotRemoveAllRows();
    QCOMPARE(table->rowCount(), 0);
    // One 14 for each row, in row order. /node/1/rate gets one too, although it is still the
    // selected item in the tree.
    QCOMPARE(commands(), (Commands{{14, "/node/1/rate"}, {14, "/node/1/size"}}));
    QVERIFY(m_scenario->watchEntries().isEmpty());
    QVERIFY(!size->isListening());
    // Values after the removal go nowhere.
    size->setValue("1");
    QCOMPARE(table->rowCount(), 0);
}

void TestWatchTable::removeSelectedRows()
{
    QList<SDLevel *> levels;
    for (const char *path : {"/v0", "/v1", "/v2", "/v3", "/v4"}) {
        // The property tree is not built here: an object can be watched without having a tree
        // item.
        levels << announce(m_tree, path, "r");
        m_watch->addWatchedLevel(levels.last());
    }
    SCommonCustomTableWidget *table = m_watch->table();
    m_sent->clear();
    // In this mode each selectRow() adds to the selection instead of replacing it.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    // Rows 1 and 2 are neighbours on purpose. Once row 1 is removed, the old row 2 moves up to 1,
    // so row numbers taken beforehand no longer fit if the removal runs from the top.
    table->selectRow(1);
    table->selectRow(2);
    table->selectRow(4);
    m_watch->slotRemoveSelectedRows();
    QCOMPARE(columnTexts(table, 0), (QStringList{"/v0", "/v3"}));
    Commands sent = commands();
    // The order in which the selected rows are removed is left open, so the commands are sorted
    // before comparing.
    std::sort(sent.begin(), sent.end());
    QCOMPARE(sent, (Commands{{14, "/v1"}, {14, "/v2"}, {14, "/v4"}}));
    QCOMPARE(m_scenario->watchEntries().size(), 2);
    // The rows that stay still take their values.
    levels.at(3)->setValue("3");
    // /v3 has moved from row 3 to row 1, and its value has to follow it there.
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("3"));
}

void TestWatchTable::tabSwitchShowsThatScenario()
{
    SDLevel *first = announce(m_tree, "/first", "r");
    m_watch->addWatchedLevel(first);
    first->setValue("1");

    S3DVisualizerScenario *other = openScenario();
    SDHierarchy *otherTree = other->configGlobal()->resetDynamicHierarchy();
    SDLevel *second = announce(otherTree, "/second", "r");
    // The new scenario is the current one and watches nothing yet, so the pane comes out empty.
    m_watch->slotReCreateTable();
    QCOMPARE(m_watch->table()->rowCount(), 0);
    m_watch->addWatchedLevel(second);
    QCOMPARE(columnTexts(m_watch->table(), 0), (QStringList{"/second"}));

    // The background scenario's values are kept, not shown.
    first->setValue("2");
    // /second has no value yet, and the 2 that arrived for /first must not land in its row.
    QCOMPARE(columnTexts(m_watch->table(), 2), (QStringList{""}));

    SVisualizerApp::instance()->setCurrentIndex(0);
    m_watch->slotReCreateTable();
    QCOMPARE(columnTexts(m_watch->table(), 0), (QStringList{"/first"}));
    // The 2 arrived while the other scenario was shown. It was kept, and the rebuild brings it up.
    QCOMPARE(columnTexts(m_watch->table(), 2), (QStringList{"2"}));
    first->setValue("3");
    QCOMPARE(columnTexts(m_watch->table(), 2), (QStringList{"3"}));

    // A tab change that has not rebuilt the pane yet writes into no row of
    // the other scenario.
    SVisualizerApp::instance()->setCurrentIndex(1);
    // The pane still holds the row of /first while the second scenario is already current, so the
    // cell keeps its 3.
    first->setValue("4");
    QCOMPARE(columnTexts(m_watch->table(), 2), (QStringList{"3"}));
    m_watch->slotReCreateTable();
    QCOMPARE(columnTexts(m_watch->table(), 0), (QStringList{"/second"}));
    // Each scenario keeps its own list of watched objects, and switching between them changes
    // neither.
    QCOMPARE(other->watchEntries().size(), 1);
    QCOMPARE(m_scenario->watchEntries().size(), 1);
}

void TestWatchTable::removedObjectLeavesThePane()
{
    SDLevel *kept = announce(m_tree, "/kept", "r");
    SDLevel *lost = announce(m_tree, "/lost", "r");
    // Lies below /sub, so that it can be lost later through the removal of its parent.
    SDLevel *gone = announce(m_tree, "/sub/gone", "r");
    for (SDLevel *level : {kept, lost, gone})
        m_watch->addWatchedLevel(level);
    m_sent->clear();

    // Read permission lost, or removed by the simulator: the handler hands
    // the object over first.
    lost->object()->readable = false;
    // The flag is already off at this point. The subscription must be ended all the same, so the
    // 14 may not depend on the object being readable.
    m_watch->removeWatchedLevel(lost);
    QCOMPARE(commands(), (Commands{{14, "/lost"}}));
    QCOMPARE(columnTexts(m_watch->table(), 0), (QStringList{"/kept", "/sub/gone"}));
    m_watch->removeWatchedLevel(lost);
    m_watch->removeWatchedLevel(nullptr);
    // An object no longer watched and a null pointer are both ignored, so the one command from
    // before remains the only one.
    QCOMPARE(m_sent->size(), 1);

    // Gone without notice (the tree went): the row goes, quietly.
    m_sent->clear();
    // Takes /sub/gone away with its parent. The pane drops the row by itself and sends no 14, as
    // there is no object left to stop.
    m_tree->removeLevel(m_tree->findLevel(QByteArray("/sub")));
    QCOMPARE(columnTexts(m_watch->table(), 0), (QStringList{"/kept"}));
    QCOMPARE(m_scenario->watchEntries().size(), 1);
    QVERIFY(m_sent->isEmpty());
    kept->setValue("7");
    QCOMPARE(columnTexts(m_watch->table(), 2), (QStringList{"7"}));
}

// The test class is defined in this source file, so its moc output has to be included below.
QTEST_MAIN(TestWatchTable)
#include "tst_watchtable.moc"
