// The Table View over 1,000 and 10,000 devices in a ring of links (two
// interfaces each): a table rebuilt and every cell read through the view's
// model, beside a plain loop reading the same named properties; and the
// selection of every other device mirrored from the canvas into the table
// and back. Ten times the devices should take at most fifteen times as
// long, and a table at most three times the plain loop.

#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Designer/SSDCustomTableWidgetTableView.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using Tab = SSDCustomTabWidgetTableView::Tab;

// One scenario per size, made once: building 10,000 linked devices costs
// more than everything measured here.
struct Ring
{
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;
    QList<SNode3D *> devices;

    explicit Ring(int n)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        root->setSplitView(&window);
        root->createScene();
        scenario->setCurrentHierarchy(root);
        scenario->guiStates()->setRunState(1);
        S3DScene *scene = root->scene();
        for (int i = 0; i < n; ++i)
            devices.append(scene->placeNode(-4900 + (i % 100) * 98, -4900 + (i / 100 % 100) * 98, 0, true, -1));
        for (int i = 0; i < n; ++i)
            scene->createLink(devices.at(i), devices.at((i + 1) % n), false);
    }
};

Ring &ringOf(int n)
{
    static std::map<int, std::unique_ptr<Ring>> rings;
    std::unique_ptr<Ring> &ring = rings[n];
    if (!ring)
        ring = std::make_unique<Ring>(n);
    SVisualizerApp *app = SVisualizerApp::instance();
    app->setCurrentIndex(app->indexOfScenario(ring->scenario));
    return *ring;
}

void checkInterfaces(benchmark::State &state, const Ring &ring)
{
    if (ring.scenario->componentsOfType(SComponentKind::Interface).size() != 2 * ring.devices.size())
        state.SkipWithError("not two interfaces per device");
}

// A fresh Table View on the tab, its table rebuilt, every cell read.
void BM_TableRebuildAndRead(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int tab = int(state.range(1));
    Ring &ring = ringOf(n);
    checkInterfaces(state, ring);
    qint64 cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tabs = std::make_unique<SSDCustomTabWidgetTableView>();
        tabs->setCurrentIndex(tab);
        tabs->scheduleRefresh();
        state.ResumeTiming();
        tabs->slotRefreshView();
        QAbstractItemModel *model = tabs->table(tab)->model();
        const int rows = model->rowCount();
        const int columns = model->columnCount();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                QVariant value = model->index(row, column).data();
                benchmark::DoNotOptimize(value);
            }
        cells = qint64(rows) * columns;
        state.PauseTiming();
        tabs.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(cells);
    state.SetComplexityN(n);
}
BENCHMARK(BM_TableRebuildAndRead)
    ->Args({1000, Tab::NodesTab})
    ->Args({10000, Tab::NodesTab})
    ->Args({1000, Tab::InterfacesTab})
    ->Args({10000, Tab::InterfacesTab})
    ->Unit(benchmark::kMillisecond);

// The same components and named properties, read in a plain loop.
void BM_PlainPropertyLoop(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int tab = int(state.range(1));
    Ring &ring = ringOf(n);
    checkInterfaces(state, ring);
    SSDCustomTabWidgetTableView tabs;
    const SSDCustomTableWidgetTableModel *model = tabs.table(tab)->tableModel();
    const QList<SComponentKind> types = model->componentTypes();
    const QList<QByteArray> names = model->propertyNames();
    for (auto _ : state) {
        for (SComponentKind type : types)
            for (SAbstractComponent *component : ring.scenario->componentsOfType(type))
                for (const QByteArray &name : names) {
                    QVariant value = component->property(name.constData());
                    benchmark::DoNotOptimize(value);
                }
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_PlainPropertyLoop)
    ->Args({1000, Tab::NodesTab})
    ->Args({10000, Tab::NodesTab})
    ->Args({1000, Tab::InterfacesTab})
    ->Args({10000, Tab::InterfacesTab})
    ->Unit(benchmark::kMillisecond);

// Every other device selected (n / 2 of them, none next to another in the
// table), made the canvas selection.
struct MirrorSetup
{
    Ring &ring;
    SSDCustomTabWidgetTableView tabs;
    SSDCustomTableWidgetTableView *table = nullptr;

    explicit MirrorSetup(int selectedCount)
        : ring(ringOf(2 * selectedCount))
    {
        tabs.scheduleRefresh();
        tabs.slotRefreshView();
        table = tabs.table(Tab::NodesTab);
        QList<SAbstractComponent *> chosen;
        for (int i = 0; i < ring.devices.size(); i += 2)
            chosen.append(ring.devices.at(i));
        ring.scenario->selectComponents(chosen);
    }
};

// From the canvas into the table.
void BM_MirrorCanvasToTable(benchmark::State &state)
{
    const int selectedCount = int(state.range(0));
    MirrorSetup setup(selectedCount);
    for (auto _ : state)
        setup.table->syncSelectionFromScene();
    if (setup.table->selectionModel()->selectedRows().size() != selectedCount)
        state.SkipWithError("the table did not follow the canvas");
    state.SetComplexityN(selectedCount);
}
BENCHMARK(BM_MirrorCanvasToTable)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// From the table back to the canvas: the table's own handler hands its
// rows to the canvas, which then holds the same selection again.
void BM_MirrorTableToCanvas(benchmark::State &state)
{
    const int selectedCount = int(state.range(0));
    MirrorSetup setup(selectedCount);
    setup.table->syncSelectionFromScene();
    for (auto _ : state)
        setup.table->slotItemSelected();
    QList<SAbstractComponent *> onCanvas;
    setup.ring.scenario->selectedComponents(onCanvas);
    if (onCanvas.size() != selectedCount)
        state.SkipWithError("the canvas did not follow the table");
    state.SetComplexityN(selectedCount);
}
BENCHMARK(BM_MirrorTableToCanvas)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
