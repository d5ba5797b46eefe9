/*
 * Serves one simulator connection in its own thread: lines from the socket become events that go
 * in batches to the processor's queue, and commands gather in an outgoing buffer that the same
 * thread writes. The stop flag, the buffer and the processor pointer are shared between threads,
 * the latter two under mutexes. Detaching the processor sets the flag and wakes the thread, which
 * then leaves its loop, writes the remaining commands and closes the socket.
 */
#include "Visualizer/SimLink/SSocketThread.h"

#include "main/external_socket.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SSocketHandler.h"

#include <QDeadlineTimer>

namespace {
constexpr int kSocketThreadBatchLimit = 500;
// Upper bound for the last write, so a peer that stops reading cannot hold the ending thread for
// good.
constexpr int kSocketThreadFinalFlushMs = 2000;
} // namespace

// The processor is kept twice: m_processor is what the reader uses under m_processorMutex, while
// m_guard turns null by itself when the processor is destroyed and serves the calls from outside
// the reader.
SSocketThread::SSocketThread(QObject *parent, SEventProcessor *processor, qintptr socketDescriptor)
    : QThread(parent)
    , m_descriptor(socketDescriptor)
    , m_socket(std::make_unique<EXTERNAL_Socket>())
    , m_processor(processor)
    , m_guard(processor)
{
    // The record exists from the start, so a command written before the
    // thread runs only waits in the outgoing buffer.
    EXTERNAL_SocketInitialize(m_socket.get(), true);
    EXTERNAL_SocketAttach(m_socket.get(), int(socketDescriptor));
    // The first line of every connection.
    m_out = QByteArrayLiteral("1 1S\n");
    if (processor) {
        // Both connections are remembered so that setScenarioReference() can cut exactly these
        // two.
        m_moreDataConnection = connect(processor->eventQueueHandler(), &SEventQueueHandler::signalGetMoreData,
                                       this, &SSocketThread::requestMoreData);
        m_commandConnection = connect(processor->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
                                      this, &SSocketThread::receiveDataForSendingToSimulator);
    }
}

SSocketThread::~SSocketThread()
{
    // The flag is set before the wake-ups, so a reader roused from the socket or from a full queue
    // sees it and ends.
    m_stop = true;
    EXTERNAL_SocketWake(m_socket.get());
    if (m_guard)
        m_guard->eventQueueHandler()->wakeWaiters();
    // A QThread must not be destroyed while running, and the socket record can be released only
    // once the reader has stopped using it.
    wait();
    EXTERNAL_SocketRelease(m_socket.get());
}

SEventProcessor *SSocketThread::processor() const
{
    return m_guard.data();
}

bool SSocketThread::isConnected() const
{
    return m_socket->connected.load();
}

QList<int> SSocketThread::batchSizes() const
{
    QMutexLocker lock(&m_statsMutex);
    return m_batchSizes;
}

void SSocketThread::setScenarioReference(SEventProcessor *processor)
{
    disconnect(m_moreDataConnection);
    disconnect(m_commandConnection);
    m_stop = true;
    // A hand-over waiting for room sees the stop flag and lets go of the
    // processor lock at once.
    if (m_guard)
        m_guard->eventQueueHandler()->wakeWaiters();
    {
        // The reader holds this mutex while it creates events or hands over a batch. Once it is
        // acquired here, the reader is done with the old processor, which may then be destroyed.
        QMutexLocker lock(&m_processorMutex);
        m_processor = processor;
    }
    m_guard = processor;
    EXTERNAL_SocketWake(m_socket.get());
    // A thread that never ran is started even now, so that its queued commands are written and
    // finished() is emitted for whoever waits to delete it.
    if (!isRunning() && !isFinished())
        start(QThread::HighPriority);
}

void SSocketThread::closeLink()
{
    m_stop = true;
    EXTERNAL_SocketClose(m_socket.get());
}

void SSocketThread::requestMoreData()
{
    // A finished QThread could be started again; the second test prevents that, so the link runs
    // once at most.
    if (!isRunning() && !isFinished())
        start(QThread::HighPriority);
}

void SSocketThread::connectionClosed()
{
    if (SEventProcessor *p = processor())
        SSocketHandler::instance()->deleteConnection(p, false);
}

void SSocketThread::receiveDataForSendingToSimulator(SEventReceiver::SCommandType type, const QString &text)
{
    if (type == SEventReceiver::DropConnection) {
        // Local: the scenario's link ends without the finalization command.
        if (SEventProcessor *p = processor())
            SSocketHandler::instance()->deleteConnection(p, false);
        return;
    }
    // A command is exactly one line, so a line break in its text would reach the simulator as two
    // commands.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        emit signalErrorLog(QStringLiteral("Command %1 was not sent: its text holds a line break.").arg(int(type)));
        return;
    }
    if (!m_socket->connected.load())
        return; // the link has ended: dropped without a message
    // Type number, blank, text, newline: type 3 with the text "go" is sent as "3 go\n".
    const QByteArray line = (QString::number(int(type)) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
    {
        QMutexLocker lock(&m_outMutex);
        m_out.append(line);
    }
    // Woken after the append; the other way round, the reader could find the buffer empty and go
    // back to waiting.
    EXTERNAL_SocketWake(m_socket.get());
    if (!isRunning() && !isFinished())
        start(QThread::HighPriority);
}

bool SSocketThread::flushOutgoing(bool blockUntilDone)
{
    QDeadlineTimer deadline(kSocketThreadFinalFlushMs);
    for (;;) {
        QByteArray pending;
        {
            QMutexLocker lock(&m_outMutex);
            // Sends from a copy, so callers can append while the socket is busy. Only this
            // function removes bytes, and from the front: with 10 pending, 4 sent and 3 appended
            // meanwhile, the right 9 remain.
            pending = m_out;
        }
        if (pending.isEmpty())
            return true;
        qsizetype sent = 0;
        const int rc = EXTERNAL_SocketSend(m_socket.get(), pending.constData(), pending.size(), false, &sent);
        if (sent > 0) {
            QMutexLocker lock(&m_outMutex);
            m_out.remove(0, sent);
        }
        if (rc == EXTERNAL_OK)
            continue;
        // False means the link failed. True does not promise an empty buffer, since a full send
        // buffer also ends the call that way.
        if (rc != EXTERNAL_WOULD_BLOCK)
            return false;
        // A full send buffer waits: the reader goes on reading meanwhile.
        if (!blockUntilDone || deadline.hasExpired())
            return true;
        bool writable = false;
        // Short waits let the deadline be checked again even if the socket never becomes writable.
        EXTERNAL_SocketWait(m_socket.get(), true, 50, nullptr, &writable);
    }
}

void SSocketThread::handOver(QList<SEvent *> &batch)
{
    if (batch.isEmpty())
        return;
    QMutexLocker lock(&m_processorMutex);
    if (!m_processor) {
        m_stop = true;
        return;
    }
    // Taken before the call, which gets the batch by reference and may change it.
    const int size = int(batch.size());
    if (m_processor->eventQueueHandler()->addBatch(batch, &m_stop)) {
        m_batches.fetch_add(1);
        QMutexLocker stats(&m_statsMutex);
        m_batchSizes.append(size);
    }
}

void SSocketThread::run()
{
    EXTERNAL_Socket *s = m_socket.get();
    {
        QMutexLocker lock(&m_processorMutex);
        if (m_processor)
            m_processor->eventGenerator()->clearRateLimits();
    }
    QList<SEvent *> batch;
    QByteArray line;
    bool peerClosed = false;
    while (!m_stop.load() && s->connected.load()) {
        if (!flushOutgoing(false)) {
            m_stop = true;
            EXTERNAL_SocketClose(s);
            break;
        }
        // Decode every complete line already buffered, handing over at 501.
        bool decoded = false;
        while (!m_stop.load() && EXTERNAL_SocketTakeBufferedLine(s, &line)) {
            decoded = true;
            const qsizetype nul = line.indexOf('\0');
            // The text ends at the first NUL. Latin-1 maps every byte to one character, so no
            // input fails to decode.
            const QString text = QString::fromLatin1(nul >= 0 ? line.left(nul) : line);
            SEvent *event = nullptr;
            {
                // Locked per line and not for the whole loop, so that a detach waits for one event
                // at most here.
                QMutexLocker lock(&m_processorMutex);
                if (!m_processor) {
                    m_stop = true;
                    break;
                }
                event = m_processor->eventGenerator()->createEvent(text, true);
            }
            if (event)
                batch.append(event);
            if (batch.size() > kSocketThreadBatchLimit)
                handOver(batch);
        }
        if (m_stop.load())
            break;
        // Looked at only after the buffered lines are decoded, so what the peer sent just before
        // closing is still delivered.
        if (peerClosed) {
            handOver(batch);
            EXTERNAL_SocketClose(s);
            break;
        }
        if (decoded || !batch.isEmpty()) {
            // More input waiting joins this batch; otherwise hand it over.
            bool available = false;
            if (EXTERNAL_SocketDataAvailable(s, &available) != 0) {
                handOver(batch);
                EXTERNAL_SocketClose(s);
                break;
            }
            if (available) {
                // Goes round again to decode the new bytes, so a steady stream forms large batches
                // and the limit above caps them.
                if (EXTERNAL_SocketFill(s) != EXTERNAL_OK)
                    peerClosed = true;
                continue;
            }
            handOver(batch);
        }
        bool pendingOut;
        {
            QMutexLocker lock(&m_outMutex);
            pendingOut = !m_out.isEmpty();
        }
        bool readable = false;
        // Waits for room to write only when something is pending; otherwise a writable socket
        // would end the wait at once and the loop would spin.
        const int rc = EXTERNAL_SocketWait(s, pendingOut, -1, &readable);
        if (rc == EXTERNAL_ERROR) {
            EXTERNAL_SocketClose(s);
            break;
        }
        if (readable && EXTERNAL_SocketFill(s) != EXTERNAL_OK)
            peerClosed = true;
    }
    // A stopped (detached) link still writes the commands queued before the
    // stop, such as the final command, then ends.
    if (s->connected.load())
        flushOutgoing(true);
    // Covers a link that dropped without a stop request; its remaining events still go to the
    // processor.
    if (!m_stop.load())
        handOver(batch);
    // Events not handed over still belong to this thread and are freed here, for example after a
    // detach.
    qDeleteAll(batch);
    batch.clear();
    EXTERNAL_SocketClose(s);
    emit signalLinkEnded();
}
