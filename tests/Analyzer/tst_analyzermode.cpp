/*
 * Drives the analyzer through its slots and menus and checks the file entries, metric pages, graph
 * tabs, recent files and messages that result. One application object serves all tests: init()
 * closes the stat files, but options such as multiple graphs or histogram carry over, so tests put
 * them back. Files are opened through load(), which waits for the load to end, and options are
 * changed through click(), which flips an action and runs its slot. Graph tests are written as
 * short step words for runStep(), which checks after each step that tabs, thumbnail pages and
 * graph records still match. The last tests work on a text pane and a completion model of their
 * own.
 */
#include "Analyzer/FindDialog.h"
#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SBinWidth.h"
#include "Analyzer/SFileObjectManager.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/STextBrowser.h"
#include "Analyzer/SThumbnailView.h"
#include "Framework/BUFGUILayout.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QStatusBar>
#include <QSignalSpy>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Names checked by two tests: firstStates() compares each one's enabled state with its own set,
// and guiDescriptionBindsEveryAction() looks each one up in the XML file. A name added here must
// be in that file, and in the set too if it starts enabled.
const char *const kActions[] = {
    "Analyzer.MN.AnalyzeStatFile",          "Analyzer.MN.CloseStatFile",        "Analyzer.MN.CloseAllStatFile",
    "Analyzer.MN.DelimitedCurrentGraphRow", "Analyzer.MN.DelimitedCurrentGraphCol",
    "Analyzer.MN.DelimitedAllOpenedGraphRow", "Analyzer.MN.DelimitedAllOpenedGraphCol",
    "Analyzer.MN.DelimitedAllGraphRow",     "Analyzer.MN.DelimitedAllGraphCol", "Analyzer.MN.AsImage",
    "Analyzer.MN.Print",                    "Analyzer.MN.DisplayNodeName",      "Analyzer.MN.MergedGraph",
    "Analyzer.MN.CollapseGraph",            "Analyzer.MN.GraphProperties",      "Analyzer.MN.BinWidthToolbarMenu",
    "Analyzer.MN.ViewToolBarMenu",          "Analyzer.MN.AllToolbar",           "Analyzer.MN.SingleGraph",
    "Analyzer.MN.MultipleGraph",            "Analyzer.MN.BarGraph",             "Analyzer.MN.HistogramGraph",
    "Analyzer.MN.CompareNodeWise",          "Analyzer.MN.CompareIPAddr",        "Analyzer.MN.CompareMetricSum",
    "Analyzer.MN.CompareMetricAverage",
};

QString samplePath(const char *name)
{
    return KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample/") + QLatin1String(name);
}

// Only looks the item up: no page or item is made current and no graph is opened. The item belongs
// to the tool box passed in, so it has to be looked up again when the application shows another
// one. A null box or an unknown name gives null.
QTreeWidgetItem *metricItem(QToolBox *box, const QString &layer, const QString &protocol, const QString &metric)
{
    for (int i = 0; box && i < box->count(); ++i) {
        if (box->itemText(i) != layer)
            continue;
        auto *tree = qobject_cast<QTreeWidget *>(box->widget(i));
        for (int p = 0; tree && p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *item = tree->topLevelItem(p);
            if (item->text(0) != protocol)
                continue;
            for (int m = 0; m < item->childCount(); ++m) {
                if (item->child(m)->text(0) == metric)
                    return item->child(m);
            }
        }
    }
    return nullptr;
}

// The analyzer's progress dialogs that still exist; a finished one may wait
// for an outer event loop to delete it.
QList<QProgressDialog *> progressDialogs()
{
    QList<QProgressDialog *> found;
    // Hidden windows are in this list too, so a finished dialog is found until it is really
    // deleted.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
            found.append(dialog);
    }
    return found;
}

} // namespace

// QtTest runs these slots in the order of their declaration. firstStates() has to stay ahead of
// the tests that load files, because it expects the starting folder and options, which loads and
// clicks change.
class TestAnalyzerMode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void firstStates();
    void guiDescriptionBindsEveryAction();
    void loadOneFile();
    void experimentsAndDuplicates();
    void badFiles_data();
    void badFiles();
    void requestsWaitForTheLoad();
    void switchingAndClosing();
    void pickMetric();
    void closingTheLastFileThenBuildingAgain();
    void progressEndsWithItsWork();
    void sampleTreePages();
    void graphsStayWithTheirData();
    void sumAndAverageRedraw();
    void nodePagingToolBar();
    void menuState_data();
    void menuState();
    void canMergeGraphs_data();
    void canMergeGraphs();
    void recentFiles();
    void recentFileMenuTrimsTheList();
    void recentFileChoices();
    void findInPane_data();
    void findInPane();
    void findKeys_data();
    void findKeys();
    void completionKeepsLetterCase();

private:
    // True when the files are open afterwards, whether they were parsed now or were open already.
    bool load(const QStringList &paths);
    // Runs one step word of the menuState() table and then checks that tabs, pages and records
    // agree.
    void runStep(const QString &step);
    // Takes the short action name, without "Analyzer.MN.".
    void click(const char *name);
    // Filling the menu also trims the list file, so calling this can change what recentList()
    // returns.
    QStringList recentMenu();
    QStringList recentList();
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }

    KelioTest::TemporaryHome m_home;
    QTemporaryDir m_dir;
    QByteArray m_oldKelioHome;
    SAnalyzerApp *m_app = nullptr;
    QWidget m_parent;
    // In the order of the names in initTestCase(); firstStates() relies on index 0 being the graph
    // tabs and 2 the stat file label.
    QWidget *m_widgets[6] = {};
};

void TestAnalyzerMode::initTestCase()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    QVERIFY(QDir().mkpath(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1")));
    m_app = SAnalyzerApp::instance();
    // Only the parent folder was made above, so this one comes from creating the application.
    QVERIFY(QDir(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data")).exists());
    const char *names[] = {"Analyzer.WS.GraphTabWidget",   "Analyzer.CB.ThumbnailLabel",
                           "Analyzer.CB.StatFileLabel",    "Analyzer.CB.ParseErrorLogLabel",
                           "Analyzer.CR.GraphMetricToolBox", "Analyzer.CR.AnalyzedFileListWidget"};
    // The count matches both the name list and the size of m_widgets; all three have to change
    // together.
    for (int i = 0; i < 6; ++i) {
        m_widgets[i] = m_app->fetchWidget(QLatin1String(names[i]), &m_parent);
        QVERIFY(m_widgets[i]);
    }
    QVERIFY(m_app->init());
}

// Runs before every test and every data row. It closes the files but leaves the options alone, so
// a test that changes an option has to put it back.
void TestAnalyzerMode::init()
{
    m_app->slotCloseAllStatFile();
    QCOMPARE(m_app->entryCount(), 0);
}

void TestAnalyzerMode::cleanupTestCase()
{
    const QString logs = m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data");
    // Checked before the delete, because the empty listing at the end would prove nothing if there
    // had been no such files.
    QVERIFY(!QDir(logs).entryList({QStringLiteral("*.pdata")}).isEmpty());
    // Destroying the application object must also clear the shared instance and remove its
    // ".pdata" files. No test may follow this, since m_app is not valid any more.
    delete m_app;
    QVERIFY(!SAnalyzerApp::existingInstance());
    QVERIFY(QDir(logs).entryList({QStringLiteral("*.pdata")}).isEmpty());
}

bool TestAnalyzerMode::load(const QStringList &paths)
{
    // Set up before the request, so a signal sent at any time after it is recorded.
    QSignalSpy finished(m_app, &SAnalyzerApp::loadFinished);
    m_app->loadStatFiles(paths);
    // A request for files that are already open starts no load and sends no signal. Waiting for
    // one would use up the 20 seconds and report a failure.
    if (!m_app->isLoading() && finished.isEmpty())
        return true; // nothing to parse (already open)
    if (!finished.wait(20000))
        return false;
    // The signal's first argument tells whether the load succeeded; a wait that ran out gave false
    // above.
    return finished.first().first().toBool();
}

void TestAnalyzerMode::firstStates()
{
    // Asking for a widget again gives the one made before, not a second one.
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Analyzer.WS.GraphTabWidget"), &m_parent), m_widgets[0]);
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Analyzer.CB.StatFileLabel"), &m_parent), m_widgets[2]);
    // A name that the analyzer does not serve gives null, whether it looks like a real one or not.
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Analyzer.CL.FileSystemWidget"), &m_parent));
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Analyzer.XX.Unknown"), &m_parent));
    QCOMPARE(m_app->parseLogText()->name(), QStringLiteral("LOGGER"));
    QCOMPARE(m_app->statFileText()->name(), QString());
    // No "/scenarios/user" in the installation: the user's own folder.
    QCOMPARE(m_app->openDir(), QDir::homePath() + QLatin1String("/.kelioUserDir/kelio_5_1/scenarios/user"));

    // The complete set for the start: a listed action that is disabled and an unlisted one that is
    // enabled both fail the loop below.
    const QSet<QString> enabled = {"Analyzer.MN.AnalyzeStatFile",          "Analyzer.MN.DelimitedCurrentGraphRow",
                                   "Analyzer.MN.DelimitedCurrentGraphCol", "Analyzer.MN.DelimitedAllOpenedGraphRow",
                                   "Analyzer.MN.DelimitedAllOpenedGraphCol", "Analyzer.MN.DelimitedAllGraphRow",
                                   "Analyzer.MN.DelimitedAllGraphCol",     "Analyzer.MN.SingleGraph",
                                   "Analyzer.MN.MultipleGraph",            "Analyzer.MN.BarGraph",
                                   "Analyzer.MN.HistogramGraph",           "Analyzer.MN.CompareNodeWise",
                                   "Analyzer.MN.CompareIPAddr",            "Analyzer.MN.CompareMetricSum",
                                   "Analyzer.MN.CompareMetricAverage"};
    for (const char *name : kActions)
        QVERIFY2(action(name)->isEnabled() == enabled.contains(QLatin1String(name)), name);
    // The starting choices are one graph at a time, bars and comparison by node. Sum and average
    // are both unticked, as no entry with several files is open.
    const QSet<QString> checked = {"Analyzer.MN.SingleGraph", "Analyzer.MN.BarGraph", "Analyzer.MN.CompareNodeWise"};
    for (const char *name : {"Analyzer.MN.SingleGraph", "Analyzer.MN.MultipleGraph", "Analyzer.MN.BarGraph",
                             "Analyzer.MN.HistogramGraph", "Analyzer.MN.CompareNodeWise", "Analyzer.MN.CompareIPAddr",
                             "Analyzer.MN.CompareMetricSum", "Analyzer.MN.CompareMetricAverage"})
        QVERIFY2(action(name)->isChecked() == checked.contains(QLatin1String(name)), name);
    for (const char *name : {"Analyzer.MN.Close", "Analyzer.MN.ExportMenu", "Analyzer.MN.MultipleExperiments"})
        QVERIFY2(!m_app->guiLayout()->menu(QLatin1String(name))->isEnabled(), name);
}

void TestAnalyzerMode::guiDescriptionBindsEveryAction()
{
    QFile file(KelioTest::stageDir() + QLatin1String("/gui/icons/Analyzer/analyzer.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    // Keyed by item name, so of two items with the same name only the later one is kept. The slot
    // check in the loop still sees both.
    QHash<QString, QDomElement> items;
    const QDomNodeList nodes = doc.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement e = nodes.at(i).toElement();
        items.insert(e.attribute(QStringLiteral("name")), e);
        const QString slot = e.attribute(QStringLiteral("actSlot"));
        // The signature is normalized because indexOfSlot() compares text in the form moc stores.
        // Slots inherited from a base class count as well, and an item without the attribute
        // fails.
        QVERIFY2(SAnalyzerApp::staticMetaObject.indexOfSlot(QMetaObject::normalizedSignature(qPrintable(slot)).constData()) >= 0,
                 qPrintable(slot));
    }
    for (const char *name : kActions)
        QVERIFY2(items.contains(QLatin1String(name)), name);
    for (const char *slot : {"slotPageSetUp()", "slotOpenUserManual()", "slotConfirmAppQuit()"}) {
        bool bound = false;
        // These slots are searched over all items, so the test does not depend on the names of the
        // items that call them.
        for (const QDomElement &e : std::as_const(items))
            bound = bound || e.attribute(QStringLiteral("actSlot")) == QLatin1String(slot);
        QVERIFY2(bound, slot);
    }
    QCOMPARE(items.value(QStringLiteral("Analyzer.MN.AnalyzeStatFile")).attribute(QStringLiteral("actSlot")),
             QStringLiteral("slotAnalyzeFile()"));
    QCOMPARE(items.value(QStringLiteral("Analyzer.MN.SingleGraph")).attribute(QStringLiteral("toggleStatus")),
             QStringLiteral("true"));
    QVERIFY(QFile::exists(KelioTest::stageDir() + QLatin1String("/gui/icons/Analyzer/closetab.png")));
}

void TestAnalyzerMode::loadOneFile()
{
    QVERIFY(load({samplePath("run1.stat")}));
    QCOMPARE(m_app->entryCount(), 1);
    QCOMPARE(m_app->currentEntry(), 0);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("File(s) Analyzed. Click any metric to view graphs"));
    QCOMPARE(m_app->fileListArea()->listWidget()->item(0)->text(), QStringLiteral("run1.stat"));
    // With a single file the entry in the list and the title of the metric box show the same bare
    // file name, while the text pane starts with the full path.
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run1.stat"));
    QVERIFY(m_app->statFileText()->toPlainText().startsWith(samplePath("run1.stat")));
    QVERIFY(m_app->statFileText()->toPlainText().contains(QStringLiteral("Only first .stat file is displayed")));
    QVERIFY(m_app->parseLogText()->toPlainText().contains(QStringLiteral("Number Of Incomplete Lines:0")));
    // The pointer in the shared state must be empty once the load is over.
    QVERIFY(!m_app->state().progressDialog);
    QVERIFY(action("Analyzer.MN.CloseStatFile")->isEnabled());
    // The folder offered for the next file follows the file just loaded.
    QCOMPARE(m_app->openDir(), KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample"));
    QCOMPARE(m_app->addressNodeMap().value(QStringLiteral("190.0.1.5")), QStringLiteral("5"));
}

void TestAnalyzerMode::experimentsAndDuplicates()
{
    const QString a = samplePath("run1.stat");
    const QString b = samplePath("run2.stat");
    QVERIFY(load({a}));
    // Files requested together form one entry. Although run1 is open already, the pair is an entry
    // of its own, so there are two entries now and not three.
    QVERIFY(load({a, b}));
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->fileListArea()->listWidget()->item(1)->text(), QStringLiteral("run1.stat+run2.stat"));
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());
    QVERIFY(action("Analyzer.MN.CompareMetricAverage")->isEnabled());
    // An entry with several files brings the average option on by itself; nothing was clicked
    // here.
    QVERIFY(action("Analyzer.MN.CompareMetricAverage")->isChecked());
    QVERIFY(!action("Analyzer.MN.CompareMetricSum")->isChecked());

    // The same set in another order parses nothing and becomes current.
    m_app->slotFileChanged(0);
    QCOMPARE(m_app->currentEntry(), 0);
    // Row 0 was made current first, so the return to row 1 shows that the pair was found again
    // with its files in the other order.
    QVERIFY(load({b, a}));
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->currentEntry(), 1);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Unloading previous instances of file(s)..."));
    int row = -1;
    // A file named twice counts once: the request {a, a} finds the entry that holds run1 alone, in
    // row 0.
    QVERIFY(m_app->findEntry({a, a}, &row));
    QCOMPARE(row, 0);
}

// The last row does not create the file, so it cannot be opened. Its empty box text means that no
// message box may appear, while the other two rows expect exactly one.
void TestAnalyzerMode::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("box");
    QTest::newRow("zero bytes") << QByteArray() << true
                                << QStringLiteral("Could not parse stat file as it is empty! Parsing cannot continue.");
    QTest::newRow("no usable line") << QByteArray("x,y\n") << true << QStringLiteral("File is not a valid stat file.");
    QTest::newRow("unreadable") << QByteArray() << false << QString();
}

void TestAnalyzerMode::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(QString, box);

    // A valid entry is open first, so the checks can show that a failed load leaves it alone.
    QVERIFY(load({samplePath("run1.stat")}));
    const QString bad = m_dir.filePath(QStringLiteral("bad.stat"));
    // The file of the previous row is still in the shared folder; without this the "unreadable"
    // row would find one.
    QFile::remove(bad);
    if (create) {
        // Lives in this block only, so the content is written and the file closed before the load
        // reads it.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    KelioTest::BoxRecorder boxes;
    const QString before = m_app->lastStatus();
    // One bad file fails the whole request. run2 is valid, yet it is not added either, and the
    // number of entries stays at 1.
    QVERIFY(!load({samplePath("run2.stat"), bad}));
    QCOMPARE(m_app->entryCount(), 1);
    QCOMPARE(m_app->fileListArea()->listWidget()->count(), 1);
    QVERIFY(!m_app->state().progressDialog);
    QVERIFY(!m_app->isLoading());
    // A failed load leaves the status line as it was before.
    QCOMPARE(m_app->lastStatus(), before);
    if (box.isEmpty()) {
        QVERIFY(boxes.boxes().isEmpty());
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, box);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    }
}

void TestAnalyzerMode::requestsWaitForTheLoad()
{
    // One spy counts both loads, so it has to exist before the first request.
    QSignalSpy finished(m_app, &SAnalyzerApp::loadFinished);
    m_app->loadStatFiles({samplePath("run1.stat")});
    QVERIFY(m_app->isLoading());
    // Made while the first load runs: they run after it, in order.
    m_app->loadStatFiles({samplePath("run2.stat")});
    m_app->slotCloseStatFile(0);
    // The two loads give two signals. The list then holds run1 and run2, and the waiting close of
    // row 0 takes run1 out, which leaves run2.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    // The close request gives no loadFinished of its own, so the end of all the work is awaited
    // separately.
    QTRY_VERIFY(!m_app->isLoading());
    QCOMPARE(m_app->entryCount(), 1);
    QCOMPARE(m_app->fileListArea()->listWidget()->item(0)->text(), QStringLiteral("run2.stat"));
}

void TestAnalyzerMode::switchingAndClosing()
{
    QVERIFY(load({samplePath("run1.stat")}));
    QVERIFY(load({samplePath("run2.stat")}));
    QVERIFY(load({samplePath("run1.stat"), samplePath("run2.stat")}));
    QCOMPARE(m_app->entryCount(), 3);

    m_app->fileListArea()->listWidget()->setCurrentRow(0);
    m_app->slotFileChanged(0);
    QCOMPARE(m_app->currentEntry(), 0);
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run1.stat"));
    // The menu belongs to entries with several files; the current entry holds run1 alone.
    QVERIFY(!m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());

    // Closing row 0 moves the others up: run2 goes from 1 to 0 and becomes current, and the pair
    // goes from 2 to 1.
    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->currentEntry(), 0);
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run2.stat"));
    QVERIFY(m_app->statFileText()->toPlainText().startsWith(samplePath("run2.stat")));
    auto *manager = SFileObjectManager::instance();
    // Every metric page carries the row of its entry, which must be renumbered after a close, or
    // later requests from the page would reach the wrong entry.
    QCOMPARE(manager->toolWidgetAt(0)->fileIndex(), 0);
    QCOMPARE(manager->toolWidgetAt(1)->fileIndex(), 1);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("File Closed. Click another file to make it selected."));

    m_app->slotFileChanged(1);
    // The title joins the names with spaces around the plus sign, the list entry without them.
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run1.stat + run2.stat"));
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());

    // -1 names no row: two such calls close the two entries that are left.
    m_app->slotCloseStatFile(-1);
    m_app->slotCloseStatFile(-1);
    QCOMPARE(m_app->entryCount(), 0);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("File Closed. No File Exists."));
    QVERIFY(!action("Analyzer.MN.CloseStatFile")->isEnabled());
    QVERIFY(!action("Analyzer.MN.CloseAllStatFile")->isEnabled());
    QCOMPARE(m_app->statFileText()->toPlainText(), QStringLiteral("Currently No File Selected"));
}

void TestAnalyzerMode::pickMetric()
{
    QVERIFY(load({samplePath("run1.stat")}));
    QTreeWidgetItem *received = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                           QStringLiteral("Packets Received"));
    QVERIFY(received);
    auto *tabs = m_app->graphTabs();
    // The parent is the protocol's item, not a metric, so picking it opens nothing.
    m_app->slotCreateGraphForMetric(received->parent());
    QCOMPARE(tabs->count(), 0);

    m_app->slotCreateGraphForMetric(received);
    QCOMPARE(tabs->count(), 1);
    // The comparison is exact, including the two spaces after the colon.
    QCOMPARE(tabs->tabText(0), QStringLiteral("[IP :  Packets Received] Compare By : Node ID"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("BarChart - ByNode"));
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Created"));
    QCOMPARE(m_app->thumbnailStack()->count(), 1);
    QCOMPARE(m_app->state().graphs.size(), 1);
    QCOMPARE(m_app->state().graphs.first()->data().size(), 6);
    QVERIFY(action("Analyzer.MN.DisplayNodeName")->isEnabled());
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.ExportMenu"))->isEnabled());
    // Kept to tell whether the second pick reuses the tab or puts an equal one in its place.
    QWidget *first = tabs->widget(0);

    // Picking it again shows the same tab.
    m_app->slotCreateGraphForMetric(received);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), first);

    // Single-graph mode keeps one tab.
    QTreeWidgetItem *dropped = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                          QStringLiteral("Packets Dropped"));
    // In single-graph mode a new graph replaces the old one, so the tab count stays at 1 while the
    // record changes to the other metric.
    m_app->slotCreateGraphForMetric(dropped);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(m_app->state().graphs.size(), 1);
    QCOMPARE(m_app->state().graphs.first()->metric(), QStringLiteral("Packets Dropped"));

    // By IP address: the other tool box, and the tab says so. The graph by
    // node stays until a graph by address takes its place.
    action("Analyzer.MN.CompareIPAddr")->setChecked(true);
    m_app->slotSetIPAddress();
    QCOMPARE(tabs->count(), 1);
    QTreeWidgetItem *byAddress = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                            QStringLiteral("Packets Received"));
    QVERIFY(byAddress);
    m_app->slotCreateGraphForMetric(byAddress);
    QCOMPARE(tabs->tabText(0), QStringLiteral("[IP :  Packets Received] Compare By : IP Address"));
    // Node names apply to graphs by node only, so the action is off for a graph by address.
    QVERIFY(!action("Analyzer.MN.DisplayNodeName")->isEnabled());

    m_app->slotCloseTab();
    QCOMPARE(tabs->count(), 0);
    QVERIFY(!action("Analyzer.MN.GraphProperties")->isEnabled());
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Closed"));
    // Puts the comparison back to nodes, since init() does not reset options.
    m_app->slotSetNode();
}

void TestAnalyzerMode::closingTheLastFileThenBuildingAgain()
{
    // Closing every file and loading one again: a later build makes the
    // very same bars.
    const auto pick = [&] {
        // Looked up on every call, because closing files destroys the tool boxes of the earlier
        // round. If there is no item or no graph, the result is empty and the size check below
        // fails.
        QTreeWidgetItem *item = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                           QStringLiteral("Packets Received"));
        if (!item)
            return GraphDataVector();
        m_app->slotCreateGraphForMetric(item);
        return m_app->state().graphs.isEmpty() ? GraphDataVector() : m_app->state().graphs.first()->data();
    };
    QVERIFY(load({samplePath("run1.stat")}));
    QVERIFY(load({samplePath("run2.stat")}));
    // run2 was loaded last and is current, so these are its bars; the comparison at the end
    // therefore loads run2 again.
    const GraphDataVector first = pick();
    QCOMPARE(first.size(), 6);

    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 1);
    // Row 0 again: after the first close run2 has moved up into it.
    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 0);

    QVERIFY(load({samplePath("run2.stat")}));
    QVERIFY(first == pick());
}

void TestAnalyzerMode::progressEndsWithItsWork()
{
    // Loads, a repeated request ("Loaded.") and the switch to the next entry
    // after a close each finish a progress dialog.
    QVERIFY(load({samplePath("run1.stat")}));
    QVERIFY(load({samplePath("run2.stat")}));
    QVERIFY(load({samplePath("run1.stat")}));
    // run1 is closed while it is current, so the application has to switch to run2.
    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 1);
    // A finished dialog whose deletion still waits (the program asks its
    // exit questions from inside a nested event loop) must not come up over
    // what follows when its own show timer fires.
    QStringList shown;
    for (QProgressDialog *dialog : progressDialogs()) {
        // forceShow() is what the dialog's own timer calls once its minimum duration has passed.
        // Calling it by name here avoids waiting for the timer and works although the slot is
        // protected.
        QMetaObject::invokeMethod(dialog, "forceShow");
        if (dialog->isVisible())
            shown << dialog->windowTitle();
        // Hidden again, so a dialog that did come up does not stay over the rest of the test.
        dialog->hide();
    }
    QCOMPARE(shown, QStringList());

    // Closing every file, as the program's exit does, shows no progress at
    // all: no entry is made current only to be closed next.
    QVERIFY(load({samplePath("run1.stat")}));
    // Objects given to deleteLater() wait for an event loop. Sending these events now removes
    // finished dialogs, so the count starts from zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(progressDialogs().size(), 0);
    QVERIFY(m_app->close());
    QCOMPARE(m_app->entryCount(), 0);
    // Hidden dialogs and those waiting for deletion would be counted too, so zero means that none
    // was made at all.
    QCOMPARE(progressDialogs().size(), 0);
}

void TestAnalyzerMode::graphsStayWithTheirData()
{
    // Clicked before the load, so each pick adds a tab instead of replacing the one before.
    click("MultipleGraph");
    QVERIFY(load({samplePath("run1.stat")}));
    auto *tabs = m_app->graphTabs();
    runStep(QStringLiteral("pick A"));
    QWidget *first = tabs->widget(0);

    // Another file opened: the first file's graph stays open.
    QVERIFY(load({samplePath("run2.stat")}));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), first);
    runStep(QStringLiteral("pick A"));
    // It is the same metric, but it comes from another entry, so it gets a tab of its own.
    QCOMPARE(tabs->count(), 2);

    // Another comparison: the graphs by node stay; the same metric by
    // address is a graph of its own.
    click("CompareIPAddr");
    QCOMPARE(tabs->count(), 2);
    runStep(QStringLiteral("pick A"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral("[IP :  Packets Received] Compare By : IP Address"));
    QCOMPARE(m_app->state().graphs.size(), 3);

    // Closing run2 closes its two graphs only, and Multiple Graphs stays.
    m_app->slotCloseStatFile(1);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), first);
    QCOMPARE(m_app->state().graphs.size(), 1);
    QVERIFY(action("Analyzer.MN.MultipleGraph")->isChecked());
    QCOMPARE(m_app->state().multipleGraphs, 1);
    // These two clicks restore the options for the tests that follow; init() would leave them as
    // they are.
    click("CompareNodeWise");
    click("SingleGraph");
}

void TestAnalyzerMode::sumAndAverageRedraw()
{
    QVERIFY(load({samplePath("run1.stat"), samplePath("run2.stat")}));
    auto *tabs = m_app->graphTabs();
    runStep(QStringLiteral("pick A"));
    QCOMPARE(tabs->count(), 1);
    QVERIFY(tabs->tabText(0).endsWith(QStringLiteral(" : Average per node")));
    // A copy of the averaged values, kept because the open graph is rebuilt below.
    const GraphDataVector average = m_app->state().graphs.first()->data();

    // The open graph is built again with the other combination, in place.
    click("CompareMetricSum");
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(m_app->state().graphs.size(), 1);
    // Mode 1 is the sum. The number of records stays at 1 because the graph is rebuilt and not
    // added.
    QCOMPARE(m_app->state().graphs.first()->combineMode(), 1);
    QVERIFY(tabs->tabText(0).endsWith(QStringLiteral(" : Sum per node")));
    QVERIFY(m_app->state().graphs.first()->data() != average);

    click("CompareMetricAverage");
    QVERIFY(tabs->tabText(0).endsWith(QStringLiteral(" : Average per node")));
    // Going back must give exactly the earlier values, so the combined data does not build up from
    // one switch to the next.
    QCOMPARE(m_app->state().graphs.first()->data(), average);
}

void TestAnalyzerMode::nodePagingToolBar()
{
    QAction *first = action("Analyzer.MN.GotoFirstNode");
    QAction *last = action("Analyzer.MN.GotoLastNode");
    QVERIFY(!first->isEnabled());
    // A switch of modes enables every action; coming back sets paging again.
    last->setEnabled(true);
    // activate() has to work out the paging actions anew; there is no graph at this point, so the
    // action enabled by force must go off again.
    m_app->activate();
    QVERIFY(!last->isEnabled());
    QVERIFY(load({samplePath("run1.stat")}));
    runStep(QStringLiteral("pick A"));
    QVERIFY(first->isEnabled() && last->isEnabled());
    auto *strip = qobject_cast<SThumbnailBarView *>(m_app->thumbnailStack()->currentWidget());
    QVERIFY(strip);
    // The strip is given a size and then laid out and drawn by direct calls, so the test does not
    // depend on paint events.
    strip->resize(700, 200);
    strip->layoutMarker();
    strip->renderImage();
    // The marker starts 10 from the left edge. Going to the last node must move it to the right,
    // and going to the first must bring it back to exactly 10.
    strip->setMarker(QRectF(10, 10, 100, 180));
    m_app->slotGotoLastNode();
    QVERIFY(strip->marker().x() > 10);
    m_app->slotGotoFirstNode();
    QCOMPARE(strip->marker().x(), 10.0);

    // A histogram's strip does not page: the tool bar says so.
    click("HistogramGraph");
    runStep(QStringLiteral("pick A"));
    QVERIFY(!first->isEnabled());
    // The histogram option would otherwise carry over to the next test.
    click("BarGraph");
}

void TestAnalyzerMode::sampleTreePages()
{
    QVERIFY(load({samplePath("run1.stat")}));
    QToolBox *box = m_app->metricToolBox();
    QStringList pages;
    for (int i = 0; i < box->count(); ++i)
        pages << box->itemText(i);
    // The order of the pages counts as well. The outer parentheses keep the macro from splitting
    // the braced list at its commas.
    QCOMPARE(pages, (QStringList{"Application", "Transport", "Network", "MAC", "Physical", "Miscellaneous"}));
    const QString log = m_app->parseLogText()->toPlainText();
    QVERIFY(log.contains(QStringLiteral("Line Number(1)\t:1, , , Miscellaneous, Node, Hostname = host-01")));
}

namespace {

// Short names of the graph tabs in the table below.
QString tabLetter(QTabWidget *tabs, int i)
{
    const QString text = tabs->tabText(i);
    if (text == QLatin1String("Help"))
        return QStringLiteral("H");
    if (text.contains(QLatin1String("Packets Received")))
        return QStringLiteral("A");
    if (text.contains(QLatin1String("Packets Dropped")))
        return QStringLiteral("B");
    // Whatever is left is taken for the merged graph; its title is not looked at.
    return QStringLiteral("M");
}

// Short names, to which menuState() adds "Analyzer.MN.". A table row is compared over these lists
// only, so a word in a row that is in none of them is not checked; "BinWidth", the control, has a
// check of its own.
const char *const kWatchedActions[] = {"AsImage",         "Print",       "GraphProperties",
                                       "CollapseGraph",   "DisplayNodeName", "MergedGraph",
                                       "BinWidthToolbarMenu"};
// Looked up as menus and not as actions, hence the separate list; a table row still names both
// kinds in the same column.
const char *const kWatchedMenus[] = {"ExportMenu", "Close", "DelimitedCurrentGraph", "DelimitedAllOpenedGraph"};
// DisplayNodeName is in both action lists, because it can be enabled or not and ticked or not
// independently.
const char *const kWatchedChecks[] = {"SingleGraph",    "MultipleGraph",    "BarGraph",
                                      "HistogramGraph", "CompareNodeWise",  "CompareIPAddr",
                                      "DisplayNodeName"};

} // namespace

// A click on a checkable menu item: its check flips, then its slot runs.
void TestAnalyzerMode::click(const char *name)
{
    // Maps the short name to the slot behind the menu item. An option without an entry here has no
    // slot to call and fails the last check.
    static const QHash<QString, const char *> handlers = {
        {QStringLiteral("SingleGraph"), "slotSingleGraph"},       {QStringLiteral("MultipleGraph"), "slotMultipleGraph"},
        {QStringLiteral("BarGraph"), "slotBarGraph"},             {QStringLiteral("HistogramGraph"), "slotHistogram"},
        {QStringLiteral("CompareNodeWise"), "slotSetNode"},       {QStringLiteral("CompareIPAddr"), "slotSetIPAddress"},
        {QStringLiteral("DisplayNodeName"), "slotDisplayNodeNames"},
        {QStringLiteral("CompareMetricSum"), "slotCmpSum"},       {QStringLiteral("CompareMetricAverage"), "slotCmpAverage"}};
    QAction *item = action(qPrintable(QLatin1String("Analyzer.MN.") + QLatin1String(name)));
    // A disabled item cannot be clicked by a user, so a step that tries it fails.
    QVERIFY2(item->isEnabled(), name);
    // Clicking an option that is already on asks for it to go off. The rows "single graph again"
    // and "bar option in force" rely on this: the slot must leave the option ticked in the end.
    item->setChecked(!item->isChecked());
    QVERIFY(QMetaObject::invokeMethod(m_app, handlers.value(QLatin1String(name))));
}

void TestAnalyzerMode::runStep(const QString &step)
{
    const auto trigger = [this](const QString &name) { click(qPrintable(name)); };
    auto *tabs = m_app->graphTabs();
    if (step.startsWith(QLatin1String("pick "))) {
        // "A" at the end means Packets Received, anything else Packets Dropped; tabLetter() uses
        // the same letters for the tabs.
        const QString metric = step.endsWith(QLatin1Char('A')) ? QStringLiteral("Packets Received")
                                                              : QStringLiteral("Packets Dropped");
        QTreeWidgetItem *item = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"), metric);
        QVERIFY2(item, qPrintable(step));
        // A user's pick makes the item current as well, so both are done here.
        item->treeWidget()->setCurrentItem(item);
        m_app->slotCreateGraphForMetric(item);
    } else if (step == QLatin1String("multiple")) {
        trigger(QStringLiteral("MultipleGraph"));
    } else if (step == QLatin1String("single")) {
        trigger(QStringLiteral("SingleGraph"));
    } else if (step == QLatin1String("histogram")) {
        trigger(QStringLiteral("HistogramGraph"));
    } else if (step == QLatin1String("bar")) {
        trigger(QStringLiteral("BarGraph"));
    } else if (step == QLatin1String("ip")) {
        trigger(QStringLiteral("CompareIPAddr"));
    } else if (step == QLatin1String("names")) {
        trigger(QStringLiteral("DisplayNodeName"));
    } else if (step == QLatin1String("merge")) {
        // Calls the slot directly, so unlike click() it does not check that the action is enabled.
        m_app->slotMergeGraph();
    } else if (step == QLatin1String("help")) {
        m_app->slotOpenUserManual();
    } else if (step.startsWith(QLatin1String("tab "))) {
        // The number after "tab " is the position of the tab, counted from 0 and including the
        // manual.
        tabs->setCurrentIndex(step.mid(4).toInt());
    } else if (step == QLatin1String("close tab")) {
        m_app->slotCloseTab();
    } else if (step == QLatin1String("close all")) {
        m_app->slotCloseAll();
    } else if (step.startsWith(QLatin1String("menu "))) {
        // The close menu lists every tab, then "Close All Graphs".
        QMenu listed;
        m_app->updateDynamicMenu(QStringLiteral("Analyzer.MN.Close"), &listed);
        QStringList texts;
        for (QAction *item : listed.actions())
            texts << item->text();
        QCOMPARE(texts.size(), tabs->count() + 1);
        QCOMPARE(texts.last(), QStringLiteral("Close All Graphs"));
        // The default is the last entry, so "menu all", which matches no tab letter, closes
        // everything. If two tabs had the same letter, the later one would be taken.
        QString chosen = texts.last();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabLetter(tabs, i) == step.mid(5))
                chosen = texts[i];
        }
        m_app->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.Close"), 0, chosen);
    } else {
        QFAIL(qPrintable(QLatin1String("unknown step ") + step));
    }

    // After every step the tabs, the thumbnail pages and the graph records
    // stay parallel, and the flag says whether the manual tab exists.
    int manualTabs = 0;
    // Each comparison adds 0 or 1, so the sum is the number of manual tabs.
    for (int i = 0; i < tabs->count(); ++i)
        manualTabs += tabs->tabToolTip(i) == QLatin1String("Analyzer User Manual");
    QVERIFY2(manualTabs <= 1, qPrintable(step));
    QVERIFY2(m_app->isHelpTabOpen() == (manualTabs == 1), qPrintable(step));
    // The manual stays behind all graphs, so the index of a graph tab is also the index of its
    // record.
    if (manualTabs == 1)
        QVERIFY2(tabLetter(tabs, tabs->count() - 1) == QLatin1String("H"), qPrintable(step));
    QVERIFY2(m_app->thumbnailStack()->count() == tabs->count(), qPrintable(step));
    // The manual has a thumbnail page but no record: after "multiple|pick A|pick B|help" there are
    // three tabs, three pages and two records.
    QVERIFY2(m_app->state().graphs.size() == tabs->count() - manualTabs, qPrintable(step));
    QVERIFY2(m_app->thumbnailStack()->currentIndex() == tabs->currentIndex(), qPrintable(step));
}

// Each row gives steps separated by "|", the letters of the tabs from left to right, the enabled
// and the ticked names separated by spaces, and the final status text. The enabled and ticked
// columns are complete: a watched name that is not listed must be off.
void TestAnalyzerMode::menuState_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("status");

    // What is enabled while a bar graph by node is current. Rows add "MergedGraph" when at least
    // two bar graphs are open.
    const QString graph = QStringLiteral("AsImage Print GraphProperties CollapseGraph DisplayNodeName ExportMenu Close "
                                         "DelimitedCurrentGraph DelimitedAllOpenedGraph");
    // With the manual current, only printing, closing and the two delimited menus are left.
    const QString helpShown = QStringLiteral("Print Close DelimitedCurrentGraph DelimitedAllOpenedGraph");
    // The two delimited menus stay enabled even when no tab is open.
    const QString none = QStringLiteral("DelimitedCurrentGraph DelimitedAllOpenedGraph");
    const QString single = QStringLiteral("SingleGraph BarGraph CompareNodeWise");
    const QString multiple = QStringLiteral("MultipleGraph BarGraph CompareNodeWise");
    const QString created = QStringLiteral("Graph Created");
    const QString closed = QStringLiteral("Graph Closed");
    const QString help = QStringLiteral("Help Avaiable.");

    QTest::newRow("one bar graph") << "pick A" << "A" << graph << single << created;
    QTest::newRow("two bar graphs merge") << "multiple|pick A|pick B" << "AB" << graph + " MergedGraph" << multiple
                                          << created;
    // Merging depends on the open graphs and not on the current tab, so it stays possible while
    // the manual is shown.
    QTest::newRow("manual tab current") << "multiple|pick A|pick B|help" << "ABH" << helpShown + " MergedGraph"
                                        << multiple << help;
    // Changing tabs sets no status text, so the one from opening the manual remains.
    QTest::newRow("back from the manual") << "multiple|pick A|pick B|help|tab 0" << "ABH" << graph + " MergedGraph"
                                          << multiple << help;
    QTest::newRow("manual opened twice") << "pick A|help|help" << "AH" << helpShown << single << help;
    // The second graph is put in ahead of the manual, which gives "ABH" and not "AHB".
    QTest::newRow("new graph before the manual") << "multiple|pick A|help|pick B" << "ABH" << graph + " MergedGraph"
                                                 << multiple << created;
    QTest::newRow("closing the manual tab") << "multiple|pick A|help|close tab" << "A" << graph << multiple << closed;
    // Closing A leaves a single bar graph, so merging is off again although two tabs are still
    // open.
    QTest::newRow("closing a graph beside the manual")
        << "multiple|pick A|pick B|help|tab 0|close tab" << "BH" << graph << multiple << closed;
    QTest::newRow("manual closed from the menu") << "multiple|pick A|help|menu H" << "A" << graph << multiple
                                                 << closed;
    // Closing A leaves "BH"; picking it again puts the new graph after B but before the manual.
    QTest::newRow("graph closed from the menu while the manual is current")
        << "multiple|pick A|pick B|help|menu A|pick A" << "BAH" << graph + " MergedGraph" << multiple << created;
    QTest::newRow("close all from the menu") << "multiple|pick A|pick B|help|menu all" << "" << none << multiple
                                             << closed;
    QTest::newRow("close all with the manual") << "pick A|help|close all" << "" << none << single << closed;
    QTest::newRow("close all of two graphs") << "multiple|pick A|pick B|close all" << "" << none << multiple << closed;
    // Closing the last tab also takes the node names tick away, so the ticked column is just the
    // three starting options.
    QTest::newRow("closing the last tab") << "pick A|names|close tab" << "" << none << single << closed;
    QTest::newRow("node names on") << "pick A|names" << "A" << graph << single + " DisplayNodeName"
                                   << "Node Names Displayed.";
    // Of the two graphs the current one, B, is kept, and merging ends with the other.
    QTest::newRow("back to a single graph") << "multiple|pick A|pick B|single" << "B" << graph << single
                                            << "Single Graph Option Selected.";
    QTest::newRow("single graph again says nothing") << "pick A|single" << "A" << graph << single << created;
    QTest::newRow("multiple graphs again says nothing")
        << "multiple|pick A|multiple" << "A" << graph << multiple << created;
    // The bin width menu follows the option and needs no graph.
    QTest::newRow("histogram option") << "histogram" << "" << none + " BinWidthToolbarMenu"
                                      << "SingleGraph HistogramGraph CompareNodeWise" << "Histogram Option Selected";
    QTest::newRow("bar option again") << "histogram|bar" << "" << none << single << "Bar Graph Option Selected";
    // The step sets no text, so the one left by loading the file in menuState() is still there.
    QTest::newRow("bar option in force says nothing")
        << "bar" << "" << none << single << "File(s) Analyzed. Click any metric to view graphs";
    // The open graph stays, but collapsing and node names go off as soon as the comparison is by
    // address.
    QTest::newRow("by address keeps the graphs") << "pick A|ip" << "A"
        << "AsImage Print GraphProperties ExportMenu Close DelimitedCurrentGraph DelimitedAllOpenedGraph"
                                                 << "SingleGraph BarGraph CompareIPAddr"
                                                 << "IPAddress wise Comparison selected";
    QTest::newRow("histogram graph") << "histogram|pick A" << "A"
                                     << "AsImage Print GraphProperties BinWidthToolbarMenu BinWidth ExportMenu Close "
                                        "DelimitedCurrentGraph DelimitedAllOpenedGraph"
                                     << "SingleGraph HistogramGraph CompareNodeWise" << created;
    // A is a histogram and B a bar graph, so they cannot be merged. B is current and the bar
    // option is back on, so the bin width items are off.
    QTest::newRow("a histogram stops merging") << "multiple|histogram|pick A|bar|pick B" << "AB" << graph
                                               << multiple << created;
    // Exporting the current graph as text is off for a merged graph. Merging stays possible,
    // because the two bar graphs are still open beside it.
    QTest::newRow("merged graph current")
        << "multiple|pick A|pick B|merge" << "ABM"
        << "AsImage Print GraphProperties MergedGraph ExportMenu Close DelimitedAllOpenedGraph" << multiple
        << "Graph Merged";
}

void TestAnalyzerMode::menuState()
{
    QFETCH(QString, steps);
    QFETCH(QString, tabs);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);
    QFETCH(QString, status);

    // Options carry over from earlier rows: back to the first ones.
    if (m_app->state().multipleGraphs == 1)
        click("SingleGraph");
    if (m_app->state().graphKind == 1)
        click("BarGraph");
    if (m_app->state().compareBy == 1)
        click("CompareNodeWise");
    // Set without looking at compareBy, because pickMetric() returns to nodes by calling
    // slotSetNode() without touching the action.
    action("Analyzer.MN.CompareNodeWise")->setChecked(true);
    action("Analyzer.MN.DisplayNodeName")->setChecked(false);
    m_app->slotDisplayNodeNames();
    // Loaded after the options are reset, so every row starts from the status text of a finished
    // load.
    QVERIFY(load({samplePath("run1.stat")}));
    for (const QString &step : steps.split(QLatin1Char('|'))) {
        runStep(step);
        // A failed check inside runStep() ends only that call. Without this test the remaining
        // steps would run on a state that is already wrong.
        if (QTest::currentTestFailed())
            return;
    }

    QString shownTabs;
    for (int i = 0; i < m_app->graphTabs()->count(); ++i)
        shownTabs += tabLetter(m_app->graphTabs(), i);
    QCOMPARE(shownTabs, tabs);
    const QStringList on = enabled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Collects every name that differs, in either direction, so a failure reports them all at
    // once.
    QStringList wrong;
    for (const char *name : kWatchedActions) {
        if (action(qPrintable(QLatin1String("Analyzer.MN.") + QLatin1String(name)))->isEnabled()
            != on.contains(QLatin1String(name)))
            wrong << QLatin1String(name);
    }
    for (const char *name : kWatchedMenus) {
        if (m_app->guiLayout()->menu(QLatin1String("Analyzer.MN.") + QLatin1String(name))->isEnabled()
            != on.contains(QLatin1String(name)))
            wrong << QLatin1String(name);
    }
    // The bin width control is a widget and not an action, so it has its own check.
    if (m_app->binWidthControl()->isEnabled() != on.contains(QStringLiteral("BinWidth")))
        wrong << QStringLiteral("BinWidth");
    // The test ends here if anything was collected, so the list is empty when the ticks below use
    // it again.
    QVERIFY2(wrong.isEmpty(), qPrintable(QLatin1String("enabled state differs: ") + wrong.join(QLatin1Char(' '))));
    const QStringList ticks = checked.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char *name : kWatchedChecks) {
        if (action(qPrintable(QLatin1String("Analyzer.MN.") + QLatin1String(name)))->isChecked()
            != ticks.contains(QLatin1String(name)))
            wrong << QLatin1String(name);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QLatin1String("checked state differs: ") + wrong.join(QLatin1Char(' '))));
    QCOMPARE(m_app->lastStatus(), status);
}

// Type 0 is a bar graph, 1 a histogram and 2 a line graph. Merging needs at least two bar graphs
// and no histogram, in whatever order; line graphs neither help nor hinder. So {2, 0, 0} can be
// merged, {2, 2} has no bars, and {0, 0, 1} fails because of its histogram.
void TestAnalyzerMode::canMergeGraphs_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<bool>("mergeable");
    QTest::newRow("none") << QList<int>{} << false;
    QTest::newRow("one bar graph") << QList<int>{0} << false;
    QTest::newRow("two bar graphs") << QList<int>{0, 0} << true;
    QTest::newRow("a line graph, then two bar graphs") << QList<int>{2, 0, 0} << true;
    QTest::newRow("bar, line, bar") << QList<int>{0, 2, 0} << true;
    QTest::newRow("two line graphs") << QList<int>{2, 2} << false;
    QTest::newRow("a histogram among bar graphs") << QList<int>{0, 0, 1} << false;
    QTest::newRow("a histogram first") << QList<int>{1, 0, 0} << false;
}

void TestAnalyzerMode::canMergeGraphs()
{
    QFETCH(QList<int>, types);
    QFETCH(bool, mergeable);
    // This is the application's own list. The records put into it have no tabs or thumbnail pages,
    // so they must be gone again before anything else uses it.
    QList<SGraphData *> &graphs = m_app->state().graphs;
    // Records left from elsewhere would change the answer and would be deleted below.
    QVERIFY(graphs.isEmpty());
    for (int type : types)
        graphs.append(createGraphData(type));
    // Kept in a variable and compared last: a failing comparison returns at once and would leave
    // the records in the application.
    const bool answer = m_app->canMergeGraphs();
    qDeleteAll(graphs);
    // qDeleteAll() frees the records but leaves their pointers in the list.
    graphs.clear();
    QCOMPARE(answer, mergeable);
}

QStringList TestAnalyzerMode::recentMenu()
{
    QMenu menu;
    m_app->updateDynamicMenu(QStringLiteral("Analyzer.MN.RecentFiles"), &menu);
    QStringList texts;
    for (QAction *item : menu.actions())
        texts << item->text();
    return texts;
}

// The raw lines of the list file. Each path ends with a line break, so the split leaves an empty
// string at the end, and n paths give n + 1 entries.
QStringList TestAnalyzerMode::recentList()
{
    QFile file(SAnalyzerApp::recentFilesPath());
    // A marker instead of an empty list, so that an unreadable file differs from one without
    // paths.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

void TestAnalyzerMode::recentFiles()
{
    const QString path = SAnalyzerApp::recentFilesPath();
    QCOMPARE(path, m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/AnalyzerRecentFiles.txt"));
    // Loads of earlier tests have already written to the list.
    QFile::remove(path);
    QCOMPARE(recentMenu(), QStringList());

    // Loads put a single file first; experiments leave the list alone.
    const QString a = samplePath("run1.stat");
    const QString b = samplePath("run2.stat");
    QVERIFY(load({a}));
    QVERIFY(load({b}));
    QVERIFY(load({a, b}));
    m_app->slotFileChanged(0);
    m_app->addRecentFile({a});
    // Loading a and then b gives b, a. The pair changes nothing, and adding a once more moves it
    // to the front instead of listing it twice.
    QCOMPARE(recentList(), (QStringList{a, b, QString()}));

    // Adding and removing compare exactly; a relative path is the current
    // folder's; the file is UTF-8.
    const QString odd = QStringLiteral("/data/m\u00fcll/x.stat");
    m_app->addRecentFile({QStringLiteral("/data/X.stat")});
    m_app->addRecentFile({odd});
    m_app->addRecentFile({QStringLiteral("/data/x.stat")});
    // The newest comes first. The paths "/data/X.stat" and "/data/x.stat" differ only in case and
    // are both kept.
    QCOMPARE(recentList().mid(0, 3), (QStringList{QStringLiteral("/data/x.stat"), odd, QStringLiteral("/data/X.stat")}));
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Looks at the bytes themselves, because recentList() has already decoded them.
    QVERIFY(raw.readAll().contains(odd.toUtf8()));
    raw.close();
    m_app->removeRecentFile(QStringLiteral("/DATA/x.stat"));
    m_app->removeRecentFile(QStringLiteral("\\data\\x.stat"));
    // Neither removal matched: one path differs in letter case, the other has backslashes.
    QCOMPARE(recentList().first(), QStringLiteral("/data/x.stat"));
    m_app->removeRecentFile(QStringLiteral("/data/x.stat"));
    QCOMPARE(recentList().first(), odd);
    m_app->addRecentFile({QStringLiteral("here.stat")});
    // The absolute path is stored, and the removal below, given the same relative name, must find
    // it.
    QCOMPARE(recentList().first(), QDir::current().absoluteFilePath(QStringLiteral("here.stat")));
    m_app->removeRecentFile(QStringLiteral("here.stat"));
    QCOMPARE(recentList().first(), odd);
    QCOMPARE(recentList().size(), 5); // odd, X, a, b and the end of the last line
}

void TestAnalyzerMode::recentFileMenuTrimsTheList()
{
    // Seven paths, blank lines and a path named twice: the menu shows the
    // first five files, and the list keeps just those.
    const QString path = SAnalyzerApp::recentFilesPath();
    QFile::remove(path);
    QVERIFY(QFile::copy(QLatin1String(KELIO_TEST_DATA_DIR "/Analyzer/data/recent-seven.txt"), path));
    // The copy takes over the permissions of its source; if that is read-only, the application
    // could not rewrite the list.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList five = {"/data/a.stat", "/data/b.stat", "/data/c.stat", "/data/d.stat", "/data/e.stat"};
    QCOMPARE(recentMenu(), five);
    // Filling the menu rewrote the file: five paths and the empty string after the last line
    // break.
    QCOMPARE(recentList(), five + QStringList{QString()});
    // A second time nothing is left to trim, so the menu is the same.
    QCOMPARE(recentMenu(), five);

    // Adding keeps the earlier lines until the next menu.
    m_app->addRecentFile({QStringLiteral("/data/f.stat")});
    // The new path, the five older ones and the empty string at the end make 7; the limit is
    // applied by the next menu and not when adding.
    QCOMPARE(recentList().size(), 7);
    // The new path takes the first of the five places, so "/data/e.stat" falls off the end.
    QCOMPARE(recentMenu(), QStringList{"/data/f.stat"} + five.mid(0, 4));
}

void TestAnalyzerMode::recentFileChoices()
{
    KelioTest::BoxRecorder boxes;
    const QString path = SAnalyzerApp::recentFilesPath();
    QFile::remove(path);
    const QString gone = m_dir.filePath(QStringLiteral("gone.stat"));
    // A copy in the test's own folder, so that it can be deleted later without touching the
    // sample.
    QVERIFY(QFile::copy(samplePath("run1.stat"), gone));
    QVERIFY(load({gone}));
    QVERIFY(load({samplePath("run2.stat")}));
    QCOMPARE(recentMenu(), (QStringList{samplePath("run2.stat"), gone}));

    // A file loaded already becomes current again, and goes first.
    m_app->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.RecentFiles"), 0, gone);
    // It was loaded first, so its entry is row 0; run2 was current until now.
    QCOMPARE(m_app->currentEntry(), 0);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Unloading file(s)..."));
    QVERIFY(boxes.boxes().isEmpty());

    // A deleted file: the box, and the entry is gone from the next menu.
    QVERIFY(QFile::remove(gone));
    m_app->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.RecentFiles"), 0, gone);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("File %1 does not exist").arg(gone));
    // Choosing the missing file took it out of the list, so the same box does not come up for it
    // again.
    QCOMPARE(recentMenu(), QStringList{samplePath("run2.stat")});

    // A hand-written relative line that names no file goes the same way.
    {
        // Lives in this block only, so the line is written to disk before the next menu reads the
        // file.
        QFile list(path);
        QVERIFY(list.open(QIODevice::Append));
        list.write("no-such-run.stat\n");
    }
    QVERIFY(recentMenu().contains(QStringLiteral("no-such-run.stat")));
    m_app->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.RecentFiles"), 0, QStringLiteral("no-such-run.stat"));
    QCOMPARE(boxes.boxes().size(), 2);
    QCOMPARE(recentMenu(), QStringList{samplePath("run2.stat")});

    // An empty choice does nothing.
    m_app->processDynamicMenuChoice(QStringLiteral("Analyzer.MN.RecentFiles"), 0, QString());
    QCOMPARE(boxes.boxes().size(), 2);
}

// The numbers are positions in the text of the test file. Options are words that findInPane()
// looks for; without them the search runs forward, ignores case and also finds parts of words.
void TestAnalyzerMode::findInPane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    // Per search: the selection's start, or the status message.
    QTest::addColumn<QStringList>("results");
    QTest::newRow("forward twice, then the end")
        << "counted" << "" << QStringList{"68", "103", "Search reached end of the document"};
    QTest::newRow("missing text") << "zebra" << "" << QStringList{"Text not found", "Text not found"};
    // The form starts with forward search, so the single hit at 118 followed by the start message
    // shows that a backward search begins at the end of the text.
    QTest::newRow("backward starts at the end")
        << "Packet" << "case backward" << QStringList{"118", "Search reached start of the document"};
    // Case is ignored here, so the hit at 118 is the same one that the case-sensitive row finds
    // alone.
    QTest::newRow("whole words skip longer words") << "packet" << "words" << QStringList{"38", "118", "Search reached end of the document"};
    QTest::newRow("case sensitive") << "Packet" << "case" << QStringList{"118", "Search reached end of the document"};
}

void TestAnalyzerMode::findInPane()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QStringList, results);
    QFile source(QLatin1String(KELIO_TEST_DATA_DIR "/Analyzer/data/find.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QWidget holder;
    // The parent deletes the pane, so the bare pointer needs no delete.
    auto *pane = new STextBrowser(&holder, QString());
    pane->setPlainText(QString::fromUtf8(source.readAll()));
    holder.show();
    pane->showFindDialog();
    FindDialog *dialog = pane->findDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
    QCOMPARE(dialog->statusBar()->currentMessage(), QStringLiteral("Enter the text you are looking for."));
    // The form's fixed object names.
    struct
    {
        QComboBox *comboFind;
        QCheckBox *checkCase, *checkWords;
        QRadioButton *radioForward, *radioBackward;
        QPushButton *findButton, *closeButton;
    } f{dialog->findChild<QComboBox *>(QStringLiteral("comboFind")),
        dialog->findChild<QCheckBox *>(QStringLiteral("checkCase")),
        dialog->findChild<QCheckBox *>(QStringLiteral("checkWords")),
        dialog->findChild<QRadioButton *>(QStringLiteral("radioForward")),
        dialog->findChild<QRadioButton *>(QStringLiteral("radioBackward")),
        dialog->findChild<QPushButton *>(QStringLiteral("findButton")),
        dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))};
    // Checked before use: a renamed object in the form would otherwise lead to a null pointer
    // further down.
    QVERIFY(f.comboFind && f.checkCase && f.checkWords && f.radioForward && f.radioBackward && f.findButton
            && f.closeButton);
    QVERIFY(f.radioForward->isChecked() && !f.checkCase->isChecked() && !f.checkWords->isChecked());
    QVERIFY(f.findButton->isDefault());
    auto *form = &f;
    form->comboFind->setEditText(text);
    form->checkCase->setChecked(options.contains(QLatin1String("case")));
    form->checkWords->setChecked(options.contains(QLatin1String("words")));
    (options.contains(QLatin1String("backward")) ? form->radioBackward : form->radioForward)->setChecked(true);
    QString lastSelection;
    for (const QString &expected : std::as_const(results)) {
        // One click for each expected result, so the list also fixes the order of the hits.
        QTest::mouseClick(form->findButton, Qt::LeftButton);
        const QString message = dialog->statusBar()->currentMessage();
        const QTextCursor cursor = pane->textCursor();
        // An expectation starting with a digit is a position and needs an empty status line;
        // anything else is the message itself.
        if (expected.at(0).isDigit()) {
            QCOMPARE(message, QString());
            QCOMPARE(QString::number(cursor.selectionStart()), expected);
            // Compared without regard to case, since most rows search that way and may select
            // another spelling.
            QCOMPARE(cursor.selectedText().compare(text, Qt::CaseInsensitive), 0);
            lastSelection = expected;
        } else {
            QCOMPARE(message, expected);
            // The last match stays selected.
            if (!lastSelection.isEmpty())
                QCOMPARE(QString::number(cursor.selectionStart()), lastSelection);
        }
    }
    // Another text starts afresh: not found is "not found" again.
    form->comboFind->setEditText(QStringLiteral("zebra"));
    dialog->doFind(true);
    QCOMPARE(dialog->statusBar()->currentMessage(), QStringLiteral("Text not found"));
    // "C&lose" hides the dialog; the next Ctrl+F shows the same one.
    QTest::mouseClick(form->closeButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // While the dialog is hidden, the same search that reported "Text not found" above leaves the
    // status line empty.
    dialog->doFind(true);
    QCOMPARE(dialog->statusBar()->currentMessage(), QString());
    pane->showFindDialog();
    // Closing only hid the dialog, so the same object comes back and still holds the last text.
    QCOMPARE(pane->findDialog(), dialog);
    QCOMPARE(form->comboFind->currentText(), QStringLiteral("zebra"));
}

// Ctrl together with F opens the dialog and an added Shift does not prevent it; without Ctrl the
// key does nothing. Key and modifiers are stored as plain numbers and turned back into flags in
// findKeys().
void TestAnalyzerMode::findKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opensFind");
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+F") << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("F alone") << int(Qt::Key_F) << int(Qt::NoModifier) << false;
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << false;
}

void TestAnalyzerMode::findKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opensFind);
    QWidget parent;
    // A new pane for every row, so a dialog opened by an earlier key cannot be mistaken for this
    // one's.
    auto *pane = new STextBrowser(&parent, QString());
    pane->setPlainText(QStringLiteral("some text"));
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    // Delivered directly and at once, so the pane needs neither focus nor a visible window.
    QApplication::sendEvent(pane, &press);
    // findDialog() is null until the dialog has been opened for the first time.
    QCOMPARE(pane->findDialog() != nullptr, opensFind);
    // The pane stays read-only whatever the keys.
    QCOMPARE(pane->toPlainText(), QStringLiteral("some text"));
}

void TestAnalyzerMode::completionKeepsLetterCase()
{
    CaseSensitiveModel model(0, 1);
    // The model takes ownership of the items added to it.
    model.appendRow(new QStandardItem(QStringLiteral("Packets")));
    model.appendRow(new QStandardItem(QStringLiteral("packets lost")));
    const QModelIndex start = model.index(0, 0);
    const auto texts = [&](Qt::MatchFlags flags) {
        QStringList found;
        // -1 asks for all matches instead of a limited number.
        for (const QModelIndex &index : model.match(start, Qt::DisplayRole, QStringLiteral("pack"), -1, flags))
            found << index.data().toString();
        return found;
    };
    // "pack" finds only "packets lost": prefix search together with wrapping respects letter case.
    // Either of the other two flag combinations also finds "Packets", so the strict comparison is
    // limited to this one.
    QCOMPARE(texts(Qt::MatchStartsWith | Qt::MatchWrap), QStringList{"packets lost"});
    QCOMPARE(texts(Qt::MatchStartsWith), (QStringList{"Packets", "packets lost"}));
    QCOMPARE(texts(Qt::MatchContains | Qt::MatchWrap), (QStringList{"Packets", "packets lost"}));
}

// As the test class is declared in this source file, its moc output has to be included after it.
QTEST_MAIN(TestAnalyzerMode)
#include "tst_analyzermode.moc"
