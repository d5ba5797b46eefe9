// The drawn objects' filter question: 1,000,000 isFilterEnabled calls over
// the filters of 50 pages of 20 buttons with 20 items each, against a bare
// QHash<QString, bool> look-up of the same keys. The pane answers from an
// index, never by walking its widgets.
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QStringList>

#include <memory>

namespace {

constexpr int kPages = 50;
constexpr int kButtons = 20;
constexpr int kItems = 20;
constexpr int kCalls = 1000000;

QStringList filterTexts()
{
    QStringList texts;
    texts.reserve(kPages * kButtons * kItems);
    for (int p = 0; p < kPages; ++p)
        for (int b = 0; b < kButtons; ++b)
            for (int i = 0; i < kItems; ++i)
                texts.append(QStringLiteral("Page %1|Button %2|%3").arg(p).arg(b).arg(i));
    return texts;
}

// Every seventh key, so that consecutive calls do not share a page.
QStringList askedKeys(const QStringList &texts)
{
    QStringList keys;
    keys.reserve(kCalls);
    for (int n = 0; n < kCalls; ++n)
        keys.append(texts.at((qsizetype(n) * 7) % texts.size()));
    return keys;
}

void BM_PanelIsFilterEnabled(benchmark::State &state)
{
    const QStringList texts = filterTexts();
    auto panel = std::make_unique<SRightAnimationFilterWidget>();
    for (qsizetype n = 0; n < texts.size(); ++n)
        panel->addDynamicFilter(texts.at(n), QString(), n % 3 != 0);
    const QStringList keys = askedKeys(texts);
    for (auto _ : state) {
        int on = 0;
        for (const QString &key : keys)
            on += panel->isFilterEnabled(key) ? 1 : 0;
        benchmark::DoNotOptimize(on);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PanelIsFilterEnabled)->Unit(benchmark::kMillisecond);

void BM_PlainHashLookup(benchmark::State &state)
{
    const QStringList texts = filterTexts();
    QHash<QString, bool> states;
    for (qsizetype n = 0; n < texts.size(); ++n)
        states.insert(texts.at(n), n % 3 != 0);
    const QStringList keys = askedKeys(texts);
    for (auto _ : state) {
        int on = 0;
        for (const QString &key : keys)
            on += states.value(key, true) ? 1 : 0;
        benchmark::DoNotOptimize(on);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PlainHashLookup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
