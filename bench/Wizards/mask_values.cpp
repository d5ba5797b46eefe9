// Normalising 10,000 channel lists with 16 channels, then with a channel
// count of 10^9 (16 named): the count must not enter the time.

#include "BenchApplication.h"

#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SPhyChannelMaskWizard.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one configuration, where the argument picks the channel count, and 10,000 mask values,
// then times a single wizard normalising them all. The configuration and the values stay the same
// across iterations, so only getMaskValue is measured.
void BM_MaskValues(benchmark::State &state)
{
    benchLibraryApplication();
    SConfigGlobal global;
    global.addVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"),
                       state.range(0) ? QStringLiteral("1000000000") : QStringLiteral("16"), 0);
    for (int i = 0; i < 16; ++i)
        global.addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("band%1").arg(i), i);
    QStringList values;
    // Odd entries are indices and even ones names: v = 2 gives "band2,band5,other", where "other"
    // names no channel. v = 17 gives "1,6,17", whose last index lies beyond 16 channels but within
    // 10^9.
    for (int v = 0; v < 10000; ++v)
        values.append(v % 2 ? QStringLiteral("%1,%2,%3").arg(v % 16).arg((v + 5) % 16).arg(v % 20)
                            : QStringLiteral("band%1,band%2,other").arg(v % 16).arg((v + 3) % 16));
    SPhyChannelMaskWizard wizard;
    for (auto _ : state)
        for (const QString &value : std::as_const(values))
            benchmark::DoNotOptimize(wizard.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), &global, value));
    state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_MaskValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
