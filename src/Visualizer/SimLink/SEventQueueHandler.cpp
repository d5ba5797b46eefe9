#include "Visualizer/SimLink/SEventQueueHandler.h"

#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QElapsedTimer>

SEventQueueHandler::SEventQueueHandler(SEventProcessor *parent, S3DVisualizerScenario *scenario)
    : QObject(parent)
    , m_processor(parent)
    , m_scenario(scenario)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &SEventQueueHandler::slotGetEvent);
}

SEventQueueHandler::~SEventQueueHandler()
{
    m_timer.stop();
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_events);
    m_events.clear();
    m_room.wakeAll();
}

int SEventQueueHandler::queuedCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_events.size());
}

void SEventQueueHandler::slotAddToEventQueue(SEvent *event)
{
    if (!event)
        return;
    QMutexLocker lock(&m_mutex);
    m_events.append(event);
}

void SEventQueueHandler::slotAddToEventQueue(QList<SEvent *> &events)
{
    QMutexLocker lock(&m_mutex);
    m_events.append(events);
}

bool SEventQueueHandler::addBatch(QList<SEvent *> &batch, const std::atomic<bool> *stop)
{
    return addBatch(batch, stop, nullptr, 0);
}

bool SEventQueueHandler::addBatch(QList<SEvent *> &batch, const std::atomic<bool> *stop,
                                  const std::atomic<quint64> *generation, quint64 expected)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (generation && generation->load() != expected)
            return false;
        if (m_events.size() < m_capacity)
            break;
        if (stop && stop->load())
            return false;
        m_room.wait(&m_mutex, 200);
    }
    m_events.append(batch);
    batch.clear();
    return true;
}

void SEventQueueHandler::wakeWaiters()
{
    // Under the lock, so a waiter between its stop test and its wait
    // cannot miss the wake-up.
    QMutexLocker lock(&m_mutex);
    m_room.wakeAll();
}

void SEventQueueHandler::startTimerEvent()
{
    if (m_timer.isActive())
        return;
    m_timer.start(m_drain.playbackMode == 0 ? 1 : 0);
}

void SEventQueueHandler::stopTimerEvent()
{
    m_timer.stop();
    processSomeLastCriticalEvents();
}

void SEventQueueHandler::changeTimerInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

void SEventQueueHandler::flushEventQueue()
{
    QList<SEvent *> discarded;
    {
        QMutexLocker lock(&m_mutex);
        discarded.swap(m_events);
        m_flushGeneration.fetch_add(1);
        m_room.wakeAll();
    }
    qDeleteAll(discarded);
}

void SEventQueueHandler::processSomeLastCriticalEvents()
{
    if (m_drain.playbackMode != 1)
        return;
    {
        QMutexLocker lock(&m_mutex);
        for (SEvent *event : std::as_const(m_events)) {
            if (dynamic_cast<SGlobalEvent *>(event) || dynamic_cast<SMetricValueEvent *>(event))
                event->process();
        }
    }
    emit signalUpdateViews();
}

void SEventQueueHandler::slotGetEvent()
{
    // Moves decoded on a reader thread come before any later event.
    if (m_processor)
        m_processor->applyPendingMoves();

    QElapsedTimer tickClock;
    tickClock.start();
    const SDrainState &d = m_drain;
    QList<SEvent *> batch;
    int generation = 0;
    m_stepHeld = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_events.isEmpty() && d.playbackMode != 0
            && ((d.playbackMode == 1 && d.stepState == 0) || d.stepState == 1))
            emit signalGetMoreData();
        if (m_events.isEmpty()) {
            m_lastBatch = 0;
            return;
        }
        if (d.stepState == 1) {
            SEvent *first = m_events.first();
            if (d.stepUnit == 0) {
                if (first && d.stepEndTime < qint64(first->time())) {
                    m_stepHeld = true;
                    return;
                }
            } else if (d.stepUnit == 1) {
                if (m_drain.stepTickCount >= d.stepCommandInterval)
                    return;
                const auto *global = dynamic_cast<const SGlobalEvent *>(first);
                if (!global || global->kind != SGlobalEvent::ViewRefresh)
                    ++m_drain.stepTickCount;
            } else {
                return;
            }
        }
        qsizetype n = m_events.size();
        const int interval = m_timer.interval();
        if (interval >= 16 && interval <= 19)
            n = n / (20 - interval);
        else if (interval == 15)
            n = 1;
        // A step by ticks counts ticks of at most five events. A step by
        // time ends at its end time however many events that takes: capped
        // per tick, a two-second step of a large scenario took as many
        // ticks as the views' repaints allowed, minutes on a busy machine.
        if (d.stepState == 1 && d.stepUnit != 0 && n > 5)
            n = 5;
        // The batch is taken under the lock and processed outside it, so a
        // reader handing over its batch never waits for event processing.
        for (qsizetype i = 0; i < n && !m_events.isEmpty(); ++i) {
            SEvent *event = m_events.first();
            if (event && d.stepState == 1 && d.stepUnit == 0 && d.stepEndTime < qint64(event->time())) {
                m_stepHeld = true;
                break;
            }
            m_events.removeFirst();
            batch.append(event);
        }
        generation = m_flushGeneration.load();
        m_room.wakeAll();
    }
    int processed = 0;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        SEvent *event = batch.at(i);
        // A flush while this batch runs discards the rest of it as well.
        if (m_flushGeneration.load() != generation) {
            qDeleteAll(batch.begin() + i, batch.end());
            break;
        }
        ++processed;
        if (!event) {
            emit signalErrorMessage(QStringLiteral("Received a NULL event"));
            continue;
        }
        event->process();
        delete event;
    }
    m_lastBatch = processed;
    m_processedTotal += processed;
    // What the events changed is painted by the views' next refresh.
    if (processed > 0)
        emit signalUpdateViews();
    const qint64 took = tickClock.nsecsElapsed();
    if (took > m_longestTickNs)
        m_longestTickNs = took;
}
