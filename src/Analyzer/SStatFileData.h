#pragma once

#include <QHash>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A map that keeps its keys in order of first insertion. Values live in a
// deque, so references to them stay valid while the map grows (the reader
// keeps such references between lines).
template<typename T>
class StatOrderedMap
{
public:
    int size() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    const QStringList &keys() const { return m_keys; }
    bool contains(const QString &key) const { return m_index.contains(key); }

    const T *find(const QString &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_values[size_t(*it)];
    }
    T *find(const QString &key)
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_values[size_t(*it)];
    }
    // The value under key, appended (default-constructed) when missing.
    T &findOrInsert(const QString &key, bool *inserted = nullptr)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            if (inserted)
                *inserted = false;
            return m_values[size_t(*it)];
        }
        m_index.insert(key, size());
        m_keys.append(key);
        m_values.emplace_back();
        if (inserted)
            *inserted = true;
        return m_values.back();
    }
    const T &at(int i) const { return m_values[size_t(i)]; }
    T &at(int i) { return m_values[size_t(i)]; }

private:
    QStringList m_keys;
    std::deque<T> m_values;
    QHash<QString, int> m_index;
};

// Memory for a slot table, freed with std::free; throws std::bad_alloc.
void *statAllocateSlots(size_t bytes);

// The slot table of an open-addressing index. Big tables are probed at
// random, so they ask for large pages: one page-table walk then covers
// megabytes instead of four kilobytes.
template<typename T>
class StatSlotArray
{
public:
    StatSlotArray() = default;
    StatSlotArray(const StatSlotArray &other) { *this = other; }
    StatSlotArray &operator=(const StatSlotArray &other)
    {
        if (this != &other) {
            reset(other.m_size, T());
            std::copy(other.m_data, other.m_data + other.m_size, m_data);
        }
        return *this;
    }
    ~StatSlotArray() { release(m_data); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }
    void swap(StatSlotArray &other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    void clear()
    {
        release(m_data);
        m_data = nullptr;
        m_size = 0;
    }
    void reset(size_t n, const T &fill)
    {
        clear();
        if (n == 0)
            return;
        m_data = static_cast<T *>(statAllocateSlots(n * sizeof(T)));
        m_size = n;
        std::uninitialized_fill(m_data, m_data + n, fill);
    }

private:
    static void release(T *data) { std::free(data); }

    T *m_data = nullptr;
    size_t m_size = 0;
};

// Interned byte strings: each distinct text is held once, in one block, and
// known by its id (ids count up from 0 in order of first insertion).
class StatStringStore
{
public:
    int size() const { return int(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // The id of bytes, or -1.
    qint32 find(std::string_view bytes) const;
    qint32 insert(std::string_view bytes, bool *inserted = nullptr);
    // Starts fetching the slot where bytes would be looked up, so that an
    // insert() a little later finds it in the cache.
    void prefetch(std::string_view bytes) const;
    std::string_view bytes(qint32 id) const
    {
        const size_t from = id == 0 ? 0 : m_ends[size_t(id) - 1];
        return std::string_view(m_bytes).substr(from, m_ends[size_t(id)] - from);
    }
    QString text(qint32 id) const;
    // Drops the spare room growth left.
    void squeeze();
    // Drops the look-up table of a store that is done with look-ups: find()
    // then answers -1 until an insertion makes the table again.
    void releaseIndex();
    void clear();

private:
    void grow();

    std::string m_bytes;
    std::vector<size_t> m_ends;
    // Open addressing over ids; id -1 marks a free slot. The tag is the low
    // half of the text's hash, which also places the slot, so growing never
    // reads the texts again.
    struct Slot
    {
        quint32 tag = 0;
        qint32 id = -1;
    };
    StatSlotArray<Slot> m_slots;
};

// A series key: the node id or address of a line with its interface text.
// Owners and interface texts are interned apart, so a key is two ids.
class StatKeys
{
public:
    int size() const { return int(m_parts.size()); }
    qint32 owner(qint32 key) const { return m_parts[size_t(key)].first; }
    qint32 port(qint32 key) const { return m_parts[size_t(key)].second; }
    // "<owner> <interface>", the key's text form; empty out of range.
    QString text(qint32 key) const;
    qint32 insert(qint32 owner, qint32 port);
    // Drops spare room and the interface texts' look-up table (the next
    // insertion makes it again).
    void squeeze();

    StatStringStore owners;
    StatStringStore ports;

private:
    qint32 findInIndex(qint32 owner, qint32 port) const;
    void addToIndex(qint32 key);

    std::vector<std::pair<qint32, qint32>> m_parts;
    // Per key the same owner's key made before it, or -1.
    std::vector<qint32> m_previous;
    // Per owner its newest key (or -1) and its number of keys.
    std::vector<qint32> m_newest;
    std::vector<qint32> m_count;
    size_t m_indexed = 0;
    struct Slot
    {
        qint32 owner = 0;
        qint32 port = 0;
        qint32 key = -1;
    };
    StatSlotArray<Slot> m_slots;
};

// One stored value: the number read, its line and its series key (an id
// into StatTable::keys).
struct StatEntry
{
    double value = 0.0;
    quint32 line = 0;
    qint32 key = 0;
};

// The stored values of one metric, all in file order. A series is the run of
// entries with one key; series come in order of their key's first entry.
class StatMetric
{
public:
    QVector<StatEntry> entries;
    // Server-side protocols only: per entry the index of the client address
    // it was paired with (into SStatFileData::clientAddresses).
    QVector<qint32> clients;

    qint32 clientOf(qsizetype entry) const { return entry < clients.size() ? clients[entry] : -1; }
    // Per entry its series index, and the series' keys in order; keyCount is
    // the number of keys of the metric's table.
    QVector<qint32> seriesOf(int keyCount, QVector<qint32> *seriesKeys) const;
};

// The metrics of one protocol, and the protocols of one layer.
using StatMetricMap = StatOrderedMap<StatMetric>;
using StatProtocolMap = StatOrderedMap<StatMetricMap>;

// A series in its text form: element 0 the key, then per stored value the
// text "<value>_<line>", followed by the client address for server-side
// protocols.
using StatSeries = QStringList;

// Values keyed by layer, protocol and metric.
class StatTable
{
public:
    StatOrderedMap<StatProtocolMap> layers;
    StatKeys keys;

    const StatMetric *metric(const QString &layer, const QString &protocol, const QString &metric) const;
    const StatProtocolMap *protocols(const QString &layer) const;
    // The series of a metric in their text form (empty when missing).
    QVector<StatSeries> series(const QString &layer, const QString &protocol, const QString &metric,
                               const QStringList &clients) const;
};

// Address to node id. The addresses are the owners of the file's address
// table, held there once (files list an address per interface, which a hash
// of strings would hold twice over).
class StatAddressMap
{
public:
    explicit StatAddressMap(const StatStringStore *addresses = nullptr)
        : m_addresses(addresses)
    {
    }

    bool isEmpty() const { return m_nodes.isEmpty(); }
    int size() const;
    bool contains(const QString &address) const;
    // The node of address, or an empty text.
    QString value(const QString &address) const;
    // The empty address first, then the others in order of first appearance.
    QStringList keys() const;
    // The reader's side: a known address keeps its first node.
    void mapAddress(qint32 addressId, std::string_view node);
    void mapEmptyAddress(std::string_view node);
    void clear();
    void squeeze();

private:
    qint32 nodeOf(const QString &address) const;

    const StatStringStore *m_addresses = nullptr;
    StatStringStore m_nodes;
    // Per address id its node id, or -1.
    std::vector<qint32> m_nodeOf;
    qint32 m_emptyNode = -1;
    qint32 m_lastNode = -1;
};

// One parsed ".stat" file.
class SStatFileData
{
public:
    SStatFileData()
        : addressNodeMap(&byAddressTable.keys.owners)
    {
    }
    SStatFileData(const SStatFileData &) = delete;
    SStatFileData &operator=(const SStatFileData &) = delete;

    void setFilePath(const QString &path) { filePath = path; }
    int lineCount() const { return m_lineCount; }
    void setLineCount(int count) { m_lineCount = count; }
    // 0 the node table, 1 the address table.
    const StatTable &table(int kind) const { return kind == 1 ? byAddressTable : byNodeTable; }
    QVector<QPair<QString, QString>> hostNames() const { return m_hostNames; }
    QVector<QPair<QString, QString>> &hostNamesRef() { return m_hostNames; }
    QStringList sortedNodeIds() const;
    // The file name after the last "/" (the whole path when there is none).
    QString baseName() const;
    // The series of a metric in their text form.
    QVector<StatSeries> series(int kind, const QString &layer, const QString &protocol,
                               const QString &metric) const;

    int maxNodeId = 0;
    StatTable byNodeTable;
    StatTable byAddressTable;
    QString filePath;
    QSet<QString> nodeIds;
    bool hasHostNames = false;
    QStringList layersByNode;
    QStringList layersByAddress;
    // Layer as written, then protocol, then metric names in order of first
    // appearance.
    StatOrderedMap<StatOrderedMap<QStringList>> metricNames;
    // Client addresses that server-side entries refer to by index.
    QStringList clientAddresses;
    // Address to node id, for this file alone.
    StatAddressMap addressNodeMap;

private:
    int m_lineCount = 0;
    QVector<QPair<QString, QString>> m_hostNames;
};
