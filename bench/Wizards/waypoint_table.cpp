// The waypoint table showing an owner of 1,000 and of 10,000 waypoints,
// deleting every second row and adding 1,000 rows: each ten times the rows
// in at most fifteen times the time.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWaypointTableWidget.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QTableWidget>

namespace {

// Times showing, deleting and adding rows in the waypoint table, with a weather pattern as the
// owner of the waypoints. The struct puts the pattern into a new current scenario and removes that
// scenario when the run ends. One owner serves all iterations of a run, while each iteration makes
// its own table, appends the owner and shows it at index 0 before it touches any rows. The
// application has to be set up before the owner is built.
struct BenchWaypointOwner
{
    S3DVisualizerScenario *scenario = nullptr;
    SWeather3D *pattern = nullptr;

    explicit BenchWaypointOwner(int waypoints)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        pattern = new SWeather3D(scenario->rootHierarchy());
        scenario->addWeather(pattern);
        for (int w = 0; w < waypoints; ++w) {
            auto *waypoint = new SWayPoint;
            waypoint->setHierarchy(pattern->hierarchy());
            pattern->addWaypoint(waypoint);
            // Times count up from 1, so they stay distinct even though the positions repeat every
            // 1,500 waypoints.
            waypoint->setTimeText(QString::number(w + 1));
            waypoint->setDisplayPosition(w % 500, w % 300, 0);
        }
    }
    ~BenchWaypointOwner() { SVisualizerApp::instance()->removeScenario(scenario); }
};

void BM_WaypointTableShow(benchmark::State &state)
{
    benchLoaderApplication();
    BenchWaypointOwner f(int(state.range(0)));
    for (auto _ : state) {
        // Creating and destroying the table falls inside the measured time.
        SWaypointTableWidget table;
        table.appendOwner(f.pattern);
        table.showOwner(0);
        benchmark::DoNotOptimize(table.tableWidget()->rowCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WaypointTableShow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WaypointTableDeleteEverySecond(benchmark::State &state)
{
    benchLoaderApplication();
    BenchWaypointOwner f(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SWaypointTableWidget table;
        table.appendOwner(f.pattern);
        table.showOwner(0);
        QTableWidget *view = table.tableWidget();
        // Selects rows 1, 3, 5 and so on across columns 0 to 6. Each call adds to the selection,
        // so 1,000 rows end up as 500 separate ranges, which is the scattered case for the
        // removal.
        for (int r = 1; r < view->rowCount(); r += 2)
            view->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, 6), true);
        state.ResumeTiming();
        table.slotOnRemoveWaypointClicked();
        benchmark::DoNotOptimize(view->rowCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WaypointTableDeleteEverySecond)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WaypointTableAdd(benchmark::State &state)
{
    benchLoaderApplication();
    // The owner starts with a single waypoint; here the argument sets how many rows are added, not
    // how many exist.
    BenchWaypointOwner f(1);
    for (auto _ : state) {
        state.PauseTiming();
        SWaypointTableWidget table;
        table.appendOwner(f.pattern);
        table.showOwner(0);
        state.ResumeTiming();
        // Rows go in one call at a time, so any cost per call that grows with the table shows up
        // as worse than linear growth.
        for (int i = 0; i < state.range(0); ++i)
            table.slotOnAddWaypointClicked();
        benchmark::DoNotOptimize(table.tableWidget()->rowCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WaypointTableAdd)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
