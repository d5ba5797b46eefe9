// The fixed-multiplier editor: the conversion to plain numbers, the unit
// list the catalogue bounds give, how a value is shown, what edits report
// and the check of numbers no double can hold.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDomDocument>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QTest>

#include <memory>

namespace {

// Keeps the reported values in order, so a test can compare the whole sequence, and an empty list
// shows that nothing was reported.
class RecordingContainer : public SSDAbstractPropEditorWidgetContainer
{
public:
    // As the page does, the variable takes the edited value.
    void valueChanged(SVariable *variable, SModVariableEntry *entry) override
    {
        variable->setValue(entry->value);
        values.append(entry->value);
        // The receiver owns the entry. It may go only after both reads of its value above.
        delete entry;
    }
    QStringList values;
};

// The attributes go into the XML text as they are, so they must be well-formed. The result of the
// parse is not examined, and a bad string would leave an empty element for the variable.
std::unique_ptr<SVariable> variableOf(const QString &attributes)
{
    QDomDocument document;
    document.setContent(
        QStringLiteral("<variable key=\"RATE\" name=\"Rate\" type=\"Fixed Multiplier\" %1/>").arg(attributes));
    auto variable = std::make_unique<SVariable>();
    variable->setDescription(document.documentElement());
    variable->setName(QStringLiteral("Rate"));
    return variable;
}

// The unit is tested for null and the bounds for empty. An empty but non-null unit is therefore
// written as unit="", while an empty bound leaves its attribute out. "Hz", "" and "1 KHz" give
// unit="Hz" minunit="1 KHz".
QString attributesOf(const QString &unit, const QString &maxUnit, const QString &minUnit)
{
    QString attributes;
    if (!unit.isNull())
        attributes += QStringLiteral(" unit=\"%1\"").arg(unit);
    if (!maxUnit.isEmpty())
        attributes += QStringLiteral(" maxunit=\"%1\"").arg(maxUnit);
    if (!minUnit.isEmpty())
        attributes += QStringLiteral(" minunit=\"%1\"").arg(minUnit);
    return attributes;
}

// Reads the entries from top to bottom, so a comparison checks their order too.
QStringList unitsOf(const SSDCustomFixedMultiplierPropEditor &editor)
{
    QStringList units;
    for (int i = 0; i < editor.unitBox()->count(); ++i)
        units.append(editor.unitBox()->itemText(i));
    return units;
}

// Hands the focus loss straight to the field, which needs no shown window or real focus. sendEvent
// returns after the handlers have run, so a caller can check the outcome on its next line.
void leave(QWidget *field)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &event);
}

// With everything selected, the first key replaces the old text. Each further key is an edit of
// its own, so callers see the values of half-typed numbers as well.
void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

// Qt Test runs the slots in the order declared, after initTestCase, and runs each test that has a
// _data partner once for every row of that partner.
class TestFixedMultiplier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void conversion_data();
    void conversion();
    void unitList_data();
    void unitList();
    void shownValue_data();
    void shownValue();

    void typingReportsPlainNumbers();
    void unitChangeReportsAndValidatesAtOnce();
    void overflowIsRefusedOnLeaving();
    void factoryFillsUnitsBeforeTheValue();

private:
    // A member rather than a local, so it lives until the test object goes and not just until
    // initTestCase returns.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestFixedMultiplier::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set before the first test builds an editor. encodeName is needed because qputenv takes
    // bytes, not a QString.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

// The error flag is separate from the text: a failed conversion still returns something, "inf" for
// an overflow and "0" for a missing number.
void TestFixedMultiplier::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("error");
    QTest::newRow("giga") << "2.5 Gbps" << "bps" << "2500000000" << false;
    QTest::newRow("kilo") << "7 Kbps" << "bps" << "7000" << false;
    // A unit word without a known prefix counts as factor 1 and is no error.
    QTest::newRow("no prefix named") << "7 xyz" << "bps" << "7" << false;
    QTest::newRow("one word unchanged") << "2000" << "bps" << "2000" << false;
    QTest::newRow("unit in capitals") << "3 MBPS" << "bps" << "3000000" << false;
    // With an empty unit the prefix letter is the whole word: 4 times 10^6.
    QTest::newRow("bare letters, empty unit") << "4 M" << "" << "4000000" << false;
    QTest::newRow("bytes") << "2 KBytes" << "Bytes" << "2000" << false;
    // 2 times 10^18 has 19 digits, more than the 15 that are written out, so the exponent form
    // appears. The ten digits of 2500000000 above stay plain.
    QTest::newRow("exponent form past 15 digits") << "2 Ebps" << "bps" << "2e+18" << false;
    // 1e300 times 10^18 would be 1e318, beyond the largest double of about 1.8e308, so the product
    // becomes infinite.
    QTest::newRow("overflow") << "1e300 Ebps" << "bps" << "inf" << true;
    QTest::newRow("no number") << "fast Mbps" << "bps" << "0" << true;
}

void TestFixedMultiplier::conversion()
{
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(QString, plain);
    QFETCH(bool, error);
    // Starts as false, so the rows without an error pass whether the conversion clears the flag or
    // leaves it alone.
    bool failed = false;
    QCOMPARE(SSDCustomFixedMultiplierLineEdit::toPlainValue(text, unit, &failed), plain);
    QCOMPARE(failed, error);
}

void TestFixedMultiplier::unitList_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("maxUnit");
    QTest::addColumn<QString>("minUnit");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    // Rows without a readable number expect the whole finite double range, not infinities.
    const double huge = std::numeric_limits<double>::max();
    QTest::newRow("whole list") << "bps" << "" << ""
                                << QStringList{"Ebps", "Pbps", "Tbps", "Gbps", "Mbps", "Kbps", "bps"} << -huge << huge;
    QTest::newRow("giga to kilo") << "bps" << "Gbps" << "Kbps" << QStringList{"Gbps", "Mbps", "Kbps"} << -huge << huge;
    // "BPS" matches the unit itself despite its case, so the list runs down to the entry without a
    // prefix.
    QTest::newRow("bare unit as minimum, any case")
        << "bps" << "Gbps" << "BPS" << QStringList{"Gbps", "Mbps", "Kbps", "bps"} << -huge << huge;
    // An unknown maximum counts as E and an unknown minimum as K. The bare unit is therefore
    // missing here, though it is offered when no minimum is given.
    QTest::newRow("unknown words: E to K") << "bps" << "Xbps" << "Ybps"
                                           << QStringList{"Ebps", "Pbps", "Tbps", "Gbps", "Mbps", "Kbps"} << -huge << huge;
    QTest::newRow("empty unit: bare letters")
        << "" << "" << "" << QStringList{"E", "P", "T", "G", "M", "K", ""} << -huge << huge;
    // The numbers bound the field as they stand, 1 to 10, without being scaled by their units. The
    // units only cut the list.
    QTest::newRow("numbers bound the field") << "Hz" << "10 GHz" << "1 KHz" << QStringList{"GHz", "MHz", "KHz"} << 1.0 << 10.0;
    // "many" sets no limit, but the GHz after it still cuts the list.
    QTest::newRow("unreadable number leaves the bound")
        << "Hz" << "many GHz" << "" << QStringList{"GHz", "MHz", "KHz", "Hz"} << -huge << huge;
    QTest::newRow("maximum below minimum: empty") << "bps" << "Kbps" << "Gbps" << QStringList{} << -huge << huge;
}

void TestFixedMultiplier::unitList()
{
    QFETCH(QString, unit);
    QFETCH(QString, maxUnit);
    QFETCH(QString, minUnit);
    QFETCH(QStringList, units);
    QFETCH(double, bottom);
    QFETCH(double, top);
    auto variable = variableOf(attributesOf(unit, maxUnit, minUnit));
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setVariable(variable.get());
    // The variable alone gives no units; the list appears with setUnit, which needs the bounds
    // from the variable. Hence this order of calls.
    QVERIFY(unitsOf(editor).isEmpty());
    editor.setUnit(unit);
    QCOMPARE(unitsOf(editor), units);
    QCOMPARE(editor.validator()->bottom(), bottom);
    QCOMPARE(editor.validator()->top(), top);
}

// Each shown pair must convert back to what was stored.
void TestFixedMultiplier::shownValue_data()
{
    // The unit chosen is the largest listed one that leaves a number of at least 1: 1500000000 is
    // 1.5 Gbps, since in Tbps it would be 0.0015.
    QTest::addColumn<QString>("minUnit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unitShown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain mega") << "" << "12000000" << "12" << "Mbps" << "12000000";
    QTest::newRow("below a kilo") << "" << "999" << "999" << "bps" << "999";
    QTest::newRow("fraction of a giga") << "" << "1500000000" << "1.5" << "Gbps" << "1500000000";
    QTest::newRow("zero") << "" << "0" << "0" << "bps" << "0";
    QTest::newRow("empty") << "" << "" << "" << "" << "";
    QTest::newRow("number and unit") << "" << "3 Mbps" << "3" << "Mbps" << "3000000";
    QTest::newRow("unit in capitals") << "" << "3 MBPS" << "3" << "Mbps" << "3000000";
    // The list stops at Kbps, so "bps" has no entry to select. The number is kept, the box shows
    // no unit and the plain 3 is stored.
    QTest::newRow("unit not listed") << "Kbps" << "3 bps" << "3" << "" << "3";
    QTest::newRow("list ends at kilo") << "Kbps" << "12000000" << "12" << "Mbps" << "12000000";
    // No listed unit is small enough, so the smallest is used with a fraction: 999 / 1000 = 0.999.
    QTest::newRow("below the smallest unit") << "Kbps" << "999" << "0.999" << "Kbps" << "999";
    // The size without the sign picks the unit, otherwise every negative number would end in the
    // smallest one.
    QTest::newRow("negative") << "" << "-2000" << "-2" << "Kbps" << "-2000";
}

void TestFixedMultiplier::shownValue()
{
    QFETCH(QString, minUnit);
    QFETCH(QString, value);
    QFETCH(QString, number);
    QFETCH(QString, unitShown);
    QFETCH(QString, stored);
    auto variable = variableOf(attributesOf(QStringLiteral("bps"), QString(), minUnit));
    RecordingContainer container;
    // Declared after the variable and the container, so it is destroyed before the two objects it
    // was given.
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setUnit(QStringLiteral("bps"));
    // Puts a number and a unit in place first, so a row that fails to replace either of them shows
    // up. The empty row must clear both.
    editor.setValue(QStringLiteral("5 Kbps"));
    editor.setValue(value);
    QCOMPARE(editor.lineEdit()->text(), number);
    QCOMPARE(editor.unitBox()->currentText(), unitShown);
    QCOMPARE(variable->value(), stored);
    // Without a shown unit there is no pair to convert back.
    if (!unitShown.isEmpty())
        QCOMPARE(SSDCustomFixedMultiplierLineEdit::toPlainValue(number + QLatin1Char(' ') + unitShown,
                                                                QStringLiteral("bps")),
                 stored);
    // Setting a value stores the plain number in the variable without a report to the container.
    QVERIFY(container.values.isEmpty());
}

void TestFixedMultiplier::typingReportsPlainNumbers()
{
    auto variable = variableOf(QStringLiteral("unit=\"bps\" default=\"10 Mbps\""));
    RecordingContainer container;
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setUnit(QStringLiteral("bps"));
    // The default is also turned into a plain number, so it can be compared with the values that
    // edits report.
    QCOMPARE(editor.defaultValue(), QStringLiteral("10000000"));
    editor.setValue(QStringLiteral("1 Gbps"));
    type(editor.lineEdit(), QStringLiteral("2.5"));
    // One report per key, with Gbps still selected: "2" and "2." both give 2000000000, and the
    // repeat is not dropped. "2.5" gives 2500000000.
    QCOMPARE(container.values, (QStringList{"2000000000", "2000000000", "2500000000"}));
    QCOMPARE(editor.currentValue(), QStringLiteral("2500000000"));
    QVERIFY(editor.modified());
    // An emptied field stands for the default.
    editor.lineEdit()->selectAll();
    QTest::keyClick(editor.lineEdit(), Qt::Key_Backspace);
    QCOMPARE(container.values.last(), QStringLiteral("10000000"));
    // The value now equals the default, so there is nothing to reset.
    QVERIFY(!editor.defaultButtonShown());
    // A reset shows and reports the default as a plain number.
    container.values.clear();
    editor.slotSwitchToDefaultValue();
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("10"));
    QCOMPARE(editor.unitBox()->currentText(), QStringLiteral("Mbps"));
    // Only the last report is fixed, not how many there are. This check also guards last(), which
    // must not be called on an empty list.
    QVERIFY(!container.values.isEmpty());
    QCOMPARE(container.values.last(), QStringLiteral("10000000"));
}

void TestFixedMultiplier::unitChangeReportsAndValidatesAtOnce()
{
    // Created first, so that a message box at any later step is recorded.
    KelioTest::BoxRecorder boxes;
    auto variable = variableOf(QStringLiteral("unit=\"bps\""));
    RecordingContainer container;
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setUnit(QStringLiteral("bps"));
    editor.setValue(QStringLiteral("5 Mbps"));
    editor.unitBox()->setCurrentText(QStringLiteral("Gbps"));
    // The number in the field is kept and the amount changes: 5 Mbps becomes 5 Gbps, reported
    // once.
    QCOMPARE(container.values, QStringList{"5000000000"});
    QCOMPARE(variable->value(), QStringLiteral("5000000000"));
    // The change leaves the edit open: leaving the unchanged field, which
    // does not end an edit by itself, still validates once.
    QVERIFY(editor.modified());
    leave(editor.lineEdit());
    QVERIFY(!editor.modified());
    QVERIFY(boxes.boxes().isEmpty());
    // Validating a value that is in range adds no second report.
    QCOMPARE(container.values.size(), 1);
}

void TestFixedMultiplier::overflowIsRefusedOnLeaving()
{
    KelioTest::BoxRecorder boxes;
    auto variable = variableOf(QStringLiteral("unit=\"bps\""));
    // This is what a refused edit falls back to, shown as 2 Kbps.
    variable->setLastValidValue(QStringLiteral("2000"));
    RecordingContainer container;
    SSDCustomFixedMultiplierPropEditor editor;
    editor.setContainer(&container);
    editor.setVariable(variable.get());
    editor.setUnit(QStringLiteral("bps"));
    editor.setValue(QStringLiteral("1 Ebps"));
    type(editor.lineEdit(), QStringLiteral("1e300"));
    // Typing alone raises no message, although the last key already makes the product overflow.
    // The check waits until the field is left.
    QVERIFY(boxes.boxes().isEmpty());
    leave(editor.lineEdit());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    // The limits are given in the selected unit: 1.79769e+308 / 10^18 = 1.79769e+290, with six
    // digits.
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("Value is out of bounds. Allowed range is : -1.79769e+290 Ebps to 1.79769e+290 Ebps."));
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("2"));
    QCOMPARE(editor.unitBox()->currentText(), QStringLiteral("Kbps"));
    // The restored value is reported too, otherwise the variable would keep the refused one.
    QCOMPARE(container.values.last(), QStringLiteral("2000"));

    // The same number in the bare unit fits; a unit change that overflows
    // is caught as well.
    boxes.clear();
    editor.setValue(QStringLiteral("1e300 bps"));
    QVERIFY(boxes.boxes().isEmpty());
    // 1e300 times 10^15 is 1e315, which overflows. Here the check comes with the unit change,
    // without leaving the field. The fallback is still 2000, so the setValue before it did not
    // replace the last valid value.
    editor.unitBox()->setCurrentText(QStringLiteral("Pbps"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(editor.lineEdit()->text(), QStringLiteral("2"));
}

void TestFixedMultiplier::factoryFillsUnitsBeforeTheValue()
{
    auto variable = variableOf(QStringLiteral("unit=\"bps\" minunit=\"Kbps\" default=\"10 Mbps\""));
    // Set before the editor is created, because the editor is expected to show it straight away.
    variable->setValue(QStringLiteral("12000000"));
    SSDCustomTableWidgetPropEditor table;
    table.setRowCount(1);
    table.createEditor(variable.get(), 0);
    // The editor sits in column 1 of its row. The cast gives null for any other class, hence the
    // check that follows.
    auto *editor = qobject_cast<SSDCustomFixedMultiplierPropEditor *>(table.cellWidget(0, 1));
    QVERIFY(editor);
    QCOMPARE(unitsOf(*editor), (QStringList{"Ebps", "Pbps", "Tbps", "Gbps", "Mbps", "Kbps"}));
    // 12 Mbps can only be selected if the list was filled before the value was set.
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("12"));
    QCOMPARE(editor->unitBox()->currentText(), QStringLiteral("Mbps"));
    QCOMPARE(editor->defaultValue(), QStringLiteral("10000000"));
}

// The class with Q_OBJECT lives in this .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestFixedMultiplier)
#include "tst_fixedmultiplier.moc"
