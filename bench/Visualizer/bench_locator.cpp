// Resource locator: cold look-ups of distinct names (every probe misses the
// cache) and warm look-ups against a plain hash of the same answers.
#include "Visualizer/App/SResourceLocator.h"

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

// Half the names exist somewhere in a small installation: the even-numbered
// ones, as "/kelio/gui/settings/protocol_models/model_<n>.prt" and
// "/kelio/gui/icons/palette/model_<n>.png". The probes answer by reading the
// path, not from a table of every file: a table of 10x the files would add
// its own cache misses to the larger run, and the figures are to show the
// locator itself.
SResourceLocator::ExistsFunction benchLocatorFileSystem(int count)
{
    return [count](const QString &path) {
        const auto numbered = [&](QLatin1String folder, QLatin1String suffix) {
            if (!path.startsWith(folder) || !path.endsWith(suffix))
                return false;
            bool ok = false;
            const int n = QStringView(path).mid(folder.size(), path.size() - folder.size() - suffix.size()).toInt(&ok);
            return ok && n >= 0 && n < count && n % 2 == 0;
        };
        return numbered(QLatin1String("/kelio/gui/settings/protocol_models/model_"), QLatin1String(".prt"))
            || numbered(QLatin1String("/kelio/gui/icons/palette/model_"), QLatin1String(".png"));
    };
}
} // namespace

static void BM_LocatorCold(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QStringList names = benchLocatorNames(count);
    // The stand-in file system is built once: it is not the locator's work.
    const SResourceLocator::ExistsFunction fileSystem = benchLocatorFileSystem(count);
    for (auto _ : state) {
        SResourceLocator locator;
        locator.setExistsFunction(fileSystem);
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
