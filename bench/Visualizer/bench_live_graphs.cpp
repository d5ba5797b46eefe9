// Live graphs under a run's stream of metric values: the per-node totals
// chart taking values and repainting at two node counts ten times apart,
// and the aggregate chart taking a stream ten times longer. Compare the
// per-value times of the two totals sizes, the repaint times of the two
// totals sizes, and the total times of the two aggregate streams.
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphWidgetTab.h"
#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kMetrics = 4;

struct MetricValue
{
    int node;
    int metric;
    double value;
    qint64 time;
};

// Node ids spread and shuffled, so the chart's sort has work and no id is
// its own row.
std::vector<int> shuffledNodeIds(int nodes)
{
    std::vector<int> ids(static_cast<size_t>(nodes));
    for (int i = 0; i < nodes; ++i)
        ids[size_t(i)] = 3 * i + 1;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
    return ids;
}

void configure(CSystemWidePerNodeTotalsGraph &graph, const std::vector<int> &ids)
{
    graph.setNodeCount(unsigned(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        graph.setNodeId(unsigned(i), ids[i]);
    graph.setMetricCount(kMetrics);
    for (int m = 0; m < kMetrics; ++m) {
        graph.setMetricId(m, unsigned(10 + m));
        graph.setMetricName(unsigned(m), QStringLiteral("metric %1").arg(m));
    }
    graph.ensureBuilt();
}

// The totals chart: 100,000 values for random nodes and metrics. Its
// per-value time should not grow with the node count.
void BM_TotalsValues(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    const std::vector<int> ids = shuffledNodeIds(nodes);
    CSystemWidePerNodeTotalsGraph graph;
    configure(graph, ids);

    std::mt19937 random(5);
    std::uniform_int_distribution<int> pickNode(0, nodes - 1);
    std::uniform_int_distribution<int> pickMetric(0, kMetrics - 1);
    std::vector<MetricValue> stream;
    stream.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        stream.push_back({ids[size_t(pickNode(random))], 10 + pickMetric(random), double(i % 977), qint64(i) * 1000});

    for (auto _ : state) {
        for (const MetricValue &v : stream)
            graph.processMetricValue(v.node, v.metric, v.value, v.time, false);
        benchmark::DoNotOptimize(graph.dataSet()->value(0, 1));
    }
    state.SetItemsProcessed(state.iterations() * qint64(stream.size()));
}
BENCHMARK(BM_TotalsValues)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One repaint of the totals chart in its tab, scrolled to the start: the
// chart is as wide as its bar groups ask, the view is not.
void BM_TotalsRepaint(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    const std::vector<int> ids = shuffledNodeIds(nodes);
    QPointer<CGraphWidgetTab> tab = new CGraphWidgetTab;
    auto *graph = new CSystemWidePerNodeTotalsGraph;
    configure(*graph, ids);
    for (int i = 0; i < nodes; ++i)
        for (int m = 0; m < kMetrics; ++m)
            graph->processMetricValue(ids[size_t(i)], 10 + m, double((i * 7 + m) % 101), 0, false);
    C2DBarGraph *bars = graph->barGraph();
    // The width a bar chart asks of its scroll area: a gap at each side and
    // ten pixels per bar.
    bars->setMinimumWidth(2 * (bars->gap() + 10 * nodes * kMetrics));
    tab->addGraphTab(graph, QStringLiteral("totals"));
    tab->resize(800, 300);
    tab->show();
    QApplication::processEvents();

    for (auto _ : state) {
        bars->repaint();
        benchmark::DoNotOptimize(bars->plotRect());
    }
    state.counters["width"] = bars->width();
    delete tab.data();
}
BENCHMARK(BM_TotalsRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The aggregate chart fed a whole stream: 100 nodes report 4 metrics at
// every time stamp, 100 ms apart. Past its window the chart resamples, so
// ten times the stream should take about ten times as long.
void BM_AggregateValues(benchmark::State &state)
{
    const int count = int(state.range(0));
    constexpr int nodes = 100;
    std::vector<MetricValue> stream;
    stream.reserve(size_t(count));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(0.0, 50.0);
    for (int i = 0; i < count; ++i) {
        const int stamp = i / (nodes * kMetrics);
        const int within = i % (nodes * kMetrics);
        stream.push_back({within / kMetrics, 10 + within % kMetrics, stamp + noise(random), qint64(stamp) * 100000000});
    }
    std::vector<int> ids(nodes);
    for (int i = 0; i < nodes; ++i)
        ids[size_t(i)] = i;

    for (auto _ : state) {
        state.PauseTiming();
        auto graph = std::make_unique<CSystemWideAggregateGraph>();
        configure(*graph, ids);
        state.ResumeTiming();
        for (const MetricValue &v : stream)
            graph->processMetricValue(v.node, v.metric, v.value, v.time, false);
        graph->processMetricValue(0, 0, 0.0, 0, true);
        benchmark::DoNotOptimize(graph->dataSet()->value(0, 1));
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(count));
}
BENCHMARK(BM_AggregateValues)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The charts read the stored graph settings from the per-user folder.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
