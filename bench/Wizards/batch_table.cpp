// The Batch Experiments pane: adding 1,000 and 10,000 rows (100 parameters
// on 10 and 100 devices), then drawing them again as a tab change does.

#include "BenchApplication.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"

#include <QDomDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_BatchTable(benchmark::State &state)
{
    benchLibraryApplication();
    SVisualizerApp *app = SVisualizerApp::instance();
    // Static, so the pane is created once, on the first run, and the later runs add to and redraw
    // the same widget.
    static std::unique_ptr<QWidget> paneOwner(app->gui()->createBatchExperimentWidget(nullptr));
    SSDBatchExperimentPropertyTableContainer *pane = app->gui()->batchExperimentWidget();
    QDomDocument document;
    // Owns the variables for the whole run, while list only borrows their pointers for
    // addProperty().
    std::vector<std::unique_ptr<SVariable>> variables;
    QList<SVariable *> list;
    for (int i = 0; i < 100; ++i) {
        QDomElement e = document.createElement(QStringLiteral("variable"));
        e.setAttribute(QStringLiteral("key"), QStringLiteral("KEY-%1").arg(i));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("Integer"));
        document.appendChild(e);
        auto v = std::make_unique<SVariable>();
        v->setDescription(e);
        v->setName(QStringLiteral("Key %1").arg(i));
        v->setValue(QString::number(i));
        // The raw pointer must be taken before the move on the next line, which leaves v null.
        list << v.get();
        variables.push_back(std::move(v));
    }
    // Rows are variables times devices: 1000 / 100 = 10 devices, each with the 100 variables, make
    // 1000 rows. An argument below 100 would give no devices.
    const int devices = int(state.range(0)) / 100;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets its own scenario, built with the clock stopped, so that only adding the
        // rows and drawing them again is measured.
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        QList<SAbstractComponent *> components;
        for (int d = 0; d < devices; ++d) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            components << device;
        }
        state.ResumeTiming();
        pane->addProperty(list, &components);
        pane->slotReCreateTable();
        benchmark::DoNotOptimize(scenario->batchExperiments().size());
        state.PauseTiming();
        app->removeScenario(scenario);
        // Draws the pane again once the scenario is gone, untimed, so the next pass does not pay
        // for clearing the old rows.
        pane->slotReCreateTable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The fixed count stops the library from choosing its own, which could repeat the costly untimed
// setup many times.
BENCHMARK(BM_BatchTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
