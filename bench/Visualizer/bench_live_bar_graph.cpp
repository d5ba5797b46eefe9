// Bar graph of many groups painted through a buffer of its visible part, as
// in a scroll area: the cost should follow the visible groups, not all of
// them. Compare the two sizes, ten times apart.
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {
class BenchBarGraph : public C2DBarGraph
{
public:
    using C2DBarGraph::C2DBarGraph;
    void paintVisible(QPainter *painter, const QRect &plot, const QRect &band)
    {
        drawData(painter, plot);
        drawXLabels(painter, band);
    }
};
} // namespace

static void BM_BarGraphVisiblePaint(benchmark::State &state)
{
    const unsigned groups = unsigned(state.range(0));
    const int series = 4;
    CGraphDataSet data;
    data.addSeries(groups, QStringLiteral("node"), Qt::black);
    for (int s = 1; s <= series; ++s)
        data.addSeries(groups, QStringLiteral("metric"), QColor(40 * s, 0, 200));
    for (unsigned r = 0; r < groups; ++r) {
        data.setValue(r, 0, r + 1);
        for (int s = 1; s <= series; ++s)
            data.setValue(r, s, (r * 7 + s) % 50 + 1);
    }
    BenchBarGraph graph;
    graph.setDataSet(&data);
    graph.showAllSeries();
    graph.setShadeMode(C2DBarGraph::HorizontalPipe);
    // A first paint at a small size sets the scale; the full width is then
    // what the scroll area would give the graph.
    graph.resize(800, 300);
    graph.grab();
    const int width = 2 * (5 + 10 * int(groups) * series) + 60;
    const QRect plot(QPoint(50, 10), QPoint(width - 22, 250));
    const QRect band(QPoint(plot.left(), 270), QPoint(plot.right(), 284));

    QImage visible(800, 300, QImage::Format_RGB32);
    for (auto _ : state) {
        visible.fill(Qt::white);
        QPainter painter(&visible);
        painter.translate(-(width / 2), 0);
        graph.paintVisible(&painter, plot, band);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarGraphVisiblePaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
