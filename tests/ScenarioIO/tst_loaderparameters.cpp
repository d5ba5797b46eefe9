/*
 * Writes small scenario files, runs them through the loader and checks which scenario element ends
 * up holding a parameter, at what level, and which are left without it. A test usually joins
 * parametersBase with the lines of its data row, and load() writes the file, loads it and collects
 * the outcome, log and status texts. Tests of single look-ups then call attach() for a second
 * loader over the same file and scenario, and query it directly. The catalogue registered in
 * initTestCase() decides which keywords are known, so it must be in place before the first load.
 * The parameter index, the plain-walk switch and the open scenarios outlive a test function, which
 * is why cleanup() resets them after each data row.
 */
#include "support/TestSupport.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// KELIO_TEST_DATA_DIR has to be a string literal set by the build, because it is joined to the
// rest of the path at compile time.
QString parametersDataDir()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/parameters");
}

// Whether getVariable() found anything is not passed on, so a null element, a missing keyword and
// a keyword stored empty can all read as an empty string. Tests that expect "" should therefore
// check the element itself first, as levelRules() does.
QString valueOf(const SModVariables *element, const QString &key, int index = 0)
{
    QString value;
    if (element)
        element->getVariable(key, index, value);
    return value;
}

// The base of most scenarios: a wired subnet of nodes 1 to 3 and a
// point-to-point link from node 3 to node 4.
const char *const parametersBase = "VERSION 5.1\n"
                                   "SUBNET N8-190.0.1.0 { 1 thru 3 }\n"
                                   "LINK N2-190.0.2.0 { 3, 4 }\n"
                                   "[N8-190.0.1.0] MAC-PROTOCOL MAC802.3\n";

} // namespace

// Qt Test runs the private slots in order of declaration and feeds foo() with the rows of
// foo_data(). Helpers stay in the plain private section, since a slot without parameters would be
// run as a test of its own.
class TestLoaderParameters : public QObject
{
    Q_OBJECT

private:
    // What one load left behind. A load can end in two ways that are not success: loadScenario()
    // returns false, or it throws, in which case threw is set and result keeps its initial false.
    // The scenario pointer is not owned here.
    struct Load
    {
        S3DVisualizerScenario *scenario = nullptr;
        QString path;
        bool result = false;
        bool threw = false;
        // Stays -1 unless an SFileIOException was caught, so it has meaning only together with
        // threw.
        int code = -1;
        QStringList log;
        QStringList status;
    };

    // The counter gives every load a file of its own, p1.config, p2.config and so on, so that
    // attach() can reopen exactly the text a given Load came from. The QFile is closed when it
    // goes out of scope on return, so the text is flushed before the loader reads it.
    QString writeFile(const QString &text)
    {
        const QString path = m_dir->filePath(QStringLiteral("p%1.config").arg(++m_files));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(text.toLatin1());
        return path;
    }

    // Runs a complete load and returns what can be observed from it. The optional onStatus
    // callback is called during the load for each status text, which lets a test step in at a
    // known point of the pass, as cancelRollsBack() does.
    Load load(const QString &text, std::function<void(const QString &, S3DVisualizerScenario *)> onStatus = {})
    {
        Load out;
        out.path = writeFile(text);
        S3DGui *gui = SVisualizerApp::instance()->gui();
        // The GUI's error log is shared by all loads of the run, so its length is noted first and
        // only later messages are copied. With 3 messages present beforehand, the copy starts at
        // position 3.
        const qsizetype before = gui ? gui->errorLogMessages().size() : 0;
        out.scenario = KelioTest::openScenario();
        // A scenario being opened from a file takes no interactive defaults.
        out.scenario->setInteractive(false);
        S3DVisualizerScenario *scenario = out.scenario;
        QStringList *status = &out.status;
        // The sink writes through a pointer into the local result, so it must not stay installed
        // once this function has returned. The earlier sink is kept to be put back below. The text
        // is recorded before onStatus runs, so it is in the list even if the callback stops the
        // load.
        SFileIOHandler::StatusSink previous = SFileIOHandler::setStatusSink([status, onStatus, scenario](const QString &t) {
            status->append(t);
            if (onStatus)
                onStatus(t, scenario);
        });
        // Catching the exception here, instead of letting it reach the test, lets the lines below
        // restore the sink and the interactive flag after a failed load too. It is handled before
        // the log is copied, so messages added to the log at that point are part of out.log.
        try {
            out.result = SFileIOHandler::instance()->loadScenario(out.path, out.scenario);
        } catch (const SFileIOException &e) {
            out.threw = true;
            out.code = e.code();
            e.handle();
        }
        SFileIOHandler::setStatusSink(std::move(previous));
        out.scenario->setInteractive(true);
        if (gui)
            out.log = gui->errorLogMessages().mid(before);
        return out;
    }

    // A second loader over the same file, with the store, index and address
    // map of a load, for asking the look-ups directly.
    std::unique_ptr<SFileInputHandler> attach(const Load &l)
    {
        auto loader = std::make_unique<SFileInputHandler>(l.path);
        // A store that cannot be prepared gives a null loader, which the tests turn into a failure
        // with QVERIFY before they use it.
        if (!loader->prepareParameterStore(l.scenario))
            return nullptr;
        return loader;
    }

    // Returns null for an unknown id. Passed straight to valueOf(), that null would read as an
    // empty value and not as an error.
    SNode3D *node(S3DVisualizerScenario *scenario, int id)
    {
        for (SNode3D *n : scenario->nodes())
            if (n && n->id() == id)
                return n;
        return nullptr;
    }

    SInterface *interfaceOf(S3DVisualizerScenario *scenario, const QString &address)
    {
        for (SNode3D *n : scenario->nodes()) {
            QList<SInterface *> list;
            n->collectInterfaces(list);
            for (SInterface *i : std::as_const(list))
                if (i && i->ipv4Address() == address)
                    return i;
        }
        return nullptr;
    }

    // Takes the first subnet of the wired kind, which is unambiguous because the base text
    // declares just one. The kind has to be checked, as the scenario can list wireless subnets
    // too. A test that declares a second wired subnet needs a more exact look-up.
    SSubnet3D *wiredSubnet(S3DVisualizerScenario *scenario)
    {
        for (SSubnet3D *s : scenario->subnets())
            if (s && s->type() == SComponentKind::WiredSubnet)
                return s;
        return nullptr;
    }

    // As with the subnet, the first match is enough because the base text holds a single
    // point-to-point link.
    SLink3D *ptpLink(S3DVisualizerScenario *scenario)
    {
        for (SLink3D *l : scenario->links())
            if (l && l->type() == SComponentKind::Link)
                return l;
        return nullptr;
    }

    // The element a row names: "scenario", "node<N>", "if<address>",
    // "subnet" or "link".
    SModVariables *holder(S3DVisualizerScenario *scenario, const QString &name)
    {
        if (name == QLatin1String("scenario"))
            return scenario->configGlobal();
        if (name.startsWith(QLatin1String("node")))
            return node(scenario, name.mid(4).toInt());
        if (name.startsWith(QLatin1String("if")))
            return interfaceOf(scenario, name.mid(2));
        if (name == QLatin1String("subnet"))
            return wiredSubnet(scenario);
        if (name == QLatin1String("link"))
            return ptpLink(scenario);
        return nullptr;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // The registry is handed plain pointers to these documents, so they are kept for the lifetime
    // of the test object. Moving a unique_ptr into the vector does not move the document, and the
    // registered pointer stays valid when the vector grows.
    std::vector<std::unique_ptr<QDomDocument>> m_catalogue;
    int m_files = 0;

private slots:
    void initTestCase()
    {
        // Set before the first call of SVisualizerApp::instance(), so that the variable is already
        // there while the application object is being created.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
        // The small test catalogue stands in for these element kinds.
        for (const char *key : {"ScenarioLevel", "Device", "Interface", "WiredSubnet", "PtPLink", "Switch", "Satellite"}) {
            // The element kind is also the file name, so a new kind needs both an entry in the
            // list and a matching XML file. If one cannot be opened or parsed, the QVERIFY fails
            // initTestCase() and Qt Test runs none of the tests.
            QFile file(parametersDataDir() + QStringLiteral("/catalogue/%1.xml").arg(QLatin1String(key)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto document = std::make_unique<QDomDocument>();
            QVERIFY(document->setContent(&file));
            SPropertyDialogRegistry::instance()->createPropertyDialog(QLatin1String(key), document.get());
            m_catalogue.push_back(std::move(document));
        }
    }

    void cleanup()
    {
        // The reset belongs here and not at the end of the tests, because a failing QCOMPARE
        // returns from the test function at once. networkRetrieval() also leaves the plain walk
        // switched on when it succeeds.
        SFileInputHandler::setParametersPlainRunWalk(false);
        SFileIOHandler::instance()->clearParameterIndex();
        KelioTest::closeAll();
    }

    // Where a line's value lands: (line form x element kind) -> holder and
    // value; the other holders named stay without the keyword.
    void levelRules_data()
    {
        // holders and values run in parallel: the element named at position i must show the value
        // at position i. An empty value means that the keyword must not be found on that element,
        // so a row can check where a line must not land as well as where it must.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("holders");
        QTest::addColumn<QStringList>("values");

        QTest::newRow("unqualified device key differs from default")
            << "DEVICE-LABEL router\n" << "DEVICE-LABEL" << QStringList{"node1", "node4"}
            << QStringList{"router", "router"};
        // A value equal to the catalogue default is not stored, so the element reads as empty
        // although the file has a line for it. The row above uses "router", which differs from the
        // default, and is stored on the nodes.
        QTest::newRow("unqualified device key equal to default")
            << "DEVICE-LABEL label\n" << "DEVICE-LABEL" << QStringList{"node1"} << QStringList{""};
        QTest::newRow("node-qualified")
            << "[2] DEVICE-LABEL two\n" << "DEVICE-LABEL" << QStringList{"node2", "node1"} << QStringList{"two", ""};
        QTest::newRow("later file line wins")
            << "[2] DEVICE-LABEL a\n[2] DEVICE-LABEL b\n" << "DEVICE-LABEL" << QStringList{"node2"}
            << QStringList{"b"};
        QTest::newRow("scenario-level key")
            << "EXPERIMENT-NAME exp\n" << "EXPERIMENT-NAME" << QStringList{"scenario", "subnet"}
            << QStringList{"exp", ""};
        // The value is kept once, on the subnet. The member interface stays without an entry,
        // because a copy there would only repeat what the subnet already says.
        QTest::newRow("network-qualified on subnet, members take it from there")
            << "[N8-190.0.1.0] LINK-BANDWIDTH 100\n" << "LINK-BANDWIDTH" << QStringList{"subnet", "if190.0.1.1"}
            << QStringList{"100", ""};
        QTest::newRow("interface line against another subnet value")
            << "[N8-190.0.1.0] LINK-BANDWIDTH 100\n[190.0.1.1] LINK-BANDWIDTH 5\n"
            << "LINK-BANDWIDTH" << QStringList{"if190.0.1.1", "if190.0.1.2", "subnet"}
            << QStringList{"5", "", "100"};
        QTest::newRow("interface line equal to the subnet value")
            << "[N8-190.0.1.0] LINK-BANDWIDTH 100\n[190.0.1.1] LINK-BANDWIDTH 100\n"
            << "LINK-BANDWIDTH" << QStringList{"if190.0.1.1"} << QStringList{""};
        // Listing both ends of the link in one qualifier addresses the link itself. The row below
        // names just one end, so the value goes to that interface and the link stays empty.
        QTest::newRow("interface pair names the link")
            << "[190.0.2.1 190.0.2.2] LINK-BANDWIDTH 7\n" << "LINK-BANDWIDTH" << QStringList{"link", "subnet"}
            << QStringList{"7", ""};
        QTest::newRow("one end does not name the link")
            << "[190.0.2.1] LINK-BANDWIDTH 7\n" << "LINK-BANDWIDTH" << QStringList{"link", "if190.0.2.1"}
            << QStringList{"", "7"};
        QTest::newRow("node-qualified interface key")
            << "[4] MAC-PROTOCOL MACX\n" << "MAC-PROTOCOL" << QStringList{"if190.0.2.2", "node4", "if190.0.2.1"}
            << QStringList{"MACX", "", ""};
        QTest::newRow("wider holder supplies the value")
            << "ROUTING-PROTOCOL OSPFv2\n" << "ROUTING-PROTOCOL" << QStringList{"node1", "if190.0.1.1"}
            << QStringList{"OSPFv2", ""};
        QTest::newRow("invisible parameter is not looked up")
            << "SECRET-KEY s\n" << "SECRET-KEY" << QStringList{"node1", "if190.0.1.1"} << QStringList{"", ""};
        // OSPFv2-AREA is reached only by way of the chosen ROUTING-PROTOCOL value. Both nodes take
        // the OSPFv2 option from the unqualified line, but the area line is qualified with 1, so
        // node 2 has nothing to store.
        QTest::newRow("option below the value is descended")
            << "ROUTING-PROTOCOL OSPFv2\n[1] OSPFv2-AREA 4\n" << "OSPFv2-AREA" << QStringList{"node1", "node2"}
            << QStringList{"4", ""};
        QTest::newRow("interface 0 table is left out on devices")
            << "[2] MAC-PROTOCOL M\n" << "MAC-PROTOCOL" << QStringList{"node2"} << QStringList{""};
        QTest::newRow("node-wide interfaceindex key")
            << "[1] UNNUMBERED YES\n" << "UNNUMBERED" << QStringList{"if190.0.1.1"} << QStringList{"YES"};
        // One file line feeds two keywords: "ETHERNET 3" is split and the 3 becomes
        // INTERFACE-NUMBER. The type half of the same line is checked in levelSideEffects().
        QTest::newRow("type and number")
            << "[190.0.1.2] INTERFACE-TYPE ETHERNET 3\n" << "INTERFACE-NUMBER" << QStringList{"if190.0.1.2"}
            << QStringList{"3"};
    }
    void levelRules()
    {
        QFETCH(QString, lines);
        QFETCH(QString, key);
        QFETCH(QStringList, holders);
        QFETCH(QStringList, values);
        const Load l = load(QLatin1String(parametersBase) + lines);
        QVERIFY(l.result);
        for (qsizetype i = 0; i < holders.size(); ++i) {
            SModVariables *element = holder(l.scenario, holders.at(i));
            // Without this check a holder that was not found would satisfy each row that expects
            // an empty value, since valueOf() returns "" for null. The message names the holder
            // that is missing.
            QVERIFY2(element, qPrintable(holders.at(i)));
            QCOMPARE(valueOf(element, key), values.at(i));
        }
    }

    // The edge-case entries the level rules add besides the value.
    void levelSideEffects()
    {
        const Load l = load(QLatin1String(parametersBase)
                            + QStringLiteral("[N8-190.0.1.0] LINK-BANDWIDTH 100\n[190.0.1.1] LINK-BANDWIDTH 5\n"
                                             "[190.0.1.2] INTERFACE-TYPE ETHERNET 3\n[190.0.1.3] INTERFACE-TYPE ETH\n"));
        QVERIFY(l.result);
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.1")), QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK")),
                 QStringLiteral("NO"));
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.2")), QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK")),
                 QString());
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.2")), QStringLiteral("INTERFACE-TYPE")),
                 QStringLiteral("ETHERNET"));
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.3")), QStringLiteral("INTERFACE-TYPE")),
                 QStringLiteral("ETH"));
        // A type given without a number must not produce an empty or invented number entry: "ETH"
        // is stored as the type and INTERFACE-NUMBER reads as empty.
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.3")), QStringLiteral("INTERFACE-NUMBER")),
                 QString());
        // Every addressed interface carries its protocol.
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.2.2")), QStringLiteral("NETWORK-PROTOCOL")),
                 QStringLiteral("IP"));
    }

    // Dialog-only selections come from the option whose parameters the file
    // sets most specifically; ties go to the option listed first.
    void dummySelections_data()
    {
        // The node1 and node2 columns hold the DUMMY-ROUTE-SOURCE expected on those two nodes. Two
        // nodes are compared because a node-qualified line may change the choice for one and leave
        // the other alone.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("node1");
        QTest::addColumn<QString>("node2");
        QTest::newRow("none set: default, nothing stored") << QString() << QString() << QString();
        // Node 1 has its own ROUTE-SERVER line, which is more specific than the unqualified
        // STATIC-ROUTE-FILE, so it selects SERVER. Node 2 sees just the unqualified line and
        // selects FILE.
        QTest::newRow("node line beats scenario line")
            << "STATIC-ROUTE-FILE f\n[1] ROUTE-SERVER s\n" << "SERVER" << "FILE";
        // Both lines are unqualified, and ROUTE-SERVER comes first in the file, yet FILE is
        // selected. The order of the lines in the file therefore does not settle a tie.
        QTest::newRow("equal levels: catalogue order")
            << "ROUTE-SERVER s\nSTATIC-ROUTE-FILE f\n" << "FILE" << "FILE";
    }
    void dummySelections()
    {
        QFETCH(QString, lines);
        QFETCH(QString, node1);
        QFETCH(QString, node2);
        const Load l = load(QLatin1String(parametersBase) + lines);
        QVERIFY(l.result);
        QCOMPARE(valueOf(node(l.scenario, 1), QStringLiteral("DUMMY-ROUTE-SOURCE")), node1);
        QCOMPARE(valueOf(node(l.scenario, 2), QStringLiteral("DUMMY-ROUTE-SOURCE")), node2);
        // Choosing an option must also bring in the parameter below it, so the server name has to
        // be stored along with the selection.
        if (node1 == QLatin1String("SERVER"))
            QCOMPARE(valueOf(node(l.scenario, 1), QStringLiteral("ROUTE-SERVER")), QStringLiteral("s"));
    }

    // Array counts: the default count is removed and comes back only when an
    // element differs from its default.
    void arrays_data()
    {
        // sizes1 is read by position: entry i is the QUEUE-SIZE expected at index i on node 1,
        // with "" for an element that is not stored. The counts are those of node 1 and node 2.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("count1");
        QTest::addColumn<QStringList>("sizes1");
        QTest::addColumn<QString>("count2");
        QTest::newRow("no lines") << QString() << QString() << QStringList{"", ""} << QString();
        QTest::newRow("element equal to default: no count")
            << "QUEUE-SIZE[0] 1000\n" << QString() << QStringList{"", ""} << QString();
        // The count is the highest index plus one and not the number of lines: indexes 0 and 2
        // give 3. The gap at index 1 stays at its default and is not stored.
        QTest::newRow("scenario-wide elements")
            << "QUEUE-SIZE[0] 10\nQUEUE-SIZE[2] 30\n" << "3" << QStringList{"10", ""} << "3";
        // For node 1 its own line decides, so index 1 gives a count of 2 and the unqualified index
        // 4 is ignored. Node 2 has no line of its own and takes the unqualified one, which gives 4
        // + 1 = 5.
        QTest::newRow("node line limits the count to the node's lines")
            << "[1] QUEUE-SIZE[1] 50\nQUEUE-SIZE[4] 1\n" << "2" << QStringList{"", "50"} << "5";
    }
    void arrays()
    {
        QFETCH(QString, lines);
        QFETCH(QString, count1);
        QFETCH(QStringList, sizes1);
        QFETCH(QString, count2);
        const Load l = load(QLatin1String(parametersBase) + lines);
        QVERIFY(l.result);
        SNode3D *n1 = node(l.scenario, 1);
        QCOMPARE(valueOf(n1, QStringLiteral("DUMMY-NUM-QUEUES")), count1);
        for (int i = 0; i < sizes1.size(); ++i)
            QCOMPARE(valueOf(n1, QStringLiteral("QUEUE-SIZE"), i), sizes1.at(i));
        QCOMPARE(valueOf(node(l.scenario, 2), QStringLiteral("DUMMY-NUM-QUEUES")), count2);
    }

    // The highest index counts the lines of the most specific level.
    void highestIndex_data()
    {
        // count is the highest index plus one, or 0 without a usable line. level tells which kind
        // of line was counted, with LevelNone when there was none.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<ParameterLevel>("level");
        QTest::newRow("no line") << QString() << 0 << LevelNone;
        // A line without an index counts as index 0, so it gives a count of 1.
        QTest::newRow("one unindexed scenario line") << "QUEUE-SIZE 5\n" << 1 << LevelUnqualified;
        QTest::newRow("indexes 0 and 2") << "QUEUE-SIZE[0] 5\nQUEUE-SIZE[2] 5\n" << 3 << LevelUnqualified;
        // Levels are not mixed: once node 1 has a line at index 1 the result is 2, even though the
        // unqualified index 4 would give 5.
        QTest::newRow("node line hides scenario lines") << "[1] QUEUE-SIZE[1] 5\nQUEUE-SIZE[4] 5\n" << 2 << LevelNodeId;
        QTest::newRow("other node's line") << "[2] QUEUE-SIZE[6] 5\n" << 0 << LevelNone;
        // The second line is spelled in lower case and still counts, so its index 3 raises the
        // result to 4.
        QTest::newRow("name case ignored on node lines") << "[1] QUEUE-SIZE[1] 5\n[1] queue-size[3] 5\n" << 4 << LevelNodeId;
    }
    void highestIndex()
    {
        QFETCH(QString, lines);
        QFETCH(int, count);
        QFETCH(ParameterLevel, level);
        const Load l = load(QLatin1String(parametersBase) + lines);
        auto loader = attach(l);
        QVERIFY(loader);
        // The array member to count is taken from the catalogue, as the first child element of
        // DUMMY-NUM-QUEUES. The list is checked before first() is used, because that call needs a
        // non-empty list.
        const QList<SVariable *> *queue = SPropertyDialogRegistry::instance()->getVariables(
            QStringLiteral("Device"), QStringLiteral("DUMMY-NUM-QUEUES"));
        QVERIFY(queue && !queue->isEmpty());
        SVariable member;
        member.setDescription(queue->first()->element().firstChildElement());
        int found = LevelNone;
        QCOMPARE(loader->RetriveHighestIndex({&member}, node(l.scenario, 1), found, false), count);
        QCOMPARE(found, int(level));
        // A switch is never counted.
        SSwitch3D probe(9, nullptr);
        // The switch is asked in each row, so it must give 0 also where unqualified lines exist
        // that do count for node 1.
        int none = LevelNone;
        QCOMPARE(loader->RetriveHighestIndex({&member}, &probe, none, false), 0);
    }

    // Interface-level look-ups: index rule, QUEUE-WEIGHT, precedence.
    void interfaceRetrieval_data()
    {
        // An index of -1 with useIndex false asks for the plain keyword. An empty value column
        // means that nothing may be found, which the test also expects as a false return.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("useIndex");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ParameterLevel>("level");
        QTest::newRow("indexed line")
            << "[190.0.1.1] LINK-BANDWIDTH[1] 9\n" << "LINK-BANDWIDTH" << 1 << true << "9" << LevelInterface;
        // Index 1 is asked for, but the file has the keyword without an index, and that line
        // answers. QUEUE-WEIGHT in the next row is the exception: its unindexed line is not used
        // for index 1, and the look-up ends with LevelNone.
        QTest::newRow("unindexed stands in")
            << "[190.0.1.1] LINK-BANDWIDTH 8\n" << "LINK-BANDWIDTH" << 1 << true << "8" << LevelInterface;
        QTest::newRow("queue weight never falls back")
            << "[190.0.1.1] QUEUE-WEIGHT 0.3\n" << "QUEUE-WEIGHT" << 1 << true << "" << LevelNone;
        QTest::newRow("node line, later in file wins")
            << "[1] LINK-BANDWIDTH a\n[1] LINK-BANDWIDTH b\n" << "LINK-BANDWIDTH" << -1 << false << "b" << LevelNodeId;
        // This pair of rows holds the same two lines in both orders. The address line wins each
        // time, so specificity is weighed before position in the file, which matters only between
        // lines of the same rank.
        QTest::newRow("address line beats network line")
            << "[190.0.1.1] LINK-BANDWIDTH[1] a\n[N8-190.0.1.0] LINK-BANDWIDTH[1] b\n" << "LINK-BANDWIDTH" << 1
            << true << "a" << LevelInterface;
        QTest::newRow("address line beats network line, other order")
            << "[N8-190.0.1.0] LINK-BANDWIDTH[1] b\n[190.0.1.1] LINK-BANDWIDTH[1] a\n" << "LINK-BANDWIDTH" << 1
            << true << "a" << LevelInterface;
        QTest::newRow("other interface's line") << "[190.0.1.2] LINK-BANDWIDTH 3\n" << "LINK-BANDWIDTH" << -1
                                                << false << "" << LevelNone;
    }
    void interfaceRetrieval()
    {
        QFETCH(QString, lines);
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(bool, useIndex);
        QFETCH(QString, value);
        QFETCH(ParameterLevel, level);
        const Load l = load(QLatin1String(parametersBase) + lines);
        auto loader = attach(l);
        QVERIFY(loader);
        SInterface *interface = interfaceOf(l.scenario, QStringLiteral("190.0.1.1"));
        QVERIFY(interface);
        // Both pointers are filled in by the look-up. They start as null and are compared below in
        // each row, so the subnet and the owning node must be delivered even when no line matches.
        SAbstractComponent *subnet = nullptr;
        SAbstractPoint *owner = nullptr;
        QString got;
        int gotLevel = LevelNone;
        const bool found = loader->retriveParameterForInterfaceLevel(interface, subnet, owner, key, index, got,
                                                                     nullptr, false, gotLevel, useIndex);
        QCOMPARE(found, !value.isEmpty());
        QCOMPARE(got, value);
        QCOMPARE(gotLevel, int(level));
        QCOMPARE(subnet, static_cast<SAbstractComponent *>(wiredSubnet(l.scenario)));
        QCOMPARE(owner, static_cast<SAbstractPoint *>(node(l.scenario, 1)));
    }

    // Network-level look-ups: scores, levels and the two fallbacks.
    void networkRetrieval_data()
    {
        // The element column is a name for holder(), and the remaining columns are read as in
        // interfaceRetrieval_data(), but the level reported for a qualified match here is
        // LevelNetwork.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("useIndex");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ParameterLevel>("level");
        QTest::newRow("network line beats unqualified")
            << "SUBNET-LABEL u\n[N8-190.0.1.0] SUBNET-LABEL n\n" << "subnet" << "SUBNET-LABEL" << -1 << false << "n"
            << LevelNetwork;
        QTest::newRow("other network is no candidate")
            << "[N8-198.51.100.0] SUBNET-LABEL x\n" << "subnet" << "SUBNET-LABEL" << -1 << false << "" << LevelNone;
        QTest::newRow("later unqualified line")
            << "SUBNET-LABEL v1\nSUBNET-LABEL v2\n" << "subnet" << "SUBNET-LABEL" << -1 << false << "v2" << LevelUnqualified;
        QTest::newRow("asked index beats index 0")
            << "SUBNET-LABEL[0] zero\nSUBNET-LABEL[2] two\n" << "subnet" << "SUBNET-LABEL" << 2 << true << "two" << LevelUnqualified;
        // The unindexed line stands later in the file, yet index 0 wins, because the closer index
        // form is weighed before file order. In the next row the same index 0 line is no candidate
        // at all once useIndex is false.
        QTest::newRow("index 0 beats unindexed with useIndex")
            << "SUBNET-LABEL[0] zero\nSUBNET-LABEL none\n" << "subnet" << "SUBNET-LABEL" << 2 << true << "zero" << LevelUnqualified;
        QTest::newRow("index 0 no candidate without useIndex")
            << "SUBNET-LABEL[0] zero\n" << "subnet" << "SUBNET-LABEL" << 2 << false << "" << LevelNone;
        // The index outweighs the qualifier: index 2 is asked for, so the unqualified line with
        // [2] beats the network line with [0]. The reported level follows the winning line and is
        // LevelUnqualified.
        QTest::newRow("unqualified asked index beats qualified index 0")
            << "SUBNET-LABEL[2] u\n[N8-190.0.1.0] SUBNET-LABEL[0] q\n" << "subnet" << "SUBNET-LABEL" << 2 << true
            << "u" << LevelUnqualified;
        QTest::newRow("link by its interfaces")
            << "[190.0.2.1 190.0.2.2] LINK-BANDWIDTH z\n" << "link" << "LINK-BANDWIDTH" << -1 << false << "z" << LevelNetwork;
        QTest::newRow("link by its network")
            << "[N2-190.0.2.0] LINK-BANDWIDTH w\n" << "link" << "LINK-BANDWIDTH" << -1 << false << "w" << LevelNetwork;
        QTest::newRow("subnet by all member interfaces")
            << "[190.0.1.1 190.0.1.2 190.0.1.3] SUBNET-LABEL m\n" << "subnet" << "SUBNET-LABEL" << -1 << false << "m"
            << LevelNetwork;
        QTest::newRow("subnet by some member interfaces")
            << "[190.0.1.1 190.0.1.2] SUBNET-LABEL m\n" << "subnet" << "SUBNET-LABEL" << -1 << false << "" << LevelNone;
        // GUI-NODE-2D-ICON has no line here, so the value of NODE-ICON answers for it. The level
        // is that of the line which supplied the value.
        QTest::newRow("icon falls back to NODE-ICON")
            << "NODE-ICON i.png\n" << "subnet" << "GUI-NODE-2D-ICON" << -1 << false << "i.png" << LevelUnqualified;
    }
    void networkRetrieval()
    {
        QFETCH(QString, lines);
        QFETCH(QString, element);
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(bool, useIndex);
        QFETCH(QString, value);
        QFETCH(ParameterLevel, level);
        const Load l = load(QLatin1String(parametersBase) + lines);
        auto loader = attach(l);
        QVERIFY(loader);
        auto *network = qobject_cast<SAbstractComponent *>(holder(l.scenario, element));
        QVERIFY(network);
        // Each row is asked twice, once through the sub-indexed look-up and once with the plain
        // walk, and both must give the same value and level. A change to the scoring therefore has
        // to be made for both paths.
        for (const bool plain : {false, true}) {
            SFileInputHandler::setParametersPlainRunWalk(plain);
            QString got;
            int gotLevel = LevelNone;
            QCOMPARE(loader->retriveParameterForNetworkLevel(network, key, index, got, nullptr, gotLevel, useIndex),
                     !value.isEmpty());
            QCOMPARE(got, value);
            QCOMPARE(gotLevel, int(level));
        }
    }

    // A qualifier names a link or wired subnet only with exactly its
    // interfaces; answers are kept per element.
    void membership_data()
    {
        // belongs is the expected answer for the pair of element and qualifier. The qualifiers are
        // passed straight to the loader and are not lines of the loaded file.
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("qualifier");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("both link ends") << "link" << "190.0.2.1 190.0.2.2" << true;
        QTest::newRow("one link end") << "link" << "190.0.2.1" << false;
        QTest::newRow("another host") << "link" << "190.0.2.1 190.0.2.3" << false;
        QTest::newRow("two networks") << "link" << "190.0.2.1 190.0.1.1" << false;
        // This qualifier does name the link's network, but it lists no interfaces, so the answer
        // is false. Such lines reach the link by another route, as the row "link by its network"
        // in networkRetrieval_data() shows.
        QTest::newRow("network qualifier") << "link" << "N2-190.0.2.0" << false;
        QTest::newRow("all subnet members") << "subnet" << "190.0.1.1 190.0.1.2 190.0.1.3" << true;
        QTest::newRow("two subnet members") << "subnet" << "190.0.1.1 190.0.1.2" << false;
    }
    void membership()
    {
        QFETCH(QString, element);
        QFETCH(QString, qualifier);
        QFETCH(bool, belongs);
        const Load l = load(QLatin1String(parametersBase));
        auto loader = attach(l);
        QVERIFY(loader);
        auto *target = qobject_cast<SAbstractComponent *>(holder(l.scenario, element));
        QStringList items;
        SFileInputHandler::findAllInterfaces(qualifier, items);
        // The answer starts as the opposite of what is expected, so a call that leaves the
        // reference untouched fails the comparison.
        bool answer = !belongs;
        loader->interfacesBelongsLinkOrWiredSubnet(qualifier, target, answer, items);
        QCOMPARE(answer, belongs);
        // The cached answer is given again.
        bool again = !belongs;
        // The item list is empty this time, so a true answer cannot be worked out from the
        // arguments and has to come from what the first call kept.
        loader->interfacesBelongsLinkOrWiredSubnet(qualifier, target, again, {});
        QCOMPARE(again, belongs);
    }

    // The interface protocol: level by match kind; a network line also sets
    // the link's protocol.
    void interfaceProtocol_data()
    {
        // level is the level the match must report, and linkProtocol is what the link must hold
        // after the call, empty when it must be left alone.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("address");
        QTest::addColumn<ParameterLevel>("level");
        QTest::addColumn<QString>("linkProtocol");
        // Without a line the protocol is still reported as found, with the value IP, and LevelNone
        // is what tells it apart from a value set in the file.
        QTest::newRow("no line") << QString() << "190.0.2.1" << LevelNone << QString();
        QTest::newRow("unqualified") << "NETWORK-PROTOCOL IP\n" << "190.0.2.1" << LevelUnqualified << QString();
        QTest::newRow("node") << "[3] NETWORK-PROTOCOL IP\n" << "190.0.2.1" << LevelNodeId << QString();
        // The qualifier is the link's own network, so the link receives the protocol too. The next
        // row matches at the same level through the wired subnet, and there the link must stay
        // empty.
        QTest::newRow("network of the link") << "[N2-190.0.2.0] NETWORK-PROTOCOL IP\n" << "190.0.2.1" << LevelNetwork << "IP";
        QTest::newRow("network of the subnet") << "[N8-190.0.1.0] NETWORK-PROTOCOL IP\n" << "190.0.1.1" << LevelNetwork
                                               << QString();
    }
    void interfaceProtocol()
    {
        QFETCH(QString, lines);
        QFETCH(QString, address);
        QFETCH(ParameterLevel, level);
        QFETCH(QString, linkProtocol);
        const Load l = load(QLatin1String(parametersBase) + lines);
        auto loader = attach(l);
        QVERIFY(loader);
        SInterface *interface = interfaceOf(l.scenario, address);
        QVERIFY(interface);
        SLink3D *link = ptpLink(l.scenario);
        // The load may already have put a protocol on the link. Removing it first means that a
        // value read at the end was written by the call under test.
        link->removeVariable(QStringLiteral("NETWORK-PROTOCOL"), 0);
        int gotLevel = -1;
        QString value;
        bool found = false;
        QVERIFY(loader->addInterfaceNetworkProtocol(interface, gotLevel, value, found));
        QVERIFY(found);
        QCOMPARE(value, QStringLiteral("IP"));
        QCOMPARE(gotLevel, int(level));
        QCOMPARE(valueOf(link, QStringLiteral("NETWORK-PROTOCOL")), linkProtocol);
    }

    // A satellite without interfaces is its own network element: it takes
    // unqualified lines only, a scenario-level parameter goes to the
    // scenario level unless that carries it, and "Interface 0" is skipped.
    void satelliteWalk()
    {
        // The orbit is given twice, once unqualified as LEO and once for the subnet's network as
        // MEO. LEO must be taken although the MEO line is later and more specific, since the
        // satellite does not belong to that network.
        const Load l = load(QLatin1String(parametersBase)
                            + QStringLiteral("EXPERIMENT-NAME fromfile\nSATELLITE-ORBIT LEO\n"
                                             "[N8-190.0.1.0] SATELLITE-ORBIT MEO\nSATELLITE-BEAM narrow\n"
                                             "PHY-LISTENING-CHANNEL-MASK 1\n"));
        auto loader = attach(l);
        QVERIFY(loader);
        // The value the load stored is replaced by one that does not occur in the file. If the
        // walk overwrote the scenario level, "fromfile" would come back and the last comparison
        // would fail.
        l.scenario->configGlobal()->removeVariable(QStringLiteral("EXPERIMENT-NAME"), 0);
        l.scenario->configGlobal()->addVariable(QStringLiteral("EXPERIMENT-NAME"), QStringLiteral("kept"), 0);
        // The satellite is built by hand, has no interfaces and is not added to the scenario, so
        // the test keeps ownership and hands the walk a plain pointer.
        auto satellite = std::make_unique<SSatellite>(9, nullptr);
        const auto *tables = SPropertyDialogRegistry::instance()->getTableWidgetList(QStringLiteral("Satellite"));
        QVERIFY(tables);
        loader->traverseSubCategoryLevelForComponent(satellite.get(), *tables, SComponentKind::Satellite, true);
        QCOMPARE(valueOf(satellite.get(), QStringLiteral("SATELLITE-ORBIT")), QStringLiteral("LEO"));
        QCOMPARE(valueOf(satellite.get(), QStringLiteral("SATELLITE-BEAM")), QString());
        QCOMPARE(valueOf(satellite.get(), QStringLiteral("EXPERIMENT-NAME")), QString());
        QCOMPARE(valueOf(l.scenario->configGlobal(), QStringLiteral("EXPERIMENT-NAME")), QStringLiteral("kept"));
    }

    // MOBILITY-GROUP members accept braces and "thru"; the last member's
    // MOBILITY decides the group's mobility kind.
    void groupMembers_data()
    {
        // members is the expanded list in file order. kind is the mobility type the group must end
        // with, where -1 is the value the test sets beforehand and so means "not touched".
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QList<int>>("members");
        QTest::addColumn<int>("kind");
        // The braces are dropped and "1 THRU 3" is expanded, giving 1, 2, 3 and 7. Node 7 comes
        // last, and its GROUP-MOBILITY sets kind 3.
        QTest::newRow("last member group mobility")
            << "MOBILITY-GROUP[0] {1 THRU 3, 7}\n[7] MOBILITY GROUP-MOBILITY\n" << QList<int>{1, 2, 3, 7} << 3;
        // Nodes 2 and 4 disagree, and node 4 decides because it is the last member, so the result
        // is 4. In the next row node 4 has no MOBILITY line, and the result is 0 although node 2
        // has one.
        QTest::newRow("last member pedestrian")
            << "MOBILITY-GROUP[0] {2, 4}\n[2] MOBILITY GROUP-MOBILITY\n[4] MOBILITY PEDESTRIAN-MOBILITY\n"
            << QList<int>{2, 4} << 4;
        QTest::newRow("last member without mobility")
            << "MOBILITY-GROUP[0] {2 4}\n[2] MOBILITY GROUP-MOBILITY\n" << QList<int>{2, 4} << 0;
        QTest::newRow("unindexed line is not the element's") << "MOBILITY-GROUP {1}\n" << QList<int>{} << -1;
    }
    void groupMembers()
    {
        QFETCH(QString, lines);
        QFETCH(QList<int>, members);
        QFETCH(int, kind);
        const Load l = load(QLatin1String(parametersBase) + lines);
        auto loader = attach(l);
        QVERIFY(loader);
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<root><variable key=\"MOBILITY-GROUP\" type=\"NodeList\" "
                                                   "name=\"Members\" default=\"\"/></root>")));
        SVariable parameter;
        parameter.setDescription(document.documentElement().firstChildElement());
        SGroupData group;
        // Seeded with a value that the other rows never expect, so that the row without a matching
        // line can show that the walk left the mobility type alone.
        group.setMobilityType(-1);
        const QList<SVariable *> list{&parameter};
        loader->traverseXMLParametersForComponents(&list, SComponentKind::NodeGroup, &group);
        QCOMPARE(group.memberIds(), members);
        QCOMPARE(group.mobilityType(), kind);
    }

    // Option values reached by climbing options; "NULL" outside options.
    void optionValueForDummy()
    {
        // LEAF lies in option B of SEL, which itself lies in option A of DUMMY-X. Climbing from
        // LEAF meets B first, but that option belongs to another variable, so the climb goes on
        // and returns A. FREE lies in no option.
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral(
            "<root><variable key=\"DUMMY-X\"><option value=\"A\"><variable key=\"SEL\"><option value=\"B\">"
            "<variable key=\"LEAF\"/></option></variable></option></variable><variable key=\"FREE\"/></root>")));
        // elementsByTagName() lists elements in document order: 0 is DUMMY-X, 1 is SEL, 2 is LEAF
        // and 3 is FREE. The key is checked next, so a change to the XML that shifts these
        // positions is noticed. The look-up itself is asked in lower case, as the key's case is
        // ignored.
        const QDomElement leaf = document.elementsByTagName(QStringLiteral("variable")).at(2).toElement();
        QCOMPARE(leaf.attribute(QStringLiteral("key")), QStringLiteral("LEAF"));
        QCOMPARE(SFileInputHandler::getCorrespondingOptionValueToDummyKey(leaf, QStringLiteral("dummy-x")),
                 QStringLiteral("A"));
        const QDomElement free = document.elementsByTagName(QStringLiteral("variable")).at(3).toElement();
        QCOMPARE(SFileInputHandler::getCorrespondingOptionValueToDummyKey(free, QStringLiteral("DUMMY-X")),
                 QStringLiteral("NULL"));
    }

    // Channel names, masks and lists on the elements the score names.
    void channels()
    {
        // Three channels exist, of which only channel 1 has a name in the file. The other lines
        // describe listening channels as a mask, as a list, or as both, at node and interface
        // scope.
        const Load l = load(QLatin1String(parametersBase)
                            + QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY[0] 2.4e9\n"
                                             "PROPAGATION-CHANNEL-FREQUENCY[1] 2.5e9\n"
                                             "PROPAGATION-CHANNEL-FREQUENCY[2] 2.6e9\n"
                                             "PROPAGATION-CHANNEL-NAME[1] uplink\n"
                                             "[1] PHY-LISTENING-CHANNEL-MASK 101\n"
                                             "[2] PHY-LISTENING-CHANNEL-MASK 000\n"
                                             "[190.0.1.3] PHY-LISTENING-CHANNELS 2.5e9, channel2\n"
                                             "[4] PHY-LISTENING-CHANNEL-MASK 010\n"
                                             "[4] PHY-LISTENING-CHANNELS channel0\n"));
        QVERIFY(l.result);
        SConfigGlobal *global = l.scenario->configGlobal();
        // Channels without a name get "channel" plus their index, so 0 and 2 become channel0 and
        // channel2 while the given name uplink is kept. The list comparisons below depend on these
        // names.
        QCOMPARE(valueOf(global, QStringLiteral("PROPAGATION-CHANNEL-NAME"), 0), QStringLiteral("channel0"));
        QCOMPARE(valueOf(global, QStringLiteral("PROPAGATION-CHANNEL-NAME"), 1), QStringLiteral("uplink"));
        QCOMPARE(valueOf(global, QStringLiteral("PROPAGATION-CHANNEL-NAME"), 2), QStringLiteral("channel2"));
        QCOMPARE(valueOf(node(l.scenario, 1), QStringLiteral("PHY-LISTENING-CHANNELS")),
                 QStringLiteral("channel0,channel2"));
        // A mask that selects no channel is stored as "-1" and not as an empty text, so it can be
        // told apart from an element without any setting.
        QCOMPARE(valueOf(node(l.scenario, 2), QStringLiteral("PHY-LISTENING-CHANNELS")), QStringLiteral("-1"));
        // A channel may be listed by its frequency: 2.5e9 is the frequency of channel 1 and is
        // replaced by that channel's name. The separator stays as it was written, here with a
        // blank after the comma.
        QCOMPARE(valueOf(interfaceOf(l.scenario, QStringLiteral("190.0.1.3")), QStringLiteral("PHY-LISTENING-CHANNELS")),
                 QStringLiteral("uplink, channel2"));
        // Both forms at the same scope: the either-or error, and the mask.
        QVERIFY(l.log.contains(QStringLiteral(
            "Error: Please specify either PHY-LISTENING-CHANNEL-MASK or PHY-LISTENING-CHANNELS, not both. \n")));
        // Mask 010 selects channel 1 and the list names channel0. The stored result is uplink, so
        // the mask is applied and the list is dropped, and the load still goes through.
        QCOMPARE(valueOf(node(l.scenario, 4), QStringLiteral("PHY-LISTENING-CHANNELS")), QStringLiteral("uplink"));
        // The channel keywords never reach an element unconverted.
        QCOMPARE(valueOf(node(l.scenario, 1), QStringLiteral("PHY-LISTENING-CHANNEL-MASK")), QString());
    }

    // index is the position of the offending name. It is -1 for a valid list, and also for a
    // duplicate, so callers have to go by the returned bool and not by the index.
    void channelNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("index");
        QTest::newRow("valid") << QStringList{"a1", "b"} << true << -1;
        QTest::newRow("blank") << QStringList{"a1", "b 2"} << false << 1;
        QTest::newRow("digit first") << QStringList{"1a"} << false << 0;
        QTest::newRow("bracket") << QStringList{"x", "y[1]"} << false << 1;
        QTest::newRow("duplicate") << QStringList{"x", "x"} << false << -1;
    }
    void channelNames()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, valid);
        QFETCH(int, index);
        SModVariables level;
        for (int i = 0; i < names.size(); ++i)
            level.addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), names.at(i), i);
        QString message, name;
        int at = -1;
        // The message must be empty exactly when the names are valid. The null argument stands for
        // "no pending entries".
        QCOMPARE(validatePropagationChannelNames(&level, nullptr, message, name, at), valid);
        QCOMPARE(at, index);
        QCOMPARE(message.isEmpty(), valid);
        // A pending entry overrides the stored one of its index.
        if (!valid && index >= 0) {
            // The pending entry carries the index that was reported as wrong. For "a1", "b 2" it
            // supplies "fixed1" at index 1, and the list becomes valid while the stored name stays
            // unchanged. The duplicate row does not get here, since it reports no index.
            SModVariableEntry fix(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("fixed%1").arg(index),
                                  index);
            QList<SModVariableEntry *> pending{&fix};
            QString m2, n2;
            int a2 = -1;
            QCOMPARE(validatePropagationChannelNames(&level, &pending, m2, n2, a2), true);
        }
    }

    // The status lines of the pass, in pass order.
    void passOrder()
    {
        // The extra line turns node 5 into a switch, so the expected order covers devices,
        // switches, wired subnets and links before the interfaces.
        const Load l = load(QLatin1String(parametersBase) + QStringLiteral("[5] SWITCH YES\n"));
        QVERIFY(l.result);
        QStringList parsing;
        // Only the texts of this one form are kept, with the common prefix cut off by its length.
        // The literal is written twice and both copies must stay the same. Wireless subnet texts
        // are left out, so the comparison does not depend on them.
        for (const QString &s : l.status)
            if (s.startsWith(QLatin1String("Loading: \t Parsing information for "))
                && !s.contains(QLatin1String("Wireless Subnet")))
                parsing << s.mid(int(std::strlen("Loading: \t Parsing information for ")));
        const QStringList expected{
            "Device[ 1 ]", "Device[ 2 ]", "Device[ 3 ]", "Device[ 4 ]", "Switch[ 5 ]",
            "Wired Subnet[ 190.0.1.0 ]", "Ptp Link[ 190.0.2.0 ]"};
        QVERIFY2(parsing.size() >= expected.size(), qPrintable(parsing.join(QLatin1Char('|'))));
        QCOMPARE(parsing.mid(0, expected.size()), expected);
        // Then one line per addressed node interface.
        const QStringList rest = parsing.mid(expected.size());
        // Five interfaces have addresses: three on the wired subnet and the two ends of the link.
        // Switch 5 has no connection in this file and adds none.
        QCOMPARE(rest.size(), 5);
        QCOMPARE(rest.first(), QStringLiteral("node[1] interface, IP Address: 190.0.1.1"));
    }

    // After the pass every unindexed line reads as index 0.
    void unindexedLinesAfterPass()
    {
        const Load l = load(QLatin1String(parametersBase) + QStringLiteral("DEVICE-LABEL h\n"));
        auto loader = attach(l);
        QVERIFY(loader);
        // The first loop makes sure the new loader really starts with lines marked -1. Without it,
        // the check after the pass could succeed on a store that never had an unindexed line.
        bool sawUnindexed = false;
        for (int i = 0; i < loader->nodeInput()->lineCount; ++i)
            sawUnindexed = sawUnindexed || loader->nodeInput()->instanceIndexes[i] == -1;
        QVERIFY(sawUnindexed);
        loader->parseConfigurationFile();
        for (int i = 0; i < loader->nodeInput()->lineCount; ++i)
            QVERIFY(loader->nodeInput()->instanceIndexes[i] >= 0);
    }

    // A cancel in the middle of the pass rolls the load back.
    void cancelRollsBack()
    {
        // The abort is requested when the third device is announced. Nodes 1 and 2 come earlier in
        // the pass, so they are the ones that could have kept "router" if nothing were rolled
        // back.
        const Load l = load(QLatin1String(parametersBase) + QStringLiteral("DEVICE-LABEL router\n"),
                            [](const QString &status, S3DVisualizerScenario *scenario) {
                                if (status.contains(QLatin1String("Device[ 3 ]")))
                                    scenario->setLoadAborted(true);
                            });
        QVERIFY(l.threw);
        QCOMPARE(l.code, int(SFileIOException::CancelledByUser));
        // An empty value is right whether the node is still there without its label or is gone
        // from the scenario, as valueOf() accepts null.
        QCOMPARE(valueOf(node(l.scenario, 1), QStringLiteral("DEVICE-LABEL")), QString());
        QCOMPARE(valueOf(node(l.scenario, 2), QStringLiteral("DEVICE-LABEL")), QString());
    }

    // Property: the sub-indexed network look-up picks the same line as the
    // plain walk over a name's whole run, on generated stores.
    void runIndexSameWinner()
    {
        // The fixed seed makes each run generate the same stores, so a failure can be repeated.
        // Changing the order or number of the random calls changes all stores that follow.
        QRandomGenerator random(20261214);
        // The mix holds lines for the subnet and for the link, by network, by complete interface
        // list and by "thru" range, next to lines that should name neither, such as a single
        // interface, a node, an unrelated network or two interfaces of different networks.
        const QStringList forms{"", "[N8-190.0.1.0] ", "[N2-190.0.2.0] ", "[190.0.2.1 190.0.2.2] ",
                                "[190.0.1.1 190.0.1.2 190.0.1.3] ", "[190.0.1.1] ", "[1] ", "[N8-190.0.9.0] ",
                                "[190.0.2.1 thru 190.0.2.2] ", "[190.0.1.1 190.0.2.1] "};
        for (int round = 0; round < 6; ++round) {
            QString lines = QLatin1String(parametersBase);
            // Gives 5 to 24 lines per store, since bounded(20) yields 0 to 19. About a third of
            // the lines have no index and the others use 0 to 2, so several lines often compete
            // for the same index.
            const int count = 5 + int(random.bounded(20));
            for (int i = 0; i < count; ++i) {
                const QString index = random.bounded(3) == 0 ? QString() : QStringLiteral("[%1]").arg(random.bounded(3));
                // The value carries the line's own number, so equal values mean that the same line
                // won and not merely that two lines agree.
                lines += forms.at(random.bounded(int(forms.size()))) + QStringLiteral("SUBNET-LABEL") + index
                         + QStringLiteral(" v%1\n").arg(i);
            }
            const Load l = load(lines);
            auto loader = attach(l);
            QVERIFY(loader);
            for (const QString &name : {QStringLiteral("subnet"), QStringLiteral("link")}) {
                auto *network = qobject_cast<SAbstractComponent *>(holder(l.scenario, name));
                // Four indexes with and without useIndex give eight questions per element. They
                // include -1 with useIndex set, a combination the rows of networkRetrieval_data()
                // do not have.
                for (const int index : {-1, 0, 1, 2}) {
                    for (const bool useIndex : {false, true}) {
                        QString a, b;
                        int la = 0, lb = 0;
                        // The plain walk is asked first and serves as the reference. The switch is
                        // static, so it has to be set before each of the two calls, and the same
                        // loader can answer both.
                        SFileInputHandler::setParametersPlainRunWalk(true);
                        const bool fa = loader->retriveParameterForNetworkLevel(network, QStringLiteral("SUBNET-LABEL"),
                                                                                index, a, nullptr, la, useIndex);
                        SFileInputHandler::setParametersPlainRunWalk(false);
                        const bool fb = loader->retriveParameterForNetworkLevel(network, QStringLiteral("SUBNET-LABEL"),
                                                                                index, b, nullptr, lb, useIndex);
                        QCOMPARE(fb, fa);
                        QCOMPARE(b, a);
                        QCOMPARE(lb, la);
                    }
                }
            }
            // cleanup() runs once, after the whole function, so the rounds have to drop the index
            // and close the scenario themselves before the next store is loaded.
            SFileIOHandler::instance()->clearParameterIndex();
            KelioTest::closeAll();
        }
    }
};

// Supplies main() and runs the class. The class is declared in a source file, so the generated moc
// code has to be included below it, where the full declaration is known.
QTEST_MAIN(TestLoaderParameters)
#include "tst_loaderparameters.moc"
