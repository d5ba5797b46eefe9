/*
 * Runs single configuration lines through IO_ValidateCachedLines and checks both the verdict and
 * the exact messages logged. The table in lines_data gives a line, whether it is accepted, and the
 * full list of messages in order; lines then makes one call per row under a fresh LogCapture. Line
 * number 7 is passed each time, and the expected texts contain it, so the two must change
 * together. Accepted rows expect no message, which makes silence part of the check.
 */
#include "ConfigFileParser/CachedLineValidation.h"

#include "LogCapture.h"

#include <QtTest>

namespace {

// The long endings are shared between rows and compared character for character, spelling
// included. A change of wording in the gate needs the same change here.
const char *const SubnetTail = ". Ignoring current SUBNET configuration. The scenario may not show some nodes or links "
                               "on the canvas. The scenario may not load properly.";
// LINK lines have an ending of their own, "or this link" in place of "or links", so the SUBNET
// text cannot serve for both.
const char *const LinkTail = ". Ignoring current LINK configuration. The scenario may not show some nodes or this "
                             "link on the canvas. The scenario may not load properly.";
const char *const Ipv4Example = ". Expected format: <NodeID> IP-ADDRESS[<Interface Index>] <IPv4 Address>. For "
                                "Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line 7. The scenario may not "
                                "load correctly.";
const char *const Ipv6Example = ". Expected format: <NodeID> IPV6-ADDRESS[<Interface Index>] <IPv6 Address>. For "
                                "Example: [4] IPV6-ADDRESS[0] 2000::2:0:0:0:2, ignoring current line 7. The scenario "
                                "may not load correctly.";
const char *const MaskExample = ". Expected format: <NodeID> IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 Address>. "
                                "For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, ignoring current line 7. The "
                                "scenario may not load correctly.";

// Joins fixed text, an optional middle part and a shared ending. Rows pass {} for the middle when
// the line is already written into the first text.
QString s(const char *a, const QString &b = QString(), const char *c = "")
{
    return QString::fromLatin1(a) + b + QString::fromLatin1(c);
}

} // namespace

class TestLineGate : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

// Every case runs as line 7 of its file.
void TestLineGate::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    QTest::newRow("plain parameter") << "MAC-PROTOCOL MACDOT11" << true << none;
    QTest::newRow("one word") << "SUBNET" << false
                              << QStringList{"Warning: Unexpected string format, Line 7: SUBNET\n"};

    // SUBNET
    QTest::newRow("subnet with range") << "SUBNET N16-190.0.0.0 { 1 thru 5, 7 }" << true << none;
    // Only the word "thru" starts the range check. Other words between the braces, such as "to",
    // are let through.
    QTest::newRow("subnet without thru") << "SUBNET N16-190.0.0.0 { 1 to 5 }" << true << none;
    QTest::newRow("dummy subnet") << "DUMMY-SUBNET N16-190.0.0.0 { 1, 2 }" << true << none;
    // The keyword is recognised in any case: "Subnet" further down is refused with a SUBNET
    // message, so a line in lower case is not passed merely for being unknown.
    QTest::newRow("lower-case keyword") << "subnet N16-190.0.0.0 { 1, 2 }" << true << none;
    // The range checks have a message for each fault: nothing after "thru", a start that is no
    // number, and an end that is no number.
    QTest::newRow("range missing end") << "SUBNET N16-190.0.0.0 { 1 thru }" << false
                                       << QStringList{s("Invalid SUBNET string, Line 7: SUBNET N16-190.0.0.0 { 1 thru }", {}, SubnetTail)};
    QTest::newRow("range bad start") << "SUBNET N16-190.0.0.0 { a thru 5 }" << false
                                     << QStringList{s("Start Node Id should be an interger value Or Start node Id expected before 'thru' in SUBNET string, Line 7: SUBNET N16-190.0.0.0 { a thru 5 }. Ignoring current SUBNET. The scenario configuration may not show some nodes or links on the canvas. The scenario may not load properly.")};
    QTest::newRow("range bad end") << "SUBNET N16-190.0.0.0 { 1 thru b }" << false
                                   << QStringList{s("End Node Id should be an integer in SUBNET string, Line 7: SUBNET N16-190.0.0.0 { 1 thru b }", {}, SubnetTail)};
    // Unlike the keyword, "thru" is matched with its case, so this line counts as having no range.
    QTest::newRow("upper-case THRU not tested") << "SUBNET N16-190.0.0.0 { 1 THRU 5 }" << true << none;
    // The address head must read N, host bits, dash, address. The text depends on the family: the
    // IPv6 row below expects a slightly different beginning.
    QTest::newRow("no N prefix") << "SUBNET 16-190.0.0.0 { 1, 2 }" << false
                                 << QStringList{"Incorrect Host bit format, missing 'N' prefix: 16-190.0.0.0 at line 7. Expected format: N<Host Bit Number>-<IPv4 Address>. The scenario may not load correctly."};
    QTest::newRow("ipv6 without N") << "SUBNET 64-2000:: { 1, 2 }" << false
                                    << QStringList{"Incorrect Host bit formatm missing 'N' prefix: 64-2000:: at line 7. Expected format: N<Host Bit Number>-<IPv4 Address>. The scenario may not load correctly."};
    // With a blank in place of the dash, the head still starts with N, so only the dash is
    // reported.
    QTest::newRow("no dash") << "SUBNET N16 190.0.0.0 { 1, 2 }" << false
                             << QStringList{"Invalid IPv4 address string format, '-' is missing between host bits and IPv4 address: N16 190.0.0.0 at line 7. Ignoring current SUBNET configuration. The scenario may not show some nodes or links on the canvas."};
    // A single missing brace is named by itself, and when both are absent one message covers the
    // pair instead of two separate ones.
    QTest::newRow("missing open brace") << "SUBNET N16-190.0.0.0 1, 2 }" << false
                                        << QStringList{s("Error: Expected '{' brace in SUBNET string, Line 7: SUBNET N16-190.0.0.0 1, 2 }", {}, SubnetTail)};
    QTest::newRow("missing close brace") << "SUBNET N16-190.0.0.0 { 1, 2" << false
                                         << QStringList{s("Error: Expected '}' brace in SUBNET string, Line 7: SUBNET N16-190.0.0.0 { 1, 2", {}, SubnetTail)};
    QTest::newRow("no braces") << "SUBNET N16-190.0.0.0 1, 2" << false
                               << QStringList{s("Error: Expected '{' and '}' in SUBNET string, Line 7: SUBNET N16-190.0.0.0 1, 2", {}, SubnetTail)};
    // This message quotes only the part before the brace, while the brace messages quote the whole
    // line.
    QTest::newRow("mixed families") << "Subnet N8-1.0.0.0 N64-2000:: { 1, 2 }" << false
                                    << QStringList{"IPv4 and IPv6 address embedded in same addres string:Subnet N8-1.0.0.0 N64-2000:: at line 7. This type of address format is not supported. Ignoring current SUBNET configuration. The scenario may not show some nodes or links on the canvas."};
    // The "%2" belongs to the line and must come out unchanged. A message built by filling
    // numbered places could mistake it for one of them.
    QTest::newRow("percent two in the line") << "SUBNET N16-190.0.0.0 %2 1, 2 }" << false
                                             << QStringList{s("Error: Expected '{' brace in SUBNET string, Line 7: SUBNET N16-190.0.0.0 %2 1, 2 }", {}, SubnetTail)};

    // LINK and ATM-LINK
    QTest::newRow("link") << "LINK N2-190.0.1.0 { 1, 2 }" << true << none;
    // Node 0 is accepted as an end of a link, so the check is on the number of valid ends and not
    // on a positive id.
    QTest::newRow("link node 0") << "LINK N2-190.0.1.0 { 1, 0 }" << true << none;
    // All ways of not having two usable ends share this text: one end, three ends, a letter, a
    // negative number or an id that is too large.
    const QString twoNodes = QStringLiteral("Error: Number nodes should be equal to two in LINK statment, Line 7: ");
    QTest::newRow("link three ends") << "LINK N2-190.0.1.0 { 1, 2, 3 }" << false
                                     << QStringList{twoNodes + "LINK N2-190.0.1.0 { 1, 2, 3 }" + LinkTail};
    QTest::newRow("link one end") << "LINK N2-190.0.1.0 { 1 }" << false
                                  << QStringList{twoNodes + "LINK N2-190.0.1.0 { 1 }" + LinkTail};
    QTest::newRow("link letter") << "LINK N2-190.0.1.0 { 1, x }" << false
                                 << QStringList{twoNodes + "LINK N2-190.0.1.0 { 1, x }" + LinkTail};
    QTest::newRow("link negative") << "LINK N2-190.0.1.0 { 1, -2 }" << false
                                   << QStringList{twoNodes + "LINK N2-190.0.1.0 { 1, -2 }" + LinkTail};
    // Nine digits are too many for a node id. The value then does not count as an end, which
    // leaves one and gives the same message as a missing end.
    QTest::newRow("link id too large") << "LINK N2-190.0.1.0 { 1, 100000000 }" << false
                                       << QStringList{twoNodes + "LINK N2-190.0.1.0 { 1, 100000000 }" + LinkTail};
    QTest::newRow("link missing brace") << "LINK N2-190.0.1.0 1, 2 }" << false
                                        << QStringList{s("Error: Expected '{' brace in LINK string, Line 7: LINK N2-190.0.1.0 1, 2 }", {}, LinkTail)};
    // A LINK head follows the same rule as a SUBNET head, and its message has no LINK ending.
    QTest::newRow("link head without N") << "LINK 2-190.0.1.0 { 1, 2 }" << false
                                         << QStringList{"Incorrect Host bit format, missing 'N' prefix: 2-190.0.1.0 at line 7. Expected format: N<Host Bit Number>-<IPv4 Address>. The scenario may not load correctly."};
    // The N prefix is not asked for here: the head starts with ICD and the line still passes.
    QTest::newRow("atm link") << "ATM-LINK ICD-1.AID-2.PTP-3 { 1, 2 }" << true << none;

    // DIS-IP-ADDRESS
    QTest::newRow("dis two addresses") << "DIS-IP-ADDRESS 239.1.2.3 239.1.2.4" << false
                                       << QStringList{"Incorrect DIS-IP-ADDRESS format: DIS-IP-ADDRESS 239.1.2.3 239.1.2.4. Expected format: DIS-IP-ADDRESS <Broadcast Address> or DIS-IP-ADDRESS <Multicast Address>. For example: DIS-IP-ADDRESS 239.1.2.3, ignoring current line 7. The scenario may not load correctly."};
    QTest::newRow("dis one address") << "DIS-IP-ADDRESS 239.1.2.3" << true << none;

    // Interface addresses
    QTest::newRow("ip address") << "[2] IP-ADDRESS[0] 190.0.1.2" << true << none;
    QTest::newRow("ip address missing value") << "[2] IP-ADDRESS[0]" << false
                                              << QStringList{s("Incorrect IP-ADDRESS format: [2] IP-ADDRESS[0]", {}, Ipv4Example)};
    // Checking goes on after the first fault. The missing value and the bad node id are both
    // reported, in this order.
    QTest::newRow("node id not a number") << "[x] IP-ADDRESS[0]" << false
                                          << QStringList{s("Incorrect IP-ADDRESS format: [x] IP-ADDRESS[0]", {}, Ipv4Example),
                                                         s("Expected unsigned interger value for Node ID in IP-ADDRESS string: [x] IP-ADDRESS[0]", {}, Ipv4Example)};
    // An address of the wrong family is refused by a message naming the family the keyword
    // expects. The same pair of checks is repeated for IPV6-ADDRESS below.
    QTest::newRow("ipv6 in ip address") << "[2] IP-ADDRESS[0] 2000::1" << false
                                        << QStringList{s("Ipv4 address expected for IP-ADDRESS string. Incorrect inteface address in: [2] IP-ADDRESS[0] 2000::1", {}, Ipv4Example)};
    // An address mixing colons and dots has its own message, and the wrong-family message must not
    // be added to it.
    QTest::newRow("embedded address") << "[2] IP-ADDRESS[0] ::ffff:1.2.3.4" << false
                                      << QStringList{s("Ipv4 and Ipv6 embedded address is not supported. Incorrect string: [2] IP-ADDRESS[0] ::ffff:1.2.3.4", {}, Ipv4Example)};
    QTest::newRow("interface index letter") << "[2] IP-ADDRESS[a] 1.2.3.4" << false
                                            << QStringList{s("Expected unsigned interger value for Interface Index in IP-ADDRESS string: [2] IP-ADDRESS[a] 1.2.3.4", {}, Ipv4Example)};
    // A longer word that merely begins with the keyword is another parameter and passes unchecked.
    // The mask keyword is stricter: IP-SUBNET-MASKS below is refused.
    QTest::newRow("keyword word with more") << "[2] IP-ADDRESSX 0 1.2.3.4" << true << none;
    // The keyword is also contained in this name, after a prefix, and must not bring in the checks
    // for interface addresses.
    QTest::newRow("other parameter") << "[1] MULTICAST-IP-ADDRESS[0] 224.0.0.1" << true << none;
    QTest::newRow("ipv6 address") << "[4] IPV6-ADDRESS[0] 2000::2:0:0:0:2" << true << none;
    QTest::newRow("ipv4 in ipv6 address") << "[4] IPV6-ADDRESS[0] 1.2.3.4" << false
                                          << QStringList{s("Ipv6 address expected for IPV6-ADDRESS string. Incorrect inteface address in: [4] IPV6-ADDRESS[0] 1.2.3.4", {}, Ipv6Example)};
    QTest::newRow("ipv6 several faults") << "[4] IPV6-ADDRESS[0]" << false
                                         << QStringList{s("Incorrect IPV6-ADDRESS format: [4] IPV6-ADDRESS[0]", {}, Ipv6Example)};
    QTest::newRow("mask") << "[2] IP-SUBNET-MASK[0] 255.255.255.0" << true << none;
    // A mask is always written in IPv4 form, so the colons alone make this a wrong family.
    QTest::newRow("mask with colon") << "[2] IP-SUBNET-MASK[0] ffff::" << false
                                     << QStringList{s("Ipv4 address expected for IP-SUBNET-MASK string. Incorrect inteface address in: [2] IP-SUBNET-MASK[0] ffff::", {}, MaskExample)};
    QTest::newRow("mask keyword word") << "[2] IP-SUBNET-MASKS[0] 255.0.0.0" << false
                                       << QStringList{s("Incorrect IP-SUBNET-MASK string: [2] IP-SUBNET-MASKS[0] 255.0.0.0", {}, MaskExample)};
    // The keyword is found although it stands in the value. The checks then run on a line of a
    // different shape and four of them fail, so the row also fixes the order in which they report.
    QTest::newRow("value mentions keyword") << "NOTE see IP-ADDRESS" << false
                                            << QStringList{s("Incorrect IP-ADDRESS format: NOTE see IP-ADDRESS", {}, Ipv4Example),
                                                           s("Expected unsigned interger value for Node ID in IP-ADDRESS string: NOTE see IP-ADDRESS", {}, Ipv4Example),
                                                           s("Incorrect IP-ADDRESS string: NOTE see IP-ADDRESS", {}, Ipv4Example),
                                                           s("Expected unsigned interger value for Interface Index in IP-ADDRESS string: NOTE see IP-ADDRESS", {}, Ipv4Example)};
}

void TestLineGate::lines()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);

    LogCapture log;
    // Kept in a variable so that the character pointer passed to the gate stays valid for the
    // whole call.
    const QByteArray latin = line.toLatin1();
    QCOMPARE(IO_ValidateCachedLines(latin.constData(), 7), accepted);
    // Comparing the whole list catches missing, extra and reordered messages alike.
    QCOMPARE(log.texts(), messages);
    // Refused lines are not logged as errors, even where the text itself begins with "Error:".
    QVERIFY(log.errors().isEmpty());
}

// No display is needed. The moc output comes after the class because Q_OBJECT is used in this
// source file.
QTEST_GUILESS_MAIN(TestLineGate)
#include "tst_linegate.moc"
