#include "Analyzer/SGraphBuilder.h"

#include "Analyzer/SStatFileData.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <span>
#include <vector>

namespace SGraphBuilder {

namespace {

bool containsServer(const QString &protocol)
{
    return protocol.contains(QLatin1String("server"), Qt::CaseInsensitive);
}

// The number an element of a series stands for: a value entry its value, a
// client address whatever its text reads as (0 when not a number).
double clientNumber(const QString &client)
{
    bool ok = false;
    const double v = client.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int interfaceId(QStringView interfaceText, int dropFront)
{
    bool ok = false;
    const int id = interfaceText.mid(dropFront, interfaceText.size() - dropFront - 1).toInt(&ok);
    if (!ok || id == -1)
        return 0;
    return id;
}

// Entries of a metric grouped by series, each group in file order: series
// s holds entries[starts[s]] up to entries[starts[s + 1]]. One array for all
// groups, as a metric has a series or more per node.
struct GraphBuilderGroups
{
    std::vector<const StatEntry *> entries;
    std::vector<qsizetype> starts;
};

GraphBuilderGroups groupBySeries(const StatMetric &m)
{
    GraphBuilderGroups g;
    const size_t series = size_t(m.seriesKeys.size());
    g.starts.assign(series + 1, 0);
    for (const StatEntry &e : m.entries)
        ++g.starts[size_t(e.series) + 1];
    for (size_t i = 1; i <= series; ++i)
        g.starts[i] += g.starts[i - 1];
    std::vector<qsizetype> next(g.starts.begin(), g.starts.end() - 1);
    g.entries.resize(size_t(m.entries.size()));
    for (const StatEntry &e : m.entries)
        g.entries[size_t(next[size_t(e.series)]++)] = &e;
    return g;
}

void buildOneFile(const SStatFileData &file, int compareBy, const QString &layer, const QString &protocol,
                  const QString &metricName, GraphDataVector &bars, QStringList &legendKeys)
{
    const StatTable &table = file.table(compareBy);
    const StatMetric *metric = table.metric(layer, protocol, metricName);
    if (!metric)
        return;

    // Host names are looked up once per bar: views into the file's own
    // strings, the first name of a node winning.
    const QVector<QPair<QString, QString>> hostPairs = file.hostNames(); // shared, not copied
    QHash<QStringView, qsizetype> hostNames;
    hostNames.reserve(hostPairs.size());
    for (qsizetype i = 0; i < hostPairs.size(); ++i) {
        if (!hostNames.contains(QStringView(hostPairs[i].first)))
            hostNames.insert(QStringView(hostPairs[i].first), i);
    }

    const bool server = containsServer(protocol);
    const GraphBuilderGroups groups = groupBySeries(*metric);
    // Labels and interface texts are views into the table's key texts, which
    // outlive this call: only a new bar copies its label.
    QHash<QStringView, int> barIndex;
    GraphDataVector arrival;
    QSet<QStringView> knownKeys;
    static const QString noKey;
    // A node's series come one after another: its bar is the last one made.
    QStringView lastLabel;
    int lastIndex = -1;

    for (qsizetype s = 0; s + 1 < qsizetype(groups.starts.size()); ++s) {
        const qint32 keyId = metric->seriesKeys[s];
        const QString &key = keyId >= 0 && keyId < table.keyText.size() ? table.keyText[keyId] : noKey;
        const qsizetype blank = key.lastIndexOf(QLatin1Char(' '));
        const QStringView label = QStringView(key).left(blank); // the whole key when it has no blank
        const QStringView interfaceText = QStringView(key).mid(blank + 1);
        if (!knownKeys.contains(interfaceText)) {
            knownKeys.insert(interfaceText);
            legendKeys.append(interfaceText.toString());
        }
        const int id = interfaceId(interfaceText, 1);

        int index = lastIndex;
        if (lastIndex < 0 || label != lastLabel) {
            const auto it = barIndex.constFind(label);
            if (it == barIndex.cend()) {
                GraphData bar;
                bar.label = label.toString();
                const auto host = hostNames.constFind(label);
                bar.nodeName = host == hostNames.cend() ? bar.label : hostPairs[*host].second;
                bar.xPos = -1.0;
                index = int(arrival.size());
                arrival.append(bar);
                barIndex.insert(label, index);
            } else {
                index = *it;
            }
        }
        lastLabel = label;
        lastIndex = index;
        QVector<PortConData> &segments = arrival[index].segments;
        const auto entries = std::span<const StatEntry *const>(groups.entries)
                                 .subspan(size_t(groups.starts[size_t(s)]),
                                          size_t(groups.starts[size_t(s) + 1] - groups.starts[size_t(s)]));
        // A series element count: the key, its values and their clients.
        int elements = 1;
        for (const StatEntry *e : entries)
            elements += e->client >= 0 ? 2 : 1;

        if (server && elements >= 4) {
            PortConData segment;
            segment.portConId = id;
            double total = 0.0;
            for (const StatEntry *e : entries) {
                if (e->client < 0)
                    continue; // an entry without its client: an incomplete pair
                const QString address = file.clientAddresses.value(e->client);
                ClientValue cv;
                cv.client = file.addressNodeMap.value(address) + QLatin1String(" (") + address + QLatin1Char(')');
                cv.value = e->value;
                segment.clients.append(cv);
                total += e->value;
            }
            segment.value = total;
            segment.drawValue = total;
            segments.append(segment);
        } else {
            const auto add = [&](double v) {
                for (PortConData &seg : segments) {
                    if (seg.portConId == id) {
                        seg.value += v;
                        seg.drawValue += v;
                        return;
                    }
                }
                PortConData seg;
                seg.portConId = id;
                seg.value = v;
                seg.drawValue = v;
                segments.append(seg);
            };
            for (const StatEntry *e : entries) {
                add(e->value);
                if (e->client >= 0)
                    add(clientNumber(file.clientAddresses.value(e->client)));
            }
        }
    }

    if (compareBy == 0) {
        // Ascending node order, equal numbers in arrival order: what inserting
        // each new bar after the bars whose number is not larger gives.
        // The numbers are read once, not at every comparison.
        std::vector<std::pair<int, int>> order;
        order.reserve(size_t(arrival.size()));
        for (int i = 0; i < arrival.size(); ++i)
            order.emplace_back(arrival[i].label.toInt(), i);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        bars.reserve(arrival.size());
        for (const auto &[number, i] : order)
            bars.append(std::move(arrival[i]));
        return;
    }
    bars = arrival;
}

void buildExperiments(const QList<SStatFileData *> &entry, int compareBy, int combineMode, const QString &layer,
                      const QString &protocol, const QString &metricName, GraphDataVector &bars,
                      QStringList &legendKeys)
{
    struct Remembered
    {
        const SStatFileData *file;
        const StatMetric *metric;
    };
    QVector<Remembered> remembered;
    for (const SStatFileData *file : entry) {
        if (!file)
            continue;
        const StatTable &table = file->table(compareBy);
        const StatProtocolMap *protocols = table.protocols(layer);
        const StatMetricMap *metrics = protocols ? protocols->find(protocol) : nullptr;
        if (!metrics)
            continue;
        remembered.append({file, metrics->find(metricName)});
    }

    const auto interfaceOf = [](const QString &key) {
        const int bracket = key.lastIndexOf(QLatin1Char('['));
        return bracket < 0 ? key : key.mid(std::max(0, bracket - 1));
    };

    QSet<QString> known;
    for (const Remembered &r : remembered) {
        if (!r.metric)
            continue;
        const StatTable &table = r.file->table(compareBy);
        for (qint32 keyId : r.metric->seriesKeys) {
            const QString iface = interfaceOf(table.keyText.value(keyId));
            if (!known.contains(iface)) {
                known.insert(iface);
                legendKeys.append(iface);
            }
        }
    }

    for (const Remembered &r : remembered) {
        // Sum and series count per legend key.
        QHash<QString, QPair<double, int>> perInterface;
        if (r.metric) {
            const StatTable &table = r.file->table(compareBy);
            QVector<double> sums(r.metric->seriesKeys.size(), 0.0);
            for (const StatEntry &e : r.metric->entries) {
                sums[e.series] += e.value;
                if (e.client >= 0)
                    sums[e.series] += clientNumber(r.file->clientAddresses.value(e.client));
            }
            for (int s = 0; s < sums.size(); ++s) {
                auto &slot = perInterface[interfaceOf(table.keyText.value(r.metric->seriesKeys[s]))];
                slot.first += sums[s];
                slot.second += 1;
            }
        }
        GraphData bar;
        QString name = r.file->filePath.mid(r.file->filePath.lastIndexOf(QLatin1Char('/')) + 1);
        name.chop(5);
        bar.label = name;
        bar.nodeName = name;
        bar.xPos = -1.0;
        for (const QString &key : std::as_const(legendKeys)) {
            const auto slot = perInterface.value(key, {0.0, 0});
            const int count = std::max(1, slot.second);
            PortConData seg;
            seg.portConId = interfaceId(key, 2);
            seg.value = combineMode == 1 ? slot.first : slot.first / count;
            seg.drawValue = seg.value;
            bar.segments.append(seg);
        }
        bars.append(bar);
    }
}

int toBin(double value, double width)
{
    const double n = std::ceil(std::ceil(value) / width);
    if (!std::isfinite(n) || n < double(INT_MIN) || n > double(INT_MAX))
        return INT_MIN;
    return int(n);
}

} // namespace

void buildGraphData(const QList<SStatFileData *> &entry, int compareBy, int combineMode, const QString &layer,
                    const QString &protocol, const QString &metric, GraphDataVector &bars,
                    QStringList &legendKeys)
{
    if (!bars.isEmpty() || !legendKeys.isEmpty() || entry.isEmpty())
        return;
    if (entry.size() == 1) {
        if (entry.first())
            buildOneFile(*entry.first(), compareBy, layer, protocol, metric, bars, legendKeys);
        return;
    }
    buildExperiments(entry, compareBy, combineMode, layer, protocol, metric, bars, legendKeys);
}

double buildHistogramData(const GraphDataVector &bars, QStringList &legendKeys, GraphDataVector &bins,
                          double &maxValue, bool severalFiles, double width)
{
    if (!(width > 0) || !std::isfinite(width))
        width = 1.0;
    if (!severalFiles) {
        QHash<int, int> ordinals;
        QVector<int> portOfOrdinal;
        std::map<int, std::map<int, int>> counts;
        for (const GraphData &bar : bars) {
            for (const PortConData &seg : bar.segments) {
                auto it = ordinals.constFind(seg.portConId);
                int ordinal;
                if (it == ordinals.cend()) {
                    ordinal = int(portOfOrdinal.size());
                    ordinals.insert(seg.portConId, ordinal);
                    portOfOrdinal.append(seg.portConId);
                } else {
                    ordinal = *it;
                }
                if (seg.value > maxValue)
                    maxValue = seg.value;
                ++counts[toBin(seg.value, width)][ordinal];
            }
        }
        for (const auto &[bin, perPort] : counts) {
            GraphData column;
            column.label = QString::number(bin);
            column.nodeName = column.label;
            column.xPos = -1.0;
            for (const auto &[ordinal, count] : perPort) {
                PortConData seg;
                seg.portConId = portOfOrdinal[ordinal];
                seg.value = count;
                seg.drawValue = count;
                column.segments.append(seg);
            }
            bins.append(column);
        }
        return width;
    }

    const int n = int(legendKeys.size());
    legendKeys.clear();
    std::map<double, GraphData> byValue;
    int i = 0;
    for (const GraphData &bar : bars) {
        double total = 0.0;
        for (int s = 0; s < std::min(n, int(bar.segments.size())); ++s)
            total += bar.segments[s].value;
        if (std::isnan(total))
            total = 0.0;
        if (total > maxValue)
            maxValue = total;
        legendKeys.append(bar.label);
        const double x = std::ceil(std::ceil(total) / width);
        auto it = byValue.find(x);
        if (it == byValue.end()) {
            GraphData column;
            column.label = QString::number(x, 'g', 6);
            column.nodeName = column.label;
            column.xPos = -1.0;
            it = byValue.emplace(x, column).first;
        }
        PortConData seg;
        seg.portConId = i;
        seg.value = 1;
        seg.drawValue = 1;
        it->second.segments.append(seg);
        ++i;
    }
    for (const auto &[x, column] : byValue)
        bins.append(column);
    return width;
}

void buildLegend(const QStringList &keys, LegendDataVector &legend, const QStringList &names, bool byIndex,
                 const QList<QColor> &presets)
{
    for (int i = 0; i < keys.size(); ++i) {
        const QString t = keys[i].trimmed();
        bool ok = false;
        int id = t.mid(1, t.size() - 2).toInt(&ok);
        if (!ok || id == -1)
            id = 0;
        QString text = t == QLatin1String("[-1]") ? QStringLiteral("No Interface") : t;
        if (byIndex && !names.isEmpty())
            text = QLatin1Char('[') + names.value(i).trimmed() + QLatin1String(" : ") + text + QLatin1Char(']');
        LegendData entry;
        entry.text = text;
        if (i < presets.size()) {
            entry.color = presets[i];
        } else {
            auto *rng = QRandomGenerator::global();
            entry.color = QColor(int(rng->bounded(255)), int(rng->bounded(255)), int(rng->bounded(255)));
        }
        entry.id = byIndex ? i : id;
        legend.append(entry);
    }
}

int countNodesUpTo(const GraphDataVector &bars, const QString &id)
{
    const int limit = id.toInt();
    int count = 0;
    for (const GraphData &bar : bars) {
        if (bar.label.toInt() > limit)
            break;
        ++count;
    }
    return count;
}

QList<QColor> presetColors()
{
    return {QColor(170, 170, 255), QColor(0, 85, 255), QColor(0, 0, 127), QColor(0, 255, 255),
            QColor(85, 0, 255),    QColor(0, 0, 255),  QColor(85, 170, 255)};
}

} // namespace SGraphBuilder
