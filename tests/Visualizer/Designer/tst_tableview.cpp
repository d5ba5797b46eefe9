// The Table View: its tabs and columns, live cells, numeric sorting, the
// rebuild timer and its delay, the selection mirrored both ways, Select All,
// the context menu and deleting rows.

#include "support/TestSupport.h"

#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Designer/SSDCustomTableWidgetTableView.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include <memory>

using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

using Tab = SSDCustomTabWidgetTableView::Tab;

// Draws the element on the root's scene when adding it did not, so that
// it can be selected on the canvas.
void ensureDrawn(S3DVisualizerScenario *scenario, SAbstractComponent *element)
{
    // The root must already have its scene, so callers run this after createScene().
    S3DScene *scene = scenario->rootHierarchy()->scene();
    for (S3DObject *object : scene->objects())
        if (object->component() == element)
            return;
    // The id alone does not tie the object to its element; the loop above recognises it by the
    // pointer that setComponent() sets at the end.
    auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7, element->id(),
                                      QStringLiteral("default.3ds\tdefault.png\tfalse"));
    scene->appendObject(object);
    object->setComponent(element);
}

// Folds text and state of each entry into one string, so one list comparison covers both. A null
// menu gets its own marker, which lets a data row expect that no menu is made.
QStringList texts(QMenu *menu)
{
    QStringList out;
    if (!menu)
        return {QStringLiteral("<no menu>")};
    for (QAction *action : menu->actions())
        out.append(action->isEnabled() ? action->text() : action->text() + QStringLiteral(" (disabled)"));
    return out;
}

// Takes the base class so that it serves the table's own model and the sorting proxy in front of
// it alike.
QStringList headers(const QAbstractItemModel *model)
{
    QStringList out;
    for (int column = 0; column < model->columnCount(); ++column)
        out.append(model->headerData(column, Qt::Horizontal).toString());
    return out;
}

QList<SAbstractComponent *> canvasSelection(S3DVisualizerScenario *scenario)
{
    QList<SAbstractComponent *> selected;
    scenario->selectedComponents(selected);
    return selected;
}

// Rows are counted as the view shows them, which after sorting is not the order of the underlying
// model. The selection is built first and applied in one step, so the table reports one change and
// not one for each row.
void selectProxyRows(SSDCustomTableWidgetTableView *table, const QList<int> &rows)
{
    QItemSelection selection;
    for (int row : rows)
        selection.select(table->model()->index(row, 0),
                         table->model()->index(row, table->model()->columnCount() - 1));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Turns selected view rows into element ids. Rows whose element is gone are skipped, and the ids
// are sorted because the order of a selection is not fixed.
QList<int> selectedIds(SSDCustomTableWidgetTableView *table)
{
    QList<int> ids;
    // selectedRows() lists a row only when all its columns are selected, so a partly selected row
    // would be missing from the result.
    for (const QModelIndex &index : table->selectionModel()->selectedRows(0))
        if (SAbstractComponent *component = table->componentAtRow(index.row()))
            ids.append(component->id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Counts the key presses of one key that reach a widget, and whether they
// came from the window system.
class KeyWatch : public QObject
{
public:
    int seen = 0;
    // Starts as true, so a false can only come from a key press that was seen and had been sent by
    // the program.
    bool spontaneous = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order of the two conditions matters: the cast holds for key events alone.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_L) {
            ++seen;
            spontaneous = event->spontaneous();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The tests share a pattern: scenarioWithDevices() builds and draws the elements, shownTabs() puts
// the Table View on screen with one tab filled, and cleanup() takes both away. Tests that need no
// window work on a bare model or on tabs that stay hidden.
class TestTableView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void tabsAndColumns();
    void liveCells();
    void refreshAnnouncesRowChanges();
    void idsSortAsNumbers();
    void refreshDelay_data();
    void refreshDelay();
    void oneTimerKeepsTheEarliestDeadline();
    void hiddenSchedulesNothingAndShowRebuilds();
    void tabChangeRebuildsOrMirrors();
    void selectionMirroredBothWays();
    void selectAll_data();
    void selectAll();
    void contextMenu_data();
    void contextMenu();
    void deleteRows();
    void deleteNestedHierarchies();
    void deleteActionTakesTheFocusedTable();
    void doubleClickOpensThePropertyDialog();
    void canvasEditsReachTheTable_data();
    void canvasEditsReachTheTable();
    void kindCells();

private:
    // A scenario with this many devices, drawn on its root's scene.
    S3DVisualizerScenario *scenarioWithDevices(int count);
    // The Table View, shown on the tab.
    SSDCustomTabWidgetTableView *shownTabs(int tab = Tab::NodesTab);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // The root hierarchy's split view, kept until after the scenario has been closed.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<SSDCustomTabWidgetTableView> m_tabs;
    // Creation order, not owned. After a test removes devices, entries here may point to deleted
    // ones until cleanup() empties the list.
    QList<SNode3D *> m_devices;
};

// Sets up the temporary home and KELIO_HOME before the application instance is first requested, so
// that it starts with them.
void TestTableView::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Runs after each test and data row, even after a failure. The tabs go before the scenario they
// read from, and the window that serves the root hierarchy goes after it.
void TestTableView::cleanup()
{
    m_tabs.reset();
    m_devices.clear();
    closeAll();
    m_window.reset();
}

S3DVisualizerScenario *TestTableView::scenarioWithDevices(int count)
{
    S3DVisualizerScenario *scenario = openScenario();
    m_window = std::make_unique<QWidget>();
    SHierarchy *root = scenario->rootHierarchy();
    root->setSplitView(m_window.get());
    // Has to come before the loop, as ensureDrawn() uses the root's scene without checking for it.
    root->createScene();
    for (int i = 0; i < count; ++i) {
        SNode3D *device = KelioTest::addDevice(scenario);
        ensureDrawn(scenario, device);
        m_devices.append(device);
    }
    return scenario;
}

// Returns null when the window does not appear. QVERIFY cannot be used here because it returns
// without a value, so the callers check the pointer.
SSDCustomTabWidgetTableView *TestTableView::shownTabs(int tab)
{
    m_tabs = std::make_unique<SSDCustomTabWidgetTableView>();
    // Chosen before showing, so that the first rebuild already concerns the wanted tab.
    m_tabs->setCurrentIndex(tab);
    m_tabs->resize(600, 300);
    m_tabs->show();
    if (!QTest::qWaitForWindowExposed(m_tabs.get()))
        return nullptr;
    // Rebuilds at once instead of waiting for the timer, so a test starts with filled rows.
    m_tabs->slotRefreshView();
    return m_tabs.get();
}

// Compares each tab with tables of expected columns and element kinds, then checks on a bare model
// how repeated columns and kinds are dealt with.
void TestTableView::tabsAndColumns()
{
    SSDCustomTabWidgetTableView tabs;
    QCOMPARE(tabs.windowTitle(), QStringLiteral("Table View"));
    QStringList titles;
    for (int i = 0; i < tabs.count(); ++i)
        titles.append(tabs.tabText(i));
    QCOMPARE(titles, QStringList({"Nodes", "Groups", "Interfaces", "Networks", "Applications", "Hierarchies"}));
    QCOMPARE(tabs.widget(Tab::GroupsTab), static_cast<QWidget *>(tabs.groupTableView()));
    // The Groups tab holds a view of another class, so asking for its table gives null. The loops
    // below have to step over it before they use the pointer.
    QVERIFY(!tabs.table(Tab::GroupsTab));

    // Indexed by tab number. The empty entry keeps the place of Groups, so that the tabs after it
    // line up.
    const QList<QStringList> columns{
        {"Node ID", "Name", "Device Type"},
        {},
        {"Address", "Node ID", "Name", "PHY Model", "MAC Protocol", "Network Protocol", "Routing Protocol"},
        {"Network Address", "Type", "Member Nodes"},
        {"Type", "Source ID", "Destination ID", "Start Time", "End Time"},
        {"Hierarchy ID", "Name"}};
    const QList<QList<SComponentKind>> types{
        {SComponentKind::Device, SComponentKind::Satellite, SComponentKind::Switch, SComponentKind::AtmDevice},
        {},
        {SComponentKind::Interface},
        {SComponentKind::WiredSubnet, SComponentKind::WirelessSubnet, SComponentKind::AtmLink, SComponentKind::Link},
        {SComponentKind::Application},
        {SComponentKind::Hierarchy}};
    for (int tab = 0; tab < Tab::TabCount; ++tab) {
        SSDCustomTableWidgetTableView *table = tabs.table(tab);
        if (tab == Tab::GroupsTab)
            continue;
        QCOMPARE(tabs.widget(tab), static_cast<QWidget *>(table));
        QCOMPARE(headers(table->tableModel()), columns.at(tab));
        // The view shows the proxy and not the table's model, so the headers must come through it
        // unchanged.
        QCOMPARE(headers(table->model()), columns.at(tab));
        QCOMPARE(table->tableModel()->componentTypes(), types.at(tab));
        // Interfaces are the one kind that cannot be deleted from here, which is why their context
        // menu in contextMenu_data() has no Delete.
        QCOMPARE(table->tableModel()->isDeletable(), tab != Tab::InterfacesTab);
        QCOMPARE(table->proxyModel()->sourceModel(), static_cast<QAbstractItemModel *>(table->tableModel()));
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        // A table gets the focus by a click. deleteActionTakesTheFocusedTable() shows what hangs
        // on it: Delete then means the table's rows.
        QCOMPARE(table->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(table->selectAllAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    }
    // The busy bar waits hidden in the tab bar's corner.
    QCOMPARE(tabs.cornerWidget(Qt::TopRightCorner), static_cast<QWidget *>(tabs.progressBar()));
    QVERIFY(tabs.progressBar()->isHidden());
    QCOMPARE(tabs.progressBar()->minimum(), 0);
    QCOMPARE(tabs.progressBar()->maximum(), 100);
    QCOMPARE(tabs.progressBar()->sizeHint(), QSize(200, 50));
    for (int tab = 0; tab < Tab::TabCount; ++tab)
        QVERIFY(!tabs.isOutOfDate(tab));

    // A column title is taken once; a later column of the same title is not.
    SSDCustomTableWidgetTableModel model;
    model.addColumn(QStringLiteral("Name"), "ComponentName");
    model.addColumn(QStringLiteral("Name"), "ComponentType");
    // Titles are compared with regard to case, so "name" is a new column next to "Name". Of the
    // three calls two take effect, which gives the two properties checked below.
    model.addColumn(QStringLiteral("name"), "ComponentType");
    model.addComponentType(SComponentKind::Device);
    // Adding a kind again has no effect; otherwise its elements would be listed twice.
    model.addComponentType(SComponentKind::Device);
    QCOMPARE(model.propertyNames(), QList<QByteArray>({"ComponentName", "ComponentType"}));
    QCOMPARE(model.componentTypes(), QList<SComponentKind>{SComponentKind::Device});
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    // The model has two columns, so section 2 is one past the end.
    QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Without a scenario there are no rows to show.
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.componentAt(0));
}

// Works on models without a view. The cells are read from the elements at the moment they are
// asked for, while the set of rows changes only with refresh().
void TestTableView::liveCells()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(2);
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[0], m_devices[1]));

    SSDCustomTableWidgetTableModel model;
    model.addComponentType(SComponentKind::Device);
    model.addComponentType(SComponentKind::Switch);
    model.addColumn(QStringLiteral("Node ID"), "ComponentId");
    model.addColumn(QStringLiteral("Name"), "ComponentName");
    model.addColumn(QStringLiteral("Address"), "Address");
    // A column with an empty property name exists and has a title, but its cells have nothing to
    // read.
    model.addColumn(QStringLiteral("Nothing"), QByteArray());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.refresh();
    QCOMPARE(model.rowCount(), 3);
    // The table is flat: below a valid index there are neither rows nor columns.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);

    // Rows walk the types in order; ids come as numbers.
    QCOMPARE(model.componentAt(0), m_devices[0]);
    // Two devices fill rows 0 and 1, so the switch, whose kind was added second, is in row 2.
    QCOMPARE(model.componentAt(2), sw);
    QVERIFY(!model.componentAt(3));
    QVERIFY(!model.componentAt(-1));
    const QVariant id = model.data(model.index(2, 0));
    // The type counts as well as the value: were the id a string, sorting would put 10 before 9.
    QCOMPARE(id.typeId(), QMetaType::Int);
    QCOMPARE(id.toInt(), sw->id());
    // A property a device does not publish, and a column without one, are
    // empty; so is any other role.
    QVERIFY(!model.data(model.index(0, 2)).isValid());
    QVERIFY(!model.data(model.index(0, 3)).isValid());
    QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());

    // Cells read the element each time: a rename shows without a rebuild.
    m_devices[1]->setName(QStringLiteral("renamed"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("renamed"));

    // An element gone since the rebuild leaves its last row empty.
    scenario->removeComponent(sw);
    // The row stays until the next refresh, as the count may not change without being announced.
    // Its element is gone, so the row answers with null and empty cells.
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(!model.componentAt(2));
    QVERIFY(!model.data(model.index(2, 1)).isValid());

    // The interface cells of the linked devices.
    SSDCustomTableWidgetTableModel interfaces;
    interfaces.addComponentType(SComponentKind::Interface);
    interfaces.addColumn(QStringLiteral("Node ID"), "NodeId");
    interfaces.addColumn(QStringLiteral("Address"), "Address");
    interfaces.refresh();
    // One link joins two devices and so yields two interfaces, one on each.
    QCOMPARE(interfaces.rowCount(), 2);
    QList<int> nodeIds;
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(interfaces.data(interfaces.index(row, 0)).typeId(), QMetaType::Int);
        nodeIds.append(interfaces.data(interfaces.index(row, 0)).toInt());
        QVERIFY(!interfaces.data(interfaces.index(row, 1)).toString().isEmpty());
    }
    // The order of the interfaces is not assumed. The comparison does rely on the first device
    // having the lower id.
    std::sort(nodeIds.begin(), nodeIds.end());
    QCOMPARE(nodeIds, QList<int>({m_devices[0]->id(), m_devices[1]->id()}));
}

// Spies on the model's signals to show that a refresh reports the difference in the number of rows
// and then a change of the cells, so that a view keeps what it can.
void TestTableView::refreshAnnouncesRowChanges()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    SSDCustomTableWidgetTableModel model;
    model.addComponentType(SComponentKind::Device);
    model.addColumn(QStringLiteral("Node ID"), "ComponentId");
    model.addColumn(QStringLiteral("Name"), "ComponentName");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.refresh();
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted and rowsRemoved are parent, first and last row. Growing from 0
    // to 3 rows is a single range from 0 to 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(changed.size(), 1);
    // Argument 1 of dataChanged is the lower right corner; row 2 and column 1 are the last ones,
    // so the whole table is covered.
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), model.index(2, 1));

    scenario->removeComponent(m_devices[2]);
    scenario->removeComponent(m_devices[1]);
    model.refresh();
    // Two devices fewer are reported as one range, rows 1 to 2, and not as two removals.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(model.rowCount(), 1);

    // The same count announces only a change of every cell.
    model.refresh();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(removed.size(), 1);
    // One for each of the three refreshes, also for the one that took rows away.
    QCOMPARE(changed.size(), 3);
}

void TestTableView::idsSortAsNumbers()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(0);
    // These ids tell number from text: as text they would sort 10, 100, 2, 9, as numbers 2, 9, 10,
    // 100.
    for (int id : {9, 10, 2, 100}) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        scenario->addNode(device);
    }
    SSDCustomTabWidgetTableView *tabs = shownTabs();
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(Tab::NodesTab);
    QCOMPARE(table->model()->rowCount(), 4);
    // Rows keep the scenario's order until a header is clicked for the first time.
    QVERIFY(!table->isSortingEnabled());

    auto ids = [table] {
        QList<int> out;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            out.append(table->model()->index(row, 0).data().toInt());
        return out;
    };
    QHeaderView *header = table->horizontalHeader();
    // A point a little inside the first section, in the coordinates of the header's viewport,
    // which is also where the click is sent.
    const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    QVERIFY(table->isSortingEnabled());
    QCOMPARE(ids(), QList<int>({2, 9, 10, 100}));
    // A second click on the same section turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(ids(), QList<int>({100, 10, 9, 2}));
    // The proxy's rows still resolve to their own elements.
    QCOMPARE(table->componentAtRow(0)->id(), 100);
}

void TestTableView::refreshDelay_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("delay");
    QTest::newRow("empty table") << int(Tab::NodesTab) << 0 << 0;
    // The expected delays fit two milliseconds a cell: 50 rows of 3 columns are 150 cells and so
    // 300. For 2000 rows this would be 12000, which the limit cuts to 10000.
    QTest::newRow("50 rows of 3 columns") << int(Tab::NodesTab) << 50 << 300;
    QTest::newRow("2000 rows of 3 columns, capped") << int(Tab::NodesTab) << 2000 << 10000;
    // The Groups tab waits a fixed 200; the 50 devices of this row do not enter into it.
    QTest::newRow("Groups") << int(Tab::GroupsTab) << 50 << 200;
}

void TestTableView::refreshDelay()
{
    QFETCH(int, tab);
    QFETCH(int, devices);
    QFETCH(int, delay);
    scenarioWithDevices(devices);
    SSDCustomTabWidgetTableView *tabs = shownTabs(tab);
    QVERIFY(tabs);
    // The Groups tab has no such table. For the others the delay rests on the rows now shown, so
    // their number is checked first.
    if (tabs->table(tab))
        QCOMPARE(tabs->table(tab)->model()->rowCount(), devices);

    tabs->scheduleRefresh();
    // One request puts all the tabs out of date, whichever of them is showing.
    for (int t = 0; t < Tab::TabCount; ++t)
        QVERIFY(tabs->isOutOfDate(t));
    QVERIFY(tabs->isRefreshScheduled());
    QCOMPARE(tabs->refreshTimer().interval(), delay);
}

void TestTableView::oneTimerKeepsTheEarliestDeadline()
{
    // No event loop runs between the requests below, so the timer cannot
    // have fired in between; the table's size changes through its model.
    S3DVisualizerScenario *scenario = scenarioWithDevices(2000);
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableModel *model = tabs->table(Tab::NodesTab)->tableModel();
    QCOMPARE(model->rowCount(), 2000);
    tabs->scheduleRefresh();
    QCOMPARE(tabs->refreshTimer().interval(), 10000);
    // What is left of the first deadline. A restarted timer would show more than this.
    const int first = tabs->refreshDueIn();
    // Asking again never postpones the rebuild already due.
    tabs->scheduleRefresh();
    QVERIFY(tabs->refreshDueIn() <= first);

    // An earlier deadline replaces a later one...
    for (int i = 50; i < 2000; ++i)
        scenario->removeComponent(m_devices.at(i));
    // Refreshes the model directly, which changes the number of rows without rebuilding the tab or
    // ending the pending request. Now 50 rows ask for 50 * 3 * 2 = 300.
    model->refresh();
    tabs->scheduleRefresh();
    QCOMPARE(tabs->refreshTimer().interval(), 300);
    QVERIFY(tabs->refreshDueIn() <= 300);
    // ...and a later one leaves it standing.
    for (int i = 50; i < 2000; ++i)
        KelioTest::addDevice(scenario);
    // Back at 2000 rows a new request would ask for 10000, yet the interval stays at 300.
    model->refresh();
    tabs->scheduleRefresh();
    QCOMPARE(tabs->refreshTimer().interval(), 300);
    QVERIFY(tabs->refreshDueIn() <= 300);
    QVERIFY(tabs->isRefreshScheduled());
}

// A hidden Table View notes that it is out of date but starts no timer, which saves rebuilding
// what nobody sees. Showing it makes up for that.
void TestTableView::hiddenSchedulesNothingAndShowRebuilds()
{
    scenarioWithDevices(3);
    m_tabs = std::make_unique<SSDCustomTabWidgetTableView>();
    m_tabs->scheduleRefresh();
    QVERIFY(!m_tabs->isRefreshScheduled());
    QVERIFY(m_tabs->isOutOfDate(Tab::NodesTab));
    QCOMPARE(m_tabs->table(Tab::NodesTab)->model()->rowCount(), 0);

    // Shown, the empty table asks at once and fills on the timer.
    m_tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tabs.get()));
    // QTRY_COMPARE keeps the event loop running while it waits, which the timer needs in order to
    // fire.
    QTRY_COMPARE(m_tabs->table(Tab::NodesTab)->model()->rowCount(), 3);
    QVERIFY(!m_tabs->isOutOfDate(Tab::NodesTab));
    // Only the tab on show is rebuilt; the others wait until they are chosen.
    QVERIFY(m_tabs->isOutOfDate(Tab::InterfacesTab));
    QVERIFY(m_tabs->progressBar()->isHidden());

    m_tabs->hide();
    m_tabs->scheduleRefresh();
    QVERIFY(!m_tabs->isRefreshScheduled());
}

// Tells the two reactions to a tab change apart by the row count: a rebuild picks up new elements,
// mirroring brings over the selection alone.
void TestTableView::tabChangeRebuildsOrMirrors()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(2);
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[0], m_devices[1]));
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    tabs->scheduleRefresh();

    // An out-of-date tab is rebuilt as soon as it shows.
    tabs->setCurrentIndex(Tab::InterfacesTab);
    // No event loop has run since the tab was chosen, so the rows must have come from the tab
    // change itself and not from the timer.
    QCOMPARE(tabs->table(Tab::InterfacesTab)->model()->rowCount(), 2);
    QVERIFY(!tabs->isOutOfDate(Tab::InterfacesTab));
    QVERIFY(tabs->isOutOfDate(Tab::NodesTab));
    tabs->setCurrentIndex(Tab::NodesTab);
    QVERIFY(!tabs->isOutOfDate(Tab::NodesTab));

    // An up-to-date tab only follows the canvas: a device added without a
    // rebuild request stays unlisted, the new canvas selection shows.
    SNode3D *late = KelioTest::addDevice(scenario);
    // Drawn as well, so that the new device differs from the others in nothing but being missing
    // from the table.
    ensureDrawn(scenario, late);
    scenario->selectComponents({m_devices[1]});
    // Leaves the tab and comes back, because the selection is taken over when a tab becomes
    // current.
    tabs->setCurrentIndex(Tab::InterfacesTab);
    tabs->setCurrentIndex(Tab::NodesTab);
    SSDCustomTableWidgetTableView *nodes = tabs->table(Tab::NodesTab);
    QCOMPARE(nodes->model()->rowCount(), 2);
    // The table still has two rows and not three, while the device selected on the canvas is
    // selected here too.
    QCOMPARE(selectedIds(nodes), QList<int>{m_devices[1]->id()});
}

// Checks both directions, and that one does not set off the other: a selection taken from the
// canvas must not be sent back, or elements without a row in this table would lose their
// selection.
void TestTableView::selectionMirroredBothWays()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(4);
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[0], m_devices[1]));
    SLink3D *link = scenario->links().first();
    // An element has to be on the scene to be selected there, and the link is needed as one that
    // the Nodes tab does not list.
    ensureDrawn(scenario, link);
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(Tab::NodesTab);
    QCOMPARE(table->model()->rowCount(), 4);

    // Rows picked in the table become the canvas selection.
    selectProxyRows(table, {1, 3});
    // The outer parentheses keep the preprocessor from splitting the braced list at its comma.
    QCOMPARE(canvasSelection(scenario), (QList<SAbstractComponent *>{m_devices[1], m_devices[3]}));

    // The canvas selection selects its rows; the link, which has no row
    // here, stays selected on the canvas: the table did not echo back.
    scenario->selectComponents({m_devices[0], link, m_devices[2]});
    tabs->syncSelectionFromScene();
    QCOMPARE(selectedIds(table), QList<int>({m_devices[0]->id(), m_devices[2]->id()}));
    // Two devices and the link. Had the table echoed its two rows, the count would be 2.
    QCOMPARE(canvasSelection(scenario).size(), 3);
    QVERIFY(canvasSelection(scenario).contains(link));
    // The selected rows are whole rows in one range each run of neighbours.
    QCOMPARE(table->selectionModel()->selectedIndexes().size(), 2 * 3);

    // After sorting, the mirrored rows are the same elements.
    table->slotColumnClicked(0);
    // Descending by id, the first device moves from row 0 to row 3 and the third from row 2 to row
    // 1. A mirror that used unsorted row numbers would pick the wrong elements.
    table->sortByColumn(0, Qt::DescendingOrder);
    tabs->syncSelectionFromScene();
    QCOMPARE(selectedIds(table), QList<int>({m_devices[0]->id(), m_devices[2]->id()}));

    // An empty canvas selection clears the table's; the Groups tab is left alone.
    scenario->selectComponents({});
    tabs->syncSelectionFromScene();
    QVERIFY(!table->selectionModel()->hasSelection());
    tabs->setCurrentIndex(Tab::GroupsTab);
    scenario->selectComponents({m_devices[3]});
    // With Groups on show there is no table to mirror into, so the Nodes table stays without a
    // selection although a device is selected on the canvas.
    tabs->syncSelectionFromScene();
    QVERIFY(!table->selectionModel()->hasSelection());
}

void TestTableView::selectAll_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selectsAll");
    QTest::newRow("Ctrl+L") << int(Qt::ControlModifier) << true;
    // An additional Shift makes it another key, so nothing is selected.
    QTest::newRow("Ctrl+Shift+L") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("L") << int(Qt::NoModifier) << false;
}

void TestTableView::selectAll()
{
    QFETCH(int, modifiers);
    QFETCH(bool, selectsAll);
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(Tab::NodesTab);
    KeyWatch parentWatch;
    // Watches the widget that holds the table, to see whether the key is passed on after the table
    // has acted on it.
    table->parentWidget()->installEventFilter(&parentWatch);

    QTest::keyClick(table, Qt::Key_L, Qt::KeyboardModifiers(modifiers));
    // The count is checked for the other keys too, where it must stay at 0.
    QCOMPARE(table->selectionModel()->selectedRows().size(), selectsAll ? 3 : 0);
    if (selectsAll) {
        // The key goes on to the table's holder, as a sent event.
        QCOMPARE(parentWatch.seen, 1);
        QVERIFY(!parentWatch.spontaneous);
        // Selected in the table, selected on the canvas.
        QCOMPARE(canvasSelection(scenario).size(), 3);
    }

    // The action selects every row as the key does.
    table->clearSelection();
    table->selectAllAction()->trigger();
    QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
}

// The rows show what the entries depend on: whether the table has rows, whether any are selected,
// whether they share one type key, and whether at least one of them may be deleted.
void TestTableView::contextMenu_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("entries");
    const QString properties = QStringLiteral("Properties");
    const QString disabled = QStringLiteral("Properties (disabled)");
    const QString del = QStringLiteral("Delete");
    const QString all = QStringLiteral("Select All");
    QTest::newRow("nothing selected") << int(Tab::NodesTab) << "" << QStringList{all};
    // Without rows no menu is made at all, whereas a filled table without a selection still offers
    // Select All.
    QTest::newRow("empty table") << int(Tab::ApplicationsTab) << "" << QStringList{"<no menu>"};
    QTest::newRow("two devices of one type key") << int(Tab::NodesTab) << "device,device"
                                                 << QStringList{properties, del, all};
    // Two kinds have no property dialog in common, so Properties is there but disabled. Delete
    // does not depend on the kinds being alike.
    QTest::newRow("device and switch") << int(Tab::NodesTab) << "device,switch" << QStringList{disabled, del, all};
    QTest::newRow("interfaces") << int(Tab::InterfacesTab) << "interface"
                                << QStringList{properties, all};
    // The one selected element cannot be deleted, so the entry is left out and not merely
    // disabled.
    QTest::newRow("hidden point-to-point subnet alone") << int(Tab::NetworksTab) << "hidden"
                                                        << QStringList{properties, all};
    // The link can be deleted, which is enough to bring Delete back. deleteRows() shows that the
    // subnet is then passed over.
    QTest::newRow("hidden subnet and a link") << int(Tab::NetworksTab) << "hidden,link"
                                              << QStringList{disabled, del, all};
    QTest::newRow("a link") << int(Tab::NetworksTab) << "link" << QStringList{properties, del, all};
}

void TestTableView::contextMenu()
{
    QFETCH(int, tab);
    QFETCH(QString, selection);
    QFETCH(QStringList, entries);
    // The third device, without links, keeps the hidden subnet listed.
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[0], m_devices[1]));
    SSubnet3D *hidden = scenario->subnetAddressManager()->pointToPointSubnet();
    QVERIFY(hidden && hidden->isDefaultSubnet());
    // The subnet counts among the wireless ones, and that is how it gets into the Networks tab.
    QVERIFY(scenario->componentsOfType(SComponentKind::WirelessSubnet).contains(hidden));
    SSDCustomTabWidgetTableView *tabs = shownTabs(tab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(tab);

    QList<SAbstractComponent *> wanted;
    int devices = 0;
    // Skipping empty parts makes "" an empty list; otherwise it would give one empty word.
    for (const QString &kind : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Each "device" takes the next one, so "device,device" stands for the first two and not
        // for the same one twice.
        if (kind == QLatin1String("device"))
            wanted.append(m_devices.at(devices++));
        else if (kind == QLatin1String("switch"))
            wanted.append(sw);
        else if (kind == QLatin1String("hidden"))
            wanted.append(hidden);
        else if (kind == QLatin1String("link"))
            wanted.append(scenario->componentsOfType(SComponentKind::Link).first());
        else if (kind == QLatin1String("interface"))
            wanted.append(scenario->componentsOfType(SComponentKind::Interface).first());
    }
    // Looks up where the view shows each wanted element, so the test need not know the order of
    // the rows.
    QList<int> rows;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (wanted.contains(table->componentAtRow(row)))
            rows.append(row);
    // Each wanted element must have its row, or the menu would be judged on a smaller selection
    // than the data row describes.
    QCOMPARE(rows.size(), wanted.size());
    if (!rows.isEmpty())
        selectProxyRows(table, rows);

    // The caller owns the menu. The pointer may be null for an empty table, which texts() allows
    // for.
    std::unique_ptr<QMenu> menu(table->createContextMenu());
    QCOMPARE(texts(menu.get()), entries);
    // Creating the menu gathers the selected elements for its commands, including those that
    // Delete would leave out.
    QCOMPARE(table->collectedComponents().size(), wanted.size());
}

void TestTableView::deleteRows()
{
    // Two linked pairs and, between them, a device without links, which
    // keeps the hidden point-to-point subnet listed.
    S3DVisualizerScenario *scenario = scenarioWithDevices(5);
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[0], m_devices[1]));
    QVERIFY(KelioTest::joinWithLink(scenario, m_devices[3], m_devices[4]));
    SSubnet3D *hidden = scenario->subnetAddressManager()->pointToPointSubnet();
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *nodes = tabs->table(Tab::NodesTab);
    // Rows 0 and 1 are the first linked pair, so their link disappears together with them.
    selectProxyRows(nodes, {0, 1});
    nodes->slotDeleteSelectedItems();
    QCOMPARE(scenario->nodes(), QList<SNode3D *>({m_devices[2], m_devices[3], m_devices[4]}));
    QVERIFY(!nodes->selectionModel()->hasSelection());
    QVERIFY(tabs->isOutOfDate(Tab::NodesTab));
    // Deleting removes the elements at once but leaves the rows to the timer, so both marks are
    // set here.
    QVERIFY(tabs->isRefreshScheduled());
    // The last rows are empty until the rebuild.
    QVERIFY(!nodes->componentAtRow(4));

    // The hidden point-to-point subnet is never deleted, not even along
    // with another network.
    tabs->setCurrentIndex(Tab::NetworksTab);
    SSDCustomTableWidgetTableView *networks = tabs->table(Tab::NetworksTab);
    // Changing to the tab has rebuilt it: the link of the second pair and the hidden subnet are
    // listed.
    QCOMPARE(networks->model()->rowCount(), 2);
    // Selects the subnet as well, to show that it stays while the link beside it goes.
    networks->slotSelectAllRows();
    networks->slotDeleteSelectedItems();
    QVERIFY(scenario->componentsOfType(SComponentKind::Link).isEmpty());
    QVERIFY(scenario->subnets().contains(hidden));
}

void TestTableView::deleteNestedHierarchies()
{
    // root > outer > middle > inner, a device in each of outer and inner.
    S3DVisualizerScenario *scenario = scenarioWithDevices(1);
    SHierarchy *root = scenario->rootHierarchy();
    auto *outer = new SHierarchy(-1, scenario, root);
    scenario->addHierarchy(outer);
    auto *middle = new SHierarchy(-1, scenario, outer);
    scenario->addHierarchy(middle);
    auto *inner = new SHierarchy(-1, scenario, middle);
    scenario->addHierarchy(inner);
    auto *inOuter = new SNode3D(0, outer);
    scenario->addNode(inOuter);
    auto *inInner = new SNode3D(0, inner);
    scenario->addNode(inInner);
    // A QPointer turns null when its object is destroyed. It shows that the elements are deleted
    // and not just taken off the lists, and it can be read without touching freed memory.
    const QList<QPointer<SAbstractComponent>> gone{outer, middle, inner, inOuter, inInner};
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::HierarchiesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(Tab::HierarchiesTab);

    // The outer and the inner hierarchy, the inner one first: it goes with
    // the outer one and is not removed a second time.
    QList<int> rows;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        SAbstractComponent *c = table->componentAtRow(row);
        // Prepending the inner row and appending the outer one gives inner, outer, wherever the
        // table lists them.
        if (c == inner)
            rows.prepend(row);
        else if (c == outer)
            rows.append(row);
    }
    QCOMPARE(rows.size(), 2);
    selectProxyRows(table, rows);
    table->slotDeleteSelectedItems();
    // The middle hierarchy and both devices were never selected; they go because they lie inside
    // the outer one.
    for (const QPointer<SAbstractComponent> &component : gone)
        QVERIFY(!component);
    // The device in the root is outside the deleted hierarchies and is the only one left.
    QCOMPARE(scenario->nodes(), QList<SNode3D *>{m_devices[0]});

    // The root is no row of its own: it is the scenario, not an element.
    tabs->slotRefreshView();
    QCOMPARE(table->model()->rowCount(), 0);
}

// The application's delete command has to decide between canvas and table. The test gives the two
// different selections, so the device that disappears tells which one was used.
void TestTableView::deleteActionTakesTheFocusedTable()
{
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    SVisualizerApp *app = SVisualizerApp::instance();
    QWidget window;
    // Obtained through the GUI and not built directly as in shownTabs(). The window on the stack
    // is its parent.
    auto *tabs = qobject_cast<SSDCustomTabWidgetTableView *>(app->gui()->createTableView(&window));
    QVERIFY(tabs);
    tabs->resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tabs->slotRefreshView();
    SSDCustomTableWidgetTableView *nodes = tabs->table(Tab::NodesTab);
    QCOMPARE(nodes->model()->rowCount(), 3);

    // The canvas selection is not what Delete means with a table focused:
    // the table's rows are.
    scenario->selectComponents({m_devices[0]});
    // Picking a row also selects its device on the canvas. The first device is therefore selected
    // again on the next line, and now table and canvas disagree.
    selectProxyRows(nodes, {2});
    scenario->selectComponents({m_devices[0]});
    window.activateWindow();
    nodes->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus arrives only once the window is active, and through events, hence the waiting form.
    QTRY_VERIFY(nodes->hasFocus());
    app->slotDelete();
    // The third device, the table's, is gone; the first one, still selected on the canvas, stays.
    QCOMPARE(scenario->nodes(), QList<SNode3D *>({m_devices[0], m_devices[1]}));
}

void TestTableView::doubleClickOpensThePropertyDialog()
{
    KelioTest::loadCatalogueWithoutSimulator();
    // Set again after the catalogue has been loaded, so that the stage directory is in force when
    // the dialog opens.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    scenarioWithDevices(2);
    SSDCustomTabWidgetTableView *tabs = shownTabs(Tab::NodesTab);
    QVERIFY(tabs);
    SSDCustomTableWidgetTableView *table = tabs->table(Tab::NodesTab);

    // One row or two of one type key: the type's dialog runs modally.
    for (const QList<int> &rows : {QList<int>{1}, QList<int>{0, 1}}) {
        selectProxyRows(table, rows);
        QStringList shown;
        // The dialog blocks inside slotItemDoubleClicked() until it is closed. The timer still
        // fires in the dialog's own event loop and is what ends it.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&shown] {
            // The timer repeats, so a tick that comes before the dialog is up finds no modal
            // widget, does nothing, and the next one tries again.
            if (auto *dialog = qobject_cast<SSDPropertyDialog *>(QApplication::activeModalWidget())) {
                shown.append(dialog->componentKey());
                dialog->reject();
            }
        });
        closer.start(20);
        table->slotItemDoubleClicked();
        // Exactly one key, also for two rows: they share a single dialog, and it is the one for
        // the devices' type.
        QCOMPARE(shown, QStringList{m_devices[0]->propertyType()});
        // The gathered rows are let go once the dialog is done.
        QVERIFY(table->collectedComponents().isEmpty());
    }
}

void TestTableView::canvasEditsReachTheTable_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::newRow("delete on the canvas") << "delete" << 2 << 0;
    QTest::newRow("select all on the canvas") << "select all" << 3 << 3;
}

// Edits the canvas and never asks the table for anything. The request for a rebuild has to come
// from the scene's own commands.
void TestTableView::canvasEditsReachTheTable()
{
    QFETCH(QString, edit);
    QFETCH(int, rows);
    QFETCH(int, selected);
    S3DVisualizerScenario *scenario = scenarioWithDevices(3);
    QWidget window;
    auto *tabs = qobject_cast<SSDCustomTabWidgetTableView *>(
        SVisualizerApp::instance()->gui()->createTableView(&window));
    QVERIFY(tabs);
    tabs->resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tabs->slotRefreshView();
    SSDCustomTableWidgetTableView *nodes = tabs->table(Tab::NodesTab);
    QCOMPARE(nodes->model()->rowCount(), 3);

    S3DScene *scene = scenario->rootHierarchy()->scene();
    if (edit == QLatin1String("delete")) {
        scenario->selectComponents({m_devices[1]});
        // The scene's own command, as opposed to the application's in
        // deleteActionTakesTheFocusedTable().
        scene->slotDelete();
    } else {
        scene->slotSelectAll();
    }
    // The rebuild is asked for, and when it comes the table shows what the
    // canvas holds: no empty row left, the canvas selection mirrored.
    QVERIFY(tabs->isOutOfDate(Tab::NodesTab));
    QVERIFY(tabs->isRefreshScheduled());
    // Lets the event loop run until the timer has rebuilt the tab.
    QTRY_VERIFY(!tabs->isOutOfDate(Tab::NodesTab));
    QCOMPARE(nodes->model()->rowCount(), rows);
    for (int row = 0; row < rows; ++row)
        QVERIFY(nodes->componentAtRow(row));
    // None after deleting, as the selected device is gone, and all three after Select All.
    QCOMPARE(nodes->selectionModel()->selectedRows().size(), selected);
}

void TestTableView::kindCells()
{
    // A device names the model it was built from while it carries that
    // model's parameters; an application its kind even without a name.
    S3DVisualizerScenario *scenario = scenarioWithDevices(4);
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    // Checked before use, since the calls below pass the result of the lookup straight on.
    QVERIFY(library->findModel(QStringLiteral("Edge-Router")));
    library->applyModel(library->findModel(QStringLiteral("Edge-Router")), m_devices[0]);
    library->applyModel(library->findModel(QStringLiteral("GSM-Base-Station")), m_devices[1]);
    library->applyModel(library->findModel(QStringLiteral("Edge-Router")), m_devices[2]);
    // Changes one parameter the model had set. The device no longer matches its model, so its cell
    // falls back to the default text.
    m_devices[2]->setVariable(new SModVariableEntry(QStringLiteral("ROUTING-PROTOCOL"), QStringLiteral("RIPv2"), 0));
    auto *named = new SApplicationLink(m_devices[0], m_devices[1], QString());
    named->setPropertyType(QStringLiteral("FTP"));
    named->setName(QStringLiteral("File Transfer"));
    scenario->addApplicationLink(named);
    auto *loaded = new SApplicationLink(m_devices[1], m_devices[0], QString());
    // Given a type but no name, unlike the first application, so its cell has to fall back on the
    // type.
    loaded->setPropertyType(QStringLiteral("CBR"));
    scenario->addApplicationLink(loaded);

    SSDCustomTabWidgetTableView tabs;
    SSDCustomTableWidgetTableModel *nodes = tabs.table(Tab::NodesTab)->tableModel();
    nodes->refresh();
    QStringList kinds;
    // Column 2 is "Device Type". The last device never had a model applied and reads the same as
    // the one whose model no longer fits.
    for (int row = 0; row < nodes->rowCount(); ++row)
        kinds.append(nodes->data(nodes->index(row, 2)).toString());
    QCOMPARE(kinds, QStringList({"Edge-Router", "GSM-Base-Station", "Default Device", "Default Device"}));

    SSDCustomTableWidgetTableModel *applications = tabs.table(Tab::ApplicationsTab)->tableModel();
    applications->refresh();
    // Where a name is set, it is shown in place of the type "FTP".
    QCOMPARE(applications->data(applications->index(0, 0)).toString(), QStringLiteral("File Transfer"));
    QCOMPARE(applications->data(applications->index(1, 0)).toString(), QStringLiteral("CBR"));
}

// Provides main() and the application object for this test program. The moc file follows because
// the test class is declared in this source file.
QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
