#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Address texts: node ids, IPv4 hosts and networks ("N<host bits>-<address>"),
// ATM addresses ("ICD-1.AID-2.PTP-3:5"), IPv6 and TLA/NLA/SLA networks.
// Problems go to the error log (ConfigLog); the IPv6 readers that say so throw
// SFileIOException with code 0.

// A 20-byte ATM address, fields in file order.
struct AtmAddress
{
    uint8_t afi = 0;
    uint8_t reserved = 0;
    uint16_t icd = 0;
    uint16_t aid = 0;
    uint16_t ptp = 0;
    uint32_t word = 0;
    uint16_t half1 = 0;
    uint16_t half2 = 0;
    uint32_t suffix = 0;
};
static_assert(sizeof(AtmAddress) == 20, "an ATM address is 20 bytes");

using Ipv6Address = std::array<unsigned char, 16>;

// Address string kinds of AddressMap_GetAddressStringType.
enum AddressStringType { AddressNodeId = 0, AddressIpv4 = 1, AddressIpv6 = 2, AddressAtm = 3 };

// ---- node ids and IPv4 ----
// Reads a node id the way the C library's unsigned conversion would (wraps).
uint32_t IO_NodeIdValue(const char *text);
uint32_t AddressMap_HostBitsToMask(int hostBits);
int AddressMap_CountTrailingZeroBits(uint32_t mask);

void IO_ParseNodeIdHostOrNetworkAddress(const char *text, uint32_t *address, int *hostBits,
                                        bool *isNodeId);
// The IPv4 form, answering whether it wrote the address (a text it refuses
// writes nothing).
bool IO_ReadIpv4Text(const char *text, uint32_t *address, int *hostBits, bool *isNodeId);
void IO_ParseNodeIdOrHostAddress(const char *text, uint32_t *address, bool *isNodeId);
void IO_ParseIpv4NetworkAddress(const char *text, uint32_t *address, int *hostBits);
void IO_ParseIpv4AddressString(const char *text, uint32_t *address, int *hostBits, bool *isNodeId,
                               bool *valid);
bool AddressMap_ParseSubnetString(const char *text, uint32_t *address, int *hostBits);
void IO_ParseIpv4Address(const char *text, uint32_t *address);
// text must hold 16 bytes.
void IO_ConvertIpv4AddressToString(uint32_t address, char *text);
uint32_t IO_QStringToIpv4Address(const QString &text, uint32_t *subnetMask);

// ---- ATM ----
void IO_ParseNodeIdOrAtmAddress(const char *text, AtmAddress *address, bool *isAtm, uint32_t *nodeId);
void IO_ParseAtmNetworkString(const char *text, uint32_t *icd, uint32_t *aid, uint32_t *ptp);
void IO_AssignAtmSubString(const char *name, uint32_t value, uint32_t *icd, uint32_t *aid,
                           uint32_t *ptp);
// text must hold 64 bytes.
void IO_ConvertAtmAddressToString(const AtmAddress *address, char *text);
AtmAddress IO_QStringToAtmAddress(const QString &text);

int AddressMap_GetAddressStringType(const char *text);
bool IO_HasLetterAndNoColon(const char *text);

// ---- IPv6 ----
void IO_ParseIpv6AddressString(const char *text, unsigned char *value, bool *isIpv6Text,
                               uint32_t *nodeId);
int IO_ConvertStringToIpv6Address(unsigned char *value, const char *text, int count, bool hex,
                                  bool *ok = nullptr);
void IO_ParseIpv6AddressOnly(const char *text, unsigned char *address);
void IO_ParseNodeIdOrHostAddressIpv6(const char *text, unsigned char *address, uint32_t *nodeId);
void IO_ParseIpv6NetworkAddress(const char *text, uint32_t *tla, uint32_t *nla, uint32_t *sla);
// IPv6 form; throws SFileIOException (code 0).
void IO_ParseNodeIdHostOrNetworkAddress(const char *text, unsigned char *address, bool *isHost,
                                        uint32_t *nodeId, int *prefixLength);
// Throws SFileIOException (code 0).
void IO_ParseNetworkAddress(const char *text, unsigned char *address, int *prefixLength,
                            bool *tested = nullptr);
bool IO_CheckIpv6NetworkAddress(const char *text, unsigned char *address, int *prefixLength,
                                bool *tested = nullptr);
bool AddressMap_MakeSlaAddress(uint32_t tla, uint32_t nla, uint32_t sla, int *prefixLength,
                               unsigned char *address);
bool AddressMap_CheckSlaWidths(uint32_t tla, uint32_t nla, uint32_t sla);
bool AddressMap_AddressMatchesSla(const unsigned char *address, uint32_t tla, uint32_t nla,
                                  uint32_t sla);
void IO_CopyIpv6Prefix(const unsigned char *source, unsigned char *out, int bits);
bool AddressMap_IsIpv6AddressInNetwork(const unsigned char *address, const unsigned char *network,
                                       int prefixLength);
int AddressMap_Ipv6MaskToPrefixLength(const unsigned char *mask);
bool IO_IsPermanentIpv6Multicast(const unsigned char *address);
bool IO_IsValidIpv6MulticastScope(const unsigned char *address);
// text must hold 40 bytes.
void IO_ConvertIpv6AddressToString(const unsigned char *address, char *text, bool embeddedIpv4);
// Throws SFileIOException (code 0) when size is below 26.
void AddressMap_Ipv4ToIpv6NetworkString(uint32_t network, char *text, int size);
Ipv6Address IO_QStringToIpv6Address(const QString &text);
