// An inline array of ten-field elements: the count raised from 20 to 200
// and from 200 to 2,000 (the rows of the old elements dropped, those of the
// new ones made), against a baseline that makes the same rows through the
// table's factory alone. Ten times the count should take at most fifteen
// times as long, and the array at most twice the baseline.

#include "PropertyDialog/CatalogueBench.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Measures how the property dialog copes when an embedded array grows tenfold. A small catalogue
// with one array of kFields text fields is written first; ArrayFixture then opens the dialog on a
// node of that type and digs out the array's editor and table. One benchmark changes the count
// through the editor, the other inserts the same number of rows straight into the table. Both undo
// their work with the timer paused, so each timed pass starts from the same state.
constexpr int kFields = 10;

void arrayWriteCatalogue(const QString &home)
{
    const QString settings = home + QStringLiteral("/gui/settings/");
    KelioBench::writeFile(settings + QStringLiteral("master.xml"),
                          "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    QByteArray xml = "<root><category name=\"Inline\" propertytype=\"Inline\">"
                     "<variable key=\"ENTRIES\" type=\"Array\" embeddedarray=\"true\" name=\"Entries\" default=\"0\">";
    // Gives the keys ENTRY-0 to ENTRY-9, each with its own number as default, so one array element
    // takes ten table rows.
    for (int i = 0; i < kFields; ++i)
        xml += "<variable key=\"ENTRY-" + QByteArray::number(i) + "\" type=\"Text\" name=\"Entry "
               + QByteArray::number(i) + "\" default=\"" + QByteArray::number(i) + "\"/>";
    xml += "</variable><variable key=\"TAIL\" type=\"Text\" name=\"Tail\" default=\"t\"/></category></root>";
    KelioBench::writeFile(settings + QStringLiteral("components/inline.cmp"), xml);
}

struct ArrayFixture
{
    ArrayFixture()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        node = new SNode3D(1);
        node->setPropertyType(QStringLiteral("Inline"));
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Inline"));
        dialog->setComponent(node);
        dialog->page()->ensureAllTables();
        // first() needs a non-empty list, so the key here must match the one written into the
        // catalogue.
        array = dialog->page()->variablesOfKey(QStringLiteral("ENTRIES"))->first();
        // The cast yields null for any other kind of editor; table is then null too, and the
        // benchmarks test that before they use either.
        editor = qobject_cast<SSDArrayTagPropEditor *>(array->editor());
        table = editor ? editor->table() : nullptr;
    }
    ~ArrayFixture()
    {
        // Shrinks the array to nothing while the node is still attached to the dialog.
        if (editor)
            editor->setValue(QStringLiteral("0"));
        // The dialog comes from the registry and is not deleted here, so it has to let go of the
        // node before the node is deleted below.
        dialog->setComponent(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
        delete node;
    }
    // The editors of dropped rows go with the next event loop turn.
    static void dropDeletedEditors() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    S3DVisualizerScenario *scenario = nullptr;
    // Never added to the scenario, so the fixture deletes it itself.
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = nullptr;
    SVariable *array = nullptr;
    SSDArrayTagPropEditor *editor = nullptr;
    SSDCustomTableWidgetPropEditor *table = nullptr;
};

// The count raised tenfold; set back outside the timing.
void BM_InlineArrayCount(benchmark::State &state)
{
    const int from = int(state.range(0));
    const int to = from * 10;
    ArrayFixture fixture;
    if (!fixture.table) {
        state.SkipWithError("no inline array editor");
        return;
    }
    const QString fromText = QString::number(from);
    const QString toText = QString::number(to);
    // Brings the array to its starting count before the loop, so the first timed pass grows from
    // the same size as the later ones.
    fixture.editor->setValue(fromText);
    for (auto _ : state) {
        fixture.editor->setValue(toText);
        state.PauseTiming();
        // For Arg(20) the count goes to 200, which must give 200 * 10 = 2,000 element rows.
        // Without this check a run that made no rows would look very fast.
        if (fixture.editor->elementRowCount() != to * kFields)
            state.SkipWithError("rows not made");
        // Without going back to the smaller count, the next timed setValue() would find the array
        // already at its target size.
        fixture.editor->setValue(fromText);
        ArrayFixture::dropDeletedEditors();
        state.ResumeTiming();
    }
    state.SetComplexityN(to);
}
BENCHMARK(BM_InlineArrayCount)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

// The same element rows made by the factory alone, the variables already
// there.
void BM_InlineArrayFactoryBaseline(benchmark::State &state)
{
    // Same factor of ten as in BM_InlineArrayCount, so equal arguments of the two benchmarks stand
    // for equal element counts.
    const int to = int(state.range(0)) * 10;
    ArrayFixture fixture;
    if (!fixture.table) {
        state.SkipWithError("no inline array editor");
        return;
    }
    SSDCustomTableWidgetPropEditor *table = fixture.table;
    fixture.editor->setValue(QString::number(to));
    // Copies the list of pointers, not the variables. The editor has just created them for the
    // full count, and the loop reuses them in every pass.
    const QList<SVariable *> elements = *fixture.array->arrayElements();
    table->removeArrayElementRows(fixture.array);
    ArrayFixture::dropDeletedEditors();
    for (auto _ : state) {
        // Element rows start directly below the array's own row; position then moves down one row
        // per element.
        int position = table->rowOf(fixture.array) + 1;
        table->beginRowInsertion();
        // All rows are inserted in one call and filled afterwards, so the model grows once instead
        // of once per element.
        table->model()->insertRows(position, int(elements.size()));
        for (SVariable *element : elements)
            table->createEditor(element, position++);
        table->endRowInsertion();
        state.PauseTiming();
        // The two extra rows are the array's own and TAIL: 200 elements give 200 * 10 + 2 = 2,002.
        if (table->rowCount() != to * kFields + 2)
            state.SkipWithError("rows not made");
        table->removeArrayElementRows(fixture.array);
        ArrayFixture::dropDeletedEditors();
        state.ResumeTiming();
    }
    state.SetComplexityN(to);
}
BENCHMARK(BM_InlineArrayFactoryBaseline)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return KelioBench::runWithCatalogue(argc, argv, arrayWriteCatalogue);
}
