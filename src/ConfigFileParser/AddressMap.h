#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct AtmAddress;
struct NodeInput;

// Kinds of a MappedAddress; 0 is "no address" in results.
enum MappedKind { MappedNone = 0, MappedIpv4 = 1, MappedIpv6 = 2, MappedAtm = 3 };

// A tagged address: IPv4 in the first four bytes (host order), IPv6 in the
// first 16, ATM as the 20-byte AtmAddress.
struct MappedAddress
{
    int32_t kind = MappedNone;
    unsigned char value[20] = {};
};

MappedAddress MappedAddress_fromIpv4(uint32_t address);
MappedAddress MappedAddress_fromIpv6(const unsigned char *address);
MappedAddress MappedAddress_fromAtm(const AtmAddress &address);
uint32_t MappedAddress_ipv4(const MappedAddress &address);
AtmAddress MappedAddress_atm(const MappedAddress &address);

// The network an address was numbered in (or as a parameter set it).
struct AddressNetworkInfo
{
    // IPv4
    int32_t hostBits = 0;
    uint32_t subnetMask = 0;
    uint32_t networkAddress = 0;
    // IPv6
    unsigned char ipv6Prefix[16] = {};
    int32_t prefixLength = 0;
    // ATM
    uint32_t icd = 0;
    uint32_t aid = 0;
    uint32_t ptp = 0;
};

struct AddressMapEntry
{
    MappedAddress address;
    uint32_t nodeId = 0;
    AddressNetworkInfo network;
    int32_t interfaceIndex = 0;
    int32_t interfacePosition = -1;
};

struct AddressMapSlot
{
    MappedAddress address;
    AddressNetworkInfo network;
    int32_t addressPosition = -1;
};

struct AddressMapInterface
{
    uint32_t nodeId = 0;
    int32_t interfaceIndex = 0;
    int32_t netProtoType = 0;
    int32_t addressCount = 0;
    AddressMapSlot addressSlots[2];
};

struct AddressMapNetwork
{
    int32_t kind = 0;
    uint32_t ipv4Network = 0;
    unsigned char ipv6Prefix[16] = {};
    int32_t prefixLength = 0;
    uint32_t icd = 0;
    uint32_t aid = 0;
    uint32_t ptp = 0;
    int32_t nextHost = 1;
};

// The address map of one load. The address table is sorted by
// AddressMap_CompareMappedAddresses, the interface table by node id (a
// node's IP interfaces before its ATM ones), the network table unsorted.
// Each address entry names its interface entry and the slot names it back.
struct AddressMap
{
    std::vector<AddressMapEntry> addresses;
    std::vector<AddressMapInterface> interfaces;
    std::vector<AddressMapNetwork> networks;
};

// Node ids in order of first appearance; owned by the caller of the build.
using AddressMapNodeList = std::vector<uint32_t>;

// Network protocol types of an interface.
enum NetProtoType {
    NetProtoIpv4Only = 1,
    NetProtoIpv6Only = 2,
    NetProtoDual = 3,
    NetProtoGsm = 5,
    NetProtoCellular = 6,
    NetProtoNone = 8
};

// ---- ordering and copies ----
int AddressMap_CompareAddresses(const unsigned char *a, const unsigned char *b);
int AddressMap_CompareAtmAddresses(const AtmAddress &a, const AtmAddress &b);
int AddressMap_CompareMappedAddresses(const MappedAddress &a, const MappedAddress &b);
void AddressMap_CopyMappedAddress(MappedAddress *to, const MappedAddress &from);
void AddressMap_AppendNodeId(AddressMapNodeList *list, uint32_t nodeId);
void AddressMap_ReplaceSlotAddressIndex(AddressMapInterface &interface, int32_t oldPosition, int32_t newPosition);

// ---- building ----
void AddressMap_Clear(AddressMap *map);
// Inserts one address. interfaceIndex -1 asks for a new interface; it
// receives the interface's index (unchanged on a duplicate, which is logged
// and inserts nothing). list may be null when an existing interface is named.
void AddressMap_AddNode(AddressMap *map, const MappedAddress &address, const AddressNetworkInfo &network,
                        uint32_t nodeId, AddressMapNodeList *list, int32_t netProtoType, int32_t *interfaceIndex);

int32_t AddressMap_GetIpv4NetworkNextHost(const AddressMap *map, uint32_t network);
void AddressMap_SetIpv4NetworkNextHost(AddressMap *map, uint32_t network, int32_t nextHost);
int32_t AddressMap_GetIpv6NetworkNextHost(const AddressMap *map, const unsigned char *prefix, int prefixLength);
void AddressMap_SetIpv6NetworkNextHost(AddressMap *map, const unsigned char *prefix, int prefixLength,
                                       int32_t nextHost);
int32_t AddressMap_GetAtmNetworkNextHost(const AddressMap *map, int kind, uint32_t icd, uint32_t aid, uint32_t ptp);
// Throws SFileIOException (code 3, "Invalid network type.") for a kind other than 3.
void AddressMap_SetAtmNetworkNextHost(AddressMap *map, int kind, uint32_t icd, uint32_t aid, uint32_t ptp,
                                      int32_t nextHost);
void AddressMap_MakeIpv6HostAddress(const unsigned char *prefix, int prefixLength, uint32_t host,
                                    unsigned char *address);

// The netProtoType of an interface from DUAL-IP and NETWORK-PROTOCOL.
int AddressMap_GetNetworkProtocol(uint32_t nodeId, int interfaceIndex, uint32_t ipv4Network,
                                  const unsigned char *ipv6Network, const NodeInput *store, int *level);

// ---- look-ups ----
void AddressMap_FindAddressEntry(const AddressMap *map, const MappedAddress &address, bool *found, int *position);
void AddressMap_FindNodeEntries(const AddressMap *map, uint32_t nodeId, int *count, int *first);
int AddressMap_GetNumInterfaces(const AddressMap *map, uint32_t nodeId);
MappedAddress AddressMap_GetInterfaceAddress(const AddressMap *map, uint32_t nodeId, int kind, int interfaceIndex);
MappedAddress AddressMap_GetNodeAddress(const AddressMap *map, uint32_t nodeId, int kind);
uint32_t AddressMap_GetFirstIpv4Address(const AddressMap *map, uint32_t nodeId);
uint32_t AddressMap_GetNodeIdFromIpv4Address(const AddressMap *map, uint32_t address);
uint32_t AddressMap_GetNodeIdFromIpv6Address(const AddressMap *map, const unsigned char *address);
uint32_t AddressMap_GetNetworkOfIpv4Address(const AddressMap *map, uint32_t address);
bool AddressMap_LookupIpv6Entry(const AddressMap *map, const unsigned char *address, unsigned char *prefix);
bool AddressMap_FindIpv6AddressInNetwork(const AddressMap *map, uint32_t nodeId, const unsigned char *network,
                                         int prefixLength, unsigned char *address, int *offset, int start);
int32_t AddressMap_GetIpv4NetworkHostCount(const AddressMap *map, uint32_t network);
int32_t AddressMap_GetIpv6NetworkHostCount(const AddressMap *map, const unsigned char *prefix);
// The node's combined network type: 5 GSM, 6 cellular, 3 both IP kinds,
// 2 IPv6, 1 IPv4, 0 unknown.
int AddressMap_CheckNetworkProtocols(const AddressMap *map, uint32_t nodeId);

// ---- build from a cached configuration ----
void AddressMap_Build(const NodeInput *store, AddressMapNodeList *nodeIds, AddressMap *map);
void AddressMap_ApplyInterfaceAddressParameters(const NodeInput *store, AddressMap *map);
void AddressMap_UpdateIpAddress(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier);
void AddressMap_UpdateIPv6Address(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier);
void AddressMap_UpdateSubnetMask(AddressMap *map, const char *value, const char *qualifier, int interfaceIndex);
void AddressMap_UpdatePrefixLength(const char *value, AddressMap *map, const char *qualifier, int interfaceIndex,
                                   bool isDecimalLength);
