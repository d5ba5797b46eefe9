// Bringing the visualizer's window elements into line with a scenario: the
// whole refresh against the same look-ups of actions, menus and panes done
// directly, for each run state a refresh meets.
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

// Both pointers are null until main has brought the application up; the benchmarks use them
// unchecked, so they can run only after that.
SVisualizerApp *g_app = nullptr;
S3DVisualizerScenario *g_scenario = nullptr;

// The run states a refresh meets: design, live run, run ended, recorded
// file open, playing, ended.
constexpr int kRunStates[][2] = {{1, 2}, {3, 0}, {5, 0}, {0, 1}, {2, 1}, {6, 1}};

// The benchmark's argument is a row of kRunStates: argument 1 picks {3, 0}, which sets run state 3
// and playback mode 0. The animation state is 2 for every row. The argument must stay within the
// table, as it is used as an index without a check.
void setState(benchmark::State &state)
{
    const auto &row = kRunStates[state.range(0)];
    g_scenario->guiStates()->setRunState(row[0]);
    g_scenario->guiStates()->setPlaybackMode(row[1]);
    g_scenario->guiStates()->setAnimationState(2);
}

void BM_UpdateGuiForScenario(benchmark::State &state)
{
    // The state is set once, before the loop, so the passes time a repeated refresh in one state
    // and not the change from one state to another.
    setState(state);
    S3DGui *gui = g_app->gui();
    for (auto _ : state)
        gui->updateGuiForScenario(g_scenario);
}
// DenseRange includes both ends, so 0 to 5 covers the six rows; a row added to the table needs a
// wider range here and below.
BENCHMARK(BM_UpdateGuiForScenario)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The registry look-ups a refresh makes, each action and menu once, with
// its enabled state set, and nothing else.
void BM_DirectLookups(benchmark::State &state)
{
    // The loop below does the same work for every row. The rows are kept so that each refresh time
    // has a direct counterpart.
    setState(state);
    BUFGUILayout *layout = g_app->guiLayout();
    static const char *const actions[] = {
        "V3D.TB.play",          "V3D.TB.step",           "V3D.TB.rewind",           "V3D.TB.forward",
        "V3D.TB.rewindToStart", "V3D.TB.forwardToEnd",   "V3D.TB.stop",             "V3D.TB.liveTrace",
        "V3D.MN.Tools.RecordTrace", "V3D.TB.toggleTimer", "V3D.TB.switchToDesigner", "V3D.MN.communicationInterval",
        "V3D.MN.scenarioControls", "V3D.TB.runSettings", "V3D.MN.Tools.RunSettings", "V3D.TB.analyzeStatFile",
        "V3D.TB.openInTextEditor", "V3D.TB.pan",          "V3D.TB.rotate",           "V3D.TB.zoom",
        "V3D.TB.selection",     "V3D.TB.areaZoom",       "V3D.TB.freeCamera",       "V3D.TB.magnify",
        "V3D.MN.Edit.Cut",      "V3D.MN.Edit.Copy",      "V3D.MN.Edit.Delete",      "V3D.MN.Edit.Paste",
        "V3D.MN.File.Save",     "V3D.MN.File.SaveAll",   "V3D.MN.File.SaveAs",      "V3D.MN.File.SaveAsPortable",
        "V3D.MN.Tools.NodePlacement", "V3D.MN.Tools.NodePlacementManager", "V3D.MN.Tools.NetworkObject",
        "V3D.MN.Tools.HierarchyModel", "V3D.MN.Tools.CustomizeToolset", "V3D.MN.Tools.CreateGroupMulticast",
        "V3D.MN.Tools.Settings", "V3D.MN.Tools.liveTrace", "V3D.MN.Tools.AntennaModelEditor",
        "V3D.MN.Tools.WeatherEditor", "V3D.MN.SynchronizerMenu", "V3D.MN.Tools.ScenarioOverview",
        "V3D.MN.JoinFederationMenu", "V3D.MN.LeaveFederationMenu", "V3D.MN.Edit.SelectAll",
    };
    static const char *const menus[] = {"V3D.MN.colorMenu", "V3D.MN.stepMenu", "V3D.MN.animationMenu",
                                        "V3D.MN.layerMenu", "V3D.MN.dynamicStatistics"};
    bool on = false;
    for (auto _ : state) {
        // QAction::setEnabled returns early when the value is unchanged. Flipping it, on in the
        // first pass and off in the second, keeps every pass doing real work.
        on = !on;
        // Each name is converted and looked up afresh in every pass, as that is the cost being
        // measured. The result is used at once, so every name in the two tables has to be one the
        // layout knows.
        for (const char *name : actions)
            layout->action(QLatin1String(name))->setEnabled(on);
        for (const char *name : menus)
            layout->menu(QLatin1String(name))->setEnabled(on);
    }
}
BENCHMARK(BM_DirectLookups)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the QApplication and so destroyed after it: the directory that HOME points
    // to outlasts the application object.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    // Keep this ahead of the QApplication, since Qt wants its context sharing set up before the
    // application object exists.
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    // Answers message boxes with Ok, because a modal box would otherwise wait for a click that
    // cannot come on the offscreen platform.
    SMessageBox::setResponder([](QMessageBox &) { return int(QMessageBox::Ok); });
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    // The manager is registered between the framework's init and startup, and is asked for the
    // visualizer only once startup is done.
    auto *manager = new BorvaleManagerApp;
    manager->registerApp();
    framework->startup();
    manager->slotOpen3DVisualizer();
    g_app = SVisualizerApp::existingInstance();
    // Without a visualizer there is nothing to measure, so the program ends with an error code
    // before a benchmark can use the null pointer.
    if (!g_app)
        return 1;
    g_scenario = new S3DVisualizerScenario;
    g_app->addScenario(g_scenario);
    g_app->setCurrentIndex(g_app->indexOfScenario(g_scenario));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the automatic answer away again after the last benchmark.
    SMessageBox::setResponder({});
    return 0;
}
