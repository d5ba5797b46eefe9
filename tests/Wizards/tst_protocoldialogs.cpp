// The least of the protocol and model dialogs the launcher editors open, and
// the node selection dialog: what each takes in and gives back.

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SAntennaModelWizard.h"
#include "Wizards/SBSDialogWizard.h"
#include "Wizards/SGSMChannelRangeWizard.h"
#include "Wizards/SNodeSelectionWizard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

// Drives the dialogs without a user: buttons are clicked from code, message boxes are caught by a
// recorder, and modal loops are ended by timers queued beforehand. Home folder and catalogue are
// set up once for all tests, while scenarios are opened by the tests that need them.
class TestProtocolDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void channelRange_data();
    void channelRange();
    void neighbourRows();
    void antennaModelFileText();

    void nodeSelection_data();
    void nodeSelection();
    void cancelAfterApplyKeepsApplied();

private:
    // Made once in initTestCase and kept until the test object goes, so files left in it by one
    // test are seen by the next.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestProtocolDialogs::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

// Runs after each data row too, so every row of nodeSelection opens its scenario afresh.
void TestProtocolDialogs::cleanup()
{
    KelioTest::closeAll();
}

void TestProtocolDialogs::channelRange_data()
{
    QTest::addColumn<QString>("text");
    // The refusal's message, or empty when the range passes.
    QTest::addColumn<QString>("message");
    // What the caller gets for a range that passes.
    QTest::addColumn<QString>("stored");
    const QString syntax = QStringLiteral("Syntax entered for range is improper. for example: 0-3");
    // The start must be even and the end odd, so 32766 and 32767 are the highest that pass. Their
    // order is not checked: "8-5" is accepted as it stands.
    QTest::newRow("lowest") << "0-3" << QString() << "0-3";
    QTest::newRow("highest") << "32766-32767" << QString() << "32766-32767";
    QTest::newRow("start above end") << "8-5" << QString() << "8-5";
    // Empty parts between dashes are dropped before counting: "4--7" leaves 4 and 7 and is stored
    // as "4-7". A leading dash is therefore a separator, not a minus sign.
    QTest::newRow("doubled dash") << "4--7" << QString() << "4-7";
    QTest::newRow("leading dash") << "-4-7" << QString() << "4-7";
    QTest::newRow("trailing dash") << "4-7-" << QString() << "4-7";
    QTest::newRow("odd start") << "1-3" << "First range entered must be even number." << QString();
    // The start is even here and the end in the next row but one is odd, so these reach the size
    // check instead of stopping at the parity check.
    QTest::newRow("start too big") << "32768-32769" << "First range entered should be smaller than 32767."
                                   << QString();
    QTest::newRow("even end") << "4-6" << "Second range entered must be an odd number." << QString();
    QTest::newRow("end too big") << "4-32769" << "Second range entered should be smaller than 32767." << QString();
    QTest::newRow("one number") << "7" << syntax << QString();
    // The parts are counted first: 1 is odd, but the syntax message is the one that comes.
    QTest::newRow("three numbers") << "1-2-3" << syntax << QString();
    QTest::newRow("empty") << "" << syntax << QString();
    QTest::newRow("start not a number") << "x-3" << "Entered text must be an integer" << QString();
    // Messages are compared letter for letter, and the texts for a bad start and a bad end differ
    // in spelling.
    QTest::newRow("end not a number") << "4-y" << "Entered text must be an interger" << QString();
}

void TestProtocolDialogs::channelRange()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QCOMPARE(SGSMChannelRangeWizard::rangeProblem(text), message);

    KelioTest::BoxRecorder boxes;
    // A marker that no range can produce; it shows whether the dialog wrote through the pointer.
    // It is declared before the wizard and so outlives it.
    QString result = QStringLiteral("untouched");
    SGSMChannelRangeWizard wizard(QStringLiteral("0-1"), &result);
    wizard.rangeEdit()->setText(text);
    // Clears any selection, so that selected text after the click can only come from the refusal.
    wizard.rangeEdit()->deselect();
    wizard.okButton()->click();
    if (message.isEmpty()) {
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(result, stored);
        QVERIFY(boxes.boxes().isEmpty());
        // What is stored passes again as itself.
        QString again;
        // Stored text is in its final form: "4--7" became "4-7", and checking "4-7" must give
        // "4-7" back.
        QVERIFY(SGSMChannelRangeWizard::rangeProblem(stored, &again).isEmpty());
        QCOMPARE(again, stored);
    } else {
        // Rejected is also the value a dialog starts with, so this says that OK did not accept the
        // text.
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(result, QStringLiteral("untouched"));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, message);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
        // The refused text stays selected for correction.
        QCOMPARE(wizard.rangeEdit()->selectedText(), text);
    }
}

void TestProtocolDialogs::neighbourRows()
{
    QStringList result{QStringLiteral("kept")};
    // "abc-1" names the second candidate in other letters; "zz" names none.
    SBSDialogWizard wizard({QStringLiteral("1-2-3"), QStringLiteral("ABC-1"), QStringLiteral("7-8-9")}, &result,
                           QStringLiteral("7-8-9 zz abc-1 "));
    QCOMPARE(wizard.rows().size(), 3);
    QCOMPARE(wizard.rows().at(0)->isTicked(), false);
    QCOMPARE(wizard.rows().at(0)->label()->isEnabled(), false);
    QCOMPARE(wizard.rows().at(1)->isTicked(), true);
    QCOMPARE(wizard.rows().at(1)->label()->isEnabled(), true);
    // A click follows the tick with the label.
    wizard.rows().at(2)->checkBox()->click();
    // The click took the tick away, so "7-8-9" is missing from the result below.
    QCOMPARE(wizard.rows().at(2)->label()->isEnabled(), false);
    wizard.okButton()->click();
    // Appended top to bottom, after what the list held, as the rows spell them.
    QCOMPARE(result, (QStringList{"kept", "ABC-1"}));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));

    // With nothing ticked, OK still accepts and appends nothing, so the caller cannot take an
    // empty result for a cancel.
    QStringList none;
    SBSDialogWizard empty({QStringLiteral("1-2-3")}, &none, QString());
    empty.okButton()->click();
    QVERIFY(none.isEmpty());
    QCOMPARE(empty.result(), int(QDialog::Accepted));
}

void TestProtocolDialogs::antennaModelFileText()
{
    // Closing without OK gives back the text the editor was given; OK the
    // file it ends on.
    {
        SAntennaModelWizard wizard;
        // Queued before the modal call, it fires once the dialog's loop runs; without it
        // execWithFile would not return. The wizard is the timer's context, so the call is dropped
        // if the wizard goes first.
        QTimer::singleShot(0, &wizard, [&wizard] { wizard.reject(); });
        QCOMPARE(wizard.execWithFile(QStringLiteral("first.antenna-models")), QStringLiteral("first.antenna-models"));
    }
    {
        SAntennaModelWizard wizard;
        QTimer::singleShot(0, &wizard, [&wizard] { wizard.okButton->click(); });
        QCOMPARE(wizard.execWithFile(QStringLiteral("first.antenna-models")), QStringLiteral("first.antenna-models"));
    }
}

void TestProtocolDialogs::nodeSelection_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("ids ticked") << "3 7" << "3 7";
    // The result follows the table's rows, not the order of the text, and is joined by single
    // blanks whatever separated the ids.
    QTest::newRow("table order") << "7 3" << "3 7";
    QTest::newRow("commas tick too") << "3,7" << "3 7";
    // Only nine devices exist, so 99 matches no row and disappears.
    QTest::newRow("unknown ids dropped") << "3 99" << "3";
    QTest::newRow("double blanks") << "3  7" << "3 7";
}

void TestProtocolDialogs::nodeSelection()
{
    QFETCH(QString, value);
    QFETCH(QString, result);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    for (int i = 0; i < 9; ++i)
        KelioTest::addDevice(scenario);
    SNodeSelectionWizard wizard;
    QCOMPARE(wizard.table()->rowCount(), 9);
    // Ids start at 1 in row order, so row index 2 holds node 3.
    QCOMPARE(wizard.table()->item(2, 0)->text(), QStringLiteral("3"));
    wizard.loadSelection(value);
    // Ticking rows from the given text does not count as a change to apply.
    QVERIFY(!wizard.applyButton()->isEnabled());
    QCOMPARE(wizard.selectedNodes(), result);
    wizard.okButton()->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(wizard.selectedNodes(), result);
}

void TestProtocolDialogs::cancelAfterApplyKeepsApplied()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    for (int i = 0; i < 6; ++i)
        KelioTest::addDevice(scenario);
    SNodeSelectionWizard wizard;
    wizard.loadSelection(QString());
    // Row index 4 is node 5. The check box sits in column 1, beside the id in column 0.
    QTableWidgetItem *five = wizard.table()->item(4, 1);
    five->setCheckState(Qt::Checked);
    QVERIFY(wizard.applyButton()->isEnabled());
    wizard.applyButton()->click();
    five->setCheckState(Qt::Unchecked);
    wizard.cancelButton()->click();
    // After an Apply the caller has to take over the applied nodes, so Cancel closes as accepted.
    // The later untick is lost and "5" comes back.
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(wizard.selectedNodes(), QStringLiteral("5"));

    // Without an earlier Apply, Cancel rejects.
    SNodeSelectionWizard fresh;
    fresh.loadSelection(QStringLiteral("2"));
    fresh.cancelButton()->click();
    QCOMPARE(fresh.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestProtocolDialogs)
#include "tst_protocoldialogs.moc"
