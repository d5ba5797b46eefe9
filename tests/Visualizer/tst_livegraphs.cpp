// The live graphs' shared settings: defaults and the file's exact bytes,
// round trips, short and damaged files, typed stores, where the file lives,
// and the darkening of bar colours. Then the graph widgets: building and
// settings, the per-node totals chart, the aggregate charts and their
// resampling, and the tab pane with the view container's list.

#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/C2DBarGraph.h"
#include "Visualizer/Graphs/C2DLineGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphPropertiesDialogSlots.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/Graphs/CGraphWidgetTab.h"
#include "Visualizer/Graphs/CPerNodeAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWideAggregateGraph.h"
#include "Visualizer/Graphs/CSystemWidePerNodeTotalsGraph.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// Checks the graph settings object against real files in temporary folders, then the chart widgets
// that take those settings when they are built. A settings object reads its file on construction
// and writes it on destruction while saveFlag is set, so several tests use inner blocks to force
// the write before they look at the bytes. The chart tests configure a widget, call ensureBuilt()
// and feed it metric values directly, comparing the rows of its data set with rows worked out by
// hand. A temporary home has to exist before settings are stored or a graph is built, as both use
// the user's folder.
const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/graphsettings/");

// A file that cannot be opened and an empty file both come back as an empty array, so a caller
// that has to tell them apart checks the size or the existence as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // The parent folders come first, because opening a QFile for writing creates the file but not
    // its directory. A write that stores fewer bytes than given counts as a failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Collects what goes to the error log while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // setSink() hands back the sink it replaces, which the destructor reinstates. The lambda
        // holds this object's address, so the object must stay where it is, and it has to be
        // declared outside the block whose destructors it is meant to hear.
        m_old = ConfigLog::setSink([this](const QString &text, bool) { lines.append(text); });
    }
    ~LogCapture() { ConfigLog::setSink(m_old); }
    QStringList lines;

private:
    ConfigLog::Sink m_old;
};

// Writes the stored graph settings that a graph without a scenario reads,
// with the given grid counts and legend switch.
void storeGraphSettings(int gridX, int gridY, bool legend)
{
    // The values reach the disk when this local is destroyed at the closing brace, so the file is
    // complete once the function returns. Callers create a TemporaryHome first, which keeps the
    // path out of the real user's folder.
    CGraphSettings settings(CGraphSettings::settingsFilePath());
    settings.setValue(CGraphSettings::GridIntervalsX, gridX);
    settings.setValue(CGraphSettings::GridIntervalsY, gridY);
    settings.setValue(CGraphSettings::ShowLegend, legend);
}

// Node ids in the order given, metric ids 11, 22, ... named "m1", "m2", ...
template <typename Graph>
void configure(Graph &graph, const QList<int> &nodes, int metrics)
{
    // Ids and names go in before ensureBuilt(), since a built graph ignores later ones. Nodes {7,
    // 3, 5} with two metrics give node ids 7, 3 and 5 at indexes 0 to 2, and metrics 11 and 22.
    graph.setNodeCount(unsigned(nodes.size()));
    for (int i = 0; i < nodes.size(); ++i)
        graph.setNodeId(unsigned(i), nodes.at(i));
    graph.setMetricCount(unsigned(metrics));
    for (int m = 0; m < metrics; ++m) {
        graph.setMetricId(m, unsigned(11 * (m + 1)));
        graph.setMetricName(unsigned(m), QStringLiteral("m%1").arg(m + 1));
    }
    graph.ensureBuilt();
}

// Rows of the chart as (x, y1, y2, ...) lists.
QList<QList<double>> rowsOf(const CGraphDataSet *data)
{
    unsigned rows = 0;
    int series = 0;
    // X counts as series 0, so a chart with two metrics reports three series, and a row reads like
    // {5, 0, 4.5}: node 5, nothing for the first metric, 4.5 for the second.
    data->dimensions(&rows, &series);
    QList<QList<double>> out;
    for (unsigned r = 0; r < rows; ++r) {
        QList<double> row;
        for (int s = 0; s < series; ++s)
            row.append(data->value(r, s));
        out.append(row);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table for
// the slot of the same name, which then runs once per row.
class TestLiveGraphs : public QObject
{
    Q_OBJECT
private slots:
    void scaleColorTruncatesAndCaps_data();
    void scaleColorTruncatesAndCaps();

    void freshObjectHoldsDefaultsAndWritesTheGoldenFile();
    void editedValuesRoundTripByteForByte();
    void clearedSaveFlagWritesNothing();
    void shortOrDamagedFilesKeepWhatWasRead_data();
    void shortOrDamagedFilesKeepWhatWasRead();
    void unwritableFileIsNamedInTheLog();
    void setValueDecidesByType_data();
    void setValueDecidesByType();
    void fileLocation();

    void graphWidgetBuildsOnceAndAppliesStoredSettings();
    void totalsChartKeepsTheLatestValuePerNode();
    void totalsRecordTextOnlyForTheCurrentRun();
    void aggregateCommitsOnePointPerTimeStamp_data();
    void aggregateCommitsOnePointPerTimeStamp();
    void perNodeAggregateIgnoresOtherNodesButNotTheEnd();
    void aggregateResamplesAtTheWindowAndEveryFifthStamp();
    void tabPaneClosesGraphsAndItself();
    void wideChartPaintsOnlyWhatItsScrollAreaShows();
    void propertiesDialogLeavesGraphsOnTheStoredSettings();

private:
    // Shared by all the tests of the class and removed with it. Each test works under a name of
    // its own below it, so a file left by one test is not found by another.
    QTemporaryDir m_dir;
};

void TestLiveGraphs::scaleColorTruncatesAndCaps_data()
{
    QTest::addColumn<QColor>("in");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QColor>("out");
    QTest::newRow("halved") << QColor(190, 90, 10) << 0.5 << QColor(95, 45, 5);
    // 190 * 2 = 380 is held at 255 while 90 and 10 double as usual: the cap works on each channel
    // alone, so the hue may shift.
    QTest::newRow("doubled, capped") << QColor(190, 90, 10) << 2.0 << QColor(255, 180, 20);
    // 255 * 0.5 = 127.5 becomes 127, and 1 * 0.5 becomes 0. Rounding to nearest would give 128 and
    // 1.
    QTest::newRow("odd halves truncate") << QColor(255, 1, 3) << 0.5 << QColor(127, 0, 1);
    QTest::newRow("alpha becomes opaque") << QColor(100, 100, 100, 20) << 1.0 << QColor(100, 100, 100, 255);
    // QColor turns invalid when a component is out of range, so -10 has to be raised to 0 before
    // the colour is made. The isValid() check in the test looks for just that.
    QTest::newRow("negative factor is black, not invalid") << QColor(10, 20, 30) << -1.0 << QColor(0, 0, 0);
}

void TestLiveGraphs::scaleColorTruncatesAndCaps()
{
    QFETCH(QColor, in);
    QFETCH(double, factor);
    QFETCH(QColor, out);
    const QColor got = scaleColor(in, factor);
    QVERIFY(got.isValid());
    // rgba() includes the alpha channel, so the row that goes in with alpha 20 shows that the
    // result is opaque.
    QCOMPARE(got.rgba(), out.rgba());
}

void TestLiveGraphs::freshObjectHoldsDefaultsAndWritesTheGoldenFile()
{
    const QString path = m_dir.filePath(QStringLiteral("fresh/GraphSettings"));
    {
        // The path does not exist yet, so the values can only be the defaults. The file is still
        // missing at the end of the block, which shows that the write belongs to the destructor
        // and not to construction or reading.
        CGraphSettings settings(path);
        QVERIFY(settings.saveFlag);
        for (int i = 0; i < CGraphSettings::ValueCount; ++i) {
            QCOMPARE(settings.value(i), CGraphSettings::defaultValue(i));
            QCOMPARE(settings.value(i).typeId(), CGraphSettings::typeAt(i));
        }
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor1).value<QColor>(), QColor(255, 255, 0));
        QCOMPARE(settings.value(9).toInt(), 4);
        QCOMPARE(settings.value(17).value<QColor>(), QColor(128, 128, 128));
        // Null text and empty text are kept apart all the way through the file, so the default has
        // to be null for the golden bytes to match.
        QVERIFY(settings.value(CGraphSettings::LegendPicture).toString().isNull());
        QVERIFY(!QFile::exists(path));
    }
    const QByteArray written = readAll(path);
    // A size mismatch points to a missing or extra field before the contents are compared. It also
    // keeps two unreadable files from passing as equal empty arrays.
    QCOMPARE(written.size(), 134);
    QCOMPARE(written, readAll(kFixtures + QStringLiteral("default")));

    // And the golden file reads back as the defaults, null texts still null.
    CGraphSettings again(path);
    // Cleared so that the destructor of this reader does not write the file once more.
    again.saveFlag = false;
    for (int i = 0; i < CGraphSettings::ValueCount; ++i)
        QCOMPARE(again.value(i), CGraphSettings::defaultValue(i));
    QVERIFY(again.value(12).toString().isNull());
}

void TestLiveGraphs::editedValuesRoundTripByteForByte()
{
    const QString path = m_dir.filePath(QStringLiteral("edited/GraphSettings"));
    QVERIFY(writeAll(path, readAll(kFixtures + QStringLiteral("edited"))));
    LogCapture log;
    {
        CGraphSettings settings(path);
        QCOMPARE(settings.value(CGraphSettings::ShowLegend), QVariant(false));
        QCOMPARE(settings.value(CGraphSettings::LegendColor).value<QColor>(), QColor(10, 20, 30));
        // The accented letter makes the text more than ASCII, so a reader or writer that narrows
        // characters fails here.
        QCOMPARE(settings.value(CGraphSettings::LegendPicture).toString(), QStringLiteral("/pics/légende.png"));
        QCOMPARE(settings.value(CGraphSettings::GridIntervalsX).toInt(), 3);
        QCOMPARE(settings.value(CGraphSettings::GridIntervalsY).toInt(), 0);
        QCOMPARE(settings.value(CGraphSettings::BackgroundMode).toInt(), 1);
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor2).value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(settings.value(CGraphSettings::BarShadesEnabled), QVariant(false));
        QCOMPARE(settings.value(CGraphSettings::BarShadeMode).toInt(), 2);
        // A negative number shows that integers come back with their sign.
        QCOMPARE(settings.value(13).toInt(), -7);
        QCOMPARE(settings.value(CGraphSettings::ShowToolTips), QVariant(false));
        // With the file gone while the object is still alive, the bytes compared after the block
        // can only come from the destructor, not from the copy made at the start.
        QFile::remove(path);
    }
    QCOMPARE(readAll(path), readAll(kFixtures + QStringLiteral("edited")));

    // Values set through setValue take the same road; an empty (not null)
    // picture text stays empty.
    {
        // Starts from the edited file, changes two values and leaves the others, which is why
        // LegendColor must still be (10, 20, 30) at the end.
        CGraphSettings settings(path);
        settings.setValue(CGraphSettings::LegendPicture, QString(QLatin1String("")));
        // An invalid colour is still a QColor by type, so it is accepted, and it has to come back
        // invalid rather than as black.
        settings.setValue(CGraphSettings::BackgroundColor2, QColor());
    }
    CGraphSettings back(path);
    back.saveFlag = false;
    QVERIFY(!back.value(CGraphSettings::LegendPicture).toString().isNull());
    QVERIFY(back.value(CGraphSettings::LegendPicture).toString().isEmpty());
    QVERIFY(!back.value(CGraphSettings::BackgroundColor2).value<QColor>().isValid());
    QCOMPARE(back.value(CGraphSettings::LegendColor).value<QColor>(), QColor(10, 20, 30));
    // The capture was opened before the first read, so an empty list here covers three reads and
    // two writes.
    QVERIFY(log.lines.isEmpty());
}

void TestLiveGraphs::clearedSaveFlagWritesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("cleared/GraphSettings"));
    {
        CGraphSettings settings(path);
        settings.setValue(CGraphSettings::GridIntervalsX, 9);
        // The flag counts at destruction, so clearing it after a change still discards that
        // change. setValue() by itself puts nothing on disk.
        settings.saveFlag = false;
    }
    QVERIFY(!QFile::exists(path));
}

void TestLiveGraphs::shortOrDamagedFilesKeepWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QVariant>("legend");
    QTest::addColumn<QColor>("legendColour");
    QTest::addColumn<int>("gridX");
    QTest::addColumn<bool>("toolTips");
    // A missing file is an ordinary first start and logs nothing. A file that exists but ends
    // early or makes no sense logs one line, however many values it leaves unread.
    QTest::addColumn<int>("logLines");

    const QVariant defaultLegend(true);
    const QColor white(Qt::white);
    QTest::newRow("missing file") << QByteArray() << false << defaultLegend << white << 5 << true << 0;
    QTest::newRow("empty file") << QByteArray() << true << defaultLegend << white << 5 << true << 1;
    // Four bytes hold just the first value, the legend switch. It is taken as false, and the
    // values after it keep their defaults.
    QTest::newRow("4 bytes of 0") << readAll(kFixtures + QStringLiteral("short")) << true << QVariant(false) << white
                                  << 5 << true << 1;
    QTest::newRow("text longer than the file") << readAll(kFixtures + QStringLiteral("corrupt")) << true
                                               << QVariant(false) << QColor(1, 2, 3) << 5 << true << 1;
    QByteArray badSpec = readAll(kFixtures + QStringLiteral("default"));
    // Byte 4 is the first one after the four-byte legend switch and says how the legend colour is
    // stored. With an unknown kind there, the switch before it still counts and the colour keeps
    // its default.
    badSpec[4] = char(7);
    QTest::newRow("unknown colour kind") << badSpec << true << defaultLegend << white << 5 << true << 1;
    // Built by hand: the switch at 0, eleven bytes for a pure green, then a text length of 3.
    // Characters take two bytes each, so an odd length cannot be right; what was read before it
    // stands and the rest keeps its defaults.
    QByteArray oddText = QByteArray::fromHex("00000000" "01ffff0000ffff00000000" "00000003414243");
    QTest::newRow("odd text length") << oddText << true << QVariant(false) << QColor(0, 255, 0) << 5 << true
                                     << 1;
    QByteArray cut = readAll(kFixtures + QStringLiteral("edited"));
    // Takes one byte off the last value, the tool tip switch. The file had it false, but a value
    // that is not complete is not used, so the default true is expected, while the grid interval 3
    // from earlier in the file holds.
    cut.chop(1);
    QTest::newRow("last value cut") << cut << true << QVariant(false) << QColor(10, 20, 30) << 3 << true << 1;
}

void TestLiveGraphs::shortOrDamagedFilesKeepWhatWasRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QVariant, legend);
    QFETCH(QColor, legendColour);
    QFETCH(int, gridX);
    QFETCH(bool, toolTips);
    QFETCH(int, logLines);

    // The tag of the row is part of the path, so no row meets the file of another, and the row for
    // a missing file really finds none.
    const QString path = m_dir.filePath(QStringLiteral("damaged/%1/GraphSettings").arg(QTest::currentDataTag()));
    if (exists)
        QVERIFY(writeAll(path, bytes));
    LogCapture log;
    CGraphSettings settings(path);
    settings.saveFlag = false;
    QCOMPARE(settings.value(CGraphSettings::ShowLegend), legend);
    QCOMPARE(settings.value(CGraphSettings::LegendColor).value<QColor>(), legendColour);
    // Whatever was not read keeps its default: a damaged file never turns
    // the grid or the tool tips off.
    QCOMPARE(settings.value(CGraphSettings::GridIntervalsX).toInt(), gridX);
    QCOMPARE(settings.value(CGraphSettings::ShowToolTips), QVariant(toolTips));
    QCOMPARE(log.lines.size(), logLines);
    if (logLines)
        QVERIFY2(log.lines.first().contains(QDir::toNativeSeparators(path)), qPrintable(log.lines.first()));
    // The file is not repaired by reading it.
    if (exists)
        QCOMPARE(readAll(path), bytes);
}

void TestLiveGraphs::unwritableFileIsNamedInTheLog()
{
    // A regular file where the folder should be: nothing can be written.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QVERIFY(writeAll(blocker, "x"));
    const QString path = blocker + QStringLiteral("/GraphSettings");
    LogCapture log;
    {
        // Reading finds no file, which is not worth a log line, so the single line expected below
        // comes from the failed write in the destructor.
        CGraphSettings settings(path);
        QVERIFY(settings.saveFlag);
    }
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(readAll(blocker), QByteArray("x"));
}

void TestLiveGraphs::setValueDecidesByType_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("offered");
    QTest::addColumn<bool>("stored");

    QTest::newRow("int for int") << int(CGraphSettings::GridIntervalsX) << QVariant(8) << true;
    // Acceptance depends on whether the offered type can be converted to the type of the slot, not
    // on whether this very value converts. Text can become an int, so "many" is taken although it
    // holds no number; a QColor cannot.
    QTest::newRow("text for int, stored as text") << int(CGraphSettings::GridIntervalsX)
                                                  << QVariant(QStringLiteral("many")) << true;
    QTest::newRow("colour for int") << int(CGraphSettings::GridIntervalsX) << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("colour for colour") << int(CGraphSettings::LegendColor) << QVariant(QColor(Qt::red)) << true;
    QTest::newRow("int for bool") << int(CGraphSettings::ShowLegend) << QVariant(0) << true;
    QTest::newRow("null variant") << int(CGraphSettings::ShowLegend) << QVariant() << false;
    QTest::newRow("index 23") << 23 << QVariant(1) << false;
    QTest::newRow("index -1") << -1 << QVariant(1) << false;
}

void TestLiveGraphs::setValueDecidesByType()
{
    QFETCH(int, index);
    QFETCH(QVariant, offered);
    QFETCH(bool, stored);

    CGraphSettings settings(m_dir.filePath(QStringLiteral("typed/GraphSettings")));
    // With saving off in each row the file never comes to exist, so each row starts from the
    // defaults.
    settings.saveFlag = false;
    // For the indexes 23 and -1 this is an invalid QVariant, and the refused setValue() has to
    // leave it so.
    const QVariant before = settings.value(index);
    settings.setValue(index, offered);
    if (stored) {
        // Unchanged: the graphs convert when they read.
        QCOMPARE(settings.value(index), offered);
        QCOMPARE(settings.value(index).typeId(), offered.typeId());
    } else {
        QCOMPARE(settings.value(index), before);
    }
    QVERIFY(!settings.value(23).isValid());
    QVERIFY(!settings.value(-1).isValid());
    if (QByteArray(QTest::currentDataTag()) == "text for int, stored as text") {
        // Text without a number converts to 0. In the bytes the grid count follows the switch (4),
        // the colour (11) and the length of the null picture text (4), so it starts at offset 19
        // and takes 4 bytes.
        QCOMPARE(settings.value(index).toInt(), 0);
        // Written as the graphs read it: a 0.
        QCOMPARE(settings.toBytes().mid(4 + 11 + 4, 4), QByteArray::fromHex("00000000"));
    }
}

void TestLiveGraphs::fileLocation()
{
    KelioTest::TemporaryHome home;
    QTemporaryDir install;
    // The environment belongs to the whole process, so the earlier value is kept and put back at
    // the end for the tests that follow.
    const QByteArray oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(install.path()));
    const QString user = QDir::cleanPath(home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1"));

    // An ordinary scenario: its own folder, for writing and reading.
    const QString own = m_dir.filePath(QStringLiteral("scenarios/net/net.config"));
    QCOMPARE(CGraphSettings::settingsFilePathFor(own, false), m_dir.filePath(QStringLiteral("scenarios/net/GraphSettings")));
    QCOMPARE(CGraphSettings::settingsReadPathFor(own, false), CGraphSettings::settingsFilePathFor(own, false));

    // Untitled: the per-user folder itself.
    QCOMPARE(CGraphSettings::settingsFilePathFor(QStringLiteral("untitled_2"), true), user + QStringLiteral("/GraphSettings"));

    // Inside the installation: written to the per-user mirror; read from the
    // installation until the mirror has a file.
    const QString shipped = install.path() + QStringLiteral("/scenarios/samples/demo/demo.config");
    // The path below the installation folder is repeated under the user's folder, so two shipped
    // scenarios in different folders do not end up sharing one settings file.
    const QString mirror = user + QStringLiteral("/scenarios/samples/demo/GraphSettings");
    const QString beside = install.path() + QStringLiteral("/scenarios/samples/demo/GraphSettings");
    QCOMPARE(CGraphSettings::settingsFilePathFor(shipped, false), mirror);
    // Neither file exists at this point, and the answer is still the path in the installation.
    // Writing the mirror in the next step is what switches reading over.
    QCOMPARE(CGraphSettings::settingsReadPathFor(shipped, false), beside);
    QVERIFY(writeAll(mirror, readAll(kFixtures + QStringLiteral("edited"))));
    QCOMPARE(CGraphSettings::settingsReadPathFor(shipped, false), mirror);

    // A folder whose name only starts like the installation's is not in it.
    const QString lookalike = install.path() + QStringLiteral("-copy/s/s.config");
    // With an installation at /tmp/a this scenario lies in /tmp/a-copy/s, which also begins with
    // /tmp/a. A plain prefix comparison would send it to the mirror, so the match has to end at a
    // folder boundary.
    QCOMPARE(CGraphSettings::settingsFilePathFor(lookalike, false), install.path() + QStringLiteral("-copy/s/GraphSettings"));

    qputenv("KELIO_HOME", oldKelioHome);
}

void TestLiveGraphs::graphWidgetBuildsOnceAndAppliesStoredSettings()
{
    KelioTest::TemporaryHome home;
    // 7 intervals and a hidden legend differ from the defaults, 5 and shown, so a graph that did
    // not read the file would be noticed.
    storeGraphSettings(7, 3, false);

    CSystemWidePerNodeTotalsGraph graph;
    QCOMPARE(graph.caption(), QStringLiteral("System Wide Per Node Totals Graph"));
    QCOMPARE(graph.findChild<QLabel *>()->font().pointSize(), 10);
    // Construction alone builds no chart; that waits for ensureBuilt(), when the nodes and metrics
    // are known.
    QVERIFY(!graph.isBuilt());
    configure(graph, {4, 2}, 1);
    QVERIFY(graph.isBuilt());
    graph.ensureBuilt(); // a second call builds nothing more
    QCOMPARE(graph.graphCount(), 1);
    QCOMPARE(graph.pageStack()->count(), 1);
    QCOMPARE(graph.firstPage(), graph.pageStack()->widget(0));

    // Registered with what the file holds, not the built-in defaults.
    C2DBarGraph *bars = graph.barGraph();
    QVERIFY(bars);
    QCOMPARE(bars->xIntervals(), 7);
    QCOMPARE(bars->yIntervals(), 3);
    QVERIFY(!bars->legend());
    // Adding it again neither registers nor re-applies.
    bars->setIntervals(9, 9);
    // The 9 set just before is a marker: had the repeated call applied the stored settings again,
    // the intervals would be back at 7.
    graph.addGraph(bars);
    QCOMPARE(graph.graphCount(), 1);
    QCOMPARE(bars->xIntervals(), 9);

    // A null pointer is accepted and leaves the charts as they are.
    graph.ApplySettings(nullptr);
    QCOMPARE(bars->xIntervals(), 9);
    // The braces matter: with QString() in their place the line would declare a function. The
    // object is just a source of values, hence the cleared saveFlag.
    CGraphSettings other(QString{});
    other.saveFlag = false;
    other.setValue(CGraphSettings::GridIntervalsX, 2);
    graph.ApplySettings(&other);
    QCOMPARE(bars->xIntervals(), 2);

    // Its titles, background and shading (the stored mode: pipes across).
    QCOMPARE(bars->xAxisTitle(), QStringLiteral("Node IDs"));
    QCOMPARE(bars->yAxisTitle(), QStringLiteral("Metric Value"));
    QVERIFY(bars->useColor());
    QCOMPARE(bars->shadeMode(), int(C2DBarGraph::HorizontalPipe));
}

void TestLiveGraphs::totalsChartKeepsTheLatestValuePerNode()
{
    KelioTest::TemporaryHome home;
    CSystemWidePerNodeTotalsGraph graph;
    configure(graph, {7, 3, 5}, 2);
    const CGraphDataSet *data = graph.dataSet();
    // Node ids ascending on X; a series per metric, named, palette colours.
    QCOMPARE(rowsOf(data), (QList<QList<double>>{{3, 0, 0}, {5, 0, 0}, {7, 0, 0}}));
    QCOMPARE(data->seriesName(0), QStringLiteral("NodeID"));
    QCOMPARE(data->seriesName(2), QStringLiteral("m2"));
    // Series 0 is X, so the first metric is series 1 and takes palette index 0.
    QCOMPARE(data->seriesColor(1), QColor(Qt::red));
    QCOMPARE(data->seriesColor(2), QColor(Qt::green));
    QCOMPARE(graph.metricIds(), (QList<unsigned>{11, 22}));

    // Two lookups find the cell: node 5 is row 1 after sorting, although it was given third, and
    // metric 22 is series 2.
    graph.processMetricValue(5, 22, 4.5, 100, false);   // middle group, second bar
    graph.processMetricValue(7, 11, 2.0, 100, false);
    graph.processMetricValue(7, 11, 8.0, 200, false);   // replaces its bar
    graph.processMetricValue(3, 33, 9.0, 100, false);   // not a metric of ours
    graph.processMetricValue(4, 11, 9.0, 100, false);   // not a node of ours
    graph.processMetricValue(0, 0, 0.0, 0, true);       // the end changes nothing
    // Node 7 ends at 8 and not at 10, because a value replaces the one before it instead of adding
    // to it. Neither of the 9.0 values has left a trace.
    QCOMPARE(rowsOf(data), (QList<QList<double>>{{3, 0, 0}, {5, 0, 4.5}, {7, 8, 0}}));

    // Configuration after the build is ignored.
    graph.setMetricName(0, QStringLiteral("late"));
    graph.setNodeId(0, 99);
    QCOMPARE(graph.metricName(0), QStringLiteral("m1"));
    // nodeIdAt() keeps the order of the setNodeId() calls, so index 0 is 7 although the chart
    // begins with node 3. An index past the last node gives 0.
    QCOMPARE(graph.nodeIdAt(0), 7);
    QCOMPARE(graph.nodeIdAt(3), 0);

    // Sixteen colours, then over.
    QCOMPARE(CSystemWidePerNodeTotalsGraph::seriesColor(15), QColor(Qt::lightGray));
    // Index 16 wraps round to 0, so a seventeenth metric shares the colour of the first.
    QCOMPARE(CSystemWidePerNodeTotalsGraph::seriesColor(16), QColor(Qt::red));
    QCOMPARE(CSystemWidePerNodeTotalsGraph::seriesColor(12), QColor(Qt::white));
}

void TestLiveGraphs::totalsRecordTextOnlyForTheCurrentRun()
{
    KelioTest::TemporaryHome home;
    CSystemWidePerNodeTotalsGraph graph;
    configure(graph, {1, 2}, 1);
    // No visualizer: the current run's stamp reads as 0.
    graph.processRecordText(QStringLiteral("2 11 6.25 1000000000"));
    // The text holds node, metric, value and time. Node 2 is row 1, and the only metric is series
    // 1.
    QCOMPARE(graph.dataSet()->value(1, 1), 6.25);
    graph.processRecordText(QStringLiteral("1 11 junk 5"));
    QCOMPARE(graph.dataSet()->value(0, 1), 0.0);
    // The time may be left out: the chart has no time axis, and three fields are enough for it.
    graph.processRecordText(QStringLiteral("1 11 3"));
    QCOMPARE(graph.dataSet()->value(0, 1), 3.0);

    graph.setRunStamp(17); // made during another run
    graph.processRecordText(QStringLiteral("2 11 1 0"));
    // Stamp 17 differs from the current 0, so the record's value 1 is dropped and 6.25 stays.
    QCOMPARE(graph.dataSet()->value(1, 1), 6.25);
}

void TestLiveGraphs::aggregateCommitsOnePointPerTimeStamp_data()
{
    // Values as node, metric id, value, seconds; a final -1 node is the end
    // of the run. Rows expected after them, the starting zero row first.
    QTest::addColumn<QList<QList<double>>>("values");
    // The sums of a stamp are held back until a value with another stamp, or the end of the run,
    // arrives. The first three cases therefore close with a value that has no row of its own yet.
    QTest::addColumn<QList<QList<double>>>("rows");
    // At second 1 the nodes add up to 3 + 4 = 7. The metric that nobody reported stays at 0.
    QTest::newRow("two nodes summed, committed by the next stamp")
        << QList<QList<double>>{{1, 11, 3, 1}, {2, 11, 4, 1}, {1, 11, 1, 2}}
        << QList<QList<double>>{{0, 0, 0}, {1.0, 7, 0}};
    // The latest share of each node is remembered across stamps: 5 + 1 = 6 at second 1, then node
    // 1 goes down to 2 while node 2 still counts 1, which makes 3.
    QTest::newRow("a node's later value replaces its share")
        << QList<QList<double>>{{1, 11, 5, 1}, {2, 11, 1, 1}, {1, 11, 2, 2}, {3, 22, 1, 3}}
        << QList<QList<double>>{{0, 0, 0}, {1.0, 6, 0}, {2.0, 3, 0}};
    // Had metric 99 closed second 1, the 4 from node 2 would have come too late for that row. It
    // still lands there, next to the 3 of the first metric.
    QTest::newRow("an unknown metric neither counts nor ends the stamp")
        << QList<QList<double>>{{1, 11, 3, 1}, {1, 99, 50, 2}, {2, 22, 4, 1}, {2, 22, 1, 3}}
        << QList<QList<double>>{{0, 0, 0}, {1.0, 3, 4}};
    // Metric 22 sums to -2 + 5 = 3 at second 2. Metric 11 gets no new value then and carries its 3
    // forward.
    QTest::newRow("the end commits the stamp in progress")
        << QList<QList<double>>{{1, 11, 3, 1}, {1, 22, -2, 2}, {2, 22, 5, 2}, {-1, 0, 0, 0}}
        << QList<QList<double>>{{0, 0, 0}, {1.0, 3, 0}, {2.0, 3, 3}};
    // The stamp in progress is still the initial one, time 0 with zero sums, and the end commits
    // it beside the starting row.
    QTest::newRow("the end with no value at all")
        << QList<QList<double>>{{-1, 0, 0, 0}}
        << QList<QList<double>>{{0, 0, 0}, {0, 0, 0}};
    // Stamps arrive as 3, 1, 2, and each change commits the one before it. The row for 3 is
    // therefore added first, and those for 1 and 2 have to go in ahead of it.
    QTest::newRow("a late stamp is sorted into place")
        << QList<QList<double>>{{1, 11, 1, 3}, {1, 11, 2, 1}, {1, 11, 3, 2}, {-1, 0, 0, 0}}
        << QList<QList<double>>{{0, 0, 0}, {1.0, 2, 0}, {2.0, 3, 0}, {3.0, 1, 0}};
}

void TestLiveGraphs::aggregateCommitsOnePointPerTimeStamp()
{
    QFETCH(QList<QList<double>>, values);
    QFETCH(QList<QList<double>>, rows);
    KelioTest::TemporaryHome home;
    CSystemWideAggregateGraph graph;
    QCOMPARE(graph.caption(), QStringLiteral("System Aggregate Graph"));
    configure(graph, {1, 2, 3}, 2);
    for (const QList<double> &v : values) {
        // The negative node is a marker of this table and is not passed on: it turns into the flag
        // for the end of the run. Other entries have their seconds turned into nanoseconds.
        if (v.at(0) < 0)
            graph.processMetricValue(0, 0, 0.0, 0, true);
        else
            graph.processMetricValue(int(v.at(0)), int(v.at(1)), v.at(2), qint64(v.at(3) * 1e9), false);
    }
    QCOMPARE(rowsOf(graph.dataSet()), rows);
    QCOMPARE(graph.dataSet()->seriesName(0), QStringLiteral("Time"));
    QCOMPARE(graph.dataSet()->seriesColor(2), QColor(Qt::green));
    QVERIFY(graph.lineGraph());
    QCOMPARE(graph.lineGraph()->xAxisTitle(), QStringLiteral("Time (in seconds)"));
    QCOMPARE(graph.lineGraph()->yAxisTitle(), QStringLiteral("Metric Value"));
}

void TestLiveGraphs::perNodeAggregateIgnoresOtherNodesButNotTheEnd()
{
    KelioTest::TemporaryHome home;
    CPerNodeAggregateGraph graph;
    QCOMPARE(graph.caption(), QStringLiteral("Per Node Aggregate Graph"));
    // This graph has its one node from the start, so the test sets the node's id but no count.
    QCOMPARE(graph.nodeCount(), 1u);
    graph.setFirstNodeId(9);
    graph.setMetricCount(1);
    graph.setMetricId(0, 11);
    graph.ensureBuilt();
    QCOMPARE(graph.nodeId(), 9);

    graph.processMetricValue(9, 11, 4, 1000000000, false);
    graph.processMetricValue(3, 11, 50, 2000000000, false); // another node
    graph.processMetricValue(9, 11, 6, 1000000000, false);
    // The end of the run comes addressed to node 0, and still commits.
    graph.processMetricValue(0, 0, 0.0, 0, true);
    // Had the value of node 3 counted, it would have closed second 1 with the 4. It is dropped
    // before it can do so, and the 6 still replaces the 4 within the same stamp, leaving one row.
    QCOMPARE(rowsOf(graph.dataSet()), (QList<QList<double>>{{0, 0}, {1.0, 6}}));
}

void TestLiveGraphs::aggregateResamplesAtTheWindowAndEveryFifthStamp()
{
    KelioTest::TemporaryHome home;
    CSystemWideAggregateGraph graph;
    configure(graph, {1}, 1);
    const CGraphDataSet *data = graph.dataSet();
    const unsigned w = graph.window();
    QCOMPARE(w, 300u);
    unsigned rows = 0;
    // One node reporting its own time in seconds: every point, resampled or
    // not, lies on y = x.
    auto feed = [&graph](int second) {
        // The cast comes before the multiplication because 3 * 1000000000 is already too large for
        // a 32-bit int.
        graph.processMetricValue(1, 11, second, qint64(second) * 1000000000, false);
    };
    // Linear interpolation between points of a straight line stays on that line, so a row off y =
    // x means that times and values no longer belong together. The tolerance allows for rounding.
    auto onTheLine = [data](unsigned count) {
        for (unsigned r = 0; r < count; ++r) {
            if (std::fabs(data->value(r, 1) - data->value(r, 0)) > 1e-9)
                return false;
        }
        return true;
    };

    // Feeding seconds 1 to 299 commits 1 to 298, as 299 is still in progress. With the starting
    // row at 0 that makes 299 rows, one short of the window.
    for (int s = 1; s < int(w); ++s)
        feed(s);
    data->dimensions(&rows, nullptr);
    QCOMPARE(rows, w - 1);
    QVERIFY(!graph.isResampled());

    // The value whose stamp appends the 300th row resamples at once: evenly
    // spaced from the first time to the 300th.
    feed(int(w));
    // Second 300 commits second 299, which is row 300 counting the one at 0. The samples then run
    // from 0 to 299, one second apart.
    QVERIFY(graph.isResampled());
    data->dimensions(&rows, nullptr);
    QCOMPARE(rows, w);
    QCOMPARE(data->value(0, 0), 0.0);
    QCOMPARE(data->value(w - 1, 0), double(w - 1));
    QVERIFY(onTheLine(w));

    // Four more stamps add points; the fifth stretches the window to the
    // newest time and drops what it covers.
    const QList<unsigned> expected = {w + 1, w + 2, w + 3, w};
    // The rows grow to 301, 302 and 303, and feeding second 304 brings them back to 300.
    for (int k = 0; k < expected.size(); ++k) {
        feed(int(w) + 1 + k);
        data->dimensions(&rows, nullptr);
        QCOMPARE(rows, expected.at(k));
    }
    QCOMPARE(data->value(w - 1, 0), double(w + 4));
    // 300 points have 299 gaps between them, so a last row at 304 means a spacing of 304 / 299,
    // about 1.017 seconds.
    const double spacing = double(w + 4) / (w - 1);
    for (unsigned r = 0; r < w; ++r)
        QVERIFY(std::fabs(data->value(r, 0) - spacing * r) < 1e-9);
    QVERIFY(onTheLine(w));

    // A long run stays near the window, still on the line and in order.
    for (int s = int(w) + 5; s < 3000; ++s)
        feed(s);
    data->dimensions(&rows, nullptr);
    // Between two resamplings the chart may rise above 300 rows, but by fewer than five, so its
    // size does not depend on the length of the run.
    QVERIFY(rows >= w && rows < w + 5);
    QVERIFY(onTheLine(rows));
    for (unsigned r = 1; r < rows; ++r)
        QVERIFY(data->value(r, 0) >= data->value(r - 1, 0));
    // The last second fed is 2999. The newest row may trail it a little, but a resampling that
    // lost the recent part would fall short of 2990.
    QVERIFY(data->value(rows - 1, 0) >= 2990);
}

void TestLiveGraphs::tabPaneClosesGraphsAndItself()
{
    const QByteArray oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    KelioTest::TemporaryHome home;
    KelioTest::BoxRecorder boxes;
    KelioTest::startVisualizer();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    QVERIFY(app);
    KelioTest::openScenario();
    // The test owns the split view, so the gui's pointer to it has to be cleared before
    // split.reset() at the end.
    auto split = std::make_unique<SSplitViewWidget>();
    app->gui()->setCurrentSplitView(split.get());

    // A QPointer turns null when its object is destroyed, which lets the test see the pane and the
    // graphs go without touching freed memory.
    QPointer<CGraphWidgetTab> tab = new CGraphWidgetTab;
    split->setGraphTab(tab);
    QCOMPARE(tab->size(), QSize(500, 300));
    auto *close = qobject_cast<QPushButton *>(tab->cornerWidget(Qt::TopRightCorner));
    QVERIFY(close);
    QVERIFY(close->isFlat());
    QVERIFY(close->text().isEmpty());
    QVERIFY(!close->icon().isNull());

    QPointer<CSystemWidePerNodeTotalsGraph> totals = new CSystemWidePerNodeTotalsGraph;
    QPointer<CSystemWideAggregateGraph> aggregate = new CSystemWideAggregateGraph;
    // An initializer list needs one element type, hence the cast; the aggregate graph derives from
    // the totals graph.
    for (CSystemWidePerNodeTotalsGraph *g : {totals.data(), static_cast<CSystemWidePerNodeTotalsGraph *>(aggregate.data())}) {
        configure(*g, {1}, 1);
        // Joining the split view's list is separate from getting a tab. Metric values reach the
        // graphs through the list.
        split->addGraph(g);
    }
    // A null graph must not leave an empty tab behind, so the count below is 2 and not 3.
    tab->addGraphTab(nullptr, QStringLiteral("nothing"));
    tab->addGraphTab(totals, QStringLiteral("System Wide Per Node Totals"));
    tab->addGraphTab(aggregate, QStringLiteral("System Wide Aggregate Graph"));
    QCOMPARE(tab->count(), 2);
    QCOMPARE(tab->currentIndex(), 1);
    auto *scroll = qobject_cast<QScrollArea *>(tab->widget(0));
    QVERIFY(scroll);
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->widget(), totals.data());
    QCOMPARE(scroll->palette().color(scroll->backgroundRole()), QColor(255, 255, 255));

    // The metric values of the run reach both through the list.
    split->processMetricValue(1, 11, 2.5, 1000000000);
    QCOMPARE(totals->dataSet()->value(0, 1), 2.5);

    close->click(); // the current tab: the aggregate chart
    // The graph is gone as soon as click() returns, before any events are processed, and the list
    // has to have dropped it by then too.
    QVERIFY(!aggregate);
    QCOMPARE(split->graphWidgetList().size(), 1);
    QCOMPARE(graphWidgetList().first().data(), totals.data());
    close->click();
    QVERIFY(!totals);
    QVERIFY(split->graphWidgetList().isEmpty());
    // The pane goes by a deferred deletion, so it is not destroyed in the middle of a click on its
    // own button. No event loop runs here to carry that out, so the test delivers it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tab);
    QVERIFY(!split->graphTab());

    app->gui()->setCurrentSplitView(nullptr);
    split.reset();
    KelioTest::closeAll();
    qputenv("KELIO_HOME", oldKelioHome);
}

void TestLiveGraphs::wideChartPaintsOnlyWhatItsScrollAreaShows()
{
    KelioTest::TemporaryHome home;
    storeGraphSettings(5, 5, false);
    CGraphWidgetTab tab;
    // Created without a parent: addGraphTab() places it in a scroll area, and a QScrollArea owns
    // the widget it is given.
    auto *graph = new CSystemWidePerNodeTotalsGraph;
    QList<int> nodes;
    for (int i = 0; i < 200; ++i)
        nodes.append(i);
    configure(*graph, nodes, 2);
    C2DBarGraph *bars = graph->barGraph();
    // 10 * 200 * 2 = 4000, so the width comes to 8000 pixels plus twice the gap, some twenty times
    // the width given to the pane below.
    bars->setMinimumWidth(2 * (bars->gap() + 10 * 200 * 2)); // as its bars ask
    tab.addGraphTab(graph, QStringLiteral("totals"));
    tab.resize(400, 300);
    // Makes show() lay out the pane and count it as visible without putting a window on the
    // screen.
    tab.setAttribute(Qt::WA_DontShowOnScreen);
    tab.show();
    // Pending layout events have to run before the repaint, or the scroll area may not have its
    // final size yet.
    QCoreApplication::processEvents();
    bars->repaint();

    // The plot spans the whole chart; the grid picture only the part shown.
    QVERIFY(bars->plotRect().width() > 7000);
    QVERIFY(bars->gridPictureValid());
    QVERIFY(bars->gridPicture().width() > 0);
    QVERIFY(bars->gridPicture().width() <= 400);
    // Five intervals have six lines, counting both edges. The positions are those of the whole
    // chart, so the last one lies past 7000 although the picture is at most 400 wide.
    QCOMPARE(bars->xGridPositions().size(), 6);
    QVERIFY(bars->xGridPositions().last() > 7000);
    // The key of a pixmap changes with its contents. An equal key after a second repaint shows
    // that the picture was reused, and a different one after scrolling shows that it was drawn
    // again.
    const qint64 first = bars->gridPicture().cacheKey();
    bars->repaint();
    QCOMPARE(bars->gridPicture().cacheKey(), first);

    // Scrolled to the far end, the picture follows.
    auto *scroll = qobject_cast<QScrollArea *>(tab.widget(0));
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    bars->repaint();
    QVERIFY(bars->gridPicture().cacheKey() != first);
    QVERIFY(bars->gridPicture().width() <= 400);
}

void TestLiveGraphs::propertiesDialogLeavesGraphsOnTheStoredSettings()
{
    KelioTest::TemporaryHome home;
    storeGraphSettings(6, 6, false);
    CSystemWideAggregateGraph graph;
    configure(graph, {1}, 1);
    C2DLineGraph *line = graph.lineGraph();
    QCOMPARE(line->xIntervals(), 6);
    CGraphSettings other(QString{});
    other.saveFlag = false;
    other.setValue(CGraphSettings::GridIntervalsX, 2);
    // Moves the chart away from the stored 6, so that finding 6 again after the dialog shows that
    // the file's settings were applied.
    graph.ApplySettings(&other);
    QCOMPARE(line->xIntervals(), 2);

    // Cancelled after a change: the graphs get what the file holds.
    bool answered = false;
    // ShowPropertiesDialog() does not return until the dialog is closed, so the answer is queued
    // first and runs inside the dialog's event loop.
    QTimer::singleShot(0, &graph, [&answered, &graph] {
        auto *dialog = qobject_cast<CGraphPropertiesDialogSlots *>(QApplication::activeModalWidget());
        // If no such dialog is active, answered stays false and the check after the call fails.
        if (!dialog)
            return;
        answered = dialog->parentWidget() == &graph;
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    graph.ShowPropertiesDialog();
    QVERIFY(answered);
    QCOMPARE(line->xIntervals(), 6);
}

QTEST_MAIN(TestLiveGraphs)
#include "tst_livegraphs.moc"
