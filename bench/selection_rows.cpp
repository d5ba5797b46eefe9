// A selection whose option carries 50, then 500 parameters: the option
// chosen (its rows inserted), folded and unfolded, against a baseline that
// inserts the same rows through the table's factory alone. The selection
// should take at most three times the baseline, and ten times the rows at
// most fifteen times as long.

#include "PropertyDialog/CatalogueBench.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a category with two top-level variables: the selection MANY-SWITCH, which starts at NONE,
// and TAIL after it. The option MANY carries count text parameters, so the table has 2 rows at
// first and count + 2 once MANY is chosen. The property type, such as Rows50, is what RowsFixture
// asks the registry for.
QByteArray rowsCategory(int count)
{
    QByteArray xml = "<root><category name=\"Rows " + QByteArray::number(count) + "\" propertytype=\"Rows"
                     + QByteArray::number(count) + "\">"
                     "<variable key=\"MANY-SWITCH\" type=\"Selection\" name=\"Many Switch\" default=\"NONE\">"
                     "<option name=\"None\" value=\"NONE\"/><option name=\"Many\" value=\"MANY\">";
    for (int i = 0; i < count; ++i)
        xml += "<variable key=\"MANY-" + QByteArray::number(i) + "\" type=\"Text\" name=\"Many "
               + QByteArray::number(i) + "\" default=\"" + QByteArray::number(i) + "\"/>";
    xml += "</option></variable><variable key=\"TAIL\" type=\"Text\" name=\"Tail\" default=\"t\"/>"
           "</category></root>";
    return xml;
}

// Writes one component file per benchmarked size, rows50.cmp and rows500.cmp. A new size in the
// BENCHMARK lines needs an entry here too, or its fixture finds no category.
void rowsWriteCatalogue(const QString &home)
{
    const QString settings = home + QStringLiteral("/gui/settings/");
    KelioBench::writeFile(settings + QStringLiteral("master.xml"), "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>");
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    for (int count : {50, 500})
        KelioBench::writeFile(settings + QStringLiteral("components/rows%1.cmp").arg(count), rowsCategory(count));
}

// Binds a node to the dialog of the given size and picks out the selection, its editor, its table
// and the parameters under MANY. The node belongs to the fixture, while the dialog comes from the
// registry and is not deleted here. The table stays null when the editor is not a combo box
// editor, so each benchmark tests it before use.
struct RowsFixture
{
    explicit RowsFixture(int count)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        node = new SNode3D(1);
        node->setPropertyType(QStringLiteral("Rows%1").arg(count));
        dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Rows%1").arg(count));
        dialog->setComponent(node);
        // Asked for before the look-ups below, which take the editor and its table from the page.
        dialog->page()->ensureAllTables();
        selection = dialog->page()->variablesOfKey(QStringLiteral("MANY-SWITCH"))->first();
        editor = qobject_cast<SSDCustomComboBoxPropEditor *>(selection->editor());
        table = editor ? editor->table() : nullptr;
        for (const SVariableOption *option : *selection->options())
            if (option->value == QLatin1String("MANY")) {
                // The options are read as const, but removeOptionRows is later given this one
                // through a non-const pointer. The children are a copy of the list of pointers,
                // not of the variables.
                many = const_cast<SVariableOption *>(option);
                children = *option->dependents;
            }
    }
    ~RowsFixture()
    {
        // The dialog must let go of the node before it is deleted, or it would keep a dangling
        // pointer.
        dialog->setComponent(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
        delete node;
    }

    S3DVisualizerScenario *scenario = nullptr;
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = nullptr;
    SVariable *selection = nullptr;
    SSDCustomComboBoxPropEditor *editor = nullptr;
    SSDCustomTableWidgetPropEditor *table = nullptr;
    SVariableOption *many = nullptr;
    QList<SVariable *> children;
};

// The option chosen, folded and unfolded, then set back outside the timing.
void BM_SelectionRows(benchmark::State &state)
{
    const int count = int(state.range(0));
    RowsFixture fixture(count);
    if (!fixture.table) {
        state.SkipWithError("no selection editor");
        return;
    }
    QComboBox *combo = fixture.editor->comboBox();
    const int many = combo->findText(QStringLiteral("Many"));
    const int none = combo->findText(QStringLiteral("None"));
    for (auto _ : state) {
        // A combo box signals a change only when the index differs, so each iteration has to start
        // from None for the rows to be inserted.
        combo->setCurrentIndex(many);
        // The same call toggles: the first folds the rows and the second unfolds them, which is
        // why the check below expects the expanded state.
        fixture.editor->slotExpandButtonClicked(true);
        fixture.editor->slotExpandButtonClicked(true);
        state.PauseTiming();
        // The two extra rows are the selection itself and TAIL, so 50 parameters give 52 rows.
        // Folded rows would still count, hence the separate test of isExpanded.
        if (fixture.table->rowCount() != count + 2 || !fixture.editor->isExpanded())
            state.SkipWithError("rows not inserted");
        combo->setCurrentIndex(none);
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_SelectionRows)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// Folding and unfolding alone, the rows already in.
void BM_SelectionFold(benchmark::State &state)
{
    const int count = int(state.range(0));
    RowsFixture fixture(count);
    if (!fixture.table) {
        state.SkipWithError("no selection editor");
        return;
    }
    QComboBox *combo = fixture.editor->comboBox();
    // Chosen once before the loop, so inserting the rows is not part of this figure.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Many")));
    for (auto _ : state) {
        // The pair of calls returns the editor to the state it started in, so all iterations do
        // the same work.
        fixture.editor->slotExpandButtonClicked(true);
        fixture.editor->slotExpandButtonClicked(true);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_SelectionFold)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

// The same rows put in by the factory alone, below the selection's row.
void BM_FactoryRowsBaseline(benchmark::State &state)
{
    const int count = int(state.range(0));
    RowsFixture fixture(count);
    if (!fixture.table) {
        state.SkipWithError("no selection editor");
        return;
    }
    SSDCustomTableWidgetPropEditor *table = fixture.table;
    for (auto _ : state) {
        // Looked up in each iteration. With the selection in row 0, 50 children take rows 1 to 50
        // and TAIL moves from row 1 to row 51.
        int position = table->rowOf(fixture.selection) + 1;
        for (SVariable *child : std::as_const(fixture.children)) {
            // The empty row must exist before createEditor fills it. Advancing the position
            // afterwards keeps the children in catalogue order.
            table->insertRow(position);
            table->createEditor(child, position);
            ++position;
        }
        state.PauseTiming();
        if (table->rowCount() != count + 2)
            state.SkipWithError("rows not inserted");
        // Removed outside the timing so that the next iteration starts from 2 rows again. The
        // combo box stays at None throughout, so the selection inserts no rows of its own.
        table->removeOptionRows(fixture.many);
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_FactoryRowsBaseline)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return KelioBench::runWithCatalogue(argc, argv, rowsWriteCatalogue);
}
