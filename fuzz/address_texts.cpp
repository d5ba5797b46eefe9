// Every address reader, then print and read back.
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SFileIOException.h"

#include <cstdint>
#include <cstring>
#include <string>

// Passes one text to the IPv4, ATM and IPv6 readers in turn and prints the results. The IPv6 value
// is also read back from its printed form and must give the same 16 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    // The copy adds the closing NUL that C strings need. A NUL inside the input ends the text
    // there for the readers.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *s = text.c_str();

    uint32_t address = 0, t = 0, n = 0, l = 0, nodeId = 0;
    int bits = 0;
    bool flag = false, valid = false;
    IO_ParseNodeIdHostOrNetworkAddress(s, &address, &bits, &flag);
    IO_ParseIpv4AddressString(s, &address, &bits, &flag, &valid);
    AddressMap_ParseSubnetString(s, &address, &bits);
    IO_ParseIpv4Address(s, &address);
    char ipv4[16];
    IO_ConvertIpv4AddressToString(address, ipv4);

    AtmAddress atm;
    IO_ParseNodeIdOrAtmAddress(s, &atm, &flag, &nodeId);
    IO_ParseAtmNetworkString(s, &t, &n, &l);
    char atmText[64];
    IO_ConvertAtmAddressToString(&atm, atmText);
    (void)AddressMap_GetAddressStringType(s);

    unsigned char v6[16];
    IO_ParseIpv6AddressString(s, v6, &flag, &nodeId);
    IO_ParseIpv6NetworkAddress(s, &t, &n, &l);
    // Eight groups of four hex digits and seven colons make 39 characters, plus the NUL.
    char printed[40];
    IO_ConvertIpv6AddressToString(v6, printed, false);
    unsigned char back[16];
    IO_ParseIpv6AddressOnly(printed, back);
    if (std::memcmp(v6, back, 16) != 0)
        __builtin_trap();
    // Reuses the buffer, so it must follow the read back above.
    IO_ConvertIpv6AddressToString(v6, printed, true);
    (void)AddressMap_Ipv6MaskToPrefixLength(v6);
    // Only these three readers may throw, and only with code 0. An exception from a call above
    // would leave the function and end the run.
    try {
        bool isHost = false;
        int prefix = 0;
        IO_ParseNodeIdHostOrNetworkAddress(s, v6, &isHost, &nodeId, &prefix);
        IO_CheckIpv6NetworkAddress(s, v6, &prefix, &flag);
        IO_ParseNetworkAddress(s, v6, &prefix, &flag);
    } catch (const SFileIOException &e) {
        if (e.code() != 0)
            __builtin_trap();
    }
    return 0;
}
