// Networks, addresses, links and subnets: address texts and range sets,
// network allocation, host addressing and mask extension, links of every
// kind, link and subnet parameters, switch ports and the link rules.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {
using KelioTest::openScenario;
using KelioTest::closeAll;
using KelioTest::addDevice;

// The id passed is 0, which leaves the numbering to the scenario's side; tests that need the id
// read it from the element. The switch is not given a network here, so `networkOf` has something
// to answer for it only once a link has been drawn to it.
SSwitch3D *addSwitch(S3DVisualizerScenario *scenario)
{
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    return sw;
}

// A subnet placed as the canvas places it: a network of its own first.
SSubnet3D *addSubnet(S3DVisualizerScenario *scenario, SComponentKind type = SComponentKind::WiredSubnet)
{
    // Constructing a subnet under a hierarchy already has effects: it receives an id, and a
    // wireless one may add default propagation channel parameters to the scenario, as
    // `propagationChannelDefault` checks. That is why the subnet is built against the root
    // hierarchy even before it is added.
    auto *subnet = new SSubnet3D(type, 0, scenario->rootHierarchy());
    // After this call `subnetAddress()` answers with a network of kind 1. Tests then steer that
    // network through the subnet's own parameters, such as SUBNET-IP-ADDRESS, so callers may rely
    // on it being set when this helper returns.
    scenario->subnetAddressManager()->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    return subnet;
}

// A link drawn between two elements: its kind from the link rules, its
// network from the address manager.
SLink3D *linkUp(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b,
                SComponentKind type = SComponentKind::NoLink)
{
    // With the default `NoLink` the constructor works the kind out from the two ends, so a device
    // and a wired subnet give a `SubnetLink`. Passing a kind skips that choice, as the join of two
    // wired subnets does later.
    auto *link = new SLink3D(a, b, type);
    // The network comes before the link is handed to the scenario, the order the other
    // link-building tests here follow too. The result is dropped on purpose: a refusal shows in
    // the log and in message boxes, and tests about refusals look there.
    scenario->subnetAddressManager()->assignLinkAddress(link);
    scenario->addLink(link);
    return link;
}

// Reads instance 0 of the keyword only. The bool that `getVariable` returns is dropped, so a
// caller cannot tell a missing parameter from one stored as an empty text; the checks therefore
// compare with non-empty expected values.
QString parameter(const SModVariables *element, const QString &keyword)
{
    QString value;
    element->getVariable(keyword, 0, value);
    return value;
}

// Works together with `logSize`: a test notes the size, runs the step, and gets just the messages
// that step added, whatever was logged earlier. The result is a copy, so later log entries do not
// change it.
QStringList logSince(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

// The mark to hand to `logSince`. It has to be taken directly before the step under test, since
// everything logged between the two calls is part of the answer.
qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}
} // namespace

// Qt Test runs each private slot as a test function, in the order of declaration. A slot whose
// name ends in `_data` is not a test; it fills the table of rows for the slot of the same name
// without the suffix, which then runs once per row. Renaming one of a pair without the other
// breaks the connection. Tests share no scenario: each opens its own, and `cleanup` closes it.
class TestNetworks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // address texts and range sets
    void hostBitCount_data();
    void hostBitCount();
    void expandIpv6_data();
    void expandIpv6();
    void networkSequences_data();
    void networkSequences();
    void networkSequenceLeavesHostBytes();
    void rangeSet();
    void usedAddressSet();
    void validateMask_data();
    void validateMask();
    void validateNetworkAddress_data();
    void validateNetworkAddress();
    void networkTexts();

    // host addressing
    void hostAddresses_data();
    void hostAddresses();
    void hostAddressesFollowEditedNetwork();
    void fullNetworkExtendsOrRefuses();
    void widenedMaskReachesEveryLinkAndSubnet();
    void widenedMaskFollowsMovedParameters();
    void readdressIsStable();
    void poolNumberingDoesNotDrift();
    void deviceListInFirstAddressOrder();
    void networkAddressChangeWhileLoading();

    // allocation
    void nextNetworkPair();
    void linkNetworks();
    void mergesAndReuse();
    void releasedHostByProtocol_data();
    void releasedHostByProtocol();
    void linkListingsAndCounts();
    void reusedAddressesNotReused();
    void splitOnlyWithoutOtherPath();
    void atmNetworks();
    void closingStopsRenumbering();

    // placeholder links and the default wireless subnet
    void defaultWirelessSubnet();
    void placeholderGoesWithRealLink();
    void unlinkedDevicesReturnInDeviceOrder();
    void unlinkedDeviceNotedAtSqueezeIsKept();
    void removedSwitchTakesItsPorts();

    // links
    void linkKindsAndNames();
    void linkInterfacesAndPorts();
    void lastLinkGivesFreshInterface();
    void bgpLinks();
    void addLinkRecords_data();
    void addLinkRecords();
    void addLinkRecordWithoutNode();
    void selfLinkRecordRemoved();
    void backgroundTrafficBackup();
    void linkKeptApartValues();
    void dyingSatelliteTakesAllLinks();

    // link and subnet parameters
    void linkParameters();
    void linkAddressTexts_data();
    void linkAddressTexts();
    void subnetNamesAndTexts();
    void subnetParameters();
    void propagationChannelDefault();

    // switch ports, link rules, ATM
    void switchPorts();
    void linkRules_data();
    void linkRules();
    void atmEndSystem();
    void memberships();
    void membershipRefreshMatchesFullWalk_data();
    void membershipRefreshMatchesFullWalk();
    void heldBackPoolNumberingMatchesFull_data();
    void heldBackPoolNumberingMatchesFull();
    void fullSubnetRefusesJoinsBeforeLinking();
    void leavingPoolDevicesMatchFullNumbering();
    void typeRegistryKeepsOrderThroughRemovals();
    void parameterListFindsFirstPair_data();
    void parameterListFindsFirstPair();

private:
    // Lives as long as the test object, so the temporary home is there for all tests. It is a
    // pointer because it must not be built before `initTestCase` runs, and ownership lies here
    // alone.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// Runs once before the first test. The order matters: the temporary home and KELIO_HOME have to be
// in place before `SVisualizerApp::instance()` is called for the first time, so that the
// application starts with them and not with the settings of the person running the tests.
void TestNetworks::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Qt Test calls this after every test function and after every data row, also when a check failed
// and the test returned early. Tests can therefore leave their scenario open, and a failed one
// does not hand its scenario to the next.
void TestNetworks::cleanup()
{
    closeAll();
}

// ---- address texts and range sets -----------------------------------------

void TestNetworks::hostBitCount_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("boxes");
    QTest::newRow("/24 mask") << "255.255.255.0" << 0 << 8 << 0;
    QTest::newRow("/23 mask") << "255.255.254.0" << 0 << 9 << 0;
    QTest::newRow("zero") << "0.0.0.0" << 0 << 32 << 0;
    QTest::newRow("network") << "190.0.2.0" << 0 << 9 << 0;
    QTest::newRow("ipv6 /64") << "2000:0:0:1:0:0:0:0" << 1 << 64 << 0;
    // The two families differ on an address without a single one bit: IPv4 answers 32, while IPv6
    // answers 0 and shows a message box. The last column holds the number of boxes expected.
    QTest::newRow("ipv6 all zero") << "0:0:0:0:0:0:0:0" << 1 << 0 << 1;
}

void TestNetworks::hostBitCount()
{
    QFETCH(QString, address);
    QFETCH(int, family);
    QFETCH(int, bits);
    QFETCH(int, boxes);
    // The recorder has to stand before the call, because it collects the message boxes shown while
    // it exists. Tests read them from it instead of having a dialog wait for a click.
    KelioTest::BoxRecorder recorder;
    QCOMPARE(SSubnetAddress::hostBitCount(address, family), bits);
    QCOMPARE(recorder.boxes().size(), boxes);
    if (boxes) {
        QCOMPARE(recorder.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(recorder.boxes().first().text, QStringLiteral("Ipv6 Network Mask Is Incorrect!"));
    }
}

void TestNetworks::expandIpv6_data()
{
    // The double colon stands for as many zero groups as are needed to reach eight. In
    // `2000:0:0:1::` four groups are written, so four zeros follow; in `a::b` two are written, so
    // six go between them. A text without a double colon must come back unchanged.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("trailing") << "2000::" << "2000:0:0:0:0:0:0:0";
    QTest::newRow("leading") << "::1" << "0:0:0:0:0:0:0:1";
    QTest::newRow("after groups") << "2000:0:0:1::" << "2000:0:0:1:0:0:0:0";
    QTest::newRow("inner") << "a::b" << "a:0:0:0:0:0:0:b";
    QTest::newRow("alone") << "::" << "0:0:0:0:0:0:0:0";
    QTest::newRow("none") << "1:2:3:4:5:6:7:8" << "1:2:3:4:5:6:7:8";
}

void TestNetworks::expandIpv6()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    // The function rewrites its argument, so the fetched input itself is compared afterwards;
    // there is no separate result.
    SSubnetAddressManager::expandIpv6Compression(text);
    QCOMPARE(text, expanded);
}

void TestNetworks::networkSequences_data()
{
    // The IPv4 side adds n to 190.0.0 as a number in its upper three bytes: 1784 is 6 * 256 + 248,
    // giving 190.6.248.0. The IPv6 side first counts the fourth group from 1 to ff, which takes n
    // up to 254, then fills the next six bytes one after another with 255 steps each. That
    // sequence ends at 254 + 6 * 255 = 1784.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QString>("ipv6");
    QTest::newRow("0") << 0 << "190.0.0.0" << "2000:0:0:1:0:0:0:0";
    QTest::newRow("1") << 1 << "190.0.1.0" << "2000:0:0:2:0:0:0:0";
    QTest::newRow("254") << 254 << "190.0.254.0" << "2000:0:0:ff:0:0:0:0";
    QTest::newRow("255") << 255 << "190.0.255.0" << "2000:0:0:ff:100:0:0:0";
    QTest::newRow("256") << 256 << "190.1.0.0" << "2000:0:0:ff:200:0:0:0";
    QTest::newRow("last byte step") << 1784 << "190.6.248.0" << "2000:0:0:ff:ffff:ffff:ffff:0";
    // Past the byte-wise sequence the third group counts: the last two
    // bytes hold host indexes and never belong to a network.
    QTest::newRow("first group step") << 1785 << "190.6.249.0" << "2000:0:1:0:0:0:0:0";
    QTest::newRow("next group step") << 1786 << "190.6.250.0" << "2000:0:2:0:0:0:0:0";
    // Both sides near their limit. The third IPv6 group holds n - 1784, here 65535 or ffff, its
    // largest value. On the IPv4 side 67319 is 65536 + 6 * 256 + 247, so the first byte is carried
    // from 190 to 191.
    QTest::newRow("last group step") << 1784 + 65535 << "191.6.247.0" << "2000:0:ffff:0:0:0:0:0";
    // One more would need a seventeenth bit in the third group. The IPv6 text is empty then, and
    // that is how a caller sees that the sequence has run out, although the IPv4 side still has a
    // value.
    QTest::newRow("exhausted") << 1784 + 65536 << "191.6.248.0" << "";
}

void TestNetworks::networkSequences()
{
    QFETCH(int, n);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);
    QString a;
    QString b;
    SSubnetAddressManager::networkAddressPair(n, a, b);
    QCOMPARE(a, ipv4);
    QCOMPARE(b, ipv6);
}

void TestNetworks::networkSequenceLeavesHostBytes()
{
    // Every network of the sequence is distinct and leaves the host bytes
    // clear, so host addresses of two networks never meet.
    QSet<QString> seen;
    // The first 3000 numbers are taken one by one, which covers the byte-wise part and its change
    // to the third group at 1785. After that a stride of 97 samples the rest, because there the
    // same group just counts on. The very last number is a row of `networkSequences`.
    for (int n = 0; n <= 1784 + 65535; n += (n < 3000 ? 1 : 97)) {
        const QString text = SSubnetAddressManager::ipv6NetworkAddress(n);
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(n)));
        unsigned char bytes[16] = {};
        Ipv6StringToAddress(text, bytes);
        // Bytes 14 and 15 are the last group, into which `hostAddress` puts the host index. A
        // network with a bit set there would run into the hosts of another network.
        QVERIFY2(bytes[14] == 0 && bytes[15] == 0, qPrintable(QStringLiteral("%1: %2").arg(n).arg(text)));
        QVERIFY2(!seen.contains(text), qPrintable(text));
        seen.insert(text);
    }
}

void TestNetworks::rangeSet()
{
    // A range set is a sorted list of boundaries in pairs: the start belongs to the range, the end
    // does not. Inserting 1, 2 and 3 therefore gives {1, 4}, and neighbouring values melt into one
    // range instead of being listed singly.
    QList<int> set;
    for (int v : {1, 2, 3})
        InsertIntoRangeSet(set, v);
    QCOMPARE(set, (QList<int>{1, 4}));
    // Taking a value from the middle splits the range in two: {1, 4} without 2 is 1 up to 2 and 3
    // up to 4. Putting 2 back must join them again, otherwise lists of used host indexes would
    // grow with each release and reuse.
    RemoveFromRangeSet(set, 2);
    QCOMPARE(set, (QList<int>{1, 2, 3, 4}));
    // The answer is a position in the list, not a value: in {1, 2, 3, 4} the boundary 2 stands at
    // position 1. An odd position is the end of a range.
    QCOMPARE(FindRangeBoundary(set, 2), 1);
    InsertIntoRangeSet(set, 2);
    QCOMPARE(set, (QList<int>{1, 4}));
    // At the edges of a range nothing is split; the boundary itself moves. Without 1 the start
    // goes from 1 to 2, and without 3 the end goes from 4 to 3, leaving {2, 3}, which holds the
    // single value 2.
    RemoveFromRangeSet(set, 1);
    QCOMPARE(set, (QList<int>{2, 4}));
    RemoveFromRangeSet(set, 3);
    QCOMPARE(set, (QList<int>{2, 3}));
    // Removing what is absent and inserting what is present both leave the list as it is, so
    // callers need not ask first.
    RemoveFromRangeSet(set, 9);
    InsertIntoRangeSet(set, 2);
    QCOMPARE(set, (QList<int>{2, 3}));
    // The largest int has no successor: it is never inserted.
    InsertIntoRangeSet(set, std::numeric_limits<int>::max());
    QCOMPARE(set, (QList<int>{2, 3}));
}

void TestNetworks::usedAddressSet()
{
    // Held as values, the entries still compare as their canonical texts
    // did: any spelling of an IPv6 address is the same entry, while another
    // spelling of an IPv4 address, or any other text, is a text of its own.
    SUsedAddressSet used;
    used.insert(QStringLiteral("190.0.1.1"));
    used.insert(QStringLiteral("2000:0:0:1:0:0:0:1"));
    used.insert(QStringLiteral("ICD-91.AID-0.PTP-3"));
    used.insert(QStringLiteral("INVALID"));
    used.insert(QStringLiteral("0.0.0.0"));
    used.insert(QStringLiteral("255.255.255.255"));
    const struct
    {
        const char *text;
        bool held;
    } cases[] = {
        {"190.0.1.1", true},
        {"190.0.1.01", false},
        {"190.0.1", false},
        {"190.0.1.1.", false},
        {"190.0.1.256", false},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"2000::1:0:0:0:1", true},
        {"2000:0000:0:1::1", true},
        {"2000::1:0:0:0:2", false},
        {"ICD-91.AID-0.PTP-3", true},
        {"ICD-91.AID-0.PTP-4", false},
        {"INVALID", true},
        {"", false},
    };
    for (const auto &c : cases)
        QVERIFY2(used.contains(QString::fromLatin1(c.text)) == c.held, c.text);
    QCOMPARE(used.size(), qsizetype(6));
    QStringList texts = used.texts();
    texts.sort();
    QCOMPARE(texts.size(), 6);
    QVERIFY(texts.contains(SSubnetAddressManager::canonicalIpv6(QStringLiteral("2000:0:0:1:0:0:0:1"))));
    // The removal uses a spelling different from the one inserted, and it must still hit the IPv6
    // entry. The IPv4 text with a leading zero in the last group matches nothing, so the count
    // goes from six to five and not to four.
    used.remove(QStringLiteral("2000:0:0:1::1"));
    used.remove(QStringLiteral("190.0.1.01"));
    QVERIFY(!used.contains(QStringLiteral("2000::1:0:0:0:1")));
    QVERIFY(used.contains(QStringLiteral("190.0.1.1")));
    QCOMPARE(used.size(), qsizetype(5));
    // A text with colons too long for the address reader is a text, held
    // and found again; reading it must not raise the reader's file error.
    const QString longText = QStringLiteral("2000:") + QString(150, QLatin1Char('1'));
    used.insert(longText);
    QVERIFY(used.contains(longText));
    used.remove(longText);
    QCOMPARE(used.size(), qsizetype(5));

    // Neighbouring addresses share a block: repeated inserts, removals of
    // what is absent and block edges (last byte 0 and 255, the next byte
    // up) against a set of canonical texts.
    QStringList candidates;
    // Eight last values times six prefixes give 48 candidates, few enough for 2000 random steps to
    // hit each repeatedly. The IPv6 texts are made canonical first because the plain `QSet` used
    // as the model compares spelling, while the set under test does not.
    for (int low : {0, 1, 63, 64, 127, 128, 254, 255}) {
        for (const char *prefix : {"13.0.0.", "13.0.1.", "190.0.255."})
            candidates.append(QString::fromLatin1(prefix) + QString::number(low));
        for (const char *prefix : {"2000:0:0:1:0:0:0:", "2000:0:0:1:0:0:1:", "2000:0:0:2:0:0:0:"})
            candidates.append(SSubnetAddressManager::canonicalIpv6(QString::fromLatin1(prefix)
                                                                   + QString::number(low, 16)));
    }
    // The seed is fixed, so a failure comes back on the next run with the same steps. The
    // generator is also used by the value test further down; an extra draw here changes the values
    // tested there.
    QRandomGenerator random(17);
    SUsedAddressSet blocks;
    QSet<QString> expected;
    for (int step = 0; step < 2000; ++step) {
        const QString &text = candidates.at(random.bounded(int(candidates.size())));
        // One step in three removes and the others insert, so repeated inserts and removals of
        // absent entries both come up often while the set stays well filled.
        if (random.bounded(3) == 0) {
            blocks.remove(text);
            expected.remove(text);
        } else {
            blocks.insert(text);
            expected.insert(text);
        }
        // Comparing all candidates is the costly part, so it is done on every fiftieth step, 40
        // times in all. Both lists are sorted for it, since neither container promises an order.
        if (step % 50 != 49)
            continue;
        for (const QString &candidate : std::as_const(candidates))
            QVERIFY2(blocks.contains(candidate) == expected.contains(candidate), qPrintable(candidate));
        QCOMPARE(blocks.size(), expected.size());
        QStringList held = blocks.texts();
        QStringList wanted = expected.values();
        held.sort();
        wanted.sort();
        QCOMPARE(held, wanted);
    }

    // Host addresses are looked up by value where their texts would be
    // made only to be read back: the value of a printed address must be
    // the entry its text is, both ways, zero bytes and block edges included.
    SUsedAddressSet byValue;
    SUsedAddressSet byText;
    for (int step = 0; step < 3000; ++step) {
        quint32 value4 = random.generate();
        // Every fourth value keeps only its first and last byte, for example 13.0.0.7. Purely
        // random values would rarely have the zero bytes whose printing and reading back is to be
        // checked.
        if (step % 4 == 0)
            value4 &= 0xff0000ffu;
        unsigned char bytes[16] = {};
        for (unsigned char &b : bytes)
            b = random.bounded(3) == 0 ? 0 : uchar(random.bounded(256));
        // On steps divisible by five the last byte is set to a block edge: 255 on odd steps such
        // as 5, and 0 on even ones such as 10.
        if (step % 5 == 0)
            bytes[15] = uchar(step % 2 ? 255 : 0);
        QString text4;
        QString text6;
        AppendIpv4AddressText(value4, text4);
        AppendIpv6AddressText(bytes, text6);
        const SUsedAddressSet::Ipv6Key key6 = SUsedAddressSet::ipv6KeyOf(bytes);
        // Odd steps insert by value into one set and find by text, and insert by text into the
        // other and find by value. Even steps insert by text, remove by value and expect the text
        // to be gone. Together they cover both directions for insert, lookup and removal.
        if (step % 2) {
            byValue.insertIpv4(value4);
            byValue.insertIpv6(key6);
            QVERIFY2(byValue.contains(text4) && byValue.contains(text6), qPrintable(text4 + u' ' + text6));
            byText.insert(text4);
            byText.insert(text6);
            QVERIFY2(byText.containsIpv4(value4) && byText.containsIpv6(key6), qPrintable(text4 + u' ' + text6));
        } else {
            byText.insert(text4);
            byText.insert(text6);
            byText.removeIpv4(value4);
            byText.removeIpv6(key6);
            QVERIFY2(!byText.contains(text4) && !byText.contains(text6), qPrintable(text4 + u' ' + text6));
        }
    }
    // Odd steps add the same pair to both sets, and even steps take out of `byText` what they put
    // in. The sizes agree as long as value and text name the same entry and no even step draws an
    // address that an odd step left behind.
    QCOMPARE(byText.size(), byValue.size());
}

void TestNetworks::validateMask_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Invalid Mask Value");
    const QString mismatch =
        QStringLiteral("The Mask Value Doesn't Match The Network Address,Update Network Address First!");
    QTest::newRow("holes") << "190.0.1.0" << "255.0.255.0" << invalid;
    QTest::newRow("host bits under mask") << "190.0.1.128" << "255.255.255.0" << mismatch;
    QTest::newRow("matching") << "190.0.1.0" << "255.255.255.0" << "";
    QTest::newRow("all ones") << "190.0.1.128" << "255.255.255.255" << "";
    QTest::newRow("zero") << "190.0.1.0" << "0.0.0.0" << "";
}

void TestNetworks::validateMask()
{
    QFETCH(QString, network);
    QFETCH(QString, mask);
    QFETCH(QString, message);
    SSubnetAddress address(network, QStringLiteral("2000:0:0:1:0:0:0:0"));
    KelioTest::BoxRecorder recorder;
    QCOMPARE(address.validateMask(mask), message.isEmpty());
    // The function only judges. Even an accepted mask is not stored, so the network still has its
    // default; setting it is a separate call to `setMask`.
    QCOMPARE(address.mask(), QStringLiteral("255.255.255.0"));
    if (message.isEmpty()) {
        QVERIFY(recorder.boxes().isEmpty());
    } else {
        QCOMPARE(recorder.boxes().size(), 1);
        QCOMPARE(recorder.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(recorder.boxes().first().text, message);
        QCOMPARE(recorder.boxes().first().icon, QMessageBox::Warning);
    }
}

void TestNetworks::validateNetworkAddress_data()
{
    // Each refused text fails in its own way: a group that does not fit a byte, a last byte with
    // host bits under the default mask, a missing group, and groups that are not numbers. All of
    // them give the same message.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("network") << "190.0.5.0" << true;
    QTest::newRow("group above 255") << "269.0.0.0" << false;
    QTest::newRow("host bits") << "190.0.5.7" << false;
    QTest::newRow("three groups") << "190.0.5" << false;
    QTest::newRow("words") << "a.b.c.d" << false;
}

void TestNetworks::validateNetworkAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    SSubnetAddress address(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:1:0:0:0:0"));
    KelioTest::BoxRecorder recorder;
    QCOMPARE(address.validateNetworkAddress(text), valid);
    QCOMPARE(recorder.boxes().size(), valid ? 0 : 1);
    if (!valid)
        QCOMPARE(recorder.boxes().first().text, QStringLiteral("Invalid Network Address"));
    // As with the mask, checking a text leaves the network's own address alone, whether the text
    // was accepted or not.
    QCOMPARE(address.ipv4Address(), QStringLiteral("190.0.1.0"));
}

void TestNetworks::networkTexts()
{
    SSubnetAddress bare(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
    // A network that nothing uses has kind 3. Other tests meet 0 on the networks of links, 1 on
    // that of a wired subnet and 2 on that of an ATM link, so code that branches on the kind has
    // to expect this fourth state.
    QCOMPARE(bare.kind(), 3);
    QCOMPARE(bare.mask(), QStringLiteral("255.255.255.0"));
    QCOMPARE(bare.prefixLength(), QStringLiteral("64"));
    QCOMPARE(bare.networkProtocol(), QStringLiteral("IP"));
    QCOMPARE(bare.addressText(), QStringLiteral("190.0.1.0"));

    SSubnet3D subnet(SComponentKind::WiredSubnet, 0, nullptr);
    // Without a member the network answers with its IPv4 text. Once it has one, the text follows
    // the member's protocol: both addresses for DUAL-IP, the IPv6 one for IPv6, and a fixed
    // sentence for ATM, which has neither.
    bare.addMember(&subnet);
    for (const auto &[protocol, text] : {std::pair{"DUAL-IP", "190.0.1.0, 2000:0:0:2:0:0:0:0"},
                                         std::pair{"IPv6", "2000:0:0:2:0:0:0:0"},
                                         std::pair{"ATM", "No Link Address assigned"}}) {
        // The call is qualified so that it goes straight to the base class and just stores the
        // protocol, leaving out anything a subnet may do on such a change. The network's text must
        // depend on the stored value alone.
        subnet.SAbstractComponent::setNetworkProtocol(QString::fromLatin1(protocol));
        QCOMPARE(bare.addressText(), QString::fromLatin1(text));
    }
    // The subnet was declared after the network and so is destroyed first. Taking it out here
    // keeps the network from holding a member that no longer exists.
    bare.removeMember(&subnet);

    // An ATM text leaves the value alone.
    quint32 value = 7;
    QVERIFY(!ParseNodeAddressString(QStringLiteral("ICD-91.AID-0.PTP-3"), value));
    QCOMPARE(value, 7u);
    QVERIFY(ParseNodeAddressString(QStringLiteral("N8-190.0.1.0"), value));
    QCOMPARE(value, 0xBE000100u);
}

// ---- host addressing ------------------------------------------------------

void TestNetworks::hostAddresses_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ipv4");
    QTest::addColumn<QString>("ipv6");
    QTest::newRow("first") << "255.255.255.0" << 1 << "190.0.2.1" << "2000::3:0:0:0:1";
    // The index is added to the network as a number: 300 is 256 + 44, so the third byte goes from
    // 2 to 3 and the last becomes 44. In IPv6 the index is the last group, written in hex, 12c.
    QTest::newRow("300 on /23") << "255.255.254.0" << 300 << "190.0.3.44" << "2000::3:0:0:0:12c";
    QTest::newRow("65535 on /16")
        << "255.255.0.0" << 65535 << "190.1.1.255" << "2000::3:0:0:0:ffff";
    // The index would no longer fit into the last IPv6 group of 16 bits, so the call fails and
    // both texts stay empty, even though the IPv4 side could be computed.
    QTest::newRow("65536 refused") << "255.255.0.0" << 65536 << "" << "";
}

void TestNetworks::hostAddresses()
{
    QFETCH(QString, mask);
    QFETCH(int, index);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);
    SSubnetAddress network(QStringLiteral("190.0.2.0"), QStringLiteral("2000:0:0:3:0:0:0:0"));
    network.setMask(mask);
    QString a;
    QString b;
    QCOMPARE(network.hostAddress(a, b, index), !ipv4.isEmpty());
    QCOMPARE(a, ipv4);
    QCOMPARE(b, ipv6);
    // Each row's mask already has room for its index, so answering must not touch it. Widening on
    // demand is covered by the tests that ask for more hosts than the mask allows.
    QCOMPARE(network.mask(), mask);
}

// The mask and the two addresses are edited in turn between questions. An answer built from values
// remembered before the last edit would show up as the old prefix or as a wrong carry in one of
// the steps.
void TestNetworks::hostAddressesFollowEditedNetwork()
{
    // One network asked again after each edit of its mask or addresses:
    // every answer is the one a network made with those texts gives.
    struct Step
    {
        const char *mask;
        const char *ipv4Network;
        const char *ipv6Network;
        int index;
        const char *ipv4;
        const char *ipv6;
    };
    const Step steps[] = {
        {"255.255.255.0", "190.0.2.0", "2000:0:0:3:0:0:0:0", 1, "190.0.2.1", "2000::3:0:0:0:1"},
        {"255.255.254.0", "190.0.2.0", "2000:0:0:3:0:0:0:0", 300, "190.0.3.44", "2000::3:0:0:0:12c"},
        {"255.255.254.0", "190.0.8.0", "2000:0:0:3:0:0:0:0", 300, "190.0.9.44", "2000::3:0:0:0:12c"},
        {"255.255.254.0", "190.0.8.0", "2000:0:0:9:0:0:0:0", 2, "190.0.8.2", "2000::9:0:0:0:2"},
        // Back to /24: the 255th host widens the mask again on the way.
        {"255.255.255.0", "190.0.8.0", "2000:0:0:9:0:0:0:0", 255, "190.0.8.255", "2000::9:0:0:0:ff"},
        {nullptr, "190.0.8.0", "2000:0:0:9:0:0:0:0", 400, "190.0.9.144", "2000::9:0:0:0:190"},
    };
    SSubnetAddress network(QStringLiteral("190.0.2.0"), QStringLiteral("2000:0:0:3:0:0:0:0"));
    for (const Step &step : steps) {
        // A null mask means that the mask is left as the previous step made it. The last row uses
        // this to show that the mask widened by host 255 stays wide for the next question.
        if (step.mask)
            network.setMask(QLatin1String(step.mask));
        // Addresses are set only when they differ, so that a step really edits one thing. Setting
        // all of them each time could refresh the network as a side effect and hide a stale
        // answer.
        if (network.ipv4Address() != QLatin1String(step.ipv4Network))
            network.setIpv4Address(QLatin1String(step.ipv4Network));
        if (network.ipv6Address() != QLatin1String(step.ipv6Network))
            network.setIpv6Address(QLatin1String(step.ipv6Network));
        QString a;
        QString b;
        QVERIFY(network.hostAddress(a, b, step.index));
        QCOMPARE(a, QLatin1String(step.ipv4));
        QCOMPARE(b, QLatin1String(step.ipv6));
    }
    QCOMPARE(network.mask(), QStringLiteral("255.255.254.0"));
}

void TestNetworks::fullNetworkExtendsOrRefuses()
{
    // The network asked first belongs to no link, yet a scenario is needed: whether it is
    // interactive decides between a refusal with a message and silent numbering.
    S3DVisualizerScenario *scenario = openScenario();
    Q_UNUSED(scenario)
    KelioTest::BoxRecorder recorder;
    QString a;
    QString b;

    // 190.0.1.0 has 8 trailing zero bits: a /24 cannot grow.
    SSubnetAddress tight(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
    qsizetype before = logSize();
    // 254 is the largest host of a /24, so 255 asks for one too many. A refusal gives false,
    // leaves both texts empty, and reports the same message in the log and in one box.
    QVERIFY(!tight.hostAddress(a, b, 255));
    QVERIFY(a.isEmpty() && b.isEmpty());
    const QString refusal = QStringLiteral("<b>Information: </b>Number of nodes that can attached to network "
                                           "<b>[ 190.0.1.0 ]</b> reached to its maximum limit 254, cannot create link.");
    QCOMPARE(logSince(before), QStringList{refusal});
    QCOMPARE(recorder.boxes().size(), 1);
    QCOMPARE(recorder.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(recorder.boxes().first().text, refusal);

    // While a file is read the same host is numbered without a word.
    scenario->setInteractive(false);
    before = logSize();
    QVERIFY(tight.hostAddress(a, b, 255));
    QCOMPARE(a, QStringLiteral("190.0.1.255"));
    QCOMPARE(logSince(before), QStringList());
    // Interactive mode has to be back before the second half, since the message about the extended
    // mask is expected there and a scenario that is loading numbers without a word.
    scenario->setInteractive(true);

    // 190.0.2.0 has 9: the mask grows one bit, links and subnets follow.
    auto *device = addDevice(scenario);
    auto *peer = addDevice(scenario);
    auto *link = linkUp(scenario, device, peer);
    SSubnetAddress *roomy = link->linkAddress();
    QVERIFY(roomy);
    // The network of an existing link is moved to an address with room to grow. Using a link's
    // network, not a loose one, is what lets the test see the wider mask arrive at the link and
    // its interface.
    roomy->setIpv4Address(QStringLiteral("190.0.2.0"));
    before = logSize();
    a.clear();
    b.clear();
    QVERIFY(roomy->hostAddress(a, b, 255));
    QCOMPARE(a, QStringLiteral("190.0.2.255"));
    QCOMPARE(roomy->mask(), QStringLiteral("255.255.254.0"));
    QCOMPARE(logSince(before),
             QStringList{QStringLiteral("<b>Information: </b>Number of nodes attached to network <b>[ 190.0.2.0 ]</b> "
                                        "is exceeding its upper limit of 254 nodes. GUI auto extending the subnet "
                                        "mask from <b>[ 255.255.255.0 ]</b> to <b>[ 255.255.254.0 ]</b>")});
    QCOMPARE(parameter(link, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.254.0"));
    QCOMPARE(parameter(link->sourceInterface(), QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.254.0"));
    // The link's addresses stayed where they were.
    QCOMPARE(link->sourceInterface()->ipv4Address(), QStringLiteral("190.0.2.1"));
    // The count is still the one from the refusal. Widening is written to the log only and must
    // not stop the user with a box.
    QCOMPARE(recorder.boxes().size(), 1);
}

void TestNetworks::widenedMaskReachesEveryLinkAndSubnet()
{
    // A wired subnet on 10.0.0.0 joined by 300 devices, drawn from either
    // end: the 255th host widens the mask once, and every link, every link
    // interface and the subnet carry the wider mask afterwards.
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *wired = addSubnet(scenario);
    wired->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.0.0.0"), 0));
    const qsizetype before = logSize();
    QList<SLink3D *> links;
    // Odd joins are drawn from the subnet and even ones from the device, so the device's interface
    // is now at the destination and now at the source. Code that updates just one end of a link
    // would leave half of them with the old mask.
    for (int i = 0; i < 300; ++i) {
        SNode3D *device = addDevice(scenario);
        links.append(i % 2 ? linkUp(scenario, wired, device) : linkUp(scenario, device, wired));
    }
    SSubnetAddress *network = wired->subnetAddress();
    QVERIFY(network);
    const QString wider = QStringLiteral("255.255.254.0");
    QCOMPARE(network->mask(), wider);
    QCOMPARE(network->links().size(), 300);
    QCOMPARE(logSince(before),
             QStringList{QStringLiteral("<b>Information: </b>Number of nodes attached to network <b>[ 10.0.0.0 ]</b> "
                                        "is exceeding its upper limit of 254 nodes. GUI auto extending the subnet "
                                        "mask from <b>[ 255.255.255.0 ]</b> to <b>[ 255.255.254.0 ]</b>")});
    QCOMPARE(parameter(wired, QStringLiteral("IP-SUBNET-MASK")), wider);
    QCOMPARE(parameter(wired, QStringLiteral("SUBNET-IP-ADDRESS")), QStringLiteral("10.0.0.0"));
    for (SLink3D *link : std::as_const(links)) {
        QCOMPARE(parameter(link, QStringLiteral("IP-SUBNET-MASK")), wider);
        QCOMPARE(parameter(link, QStringLiteral("IP-ADDRESS")), QStringLiteral("10.0.0.0"));
        // A link to a subnet does not need an interface at each end, hence the null check inside
        // the loop. The check after the loop makes sure that at least the last device has one.
        for (SInterface *interface : {link->sourceInterface(), link->destinationInterface()})
            if (interface)
                QCOMPARE(parameter(interface, QStringLiteral("IP-SUBNET-MASK")), wider);
    }
    SInterface *last = links.last()->destinationInterface();
    QVERIFY(last);
    QCOMPARE(last->ipv4Address(), QStringLiteral("10.0.1.44"));
}

void TestNetworks::widenedMaskFollowsMovedParameters()
{
    // A widening writes each link's and interface's mask where it last saw
    // it. Between the two widenings of 600 joins, parameters ahead of the
    // mask are taken away, others added and some masks dropped: every list
    // must still end with exactly one mask, the widest.
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *wired = addSubnet(scenario);
    wired->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.0.0.0"), 0));
    QList<SLink3D *> links;
    // Counts the entries instead of reading the parameter, because a read returns the first match
    // and would not reveal a second mask added behind it.
    auto masksIn = [](const SModVariables *list) {
        int n = 0;
        for (const SModVariableEntry *entry : list->variables())
            n += entry->index == 0 && entry->keyword == QLatin1String("IP-SUBNET-MASK");
        return n;
    };
    for (int i = 0; i < 600; ++i) {
        links.append(linkUp(scenario, addDevice(scenario), wired));
        // Join number 301 lies between the two widenings, which come at hosts 255 and 511. By then
        // each list has a mask written once, and the second widening is still ahead to meet the
        // edited lists.
        if (i != 300)
            continue;
        for (qsizetype k = 0; k < links.size(); ++k) {
            SLink3D *link = links.at(k);
            SInterface *interface = link->sourceInterface();
            QVERIFY(interface);
            // Four fates by turns: the first parameter goes, so all later places move up by one;
            // the mask itself goes and has to be added anew; the address is taken out and put back
            // at the end; or nothing changes. Each kind falls on about 75 of the 301 links.
            switch (k % 4) {
            case 0:
                link->removeVariable(link->variables().first()->keyword, link->variables().first()->index);
                interface->removeVariable(interface->variables().first()->keyword,
                                          interface->variables().first()->index);
                break;
            case 1:
                link->removeVariable(QStringLiteral("IP-SUBNET-MASK"));
                interface->removeVariable(QStringLiteral("IP-SUBNET-MASK"));
                break;
            case 2:
                link->removeVariable(QStringLiteral("IP-ADDRESS"));
                link->addVariable(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.0.0"));
                break;
            default:
                break;
            }
        }
    }
    const QString widest = QStringLiteral("255.255.252.0");
    QCOMPARE(wired->subnetAddress()->mask(), widest);
    for (SLink3D *link : std::as_const(links)) {
        QCOMPARE(parameter(link, QStringLiteral("IP-SUBNET-MASK")), widest);
        QCOMPARE(parameter(link, QStringLiteral("IP-ADDRESS")), QStringLiteral("10.0.0.0"));
        QCOMPARE(masksIn(link), 1);
        SInterface *interface = link->sourceInterface();
        QCOMPARE(parameter(interface, QStringLiteral("IP-SUBNET-MASK")), widest);
        QCOMPARE(masksIn(interface), 1);
    }
}

void TestNetworks::readdressIsStable()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *sw = addSwitch(scenario);
    QList<SNode3D *> devices;
    for (int i = 0; i < 3; ++i)
        devices.append(addDevice(scenario));
    for (SNode3D *device : devices)
        linkUp(scenario, sw, device);
    SSubnetAddress *network = scenario->subnetAddressManager()->networkOf(sw);
    QVERIFY(network);
    QCOMPARE(network->links().size(), 3);

    // One address of each end and of each family is noted per link, so a renumbering that swapped
    // ends or shifted just one family would show.
    QStringList before;
    for (SLink3D *link : network->links())
        before << link->sourceInterface()->ipv4Address() << link->destinationInterface()->ipv6Address();
    network->readdress(false);
    QStringList after;
    for (SLink3D *link : network->links())
        after << link->sourceInterface()->ipv4Address() << link->destinationInterface()->ipv6Address();
    QCOMPARE(after, before);
    // Six interfaces: indexes 1 to 6 are in use.
    QCOMPARE(network->usedHostIndexes(), (QList<int>{1, 7}));
    QVERIFY(scenario->subnetAddressManager()->usedAddresses().contains(before.first()));
}

void TestNetworks::poolNumberingDoesNotDrift()
{
    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int i = 0; i < 300; ++i)
        devices.append(addDevice(scenario));
    SSubnetAddress *pool = scenario->subnetAddressManager()->poolNetwork();
    QCOMPARE(pool->members().size(), 300);
    QCOMPARE(devices.first()->defaultInterface()->ipv4Address(), QStringLiteral("13.0.0.1"));
    QCOMPARE(devices.at(1)->defaultInterface()->ipv6Address(), QStringLiteral("4000::2"));
    // The 255th member widened the pool's mask instead of drifting.
    QCOMPARE(devices.at(254)->defaultInterface()->ipv4Address(), QStringLiteral("13.0.0.255"));
    // Member 300 is 256 + 44, so 13.0.1.44. The numbering stays a plain count across the widening,
    // and this is what makes the expected address of any member predictable from its place.
    QCOMPARE(devices.last()->defaultInterface()->ipv4Address(), QStringLiteral("13.0.1.44"));
    QCOMPARE(pool->mask(), QStringLiteral("255.255.254.0"));

    // A full renumbering of an unchanged pool gives every member what it had.
    QStringList before;
    for (SNode3D *device : devices)
        before << device->defaultInterface()->ipv4Address();
    // Both values of the flag are tried one after the other. Neither may change an address when
    // the members are the same, so the numbering depends on nothing but the order of the members.
    pool->readdress(false);
    pool->readdress(true);
    QStringList after;
    for (SNode3D *device : devices)
        after << device->defaultInterface()->ipv4Address();
    QCOMPARE(after, before);
    QCOMPARE(pool->usedHostIndexes(), (QList<int>{1, 301}));

    // A member that leaves makes room: the ones after it move down.
    scenario->removeNode(devices.at(1));
    QCOMPARE(devices.at(2)->defaultInterface()->ipv4Address(), QStringLiteral("13.0.0.2"));
}

void TestNetworks::deviceListInFirstAddressOrder()
{
    // Each device once, in the order of its first address, whichever
    // place it holds: the first one included. A device gone leaves the
    // list; one made afterwards is listed at the end.
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    SNode3D *first = addDevice(scenario);
    SNode3D *second = addDevice(scenario);
    SNode3D *third = addDevice(scenario);
    const QList<SAbstractPoint *> all{first, second, third};
    QCOMPARE(manager->deviceList(), all);
    // Assigning again in another order must not list a device twice or move it. The first device
    // is among them on purpose, since its position 0 is easily mistaken for not found.
    for (SNode3D *device : {third, first, second})
        manager->assignPointAddress(device);
    QCOMPARE(manager->deviceList(), all);

    // The removal deletes the device.
    scenario->removeNode(second);
    QCOMPARE(manager->deviceList(), (QList<SAbstractPoint *>{first, third}));
    SNode3D *fourth = addDevice(scenario);
    manager->assignPointAddress(first);
    manager->assignPointAddress(fourth);
    QCOMPARE(manager->deviceList(), (QList<SAbstractPoint *>{first, third, fourth}));
}

// The same kind of change is made twice: first while the scenario counts as loading, then
// interactively. Loading stores the address in the network alone, because the link and interface
// values come from what is being read; an interactive change has to reach all of them.
void TestNetworks::networkAddressChangeWhileLoading()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *device = addDevice(scenario);
    auto *peer = addDevice(scenario);
    auto *link = linkUp(scenario, device, peer);
    SSubnetAddress *network = link->linkAddress();
    const QString address = link->sourceInterface()->ipv4Address();

    scenario->setInteractive(false);
    network->setIpv4Address(QStringLiteral("10.0.0.0"));
    QCOMPARE(network->ipv4Address(), QStringLiteral("10.0.0.0"));
    QCOMPARE(link->sourceInterface()->ipv4Address(), address);
    QVERIFY(parameter(link, QStringLiteral("IP-ADDRESS")) != QStringLiteral("10.0.0.0"));

    scenario->setInteractive(true);
    // Here the change comes in through the link's parameter. It goes on to the network, which
    // renumbers its two interfaces to hosts 1 and 2 of 10.0.1.0.
    link->setVariable(new SModVariableEntry(QStringLiteral("IP-ADDRESS"), QStringLiteral("10.0.1.0"), 0));
    QCOMPARE(link->sourceInterface()->ipv4Address(), QStringLiteral("10.0.1.1"));
    QCOMPARE(link->destinationInterface()->ipv4Address(), QStringLiteral("10.0.1.2"));
    QCOMPARE(parameter(link, QStringLiteral("IP-ADDRESS")), QStringLiteral("10.0.1.0"));
}

// ---- allocation -------------------------------------------------------------

void TestNetworks::nextNetworkPair()
{
    SSubnetAddressManager manager;
    QString a;
    QString b;
    manager.nextNetworkAddressPair(a, b);
    QCOMPARE(a, QStringLiteral("190.0.0.0"));
    QCOMPARE(b, QStringLiteral("2000:0:0:1:0:0:0:0"));
    SSubnetAddress *first = manager.newNetwork();
    QCOMPARE(first->ipv4Address(), QStringLiteral("190.0.0.0"));
    manager.nextNetworkAddressPair(a, b);
    QCOMPARE(a, QStringLiteral("190.0.1.0"));
    QCOMPARE(b, QStringLiteral("2000:0:0:2:0:0:0:0"));

    SSubnetAddressManager other;
    auto *hidden = new SSubnetAddress(QStringLiteral("169.0.0.0"), QStringLiteral("3000:0:0:0:0:0:0:0"));
    auto *taken = new SSubnetAddress(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
    other.addLoadedNetwork(hidden);
    other.addLoadedNetwork(taken);
    other.registerNetwork(hidden);
    other.registerNetwork(taken);
    // Two networks are listed, and the answer is the third pair of the sequence. The first pair,
    // which nobody holds here, is not offered.
    other.nextNetworkAddressPair(a, b);
    QCOMPARE(a, QStringLiteral("190.0.2.0"));
    QCOMPARE(b, QStringLiteral("2000:0:0:3:0:0:0:0"));
    QVERIFY(other.isIpv4NetworkInUse(QStringLiteral("190.0.1.0"), nullptr));
    // The second argument is a network to leave out of the search. It lets a network check a text
    // against all others without colliding with itself.
    QVERIFY(!other.isIpv4NetworkInUse(QStringLiteral("190.0.1.0"), taken));
    // The question uses a shortened spelling of the stored address, so the comparison has to go by
    // value and not by text.
    QVERIFY(other.isIpv6NetworkInUse(QStringLiteral("2000:0:0:2::"), nullptr));
}

void TestNetworks::linkNetworks()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *c = addDevice(scenario);
    // `networkOf` is for elements that carry one network on to all their links, such as switches
    // and subnets. A device answers null, and still does once it is linked, since each of its
    // links may have a network of its own.
    QVERIFY(!manager->networkOf(a));

    auto *ab = linkUp(scenario, a, b);
    QCOMPARE(ab->type(), SComponentKind::Link);
    QCOMPARE(ab->linkAddress()->kind(), 0);
    QCOMPARE(ab->linkAddress()->ipv4Address(), QStringLiteral("190.0.1.0"));
    QCOMPARE(ab->sourceInterface()->ipv4Address(), QStringLiteral("190.0.1.1"));
    QCOMPARE(ab->destinationInterface()->ipv4Address(), QStringLiteral("190.0.1.2"));
    QCOMPARE(ab->destinationInterface()->ipv6Address(), QStringLiteral("2000::2:0:0:0:2"));
    QCOMPARE(parameter(ab, QStringLiteral("IP-ADDRESS")), QStringLiteral("190.0.1.0"));
    QCOMPARE(parameter(ab, QStringLiteral("IPV6-ADDRESS")), QStringLiteral("2000:0:0:2:0:0:0:0"));
    QCOMPARE(parameter(ab, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.255.0"));
    QVERIFY(!manager->networkOf(a));

    // The device in the middle does not join the two networks: the second link gets the next one,
    // 190.0.2.0. With a switch in its place both links would share a network.
    auto *bc = linkUp(scenario, b, c);
    QVERIFY(bc->linkAddress() != ab->linkAddress());
    QCOMPARE(bc->linkAddress()->kind(), 0);
    QCOMPARE(bc->linkAddress()->ipv4Address(), QStringLiteral("190.0.2.0"));

    // A link to a subnet takes over the subnet's network instead of getting a new one, and its
    // interface is marked as belonging to a wired subnet, where a plain link would be marked
    // LINK-WIRED.
    auto *subnet = addSubnet(scenario);
    auto *d = addDevice(scenario);
    SSubnetAddress *subnetNetwork = subnet->subnetAddress();
    QCOMPARE(subnetNetwork->kind(), 1);
    auto *toSubnet = linkUp(scenario, d, subnet);
    QCOMPARE(toSubnet->type(), SComponentKind::SubnetLink);
    QCOMPARE(toSubnet->linkAddress(), subnetNetwork);
    QCOMPARE(manager->networkOf(subnet), subnetNetwork);
    QCOMPARE(parameter(toSubnet->sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE")),
             QStringLiteral("SUBNET-WIRED"));
    // No two interfaces of the scenario share an address.
    QSet<QString> seen;
    for (SAbstractComponent *component : scenario->componentsOfType(SComponentKind::Interface)) {
        const QString address = static_cast<SInterface *>(component)->ipv4Address();
        // INVALID is the text of an interface without an address. Several may have it at once, so
        // it is left out of the search for duplicates.
        if (address == QLatin1String("INVALID"))
            continue;
        QVERIFY2(!seen.contains(address), qPrintable(address));
        seen.insert(address);
    }
}

void TestNetworks::mergesAndReuse()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *sw = addSwitch(scenario);
    auto *device = addDevice(scenario);
    auto *switchLink = linkUp(scenario, sw, device);
    SSubnetAddress *switchNetwork = switchLink->linkAddress();
    QCOMPARE(switchNetwork->kind(), 0);
    // The unusual mask serves the end of the test: when this network is used again, finding the
    // default mask proves that it was reset.
    switchNetwork->setMask(QStringLiteral("255.255.0.0"));

    // The subnet's network survives and takes the switch's links.
    auto *subnet = addSubnet(scenario);
    SSubnetAddress *subnetNetwork = subnet->subnetAddress();
    // The switch and the subnet each bring a network. The subnet's survives although it is the
    // younger, the switch's existing link is moved to it and gets a new address, and the emptied
    // network goes to the free list.
    auto *join = linkUp(scenario, subnet, sw);
    QCOMPARE(join->linkAddress(), subnetNetwork);
    QCOMPARE(switchLink->linkAddress(), subnetNetwork);
    QVERIFY(!manager->activeNetworks().contains(switchNetwork));
    QVERIFY(manager->freeNetworks().contains(switchNetwork));
    QVERIFY(switchLink->sourceInterface()->ipv4Address().startsWith(subnetNetwork->ipv4Address().chopped(1)));

    // Two wired subnets: the younger network goes into the older one.
    auto *younger = addSubnet(scenario);
    SSubnetAddress *youngerNetwork = younger->subnetAddress();
    // The kind is given and not left to the link rules, since the point here is the merging of two
    // subnet networks.
    linkUp(scenario, subnet, younger, SComponentKind::SubnetLink);
    QCOMPARE(younger->subnetAddress(), subnetNetwork);
    QVERIFY(!manager->activeNetworks().contains(youngerNetwork));

    // The next network recycles the lowest freed one, mask reset.
    SSubnetAddress *next = manager->newNetwork();
    QCOMPARE(next, switchNetwork);
    QCOMPARE(next->mask(), QStringLiteral("255.255.255.0"));
    QCOMPARE(next->prefixLength(), QStringLiteral("64"));
}

void TestNetworks::releasedHostByProtocol_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("IPv4") << QString();
    QTest::newRow("IPv6") << QStringLiteral("IPv6");
}

// A device leaving a subnet frees the host its interface held, in the
// family of the interface's protocol, for the next device to join.
void TestNetworks::releasedHostByProtocol()
{
    QFETCH(QString, protocol);
    S3DVisualizerScenario *scenario = openScenario();
    auto *subnet = addSubnet(scenario);
    if (!protocol.isEmpty())
        subnet->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), protocol, 0));
    QList<SLink3D *> links;
    for (int i = 0; i < 3; ++i)
        links.append(linkUp(scenario, addDevice(scenario), subnet));
    // The middle one of three is chosen so that its host becomes a gap. Had the last one left,
    // simply counting the members would find the same number, and nothing would be learned about
    // the release.
    SInterface *leaving = links.at(1)->sourceInterface();
    const QString ipv4 = leaving->ipv4Address();
    const QString ipv6 = leaving->ipv6Address();
    scenario->removeLink(links.at(1));
    // The new device gets exactly the address that was freed, in both families. With the IPv6 row,
    // a release that looked only at the IPv4 text would leave the IPv6 host marked as used.
    SLink3D *joining = linkUp(scenario, addDevice(scenario), subnet);
    QCOMPARE(joining->sourceInterface()->ipv4Address(), ipv4);
    QCOMPARE(joining->sourceInterface()->ipv6Address(), ipv6);
}

// A network's listing of a link (how often, and whether the link's ends
// count the network) through repeats, clears, moves and a network deleted
// and made again, possibly at the same address.
void TestNetworks::linkListingsAndCounts()
{
    // The devices, the guarded links and the network are declared in this order so that they go in
    // reverse: the network first, then the links, then the devices the links point to.
    SNode3D a(0, nullptr);
    SNode3D b(0, nullptr);
    SNode3D c(0, nullptr);
    auto *ab = new SLink3D(&a, &b, SComponentKind::NoLink);
    auto *bc = new SLink3D(&b, &c, SComponentKind::NoLink);
    auto *ca = new SLink3D(&c, &a, SComponentKind::NoLink);
    const std::unique_ptr<SLink3D> guards[] = {std::unique_ptr<SLink3D>(ab), std::unique_ptr<SLink3D>(bc),
                                               std::unique_ptr<SLink3D>(ca)};
    SSubnetAddress n(QStringLiteral("10.1.0.0"), QStringLiteral("2000:0:0:1:0:0:0:0"));
    // Asks each device how many of its links count the given network. A network that the device
    // does not know gives 0, so the same check works after a removal.
    auto counts = [](const SSubnetAddress *network, const QList<const SNode3D *> &devices) {
        QList<int> out;
        for (const SNode3D *device : devices)
            out << device->networkLinks().value(network);
        return out;
    };

    // Twice listed: both removals are needed, a third changes nothing.
    n.addLink(ab);
    // Listing and counting are separate. The network keeps a link as often as it was added, while
    // the ends count it once; they drop their count only when the last listing goes.
    n.addLink(ab);
    QCOMPARE(n.links().size(), 2);
    QCOMPARE(counts(&n, {&a, &b}), (QList<int>{1, 1}));
    n.removeLink(ab);
    QVERIFY(n.listsLink(ab));
    QCOMPARE(counts(&n, {&a, &b}), (QList<int>{1, 1}));
    n.removeLink(ab);
    QVERIFY(!n.listsLink(ab));
    QCOMPARE(counts(&n, {&a, &b}), (QList<int>{0, 0}));
    n.removeLink(ab);
    QVERIFY(n.links().isEmpty());

    // Three links counting one network; the first leaving moves the last
    // into its place, and every end keeps its counts right.
    n.addLink(ab);
    n.addLink(bc);
    n.addLink(ca);
    // The three links form a triangle, so each device is an end of two of them. When `ab` goes, a
    // and b are left with one each and c keeps two; when `ca` goes too, a has none and b and c
    // share the last.
    QCOMPARE(counts(&n, {&a, &b, &c}), (QList<int>{2, 2, 2}));
    n.removeLink(ab);
    QCOMPARE(counts(&n, {&a, &b, &c}), (QList<int>{1, 1, 2}));
    n.removeLink(ca);
    QCOMPARE(counts(&n, {&a, &b, &c}), (QList<int>{0, 1, 1}));
    n.addLink(ab);
    n.addLink(ca);
    QCOMPARE(counts(&n, {&a, &b, &c}), (QList<int>{2, 2, 2}));

    // A cleared network lists nothing, and a link listed again counts once.
    n.clearLinks();
    for (SLink3D *link : {ab, bc, ca})
        QVERIFY(!n.listsLink(link));
    QCOMPARE(counts(&n, {&a, &b, &c}), (QList<int>{0, 0, 0}));
    // Added once after the clear, the link must be gone after one removal. If the clear had left
    // an old listing count on the link, a second removal would be needed.
    n.addLink(bc);
    n.removeLink(bc);
    QVERIFY(!n.listsLink(bc));
    QVERIFY(n.links().isEmpty());

    // A link moving to a network deleted while it lists it: a network made
    // afterwards (maybe where the deleted one was) does not list the link,
    // and the first network still takes it off.
    n.addLink(ab);
    // The rounds give the allocator several chances to place the new network where the deleted one
    // was. Something that remembered the old pointer could then take the new network for the old
    // one.
    for (int round = 0; round < 4; ++round) {
        auto *moved = new SSubnetAddress(QStringLiteral("10.2.0.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
        moved->addLink(ab);
        QCOMPARE(counts(moved, {&a, &b}), (QList<int>{1, 1}));
        // The first network still lists the link but no longer counts at its ends: the count
        // belongs to the network that took the link last. When that network is deleted, the link
        // has no network and the count does not fall back to the first.
        QCOMPARE(counts(&n, {&a, &b}), (QList<int>{0, 0}));
        delete moved;
        QCOMPARE(ab->linkAddress(), nullptr);
        QCOMPARE(a.networkLinks().size(), 0);
        auto *made = new SSubnetAddress(QStringLiteral("10.3.0.0"), QStringLiteral("2000:0:0:3:0:0:0:0"));
        QVERIFY(!made->listsLink(ab));
        made->removeLink(ab);
        delete made;
        QVERIFY(n.listsLink(ab));
    }
    n.removeLink(ab);
    QVERIFY(!n.listsLink(ab));
    QVERIFY(n.links().isEmpty());

    // Merged from network to network, a link is counted by the last one
    // alone: every absorbed network gives its count back.
    {
        // Declared before the manager, so the manager and its networks are destroyed while the
        // link still exists.
        const auto merged = std::make_unique<SLink3D>(&b, &c, SComponentKind::NoLink);
        SSubnetAddressManager manager;
        QList<SSubnetAddress *> chain;
        for (int i = 0; i < 6; ++i)
            chain << manager.newNetwork();
        chain.first()->addLink(merged.get());
        for (qsizetype i = 1; i < chain.size(); ++i) {
            // The first argument is absorbed into the second. After each of the five merges the
            // link must be listed by the new network alone, which a listing count of 1 confirms
            // independently of the two questions above it.
            manager.mergeNetworks(chain.at(i - 1), chain.at(i), nullptr);
            QVERIFY(chain.at(i)->listsLink(merged.get()));
            QVERIFY(!chain.at(i - 1)->listsLink(merged.get()));
            QCOMPARE(merged->listingCount(), 1);
        }
        QCOMPARE(counts(chain.last(), {&b, &c}), (QList<int>{1, 1}));
    }

    // A hub on more networks than a point keeps inline, each network
    // counted once, through growing and shrinking in mixed order.
    SNode3D hub(0, nullptr);
    // The order of these three vectors matters at the end of the test, since networks refer to
    // links and links refer to the devices at their ends.
    std::vector<std::unique_ptr<SNode3D>> spokes;
    std::vector<std::unique_ptr<SLink3D>> spokeLinks;
    std::vector<std::unique_ptr<SSubnetAddress>> spokeNetworks;
    constexpr int kSpokes = 12;
    for (int i = 0; i < kSpokes; ++i) {
        spokes.push_back(std::make_unique<SNode3D>(0, nullptr));
        spokeLinks.push_back(std::make_unique<SLink3D>(&hub, spokes.back().get(), SComponentKind::NoLink));
        spokeNetworks.push_back(std::make_unique<SSubnetAddress>(QStringLiteral("10.4.%1.0").arg(i),
                                                                 QStringLiteral("2000:0:0:4:%1:0:0:0").arg(i)));
    }
    auto hubCounts = [&]() {
        QList<int> out;
        for (const auto &network : spokeNetworks)
            out << hub.networkLinks().value(network.get());
        return out;
    };
    for (int i = 0; i < kSpokes; ++i) {
        spokeNetworks[i]->addLink(spokeLinks[i].get());
        QCOMPARE(hub.networkLinks().size(), i + 1);
    }
    // Link 5 is also added to network 3, and its count moves there. At the hub network 5 falls to
    // 0 and network 3 rises to 2, so the hub knows 11 networks while all 12 still exist.
    spokeNetworks[3]->addLink(spokeLinks[5].get());
    QList<int> expected(kSpokes, 1);
    expected[5] = 0;
    expected[3] = 2;
    QCOMPARE(hubCounts(), expected);
    int seen = 0;
    hub.networkLinks().forEachNetwork([&](SSubnetAddress *) { ++seen; });
    QCOMPARE(seen, kSpokes - 1);
    // Network 5 is left out because it no longer counts at the hub. The others are cleared from
    // the first, the last and the middle, so that entries are taken from different places of the
    // hub's list as it shrinks.
    for (int i : {0, 11, 3, 7, 1, 2, 4, 6, 8, 9, 10})
        spokeNetworks[i]->clearLinks();
    QCOMPARE(hubCounts(), QList<int>(kSpokes, 0));
    QVERIFY(hub.networkLinks().isEmpty());
    spokeNetworks[0]->addLink(spokeLinks[0].get());
    QCOMPARE(hub.networkLinks().size(), 1);
    QCOMPARE(hub.networkLinks().value(spokeNetworks[0].get()), 1);
    spokeNetworks[0]->clearLinks();
    // The links are destroyed here, ahead of the networks, although the declarations alone would
    // do it the other way round. Both orders of destruction have to work.
    spokeLinks.clear();
}

void TestNetworks::reusedAddressesNotReused()
{
    SSubnetAddressManager manager;
    SSubnetAddress *freed = manager.newNetwork();
    const QString freedIpv4 = freed->ipv4Address();
    SSubnet3D point(SComponentKind::WiredSubnet, 0, nullptr);
    freed->addMember(&point);
    // The last member leaves: the network goes to the free list.
    manager.releasePointAddress(&point);
    QVERIFY(!manager.activeNetworks().contains(freed));
    QVERIFY(manager.freeNetworks().contains(freed));

    // Another active network took the freed pair meanwhile.
    auto *stray = new SSubnetAddress(freedIpv4, QStringLiteral("2000:0:0:9:0:0:0:0"));
    manager.addLoadedNetwork(stray);
    manager.registerNetwork(stray);
    SSubnetAddress *fresh = manager.newNetwork();
    // The free network is passed over and also dropped from the free list, so it will not be tried
    // again. From here `freed` is only compared as a pointer and no longer read.
    QVERIFY(fresh != freed);
    QCOMPARE(fresh->ipv4Address(), QStringLiteral("190.0.1.0"));
    QVERIFY(!manager.freeNetworks().contains(freed));
    SSubnetAddressManager::resetIpv4NetworkCounter();
    QCOMPARE(manager.nextFreeIpv4Network(), QStringLiteral("190.0.2.0"));
    SSubnetAddressManager::resetIpv4NetworkCounter();
}

void TestNetworks::splitOnlyWithoutOtherPath()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *s1 = addSwitch(scenario);
    auto *s2 = addSwitch(scenario);
    auto *s3 = addSwitch(scenario);
    auto *d1 = addDevice(scenario);
    auto *d2 = addDevice(scenario);
    linkUp(scenario, s1, d1);
    linkUp(scenario, s2, d2);
    // Each switch had a network from its own device. The link between them merges the two, so one
    // network now lists three links.
    auto *bridge = linkUp(scenario, s1, s2);
    SSubnetAddress *network = manager->networkOf(s1);
    QCOMPARE(manager->networkOf(s2), network);
    QCOMPARE(network->links().size(), 3);

    // A second path s1 - s3 - s2: removing one bridge leaves the network whole.
    linkUp(scenario, s1, s3);
    auto *second = linkUp(scenario, s3, s2);
    QCOMPARE(manager->networkOf(s3), network);
    scenario->removeLink(bridge);
    QCOMPARE(manager->networkOf(s2), network);
    QCOMPARE(network->links().size(), 4);

    // The only path goes: the far side gets a network of its own.
    scenario->removeLink(second);
    SSubnetAddress *far = manager->networkOf(s2);
    QVERIFY(far && far != network);
    QCOMPARE(manager->networkOf(s1), network);
    QCOMPARE(far->kind(), 0);
    SLink3D *farLink = far->links().first();
    QVERIFY(farLink->sourceInterface()->ipv4Address().startsWith(far->ipv4Address().chopped(1)));
    // The search for another path marks the links it passes. A mark left behind would make the
    // next search skip that link and split a network that is still connected.
    for (SLink3D *link : scenario->links())
        QVERIFY(!link->isVisited());
}

void TestNetworks::atmNetworks()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *a = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(a);
    auto *b = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(b);
    auto *link = linkUp(scenario, a, b);
    QCOMPARE(link->type(), SComponentKind::AtmLink);
    SSubnetAddress *network = link->linkAddress();
    QCOMPARE(network->kind(), 2);
    QCOMPARE(network->ipv4Address(), QStringLiteral("ICD-91.AID-0.PTP-0"));
    QCOMPARE(network->ipv6Address(), QStringLiteral("ATM-NO-Ipv6"));
    // ATM networks do not number hosts. The interface repeats the network's own text in both
    // address fields, and the set of used host indexes stays empty.
    QCOMPARE(link->sourceInterface()->ipv4Address(), QStringLiteral("ICD-91.AID-0.PTP-0"));
    QCOMPARE(link->sourceInterface()->ipv6Address(), QStringLiteral("ICD-91.AID-0.PTP-0"));
    QCOMPARE(link->sourceInterface()->name(), QStringLiteral("ATMInterface0"));
    QVERIFY(network->usedHostIndexes().isEmpty());

    SSubnetAddressManager fresh;
    // The numbers start at 0, so these 255 calls use 0 to 254 and the next one gives 255. The bits
    // that record them must have grown by then, and a number above 254 is still valid.
    for (int i = 0; i < 255; ++i)
        fresh.nextAtmAddress();
    QCOMPARE(fresh.nextAtmAddress(), QStringLiteral("ICD-91.AID-0.PTP-255"));
    QCOMPARE(fresh.atmNumbers().size(), 265);
    // Only the text and the kind of this network matter: the number 7 is read from the end of the
    // address, and kind 2 marks the network as ATM. After the release, 7 is the lowest free number
    // and is given out before 256.
    SSubnetAddress atm(QStringLiteral("ICD-91.AID-0.PTP-7"), QStringLiteral("ATM-NO-Ipv6"));
    atm.setKind(2);
    fresh.releaseAtmAddress(&atm);
    QVERIFY(!fresh.atmNumbers().testBit(7));
    QCOMPARE(fresh.nextAtmAddress(), QStringLiteral("ICD-91.AID-0.PTP-7"));
    Q_UNUSED(manager)
}

void TestNetworks::closingStopsRenumbering()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *link = linkUp(scenario, a, b);
    SSubnetAddress *network = link->linkAddress();
    // Closing a scenario removes links one by one, and renumbering the remaining networks after
    // each would be wasted work. With this flag set, removing a link leaves its addresses in the
    // used set and gives the ends interfaces without an address.
    manager->setClosing(true);
    const QString address = a->defaultInterface()->ipv4Address();
    scenario->removeLink(link);
    // Not reclaimed or renumbered while closing; the dying link's ends get
    // empty pools.
    QVERIFY(manager->usedAddresses().contains(QStringLiteral("190.0.1.1")));
    Q_UNUSED(network)
    Q_UNUSED(address)
    QCOMPARE(a->defaultInterface()->ipv4Address(), QStringLiteral("INVALID"));
    // Put back so that `cleanup` finds the manager in its normal state and closes the scenario
    // itself.
    manager->setClosing(false);
}

// ---- placeholder links -------------------------------------------------------

void TestNetworks::defaultWirelessSubnet()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    // The hidden subnet comes into being with the first device, not with the scenario. Code that
    // asks for it on an empty scenario has to expect null.
    QVERIFY(!manager->existingPointToPointSubnet());
    auto *device = addDevice(scenario);
    SSubnet3D *hidden = manager->existingPointToPointSubnet();
    QVERIFY(hidden);
    QCOMPARE(hidden->type(), SComponentKind::WirelessSubnet);
    QCOMPARE(hidden->typeName(), QStringLiteral("Default Wireless Subnet"));
    QCOMPARE(parameter(hidden, QStringLiteral("LINK-MAC-PROTOCOL")), QStringLiteral("None"));
    QCOMPARE(hidden->subnetAddress()->ipv4Address(), QStringLiteral("169.0.0.0"));
    QCOMPARE(hidden->subnetAddress()->ipv6Address(), QStringLiteral("3000:0:0:0:0:0:0:0"));
    QCOMPARE(hidden->name(), QStringLiteral("N8-169.0.0.0"));
    QVERIFY(hidden->isDefaultSubnet());

    // An unlinked device sits in the pool until it hangs on the subnet.
    QVERIFY(manager->poolNetwork()->members().contains(device));
    manager->attachToPointToPointSubnet(device);
    QCOMPARE(device->links().size(), 1);
    SLink3D *placeholder = device->links().first();
    QCOMPARE(placeholder->type(), SComponentKind::WirelessSubnetLink);
    QCOMPARE(placeholder->destination(), hidden);
    QVERIFY(placeholder->isPointToPointSubnetLink());
    QVERIFY(!manager->poolNetwork()->members().contains(device));
    QCOMPARE(device->defaultInterface()->ipv4Address(), QStringLiteral("169.0.0.1"));
    QVERIFY(hidden->hasMember(device->id()));
    // Once linked it is not attached again.
    manager->attachToPointToPointSubnet(device);
    QCOMPARE(device->links().size(), 1);

    // ATM devices and satellites never join through the unlinked rule.
    auto *atm = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(atm);
    auto *satellite = new SSatellite(0, scenario->rootHierarchy());
    scenario->addNode(satellite);
    // The member list is brought up to date by hand here, because the ATM device and the satellite
    // were added without any link change that would do it. Only the first device may appear.
    hidden->updateMembers();
    QVERIFY(!hidden->memberIds().contains(atm->id()));
    QVERIFY(!hidden->memberIds().contains(satellite->id()));
    QCOMPARE(hidden->memberListText(), QStringLiteral("{%1}").arg(device->id()));
}

void TestNetworks::unlinkedDevicesReturnInDeviceOrder()
{
    // Devices left without links go back to the default subnet in the
    // order they were added, whatever order their links were made and
    // dropped in; a device removed meanwhile is not among them.
    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int i = 0; i < 6; ++i)
        devices.append(addDevice(scenario));
    SNode3D *hub = addDevice(scenario);
    // Linking runs from the last device to the first, so that the order of the links is the
    // reverse of the order in which the devices were added. A return in link order would be
    // caught.
    for (qsizetype i = devices.size() - 1; i >= 0; --i)
        linkUp(scenario, hub, devices.at(i));
    // `takeAt` also removes the device from the local list, which therefore remains the expected
    // result. Removing the hub then leaves the five others without links in a single step.
    scenario->removeComponent(devices.takeAt(2));
    scenario->removeComponent(hub);
    QList<SNode3D *> returned;
    for (SLink3D *link : scenario->links())
        if (link->isPointToPointSubnetLink())
            returned.append(qobject_cast<SNode3D *>(link->source()));
    QCOMPARE(returned, devices);
    QList<int> ids;
    for (SNode3D *device : std::as_const(devices))
        ids.append(device->id());
    QCOMPARE(scenario->subnetAddressManager()->existingPointToPointSubnet()->members(), ids);
}

void TestNetworks::unlinkedDeviceNotedAtSqueezeIsKept()
{
    // The device whose placing makes the list of unlinked devices squeeze
    // itself (the 1025th) is kept among them like any other, and reaches
    // the default subnet on the next removal.
    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int i = 0; i < 1025; ++i)
        devices.append(addDevice(scenario));
    // Adding a device only notes it as unlinked. The placeholder links are made on the next
    // removal, and this check makes sure that the last device really was still waiting at that
    // point.
    QVERIFY(devices.last()->links().isEmpty());
    scenario->removeComponent(devices.takeFirst());
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    QVERIFY(hidden);
    for (SNode3D *device : std::as_const(devices)) {
        QCOMPARE(device->links().size(), 1);
        QCOMPARE(device->links().first()->destination(), hidden);
    }
}

void TestNetworks::placeholderGoesWithRealLink()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    manager->attachToPointToPointSubnet(a);
    manager->attachToPointToPointSubnet(b);
    // The guarded pointer turns null when the placeholder is deleted. Being merely taken off the
    // device's list would not satisfy the check below.
    QPointer<SLink3D> placeholder = a->links().first();
    SSubnet3D *hidden = manager->existingPointToPointSubnet();
    QCOMPARE(hidden->members(), (QList<int>{a->id(), b->id()}));

    auto *link = linkUp(scenario, a, b);
    QVERIFY(!placeholder);
    QCOMPARE(a->links(), QList<SLink3D *>{link});
    QCOMPARE(b->links(), QList<SLink3D *>{link});
    QVERIFY(hidden->members().isEmpty());
    QCOMPARE(link->linkAddress()->kind(), 0);

    // Removing the real link gives both back to the default subnet.
    scenario->removeComponent(link);
    QCOMPARE(a->links().size(), 1);
    QCOMPARE(a->links().first()->destination(), hidden);
    QCOMPARE(hidden->members(), (QList<int>{a->id(), b->id()}));
}

// ---- links ------------------------------------------------------------------

void TestNetworks::linkKindsAndNames()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *sat = new SSatellite(0, scenario->rootHierarchy());
    scenario->addNode(sat);

    auto *plain = new SLink3D(a, b, SComponentKind::Link);
    QCOMPARE(plain->propertyType(), QStringLiteral("PtPLink"));
    QCOMPARE(plain->name(), QStringLiteral("Link%1").arg(plain->id()));
    QVERIFY(plain->isPointToPoint());
    QCOMPARE(parameter(plain->sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE")), QStringLiteral("LINK-WIRED"));
    QCOMPARE(parameter(plain->destinationInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE")),
             QStringLiteral("LINK-WIRED"));
    // The default name is made from the id at the time of the call. Changing the id does not
    // rename the link, so whoever sets an id has to ask for the name again.
    plain->setId(12);
    plain->setDefaultName();
    QCOMPARE(plain->name(), QStringLiteral("Link12"));
    scenario->addLink(plain);

    auto *satLink = new SLink3D(sat, a, SComponentKind::NoLink);
    QCOMPARE(satLink->type(), SComponentKind::SatelliteLink);
    QVERIFY(!satLink->isPointToPoint());
    QCOMPARE(parameter(satLink->destinationInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE")),
             QStringLiteral("SUBNET-SATELLITE"));
    scenario->addLink(satLink);

    // A BGP link describes a relation between two devices and carries no network: it has no
    // interfaces, the address manager refuses it, and the default name leaves a given name alone.
    auto *bgp = new SLink3D(a, b, SComponentKind::BgpLink);
    QCOMPARE(bgp->propertyType(), QStringLiteral("BGPLink"));
    bgp->setName(QStringLiteral("peering"));
    bgp->setDefaultName();
    QCOMPARE(bgp->name(), QStringLiteral("peering"));
    QVERIFY(!bgp->sourceInterface() && !bgp->destinationInterface());
    QVERIFY(!scenario->subnetAddressManager()->assignLinkAddress(bgp));
    scenario->addLink(bgp);

    // A rule the ends cannot satisfy leaves 33: no name, no settings.
    auto *hierarchyEnd = new SLink3D(a, scenario->rootHierarchy(), SComponentKind::NoLink);
    QCOMPARE(hierarchyEnd->type(), SComponentKind::NoLink);
    QVERIFY(hierarchyEnd->name().isEmpty());
    // This link was never added to the scenario, so nothing else will delete it.
    delete hierarchyEnd;
}

void TestNetworks::linkInterfacesAndPorts()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *device = addDevice(scenario);
    auto *p1 = addDevice(scenario);
    auto *p2 = addDevice(scenario);
    auto *sw = addSwitch(scenario);
    // A device has one default interface from the start. The first link uses it and later links
    // get new ones, so the number of interfaces follows the number of links without one left over.
    QPointer<SInterface> first = device->defaultInterface();

    auto *l1 = linkUp(scenario, device, p1);
    QCOMPARE(l1->sourceInterface(), first.data());
    auto *l2 = linkUp(scenario, device, p2);
    QVERIFY(l2->sourceInterface() != first.data());
    QCOMPARE(device->links().size(), 2);

    auto *toSwitch = linkUp(scenario, device, sw);
    QCOMPARE(sw->ports().size(), 1);
    QCOMPARE(sw->ports().first()->link(), toSwitch);
    auto *other = linkUp(scenario, p1, sw);
    QCOMPARE(sw->ports().size(), 2);
    // The port goes with its link, and the ports that stay are named again from 0. The port of the
    // second link was made as Port1 and reads Port0 afterwards, so a port's name does not identify
    // it for good.
    scenario->removeLink(toSwitch);
    QCOMPARE(sw->ports().size(), 1);
    QCOMPARE(sw->ports().first()->link(), other);
    QCOMPARE(sw->ports().first()->name(), QStringLiteral("Port0"));
}

void TestNetworks::lastLinkGivesFreshInterface()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *link = linkUp(scenario, a, b);
    // After the removal the old interface is deleted, not readdressed. Pointers to a device's
    // default interface therefore do not outlive its last link, while the device itself is given a
    // new one from the pool.
    QPointer<SInterface> old = a->defaultInterface();
    QVERIFY(old->ipv4Address().startsWith(QLatin1String("190.0.")));
    scenario->removeLink(link);
    QVERIFY(!old);
    QPointer<SInterface> fresh = a->defaultInterface();
    QVERIFY(fresh);
    QVERIFY(fresh->ipv4Address().startsWith(QLatin1String("13.0.0.")));
    QVERIFY(scenario->subnetAddressManager()->usedAddresses().contains(fresh->ipv4Address()));

    // A dying device gets none; the end that lives on still does.
    auto *c = addDevice(scenario);
    auto *d = addDevice(scenario);
    auto *cd = linkUp(scenario, c, d);
    QPointer<SLink3D> watch(cd);
    // The link dies with one of its ends. The other end must still be treated as a living device
    // that has lost its last link and receives a new interface.
    scenario->removeComponent(d);
    QVERIFY(!watch);
    QVERIFY(c->defaultInterface());
}

void TestNetworks::bgpLinks()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *plain = linkUp(scenario, a, b);
    // The last argument tells a link drawn in the editor from one being loaded. A drawn one
    // creates a neighbour entry at both devices, and each entry names the address that the other
    // end has on the plain link between them.
    auto *designed = new SLink3D(a, b, SComponentKind::BgpLink, true);
    scenario->addLink(designed);
    QCOMPARE(a->bgpNeighbors().size(), 1);
    QCOMPARE(b->bgpNeighbors().size(), 1);
    QCOMPARE(a->bgpNeighbors().first()->peerId(), b->id());
    QCOMPARE(a->bgpNeighbors().first()->neighbor(), plain->destinationInterface()->addressText());
    QCOMPARE(b->bgpNeighbors().first()->neighbor(), plain->sourceInterface()->addressText());
    QCOMPARE(parameter(designed, QStringLiteral("SOURCE")), QString::number(a->id()));
    QCOMPARE(parameter(designed, QStringLiteral("DESTINATION")), QString::number(b->id()));
    QCOMPARE(a->bgpLinks().size(), 1);

    // A loaded link adds no neighbour entries, since these come with the loaded parameters. The
    // count stays at 1, while the device now lists two BGP links.
    auto *loaded = new SLink3D(a, b, SComponentKind::BgpLink, false);
    scenario->addLink(loaded);
    QCOMPARE(a->bgpNeighbors().size(), 1);
    // Removing the drawn link clears the entries at both ends even though the second BGP link
    // between the same devices remains.
    scenario->removeLink(designed);
    QCOMPARE(a->bgpNeighbors().size(), 0);
    QCOMPARE(b->bgpNeighbors().size(), 0);
    QCOMPARE(a->bgpLinks().size(), 1);
}

void TestNetworks::addLinkRecords_data()
{
    using K = SComponentKind;
    QTest::addColumn<K>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("hasAddress");
    QTest::addColumn<K>("finalType");
    QTest::addColumn<QString>("propertyType");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<QList<quint32>>("words");
    // The prefix text counts host bits: 8 leaves 24 ones, FFFFFF00. The address is a plain number
    // here, 3232235777, which is 192.168.1.1. The mask goes to word 1 and the address to word 2. A
    // wired record becomes an ordinary link that is attached to both devices.
    QTest::newRow("wired ipv4") << K::WiredLink << "3232235777" << "8" << true << K::Link << "PtPLink" << true
                                << QList<quint32>{0, 0xFFFFFF00u, 3232235777u, 0, 0, 0};
    // 40 host bits are taken modulo 32, which is 8, and give the same mask as the row above. The
    // wireless kind is kept as it is and the link is not attached to its devices.
    QTest::newRow("mask mod 32") << K::WirelessLink << "1" << "40" << true << K::WirelessLink << "" << false
                                 << QList<quint32>{0, 0xFFFFFF00u, 1, 0, 0, 0};
    // An IPv6 address fills words 0 to 3 in the byte order of the machine: the bytes 20 00 00 00
    // read as 00000020 and 00 00 00 05 as 05000000. These rows expect a little-endian layout. The
    // prefix length follows in word 4 as it is.
    QTest::newRow("ipv6") << K::MicrowaveLink << "2000:0:0:1::5" << "64" << true << K::MicrowaveLink << "" << false
                          << QList<quint32>{0x00000020u, 0x01000000u, 0, 0x05000000u, 64, 0};
    QTest::newRow("coverage") << K::CoverageLink << "" << "" << false << K::CoverageLink << "LinkCoverage" << false
                              << QList<quint32>{0, 0, 0, 0, 0, 0};
}

void TestNetworks::addLinkRecords()
{
    QFETCH(SComponentKind, type);
    QFETCH(QString, address);
    QFETCH(QString, prefix);
    QFETCH(bool, hasAddress);
    QFETCH(SComponentKind, finalType);
    QFETCH(QString, propertyType);
    QFETCH(bool, attached);
    QFETCH(QList<quint32>, words);
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    SAddLinkRecord record;
    record.key = 9;
    record.sourceId = quint32(a->id());
    record.destinationId = quint32(b->id());
    record.type = type;
    record.hasAddress = hasAddress;
    record.addressText = address;
    record.prefixText = prefix;
    SLink3D *link = SLink3D::fromAddLinkRecord(record, scenario);
    QVERIFY(link);
    QCOMPARE(link->type(), finalType);
    QCOMPARE(link->runtimeKey(), 9);
    QCOMPARE(link->lineColor(), QColor(Qt::green));
    QVERIFY(link->isPointToPoint());
    // Links made from records are known by their runtime key and not by an id, which stays 0.
    QCOMPARE(link->id(), 0);
    if (!propertyType.isEmpty())
        QCOMPARE(link->propertyType(), propertyType);
    QCOMPARE(a->links().contains(link), attached);
    QCOMPARE(bool(link->destinationInterface()), attached);
    const SLink3D::RuntimeAddress runtime = link->runtimeAddress();
    QCOMPARE(QList<quint32>(runtime.begin(), runtime.end()), words);
    // Adding the link hands it to the scenario, so it is cleaned up with everything else even in
    // the rows where neither device lists it.
    scenario->addLink(link);
}

void TestNetworks::addLinkRecordWithoutNode()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    SAddLinkRecord record;
    record.sourceId = quint32(a->id());
    // No element has this id. The function has to give null and one log message, and it must look
    // up both ends before touching either, or the first device would be left listing a half-made
    // link.
    record.destinationId = 4242;
    const qsizetype before = logSize();
    QVERIFY(!SLink3D::fromAddLinkRecord(record, scenario));
    QCOMPARE(logSince(before).size(), 1);
    QVERIFY(a->links().isEmpty());
}

// A record whose two ends are one device: removing the link leaves the
// device one default interface (the sanitizer build reports any other).
void TestNetworks::selfLinkRecordRemoved()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    SAddLinkRecord record;
    record.sourceId = quint32(a->id());
    record.destinationId = quint32(a->id());
    record.type = SComponentKind::WiredLink;
    SLink3D *link = SLink3D::fromAddLinkRecord(record, scenario);
    QVERIFY(link);
    scenario->addLink(link);
    // Both ends are the same device, which therefore lists the link twice. The removal has to take
    // out both listings and replace the interface only once.
    QCOMPARE(a->links().size(), 2);
    scenario->removeLink(link);
    QVERIFY(a->links().isEmpty());
    QVERIFY(a->defaultInterface());
}

void TestNetworks::backgroundTrafficBackup()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *link = linkUp(scenario, a, b);
    auto *kept = new SBackgroundTraffic;
    link->backgroundTraffic().append(kept);
    // The backup remembers which entries were listed, so that an edit can be undone. `kept` is
    // part of it and stays alive when it is taken off the current list afterwards, as the restore
    // shows.
    link->backupBackgroundTraffic();
    auto *added = new SBackgroundTraffic;
    link->backgroundTraffic().append(added);
    link->removeBackgroundTraffic(kept);
    QCOMPARE(link->backgroundTraffic(), QList<SBackgroundTraffic *>{added});
    // Undo: the saved entry comes back; the added one is not listed.
    link->restoreBackgroundTraffic();
    QCOMPARE(link->backgroundTraffic(), QList<SBackgroundTraffic *>{kept});
    // After the restore the link no longer lists this entry and it was not in the backup either,
    // so the test still owns it.
    delete added;
    link->discardBackgroundTrafficBackup();
    QVERIFY(link->savedBackgroundTraffic().isEmpty());
    QCOMPARE(link->backgroundTraffic(), QList<SBackgroundTraffic *>{kept});

    auto *fault = new SFaults;
    link->faults().append(fault);
    link->backupFaults();
    link->faults().clear();
    link->discardFaultBackup();
    QVERIFY(link->savedFaults().isEmpty());
}

// What a link keeps apart reads the same whether it was ever set or not:
// the lists (read without being made), the line colour in every spec, and
// what a copy takes along.
void TestNetworks::linkKeptApartValues()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    SLink3D *link = linkUp(scenario, a, b);
    // Reading through the const reference picks the const accessors, which must answer with empty
    // lists without setting anything up. The non-const ones hand out a list to be changed.
    const SLink3D &view = *link;
    QVERIFY(view.faults().isEmpty());
    QVERIFY(view.backgroundTraffic().isEmpty());
    // All of these are called on a link that never had faults or traffic, and even with a null
    // entry. They have to be harmless there, since undo code calls them without asking first.
    link->backupFaults();
    link->backupBackgroundTraffic();
    link->restoreBackgroundTraffic();
    link->removeBackgroundTraffic(nullptr);
    link->discardFaultBackup();
    link->discardBackgroundTrafficBackup();
    QVERIFY(view.savedFaults().isEmpty() && view.savedBackgroundTraffic().isEmpty());
    QCOMPARE(link->runtimeAddress(), SLink3D::RuntimeAddress{});
    QCOMPARE(link->lineColor(), QColor(Qt::red));

    // The list mixes plain RGB, partly transparent, HSV, floating-point and invalid colours, and
    // the default red itself. Each is set after another colour, so going back to the default must
    // really replace the one before.
    const QList<QColor> colors{QColor(Qt::green), QColor(10, 20, 30, 40), QColor::fromHsv(120, 200, 100),
                               QColor(Qt::red),   QColor(),              QColor::fromRgbF(1, 0, 0, 0.5f),
                               QColor(Qt::green).toHsv()};
    for (const QColor &color : colors) {
        link->setLineColor(color);
        QCOMPARE(link->lineColor(), color);
        QCOMPARE(link->lineColor().spec(), color.spec());
    }

    const QColor custom = QColor::fromHsv(200, 50, 60);
    link->setLineColor(custom);
    link->setTransient(true);
    link->faults().append(new SFaults);
    link->backgroundTraffic().append(new SBackgroundTraffic);
    // The copy must have fault entries of its own, or both links would delete the same object. Its
    // background traffic has to point to the copy and not to the original.
    SLink3D copy(*link);
    QCOMPARE(copy.lineColor(), custom);
    QVERIFY(copy.isTransient());
    QCOMPARE(copy.faults().size(), 1);
    QVERIFY(copy.faults().first() != view.faults().first());
    QCOMPARE(copy.backgroundTraffic().size(), 1);
    QCOMPARE(copy.backgroundTraffic().first()->link(), &copy);
}

void TestNetworks::dyingSatelliteTakesAllLinks()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *satellite = new SSatellite(0, scenario->rootHierarchy());
    scenario->addNode(satellite);
    QVERIFY(satellite->subnetAddress());
    QCOMPARE(parameter(satellite, QStringLiteral("SUBNET-IP-ADDRESS")), satellite->subnetAddress()->ipv4Address());
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    QPointer<SLink3D> first = linkUp(scenario, satellite, a);
    QPointer<SLink3D> second = linkUp(scenario, satellite, b);
    // Two links were drawn, but the satellite lists just one. Its removal must therefore find the
    // links by looking at the scenario, and the check that both are gone covers exactly the one it
    // does not list.
    QCOMPARE(satellite->links().size(), 1);
    QCOMPARE(first->linkAddress(), satellite->subnetAddress());
    scenario->removeComponent(satellite);
    QVERIFY(!first && !second);
    // A link left without one of its ends would be followed by later walks over the scenario, many
    // of which expect both ends.
    for (SLink3D *link : scenario->links())
        QVERIFY(link->source() && link->destination());
}

// ---- link and subnet parameters -------------------------------------------------

void TestNetworks::linkParameters()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *link = linkUp(scenario, a, b);

    // Setting the protocol on the link passes it on to both interfaces, as a parameter and as the
    // field that decides which address family they show.
    link->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IPv6"), 0));
    QCOMPARE(link->sourceInterface()->networkProtocolField(), QStringLiteral("IPv6"));
    QCOMPARE(parameter(link->destinationInterface(), QStringLiteral("NETWORK-PROTOCOL")), QStringLiteral("IPv6"));
    QCOMPARE(link->networkProtocol(), QStringLiteral("IPv6"));

    // The mask is given with index 3, yet it has to reach the network and both interfaces, where
    // it is read back at index 0.
    link->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.255.252"), 3));
    QCOMPARE(link->linkAddress()->mask(), QStringLiteral("255.255.255.252"));
    QCOMPARE(parameter(link->sourceInterface(), QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.255.252"));
    QCOMPARE(parameter(link->destinationInterface(), QStringLiteral("IP-SUBNET-MASK")),
             QStringLiteral("255.255.255.252"));

    link->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK"), QStringLiteral("NO"), 0));
    QCOMPARE(parameter(link->destinationInterface(), QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK")), QStringLiteral("NO"));

    // Without a scene LINK-PHY-TYPE is only stored.
    link->setVariable(new SModVariableEntry(QStringLiteral("LINK-PHY-TYPE"), QStringLiteral("wireless"), 0));
    QCOMPARE(parameter(link->sourceInterface(), QStringLiteral("DUMMY-INTERFACE-TYPE")), QStringLiteral("LINK-WIRED"));
    QCOMPARE(parameter(link, QStringLiteral("LINK-PHY-TYPE")), QStringLiteral("wireless"));

    // Lower-case keywords are plain parameters.
    const QString mask = link->linkAddress()->mask();
    link->setVariable(new SModVariableEntry(QStringLiteral("ip-subnet-mask"), QStringLiteral("255.0.0.0"), 0));
    QCOMPARE(link->linkAddress()->mask(), mask);

    // Binding a network stores its three parameters and renumbers nothing.
    SSubnetAddress other(QStringLiteral("10.9.0.0"), QStringLiteral("2000:0:0:77:0:0:0:0"));
    SSubnetAddress *own = link->linkAddress();
    const QString before = link->sourceInterface()->ipv4Address();
    // Only the link's own parameters follow the new network. The interfaces keep their addresses
    // until something asks for a renumbering.
    link->setLinkAddress(&other);
    QCOMPARE(parameter(link, QStringLiteral("IP-ADDRESS")), QStringLiteral("10.9.0.0"));
    QCOMPARE(parameter(link, QStringLiteral("IPV6-ADDRESS")), QStringLiteral("2000:0:0:77:0:0:0:0"));
    QCOMPARE(link->sourceInterface()->ipv4Address(), before);
    // `other` is a local variable and ends with this function, while the link lives on until
    // `cleanup`. The link has to be given back its own network before that.
    link->setLinkAddress(own);

    // A link without a network stores the network keywords only.
    auto *bare = new SLink3D(nullptr, nullptr, SComponentKind::Link);
    bare->setVariable(new SModVariableEntry(QStringLiteral("IP-ADDRESS"), QStringLiteral("1.2.3.0"), 0));
    QCOMPARE(parameter(bare, QStringLiteral("IP-ADDRESS")), QStringLiteral("1.2.3.0"));
    QCOMPARE(bare->linkAddressText(), QStringLiteral("No Link Address assigned"));
    delete bare;
}

void TestNetworks::linkAddressTexts_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("text");
    QTest::newRow("IP") << "IP" << "190.0.7.0";
    QTest::newRow("GSM") << "GSM-LAYER3" << "190.0.7.0";
    QTest::newRow("NONE") << "NONE" << "190.0.7.0";
    QTest::newRow("IPv6") << "IPv6" << "2000:0:0:8:0:0:0:0";
    QTest::newRow("DUAL-IP") << "DUAL-IP" << "190.0.7.0, 2000:0:0:8:0:0:0:0";
    QTest::newRow("ATM") << "ATM" << "No Link Address assigned";
    // Protocol names are compared exactly, including upper and lower case. An unknown spelling is
    // treated like ATM and gives the fixed sentence instead of an address.
    QTest::newRow("lower-case ipv6") << "ipv6" << "No Link Address assigned";
}

void TestNetworks::linkAddressTexts()
{
    QFETCH(QString, protocol);
    QFETCH(QString, text);
    SSubnetAddress network(QStringLiteral("190.0.7.0"), QStringLiteral("2000:0:0:8:0:0:0:0"));
    SLink3D link(nullptr, nullptr, SComponentKind::Link);
    link.setLinkAddress(&network);
    link.SAbstractComponent::setNetworkProtocol(protocol);
    QCOMPARE(link.linkAddressText(), text);
    // The Qt property is what generic views read. It must give the same text as the method for
    // each protocol.
    QCOMPARE(link.property("NetworkAddress").toString(), text);
}

void TestNetworks::subnetNamesAndTexts()
{
    SSubnet3D subnet(SComponentKind::WiredSubnet, 0, nullptr);
    QCOMPARE(subnet.subnetAddressText(), QStringLiteral("No Subnet Address Assigned"));
    QCOMPARE(subnet.subnetMaskText(), QStringLiteral("No Subnet Mask Assigned"));
    subnet.setName(QStringLiteral("kept"));
    subnet.setDefaultName();
    QCOMPARE(subnet.name(), QStringLiteral("kept"));

    SSubnetAddress network(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
    // Without a network the default name cannot be formed and the given one stays. Binding a
    // network overwrites it: N8 stands for the 8 host bits of the default mask, followed by the
    // address.
    subnet.setSubnetAddress(&network);
    QCOMPARE(subnet.name(), QStringLiteral("N8-190.0.1.0"));
    QCOMPARE(parameter(&subnet, QStringLiteral("SUBNET-IP-ADDRESS")), QStringLiteral("190.0.1.0"));
    QCOMPARE(parameter(&subnet, QStringLiteral("SUBNET-IP-V6-PREFIX-LENGTH")), QStringLiteral("64"));
    QCOMPARE(subnet.subnetAddressText(), QStringLiteral("190.0.1.0"));
    QCOMPARE(subnet.subnetMaskText(), QStringLiteral("255.255.255.0"));

    subnet.SAbstractComponent::setNetworkProtocol(QStringLiteral("IPv6"));
    QCOMPARE(subnet.defaultNameText(), QStringLiteral("N64-2000:0:0:2:0:0:0:0"));
    subnet.SAbstractComponent::setNetworkProtocol(QStringLiteral("DUAL-IP"));
    // With both families there is no single network to name the subnet by, so the default name is
    // empty, while the address and mask texts list both.
    QCOMPARE(subnet.defaultNameText(), QString());
    QCOMPARE(subnet.subnetAddressText(), QStringLiteral("190.0.1.0, 2000:0:0:2:0:0:0:0"));
    QCOMPARE(subnet.subnetMaskText(), QStringLiteral("255.255.255.0, 64"));
    subnet.SAbstractComponent::setNetworkProtocol(QStringLiteral("ATM"));
    QCOMPARE(subnet.subnetAddressText(), QStringLiteral("No Subnet Address Assigned"));
    QCOMPARE(subnet.property("NetworkAddress").toString(), QStringLiteral("No Subnet Address Assigned"));
    // Without a hierarchy the flag answers.
    QVERIFY(subnet.isDefaultSubnet());
    subnet.setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("mac-link-16"), 0));
    QVERIFY(!subnet.isLink16Subnet());
    subnet.setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0));
    QVERIFY(subnet.isLink16Subnet());
}

void TestNetworks::subnetParameters()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *subnet = addSubnet(scenario);
    QVERIFY(!subnet->isDefaultSubnet());
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    auto *la = linkUp(scenario, a, subnet);
    auto *lb = linkUp(scenario, b, subnet);

    // A change of the mask on the subnet has to spread to every link joined to it and to the
    // interfaces at their far ends, and not only to the network.
    subnet->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"), 0));
    QCOMPARE(subnet->subnetAddress()->mask(), QStringLiteral("255.255.0.0"));
    for (SLink3D *link : {la, lb}) {
        QCOMPARE(parameter(link, QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.0.0"));
        QCOMPARE(parameter(link->sourceInterface(), QStringLiteral("IP-SUBNET-MASK")), QStringLiteral("255.255.0.0"));
    }

    subnet->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IPv6"), 0));
    QCOMPARE(la->sourceInterface()->networkProtocolField(), QStringLiteral("IPv6"));
    QCOMPARE(subnet->networkProtocol(), QStringLiteral("IPv6"));

    subnet->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.1.0.0"), 0));
    QCOMPARE(subnet->subnetAddress()->ipv4Address(), QStringLiteral("10.1.0.0"));
    QCOMPARE(la->sourceInterface()->ipv4Address(), QStringLiteral("10.1.0.1"));
    QCOMPARE(parameter(la, QStringLiteral("IP-ADDRESS")), QStringLiteral("10.1.0.0"));
    // The network keyword counts only in capitals; in lower case it is stored like any other
    // parameter and the network stays. The icon keyword a few lines on, in contrast, works in
    // lower case.
    subnet->setVariable(new SModVariableEntry(QStringLiteral("subnet-ip-address"), QStringLiteral("10.2.0.0"), 0));
    QCOMPARE(subnet->subnetAddress()->ipv4Address(), QStringLiteral("10.1.0.0"));

    subnet->setVariable(new SModVariableEntry(QStringLiteral("gui-node-2d-icon"), QStringLiteral("/x.png"), 0));
    QCOMPARE(subnet->iconPath(), QStringLiteral("/x.png"));
    // The value is a percentage: 150 gives a factor of 1.5. Zero and a text that is no number are
    // ignored, so the factor keeps its last valid value instead of making the subnet vanish.
    for (const auto &[value, factor] : {std::pair{"150", 1.5}, std::pair{"0", 1.5}, std::pair{"big", 1.5}}) {
        subnet->setVariable(new SModVariableEntry(QStringLiteral("GUI-SCALE-FACTOR-3D"), QString::fromLatin1(value), 0));
        QCOMPARE(subnet->scaleFactor(), factor);
    }
}

void TestNetworks::propagationChannelDefault()
{
    S3DVisualizerScenario *scenario = openScenario();
    SConfigGlobal *level = scenario->configGlobal();
    QVERIFY(!level->hasVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")));
    // Building the first wireless subnet gives the scenario one propagation channel, already in
    // the constructor and before the subnet is added. The wired one built after it must not change
    // the number of parameters.
    auto *wireless = new SSubnet3D(SComponentKind::WirelessSubnet, 0, scenario->rootHierarchy());
    QVERIFY(wireless->id() > 0);
    QVERIFY(wireless->modelPath().endsWith(QLatin1String("/gui/icons/3Dmodels/cloud.3ds")));
    QVERIFY(wireless->iconPath().endsWith(QLatin1String("/gui/icons/3Dvisualizer/icons/wireless.png")));
    QCOMPARE(parameter(level, QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")), QStringLiteral("1"));
    QCOMPARE(parameter(level, QStringLiteral("PROPAGATION-CHANNEL-NAME")), QStringLiteral("channel0"));
    const qsizetype count = level->variables().size();
    auto *second = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
    QCOMPARE(level->variables().size(), count);
    scenario->addSubnet(wireless);
    scenario->addSubnet(second);

    S3DVisualizerScenario *loading = openScenario();
    // While a scenario is being loaded the default channel must not be added, because the channels
    // are read along with the rest and would otherwise be mixed with an invented one.
    loading->setInteractive(false);
    auto *read = new SSubnet3D(SComponentKind::WirelessSubnet, 0, loading->rootHierarchy());
    QVERIFY(!loading->configGlobal()->hasVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")));
    loading->addSubnet(read);
    loading->setInteractive(true);
}

// ---- switch ports, link rules, ATM -------------------------------------------------

void TestNetworks::switchPorts()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *sw = addSwitch(scenario);
    QList<SLink3D *> links;
    for (int i = 0; i < 3; ++i)
        links.append(linkUp(scenario, addDevice(scenario), sw));
    QList<SSwitchPort *> ports = sw->ports();
    QCOMPARE(ports.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ports.at(i)->name(), QStringLiteral("Port%1").arg(i));
        // Names count from 0 and identifiers from 1. They start in step and part once a port is
        // removed: the names are renumbered, while the identifiers stay with their ports.
        QCOMPARE(ports.at(i)->portIdentifier(), i + 1);
    }
    scenario->removeLink(links.at(1));
    ports = sw->ports();
    QCOMPARE(ports.size(), 2);
    QCOMPARE(ports.at(0)->name(), QStringLiteral("Port0"));
    QCOMPARE(ports.at(1)->name(), QStringLiteral("Port1"));
    QCOMPARE(ports.at(1)->portIdentifier(), 3);
    // The new port takes the lowest free identifier, 2, and the next name, Port2. Since the ports
    // are listed by identifier it appears between the two older ones, so the names are no longer
    // in list order.
    linkUp(scenario, addDevice(scenario), sw);
    ports = sw->ports();
    QCOMPARE(ports.at(1)->portIdentifier(), 2);
    QCOMPARE(ports.at(1)->name(), QStringLiteral("Port2"));

    // A non-number identifier counts as 0 and sorts first.
    ports.last()->addVariable(QStringLiteral("SWITCH-PORT-IDENTIFIER"), QStringLiteral("abc"));
    QCOMPARE(sw->ports().first()->portIdentifier(), 0);
    QVERIFY(sw->isPortIdentifierFree(3));
    QVERIFY(!sw->isPortIdentifierFree(2));
}

void TestNetworks::linkRules_data()
{
    using K = SComponentKind;
    // The two bool columns set ATM-END-SYSTEM on the end in question. An ATM device that is an end
    // system is linked like an ordinary device, to switches and subnets, while one that is not may
    // only be linked to other ATM devices.
    QTest::addColumn<K>("first");
    QTest::addColumn<K>("second");
    QTest::addColumn<bool>("firstEnd");
    QTest::addColumn<bool>("secondEnd");
    QTest::addColumn<K>("link");
    QTest::newRow("device-hierarchy") << K::Device << K::Hierarchy << false << false << K::NoLink;
    QTest::newRow("device-waypoint") << K::Device << K::Waypoint << false << false << K::NoLink;
    QTest::newRow("device-device") << K::Device << K::Device << false << false << K::Link;
    QTest::newRow("switch-switch") << K::Switch << K::Switch << false << false << K::Link;
    QTest::newRow("wired-switch") << K::WiredSubnet << K::Switch << false << false << K::SubnetLink;
    QTest::newRow("wireless-device") << K::WirelessSubnet << K::Device << false << false << K::WirelessSubnetLink;
    QTest::newRow("wireless-switch") << K::WirelessSubnet << K::Switch << false << false << K::NoLink;
    QTest::newRow("satellite-device") << K::Satellite << K::Device << false << false << K::SatelliteLink;
    QTest::newRow("satellite-switch") << K::Satellite << K::Switch << false << false << K::NoLink;
    QTest::newRow("atm-atm, one end system") << K::AtmDevice << K::AtmDevice << true << false << K::AtmLink;
    QTest::newRow("end system-switch") << K::AtmDevice << K::Switch << true << false << K::Link;
    QTest::newRow("wired-end system") << K::WiredSubnet << K::AtmDevice << false << true << K::SubnetLink;
    QTest::newRow("end system-wireless") << K::AtmDevice << K::WirelessSubnet << true << false << K::WirelessSubnetLink;
    QTest::newRow("atm switch-device") << K::AtmDevice << K::Device << false << false << K::NoLink;
}

void TestNetworks::linkRules()
{
    QFETCH(SComponentKind, first);
    QFETCH(SComponentKind, second);
    QFETCH(bool, firstEnd);
    QFETCH(bool, secondEnd);
    QFETCH(SComponentKind, link);
    S3DVisualizerScenario *scenario = openScenario();
    SNode3D a(0, nullptr);
    SNode3D b(0, nullptr);
    // The nodes are plain devices whose type is overwritten. The rules look at the type and the
    // parameters only, so no real subnets or switches have to be built.
    a.setType(first);
    b.setType(second);
    if (firstEnd)
        a.addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    if (secondEnd)
        b.addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    KelioTest::BoxRecorder recorder;
    QCOMPARE(scenario->isLinkAllowed(&a, &b), link);
    QVERIFY(recorder.boxes().isEmpty());
}

void TestNetworks::atmEndSystem()
{
    S3DVisualizerScenario *scenario = openScenario();
    SATM a(0, nullptr);
    SATM b(0, nullptr);
    QVERIFY(!a.isEndSystem());
    // The value is compared exactly, so `yes` does not make an end system. Both the method and the
    // static function are asked, as they have to agree.
    a.addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("yes"));
    QVERIFY(!a.isEndSystem());
    QVERIFY(!S3DVisualizerScenario::isAtmEndSystem(&a));
    a.addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    b.addVariable(QStringLiteral("ATM-END-SYSTEM"), QStringLiteral("YES"));
    QVERIFY(a.isEndSystem());
    QVERIFY(S3DVisualizerScenario::isAtmEndSystem(&a));

    KelioTest::BoxRecorder recorder;
    // Linking an element to itself is refused silently, and this is checked before the rule about
    // two end systems, which would show a box.
    QCOMPARE(scenario->isLinkAllowed(&a, &a), SComponentKind::NoLink);
    QVERIFY(recorder.boxes().isEmpty());
    QCOMPARE(scenario->isLinkAllowed(&a, &b), SComponentKind::NoLink);
    QCOMPARE(recorder.boxes().size(), 1);
    QCOMPARE(recorder.boxes().first().text, QStringLiteral("Link is not allowed between two ATM End Systems"));
}

void TestNetworks::memberships()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *subnet = addSubnet(scenario);
    auto *other = addSubnet(scenario);
    QList<SNode3D *> devices;
    for (int i = 0; i < 4; ++i)
        devices.append(addDevice(scenario));
    for (int i = 0; i < 3; ++i)
        linkUp(scenario, devices.at(i), subnet);
    linkUp(scenario, devices.at(3), other);
    QVERIFY(subnet->hasMember(devices.at(0)->id()));
    QVERIFY(!subnet->hasMember(devices.at(3)->id()));
    // The first three devices were added one after another and have consecutive ids, so the list
    // is shortened to its first and last id.
    QCOMPARE(subnet->memberListText(),
             QStringLiteral("{%1 thru %2}").arg(devices.at(0)->id()).arg(devices.at(2)->id()));
    QCOMPARE(subnet->property("Membership").toString(), subnet->memberListText());
    // A changed topology is seen by the next question.
    scenario->removeLink(devices.at(0)->links().first());
    QVERIFY(!subnet->hasMember(devices.at(0)->id()));
    // Run-time records answer first.
    SSubnet3D::RuntimeMember record{};
    // The member's id is word 6 of the record. No element has the id 4711, so a positive answer
    // can only come from the record.
    record[6] = 4711;
    other->addRuntimeMember(record);
    QVERIFY(other->hasMember(4711));
}

namespace {
// The member set a walk over every link of the scenario gives a subnet that
// is not the default one.
QSet<int> walkedMembers(S3DVisualizerScenario *scenario, const SSubnet3D *subnet)
{
    auto isHub = [](const SAbstractComponent *c) {
        return c->type() == SComponentKind::WiredSubnet || c->type() == SComponentKind::WirelessSubnet
            || c->type() == SComponentKind::Satellite;
    };
    QSet<int> ids;
    for (SLink3D *link : scenario->links()) {
        SAbstractComponent *source = link->source();
        SAbstractComponent *destination = link->destination();
        if (!source || !destination)
            continue;
        if (isHub(source)) {
            if (source == subnet)
                ids.insert(destination->id());
        } else if (destination == subnet) {
            ids.insert(source->id());
        }
    }
    return ids;
}

// Node, name and index of every interface in one list, so that two moments can be compared in
// full, including the order.
QStringList interfaceNames(S3DVisualizerScenario *scenario)
{
    QStringList names;
    for (SNode3D *node : scenario->nodes()) {
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces))
            names.append(QStringLiteral("%1:%2:%3").arg(node->id()).arg(interface->name()).arg(interface->index()));
    }
    return names;
}

// An empty list gives null without drawing a number. Two runs stay in step only as long as their
// lists are empty at the same moments and have the same lengths.
template<typename T>
T *pick(QRandomGenerator &random, const QList<T *> &list)
{
    return list.isEmpty() ? nullptr : list.at(random.bounded(int(list.size())));
}

// Leaves out the placeholder links to the hidden subnet. They come and go as a result of other
// edits and are not something a user could select and delete.
QList<SLink3D *> realLinks(S3DVisualizerScenario *scenario)
{
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    QList<SLink3D *> links;
    for (SLink3D *link : scenario->links())
        if (link->source() != hidden && link->destination() != hidden)
            links.append(link);
    return links;
}

// Everything a pool renumbering decides, read as the writer reads it.
QStringList addressSnapshot(S3DVisualizerScenario *scenario)
{
    // The registry is rebuilt first so that interface names and indexes are settled before they
    // are read. The used addresses are sorted because their set has no order of its own.
    scenario->rebuildInterfaceRegistry();
    QStringList lines;
    for (SNode3D *node : scenario->nodes()) {
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces))
            lines.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                             .arg(node->id())
                             .arg(interface->name(), interface->ipv4Address(), interface->ipv6Address(),
                                  interface->assignedIpv4Address(), parameter(interface, QStringLiteral("IP-ADDRESS")),
                                  parameter(interface, QStringLiteral("IPV6-ADDRESS")),
                                  parameter(interface, QStringLiteral("IP-SUBNET-MASK"))));
    }
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    QStringList used = manager->usedAddresses().texts();
    used.sort();
    lines.append(QStringLiteral("used ") + used.join(u' '));
    QStringList pool;
    for (SAbstractPoint *member : manager->poolNetwork()->members())
        pool.append(QString::number(member->id()));
    lines.append(QStringLiteral("pool ") + pool.join(u' ') + QLatin1Char(' ') + manager->poolNetwork()->mask());
    return lines;
}
} // namespace

void TestNetworks::membershipRefreshMatchesFullWalk_data()
{
    QTest::addColumn<quint32>("seed");
    // A star draws every link from the first device, which so gathers, and
    // loses, links towards many subnets and devices at once.
    QTest::addColumn<bool>("star");
    // Ids counted on from here: the records of ids past 65535 are kept
    // apart from those of smaller ones, and a scenario holds both.
    QTest::addColumn<int>("idsAfter");
    for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false << 0;
    for (quint32 seed : {5u, 314u})
        QTest::newRow(qPrintable(QStringLiteral("star, seed %1").arg(seed))) << seed << true << 0;
    // Starting at 65500, a few dozen further ids are enough to cross 65535 within the run, so that
    // both kinds of records are in use at the same time.
    for (quint32 seed : {11u, 808u})
        QTest::newRow(qPrintable(QStringLiteral("ids across 65535, seed %1").arg(seed))) << seed << false << 65500;
}

void TestNetworks::membershipRefreshMatchesFullWalk()
{
    // Seeded edits as the canvas makes them; every few steps the sets the
    // refresh after each change kept are compared with a walk of everything.
    QFETCH(quint32, seed);
    QFETCH(bool, star);
    QFETCH(int, idsAfter);
    QRandomGenerator random(seed);
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    QList<SSubnet3D *> subnets;
    int mostDeviceLinks = 0;
    for (int step = 0; step < 160; ++step) {
        if (idsAfter > 0 && step == 20)
            scenario->raiseHighestNodeId(idsAfter);
        // Collected anew on each step, since earlier steps may have deleted devices and kept
        // pointers would be invalid.
        QList<SNode3D *> devices;
        for (SNode3D *node : scenario->nodes())
            if (node->type() == SComponentKind::Device)
                devices.append(node);
        const int op = random.bounded(10);
        // With fewer than three devices the step adds one whatever was drawn, so the branches
        // below always have devices to pick from. A draw of 4 before there is any subnet falls
        // through to linking two devices.
        if (op < 3 || devices.size() < 3) {
            SNode3D *device = addDevice(scenario);
            manager->attachToPointToPointSubnet(device);
        } else if (op == 3 && subnets.size() < 4) {
            subnets.append(addSubnet(scenario, random.bounded(2) ? SComponentKind::WiredSubnet
                                                                 : SComponentKind::WirelessSubnet));
        } else if ((op == 3 || op == 4) && !subnets.isEmpty()) {
            linkUp(scenario, star ? devices.first() : pick(random, devices), pick(random, subnets));
        } else if (op <= 6) {
            SNode3D *a = star ? devices.first() : pick(random, devices);
            SNode3D *b = pick(random, devices);
            if (a != b)
                linkUp(scenario, a, b);
        } else if (op <= 8) {
            if (SLink3D *link = pick(random, realLinks(scenario)))
                scenario->removeComponent(link);
        } else {
            scenario->removeComponent(pick(random, devices));
        }
        // A removal hands every device left without a link to the default
        // subnet.
        for (SNode3D *node : scenario->nodes())
            if (node->type() == SComponentKind::Device) {
                QVERIFY(!node->links().isEmpty());
                mostDeviceLinks = qMax(mostDeviceLinks, int(node->links().size()));
            }
        // Compared on every third step only, so that several changes pile up in between, as they
        // do in real editing.
        if (step % 3 != 2)
            continue;
        for (SSubnet3D *subnet : std::as_const(subnets)) {
            const QSet<int> walked = walkedMembers(scenario, subnet);
            // The text is read before the set, so it has to be up to date by itself and cannot
            // profit from a refresh caused by the other question.
            QCOMPARE(subnet->memberListText(),
                     QLatin1Char('{') + SSubnet3D::formatMemberList(walked.values()) + QLatin1Char('}'));
            QCOMPARE(subnet->memberIds(), walked);
        }
        // A freed network is listed once and is not in use.
        const QList<SSubnetAddress *> &freed = manager->freeNetworks();
        // Turning the list into a set drops repeats, so equal sizes mean that no network is on the
        // list twice. A network listed twice could be given out twice.
        QCOMPARE(QSet<SSubnetAddress *>(freed.begin(), freed.end()).size(), freed.size());
        for (SSubnetAddress *network : freed)
            QVERIFY(!manager->activeNetworks().contains(network));
        // The active list is in activation order with each network once;
        // every real link's network is on it.
        const QList<SSubnetAddress *> &active = manager->activeNetworks();
        QVERIFY(!active.contains(nullptr));
        QCOMPARE(QSet<SSubnetAddress *>(active.begin(), active.end()).size(), active.size());
        for (SLink3D *link : realLinks(scenario))
            QVERIFY(!link->linkAddress() || active.contains(link->linkAddress()));
        // The hidden subnet is compared with its own recalculation instead of the walk.
        // Recalculating must find the same members and must not create or drop a link, which an
        // outdated set would cause.
        SSubnet3D *hidden = manager->existingPointToPointSubnet();
        const QSet<int> kept = hidden->memberIds();
        const qsizetype links = scenario->links().size();
        hidden->updateMembers();
        QCOMPARE(kept, hidden->memberIds());
        QCOMPARE(scenario->links().size(), links);
        // Taken before the full refresh and compared after it. The refresh may not change
        // anything, neither the registered interfaces and their order nor any name or index.
        const QList<SAbstractComponent *> registered = scenario->componentsOfType(SComponentKind::Interface);
        const QStringList names = interfaceNames(scenario);
        scenario->refreshMemberships();
        scenario->rebuildInterfaceRegistry();
        QCOMPARE(registered, scenario->componentsOfType(SComponentKind::Interface));
        QCOMPARE(names, interfaceNames(scenario));
    }
    // Guards the test itself: without several links on one device the star rows would pass without
    // having tried what they are for.
    if (star)
        QVERIFY2(mostDeviceLinks >= 4, "the star never linked one device across several networks");
}

void TestNetworks::parameterListFindsFirstPair_data()
{
    // Short lists are scanned, long ones looked up in their index, whose
    // places must follow a removal ahead of the pair.
    QTest::addColumn<int>("fillers");
    QTest::newRow("scanned") << 3;
    QTest::newRow("indexed") << 40;
}

void TestNetworks::parameterListFindsFirstPair()
{
    QFETCH(int, fillers);
    SModVariables list;
    list.addVariable(QStringLiteral("LEAD"), QStringLiteral("x"));
    for (int i = 0; i < fillers; ++i)
        list.addVariable(QStringLiteral("FILLER-%1").arg(i), QStringLiteral("f"));
    list.addVariable(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"));
    list.addVariable(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.255.0"), 1);
    // Removing the very first entry moves all others up by one. The mask stood at position
    // `fillers` + 1 behind LEAD and the fillers, and has to be found at `fillers` now.
    list.removeVariable(QStringLiteral("LEAD"));
    // Moving the second pair onto index 0 leaves two entries of one pair:
    // every reader of the list reads the first of them.
    SModVariableEntry *second = list.variables().last();
    // This goes past `addVariable`, which would have replaced the existing entry, and so makes a
    // true double. The index must keep pointing to the earlier entry and not to the one changed
    // last.
    list.setEntryIndex(second, 0);
    QString held;
    QVERIFY(list.getVariable(QStringLiteral("IP-SUBNET-MASK"), 0, held));
    QCOMPARE(held, QStringLiteral("255.255.0.0"));
    QCOMPARE(list.positionOf(QStringLiteral("IP-SUBNET-MASK"), 0), qsizetype(fillers));
    QCOMPARE(list.positionOf(QStringLiteral("FILLER-0"), 0), qsizetype(0));
    QCOMPARE(list.positionOf(QStringLiteral("LEAD"), 0), qsizetype(-1));
}

void TestNetworks::typeRegistryKeepsOrderThroughRemovals()
{
    // Removals leave holes that are squeezed out once they make up half a
    // list; every element must still be found in its place afterwards, or
    // a later removal would leave it listed.
    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> kept;
    QList<SNode3D *> all;
    for (int i = 0; i < 60; ++i)
        all.append(addDevice(scenario));
    // Each round starts with 60 devices, removes 40 and adds 40 new ones. The removals pass the
    // half mark in every round, and the additions must line up behind the survivors after the
    // squeeze. The kept third shifts by one per round.
    for (int round = 0; round < 3; ++round) {
        kept.clear();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i % 3 == round % 3)
                kept.append(all.at(i));
            else
                scenario->removeComponent(all.at(i));
        }
        QList<SAbstractComponent *> expected(kept.begin(), kept.end());
        QCOMPARE(scenario->componentsOfType(SComponentKind::Device), expected);
        for (int i = 0; i < 40; ++i)
            kept.append(addDevice(scenario));
        expected = QList<SAbstractComponent *>(kept.begin(), kept.end());
        QCOMPARE(scenario->componentsOfType(SComponentKind::Device), expected);
        all = kept;
    }
}

void TestNetworks::heldBackPoolNumberingMatchesFull_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("devices");
    QTest::newRow("small pool") << 3u << 40;
    QTest::newRow("mixed edits") << 17u << 120;
    // Past 254 members the pool's mask widens while members are held back.
    QTest::newRow("mask widens") << 5u << 300;
}

void TestNetworks::heldBackPoolNumberingMatchesFull()
{
    // The same seeded edits of unlinked devices twice: once with the pool
    // moving its members down as they leave, once renumbering in full every
    // time. Everything read afterwards must be the same.
    QFETCH(quint32, seed);
    QFETCH(int, devices);
    auto run = [seed, devices](bool dense) {
        // The switch is static and applies to every network, so it is set before the scenario is
        // opened and put back to its normal value at the end of the run.
        SSubnetAddress::setDenseNumberingAllowed(dense);
        // Created inside the run, so both runs start from the same seed. They make the same edits
        // as long as the pool and the links have the same order in each, and the comparison at the
        // end covers that too.
        QRandomGenerator random(seed);
        const qsizetype logStart = logSize();
        S3DVisualizerScenario *scenario = openScenario();
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        auto *wired = addSubnet(scenario);
        wired->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"), 0));
        wired->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.0.0.0"), 0));
        QStringList snapshots;
        for (int i = 0; i < devices; ++i)
            addDevice(scenario);
        for (int step = 0; step < devices; ++step) {
            // Taken from the pool's member list and not from a list of the test's own, so the
            // choice of device also depends on the order in which the pool keeps its members.
            QList<SNode3D *> pool;
            for (SAbstractPoint *member : manager->poolNetwork()->members())
                if (auto *device = qobject_cast<SNode3D *>(member))
                    pool.append(device);
            const int op = random.bounded(12);
            if (op < 5 && !pool.isEmpty()) {
                auto *link = new SLink3D(pick(random, pool), wired, SComponentKind::NoLink);
                manager->assignLinkAddress(link);
                scenario->addLink(link, true);
            } else if (op < 7 && pool.size() > 1) {
                // Both picks are drawn before they are compared. An equal pair skips the edit but
                // uses up the same two numbers in either run.
                SNode3D *a = pick(random, pool);
                SNode3D *b = pick(random, pool);
                if (a != b) {
                    auto *link = new SLink3D(a, b, SComponentKind::NoLink);
                    manager->assignLinkAddress(link);
                    scenario->addLink(link, true);
                }
            } else if (op < 8) {
                if (SLink3D *link = pick(random, realLinks(scenario)))
                    scenario->removeLink(link);
            } else if (op < 9 && !pool.isEmpty()) {
                scenario->removeComponent(pick(random, pool));
            } else if (op < 10 && !pool.isEmpty()) {
                // A reader in the middle sees what the full renumbering gave.
                SNode3D *device = pick(random, pool);
                snapshots.append(device->defaultInterface()->ipv4Address());
            } else {
                addDevice(scenario);
            }
            // One snapshot in the middle and one at the end. Reading settles every address that
            // was held back, so a snapshot after each step would leave nothing held back to test.
            if (step == devices / 2)
                snapshots += addressSnapshot(scenario);
        }
        snapshots += addressSnapshot(scenario);
        snapshots += logSince(logStart);
        // The scenario is closed while the switch still has the value of this run, so closing is
        // done in the same mode as the editing.
        closeAll();
        SSubnetAddress::setDenseNumberingAllowed(true);
        return snapshots;
    };
    const QStringList full = run(false);
    const QStringList heldBack = run(true);
    // The sizes are compared first because the loop reads both lists by the same index. Comparing
    // line by line then names the first difference instead of two long lists.
    QCOMPARE(heldBack.size(), full.size());
    for (qsizetype i = 0; i < full.size(); ++i)
        QCOMPARE(heldBack.at(i), full.at(i));
}

void TestNetworks::fullSubnetRefusesJoinsBeforeLinking()
{
    // Devices joined from the canvas to a subnet whose network holds six
    // hosts and cannot widen: once refused before their links are built,
    // once by the links' address assignment. The boxes, the log, the joined
    // devices' addresses and every device's links are the same either way;
    // refused before, a device on its placeholder link keeps that link and
    // its address. A linked pair in the selection merges networks and is
    // left to the link.
    struct Outcome
    {
        QStringList seen;
        quint64 topologyChanges = 0;
        int keptPlaceholders = 0;
    };
    auto run = [](bool early) {
        // The early refusal can be switched off, so the same action can be run both ways. Like the
        // numbering switch it is static and has to be put back before the run ends.
        SSubnetAddressManager::setEarlyRefusalAllowed(early);
        KelioTest::BoxRecorder recorder;
        const qsizetype logStart = logSize();
        S3DVisualizerScenario *scenario = openScenario();
        QWidget window;
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 1000, 1000);
        root->setSplitView(&window);
        auto *wired = addSubnet(scenario);
        wired->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.255.248"), 0));
        wired->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("190.0.7.8"), 0));
        // Some devices hang on the hidden subnet, the others wait for it;
        // the seventh is refused while the ninth still waits.
        QList<SNode3D *> devices;
        for (int i = 0; i < 12; ++i) {
            SNode3D *device = addDevice(scenario);
            device->setDisplayPosition(10 * i, 0, 0);
            // Devices 1, 3, 5, 6, 7, 9 and 11 by index get a placeholder link, and the others stay
            // in the pool. The six hosts go to indexes 0 to 5, so among the refused are both
            // kinds.
            if (i % 2 == 1 || i == 6)
                scenario->subnetAddressManager()->attachToPointToPointSubnet(device);
            devices.append(device);
        }
        linkUp(scenario, devices.at(9), devices.at(10));
        root->createScene();
        S3DScene *scene = root->scene();
        scene->slotSelectAll();
        scenario->guiStates()->setRunState(1);
        QList<QPointer<SLink3D>> placeholders;
        QStringList addresses;
        for (SNode3D *device : std::as_const(devices)) {
            // For indexes 9 and 10 the first link is the one between them, not a placeholder. It
            // survives in both runs, and that is where the two come from that are counted even
            // without the early refusal.
            placeholders.append(device->links().isEmpty() ? nullptr : device->links().first());
            addresses.append(device->defaultInterface()->ipv4Address());
        }
        const quint64 topologyBefore = scenario->topologyVersion();
        scene->slotLinkNodesToSubnets(wired);

        Outcome outcome;
        // A link built and torn down again changes the topology more.
        outcome.topologyChanges = scenario->topologyVersion() - topologyBefore;
        SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
        QList<int> members(wired->memberIds().cbegin(), wired->memberIds().cend());
        std::sort(members.begin(), members.end());
        for (qsizetype i = 0; i < devices.size(); ++i) {
            SNode3D *device = devices.at(i);
            QStringList ends;
            for (SLink3D *link : device->links()) {
                SAbstractComponent *other = link->source() == device ? link->destination() : link->source();
                ends.append(other == hidden ? QStringLiteral("placeholder") : QString::number(other->id()));
            }
            const QString address = device->defaultInterface()->ipv4Address();
            // The address is noted only for devices that joined. For the refused ones it may
            // differ between the runs, because a placeholder that was torn down and made again can
            // come with another address.
            outcome.seen.append(QStringLiteral("%1 %2 links %3").arg(device->id()).arg(ends.join(u' '),
                                members.contains(device->id()) ? address : QString()));
            if (placeholders.at(i) && device->links() == QList<SLink3D *>{placeholders.at(i).data()}
                && address == addresses.at(i))
                ++outcome.keptPlaceholders;
        }
        for (const KelioTest::ShownBox &box : recorder.boxes())
            outcome.seen.append(box.title + QLatin1Char('|') + box.text);
        outcome.seen += logSince(logStart);
        // The window is a local variable, so the hierarchy has to let go of it before it is
        // destroyed. The scenario is closed after that.
        root->setSplitView(nullptr);
        closeAll();
        SSubnetAddressManager::setEarlyRefusalAllowed(true);
        return outcome;
    };
    const Outcome built = run(false);
    const Outcome early = run(true);
    QVERIFY(early.topologyChanges < built.topologyChanges);
    // The placeholders of the refused seventh, eighth and twelfth devices;
    // the pair's own link is the other two.
    QCOMPARE(built.keptPlaceholders, 2);
    QCOMPARE(early.keptPlaceholders, 5);
    const QString refusal = QStringLiteral("Kelio|<b>Information: </b>Number of nodes that can attached to network "
                                           "<b>[ 190.0.7.8 ]</b> reached to its maximum limit 6, cannot create link.");
    // Twelve devices and six hosts make six refusals. Only the entries from message boxes start
    // with the title and a bar, so the same sentences from the log are not counted here.
    QCOMPARE(built.seen.count(refusal), 6);
    QCOMPARE(early.seen.size(), built.seen.size());
    for (qsizetype i = 0; i < built.seen.size(); ++i)
        QCOMPARE(early.seen.at(i), built.seen.at(i));
}

void TestNetworks::removedSwitchTakesItsPorts()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSwitch3D *sw = addSwitch(scenario);
    SNode3D *a = addDevice(scenario);
    SNode3D *b = addDevice(scenario);
    linkUp(scenario, sw, a);
    linkUp(scenario, sw, b);
    // Guarded pointers, since the ports are to be checked after the switch is deleted and plain
    // ones could no longer be looked at.
    QList<QPointer<SSwitchPort>> ports;
    for (SSwitchPort *port : sw->ports())
        ports.append(port);
    QCOMPARE(ports.size(), 2);
    // The links outlive the switch's own part of the object, so they can no
    // longer tell it is a switch: the switch must not leave its ports behind.
    scenario->removeSwitch(sw);
    for (const QPointer<SSwitchPort> &port : std::as_const(ports))
        QVERIFY(port.isNull());
}

void TestNetworks::leavingPoolDevicesMatchFullNumbering()
{
    // Pool devices leaving by a link: to a subnet with room, to a full one
    // that cannot widen (the link is refused by its address assignment), to
    // each other, and first ones of the pool after others moved down. With
    // the pool moving members down as they leave, and renumbering in full,
    // every interface parameter, in its order, and the used set match.
    auto run = [](bool dense) {
        SSubnetAddress::setDenseNumberingAllowed(dense);
        KelioTest::BoxRecorder recorder;
        const qsizetype logStart = logSize();
        S3DVisualizerScenario *scenario = openScenario();
        auto *roomy = addSubnet(scenario);
        roomy->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.0.0"), 0));
        roomy->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("10.0.0.0"), 0));
        auto *full = addSubnet(scenario);
        full->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), QStringLiteral("255.255.255.252"), 0));
        full->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("190.0.7.4"), 0));
        QList<SNode3D *> devices;
        for (int i = 0; i < 16; ++i)
            devices.append(addDevice(scenario));
        // Indexes 5, 2 and 8 have a remainder of 2 and go to the full subnet, in that order, so 8
        // is the one refused, at the very end. The others go to the roomy one. Starting with 0 and
        // 1 takes the first members out of the pool, which moves all the rest down.
        const int order[] = {0, 1, 5, 2, 3, 4, 9, 15, 8};
        for (int i : order)
            linkUp(scenario, devices.at(i), i % 3 == 2 ? static_cast<SAbstractPoint *>(full) : roomy);
        linkUp(scenario, devices.at(6), devices.at(7));
        linkUp(scenario, devices.at(10), devices.at(14));
        // Members still in the pool show theirs once read; the parameters
        // are read raw below.
        scenario->subnetAddressManager()->poolNetwork()->settleMemberAddresses();
        QStringList seen;
        for (SNode3D *device : std::as_const(devices)) {
            QList<SInterface *> interfaces;
            device->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces)) {
                QStringList parameters;
                // The entries are read straight from the list and not through a reader by keyword,
                // so a parameter in another place or an additional one counts as a difference too.
                for (const SModVariableEntry *entry : interface->variables())
                    parameters.append(entry->keyword + u'=' + entry->value);
                seen.append(QString::number(device->id()) + u' ' + parameters.join(u' '));
            }
        }
        seen += addressSnapshot(scenario);
        seen += logSince(logStart);
        closeAll();
        SSubnetAddress::setDenseNumberingAllowed(true);
        return seen;
    };
    const QStringList renumbered = run(false);
    const QStringList moved = run(true);
    // Makes sure that the refusal really took place. If the full subnet had let the third device
    // in, the two runs would still agree and the case would go untested.
    QVERIFY(renumbered.join(u'\n').contains(QStringLiteral("cannot create link")));
    QCOMPARE(moved, renumbered);
}

// Supplies the `main` function and, with the widgets module in use, a `QApplication`, which the
// tests need for message boxes and windows. The include after it is the generated meta-object code
// that a class with Q_OBJECT needs when it is declared in a source file and not in a header.
QTEST_MAIN(TestNetworks)
#include "tst_networks.moc"
