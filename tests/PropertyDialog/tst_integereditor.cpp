// The checking number field and the integer editor: range checks on leaving
// the field, what is reported, placeholders, AS numbers and the factory row.

#include "EditorTestSupport.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomIntegerPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDomDocument>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QIntValidator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using KelioTest::RecordingContainer;

// Parses one catalogue line of type Integer named "N"; attributes is raw XML and goes into the tag
// as it stands, so its quotes must be balanced. The caller owns the result and declares it before
// the editor, so the editor, which gets only a plain pointer, is destroyed first.
std::unique_ptr<SVariable> variableOf(const QString &attributes)
{
    return KelioTest::catalogueVariable(QStringLiteral("<variable name=\"N\" type=\"Integer\" %1/>").arg(attributes),
                                        QStringLiteral("N"));
}

// Sends the focus-out event straight to the field, so no window has to be shown or active.
// sendEvent delivers at once: when this returns, the range check has run.
void leave(QWidget *field)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &event);
}

// Replaces the text through key events, as a user would. setText alone would not count as typing,
// and checkingField depends on that difference.
void type(QLineEdit *field, const QString &text)
{
    // Backspace in an empty field changes nothing and so would be no edit. A "7" is put in first
    // to give the key something to delete.
    if (text.isEmpty() && field->text().isEmpty())
        field->setText(QStringLiteral("7"));
    // With everything selected the first key replaces the old text; without it the keys would be
    // added to it.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot once per row of its _data
// function. Each test builds its own variable and editor; what they share is the home folder below
// and the open scenario, which cleanup closes.
class TestIntegerEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void checkingField_data();
    void checkingField();
    void restoredTextWaitsForOneLeave();

    void editorRange_data();
    void editorRange();
    void keystrokesReportProgramValuesDoNot();
    void placeholderIsShownAndStored();
    void typingMarkAndUndo();

    void duplicateAsNumbersWarnOncePerHierarchy();
    void replacedAsNumberIsHandedBack();

    void factoryGivesIntegerRowsThisEditor();

private:
    // Held until the test object goes, so the temporary home outlasts the tests that open
    // scenarios.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestIntegerEditor::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // The environment takes bytes, hence encodeName. It is set here, before the first test can
    // look the folder up.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

void TestIntegerEditor::cleanup()
{
    // Runs after each data row as well as after each plain test, so hierarchies and AS numbers
    // from one do not reach the next.
    KelioTest::closeAll();
}

// kind: "int" or "double"; typed: whether the user types the text (else the
// program sets it).
void TestIntegerEditor::checkingField_data()
{
    QTest::addColumn<QString>("kind");
    // Both bounds are floating point for either kind; checkingField casts them to int for the
    // "int" rows.
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("after");

    // 5 lies below 10, but it could still grow into a valid number, so the validator lets the key
    // through and the fault shows only on leaving.
    QTest::newRow("typed below the range, fallback restored") << "int" << 10.0 << 20.0 << "15" << "5" << true << true << "15";
    // The same text and range as the row above, but set by the program: no box, and the 5 stays.
    QTest::newRow("program text out of range is left alone") << "int" << 10.0 << 20.0 << "15" << "5" << false << false << "5";
    QTest::newRow("in range") << "int" << 10.0 << 20.0 << "15" << "12" << true << false << "12";
    // "012" is read as 12 for the check, and the text is not rewritten to "12".
    QTest::newRow("leading zeros in range") << "int" << 10.0 << 20.0 << "15" << "012" << true << false << "012";
    QTest::newRow("emptied field restored") << "int" << 10.0 << 20.0 << "15" << "" << true << true << "15";
    // With an empty fallback the lower bound is written instead, here 0.
    QTest::newRow("no fallback: the bottom") << "int" << 0.0 << 10.0 << "" << "" << true << true << "0";
    QTest::newRow("floating point in range") << "double" << 1.0 << 10.0 << "" << "2.5" << true << false << "2.5";
    // 0.5 is below 1.0, and the bound comes back as "1", without a decimal part.
    QTest::newRow("floating point out of range: bottom") << "double" << 1.0 << 10.0 << "" << "0.5" << true << true << "1";
}

void TestIntegerEditor::checkingField()
{
    QFETCH(QString, kind);
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(QString, fallback);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(bool, message);
    QFETCH(QString, after);

    // Declared ahead of the field so that it is already recording when leaving the field raises a
    // box.
    KelioTest::BoxRecorder boxes;
    SSDCustomLineEditPropEditor field;
    std::unique_ptr<QValidator> validator;
    if (kind == QLatin1String("int")) {
        validator = std::make_unique<QIntValidator>(int(bottom), int(top));
        field.setRangeValidator(validator.get(), QMetaType::Int);
    } else {
        auto *doubles = new QDoubleValidator(bottom, top, 6);
        // The rows write their numbers with a point. Under a system locale with a decimal comma
        // "2.5" would be refused, so the C locale is fixed.
        doubles->setLocale(QLocale::c());
        validator.reset(doubles);
        field.setRangeValidator(validator.get(), QMetaType::Double);
    }
    // The same object serves twice: as the line edit's own validator it filters keystrokes, and as
    // the range validator above it is used for the check on leaving.
    field.setValidator(validator.get());
    field.setInvalidMessage(QStringLiteral("range"));
    field.fallbackText = fallback;
    if (typed)
        type(&field, text);
    else
        field.setText(text);
    leave(&field);
    QCOMPARE(boxes.boxes().size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("range"));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    }
    QCOMPARE(field.text(), after);
    // The typing mark is gone after leaving in all rows, whether the text was kept, corrected or
    // never typed.
    QVERIFY(!field.userEdited());
}

void TestIntegerEditor::restoredTextWaitsForOneLeave()
{
    // After a correction the next leave of an unchanged valid text is silent,
    // and the end of editing runs once per edit.
    KelioTest::BoxRecorder boxes;
    SSDCustomLineEditPropEditor field;
    QIntValidator validator(10, 20);
    field.setValidator(&validator);
    field.setRangeValidator(&validator, QMetaType::Int);
    field.fallbackText = QStringLiteral("15");
    // The spy is connected before the typing so that it counts the first end of editing too.
    QSignalSpy finished(&field, &QLineEdit::editingFinished);
    type(&field, QStringLiteral("5"));
    leave(&field);
    QCOMPARE(field.text(), QStringLiteral("15"));
    QCOMPARE(finished.size(), 1);
    // Nothing was typed since the correction to 15, so both counts must stay at 1. A second box
    // here would mean the restored text was taken for a new edit.
    leave(&field);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(finished.size(), 1);
}

void TestIntegerEditor::editorRange_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::newRow("catalogue range") << "min=\"1\" max=\"65535\"" << "Invalid range, allowed range is: 1 to 65535" << 1 << 65535;
    QTest::newRow("no range: 32 bits") << "" << "Invalid range, allowed range is: -2147483648 to 2147483647"
                                       << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
    // A missing bound falls back on its own: the bottom is -5 while the top stays at the largest
    // int.
    QTest::newRow("only a bottom") << "min=\"-5\"" << "Invalid range, allowed range is: -5 to 2147483647" << -5
                                   << std::numeric_limits<int>::max();
    // "low" is present but cannot be read as a number, so it gives 0. That differs from an absent
    // min, which gives the smallest int.
    QTest::newRow("bound that is no number reads 0") << "min=\"low\" max=\"9\"" << "Invalid range, allowed range is: 0 to 9" << 0 << 9;
}

void TestIntegerEditor::editorRange()
{
    QFETCH(QString, attributes);
    QFETCH(QString, message);
    QFETCH(int, bottom);
    QFETCH(int, top);
    auto variable = variableOf(attributes);
    SSDCustomIntegerPropEditor editor;
    // Binding the variable is enough to set the message and both bounds; no value has been given
    // yet.
    editor.setVariable(variable.get());
    QCOMPARE(editor.lineEdit()->invalidMessage(), message);
    QCOMPARE(editor.validator()->bottom(), bottom);
    QCOMPARE(editor.validator()->top(), top);
}

void TestIntegerEditor::keystrokesReportProgramValuesDoNot()
{
    KelioTest::BoxRecorder boxes;
    auto variable = variableOf(QStringLiteral("key=\"PORT\" min=\"10\" max=\"20\" default=\"12\""));
    RecordingContainer container;
    SSDCustomIntegerPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("14"));
    QVERIFY(container.values.isEmpty());
    QCOMPARE(editor.currentValue(), QStringLiteral("14"));

    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("1"));
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("8"));
    // Each key is reported as it comes: "1" replaces the selected 14, then "8" makes 18. The 1 is
    // outside 10 to 20 and is still passed on, because the range is checked only on leaving.
    QCOMPARE(container.values, (QStringList{QStringLiteral("1"), QStringLiteral("18")}));

    // An out-of-range entry: the box, and the default (nothing committed)
    // comes back through the ordinary change path.
    container.values.clear();
    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("5"));
    leave(editor.lineEdit());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Invalid range, allowed range is: 10 to 20"));
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("12"));
    QCOMPARE(editor.currentValue(), QStringLiteral("12"));
    // The refused 5 had already gone out while typing, so the restored 12 must be reported as
    // well; otherwise the container would keep the 5.
    QCOMPARE(container.values.first(), QStringLiteral("5"));
    QVERIFY(container.values.contains(QStringLiteral("12")));
}

void TestIntegerEditor::placeholderIsShownAndStored()
{
    auto variable = variableOf(QStringLiteral("key=\"NUM\" default=\"[Required]\""));
    RecordingContainer container;
    SSDCustomIntegerPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    // The placeholder is no integer, yet it is shown and returned unchanged. Binding alone puts
    // the default in the field.
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("[Required]"));
    QCOMPARE(editor.currentValue(), QStringLiteral("[Required]"));
    // A number in between makes the next call a real change back to the placeholder, not a repeat
    // of the text already there.
    editor.setValue(QStringLiteral("7"));
    editor.setValue(QStringLiteral("[Required]"));
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("[Required]"));
    QCOMPARE(editor.currentValue(), QStringLiteral("[Required]"));
    QVERIFY(container.values.isEmpty());
}

void TestIntegerEditor::typingMarkAndUndo()
{
    auto variable = variableOf(QStringLiteral("key=\"PORT-ID\" default=\"1\""));
    RecordingContainer container;
    SSDCustomIntegerPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("3"));
    QVERIFY(!editor.isUserEditing());
    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("4"));
    QVERIFY(editor.isUserEditing());
    QVERIFY(editor.isEditing());
    // The count is taken after the typed 4, so the comparison below shows that undo puts back 3
    // without a report of its own.
    const int reported = container.values.size();
    editor.undo();
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("3"));
    QCOMPARE(container.values.size(), reported);
    editor.slotEditingFinished();
    QVERIFY(!editor.isUserEditing());
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("5"));
    QVERIFY(editor.isUserEditing());
    // The mark has two ways to end: the end of editing above, and a value set by the program while
    // the user is typing.
    editor.setValue(QStringLiteral("6"));
    QVERIFY(!editor.isUserEditing());
}

void TestIntegerEditor::duplicateAsNumbersWarnOncePerHierarchy()
{
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    const QString model = QStringLiteral("Hierarchy");
    SHierarchy *own = new SHierarchy(-1, scenario, root, nullptr, &model);
    scenario->addHierarchy(own);
    // Two other hierarchies both get 7, so the number typed below clashes twice.
    for (int i = 0; i < 2; ++i) {
        auto *other = new SHierarchy(-1, scenario, root, nullptr, &model);
        scenario->addHierarchy(other);
        other->setAsNumber(7);
    }
    // The key is in lower case here and in capitals in the next test; both are treated as an AS
    // number.
    auto variable = variableOf(QStringLiteral("key=\"as\" default=\"1\""));
    variable->setComponent(own);
    SSDCustomIntegerPropEditor editor;
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("3"));
    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("7"));
    editor.slotEditingFinished();
    // One box for each other hierarchy that holds 7, so two. The warning does not block: the 7
    // stays in the field.
    QCOMPARE(boxes.boxes().size(), 2);
    for (const KelioTest::ShownBox &box : boxes.boxes()) {
        QCOMPARE(box.title, QStringLiteral("Warning"));
        QCOMPARE(box.text, QStringLiteral("Duplicate AS-ID scenario may execute with errors.\n"));
    }
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("7"));
}

void TestIntegerEditor::replacedAsNumberIsHandedBack()
{
    KelioTest::BoxRecorder boxes;
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    const QString model = QStringLiteral("Hierarchy");
    auto *own = new SHierarchy(-1, scenario, scenario->rootHierarchy(), nullptr, &model);
    scenario->addHierarchy(own);
    auto variable = variableOf(QStringLiteral("key=\"AS\" default=\"1\""));
    variable->setComponent(own);
    SSDCustomIntegerPropEditor editor;
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("5"));
    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("9"));
    editor.slotEditingFinished();
    // No other hierarchy holds 9, so the change from 5 to 9 brings no duplicate warning.
    QVERIFY(boxes.boxes().isEmpty());
    // The old number is free again; the undo history is gone, so leaving
    // once more hands back the current number, which nothing reuses twice.
    QCOMPARE(scenario->nextFreeAsId(), 5);
    QVERIFY(!editor.lineEdit()->isUndoAvailable());
}

void TestIntegerEditor::factoryGivesIntegerRowsThisEditor()
{
    QDomDocument document;
    // The type is in lower case, unlike in variableOf, and must still lead to the integer editor.
    document.setContent(QStringLiteral("<variable key=\"K\" name=\"Count\" type=\"integer\" min=\"2\" max=\"4\" default=\"3\"/>"));
    SVariable variable;
    variable.setDescription(document.documentElement());
    variable.setName(QStringLiteral("Count"));
    variable.setValue(QStringLiteral("4"));
    SSDCustomTableWidgetPropEditor table;
    // The row has to exist before createEditor fills it; the editor is then found in column 1.
    table.setRowCount(1);
    table.createEditor(&variable, 0);
    auto *editor = qobject_cast<SSDCustomIntegerPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QVERIFY(editor->standsInFor().isEmpty());
    // The variable's value 4 wins over the catalogue default 3.
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("4"));
    QCOMPARE(editor->lineEdit()->invalidMessage(), QStringLiteral("Invalid range, allowed range is: 2 to 4"));
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestIntegerEditor)
#include "tst_integereditor.moc"
