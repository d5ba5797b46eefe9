// Picking in the plan view and the 3D view over a large scene (devices on a
// grid, 10,000 link objects, 200 subnets) in a 1280 x 800 view: pickObject
// and selectAt at 20 points spread over the view. Each iteration is one pick; median and 95th percentile per pick are
// reported as counters. Needs an X server with GLX (Xvfb).

#include "BenchViewScene.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QPoint>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {
const int kWidth = 1280;
const int kHeight = 800;

// n devices on the grid, 10,000 plain link objects and 200 subnet objects.
BenchScene makeScene(int n)
{
    BenchScene made = benchDeviceGrid(n);
    for (int i = 0; i < 10000; ++i)
        made.scene->appendObject(new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0,
                                               QStringLiteral("link"), 23));
    benchAppendSubnetObjects(made.scene.get());
    made.scenario->guiStates()->setSelectionMode(true);
    return made;
}

// A 5 x 4 grid of points over the view, away from the edges.
std::vector<QPoint> pickPoints(int w, int h)
{
    std::vector<QPoint> points;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            points.emplace_back(w * (2 * column + 1) / 10, h * (2 * row + 1) / 8);
    return points;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void runPicks(benchmark::State &state, bool select)
{
    const int viewType = int(state.range(0));
    const int devices = int(state.range(1));
    BenchScene made = makeScene(devices);
    {
        std::unique_ptr<QWidget> top;
        SBaseView *view = nullptr;
        if (viewType == 3) {
            auto *perspective = new S3DView(nullptr, nullptr);
            top.reset(perspective);
            perspective->resize(kWidth, kHeight);
            view = perspective;
        } else {
            auto *front = new SFrontView(nullptr, nullptr);
            top.reset(SViewFrame::frameOf(front));
            // The rulers take 40 pixels on the left and 30 on top.
            top->resize(kWidth + 44, kHeight + 34);
            view = front;
        }
        top->show();
        QApplication::processEvents();
        view->setScene(made.scene.get());
        // The plan view shows the whole grid.
        if (viewType != 3)
            view->fitToBox(SVector3(-640, -400, 0), SVector3(640, 400, 0));
        view->grabFramebuffer();
        const std::vector<QPoint> points = pickPoints(view->width(), view->height());
        std::vector<double> times;
        size_t next = 0;
        int hits = 0;
        for (auto _ : state) {
            const QPoint p = points[next++ % points.size()];
            const auto start = std::chrono::steady_clock::now();
            if (select)
                hits += view->selectAt(p.x(), p.y()) ? 1 : 0;
            else
                hits += view->pickObject(p.x(), p.y()) >= 0 ? 1 : 0;
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        state.counters["median_ms"] = percentile(times, 0.5);
        state.counters["p95_ms"] = percentile(times, 0.95);
        state.counters["hit_share"] = times.empty() ? 0.0 : double(hits) / double(times.size());
        state.counters["view_w"] = view->width();
        state.counters["view_h"] = view->height();
        state.SetComplexityN(devices);
    }
    made.scene.reset();
    benchCloseScenarios();
}
} // namespace

static void BM_PickObject(benchmark::State &state)
{
    runPicks(state, false);
}
BENCHMARK(BM_PickObject)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

static void BM_SelectAt(benchmark::State &state)
{
    runPicks(state, true);
}
BENCHMARK(BM_SelectAt)
    ->Args({0, 500})
    ->Args({0, 5000})
    ->Args({3, 500})
    ->Args({3, 5000})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
