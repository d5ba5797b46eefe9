#include "Analyzer/SStatFileParser.h"

#include "Analyzer/SStatFileData.h"

#include "Manager/BorvaleManagerApp.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace {

using Bytes = std::string_view;

bool isSpace(char c)
{
    // A blank, or one of '\t', '\n', '\v', '\f', '\r' (9 to 13).
    return c == ' ' || unsigned(c) - 9u <= 4u;
}

[[gnu::always_inline]] inline Bytes trimmed(Bytes b)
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

// The value of a text of 1 to maxDigits decimal digits and nothing else.
[[gnu::always_inline]] inline bool shortDigitRun(Bytes b, size_t maxDigits, quint64 &value)
{
    if (b.empty() || b.size() > maxDigits)
        return false;
    quint64 v = 0;
    for (const char c : b) {
        const unsigned digit = unsigned(c) - unsigned('0');
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// A whole-text number in the C locale; non-finite values are not numbers.
bool toNumber(Bytes b, double *out)
{
    // Most values are plain counts: up to 15 digits convert exactly.
    if (quint64 v; shortDigitRun(b, 15, v)) {
        *out = double(v);
        return true;
    }
    // A text with two dots (an address, the other common value) is no
    // number: it is told without a full conversion.
    if (const size_t dot = b.find('.'); dot != Bytes::npos && b.find('.', dot + 1) != Bytes::npos)
        return false;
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
    // Node ids and address parts are short digit runs: up to nine digits
    // cannot leave the int range.
    if (quint64 v; shortDigitRun(b, 9, v)) {
        *out = int(v);
        return true;
    }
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
    // Digits and dots only, in parts of one to three digits (every client
    // address of a run): one pass. Anything else is cut up below.
    if (b.size() <= 15) {
        int parts = 1;
        int digits = 0;
        unsigned part = 0;
        bool plain = true;
        for (const char c : b) {
            if (c == '.') {
                if (digits == 0 || part > 255) {
                    plain = false;
                    break;
                }
                ++parts;
                digits = 0;
                part = 0;
            } else if (unsigned(c) - unsigned('0') <= 9u && digits < 3) {
                part = part * 10 + (unsigned(c) - unsigned('0'));
                ++digits;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && digits > 0)
            return parts == 4 && part <= 255;
    }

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

// Equality of the short texts a line is made of, without a library call:
// eight bytes a step, the last step overlapping the one before rather than
// going on byte by byte.
[[gnu::always_inline]] inline bool bytesEqual(Bytes a, Bytes b)
{
    if (a.size() != b.size())
        return false;
    const char *x = a.data();
    const char *y = b.data();
    const size_t n = a.size();
    const auto word = [](const char *p) {
        quint64 v;
        std::memcpy(&v, p, 8);
        return v;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (word(x + i) != word(y + i))
                return false;
        }
        return word(x + n - 8) == word(y + n - 8);
    }
    if (n >= 4) {
        quint32 u0, v0, u1, v1;
        std::memcpy(&u0, x, 4);
        std::memcpy(&v0, y, 4);
        std::memcpy(&u1, x + n - 4, 4);
        std::memcpy(&v1, y + n - 4, 4);
        return u0 == v0 && u1 == v1;
    }
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool sameBytes(Bytes a, const std::string &b)
{
    return bytesEqual(a, Bytes(b));
}

// Copies n bytes with no library call: the texts remembered from line to
// line are short, and a call per copy showed in profiles.
[[gnu::always_inline]] inline void copyShort(char *to, const char *from, size_t n)
{
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// A text kept from one line for the next (the previous node id, key prefix,
// address and client address).
class RecentBytes
{
public:
    RecentBytes() = default;
    RecentBytes(const RecentBytes &) = delete;
    RecentBytes &operator=(const RecentBytes &) = delete;

    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    const char *data() const { return m_data; }
    Bytes view() const { return Bytes(m_data, m_size); }
    void clear() { m_size = 0; }
    void assign(Bytes b)
    {
        if (b.size() > m_capacity) {
            m_heap = std::make_unique<char[]>(b.size());
            m_data = m_heap.get();
            m_capacity = b.size();
        }
        copyShort(m_data, b.data(), b.size());
        m_size = b.size();
    }

private:
    char m_inline[64];
    char *m_data = m_inline;
    size_t m_capacity = sizeof m_inline;
    size_t m_size = 0;
    std::unique_ptr<char[]> m_heap;
};

[[gnu::always_inline]] inline bool sameBytes(Bytes a, const RecentBytes &b)
{
    return bytesEqual(a, b.view());
}

const Bytes kMaxConfigured("Max Configured Simulation Time (seconds)");
const Bytes kEndTime("Simulation End Time (seconds)");

} // namespace

struct SStatFileParser::Private
{
    std::function<void(qint64, qint64)> progress;
    const std::atomic_bool *cancel = nullptr;

    SStatFileData *data = nullptr;

    // Per table: the previous line's key, tried before any look-up.
    struct TableState
    {
        StatTable *table = nullptr;
        QStringList *layers = nullptr;
        qint32 lastOwner = -1;
        qint32 lastPort = -1;
        qint32 lastKey = -1;
        // The id of each interface text "[<n>]" met, by n (-1 while not
        // met): a node's interfaces take turns, so the previous line's
        // rarely matches, and these need no hashing.
        static constexpr int NumberedPorts = 1024;
        std::array<qint32, NumberedPorts> numberedPort;
    };
    TableState nodes;
    TableState addresses;

    // What a layer, protocol and metric text resolved to in each table (the
    // address one made when first needed). Lines of a node cycle through a
    // few metrics, so each slot remembers the slot that followed it last:
    // that guess, then the previous line's slot, is tried before the map.
    struct MetricSlot
    {
        std::string layer;
        std::string protocol;
        std::string metric;
        StatMetric *nodes = nullptr;
        StatMetric *addresses = nullptr;
        MetricSlot *next = nullptr;
        bool server = false; // the protocol names a server side

        bool matches(Bytes l, Bytes p, Bytes m) const
        {
            return sameBytes(m, metric) && sameBytes(p, protocol) && sameBytes(l, layer);
        }
    };
    std::unordered_map<std::string, std::unique_ptr<MetricSlot>, StatParserBytesHash, std::equal_to<>> metricSlots;
    std::string metricKey;
    MetricSlot *slot = nullptr;

    // The layer, protocol and metric part of a line as written (from after
    // the interface to the last "="), with what its trimmed fields are: a
    // line whose part has the same bytes as one seen before needs no
    // trimming, comparing or searching of those fields at all. Lines of a
    // node cycle through a few such parts, so each remembers the part that
    // followed it last, tried first.
    struct LinePart
    {
        std::string raw;
        Bytes layer, protocol, metric; // views into raw
        bool server = false; // the protocol names a server side
        bool hostname = false; // the metric is exactly "Hostname"
        // The metrics whose values may be texts, told once per part.
        bool sessionStatus = false;
        bool clientAddress = false;
        bool serverAddress = false;
        // Neither layer, protocol nor metric is empty.
        bool complete = false;
        MetricSlot *slot = nullptr; // once a value of it was stored
        LinePart *next = nullptr;
    };
    // A file of ever new parts stops adding them here past this count.
    static constexpr size_t MaxLineParts = 4096;
    std::unordered_map<std::string, std::unique_ptr<LinePart>, StatParserBytesHash, std::equal_to<>> lineParts;
    LinePart *lastPart = nullptr;

    LinePart *recognise(Bytes raw, const size_t *commas, size_t eqAt)
    {
        LinePart *found = nullptr;
        if (lastPart && lastPart->next && bytesEqual(raw, lastPart->next->raw))
            found = lastPart->next;
        else if (lastPart && bytesEqual(raw, lastPart->raw))
            found = lastPart;
        if (!found) {
            const auto it = lineParts.find(raw);
            if (it != lineParts.end()) {
                found = it->second.get();
            } else if (lineParts.size() < MaxLineParts) {
                auto fresh = std::make_unique<LinePart>();
                fresh->raw.assign(raw);
                // Offsets of the two commas and the "=" within raw.
                const Bytes r(fresh->raw);
                const size_t c3 = commas[3] - commas[2] - 1;
                const size_t c4 = commas[4] - commas[2] - 1;
                fresh->layer = trimmed(r.substr(0, c3));
                fresh->protocol = trimmed(r.substr(c3 + 1, c4 - c3 - 1));
                fresh->metric = trimmed(r.substr(c4 + 1, eqAt - c4 - 1));
                fresh->server = containsServer(fresh->protocol);
                fresh->hostname = fresh->metric == Bytes("Hostname");
                fresh->sessionStatus = equalsNoCase(fresh->metric, "Session Status");
                fresh->clientAddress = equalsNoCase(fresh->metric, "Client Address");
                fresh->serverAddress = equalsNoCase(fresh->metric, "Server Address");
                fresh->complete = !fresh->layer.empty() && !fresh->protocol.empty() && !fresh->metric.empty();
                found = fresh.get();
                lineParts.emplace(std::string(raw), std::move(fresh));
            }
        }
        if (found) {
            if (lastPart)
                lastPart->next = found;
            lastPart = found;
        }
        return found;
    }

    RecentBytes clientAddress;
    qint32 clientIndex = -1;
    StatStringStore clientIds;
    // The node ids met, as written; handed to the record's set once read,
    // as a set of texts grown one node at a time showed in profiles.
    StatStringStore nodeIdTexts;

    RecentBytes lastNodeId;
    int lastNodeValue = 0;
    bool lastNodeIsInt = false;
    bool haveNode = false;
    RecentBytes lastMappedAddress;
    bool haveMappedAddress = false;

    void reset()
    {
        for (TableState *t : {&nodes, &addresses}) {
            t->lastOwner = -1;
            t->lastPort = -1;
            t->lastKey = -1;
            t->numberedPort.fill(-1);
        }
        lineParts.clear();
        lastPart = nullptr;
        metricSlots.clear();
        slot = nullptr;
        clientAddress.clear();
        clientIndex = -1;
        clientIds.clear();
        nodeIdTexts.clear();
        lastNodeId.clear();
        haveNode = false;
        lastMappedAddress.clear();
        haveMappedAddress = false;
        storedPrefix.clear();
        haveStoredPrefix = false;
        fastReady = false;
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

    MetricSlot *slotFor(Bytes layer, Bytes protocol, Bytes metric, bool withAddress)
    {
        MetricSlot *found = nullptr;
        if (slot && slot->next && slot->next->matches(layer, protocol, metric))
            found = slot->next;
        else if (slot && slot->matches(layer, protocol, metric))
            found = slot;
        if (!found) {
            std::string &mk = metricKey;
            mk.clear();
            for (const Bytes part : {layer, protocol}) {
                const quint32 length = quint32(part.size());
                mk.append(reinterpret_cast<const char *>(&length), sizeof length);
                mk.append(part);
            }
            mk.append(metric);
            auto it = metricSlots.find(Bytes(mk));
            if (it == metricSlots.end()) {
                const QString layerText = text(layer);
                const QString protocolText = text(protocol);
                const QString metricText = text(metric);
                QStringList &names = data->metricNames.findOrInsert(layerText).findOrInsert(protocolText);
                if (!names.contains(metricText))
                    names.append(metricText);
                auto fresh = std::make_unique<MetricSlot>();
                fresh->layer = std::string(layer);
                fresh->protocol = std::string(protocol);
                fresh->metric = std::string(metric);
                fresh->server = containsServer(protocol);
                if (withAddress)
                    fresh->addresses = resolveMetric(addresses, layerText, protocolText, metricText);
                fresh->nodes = resolveMetric(nodes, layerText, protocolText, metricText);
                it = metricSlots.emplace(mk, std::move(fresh)).first;
            }
            found = it->second.get();
        }
        return use(found, withAddress, layer, protocol, metric);
    }

    // Takes found as the line's slot, however it was found: the slot before
    // learns it as its follower, so the chain tried first stays that of the
    // lines as read. Inlined: nearly every line of a big file comes here.
    [[gnu::always_inline]] inline MetricSlot *use(MetricSlot *found, bool withAddress, Bytes layer, Bytes protocol,
                                                  Bytes metric)
    {
        if (slot)
            slot->next = found;
        slot = found;
        if (withAddress && !found->addresses) [[unlikely]]
            found->addresses = resolveMetric(addresses, text(layer), text(protocol), text(metric));
        return found;
    }

    // The id of an interface text. "[<n>]" with n written plainly (no sign,
    // no leading zero) names one text per n, so its id is kept by n.
    qint32 portFor(TableState &t, Bytes port)
    {
        StatStringStore &ports = t.table->keys.ports;
        if (port.size() < 3 || port.size() > 6 || port.front() != '[' || port.back() != ']'
            || (port[1] == '0' && port.size() > 3))
            return ports.insert(port);
        quint64 n = 0;
        if (!shortDigitRun(port.substr(1, port.size() - 2), 4, n) || n >= quint64(TableState::NumberedPorts))
            return ports.insert(port);
        qint32 &id = t.numberedPort[size_t(n)];
        if (id < 0)
            id = ports.insert(port);
        return id;
    }

    qint32 keyFor(TableState &t, Bytes owner, Bytes port)
    {
        StatKeys &keys = t.table->keys;
        const bool known = t.lastOwner >= 0 && bytesEqual(keys.owners.bytes(t.lastOwner), owner);
        const qint32 o = known ? t.lastOwner : keys.owners.insert(owner);
        const qint32 p = t.lastPort >= 0 && bytesEqual(keys.ports.bytes(t.lastPort), port) ? t.lastPort
                                                                                          : portFor(t, port);
        if (o != t.lastOwner || p != t.lastPort || t.lastKey < 0) {
            t.lastOwner = o;
            t.lastPort = p;
            t.lastKey = keys.insert(o, p);
        }
        return t.lastKey;
    }

    [[gnu::always_inline]] inline void store(TableState &t, StatMetric *m, Bytes owner, Bytes port, double value,
                                             quint32 line, bool server, bool sameKeys)
    {
        const qint32 key = sameKeys ? t.lastKey : keyFor(t, owner, port);
        m->entries.append(value, line, key);
        pairEntry(m, server);
    }

    // The same for a count under the keys of the line stored last: such a
    // value needs no look at its double, nor the keys a look-up.
    [[gnu::always_inline]] inline void storeWhole(TableState &t, StatMetric *m, quint64 count, quint32 line,
                                                  bool server)
    {
        m->entries.appendWhole(count, line, t.lastKey);
        pairEntry(m, server);
    }

    // A server-side entry remembers the client address it pairs with.
    [[gnu::always_inline]] inline void pairEntry(StatMetric *m, bool server)
    {
        if (server)
            m->clients.append(clientIndex);
    }

    // A client pairing lasts while server lines follow: any other line with
    // a pairing in force ends it.
    [[gnu::always_inline]] inline void endClientPairing(bool serverSide)
    {
        if (!clientAddress.empty() && !serverSide) {
            clientAddress.clear();
            clientIndex = -1;
        }
    }

    // The node, address and interface texts of the last stored line, as
    // written: a line that starts with the same bytes has the same keys in
    // both tables and needs no look-up at all (a node's lines come in runs).
    RecentBytes storedPrefix;
    bool haveStoredPrefix = false;
    bool storedAddressEmpty = true;
    // The line handled last had the keys of the line stored last and a
    // node id of 1 or more: a line with those keys and a known part may
    // then skip the cutting up (see handle).
    bool fastReady = false;

    // Whether a line of this part, with the keys of the line stored last,
    // is stored as it stands once its value is a number. The one caller has
    // made sure already that the part is complete and not a host name's, so
    // only the slots are asked about here.
    bool storesAsItStands(const LinePart *part) const
    {
        return part->slot && (storedAddressEmpty || part->slot->addresses);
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
    // An empty name gives the per-user folder with a closing "/" (the
    // folder made when missing, no file).
    return QDir::toNativeSeparators(BorvaleManagerApp::userFilePath(QString()) + QLatin1String("Analyzer_data"));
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
    d->nodes.table = &data->byNodeTable;
    d->nodes.layers = &data->layersByNode;
    d->addresses.table = &data->byAddressTable;
    d->addresses.layers = &data->layersByAddress;
    d->reset();

    // The log's heading now, the rest as the parse goes.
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

    QByteArray ignored;
    int lineNumber = 0;
    int incomplete = 0;
    int usable = 0;
    bool cancelled = false;

    // One line, without its line feed; overLong when it ran past the limit
    // (raw then holds its first bytes only).
    qint64 lineEnd = 0; // file offset past the line handled
    qint64 nextReport = 0;
    const qint64 reportStep = 1 << 20;
    // A server-side value pairs with the client address in force ("0.0.0.0"
    // when none), by its index among the client addresses.
    const auto pairClient = [&] {
        if (d->clientAddress.empty()) {
            d->clientAddress.assign(Bytes("0.0.0.0"));
            d->clientIndex = -1;
        }
        if (d->clientIndex < 0) {
            bool inserted = false;
            d->clientIndex = d->clientIds.insert(d->clientAddress.view(), &inserted);
            if (inserted)
                data->clientAddresses.append(QString::fromUtf8(d->clientAddress.data(), qsizetype(d->clientAddress.size())));
        }
    };

    // A value line's number into both tables, its server side paired with
    // the client address in force; the keys are the last line's when
    // sameKeys, else made from the node id, address and interface texts.
    const auto storeValue = [&](Private::MetricSlot *slot, double number, Bytes nodeIdBytes, Bytes address, Bytes port,
                                bool sameKeys, bool addressEmpty) {
        const bool server = slot->server;
        if (server)
            pairClient();
        if (!addressEmpty)
            d->store(d->addresses, slot->addresses, address, port, number, quint32(lineNumber), server, sameKeys);
        d->store(d->nodes, slot->nodes, nodeIdBytes, port, number, quint32(lineNumber), server, sameKeys);
    };

    const auto handle = [&](Bytes raw, bool overLong) {
        if (d->cancel && (lineNumber & 1023) == 0 && d->cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return;
        }
        if (d->progress && lineEnd >= nextReport) {
            d->progress(lineEnd, total);
            nextReport = lineEnd + reportStep;
        }
        const Bytes line = trimmed(raw);
        ++lineNumber;
        if (line.empty())
            return;

        if (overLong) {
            const QString head = text(line.substr(0, 4096)).left(1024);
            logBuffer += "Line Number(" + QByteArray::number(lineNumber) + ")\t:" + head.toUtf8() + "...\n";
            ++incomplete;
            return;
        }

        // Nearly every line of a big file has the node, address and
        // interface of the line stored before it, the layer, protocol and
        // metric part that followed that line's part last time, and a count
        // for its value. Such a line is known from two comparisons: cutting
        // it up would find the very sections, keys and slot of the lines
        // before, so it is stored straight away, with the same effects.
        if (d->fastReady) {
            const Bytes prefix = d->storedPrefix.view();
            Private::LinePart *guess = d->lastPart ? d->lastPart->next : nullptr;
            const size_t from = prefix.size() + 1;
            const size_t eqAt = from + (guess ? guess->raw.size() : 0);
            // Views made by hand: the compiler leaves substr() calls here.
            if (guess && guess->complete && !guess->hostname && line.size() > eqAt && line[prefix.size()] == ','
                && line[eqAt] == '=' && bytesEqual(Bytes(line.data(), prefix.size()), prefix)
                && bytesEqual(Bytes(line.data() + from, guess->raw.size()), Bytes(guess->raw))) {
                const Bytes value = trimmed(Bytes(line.data() + eqAt + 1, line.size() - eqAt - 1));
                // Digits only: no further "=" that the value would be cut at.
                quint64 count = 0;
                if (d->storesAsItStands(guess) && shortDigitRun(value, 15, count)) {
                    ++usable;
                    d->lastPart = guess;
                    d->endClientPairing(guess->server);
                    // The steps of the cut-up path below (use(), then
                    // storeValue()), with the keys of the line stored last
                    // and the address slot known to be there already.
                    const bool withAddress = !d->storedAddressEmpty;
                    Private::MetricSlot *slot =
                        d->use(guess->slot, withAddress, guess->layer, guess->protocol, guess->metric);
                    const bool server = slot->server;
                    if (server)
                        pairClient();
                    const quint32 at = quint32(lineNumber);
                    if (withAddress)
                        d->storeWhole(d->addresses, slot->addresses, count, at, server);
                    d->storeWhole(d->nodes, slot->nodes, count, at, server);
                    return;
                }
                // The client address of the server lines to come: a dotted
                // address (two dots: no number) and no further "=". It is
                // taken as it stands, and the line is not stored.
                const size_t dot = value.find('.');
                if (guess->clientAddress && dot != Bytes::npos && value.find('.', dot + 1) != Bytes::npos
                    && value.find('=') == Bytes::npos && validDottedAddress(value)) {
                    ++usable;
                    d->lastPart = guess;
                    d->clientAddress.assign(value);
                    d->clientIndex = -1;
                    return;
                }
            }
        }
        d->fastReady = false;

        // Sections: five commas at least, and an "=" somewhere after them
        // or before (seven parts when cut at every comma and "=").
        size_t commas[5];
        int commaCount = 0;
        for (size_t i = 0; i < line.size() && commaCount < 5; ++i) {
            if (line[i] == ',')
                commas[commaCount++] = i;
        }
        // The value is cut at the last "=" of the last section; any "="
        // before it only makes the line complete.
        const Bytes tail = commaCount == 5 ? line.substr(commas[4] + 1) : Bytes();
        const size_t eq = tail.rfind('=');
        const bool hasEquals = eq != Bytes::npos
                               || (commaCount == 5 && std::memchr(line.data(), '=', commas[4]) != nullptr);
        if (commaCount < 5 || !hasEquals) {
            logBuffer += logLine(lineNumber, line);
            ++incomplete;
            if (logBuffer.size() > (1 << 16))
                flushLog();
            return;
        }

        const auto section = [&](int i) {
            const size_t from = i == 0 ? 0 : commas[i - 1] + 1;
            return trimmed(line.substr(from, commas[i] - from));
        };

        bool rejected = false;
        const Bytes nodeIdBytes = section(0);
        // Lines of one node come together: its id is read once.
        const bool sameNode = d->haveNode && sameBytes(nodeIdBytes, d->lastNodeId);
        int nodeId = d->lastNodeValue;
        const bool nodeIsInt = sameNode ? d->lastNodeIsInt : toInt(nodeIdBytes, &nodeId);
        if (!sameNode) {
            d->lastNodeId.assign(nodeIdBytes);
            d->lastNodeValue = nodeId;
            d->lastNodeIsInt = nodeIsInt;
            d->haveNode = true;
        }
        Bytes address, port, layer, protocol, metric, value;
        double number = 0.0;
        bool numeric = false;
        bool hostnameLine = false;
        bool sameKeys = false;
        bool addressEmpty = true;
        bool serverSide = false;
        Private::LinePart *part = nullptr;
        if (!nodeIsInt) {
            rejected = true;
        } else {
            if (!sameNode)
                d->nodeIdTexts.insert(nodeIdBytes);
            if (nodeId > data->maxNodeId)
                data->maxNodeId = nodeId;
            if (nodeId < 1)
                rejected = true;

            sameKeys = d->haveStoredPrefix && sameBytes(line.substr(0, commas[2]), d->storedPrefix);
            // A line with the keys of the last stored line has its address
            // and interface from there: they are only read for new keys.
            if (sameKeys) {
                addressEmpty = d->storedAddressEmpty;
            } else {
                address = section(1);
                addressEmpty = address.empty();
                port = section(2);
                if (port.empty())
                    port = Bytes("[-1]");
            }
            if (eq != Bytes::npos) {
                const size_t from = commas[2] + 1;
                const size_t eqAt = commas[4] + 1 + eq;
                part = d->recognise(line.substr(from, eqAt - from), commas, eqAt - from);
            }
            if (part) {
                layer = part->layer;
                protocol = part->protocol;
                metric = part->metric;
                value = trimmed(tail.substr(eq + 1));
                serverSide = part->server;
            } else {
                layer = section(3);
                protocol = section(4);
                if (eq == Bytes::npos) {
                    metric = trimmed(tail);
                } else {
                    metric = trimmed(tail.substr(0, eq));
                    value = trimmed(tail.substr(eq + 1));
                }
                serverSide = containsServer(protocol);
            }

            // The side of a stored line comes with its metric slot below.
            d->endClientPairing(serverSide);

            numeric = toNumber(value, &number);
            if (!(numeric && number >= 0)) {
                const bool clientAddressLine = part ? part->clientAddress : equalsNoCase(metric, "Client Address");
                if (part ? part->sessionStatus : equalsNoCase(metric, "Session Status")) {
                    if (!equalsNoCase(value, "Closed") && !equalsNoCase(value, "Not closed"))
                        rejected = true;
                } else if (clientAddressLine || (part ? part->serverAddress : equalsNoCase(metric, "Server Address"))) {
                    if (value.find('.') != Bytes::npos && !validDottedAddress(value))
                        rejected = true;
                    if (clientAddressLine) {
                        d->clientAddress.assign(value);
                        d->clientIndex = -1;
                    }
                } else {
                    rejected = true;
                }
            }

            if (layer.empty() || protocol.empty() || metric.empty() || value.empty())
                rejected = true;
            if (part ? part->hostname : metric == Bytes("Hostname")) {
                hostnameLine = true;
                data->hostNamesRef().append({text(nodeIdBytes), text(value)});
            }
        }

        const bool rescued = rejected && (line.find(kMaxConfigured) != Bytes::npos || line.find(kEndTime) != Bytes::npos);
        if (!rejected || rescued)
            ++usable;
        else
            ignored += logLine(lineNumber, line);

        if (!(nodeIsInt && numeric && !hostnameLine)) {
            // A line that only sets the client (or is otherwise not stored)
            // with the keys of the line stored last leaves the next one as
            // if it followed that line.
            d->fastReady = sameKeys && nodeId >= 1;
            return;
        }

        Private::MetricSlot *slot;
        if (part && part->slot) {
            slot = d->use(part->slot, !addressEmpty, layer, protocol, metric);
        } else {
            slot = d->slotFor(layer, protocol, metric, !addressEmpty);
            if (part)
                part->slot = slot;
        }
        storeValue(slot, number, nodeIdBytes, address, port, sameKeys, addressEmpty);
        d->fastReady = nodeId >= 1;
        if (!sameKeys) {
            d->storedPrefix.assign(line.substr(0, commas[2]));
            d->haveStoredPrefix = true;
            d->storedAddressEmpty = addressEmpty;
        }

        if (!sameKeys && (!d->haveMappedAddress || !sameBytes(address, d->lastMappedAddress))) {
            if (address.empty())
                data->addressNodeMap.mapEmptyAddress(nodeIdBytes);
            else
                data->addressNodeMap.mapAddress(d->addresses.lastOwner, nodeIdBytes);
            d->lastMappedAddress.assign(address);
            d->haveMappedAddress = true;
        }
    };

    // The file is read in large blocks and cut at line feeds in place. The
    // next block is read on a helper thread into a second buffer while the
    // lines of this one are handled (the copy out of the system's cache
    // then costs the reader no time); a line cut by a block's end is put
    // in front of the next block, in the room kept there for it.
    // A file of one block or less is read with no helper: there is
    // nothing to overlap, and a thread would cost more than the read.
    // Both blocks are written in full once the file is over two blocks
    // long, so for a file of some megabytes blocks of the big files' size
    // would take nearly its size again on top of the record: a file under
    // SmallFileBytes is read in small blocks.
    static constexpr qint64 SmallReadBytes = qint64(1) << 20;
    static constexpr qint64 SmallFileBytes = qint64(64) << 20;
    static constexpr qint64 BigReadBytes = qint64(4) << 20;
    const qint64 smallestBlock = total < SmallFileBytes ? SmallReadBytes : BigReadBytes;
    // A big file is read in bigger blocks (a sixty-fourth of it, up to
    // MaxReadBytes): a read that the busy system starts late then still
    // lands before its block is needed, and fewer helpers are started.
    static constexpr qint64 MaxReadBytes = qint64(16) << 20;
    const qint64 readBytes = std::clamp<qint64>(total + 1, qint64(64) << 10,
                                                std::clamp<qint64>(total / 64, smallestBlock, MaxReadBytes));
    const std::launch readPolicy = total > readBytes ? std::launch::async : std::launch::deferred;
    // A line carried over is never longer than MaxLineBytes: a longer one
    // is handled as incomplete before the next block is taken.
    static constexpr qint64 CarryRoom = MaxLineBytes + 1;
    // Left unset: a small file touches only the pages it is read into.
    std::unique_ptr<char[]> blocks[2] = {std::unique_ptr<char[]>(new char[size_t(CarryRoom + readBytes)]),
                                         std::unique_ptr<char[]>(new char[size_t(CarryRoom + readBytes)])};
    int current = 0; // the block buf lies in
    char *buf = blocks[current].get() + CarryRoom;
    // The read running for the other block, if any. Declared after the
    // file and blocks: it is waited for when destroyed, so it never
    // outlives them.
    std::future<qint64> nextRead;
    // Nothing in the loop below may touch file while a read is running.
    const auto readAhead = [&] {
        char *into = blocks[1 - current].get() + CarryRoom;
        const auto read = [&file, into, readBytes] { return file.read(into, readBytes); };
        try {
            nextRead = std::async(readPolicy, read);
        } catch (const std::system_error &) {
            // No thread to be had: the block is read when it is needed.
            nextRead = std::async(std::launch::deferred, read);
        }
    };
    readAhead();
    qint64 filled = 0; // bytes in buf
    qint64 pos = 0; // start of the unread part of buf
    qint64 consumed = 0; // file bytes before buf
    bool atEnd = false;
    bool sawAnyByte = false;
    bool skipping = false; // inside an over-long line, looking for its end

    // Once a part of a big file is read, the key tables are given room for
    // what the whole file will likely hold: growing them step by step would
    // copy them and touch fresh pages again at every step. Arrays only take
    // address space for room they never use; the hash tables are sized to
    // the estimate itself.
    static constexpr qint64 ReserveFrom = qint64(64) << 20;
    bool reserved = false;
    const auto forEachMetric = [&](auto &&f) {
        for (StatTable *table : {&data->byNodeTable, &data->byAddressTable}) {
            for (int l = 0; l < table->layers.size(); ++l) {
                StatProtocolMap &protocols = table->layers.at(l);
                for (int p = 0; p < protocols.size(); ++p) {
                    StatMetricMap &metrics = protocols.at(p);
                    for (int m = 0; m < metrics.size(); ++m)
                        f(metrics.at(m));
                }
            }
        }
    };
    const auto reserveFor = [&](double scale) {
        const auto grown = [&](size_t n, double extra) { return size_t(double(n) * scale * extra) + 16; };
        for (Private::TableState *t : {&d->nodes, &d->addresses}) {
            StatKeys &keys = t->table->keys;
            keys.owners.reserve(grown(size_t(keys.owners.size()), 1.1), grown(keys.owners.byteSize(), 1.25));
            keys.reserve(grown(size_t(keys.size()), 1.25), grown(size_t(keys.owners.size()), 1.25));
        }
        data->addressNodeMap.reserve(grown(size_t(d->addresses.table->keys.owners.size()), 1.25));
        // The value lists take most of the memory: sized once here, they
        // are filled in place to the end.
        forEachMetric([&](StatMetric &metric) {
            metric.entries.reserve(qsizetype(grown(size_t(metric.entries.size()), 1.1)));
            if (!metric.clients.isEmpty())
                metric.clients.reserve(qsizetype(grown(size_t(metric.clients.size()), 1.1)));
        });
    };

    while (!cancelled) {
        const char *nl = static_cast<const char *>(std::memchr(buf + pos, '\n', size_t(filled - pos)));
        if (skipping) {
            if (nl) {
                pos = nl - buf + 1;
                skipping = false;
                continue;
            }
            pos = filled;
        } else if (nl) {
            const qint64 end = nl - buf;
            lineEnd = consumed + end + 1;
            if (end - pos > MaxLineBytes)
                handle(Bytes(buf + pos, size_t(MaxLineBytes + 1)), true);
            else
                handle(Bytes(buf + pos, size_t(end - pos)), false);
            pos = end + 1;
            continue;
        } else if (filled - pos > MaxLineBytes) {
            // Too long to hold: log its start and skip to its line feed.
            lineEnd = consumed + filled;
            handle(Bytes(buf + pos, size_t(MaxLineBytes + 1)), true);
            pos = filled;
            skipping = true;
        } else if (atEnd) {
            // A last line without a line feed.
            lineEnd = consumed + filled;
            if (filled > pos)
                handle(Bytes(buf + pos, size_t(filled - pos)), false);
            break;
        }

        // Next block: the unfinished line goes in front of it. No line feed
        // is left after pos here.
        const qint64 n = nextRead.valid() ? nextRead.get() : 0;
        const qint64 keep = filled - pos;
        char *next = blocks[1 - current].get() + CarryRoom;
        if (keep > 0)
            std::memcpy(next - keep, buf + pos, size_t(keep));
        consumed += pos;
        current = 1 - current;
        buf = next - keep;
        filled = keep;
        pos = 0;
        if (!reserved && total >= ReserveFrom && consumed >= total / 32) {
            reserveFor(double(total) / double(consumed));
            reserved = true;
        }
        if (n <= 0) {
            atEnd = true;
            if (skipping)
                break;
        } else {
            sawAnyByte = true;
            filled += n;
            readAhead();
        }
    }
    if (cancelled) {
        flushLog();
        return Cancelled;
    }
    data->nodeIds.reserve(d->nodeIdTexts.size());
    for (qint32 id = 0; id < d->nodeIdTexts.size(); ++id) {
        const Bytes bytes = d->nodeIdTexts.bytes(id);
        data->nodeIds.insert(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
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
    forEachMetric([](StatMetric &metric) {
        metric.entries.squeeze();
        statShrinkSmall(metric.clients);
    });
    for (StatTable *table : {&data->byNodeTable, &data->byAddressTable})
        table->keys.squeeze();
    data->addressNodeMap.squeeze();
    if (outcome == Parsed)
        data->indexHostNames();
    d->reset();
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
