// Building a metric's bars for 1,000 to 100,000 shuffled nodes with four
// interfaces each, and for 100 experiments, against a plain QHash sum by
// label over the same values.

#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "StatFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One parsed file of about n nodes, kept for the whole run.
SStatFileData *fileWithNodes(int nodes, int index = 0)
{
    static std::map<std::pair<int, int>, std::unique_ptr<SStatFileData>> cache;
    auto &slot = cache[{nodes, index}];
    if (!slot) {
        const QString path = folder().filePath(QStringLiteral("nodes-%1-%2.stat").arg(nodes).arg(index));
        QRandomGenerator rng(quint32(nodes + index));
        const qint64 perNode = StatFileWriter::nodeLines(1, 4, rng).size();
        StatFileWriter::write(path, perNode * nodes, 4, quint32(index + 1));
        slot = std::make_unique<SStatFileData>();
        slot->setFilePath(path);
        SStatFileParser().parse(slot.get());
    }
    return slot.get();
}

void buildBarsOnce(const QList<SStatFileData *> &entry)
{
    GraphDataVector bars;
    QStringList keys;
    SGraphBuilder::buildGraphData(entry, 0, 0, QStringLiteral("Network"), QStringLiteral("IP"),
                                  QStringLiteral("Packets Received"), bars, keys);
    benchmark::DoNotOptimize(bars.size());
}

// The first allocation after a parse pays for the heap's tidy-up of what the
// parser freed (over a second at 100,000 nodes): one untimed call first, so
// the large sizes, which run one iteration, time the build and not that.
void BM_BuildBars(benchmark::State &state)
{
    SStatFileData *file = fileWithNodes(int(state.range(0)));
    buildBarsOnce({file});
    for (auto _ : state)
        buildBarsOnce({file});
    state.SetComplexityN(state.range(0));
}

void BM_PlainHashSum(benchmark::State &state)
{
    SStatFileData *file = fileWithNodes(int(state.range(0)));
    const StatMetric *metric = file->byNodeTable.metric(QStringLiteral("Network"), QStringLiteral("IP"),
                                                        QStringLiteral("Packets Received"));
    const auto sumOnce = [&] {
        QHash<QString, double> sums;
        const StatKeys &keys = file->byNodeTable.keys;
        for (const StatEntry &e : metric->entries)
            sums[keys.owners.text(keys.owner(e.key))] += e.value;
        benchmark::DoNotOptimize(sums.size());
    };
    sumOnce(); // as for the build: not the heap's first tidy-up
    for (auto _ : state)
        sumOnce();
    state.SetComplexityN(state.range(0));
}

void BM_Experiments(benchmark::State &state)
{
    QList<SStatFileData *> entry;
    for (int i = 0; i < state.range(0); ++i)
        entry << fileWithNodes(200, i);
    buildBarsOnce(entry);
    for (auto _ : state)
        buildBarsOnce(entry);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_BuildBars)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlainHashSum)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Experiments)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("HOME", folder().path().toUtf8());
    QDir().mkpath(folder().path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
