#pragma once

#include "Visualizer/Elements/SMetricRecord.h"
#include "Visualizer/Elements/SVector3.h"

#include <QList>

// The state of a run at one moment, to go back to: one display position
// per device and the occupancy of every queue, both in device-list order,
// and the simulation time. Devices may have different numbers of queues,
// so each device's count is kept too: without it the queue values of one
// device could not be told from those of the next.
struct SAnimationSnapshot
{
    QList<SVector3> positions;
    QList<int> queueCounts;
    QList<double> queueValues;
    qint64 simulationTime = 0;
};
