// The placement wizard's Apply: 500 and 5,000 Random devices into a scenario
// of 20,000, against the engine and the scene's placement called directly
// for the same devices. Ten times the devices should take at most fifteen
// times as long, and the wizard at most twice the direct calls.
//
// The devices an iteration made are taken out again, untimed, so every
// iteration places into the same 20,000.

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "BenchApplication.h"
#include "Wizards/SNodePlacementWizard.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace {

constexpr int kExisting = 20000;

struct Scenario
{
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;

    Scenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SScenarioSettings *settings = scenario->configGlobal()->settings();
        settings->terrainDimensions[0] = 100000;
        settings->terrainDimensions[1] = 100000;
        scenario->configGlobal()->setSeed(1);
        scenario->configGlobal()->setGridUnit(3);
        SHierarchy *root = scenario->rootHierarchy();
        root->setSplitView(&window);
        root->createScene();
        for (int i = 0; i < kExisting; ++i)
            scenario->addNode(new SNode3D(i + 1, root));
    }
    ~Scenario()
    {
        scenario->rootHierarchy()->setSplitView(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
    }

    // Takes out the devices above the first 20,000, and their place in the
    // default group, so that their removal re-places no group.
    void dropPlaced()
    {
        QList<int> &members = scenario->groups().first()->memberIds();
        QList<SNode3D *> placed;
        for (SNode3D *node : scenario->nodes())
            if (node->id() > kExisting)
                placed.append(node);
        members.removeIf([](int id) { return id > kExisting; });
        for (qsizetype i = placed.size() - 1; i >= 0; --i)
            scenario->removeComponent(placed[i]);
    }
};

void BM_WizardApply(benchmark::State &state)
{
    const int count = int(state.range(0));
    Scenario s;
    SNodePlacementWizard wizard(nullptr, s.scenario);
    auto *countField = wizard.findChild<QLineEdit *>(QStringLiteral("numNodesLineEdit"));
    auto *apply = wizard.findChild<QPushButton *>(QStringLiteral("applyButton"));
    qsizetype made = 0;
    for (auto _ : state) {
        countField->setText(QString::number(count));
        apply->click();
        state.PauseTiming();
        made = s.scenario->nodes().size() - kExisting;
        s.dropPlaced();
        state.ResumeTiming();
    }
    state.counters["made"] = double(made);
    state.SetComplexityN(count);
}

void BM_EngineAndScene(benchmark::State &state)
{
    const int count = int(state.range(0));
    Scenario s;
    qsizetype made = 0;
    for (auto _ : state) {
        SNodePlacementEngine engine(s.scenario);
        std::vector<NodePlacementRecord> table;
        int n = count;
        int seed = 1;
        double unit = 3;
        TerrainData area;
        area.dimensions.common.c1 = 100000;
        area.dimensions.common.c2 = 100000;
        engine.placeNodes(n, QStringLiteral("Default"), seed, QStringLiteral("RANDOM"), unit, table, &area, 0,
                          QString());
        const QList<int> ids = s.scenario->rootHierarchy()->scene()->applyNodePlacement(
            table.data(), int(table.size()), QStringLiteral("Device"), false, false, false);
        benchmark::DoNotOptimize(ids.size());
        state.PauseTiming();
        made = s.scenario->nodes().size() - kExisting;
        s.dropPlaced();
        state.ResumeTiming();
    }
    state.counters["made"] = double(made);
    state.SetComplexityN(count);
}

BENCHMARK(BM_WizardApply)->Arg(500)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_EngineAndScene)->Arg(500)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    benchLibraryApplication();
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
