// The dotted-decimal editor: per-position ranges, the composed value,
// moving on after three digits, pasted dotted text and values that are not
// in dotted form.

#include "EditorTestSupport.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomDottedDecimalPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QFocusEvent>
#include <QIntValidator>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using KelioTest::RecordingContainer;

std::unique_ptr<SVariable> variableOf(const QString &attributes)
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<variable key=\"MASK\" name=\"Mask\" type=\"Dotted decimal\" %1/>").arg(attributes));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("Mask"));
    return variable;
}

QStringList fieldsOf(const SSDCustomDottedDecimalPropEditor &editor)
{
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts.append(editor.field(i)->text());
    return texts;
}

} // namespace

class TestDottedDecimal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void ranges_data();
    void ranges();
    void composedValue_data();
    void composedValue();
    void notDottedValues();
    void threeDigitsMoveOn();
    void pastedDottedTextIsCut();
    void belowNarrowedBottomIsTakenBack();
    void resetReportsTheDefault();
    void factoryRowHasNoDefaultButton();

private:
    // A member and not a local of initTestCase, so that it lasts until the last test is done.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestDottedDecimal::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

void TestDottedDecimal::ranges_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("range");
    QTest::newRow("none") << "" << "0.0.0.0 - 255.255.255.255";
    QTest::newRow("per position") << "min=\"10.0.0.0\" max=\"10.255.255.255\"" << "10.0.0.0 - 10.255.255.255";
    QTest::newRow("only a top") << "max=\"255.255.255.0\"" << "0.0.0.0 - 255.255.255.0";
    // An end that does not have exactly four parts is dropped as a whole and counts as not given.
    // The row with a top alone shows that each end falls back separately: 0 below, 255 above.
    QTest::newRow("three parts ignored") << "min=\"10.0.0\" max=\"10.255.255\"" << "0.0.0.0 - 255.255.255.255";
    QTest::newRow("five parts ignored") << "min=\"1.2.3.4.5\"" << "0.0.0.0 - 255.255.255.255";
    // Here the four parts are there, so the end counts and only the bad part changes: "1.x.3.4" is
    // read as 1.0.3.4.
    QTest::newRow("no numbers read 0") << "min=\"a.b.c.d\" max=\"1.x.3.4\"" << "0.0.0.0 - 1.0.3.4";
    QTest::newRow("above 255 held to it") << "max=\"999.1.1.1\"" << "0.0.0.0 - 255.1.1.1";
}

void TestDottedDecimal::ranges()
{
    QFETCH(QString, attributes);
    QFETCH(QString, range);
    auto variable = variableOf(attributes);
    SSDCustomDottedDecimalPropEditor editor;
    editor.setVariable(variable.get());
    const QStringList ends = range.split(QStringLiteral(" - "));
    const QStringList bottoms = ends.at(0).split(QLatin1Char('.'));
    const QStringList tops = ends.at(1).split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(editor.field(i)->invalidMessage(), QStringLiteral("IP Address must be in range: ") + range);
        QCOMPARE(editor.validator(i)->bottom(), bottoms.at(i).toInt());
        QCOMPARE(editor.validator(i)->top(), tops.at(i).toInt());
    }
}

void TestDottedDecimal::composedValue_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("value");
    QTest::newRow("leading zeros, empty field") << QStringList{"010", "0", "", "7"} << "10.0.0.7";
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << "0.0.0.0";
    QTest::newRow("plain") << QStringList{"192", "168", "1", "254"} << "192.168.1.254";
}

void TestDottedDecimal::composedValue()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, value);
    auto variable = variableOf(QString());
    RecordingContainer container;
    // The editor is bound to the variable and the container by plain pointers, so it is declared
    // after them and destroyed before them.
    SSDCustomDottedDecimalPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("1.1.1.1"));
    // Setting a value from code is not a change by the user and must not reach the container.
    QVERIFY(container.values.isEmpty());
    for (int i = 0; i < 4; ++i) {
        editor.field(i)->selectAll();
        QTest::keyClick(editor.field(i), Qt::Key_Delete);
        QTest::keyClicks(editor.field(i), fields.at(i));
    }
    // The fields keep the typing, "010" and the empty one included; only the composed value is put
    // in order: 010, 0, empty, 7 becomes 10.0.0.7.
    QCOMPARE(fieldsOf(editor), fields);
    QCOMPARE(container.values.last(), value);
    QCOMPARE(editor.currentValue(), value);
}

void TestDottedDecimal::notDottedValues()
{
    auto variable = variableOf(QString());
    SSDCustomDottedDecimalPropEditor editor;
    editor.setVariable(variable.get());
    // Fields already empty: nothing recomposes, the text stays the value.
    editor.setValue(QStringLiteral("1.2.3"));
    QCOMPARE(fieldsOf(editor), (QStringList{"", "", "", ""}));
    QCOMPARE(editor.currentValue(), QStringLiteral("1.2.3"));
    // Fields that held text are emptied, which composes 0.0.0.0.
    editor.setValue(QStringLiteral("9.8.7.6"));
    QCOMPARE(editor.currentValue(), QStringLiteral("9.8.7.6"));
    // The same text as in the first step, with another result: what the fields held before decides
    // whether the text survives as the value.
    editor.setValue(QStringLiteral("1.2.3"));
    QCOMPARE(fieldsOf(editor), (QStringList{"", "", "", ""}));
    QCOMPARE(editor.currentValue(), QStringLiteral("0.0.0.0"));
    // Empty parts count.
    editor.setValue(QStringLiteral("1..3."));
    // "1..3." cuts into four parts, 1, empty, 3 and empty, so it is taken as dotted while "1.2.3"
    // is not.
    QCOMPARE(fieldsOf(editor), (QStringList{"1", "", "3", ""}));
}

void TestDottedDecimal::threeDigitsMoveOn()
{
    auto variable = variableOf(QString());
    SSDCustomDottedDecimalPropEditor editor;
    editor.setVariable(variable.get());
    editor.show();
    // A widget has the keyboard focus only in an active window, and each hasFocus() below depends
    // on that.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // The test's own X server has no other window to give the focus to.
    editor.activateWindow();
    if (!QTest::qWaitForWindowActive(&editor))
        KELIO_SKIP_UNLESS_PROMISED("The display gives no window the keyboard focus");
    // Filled beforehand so that the cursor position after the jump can be told: behind the 5 it is
    // 1, in front of it 0.
    editor.field(1)->setText(QStringLiteral("5"));
    // The window gave its first field the focus; from no focus at all the
    // editor starts at the first field as well.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    editor.setEditorFocus();
    QVERIFY(editor.field(0)->hasFocus());

    QTest::keyClicks(editor.field(0), QStringLiteral("10"));
    QVERIFY(editor.field(0)->hasFocus());
    QTest::keyClicks(editor.field(0), QStringLiteral("0"));
    QVERIFY(editor.field(1)->hasFocus());
    QCOMPARE(editor.field(1)->cursorPosition(), 1);
    // Two digits stay in their field; the tab key moves on.
    QTest::keyClicks(editor.field(1), QStringLiteral("0"));
    QVERIFY(editor.field(1)->hasFocus());
    QTest::keyClick(editor.field(1), Qt::Key_Tab);
    QVERIFY(editor.field(2)->hasFocus());
    // A fourth digit is refused; the value composes as typed.
    QTest::keyClicks(editor.field(2), QStringLiteral("2550"));
    // keyClicks sends to the named widget whatever has the focus, so the last 0 still goes to
    // field 2 after the focus has moved on, and meets a full field.
    QCOMPARE(editor.field(2)->text(), QStringLiteral("255"));
    QVERIFY(editor.field(3)->hasFocus());
    QTest::keyClicks(editor.field(3), QStringLiteral("254"));
    QVERIFY(editor.field(3)->hasFocus());
    QCOMPARE(editor.currentValue(), QStringLiteral("100.50.255.254"));
}

void TestDottedDecimal::pastedDottedTextIsCut()
{
    auto variable = variableOf(QString());
    RecordingContainer container;
    SSDCustomDottedDecimalPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("4.5.6.7"));
    QApplication::clipboard()->setText(QStringLiteral("10.1.2.3"));
    editor.field(1)->selectAll();
    editor.field(1)->paste();
    QCOMPARE(fieldsOf(editor), (QStringList{"4", "1", "6", "7"}));
    QCOMPARE(container.values.last(), QStringLiteral("4.1.6.7"));
    // Typed as a whole into a field the same happens.
    editor.field(3)->selectAll();
    editor.field(3)->insert(QStringLiteral("8.9.10.11"));
    QCOMPARE(fieldsOf(editor), (QStringList{"4", "1", "6", "11"}));
}

void TestDottedDecimal::belowNarrowedBottomIsTakenBack()
{
    KelioTest::BoxRecorder boxes;
    auto variable = variableOf(QStringLiteral("min=\"10.0.0.0\" max=\"10.255.255.255\""));
    variable->setLastValidValue(QStringLiteral("10.1.2.3"));
    SSDCustomDottedDecimalPropEditor editor;
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("10.1.2.3"));
    editor.field(0)->selectAll();
    // QIntValidator holds a number below the bottom to be unfinished, not wrong, so the 5 can be
    // typed and the range is enforced when the field is left.
    QTest::keyClicks(editor.field(0), QStringLiteral("5"));
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    // No window is shown, so the loss of focus is sent by hand. sendEvent returns after the event
    // is handled, so the box and the restored text are there for the next lines.
    QApplication::sendEvent(editor.field(0), &event);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("IP Address must be in range: 10.0.0.0 - 10.255.255.255"));
    // The committed value is cut to the field's part.
    QCOMPARE(fieldsOf(editor), (QStringList{"10", "1", "2", "3"}));
    QCOMPARE(editor.currentValue(), QStringLiteral("10.1.2.3"));
}

void TestDottedDecimal::resetReportsTheDefault()
{
    auto variable = variableOf(QStringLiteral("default=\"255.255.255.0\""));
    RecordingContainer container;
    SSDCustomDottedDecimalPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setValue(QStringLiteral("255.0.0.0"));
    QVERIFY(container.values.isEmpty());
    editor.slotSwitchToDefaultValue();
    // Unlike setValue, the reset counts as a change and is reported.
    QCOMPARE(container.values.last(), QStringLiteral("255.255.255.0"));
    QCOMPARE(editor.currentValue(), QStringLiteral("255.255.255.0"));
    QVERIFY(!editor.defaultButtonShown());
}

void TestDottedDecimal::factoryRowHasNoDefaultButton()
{
    auto variable = variableOf(QStringLiteral("default=\"255.255.255.0\""));
    // Not the default value, so the missing button below cannot be put down to the value being the
    // default already.
    variable->setValue(QStringLiteral("255.255.0.0"));
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(1);
    table.createEditor(variable.get(), 0);
    // The editor sits in column 1. The cast gives null if the type "Dotted decimal" led to another
    // kind of editor.
    auto *editor = qobject_cast<SSDCustomDottedDecimalPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(fieldsOf(*editor), (QStringList{"255", "255", "0", "0"}));
    QVERIFY(!editor->defaultButton()->parent());
    QVERIFY(!editor->defaultButtonShown());
}

QTEST_MAIN(TestDottedDecimal)
#include "tst_dotteddecimal.moc"
