// Recorded animation playback: the initialization part at construction,
// batches on demand, the end of the file, rewind and skip (also while a
// batch is under way), closing a scenario whose reader waits, the line
// encodings, the record families and the shipped sample end to end.

#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "SRecordedLineWriter.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"
#include "Visualizer/Views/SCentralTabWidget.h"

#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using KelioTest::SRecordedLineWriter;

namespace {

// The text is looked for inside a box's text, but the error log has to hold exactly this string,
// so a reworded message must be changed here too.
constexpr char kIncomplete[] = "Incorrect animation file, Initialization completion line missing.";

// An event that stands in the queue without doing anything.
class IdleEvent : public SEvent
{
public:
    IdleEvent()
        : SEvent(nullptr)
    {
        m_valid = true;
    }
    // One of these fills a queue of capacity 1, which lets a test hold the reader at the point
    // where it wants to hand over a batch.
    void process() override {}
    QString displayName() const override { return QStringLiteral("Idle"); }
};

// A header, one node and the marker, then one time line per second from 1
// to n: each line after the marker makes exactly one event, and the time the
// drain reaches names the last line applied.
SRecordedLineWriter timeline(int n)
{
    SRecordedLineWriter w;
    w.initialize(0, 0, 0, 1500, 1500, 0).initNode(1, 10, 20, 0).initializationCompleted();
    for (int i = 1; i <= n; ++i)
        w.currentTime(i);
    return w;
}

} // namespace

// Most tests follow one path: a recording is written to the work directory, open() makes a
// scenario whose reader queues the initialization part, drain() applies it, and then
// requestMoreData(), waitForBatches() and drain() carry the rest over in steps. The reader runs in
// its own thread while the queue is emptied in the test's thread, so a test waits for the batch
// count before it looks at the queue. The application and the box recorder are shared by all
// tests, which is why init() closes the scenarios and clears the boxes.
class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void initializationPartAtConstruction();
    void batchesOnDemandUntilTheEnd();
    void rewindAfterTheEndReopens();
    void skipToEndLeavesFourLines();
    // Qt Test takes a slot ending in _data as the table for the slot of the same name and runs
    // that slot once per row, with init() before each row.
    void incompleteFileIsRefused_data();
    void incompleteFileIsRefused();
    void moveDuringABatchKeepsOldRecordsOut_data();
    void moveDuringABatchKeepsOldRecordsOut();
    void closingEndsAWaitingReader_data();
    void closingEndsAWaitingReader();
    void lineEncodings_data();
    void lineEncodings();
    void overlongLineIsSkipped();
    void recordFamiliesPlayToTheEnd_data();
    void recordFamiliesPlayToTheEnd();
    void recordedFileBuildsItsOwnScenario();
    void runControlDrivesTheReader();
    void sampleRecordingEndToEnd();

private:
    QString write(const QString &name, const SRecordedLineWriter &w);
    // A scenario of the visualizer set up as the file menu sets up a
    // recorded file's, with its reader made.
    S3DVisualizerScenario *open(const QString &path);
    void drain(S3DVisualizerScenario *scenario);
    bool waitForBatches(SRecordedFileReader *reader, int batches);

    // Built together with the test object, so it is in place before initTestCase() starts the
    // visualizer, and destroyed after the members declared below it.
    KelioTest::TemporaryHome m_home;
    QTemporaryDir m_work;
    // Held by pointer so that its life can be set by hand: made just before the visualizer starts
    // and released in cleanupTestCase().
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Not owned; it points to the instance that startVisualizer() leaves behind.
    SVisualizerApp *m_app = nullptr;
};

void TestPlayback::initTestCase()
{
    // The variable has to be set before the visualizer starts, so that startup already sees it.
    // The last test takes its sample from the same directory.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(m_work.isValid());
}

void TestPlayback::init()
{
    // Scenarios are closed before the boxes are cleared, so a box raised by closing the previous
    // test's scenario is not counted in the next one.
    KelioTest::closeAll();
    m_boxes->clear();
}

void TestPlayback::cleanupTestCase()
{
    KelioTest::closeAll();
    m_boxes.reset();
}

QString TestPlayback::write(const QString &name, const SRecordedLineWriter &w)
{
    // The path is empty if the file can't be saved. Rows of one table reuse a file name, so the
    // file holds the content of the current row only.
    const QString path = m_work.filePath(name);
    if (!w.save(path))
        return {};
    return path;
}

S3DVisualizerScenario *TestPlayback::open(const QString &path)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // The playback and run modes are kept both in the GUI states and in the event processor, so
    // both are set, and before the file is opened, because making the reader already queues the
    // initialization part.
    scenario->guiStates()->setPlaybackMode(1);
    scenario->guiStates()->setRunState(0);
    SEventProcessor *p = scenario->eventProcessor();
    p->setPlaybackMode(1);
    p->setRunMode(0);
    // With the timer stopped the queue is emptied only where a test calls slotGetEvent(), so the
    // exact queue counts checked after a batch hold still.
    p->eventQueueHandler()->stopTimerEvent();
    scenario->openRecordedFile(path);
    return scenario;
}

void TestPlayback::drain(S3DVisualizerScenario *scenario)
{
    SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler();
    // The count is read again before each step, so events that arrive meanwhile are taken too. The
    // loop ends at zero and doesn't call slotGetEvent() on an empty queue; the test of the refused
    // file makes that call itself.
    while (queue->queuedCount() > 0)
        queue->slotGetEvent();
}

bool TestPlayback::waitForBatches(SRecordedFileReader *reader, int batches)
{
    // The count runs over the reader's whole life: the initialization part is not in it and a
    // rewind doesn't reset it, so callers pass the total expected so far. The wait keeps the event
    // loop running and gives false after 10 seconds.
    return QTest::qWaitFor([&] { return reader->batchesHandedOver() >= batches; }, 10000);
}

void TestPlayback::initializationPartAtConstruction()
{
    // Marker on line 3 of 10.
    const QString path = write(QStringLiteral("marker3.ani"), timeline(7));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader);
    QVERIFY(reader->isReady());
    QCOMPARE(reader->progressValue(), 10);
    QCOMPARE(reader->totalLines(), 10);
    QCOMPARE(reader->initializationLines(), 3);
    QCOMPARE(reader->linesRead(), 3);
    QCOMPARE(reader->initializationLinesConsumed(), 3);
    // A skip to the end changes this interval to 5 and a rewind brings it back to 3, as later
    // tests check.
    QCOMPARE(scenario->guiStates()->stepCommandInterval(), 3);
    QVERIFY(!m_app->gui()->progressDialog()->isVisible());

    // The initialization part waits in the queue; its node is made in run
    // mode 0 once the queue is drained.
    SEventProcessor *p = scenario->eventProcessor();
    QVERIFY(p->eventQueueHandler()->queuedCount() > 0);
    drain(scenario);
    QVERIFY(scenario->getNodeById(1));
    QVERIFY(!reader->isRunning());

    // The first batch starts at line 4.
    reader->setBatchSize(1);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    QCOMPARE(reader->linesRead(), 4);
    drain(scenario);
    QCOMPARE(p->currentSimulationTime(), quint64(1000000000));
}

void TestPlayback::batchesOnDemandUntilTheEnd()
{
    const QString path = write(QStringLiteral("batches.ani"), timeline(120));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader && reader->isReady());
    QCOMPARE(reader->batchSize(), 50);
    SEventProcessor *p = scenario->eventProcessor();
    SEventQueueHandler *queue = p->eventQueueHandler();
    drain(scenario);

    // Nothing is read before the drain asks.
    QTest::qWait(20);
    QCOMPARE(reader->linesRead(), 3);

    const QList<int> expected{50, 50, 20};
    for (int i = 0; i < expected.size(); ++i) {
        reader->requestMoreData();
        QVERIFY(waitForBatches(reader, i + 1));
        // For the third batch this is 3 + 100 + 20 = 123, the whole file.
        QCOMPARE(reader->linesRead(), 3 + 50 * i + expected.at(i));
        const bool last = i == expected.size() - 1;
        // The last batch carries the end of the playback behind its records.
        QCOMPARE(queue->queuedCount(), expected.at(i) + (last ? 1 : 0));
        // The reader is at its end as soon as the last batch is handed over, while the run mode is
        // still 0: the playback ends only when the drain comes to the end event behind the
        // records.
        QCOMPARE(reader->isAtEnd(), last);
        QCOMPARE(p->runMode(), 0);
        drain(scenario);
    }
    QCOMPARE(p->runMode(), 6);
    QCOMPARE(p->currentSimulationTime(), quint64(120) * 1000000000);

    // A request after the end reads nothing.
    reader->requestMoreData();
    QTest::qWait(20);
    QCOMPARE(reader->batchesHandedOver(), 3);
    QCOMPARE(queue->queuedCount(), 0);
}

void TestPlayback::rewindAfterTheEndReopens()
{
    // The 30 time lines fit into one batch of 50, so a single request brings the reader to the end
    // of the file.
    const QString path = write(QStringLiteral("rewind.ani"), timeline(30));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    SEventProcessor *p = scenario->eventProcessor();
    drain(scenario);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    drain(scenario);
    QCOMPARE(p->runMode(), 6);
    QVERIFY(reader->isAtEnd());

    // The size is set before the rewind because rewinding from the end sends for a batch by
    // itself. With the size still at 50 that batch would hold all 30 time lines and linesRead()
    // would be 33, not 4.
    reader->setBatchSize(1);
    reader->rewind();
    QCOMPARE(p->runMode(), 0);
    QCOMPARE(p->stepState(), 2);
    QCOMPARE(p->currentSimulationTimeString(), QStringLiteral("0"));
    QVERIFY(!p->isRunFinished());
    QCOMPARE(scenario->guiStates()->stepCommandInterval(), 3);
    // The file is open again and a first batch is on its way.
    QVERIFY(waitForBatches(reader, 2));
    QCOMPARE(reader->linesRead(), 4);
    drain(scenario);
    QCOMPARE(p->currentSimulationTime(), quint64(1000000000));

    // The whole file plays again to its end.
    reader->setBatchSize(100);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 3));
    drain(scenario);
    QCOMPARE(p->runMode(), 6);
    QCOMPARE(p->currentSimulationTime(), quint64(30) * 1000000000);
}

void TestPlayback::skipToEndLeavesFourLines()
{
    // 1,000 lines: header, node, marker and 997 time lines.
    const QString path = write(QStringLiteral("skip.ani"), timeline(997));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QCOMPARE(reader->totalLines(), 1000);
    drain(scenario);
    reader->skipToEnd();
    // The position is checked with no wait in between, so the skip must be finished when the call
    // returns. It stops at 1000 - 4 = 996, and the four lines left are seconds 994 to 997.
    QCOMPARE(reader->linesRead(), 996);
    QCOMPARE(scenario->guiStates()->stepCommandInterval(), 5);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    QCOMPARE(reader->linesRead(), 1000);
    // Four time lines and the end event. The skipped lines make no events, yet the time reached is
    // the full 997 seconds, since the last line names it.
    QCOMPARE(scenario->eventProcessor()->eventQueueHandler()->queuedCount(), 4 + 1);
    drain(scenario);
    QCOMPARE(scenario->eventProcessor()->currentSimulationTime(), quint64(997) * 1000000000);
    QCOMPARE(scenario->eventProcessor()->runMode(), 6);

    // Past the end there is nothing left to skip.
    reader->skipToEnd();
    QCOMPARE(reader->linesRead(), 1000);
}

// A file is refused when the marker is absent and also when nothing follows it. The first row is a
// header and a node with the marker's text altered; the second and third end on the marker, with
// and without a line break.
void TestPlayback::incompleteFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no marker") << QByteArray(timeline(0).bytes()).replace("Initialization completed",
                                                                           "Initialisation done");
    QTest::newRow("marker on the last line") << SRecordedLineWriter().currentTime(1).initializationCompleted().bytes();
    QTest::newRow("marker last, no line break") << QByteArray("Current Sim Time[s] =  1\nInitialization completed");
    QTest::newRow("empty file") << QByteArray();
}

void TestPlayback::incompleteFileIsRefused()
{
    QFETCH(QByteArray, content);
    const QString path = write(QStringLiteral("incomplete.ani"), SRecordedLineWriter().raw(content));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(!reader->isReady());
    QCOMPARE(reader->progressValue(), 100);
    // One box, not several: the refusal is reported once, when the reader is made.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes().first().text.contains(QLatin1String(kIncomplete)));
    drain(scenario);
    // Neither the drain nor the run controls can start it.
    reader->requestMoreData();
    scenario->eventProcessor()->eventQueueHandler()->slotGetEvent();
    reader->rewind();
    reader->skipToEnd();
    QVERIFY(!reader->isRunning());
    QCOMPARE(reader->batchesHandedOver(), 0);

    // Through the file menu: the warning, and no tab is left behind.
    KelioTest::closeAll();
    m_boxes->clear();
    // The counts are taken after closeAll(), so the refused scenario opened above isn't part of
    // them and the comparison shows just what the menu call leaves.
    SCentralTabWidget *tabs = m_app->gui()->centralTabWidget();
    const int tabsBefore = tabs->count();
    const qsizetype scenariosBefore = m_app->scenarios().size();
    SFileMenuEventHandler::instance()->loadAnimationFile(path);
    QCOMPARE(tabs->count(), tabsBefore);
    QCOMPARE(m_app->scenarios().size(), scenariosBefore);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(m_boxes->boxes().first().text.contains(QLatin1String(kIncomplete)));

    // A batch run shows no box: the warning goes to the error log.
    KelioTest::closeAll();
    m_boxes->clear();
    S3DGui *gui = m_app->gui();
    gui->setBatchMode(true);
    // The log grows over the whole run, so only the messages added after this point are compared.
    const qsizetype logged = gui->errorLogMessages().size();
    open(path);
    // Batch mode is switched off before the comparisons, because a failing one returns from the
    // function at once and would leave the mode on for the tests that follow.
    gui->setBatchMode(false);
    QCOMPARE(m_boxes->boxes().size(), 0);
    QCOMPARE(gui->errorLogMessages().mid(logged), QStringList{QLatin1String(kIncomplete)});
}

void TestPlayback::moveDuringABatchKeepsOldRecordsOut_data()
{
    QTest::addColumn<bool>("rewind");
    QTest::newRow("rewind") << true;
    QTest::newRow("skip to end") << false;
}

void TestPlayback::moveDuringABatchKeepsOldRecordsOut()
{
    QFETCH(bool, rewind);
    const QString path = write(QStringLiteral("move.ani"), timeline(500));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    SEventProcessor *p = scenario->eventProcessor();
    SEventQueueHandler *queue = p->eventQueueHandler();
    drain(scenario);

    // A full queue holds the reader with its batch of lines 4 to 53 in hand.
    queue->setCapacity(1);
    queue->slotAddToEventQueue(new IdleEvent);
    reader->requestMoreData();
    QVERIFY(QTest::qWaitFor([&] { return reader->linesRead() == 53; }, 10000));
    QCOMPARE(reader->batchesHandedOver(), 0);

    if (rewind)
        SAnimationTBEventHandler::instance()->rewindStartOn(p);
    else
        reader->skipToEnd();
    // The move made room, and the held batch was refused, not queued.
    QTest::qWait(50);
    QCOMPARE(queue->queuedCount(), 0);
    // The rewind starts no batch here, unlike one from the end of the file, where the file has to
    // be opened again.
    QCOMPARE(reader->batchesHandedOver(), 0);
    QCOMPARE(reader->linesRead(), rewind ? 3 : 499);

    queue->setCapacity(200000);
    reader->setBatchSize(1);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    drain(scenario);
    QCOMPARE(p->currentSimulationTime(), quint64(rewind ? 1 : 497) * 1000000000);
}

void TestPlayback::closingEndsAWaitingReader_data()
{
    QTest::addColumn<bool>("queueFull");
    QTest::newRow("waiting for a request") << false;
    QTest::newRow("waiting for room in the queue") << true;
}

// A reader's thread can wait in two places, and removing the scenario has to wake it from either.
// In the first row one batch is handed over and the thread waits for the next request; in the
// second the batch can't get into the full queue.
void TestPlayback::closingEndsAWaitingReader()
{
    QFETCH(bool, queueFull);
    const QString path = write(QStringLiteral("close.ani"), timeline(200));
    QPointer<S3DVisualizerScenario> scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler();
    drain(scenario);
    if (queueFull) {
        queue->setCapacity(1);
        queue->slotAddToEventQueue(new IdleEvent);
    }
    reader->requestMoreData();
    QVERIFY(QTest::qWaitFor([&] { return reader->linesRead() == 53; }, 10000));
    QCOMPARE(reader->batchesHandedOver(), queueFull ? 0 : 1);
    // A check that the thread is alive before the removal, since otherwise the count of finished
    // signals would prove nothing.
    QVERIFY(reader->isRunning());
    QSignalSpy finished(reader, &QThread::finished);
    // The guarded pointers turn null when their objects are deleted, so the test can ask about
    // scenario and reader after the removal without touching freed memory.
    QPointer<SRecordedFileReader> guard(reader);

    m_app->removeScenario(scenario);
    QVERIFY(!scenario);
    QVERIFY(!guard);
    // The thread has ended and both objects are gone when removeScenario() returns; no event loop
    // runs between the call and these checks.
    QCOMPARE(finished.size(), 1);
}

// A line is read as UTF-8 if all its bytes are valid, and otherwise as Latin-1 from start to end.
// So the cut euro sign, bytes E2 82, gives the two characters U+00E2 and U+0082, not a replacement
// character.
void TestPlayback::lineEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("1 5 1 2 3 0 0") << QStringLiteral("1 5 1 2 3 0 0");
    QTest::newRow("UTF-8") << QByteArray("h\xc3\xb4te \xe2\x82\xac") << QStringLiteral(u"h\u00f4te \u20ac");
    QTest::newRow("Latin-1") << QByteArray("h\xf4te") << QStringLiteral(u"h\u00f4te");
    QTest::newRow("UTF-8 cut short") << QByteArray("a\xe2\x82") << QStringLiteral(u"a\u00e2\u0082");
    // The length is given because a byte array made from a plain C string would end at the NUL by
    // itself, and the row would test nothing.
    QTest::newRow("cut at NUL") << QByteArray("abc\0def", 7) << QStringLiteral("abc");
}

void TestPlayback::lineEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(SRecordedFileReader::decodeLine(bytes), text);
}

void TestPlayback::overlongLineIsSkipped()
{
    // A line over the limit among the batch lines is counted, not decoded,
    // and the lines around it play; a line break of CR LF is cut as well.
    SRecordedLineWriter w = timeline(1);
    // One byte over the limit, the smallest length that is to be skipped.
    w.raw(QByteArray(SRecordedFileReader::kMaxLineBytes + 1, 'x') + '\n');
    w.raw("Current Sim Time[s] =  2\r\n");
    const QString path = write(QStringLiteral("long.ani"), w);
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader->isReady());
    QCOMPARE(reader->totalLines(), 6);
    drain(scenario);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    QCOMPARE(reader->linesRead(), 6);
    QCOMPARE(scenario->eventProcessor()->eventQueueHandler()->queuedCount(), 2 + 1);
    drain(scenario);
    QCOMPARE(scenario->eventProcessor()->currentSimulationTime(), quint64(2) * 1000000000);
}

void TestPlayback::recordFamiliesPlayToTheEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QList<double>>("firstAt"); // where device 1 ends (x, y), when checked

    // Devices get the ids 1 to n and stand in a row at y = 50, 100 apart, so device 1 starts at x
    // = 100. The rows then add their own records after this part.
    auto header = [](SRecordedLineWriter &w, int nodes) {
        w.initialize(0, 0, 0, 1500, 1500, 0);
        for (int id = 1; id <= nodes; ++id)
            w.initNode(id, 100.0 * id, 50, 0, QStringLiteral("host%1").arg(id));
    };
    {
        SRecordedLineWriter w;
        header(w, 3);
        // Like each row here, this one closes with the time line for second 1, since the test
        // expects that time at the end whatever the records before it are.
        w.initializationCompleted().move(1, 300, 300, 0, 1000).move(2, 10, 10, 0, 2000).currentTime(1);
        QTest::newRow("nodes and moves") << w.bytes() << 3 << QList<double>();
    }
    {
        // The file's decimal point whatever the user's locale says.
        SRecordedLineWriter w;
        header(w, 3);
        w.initializationCompleted().move(1, 300.5, 310.25, 0, 1000).move(2, 10.75, 10, 0, 2000).currentTime(1);
        // Only this row gives end coordinates. If the comma locale cut the numbers at the point,
        // device 1 would end at 300 and 310 instead of 300.5 and 310.25.
        QTest::newRow("fractional moves, comma locale") << w.bytes() << 3 << QList<double>{300.5, 310.25};
    }
    {
        SRecordedLineWriter w;
        header(w, 3);
        w.initializationCompleted()
            .broadcast(3, 1, 1000)
            .unicast(3, 1, 2, 2000)
            .receive(3, 1, 2, 3000)
            .drop(3, 2, 3, 4000)
            .currentTime(1);
        QTest::newRow("packets") << w.bytes() << 3 << QList<double>();
    }
    {
        SRecordedLineWriter w;
        header(w, 3);
        w.initializationCompleted().addLink(4, 1, 2, 1000).addLink(4, 2, 3, 2000).deleteLink(4, 1, 2, 3000).currentTime(1);
        QTest::newRow("links") << w.bytes() << 3 << QList<double>();
    }
    {
        SRecordedLineWriter w;
        header(w, 2);
        // The queue is created before the marker, so it exists once the initialization part is
        // drained and the later enqueue and dequeue records find it.
        w.createQueue(3, 1, 0, 1000, 0)
            .initializationCompleted()
            .enqueue(3, 1, 0, 512, 1000)
            .enqueue(3, 1, 0, 256, 2000)
            .dequeue(3, 1, 0, 512, 3000)
            .currentTime(1);
        QTest::newRow("queues") << w.bytes() << 2 << QList<double>();
    }
    {
        SRecordedLineWriter w;
        header(w, 4);
        w.createSubnet(0, 16777216, 8, {1, 2, 3, 4}).initializationCompleted().broadcast(3, 1, 1000).currentTime(1);
        QTest::newRow("subnet") << w.bytes() << 4 << QList<double>();
    }
    {
        SRecordedLineWriter w;
        w.initialize(1, 34.0, -120.0, 1.0, 1.0, 0, QStringLiteral("latlon"));
        w.initNode(1, 34.2, -119.8, 0, QStringLiteral("north")).initNode(2, 34.5, -119.5, 10, QStringLiteral("south"));
        w.initializationCompleted().move(1, 34.3, -119.7, 0, 1000).unicast(3, 1, 2, 2000).currentTime(1);
        QTest::newRow("LATLONALT") << w.bytes() << 2 << QList<double>();
    }
    {
        SRecordedLineWriter w;
        w.initialize(0, 0, 0, 1500, 1500, 0);
        // A plain number in the list is a device and H with a number is a hierarchy. The parent
        // names H2 before that hierarchy's own record comes, and the hierarchies stand before
        // their devices, so names must be resolved later. Device 4 lies three levels down, and the
        // move and broadcast after the marker act on it.
        w.createHierarchy(1, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("H2")}, 500, 500, 800, 800);
        w.createHierarchy(2, {QStringLiteral("3"), QStringLiteral("H3")}, 400, 400, 300, 300);
        w.createHierarchy(3, {QStringLiteral("4")}, 450, 450, 100, 100);
        for (int id = 1; id <= 4; ++id)
            w.initNode(id, 400 + 10.0 * id, 400, 0);
        w.initializationCompleted().move(4, 460, 460, 0, 1000).broadcast(3, 4, 2000).currentTime(1);
        QTest::newRow("nested hierarchies") << w.bytes() << 4 << QList<double>();
    }
}

void TestPlayback::recordFamiliesPlayToTheEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(int, nodes);
    QFETCH(QList<double>, firstAt);
    SRecordedLineWriter w;
    w.raw(content);
    const QString path = write(QStringLiteral("family.ani"), w);
    // Stands before open(), so that the initialization part is parsed under the locale as well as
    // the batches.
    KELIO_COMMA_LOCALE_IF(locale, KelioTest::commaLocaleRow());
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader->isReady());
    SEventProcessor *p = scenario->eventProcessor();
    // The spies are set before the first drain, so errors raised while the initialization events
    // are applied count as well as those of the batch.
    QSignalSpy errors(p, &SEventProcessor::signalErrorLog);
    QSignalSpy decoding(p->eventGenerator(), &SEventGenerator::signalErrorMessage);
    const qsizetype logged = m_app->gui()->errorLogMessages().size();
    drain(scenario);
    QCOMPARE(scenario->nodes().size(), nodes);
    reader->requestMoreData();
    QVERIFY(waitForBatches(reader, 1));
    drain(scenario);
    // Lets messages still waiting in the event loop reach the log before its size is compared.
    QCoreApplication::processEvents();
    QCOMPARE(reader->linesRead(), w.lineCount());
    QCOMPARE(p->runMode(), 6);
    QCOMPARE(p->currentSimulationTime(), quint64(1000000000));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(decoding.size(), 0);
    QCOMPARE(m_app->gui()->errorLogMessages().size(), logged);
    QCOMPARE(m_boxes->boxes().size(), 0);
    if (!firstAt.isEmpty()) {
        auto *first = qobject_cast<SAbstractPoint *>(scenario->getNodeById(1));
        QVERIFY(first);
        // The expected place goes through the root hierarchy's own conversion, because the
        // device's display position is in local coordinates and not in those of the record.
        const SVector3 last = scenario->rootHierarchy()->toLocalCoordinates(firstAt.at(0), firstAt.at(1), 0);
        QCOMPARE(first->displayPosition().x, last.x);
        QCOMPARE(first->displayPosition().y, last.y);
    }
}

// The initialization part is the scenario: its settings record, its
// hierarchies and the devices they list.
void TestPlayback::recordedFileBuildsItsOwnScenario()
{
    SRecordedLineWriter w;
    w.initialize(1, 34.0, -120.0, 1.0, 1.0, 0, QStringLiteral("latlon"));
    // Hierarchy 1 lists device 1 and hierarchy 2, and hierarchy 2 lists device 2. Device 3 is in
    // no list and has to end up in the root.
    w.createHierarchy(1, {QStringLiteral("1"), QStringLiteral("H2")}, 34.5, -119.5, 1, 1);
    w.createHierarchy(2, {QStringLiteral("2")}, 34.5, -119.5, 0.5, 0.5);
    w.initNode(1, 34.2, -119.8, 0, QStringLiteral("north")).initNode(2, 34.5, -119.5, 10, QStringLiteral("south"));
    w.initNode(3, 34.6, -119.6, 0, QStringLiteral("east"));
    w.initializationCompleted().currentTime(1);
    S3DVisualizerScenario *scenario = open(write(QStringLiteral("own.ani"), w));
    QVERIFY(scenario->recordedFileReader()->isReady());
    drain(scenario);

    // The value is the first argument of the settings record above, so it must have come from the
    // file.
    QCOMPARE(scenario->configGlobal()->settings()->coordinateSystem, 1);
    const auto hierarchyOf = [&](int id) {
        SAbstractComponent *node = scenario->getNodeById(id);
        // A missing device or one without a hierarchy gives -1, which makes the comparison fail
        // instead of crashing the test.
        return node && node->hierarchy() ? node->hierarchy()->id() : -1;
    };
    QCOMPARE(hierarchyOf(1), 1);
    QCOMPARE(hierarchyOf(2), 2);
    QCOMPARE(hierarchyOf(3), scenario->rootHierarchy()->id());
}

void TestPlayback::runControlDrivesTheReader()
{
    const QString path = write(QStringLiteral("control.ani"), timeline(1000));
    S3DVisualizerScenario *scenario = open(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    SEventProcessor *p = scenario->eventProcessor();
    drain(scenario);
    SAnimationTBEventHandler *control = SAnimationTBEventHandler::instance();

    // The slider sets the batch only while the file plays.
    control->speedSliderMovedOn(p, 7);
    QCOMPARE(reader->batchSize(), 50);
    // The same slider position is sent again, so the run mode alone makes the difference between
    // 50 and 70.
    p->setRunMode(2);
    control->speedSliderMovedOn(p, 7);
    QCOMPARE(reader->batchSize(), 70);

    control->forwardEndOn(p);
    // The file has 1003 lines, and the control leaves four of them like the reader's own skip:
    // 1003 - 4 = 999.
    QCOMPARE(reader->linesRead(), 999);
    // The interval is read here from the queue's side; the tests above read it from the GUI
    // states.
    QCOMPARE(p->eventQueueHandler()->drainState().stepCommandInterval, 5);
    control->rewindStartOn(p);
    QCOMPARE(reader->linesRead(), 3);
    QCOMPARE(p->eventQueueHandler()->drainState().stepCommandInterval, 3);

    // Playing: the drain asks the reader whenever its queue runs empty.
    p->setRunMode(0);
    // Nothing is drained by hand from here on. The control sets the stopped drain going again, and
    // the wait below keeps the event loop running so that it can work through the 1000 seconds.
    control->playNonStepModeOn(p);
    QVERIFY(QTest::qWaitFor([&] { return p->runMode() == 6; }, 20000));
    QCOMPARE(p->currentSimulationTime(), quint64(1000) * 1000000000);
    QCOMPARE(reader->linesRead(), 1003);
}

void TestPlayback::sampleRecordingEndToEnd()
{
    const QString sample = QDir(KelioTest::stageDir()).filePath(QStringLiteral("scenarios/playback/sample.ani"));
    QVERIFY2(QFile::exists(sample), qPrintable(sample));
    const QString path = m_work.filePath(QStringLiteral("sample.ani"));
    // QFile::copy() doesn't overwrite an existing file, so a copy left in the work directory would
    // make it fail.
    QFile::remove(path);
    QVERIFY(QFile::copy(sample, path));
    // Taken before the file is loaded, so messages from loading count as well as those from
    // playing.
    const qsizetype logged = m_app->gui()->errorLogMessages().size();

    SFileMenuEventHandler::instance()->loadAnimationFile(path);
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    QCOMPARE(scenario->traceFilePath(), path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    QVERIFY(reader && reader->isReady());
    QVERIFY(scenario->nodes().size() >= 6);
    SEventProcessor *p = scenario->eventProcessor();
    QCOMPARE(p->playbackMode(), 1);

    // The rest of the file goes in one batch, so that the playback's own
    // work, not the pace of batches on a busy machine, decides how long it
    // takes (about a second here); the wait is for its end.
    reader->setBatchSize(reader->totalLines());
    SAnimationTBEventHandler::instance()->playNonStepModeOn(p);
    QVERIFY(QTest::qWaitFor([&] { return p->runMode() == 6; }, 60000));
    QCOMPARE(reader->linesRead(), reader->totalLines());
    QCoreApplication::processEvents();
    // Comparing the new messages with an empty list, and not just their number, makes a failure
    // print them.
    QCOMPARE(m_app->gui()->errorLogMessages().mid(logged), QStringList());
    QCOMPARE(m_boxes->boxes().size(), 0);
    // The recording is drawn, and shows where its last move left a device.
    QVERIFY(scenario->rootHierarchy()->scene());
    auto *first = qobject_cast<SAbstractPoint *>(scenario->getNodeById(1));
    QVERIFY(first);
    // The coordinates are those of device 1's last move in the sample, so a changed sample
    // recording needs new numbers here.
    const SVector3 last = scenario->rootHierarchy()->toLocalCoordinates(238.4, 288.8, 0);
    QCOMPARE(first->displayPosition().x, last.x);
    QCOMPARE(first->displayPosition().y, last.y);
}

// The test class is defined in this source file, so its moc output has to be included below;
// without it the meta-object that Qt Test uses to find the slots would be missing.
QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
