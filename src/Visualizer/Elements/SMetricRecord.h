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
