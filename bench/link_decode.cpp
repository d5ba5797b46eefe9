// Record decoding: generated live lines of mixed kinds for 5,000 nodes
// through SEventGenerator::createEvent, against a plain split of the same
// lines at blanks, in the same run.

#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Generates a repeatable list of record lines and times two ways of taking it apart: the event
// generator of a processor that knows nodes 1 to 5,000, and a bare split at blanks that serves as
// the floor. Both benchmarks build their lines before the timed loop and report lines per second.
// The fixed seed gives both the same text for the same count.
QStringList makeLines(int count)
{
    QRandomGenerator random(7);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        // bounded(5000) yields 0 to 4,999, so the ids run from 1 to 5,000, exactly those
        // makeProcessor() registers.
        const int a = 1 + int(random.bounded(5000));
        // Drawn even for the kinds that do not use it, so each line takes two numbers from the
        // generator whatever its kind.
        const int b = 1 + int(random.bounded(5000));
        const quint64 t = quint64(i) * 1000;
        // Cycles through six kinds in equal shares; i = 5 gives "0 5000", for example.
        switch (i % 6) {
        case 0: lines << QStringLiteral("2 6 3 %1 0 0 %2").arg(a).arg(t); break;
        case 1: lines << QStringLiteral("2 8 4 %1 %2 0 0 0 %3").arg(a).arg(b).arg(t); break;
        case 2: lines << QStringLiteral("2 9 4 %1 %2 0 0 0 %3").arg(a).arg(b).arg(t); break;
        case 3: lines << QStringLiteral("2 21 3 %1 0 1 512 %2").arg(a).arg(t); break;
        case 4: lines << QStringLiteral("7 2 %1 1 %2 %3").arg(a).arg(i).arg(t); break;
        default: lines << QStringLiteral("0 %1").arg(t); break;
        }
    }
    return lines;
}

std::unique_ptr<SEventProcessor> makeProcessor()
{
    auto p = std::make_unique<SEventProcessor>(nullptr, nullptr);
    QList<quint32> ids;
    for (quint32 i = 1; i <= 5000; ++i)
        ids.append(i);
    p->linkState()->syncNodes(ids);
    return p;
}

void BM_CreateEvent(benchmark::State &state)
{
    const QStringList lines = makeLines(int(state.range(0)));
    auto processor = makeProcessor();
    SEventGenerator *generator = processor->eventGenerator();
    for (auto _ : state) {
        // The caller owns the event, so its deletion is part of the measured time.
        for (const QString &line : lines)
            delete generator->createEvent(line, true);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

void BM_PlainSplit(benchmark::State &state)
{
    const QStringList lines = makeLines(int(state.range(0)));
    for (auto _ : state) {
        // Summing the sizes and handing over the total keeps the compiler from dropping the
        // splits.
        qsizetype total = 0;
        for (const QString &line : lines)
            total += line.split(QLatin1Char(' ')).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

} // namespace

BENCHMARK(BM_CreateEvent)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSplit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
