#pragma once

#include <QHash>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <iterator>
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

// Spare room is dropped from small arrays only: a large array was sized
// from the file once, and copying it into a block of its size would cost a
// second array of that size for a moment.
inline constexpr size_t StatSqueezeBytes = size_t(1) << 20;

inline bool statWorthSqueezing(size_t elementBytes, size_t size, size_t capacity)
{
    return capacity != size && elementBytes * capacity < StatSqueezeBytes;
}

template<typename C>
void statShrinkSmall(C &c)
{
    if (statWorthSqueezing(sizeof(typename C::value_type), size_t(c.size()), size_t(c.capacity())))
        c.shrink_to_fit();
}

// Interned byte strings: each distinct text is held once, in one block, and
// known by its id (ids count up from 0 in order of first insertion).
class StatStringStore
{
    // Open addressing over ids; id -1 marks a free slot. The tag is the low
    // half of the text's hash, which also places the slot, so growing never
    // reads the texts again.
    struct Slot
    {
        quint32 tag = 0;
        qint32 id = -1;
    };

public:
    int size() const { return int(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // The bytes of all texts together.
    size_t byteSize() const { return m_bytes.size(); }
    // The id of bytes, or -1.
    qint32 find(std::string_view bytes) const;
    qint32 insert(std::string_view bytes, bool *inserted = nullptr);
    std::string_view bytes(qint32 id) const
    {
        const size_t from = id == 0 ? 0 : m_ends[size_t(id) - 1];
        return std::string_view(m_bytes).substr(from, m_ends[size_t(id)] - from);
    }
    QString text(qint32 id) const;
    // Room for count texts of bytes in all, so a store whose final size is
    // foreseen does not grow step by step.
    void reserve(size_t count, size_t bytes);
    // Drops the spare room growth left (small stores only).
    void squeeze();
    // Drops the look-up table of a store that is done with look-ups: find()
    // then answers -1 until an insertion makes the table again.
    void releaseIndex();
    void clear();

private:
    void grow(size_t count = 0);

    std::string m_bytes;
    std::vector<size_t> m_ends;
    std::vector<Slot> m_slots;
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
    void reserve(size_t keys, size_t owners);
    // Drops spare room and the interface texts' look-up table (the next
    // insertion makes it again).
    void squeeze();

    StatStringStore owners;
    StatStringStore ports;

private:
    qint32 findInIndex(qint32 owner, qint32 port) const;
    void addToIndex(qint32 key);
    // Appends the key (owner, port), known to be new.
    qint32 make(qint32 owner, qint32 port);

    // An owner's newest keys walked before its index is asked.
    static constexpr int ChainLimit = 64;

    std::vector<std::pair<qint32, qint32>> m_parts;
    // Per key the same owner's key made before it, or -1.
    std::vector<qint32> m_previous;
    // Per owner its newest key (or -1) and its number of keys.
    std::vector<qint32> m_newest;
    std::vector<qint32> m_count;
    // The owner of the current run of insertions, whether it had no key
    // when the run began, and per interface the owner and key last made in
    // a fresh run.
    qint32 m_runOwner = -1;
    bool m_runFresh = false;
    std::vector<qint32> m_runStamp;
    std::vector<qint32> m_runKey;
    size_t m_indexed = 0;
    struct Slot
    {
        qint32 owner = 0;
        qint32 port = 0;
        qint32 key = -1;
    };
    std::vector<Slot> m_slots;
};

// One stored value: the number read, its line and its series key (an id
// into StatTable::keys).
struct StatEntry
{
    double value = 0.0;
    quint32 line = 0;
    qint32 key = 0;
};

// The entries of one metric in file order, read as StatEntry values. A file
// holds an entry per value line in each table, so they are kept in twelve
// bytes: a value that is a whole number from 0 to 2^31 - 1 (nearly all of
// them: counts) in place, any other in a side list the entry points into.
// Every value reads back bit for bit.
class StatEntries
{
public:
    StatEntries() = default;
    StatEntries(const StatEntries &other);
    StatEntries &operator=(const StatEntries &other);
    ~StatEntries();

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    StatEntry operator[](qsizetype i) const
    {
        const Packed &p = m_data[i];
        return StatEntry{(p.value & OtherBit) ? m_others[size_t(p.value & ~OtherBit)] : double(p.value), p.line,
                         p.key};
    }
    StatEntry at(qsizetype i) const { return (*this)[i]; }
    void append(double value, quint32 line, qint32 key)
    {
        if (m_size == m_capacity)
            grow();
        quint32 code;
        if (value >= 0.0 && value < 2147483648.0 && double(quint32(value)) == value && !std::signbit(value)) {
            code = quint32(value);
        } else {
            code = OtherBit | quint32(m_others.size());
            m_others.push_back(value);
        }
        m_data[m_size++] = Packed{code, line, key};
    }
    // The same for a whole number read from digits (most values): one that
    // fits is stored as it stands, without a look at its double.
    [[gnu::always_inline]] inline void appendWhole(quint64 value, quint32 line, qint32 key)
    {
        if (value >= (quint64(1) << 31) || m_size == m_capacity) {
            append(double(value), line, key);
            return;
        }
        m_data[m_size++] = Packed{quint32(value), line, key};
    }
    // Room for count entries in all: a reader that foresees a list's size
    // sets it once, and the list is filled in place to the end.
    void reserve(qsizetype count);
    // Drops spare room of a small list.
    void squeeze();

    class const_iterator
    {
    public:
        // Entries are made on reading, so there is no reference to hand out.
        using iterator_category = std::input_iterator_tag;
        using value_type = StatEntry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = StatEntry;

        const_iterator(const StatEntries *owner, qsizetype i)
            : m_owner(owner)
            , m_i(i)
        {
        }
        StatEntry operator*() const { return (*m_owner)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const StatEntries *m_owner;
        qsizetype m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    static constexpr quint32 OtherBit = 0x80000000u;
    struct Packed
    {
        quint32 value;
        quint32 line;
        qint32 key;
    };
    void grow();
    void reallocate(qsizetype capacity);

    Packed *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    std::vector<double> m_others;
};

// The stored values of one metric, all in file order. A series is the run of
// entries with one key; series come in order of their key's first entry.
class StatMetric
{
public:
    StatEntries entries;
    // Server-side protocols only: per entry the index of the client address
    // it was paired with (into SStatFileData::clientAddresses).
    QVector<qint32> clients;

    qint32 clientOf(qsizetype entry) const { return entry < clients.size() ? clients[entry] : -1; }
    // Per entry its series index, and the series' keys in order; keyCount is
    // the number of keys of the metric's table. An entry whose key is out of
    // range has series -1.
    QVector<qint32> seriesOf(int keyCount, QVector<qint32> *seriesKeys) const;
    // The same into arrays a caller keeps from call to call: ofEntry gets
    // one series index per entry, seriesKeys the series' keys. seriesOfKey
    // is -1 for every key on entry and again on return, however the call
    // ends: only the keys used are set and reset, so once it has the size of
    // the table a big table costs nothing per call.
    void seriesOf(int keyCount, std::vector<qint32> &ofEntry, std::vector<qint32> &seriesKeys,
                  std::vector<qint32> &seriesOfKey) const;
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
    void reserve(size_t addresses);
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

// The number QString::toInt reads in an owner's text (0 when none).
int statOwnerNumber(const StatStringStore &owners, qint32 owner);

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
    // For changing the host names: the index below is made again on its
    // next use.
    QVector<QPair<QString, QString>> &hostNamesRef()
    {
        m_hostIndexValid = false;
        return m_hostNames;
    }
    // Per owner of a table (0 nodes, 1 addresses) the index in hostNames()
    // of the first host name given for that text, or -1: every graph of the
    // file names its bars through it, so it is made once, when the file is
    // read, and again only after the host names or owners change.
    qint32 hostOfOwner(int kind, qint32 owner) const { return hostOf(hostIndex(kind), owner); }
    // The whole index of a table, for a caller asking about many owners; it
    // holds until the host names or owners change.
    const std::vector<qint32> &hostIndex(int kind) const;
    static qint32 hostOf(const std::vector<qint32> &index, qint32 owner)
    {
        return owner >= 0 && size_t(owner) < index.size() ? index[size_t(owner)] : -1;
    }
    void indexHostNames() const;
    // The texts of the node table's bars, per owner its label and node name,
    // made once per file in ascending node order: bars share them, and as
    // bars come in that order, making and freeing a big graph's bars walks
    // these blocks straight through. Made again, like the host index, after
    // the host names or owners change.
    struct BarTexts
    {
        std::vector<qint32> slotOf; // per owner its place below
        std::vector<QString> labels;
        std::vector<QString> names;
    };
    const BarTexts &nodeBarTexts() const;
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
    // A cache of the host names and owners, made again when asked for after
    // either changed, hence mutable. Empty when no host name matches an
    // owner of that table.
    mutable std::vector<qint32> m_hostOfOwner[2];
    // False once the host names were handed out for changing; the sizes
    // catch what is added to them or to the owners all the same.
    mutable bool m_hostIndexValid = false;
    mutable qsizetype m_indexedHosts[2] = {-1, -1};
    mutable int m_indexedOwners[2] = {-1, -1};
    // Counts the host indexings, so the bar texts know theirs is stale.
    mutable quint64 m_hostIndexings = 0;
    mutable BarTexts m_nodeBarTexts;
    // The host indexing the bar texts were made with: a change of owners
    // indexes the hosts again, so this alone tells they are stale.
    mutable quint64 m_barTextsIndexing = ~quint64(0);
};
