// The time editor: how stored times are shown, what typing and picking a
// unit store and report, and the "min"/"max" range rule with times that are
// negative, not numbers or too large for the simulator's clock.

#include "EditorTestSupport.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using KelioTest::RecordingContainer;

// The attributes are pasted as they stand into the XML element, so a caller passes ready attribute
// text such as default="1S", or an empty string for a variable without default or bounds.
std::unique_ptr<SVariable> timeVariable(const QString &attributes)
{
    return KelioTest::catalogueVariable(QStringLiteral("<variable key=\"T\" name=\"T\" type=\"Time\" %1/>").arg(attributes),
                                        QStringLiteral("T"));
}

// An editor bound as the factory binds it, showing the value.
struct BoundEditor
{
    // The container is attached before the variable and the value, so a report sent while either
    // is being set would be recorded too. Tests that expect an empty list of values rely on this.
    explicit BoundEditor(const QString &attributes, const QString &value)
        : variable(timeVariable(attributes))
    {
        editor.setContainer(&container);
        editor.setVariable(variable.get());
        editor.setValue(value);
    }
    // The editor is declared last and so destroyed first, while the container and the variable it
    // was given pointers to still exist.
    RecordingContainer container;
    std::unique_ptr<SVariable> variable;
    SSDCustomTimeEditPropEditor editor;
};

// Replaces the field's text through key events, as a user would. Characters arrive one by one, so
// reports for partial text may come first, which is why callers look at the last recorded value.
void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    // Sending an empty string would press no key and leave the selected text in place, so
    // Backspace deletes it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

} // namespace

class TestTimeEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void unitsAndSplitting_data();
    void unitsAndSplitting();
    void shownValues_data();
    void shownValues();
    void shownTimeIsNotReported();
    void typingAndUnits();
    void emptyValueThenUnit();
    void fieldTakesOnlyDigitsAndPoints();
    void editingFinishedClearsModified();

    void range_data();
    void range();
    void editorBounds();

private:
    // Kept as a member so that the temporary home outlasts initTestCase and stays for all the test
    // functions.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestTimeEditor::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

// Digits and points go to the number and every other character to the unit, both in their original
// order, wherever they stand. So "1e3S" gives "13" and "eS".
void TestTimeEditor::unitsAndSplitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    QTest::newRow("decimal with unit") << "1.5MS" << "1.5" << "MS";
    QTest::newRow("no unit") << "30" << "30" << "";
    QTest::newRow("sign goes to the unit") << "-5S" << "5" << "-S";
    QTest::newRow("exponent goes to the unit") << "1e3S" << "13" << "eS";
    // The unit holds two blanks, the one before the digit and the one after it.
    QTest::newRow("blanks go to the unit") << " 2 H" << "2" << "  H";
    QTest::newRow("only a unit") << "MS" << "" << "MS";
}

void TestTimeEditor::unitsAndSplitting()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QString n;
    QString u;
    SSDCustomTimeEditPropEditor::splitTimeText(text, &n, &u);
    QCOMPARE(n, number);
    QCOMPARE(u, unit);

    // Every item of the box names its suffix, in any letter case.
    SSDCustomTimeEditPropEditor editor;
    // The order is that of the box's items. The other tests pick and check units by these bare
    // indexes, for example 3 for seconds and 5 for hours, so reordering the box breaks them as
    // well.
    const QStringList suffixes{"NS", "US", "MS", "S", "M", "H", "D"};
    QCOMPARE(editor.unitBox()->count(), suffixes.size());
    for (int i = 0; i < suffixes.size(); ++i) {
        QCOMPARE(SSDCustomTimeEditPropEditor::unitSuffix(editor.unitBox()->itemText(i)), suffixes.at(i));
        QCOMPARE(SSDCustomTimeEditPropEditor::unitSuffix(editor.unitBox()->itemText(i).toUpper()), suffixes.at(i));
    }
    QCOMPARE(editor.unitBox()->itemText(2), QStringLiteral("milli-seconds"));
    QCOMPARE(SSDCustomTimeEditPropEditor::unitSuffix(QStringLiteral("fortnights")), QString());
    // Only the item texts are translated; a suffix passed in is itself an unknown name and gives
    // an empty string.
    QCOMPARE(SSDCustomTimeEditPropEditor::unitSuffix(QStringLiteral("MS")), QString());
}

// unit: the box's index (-1 none).
void TestTimeEditor::shownValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("current");
    QTest::newRow("milli-seconds") << "100MS" << "100" << 2 << "100MS";
    QTest::newRow("no unit: seconds") << "30" << "30" << 3 << "30S";
    QTest::newRow("small letters") << "2h" << "2" << 5 << "2H";
    QTest::newRow("nano-seconds") << "7ns" << "7" << 0 << "7NS";
    QTest::newRow("days") << "1.25D" << "1.25" << 6 << "1.25D";
    QTest::newRow("unknown unit: seconds") << "5XY" << "5" << 3 << "5S";
    // The sign joins the unit when the text is split, and "-M" is no known suffix, so the unit
    // falls back to seconds: "-5M" shows as 5S, not 5M.
    QTest::newRow("negative shows its digits") << "-5M" << "5" << 3 << "5S";
    QTest::newRow("empty") << "" << "" << -1 << "";
}

void TestTimeEditor::shownValues()
{
    QFETCH(QString, value);
    QFETCH(QString, number);
    QFETCH(int, unit);
    QFETCH(QString, current);
    // Starting from 9MS proves that each row replaces what was shown; the empty row must clear
    // both the number and the unit.
    BoundEditor bound(QStringLiteral("default=\"1S\""), QStringLiteral("9MS"));
    bound.editor.setValue(value);
    QCOMPARE(bound.editor.numberField()->text(), number);
    QCOMPARE(bound.editor.unitBox()->currentIndex(), unit);
    QCOMPARE(bound.editor.currentValue(), current);
    // What the editor shows composes a text that splits back to it.
    QString n;
    QString u;
    SSDCustomTimeEditPropEditor::splitTimeText(current, &n, &u);
    QCOMPARE(n, number);
    // Covers both the value set on binding and the one set here: showing a value reports nothing.
    QVERIFY(bound.container.values.isEmpty());
}

void TestTimeEditor::shownTimeIsNotReported()
{
    BoundEditor bound(QStringLiteral("default=\"100MS\""), QStringLiteral("100MS"));
    QVERIFY(bound.container.values.isEmpty());
    QVERIFY(!bound.editor.defaultButtonShown());
    // The same time shown again still decides the default button.
    bound.editor.setValue(QStringLiteral("3S"));
    QVERIFY(bound.editor.defaultButtonShown());
    bound.editor.setValue(QStringLiteral("100MS"));
    QVERIFY(!bound.editor.defaultButtonShown());
    QVERIFY(bound.container.values.isEmpty());
}

// Index 4 is minutes, so a typed 5 becomes "5M".
void TestTimeEditor::typingAndUnits()
{
    BoundEditor bound(QStringLiteral("default=\"100MS\""), QStringLiteral("2S"));
    type(bound.editor.numberField(), QStringLiteral("5"));
    bound.editor.unitBox()->setCurrentIndex(4);
    QCOMPARE(bound.editor.currentValue(), QStringLiteral("5M"));
    QCOMPARE(bound.container.values.last(), QStringLiteral("5M"));
    QVERIFY(bound.editor.modified());
    // An emptied field stands for the default's number.
    type(bound.editor.numberField(), QString());
    QCOMPARE(bound.editor.numberField()->text(), QString());
    // Only the number is taken from the default, while the unit stays the one picked in the box:
    // 100 from "100MS" with minutes gives "100M". The field itself remains empty.
    QCOMPARE(bound.container.values.last(), QStringLiteral("100M"));
    type(bound.editor.numberField(), QStringLiteral("2.5"));
    QCOMPARE(bound.container.values.last(), QStringLiteral("2.5M"));
}

void TestTimeEditor::emptyValueThenUnit()
{
    BoundEditor bound(QStringLiteral("default=\"100MS\""), QString());
    QCOMPARE(bound.editor.numberField()->text(), QString());
    QCOMPARE(bound.editor.unitBox()->currentIndex(), -1);
    QCOMPARE(bound.editor.currentValue(), QString());
    bound.editor.unitBox()->setCurrentIndex(5);
    QCOMPARE(bound.editor.currentValue(), QStringLiteral("100H"));
    // Comparing the whole list shows that picking the unit reported exactly once and that binding
    // the empty value reported nothing.
    QCOMPARE(bound.container.values, QStringList{QStringLiteral("100H")});
}

void TestTimeEditor::fieldTakesOnlyDigitsAndPoints()
{
    // Anything else would move into the unit when the stored text is shown.
    BoundEditor bound(QString(), QStringLiteral("1S"));
    for (const char *typed : {"-3", "1e5", "1,000", "+2", "0x10", "\xd9\xa3", "1.5"}) {
        bound.editor.numberField()->selectAll();
        // QLineEdit::insert replaces the selection but keeps the old text when the validator
        // refuses the result.
        bound.editor.numberField()->insert(QString::fromUtf8(typed));
        QString n;
        SSDCustomTimeEditPropEditor::splitTimeText(bound.editor.numberField()->text(), &n, nullptr);
        // Text made only of digits and points comes back whole as the number, so equality proves
        // that nothing else got into the field.
        QVERIFY2(n == bound.editor.numberField()->text(), typed);
    }
    // The last entry must be taken, which a field refusing all input would fail.
    QCOMPARE(bound.editor.numberField()->text(), QStringLiteral("1.5"));
}

void TestTimeEditor::editingFinishedClearsModified()
{
    BoundEditor bound(QStringLiteral("default=\"1S\""), QStringLiteral("1S"));
    QVERIFY(!bound.editor.modified());
    type(bound.editor.numberField(), QStringLiteral("4"));
    QVERIFY(bound.editor.modified());
    bound.editor.slotEditingFinished();
    QVERIFY(!bound.editor.modified());
}

// Both bounds are inclusive, and an empty one means none. Unlike the splitting above, the range
// rule reads signs and exponents: taken by its digits alone, "1e30D" would be 130 days and fit.
void TestTimeEditor::range_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("below the minimum") << "500US" << "1MS" << "10S" << false;
    QTest::newRow("at the maximum") << "10S" << "1MS" << "10S" << true;
    QTest::newRow("at the minimum") << "1MS" << "1MS" << "10S" << true;
    // 10S is 10000000000 nano-seconds, so this value exceeds the maximum by one.
    QTest::newRow("one nano-second above") << "10000000001NS" << "1MS" << "10S" << false;
    QTest::newRow("no maximum: far above") << "1000D" << "1MS" << "" << true;
    QTest::newRow("no bounds: zero") << "0S" << "" << "" << true;
    QTest::newRow("largest count") << "9223372036854775000NS" << "" << "" << true;
    // This is 2 to the power 63, the first count that no longer fits a signed 64-bit integer.
    QTest::newRow("past 63 bits") << "9223372036854775808NS" << "" << "" << false;
    QTest::newRow("past 64 bits") << "1e30D" << "" << "" << false;
    QTest::newRow("negative") << "-1S" << "" << "" << false;
    // Refused for its sign, although cutting off the fraction would leave 0.
    QTest::newRow("negative fraction") << "-0.1NS" << "" << "" << false;
    QTest::newRow("not a number") << "nan" << "" << "" << false;
    QTest::newRow("infinite") << "inf" << "" << "" << false;
    QTest::newRow("negative infinite") << "-inf" << "" << "" << false;
    QTest::newRow("no number reads as 0") << "MS" << "" << "" << true;
    QTest::newRow("negative minimum is 0") << "0S" << "-5S" << "" << true;
    // A negative maximum is not dropped as an unreadable one is; it excludes even 0.
    QTest::newRow("negative maximum: none fits") << "0S" << "" << "-5S" << false;
    // Too large a minimum shuts out all times, whereas too large a maximum, as in the next row,
    // limits nothing.
    QTest::newRow("minimum past every time") << "1S" << "1e40D" << "" << false;
    QTest::newRow("maximum past every time: no bound") << "1000D" << "" << "inf" << true;
    QTest::newRow("unreadable maximum: no bound") << "1000D" << "" << "nan" << true;
    // Crossed bounds are not swapped: 5S lies between them but is still refused.
    QTest::newRow("minimum above maximum") << "5S" << "10S" << "1S" << false;
}

void TestTimeEditor::range()
{
    QFETCH(QString, value);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(bool, inRange);
    QCOMPARE(SSDCustomTimeEditPropEditor::isInRange(value, min, max), inRange);
    // The editor of such a parameter and Apply's rule agree.
    QString attributes;
    // An empty bound leaves the attribute out altogether.
    if (!min.isEmpty())
        attributes += QStringLiteral(" min=\"%1\"").arg(min);
    if (!max.isEmpty())
        attributes += QStringLiteral(" max=\"%1\"").arg(max);
    // The shown 1S may itself lie outside the row's bounds; the check below concerns the value
    // passed in, not the one shown.
    BoundEditor bound(attributes, QStringLiteral("1S"));
    QCOMPARE(bound.editor.isInRange(value), inRange);
    QCOMPARE(SSDCustomTimeEditPropEditor::isInRange(bound.variable.get(), value), inRange);
}

void TestTimeEditor::editorBounds()
{
    SSDCustomTimeEditPropEditor unbound;
    QCOMPARE(unbound.minimum(), uint64_t(0));
    // Without a variable the maximum is the full unsigned range, above the 63-bit limit that times
    // themselves must meet.
    QCOMPARE(unbound.maximum(), UINT64_MAX);
    BoundEditor bound(QStringLiteral("min=\"1MS\" max=\"2M\""), QStringLiteral("1S"));
    // Bounds are counted in nano-seconds: 1MS is 1000000, and 2M is 2 x 60 x 1000000000.
    QCOMPARE(bound.editor.minimum(), uint64_t(1000000));
    QCOMPARE(bound.editor.maximum(), uint64_t(120000000000));
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(TestTimeEditor)
#include "tst_timeeditor.moc"
