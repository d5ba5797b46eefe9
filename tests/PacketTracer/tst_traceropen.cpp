/*
 * Tests the packet tracer application from opening a trace file to moving through its records. A
 * test writes or picks a trace, passes it to slotFileOpen, then compares tabs, status bar,
 * recorded message boxes, table model and STraceFile with expected values. STraceFile objects are
 * handles on shared state: a freshly built one sees the files and the current index that the
 * application set, so the tests build them wherever needed. The application object and its main
 * window live through the whole run, and cleanup closes the tabs between tests. Tests that change
 * a setting or a process-wide hook put it back for the next one.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/SDataInstanceLogViewer.h"
#include "PacketTracer/SDataInstanceView.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/SRecordTableWidget.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "PacketTracer/STracerSettings.h"
#include "TraceWriter.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

namespace {

// A second application mode with almost no behaviour: an empty GUI description, no widgets and no
// menus. initTestCase registers it before the tracer, so that the framework has a main mode beside
// the one under test.
class OpenMainMode : public BUFApplication
{
    Q_OBJECT
public:
    OpenMainMode()
        : BUFApplication(true)
    {
    }
    QString loadGuiDescription() override { return QStringLiteral("<gui name=\"Main\" version=\"5.1\"/>"); }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/ManagerApplication"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &, QWidget *) override { return nullptr; }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }
};

} // namespace

class TestTracerOpen : public QObject
{
    Q_OBJECT

private:
    // Declared before m_dir, so it is constructed first and destroyed last.
    KelioTest::TemporaryHome m_home;
    // One directory serves the whole run, so files written by one test are still there for the
    // next. Names must therefore stay distinct when the contents differ.
    QTemporaryDir m_dir;
    // Comes from SPacketTracerApp::instance() in initTestCase and is not deleted here. The helpers
    // below dereference it without a check, so they must not run before that assignment.
    SPacketTracerApp *m_app = nullptr;

    // Returns the path of a generated trace and writes it on the first request for that name. On a
    // later request the options are ignored, because the existing file is reused: asking for
    // "nine.trace" with another count would still give nine records. Use a new name for new
    // options. With default options the file has 100 records, which several tests count on.
    QString trace(const QString &name, TraceGenOptions o = {})
    {
        const QString path = m_dir.filePath(name);
        if (!QFileInfo::exists(path))
            TraceWriter::write(path, o);
        return path;
    }
    STabWidgetTracer *tabs() const { return m_app->tabWidget(); }
    // Reads the message the status bar shows at this moment; a later message replaces it, so call
    // this right after the action under test.
    QString statusText() const { return BUFMainWindow::existingInstance()->statusBar()->currentMessage(); }
    SRecordTableWidget *table() const { return tabs()->currentTable(); }
    // Closes the current tab again and again until none is left. The loop ends because
    // slotFileClose takes one tab away per call. The null check covers the time before the tab
    // widget exists.
    void closeAll()
    {
        while (tabs() && tabs()->count() > 0)
            m_app->slotFileClose();
    }
    // Gives an empty string both when the log is empty and when the current consumer is absent or
    // is not a viewer, so an empty result alone does not prove that a viewer is there.
    QString logText() const
    {
        auto *viewer = dynamic_cast<SDataInstanceLogViewer *>(SDataInstanceLogConsumer::current());
        return viewer ? viewer->textPane()->toPlainText() : QString();
    }
    // Checks that tab i, table i and the registered file count agree. Tabs and files are matched
    // by position, so a close or reload that changes one list must change the other in the same
    // way. A failing QCOMPARE returns from this helper but not from its caller; the test is still
    // reported as failed.
    void checkRegistryMatchesTabs()
    {
        QCOMPARE(STraceFile().fileCount(), tabs()->count());
        QCOMPARE(tabs()->tables().size(), tabs()->count());
        for (int i = 0; i < tabs()->count(); ++i)
            QCOMPARE(tabs()->widget(i), static_cast<QWidget *>(tabs()->tables().at(i)));
    }

private slots:
    // QtTest calls the private slots as tests, in this order. A slot ending in _data fills the
    // table for the slot of the same name, which then runs once per row. initTestCase runs once at
    // the start and cleanup runs after every test function and data row.
    void initTestCase();
    void cleanup();
    void labelBreaks_data();
    void labelBreaks();
    void failures_data();
    void failures();
    void missingDefinitions();
    void alreadyOpen();
    void cancel_data();
    void cancel();
    void success();
    void closeAndReload();
    void tableColumns();
    void tooltips_data();
    void tooltips();
    void queueInformation();
    void pageSize();
    void pagedWindow();
    void sorting();
    void timePrecision();
    void roundedTime_data();
    void roundedTime();
    void findAndFilterDialogs();
    void expandedStateShared();
    // The record commands and the tabs that pass them on.
    void recordCommands_data();
    void recordCommands();
    void commandsReachCurrentTabOnly();
    void stepsSetRecordActions_data();
    void stepsSetRecordActions();
    void gotoRecord();
};

// Starts the framework, registers the two modes and activates the tracer, in that order, because
// activation needs a registered application. If a QVERIFY fails here, QtTest does not run the test
// functions, so they can rely on the tab widget, the detail view and the log consumer being there.
void TestTracerOpen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the framework is initialised, and kept for the run; missingDefinitions swaps it
    // for a moment. encodeName turns the path into the bytes the file system expects, which is the
    // form qputenv takes.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    KelioTest::BoxRecorder boxes;
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    (new OpenMainMode)->registerApp();
    m_app = SPacketTracerApp::instance();
    m_app->registerApp();
    framework->activateApp(m_app);
    QVERIFY(tabs());
    QVERIFY(m_app->detailView());
    QVERIFY(SDataInstanceLogConsumer::current());
    // Gives the views inside a known amount of room, as column widths and the number of visible
    // rows depend on it.
    BUFMainWindow::existingInstance()->resize(1200, 900);
}

// Runs after a failed test too. A failing QCOMPARE leaves its test at once, so open tabs and a
// load hook may still be in place here; alreadyOpen relies on this to take its hook out.
void TestTracerOpen::cleanup()
{
    KelioTest::BoxRecorder boxes;
    closeAll();
    SPacketTracerApp::setLoadStepHook({});
}

// Covers the limit of 100 characters. A path of exactly 100 (a slash and 99 letters) stays on one
// line. A path of 50 + 1 + 50 = 101 characters breaks at its blank: the line break goes in front
// of the blank, and the blank stays at the start of the second line. A path of 120 characters
// without a blank is left whole.
void TestTracerOpen::labelBreaks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    const QString hundred = QStringLiteral("/") + QString(99, QLatin1Char('a'));
    QTest::newRow("100 characters") << hundred << QStringLiteral("Opening ") + hundred;
    const QString spaced = QString(50, QLatin1Char('b')) + QLatin1Char(' ') + QString(50, QLatin1Char('c'));
    QTest::newRow("101 with a blank at 50") << spaced
                                            << QStringLiteral("Opening ") + QString(50, QLatin1Char('b')) + QStringLiteral("\n ")
                                                   + QString(50, QLatin1Char('c'));
    const QString solid = QString(120, QLatin1Char('d'));
    QTest::newRow("no blank") << solid << QStringLiteral("Opening ") + solid;
}

// openLabelText is a static function of the path alone, so this needs no file and no tab.
void TestTracerOpen::labelBreaks()
{
    QFETCH(QString, path);
    QFETCH(QString, label);
    QCOMPARE(SPacketTracerApp::openLabelText(path), label);
}

// One row per way an open can fail. The number in a "broken" option counts records from 0, while
// the message counts from 1. An empty status means that the status bar is not compared.
void TestTracerOpen::failures_data()
{
    QTest::addColumn<QString>("options"); // tracegen options, or "missing"
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");   // %1 = the path
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("inRecent");
    // The one row in which the path leaves the recent list; a file that exists but cannot be
    // loaded stays in it.
    QTest::newRow("missing") << "missing" << int(QMessageBox::Information) << "File %1 does not exist" << "" << false;
    QTest::newRow("not xml") << "broken=notxml" << int(QMessageBox::Critical)
                             << "Cannot open file\n%1\nThe trace file is not valid." << "File was not loaded!" << true;
    QTest::newRow("unclosed") << "broken=unclosed" << int(QMessageBox::Critical)
                              << "Cannot open file\n%1\nThe trace file is not valid." << "File was not loaded!" << true;
    // A trace without records is a warning rather than a critical error, and its text does not
    // name the path.
    QTest::newRow("no records") << "broken=norecords" << int(QMessageBox::Warning)
                                << " No records found in Trace File." << "File was not loaded!" << true;
    // The head takes 15 lines; record i stands on line 16 + i.
    QTest::newRow("bad header") << "broken=header:3" << int(QMessageBox::Critical)
                                << "The trace file is not valid. \nThe header of record number 4 at line 19 is not valid."
                                << "File was not loaded!" << true;
    QTest::newRow("three action words") << "broken=action:0" << int(QMessageBox::Critical)
                                        << "The trace file is not valid. \nThe header of record number 1 at line 16 is not valid."
                                        << "File was not loaded!" << true;
    QTest::newRow("short queue") << "broken=queue:5" << int(QMessageBox::Critical)
                                 << "The trace file is not valid. \nThe header of record number 6 at line 21 is not valid."
                                 << "File was not loaded!" << true;
}

// Opens a good file, then the failing one, and checks that the failure shows exactly one box and
// leaves the good file as the current and sole tab.
void TestTracerOpen::failures()
{
    QFETCH(QString, options);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(bool, inRecent);
    // A good file stays open beside the failing one.
    const QString good = trace(QStringLiteral("good.trace"));
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(good);
    QCOMPARE(tabs()->count(), 1);
    // The row's name becomes the file name, with blanks turned into underscores: "not xml" gives
    // not_xml.trace. Each row thus works on a path of its own.
    const QString path = m_dir.filePath(QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".trace"));
    // For "missing" nothing is written, so the path stays absent.
    if (options != QLatin1String("missing")) {
        TraceGenOptions o;
        // Ten records are enough for the rows above, whose highest broken index is 5.
        o.count = 10;
        QVERIFY(TraceWriter::parseOption(options, o));
        QVERIFY(TraceWriter::write(path, o));
    }
    {
        // Puts the path in the recent list before the open, so that the later check shows what the
        // open itself did to the entry. The block ends the life of the settings object first,
        // because changes reach the settings file when the object goes away.
        STracerSettings settings;
        settings.addRecentFile(path);
    }
    // Drops whatever the good file may have recorded, so that the count of 1 below belongs to the
    // failing open.
    boxes.clear();
    m_app->slotFileOpen(path);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(int(boxes.boxes().first().icon), icon);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    // Rows without a %1 are compared with their text unchanged, as arg() then has nothing to
    // replace.
    QCOMPARE(boxes.boxes().first().text, text.arg(path));
    if (!status.isEmpty())
        QCOMPARE(statusText(), status);
    // A new settings object reads the list as the open left it.
    QCOMPARE(STracerSettings().recentFiles().contains(path), inRecent);
    QCOMPARE(tabs()->count(), 1);
    checkRegistryMatchesTabs();
    QCOMPARE(STraceFile().currentFilePath(), good);
    // An abort flag or a wait cursor left behind by the failed load would affect the next one, so
    // both must be gone.
    QVERIFY(!STraceLoad::isAborted());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Points KELIO_HOME at an empty folder for the length of one open. The open must refuse with a
// single box and register no file.
void TestTracerOpen::missingDefinitions()
{
    QTemporaryDir bare;
    // Keeps the value set in initTestCase, which the later tests need.
    const QByteArray kept = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(bare.path()));
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    // Restored before the checks, not after them: a failing QCOMPARE returns at once and would
    // leave the empty folder in force for the rest of the run.
    qputenv("KELIO_HOME", kept);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Packet Tracer Error"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Some files are missing from settings folder.\n Please update settings."));
    QCOMPARE(STraceFile().fileCount(), 0);
}

// Shows that a file is recognised by its resolved path, not by its name or by the spelling of the
// path.
void TestTracerOpen::alreadyOpen()
{
    const QString a = trace(QStringLiteral("good.trace"));
    // The folder must exist before trace() writes into it.
    QDir(m_dir.path()).mkpath(QStringLiteral("other"));
    const QString twin = trace(QStringLiteral("other/good.trace"));
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(a);
    m_app->slotFileOpen(twin); // same name, other folder: a second tab
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(boxes.boxes().size(), 0);
    STraceFile file;
    file.setCurrentRecord(9, false);
    int reads = 0;
    // Counts the load steps. It must still be 0 after the third open, which proves that the
    // duplicate is noticed before any reading starts.
    SPacketTracerApp::setLoadStepHook([&reads](SPacketTracerApp::LoadStep) { ++reads; });
    // The same file through another spelling of its path.
    m_app->slotFileOpen(m_dir.path() + QStringLiteral("/other/../good.trace"));
    QCOMPARE(reads, 0);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("good.trace\nis already open."));
    // The twin's tab was the current one; the refused open switches back to the tab that already
    // holds the file.
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(STraceFile().currentFilePath(), a);
    checkRegistryMatchesTabs();
}

// One row per load step at which the user may cancel. The status text differs for the validating
// step; the message box is the same for the four rows. The steps travel as int and are compared as
// int in the hook.
void TestTracerOpen::cancel_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("status");
    QTest::newRow("reading") << int(SPacketTracerApp::Reading) << "File was not loaded!";
    QTest::newRow("validating") << int(SPacketTracerApp::Validating) << "Trace file was not loaded.";
    QTest::newRow("building the table") << int(SPacketTracerApp::BuildingTable) << "File was not loaded!";
    QTest::newRow("table built") << int(SPacketTracerApp::TableBuilt) << "File was not loaded!";
}

// Cancels a load from inside, at a chosen step, and checks that nothing of it remains: no tab, no
// registered file, no abort flag, and a neighbour tab that still decodes.
void TestTracerOpen::cancel()
{
    QFETCH(int, step);
    QFETCH(QString, status);
    KelioTest::BoxRecorder boxes;
    const QString good = trace(QStringLiteral("good.trace"));
    m_app->slotFileOpen(good);
    TraceGenOptions big;
    // The 3000 records are written for the first row and reused by the others, as trace() keeps an
    // existing file.
    big.count = 3000;
    const QString path = trace(QStringLiteral("big.trace"), big);
    boxes.clear();
    // The hook runs during slotFileOpen, so calling the abort slot from it stands for a user
    // pressing Cancel at that very step.
    SPacketTracerApp::setLoadStepHook([this, step](SPacketTracerApp::LoadStep s) {
        if (int(s) == step)
            m_app->slotAbortFileLoad();
    });
    m_app->slotFileOpen(path);
    // Taken out before the same path is opened again at the end, or the hook would cancel that
    // load too.
    SPacketTracerApp::setLoadStepHook({});
    QCOMPARE(tabs()->count(), 1);
    checkRegistryMatchesTabs();
    QCOMPARE(statusText(), status);
    // Checked first because last() must not be called on an empty list. Just the last box is
    // compared, so earlier ones are allowed.
    QVERIFY(!boxes.boxes().isEmpty());
    QCOMPARE(boxes.boxes().last().text, QStringLiteral("File load was canceled by user!"));
    // Both flags must be down again, since the load at the end of this test has to run to its end.
    QVERIFY(!STraceLoad::isAborted());
    QVERIFY(!STabWidgetTracer::abortFileLoad);
    QVERIFY(!m_app->openPaths().contains(path));
    // The other tab still decodes.
    STraceFile file;
    QCOMPARE(file.currentFilePath(), good);
    // In generated traces the message number equals the record's index from 0, so record 60 must
    // decode to msg_no "60". Several tests below rely on this.
    QVERIFY(file.setCurrentRecord(60, false));
    QCOMPARE(file.currentRecordData().lookup(QStringLiteral("msg_no")).value(), QStringLiteral("60"));
    // And the next load works.
    m_app->slotFileOpen(path);
    QCOMPARE(tabs()->count(), 2);
}

// Checks the state after a plain open: tab, title, status, recent list, first row selected, both
// detail views filled and the log without errors.
void TestTracerOpen::success()
{
    KelioTest::BoxRecorder boxes;
    const QString path = trace(QStringLiteral("good.trace"));
    m_app->slotFileOpen(path);
    QCOMPARE(boxes.boxes().size(), 0);
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(tabs()->tabText(0), QStringLiteral("good.trace"));
    // The tab shows the bare file name and its tooltip the whole path, which is what tells two
    // files of the same name apart.
    QCOMPARE(tabs()->tabToolTip(0), path);
    QCOMPARE(m_app->titleText(), QStringLiteral("good.trace"));
    QCOMPARE(statusText(), QStringLiteral("Trace file loaded."));
    QCOMPARE(STracerSettings().recentFiles().first(), path);
    QCOMPARE(STraceFile().currentIndex(), 0);
    QVERIFY(STraceFile().messageHandler());
    SRecordTableWidget *t = table();
    QCOMPARE(t->currentRow(), 0);
    QVERIFY(t->table()->selectionModel()->isRowSelected(0, QModelIndex()));
    QVERIFY(m_app->detailView()->topLevelItemCount() > 0);
    QCOMPARE(m_app->detailView()->topLevelItem(0)->text(0), QStringLiteral("ipv4"));
    QVERIFY(t->detailView()->topLevelItemCount() > 0); // Action Details
    QVERIFY(logText().endsWith(QStringLiteral("-----No errors-----")));
    // The negation and the "== false" cancel out: this passes when the Close action is enabled,
    // the opposite of the check after the last close in closeAndReload.
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("Tracer.MT.FileClose"))->isEnabled() == false);
}

// Opens three files, closes the middle one, reloads the first and closes the rest, checking after
// the main steps that files and tabs still line up.
void TestTracerOpen::closeAndReload()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileClose(); // nothing open: nothing happens
    const QString a = trace(QStringLiteral("good.trace"));
    TraceGenOptions o;
    // The options object is reused with a new count, which works because each call also uses a new
    // name.
    o.count = 7;
    const QString b = trace(QStringLiteral("seven.trace"), o);
    o.count = 9;
    const QString c = trace(QStringLiteral("nine.trace"), o);
    for (const QString &p : {a, b, c})
        m_app->slotFileOpen(p);
    QCOMPARE(tabs()->count(), 3);
    // The middle tab is the telling case: closing it must move the third file from position 1 + 1
    // = 2 down to 1, in the tabs and in the registry alike.
    tabs()->setCurrentIndex(1);
    QCOMPARE(STraceFile().currentFilePath(), b);
    m_app->slotFileClose();
    QCOMPARE(tabs()->count(), 2);
    checkRegistryMatchesTabs();
    QCOMPARE(m_app->openPaths(), (QStringList{a, c}));
    for (int i = 0; i < 2; ++i) {
        // Selects the files through the handle rather than through the tabs, to read the
        // registry's own order: a at 0 and c at 1.
        STraceFile f;
        f.setCurrentIndex(i);
        QCOMPARE(f.currentFilePath(), i == 0 ? a : c);
    }
    // Reload: the file comes back in a new tab at the end, without marks.
    tabs()->setCurrentIndex(0);
    // The mark is there to be lost: a reload that kept the old record flags would show up in the
    // check on record 3 below.
    STraceFile().markRecord(3);
    m_app->slotFileReload();
    QCOMPARE(tabs()->count(), 2);
    // Reloading closes the tab and opens the file anew, so the order changes from a, c to c, a,
    // and a is now at index 1.
    QCOMPARE(tabs()->currentIndex(), 1);
    QCOMPARE(STraceFile().currentFilePath(), a);
    QVERIFY(!STraceFile().isRecordMarked(3));
    checkRegistryMatchesTabs();
    m_app->slotFileClose();
    m_app->slotFileClose();
    // With the last tab gone, the title, the detail view, the log and the Close action must go
    // back to their empty state as well.
    QCOMPARE(tabs()->count(), 0);
    QCOMPARE(m_app->titleText(), QString());
    QCOMPARE(m_app->detailView()->topLevelItemCount(), 0);
    QCOMPARE(logText(), QString());
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("Tracer.MT.FileClose"))->isEnabled());
    QCOMPARE(STraceFile().fileCount(), 0);
}

// Checks headings, widths, cell texts and icons of the default table, and how rows map to records
// once one is hidden.
void TestTracerOpen::tableColumns()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableData *model = table()->tableData();
    QStringList headings;
    for (int c = 0; c < model->columnCount(); ++c)
        headings << model->headerText(c);
    QCOMPARE(headings, (QStringList{"Index", "Type", "Mark", "Tracing Node", "Tracing Protocol", "Simulation Time",
                                    "Originating Node", "Message Sequence Number", "Originating Protocol", "Action"}));
    // Columns 7 and 8, the message number and the originating protocol, have a least width of
    // their own.
    QVERIFY(table()->table()->columnWidth(7) >= 170);
    QVERIFY(table()->table()->columnWidth(8) >= 130);
    // No heading is cut, from the first look on, nor after the model resets.
    const auto headingsFit = [this] {
        QHeaderView *header = table()->table()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            // The size hint is the width the heading needs to be drawn whole; a narrower section
            // would cut it. The lambda returns a bool so that the QVERIFY around it ends the test
            // itself on failure.
            if (header->sectionSize(c) < header->sectionSizeHint(c))
                return false;
        }
        return true;
    };
    QVERIFY(headingsFit());
    // A reload resets the model, after which a header may lay out its sections again, so the
    // widths are checked a second time.
    model->reload();
    QVERIFY(headingsFit());
    // The Index column counts from 1 while rows and records count from 0, hence "1" for row 0.
    QCOMPARE(model->cellText(0, 0), QStringLiteral("1"));
    QCOMPARE(model->cellText(1, 4), QStringLiteral("udp"));
    QCOMPARE(model->cellText(0, 9), QStringLiteral("SEND"));
    QVERIFY(!model->data(model->index(0, 1), Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(model->data(model->index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A row equal to rowCount() is one past the end and must give an invalid value rather than
    // another record's data.
    QVERIFY(!model->data(quint64(model->rowCount()), 0).isValid());
    // Each row shows its own record's type: record 0 is the file's one fragment,
    // record 1 an application record, records 5 and 41 control records.
    const auto typeImage = [model](quint64 row) { return model->data(row, 1).value<QPixmap>().toImage(); };
    // Compared as QImage, because that class compares pixels and QPixmap does not.
    const auto iconImage = [](const char *name) {
        return QPixmap(KelioTest::stageDir() + QStringLiteral("/gui/icons/PacketTracer/icons/") + QLatin1String(name))
            .toImage();
    };
    // Two null images count as equal, so without this check a missing icon file could let the
    // fragment comparison below pass.
    QVERIFY(!iconImage("type_fragment.png").isNull());
    QCOMPARE(typeImage(0), iconImage("type_fragment.png"));
    QCOMPARE(typeImage(1), iconImage("type_application.png"));
    QCOMPARE(typeImage(5), iconImage("type_control.png"));
    QCOMPARE(typeImage(41), iconImage("type_control.png"));
    // After hiding record 2 of the file, row 2 is record 3.
    model->hide(2);
    // 100 records less the hidden one leave 99 rows. Row 2 now stands for record 3, whose Index
    // cell reads 3 + 1 = 4.
    QCOMPARE(model->rowCount(), 99);
    QCOMPARE(model->cellText(2, 0), QStringLiteral("4"));
    model->showAll();
}

// The rows refer to the four records written in tooltips(). Row is the record there, counted from
// 0, and column is the table column.
void TestTracerOpen::tooltips_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip");
    QTest::newRow("index") << 0 << 0 << "Record number 1";
    QTest::newRow("type") << 0 << 1 << "Packet";
    QTest::newRow("mark") << 0 << 2 << "This record is not selected";
    QTest::newRow("protocol") << 1 << 4 << "udp";
    // Record 0 carries 99 as its originating protocol, which the file's protocol map does not
    // list; the map has just 17 for udp.
    QTest::newRow("unknown protocol") << 0 << 8 << "This Protocol is currently not supported by Packet Tracer";
    QTest::newRow("send") << 0 << 9 << "This packet was sent";
    QTest::newRow("recv") << 3 << 9 << "This packet was received";
    // Record 1 has action word 3 and queue words "3 7": the first is the queue id, the second the
    // priority.
    QTest::newRow("dequeue") << 1 << 9 << "This packet was dequeued Queue Id = 3 Queue Priority = 7";
    // Record 2 has a single queue word, 5. It is taken as the id, and the text ends after the
    // equals sign with no priority.
    QTest::newRow("enqueue, one word") << 2 << 9 << "This packet was enqueued Queue Id = 5 Queue Priority = ";
    // A column without a tooltip of its own shows its cell text, here the originating node 2.
    QTest::newRow("other column") << 0 << 6 << "2";
}

// Loads a small hand-written trace straight into STraceFile and asks a table model for one
// tooltip, with neither tab nor table widget involved.
void TestTracerOpen::tooltips()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, tip);
    // The header words are, in order, tracing node, tracing protocol, time, originating node,
    // message number and originating protocol, followed by the action. For the first record: node
    // 1, protocol 17, time 0.5, node 2, message 1, protocol 99, action 0.
    const QByteArray text =
        "<trace_file><body><protocol_map>17 udp</protocol_map>\n"
        "<rec><rechdr> 1 17 0.5 2 1 99 <action> 0 1</action></rechdr></rec>\n"
        "<rec><rechdr> 1 17 0.5 2 2 17 <action> 3 <queue> 3 7</queue></action></rechdr></rec>\n"
        "<rec><rechdr> 1 17 0.5 2 3 17 <action> 2 <queue> 5</queue></action></rechdr></rec>\n"
        "<rec><rechdr> 1 17 0.5 2 4 17 <action> 1 1</action></rechdr></rec>\n"
        "</body></trace_file>\n";
    const QString path = m_dir.filePath(QStringLiteral("tips.trace"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closed before the load, so that the buffered text is on disk when STraceFile reads it. Every
    // data row writes the file afresh.
    f.close();
    KelioTest::BoxRecorder boxes; // the short queue fails validation: read the file directly
    STraceFile file;
    // addFile appends an entry, and load fills the current one, so the new entry at the end has to
    // be made current in between.
    file.addFile();
    file.setCurrentIndex(file.fileCount() - 1);
    QVERIFY(file.load(path));
    // A model built without a widget works on the current file, here the entry just loaded.
    SRecordTableData model;
    QCOMPARE(model.toolTip(quint64(row), column), tip);
    // No tab belongs to this entry, so closeAll cannot remove it; it has to go by hand to keep
    // files and tabs in step.
    file.removeFile(file.currentIndex());
    file.setCurrentIndex(0);
}

// The queue tree appears for a record with queue data and is hidden for one without.
void TestTracerOpen::queueInformation()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableWidget *t = table();
    t->gotoRow(1); // record 1 is dequeued from queue 1 with priority 1
    // isHidden asks for the widget's own state, not whether its window is on screen, so the check
    // does not depend on a shown window.
    QVERIFY(!t->queueTree()->isHidden());
    QTreeWidgetItem *top = t->queueTree()->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Queue Information"));
    QCOMPARE(top->child(0)->text(0), QStringLiteral("Queue ID : 1"));
    QCOMPARE(top->child(1)->text(0), QStringLiteral("Queue Priority : 1"));
    t->gotoRow(2);
    QVERIFY(t->queueTree()->isHidden());
    const int rows = t->rowCount();
    // rowCount() is one past the last row, 100 for rows 0 to 99, so this is the smallest row that
    // must be refused. The current row stays at 2.
    t->gotoRow(uint(rows)); // past the last row: nothing selected anew
    QCOMPARE(t->currentRow(), 2);
}

// Checks that a row which fits only in part is not counted, and that the record cache holds one
// record more than a page.
void TestTracerOpen::pageSize()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableWidget *t = table();
    // Pins the header to 20 pixels so that its font does not influence the room left for rows.
    t->table()->horizontalHeader()->setFixedHeight(20);
    t->table()->horizontalHeader()->show();
    // Less the header, 400 and 419 pixels remain. Both must give 20 rows, so the 19 extra pixels
    // add nothing.
    for (int h : {420, 439}) {
        t->resize(t->width(), h);
        QCOMPARE(t->pageSize(), 20);
        QCOMPARE(STraceFile().cacheSize(), 21);
    }
}

// The view holds only the rows that fit it; its own scroll bar, the keys at
// the window's edges and jumps move the window, and every shown cell, the
// selection and the details stay with the row's record.
void TestTracerOpen::pagedWindow()
{
    // Two row numbers are in play from here on: the table row, from 0 to rows - 1, and the view
    // row inside the window. The view row is the table row minus window->firstRow().
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableWidget *t = table();
    SRecordTableData *model = t->tableData();
    SRecordPageModel *window = t->pageModel();
    // The window is shown for real, because the viewport gets its height from the layout and key
    // events need a live view.
    t->window()->show();
    t->window()->resize(1000, 900);
    // After exposure the layout may still be pending in the event loop. The comparison that
    // follows therefore retries until the capacity equals the viewport height divided by the row
    // height, rounded down.
    QVERIFY(QTest::qWaitForWindowExposed(t->window()));
    // The layout settles: the window holds as many rows as the table shows.
    QTRY_COMPARE(window->capacity(), t->table()->viewport()->height() / STableWidget::RowHeight);
    const int page = window->capacity();
    // Row 2 must lie inside the first window, since the scrolling part selects it with the window
    // at 0.
    QVERIFY2(page > 2, qPrintable(QString::number(page)));
    const int rows = t->rowCount();
    // Leaves room for the key steps, which go as far as row 2 * page. With more than three pages
    // of rows the window does not run into the end of the table there and the expected positions
    // stay exact.
    QVERIFY2(page * 3 < rows, qPrintable(QString::number(page)));
    QCOMPARE(t->table()->model()->rowCount(), page);
    QCOMPARE(t->table()->verticalHeader()->count(), page);
    // The bar's value is the first row shown, so it ends where the last page begins: with 100 rows
    // and a page of 30 that is 70, showing rows 70 to 99.
    QCOMPARE(t->rowScrollBar()->maximum(), rows - page);
    // Collects the record numbers the table announces. The checks use the last entry as well as
    // the length, to tell a new selection from a mere scroll.
    QList<uint> selected;
    connect(t, &SRecordTableWidget::selected, this, [&selected](uint r) { selected << r; });

    // What differs from the expected window or current row; empty when all agree.
    const auto checkWindow = [&](int at) -> QString {
        // The window and the scroll bar hold the position separately and must agree. The lambda
        // returns text instead of comparing, so that the QCOMPARE at the call ends the test and
        // prints the difference.
        if (window->firstRow() != at || t->rowScrollBar()->value() != at)
            return QStringLiteral("window at %1, bar at %2").arg(window->firstRow()).arg(t->rowScrollBar()->value());
        for (int r = 0; r < window->rowCount(); ++r) {
            // Index, node and protocol stand in for the row; the Index cell alone already
            // identifies the record.
            for (int column : {0, 3, 4}) {
                if (window->index(r, column).data().toString() != model->cellText(quint64(at + r), column))
                    return QStringLiteral("cell %1, %2").arg(r).arg(column);
            }
        }
        return {};
    };
    // Checks the current row in four places: the table's own row, the view's row relative to the
    // window, the selection, and the last record announced. With the window at 70, table row 99
    // must be view row 29.
    const auto checkCurrent = [&](int row) -> QString {
        const quint64 record = model->recordForRow(quint64(row));
        if (t->currentRow() != row || t->table()->currentIndex().row() != row - window->firstRow())
            return QStringLiteral("current %1, view %2").arg(t->currentRow()).arg(t->table()->currentIndex().row());
        if (!t->table()->selectionModel()->isRowSelected(row - window->firstRow(), QModelIndex()))
            return QStringLiteral("not selected");
        if (selected.isEmpty() || selected.last() != record)
            return QStringLiteral("record %1").arg(selected.value(selected.size() - 1));
        return {};
    };

    // A jump to the far end moves the window just far enough for the last row to be its bottom
    // row.
    t->gotoRow(uint(rows - 1));
    QCOMPARE(checkWindow(rows - page), QString());
    QCOMPARE(checkCurrent(rows - 1), QString());
    t->gotoRow(0);
    QCOMPARE(checkWindow(0), QString());
    QCOMPARE(checkCurrent(0), QString());

    // Keys: Down past the window's last row moves it by one; PageDown by a page.
    for (int i = 0; i < page; ++i)
        QTest::keyClick(t->table(), Qt::Key_Down);
    // Starting at row 0, the first page - 1 presses stay inside the window and the last one pushes
    // it by one: current row page, window at 1.
    QCOMPARE(checkWindow(1), QString());
    QCOMPARE(checkCurrent(page), QString());
    // PageDown moves both by a page: the current row from page to 2 * page, the window from 1 to
    // page + 1.
    QTest::keyClick(t->table(), Qt::Key_PageDown);
    QCOMPARE(checkWindow(page + 1), QString());
    QCOMPARE(checkCurrent(2 * page), QString());
    for (int i = 0; i < page; ++i)
        QTest::keyClick(t->table(), Qt::Key_Up);
    // The current row began on the window's bottom line. It takes page - 1 presses to reach the
    // top line, row page + 1, and the last press pulls the window up by one to page.
    QCOMPARE(checkWindow(page), QString());
    QCOMPARE(checkCurrent(page), QString());
    QTest::keyClick(t->table(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(checkWindow(rows - page), QString());
    QCOMPARE(checkCurrent(rows - 1), QString());
    QTest::keyClick(t->table(), Qt::Key_Down);
    // Down on the last row of the table has nowhere to go; neither the row nor the selection may
    // change.
    QCOMPARE(checkCurrent(rows - 1), QString());
    QTest::keyClick(t->table(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(checkWindow(0), QString());
    QCOMPARE(checkCurrent(0), QString());

    // Scrolling away keeps the current row without showing it selected
    // elsewhere, also through a refresh (as on a tab change); scrolling back
    // shows it again.
    t->gotoRow(2);
    // Remembers how many selections were announced, to show further down that scrolling away and
    // back adds none.
    const int picks = int(selected.size());
    t->rowScrollBar()->setValue(rows - page);
    QCOMPARE(checkWindow(rows - page), QString());
    QCOMPARE(t->currentRow(), 2);
    // Row 2 is outside the window now. A selection left in the view would highlight whichever
    // record has taken that line.
    QVERIFY(!t->table()->selectionModel()->hasSelection());
    t->refresh();
    QCOMPARE(checkWindow(rows - page), QString());
    QCOMPARE(t->currentRow(), 2);
    t->rowScrollBar()->setValue(0);
    QCOMPARE(checkCurrent(2), QString());
    QCOMPARE(selected.size(), picks);
    // Back to a known start, as the wheel checks expect the window and the current row at 0.
    t->gotoRow(0);

    // The wheel over the rows moves the window, not the view.
    const auto wheel = [&](int delta) {
        // An angle delta of 120 is one notch of a usual wheel, and a negative one scrolls down.
        // The event goes to the viewport, which is where the mouse would be over the rows, and
        // sendEvent handles it before returning.
        QWheelEvent event(QPointF(5, 5), t->table()->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t->table()->viewport(), &event);
    };
    wheel(-120);
    // How many rows a notch moves is left open; what counts is that the window moves, that its
    // cells match, and that one notch back returns to 0.
    QVERIFY(window->firstRow() > 0);
    QCOMPARE(checkWindow(window->firstRow()), QString());
    wheel(120);
    QCOMPARE(checkWindow(0), QString());
    QCOMPARE(checkCurrent(0), QString());

    // Sorted rows: the window shows the sorted order and keeps the record.
    t->gotoRow(3);
    // The record is noted before the sort, as row 3 will mean another record afterwards.
    const quint64 record = model->recordForRow(3);
    t->enableTableSort(3);
    // The selection follows the record, not the row number: after the sort the current row is
    // wherever that record has moved.
    QCOMPARE(t->currentRow(), int(model->rowForRecord(record)));
    QCOMPARE(checkWindow(window->firstRow()), QString());
    t->gotoRow(uint(rows - 1));
    QCOMPARE(checkWindow(rows - page), QString());
    QCOMPARE(checkCurrent(rows - 1), QString());

    // A filter that leaves fewer rows: the window shrinks to them (the rule
    // pane may have taken some of the view's height meanwhile).
    STraceFile().currentFilter()->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                          new SNumericalSearchCondition(SNumericalSearchCondition::LessThan),
                                          QStringLiteral("4"));
    // Message numbers equal record indexes, so "less than 4" keeps records 0 to 3, four rows.
    model->filter();
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(window->capacity(), std::max(1, t->table()->viewport()->height() / STableWidget::RowHeight));
    QCOMPARE(t->table()->model()->rowCount(), std::min(4, window->capacity()));
    // If the four rows fit the window, the maximum is 4 - 4 = 0 and the bar cannot move; otherwise
    // it is what remains below the window.
    QCOMPARE(t->rowScrollBar()->maximum(), 4 - window->rowCount());
    t->gotoRow(3);
    QCOMPARE(checkWindow(4 - window->rowCount()), QString());
    QCOMPARE(checkCurrent(3), QString());
}

// Checks order, ties, the indicator in the header and that rows keep their records while the table
// is sorted. A first call for a column sorts ascending, a second one reverses.
void TestTracerOpen::sorting()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableWidget *t = table();
    SRecordTableData *model = t->tableData();
    QList<uint> selected;
    connect(t, &SRecordTableWidget::selected, this, [&selected](uint r) { selected << r; });
    // Tracing node (column 3): a new column sorts ascending.
    t->enableTableSort(3);
    QCOMPARE(t->table()->horizontalHeader()->sortIndicatorSection(), 3);
    QCOMPARE(t->table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Reads the column as shown and compares it with a sorted copy, so the test needs no knowledge
    // of the nodes in the file.
    QStringList nodes;
    for (int r = 0; r < model->rowCount(); ++r)
        nodes << model->cellText(quint64(r), 3);
    QStringList sortedNodes = nodes;
    std::stable_sort(sortedNodes.begin(), sortedNodes.end());
    QCOMPARE(nodes, sortedNodes);
    // Ties keep file order.
    QVERIFY(model->cellText(0, 0).toInt() < model->cellText(1, 0).toInt());
    // Cells, tooltips and the selection belong to each row's record.
    const quint64 record = model->recordForRow(5);
    // The Index cell shows the record's place in the file plus one, whatever row the record has
    // after sorting.
    QCOMPARE(model->cellText(5, 0), QString::number(record + 1));
    QCOMPARE(model->toolTip(5, 0), QStringLiteral("Record number ") + QString::number(record + 1));
    // Forgets what the sort itself may have announced, so that the list holds just the pick of row
    // 5.
    selected.clear();
    t->gotoRow(5);
    QCOMPARE(selected, QList<uint>{uint(record)});
    QCOMPARE(STraceFile().currentRecord(), record);
    // The same column again reverses.
    t->enableTableSort(3);
    QCOMPARE(t->table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Compares the two ends as numbers; in descending order the first is not below the last.
    QVERIFY(model->cellText(0, 3).toInt() >= model->cellText(quint64(model->rowCount() - 1), 3).toInt());
    // A text column sorts by the names shown.
    t->enableTableSort(4);
    QCOMPARE(model->cellText(0, 4), QStringLiteral("ipv4"));
    QCOMPARE(model->cellText(quint64(model->rowCount() - 1), 4), QStringLiteral("udp"));
    // Index descending.
    t->enableTableSort(0);
    // The first of the two calls sorts ascending and the second turns it round, which brings the
    // last record, with Index equal to the row count, to the top.
    t->enableTableSort(0);
    QCOMPARE(model->cellText(0, 0), QString::number(model->rowCount()));
    // The sorts must leave no message behind in the status bar.
    QCOMPARE(statusText(), QString());
}

// Changes the precision while a table is open, then checks that a new table picks it up from the
// settings file.
void TestTracerOpen::timePrecision()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableData *model = table()->tableData();
    // Held in an optional so that the object can be destroyed in the middle of the test; its end
    // is what gets the value into the file.
    std::optional<STracerSettings> settings(std::in_place);
    // Splits at blanks: part 0 is what stands before the first blank, then come tracing node and
    // protocol, and part 3 is the time in full resolution.
    const QString full = STraceFile().recordText(0).section(QLatin1Char(' '), 3, 3);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    struct Case { int precision; QString expected; };
    // The expected texts come from roundedTime, which has a test of its own, so this one checks
    // just that the table applies the precision.
    const QList<Case> cases{{6, SRecordTableData::roundedTime(full, 6)},
                            {3, SRecordTableData::roundedTime(full, 3)},
                            {0, SRecordTableData::roundedTime(full, 0)}};
    for (const Case &c : cases) {
        settings->setTimePrecision(c.precision);
        table()->setTimePrecision();
        QCOMPARE(model->cellText(0, 5), c.expected);
    }
    // One dataChanged per change of precision, three in all: the cells are refreshed in place.
    QCOMPARE(changed.size(), 3);
    // A new table reads "tracer.rc", which holds the
    // precision once the settings object that changed it is gone.
    settings->setTimePrecision(2);
    settings.reset();
    // With precision 2 the text ends two digits after the point. For "12.34" the point is at index
    // 2 and the length is 2 + 3 = 5: the digits before the point, the point itself and two more.
    QCOMPARE(SRecordTableData().cellText(0, 5).size(), full.indexOf(QLatin1Char('.')) + 3);
    // Puts the precision back to 6, as the settings file outlives this test.
    STracerSettings().setTimePrecision(6);
}

void TestTracerOpen::roundedTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rounds down") << "12.3441789" << 3 << "12.344";
    QTest::newRow("rounds up") << "12.3456789" << 3 << "12.346";
    QTest::newRow("under a second, precision 6") << "0.000123456789" << 6 << "0.000123";
    QTest::newRow("under a second, rounds up") << "0.000000600" << 6 << "0.000001";
    QTest::newRow("carry into the whole part") << "9.9996" << 3 << "10.000";
    QTest::newRow("carry at precision 0") << "0.5" << 0 << "1";
    QTest::newRow("keeps the trace's resolution") << "1.5" << 6 << "1.5";
    QTest::newRow("no fraction") << "42" << 3 << "42";
}

void TestTracerOpen::roundedTime()
{
    QFETCH(QString, text);
    QFETCH(int, precision);
    QFETCH(QString, expected);
    QCOMPARE(SRecordTableData::roundedTime(text, precision), expected);
}

// Checks the results of searching and filtering together with the progress dialogs they bring up.
void TestTracerOpen::findAndFilterDialogs()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableData *model = table()->tableData();
    QStringList titles;
    // The observer is handed the dialogs as they appear. It is set for the whole class and refers
    // to the local list, so it is taken out again at the end of the test. A failing QCOMPARE
    // inside returns from the lambda alone but still marks the test as failed.
    SRecordTableData::setProgressObserver([&titles](QProgressDialog *d) {
        titles << d->windowTitle() + QLatin1Char('|') + d->labelText();
        QCOMPARE(d->maximum(), 100);
        QCOMPARE(d->size(), QSize(400, 100));
    });
    STraceFile file;
    // Condition 0 matches equal numbers, and the message number equals the record index, so the
    // rule for 40 has record 40 as its sole match.
    file.currentFinder()->addRule(QStringLiteral("{Header}{Message Sequence Number}"), new SNumericalSearchCondition(0),
                                  QStringLiteral("40"));
    QCOMPARE(model->findNext(0), qint64(40));
    QCOMPARE(model->findNext(40), qint64(-1)); // never the row itself
    // The search from the start finds record 40 whatever search ran before it.
    QCOMPARE(model->findFirst(), quint64(40));
    file.currentFilter()->addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0),
                                  QStringLiteral("1"));
    model->filter();
    // 20 of the 100 records come from node 1; the other 80 are reported as hidden by the filter.
    QCOMPARE(model->rowCount(), 20);
    QCOMPARE(model->hiddenByFilter().size(), 80);
    // Three dialogs for four calls: two of the three searches brought one up, and the filter one.
    QCOMPARE(titles, (QStringList{"Find Record...|Finding record...", "Find Record...|Finding record...",
                                  "Record Filter...|Filtering records..."}));
    SRecordTableData::setProgressObserver({});
}

// Collapsing a protocol header in one file must also collapse it in another file and in a separate
// view, while other headers stay open.
void TestTracerOpen::expandedStateShared()
{
    KelioTest::BoxRecorder boxes;
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    TraceGenOptions o;
    o.count = 9;
    m_app->slotFileOpen(trace(QStringLiteral("nine.trace"), o));
    SDataInstanceView *view = m_app->detailView();
    // Belongs to nine.trace, which was opened last and is therefore the current file.
    QTreeWidgetItem *ipv4 = view->topLevelItem(0);
    QVERIFY(ipv4->isExpanded());
    ipv4->setExpanded(false);
    // Another file, another view: the ipv4 header shows collapsed.
    tabs()->setCurrentIndex(0);
    QVERIFY(!view->topLevelItem(0)->isExpanded());
    // A view built after the collapse, outside the application, shows that the state is not kept
    // in the first view.
    SDataInstanceView other;
    other.setDataInstances(STraceFile().currentProtocolHeaders());
    QVERIFY(!other.topLevelItem(0)->isExpanded());
    // The header after ipv4 is still open, so the state is kept per header and is not one switch
    // for the whole tree.
    QVERIFY(other.topLevelItem(1)->isExpanded());
    // Group rows are shaded, value rows not; an enumeration shows its label.
    QCOMPARE(other.topLevelItem(0)->background(0).color(), QApplication::palette().color(QPalette::Midlight));
    QTreeWidgetItem *version = other.topLevelItem(0)->child(0);
    QCOMPARE(version->text(0), QStringLiteral("Version = 4"));
    QCOMPARE(version->background(0).style(), Qt::NoBrush);
    other.setDataInstances({});
    QCOMPARE(other.topLevelItemCount(), 0);
    // Fetched again because the tab change filled the view anew, and the item behind the old
    // pointer may be gone.
    ipv4 = view->topLevelItem(0);
    // Opened again, since the state outlives the view and the file.
    ipv4->setExpanded(true);
}

namespace {

// A fixed trace of eight records from the test data, not one written by trace(). The macro is a
// string literal that the compiler joins with the rest of the path.
QString relatedTracePath()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/PacketTracer/data/related.trace");
}

// The records of the current file with a flag, or not shown.
QString flaggedRecords(std::optional<STraceFile::RecordFlag> flag)
{
    // Without a flag it lists the records that are not visible, for whatever reason they are
    // hidden. Numbers count from 0 and are joined by blanks, as in "0 2 4 7", the form used in the
    // data table.
    STraceFile file;
    QStringList list;
    for (quint64 r = 0; r < file.recordCount(); ++r) {
        if (flag ? file.hasFlag(*flag, r) : !file.isRecordVisible(r))
            list << QString::number(r);
    }
    return list.join(QLatin1Char(' '));
}

// Builds the expected box for a command refused while records are hidden, as title, bar, text. The
// run of blanks between the two sentences is part of the compared text, so its length has to be
// exact.
QString refusal(int blanks, const QString &tail)
{
    return QStringLiteral("Kelio|Some of the records are hidden as a result of hide or filter record operation.")
           + QString(blanks, QLatin1Char(' ')) + tail;
}

} // namespace

// Each row gives the steps and the state expected after the last one: marked, related and hidden
// records, the current row and the boxes in order of appearance. The row counts visible rows, so
// it differs from the record once something is hidden; -1 means no current row. Marks and
// relations are separate flags, and one record can have both.
void TestTracerOpen::recordCommands_data()
{
    // Steps: a command name goes to the tab widget; "sel:a" or "sel:a-b"
    // selects rows, "clear" drops the selection, "click:row:on" clicks a
    // Mark box, "filter:n" keeps the records from node n ("-": no rule),
    // "find:n" searches for message number n. Records count from 0; the
    // file has node 2 message 7 at 0, 2, 4, 7 and node 2 message 8 at 1, 6.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("related");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("boxes");
    // Marks in the order 6, 2, 4, so that stepping in the order 2, 4, 6 proves the list is sorted.
    // It leaves row 4 as the current one.
    const QString marks = QStringLiteral("sel:6 toggleMark sel:2 toggleMark sel:4 toggleMark ");
    // Record 0 is node 2, message 7, so its relation is 0, 2, 4 and 7, including itself; the
    // single mark stays at 0.
    const QString related = QStringLiteral("sel:0 toggleMark markRelated ");
    const QString mixed = QStringLiteral(
        "Kelio|You are attempting to make a new selection on a previous result of a marking operation.")
        + QString(15, QLatin1Char(' '))
        + QStringLiteral("Please select \"Unmark All\" or \"Unmark Related\" before making any new selections.");
    const QString h1 = refusal(60, QStringLiteral("Please select \"Show All\" before searching related records."));
    // The pairs h1 and h2, and h3 and h4, differ in nothing but the final full stop. Which command
    // uses which matters, as the texts are compared exactly.
    const QString h2 = refusal(60, QStringLiteral("Please select \"Show All\" before searching related records"));
    const QString h3 = refusal(60, QStringLiteral("Please select \"Show All\" before searching marked records."));
    const QString h4 = refusal(60, QStringLiteral("Please select \"Show All\" before searching marked records"));
    const QString h5 = refusal(60, QStringLiteral("Please select \"Show All\" before making any new selections."));
    const QString h6 = refusal(64, QStringLiteral("Please select \"Show All\" before unmarking related records."));
    const QString none = QStringLiteral("Kelio|Please mark some records.");
    const QString firstReached = QStringLiteral("Kelio|First 'Marked' reached. Please Use 'Next Marked'");

    QTest::newRow("marked ascending, first") << marks + "moveFirstMarked" << "2 4 6" << "" << "" << 2 << QStringList{};
    QTest::newRow("next marked") << marks + "moveFirstMarked moveNextMarked" << "2 4 6" << "" << "" << 4 << QStringList{};
    QTest::newRow("last marked") << marks + "sel:0 moveLastMarked" << "2 4 6" << "" << "" << 6 << QStringList{};
    QTest::newRow("next marked at the last")
        << marks + "sel:6 moveNextMarked" << "2 4 6" << "" << "" << 6
        << QStringList{"Kelio|Last Marked Reached. Please Use \"Previous Marked\""};
    QTest::newRow("previous marked") << marks + "sel:6 movePreviousMarked" << "2 4 6" << "" << "" << 4 << QStringList{};
    QTest::newRow("previous marked at the first")
        << marks + "sel:2 movePreviousMarked" << "2 4 6" << "" << "" << 2 << QStringList{firstReached};
    QTest::newRow("next marked off the list") << marks + "sel:3 moveNextMarked" << "2 4 6" << "" << "" << 3
                                              << QStringList{"Warning|Please select a marked record."};
    QTest::newRow("previous marked off the list") << marks + "sel:3 movePreviousMarked" << "2 4 6" << "" << "" << 3
                                                  << QStringList{"Kelio|Please select a marked record."};
    QTest::newRow("next marked, nothing selected")
        << marks + "clear moveNextMarked movePreviousMarked" << "2 4 6" << "" << "" << -1
        << QStringList{"Warning|No items selected! Please select a marked item.",
                       "Kelio|No items selected! Please select a marked item."};
    QTest::newRow("marked steps, none marked")
        << "sel:1 moveFirstMarked moveLastMarked moveNextMarked movePreviousMarked" << "" << "" << "" << 1
        << QStringList{none, none, none, "Kelio|No items marked! Please mark item(s)."};
    // The second markAll leaves the marks on; it is no toggle. Row 0 is current because opening
    // selects it.
    QTest::newRow("mark all twice, unmark all") << "markAll markAll unmarkAll" << "" << "" << "" << 0 << QStringList{};
    // The first toggle marks 1, 2 and 3, the second takes 2 and 3 off again, leaving 1. Row 2 is
    // current as the start of the last range.
    QTest::newRow("toggle a range") << "sel:1-3 toggleMark sel:2-3 toggleMark" << "1" << "" << "" << 2 << QStringList{};

    QTest::newRow("mark related") << related << "0" << "0 2 4 7" << "" << 0 << QStringList{};
    // Records 3 and 6 are marked and 0 is selected. The relation starts from the lowest mark, 3,
    // and no other record shares its node and message number, so the related list is just "3".
    QTest::newRow("related from the first marked, not the selected")
        << "sel:6 toggleMark sel:3 toggleMark sel:0 markRelated" << "3 6" << "3" << "" << 0 << QStringList{};
    QTest::newRow("mark related, none marked")
        << "sel:0 markRelated moveFirstRelated" << "" << "" << "" << 0 << QStringList{"Kelio|Mark atleast one record."};
    // While a relation exists, new marks are refused, once for each of the two commands, and both
    // lists stay as they were.
    QTest::newRow("toggle and mark all refused")
        << related + "sel:1 toggleMark markAll" << "0" << "0 2 4 7" << "" << 1 << QStringList{mixed, mixed};
    QTest::newRow("unmark related allows single marks")
        << related + "unmarkRelated sel:1 toggleMark" << "0 1" << "" << "" << 1 << QStringList{};
    QTest::newRow("unmark related without relation")
        << "unmarkRelated" << "" << "" << "" << 0
        << QStringList{"Kelio|No previous records are marked using \"Mark Related\" option"};
    QTest::newRow("unmark all ends the relation") << related + "unmarkAll sel:1 toggleMark" << "1" << "" << "" << 1
                                                    << QStringList{};
    QTest::newRow("related steps")
        << related + "moveFirstRelated moveNextRelated moveNextRelated" << "0" << "0 2 4 7" << "" << 4 << QStringList{};
    QTest::newRow("last related, then past it")
        << related + "moveLastRelated moveNextRelated" << "0" << "0 2 4 7" << "" << 7
        << QStringList{"Kelio|Last Marked Reached Please Use Previous Mark"};
    // From a row outside the relation the step goes to its first record, 0, and not to the next
    // one below, 7. The step back, tested next, stays where it is and shows a box.
    QTest::newRow("next related from outside the list") << related + "sel:5 moveNextRelated" << "0" << "0 2 4 7" << ""
                                                         << 0 << QStringList{};
    QTest::newRow("previous related from outside the list")
        << related + "sel:5 movePreviousRelated" << "0" << "0 2 4 7" << "" << 5 << QStringList{firstReached};
    QTest::newRow("related steps, nothing selected")
        << related + "clear moveNextRelated movePreviousRelated" << "0" << "0 2 4 7" << "" << -1
        << QStringList{"Kelio|No items selected! Please select a marked related item.",
                       "Kelio|No items selected! Please select a marked related item."};
    QTest::newRow("related steps without relation")
        << "sel:3 moveNextRelated moveFirstRelated moveLastRelated" << "" << "" << "" << 3 << QStringList{};

    // Records 3 and 5 are marked and 3 is unmarked again. The last clicked row, 3, is the current
    // one.
    QTest::newRow("box click marks and unmarks") << "click:3:1 click:5:1 click:3:0" << "5" << "" << "" << 3
                                                 << QStringList{};
    // Record 1 has message 8, so ticking it is refused with a box. Unticking record 2 is allowed
    // and takes it out of the relation, leaving 0, 4 and 7.
    QTest::newRow("box click off a relation")
        << related + "click:1:1 click:2:0" << "0" << "0 4 7" << "" << 2
        << QStringList{"Kelio|You have selected multiple combinations for Originating Node and Message Sequence "
                       "Number."
                       + QString(19, QLatin1Char(' '))
                       + "Please either select a single record or records with common Originating Node and "
                         "Message Sequence Number."};
    QTest::newRow("box click back into the relation")
        << related + "click:2:0 click:2:1" << "0" << "0 2 4 7" << "" << 2 << QStringList{};

    // Hiding removes the selection, so the current row is -1. The five commands after it are
    // refused one by one, giving five boxes.
    QTest::newRow("hide two, refusals")
        << "sel:1-2 hideRecords moveFirstMarked markRelated moveLastMarked moveNextMarked movePreviousMarked"
        << "" << "" << "1 2" << -1 << QStringList{h3, h5, h4, h4, h4};
    QTest::newRow("hide, related refusals")
        << related + "sel:1 hideRecords moveFirstRelated moveLastRelated moveNextRelated movePreviousRelated "
                     "unmarkRelated"
        << "0" << "0 2 4 7" << "1" << -1 << QStringList{h1, h2, h1, h1, h6};
    QTest::newRow("show all ends the refusals")
        << "sel:1-2 hideRecords showAll sel:0 toggleMark moveFirstMarked markRelated" << "0" << "0 2 4 7" << "" << 0
        << QStringList{};
    // With record 0 hidden, the first visible row is row 0 again but stands for record 1.
    QTest::newRow("first row after a hide is the first shown")
        << "sel:0 hideRecords moveLast moveFirst" << "" << "" << "0" << 0 << QStringList{};
    QTest::newRow("last, and no step past it") << "moveLast moveNext" << "" << "" << "" << 7 << QStringList{};
    QTest::newRow("mark all covers hidden records")
        << "sel:1 hideRecords markAll" << "0 1 2 3 4 5 6 7" << "" << "1" << -1 << QStringList{};

    QTest::newRow("show marked blocks the steps")
        << "sel:1 toggleMark sel:3 toggleMark showMarked moveFirst moveNext moveLast" << "1 3" << ""
        << "0 2 4 5 6 7" << -1 << QStringList{};
    // Records 1 and 3 are the two visible rows, so the last marked one, record 3, is row 1.
    QTest::newRow("show marked, then the marked steps")
        << "sel:1 toggleMark sel:3 toggleMark showMarked moveLastMarked" << "1 3" << "" << "0 2 4 5 6 7" << 1
        << QStringList{};
    QTest::newRow("show marked shows the relation") << related + "showMarked" << "0" << "0 2 4 7" << "1 3 5 6" << -1
                                                    << QStringList{};
    // Record 2 was hidden by hand before showMarked. That fact survives, so the marked steps are
    // still refused.
    QTest::newRow("show marked keeps a hand-hidden refusal")
        << "sel:2 hideRecords sel:0 toggleMark showMarked moveFirstMarked" << "0" << "" << "1 2 3 4 5 6 7" << -1
        << QStringList{h3};
    // Here the hand-hidden record is itself the marked one. Showing it again leaves nothing hidden
    // by hand, and the step works without a box.
    QTest::newRow("show marked brings a hidden marked record back")
        << "sel:0 toggleMark hideRecords showMarked moveFirstMarked" << "0" << "" << "1 2 3 4 5 6 7" << 0
        << QStringList{};
    // Showing the marked records and then hiding them leaves no row at all, so neither the
    // selection nor the step finds anything.
    QTest::newRow("hide marked, steps again")
        << "sel:1 toggleMark sel:3 toggleMark showMarked hideMarked sel:0 moveNext" << "1 3" << "" << "0 1 2 3 4 5 6 7"
        << -1 << QStringList{};
    // With 1 and 3 hidden, the step from row 0 reaches row 1, which is record 2.
    QTest::newRow("hide marked") << "sel:1 toggleMark sel:3 toggleMark hideMarked sel:0 moveNext" << "1 3" << ""
                                 << "1 3" << 1 << QStringList{};

    // A filter starts afresh: the mark, the relation and the hidden record 3 are dropped. Record 3
    // is hidden again just because it, like 5, is not from node 2.
    QTest::newRow("filter ends marks and hides") << related + "sel:3 hideRecords filter:2" << "" << "" << "3 5" << -1
                                                 << QStringList{};
    QTest::newRow("filter without rules shows every row")
        << "sel:2 hideRecords filter:- moveFirstMarked" << "" << "" << "" << -1 << QStringList{none};
    QTest::newRow("filter rejecting every record")
        << "filter:9" << "" << "" << "0 1 2 3 4 5 6 7" << -1
        << QStringList{"Kelio|No such records found! \nPlease reload file to view records."};
    // Starting at row 0, the search reaches 1 and then 6; the third call finds no more, shows a
    // box and stays at 6.
    QTest::newRow("find next, then no more")
        << "find:8 moveFindNext moveFindNext moveFindNext" << "" << "" << "" << 6
        << QStringList{"Kelio|No records found"};
    QTest::newRow("find first") << "find:8 sel:7 moveFindFirst" << "" << "" << "" << 1 << QStringList{};
}

// Interprets the step text word by word against the live table, then compares flags, current row,
// row count and boxes.
void TestTracerOpen::recordCommands()
{
    QFETCH(QString, steps);
    QFETCH(QString, marked);
    QFETCH(QString, related);
    QFETCH(QString, hidden);
    QFETCH(int, row);
    QFETCH(QStringList, boxes);
    KelioTest::BoxRecorder recorder;
    m_app->slotFileOpen(relatedTracePath());
    QCOMPARE(tabs()->count(), 1);
    // Every row in the view's window, as on a screen of usual size.
    table()->table()->resize(800, 600);
    // The range and click steps turn row numbers into view indexes, which exist just for rows
    // inside the window. All eight must be in it.
    QCOMPARE(table()->pageModel()->rowCount(), 8);
    recorder.clear();
    STraceFile file;
    // The shared prefixes end in a blank, and empty parts are skipped so that joining them does no
    // harm.
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = step.split(QLatin1Char(':'));
        SRecordTableWidget *t = table();
        if (parts.first() == QLatin1String("sel")) {
            const QStringList range = parts.at(1).split(QLatin1Char('-'));
            // Makes the first row of the range the current one. The selection below then adds the
            // other rows and does not move the current row.
            t->gotoRow(range.first().toUInt());
            if (range.size() == 2) {
                SRecordPageModel *page = t->pageModel();
                t->table()->selectionModel()->select(
                    QItemSelection(page->index(range.first().toInt() - page->firstRow(), 0),
                                   page->index(range.last().toInt() - page->firstRow(), page->columnCount() - 1)),
                    QItemSelectionModel::Select);
            }
        } else if (parts.first() == QLatin1String("clear")) {
            t->table()->selectionModel()->clear();
        } else if (parts.first() == QLatin1String("click")) {
            SRecordPageModel *page = t->pageModel();
            // Goes through the page model, which is where a click on the box arrives. It has to
            // return true also for a click that is refused with a message, as in "box click off a
            // relation".
            QVERIFY(page->setData(page->index(parts.at(1).toInt() - page->firstRow(), SRecordTableData::MarkColumn),
                                  parts.at(2) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked,
                                  Qt::CheckStateRole));
        } else if (parts.first() == QLatin1String("filter")) {
            // For "-" no rule is added, and the filter runs without any.
            if (parts.at(1) != QLatin1String("-"))
                file.currentFilter()->addRule(QStringLiteral("{Header}{Originating Node}"),
                                              new SNumericalSearchCondition(0), parts.at(1));
            tabs()->filter();
        } else if (parts.first() == QLatin1String("find")) {
            // Only stores the rule; the search itself starts with the find step that follows.
            file.currentFinder()->addRule(QStringLiteral("{Header}{Message Sequence Number}"),
                                          new SNumericalSearchCondition(0), parts.at(1));
        } else {
            // Calls the slot by its name. invokeMethod returns false if the tab widget has no such
            // slot, so a misspelled step fails here and its text is printed.
            QVERIFY2(QMetaObject::invokeMethod(tabs(), qPrintable(step)), qPrintable(step));
        }
    }
    QCOMPARE(flaggedRecords(STraceFile::RecordFlag::Marked), marked);
    QCOMPARE(flaggedRecords(STraceFile::RecordFlag::Related), related);
    QCOMPARE(flaggedRecords(std::nullopt), hidden);
    QCOMPARE(table()->currentRow(), row);
    // The visible rows are the eight records less the hidden ones. Skipping empty parts makes an
    // empty list count as 0 and not as 1.
    QCOMPARE(table()->rowCount(), 8 - int(hidden.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()));
    QStringList shown;
    for (const KelioTest::ShownBox &box : recorder.boxes())
        shown << box.title + QLatin1Char('|') + box.text;
    QCOMPARE(shown, boxes);
    // The Mark box stands for a mark of either kind.
    SRecordTableData *model = table()->tableData();
    // Goes over the visible rows and asks the file by record, since row and record differ once
    // something is hidden.
    for (int r = 0; r < model->rowCount(); ++r) {
        const quint64 record = model->recordForRow(quint64(r));
        const bool on = file.isRecordMarked(record) || file.isRecordRelated(record);
        QCOMPARE(model->index(r, SRecordTableData::MarkColumn).data(Qt::CheckStateRole).toInt(),
                 int(on ? Qt::Checked : Qt::Unchecked));
    }
}

// Sends the whole list of commands to the tab widget, first without a tab and then with two, and
// checks that the tab in the background is left as it was.
void TestTracerOpen::commandsReachCurrentTabOnly()
{
    KelioTest::BoxRecorder recorder;
    const QStringList commands{"moveNext", "movePrevious", "moveFirst", "moveLast", "moveNextPage",
                               "movePreviousPage", "moveFirstMarked", "moveLastMarked", "moveNextMarked",
                               "movePreviousMarked", "moveFirstRelated", "moveLastRelated", "moveNextRelated",
                               "movePreviousRelated", "moveFindFirst", "moveFindNext", "toggleMark", "markAll",
                               "unmarkAll", "markRelated", "unmarkRelated", "hideRecords", "showAll", "showMarked",
                               "hideMarked", "filter", "setTimePrecision"};
    // No tab: every command does nothing.
    for (const QString &c : commands)
        QVERIFY(QMetaObject::invokeMethod(tabs(), qPrintable(c)));
    // With no tab open, the commands must not even show a message.
    QVERIFY(recorder.boxes().isEmpty());
    m_app->slotFileOpen(relatedTracePath());
    m_app->slotFileOpen(trace(QStringLiteral("good.trace")));
    SRecordTableWidget *first = tabs()->tables().at(0);
    first->gotoRow(3);
    tabs()->setCurrentIndex(1);
    table()->gotoRow(2);
    // The filter near the end of the list has no rules and clears marks and hidden records, so the
    // second file has nothing hidden before the Hide below.
    for (const QString &c : commands)
        QVERIFY(QMetaObject::invokeMethod(tabs(), qPrintable(c)));
    // The mode's Hide reaches the records, not the widgets.
    table()->gotoRow(4);
    m_app->slotFilterHide();
    QVERIFY(!tabs()->isHidden());
    QVERIFY(!table()->isHidden());
    // Counts the records hidden by hand in the second file: just the selected record 4.
    QCOMPARE(flaggedRecords(STraceFile::RecordFlag::HiddenByHide), QStringLiteral("4"));
    tabs()->setCurrentIndex(0);
    // After the change of tab, flaggedRecords reads the first file, which must have nothing
    // hidden, marked or related.
    QCOMPARE(flaggedRecords(std::nullopt), QString());
    QCOMPARE(flaggedRecords(STraceFile::RecordFlag::Marked), QString());
    QCOMPARE(flaggedRecords(STraceFile::RecordFlag::Related), QString());
    QCOMPARE(first->currentRow(), 3);
    // The table keeps modes of its own beside the record flags; those of the background tab must
    // be untouched too.
    QVERIFY(!first->rowsHidden() && !first->markedOnly() && !first->relatedMode());
}

// The file has rows 0 to 7. On row 7 Next and Last are off, giving "1100"; on row 0 First and
// Previous are off, giving "0011"; in between the four are on.
void TestTracerOpen::stepsSetRecordActions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("enabled"); // First, Previous, Next, Last
    QTest::newRow("next to the last row") << 6 << "slotNavigationNextRecord" << 7 << "1100";
    QTest::newRow("next in the middle") << 2 << "slotNavigationNextRecord" << 3 << "1111";
    QTest::newRow("previous to row 0") << 1 << "slotNavigationPreviousRecord" << 0 << "0011";
    QTest::newRow("previous in the middle") << 5 << "slotNavigationPreviousRecord" << 4 << "1111";
    QTest::newRow("first") << 5 << "slotNavigationFirstRecord" << 0 << "0011";
    QTest::newRow("last") << 2 << "slotNavigationLastRecord" << 7 << "1100";
}

// Runs one navigation slot of the application and checks both the new row and the four actions,
// which must follow the row that was reached.
void TestTracerOpen::stepsSetRecordActions()
{
    QFETCH(int, from);
    QFETCH(QString, slot);
    QFETCH(int, row);
    QFETCH(QString, enabled);
    KelioTest::BoxRecorder recorder;
    m_app->slotFileOpen(relatedTracePath());
    table()->gotoRow(uint(from));
    QVERIFY(QMetaObject::invokeMethod(m_app, qPrintable(slot)));
    QCOMPARE(table()->currentRow(), row);
    QString on;
    // Builds one digit per action in the order First, Previous, Next, Last, so that a failure
    // shows the four states at once.
    for (const char *name : {"First", "Previous", "Next", "Last"})
        on += m_app->guiLayout()->action(QStringLiteral("Tracer.MT.Navigation%1Record").arg(QLatin1String(name)))->isEnabled()
                  ? QLatin1Char('1')
                  : QLatin1Char('0');
    QCOMPARE(on, enabled);
}

// Checks the record number dialog: what it is asked with, and that the number typed means a record
// of the file and not a row of the table.
void TestTracerOpen::gotoRecord()
{
    KelioTest::BoxRecorder recorder;
    QList<BUFDialogSeam::Request> asked;
    int answer = 0;
    // Answers in place of the dialog and keeps the request for the checks. The variable answer
    // doubles as a switch: 0 stands for Cancel, a greater value is accepted. The lambda refers to
    // locals of this test, so it is taken out at the end.
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &r) {
        asked << r;
        BUFDialogSeam::Answer a;
        a.accepted = answer > 0;
        a.value = answer;
        return a;
    });
    m_app->slotNavigationGoto(); // no file: no question
    QVERIFY(asked.isEmpty());
    m_app->slotFileOpen(relatedTracePath());
    table()->gotoRow(2);
    answer = 5;
    m_app->slotNavigationGoto();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, BUFDialogSeam::Kind::Integer);
    QCOMPARE(asked.first().caption, QStringLiteral("Kelio"));
    QCOMPARE(asked.first().label, QStringLiteral("Record Number: "));
    // The dialog starts at the current record counted from 1: row 2 gives 3. The range is 1 to 8
    // for the same reason, and the answer 5 leads to row 4.
    QCOMPARE(asked.first().value, 3);
    QCOMPARE(asked.first().minimum, 1);
    QCOMPARE(asked.first().maximum, 8);
    QCOMPARE(asked.first().parent, static_cast<QWidget *>(table()));
    QCOMPARE(table()->currentRow(), 4);
    // Numbers are records: after a hide and a sort they still name the record.
    table()->gotoRow(1);
    // Hides record 1, the selected one. This also leaves the table without a current row, which is
    // why the next dialog starts at 1.
    tabs()->hideRecords();
    table()->enableTableSort(SRecordTableData::IndexColumn); // descending
    m_app->slotNavigationGoto();
    SRecordTableData *model = table()->tableData();
    // The rows now show the records 7, 6, 5, 4, 3, 2, 0. The answer 5 still means record 4, which
    // is found at row 3.
    QCOMPARE(model->recordForRow(quint64(table()->currentRow())), quint64(4));
    QCOMPARE(asked.last().value, 1); // no current row after the hide
    answer = 0; // cancel
    m_app->slotNavigationGoto();
    QCOMPARE(model->recordForRow(quint64(table()->currentRow())), quint64(4));
    answer = 2; // a hidden record: nothing selected anew
    m_app->slotNavigationGoto();
    QCOMPARE(model->recordForRow(quint64(table()->currentRow())), quint64(4));
    // The dialog for the hidden record started at 5, so the cancelled one before it had left
    // record 4 current.
    QCOMPARE(asked.last().value, 5);
    QVERIFY(recorder.boxes().isEmpty());
    BUFDialogSeam::setAnswerer({});
}

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because the classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestTracerOpen)
#include "tst_traceropen.moc"
