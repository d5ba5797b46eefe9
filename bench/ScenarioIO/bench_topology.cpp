// Loads of generated topologies: devices, switches, subnets, links, ATM and
// satellite elements, port maps and VLANs. 10x the devices (or 10x the
// members of one subnet) should cost at most 12x the time. The load runs the
// topology steps only (hierarchies, non-default nodes, subnets and links,
// switches, missed satellites and interfaces): the parameter pass over the
// elements has its own benchmark (load_parameters).

#include "BenchBatchMain.h"
#include "ScenarioGenerator.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes the given scenario text to a file and times a load of its topology into a new scenario.
// Both benchmarks come through here and differ only in the generated text. The steps build on each
// other: lines are cached, grouped and indexed, the address map is built, and then global
// settings, hierarchies, nodes, subnets and leftovers are read. Creating and removing the scenario
// stays outside the measured time.
void benchTopologyLoad(benchmark::State &state, const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("topology.config"));
    {
        // The inner block closes the file, and so flushes it, before the loader opens the path.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(text.toLatin1());
    }
    const QByteArray encoded = QFile::encodeName(path);
    SVisualizerApp *app = SVisualizerApp::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        state.ResumeTiming();
        // Lives outside the loader's block because the result is checked after the loader is gone.
        bool loaded = false;
        {
            SFileInputHandler loader(path);
            loader.attachScenario(scenario);
            scenario->setLoadedFromFile(true);
            try {
                IO_InitNodeInput(loader.nodeInput(), true);
                loaded = IO_CacheConfigurationFile(loader.nodeInput(), encoded.constData());
                loader.groupLinesByName();
                loader.buildParameterIndex();
                // The accessors return const references; the casts let the build fill the loader's
                // own tables in place.
                AddressMap_Build(loader.nodeInput(), const_cast<AddressMapNodeList *>(&loader.nodeIds()),
                                 const_cast<AddressMap *>(&loader.addressMap()));
                // A failed step skips the later ones chained with &&, while the calls standing on
                // their own still run. If the global settings fail, hierarchies are still read but
                // nodes and subnets are not.
                loaded = loaded && loader.processConfigGlobalInfo();
                loader.parseComponentStatement();
                loaded = loaded && loader.parseNonDefaultNodes() && loader.parseSubnetLinkInfo();
                // Kept only so that the check is not optimised away; an invalid switch does not
                // fail the run.
                const bool switchesValid = loader.checkSwitchValidity();
                benchmark::DoNotOptimize(switchesValid);
                loader.parseMissedSatellites();
                loader.parseMissedInterfaces();
            } catch (const SFileIOException &e) {
                e.handle();
                // An exception leaves the remaining steps undone, so the load counts as failed
                // even if all before it succeeded.
                loaded = false;
            }
            SFileIOHandler::instance()->clearParameterIndex();
            // Stops the clock before the block ends, so destroying the loader is not timed, yet
            // still comes before the scenario is removed.
            state.PauseTiming();
        }
        // Marks the run as an error, so the time of a partial load is not reported as a result.
        if (!loaded)
            state.SkipWithError("the generated scenario did not load");
        benchmark::DoNotOptimize(loaded);
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
}

void BM_Topology(benchmark::State &state)
{
    benchTopologyLoad(state, ScenarioGenerator::topology(int(state.range(0))));
    // Gives Complexity() the size to fit the times against.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Topology)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_BigSubnet(benchmark::State &state)
{
    benchTopologyLoad(state, ScenarioGenerator::bigSubnet(int(state.range(0))));
    // Here the size is the number given to the subnet generator, 2,000 or 20,000.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigSubnet)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, false);
}
