// A histogram from its values to the first frame of its view at 1600 x 1000,
// then a bin-width change to the next frame, on 10,000 and 100,000 values;
// and values near 10^9 at bin width 0.0001 against the same values at 1,
// where the tick, grid and label walks must follow pixels, not bin numbers.

#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SHistogramGraphView.h"
#include "Analyzer/SThumbnailHistogramView.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

GraphDataVector valuesAsBars(int n, double base, double step)
{
    GraphDataVector bars;
    bars.reserve(n);
    for (int i = 0; i < n; ++i) {
        GraphData bar;
        bar.label = bar.nodeName = QString::number(i + 1);
        const double v = base + (i * 7919 % n) * step;
        bar.segments.append({i % 3, v, v, {}});
        bars.append(bar);
    }
    return bars;
}

// Bins of the bars at a width, shown by a strip and its view; one frame.
void showHistogram(const GraphDataVector &bars, double width, double rebinWidth, QImage &image)
{
    const LegendDataVector legend = [] {
        LegendDataVector l;
        SGraphBuilder::buildLegend({"[0]", "[1]", "[2]"}, l, {}, false, SGraphBuilder::presetColors());
        return l;
    }();
    SHistogramGraphView view;
    view.resize(1600, 1000);
    SThumbnailHistogramView strip(width);
    strip.resize(1600, 200);
    QObject::connect(&strip, &SThumbnailHistogramView::updateGraphViewData, &view,
                     &SHistogramGraphView::setThumbnailUpdatedGraphData);
    QObject::connect(&strip, &SThumbnailHistogramView::updateGraphCompleteData, &view,
                     &SHistogramGraphView::setCompleteGraphData);
    QStringList keys = {"[0]", "[1]", "[2]"};
    GraphDataVector bins;
    double maxValue = 0;
    SGraphBuilder::buildHistogramData(bars, keys, bins, maxValue, false, width);
    strip.setGraphData(bins, legend, SGraphViewSetting(1), width);
    strip.layoutMarker();
    view.render(&image);
    if (rebinWidth > 0) {
        bins.clear();
        SGraphBuilder::buildHistogramData(bars, keys, bins, maxValue, false, rebinWidth);
        strip.setGraphData(bins, rebinWidth);
        view.render(&image);
    }
    benchmark::DoNotOptimize(image.constBits());
}

void BM_PickThenRebin(benchmark::State &state)
{
    const GraphDataVector bars = valuesAsBars(int(state.range(0)), 0, 1.0);
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        showHistogram(bars, 1.0, 2.0, image);
    state.SetComplexityN(state.range(0));
}

// Arg 1: width 1; arg 0: width 0.0001.
void BM_WideValues(benchmark::State &state)
{
    const GraphDataVector bars = valuesAsBars(10000, 1e9, 1.5);
    const double width = state.range(0) ? 1.0 : 0.0001;
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        showHistogram(bars, width, 0, image);
}

} // namespace

BENCHMARK(BM_PickThenRebin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideValues)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
