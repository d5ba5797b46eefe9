// Bulk creation of devices from placement entries: which element each type
// text makes, which id it gets, and which placement keys it receives.

#include "support/TestSupport.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Used only as a membership filter. The order of the keys here has no effect on the results,
// because placementKeys walks the device's own list.
const QStringList kPlacementKeys{QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("NODE-PLACEMENT"),
                                 QStringLiteral("MOBILITY")};

// The placement keys a device holds, in its list order, as KEY=VALUE.
QStringList placementKeys(const SAbstractComponent *element)
{
    // A key the device holds twice would show up twice here, so comparing this list with an
    // expected one also catches duplicates and a wrong order.
    QStringList out;
    for (const SModVariableEntry *entry : element->variables())
        if (kPlacementKeys.contains(entry->keyword))
            out << entry->keyword + QLatin1Char('=') + entry->value;
    return out;
}

// Builds one record per id, all of the same kind, in a row with x growing by 10. For ids {40, 12}
// the records stand at (100, 200) and (110, 200), so a device's x tells which record it came from.
std::vector<NodePlacementRecord> entryTable(int kind, const QList<int> &ids)
{
    std::vector<NodePlacementRecord> out(size_t(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        NodePlacementRecord &r = out[size_t(i)];
        r.nodeId = ids.at(i);
        r.placementKind = kind;
        r.mobility.current.position.common = {100.0 + 10 * double(i), 200.0, 0.0};
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in order, and a slot with a matching _data function runs once per
// row of that table. Each test opens its own scenario and cleanup closes it, so ids and addresses
// don't carry over from row to row.
class TestApplyPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void entries_data();
    void entries();
    void fileEntryOfAnExistingIdCreatesNothing();
    void placementLeavesExistingAddressesAlone_data();
    void placementLeavesExistingAddressesAlone();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestApplyPlacement::initTestCase()
{
    // The temporary home and KELIO_HOME are both in place before the visualizer starts, so
    // start-up code that looks at either one meets the test's values.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    KelioTest::startVisualizer();
}

void TestApplyPlacement::cleanup()
{
    KelioTest::closeAll();
}

// Rows vary the record kind against the three flags. With group set, NODE-PLACEMENT reads GROUP
// whatever the kind: kind 7 gives EXTERNAL on its own but GROUP in a group. The keys column is
// compared in order, so it also fixes where each key stands in the device's list.
void TestApplyPlacement::entries_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("ground");
    QTest::addColumn<bool>("groupMobility");
    QTest::addColumn<int>("element"); // SComponentKind, or -1 for none
    QTest::addColumn<bool>("keepsIds");
    QTest::addColumn<QStringList>("keys");

    const int device = int(SComponentKind::Device);
    QTest::newRow("random device") << "Device" << 0 << false << false << false << device << false
                                   << QStringList{"NODE-PLACEMENT=FILE"};
    QTest::newRow("lower-case type, ground first") << "device" << 2 << false << true << false << device << false
                                                   << QStringList{"MOBILITY-GROUND-NODE=YES", "NODE-PLACEMENT=FILE"};
    QTest::newRow("file entries keep their ids") << "Device" << 3 << false << false << false << device << true
                                                 << QStringList{"NODE-PLACEMENT=FILE"};
    QTest::newRow("pedestrian switch") << "Switch" << 6 << false << false << false << int(SComponentKind::Switch)
                                       << false
                                       << QStringList{"NODE-PLACEMENT=PEDESTRIAN", "MOBILITY=PEDESTRIAN-MOBILITY"};
    QTest::newRow("external ATM") << "atm" << 7 << false << false << false << int(SComponentKind::AtmDevice)
                                  << false << QStringList{"NODE-PLACEMENT=EXTERNAL"};
    QTest::newRow("group, no mobility") << "Device" << 1 << true << false << false << device << false
                                        << QStringList{"NODE-PLACEMENT=GROUP"};
    QTest::newRow("group mobility") << "Device" << 0 << true << true << true << device << false
                                    << QStringList{"MOBILITY-GROUND-NODE=YES", "NODE-PLACEMENT=GROUP",
                                                   "MOBILITY=GROUP-MOBILITY"};
    // Kind 6 and groupMobility both ask for a MOBILITY value. The kind's value is expected, and
    // just once, while NODE-PLACEMENT still comes from the group.
    QTest::newRow("pedestrian mobility wins in a group")
        << "Device" << 6 << true << false << true << device << false
        << QStringList{"NODE-PLACEMENT=GROUP", "MOBILITY=PEDESTRIAN-MOBILITY"};
    QTest::newRow("external in a group") << "Device" << 7 << true << false << false << device << false
                                         << QStringList{"NODE-PLACEMENT=GROUP"};
    QTest::newRow("unknown type text") << "Router" << 0 << false << false << false << -1 << false << QStringList{};
}

void TestApplyPlacement::entries()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(bool, group);
    QFETCH(bool, ground);
    QFETCH(bool, groupMobility);
    QFETCH(int, element);
    QFETCH(bool, keepsIds);
    QFETCH(QStringList, keys);

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    if (!root->scene())
        root->createScene();
    // Takes id 5 before the placement, so that newly chosen ids have an existing one to avoid.
    scenario->addNode(new SNode3D(5, root));
    const int defaultMembers = scenario->groups().isEmpty() ? 0 : int(scenario->groups().first()->memberIds().size());
    // Switches are kept in a list apart from nodes. Counting both lets the same before and after
    // check serve the switch row too.
    const int nodesBefore = int(scenario->nodes().size() + scenario->switches().size());

    // The ids are out of ascending order on purpose of the check below: rows that keep ids must
    // return {40, 12} unsorted, and the other rows must not take either number from the records.
    const std::vector<NodePlacementRecord> table = entryTable(kind, {40, 12});
    const QList<int> ids = root->scene()->applyNodePlacement(table.data(), 2, type, group, ground, groupMobility);

    const int nodesAfter = int(scenario->nodes().size() + scenario->switches().size());
    // An unknown type text must give an empty result and leave the scenario's count unchanged. The
    // checks below need two devices, so the row ends here.
    if (element < 0) {
        QVERIFY(ids.isEmpty());
        QCOMPARE(nodesAfter, nodesBefore);
        return;
    }
    // Must come before the ids.at calls below, which need two entries. A failed QCOMPARE returns
    // from the function.
    QCOMPARE(ids.size(), 2);
    QCOMPARE(nodesAfter, nodesBefore + 2);
    if (keepsIds)
        QCOMPARE(ids, (QList<int>{40, 12}));
    else
        QVERIFY2(!ids.contains(5) && ids.at(0) != ids.at(1) && !ids.contains(40) && !ids.contains(12), qPrintable(QString::number(ids.at(0)) + QLatin1Char(' ') + QString::number(ids.at(1))));
    // Returned ids follow the order of the records: the device behind ids.at(1) must stand at x =
    // 110, the place of the second record.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SAbstractComponent *made = scenario->getNodeById(ids.at(i));
        QVERIFY(made);
        QCOMPARE(int(made->type()), element);
        QCOMPARE(placementKeys(made), keys);
        auto *point = qobject_cast<SAbstractPoint *>(made);
        QVERIFY(point);
        const SVector3 at = point->absolutePosition();
        QCOMPARE(at.x, 100.0 + 10 * double(i));
        QCOMPARE(at.y, 200.0);
    }
    // Placement never joins the default group; the wizard does that.
    const int membersAfter = scenario->groups().isEmpty() ? 0 : int(scenario->groups().first()->memberIds().size());
    QCOMPARE(membersAfter, defaultMembers);
}

// Two devices with one id would make every look-up by id ambiguous: the
// entry is left out, the error log names it, and the rest still place.
void TestApplyPlacement::fileEntryOfAnExistingIdCreatesNothing()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    if (!root->scene())
        root->createScene();
    auto *existing = new SNode3D(12, root);
    scenario->addNode(existing);
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The log may already hold messages from earlier work, so only those after this count are
    // examined.
    const qsizetype logged = gui->errorLogMessages().size();

    // Covers both kinds of clash. Id 12 belongs to the existing device, the first 13 is free, and
    // the second 13 clashes with the device just made from the same table. One device and two log
    // messages result.
    const std::vector<NodePlacementRecord> table = entryTable(PLACEMENT_FILE, {12, 13, 13});
    const QList<int> ids = root->scene()->applyNodePlacement(table.data(), 3, QStringLiteral("Device"), false,
                                                             true, false);
    QCOMPARE(ids, QList<int>{13});
    QCOMPARE(scenario->getNodeById(12), existing);
    // The call passes ground as true, so an entry applied to the existing device by mistake would
    // leave at least one placement key on it.
    QVERIFY(placementKeys(existing).isEmpty());
    // The existing device 12 and the new device 13.
    QCOMPARE(int(scenario->nodes().size()), 2);
    const QStringList log = gui->errorLogMessages().mid(logged);
    QCOMPARE(log.size(), 2);
    QVERIFY(log.at(0).contains(QLatin1String("12")));
    QVERIFY(log.at(1).contains(QLatin1String("13")));
    QVERIFY(gui->isErrorLogged());
}

// The addresses of the devices' interfaces, as "node: IPv4 IPv6".
static QStringList interfaceAddresses(const QList<SNode3D *> &devices)
{
    // One line is added per interface, so a device with several gives several lines with the same
    // id, and one without interfaces gives none.
    QStringList out;
    for (SNode3D *device : devices) {
        QList<SInterface *> interfaces;
        device->collectInterfaces(interfaces);
        for (SInterface *end : std::as_const(interfaces))
            out << QString::number(device->id()) + QStringLiteral(": ") + end->ipv4Address() + QLatin1Char(' ')
                    + end->ipv6Address();
    }
    return out;
}

void TestApplyPlacement::placementLeavesExistingAddressesAlone_data()
{
    QTest::addColumn<bool>("savedFirst");
    // Needs savedFirst as well, since the reload reads the file that the first save wrote.
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<int>("count");
    QTest::newRow("one placed") << false << false << 1;
    QTest::newRow("ten placed") << false << false << 10;
    QTest::newRow("ten placed after a save") << true << false << 10;
    // A loaded scenario's devices get their addresses from the file, not
    // from the networks that placement renumbers.
    QTest::newRow("ten placed after a reload") << true << true << 10;
}

// Placement adds devices to the pool of unlinked ones: a linked pair and a
// subnet's member keep the addresses their networks gave them.
void TestApplyPlacement::placementLeavesExistingAddressesAlone()
{
    QFETCH(bool, savedFirst);
    QFETCH(bool, reloaded);
    QFETCH(int, count);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    if (!root->scene())
        root->createScene();
    S3DScene *scene = root->scene();
    SNode3D *a = scene->placeNode(10, 10, 0, false, -1);
    SNode3D *b = scene->placeNode(20, 10, 0, false, -1);
    QVERIFY(KelioTest::joinWithLink(scenario, a, b));
    auto *wired = new SSubnet3D(SComponentKind::WiredSubnet, 0, root);
    scenario->subnetAddressManager()->assignPointAddress(wired);
    scenario->addSubnet(wired);
    SNode3D *member = scene->placeNode(30, 10, 0, false, -1);
    QVERIFY(KelioTest::joinWithLink(scenario, member, wired));
    // An unlinked device puts the default subnet into the saved file.
    SNode3D *loose = scene->placeNode(40, 10, 0, false, -1);
    // Snapshots are compared as whole lists, so the devices must stay in this order, also when the
    // list is rebuilt after a reload.
    QList<SNode3D *> existing{a, b, member, loose};
    QStringList before = interfaceAddresses(existing);
    // Makes sure there is something to compare; two empty snapshots would match whatever placement
    // did.
    QCOMPARE(before.size(), 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p/p.config"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Captures by reference, so after a reload the same lambda saves the newly opened scenario and
    // not the closed one.
    const auto save = [&] { return SFileIOHandler::instance()->saveScenario(path, path, scenario, false); };
    if (savedFirst) {
        QVERIFY(save());
        // Saving alone must not renumber anything, otherwise a later difference could not be
        // blamed on placement.
        QCOMPARE(interfaceAddresses(existing), before);
    }
    if (reloaded) {
        // Ids are noted before closing because the device pointers belong to the scenario being
        // closed. Afterwards the devices are looked up again by id.
        QList<int> ids;
        for (SNode3D *device : std::as_const(existing))
            ids << device->id();
        KelioTest::closeAll();
        scenario = KelioTest::openScenario();
        QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));
        existing.clear();
        for (int id : std::as_const(ids)) {
            auto *device = qobject_cast<SNode3D *>(scenario->getNodeById(id));
            QVERIFY(device);
            existing << device;
        }
        // An IPv4-only interface's IPv6 address is not in the file; from here
        // on the loaded addresses are the ones placement must keep.
        const QStringList loaded = interfaceAddresses(existing);
        // Cuts the IPv6 part: a line "7: A B" becomes "7: A".
        const auto ipv4Of = [](const QStringList &lines) {
            QStringList out;
            for (const QString &line : lines)
                out << line.section(QLatin1Char(' '), 0, 1);
            return out;
        };
        QCOMPARE(ipv4Of(loaded), ipv4Of(before));
        before = loaded;
        // The root and scene fetched earlier belong to the closed scenario, so both are taken anew
        // before placement uses them.
        root = scenario->rootHierarchy();
        if (!root->scene())
            root->createScene();
        scene = root->scene();
    }

    // Parentheses matter: QList<int>(10, 0) is ten zeros, while braces would give the two values
    // 10 and 0. All records share id 0, and a full set of devices is still expected, as this kind
    // does not take its ids from the records.
    const std::vector<NodePlacementRecord> table = entryTable(PLACEMENT_RANDOM, QList<int>(count, 0));
    const QList<int> ids = scene->applyNodePlacement(table.data(), count, QStringLiteral("Device"), false, false,
                                                     false);
    QCOMPARE(ids.size(), count);
    QCOMPARE(interfaceAddresses(existing), before);
    // The file holds what the model holds.
    QVERIFY(save());
    // The save after placement must leave the addresses alone too.
    QCOMPARE(interfaceAddresses(existing), before);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // From "7: A B" the id is the text before the first colon, "7", and the IPv4 address is the
    // second word, "A". Colons inside the IPv6 part do no harm.
    for (const QString &line : before) {
        const QString id = line.section(QLatin1Char(':'), 0, 0);
        const QString ipv4 = line.section(QLatin1Char(' '), 1, 1);
        // The multiline option lets ^ and $ match at each line of the file, so the whole line must
        // fit, and an address that merely begins with the expected one fails. Escaping keeps the
        // dots of the address literal.
        const QRegularExpression written(QStringLiteral("^\\[%1\\] IP-ADDRESS\\[0\\] +%2$")
                                             .arg(id, QRegularExpression::escape(ipv4)),
                                         QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(written), qPrintable(line));
    }
}

// Supplies main, which creates the application object before any slot runs. The moc include after
// it is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestApplyPlacement)
#include "tst_applyplacement.moc"
