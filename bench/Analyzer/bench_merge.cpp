// Ten bar graphs merged into one line graph, from their bars to the first
// frame of the line view at 1600 x 1000, on 1,000 and 10,000 nodes: the
// shared label axis is ordered once, never by scanning a list per label.

#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SLineGraphView.h"
#include "Analyzer/SThumbnailLineView.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

// Turns ten synthetic bar graphs into lines, passes them to a line strip and renders the view its
// signals feed. The bars are made once, but their conversion to points, the legend and both
// widgets are repeated in each timed pass. The graphs carry the same labels in different orders,
// so the merge has to match them by label and not by position.
QList<GraphDataVector> graphsOf(int n)
{
    QList<GraphDataVector> graphs;
    for (int g = 0; g < 10; ++g) {
        GraphDataVector bars;
        bars.reserve(n);
        for (int i = 0; i < n; ++i) {
            GraphData bar;
            // Node ids met out of order, as several files give them.
            bar.label = QString::number((i * 7919 + g) % n + 1);
            bar.segments.append({0, double((i * 13 + g) % 101), 0, {}});
            bars.append(bar);
        }
        graphs.append(bars);
    }
    return graphs;
}

void BM_MergeToFirstFrame(benchmark::State &state)
{
    const QList<GraphDataVector> graphs = graphsOf(int(state.range(0)));
    // Metric and protocol names are parallel lists with one entry per graph, in graph order.
    QStringList metrics;
    QStringList protocols;
    for (int g = 0; g < graphs.size(); ++g) {
        metrics.append(QStringLiteral("Metric %1").arg(g));
        protocols.append(QStringLiteral("IP"));
    }
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QList<LineData> lines;
        for (const GraphDataVector &bars : graphs) {
            LineData line;
            line.points.reserve(bars.size());
            for (const GraphData &bar : bars) {
                // A point carries the whole bar's height, the sum over its segments; here each bar
                // has just one.
                double sum = 0;
                for (const PortConData &seg : bar.segments)
                    sum += seg.value;
                line.points.append({bar.label, -1.0, sum});
            }
            lines.append(line);
        }
        LegendDataVector legend;
        SGraphBuilder::buildLegend(metrics, legend, protocols, true, SGraphBuilder::presetColors());
        SLineGraphView view;
        view.resize(1600, 1000);
        SThumbnailLineView strip;
        strip.resize(1600, 200);
        QObject::connect(&strip, &SThumbnailLineView::updateGraphViewData, &view,
                         &SLineGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(&strip, &SThumbnailLineView::updateGraphCompleteData, &view,
                         &SLineGraphView::setCompleteGraphData);
        strip.setGraphData(lines, legend, SGraphViewSetting(2));
        strip.layoutMarker();
        // Paints at once into the image; a scheduled repaint would wait for an event loop that
        // doesn't run here.
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The larger size merges 10 * 10,000 = 100,000 points.
BENCHMARK(BM_MergeToFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
