#pragma once

#include "Visualizer/SimLink/SEventReceiver.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>

class S3DVisualizerScenario;
class SEvent;
class SEventProcessor;

// The run-control values the drain reads on every tick (GUI thread only).
struct SDrainState
{
    int playbackMode = 0;        // 0 live, 1 recorded file, 2 ended with an error
    int stepState = 2;           // 0 playing, 1 stepping, 2 reset, 3 paused
    int stepUnit = 0;            // 0 by time, 1 by ticks
    int stepCommandInterval = 1; // ticks per step
    qint64 stepTime = 1000000000; // ns added to the step end by each step
    qint64 stepEndTime = 0;      // ns
    int stepTickCount = 0;
};

// The scenario's queue of decoded events: reader threads append batches,
// a GUI timer drains it and lets each event apply itself.
class SEventQueueHandler : public QObject
{
    Q_OBJECT
public:
    SEventQueueHandler(SEventProcessor *parent, S3DVisualizerScenario *scenario);
    ~SEventQueueHandler() override;

    SDrainState &drainState() { return m_drain; }

    void startTimerEvent();
    void stopTimerEvent();
    void changeTimerInterval(int milliseconds);
    int timerInterval() const { return m_timer.interval(); }
    bool isTimerActive() const { return m_timer.isActive(); }
    void flushEventQueue();
    void processSomeLastCriticalEvents();

    // Appends a batch from a reader thread, waiting while the queue is full
    // so that the reader (and through TCP the simulator) slows down. Returns
    // false, keeping the batch, when *stop became true while waiting.
    bool addBatch(QList<SEvent *> &batch, const std::atomic<bool> *stop);
    // The same, but the batch is refused (kept, false) unless *generation
    // still equals expected when it would join the queue: a reader whose
    // position was moved while it read cannot slip the old records in.
    bool addBatch(QList<SEvent *> &batch, const std::atomic<bool> *stop, const std::atomic<quint64> *generation,
                  quint64 expected);
    // Wakes readers waiting for room (they re-check their stop flag).
    void wakeWaiters();

    int queuedCount() const;
    void setCapacity(int events) { m_capacity = events; }
    int capacity() const { return m_capacity; }
    // Number of events the last tick processed, and the longest tick so far.
    int lastBatchSize() const { return m_lastBatch; }
    qint64 longestTickNs() const { return m_longestTickNs; }
    // Events processed since the pipeline was made.
    qint64 processedTotal() const { return m_processedTotal; }
    // Whether the last tick found the first queued event beyond the step
    // under way: the step is played out up to its end.
    bool isStepHeld() const { return m_stepHeld; }

public slots:
    void slotAddToEventQueue(SEvent *event);
    void slotAddToEventQueue(QList<SEvent *> &events);
    void slotGetEvent();

signals:
    void signalGetMoreData();
    void signalCommandForTraceFileHandler(SEventReceiver::SCommandType type, QString text);
    void signalCommandForSimulator(SEventReceiver::SCommandType type, QString text);
    // The views of the scenario should repaint: a drain tick applied events,
    // or the last critical events of a paused playback were applied.
    void signalUpdateViews();
    void signalErrorMessage(QString text);

protected:
    void timerEvent(QTimerEvent *) override {}

private:
    SEventProcessor *m_processor;
    S3DVisualizerScenario *m_scenario;
    mutable QMutex m_mutex;
    QWaitCondition m_room;
    QTimer m_timer;
    QList<SEvent *> m_events;
    SDrainState m_drain;
    std::atomic<int> m_flushGeneration{0};
    int m_capacity = 200000;
    int m_lastBatch = 0;
    qint64 m_longestTickNs = 0;
    qint64 m_processedTotal = 0;
    bool m_stepHeld = false;
};
