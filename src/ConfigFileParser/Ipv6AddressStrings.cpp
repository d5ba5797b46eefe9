/*
 * Converts IPv6 text to 16 bytes and back, and checks networks, prefixes and TLA/NLA/SLA values.
 * IO_ConvertStringToIpv6Address reads a run of groups without "::"; the two parsers that call it
 * split the text at "::", convert each side on its own, and place the head at the front and the
 * tail at the end of a zeroed buffer. The other parse functions wrap these parsers and decide
 * which kinds of text they accept. Several outputs are written only when the text supplies them,
 * so callers initialise them first. Problems are logged through ConfigLog or thrown as
 * SFileIOException, depending on the entry point.
 */
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/AddressTextScan.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ConfigFileParser/SFileIOException.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using AddressTextScan::latin;

void badText(const char *text)
{
    ConfigLog::error(QStringLiteral("ERROR: Bad IP address string:") + latin(text));
}

[[noreturn]] void throwBadText(const char *text)
{
    throw SFileIOException(QStringLiteral("ERROR: Bad IP address string:") + latin(text),
                           SFileIOException::CorruptFile);
}

bool startsWithFfff(const char *text)
{
    return (std::strncmp(text, "ffff:", 5) == 0 || std::strncmp(text, "FFFF:", 5) == 0);
}

} // namespace

int IO_ConvertStringToIpv6Address(unsigned char *value, const char *text, int count, bool hex,
                                  bool *ok)
{
    if (!value || !text)
        return -1;
    const char *p = text;
    int remaining = count;
    // A dot means dotted IPv4, so digits are read as decimal whatever the caller asked for. A
    // leading ffff: marker is stepped over and yields no bytes; the callers set bytes 10 and 11
    // themselves.
    if (std::strchr(text, '.')) {
        hex = false;
        if (std::strchr(text, ':') && startsWithFfff(text) && remaining >= 5) {
            p += 5;
            remaining -= 5;
        }
    }
    // The end is the count limit or the terminator, whichever comes first, which lets a caller
    // convert just the part before "::" without copying it.
    const char *end = p;
    while (end - p < remaining && *end)
        ++end;

    int position = 0;
    uint64_t group = 0;
    bool inGroup = false;
    bool prefixed = false; // an octet written with "0x"
    std::string digits;

    auto fail = [&]() {
        badText(text);
        if (ok)
            *ok = false;
        return -1;
    };

    for (; p < end; ++p) {
        const char c = *p;
        if (!inGroup) {
            if (c == '0' && p + 1 < end && p[1] == 'x') {
                hex = true;
                prefixed = true;
                inGroup = true;
                group = 0;
                digits.clear();
                ++p;
                continue;
            }
            // A group must open with a hexadecimal digit, so the empty group in a doubled colon
            // ends the conversion with -1. This is why callers cut the text at "::" first.
            if (AddressTextScan::hexValue(c) < 0)
                return fail();
            inGroup = true;
            prefixed = false;
            group = 0;
            digits.clear();
        }
        const int digit = hex ? AddressTextScan::hexValue(c) : (AddressTextScan::isDigit(c) ? c - '0' : -1);
        if (digit >= 0) {
            group = group * (hex ? 16 : 10) + uint64_t(digit);
            // Pinning the value just above 32 bits keeps a long run of digits from wrapping round
            // 64 bits and looking small again. It stays above 0xFFFF, so the range tests still
            // catch it.
            if (group > 0xFFFFFFFFull)
                group = 0x100000000ull;
            if (digits.size() < 16)
                digits += c;
            continue;
        }
        if (c == ':') {
            if (position + 2 > 16)
                return fail();
            if (group > 0xFFFF && ok)
                *ok = false;
            value[position] = static_cast<unsigned char>((group >> 8) & 0xFF);
            value[position + 1] = static_cast<unsigned char>(group & 0xFF);
            position += 2;
            inGroup = false;
            continue;
        }
        if (c == '.') {
            if (position + 1 > 16)
                return fail();
            uint64_t octet = group;
            if (prefixed)
                octet = std::strtoull(digits.c_str(), nullptr, 10);
            value[position] = static_cast<unsigned char>(octet & 0xFF);
            position += 1;
            inGroup = false;
            continue;
        }
        // Skipped, reading goes on.
        badText(text);
        if (ok)
            *ok = false;
    }
    if (hex) {
        // The last group has no separator behind it, so it is stored here. After seven colons
        // position is 14 and the eighth group fills bytes 14 and 15; a ninth group finds position
        // at 16 and fails.
        if (position + 2 > 16)
            return fail();
        if (group > 0xFFFF) {
            if (ok)
                *ok = false;
            ConfigLog::error(QStringLiteral("ERROR: Invalid address ") + latin(text)
                             + QStringLiteral(": value exceeds the boundary.\n"));
        }
        value[position] = static_cast<unsigned char>((group >> 8) & 0xFF);
        value[position + 1] = static_cast<unsigned char>(group & 0xFF);
        return position + 2;
    }
    if (position + 1 > 16)
        return fail();
    uint64_t octet = group;
    if (prefixed)
        octet = std::strtoull(digits.c_str(), nullptr, 10);
    value[position] = static_cast<unsigned char>(octet & 0xFF);
    return position + 1;
}

// Sorts the text into three kinds: digits alone give a node id, a colon marks an address, and
// anything else must be named TLA, NLA and SLA numbers. Digits and accepted names leave isIpv6Text
// untouched, so the caller must start it at false; it then tells an address from the other kinds.
// A null text clears value and leaves the other two outputs alone.
void IO_ParseIpv6AddressString(const char *text, unsigned char *value, bool *isIpv6Text,
                               uint32_t *nodeId)
{
    std::memset(value, 0, 16);
    if (!text)
        return;
    if (IO_IsAllDigits(text)) {
        *nodeId = IO_NodeIdValue(text);
        return;
    }
    *nodeId = 0;
    if (std::strchr(text, ':')) {
        *isIpv6Text = true;
        // The "::" stands for the zero groups left out. For "1:2::3" the head fills bytes 0 to 3,
        // the tail fills bytes 14 and 15, and the ten bytes between stay zero.
        const char *gap = std::strstr(text, "::");
        int tailBytes = 0;
        unsigned char result[16] = {};
        if (gap) {
            const char *tail = gap + 2;
            unsigned char scratch[16] = {};
            if (*tail) {
                const int n = IO_ConvertStringToIpv6Address(scratch, tail, int(std::strlen(tail)), true);
                if (n < 0) {
                    // Nothing usable was read: not an address text.
                    *isIpv6Text = false;
                    return;
                }
                if (std::strchr(tail, '.')) {
                    const int octets = n < 4 ? n : 4;
                    std::memcpy(result + 12, scratch + (n - octets), size_t(octets));
                    if (startsWithFfff(tail))
                        result[10] = result[11] = 0xFF;
                    // Counts the two marker bytes along with the four octets, whether or not ffff
                    // was written, so a head longer than 10 bytes is refused below.
                    tailBytes = 6;
                } else {
                    std::memcpy(result + 16 - n, scratch, size_t(n));
                    tailBytes = n;
                }
            }
        }
        const int headLength = gap ? int(gap - text) : int(std::strlen(text));
        if (headLength > 0 || !gap) {
            unsigned char head[16] = {};
            // The flag is handed on so that a stray character or an oversized group in the head
            // turns it false, although the bytes are still stored.
            const int n = IO_ConvertStringToIpv6Address(head, text, headLength, true, isIpv6Text);
            if (n < 0) {
                *isIpv6Text = false;
                return;
            }
            // Head and tail must not overlap: "1:2:3:4:5::6:7:8:9" gives 10 and 8 bytes and is
            // refused.
            if (n + tailBytes > 16) {
                badText(text);
                *isIpv6Text = false;
                return;
            }
            std::memcpy(result, head, size_t(n));
        }
        std::memcpy(value, result, 16);
        return;
    }
    AddressTextScan::NamedTriple items;
    const int count = AddressTextScan::scanNamedTriple(text, items);
    uint32_t words[4] = {0, 0, 0, 0};
    bool accepted = false;
    // Parts may be left out only from the front: SLA alone, NLA with SLA, or all three. Missing
    // ones stay 0, so NLA 5 with SLA 2 gives the words 0, 5, 2, 0.
    if (count == 3 && std::strcmp(items.names[0], "SLA") == 0) {
        words[2] = uint32_t(items.numbers[0]);
        accepted = true;
    } else if (count == 7 && std::strcmp(items.names[0], "NLA") == 0
               && std::strcmp(items.names[1], "SLA") == 0) {
        words[1] = uint32_t(items.numbers[0]);
        words[2] = uint32_t(items.numbers[1]);
        accepted = true;
    } else if (count == 11 && std::strcmp(items.names[0], "TLA") == 0
               && std::strcmp(items.names[1], "NLA") == 0 && std::strcmp(items.names[2], "SLA") == 0) {
        words[0] = uint32_t(items.numbers[0]);
        words[1] = uint32_t(items.numbers[1]);
        words[2] = uint32_t(items.numbers[2]);
        accepted = true;
    }
    if (!accepted) {
        ConfigLog::error(QStringLiteral("ERROR: Bad IPv6 Address String:") + latin(text) + QLatin1Char('\n'));
        *isIpv6Text = false;
        return;
    }
    // Here value receives four integers in native byte order, not address bytes;
    // IO_ParseIpv6NetworkAddress copies them back out the same way.
    std::memcpy(value, words, 16);
}

// Drops the flag and the node id, so digits alone and a text that cannot be converted both come
// back as 16 zero bytes, just like "::".
void IO_ParseIpv6AddressOnly(const char *text, unsigned char *address)
{
    bool isIpv6Text = false;
    uint32_t nodeId = 0;
    IO_ParseIpv6AddressString(text, address, &isIpv6Text, &nodeId);
}

// Warns about whatever is neither an address nor a nonzero node id, but refuses nothing. For
// TLA/NLA/SLA text, address then holds the raw words.
void IO_ParseNodeIdOrHostAddressIpv6(const char *text, unsigned char *address, uint32_t *nodeId)
{
    bool isIpv6Text = false;
    IO_ParseIpv6AddressString(text, address, &isIpv6Text, nodeId);
    if (!isIpv6Text && *nodeId == 0)
        ConfigLog::warning(QStringLiteral("Expected nodeId or host address, but got network address ")
                           + latin(text) + QLatin1Char('\n'));
}

// An address returns silently and a nonzero node id returns with a warning, both leaving the three
// outputs as they were. Otherwise the outputs take the parsed words, which are all zero when the
// parser refused the text.
void IO_ParseIpv6NetworkAddress(const char *text, uint32_t *tla, uint32_t *nla, uint32_t *sla)
{
    unsigned char value[16];
    bool isIpv6Text = false;
    uint32_t nodeId = 0;
    IO_ParseIpv6AddressString(text, value, &isIpv6Text, &nodeId);
    if (isIpv6Text)
        return;
    if (nodeId != 0) {
        ConfigLog::warning(latin(text)
                           + QStringLiteral(" Expected ipv6 network address in following format:\tTLA-<tla>.NLA-<nla>.SLA-<sla>")
                           + QLatin1Char('\n'));
        return;
    }
    uint32_t words[4];
    std::memcpy(words, value, 16);
    *tla = words[0];
    *nla = words[1];
    *sla = words[2];
    // The width check only logs here; the outputs keep the values read.
    AddressMap_CheckSlaWidths(*tla, *nla, *sla);
}

// Has no named form: null or empty text, 80 characters or more, and text that has no colon and is
// not all digits throw. Digits alone set nodeId and leave isHost and prefixLength as the caller
// had them. A group conversion that fails is logged and leaves address all zero, without an
// exception.
void IO_ParseNodeIdHostOrNetworkAddress(const char *text, unsigned char *address, bool *isHost,
                                        uint32_t *nodeId, int *prefixLength)
{
    const size_t length = text ? std::strlen(text) : 0;
    const QString lengthMessage =
        QCoreApplication::translate("SFileIOHandler", "Invalid string length in IO_ParseNodeIdHostOrNetworkAddress()");
    if (length == 0 || length >= 80)
        throw SFileIOException(lengthMessage, SFileIOException::CorruptFile);
    std::memset(address, 0, 16);
    if (IO_IsAllDigits(text)) {
        *nodeId = IO_NodeIdValue(text);
        return;
    }
    *nodeId = 0;
    if (!std::strchr(text, ':')) {
        ConfigLog::warning(QStringLiteral("ERROR: Invalid string length in IO_ParseNodeIdHostOrNetworkAddress():")
                           + latin(text) + QLatin1Char('\n'));
        throw SFileIOException(lengthMessage, SFileIOException::CorruptFile);
    }
    const char *addressText = text;
    if (text[0] == 'N' || text[0] == 'n') {
        const char *dash = std::strchr(text, '-');
        if (!dash)
            throwBadText(text);
        // The number after N counts host bits, not prefix bits: N64- gives a prefix length of 64,
        // N16- gives 112.
        int bits = 0;
        const char *p = text + 1;
        if (p == dash)
            throwBadText(text);
        for (; p < dash; ++p) {
            if (!AddressTextScan::isDigit(*p))
                break;
            bits = bits * 10 + (*p - '0');
            // Testing inside the loop keeps bits from overflowing and the prefix length from going
            // negative.
            if (bits > 128)
                throwBadText(text);
        }
        *prefixLength = 128 - bits;
        addressText = dash + 1;
    } else {
        *prefixLength = 128;
        *isHost = true;
    }
    unsigned char result[16] = {};
    const char *gap = std::strstr(addressText, "::");
    int tailBytes = 0;
    if (gap) {
        const char *tail = gap + 2;
        if (*tail) {
            unsigned char scratch[16] = {};
            const int n = IO_ConvertStringToIpv6Address(scratch, tail, int(std::strlen(tail)), true);
            if (n < 0)
                return;
            if (std::strchr(tail, '.')) {
                const int octets = n < 4 ? n : 4;
                std::memcpy(result + 12, scratch + (n - octets), size_t(octets));
                if (gap == addressText && tail[0] == 'f' && tail[1] == 'f')
                    result[10] = result[11] = 0xFF;
                tailBytes = 6;
            } else {
                std::memcpy(result + 16 - n, scratch, size_t(n));
                tailBytes = n;
            }
        }
    }
    if (std::strchr(addressText, '.')) {
        if (gap != addressText)
            throw SFileIOException(QStringLiteral("Invalid IPv4 embedded  IPv6 address String ") + latin(text)
                                       + QLatin1Char('\n'),
                                   SFileIOException::CorruptFile);
    } else {
        const int headLength = gap ? int(gap - addressText) : int(std::strlen(addressText));
        if (headLength > 0 || !gap) {
            unsigned char head[16] = {};
            const int n = IO_ConvertStringToIpv6Address(head, addressText, headLength, true);
            if (n < 0)
                return;
            if (n + tailBytes > 16) {
                badText(text);
                return;
            }
            std::memcpy(result, head, size_t(n));
        }
    }
    std::memcpy(address, result, 16);
}

namespace {

// The network checks; throwing selects exceptions or warnings.
bool checkNetwork(const char *text, unsigned char *address, int *prefixLength, bool *tested, bool throwing)
{
    if (tested)
        *tested = true;
    std::memset(address, 0, 16);
    bool isHost = false;
    uint32_t nodeId = 0;
    // Malformed text throws from this call even when throwing is false, so warning mode covers
    // only the address ranges refused below. Digits alone leave *prefixLength as the caller set
    // it, and it is read later, so it must be initialised.
    IO_ParseNodeIdHostOrNetworkAddress(text, address, &isHost, &nodeId, prefixLength);
    // A first byte of 0x20 or more needs a 64-bit prefix. Otherwise the address is turned away
    // without a message and *tested goes false, which sets this case apart from the refusals
    // below. FF and FE addresses meet this test too, so they reach their own messages only with a
    // 64-bit prefix.
    if (address[0] >= 0x20 && *prefixLength != 64) {
        if (tested)
            *tested = false;
        return false;
    }
    auto refuse = [&](const QString &message) {
        if (throwing)
            throw SFileIOException(message, SFileIOException::CorruptFile);
        ConfigLog::warning(message);
        return false;
    };
    if (address[0] == 0xFF)
        return refuse(QStringLiteral("Invalid address %1: Subnet cannot be assigned multicast Address\n").arg(latin(text)));
    if (address[0] == 0xFE && address[1] == 0x80)
        return refuse(QStringLiteral("Invalid address %1: Link Local Address is auto generated").arg(latin(text)));
    if (address[0] == 0xFE && address[1] == 0xC0)
        return refuse(QStringLiteral("Invalid address %1: Site Local Address auto generated").arg(latin(text)));
    unsigned char prefix[16];
    // Masking must change nothing: N64-2000::1 masks to 2000:: and is refused, while N64-2000::
    // passes. This refusal is logged and not thrown in either mode.
    IO_CopyIpv6Prefix(address, prefix, *prefixLength);
    if (std::memcmp(prefix, address, 16) != 0) {
        ConfigLog::error(QStringLiteral("ERROR: Bad subnet string, host bits not 0: ") + latin(text) + QLatin1Char('\n'));
        return false;
    }
    return true;
}

} // namespace

// Turns the range refusals into exceptions. A wrong prefix length shows only in tested, and set
// host bits only in the log.
void IO_ParseNetworkAddress(const char *text, unsigned char *address, int *prefixLength, bool *tested)
{
    checkNetwork(text, address, prefixLength, tested, true);
}

bool IO_CheckIpv6NetworkAddress(const char *text, unsigned char *address, int *prefixLength, bool *tested)
{
    return checkNetwork(text, address, prefixLength, tested, false);
}

// Stops at the first value that is too large. The limits are 13 bits for TLA, 24 for NLA and 16
// for SLA, the field sizes AddressMap_MakeSlaAddress packs.
bool AddressMap_CheckSlaWidths(uint32_t tla, uint32_t nla, uint32_t sla)
{
    if (tla > 8191) {
        ConfigLog::error(QStringLiteral("ERROR: TLA not proper.\n"));
        return false;
    }
    if (nla > 16777215) {
        ConfigLog::error(QStringLiteral("ERROR: NLA should be in 24 bits.\n"));
        return false;
    }
    if (sla > 65535) {
        ConfigLog::error(QStringLiteral("ERROR: SLA should be in 16bits.\n"));
        return false;
    }
    return true;
}

// Packs the three numbers into the upper 64 bits behind a leading 0x20 marker, with byte 2 left
// zero. TLA 8190 (0x1FFE), NLA 5 and SLA 2 give 3F FE 00 00 00 05 00 02, that is 3ffe:0:5:2::.
// When a value is too wide, address and prefixLength stay as they were.
bool AddressMap_MakeSlaAddress(uint32_t tla, uint32_t nla, uint32_t sla, int *prefixLength,
                               unsigned char *address)
{
    if (!AddressMap_CheckSlaWidths(tla, nla, sla))
        return false;
    std::memset(address, 0, 16);
    address[0] = static_cast<unsigned char>(0x20 | (tla >> 8));
    address[1] = static_cast<unsigned char>(tla & 0xFF);
    address[2] = 0;
    address[3] = static_cast<unsigned char>((nla >> 16) & 0xFF);
    address[4] = static_cast<unsigned char>((nla >> 8) & 0xFF);
    address[5] = static_cast<unsigned char>(nla & 0xFF);
    address[6] = static_cast<unsigned char>((sla >> 8) & 0xFF);
    address[7] = static_cast<unsigned char>(sla & 0xFF);
    *prefixLength = 64;
    return true;
}

bool AddressMap_AddressMatchesSla(const unsigned char *address, uint32_t tla, uint32_t nla, uint32_t sla)
{
    if (!(address[0] & 0x20))
        return false;
    if (tla > 8191) {
        ConfigLog::error(QStringLiteral("ERROR: TLA not proper.\n"));
        return false;
    }
    if (nla > 16777215) {
        ConfigLog::error(QStringLiteral("ERROR: NLA not proper.\n"));
        return false;
    }
    if (sla > 65535) {
        ConfigLog::error(QStringLiteral("ERROR: SLA not proper.\n"));
        return false;
    }
    // Reverses the packing of AddressMap_MakeSlaAddress: the 0x1F mask removes the marker, so 3F
    // FE gives TLA 8190. Byte 2 and the last eight bytes take no part in the comparison.
    const uint32_t addressTla = (uint32_t(address[0] & 0x1F) << 8) | address[1];
    const uint32_t addressNla = (uint32_t(address[3]) << 16) | (uint32_t(address[4]) << 8) | address[5];
    const uint32_t addressSla = (uint32_t(address[6]) << 8) | address[7];
    return addressTla == tla && addressNla == nla && addressSla == sla;
}

// Builds the result aside, so out may be the same buffer as source. A bit count outside 0 to 128
// is clamped, and null pointers leave out untouched.
void IO_CopyIpv6Prefix(const unsigned char *source, unsigned char *out, int bits)
{
    if (!source || !out)
        return;
    if (bits < 0)
        bits = 0;
    if (bits > 128)
        bits = 128;
    unsigned char result[16] = {};
    const int whole = bits / 8;
    std::memcpy(result, source, size_t(whole));
    // With 20 bits, two whole bytes are copied and byte 2 is masked with F0. At 128 bits the
    // remainder is 0, which keeps this from reading past the end of source.
    if (bits % 8 != 0)
        result[whole] = static_cast<unsigned char>(source[whole] & (0xFF << (8 - bits % 8)));
    std::memcpy(out, result, 16);
}

// Only address is masked, so network must already have its host bits at zero; otherwise nothing
// matches it.
bool AddressMap_IsIpv6AddressInNetwork(const unsigned char *address, const unsigned char *network,
                                       int prefixLength)
{
    unsigned char prefix[16];
    IO_CopyIpv6Prefix(address, prefix, prefixLength);
    return std::memcmp(prefix, network, 16) == 0;
}

// Counts the zero bits from the low end and subtracts them from 128: eight FF bytes followed by
// eight zero bytes give 64, and an all-zero mask gives 0.
int AddressMap_Ipv6MaskToPrefixLength(const unsigned char *mask)
{
    int hostBits = 0;
    int i = 15;
    for (; i >= 0 && mask[i] == 0; --i)
        hostBits += 8;
    if (i >= 0) {
        unsigned char b = mask[i];
        // The byte is nonzero here, which is what ends this loop; F0 adds 4 host bits.
        while (!(b & 1)) {
            b = static_cast<unsigned char>(b >> 1);
            ++hostBits;
        }
        for (--i; i >= 0; --i) {
            // Bytes ahead of the boundary must be all ones. Each one that is not brings a warning,
            // but the result does not change.
            if (mask[i] != 0xFF)
                ConfigLog::warning(QStringLiteral("IP-SUBNET-MASK parameter must have a subnet mask as its value.\n"));
        }
    }
    return 128 - hostBits;
}

// In an IPv6 multicast address the 0x10 bit of the second byte marks a transient group, so a
// permanent one has it clear.
bool IO_IsPermanentIpv6Multicast(const unsigned char *address)
{
    return address[0] == 0xFF && !(address[1] & 0x10);
}

// Reads only the scope in the low four bits of the second byte; whether the address is multicast
// at all is for the caller to test.
bool IO_IsValidIpv6MulticastScope(const unsigned char *address)
{
    switch (address[1] & 0x0F) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
    case 14:
        return true;
    default:
        return false;
    }
}

// The buffer must hold 40 bytes: eight groups of four digits, seven colons and the terminator.
void IO_ConvertIpv6AddressToString(const unsigned char *address, char *text, bool embeddedIpv4)
{
    if (!text) {
        ConfigLog::error(QStringLiteral("Error: - NULL interface Address\n"));
        return;
    }
    std::string out;
    bool allZero = true;
    bool firstTenZero = true;
    for (int i = 0; i < 16; ++i) {
        if (address[i]) {
            allZero = false;
            if (i < 10)
                firstTenZero = false;
        }
    }
    char buffer[32];
    // Handled first, because with embeddedIpv4 set an all-zero address would otherwise print as
    // ::0.0.0.0.
    if (allZero) {
        out = "::";
    } else if (firstTenZero && (embeddedIpv4 || (address[10] == 0xFF && address[11] == 0xFF))) {
        if (address[10] == 0 && address[11] == 0) {
            out = "::";
        } else {
            std::snprintf(buffer, sizeof buffer, "::%x:", unsigned(address[10]) << 8 | address[11]);
            out = buffer;
        }
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", unsigned(address[12]), unsigned(address[13]),
                      unsigned(address[14]), unsigned(address[15]));
        out += buffer;
    } else {
        unsigned groups[8];
        for (int g = 0; g < 8; ++g)
            groups[g] = unsigned(address[2 * g]) << 8 | address[2 * g + 1];
        bool compressed = false;
        auto append = [&](unsigned value) {
            // After "::" no separator is added, since that would make three colons.
            if (!out.empty() && out.back() != ':')
                out += ':';
            std::snprintf(buffer, sizeof buffer, "%x", value);
            out += buffer;
        };
        int g = 0;
        while (g < 8) {
            if (!compressed && groups[g] == 0) {
                int end = g;
                while (end < 8 && groups[end] == 0)
                    ++end;
                if (end == 8) {
                    append(0);
                    break;
                }
                // Shortens the first run of two or more zero groups that has another group after
                // it, not the longest: 2000:0:0:1:0:0:0:5 becomes 2000::1:0:0:0:5. A lone zero
                // group is written as 0.
                if (end - g >= 2) {
                    out += "::";
                    compressed = true;
                    g = end;
                    continue;
                }
                append(0);
                ++g;
                continue;
            }
            append(groups[g]);
            ++g;
        }
        if (!out.empty() && out.back() == '0' && out.find("::") == std::string::npos) {
            int colons = 0;
            for (char c : out)
                colons += c == ':';
            if (colons < 6)
                out += "::0";
        }
    }
    std::snprintf(text, 40, "%s", out.c_str());
}

void AddressMap_Ipv4ToIpv6NetworkString(uint32_t network, char *text, int size)
{
    char full[32];
    std::snprintf(full, sizeof full, "N64-2000:1FFE:%.2x%.2x:%.2x%.2x::", (network >> 24) & 0xFF,
                  (network >> 16) & 0xFF, (network >> 8) & 0xFF, network & 0xFF);
    IO_SafeStringCopy(text, size - 1, full);
}

Ipv6Address IO_QStringToIpv6Address(const QString &text)
{
    // The bytes are kept in a variable because constData points into them during the parse.
    // Surrounding blanks are trimmed first, as the converter reports a blank as bad text.
    const QByteArray bytes = text.toLatin1().trimmed();
    Ipv6Address address{};
    IO_ParseIpv6AddressOnly(bytes.constData(), address.data());
    return address;
}
