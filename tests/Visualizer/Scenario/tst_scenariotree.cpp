// The scenario tree of the left dock: what a rebuild shows, the expanded
// states and the selection it keeps, the simulator's dynamic objects
// (links, cycles, deep paths) and the watch entries with their commands.

#include "support/TestSupport.h"

#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SWatchEntry.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QFile>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using KelioTest::addDevice;
using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

// Lists the column 0 texts of the direct children in display order, so one comparison checks the
// number, the texts and the order together. The item must not be null.
QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Returns the first top-level item with this text, or null. Comparing its result with a pointer
// the scenario hands out shows that the item really sits in the tree.
QTreeWidgetItem *topItem(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// The subnet gets its address before it joins the scenario, because its tree label is built from
// that address.
SSubnet3D *addSubnet(S3DVisualizerScenario *scenario, SComponentKind kind)
{
    auto *made = new SSubnet3D(kind, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(made);
    scenario->addSubnet(made);
    return made;
}

// A device with two links, so two interfaces, and three queues on the
// first interface and one on the second.
SNode3D *deviceWithQueues(S3DVisualizerScenario *scenario)
{
    SNode3D *device = addDevice(scenario);
    KelioTest::joinWithLink(scenario, device, addDevice(scenario));
    KelioTest::joinWithLink(scenario, device, addDevice(scenario));
    QList<SInterface *> interfaces;
    device->collectInterfaces(interfaces);
    // QList::value() gives null past the end, so a device with fewer interfaces than expected
    // falls back to the indexes 0 and 1 instead of reading out of range.
    const int first = interfaces.value(0) ? interfaces.at(0)->index() : 0;
    const int second = interfaces.value(1) ? interfaces.at(1)->index() : 1;
    // The queues of the two interfaces are interleaved: entries 0, 2 and 3 belong to the first
    // one, entry 1 to the second. A queue's position in the device's list therefore differs from
    // its number under the interface, which interfacesAndQueues() relies on.
    device->queues() << new SQueue(0, first, 0, 10, 0) << new SQueue(1, second, 0, 10, 0)
                     << new SQueue(2, first, 1, 10, 0) << new SQueue(3, first, 2, 10, 0);
    return device;
}

// The fixture tree: a node level with two variables, a partition, a link
// onto a variable, a link that has levels below it, and a link chain.
void fillDynamicFixture(SDHierarchy *tree)
{
    // The paths come before the links, since addLink() creates nothing when its target is missing.
    // /hidden/below also has to exist before /hidden becomes a link, as later lookups of /hidden
    // lead on to its target.
    tree->ensurePath("/node/7/queue", false);
    tree->ensurePath("/node/7/rate", false);
    tree->ensurePath("/partition/p0", false);
    tree->ensurePath("/hidden/below", true);
    tree->addLink("/node/7/rate", "/alias");
    tree->addLink("/node/7", "/hidden");
    tree->addLink("/alias", "/second");
}

} // namespace

// Each test works on a fresh dock panel and a fresh scenario, both made by init(). A test changes
// the scenario, calls buildPropertyTree() and then reads the panel's tree or the scenario's item
// lists. Those lists hold the root item at entry 0, so the first device or subnet item is entry 1.
// Item pointers are good until the next rebuild, which makes the items anew, so the tests fetch
// them again afterwards.
class TestScenarioTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyScenarioShowsTwoRoots();
    void devicesAreListedById();
    void interfacesAndQueues();
    void hiddenSubnetKeepsPositions();
    // Qt Test runs a slot once for each row its _data partner adds, with init() and cleanup()
    // around every row, so rows share no scenario.
    void itemsSortNumbersAsNumbers_data();
    void itemsSortNumbersAsNumbers();
    void selectionPathAfterRebuild_data();
    void selectionPathAfterRebuild();
    void expandedStatesSurviveRebuild();
    void canvasSelection();
    void queuedSelectionOutlivesRebuild();
    void anotherScenarioTakesTheTree();

    void dynamicPaths();
    void dynamicLinks();
    void dynamicTreeItems();
    void dynamicCycleEnds();
    void deepAndWideTrees();
    void removingLevels();

    void watchEntries();

private:
    QList<QPair<int, QString>> commands() const;

    // Made once in initTestCase() and kept for all tests, unlike the members below, which init()
    // sets anew.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<SLeftScenarioPropertyWidget> m_panel;
    // Not owned here: cleanup() closes scenarios through closeAll(), and init() sets the pointer
    // again before the next test uses it.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Records the commands meant for the simulator. Tests clear it between steps so that a check
    // sees just the commands of its own step.
    std::unique_ptr<QSignalSpy> m_sent;
};

void TestScenarioTree::initTestCase()
{
    // The temporary home and KELIO_HOME are set before the application object is requested, so
    // anything it reads from the environment at that point is the test's own setting.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

void TestScenarioTree::init()
{
    // The panel is created before the scenario is opened. The scenario is never handed the panel,
    // yet its rebuilds fill this panel's tree.
    m_panel = std::make_unique<SLeftScenarioPropertyWidget>();
    m_scenario = openScenario();
    // The spy below dereferences the event processor, so this check comes first. A failure in
    // init() makes Qt Test skip the test function.
    QVERIFY(m_scenario && m_scenario->eventProcessor());
    m_sent = std::make_unique<QSignalSpy>(m_scenario->eventProcessor()->eventReceiver(),
                                          &SEventReceiver::signalCommandToSimulator);
}

void TestScenarioTree::cleanup()
{
    // The spy goes first, while the receiver it is connected to still exists. The panel goes last,
    // after the scenarios that put items into its tree are closed.
    m_sent.reset();
    closeAll();
    m_panel.reset();
}

// Turns each recorded signal into a pair of command number and path. The enum travels inside a
// QVariant and is cast to int, so tests can compare with plain numbers: watching /node/7/rate
// yields {13, "/node/7/rate"}.
QList<QPair<int, QString>> TestScenarioTree::commands() const
{
    QList<QPair<int, QString>> out;
    for (const QList<QVariant> &call : *m_sent)
        out.append({int(call.at(0).value<SEventReceiver::SCommandType>()), call.at(1).toString()});
    return out;
}

// ---- what a rebuild shows ----------------------------------------------------

void TestScenarioTree::emptyScenarioShowsTwoRoots()
{
    QTableWidget *table = m_panel->propertyTable();
    // Leftover rows give the rebuild something to clear; without them the row count of 0 checked
    // below would prove nothing.
    table->setRowCount(3);
    m_scenario->buildPropertyTree();
    QTreeWidget *tree = m_panel->tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Nodes"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Subnets"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
    QVERIFY(!tree->topLevelItem(0)->icon(0).isNull());
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Properties"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Values"));
    QVERIFY(!table->isEnabled());
    // A second rebuild replaces the tree rather than adding to it.
    m_scenario->buildPropertyTree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    // With no devices the list holds just the "Nodes" root. A rebuild that appended without
    // clearing would leave 2 entries here.
    QCOMPARE(m_scenario->nodeItems().size(), 1);
}

void TestScenarioTree::devicesAreListedById()
{
    SNode3D *five = addDevice(m_scenario);
    SNode3D *two = addDevice(m_scenario);
    SNode3D *nine = addDevice(m_scenario);
    // The ids run against the order of adding: 5, 2, 9 must come out as 2, 5, 9.
    five->setId(5);
    two->setId(2);
    nine->setId(9);
    five->setName(QStringLiteral("five"));
    two->setName(QStringLiteral("two"));
    nine->setName(QStringLiteral("nine"));
    m_scenario->buildPropertyTree();
    QCOMPARE(childTexts(m_scenario->nodeItems().first()), (QStringList{"two", "five", "nine"}));
    // The rebuild sorts the scenario's own device list too, not just the display. A position in
    // nodes() taken before a rebuild may name another device afterwards.
    QCOMPARE(m_scenario->nodes(), (QList<SNode3D *>{two, five, nine}));
    // Entry 0 is the root, so the item at entry i carries the device position i - 1.
    for (qsizetype i = 1; i < m_scenario->nodeItems().size(); ++i)
        QCOMPARE(m_scenario->nodeItems().at(i)->index(), int(i - 1));
}

void TestScenarioTree::interfacesAndQueues()
{
    // This device has a link but is given no queues, and it is expected to appear without any
    // children.
    SNode3D *plain = addDevice(m_scenario);
    KelioTest::joinWithLink(m_scenario, plain, addDevice(m_scenario));
    SNode3D *queued = deviceWithQueues(m_scenario);
    m_scenario->buildPropertyTree();

    const QList<SConfigTreeItem *> &nodes = m_scenario->nodeItems();
    // The position is looked up after the rebuild, which may reorder the devices. The + 1 skips
    // the root at entry 0.
    const SConfigTreeItem *plainItem = nodes.at(m_scenario->nodes().indexOf(plain) + 1);
    QCOMPARE(plainItem->childCount(), 0);

    const SConfigTreeItem *queuedItem = nodes.at(m_scenario->nodes().indexOf(queued) + 1);
    QCOMPARE(childTexts(queuedItem), (QStringList{"Interface 0", "Interface 1"}));
    QCOMPARE(childTexts(queuedItem->child(0)), (QStringList{"Queue 0", "Queue 1", "Queue 2"}));
    QCOMPARE(childTexts(queuedItem->child(1)), (QStringList{"Queue 0"}));
    // Queue items carry the queue's position in the device's list.
    const auto index = [](const QTreeWidgetItem *item) { return static_cast<const SConfigTreeItem *>(item)->index(); };
    // "Queue 1" of the first interface is entry 2 of the device's list, because entry 1 belongs to
    // the other interface. The label counts within the interface, the index within the device.
    QCOMPARE(index(queuedItem->child(0)->child(1)), 2);
    QCOMPARE(index(queuedItem->child(0)->child(2)), 3);
    QCOMPARE(index(queuedItem->child(1)->child(0)), 1);
    // Five devices exist here, but the two interfaces of the device with queues are the ones that
    // get items. The four queue items are its 3 + 1 queues.
    QCOMPARE(m_scenario->interfaceItems().size(), 2);
    QCOMPARE(m_scenario->queueItems().size(), 4);
}

void TestScenarioTree::hiddenSubnetKeepsPositions()
{
    SSubnet3D *hidden = m_scenario->subnetAddressManager()->pointToPointSubnet();
    QVERIFY(hidden);
    // The scenario may already hold this subnet, and it must not be listed twice.
    if (!m_scenario->subnets().contains(hidden))
        m_scenario->addSubnet(hidden);
    SSubnet3D *wired = addSubnet(m_scenario, SComponentKind::WiredSubnet);
    SSubnet3D *wireless = addSubnet(m_scenario, SComponentKind::WirelessSubnet);
    m_scenario->buildPropertyTree();

    const QList<SConfigTreeItem *> &items = m_scenario->subnetItems();
    // The root and two subnets: the point-to-point subnet gets no item of its own.
    QCOMPARE(items.size(), 3);
    // The index is the position in subnets(), where the hidden subnet counts as well. The rule of
    // entry minus one that holds for devices does not hold here, and using it would address the
    // wrong subnet.
    QCOMPARE(items.at(1)->index(), int(m_scenario->subnets().indexOf(wired)));
    QCOMPARE(items.at(2)->index(), int(m_scenario->subnets().indexOf(wireless)));
    // The hidden subnet was in the list before the wired one, so the wired one cannot be at
    // position 0.
    QVERIFY(items.at(1)->index() >= 1);
    QCOMPARE(items.at(1)->text(0),
             QStringLiteral("Subnet ") + m_scenario->subnetAddressText(items.at(1)->index()));
    QVERIFY(!items.at(1)->icon(0).isNull());
    QVERIFY(!items.at(2)->icon(0).isNull());
}

void TestScenarioTree::itemsSortNumbersAsNumbers_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sorted");
    // Compared as text, the order would be 10, 2, 9.
    QTest::newRow("numbers") << QStringList{"2", "10", "9"} << QStringList{"2", "9", "10"};
    // With a letter in front the comparison is by characters: "1" sorts before "9", so a10
    // precedes a9.
    QTest::newRow("texts") << QStringList{"a9", "a10"} << QStringList{"a10", "a9"};
    QTest::newRow("mixed") << QStringList{"10", "9", "b"} << QStringList{"9", "10", "b"};
}

void TestScenarioTree::itemsSortNumbersAsNumbers()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sorted);
    QTreeWidget tree;
    for (const QString &text : texts)
        (new SConfigTreeItem(&tree))->setText(0, text);
    // sortItems() uses the items' own comparison, which is why the tree is filled with
    // SConfigTreeItem rather than plain items.
    tree.sortItems(0, Qt::AscendingOrder);
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << tree.topLevelItem(i)->text(0);
    QCOMPARE(out, sorted);
}

// ---- state kept between rebuilds -----------------------------------------------

void TestScenarioTree::selectionPathAfterRebuild_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("parent");
    // The parts of a path are item texts joined by "+": device, interface, queue.
    QTest::newRow("third queue") << "router+Interface 0+Queue 2" << "Queue 2" << "Interface 0";
    QTest::newRow("device") << "router" << "router" << "Nodes";
    // A root has no parent item, which the test reports as an empty text.
    QTest::newRow("subnets root") << "Subnets" << "Subnets" << "";
    // Splitting at "+" gives one name and three empty parts; once those are dropped, the row
    // equals the plain device row.
    QTest::newRow("empty parts dropped") << "+router++" << "router" << "Nodes";
    // A path of one part or of three selects an item. With two parts nothing is selected, although
    // the device and its interface both exist.
    QTest::newRow("two parts select nothing") << "router+Interface 0" << "" << "";
    QTest::newRow("unknown") << "nobody" << "" << "";
}

void TestScenarioTree::selectionPathAfterRebuild()
{
    QFETCH(QString, path);
    QFETCH(QString, selected);
    QFETCH(QString, parent);
    // The name has to be set before the rebuild, since the path is matched against the item texts.
    deviceWithQueues(m_scenario)->setName(QStringLiteral("router"));
    m_scenario->setSelectionPath(path);
    m_scenario->buildPropertyTree();
    QTreeWidgetItem *current = m_panel->tree()->currentItem();
    if (selected.isEmpty()) {
        QVERIFY(!current);
        return;
    }
    QVERIFY(current);
    QCOMPARE(current->text(0), selected);
    QCOMPARE(current->parent() ? current->parent()->text(0) : QString(), parent);
    // "Queue 2" and "Interface 0" are not unique to a device by their texts, so the grandparent is
    // checked as well.
    if (selected == QLatin1String("Queue 2"))
        QCOMPARE(current->parent()->parent()->text(0), QStringLiteral("router"));
    // The dock's reaction comes queued; whatever it does, the path it keeps
    // names the same item for the next rebuild.
    QCoreApplication::processEvents();
    m_scenario->buildPropertyTree();
    QVERIFY(m_panel->tree()->currentItem());
    QCOMPARE(m_panel->tree()->currentItem()->text(0), selected);
}

void TestScenarioTree::expandedStatesSurviveRebuild()
{
    SNode3D *device = deviceWithQueues(m_scenario);
    // A device's own state takes over the entry of its interface 2.
    m_scenario->setItemExpanded(device, 2, true);
    // The index -1 stands for the device itself, other values for one of its interfaces.
    m_scenario->setItemExpanded(device, -1, true);
    QVERIFY(m_scenario->isItemExpanded(device, -1));
    QVERIFY(!m_scenario->isItemExpanded(device, 2));
    m_scenario->setItemExpanded(device, 1, true);
    m_scenario->setItemExpanded(device, -1, false);
    QVERIFY(!m_scenario->isItemExpanded(device, -1));
    // Collapsing the device leaves the state of its interface 1 alone, so the interface is open
    // again when the device is.
    QVERIFY(m_scenario->isItemExpanded(device, 1));
    QVERIFY(!m_scenario->isItemExpanded(nullptr, -1));

    m_scenario->setItemExpanded(device, -1, true);
    m_scenario->setNodesExpanded(true);
    m_scenario->buildPropertyTree();
    const SConfigTreeItem *item = m_scenario->nodeItems().at(m_scenario->nodes().indexOf(device) + 1);
    QVERIFY(m_scenario->nodeItems().first()->isExpanded());
    // Nothing has expanded the subnets root or interface 0, so both appear collapsed: items
    // without a stored state start closed.
    QVERIFY(!m_scenario->subnetItems().first()->isExpanded());
    QVERIFY(item->isExpanded());
    QVERIFY(!item->child(0)->isExpanded());
    QVERIFY(item->child(1)->isExpanded());

    // What the user collapses in the dock is what the next rebuild shows.
    item->child(1)->setExpanded(false);
    m_scenario->subnetItems().first()->setExpanded(true);
    m_scenario->buildPropertyTree();
    // The rebuild replaced the items, so the pointer from before must not be used any more.
    item = m_scenario->nodeItems().at(m_scenario->nodes().indexOf(device) + 1);
    QVERIFY(!item->child(1)->isExpanded());
    QVERIFY(m_scenario->subnetItems().first()->isExpanded());
}

void TestScenarioTree::canvasSelection()
{
    SNode3D *device = addDevice(m_scenario);
    SSubnet3D *subnet = addSubnet(m_scenario, SComponentKind::WiredSubnet);
    KelioTest::joinWithLink(m_scenario, addDevice(m_scenario), addDevice(m_scenario));
    m_scenario->buildPropertyTree();
    QTreeWidget *tree = m_panel->tree();

    // Neither a null device nor a link has an item in the tree. Both calls must leave the
    // selection and the canvas flag untouched.
    m_scenario->selectNodeItem(nullptr);
    m_scenario->selectLinkItem(m_scenario->links().first());
    QVERIFY(!tree->currentItem());
    QVERIFY(!m_panel->isCanvasSelection());

    m_scenario->selectSubnetItem(subnet);
    QVERIFY(m_panel->isCanvasSelection());
    QCOMPARE(tree->currentItem()->text(0),
             QStringLiteral("Subnet ") + m_scenario->subnetAddressText(int(m_scenario->subnets().indexOf(subnet))));
    // The flag is lowered by hand, so that the check below shows the device selection raising it
    // again.
    m_panel->setCanvasSelection(false);
    m_scenario->selectNodeItem(device);
    QVERIFY(m_panel->isCanvasSelection());
    QCOMPARE(tree->currentItem()->text(0), device->name());
}

void TestScenarioTree::queuedSelectionOutlivesRebuild()
{
    addDevice(m_scenario)->setName(QStringLiteral("first"));
    addDevice(m_scenario)->setName(QStringLiteral("second"));
    m_scenario->buildPropertyTree();
    // The user's pick reaches the dock queued; a rebuild deletes the item
    // meanwhile. The dock reads the tree as it is when the change arrives.
    m_panel->tree()->setCurrentItem(m_scenario->nodeItems().at(2));
    // No events are processed between the pick and this rebuild, so the notice about "second" is
    // still pending. The rebuild restores "first" from the path, and the late notice must not
    // bring "second" back.
    m_scenario->setSelectionPath(QStringLiteral("first"));
    m_scenario->buildPropertyTree();
    QCoreApplication::processEvents();
    QCOMPARE(m_panel->tree()->currentItem()->text(0), QStringLiteral("first"));
    QCOMPARE(m_scenario->selectionPath(), QStringLiteral("first"));
    // A pick that arrives whole is kept for the next rebuild.
    m_panel->tree()->setCurrentItem(m_scenario->nodeItems().at(2));
    QCoreApplication::processEvents();
    QCOMPARE(m_scenario->selectionPath(), QStringLiteral("second"));
}

void TestScenarioTree::anotherScenarioTakesTheTree()
{
    addDevice(m_scenario);
    m_scenario->configGlobal()->resetDynamicHierarchy()->ensurePath("/node/1", false);
    m_scenario->buildPropertyTree();
    // The level belongs to the hierarchy, not to the tree widget, so this pointer stays usable
    // while the scenarios take turns with the tree.
    SDLevel *level = m_scenario->configGlobal()->dynamicHierarchy()->findLevel(QStringLiteral("/node/1"));
    QVERIFY(level->treeItem());

    // There is one panel for both scenarios, and the one that rebuilds last occupies its tree.
    S3DVisualizerScenario *other = openScenario();
    other->buildPropertyTree();
    // The first scenario's items are gone from the tree; it must not
    // reach them any more, and its levels keep their own items.
    QVERIFY(m_scenario->nodeItems().isEmpty());
    QVERIFY(!m_scenario->dynamicRootItem());
    // The scenario has a device but no items now, so the call has to do nothing instead of
    // reaching for entry 1. The count of 2 below is the other scenario's pair of roots.
    m_scenario->selectNodeItem(m_scenario->nodes().first());
    QCOMPARE(m_panel->tree()->topLevelItemCount(), 2);
    QVERIFY(level->treeItem());
    // The item is detached, not deleted: it exists but belongs to no widget.
    QVERIFY(!level->treeItem()->treeWidget());

    // Back to the first: its dynamic objects are shown again.
    m_scenario->buildPropertyTree();
    // The third top-level item is the root of the dynamic objects, next to "Nodes" and "Subnets".
    QCOMPARE(m_panel->tree()->topLevelItemCount(), 3);
    QCOMPARE(level->treeItem()->treeWidget(), m_panel->tree());
    QVERIFY(other->nodeItems().isEmpty());
}

// ---- dynamic objects ------------------------------------------------------------

void TestScenarioTree::dynamicPaths()
{
    SDHierarchy tree;
    SDLevel *b = tree.ensurePath("/a/b", false);
    QCOMPARE(b->path(), QStringLiteral("/a/b"));
    QCOMPARE(b->parentLevel()->path(), QStringLiteral("/a"));
    // A path without any names means the root, however many slashes it has. Empty parts are
    // skipped elsewhere too, so /a//b/ finds /a/b.
    QCOMPARE(tree.findLevel(QStringLiteral("")), tree.root());
    QCOMPARE(tree.findLevel(QStringLiteral("/")), tree.root());
    QCOMPARE(tree.findLevel(QStringLiteral("///")), tree.root());
    QCOMPARE(tree.findLevel(QStringLiteral("/a//b/")), b);
    QVERIFY(!tree.findLevel(QStringLiteral("/a/c")));
    // Unlike findLevel(), ensurePath() does not answer with the root when the path holds no name;
    // callers get null.
    QVERIFY(!tree.ensurePath("//", false));
    // Announcing again keeps the level and empties its value.
    b->setValue("42");
    // The spy starts after the value is set, so the one change it counts below is the emptying.
    QSignalSpy changed(b, &SDLevel::objectValueChanged);
    QCOMPARE(tree.ensurePath("/a/b", false), b);
    QCOMPARE(b->object()->value, QByteArray());
    QCOMPARE(changed.size(), 1);
    // Children stay in byte order of their names.
    tree.ensurePath("/a/c", false);
    tree.ensurePath("/a/B", false);
    tree.ensurePath("/a/a", false);
    QStringList names;
    for (SDLevel *child : tree.findLevel(QStringLiteral("/a"))->children())
        names << child->name();
    // Upper-case letters come before lower-case ones in byte order, hence B before a.
    QCOMPARE(names, (QStringList{"B", "a", "b", "c"}));
    // The root counts as a level: root, /a and its four children make 6.
    QCOMPARE(tree.levelCount(), 6);
}

void TestScenarioTree::dynamicLinks()
{
    SDHierarchy tree;
    SDLevel *a = tree.ensurePath("/a", true);
    tree.ensurePath("/a/b", false);
    // The target comes first, the path of the new link second.
    SDLevel *x = tree.addLink("/a", "/x");
    QVERIFY(x && x->isLink());
    QCOMPARE(tree.findLevel(QStringLiteral("/x")), a);
    // Passing false stops at the link itself; by default a lookup goes on to the target.
    QCOMPARE(tree.findLevel(QStringLiteral("/x"), false), x);
    // A level reached through a link reports its real path, not the one it was asked for by.
    QCOMPARE(tree.findLevel(QStringLiteral("/x/b"))->path(), QStringLiteral("/a/b"));
    QCOMPARE(a->linksToThisLevel(), (QList<SDLevel *>{x}));
    // A missing target creates nothing.
    const int before = tree.levelCount();
    QVERIFY(!tree.addLink("/missing", "/y"));
    QCOMPARE(tree.levelCount(), before);
    // A level that carries an object is not made a link.
    SDLevel *object = tree.ensurePath("/obj", false);
    // The existing level comes back unchanged, so a result that is not null does not mean a link
    // was made. Check isLink() for that.
    QCOMPARE(tree.addLink("/a", "/obj"), object);
    QVERIFY(!object->isLink());
    QCOMPARE(a->linksToThisLevel().size(), 1);
    // A link that would lead to itself through the earlier link is refused.
    QCOMPARE(tree.addLink("/a", "/x"), a);
    QVERIFY(!a->isLink());
}

void TestScenarioTree::dynamicTreeItems()
{
    SDHierarchy *tree = m_scenario->configGlobal()->resetDynamicHierarchy();
    fillDynamicFixture(tree);
    // Names differ by case, so /Node is a level of its own beside /node.
    tree->ensurePath("/Node/3", false);
    m_scenario->buildPropertyTree();

    SConfigTreeItem *root = m_scenario->dynamicRootItem();
    QVERIFY(root);
    QCOMPARE(root->text(0), QStringLiteral("Dynamic Parameters"));
    QCOMPARE(topItem(m_panel->tree(), QStringLiteral("Dynamic Parameters")), root);
    // A link is labelled with the end of its chain: /second was made from /alias, but shows
    // /node/7/rate. "Node" comes first because of the byte order.
    QCOMPARE(childTexts(root), (QStringList{"Node", "alias --> /node/7/rate", "hidden --> /node/7", "node", "partition",
                                            "second --> /node/7/rate"}));
    // A link shows no levels below it, even when it has some.
    QCOMPARE(root->child(2)->childCount(), 0);

    SDLevel *node = tree->findLevel(QStringLiteral("/node"));
    SDLevel *seven = tree->findLevel(QStringLiteral("/node/7"));
    SDLevel *upperSeven = tree->findLevel(QStringLiteral("/Node/3"));
    SDLevel *p0 = tree->findLevel(QStringLiteral("/partition/p0"));
    QCOMPARE(childTexts(seven->treeItem()), (QStringList{"queue", "rate"}));
    // Icons follow the parent's text in any letter case.
    QVERIFY(!seven->treeItem()->icon(0).isNull());
    QVERIFY(!upperSeven->treeItem()->icon(0).isNull());
    QVERIFY(!p0->treeItem()->icon(0).isNull());
    // This item's parent is the dynamic root, and the parent of "queue" is "7". Neither text calls
    // for an icon.
    QVERIFY(node->treeItem()->icon(0).isNull());
    QVERIFY(seven->treeItem()->child(0)->icon(0).isNull());
    // The first level named node, whatever its case, is the node item.
    QCOMPARE(m_scenario->dynamicNodeItem(), upperSeven->parentLevel()->treeItem());
    QCOMPARE(static_cast<SConfigTreeItem *>(seven->treeItem())->dynamicLevel(), seven);
    // Dynamic items have no position in a scenario list; their level identifies them instead.
    QCOMPARE(static_cast<SConfigTreeItem *>(seven->treeItem())->index(), -1);

    // A rebuild makes the items anew, the levels keep exactly one each.
    m_scenario->buildPropertyTree();
    QCOMPARE(seven->treeItem()->treeWidget(), m_panel->tree());
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 6);

    // The panel reset detaches the node item's children; the levels still
    // own them and the next rebuild shows them again.
    m_scenario->resetPropertyPanel();
    // The reset drops the scenario's item lists and the node item, but not the levels, so the
    // rebuild below again shows 6 entries.
    QVERIFY(m_scenario->nodeItems().isEmpty());
    QVERIFY(!m_panel->tree()->currentItem());
    QVERIFY(!m_scenario->dynamicNodeItem());
    m_scenario->buildPropertyTree();
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 6);

    // The simulator removes a level: its item goes with it.
    tree->removeLevel(seven);
    QCOMPARE(childTexts(node->treeItem()), QStringList());
    // Without the scenario-level settings element nothing dynamic is shown.
    m_scenario->configGlobal()->clearDynamicHierarchy();
    // The hierarchy is gone at this point, so the tree and level pointers taken above must not be
    // used from here on.
    m_scenario->buildPropertyTree();
    QVERIFY(!m_scenario->dynamicRootItem());
    QCOMPARE(m_panel->tree()->topLevelItemCount(), 2);
}

void TestScenarioTree::dynamicCycleEnds()
{
    SDHierarchy *tree = m_scenario->configGlobal()->resetDynamicHierarchy();
    SDLevel *a = tree->ensurePath("/a", true);
    SDLevel *b = tree->ensurePath("/b", true);
    SDLevel *c = tree->ensurePath("/c", true);
    QVERIFY(a->setLink(b));
    QVERIFY(b->setLink(c));
    // Closing the ring is accepted, so code that follows links has to cope with cycles. Afterwards
    // a second link from a and a link from a to itself are both refused.
    QVERIFY(c->setLink(a));
    QVERIFY(!a->setLink(c));
    QVERIFY(!a->setLink(a));
    // The chain ends at the last level before one met again.
    QCOMPARE(a->finalTarget(), c);
    QCOMPARE(b->finalTarget(), a);
    QVERIFY(!tree->findLevel(QStringLiteral("/a/anything")));
    m_scenario->buildPropertyTree();
    QCOMPARE(childTexts(m_scenario->dynamicRootItem()), (QStringList{"a --> /c", "b --> /a", "c --> /b"}));
    // Removing a level of the ring takes the levels linking to it along.
    tree->removeLevel(a);
    // c links to a and b links to c, so all three go and the root alone remains.
    QCOMPARE(tree->levelCount(), 1);
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 0);
}

void TestScenarioTree::deepAndWideTrees()
{
    SDHierarchy *tree = m_scenario->configGlobal()->resetDynamicHierarchy();
    // As deep as the path limit lets a tree grow.
    constexpr int depth = int(SDHierarchy::kMaxPathLength / 2);
    QByteArray path;
    path.reserve(depth * 2);
    for (int i = 0; i < depth; ++i)
        path += "/d";
    SDLevel *deepest = tree->ensurePath(path, false);
    // One level for each "/d", plus the root.
    QCOMPARE(tree->levelCount(), depth + 1);
    QCOMPARE(deepest->pathBytes().size(), path.size());
    for (int i = 0; i < 2000; ++i)
        tree->ensurePath("/wide/" + QByteArray::number(i), false);
    m_scenario->buildPropertyTree();
    // Building, rebuilding and removing must all cope with this depth; a recursion with one call
    // per level could exhaust the stack.
    QVERIFY(deepest->treeItem());
    QCOMPARE(tree->findLevel(QStringLiteral("/wide"))->treeItem()->childCount(), 2000);
    m_scenario->buildPropertyTree();
    QVERIFY(deepest->treeItem());

    tree->removeLevel(tree->findLevel(QStringLiteral("/d")));
    // What remains is the root, /wide and its 2000 children. The deepest level is deleted here, so
    // its pointer is no longer used.
    QCOMPARE(tree->levelCount(), 2002);
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 1);
    tree->ensurePath(path, false);
    m_scenario->buildPropertyTree();
    // The hierarchy goes with its settings element, items included.
    m_scenario->configGlobal()->clearDynamicHierarchy();
    // The root item itself stays in the tree, empty, until the next rebuild leaves it out.
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 0);
}

void TestScenarioTree::removingLevels()
{
    SDHierarchy tree;
    fillDynamicFixture(&tree);
    SDLevel *seven = tree.findLevel(QStringLiteral("/node/7"));
    SDLevel *node = tree.findLevel(QStringLiteral("/node"));
    // /hidden links to /node/7 directly, while /alias points to a level below it and is not
    // counted here.
    QCOMPARE(seven->linksToThisLevel().size(), 1);
    // The subtree goes, and every link into it with its own subtree.
    tree.removeLevel(seven);
    QCOMPARE(node->children().size(), 0);
    // These lookups pass false to ask for the link level itself. Otherwise null could merely mean
    // that its target is gone.
    QVERIFY(!tree.findLevel(QStringLiteral("/alias"), false));
    QVERIFY(!tree.findLevel(QStringLiteral("/second"), false));
    QVERIFY(!tree.findLevel(QStringLiteral("/hidden"), false));
    QVERIFY(!tree.findLevel(QStringLiteral("/hidden/below"), false));
    QVERIFY(tree.findLevel(QStringLiteral("/partition/p0")));
    // The root stays: removing it empties the tree.
    tree.removeLevel(tree.root());
    QCOMPARE(tree.levelCount(), 1);
    QVERIFY(tree.root()->children().isEmpty());
    QCOMPARE(tree.ensurePath("/again", false)->path(), QStringLiteral("/again"));
}

// ---- watch entries --------------------------------------------------------------

void TestScenarioTree::watchEntries()
{
    SDHierarchy *tree = m_scenario->configGlobal()->resetDynamicHierarchy();
    SDLevel *rate = tree->ensurePath("/node/7/rate", false);
    SDLevel *queue = tree->ensurePath("/node/7/queue", false);
    QVERIFY(!m_scenario->findWatchEntry(rate));
    QVERIFY(m_scenario->watchEntries().isEmpty());

    SWatchEntry *entry = m_scenario->addWatchEntry(rate);
    QVERIFY(entry);
    QCOMPARE(entry->level.data(), rate);
    // The entry starts without a table cell; whoever displays it sets the pointer.
    QVERIFY(!entry->valueCell);
    QVERIFY(rate->isListening());
    // A second request for the same level returns null and leaves the first entry in place.
    QVERIFY(!m_scenario->addWatchEntry(rate));
    QCOMPARE(m_scenario->findWatchEntry(rate), entry);
    // A level already listened to (the property table shows it) sends no
    // second request.
    queue->setListening(true);
    SWatchEntry *second = m_scenario->addWatchEntry(queue);
    QVERIFY(second);
    // Command 13 goes out when a watch starts the listening. The queue was listening already, so
    // just the rate appears.
    QCOMPARE(commands(), (QList<QPair<int, QString>>{{13, QStringLiteral("/node/7/rate")}}));

    m_sent->clear();
    // The cell is a local object in no table. The entry keeps a plain pointer to it and is found
    // by that address.
    QTableWidgetItem cell;
    second->valueCell = &cell;
    m_scenario->removeWatchEntryForItem(&cell);
    // Removing the entry ends the listening even though it was on before the entry was made.
    QVERIFY(!queue->isListening());
    m_scenario->removeWatchEntry(rate);
    QVERIFY(!rate->isListening());
    // The level is no longer watched, so this call has no effect: the list below holds one command
    // 14 for each level, not a third.
    m_scenario->removeWatchEntry(rate);
    QCOMPARE(commands(), (QList<QPair<int, QString>>{{14, QStringLiteral("/node/7/queue")},
                                                     {14, QStringLiteral("/node/7/rate")}}));
    QVERIFY(m_scenario->watchEntries().isEmpty());

    // Clearing sends nothing; an entry whose level the simulator removed
    // goes quietly as well.
    m_sent->clear();
    m_scenario->addWatchEntry(rate);
    SWatchEntry *orphan = m_scenario->addWatchEntry(queue);
    orphan->valueCell = &cell;
    tree->removeLevel(queue);
    // The entry's pointer to its level turns null by itself when the level is deleted, so the
    // entry outlives it and can still be found by its cell.
    QVERIFY(!orphan->level);
    m_scenario->removeWatchEntryForItem(&cell);
    QCOMPARE(m_scenario->watchEntries().size(), 1);
    // Drops the commands sent by the two additions above, so the final check covers
    // clearWatchEntries() alone.
    m_sent->clear();
    m_scenario->clearWatchEntries();
    QVERIFY(m_scenario->watchEntries().isEmpty());
    QVERIFY(m_sent->isEmpty());
}

// Supplies main(), which runs the private slots. The .moc include has to follow because a class
// with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestScenarioTree)
#include "tst_scenariotree.moc"
