/*
 * Builds and searches a table that ties addresses to nodes, interfaces and networks. Addresses lie
 * in one vector sorted by AddressMap_CompareMappedAddresses, interfaces in another sorted by node
 * id; the two name each other by position, so an insertion in either has to be followed by
 * relinking. AddressMap_AddNode does the inserting, and the look-ups rely on its ordering for
 * their binary searches. A third, unsorted vector keeps the next host number of each network, with
 * getters and setters that stand apart from the rest. AddressMap_GetNetworkProtocol leaves the
 * table alone and reads a protocol setting from the configuration input.
 */
#include "ConfigFileParser/AddressMap.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/SpecialSearches.h"
#include "ConfigFileParser/SFileIOException.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <iostream>

// ---------------------------------------------------------------------------
// tagged addresses

MappedAddress MappedAddress_fromIpv4(uint32_t address)
{
    MappedAddress out;
    out.kind = MappedIpv4;
    // The number is kept in the machine's own byte order, so it has to be read back with
    // MappedAddress_ipv4 and not byte by byte.
    std::memcpy(out.value, &address, 4);
    return out;
}

MappedAddress MappedAddress_fromIpv6(const unsigned char *address)
{
    MappedAddress out;
    out.kind = MappedIpv6;
    std::memcpy(out.value, address, 16);
    return out;
}

MappedAddress MappedAddress_fromAtm(const AtmAddress &address)
{
    MappedAddress out;
    out.kind = MappedAtm;
    std::memcpy(out.value, &address, sizeof(AtmAddress));
    return out;
}

uint32_t MappedAddress_ipv4(const MappedAddress &address)
{
    uint32_t out = 0;
    std::memcpy(&out, address.value, 4);
    return out;
}

AtmAddress MappedAddress_atm(const MappedAddress &address)
{
    AtmAddress out;
    std::memcpy(&out, address.value, sizeof(AtmAddress));
    return out;
}

// ---------------------------------------------------------------------------
// ordering

int AddressMap_CompareAddresses(const unsigned char *a, const unsigned char *b)
{
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// A later field counts only if all those before it are equal. With afi, icd, aid and ptp ahead of
// suffix and half2, addresses that share the first four lie next to each other in the sorted
// vector.
int AddressMap_CompareAtmAddresses(const AtmAddress &a, const AtmAddress &b)
{
    auto cmp = [](uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = cmp(a.afi, b.afi))
        return c;
    if (int c = cmp(a.icd, b.icd))
        return c;
    if (int c = cmp(a.aid, b.aid))
        return c;
    if (int c = cmp(a.ptp, b.ptp))
        return c;
    if (int c = cmp(a.suffix, b.suffix))
        return c;
    return cmp(a.half2, b.half2);
}

int AddressMap_CompareMappedAddresses(const MappedAddress &a, const MappedAddress &b)
{
    // Kind comes first, so the addresses of one kind form a single block in the sorted vector.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case MappedIpv4: {
        // Compared as numbers, since the stored bytes would give another order on a little-endian
        // machine: there 0x00000100 would come before 0x00000001.
        const uint32_t x = MappedAddress_ipv4(a);
        const uint32_t y = MappedAddress_ipv4(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case MappedIpv6:
        return AddressMap_CompareAddresses(a.value, b.value);
    case MappedAtm:
        return AddressMap_CompareAtmAddresses(MappedAddress_atm(a), MappedAddress_atm(b));
    default:
        // Two addresses of any other kind never compare equal, so AddressMap_AddNode does not take
        // them for duplicates and AddressMap_FindAddressEntry never finds them.
        return -1;
    }
}

void AddressMap_CopyMappedAddress(MappedAddress *to, const MappedAddress &from)
{
    to->kind = from.kind;
    // Only the bytes the kind uses are copied; the rest of to->value keeps its old content. The 20
    // for ATM is written out while MappedAddress_fromAtm uses sizeof(AtmAddress), so a change to
    // that type has to be followed here.
    const size_t bytes = from.kind == MappedIpv4 ? 4 : from.kind == MappedIpv6 ? 16 : from.kind == MappedAtm ? 20 : 0;
    std::memcpy(to->value, from.value, bytes);
}

void AddressMap_AppendNodeId(AddressMapNodeList *list, uint32_t nodeId)
{
    if (list)
        list->push_back(nodeId);
}

void AddressMap_ReplaceSlotAddressIndex(AddressMapInterface &interface, int32_t oldPosition, int32_t newPosition)
{
    for (int s = 0; s < interface.addressCount && s < 2; ++s) {
        if (interface.addressSlots[s].addressPosition == oldPosition) {
            interface.addressSlots[s].addressPosition = newPosition;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// insertion

namespace {

// After the address entries from `from` on moved up by one, their slots name
// them again. Walking down keeps two slots of one interface apart.
void addressMapRelinkAddresses(AddressMap *map, int from, int shift)
{
    // Say one interface holds positions 3 and 4 and an entry goes in at 2. Going down, 4 becomes 5
    // and then 3 becomes 4. Going up, 3 would become 4 first, and the next step could not tell the
    // two slots apart.
    for (int i = int(map->addresses.size()) - 1; i >= from; --i) {
        const AddressMapEntry &entry = map->addresses[size_t(i)];
        if (entry.interfacePosition >= 0 && entry.interfacePosition < int(map->interfaces.size()))
            AddressMap_ReplaceSlotAddressIndex(map->interfaces[size_t(entry.interfacePosition)], i - shift, i);
    }
}

// After interface entries from `from` on moved, their addresses name them again.
void addressMapRelinkInterfaces(AddressMap *map, int from)
{
    // Takes the address positions from the slots, so these must already be right when it runs.
    for (int i = from; i < int(map->interfaces.size()); ++i) {
        const AddressMapInterface &interface = map->interfaces[size_t(i)];
        for (int s = 0; s < interface.addressCount && s < 2; ++s) {
            const int position = interface.addressSlots[s].addressPosition;
            if (position >= 0 && position < int(map->addresses.size()))
                map->addresses[size_t(position)].interfacePosition = i;
        }
    }
}

// First position whose entry orders after the address.
int addressMapUpperBound(const AddressMap *map, const MappedAddress &address)
{
    // Entries equal to the address are passed over, so if there is one it lies just before the
    // returned position. That is where AddressMap_AddNode looks for a duplicate.
    int low = 0;
    int high = int(map->addresses.size());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (AddressMap_CompareMappedAddresses(map->addresses[size_t(mid)].address, address) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// First interface position of a node id greater than nodeId.
int addressMapInterfaceUpperBound(const AddressMap *map, uint32_t nodeId)
{
    // This is the place behind the node's last interface or, for a node not there yet, the place
    // that keeps the vector sorted.
    auto it = std::upper_bound(map->interfaces.begin(), map->interfaces.end(), nodeId,
                               [](uint32_t id, const AddressMapInterface &e) { return id < e.nodeId; });
    return int(it - map->interfaces.begin());
}

bool addressMapSlotIsAtm(const AddressMapInterface &interface)
{
    return interface.addressCount > 0 && interface.addressSlots[0].address.kind == MappedAtm;
}

} // namespace

void AddressMap_Clear(AddressMap *map)
{
    // Swapping with empty vectors gives the storage back.
    std::vector<AddressMapEntry>().swap(map->addresses);
    std::vector<AddressMapInterface>().swap(map->interfaces);
    std::vector<AddressMapNetwork>().swap(map->networks);
}

// On entry *interfaceIndex is the interface to join, or -1 for a new one; on return it holds the
// number given. A wanted number that the node does not have, or whose interface is full, leads to
// a new interface numbered in the node's own sequence. A duplicate address is logged and leaves
// the map, the list and *interfaceIndex unchanged.
void AddressMap_AddNode(AddressMap *map, const MappedAddress &address, const AddressNetworkInfo &network,
                        uint32_t nodeId, AddressMapNodeList *list, int32_t netProtoType, int32_t *interfaceIndex)
{
    // The place is settled before anything moves, so a duplicate changes nothing.
    const int place = addressMapUpperBound(map, address);
    if (place > 0 && AddressMap_CompareMappedAddresses(map->addresses[size_t(place - 1)].address, address) == 0) {
        ConfigLog::error(QStringLiteral("Error duplicate nodeId\n"));
        return;
    }

    int existing = -1;
    if (*interfaceIndex != -1) {
        int count = 0, first = 0;
        AddressMap_FindNodeEntries(map, nodeId, &count, &first);
        for (int i = first + count - 1; i >= first && count > 0; --i) {
            if (map->interfaces[size_t(i)].interfaceIndex == *interfaceIndex) {
                // An interface holds two addresses at most; a third opens a new one.
                if (map->interfaces[size_t(i)].addressCount < 2)
                    existing = i;
                break;
            }
        }
    }

    AddressMapEntry entry;
    AddressMap_CopyMappedAddress(&entry.address, address);
    entry.nodeId = nodeId;
    entry.network = network;
    if (*interfaceIndex != -1)
        entry.interfaceIndex = *interfaceIndex;
    map->addresses.insert(map->addresses.begin() + place, entry);
    // Has to run before an interface is inserted, because it follows the interfacePosition of the
    // addresses, and these still fit the old interface vector.
    addressMapRelinkAddresses(map, place + 1, 1);

    // Joining an interface needs no relinking of interfaces and no entry in list, since the node
    // is already known. The interface keeps its netProtoType, and the address goes into the next
    // unused slot.
    if (existing >= 0) {
        AddressMapInterface &interface = map->interfaces[size_t(existing)];
        AddressMapSlot &slot = interface.addressSlots[interface.addressCount];
        slot = AddressMapSlot();
        AddressMap_CopyMappedAddress(&slot.address, address);
        slot.network = network;
        slot.addressPosition = place;
        ++interface.addressCount;
        map->addresses[size_t(place)].interfacePosition = existing;
        map->addresses[size_t(place)].interfaceIndex = interface.interfaceIndex;
        return;
    }

    // Counted before the insertion, as zero here tells that the node is new and has to be appended
    // to list.
    int runCount = 0, runFirst = 0;
    AddressMap_FindNodeEntries(map, nodeId, &runCount, &runFirst);
    int freePlace = addressMapInterfaceUpperBound(map, nodeId);
    map->interfaces.insert(map->interfaces.begin() + freePlace, AddressMapInterface());
    addressMapRelinkInterfaces(map, freePlace + 1);

    int rememberedIndex = -1;
    if (address.kind == MappedIpv4 || address.kind == MappedIpv6) {
        // An IPv4 or IPv6 interface goes ahead of the node's ATM interfaces, which lets
        // AddressMap_GetInterfaceAddress count those as one block. The ATM interfaces move up one
        // place, last one first, and their numbers rise by one, so numbers a caller kept for them
        // no longer hold. With 0 for IP and 1 and 2 for ATM, 2 becomes 3, 1 becomes 2, and the new
        // interface gets the freed 1.
        while (freePlace > 0 && map->interfaces[size_t(freePlace - 1)].nodeId == nodeId
               && addressMapSlotIsAtm(map->interfaces[size_t(freePlace - 1)])) {
            AddressMapInterface moved = map->interfaces[size_t(freePlace - 1)];
            rememberedIndex = moved.interfaceIndex;
            ++moved.interfaceIndex;
            map->interfaces[size_t(freePlace)] = moved;
            for (int s = 0; s < moved.addressCount && s < 2; ++s) {
                const int position = moved.addressSlots[s].addressPosition;
                if (position >= 0 && position < int(map->addresses.size())) {
                    map->addresses[size_t(position)].interfacePosition = freePlace;
                    map->addresses[size_t(position)].interfaceIndex = moved.interfaceIndex;
                }
            }
            --freePlace;
        }
    }

    if (runCount == 0)
        AddressMap_AppendNodeId(list, nodeId);

    AddressMapInterface &interface = map->interfaces[size_t(freePlace)];
    // After a shift this place still holds a copy of the ATM interface that moved up, so it is
    // reset first.
    interface = AddressMapInterface();
    interface.nodeId = nodeId;
    interface.netProtoType = netProtoType;
    AddressMap_CopyMappedAddress(&interface.addressSlots[0].address, address);
    interface.addressSlots[0].network = network;
    interface.addressSlots[0].addressPosition = place;
    interface.addressCount = 1;
    // The number freed by the shift has precedence. Otherwise it is one more than that of the
    // node's previous interface, or 0 for the node's first.
    if (rememberedIndex >= 0)
        interface.interfaceIndex = rememberedIndex;
    else if (freePlace > 0 && map->interfaces[size_t(freePlace - 1)].nodeId == nodeId)
        interface.interfaceIndex = map->interfaces[size_t(freePlace - 1)].interfaceIndex + 1;
    else
        interface.interfaceIndex = 0;
    map->addresses[size_t(place)].interfacePosition = freePlace;
    map->addresses[size_t(place)].interfaceIndex = interface.interfaceIndex;
    *interfaceIndex = interface.interfaceIndex;
}

// ---------------------------------------------------------------------------
// network counters

namespace {

int addressMapFindIpv4Network(const AddressMap *map, uint32_t network)
{
    for (size_t i = 0; i < map->networks.size(); ++i) {
        const AddressMapNetwork &n = map->networks[i];
        if (n.kind == MappedIpv4 && n.ipv4Network == network)
            return int(i);
    }
    return -1;
}

int addressMapFindIpv6Network(const AddressMap *map, const unsigned char *prefix, int prefixLength)
{
    for (size_t i = 0; i < map->networks.size(); ++i) {
        const AddressMapNetwork &n = map->networks[i];
        // The length counts as well as the bytes, so the same prefix as /48 and as /64 makes two
        // networks with separate counters.
        if (n.kind == MappedIpv6 && n.prefixLength == prefixLength && std::memcmp(n.ipv6Prefix, prefix, 16) == 0)
            return int(i);
    }
    return -1;
}

int addressMapFindAtmNetwork(const AddressMap *map, uint32_t icd, uint32_t aid, uint32_t ptp)
{
    for (size_t i = 0; i < map->networks.size(); ++i) {
        const AddressMapNetwork &n = map->networks[i];
        if (n.kind == MappedAtm && n.icd == icd && n.aid == aid && n.ptp == ptp)
            return int(i);
    }
    return -1;
}

// Sets the next host of network i, or, where the map has no such network
// yet (i < 0), adds it as describe fills it in.
template<typename Describe>
void addressMapSetNetworkNextHost(AddressMap *map, int i, int32_t nextHost, Describe describe)
{
    // A known network only gets the new number. For a new record describe has to set the kind and
    // the keys by which the matching find function looks it up; without them the next call would
    // add a second record.
    if (i >= 0) {
        map->networks[size_t(i)].nextHost = nextHost;
        return;
    }
    AddressMapNetwork record;
    describe(record);
    record.nextHost = nextHost;
    map->networks.push_back(record);
}

} // namespace

int32_t AddressMap_GetIpv4NetworkNextHost(const AddressMap *map, uint32_t network)
{
    const int i = addressMapFindIpv4Network(map, network);
    // A network without a record starts at host 1. Asking does not create the record; the setter
    // does.
    return i < 0 ? 1 : map->networks[size_t(i)].nextHost;
}

void AddressMap_SetIpv4NetworkNextHost(AddressMap *map, uint32_t network, int32_t nextHost)
{
    addressMapSetNetworkNextHost(map, addressMapFindIpv4Network(map, network), nextHost,
                                 [&](AddressMapNetwork &record) {
                                     record.kind = MappedIpv4;
                                     record.ipv4Network = network;
                                 });
}

int32_t AddressMap_GetIpv6NetworkNextHost(const AddressMap *map, const unsigned char *prefix, int prefixLength)
{
    const int i = addressMapFindIpv6Network(map, prefix, prefixLength);
    return i < 0 ? 1 : map->networks[size_t(i)].nextHost;
}

void AddressMap_SetIpv6NetworkNextHost(AddressMap *map, const unsigned char *prefix, int prefixLength,
                                       int32_t nextHost)
{
    addressMapSetNetworkNextHost(map, addressMapFindIpv6Network(map, prefix, prefixLength), nextHost,
                                 [&](AddressMapNetwork &record) {
                                     record.kind = MappedIpv6;
                                     std::memcpy(record.ipv6Prefix, prefix, 16);
                                     record.prefixLength = prefixLength;
                                 });
}

int32_t AddressMap_GetAtmNetworkNextHost(const AddressMap *map, int /*kind*/, uint32_t icd, uint32_t aid,
                                         uint32_t ptp)
{
    const int i = addressMapFindAtmNetwork(map, icd, aid, ptp);
    return i < 0 ? 1 : map->networks[size_t(i)].nextHost;
}

void AddressMap_SetAtmNetworkNextHost(AddressMap *map, int kind, uint32_t icd, uint32_t aid, uint32_t ptp,
                                      int32_t nextHost)
{
    // Checked before the look-up, so a wrong kind throws without changing the map. The getter
    // ignores its kind argument.
    if (kind != MappedAtm)
        throw SFileIOException(QCoreApplication::translate("SFileIOHandler", "Invalid network type."),
                               SFileIOException::OutputWindow);
    addressMapSetNetworkNextHost(map, addressMapFindAtmNetwork(map, icd, aid, ptp), nextHost,
                                 [&](AddressMapNetwork &record) {
                                     record.kind = MappedAtm;
                                     record.icd = icd;
                                     record.aid = aid;
                                     record.ptp = ptp;
                                 });
}

void AddressMap_MakeIpv6HostAddress(const unsigned char *prefix, int prefixLength, uint32_t host,
                                    unsigned char *address)
{
    std::memcpy(address, prefix, 16);
    // The number of host bits, from 0 to 128. With 32 or more the host number fills the last four
    // bytes outright, and the bits between it and the prefix stay as prefix has them.
    const int w = 128 - std::clamp(prefixLength, 0, 128);
    if (w >= 32) {
        address[12] = (unsigned char)(host >> 24);
        address[13] = (unsigned char)(host >> 16);
        address[14] = (unsigned char)(host >> 8);
        address[15] = (unsigned char)host;
        return;
    }
    // Whole host bytes take the host number's bytes; the byte split between
    // network and host part has its host share OR-ed in.
    for (int b = 0; b < 4; ++b) {
        const int bitStart = b * 8; // lowest bit of this byte of n
        if (bitStart >= w)
            break;
        const unsigned char part = (unsigned char)(host >> bitStart);
        // With prefix length 116, w is 12. For host 0x2A5 the first round writes 0xA5 to
        // address[15], the second masks with 0x0F and ORs 0x02 into address[14], and the third
        // stops at bit 16. Host bits beyond w are dropped, and length 128 leaves the prefix
        // unchanged. The OR keeps bits already set, so the prefix must have zeros in the host part
        // of the split byte.
        if (bitStart + 8 <= w)
            address[15 - b] = part;
        else
            address[15 - b] |= (unsigned char)(part & ((1u << (w - bitStart)) - 1u));
    }
}

// ---------------------------------------------------------------------------
// network protocol

int AddressMap_GetNetworkProtocol(uint32_t nodeId, int interfaceIndex, uint32_t ipv4Network,
                                  const unsigned char *ipv6Network, const NodeInput *store, int *level)
{
    // Read once per numbered interface: a buffer on the stack, not a fresh
    // zeroed allocation; a value is read only when a search wrote it.
    char buffer[IO_ScratchValueSize];
    buffer[0] = '\0';
    bool found = false;
    // The outcome is kept in dual because the same buffer is used again below. The comparison is
    // exact, so only YES in capitals counts.
    IO_ReadString(nodeId, IO_AnyAddress, store, "DUAL-IP", &found, buffer, int(sizeof buffer));
    const bool dual = found && std::strcmp(buffer, "YES") == 0;

    int matchLevel = 0;
    found = false;
    buffer[0] = '\0';
    IO_ReadNetworkProtocolParameter(nodeId, interfaceIndex, ipv4Network, ipv6Network, store, "NETWORK-PROTOCOL",
                                    buffer, &found, &matchLevel, int(sizeof buffer));
    if (level)
        *level = matchLevel;
    if (!found)
        return NetProtoIpv4Only;
    // The DUAL-IP setting overrides the value found only for a match at level 4; at other levels
    // the value itself decides.
    if (matchLevel == 4 && dual)
        return NetProtoDual;
    const char *value = buffer;
    // The names are matched with case, and a value that fits none of them ends as IPv4 only, just
    // as a missing parameter does. IPV6 with a capital V would be such a value.
    if (std::strcmp(value, "IP") == 0)
        return NetProtoIpv4Only;
    if (std::strcmp(value, "NONE") == 0)
        return NetProtoNone;
    if (std::strcmp(value, "IPv6") == 0)
        return NetProtoIpv6Only;
    if (std::strcmp(value, "DUAL-IP") == 0)
        return NetProtoDual;
    if (std::strcmp(value, "GSM-LAYER3") == 0)
        return NetProtoGsm;
    if (std::strcmp(value, "CELLULAR-LAYER3") == 0)
        return NetProtoCellular;
    return NetProtoIpv4Only;
}

// ---------------------------------------------------------------------------
// look-ups

void AddressMap_FindAddressEntry(const AddressMap *map, const MappedAddress &address, bool *found, int *position)
{
    *found = false;
    const int count = int(map->addresses.size());
    if (count == 0)
        return;
    int low = 0;
    int high = count - 1;
    // The loop below tests only positions strictly between low and high, so both ends are tested
    // beforehand.
    if (AddressMap_CompareMappedAddresses(map->addresses[0].address, address) == 0) {
        *found = true;
        *position = 0;
        return;
    }
    if (AddressMap_CompareMappedAddresses(map->addresses[size_t(high)].address, address) == 0) {
        *found = true;
        *position = high;
        return;
    }
    // With five entries, 0 and 4 are done and mid is 2; if that entry is smaller than the address,
    // low becomes 2 and mid 3. The loop ends when low and high are neighbours, with nothing left
    // between them. *position is then not written, so callers have to look at *found first.
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        const int c = AddressMap_CompareMappedAddresses(map->addresses[size_t(mid)].address, address);
        if (c == 0) {
            *found = true;
            *position = mid;
            return;
        }
        if (c < 0)
            low = mid;
        else
            high = mid;
    }
}

// The interfaces of a node lie together because the vector is sorted by node id, so two binary
// searches give the run. For an unknown node *count is 0 and *first is left alone, which is why
// the callers here start it at 0.
void AddressMap_FindNodeEntries(const AddressMap *map, uint32_t nodeId, int *count, int *first)
{
    *count = 0;
    auto begin = map->interfaces.begin();
    auto lower = std::lower_bound(begin, map->interfaces.end(), nodeId,
                                  [](const AddressMapInterface &e, uint32_t id) { return e.nodeId < id; });
    if (lower == map->interfaces.end() || lower->nodeId != nodeId)
        return;
    auto upper = std::upper_bound(lower, map->interfaces.end(), nodeId,
                                  [](uint32_t id, const AddressMapInterface &e) { return id < e.nodeId; });
    *first = int(lower - begin);
    *count = int(upper - lower);
}

int AddressMap_GetNumInterfaces(const AddressMap *map, uint32_t nodeId)
{
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    return count;
}

// What interfaceIndex counts depends on the kind. For IPv4 and IPv6 it counts all of the node's
// interfaces, for ATM it starts at the first interface that has an ATM address. With IP on 0 and 1
// and ATM on 2 and 3, ATM index 1 is interface 3. If nothing fits, the result is a default
// MappedAddress.
MappedAddress AddressMap_GetInterfaceAddress(const AddressMap *map, uint32_t nodeId, int kind, int interfaceIndex)
{
    MappedAddress result;
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    if (count == 0 || interfaceIndex < 0)
        return result;
    auto firstSlotOf = [&](const AddressMapInterface &interface) {
        for (int s = 0; s < interface.addressCount && s < 2; ++s) {
            if (interface.addressSlots[s].address.kind == kind) {
                AddressMap_CopyMappedAddress(&result, interface.addressSlots[s].address);
                return;
            }
        }
    };
    if (kind == MappedIpv4 || kind == MappedIpv6) {
        if (interfaceIndex < count)
            firstSlotOf(map->interfaces[size_t(first + interfaceIndex)]);
        return result;
    }
    if (kind != MappedAtm)
        return result;
    for (int i = first; i < first + count; ++i) {
        const AddressMapInterface &interface = map->interfaces[size_t(i)];
        bool atm = false;
        for (int s = 0; s < interface.addressCount && s < 2; ++s)
            atm = atm || interface.addressSlots[s].address.kind == MappedAtm;
        if (!atm)
            continue;
        if (i + interfaceIndex < first + count)
            firstSlotOf(map->interfaces[size_t(i + interfaceIndex)]);
        break;
    }
    return result;
}

// Falls back to the node's first address of another kind if the wanted one is missing, so a caller
// has to check the kind of the result.
MappedAddress AddressMap_GetNodeAddress(const AddressMap *map, uint32_t nodeId, int kind)
{
    MappedAddress result;
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    const AddressMapSlot *any = nullptr;
    for (int i = first; i < first + count; ++i) {
        const AddressMapInterface &interface = map->interfaces[size_t(i)];
        for (int s = 0; s < interface.addressCount && s < 2; ++s) {
            const MappedAddress &a = interface.addressSlots[s].address;
            if (a.kind == kind) {
                AddressMap_CopyMappedAddress(&result, a);
                return result;
            }
            // Remembered but not returned yet, because a later slot may still hold the wanted
            // kind.
            if (!any && a.kind != MappedNone)
                any = &interface.addressSlots[s];
        }
    }
    if (any)
        AddressMap_CopyMappedAddress(&result, any->address);
    return result;
}

uint32_t AddressMap_GetFirstIpv4Address(const AddressMap *map, uint32_t nodeId)
{
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    for (int i = first; i < first + count; ++i) {
        const AddressMapInterface &interface = map->interfaces[size_t(i)];
        for (int s = 0; s < interface.addressCount && s < 2; ++s) {
            if (interface.addressSlots[s].address.kind == MappedIpv4)
                return MappedAddress_ipv4(interface.addressSlots[s].address);
        }
    }
    return 0xFFFFFFFFu;
}

uint32_t AddressMap_GetNodeIdFromIpv4Address(const AddressMap *map, uint32_t address)
{
    bool found = false;
    int position = 0;
    AddressMap_FindAddressEntry(map, MappedAddress_fromIpv4(address), &found, &position);
    return found ? map->addresses[size_t(position)].nodeId : 0xFFFFFFFFu;
}

uint32_t AddressMap_GetNodeIdFromIpv6Address(const AddressMap *map, const unsigned char *address)
{
    bool found = false;
    int position = 0;
    AddressMap_FindAddressEntry(map, MappedAddress_fromIpv6(address), &found, &position);
    return found ? map->addresses[size_t(position)].nodeId : 0xFFFFFFFFu;
}

uint32_t AddressMap_GetNetworkOfIpv4Address(const AddressMap *map, uint32_t address)
{
    bool found = false;
    int position = 0;
    AddressMap_FindAddressEntry(map, MappedAddress_fromIpv4(address), &found, &position);
    return found ? map->addresses[size_t(position)].network.networkAddress : 0xFFFFFFFFu;
}

bool AddressMap_LookupIpv6Entry(const AddressMap *map, const unsigned char *address, unsigned char *prefix)
{
    bool found = false;
    int position = 0;
    AddressMap_FindAddressEntry(map, MappedAddress_fromIpv6(address), &found, &position);
    // The prefix pointer may be null if only the presence of the address matters; on a miss
    // nothing is written to it.
    if (found && prefix)
        std::memcpy(prefix, map->addresses[size_t(position)].network.ipv6Prefix, 16);
    return found;
}

bool AddressMap_FindIpv6AddressInNetwork(const AddressMap *map, uint32_t nodeId, const unsigned char *network,
                                         int prefixLength, unsigned char *address, int *offset, int start)
{
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    // A caller can go on behind an earlier hit by way of start, and the offset counts from start,
    // not from the node's first interface. With start 1 and a match on interface 3 the offset is
    // 2.
    for (int k = std::max(start, 0); k < count; ++k) {
        const AddressMapInterface &interface = map->interfaces[size_t(first + k)];
        for (int s = 0; s < interface.addressCount && s < 2; ++s) {
            const MappedAddress &a = interface.addressSlots[s].address;
            if (a.kind == MappedIpv6 && AddressMap_IsIpv6AddressInNetwork(a.value, network, prefixLength)) {
                std::memcpy(address, a.value, 16);
                *offset = k - start;
                return true;
            }
        }
    }
    *offset = 0;
    // An offset of 0 is also what a match right at start gives, so only the return value tells the
    // two apart.
    return false;
}

int32_t AddressMap_GetIpv4NetworkHostCount(const AddressMap *map, uint32_t network)
{
    const int i = addressMapFindIpv4Network(map, network);
    // Host numbers start at 1, so a next host of 4 stands for three hosts; an unknown network has
    // none.
    return i < 0 ? 0 : map->networks[size_t(i)].nextHost - 1;
}

int32_t AddressMap_GetIpv6NetworkHostCount(const AddressMap *map, const unsigned char *prefix)
{
    int32_t result = 0;
    for (const AddressMapNetwork &n : map->networks) {
        if (n.kind == MappedIpv6 && std::memcmp(n.ipv6Prefix, prefix, 16) == 0)
            result = n.nextHost - 1;
    }
    return result;
}

int AddressMap_CheckNetworkProtocols(const AddressMap *map, uint32_t nodeId)
{
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    bool ipv4 = false, ipv6 = false, gsm = false, cellular = false;
    for (int k = 0; k < count; ++k) {
        switch (map->interfaces[size_t(first + k)].netProtoType) {
        case NetProtoIpv4Only:
        // An interface set to no network protocol is counted as IPv4 here.
        case NetProtoNone: ipv4 = true; break;
        case NetProtoIpv6Only: ipv6 = true; break;
        case NetProtoDual: ipv4 = ipv6 = true; break;
        case NetProtoGsm: gsm = true; break;
        case NetProtoCellular: cellular = true; break;
        default:
            ConfigLog::warning(QStringLiteral("   [%1].netProtoType = INVALID_NETWORK_TYPE").arg(k));
            break;
        }
    }
    // GSM wins over cellular, and both win over IP. Below them, one IPv4 and one IPv6 interface
    // together make the node dual, even if neither interface is dual itself.
    if (gsm)
        return NetProtoGsm;
    if (cellular)
        return NetProtoCellular;
    if (ipv4 && ipv6)
        return NetProtoDual;
    if (ipv6)
        return NetProtoIpv6Only;
    if (ipv4)
        return NetProtoIpv4Only;
    // Reached for a node without interfaces, or with nothing but unknown types.
    return 0;
}
