// Loads of generated topologies: devices, switches, subnets, links, ATM and
// satellite elements, port maps and VLANs. 10x the devices (or 10x the
// members of one subnet) should cost at most 12x the time.

#include "ScenarioGenerator.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void benchTopologyLoad(benchmark::State &state, const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("topology.config"));
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(text.toLatin1());
    }
    SVisualizerApp *app = SVisualizerApp::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        state.ResumeTiming();
        bool loaded = false;
        try {
            loaded = SFileIOHandler::instance()->loadScenario(path, scenario);
        } catch (const SFileIOException &e) {
            e.handle();
        }
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
}

void BM_Topology(benchmark::State &state)
{
    benchTopologyLoad(state, ScenarioGenerator::topology(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Topology)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

void BM_BigSubnet(benchmark::State &state)
{
    benchTopologyLoad(state, ScenarioGenerator::bigSubnet(int(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigSubnet)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    ConfigLog::setSink([](const QString &, bool) {});
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    if (S3DGui *gui = SVisualizerApp::instance()->gui())
        gui->setBatchMode(true);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
