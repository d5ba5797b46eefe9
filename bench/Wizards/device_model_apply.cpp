// The Device Model Editor's Apply after one model changed, with the library
// read from 20 and from 200 files of ten models (50 lines each), beside the
// library's own write of the same change. Ten times the files should take
// at most fifteen times as long, and the larger Apply at most twice the
// library's write: Apply rebuilds the records and rewrites the changed
// file only.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SRouterModelLibrary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A folder of "libraries/set<k>/f<n>.device-models" files, ten models each.
struct ApplyBenchTree
{
    QTemporaryDir install;
    explicit ApplyBenchTree(int files)
    {
        for (int f = 0; f < files; ++f) {
            const QString folder = install.filePath(QStringLiteral("libraries/set%1").arg(f % 7));
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/f%1.device-models").arg(f));
            file.open(QIODevice::WriteOnly);
            QByteArray text;
            for (int m = 0; m < 10; ++m) {
                text += "ROUTER-MODEL model-" + QByteArray::number(f) + "-" + QByteArray::number(m) + "\n#%TYPE DEVICE\n";
                for (int l = 0; l < 48; ++l)
                    text += "PARAMETER-" + QByteArray::number(l) + "[" + QByteArray::number(l % 3) + "] value " +
                            QByteArray::number(l) + "\n";
                text += "\n";
            }
            file.write(text);
        }
        QDir().mkpath(install.filePath(QStringLiteral("gui/devices")));
    }

    // Reads the tree as the installation, then gives the stage back its
    // place: the tree's files are then written where they are.
    void loadInto(SRouterModelLibrary &library) const
    {
        const QByteArray stage = qgetenv("KELIO_HOME");
        qputenv("KELIO_HOME", QFile::encodeName(install.path()));
        library.load();
        qputenv("KELIO_HOME", stage);
    }
};

// The value the changed entry takes in an iteration: never the one before.
QString applyBenchValue(qint64 iteration)
{
    return QStringLiteral("changed-%1").arg(iteration);
}

void BM_DeviceModelApply(benchmark::State &state)
{
    ApplyBenchTree tree(int(state.range(0)));
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    const QByteArray stage = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(tree.install.path()));
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    qputenv("KELIO_HOME", stage);
    const qsizetype models = library->models().size();

    bool applied = true;
    SDeviceModelWizardCls::setRunner([&](SDeviceModelWizardCls &editor) {
        qint64 iteration = 0;
        for (auto _ : state) {
            editor.models().at(0)->setVariable(
                new SModVariableEntry(QStringLiteral("PARAMETER-1"), applyBenchValue(++iteration), 1));
            applied = editor.onApplyClicked() && applied;
        }
    });
    { SDeviceModelWizardCls editor(nullptr); }
    SDeviceModelWizardCls::setRunner({});
    if (!applied || library->models().size() != models)
        state.SkipWithError("Apply failed or lost models");
    state.SetComplexityN(state.range(0));
    state.counters["models"] = double(models);
}
BENCHMARK(BM_DeviceModelApply)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: the library alone writes the same one-model change.
void BM_DeviceModelLibraryWrite(benchmark::State &state)
{
    ApplyBenchTree tree(int(state.range(0)));
    SRouterModelLibrary library;
    tree.loadInto(library);
    SRouterModel *changed = library.models().at(0);
    qint64 iteration = 0;
    bool written = true;
    for (auto _ : state) {
        changed->setVariable(new SModVariableEntry(QStringLiteral("PARAMETER-1"), applyBenchValue(++iteration), 1));
        written = library.writeModel() && written;
    }
    if (!written)
        state.SkipWithError("the library's write failed");
}
BENCHMARK(BM_DeviceModelLibraryWrite)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", QByteArray(KELIO_STAGE_DIR));
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    SMessageBox::setUnattendedSink([](const QString &, const QString &) {});
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
