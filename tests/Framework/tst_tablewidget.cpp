/*
 * Checks the defaults of a table widget and the menu it offers for removing rows. Each test builds
 * its own table, so none depends on another. The menu tests read the entries by position, "Remove
 * Selected" first and "Remove All" second, and the table answers a chosen entry with a signal
 * only.
 */
#include "Framework/SCommonCustomTableWidget.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

class TestTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void removeMenuStates_data();
    void removeMenuStates();
    void removeEntriesOnlySignal();
    void columnWidths();
};

void TestTableWidget::construction()
{
    SCommonCustomTableWidget table;
    // Rows must exist before the next checks, because the resize mode is read from section 0.
    table.setRowCount(2);
    QVERIFY(table.verticalHeader()->isHidden());
    QCOMPARE(table.verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    QVERIFY(table.horizontalHeader()->stretchLastSection());
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestTableWidget::removeMenuStates_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("selectedEnabled");
    QTest::addColumn<bool>("allEnabled");
    // With a single column both entries stay disabled, even with a row selected. From two columns
    // on, "Remove All" needs rows and "Remove Selected" needs a selection.
    QTest::newRow("one column, selection") << 1 << 3 << true << false << false;
    QTest::newRow("one column, none") << 1 << 3 << false << false << false;
    QTest::newRow("empty, two columns") << 2 << 0 << false << false << false;
    QTest::newRow("rows, no selection") << 2 << 3 << false << false << true;
    QTest::newRow("rows, selection") << 2 << 3 << true << true << true;
}

void TestTableWidget::removeMenuStates()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, select);
    QFETCH(bool, selectedEnabled);
    QFETCH(bool, allEnabled);

    SCommonCustomTableWidget table;
    table.setColumnCount(columns);
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            table.setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
    }
    if (select)
        table.selectRow(1);

    // The caller owns the menu, since it is created without a parent; the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(table.createRemoveMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Remove Selected"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Remove All"));
    QCOMPARE(actions.at(0)->isEnabled(), selectedEnabled);
    QCOMPARE(actions.at(1)->isEnabled(), allEnabled);
}

void TestTableWidget::removeEntriesOnlySignal()
{
    SCommonCustomTableWidget table;
    table.setColumnCount(2);
    table.setRowCount(2);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("a")));
    table.selectRow(0);
    QSignalSpy selected(&table, &SCommonCustomTableWidget::signalRemoveSelected);
    QSignalSpy all(&table, &SCommonCustomTableWidget::signalRemoveAll);
    std::unique_ptr<QMenu> menu(table.createRemoveMenu(nullptr));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(all.size(), 1);
    // Both entries were triggered and both rows are still there: removing them is left to whoever
    // receives the signals.
    QCOMPARE(table.rowCount(), 2);
}

void TestTableWidget::columnWidths()
{
    SCommonCustomTableWidget table;
    table.setColumnCount(3);
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.width(), 300);
    // 300 divided by three columns. The last column is not compared, since it stretches over
    // whatever space is left.
    QCOMPARE(table.columnWidth(0), 100);
    QCOMPARE(table.columnWidth(1), 100);
    QVERIFY(table.horizontalHeader()->stretchLastSection());
}

QTEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
