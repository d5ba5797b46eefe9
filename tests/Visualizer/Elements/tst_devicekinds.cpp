// Device kinds: device parameters and placement, BGP announcements,
// switches and VLANs, ATM devices, satellites, queues, waypoints,
// group-level data, applications and time units.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/STimeUnits.h"

#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {
// Registers a fresh scenario with the application singleton for the length of one test. Tests
// declare it before their other locals, so it is destroyed after them: links and elements on the
// stack that point at its devices are gone before the scenario is removed.
struct OpenScenario
{
    OpenScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        // The index is looked up in the application's own list, so the scenario has to be added
        // first.
        app->setCurrentIndex(app->indexOfScenario(scenario));
    }
    ~OpenScenario()
    {
        // The QPointer reads null if the scenario was already deleted during the test, and the
        // removal is then skipped.
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    SHierarchy *root() const { return scenario->rootHierarchy(); }
    // Builds a node under the root hierarchy and adds it to the scenario before any variable is
    // given. With no argument NETWORK-PROTOCOL is not set here, which lets a test set it later and
    // watch the reaction.
    SNode3D *device(const QString &protocol = QString())
    {
        auto *node = new SNode3D(0, root());
        scenario->addNode(node);
        if (!protocol.isEmpty())
            node->addVariable(QStringLiteral("NETWORK-PROTOCOL"), protocol);
        return node;
    }

    QPointer<S3DVisualizerScenario> scenario;
};

// A keyword that getVariable does not fill in leaves v as a null string, and QCOMPARE treats that
// as equal to "". An absent variable and an empty one therefore look alike here; tests that must
// tell them apart use hasVariable.
QString value(const SModVariables *element, const QString &keyword, int index = 0)
{
    QString v;
    element->getVariable(keyword, index, v);
    return v;
}

// Goes through setVariable with a newly allocated entry, which is not freed here. The keyword is
// passed on exactly as typed, so callers can test how upper and lower case are treated.
void set(SModVariables *element, const QString &keyword, const QString &text)
{
    element->setVariable(new SModVariableEntry(keyword, text, 0));
}

// Compares keywords case-sensitively. A missing keyword gives -1, which is below every real index,
// so a test of order needs a test of presence beside it.
int positionOf(const SModVariables *element, const QString &keyword)
{
    const QList<SModVariableEntry *> &entries = element->variables();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i)->keyword == keyword)
            return int(i);
    return -1;
}
} // namespace

// Qt Test runs each private slot as a test; a slot with a partner ending in _data runs once for
// each row the partner adds. Most scenario tests open their own OpenScenario, so rows and tests do
// not share devices.
class TestDeviceKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void hostnameIsExact();
    void mobilitySetsPlacementFirst_data();
    void mobilitySetsPlacementFirst();
    void anglesAndScale_data();
    void anglesAndScale();
    void missingDefaultIconInLoadedScenario();
    void groundNodeFlattensDeviceAndWaypoints();
    void networkKeywordIsNeverStored();
    void cellularProtocolSpreadsToLinks();
    void movingDeviceSwitchesToFilePlacement();
    void bgpAnnouncements();

    void vlanSets_data();
    void vlanSets();
    void vlanTableIsCopied();
    void atmDevices();
    void satellites();
    void queuesAndWaypoints();
    void groupLevelData();

    void applicationEnds();
    void multicastAndDynamic();
    void startTimeTexts_data();
    void startTimeTexts();
    void aleEndTime_data();
    void aleEndTime();
    void webServerLeavesClients_data();
    void webServerLeavesClients();
    void destroyedApplicationLeavesEveryList();
    void timeUnits_data();
    void timeUnits();

private:
    // Kept as a member so that the temporary home lasts as long as the test object and not just
    // until initTestCase returns.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// Order matters: the temporary home and KELIO_HOME are both in place before the first call to
// instance(), so the application starts with them. encodeName turns the path into the bytes the
// platform uses for file names, which is the form qputenv takes.
void TestDeviceKinds::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Shows that the name follows the exact keyword HOSTNAME. The lower-case spelling is stored and
// can be read back, but leaves the name as it was.
void TestDeviceKinds::hostnameIsExact()
{
    OpenScenario open;
    SNode3D *node = open.device();
    set(node, QStringLiteral("HOSTNAME"), QStringLiteral("gateway"));
    QCOMPARE(node->name(), QStringLiteral("gateway"));
    set(node, QStringLiteral("hostname"), QStringLiteral("other"));
    QCOMPARE(node->name(), QStringLiteral("gateway"));
    QCOMPARE(value(node, QStringLiteral("hostname")), QStringLiteral("other"));
}

// Each row pairs a mobility text with the placement it must bring about. The first one is in lower
// case, so the match on the value must ignore case.
void TestDeviceKinds::mobilitySetsPlacementFirst_data()
{
    QTest::addColumn<QString>("mobility");
    QTest::addColumn<QString>("placement");
    QTest::newRow("group, lower case") << "group-mobility" << "GROUP";
    QTest::newRow("pedestrian") << "PEDESTRIAN-MOBILITY" << "PEDESTRIAN";
    QTest::newRow("random waypoint") << "RANDOM-WAYPOINT" << "FILE";
}

// Setting a mobility also creates a NODE-PLACEMENT entry, and that entry must stand before the
// mobility in the variable list. For example "PEDESTRIAN-MOBILITY" yields "PEDESTRIAN", while
// "RANDOM-WAYPOINT" yields "FILE". The keyword is given in lower case here and still has its
// effect.
void TestDeviceKinds::mobilitySetsPlacementFirst()
{
    QFETCH(QString, mobility);
    QFETCH(QString, placement);
    OpenScenario open;
    SNode3D *node = open.device();
    set(node, QStringLiteral("mobility"), mobility);
    // This check also guards the next one: were the placement missing, positionOf would return -1
    // and the order would seem right.
    QCOMPARE(value(node, QStringLiteral("NODE-PLACEMENT")), placement);
    QVERIFY(positionOf(node, QStringLiteral("NODE-PLACEMENT")) < positionOf(node, QStringLiteral("mobility")));
}

void TestDeviceKinds::anglesAndScale_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("azimuth") << "AZIMUTH" << "30.5" << 30.5;
    // Text that is no number sets the angle to 0; it does not leave the old angle standing.
    QTest::newRow("azimuth, no number") << "azimuth" << "abc" << 0.0;
    QTest::newRow("elevation") << "ELEVATION" << "-12" << -12.0;
    // The scale is given in percent: 250 becomes a factor of 2.5. The rows below show that zero,
    // negative values and text without a number leave the factor at 1.
    QTest::newRow("scale") << "GUI-SCALE-FACTOR-3D" << "250" << 2.5;
    QTest::newRow("scale 0 ignored") << "GUI-SCALE-FACTOR-3D" << "0" << 1.0;
    QTest::newRow("scale negative ignored") << "GUI-SCALE-FACTOR-3D" << "-5" << 1.0;
    QTest::newRow("scale text ignored") << "GUI-SCALE-FACTOR-3D" << "abc" << 1.0;
}

void TestDeviceKinds::anglesAndScale()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(double, expected);
    OpenScenario open;
    SNode3D *node = open.device();
    // Starts from an azimuth other than 0, so that the "abc" row can tell "set to 0" from "left
    // alone".
    node->setAzimuth(7);
    set(node, keyword, text);
    const QString upper = keyword.toUpper();
    const double actual = upper == QLatin1String("AZIMUTH") ? node->azimuth()
        : upper == QLatin1String("ELEVATION")              ? node->elevation()
                                                           : node->scaleFactor();
    QCOMPARE(actual, expected);
    // The text is stored as typed even when its value was not applied, as with a scale of -5.
    QCOMPARE(value(node, keyword), text);
}

// A stored path to DEFAULT.png that does not exist is kept while the scenario is being built by
// hand, but is replaced with the built-in icon once the scenario counts as loaded from a file. The
// icon path and the stored variable must both change, or the two would disagree.
void TestDeviceKinds::missingDefaultIconInLoadedScenario()
{
    OpenScenario open;
    SNode3D *node = open.device();
    const QString missing = QStringLiteral("C:\\Kelio\\gui\\icons\\DEFAULT.png");
    set(node, QStringLiteral("GUI-NODE-2D-ICON"), missing);
    QCOMPARE(node->iconPath(), missing);
    // The same path is set again after this flag is raised; the different outcome comes from the
    // flag alone.
    open.scenario->setLoadedFromFile(true);
    set(node, QStringLiteral("GUI-NODE-2D-ICON"), missing);
    QCOMPARE(node->iconPath(), QStringLiteral(":/default.png"));
    QCOMPARE(value(node, QStringLiteral("GUI-NODE-2D-ICON")), QStringLiteral(":/default.png"));
    // The replacement has to be a resource that is really built into the program, otherwise one
    // missing icon would give way to another.
    QVERIFY(QFile::exists(QStringLiteral(":/default.png")));
    // Other names are taken as they are.
    set(node, QStringLiteral("GUI-NODE-2D-ICON"), QStringLiteral("default.png"));
    QCOMPARE(node->iconPath(), QStringLiteral("default.png"));
}

// Making a device a ground node brings its height and that of its waypoints down to 0 and keeps x
// and y: (100, 200, 50) becomes (100, 200, 0). Only the exact value "YES" is shown to do this;
// "yes" leaves the heights at 50 and 70.
void TestDeviceKinds::groundNodeFlattensDeviceAndWaypoints()
{
    OpenScenario open;
    SNode3D *node = open.device();
    node->setPosition(100, 200, 50);
    auto *waypoint = new SWayPoint;
    waypoint->setHierarchy(open.root());
    node->addWaypoint(waypoint);
    waypoint->setPosition(300, 400, 70);
    set(node, QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("yes"));
    QCOMPARE(node->absolutePosition().z, 50.0);
    QCOMPARE(waypoint->absolutePosition().z, 70.0);
    // Clears the stored "yes" so that the second attempt starts without the variable, as the first
    // one did.
    node->removeVariable(QStringLiteral("MOBILITY-GROUND-NODE"));
    set(node, QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"));
    QCOMPARE(node->absolutePosition(), SVector3(100, 200, 0));
    QCOMPARE(waypoint->absolutePosition(), SVector3(300, 400, 0));
}

// NETWORK acts as a command, not as a stored value: a network name followed by a flag. "False"
// puts the network on the excluded list and "TRUE" takes it off. The flag's case and the number of
// blanks before it do not matter, and neither does the case of the keyword.
void TestDeviceKinds::networkKeywordIsNeverStored()
{
    OpenScenario open;
    SNode3D *node = open.device();
    set(node, QStringLiteral("NETWORK"), QStringLiteral("N8-190.0.1.0 False"));
    QCOMPARE(node->excludedNetworks(), QStringList{QStringLiteral("N8-190.0.1.0")});
    set(node, QStringLiteral("network"), QStringLiteral("N8-190.0.1.0   TRUE"));
    QVERIFY(node->excludedNetworks().isEmpty());
    set(node, QStringLiteral("NETWORK"), QStringLiteral("N8-190.0.1.0"));
    // The list was already empty, so this shows that a name without a flag does not exclude the
    // network.
    QVERIFY(node->excludedNetworks().isEmpty());
    QVERIFY(!node->hasVariable(QStringLiteral("NETWORK")));
    QVERIFY(!node->hasVariable(QStringLiteral("network")));
}

// A link takes on the cellular protocol when both of its ends have it. Here a and b do, so ab gets
// it; c does not, so ac stays without.
void TestDeviceKinds::cellularProtocolSpreadsToLinks()
{
    OpenScenario open;
    SNode3D *a = open.device();
    SNode3D *b = open.device();
    SNode3D *c = open.device();
    auto *ab = new SLink3D(a, b, SComponentKind::Link);
    open.scenario->addLink(ab);
    auto *ac = new SLink3D(a, c, SComponentKind::Link);
    open.scenario->addLink(ac);
    // The link must have an interface at both ends before the protocols are set.
    QVERIFY(ab->sourceInterface() && ab->destinationInterface());
    set(b, QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("CELLULAR-LAYER3"));
    set(a, QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("cellular-layer3"));
    // Device a was given the value in lower case, yet the link holds the upper-case spelling.
    QCOMPARE(value(ab, QStringLiteral("NETWORK-PROTOCOL")), QStringLiteral("CELLULAR-LAYER3"));
    QVERIFY(!ac->hasVariable(QStringLiteral("NETWORK-PROTOCOL")));
}

// Once a device is moved by hand, its position can no longer come from an automatic placement such
// as UNIFORM. One real move therefore writes NODE-PLACEMENT "FILE" to each of the devices, the
// switch and the satellite in the scenario, not just to the one that moved.
void TestDeviceKinds::movingDeviceSwitchesToFilePlacement()
{
    OpenScenario open;
    open.scenario->configGlobal()->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("UNIFORM"));
    SNode3D *a = open.device();
    SNode3D *b = open.device();
    auto *sw = new SSwitch3D(0, open.root());
    open.scenario->addSwitch(sw);
    auto *satellite = new SSatellite(0, open.root());
    open.scenario->addNode(satellite);

    satellite->setDisplayPosition(20, 20, 0);
    // Taken from the device itself, so that setting it again is a move of zero distance.
    const SVector3 p = b->displayPosition();
    // The same position, and a satellite moving, change nothing.
    b->setDisplayPosition(p.x, p.y, p.z);
    satellite->setDisplayPosition(30, 20, 0);
    QVERIFY(!b->hasVariable(QStringLiteral("NODE-PLACEMENT")));
    // A difference of one unit in x is enough to count as a move.
    b->setDisplayPosition(p.x + 1, p.y, p.z);
    for (SAbstractComponent *element : QList<SAbstractComponent *>{a, b, sw, satellite})
        QCOMPARE(value(element, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    // Besides the change of placement the move itself must have taken effect.
    QCOMPARE(b->displayPosition().x, p.x + 1);

    // With "FILE" in force at the scenario level nothing changes.
    OpenScenario second;
    second.scenario->configGlobal()->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"));
    SNode3D *c = second.device();
    SNode3D *d = second.device();
    c->setDisplayPosition(40, 40, 0);
    QVERIFY(!c->hasVariable(QStringLiteral("NODE-PLACEMENT")));
    QVERIFY(!d->hasVariable(QStringLiteral("NODE-PLACEMENT")));
}

// Follows one network through the exclusion lists that decide what a router announces. The router
// keeps the names of excluded networks and the network keeps the devices that exclude it; each
// step checks that both sides agree.
void TestDeviceKinds::bgpAnnouncements()
{
    OpenScenario open;
    SSubnetAddressManager *manager = open.scenario->subnetAddressManager();
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, open.root());
    // The address is assigned first, so the subnet already has one when it joins the scenario.
    manager->assignPointAddress(subnet);
    open.scenario->addSubnet(subnet);
    SSubnetAddress *network = subnet->subnetAddress();
    QVERIFY(network);
    SNode3D *router = open.device();
    SNode3D *peer = open.device();
    // This link makes the subnet's network a candidate for the router.
    auto *link = new SLink3D(router, subnet, SComponentKind::SubnetLink);
    open.scenario->addLink(link);

    QStringList candidates;
    router->candidateNetworks(candidates);
    QVERIFY(candidates.contains(network->addressText()));
    // A network must be offered just once.
    QCOMPARE(candidates.count(network->addressText()), 1);
    // The subnet that point-to-point links share may not exist yet or may have no address; when it
    // has one, it must not be offered as a candidate.
    if (SSubnet3D *hidden = manager->existingPointToPointSubnet(); hidden && hidden->subnetAddress())
        QVERIFY(!candidates.contains(hidden->subnetAddress()->addressText()));

    router->excludeNetwork(network->addressText());
    // Excluding the same network a second time must not add a second entry to either list, since
    // one includeNetwork has to undo it.
    router->excludeNetwork(network->addressText());
    QCOMPARE(router->excludedNetworks(), QStringList{network->addressText()});
    QCOMPARE(network->excludingNodes(), QList<SNode3D *>{router});
    // Starts with an unrelated entry to show that advertisedNetworks replaces the contents of the
    // list it is given and does not append to them.
    QStringList advertised{QStringLiteral("stale")};
    router->advertisedNetworks(advertised);
    QVERIFY(!advertised.contains(network->addressText()));
    QVERIFY(!advertised.contains(QStringLiteral("stale")));

    router->includeNetwork(network->addressText());
    QVERIFY(router->excludedNetworks().isEmpty());
    QVERIFY(network->excludingNodes().isEmpty());

    // The last BGP link going empties the list, on both sides.
    auto *bgp = new SLink3D(router, peer, SComponentKind::BgpLink);
    router->addBgpLink(bgp);
    router->excludeAllNetworks();
    QVERIFY(router->excludedNetworks().contains(network->addressText()));
    QCOMPARE(network->excludingNodes(), QList<SNode3D *>{router});
    router->removeBgpLink(bgp);
    QVERIFY(router->excludedNetworks().isEmpty());
    QVERIFY(network->excludingNodes().isEmpty());
    delete bgp;

    // Closing the scenario with a network still left out frees the device
    // and the network in either order without one reaching the other.
    router->excludeNetwork(network->addressText());
    QCOMPARE(network->excludingNodes(), QList<SNode3D *>{router});
}

// Columns: the text set, whether a switch with four ports owns the record, and the text read back.
// Without a comma, blanks separate the members: "{1 2 3}" gives "{1,2,3}". With a comma the parts
// between commas count and keep their blanks. An owner drops each part that is not one of its
// ports: "{1, 2 3}" splits into "1" and " 2 3", the second is no port number, and "{1}" is left.
void TestDeviceKinds::vlanSets_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty braces") << "{}" << false << "{}";
    QTest::newRow("empty text") << "" << false << "{}";
    QTest::newRow("blank") << "{ }" << false << "{}";
    QTest::newRow("blanks") << "{1 2 3}" << false << "{1,2,3}";
    QTest::newRow("commas keep blanks") << "{1, 2}" << false << "{1, 2}";
    QTest::newRow("mixed, no owner") << "{1, 2 3}" << false << "{1, 2 3}";
    QTest::newRow("mixed, owner") << "{1, 2 3}" << true << "{1}";
    QTest::newRow("unknown ports") << "{2,7,x}" << true << "{2}";
    QTest::newRow("unknown ports, no owner") << "{2,7,x}" << false << "{2,7,x}";
    QTest::newRow("markup") << "{<b>3</b>,<B>4</B>}" << true << "{3,4}";
    QTest::newRow("one part left holds blanks") << "{1, 2 }" << false << "{1, 2 }";
    QTest::newRow("one part left holds blanks, owner") << "{7, 2 }" << true << "{2}";
    // The trailing comma leaves a single part with content, so its blanks act as separators and
    // give 1 and 2.
    QTest::newRow("one part with blanks") << "{ 1 2,}" << false << "{1,2}";
    // Removing one tag can form another: "<<b>b>3" loses the inner "<b>" and becomes "<b>3", which
    // must go as well. In the same way "<{b>4" turns into a tag once the brace is gone.
    QTest::newRow("markup split by markup") << "{<<b>b>3</b>,<{b>4}" << false << "{3,4}";
}

void TestDeviceKinds::vlanSets()
{
    QFETCH(QString, set);
    QFETCH(bool, owned);
    QFETCH(QString, expected);
    OpenScenario open;
    auto *sw = new SSwitch3D(0, open.root());
    open.scenario->addSwitch(sw);
    // Four ports, so 1 to 4 are known to the owner and 7 in the rows is not.
    for (int i = 0; i < 4; ++i)
        sw->addPort(new SSwitchPort);
    SVLanInfo info;
    // The owner is set before the member sets, so the sets are given with the switch's ports
    // already known.
    if (owned)
        info.setOwner(sw);
    info.setMemberSet(set);
    info.setUntaggedMemberSet(set);
    QCOMPARE(info.memberSet(), expected);
    // Reads a second time to show that reading does not alter the set.
    QCOMPARE(info.memberSet(), expected);
    QCOMPARE(info.untaggedMemberSet(), expected);
    // Works on a copy of the list, because removePort changes the switch's own list while the loop
    // runs.
    const QList<SSwitchPort *> ports = sw->ports();
    for (SSwitchPort *port : ports)
        sw->removePort(port);
}

// The switch makes its own records from the table it is given and becomes their owner; the
// caller's record stays a separate object without an owner. Otherwise a table shared between two
// switches would have its owner changed by the second.
void TestDeviceKinds::vlanTableIsCopied()
{
    OpenScenario open;
    auto *sw = new SSwitch3D(0, open.root());
    open.scenario->addSwitch(sw);
    // Just the end of each path is compared, so the directory in front of it does not matter.
    QVERIFY(sw->modelPath().endsWith(QLatin1String("/gui/icons/3Dmodels/switch.3ds")));
    QVERIFY(sw->iconPath().endsWith(QLatin1String("/gui/icons/3Dvisualizer/icons/switch.png")));
    SSwitch3D::VlanTable given;
    auto record = std::make_shared<SVLanInfo>();
    record->setMemberSet(QStringLiteral("{1 2}"));
    // 20 goes in before 10, yet the table read back lists the keys in ascending order.
    given.insert(20, record);
    given.insert(10, std::make_shared<SVLanInfo>());
    sw->setVlanInfo(given);
    const SSwitch3D::VlanTable table = sw->vlanInfo();
    QCOMPARE(table.keys(), (QList<int>{10, 20}));
    QVERIFY(table.value(20) != record);
    QCOMPARE(table.value(20)->owner(), sw);
    QCOMPARE(record->owner(), nullptr);
    // The switch has no port 1 or 2, so its own record keeps none of them.
    QCOMPARE(table.value(20)->memberSet(), QStringLiteral("{}"));
    // Repeated calls return the same record objects, so the copying happens when the table is set
    // and not each time it is read.
    QCOMPARE(sw->vlanInfo().value(20), table.value(20));
    sw->setVlanInfo({});
    QVERIFY(sw->vlanInfo().isEmpty());
}

// An ATM device has a default interface with a name and type of its own, and it counts ATM links
// apart from plain ones. The end-system flag follows the exact text "YES".
void TestDeviceKinds::atmDevices()
{
    OpenScenario open;
    auto *atm = new SATM(0, open.root());
    open.scenario->addNode(atm);
    QCOMPARE(atm->type(), SComponentKind::AtmDevice);
    QPointer<SInterface> interface = atm->defaultInterface();
    QVERIFY(interface);
    QCOMPARE(interface->name(), QStringLiteral("ATMInterface0"));
    QCOMPARE(interface->propertyType(), QStringLiteral("ATMInterface"));
    QCOMPARE(value(interface, QStringLiteral("INTERFACE-NAME")), QStringLiteral("ATMInterface0"));
    // The default interface belongs to the device and must not turn up in the scenario's list of
    // interfaces.
    QVERIFY(!open.scenario->componentsOfType(SComponentKind::Interface).contains(interface.data()));

    set(atm, QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("yes"));
    QVERIFY(!atm->isEndSystem());
    set(atm, QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    QVERIFY(atm->isEndSystem());
    auto *other = new SATM(0, open.root());
    open.scenario->addNode(other);
    auto *atmLink = new SLink3D(atm, other, SComponentKind::AtmLink);
    open.scenario->addLink(atmLink);
    // An ATM link counts under "other" and does not make the device one with a plain link.
    QVERIFY(!atm->hasPlainLink());
    QCOMPARE(atm->otherLinkCount(), 1);
    SNode3D *host = open.device();
    auto *plain = new SLink3D(atm, host, SComponentKind::Link);
    open.scenario->addLink(plain);
    QVERIFY(atm->hasPlainLink());
    QCOMPARE(atm->plainLinkCount(), 1);
    // Adding the plain link must leave the count of other links alone.
    QCOMPARE(atm->otherLinkCount(), 1);
}

// A satellite is a node, but variables that make an ordinary device react are merely stored on it.
// Network keywords are the exception once it has a network: the mask then passes from the
// satellite to the network and on to the network's links.
void TestDeviceKinds::satellites()
{
    OpenScenario open;
    // Not yet added: the scenario gives a satellite a network of its own.
    auto *satellite = new SSatellite(0, open.root());
    QCOMPARE(satellite->subnetAddressText(), QStringLiteral("No Subnet Address Assigned"));
    QVERIFY(satellite->iconPath().endsWith(QLatin1String("/icons/satellite.png")));

    // None of the device reactions apply.
    set(satellite, QStringLiteral("AZIMUTH"), QStringLiteral("45"));
    set(satellite, QStringLiteral("MOBILITY"), QStringLiteral("GROUP-MOBILITY"));
    QCOMPARE(satellite->azimuth(), 0.0);
    QVERIFY(!satellite->hasVariable(QStringLiteral("NODE-PLACEMENT")));
    QCOMPARE(value(satellite, QStringLiteral("AZIMUTH")), QStringLiteral("45"));
    // Network keywords only store without a network.
    set(satellite, QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"));
    QCOMPARE(value(satellite, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.0.0"));
    open.scenario->addNode(satellite);
    // Adding the satellite to the scenario is what gives it a network address.
    QVERIFY(satellite->subnetAddress());
    QCOMPARE(satellite->subnetAddressText(), satellite->subnetAddress()->addressText());
    set(satellite, QStringLiteral("HOSTNAME"), QStringLiteral("sat"));
    QCOMPARE(satellite->name(), QStringLiteral("sat"));

    // A network on the stack, with links that are never added to the scenario, so that the test
    // controls both of them fully.
    SSubnetAddress network(QStringLiteral("190.0.9.0"), QStringLiteral("2000:0:0:9:0:0:0:0"));
    SNode3D *a = open.device();
    SNode3D *b = open.device();
    auto *la = new SLink3D(a, satellite, SComponentKind::SatelliteLink);
    auto *lb = new SLink3D(b, satellite, SComponentKind::SatelliteLink);
    network.addLink(la);
    network.addLink(lb);
    // Attaching the network writes its IPv4 address and mask into the satellite's variables.
    satellite->setSubnetAddress(&network);
    QCOMPARE(value(satellite, QStringLiteral("SUBNET-IP-ADDRESS")), network.ipv4Address());
    QCOMPARE(value(satellite, QStringLiteral("IP-SUBNET-MASK")), network.mask());
    QCOMPARE(satellite->subnetAddressText(), network.addressText());
    set(satellite, QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.255.128"));
    // Setting the mask on the satellite changes the shared network, and both links follow it.
    QCOMPARE(network.mask(), QStringLiteral("255.255.255.128"));
    QCOMPARE(value(la, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.255.128"));
    QCOMPARE(value(lb, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.255.128"));
    // The order of taking apart matters: the scenario's satellite outlives the local network, so
    // it must drop its pointer to it, and the links must leave the network before they are
    // deleted.
    network.removeLink(la);
    network.removeLink(lb);
    satellite->setSubnetAddress(nullptr);
    delete la;
    delete lb;

    // A copy keeps the kind but starts without a network, even though the original was given one.
    SSatellite copy(*satellite);
    QCOMPARE(copy.subnetAddress(), nullptr);
    QCOMPARE(copy.type(), SComponentKind::Satellite);
}

void TestDeviceKinds::queuesAndWaypoints()
{
    // A capacity is cut to a whole number, so 1000.9 becomes 1000.
    SQueue queue(1, 0, 2, 1000.9, 0);
    QCOMPARE(queue.capacity(), 1000.0);
    queue.packetAdded(100);
    queue.packetAdded(50);
    queue.packetRemoved(100);
    QCOMPARE(queue.occupancy(), 50.0);
    queue.setOccupancy(50.25);
    queue.packetRemoved(50);
    // 50.25 less 50 would leave 0.25; the queue must report empty and not a fraction.
    QCOMPARE(queue.occupancy(), 0.0);
    // Values too large for an int are held at its maximum, 2147483647, and the next line shows
    // that NaN counts as 0.
    QCOMPARE(SQueue(1, 0, 0, 1e300, 0).capacity(), 2147483647.0);
    QCOMPARE(SQueue(1, 0, 0, qQNaN(), 0).capacity(), 0.0);

    SNode3D device;
    QList<SWayPoint *> waypoints;
    for (int i = 0; i < 3; ++i) {
        waypoints.append(new SWayPoint);
        device.addWaypoint(waypoints.last());
    }
    // Deleting a waypoint takes it off its device's list and renumbers the rest: those with ids 1
    // and 2 move up to 0 and 1.
    delete waypoints.at(0);
    QCOMPARE(device.waypoints().size(), 2);
    QCOMPARE(device.waypoints().at(0)->id(), 0);
    QCOMPARE(device.waypoints().at(1)->id(), 1);
    // A waypoint that never joined a device must also be destroyed without trouble when it leaves
    // scope.
    SWayPoint loose;
    QCOMPARE(loose.owner(), nullptr);
}

// Pins down the values a new group starts with. Members are kept as a plain list, so adding 5
// twice stores it twice.
void TestDeviceKinds::groupLevelData()
{
    SGroupData group;
    QCOMPARE(group.type(), SComponentKind::NodeGroup);
    QCOMPARE(group.propertyType(), QStringLiteral("GroupLevel"));
    QCOMPARE(group.groupNumber(), 0);
    QCOMPARE(group.groupIndex(), 0);
    QCOMPARE(group.placementType(), 3);
    QCOMPARE(group.mobilityType(), 0);
    QVERIFY(group.groupName().isEmpty());
    group.addMember(5);
    group.addMember(5);
    QCOMPARE(group.memberIds(), (QList<int>{5, 5}));
    QCOMPARE(group.areaPoint(), SVector3(0, 0, 0));
}

void TestDeviceKinds::applicationEnds()
{
    OpenScenario open;
    SNode3D *v6 = open.device(QStringLiteral("IPv6"));
    SNode3D *v4 = open.device(QStringLiteral("IP"));
    SApplicationLink self6(v6, v6, QStringLiteral("Traffic"));
    QVERIFY(self6.isLoopback());
    QCOMPARE(value(&self6, QStringLiteral("DESTINATION")), QStringLiteral("::1"));
    QCOMPARE(value(&self6, QStringLiteral("SOURCE")), QString::number(v6->id()));
    QCOMPARE(self6.hierarchy(), open.root());
    SApplicationLink self4(v4, v4, QStringLiteral("Traffic"));
    QCOMPARE(value(&self4, QStringLiteral("DESTINATION")), QStringLiteral("127.0.0.1"));
    SApplicationLink between(v4, v6, QStringLiteral("Traffic"));
    QVERIFY(!between.isLoopback());
    QCOMPARE(value(&between, QStringLiteral("DESTINATION")), QString::number(v6->id()));
    // Both ends list the application, though it was never added to the scenario.
    QVERIFY(v4->applicationLinks().contains(&between));
    QVERIFY(v6->applicationLinks().contains(&between));

    // A loopback application keeps its loopback destination when retargeted.
    self4.setDestination(v6);
    QCOMPARE(value(&self4, QStringLiteral("DESTINATION")), QStringLiteral("::1"));
    self6.setDestination(v4);
    QCOMPARE(value(&self6, QStringLiteral("DESTINATION")), QStringLiteral("127.0.0.1"));
}

// A null destination makes an application multicast, unless its kind names a dynamic address. An
// IPv6 source then receives a default group address, while an IP source gets none.
void TestDeviceKinds::multicastAndDynamic()
{
    OpenScenario open;
    SNode3D *v6 = open.device(QStringLiteral("IPv6"));
    SNode3D *v4 = open.device(QStringLiteral("IP"));
    SApplicationLink multicast6(v6, nullptr, QStringLiteral("Traffic"));
    QVERIFY(multicast6.isMulticast());
    QCOMPARE(value(&multicast6, QStringLiteral("MULTICAST-GROUP-ADDRESS")),
             QStringLiteral("ff12:0000:0000:0000:0000:0000:0000:0000"));
    SApplicationLink multicast4(v4, nullptr, QStringLiteral("Traffic"));
    QVERIFY(multicast4.isMulticast());
    QVERIFY(!multicast4.hasVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS")));
    // Two spellings of the kind must both be taken as dynamic; with either one the IPv6 source
    // gets no multicast group.
    for (const QString &kind : {QStringLiteral("DEST_TYPE_DYNAMIC_ADDRESS"), QStringLiteral("Dynamic Address Applications")}) {
        SApplicationLink dynamic(v6, nullptr, kind);
        QVERIFY(dynamic.isDynamicAddress());
        QVERIFY(!dynamic.isMulticast());
        QVERIFY(!dynamic.hasVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS")));
    }
}

// The parameters are a flat list of keywords and values in turn. The name of a distribution may be
// typed in any case and is shown in upper case, followed by the values stored for it. Text that
// names no distribution, such as "5S", is shown as it is, and a missing start time reads "N/A".
void TestDeviceKinds::startTimeTexts_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "N/A";
    QTest::newRow("plain") << QStringList{"START-TIME", "5S"} << "5S";
    QTest::newRow("det") << QStringList{"START-TIME", "DET", "FIXED-START-TIME", "2S"} << "DET (value = 2S)";
    QTest::newRow("uni, lower case")
        << QStringList{"START-TIME", "uni", "EARLIEST-START-TIME", "1S", "LATEST-START-TIME", "9S"}
        << "UNI (lower = 1S, upper = 9S)";
    QTest::newRow("tpd") << QStringList{"START-TIME", "TPD", "MIN-ES-TIME", "1S", "MIN-LS-TIME", "2S", "ALPHA-VALUE", "0.5"}
                         << "TPD (lower = 1S, upper = 2S, alpha = 0.5)";
    QTest::newRow("tpd4") << QStringList{"START-TIME", "Tpd4", "MIN-START-TIME", "0S", "LOWER-START-TIME", "1S",
                                         "UPPER-START-TIME", "3S", "ALPHA-START-TIME", "2"}
                          << "TPD4 (min = 0S, lower = 1S, upper = 3S, alpha = 2)";
    QTest::newRow("exp") << QStringList{"START-TIME", "EXP", "MEAN-START-TIME", "4S"} << "EXP (mean = 4S)";
}

void TestDeviceKinds::startTimeTexts()
{
    QFETCH(QStringList, parameters);
    QFETCH(QString, expected);
    OpenScenario open;
    // The two calls may run in either order, but each makes a new device, so the application is
    // never a loopback.
    SApplicationLink application(open.device(), open.device(), QStringLiteral("Traffic"));
    application.setPropertyType(QStringLiteral("TEST-APPLICATION"));
    // Takes the list two entries at a time; the bound i + 1 stops it from reading past the end if
    // the last keyword has no value.
    for (qsizetype i = 0; i + 1 < parameters.size(); i += 2)
        application.addVariable(parameters.at(i), parameters.at(i + 1));
    QCOMPARE(application.startTimeText(), expected);
    // The same text must also be available by name through Qt's property system.
    QCOMPARE(application.property("StartTime").toString(), expected);
}

// The end time is start plus duration, expressed in the unit of the start: 10S and 5M make 10 +
// 300 = 310S, and 1M and 30S make 90 seconds, or 1.5M.
void TestDeviceKinds::aleEndTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("end");
    QTest::newRow("seconds and minutes") << "ALE" << "10S" << "5M" << "310S";
    QTest::newRow("minutes and seconds") << "ALE-SINGLEHOST" << "1M" << "30S" << "1.5M";
    // 3601 seconds are 1.000277... hours, rounded to six significant digits.
    QTest::newRow("six significant digits") << "ALE" << "1H" << "1S" << "1.00028H";
    QTest::newRow("other kinds untouched") << "CBR" << "10S" << "5M" << "";
    // 1e308 days in seconds exceeds the range of a double and becomes infinite, so no end time is
    // stored.
    QTest::newRow("infinite end not stored") << "ALE" << "1e308S" << "1e308D" << "";
}

void TestDeviceKinds::aleEndTime()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, duration);
    QFETCH(QString, end);
    OpenScenario open;
    SApplicationLink application(open.device(), open.device(), QStringLiteral("Traffic"));
    // The kind is set before the variables, because END-TIME is expected as soon as the start and
    // duration have been added, with no further call.
    application.setPropertyType(kind);
    application.addVariable(QStringLiteral("START-TIME"), start);
    application.addVariable(QStringLiteral("CALL-DURATION"), duration);
    QCOMPARE(value(&application, QStringLiteral("END-TIME")), end);
    QCOMPARE(application.endTimeText(), end.isEmpty() ? QStringLiteral("N/A") : end);
}

void TestDeviceKinds::webServerLeavesClients_data()
{
    // %s the server's node id, %o another node's id, %a the server's
    // address, "www.server.org" its host name. An empty result: no list.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("kept");
    QTest::newRow("id named twice") << "%s, %o %s" << "%o";
    QTest::newRow("only the server") << "%s" << "";
    QTest::newRow("other server, written as typed") << "%o,  %o" << "%o,  %o";
    QTest::newRow("range and host name stay") << "1 thru 5, host" << "1 thru 5, host";
    // A range with the server as one of its ends is kept whole, while the server's separate entry
    // after the comma is removed.
    QTest::newRow("range through the server stays whole") << "%o THRU %s, %s" << "%o THRU %s";
    QTest::newRow("its address") << "%a %o" << "%o";
    QTest::newRow("its host name, any case") << "WWW.Server.ORG, %o" << "%o";
    QTest::newRow("other names and addresses") << "www.other.org 10.9.9.9 %s" << "www.other.org 10.9.9.9";
}

// When a web server application is removed from its device, that device must vanish from the
// server lists of web clients, whether listed by node id, address or host name. The rest of the
// list keeps the form in which it was typed.
void TestDeviceKinds::webServerLeavesClients()
{
    QFETCH(QString, list);
    QFETCH(QString, kept);
    OpenScenario open;
    SNode3D *server = open.device();
    SNode3D *other = open.device();
    SNode3D *client = open.device();
    // Gives the server a real address, which the "%a" rows need.
    open.scenario->subnetAddressManager()->assignPointAddress(server);
    set(server, QStringLiteral("HOSTNAME"), QStringLiteral("www.server.org"));
    const QString address = server->defaultInterface()->ipv4Address();
    QVERIFY(address.startsWith(QLatin1String("13.")));
    // Takes the text by value because replace edits the string in place; the row's own text stays
    // usable for later comparisons.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("%s"), QString::number(server->id()))
            .replace(QLatin1String("%o"), QString::number(other->id()))
            .replace(QLatin1String("%a"), address);
    };
    auto *httpd = new SApplicationLink(server, server, QStringLiteral("Traffic"));
    httpd->setPropertyType(QStringLiteral("HTTPD-SINGLEHOST"));
    open.scenario->addApplicationLink(httpd);
    SApplicationLink web(client, other, QStringLiteral("Traffic"));
    web.setPropertyType(QStringLiteral("HTTP-SINGLEHOST"));
    web.addVariable(QStringLiteral("LIST-OF-SERVERS"), fill(list));
    // Only web clients' lists are the server's to mend.
    SApplicationLink cbr(client, other, QStringLiteral("Traffic"));
    cbr.setPropertyType(QStringLiteral("CBR"));
    cbr.addVariable(QStringLiteral("LIST-OF-SERVERS"), fill(list));

    open.scenario->removeApplicationLink(httpd);
    // A list left with no servers is removed as a variable, not kept as empty text.
    QCOMPARE(web.hasVariable(QStringLiteral("LIST-OF-SERVERS")), !kept.isEmpty());
    QCOMPARE(value(&web, QStringLiteral("LIST-OF-SERVERS")), fill(kept));
    QCOMPARE(value(&cbr, QStringLiteral("LIST-OF-SERVERS")), fill(list));
}

// A destroyed application must leave the list of each device it was attached to. The first case
// starts as a loopback on a and is then pointed at b, so two devices are involved; the second has
// no destination, and its destructor has to cope with that.
void TestDeviceKinds::destroyedApplicationLeavesEveryList()
{
    OpenScenario open;
    SNode3D *a = open.device(QStringLiteral("IP"));
    SNode3D *b = open.device(QStringLiteral("IP"));
    auto *loopback = new SApplicationLink(a, a, QStringLiteral("Traffic"));
    loopback->setDestination(b);
    QVERIFY(b->applicationLinks().contains(loopback));
    delete loopback;
    QVERIFY(!a->applicationLinks().contains(loopback));
    QVERIFY(!b->applicationLinks().contains(loopback));
    auto *multicast = new SApplicationLink(a, nullptr, QStringLiteral("Traffic"));
    delete multicast;
    QVERIFY(a->applicationLinks().isEmpty());
}

// Units are matched without regard to case, so "M" and "m" both mean minutes and "Ms" means
// milliseconds. An unknown or empty unit counts as nanoseconds, which is why "weeks" gives 1e-9.
void TestDeviceKinds::timeUnits_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("seconds");
    QTest::newRow("S") << "S" << 1.0;
    QTest::newRow("s") << "s" << 1.0;
    QTest::newRow("seconds") << "Seconds" << 1.0;
    QTest::newRow("M is minutes") << "M" << 60.0;
    QTest::newRow("m") << "m" << 60.0;
    QTest::newRow("ms") << "Ms" << 0.001;
    QTest::newRow("US") << "US" << 1e-6;
    QTest::newRow("hours") << "hours" << 3600.0;
    QTest::newRow("D") << "D" << 86400.0;
    QTest::newRow("NS") << "ns" << 1e-9;
    QTest::newRow("weeks") << "weeks" << 1e-9;
    QTest::newRow("empty") << "" << 1e-9;
}

void TestDeviceKinds::timeUnits()
{
    QFETCH(QString, unit);
    QFETCH(double, seconds);
    QCOMPARE(timeUnitToSeconds(unit), seconds);
    const QStringList names = {"nano-seconds", "micro-seconds", "milli-seconds", "seconds", "minutes", "hours", "days"};
    const QStringList codes = {"NS", "US", "MS", "S", "M", "H", "D"};
    // The two lists are paired by position, and each pair is converted in both directions.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(timeUnitToSuffix(names.at(i)), codes.at(i));
        QCOMPARE(timeSuffixToUnit(codes.at(i)), names.at(i));
    }
    // Unlike timeUnitToSeconds, these two conversions depend on case: "Seconds" and "ms" are not
    // recognised and fall back to nanoseconds.
    QCOMPARE(timeUnitToSuffix(QStringLiteral("Seconds")), QStringLiteral("NS"));
    QCOMPARE(timeSuffixToUnit(QStringLiteral("ms")), QStringLiteral("nano-seconds"));
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included below; without it the program would not link.
QTEST_MAIN(TestDeviceKinds)
#include "tst_devicekinds.moc"
