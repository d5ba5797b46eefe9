#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SFileObjectManager.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/STextBrowser.h"
#include "Framework/BUFGUILayout.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>

namespace {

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
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
            found.append(dialog);
    }
    return found;
}

} // namespace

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

private:
    bool load(const QStringList &paths);
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }

    KelioTest::TemporaryHome m_home;
    QTemporaryDir m_dir;
    QByteArray m_oldKelioHome;
    SAnalyzerApp *m_app = nullptr;
    QWidget m_parent;
    QWidget *m_widgets[6] = {};
};

void TestAnalyzerMode::initTestCase()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    QVERIFY(QDir().mkpath(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1")));
    m_app = SAnalyzerApp::instance();
    QVERIFY(QDir(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data")).exists());
    const char *names[] = {"Analyzer.WS.GraphTabWidget",   "Analyzer.CB.ThumbnailLabel",
                           "Analyzer.CB.StatFileLabel",    "Analyzer.CB.ParseErrorLogLabel",
                           "Analyzer.CR.GraphMetricToolBox", "Analyzer.CR.AnalyzedFileListWidget"};
    for (int i = 0; i < 6; ++i) {
        m_widgets[i] = m_app->fetchWidget(QLatin1String(names[i]), &m_parent);
        QVERIFY(m_widgets[i]);
    }
    QVERIFY(m_app->init());
}

void TestAnalyzerMode::init()
{
    m_app->slotCloseAllStatFile();
    QCOMPARE(m_app->entryCount(), 0);
}

void TestAnalyzerMode::cleanupTestCase()
{
    const QString logs = m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data");
    QVERIFY(!QDir(logs).entryList({QStringLiteral("*.pdata")}).isEmpty());
    delete m_app;
    QVERIFY(!SAnalyzerApp::existingInstance());
    QVERIFY(QDir(logs).entryList({QStringLiteral("*.pdata")}).isEmpty());
}

bool TestAnalyzerMode::load(const QStringList &paths)
{
    QSignalSpy finished(m_app, &SAnalyzerApp::loadFinished);
    m_app->loadStatFiles(paths);
    if (!m_app->isLoading() && finished.isEmpty())
        return true; // nothing to parse (already open)
    if (!finished.wait(20000))
        return false;
    return finished.first().first().toBool();
}

void TestAnalyzerMode::firstStates()
{
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Analyzer.WS.GraphTabWidget"), &m_parent), m_widgets[0]);
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Analyzer.CB.StatFileLabel"), &m_parent), m_widgets[2]);
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Analyzer.CL.FileSystemWidget"), &m_parent));
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Analyzer.XX.Unknown"), &m_parent));
    QCOMPARE(m_app->parseLogText()->name(), QStringLiteral("LOGGER"));
    QCOMPARE(m_app->statFileText()->name(), QString());
    QCOMPARE(m_app->openDir(), KelioTest::stageDir() + QLatin1String("/gui/icons/Analyzer"));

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
    QHash<QString, QDomElement> items;
    const QDomNodeList nodes = doc.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement e = nodes.at(i).toElement();
        items.insert(e.attribute(QStringLiteral("name")), e);
        const QString slot = e.attribute(QStringLiteral("actSlot"));
        QVERIFY2(SAnalyzerApp::staticMetaObject.indexOfSlot(QMetaObject::normalizedSignature(qPrintable(slot)).constData()) >= 0,
                 qPrintable(slot));
    }
    for (const char *name : kActions)
        QVERIFY2(items.contains(QLatin1String(name)), name);
    for (const char *slot : {"slotPageSetUp()", "slotOpenUserManual()", "slotConfirmAppQuit()"}) {
        bool bound = false;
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
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run1.stat"));
    QVERIFY(m_app->statFileText()->toPlainText().startsWith(samplePath("run1.stat")));
    QVERIFY(m_app->statFileText()->toPlainText().contains(QStringLiteral("Only first .stat file is displayed")));
    QVERIFY(m_app->parseLogText()->toPlainText().contains(QStringLiteral("Number Of Incomplete Lines:0")));
    QVERIFY(!m_app->state().progressDialog);
    QVERIFY(action("Analyzer.MN.CloseStatFile")->isEnabled());
    QCOMPARE(m_app->openDir(), KelioTest::stageDir() + QLatin1String("/scenarios/analyzer-sample"));
    QCOMPARE(m_app->addressNodeMap().value(QStringLiteral("190.0.1.5")), QStringLiteral("5"));
}

void TestAnalyzerMode::experimentsAndDuplicates()
{
    const QString a = samplePath("run1.stat");
    const QString b = samplePath("run2.stat");
    QVERIFY(load({a}));
    QVERIFY(load({a, b}));
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->fileListArea()->listWidget()->item(1)->text(), QStringLiteral("run1.stat+run2.stat"));
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());
    QVERIFY(action("Analyzer.MN.CompareMetricAverage")->isEnabled());
    QVERIFY(action("Analyzer.MN.CompareMetricAverage")->isChecked());
    QVERIFY(!action("Analyzer.MN.CompareMetricSum")->isChecked());

    // The same set in another order parses nothing and becomes current.
    m_app->slotFileChanged(0);
    QCOMPARE(m_app->currentEntry(), 0);
    QVERIFY(load({b, a}));
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->currentEntry(), 1);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Unloading previous instances of file(s)..."));
    int row = -1;
    QVERIFY(m_app->findEntry({a, a}, &row));
    QCOMPARE(row, 0);
}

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

    QVERIFY(load({samplePath("run1.stat")}));
    const QString bad = m_dir.filePath(QStringLiteral("bad.stat"));
    QFile::remove(bad);
    if (create) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    KelioTest::BoxRecorder boxes;
    const QString before = m_app->lastStatus();
    QVERIFY(!load({samplePath("run2.stat"), bad}));
    QCOMPARE(m_app->entryCount(), 1);
    QCOMPARE(m_app->fileListArea()->listWidget()->count(), 1);
    QVERIFY(!m_app->state().progressDialog);
    QVERIFY(!m_app->isLoading());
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
    QSignalSpy finished(m_app, &SAnalyzerApp::loadFinished);
    m_app->loadStatFiles({samplePath("run1.stat")});
    QVERIFY(m_app->isLoading());
    // Made while the first load runs: they run after it, in order.
    m_app->loadStatFiles({samplePath("run2.stat")});
    m_app->slotCloseStatFile(0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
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
    QVERIFY(!m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());

    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 2);
    QCOMPARE(m_app->currentEntry(), 0);
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run2.stat"));
    QVERIFY(m_app->statFileText()->toPlainText().startsWith(samplePath("run2.stat")));
    auto *manager = SFileObjectManager::instance();
    QCOMPARE(manager->toolWidgetAt(0)->fileIndex(), 0);
    QCOMPARE(manager->toolWidgetAt(1)->fileIndex(), 1);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("File Closed. Click another file to make it selected."));

    m_app->slotFileChanged(1);
    QCOMPARE(m_app->metricGroupBox()->title(), QStringLiteral("run1.stat + run2.stat"));
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.MultipleExperiments"))->isEnabled());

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
    m_app->slotCreateGraphForMetric(received->parent());
    QCOMPARE(tabs->count(), 0);

    m_app->slotCreateGraphForMetric(received);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("[IP :  Packets Received] Compare By : Node ID"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("BarChart - ByNode"));
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Created"));
    QCOMPARE(m_app->thumbnailStack()->count(), 1);
    QCOMPARE(m_app->state().graphs.size(), 1);
    QCOMPARE(m_app->state().graphs.first()->data().size(), 6);
    QVERIFY(action("Analyzer.MN.DisplayNodeName")->isEnabled());
    QVERIFY(m_app->guiLayout()->menu(QStringLiteral("Analyzer.MN.ExportMenu"))->isEnabled());
    QWidget *first = tabs->widget(0);

    // Picking it again shows the same tab.
    m_app->slotCreateGraphForMetric(received);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), first);

    // Single-graph mode keeps one tab.
    QTreeWidgetItem *dropped = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                          QStringLiteral("Packets Dropped"));
    m_app->slotCreateGraphForMetric(dropped);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(m_app->state().graphs.size(), 1);
    QCOMPARE(m_app->state().graphs.first()->metric(), QStringLiteral("Packets Dropped"));

    // By IP address: the other tool box, and the tab says so.
    action("Analyzer.MN.CompareIPAddr")->setChecked(true);
    m_app->slotSetIPAddress();
    QCOMPARE(tabs->count(), 0);
    QTreeWidgetItem *byAddress = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                            QStringLiteral("Packets Received"));
    QVERIFY(byAddress);
    m_app->slotCreateGraphForMetric(byAddress);
    QCOMPARE(tabs->tabText(0), QStringLiteral("[IP :  Packets Received] Compare By : IP Address"));
    QVERIFY(!action("Analyzer.MN.DisplayNodeName")->isEnabled());

    m_app->slotCloseTab();
    QCOMPARE(tabs->count(), 0);
    QVERIFY(!action("Analyzer.MN.GraphProperties")->isEnabled());
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Closed"));
    m_app->slotSetNode();
}

void TestAnalyzerMode::closingTheLastFileThenBuildingAgain()
{
    // Closing every file and loading one again: a later build makes the
    // very same bars.
    const auto pick = [&] {
        QTreeWidgetItem *item = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                           QStringLiteral("Packets Received"));
        if (!item)
            return GraphDataVector();
        m_app->slotCreateGraphForMetric(item);
        return m_app->state().graphs.isEmpty() ? GraphDataVector() : m_app->state().graphs.first()->data();
    };
    QVERIFY(load({samplePath("run1.stat")}));
    QVERIFY(load({samplePath("run2.stat")}));
    const GraphDataVector first = pick();
    QCOMPARE(first.size(), 6);

    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 1);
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
    m_app->slotCloseStatFile(0);
    QCOMPARE(m_app->entryCount(), 1);
    // A finished dialog whose deletion still waits (the program asks its
    // exit questions from inside a nested event loop) must not come up over
    // what follows when its own show timer fires.
    QStringList shown;
    for (QProgressDialog *dialog : progressDialogs()) {
        QMetaObject::invokeMethod(dialog, "forceShow");
        if (dialog->isVisible())
            shown << dialog->windowTitle();
        dialog->hide();
    }
    QCOMPARE(shown, QStringList());

    // Closing every file, as the program's exit does, shows no progress at
    // all: no entry is made current only to be closed next.
    QVERIFY(load({samplePath("run1.stat")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(progressDialogs().size(), 0);
    QVERIFY(m_app->close());
    QCOMPARE(m_app->entryCount(), 0);
    QCOMPARE(progressDialogs().size(), 0);
}

void TestAnalyzerMode::sampleTreePages()
{
    QVERIFY(load({samplePath("run1.stat")}));
    QToolBox *box = m_app->metricToolBox();
    QStringList pages;
    for (int i = 0; i < box->count(); ++i)
        pages << box->itemText(i);
    QCOMPARE(pages, (QStringList{"Application", "Transport", "Network", "MAC", "Physical", "Miscellaneous"}));
    const QString log = m_app->parseLogText()->toPlainText();
    QVERIFY(log.contains(QStringLiteral("Line Number(1)\t:1, , , Miscellaneous, Node, Hostname = host-01")));
}

QTEST_MAIN(TestAnalyzerMode)
#include "tst_analyzermode.moc"
