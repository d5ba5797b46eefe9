// Opening the node selection dialog over 2,000 and 20,000 devices with half
// of them named in the value, against a baseline that fills a table with as
// many plain checkable items. Opening should take at most three times the
// baseline, and ten times the devices at most fifteen times as long.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SNodeSelectionWizard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

struct SelectionFixture
{
    explicit SelectionFixture(int count)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            // Every other device, listed against the table's order.
            if (i % 2 == 0)
                ids.prepend(QString::number(device->id()));
        }
        value = ids.join(QLatin1Char(' '));
    }
    ~SelectionFixture() { SVisualizerApp::instance()->removeScenario(scenario); }

    S3DVisualizerScenario *scenario = nullptr;
    QString value;
};

void BM_NodeSelectionOpen(benchmark::State &state)
{
    const int count = int(state.range(0));
    SelectionFixture fixture(count);
    for (auto _ : state) {
        SNodeSelectionWizard wizard;
        wizard.loadSelection(fixture.value);
        if (wizard.selectedNodes().count(QLatin1Char(' ')) != count / 2 - 1)
            state.SkipWithError("rows not ticked");
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_NodeSelectionOpen)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CheckableTableBaseline(benchmark::State &state)
{
    const int count = int(state.range(0));
    // The same scenario stays loaded, so both fill their tables from the
    // same heap: without it the baseline ran on a heap free of thousands of
    // devices' blocks, and the ratio measured the allocator's state.
    SelectionFixture fixture(count);
    for (auto _ : state) {
        QTableWidget table(0, 1);
        table.setRowCount(count);
        for (int row = 0; row < count; ++row) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(row % 2 == 0 ? Qt::Checked : Qt::Unchecked);
            table.setItem(row, 0, item);
        }
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_CheckableTableBaseline)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
