#include "Analyzer/SStatFileParser.h"

#include "Analyzer/SStatFileData.h"

#include <QDir>
#include <QFile>

#include <charconv>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using Bytes = std::string_view;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

Bytes trimmed(Bytes b)
{
    while (!b.empty() && isSpace(b.front()))
        b.remove_prefix(1);
    while (!b.empty() && isSpace(b.back()))
        b.remove_suffix(1);
    return b;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsNoCase(Bytes a, Bytes b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Whether the text holds "server" in any letter case.
bool containsServer(Bytes b)
{
    static constexpr Bytes needle("server");
    if (b.size() < needle.size())
        return false;
    for (size_t i = 0; i + needle.size() <= b.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && lower(b[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// A whole-text number in the C locale; non-finite values are not numbers.
bool toNumber(Bytes b, double *out)
{
    if (!b.empty() && b.front() == '+') {
        b.remove_prefix(1);
        if (!b.empty() && (b.front() == '+' || b.front() == '-'))
            return false;
    }
    if (b.empty())
        return false;
    double v = 0.0;
    const auto r = std::from_chars(b.data(), b.data() + b.size(), v);
    if (r.ec != std::errc() || r.ptr != b.data() + b.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool toInt(Bytes b, int *out)
{
    if (!b.empty() && b.front() == '+') {
        b.remove_prefix(1);
        if (!b.empty() && (b.front() == '+' || b.front() == '-'))
            return false;
    }
    if (b.empty())
        return false;
    long long v = 0;
    const auto r = std::from_chars(b.data(), b.data() + b.size(), v);
    if (r.ec != std::errc() || r.ptr != b.data() + b.size() || v < INT_MIN || v > INT_MAX)
        return false;
    *out = int(v);
    return true;
}

// Dotted address check: exactly four parts, each integer part in 0..255
// (a part that is not an integer passes).
bool validDottedAddress(Bytes b)
{
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = b.find('.', start);
        const Bytes part = b.substr(start, dot == Bytes::npos ? Bytes::npos : dot - start);
        ++parts;
        int v = 0;
        if (toInt(trimmed(part), &v) && (v < 0 || v > 255))
            return false;
        if (dot == Bytes::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

QString text(Bytes b)
{
    return QString::fromUtf8(b.data(), qsizetype(b.size()));
}

QByteArray logLine(int lineNumber, Bytes line)
{
    // Through QString so that bad bytes reach the log as U+FFFD.
    return "Line Number(" + QByteArray::number(lineNumber) + ")\t:" + text(line).toUtf8() + '\n';
}

// Lets the maps below be searched with a view of the line, without a copy.
struct StatParserBytesHash
{
    using is_transparent = void;
    size_t operator()(Bytes b) const { return std::hash<Bytes>()(b); }
};

const Bytes kMaxConfigured("Max Configured Simulation Time (seconds)");
const Bytes kEndTime("Simulation End Time (seconds)");

} // namespace

struct SStatFileParser::Private
{
    std::function<void(qint64, qint64)> progress;
    const std::atomic_bool *cancel = nullptr;

    SStatFileData *data = nullptr;

    // Per table: the interned series keys and the metric the previous line
    // of the same layer, protocol and metric resolved to.
    struct TableState
    {
        StatTable *table = nullptr;
        QStringList *layers = nullptr;
        std::unordered_map<std::string, qint32, StatParserBytesHash, std::equal_to<>> keyIds;
        std::string keyBytes;
        std::string lastKeyBytes;
        qint32 lastKeyId = -1;
        StatMetric *metric = nullptr;
    };
    TableState nodes;
    TableState addresses;

    // The metrics a layer, protocol and metric text resolved to in each
    // table (the address one made when first needed), under a key that
    // holds the three texts with their lengths.
    struct MetricSlot
    {
        StatMetric *nodes = nullptr;
        StatMetric *addresses = nullptr;
    };
    std::unordered_map<std::string, MetricSlot, StatParserBytesHash, std::equal_to<>> metricSlots;
    std::string metricKey;
    // The previous stored line's key and slot.
    std::string lastMetricKey;
    MetricSlot *slot = nullptr;
    bool haveLast = false;

    QString clientAddress;
    qint32 clientIndex = -1;
    QHash<QString, qint32> clientIds;

    QByteArray lastNodeId;
    QByteArray lastMappedAddress;
    bool haveMappedAddress = false;

    void resetKeys()
    {
        haveLast = false;
        slot = nullptr;
        metricSlots.clear();
        nodes.metric = nullptr;
        addresses.metric = nullptr;
    }

    StatMetric *resolveMetric(TableState &t, const QString &layer, const QString &protocol, const QString &metric)
    {
        // Layer names that differ only in letter case share the form met
        // first in the node table's layer list.
        QString layerKey = layer;
        for (const QString &known : std::as_const(data->layersByNode)) {
            if (known.compare(layer, Qt::CaseInsensitive) == 0) {
                layerKey = known;
                break;
            }
        }
        bool inserted = false;
        StatProtocolMap &protocols = t.table->layers.findOrInsert(layerKey, &inserted);
        if (inserted)
            t.layers->append(layerKey);
        return &protocols.findOrInsert(protocol).findOrInsert(metric);
    }

    qint32 keyId(TableState &t, Bytes owner, Bytes interface)
    {
        std::string &key = t.keyBytes;
        key.assign(owner);
        key += ' ';
        key.append(interface);
        if (t.lastKeyId >= 0 && key == t.lastKeyBytes)
            return t.lastKeyId;
        auto it = t.keyIds.find(Bytes(key));
        qint32 id;
        if (it == t.keyIds.end()) {
            id = qint32(t.table->keyText.size());
            t.table->keyText.append(QString::fromUtf8(key.data(), qsizetype(key.size())));
            t.keyIds.emplace(key, id);
        } else {
            id = it->second;
        }
        t.lastKeyBytes = key;
        t.lastKeyId = id;
        return id;
    }

    static qint32 seriesFor(StatMetric &m, qint32 key)
    {
        // Keys are numbered in order of first appearance, so a key above
        // every key of the metric is a new series; a key equal to the last
        // series' is the common repeat. Only files whose keys come back out
        // of order pay for an index.
        if (key > m.maxKeyId) {
            m.maxKeyId = key;
            m.seriesKeys.append(key);
            const qint32 index = qint32(m.seriesKeys.size() - 1);
            if (!m.seriesIndex.isEmpty())
                m.seriesIndex.insert(key, index);
            return index;
        }
        if (!m.seriesKeys.isEmpty() && m.seriesKeys.last() == key)
            return qint32(m.seriesKeys.size() - 1);
        if (m.seriesIndex.isEmpty()) {
            for (qint32 i = 0; i < m.seriesKeys.size(); ++i)
                m.seriesIndex.insert(m.seriesKeys[i], i);
        }
        const auto it = m.seriesIndex.constFind(key);
        if (it != m.seriesIndex.cend())
            return *it;
        m.seriesKeys.append(key);
        const qint32 index = qint32(m.seriesKeys.size() - 1);
        m.seriesIndex.insert(key, index);
        return index;
    }

    void store(TableState &t, Bytes owner, Bytes interface, double value, quint32 line, bool server)
    {
        StatEntry e;
        e.value = value;
        e.line = line;
        e.client = server ? clientIndex : -1;
        e.series = seriesFor(*t.metric, keyId(t, owner, interface));
        t.metric->entries.append(e);
    }
};

SStatFileParser::SStatFileParser()
    : d(new Private)
{
}

SStatFileParser::~SStatFileParser()
{
    delete d;
}

void SStatFileParser::setProgressCallback(std::function<void(qint64, qint64)> callback)
{
    d->progress = std::move(callback);
}

void SStatFileParser::setCancelFlag(const std::atomic_bool *flag)
{
    d->cancel = flag;
}

QString SStatFileParser::messageFor(Outcome outcome)
{
    switch (outcome) {
    case EmptyFile:
        return QStringLiteral("Could not parse stat file as it is empty! Parsing cannot continue.");
    case NoUsableLine:
        return QStringLiteral("File is not a valid stat file.");
    default:
        return {};
    }
}

QString SStatFileParser::logFolder()
{
    return QDir::toNativeSeparators(QDir::homePath() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data"));
}

QString SStatFileParser::logPathFor(const QString &statPath)
{
    QString base = statPath.mid(statPath.lastIndexOf(QLatin1Char('/')) + 1);
    base.chop(5);
    return logFolder() + QLatin1Char('/') + base + QLatin1String(".pdata");
}

SStatFileParser::Outcome SStatFileParser::parse(SStatFileData *data)
{
    d->data = data;
    if (!data)
        return CannotOpen;
    data->addressNodeMap.clear();
    d->nodes = {};
    d->nodes.table = &data->byNodeTable;
    d->nodes.layers = &data->layersByNode;
    d->addresses = {};
    d->addresses.table = &data->byAddressTable;
    d->addresses.layers = &data->layersByAddress;
    d->resetKeys();
    d->clientAddress.clear();
    d->clientIndex = -1;

    // The log: items 1 to 4 now, the rest as the parse goes.
    QFile log(logPathFor(data->filePath));
    const bool logging = log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray logBuffer = "File parsed:\t" + data->filePath.toUtf8() + "\n\nIncomplete Lines:\n\n";
    const auto flushLog = [&] {
        if (logging)
            log.write(logBuffer);
        logBuffer.clear();
    };

    QFile file(data->filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logBuffer += "\nFile could not be opened!";
        flushLog();
        return CannotOpen;
    }
    const qint64 total = file.size();

    QByteArray buffer(MaxLineBytes + 2, Qt::Uninitialized);
    char *buf = buffer.data();
    QByteArray ignored;
    int lineNumber = 0;
    int incomplete = 0;
    int usable = 0;
    qint64 done = 0;
    qint64 nextReport = 0;
    bool sawAnyByte = false;
    const qint64 reportStep = 1 << 20;

    while (true) {
        const qint64 n = file.readLine(buf, MaxLineBytes + 2);
        if (n <= 0)
            break;
        sawAnyByte = true;
        done += n;
        Bytes raw(buf, size_t(n));
        bool overLong = false;
        if (raw.back() != '\n' && n == MaxLineBytes + 1) {
            // Too long to hold: skip to its line feed and log its start.
            overLong = true;
            char skip[65536];
            while (true) {
                const qint64 m = file.readLine(skip, sizeof skip);
                if (m <= 0)
                    break;
                done += m;
                if (skip[m - 1] == '\n')
                    break;
            }
        }

        if (d->cancel && (lineNumber & 1023) == 0 && d->cancel->load(std::memory_order_relaxed)) {
            flushLog();
            return Cancelled;
        }
        if (d->progress && done >= nextReport) {
            d->progress(done, total);
            nextReport = done + reportStep;
        }

        const Bytes line = trimmed(raw);
        ++lineNumber;
        if (line.empty())
            continue;

        if (overLong) {
            const QString head = text(line.substr(0, 4096)).left(1024);
            logBuffer += "Line Number(" + QByteArray::number(lineNumber) + ")\t:" + head.toUtf8() + "...\n";
            ++incomplete;
            continue;
        }

        // Sections: five commas at least, and an "=" somewhere after them
        // or before (seven parts when cut at every comma and "=").
        size_t commas[5];
        int commaCount = 0;
        bool hasEquals = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == ',') {
                if (commaCount < 5)
                    commas[commaCount] = i;
                ++commaCount;
            } else if (c == '=') {
                hasEquals = true;
            }
        }
        if (commaCount < 5 || !hasEquals) {
            logBuffer += logLine(lineNumber, line);
            ++incomplete;
            if (logBuffer.size() > (1 << 16))
                flushLog();
            continue;
        }

        const auto section = [&](int i) {
            const size_t from = i == 0 ? 0 : commas[i - 1] + 1;
            const size_t to = i < 5 ? commas[i] : line.size();
            return trimmed(line.substr(from, to - from));
        };

        bool rejected = false;
        bool stored = false;
        const Bytes nodeIdBytes = section(0);
        int nodeId = 0;
        const bool nodeIsInt = toInt(nodeIdBytes, &nodeId);
        Bytes address, interface, layer, protocol, metric, value;
        double number = 0.0;
        bool numeric = false;
        bool hostnameLine = false;
        if (!nodeIsInt) {
            rejected = true;
        } else {
            if (d->lastNodeId.size() != qsizetype(nodeIdBytes.size())
                || Bytes(d->lastNodeId.constData(), size_t(d->lastNodeId.size())) != nodeIdBytes) {
                d->lastNodeId = QByteArray(nodeIdBytes.data(), qsizetype(nodeIdBytes.size()));
                data->nodeIds.insert(QString::fromLatin1(d->lastNodeId));
            }
            if (nodeId > data->maxNodeId)
                data->maxNodeId = nodeId;
            if (nodeId < 1)
                rejected = true;

            address = section(1);
            interface = section(2);
            if (interface.empty())
                interface = Bytes("[-1]");
            layer = section(3);
            protocol = section(4);
            const Bytes last = section(5);
            const size_t eq = last.rfind('=');
            if (eq == Bytes::npos) {
                metric = trimmed(last);
            } else {
                metric = trimmed(last.substr(0, eq));
                value = trimmed(last.substr(eq + 1));
            }

            const bool server = containsServer(protocol);
            if (!d->clientAddress.isEmpty() && !server) {
                d->clientAddress.clear();
                d->clientIndex = -1;
            }

            numeric = toNumber(value, &number);
            if (!(numeric && number >= 0)) {
                if (equalsNoCase(metric, "Session Status")) {
                    if (!equalsNoCase(value, "Closed") && !equalsNoCase(value, "Not closed"))
                        rejected = true;
                } else if (equalsNoCase(metric, "Client Address") || equalsNoCase(metric, "Server Address")) {
                    if (value.find('.') != Bytes::npos && !validDottedAddress(value))
                        rejected = true;
                    if (equalsNoCase(metric, "Client Address")) {
                        d->clientAddress = text(value);
                        d->clientIndex = -1;
                    }
                } else {
                    rejected = true;
                }
            }

            if (layer.empty() || protocol.empty() || metric.empty() || value.empty())
                rejected = true;
            if (metric == Bytes("Hostname")) {
                hostnameLine = true;
                data->hostNamesRef().append({text(nodeIdBytes), text(value)});
            }
        }

        const bool rescued = rejected && (line.find(kMaxConfigured) != Bytes::npos || line.find(kEndTime) != Bytes::npos);
        if (!rejected || rescued)
            ++usable;
        else
            ignored += logLine(lineNumber, line);

        if (nodeIsInt && numeric && !hostnameLine) {
            const bool server = containsServer(protocol);
            if (server && d->clientAddress.isEmpty()) {
                d->clientAddress = QStringLiteral("0.0.0.0");
                d->clientIndex = -1;
            }
            if (server && d->clientIndex < 0) {
                auto it = d->clientIds.constFind(d->clientAddress);
                if (it == d->clientIds.cend()) {
                    d->clientIndex = qint32(data->clientAddresses.size());
                    data->clientAddresses.append(d->clientAddress);
                    d->clientIds.insert(d->clientAddress, d->clientIndex);
                } else {
                    d->clientIndex = *it;
                }
            }

            // Lines of a node cycle through a few metrics: the previous
            // line's is tried first, then every text met so far.
            std::string &mk = d->metricKey;
            mk.clear();
            for (const Bytes part : {layer, protocol}) {
                const quint32 length = quint32(part.size());
                mk.append(reinterpret_cast<const char *>(&length), sizeof length);
                mk.append(part);
            }
            mk.append(metric);
            if (!d->haveLast || mk != d->lastMetricKey) {
                d->lastMetricKey = mk;
                d->haveLast = true;
                auto it = d->metricSlots.find(Bytes(mk));
                if (it == d->metricSlots.end()) {
                    const QString layerText = text(layer);
                    const QString protocolText = text(protocol);
                    const QString metricText = text(metric);
                    QStringList &names = data->metricNames.findOrInsert(layerText).findOrInsert(protocolText);
                    if (!names.contains(metricText))
                        names.append(metricText);
                    Private::MetricSlot fresh;
                    if (!address.empty())
                        fresh.addresses = d->resolveMetric(d->addresses, layerText, protocolText, metricText);
                    fresh.nodes = d->resolveMetric(d->nodes, layerText, protocolText, metricText);
                    it = d->metricSlots.emplace(mk, fresh).first;
                }
                d->slot = &it->second;
                d->nodes.metric = d->slot->nodes;
                d->addresses.metric = d->slot->addresses;
            }
            if (!address.empty()) {
                if (!d->addresses.metric) {
                    d->addresses.metric =
                        d->resolveMetric(d->addresses, text(layer), text(protocol), text(metric));
                    d->slot->addresses = d->addresses.metric;
                }
                d->store(d->addresses, address, interface, number, quint32(lineNumber), server);
            }
            d->store(d->nodes, nodeIdBytes, interface, number, quint32(lineNumber), server);

            if (!d->haveMappedAddress || Bytes(d->lastMappedAddress.constData(), size_t(d->lastMappedAddress.size())) != address) {
                const QString addressText = text(address);
                if (!data->addressNodeMap.contains(addressText))
                    data->addressNodeMap.insert(addressText, text(nodeIdBytes));
                d->lastMappedAddress = QByteArray(address.data(), qsizetype(address.size()));
                d->haveMappedAddress = true;
            }
            stored = true;
        }
        Q_UNUSED(stored)
    }

    Outcome outcome = Parsed;
    if (!sawAnyByte) {
        logBuffer += "empty file!\n";
        flushLog();
        return EmptyFile;
    }
    if (usable == 0) {
        outcome = NoUsableLine;
    } else {
        data->setLineCount(lineNumber);
        data->hasHostNames = !data->hostNamesRef().isEmpty();
    }
    // Reader bookkeeping is of no use once the file is read.
    for (StatTable *table : {&data->byNodeTable, &data->byAddressTable}) {
        for (int l = 0; l < table->layers.size(); ++l) {
            StatProtocolMap &protocols = table->layers.at(l);
            for (int p = 0; p < protocols.size(); ++p) {
                StatMetricMap &metrics = protocols.at(p);
                for (int m = 0; m < metrics.size(); ++m) {
                    metrics.at(m).seriesIndex = {};
                    metrics.at(m).entries.squeeze();
                }
            }
        }
    }
    for (Private::TableState *t : {&d->nodes, &d->addresses}) {
        t->keyIds = {};
        t->lastKeyId = -1;
    }
    d->resetKeys();
    d->lastMetricKey.clear();
#if defined(__GLIBC__)
    // The growing value arrays leave freed blocks behind; hand them back so
    // a read costs about what the record holds, not what it once took.
    malloc_trim(0);
#endif

    logBuffer += "\nNumber Of Incomplete Lines:" + QByteArray::number(incomplete) + '\n';
    if (!ignored.isEmpty()) {
        logBuffer += "\n Information: The following stat lines are not used for plotting any graphs and are "
                     "ignored by Analyzer  \n\n\n";
        logBuffer += ignored;
    }
    flushLog();
    if (d->progress)
        d->progress(total, total);
    return outcome;
}
