// The floating-point editor and the two tick-box editors: ranges, what is
// shown and stored, what is reported and when it is validated.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomDoublePropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTickBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDNetworkCheckBoxPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDomDocument>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QTest>

#include <memory>

namespace {

// Passes each edit on to the variable and keeps the texts in order, so tests can check both the
// reports and their number.
class RecordingContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override
    {
        variable->setValue(entry->value);
        values.append(entry->value);
        // The entry belongs to the receiver and is released once its value has been read twice.
        delete entry;
    }
    QStringList values;
};

// Both texts enter the XML unescaped, so they must be well-formed there. The two-argument arg()
// fills both places in one pass, so a percent sign in the type cannot be taken for the second
// place.
std::unique_ptr<SVariable> variableOf(const QString &type, const QString &attributes)
{
    QDomDocument document;
    document.setContent(QStringLiteral("<variable key=\"K\" name=\"N\" type=\"%1\" %2/>").arg(type, attributes));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("N"));
    return variable;
}

} // namespace

// Covers three editors that differ in what they report: the float editor passes on the typed text,
// the tick box YES or NO, the network box its label with True or False.
class TestFloatTick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void floatRange_data();
    void floatRange();
    void floatShowsAnyTextReportsTyping();
    void floatOutOfRangeTakenBack();

    void tickBoxValues_data();
    void tickBoxValues();
    void tickBoxReports();

    void networkBoxValues_data();
    void networkBoxValues();
    void networkBoxReportsAndValidates();

    void factoryRows_data();
    void factoryRows();

private:
    // Kept as a member so that it outlasts initTestCase and serves all the tests.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestFloatTick::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Runs once, before any editor exists.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

// The range is checked through the message the field would show, which names both bounds.
void TestFloatTick::floatRange_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("message");
    QTest::newRow("bounded") << "min=\"0.5\" max=\"2\"" << "Invalid range, allowed range is: 0.5 to 2";
    // A missing bound is infinite, unlike one that is present but unreadable, which counts as 0 in
    // the next row.
    QTest::newRow("unbounded") << "" << "Invalid range, allowed range is: -inf to inf";
    QTest::newRow("bound no number reads 0") << "min=\"low\" max=\"1e3\"" << "Invalid range, allowed range is: 0 to 1000";
}

void TestFloatTick::floatRange()
{
    QFETCH(QString, attributes);
    QFETCH(QString, message);
    auto variable = variableOf(QStringLiteral("Fixed"), attributes);
    SSDCustomDoublePropEditor editor;
    // The range comes from the variable's description, so no value has to be set for the message
    // to be ready.
    editor.setVariable(variable.get());
    QCOMPARE(editor.lineEdit()->invalidMessage(), message);
}

void TestFloatTick::floatShowsAnyTextReportsTyping()
{
    auto variable = variableOf(QStringLiteral("Fixed"), QStringLiteral("default=\"1.5\""));
    RecordingContainer container;
    SSDCustomDoublePropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("[Required]"));
    // A set value is not checked for being a number, so a placeholder text appears and reads back
    // unchanged.
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("[Required]"));
    QCOMPARE(editor.currentValue(), QStringLiteral("[Required]"));
    QVERIFY(container.values.isEmpty());
    QVERIFY(editor.defaultButtonShown() == variable->hasDefault());

    editor.lineEdit()->selectAll();
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("1.5"));
    // Each key reports the raw text, so the unfinished "1." arrives as typed and is not turned
    // into a number.
    QCOMPARE(container.values, (QStringList{"1", "1.", "1.5"}));
    QVERIFY(editor.modified());
    // Ending the edit closes it, and the modified mark goes.
    editor.slotEditingFinished();
    QVERIFY(!editor.modified());

    container.values.clear();
    editor.setValue(QStringLiteral("3"));
    editor.slotSwitchToDefaultValue();
    // A reset sends the default as one report, not one per character.
    QCOMPARE(container.values, QStringList{"1.5"});
}

void TestFloatTick::floatOutOfRangeTakenBack()
{
    KelioTest::BoxRecorder boxes;
    auto variable = variableOf(QStringLiteral("Fixed"), QStringLiteral("min=\"1\" max=\"10\" default=\"2\""));
    // Differs from the default of 2, so the test can tell which of the two is restored.
    variable->setLastValidValue(QStringLiteral("4.5"));
    RecordingContainer container;
    SSDCustomDoublePropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("4.5"));
    editor.lineEdit()->selectAll();
    // "0", "0." and "0.5" all lie below the minimum of 1, but the range is enforced only when the
    // field is left.
    QTest::keyClicks(editor.lineEdit(), QStringLiteral("0.5"));
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor.lineEdit(), &event);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Invalid range, allowed range is: 1 to 10"));
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("4.5"));
    // The restored 4.5 is reported as well, so the variable does not keep 0.5.
    QCOMPARE(container.values.last(), QStringLiteral("4.5"));
}

// What is stored depends on whether the tick changes. A change writes YES or NO; without one the
// given text stays. So "yes" on a clear box becomes "YES", while "Yes" on a ticked box stays
// "Yes".
void TestFloatTick::tickBoxValues_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("tickedAfter");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes ticks a clear box") << false << "yes" << true << "YES";
    QTest::newRow("YES on a ticked box stays as given") << true << "Yes" << true << "Yes";
    QTest::newRow("NO clears") << true << "NO" << false << "NO";
    // Only yes, in any case, counts as ticked. "TRUE" clears the box, and that change stores "NO".
    QTest::newRow("any other text clears") << true << "TRUE" << false << "NO";
    QTest::newRow("other text on a clear box stays") << false << "Y" << false << "Y";
}

void TestFloatTick::tickBoxValues()
{
    QFETCH(bool, ticked);
    QFETCH(QString, value);
    QFETCH(bool, tickedAfter);
    QFETCH(QString, stored);
    auto variable = variableOf(QStringLiteral("TickBox"), QString());
    RecordingContainer container;
    SSDCustomTickBoxPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    // Brings the box to the starting state of the row, since the result depends on it.
    editor.setValue(ticked ? QStringLiteral("YES") : QStringLiteral("NO"));
    editor.setValue(value);
    QCOMPARE(editor.checkBox()->isChecked(), tickedAfter);
    QCOMPARE(editor.currentValue(), stored);
    // Neither call is reported, even where the tick changes.
    QVERIFY(container.values.isEmpty());
}

void TestFloatTick::tickBoxReports()
{
    auto variable = variableOf(QStringLiteral("TickBox"), QStringLiteral("default=\"NO\""));
    RecordingContainer container;
    SSDCustomTickBoxPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("NO"));
    editor.checkBox()->click();
    QCOMPARE(container.values, QStringList{"YES"});
    QCOMPARE(editor.defaultButtonShown(), variable->hasDefault());
    // A silent set is shown, not reported; a reset is.
    editor.setValueSilently(QStringLiteral("NO"));
    // Still the one report from the click, so the silent set added none.
    QCOMPARE(container.values.size(), 1);
    editor.checkBox()->click();
    editor.slotSwitchToDefaultValue();
    // The silent set had cleared the box, so the second click ticks it again and reports YES. The
    // reset to the default then reports NO.
    QCOMPARE(container.values, (QStringList{"YES", "YES", "NO"}));
    QVERIFY(!editor.defaultButtonShown());
}

// The value is a label and a state parted by one blank. Only the exact word "True" ticks the box.
void TestFloatTick::networkBoxValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("label ticked") << "N1 True" << "N1" << true;
    QTest::newRow("label clear") << "N1 False" << "N1" << false;
    QTest::newRow("lower-case true stays clear") << "N1 true" << "N1" << false;
    // The second blank breaks the two-part form, so the whole text becomes the label, blanks
    // included, and the box stays clear.
    QTest::newRow("two blanks: all label") << "N1  True" << "N1  True" << false;
    QTest::newRow("one word") << "N1" << "N1" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void TestFloatTick::networkBoxValues()
{
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(bool, ticked);
    auto variable = variableOf(QStringLiteral("NetworkCheckBox"), QString());
    RecordingContainer container;
    SSDNetworkCheckBoxPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(value);
    QCOMPARE(editor.checkBox()->text(), label);
    QCOMPARE(editor.checkBox()->isChecked(), ticked);
    // Setting a value is not reported, even when it ticks the box.
    QVERIFY(container.values.isEmpty());
}

void TestFloatTick::networkBoxReportsAndValidates()
{
    auto variable = variableOf(QStringLiteral("NetworkCheckBox"), QString());
    RecordingContainer container;
    SSDNetworkCheckBoxPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("N1 True"));
    QVERIFY(!editor.modified());
    editor.checkBox()->click();
    // The click flips the state and the report carries the label along with it. The edit stays
    // open afterwards.
    QCOMPARE(container.values, QStringList{"N1 False"});
    QVERIFY(editor.modified());
    // A silent set that changes the tick is reported, with the new label;
    // one that does not change it is not.
    container.values.clear();
    // The click left the box clear, so this value changes the tick and is reported despite the
    // silent call. The plain tick box reports nothing in that case.
    editor.setValueSilently(QStringLiteral("N2 True"));
    QCOMPARE(container.values, QStringList{"N2 True"});
    editor.setValueSilently(QStringLiteral("N3 True"));
    QCOMPARE(container.values, QStringList{"N2 True"});
    // The label is taken over even though the tick stayed the same and no report was sent.
    QCOMPARE(editor.currentValue(), QStringLiteral("N3 True"));
}

// Each value is in a form that its editor gives back unchanged, so the test can compare it
// directly.
void TestFloatTick::factoryRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("className");
    QTest::newRow("Fixed") << "Fixed" << "2.5" << "SSDCustomDoublePropEditor";
    QTest::newRow("TickBox") << "TickBox" << "YES" << "SSDCustomTickBoxPropEditor";
    QTest::newRow("NetworkCheckBox") << "NetworkCheckBox" << "N1 True" << "SSDNetworkCheckBoxPropEditor";
}

void TestFloatTick::factoryRows()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, className);
    auto variable = variableOf(type, QString());
    // Comes before createEditor, as the new editor has to start with this value.
    variable->setValue(value);
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(1);
    table.createEditor(variable.get(), 0);
    // Cast to the common base, because the class differs from row to row. The meta-object below
    // then names the actual class.
    auto *editor = qobject_cast<SSDAbstractCustomWidgetPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), className);
    QCOMPARE(editor->currentValue(), value);
    // The link goes both ways: the variable must know the editor that the table made for it.
    QCOMPARE(variable->editor(), editor);
}

// The moc output is included below because the test class is declared in this .cpp file.
QTEST_MAIN(TestFloatTick)
#include "tst_floattick.moc"
