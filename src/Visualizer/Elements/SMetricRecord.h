#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One dynamic metric of a device as the metric definition and value records
// fill it: a plain value, copied by whoever keeps it. A default record
// stands for a metric that has not been defined yet.
struct SMetricRecord
{
    qint32 metricId = 0;
    QString name;
    int tag = 0;
    // The values in arrival order, with the simulation time of each.
    QList<quint64> times;
    QList<double> values;

    bool operator==(const SMetricRecord &) const = default;
};

// One metric of one device, as its definition made it and its values keep
// it. A value for a metric the device never defined files a default entry.
struct SNodeMetric
{
    // Whether the simulator was asked to report it for this device.
    bool subscribed = false;
    qint32 metricId = 0;
    // Echoed back in the subscription commands.
    int tag = 0;
    // The last value received; signed, as the simulator sends it, so that
    // -1 stays -1 on its way to the graphs.
    qint32 value = 0;
    QString name;

    bool operator==(const SNodeMetric &) const = default;
};

// One metric of the scenario as a whole: named by its first definition,
// from whichever device.
struct SScenarioMetric
{
    bool subscribed = false;
    qint32 metricId = 0;
    int tag = 0;
    QString name;

    bool operator==(const SScenarioMetric &) const = default;
};
