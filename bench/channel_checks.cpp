// The propagation channel checks on 100 and 1,000 channels, with listen
// lists as long: names validated, a frequency list and a mask turned into
// names, names checked, a removal and an Apply guarded. Ten times the
// channels should take at most fifteen times as long.

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

namespace {

// The checks run on a bare level, with no scenario or dialog around it. All six calls share one
// timing, so a slowdown in a single check shows only in the total.
void BM_ChannelChecks(benchmark::State &state)
{
    const int count = int(state.range(0));
    SConfigGlobal level;
    QStringList frequencies;
    QStringList names;
    QString mask;
    for (int i = 0; i < count; ++i) {
        const QString frequency = QString::number(2400000000LL + i);
        level.addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), frequency, i);
        level.addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("c%1").arg(i), i);
        frequencies.append(frequency);
        names.append(QStringLiteral("c%1").arg(i));
        // One character per channel, in index order, with the odd channels set: four channels give
        // 0101.
        mask.append(i % 2 ? QLatin1Char('1') : QLatin1Char('0'));
    }
    // The size entry must agree with the number of channels added above.
    level.addVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), QString::number(count), 0);
    // The lists are joined once, ahead of the loop, so that building the input is not timed.
    const QString frequencyList = frequencies.join(QLatin1Char(','));
    const QString nameList = names.join(QLatin1Char(','));
    // Taken after the last addVariable, so the entries include the size as well as every name and
    // frequency.
    const QList<SModVariableEntry *> entries = level.variables();

    for (auto _ : state) {
        // These are declared inside the loop so that no message, name or index carries over from
        // one round to the next.
        QString message;
        QString name;
        int index = -1;
        benchmark::DoNotOptimize(validatePropagationChannelNames(&level, nullptr, message, name, index));
        benchmark::DoNotOptimize(convertChannelListToNames(frequencyList, &level));
        benchmark::DoNotOptimize(convertChannelMaskToNames(mask, &level));
        benchmark::DoNotOptimize(checkChannelNamesExist(nameList, &level));
        benchmark::DoNotOptimize(checkChannelRemoval(&level, 1, message));
        benchmark::DoNotOptimize(warnListenedChannelFrequencies(&level, entries));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ChannelChecks)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

// No widget is made here, so a core application is enough and no platform has to be chosen.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The sink drops whatever the checks log, which would otherwise be repeated every round and
    // add its own cost to the timing.
    ConfigLog::setSink([](const QString &, bool) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
