/*
 * Runs scenario texts through the file loader and compares the subnets, links, switches, ATM
 * devices and satellites it builds with expected ids, kinds and addresses. A test usually hands a
 * few configuration lines to load(), which writes them to a temporary file; loadPath() then loads
 * that file into a freshly opened scenario and returns it with any exception and the log lines
 * gained. The free helpers at the top reduce the scenario to plain lists that can be compared in
 * one step. Some tests drive SFileInputHandler directly, because they need its table lists or
 * readers that a full load does not expose. The directory, home and box recorder are set up once
 * and shared, while cleanup() closes what each test opened.
 */
#include "support/TestSupport.h"

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/StoreBuilder.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The macro has to expand to a string literal, since it is joined to the path by literal
// concatenation at compile time.
QString networksDataDir()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/networks");
}

// Returns an empty string for a null element, so a failed lookup shows up as a value mismatch in
// the calling test rather than as a crash. The index picks one entry of a bracketed parameter:
// SWITCH-PORT-MAP[3] is read with index 3.
QString variableOf(const SAbstractComponent *element, const QString &key, int index = 0)
{
    QString value;
    if (element)
        element->getVariable(key, index, value);
    return value;
}

// Keeps the order of the scenario's node list and does not sort. Expected lists therefore fix the
// order in which elements are held as well as which ids exist.
QList<int> idsOfType(const S3DVisualizerScenario *scenario, SComponentKind type)
{
    QList<int> out;
    for (SNode3D *node : scenario->nodes())
        if (node && node->type() == type)
            out.append(node->id());
    return out;
}

// Unsorted like idsOfType(), and one row of nonDefaultNodes_data() depends on that: lines for 4
// and then 5 are expected back as 5, 4.
QList<int> switchIds(const S3DVisualizerScenario *scenario)
{
    QList<int> out;
    for (SSwitch3D *sw : scenario->switches())
        out.append(sw->id());
    return out;
}

// The subnets a file made (the hidden point-to-point subnet left out).
QList<SSubnet3D *> fileSubnets(S3DVisualizerScenario *scenario)
{
    QList<SSubnet3D *> out;
    // May be null when no such subnet exists; the loop's own null test then still leaves a list of
    // real subnets.
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet && subnet != hidden)
            out.append(subnet);
    return out;
}

// A scenario holds subnet member links, ATM links and satellite links beside the plain ones, so
// counting needs this filter by kind. The list order is kept, and tests rely on it when they take
// first() or at(1) as the link of a given line.
QList<SLink3D *> linksOfType(S3DVisualizerScenario *scenario, SComponentKind type)
{
    QList<SLink3D *> out;
    for (SLink3D *link : scenario->links())
        if (link && link->type() == type)
            out.append(link);
    return out;
}

} // namespace

// The private slots are the tests: Qt Test finds them by name, and a slot named like another plus
// "_data" fills the rows for it. Helpers and state must stay outside the slots section, or Qt Test
// would try to run them.
class TestLoaderNetworks : public QObject
{
    Q_OBJECT

private:
    // Outcome of one load, returned by value so that a test can go on checking after an exception.
    // The scenario is a plain pointer that this struct does not delete.
    struct Load
    {
        S3DVisualizerScenario *scenario = nullptr;
        // Stays false when the loader throws, because the assignment is then never reached.
        bool result = false;
        bool threw = false;
        // Starts at -1 because 0 is a real exception code (see twoEndsOrRollBack).
        int code = -1;
        QString exceptionText;
        // New messages of the GUI error log first, followed by the texts the capture collected.
        QStringList log;
    };

    // Loads the text as a scenario file and keeps the error log lines it
    // gave.
    Load load(const QString &text)
    {
        Load out;
        // The counter gives every load its own file name (s1.config, s2.config and so on), so a
        // test that loads several texts never reads back an earlier one.
        const QString path = m_dir->filePath(QStringLiteral("s%1.config").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return out;
        file.write(text.toLatin1());
        // Closing flushes the buffered text to disk; the loader opens the path on its own and
        // could otherwise see a short or empty file.
        file.close();
        return loadPath(path);
    }

    Load loadPath(const QString &path)
    {
        Load out;
        S3DGui *gui = SVisualizerApp::instance()->gui();
        // The GUI's error log carries over from one load to the next, so its length is noted first
        // and mid(before) later takes just the new part. With 4 messages before and 6 after,
        // mid(4) yields the last 2.
        const qsizetype before = gui ? gui->errorLogMessages().size() : 0;
        // Created before the scenario is opened and alive until the return, so the texts read
        // below cover opening as well as loading.
        LogCapture capture;
        out.scenario = KelioTest::openScenario();
        // Just the loader's own exception type is turned into data. Anything else leaves this
        // function and fails the test.
        try {
            out.result = SFileIOHandler::instance()->loadScenario(path, out.scenario);
        } catch (const SFileIOException &e) {
            out.threw = true;
            out.code = e.code();
            out.exceptionText = e.message();
        }
        if (gui)
            out.log = gui->errorLogMessages().mid(before);
        // A message could reach both sources and be listed twice. That does no harm, as the tests
        // ask whether the log contains a text or is empty and never count its lines.
        out.log += capture.texts();
        // Set this environment variable to print each load's log, which helps when an expected
        // message has changed its wording.
        if (qEnvironmentVariableIsSet("KELIO_TEST_SHOW_LOG"))
            qInfo().noquote() << out.log.join(QLatin1Char('\n'));
        return out;
    }

    // Holds the generated scenario files for the whole run; QTemporaryDir removes the directory
    // when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Keeps recording across tests, so a test that inspects the boxes has to clear them first, as
    // atmLinks() does.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    int m_files = 0;

private slots:
    // Runs once before all tests. The environment variable, temporary home and box recorder are in
    // place before the application instance is first asked for here, and the XML files are loaded
    // last, once the application exists. Keep that order when adding steps.
    void initTestCase()
    {
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
        SDomDocumentHolder::instance()->loadAllXmlFiles();
    }

    // Qt Test calls this after every test function and after every data row. A function that loads
    // several texts in a row therefore keeps all their scenarios open until it ends.
    void cleanup() { KelioTest::closeAll(); }

    // ATM devices and switches come from their own lines, one per id in
    // qualifier order; the end-system marks reach ATM devices only.
    void nonDefaultNodes_data()
    {
        // The column names and types must match the QFETCH lines in nonDefaultNodes() exactly, or
        // the fetch aborts at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("atm");
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QList<int>>("endSystems");
        // The range is expanded with both ends included, 1, 2, 3, and the single id 7 follows.
        QTest::newRow("range then id") << "[1 thru 3, 7] ATM-NODE YES\n" << QList<int>{1, 2, 3, 7} << QList<int>{}
                                       << QList<int>{};
        // Switch 4 is declared first but 5 is expected first, so this row pins the order of the
        // switch list and not just its content.
        QTest::newRow("later switch line first")
            << "[4] SWITCH YES\n[5] SWITCH YES\n" << QList<int>{} << QList<int>{5, 4} << QList<int>{};
        // No comma stands between 3 and 9 here. The qualifier still has to read as 1, 2, 3 and 9,
        // leaving 4 to 8 as ATM devices without the mark.
        QTest::newRow("end systems, blank grammar")
            << "[1 thru 9] ATM-NODE YES\n[1 thru 3 9] ATM-END-SYSTEM YES\n"
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << QList<int>{} << QList<int>{1, 2, 3, 9};
        QTest::newRow("end systems, token grammar")
            << "[2, 4] ATM-NODE YES\n[4] ATM-END-SYSTEM YES\n" << QList<int>{2, 4} << QList<int>{} << QList<int>{4};
        QTest::newRow("end system on a switch marks nothing")
            << "[6] SWITCH YES\n[6] ATM-END-SYSTEM YES\n" << QList<int>{} << QList<int>{6} << QList<int>{};
        // Neither "yes" nor "Yes" counts as YES, so both lines are expected to create nothing at
        // all.
        QTest::newRow("lower-case yes does nothing")
            << "[1] ATM-NODE yes\n[2] SWITCH Yes\n" << QList<int>{} << QList<int>{} << QList<int>{};
        // The whole range is dropped instead of being cut at the limit: not even device 1 may
        // appear.
        QTest::newRow("range over the limit makes nothing")
            << "[1 thru 900000] ATM-NODE YES\n" << QList<int>{} << QList<int>{} << QList<int>{};
    }
    void nonDefaultNodes()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, atm);
        QFETCH(QList<int>, switches);
        QFETCH(QList<int>, endSystems);
        const Load l = load(QStringLiteral("VERSION 5.1\n") + text);
        QVERIFY(!l.threw);
        QCOMPARE(idsOfType(l.scenario, SComponentKind::AtmDevice), atm);
        QCOMPARE(switchIds(l.scenario), switches);
        // Collected in node order, so the expected end systems must be listed in the same order as
        // the devices. Switches are not looked at, since the scenario's nodes are filtered by ATM
        // kind first.
        QList<int> marked;
        for (SNode3D *node : l.scenario->nodes())
            if (node->type() == SComponentKind::AtmDevice
                && variableOf(node, QStringLiteral("ATM-END-SYSTEM")) == QLatin1String("YES"))
                marked.append(node->id());
        QCOMPARE(marked, endSystems);
    }

    // The kind of a subnet follows its MAC protocol.
    void subnetKinds_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<SComponentKind>("type");
        QTest::addColumn<QString>("interfaceType");
        const SComponentKind wired = SComponentKind::WiredSubnet;
        const SComponentKind wireless = SComponentKind::WirelessSubnet;
        // The empty text leaves the scenario without a MAC-PROTOCOL line, which makes this row the
        // check of the default kind.
        QTest::newRow("none: wireless") << QString() << wireless << QString();
        QTest::newRow("wired") << "MAC-PROTOCOL MAC802.3\n" << wired << QString();
        QTest::newRow("switched ethernet") << "MAC-PROTOCOL SWITCHED-ETHERNET\n" << wired << QString();
        // Differs from the "wired" row in letter case alone, yet the subnet falls back to
        // wireless.
        QTest::newRow("case matters") << "MAC-PROTOCOL mac802.3\n" << wireless << QString();
        // Qt Test stores a string literal in a row as a QString, which is why it fits the QString
        // column beside the QString() of the other rows.
        QTest::newRow("bent pipe") << "MAC-PROTOCOL SATELLITE-BENTPIPE\n" << wireless << "SUBNET-ADVANCE-SATELLITE";
        // Two protocols apply to the subnet. The wired result shows that the line qualified with
        // the subnet's network decides over the general one.
        QTest::newRow("qualified line first")
            << "MAC-PROTOCOL MACDOT11\n[N8-190.0.1.0] MAC-PROTOCOL MAC802.3\n" << wired << QString();
    }
    void subnetKinds()
    {
        QFETCH(QString, mac);
        QFETCH(SComponentKind, type);
        QFETCH(QString, interfaceType);
        // The protocol text comes after the SUBNET line, so the kind cannot be settled by reading
        // the file strictly from top to bottom.
        const Load l = load(QStringLiteral("VERSION 5.1\nSUBNET N8-190.0.1.0 { 1 thru 3 }\n") + mac);
        QVERIFY(!l.threw);
        QCOMPARE(idsOfType(l.scenario, SComponentKind::Device), (QList<int>{1, 2, 3}));
        const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
        // Checked before first() is called: QCOMPARE leaves the test function on failure, so an
        // empty list is never dereferenced.
        QCOMPARE(subnets.size(), 1);
        SSubnet3D *subnet = subnets.first();
        QCOMPARE(subnet->type(), type);
        QCOMPARE(variableOf(subnet, QStringLiteral("DUMMY-INTERFACE-TYPE")), interfaceType);
        SSubnetAddress *network = subnet->subnetAddress();
        QVERIFY(network);
        QCOMPARE(network->ipv4Address(), QStringLiteral("190.0.1.0"));
        // N8 leaves 8 host bits, so the prefix is 32 - 8 = 24 bits long, which is 255.255.255.0.
        QCOMPARE(network->mask(), QStringLiteral("255.255.255.0"));
        QCOMPARE(network->kind(), int(SSubnetAddress::SubnetNetwork));
        // The file names an IPv4 network only, so a non-empty value here must have been generated.
        // Its exact text is deliberately not fixed.
        QVERIFY(!network->ipv6Address().isEmpty());
        // One member link per member, each addressed from the address map.
        QCOMPARE(subnet->links().size(), 3);
        // On these member links the subnet is the source and the device the destination, so the
        // device's address is read at the destination end. Sorting removes any dependence on link
        // order; as text it works because the last parts are single digits.
        QStringList addresses;
        for (SLink3D *link : subnet->links())
            addresses << link->destinationInterface()->ipv4Address();
        addresses.sort();
        QCOMPARE(addresses, (QStringList{QStringLiteral("190.0.1.1"), QStringLiteral("190.0.1.2"),
                                         QStringLiteral("190.0.1.3")}));
    }

    // Subnet messages, the shared network, the default subnet and DUAL-IP.
    void subnetLines()
    {
        {
            // N3 leaves 3 host bits, 2^3 = 8 addresses, and nine members are one too many. The
            // message is a report and not a refusal, as the subnet is still expected below.
            const Load l = load(QStringLiteral("SUBNET N3-190.0.7.0 { 1 thru 9 }\n"));
            QVERIFY(l.log.contains(QStringLiteral(
                "Total Number of nodes in subnet [N3-190.0.7.0] are 9 where as it should be less than 8")));
            QCOMPARE(fileSubnets(l.scenario).size(), 1);
        }
        {
            const Load l = load(QStringLiteral("SUBNET N3-190.0.7.0 { 1 thru 8 }\n"));
            // Searches the joined log for the fixed start of the message, so it would also catch
            // one with other numbers or another network.
            QVERIFY(!l.log.join(QLatin1Char('\n')).contains(QLatin1String("Total Number of nodes")));
        }
        {
            // A member listed twice is joined once, beside its link elsewhere;
            // the subnet's members are known once the pass is over.
            const Load l = load(QStringLiteral("LINK N2-190.0.9.0 { 1, 5 }\nSUBNET N8-190.0.1.0 { 1, 2, 1, 3 }\n"));
            QVERIFY(!l.threw);
            const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
            QCOMPARE(subnets.size(), 1);
            SSubnet3D *subnet = subnets.first();
            // Counts the links between this subnet and node 1 in either direction, so the check
            // holds whichever end the subnet is on. Comparing the subnet pointer keeps the
            // separate link from 1 to 5 out of the count.
            int joins = 0;
            for (SLink3D *link : l.scenario->links())
                if ((link->source() == subnet && link->destination()->id() == 1)
                    || (link->destination() == subnet && link->source()->id() == 1))
                    ++joins;
            QCOMPARE(joins, 1);
            QCOMPARE(linksOfType(l.scenario, SComponentKind::Link).size(), 1);
            // The values are sorted before comparing, so the test does not depend on the order in
            // which the container returns them.
            QList<int> members = subnet->memberIds().values();
            std::sort(members.begin(), members.end());
            QCOMPARE(members, QList<int>({1, 2, 3}));
        }
        {
            // Two lines of one network share it.
            const Load l = load(QStringLiteral("SUBNET N8-190.0.1.0 { 1, 2 }\nSUBNET N8-190.0.1.0 { 3, 4 }\n"));
            const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
            QCOMPARE(subnets.size(), 2);
            // Compares pointers, not texts: both subnets must refer to the very same network
            // object, so a change to it is seen through either.
            QCOMPARE(subnets.at(0)->subnetAddress(), subnets.at(1)->subnetAddress());
        }
        {
            // Only the first "Default" line readdresses the hidden subnet.
            const Load l = load(QStringLiteral("SUBNET N8-190.0.5.0 { 1, 2 } default\n"
                                               "SUBNET N8-190.0.6.0 { 3, 4 } Default\n"));
            // The lower-case "default" line counts as the first one. Since fileSubnets() leaves
            // the hidden subnet out, the size of 1 below also proves that this line made no subnet
            // of its own.
            SSubnet3D *hidden = l.scenario->subnetAddressManager()->existingPointToPointSubnet();
            QVERIFY(hidden);
            QCOMPARE(hidden->subnetAddress()->ipv4Address(), QStringLiteral("190.0.5.0"));
            const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
            QCOMPARE(subnets.size(), 1);
            QCOMPARE(subnets.first()->subnetAddress()->ipv4Address(), QStringLiteral("190.0.6.0"));
        }
        {
            // A second network makes the subnet DUAL-IP; a node id is none.
            const Load l = load(QStringLiteral("SUBNET N8-190.0.1.0 N64-2000:0:0:9:: { 1, 2 }\n"
                                               "SUBNET N8-190.0.2.0 7 { 7, 8 }\n"));
            // In the second line the 7 before the braces is no network, so that subnet stays IP.
            // Node 7 is in the list as well, and the device check below shows it is made once.
            const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
            QCOMPARE(subnets.size(), 2);
            QCOMPARE(subnets.at(0)->networkProtocol(), QStringLiteral("DUAL-IP"));
            // The protocol is held both as the subnet's own property and as a variable; the two
            // have to agree.
            QCOMPARE(variableOf(subnets.at(0), QStringLiteral("NETWORK-PROTOCOL")), QStringLiteral("DUAL-IP"));
            QCOMPARE(subnets.at(1)->networkProtocol(), QStringLiteral("IP"));
            QCOMPARE(idsOfType(l.scenario, SComponentKind::Device), (QList<int>{1, 2, 7, 8}));
        }
        {
            // A qualified SUBNET line is no declaration.
            const Load l = load(QStringLiteral("[1] SUBNET N8-190.0.1.0 { 1, 2 }\n"));
            QVERIFY(fileSubnets(l.scenario).isEmpty());
        }
        {
            // Networks that later LINK lines name are reserved first: the
            // IPv4 network generated for an IPv6 subnet avoids them.
            const Load l = load(QStringLiteral("SUBNET N64-2000:0:0:5:: { 1, 2 }\n"
                                               "LINK N8-190.0.0.0 { 3, 4 }\nLINK N8-190.0.1.0 { 5, 6 }\n"
                                               "LINK N8-190.0.2.0 { 7, 8 }\nLINK N8-190.0.3.0 { 9, 10 }\n"));
            const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
            QCOMPARE(subnets.size(), 1);
            const QString generated = subnets.first()->subnetAddress()->ipv4Address();
            // Needed for the loop below to mean anything, because an empty address would differ
            // from every link's address.
            QVERIFY(!generated.isEmpty());
            for (SLink3D *link : linksOfType(l.scenario, SComponentKind::Link))
                QVERIFY2(link->linkAddress()->ipv4Address() != generated, qPrintable(generated));
            // Guards the loop above in the same way: with no links it would have passed without
            // comparing anything.
            QCOMPARE(linksOfType(l.scenario, SComponentKind::Link).size(), 4);
        }
    }

    // Every element kind has its property dialog after the table pass; by
    // element the first table of each title, by key every table.
    void tableWidgets()
    {
        // This test needs the loader object after the load, to ask it for its tables, so it writes
        // its own minimal file instead of going through load().
        const QString path = m_dir->filePath(QStringLiteral("tables.config"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("VERSION 5.1\n");
        file.close();
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        SFileInputHandler loader(path);
        loader.loadConfigurationFiles(scenario);
        // Follows the configuration load, and must come before the registry checks and table
        // requests below, which look at what this pass leaves behind.
        loader.generateTableWidgetVariableList();
        SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
        // The key is passed as the failure message too, so a missing dialog is named in the
        // output.
        for (const char *key : {"Device", "Switch", "Satellite", "WirelessSubnet", "WiredSubnet", "PtPLink", "ATMLink",
                                "Interface", "ATMInterface", "ATM", "ScenarioLevel"})
            QVERIFY2(registry->hasPropertyDialog(QString::fromLatin1(key)), key);

        // Switch 77 is not in the file; it is added by hand to have an element to ask by. It is
        // handed to the scenario and not deleted here.
        auto *sw = new SSwitch3D(77, scenario->rootHierarchy());
        scenario->addSwitch(sw);
        QList<QPointer<SSDCustomTableWidgetPropEditor>> byElement;
        // An empty key with an element asks by element; further down, a key with a null element
        // asks by key.
        loader.getTableListFromDummy(QString(), sw, byElement);
        QStringList titles;
        for (const auto &table : std::as_const(byElement))
            titles << table->title();
        // The cached tables of the key, as the element's binding left them.
        QList<QPointer<SSDCustomTableWidgetPropEditor>> byKey;
        loader.getTableListFromDummy(QStringLiteral("Switch"), nullptr, byKey);
        QVERIFY(byKey.size() >= byElement.size());
        // Reduces the tables of the key to the first one of each title: titles A, B, A give A, B.
        // The QPointer is tested because it turns null if its table has been destroyed.
        QStringList firstTitles;
        for (const auto &table : std::as_const(byKey))
            if (table && !firstTitles.contains(table->title()))
                firstTitles << table->title();
        // Compares order as well as content, so the element's tables must follow the order in
        // which the titles first appear under the key.
        QCOMPARE(titles, firstTitles);

        // Starts with one entry on purpose. An unknown key has to clear the caller's list, and an
        // initially empty list could not show that.
        QList<QPointer<SSDCustomTableWidgetPropEditor>> none{byKey.first()};
        loader.getTableListFromDummy(QStringLiteral("NoSuchKind"), nullptr, none);
        QVERIFY(none.isEmpty());
    }

    // The tokens after the node list place the subnet: x only when a
    // further token follows, then (y, z) pairs, the last pair winning.
    void subnetPosition_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Here 20 follows 10, so x is 10; 20 then becomes y even though no z comes after it.
        QTest::newRow("x and y") << "10 20" << 10.0 << 20.0;
        // Nothing follows the 7, so it is not taken as x and the position stays at 0, 0.
        QTest::newRow("one number") << "7" << 0.0 << 0.0;
        // x is 10, the first pair is (20, 30) and the second (4, 5), so y ends as 4.
        QTest::newRow("later pair wins") << "10 20 30 4 5" << 10.0 << 4.0;
    }
    void subnetPosition()
    {
        QFETCH(QString, tail);
        QFETCH(double, x);
        QFETCH(double, y);
        const Load l = load(QStringLiteral("SUBNET N8-190.0.1.0 { 1, 2 } ") + tail + QLatin1Char('\n'));
        const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
        QCOMPARE(subnets.size(), 1);
        const SVector3 p = subnets.first()->absolutePosition();
        // QCOMPARE on doubles allows a small relative error, which leaves no room around an
        // expected 0: there the value must be zero itself.
        QCOMPARE(p.x, x);
        QCOMPARE(p.y, y);
    }

    // A LINK line: two ends joined by a link of type 13 on a network of kind
    // 0, addressed from the address map; a second line of the network
    // shares it.
    void linkLines()
    {
        const Load l = load(QStringLiteral("LINK N3-190.0.9.0 { 1, 2 }\nLINK N3-190.0.9.0 { 2, 3 }\n"));
        QVERIFY(!l.threw);
        const QList<SLink3D *> links = linksOfType(l.scenario, SComponentKind::Link);
        QCOMPARE(links.size(), 2);
        SSubnetAddress *network = links.first()->linkAddress();
        QVERIFY(network);
        QCOMPARE(network->ipv4Address(), QStringLiteral("190.0.9.0"));
        // 3 host bits give a prefix of 32 - 3 = 29 bits, so the last part of the mask is 256 - 8 =
        // 248.
        QCOMPARE(network->mask(), QStringLiteral("255.255.255.248"));
        QCOMPARE(network->kind(), int(SSubnetAddress::LinkNetwork));
        QVERIFY(!network->ipv6Address().isEmpty());
        // Pointer equality again: the second line must reuse the network object and not create an
        // equal one.
        QCOMPARE(links.at(1)->linkAddress(), network);
        QCOMPARE(links.first()->source()->id(), 1);
        QCOMPARE(links.first()->destination()->id(), 2);
        // Addresses follow the position in the node list: node 1 is listed first and gets .1, node
        // 2 gets .2.
        QCOMPARE(links.first()->sourceInterface()->ipv4Address(), QStringLiteral("190.0.9.1"));
        QCOMPARE(links.first()->destinationInterface()->ipv4Address(), QStringLiteral("190.0.9.2"));
        // The IPv6 network is not in the file, so the check is just that an address of that form
        // was assigned.
        QVERIFY(links.first()->sourceInterface()->ipv6Address().contains(QLatin1Char(':')));
    }

    // A LINK line naming only an IPv4 network takes its IPv6 network from the
    // first earlier link with that address, whatever lies between; another
    // address gets a network of its own.
    void linkTakesTheOtherFamilyFromTheFirstLinkOfItsAddress()
    {
        const Load l = load(QStringLiteral("LINK N3-190.0.9.0 { 1, 2 }\nLINK N3-190.0.7.0 { 3, 4 }\n"
                                           "LINK N3-190.0.8.0 { 5, 6 }\nLINK N2-190.0.9.0 { 7, 8 }\n"));
        QVERIFY(!l.threw);
        const QList<SLink3D *> links = linksOfType(l.scenario, SComponentKind::Link);
        QCOMPARE(links.size(), 4);
        QList<QString> ipv6;
        for (SLink3D *link : links) {
            QVERIFY(link->linkAddress());
            ipv6.append(link->linkAddress()->ipv6Address());
        }
        // Checked first because two empty texts would also be equal in the next comparison.
        QVERIFY(!ipv6.at(0).isEmpty());
        QCOMPARE(ipv6.at(3), ipv6.at(0));
        QVERIFY(ipv6.at(1) != ipv6.at(0));
        QVERIFY(ipv6.at(2) != ipv6.at(0));
        QVERIFY(ipv6.at(2) != ipv6.at(1));
    }

    // Which ends a LINK line accepts. The refusals here leave the load running, so each is
    // recognised by the missing link and, for the ATM case, by the message, with no exception
    // expected.
    void linkRefusals()
    {
        {
            // The store's line check refuses a link of three ends before
            // the link reader sees it: no link, no device, no roll-back.
            const Load l = load(QStringLiteral("LINK N2-190.0.9.0 { 1, 2, 3 }\n"));
            QVERIFY(!l.threw);
            QVERIFY(l.scenario->links().isEmpty() || linksOfType(l.scenario, SComponentKind::Link).isEmpty());
        }
        {
            // An ATM device that is no end system may not end a link.
            const Load l = load(QStringLiteral("[2] ATM-NODE YES\nLINK N2-190.0.9.0 { 1, 2 }\n"));
            QVERIFY(!l.threw);
            // The message quotes the offending line in full, so a change to the text loaded above
            // has to be repeated here.
            QVERIFY(l.log.contains(
                QStringLiteral("Error: ATM node cannot exist in Point to Point Link: LINK N2-190.0.9.0 { 1, 2 }")));
            QVERIFY(linksOfType(l.scenario, SComponentKind::Link).isEmpty());
        }
        {
            // A switch end is reused.
            const Load l = load(QStringLiteral("[2] SWITCH YES\nLINK N2-190.0.9.0 { 1, 2 }\n"));
            const QList<SLink3D *> links = linksOfType(l.scenario, SComponentKind::Link);
            QCOMPARE(links.size(), 1);
            // Node 2 is second in the braces and so becomes the link's destination.
            QCOMPARE(links.first()->destination()->type(), SComponentKind::Switch);
            // Also rules out a second switch or a duplicate entry being made for the link's end.
            QCOMPARE(switchIds(l.scenario), QList<int>{2});
        }
    }

    // A node list that is not two ids stops the load (code 0) with the
    // network as written; the ATM text keeps its run of 32 blanks. The
    // store's line check refuses such lines first, so the readers are asked
    // directly.
    void twoEndsOrRollBack_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        // The rows cover both ways to miss two ends: three ids here and for ATM, a single id for
        // the dual link.
        QTest::newRow("link") << "LINK N2-190.0.9.0 { 1, 2, 3 }"
                              << "ERROR: Link [N2-190.0.9.0] should have exact two nodes attached with it. "
                                 "Rolling back...";
        // With two networks on the line, both appear in the brackets of the message, separated by
        // a blank.
        QTest::newRow("dual link") << "LINK N2-190.0.9.0 N64-2000:0:0:9:: { 1 }"
                                   << "ERROR: Link [N2-190.0.9.0 N64-2000:0:0:9::] should have exact two nodes "
                                      "attached with it. Rolling back...";
        // The blanks are built by count, since a long run typed into the literal would be easy to
        // change unnoticed.
        QTest::newRow("atm link") << "ATM-LINK ICD-1.AID-2.PTP-3 { 5, 6, 7 }"
                                  << QStringLiteral("ERROR: Link [ICD-1.AID-2.PTP-3] should have exact two nodes attached")
                                         + QString(32, QLatin1Char(' ')) + QStringLiteral("with it. Rolling back...");
    }
    void twoEndsOrRollBack()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        // Each row rewrites this file. It holds nothing but a version line, so the loader has a
        // scenario to work on and any link found at the end could come only from the direct reader
        // calls.
        const QString path = m_dir->filePath(QStringLiteral("empty.config"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("VERSION 5.1\n");
        file.close();
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        SFileInputHandler loader(path);
        loader.loadConfigurationFiles(scenario);
        // The store holds the row's single line at index 0, which is the index passed to the
        // readers. The unique_ptr keeps ownership, and the readers receive a bare pointer valid
        // for this function.
        std::unique_ptr<NodeInput> store = StoreBuilder::make({line});
        QCOMPARE(store->lineCount, 1);
        const QByteArray head(store->parameterNames[0]);
        try {
            // Every row goes through the subnet and link readers in turn. The ATM reader is called
            // for ATM-LINK alone, as it receives just the value text and could not tell from it
            // which parameter the line belongs to.
            loader.parseSubnetInfo(head.constData(), 0, store.get());
            loader.parseLinkInfo(head.constData(), 0, store.get());
            if (head == "ATM-LINK")
                loader.createAtmLinks(QString::fromLatin1(store->valueTexts[0]));
            // Reached only if none of the readers threw; without it a reader that accepted the
            // line would pass the test.
            QFAIL("no roll-back");
        } catch (const SFileIOException &e) {
            QCOMPARE(e.code(), int(SFileIOException::CorruptFile));
            QCOMPARE(e.message(), message);
        }
        QVERIFY(linksOfType(scenario, SComponentKind::Link).isEmpty());
    }

    // ATM-LINK: ATM devices joined by an ATM link whose network carries the
    // address; two end systems are refused without a box.
    void atmLinks()
    {
        {
            const Load l = load(QStringLiteral("ATM-LINK ICD-1.AID-2.PTP-3 { 5, 6 }\nATM-LOGICAL-SUBNET x\n"));
            QVERIFY(!l.threw);
            // No ATM-NODE line is present, so devices 5 and 6 are made by the ATM-LINK line
            // itself, and as ATM devices.
            QCOMPARE(idsOfType(l.scenario, SComponentKind::AtmDevice), (QList<int>{5, 6}));
            const QList<SLink3D *> links = linksOfType(l.scenario, SComponentKind::AtmLink);
            QCOMPARE(links.size(), 1);
            SSubnetAddress *network = links.first()->linkAddress();
            QVERIFY(network);
            QCOMPARE(network->kind(), int(SSubnetAddress::AtmNetwork));
            // For an ATM network the IPv4 address field carries the ATM address text unchanged,
            // and the interface below returns the same text.
            QCOMPARE(network->ipv4Address(), QStringLiteral("ICD-1.AID-2.PTP-3"));
            QCOMPARE(links.first()->sourceInterface()->ipv4Address(), QStringLiteral("ICD-1.AID-2.PTP-3"));
            // The file does not set this variable; it is derived from the presence of the
            // ATM-LOGICAL-SUBNET line.
            QCOMPARE(variableOf(l.scenario->configGlobal(), QStringLiteral("ATM-LOGICAL-SUBNET-CONFIGURED")),
                     QStringLiteral("YES"));
        }
        {
            // Drops boxes recorded by earlier tests, so the loop at the end of this block judges
            // this load alone.
            m_boxes->clear();
            const Load l = load(QStringLiteral("[5 thru 6] ATM-NODE YES\n[5 thru 6] ATM-END-SYSTEM YES\n"
                                               "ATM-LINK ICD-1.AID-2.PTP-3 { 5, 6 }\n"));
            QVERIFY(l.log.contains(QStringLiteral("Error: Link is not allowed between two ATM End Systems: "
                                                  "ATM-LINK ICD-1.AID-2.PTP-3 { 5, 6 }")));
            QVERIFY(l.scenario->links().isEmpty() || linksOfType(l.scenario, SComponentKind::NoLink).isEmpty());
            // Refusing the link does not remove its ends: both devices come from their ATM-NODE
            // line and stay.
            QCOMPARE(idsOfType(l.scenario, SComponentKind::AtmDevice), (QList<int>{5, 6}));
            // Looks at the text of each box instead of requiring none, so an unrelated box does
            // not fail the test.
            for (const KelioTest::ShownBox &box : m_boxes->boxes())
                QVERIFY2(!box.text.contains(QLatin1String("ATM End Systems")), qPrintable(box.text));
        }
    }

    // Switch ports get identifiers by address; an unmatched interface is
    // reported and the others go on; VLAN tables with untagged sets.
    void switches()
    {
        // Switch 5 is the second member of the subnet, so its interface gets 190.0.1.2. The port
        // map lines in the cases below either match that address or miss it.
        const QString base = QStringLiteral("VERSION 5.1\n[5] SWITCH YES\nMAC-PROTOCOL MAC802.3\n"
                                            "SUBNET N8-190.0.1.0 { 1, 5 }\n");
        {
            // VLAN 1 has no untagged set and VLAN 2 has one, which allows both outcomes to be
            // compared. The last line has no qualifier and belongs to the scenario, not to switch
            // 5.
            const Load l = load(base + QStringLiteral("[5] SWITCH-PORT-MAP[3] 190.0.1.2\n"
                                                      "[5] SWITCH-VLAN-MEMBER-SET[1] {3}\n"
                                                      "[5] SWITCH-VLAN-MEMBER-SET[2] {3}\n"
                                                      "[5] SWITCH-VLAN-UNTAGGED-MEMBER-SET[2] {3}\n"
                                                      "SWITCH-VLAN-MEMBER-SET[4] {9}\n"));
            QVERIFY(!l.threw);
            QCOMPARE(switchIds(l.scenario), QList<int>{5});
            SSwitch3D *sw = l.scenario->switches().first();
            QCOMPARE(variableOf(sw, QStringLiteral("SWITCH-PORT-MAP"), 3), QStringLiteral("190.0.1.2"));
            QVERIFY(!l.log.contains(QStringLiteral("ERROR: Switch Information is not correct")));
            const QList<SSwitchPort *> ports = sw->ports();
            QCOMPARE(ports.size(), 1);
            // The identifier is the index in SWITCH-PORT-MAP[3], found by matching the entry's
            // address with the interface's.
            QCOMPARE(ports.first()->portIdentifier(), 3);
            const SSwitch3D::VlanTable table = sw->vlanInfo();
            // The absence of 4 shows that the unqualified member set did not leak into the
            // switch's own table.
            QCOMPARE(table.keys(), (QList<int>{1, 2}));
            // A VLAN without an untagged line reads as the empty set "{}" and not as an empty
            // string.
            QCOMPARE(table.value(1)->untaggedMemberSet(), QStringLiteral("{}"));
            QVERIFY(table.value(2)->untaggedMemberSet() != QLatin1String("{}"));
            QCOMPARE(variableOf(l.scenario->configGlobal(), QStringLiteral("SWITCH-VLAN-MEMBER-SET"), 4),
                     QStringLiteral("{9}"));
        }
        {
            // The entry names .9 while the interface has .2, so nothing matches. Two messages are
            // expected: one naming the switch and the interface, one general.
            const Load l = load(base + QStringLiteral("[5] SWITCH-PORT-MAP[3] 190.0.1.9\n"));
            QVERIFY(l.log.contains(
                QStringLiteral("Error: No SWITCH-PORT-MAP entry of switch 5 matches interface 190.0.1.2.")));
            QVERIFY(l.log.contains(QStringLiteral("ERROR: Switch Information is not correct")));
        }
        {
            // Scenario-level AUTO: nothing is mapped, no VLAN table is built.
            const Load l = load(base + QStringLiteral("SWITCH-PORT-MAPPING-TYPE AUTO\n"
                                                      "[5] SWITCH-VLAN-MEMBER-SET[1] {3}\n"));
            QVERIFY(!l.log.contains(QStringLiteral("ERROR: Switch Information is not correct")));
            // Empty although the file gives the switch a member set for VLAN 1: under AUTO that
            // line builds no table.
            QVERIFY(l.scenario->switches().first()->vlanInfo().isEmpty());
            QCOMPARE(variableOf(l.scenario->configGlobal(), QStringLiteral("SWITCH-PORT-MAPPING-TYPE")),
                     QStringLiteral("AUTO"));
        }
    }

    // A satellite subnet becomes a satellite: its id from a satellite-key
    // line (network or node qualifier), else for SATCOM from the text after
    // the list with a warning. Lines qualified by its network or id reach it.
    void satellites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("satelliteId");
        QTest::addColumn<bool>("warned");
        // No key line exists, so the 9 after the list becomes the satellite's id and the warning
        // is expected.
        QTest::newRow("satcom fallback") << "SUBNET N8-190.0.1.0 { 1, 2 } 9\n" << 9 << true;
        // The key line's 11 wins over the 9 after the list, and no warning is given.
        QTest::newRow("network-qualified key line")
            << "SUBNET N8-190.0.1.0 { 1, 2 } 9\n[N8-190.0.1.0] SATCOM-SATELLITE-NODE 11\n" << 11 << false;
        // The id comes from the qualifier [12] here, as the value is a word and no number follows
        // the list.
        QTest::newRow("node-qualified key line")
            << "SUBNET N8-190.0.1.0 { 1, 2 }\n[12] MAC-TRD-WIN-T-GBS-SATELLITE-NODE SATELLITE\n" << 12 << false;
    }
    void satellites()
    {
        QFETCH(QString, text);
        QFETCH(int, satelliteId);
        QFETCH(bool, warned);
        // The arg() calls bind to the last literal alone, not to the whole sum. They build a range
        // around the id, such as [8 thru 10] for 9, so the altitude must reach the satellite
        // through a range qualifier and not just an exact one.
        const Load l = load(QStringLiteral("VERSION 5.1\nMAC-PROTOCOL SATCOM\n") + text
                            + QStringLiteral("[N8-190.0.1.0] SATELLITE-NAME sky\n"
                                             "[%1 thru %2] SATELLITE-ALTITUDE 36000\n")
                                  .arg(satelliteId - 1)
                                  .arg(satelliteId + 1));
        QVERIFY(!l.threw);
        // Compares presence with the expected flag, so the rows with a key line also prove that
        // the warning stays away.
        QCOMPARE(l.log.join(QLatin1Char('\n')).contains(QLatin1String("Warning: Parameter 'SATCOM-SATELLITE-NODE' is missing")),
                 warned);
        if (warned)
            QVERIFY(l.log.contains(QStringLiteral(
                "Warning: Parameter 'SATCOM-SATELLITE-NODE' is missing for SUBNET configuration:N8-190.0.1.0 { 1, 2 } 9, "
                "GUI auto-configuring current subnet to SATCOM Satellite")));
        SSatellite *satellite = nullptr;
        for (SNode3D *node : l.scenario->nodes())
            if (node->type() == SComponentKind::Satellite)
                satellite = qobject_cast<SSatellite *>(node);
        // Also fails if a node reports the satellite kind without being an SSatellite, because
        // qobject_cast then returns null.
        QVERIFY(satellite);
        QCOMPARE(satellite->id(), satelliteId);
        QCOMPARE(variableOf(satellite, QStringLiteral("DUMMY-INTERFACE-TYPE")), QStringLiteral("SUBNET-SATELLITE"));
        QCOMPARE(variableOf(satellite, QStringLiteral("SATELLITE-NAME")), QStringLiteral("sky"));
        QCOMPARE(variableOf(satellite, QStringLiteral("SATELLITE-ALTITUDE")), QStringLiteral("36000"));
        // The satellite is the source of its member links. The list is not sorted, so the members
        // must come in the order of the SUBNET line.
        QList<int> members;
        for (SLink3D *link : linksOfType(l.scenario, SComponentKind::SatelliteLink))
            if (link->source() == satellite)
                members.append(link->destination()->id());
        QCOMPARE(members, (QList<int>{1, 2}));
    }

    // A scenario of every kind of declaration against its hand-checked
    // elements, kinds and addresses.
    void mixedScenario()
    {
        // The counts and ids below belong to the contents of mixed.config; a change to that file
        // has to be matched here.
        const Load l = loadPath(networksDataDir() + QStringLiteral("/mixed.config"));
        QVERIFY(!l.threw);
        QCOMPARE(idsOfType(l.scenario, SComponentKind::Device), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(idsOfType(l.scenario, SComponentKind::AtmDevice), (QList<int>{30, 31}));
        QCOMPARE(switchIds(l.scenario), QList<int>{20});
        const QList<SSubnet3D *> subnets = fileSubnets(l.scenario);
        QCOMPARE(subnets.size(), 2);
        QCOMPARE(subnets.at(0)->type(), SComponentKind::WirelessSubnet);
        QCOMPARE(subnets.at(1)->type(), SComponentKind::WiredSubnet);
        // Counts member links by kind: wireless ones here, wired ones on the next line. The kinds
        // correspond to the two subnets checked above.
        QCOMPARE(linksOfType(l.scenario, SComponentKind::WirelessSubnetLink).size(), 4);
        QCOMPARE(linksOfType(l.scenario, SComponentKind::SubnetLink).size(), 3);
        QCOMPARE(linksOfType(l.scenario, SComponentKind::AtmLink).size(), 1);
        const QList<SLink3D *> links = linksOfType(l.scenario, SComponentKind::Link);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first()->sourceInterface()->ipv4Address(), QStringLiteral("190.0.9.1"));
        QCOMPARE(links.first()->destinationInterface()->ipv4Address(), QStringLiteral("190.0.9.2"));
        SSwitch3D *sw = l.scenario->switches().first();
        QCOMPARE(sw->ports().size(), 1);
        QCOMPARE(sw->ports().first()->portIdentifier(), 1);
        QVERIFY(!l.log.contains(QStringLiteral("ERROR: Switch Information is not correct")));
    }

    // The interface index of a node is its number of links; the n-th member
    // link takes the address map's interface n.
    void interfaceIndexes()
    {
        // Node 1 is listed first on all three lines, so it gets .1 in every network and the
        // network part alone tells its interfaces apart.
        const Load l = load(QStringLiteral("SUBNET N8-190.0.1.0 { 1, 2 }\nSUBNET N8-190.0.2.0 { 1, 3 }\n"
                                           "LINK N2-190.0.9.0 { 1, 3 }\n"));
        QVERIFY(!l.threw);
        SNode3D *node = qobject_cast<SNode3D *>(l.scenario->getNodeById(1));
        QVERIFY(node);
        QStringList addresses;
        for (SLink3D *link : node->links()) {
            // The node can be at either end: it is the destination on a subnet's member link but
            // the source on the LINK line.
            SInterface *mine = link->source() == node ? link->sourceInterface() : link->destinationInterface();
            addresses << mine->ipv4Address();
        }
        // Left unsorted on purpose, as the order of the interfaces is what this test is about.
        QCOMPARE(addresses, (QStringList{QStringLiteral("190.0.1.1"), QStringLiteral("190.0.2.1"),
                                         QStringLiteral("190.0.9.1")}));
    }

    // The devices of one subnet pass through the default network while the
    // file is read, more of them than its first mask holds: a sound file
    // still loads without a word, and the subnet's own numbering is the
    // file's.
    void soundSubnetLoadsSilently()
    {
        const Load l = load(QStringLiteral("VERSION 5.1\nSUBNET N16-190.0.0.0 { 1 thru 300 }\n"
                                           "NODE-PLACEMENT UNIFORM\n"));
        QVERIFY(!l.threw);
        // The one place where the loader's return value is checked; other tests judge by the
        // exception flag and the scenario.
        QVERIFY(l.result);
        QCOMPARE(l.scenario->nodes().size(), 300);
        // Requires complete silence, so any new message on a sound file fails here and is printed
        // as the reason.
        QVERIFY2(l.log.isEmpty(), qPrintable(l.log.join(u'\n')));
        // value(0) returns null for an empty list where first() would assert, and the next line
        // turns that into an ordinary failure.
        const SSubnet3D *subnet = fileSubnets(l.scenario).value(0);
        QVERIFY(subnet && subnet->subnetAddress());
        QCOMPARE(subnet->subnetAddress()->mask(), QStringLiteral("255.255.0.0"));
        auto *last = qobject_cast<SNode3D *>(l.scenario->getNodeById(300));
        QVERIFY(last && last->links().size() == 1);
        const SLink3D *member = last->links().first();
        const SInterface *own = member->source() == last ? member->sourceInterface() : member->destinationInterface();
        QVERIFY(own);
        // Node 300 gets host number 300 in a network with 16 host bits: 300 = 1 * 256 + 44, hence
        // 1.44 at the end.
        QCOMPARE(own->ipv4Address(), QStringLiteral("190.0.1.44"));
    }
};

// Supplies main(). The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestLoaderNetworks)
#include "tst_loadernetworks.moc"
