// Dragging a bar strip's marker: 200 steps, each a hand-over to the view
// and the view's repaint, against one render of the strip image, on strips
// of 1,000 and 10,000 bars (1600 pixels wide, marker a tenth of it). The
// hand-over alone (the view's repaint left to the event loop, as the
// program leaves it) is measured too.

#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SThumbnailView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

// Drives a bar strip with synthetic mouse events and times how its marker's movement reaches the
// connected view. One fixture holds strip, view and target image; a flag decides whether the view
// is also rendered at each update. The drag benchmarks share one event sequence and differ only in
// that flag, while a third times the strip's own image.
GraphDataVector barsOf(int n)
{
    GraphDataVector bars;
    bars.reserve(n);
    for (int i = 0; i < n; ++i) {
        GraphData bar;
        bar.label = bar.nodeName = QString::number(i + 1);
        for (int s = 0; s < 3; ++s)
            bar.segments.append({s, double((i * 7 + s * 13) % 97 + 1), double((i * 7 + s * 13) % 97 + 1), {}});
        bars.append(bar);
    }
    return bars;
}

// The repaint handler captures this, so the object has to stay where it was built.
struct Strip
{
    SThumbnailBarView strip;
    SBarGraphView view;
    QImage image{1600, 1000, QImage::Format_ARGB32_Premultiplied};

    explicit Strip(int n, bool repaint = true)
    {
        LegendDataVector legend;
        SGraphBuilder::buildLegend({"[0]", "[1]", "[2]"}, legend, {}, false, SGraphBuilder::presetColors());
        view.resize(1600, 1000);
        strip.resize(1600, 200);
        // Slots run in the order they were connected, so the view has its new data before the
        // repaint handler below renders it.
        QObject::connect(&strip, &SThumbnailBarView::updateGraphViewData, &view,
                         &SBarGraphView::setThumbnailUpdatedGraphData);
        QObject::connect(&strip, &SThumbnailBarView::updateGraphCompleteData, &view,
                         &SBarGraphView::setCompleteGraphData);
        // Repainting the view is part of every step.
        if (repaint)
            QObject::connect(&strip, &SThumbnailBarView::updateGraphViewData, &view,
                             [this] { view.render(&image); });
        strip.setGraphData(barsOf(n), legend, SGraphViewSetting());
        strip.layoutMarker();
        strip.setMarker(QRectF(10, 10, 158, 180));
    }

    // Delivers the event directly, so the strip's handler has finished on return and its work
    // falls inside the timing. The button state is empty on release and left-held otherwise.
    void send(QEvent::Type type, QPointF p, Qt::MouseButton button)
    {
        QMouseEvent event(type, p, p, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    }
};

void drag(benchmark::State &state, bool repaint)
{
    Strip s(int(state.range(0)), repaint);
    for (auto _ : state) {
        // The last pass left the marker elsewhere; it must be back at x 10 to 168 for the press at
        // x = 80 to hit it.
        s.strip.setMarker(QRectF(10, 10, 158, 180));
        s.send(QEvent::MouseMove, QPointF(80, 100), Qt::NoButton);
        s.send(QEvent::MouseButtonPress, QPointF(80, 100), Qt::LeftButton);
        // Step 0 stays at the press point; the last step reaches 80 + 199 * 6 = 1274, and the
        // release comes at 1280.
        for (int step = 0; step < 200; ++step)
            s.send(QEvent::MouseMove, QPointF(80 + step * 6, 100), Qt::NoButton);
        s.send(QEvent::MouseButtonRelease, QPointF(80 + 200 * 6, 100), Qt::LeftButton);
    }
    // Per step.
    state.SetItemsProcessed(state.iterations() * 200);
    state.SetComplexityN(state.range(0));
}

void BM_DragStep(benchmark::State &state)
{
    drag(state, true);
}

// No event loop runs between the steps, so a repaint the view merely schedules isn't counted.
void BM_HandOverStep(benchmark::State &state)
{
    drag(state, false);
}

void BM_RenderImage(benchmark::State &state)
{
    // Building the strip, with its first hand-over, stays outside the timed loop.
    Strip s(int(state.range(0)));
    for (auto _ : state) {
        s.strip.renderImage();
        benchmark::DoNotOptimize(s.strip.renderedImage().cacheKey());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_DragStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOverStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderImage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
