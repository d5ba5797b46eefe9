// Side files over generated scenarios of 500 and 5,000 devices in a chain:
// one application line per device, a fault and a background-traffic line
// per link, a BGP router per 10 devices and a GSM line per device.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "../Wizards/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a chain of linked devices, writes five side files that refer to it, and times the loader
// reading them. The struct holds the scenario, its links and a loader whose parameter store is
// ready, and takes them down in order when it goes. BM_SideFiles takes addresses from the links to
// write matching lines, then runs the parsers one after another on the same loader.
struct BenchSideFilesScenario
{
    // Declared first and so destroyed last: the folder outlives the loader that was given a path
    // in it.
    QTemporaryDir dir;
    // Handed to the application on creation and given up through removeScenario, not deleted here.
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SFileInputHandler> loader;
    // Entry i joins device i + 1 to device i + 2, counting from 1, so N devices give N - 1
    // entries.
    QList<SLink3D *> links;

    explicit BenchSideFilesScenario(int devices)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SNode3D *previous = nullptr;
        for (int i = 0; i < devices; ++i) {
            auto *node = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(node);
            if (previous) {
                auto *link = new SLink3D(previous, node, SComponentKind::Link);
                // The link gets its address before it joins the scenario; the benchmark later
                // reads the addresses off its interfaces.
                scenario->subnetAddressManager()->assignLinkAddress(link);
                scenario->addLink(link, true);
                links.append(link);
            }
            previous = node;
        }
        const QString config = dir.filePath(QStringLiteral("s.config"));
        // The file has to exist before the loader prepares its store from this path.
        write(config, QStringLiteral("EXPERIMENT-NAME s\n"));
        loader = std::make_unique<SFileInputHandler>(config);
        loader->prepareParameterStore(scenario);
    }
    ~BenchSideFilesScenario()
    {
        // The loader works on the scenario, so it goes first, then the handler's parameter index,
        // and the scenario last.
        loader.reset();
        SFileIOHandler::instance()->clearParameterIndex();
        SVisualizerApp::instance()->removeScenario(scenario);
    }
    static void write(const QString &path, const QString &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
};

void BM_SideFiles(benchmark::State &state)
{
    // Comes before any scenario is made, because the main that BENCHMARK_MAIN supplies sets up
    // nothing of Qt.
    benchLoaderApplication();
    const int devices = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<BenchSideFilesScenario>(devices);
        QString faults;
        QString traffic;
        QString apps;
        QString bgp;
        QString gsm;
        for (int i = 0; i < s->links.size(); ++i) {
            // Faults and traffic name a link by the address of its source end, so both files get
            // one line per link: 499 for 500 devices.
            const QString a = s->links.at(i)->sourceInterface()->ipv4Address();
            faults += QStringLiteral("INTERFACE-FAULT %1 10S 20S\n").arg(a);
            traffic += QStringLiteral("%1 [x] y 0S 0S 0.5\n").arg(a);
        }
        for (int id = 1; id <= devices; ++id) {
            // The senders form a ring: device 499 sends to 500, and 500 sends back to 1.
            apps += QStringLiteral("CBR %1 %2 100 512 1S 1S 0S\n").arg(id).arg(id == devices ? 1 : id + 1);
            gsm += QStringLiteral("GSM-BS %1 1 2 1-5 x\n").arg(id);
            // Picks ids 1, 11, 21 and so on. The second test keeps id - 1 a valid link index, as
            // the last device starts no link. Router 11 uses links.at(10), whose destination
            // interface is on device 12, as its neighbour's address.
            if (id % 10 == 1 && id < devices)
                bgp += QStringLiteral("ROUTER %1 BGP %2\nNEIGHBOR %3 REMOTE-AS %2\n")
                           .arg(id)
                           .arg(id)
                           .arg(s->links.at(id - 1)->destinationInterface()->ipv4Address());
        }
        const QString faultPath = s->dir.filePath(QStringLiteral("s.fault"));
        const QString trafficPath = s->dir.filePath(QStringLiteral("s.bgtraffic"));
        const QString appPath = s->dir.filePath(QStringLiteral("s.app"));
        const QString bgpPath = s->dir.filePath(QStringLiteral("s.bgp"));
        const QString gsmPath = s->dir.filePath(QStringLiteral("s.gsm"));
        BenchSideFilesScenario::write(faultPath, faults);
        BenchSideFilesScenario::write(trafficPath, traffic);
        BenchSideFilesScenario::write(appPath, apps);
        BenchSideFilesScenario::write(bgpPath, bgp);
        BenchSideFilesScenario::write(gsmPath, gsm);
        state.ResumeTiming();

        s->loader->parseFile(faultPath, QStringLiteral("FAULT-CONFIG-FILE"));
        s->loader->parseFile(trafficPath, QStringLiteral("BACKGROUND-TRAFFIC-CONFIG-FILE"));
        // The BGP file is read twice, router statements first and then the general pass; both
        // count towards the time.
        s->loader->readBgpRouterStatements(bgpPath);
        s->loader->parseFile(bgpPath, QStringLiteral("BGP-CONFIG-FILE"));
        s->loader->parseFile(gsmPath, QStringLiteral("GSM-NODE-CONFIG-FILE"));
        QFile file(appPath);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            int number = 0;
            // Application lines go in one at a time, trimmed and numbered from 1, so reading the
            // text is part of the measured time too.
            while (!in.atEnd())
                SFileInputHandler::parseAppString(in.readLine().trimmed(), s->scenario, appPath, ++number);
        }

        state.PauseTiming();
        // Released by hand while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        s.reset();
        state.ResumeTiming();
    }
}
// A fixed single iteration keeps the library from repeating the costly setup to settle on a count.
BENCHMARK(BM_SideFiles)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
