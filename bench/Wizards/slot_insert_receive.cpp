// Insert Receive For Every Transmit, then Delete Duplicates, on 200 and 2,000
// complete Transmit rows in NPGs of 50 stations.

#include "Wizards/SLink16SlotDialog.h"

#include <benchmark/benchmark.h>

namespace {

// Times two table operations run back to back on a model that holds Transmit rows only. The
// builder hands a fresh model its stations first and its rows second. Each iteration builds and
// deletes its own model with the clock stopped, since the rows left by one round would be a
// different input for the next.
SLink16SlotModel *benchSlotTable(int transmits)
{
    auto *model = new SLink16SlotModel;
    QMap<qint32, QSet<qint32>> stations;
    // The lower bound keeps one NPG when transmits is below 50. 200 rows give 4 NPGs and 2,000
    // give 40, whose stations run from 1 to 2,000 without overlap.
    const int npgs = std::max(1, transmits / 50);
    for (int npg = 0; npg < npgs; ++npg)
        for (int s = 0; s < 50; ++s)
            stations[npg].insert(npg * 50 + s + 1);
    model->setNpgData({}, stations);
    QList<SLink16SlotRow> rows(transmits);
    QMap<int, QString> names;
    for (int i = 0; i < transmits; ++i)
        rows[i].fromLine(QStringLiteral("%1 %2 T A-%3-%4").arg(i + 1).arg(i / 50 + 1).arg(i % 512).arg(i % 16), names);
    model->setRows(rows);
    return model;
}

void BM_SlotInsertReceive(benchmark::State &state)
{
    const int transmits = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SLink16SlotModel *model = benchSlotTable(transmits);
        state.ResumeTiming();
        model->insertReceiveForEveryTransmit();
        model->deleteDuplicates();
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SlotInsertReceive)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
