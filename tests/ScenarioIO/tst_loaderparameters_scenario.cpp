/*
 * Loads scenario configurations through SFileIOHandler and compares the parameter entries that end
 * up on the scenario's elements, written as text lines. initTestCase prepares the application and
 * the XML catalogue once, and dumpElement turns one element's entries into lines for both tests.
 * One test loads a small generated file twice, with the look-up switch of SFileInputHandler off
 * and then on, and expects equal dumps. The other compares a stored configuration with a stored
 * dump. The switch is static, so the first test clears it after each load.
 */
#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A realistic scenario loaded with the project catalogue, its element
// parameters compared with a checked dump.
class TestLoaderParametersScenario : public QObject
{
    Q_OBJECT

private:
    static QString dataDir() { return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/parameters"); }

    // One line per stored entry: element, keyword[index] = value, in the
    // element order of the scenario and the entry order of each element.
    static void dumpElement(QStringList &out, const QString &name, const SModVariables *element,
                            const QStringList &skip)
    {
        QStringList lines;
        for (const SModVariableEntry *entry : element->variables()) {
            // Keywords are matched whole and with case; an empty skip list lets every entry
            // through.
            if (skip.contains(entry->keyword))
                continue;
            lines << QStringLiteral("%1 %2[%3] = %4").arg(name, entry->keyword).arg(entry->index).arg(entry->value);
        }
        // Sorting is per element, before the lines join the dump. The order in which an element
        // stores its entries therefore does not matter, while the order of the elements themselves
        // still does.
        lines.sort();
        out << lines;
    }

    // Held as members so that both helpers outlive initTestCase and cover every test of the run.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;

private slots:
    void initTestCase()
    {
        // Set before the first SVisualizerApp::instance() call below, so that whatever the
        // application reads from the environment while it starts already sees the stage folder.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
        SDomDocumentHolder::instance()->loadAllXmlFiles();
    }

    void cleanupTestCase() { KelioTest::closeAll(); }

    // A router's dialog has one advertised-network row per network of its
    // hierarchy; the pass looks the rows' key up once per element, and each
    // row must still get what a look-up of its own would give it.
    void advertisedNetworkRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.config"));
        {
            // The inner block destroys the QFile, which flushes and closes it, before the loader
            // opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            file.write("VERSION 5.1\n"
                       "SUBNET N8-190.0.1.0 { 1 thru 3 }\n"
                       "SUBNET N8-190.0.2.0 { 4 thru 6 }\n"
                       "LINK N2-190.0.3.0 { 3, 4 }\n"
                       "LINK N2-190.0.4.0 { 6, 7 }\n"
                       "NETWORK N8-190.0.2.0 False\n"
                       "[2] NETWORK N2-190.0.3.0 False\n"
                       "[5 thru 6] NETWORK N2-190.0.4.0 False\n"
                       "[6] NETWORK N8-190.0.2.0 True\n");
        }
        auto dumpAfterLoad = [&](bool everyRow) {
            SFileInputHandler::setParametersLookUpEveryRow(everyRow);
            S3DVisualizerScenario *scenario = KelioTest::openScenario();
            scenario->setInteractive(false);
            bool loaded = false;
            try {
                loaded = SFileIOHandler::instance()->loadScenario(path, scenario);
            } catch (const SFileIOException &e) {
                qWarning("%s", qPrintable(e.message()));
            }
            // Reached after an SFileIOException too, because the handler above only prints it; the
            // switch cannot leak into the next load.
            SFileInputHandler::setParametersLookUpEveryRow(false);
            scenario->setInteractive(true);
            QStringList dump;
            // A failed load gives an empty dump. Two failures would compare equal, which is why
            // the caller first checks that the dump has lines.
            if (!loaded)
                return dump;
            dumpElement(dump, QStringLiteral("scenario"), scenario->configGlobal(), {});
            for (SNode3D *node : scenario->nodes()) {
                dumpElement(dump, QStringLiteral("node%1").arg(node->id()), node, {});
                // The rows' entries become the router's excluded networks.
                dump << QStringLiteral("node%1 excludes %2")
                            .arg(node->id())
                            .arg(node->excludedNetworks().join(QLatin1Char(' ')));
            }
            KelioTest::closeAll();
            return dump;
        };
        const QStringList reused = dumpAfterLoad(false);
        const QStringList everyRow = dumpAfterLoad(true);
        QVERIFY(!reused.isEmpty());
        QCOMPARE(reused, everyRow);
        // The closest qualifier wins per node; every row takes its line.
        QCOMPARE(reused.filter(QStringLiteral(" excludes ")),
                 (QStringList{"node1 excludes N8-190.0.2.0", "node2 excludes N2-190.0.3.0",
                              "node3 excludes N8-190.0.2.0", "node4 excludes N8-190.0.2.0",
                              "node5 excludes N2-190.0.4.0", "node6 excludes ", "node7 excludes N8-190.0.2.0"}));
    }

    void realisticScenario()
    {
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        scenario->setInteractive(false);
        bool loaded = false;
        try {
            loaded = SFileIOHandler::instance()->loadScenario(dataDir() + QStringLiteral("/realistic.config"), scenario);
        } catch (const SFileIOException &e) {
            QFAIL(qPrintable(e.message()));
        }
        scenario->setInteractive(true);
        QVERIFY(loaded);

        // Entries made by the element model itself (names, addresses) are
        // not the pass's; they are left out of the dump.
        const QStringList skip{"INTERFACE-NAME", "IP-ADDRESS", "IPV6-ADDRESS", "IP-SUBNET-MASK",
                               "IPV6-PREFIX-LENGTH", "SUBNET-IP-ADDRESS", "SUBNET-IP-V6-ADDRESS",
                               "SUBNET-IP-V6-PREFIX-LENGTH", "LINK-IP-ADDRESS", "LINK-IPV6-ADDRESS"};
        QStringList dump;
        dumpElement(dump, QStringLiteral("scenario"), scenario->configGlobal(), skip);
        for (SNode3D *node : scenario->nodes()) {
            dumpElement(dump, QStringLiteral("node%1").arg(node->id()), node, skip);
            // collectInterfaces fills the list through its reference parameter; std::as_const
            // keeps the range loop from detaching it.
            QList<SInterface *> interfaces;
            node->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces))
                dumpElement(dump, QStringLiteral("if%1").arg(interface->addressText()), interface, skip);
        }
        // This subnet is recognised by pointer and left out of the dump, as are links of a kind
        // other than Link further down.
        SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
        for (SSubnet3D *subnet : scenario->subnets())
            if (subnet != hidden)
                dumpElement(dump, QStringLiteral("subnet%1").arg(subnet->subnetAddressText()), subnet, skip);
        for (SLink3D *link : scenario->links())
            if (link->type() == SComponentKind::Link)
                dumpElement(dump, QStringLiteral("link%1").arg(link->linkAddressText()), link, skip);

        QFile expectedFile(dataDir() + QStringLiteral("/realistic.expected"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly | QIODevice::Text));
        // The file ends its last line with a newline; skipping empty parts drops the empty string
        // that split would add for it.
        const QStringList expected = QString::fromUtf8(expectedFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Has to come before QCOMPARE, which leaves the function on a mismatch and reports just
        // the first difference. The written file has the same layout as the expected one, so the
        // two can be compared as a whole.
        if (dump != expected) {
            QFile actual(QDir::temp().filePath(QStringLiteral("realistic.actual")));
            if (actual.open(QIODevice::WriteOnly | QIODevice::Text))
                actual.write(dump.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        QCOMPARE(dump, expected);
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated .moc has to be included after the class
// for the slots to be found.
QTEST_MAIN(TestLoaderParametersScenario)
#include "tst_loaderparameters_scenario.moc"
