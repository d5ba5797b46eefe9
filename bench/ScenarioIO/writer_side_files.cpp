// The writer's side files. Node positions: 100,000 rows (20,000 devices
// placed from a file, four waypoints each, times out of order) against a
// baseline that formats and writes the same rows unsorted. Side files: N
// devices on a chain of links, each with an application and five waypoints;
// a tenth of the links with a fault and two background-traffic entries; a
// tenth BGP routers; a tenth base stations linked to 20 centres.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static S3DVisualizerScenario *benchSideFilesScenario(int devices, int waypoints, bool rich)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->rootHierarchy()->addVariable(QStringLiteral("AS"), QStringLiteral("1"), 0);
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    QList<SNode3D *> nodes;
    QList<SLink3D *> links;
    // Every device added renumbers the pool of unlinked devices, so a
    // scenario of many unlinked devices takes minutes to build. Its pool
    // addresses reach no side file: the plain scenario is built with the
    // renumbering held back, the rich one links each device as it comes.
    manager->setClosing(!rich);
    for (int i = 0; i < devices; ++i) {
        auto *device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
        device->addVariable(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0);
        for (int k = 0; k < waypoints; ++k) {
            auto *w = new SWayPoint(0, 0, 0, 0, 0, 0, QString::number((k * 7919 + i) % 1000), QStringLiteral("S"));
            w->setTimeText(QString::number((k * 7919 + i) % 1000));
            device->addWaypoint(w);
            w->setPosition(i, k, 0);
        }
        nodes.append(device);
        if (!rich || i == 0)
            continue;
        auto *link = new SLink3D(nodes.at(i - 1), device, SComponentKind::Link);
        manager->assignLinkAddress(link);
        scenario->addLink(link, true);
        links.append(link);
        if ((i - 1) % 10 == 0) {
            auto *fault = new SFaults;
            link->faults().append(fault);
            link->backgroundTraffic().append(new SBackgroundTraffic);
            link->backgroundTraffic().append(new SBackgroundTraffic);
        }
    }
    manager->setClosing(false);
    if (!rich)
        return scenario;
    scenario->rebuildInterfaceRegistry();
    for (int i = 0; i < devices; ++i) {
        SNode3D *node = nodes.at(i);
        auto *application = new SApplicationLink(node, nodes.at((i + 1) % devices), QString());
        application->setPropertyType(QStringLiteral("CBR"));
        application->addVariable(QStringLiteral("SOURCE"), QString::number(node->id()), 0);
        application->addVariable(QStringLiteral("DESTINATION"), QString::number(nodes.at((i + 1) % devices)->id()), 0);
        scenario->addApplicationLink(application);
        if (i % 10 == 1 && i < links.size()) {
            auto *neighbour = new SBgpNeighbor;
            neighbour->setNeighbor(links.at(i)->destinationInterface()->addressText());
            node->addBgpNeighbor(neighbour);
        }
        if (i % 10 == 2)
            node->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0);
        if (i % (devices / 20 + 1) == 3)
            node->addVariable(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-MSC"), 0);
    }
    return scenario;
}

static void BM_NodePositionFile(benchmark::State &state)
{
    S3DVisualizerScenario *scenario = benchSideFilesScenario(20000, 4, false);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bench.config"));
    for (auto _ : state) {
        SFileOutputHandler writer(config, config, scenario);
        benchmark::DoNotOptimize(writer.writeNodePositionFile());
        writer.commitSideFiles();
    }
    SVisualizerApp::instance()->removeScenario(scenario);
}
BENCHMARK(BM_NodePositionFile)->Unit(benchmark::kMillisecond);

// The same rows formatted and written in model order, without sorting.
static void BM_NodePositionBaseline(benchmark::State &state)
{
    S3DVisualizerScenario *scenario = benchSideFilesScenario(20000, 4, false);
    QTemporaryDir dir;
    for (auto _ : state) {
        QString text;
        for (SNode3D *node : scenario->nodes()) {
            const SVector3 p = node->absolutePosition();
            text += QString::number(node->id()) + QStringLiteral(" 0 (") + QString::number(p.x, 'f', 14)
                + QStringLiteral(", ") + QString::number(p.y, 'f', 14) + QStringLiteral(", ")
                + QString::number(p.z, 'f', 14) + QStringLiteral(") 0 0\n");
            for (const QPointer<SWayPoint> &w : node->waypoints()) {
                const SVector3 q = w->absolutePosition();
                text += QString::number(node->id()) + QLatin1Char(' ') + w->timeText() + w->timeUnit()
                    + QStringLiteral(" (") + QString::number(q.x, 'f', 14) + QStringLiteral(", ")
                    + QString::number(q.y, 'f', 14) + QStringLiteral(", ") + QString::number(q.z, 'f', 14)
                    + QStringLiteral(") 0 0\n");
            }
        }
        QFile file(dir.filePath(QStringLiteral("baseline.nodes")));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        benchmark::DoNotOptimize(text.size());
    }
    SVisualizerApp::instance()->removeScenario(scenario);
}
BENCHMARK(BM_NodePositionBaseline)->Unit(benchmark::kMillisecond);

static void BM_SideFiles(benchmark::State &state)
{
    const int devices = int(state.range(0));
    S3DVisualizerScenario *scenario = benchSideFilesScenario(devices, 5, true);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bench.config"));
    for (auto _ : state) {
        SFileOutputHandler writer(config, config, scenario);
        writer.writeApplicationFile();
        writer.writeFaultFile();
        writer.writeBackgroundTrafficFile();
        writer.writeNodePositionFile();
        writer.writeBgpFile();
        writer.writeGsmFile();
        writer.commitSideFiles();
    }
    SVisualizerApp::instance()->removeScenario(scenario);
    state.SetComplexityN(devices);
}
BENCHMARK(BM_SideFiles)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The BGP file alone. Its format lists every network of a router's
// hierarchy under each router, so its size grows with routers x networks:
// the time is judged per byte written ("ns_per_byte"), which should stay
// flat from one size to the next.
static void BM_BgpFile(benchmark::State &state)
{
    const int devices = int(state.range(0));
    S3DVisualizerScenario *scenario = benchSideFilesScenario(devices, 0, true);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bench.config"));
    qint64 bytes = 0;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        SFileOutputHandler writer(config, config, scenario);
        writer.writeBgpFile();
        writer.commitSideFiles();
        nanoseconds += clock.nsecsElapsed();
        state.PauseTiming();
        bytes = QFileInfo(dir.filePath(QStringLiteral("bench.bgp"))).size();
        QFile::remove(dir.filePath(QStringLiteral("bench.bgp")));
        state.ResumeTiming();
    }
    SVisualizerApp::instance()->removeScenario(scenario);
    state.counters["bytes"] = double(bytes);
    state.counters["ns_per_byte"] = bytes > 0 ? double(nanoseconds) / double(state.iterations()) / double(bytes) : 0.0;
}
BENCHMARK(BM_BgpFile)->Arg(2000)->Arg(6000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
