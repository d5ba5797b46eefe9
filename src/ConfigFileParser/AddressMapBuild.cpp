#include "ConfigFileParser/AddressMap.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/TextUtilities.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const AddressMapBuildSeparators = "{,} \n\t";

QString addressMapBuildLatin(const char *text)
{
    return QString::fromLatin1(text ? text : "");
}

// Largest host number a network with h host bits can take; -1 (no limit
// once compared unsigned) for h = 0.
int32_t addressMapBuildCapacity(int hostBits)
{
    if (hostBits <= 0)
        return -1;
    if (hostBits >= 31)
        return 2147483646;
    return int32_t((1u << hostBits) - 2u);
}

bool addressMapBuildIsDeclaration(const char *name)
{
    return std::strcmp(name, "SUBNET") == 0 || std::strcmp(name, "LINK") == 0 || std::strcmp(name, "BENT-PIPE") == 0
           || std::strcmp(name, "ATM-LINK") == 0;
}

bool addressMapBuildIsLink(const char *name)
{
    return std::strcmp(name, "SUBNET") != 0;
}

// As atoi over the leading digits, without overflow trouble.
uint32_t addressMapBuildDecimal(const char *text)
{
    uint32_t value = 0;
    for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + uint32_t(*p - '0');
    return value;
}

struct AddressMapBuildLine
{
    uint32_t ipv4Network = 0xFFFFFFFFu;
    int ipv4HostBits = 0;
    unsigned char ipv6Network[16] = {};
    int prefixLength = 0;
    uint32_t icd = 0, aid = 0, ptp = 0;
    bool ipv4Given = false, ipv6Given = false, atmGiven = false;
    int32_t ipv4Capacity = 0, ipv6Capacity = 0, atmCapacity = 0;
    int lastKind = -1;
    QString networkText;
};

void addressMapBuildHandleNode(const NodeInput *store, AddressMap *map, AddressMapNodeList *nodeIds,
                               const AddressMapBuildLine &line, uint32_t nodeId)
{
    const int k = AddressMap_GetNumInterfaces(map, nodeId);
    const int t = AddressMap_GetNetworkProtocol(nodeId, k, line.ipv4Network, line.ipv6Network, store, nullptr);
    int32_t interfaceIndex = -1;
    const QString tooMany = QStringLiteral("Too many nodes in subnet %1").arg(line.networkText);

    if (line.lastKind == AddressAtm) {
        const int32_t n = AddressMap_GetAtmNetworkNextHost(map, MappedAtm, line.icd, line.aid, line.ptp);
        AddressMap_SetAtmNetworkNextHost(map, MappedAtm, line.icd, line.aid, line.ptp, n + 1);
        AtmAddress atm;
        atm.afi = 0x47;
        atm.icd = uint16_t(line.icd);
        atm.aid = uint16_t(line.aid);
        atm.ptp = uint16_t(line.ptp);
        atm.word = nodeId;
        atm.half1 = uint16_t(n);
        atm.half2 = uint16_t(n);
        atm.suffix = nodeId;
        AddressNetworkInfo info;
        info.icd = line.icd;
        info.aid = line.aid;
        info.ptp = line.ptp;
        AddressMap_AddNode(map, MappedAddress_fromAtm(atm), info, nodeId, nodeIds, t, &interfaceIndex);
        if (n > 2)
            ConfigLog::warning(tooMany);
        return;
    }

    const bool numberIpv6 = t == NetProtoIpv6Only || t == NetProtoDual
                            || ((t == NetProtoGsm || t == NetProtoCellular) && line.ipv6Given);
    if (numberIpv6) {
        if (t == NetProtoIpv6Only && !line.ipv6Given)
            ConfigLog::warning(QStringLiteral("interface %1 of Node %2 is IPV6_ONLY but connected to a Non-IPv6 network.\n")
                                   .arg(k)
                                   .arg(nodeId));
        static const unsigned char zero[16] = {};
        int32_t n = AddressMap_GetIpv6NetworkNextHost(map, line.ipv6Network, line.prefixLength);
        if (std::memcmp(line.ipv6Network, zero, 16) == 0 && n == 1)
            n = 2;
        unsigned char address[16];
        AddressMap_MakeIpv6HostAddress(line.ipv6Network, line.prefixLength, uint32_t(n), address);
        AddressMap_SetIpv6NetworkNextHost(map, line.ipv6Network, line.prefixLength, n + 1);
        AddressNetworkInfo info;
        std::memcpy(info.ipv6Prefix, line.ipv6Network, 16);
        info.prefixLength = line.prefixLength;
        AddressMap_AddNode(map, MappedAddress_fromIpv6(address), info, nodeId, nodeIds, t, &interfaceIndex);
        if (uint32_t(n) > uint32_t(line.ipv6Capacity))
            ConfigLog::warning(tooMany);
    }

    bool numberIpv4 = false;
    if (t == NetProtoIpv4Only) {
        if (line.ipv4Given)
            numberIpv4 = true;
        else
            // There is no network to number the interface in; it keeps no IPv4 address.
            ConfigLog::warning(QStringLiteral("interface %1 of Node %2 is IPV4_ONLY but connected to a Non-IPv4 network.\n")
                                   .arg(k)
                                   .arg(nodeId));
    } else if ((t == NetProtoDual || t == NetProtoGsm || t == NetProtoCellular || t == NetProtoNone) && line.ipv4Given) {
        numberIpv4 = true;
    }
    if (numberIpv4) {
        const uint32_t mask = AddressMap_HostBitsToMask(line.ipv4HostBits);
        const int32_t n = AddressMap_GetIpv4NetworkNextHost(map, line.ipv4Network);
        AddressMap_SetIpv4NetworkNextHost(map, line.ipv4Network, n + 1);
        AddressNetworkInfo info;
        info.hostBits = line.ipv4HostBits;
        info.subnetMask = mask;
        info.networkAddress = line.ipv4Network;
        AddressMap_AddNode(map, MappedAddress_fromIpv4(line.ipv4Network + uint32_t(n)), info, nodeId, nodeIds, t,
                           &interfaceIndex);
        if (uint32_t(n) > uint32_t(line.ipv4Capacity))
            ConfigLog::warning(tooMany);
    }
}

// Reads the network tokens of a declaration; returns where the node part starts.
void addressMapBuildReadNetworks(const char *value, AddressMapBuildLine &line)
{
    std::string token;
    const char *cursor = value;
    const char *next = nullptr;
    while (GetDelimitedToken(&token, cursor, AddressMapBuildSeparators, &next)) {
        char buffer[80];
        IO_SafeStringCopy(buffer, int(sizeof buffer) - 1, token.c_str());
        const bool sla = IO_FindCaseInsensitive(buffer, "SLA") >= 0;
        const int kind = AddressMap_GetAddressStringType(buffer);
        if (!(buffer[0] == 'N' || sla || kind == AddressAtm))
            break;
        cursor = next;
        if (kind == AddressIpv6) {
            if (sla) {
                uint32_t tla = 0, nla = 0, slaNumber = 0;
                IO_ParseIpv6NetworkAddress(buffer, &tla, &nla, &slaNumber);
                if (AddressMap_CheckSlaWidths(tla, nla, slaNumber)) {
                    int prefixLength = 64;
                    AddressMap_MakeSlaAddress(tla, nla, slaNumber, &prefixLength, line.ipv6Network);
                    line.prefixLength = 64;
                }
            } else {
                IO_ParseNetworkAddress(buffer, line.ipv6Network, &line.prefixLength);
            }
            line.ipv6Capacity = addressMapBuildCapacity(128 - line.prefixLength);
            line.ipv6Given = true;
        } else if (kind == AddressAtm) {
            IO_ParseAtmNetworkString(buffer, &line.icd, &line.aid, &line.ptp);
            line.atmCapacity = 2;
            line.atmGiven = true;
        } else {
            IO_ParseIpv4NetworkAddress(buffer, &line.ipv4Network, &line.ipv4HostBits);
            line.ipv4Capacity = addressMapBuildCapacity(line.ipv4HostBits);
            line.ipv4Given = true;
        }
        line.lastKind = kind == AddressNodeId ? AddressIpv4 : kind;
    }
}

} // namespace

void AddressMap_Build(const NodeInput *store, AddressMapNodeList *nodeIds, AddressMap *map)
{
    AddressMap_Clear(map);
    if (!store || !store->parameterNames)
        return;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name || !addressMapBuildIsDeclaration(name))
            continue;
        const char *value = store->valueTexts[i] ? store->valueTexts[i] : "";
        const bool isLink = addressMapBuildIsLink(name);
        AddressMapBuildLine line;
        addressMapBuildReadNetworks(value, line);

        if (!line.ipv6Given && line.ipv4Given) {
            char text[32];
            AddressMap_Ipv4ToIpv6NetworkString(line.ipv4Network, text, int(sizeof text));
            IO_ParseNetworkAddress(text, line.ipv6Network, &line.prefixLength);
            line.ipv6Capacity = addressMapBuildCapacity(128 - line.prefixLength);
        } else if (!line.ipv6Given && !line.atmGiven) {
            ConfigLog::warning(QStringLiteral("Neither IPv4 nor IPv6 network specified in SUBNET/LINK Configuration\n"));
            line.ipv6Capacity = addressMapBuildCapacity(128);
        }

        const char *open = std::strchr(value, '{');
        if (!open) {
            ConfigLog::warning(QStringLiteral("Could not find '{' character:\n  %1\n").arg(addressMapBuildLatin(value)));
            return;
        }
        const char *close = std::strchr(open, '}');
        if (!close) {
            ConfigLog::warning(QStringLiteral("Could not find '}' character:\n  %1\n").arg(addressMapBuildLatin(value)));
            return;
        }
        const std::string between(open, size_t(close - open));
        std::vector<char> nodeText(30001);
        IO_SafeStringCopy(nodeText.data(), 30000, between.c_str());
        std::vector<std::string> tokens;
        {
            std::string token;
            const char *cursor = nodeText.data();
            const char *next = nullptr;
            while (GetDelimitedToken(&token, cursor, AddressMapBuildSeparators, &next)) {
                tokens.push_back(token);
                cursor = next;
            }
        }
        if (tokens.empty()) {
            ConfigLog::warning(
                QStringLiteral("Can't find nodeId list, e.g. { 1, 2, .. }:\n  %1\n").arg(addressMapBuildLatin(value)));
            return;
        }

        if (line.ipv6Given) {
            char text[40];
            IO_ConvertIpv6AddressToString(line.ipv6Network, text, false);
            line.networkText = addressMapBuildLatin(text);
        } else if (line.ipv4Given) {
            char text[16];
            IO_ConvertIpv4AddressToString(line.ipv4Network, text);
            line.networkText = addressMapBuildLatin(text);
        } else if (line.atmGiven) {
            AtmAddress atm;
            atm.afi = 0x47;
            atm.icd = uint16_t(line.icd);
            atm.aid = uint16_t(line.aid);
            atm.ptp = uint16_t(line.ptp);
            char text[64];
            IO_ConvertAtmAddressToString(&atm, text);
            line.networkText = addressMapBuildLatin(text);
        }

        // A link joins two nodes; a third is reported once and left out.
        int numbered = 0;
        bool linkReported = false;
        auto handle = [&](uint32_t nodeId, bool inRange) {
            if (isLink && numbered >= 2) {
                if (!linkReported) {
                    ConfigLog::warning((inRange ? QStringLiteral("Only two nodes allowed in aLINK declaration:\n  %1\n")
                                                : QStringLiteral("Only two nodes allowed in a LINKdeclaration:\n  %1\n"))
                                           .arg(addressMapBuildLatin(value)));
                    linkReported = true;
                }
                return;
            }
            ++numbered;
            addressMapBuildHandleNode(store, map, nodeIds, line, nodeId);
        };

        uint32_t previous = 0;
        for (size_t t = 0; t < tokens.size(); ++t) {
            const std::string &token = tokens[t];
            if (token.compare(0, 4, "thru") == 0) {
                if (t + 1 >= tokens.size())
                    break;
                const uint32_t end = addressMapBuildDecimal(tokens[++t].c_str());
                const uint64_t first = uint64_t(previous) + 1;
                if (end >= first && int64_t(end) - int64_t(first) + 1 > IO_MaxRangeIds) {
                    ConfigLog::error(QStringLiteral("Error: The range %1 thru %2 names more than %3 ids and is not expanded")
                                         .arg(QString::number(previous), QString::number(end),
                                              QString::number(IO_MaxRangeIds)));
                } else {
                    for (uint64_t id = first; id <= end; ++id)
                        handle(uint32_t(id), true);
                }
                previous = end;
                continue;
            }
            previous = addressMapBuildDecimal(token.c_str());
            handle(previous, false);
        }
    }
    AddressMap_ApplyInterfaceAddressParameters(store, map);
}

void AddressMap_ApplyInterfaceAddressParameters(const NodeInput *store, AddressMap *map)
{
    if (!store || !store->parameterNames)
        return;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name)
            continue;
        const char *value = store->valueTexts[i] ? store->valueTexts[i] : "";
        const char *qualifier = store->qualifierTexts[i];
        const int index = store->instanceIndexes[i];
        const bool prefixGroup = store->prefixGroups && store->prefixGroups[i];
        if (std::strcmp(name, "IP-ADDRESS") == 0) {
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                AddressMap_UpdateIPv6Address(index, value, map, qualifier);
            else if (!prefixGroup)
                AddressMap_UpdateIpAddress(index, value, map, qualifier);
        } else if (std::strcmp(name, "IPV6-ADDRESS") == 0) {
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                AddressMap_UpdateIPv6Address(index, value, map, qualifier);
            else
                ConfigLog::error(QStringLiteral("Error in IPV6-ADDRESS configuration\n"));
        }
    }
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name)
            continue;
        const char *value = store->valueTexts[i] ? store->valueTexts[i] : "";
        const char *qualifier = store->qualifierTexts[i];
        const int index = store->instanceIndexes[i];
        const bool prefixGroup = store->prefixGroups && store->prefixGroups[i];
        if (std::strcmp(name, "IP-SUBNET-MASK") == 0) {
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                AddressMap_UpdatePrefixLength(value, map, qualifier, index, false);
            else if (!prefixGroup)
                AddressMap_UpdateSubnetMask(map, value, qualifier, index);
        } else if (std::strcmp(name, "IPV6-PREFIX-LEN") == 0) {
            bool digits = true;
            for (const char *p = value; *p; ++p)
                digits = digits && *p >= '0' && *p <= '9';
            if (digits)
                AddressMap_UpdatePrefixLength(value, map, qualifier, index, true);
            else
                ConfigLog::error(QStringLiteral("Error in IPV6-PREFIX-LEN configuration\n"));
        }
    }
}

namespace {

// The first steps the four updaters share: interface -1 means 0, and the
// qualifier must be a node id. False when a warning ended the update.
bool addressMapUpdateTarget(const char *qualifier, int *interfaceIndex, uint32_t *nodeId,
                            const QString &qualifierWarning)
{
    if (*interfaceIndex == -1)
        *interfaceIndex = 0;
    uint32_t id = 0;
    int hostBits = 0;
    bool isNodeId = false;
    if (!qualifier || !IO_ReadIpv4Text(qualifier, &id, &hostBits, &isNodeId) || !isNodeId) {
        ConfigLog::warning(qualifierWarning);
        return false;
    }
    *nodeId = id;
    return true;
}

AddressMapInterface *addressMapInterfaceAt(AddressMap *map, uint32_t nodeId, int interfaceIndex)
{
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    if (interfaceIndex < 0 || interfaceIndex >= count)
        return nullptr;
    return &map->interfaces[size_t(first + interfaceIndex)];
}

int addressMapSlotOfKind(const AddressMapInterface &interface, int kind)
{
    for (int s = 0; s < interface.addressCount && s < 2; ++s) {
        if (interface.addressSlots[s].address.kind == kind)
            return s;
    }
    return -1;
}

// Writes a new address into a slot and its entry and moves the entry to its
// ordered place. Returns false when the slot's entry lies outside the table.
bool addressMapReplaceAddress(AddressMap *map, AddressMapInterface &interface, int slotNumber,
                              const MappedAddress &address, const char *duplicateFormat)
{
    AddressMapSlot &slot = interface.addressSlots[slotNumber];
    const int count = int(map->addresses.size());
    int p = slot.addressPosition;
    if (p < 0 || p >= count)
        return false;
    AddressMap_CopyMappedAddress(&slot.address, address);
    AddressMapEntry moving = map->addresses[size_t(p)];
    AddressMap_CopyMappedAddress(&moving.address, address);
    // A mark no other slot carries while neighbours move past.
    slot.addressPosition = -2;
    auto shift = [map](int from, int to) {
        map->addresses[size_t(to)] = map->addresses[size_t(from)];
        const AddressMapEntry &moved = map->addresses[size_t(to)];
        if (moved.interfacePosition >= 0 && moved.interfacePosition < int(map->interfaces.size()))
            AddressMap_ReplaceSlotAddressIndex(map->interfaces[size_t(moved.interfacePosition)], from, to);
    };
    while (p > 0 && AddressMap_CompareMappedAddresses(address, map->addresses[size_t(p - 1)].address) < 0) {
        shift(p - 1, p);
        --p;
    }
    while (p + 1 < count && AddressMap_CompareMappedAddresses(address, map->addresses[size_t(p + 1)].address) > 0) {
        shift(p + 1, p);
        ++p;
    }
    map->addresses[size_t(p)] = moving;
    slot.addressPosition = p;
    const bool duplicate =
        (p > 0 && AddressMap_CompareMappedAddresses(map->addresses[size_t(p - 1)].address, address) == 0)
        || (p + 1 < count && AddressMap_CompareMappedAddresses(map->addresses[size_t(p + 1)].address, address) == 0);
    if (duplicate) {
        char text[64] = {};
        if (address.kind == MappedIpv4)
            IO_ConvertIpv4AddressToString(MappedAddress_ipv4(address), text);
        else
            IO_ConvertIpv6AddressToString(address.value, text, false);
        ConfigLog::warning(QString::fromLatin1(duplicateFormat).arg(QString::fromLatin1(text)));
    }
    return true;
}

} // namespace

void AddressMap_UpdateIpAddress(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier)
{
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-ADDRESS parameter must have a node ID as its qualifier.\n")))
        return;
    uint32_t address = 0;
    int hostBits = 0;
    bool isNodeId = false;
    if (!IO_ReadIpv4Text(value, &address, &hostBits, &isNodeId) || isNodeId) {
        ConfigLog::warning(QStringLiteral("IP-ADDRESS parameter must have an IP address as its value.\n"));
        return;
    }
    AddressMapInterface *interface = addressMapInterfaceAt(map, nodeId, interfaceIndex);
    if (!interface) {
        ConfigLog::warning(QStringLiteral("Interface index %1 of Node %2 does not exist for IP-ADDRESS parameter\n")
                               .arg(interfaceIndex)
                               .arg(nodeId));
        return;
    }
    const MappedAddress mapped = MappedAddress_fromIpv4(address);
    const int slot = addressMapSlotOfKind(*interface, MappedIpv4);
    if (slot >= 0) {
        addressMapReplaceAddress(map, *interface, slot, mapped, "Duplicate IP address for %1");
        return;
    }
    const int type = interface->netProtoType;
    if (type == NetProtoIpv4Only || type == NetProtoDual || type == NetProtoGsm || type == NetProtoCellular
        || type == NetProtoNone) {
        AddressNetworkInfo info;
        info.hostBits = 32;
        int32_t index = interface->interfaceIndex;
        AddressMap_AddNode(map, mapped, info, nodeId, nullptr, type, &index);
        return;
    }
    ConfigLog::warning(QStringLiteral("AddressMap_UpdateIpAddress:No IPv4 address was assigned to the Interface.\n"));
}

void AddressMap_UpdateIPv6Address(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier)
{
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-ADDRESS parameter must have a node ID as its qualifier.\n")))
        return;
    unsigned char address[16] = {};
    uint32_t valueNodeId = 0;
    IO_ParseNodeIdOrHostAddressIpv6(value, address, &valueNodeId);
    if (valueNodeId != 0) {
        ConfigLog::warning(QStringLiteral("IP-ADDRESS parameter must have an IP address as its value.\n"));
        return;
    }
    AddressMapInterface *interface = addressMapInterfaceAt(map, nodeId, interfaceIndex);
    if (!interface) {
        ConfigLog::warning(QStringLiteral("Interface index %1 of Node %2 does not exist for IP-ADDRESS parameter\n")
                               .arg(interfaceIndex)
                               .arg(nodeId));
        return;
    }
    const int slot = addressMapSlotOfKind(*interface, MappedIpv6);
    if (slot < 0) {
        ConfigLog::warning(QStringLiteral("AddressMap_UpdateIPv6Address:No IPv6 address was assigned to the Interface.\n"));
        return;
    }
    addressMapReplaceAddress(map, *interface, slot, MappedAddress_fromIpv6(address), "Duplicate IPv6 address for %1");
}

void AddressMap_UpdateSubnetMask(AddressMap *map, const char *value, const char *qualifier, int interfaceIndex)
{
    const QString valueWarning = QStringLiteral("IP-SUBNET-MASK parameter must have a subnet maskas its value.\n");
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-SUBNET-MASK parameter must have a node ID as its qualifier.\n")))
        return;
    uint32_t mask = 0;
    int hostBits = 0;
    bool isNodeId = false;
    if (!IO_ReadIpv4Text(value, &mask, &hostBits, &isNodeId) || isNodeId) {
        ConfigLog::warning(valueWarning);
        return;
    }
    AddressMapInterface *interface = addressMapInterfaceAt(map, nodeId, interfaceIndex);
    if (!interface) {
        ConfigLog::warning(
            QStringLiteral("Interface index %1 does not exist for IP-SUBNET-MASKparameter.\n").arg(interfaceIndex));
        return;
    }
    const int s = addressMapSlotOfKind(*interface, MappedIpv4);
    if (s < 0) {
        ConfigLog::warning(QStringLiteral("AddressMap_UpdateIpAddress:No IPv4 address was assigned to the Interface.\n"));
        return;
    }
    AddressMapSlot &slot = interface->addressSlots[s];
    if (slot.addressPosition < 0)
        return;
    const int bits = AddressMap_CountTrailingZeroBits(mask);
    const uint32_t network = MappedAddress_ipv4(slot.address) & mask;
    slot.network.subnetMask = mask;
    slot.network.networkAddress = network;
    slot.network.hostBits = bits;
    if (slot.addressPosition < int(map->addresses.size())) {
        AddressNetworkInfo &entry = map->addresses[size_t(slot.addressPosition)].network;
        entry.subnetMask = mask;
        entry.networkAddress = network;
        entry.hostBits = bits;
    }
}

void AddressMap_UpdatePrefixLength(const char *value, AddressMap *map, const char *qualifier, int interfaceIndex,
                                   bool isDecimalLength)
{
    const QString valueWarning = QStringLiteral("IP-SUBNET-MASK parameter must have a subnet maskas its value.\n");
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-SUBNET-MASK parameter must have a node ID as its qualifier.\n")))
        return;
    int prefixLength = 0;
    if (isDecimalLength) {
        errno = 0;
        const unsigned long length = std::strtoul(value ? value : "", nullptr, 10);
        // A prefix has at most 128 bits.
        if (errno == ERANGE || length > 128) {
            ConfigLog::error(QStringLiteral("Error in IPV6-PREFIX-LEN configuration\n"));
            return;
        }
        prefixLength = int(length);
    } else {
        unsigned char mask[16] = {};
        bool isHost = false;
        uint32_t maskNodeId = 0;
        int maskLength = 0;
        IO_ParseNodeIdHostOrNetworkAddress(value, mask, &isHost, &maskNodeId, &maskLength);
        if (IO_IsAllDigits(value) || !isHost) {
            ConfigLog::warning(valueWarning);
            return;
        }
        prefixLength = AddressMap_Ipv6MaskToPrefixLength(mask);
    }
    AddressMapInterface *interface = addressMapInterfaceAt(map, nodeId, interfaceIndex);
    if (!interface) {
        ConfigLog::warning(
            QStringLiteral("Interface index %1 does not exist for IP-SUBNET-MASKparameter.\n").arg(interfaceIndex));
        return;
    }
    const int s = addressMapSlotOfKind(*interface, MappedIpv6);
    if (s < 0) {
        ConfigLog::warning(QStringLiteral("AddressMap_UpdateIPv6Address:No IPv6 address was assigned to the Interface.\n"));
        return;
    }
    AddressMapSlot &slot = interface->addressSlots[s];
    unsigned char prefix[16] = {};
    IO_CopyIpv6Prefix(slot.address.value, prefix, prefixLength);
    std::memcpy(slot.network.ipv6Prefix, prefix, 16);
    slot.network.prefixLength = prefixLength;
    if (slot.addressPosition >= 0 && slot.addressPosition < int(map->addresses.size())) {
        AddressNetworkInfo &entry = map->addresses[size_t(slot.addressPosition)].network;
        std::memcpy(entry.ipv6Prefix, prefix, 16);
        entry.prefixLength = prefixLength;
    }
}
