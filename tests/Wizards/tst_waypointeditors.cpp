// The waypoint table and the two editors that embed it: the weather pattern
// editor (values, mobility, ".weather" import and overwrite, Cancel) and the
// Mobility Waypoint Editor (owners, pending edits, Apply, Cancel), driven
// offscreen through the box and file-dialog seams.

#include "../support/TestSupport.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SHierarchyViews.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SWaypointTableWidget.h"
#include "Wizards/STimeWidgetWiz.h"
#include "Wizards/SWaypointWizard.h"
#include "Wizards/SWeatherWizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <list>

namespace {

// The macro is joined to the literal at compile time, so it must itself be a string literal. The
// trailing slash lets tests append a bare file name.
const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/waypointeditors/");

// A split view stand-in that counts its repaints.
class CountingViews : public QWidget, public SHierarchyViews
{
public:
    // Counts calls to updateViews(). waypointEditorApplyAndCancel() expects 0 after an Apply
    // without edits and 1 after an Apply that writes three owners.
    int repaints = 0;
    void setAutoRefresh(bool) override {}
    void updateViews() override { ++repaints; }
    void slotSetViewRefreshTime(int) override {}
    void removeMainViewTransientObjects() override {}
};

// The views of every loaded scenario's root: a scenario marks itself
// modified only while its root has views.
std::list<CountingViews> &loadedViews()
{
    // Scenarios keep raw pointers to these widgets, so the container must not move its elements
    // when it grows. A std::list guarantees that, and it can hold a QWidget, which can be neither
    // copied nor moved.
    static std::list<CountingViews> views;
    return views;
}

// Loads a scenario as the program does; the error log lines it wrote.
S3DVisualizerScenario *loadScenario(const QString &config, QStringList *log = nullptr)
{
    // The load result is held back until the end, so that the working directory is restored and
    // the log lines are handed over even when loading fails. The caller then gets null and has to
    // check it.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The GUI log runs on across loads. Remembering its length first lets mid(start) return just
    // the lines this load added.
    const qsizetype start = gui->errorLogMessages().size();
    // Relative file names opened during the load resolve against the config's own folder. The old
    // directory is put back straight after, since the setting applies to the whole process.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QFileInfo(config).absolutePath());
    const bool loaded = SFileIOHandler::instance()->loadScenario(config, scenario);
    QDir::setCurrent(saved);
    if (log)
        *log = gui->errorLogMessages().mid(start);
    scenario->setFileName(config);
    // A view is added only where the root has none. Without one, the isModified() checks in the
    // tests would stay false whatever was edited.
    if (scenario->rootHierarchy() && !scenario->rootHierarchy()->splitView())
        scenario->rootHierarchy()->setSplitView(&loadedViews().emplace_back());
    // Done last, so that a later isModified() reports what the test did and not what loading or
    // the set-up above did.
    scenario->setModified(false);
    return loaded ? scenario : nullptr;
}

// Points into the stage directory, which initTestCase() also exports as KELIO_HOME.
QString demoConfig()
{
    return KelioTest::stageDir() + QStringLiteral("/scenarios/weather-demo/weather-demo.config");
}

// The cast gives null for an id that is not found or that belongs to something other than an
// SNode3D. Tests use the result directly, so the ids they pass must exist in the loaded scenario.
SNode3D *deviceNamed(S3DVisualizerScenario *scenario, int id)
{
    return qobject_cast<SNode3D *>(scenario->getNodeById(id));
}

// "row:column" of every stored error of the shown set, in key order.
QString errorCells(SWaypointTableWidget *table)
{
    // Rows are walked before columns, so errors in cells 1:1 and 2:3 read "1:1 2:3". A table
    // without errors gives an empty string, which the tests compare against directly.
    QStringList cells;
    for (int r = 0; r < table->tableWidget()->rowCount(); ++r)
        for (int c = 0; c < 7; ++c)
            if (!table->isCellValid(r, c))
                cells.append(QStringLiteral("%1:%2").arg(r).arg(c));
    return cells.join(QLatin1Char(' '));
}

QString cellText(SWaypointTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->tableWidget()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Answers the Import/Overwrite/Cancel question by the text of a button.
void answerQuestionWith(const QString &text, QStringList *asked = nullptr)
{
    // The responder outlives this call, so the text is captured by value. The asked list is
    // captured as a pointer and must live until the responder is replaced, which cleanup() does
    // after each test.
    SMessageBox::setResponder([text, asked](QMessageBox &box) {
        if (asked)
            asked->append(box.text());
        for (QAbstractButton *button : box.buttons())
            if (button->text() == text) {
                // The click makes the choice on the box itself. The -1 returned afterwards is no
                // standard button code, unlike the Ok below.
                button->click();
                return -1;
            }
        // A box that has no button with this text is answered with Ok, so an unrelated message box
        // does not stop the test.
        return int(QMessageBox::Ok);
    });
}


} // namespace

// Qt Test calls the private slots in the order declared here. initTestCase() runs once at the
// start and cleanup() after each test function, or after each data row when a matching _data()
// slot supplies rows. Every test loads its own scenario, so none relies on what an earlier one
// left behind.
class TestWaypointEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void demoLoadsWithEmptyLog();
    void tableChecks_data();
    void tableChecks();
    void errorLabelFollowsHoverThenFirst();
    void deletingRows_data();
    void deletingRows();
    void deletingManyRows();
    void timeCellFollowsTyping();
    void addingRows();
    void latitudeLongitudeHeadersAndTimes();
    void waypointEditorOwnersAndSelection();
    void waypointEditorApplyAndCancel();
    void weatherEditorValuesAndMobility();
    void weatherEditorSkipsUnlistedPatterns();
    void weatherImportReadsGoodLinesOnly();
    void weatherImportOverwriteAndCancel_data();
    void weatherImportOverwriteAndCancel();
    void weatherImportNothingValid();
    void savedTimesKeepEveryDigit();
};

void TestWaypointEditors::initTestCase()
{
    // Static, so that the temporary home outlasts this function and stays in place for all tests.
    // It is set up first, ahead of the catalogue and the application object.
    static KelioTest::TemporaryHome home;
    KelioTest::loadCatalogueWithoutSimulator();
    // The environment variable is set before the application object is first asked for here, so
    // code that reads it from then on sees the stage directory.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
}

void TestWaypointEditors::cleanup()
{
    // Runners and answerers capture local variables of the test by reference. Qt Test calls
    // cleanup() even when a check has made the test return early, so no hook is left pointing at a
    // dead stack frame.
    SWaypointWizard::setRunner({});
    SWeatherWizard::setRunner({});
    SMessageBox::setResponder({});
    BUFDialogSeam::setAnswerer({});
    // Scenarios are closed before the views are cleared, because their root hierarchies still hold
    // raw pointers to those widgets. Clearing here also means no widget is left for static
    // destruction, after the QApplication has gone.
    KelioTest::closeAll();
    loadedViews().clear();
}

void TestWaypointEditors::demoLoadsWithEmptyLog()
{
    QStringList log;
    S3DVisualizerScenario *scenario = loadScenario(demoConfig(), &log);
    QVERIFY(scenario);
    QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(scenario->weatherPatterns().size(), qsizetype(2));
    SWeather3D *nested = scenario->weatherPatterns().at(1);
    // The second pattern has to sit in a hierarchy below the root, so tests that use it also cover
    // patterns outside the top level.
    QVERIFY(nested->hierarchy() && nested->hierarchy() != scenario->rootHierarchy());
    QCOMPARE(scenario->weatherPatterns().at(0)->waypoints().size(), qsizetype(2));
    QCOMPARE(deviceNamed(scenario, 1)->waypoints().size(), qsizetype(2));
    // The time is kept as text, with its unit stored separately. The device has two waypoints, yet
    // its table shows three rows, because row 0 is the device's present state.
    QCOMPARE(deviceNamed(scenario, 1)->waypoints().at(1)->timeText(), QStringLiteral("45500"));
}

void TestWaypointEditors::tableChecks_data()
{
    // Edits to device 1 of the demo (rows: present state, 30 S, 45500 MS),
    // each "row,column,text"; the marked cells and whether Apply is on.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<bool>("apply");
    QTest::newRow("later time") << QStringList{"2,1,50 seconds"} << "" << true;
    QTest::newRow("earlier time") << QStringList{"2,1,20 seconds"} << "2:1" << false;
    // 30000 ms equals the 30 s of row 1, so this row pins two rules: times are compared across
    // units, and each must be strictly later than the one before.
    QTest::newRow("equal time in another unit") << QStringList{"2,1,30000 milli-seconds"} << "2:1" << false;
    QTest::newRow("zero after the first row") << QStringList{"1,1,0 seconds"} << "1:1" << false;
    // 7 s is valid, then 5 s in row 2 is marked for being earlier. Lowering row 1 to 4 s must
    // clear that mark although row 2 itself is not touched again.
    QTest::newRow("fixing the row before") << QStringList{"1,1,7 seconds", "2,1,5 seconds", "1,1,4 seconds"} << ""
                                           << true;
    // Row 1 is edited, but the mark belongs on row 2: its 45500 ms now come before 50 s. An error
    // sits on the later row of a pair.
    QTest::newRow("breaking the row after") << QStringList{"1,1,50 seconds"} << "2:1" << false;
    QTest::newRow("x outside the terrain") << QStringList{"1,2,5000"} << "1:2" << false;
    QTest::newRow("x below zero") << QStringList{"1,2,-5"} << "1:2" << false;
    QTest::newRow("y inside") << QStringList{"1,3,1999.5"} << "" << true;
    QTest::newRow("outside, then deleted by a valid value") << QStringList{"1,3,-1", "1,3,10"} << "" << true;
    // Text that is not a number counts as no error in the azimuth column. The cell falls back to
    // "0", which the last check of tableChecks() looks for.
    QTest::newRow("azimuth not a number") << QStringList{"1,5,abc"} << "" << true;
}

void TestWaypointEditors::tableChecks()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, marked);
    QFETCH(bool, apply);
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SNode3D *device = deviceNamed(scenario, 1);
    // Waypoint 0 is shown in table row 1, the row most of the edits change, since row 0 holds the
    // present state.
    const SVector3 before = device->waypoints().at(0)->absolutePosition();
    SWaypointTableWidget table;
    table.appendOwner(device);
    table.showOwner(0);
    QCOMPARE(table.tableWidget()->rowCount(), 3);
    // The spies start after showOwner(), so signals sent while the table was being filled do not
    // count. What they record comes from the edits.
    QSignalSpy applySpy(&table, &SWaypointTableWidget::applyButtonEnabled);
    QSignalSpy listSpy(&table, &SWaypointTableWidget::listWidgetEnabled);
    for (const QString &edit : edits) {
        // Splitting at commas gives row, column and text, so an edit's text cannot itself contain
        // a comma.
        const QStringList parts = edit.split(QLatin1Char(','));
        table.tableWidget()->item(parts.at(0).toInt(), parts.at(1).toInt())->setText(parts.at(2));
    }
    QCOMPARE(errorCells(&table), marked);
    QVERIFY(!applySpy.isEmpty());
    QCOMPARE(applySpy.last().at(0).toBool(), apply);
    // The owner list is enabled and disabled together with Apply, so a user cannot leave an owner
    // while one of its cells is marked.
    QCOMPARE(listSpy.last().at(0).toBool(), apply);
    QCOMPARE(table.addButton()->isEnabled(), apply);
    // A refused position leaves the waypoint where it was.
    table.applyWaypoints();
    if (!apply)
        QCOMPARE(device->waypoints().at(0)->absolutePosition().x, before.x);
    // This check bears on the azimuth row alone, where "abc" must have been replaced by "0".
    QCOMPARE(cellText(&table, 1, 5), edits.first().startsWith(QLatin1String("1,5")) ? QStringLiteral("0")
                                                                                      : cellText(&table, 1, 5));
}

void TestWaypointEditors::errorLabelFollowsHoverThenFirst()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SWaypointTableWidget table;
    table.appendOwner(deviceNamed(scenario, 1));
    table.showOwner(0);
    QSignalSpy label(&table, &SWaypointTableWidget::errorMsgChanged);
    // The error further down is made first and the one in row 1 second. The label must then show
    // row 1's message.
    table.tableWidget()->item(2, 3)->setText(QStringLiteral("-7"));
    table.tableWidget()->item(1, 1)->setText(QStringLiteral("0 seconds"));
    // A message is built from the row number, the column's header and the reason, so cell 1:1
    // gives "Waypoint 1 Simulation Time : " followed by the time order text.
    const QString time = QStringLiteral("Waypoint 1 Simulation Time : ") + SWaypointTableWidget::timeOrderMessage();
    const QString outside = QStringLiteral("Waypoint 2 Y : ") + SWaypointTableWidget::outsideBoundsMessage();
    QCOMPARE(label.last().at(0).toString(), time);
    // Calling the slot directly stands for the mouse entering the cell, so the test needs no
    // pointer movement.
    table.slotCellEntered(2, 3);
    QCOMPARE(label.last().at(0).toString(), outside);
    // A cell without an error keeps the one shown while it stands...
    table.slotCellEntered(0, 0);
    QCOMPARE(label.last().at(0).toString(), outside);
    // ...and shows the first by row and column once it has gone.
    table.tableWidget()->item(2, 3)->setText(QStringLiteral("10"));
    table.slotCellEntered(0, 0);
    QCOMPARE(label.last().at(0).toString(), time);
    // 1 s lies between the 0 s of row 0 and the 45500 ms of row 2, so the last error goes. The
    // label is cleared by a signal that carries an empty string.
    table.tableWidget()->item(1, 1)->setText(QStringLiteral("1 seconds"));
    QCOMPARE(label.last().at(0).toString(), QString());
}

void TestWaypointEditors::deletingRows_data()
{
    QTest::addColumn<bool>("pattern");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QStringList>("left");
    // Device 1: 0 (kept), 30 S, 45500 MS. Pattern 0: 60 S, 90500 MS.
    QTest::newRow("device keeps its present row") << false << 1 << QStringList{"0 seconds"};
    // A pattern has no present-state row, so its table holds nothing but waypoints. Selecting all
    // of them empties it without a warning.
    QTest::newRow("a pattern's first row is a waypoint") << true << 0 << QStringList{};
}

void TestWaypointEditors::deletingRows()
{
    QFETCH(bool, pattern);
    QFETCH(int, warnings);
    QFETCH(QStringList, left);
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    // Collects the message boxes shown while it is in scope, so it is created before the table can
    // raise one.
    KelioTest::BoxRecorder boxes;
    SWaypointTableWidget table;
    if (pattern)
        table.appendOwner(scenario->weatherPatterns().at(0));
    else
        table.appendOwner(deviceNamed(scenario, 1));
    table.showOwner(0);
    QTableWidget *view = table.tableWidget();
    // An error in a deleted row goes with it.
    view->item(view->rowCount() - 1, 1)->setText(QStringLiteral("0 seconds"));
    QVERIFY(table.hasErrors());
    // Selects all rows over the full seven columns, including row 0. For a device, that row must
    // be refused while the others still go.
    view->setRangeSelected(QTableWidgetSelectionRange(0, 0, view->rowCount() - 1, 6), true);
    QSignalSpy applySpy(&table, &SWaypointTableWidget::applyButtonEnabled);
    table.slotOnRemoveWaypointClicked();
    QCOMPARE(boxes.boxes().size(), warnings);
    if (warnings)
        QCOMPARE(boxes.boxes().first().text,
                 QStringLiteral("Waypoint with 0 simulation time specifies the initial node's position.\n So it can't "
                                "be deleted."));
    QStringList shown;
    for (int r = 0; r < view->rowCount(); ++r) {
        // The ID column must be renumbered from 0 after a deletion, without gaps.
        QCOMPARE(cellText(&table, r, 0), QString::number(r));
        shown.append(cellText(&table, r, 1));
    }
    QCOMPARE(shown, left);
    QVERIFY(!table.hasErrors());
    QVERIFY(applySpy.last().at(0).toBool());
    // The remove button follows the row count: it stays on for a device, whose present row
    // remains, and goes off once a pattern's table is empty.
    QCOMPARE(table.removeButton()->isEnabled(), !left.isEmpty());
}

void TestWaypointEditors::deletingManyRows()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    KelioTest::BoxRecorder boxes;
    SWeather3D *pattern = scenario->weatherPatterns().at(0);
    pattern->removeAllWaypoints();
    // Gives the pattern 40 waypoints at 1 to 40. No unit is set, and the check below expects the
    // table to show them as seconds.
    for (int w = 0; w < 40; ++w) {
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(pattern->hierarchy());
        pattern->addWaypoint(waypoint);
        waypoint->setTimeText(QString::number(w + 1));
    }
    SWaypointTableWidget table;
    table.appendOwner(pattern);
    table.showOwner(0);
    QTableWidget *view = table.tableWidget();
    // Errors in a kept row move up with it; those of deleted rows go.
    view->item(10, 1)->setText(QStringLiteral("1 seconds"));
    view->item(39, 1)->setText(QStringLiteral("1 seconds"));
    QCOMPARE(errorCells(&table), QStringLiteral("10:1 39:1"));
    // Selects the 20 odd rows as separate ranges. Rows shift up as others are removed, so an index
    // that is not adjusted would take out a neighbour.
    for (int r = 1; r < 40; r += 2)
        view->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, 6), true);
    table.slotOnRemoveWaypointClicked();
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(view->rowCount(), 20);
    for (int r = 0; r < 20; ++r) {
        QCOMPARE(cellText(&table, r, 0), QString::number(r));
        // New row r was row 2r, whose time was 2r + 1: new row 3 was row 6 and shows 7 seconds.
        // Row 5 is left out because it was row 10, whose time was changed above.
        if (r != 5)
            QCOMPARE(cellText(&table, r, 1), QStringLiteral("%1 seconds").arg(2 * r + 1));
    }
    // The mark of row 10 has moved to row 5 with its row, and the mark of row 39 has gone with the
    // deleted one.
    QCOMPARE(errorCells(&table), QStringLiteral("5:1"));
}

void TestWaypointEditors::timeCellFollowsTyping()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SWaypointTableWidget table;
    table.appendOwner(deviceNamed(scenario, 1));
    table.showOwner(0);
    table.show();
    QTableWidget *view = table.tableWidget();
    view->setCurrentCell(2, 1);
    // Opens the cell's editor as a user would. The editor widget is created as a descendant of the
    // view, which is why findChild() can reach it.
    view->editItem(view->item(2, 1));
    auto *editor = view->findChild<STimeWidgetWiz *>();
    QVERIFY(editor);
    QCOMPARE(editor->numberField()->text(), QStringLiteral("45500"));
    QCOMPARE(editor->unitText(), QStringLiteral("milli-seconds"));
    editor->numberField()->clear();
    // 1 ms is earlier than the 30 s of row 1, so the cell is marked while the editor is still
    // open. The table takes each keystroke and does not wait for the editor to close.
    QTest::keyClicks(editor->numberField(), QStringLiteral("1"));
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("1 milli-seconds"));
    QCOMPARE(errorCells(&table), QStringLiteral("2:1"));
    // A half-typed number must survive. If the cell's new value were written back into the field,
    // the trailing dot could be lost and the next digit would give 125 instead of 12.5.
    QTest::keyClicks(editor->numberField(), QStringLiteral("2."));
    QCOMPARE(editor->numberField()->text(), QStringLiteral("12."));
    QTest::keyClicks(editor->numberField(), QStringLiteral("5"));
    // Position 4 is the end of "12.5". A field whose text was set again on each change could move
    // the cursor and spoil further typing.
    QCOMPARE(editor->numberField()->cursorPosition(), 4);
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("12.5 milli-seconds"));
    // A unit chosen from the list follows too; days are offered.
    const int hours = editor->unitSelector()->findText(QStringLiteral("hours"));
    QVERIFY(editor->unitSelector()->findText(QStringLiteral("days")) >= 0);
    editor->unitSelector()->setCurrentIndex(hours);
    // QComboBox sends activated() only when a user picks an entry. Setting the index from code
    // does not, so the signal is sent by hand.
    emit editor->unitSelector()->activated(hours);
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("12.5 hours"));
    // 12.5 hours are 45000 s, well after the 30 s of row 1, so the unit change alone removes the
    // error.
    QCOMPARE(errorCells(&table), QString());
}

void TestWaypointEditors::addingRows()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SWeather3D *pattern = scenario->weatherPatterns().at(1);
    pattern->removeAllWaypoints();
    SWaypointTableWidget table;
    table.appendOwner(pattern);
    table.showOwner(0);
    QCOMPARE(table.tableWidget()->rowCount(), 0);
    table.slotOnAddWaypointClicked();
    // With no row to count on from, a new waypoint starts at 1 second.
    QCOMPARE(cellText(&table, 0, 1), QStringLiteral("1 seconds"));
    table.tableWidget()->item(0, 1)->setText(QStringLiteral("2.5 milli-seconds"));
    table.slotOnAddWaypointClicked();
    // A new row takes the time of the last one plus one in that row's own unit, so 2.5 ms is
    // followed by 3.5 ms and not by a second more.
    QCOMPARE(cellText(&table, 1, 1), QStringLiteral("3.5 milli-seconds"));
    // A large time grows by one without losing digits.
    table.tableWidget()->item(1, 1)->setText(QStringLiteral("1234567 milli-seconds"));
    table.slotOnAddWaypointClicked();
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("1234568 milli-seconds"));
    // No add while an error stands.
    table.tableWidget()->item(2, 1)->setText(QStringLiteral("1 milli-seconds"));
    table.slotOnAddWaypointClicked();
    QCOMPARE(table.tableWidget()->rowCount(), 3);
    // 2000 s are 2000000 ms, later than the 1234567 ms of row 1, so the error is gone and the rows
    // can be applied.
    table.tableWidget()->item(2, 1)->setText(QStringLiteral("2000 seconds"));
    // Edits in the table stay pending there. The scenario counts as modified only once
    // applyWaypoints() has written them.
    QVERIFY(!scenario->isModified());
    table.applyWaypoints();
    QVERIFY(scenario->isModified());
    QCOMPARE(pattern->waypoints().size(), qsizetype(3));
    QCOMPARE(pattern->waypoints().at(1)->timeText(), QStringLiteral("1234567"));
    // The table shows the unit's full name, while the waypoint stores the short code, so "1234567
    // milli-seconds" is split into "1234567" and "MS".
    QCOMPARE(pattern->waypoints().at(1)->timeUnit(), QStringLiteral("MS"));
    // A pattern's waypoints take their z from the pattern's height and not from a value in the
    // table.
    QCOMPARE(pattern->waypoints().at(2)->absolutePosition().z, pattern->height());
}

void TestWaypointEditors::latitudeLongitudeHeadersAndTimes()
{
    QStringList log;
    S3DVisualizerScenario *scenario = loadScenario(kFixtures + QStringLiteral("latlon.config"), &log);
    QVERIFY(scenario);
    SWaypointTableWidget table;
    // The headers are read before any owner is appended, so the table has to choose between
    // coordinate names when it is built.
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers.append(table.tableWidget()->horizontalHeaderItem(c)->text());
    QCOMPARE(headers, (QStringList{"ID", "Simulation Time", "Latitude", "Longitude", "Altitude", "Azimuth",
                                   "Elevation"}));
    table.appendOwner(deviceNamed(scenario, 1));
    table.appendOwner(deviceNamed(scenario, 2));
    table.showOwner(0);
    // Eleven digits exceed both a 32-bit integer and six-digit formatting, so the text survives
    // only if neither is used on the way.
    QCOMPARE(cellText(&table, 1, 1), QStringLiteral("12345678901 seconds"));
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("12345678902.5 seconds"));
    // Only the first digits are compared, which leaves room for rounding in the coordinate's later
    // decimals.
    QCOMPARE(cellText(&table, 1, 2).left(4), QStringLiteral("34.6"));
    table.showOwner(1);
    // Lower-case letters from the file read as their unit; days stay days.
    QCOMPARE(cellText(&table, 1, 1), QStringLiteral("0.1234567891 milli-seconds"));
    QVERIFY(!table.hasErrors());
}

void TestWaypointEditors::waypointEditorOwnersAndSelection()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SNode3D *device2 = deviceNamed(scenario, 2);
    struct Seen
    {
        QStringList list;
        // A list widget reports -1 when no row is current. Starting at -2 tells "nothing selected"
        // apart from "the runner did not run".
        int row = -2;
        bool zHidden = false;
        QString owner;
    };
    Seen seen;
    // The runner gets the editor in place of a user and returns the dialog result. Each braced
    // block below builds and destroys one editor, and seen is reset on each run so that no value
    // carries over.
    SWaypointWizard::setRunner([&seen](SWaypointWizard *editor) {
        seen = Seen();
        for (int i = 0; i < editor->listWidget()->count(); ++i)
            seen.list.append(editor->listWidget()->item(i)->text());
        seen.row = editor->listWidget()->currentRow();
        seen.zHidden = editor->waypointTable()->tableWidget()->isColumnHidden(4);
        seen.owner = editor->waypointTable()->idLabel()->text();
        return int(QDialog::Rejected);
    });
    // Devices come first in id order, then the patterns, which are numbered from 0. With four
    // devices, pattern 1 is therefore in row 5.
    const QStringList names{deviceNamed(scenario, 1)->name(), device2->name(), deviceNamed(scenario, 3)->name(),
                            deviceNamed(scenario, 4)->name(), "Weather0", "Weather1"};
    { SWaypointWizard editor(device2->waypoints().at(0), nullptr); }
    // The editor was opened on a waypoint of device 2, so the row of the owning device must be
    // selected, not the first one.
    QCOMPARE(seen.list, names);
    QCOMPARE(seen.row, 1);
    QVERIFY(!seen.zHidden);
    QCOMPARE(seen.owner, QStringLiteral("<b>") + device2->name() + QStringLiteral("</b>"));
    { SWaypointWizard editor(nullptr, nullptr); }
    QCOMPARE(seen.row, 0);
    SAbstractComponent *link = scenario->links().isEmpty() ? nullptr : scenario->links().first();
    QVERIFY(link);
    { SWaypointWizard editor(link, nullptr); }
    // A link owns no waypoints, so no row is selected. That differs from opening with null, which
    // falls back to row 0.
    QCOMPARE(seen.row, -1);
    { SWaypointWizard editor(scenario->weatherPatterns().at(1), nullptr); }
    QCOMPARE(seen.row, 5);
    // Patterns hide the Z column, since their height applies to all of their waypoints.
    QVERIFY(seen.zHidden);
}

void TestWaypointEditors::waypointEditorApplyAndCancel()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SNode3D *device1 = deviceNamed(scenario, 1);
    SNode3D *device2 = deviceNamed(scenario, 2);
    SWeather3D *storm = scenario->weatherPatterns().at(0);
    const SVector3 position1 = device1->absolutePosition();
    const SVector3 position2 = device2->absolutePosition();
    // Raw pointers are kept to compare identity: an Apply without edits must leave the same
    // waypoint objects in place, not equal copies.
    const QList<SWayPoint *> original{device1->waypoints().at(0), device1->waypoints().at(1), storm->waypoints().at(0)};
    CountingViews &views = *dynamic_cast<CountingViews *>(scenario->rootHierarchy()->splitView());

    // Looking at every owner, then Apply: nothing changes.
    SWaypointWizard::setRunner([](SWaypointWizard *editor) {
        for (int i = 0; i < editor->listWidget()->count(); ++i)
            editor->slotOnListItemSelected(editor->listWidget()->item(i));
        // Apply and OK are both used, so neither may rewrite an owner that was only looked at.
        editor->slotOnApplyClicked();
        editor->okButton()->click();
        return int(QDialog::Accepted);
    });
    { SWaypointWizard editor(nullptr, nullptr); }
    QVERIFY(!scenario->isModified());
    QCOMPARE(device1->waypoints().at(0).data(), original.at(0));
    QCOMPARE(storm->waypoints().at(0).data(), original.at(2));
    QCOMPARE(views.repaints, 0);

    // Edits on two owners, then Cancel: nothing changes.
    SWaypointWizard::setRunner([](SWaypointWizard *editor) {
        // Table row 1 is the first waypoint of device 1, as row 0 is the device itself. List item
        // 4 below is Weather0, after the four devices.
        editor->waypointTable()->tableWidget()->item(1, 2)->setText(QStringLiteral("700"));
        editor->slotOnListItemSelected(editor->listWidget()->item(4));
        editor->waypointTable()->slotOnAddWaypointClicked();
        editor->cancelButton()->click();
        return int(QDialog::Rejected);
    });
    { SWaypointWizard editor(nullptr, nullptr); }
    QVERIFY(!scenario->isModified());
    QCOMPARE(device1->waypoints().size(), qsizetype(2));
    QCOMPARE(storm->waypoints().size(), qsizetype(2));

    // Pending edits survive switching rows and are written by one Apply.
    bool applyKept = false;
    SWaypointWizard::setRunner([&applyKept](SWaypointWizard *editor) {
        editor->waypointTable()->tableWidget()->item(1, 2)->setText(QStringLiteral("700"));
        editor->slotOnListItemSelected(editor->listWidget()->item(1));
        // Row 0 is the present state, so this edit turns device 2 itself and not one of its
        // waypoints.
        editor->waypointTable()->tableWidget()->item(0, 5)->setText(QStringLiteral("45"));
        editor->slotOnListItemSelected(editor->listWidget()->item(4));
        editor->waypointTable()->slotOnAddWaypointClicked();
        // Read before Apply is pressed: switching owners twice must leave the button on while
        // edits are waiting.
        applyKept = editor->applyButton()->isEnabled();
        editor->slotOnApplyClicked();
        return int(QDialog::Accepted);
    });
    { SWaypointWizard editor(nullptr, nullptr); }
    QVERIFY(applyKept);
    QVERIFY(scenario->isModified());
    // Three owners are written by one Apply, yet the view is repainted once. The count has run
    // since the start of the test, so the cancelled editor must not have repainted either.
    QCOMPARE(views.repaints, 1);
    // Device 1 had only a waypoint edited: it stays where it was.
    QCOMPARE(device1->absolutePosition().x, position1.x);
    QCOMPARE(device1->waypoints().at(0)->absolutePosition().x, 700.0);
    QCOMPARE(device1->waypoints().at(1)->timeText(), QStringLiteral("45500"));
    // Device 2's present row turned it, in place.
    QCOMPARE(device2->azimuth(), 45.0);
    QCOMPARE(device2->absolutePosition().x, position2.x);
    QCOMPARE(device2->absolutePosition().y, position2.y);
    QCOMPARE(storm->waypoints().size(), qsizetype(3));
    // The last storm waypoint is at 90500 ms, and the added one follows at 90500 + 1 in the same
    // unit.
    QCOMPARE(storm->waypoints().at(2)->timeText(), QStringLiteral("90501"));
}

void TestWaypointEditors::weatherEditorValuesAndMobility()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SWeather3D *storm = scenario->weatherPatterns().at(0);
    SWeather3D *fog = scenario->weatherPatterns().at(1);
    // Eight significant digits: a field that showed 1234.57 would have Apply write the rounded
    // value back. The call must also leave the modified flag alone, as the check after the first
    // editor expects false.
    storm->changeHeight(1234.5678);

    // Showing is not an edit: the values show whole, Apply changes nothing.
    QString shownHeight;
    QString fileShown;
    SWeatherWizard::setRunner([&](SWeatherWizard *editor) {
        shownHeight = editor->heightLineEdit()->text();
        fileShown = editor->fileLineEdit()->text();
        // Switching to the other pattern before Apply puts the values through the fields once
        // more, which must not count as an edit.
        editor->slotOnWeatherListItemClicked(editor->listWidget()->item(1));
        editor->slotOnApplyClicked();
        return int(QDialog::Accepted);
    });
    { SWeatherWizard editor(nullptr, QStringLiteral("Weather0")); }
    QCOMPARE(shownHeight, QStringLiteral("1234.5678"));
    // chopped(7) cuts the seven characters of ".config", so the suggested weather file sits beside
    // the config under the same base name.
    QCOMPARE(fileShown, demoConfig().chopped(7) + QStringLiteral(".weather"));
    QCOMPARE(storm->height(), 1234.5678);
    QVERIFY(!scenario->isModified());

    // The canvas passes a pattern's name: that pattern is shown.
    SWeather3D *shown = nullptr;
    SWeatherWizard::setRunner([&shown](SWeatherWizard *editor) {
        shown = editor->currentPattern();
        return int(QDialog::Rejected);
    });
    { SWeatherWizard editor(nullptr, fog->name()); }
    QCOMPARE(shown, fog);

    // Height raised, polarization and an emptied intensity field, two
    // waypoints added; OK writes them.
    const double waypointX = storm->waypoints().at(0)->absolutePosition().x;
    SWeatherWizard::setRunner([](SWeatherWizard *editor) {
        editor->heightLineEdit()->setText(QStringLiteral("2500"));
        // An emptied field means no change: the intensity must still be 0.6 after OK, not 0.
        editor->intensityLineEdit()->setText(QString());
        editor->findChild<QComboBox *>(QStringLiteral("polarizationComboBox"))->setCurrentIndex(1);
        editor->waypointTable()->slotOnAddWaypointClicked();
        editor->waypointTable()->slotOnAddWaypointClicked();
        editor->okButton()->click();
        return int(QDialog::Accepted);
    });
    { SWeatherWizard editor(nullptr, QStringLiteral("Weather0")); }
    QVERIFY(scenario->isModified());
    QCOMPARE(storm->height(), 2500.0);
    QCOMPARE(storm->intensity(), 0.6);
    QCOMPARE(storm->polarization(), QStringLiteral("VERTICAL"));
    QCOMPARE(storm->waypoints().size(), qsizetype(4));
    QCOMPARE(storm->waypoints().at(0)->absolutePosition().x, waypointX);
    // The new height reaches the two waypoints that were there before as well as the two just
    // added.
    for (const QPointer<SWayPoint> &waypoint : storm->waypoints())
        QCOMPARE(waypoint->absolutePosition().z, 2500.0);

    // Mobility cleared, OK: no waypoints; the next opening shows it cleared.
    scenario->setModified(false);
    bool checked = true;
    SWeatherWizard::setRunner([&checked](SWeatherWizard *editor) {
        checked = editor->findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked();
        editor->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(false);
        editor->okButton()->click();
        return int(QDialog::Accepted);
    });
    { SWeatherWizard editor(nullptr, QStringLiteral("Weather0")); }
    QVERIFY(checked);
    QVERIFY(storm->waypoints().isEmpty());
    QVERIFY(scenario->isModified());
    { SWeatherWizard editor(nullptr, QStringLiteral("Weather0")); }
    QVERIFY(!checked);
}

void TestWaypointEditors::weatherEditorSkipsUnlistedPatterns()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    SWeather3D *hidden = scenario->weatherPatterns().at(0);
    SWeather3D *fog = scenario->weatherPatterns().at(1);
    // A pattern with id -1 is left out of the editor's list but stays in the scenario, so list
    // rows and weatherPatterns() indexes no longer match.
    hidden->setId(-1);
    const double hiddenHeight = hidden->height();
    QStringList listed;
    SWeatherWizard::setRunner([&listed](SWeatherWizard *editor) {
        for (int i = 0; i < editor->listWidget()->count(); ++i)
            listed.append(editor->listWidget()->item(i)->text());
        editor->slotOnWeatherListItemClicked(editor->listWidget()->item(0));
        editor->heightLineEdit()->setText(QStringLiteral("444"));
        editor->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(false);
        editor->okButton()->click();
        return int(QDialog::Accepted);
    });
    { SWeatherWizard editor(nullptr, QString()); }
    // Row 0 is the first listed pattern; the unlisted one shifts nothing.
    QCOMPARE(listed, QStringList{"Weather0"});
    QCOMPARE(fog->height(), 444.0);
    QVERIFY(fog->waypoints().isEmpty());
    QCOMPARE(hidden->height(), hiddenHeight);
    QCOMPARE(hidden->waypoints().size(), qsizetype(2));
}

void TestWaypointEditors::weatherImportReadsGoodLinesOnly()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    const QString file = kFixtures + QStringLiteral("mixed.weather");
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The bytes are passed in directly, so neither the dialog nor the question is involved. The
    // log messages quote the file name given beside them.
    const SWeatherWizard::ImportResult result = SWeatherWizard::importWeatherBytes(scenario, in.readAll(), file);
    QCOMPARE(result.created, 2);
    const auto skipped = [&file](int line) {
        return QStringLiteral("ERROR: Invalid line %1 in weather file \"%2\" skipped: ").arg(line).arg(file);
    };
    // Each of the twelve refused lines, 6 to 17, has a "skipped" entry, and four further entries
    // give a reason, which makes 16. The order counts, because the lists are compared by index.
    const QStringList expected{
        skipped(6), skipped(7), skipped(8), QStringLiteral("ERROR: Weather node having id 9 not found in the nodeList."),
        skipped(9), skipped(10), QStringLiteral("ERROR: Wrong Format of WEATHER-PATTERN line.  Missing \")\". "),
        skipped(11), QStringLiteral("Invalid weather pattern found with less than 3 points"), skipped(12),
        QStringLiteral("ERROR: Weather node having id 3 in the File %1 is outside the Terrain.").arg(file), skipped(13),
        skipped(14), skipped(15), skipped(16), skipped(17)};
    // The sizes must match before the loop, or at(i) could run past the end of the shorter log.
    QCOMPARE(result.log.size(), expected.size());
    // Only the beginnings are compared, because a "skipped" entry goes on after its colon.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(result.log.at(i).startsWith(expected.at(i)), qPrintable(result.log.at(i)));
    // The demo's largest number is 1: file numbers shift by 2.
    SWeather3D *first = scenario->weatherById(2);
    SWeather3D *second = scenario->weatherById(8);
    QVERIFY(first && second);
    QCOMPARE(scenario->weatherPatterns().size(), qsizetype(4));
    QStringList times;
    for (const QPointer<SWayPoint> &waypoint : first->waypoints())
        times.append(waypoint->timeText() + waypoint->timeUnit());
    QCOMPARE(times, (QStringList{"10S", "2.5MS", "3D"}));
    QCOMPARE(second->points().size(), qsizetype(4));
    QCOMPARE(second->polarization(), QStringLiteral("VERTICAL"));
    QCOMPARE(second->waypoints().size(), qsizetype(1));
    // The table shows the imported units as read; days stay days.
    SWaypointTableWidget table;
    table.appendOwner(first);
    table.showOwner(0);
    QCOMPARE(cellText(&table, 0, 1), QStringLiteral("10 seconds"));
    QCOMPARE(cellText(&table, 1, 1), QStringLiteral("2.5 milli-seconds"));
    QCOMPARE(cellText(&table, 2, 1), QStringLiteral("3 days"));
    // 2.5 ms in row 1 is earlier than the 10 s of row 0, and still no error is expected. Showing
    // an owner does not check the time order; editing a cell does.
    QVERIFY(!table.hasErrors());
}

void TestWaypointEditors::weatherImportOverwriteAndCancel_data()
{
    // "answer" is the button pressed in the import question, while "cancel" tells whether the
    // editor itself is then left by Cancel or by OK.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("listed");
    // The fixture adds three patterns to the demo's two, which makes five. "Overwrite" drops those
    // two and leaves three.
    QTest::newRow("import") << "Import" << false << QStringList{"Weather0", "Weather1", "Weather2", "Weather3",
                                                                "Weather4"};
    QTest::newRow("import, cancel") << "Import" << true << QStringList{"Weather0", "Weather1"};
    QTest::newRow("overwrite") << "Overwrite" << false << QStringList{"Weather0", "Weather1", "Weather2"};
    QTest::newRow("overwrite, cancel") << "Overwrite" << true << QStringList{"Weather0", "Weather1"};
    // The question is cancelled but the editor is closed with OK, so OK must have nothing to
    // write.
    QTest::newRow("question cancelled") << "Cancel" << false << QStringList{"Weather0", "Weather1"};
}

void TestWaypointEditors::weatherImportOverwriteAndCancel()
{
    QFETCH(QString, answer);
    QFETCH(bool, cancel);
    QFETCH(QStringList, listed);
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    // The copy holds guarded pointers, so a pattern deleted in between would read as null and
    // could not match by accident.
    const QList<QPointer<SWeather3D>> before = scenario->weatherPatterns();
    const QString file = kFixtures + QStringLiteral("three.weather");
    QStringList asked;
    answerQuestionWith(answer, &asked);
    BUFDialogSeam::Request request;
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &r) {
        request = r;
        BUFDialogSeam::Answer a;
        a.accepted = true;
        a.paths = QStringList{file};
        return a;
    });
    QStringList listedAfter;
    QString fileShown;
    int current = -1;
    SWeatherWizard::setRunner([&](SWeatherWizard *editor) {
        // The click runs the whole import before it returns: the file dialog is answered by the
        // answerer, the question by the responder. The list can be read right after.
        editor->browseButton()->click();
        for (int i = 0; i < editor->listWidget()->count(); ++i)
            listedAfter.append(editor->listWidget()->item(i)->text());
        current = editor->listWidget()->currentRow();
        fileShown = editor->fileLineEdit()->text();
        if (cancel)
            editor->cancelButton()->click();
        else
            editor->okButton()->click();
        // Returns what the clicked button set on the dialog, so the result fits both the OK and
        // the Cancel rows.
        return editor->result();
    });
    { SWeatherWizard editor(nullptr, QString()); }
    QCOMPARE(request.caption, QStringLiteral("Weather file"));
    QCOMPARE(request.filter, QStringLiteral("Weather File(*.weather)"));
    QCOMPARE(asked, QStringList{"Do you want to import the file or overwrite the exisiting file?"});
    QStringList listedAtEnd;
    int number = 0;
    for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns()) {
        QVERIFY(pattern);
        // The names are rebuilt from the position, so the comparison that follows checks how many
        // patterns remain, and the line above that none has been deleted.
        listedAtEnd.append(QStringLiteral("Weather%1").arg(number++));
    }
    QCOMPARE(listedAtEnd, listed);
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(scenario->weatherPatterns(), before);
        QVERIFY(!scenario->isModified());
        return;
    }
    QCOMPARE(fileShown, file);
    if (cancel) {
        // The very patterns of the opening come back, unmodified.
        QCOMPARE(scenario->weatherPatterns(), before);
        QVERIFY(!scenario->isModified());
        QCOMPARE(before.at(0)->waypoints().size(), qsizetype(2));
        return;
    }
    QVERIFY(scenario->isModified());
    if (answer == QLatin1String("Import")) {
        QCOMPARE(listedAfter.size(), 5);
        // After an import the last of the new patterns is selected, row 4 of five. After
        // "Overwrite" it is the first row.
        QCOMPARE(current, 4);
        // The demo's largest number is 1, so the imported patterns are numbered from 2 upwards.
        QVERIFY(scenario->weatherById(2) && scenario->weatherById(3) && scenario->weatherById(4));
        QCOMPARE(scenario->weatherById(3)->waypoints().size(), qsizetype(1));
    } else {
        QCOMPARE(listedAfter, listed);
        QCOMPARE(current, 0);
        QCOMPARE(scenario->weatherPatterns().at(0)->height(), 500.0);
        QCOMPARE(scenario->weatherPatterns().at(2)->height(), 700.0);
    }
}

void TestWaypointEditors::weatherImportNothingValid()
{
    S3DVisualizerScenario *scenario = loadScenario(demoConfig());
    QVERIFY(scenario);
    KelioTest::BoxRecorder boxes;
    QStringList shown;
    SWeatherWizard::setRunner([&](SWeatherWizard *editor) {
        for (const QString &name : {QStringLiteral("comments.weather"), QStringLiteral("missing.weather"),
                                    QStringLiteral("")}) {
            const QString path = name.isEmpty() ? kFixtures : kFixtures + name;
            // Called directly, past the file dialog and the question. The scenario must come
            // through each attempt with its own two patterns.
            editor->readWeatherFile(path);
        }
        shown.append(QString::number(editor->listWidget()->count()));
        return int(QDialog::Rejected);
    });
    { SWeatherWizard editor(nullptr, QString()); }
    // One box for each path: a file that cannot be opened gets the same message as one without a
    // usable pattern.
    QCOMPARE(boxes.boxes().size(), 3);
    for (const KelioTest::ShownBox &box : boxes.boxes())
        QCOMPARE(box.text, QStringLiteral("No valid weather exist in the weather file."));
    QCOMPARE(scenario->weatherPatterns().size(), qsizetype(2));
}

void TestWaypointEditors::savedTimesKeepEveryDigit()
{
    // The test saves over the config it loaded, so it works on copies in a temporary folder that
    // is deleted when the test ends.
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("latlon.config"), QStringLiteral("latlon.nodes")})
        QVERIFY(QFile::copy(kFixtures + name, dir.filePath(name)));
    S3DVisualizerScenario *scenario = loadScenario(dir.filePath(QStringLiteral("latlon.config")));
    QVERIFY(scenario);
    // An edit of another cell applies the owner: its times stay whole.
    SWaypointWizard::setRunner([](SWaypointWizard *editor) {
        // One cell is edited in each of the first two owners, because an owner without edits is
        // not rewritten. The times in the untouched cells must pass through table and Apply
        // unchanged.
        editor->waypointTable()->tableWidget()->item(1, 5)->setText(QStringLiteral("10"));
        editor->slotOnListItemSelected(editor->listWidget()->item(1));
        editor->waypointTable()->tableWidget()->item(1, 5)->setText(QStringLiteral("10"));
        editor->okButton()->click();
        return int(QDialog::Accepted);
    });
    { SWaypointWizard editor(nullptr, nullptr); }
    QCOMPARE(deviceNamed(scenario, 1)->waypoints().at(0)->timeText(), QStringLiteral("12345678901"));
    const QString path = dir.filePath(QStringLiteral("latlon.config"));
    // Saves under the path it was loaded from, so the node file read next is the temporary copy
    // written anew.
    QVERIFY(SFileIOHandler::instance()->saveScenario(path, path, scenario, false));
    QFile nodes(dir.filePath(QStringLiteral("latlon.nodes")));
    QVERIFY(nodes.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(nodes.readAll());
    // The space before the number and the unit with " (" after it pin the whole number. A rounded,
    // cut or exponent form would not match.
    QVERIFY2(text.contains(QLatin1String(" 12345678901S (")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String(" 12345678902.5S (")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String(" 0.1234567891MS (")), qPrintable(text));
}

// Supplies main() with a QApplication, which the widgets here need. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWaypointEditors)
#include "tst_waypointeditors.moc"
