// Side files of a scenario as the loader reads them: dispatch, applications
// and their parameters, faults, background traffic, GSM, BGP, AS numbers,
// Link 16 NPG lines, IPNE settings and multicast memberships.

#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "ScenarioIO/SIpneConfiguration.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// KELIO_TEST_DATA_DIR has to be a string literal, because it is joined with the path by literal
// concatenation.
QString sideFilesHome()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/sidefiles/home");
}

// Replaces an existing file. The file is closed when the function returns, so the text is on disk
// before a loader opens it. A failed QVERIFY ends this helper and marks the test failed, but the
// caller carries on.
void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// checks that the file exists.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Reads entry 0 and ignores whether it was found. An absent keyword and an empty value look the
// same here; tests that must tell them apart use hasVariable.
QString value(const SModVariables *element, const char *keyword)
{
    QString v;
    element->getVariable(QLatin1String(keyword), 0, v);
    return v;
}

// Error-log lines written since construction.
class LogWatch
{
public:
    // The log collects messages over the whole run, so the current size is the starting mark.
    // Create the watch after the set-up and before the call under test.
    LogWatch() : m_start(log().size()) {}
    QStringList lines() const { return log().mid(m_start); }
    // Looks for part of a line, so tests can leave out paths or prefixes they do not care about.
    bool has(const QString &part) const
    {
        for (const QString &l : lines())
            if (l.contains(part))
                return true;
        return false;
    }

private:
    // Returns a reference to the live list, which is why lines added later are seen by lines() and
    // has().
    static const QStringList &log() { return SVisualizerApp::instance()->gui()->errorLogMessages(); }
    qsizetype m_start;
};

// Three devices in a row, 1 - 2 - 3, on two point-to-point links, and a
// loader bound to the scenario through a small configuration file.
struct SideFilesFixture
{
    // These pointers refer to objects of the open scenario and are usable until closeAll runs in
    // the destructor.
    S3DVisualizerScenario *scenario = nullptr;
    SNode3D *n1 = nullptr;
    SNode3D *n2 = nullptr;
    SNode3D *n3 = nullptr;
    SLink3D *l12 = nullptr;
    SLink3D *l23 = nullptr;
    // Declared in the fixture so that the files written for a test last as long as the loader that
    // reads them; the folder is deleted with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<SFileInputHandler> loader;

    // Builds the network first and the loader last, since preparing the parameter store needs the
    // scenario. The links must be made in this order, because end() relies on which one joins
    // which devices.
    explicit SideFilesFixture(const QString &config = QString())
    {
        scenario = KelioTest::openScenario();
        n1 = KelioTest::addDevice(scenario);
        n2 = KelioTest::addDevice(scenario);
        n3 = KelioTest::addDevice(scenario);
        l12 = link(n1, n2);
        l23 = link(n2, n3);
        const QString path = dir.filePath(QStringLiteral("s.config"));
        // An empty argument gives a minimal one-line file, so the loader still has a real
        // configuration to open.
        writeText(path, config.isEmpty() ? QStringLiteral("EXPERIMENT-NAME s\n") : config);
        loader = std::make_unique<SFileInputHandler>(path);
        loader->prepareParameterStore(scenario);
    }
    ~SideFilesFixture()
    {
        // The loader is bound to the scenario, so it goes first, then the shared index, and the
        // scenario is closed last.
        loader.reset();
        SFileIOHandler::instance()->clearParameterIndex();
        KelioTest::closeAll();
    }
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b)
    {
        auto *l = new SLink3D(a, b, SComponentKind::Link);
        // The address is assigned before the link joins the scenario, so its two interfaces
        // already have the texts that end() returns.
        scenario->subnetAddressManager()->assignLinkAddress(l);
        scenario->addLink(l);
        return l;
    }
    QString file(const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        writeText(path, text);
        return path;
    }
    // Address texts of the link ends: 1 and 2 on l12, 3 and 4 on l23.
    QString end(int n) const
    {
        // Ends 1 and 2 lie on l12, ends 3 and 4 on l23; odd numbers are the source side. For
        // example, end(3) is the source of l23, so node 2 owns both end(2) and end(3).
        SLink3D *l = n <= 2 ? l12 : l23;
        SInterface *i = (n % 2) ? l->sourceInterface() : l->destinationInterface();
        return i->ipv4Address();
    }
    QList<SApplicationLink *> applications() const
    {
        QList<SApplicationLink *> out;
        // The scenario keeps guarded pointers. A deleted link gives null, which qobject_cast
        // passes through, so it is skipped together with links of other types.
        for (const QPointer<SAbstractLink> &a : scenario->applicationLinks())
            if (auto *app = qobject_cast<SApplicationLink *>(a.data()))
                out.append(app);
        return out;
    }
};

} // namespace

class TestLoaderSideFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sideFilePathFromUnqualifiedLines_data();
    void sideFilePathFromUnqualifiedLines();
    void dispatchReportsMissingFilesAndKeepsHolders();
    void dispatchHandsFilesToTheirOwners();

    void applicationLines_data();
    void applicationLines();
    void applicationEdits();
    void applicationFileThroughScenarioLevel();

    void faultLines();
    void backgroundTrafficLines();
    void gsmLines_data();
    void gsmLines();

    void bgpPrePassMessages();
    void bgpFullRead();

    void asNumbers();
    void asNumbersInBatchShowNoBox();
    void npgLines();

    void ipneReadRules();
    void ipneWriteOrderAndRoundTrip();
    void ipneWriteRefusesBlanks();

    void multicastAddressRules_data();
    void multicastAddressRules();
    void multicastMemberFile_data();
    void multicastMemberFile();

private:
    KelioTest::TemporaryHome m_home;
};

void TestLoaderSideFiles::initTestCase()
{
    // Has to come before the catalogue is loaded, so that the application templates are read from
    // the test data folder.
    qputenv("KELIO_HOME", sideFilesHome().toUtf8());
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // Called directly to complete the loading step here, before any test asks for a component.
    SDomDocumentHolder::instance()->slotLoadingFinished();
    // Stops the run early if the templates were not found; otherwise the application tests would
    // fail with misleading messages.
    QVERIFY(SDomDocumentHolder::instance()->getComponentDocument(QStringLiteral("CBR")));
}

void TestLoaderSideFiles::cleanup()
{
    // Undoes the batch mode one test switches on, even when that test stops halfway at a failed
    // check.
    SVisualizerApp::instance()->gui()->setBatchMode(false);
    KelioTest::closeAll();
}

// ---- dispatch ----

void TestLoaderSideFiles::sideFilePathFromUnqualifiedLines_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("expected");
    // A line qualified with a node does not name a side file for the scenario.
    QTest::newRow("qualified only") << "[1] FAULT-CONFIG-FILE a.fault\n" << "";
    QTest::newRow("unqualified after qualified") << "[1] FAULT-CONFIG-FILE a.fault\nFAULT-CONFIG-FILE b.fault\n"
                                                 << "b.fault";
    // When the keyword appears twice without a qualifier, the later line replaces the earlier one.
    QTest::newRow("last unqualified wins") << "FAULT-CONFIG-FILE a.fault\nFAULT-CONFIG-FILE b.fault\n" << "b.fault";
    QTest::newRow("absent") << "EXPERIMENT-NAME x\n" << "";
}

void TestLoaderSideFiles::sideFilePathFromUnqualifiedLines()
{
    QFETCH(QString, config);
    QFETCH(QString, expected);
    SideFilesFixture f(config);
    QCOMPARE(f.loader->sideFilePathForKey(QStringLiteral("FAULT-CONFIG-FILE")), expected);
}

void TestLoaderSideFiles::dispatchReportsMissingFilesAndKeepsHolders()
{
    // Takes message boxes instead of showing them, so the test does not wait for a click and can
    // count them.
    KelioTest::BoxRecorder boxes;
    // The configuration has to name the files before the fixture and its own folder exist, hence a
    // separate folder.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.fault"));
    const QString ipne = dir.filePath(QStringLiteral("none.ipne"));
    const QString member = dir.filePath(QStringLiteral("bad.member"));
    writeText(member, QStringLiteral("1 240.0.0.1 10 20\n"));
    SideFilesFixture f(QStringLiteral("FAULT-CONFIG-FILE %1\nIPNE-CONFIG-FILE %2\nMULTICAST-GROUP-FILE %3\n")
                           .arg(missing, ipne, member));
    // The test calls only the side-file step, so the scenario's own reference to the member file
    // is set by hand.
    f.scenario->configGlobal()->addVariable(QStringLiteral("MULTICAST-GROUP-FILE"), member, 0);
    LogWatch log;
    // Missing or refused side files do not fail the whole load; they are reported and the call
    // still returns true.
    QVERIFY(f.loader->parseOtherFiles());
    QVERIFY(log.has(QStringLiteral("ERROR: Not able to open file ") + missing));
    QVERIFY(log.has(QStringLiteral("ERROR: Not able to open ipne file")));
    // The holder stays although its file is missing.
    QVERIFY(f.scenario->ipneConfiguration());
    // A refused member file leaves no editor, but the scenario keeps its
    // reference to the file.
    QVERIFY(!f.scenario->multicastEditor());
    QCOMPARE(value(f.scenario->configGlobal(), "MULTICAST-GROUP-FILE"), member);
    // The one box comes from the refused member file; the two missing files are reported in the
    // log alone.
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestLoaderSideFiles::dispatchHandsFilesToTheirOwners()
{
    QTemporaryDir dir;
    const QString ipne = dir.filePath(QStringLiteral("s.ipne"));
    const QString member = dir.filePath(QStringLiteral("s.member"));
    const QString gsm = dir.filePath(QStringLiteral("s.gsm"));
    // The paths go into the configuration now and the files are written afterwards, because the
    // IPNE text needs an address that exists only once the fixture has built its links.
    SideFilesFixture f(QStringLiteral("IPNE-CONFIG-FILE %1\nMULTICAST-GROUP-FILE %2\nGSM-NODE-CONFIG-FILE %3\n")
                           .arg(ipne, member, gsm));
    f.scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    // A base station line applies to interfaces on a GSM network, so the link gets that MAC
    // protocol before the file is read.
    f.l12->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("GSM"), 0);
    writeText(ipne, QStringLiteral("NAT NO\nVIRTUAL-NODE REAL-ADDRESS %1\n").arg(f.end(1)));
    writeText(member, QStringLiteral("# groups\n1 225.1.2.3 10 20\n"));
    writeText(gsm, QStringLiteral("GSM-BS 1 7 8 1-2 x\n"));
    QVERIFY(f.loader->parseOtherFiles());
    QVERIFY(f.scenario->ipneConfiguration());
    // With NAT off, the real address selects the interface to be marked; ipneReadRules covers the
    // proxy address under NAT.
    QVERIFY(f.l12->sourceInterface()->isVirtualNode());
    QVERIFY(f.scenario->multicastEditor());
    QCOMPARE(f.scenario->multicastGroupTable()->size(), 1);
    // In "GSM-BS 1 7 8 1-2 x" the token after the node id is stored as DUMMY-GSM-LAC, here on node
    // 1's interface.
    QCOMPARE(value(f.l12->sourceInterface(), "DUMMY-GSM-LAC"), QStringLiteral("7"));
}

// ---- applications ----

void TestLoaderSideFiles::applicationLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("typeKey"); // empty: no application
    QTest::addColumn<QString>("message"); // part of an error-log line, or empty
    QTest::addColumn<QStringList>("parameters"); // KEY=VALUE

    // Values without a keyword are assigned by position: source 1, destination 3, 100 items, start
    // 1S. The rest is read as keyword and value pairs.
    QTest::newRow("complete") << "CBR 1 3 100 1S PRIORITY DSCP MODE SLOW" << "CBR" << ""
                              << QStringList{"ITEMS-TO-SEND=100", "START-TIME=1S", "PRIORITY=DSCP", "MODE=SLOW"};
    // Unused tokens at the end are reported with the line number, but the application and the
    // values read so far are kept.
    QTest::newRow("left over token") << "CBR 1 3 100 1S EXTRA" << "CBR" << "Incorrect configuration in line 7"
                                     << QStringList{"ITEMS-TO-SEND=100"};
    // An invalid value never costs the application itself. The severity depends on the parameter:
    // a warning for an optional one, an error for a required one in the next row.
    QTest::newRow("optional invalid") << "CBR 1 3 100 1S PRIORITY BAD" << "CBR"
                                      << "<b>Warning: </b>Invalid value for 'PRIORITY'" << QStringList{};
    QTest::newRow("required invalid") << "CBR 1 3 100 1S MODE BAD" << "CBR"
                                      << "<b>Error: </b>Invalid value for 'MODE'" << QStringList{};
    QTest::newRow("keyword last") << "CBR 1 3 100 1S MODE" << "CBR" << "Incorrect configuration" << QStringList{};
    // The third value selects an option of DIST, and that option brings its own parameter RATE,
    // which takes the following token 7.
    QTest::newRow("positional option with nested") << "TRAFFIC 1 3 CBR 7" << "TRAFFIC" << ""
                                                   << QStringList{"DIST=CBR", "RATE=7"};
    // Option values are compared with their case, so "cbr" selects nothing and DIST counts as not
    // specified.
    QTest::newRow("option case differs") << "TRAFFIC 1 3 cbr 7" << "TRAFFIC"
                                         << "<b>Error: </b>'DIST' not specified in application: TRAFFIC 1 3 cbr 7"
                                         << QStringList{};
    QTest::newRow("not supported") << "NOSUCH 1 3" << "" << "INFO: NOSUCH application is not supported." << QStringList{};
    // The application name is accepted in lower case. A destination that is neither an id nor an
    // address is taken as a host name and switches to the template with the suffix
    // -DYNAMICADDRESS.
    QTest::newRow("host name destination") << "ftp 1 server.example 4" << "FTP-DYNAMICADDRESS" << ""
                                           << QStringList{"ITEMS-TO-SEND=4"};
    // The same switch for CBR, for which the test data has no such template, so no application is
    // created.
    QTest::newRow("dynamic template missing") << "CBR 1 server.example" << ""
                                              << "INFO: CBR-DYNAMICADDRESS application is not supported." << QStringList{};
    QTest::newRow("unknown source") << "CBR 9 3 100 1S" << "" << "Could not find source node 9 in application"
                                    << QStringList{};
    // A plain number is looked up as a node id and a dotted text as an address; this row and the
    // next show that each has its own message.
    QTest::newRow("unknown destination id") << "CBR 1 9 100 1S" << ""
                                            << "Could not find destination node with id 9 in application"
                                            << QStringList{};
    QTest::newRow("unknown destination address") << "CBR 1 10.9.9.9 100 1S" << ""
                                                 << "Could not find destination node for address 10.9.9.9"
                                                 << QStringList{};
    QTest::newRow("loopback repaired") << "CBR 1 127.0.0.300 100 1S" << "CBR"
                                       << "Switching to default Loopback address '127.0.0.1'"
                                       << QStringList{"DESTINATION=127.0.0.1"};
    QTest::newRow("ipv6 on ipv4 node") << "CBR 1 2000::1 100 1S" << ""
                                       << "Application with IPV6 address is configured on node 1" << QStringList{};
    QTest::newRow("switch refused") << "CBR 1 4 100 1S" << "" << "Application cannot configure on Switch 4"
                                    << QStringList{};
    // The token after the source is a count: 2 servers follow, "2" and "3", which are joined into
    // one value. 5S is then the next parameter.
    QTest::newRow("http servers joined") << "HTTP 1 2 2 3 5S" << "HTTP-SINGLEHOST" << ""
                                         << QStringList{"LIST-OF-SERVERS=2 3", "START-TIME=5S"};
    // The count says 5 but one token is left. The list ends with the line, and nothing is
    // reported.
    QTest::newRow("http count past the end") << "HTTP 1 5 2" << "HTTP-SINGLEHOST" << ""
                                             << QStringList{"LIST-OF-SERVERS=2"};
    // A chain id with a hyphen is not accepted, but the search goes on to the next CHAIN-ID. The
    // tokens passed over cause the report.
    QTest::newRow("chain id with hyphen skipped") << "SUPER-APPLICATION 1 3 CHAIN-ID a-b CHAIN-ID ab"
                                                  << "SUPER-APPLICATION" << "Incorrect configuration"
                                                  << QStringList{"CHAIN-ID=ab"};
}

void TestLoaderSideFiles::applicationLines()
{
    QFETCH(QString, line);
    QFETCH(QString, typeKey);
    QFETCH(QString, message);
    QFETCH(QStringList, parameters);
    SideFilesFixture f;
    // Id 4 follows the three devices, and the row for a refused switch names this number as its
    // destination.
    auto *sw = new SSwitch3D(4, f.scenario->rootHierarchy());
    f.scenario->addSwitch(sw);
    // Started after the fixture and the switch exist, so the check for an empty log covers the
    // parsing alone.
    LogWatch log;
    // The file name and the line number 7 are used for messages; no file is opened.
    SFileInputHandler::parseAppString(line, f.scenario, QStringLiteral("a.app"), 7);
    const QList<SApplicationLink *> apps = f.applications();
    if (typeKey.isEmpty()) {
        QVERIFY(apps.isEmpty());
    } else {
        QCOMPARE(apps.size(), 1);
        QCOMPARE(apps.first()->propertyType(), typeKey);
        for (const QString &p : parameters) {
            const QString key = p.section(QLatin1Char('='), 0, 0);
            QString v;
            QVERIFY2(apps.first()->getVariable(key, 0, v), qPrintable(key));
            // Takes everything after the first equals sign, so an expected value may itself
            // contain one.
            QCOMPARE(v, p.section(QLatin1Char('='), 1));
        }
    }
    // A row without a message demands a silent log, so an unexpected warning fails it too.
    if (message.isEmpty())
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('|'))));
    else
        QVERIFY2(log.has(message), qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestLoaderSideFiles::applicationEdits()
{
    SideFilesFixture f;
    // A second web server on the same node only sets its SOURCE.
    SFileInputHandler::parseAppString(QStringLiteral("HTTPD 2"), f.scenario, QStringLiteral("a.app"), 1);
    // The identical line again: the first server is reused, and the count of applications stays at
    // 1.
    SFileInputHandler::parseAppString(QStringLiteral("HTTPD 2"), f.scenario, QStringLiteral("a.app"), 2);
    QCOMPARE(f.applications().size(), 1);
    // VOIP gets CALL-STATUS ACCEPT and the default encoding inserted.
    SFileInputHandler::parseAppString(QStringLiteral("VOIP 1 3 1S 60S 5000 PACKETIZATION-INTERVAL 30MS"), f.scenario,
                                      QStringLiteral("a.app"), 3);
    QCOMPARE(f.applications().size(), 2);
    // New applications are appended, so the last one is the VOIP link just parsed.
    SApplicationLink *voip = f.applications().last();
    QCOMPARE(value(voip, "CALL-STATUS"), QStringLiteral("ACCEPT"));
    // The line names no encoding. Without the inserted default the keyword and value pair that
    // follows could not be matched to its parameter.
    QCOMPARE(value(voip, "ENCODING"), QStringLiteral("G.711"));
    QCOMPARE(value(voip, "PACKETIZATION-INTERVAL"), QStringLiteral("30MS"));
    // The loopback repair keeps the scenario modified after the load.
    QVERIFY(!f.scenario->keepModifiedAfterLoad());
    // 127.1 is a short form of a loopback address and is repaired. The text in memory then differs
    // from the file, which is why the scenario has to count as modified.
    SFileInputHandler::parseAppString(QStringLiteral("CBR 1 127.1 100 1S"), f.scenario, QStringLiteral("a.app"), 4);
    QVERIFY(f.scenario->keepModifiedAfterLoad());
    // A dual-stack source accepts a loopback destination in either spelling.
    f.n1->setNetworkProtocol(QStringLiteral("DUAL-IP"));
    // A new watch, so that the repair message of the line above cannot be mistaken for one about
    // this line.
    LogWatch log;
    SFileInputHandler::parseAppString(QStringLiteral("CBR 1 127.0.0.1 100 1S"), f.scenario, QStringLiteral("a.app"), 5);
    QVERIFY2(!log.has(QStringLiteral("network type")), qPrintable(log.lines().join(QLatin1Char('|'))));
    // One web server, one VOIP and the two CBR lines; the second HTTPD line added nothing.
    QCOMPARE(f.applications().size(), 4);
}

void TestLoaderSideFiles::applicationFileThroughScenarioLevel()
{
    SideFilesFixture f;
    // Comment and blank lines are skipped but still counted, so the faulty line is number 3. Its
    // Windows line ending must not become part of the last token.
    const QString path = f.file(QStringLiteral("a.app"), QStringLiteral("# comment\n\nCBR 1 3 100 1S EXTRA\r\n"));
    LogWatch log;
    // Setting this key on the scenario level reads the file at once; the loader is not called
    // here.
    f.scenario->configGlobal()->addVariable(QStringLiteral("APP-CONFIG-FILE"), path, 0);
    QCOMPARE(f.applications().size(), 1);
    QVERIFY(log.has(QStringLiteral("Incorrect configuration in line 3 in file ") + path));
    // A file missing for a moment leaves the key in place.
    f.scenario->configGlobal()->addVariable(QStringLiteral("APP-CONFIG-FILE"), f.dir.filePath(QStringLiteral("x.app")), 0);
    QVERIFY(log.has(QStringLiteral("ERROR: Not able to open application file")));
    QVERIFY(!value(f.scenario->configGlobal(), "APP-CONFIG-FILE").isEmpty());
}

// ---- faults and background traffic ----

void TestLoaderSideFiles::faultLines()
{
    SideFilesFixture f;
    // %1 is the source end of l12 and %2 the source end of l23. The lines cover a static fault, a
    // random one, a bad time, an unknown address and a line with no times.
    const QString path = f.file(
        QStringLiteral("s.fault"),
        QStringLiteral("INTERFACE-FAULT %1 5S 9S\n"
                       "INTERFACE-FAULT %1 REPS 3 START 1S MTBF 50S\n"
                       "INTERFACE-FAULT %2 abcS 9S\n"
                       "INTERFACE-FAULT 10.9.9.9 5S 9S\n"
                       "INTERFACE-FAULT %2\n")
            .arg(f.end(1), f.end(3)));
    LogWatch log;
    // The keyword selects the reader for the file, so the same entry point serves faults,
    // background traffic and BGP.
    f.loader->parseFile(path, QStringLiteral("FAULT-CONFIG-FILE"));
    const QList<SFaults *> &faults = f.l12->sourceInterface()->faults();
    QCOMPARE(faults.size(), 2);
    // Two plain times after the address make a static fault; a line that goes on with keywords
    // such as REPS makes a random one.
    QCOMPARE(value(faults.at(0), "FAULT-KIND"), QStringLiteral("STATIC"));
    QCOMPARE(value(faults.at(0), "START-TIME"), QStringLiteral("5S"));
    QCOMPARE(value(faults.at(0), "END-TIME"), QStringLiteral("9S"));
    QCOMPARE(value(faults.at(1), "FAULT-KIND"), QStringLiteral("RANDOM"));
    QCOMPARE(value(faults.at(1), "REPS"), QStringLiteral("3"));
    QCOMPARE(value(faults.at(1), "MTBF"), QStringLiteral("50S"));
    // A bad time takes the default and is reported; the fault stays.
    const QList<SFaults *> &other = f.l23->sourceInterface()->faults();
    // Two lines name this interface, but the last has no times and adds no fault, so the one with
    // the bad start time is the only entry.
    QCOMPARE(other.size(), 1);
    QCOMPARE(value(other.at(0), "START-TIME"), QStringLiteral("10S"));
    QVERIFY(log.has(QStringLiteral("<b>Information:</b> Incorrect fault Time value: abcS, in Fault file: ") + path));
    QVERIFY(log.has(QStringLiteral("Incorrect fault file: Could not find interface 10.9.9.9")));
}

void TestLoaderSideFiles::backgroundTrafficLines()
{
    SideFilesFixture f;
    // After the address and two further tokens comes the start time. Then follow optional keyword
    // pairs, here PEAK 4, and the end time 9S. The second line stops after the start time.
    const QString path = f.file(QStringLiteral("s.bgtraffic"),
                                QStringLiteral("%1 [x] y 2S PEAK 4 9S\n%1 a b 3S\n10.9.9.9 a b 1S\n").arg(f.end(2)));
    LogWatch log;
    f.loader->parseFile(path, QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"));
    // The file names an interface address, but the entries are kept on the link that interface
    // belongs to, in file order.
    const QList<SBackgroundTraffic *> &entries = f.l12->backgroundTraffic();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(value(entries.at(0), "BACKGROUND-INTERFACE"), f.end(2));
    QCOMPARE(value(entries.at(0), "START-TIME"), QStringLiteral("2S"));
    QCOMPARE(value(entries.at(0), "PEAK"), QStringLiteral("4"));
    QCOMPARE(value(entries.at(0), "END-TIME"), QStringLiteral("9S"));
    // Each entry must know its link, since it stores the interface only as an address text.
    QCOMPARE(entries.at(0)->link(), f.l12);
    QCOMPARE(value(entries.at(1), "START-TIME"), QStringLiteral("3S"));
    QVERIFY(log.has(QStringLiteral("Incorrect background traffic file: Could not find interface 10.9.9.9")));
}

void TestLoaderSideFiles::gsmLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lac");
    QTest::addColumn<QString>("neighbours");
    QTest::addColumn<bool>("incomplete");
    // Tokens from the seventh on are the neighbours, joined by a blank: "3 4".
    QTest::newRow("full") << "GSM-BS 2 10 20 1-5 x 3 4" << "10" << "3 4" << false;
    // Six tokens are the least that is complete. The keyword is accepted in either case, and
    // without further tokens there are no neighbours.
    QTest::newRow("lower case, six tokens") << "gsm-bs 2 11 20 1-5 x" << "11" << "" << false;
    // Four tokens are too few: the line is reported and nothing is stored.
    QTest::newRow("incomplete") << "GSM-BS 2 10 20" << "" << "" << true;
    QTest::newRow("other line") << "BS 2 10 20 1-5 x" << "" << "" << false;
    // The line itself is complete, so an unknown node is passed over without the message about
    // missing information.
    QTest::newRow("unknown node") << "GSM-BS 9 10 20 1-5 x" << "" << "" << false;
}

void TestLoaderSideFiles::gsmLines()
{
    QFETCH(QString, line);
    QFETCH(QString, lac);
    QFETCH(QString, neighbours);
    QFETCH(bool, incomplete);
    SideFilesFixture f;
    // Lower case on purpose: the protocol must be recognised as GSM here as well.
    f.l12->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("gsm"), 0);
    LogWatch log;
    f.loader->parseGsmFile(line);
    // Node 2 has an interface on each link. Only the one on l12 is on a GSM network, so the values
    // must go there and not to the other one.
    SInterface *onGsm = f.l12->destinationInterface();
    SInterface *other = f.l23->sourceInterface();
    QCOMPARE(value(onGsm, "DUMMY-GSM-LAC"), lac);
    QCOMPARE(value(onGsm, "DUMMY-GSM-NEIGHBOUR-BS"), neighbours);
    // An empty neighbour list must leave no entry at all, which value() alone could not show.
    QCOMPARE(onGsm->hasVariable(QStringLiteral("DUMMY-GSM-NEIGHBOUR-BS")), !neighbours.isEmpty());
    QVERIFY(!other->hasVariable(QStringLiteral("DUMMY-GSM-LAC")));
    QCOMPARE(log.has(QStringLiteral("Error: Incomplete Base station information.")), incomplete);
}

// ---- BGP ----

void TestLoaderSideFiles::bgpPrePassMessages()
{
    SideFilesFixture f;
    // Each line breaks a different rule: too few tokens, a node id that is no number, a node that
    // does not exist, and an AS id that is no number.
    const QString path = f.file(QStringLiteral("s.bgp"),
                                QStringLiteral("ROUTER 1\nROUTER x BGP 5\nROUTER 9 BGP 5\nrouter 1 BGP y\n"));
    LogWatch log;
    // Faulty statements are reported one by one and do not stop the pass, so the result is still
    // true. A file that cannot be opened gives false, as checked below.
    QVERIFY(f.loader->readBgpRouterStatements(path));
    QVERIFY(log.has(QStringLiteral("<b>ERROR:</b> Too few parameters in the statement: [ ROUTER 1 ], <b>Line No:</b> 1, "
                                   "<b>File Name:</b> s.bgp,")));
    QVERIFY(log.has(QStringLiteral("Node ID is expected in the statement: [ ROUTER x BGP 5 ], <b>Line No:</b> 2")));
    QVERIFY(log.has(QStringLiteral("Incorrect Node ID is specified in the statement: [ ROUTER 9 BGP 5 ], <b>Line No:</b> 3")));
    QVERIFY(log.has(QStringLiteral("Autonomous ID is expected in the statement: [ router 1 BGP y ], <b>Line No:</b> 4")));
    QVERIFY(!f.loader->readBgpRouterStatements(f.dir.filePath(QStringLiteral("none.bgp"))));
    QVERIFY(log.has(QStringLiteral("ERROR: Unable to open file BGP configuration file <b>")));
}

void TestLoaderSideFiles::bgpFullRead()
{
    SideFilesFixture f;
    // %1 is node 2's address on l12 and %2 is node 1's own address. A ROUTER line opens a block,
    // and the statements after it belong to that router until the next ROUTER line.
    const QString path = f.file(QStringLiteral("s.bgp"),
                                QStringLiteral("ROUTER 1 BGP 10\n"
                                               "NEIGHBOR %1 REMOTE-AS 20\n"
                                               "NEIGHBOR %1 REMOTE-AS 20\n"
                                               "NEIGHBOR %2\n"
                                               "NO SYNCHRONIZATION\n"
                                               "NO-ADVERTISEMENT-FROM-IGP\n"
                                               "HOLD-TIME 30\n"
                                               "NEIGHBOR %1 WEIGHT 7\n"
                                               "NEIGHBOR %1 ROUTE-REFLECTOR-CLIENT\n"
                                               "ROUTER 9 BGP 10\n"
                                               "HOLD-TIME 99\n"
                                               "ROUTER 2 BGP 20\n"
                                               "HOLD-TIME 40\n")
                                    .arg(f.end(2), f.end(1)));
    f.loader->parseFile(path, QStringLiteral("BGP-CONFIG-FILE"));
    int bgpLinks = 0;
    for (SLink3D *l : f.scenario->links())
        bgpLinks += l->type() == SComponentKind::BgpLink;
    // Two NEIGHBOR lines for one peer give one link and one entry; the
    // router's own address gives an entry but no link.
    QCOMPARE(bgpLinks, 1);
    // One entry for node 2, although it is named on two identical lines, and one for the router's
    // own address.
    QCOMPARE(f.n1->bgpNeighbors().size(), 2);
    SBgpNeighbor *entry = f.n1->bgpNeighbors().first();
    QCOMPARE(entry->peerElement(), f.n2);
    QCOMPARE(entry->neighbor(), f.end(2));
    // WEIGHT arrives on a later NEIGHBOR line and is added to the existing entry of that peer.
    QCOMPARE(value(entry, "WEIGHT"), QStringLiteral("7"));
    // A keyword without a value is stored as YES.
    QCOMPARE(value(entry, "ROUTE-REFLECTOR-CLIENT"), QStringLiteral("YES"));
    // Here both words together are the key and the stored value is NO.
    QCOMPARE(value(f.n1, "NO SYNCHRONIZATION"), QStringLiteral("NO"));
    QCOMPARE(value(f.n1, "NO-ADVERTISEMENT-FROM-IGP"), QStringLiteral("YES"));
    // Still 30: the 99 belongs to the block of unknown router 9 and must not reach the router read
    // before it.
    QCOMPARE(value(f.n1, "HOLD-TIME"), QStringLiteral("30"));
    // The block of an unknown router is skipped; the next block is read.
    QCOMPARE(value(f.n2, "HOLD-TIME"), QStringLiteral("40"));
}

// ---- AS numbers and NPG lines ----

void TestLoaderSideFiles::asNumbers()
{
    // Has to exist before the call, because creating autonomous systems outside batch mode shows a
    // box.
    KelioTest::BoxRecorder boxes;
    SideFilesFixture f;
    auto *as300 = new SHierarchy(-1, f.scenario, f.scenario->rootHierarchy());
    f.scenario->addHierarchy(as300);
    as300->setAsNumber(300);
    // Node 3 belongs to AS 300 before the statements are read, which sets up the conflict with the
    // first line.
    f.n3->setHierarchy(as300);
    // The unqualified line is the devices' default a save states: it lists
    // no member and makes no hierarchy.
    f.loader->asNumberLines() << QStringLiteral("[1 thru 3] AS-NUMBER 100") << QStringLiteral("[2] AS-NUMBER 200")
                              << QStringLiteral("[1] AS-NUMBER x") << QStringLiteral("AS-NUMBER 1");
    LogWatch log;
    f.loader->parseAsNumberStatements();
    // One box for the whole call, although both AS 100 and AS 200 are created.
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().first().text.contains(QStringLiteral("autonouous system 100")));
    SHierarchy *as100 = f.n1->hierarchy();
    QVERIFY(as100 && as100 != f.scenario->rootHierarchy());
    QCOMPARE(as100->asNumber(), 100);
    QCOMPARE(value(as100, "AS-SYSTEM"), QStringLiteral("YES"));
    // Lines are applied in order and the first one wins: node 2 joined AS 100, and the later line
    // for AS 200 does not move it.
    QCOMPARE(f.n2->hierarchy(), as100);
    // A node of another AS stays and is reported.
    QCOMPARE(f.n3->hierarchy(), as300);
    QVERIFY(log.has(QStringLiteral("Warning: Incorrect AS-NUMBER defined for node '3' in '[1 thru 3] AS-NUMBER 100'")));
    // AS 200 exists now, though node 2 stays in AS 100 with a warning.
    bool found200 = false;
    // The list holds guarded pointers that may have become null, hence the check before each use.
    for (const QPointer<SHierarchy> &h : f.scenario->hierarchies())
        found200 |= h && h->asNumber() == 200;
    QVERIFY(found200);
    for (const QPointer<SHierarchy> &h : f.scenario->hierarchies())
        QVERIFY(!h || h->asNumber() != 1);
}

void TestLoaderSideFiles::asNumbersInBatchShowNoBox()
{
    KelioTest::BoxRecorder boxes;
    SideFilesFixture f;
    // Switched on after the fixture is built; cleanup() switches it off again.
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    f.loader->asNumberLines() << QStringLiteral("[1] AS-NUMBER 7");
    f.loader->parseAsNumberStatements();
    QVERIFY(boxes.boxes().isEmpty());
    // The box is all that batch mode leaves out; the hierarchy is still created and the node moved
    // into it.
    QCOMPARE(f.n1->hierarchy()->asNumber(), 7);
}

void TestLoaderSideFiles::npgLines()
{
    SideFilesFixture f;
    auto *subnet = new SSubnet3D(SComponentKind::WirelessSubnet, 0, f.scenario->rootHierarchy());
    f.scenario->subnetAddressManager()->assignPointAddress(subnet);
    f.scenario->addSubnet(subnet);
    // NPG lines concern only subnets with this MAC protocol, so it is set before the lines are
    // read.
    subnet->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0);
    // Qualified with the host-bit prefix that the subnet's text lacks.
    f.file(QStringLiteral("s.config"), QStringLiteral("EXPERIMENT-NAME s\n"
                                                      "[N8-%1] NPG[3] {1 thru 3, 7}\n"
                                                      "[N8-%1] NPG[4] {thru 2}\n"
                                                      "[N8-%1] NPG[4] {5}\n"
                                                      "[N8-9.9.9.0] NPG[6] {1}\n"
                                                      "[N8-%1] NPG[8] {1 thru 900000}\n")
                                           .arg(subnet->subnetAddressText()));
    LogWatch log;
    // Takes no path: it reads the loader's own configuration file, which was rewritten above after
    // the loader had been created.
    f.loader->parseLink16Npg();
    // Keyed by NPG number - 1, so that "NPG[3]" is written back as "NPG[3]".
    const QMap<qint32, QSet<qint32>> table = subnet->npgMembers();
    // "{1 thru 3, 7}" expands to 1, 2, 3 and 7. NPG[3] is found under key 2.
    QCOMPARE(table.value(2), (QSet<qint32>{1, 2, 3, 7}));
    // Both NPG[4] lines go to key 3. "{thru 2}" has no start and adds nothing, so only the 5 of
    // the second line is left.
    QCOMPARE(table.value(3), (QSet<qint32>{5}));
    // No subnet with that address: every Link 16 subnet takes the line.
    QCOMPARE(table.value(5), (QSet<qint32>{1}));
    // The range up to 900000 is refused as a whole: NPG[8] gets no key, not even one with an empty
    // set.
    QVERIFY(!table.contains(7));
    QCOMPARE(table.keys(), (QList<qint32>{2, 3, 5}));
    QVERIFY(log.has(QStringLiteral("Error: Range too large in NPG line")));
}

// ---- IPNE ----

void TestLoaderSideFiles::ipneReadRules()
{
    SideFilesFixture f;
    // Mixes valid lines with missing values, wrong values, a comment, an unknown keyword and one
    // Windows line ending. Reading must get through all of them.
    const QString path = f.file(QStringLiteral("s.ipne"),
                                QStringLiteral("NAT yes\r\nDEBUG NO\nPRINT-STATISTICS maybe\nRECEIVE-DELAY\n"
                                               "NUM-DEVICES x\nDEVICE eth0\nOSPF NO\nNUM-RIP-NODES 2\n"
                                               "VIRTUAL-NODE REAL-ADDRESS 9.9.9.9 PROXY-ADDRESS %1 MAC-ADDRESS\n"
                                               "# comment\nUNKNOWN 1\n")
                                    .arg(f.end(3)));
    SIpneConfiguration holder(path, f.scenario);
    holder.readFile();
    // Switch values ignore case, and the carriage return after "yes" is not part of the value.
    QVERIFY(holder.nat);
    QVERIFY(!holder.debug);
    // Only NO switches off here: "maybe" counts as yes, although an untouched holder writes NO for
    // this switch.
    QVERIFY(holder.printStatistics);
    QVERIFY(holder.receiveDelay.isEmpty());
    // A count that is no number becomes 0. The device list does not depend on it and still takes
    // the DEVICE line that follows.
    QCOMPARE(holder.deviceCount, 0);
    QCOMPARE(holder.devices, QStringList{QStringLiteral("eth0")});
    QVERIFY(!holder.ospf);
    // The node count is kept although OSPF is off and the number was given for RIP.
    QCOMPARE(holder.lastRoutingNodeCount, 2);
    QCOMPARE(holder.virtualNodes.size(), 1);
    QCOMPARE(holder.virtualNodes.first().proxyAddress, f.end(3));
    // A keyword at the end of the line with no value leaves its field empty and does not spoil the
    // fields before it.
    QVERIFY(holder.virtualNodes.first().macAddress.isEmpty());
    // Under NAT the proxy address marks the interface.
    QVERIFY(f.l23->sourceInterface()->isVirtualNode());
}

void TestLoaderSideFiles::ipneWriteOrderAndRoundTrip()
{
    QTemporaryDir dir;
    // Writing needs no scenario; the holder's own fields are enough.
    SIpneConfiguration holder(dir.filePath(QStringLiteral("in.ipne")), nullptr);
    holder.nat = true;
    holder.receiveDelay = QStringLiteral("1MS");
    holder.devices << QStringLiteral("eth0") << QStringLiteral("eth1");
    holder.deviceCount = 5; // counts follow the lists
    // Only two fields are filled. The others must be left out of the written line, not written
    // with empty values.
    SIpneVirtualNode node;
    node.realAddress = QStringLiteral("1.1.1.1");
    node.device = QStringLiteral("eth0");
    holder.virtualNodes << node;
    holder.olsr = true;
    holder.olsrNodeAddresses << QStringLiteral("2.2.2.2");
    holder.ospfNodeAddresses << QStringLiteral("3.3.3.3"); // OSPF off: not written
    const QString base = dir.filePath(QStringLiteral("out"));
    // The argument is the path without an ending; writeFile adds .ipne itself.
    QVERIFY(holder.writeFile(base));
    // The order is part of the expectation. NUM-DEVICES is 2 from the list, not the 5 set above,
    // and each field of the virtual node is followed by a blank, including the last one.
    const QString expected = QStringLiteral("NAT YES\ntrue-EMULATION NO\nRECEIVE-DELAY 1MS\nPRINT-DEVICES NO\n"
                                            "PRINT-PACKET-LOG NO\nDEBUG NO\nPRINT-STATISTICS NO\n"
                                            "EXPLICITLY-CALCULATE-CHECKSUM NO\nMAC-SPOOFING NO\n"
                                            "ROUTE-UNKNOWN-PROTOCOLS NO\nMULTICAST NO\nNUM-DEVICES 2\nDEVICE eth0\n"
                                            "DEVICE eth1\nNUM-VIRTUAL-NODES 1\n"
                                            "VIRTUAL-NODE REAL-ADDRESS 1.1.1.1 DEVICE eth0 \n"
                                            "OLSR YES\nNUM-OLSR-NODES 1\nOLSR-NODE-ADDRESS 2.2.2.2\n"
                                            "OLSR-NET-DIRECTED-BROADCAST NO\n");
    QCOMPARE(readText(base + QStringLiteral(".ipne")), expected);

    // A consistent holder reads back equal, and writes the same text again.
    holder.deviceCount = 2;
    holder.virtualNodeCount = 1;
    holder.olsrNodeCount = 1;
    holder.lastRoutingNodeCount = 1;
    // The address was not written while OSPF is off, so it cannot come back and would make the two
    // holders differ.
    holder.ospfNodeAddresses.clear();
    SIpneConfiguration again(base + QStringLiteral(".ipne"), nullptr);
    again.readFile();
    QVERIFY(again == holder);
    // Writing the holder that was read must give identical text, so repeated loading and saving
    // does not change the file.
    QVERIFY(again.writeFile(dir.filePath(QStringLiteral("again"))));
    QCOMPARE(readText(dir.filePath(QStringLiteral("again.ipne"))), expected);
}

void TestLoaderSideFiles::ipneWriteRefusesBlanks()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("out"));
    writeText(base + QStringLiteral(".ipne"), QStringLiteral("NAT NO\n"));
    SIpneConfiguration holder(QStringLiteral("x.ipne"), nullptr);
    // The format separates tokens by blanks, so "eth 0" would be read back as two tokens. The
    // write is refused as a whole.
    holder.devices << QStringLiteral("eth 0");
    LogWatch log;
    QVERIFY(!holder.writeFile(base));
    QVERIFY(log.has(QStringLiteral("eth 0")));
    // The old file is kept.
    QCOMPARE(readText(base + QStringLiteral(".ipne")), QStringLiteral("NAT NO\n"));
    // A write into a folder that does not exist fails and says so.
    SIpneConfiguration fine(QStringLiteral("x.ipne"), nullptr);
    // The folders are not created on the way; the failure is passed back as false.
    QVERIFY(!fine.writeFile(dir.filePath(QStringLiteral("no/such/folder/out"))));
}

// ---- multicast ----

void TestLoaderSideFiles::multicastAddressRules_data()
{
    QTest::addColumn<QString>("text");
    // 0 for an address that is refused, 1 for an IPv4 group, 2 for an IPv6 group.
    QTest::addColumn<int>("kind");
    QTest::newRow("top of range") << "239.255.255.255" << 1;
    QTest::newRow("low") << "224.0.0.1" << 1;
    QTest::newRow("above range") << "240.0.0.1" << 0;
    QTest::newRow("three parts") << "224.1.1" << 0;
    QTest::newRow("part too large") << "224.1.1.256" << 0;
    // An address with a port is not a group address, although the part before the colon would be
    // valid.
    QTest::newRow("port") << "224.1.1.1:80" << 0;
    // Upper case and the fully written form are accepted just like the short form in the next row.
    QTest::newRow("global ipv6") << "FF0E:0000:0000:0000:0000:0000:0000:0001" << 2;
    QTest::newRow("link ipv6") << "ff02::1" << 2;
    // The fourth hex digit is the scope. 2 and E are accepted above; 0 and 3 are refused here and
    // in the next row.
    QTest::newRow("scope 0") << "ff00::1" << 0;
    QTest::newRow("scope 3") << "ff03::1" << 0;
    QTest::newRow("not multicast") << "fe80::1" << 0;
    QTest::newRow("dotted ipv6") << "ff05::1.2.3.4" << 0;
}

void TestLoaderSideFiles::multicastAddressRules()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QCOMPARE(SMulticast::groupAddressKind(text), kind);
    QString expanded = QStringLiteral("ff02::1");
    // Works in place: "::" stands for as many zero groups as are needed for eight, here six, and
    // each group is filled up to four digits.
    SMulticast::expandIPv6Address(expanded);
    QCOMPARE(expanded, QStringLiteral("ff02:0000:0000:0000:0000:0000:0000:0001"));
    QString padded = QStringLiteral("224.0.1.5");
    // Pads each part after the first to three digits, so that different spellings of one address
    // give the same text. The group table uses this form as its key.
    SMulticast::padIpv4Address(padded);
    QCOMPARE(padded, QStringLiteral("224.000.001.005"));
}

void TestLoaderSideFiles::multicastMemberFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("memberships");
    QTest::newRow("node membership") << "1 225.1.2.3 10 100" << true << "" << 1;
    // Both lines mean the same: 10 without a unit is seconds, 10000MS is also 10 seconds, and the
    // padded address is the same group. They must count once.
    QTest::newRow("duplicate in other forms") << "1 225.1.2.3 10S 100\n1 225.001.002.003 10000MS 100S" << true << ""
                                              << 1;
    // A file without any membership is valid and gives an empty result, not an error.
    QTest::newRow("comments only") << "# x\n\n" << true << "" << 0;
    QTest::newRow("bad unit") << "1 225.1.2.3 10X 100" << false << "Incorrect Time Unit in the the .member File" << 0;
    QTest::newRow("leave before join") << "1 225.1.2.3 100S 10S" << false
                                       << "'Leave Time' is 'Less Than' 'Join Time in the the .member File" << 0;
    QTest::newRow("three fields") << "1 225.1.2.3 10" << false << "Incorrect Format in the the .member File" << 0;
    // Four fields are the complete form here: a fifth is refused, just as three are in the row
    // above, with a slightly different text.
    QTest::newRow("five fields for version 2") << "1 225.1.2.3 10 20 30" << false
                                               << "Incorrect Format in the .member File." << 0;
    // There is no node 0, and the text is not an interface address either.
    QTest::newRow("unknown member") << "0 225.1.2.3 10 20" << false
                                    << "Node ID/Interface Address is not valid" << 0;
    QTest::newRow("bad group") << "1 240.0.0.1 10 20" << false
                               << "Multicast IPv4 address should be in the range of 224.0.0.0 - 239.255.255.255." << 0;
}

void TestLoaderSideFiles::multicastMemberFile()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, memberships);
    KelioTest::BoxRecorder boxes;
    SideFilesFixture f;
    f.scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    const QString path = f.file(QStringLiteral("s.member"), text + QLatin1Char('\n'));
    SMulticast editor;
    // The editor needs the scenario before it reads, because members are checked against its nodes
    // and the result is stored in its group table.
    editor.setScenario(f.scenario);
    QCOMPARE(editor.readMemberFile(path), ok);
    // A refused file must show exactly one box, so the first error ends the reading.
    if (!message.isEmpty()) {
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().first().text.contains(message), qPrintable(boxes.boxes().first().text));
    }
    int count = 0;
    // The scenario may have no table at all, for example after a refused file; that counts as zero
    // memberships.
    if (const SMulticastGroupTable *table = f.scenario->multicastGroupTable())
        for (const QList<SMulticastMembership> &list : *table)
            count += int(list.size());
    QCOMPARE(count, memberships);
    if (ok && memberships == 1) {
        const SMulticastMembership m = f.scenario->multicastGroupTable()->value(QStringLiteral("225.001.002.003")).first();
        // A member given by node id is not bound to one address, so this text takes its place.
        QCOMPARE(m.interfaceAddress, QStringLiteral("All Interfaces"));
        // A time without a unit is stored as seconds, and a line without a filter keeps the
        // editor's placeholder text.
        QCOMPARE(m.joinUnit, QStringLiteral("seconds"));
        QCOMPARE(m.filterMode, QStringLiteral("Select Filter Mode"));
    }
}

// As the class is declared in this .cpp file, its moc output is included after it, so that the
// meta-object code can see the declaration.
QTEST_MAIN(TestLoaderSideFiles)
#include "tst_loadersidefiles.moc"
