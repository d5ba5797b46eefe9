#include "Analyzer/SGraphBuilder.h"

#include "Analyzer/SStatFileData.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <cmath>
#include <map>
#include <numeric>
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

// A bar of an owner, or (owner -1) of a label of its own: those are rare,
// so their texts lie apart and a big graph's bars stay small.
struct PendingBar
{
    qint32 owner = -1;
    qint32 label = -1; // into labels
    qint32 from = 0; // the first of its segments (plain shape only)
};

// One value of a series with the client it pairs with (or -1).
struct Value
{
    double value;
    qint32 client;
};

// Where a series' values lie among all values, and its interface id.
struct Place
{
    qint32 port;
    qint32 valuesFrom;
};

// Indices 0 to n-1 of numbers by ascending number, equal numbers in index
// order, into order: a stable radix sort a byte at a time (bytes every
// number shares are skipped), cheaper than comparisons for the many bars of
// a big file.
void orderByNumber(const std::vector<int> &numbers, std::vector<int> &order)
{
    const size_t n = numbers.size();
    std::vector<quint64> items(n);
    std::vector<quint64> spare(n);
    // The number, made unsigned in the same order, above the index.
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
    order.resize(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(quint32(items[i]));
}

int interfaceId(QStringView interfaceText, int dropFront)
{
    bool ok = false;
    const int id = interfaceText.mid(dropFront, interfaceText.size() - dropFront - 1).toInt(&ok);
    if (!ok || id == -1)
        return 0;
    return id;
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
    const auto ownerLabel = [&](qint32 owner) {
        const qint32 host = SStatFileData::hostOf(hostIndex, owner);
        return host >= 0 ? hostPairs[host].first : keys.owners.text(owner);
    };

    const bool server = containsServer(protocol);
    const StatEntries &entries = metric->entries;
    const size_t entryCount = size_t(entries.size());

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
    QSet<QString> knownKeys;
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

    // The bars are worked out in the order of their first series, and made
    // in the order they are shown. A bar of an owner needs no text of its
    // own until it is made.
    std::vector<PendingBar> arrival;
    std::vector<QString> labels;
    const auto labelOf = [&](const PendingBar &bar) -> const QString & { return labels[size_t(bar.label)]; };
    std::vector<qint32> barOfOwner(size_t(keys.owners.size()), -1);
    // Node bars share the file's bar texts, which lie in node order as the
    // bars do; address bars have texts of their own, made in their order.
    const SStatFileData::BarTexts *nodeTexts = compareBy == 0 ? &file.nodeBarTexts() : nullptr;
    // Per shown bar: its index in arrival order, and its place in the bar
    // texts (or -1) or its owner.
    std::vector<int> order;
    std::vector<qint32> slotAt;

    // The shown order of the bars, from a number per bar: ascending node
    // order, equal numbers in arrival order (what inserting each new bar
    // after the bars whose number is not larger gives).
    const auto orderByNodeNumber = [&] {
        std::vector<int> numbers(arrival.size());
        for (size_t i = 0; i < arrival.size(); ++i)
            numbers[i] = arrival[i].owner >= 0 ? statOwnerNumber(keys.owners, arrival[i].owner)
                                               : labelOf(arrival[i]).toInt();
        orderByNumber(numbers, order);
    };

    // The segments of all bars lie in one array, made in full before any
    // bar sees its run of it; an entry makes at most one segment, so the
    // array is sized once.
    QSharedDataPointer<PortConList::Block> shared(new PortConList::Block);
    std::vector<PortConData> &block = shared->segments;
    block.reserve(entryCount);
    const auto newSegment = [&](int id, double value) -> PortConData & {
        return block.emplace_back(PortConData{id, value, value, {}});
    };
    // A value into the segment of its id among those of a bar, which start
    // at first.
    const auto add = [&](size_t first, int id, double v) {
        for (size_t k = first; k < block.size(); ++k) {
            PortConData &seg = block[k];
            if (seg.portConId == id) {
                seg.value += v;
                seg.drawValue += v;
                return;
            }
        }
        newSegment(id, v);
    };
    // The shape nearly every file has: no interface text with a blank, one
    // value per series, and an owner's series one after another. Each entry
    // is then a series of its own and each bar a run of entries, so the
    // entries are read once, straight through, straight into the bars'
    // segments, and each bar later takes its run of the array wherever it
    // lies; nothing is sorted by series or moved per value. Any other shape
    // is left to the general way below, from the start.
    const auto layOutPlain = [&]() -> bool {
        const int keyCount = keys.size();
        // Per interface text the bar that last used it: seen again in the
        // same bar, its series has a second value.
        std::vector<qint32> barOfPort(size_t(keys.ports.size()), -1);
        qint32 owner = -1;
        qint32 bar = -1;
        // Whether new bars come in ascending owner id, the order of the bar
        // texts among equal node numbers.
        bool rising = true;
        for (size_t e = 0; e < entryCount; ++e) {
            const StatEntry entry = entries[qsizetype(e)];
            if (entry.key < 0 || entry.key >= keyCount)
                return false;
            const qint32 keyOwner = keys.owner(entry.key);
            if (keyOwner != owner) {
                if (barOfOwner[size_t(keyOwner)] >= 0)
                    return false; // the owner's series do not follow each other
                rising = rising && keyOwner > owner;
                owner = keyOwner;
                bar = qint32(arrival.size());
                barOfOwner[size_t(owner)] = bar;
                arrival.push_back(PendingBar{owner, -1, qint32(block.size())});
            }
            qint32 &lastBar = barOfPort[size_t(keys.port(entry.key))];
            if (lastBar == bar)
                return false;
            lastBar = bar;
            const Port &port = resolvePort(entry.key);
            if (port.blank >= 0)
                return false;
            const size_t first = size_t(arrival.back().from);
            add(first, port.id, entry.value);
            if (const qint32 client = metric->clientOf(qsizetype(e)); client >= 0)
                add(first, port.id, clientNumber(file.clientAddresses.value(client)));
        }

        const size_t barCount = arrival.size();
        order.resize(barCount);
        slotAt.resize(barCount);
        if (!nodeTexts) {
            std::iota(order.begin(), order.end(), 0);
            std::fill(slotAt.begin(), slotAt.end(), -1);
        } else if (rising) {
            // The bar texts lie in node order, equal numbers by owner id,
            // which is the bars' arrival order: the bars take the order of
            // their texts, found by a walk over the texts, not a sort.
            const std::vector<qint32> &slotOf = nodeTexts->slotOf;
            if (barCount == slotOf.size()) {
                for (size_t b = 0; b < barCount; ++b)
                    order[size_t(slotOf[size_t(arrival[b].owner)])] = int(b);
                std::iota(slotAt.begin(), slotAt.end(), 0);
            } else {
                std::vector<qint32> barAtSlot(slotOf.size(), -1);
                for (size_t b = 0; b < barCount; ++b)
                    barAtSlot[size_t(slotOf[size_t(arrival[b].owner)])] = qint32(b);
                size_t r = 0;
                for (size_t slot = 0; slot < barAtSlot.size(); ++slot) {
                    if (barAtSlot[slot] >= 0) {
                        order[r] = barAtSlot[slot];
                        slotAt[r++] = qint32(slot);
                    }
                }
            }
        } else {
            orderByNodeNumber();
            for (size_t r = 0; r < barCount; ++r)
                slotAt[r] = nodeTexts->slotOf[size_t(arrival[size_t(order[r])].owner)];
        }
        return true;
    };
    const bool plain = layOutPlain();

    // The general way: per entry its series (a series is the run of entries
    // with one key, in order of the key's first entry), the series by the
    // rank of their bar, each bar's in their own order, and each series'
    // values (with their clients) in a run of their own.
    std::vector<qint32> seriesFrom;
    std::vector<Place> places;
    std::vector<Value> values;
    if (!plain) {
        // Nothing of the plain attempt is kept: the legend keys come in the
        // order this way meets them.
        legendKeys.clear();
        knownKeys.clear();
        std::fill(ports.begin(), ports.end(), Port());
        arrival.clear();
        barOfOwner.assign(size_t(keys.owners.size()), -1);

        std::vector<qint32> seriesOf, seriesKeys, seriesOfKey;
        metric->seriesOf(keys.size(), seriesOf, seriesKeys, seriesOfKey);
        const size_t seriesCount = seriesKeys.size();
        block.clear(); // the plain attempt's segments are let go

        std::vector<qint32> barOfSeries(seriesCount);
        std::vector<qint32> portOfSeries(seriesCount);
        // Bars by label: made only once a label that is not an owner's text
        // turns up, as such a label may still equal one.
        QHash<QString, int> barOfLabel;
        bool byLabel = false;

        const auto newBar = [&](qint32 owner, QString label) {
            const int index = int(arrival.size());
            if (byLabel)
                barOfLabel.insert(owner >= 0 ? ownerLabel(owner) : label, index);
            if (owner >= 0) {
                arrival.push_back(PendingBar{owner, -1});
            } else {
                arrival.push_back(PendingBar{-1, qint32(labels.size())});
                labels.push_back(std::move(label));
            }
            return index;
        };
        const auto ownerBar = [&](qint32 owner) {
            qint32 &cached = barOfOwner[size_t(owner)];
            if (cached >= 0)
                return int(cached);
            if (byLabel) {
                const auto it = barOfLabel.constFind(ownerLabel(owner));
                if (it != barOfLabel.cend())
                    return int(cached = *it);
            }
            return int(cached = newBar(owner, QString()));
        };
        const auto labelBar = [&](const QString &label) {
            if (!byLabel) {
                byLabel = true;
                for (size_t i = 0; i < arrival.size(); ++i)
                    barOfLabel.insert(arrival[i].owner >= 0 ? ownerLabel(arrival[i].owner) : labelOf(arrival[i]),
                                      int(i));
            }
            const auto it = barOfLabel.constFind(label);
            return it != barOfLabel.cend() ? *it : newBar(-1, label);
        };

        for (size_t s = 0; s < seriesCount; ++s) {
            const qint32 keyId = seriesKeys[s];
            const qint32 owner = keys.owner(keyId);
            const Port &port = resolvePort(keyId);
            portOfSeries[s] = port.id;
            if (port.blank < 0) {
                barOfSeries[s] = ownerBar(owner);
            } else {
                const QString interfaceText = port.text.mid(port.blank + 1);
                if (!knownKeys.contains(interfaceText)) {
                    knownKeys.insert(interfaceText);
                    legendKeys.append(interfaceText);
                }
                barOfSeries[s] = labelBar(keys.owners.text(owner) + QLatin1Char(' ') + port.text.left(port.blank));
            }
        }
        const size_t barCount = arrival.size();

        // Shown order: node order, or arrival order for addresses.
        if (compareBy == 0) {
            orderByNodeNumber();
        } else {
            order.resize(barCount);
            std::iota(order.begin(), order.end(), 0);
        }
        std::vector<qint32> rankOf(barCount);
        for (size_t r = 0; r < barCount; ++r)
            rankOf[size_t(order[r])] = qint32(r);

        slotAt.assign(barCount, -1);
        for (size_t i = 0; i < barCount; ++i) {
            const qint32 owner = arrival[i].owner;
            if (owner >= 0 && nodeTexts)
                slotAt[size_t(rankOf[i])] = nodeTexts->slotOf[size_t(owner)];
        }

        // Series come in file order and places in shown order, so going
        // from one to the other scatters writes only: a series' place
        // costs few scattered steps and an entry one. Scattered reads of a
        // big graph wait for memory at every bar; scattered writes cost
        // little.
        std::vector<qint32> counts(seriesCount, 0); // per series: its values
        for (const qint32 s : seriesOf) {
            if (s >= 0)
                ++counts[size_t(s)];
        }
        seriesFrom.assign(barCount + 1, 0);
        // A bar's series mostly follow each other: its rank is looked up once.
        std::vector<qint32> &rankOfSeries = barOfSeries;
        qint32 lastBar = -1;
        qint32 rank = -1;
        for (size_t s = 0; s < seriesCount; ++s) {
            if (barOfSeries[s] != lastBar) {
                lastBar = barOfSeries[s];
                rank = rankOf[size_t(lastBar)];
            }
            rankOfSeries[s] = rank;
            ++seriesFrom[size_t(rank) + 1];
        }
        for (size_t r = 1; r <= barCount; ++r)
            seriesFrom[r] += seriesFrom[r - 1];
        std::vector<qint32> nextPlace(seriesFrom.begin(), seriesFrom.end() - 1);
        // From here on, per series its place among the series.
        std::vector<qint32> &placeOf = barOfSeries;
        places.resize(seriesCount + 1);
        bool oneValueEach = true;
        for (size_t s = 0; s < seriesCount; ++s) {
            const qint32 place = nextPlace[size_t(rankOfSeries[s])]++;
            placeOf[s] = place;
            places[size_t(place)] = Place{portOfSeries[s], counts[s]};
            oneValueEach = oneValueEach && counts[s] == 1;
        }
        qint32 valueCount = 0;
        for (size_t p = 0; p < seriesCount; ++p) {
            const qint32 count = places[p].valuesFrom;
            places[p].valuesFrom = valueCount;
            valueCount += count;
        }
        places[seriesCount] = Place{0, valueCount};
        // From here on, per series where its next value goes: its place is
        // not needed again. When every series has one value, that is its
        // place, with no scattered look-up.
        std::vector<qint32> &cursor = placeOf;
        if (!oneValueEach) {
            for (size_t s = 0; s < seriesCount; ++s)
                cursor[s] = places[size_t(cursor[s])].valuesFrom;
        }
        values.resize(size_t(valueCount));
        for (size_t e = 0; e < entryCount; ++e) {
            const qint32 s = seriesOf[e];
            if (s >= 0)
                values[size_t(cursor[size_t(s)]++)] = Value{entries[qsizetype(e)].value, metric->clientOf(qsizetype(e))};
        }
    }
    const size_t barCount = arrival.size();

    // A client's text, made once per client address.
    std::vector<QString> clientTexts(size_t(file.clientAddresses.size()));

    // One series' values into the segments of its bar, which start at first.
    const auto fillSeries = [&](std::span<const Value> run, int id, size_t first) {
        // A series element count: the key, its values and their clients.
        int elements = 1;
        for (const Value &v : run)
            elements += v.client >= 0 ? 2 : 1;

        if (server && elements >= 4) {
            PortConData &segment = newSegment(id, 0.0);
            double total = 0.0;
            for (const Value &v : run) {
                if (v.client < 0 || v.client >= file.clientAddresses.size())
                    continue; // an entry without its client: an incomplete pair
                QString &clientText = clientTexts[size_t(v.client)];
                if (clientText.isNull()) {
                    const QString &address = file.clientAddresses[v.client];
                    clientText = file.addressNodeMap.value(address) + QLatin1String(" (") + address + QLatin1Char(')');
                }
                segment.clients.append(ClientValue{clientText, v.value});
                total += v.value;
            }
            segment.value = total;
            segment.drawValue = total;
        } else {
            for (const Value &v : run) {
                add(first, id, v.value);
                if (v.client >= 0)
                    add(first, id, clientNumber(file.clientAddresses.value(v.client)));
            }
        }
    };

    // Per shown bar its run of the array. The plain way made the runs in
    // file order, so they are handed to the shown bars by scattered writes,
    // each read once straight through: reading them in shown order instead
    // waited for memory at every bar of a big graph. The general way makes
    // them bar by bar in shown order, each where the one before ended.
    struct Run
    {
        qint32 from;
        qint32 count;
    };
    std::vector<Run> runs(barCount);
    if (plain) {
        std::vector<qint32> rankOf(barCount);
        for (size_t r = 0; r < barCount; ++r)
            rankOf[size_t(order[r])] = qint32(r);
        for (size_t b = 0; b < barCount; ++b) {
            const qint32 end = b + 1 < barCount ? arrival[b + 1].from : qint32(block.size());
            runs[size_t(rankOf[b])] = Run{arrival[b].from, end - arrival[b].from};
        }
    } else {
        for (size_t r = 0; r < barCount; ++r) {
            const size_t first = block.size();
            for (qint32 p = seriesFrom[r]; p < seriesFrom[r + 1]; ++p) {
                const Place &place = places[size_t(p)];
                const std::span<const Value> run(values.data() + place.valuesFrom,
                                                 size_t(places[size_t(p) + 1].valuesFrom - place.valuesFrom));
                fillSeries(run, place.port, first);
            }
            runs[r] = Run{qint32(first), qint32(block.size() - first)};
        }
    }

    // The segments are all made: from here on the bars only see them. The
    // bars are made in place (their position is the default -1) and each
    // text is copied, then moved in: appending bar by bar, or assigning a
    // text by copy, is a call into the library per bar that cost about as
    // much as all else done for a bar.
    bars.resize(qsizetype(barCount));
    GraphData *bar = bars.data();
    for (size_t r = 0; r < barCount; ++r, ++bar) {
        const PendingBar &pending = arrival[size_t(order[r])];
        if (const qint32 slot = slotAt[r]; slot >= 0) {
            bar->label = QString(nodeTexts->labels[size_t(slot)]);
            bar->nodeName = QString(nodeTexts->names[size_t(slot)]);
        } else if (const qint32 owner = pending.owner; owner >= 0) {
            // A node with a host name shares the text of its id there (the
            // same bytes): one block fewer to make, and later to free.
            const qint32 host = SStatFileData::hostOf(hostIndex, owner);
            bar->label = ownerLabel(owner);
            bar->nodeName = QString(host >= 0 ? hostPairs[host].second : bar->label);
        } else {
            const QString &label = labelOf(pending);
            bar->label = QString(label);
            bar->nodeName = hostNameOf(label);
        }
        bar->segments = PortConList(shared, runs[r].from, runs[r].count);
    }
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

    // A series' legend key is its key text from the character before the
    // last '[' on, or the whole text when it has none. An interface text
    // holding a '[' decides that alone, so its key is worked out once per
    // file and shared by every owner's series; only keys whose '[' (if any)
    // lies in the owner are made from their whole text.
    const auto interfaceOf = [](const QString &key) {
        const int bracket = key.lastIndexOf(QLatin1Char('['));
        return bracket < 0 ? key : key.mid(std::max(0, bracket - 1));
    };
    QHash<QString, qint32> legendOf;
    const auto legendIndex = [&](const QString &iface) {
        const auto it = legendOf.constFind(iface);
        if (it != legendOf.cend())
            return *it;
        const qint32 index = qint32(legendKeys.size());
        legendOf.insert(iface, index);
        legendKeys.append(iface);
        return index;
    };

    // Per file: every entry's series, and per series its legend key.
    struct Grouped
    {
        std::vector<qint32> seriesKeys;
        std::vector<qint32> seriesOf;
        std::vector<qint32> legendOfSeries;
    };
    std::vector<Grouped> grouped(size_t(remembered.size()));
    std::vector<qint32> seriesOfKey; // left all -1 by each file, so shared
    constexpr qint32 Unknown = -2, PerKey = -1;
    std::vector<qint32> legendOfPort;
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const Remembered &r = remembered[i];
        if (!r.metric)
            continue;
        Grouped &g = grouped[size_t(i)];
        const StatKeys &keys = r.file->table(compareBy).keys;
        r.metric->seriesOf(keys.size(), g.seriesOf, g.seriesKeys, seriesOfKey);
        legendOfPort.assign(size_t(keys.ports.size()), Unknown);
        g.legendOfSeries.resize(g.seriesKeys.size());
        for (size_t s = 0; s < g.seriesKeys.size(); ++s) {
            const qint32 keyId = g.seriesKeys[s];
            qint32 &byPort = legendOfPort[size_t(keys.port(keyId))];
            if (byPort == Unknown) {
                const QString port = keys.ports.text(keys.port(keyId));
                const qsizetype bracket = port.lastIndexOf(QLatin1Char('['));
                if (bracket < 0)
                    byPort = PerKey;
                else
                    byPort = legendIndex(bracket == 0 ? QString(QLatin1Char(' ') + port) : port.mid(bracket - 1));
            }
            g.legendOfSeries[s] = byPort != PerKey ? byPort : legendIndex(interfaceOf(keys.text(keyId)));
        }
    }

    const qsizetype legendCount = legendKeys.size();
    const size_t legendSize = size_t(legendCount);
    std::vector<int> legendIds(legendSize);
    for (qsizetype k = 0; k < legendCount; ++k)
        legendIds[size_t(k)] = interfaceId(legendKeys[k], 2);

    // The segments of all bars in one array, made before the bars see it.
    QSharedDataPointer<PortConList::Block> shared(new PortConList::Block);
    std::vector<PortConData> &block = shared->segments;
    block.reserve(size_t(remembered.size()) * legendSize);
    std::vector<double> sums, totals(legendSize);
    std::vector<int> counts(legendSize);
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const Remembered &r = remembered[i];
        // Sum and series count per legend key.
        std::fill(totals.begin(), totals.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        if (r.metric) {
            const Grouped &g = grouped[size_t(i)];
            sums.assign(g.seriesKeys.size(), 0.0);
            for (qsizetype e = 0; e < r.metric->entries.size(); ++e) {
                // An entry whose key the table lacks belongs to no series.
                const qint32 s = g.seriesOf[size_t(e)];
                if (s < 0)
                    continue;
                sums[size_t(s)] += r.metric->entries[e].value;
                const qint32 client = r.metric->clientOf(e);
                if (client >= 0)
                    sums[size_t(s)] += clientNumber(r.file->clientAddresses.value(client));
            }
            for (size_t s = 0; s < sums.size(); ++s) {
                const size_t k = size_t(g.legendOfSeries[s]);
                totals[k] += sums[s];
                counts[k] += 1;
            }
        }
        for (size_t k = 0; k < legendSize; ++k) {
            const double value = combineMode == 1 ? totals[k] : totals[k] / std::max(1, counts[k]);
            block.push_back(PortConData{legendIds[k], value, value, {}});
        }
    }
    // A bar per file, seeing its file's run of legendCount segments.
    bars.reserve(bars.size() + remembered.size());
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const QString &path = remembered[i].file->filePath;
        GraphData bar;
        QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        name.chop(5);
        bar.label = name;
        bar.nodeName = name;
        bar.xPos = -1.0;
        bar.segments = PortConList(shared, i * legendCount, legendCount);
        bars.append(std::move(bar));
    }
}

// Bin numbers run past the int range for wide values at narrow widths
// (10^9 at 0.0001); they stay exact up to 2^53.
qint64 toBin(double value, double width)
{
    constexpr double Exact = 9007199254740992.0;
    const double n = std::ceil(std::ceil(value) / width);
    if (!std::isfinite(n) || n < -Exact || n > Exact)
        return std::numeric_limits<qint64>::min();
    return qint64(n);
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
        std::map<qint64, std::map<int, int>> counts;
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
