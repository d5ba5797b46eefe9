// The watch pane during a run: 1,000 watched objects and 100,000 value
// records, against setting the same cells directly. Each record finds its
// row through the pane's look-up from object to cell, so the two should
// stay within a small factor of each other whatever the watch count.

#include "Framework/SCommonCustomTableWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SDHierarchy.h"

#include <QApplication>
#include <QTableWidgetItem>

#include <benchmark/benchmark.h>

namespace {

// Compares sending value records through watched levels with writing the same texts straight into
// table cells. Both benchmarks draw on one list of prepared texts and deal them out round robin,
// record i going to target i modulo the target count, so the number and order of writes match.
// Building the tree, the pane, the table and the texts happens before the timed loops.
constexpr int kRecords = 100000;

QList<QByteArray> valueTexts()
{
    QList<QByteArray> values;
    values.reserve(kRecords);
    // The largest product, 99999 * 7919 = 791892081, still fits a 32-bit int.
    for (int i = 0; i < kRecords; ++i)
        values.append(QByteArray::number(i * 7919));
    return values;
}

} // namespace

static void BM_WatchValueRecords(benchmark::State &state)
{
    const int watched = int(state.range(0));
    SVisualizerApp *app = SVisualizerApp::instance();
    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SDHierarchy *tree = scenario->configGlobal()->resetDynamicHierarchy();
    S3DWatchVariableTable pane;
    pane.slotReCreateTable();
    QList<SDLevel *> levels;
    for (int i = 0; i < watched; ++i) {
        // Levels are spread over 50 parents: i = 123 gives "/node/23/v123", and 1,000 levels put
        // 20 under each parent.
        SDLevel *level = tree->ensurePath("/node/" + QByteArray::number(i % 50) + "/v" + QByteArray::number(i), false);
        level->object()->readable = true;
        pane.addWatchedLevel(level);
        levels.append(level);
    }
    const QList<QByteArray> values = valueTexts();
    for (auto _ : state) {
        // With 1,000 levels each gets 100 records per pass. Successive values for one level differ
        // (level 5 gets 39595, then 7958595), so no record repeats the text before it.
        for (int i = 0; i < kRecords; ++i)
            levels.at(i % watched)->setValue(values.at(i));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    app->removeScenario(scenario);
}
BENCHMARK(BM_WatchValueRecords)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_DirectCells(benchmark::State &state)
{
    const int rows = int(state.range(0));
    SCommonCustomTableWidget table;
    table.setColumnCount(3);
    QList<QTableWidgetItem *> cells;
    for (int row = 0; row < rows; ++row) {
        table.insertRow(row);
        for (int column = 0; column < 3; ++column)
            table.setItem(row, column, new QTableWidgetItem(QString::number(row)));
        // The table owns its items; this list merely borrows the pointers, so the timed loop needs
        // no look-up by row and column.
        cells.append(table.item(row, 2));
    }
    const QList<QByteArray> values = valueTexts();
    for (auto _ : state) {
        // Decoding from UTF-8 stays inside the loop, so the baseline also pays for turning bytes
        // into text.
        for (int i = 0; i < kRecords; ++i)
            cells.at(i % rows)->setText(QString::fromUtf8(values.at(i)));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DirectCells)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before QApplication and the benchmarks start, so that whatever reads the environment
    // later sees it.
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
