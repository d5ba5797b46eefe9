// The node table writer: 200 keywords over 2,000 and 20,000 rows each, ids
// filed out of order and values in runs, so that sorting, run building and
// qualifier padding all take part. The larger table should cost at most
// about 12 times the smaller one.

#include "ScenarioIO/SFileOutputHandler.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include <benchmark/benchmark.h>

namespace {

SFileOutputHandler::NodeTable makeNodeTable(int rows)
{
    SFileOutputHandler::NodeTable table;
    for (int k = 0; k < 200; ++k) {
        const QString keyword = QStringLiteral("KEYWORD-%1").arg(k);
        QList<SFileOutputHandler::NodeTableRow> list;
        list.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            // Reverse filing order; a value change every 7 ids.
            const quint32 id = quint32(rows - i);
            list.append({id, keyword, QStringLiteral("V%1").arg((id / 7) % 3)});
        }
        table.insert(keyword, list);
    }
    return table;
}

void BM_WriteNodeTable(benchmark::State &state)
{
    const SFileOutputHandler::NodeTable table = makeNodeTable(int(state.range(0)));
    SFileOutputHandler writer(QStringLiteral("/tmp/bench.config"), QStringLiteral("/tmp/bench.config"), nullptr);
    // Into a file, as a save writes: a text of tens of megabytes grown in
    // memory would time its own reallocations instead of the writer.
    QFile sink(QStringLiteral("/dev/null"));
    if (!sink.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no /dev/null");
        return;
    }
    for (auto _ : state) {
        QTextStream out(&sink);
        writer.writeNodeTable(out, table, true);
        out.flush();
        benchmark::DoNotOptimize(out.pos());
    }
    state.SetItemsProcessed(state.iterations() * 200 * state.range(0));
}

} // namespace

BENCHMARK(BM_WriteNodeTable)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
