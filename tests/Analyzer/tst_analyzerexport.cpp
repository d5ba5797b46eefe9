/*
 * Exports the analyzer's open graphs as delimited text, as images and as a printed page, and
 * checks the files, the dialogs asked for and the status line. One application object and one
 * loaded stat file serve all tests; init() closes the graphs and goes back to multiple graphs and
 * bars before each test or data row. Dialog requests made through BUFDialogSeam reach a lambda
 * that records them in m_requests and returns the next entry of m_answers. A test therefore queues
 * its answers before it calls a slot, and an empty queue acts as a cancelled dialog.
 */
#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SFileObjectManager.h"
#include "Analyzer/SGraphRecords.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFGUILayout.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QImageReader>
#include <QImageWriter>
#include <QPrinter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>

namespace {

QString fixture(const QString &name)
{
    // The macro has to be a string literal, since the compiler joins it to the literal beside it.
    return QLatin1String(KELIO_TEST_DATA_DIR "/Analyzer/data/") + name;
}

// Finds a metric by the texts of its tool box page, protocol and metric, and leaves both the page
// and the item current, which the export by protocol depends on. A null box or a missing name
// gives null.
QTreeWidgetItem *metricItem(QToolBox *box, const QString &layer, const QString &protocol, const QString &metric)
{
    for (int i = 0; box && i < box->count(); ++i) {
        if (box->itemText(i) != layer)
            continue;
        auto *tree = qobject_cast<QTreeWidget *>(box->widget(i));
        for (int p = 0; tree && p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem *item = tree->topLevelItem(p);
            // The protocol test is part of the loop condition, so the metrics under another
            // protocol are passed over without a single pass.
            for (int m = 0; item->text(0) == protocol && m < item->childCount(); ++m) {
                if (item->child(m)->text(0) == metric) {
                    // Made current without the pick it would also be.
                    box->setCurrentIndex(i);
                    // Holds back the tree's signals alone, until the return; the page change above
                    // still sends its own.
                    const QSignalBlocker blocker(tree);
                    tree->setCurrentItem(item->child(m));
                    return item->child(m);
                }
            }
        }
    }
    return nullptr;
}

// An unreadable file gives a marker text instead of empty bytes, so that it differs from a file
// that exists but is empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestAnalyzerExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void golden_data();
    void golden();
    void lineTables();
    void fileNames_data();
    void fileNames();
    void refusalsAndFailures();
    void imageThroughTheChosenFilter();
    void imageFormatFromTypedName_data();
    void imageFormatFromTypedName();
    void printingGivesOnePage();

private:
    // True only when loadFinished arrives within 20 seconds with true as its first argument.
    bool load(const QString &path);
    void pick(const char *metric);
    void openHistogram(const char *metric, double width);
    // A merged graph of the open bar graphs: the analyzer's own merge when
    // it has one, else an equivalent line graph record with a tab of its own.
    void openMerged();
    // Orientation 0 writes rows and any other value columns; scope 0 is the current graph, 1 the
    // opened graphs and anything else the protocol. The result is the path given to the dialog, to
    // which the application may have added an extension.
    QString exportTo(int orientation, int scope, const QString &name);
    QAction *action(const char *name) { return m_app->guiLayout()->action(QLatin1String(name)); }

    KelioTest::TemporaryHome m_home;
    QTemporaryDir m_out;
    // The shared instance, which this class uses but does not delete.
    SAnalyzerApp *m_app = nullptr;
    QWidget m_parent;
    // All requests since init() or the last clear(), so its size shows how many dialogs a step
    // asked for.
    QList<BUFDialogSeam::Request> m_requests;
    // Taken from the front, one per request; exportTo() replaces the whole queue.
    QList<BUFDialogSeam::Answer> m_answers;
};

// Environment and user folder are set before instance() is called, and the named widgets are
// fetched before init() of the application runs. The stat file is loaded once here; init() of the
// test closes graphs but not the file.
void TestAnalyzerExport::initTestCase()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    QVERIFY(QDir().mkpath(m_home.path() + QLatin1String("/.kelioUserDir/kelio_5_1")));
    m_app = SAnalyzerApp::instance();
    for (const char *name : {"Analyzer.WS.GraphTabWidget", "Analyzer.CB.ThumbnailLabel", "Analyzer.CB.StatFileLabel",
                             "Analyzer.CB.ParseErrorLogLabel", "Analyzer.CR.GraphMetricToolBox",
                             "Analyzer.CR.AnalyzedFileListWidget"})
        QVERIFY(m_app->fetchWidget(QLatin1String(name), &m_parent));
    QVERIFY(m_app->init());
    m_parent.resize(900, 700);
    m_app->graphTabs()->resize(800, 500);
    // The request is recorded before the answer is chosen, so a cancelled dialog is counted too.
    BUFDialogSeam::setAnswerer([this](const BUFDialogSeam::Request &request) {
        m_requests.append(request);
        return m_answers.isEmpty() ? BUFDialogSeam::Answer{} : m_answers.takeFirst();
    });
    QVERIFY(load(fixture(QStringLiteral("export.stat"))));
}

void TestAnalyzerExport::init()
{
    m_app->slotCloseAll();
    m_requests.clear();
    m_answers.clear();
    // Ticking the action and calling its slot are separate steps here; both are needed for menu
    // and mode to agree.
    if (m_app->state().multipleGraphs == 0) {
        action("Analyzer.MN.MultipleGraph")->setChecked(true);
        m_app->slotMultipleGraph();
    }
    // openHistogram() leaves the histogram option on, and without this step the next test's pick()
    // would make histograms.
    if (m_app->state().graphKind != 0) {
        action("Analyzer.MN.BarGraph")->setChecked(true);
        m_app->slotBarGraph();
    }
}

void TestAnalyzerExport::cleanup()
{
    // Tabs, thumbnail pages and graph records stay parallel through every
    // export.
    QCOMPARE(m_app->thumbnailStack()->count(), m_app->graphTabs()->count());
    // The manual tab has a thumbnail page but no graph record: two graphs and the manual are three
    // tabs and two records.
    QCOMPARE(m_app->state().graphs.size(), m_app->graphTabs()->count() - (m_app->isHelpTabOpen() ? 1 : 0));
}

bool TestAnalyzerExport::load(const QString &path)
{
    // The spy is set up before the load starts, so that no signal can be missed.
    QSignalSpy finished(m_app, &SAnalyzerApp::loadFinished);
    m_app->loadStatFiles({path});
    return finished.wait(20000) && finished.first().first().toBool();
}

// Opens a graph for a metric of the Network page's IP protocol. A failed check ends only this
// helper, not the test that called it.
void TestAnalyzerExport::pick(const char *metric)
{
    QTreeWidgetItem *item = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                       QLatin1String(metric));
    QVERIFY(item);
    m_app->slotCreateGraphForMetric(item);
}

void TestAnalyzerExport::openHistogram(const char *metric, double width)
{
    QTreeWidgetItem *item = metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
                                       QLatin1String(metric));
    QVERIFY(item);
    action("Analyzer.MN.HistogramGraph")->setChecked(true);
    m_app->slotHistogram();
    // The bin width travels in the item's own data and must be set before the graph is created;
    // the last check below reads it back from the new record.
    item->setData(0, Qt::UserRole + 3, width);
    m_app->slotCreateGraphForMetric(item);
    QCOMPARE(m_app->state().graphs.last()->graphType(), 1);
    QCOMPARE(m_app->state().graphs.last()->binWidth(), width);
}

void TestAnalyzerExport::openMerged()
{
    // Needs two bar graphs open already, as golden() arranges; the merged record is then the last
    // one and has type 2.
    m_app->slotMergeGraph();
    QCOMPARE(m_app->state().graphs.last()->graphType(), 2);
}

QString TestAnalyzerExport::exportTo(int orientation, int scope, const QString &name)
{
    const QString path = m_out.filePath(name);
    BUFDialogSeam::Answer answer;
    answer.accepted = true;
    answer.paths = {path};
    // Exactly one answer is queued, so a second dialog in the same export would be answered as
    // cancelled.
    m_answers = {answer};
    const bool rows = orientation == 0;
    switch (scope) {
    case 0:
        rows ? m_app->slotExportRowOne() : m_app->slotExportColOne();
        break;
    case 1:
        rows ? m_app->slotExportRowOpened() : m_app->slotExportColOpened();
        break;
    default:
        rows ? m_app->slotExportRowAll() : m_app->slotExportColAll();
        break;
    }
    return path;
}

// Three kinds, three scopes and two orientations make 18 combinations; the merged kind lacks the
// current scope, which leaves 16 rows.
void TestAnalyzerExport::golden_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("status");
    const char *scopes[] = {"current", "opened", "protocol"};
    for (const char *kind : {"bar", "histogram", "merged"}) {
        for (int scope = 0; scope < 3; ++scope) {
            // A merged graph has no current-graph export.
            if (QLatin1String(kind) == QLatin1String("merged") && scope == 0)
                continue;
            for (int orientation = 0; orientation < 2; ++orientation) {
                // Column exports have two status texts, one for scope 2 and one shared by scopes 0
                // and 1. The comparison is exact, capitals included.
                const QString status = orientation == 0 ? QStringLiteral("Row wise Graph Data Exported")
                                       : scope == 2     ? QStringLiteral("Column wise Graph Data Exported")
                                                        : QStringLiteral("COlumn wise Graph Data Exported");
                // The row name, such as "bar-rows-current", is also the base name of the output
                // and of the expected file, so renaming a row means renaming its file.
                const QByteArray name = QByteArray(kind) + '-' + (orientation == 0 ? "rows" : "columns") + '-'
                                        + scopes[scope];
                QTest::newRow(name.constData()) << QString::fromLatin1(kind) << orientation << scope << status;
            }
        }
    }
}

// The open graphs per kind: bar, Packets Received and Packets Dropped as
// bars; histogram, Packets Received as a histogram of width 2 beside the
// bar graph of Packets Dropped; merged, the two bar graphs and their merge.
void TestAnalyzerExport::golden()
{
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(int, scope);
    QFETCH(QString, status);

    // Picked first, while the bar option is still on, because openHistogram() switches the option
    // for whatever is opened after it.
    pick("Packets Dropped");
    if (kind == QLatin1String("histogram")) {
        openHistogram("Packets Received", 2.0);
    } else {
        pick("Packets Received");
        if (kind == QLatin1String("merged"))
            openMerged();
    }
    // The protocol scope takes the protocol of the tree's current item.
    metricItem(m_app->metricToolBox(), QStringLiteral("Network"), QStringLiteral("IP"),
               QStringLiteral("Packets Received"));

    const QString name = QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".txt");
    const QString path = exportTo(orientation, scope, name);
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().caption, QStringLiteral("Export delimited text to..."));
    QCOMPARE(m_requests.first().filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    QCOMPARE(m_app->lastStatus(), status);

    const QString golden = fixture(QLatin1String("export/") + name);
    // With this variable set, the expected file is replaced by the new output and the comparison
    // below passes by construction. The old file goes first because QFile::copy() does not
    // overwrite.
    if (qEnvironmentVariableIsSet("KELIO_WRITE_GOLDEN")) {
        QFile::remove(golden);
        QVERIFY(QFile::copy(path, golden));
    }
    QCOMPARE(QString::fromUtf8(readAll(path)), QString::fromUtf8(readAll(golden)));
}

// Line tables are written from the merged graph's own lines, in both
// orientations; a line without a point of the first line adds nothing.
void TestAnalyzerExport::lineTables()
{
    // The cast relies on type 2 being the line graph record.
    auto *line = static_cast<SLineGraphData *>(createGraphData(2));
    line->setKey(QString(), QString(), QStringLiteral("Merged Graph"));
    line->lines() = {LineData{{{QStringLiteral("1"), -1, 11}, {QStringLiteral("2"), -1, 3}}},
                     LineData{{{QStringLiteral("1"), -1, 0.5}}}};
    line->setLegend({{QStringLiteral("[IP : A]"), Qt::red, 0}, {QStringLiteral("[IP : B]"), Qt::blue, 1}});
    // Record, thumbnail page and tab are added together, since cleanup() compares their numbers.
    m_app->state().graphs.append(line);
    m_app->thumbnailStack()->addWidget(new QWidget);
    m_app->graphTabs()->addTab(new QWidget, QStringLiteral("merged"));
    const int index = int(m_app->state().graphs.size()) - 1;

    QString rows, columns;
    QTextStream rowStream(&rows), columnStream(&columns);
    m_app->writeRows({}, &rowStream, 2, 1.0, index, 1);
    m_app->writeColumns({}, &columnStream, 2, 1.0, index, 1);
    rowStream.flush();
    columnStream.flush();
    // The first line supplies the headings 1 and 2. The second line has a point at 1 only, so its
    // row ends after 0.5, and the -1 fields are not written.
    QCOMPARE(rows, QStringLiteral("\nValue\t1\t2\t\n[IP : A]\t11\t3\t\n[IP : B]\t0.5\t\n"));
    QCOMPARE(columns, QStringLiteral("\nValue\t[IP : A]\t[IP : B]\t\n1\t11\t0.5\t\n2\t3\t\n"));
}

void TestAnalyzerExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // ".txt" is added only when the file name itself has no extension; the dot in the folder
    // "v1.2" does not count.
    QTest::newRow("no extension") << QStringLiteral("out") << QStringLiteral("out.txt");
    QTest::newRow("own extension") << QStringLiteral("out.csv") << QStringLiteral("out.csv");
    QTest::newRow("dot in a folder only") << QStringLiteral("v1.2/out") << QStringLiteral("v1.2/out.txt");
}

void TestAnalyzerExport::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir(m_out.path()).mkpath(QStringLiteral("v1.2")));
    pick("Packets Received");
    exportTo(0, 0, chosen);
    QVERIFY(QFile::exists(m_out.filePath(written)));
    // Removing the file makes the second export start from the same state as the first.
    QVERIFY(QFile::remove(m_out.filePath(written)));

    // The next export starts where this one saved.
    exportTo(0, 0, chosen);
    // For "v1.2/out" this is the "v1.2" folder, for the other rows the output folder itself.
    QCOMPARE(m_requests.last().folder, QFileInfo(m_out.filePath(written)).absolutePath());
}

void TestAnalyzerExport::refusalsAndFailures()
{
    KelioTest::BoxRecorder boxes;
    pick("Packets Received");

    // Cancelled: no file, no box, the status line as it was.
    m_app->slotOpenUserManual();
    // Opening the manual left a known status text; tab 0 is the graph, so the export has something
    // to write.
    m_app->graphTabs()->setCurrentIndex(0);
    m_answers.clear();
    m_app->slotExportColOne();
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Help Avaiable."));
    QVERIFY(boxes.boxes().isEmpty());

    // A folder that cannot take the file: a box naming the path and why,
    // and no status claiming an export.
    const QString blocked = m_out.filePath(QStringLiteral("missing/out.txt"));
    BUFDialogSeam::Answer answer;
    answer.accepted = true;
    answer.paths = {blocked};
    m_answers = {answer};
    m_app->slotExportRowOpened();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QVERIFY(boxes.boxes().first().text.startsWith(QLatin1String("Could not write ") + blocked));
    QVERIFY(!QFile::exists(blocked));
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Help Avaiable."));

    // A failed export leaves an earlier file whole: a disk that takes no
    // more bytes fails it whatever the user's rights.
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("kept.txt"));
    QFile earlier(kept);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    pick("Packets Dropped");
    // Taken after the pick, which changes the status itself.
    const QString status = m_app->lastStatus();
    answer.paths = {kept};
    m_answers = {answer};
    {
        // The disk counts as full only inside this block, so the checks after it work normally.
        KelioTest::FullDisk full;
        m_app->slotExportRowOpened();
    }
    QCOMPARE(readAll(kept), QByteArray("earlier"));
    QCOMPARE(boxes.boxes().size(), 2);
    QVERIFY(boxes.boxes().last().text.startsWith(QLatin1String("Could not write ") + kept));
    // Hidden files are listed as well, so a partly written temporary file left behind would show.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.txt")});
    QCOMPARE(m_app->lastStatus(), status);
    boxes.clear();

    // The help tab is not a graph: nothing to export, nothing asked.
    m_app->graphTabs()->setCurrentIndex(m_app->graphTabs()->count() - 1);
    // Emptied so that the checks below see only requests made by the two refused exports.
    m_requests.clear();
    QVERIFY(!m_app->exportDelimited(0, 1));
    QVERIFY(m_requests.isEmpty());

    // The protocol scope needs a current item in the metric tree.
    m_app->graphTabs()->setCurrentIndex(0);
    auto *tree = qobject_cast<QTreeWidget *>(m_app->metricToolBox()->currentWidget());
    tree->setCurrentItem(nullptr);
    QVERIFY(!m_app->exportDelimited(0, 2));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().last().text, QStringLiteral("No Protocol Selected."));
    QVERIFY(m_requests.isEmpty());
}

void TestAnalyzerExport::imageThroughTheChosenFilter()
{
    pick("Packets Received");
    m_app->graphTabs()->show();
    BUFDialogSeam::Answer answer;
    answer.accepted = true;
    // No extension is typed, so the one of the chosen filter is added and the file becomes
    // "graph.png".
    answer.paths = {m_out.filePath(QStringLiteral("graph"))};
    answer.selectedFilter = QStringLiteral("PNG files (*.png)");
    m_answers = {answer};
    m_app->slotExportAsImage();

    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().caption, QStringLiteral("Export to Image..."));
    const QStringList filters = m_requests.first().filter.split(QStringLiteral(";;"));
    QVERIFY(filters.contains(QStringLiteral("PNG files (*.png)")));
    // JPEG support depends on the installed image plugins, so its filter is expected only where Qt
    // can write the format.
    if (QImageWriter::supportedImageFormats().contains("jpg"))
        QVERIFY(filters.contains(QStringLiteral("JPEG files (*.jpg *.jpeg)")));
    QVERIFY(!filters.contains(QStringLiteral("JPEG files (*.jpeg)")));
    QVERIFY(!filters.contains(QStringLiteral("TIFF files (*.tiff)")));
    // removeDuplicates() returns how many entries it took out, so 0 means that each filter is
    // offered once.
    QCOMPARE(QStringList(filters).removeDuplicates(), 0);

    const QString written = m_out.filePath(QStringLiteral("graph.png"));
    QCOMPARE(QImageReader(written).format(), QByteArray("png"));
    const QImage image(written);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), m_app->graphTabs()->currentWidget()->size());
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Exported as image"));

    // A cancelled dialog says nothing.
    m_app->slotOpenUserManual();
    // The single answer was used up above, so this dialog is cancelled.
    m_app->slotExportAsImage();
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Help Avaiable."));
}

// A known image extension in the typed name decides the format, in either letter case. Otherwise
// the filter decides and its extension is added: "graph.v2" with the PNG filter becomes
// "graph.v2.png".
void TestAnalyzerExport::imageFormatFromTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png typed, bmp filter") << "graph.png" << "BMP files (*.bmp)" << "graph.png" << QByteArray("png");
    QTest::newRow("bmp typed, png filter") << "graph.bmp" << "PNG files (*.png)" << "graph.bmp" << QByteArray("bmp");
    QTest::newRow("upper-case extension") << "graph.PNG" << "BMP files (*.bmp)" << "graph.PNG" << QByteArray("png");
    QTest::newRow("no extension: the filter's") << "graph" << "BMP files (*.bmp)" << "graph.bmp" << QByteArray("bmp");
    QTest::newRow("not an image extension") << "graph.v2" << "PNG files (*.png)" << "graph.v2.png"
                                            << QByteArray("png");
}

void TestAnalyzerExport::imageFormatFromTypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    pick("Packets Received");
    m_app->graphTabs()->show();
    BUFDialogSeam::Answer answer;
    answer.accepted = true;
    answer.paths = {m_out.filePath(typed)};
    answer.selectedFilter = filter;
    // One answer for each of the two exports below.
    m_answers = {answer, answer};
    m_app->slotExportAsImage();
    // The reader names a format whose handler accepts the bytes, so PNG data saved under ".bmp"
    // would be noticed.
    QCOMPARE(QImageReader(m_out.filePath(written)).format(), format);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Exported as image"));
    // The next export starts with the filter chosen this time.
    m_app->slotExportAsImage();
    // The filter is remembered even where the typed name overruled it: "graph.png" with the BMP
    // filter offers BMP again.
    QCOMPARE(m_requests.last().selectedFilter, filter);
}

void TestAnalyzerExport::printingGivesOnePage()
{
    pick("Packets Received");
    m_app->graphTabs()->show();
    QPrinter *printer = m_app->printer();
    const QString pdf = m_out.filePath(QStringLiteral("graph.pdf"));
    // Printing into a PDF file needs no real printer and leaves bytes that can be examined.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);

    // Not accepted: nothing printed.
    m_app->slotPrintGraph();
    QVERIFY(!QFile::exists(pdf));

    BUFDialogSeam::Answer accept;
    accept.accepted = true;
    m_answers = {accept};
    m_app->slotPrintGraph();
    QCOMPARE(m_requests.last().kind, BUFDialogSeam::Kind::Print);
    QCOMPARE(m_app->lastStatus(), QStringLiteral("Graph Printed."));
    const QByteArray bytes = readAll(pdf);
    // The word boundary keeps "/Pages", the page tree, from being counted as a page. Latin-1 maps
    // every byte to one character, so the binary parts do no harm.
    QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);
    QVERIFY(bytes.contains("/Subtype /Image"));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAnalyzerExport)
#include "tst_analyzerexport.moc"
