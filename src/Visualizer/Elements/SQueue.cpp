/*
 * Tracks the packets and occupancy of one queue. The capacity is cut to a whole number at
 * construction, and enqueue() never compares it with the occupancy.
 */
#include "Visualizer/Elements/SQueue.h"

#include <cmath>
#include <limits>

namespace {
// Casting an out-of-range double to int is undefined, so the limits are tested first: 12.9 gives
// 12, 1e12 gives the int maximum, and NaN or an infinity gives 0.
int truncatedCapacity(double capacity)
{
    if (!std::isfinite(capacity))
        return 0;
    const double t = std::trunc(capacity);
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}
} // namespace

SQueue::SQueue(int, int interfaceIndex, int queueIndex, double capacity, double occupancy)
    : m_interfaceIndex(interfaceIndex)
    , m_queueIndex(queueIndex)
    , m_capacity(truncatedCapacity(capacity))
    , m_occupancy(occupancy)
{
    setType(SComponentKind::Queue);
    setCaption(tr("Queue ") + QString::number(queueIndex));
    setKindLabel(tr("Queue"));
}

void SQueue::enqueue(int size)
{
    ++m_packetsAdded;
    m_occupancy += size;
}

void SQueue::dequeue(int size)
{
    ++m_packetsRemoved;
    m_occupancy -= size;
    if (m_packetsAdded == m_packetsRemoved)
        m_occupancy = 0.0;
}

void SQueue::reset()
{
    m_occupancy = 0.0;
    m_packetsAdded = 0;
    m_packetsRemoved = 0;
    m_packetsDropped = 0;
    m_hasDropped = false;
}
