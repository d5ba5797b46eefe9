// The alerts pane and its dialog, a device's details dialog and the
// legend box, headless: what the user sees, what is stored and which
// commands reach the simulator.

#include "SCanvasFixture.h"
#include "support/TestSupport.h"

#include "Framework/SCommonCustomTableWidget.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizationDetailsDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"
#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Scene/SHUDisplayView.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QPointer>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTextEdit>
#include <QtTest>

namespace {

// Every command the scenario sends, as "type text".
class CommandLog
{
public:
    // The scenario is the connection's context object, so the connection ends when that scenario
    // is destroyed. The lambda holds this log's address, so the log must outlive the scenario and
    // stay where it is.
    void watch(S3DVisualizerScenario *scenario)
    {
        QObject::connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
                         scenario, [this](SEventReceiver::SCommandType type, const QString &text) {
                             // The number goes in first, so a percent sign in the command text
                             // cannot be taken for a place marker. An alert definition comes out
                             // as "15 0,0,Load,a + b,1,2.5,9".
                             m_sent.append(QStringLiteral("%1 %2").arg(int(type)).arg(text));
                         });
    }
    // Reading also empties the list, so a comparison covers just the commands sent since the
    // previous call. Tests call it without using the result to drop what their setup sent.
    QStringList take()
    {
        QStringList out = m_sent;
        m_sent.clear();
        return out;
    }

private:
    QStringList m_sent;
};

// Samples the middle of a 24 by 24 rendering of the icon. A null cell or icon gives an invalid
// QColor, so a comparison with a real colour fails instead of crashing.
QColor iconColour(const QTableWidgetItem *cell)
{
    if (!cell || cell->icon().isNull())
        return QColor();
    return cell->icon().pixmap(24, 24).toImage().pixelColor(12, 12);
}

} // namespace

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each test and
// each of its data rows. The gui, the dialog and the pane last for the whole run, while the
// scenario is new each time, so whatever a test leaves in the shared widgets has to be undone in
// cleanup or reset by startAdd and startEdit. Helpers stay outside the slots section, or Qt Test
// would try to run those without parameters as tests.
class TestAlerts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The alert dialog.
    void okRefusesInOrder_data();
    void okRefusesInOrder();
    void addStoresSendsAndShowsARow();
    void editSendsRemovalOnlyForARename();
    void formulaBuiltAtTheCursor();
    void operandWhileHiddenWarnsAndInsertsNothing();
    void startsResetTheDialog();
    void removedOrClosedAlertLeavesOkHarmless();

    // The alerts pane.
    void buttonsFollowTheSelection();
    void removeSelectedAsksOnceAndSendsOnePerAlert_data();
    void removeSelectedAsksOnceAndSendsOnePerAlert();
    void removeAllAsksNothing();
    void tabSwitchShowsThatScenariosAlerts();

    // A device's details dialog.
    void detailsTellTheSimulator();
    void detailsGroupedByInterface();
    void detailsCloseWithTheirDevice();

    // The legend box.
    void legendSize_data();
    void legendSize();
    void legendCornerDragAndResize();
    void legendHitNeedsTheSwitch();
    void legendOwnsItsEntries();
    void legendDrawsBoxAndSymbols();

private:
    S3DAlertCreationWidget *dialog() const { return m_gui->alertCreationWidget(); }
    SCommonCustomTableWidget *table() const { return m_pane->table(); }
    // An alert added through the dialog, as a user would.
    SSimulationAlert *addAlert(const QString &name, const QString &formula = QStringLiteral("x"),
                               const QString &low = QStringLiteral("1"), const QString &medium = QStringLiteral("2"),
                               const QString &high = QStringLiteral("3"));
    void fill(const QString &name, const QString &formula, const QString &low, const QString &medium,
              const QString &high);
    void selectRows(const QList<int> &rows);

    S3DGui *m_gui = nullptr;
    // Created once without a parent and used by all tests. It shows a scenario's alerts only after
    // slotReCreateTable has run for that scenario.
    S3DSimulationAlertTable *m_pane = nullptr;
    // Set to null as soon as a test closes its scenario itself, so that no stale pointer is left
    // behind.
    S3DVisualizerScenario *m_scenario = nullptr;
    CommandLog m_log;
};

void TestAlerts::initTestCase()
{
    // Static, so it lasts until the program ends and not just until this method returns. It and
    // KELIO_HOME are in place before the application object is first asked for below.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    m_gui = SVisualizerApp::instance()->gui();
    // The cast gives null if the gui returns another kind of widget. The check then fails, and Qt
    // Test runs none of the tests, which would all use the null pane.
    m_pane = qobject_cast<S3DSimulationAlertTable *>(m_gui->createAlertTable(nullptr));
    QVERIFY(m_pane);
}

void TestAlerts::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    // The assignment replaces only the list of strings; the object keeps its address, which the
    // lambda in watch relies on. Watching starts before a test adds anything, so the first command
    // is already logged.
    m_log = CommandLog();
    m_log.watch(m_scenario);
    m_pane->slotReCreateTable();
}

// Qt Test calls this after a failed test too, which is why the clearing up is here and not at the
// end of each test. The pane is rebuilt after the scenarios are closed, so no row of a closed
// scenario stays in it.
void TestAlerts::cleanup()
{
    dialog()->hide();
    KelioTest::closeAll();
    m_pane->slotReCreateTable();
    m_scenario = nullptr;
}

// Writes into the dialog's own widgets and does not press OK, so a test can look at the dialog or
// abandon it before anything is stored. Call startAdd or startEdit first, as both overwrite these
// fields.
void TestAlerts::fill(const QString &name, const QString &formula, const QString &low, const QString &medium,
                      const QString &high)
{
    const Ui::alertCreationWizard &ui = dialog()->form();
    ui.alertNameLineEdit->setText(name);
    ui.alertFormulaTextEdit->setPlainText(formula);
    ui.lowValueLineEdit->setText(low);
    ui.mediumValueLineEdit->setText(medium);
    ui.highValueLineEdit->setText(high);
}

// Takes the same path as a user: open, fill in, press OK, then look the alert up by name. With the
// default arguments an alert called a is sent as "15 0,0,a,x,1,2,3", which the removal tests count
// on. The dialog must accept the values, or the result is not a newly added alert.
SSimulationAlert *TestAlerts::addAlert(const QString &name, const QString &formula, const QString &low,
                                       const QString &medium, const QString &high)
{
    dialog()->startAdd();
    fill(name, formula, low, medium, high);
    dialog()->slotOkPressed();
    return m_scenario->findAlert(name);
}

void TestAlerts::selectRows(const QList<int> &rows)
{
    // Selecting a range adds to the selection, so rows from an earlier call have to be cleared
    // first.
    table()->clearSelection();
    for (int row : rows)
        table()->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 1), true);
    // Edit works on the current row, not on the selection, so the first row given is also made
    // current. NoUpdate keeps this from changing the selection just built. An empty list leaves
    // the current cell as it was.
    if (!rows.isEmpty())
        table()->setCurrentCell(rows.first(), 0, QItemSelectionModel::NoUpdate);
}

// ---- the alert dialog ----

void TestAlerts::okRefusesInOrder_data()
{
    // Rows with more than one bad field pin down the order of the checks: a missing name is
    // reported before a missing formula, and a duplicate name before a comma. The test itself
    // first adds alerts named Load and Other, and the names below are chosen against those two.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QStringList>("fields"); // name, formula, low, medium, high
    QTest::addColumn<QString>("warning");    // empty: accepted

    const QStringList ok{QStringLiteral("Load2"), QStringLiteral("a + b"), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3")};
    // Gives a copy of the valid fields with one replaced. The index follows the order of the
    // fields column, so with(4, "1,5") changes only the high threshold.
    const auto with = [&ok](int field, const QString &text) {
        QStringList fields = ok;
        fields[field] = text;
        return fields;
    };
    const QString duplicate = QStringLiteral("Duplicate alert name, please specify some other alert name");
    QTest::newRow("no name") << false << with(0, QString()) << QStringLiteral("Please specify alert name");
    QTest::newRow("no name or formula") << false << QStringList{QString(), QString(), QString(), QString(), QString()}
                                        << QStringLiteral("Please specify alert name");
    QTest::newRow("no formula") << false << with(1, QString()) << QStringLiteral("Please specify alert formula");
    // Names are compared without regard to case: load collides with the existing Load.
    QTest::newRow("name taken, other case") << false << with(0, QStringLiteral("load")) << duplicate;
    // The alert being edited is left out of the duplicate check, otherwise it could not be saved
    // under its own name.
    QTest::newRow("edit keeps its own name") << true << with(0, QStringLiteral("Load")) << QString();
    QTest::newRow("edit keeps its name, new case") << true << with(0, QStringLiteral("LOAD")) << QString();
    QTest::newRow("edit takes another's name") << true << with(0, QStringLiteral("OTHER")) << duplicate;
    QTest::newRow("duplicate before a comma")
        << false << QStringList{QStringLiteral("load"), QStringLiteral("a,b"), QString(), QString(), QString()}
        << duplicate;
    QTest::newRow("comma in the name") << false << with(0, QStringLiteral("a,b"))
                                       << QStringLiteral("The alert name must not contain a comma or a line break.");
    QTest::newRow("line feed in the formula")
        << false << with(1, QStringLiteral("a\nb"))
        << QStringLiteral("The alert formula must not contain a comma or a line break.");
    QTest::newRow("comma in the high threshold")
        << true << with(4, QStringLiteral("1,5"))
        << QStringLiteral("The high threshold must not contain a comma or a line break.");
    QTest::newRow("return in the medium threshold")
        << false << with(3, QStringLiteral("2\r"))
        << QStringLiteral("The medium threshold must not contain a comma or a line break.");
    QTest::newRow("comma in the low threshold")
        << false << with(2, QStringLiteral(","))
        << QStringLiteral("The low threshold must not contain a comma or a line break.");
    // The low threshold is the word high, the medium one is empty and the high one is a dash; all
    // are accepted, as only commas and line breaks are refused in a threshold.
    QTest::newRow("thresholds are not checked as numbers")
        << false << QStringList{QStringLiteral("n"), QStringLiteral("f"), QStringLiteral("high"), QString(),
                                QStringLiteral("-")}
        << QString();
}

void TestAlerts::okRefusesInOrder()
{
    QFETCH(bool, edit);
    QFETCH(QStringList, fields);
    QFETCH(QString, warning);
    // In the edit rows this is the alert opened for editing; in the others it is there to be
    // collided with.
    SSimulationAlert *load = addAlert(QStringLiteral("Load"));
    QVERIFY(addAlert(QStringLiteral("Other")));
    m_log.take();

    // Created after the two alerts are added, so it holds only the boxes that come from the OK
    // under test.
    KelioTest::BoxRecorder boxes;
    if (edit)
        dialog()->startEdit(load);
    else
        dialog()->startAdd();
    fill(fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4));
    dialog()->slotOkPressed();

    if (warning.isEmpty()) {
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(!dialog()->isVisible());
        // Two alerts exist beforehand. An edit changes one of them in place, while an add makes a
        // third.
        QCOMPARE(m_scenario->alerts().size(), edit ? 2 : 3);
        // Counts definitions only. A removal starts with "15 0,1," and would not match, so an edit
        // that changes the name may send one as well without upsetting the count.
        QCOMPARE(m_log.take().filter(QStringLiteral("15 0,0,")).size(), 1);
        return;
    }
    QCOMPARE(boxes.boxes().size(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().constFirst();
    QCOMPARE(box.text, warning);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(box.defaultButton, QMessageBox::Ok);
    // Nothing stored or sent; the dialog stays open for a correction.
    QVERIFY(dialog()->isVisible());
    QCOMPARE(m_scenario->alerts().size(), 2);
    // The rejected values must not have reached the alert either: it still has the name and the
    // default formula and threshold it was added with.
    QCOMPARE(load->name, QStringLiteral("Load"));
    QCOMPARE(load->formula, QStringLiteral("x"));
    QCOMPARE(load->high, QStringLiteral("3"));
    QCOMPARE(m_log.take(), QStringList());
    QCOMPARE(table()->rowCount(), 2);
}

// Follows one new alert through the model, the command and the table. The command is a
// comma-separated line, which is why the dialog refuses commas and line breaks in its fields. The
// second number is 0 for a definition and 1 for a removal.
void TestAlerts::addStoresSendsAndShowsARow()
{
    SSimulationAlert *alert = addAlert(QStringLiteral("Load"), QStringLiteral("a + b"), QStringLiteral("1"),
                                       QStringLiteral("2.5"), QStringLiteral("9"));
    QVERIFY(alert);
    QCOMPARE(alert->state, 1);
    QCOMPARE(m_scenario->alerts(), QList<SSimulationAlert *>{alert});
    // Low, medium, high on the wire.
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("15 0,0,Load,a + b,1,2.5,9")});
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("Load"));
    QTableWidgetItem *value = table()->item(0, 1);
    // The alert points to the very cell in the table, not to a copy, so text set through valueCell
    // appears in the row.
    QCOMPARE(value, alert->valueCell);
    QCOMPARE(value->text(), QStringLiteral("0"));
    // The 0 shown is below the low threshold of 1, and blue is also the colour the dialog puts
    // beside its field for values below Low.
    QCOMPARE(iconColour(value), QColor(Qt::blue));
    // The flags are compared as a whole, so an editable cell would fail here: the values are
    // changed through the dialog, not in the table.
    for (int column = 0; column < 2; ++column)
        QCOMPARE(table()->item(0, column)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TestAlerts::editSendsRemovalOnlyForARename()
{
    SSimulationAlert *alert = addAlert(QStringLiteral("Old"), QStringLiteral("a"), QStringLiteral("1"),
                                       QStringLiteral("2"), QStringLiteral("3"));
    m_log.take();

    // Same name: the definition replaces itself.
    dialog()->startEdit(alert);
    // Only the high threshold changes, from 3 to 4. The single command expected shows that no
    // removal precedes it when the name stays the same.
    dialog()->form().highValueLineEdit->setText(QStringLiteral("4"));
    dialog()->slotOkPressed();
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("15 0,0,Old,a,1,2,4")});

    // A rename drops the old definition, as it was sent, first.
    dialog()->startEdit(alert);
    fill(QStringLiteral("New"), QStringLiteral("b"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"));
    dialog()->slotOkPressed();
    // The removal carries the values last sent, including the 4 from the previous edit, and none
    // of the new ones. It comes before the new definition.
    QCOMPARE(m_log.take(),
             QStringList({QStringLiteral("15 0,1,Old,a,1,2,4"), QStringLiteral("15 0,0,New,b,5,6,7")}));
    // The list still holds the same object, so a rename changes the alert in place and pointers to
    // it stay good.
    QCOMPARE(m_scenario->alerts(), QList<SSimulationAlert *>{alert});
    // The row follows, so Edit finds the alert by its new name.
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("New"));
    selectRows({0});
    m_pane->slotEditAlert();
    QCOMPARE(dialog()->editedAlert(), alert);
    QCOMPARE(dialog()->form().alertNameLineEdit->text(), QStringLiteral("New"));
}

// Operator slots insert their sign with a space on each side, operands go in as they are. That is
// why the expected texts begin and end with a space and have two between neighbouring signs.
void TestAlerts::formulaBuiltAtTheCursor()
{
    dialog()->startAdd();
    dialog()->slotOpenParanthesisPressed();
    dialog()->slotAddOperarand(QStringLiteral("a"));
    dialog()->slotPlusPressed();
    dialog()->slotAddOperarand(QStringLiteral("b"));
    dialog()->slotCloseParanthesisPressed();
    QTextEdit *formula = dialog()->form().alertFormulaTextEdit;
    QCOMPARE(formula->toPlainText(), QStringLiteral(" ( a + b ) "));

    // At the cursor, not at the end; the cursor ends after the insertion.
    QTextCursor cursor = formula->textCursor();
    cursor.setPosition(0);
    // textCursor returns a copy, so moving it has no effect on the editor until it is set back.
    formula->setTextCursor(cursor);
    dialog()->slotAddOperarand(QStringLiteral("c"));
    dialog()->slotMultiplyPressed();
    dialog()->slotMinusPressed();
    dialog()->slotDividePressed();
    QCOMPARE(formula->toPlainText(), QStringLiteral("c *  -  /  ( a + b ) "));
    // The operand takes 1 character and the three operators 3 each: 1 + 9 = 10. The next insertion
    // therefore lands just before the bracketed part.
    QCOMPARE(formula->textCursor().position(), 10);

    // The buttons are wired to their slots.
    dialog()->form().plusButton->click();
    QCOMPARE(formula->toPlainText(), QStringLiteral("c *  -  /  +  ( a + b ) "));
}

void TestAlerts::operandWhileHiddenWarnsAndInsertsNothing()
{
    dialog()->startAdd();
    dialog()->form().alertFormulaTextEdit->setPlainText(QStringLiteral("kept"));
    // The text is put in while the dialog is open and the dialog hidden afterwards, so unchanged
    // text shows that the operand was turned away and not that the field had been reset.
    dialog()->hide();
    KelioTest::BoxRecorder boxes;
    dialog()->slotAddOperarand(QStringLiteral("/node/1/x"));
    QCOMPARE(dialog()->form().alertFormulaTextEdit->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(boxes.boxes().size(), 1);
    QVERIFY(boxes.boxes().constFirst().text.contains(
        QStringLiteral("To add simulation alerts, open Add Alerts from the Simulation Alerts panel.")));
}

void TestAlerts::startsResetTheDialog()
{
    const Ui::alertCreationWizard &ui = dialog()->form();
    QCOMPARE(dialog()->objectName(), QStringLiteral("alertCreationWizard"));
    QCOMPARE(dialog()->size(), QSize(400, 400));
    QVERIFY(ui.subLowValueLineEdit->isReadOnly());
    // Pixel (5, 5) is taken as a sample of each colour label.
    QCOMPARE(ui.highColorLabel->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(ui.subLowColorLabel->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));

    // Low is 5 while medium and high stay at 2 and 3, so the dialog does not insist on ascending
    // thresholds.
    SSimulationAlert *alert = addAlert(QStringLiteral("A"), QStringLiteral("f"), QStringLiteral("5"));
    dialog()->startEdit(alert);
    QVERIFY(dialog()->isEditMode());
    QCOMPARE(ui.lowValueLineEdit->text(), QStringLiteral("5"));
    QCOMPARE(ui.subLowValueLineEdit->text(), QStringLiteral(" < 5"));
    ui.lowValueLineEdit->setText(QStringLiteral("7"));
    // The read-only field follows the low threshold as it is changed, without waiting for OK.
    QCOMPARE(ui.subLowValueLineEdit->text(), QStringLiteral(" < 7"));

    // Called while the dialog is still in edit mode. Had the edited alert been kept, the next OK
    // would change it instead of adding a new one.
    dialog()->startAdd();
    QVERIFY(!dialog()->isEditMode());
    QVERIFY(!dialog()->editedAlert());
    QCOMPARE(ui.alertNameLineEdit->text(), QString());
    QCOMPARE(ui.alertFormulaTextEdit->toPlainText(), QString());
    for (QLineEdit *edit : {ui.highValueLineEdit, ui.mediumValueLineEdit, ui.lowValueLineEdit})
        QCOMPARE(edit->text(), QStringLiteral("0"));
    // The low field now reads 0, yet the field derived from it shows the word Low and not " < 0".
    QCOMPARE(ui.subLowValueLineEdit->text(), QStringLiteral(" < Low"));
}

void TestAlerts::removedOrClosedAlertLeavesOkHarmless()
{
    SSimulationAlert *alert = addAlert(QStringLiteral("Gone"));
    dialog()->startEdit(alert);
    // These values are typed in but not confirmed. The removal below must carry the stored
    // Gone,x,1,2,3 and nothing of them.
    fill(QStringLiteral("Renamed"), QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("1"),
         QStringLiteral("1"));
    selectRows({0});
    m_log.take();
    // Answers Yes, so the removal goes ahead. The recorder stays in place to the end of the test
    // and also catches any box raised by the two late presses of OK.
    KelioTest::BoxRecorder boxes(QMessageBox::Yes);
    m_pane->slotRemoveSelectedRows();
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("15 0,1,Gone,x,1,2,3")});
    // The dialog let go of the alert and closed; OK now stores nothing.
    QVERIFY(!dialog()->isVisible());
    // The slot is called directly, since a closed dialog has no button for a user to press.
    dialog()->slotOkPressed();
    QVERIFY(m_scenario->alerts().isEmpty());
    QCOMPARE(m_log.take(), QStringList());

    // Its scenario closed under it.
    SSimulationAlert *other = addAlert(QStringLiteral("Kept"));
    dialog()->startEdit(other);
    // Closes the scenario while the dialog still edits one of its alerts. The dialog has to forget
    // that alert, or OK would work on a deleted one. The cleanup after this test closes everything
    // again, which must do no harm when nothing is open.
    KelioTest::closeAll();
    m_scenario = nullptr;
    dialog()->slotOkPressed();
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(boxes.boxes().size(), 1); // the removal question only
}

// ---- the alerts pane ----

void TestAlerts::buttonsFollowTheSelection()
{
    QVERIFY(!m_pane->removeButton()->isEnabled());
    QVERIFY(!m_pane->editButton()->isEnabled());
    for (const char *name : {"a", "b", "c"})
        addAlert(QString::fromLatin1(name));
    // Remove needs at least one selected row and Edit exactly one. Rows 0 and 2 make a selection
    // with a gap, which must count as two rows as well.
    struct Case
    {
        QList<int> rows;
        bool remove;
        bool edit;
    };
    const Case cases[] = {{{1}, true, true}, {{0, 1}, true, false}, {{0, 2}, true, false}, {{}, false, false}};
    for (const Case &c : cases) {
        selectRows(c.rows);
        QCOMPARE(m_pane->removeButton()->isEnabled(), c.remove);
        QCOMPARE(m_pane->editButton()->isEnabled(), c.edit);
    }

    // Edit opens the dialog on the current row's alert.
    selectRows({2});
    m_pane->editButton()->click();
    QVERIFY(dialog()->isVisible());
    QCOMPARE(dialog()->editedAlert(), m_scenario->findAlert(QStringLiteral("c")));
    // Add is pressed while the dialog is still open for editing, and must take it out of edit
    // mode.
    m_pane->addButton()->click();
    QVERIFY(!dialog()->isEditMode());
}

void TestAlerts::removeSelectedAsksOnceAndSendsOnePerAlert_data()
{
    // The test adds a, b, c and d in that order, so row numbers 0 to 3 stand for those names. The
    // left column lists the names that must survive.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("three in one range") << QList<int>{0, 1, 2} << int(QMessageBox::Yes) << QStringList{"d"};
    // Rows shift as others go: once row 0 is removed, c is at row 1 and d at row 2. Removing by
    // the old numbers from the top down would take d in place of c.
    QTest::newRow("two ranges") << QList<int>{0, 2} << int(QMessageBox::Yes) << QStringList{"b", "d"};
    QTest::newRow("answered No") << QList<int>{0, 1, 2} << int(QMessageBox::No)
                                 << QStringList{"a", "b", "c", "d"};
}

void TestAlerts::removeSelectedAsksOnceAndSendsOnePerAlert()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    for (const char *name : {"a", "b", "c", "d"})
        addAlert(QString::fromLatin1(name));
    m_log.take();
    selectRows(rows);
    KelioTest::BoxRecorder boxes(answer);
    m_pane->slotRemoveSelectedRows();

    // One question for the whole selection, however many rows or ranges it has.
    QCOMPARE(boxes.boxes().size(), 1);
    const KelioTest::ShownBox &box = boxes.boxes().constFirst();
    QCOMPARE(box.text, QStringLiteral("Are you sure you want to delete selected alerts?"));
    QCOMPARE(box.icon, QMessageBox::Question);
    // No is the default, so a hasty Enter deletes nothing.
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QStringList names;
    for (const SSimulationAlert *alert : m_scenario->alerts())
        names.append(alert->name);
    // The model and the table are compared with the same list, in order, so neither can lose or
    // reorder an alert without the other.
    QCOMPARE(names, left);
    QStringList shown;
    for (int row = 0; row < table()->rowCount(); ++row)
        shown.append(table()->item(row, 0)->text());
    QCOMPARE(shown, left);
    const QStringList sent = m_log.take();
    // One removal for each alert gone: three for the first row of data, two for the second, none
    // when the answer is No.
    QCOMPARE(sent.size(), 4 - left.size());
    for (const QString &command : sent)
        QVERIFY2(command.startsWith(QLatin1String("15 0,1,")), qPrintable(command));
}

void TestAlerts::removeAllAsksNothing()
{
    for (const char *name : {"a", "b", "c"})
        addAlert(QString::fromLatin1(name));
    m_log.take();
    KelioTest::BoxRecorder boxes;
    // Emits the table's signal directly, so the test covers the pane's response to it and not the
    // way a user sets it off.
    emit table()->signalRemoveAll();
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(m_scenario->alerts().isEmpty());
    // The removals come in the order in which the alerts were added, each with its full stored
    // definition.
    QCOMPARE(m_log.take(), QStringList({QStringLiteral("15 0,1,a,x,1,2,3"), QStringLiteral("15 0,1,b,x,1,2,3"),
                                        QStringLiteral("15 0,1,c,x,1,2,3")}));
}

void TestAlerts::tabSwitchShowsThatScenariosAlerts()
{
    S3DVisualizerScenario *first = m_scenario;
    SSimulationAlert *one = addAlert(QStringLiteral("one"));
    // A value other than the initial 0, so that the last check can tell a rebuilt cell from a kept
    // one.
    one->valueCell->setText(QStringLiteral("12"));
    // The new scenario becomes the current one, so addAlert and the pane now work on it. The log
    // is still connected to the first scenario only.
    m_scenario = KelioTest::openScenario();
    m_pane->slotReCreateTable();
    QCOMPARE(table()->rowCount(), 0);
    // The first scenario's value cell went with the rebuild.
    QVERIFY(!one->valueCell);
    addAlert(QStringLiteral("two"));
    addAlert(QStringLiteral("three"));
    QCOMPARE(table()->rowCount(), 2);

    SVisualizerApp *app = SVisualizerApp::instance();
    app->setCurrentIndex(app->indexOfScenario(first));
    m_pane->slotReCreateTable();
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->horizontalHeaderItem(0)->text(), QStringLiteral("Alert Name"));
    QCOMPARE(table()->horizontalHeaderItem(1)->text(), QStringLiteral("Current Value"));
    QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("one"));
    QCOMPARE(one->valueCell, table()->item(0, 1));
    // The 12 is gone: a rebuilt row starts at 0 again, as the pane does not restore the value
    // shown before.
    QCOMPARE(one->valueCell->text(), QStringLiteral("0"));
}

// ---- a device's details dialog ----

void TestAlerts::detailsTellTheSimulator()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    const QString id = QString::number(device->id());
    device->showDetailsDialog();
    // A QPointer turns null when the dialog is deleted, which lets the test tell a hidden dialog
    // from a destroyed one.
    QPointer<SVisualizationDetailsDialog> shown = device->detailsDialog();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->windowTitle(), QStringLiteral("Node %1 Details").arg(id));
    // Command 20 with the device's id goes out when the details are opened, and 21 with the same
    // id when they are closed.
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("20 ") + id});

    // Asked again while open: raised, nothing sent, no second dialog.
    device->showDetailsDialog();
    QCOMPARE(device->detailsDialog(), shown.data());
    QCOMPARE(m_log.take(), QStringList());

    // Rejecting closes the dialog but keeps the object, which the next call shows again with a
    // fresh 20.
    shown->reject();
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("21 ") + id});
    device->showDetailsDialog();
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("20 ") + id});
    shown->hide();
    m_log.take();
    // A hidden dialog's destruction says it once more.
    device->deleteDetailsDialog();
    QVERIFY(!shown);
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("21 ") + id});
}

void TestAlerts::detailsGroupedByInterface()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    device->showDetailsDialog();
    QTextEdit *text = device->detailsDialog()->textEdit();
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), QString());
    // The objects are added with interface 1 first, and the dialog is already open: the text has
    // to be regrouped as they arrive. The fourth argument is the interface, so b1 ends up under
    // Interface 1, after a0 and a1.
    device->addVisualizationText(new STextObject(QStringLiteral("r"), device, QStringLiteral("b1"), 1, 0));
    device->addVisualizationText(new STextObject(QStringLiteral("r"), device, QStringLiteral("a0"), 0, 0));
    device->addVisualizationText(new STextObject(QStringLiteral("r"), device, QStringLiteral("a1"), 0, 1));
    QCOMPARE(text->toPlainText(), QStringLiteral("Interface 0:\na0\na1\n\nInterface 1:\nb1\n"));
    device->deleteDetailsDialog();
}

void TestAlerts::detailsCloseWithTheirDevice()
{
    SNode3D *device = KelioTest::addDevice(m_scenario);
    const QString id = QString::number(device->id());
    device->showDetailsDialog();
    QPointer<SVisualizationDetailsDialog> shown = device->detailsDialog();
    // Drops the 20 from opening, leaving only what the removal of the device sends.
    m_log.take();
    m_scenario->removeNode(device);
    QVERIFY(!shown);
    // Told once that nobody reads the lines any more; nothing after.
    QCOMPARE(m_log.take(), QStringList{QStringLiteral("21 ") + id});

    // Closing the scenario takes an open dialog along.
    SNode3D *other = KelioTest::addDevice(m_scenario);
    other->showDetailsDialog();
    shown = other->detailsDialog();
    QVERIFY(shown && shown->isVisible());
    KelioTest::closeAll();
    m_scenario = nullptr;
    QVERIFY(!shown);
}

// ---- the legend box ----

namespace {
// A canvas whose scene holds one legend titled as the scene titles it.
struct LegendCanvas : CanvasTest::Canvas
{
    SHUDisplayObject *legend = nullptr;
    // Returns false when the canvas cannot be opened, and legend is then still null. A test must
    // skip at that point and not go on to use it.
    bool openWithLegend()
    {
        if (!open())
            return false;
        legend = new SHUDisplayObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 9, 23, QString());
        legend->setTitle(QStringLiteral("Legend"));
        // The legend is the scene's first such object, so the hit tests expect index 0.
        scene->appendObject(legend);
        return true;
    }
    void addEntry(const QString &label)
    {
        auto *entry = new SHUDisplayDataComponent;
        entry->setLabel(label);
        legend->addComponent(entry);
    }
    // A paint, then the one the measurement asked for.
    void paint()
    {
        // The first grab measures the text and asks for a repaint, processEvents lets that request
        // run, and the second grab draws with the measured sizes. Sizes and hits are only checked
        // after this.
        view->grabFramebuffer();
        QCoreApplication::processEvents();
        view->grabFramebuffer();
    }
};
} // namespace

void TestAlerts::legendSize_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // With an entry, the sizes agree with 7.5 per character and 22.5 per row. Width is the longest
    // label plus ten characters: 25 gives 35 x 7.5 = 262.5 and 12 gives 22 x 7.5 = 165. Four would
    // give 105, but 150 is expected, so short labels share a least width. Height is one row more
    // than the entries: 2 x 22.5 = 45 and 4 x 22.5 = 90. Without entries the box is a 42 by 42
    // square.
    QTest::newRow("no entry") << QStringList() << 42.0 << 42.0;
    QTest::newRow("one short label") << QStringList{"abcd"} << 150.0 << 45.0;
    QTest::newRow("25 characters") << QStringList{QString(25, u'x')} << 262.5 << 45.0;
    QTest::newRow("three, one long") << QStringList{"a", QString(12, u'y'), "b"} << 165.0 << 90.0;
}

void TestAlerts::legendSize()
{
    QFETCH(QStringList, labels);
    QFETCH(double, width);
    QFETCH(double, height);
    LegendCanvas canvas;
    if (!canvas.openWithLegend())
        KELIO_SKIP_WITHOUT_GL();
    for (const QString &label : labels)
        canvas.addEntry(label);
    canvas.paint();
    SHUDisplayView *view = canvas.legend->view();
    // Unprojected in single precision.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-4; };
    // The character and row sizes are compared only when there is a label; without one just the
    // box size is checked.
    if (!labels.isEmpty()) {
        QVERIFY2(near(view->characterWidth(), 7.5), qPrintable(QString::number(view->characterWidth())));
        QVERIFY(near(view->rowHeight(), 22.5));
    }
    const QSizeF size = view->measure(canvas.legend->components());
    QVERIFY2(near(size.width(), width) && near(size.height(), height),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));

    // Hit inside the box, measured from its top-right corner, and not
    // beyond it.
    const SVector3 corner = canvas.legend->position();
    // Starts negative, so the check for a positive value proves that the hit wrote it.
    double distance = -1;
    // The scene's y axis points up, so the box reaches left and down from its position. This point
    // is half a unit inside the corner opposite to it. The three misses below lie one unit beyond
    // the left, bottom and right edges.
    QVERIFY(canvas.legend->hitTest(corner.x - width + 0.5, corner.y - height + 0.5, distance));
    QVERIFY(distance > 0);
    QVERIFY(!canvas.legend->hitTest(corner.x - width - 1, corner.y, distance));
    QVERIFY(!canvas.legend->hitTest(corner.x, corner.y - height - 1, distance));
    QVERIFY(!canvas.legend->hitTest(corner.x + 1, corner.y, distance));
    canvas.close();
}

void TestAlerts::legendCornerDragAndResize()
{
    LegendCanvas canvas;
    if (!canvas.openWithLegend())
        KELIO_SKIP_WITHOUT_GL();
    canvas.addEntry(QStringLiteral("entry"));
    canvas.paint();
    SHUDisplayObject *legend = canvas.legend;
    // 20 pixels in from the top-right corner of the 200-pixel view.
    QCOMPARE(legend->position(), SVector3(80, 80, 0));
    const int requests = legend->view()->repaintRequests();
    // Measuring asks for one repaint. Three more paints must not ask again, or the view would go
    // on repainting itself without end.
    QCOMPARE(requests, 1);
    for (int i = 0; i < 3; ++i)
        canvas.view->grabFramebuffer();
    QCOMPARE(legend->view()->repaintRequests(), requests);

    // Dragged with the mouse during a run, it stays where it was put.
    canvas.states()->setRunState(3);
    // The box covers pixels 30 to 180 across and 20 to 65 down, so the press at (170, 30) lands on
    // it.
    QTest::mousePress(canvas.view.get(), Qt::LeftButton, {}, QPoint(170, 30));
    QCOMPARE(canvas.view->pickedIndex(), 0);
    // Built by hand to state that the left button is held during the move; the button argument
    // itself is NoButton, as no button changes in a move. sendEvent delivers it before returning.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 60), QPointF(canvas.view->mapToGlobal(QPoint(140, 60))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.view.get(), &move);
    QTest::mouseRelease(canvas.view.get(), Qt::LeftButton, {}, QPoint(140, 60));
    canvas.view->grabFramebuffer();
    // The mouse went 30 pixels left and 30 down. Down on the screen is minus in the scene, so 80,
    // 80 becomes 50, 50.
    QCOMPARE(legend->position(), SVector3(50, 50, 0));
    // The placed state is what keeps the following paints from returning the legend to its corner.
    QVERIFY(legend->isPlaced());
    legend->moveBy(-10, 5, 0);
    canvas.view->grabFramebuffer();
    QCOMPARE(legend->position(), SVector3(40, 55, 0));

    // A new view size puts it back in the corner.
    canvas.view->resize(300, 240);
    canvas.view->grabFramebuffer();
    // Half of 300 less 20 is 130, and half of 240 less 20 is 100. The placed state is dropped too,
    // so the legend keeps to the corner again.
    QCOMPARE(legend->position(), SVector3(130, 100, 0));
    QVERIFY(!legend->isPlaced());
    canvas.close();
}

void TestAlerts::legendHitNeedsTheSwitch()
{
    LegendCanvas canvas;
    if (!canvas.openWithLegend())
        KELIO_SKIP_WITHOUT_GL();
    int index = -1;
    // Never drawn, the box is nowhere.
    QCOMPARE(canvas.view->hitHudAt(170, 30, index), 0);
    canvas.paint();
    // Without entries a 42-pixel square below and left of the corner.
    QCOMPARE(canvas.view->hitHudAt(139, 21, index), 1);
    QCOMPARE(index, 0);
    QCOMPARE(canvas.view->hitHudAt(137, 30, index), 0);
    QCOMPARE(canvas.view->hitHudAt(170, 63, index), 0);
    // There is no paint between the switch and the check, so the hit test has to look at the
    // switch itself and not at what was last drawn.
    canvas.states()->setShowLegend(false);
    QCOMPARE(canvas.view->hitHudAt(170, 30, index), 0);
    canvas.close();
}

void TestAlerts::legendOwnsItsEntries()
{
    auto *legend = new SHUDisplayObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 9, 23, QString());
    auto *entry = new SHUDisplayDataComponent;
    auto *symbol = new SShapeObject(QStringLiteral("s"), nullptr, 0, 7, Qt::red);
    entry->setSymbol(symbol);
    // Setting a null symbol is ignored: the entry keeps the one it has, which the last check of
    // this test needs.
    entry->setSymbol(nullptr);
    QVERIFY(entry->hasSymbol());
    legend->addComponent(entry);
    // Adding the same entry twice keeps one. Two would make the legend delete it twice.
    legend->addComponent(entry);
    QCOMPARE(legend->components().size(), 1);
    QPointer<SHUDisplayDataComponent> keptEntry(entry);
    QPointer<S3DObject> keptSymbol(symbol);
    // Deleting the legend takes the entry along, and the entry its symbol, so callers must not
    // delete either once they are handed over. No scene or canvas is involved.
    delete legend;
    QVERIFY(!keptEntry);
    QVERIFY(!keptSymbol);
}

void TestAlerts::legendDrawsBoxAndSymbols()
{
    LegendCanvas canvas;
    if (!canvas.openWithLegend())
        KELIO_SKIP_WITHOUT_GL();
    canvas.addEntry(QStringLiteral("abcd"));
    // The symbol is set before the first paint, and the entry takes it over.
    canvas.legend->components().constFirst()->setSymbol(
        new SShapeObject(QStringLiteral("s"), nullptr, 0, 7, Qt::red));
    canvas.paint();
    const QImage image = canvas.view->grabFramebuffer();
    // The 150 x 45 box hangs from (180, 20); its symbol column is 15% in
    // and its only row 1.55 title rows down.
    const QColor outside = image.pixelColor(10, 190);
    const QColor body = image.pixelColor(150, 55);
    const QColor symbol = image.pixelColor(52, 55);
    QVERIFY2(body != outside, qPrintable(body.name()));
    // Limits instead of pure red leave room for blending and smoothing when the symbol is drawn.
    QVERIFY2(symbol.red() > 200 && symbol.green() < 80 && symbol.blue() < 80, qPrintable(symbol.name()));
    // Same height as the row but left of the box's edge at 30, so the box must not spill over
    // there.
    QCOMPARE(image.pixelColor(10, 55), outside);
    // The title and the label go through the view's label queue.
    QStringList texts;
    // Text is checked by the labels queued in the last paint and not by pixels, which would depend
    // on the font.
    for (const SQueuedLabel &label : canvas.view->paintedLabels())
        texts.append(label.text);
    QVERIFY2(texts.contains(QStringLiteral("Legend")) && texts.contains(QStringLiteral("abcd")),
             qPrintable(texts.join(u'|')));
    canvas.close();
}

// Supplies main with an application object, which the widgets need. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
