// The "Select Node" dialog: which rows a value ticks (read as the writer's
// list check reads it), what the result keeps, and Apply, OK and Cancel.

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SNodeSelectionWizard.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <memory>

// Checks the node selection dialog by loading a text value and reading back ticks, text and dialog
// result. Each test or data row starts from the scenario that init builds, because the dialog
// takes its rows from the open scenario. loadSelection turns the text into ticks, the check boxes
// change them, and selectedNodes turns them back into text, ids first and other entries after. The
// dialogs are never shown; button clicks alone drive them and result() tells how they ended.
class TestNodeSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAreDevicesInOrder();
    void valueTicksRows_data();
    void valueTicksRows();
    void buttons_data();
    void buttons();
    void widelySpreadIds();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

namespace {

// Column 0 holds the id as text and column 1 the check box. The ids come back in table order,
// which need not be numeric order.
QStringList tickedIds(const SNodeSelectionWizard &wizard)
{
    QStringList ids;
    for (int row = 0; row < wizard.table()->rowCount(); ++row)
        if (wizard.table()->item(row, 1)->checkState() == Qt::Checked)
            ids.append(wizard.table()->item(row, 0)->text());
    return ids;
}

} // namespace

void TestNodeSelection::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

// Devices 1 to 4, 6, 7, 9 and 8, in that order, and switch 5.
void TestNodeSelection::init()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // 8 is added after 9, so a table sorted by id would fail the checks. The id missing from the
    // devices, 5, belongs to the switch, which gets no row.
    for (int id : {1, 2, 3, 4, 6, 7, 9, 8})
        scenario->addNode(new SNode3D(id, scenario->rootHierarchy()));
    scenario->addSwitch(new SSwitch3D(5, scenario->rootHierarchy()));
}

void TestNodeSelection::cleanup()
{
    KelioTest::closeAll();
}

void TestNodeSelection::rowsAreDevicesInOrder()
{
    SNodeSelectionWizard wizard;
    QStringList ids;
    for (int row = 0; row < wizard.table()->rowCount(); ++row) {
        ids.append(wizard.table()->item(row, 0)->text());
        QCOMPARE(wizard.table()->item(row, 1)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(ids, (QStringList{"1", "2", "3", "4", "6", "7", "9", "8"}));
    QCOMPARE(wizard.objectName(), QStringLiteral("nodeSelection"));
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Select Node"));
    QCOMPARE(wizard.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Node "));
    QCOMPARE(wizard.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Select/Unselect"));
}

void TestNodeSelection::valueTicksRows_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("blanks") << "3 7" << "3 7";
    // The order of the value is lost: ticks are read row by row, and 8 has the last row.
    QTest::newRow("table order") << "8 7 9 3" << "3 7 9 8";
    QTest::newRow("commas") << "3,7" << "3 7";
    QTest::newRow("commas and blanks") << " 3 ,, 7 " << "3 7";
    QTest::newRow("range") << "1 thru 3" << "1 2 3";
    QTest::newRow("range in capitals") << "1 THRU 3" << "1 2 3";
    // A range needs a rising pair. In 4 thru 1 both ends are ticked, but 2 and 3 between them are
    // not.
    QTest::newRow("reversed range: its ends") << "4 thru 1" << "1 4";
    // The word is remembered until two ids are known, so "thru 2 4" means 2 thru 4. In the next
    // row a host name between the ends does not break the range.
    QTest::newRow("leading thru waits for two ids") << "thru 2 4" << "2 3 4";
    QTest::newRow("a host name inside a range") << "2 thru db.lan 4" << "2 3 4 db.lan";
    QTest::newRow("range over the switch") << "4 thru 6" << "4 6";
    QTest::newRow("switch id dropped") << "5 6" << "6";
    QTest::newRow("unknown id dropped") << "3 99" << "3";
    // The range ends at the largest 32-bit int, yet only ids with a row come out.
    QTest::newRow("range past every id") << "7 thru 2147483647" << "7 9 8";
    // No device has id 0, +2 reads as 2, and 99999999999 does not fit an int. Numbers without a
    // device are dropped, whereas host names are kept.
    QTest::newRow("zero, plus and overflow") << "0 +2 99999999999" << "2";
    QTest::newRow("addresses and host names kept after the ids")
        << "web.example 7 192.168.0.1 2 fe80::1" << "2 7 web.example 192.168.0.1 fe80::1";
    QTest::newRow("kept entries once") << "a.b 1 a.b" << "1 a.b";
    QTest::newRow("empty") << "" << "";
}

void TestNodeSelection::valueTicksRows()
{
    QFETCH(QString, value);
    QFETCH(QString, result);
    SNodeSelectionWizard wizard;
    wizard.loadSelection(value);
    // Loading a value ticks boxes but does not count as a change by the user, so Apply stays off.
    QVERIFY(!wizard.applyButton()->isEnabled());
    QCOMPARE(wizard.selectedNodes(), result);
    const QStringList ids = result.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                .filter(QRegularExpression(QStringLiteral("^\\d+$")));
    QCOMPARE(tickedIds(wizard), ids);
    // OK without a change gives the same text back.
    wizard.okButton()->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(wizard.selectedNodes(), result);
}

void TestNodeSelection::buttons_data()
{
    // Rows (by id) toggled before the buttons are pressed, in order; "A"
    // presses Apply, "C" Cancel, "O" OK.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("result");
    QTest::newRow("cancel alone rejects") << QStringList{"2", "C"} << int(QDialog::Rejected) << "3 host.lan";
    // Cancel after Apply ends as Accepted with the text Apply took. 6 was ticked and applied, then
    // unticked, and it is still in the result.
    QTest::newRow("cancel after apply takes the applied text")
        << QStringList{"6", "A", "6", "C"} << int(QDialog::Accepted) << "3 6 host.lan";
    QTest::newRow("ok takes the ticks") << QStringList{"3", "9", "O"} << int(QDialog::Accepted) << "9 host.lan";
    // OK reads the boxes again instead of reusing the applied text: 1 was applied, then unticked,
    // and is gone from the result.
    QTest::newRow("ok after apply takes the latest ticks")
        << QStringList{"1", "A", "1", "O"} << int(QDialog::Accepted) << "3 host.lan";
}

void TestNodeSelection::buttons()
{
    QFETCH(QStringList, steps);
    QFETCH(int, code);
    QFETCH(QString, result);
    SNodeSelectionWizard wizard;
    wizard.loadSelection(QStringLiteral("3 host.lan"));
    for (const QString &step : steps) {
        if (step == QLatin1String("A")) {
            wizard.applyButton()->click();
            QVERIFY(!wizard.applyButton()->isEnabled());
        } else if (step == QLatin1String("C")) {
            wizard.cancelButton()->click();
        } else if (step == QLatin1String("O")) {
            wizard.okButton()->click();
        } else {
            // The step is an id. The size check shows that exactly one cell holds that text, so
            // its row is the device's row.
            const QList<QTableWidgetItem *> found = wizard.table()->findItems(step, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            QTableWidgetItem *box = wizard.table()->item(found.first()->row(), 1);
            box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            QVERIFY(wizard.applyButton()->isEnabled());
        }
    }
    QCOMPARE(wizard.result(), code);
    QCOMPARE(wizard.selectedNodes(), result);
}

// Ids far above the device count are looked up another way than the dense
// ones of the fixture: the same answers.
void TestNodeSelection::widelySpreadIds()
{
    // This scenario is opened on top of the one from init, and the dialog has to take its rows
    // from the newer one. Otherwise the range below would also tick 3, 4, 6, 8 and 9.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    for (int id : {900000, 7, 2000000000})
        scenario->addNode(new SNode3D(id, scenario->rootHierarchy()));
    SNodeSelectionWizard wizard;
    wizard.loadSelection(QStringLiteral("2000000000, 3 thru 900000 x.lan 8"));
    // The range 3 thru 900000 covers 7 and 900000. 8 lies in it and is also named, but has no
    // device here.
    QCOMPARE(tickedIds(wizard), (QStringList{"900000", "7", "2000000000"}));
    QCOMPARE(wizard.selectedNodes(), QStringLiteral("900000 7 2000000000 x.lan"));
}

QTEST_MAIN(TestNodeSelection)
#include "tst_nodeselection.moc"
