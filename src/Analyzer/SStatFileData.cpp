#include "Analyzer/SStatFileData.h"

#include <QLocale>

#include <algorithm>

const StatProtocolMap *StatTable::protocols(const QString &layer) const
{
    return layers.find(layer);
}

const StatMetric *StatTable::metric(const QString &layer, const QString &protocol, const QString &metric) const
{
    const StatProtocolMap *protocolTable = protocols(layer);
    const StatMetricMap *metricTable = protocolTable ? protocolTable->find(protocol) : nullptr;
    return metricTable ? metricTable->find(metric) : nullptr;
}

QVector<StatSeries> StatTable::series(const QString &layer, const QString &protocol, const QString &metricName,
                                      const QStringList &clients) const
{
    QVector<StatSeries> out;
    const StatMetric *m = metric(layer, protocol, metricName);
    if (!m)
        return out;
    out.resize(m->seriesKeys.size());
    for (int i = 0; i < m->seriesKeys.size(); ++i)
        out[i].append(keyText.value(m->seriesKeys[i]));
    for (const StatEntry &e : m->entries) {
        StatSeries &s = out[e.series];
        s.append(QString::number(e.value, 'g', QLocale::FloatingPointShortest) + QLatin1Char('_')
                 + QString::number(e.line));
        if (e.client >= 0)
            s.append(clients.value(e.client));
    }
    return out;
}

QStringList SStatFileData::sortedNodeIds() const
{
    QStringList ids(nodeIds.cbegin(), nodeIds.cend());
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        const long long x = a.toLongLong();
        const long long y = b.toLongLong();
        return x != y ? x < y : a < b;
    });
    return ids;
}

QString SStatFileData::baseName() const
{
    return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QVector<StatSeries> SStatFileData::series(int kind, const QString &layer, const QString &protocol,
                                          const QString &metric) const
{
    return table(kind).series(layer, protocol, metric, clientAddresses);
}
