// The event queue: batch and step rules of the drain, flushing, hand-over
// from another thread, and the bounded queue.

#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// An event that counts its processing.
class CountingEvent : public SEvent
{
public:
    // The counter and the list belong to the test and are only borrowed, so an event must not be
    // processed after the test function has returned. Destroying one touches neither.
    CountingEvent(int *counter, quint64 t, QList<quint64> *order = nullptr)
        : SEvent(nullptr)
        , m_counter(counter)
        , m_order(order)
    {
        m_time = t;
        m_valid = true;
    }
    void process() override
    {
        ++*m_counter;
        if (m_order)
            m_order->append(m_time);
    }
    QString displayName() const override { return QStringLiteral("Counting"); }

private:
    int *m_counter;
    QList<quint64> *m_order;
};

} // namespace

// Tests play the timer themselves: each direct call of slotGetEvent stands for one tick, so the
// expected counts do not depend on how fast the machine is.
class TestSimlinkQueue : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SEventProcessor> m_processor;
    SEventQueueHandler *queue() const { return m_processor->eventQueueHandler(); }

    // Hands over n events as one batch, timed one apart: fill(3, &c, 10) queues the times 10, 11
    // and 12. The events are not deleted here; they go with the hand-over.
    void fill(int n, int *counter, quint64 startTime = 0, QList<quint64> *order = nullptr)
    {
        QList<SEvent *> batch;
        for (int i = 0; i < n; ++i)
            batch.append(new CountingEvent(counter, startTime + quint64(i), order));
        queue()->slotAddToEventQueue(batch);
    }

private slots:
    // QTest calls this before every test function and every data row, so intervals, capacity, step
    // state and left-over events never carry over.
    void init() { m_processor = std::make_unique<SEventProcessor>(nullptr, nullptr); }
    void cleanup() { m_processor.reset(); }

    // The interval selects how many events one tick may take, and the relation is not monotonic:
    // 15 ms takes one, 16 ms 25, 17 ms 33. The 19 ms row empties its queue of 100, so it pins only
    // a lower bound for that batch.
    void batchPerTick_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("processed");
        QTest::newRow("17 ms") << 17 << 100 << 33;
        QTest::newRow("16 ms") << 16 << 100 << 25;
        QTest::newRow("19 ms") << 19 << 100 << 100;
        QTest::newRow("15 ms") << 15 << 100 << 1;
        QTest::newRow("1 ms: whole queue") << 1 << 100 << 100;
        QTest::newRow("20 ms: whole queue") << 20 << 7 << 7;
    }

    void batchPerTick()
    {
        QFETCH(int, interval);
        QFETCH(int, queued);
        QFETCH(int, processed);
        int count = 0;
        // State 0 is playing. While stepping, a tick is held to a smaller batch and the interval's
        // own batch size would not show.
        m_processor->setStepState(0);
        queue()->changeTimerInterval(interval);
        fill(queued, &count);
        queue()->slotGetEvent();
        QCOMPARE(count, processed);
        QCOMPARE(queue()->queuedCount(), queued - processed);
    }

    void stepByTime()
    {
        int count = 0;
        QList<quint64> order;
        // A reference into the queue: the assignments below change the drain directly, without
        // going through the processor's setters.
        SDrainState &d = queue()->drainState();
        d.stepState = 1;
        d.stepUnit = 0;
        // The end time is inclusive. The event at 5000000000 is still played, the one at
        // 6000000000 stays queued for a later step.
        d.stepEndTime = 5000000000;
        QList<SEvent *> batch{new CountingEvent(&count, 4000000000, &order), new CountingEvent(&count, 5000000000, &order),
                              new CountingEvent(&count, 6000000000, &order)};
        queue()->slotAddToEventQueue(batch);
        queue()->slotGetEvent();
        queue()->slotGetEvent();
        QCOMPARE(order, (QList<quint64>{4000000000, 5000000000}));
        QCOMPARE(queue()->queuedCount(), 1);
    }

    // With unit 1 a step lasts a number of ticks, whatever the event times. Three ticks of five
    // events play 15 of the 40.
    void stepByTicks()
    {
        int count = 0;
        SDrainState &d = queue()->drainState();
        d.stepState = 1;
        d.stepUnit = 1;
        d.stepCommandInterval = 3;
        d.stepTickCount = 0;
        fill(40, &count);
        for (int tick = 0; tick < 3; ++tick)
            queue()->slotGetEvent();
        // At most five per tick while stepping.
        QCOMPARE(count, 15);
        // The fourth tick lies beyond the interval of 3, so it must play nothing although 25
        // events are waiting.
        queue()->slotGetEvent();
        QCOMPARE(count, 15);
    }

    void moreDataRequests_data()
    {
        QTest::addColumn<int>("playback");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("asks");
        QTest::newRow("live") << 0 << 0 << false;
        QTest::newRow("playback playing") << 1 << 0 << true;
        QTest::newRow("playback stepping") << 1 << 1 << true;
        QTest::newRow("playback paused") << 1 << 3 << false;
        QTest::newRow("playback reset") << 1 << 2 << false;
    }

    // The queue is left empty, so the request depends on the two modes alone. Only a playback that
    // is playing or stepping asks, and exactly once per tick.
    void moreDataRequests()
    {
        QFETCH(int, playback);
        QFETCH(int, step);
        QFETCH(bool, asks);
        queue()->drainState().playbackMode = playback;
        queue()->drainState().stepState = step;
        QSignalSpy spy(queue(), &SEventQueueHandler::signalGetMoreData);
        queue()->slotGetEvent();
        QCOMPARE(spy.size(), asks ? 1 : 0);
    }

    void nullEventIsReportedAndCounted()
    {
        int count = 0;
        QList<SEvent *> batch{nullptr, new CountingEvent(&count, 1)};
        queue()->slotAddToEventQueue(batch);
        queue()->slotAddToEventQueue(static_cast<SEvent *>(nullptr));
        // The spy is created after both hand-overs, so it counts only what the drain reports when
        // it reaches the null entry.
        QSignalSpy spy(queue(), &SEventQueueHandler::signalErrorMessage);
        // At 15 ms a tick takes a single entry. The null uses up the first tick, which is why
        // count is still 0 there and becomes 1 on the second.
        queue()->changeTimerInterval(15);
        queue()->slotGetEvent();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("Received a NULL event"));
        QCOMPARE(count, 0);
        queue()->slotGetEvent();
        QCOMPARE(count, 1);
    }

    void timerIntervalFollowsPlaybackMode()
    {
        m_processor->setPlaybackMode(0);
        queue()->startTimerEvent();
        QCOMPARE(queue()->timerInterval(), 1);
        queue()->stopTimerEvent();
        m_processor->setPlaybackMode(1);
        queue()->startTimerEvent();
        QCOMPARE(queue()->timerInterval(), 0);
        queue()->stopTimerEvent();
    }

    // Races a flush against 200 single-event batches. How many survive depends on timing, so only
    // the upper bound is checked until the reader has been joined.
    void flushWhileAReaderAppends()
    {
        int count = 0;
        std::atomic<bool> go{false};
        fill(1000, &count);
        QThread *reader = QThread::create([&] {
            // Holds the reader back until just before the flush, so that the two are likely to
            // overlap.
            while (!go.load())
                QThread::yieldCurrentThread();
            for (int i = 0; i < 200; ++i) {
                QList<SEvent *> one{new CountingEvent(&count, 1)};
                queue()->addBatch(one, nullptr);
            }
        });
        reader->start();
        go = true;
        queue()->flushEventQueue();
        reader->wait();
        delete reader;
        // What was appended before the flush is gone; what came after stays.
        QVERIFY(queue()->queuedCount() <= 200);
        // Nobody appends any more, so this flush must leave exactly nothing. The count of 0 then
        // shows that flushed events are dropped without being processed.
        queue()->flushEventQueue();
        QCOMPARE(queue()->queuedCount(), 0);
        QCOMPARE(count, 0);
    }

    void fullQueueHoldsTheReaderUntilRoomOrStop()
    {
        int count = 0;
        queue()->setCapacity(10);
        fill(10, &count);
        std::atomic<bool> stop{false};
        std::atomic<int> handed{0};
        QThread *reader = QThread::create([&] {
            QList<SEvent *> batch{new CountingEvent(&count, 1)};
            // Ownership follows the result: on true the queue has taken the events, on false they
            // are still the caller's to delete.
            if (queue()->addBatch(batch, &stop))
                handed = 1;
            else
                qDeleteAll(batch);
        });
        reader->start();
        // A wait that times out is the expected outcome: the thread is still blocked inside
        // addBatch because the queue holds its full 10.
        QVERIFY(!reader->wait(300));
        QCOMPARE(handed.load(), 0);
        queue()->slotGetEvent();
        QVERIFY(reader->wait(5000));
        QCOMPARE(handed.load(), 1);
        delete reader;

        // The reader's event is still queued, so these ten take the queue past its capacity. The
        // slot must return all the same, because this thread is also the one that drains.
        fill(10, &count);
        QThread *stopped = QThread::create([&] {
            QList<SEvent *> batch{new CountingEvent(&count, 1)};
            if (!queue()->addBatch(batch, &stop))
                qDeleteAll(batch);
        });
        stopped->start();
        // The flag is set before the wake-up. In the other order a woken reader could still read
        // false and go back to waiting.
        stop = true;
        queue()->wakeWaiters();
        QVERIFY(stopped->wait(5000));
        delete stopped;
    }

    // Global records moving the run state, applied through the drain.
    void globalRecords()
    {
        SEventProcessor *p = m_processor.get();
        SGuiControls controls;
        controls.setProcessor(p);
        p->setGuiControls(&controls);
        QSignalSpy sent(p->eventReceiver(), &SEventReceiver::signalCommandToSimulator);
        // Decodes one line, queues the event if there is one, and runs one tick, so each check
        // sees the state right after its record.
        const auto feed = [&](const QString &line) {
            if (SEvent *e = p->eventGenerator()->createEvent(line, true))
                queue()->slotAddToEventQueue(e);
            queue()->slotGetEvent();
        };
        p->setPlaybackMode(0);
        p->setStepState(2);
        feed(QStringLiteral("0 0")); // first time record: prepared, command 1
        QCOMPARE(p->runMode(), 3);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toInt(), 1);
        QCOMPARE(sent.first().at(1).toString(), QStringLiteral("1S"));
        feed(QStringLiteral("2 0 0 0 0 0 0 1500 1500 0 3000000000 Kelio"));
        QCOMPARE(p->linkState()->totalSimulationTime(), quint64(3000000000));
        feed(QStringLiteral("0 100")); // paused or not started: nothing answered
        QCOMPARE(sent.size(), 1);
        p->setStepState(0);
        feed(QStringLiteral("0 200")); // playing: answered
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().at(1).toString(), QStringLiteral("0"));
        QCOMPARE(p->currentSimulationTime(), quint64(200));
        // A finalizing record moves the run to mode 5 and arms the watchdog. The name after the
        // node number is optional and appears in brackets when given.
        feed(QStringLiteral("12 0 5 router"));
        QCOMPARE(p->runMode(), 5);
        QVERIFY(controls.isAbortTimerActive());
        // Called directly instead of waiting for the timeout. The text starts at 15 seconds, and
        // each update of the dialog adds one.
        controls.slotAbortTimerExpires();
        QVERIFY(controls.dialog());
        QCOMPARE(controls.dialog()->detailText(), QStringLiteral("Finalizing node 5 [router]"));
        QCOMPARE(controls.dialog()->messageText(),
                 QStringLiteral("The simulator has hung for 15 seconds. Do you wish to abort the simulation?"));
        controls.slotUpdateAbortDialog();
        QCOMPARE(controls.dialog()->messageText(),
                 QStringLiteral("The simulator has hung for 16 seconds. Do you wish to abort the simulation?"));
        // Another node changes only the detail text; the hang count stays at 16 and does not start
        // again.
        feed(QStringLiteral("12 0 6"));
        QCOMPARE(controls.dialog()->detailText(), QStringLiteral("Finalizing node 6"));
        QCOMPARE(controls.hungSeconds(), 16.0);
        // The end record finishes the run and must stop both the watchdog and the drain.
        feed(QStringLiteral("1000"));
        QVERIFY(p->isRunFinished());
        QVERIFY(!controls.isAbortTimerActive());
        QVERIFY(!queue()->isTimerActive());
        // The controls live on this stack frame while the processor lasts until cleanup, so its
        // pointer is cleared first.
        p->setGuiControls(nullptr);
    }

    void assertionRecord()
    {
        SEventProcessor *p = m_processor.get();
        QSignalSpy sent(p->eventReceiver(), &SEventReceiver::signalCommandToSimulator);
        QSignalSpy logged(p, &SEventProcessor::signalErrorLog);
        // Starts from 3 so that the change to 1 made by the assertion can be seen.
        p->setRunMode(3);
        queue()->slotAddToEventQueue(p->eventGenerator()->createEvent(QStringLiteral("4 disk full"), true));
        queue()->slotGetEvent();
        QCOMPARE(logged.first().first().toString(), QStringLiteral("Error: disk full"));
        QCOMPARE(sent.first().at(0).toInt(), 31);
        QCOMPARE(p->runMode(), 1);
        // During a recorded playback the run mode stays.
        p->setRunMode(2);
        p->setPlaybackMode(1);
        queue()->slotAddToEventQueue(p->eventGenerator()->createEvent(QStringLiteral("3 oops"), true));
        queue()->slotGetEvent();
        QCOMPARE(p->runMode(), 2);
    }
};

// QTEST_MAIN brings up the application object that the abort dialog needs. The moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSimlinkQueue)
#include "tst_simlink_queue.moc"
