// The packet sniffer's node list: a refresh plus a row search on 1,000 and
// 10,000 devices, against a same-run loop building the same texts. Ten
// times the devices should take at most fifteen times as long, and the
// refresh and search at most three times the loop.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SEmulationPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

struct SnifferFixture
{
    explicit SnifferFixture(int count)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int i = 0; i < count; ++i) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            last = device->id();
        }
    }
    ~SnifferFixture() { SVisualizerApp::instance()->removeScenario(scenario); }

    S3DVisualizerScenario *scenario = nullptr;
    int last = 0;
};

void BM_SnifferRefreshAndFind(benchmark::State &state)
{
    const int count = int(state.range(0));
    SnifferFixture fixture(count);
    SKelioCustomNodeListModel model;
    const QString wanted = QStringLiteral("%1 [").arg(fixture.last);
    for (auto _ : state) {
        model.refresh();
        // The last device: the search goes through every row.
        if (model.findRow(wanted) != count + 1) {
            state.SkipWithError("row not found");
            break;
        }
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_SnifferRefreshAndFind)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_RowTextBaseline(benchmark::State &state)
{
    const int count = int(state.range(0));
    SnifferFixture fixture(count);
    const QString wanted = QStringLiteral("%1 [").arg(fixture.last);
    for (auto _ : state) {
        int found = -1;
        int row = 2;
        for (SAbstractComponent *c : fixture.scenario->componentsOfType(SComponentKind::Device)) {
            if (QStringLiteral("%1 [%2]").arg(c->id()).arg(c->name()).startsWith(wanted)) {
                found = row;
                break;
            }
            ++row;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_RowTextBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
