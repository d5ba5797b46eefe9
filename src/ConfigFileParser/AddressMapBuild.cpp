/*
 * Turns SUBNET, LINK, BENT-PIPE and ATM-LINK lines into numbered interfaces, then applies the
 * address, mask and prefix-length parameters to them. AddressMap_Build runs both steps on an
 * AddressMapBuilder, which appends records and finds them through hash tables until finish()
 * writes the map's sorted address and interface tables; network counters go straight into the map.
 * The parameter updaters are templates over an Ops type, so the same logic serves the builder and,
 * through AddressMapTableOps, the public functions that edit finished tables. Declarations must
 * come first, because a parameter finds its target by node id and interface index.
 */
#include "ConfigFileParser/AddressMap.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/TextUtilities.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Braces and commas count as separators like blanks, so "{1,2}" and "{ 1, 2 }" give the same
// tokens and a brace never reaches the token loops.
const char *const AddressMapBuildSeparators = "{,} \n\t";

QString addressMapBuildLatin(const char *text)
{
    // A null text becomes an empty string, so warnings can quote a value without a check of their
    // own.
    return QString::fromLatin1(text ? text : "");
}

// Largest host number a network with h host bits can take; -1 (no limit
// once compared unsigned) for h = 0.
int32_t addressMapBuildCapacity(int hostBits)
{
    // With h = 0 the -1 turns into 4294967295 in the callers' unsigned comparison, so no host
    // number exceeds it.
    if (hostBits <= 0)
        return -1;
    // The cap equals what the formula below gives for 31 bits. It also keeps the shift away from
    // counts of 32 and more, which are undefined for a 32-bit value and do occur: a 64-bit IPv6
    // prefix leaves 64 host bits.
    if (hostBits >= 31)
        return 2147483646;
    // Two numbers are taken off the range: 8 host bits give 256 - 2 = 254, 2 bits give 2, and 1
    // bit gives 0, so there even the first node draws the "too many" warning.
    return int32_t((1u << hostBits) - 2u);
}

bool addressMapBuildIsDeclaration(const char *name)
{
    // The match is exact and case-sensitive; a line with another name is passed over by the
    // numbering loop.
    return std::strcmp(name, "SUBNET") == 0 || std::strcmp(name, "LINK") == 0 || std::strcmp(name, "BENT-PIPE") == 0
           || std::strcmp(name, "ATM-LINK") == 0;
}

bool addressMapBuildIsLink(const char *name)
{
    // Relies on the caller having passed addressMapBuildIsDeclaration first. Under that condition
    // everything but SUBNET is a link, so LINK, BENT-PIPE and ATM-LINK share the limit of two
    // nodes.
    return std::strcmp(name, "SUBNET") != 0;
}

// As atoi over the leading digits, without overflow trouble.
uint32_t addressMapBuildDecimal(const char *text)
{
    // Unsigned arithmetic wraps instead of overflowing: "4294967297" reads as 1. Reading stops at
    // the first other character, so "12a" gives 12, and a text without leading digits gives 0.
    uint32_t value = 0;
    for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + uint32_t(*p - '0');
    return value;
}

// What the network tokens of one declaration said. It is filled before the first node of the line
// is numbered and is the same for each of its nodes; the running host numbers live in the
// builder's network counters instead, so they carry over to later lines with the same network.
struct AddressMapBuildLine
{
    // Stays all ones when the line names no IPv4 network, and is handed to
    // AddressMap_GetNetworkProtocol in that form.
    uint32_t ipv4Network = 0xFFFFFFFFu;
    int ipv4HostBits = 0;
    unsigned char ipv6Network[16] = {};
    int prefixLength = 0;
    uint32_t icd = 0, aid = 0, ptp = 0;
    // These tell whether the line itself named a network of the kind. An IPv6 network derived from
    // the IPv4 one fills ipv6Network but leaves ipv6Given false, and the numbering treats the two
    // cases differently.
    bool ipv4Given = false, ipv6Given = false, atmGiven = false;
    int32_t ipv4Capacity = 0, ipv6Capacity = 0, atmCapacity = 0;
    // Kind of the last network token read, or -1 when there was none. It alone decides whether the
    // nodes get ATM addresses, so on a line that mixes kinds the order of the tokens matters.
    int lastKind = -1;
    // The network as the "Too many nodes" warnings print it.
    QString networkText;
};

// The format must hold one %1 for the address. Anything that is not IPv4 is printed as IPv6, which
// fits the callers here: only IPv4 and IPv6 addresses are ever replaced.
void addressMapBuildReportDuplicate(const MappedAddress &address, const char *duplicateFormat)
{
    char text[64] = {};
    if (address.kind == MappedIpv4)
        IO_ConvertIpv4AddressToString(MappedAddress_ipv4(address), text);
    else
        IO_ConvertIpv6AddressToString(address.value, text, false);
    ConfigLog::warning(QString::fromLatin1(duplicateFormat).arg(QString::fromLatin1(text)));
}

// Replacements that left an address shared, told after the last of a run of
// parameters (interfaces that trade addresses share one only in between).
struct AddressMapSharedAddresses
{
    // Holds the format pointer, not a copy of its text, so the text must outlive the run; the
    // callers pass string literals.
    std::vector<std::pair<MappedAddress, const char *>> met;

    // One warning per address still shared, in the order they were met.
    template<typename StillShared>
    void report(StillShared stillShared)
    {
        // One address can be met several times, for example when three interfaces are set to it,
        // but it is told once. The search through the reported ones is linear, which stays cheap
        // as long as few addresses remain shared.
        std::vector<MappedAddress> reported;
        for (const auto &entry : met) {
            const MappedAddress &address = entry.first;
            const bool again = std::any_of(reported.begin(), reported.end(), [&address](const MappedAddress &other) {
                return AddressMap_CompareMappedAddresses(other, address) == 0;
            });
            // The caller's test looks at the state after the whole run. If A takes B's address and
            // B then moves away, the address was met but has one holder left, so nothing is said.
            if (again || !stillShared(address))
                continue;
            reported.push_back(address);
            addressMapBuildReportDuplicate(address, entry.second);
        }
        // Emptying the list lets the same object collect the next run without telling old entries
        // again.
        met.clear();
    }
};

// The build's working form of the map. Inserting into the sorted tables
// moves every later entry and renames it in its interface, which makes a
// large build quadratic. Here entries and interfaces only ever append, each
// node keeps the list of its interfaces, duplicates are found through a
// count per address, and finish() sorts and writes the tables once, exactly
// as the one-by-one inserts would have left them. Of equal addresses (an
// address parameter may repeat another interface's), the table's step-by-
// step move leaves a moved entry past the others when its address went
// down, before them when it went up, and in place when it stayed; a
// tie-break rank that grows, shrinks or stays keeps that order.
struct AddressMapBuildKey
{
    // Kind is part of the key, so an IPv4 address and an IPv6 address with the same leading words
    // stay different. Words a kind does not use remain zero, which lets equality compare the whole
    // array.
    int32_t kind = 0;
    uint32_t words[5] = {};

    AddressMapBuildKey() = default;
    explicit AddressMapBuildKey(const MappedAddress &address)
        : kind(address.kind)
    {
        if (address.kind == MappedIpv4) {
            words[0] = MappedAddress_ipv4(address);
        } else if (address.kind == MappedAtm) {
            // The fields the address order compares, and only those.
            const AtmAddress atm = MappedAddress_atm(address);
            // The remaining ATM fields, word and half1, stay out of the key. Two addresses that
            // differ only there count as the same one, just as they do in the sort at the end;
            // adding a field here without adding it to sortKey would break that match.
            words[0] = atm.afi;
            words[1] = (uint32_t(atm.icd) << 16) | atm.aid;
            words[2] = (uint32_t(atm.ptp) << 16) | atm.half2;
            words[3] = atm.suffix;
        } else {
            std::memcpy(words, address.value, address.kind == MappedIpv6 ? 16 : 20);
        }
    }

    bool operator==(const AddressMapBuildKey &other) const
    {
        return kind == other.kind && std::memcmp(words, other.words, sizeof words) == 0;
    }
};

struct AddressMapBuildKeyHash
{
    size_t operator()(const AddressMapBuildKey &key) const
    {
        // Each word is mixed in by xor and multiply, and the high bits are folded down at the end
        // because the table uses only the low bits of the hash to choose a slot.
        uint64_t h = 1469598103934665603ull ^ uint64_t(uint32_t(key.kind));
        for (const uint32_t w : key.words)
            h = (h ^ w) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }
};

// Fixed-size network keys, hashed without building strings.
template<size_t N>
struct AddressMapBuildWordsHash
{
    size_t operator()(const std::array<uint32_t, N> &words) const
    {
        uint64_t h = 1469598103934665603ull;
        for (const uint32_t w : words)
            h = (h ^ w) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }
};

struct AddressMapBuildIdHash
{
    size_t operator()(uint32_t id) const
    {
        // Node ids and networks are often consecutive or share their low bits. The multiplication
        // spreads them, and the fold brings the well-mixed upper half into the low bits that the
        // table's mask keeps.
        const uint64_t h = uint64_t(id) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
    }
};

// An open-addressing table: no allocation per key, which a build of a
// million addresses would otherwise spend most of its time on. Keys are
// never removed.
template<typename Key, typename Value, typename Hash>
class AddressMapBuildTable
{
public:
    size_t size() const { return m_used; }

    Value *find(const Key &key)
    {
        // An empty table has no slots, so slotOf would compute its mask from size 0; this test
        // must come first.
        if (m_used == 0)
            return nullptr;
        const size_t i = slotOf(key);
        // slotOf stops either at the key or at the free slot where it would go, so the occupied
        // flag tells a hit from a miss. The pointer holds only until the next operator[], which
        // may grow the table.
        return m_full[i] ? &m_values[i] : nullptr;
    }

    const Value *find(const Key &key) const { return const_cast<AddressMapBuildTable *>(this)->find(key); }

    // The key's value, made (value-initialised) when missing. Later calls
    // may move the values.
    Value &operator[](const Key &key)
    {
        // Keeps the table at most half full: 16 slots take 8 keys, and the next call grows it to
        // 32. Besides speed this guarantees a free slot, without which the probing loop in slotOf
        // would never end for a missing key. Growing must come before slotOf, whose result it
        // would invalidate.
        if ((m_used + 1) * 2 > m_keys.size())
            grow();
        const size_t i = slotOf(key);
        if (!m_full[i]) {
            m_full[i] = 1;
            m_keys[i] = key;
            m_values[i] = Value();
            ++m_used;
        }
        return m_values[i];
    }

    template<typename Visit>
    void forEach(Visit visit)
    {
        // Visits in slot order, which follows the hashes and the table size. A caller that needs a
        // defined order must sort, as finish() does with the node ids.
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (m_full[i])
                visit(m_keys[i], m_values[i]);
        }
    }

private:
    size_t slotOf(const Key &key) const
    {
        // Sizes start at 16 and double, so they are powers of two and size - 1 works as a bit mask
        // in place of a division.
        const size_t mask = m_keys.size() - 1;
        size_t i = Hash()(key) & mask;
        // Linear probing: step to the next slot, wrapping at the end, until the key or a free slot
        // turns up. This is why keys can't simply be removed; a gap would cut off keys stored
        // behind it.
        while (m_full[i] && !(m_keys[i] == key))
            i = (i + 1) & mask;
        return i;
    }

    void grow()
    {
        std::vector<Key> keys(std::max<size_t>(16, m_keys.size() * 2));
        std::vector<Value> values(keys.size());
        std::vector<unsigned char> full(keys.size(), 0);
        // After the swaps the members are the new empty arrays and the locals hold the old
        // content. slotOf works on the members, so the keys below are placed by the new mask.
        keys.swap(m_keys);
        values.swap(m_values);
        full.swap(m_full);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!full[i])
                continue;
            const size_t j = slotOf(keys[i]);
            m_full[j] = 1;
            m_keys[j] = keys[i];
            m_values[j] = std::move(values[i]);
        }
    }

    std::vector<Key> m_keys;
    std::vector<Value> m_values;
    std::vector<unsigned char> m_full;
    size_t m_used = 0;
};

// The address order as plain numbers, for the one sort at the end.
struct AddressMapBuildSortKey
{
    int32_t kind = 0;
    // Index of the record in the builder's entry list. It is carried along to find the record
    // after the sort and takes no part in the comparison.
    int32_t entry = 0;
    uint64_t high = 0;
    uint64_t low = 0;
    int64_t rank = 0;

    bool operator<(const AddressMapBuildSortKey &other) const
    {
        if (kind != other.kind)
            return kind < other.kind;
        if (high != other.high)
            return high < other.high;
        if (low != other.low)
            return low < other.low;
        // Equal addresses are told apart by rank alone. addNode refuses an address already held,
        // so at most one holder still has rank 0, while each rank given by replace is used once.
        // The order is therefore complete and an unstable sort gives one result.
        return rank < other.rank;
    }
};

struct AddressMapBuildEntry
{
    AddressMapEntry entry;
    // Index of the interface in the builder's list, not its final place; finish() translates it.
    int32_t owner = -1;
    int64_t rank = 0;
};

struct AddressMapBuildInterface
{
    AddressMapInterface data;
    // Record numbers that run parallel to data.addressSlots: entries[s] is the table entry behind
    // slot s. Below data.addressCount they are set, above it they stay -1.
    int32_t entries[2] = {-1, -1};
    // Place in the finished interface table, known only once finish() has put the nodes in order.
    int32_t position = -1;
};

class AddressMapBuilder
{
public:
    using Handle = AddressMapBuildInterface *;

    explicit AddressMapBuilder(AddressMap *map)
        : m_map(map)
    {
    }

    int interfaceCount(uint32_t nodeId) const
    {
        // Uses find rather than operator[], so asking about an unknown node answers 0 without
        // creating an entry that would later look like a node.
        const std::vector<int32_t> *run = m_nodes.find(nodeId);
        return run ? int(run->size()) : 0;
    }

    Handle interfaceAt(uint32_t nodeId, int interfaceIndex)
    {
        // The place in the node's list serves as the interface index. Both agree because addNode
        // gives each new interface the index of the place where it is inserted and raises the ones
        // it pushes back.
        const std::vector<int32_t> *run = m_nodes.find(nodeId);
        if (!run || interfaceIndex < 0 || interfaceIndex >= int(run->size()))
            return nullptr;
        return &m_interfaces[size_t((*run)[size_t(interfaceIndex)])];
    }

    // From here to replace and addNode the class offers the same operations as AddressMapTableOps,
    // and the updater templates use nothing else. Every slot has a record from the moment it is
    // made, so slotLinked has nothing to check.
    static AddressMapInterface &data(Handle h) { return h->data; }
    static bool slotLinked(Handle, int) { return true; }
    AddressNetworkInfo *entryNetwork(Handle h, int slot)
    {
        // The slot must lie below the interface's addressCount, since entries is -1 beyond it. The
        // updaters take their slot from addressMapSlotOfKind, which keeps to that range.
        return &m_entries[size_t(h->entries[slot])].entry.network;
    }

    // AddressMap_AddNode on the working form.
    void addNode(const MappedAddress &address, const AddressNetworkInfo &network, uint32_t nodeId,
                 AddressMapNodeList *list, int32_t netProtoType, int32_t *interfaceIndex)
    {
        const AddressMapBuildKey key(address);
        const int32_t *present = m_counts.find(key);
        // A count can be zero for a key that is present, after replace moved the last holder away;
        // such an address is free again. On a real duplicate the caller's interface index stays
        // untouched, so a later address for the same node opens its own interface.
        if (present && *present > 0) {
            ConfigLog::error(QStringLiteral("Error duplicate nodeId\n"));
            return;
        }
        std::vector<int32_t> &run = m_nodes[nodeId];
        const size_t runCount = run.size();
        int32_t existing = -1;
        if (*interfaceIndex != -1) {
            // Searches from the newest interface back, since the usual caller names the one it has
            // just made. When that interface is full the search ends with existing still -1, and
            // the code below opens a new one.
            for (size_t i = runCount; i-- > 0;) {
                const AddressMapInterface &candidate = m_interfaces[size_t(run[i])].data;
                if (candidate.interfaceIndex == *interfaceIndex) {
                    // An interface holds two addresses at most; a third opens a new one.
                    if (candidate.addressCount < 2)
                        existing = run[i];
                    break;
                }
            }
        }

        const int32_t entryNumber = int32_t(m_entries.size());
        m_entries.emplace_back();
        AddressMapBuildEntry &record = m_entries.back();
        AddressMap_CopyMappedAddress(&record.entry.address, address);
        record.entry.nodeId = nodeId;
        record.entry.network = network;
        if (*interfaceIndex != -1)
            record.entry.interfaceIndex = *interfaceIndex;
        // Counted here, before the paths for an existing and a new interface part, so both
        // register the address exactly once.
        ++m_counts[key];

        // Second address of an interface, normally the IPv4 address after the IPv6 one of a dual
        // node. The interface keeps its own protocol type; the netProtoType argument matters only
        // for a new interface.
        if (existing >= 0) {
            AddressMapBuildInterface &owner = m_interfaces[size_t(existing)];
            AddressMapInterface &interface = owner.data;
            AddressMapSlot &slot = interface.addressSlots[interface.addressCount];
            slot = AddressMapSlot();
            AddressMap_CopyMappedAddress(&slot.address, address);
            slot.network = network;
            owner.entries[interface.addressCount] = entryNumber;
            ++interface.addressCount;
            record.owner = existing;
            record.entry.interfaceIndex = interface.interfaceIndex;
            return;
        }

        // A node's IP interfaces stand before its ATM ones, which move up.
        size_t freePlace = runCount;
        // Example: a node has IPv4 at index 0 and ATM at 1 and 2. A new IPv4 interface pushes the
        // ATM ones to 2 and 3; the loop runs from the back, so the last index remembered is 1,
        // which becomes the index and the place of the new one.
        int rememberedIndex = -1;
        if (address.kind == MappedIpv4 || address.kind == MappedIpv6) {
            while (freePlace > 0) {
                AddressMapBuildInterface &moved = m_interfaces[size_t(run[freePlace - 1])];
                if (moved.data.addressCount <= 0 || moved.data.addressSlots[0].address.kind != MappedAtm)
                    break;
                rememberedIndex = moved.data.interfaceIndex;
                ++moved.data.interfaceIndex;
                // The entry records carry a copy of the interface index and have to follow, or the
                // finished address table would name the old one.
                for (int s = 0; s < moved.data.addressCount && s < 2; ++s)
                    m_entries[size_t(moved.entries[s])].entry.interfaceIndex = moved.data.interfaceIndex;
                --freePlace;
            }
        }

        // Appending only for a node's first interface gives the list its order of first appearance
        // without repeats. It also means a null list is fine for a node that already has an
        // interface, as in the IP-ADDRESS updater.
        if (runCount == 0)
            AddressMap_AppendNodeId(list, nodeId);

        const int32_t interfaceNumber = int32_t(m_interfaces.size());
        m_interfaces.emplace_back();
        AddressMapBuildInterface &made = m_interfaces.back();
        AddressMapInterface &interface = made.data;
        interface.nodeId = nodeId;
        interface.netProtoType = netProtoType;
        AddressMap_CopyMappedAddress(&interface.addressSlots[0].address, address);
        interface.addressSlots[0].network = network;
        interface.addressCount = 1;
        // In order: take over the index of the first ATM interface moved, else follow the
        // interface before it, else start at 0. This keeps index and place in the list equal,
        // which interfaceAt depends on.
        if (rememberedIndex >= 0)
            interface.interfaceIndex = rememberedIndex;
        else if (freePlace > 0)
            interface.interfaceIndex = m_interfaces[size_t(run[freePlace - 1])].data.interfaceIndex + 1;
        else
            interface.interfaceIndex = 0;
        made.entries[0] = entryNumber;
        record.owner = interfaceNumber;
        record.entry.interfaceIndex = interface.interfaceIndex;
        *interfaceIndex = interface.interfaceIndex;
        // Inserted last, because the steps above still use freePlace and runCount as they were
        // before the new interface.
        run.insert(run.begin() + std::ptrdiff_t(freePlace), interfaceNumber);
    }

    // A slot's new address. Whether it is shared is told once every address
    // parameter is applied (reportDuplicates): interfaces that trade
    // addresses share one only until the second of them is applied.
    void replace(Handle h, int slotNumber, const MappedAddress &address, const char *duplicateFormat)
    {
        AddressMapSlot &slot = h->data.addressSlots[slotNumber];
        AddressMap_CopyMappedAddress(&slot.address, address);
        AddressMapBuildEntry &record = m_entries[size_t(h->entries[slotNumber])];
        // Compared before the record is overwritten, since the direction of the move needs the old
        // address. The slot already has the new one by now, so it can't be used for this.
        const int direction = AddressMap_CompareMappedAddresses(address, record.entry.address);
        // The old address is released before the new one is counted. Setting an address to the
        // value it already has then goes from 1 to 0 and back to 1 and is not taken for a
        // duplicate.
        const AddressMapBuildKey oldKey(record.entry.address);
        if (int32_t *old = m_counts.find(oldKey))
            --*old;
        AddressMap_CopyMappedAddress(&record.entry.address, address);
        // Each move down gets a rank above all given so far, each move up one below all, and an
        // unchanged address keeps its rank. With 0 as the start, the first move down gets 1 and
        // the first move up -1.
        if (direction < 0)
            record.rank = ++m_highestRank;
        else if (direction > 0)
            record.rank = --m_lowestRank;
        int32_t &count = m_counts[AddressMapBuildKey(address)];
        const bool duplicate = count > 0;
        ++count;
        if (duplicate)
            m_shared.met.push_back({address, duplicateFormat});
    }

    void reportDuplicates()
    {
        // Asks the counts as they stand after the last parameter. If interfaces with .1 and .2
        // trade addresses, .2 has count 2 after the first step and is noted, but 1 after the
        // second, so no warning appears.
        m_shared.report([this](const MappedAddress &address) {
            const int32_t *count = m_counts.find(AddressMapBuildKey(address));
            return count && *count > 1;
        });
    }

    // ---- network counters: the map's own table, found through keys ----
    template<typename Index, typename Key>
    int32_t nextHostAt(const Index &index, const Key &key) const
    {
        // The tables hold positions in the map's network vector, not pointers, because the vector
        // may move its elements when it grows. A network without a counter starts at host number
        // 1; asking does not create it.
        const size_t *at = index.find(key);
        return at ? m_map->networks[*at].nextHost : 1;
    }

    // The first time a key is set, its network is added as describe fills
    // it in.
    template<typename Index, typename Key, typename Describe>
    void setNextHostAt(Index &index, const Key &key, int32_t nextHost, Describe describe)
    {
        if (const size_t *at = index.find(key)) {
            m_map->networks[*at].nextHost = nextHost;
            return;
        }
        // The size before the push is the position the new record is about to get, so this must
        // come before the push_back below.
        index[key] = m_map->networks.size();
        AddressMapNetwork record;
        describe(record);
        record.nextHost = nextHost;
        m_map->networks.push_back(record);
    }

    int32_t ipv4NextHost(uint32_t network) const { return nextHostAt(m_ipv4Networks, network); }

    void setIpv4NextHost(uint32_t network, int32_t nextHost)
    {
        // The counter depends on the network address alone; host bits are not part of the key. Two
        // declarations with the same IPv4 network therefore keep counting together even if they
        // state different sizes.
        setNextHostAt(m_ipv4Networks, network, nextHost, [&](AddressMapNetwork &record) {
            record.kind = MappedIpv4;
            record.ipv4Network = network;
        });
    }

    int32_t ipv6NextHost(const unsigned char *prefix, int prefixLength) const
    {
        // Unlike IPv4, the key includes the prefix length: the same prefix bytes with lengths 48
        // and 64 have separate counters.
        return nextHostAt(m_ipv6Networks, ipv6Key(prefix, prefixLength));
    }

    void setIpv6NextHost(const unsigned char *prefix, int prefixLength, int32_t nextHost)
    {
        setNextHostAt(m_ipv6Networks, ipv6Key(prefix, prefixLength), nextHost, [&](AddressMapNetwork &record) {
            record.kind = MappedIpv6;
            std::memcpy(record.ipv6Prefix, prefix, 16);
            record.prefixLength = prefixLength;
        });
    }

    int32_t atmNextHost(uint32_t icd, uint32_t aid, uint32_t ptp) const
    {
        return nextHostAt(m_atmNetworks, atmKey(icd, aid, ptp));
    }

    void setAtmNextHost(uint32_t icd, uint32_t aid, uint32_t ptp, int32_t nextHost)
    {
        setNextHostAt(m_atmNetworks, atmKey(icd, aid, ptp), nextHost, [&](AddressMapNetwork &record) {
            record.kind = MappedAtm;
            record.icd = icd;
            record.aid = aid;
            record.ptp = ptp;
        });
    }

    // Writes the address and interface tables with their cross references.
    void finish()
    {
        // The tables are swapped into the map at the end, so a second run would replace them with
        // stale data; the flag makes further calls do nothing.
        if (m_finished)
            return;
        m_finished = true;
        std::vector<uint32_t> nodeIds;
        nodeIds.reserve(m_nodes.size());
        m_nodes.forEach([&nodeIds](uint32_t nodeId, const std::vector<int32_t> &) { nodeIds.push_back(nodeId); });
        // The hash table yields ids in no useful order. Sorting them puts each node's interfaces
        // in one run of the table, in node order, which look-ups by node id rely on.
        std::sort(nodeIds.begin(), nodeIds.end());
        std::vector<AddressMapInterface> interfaces;
        interfaces.reserve(m_interfaces.size());
        for (const uint32_t nodeId : nodeIds) {
            for (const int32_t i : *m_nodes.find(nodeId)) {
                // Only places are handed out in this pass, with empty interfaces as placeholders.
                // The data can't be copied yet, because its slots still lack the address positions
                // that the sort below determines.
                m_interfaces[size_t(i)].position = int32_t(interfaces.size());
                interfaces.emplace_back();
            }
        }

        std::vector<AddressMapBuildSortKey> order;
        order.reserve(m_entries.size());
        // Sorting small number keys avoids both moving whole entries and calling the general
        // comparison for each pair.
        for (size_t i = 0; i < m_entries.size(); ++i)
            order.push_back(sortKey(m_entries[i], int32_t(i)));
        std::sort(order.begin(), order.end());
        std::vector<AddressMapEntry> addresses;
        addresses.reserve(order.size());
        for (const AddressMapBuildSortKey &key : order) {
            const int32_t e = key.entry;
            const AddressMapBuildEntry &record = m_entries[size_t(e)];
            const int32_t at = int32_t(addresses.size());
            addresses.push_back(record.entry);
            if (record.owner < 0)
                continue;
            AddressMapBuildInterface &owner = m_interfaces[size_t(record.owner)];
            // The two halves of the cross reference: the entry learns where its interface stands,
            // and the slot backed by this record learns where the entry stands. It needs the
            // interface positions from the first pass.
            addresses.back().interfacePosition = owner.position;
            for (int s = 0; s < owner.data.addressCount && s < 2; ++s) {
                if (owner.entries[s] == e)
                    owner.data.addressSlots[s].addressPosition = at;
            }
        }
        // Must follow the loop above, which fills in addressPosition; copying earlier would leave
        // the slots at -1.
        for (const AddressMapBuildInterface &interface : m_interfaces) {
            if (interface.position >= 0)
                interfaces[size_t(interface.position)] = interface.data;
        }
        m_map->addresses.swap(addresses);
        m_map->interfaces.swap(interfaces);
    }

private:
    using Ipv6NetworkKey = std::array<uint32_t, 5>;
    using AtmNetworkKey = std::array<uint32_t, 3>;

    static Ipv6NetworkKey ipv6Key(const unsigned char *prefix, int prefixLength)
    {
        Ipv6NetworkKey key{};
        std::memcpy(key.data(), prefix, 16);
        key[4] = uint32_t(prefixLength);
        return key;
    }

    static AtmNetworkKey atmKey(uint32_t icd, uint32_t aid, uint32_t ptp) { return AtmNetworkKey{icd, aid, ptp}; }

    // Matches AddressMap_CompareMappedAddresses for the kinds a build makes.
    static AddressMapBuildSortKey sortKey(const AddressMapBuildEntry &record, int32_t entry)
    {
        AddressMapBuildSortKey key;
        const MappedAddress &a = record.entry.address;
        key.kind = a.kind;
        key.entry = entry;
        key.rank = record.rank;
        if (a.kind == MappedIpv4) {
            key.high = MappedAddress_ipv4(a);
        } else if (a.kind == MappedIpv6) {
            // The first byte ends up as the most significant one, so comparing the two 64-bit
            // halves as numbers gives the same order as comparing the 16 bytes from the front.
            for (int i = 0; i < 8; ++i) {
                key.high = (key.high << 8) | a.value[i];
                key.low = (key.low << 8) | a.value[8 + i];
            }
        } else if (a.kind == MappedAtm) {
            const AtmAddress atm = MappedAddress_atm(a);
            // The fields are packed with the most significant first, so one number comparison
            // replaces a field-by-field one. They must remain the fields AddressMapBuildKey uses,
            // or duplicates and sort order would disagree.
            key.high = (uint64_t(atm.afi) << 48) | (uint64_t(atm.icd) << 32) | (uint64_t(atm.aid) << 16) | atm.ptp;
            key.low = (uint64_t(atm.suffix) << 16) | atm.half2;
        }
        return key;
    }

    AddressMap *m_map;
    // Deques: a reference stays valid while later records are added.
    std::deque<AddressMapBuildEntry> m_entries;
    // A Handle points into this deque, and addNode holds a reference to a record while others are
    // reached by number; appending at the end leaves both valid.
    std::deque<AddressMapBuildInterface> m_interfaces;
    AddressMapBuildTable<uint32_t, std::vector<int32_t>, AddressMapBuildIdHash> m_nodes;
    AddressMapBuildTable<AddressMapBuildKey, int32_t, AddressMapBuildKeyHash> m_counts;
    int64_t m_highestRank = 0;
    int64_t m_lowestRank = 0;
    AddressMapSharedAddresses m_shared;
    // The three network tables map a key to a position in the map's own network vector. The
    // counters are thus already in the map while the build runs, and finish() has nothing to write
    // for them.
    AddressMapBuildTable<uint32_t, size_t, AddressMapBuildIdHash> m_ipv4Networks;
    AddressMapBuildTable<Ipv6NetworkKey, size_t, AddressMapBuildWordsHash<5>> m_ipv6Networks;
    AddressMapBuildTable<AtmNetworkKey, size_t, AddressMapBuildWordsHash<3>> m_atmNetworks;
    bool m_finished = false;
};

void addressMapBuildHandleNode(const NodeInput *store, AddressMapBuilder &map, AddressMapNodeList *nodeIds,
                               const AddressMapBuildLine &line, uint32_t nodeId)
{
    // The interface about to be made has not been added yet, so the count of existing ones is the
    // index under which its protocol is looked up.
    const int k = map.interfaceCount(nodeId);
    const int t = AddressMap_GetNetworkProtocol(nodeId, k, line.ipv4Network, line.ipv6Network, store, nullptr);
    // Shared by the addNode calls below: -1 makes the first open an interface and store its index
    // here, and the second then puts its address in the same interface. If the first was refused
    // as a duplicate it is still -1, and the IPv4 address opens the interface.
    int32_t interfaceIndex = -1;
    const auto tooMany = [&line] { return QStringLiteral("Too many nodes in subnet %1").arg(line.networkText); };

    if (line.lastKind == AddressAtm) {
        // The counter is read and advanced before the address is added, so a refused address still
        // uses up its number.
        const int32_t n = map.atmNextHost(line.icd, line.aid, line.ptp);
        map.setAtmNextHost(line.icd, line.aid, line.ptp, n + 1);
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
        map.addNode(MappedAddress_fromAtm(atm), info, nodeId, nodeIds, t, &interfaceIndex);
        // The third and later nodes are numbered all the same; the warning only reports them.
        if (n > 2)
            ConfigLog::warning(tooMany());
        return;
    }

    // IPv6-only and dual interfaces are numbered even when the line has no IPv6 network, in the
    // network derived from the IPv4 one. GSM and cellular interfaces get an IPv6 address only from
    // a network the line really names.
    const bool numberIpv6 = t == NetProtoIpv6Only || t == NetProtoDual
                            || ((t == NetProtoGsm || t == NetProtoCellular) && line.ipv6Given);
    if (numberIpv6) {
        if (t == NetProtoIpv6Only && !line.ipv6Given)
            ConfigLog::warning(QStringLiteral("interface %1 of Node %2 is IPV6_ONLY but connected to a Non-IPv6 network.\n")
                                   .arg(k)
                                   .arg(nodeId));
        static const unsigned char zero[16] = {};
        int32_t n = map.ipv6NextHost(line.ipv6Network, line.prefixLength);
        // In the all-zero network number 1 is passed over: the first node gets 2, and the counter
        // is then stored as 3, so this can apply only once per prefix length.
        if (std::memcmp(line.ipv6Network, zero, 16) == 0 && n == 1)
            n = 2;
        unsigned char address[16];
        AddressMap_MakeIpv6HostAddress(line.ipv6Network, line.prefixLength, uint32_t(n), address);
        map.setIpv6NextHost(line.ipv6Network, line.prefixLength, n + 1);
        AddressNetworkInfo info;
        std::memcpy(info.ipv6Prefix, line.ipv6Network, 16);
        info.prefixLength = line.prefixLength;
        map.addNode(MappedAddress_fromIpv6(address), info, nodeId, nodeIds, t, &interfaceIndex);
        // Checked after adding, so the node keeps its address. With a 126-bit prefix the capacity
        // is 2 and the third node is the first to be warned about.
        if (uint32_t(n) > uint32_t(line.ipv6Capacity))
            ConfigLog::warning(tooMany());
    }

    // IPv4 comes after IPv6 on purpose: for a dual interface this fixes the slots, with the IPv6
    // address in slot 0 and the IPv4 address in slot 1.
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
        const int32_t n = map.ipv4NextHost(line.ipv4Network);
        map.setIpv4NextHost(line.ipv4Network, n + 1);
        AddressNetworkInfo info;
        info.hostBits = line.ipv4HostBits;
        info.subnetMask = mask;
        info.networkAddress = line.ipv4Network;
        map.addNode(MappedAddress_fromIpv4(line.ipv4Network + uint32_t(n)), info, nodeId, nodeIds, t,
                    &interfaceIndex);
        if (uint32_t(n) > uint32_t(line.ipv4Capacity))
            ConfigLog::warning(tooMany());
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
        // The network part ends at the first token that is neither an N or SLA form nor an ATM
        // network. In a line such as "N... { 1, 2 }" the brace is only a separator, so the token
        // "1" stops the loop.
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
            // The length has just been set by the token, so the capacity must be worked out after
            // it: a length of 120 leaves 8 host bits and room for 254 nodes.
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
        // The last branch reads any kind other than IPv6 and ATM as IPv4, so a token classified as
        // a node id is recorded as IPv4 to match.
        line.lastKind = kind == AddressNodeId ? AddressIpv4 : kind;
    }
}

// Numbers the declarations in file order; false when a malformed one ended
// the build (the address parameters are then left out).
bool addressMapBuildDeclarations(const NodeInput *store, AddressMapNodeList *nodeIds, AddressMapBuilder &map)
{
    // One buffer for all lines. A node list longer than the 30000 passed to the copy below is not
    // taken over in full.
    std::vector<char> nodeText(30001);
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name || !addressMapBuildIsDeclaration(name))
            continue;
        const char *value = store->valueTexts[i] ? store->valueTexts[i] : "";
        const bool isLink = addressMapBuildIsLink(name);
        // Made anew for each declaration, so no network carries over from the line before.
        AddressMapBuildLine line;
        addressMapBuildReadNetworks(value, line);

        // Derives an IPv6 network from the IPv4 one, for interfaces whose protocol asks for IPv6
        // although the line gives none. The flag ipv6Given stays false, which keeps the warning
        // for IPv6-only interfaces and leaves GSM and cellular ones without an IPv6 address.
        if (!line.ipv6Given && line.ipv4Given) {
            char text[32];
            AddressMap_Ipv4ToIpv6NetworkString(line.ipv4Network, text, int(sizeof text));
            IO_ParseNetworkAddress(text, line.ipv6Network, &line.prefixLength);
            line.ipv6Capacity = addressMapBuildCapacity(128 - line.prefixLength);
        } else if (!line.ipv6Given && !line.atmGiven) {
            // Only a warning: the line is still read on, and its nodes still go through the
            // protocol rules.
            ConfigLog::warning(QStringLiteral("Neither IPv4 nor IPv6 network specified in SUBNET/LINK Configuration\n"));
            line.ipv6Capacity = addressMapBuildCapacity(128);
        }

        const char *open = std::strchr(value, '{');
        if (!open) {
            ConfigLog::warning(QStringLiteral("Could not find '{' character:\n  %1\n").arg(addressMapBuildLatin(value)));
            // Ends the whole build step, not just this line. Nodes from earlier lines keep their
            // interfaces, since finish() still runs, while later declarations are not looked at.
            return false;
        }
        const char *close = std::strchr(open, '}');
        if (!close) {
            ConfigLog::warning(QStringLiteral("Could not find '}' character:\n  %1\n").arg(addressMapBuildLatin(value)));
            return false;
        }
        // Begins with the opening brace itself, which the tokenizer drops as a separator, and
        // leaves out the closing one and whatever follows it.
        const std::string between(open, size_t(close - open));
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
            return false;
        }

        // IPv6 is preferred when a line names both kinds, so even the warning about a full IPv4
        // network then shows the IPv6 text.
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
            // Counts nodes handed on for numbering, whether or not an address came of it. The
            // limit works across single ids and ranges: "1 thru 4" on a link numbers 1 and 2 and
            // reports once for 3 and 4.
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

        // Last id read, the start of a following "thru". As it begins at 0, a list that opens with
        // "thru 3" means 1 to 3.
        uint32_t previous = 0;
        for (size_t t = 0; t < tokens.size(); ++t) {
            const std::string &token = tokens[t];
            if (token.compare(0, 4, "thru") == 0) {
                // A "thru" at the very end names no upper id and closes the list.
                if (t + 1 >= tokens.size())
                    break;
                const uint32_t end = addressMapBuildDecimal(tokens[++t].c_str());
                // The id before "thru" has already been handled as a plain token, so "1 thru 3"
                // adds just 2 and 3. The 64-bit type lets the loop pass 4294967295 and end instead
                // of wrapping to 0, and keeps the + 1 correct for that id.
                const uint64_t first = uint64_t(previous) + 1;
                // The limit stops one line from creating a huge number of interfaces. A refused
                // range adds none of its ids, except the first, which stood before "thru". When
                // the end is not above the start, as in "5 thru 3", the loop below simply does
                // nothing.
                if (end >= first && int64_t(end) - int64_t(first) + 1 > IO_MaxRangeIds) {
                    ConfigLog::error(QStringLiteral("Error: The range %1 thru %2 names more than %3 ids and is not expanded")
                                         .arg(QString::number(previous), QString::number(end),
                                              QString::number(IO_MaxRangeIds)));
                } else {
                    for (uint64_t id = first; id <= end; ++id)
                        handle(uint32_t(id), true);
                }
                // Set also when the range was refused, so a following "thru" goes on from the
                // stated end.
                previous = end;
                continue;
            }
            previous = addressMapBuildDecimal(token.c_str());
            handle(previous, false);
        }
    }
    return true;
}

} // namespace

namespace {

// The first steps the four updaters share: interface -1 means 0, and the
// qualifier must be a node id. False when a warning ended the update.
bool addressMapUpdateTarget(const char *qualifier, int *interfaceIndex, uint32_t *nodeId,
                            const QString &qualifierWarning)
{
    // Changes the caller's variable, so the index in later warnings is the one really used.
    if (*interfaceIndex == -1)
        *interfaceIndex = 0;
    uint32_t id = 0;
    int hostBits = 0;
    bool isNodeId = false;
    // The three reasons to stop, no qualifier, an unreadable one, and an address where a node id
    // belongs, share one warning. The caller's node id is left alone in each case.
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
    // Works because the interface table is sorted by node: a node's interfaces form one run, and
    // the index is the offset from its first.
    AddressMap_FindNodeEntries(map, nodeId, &count, &first);
    if (interfaceIndex < 0 || interfaceIndex >= count)
        return nullptr;
    return &map->interfaces[size_t(first + interfaceIndex)];
}

int addressMapSlotOfKind(const AddressMapInterface &interface, int kind)
{
    // Returns the first slot of the kind. The extra bound keeps the loop within the two-element
    // array whatever the count says.
    for (int s = 0; s < interface.addressCount && s < 2; ++s) {
        if (interface.addressSlots[s].address.kind == kind)
            return s;
    }
    return -1;
}

// Writes a new address into a slot and its entry and moves the entry to its
// ordered place. Returns false when the slot's entry lies outside the table.
// *shared tells whether another entry has the address now.
bool addressMapReplaceAddress(AddressMap *map, AddressMapInterface &interface, int slotNumber,
                              const MappedAddress &address, bool *shared)
{
    AddressMapSlot &slot = interface.addressSlots[slotNumber];
    const int count = int(map->addresses.size());
    int p = slot.addressPosition;
    // Tested before anything is written, so a slot without an entry, whose position is -1, leaves
    // the map as it was.
    if (p < 0 || p >= count)
        return false;
    AddressMap_CopyMappedAddress(&slot.address, address);
    // The entry is lifted out as a copy, since the shifts below overwrite its old place.
    AddressMapEntry moving = map->addresses[size_t(p)];
    AddressMap_CopyMappedAddress(&moving.address, address);
    // A mark no other slot carries while neighbours move past.
    slot.addressPosition = -2;
    auto shift = [map](int from, int to) {
        map->addresses[size_t(to)] = map->addresses[size_t(from)];
        const AddressMapEntry &moved = map->addresses[size_t(to)];
        // A shifted entry's slot has to follow at once, so slot and entry name each other again
        // after each step.
        if (moved.interfacePosition >= 0 && moved.interfacePosition < int(map->interfaces.size()))
            AddressMap_ReplaceSlotAddressIndex(map->interfaces[size_t(moved.interfacePosition)], from, to);
    };
    // Only one of the two loops can run, as the rest of the table is in order. Example: in 1, 3, 5
    // the last becomes 2; 3 moves up one place, 1 is not greater, and 2 lands between them. Equal
    // addresses always end up side by side, so looking at the two neighbours is enough to tell
    // whether the address is shared.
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
    *shared = (p > 0 && AddressMap_CompareMappedAddresses(map->addresses[size_t(p - 1)].address, address) == 0)
        || (p + 1 < count && AddressMap_CompareMappedAddresses(map->addresses[size_t(p + 1)].address, address) == 0);
    return true;
}

// The updaters straight on the map's tables (the public entry points).
struct AddressMapTableOps
{
    // Not owned. Handles point into its interface vector, so one must not be used after an addNode
    // that may make the vector grow.
    AddressMap *map;
    // Null: a shared address is told at once.
    AddressMapSharedAddresses *deferred = nullptr;
    using Handle = AddressMapInterface *;

    Handle interfaceAt(uint32_t nodeId, int interfaceIndex) const
    {
        return addressMapInterfaceAt(map, nodeId, interfaceIndex);
    }
    static AddressMapInterface &data(Handle h) { return *h; }
    static bool slotLinked(Handle h, int slot) { return h->addressSlots[slot].addressPosition >= 0; }
    AddressNetworkInfo *entryNetwork(Handle h, int slot) const
    {
        const int position = h->addressSlots[slot].addressPosition;
        if (position < 0 || position >= int(map->addresses.size()))
            return nullptr;
        return &map->addresses[size_t(position)].network;
    }
    void replace(Handle h, int slot, const MappedAddress &address, const char *duplicateFormat) const
    {
        bool shared = false;
        // A slot without a table entry is left unchanged and unreported.
        if (!addressMapReplaceAddress(map, *h, slot, address, &shared) || !shared)
            return;
        if (deferred)
            deferred->met.push_back({address, duplicateFormat});
        else
            addressMapBuildReportDuplicate(address, duplicateFormat);
    }
    // Whether two entries of the table hold the address.
    bool stillShared(const MappedAddress &address) const
    {
        // Scans the whole table, which is acceptable because it is asked only for addresses that
        // were met as shared, once the parameters are done.
        const auto equal = [&address](const AddressMapEntry &entry) {
            return AddressMap_CompareMappedAddresses(entry.address, address) == 0;
        };
        return std::count_if(map->addresses.begin(), map->addresses.end(), equal) > 1;
    }
    void addNode(const MappedAddress &address, const AddressNetworkInfo &network, uint32_t nodeId,
                 AddressMapNodeList *list, int32_t netProtoType, int32_t *interfaceIndex) const
    {
        AddressMap_AddNode(map, address, network, nodeId, list, netProtoType, interfaceIndex);
    }
};

// The interface a parameter names and its address slot of one kind, each
// miss warned in the caller's words: interfaceFormat takes the index as %1
// and, when namesNode, the node as %2. A null slotWarning lets a missing slot
// through unwarned. Returns the slot, or -1; *handle is null when the
// interface itself is missing.
template<typename Ops>
int addressMapUpdateSlotAt(Ops &map, uint32_t nodeId, int interfaceIndex, int kind, const QString &interfaceFormat,
                           bool namesNode, const QString &slotWarning, typename Ops::Handle *handle)
{
    *handle = map.interfaceAt(nodeId, interfaceIndex);
    if (!*handle) {
        // The index is filled in first and the node second, so a format with namesNode set must
        // contain both %1 and %2.
        QString text = interfaceFormat.arg(interfaceIndex);
        if (namesNode)
            text = text.arg(nodeId);
        ConfigLog::warning(text);
        return -1;
    }
    const int slot = addressMapSlotOfKind(Ops::data(*handle), kind);
    // Null and empty differ here: a default-made QString is null and silences the warning, which
    // lets the IP-ADDRESS updater create a missing slot instead.
    if (slot < 0 && !slotWarning.isNull())
        ConfigLog::warning(slotWarning);
    return slot;
}

// Gives a slot and its table entry the same network details.
template<typename Ops, typename Write>
void addressMapUpdateSlotNetwork(Ops &map, typename Ops::Handle handle, int slot, Write write)
{
    // The interface slot and the address entry each hold their own copy of the details, so both
    // have to be written or look-ups through one would differ from the other.
    write(Ops::data(handle).addressSlots[slot].network);
    if (AddressNetworkInfo *entry = map.entryNetwork(handle, slot))
        write(*entry);
}

template<typename Ops>
void addressMapUpdateIpAddressWith(Ops &map, int interfaceIndex, const char *value, const char *qualifier)
{
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-ADDRESS parameter must have a node ID as its qualifier.\n")))
        return;
    uint32_t address = 0;
    int hostBits = 0;
    bool isNodeId = false;
    // A plain number reads as a node id and is refused as an address.
    if (!IO_ReadIpv4Text(value, &address, &hostBits, &isNodeId) || isNodeId) {
        ConfigLog::warning(QStringLiteral("IP-ADDRESS parameter must have an IP address as its value.\n"));
        return;
    }
    typename Ops::Handle handle = nullptr;
    const int slot = addressMapUpdateSlotAt(
        map, nodeId, interfaceIndex, MappedIpv4,
        QStringLiteral("Interface index %1 of Node %2 does not exist for IP-ADDRESS parameter\n"), true, QString(),
        &handle);
    // The slot number alone is not enough here: -1 can also mean an existing interface without an
    // IPv4 address, which is handled below.
    if (!handle)
        return;
    const MappedAddress mapped = MappedAddress_fromIpv4(address);
    const AddressMapInterface &interface = Ops::data(handle);
    if (slot >= 0) {
        map.replace(handle, slot, mapped, "Duplicate IP address for %1");
        return;
    }
    const int type = interface.netProtoType;
    // The interface has no IPv4 slot but its protocol type admits one, so the address is added to
    // it. An IPv6-only interface falls through to the warning.
    if (type == NetProtoIpv4Only || type == NetProtoDual || type == NetProtoGsm || type == NetProtoCellular
        || type == NetProtoNone) {
        AddressNetworkInfo info;
        // Mask and network address stay 0 for now; an IP-SUBNET-MASK parameter for this interface
        // fills them in the later pass.
        info.hostBits = 32;
        // A copy, because addNode writes through the pointer and may move the interface. A null
        // node list is enough, as the node already has an interface.
        int32_t index = interface.interfaceIndex;
        map.addNode(mapped, info, nodeId, nullptr, type, &index);
        return;
    }
    ConfigLog::warning(QStringLiteral("AddressMap_UpdateIpAddress:No IPv4 address was assigned to the Interface.\n"));
}

template<typename Ops>
void addressMapUpdateIpv6AddressWith(Ops &map, int interfaceIndex, const char *value, const char *qualifier)
{
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-ADDRESS parameter must have a node ID as its qualifier.\n")))
        return;
    unsigned char address[16] = {};
    uint32_t valueNodeId = 0;
    IO_ParseNodeIdOrHostAddressIpv6(value, address, &valueNodeId);
    // The parser reports a plain node id through this value; 0 means the text was not taken for
    // one.
    if (valueNodeId != 0) {
        ConfigLog::warning(QStringLiteral("IP-ADDRESS parameter must have an IP address as its value.\n"));
        return;
    }
    typename Ops::Handle handle = nullptr;
    const int slot = addressMapUpdateSlotAt(
        map, nodeId, interfaceIndex, MappedIpv6,
        QStringLiteral("Interface index %1 of Node %2 does not exist for IP-ADDRESS parameter\n"), true,
        QStringLiteral("AddressMap_UpdateIPv6Address:No IPv6 address was assigned to the Interface.\n"), &handle);
    // Covers the missing interface as well, which also gives -1. In contrast to IPv4, an IPv6
    // address is only ever replaced here, not added.
    if (slot < 0)
        return;
    map.replace(handle, slot, MappedAddress_fromIpv6(address), "Duplicate IPv6 address for %1");
}

template<typename Ops>
void addressMapUpdateSubnetMaskWith(Ops &map, const char *value, const char *qualifier, int interfaceIndex)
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
    typename Ops::Handle handle = nullptr;
    const int s = addressMapUpdateSlotAt(
        map, nodeId, interfaceIndex, MappedIpv4,
        QStringLiteral("Interface index %1 does not exist for IP-SUBNET-MASKparameter.\n"), false,
        QStringLiteral("AddressMap_UpdateIpAddress:No IPv4 address was assigned to the Interface.\n"), &handle);
    if (s < 0)
        return;
    if (!map.slotLinked(handle, s))
        return;
    const int bits = AddressMap_CountTrailingZeroBits(mask);
    const uint32_t network = MappedAddress_ipv4(Ops::data(handle).addressSlots[s].address) & mask;
    addressMapUpdateSlotNetwork(map, handle, s, [&](AddressNetworkInfo &info) {
        info.subnetMask = mask;
        info.networkAddress = network;
        info.hostBits = bits;
    });
}

template<typename Ops>
void addressMapUpdatePrefixLengthWith(Ops &map, const char *value, const char *qualifier, int interfaceIndex,
                                      bool isDecimalLength)
{
    const QString valueWarning = QStringLiteral("IP-SUBNET-MASK parameter must have a subnet maskas its value.\n");
    uint32_t nodeId = 0;
    if (!addressMapUpdateTarget(qualifier, &interfaceIndex, &nodeId,
                                QStringLiteral("IP-SUBNET-MASK parameter must have a node ID as its qualifier.\n")))
        return;
    int prefixLength = 0;
    if (isDecimalLength) {
        // strtoul sets errno only on failure and never clears it, so an old ERANGE would otherwise
        // reject a good number.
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
        // In this form the value must be written as an IPv6 address; a bare number belongs to
        // IPV6-PREFIX-LEN and is refused.
        if (IO_IsAllDigits(value) || !isHost) {
            ConfigLog::warning(valueWarning);
            return;
        }
        prefixLength = AddressMap_Ipv6MaskToPrefixLength(mask);
    }
    typename Ops::Handle handle = nullptr;
    const int s = addressMapUpdateSlotAt(
        map, nodeId, interfaceIndex, MappedIpv6,
        QStringLiteral("Interface index %1 does not exist for IP-SUBNET-MASKparameter.\n"), false,
        QStringLiteral("AddressMap_UpdateIPv6Address:No IPv6 address was assigned to the Interface.\n"), &handle);
    if (s < 0)
        return;
    unsigned char prefix[16] = {};
    // The prefix is cut from the address the interface has now, so it also fits one that
    // IP-ADDRESS or IPV6-ADDRESS has just set.
    IO_CopyIpv6Prefix(Ops::data(handle).addressSlots[s].address.value, prefix, prefixLength);
    addressMapUpdateSlotNetwork(map, handle, s, [&](AddressNetworkInfo &info) {
        std::memcpy(info.ipv6Prefix, prefix, 16);
        info.prefixLength = prefixLength;
    });
}

// One pass over the store's named lines, in file order; a missing value
// reads as empty.
template<typename Visit>
void addressMapForEachParameterLine(const NodeInput *store, Visit visit)
{
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name)
            continue;
        const char *value = store->valueTexts[i] ? store->valueTexts[i] : "";
        // Unlike the value, a missing qualifier is passed on as null; addressMapUpdateTarget then
        // warns about it.
        const char *qualifier = store->qualifierTexts[i];
        const int index = store->instanceIndexes[i];
        // The array is optional; without it no line counts as belonging to a prefix group.
        const bool prefixGroup = store->prefixGroups && store->prefixGroups[i];
        visit(name, value, qualifier, index, prefixGroup);
    }
}

template<typename Ops>
void addressMapApplyParametersWith(const NodeInput *store, Ops &map)
{
    if (!store || !store->parameterNames)
        return;
    addressMapForEachParameterLine(store, [&](const char *name, const char *value, const char *qualifier, int index,
                                              bool prefixGroup) {
        if (std::strcmp(name, "IP-ADDRESS") == 0) {
            // The value's form, not the parameter's name, picks the IPv6 path, so IP-ADDRESS may
            // carry either kind. In a prefix group only IPv6 values are applied, and others are
            // passed over without a word.
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                addressMapUpdateIpv6AddressWith(map, index, value, qualifier);
            else if (!prefixGroup)
                addressMapUpdateIpAddressWith(map, index, value, qualifier);
        } else if (std::strcmp(name, "IPV6-ADDRESS") == 0) {
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                addressMapUpdateIpv6AddressWith(map, index, value, qualifier);
            else
                ConfigLog::error(QStringLiteral("Error in IPV6-ADDRESS configuration\n"));
        }
    });
    // A second pass over the same lines: masks and prefix lengths compute the network from the
    // interface's address, so every address has to be in place first, even one that stands later
    // in the file than its mask.
    addressMapForEachParameterLine(store, [&](const char *name, const char *value, const char *qualifier, int index,
                                              bool prefixGroup) {
        if (std::strcmp(name, "IP-SUBNET-MASK") == 0) {
            if (AddressMap_GetAddressStringType(value) == AddressIpv6)
                addressMapUpdatePrefixLengthWith(map, value, qualifier, index, false);
            else if (!prefixGroup)
                addressMapUpdateSubnetMaskWith(map, value, qualifier, index);
        } else if (std::strcmp(name, "IPV6-PREFIX-LEN") == 0) {
            bool digits = true;
            // Signs, blanks and letters are turned away here, since strtoul would accept "-1" or "
            // 64". An empty value passes and reads as length 0.
            for (const char *p = value; *p; ++p)
                digits = digits && *p >= '0' && *p <= '9';
            if (digits)
                addressMapUpdatePrefixLengthWith(map, value, qualifier, index, true);
            else
                ConfigLog::error(QStringLiteral("Error in IPV6-PREFIX-LEN configuration\n"));
        }
    });
}

} // namespace

void AddressMap_UpdateIpAddress(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier)
{
    // No deferred list is given, so a single update reports a shared address immediately.
    AddressMapTableOps ops{map};
    addressMapUpdateIpAddressWith(ops, interfaceIndex, value, qualifier);
}

void AddressMap_UpdateIPv6Address(int interfaceIndex, const char *value, AddressMap *map, const char *qualifier)
{
    AddressMapTableOps ops{map};
    addressMapUpdateIpv6AddressWith(ops, interfaceIndex, value, qualifier);
}

void AddressMap_UpdateSubnetMask(AddressMap *map, const char *value, const char *qualifier, int interfaceIndex)
{
    AddressMapTableOps ops{map};
    addressMapUpdateSubnetMaskWith(ops, value, qualifier, interfaceIndex);
}

void AddressMap_UpdatePrefixLength(const char *value, AddressMap *map, const char *qualifier, int interfaceIndex,
                                   bool isDecimalLength)
{
    AddressMapTableOps ops{map};
    addressMapUpdatePrefixLengthWith(ops, value, qualifier, interfaceIndex, isDecimalLength);
}

void AddressMap_ApplyInterfaceAddressParameters(const NodeInput *store, AddressMap *map)
{
    AddressMapSharedAddresses shared;
    // The list collects shared addresses over the whole run, and report() then asks the finished
    // table which of them still are. Interfaces that trade addresses therefore cause no warning.
    AddressMapTableOps ops{map, &shared};
    addressMapApplyParametersWith(store, ops);
    shared.report([&ops](const MappedAddress &address) { return ops.stillShared(address); });
}

void AddressMap_Build(const NodeInput *store, AddressMapNodeList *nodeIds, AddressMap *map)
{
    // Comes before the check of the store, so a missing store leaves an empty map rather than the
    // previous one. The node list is not emptied; ids are only appended to it.
    AddressMap_Clear(map);
    if (!store || !store->parameterNames)
        return;
    // The network-protocol reads of every node visit only their names' lines.
    IO_NameLinesScope nameLines(store);
    AddressMapBuilder builder(map);
    try {
        // On a malformed declaration both the parameters and the duplicate report are skipped, but
        // finish() below still writes what was numbered up to there.
        if (addressMapBuildDeclarations(store, nodeIds, builder)) {
            addressMapApplyParametersWith(store, builder);
            builder.reportDuplicates();
        }
    } catch (...) {
        // What was numbered before the failure stays, as it always has.
        builder.finish();
        throw;
    }
    // Until this call the address and interface tables of the map are empty; only the network
    // counters have been written as the build went along.
    builder.finish();
}
