#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

// One output queue of a device interface during an animated run.
class SQueue : public SAbstractComponent
{
    Q_OBJECT
public:
    // The record number is accepted and not used.
    SQueue(int recordNumber, int interfaceIndex, int queueIndex, double capacity, double occupancy);

    int interfaceIndex() const { return m_interfaceIndex; }
    int queueIndex() const { return m_queueIndex; }
    int packetsAdded() const { return m_packetsAdded; }
    int packetsRemoved() const { return m_packetsRemoved; }
    int packetsDropped() const { return m_packetsDropped; }
    double capacity() const { return m_capacity; }
    double occupancy() const { return m_occupancy; }
    bool hasDropped() const { return m_hasDropped; }

    // A packet of that size joins the queue.
    void enqueue(int size);
    // A packet leaves; once as many have left as joined the queue is empty,
    // whatever the sizes summed to, so rounding or a lost record cannot
    // leave a residue that never drains.
    void dequeue(int size);
    void packetAdded(int size) { enqueue(size); }
    void packetRemoved(int size) { dequeue(size); }
    void packetDropped() { ++m_packetsDropped; }
    // Back to an empty queue with no counts and no drop mark, as a run
    // that creates the queue again expects.
    void reset();
    void setOccupancy(double value) { m_occupancy = value; }
    void setPacketsAdded(int n) { m_packetsAdded = n; }
    void setPacketsRemoved(int n) { m_packetsRemoved = n; }
    void setPacketsDropped(int n) { m_packetsDropped = n; }
    void setHasDropped(bool on) { m_hasDropped = on; }

private:
    bool m_hasDropped = false;
    int m_interfaceIndex;
    int m_queueIndex;
    int m_packetsAdded = 0;
    int m_packetsRemoved = 0;
    int m_packetsDropped = 0;
    int m_capacity;
    double m_occupancy;
};
