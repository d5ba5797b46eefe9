/*
 * Holds the switches, counters, waiting moves and recording outlet that the decoding thread and
 * the GUI thread share. Switches and counters are atomics; the node table, moves, filters and
 * outlet each have a lock of their own, and no method here takes two of them. Node switches are
 * handed out as shared pointers, so a decoder can keep using them after the table drops the node.
 */
#include "Visualizer/SimLink/SEventLinkState.h"

#include <cstring>

bool SEventNodeSwitches::thin(std::atomic<int> &counter, int n)
{
    // fetch_add returns the old count, hence the + 1. With n = 3 the first two calls fail and the
    // third passes and restarts at 0; with n of 1 or less a lone caller passes each time.
    const int reached = counter.fetch_add(1) + 1;
    if (reached >= n) {
        counter.store(0);
        return true;
    }
    return false;
}

void SEventNodeSwitches::resetCounters()
{
    broadcastThinning = 0;
    unicastThinning = 0;
    receiveThinning = 0;
    orientationThinning = 0;
    receivedCount = 0;
}

SEventLinkState::SEventLinkState()
{
    // The arrays have no initializers in the class, so their entries get their first value here:
    // everything starts switched on.
    for (auto &e : m_events)
        e.store(true);
    for (auto &l : m_layers)
        l.store(true);
}

bool SEventLinkState::eventSwitch(int which) const
{
    // The range test must come first: an unknown number then reads as off instead of indexing
    // outside the array.
    return which >= 0 && which < EventSwitchCount && m_events[size_t(which)].load();
}

void SEventLinkState::setEventSwitch(int which, bool on)
{
    if (which >= 0 && which < EventSwitchCount)
        m_events[size_t(which)].store(on);
}

bool SEventLinkState::isLayerAnimationEnabled(int layer) const
{
    return layer >= 0 && layer <= 8 && m_layers[size_t(layer)].load();
}

void SEventLinkState::setLayerAnimationEnabled(int layer, bool on)
{
    if (layer >= 0 && layer <= 8)
        m_layers[size_t(layer)].store(on);
}

int SEventLinkState::animationThinning() const
{
    return m_emulation ? m_thinning.load() : 0;
}

double SEventLinkState::animationSpeedRatio() const
{
    // The atomic holds the double's bit pattern, and memcpy turns it back without breaking the
    // aliasing rules.
    const quint64 bits = m_speedRatioBits.load();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SEventLinkState::setAnimationSpeedRatio(double ratio)
{
    quint64 bits;
    std::memcpy(&bits, &ratio, sizeof bits);
    m_speedRatioBits.store(bits);
}

std::shared_ptr<SEventNodeSwitches> SEventLinkState::node(quint32 id) const
{
    QReadLocker lock(&m_nodesLock);
    return m_nodes.value(id);
}

std::shared_ptr<SEventNodeSwitches> SEventLinkState::registerNode(quint32 id)
{
    QWriteLocker lock(&m_nodesLock);
    auto &slot = m_nodes[id];
    // An id registered again keeps its object, with its switches and counts.
    if (!slot)
        slot = std::make_shared<SEventNodeSwitches>();
    return slot;
}

void SEventLinkState::unregisterNode(quint32 id)
{
    QWriteLocker lock(&m_nodesLock);
    m_nodes.remove(id);
}

void SEventLinkState::syncNodes(const QList<quint32> &ids)
{
    QWriteLocker lock(&m_nodesLock);
    // With 1 and 2 in the table and ids 2 and 3, node 2 keeps its object, 3 gets a fresh one and 1
    // goes.
    QHash<quint32, std::shared_ptr<SEventNodeSwitches>> kept;
    kept.reserve(ids.size());
    for (quint32 id : ids) {
        auto existing = m_nodes.value(id);
        kept.insert(id, existing ? existing : std::make_shared<SEventNodeSwitches>());
    }
    m_nodes.swap(kept);
}

int SEventLinkState::nodeCount() const
{
    QReadLocker lock(&m_nodesLock);
    return int(m_nodes.size());
}

bool SEventLinkState::addPendingMove(const SPendingMove &move)
{
    QMutexLocker lock(&m_movesMutex);
    // Moves bypass the bounded event queue, so a stream of them must not
    // grow without limit while the GUI thread is busy: a node's later move
    // replaces its waiting one (the GUI would only have shown the last).
    const auto at = m_moveIndex.constFind(move.nodeId);
    // The index maps a node to its position in m_moves, so moves for 7, 9, 7 leave the newest 7
    // first and 9 second.
    if (at != m_moveIndex.constEnd()) {
        m_moves[at.value()] = move;
        return false;
    }
    m_moveIndex.insert(move.nodeId, m_moves.size());
    m_moves.append(move);
    m_pendingCount.store(int(m_moves.size()));
    return m_moves.size() == 1;
}

QList<SPendingMove> SEventLinkState::takePendingMoves()
{
    QMutexLocker lock(&m_movesMutex);
    QList<SPendingMove> moves;
    moves.swap(m_moves);
    // The index must go with the list, or a later move would write to a position that no longer
    // exists.
    m_moveIndex.clear();
    m_pendingCount.store(0);
    return moves;
}

void SEventLinkState::setRecordingSink(LineSink line, FlushSink flush)
{
    // The sinks run under this same mutex, so none is replaced in mid-call. It is not recursive: a
    // sink that calls back into the recording methods on its thread would deadlock.
    QMutexLocker lock(&m_recordMutex);
    m_lineSink = std::move(line);
    m_flushSink = std::move(flush);
}

void SEventLinkState::recordLine(const QString &line)
{
    QMutexLocker lock(&m_recordMutex);
    if (m_lineSink)
        m_lineSink(line);
}

void SEventLinkState::flushRecording()
{
    QMutexLocker lock(&m_recordMutex);
    if (m_flushSink)
        m_flushSink();
}

bool SEventLinkState::isDynamicFilterEnabled(const QString &reference) const
{
    QMutexLocker lock(&m_filtersMutex);
    return m_dynamicFilters.isEnabled(reference);
}

void SEventLinkState::setDynamicFilterEnabled(const QString &reference, bool on)
{
    QMutexLocker lock(&m_filtersMutex);
    m_dynamicFilters.setEnabled(reference, on);
}

void SEventLinkState::setDynamicFilters(const SDynamicFilterIndex &filters)
{
    QMutexLocker lock(&m_filtersMutex);
    m_dynamicFilters = filters;
}

void SEventLinkState::setAnimationSpeed(int speed)
{
    m_animationSpeed = speed;
    // Speed 20 at 50 frames per second gives 0.4; before a rate is known the ratio stays as it
    // was.
    if (m_frameRate > 0)
        setAnimationSpeedRatio(double(speed) / m_frameRate);
}

void SEventLinkState::setMeasuredFrameRate(double framesPerSecond)
{
    m_frameRate = framesPerSecond;
    setAnimationSpeedRatio(framesPerSecond > 0 ? double(m_animationSpeed.load()) / framesPerSecond : 0.0);
}
