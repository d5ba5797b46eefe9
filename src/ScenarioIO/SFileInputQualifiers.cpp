/*
 * Turns the qualifier text of a configuration entry into a list of node ids, networks or interface
 * addresses, and tells which of the three it is. parseQualifiers is the entry: it trims the text,
 * looks it up in m_qualifierCache and otherwise sorts it by the characters it contains. Plain
 * numbers go to calcNumberOfNodes; text in a network form goes to readNetworkQualifier, and
 * whatever that refuses goes on to analyseInterfaceQualifier. The latter expands the text with
 * findAllInterfaces and compares the networks of the items through m_addressMap. A cached result
 * therefore reflects the address map as it was when the text was first analysed.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Elements/SModVariableEntry.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstring>

namespace {

// The address parsers report their own syntax messages; while a qualifier is
// only being classified a refused token is an answer, not a fault.
class SFileQualifierQuietLog
{
public:
    // Swaps in a sink that drops messages and keeps the former one for the destructor, so early
    // returns and exceptions restore it as well. Guards may nest, as each puts back what it found.
    SFileQualifierQuietLog()
        : m_previous(ConfigLog::setSink([](const QString &, bool) {}))
    {
    }
    ~SFileQualifierQuietLog() { ConfigLog::setSink(std::move(m_previous)); }
    // A copy would put the former sink back a second time, possibly over one set in between.
    SFileQualifierQuietLog(const SFileQualifierQuietLog &) = delete;
    SFileQualifierQuietLog &operator=(const SFileQualifierQuietLog &) = delete;

private:
    ConfigLog::Sink m_previous;
};

// The highest byte comes first: 0x0A000001 becomes 10.0.0.1.
QString sfileQualifierIpv4Text(uint32_t address)
{
    return QString::asprintf("%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                             (address >> 8) & 0xFFu, address & 0xFFu);
}

QString sfileQualifierIpv6Text(const unsigned char *address)
{
    char text[64] = {};
    IO_ConvertIpv6AddressToString(address, text, false);
    return QString::fromLatin1(text);
}

void sfileQualifierRangeTooLarge(const QString &text)
{
    SFileInputHandler::writeToErrorLog(QStringLiteral("Error: Range too large in qualifier '%1'.").arg(text));
}

// Reads an IPv4 address text without letting a refusal escape.
bool sfileQualifierReadIpv4(const QByteArray &text, uint32_t *address, int *hostBits, bool *isNodeId)
{
    // A refusal can come as a false result or as an exception; callers see false for both.
    try {
        return IO_ReadIpv4Text(text.constData(), address, hostBits, isNodeId);
    } catch (const SFileIOException &) {
        return false;
    }
}

// The address must have room for 16 bytes, which are cleared before parsing. Only an exception
// counts as a refusal here.
bool sfileQualifierReadIpv6(const QByteArray &text, unsigned char *address)
{
    std::memset(address, 0, 16);
    try {
        IO_ParseIpv6AddressOnly(text.constData(), address);
    } catch (const SFileIOException &) {
        return false;
    }
    return true;
}

} // namespace

// Appends the node ids named in the text to ids and leaves the text empty. "3 thru 6, 9" gives 3,
// then 4 to 6 because next is 4 when "thru" is met, then 9.
void SFileInputHandler::calcNumberOfNodes(QString &text, QList<int> &ids)
{
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    const QString original = text;
    text.clear();
    // The id at which a "thru" starts, one past the last id added. It begins at 0, so "thru 2"
    // gives 0, 1 and 2.
    qint64 next = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (piece == QLatin1String(","))
            continue;
        if (piece == QLatin1String("thru")) {
            // "thru" as the last piece has no end: nothing is added.
            if (i + 1 >= pieces.size())
                break;
            const qint64 end = pieces.at(++i).toLongLong();
            // The size is checked before anything is added, so a range is taken whole or not at
            // all. Its end piece is already consumed, and the loop goes on behind it.
            if (end - next + 1 > MaxQualifierRange) {
                sfileQualifierRangeTooLarge(original);
                continue;
            }
            for (qint64 v = next; v <= end; ++v)
                ids.append(int(v));
            // A reversed range such as "5 thru 3" adds nothing and leaves next at 6. After a
            // filled one, next moves on, so "1 thru 3 thru 5" gives 1 to 5 without repeats.
            if (end >= next)
                next = end + 1;
            continue;
        }
        bool ok = false;
        // A piece that is not an int counts as id 0, and a "thru" after it then starts at 1.
        int id = piece.toInt(&ok);
        if (!ok)
            id = 0;
        ids.append(id);
        next = qint64(id) + 1;
    }
}

// Replaces items with the addresses named in the qualifier. A range is read from the first "thru"
// and the pieces on either side of it; without one, each piece becomes one item. An empty result
// means that no range could be read or that there were no pieces.
void SFileInputHandler::findAllInterfaces(const QString &qualifier, QStringList &items)
{
    items.clear();
    const QStringList pieces = qualifier.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (qualifier.contains(QLatin1String("thru"))) {
        const qsizetype at = pieces.indexOf(QStringLiteral("thru"));
        // "thru" glued to another piece, first, or last: no range can be read.
        if (at <= 0 || at + 1 >= pieces.size())
            return;
        const QByteArray start = pieces.at(at - 1).toLatin1();
        const QByteArray end = pieces.at(at + 1).toLatin1();
        if (qualifier.contains(QLatin1Char('.'))) {
            uint32_t first = 0, last = 0;
            int firstBits = 0, lastBits = 0;
            bool okFirst = false, okLast = false;
            {
                // The guard ends with this block, before the error below is written, so that
                // message is not sent while the parsers are muted.
                SFileQualifierQuietLog quiet;
                bool isNodeId = false;
                okFirst = sfileQualifierReadIpv4(start, &first, &firstBits, &isNodeId);
                okLast = sfileQualifierReadIpv4(end, &last, &lastBits, &isNodeId);
            }
            if (!okFirst || !okLast || firstBits != lastBits) {
                writeToErrorLog(QStringLiteral("Error: Interfaces not defined properly."), true);
                return;
            }
            // Signed 64-bit arithmetic keeps a reversed range from wrapping to a huge size: it
            // comes out as zero or less, passes, and the loop below adds nothing.
            if (qint64(last) - qint64(first) + 1 > MaxQualifierRange) {
                sfileQualifierRangeTooLarge(qualifier);
                return;
            }
            // 64-bit counter: 255.255.255.255 ends the range.
            for (quint64 a = first; a <= quint64(last); ++a)
                items.append(sfileQualifierIpv4Text(uint32_t(a)));
            return;
        }
        if (qualifier.contains(QLatin1Char(':'))) {
            unsigned char first[16], last[16];
            if (!sfileQualifierReadIpv6(start, first) || !sfileQualifierReadIpv6(end, last))
                return;
            unsigned char address[16];
            std::memcpy(address, first, 16);
            // Only the last byte counts up, the other 15 come from the start address, so at most
            // 256 items arise. The counter is an int because an unsigned char could never exceed
            // 255 and end the loop.
            for (int b = first[15]; b <= int(last[15]); ++b) {
                address[15] = static_cast<unsigned char>(b);
                items.append(sfileQualifierIpv6Text(address));
            }
        }
        return;
    }
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1Char('.')) && !piece.contains(QLatin1Char(':'))) {
            QString completed = piece;
            while (completed.count(QLatin1Char('.')) < 3)
                completed.prepend(QStringLiteral("0."));
            items.append(completed);
        } else {
            items.append(piece);
        }
    }
}

// Appends to out without clearing it, in the order of entries. Null entries are skipped, and the
// pointers stay shared with the source list.
void SFileInputHandler::paramsWithParticularKey(const QList<SModVariableEntry *> &entries,
                                                QList<SModVariableEntry *> &out, const QString &key)
{
    for (SModVariableEntry *entry : entries) {
        if (entry && entry->keyword == key)
            out.append(entry);
    }
}

// True means that no token spoke against a network list; false sends the whole text to the
// interface analysis. Items may be partly filled by then, so the caller passes a scratch list.
bool SFileInputHandler::readNetworkQualifier(const QString &text, QStringList &items) const
{
    SFileQualifierQuietLog quiet;
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        const QByteArray bytes = token.toLatin1();
        switch (AddressMap_GetAddressStringType(bytes.constData())) {
        case AddressIpv4: {
            uint32_t address = 0;
            int hostBits = 0;
            // Only a token that starts with N is tried as a subnet. Any other IPv4 token, or one
            // that fails here, must be a node id, so a plain interface address refuses the whole
            // text.
            if (token.startsWith(QLatin1Char('N'))
                && AddressMap_ParseSubnetString(bytes.constData(), &address, &hostBits)) {
                items.append(sfileQualifierIpv4Text(address));
                break;
            }
            bool isNodeId = false;
            if (!sfileQualifierReadIpv4(bytes, &address, &hostBits, &isNodeId) || !isNodeId)
                return false;
            // A node id among networks names no network: no item.
            break;
        }
        case AddressIpv6: {
            unsigned char network[16] = {};
            int prefixLength = 0;
            if (token.contains(QLatin1String("SLA"), Qt::CaseInsensitive)) {
                uint32_t tla = 0, nla = 0, sla = 0;
                try {
                    IO_ParseIpv6NetworkAddress(bytes.constData(), &tla, &nla, &sla);
                } catch (const SFileIOException &) {
                    return false;
                }
                if (!AddressMap_MakeSlaAddress(tla, nla, sla, &prefixLength, network))
                    return false;
                items.append(sfileQualifierIpv6Text(network));
                break;
            }
            try {
                IO_ParseNetworkAddress(bytes.constData(), network, &prefixLength);
            } catch (const SFileIOException &) {
                return false;
            }
            items.append(sfileQualifierIpv6Text(network));
            break;
        }
        case AddressAtm:
            if (token.contains(QLatin1Char(':')))
                return false;
            items.append(token);
            break;
        // Tokens of other kinds are passed over, so a true answer can come with an empty list.
        default:
            break;
        }
    }
    return true;
}

// Starts from an interface list on one network and changes that verdict only on evidence: an item
// on another network clears sameNetwork, and a list as long as its network's host count becomes
// that network. With no items the starting verdict stands.
int SFileInputHandler::analyseInterfaceQualifier(const QString &text, ParsedQualifier &parsed) const
{
    findAllInterfaces(text, parsed.items);
    parsed.fromInterfaceList = true;
    parsed.sameNetwork = true;
    parsed.kind = QualifierInterfaceList;
    if (parsed.items.isEmpty())
        return parsed.kind;

    SFileQualifierQuietLog quiet;
    auto networkOfIpv4 = [this](const QString &item, uint32_t *network) {
        uint32_t address = 0;
        int hostBits = 0;
        bool isNodeId = false;
        if (!sfileQualifierReadIpv4(item.toLatin1(), &address, &hostBits, &isNodeId))
            return false;
        *network = AddressMap_GetNetworkOfIpv4Address(&m_addressMap, address);
        return true;
    };
    auto networkOfIpv6 = [this](const QString &item, unsigned char *network) {
        unsigned char address[16];
        if (!sfileQualifierReadIpv6(item.toLatin1(), address))
            return false;
        return AddressMap_LookupIpv6Entry(&m_addressMap, address, network);
    };

    const QString &first = parsed.items.first();
    const int firstType = AddressMap_GetAddressStringType(first.toLatin1().constData());
    QString atmReference;
    // This value stands for "no known network" in the comparisons below; as networkText it reads
    // 255.255.255.255.
    uint32_t v4Reference = 0xFFFFFFFFu;
    unsigned char v6Reference[16] = {};
    bool v6ReferenceKnown = false;
    bool ipv4Seen = false, ipv6Seen = false;
    if (firstType == AddressAtm) {
        // The part before the first colon is what later ATM items are compared with. A single ATM
        // item has nothing to match and stays an interface list.
        atmReference = first.section(QLatin1Char(':'), 0, 0);
        if (parsed.items.size() == 1)
            return parsed.kind;
    } else if (firstType == AddressIpv6) {
        ipv6Seen = true;
        v6ReferenceKnown = networkOfIpv6(first, v6Reference);
        parsed.networkText = sfileQualifierIpv6Text(v6Reference);
    } else {
        // Everything that is neither ATM nor IPv6 is handled as IPv4, also text of an unrecognised
        // type.
        ipv4Seen = true;
        if (!networkOfIpv4(first, &v4Reference))
            v4Reference = 0xFFFFFFFFu;
        parsed.networkText = sfileQualifierIpv4Text(v4Reference);
    }

    for (qsizetype i = 1; i < parsed.items.size(); ++i) {
        const QString &item = parsed.items.at(i);
        const int type = AddressMap_GetAddressStringType(item.toLatin1().constData());
        if (type == AddressAtm) {
            // One later item with the same leading part is enough for a network list; the items
            // are kept as written.
            if (!atmReference.isEmpty() && item.section(QLatin1Char(':'), 0, 0) == atmReference) {
                parsed.kind = QualifierNetworkList;
                return parsed.kind;
            }
            continue;
        }
        if (type == AddressIpv6) {
            ipv6Seen = true;
            unsigned char network[16];
            // An item without a known network proves nothing and is skipped. One with a known
            // network differs if the first item's network is unknown.
            if (!networkOfIpv6(item, network))
                continue;
            if (!v6ReferenceKnown || std::memcmp(network, v6Reference, 16) != 0) {
                parsed.sameNetwork = false;
                return parsed.kind;
            }
            continue;
        }
        ipv4Seen = true;
        uint32_t network = 0xFFFFFFFFu;
        if (!networkOfIpv4(item, &network) || network == 0xFFFFFFFFu)
            continue;
        if (network != v4Reference) {
            parsed.sameNetwork = false;
            return parsed.kind;
        }
    }

    // The test is by count: three items on a network with three hosts are replaced by the single
    // network address. Skipped items count too.
    const qsizetype count = parsed.items.size();
    if (ipv6Seen && v6ReferenceKnown && AddressMap_GetIpv6NetworkHostCount(&m_addressMap, v6Reference) == count) {
        parsed.items = QStringList{sfileQualifierIpv6Text(v6Reference)};
        parsed.kind = QualifierNetworkList;
    } else if (ipv4Seen && v4Reference != 0xFFFFFFFFu
               && AddressMap_GetIpv4NetworkHostCount(&m_addressMap, v4Reference) == count) {
        parsed.items = QStringList{sfileQualifierIpv4Text(v4Reference)};
        parsed.kind = QualifierNetworkList;
    }
    return parsed.kind;
}

// Appends to items and returns the kind. The optional sameNetwork and networkText are written only
// when the interface analysis ran, so callers must preset them. A null qualifier gives an empty
// node list and touches no output.
int SFileInputHandler::parseQualifiers(char *qualifier, QStringList &items, bool *sameNetwork,
                                       QString *networkText)
{
    if (!qualifier)
        return QualifierNodeList;
    // Trimming changes the caller's buffer and comes before the lookup, so the cache key is the
    // trimmed text.
    IO_TrimLeft(qualifier);
    IO_TrimRight(qualifier);
    const QString text = QString::fromLatin1(qualifier);

    // Shared by the cached and the fresh path, so both fill the outputs alike.
    auto answer = [&](const ParsedQualifier &parsed) {
        items += parsed.items;
        if (parsed.fromInterfaceList) {
            if (sameNetwork)
                *sameNetwork = parsed.sameNetwork;
            if (networkText)
                *networkText = parsed.networkText;
        }
        return parsed.kind;
    };
    const auto cached = m_qualifierCache.constFind(text);
    if (cached != m_qualifierCache.constEnd())
        return answer(*cached);

    ParsedQualifier parsed;
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('-'))) {
        // calcNumberOfNodes empties its argument, while text is still needed as the cache key.
        QString copy = text;
        QList<int> ids;
        calcNumberOfNodes(copy, ids);
        for (int id : ids)
            parsed.items.append(QString::number(id));
        parsed.kind = QualifierNodeList;
    } else {
        const bool hasThru = text.contains(QLatin1String("thru"));
        // There are two network forms: a leading N or an SLA, which a "thru" rules out, and text
        // holding ICD, AID and PTP without a colon.
        const bool networkForm = (!hasThru && (text.startsWith(QLatin1Char('N')) || text.contains(QLatin1String("SLA"))))
                                 || (!text.contains(QLatin1Char(':')) && text.contains(QLatin1String("ICD"))
                                     && text.contains(QLatin1String("AID")) && text.contains(QLatin1String("PTP")));
        QStringList networks;
        if (networkForm && readNetworkQualifier(text, networks)) {
            parsed.items = networks;
            parsed.kind = QualifierNetworkList;
        } else {
            analyseInterfaceQualifier(text, parsed);
        }
    }
    m_qualifierCache.insert(text, parsed);
    return answer(parsed);
}

// Works on a copy, since the char version edits its buffer, then hands the trimmed text back
// through qualifier. Reading it back as a C string drops the extra terminator.
int SFileInputHandler::parseQualifiers(QByteArray &qualifier, QStringList &items, bool *sameNetwork,
                                       QString *networkText)
{
    QByteArray buffer = qualifier;
    buffer.append('\0');
    const int kind = parseQualifiers(buffer.data(), items, sameNetwork, networkText);
    qualifier = QByteArray(buffer.constData());
    return kind;
}
