// Enumerating a batch series: 1,000 and 10,000 experiments over three rows,
// beside a plain nested loop that builds the same tuples.

#include "BenchApplication.h"

#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include <benchmark/benchmark.h>

namespace {

// Rows of 10 × 10 × (total / 100) values.
QStringList batchEnumerateLists(int total)
{
    // Joins with a comma and a blank, so list(3, "a") gives "a0, a1, a2".
    auto list = [](int n, const char *prefix) {
        QStringList values;
        for (int i = 0; i < n; ++i)
            values << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
        return values.join(QStringLiteral(", "));
    };
    // The product of the three lengths is the total only for multiples of 100: 1000 gives 10 × 10
    // × 10, while 250 would give 10 × 10 × 2 = 200.
    return {list(10, "a"), list(10, "b"), list(total / 100, "c")};
}

void BM_BatchEnumerate(benchmark::State &state)
{
    benchLibraryApplication();
    const QStringList lists = batchEnumerateLists(int(state.range(0)));
    const QStringList keys{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (auto _ : state) {
        // A fresh list in each pass keeps results from piling up and puts its growth inside the
        // measured time.
        QList<SSDBatchExperimentPropertyTableContainer::Experiment> out;
        SSDBatchExperimentPropertyTableContainer::enumerate(lists, out, nullptr, nullptr, keys);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchEnumerate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The yardstick: the same split values, the same tuples, three nested loops.
void BM_BatchNestedLoop(benchmark::State &state)
{
    benchLibraryApplication();
    const QStringList lists = batchEnumerateLists(int(state.range(0)));
    const QStringList keys{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (auto _ : state) {
        // Splitting is timed here too, because enumerate() is also handed the unsplit strings.
        QList<QStringList> parts;
        for (const QString &list : lists) {
            QStringList split = list.split(QLatin1Char(','));
            // Cutting at the comma alone leaves the blank of the separator in front, as in " a1";
            // trimming removes it.
            for (QString &part : split)
                part = part.trimmed();
            parts << split;
        }
        QList<SSDBatchExperimentPropertyTableContainer::Experiment> out;
        // One place more than the tuples, for the empty experiment appended after the loops.
        out.reserve(state.range(0) + 1);
        // The last list turns fastest: a0 b0 c0, a0 b0 c1, and so on.
        for (const QString &a : parts.at(0))
            for (const QString &b : parts.at(1))
                for (const QString &c : parts.at(2))
                    out.append(SSDBatchExperimentPropertyTableContainer::Experiment{SBatchExperimentEntry{nullptr, keys.at(0), a}, SBatchExperimentEntry{nullptr, keys.at(1), b},
                                SBatchExperimentEntry{nullptr, keys.at(2), c}});
        // With this entry the list holds 1001 experiments for a total of 1000, though the item
        // count reported below stays at 1000.
        out.append(SSDBatchExperimentPropertyTableContainer::Experiment());
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchNestedLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
