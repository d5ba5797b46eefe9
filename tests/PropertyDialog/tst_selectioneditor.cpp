// The selection editor: its options, the rows of the chosen option and their
// marker, refused options, what is reported, the AS switch of hierarchies
// and required values below an option, over a small catalogue written by
// the test.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent directories before opening, because QFile does not make missing directories
// on its own.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns from this helper alone on failure. The caller runs on, so an unwritable path
    // shows up as a recorded failure here and then as missing parameters later.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kSelMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// ROUTE nests three deep: OSPF -> OSPF-MODE (FAST) -> FAST-LEVEL (LOW) ->
// LOW-DETAIL. Its options are listed out of order; one is offered only
// while LEVEL is above 5, another may be chosen only then.
const char *kSelHost =
    "<root><category name=\"Sel Host\" propertytype=\"SelHost\">"
    "<variable key=\"COORDINATE-SYSTEM\" name=\"Coordinate System\" type=\"Selection\" default=\"CARTESIAN\">"
    "<option name=\"Cartesian\" value=\"CARTESIAN\"/>"
    "<option name=\"Latlon\" value=\"LATLONELEV\">"
    "<variable key=\"ORIGIN\" name=\"Origin\" type=\"Text\" default=\"o\"/></option>"
    "</variable>"
    "<variable key=\"LEVEL\" name=\"Level\" type=\"Text\" default=\"1\"/>"
    "<variable key=\"ROUTE\" name=\"Route\" type=\"Selection\" default=\"NONE\">"
    "<option name=\"Zeta\" value=\"ZETA\"/>"
    "<option name=\"None\" value=\"NONE\"/>"
    "<option name=\"Ospf\" value=\"OSPF\">"
    "<variable key=\"OSPF-AREA\" name=\"Ospf Area\" type=\"Text\" default=\"0\"/>"
    "<variable key=\"OSPF-MODE\" name=\"Ospf Mode\" type=\"Selection\" default=\"FAST\">"
    "<option name=\"Fast\" value=\"FAST\">"
    "<variable key=\"FAST-LEVEL\" name=\"Fast Level\" type=\"Selection\" default=\"LOW\">"
    "<option name=\"Low\" value=\"LOW\"><variable key=\"LOW-DETAIL\" name=\"Low Detail\" type=\"Text\" default=\"d\"/></option>"
    "<option name=\"High\" value=\"HIGH\"/>"
    "</variable></option>"
    "<option name=\"Slow\" value=\"SLOW\"/>"
    "</variable></option>"
    "<option name=\"Hidden\" value=\"HIDDEN\" visibilityrequires=\"[LEVEL] &gt; 5\"/>"
    "<option name=\"Guarded\" value=\"GUARDED\" requires=\"[LEVEL] &gt; 5\">"
    "<variable key=\"GUARDED-RATE\" name=\"Guarded Rate\" type=\"Text\" default=\"1\"/></option>"
    "<option name=\"Keyed\" value=\"KEYED\">"
    "<variable key=\"KEY-FILE\" name=\"Key File\" type=\"Text\" default=\"[Required]\"/></option>"
    "</variable>"
    "<variable key=\"AFTER\" name=\"After\" type=\"Text\" default=\"a\"/>"
    "</category></root>";

// AS has a range but no default, and it sits below the YES option, so its row exists while YES is
// chosen and is gone under NO.
const char *kSelHierarchy = "<root><category name=\"Sel Hierarchy\" propertytype=\"SelHierarchy\">"
                            "<variable key=\"AS-SYSTEM\" name=\"As System\" type=\"Selection\" default=\"NO\">"
                            "<option name=\"YES\" value=\"YES\">"
                            "<variable key=\"AS\" name=\"As\" type=\"Integer\" min=\"1\" max=\"65535\"/></option>"
                            "<option name=\"NO\" value=\"NO\"/>"
                            "</variable></category></root>";

// Returns the entries in list order, so that comparing with an expected list checks the sorting as
// well as which options are offered.
QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// The labels of the table's rows from the given one on, as shown.
QStringList labels(SSDCustomTableWidgetPropEditor *table, int from = 0)
{
    // A row without an item in column 0 still adds an empty string, so the list keeps one entry
    // per row and positions match table rows.
    QStringList out;
    for (int row = from; row < table->rowCount(); ++row)
        out.append(table->item(row, 0) ? table->item(row, 0)->text() : QString());
    return out;
}

// Picks an option by its shown name, not by its value. Changing the index makes the combo box
// signal a change, which the editor handles like a user's choice. Naming the option that is
// already current changes no index and therefore triggers nothing.
void choose(SSDCustomComboBoxPropEditor *editor, const QString &name)
{
    const int index = editor->comboBox()->findText(name);
    // Stops before the index is set, since -1 would clear the selection. The return leaves
    // choose() alone, and the calling test continues.
    QVERIFY2(index >= 0, qPrintable(name));
    editor->comboBox()->setCurrentIndex(index);
}

} // namespace

// The catalogue is written and loaded once for the whole run, while scenario and nodes are made
// per test. The dialogs come from a shared registry and outlast a single test, so each test has to
// leave them without a component.
class TestSelectionEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void optionsSortedAndFiltered();
    void childRowsNestedAndMarked();
    void markerClickFolds();
    void refusedOptionChangesNothing();
    void reportingRules();
    void valuePutBackByDialog();
    void asSystemSingleHierarchy();
    void asSystemGroupEdit();
    void requiredBelowOption();

private:
    // The node argument may be null when the test does not need the host itself.
    SSDPropertyDialog *hostDialog(SNode3D **node);
    SSDCustomComboBoxPropEditor *editorOf(SSDPropertyDialog *dialog, const char *key);
    SVariable *variableOf(SSDPropertyDialog *dialog, const char *key);
    // An argument of 0 makes a hierarchy without an AS.
    SHierarchy *hierarchy(int as);

    QTemporaryDir m_home;
    // Serves as the split view of each test's root hierarchy.
    QWidget m_view;
    S3DVisualizerScenario *m_scenario = nullptr;
    // Holds the hosts made by hostDialog(), which cleanup() deletes. Hierarchies are not listed
    // here, as they are added to the scenario instead.
    QList<QObject *> m_owned;
};

void TestSelectionEditor::initTestCase()
{
    // Set before the catalogue is loaded, so that the settings are looked up below the temporary
    // directory and not in a real installation.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kSelMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/selhost.cmp"), kSelHost);
    writeFile(settings + QStringLiteral("components/selhierarchy.cmp"), kSelHierarchy);
    // Loading comes first and the finishing slot is then called directly. Both have to run before
    // a test asks the registry for a dialog of one of the property types written above.
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
}

void TestSelectionEditor::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

void TestSelectionEditor::cleanup()
{
    // The dialogs must let go of their components before the nodes are deleted below; otherwise a
    // dialog kept by the registry would still point at a deleted node when the next test uses it.
    // Null entries in the list are skipped.
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog) {
            dialog->hide();
            dialog->setComponent(nullptr);
        }
    qDeleteAll(m_owned);
    // Emptied so that the next cleanup does not delete the same nodes again.
    m_owned.clear();
    KelioTest::closeAll();
}

// Gets the shared dialog for SelHost and shows a fresh node in it. The property type string has to
// match the propertytype attribute in the catalogue, both for the registry lookup and on the node.
SSDPropertyDialog *TestSelectionEditor::hostDialog(SNode3D **node)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("SelHost"));
    auto *host = new SNode3D(7);
    host->setPropertyType(QStringLiteral("SelHost"));
    m_owned.append(host);
    dialog->setComponent(host);
    // Done before any variable or editor is looked up by key, since the tests reach parameters in
    // whichever table holds them.
    dialog->page()->ensureAllTables();
    if (node)
        *node = host;
    return dialog;
}

// Takes the first variable listed under the key and returns null when there is none. Child
// parameters such as OSPF-MODE can be looked up once the option above them has been chosen.
SVariable *TestSelectionEditor::variableOf(SSDPropertyDialog *dialog, const char *key)
{
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(QLatin1String(key));
    return list && !list->isEmpty() ? list->first() : nullptr;
}

// Gives null both for a missing variable and for an editor of another kind. Tests call it again
// after each setComponent() instead of holding on to an editor pointer from before.
SSDCustomComboBoxPropEditor *TestSelectionEditor::editorOf(SSDPropertyDialog *dialog, const char *key)
{
    SVariable *variable = variableOf(dialog, key);
    return variable ? qobject_cast<SSDCustomComboBoxPropEditor *>(variable->editor()) : nullptr;
}

// Builds a hierarchy below the root and adds it to the scenario, which the AS ids are drawn from.
SHierarchy *TestSelectionEditor::hierarchy(int as)
{
    auto *made = new SHierarchy(-1, m_scenario, m_scenario->rootHierarchy());
    m_scenario->addHierarchy(made);
    made->setPropertyType(QStringLiteral("SelHierarchy"));
    // The number and the stored AS-SYSTEM option are set together, so that a dialog opened on this
    // hierarchy finds YES along with its id.
    if (as > 0) {
        made->setAsNumber(uint(as));
        made->setVariable(new SModVariableEntry(QStringLiteral("AS-SYSTEM"), QStringLiteral("YES"), 0));
    }
    return made;
}

void TestSelectionEditor::optionsSortedAndFiltered()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    QVERIFY(route);
    // The catalogue lists Zeta, None, Ospf, Hidden, Guarded, Keyed; the combo box shows them by
    // name. Hidden is left out because LEVEL is 1 and 1 > 5 fails. Guarded fails the same
    // condition but is still listed, since "requires" is checked on choosing and not on filling.
    QCOMPARE(items(route->comboBox()),
             (QStringList{"Guarded", "Keyed", "None", "Ospf", "Zeta"}));
    QCOMPARE(route->comboBox()->currentText(), QStringLiteral("None"));

    // Once its condition holds, the next refill offers the hidden option.
    node->setVariable(new SModVariableEntry(QStringLiteral("LEVEL"), QStringLiteral("9"), 0));
    // The level is changed on the node and in the dialog's variable alike, so both agree on 9 when
    // the condition is evaluated.
    variableOf(dialog, "LEVEL")->setValue(QStringLiteral("9"));
    route->loadOptions();
    QCOMPARE(items(route->comboBox()), (QStringList{"Guarded", "Hidden", "Keyed", "None", "Ospf", "Zeta"}));
    // Hidden is inserted ahead of None, which moves None from index 2 to 3. The refill must
    // therefore restore the selection by option and not by its old index.
    QCOMPARE(route->comboBox()->currentText(), QStringLiteral("None"));
}

void TestSelectionEditor::childRowsNestedAndMarked()
{
    SSDPropertyDialog *dialog = hostDialog(nullptr);
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    SSDCustomTableWidgetPropEditor *table = route->table();
    QVERIFY(table);
    const int row = table->rowOf(variableOf(dialog, "ROUTE"));
    // A row without children carries five blanks where the marker would stand. A label is thus
    // five blanks per level plus either "[-] " or five more blanks: Low Detail, three levels down,
    // gets 15 + 5 = 20.
    QCOMPARE(labels(table, row), (QStringList{"     Route", "     After"}));

    choose(route, QStringLiteral("Ospf"));
    // Two children, one of them a selection whose chosen option has a
    // selection of its own: each level five blanks further in.
    QCOMPARE(labels(table, row), (QStringList{"[-] Route",
                                              "          Ospf Area",
                                              "     [-] Ospf Mode",
                                              "          [-] Fast Level",
                                              "                    Low Detail",
                                              "     After"}));
    // The count covers the whole subtree, not just the two direct children: Ospf Area, Ospf Mode,
    // Fast Level and Low Detail.
    QCOMPARE(route->childRowCount(), 4);
    QCOMPARE(table->countDescendantRows(variableOf(dialog, "ROUTE")), 4);

    // A nested choice replaces only its own rows.
    choose(editorOf(dialog, "FAST-LEVEL"), QStringLiteral("High"));
    // High has no children, so Low Detail disappears and Fast Level trades its marker for blanks:
    // 10 for its level plus 5 makes 15.
    QCOMPARE(labels(table, row), (QStringList{"[-] Route",
                                              "          Ospf Area",
                                              "     [-] Ospf Mode",
                                              "               Fast Level",
                                              "     After"}));

    // An option without children leaves the plain label and no rows.
    choose(route, QStringLiteral("Zeta"));
    QCOMPARE(labels(table, row), (QStringList{"     Route", "     After"}));
    // The plain name, free of the marker and blanks that the table cell shows.
    QCOMPARE(route->actualText(), QStringLiteral("Route"));

    // A rebuild makes the chosen options' rows again, once; the nested
    // choice made before is kept.
    choose(route, QStringLiteral("Ospf"));
    // Fast Level comes back without a marker because HIGH was remembered while Zeta had its rows
    // removed. With the default LOW it would show "[-] " and a Low Detail row.
    const QStringList chosen{"[-] Route", "          Ospf Area", "     [-] Ospf Mode", "               Fast Level",
                             "     After"};
    QCOMPARE(labels(table, row), chosen);
    table->rebuild();
    QCOMPARE(labels(table, row), chosen);
}

void TestSelectionEditor::markerClickFolds()
{
    SSDPropertyDialog *dialog = hostDialog(nullptr);
    dialog->show();
    // The click positions below are computed from the laid-out table, so the window has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    choose(route, QStringLiteral("Ospf"));
    SSDCustomTableWidgetPropEditor *table = route->table();
    SVariable *variable = variableOf(dialog, "ROUTE");
    // With Ospf chosen, row + 1 to row + 4 are the four rows below Route, and row + 5 is After.
    const int row = table->rowOf(variable);
    QTableWidgetItem *label = table->item(row, 0);
    // The clicks go to the viewport, so the cell must be scrolled into view for its rectangle to
    // lie inside it.
    table->scrollToItem(label);
    const QRect cell = table->visualItemRect(label);
    const QFontMetrics metrics(table->font());
    // Marker and name share one cell, and the pixel width of "[-] " separates them. One point lies
    // halfway into that width, the other the width of "Ro" beyond it.
    const int markerEnd = metrics.horizontalAdvance(QStringLiteral("[-] "));
    const QPoint onMarker(cell.left() + markerEnd / 2, cell.top() + metrics.height() / 2);
    const QPoint onName(cell.left() + markerEnd + metrics.horizontalAdvance(QStringLiteral("Ro")),
                        cell.top() + metrics.height() / 2);
    const auto hiddenRows = [&] {
        int hidden = 0;
        for (int r = row + 1; r <= row + 4; ++r)
            hidden += table->isRowHidden(r) ? 1 : 0;
        return hidden;
    };

    // A click on the name must not fold, as the same cell is also used for selecting the row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onName);
    QCOMPARE(hiddenRows(), 0);
    QVERIFY(label->text().startsWith(QLatin1String("[-] ")));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onMarker);
    QCOMPARE(hiddenRows(), 4);
    QCOMPARE(label->text(), QStringLiteral("[+] Route"));
    QVERIFY(!route->isExpanded());
    QVERIFY(!table->isRowHidden(row + 5)); // the next parameter stays

    // The page search unfolds through the slot; a second call does nothing.
    route->slotExpandItem();
    QCOMPARE(hiddenRows(), 0);
    QCOMPARE(label->text(), QStringLiteral("[-] Route"));
    route->slotExpandItem();
    QCOMPARE(hiddenRows(), 0);

    // A folded nested selection unfolds with its parent.
    SSDCustomComboBoxPropEditor *mode = editorOf(dialog, "OSPF-MODE");
    // Passing true folds an open editor here, so the argument does not mean "expanded"; the call
    // switches the state.
    mode->slotExpandButtonClicked(true);
    QCOMPARE(table->item(row + 2, 0)->text(), QStringLiteral("     [+] Ospf Mode"));
    // Fast Level and Low Detail are the rows below Ospf Mode.
    QVERIFY(table->isRowHidden(row + 3) && table->isRowHidden(row + 4));
    // The first call folds Route and the second unfolds it. Unfolding also opens Ospf Mode, which
    // was folded on its own before, so none of the four rows stays hidden.
    route->slotExpandButtonClicked(true);
    route->slotExpandButtonClicked(true);
    QCOMPARE(hiddenRows(), 0);
    QCOMPARE(table->item(row + 2, 0)->text(), QStringLiteral("     [-] Ospf Mode"));
    QVERIFY(mode->isExpanded());
}

void TestSelectionEditor::refusedOptionChangesNothing()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    SSDCustomTableWidgetPropEditor *table = route->table();
    choose(route, QStringLiteral("Ospf"));
    // Takes the labels of the whole table, so that a change in an unrelated row would be noticed
    // too.
    const QStringList before = labels(table);
    // OSPF is already pending from the first choice. The refusal must leave that entry alone,
    // neither dropping it nor writing GUARDED over it.
    const QString pendingBefore = dialog->page()->pendingValue(node, QStringLiteral("ROUTE"), 0);
    QCOMPARE(pendingBefore, QStringLiteral("OSPF"));

    // Created after the accepted choice, so the single box counted below belongs to the refused
    // one.
    KelioTest::BoxRecorder boxes;
    choose(route, QStringLiteral("Guarded"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("New value should satisfy condition: [LEVEL] > 5"));
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
    // The combo box had already moved to Guarded when the condition was checked, so the editor has
    // to move it back.
    QCOMPARE(route->comboBox()->currentText(), QStringLiteral("Ospf"));
    QCOMPARE(labels(table), before);
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("ROUTE"), 0), pendingBefore);
    QCOMPARE(route->currentValue(), QStringLiteral("OSPF"));
}

void TestSelectionEditor::reportingRules()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    SSDCustomTableWidgetPropEditor *table = route->table();
    const int row = table->rowOf(variableOf(dialog, "ROUTE"));

    // Shown by the program, loudly or quietly: rows change, nothing is
    // reported.
    route->setValueSilently(QStringLiteral("ospf"));
    // The lower-case "ospf" still finds the Ospf option, so the match ignores case.
    QCOMPARE(route->comboBox()->currentText(), QStringLiteral("Ospf"));
    QCOMPARE(table->item(row, 0)->text(), QStringLiteral("[-] Route"));
    route->setValue(QStringLiteral("ZETA"));
    QCOMPARE(table->item(row, 0)->text(), QStringLiteral("     Route"));
    // No entry list and an empty one both mean that nothing is pending for the node.
    QVERIFY(!dialog->page()->pendingEntries(node) || dialog->page()->pendingEntries(node)->isEmpty());

    // A value that is no option: no current item, the text kept.
    route->setValue(QStringLiteral("RIP"));
    QCOMPARE(route->comboBox()->currentIndex(), -1);
    // The combo box cannot show RIP, so the value must come from the editor's own record and not
    // from the current item.
    QCOMPARE(route->currentValue(), QStringLiteral("RIP"));

    // The user's choice is reported with the option's value.
    choose(route, QStringLiteral("Ospf"));
    // The pending entry holds the value OSPF and not the shown name Ospf.
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("ROUTE"), 0), QStringLiteral("OSPF"));
    // The default button puts the default back, reported too.
    route->slotSwitchToDefaultValue();
    QCOMPARE(route->comboBox()->currentText(), QStringLiteral("None"));
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("ROUTE"), 0), QStringLiteral("NONE"));
}

void TestSelectionEditor::valuePutBackByDialog()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    node->setVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("CARTESIAN"), 0));
    // The placed device is what makes the dialog refuse another coordinate system.
    KelioTest::addDevice(m_scenario);
    SSDCustomComboBoxPropEditor *system = editorOf(dialog, "COORDINATE-SYSTEM");
    SSDCustomTableWidgetPropEditor *table = system->table();
    const QStringList before = labels(table);

    // Refused once objects are placed: the old option comes back with its
    // rows, and stays the one the next choice replaces.
    KelioTest::BoxRecorder boxes;
    // The second round proves that the first put the state back completely. Had the combo box
    // stayed on Latlon, choosing it again would change no index and no second box would appear.
    for (int attempt = 0; attempt < 2; ++attempt) {
        choose(system, QStringLiteral("Latlon"));
        QCOMPARE(system->comboBox()->currentText(), QStringLiteral("Cartesian"));
        QCOMPARE(system->currentOptionName(), QStringLiteral("Cartesian"));
        QCOMPARE(labels(table), before);
    }
    // One message per attempt; the program's own step back to Cartesian adds none.
    QCOMPARE(boxes.boxes().size(), 2);
    // The dialog also refreshes the table afterwards; the rows stay.
    QCoreApplication::processEvents();
    QCOMPARE(labels(table), before);
}

void TestSelectionEditor::asSystemSingleHierarchy()
{
    // Occupies AS 1, so the id offered to the edited hierarchy has to be a different one.
    SHierarchy *other = hierarchy(1);
    SHierarchy *edited = hierarchy(0);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("SelHierarchy"));
    dialog->setComponent(edited);
    dialog->page()->ensureAllTables();
    SSDCustomComboBoxPropEditor *system = editorOf(dialog, "AS-SYSTEM");
    QVERIFY(system);

    choose(system, QStringLiteral("YES"));
    SVariable *as = variableOf(dialog, "AS");
    // Choosing YES reserves a free id in the scenario and puts it into the AS variable, its editor
    // and the pending entries, but not yet into the hierarchy.
    const int taken = as->value().toInt();
    QVERIFY(taken >= 1 && taken != other->asNumber());
    QCOMPARE(as->editor()->currentValue(), QString::number(taken));
    QCOMPARE(dialog->page()->pendingValue(edited, QStringLiteral("AS"), 0), QString::number(taken));
    // Nothing is stored before Apply.
    QVERIFY(edited->asNumber() < 1);

    // Cancel leaves the hierarchy as it was and the id free.
    dialog->slotCancelButtonClicked();
    QVERIFY(edited->asNumber() < 1);
    // Asking for the next free id also takes it. Getting the same number back shows that Cancel
    // released it.
    QCOMPARE(m_scenario->nextFreeAsId(), taken);
    // Returns the id the check itself took. Without this the next YES would get another number and
    // the later comparisons with taken would fail.
    m_scenario->releaseAsId(taken);

    // Another value before Apply gives the id taken back at once.
    dialog->setComponent(edited);
    system = editorOf(dialog, "AS-SYSTEM");
    choose(system, QStringLiteral("YES"));
    choose(system, QStringLiteral("NO"));
    // The pending AS entry has to go together with its row, or Apply would store a number under
    // NO.
    QVERIFY(dialog->page()->pendingValue(edited, QStringLiteral("AS"), 0).isEmpty());
    QCOMPARE(m_scenario->nextFreeAsId(), taken);
    m_scenario->releaseAsId(taken);

    // Applied, the id is the hierarchy's.
    choose(system, QStringLiteral("YES"));
    // Despite its name, validateForApply() also stores the pending values when they pass, which is
    // why the hierarchy has its number right after.
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(edited->asNumber(), taken);

    // Switching off is pending too: Cancel keeps the AS, Apply removes it
    // and frees the id.
    dialog->setComponent(edited);
    system = editorOf(dialog, "AS-SYSTEM");
    // YES now comes from what was applied to the hierarchy, since setComponent() loads the dialog
    // anew.
    QCOMPARE(system->comboBox()->currentText(), QStringLiteral("YES"));
    choose(system, QStringLiteral("NO"));
    dialog->slotCancelButtonClicked();
    QCOMPARE(edited->asNumber(), taken);

    dialog->setComponent(edited);
    system = editorOf(dialog, "AS-SYSTEM");
    choose(system, QStringLiteral("NO"));
    // Choosing NO leaves the number in place until Apply.
    QCOMPARE(edited->asNumber(), taken);
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(edited->asNumber() < 1);
    QCOMPARE(m_scenario->nextFreeAsId(), taken);
}

void TestSelectionEditor::asSystemGroupEdit()
{
    SHierarchy *holding = hierarchy(5);
    SHierarchy *first = hierarchy(0);
    SHierarchy *second = hierarchy(0);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("SelHierarchy"));
    // The member that has an AS stands between the two without one, so neither the first nor the
    // last in the list decides for the group.
    dialog->setComponents({first, holding, second});
    dialog->page()->ensureAllTables();
    SSDCustomComboBoxPropEditor *system = editorOf(dialog, "AS-SYSTEM");
    choose(system, QStringLiteral("YES"));
    // One field cannot show a separate id for each member, so it stays empty and the ids are given
    // out on Apply.
    QVERIFY(variableOf(dialog, "AS")->value().isEmpty());

    // Cancel: no member changed, no id handed out.
    const int next = m_scenario->nextFreeAsId();
    // The probe took an id, so it is returned before Cancel; the same number must then come up
    // again.
    m_scenario->releaseAsId(next);
    dialog->slotCancelButtonClicked();
    QVERIFY(first->asNumber() < 1);
    QVERIFY(second->asNumber() < 1);
    QCOMPARE(holding->asNumber(), 5);
    QCOMPARE(m_scenario->nextFreeAsId(), next);
    m_scenario->releaseAsId(next);

    // Apply: a member with an AS keeps it, each other gets its own.
    dialog->setComponents({first, holding, second});
    system = editorOf(dialog, "AS-SYSTEM");
    // Going through NO first makes YES a real change, whichever option the combo box starts on.
    // Choosing the current option again would signal nothing.
    choose(system, QStringLiteral("NO"));
    choose(system, QStringLiteral("YES"));
    QVERIFY(dialog->page()->validateForApply());
    QCOMPARE(holding->asNumber(), 5);
    QVERIFY(first->asNumber() >= 1 && first->asNumber() != 5);
    QVERIFY(second->asNumber() >= 1 && second->asNumber() != 5);
    // Each member without an AS draws its own id; sharing one would pass the two checks above but
    // fail here.
    QVERIFY(first->asNumber() != second->asNumber());

    // Switching the group off removes every member's AS.
    dialog->setComponents({first, holding, second});
    system = editorOf(dialog, "AS-SYSTEM");
    choose(system, QStringLiteral("NO"));
    // As with a single hierarchy, the members keep their numbers until Apply.
    QCOMPARE(holding->asNumber(), 5);
    QVERIFY(dialog->page()->validateForApply());
    for (SHierarchy *member : {first, holding, second})
        QVERIFY(member->asNumber() < 1);
}

void TestSelectionEditor::requiredBelowOption()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDCustomComboBoxPropEditor *route = editorOf(dialog, "ROUTE");
    SSDCustomTableWidgetPropEditor *table = route->table();

    choose(route, QStringLiteral("Keyed"));
    // The default "[Required]" marks a value that must be filled in. The table lists such
    // parameters by shown name, not by key.
    QVERIFY(table->requiredValues().contains(QStringLiteral("Key File")));
    KelioTest::BoxRecorder boxes;
    // Apply is refused while Key File is unfilled, with one message naming the field.
    QVERIFY(!dialog->page()->validateForApply());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Input value required for Key File field."));

    // Its row gone, the parameter is no longer asked for.
    route = editorOf(dialog, "ROUTE");
    choose(route, QStringLiteral("Zeta"));
    QVERIFY(!table->requiredValues().contains(QStringLiteral("Key File")));
    // The recorder is still active, so the earlier message is dropped; the check below then covers
    // just the second Apply.
    boxes.clear();
    QVERIFY(dialog->page()->validateForApply());
    QVERIFY(boxes.boxes().isEmpty());
    QString stored;
    // Reads from the node itself, which shows that the successful Apply stored ZETA and did not
    // merely leave it pending.
    QVERIFY(node->getVariable(QStringLiteral("ROUTE"), 0, stored));
    QCOMPARE(stored, QStringLiteral("ZETA"));
}

// QTEST_MAIN creates the application object before the test object, which m_view needs because a
// QWidget cannot be constructed without one. The moc file is included afterwards because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSelectionEditor)
#include "tst_selectioneditor.moc"
