// The writer's global level and interface pass over N devices with two
// interfaces each, spread over 200 wired subnets.

#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QTextStream>

#include <benchmark/benchmark.h>

// Three writer passes are timed over a scenario that is built once per run, outside the timed
// loop. The scenario is registered and made current before it is filled, and its interface
// registry is rebuilt after the last link is added. Each iteration makes a new writer and text
// buffer, so their construction is timed too.
static S3DVisualizerScenario *benchWriterScenario(int devices)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    QList<SSubnet3D *> subnets;
    for (int i = 0; i < 200; ++i) {
        auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
        manager->assignPointAddress(subnet);
        scenario->addSubnet(subnet);
        subnets.append(subnet);
    }
    for (int i = 0; i < devices; ++i) {
        auto *device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
        for (int k = 0; k < 2; ++k) {
            // Consecutive links go to consecutive subnets and wrap at 200: device 0 gets subnets 0
            // and 1, device 99 gets 198 and 199, and device 100 starts again at 0. With 2,000
            // devices each subnet has 20 links, with 20,000 it has 200.
            auto *link = new SLink3D(device, subnets.at((i * 2 + k) % subnets.size()),
                                     SComponentKind::NoLink);
            manager->assignLinkAddress(link);
            scenario->addLink(link, true);
        }
    }
    scenario->rebuildInterfaceRegistry();
    return scenario;
}

static void BM_WriterGlobalAndInterfaces(benchmark::State &state)
{
    const int devices = int(state.range(0));
    S3DVisualizerScenario *scenario = benchWriterScenario(devices);
    for (auto _ : state) {
        SFileOutputHandler writer(QStringLiteral("/tmp/bench_writer.config"), QStringLiteral("/tmp/bench_writer.config"),
                                  scenario);
        QString text;
        QTextStream out(&text);
        writer.writeGlobalLevel(out);
        // Unlike its two neighbours this pass takes no stream, yet its time counts in the same
        // figure.
        writer.writeNodeInterfaceAddresses();
        writer.writeInterfaceConfiguration(out);
        out.flush();
        benchmark::DoNotOptimize(text.size());
    }
    SVisualizerApp::instance()->removeScenario(scenario);
    state.SetComplexityN(devices);
}
BENCHMARK(BM_WriterGlobalAndInterfaces)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this must be set before
    // that; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    // QApplication takes the Qt options it knows out of argc and argv, and Initialize then reads
    // the benchmark flags from what remains.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
