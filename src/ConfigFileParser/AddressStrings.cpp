/*
 * Turns node ids, IPv4 and ATM texts into numbers and back, and sorts a text into one of the
 * address kinds. Except for IO_ParseIpv4Address, the IPv4 readers first pick out all-digit node
 * ids, then take off an "N<count>-" prefix and hand the rest to one scanner. The mode given to
 * that scanner decides whether a bad spot is logged and refused or ends the reading with a partial
 * value. ATM texts go through a scanner of three name-number pairs instead. Results leave through
 * pointers that some failing paths do not write, so callers set them beforehand.
 */
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/AddressTextScan.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"

#include <cstdio>
#include <cstring>

namespace {

using AddressTextScan::latin;

// Reads the host-bit count after 'N' up to the first '-'. False when there is
// no '-', the count part is too long, or the count lies outside 0..32.
enum class Prefix { Ok, NoDash, BadCount };

Prefix readHostBits(const char *text, int *hostBits, const char **rest, int maxBits)
{
    const char *dash = std::strchr(text + 1, '-');
    if (!dash)
        return Prefix::NoDash;
    const size_t length = size_t(dash - (text + 1));
    if (length > 63)
        return Prefix::BadCount;
    // Like atoi: leading blanks, a sign, digits.
    const char *p = text + 1;
    while (p < dash && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < dash && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (p < dash && AddressTextScan::isDigit(*p)) {
        value = value * 10 + (*p - '0');
        // Ends a long digit run before the value can overflow; the range test below then refuses
        // it.
        if (value > 1000)
            break;
        ++p;
    }
    if (negative)
        value = -value;
    if (value < 0 || value > maxBits)
        return Prefix::BadCount;
    *hostBits = int(value);
    *rest = dash + 1;
    return Prefix::Ok;
}

// How one IPv4 reader reacts to a bad character.
enum class Ipv4Mode {
    Form,          // IPv4 form: bad start refuses, bad inner char is skipped
    AddressString, // IO_ParseIpv4AddressString: any bad character stops, nothing written
    Subnet,        // AddressMap_ParseSubnetString: silent stop, partial value
    Plain          // IO_ParseIpv4Address: silent stop, partial value
};

// Complete: the text was read to its end. Stopped: a lenient mode stored a partial value. Refused:
// logged, with out left alone.
enum class ScanResult { Complete, Stopped, Refused };

// The message a refusing reader logs for whole.
QString addressStringsModeMessage(Ipv4Mode mode, const char *whole)
{
    if (mode == Ipv4Mode::AddressString)
        return QStringLiteral("Error: - Bad IP address string: ") + latin(whole) + QLatin1Char('\n');
    return QStringLiteral("ERROR: Bad IP address string:") + latin(whole);
}

// One answer for every bad spot of the IPv4 grammar: the refusing readers
// log the mode's message (error or warning) and refuse; the lenient ones
// keep the partial value and stop.
ScanResult addressStringsRefuse(Ipv4Mode mode, const char *whole, bool isError, uint32_t *out, uint32_t partial)
{
    switch (mode) {
    case Ipv4Mode::Form:
    case Ipv4Mode::AddressString:
        // whole includes the N prefix, although the scan itself starts behind it.
        ConfigLog::write(addressStringsModeMessage(mode, whole), isError);
        return ScanResult::Refused;
    case Ipv4Mode::Subnet:
    case Ipv4Mode::Plain:
        *out = partial;
        return ScanResult::Stopped;
    }
    return ScanResult::Refused;
}

// The dotted / ':' grammar shared by the IPv4 readers. An octet above 255 or a
// ':' half above 0xFFFF is refused like a bad character.
ScanResult scanIpv4(const char *p, const char *whole, Ipv4Mode mode, uint32_t *out)
{
    // total holds the finished numbers, already shifted to make room for the next; v is the number
    // being read. An empty text completes with 0.
    uint32_t total = 0;
    uint64_t v = 0;
    bool inNumber = false;
    bool hex = false;
    char lastSeparator = 0;
    bool innerReported = false;
    bool sawOverflow = false;

    auto limitFor = [](char separator) -> uint64_t {
        // An inner number is judged by the separator after it, the last one by the separator
        // before it. A number without a separator may fill 32 bits.
        return separator == '.' ? 0xFFu : separator == ':' ? 0xFFFFu : 0xFFFFFFFFu;
    };

    for (; *p; ++p) {
        const char c = *p;
        if (!inNumber) {
            // The x must be lower case. The extra step moves past it, and the next number chooses
            // its base anew.
            if (c == '0' && p[1] == 'x') {
                inNumber = true;
                hex = true;
                v = 0;
                ++p;
                continue;
            }
            if (AddressTextScan::isDigit(c)) {
                inNumber = true;
                hex = false;
                v = uint64_t(c - '0');
                continue;
            }
            // v is 0 here, both at the start and after a separator, so the partial value is just
            // total.
            return addressStringsRefuse(mode, whole, false, out, total + uint32_t(v));
        }
        const int digit = hex ? AddressTextScan::hexValue(c) : (AddressTextScan::isDigit(c) ? c - '0' : -1);
        if (digit >= 0) {
            v = v * (hex ? 16 : 10) + uint64_t(digit);
            if (v > 0xFFFFFFFFull) {
                v = 0x100000000ull; // stays above every limit
                sawOverflow = true;
            }
            continue;
        }
        if (c == '.' || c == ':') {
            // The oversized number stays out of the partial value: "10.300.1" in a lenient mode
            // stores 10 << 8 = 2560.
            if (v > limitFor(c))
                return addressStringsRefuse(mode, whole, true, out, total);
            total = (total + uint32_t(v)) << (c == '.' ? 8 : 16);
            v = 0;
            inNumber = false;
            lastSeparator = c;
            continue;
        }
        // v and inNumber are kept, so the digits on both sides join: "1a2.5" reads as 12.5.
        if (mode == Ipv4Mode::Form) {
            // The IPv4 form reports a bad inner character once and skips it.
            if (!innerReported)
                ConfigLog::error(addressStringsModeMessage(mode, whole));
            innerReported = true;
            continue;
        }
        return addressStringsRefuse(mode, whole, true, out, total + uint32_t(v));
    }
    // The last number has no separator behind it, so its limit is checked here. A text ending in a
    // separator arrives with v at 0: "10." completes as 2560.
    if (sawOverflow || v > limitFor(lastSeparator))
        return addressStringsRefuse(mode, whole, true, out, total);
    *out = total + uint32_t(v);
    return ScanResult::Complete;
}

} // namespace

// Stops at the first non-digit, so it can read a number out of the middle of a text. Null gives 0,
// and 4294967297 wraps to 1.
uint32_t IO_NodeIdValue(const char *text)
{
    uint32_t value = 0;
    for (const char *p = text; p && AddressTextScan::isDigit(*p); ++p)
        value = value * 10u + uint32_t(*p - '0');
    return value;
}

// Clears the lowest hostBits bits: 8 gives 0xFFFFFF00. Both ends are answered apart because
// shifting a 32-bit value by 32 is undefined in C++.
uint32_t AddressMap_HostBitsToMask(int hostBits)
{
    if (hostBits <= 0)
        return 0xFFFFFFFFu;
    if (hostBits >= 32)
        return 0;
    return 0xFFFFFFFFu << hostBits;
}

// Undoes AddressMap_HostBitsToMask for counts 0..32: 0xFFFFFF00 gives 8. Zero needs its own
// answer, since the loop would find no set bit to stop at.
int AddressMap_CountTrailingZeroBits(uint32_t mask)
{
    if (mask == 0)
        return 32;
    int n = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Outputs are filled along the way: when the address part is refused, hostBits and isNodeId are
// already set. Null writes nothing.
bool IO_ReadIpv4Text(const char *text, uint32_t *address, int *hostBits, bool *isNodeId)
{
    if (!text) {
        ConfigLog::warning(QStringLiteral("addressString in IO_ParseNodeIdHostOrNetworkAddress() is NULL.\n"));
        return false;
    }
    *hostBits = 0;
    // Comes before the scan, which would accept "5" as an address of one number.
    if (IO_IsAllDigits(text)) {
        *address = IO_NodeIdValue(text);
        *isNodeId = true;
        return true;
    }
    *isNodeId = false;
    const char *rest = text;
    int bits = 0;
    if (text[0] == 'N' || text[0] == 'n') {
        if (readHostBits(text, &bits, &rest, 32) != Prefix::Ok) {
            ConfigLog::error(QStringLiteral("ERROR: Bad subnet string") + latin(text));
            return false;
        }
        *hostBits = bits;
    }
    uint32_t value = 0;
    if (scanIpv4(rest, text, Ipv4Mode::Form, &value) == ScanResult::Refused)
        return false;
    *address = value;
    const uint32_t mask = AddressMap_HostBitsToMask(bits);
    if ((value & mask) != value)
        ConfigLog::error(QStringLiteral("ERROR: Bad subnet string, host bits not 0:") + latin(text));
    return true;
}

// Drops the answer of IO_ReadIpv4Text, so a refused text shows up only as an unchanged address.
void IO_ParseNodeIdHostOrNetworkAddress(const char *text, uint32_t *address, int *hostBits,
                                        bool *isNodeId)
{
    IO_ReadIpv4Text(text, address, hostBits, isNodeId);
}

void IO_ParseNodeIdOrHostAddress(const char *text, uint32_t *address, bool *isNodeId)
{
    int hostBits = 0;
    IO_ParseNodeIdHostOrNetworkAddress(text, address, &hostBits, isNodeId);
    if (hostBits != 0)
        ConfigLog::warning(QStringLiteral("Expected nodeId or host address, but got network address ")
                           + latin(text) + QLatin1Char('\n'));
}

// A node id is accepted as well and lands in address with hostBits 0; the flag that would tell the
// caller ends here.
void IO_ParseIpv4NetworkAddress(const char *text, uint32_t *address, int *hostBits)
{
    bool isNodeId = false;
    IO_ParseNodeIdHostOrNetworkAddress(text, address, hostBits, &isNodeId);
}

// A node id fills address and sets isNodeId but leaves valid false, so valid alone does not tell a
// node id from a refused text. Null writes valid and nothing else.
void IO_ParseIpv4AddressString(const char *text, uint32_t *address, int *hostBits, bool *isNodeId,
                               bool *valid)
{
    *valid = false;
    if (!text)
        return;
    *hostBits = 0;
    if (IO_IsAllDigits(text)) {
        *address = IO_NodeIdValue(text);
        *isNodeId = true;
        return;
    }
    *isNodeId = false;
    const char *rest = text;
    int bits = 0;
    if (text[0] == 'N' || text[0] == 'n') {
        if (readHostBits(text, &bits, &rest, 32) != Prefix::Ok) {
            ConfigLog::error(QStringLiteral("Error: - Bad subnet string: ") + latin(text) + QLatin1Char('\n'));
            return;
        }
        *hostBits = bits;
    }
    uint32_t value = 0;
    if (scanIpv4(rest, text, Ipv4Mode::AddressString, &value) != ScanResult::Complete)
        return;
    *address = value;
    *valid = true;
    // valid is already true and stays so; stray host bits are merely logged.
    if ((value & AddressMap_HostBitsToMask(bits)) != value)
        ConfigLog::error(QStringLiteral("Error: - Bad subnet string, host bits not 0: ") + latin(text)
                         + QLatin1Char('\n'));
}

// True needs a readable address with its host bits at 0. A false answer may still have written the
// outputs: a node id, a partial address or a count.
bool AddressMap_ParseSubnetString(const char *text, uint32_t *address, int *hostBits)
{
    if (!text)
        return false;
    if (IO_IsAllDigits(text)) {
        *address = IO_NodeIdValue(text);
        return false;
    }
    const char *rest = text;
    int bits = 0;
    if (text[0] == 'N' || text[0] == 'n') {
        switch (readHostBits(text, &bits, &rest, 32)) {
        case Prefix::Ok:
            break;
        case Prefix::NoDash: {
            // The count is still taken, as far as it reads.
            int count = 0;
            const char *p = text + 1;
            // The bound ends the loop once count passes 32, so it cannot overflow. "N24" stores
            // 24, while "N40" stores no count.
            while (AddressTextScan::isDigit(*p) && count <= 32) {
                count = count * 10 + (*p - '0');
                ++p;
            }
            if (count <= 32)
                *hostBits = count;
            *address = 0;
            ConfigLog::warning(QStringLiteral("Bad subnet string: %1").arg(latin(text)));
            return false;
        }
        // Here both outputs keep what the caller put in them.
        case Prefix::BadCount:
            ConfigLog::warning(QStringLiteral("Bad subnet string: %1").arg(latin(text)));
            return false;
        }
    }
    *hostBits = bits;
    uint32_t value = 0;
    // The value is stored before the result is judged: "10.1x" leaves 2561 in address and returns
    // false without a log entry.
    const ScanResult result = scanIpv4(rest, text, Ipv4Mode::Subnet, &value);
    *address = value;
    if (result != ScanResult::Complete)
        return false;
    if ((value & AddressMap_HostBitsToMask(bits)) != value) {
        ConfigLog::warning(QStringLiteral("Bad subnet string, host bits not 0: %1").arg(latin(text)));
        return false;
    }
    return true;
}

void IO_ParseIpv4Address(const char *text, uint32_t *address)
{
    uint32_t value = 0;
    if (text)
        scanIpv4(text, text, Ipv4Mode::Plain, &value);
    *address = value;
}

void IO_ConvertIpv4AddressToString(uint32_t address, char *text)
{
    std::snprintf(text, 16, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
}

uint32_t IO_QStringToIpv4Address(const QString &text, uint32_t *subnetMask)
{
    const QByteArray bytes = text.toLatin1().trimmed();
    uint32_t address = 0;
    int hostBits = 0;
    bool isNodeId = false;
    IO_ParseNodeIdHostOrNetworkAddress(bytes.constData(), &address, &hostBits, &isNodeId);
    // A node id or host has hostBits 0 and so gets the mask 0xFFFFFFFF.
    if (subnetMask)
        *subnetMask = AddressMap_HostBitsToMask(hostBits);
    return address;
}

// ---- ATM ----

int AddressTextScan::scanNamedTriple(const char *text, NamedTriple &items)
{
    // A full text counts 4 + 4 + 3 = 11 items, as no separator is read after the last number. In
    // "ICD-1.AID-2.PTP-3:5" the ":5" stays unread.
    const char *p = text;
    int count = 0;
    for (int pair = 0; pair < 3; ++pair) {
        // %3s
        while (isSpace(*p))
            ++p;
        if (!*p)
            return count;
        int n = 0;
        // A short name swallows its separator: "AB-1" gives the name "AB-", the separator '1' and
        // a count of 2.
        while (*p && !isSpace(*p) && n < 3)
            items.names[pair][n++] = *p++;
        items.names[pair][n] = '\0';
        ++count;
        // %c
        if (!*p)
            return count;
        items.separators[pair * 2] = *p++;
        ++count;
        // %d
        while (isSpace(*p))
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        if (!isDigit(*p))
            return count;
        long long v = 0;
        while (isDigit(*p)) {
            // v stops growing, but the remaining digits are still consumed so that p ends on the
            // next separator.
            if (v < 10000000000LL)
                v = v * 10 + (*p - '0');
            ++p;
        }
        // Clamps to the range of a 32-bit int: 3000000000 becomes 2147483647, and with a minus
        // sign -2147483648.
        if (v > 2147483647LL)
            v = negative ? 2147483648LL : 2147483647LL;
        items.numbers[pair] = negative ? -v : v;
        ++count;
        if (pair == 2)
            break;
        // %c
        if (!*p)
            return count;
        items.separators[pair * 2 + 1] = *p++;
        ++count;
    }
    return count;
}

// The name picks the output, so the pairs may come in any order, and the later of two equal names
// wins.
void IO_AssignAtmSubString(const char *name, uint32_t value, uint32_t *icd, uint32_t *aid,
                           uint32_t *ptp)
{
    if (IO_FindCaseInsensitive(name, "ICD") >= 0)
        *icd = value;
    else if (IO_FindCaseInsensitive(name, "AID") >= 0)
        *aid = value;
    else if (IO_FindCaseInsensitive(name, "PTP") >= 0)
        *ptp = value;
    else
        ConfigLog::error(QStringLiteral("ERROR: ATM-NETWORK-STRING: Unknown sub string.\n"));
}

void IO_ParseAtmNetworkString(const char *text, uint32_t *icd, uint32_t *aid, uint32_t *ptp)
{
    AddressTextScan::NamedTriple items;
    const int count = text ? AddressTextScan::scanNamedTriple(text, items) : 0;
    const bool good = text && *text && count == 11 && items.separators[0] == '-'
                      && items.separators[1] == '.' && items.separators[2] == '-'
                      && items.separators[3] == '.' && items.separators[4] == '-';
    if (!good)
        ConfigLog::error(QStringLiteral("ERROR: Invalid ATM Network string or string length.\n"));
    for (int pair = 0; pair < 3; ++pair) {
        // Pair n is complete once 4n + 3 items were read, even when the text as a whole was
        // reported: "ICD-1.AID-2" counts 7, so two pairs are assigned and ptp keeps its value.
        if (count >= pair * 4 + 3)
            IO_AssignAtmSubString(items.names[pair], uint32_t(items.numbers[pair]), icd, aid, ptp);
    }
}

// isAtm turns true before the shape is checked, so it means "not a node id"; a badly shaped text
// gives true with an all-zero address. Null leaves isAtm and nodeId unwritten.
void IO_ParseNodeIdOrAtmAddress(const char *text, AtmAddress *address, bool *isAtm, uint32_t *nodeId)
{
    *address = AtmAddress();
    if (!text)
        return;
    if (IO_IsAllDigits(text)) {
        *nodeId = IO_NodeIdValue(text);
        *isAtm = false;
        return;
    }
    *nodeId = 0;
    *isAtm = true;
    AddressTextScan::NamedTriple items;
    const int count = AddressTextScan::scanNamedTriple(text, items);
    // Repeats the shape test of IO_ParseAtmNetworkString ahead of the call, so a bad text returns
    // without a log entry or half-filled fields.
    if (!*text || count != 11 || items.separators[0] != '-' || items.separators[1] != '.'
        || items.separators[2] != '-' || items.separators[3] != '.' || items.separators[4] != '-')
        return;
    uint32_t icd = 0, aid = 0, ptp = 0;
    IO_ParseAtmNetworkString(text, &icd, &aid, &ptp);
    address->afi = 0x47;
    address->icd = uint16_t(icd);
    address->aid = uint16_t(aid);
    address->ptp = uint16_t(ptp);
    // The scan stops before the colon, so the suffix is read apart; without a colon it stays 0.
    if (const char *colon = std::strchr(text, ':'))
        address->suffix = IO_NodeIdValue(colon + 1);
}

void IO_ConvertAtmAddressToString(const AtmAddress *address, char *text)
{
    // Prints hex, and not in field order: ICD-1.AID-2.PTP-3:5 gives "47.1.2:3.0:0.5:0.0". At most
    // 48 characters plus the closing zero are needed.
    std::snprintf(text, 64, "%x.%x.%x:%x.%x:%x.%x:%x.%x", unsigned(address->afi), unsigned(address->icd),
                  unsigned(address->aid), unsigned(address->ptp), unsigned(address->word),
                  unsigned(address->half1), unsigned(address->suffix), unsigned(address->half2),
                  unsigned(address->reserved));
}

// Node ids and badly shaped texts both come back as an all-zero address.
AtmAddress IO_QStringToAtmAddress(const QString &text)
{
    const QByteArray bytes = text.toLatin1().trimmed();
    AtmAddress address;
    bool isAtm = false;
    uint32_t nodeId = 0;
    IO_ParseNodeIdOrAtmAddress(bytes.constData(), &address, &isAtm, &nodeId);
    return address;
}

int AddressMap_GetAddressStringType(const char *text)
{
    if (!text)
        return AddressNodeId;
    // Tested first because an ATM text also holds the '-', '.' and ':' that the later tests look
    // for.
    if (IO_FindCaseInsensitive(text, "ICD-") >= 0 || IO_FindCaseInsensitive(text, "AID-") >= 0
        || IO_FindCaseInsensitive(text, "PTP-") >= 0)
        return AddressAtm;
    // Must precede the IPv4 test, as TLA-1.NLA-2.SLA-3 holds '-' and '.' too. A colon decides for
    // IPv6, even in the ':' form that scanIpv4 reads.
    if (IO_FindCaseInsensitive(text, "SLA") >= 0 || std::strchr(text, ':'))
        return AddressIpv6;
    if (std::strchr(text, 'N') || std::strchr(text, '-') || std::strchr(text, '.'))
        return AddressIpv4;
    // Also the answer for null and for text without these marks, so it does not prove that the
    // text is a number.
    return AddressNodeId;
}

bool IO_HasLetterAndNoColon(const char *text)
{
    // A colon rules the text out wherever it stands, so the hex letters of an IPv6 address do not
    // count.
    if (!text || std::strchr(text, ':'))
        return false;
    for (const char *p = text; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
            return true;
    }
    return false;
}
