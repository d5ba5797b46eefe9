// The inline array editor: element rows below the array's row made from the
// count, their values, the fold marker, refused and queued counts, the
// progress dialog's threshold, and a count applied and bound again, over a
// small catalogue written by the test.

#include "EditorTestSupport.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the missing folders above the path first, so callers can write into a home directory
// that starts empty. QVERIFY returns from this helper only, so after a failed open the caller
// still goes on with its next step.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

const char *kArrMaster = "<?xml version=\"1.0\"?><root><category name=\"Node\"/></root>";

// SLOTS holds two fields per element, the second only while LEVEL is above
// 5; its elements may hold an inline array of their own (RANGES).
const char *kArrHost =
    "<root><category name=\"Arr Host\" propertytype=\"ArrHost\">"
    "<variable key=\"LEVEL\" name=\"Level\" type=\"Text\" default=\"1\"/>"
    "<variable key=\"SLOTS\" name=\"Slots\" type=\"Array\" embeddedarray=\"true\" default=\"0\" max=\"2000\">"
    "<variable key=\"SLOT-NAME\" name=\"Slot Name\" type=\"Text\" default=\"s\"/>"
    "<variable key=\"SLOT-KEY\" name=\"Slot Key\" type=\"Text\" default=\"k\" requires=\"[LEVEL] &gt; 5\"/>"
    "</variable>"
    "<variable key=\"BANDS\" name=\"Bands\" type=\"Array\" embeddedarray=\"true\" default=\"1\">"
    "<variable key=\"RANGES\" name=\"Ranges\" type=\"Array\" embeddedarray=\"true\" default=\"1\" max=\"4\">"
    "<variable key=\"RANGE-LOW\" name=\"Range Low\" type=\"Text\" default=\"0\"/>"
    "</variable>"
    "</variable>"
    "<variable key=\"AFTER\" name=\"After\" type=\"Text\" default=\"a\"/>"
    "</category></root>";

// The labels of the table's rows from the given one on, as shown.
QStringList labels(SSDCustomTableWidgetPropEditor *table, int from, int count)
{
    // A row without an item in column 0 adds an empty string, so the result keeps one entry per
    // row. It stops at the table's end, so a missing row shows up as a shorter list.
    QStringList out;
    for (int row = from; row < table->rowCount() && row < from + count; ++row)
        out.append(table->item(row, 0) ? table->item(row, 0)->text() : QString());
    return out;
}

// The element values of a key, by index.
QStringList elementValues(SVariable *array, const QString &key)
{
    // The element list is flat, with the fields of all elements one after the other. Picking one
    // key out of it keeps element order, so position i in the result belongs to element i. An
    // array without an element list gives an empty result.
    QStringList out;
    if (array->arrayElements())
        for (SVariable *element : *array->arrayElements())
            if (element->key() == key)
                out.append(element->value());
    return out;
}

// The count field loses the focus.
void leave(SSDArrayTagPropEditor *editor)
{
    // The event is sent straight to the field and handled before sendEvent returns, so the window
    // need not be active and callers can check the outcome on the next line.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor->countField(), &out);
}

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    using QObject::QObject;
    // Raised before onShow runs, so the callback already reads 1 during the first show.
    int shown = 0;
    std::function<void()> onShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            if (onShow)
                onShow();
        }
        // The base class returns false here, so the show event still reaches the watched widget
        // and counting does not change its behaviour.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function and around each
// data row of it. The dialog comes from a registry that outlives a single test, so a test must not
// count on what an earlier one left in it; cleanup unbinds it and hostDialog binds it again.
class TestInlineArray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countMakesRows_data();
    void countMakesRows();
    void elementValuesFromElementOrPending();
    void falseRequiresGivesNoRow();
    void markerClickFolds();
    void refusedCountsDoNothing_data();
    void refusedCountsDoNothing();
    void countAboveMaximumAnswered();
    void countsTypedDuringRebuildApplyInOrder();
    void progressOnlyForLargeRebuilds_data();
    void progressOnlyForLargeRebuilds();
    void nestedArrayRowsGoWithTheirElement();
    void searchUnfoldsArray();
    void appliedElementsComeBack();

private:
    // With no argument the dialog gets a new node the caller never sees. With a pointer to a null
    // node the new node is handed back, and with a pointer to an existing node that node is bound
    // again.
    SSDPropertyDialog *hostDialog(SNode3D **node = nullptr);
    SVariable *variableOf(SSDPropertyDialog *dialog, const char *key);
    SSDArrayTagPropEditor *editorOf(SSDPropertyDialog *dialog, const char *key);
    // Types a count into the field as a user would: the edit is reported.
    void type(SSDArrayTagPropEditor *editor, const QString &count);

    QTemporaryDir m_home;
    QWidget m_view;
    S3DVisualizerScenario *m_scenario = nullptr;
    // The nodes made by hostDialog, deleted in cleanup once no dialog is bound to them.
    QList<QObject *> m_owned;
};

void TestInlineArray::initTestCase()
{
    // The home directory is set and filled before loadAllXmlFiles is called, since the two
    // catalogue files the tests depend on lie below it.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kArrMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/arrhost.cmp"), kArrHost);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    SMessageBox::setUnattended(true);
}

void TestInlineArray::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
}

void TestInlineArray::cleanup()
{
    // Cleared first because a test's responder may capture that test's local variables by
    // reference, as the one in countAboveMaximumAnswered does, and those are gone by now.
    SMessageBox::setResponder({});
    for (SSDPropertyDialog *dialog : SPropertyDialogRegistry::instance()->dialogs())
        if (dialog) {
            dialog->hide();
            // Pending edits are dropped and the component unbound while the node still exists.
            // Deleting the nodes first would leave the dialog pointing at a destroyed one.
            dialog->page()->revertPendingEdits();
            dialog->setComponent(nullptr);
        }
    qDeleteAll(m_owned);
    m_owned.clear();
    KelioTest::closeAll();
}

SSDPropertyDialog *TestInlineArray::hostDialog(SNode3D **node)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ArrHost"));
    auto *host = node && *node ? *node : new SNode3D(7);
    // Only a node made here is given its type and added to m_owned. A node passed in is there
    // already, and a second entry would delete it twice in cleanup.
    if (!node || !*node) {
        host->setPropertyType(QStringLiteral("ArrHost"));
        m_owned.append(host);
    }
    dialog->setComponent(host);
    // Callers look up rows and editors right after this returns, so the tables are asked for now
    // and not left until they are needed.
    dialog->page()->ensureAllTables();
    if (node)
        *node = host;
    return dialog;
}

SVariable *TestInlineArray::variableOf(SSDPropertyDialog *dialog, const char *key)
{
    // Several variables can share a key, as the fields of array elements do; this takes the first.
    // The result is null when the key has no variable, and editorOf passes that on as a null
    // editor.
    const QList<SVariable *> *list = dialog->page()->variablesOfKey(QLatin1String(key));
    return list && !list->isEmpty() ? list->first() : nullptr;
}

SSDArrayTagPropEditor *TestInlineArray::editorOf(SSDPropertyDialog *dialog, const char *key)
{
    SVariable *variable = variableOf(dialog, key);
    return variable ? qobject_cast<SSDArrayTagPropEditor *>(variable->editor()) : nullptr;
}

void TestInlineArray::type(SSDArrayTagPropEditor *editor, const QString &count)
{
    // With the old text selected the first key replaces it, and each further key is a change of
    // its own: typing 2500 passes through 2, 25, 250 and 2500.
    editor->countField()->selectAll();
    QTest::keyClicks(editor->countField(), count);
}

void TestInlineArray::countMakesRows_data()
{
    // The counts are set one after the other. The expected rows start at the array's own row and
    // end with the next parameter, so a row left over from an earlier count would push "[-] Bands"
    // out of place.
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QStringList>("rows");

    const QString none = QStringLiteral("     Slots");
    const QString marked = QStringLiteral("[-] Slots");
    QTest::newRow("zero") << QStringList{"0"} << QStringList{none, "[-] Bands"};
    // Only Slot Name rows are expected, because LEVEL defaults to 1 and the requires condition
    // [LEVEL] > 5 on Slot Key is false.
    QTest::newRow("two") << QStringList{"2"}
                         << QStringList{marked, "          Slot Name [0]", "          Slot Name [1]", "[-] Bands"};
    QTest::newRow("two then three")
        << QStringList{"2", "3"}
        << QStringList{marked, "          Slot Name [0]", "          Slot Name [1]", "          Slot Name [2]",
                       "[-] Bands"};
    QTest::newRow("three then one")
        << QStringList{"3", "1"} << QStringList{marked, "          Slot Name [0]", "[-] Bands"};
    QTest::newRow("back to zero") << QStringList{"2", "0"} << QStringList{none, "[-] Bands"};
}

void TestInlineArray::countMakesRows()
{
    QFETCH(QStringList, counts);
    QFETCH(QStringList, rows);
    SSDPropertyDialog *dialog = hostDialog();
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    QVERIFY(editor);
    SSDCustomTableWidgetPropEditor *table = editor->table();
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    const int row = table->rowOf(slotArray);
    QCOMPARE(editor->elementRowCount(), 0);
    for (const QString &count : std::as_const(counts))
        editor->setValue(count);
    QCOMPARE(labels(table, row, int(rows.size())), rows);
    const int made = counts.last().toInt();
    // Rows and variables differ here: a count of 3 gives 3 rows, as Slot Key has none, but 6
    // element variables.
    QCOMPARE(editor->elementRowCount(), made);
    // Each element has both fields, shown or not.
    QCOMPARE(slotArray->arrayElements() ? int(slotArray->arrayElements()->size()) : 0, 2 * made);
    // Without element rows a click on the label folds nothing.
    if (made == 0) {
        editor->slotExpandButtonClicked(true);
        QCOMPARE(labels(table, row, 1), QStringList{QStringLiteral("     Slots")});
        QVERIFY(editor->isExpanded());
    }
    // The program's count is not an edit.
    QVERIFY(dialog->page()->pendingValue(dialog->page()->currentComponent(), QStringLiteral("SLOTS"), 0).isEmpty());
}

void TestInlineArray::elementValuesFromElementOrPending()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    // Three names are stored although the first count is only 2, so n2 has no element until the
    // count becomes 3.
    for (int i = 0; i < 3; ++i)
        node->setVariable(new SModVariableEntry(QStringLiteral("SLOT-NAME"), QStringLiteral("n%1").arg(i), i));
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    type(editor, QStringLiteral("2"));
    QCOMPARE(elementValues(slotArray, QStringLiteral("SLOT-NAME")), (QStringList{"n0", "n1"}));
    QCOMPARE(elementValues(slotArray, QStringLiteral("SLOT-KEY")), (QStringList{"k", "k"}));

    // An edit of element 1 not yet applied survives the rebuild; element 2
    // takes the stored value, a key nothing stores keeps its default.
    SVariable *second = slotArray->arrayElements()->at(2);
    // Index 2 is the name of element 1, as the flat list runs name 0, key 0, name 1, key 1.
    QCOMPARE(second->key(), QStringLiteral("SLOT-NAME"));
    dialog->page()->valueChanged(second, new SModVariableEntry(QStringLiteral("SLOT-NAME"), QStringLiteral("edited"), 1));
    // This rebuilds the elements, so the pointer taken from the old list is not used after it.
    type(editor, QStringLiteral("3"));
    QCOMPARE(elementValues(slotArray, QStringLiteral("SLOT-NAME")), (QStringList{"n0", "edited", "n2"}));
    // The rows show them.
    SSDCustomTableWidgetPropEditor *table = editor->table();
    const int row = table->rowOf(slotArray);
    // The array's row is followed by the name rows alone, so row + 1 is element 0 and row + 2 is
    // element 1, the edited one.
    QCOMPARE(table->editorAt(row + 2)->currentValue(), QStringLiteral("edited"));
    // The typed counts were reported, the last one pending.
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("SLOTS"), 0), QStringLiteral("3"));
}

void TestInlineArray::falseRequiresGivesNoRow()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    SSDCustomTableWidgetPropEditor *table = editor->table();
    const int rowsBefore = table->rowCount();
    editor->setValue(QStringLiteral("2"));
    // Two elements have four fields, but only the two names get a row while LEVEL is 1.
    QCOMPARE(table->rowCount(), rowsBefore + 2);
    for (SVariable *element : *slotArray->arrayElements())
        QCOMPARE(table->rowOf(element) >= 0, element->key() == QLatin1String("SLOT-NAME"));

    // Once the condition holds, the next rebuild gives every field its row,
    // in element order.
    node->setVariable(new SModVariableEntry(QStringLiteral("LEVEL"), QStringLiteral("9"), 0));
    // The stored value and the variable's own value are both set to 9, so they agree and [LEVEL] >
    // 5 holds.
    variableOf(dialog, "LEVEL")->setValue(QStringLiteral("9"));
    // The count is already 2, so it goes through 1 first to make the return to 2 a real change.
    editor->setValue(QStringLiteral("1"));
    editor->setValue(QStringLiteral("2"));
    const int row = table->rowOf(slotArray);
    QCOMPARE(labels(table, row, 6), (QStringList{"[-] Slots", "          Slot Name [0]", "          Slot Key [0]",
                                                 "          Slot Name [1]", "          Slot Key [1]", "[-] Bands"}));
    // Two elements with two shown fields each now give 4 rows, where the same count gave 2 before.
    QCOMPARE(editor->elementRowCount(), 4);
}

void TestInlineArray::markerClickFolds()
{
    SSDPropertyDialog *dialog = hostDialog();
    dialog->show();
    // The clicks below are aimed by the cell's position on screen, so the window must be exposed
    // before it is measured.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    editor->setValue(QStringLiteral("3"));
    SSDCustomTableWidgetPropEditor *table = editor->table();
    const int row = table->rowOf(variableOf(dialog, "SLOTS"));
    QTableWidgetItem *label = table->item(row, 0);
    table->scrollToItem(label);
    const QRect cell = table->visualItemRect(label);
    const QFontMetrics metrics(table->font());
    // The marker's width is measured in the table's own font, so the click points fit whatever
    // font is in use: one lies halfway across "[-] ", the other past it, behind the first two
    // letters of the name.
    const int markerEnd = metrics.horizontalAdvance(QStringLiteral("[-] "));
    const QPoint onMarker(cell.left() + markerEnd / 2, cell.top() + metrics.height() / 2);
    const QPoint onName(cell.left() + markerEnd + metrics.horizontalAdvance(QStringLiteral("Sl")),
                        cell.top() + metrics.height() / 2);
    // Looks at the three element rows right below the array, so 0 means unfolded and 3 fully
    // folded; a value between them would show a partial fold.
    const auto hiddenRows = [&] {
        int hidden = 0;
        for (int r = row + 1; r <= row + 3; ++r)
            hidden += table->isRowHidden(r) ? 1 : 0;
        return hidden;
    };

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onName);
    QCOMPARE(hiddenRows(), 0);
    QCOMPARE(label->text(), QStringLiteral("[-] Slots"));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onMarker);
    QCOMPARE(hiddenRows(), 3);
    QCOMPARE(label->text(), QStringLiteral("[+] Slots"));
    QVERIFY(!table->isRowHidden(row + 4)); // the next parameter stays

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onMarker);
    QCOMPARE(hiddenRows(), 0);
    QCOMPARE(label->text(), QStringLiteral("[-] Slots"));

    // A rebuild while folded leaves the array unfolded.
    editor->slotExpandButtonClicked(true);
    QCOMPARE(hiddenRows(), 3);
    editor->setValue(QStringLiteral("2"));
    QVERIFY(editor->isExpanded());
    // The item fetched before the rebuild is still read here: only the element rows are replaced,
    // and the array's own row stays.
    QCOMPARE(label->text(), QStringLiteral("[-] Slots"));
    QVERIFY(!table->isRowHidden(row + 1) && !table->isRowHidden(row + 2));
}

void TestInlineArray::refusedCountsDoNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << QStringLiteral("two");
    QTest::newRow("fraction") << QStringLiteral("1.5");
    QTest::newRow("empty") << QString();
    QTest::newRow("negative") << QStringLiteral("-1");
    // 2001 is the smallest count above the catalogue's max of 2000.
    QTest::newRow("above max") << QStringLiteral("2001");
    QTest::newRow("above 16 bits") << QStringLiteral("70000");
}

void TestInlineArray::refusedCountsDoNothing()
{
    QFETCH(QString, text);
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    SSDCustomTableWidgetPropEditor *table = editor->table();
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    type(editor, QStringLiteral("2"));
    const QStringList before = labels(table, 0, table->rowCount());
    // A copy of the pointers, taken before the refused text. Comparing it later shows that the
    // same variable objects are still there, not new ones with equal values.
    const QList<SVariable *> elements = *slotArray->arrayElements();
    // As if typed: the text reaches the editor as a user's change.
    editor->countField()->setText(text);
    QCOMPARE(labels(table, 0, table->rowCount()), before);
    QCOMPARE(*slotArray->arrayElements(), elements);
    // The last accepted count stays pending, so refused text is not reported to the page.
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("SLOTS"), 0), QStringLiteral("2"));
}

void TestInlineArray::countAboveMaximumAnswered()
{
    QStringList shown;
    // Answers the box in place of a user and keeps its text. The list is captured by reference, so
    // the responder must not outlive this test.
    SMessageBox::setResponder([&shown](QMessageBox &box) -> int {
        shown.append(box.text());
        return QMessageBox::Ok;
    });
    SSDPropertyDialog *dialog = hostDialog();
    SSDArrayTagPropEditor *slotArray = editorOf(dialog, "SLOTS");
    type(slotArray, QStringLiteral("2500"));
    leave(slotArray);
    QCOMPARE(shown, QStringList{QStringLiteral("Invalid range, allowed range is: 0 to 2000")});
    // Leaving the field sets the count to 0 and not to 250, the last count within range on the way
    // to 2500.
    QCOMPARE(slotArray->countField()->text(), QStringLiteral("0"));
    QCOMPARE(slotArray->elementRowCount(), 0);

    // Without a "max" the files' 16-bit indices bound it (an editor outside
    // a table: no rows to wait for).
    shown.clear();
    KelioTest::RecordingContainer recorder;
    auto variable = KelioTest::catalogueVariable(
        QStringLiteral("<variable key=\"N\" name=\"N\" type=\"Array\" embeddedarray=\"true\" default=\"0\"/>"),
        QStringLiteral("N"));
    // Declared after the recorder and the variable it uses, so it is destroyed before them.
    SSDArrayTagPropEditor loose;
    loose.setContainer(&recorder);
    loose.setVariable(variable.get());
    loose.setValue(QStringLiteral("0"));
    type(&loose, QStringLiteral("65537"));
    leave(&loose);
    QCOMPARE(shown, QStringList{QStringLiteral("Invalid range, allowed range is: 0 to 65536")});
    // 6, 65, 655 and 6553 are reported as they are typed. 65537 is above 65536 and is not, and the
    // 0 comes from leaving the field. The 0 set by setValue before typing is missing because a
    // count set by the program is not reported.
    QCOMPARE(recorder.values, (QStringList{"6", "65", "655", "6553", "0"}));
}

void TestInlineArray::countsTypedDuringRebuildApplyInOrder()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    ShowCounter counter;
    counter.onShow = [&] {
        // The dialog is shown a second time for the count of 3. Without this guard that show would
        // queue 3 and 4 again.
        if (counter.shown > 1)
            return;
        // Two more counts while the first rebuild runs.
        editor->countField()->setText(QStringLiteral("3"));
        editor->countField()->setText(QStringLiteral("4"));
    };
    editor->progressDialog()->installEventFilter(&counter);
    int removed = 0;
    // Counting ends with this test: the table outlives it.
    QObject counting;
    // The counting object is the connection's context: when it is destroyed at the end of the test
    // the lambda is disconnected, and it can no longer write to the local total. The first and
    // last rows are both included, so rows 5 to 7 count as 3.
    connect(editor->table()->model(), &QAbstractItemModel::rowsRemoved, &counting,
            [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
    // Set as one change, since typing 4 and then 0 would rebuild for 4 first. The two queued
    // counts are worked off before this call returns, so the checks can follow directly.
    editor->countField()->setText(QStringLiteral("40"));
    // Shown for 40 and again for 3 (a + b x n = 80 + 6), not for 4.
    QCOMPARE(counter.shown, 2);
    // 40 rows made and taken away, then 3, then the 4 that stay.
    QCOMPARE(removed, 43);
    QCOMPARE(editor->elementRowCount(), 4);
    // Four elements with two fields each, though only 4 rows are shown.
    QCOMPARE(int(slotArray->arrayElements()->size()), 8);
    QCOMPARE(editor->currentValue(), QStringLiteral("4"));
    QCOMPARE(dialog->page()->pendingValue(node, QStringLiteral("SLOTS"), 0), QStringLiteral("4"));
    QVERIFY(!editor->progressDialog()->isVisible());
}

void TestInlineArray::progressOnlyForLargeRebuilds_data()
{
    // Two child nodes describe an element: a + b x 2 against 30, a the
    // element variables there were (two per element).
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("shown");
    // The total has to exceed 30: 0 + 15 x 2 is exactly 30 and stays quiet, while 16 elements make
    // 32.
    QTest::newRow("0 to 15: 30") << QStringLiteral("0") << QStringLiteral("15") << false;
    QTest::newRow("0 to 16: 32") << QStringLiteral("0") << QStringLiteral("16") << true;
    // The element that is there already adds its two variables: 2 + 14 x 2 = 30, and with 15 it is
    // 2 + 15 x 2 = 32.
    QTest::newRow("1 to 14: 30") << QStringLiteral("1") << QStringLiteral("14") << false;
    QTest::newRow("1 to 15: 32") << QStringLiteral("1") << QStringLiteral("15") << true;
    // With a new count of 0 only the old elements weigh in: 16 x 2 + 0 = 32.
    QTest::newRow("16 to 0: 32") << QStringLiteral("16") << QStringLiteral("0") << true;
    QTest::newRow("15 to 0: 30") << QStringLiteral("15") << QStringLiteral("0") << false;
}

void TestInlineArray::progressOnlyForLargeRebuilds()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, shown);
    SSDPropertyDialog *dialog = hostDialog();
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    editor->setValue(from);
    // The filter is installed after the starting count is set, because reaching 16 from 0 already
    // shows the dialog and would be counted as well.
    ShowCounter counter;
    editor->progressDialog()->installEventFilter(&counter);
    editor->setValue(to);
    QCOMPARE(counter.shown > 0, shown);
    QVERIFY(!editor->progressDialog()->isVisible());
    // It never shows itself later either.
    QTest::qWait(50);
    QVERIFY(!editor->progressDialog()->isVisible());
}

void TestInlineArray::nestedArrayRowsGoWithTheirElement()
{
    SSDPropertyDialog *dialog = hostDialog();
    SSDArrayTagPropEditor *bands = editorOf(dialog, "BANDS");
    SSDCustomTableWidgetPropEditor *table = bands->table();
    SVariable *bandsVariable = variableOf(dialog, "BANDS");
    const int row = table->rowOf(bandsVariable);
    // Both arrays default to one element, so these rows exist without any count being set. The
    // indent grows with the depth, and a parameter that is no array has blanks in place of the
    // marker.
    const QStringList one{"[-] Bands", "     [-] Ranges [0]", "               Range Low [0]", "     After"};
    QCOMPARE(labels(table, row, 4), one);
    SVariable *ranges = bandsVariable->arrayElements()->first();
    auto *inner = qobject_cast<SSDArrayTagPropEditor *>(ranges->editor());
    QVERIFY(inner);
    inner->setValue(QStringLiteral("2"));
    QCOMPARE(labels(table, row, 5), (QStringList{"[-] Bands", "     [-] Ranges [0]", "               Range Low [0]",
                                                 "               Range Low [1]", "     After"}));
    // Rows at every depth below the array are counted: one for Ranges and two for Range Low.
    QCOMPARE(bands->table()->countDescendantRows(bandsVariable), 3);

    // Folding the outer array hides the inner rows too; unfolding shows all.
    bands->slotExpandButtonClicked(true);
    for (int r = row + 1; r <= row + 3; ++r)
        QVERIFY(table->isRowHidden(r));
    bands->slotExpandItem();
    for (int r = row + 1; r <= row + 3; ++r)
        QVERIFY(!table->isRowHidden(r));

    // A new outer count takes the inner rows and variables with it.
    bands->setValue(QStringLiteral("0"));
    QCOMPARE(labels(table, row, 2), (QStringList{"     Bands", "     After"}));
    // A key without variables gives null here and not an empty list. The inner variable and its
    // editor belonged to the removed element, so neither is used from here on.
    QVERIFY(!dialog->page()->variablesOfKey(QStringLiteral("RANGE-LOW")));
    bands->setValue(QStringLiteral("1"));
    // The inner array is back at its default of one row and not at the 2 set before: that count
    // came from the program, so no edit was pending to restore it.
    QCOMPARE(labels(table, row, 4), one);
}

void TestInlineArray::searchUnfoldsArray()
{
    SSDPropertyDialog *dialog = hostDialog();
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    editor->setValue(QStringLiteral("2"));
    editor->slotExpandButtonClicked(true);
    QVERIFY(!editor->isExpanded());
    dialog->page()->findParameterName(QStringLiteral("Slot Name"));
    // One hit for each element's Slot Name, found although their rows were folded away at the
    // time.
    QCOMPARE(dialog->page()->searchHits().size(), 2);
    QVERIFY(editor->isExpanded());
    SSDCustomTableWidgetPropEditor *table = editor->table();
    for (const SSDSearchHit &hit : dialog->page()->searchHits())
        QVERIFY(!table->isRowHidden(table->rowOf(hit.variable)));
}

void TestInlineArray::appliedElementsComeBack()
{
    SNode3D *node = nullptr;
    SSDPropertyDialog *dialog = hostDialog(&node);
    SSDArrayTagPropEditor *editor = editorOf(dialog, "SLOTS");
    SVariable *slotArray = variableOf(dialog, "SLOTS");
    type(editor, QStringLiteral("3"));
    SSDCustomTableWidgetPropEditor *table = editor->table();
    const int row = table->rowOf(slotArray);
    for (int i = 0; i < 3; ++i) {
        // Only the name rows exist while LEVEL is 1, so row + 1 + i is the name of element i.
        SSDAbstractCustomWidgetPropEditor *field = table->editorAt(row + 1 + i);
        SVariable *element = field->variable();
        dialog->page()->valueChanged(element, new SModVariableEntry(element->key(), QStringLiteral("v%1").arg(i), i));
    }
    // Lowers the count after all three names were edited, so the apply runs with an edit for
    // element 2 pending beyond the new count.
    type(editor, QStringLiteral("2"));
    QVERIFY(dialog->page()->validateForApply());
    QString stored;
    // The count is stored under index 0 and each name under the index of its element.
    QVERIFY(node->getVariable(QStringLiteral("SLOTS"), 0, stored));
    QCOMPARE(stored, QStringLiteral("2"));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(node->getVariable(QStringLiteral("SLOT-NAME"), i, stored));
        QCOMPARE(stored, QStringLiteral("v%1").arg(i));
    }

    // Bound afresh, the page shows the applied count and values.
    dialog->setComponent(nullptr);
    dialog = hostDialog(&node);
    // The editor and the variable are looked up again, so the checks do not rest on pointers from
    // before the page was unbound.
    editor = editorOf(dialog, "SLOTS");
    slotArray = variableOf(dialog, "SLOTS");
    QCOMPARE(editor->countField()->text(), QStringLiteral("2"));
    QCOMPARE(elementValues(slotArray, QStringLiteral("SLOT-NAME")), (QStringList{"v0", "v1"}));
}

// The test class is declared in this source file with Q_OBJECT, so the code moc generates for it
// has to be included at the end; without it the program does not link.
QTEST_MAIN(TestInlineArray)
#include "tst_inlinearray.moc"
