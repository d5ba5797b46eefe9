// One edit in the Array Editor with every index of a 100- and a 1,000-index
// array selected, then Apply. Ten times the indices should take at most
// fifteen times as long.

#include "PropertyDialog/CatalogueBench.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

// QUEUE-SIZE is the member that gets edited, and its default of 100 differs from the 250 written
// later, so an index the edit missed can be told apart. QUEUE-NAME is a second member that the
// benchmark leaves alone.
void fanoutWriteCatalogue(const QString &home)
{
    const QString settings = home + QStringLiteral("/gui/settings/");
    KelioBench::writeFile(settings + QStringLiteral("master.xml"),
                "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    KelioBench::writeFile(settings + QStringLiteral("components/fanout.cmp"),
                "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
                "<variable key=\"DUMMY-NUM-QUEUES\" type=\"Array\" name=\"Number of Queues\" default=\"1\">"
                "<variable key=\"QUEUE-SIZE\" type=\"Text\" name=\"Queue Size\" default=\"100\"/>"
                "<variable key=\"QUEUE-NAME\" type=\"Text\" name=\"Queue Name\" default=\"q\"/>"
                "</variable></category></root>");
}

// Only the edit and Apply are timed. Opening the array and selecting its indices happen with the
// clock stopped, and each round gets a new scenario, so no round finds the value already written
// by the one before.
void BM_ArrayFanoutApply(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SConfigGlobal *level = scenario->configGlobal();
        SSDPropertyDialog *dialog =
            SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
        dialog->setComponent(level);
        SVariable *size = dialog->page()->variablesOfKey(QStringLiteral("DUMMY-NUM-QUEUES"))->first();
        SSDArrayPropertyEditor *editor = SSDArrayPropertyEditor::instance(dialog);
        // No queue values are added to the level first. The array gets its length from count
        // alone, and its parameter and element from the dialog's page.
        editor->prepareArray(count, size->element(), size);
        // The selection has to stand before the edit is made, since the one change below is meant
        // for every selected index.
        editor->indexList()->selectAll();
        SSDArrayPropertyDialogWidget *page = editor->currentPage();
        SVariable *queueSize = page->variablesOfKey(QStringLiteral("QUEUE-SIZE"))->first();
        state.ResumeTiming();

        // The entry carries index 0 although all indices are selected. Spreading it to the others
        // is the work being measured, together with writing them on Apply.
        page->valueChanged(queueSize, new SModVariableEntry(QStringLiteral("QUEUE-SIZE"), QStringLiteral("250"), 0));
        if (!editor->slotApplyClicked())
            state.SkipWithError("Apply refused");

        state.PauseTiming();
        QString value;
        // The last index, 99 or 999, is read as a sample because it lies furthest from the entry's
        // own index 0. It can hold 250 only if the edit went beyond the first index.
        if (!level->getVariable(QStringLiteral("QUEUE-SIZE"), count - 1, value) || value != QLatin1String("250"))
            state.SkipWithError("not every index was written");
        // Page and dialog are detached while the scenario is still there, so that neither keeps
        // this round's level once it is removed.
        page->setComponent(nullptr);
        dialog->setComponent(nullptr);
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    // N is the number of selected indices, the quantity the fitted growth is about.
    state.SetComplexityN(count);
}
BENCHMARK(BM_ArrayFanoutApply)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return KelioBench::runWithCatalogue(argc, argv, fanoutWriteCatalogue);
}
