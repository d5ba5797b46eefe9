// The Array Editor on 100 and 1,000 channels: open, select the last index,
// duplicate it, Apply. Ten times the channels should take at most fifteen
// times as long.

#include "PropertyDialog/CatalogueBench.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Pages/SSDArrayPropertyDialogWidget.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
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

// The array's key, its two member keys and the property type ScenarioLevel are looked up again by
// their exact text in the benchmark below, so a rename here has to be made there too. One index of
// the array holds a name and a frequency.
void arrayEditorWriteCatalogue(const QString &home)
{
    // The literal brings the leading slash, so home is passed without one at its end.
    const QString settings = home + QStringLiteral("/gui/settings/");
    KelioBench::writeFile(settings + QStringLiteral("master.xml"),
                     "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    KelioBench::writeFile(settings + QStringLiteral("components/channels.cmp"),
                     "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
                     "<variable key=\"DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY\" type=\"Array\" "
                     "name=\"Number of Channels\" default=\"1\" indexname=\"Channel\">"
                     "<variable key=\"PROPAGATION-CHANNEL-NAME\" type=\"Text\" name=\"Propagation Channel Name\" "
                     "default=\"channel[array_index]\"/>"
                     "<variable key=\"PROPAGATION-CHANNEL-FREQUENCY\" type=\"Text\" "
                     "name=\"Propagation Channel Frequency\" default=\"2400000000\"/>"
                     "</variable></category></root>");
}

// Every round builds its own scenario while the clock is stopped, because Apply grows the array
// from count to count + 1 and a second round on the same level would start from a larger one. Only
// opening the array, selecting, duplicating and applying are timed.
void BM_ArrayEditorDuplicateLast(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SConfigGlobal *level = scenario->configGlobal();
        // Values are distinct per index: with 100 channels the names run from c0 to c99 and the
        // frequencies from 2400000000 to 2400000099. The name is what later shows which index was
        // copied.
        for (int i = 0; i < count; ++i) {
            level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), QString::number(2400000000LL + i), i);
            level->addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("c%1").arg(i), i);
        }
        // Some listened frequencies, as an old scenario leaves them.
        for (int i = 0; i < count; i += 10)
            level->addVariable(QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"),
                               QString::number(2400000000LL + i), i / 10);
        SSDPropertyDialog *dialog =
            SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
        dialog->setComponent(level);
        // Calling first() relies on the catalogue having declared this key, as the list would
        // otherwise have no element to return.
        SVariable *size =
            dialog->page()->variablesOfKey(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"))->first();
        SSDArrayPropertyEditor *editor = SSDArrayPropertyEditor::instance(dialog);
        state.ResumeTiming();

        editor->prepareArray(count, size->element(), size);
        // Rows count from 0, so the last of 100 channels is row 99. The copy is expected one place
        // after it, at index 100.
        editor->indexList()->setCurrentRow(count - 1);
        editor->slotDuplicateIndexClicked();
        if (!editor->slotApplyClicked())
            state.SkipWithError("Apply refused");

        state.PauseTiming();
        QString value;
        // For 100 channels this asks for the name c99-copy at index 100 and an applied size of
        // 101. It runs with the clock stopped, so the check adds nothing to the result.
        if (!level->getVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), count, value)
            || value != QStringLiteral("c%1-copy").arg(count - 1) || editor->appliedSize() != count + 1)
            state.SkipWithError("the duplicate was not applied");
        // The editor's page and the dialog let go of the level before its scenario is removed, so
        // neither is still bound to it when the next round starts.
        editor->currentPage()->setComponent(nullptr);
        dialog->setComponent(nullptr);
        app->removeScenario(scenario);
        state.ResumeTiming();
    }
    // Complexity() fits its growth curve over this N, so it has to be the channel count and not
    // the number of rounds.
    state.SetComplexityN(count);
}
BENCHMARK(BM_ArrayEditorDuplicateLast)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return KelioBench::runWithCatalogue(argc, argv, arrayEditorWriteCatalogue);
}
