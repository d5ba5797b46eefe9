// The Node Group Manager on groups of 500 and 5,000 members: Apply on the
// properties tab (every member placed again and given its keys), and
// "Delete permanently" of a group of 200 and 2,000 devices. Ten times the
// members should take at most fifteen times as long; a group being deleted
// is not placed again for each member that goes.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Wizards/SNodePlacementManagerWizard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Devices get the ids 1 to members, and each joins the group under the same id. The caller passes
// the result to removeScenario() once no wizard uses it any more.
S3DVisualizerScenario *scenarioWithGroup(int members)
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->configGlobal()->settings()->terrainDimensions[0] = 20000;
    scenario->configGlobal()->settings()->terrainDimensions[1] = 20000;
    auto *group = new SGroupData;
    group->setName(QStringLiteral("G1"));
    for (int id = 1; id <= members; ++id) {
        auto *device = new SNode3D(id, scenario->rootHierarchy());
        scenario->addNode(device);
        group->addMember(id);
    }
    scenario->addGroup(group);
    // Read only after addGroup(), because the placement entries below are all built with this
    // index.
    const int index = group->groupIndex();
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("RANDOM"), index));
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-SEED"), QStringLiteral("5"), index));
    group->setVariable(new SModVariableEntry(QStringLiteral("GROUP-AREA-ORIGIN"), QStringLiteral("(100, 100)"), index));
    // With the origin at 100, the area reaches 10100 on both axes, well inside the 20000 by 20000
    // terrain set above.
    group->setVariable(
        new SModVariableEntry(QStringLiteral("GROUP-AREA-DIMENSION"), QStringLiteral("(10000, 10000)"), index));
    return scenario;
}

void BM_GroupApply(benchmark::State &state)
{
    const int members = int(state.range(0));
    S3DVisualizerScenario *scenario = scenarioWithGroup(members);
    {
        SNodePlacementManagerWizard manager(nullptr, scenario);
        // Row 1 is the second row, where G1 is expected. The widgets are found by object name, and
        // findChild() returns null for an unknown one, so a rename in the wizard must be repeated
        // here.
        manager.findChild<QTableWidget *>(QStringLiteral("GroupsTableWidget"))->setCurrentCell(1, 0);
        auto *apply = manager.findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        // click() runs the connected slots before it returns, so each pass times a whole Apply.
        // The same group is applied again each time; nothing is rebuilt between passes.
        for (auto _ : state)
            apply->click();
    }
    state.SetComplexityN(members);
    SVisualizerApp::instance()->removeScenario(scenario);
}
BENCHMARK(BM_GroupApply)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// Deleting uses up the group and its devices, so every iteration builds a new scenario and wizard
// with the timer paused, and only the click is timed.
void BM_GroupDeletePermanently(benchmark::State &state)
{
    const int members = int(state.range(0));
    // Stands in for the user's choice: it accepts and takes the last item offered, which has to be
    // the permanent deletion for the check after the click to pass.
    SNodePlacementManagerWizard::setItemChooser(
        [](QWidget *, const QString &, const QString &, const QStringList &items, bool *ok) {
            *ok = true;
            return items.last();
        });
    for (auto _ : state) {
        state.PauseTiming();
        S3DVisualizerScenario *scenario = scenarioWithGroup(members);
        auto *manager = new SNodePlacementManagerWizard(nullptr, scenario);
        manager->findChild<QTableWidget *>(QStringLiteral("GroupsTableWidget"))->setCurrentCell(1, 0);
        auto *remove = manager->findChild<QPushButton *>(QStringLiteral("DeleteGroupButton"));
        state.ResumeTiming();
        remove->click();
        state.PauseTiming();
        // One group is meant to remain besides the deleted G1, and no device at all.
        if (scenario->groups().size() != 1 || !scenario->nodes().isEmpty())
            state.SkipWithError("the group or its devices stayed");
        // The wizard was given a pointer to the scenario, so it goes first.
        delete manager;
        SVisualizerApp::instance()->removeScenario(scenario);
        // The timer must be running again when the iteration ends, as the library expects.
        state.ResumeTiming();
    }
    // The chooser is static and would otherwise stay in force after this benchmark.
    SNodePlacementManagerWizard::setItemChooser({});
    state.SetComplexityN(members);
}
BENCHMARK(BM_GroupDeletePermanently)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The strategies come from the staged installation.
    qputenv("KELIO_HOME", QByteArray(KELIO_STAGE_DIR));
    // Widgets need a QApplication, so it is constructed before any benchmark runs and after both
    // environment variables are set.
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
