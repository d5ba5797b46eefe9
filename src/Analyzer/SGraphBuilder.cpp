#include "Analyzer/SGraphBuilder.h"

#include "Analyzer/SStatFileData.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <climits>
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

// The work arrays of one build, kept for the next one on the same thread. A
// big graph's arrays are megabytes each: freed, the heap hands them back to
// the system, and the next build faulted them in again page by page, which
// cost more than all the work done in them.
struct BuildScratch
{
    // A bar of an owner, or (owner -1) of a label of its own: those are
    // rare, so their texts lie apart and a big graph's bars stay small.
    struct PendingBar
    {
        qint32 owner = -1;
        qint32 label = -1; // into labels
        qint32 from = 0; // the first of its segments (plain shape only)
    };
    struct Value
    {
        double value;
        qint32 client;
    };
    // Per key its series, or -1: all -1 between builds, so only the keys a
    // build used are reset afterwards, however big the table.
    std::vector<qint32> seriesOfKey;
    std::vector<qint32> seriesKeys, seriesOf;
    std::vector<PendingBar> arrival;
    std::vector<QString> labels;
    std::vector<qint32> barOfOwner, barOfSeries, portOfSeries;
    std::vector<int> numbers, order;
    std::vector<quint64> items, spare;
    std::vector<qint32> rankOf, slotAt, seriesFrom, counts, nextPlace;
    std::vector<Value> values;
    std::vector<qint32> barOfPort, barAtSlot;
    struct Place
    {
        qint32 port;
        qint32 valuesFrom;
    };
    std::vector<Place> places;
    // The last build's bars and the block of their segments, filled again
    // by the next build once no caller holds them.
    GraphDataVector bars;
    PortConList::BlockPointer pool;
    // The references to the pool those bars hold (one per bar with a run).
    size_t poolRefsOfBars = 0;

    // The bytes the arrays hold.
    size_t capacityBytes() const
    {
        size_t bytes = arrival.capacity() * sizeof(PendingBar) + labels.capacity() * sizeof(QString)
                       + values.capacity() * sizeof(Value)
                       + places.capacity() * sizeof(Place)
                       + size_t(bars.capacity()) * sizeof(GraphData)
                       + (pool ? pool->capacity() * sizeof(PortConData) : 0)
                       + (items.capacity() + spare.capacity()) * sizeof(quint64)
                       + (numbers.capacity() + order.capacity()) * sizeof(int);
        for (const std::vector<qint32> *v : {&seriesOfKey, &seriesKeys, &seriesOf, &barOfOwner, &barOfSeries,
                                             &portOfSeries, &rankOf, &slotAt, &seriesFrom, &counts,
                                             &nextPlace, &barOfPort, &barAtSlot})
            bytes += v->capacity() * sizeof(qint32);
        return bytes;
    }
};

// Per thread, as builds may run on any thread; handed back by
// releaseScratch() once no file is left to build from.
thread_local BuildScratch t_scratch;

// Indices 0 to n-1 of numbers by ascending number, equal numbers in index
// order, into order: a stable radix sort a byte at a time (bytes every
// number shares are skipped), cheaper than comparisons for the many bars of
// a big file.
void orderByNumber(const std::vector<int> &numbers, BuildScratch &scratch)
{
    const size_t n = numbers.size();
    std::vector<quint64> &items = scratch.items;
    std::vector<quint64> &spare = scratch.spare;
    items.resize(n);
    spare.resize(n);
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
    scratch.order.resize(n);
    for (size_t i = 0; i < n; ++i)
        scratch.order[i] = int(quint32(items[i]));
}

// Whether two texts are the very same: same characters at the same place.
bool sameText(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size() && a.isNull() == b.isNull();
}

// Gives to the text of from unless it holds that text already: a bar built
// again mostly keeps its texts, and copying one touches its count.
void shareText(QString &to, const QString &from)
{
    if (!sameText(to, from))
        to = from;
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
    BuildScratch &scratch = t_scratch;
    using PendingBar = BuildScratch::PendingBar;
    using Value = BuildScratch::Value;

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

    // The bars are worked out in the order of their first series, but made
    // in the order they are shown, walking the bars and their segments
    // straight through: a big file's bars are then made, and later freed,
    // in the order they lie in memory. A bar of an owner needs no text of
    // its own until it is made.
    std::vector<PendingBar> &arrival = scratch.arrival;
    std::vector<QString> &labels = scratch.labels;
    arrival.clear();
    labels.clear();
    const auto labelOf = [&](const PendingBar &bar) -> const QString & { return labels[size_t(bar.label)]; };
    std::vector<qint32> &barOfOwner = scratch.barOfOwner;
    barOfOwner.assign(size_t(keys.owners.size()), -1);
    // Node bars share the file's bar texts, which lie in node order as the
    // bars do; address bars have texts of their own, made in their order.
    const SStatFileData::BarTexts *nodeTexts = compareBy == 0 ? &file.nodeBarTexts() : nullptr;
    // Per shown bar: its index in arrival order, and its place in the bar
    // texts (or -1) or its owner.
    std::vector<int> &order = scratch.order;
    std::vector<qint32> &slotAt = scratch.slotAt;

    // The shown order of the bars, from a number per bar: ascending node
    // order, equal numbers in arrival order (what inserting each new bar
    // after the bars whose number is not larger gives).
    const auto orderByNodeNumber = [&] {
        std::vector<int> &numbers = scratch.numbers;
        numbers.resize(arrival.size());
        for (size_t i = 0; i < arrival.size(); ++i)
            numbers[i] = arrival[i].owner >= 0 ? statOwnerNumber(keys.owners, arrival[i].owner)
                                               : labelOf(arrival[i]).toInt();
        orderByNumber(numbers, scratch);
    };

    // The segments of all bars lie in one block they share, kept from the
    // previous build and filled again in place once no one else sees it. A
    // block too small for this build is replaced too: growing it would move
    // the previous build's segments only to overwrite them. The kept bars
    // may still see the block: while no caller holds them, those references
    // are this builder's own.
    GraphDataVector &made = scratch.bars;
    PortConList::BlockPointer &pool = scratch.pool;
    // Whether no caller still shares the kept bars' list.
    const bool ownBars = made.isDetached();
    if (!PortConList::heldOnlyBy(pool, ownBars ? scratch.poolRefsOfBars : 0)
        || pool->capacity() > 2 * entryCount + 4096 || pool->capacity() < entryCount)
        pool.reset(new PortConList::Block);
    PortConList::Block &block = *pool;
    block.reserve(entryCount); // an entry makes at most one segment
    size_t used = 0;
    const auto newSegment = [&](int id, double value) -> PortConData & {
        if (used < block.size()) {
            PortConData &segment = block[used++];
            segment.portConId = id;
            segment.value = value;
            segment.drawValue = value;
            segment.clients.clear();
            return segment;
        }
        ++used;
        return block.emplace_back(PortConData{id, value, value, {}});
    };
    // A value into the segment of its id among those of a bar, which start
    // at first.
    const auto add = [&](size_t first, int id, double v) {
        for (size_t k = first; k < used; ++k) {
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
    // segments, and each bar later takes its run of the block wherever it
    // lies; nothing is sorted by series or moved per value. Any other shape
    // is left to the general way below, from the start.
    const auto layOutPlain = [&]() -> bool {
        const int keyCount = keys.size();
        // Per interface text the bar that last used it: seen again in the
        // same bar, its series has a second value.
        std::vector<qint32> &barOfPort = scratch.barOfPort;
        barOfPort.assign(size_t(keys.ports.size()), -1);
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
                arrival.push_back(PendingBar{owner, -1, qint32(used)});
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
                std::vector<qint32> &barAtSlot = scratch.barAtSlot;
                barAtSlot.assign(slotOf.size(), -1);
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
    std::vector<qint32> &seriesFrom = scratch.seriesFrom;
    using Place = BuildScratch::Place;
    std::vector<Place> &places = scratch.places;
    std::vector<Value> &values = scratch.values;
    if (!plain) {
        // Nothing of the plain attempt is kept: the legend keys come in the
        // order this way meets them.
        legendKeys.clear();
        knownKeys.clear();
        std::fill(ports.begin(), ports.end(), Port());
        arrival.clear();
        barOfOwner.assign(size_t(keys.owners.size()), -1);

        std::vector<qint32> &seriesOf = scratch.seriesOf;
        std::vector<qint32> &seriesKeys = scratch.seriesKeys;
        metric->seriesOf(keys.size(), seriesOf, seriesKeys, scratch.seriesOfKey);
        const size_t seriesCount = seriesKeys.size();
        used = 0; // the plain attempt's segments are let go

        std::vector<qint32> &barOfSeries = scratch.barOfSeries;
        std::vector<qint32> &portOfSeries = scratch.portOfSeries;
        barOfSeries.resize(seriesCount);
        portOfSeries.resize(seriesCount);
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
        std::vector<qint32> &rankOf = scratch.rankOf;
        rankOf.resize(barCount);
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
        std::vector<qint32> &counts = scratch.counts; // per series: its values
        counts.assign(seriesCount, 0);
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
        std::vector<qint32> &nextPlace = scratch.nextPlace;
        nextPlace.assign(seriesFrom.begin(), seriesFrom.end() - 1);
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

    // The bars, like their block, are made into storage kept from the
    // previous build: a caller that let go of that build's bars hands them
    // back whole, and freed, a big graph's megabytes went back to the system
    // and were faulted in again page by page, which cost more than making
    // the bars. Bars no caller holds are filled again where they lie rather
    // than destroyed and made anew: a big graph's bars are then walked once,
    // not twice, and a bar keeping its text or its run of the block touches
    // neither that text's nor the block's count. Kept bars of the wrong size
    // are let go (a caller may still hold them), others emptied, which
    // changes nothing a caller holds: a held list gets new storage.
    const size_t kept = size_t(made.capacity());
    const bool fits = kept >= barCount && kept <= 2 * barCount + 1024;
    const bool refill = ownBars && fits;
    if (refill) {
        made.resize(qsizetype(barCount));
    } else {
        if (!fits)
            made = GraphDataVector();
        else
            made.clear();
        made.reserve(qsizetype(barCount));
    }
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

    // Each bar's run of segments holds a reference to the block: they are
    // counted in at once, not bar by bar, and those no bar took are handed
    // back however the loop ends.
    struct Counted
    {
        PortConList::Block &block;
        size_t left;
        ~Counted()
        {
            if (left > 0)
                block.ref.fetchAndAddRelaxed(-int(left));
        }
    } counted{block, barCount};
    block.ref.fetchAndAddRelaxed(int(barCount));

    // How far ahead the memory of the bars to come is asked for: the bar
    // records of the plain way lie in file order, and the texts' blocks
    // wherever the heap put them, so each is a fresh place in memory.
    constexpr size_t Ahead = 8;
    GraphData *const refilled = refill ? made.data() : nullptr;
    size_t barRefs = 0;
    for (size_t r = 0; r < barCount; ++r) {
        if (nodeTexts && r + Ahead < barCount) {
            if (const qint32 slot = slotAt[r + Ahead]; slot >= 0) {
                // Only a text the bar does not hold yet has its count touched.
                const QString &label = nodeTexts->labels[size_t(slot)];
                const QString &name = nodeTexts->names[size_t(slot)];
                if (!refilled || !sameText(refilled[r + Ahead].label, label))
                    __builtin_prefetch(label.constData(), 1);
                if (!refilled || !sameText(refilled[r + Ahead].nodeName, name))
                    __builtin_prefetch(name.constData(), 1);
            }
        }
        GraphData &bar = refilled ? refilled[r] : made.emplaceBack();
        const PendingBar &pending = arrival[size_t(order[r])];
        if (const qint32 slot = slotAt[r]; slot >= 0) {
            shareText(bar.label, nodeTexts->labels[size_t(slot)]);
            shareText(bar.nodeName, nodeTexts->names[size_t(slot)]);
        } else if (const qint32 owner = pending.owner; owner >= 0) {
            // A node with a host name shares the text of its id there (the
            // same bytes): one block fewer to make, and later to free.
            const qint32 host = SStatFileData::hostOf(hostIndex, owner);
            shareText(bar.label, ownerLabel(owner));
            shareText(bar.nodeName, host >= 0 ? hostPairs[host].second : bar.label);
        } else {
            const QString &label = labelOf(pending);
            shareText(bar.label, label);
            shareText(bar.nodeName, hostNameOf(label));
        }
        bar.xPos = -1.0;
        qsizetype from = 0;
        qsizetype count = 0;
        if (plain) {
            // The bar's segments were made with its entries: it takes the
            // run up to the next bar's in file order.
            if (r + Ahead < barCount)
                __builtin_prefetch(&arrival[size_t(order[r + Ahead])]);
            const size_t next = size_t(order[r]) + 1;
            from = pending.from;
            count = (next < barCount ? qsizetype(arrival[next].from) : qsizetype(used)) - from;
        } else {
            const size_t first = used;
            for (qint32 p = seriesFrom[r]; p < seriesFrom[r + 1]; ++p) {
                const Place &place = places[size_t(p)];
                const std::span<const Value> run(values.data() + place.valuesFrom,
                                                 size_t(places[size_t(p) + 1].valuesFrom - place.valuesFrom));
                fillSeries(run, place.port, first);
            }
            from = qsizetype(first);
            count = qsizetype(used - first);
        }
        barRefs += count > 0 ? 1 : 0;
        if (!bar.segments.moveRun(&block, from, count)) {
            bar.segments = PortConList(&block, from, count, QAdoptSharedDataTag());
            --counted.left;
        }
    }
    scratch.poolRefsOfBars = barRefs;
    block.resize(used);
    bars = made;
    // Besides the bars kept on purpose, label texts are the only thing of
    // the scratch that holds on to blocks.
    labels.clear();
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

    // The segments of all bars in one block they share.
    PortConList::BlockPointer block(new PortConList::Block);
    block->reserve(size_t(remembered.size()) * size_t(legendCount));
    bars.reserve(bars.size() + remembered.size());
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
        GraphData bar;
        QString name = r.file->filePath.mid(r.file->filePath.lastIndexOf(QLatin1Char('/')) + 1);
        name.chop(5);
        bar.label = name;
        bar.nodeName = name;
        bar.xPos = -1.0;
        const size_t first = block->size();
        for (size_t k = 0; k < legendSize; ++k) {
            const double value = combineMode == 1 ? totals[k] : totals[k] / std::max(1, counts[k]);
            block->push_back(PortConData{legendIds[k], value, value, {}});
        }
        bar.segments = PortConList(block, qsizetype(first), legendCount);
        bars.append(std::move(bar));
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

void releaseScratch()
{
    t_scratch = BuildScratch();
}

size_t scratchBytes()
{
    return t_scratch.capacityBytes();
}

} // namespace SGraphBuilder
