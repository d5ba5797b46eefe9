// From a metric's bars to the first frame of its bar view at 1600 x 1000,
// with 1,000 and 10,000 bars, against the floor of one fillRect per segment
// and one text per bar.

#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SThumbnailView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sends synthetic bars into a strip, whose signals hand them to the view, and renders that view
// into an image; a second benchmark draws the same bars with a bare painter. Both take their bars
// from one generator outside the timed loop. Each bar has four segments valued 1 to 97; bar 0 gets
// 1, 14, 27 and 40.
GraphDataVector barsOf(int n)
{
    GraphDataVector bars;
    bars.reserve(n);
    for (int i = 0; i < n; ++i) {
        GraphData bar;
        bar.label = bar.nodeName = QString::number(i + 1);
        for (int s = 0; s < 4; ++s)
            bar.segments.append({s, double((i * 7 + s * 13) % 97 + 1), double((i * 7 + s * 13) % 97 + 1), {}});
        bars.append(bar);
    }
    return bars;
}

void BM_PickToFirstFrame(benchmark::State &state)
{
    const GraphDataVector bars = barsOf(int(state.range(0)));
    LegendDataVector legend;
    SGraphBuilder::buildLegend({"[0]", "[1]", "[2]", "[3]"}, legend, {}, false, SGraphBuilder::presetColors());
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // View and strip are built anew in each pass, so widget construction is part of the
        // measured time.
        SBarGraphView view;
        view.resize(1600, 1000);
        std::unique_ptr<SThumbnailView> strip(SThumbnailView::create(0));
        auto *bar = static_cast<SThumbnailBarView *>(strip.get());
        strip->resize(1600, 200);
        // Connect before setGraphData: a signal emitted while nothing is connected is lost.
        QObject::connect(bar, &SThumbnailBarView::updateGraphViewData, &view,
                         &SBarGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(bar, &SThumbnailBarView::updateGraphCompleteData, &view,
                         &SBarGraphView::setCompleteGraphData);
        bar->setGraphData(bars, legend, SGraphViewSetting());
        strip->layoutMarker();
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetComplexityN(state.range(0));
}

void BM_FillFloor(benchmark::State &state)
{
    const GraphDataVector bars = barsOf(int(state.range(0)));
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        // 1,000 bars get 1.44 pixels each, 10,000 only 0.144, so neighbours then share pixel
        // columns.
        const double pitch = 1440.0 / bars.size();
        for (int i = 0; i < bars.size(); ++i) {
            double bottom = 0;
            for (const PortConData &seg : bars[i].segments) {
                // One unit of value is one pixel and y grows downwards: bar 0's second segment has
                // its top at 920 - 1 - 14 = 905.
                painter.fillRect(QRectF(120 + i * pitch, 920 - bottom - seg.value, pitch / 2, seg.value), Qt::blue);
                bottom += seg.value;
            }
            painter.drawText(QPointF(120 + i * pitch, 945), bars[i].label);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_PickToFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FillFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    // The platform is picked when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
