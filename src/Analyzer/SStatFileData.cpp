#include "Analyzer/SStatFileData.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

quint64 mix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The texts hashed here are short (addresses, node ids, interface texts):
// eight bytes a step and a final mix beat a general-purpose byte hash.
size_t hashBytes(std::string_view b)
{
    const char *p = b.data();
    size_t n = b.size();
    quint64 h = 0x9e3779b97f4a7c15ULL ^ quint64(n);
    for (; n >= 8; n -= 8, p += 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 29;
    }
    if (n >= 4) {
        quint32 lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        h = (h ^ ((quint64(hi) << 32) | lo)) * 0xbf58476d1ce4e5b9ULL;
    } else if (n > 0) {
        const quint64 v = quint64(quint8(p[0])) | (quint64(quint8(p[n / 2])) << 8) | (quint64(quint8(p[n - 1])) << 16);
        h = (h ^ v) * 0xbf58476d1ce4e5b9ULL;
    }
    return size_t(mix(h));
}

quint64 hashPair(qint32 a, qint32 b)
{
    return mix((quint64(quint32(a)) << 32) | quint32(b));
}

} // namespace

// Slots hold a part of the hash beside the id, so a probe compares texts
// only on a likely match: most probes then touch the slot table alone.
qint32 StatStringStore::find(std::string_view bytes) const
{
    if (m_slots.empty())
        return -1;
    const quint32 tag = quint32(hashBytes(bytes));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.id < 0)
            return -1;
        if (slot.tag == tag && this->bytes(slot.id) == bytes)
            return slot.id;
    }
}

namespace {

// Whether a table of that many slots may hold count texts. Kept at most
// five-eighths full: probes stay short (a slot is eight bytes, so most end
// in the cache line they start in), while the table of a big file's
// addresses, reached at random for each new address, often needs half the
// slots (whenever its count lies between a half and five-eighths of a power
// of two).
bool roomFor(size_t count, size_t slotCount)
{
    return count * 8 <= slotCount * 5;
}

size_t slotsFor(size_t count, size_t atLeast)
{
    size_t wanted = std::max<size_t>(16, atLeast);
    while (!roomFor(count + 1, wanted))
        wanted *= 2;
    return wanted;
}

} // namespace

void StatStringStore::reserve(size_t count, size_t bytes)
{
    m_bytes.reserve(bytes);
    m_ends.reserve(count);
    if (!roomFor(count, m_slots.size()))
        grow(count);
}

void StatStringStore::grow(size_t count)
{
    std::vector<Slot> old(slotsFor(std::max(count, m_ends.size()), m_slots.size() * 2));
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    // A store whose table was dropped places its texts from their bytes.
    if (old.empty() && !m_ends.empty()) {
        for (qint32 id = 0; id < size(); ++id) {
            const quint32 tag = quint32(hashBytes(bytes(id)));
            size_t i = tag & mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = Slot{tag, id};
        }
        return;
    }
    for (const Slot &slot : old) {
        if (slot.id < 0)
            continue;
        size_t i = slot.tag & mask;
        while (m_slots[i].id >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

qint32 StatStringStore::insert(std::string_view bytes, bool *inserted)
{
    if (!roomFor(m_ends.size() + 1, m_slots.size()))
        grow();
    const quint32 tag = quint32(hashBytes(bytes));
    const size_t mask = m_slots.size() - 1;
    size_t i = tag & mask;
    for (;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.id < 0)
            break;
        if (slot.tag == tag && this->bytes(slot.id) == bytes) {
            if (inserted)
                *inserted = false;
            return slot.id;
        }
    }
    const qint32 id = qint32(m_ends.size());
    m_bytes.append(bytes);
    m_ends.push_back(m_bytes.size());
    m_slots[i] = Slot{tag, id};
    if (inserted)
        *inserted = true;
    return id;
}

QString StatStringStore::text(qint32 id) const
{
    if (id < 0 || id >= size())
        return {};
    const std::string_view b = bytes(id);
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

void StatStringStore::releaseIndex()
{
    std::vector<Slot>().swap(m_slots);
}

void StatStringStore::squeeze()
{
    statShrinkSmall(m_bytes);
    statShrinkSmall(m_ends);
}

void StatStringStore::clear()
{
    m_bytes.clear();
    m_ends.clear();
    std::vector<Slot>().swap(m_slots);
}

QString StatKeys::text(qint32 key) const
{
    if (key < 0 || key >= size())
        return {};
    return owners.text(owner(key)) + QLatin1Char(' ') + ports.text(port(key));
}

qint32 StatKeys::findInIndex(qint32 owner, qint32 port) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashPair(owner, port) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.key < 0)
            return -1;
        if (slot.owner == owner && slot.port == port)
            return slot.key;
    }
}

void StatKeys::addToIndex(qint32 key)
{
    if ((m_indexed + 1) * 2 > m_slots.size()) {
        size_t wanted = std::max<size_t>(16, m_slots.size() * 2);
        while (wanted < (m_indexed + 1) * 2)
            wanted *= 2;
        std::vector<Slot> old(wanted);
        old.swap(m_slots);
        const size_t mask = wanted - 1;
        for (const Slot &slot : old) {
            if (slot.key < 0)
                continue;
            size_t i = hashPair(slot.owner, slot.port) & mask;
            while (m_slots[i].key >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
    const auto [owner, port] = m_parts[size_t(key)];
    const size_t mask = m_slots.size() - 1;
    size_t i = hashPair(owner, port) & mask;
    while (m_slots[i].key >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{owner, port, key};
    ++m_indexed;
}

void StatKeys::reserve(size_t keys, size_t owners)
{
    m_parts.reserve(keys);
    m_previous.reserve(keys);
    m_newest.reserve(owners);
    m_count.reserve(owners);
}

qint32 StatKeys::insert(qint32 owner, qint32 port)
{
    // An owner's keys are chained newest first and its newest few are
    // walked: a new owner (most addresses) costs no look-up at all, and a
    // node's keys sit together in memory. Owners with more keys than that
    // also have them all in a hash index.
    if (size_t(owner) >= m_newest.size()) {
        m_newest.resize(size_t(owner) + 1, -1);
        m_count.resize(size_t(owner) + 1, 0);
    }
    // A run of insertions for one owner that had no key when the run began
    // made all of that owner's keys itself: each is found by its interface
    // in a small table stamped with the owner, and a miss there is a new
    // key, with no walk. A node's interfaces come in such a run.
    if (owner != m_runOwner) {
        m_runOwner = owner;
        m_runFresh = m_count[size_t(owner)] == 0;
    }
    if (m_runFresh && port >= 0) {
        if (size_t(port) >= m_runStamp.size()) {
            m_runStamp.resize(size_t(port) + 1, -1);
            m_runKey.resize(size_t(port) + 1, -1);
        }
        if (m_runStamp[size_t(port)] == owner)
            return m_runKey[size_t(port)];
        const qint32 key = make(owner, port);
        m_runStamp[size_t(port)] = owner;
        m_runKey[size_t(port)] = key;
        return key;
    }
    qint32 k = m_newest[size_t(owner)];
    for (int walked = 0; k >= 0 && walked < ChainLimit; ++walked, k = m_previous[size_t(k)]) {
        if (m_parts[size_t(k)].second == port)
            return k;
    }
    if (k >= 0) {
        const qint32 found = findInIndex(owner, port);
        if (found >= 0)
            return found;
    }
    return make(owner, port);
}

qint32 StatKeys::make(qint32 owner, qint32 port)
{
    const qint32 key = qint32(m_parts.size());
    m_parts.emplace_back(owner, port);
    m_previous.push_back(m_newest[size_t(owner)]);
    m_newest[size_t(owner)] = key;
    const int count = ++m_count[size_t(owner)];
    if (count == ChainLimit + 1) {
        for (qint32 c = key; c >= 0; c = m_previous[size_t(c)])
            addToIndex(c);
    } else if (count > ChainLimit + 1) {
        addToIndex(key);
    }
    return key;
}

void StatKeys::squeeze()
{
    statShrinkSmall(m_parts);
    statShrinkSmall(m_previous);
    // The run state serves the reader's stream of insertions; a later
    // insertion starts a new run and grows it again.
    std::vector<qint32>().swap(m_runStamp);
    std::vector<qint32>().swap(m_runKey);
    m_runOwner = -1;
    m_runFresh = false;
    // The owners' index stays: the address map looks addresses up in it.
    owners.squeeze();
    ports.squeeze();
    ports.releaseIndex();
}

StatEntries::StatEntries(const StatEntries &other)
{
    *this = other;
}

StatEntries &StatEntries::operator=(const StatEntries &other)
{
    if (this == &other)
        return *this;
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
    if (other.m_size > 0) {
        m_data = static_cast<Packed *>(std::malloc(size_t(other.m_size) * sizeof(Packed)));
        if (!m_data)
            throw std::bad_alloc();
        std::memcpy(m_data, other.m_data, size_t(other.m_size) * sizeof(Packed));
        m_size = m_capacity = other.m_size;
    }
    m_others = other.m_others;
    return *this;
}

StatEntries::~StatEntries()
{
    std::free(m_data);
}

void StatEntries::grow()
{
    reallocate(std::max<qsizetype>(16, m_capacity * 2));
}

void StatEntries::reserve(qsizetype count)
{
    if (count <= m_capacity)
        return;
    reallocate(count);
}

void StatEntries::reallocate(qsizetype capacity)
{
    // realloc: a large block grows by remapping its pages, not by copying.
    void *grown = std::realloc(m_data, size_t(capacity) * sizeof(Packed));
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<Packed *>(grown);
    m_capacity = capacity;
}

void StatEntries::squeeze()
{
    statShrinkSmall(m_others);
    if (!statWorthSqueezing(sizeof(Packed), size_t(m_size), size_t(m_capacity)))
        return;
    if (m_size == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    } else if (void *shrunk = std::realloc(m_data, size_t(m_size) * sizeof(Packed))) {
        m_data = static_cast<Packed *>(shrunk);
        m_capacity = m_size;
    }
}

void StatMetric::seriesOf(int keyCount, std::vector<qint32> &ofEntry, std::vector<qint32> &seriesKeys,
                          std::vector<qint32> &seriesOfKey) const
{
    const size_t entryCount = size_t(entries.size());
    keyCount = std::max(keyCount, 0);
    seriesKeys.clear();
    ofEntry.resize(entryCount);
    if (seriesOfKey.size() < size_t(keyCount))
        seriesOfKey.resize(size_t(keyCount), -1);
    // The keys set are reset on every way out, a failed allocation too: a
    // key left set would hand the next call a series it never made.
    struct Reset
    {
        std::vector<qint32> &seriesOfKey;
        const std::vector<qint32> &seriesKeys;
        ~Reset()
        {
            for (const qint32 key : seriesKeys)
                seriesOfKey[size_t(key)] = -1;
        }
    } reset{seriesOfKey, seriesKeys};
    for (size_t i = 0; i < entryCount; ++i) {
        const qint32 key = entries[qsizetype(i)].key;
        if (key < 0 || key >= keyCount) {
            ofEntry[i] = -1;
            continue;
        }
        qint32 &s = seriesOfKey[size_t(key)];
        if (s < 0) {
            // Listed before it is set, so the reset finds it.
            seriesKeys.push_back(key);
            s = qint32(seriesKeys.size()) - 1;
        }
        ofEntry[i] = s;
    }
}

QVector<qint32> StatMetric::seriesOf(int keyCount, QVector<qint32> *seriesKeys) const
{
    std::vector<qint32> ofEntry, keys, seriesOfKey;
    seriesOf(keyCount, ofEntry, keys, seriesOfKey);
    // The series count on from those the caller listed already.
    const qint32 first = qint32(seriesKeys->size());
    seriesKeys->append(QVector<qint32>(keys.cbegin(), keys.cend()));
    QVector<qint32> out(qsizetype(ofEntry.size()));
    for (size_t i = 0; i < ofEntry.size(); ++i)
        out[qsizetype(i)] = ofEntry[i] < 0 ? -1 : first + ofEntry[i];
    return out;
}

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
    QVector<qint32> seriesKeys;
    const QVector<qint32> seriesOf = m->seriesOf(keys.size(), &seriesKeys);
    out.resize(seriesKeys.size());
    for (qsizetype i = 0; i < seriesKeys.size(); ++i)
        out[i].append(keys.text(seriesKeys[i]));
    for (qsizetype i = 0; i < m->entries.size(); ++i) {
        if (seriesOf[i] < 0)
            continue;
        const StatEntry &e = m->entries[i];
        StatSeries &s = out[seriesOf[i]];
        s.append(QString::number(e.value, 'g', QLocale::FloatingPointShortest) + QLatin1Char('_')
                 + QString::number(e.line));
        const qint32 client = m->clientOf(i);
        if (client >= 0)
            s.append(clients.value(client));
    }
    return out;
}

qint32 StatAddressMap::nodeOf(const QString &address) const
{
    if (address.isEmpty())
        return m_emptyNode;
    if (!m_addresses)
        return -1;
    const QByteArray bytes = address.toUtf8();
    const qint32 id = m_addresses->find(std::string_view(bytes.constData(), size_t(bytes.size())));
    return id >= 0 && size_t(id) < m_nodeOf.size() ? m_nodeOf[size_t(id)] : -1;
}

int StatAddressMap::size() const
{
    return int(std::count_if(m_nodeOf.cbegin(), m_nodeOf.cend(), [](qint32 n) { return n >= 0; }))
           + (m_emptyNode >= 0 ? 1 : 0);
}

bool StatAddressMap::contains(const QString &address) const
{
    return nodeOf(address) >= 0;
}

QString StatAddressMap::value(const QString &address) const
{
    const qint32 node = nodeOf(address);
    return node < 0 ? QString() : m_nodes.text(node);
}

QStringList StatAddressMap::keys() const
{
    QStringList out;
    if (m_emptyNode >= 0)
        out.append(QString());
    for (size_t id = 0; id < m_nodeOf.size(); ++id) {
        if (m_nodeOf[id] >= 0 && m_addresses)
            out.append(m_addresses->text(qint32(id)));
    }
    return out;
}

void StatAddressMap::mapAddress(qint32 addressId, std::string_view node)
{
    if (addressId < 0)
        return;
    if (size_t(addressId) >= m_nodeOf.size())
        m_nodeOf.resize(size_t(addressId) + 1, -1);
    if (m_nodeOf[size_t(addressId)] < 0) {
        // A node's addresses come one after another.
        if (m_lastNode < 0 || m_nodes.bytes(m_lastNode) != node)
            m_lastNode = m_nodes.insert(node);
        m_nodeOf[size_t(addressId)] = m_lastNode;
    }
}

void StatAddressMap::mapEmptyAddress(std::string_view node)
{
    if (m_emptyNode < 0) {
        m_emptyNode = m_nodes.insert(node);
        m_lastNode = m_emptyNode;
    }
}

void StatAddressMap::clear()
{
    m_lastNode = -1;
    m_nodes.clear();
    m_nodeOf.clear();
    m_emptyNode = -1;
}

void StatAddressMap::reserve(size_t addresses)
{
    m_nodeOf.reserve(addresses);
}

void StatAddressMap::squeeze()
{
    m_nodes.squeeze();
    statShrinkSmall(m_nodeOf);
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

void SStatFileData::indexHostNames() const
{
    for (int kind = 0; kind < 2; ++kind) {
        const StatStringStore &owners = table(kind).keys.owners;
        std::vector<qint32> &index = m_hostOfOwner[kind];
        index.clear();
        // Host lines come in the order their nodes were met: the owner after
        // the last one found is tried before the table.
        qint32 next = 0;
        char ascii[64];
        QByteArray utf8;
        for (qsizetype i = 0; i < m_hostNames.size(); ++i) {
            const QString &id = m_hostNames[i].first;
            std::string_view bytes;
            bool plain = id.size() <= qsizetype(sizeof ascii);
            for (qsizetype k = 0; plain && k < id.size(); ++k) {
                const char16_t c = id[k].unicode();
                plain = c < 0x80;
                ascii[k] = char(c);
            }
            if (plain) {
                bytes = std::string_view(ascii, size_t(id.size()));
            } else {
                utf8 = id.toUtf8();
                bytes = std::string_view(utf8.constData(), size_t(utf8.size()));
            }
            const qint32 owner = next < owners.size() && owners.bytes(next) == bytes ? next : owners.find(bytes);
            if (owner < 0)
                continue;
            next = owner + 1;
            if (index.empty())
                index.assign(size_t(owners.size()), -1);
            if (index[size_t(owner)] < 0)
                index[size_t(owner)] = qint32(i);
        }
        index.shrink_to_fit();
        m_indexedHosts[kind] = m_hostNames.size();
        m_indexedOwners[kind] = owners.size();
    }
    m_hostIndexValid = true;
    ++m_hostIndexings;
}

int statOwnerNumber(const StatStringStore &owners, qint32 owner)
{
    // Node ids are nearly always short digit runs: read from their bytes,
    // without making the text.
    const std::string_view bytes = owners.bytes(owner);
    if (!bytes.empty() && bytes.size() <= 9) {
        int v = 0;
        bool digits = true;
        for (const char c : bytes) {
            const unsigned digit = unsigned(c) - unsigned('0');
            if (digit > 9) {
                digits = false;
                break;
            }
            v = v * 10 + int(digit);
        }
        if (digits)
            return v;
    }
    return owners.text(owner).toInt();
}

const SStatFileData::BarTexts &SStatFileData::nodeBarTexts() const
{
    const std::vector<qint32> &hosts = hostIndex(0);
    const StatStringStore &owners = byNodeTable.keys.owners;
    if (m_barTextsIndexing == m_hostIndexings)
        return m_nodeBarTexts;
    const size_t n = size_t(owners.size());
    std::vector<std::pair<int, qint32>> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = {statOwnerNumber(owners, qint32(i)), qint32(i)};
    std::sort(order.begin(), order.end());
    BarTexts texts;
    texts.slotOf.resize(n);
    texts.labels.resize(n);
    texts.names.resize(n);
    for (size_t p = 0; p < n; ++p) {
        const qint32 owner = order[p].second;
        texts.slotOf[size_t(owner)] = qint32(p);
        // Copies, not the host names' own blocks, so they lie in this order.
        texts.labels[p] = owners.text(owner);
        const qint32 host = hostOf(hosts, owner);
        texts.names[p] = host >= 0 ? QString(m_hostNames[host].second.constData(), m_hostNames[host].second.size())
                                   : texts.labels[p];
    }
    m_nodeBarTexts = std::move(texts);
    m_barTextsIndexing = m_hostIndexings;
    return m_nodeBarTexts;
}

const std::vector<qint32> &SStatFileData::hostIndex(int kind) const
{
    kind = kind == 1 ? 1 : 0;
    // A record filled by hand, or changed since it was read, is indexed on
    // demand; one straight from the reader never is.
    if (!m_hostIndexValid || m_indexedHosts[kind] != m_hostNames.size()
        || m_indexedOwners[kind] != table(kind).keys.owners.size())
        indexHostNames();
    return m_hostOfOwner[kind];
}
