// The shipped services demo loads with all its side files and an empty
// error log.

#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QtTest>

class TestLoaderSideFilesDemo : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithEverySideFile();

private:
    // As a member, the temporary home outlives the whole test function, including its closing
    // closeAll() call.
    KelioTest::TemporaryHome m_home;
};

void TestLoaderSideFilesDemo::loadsWithEverySideFile()
{
    KelioTest::BoxRecorder boxes;
    KelioTest::loadCatalogueWithoutSimulator();

    const QString folder = KelioTest::stageDir() + QStringLiteral("/scenarios/services-demo");
    const QString saved = QDir::currentPath();
    // Relative file paths resolve against the current directory, so it is moved for the load and
    // put back before the first check. A failing QVERIFY2 returns at once and would otherwise
    // leave the process in the demo folder.
    QDir::setCurrent(folder);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // Lines logged before this point do not belong to the load; mid(logStart) drops them, so an
    // earlier message cannot fail the empty-log check.
    const qsizetype logStart = SVisualizerApp::instance()->gui()->errorLogMessages().size();
    const bool loaded = SFileIOHandler::instance()->loadScenario(folder + QStringLiteral("/services-demo.config"), scenario);
    QDir::setCurrent(saved);
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages().mid(logStart);
    QVERIFY2(loaded, qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));

    QCOMPARE(scenario->applicationLinks().size(), 2);
    int faults = 0;
    int traffic = 0;
    int bgpLinks = 0;
    for (SLink3D *link : scenario->links()) {
        // The comparison yields a bool, which adds 1 for a BGP link and 0 for a link of another
        // kind.
        bgpLinks += link->type() == SComponentKind::BgpLink;
        traffic += int(link->backgroundTraffic().size());
        for (SInterface *end : {link->sourceInterface(), link->destinationInterface()})
            if (end)
                faults += int(end->faults().size());
    }
    QCOMPARE(faults, 1);
    QCOMPARE(traffic, 1);
    // The entry's values reach their parameters.
    for (SLink3D *link : scenario->links()) {
        // With no entries this loop would check nothing and still pass; the traffic count of 1
        // tested above makes sure the values are compared exactly once.
        for (SBackgroundTraffic *entry : link->backgroundTraffic()) {
            QStringList values;
            for (const char *key : {"INTERFACE-ADDRESS", "START-TIME", "END-TIME", "LINK-BACKGROUND-TRAFFIC"}) {
                QString value;
                entry->getVariable(QLatin1String(key), 0, value);
                values.append(value);
            }
            QCOMPARE(values, QStringList({"190.0.1.1", "5S", "50S", "0.5"}));
        }
    }
    QCOMPARE(bgpLinks, 1);
    // The cast gives null for a missing node as well as for one of another type, so border must be
    // verified before it is used.
    auto *border = qobject_cast<SNode3D *>(scenario->getNodeById(2));
    QVERIFY(border);
    QCOMPARE(border->bgpNeighbors().size(), 1);
    // Two AS hierarchies, each holding its two routers.
    QVERIFY(border->hierarchy());
    QCOMPARE(border->hierarchy()->asNumber(), 100);
    QCOMPARE(scenario->getNodeById(4)->hierarchy()->asNumber(), 200);
    KelioTest::closeAll();
}

QTEST_MAIN(TestLoaderSideFilesDemo)
#include "tst_loadersidefilesdemo.moc"
