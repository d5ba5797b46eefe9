#include "Analyzer/SGraphBuilder.h"

#include "Analyzer/SStatFileData.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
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

// Indices 0 to n-1 by ascending number, equal numbers in index order: a
// stable radix sort a byte at a time (bytes every number shares are
// skipped), cheaper than comparisons for the many bars of a big file.
std::vector<int> orderByNumber(const std::vector<int> &numbers)
{
    const size_t n = numbers.size();
    // The number, made unsigned in the same order, above the index.
    std::vector<quint64> items(n), spare(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = (quint64(quint32(numbers[i]) ^ 0x80000000u) << 32) | quint64(i);
    for (int shift = 32; n > 1 && shift < 64; shift += 8) {
        std::array<size_t, 257> starts{};
        for (const quint64 v : items)
            ++starts[size_t((v >> shift) & 0xff) + 1];
        if (starts[size_t((items[0] >> shift) & 0xff) + 1] == n)
            continue;
        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];
        for (const quint64 v : items)
            spare[starts[size_t((v >> shift) & 0xff)]++] = v;
        items.swap(spare);
    }
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(quint32(items[i]));
    return order;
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
// s holds entries[starts[s]] up to entries[starts[s + 1]] (indices into the
// metric's entries). One array for all groups, as a metric has a series or
// more per node.
struct GraphBuilderGroups
{
    QVector<qint32> seriesKeys;
    std::vector<qint32> entries;
    std::vector<qsizetype> starts;
};

GraphBuilderGroups groupBySeries(const StatMetric &m, int keyCount)
{
    GraphBuilderGroups g;
    const QVector<qint32> seriesOf = m.seriesOf(keyCount, &g.seriesKeys);
    const size_t series = size_t(g.seriesKeys.size());
    g.starts.assign(series + 1, 0);
    for (const qint32 s : seriesOf)
        ++g.starts[size_t(s) + 1];
    for (size_t i = 1; i <= series; ++i)
        g.starts[i] += g.starts[i - 1];
    std::vector<qsizetype> next(g.starts.begin(), g.starts.end() - 1);
    g.entries.resize(size_t(m.entries.size()));
    for (qsizetype i = 0; i < seriesOf.size(); ++i)
        g.entries[size_t(next[size_t(seriesOf[i])]++)] = qint32(i);
    return g;
}

void buildOneFile(const SStatFileData &file, int compareBy, const QString &layer, const QString &protocol,
                  const QString &metricName, GraphDataVector &bars, QStringList &legendKeys)
{
    const StatTable &table = file.table(compareBy);
    const StatMetric *metric = table.metric(layer, protocol, metricName);
    if (!metric)
        return;
    const StatKeys &keys = table.keys;

    // Host names by owner id, the first name of a node winning; a label that
    // is not an owner's text (rare) looks its name up by text.
    const QVector<QPair<QString, QString>> hostPairs = file.hostNames(); // shared, not copied
    const std::vector<qint32> &hostIndex = file.hostIndex(compareBy);
    const auto hostNameOf = [&](const QString &label) -> QString {
        for (const auto &pair : hostPairs) {
            if (pair.first == label)
                return pair.second;
        }
        return label;
    };

    const bool server = containsServer(protocol);
    const GraphBuilderGroups groups = groupBySeries(*metric, keys.size());

    // A key reads "<owner> <interface text>" and splits at its last blank,
    // so the bar is the owner whenever the interface text has no blank:
    // those bars are found by owner id, the rare others by their label.
    struct Port
    {
        QString text;
        qsizetype blank = -1;
        int id = 0;
        bool seen = false;
    };
    std::vector<Port> ports(size_t(keys.ports.size()));
    std::vector<qint32> barOfOwner(size_t(keys.owners.size()), -1);
    // Bars by label: made only once a label that is not an owner's text
    // turns up, as such a label may still equal one.
    QHash<QString, int> barOfLabel;
    bool byLabel = false;
    QSet<QString> knownKeys;
    GraphDataVector arrival;
    // A client's text, made once per client address.
    std::vector<QString> clientTexts(size_t(file.clientAddresses.size()));

    // Series per owner, so a bar's segments are allocated once.
    std::vector<qint32> seriesOfOwner(size_t(keys.owners.size()), 0);
    for (const qint32 keyId : groups.seriesKeys)
        ++seriesOfOwner[size_t(keys.owner(keyId))];

    const auto resolvePort = [&](qint32 keyId) -> Port & {
        Port &port = ports[size_t(keys.port(keyId))];
        if (!port.seen) {
            port.seen = true;
            port.text = keys.ports.text(keys.port(keyId));
            port.blank = port.text.lastIndexOf(QLatin1Char(' '));
            const QString interfaceText = port.text.mid(port.blank + 1);
            port.id = interfaceId(interfaceText, 1);
            if (port.blank < 0 && !knownKeys.contains(interfaceText)) {
                knownKeys.insert(interfaceText);
                legendKeys.append(interfaceText);
            }
        }
        return port;
    };

    // One series' values into its bar's segments.
    const auto fillSeries = [&](qsizetype s, int id, QVector<PortConData> &segments) {
        const auto entries = std::span<const qint32>(groups.entries)
                                 .subspan(size_t(groups.starts[size_t(s)]),
                                          size_t(groups.starts[size_t(s) + 1] - groups.starts[size_t(s)]));
        // A series element count: the key, its values and their clients.
        int elements = 1;
        for (const qint32 e : entries)
            elements += metric->clientOf(e) >= 0 ? 2 : 1;

        if (server && elements >= 4) {
            PortConData segment;
            segment.portConId = id;
            double total = 0.0;
            for (const qint32 e : entries) {
                const qint32 client = metric->clientOf(e);
                if (client < 0 || client >= file.clientAddresses.size())
                    continue; // an entry without its client: an incomplete pair
                QString &clientText = clientTexts[size_t(client)];
                if (clientText.isNull()) {
                    const QString &address = file.clientAddresses[client];
                    clientText = file.addressNodeMap.value(address) + QLatin1String(" (") + address + QLatin1Char(')');
                }
                ClientValue cv;
                cv.client = clientText;
                cv.value = metric->entries[e].value;
                segment.clients.append(cv);
                total += cv.value;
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
            for (const qint32 e : entries) {
                add(metric->entries[e].value);
                const qint32 client = metric->clientOf(e);
                if (client >= 0)
                    add(clientNumber(file.clientAddresses.value(client)));
            }
        }
    };

    arrival.reserve(std::min<qsizetype>(groups.seriesKeys.size(), keys.owners.size()));

    const auto newBar = [&](QString label, const QString &nodeName, qint32 segmentsHint = 1) {
        GraphData bar;
        bar.label = std::move(label);
        bar.nodeName = nodeName;
        bar.xPos = -1.0;
        bar.segments.reserve(segmentsHint);
        const int index = int(arrival.size());
        arrival.append(std::move(bar));
        if (byLabel)
            barOfLabel.insert(arrival[index].label, index);
        return index;
    };
    const auto ownerBar = [&](qint32 owner) {
        qint32 &cached = barOfOwner[size_t(owner)];
        if (cached >= 0)
            return int(cached);
        // A node with a host name shares the text of its id there (the same
        // bytes): one block fewer to make, and later to free, per bar.
        const qint32 host = SStatFileData::hostOf(hostIndex, owner);
        QString label = host >= 0 ? hostPairs[host].first : keys.owners.text(owner);
        if (byLabel) {
            const auto it = barOfLabel.constFind(label);
            if (it != barOfLabel.cend())
                return int(cached = *it);
        }
        const QString nodeName = host >= 0 ? hostPairs[host].second : label;
        return int(cached = newBar(std::move(label), nodeName, seriesOfOwner[size_t(owner)]));
    };
    const auto labelBar = [&](const QString &label) {
        if (!byLabel) {
            byLabel = true;
            for (int i = 0; i < arrival.size(); ++i)
                barOfLabel.insert(arrival[i].label, i);
        }
        const auto it = barOfLabel.constFind(label);
        return it != barOfLabel.cend() ? *it : newBar(label, hostNameOf(label));
    };

    for (qsizetype s = 0; s < groups.seriesKeys.size(); ++s) {
        const qint32 keyId = groups.seriesKeys[s];
        const qint32 owner = keys.owner(keyId);
        Port &port = resolvePort(keyId);
        int index;
        if (port.blank < 0) {
            index = ownerBar(owner);
        } else {
            const QString interfaceText = port.text.mid(port.blank + 1);
            if (!knownKeys.contains(interfaceText)) {
                knownKeys.insert(interfaceText);
                legendKeys.append(interfaceText);
            }
            index = labelBar(keys.owners.text(owner) + QLatin1Char(' ') + port.text.left(port.blank));
        }
        fillSeries(s, port.id, arrival[index].segments);
    }

    if (compareBy == 0) {
        // Ascending node order, equal numbers in arrival order: what inserting
        // each new bar after the bars whose number is not larger gives.
        // The numbers are read once, not at every comparison.
        std::vector<int> numbers(size_t(arrival.size()));
        for (qsizetype i = 0; i < arrival.size(); ++i)
            numbers[size_t(i)] = arrival[i].label.toInt();
        bars.reserve(arrival.size());
        for (const int i : orderByNumber(numbers))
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

    // Per file: each metric's series keys and every entry's series.
    struct Grouped
    {
        QVector<qint32> seriesKeys;
        QVector<qint32> seriesOf;
    };
    QVector<Grouped> grouped(remembered.size());
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        if (remembered[i].metric)
            grouped[i].seriesOf = remembered[i].metric->seriesOf(remembered[i].file->table(compareBy).keys.size(),
                                                                 &grouped[i].seriesKeys);
    }
    const auto keyInterface = [&](const StatKeys &keys, qint32 key) { return interfaceOf(keys.text(key)); };

    QSet<QString> known;
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const Remembered &r = remembered[i];
        if (!r.metric)
            continue;
        const StatKeys &keys = r.file->table(compareBy).keys;
        for (qint32 keyId : std::as_const(grouped[i].seriesKeys)) {
            const QString iface = keyInterface(keys, keyId);
            if (!known.contains(iface)) {
                known.insert(iface);
                legendKeys.append(iface);
            }
        }
    }

    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const Remembered &r = remembered[i];
        // Sum and series count per legend key.
        QHash<QString, QPair<double, int>> perInterface;
        if (r.metric) {
            const StatKeys &keys = r.file->table(compareBy).keys;
            const Grouped &g = grouped[i];
            QVector<double> sums(g.seriesKeys.size(), 0.0);
            for (qsizetype e = 0; e < r.metric->entries.size(); ++e) {
                const qint32 s = g.seriesOf[e];
                sums[s] += r.metric->entries[e].value;
                const qint32 client = r.metric->clientOf(e);
                if (client >= 0)
                    sums[s] += clientNumber(r.file->clientAddresses.value(client));
            }
            for (int s = 0; s < sums.size(); ++s) {
                auto &slot = perInterface[keyInterface(keys, g.seriesKeys[s])];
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
