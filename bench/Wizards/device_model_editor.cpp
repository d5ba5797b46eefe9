// The Device Model Editor opened on 200 and 2,000 models (the table filled,
// the first model shown) and a model of 50 and 500 parameters shown (each
// parameter looked up in its type's dialog). Ten times the input should
// take at most fifteen times as long.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SRouterModelLibrary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A scenario whose library holds the models, made current.
S3DVisualizerScenario *deviceEditorBenchScenario(int models, int parameters)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    // Scenarios left by an earlier run go first; last() is asked afresh each time because the list
    // shrinks with every removal.
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    // Clearing the list would only drop the pointers, so the models are deleted first. Afterwards
    // the library holds just the blocks read below.
    qDeleteAll(library->models());
    library->models().clear();
    for (int m = 0; m < models; ++m) {
        QStringList block{QStringLiteral("ROUTER-MODEL[0] Bench-%1").arg(m), QStringLiteral("#%TYPE[0] DEVICE"),
                          QStringLiteral("HOSTNAME[0] Bench-%1").arg(m)};
        // Even p gives a distinct unknown key at index 0, odd p the same routing key at index p.
        // Five parameters thus make three unknown entries and two routing entries, at indices 1
        // and 3.
        for (int p = 0; p < parameters; ++p)
            block.append(p % 2 ? QStringLiteral("ROUTING-PROTOCOL[%1] RIP").arg(p)
                               : QStringLiteral("BENCH-UNKNOWN-%1[0] x").arg(p));
        library->readModelBlock(block, QStringLiteral("bench.device-models"));
    }
    return scenario;
}

void BM_DeviceEditorOpen(benchmark::State &state)
{
    deviceEditorBenchScenario(int(state.range(0)), 5);
    // The empty runner returns at once, so a pass measures the editor being built and destroyed
    // and nothing in between.
    SDeviceModelWizardCls::setRunner([](SDeviceModelWizardCls &) {});
    for (auto _ : state) {
        SDeviceModelWizardCls editor(nullptr);
        benchmark::DoNotOptimize(editor.models().size());
    }
    SDeviceModelWizardCls::setRunner({});
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeviceEditorOpen)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DeviceEditorShowModel(benchmark::State &state)
{
    deviceEditorBenchScenario(1, int(state.range(0)));
    // The timing loop runs inside the runner, while the editor is open, so opening it is not
    // measured. The same model, row 0, is shown in every pass.
    SDeviceModelWizardCls::setRunner([&state](SDeviceModelWizardCls &editor) {
        for (auto _ : state)
            editor.slotOnExistingModelSelected(0, 0);
    });
    { SDeviceModelWizardCls editor(nullptr); }
    // The runner holds a reference to state, which ends with this benchmark, so it must not stay
    // set.
    SDeviceModelWizardCls::setRunner({});
    // N is the number of parameters here, but the number of models in the opening benchmark;
    // Complexity() fits the growth over it.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeviceEditorShowModel)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be set before QApplication is constructed, which is when Qt picks its
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", QByteArray(KELIO_STAGE_DIR));
    // Declared before app, so the temporary home is removed only after the application object is
    // destroyed.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // Must follow the loading of the XML files: it builds the catalogue's dialogs, in which a
    // shown model's parameters are looked up.
    SDomDocumentHolder::instance()->slotLoadingFinished();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
