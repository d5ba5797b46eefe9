// Resource locator: cold look-ups of distinct names (every probe misses the
// cache) and warm look-ups against a plain hash of the same answers.
#include "Visualizer/SResourceLocator.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

namespace {
QStringList benchLocatorNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("model_%1.%2").arg(i).arg(i % 3 == 0 ? QStringLiteral("png") : QStringLiteral("prt"));
    return names;
}

// Half the names exist somewhere in a small installation held in memory:
// the probes answer from a set, so the figures show the locator itself.
SResourceLocator::ExistsFunction benchLocatorFileSystem(int count)
{
    auto files = std::make_shared<QSet<QString>>();
    for (int i = 0; i < count; i += 2) {
        files->insert(QStringLiteral("/kelio/gui/settings/protocol_models/model_%1.prt").arg(i));
        files->insert(QStringLiteral("/kelio/gui/icons/palette/model_%1.png").arg(i));
    }
    return [files](const QString &path) { return files->contains(path); };
}
} // namespace

static void BM_LocatorCold(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QStringList names = benchLocatorNames(count);
    for (auto _ : state) {
        SResourceLocator locator;
        locator.setExistsFunction(benchLocatorFileSystem(count));
        for (const QString &name : names)
            benchmark::DoNotOptimize(locator.locate(name, QStringLiteral("/kelio"), QString()));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LocatorCold)->Arg(1000)->Arg(10000);

static void BM_LocatorWarm(benchmark::State &state)
{
    const QStringList names = benchLocatorNames(1000);
    SResourceLocator locator;
    locator.setExistsFunction(benchLocatorFileSystem(1000));
    for (const QString &name : names)
        locator.locate(name, QStringLiteral("/kelio"), QString());
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(locator.locate(name, QStringLiteral("/kelio"), QString()));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_LocatorWarm);

static void BM_PlainHashLookup(benchmark::State &state)
{
    const QStringList names = benchLocatorNames(1000);
    QHash<QString, QString> table;
    for (const QString &name : names)
        table.insert(name, QStringLiteral("/kelio/gui/icons/") + name);
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(table.value(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_PlainHashLookup);

BENCHMARK_MAIN();
