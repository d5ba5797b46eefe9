// Multicast groups: address proposals, the ".member" writer and its round
// trip through the reader, memberships the writer leaves out, the upkeep
// when nodes and interfaces go, and the file in a scenario save.

#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using Membership = SMulticastMembership;

namespace {

// A file that cannot be opened gives "<missing>", so a comparison can tell an absent file from an
// empty one, which gives an empty string.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Nodes 1 - 2 - 3 on two links (IPv4), node 3 at IGMP version 3; node 4
// alone with one IPv6 interface of its own.
struct Scenario
{
    // Members are initialized in declaration order, so the scenario and the nodes must stay above
    // the links: link() already uses them while l12 and l23 are being built.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SNode3D *n1 = KelioTest::addDevice(scenario);
    SNode3D *n2 = KelioTest::addDevice(scenario);
    SNode3D *n3 = KelioTest::addDevice(scenario);
    SLink3D *l12 = link(n1, n2);
    SLink3D *l23 = link(n2, n3);

    // The body runs after the member initializers, so both links already have their addresses when
    // the protocol and the IGMP version are set.
    Scenario()
    {
        scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
        n3->addVariable(QStringLiteral("IGMP-VERSION"), QStringLiteral("3"), 0);
    }
    // A failing QCOMPARE or QVERIFY returns from the test function at once; closing in the
    // destructor covers that way out too, so the next test does not start with this scenario open.
    ~Scenario() { KelioTest::closeAll(); }
    // The order of the arguments matters: a becomes the source end and b the destination end, and
    // address() picks between them. The link gets its addresses before it joins the scenario.
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b)
    {
        auto *l = new SLink3D(a, b, SComponentKind::Link);
        scenario->subnetAddressManager()->assignLinkAddress(l);
        scenario->addLink(l);
        return l;
    }
    // With source true this is the address at the end passed first to link(): address(l12, true)
    // belongs to node 1, address(l12, false) to node 2.
    QString address(SLink3D *l, bool source) const
    {
        return (source ? l->sourceInterface() : l->destinationInterface())->addressText();
    }
    QString id(SNode3D *n) const { return QString::number(n->id()); }
};

// Builds a version-2 membership of a whole node. The constructor takes both times first, then node
// and interface, then both units, and last version, filter mode and sources. Most of these are
// strings, so swapped arguments still compile. Version 2 has no use for a filter, hence the
// unselected filter text and the empty sources.
Membership node2(const QString &id, double join, const QString &joinUnit, double leave, const QString &leaveUnit)
{
    return Membership(join, leave, id, QStringLiteral("All Interfaces"), joinUnit, leaveUnit, QStringLiteral("2"),
                      QStringLiteral("Select Filter Mode"), QString());
}

// Flattens a table to one line per membership, in the order of keys(), so two tables can be
// compared as text and a failure shows the difference. A group without memberships gives no line.
// Times are printed with 17 significant digits, enough to tell any two doubles apart, and an empty
// version counts as "2", so both spellings of version 2 compare equal.
QString describe(const SMulticastGroupTable &table)
{
    QStringList out;
    for (const QString &group : table.keys())
        for (const Membership &m : table.value(group))
            out.append(QStringLiteral("%1|%2|%3|%4 %5|%6 %7|%8|%9|%10")
                           .arg(group, m.nodeId, m.interfaceAddress)
                           .arg(m.joinTime, 0, 'g', 17)
                           .arg(m.joinUnit)
                           .arg(m.leaveTime, 0, 'g', 17)
                           .arg(m.leaveUnit, m.igmpVersion.isEmpty() ? QStringLiteral("2") : m.igmpVersion,
                                m.filterMode, m.sources));
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs initTestCase() first and then the test slots in declaration order; a slot ending in
// _data supplies the rows for the slot of the same name. The application object, its batch mode
// and its error log outlive a single test, so tests restore the mode they change and look at the
// newest log entries instead of expecting an empty log.
class TestMulticast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void proposals_data();
    void proposals();
    void writeAndReadBack();
    void leftOut_data();
    void leftOut();
    void lineFormFollowsScenario();
    void interfaceAddressesOfFamily();
    void removeNodeAndInterface();
    void saveWritesMemberFile();
    void saveRefreshesFirst();
    void demoScenarioSavesSameMemberFile();
};

void TestMulticast::initTestCase()
{
    // In batch mode messages go to the error log. A message box would wait for a click and stall
    // an unattended run.
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    SFileIOHandler::setStatusSink([](const QString &) {});
}

void TestMulticast::proposals_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    const QString ff12 = QStringLiteral("ff12:0000:0000:0000:0000:0000:0000:");
    QTest::newRow("v4 first") << false << "" << QStringList{} << "224.000.001.000" << "";
    QTest::newRow("v4 second") << false << "" << QStringList{"224.000.001.000"} << "224.000.001.001" << "";
    // The search must not depend on the order of the list: with .000, .001 and .002 taken, the
    // answer is .003 even though the lowest address is listed last.
    QTest::newRow("v4 listed backwards")
        << false << "" << QStringList{"224.000.001.002", "224.000.001.001", "224.000.001.000"} << "224.000.001.003" << "";
    // The lowest gap wins, not the address after the highest one: .000 and .002 are taken, so .001
    // is proposed.
    QTest::newRow("v4 freed reused") << false << "" << QStringList{"224.000.001.000", "224.000.001.002"}
                                     << "224.000.001.001" << "";
    // Both addresses from the start to the top of the IPv4 multicast range are taken. The search
    // does not wrap round to lower addresses, and the text keeps its start value.
    QTest::newRow("v4 none left") << false << "239.255.255.254" << QStringList{"239.255.255.254", "239.255.255.255"}
                                  << "239.255.255.254" << "No more IPV4 multicast group address left to add";
    QStringList many;
    // Fills the last hextet with 0000 to 00ff in four-digit lower-case hex, so the next free
    // address, 0100, needs a carry beyond the lowest byte.
    for (int i = 0; i < 256; ++i)
        many.append(ff12 + QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')));
    QTest::newRow("v6 first") << true << "" << QStringList{} << ff12 + "0000" << "";
    QTest::newRow("v6 case ignored") << true << "" << QStringList{"FF12:0000:0000:0000:0000:0000:0000:0000"}
                                     << ff12 + "0001" << "";
    QTest::newRow("v6 past 256") << true << "" << many << ff12 + "0100" << "";
    // "ff12::" and the fully written address are the same group, so a comparison of plain text
    // would wrongly propose ...:0000 again.
    QTest::newRow("v6 short form listed") << true << "" << QStringList{"ff12::"} << ff12 + "0001" << "";
    // Adding one to ff12:ffff:... carries into the scope digit and gives ff13::, which is passed
    // over; the first address accepted is ff14::.
    QTest::newRow("v6 steps past invalid scope")
        << true << "ff12:ffff:ffff:ffff:ffff:ffff:ffff:ffff" << QStringList{"ff12:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}
        << "ff14:0000:0000:0000:0000:0000:0000:0000" << "";
    // Here the carry runs through scope into flags: after ff0e come ff0f and ff10, both passed
    // over, and the proposal is the first address under ff11.
    QTest::newRow("v6 flags step") << true << "ff0e:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
                                   << QStringList{"ff0e:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}
                                   << "ff11:0000:0000:0000:0000:0000:0000:0000" << "";
    // The last usable prefix is fffe, so with its highest address taken nothing follows. As for
    // IPv4, the text stays at the start value.
    QTest::newRow("v6 none left") << true << "fffe:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
                                  << QStringList{"fffe:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}
                                  << "fffe:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
                                  << "No more IPV6 multicast group address left to add";
}

void TestMulticast::proposals()
{
    QFETCH(bool, ipv6);
    QFETCH(QString, start);
    QFETCH(QStringList, groups);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    KelioTest::BoxRecorder boxes;
    // The message has to reach a box for the recorder to see it, so batch mode is off just for the
    // search.
    SVisualizerApp::instance()->gui()->setBatchMode(false);
    SMulticast editor;
    editor.setGroupAddresses(groups);
    // The text is both input and output: it carries the start address in and the proposal out.
    QString text = start;
    const bool found = ipv6 ? editor.nextIpv6GroupAddress(text) : editor.nextIpv4GroupAddress(text);
    // Back on before the first check, because a failing QCOMPARE returns at once and would leave
    // batch mode off for the tests that follow.
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    QCOMPARE(found, message.isEmpty());
    QCOMPARE(text, expected);
    QCOMPARE(boxes.boxes().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(boxes.boxes().first().text, message);
}

void TestMulticast::writeAndReadBack()
{
    Scenario s;
    const QString a1 = s.address(s.l12, true);
    // The values probe the number format as well as the layout. 1234567 must not become
    // 1.23457e+06, which six significant digits would give, while 1e-7 is expected as 1e-07. The
    // third membership names an interface, so its line starts with the address a1 instead of a
    // node id. The version-3 one has no leave time in its line; filter mode and sources take that
    // place.
    SMulticastGroupTable table;
    // Group order is insertion order, not hash order.
    table.insert(QStringLiteral("239.000.000.009"),
                 {node2(s.id(s.n1), 1234567, "seconds", 0, "seconds"),
                  node2(s.id(s.n2), 0.5, "milli-seconds", 2.25, "days"),
                  Membership(1e-7, 3, s.id(s.n1), a1, "nano-seconds", "hours", "2", "Select Filter Mode", "")});
    table.insert(QStringLiteral("225.001.002.003"),
                 {node2(s.id(s.n1), 10, "seconds", 100, "seconds"),
                  Membership(30, 0, s.id(s.n3), "All Interfaces", "minutes", "seconds", "3", "INCLUDE", "1 2 ")});
    table.insert(QStringLiteral("224.000.001.000"), {});
    s.scenario->setMulticastGroupTable(table);
    SMulticast editor;
    editor.setScenario(s.scenario);
    QStringList errors;
    QStringList warnings;
    const QString text = editor.memberFileText(errors, warnings);
    QCOMPARE(errors, QStringList());
    QCOMPARE(warnings, QStringList());
    const QString expected = QStringLiteral("%1 239.000.000.009 1234567S 0S \n"
                                            "%2 239.000.000.009 0.5MS 2.25D \n"
                                            "%3 239.000.000.009 1e-07NS 3H \n"
                                            "%1 225.001.002.003 10S 100S \n"
                                            "%4 225.001.002.003 30M INCLUDE 1 2 \n")
                                 .arg(s.id(s.n1), s.id(s.n2), a1, s.id(s.n3));
    QCOMPARE(text, expected);

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("s"));
    QVERIFY(editor.writeMemberFile(base));
    QCOMPARE(readText(base + QStringLiteral(".member")), expected);
    // Taken as text before the table is emptied, so that it still holds the old memberships when
    // the file has been read.
    const QString before = describe(*s.scenario->multicastGroupTable());
    // Emptied so that whatever is compared below came from the file. A second editor does the
    // reading, so nothing kept in the first one can help. The line starting with a1 holds no node
    // id; the reader has to find node 1 from the address, since describe() prints both.
    s.scenario->setMulticastGroupTable(SMulticastGroupTable());
    SMulticast reader;
    reader.setScenario(s.scenario);
    QVERIFY(reader.readMemberFile(base + QStringLiteral(".member")));
    // The empty group was not written; every membership reads back.
    QString expectedBack = before;
    expectedBack.remove(QRegularExpression(QStringLiteral("\n?224\\.000\\.001\\.000[^\n]*")));
    QCOMPARE(describe(*s.scenario->multicastGroupTable()), expectedBack);

    // No content: no file, an old one removed.
    s.scenario->setMulticastGroupTable(SMulticastGroupTable());
    // Having nothing to write counts as success. Removing the old file matters, because
    // memberships deleted by the user would otherwise come back from it.
    QVERIFY(editor.writeMemberFile(base));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral(".member")));
}

// Each row spoils one property of a membership that is otherwise fit to write. The last column is
// a fragment expected in the error text, and leftOut() also uses it to decide whether the refresh
// drops the membership.
void TestMulticast::leftOut_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("group");
    QTest::addColumn<double>("join");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("why");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("node gone") << "99" << "225.001.001.001" << 1.0 << "seconds" << "" << "no longer";
    QTest::newRow("interface N/A") << "N/A" << "225.001.001.001" << 1.0 << "seconds" << "" << "no longer";
    QTest::newRow("unknown address") << "10.9.9.9" << "225.001.001.001" << 1.0 << "seconds" << "" << "no longer";
    // The IPv4 nodes of the scenario have no interface that could join an IPv6 group.
    QTest::newRow("wrong family") << "1" << "ff0e:0000:0000:0000:0000:0000:0000:0001" << 1.0 << "seconds" << ""
                                  << "family";
    QTest::newRow("unknown unit") << "1" << "225.001.001.001" << 1.0 << "weeks" << "" << "unit";
    // NaN compares false with everything, so a check such as "join is greater than leave" alone
    // would let it through.
    QTest::newRow("not finite") << "1" << "225.001.001.001" << nan << "seconds" << "" << "join time";
    // Fields in a line are separated by blanks, so a blank inside the group would shift the fields
    // after it.
    QTest::newRow("blank in group") << "1" << "225.1.1.1 x" << 1.0 << "seconds" << "" << "blank";
    QTest::newRow("quote in member") << "\"1" << "225.001.001.001" << 1.0 << "seconds" << "" << "quote";
    QTest::newRow("invalid group") << "1" << "240.000.000.001" << 1.0 << "seconds" << "" << "not a valid";
    QTest::newRow("quote in sources") << "3" << "225.001.001.001" << 1.0 << "seconds" << "1 \"2" << "sources";
    QTest::newRow("line break in sources") << "3" << "225.001.001.001" << 1.0 << "seconds" << "1\n2" << "sources";
    // leftOut() gives version-2 members a leave time of 100 seconds, so joining at 200 comes too
    // late. A leave time of 0 is different: writeAndReadBack() has it written without complaint.
    QTest::newRow("leave before join") << "1" << "225.001.001.001" << 200.0 << "seconds" << "" << "before";
}

void TestMulticast::leftOut()
{
    QFETCH(QString, member);
    QFETCH(QString, group);
    QFETCH(double, join);
    QFETCH(QString, unit);
    QFETCH(QString, sources);
    QFETCH(QString, why);
    Scenario s;
    SMulticastGroupTable table;
    // Node 3 is the one at version 3, so the rows about sources use it; a version-2 line carries
    // no sources.
    const bool v3 = member == QLatin1String("3");
    // A dot or "N/A" marks the column as an interface address, which then goes with node 1.
    // Anything else, including the id with a quote, is taken as a node id with all interfaces.
    const bool isNode = !member.contains(QLatin1Char('.')) && member != QLatin1String("N/A");
    const Membership bad(join, v3 ? 0 : 100, isNode ? member : s.id(s.n1), isNode ? "All Interfaces" : member, unit,
                         "seconds", v3 ? "3" : "2", v3 ? "INCLUDE" : "Select Filter Mode", sources);
    // A sound membership in another group, to show that one bad entry does not keep the rest out
    // of the text.
    table.insert(QStringLiteral("225.009.009.009"), {node2(s.id(s.n2), 1, "seconds", 2, "seconds")});
    table.insert(group, {bad});
    s.scenario->setMulticastGroupTable(table);
    SMulticast editor;
    editor.setScenario(s.scenario);
    QStringList errors;
    QStringList warnings;
    const QString text = editor.memberFileText(errors, warnings);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("Error: ")), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(member) && errors.first().contains(group), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(why), qPrintable(errors.first()));
    // The membership stays in the table; the others are written.
    QCOMPARE(s.scenario->multicastGroupTable()->value(group).size(), 1);
    QCOMPARE(text, QStringLiteral("%1 225.009.009.009 1S 2S \n").arg(s.id(s.n2)));
    // Writing refreshes first: a membership that no longer suits its group
    // is dropped with a warning naming it, and the rest is written; one that
    // suits but cannot be written still fails the write.
    const bool dropped = why == QLatin1String("no longer") || why == QLatin1String("family")
        || why == QLatin1String("blank") || why == QLatin1String("quote") || why == QLatin1String("not a valid");
    QStringList report;
    // The two kinds of failure part here. A node that is gone is dropped by the refresh, so the
    // write succeeds with a warning. The unit "weeks" does not conflict with the group, so that
    // membership stays, cannot be written, and the call returns false.
    const bool written =
        editor.writeMemberFile(QDir::tempPath() + QStringLiteral("/tst_multicast_left_out"), &report);
    QCOMPARE(written, dropped);
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages();
    if (dropped) {
        // The log still holds messages of earlier rows, so the check looks at the last entry.
        QVERIFY2(!log.isEmpty() && log.constLast().startsWith(QLatin1String("Warning: "))
                     && log.constLast().contains(group) && log.constLast().contains(member),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(s.scenario->multicastGroupTable()->value(group).size(), 0);
    }
    QFile::remove(QDir::tempPath() + QStringLiteral("/tst_multicast_left_out.member"));
}

void TestMulticast::lineFormFollowsScenario()
{
    Scenario s;
    SMulticastGroupTable table;
    // Recorded for version 2, but node 3 is at version 3 now; node 1 the
    // other way round; a version-3 member without filter mode.
    table.insert(QStringLiteral("225.000.000.001"),
                 {node2(s.id(s.n3), 1, "seconds", 5, "seconds"),
                  Membership(2, 0, s.id(s.n1), "All Interfaces", "seconds", "seconds", "3", "EXCLUDE", "")});
    s.scenario->setMulticastGroupTable(table);
    SMulticast editor;
    editor.setScenario(s.scenario);
    QStringList errors;
    QStringList warnings;
    const QString text = editor.memberFileText(errors, warnings);
    QCOMPARE(errors, QStringList());
    QCOMPARE(warnings.size(), 3);
    QCOMPARE(text, QStringLiteral("%1 225.000.000.001 1S EXCLUDE \n%2 225.000.000.001 2S 0S \n")
                       .arg(s.id(s.n3), s.id(s.n1)));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("s.member")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    SMulticast reader;
    reader.setScenario(s.scenario);
    // The reader must also accept a version-3 line whose source list is empty, as in "1S EXCLUDE
    // ".
    QVERIFY(reader.readMemberFile(file.fileName()));
}

void TestMulticast::interfaceAddressesOfFamily()
{
    Scenario s;
    // The destination end of l23 is node 3's one interface. Turned to IPv6, it leaves the node
    // without an IPv4 address.
    SInterface *v6 = s.l23->destinationInterface();
    v6->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IPv6"), 0);
    v6->setIpv6Address(QStringLiteral("2001:db8::3"));
    SMulticast editor;
    editor.setScenario(s.scenario);
    // Loads the nodes into the editor before their addresses are asked for below.
    editor.loadScenarioNodes();
    QStringList v4of3;
    QStringList v6of3;
    QStringList v4of1;
    QStringList v6of1;
    editor.nodeInterfaceAddresses(s.id(s.n3), QStringLiteral("225.1.1.1"), v4of3);
    editor.nodeInterfaceAddresses(s.id(s.n3), QStringLiteral("FF0E::1"), v6of3);
    editor.nodeInterfaceAddresses(s.id(s.n1), QStringLiteral("225.1.1.1"), v4of1);
    editor.nodeInterfaceAddresses(s.id(s.n1), QStringLiteral("ff0e::1"), v6of1);
    // Without an interface of the group's family the list stays empty; not even "All Interfaces"
    // is offered, since nothing could join. The family is taken from the group in short form and
    // in either case, as FF0E::1 and ff0e::1 show.
    QCOMPARE(v4of3, QStringList());
    QCOMPARE(v6of3, (QStringList{v6->addressText(), QStringLiteral("All Interfaces")}));
    QCOMPARE(v4of1, (QStringList{s.address(s.l12, true), QStringLiteral("All Interfaces")}));
    QCOMPARE(v6of1, QStringList());
}

void TestMulticast::removeNodeAndInterface()
{
    Scenario s;
    SMulticastGroupTable table;
    table.insert(QStringLiteral("225.000.000.001"),
                 {node2(s.id(s.n1), 1, "seconds", 5, "seconds"), node2(s.id(s.n2), 1, "seconds", 5, "seconds"),
                  node2(s.id(s.n1), 2, "seconds", 5, "seconds")});
    table.insert(QStringLiteral("ff0e:0000:0000:0000:0000:0000:0000:0001"), {node2(s.id(s.n2), 1, "seconds", 5, "seconds")});
    s.scenario->setMulticastGroupTable(table);
    // This is the scenario's own table, not a copy; the static functions below change it in place.
    SMulticastGroupTable *held = s.scenario->multicastGroupTable();
    // Both memberships of node 1 go, though they are not neighbours in the list: three entries
    // become one, node 2's. The groups themselves stay.
    SMulticast::removeNode(held, s.n1);
    QCOMPARE(held->size(), 2);
    QCOMPARE(held->value(QStringLiteral("225.000.000.001")).size(), 1);
    // Node 2 keeps an IP interface when one goes: its IPv4 membership
    // stays, the IPv6 one goes.
    SMulticast::removeInterface(held, s.l12->destinationInterface());
    QCOMPARE(held->value(QStringLiteral("225.000.000.001")).size(), 1);
    QCOMPARE(held->value(QStringLiteral("ff0e:0000:0000:0000:0000:0000:0000:0001")).size(), 0);
    // A group that has lost its last membership keeps its key.
    QCOMPARE(held->keys().size(), 2);
    // A null table or a null interface must be tolerated; these calls pass if they return.
    SMulticast::removeNode(nullptr, s.n2);
    SMulticast::removeInterface(held, nullptr);
}

void TestMulticast::saveWritesMemberFile()
{
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end.
    const QByteArray oldHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    Scenario s;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("m.config"));
    auto *editor = new SMulticast;
    s.scenario->setMulticastEditor(editor);
    // Captures by reference, so each call saves the table as it is at that moment. It returns the
    // configuration text; the member file lands beside it under the same base name.
    auto save = [&]() {
        SFileOutputHandler writer(config, config, s.scenario);
        writer.writeConfigurationFile();
        return readText(config);
    };
    // An editor without memberships: no file, no key line.
    QFile old(dir.filePath(QStringLiteral("m.member")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(!save().contains(QLatin1String("MULTICAST-GROUP-FILE")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("m.member"))));
    SMulticastGroupTable table;
    table.insert(QStringLiteral("225.001.002.003"), {node2(s.id(s.n1), 10, "seconds", 100, "seconds")});
    s.scenario->setMulticastGroupTable(table);
    const QString text = save();
    // The key line holds the bare file name without the folder, so the two files can be moved
    // together.
    QVERIFY2(text.contains(QLatin1String("MULTICAST-GROUP-FILE m.member")), qPrintable(text));
    QCOMPARE(readText(dir.filePath(QStringLiteral("m.member"))), QStringLiteral("%1 225.001.002.003 10S 100S \n").arg(s.id(s.n1)));
    qputenv("KELIO_HOME", oldHome);
}

void TestMulticast::saveRefreshesFirst()
{
    const QByteArray oldHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    Scenario s;
    QWidget view;
    s.scenario->rootHierarchy()->setSplitView(&view);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("r.config"));
    auto *editor = new SMulticast;
    s.scenario->setMulticastEditor(editor);
    SMulticastGroupTable table;
    // Node 1 recorded at version 3 though it is at 2; node 9 is gone.
    table.insert(QStringLiteral("225.000.000.002"),
                 {Membership(2, 0, s.id(s.n1), "All Interfaces", "seconds", "seconds", "3", "INCLUDE", s.id(s.n2)),
                  node2(QStringLiteral("9"), 1, "seconds", 4, "seconds"),
                  node2(s.id(s.n2), 1234567, "seconds", 0, "seconds")});
    s.scenario->setMulticastGroupTable(table);
    // The log is shared by all tests, so only messages added from here on are examined.
    const qsizetype logStart = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    auto save = [&]() {
        SFileOutputHandler writer(config, config, s.scenario);
        writer.writeConfigurationFile();
        return readText(dir.filePath(QStringLiteral("r.member")));
    };
    const QString first = save();
    // Batch mode: the refresh's warnings went to the log, not to boxes.
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(logStart);
    // This filter takes a plain string, so the square brackets are matched literally. The next one
    // is a regular expression and has to escape its dots. Each warning must come exactly once.
    QVERIFY2(log.filter(QStringLiteral("IGMP Version for node [%1]").arg(s.id(s.n1))).size() == 1,
             qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(log.filter(QRegularExpression(QStringLiteral("^Warning: .*node 9.*225\\.000\\.000\\.002"))).size() == 1,
             qPrintable(log.join(QLatin1Char('\n'))));
    // Node 1 was recorded at version 3 with leave time 0, and the refresh turns it into a
    // version-2 membership leaving at 30 seconds. Without the refresh memberFileText() would write
    // 0S, as in lineFormFollowsScenario(). Node 2 already fits, so its leave time of 0 is left
    // alone, and node 9 has no line.
    QCOMPARE(first, QStringLiteral("%1 225.000.000.002 2S 30S \n%2 225.000.000.002 1234567S 0S \n")
                        .arg(s.id(s.n1), s.id(s.n2)));
    // An unchanged scenario: the refresh finds nothing to mark, and the
    // save writes the same bytes without a word.
    s.scenario->setModified(false);
    editor->refreshAndApply();
    QVERIFY(!s.scenario->isModified());
    const qsizetype secondStart = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    QCOMPARE(save(), first);
    QCOMPARE(SVisualizerApp::instance()->gui()->errorLogMessages().size(), secondStart);
    qputenv("KELIO_HOME", oldHome);
}

void TestMulticast::demoScenarioSavesSameMemberFile()
{
    KelioTest::BoxRecorder boxes;
    KelioTest::TemporaryHome home;
    const QByteArray oldHome = qgetenv("KELIO_HOME");
    KelioTest::loadCatalogueWithoutSimulator();
    const QString folder = KelioTest::stageDir() + QStringLiteral("/scenarios/multicast-demo");
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    const qsizetype logStart = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    const bool loaded = SFileIOHandler::instance()->loadScenario(folder + QStringLiteral("/multicast-demo.config"), scenario);
    // Restored before the first check, because a failing check returns at once and later tests
    // would then run in the demo folder.
    QDir::setCurrent(saved);
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(logStart);
    QVERIFY2(loaded, qPrintable(log.join(QLatin1Char('\n'))));
    // Loading must be silent as well as successful: a warning about a membership would show up
    // here.
    QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(scenario->multicastEditor());
    QVERIFY(scenario->multicastGroupTable());
    QCOMPARE(scenario->multicastGroupTable()->keys(),
             (QStringList{QStringLiteral("225.001.002.003"), QStringLiteral("239.001.001.001"),
                          QStringLiteral("ff0e:0000:0000:0000:0000:0000:0000:0101")}));
    // The IPv6 group's members are whole nodes of the dual-stack LAN, at
    // version 3 with the LAN's third host as their only source.
    const QList<SMulticastMembership> ipv6 =
        scenario->multicastGroupTable()->value(QStringLiteral("ff0e:0000:0000:0000:0000:0000:0000:0101"));
    QCOMPARE(ipv6.size(), 2);
    for (const SMulticastMembership &m : ipv6) {
        QCOMPARE(m.interfaceAddress, QStringLiteral("All Interfaces"));
        QCOMPARE(m.igmpVersion, QStringLiteral("3"));
        QCOMPARE(m.filterMode, QStringLiteral("INCLUDE"));
        // Trimmed because the source list may end in a blank, as the sources in writeAndReadBack()
        // do.
        QCOMPARE(m.sources.trimmed(), QStringLiteral("8"));
    }
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    QTemporaryDir out;
    const QString config = out.filePath(QStringLiteral("multicast-demo.config"));
    // The first path is where to write, the second where the scenario came from. With the
    // temporary folder as target, the demo's own files stay as they are and can serve as the
    // reference.
    SFileOutputHandler writer(config, folder + QStringLiteral("/multicast-demo.config"), scenario);
    writer.writeConfigurationFile();
    // Loading and saving without an edit must reproduce the member file exactly, including number
    // format, order of groups and trailing blanks.
    QCOMPARE(readText(out.filePath(QStringLiteral("multicast-demo.member"))),
             readText(folder + QStringLiteral("/multicast-demo.member")));
    QVERIFY(readText(config).contains(QLatin1String("MULTICAST-GROUP-FILE multicast-demo.member")));
    // This test opens its scenario directly instead of through the Scenario struct, so no
    // destructor closes it.
    KelioTest::closeAll();
    qputenv("KELIO_HOME", oldHome);
}

QTEST_MAIN(TestMulticast)
#include "tst_multicast.moc"
