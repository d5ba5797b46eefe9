// Scenario writer: the topology block (subnets, satellites, links), node
// groups, the node tables and the hierarchy section, on scenarios built in
// memory.

#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {
using KelioTest::addDevice;
using KelioTest::closeAll;
using KelioTest::openScenario;

// Builds a subnet in the given hierarchy, or in the root hierarchy when none is passed. The subnet
// gets its address from the scenario's address manager before it is added to the scenario, and the
// tests read that address back through subnetAddress() to build the expected lines.
SSubnet3D *addSubnet(S3DVisualizerScenario *scenario, SComponentKind type = SComponentKind::WiredSubnet,
                     SHierarchy *hierarchy = nullptr)
{
    auto *subnet = new SSubnet3D(type, 0, hierarchy ? hierarchy : scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(subnet);
    scenario->addSubnet(subnet);
    return subnet;
}

// Joins two points and registers the link in the same order as addSubnet(): address first, then
// the scenario. With the default type the ends decide what the link becomes; two SATM nodes joined
// this way report AtmLink in atmLinks(). Tests that need a plain LINK line between two devices
// pass SComponentKind::Link.
SLink3D *linkUp(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b,
                SComponentKind type = SComponentKind::NoLink)
{
    auto *link = new SLink3D(a, b, type);
    scenario->subnetAddressManager()->assignLinkAddress(link);
    scenario->addLink(link);
    return link;
}

// Unlike addSubnet(), this asks the address manager for nothing. The address that a switch line
// needs comes from the interface of a link made later with linkUp().
SSwitch3D *addSwitch(S3DVisualizerScenario *scenario)
{
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    return sw;
}

// A writer on a path in a temporary folder, writing into a text.
struct Capture
{
    // The order of these members matters. The stream is built on the address of text, so text must
    // be declared before out. Members are destroyed in reverse order, so the writer goes first and
    // the folder last, after everything that may refer to it.
    QTemporaryDir dir;
    QString text;
    QTextStream out{&text};
    std::unique_ptr<SFileOutputHandler> writer;

    // The one path serves as both path arguments of the writer. Capture itself creates no file
    // there; it matters for saves that place other files beside the configuration file, as in
    // hierarchyFilesInPortableSave(). The scenario may be null for the table and duplicate tests,
    // which use nothing of it.
    explicit Capture(S3DVisualizerScenario *scenario)
    {
        const QString path = dir.path() + QStringLiteral("/net.config");
        writer = std::make_unique<SFileOutputHandler>(path, path, scenario);
    }
    // Flushes first so that text holds all that was written to out. Splitting keeps empty parts,
    // so a text ending in a line break gives a last element that is empty; callers that compare
    // whole lists have to remove or expect it.
    QStringList lines()
    {
        out.flush();
        return text.split(QLatin1Char('\n'));
    }
    // The lines that are neither comments, empty, nor parameter lines.
    QStringList structure()
    {
        // Lines starting with a bracket cover both node tables, such as "[1 thru 3]", and network
        // parameters, such as "[ N8-... ]", so neither shows up here. Kept lines are not trimmed,
        // and a trailing blank counts in a comparison.
        QStringList kept;
        for (const QString &line : lines())
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1Char('[')))
                kept.append(line);
        return kept;
    }
    // Picks only the messages with the error prefix. Warnings are left out, and groups() counts
    // them itself by their own prefix.
    QStringList errors() const
    {
        QStringList found;
        for (const QString &m : writer->messages())
            if (m.startsWith(QLatin1String("Error: ")))
                found.append(m);
        return found;
    }
};

// Reads ids in the order given, without sorting or dropping repeats, because that is the work of
// the function under test. An empty text gives an empty list. The unsigned conversion covers ids
// up to 4294967295 and yields 0 for a part that is not a number.
QList<quint32> idList(const QString &text)
{
    QList<quint32> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(part.trimmed().toUInt());
    return ids;
}

// "id:value;id:value" rows of one keyword.
QList<SFileOutputHandler::NodeTableRow> rowList(const QString &keyword, const QString &text)
{
    // Each part is cut at its first colon, so a value may hold blanks, commas or further colons:
    // "9:(0, 0)" gives id 9 and the value "(0, 0)". A value cannot hold a semicolon, since that
    // separates the rows, and each part needs a colon.
    QList<SFileOutputHandler::NodeTableRow> rows;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        rows.append({part.left(colon).toUInt(), keyword, part.mid(colon + 1)});
    }
    return rows;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once for each row. A new
// test has to be declared among the slots to be run at all.
class TestWriterTopology : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // texts
    void formatIdRanges_data();
    void formatIdRanges();
    void formatIdSet();
    void networkToken_data();
    void networkToken();
    void exactNumberText_data();
    void exactNumberText();

    // node tables and the duplicate rule
    void nodeTable_data();
    void nodeTable();
    void tableSkipsAndKeywordOrder();
    void removeDuplicateEntries_data();
    void removeDuplicateEntries();

    // groups
    void groups_data();
    void groups();

    // topology
    void subnetLines();
    void subnetKinds();
    void pointToPointSubnet();
    void subnetWithoutTokenIsAnError_data();
    void subnetWithoutTokenIsAnError();
    void repeatedTokenGetsNoParameters();
    void npgLines();
    void satellite();
    void links();
    void atmLinks();
    void networkOrder();

    // node configuration
    void nodeConfiguration();

    // whole saves
    void saveIsIndependentOfHashSeed();
    void writeFixtureForSeedCheck();
    void roundTrip();

    // hierarchies
    void hierarchyLines();
    void hierarchyExtents_data();
    void hierarchyExtents();
    void hierarchyOptionsThatCannotBeQuoted();
    void hierarchyFilesInPortableSave();

private:
    // Built together with the test object, so it exists before initTestCase() runs and lasts until
    // the last test function is done.
    KelioTest::TemporaryHome m_home;
};

void TestWriterTopology::initTestCase()
{
    // The variable is set before the catalogue files are loaded, so that code reading it during
    // the load sees the stage folder and not the value of the calling shell.
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    SDomDocumentHolder::instance()->loadAllXmlFiles();
}

void TestWriterTopology::cleanup()
{
    // Runs after each test function and after each data row, also when a check has failed. A
    // failing QCOMPARE or QVERIFY returns from the test at once, so the closing of scenarios
    // belongs here and not at the end of the tests.
    closeAll();
}

// ---- texts --------------------------------------------------------------------

void TestWriterTopology::formatIdRanges_data()
{
    // Ids are sorted, and three or more in a row become "first thru last", while two neighbours
    // stay separate. So "1,2,4,5,6,9,10" gives the pair 1, 2, then the run 4 thru 6, then the pair
    // 9, 10.
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one") << "5" << "5";
    QTest::newRow("pair") << "2,1" << "1, 2";
    QTest::newRow("run of three") << "3,1,2" << "1 thru 3";
    QTest::newRow("mixed") << "7,1,2,3,5" << "1 thru 3, 5, 7";
    QTest::newRow("pairs and runs") << "1,2,4,5,6,9,10" << "1, 2, 4 thru 6, 9, 10";
    // The repeat must go before runs are counted. Three entries come in, but only the two ids 2
    // and 3 remain, which is a pair and not a run.
    QTest::newRow("repeats once") << "2,2,3" << "2, 3";
    // 4294967295 is the largest 32-bit id. Adding one to it wraps to 0, so the search for the end
    // of a run must stop here without relying on a next id.
    QTest::newRow("top of the range") << "4294967295,4294967294,4294967293" << "4294967293 thru 4294967295";
}

void TestWriterTopology::formatIdRanges()
{
    QFETCH(QString, ids);
    QFETCH(QString, expected);
    QCOMPARE(SFileOutputHandler::formatIdRanges(idList(ids)), expected);
}

// The plain set form: sorted, commas without blanks, and no "thru". The neighbours 4 and 5 stay
// separate, and 1000 comes after 9, which shows that the order is by number; sorted as text, 1000
// would come first.
void TestWriterTopology::formatIdSet()
{
    QCOMPARE(SFileOutputHandler::formatIdSet({}), QString());
    QCOMPARE(SFileOutputHandler::formatIdSet({9, 4, 5, 1000}), QStringLiteral("4,5,9,1000"));
}

void TestWriterTopology::networkToken_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("token"); // empty: refused
    QTest::newRow("ipv4") << "190.0.1.0" << "255.255.255.0" << "64" << "N8-190.0.1.0";
    QTest::newRow("ipv4 /30") << "190.0.3.0" << "255.255.255.252" << "64" << "N2-190.0.3.0";
    QTest::newRow("all-zero mask") << "0.0.0.0" << "0.0.0.0" << "64" << "N32-0.0.0.0";
    QTest::newRow("host mask") << "10.0.0.1" << "255.255.255.255" << "64" << "N0-10.0.0.1";
    QTest::newRow("ipv6") << "2000:0:0:1:0:0:0:0" << "255.255.255.0" << "64" << "N64-2000:0:0:1:0:0:0:0";
    // The mask here is not a mask at all and still does no harm: with only an IPv6 address given,
    // the prefix length alone decides the token.
    QTest::newRow("ipv6 /128") << "2000::1" << "x" << "128" << "N0-2000::1";
    QTest::newRow("dual") << "190.0.1.0, 2000::" << "255.255.0.0" << "96" << "N16-190.0.1.0 N32-2000::";
    // When one half of a dual address is empty, that half is skipped and the other still makes a
    // token. Only when no half is left, as in the row "empty", is the address refused.
    QTest::newRow("empty ipv4 half") << ", 2000::" << "255.255.255.0" << "64" << "N64-2000::";
    QTest::newRow("empty ipv6 half") << "190.0.1.0, " << "255.255.255.0" << "64" << "N8-190.0.1.0";
    // From here on the rows are refused. The placeholder text for a missing address, node ids and
    // ATM addresses can all stand where an IP address is expected, and none of them may reach the
    // file as a network.
    QTest::newRow("no address") << "No Link Address assigned" << "255.255.255.0" << "64" << "";
    QTest::newRow("empty") << "" << "255.255.255.0" << "64" << "";
    QTest::newRow("node id") << "5" << "255.255.255.0" << "64" << "";
    QTest::newRow("atm address") << "ICD-1.AID-2" << "255.255.255.0" << "64" << "";
    QTest::newRow("three octets") << "190.0.1" << "255.255.255.0" << "64" << "";
    QTest::newRow("octet too large") << "190.0.1.256" << "255.255.255.0" << "64" << "";
    // A line break inside an address would end the line early in the saved file, and the rest
    // would be read as a line of its own, here one starting with LINK.
    QTest::newRow("line break") << "190.0.1.0\nLINK" << "255.255.255.0" << "64" << "";
    QTest::newRow("ipv6 with blank") << "2000:: 1" << "255.255.255.0" << "64" << "";
    QTest::newRow("mask with holes") << "190.0.1.0" << "255.0.255.0" << "64" << "";
    QTest::newRow("mask not dotted") << "190.0.1.0" << "24" << "64" << "";
    // Outside 0 to 128 the subtraction gives no usable count: 128 - 129 is -1, and a prefix of -1
    // would give 129 host bits.
    QTest::newRow("prefix above 128") << "2000::" << "255.255.255.0" << "129" << "";
    QTest::newRow("prefix below 0") << "2000::" << "255.255.255.0" << "-1" << "";
    QTest::newRow("prefix not a number") << "2000::" << "255.255.255.0" << "sixty" << "";
    QTest::newRow("two ipv4 parts") << "190.0.1.0, 190.0.2.0" << "255.255.255.0" << "64" << "";
}

// Checks the whole contract at once. On success the token is filled and the error text is empty;
// on refusal the token stays empty and the error says something. A caller may therefore test
// either the result or the error text.
void TestWriterTopology::networkToken()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, prefix);
    QFETCH(QString, token);
    QString made;
    QString error;
    const bool ok = SFileOutputHandler::networkToken(address, mask, prefix, made, error);
    QCOMPARE(ok, !token.isEmpty());
    QCOMPARE(made, token);
    QCOMPARE(error.isEmpty(), ok);
}

void TestWriterTopology::exactNumberText_data()
{
    // The text must be the shortest one that reads back as the same number. With the usual six
    // significant digits 1234567.5 would turn into 1.23457e+06, and a third would lose ten of its
    // sixteen digits, so positions would shift with each save.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("fraction") << -0.5 << "-0.5";
    QTest::newRow("six digits") << 123.456 << "123.456";
    QTest::newRow("more than six") << 1234567.5 << "1234567.5";
    QTest::newRow("small") << 1e-7 << "1e-07";
    QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
}

void TestWriterTopology::exactNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString written = SFileOutputHandler::exactNumberText(value);
    QCOMPARE(written, text);
    // QCOMPARE allows a small relative difference between doubles, so this line confirms the value
    // in general, while the comparison of the texts above it fixes the exact digits.
    QCOMPARE(written.toDouble(), value);
}

// ---- node tables ----------------------------------------------------------------

void TestWriterTopology::nodeTable_data()
{
    // In a table line the qualifier is padded to 16 columns before the keyword. "[3 thru 5]" has
    // 10 characters and gets 6 blanks, "[8]" has 3 and gets 13. Rows with consecutive ids and the
    // same value share one line, a pair as "[4 5]" and three or more with "thru".
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("run of three and a single")
        << "3:YES;4:YES;5:YES;8:YES"
        << QStringList{"[3 thru 5]      K YES", "[8]             K YES"};
    QTest::newRow("pair") << "5:A;4:A" << QStringList{"[4 5]           K A"};
    // Nodes 1 and 3 have the same value, but node 2 between them has another. Only neighbours in
    // id order may be joined, so three lines are written.
    QTest::newRow("values break runs") << "1:A;2:B;3:A"
                                       << QStringList{"[1]             K A", "[2]             K B",
                                                      "[3]             K A"};
    QTest::newRow("identical rows once") << "7:X;7:X;8:X" << QStringList{"[7 8]           K X"};
    QTest::newRow("unsorted") << "9:V;1:V;2:V" << QStringList{"[1 2]           K V", "[9]             K V"};
    // This qualifier has 22 characters and is past the padding width. One blank must still
    // separate it from the keyword, or the two would run together.
    QTest::newRow("long qualifier unpadded") << "1000000:V;1000001:V;1000002:V"
                                             << QStringList{"[1000000 thru 1000002] K V"};
    // The qualifier has 15 characters, so padding to 16 adds exactly the one blank that is needed.
    // It is the longest qualifier that still fits the column.
    QTest::newRow("exactly sixteen") << "123456:V;123457:V" << QStringList{"[123456 123457] K V"};
    // A number followed by a known unit is written as a plain number, 10 Mbps as 10000000. The
    // next row has two words as well, but no number and unit, and has to pass through as it is.
    QTest::newRow("unit converted") << "1:10 Mbps;2:10 Mbps" << QStringList{"[1 2]           K 10000000"};
    QTest::newRow("unit-less pair untouched") << "1:GROUP A" << QStringList{"[1]             K GROUP A"};
    // These ids lie above 2147483647, the largest signed 32-bit value. Held in a signed int they
    // would turn negative, and both the sorting and the written text would be wrong.
    QTest::newRow("ids above the signed range")
        << "4294967294:V;4294967295:V" << QStringList{"[4294967294 4294967295] K V"};
}

void TestWriterTopology::nodeTable()
{
    QFETCH(QString, rows);
    QFETCH(QStringList, expected);
    // writeNodeTable() is given its rows directly, so these tests need no scenario and pass null.
    // It must keep working without one.
    Capture capture(nullptr);
    SFileOutputHandler::NodeTable table;
    QList<SFileOutputHandler::NodeTableRow> parsed;
    for (const QString &part : rows.split(QLatin1Char(';'))) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        parsed.append({quint32(part.left(colon).toULongLong()), QStringLiteral("K"), part.mid(colon + 1)});
    }
    table.insert(QStringLiteral("K"), parsed);
    // The lines start with a bracket, so structure() would drop them all; the test compares
    // lines() and first takes off the empty element that follows the final line break.
    capture.writer->writeNodeTable(capture.out, table, true);
    QStringList lines = capture.lines();
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines, expected);
}

void TestWriterTopology::tableSkipsAndKeywordOrder()
{
    // The keywords go in unsorted. With the last argument true, UNNUMBERED and IP-SUBNET-MASK are
    // left out and the rest come sorted by keyword, an index in brackets being part of the
    // keyword. With false nothing is left out and all five lines appear.
    SFileOutputHandler::NodeTable table;
    for (const char *keyword : {"ZETA", "UNNUMBERED", "ALPHA", "IP-SUBNET-MASK", "MID[2]"})
        table.insert(QLatin1String(keyword), rowList(QLatin1String(keyword), QStringLiteral("1:v")));
    {
        Capture capture(nullptr);
        capture.writer->writeNodeTable(capture.out, table, true);
        QCOMPARE(capture.structure(), QStringList());
        QStringList lines = capture.lines();
        lines.removeAll(QString());
        QCOMPARE(lines, (QStringList{"[1]             ALPHA v", "[1]             MID[2] v",
                                     "[1]             ZETA v"}));
    }
    Capture capture(nullptr);
    capture.writer->writeNodeTable(capture.out, table, false);
    QStringList lines = capture.lines();
    lines.removeAll(QString());
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.contains(QStringLiteral("[1]             UNNUMBERED v")));
    QVERIFY(lines.contains(QStringLiteral("[1]             IP-SUBNET-MASK v")));
}

void TestWriterTopology::removeDuplicateEntries_data()
{
    // Entries count as duplicates when both keyword and index agree. The value that the component
    // has stored for that keyword and index decides which one stays. If the component has none, or
    // one that matches no entry, all the duplicates go.
    QTest::addColumn<QString>("entries"); // keyword=value@index, ";" between
    QTest::addColumn<QString>("stored");  // keyword=value@index or empty
    QTest::addColumn<QString>("expected");
    QTest::newRow("no duplicates") << "A=1@0;B=2@0" << "" << "A=1@0;B=2@0";
    // A stands at index 0 with the values 1 and 3, and the component has stored 3. A=1 is removed
    // and A=3 stays, behind B=2. B has no duplicate, so it is kept although nothing is stored for
    // it.
    QTest::newRow("stored value decides and moves last") << "A=1@0;B=2@0;A=3@0" << "A=3@0" << "B=2@0;A=3@0";
    QTest::newRow("no stored value drops both") << "A=1@0;A=3@0;B=2@0" << "" << "B=2@0";
    QTest::newRow("stored value matches none") << "A=1@0;A=3@0" << "A=9@0" << "";
    QTest::newRow("indexes are separate keys") << "A=1@0;A=3@1" << "" << "A=1@0;A=3@1";
    // Here both entries match the stored value, yet only one may stay. The result has it after C,
    // in the place of the later one.
    QTest::newRow("same value twice") << "A=1@2;C=0@0;A=1@2" << "A=1@2" << "C=0@0;A=1@2";
}

void TestWriterTopology::removeDuplicateEntries()
{
    QFETCH(QString, entries);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // Cuts "A=1@0" at its two marks: the keyword is the part before "=", the value the part
    // between "=" and "@", and the index the number after "@". Both marks must be present.
    auto parse = [](const QString &text, QString &keyword, QString &value, int &index) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const qsizetype at = text.indexOf(QLatin1Char('@'));
        keyword = text.left(eq);
        value = text.mid(eq + 1, at - eq - 1);
        index = text.mid(at + 1).toInt();
    };
    QList<SModVariableEntry *> list;
    for (const QString &part : entries.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString k, v;
        int i = 0;
        parse(part, k, v, i);
        list.append(new SModVariableEntry(k, v, i));
    }
    // Stands for the component that owns the entries. Without a stored value in the row it has no
    // variables, which is the case where duplicates are dropped altogether.
    auto *holder = new SAbstractComponent;
    if (!stored.isEmpty()) {
        QString k, v;
        int i = 0;
        parse(stored, k, v, i);
        holder->addVariable(k, v, i);
    }
    Capture capture(nullptr);
    capture.writer->removeDuplicateEntries(list, holder);
    QStringList got;
    for (const SModVariableEntry *e : std::as_const(list))
        got.append(QStringLiteral("%1=%2@%3").arg(e->keyword, e->value).arg(e->index));
    QCOMPARE(got.join(QLatin1Char(';')), expected);
    // Frees the entries that are still in the list. Those that the writer took out can no longer
    // be reached from here.
    qDeleteAll(list);
    delete holder;
}

// ---- groups ----------------------------------------------------------------------

void TestWriterTopology::groups_data()
{
    // A group key moves from the node table to one line for the group only if every member has a
    // row with the same value. Rows that were moved leave the table, so that the node table
    // written afterwards does not repeat them; rows that could not be moved stay in it and cause a
    // warning.
    QTest::addColumn<int>("coordinateSystem");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("groupLines"); // after the name and member lines
    QTest::addColumn<QString>("leftRows");       // rows the table keeps
    QTest::addColumn<int>("warnings");
    // Group 0 holds 1, 2, 3 and 7; group 3 holds 9.
    QTest::newRow("shared placement")
        << 0 << "GROUP-NODE-PLACEMENT" << "1:UNIFORM;2:UNIFORM;3:UNIFORM;7:UNIFORM"
        << QStringList{"MOBILITY-GROUP[0] {1 thru 3, 7}", "GROUP-NODE-PLACEMENT[0] UNIFORM"} << "" << 0;
    // Node 7 belongs to the group but has no row. A line for the whole group would give it a value
    // it does not have, so the three rows stay as they are.
    QTest::newRow("a member lacks it")
        << 0 << "GROUP-NODE-PLACEMENT" << "1:UNIFORM;2:UNIFORM;3:UNIFORM" << QStringList{}
        << "1:UNIFORM;2:UNIFORM;3:UNIFORM" << 1;
    QTest::newRow("members differ")
        << 0 << "MOBILITY-GROUP-PAUSE" << "1:1S;2:1S;3:2S;7:1S" << QStringList{} << "1:1S;2:1S;3:2S;7:1S" << 1;
    // Node 9 is the only member of group 3, so its row becomes a group line. Node 11 is in no
    // group; its row stays in the table and accounts for the one warning.
    QTest::newRow("node in no group")
        << 0 << "MOBILITY-GROUP-PAUSE" << "9:5S;11:5S" << QStringList{"MOBILITY-GROUP-PAUSE[3] 5S"} << "11:5S" << 1;
    QTest::newRow("unit converted")
        << 0 << "MOBILITY-GROUP-MAX-SPEED" << "9:2 kbps" << QStringList{"MOBILITY-GROUP-MAX-SPEED[3] 2000"} << ""
        << 0;
    QTest::newRow("cartesian corner")
        << 0 << "GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER" << "9:(0, 0)"
        << QStringList{"GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER[3] (0, 0)"} << "" << 0;
    // A corner key that belongs to the other coordinate system is removed completely. Neither the
    // group member 9 nor the ungrouped node 11 keeps its row, and no warning is given, because the
    // key has no meaning in this scenario.
    QTest::newRow("geographic corner in cartesian")
        << 0 << "GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER" << "9:(0, 0);11:(1, 1)" << QStringList{} << "" << 0;
    QTest::newRow("cartesian corner in lat/lon")
        << 1 << "GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER" << "9:(0, 0)" << QStringList{} << "" << 0;
    QTest::newRow("geographic corner in lat/lon")
        << 1 << "GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER" << "9:(5, 6)"
        << QStringList{"GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER[3] (5, 6)"} << "" << 0;
    QTest::newRow("not a group key") << 0 << "MAC-PROTOCOL" << "9:X" << QStringList{} << "9:X" << 0;
}

void TestWriterTopology::groups()
{
    QFETCH(int, coordinateSystem);
    QFETCH(QString, key);
    QFETCH(QString, rows);
    QFETCH(QStringList, groupLines);
    QFETCH(QString, leftRows);
    QFETCH(int, warnings);
    S3DVisualizerScenario *scenario = openScenario();
    // As the row names tell, 0 stands for cartesian and 1 for latitude/longitude coordinates. The
    // setting decides which of the corner keys are kept.
    scenario->configGlobal()->settings()->coordinateSystem = coordinateSystem;
    auto *first = new SNodeGroup;
    first->setId(0);
    first->setName(QStringLiteral("Convoy"));
    first->setMemberSet({7, 1, 3, 2});
    // This group gets no name on purpose; the writer then makes one up from the id, so "Group3" is
    // expected.
    auto *second = new SNodeGroup;
    second->setId(3);
    second->setMemberSet({9});
    scenario->nodeGroups().append(first);
    scenario->nodeGroups().append(second);

    Capture capture(scenario);
    SFileOutputHandler::NodeTable table;
    table.insert(key, rowList(key, rows));
    capture.writer->writeGroups(capture.out, table);
    QStringList expected{"GUI-GROUP-NAME[0] Convoy", "GUI-GROUP-MEMBERS[0] {1 thru 3, 7}", "GUI-GROUP-NAME[3] Group3",
                         "GUI-GROUP-MEMBERS[3] {9}"};
    expected += groupLines;
    // The number is one more than the highest group id, not the count of groups. With the ids 0
    // and 3 there are two groups, but the value is 3 + 1 = 4, so that each id is a valid index
    // below it.
    expected += QStringLiteral("NUM-MOBILITY-GROUPS 4");
    expected += QString();
    QCOMPARE(capture.lines(), expected);

    QStringList left;
    for (const SFileOutputHandler::NodeTableRow &row : table.value(key))
        left.append(QStringLiteral("%1:%2").arg(row.id).arg(row.value));
    QCOMPARE(left.join(QLatin1Char(';')), leftRows);
    // When all rows of a key have been moved or dropped, the key itself must be gone from the
    // table and not remain with an empty list.
    QCOMPARE(table.contains(key), !leftRows.isEmpty());
    int warned = 0;
    for (const QString &m : capture.writer->messages())
        if (m.startsWith(QLatin1String("Warning: ")) && m.contains(key))
            ++warned;
    QCOMPARE(warned, warnings);
    // Values left with the nodes are still saved, so a warning alone must not mark the save as
    // incomplete. Errors do, as the subnet and link tests show.
    QVERIFY(!capture.writer->isSaveIncomplete());
}

// ---- topology -----------------------------------------------------------------------

void TestWriterTopology::subnetLines()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *subnet = addSubnet(scenario, SComponentKind::WiredSubnet);
    subnet->setPosition(100, 250.5, 0);
    QList<SNode3D *> devices;
    // Four devices are made but only the first three are linked. The fourth must not appear in the
    // member list, which shows that members come from the links and not from the scenario's nodes.
    for (int i = 0; i < 4; ++i)
        devices.append(addDevice(scenario));
    for (int i : {0, 1, 2})
        linkUp(scenario, devices.at(i), subnet);
    // A subnet without links is still written, with an empty member list and under the keyword
    // DUMMY-SUBNET, so that its position is not lost.
    SSubnet3D *unlinked = addSubnet(scenario, SComponentKind::WirelessSubnet);
    unlinked->setPosition(1, 2, 3);

    Capture capture(scenario);
    capture.writer->writeSubnets(subnet, capture.out);
    capture.writer->writeSubnets(unlinked, capture.out);
    const QString network = subnet->subnetAddress()->ipv4Address();
    const QString members = SFileOutputHandler::formatIdRanges(
        {quint32(devices.at(0)->id()), quint32(devices.at(1)->id()), quint32(devices.at(2)->id())});
    const QStringList structure = capture.structure();
    // value(0) gives an empty text when no line was written, so the comparison then fails with a
    // readable message, where at(0) would stop the program.
    QCOMPARE(structure.value(0), QStringLiteral("SUBNET N8-%1 {%2} 100 250.5 0").arg(network, members));
    QCOMPARE(structure.value(1), QStringLiteral("DUMMY-SUBNET N8-%1 {} 1 2 3")
                                     .arg(unlinked->subnetAddress()->ipv4Address()));
    QVERIFY(capture.text.contains(QLatin1String(" [Wired Subnet] ")));
    QVERIFY(capture.text.contains(QLatin1String(" [Wireless Subnet] ")));
    QCOMPARE(capture.errors().filter(QLatin1String("SUBNET")), QStringList());
}

void TestWriterTopology::subnetKinds()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *v6 = addSubnet(scenario, SComponentKind::WiredSubnet);
    // The network protocol chooses which tokens the line has: IPv6 alone gives the N64 token,
    // DUAL-IP gives the IPv4 token followed by the IPv6 one. None of the three subnets has links,
    // so each line is a DUMMY-SUBNET.
    v6->setNetworkProtocol(QStringLiteral("IPv6"));
    SSubnet3D *dual = addSubnet(scenario, SComponentKind::WiredSubnet);
    dual->setNetworkProtocol(QStringLiteral("DUAL-IP"));
    SSubnet3D *fresh = addSubnet(scenario, SComponentKind::WiredSubnet);
    fresh->subnetAddress()->setKind(SSubnetAddress::Unclassified);
    // A position is set although none is expected in the line. Without it a missing position would
    // prove nothing.
    fresh->setPosition(7, 8, 9);

    Capture capture(scenario);
    capture.writer->writeSubnets(v6, capture.out);
    capture.writer->writeSubnets(dual, capture.out);
    capture.writer->writeSubnets(fresh, capture.out);
    const QStringList structure = capture.structure();
    QCOMPARE(structure.size(), 3);
    QVERIFY2(structure.at(0).startsWith(QStringLiteral("DUMMY-SUBNET N64-%1 {} ")
                                            .arg(v6->subnetAddress()->ipv6Address())),
             qPrintable(structure.at(0)));
    QVERIFY2(structure.at(1).startsWith(QStringLiteral("DUMMY-SUBNET N8-%1 N64-%2 {} ")
                                            .arg(dual->subnetAddress()->ipv4Address(),
                                                 dual->subnetAddress()->ipv6Address())),
             qPrintable(structure.at(1)));
    // A network of the default kind: the comment line and no position.
    QCOMPARE(structure.at(2),
             QStringLiteral("DUMMY-SUBNET N8-%1 {} ").arg(fresh->subnetAddress()->ipv4Address()));
    QVERIFY(capture.text.contains(QStringLiteral("#----------------Default Subnet -----------------\nDUMMY-SUBNET N8-%1")
                                      .arg(fresh->subnetAddress()->ipv4Address())));
    QCOMPARE(capture.text.count(QLatin1String("Default Subnet")), 1);
}

// Both devices are attached to one hidden subnet that the address manager keeps. No link is drawn,
// yet the devices are its members, and the line ends in "Default" where other subnets have their
// position.
void TestWriterTopology::pointToPointSubnet()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    manager->attachToPointToPointSubnet(a);
    manager->attachToPointToPointSubnet(b);
    SSubnet3D *hidden = manager->existingPointToPointSubnet();
    QVERIFY(hidden);
    Capture capture(scenario);
    capture.writer->writeSubnets(hidden, capture.out);
    QString token;
    QString error;
    // The expected token is computed from the subnet's own address, mask and prefix length, so the
    // test does not depend on which network the manager hands out.
    QVERIFY(SFileOutputHandler::networkToken(hidden->subnetAddressText(), hidden->subnetAddress()->mask(),
                                             hidden->subnetAddress()->prefixLength(), token, error));
    QCOMPARE(capture.structure().value(0),
             QStringLiteral("SUBNET %1 {%2, %3} Default").arg(token).arg(a->id()).arg(b->id()));
    QVERIFY(capture.text.contains(QLatin1String(" [Wireless Subnet] ")));

    // Without members only the section comment remains.
    scenario->removeComponent(a);
    scenario->removeComponent(b);
    // The hidden subnet is written again after both members are removed, so it has to outlive
    // them. A new Capture is used because a writer keeps its messages and what it has already
    // written.
    Capture empty(scenario);
    empty.writer->writeSubnets(hidden, empty.out);
    QCOMPARE(empty.structure(), QStringList());
    QVERIFY(empty.text.contains(QLatin1String(" [Wireless Subnet] ")));
}

void TestWriterTopology::subnetWithoutTokenIsAnError_data()
{
    // Three separate reasons for having no token. The bad mask is paired with IP and the bad
    // prefix with IPv6, so that in each row the protocol actually uses the bad value; the last row
    // has good numbers but a protocol that names no IP family.
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("protocol");
    QTest::newRow("mask with holes") << "255.0.255.0" << "64" << "IP";
    QTest::newRow("prefix out of range") << "255.255.255.0" << "200" << "IPv6";
    QTest::newRow("unknown protocol") << "255.255.255.0" << "64" << "ATM";
}

void TestWriterTopology::subnetWithoutTokenIsAnError()
{
    QFETCH(QString, mask);
    QFETCH(QString, prefix);
    QFETCH(QString, protocol);
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *subnet = addSubnet(scenario, SComponentKind::WiredSubnet);
    subnet->setNetworkProtocol(protocol);
    subnet->subnetAddress()->setMask(mask);
    subnet->subnetAddress()->setPrefixLength(prefix);
    Capture capture(scenario);
    capture.writer->writeSubnets(subnet, capture.out);
    // No part of the line may be written, since a SUBNET line without its network could not be
    // read back. One error names the subnet, and the save counts as incomplete.
    QCOMPARE(capture.structure(), QStringList());
    QCOMPARE(capture.errors().size(), 1);
    QVERIFY(capture.errors().first().contains(subnet->name()));
    QVERIFY(capture.writer->isSaveIncomplete());
}

// Parameter lines are qualified by the network token, so writing them twice for one token would
// repeat them. The writer has to remember the tokens it has handled; the subnet line itself is
// still written the second time.
void TestWriterTopology::repeatedTokenGetsNoParameters()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *subnet = addSubnet(scenario, SComponentKind::WiredSubnet);
    subnet->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MACDOT3"), 0));
    Capture capture(scenario);
    capture.writer->writeSubnets(subnet, capture.out);
    // Marks where the output of the second call begins. The count of qualified lines is taken at
    // the same point and must be unchanged at the end.
    const qsizetype first = capture.text.size();
    const qsizetype firstQualified = capture.text.count(QLatin1String("\n[ N8-"));
    capture.writer->writeSubnets(subnet, capture.out);
    capture.out.flush();
    const QString second = capture.text.mid(first);
    QVERIFY(second.contains(QLatin1String("SUBNET N8-")));
    QCOMPARE(second.count(QLatin1String("\n[ N8-")), 0);
    QCOMPARE(capture.text.count(QLatin1String("\n[ N8-")), firstQualified);
}

void TestWriterTopology::npgLines()
{
    S3DVisualizerScenario *scenario = openScenario();
    SSubnet3D *subnet = addSubnet(scenario, SComponentKind::WirelessSubnet);
    subnet->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0));
    QVERIFY(subnet->isLink16Subnet());
    // The stored numbers start at 0 and the written ones at 1, so 0 becomes NPG[1] and 6 becomes
    // NPG[7]. The empty set at 2 gives no line at all. Members are sorted and written in the plain
    // set form, {5, 4} as {4,5}.
    subnet->setNpgMembers({{0, {5, 4}}, {2, {}}, {6, {30, 12, 1}}});
    Capture capture(scenario);
    capture.writer->writeSubnets(subnet, capture.out);
    const QString token = QStringLiteral("N8-") + subnet->subnetAddress()->ipv4Address();
    QStringList npg = capture.lines().filter(QLatin1String("NPG["));
    QCOMPARE(npg, (QStringList{QStringLiteral("[ %1 ] NPG[1] {4,5}").arg(token),
                               QStringLiteral("[ %1 ] NPG[7] {1,12,30}").arg(token)}));
}

void TestWriterTopology::satellite()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *sat = new SSatellite(0, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(sat);
    scenario->addNode(sat);
    // A wrong value is stored beforehand to show that the writer replaces it. At the end of the
    // test the key must hold the satellite's own id.
    sat->setVariable(new SModVariableEntry(QStringLiteral("SATCOM-SATELLITE-NODE"), QStringLiteral("999"), 0));
    {
        // Without links it lists itself only.
        Capture capture(scenario);
        capture.writer->writeSatellites(sat, capture.out);
        const QString id = QString::number(sat->id());
        QCOMPARE(capture.structure(),
                 QStringList{QStringLiteral("SUBNET N8-%1 { %2 } %2").arg(sat->subnetAddress()->ipv4Address(), id)});
    }
    QList<SNode3D *> devices;
    for (int i = 0; i < 5; ++i)
        devices.append(addDevice(scenario));
    // Linked in reverse order; one link joins two others on the same network.
    for (int i : {4, 2, 1, 0})
        linkUp(scenario, sat, devices.at(i));
    Capture capture(scenario);
    capture.writer->writeSatellites(sat, capture.out);
    const QString line = capture.structure().value(0);
    // The satellite counts itself among the members, next to the devices 0, 1, 2 and 4; device 3
    // has no link and is missing. The expected list is formatted from the real ids, so the reverse
    // order of linking must not show in the line.
    const QString expectedMembers = SFileOutputHandler::formatIdRanges(
        {quint32(devices.at(0)->id()), quint32(devices.at(1)->id()), quint32(devices.at(2)->id()),
         quint32(devices.at(4)->id()), quint32(sat->id())});
    QCOMPARE(line, QStringLiteral("SUBNET N8-%1 { %2 } %3")
                       .arg(sat->subnetAddress()->ipv4Address(), expectedMembers, QString::number(sat->id())));
    // Writing a satellite also changes it: these three variables are set to its id. Only the first
    // was present before, so the other two must have been created by the call.
    for (const char *key : {"SATCOM-SATELLITE-NODE", "MAC-TRD-WIN-T-NCW-SATELLITE-NODE",
                            "MAC-TRD-WIN-T-GBS-SATELLITE-NODE"}) {
        QString value;
        QVERIFY(sat->getVariable(QLatin1String(key), 0, value));
        QCOMPARE(value, QString::number(sat->id()));
    }
}

void TestWriterTopology::links()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    SLink3D *link = linkUp(scenario, a, b, SComponentKind::Link);
    Capture capture(scenario);
    capture.writer->writeLinks(link, capture.out);
    QString token;
    QString error;
    QVERIFY(SFileOutputHandler::networkToken(link->linkAddressText(), link->linkAddress()->mask(),
                                             link->linkAddress()->prefixLength(), token, error));
    // The ends appear in the order in which they were given to linkUp(), source first, and not as
    // a range, even when their ids follow each other.
    QCOMPARE(capture.structure(), QStringList{QStringLiteral("LINK %1 { %2, %3 }").arg(token).arg(a->id()).arg(b->id())});
    QVERIFY(capture.text.contains(QLatin1String(" [Link] ")));
    QVERIFY2(capture.errors().isEmpty(), qPrintable(capture.errors().join(QLatin1Char('\n'))));

    // A link whose network holds no address for its protocol: the section
    // comment only, and an error.
    link->linkAddress()->setMask(QStringLiteral("255.255.0.255"));
    // Each stage has a writer of its own, so that the errors counted and the incomplete mark
    // belong to that stage alone.
    Capture refused(scenario);
    refused.writer->writeLinks(link, refused.out);
    QCOMPARE(refused.structure(), QStringList());
    QVERIFY(refused.text.contains(QLatin1String(" [Link] ")));
    QCOMPARE(refused.errors().size(), 1);
    QVERIFY(refused.writer->isSaveIncomplete());

    // Interfaces of mixed families: the LINK line stays, the error names
    // the token.
    link->linkAddress()->setMask(QStringLiteral("255.255.255.0"));
    // The device has only this one link, so its first link is the one under test. The source end
    // is switched to IPv6 while the other end stays as it was, which makes the families differ.
    a->links().first()->sourceInterface()->setIpv6Address(QStringLiteral("2000::5"));
    link->sourceInterface()->setVariable(
        new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IPv6"), 0));
    Capture mixed(scenario);
    mixed.writer->writeLinks(link, mixed.out);
    QCOMPARE(mixed.structure().size(), 1);
    QCOMPARE(mixed.errors().size(), 1);
    QVERIFY2(mixed.errors().first().startsWith(QStringLiteral("Error: Incorrect Link [N")),
             qPrintable(mixed.errors().first()));
}

void TestWriterTopology::atmLinks()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(a);
    auto *b = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(b);
    // No link type is given; the next check makes sure that the two ATM ends have turned it into
    // an ATM link, since otherwise writeLinks() would be tested on the wrong kind.
    SLink3D *link = linkUp(scenario, a, b);
    QCOMPARE(link->type(), SComponentKind::AtmLink);
    QVERIFY(link->sourceInterface());
    Capture capture(scenario);
    capture.writer->writeLinks(link, capture.out);
    // An ATM link is named by the IPv4 address of its source interface, without the "N" and the
    // host bits that a LINK line has.
    QCOMPARE(capture.structure(), QStringList{QStringLiteral("ATM-LINK %1 { %2, %3 }")
                                                  .arg(link->sourceInterface()->ipv4Address())
                                                  .arg(a->id())
                                                  .arg(b->id())});
    QVERIFY(capture.text.contains(QLatin1String(" [ATM Link] ")));

    // Without a source interface there is no address to name the link by, so nothing can be
    // written and the error says why.
    link->setSourceInterface(nullptr);
    Capture refused(scenario);
    refused.writer->writeLinks(link, refused.out);
    QCOMPARE(refused.structure(), QStringList());
    QCOMPARE(refused.errors().size(), 1);
    QVERIFY(refused.errors().first().contains(QLatin1String("no source interface")));
}

// Networks are written by their order number, with the kinds mixed, and not kind by kind. The
// elements are therefore created in an order that alternates the kinds, and their numbers are
// checked first, so that a failure further down points to the writer.
void TestWriterTopology::networkOrder()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *a = addDevice(scenario);
    auto *b = addDevice(scenario);
    SSubnet3D *second = addSubnet(scenario, SComponentKind::WiredSubnet);
    SLink3D *link = linkUp(scenario, a, b, SComponentKind::Link);
    auto *sat = new SSatellite(0, scenario->rootHierarchy());
    scenario->subnetAddressManager()->assignPointAddress(sat);
    scenario->addNode(sat);
    SSubnet3D *last = addSubnet(scenario, SComponentKind::WirelessSubnet);
    QVERIFY(second->networkOrderNumber() < link->networkOrderNumber());
    QVERIFY(link->networkOrderNumber() < sat->networkOrderNumber());
    QVERIFY(sat->networkOrderNumber() < last->networkOrderNumber());

    Capture capture(scenario);
    capture.writer->writeSubnetsAndLinks(capture.out);
    QStringList kinds;
    for (const QString &line : capture.structure())
        kinds.append(line.section(QLatin1Char(' '), 0, 0));
    // The satellite shares the keyword SUBNET with linked subnets. The two real subnets here have
    // no links and come out as DUMMY-SUBNET, so the third word can only be the satellite; the next
    // check confirms it by the id at the end of the line.
    QCOMPARE(kinds, (QStringList{"DUMMY-SUBNET", "LINK", "SUBNET", "DUMMY-SUBNET"}));
    QVERIFY(capture.structure().at(2).endsWith(QString::number(sat->id())));
}

// ---- node configuration -----------------------------------------------------------

void TestWriterTopology::nodeConfiguration()
{
    // The test catalogue's switch: VLAN awareness, a BGP key and a port
    // mirroring category that the switch lines must leave out.
    QFile file(QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/writertopology/switch.cmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument switchDocument;
    QVERIFY(bool(switchDocument.setContent(&file)));
    // The switch's catalogue is registered before the switch is made and written, since it tells
    // the writer which variables belong to which category and so which of them are left out.
    SPropertyDialogRegistry::instance()->createPropertyDialog(QStringLiteral("Switch"), &switchDocument);

    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int i = 0; i < 3; ++i)
        devices.append(addDevice(scenario));
    // All three devices get the same value, and their ids follow each other, so a single line with
    // "thru" has to cover them.
    for (SNode3D *d : std::as_const(devices))
        d->addVariable(QStringLiteral("PARTITION"), QStringLiteral("2"));
    devices.at(0)->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MACDOT3"));
    devices.at(1)->addVariable(QStringLiteral("UNNUMBERED"), QStringLiteral("YES"));
    auto *atm = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(atm);
    SSwitch3D *sw = addSwitch(scenario);
    sw->addVariable(QStringLiteral("SWITCH-VLAN-AWARE"), QStringLiteral("yes"));
    sw->addVariable(QStringLiteral("NETWORK"), QStringLiteral("N8-1.0.0.0"));
    sw->addVariable(QStringLiteral("SWITCH-MIRROR-PORT"), QStringLiteral("3"));
    // Linking a device to the switch is what creates its first port, as the next check confirms.
    // The port added by hand below has no link.
    SLink3D *link = linkUp(scenario, devices.at(2), sw);
    QCOMPARE(sw->ports().size(), 1);
    SSwitchPort *port = sw->ports().first();
    port->addVariable(QStringLiteral("SWITCH-STATION-VLAN-ID"), QStringLiteral("7"));
    auto *unlinked = new SSwitchPort;
    sw->addPort(unlinked);
    auto vlan = std::make_shared<SVLanInfo>();
    // The member text carries markup and a blank, as it may come from a display text. The file
    // must have the bare set {1,2}.
    vlan->setMemberSet(QStringLiteral("{<b>1</b>, 2}"));
    // A VLAN without members gives no line, so nothing with the index 11 may appear.
    auto emptyVlan = std::make_shared<SVLanInfo>();
    sw->setVlanInfo({{10, vlan}, {11, emptyVlan}});

    Capture capture(scenario);
    capture.writer->writeNodeConfiguration(capture.out);
    const QStringList lines = capture.lines();
    // Finds lines by their keyword, which starts in column 16 behind the padded qualifier. This
    // works because the qualifiers in this scenario are all shorter than 16 characters. The index
    // in brackets is part of the keyword and has to be given by the caller.
    auto linesOf = [&lines](const QString &keyword) {
        QStringList found;
        for (const QString &line : lines)
            if (line.size() >= 16 && line.mid(16).section(QLatin1Char(' '), 0, 0) == keyword)
                found.append(line);
        return found;
    };
    const quint32 first = devices.at(0)->id();
    QCOMPARE(linesOf(QStringLiteral("PARTITION")).value(0),
             QStringLiteral("[%1 thru %2]").arg(first).arg(first + 2).leftJustified(16) + QStringLiteral("PARTITION 2"));
    QCOMPARE(linesOf(QStringLiteral("ATM-NODE")),
             QStringList{QStringLiteral("[%1]").arg(atm->id()).leftJustified(16) + QStringLiteral("ATM-NODE YES")});
    QCOMPARE(linesOf(QStringLiteral("SWITCH")),
             QStringList{QStringLiteral("[%1]").arg(sw->id()).leftJustified(16) + QStringLiteral("SWITCH YES")});
    const QString swQualifier = QStringLiteral("[%1]").arg(sw->id()).leftJustified(16);
    // The switch may be either end of the link. The port map has to name the address of the
    // interface on the switch's side, not that of the device.
    SInterface *side = link->source() == sw ? link->sourceInterface() : link->destinationInterface();
    QCOMPARE(linesOf(QStringLiteral("SWITCH-PORT-MAP[%1]").arg(port->portIdentifier())),
             QStringList{swQualifier + QStringLiteral("SWITCH-PORT-MAP[%1] %2").arg(port->portIdentifier()).arg(side->ipv4Address())});
    // The switch has two ports, but only the linked one has an interface whose address could be
    // written.
    QCOMPARE(lines.filter(QLatin1String("SWITCH-PORT-MAP")).size(), 1);
    QCOMPARE(linesOf(QStringLiteral("SWITCH-STATION-VLAN-ID[%1]").arg(port->portIdentifier())).size(), 1);
    QCOMPARE(linesOf(QStringLiteral("SWITCH-VLAN-MEMBER-SET[10]")),
             QStringList{swQualifier + QStringLiteral("SWITCH-VLAN-MEMBER-SET[10] {1,2}")});
    QCOMPARE(lines.filter(QLatin1String("[11]")).size(), 0);
    QCOMPARE(lines.filter(QLatin1String("SWITCH-VLAN-UNTAGGED")).size(), 0);
    // Left out: the MAC layer of devices, the device's UNNUMBERED, the BGP
    // key and the port categories of the switch.
    QCOMPARE(lines.filter(QLatin1String("MAC-PROTOCOL")).size(), 0);
    QCOMPARE(lines.filter(QLatin1String("UNNUMBERED")).size(), 0);
    QCOMPARE(linesOf(QStringLiteral("NETWORK")).size(), 0);
    QCOMPARE(lines.filter(QLatin1String("SWITCH-MIRROR-PORT")).size(), 0);
    // Keywords come sorted.
    QStringList keywords;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1Char('[')))
            keywords.append(line.mid(16).section(QLatin1Char(' '), 0, 0));
    // Devices and switches are two tables, each sorted for itself, so only the part before the
    // switch rows is compared with a sorted copy. The search for a further PARTITION row starts
    // two places after ATM-NODE to step over the devices' own. If there is none, indexOf() gives
    // -1 and mid(0, -1) takes all the keywords.
    const qsizetype switchStart = keywords.indexOf(QStringLiteral("PARTITION"), keywords.indexOf(QStringLiteral("ATM-NODE")) + 2);
    QStringList deviceKeywords = keywords.mid(0, switchStart);
    QStringList sorted = deviceKeywords;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(deviceKeywords, sorted);
    if (!capture.errors().isEmpty())
        qDebug() << capture.errors();
    // The port added by hand is taken off again before cleanup() closes the scenario.
    sw->removePort(unlinked);
}

// ---- whole saves --------------------------------------------------------------------

namespace {
// A scenario with every kind of topology element: subnets, a link, an ATM
// link, a satellite, a switch with a port, a node group and a nested
// hierarchy.
S3DVisualizerScenario *buildMixedScenario(bool withSatellite = true)
{
    S3DVisualizerScenario *scenario = openScenario();
    QList<SNode3D *> devices;
    for (int i = 0; i < 6; ++i)
        devices.append(addDevice(scenario));
    SSubnet3D *wired = addSubnet(scenario, SComponentKind::WiredSubnet);
    wired->setPosition(100, 200, 0);
    for (int i : {0, 1, 2})
        linkUp(scenario, devices.at(i), wired);
    SSubnet3D *wireless = addSubnet(scenario, SComponentKind::WirelessSubnet);
    // The value has eight significant digits. Written with only six it would come back as 1234.57,
    // and the comparison of positions in roundTrip() would fail.
    wireless->setPosition(1234.5678, 0.125, 3);
    linkUp(scenario, devices.at(3), wireless);
    linkUp(scenario, devices.at(4), devices.at(5), SComponentKind::Link);
    if (withSatellite) {
        auto *sat = new SSatellite(0, scenario->rootHierarchy());
        scenario->subnetAddressManager()->assignPointAddress(sat);
        scenario->addNode(sat);
        linkUp(scenario, sat, devices.at(5));
    }
    auto *a = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(a);
    auto *b = new SATM(0, scenario->rootHierarchy());
    scenario->addNode(b);
    linkUp(scenario, a, b);
    SSwitch3D *sw = addSwitch(scenario);
    linkUp(scenario, devices.at(0), sw);
    for (SNode3D *d : std::as_const(devices))
        d->addVariable(QStringLiteral("PARTITION"), QStringLiteral("1"));
    auto *group = new SNodeGroup;
    group->setId(2);
    group->setMemberSet({devices.at(1)->id(), devices.at(2)->id()});
    scenario->nodeGroups().append(group);
    // The constructor takes the bounds by address, so the variable has to exist for the length of
    // that call.
    const QRectF bounds(10, 20, 300, 400);
    auto *h = new SHierarchy(-1, scenario, scenario->rootHierarchy(), &bounds);
    scenario->addHierarchy(h);
    auto *inside = new SNode3D(0, h);
    scenario->addNode(inside);
    // This link runs from a node inside the nested hierarchy to a device in the root, so the saved
    // file also has a link that crosses a hierarchy border.
    linkUp(scenario, inside, devices.at(3), SComponentKind::Link);
    // The name has a blank, so it can be read back only if the writer puts it in quotes.
    h->setName(QStringLiteral("Forward base"));
    return scenario;
}
} // namespace

void TestWriterTopology::writeFixtureForSeedCheck()
{
    // The child processes of saveIsIndependentOfHashSeed name the target;
    // run on its own, the save goes to a folder of its own.
    QTemporaryDir own;
    QString target = qEnvironmentVariable("KELIO_WRITER_TOPOLOGY_SAVE");
    if (target.isEmpty())
        target = own.filePath(QStringLiteral("mixed.config"));
    S3DVisualizerScenario *scenario = buildMixedScenario();
    SFileIOHandler::instance()->saveScenario(target, target, scenario, false);
    // A failed check gives the child process an exit code other than 0, which is how
    // saveIsIndependentOfHashSeed() learns that no file was made.
    QVERIFY(QFileInfo::exists(target));
}

void TestWriterTopology::saveIsIndependentOfHashSeed()
{
    QTemporaryDir dir;
    QList<QByteArray> saved;
    // Qt settles its hash seed once for each process, so saving three times here would prove
    // little. Each save runs in a process of its own, and any order taken over from a hash could
    // then show as a difference between the files.
    for (const char *seed : {"1", "2", "97"}) {
        // The folders differ but the file name does not, so a file name that ends up in the text
        // cannot make the saves differ.
        const QString target = dir.path() + QStringLiteral("/seed%1/mixed.config").arg(QLatin1String(seed));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
        env.insert(QStringLiteral("KELIO_WRITER_TOPOLOGY_SAVE"), target);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The program starts itself with the name of one test function, so the child runs only
        // that one, along with initTestCase() and cleanup(). The offscreen platform lets it run
        // without a display.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writeFixtureForSeedCheck")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QFile file(target);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(target));
        saved.append(file.readAll());
    }
    // Three empty or broken files would also be equal. These checks make sure that subnets,
    // hierarchies and groups are in the text before the saves are compared byte by byte.
    QVERIFY(saved.first().contains("SUBNET N8-"));
    QVERIFY(saved.first().contains("COMPONENT "));
    QVERIFY(saved.first().contains("GUI-GROUP-MEMBERS[2]"));
    QCOMPARE(saved.at(1), saved.at(0));
    QCOMPARE(saved.at(2), saved.at(0));
}

void TestWriterTopology::roundTrip()
{
    // Satellites come back only once the loader recognises their SUBNET
    // lines; the saved lines themselves are checked in satellite().
    S3DVisualizerScenario *scenario = buildMixedScenario(false);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/mixed.config");
    SFileIOHandler::instance()->saveScenario(path, path, scenario, false);
    QFile first(path);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray firstText = first.readAll();

    S3DVisualizerScenario *loaded = openScenario();
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, loaded));
    // Pairs each id with its type, so that a node that comes back with the right id but as another
    // kind is noticed. The list is sorted because the loader may create the elements in another
    // order.
    auto ids = [](S3DVisualizerScenario *s) {
        QStringList list;
        for (SNode3D *n : s->nodes())
            list.append(QStringLiteral("%1:%2").arg(n->id()).arg(int(n->type())));
        for (SSwitch3D *n : s->switches())
            list.append(QStringLiteral("%1:%2").arg(n->id()).arg(int(n->type())));
        list.sort();
        return list;
    };
    QCOMPARE(ids(loaded).join(QLatin1Char(' ')), ids(scenario).join(QLatin1Char(' ')));
    // Compares networks by address, members and position. Unclassified networks are skipped, since
    // their lines carry no position that could come back. Twelve digits leave out rounding noise
    // in the absolute positions.
    auto subnets = [](S3DVisualizerScenario *s) {
        QStringList list;
        for (SSubnet3D *n : s->subnets()) {
            if (!n->subnetAddress() || n->subnetAddress()->kind() == SSubnetAddress::Unclassified)
                continue;
            const SVector3 p = n->absolutePosition();
            list.append(QStringLiteral("%1 %2 %3 %4 %5").arg(n->subnetAddressText(), n->memberListText())
                            .arg(p.x, 0, 'g', 12).arg(p.y, 0, 'g', 12).arg(p.z, 0, 'g', 12));
        }
        list.sort();
        return list;
    };
    QCOMPARE(subnets(loaded), subnets(scenario));

    const QString again = dir.path() + QStringLiteral("/again.config");
    SFileIOHandler::instance()->saveScenario(again, again, loaded, false);
    QFile second(again);
    QVERIFY(second.open(QIODevice::ReadOnly));
    const QByteArray secondText = second.readAll();
    // The topology lines and the hierarchy lines up to the position come
    // back the same; extents, parameter lines and groups are left to the
    // loader's own tests.
    auto topology = [](const QByteArray &text) {
        // COMPONENT lines are cut after the position. In "COMPONENT 5 {1 2 H7 } 3 x y z w h" five
        // blanks stand before the brace, and field 5 + 4 = 9, counted from 0, is z. With an empty
        // "{}" there are two blanks, and field 6 is again z.
        QStringList lines;
        for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("SUBNET ")) || line.startsWith(QLatin1String("DUMMY-SUBNET "))
                || line.startsWith(QLatin1String("LINK ")) || line.startsWith(QLatin1String("ATM-LINK ")))
                lines.append(line);
            else if (line.startsWith(QLatin1String("COMPONENT ")))
                lines.append(line.section(QLatin1Char(' '), 0, line.indexOf(QLatin1Char('}')) >= 0
                                                                  ? line.left(line.indexOf(QLatin1Char('}'))).count(QLatin1Char(' ')) + 4
                                                                  : 0));
        }
        return lines;
    };
    // Without this check two texts that lack topology lines would count as equal.
    QVERIFY(!topology(firstText).isEmpty());
    QCOMPARE(topology(secondText), topology(firstText));
}

// ---- hierarchies --------------------------------------------------------------------

void TestWriterTopology::hierarchyLines()
{
    S3DVisualizerScenario *scenario = openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    {
        Capture capture(scenario);
        // With only the root hierarchy there is the section comment and no COMPONENT line, because
        // the root itself is not written.
        capture.writer->writeHierarchyConfiguration(capture.out);
        QCOMPARE(capture.structure(), QStringList());
        QVERIFY(capture.text.contains(QLatin1String("Hierarchy Configuration")));
    }
    const QRectF bounds(100, 200, 300, 400);
    // One hierarchy inside another and one empty one beside them. The lines are expected in the
    // order outer, inner, empty.
    auto *outer = new SHierarchy(-1, scenario, root, &bounds);
    scenario->addHierarchy(outer);
    auto *inner = new SHierarchy(-1, scenario, outer, &bounds);
    scenario->addHierarchy(inner);
    auto *empty = new SHierarchy(-1, scenario, root, &bounds);
    scenario->addHierarchy(empty);

    auto *n1 = new SNode3D(0, outer);
    scenario->addNode(n1);
    auto *n2 = new SNode3D(0, outer);
    scenario->addNode(n2);
    auto *sw = new SSwitch3D(0, outer);
    scenario->addSwitch(sw);
    SSubnet3D *linked = addSubnet(scenario, SComponentKind::WiredSubnet, outer);
    linkUp(scenario, n1, linked);
    addSubnet(scenario, SComponentKind::WiredSubnet, outer); // no links: left out
    outer->setPosition(100, 250.125, 0);

    outer->addVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    outer->addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), QStringLiteral("map.png"));
    // The variable only says that an icon is set; its value "x" must not be written. The text in
    // the line comes from setIconPath().
    outer->addVariable(QStringLiteral("GUI-NODE-2D-ICON"), QStringLiteral("x"));
    outer->setIconPath(QStringLiteral("icons/base.png"));
    outer->addVariable(QStringLiteral("GUI-SCALE-FACTOR-3D"), QStringLiteral("50"));
    outer->setScaleFactor(0.5);
    // AS-SYSTEM switches the AS option on and AS has its number. Only " AS=65000 " appears in the
    // line.
    outer->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"));
    outer->addVariable(QStringLiteral("AS"), QStringLiteral("65000"));
    outer->setName(QStringLiteral("Base camp"));

    Capture capture(scenario);
    capture.writer->writeHierarchyConfiguration(capture.out);
    const QStringList lines = capture.structure();
    QCOMPARE(lines.size(), 3);
    const QString subnetToken = QStringLiteral("N8-") + linked->subnetAddress()->ipv4Address();
    const SVector3 pos = outer->absolutePosition();
    // The 5 after the brace is the number of members: two nodes, the switch, the linked subnet by
    // its token, and the inner hierarchy with an "H" before its id. Then come the position, the
    // width and height, and 3000. Each option brings its own blanks, which is why some stand
    // double and must stay so in the expected text.
    QCOMPARE(lines.at(0), QStringLiteral("COMPONENT %1 {%2 %3 %4 %5 H%6 } 5 %7 %8 0 %9 3000 CONSTRAINED  BG=\"map.png\""
                                         " GUI-NODE-2D-ICON=\"icons/base.png\"  GUI-SCALE-FACTOR-3D=50 AS=65000 "
                                         " HOSTNAME=\"Base camp\" ")
                              .arg(outer->id())
                              .arg(n1->id())
                              .arg(n2->id())
                              .arg(sw->id())
                              .arg(subnetToken)
                              .arg(inner->id())
                              .arg(SFileOutputHandler::exactNumberText(pos.x), SFileOutputHandler::exactNumberText(pos.y),
                                   QStringLiteral("%1 %2").arg(outer->bounds().width()).arg(outer->bounds().height())));
    // Default name, nothing inside.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("COMPONENT %1 {} 0 ").arg(inner->id())), qPrintable(lines.at(1)));
    // A default name is not written, so that only names which were really given appear in the
    // file.
    QVERIFY(!lines.at(1).contains(QLatin1String("HOSTNAME")));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("COMPONENT %1 {} 0 ").arg(empty->id())));
    QVERIFY(capture.errors().isEmpty());
}

void TestWriterTopology::hierarchyExtents_data()
{
    // The bounds are 300 by 400. Cartesian scenarios write them as they are, width first. In
    // latitude/longitude they are arc seconds, written in degrees with the height first: 400 /
    // 3600 is 0.1111 and 300 / 3600 is 0.0833.
    QTest::addColumn<int>("coordinateSystem");
    QTest::addColumn<QString>("extent");
    QTest::newRow("cartesian") << 0 << "300 400";
    // Degrees to twelve digits: the model's arc-second conversions leave
    // noise below that, which must not reach the file.
    QTest::newRow("latitude/longitude") << 1 << "0.111111111111 0.0833333333333";
    // A coordinate system that is neither of the two gives zero extents, and the fields must still
    // be there, because the reader finds the values by their place in the line.
    QTest::newRow("other") << 7 << "0 0";
}

void TestWriterTopology::hierarchyExtents()
{
    QFETCH(int, coordinateSystem);
    QFETCH(QString, extent);
    S3DVisualizerScenario *scenario = openScenario();
    const QRectF bounds(0, 0, 300, 400);
    auto *h = new SHierarchy(-1, scenario, scenario->rootHierarchy(), &bounds);
    scenario->addHierarchy(h);
    // Set only after the hierarchy has been built, so the bounds are the same 300 by 400 in all
    // rows and only the writing differs.
    scenario->configGlobal()->settings()->coordinateSystem = coordinateSystem;
    Capture capture(scenario);
    capture.writer->writeHierarchyConfiguration(capture.out);
    const QStringList words = capture.structure().value(0).split(QLatin1Char(' '));
    // For an empty hierarchy the words are COMPONENT, the id, "{}", 0 and three coordinates, so
    // the extents stand at 7 and 8, followed by 3000.
    QCOMPARE(words.mid(7, 3).join(QLatin1Char(' ')), extent + QStringLiteral(" 3000"));
}

void TestWriterTopology::hierarchyOptionsThatCannotBeQuoted()
{
    S3DVisualizerScenario *scenario = openScenario();
    auto *h = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(h);
    // Option values stand between quotes, so a quote inside the name would end the value early.
    // The "#" in the image name below starts a comment in this file format. Neither can be written
    // as it is.
    h->setName(QStringLiteral("say \"hi\""));
    h->addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), QStringLiteral("a#b.png"));
    h->addVariable(QStringLiteral("GUI-NODE-3D-ICON"), QStringLiteral("m"));
    h->setModelPath(QStringLiteral("models/tank.3ds"));
    h->addVariable(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"));
    Capture capture(scenario);
    capture.writer->writeHierarchyConfiguration(capture.out);
    const QString line = capture.structure().value(0);
    QVERIFY(!line.contains(QLatin1String("BG=")));
    QVERIFY(!line.contains(QLatin1String("HOSTNAME=")));
    QVERIFY(line.contains(QLatin1String(" GUI-NODE-3D-ICON=\"models/tank.3ds\" ")));
    // No AS number stored: all ones.
    QVERIFY(line.contains(QLatin1String(" AS=4294967295 ")));
    // Only the two options are left out, each with an error, in the order in which they would
    // stand in the line. The line itself and its other options are still written, but the save
    // counts as incomplete.
    QCOMPARE(capture.errors().size(), 2);
    QVERIFY(capture.errors().at(0).contains(QLatin1String("BG")));
    QVERIFY(capture.errors().at(1).contains(QLatin1String("HOSTNAME")));
    QVERIFY(capture.writer->isSaveIncomplete());
}

void TestWriterTopology::hierarchyFilesInPortableSave()
{
    S3DVisualizerScenario *scenario = openScenario();
    QTemporaryDir source;
    const QString icon = source.path() + QStringLiteral("/tiny.png");
    {
        QFile f(icon);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("icon");
    }
    auto *h = new SHierarchy(-1, scenario, scenario->rootHierarchy());
    scenario->addHierarchy(h);
    h->addVariable(QStringLiteral("GUI-NODE-2D-ICON"), QStringLiteral("x"));
    // Paths may be stored with backslashes. On systems where these do not separate folders, the
    // writer has to convert the path before it can find the file and take its last part as the
    // name.
    QString windowsPath = icon;
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    h->setIconPath(windowsPath);
    Capture capture(scenario);
    // In a portable save the icon is copied beside the configuration file, and the line has only
    // the bare file name, so the folder can be moved as a whole.
    capture.writer->setPortableSave(true);
    // A file of that name already beside the configuration file stays.
    const QString target = capture.dir.path() + QStringLiteral("/tiny.png");
    capture.writer->writeHierarchyConfiguration(capture.out);
    QVERIFY(capture.structure().value(0).contains(QLatin1String(" GUI-NODE-2D-ICON=\"tiny.png\" ")));
    QFile copied(target);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("icon"));
    copied.close();
    {
        QFile f(icon);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The source gets new content so that the last check can tell the cases apart: the
        // existing file must still read "mine", and neither "icon" nor "changed".
        f.write("changed");
    }
    // The second Capture has a folder of its own, in which a file of the same name is placed
    // before the writer runs.
    Capture again(scenario);
    again.writer->setPortableSave(true);
    QFile existing(again.dir.path() + QStringLiteral("/tiny.png"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    again.writer->writeHierarchyConfiguration(again.out);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("mine"));
}

// The main function made here hands the command line to Qt Test, which is what lets a child
// process ask for a single test by name. The class with Q_OBJECT is defined in this source file,
// so the generated moc code has to be included after it.
QTEST_MAIN(TestWriterTopology)
#include "tst_writertopology.moc"
