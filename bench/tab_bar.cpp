// The tab strip of a collapsible region with 20 and with 200 tabs: redrawing
// the strip at 200 should take at most 12 times as long as at 20.
//
// Three ways a strip is redrawn, each timed with what the user then sees
// painted: a frame of a blink, a switch to another tab, and one more tab
// added to a strip that holds between N and 2N (the average strip then grows
// tenfold with N too). Every case redraws the whole strip once, so all three
// keep the same bound.

#include "Framework/BUFIdealTabBar.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

void benchApplication()
{
    static int argc = 1;
    static char name[] = "bench_tab_bar";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
}

// A left region's strip: vertical, tabs as long as their labels, shown at a
// window's height, so only part of a long strip is on screen and the scroll
// buttons are up.
std::unique_ptr<BUFIdealTabBar> strip(int tabs)
{
    benchApplication();
    auto bar = std::make_unique<BUFIdealTabBar>(Qt::Vertical, nullptr);
    bar->setTabStyle(3);
    bar->resize(25, 700);
    bar->show();
    for (int i = 0; i < tabs; ++i)
        bar->addTab(QStringLiteral("Page %1").arg(i));
    QCoreApplication::processEvents();
    return bar;
}

void BM_BlinkFrame(benchmark::State &state)
{
    auto bar = strip(int(state.range(0)));
    // The blinking tab sits in the middle of the strip, as any tab may.
    bar->slotStartBlinking(int(state.range(0)) / 2, QStringLiteral("red"));
    int frame = 0;
    for (auto _ : state) {
        bar->slotBlinkFrameChanged(frame++ % 10);
        bar->repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlinkFrame)->Arg(20)->Arg(200)->MinWarmUpTime(0.3)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_SwitchTab(benchmark::State &state)
{
    const int tabs = int(state.range(0));
    auto bar = strip(tabs);
    int next = 0;
    for (auto _ : state) {
        // Alternates between the first and the last tab, as far apart as a
        // switch goes.
        bar->setCurrentTab(next == 0 ? tabs - 1 : 0);
        next = bar->currentTab();
        bar->repaint();
    }
    state.SetItemsProcessed(state.iterations() * tabs);
}
BENCHMARK(BM_SwitchTab)->Arg(20)->Arg(200)->MinWarmUpTime(0.3)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_AddTab(benchmark::State &state)
{
    const int tabs = int(state.range(0));
    auto bar = strip(tabs);
    int count = tabs;
    for (auto _ : state) {
        if (count == 2 * tabs) {
            state.PauseTiming();
            bar = strip(tabs);
            count = tabs;
            state.ResumeTiming();
        }
        bar->addTab(QStringLiteral("Added %1").arg(count++));
        bar->repaint();
    }
    state.SetItemsProcessed(state.iterations() * tabs);
}
BENCHMARK(BM_AddTab)->Arg(20)->Arg(200)->MinWarmUpTime(0.3)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
