// Records that build subnets, hierarchies and weather patterns while a
// recorded file is loaded, and that move hierarchies and weather patterns
// during a run; the attribute tokenizer of hierarchy records.

#include "support/TestSupport.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

// Feeds text records to the event classes and checks what they build or move in a scenario:
// subnets with member links, nested hierarchies and weather patterns. OpenScenario gives each test
// a new scenario in run mode 0, the mode in which create records take effect. A record goes from
// its text through process() to the handlers, and the tests then read the scenario's lists. Order
// matters within a test: nodes come before the subnet record that lists them, and objects are
// created before the mode is set to 3 for a move. Slots ending in _data supply the rows for the
// slot of the same name.
Q_DECLARE_METATYPE(SVector3)

namespace {

// 192.168.1.0 as one unsigned number.
constexpr quint32 kNetwork = 3232235776u;

// Owns one scenario for the length of a test and registers it with the application object that all
// tests share. The destructor unregisters it, so scenarios do not pile up from one data row to the
// next.
struct OpenScenario
{
    OpenScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        // The root hierarchy is given the address of the member view, so this object must stay
        // where it is while the scenario is registered.
        scenario->rootHierarchy()->setSplitView(&view);
        // Mode 0 is what the create records need. The ignored-record tests show that the same
        // texts build nothing in mode 3, and that a subnet record builds nothing in mode 1 either.
        // Tests that need another mode set it after their setup.
        processor()->setRunMode(0);
    }
    ~OpenScenario()
    {
        // The QPointer turns null if the scenario has already been deleted, and removal is then
        // skipped. This body runs before the members are destroyed, so view still exists while the
        // scenario is being removed.
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    SEventProcessor *processor() const { return scenario->eventProcessor(); }
    SHierarchy *root() const { return scenario->rootHierarchy(); }
    // The node is a child of the root hierarchy, so hierarchy checks on subnets and links can tell
    // the root from a hierarchy named in a record.
    SNode3D *addNode(int id, const SVector3 &at)
    {
        auto *node = new SNode3D(id, root());
        scenario->addNode(node);
        node->setPosition(at.x, at.y, at.z);
        return node;
    }
    // The event is a temporary: it takes the record's text, is processed at once and is gone
    // before the caller looks at the result.
    void createSubnet(const QString &text) { SCreateSubnetEvent(processor(), text).process(); }
    void createHierarchy(const QString &text) { SCreateHierarchyEvent(processor(), text).process(); }
    SSubnet3D *subnetNamed(const QString &addressText) const
    {
        for (SSubnet3D *subnet : scenario->subnets())
            if (subnet && subnet->runtimeAddressText() == addressText)
                return subnet;
        return nullptr;
    }
    // Returns every match instead of the first, so that a test can require a size of 1 and thereby
    // notice an id that was built twice. Entries are QPointers and are skipped once their
    // hierarchy has been deleted.
    QList<SHierarchy *> hierarchiesWithId(int id) const
    {
        QList<SHierarchy *> found;
        for (const QPointer<SHierarchy> &h : scenario->hierarchies())
            if (h && h->id() == id)
                found.append(h);
        return found;
    }
    // The member links of an end: links of that type with it as an end.
    QList<SLink3D *> linksAt(SAbstractPoint *end, SComponentKind type) const
    {
        QList<SLink3D *> found;
        for (SLink3D *link : scenario->links())
            if (link && link->type() == type && (link->source() == end || link->destination() == end))
                found.append(link);
        return found;
    }

    // Declared before scenario, and needed until the destructor body has removed the scenario that
    // refers to it.
    QWidget view;
    QPointer<S3DVisualizerScenario> scenario;
};

// Answers every message box with OK and keeps its text.
struct BoxWatch
{
    BoxWatch()
    {
        SMessageBox::setResponder([this](QMessageBox &box) {
            texts.append(box.text());
            return int(QMessageBox::Ok);
        });
    }
    // Installs an empty responder, not the one that was there before, so two of these objects
    // cannot be nested. Without the reset the static responder would keep a pointer to a destroyed
    // object.
    ~BoxWatch() { SMessageBox::setResponder({}); }
    QStringList texts;
};

// Calls the tokenizer until it answers false; the token of that last call is not kept.
QStringList allTokens(const QString &text)
{
    QStringList tokens;
    qsizetype position = 0;
    QString token;
    int guard = 0;
    // position is advanced by the tokenizer itself. The guard ends the loop after 99 tokens, so a
    // tokenizer that stopped advancing would give a failed comparison instead of an endless loop.
    while (SHierarchyEventHandler::nextAttributeToken(text, position, token) && ++guard < 100)
        tokens.append(token);
    return tokens;
}

} // namespace

// Qt Test calls initTestCase once before the other slots, then runs each _data slot once and its
// partner once per row. Tests share the application object but build their own scenarios.
class TestStructureEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void subnetPlacement_data();
    void subnetPlacement();
    void satelliteCarrierLinks();
    void subnetAddressTexts_data();
    void subnetAddressTexts();
    void badIpv6TextGivesNoSubnetAndOneMessage();
    void createSubnetIgnored_data();
    void createSubnetIgnored();
    void improperKindBuildsNothing();
    void memberCentreSeedsFromFirstMember();
    void overlongMemberListIsRefused();

    void hierarchyRecord();
    void nestedHierarchiesAndMemberSubnet();
    void hierarchyRecordIgnored_data();
    void hierarchyRecordIgnored();
    void attributeTokens_data();
    void attributeTokens();
    void moveHierarchy();

    void weatherPatterns();

private:
    // A member, not a local of initTestCase, so that the temporary home lasts through all the
    // tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestStructureEvents::initTestCase()
{
    // The temporary home and the environment variable are set up before the first call of
    // instance(), so both are in place for whatever the application object reads while it is being
    // built.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// ---- subnets -----------------------------------------------------------------

void TestStructureEvents::subnetPlacement_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<bool>("withNode7");
    QTest::addColumn<SVector3>("position");
    QTest::addColumn<int>("subnetId");  // -1: any id but 7
    QTest::addColumn<bool>("placementMark");

    QTest::newRow("x y z and one more") << QStringLiteral(" 100 200 0 0") << false << SVector3(100, 200, 0) << -1
                                        << false;
    // The carrier lends the subnet both its position and its id. In the next row the same text
    // finds no node 7, and the subnet lands at 0, 0, 0 rather than at the centre of its members.
    QTest::newRow("carried by node 7") << QStringLiteral(" 7 x") << true << SVector3(300, 400, 70) << 7 << true;
    QTest::newRow("carrier 7 missing") << QStringLiteral(" 7 x") << false << SVector3(0, 0, 0) << -1 << true;
    // Halfway between the outermost members, 50 above the highest.
    QTest::newRow("no placement") << QString() << false << SVector3(30, 40, 65) << -1 << true;
    // With members at (10,20,5), (30,60,15) and (50,40,0), x is (10 + 50) / 2 = 30, y is (20 + 60)
    // / 2 = 40 and z is 15 + 50 = 65.
    QTest::newRow("three tokens: centre") << QStringLiteral(" 1 2 3") << false << SVector3(30, 40, 65) << -1
                                          << true;
    QTest::newRow("non-finite x: centre") << QStringLiteral(" nan 200 0 0") << false << SVector3(30, 40, 65) << -1
                                          << true;
}

void TestStructureEvents::subnetPlacement()
{
    QFETCH(QString, placement);
    QFETCH(bool, withNode7);
    QFETCH(SVector3, position);
    QFETCH(int, subnetId);
    QFETCH(bool, placementMark);

    OpenScenario open;
    QList<SNode3D *> members{open.addNode(1, SVector3(10, 20, 5)), open.addNode(2, SVector3(30, 60, 15)),
                             open.addNode(3, SVector3(50, 40, 0))};
    SNode3D *node7 = withNode7 ? open.addNode(7, SVector3(300, 400, 70)) : nullptr;

    // The fields are kind, network number, host bits, member list and placement. The placement is
    // appended after arg() has run, so it takes no part in the substitution.
    open.createSubnet(QStringLiteral("0 %1 8 {1 thru 3}").arg(kNetwork) + placement);

    SSubnet3D *subnet = open.subnetNamed(QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet);
    QCOMPARE(subnet->type(), SComponentKind::WiredSubnet);
    QCOMPARE(subnet->name(), QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet->modelPath().endsWith(QLatin1String("/gui/icons/3Dmodels/hub.3ds")));
    QVERIFY(subnet->iconPath().endsWith(QLatin1String("/gui/icons/3Dvisualizer/icons/hub.png")));
    QCOMPARE(subnet->hierarchy(), open.root());
    QCOMPARE(subnet->runtimeAddressFamily(), 1);
    QCOMPARE(subnet->runtimeAddress()[0], kNetwork);
    // Slot 4 of the address holds the mask for IPv4: 8 host bits leave the upper 24 bits set,
    // 0xFFFFFF00.
    QCOMPARE(subnet->runtimeAddress()[4], 0xFFFFFF00u);
    QCOMPARE(subnet->placementMark(), placementMark);

    // Members 1, 2, 3 with host numbers network + 1, + 2, + 3.
    QCOMPARE(subnet->runtimeMembers().size(), 3);
    // Host numbers are stored as signed 32-bit values, and this network lies above the signed
    // range: 3232235777 is held as -1062731519. The cast to quint32 brings back the unsigned
    // number for the comparison.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(subnet->runtimeMembers().at(i)[SSubnet3D::MemberNodeId], i + 1);
        QCOMPARE(quint32(subnet->runtimeMembers().at(i)[SSubnet3D::MemberHost]), kNetwork + quint32(i) + 1u);
        QVERIFY(subnet->hasMember(i + 1));
    }
    // One wired member link of layer 4 per member, from the subnet.
    QCOMPARE(open.linksAt(subnet, SComponentKind::WiredLink).size(), 3);
    // The same links seen from the members' side: each node has exactly one, which rules out two
    // links on one node and none on another. The interface may be on either end, so one of the two
    // is enough.
    for (SNode3D *member : members) {
        const QList<SLink3D *> links = open.linksAt(member, SComponentKind::WiredLink);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first()->hierarchy(), subnet->hierarchy());
        QCOMPARE(links.first()->runtimeKey(), 4);
        QVERIFY(links.first()->sourceInterface() || links.first()->destinationInterface());
    }

    const SVector3 at = subnet->absolutePosition();
    QCOMPARE(at.x, position.x);
    QCOMPARE(at.y, position.y);
    QCOMPARE(at.z, position.z);
    // A row with -1 leaves the id open but still excludes 7, which shows that the id is taken over
    // only when the carrier exists.
    if (subnetId >= 0)
        QCOMPARE(subnet->id(), subnetId);
    else
        QVERIFY(subnet->id() != 7);
    // Being named as carrier changes the node's own model and icon to those of a satellite, even
    // though this subnet is a wired one.
    if (node7) {
        QVERIFY(node7->modelPath().endsWith(QLatin1String("/gui/icons/3Dmodels/satellite.3ds")));
        QVERIFY(node7->iconPath().endsWith(QLatin1String("/gui/icons/3Dvisualizer/icons/satellite.png")));
    }
}

void TestStructureEvents::satelliteCarrierLinks()
{
    // A satellite subnet's members link to the node that carries it; the
    // carrier itself gets no link, and without a carrier there are none.
    OpenScenario open;
    SNode3D *one = open.addNode(1, SVector3(0, 0, 0));
    SNode3D *two = open.addNode(2, SVector3(10, 0, 0));
    SNode3D *carrier = open.addNode(7, SVector3(5, 5, 500));
    // The carrier 7 is also in the member list, and the list mixes a comma with blanks. Members 1
    // and 2 each get a link to node 7; a link from 7 to itself would make its count 3 instead of
    // 2.
    open.createSubnet(QStringLiteral("2 %1 8 {1, 7 2} 7 x").arg(kNetwork));
    SSubnet3D *subnet = open.subnetNamed(QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet);
    QCOMPARE(subnet->type(), SComponentKind::Satellite);
    QVERIFY(subnet->modelPath().endsWith(QLatin1String("/gui/icons/3Dmodels/satellite.3ds")));
    QCOMPARE(subnet->id(), 7);
    QCOMPARE(open.linksAt(carrier, SComponentKind::SatelliteLink).size(), 2);
    QCOMPARE(open.linksAt(one, SComponentKind::SatelliteLink).size(), 1);
    QCOMPARE(open.linksAt(two, SComponentKind::SatelliteLink).size(), 1);
    // Unlike a wired subnet, this one is not an end of its links.
    QCOMPARE(open.linksAt(subnet, SComponentKind::SatelliteLink).size(), 0);
    // Removed as the subnet it is, not as a device.
    const QPointer<SSubnet3D> guard(subnet);
    // Subnet and carrier both have id 7, so removal must go by the object and not by the id. All
    // three nodes have to remain, and the guard shows that the subnet is destroyed before the call
    // returns.
    open.scenario->removeComponent(subnet);
    QVERIFY(!guard);
    QVERIFY(!open.scenario->subnets().contains(subnet));
    QCOMPARE(open.scenario->nodes().size(), 3);

    // A second scenario, registered while the first is still open, whose record has no placement
    // and therefore no carrier.
    OpenScenario second;
    second.addNode(1, SVector3(0, 0, 0));
    second.addNode(2, SVector3(10, 0, 0));
    // The subnet itself is still built; only the links are left out.
    second.createSubnet(QStringLiteral("2 %1 8 {1 2}").arg(kNetwork));
    QVERIFY(second.subnetNamed(QStringLiteral("N8-192.168.1.0")));
    QVERIFY(second.scenario->links().isEmpty());
}

void TestStructureEvents::subnetAddressTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("addressText");
    QTest::addColumn<int>("family");
    // For IPv4 this column is the mask, for IPv6 the prefix length, since both are kept in slot 4
    // of the runtime address.
    QTest::addColumn<quint32>("maskOrPrefix");
    QTest::addColumn<int>("type");

    QTest::newRow("wireless IPv4") << QStringLiteral("1 %1 8 {1}").arg(kNetwork)
                                   << QStringLiteral("N8-192.168.1.0") << 1 << 0xFFFFFF00u << 6;
    // The host bits count modulo 32, as a 32-bit shift does.
    QTest::newRow("40 host bits") << QStringLiteral("0 %1 40 {1}").arg(kNetwork)
                                  << QStringLiteral("N8-192.168.1.0") << 1 << 0xFFFFFF00u << 5;
    // -1 modulo 32 is 31. Shifting by 31 leaves only the top bit of the mask, 0x80000000, and the
    // text starts with N31.
    QTest::newRow("-1 host bits") << QStringLiteral("0 %1 -1 {1}").arg(kNetwork)
                                  << QStringLiteral("N31-192.168.1.0") << 1 << 0x80000000u << 5;
    QTest::newRow("tokens after size unread") << QStringLiteral("0 %1 16 extra words {1}").arg(kNetwork)
                                              << QStringLiteral("N16-192.168.1.0") << 1 << 0xFFFF0000u << 5;
    // The text is rewritten in one form: lower case, without leading zeros, and with the two zero
    // groups before the double colon reduced to one. Lookups by address text need this form, not
    // the one in the record.
    QTest::newRow("IPv6, canonical") << QStringLiteral("1 2001:0DB8:0000:0000::0 64 {1}")
                                     << QStringLiteral("N64-2001:db8:0::0") << 2 << 64u << 6;
}

void TestStructureEvents::subnetAddressTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, addressText);
    QFETCH(int, family);
    QFETCH(quint32, maskOrPrefix);
    QFETCH(int, type);

    OpenScenario open;
    open.addNode(1, SVector3(0, 0, 0));
    open.createSubnet(text);
    // Checked first because the failure message below calls last(), which needs a list that is not
    // empty.
    QCOMPARE(open.scenario->subnets().size() > 0, true);
    SSubnet3D *subnet = open.subnetNamed(addressText);
    QVERIFY2(subnet, qPrintable(open.scenario->subnets().last()->runtimeAddressText()));
    QCOMPARE(subnet->runtimeAddressFamily(), family);
    QCOMPARE(subnet->runtimeAddress()[4], maskOrPrefix);
    QCOMPARE(int(subnet->type()), type);
    // A member host number only for IPv4.
    QCOMPARE(subnet->runtimeMembers().first()[SSubnet3D::MemberHost], family == 1 ? qint32(kNetwork + 1) : 0);
}

void TestStructureEvents::badIpv6TextGivesNoSubnetAndOneMessage()
{
    OpenScenario open;
    open.addNode(1, SVector3(0, 0, 0));
    const qsizetype subnets = open.scenario->subnets().size();
    // The spy is made after the node has been added, so that it counts only what the subnet record
    // logs. A valid member list and placement follow the bad address, so the address alone is the
    // reason for refusal.
    QSignalSpy logged(SVisualizerHost::instance(), &SVisualizerHost::messageLogged);
    open.createSubnet(QStringLiteral("1 20g1:zz::q:: 64 {1} 1 2 3 4"));
    QCOMPARE(open.scenario->subnets().size(), subnets);
    QVERIFY(open.scenario->links().isEmpty());
    QCOMPARE(logged.size(), 1);
}

void TestStructureEvents::createSubnetIgnored_data()
{
    // Either the word Default in the text or a run mode other than 0 is enough. The last two rows
    // use a text that is otherwise complete, so only the mode can stop it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("runMode");
    QTest::newRow("Default anywhere") << QStringLiteral("0 %1 8 {1} Default").arg(kNetwork) << 0;
    QTest::newRow("live run") << QStringLiteral("0 %1 8 {1}").arg(kNetwork) << 3;
    QTest::newRow("design") << QStringLiteral("0 %1 8 {1}").arg(kNetwork) << 1;
}

void TestStructureEvents::createSubnetIgnored()
{
    QFETCH(QString, text);
    QFETCH(int, runMode);
    OpenScenario open;
    open.addNode(1, SVector3(0, 0, 0));
    open.processor()->setRunMode(runMode);
    // The count is taken just before the record and compared afterwards, so the test does not
    // depend on how many subnets a new scenario starts with.
    const qsizetype subnets = open.scenario->subnets().size();
    open.createSubnet(text);
    QCOMPARE(open.scenario->subnets().size(), subnets);
    QVERIFY(open.scenario->links().isEmpty());
}

void TestStructureEvents::improperKindBuildsNothing()
{
    OpenScenario open;
    open.addNode(1, SVector3(0, 0, 0));
    BoxWatch boxes;
    const qsizetype subnets = open.scenario->subnets().size();
    open.createSubnet(QStringLiteral("3 %1 8 {1} 1 2 3 4").arg(kNetwork));
    // A kind that is not a number must be refused as well. QString::toInt gives 0 for such text,
    // and 0 is the wired kind, so an unchecked conversion would build a wired subnet here.
    open.createSubnet(QStringLiteral("wired %1 8 {1}").arg(kNetwork));
    // Each record brings up its own box, so two records give two texts.
    QCOMPARE(boxes.texts, QStringList({QStringLiteral("Improper Subnet Type"), QStringLiteral("Improper Subnet Type")}));
    QCOMPARE(open.scenario->subnets().size(), subnets);
    QVERIFY(open.scenario->links().isEmpty());
}

void TestStructureEvents::memberCentreSeedsFromFirstMember()
{
    // Coordinates beyond any fixed seed still give their true bounds; a
    // member without a node does not count; no member at all is 0, 0, 0.
    OpenScenario open;
    // The root gets large bounds first, to make room for coordinates in the tens of millions.
    open.root()->writeBoundsVariables(-1e8, -1e8, 2e8, 2e8);
    open.addNode(1, SVector3(2e7, -3e7, 2e6));
    open.addNode(2, SVector3(4e7, -5e7, -3e6));
    SSubnetEventHandler *handler = open.processor()->subnetEventHandler();

    // Built directly and never added to the scenario: memberCentre needs only the member records
    // and looks up the nodes by id.
    SSubnet3D far(SSubnet3D::Runtime{});
    far.setType(SComponentKind::WiredSubnet);
    // Id 99 has no node and stands between the two real ones, so the search must pass over it and
    // go on.
    for (int id : {1, 99, 2}) {
        SSubnet3D::RuntimeMember record{};
        record[SSubnet3D::MemberNodeId] = id;
        far.addRuntimeMember(record);
    }
    const SVector3 c = handler->memberCentre(&far);
    // x is (2e7 + 4e7) / 2 and y is (-3e7 - 5e7) / 2. Both y values are negative, so a maximum
    // that started at 0 would give -2.5e7 instead of -4e7. z is the higher node, 2e6, plus 50.
    QCOMPARE(c.x, 3e7);
    QCOMPARE(c.y, -4e7);
    QCOMPARE(c.z, 2e6 + 50);

    SSubnet3D none(SSubnet3D::Runtime{});
    none.setType(SComponentKind::WiredSubnet);
    SSubnet3D::RuntimeMember ghost{};
    ghost[SSubnet3D::MemberNodeId] = 99;
    none.addRuntimeMember(ghost);
    const SVector3 empty = handler->memberCentre(&none);
    QCOMPARE(empty.x, 0.0);
    QCOMPARE(empty.y, 0.0);
    QCOMPARE(empty.z, 0.0);

    // Through a record: the missing member gets no link either.
    open.createSubnet(QStringLiteral("0 %1 8 {1 99 2}").arg(kNetwork));
    SSubnet3D *subnet = open.subnetNamed(QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet);
    QCOMPARE(subnet->absolutePosition().x, 3e7);
    QCOMPARE(open.linksAt(subnet, SComponentKind::WiredLink).size(), 2);
    // Host numbers still count every listed member.
    QCOMPARE(quint32(subnet->runtimeMembers().at(2)[SSubnet3D::MemberHost]), kNetwork + 3u);
}

void TestStructureEvents::overlongMemberListIsRefused()
{
    // Each range is within the bound, together they are far beyond it.
    OpenScenario open;
    QString list;
    // Each range holds 99999 ids, so 200 of them make 19999800. A limit tested range by range
    // would let them all through; the sum has to be tested as well.
    for (int i = 0; i < 200; ++i)
        list += QStringLiteral("%1 thru %2, ").arg(i * 100000 + 1).arg(i * 100000 + 99999);
    open.createSubnet(QStringLiteral("0 %1 8 {%2}").arg(kNetwork).arg(list));
    SSubnet3D *subnet = open.subnetNamed(QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet);
    // The list is dropped as a whole, not cut off at the limit, while the subnet is still built.
    QVERIFY(subnet->runtimeMembers().isEmpty());
}

// ---- hierarchies ---------------------------------------------------------------

void TestStructureEvents::hierarchyRecord()
{
    OpenScenario open;
    // A root wide enough to hold the example's bounds.
    open.root()->writeBoundsVariables(-1000, -1000, 3000, 3000);
    // Set to true beforehand so that the check further down shows the record clearing the flag,
    // not merely leaving it alone.
    open.scenario->setModified(true);
    open.createHierarchy(QStringLiteral("2 {H3 5 N8-192.168.1.0} 0 10 20 0 100 50 0 NAME = \"Big base\" constrained"));

    const QList<SHierarchy *> twos = open.hierarchiesWithId(2);
    QCOMPARE(twos.size(), 1);
    SHierarchy *two = twos.first();
    QCOMPARE(two->parentHierarchy(), open.root());
    const QList<SHierarchy *> threes = open.hierarchiesWithId(3);
    QCOMPARE(threes.size(), 1);
    QCOMPARE(threes.first()->parentHierarchy(), two);

    SHierarchyEventHandler *handler = open.processor()->hierarchyEventHandler();
    // Entries without an H are kept as text and looked up by that text, whether or not such a node
    // or subnet exists yet. H3 instead became a hierarchy of its own, so it is not found as a
    // member text.
    QCOMPARE(handler->hierarchyOfMember(QStringLiteral("5")), two);
    QCOMPARE(handler->hierarchyOfMember(QStringLiteral("N8-192.168.1.0")), two);
    QVERIFY(!handler->hierarchyOfMember(QStringLiteral("H3")));
    QCOMPARE(handler->hierarchyForId(0, nullptr), open.root());

    // The record gives the centre and the size, while the rectangle starts at its corner: 10 - 100
    // / 2 = -40 and 20 - 50 / 2 = -5.
    QCOMPARE(two->bounds(), QRectF(-40, -5, 100, 50));
    QString value;
    QVERIFY(two->getVariable(QStringLiteral("NAME"), 0, value));
    QCOMPARE(value, QStringLiteral("Big base"));
    // A keyword without a value is stored under its upper-case name with the value True.
    QVERIFY(two->getVariable(QStringLiteral("CONSTRAINED"), 0, value));
    QCOMPARE(value, QStringLiteral("True"));
    QVERIFY(!open.scenario->isModified());

    // The subnet the record listed joins hierarchy 2 when it is built.
    open.addNode(1, SVector3(0, 0, 0));
    // The subnet's address text is the key to the member entry, so the hierarchy record has to be
    // processed before this one. The link follows the subnet into hierarchy 2, although node 1
    // belongs to the root.
    open.createSubnet(QStringLiteral("0 %1 8 {1} 1 2 3 4").arg(kNetwork));
    SSubnet3D *subnet = open.subnetNamed(QStringLiteral("N8-192.168.1.0"));
    QVERIFY(subnet);
    QCOMPARE(subnet->hierarchy(), two);
    QCOMPARE(open.linksAt(subnet, SComponentKind::WiredLink).first()->hierarchy(), two);
}

void TestStructureEvents::nestedHierarchiesAndMemberSubnet()
{
    // Children are made under the hierarchy that lists them, each id once;
    // a later record for a member text moves it to its own hierarchy.
    OpenScenario open;
    // A small h works like a capital one. Ids 3 and 4 exist from here on, so record 3 has to find
    // its hierarchy instead of making another.
    open.createHierarchy(QStringLiteral("2 {H3 h4 7}"));
    // Member 7 was listed by hierarchy 2 and now goes over to 3.
    open.createHierarchy(QStringLiteral("3 {H5 7} 0 1 1 0 10 10 0"));
    // A tab and a blank inside the braces are separators and must not become part of the member
    // text 8.
    open.createHierarchy(QStringLiteral("5 {\t8 }"));
    for (int id : {2, 3, 4, 5})
        QCOMPARE(open.hierarchiesWithId(id).size(), 1);
    SHierarchy *two = open.hierarchiesWithId(2).first();
    SHierarchy *three = open.hierarchiesWithId(3).first();
    QCOMPARE(three->parentHierarchy(), two);
    QCOMPARE(open.hierarchiesWithId(4).first()->parentHierarchy(), two);
    QCOMPARE(open.hierarchiesWithId(5).first()->parentHierarchy(), three);
    SHierarchyEventHandler *handler = open.processor()->hierarchyEventHandler();
    QCOMPARE(handler->hierarchyOfMember(QStringLiteral("7")), three);
    QCOMPARE(handler->hierarchyOfMember(QStringLiteral("8")), open.hierarchiesWithId(5).first());
    // Missing values read 0: a hierarchy of no size at the origin.
    QCOMPARE(two->bounds(), QRectF(0, 0, 0, 0));
}

void TestStructureEvents::hierarchyRecordIgnored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("runMode");
    QTest::newRow("live run") << QStringLiteral("2 {H3 5}") << 3;
    QTest::newRow("no braces") << QStringLiteral("2 H3 5") << 0;
    QTest::newRow("no closing brace") << QStringLiteral("2 {H3 5") << 0;
    QTest::newRow("negative id") << QStringLiteral("-1 {H3 5}") << 0;
    QTest::newRow("no id") << QStringLiteral("two {H3 5}") << 0;
}

void TestStructureEvents::hierarchyRecordIgnored()
{
    QFETCH(QString, text);
    QFETCH(int, runMode);
    OpenScenario open;
    open.processor()->setRunMode(runMode);
    const qsizetype count = open.scenario->hierarchies().size();
    open.createHierarchy(text);
    QCOMPARE(open.scenario->hierarchies().size(), count);
    // An ignored record must leave no trace in the handler either: a member entry left behind
    // would draw node or subnet 5 into a hierarchy later.
    QVERIFY(!open.processor()->hierarchyEventHandler()->hierarchyOfMember(QStringLiteral("5")));
}

void TestStructureEvents::attributeTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("empty") << QString() << QStringList();
    // Blanks count as text left to read, so the call succeeds with an empty token, whereas an
    // empty text ends at once. The same rule gives the last row its empty second token.
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList{QString()};
    QTest::newRow("words") << QStringLiteral(" a  bc\td") << QStringList{"a", "bc", "d"};
    QTest::newRow("keyword=value") << QStringLiteral("K=v") << QStringList{"K", "=", "v"};
    QTest::newRow("blanks around =") << QStringLiteral("K = v") << QStringList{"K", "=", "v"};
    QTest::newRow("quoted value") << QStringLiteral("NAME=\"a b\" X") << QStringList{"NAME", "=", "a b", "X"};
    // Quotes do not end a token: the blank between them is kept, the marks are dropped, and the
    // text on both sides is joined to it.
    QTest::newRow("quote inside a word") << QStringLiteral("ab\"c d\"e f") << QStringList{"abc de", "f"};
    QTest::newRow("= inside quotes") << QStringLiteral("\"a=b\"") << QStringList{"a=b"};
    QTest::newRow("unclosed quote") << QStringLiteral("\"a b") << QStringList{"a b"};
    QTest::newRow("== ") << QStringLiteral("==") << QStringList{"=", "="};
    QTest::newRow("trailing blanks") << QStringLiteral("a  ") << QStringList{"a", QString()};
}

void TestStructureEvents::attributeTokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QCOMPARE(allTokens(text), tokens);

    // A position beyond the end answers false with an empty token.
    qsizetype position = text.size() + 5;
    // Filled beforehand so that the last check shows the token being cleared on failure.
    QString token = QStringLiteral("stale");
    QVERIFY(!SHierarchyEventHandler::nextAttributeToken(text, position, token));
    QVERIFY(token.isEmpty());
}

void TestStructureEvents::moveHierarchy()
{
    OpenScenario open;
    open.createHierarchy(QStringLiteral("2 {5} 0 10 20 0 100 50 0"));
    SHierarchy *two = open.hierarchiesWithId(2).first();
    // Set after the hierarchy has been created, since a create record is ignored in mode 3. The
    // time starts at 0 so that each accepted move shows up as a change.
    open.processor()->setRunMode(3);
    open.processor()->setCurrentSimulationTime(0);

    // The fields begin with id, x, y and z, and the last is the time. The position is absolute:
    // the hierarchy goes to 110, 120 from its centre at 10, 20 and is not shifted by those
    // amounts.
    SMoveHierarchyEvent(open.processor(), {"2", "110", "120", "0", "0", "0", "5000"}).process();
    const SVector3 expected = open.root()->toLocalCoordinates(110, 120, 0);
    const SVector3 shown = two->displayPosition();
    QCOMPARE(shown.x, expected.x);
    QCOMPARE(shown.y, expected.y);
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(5000));

    // Unknown ids change nothing, not even the time; non-finite positions
    // are not applied.
    SMoveHierarchyEvent(open.processor(), {"9", "1", "1", "0", "0", "0", "6000"}).process();
    // The largest unsigned 32-bit number would turn into -1 if it were narrowed to a signed id; it
    // must count as unknown.
    SMoveHierarchyEvent(open.processor(), {"4294967295", "1", "1", "0", "0", "0", "6000"}).process();
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(5000));
    SMoveHierarchyEvent wild(open.processor(), {"2", "1", "1", "0", "0", "0", "7000"});
    // The field is overwritten after the text has been parsed, so the value reaches the processing
    // step whatever the parser does with such text. The event's time still counts, and the clock
    // goes on to 7000.
    wild.x = std::numeric_limits<double>::quiet_NaN();
    wild.process();
    QCOMPARE(two->displayPosition().x, expected.x);
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(7000));
}

// ---- weather -------------------------------------------------------------------

void TestStructureEvents::weatherPatterns()
{
    OpenScenario open;
    // The three patterns differ only in their index, so the position read from the first can stand
    // for all of them in the checks below.
    for (int i = 0; i < 3; ++i)
        SCreateWeatherPatternEvent(open.processor(),
                                   QStringLiteral("%1 (10,10;60,10;60,60) 1000 5 HORIZONTAL 0").arg(i))
            .process();
    const QList<QPointer<SWeather3D>> &patterns = open.scenario->weatherPatterns();
    QCOMPARE(patterns.size(), 3);
    SWeather3D *first = patterns.first();
    QVERIFY(first);
    QCOMPARE(first->hierarchy(), open.root());
    const SVector3 before = first->displayPosition();

    open.processor()->setRunMode(3);
    open.processor()->setCurrentSimulationTime(0);
    // Index 3 of three patterns: ignored, the time too.
    SMoveWeatherPatternEvent(open.processor(), {"3", "4000", "(500,500)"}).process();
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(0));
    for (const QPointer<SWeather3D> &pattern : patterns)
        QCOMPARE(pattern->displayPosition().x, before.x);

    // A move keeps the altitude.
    SMoveWeatherPatternEvent wild(open.processor(), {"0", "3000", "(500,600)"});
    // Only y is infinite, yet x must stay as it was too: the position is applied as a whole or not
    // at all.
    wild.y = std::numeric_limits<double>::infinity();
    wild.process();
    QCOMPARE(first->displayPosition().x, before.x);
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(3000));
    SMoveWeatherPatternEvent(open.processor(), {"0", "4000", "(500,600)"}).process();
    QCOMPARE(open.processor()->currentSimulationTime(), quint64(4000));
    // The record has no altitude, so the expected z is worked out from the pattern's own height.
    const SVector3 expected = open.root()->toLocalCoordinates(500, 600, first->height());
    QCOMPARE(first->displayPosition().x, expected.x);
    QCOMPARE(first->displayPosition().y, expected.y);
    QCOMPARE(first->displayPosition().z, expected.z);

    // Outside loading a create record only puts the pattern back.
    SCreateWeatherPatternEvent(open.processor(), QStringLiteral("0 (1,1;2,2) 10 0 HORIZONTAL 0")).process();
    QCOMPARE(patterns.size(), 3);
    QCOMPARE(first->displayPosition().x, before.x);
    QCOMPARE(first->displayPosition().y, before.y);
    // Indexes that name no pattern, or none that has moved, change nothing.
    SCreateWeatherPatternEvent(open.processor(), QStringLiteral("7 (1,1;2,2) 10 0 HORIZONTAL 0")).process();
    SCreateWeatherPatternEvent(open.processor(), QStringLiteral("-1 (1,1;2,2) 10 0 HORIZONTAL 0")).process();
    // Pattern 1 exists but has not moved, so there is no earlier position to return to and it must
    // stay where it is.
    SCreateWeatherPatternEvent(open.processor(), QStringLiteral("1 (1,1;2,2) 10 0 HORIZONTAL 0")).process();
    QCOMPARE(patterns.size(), 3);
    QCOMPARE(patterns.at(1)->displayPosition().x, before.x);
}

// Creates the application object before any slot runs, which the QWidget in OpenScenario needs.
// The moc include after it is required because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestStructureEvents)
#include "tst_structureevents.moc"
