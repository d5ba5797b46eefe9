// The Hierarchy Model Editor opened on 100 and 1,000 models of five units
// each, nested in chains of depth ten (the containment rebuild walks every
// pair of models); the device model editor's catalogue search over 1,000
// and 10,000 sibling variables that each nest one more, where a search
// restarting at every nested variable revisits the later siblings; the
// Antenna Model Editor's ">>" of 50 and 500 models that all duplicate the
// scenario's, added as new. Ten times the input should take at most
// fifteen times as long.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SAntennaModelHandler.h"
#include "Wizards/SAntennaModelWizard.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SHierarchyModelWizard.h"
#include "Wizards/SPlatformLibrary.h"
#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QDomDocument>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

void modelEditorsBenchPlatforms(int count)
{
    QList<SPlatform *> &library = SPlatformLibrary::instance()->platformList();
    SPlatformLibrary::deletePlatforms(library);
    for (int m = 0; m < count; ++m) {
        auto *p = new SPlatform;
        p->name = QStringLiteral("Bench-%1").arg(m);
        // Each model holds the next one of its chain of ten, and four devices.
        const bool chainEnd = m % 10 == 9 || m + 1 == count;
        for (int u = 0; u < 5; ++u) {
            auto *unit = new SPlatformUnit;
            unit->name = u == 0 && !chainEnd ? QStringLiteral("Bench-%1").arg(m + 1) : QStringLiteral("Device-%1").arg(u);
            unit->pop = QStringLiteral("1");
            unit->dist = QStringLiteral("Random");
            p->units.append(unit);
        }
        library.append(p);
    }
}

void BM_HierarchyEditorOpen(benchmark::State &state)
{
    benchLibraryApplication();
    SMessageBox::setUnattended(true);
    modelEditorsBenchPlatforms(int(state.range(0)));
    SHierarchyModelWizard::setRunner([](SHierarchyModelWizard &) {});
    for (auto _ : state) {
        SHierarchyModelWizard editor(nullptr);
        benchmark::DoNotOptimize(editor.workingList().size());
    }
    SHierarchyModelWizard::setRunner({});
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HierarchyEditorOpen)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CatalogueSearch(benchmark::State &state)
{
    benchLibraryApplication();
    QString text = QStringLiteral("<root><category name=\"C\">");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("<variable key=\"K%1\" type=\"Array\"><variable key=\"N%1\"/></variable>").arg(i);
    text += QStringLiteral("</category></root>");
    QDomDocument doc;
    doc.setContent(text);
    const QDomElement first = doc.documentElement().firstChildElement().firstChildElement();
    for (auto _ : state) {
        SDeviceModelLookup hit;
        benchmark::DoNotOptimize(SDeviceModelWizardCls::findParameterInCatalogue(first, QStringLiteral("absent"), hit));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CatalogueSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// A current scenario holding antenna models "Ant-0" .. "Ant-<n-1>", and a
// model file of the same names: every model ">>" moves is a duplicate.
void BM_AntennaMoveAllRight(benchmark::State &state)
{
    benchLoaderApplication();
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bench.antenna-models"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        for (int m = 0; m < count; ++m)
            out.write("ANTENNA-MODEL-NAME Ant-" + QByteArray::number(m) +
                      "\nANTENNA-MODEL OMNIDIRECTIONAL\nANTENNA-GAIN 1.0\n\n");
    }
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    auto *held = new SAntennaModelHandler(QString());
    for (int m = 0; m < count; ++m) {
        auto *model = new SAntennaModel;
        model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("Ant-%1").arg(m));
        model->addVariable(QStringLiteral("ANTENNA-MODEL"), QStringLiteral("OMNIDIRECTIONAL"));
        held->addModel(model);
    }
    scenario->setAntennaModelHandler(held);
    SMessageBox::setResponder([](QMessageBox &box) {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == QLatin1String("Add All As New Model"))
                button->click();
        return -1;
    });
    qsizetype moved = 0;
    for (auto _ : state) {
        // Only ">>" is timed: the editor is opened and closed around it.
        state.PauseTiming();
        auto editor = std::make_unique<SAntennaModelWizard>();
        QTimer::singleShot(0, editor.get(), [&] {
            state.ResumeTiming();
            editor->slotOnMoveAllRight();
            state.PauseTiming();
            moved = editor->scenarioModels().size();
            editor->reject();
        });
        editor->execWithFile(file);
        editor.reset();
        state.ResumeTiming();
    }
    SMessageBox::setResponder({});
    if (moved != 2 * count)
        state.SkipWithError("\">>\" did not add every duplicate as a new model");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AntennaMoveAllRight)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
