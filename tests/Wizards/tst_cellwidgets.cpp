// Table cells that report their position with each change, and the time
// value cell editor.

#include "Wizards/SCustomCheckBox.h"
#include "Wizards/SCustomSpinBoxWiz.h"
#include "Wizards/STimeWidgetWiz.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>

// Changes made in code: (row, check state or spin value).
using CellChanges = QList<QPair<int, int>>;

// Checks two kinds of table cell widget and the time editor. A check box or spin box in a table
// cell emits a point and its new value on each change, and the tests turn the point back into a
// row with the table's indexAt. The time editor is built without a table around it and is tested
// in three ways: by its unit list, by values set in code and by typed keys. Where a slot has a
// partner ending in _data, Qt Test runs the partner first and then the slot once per row.
class TestCellWidgets : public QObject
{
    Q_OBJECT

private slots:
    void cellsReportRowAndChange_data();
    void cellsReportRowAndChange();
    void userClickReports();

    void timeUnitNames();
    void timeValueShown_data();
    void timeValueShown();
    void timeTyping_data();
    void timeTyping();
};

void TestCellWidgets::cellsReportRowAndChange_data()
{
    // A change is made from code on the cell of the given row; the value is
    // a check state or a spin value. A repeated value reports nothing.
    QTest::addColumn<bool>("spin");
    QTest::addColumn<CellChanges>("changes");
    QTest::addColumn<QList<int>>("reportedRows");
    QTest::addColumn<QList<int>>("reportedValues");
    // The change on row 0 comes between changes on row 1, so a cell that reported a fixed or stale
    // row would fail. The second Checked on row 1 is the silent one: four changes, three reports.
    QTest::newRow("check box")
        << false << CellChanges{{1, Qt::Checked}, {1, Qt::Checked}, {0, Qt::Checked}, {1, Qt::Unchecked}}
        << QList<int>{1, 0, 1} << QList<int>{Qt::Checked, Qt::Checked, Qt::Unchecked};
    // 99999 and 1 are the two ends of the range the test sets, so neither may be clamped.
    QTest::newRow("spin box") << true << CellChanges{{0, 7}, {0, 7}, {1, 99999}, {1, 1}}
                              << QList<int>{0, 1, 1} << QList<int>{7, 99999, 1};
}

void TestCellWidgets::cellsReportRowAndChange()
{
    QFETCH(bool, spin);
    QFETCH(CellChanges, changes);
    QFETCH(QList<int>, reportedRows);
    QFETCH(QList<int>, reportedValues);

    QTableWidget table(2, 2);
    QList<int> rows;
    QList<int> values;
    // The signal carries no row. indexAt reads the point in the coordinates of the table's
    // viewport, so the cell must send its position there, not a point within itself.
    auto record = [&](QPoint &point, int value) {
        rows.append(table.indexAt(point).row());
        values.append(value);
    };
    QList<std::function<void(int)>> change;
    for (int row = 0; row < 2; ++row) {
        if (spin) {
            auto *box = new SCustomSpinBoxWiz;
            // The range is set before the connection, so a value that setRange moves up to the
            // minimum is not recorded as a change.
            box->setRange(1, 99999);
            connect(box, &SCustomSpinBoxWiz::findSpinValuePosition, this, record);
            table.setCellWidget(row, 1, box);
            // The pointer is captured by value because box goes out of scope with each turn of the
            // loop; the table owns the widget.
            change.append([box](int value) { box->setValue(value); });
        } else {
            auto *box = new SCustomCheckBox;
            connect(box, &SCustomCheckBox::findCheckBoxPosition, this, record);
            table.setCellWidget(row, 1, box);
            change.append([box](int value) { box->setCheckState(Qt::CheckState(value)); });
        }
    }
    table.resize(300, 200);
    table.show();
    // Cell widgets get their final place when the table is laid out, and the positions they report
    // depend on it.
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    for (const auto &[row, value] : changes)
        change.at(row)(value);
    QCOMPARE(rows, reportedRows);
    QCOMPARE(values, reportedValues);
}

void TestCellWidgets::userClickReports()
{
    QTableWidget table(2, 1);
    auto *box = new SCustomCheckBox;
    table.setCellWidget(1, 0, box);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QList<int> rows;
    connect(box, &SCustomCheckBox::findCheckBoxPosition, this,
            [&](QPoint &point, int state) { rows << table.indexAt(point).row() << state; });
    // A check box stretched over a cell reacts on its indicator and label, not on the empty space
    // beside them, so the click goes near the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCOMPARE(rows, (QList<int>{1, Qt::Checked}));
}

void TestCellWidgets::timeUnitNames()
{
    STimeWidgetWiz widget(nullptr, nullptr, QModelIndex());
    QStringList shown;
    for (int i = 0; i < widget.unitSelector()->count(); ++i)
        shown.append(widget.unitSelector()->itemText(i));
    // The order counts as well as the names: setValueText takes the unit as an index into this
    // list, so 3 means seconds.
    QCOMPARE(shown, (QStringList{"nano-seconds", "micro-seconds", "milli-seconds", "seconds", "minutes", "hours"}));
}

void TestCellWidgets::timeValueShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<double>("value");
    QTest::newRow("seconds") << "1.5" << 3 << "1.5" << "seconds" << 1.5;
    QTest::newRow("trailing zeros dropped") << "2.500" << 0 << "2.5" << "nano-seconds" << 2.5;
    // The nine-decimal limit belongs to typing. This text has 13 decimals and comes through
    // setValueText unshortened.
    QTest::newRow("more decimals than typing allows, kept")
        << "0.1234567891234" << 2 << "0.1234567891234" << "milli-seconds" << 0.1234567891234;
    QTest::newRow("tiny, in exponent form") << "0.0000000000001" << 5 << "1e-13" << "hours" << 1e-13;
    QTest::newRow("large, in exponent form") << "10000000000" << 4 << "1e+10" << "minutes" << 1e10;
    // Index -1 leaves the combo box without a selection, so the unit text is empty while the
    // number still reads as 3.
    QTest::newRow("no unit") << "3" << -1 << "3" << "" << 3.0;
    QTest::newRow("not a number reads as 0") << "abc" << 1 << "abc" << "micro-seconds" << 0.0;
    QTest::newRow("empty reads as 0") << "" << 3 << "" << "seconds" << 0.0;
}

void TestCellWidgets::timeValueShown()
{
    QFETCH(QString, text);
    QFETCH(int, unit);
    QFETCH(QString, shown);
    QFETCH(QString, unitText);
    QFETCH(double, value);
    QWidget owner;
    QTableWidget table(1, 1);
    const QModelIndex index = table.model()->index(0, 0);
    STimeWidgetWiz widget(nullptr, &owner, index);
    QCOMPARE(widget.owner(), &owner);
    QCOMPARE(widget.index(), index);
    widget.setValueText(text, unit);
    QCOMPARE(widget.numberField()->text(), shown);
    QCOMPARE(widget.unitSelector()->currentIndex(), unit);
    QCOMPARE(widget.unitText(), unitText);
    // QCOMPARE allows doubles a small relative difference, so 1e-13 still does not pass as 0.
    QCOMPARE(widget.value(), value);
}

void TestCellWidgets::timeTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "12.5" << "12.5";
    QTest::newRow("no minus sign") << "-5" << "5";
    QTest::newRow("nine decimals at most") << "1.1234567891" << "1.123456789";
}

void TestCellWidgets::timeTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    STimeWidgetWiz widget(nullptr, nullptr, QModelIndex());
    // Keys arrive one by one, so a refused key is lost and the following ones still count: of "-5"
    // the 5 remains.
    QTest::keyClicks(widget.numberField(), typed);
    QCOMPARE(widget.numberField()->text(), shown);
}

QTEST_MAIN(TestCellWidgets)
#include "tst_cellwidgets.moc"
