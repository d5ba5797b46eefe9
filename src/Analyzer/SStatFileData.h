#pragma once

#include <QHash>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>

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

// One stored value: the number read, its line and, for server-side
// protocols, the index of the client address it was paired with.
#pragma pack(push, 4)
struct StatEntry
{
    double value = 0.0;
    quint32 line = 0;
    qint32 client = -1;
    qint32 series = 0;
};
#pragma pack(pop)

// The stored values of one metric: its series (one per node or address and
// interface, in order of first appearance) and all entries in file order.
class StatMetric
{
public:
    // Key ids (into StatTable::keyText) of the series, in order.
    QVector<qint32> seriesKeys;
    QVector<StatEntry> entries;

    // Reader bookkeeping: the largest key id among the series, and a key id
    // to series index map made only when keys come back out of order.
    qint32 maxKeyId = -1;
    QHash<qint32, qint32> seriesIndex;
};

// The metrics of one protocol, and the protocols of one layer.
using StatMetricMap = StatOrderedMap<StatMetric>;
using StatProtocolMap = StatOrderedMap<StatMetricMap>;

// A series in its text form: element 0 the key, then per stored value the
// text "<value>_<line>", followed by the client address for server-side
// protocols.
using StatSeries = QStringList;

// Values keyed by layer, protocol and metric. Series keys are interned: each
// distinct "<node or address> <interface>" text is held once.
class StatTable
{
public:
    StatOrderedMap<StatProtocolMap> layers;
    QStringList keyText;

    const StatMetric *metric(const QString &layer, const QString &protocol, const QString &metric) const;
    const StatProtocolMap *protocols(const QString &layer) const;
    // The series of a metric in their text form (empty when missing).
    QVector<StatSeries> series(const QString &layer, const QString &protocol, const QString &metric,
                               const QStringList &clients) const;
};

// One parsed ".stat" file.
class SStatFileData
{
public:
    SStatFileData() = default;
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
    QHash<QString, QString> addressNodeMap;

private:
    int m_lineCount = 0;
    QVector<QPair<QString, QString>> m_hostNames;
};
