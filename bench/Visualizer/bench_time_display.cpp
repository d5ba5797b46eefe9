// The run toolbar's clocks and progress bar over 100,000 advancing
// simulation times (one second apart, so every call writes new texts),
// beside a baseline that formats the same two texts and sets two labels.
// The slot should cost at most twice the baseline.
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

constexpr int kTimes = 100000;
constexpr quint64 kSecond = 1000000000ull;

SVisualizerApp *g_app = nullptr;
S3DVisualizerScenario *g_scenario = nullptr;

void BM_UpdateSimulationTime(benchmark::State &state)
{
    S3DGui *gui = g_app->gui();
    SEventProcessor *processor = g_scenario->eventProcessor();
    SGuiStates *states = g_scenario->guiStates();
    g_scenario->configGlobal()->setSimulationTime(qint64(kTimes) * qint64(kSecond));
    // The run has ended: the real time clock reads the stored final time,
    // which advances with the simulation time here.
    states->setRunTimeFrozen(true);
    for (auto _ : state) {
        for (int i = 0; i < kTimes; ++i) {
            processor->setCurrentSimulationTime(quint64(i) * kSecond);
            states->setFinalRunTime(qint64(i) * 1000);
            gui->slotUpdateSimulationTime(g_scenario);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_UpdateSimulationTime)->Unit(benchmark::kMillisecond);

// The least the slot must do: the two texts formatted, the two labels set.
void BM_FormatAndSetTwoLabels(benchmark::State &state)
{
    QLabel simulation;
    QLabel real;
    SEventProcessor *processor = g_scenario->eventProcessor();
    SGuiStates *states = g_scenario->guiStates();
    for (auto _ : state) {
        for (int i = 0; i < kTimes; ++i) {
            processor->setCurrentSimulationTime(quint64(i) * kSecond);
            states->setFinalRunTime(qint64(i) * 1000);
            simulation.setText(S3DGui::clockText(processor->currentSimulationTime() / kSecond));
            real.setText(S3DGui::clockText(quint64(states->finalRunTime()) / 1000));
        }
    }
    state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_FormatAndSetTwoLabels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    auto *manager = new BorvaleManagerApp;
    manager->registerApp();
    framework->startup();
    manager->slotOpen3DVisualizer();
    g_app = SVisualizerApp::existingInstance();
    if (!g_app || !g_app->gui()->simulationTimeLabel() || !g_app->gui()->realTimeLabel())
        return 1;
    g_scenario = new S3DVisualizerScenario;
    g_app->addScenario(g_scenario);
    g_app->setCurrentIndex(g_app->indexOfScenario(g_scenario));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SMessageBox::setResponder({});
    return 0;
}
