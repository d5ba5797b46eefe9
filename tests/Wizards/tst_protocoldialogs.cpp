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
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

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
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestProtocolDialogs::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestProtocolDialogs::cleanup()
{
    KelioTest::closeAll();
}

void TestProtocolDialogs::channelRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("even-odd") << "0-1" << true;
    QTest::newRow("blanks around") << " 2-125 " << true;
    QTest::newRow("odd first") << "1-3" << false;
    QTest::newRow("even last") << "2-4" << false;
    QTest::newRow("at the limit") << "32766-32767" << false;
    QTest::newRow("below the limit") << "32764-32765" << true;
    QTest::newRow("reversed") << "11-10" << false;
    QTest::newRow("one number") << "10" << false;
    QTest::newRow("three parts") << "0-1-3" << false;
    QTest::newRow("empty part") << "-1" << false;
    QTest::newRow("words") << "a-b" << false;
}

void TestProtocolDialogs::channelRange()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(SGSMChannelRangeWizard::isValidRange(text), valid);

    KelioTest::BoxRecorder boxes;
    QString result = QStringLiteral("untouched");
    SGSMChannelRangeWizard wizard(QStringLiteral("0-1"), &result);
    wizard.rangeEdit()->setText(text);
    wizard.okButton()->click();
    QCOMPARE(wizard.result(), valid ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(result, valid ? text.trimmed() : QStringLiteral("untouched"));
    QCOMPARE(boxes.boxes().size(), valid ? 0 : 1);
}

void TestProtocolDialogs::neighbourRows()
{
    QStringList result{QStringLiteral("kept")};
    SBSDialogWizard wizard({QStringLiteral("1-2-3"), QStringLiteral("4-5-6"), QStringLiteral("7-8-9")}, &result,
                           QStringLiteral("7-8-9 1-2-3 "));
    QCOMPARE(wizard.table()->rowCount(), 3);
    QCOMPARE(wizard.table()->item(1, 0)->checkState(), Qt::Unchecked);
    wizard.okButton()->click();
    // Appended in row order, after what the list held.
    QCOMPARE(result, (QStringList{"kept", "1-2-3", "7-8-9"}));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void TestProtocolDialogs::antennaModelFileText()
{
    // Closing without OK gives back the text the editor was given; OK the
    // file it ends on.
    {
        SAntennaModelWizard wizard;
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
    QTest::newRow("table order") << "7 3" << "3 7";
    QTest::newRow("commas tick too") << "3,7" << "3 7";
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
    QCOMPARE(wizard.table()->item(2, 0)->text(), QStringLiteral("3"));
    wizard.loadSelection(value);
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
    QTableWidgetItem *five = wizard.table()->item(4, 1);
    five->setCheckState(Qt::Checked);
    QVERIFY(wizard.applyButton()->isEnabled());
    wizard.applyButton()->click();
    five->setCheckState(Qt::Unchecked);
    wizard.cancelButton()->click();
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
