/*
 * Exercises the address map, from single insertions to whole builds out of configuration lines,
 * along with the parameter searches that work beside it. Tests fill a map through
 * AddressMap_AddNode or AddressMap_Build, then turn its tables into short text or raw bytes and
 * compare those with expected values. invariantProblem walks the links between the address and
 * interface tables, which refer to each other by position. Messages are part of the expected
 * behaviour, so a LogCapture must be alive before the call whose log is checked.
 */
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SpecialSearches.h"
#include "ConfigFileParser/SFileIOException.h"

#include "LogCapture.h"
#include "StoreBuilder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {

// A kind outside the three cases gives "-", so such an address still shows up in the joined texts
// the tests compare. The buffer starts zeroed, and each converter writes its text into it.
QString addressText(const MappedAddress &a)
{
    char text[64] = {};
    switch (a.kind) {
    case MappedIpv4: IO_ConvertIpv4AddressToString(MappedAddress_ipv4(a), text); break;
    case MappedIpv6: IO_ConvertIpv6AddressToString(a.value, text, false); break;
    case MappedAtm: {
        const AtmAddress atm = MappedAddress_atm(a);
        IO_ConvertAtmAddressToString(&atm, text);
        break;
    }
    default: return QStringLiteral("-");
    }
    return QString::fromLatin1(text);
}

// "node.index=address[,address]" per interface, in table order.
QString interfacesOf(const AddressMap &map)
{
    QStringList out;
    for (const AddressMapInterface &i : map.interfaces) {
        QStringList addresses;
        for (int s = 0; s < i.addressCount; ++s)
            addresses << addressText(i.addressSlots[s].address);
        out << QStringLiteral("%1.%2=%3").arg(i.nodeId).arg(i.interfaceIndex).arg(addresses.join(QLatin1Char(',')));
    }
    return out.join(QLatin1Char(' '));
}

QString addressesOf(const AddressMap &map)
{
    QStringList out;
    for (const AddressMapEntry &e : map.addresses)
        out << addressText(e.address);
    return out.join(QLatin1Char(' '));
}

// The list is not sorted here: adding node 2 before node 1 must read "2,1", and sorting would hide
// a wrong order.
QString idsOf(const AddressMapNodeList &ids)
{
    QStringList out;
    for (uint32_t id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

// Every cross reference and ordering rule of the map; empty when all hold.
QString invariantProblem(const AddressMap &map)
{
    // Equal neighbours pass because the comparison rejects just a greater predecessor. Address
    // parameters may give two interfaces the same address, and both entries then stay in the
    // table.
    for (size_t i = 1; i < map.addresses.size(); ++i) {
        if (AddressMap_CompareMappedAddresses(map.addresses[i - 1].address, map.addresses[i].address) > 0)
            return QStringLiteral("address table out of order at %1").arg(i);
    }
    for (size_t i = 0; i < map.interfaces.size(); ++i) {
        const AddressMapInterface &in = map.interfaces[i];
        // Each interface is checked against its predecessor, which is enough to prove the whole
        // order: node ids never fall, and within one node the indexes run 0, 1, 2 without a gap. A
        // change of node must restart at 0.
        if (i > 0) {
            const AddressMapInterface &before = map.interfaces[i - 1];
            if (before.nodeId > in.nodeId)
                return QStringLiteral("interface table out of order at %1").arg(i);
            if (before.nodeId == in.nodeId) {
                // Slot 0 decides whether an interface counts as ATM. Once an ATM interface has
                // appeared for a node, no IP interface may follow it.
                if (before.addressSlots[0].address.kind == MappedAtm && in.addressSlots[0].address.kind != MappedAtm)
                    return QStringLiteral("IP interface after an ATM one at %1").arg(i);
                if (before.interfaceIndex + 1 != in.interfaceIndex)
                    return QStringLiteral("interface indexes not consecutive at %1").arg(i);
            } else if (in.interfaceIndex != 0) {
                return QStringLiteral("first interface of node %1 is not 0").arg(in.nodeId);
            }
        } else if (in.interfaceIndex != 0) {
            return QStringLiteral("first interface is not 0");
        }
        for (int s = 0; s < in.addressCount; ++s) {
            // addressPosition is an index into the address table, so any insertion or move there
            // has to correct the slots that point past it. The range is checked first because the
            // value is used as an index right after.
            const int p = in.addressSlots[s].addressPosition;
            if (p < 0 || p >= int(map.addresses.size()))
                return QStringLiteral("slot names no entry");
            const AddressMapEntry &e = map.addresses[size_t(p)];
            // The entry has to agree on position, node, interface index and address. Comparing the
            // address alone would not do, since another interface may own an equal one.
            if (e.interfacePosition != int(i) || e.nodeId != in.nodeId || e.interfaceIndex != in.interfaceIndex
                || AddressMap_CompareMappedAddresses(e.address, in.addressSlots[s].address) != 0)
                return QStringLiteral("entry %1 does not name its interface %2 back").arg(p).arg(i);
        }
    }
    // The loop above starts from slots and cannot see an entry that no slot refers to, such as one
    // left behind by a move. This one starts from the entries and looks for a slot holding exactly
    // this position.
    for (size_t p = 0; p < map.addresses.size(); ++p) {
        const int i = map.addresses[p].interfacePosition;
        if (i < 0 || i >= int(map.interfaces.size()))
            return QStringLiteral("entry %1 names no interface").arg(p);
        bool named = false;
        for (int s = 0; s < map.interfaces[size_t(i)].addressCount; ++s)
            named = named || map.interfaces[size_t(i)].addressSlots[s].addressPosition == int(p);
        if (!named)
            return QStringLiteral("interface %1 does not name entry %2").arg(i).arg(p);
    }
    return QString();
}

// The text must be a valid dotted address, as the result of the parse is not looked at.
MappedAddress v4(const char *text)
{
    uint32_t a = 0;
    IO_ParseIpv4Address(text, &a);
    return MappedAddress_fromIpv4(a);
}

// The temporary returned by IO_QStringToIpv6Address lives until the end of the return expression,
// so its bytes are still there while the mapped address is made.
MappedAddress v6(const char *text)
{
    return MappedAddress_fromIpv6(IO_QStringToIpv6Address(QString::fromLatin1(text)).data());
}

// Varies the icd, the node and the host while the other parts stay fixed, so two calls with the
// same three arguments give equal addresses. atm(1, 7, 1) prints as 47.1.2:3.7:1.7:1.0; the
// leading 47 is the afi in hexadecimal.
MappedAddress atm(uint16_t icd, uint32_t node, uint16_t host)
{
    AtmAddress a;
    a.afi = 0x47;
    a.icd = icd;
    a.aid = 2;
    a.ptp = 3;
    a.word = node;
    a.half1 = a.half2 = host;
    a.suffix = node;
    return MappedAddress_fromAtm(a);
}

// Every field of the map's three tables, in table order.
QByteArray mapImage(const AddressMap &map)
{
    QByteArray out;
    // Fields are appended one at a time instead of copying whole structures, since padding bytes
    // have no defined value and could make equal maps look different. A new field has to be added
    // here by hand, or the comparison of two maps will overlook it.
    auto put = [&out](const void *data, size_t size) { out.append(static_cast<const char *>(data), qsizetype(size)); };
    auto putNetwork = [&put](const AddressNetworkInfo &n) {
        put(&n.hostBits, 4);
        put(&n.subnetMask, 4);
        put(&n.networkAddress, 4);
        put(n.ipv6Prefix, 16);
        put(&n.prefixLength, 4);
        put(&n.icd, 4);
        put(&n.aid, 4);
        put(&n.ptp, 4);
    };
    // The full 20 bytes of value go in whatever the kind, so the bytes behind a shorter address
    // have to match as well.
    auto putAddress = [&put](const MappedAddress &a) {
        put(&a.kind, 4);
        put(a.value, 20);
    };
    for (const AddressMapEntry &e : map.addresses) {
        putAddress(e.address);
        put(&e.nodeId, 4);
        putNetwork(e.network);
        put(&e.interfaceIndex, 4);
        put(&e.interfacePosition, 4);
    }
    out.append("|");
    for (const AddressMapInterface &i : map.interfaces) {
        put(&i.nodeId, 4);
        put(&i.interfaceIndex, 4);
        put(&i.netProtoType, 4);
        put(&i.addressCount, 4);
        // Walks the whole slot array, unlike interfacesOf, which stops at addressCount. Anything
        // left over in an unused slot therefore makes two images differ.
        for (const AddressMapSlot &s : i.addressSlots) {
            putAddress(s.address);
            putNetwork(s.network);
            put(&s.addressPosition, 4);
        }
    }
    out.append("|");
    for (const AddressMapNetwork &n : map.networks) {
        put(&n.kind, 4);
        put(&n.ipv4Network, 4);
        put(n.ipv6Prefix, 16);
        put(&n.prefixLength, 4);
        put(&n.icd, 4);
        put(&n.aid, 4);
        put(&n.ptp, 4);
        put(&n.nextHost, 4);
    }
    return out;
}

// An index of -1 asks for a new interface, while an existing index joins the address to that
// interface. AddressMap_AddNode writes the index it used through the pointer, and that is what
// comes back. The network information is left at its defaults, which suits tests that look at
// order and ownership alone.
int32_t add(AddressMap &map, const MappedAddress &a, uint32_t node, AddressMapNodeList &ids, int32_t index = -1,
            int type = 1)
{
    AddressMap_AddNode(&map, a, AddressNetworkInfo(), node, &ids, type, &index);
    return index;
}

} // namespace

// Qt Test calls the private slots in the order of declaration and runs a slot once per row where a
// slot of the same name ending in _data exists. The class has no members, so no test depends on
// what another left behind.
class TestAddressMap : public QObject
{
    Q_OBJECT

private slots:
    void randomInserts();
    void insertions();
    void lookups();
    void networkProtocol_data();
    void networkProtocol();
    void combinedTypes_data();
    void combinedTypes();
    void ipv6HostAddress();
    void build_data();
    void build();
    void buildNetworks();
    void buildThrowsOnBadNetwork();
    void repeatedBuildsStartEmpty();
    void buildMatchesTableUpdates();
    void specialSearches();
    void applicationEndPoints_data();
    void applicationEndPoints();
};

// Drives random insertions and checks the whole map after each one, so a broken link is reported
// at the step that caused it. The fixed seed repeats the same sequence on every run, which makes a
// reported step number reproducible.
void TestAddressMap::randomInserts()
{
    QRandomGenerator random(20261214);
    for (int round = 0; round < 20; ++round) {
        LogCapture log;
        AddressMap map;
        AddressMapNodeList ids;
        QList<uint32_t> expectedIds;
        for (int step = 0; step < 120; ++step) {
            // Twelve small ids make nodes come back often and gather several interfaces. About one
            // id in four is lifted to the top of the range, for example 3 to 0xFFFFFFF3, where a
            // signed comparison would sort it before the small ones. The highest is 0xFFFFFFFB,
            // which stays below 0xFFFFFFFF, the answer lookups give for an unknown node.
            const uint32_t node = uint32_t(random.bounded(12)) + (random.bounded(4) == 0 ? 0xFFFFFFF0u : 0u);
            const int kind = random.bounded(3);
            MappedAddress a;
            if (kind == 0)
                a = MappedAddress_fromIpv4(0x0A000000u + uint32_t(random.bounded(200)));
            else if (kind == 1)
                a = atm(uint16_t(random.bounded(30)), node, uint16_t(random.bounded(3)));
            else
                a = MappedAddress_fromIpv4(0xF0000000u + uint32_t(random.bounded(200))); // above 2^31: unsigned order
            // The sizes and the duplicate flag are taken before the insertion, since they predict
            // its outcome: a known address must be refused, a new one must add exactly one entry.
            const size_t before = map.addresses.size();
            bool duplicate = false;
            int position = 0;
            AddressMap_FindAddressEntry(&map, a, &duplicate, &position);
            const int interfacesBefore = int(map.interfaces.size());
            int32_t index = -1;
            // Now and then a second address joins an IPv4 interface of the node.
            if (kind != 1 && random.bounded(3) == 0) {
                // For a node without interfaces the count is 0 and the loop body is skipped, so
                // first is not used in that case.
                int count = 0, first = 0;
                AddressMap_FindNodeEntries(&map, node, &count, &first);
                for (int i = first; i < first + count; ++i) {
                    // An interface qualifies if it holds one address and that is IPv4. The
                    // newcomer is IPv6, so the pair fills both slots with different kinds.
                    if (map.interfaces[size_t(i)].addressCount == 1
                        && map.interfaces[size_t(i)].addressSlots[0].address.kind == MappedIpv4) {
                        index = map.interfaces[size_t(i)].interfaceIndex;
                        a = MappedAddress_fromIpv6(
                            IO_QStringToIpv6Address(QStringLiteral("2000::%1").arg(random.bounded(500), 0, 16)).data());
                        // The address has just been replaced, so the lookup has to be repeated.
                        // Without it the duplicate flag would describe the former address and the
                        // checks below would expect the wrong outcome.
                        AddressMap_FindAddressEntry(&map, a, &duplicate, &position);
                        break;
                    }
                }
            }
            // AddressMap_AddNode may overwrite index, so the requested value is kept to prove that
            // a refused insertion leaves it alone. Clearing the log confines the error check to
            // this one step.
            const int32_t asked = index;
            log.clear();
            AddressMap_AddNode(&map, a, AddressNetworkInfo(), node, &ids, 1, &index);
            // A refused address changes neither table, whichever node asked for it, and logs one
            // error. The node may be new, so it must not enter the expected ids here.
            if (duplicate) {
                QCOMPARE(map.addresses.size(), before);
                QCOMPARE(int(map.interfaces.size()), interfacesBefore);
                QCOMPARE(index, asked);
                QCOMPARE(log.errors(), QStringList{QStringLiteral("Error duplicate nodeId\n")});
            } else {
                // One entry is added in either case, be it for a new interface or for the second
                // slot of an existing one.
                QCOMPARE(map.addresses.size(), before + 1);
                if (!expectedIds.contains(node))
                    expectedIds << node;
            }
            const QString problem = invariantProblem(map);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(problem)));
        }
        // Each node appears once, at the place of its first successful insertion, even if it
        // gained many interfaces later.
        QCOMPARE(QList<uint32_t>(ids.begin(), ids.end()), expectedIds);
    }
}

void TestAddressMap::insertions()
{
    LogCapture log;
    AddressMap map;
    AddressMapNodeList ids;
    // Node 2 goes in first, so both tables have to shift it to make room for node 1. The id list
    // is not sorted and keeps 2 before 1.
    add(map, v4("10.0.0.2"), 2, ids);
    add(map, v4("10.0.0.1"), 1, ids);
    QCOMPARE(addressesOf(map), QStringLiteral("10.0.0.1 10.0.0.2"));
    QCOMPARE(interfacesOf(map), QStringLiteral("1.0=10.0.0.1 2.0=10.0.0.2"));
    QCOMPARE(idsOf(ids), QStringLiteral("2,1"));

    // The address belongs to node 1 already, so node 3 is refused as a whole and its id must not
    // reach the list either.
    add(map, v4("10.0.0.1"), 3, ids);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Error duplicate nodeId\n")});
    QCOMPARE(addressesOf(map), QStringLiteral("10.0.0.1 10.0.0.2"));
    QCOMPARE(idsOf(ids), QStringLiteral("2,1"));

    // IPv4 addresses order before IPv6 ones, whatever the insertion order.
    add(map, v6("2000::1"), 1, ids, 0);
    add(map, v4("1.0.0.1"), 1, ids);
    QCOMPARE(addressesOf(map), QStringLiteral("1.0.0.1 10.0.0.1 10.0.0.2 2000::1"));
    QCOMPARE(interfacesOf(map), QStringLiteral("1.0=10.0.0.1,2000::1 1.1=1.0.0.1 2.0=10.0.0.2"));
    QCOMPARE(AddressMap_GetNumInterfaces(&map, 1), 2);

    // An ATM interface gives way to a later IP interface of its node.
    AddressMap atmMap;
    AddressMapNodeList atmIds;
    // Both calls return 0: the ATM interface is first given index 0, then the IP interface takes
    // that index and pushes it to 1. An index returned earlier for an ATM interface is therefore
    // not a lasting handle.
    QCOMPARE(add(atmMap, atm(1, 7, 1), 7, atmIds), 0);
    QCOMPARE(add(atmMap, v4("10.0.0.7"), 7, atmIds), 0);
    QCOMPARE(interfacesOf(atmMap), QStringLiteral("7.0=10.0.0.7 7.1=47.1.2:3.7:1.7:1.0"));
    QCOMPARE(idsOf(atmIds), QStringLiteral("7"));
    QVERIFY(invariantProblem(atmMap).isEmpty());
}

void TestAddressMap::lookups()
{
    AddressMap map;
    AddressMapNodeList ids;
    AddressNetworkInfo net;
    net.networkAddress = 0x0A000000u;
    int32_t index = -1;
    AddressMap_AddNode(&map, v4("10.0.0.1"), net, 1, &ids, 1, &index);
    add(map, v4("10.0.1.1"), 1, ids);
    add(map, atm(1, 1, 1), 1, ids);
    AddressNetworkInfo v6net;
    v6net.ipv6Prefix[0] = 0x20;
    index = 0;
    AddressMap_AddNode(&map, v6("2000::5"), v6net, 1, &ids, 3, &index);

    // The ATM address is found with index 0 although its interface stands behind two IP interfaces
    // in the table.
    QCOMPARE(addressText(AddressMap_GetInterfaceAddress(&map, 1, MappedAtm, 0)), QStringLiteral("47.1.2:3.1:1.1:1.0"));
    QCOMPARE(addressText(AddressMap_GetInterfaceAddress(&map, 1, MappedIpv4, 1)), QStringLiteral("10.0.1.1"));
    QCOMPARE(addressText(AddressMap_GetInterfaceAddress(&map, 1, MappedIpv6, 0)), QStringLiteral("2000::5"));
    // A missing kind, interface or node is reported as an address of kind 0, so callers have to
    // look at the kind before using the value.
    QCOMPARE(AddressMap_GetInterfaceAddress(&map, 1, MappedIpv6, 1).kind, 0);
    QCOMPARE(AddressMap_GetInterfaceAddress(&map, 1, MappedIpv4, 7).kind, 0);
    QCOMPARE(AddressMap_GetInterfaceAddress(&map, 9, MappedIpv4, 0).kind, 0);
    QCOMPARE(addressText(AddressMap_GetNodeAddress(&map, 1, MappedIpv6)), QStringLiteral("2000::5"));
    // A kind that matches nothing still returns an address for a known node, here that of its
    // first interface.
    QCOMPARE(addressText(AddressMap_GetNodeAddress(&map, 1, 9)), QStringLiteral("10.0.0.1"));
    QCOMPARE(AddressMap_GetNodeAddress(&map, 9, MappedIpv4).kind, 0);
    QCOMPARE(AddressMap_GetFirstIpv4Address(&map, 1), 0x0A000001u);
    // 0xFFFFFFFF stands for "not found" in the lookups that return a plain number, whether an
    // address, a node id or a network is asked for.
    QCOMPARE(AddressMap_GetFirstIpv4Address(&map, 9), 0xFFFFFFFFu);
    QCOMPARE(AddressMap_GetNodeIdFromIpv4Address(&map, 0x0A000101u), 1u);
    QCOMPARE(AddressMap_GetNodeIdFromIpv4Address(&map, 0x0A000102u), 0xFFFFFFFFu);
    QCOMPARE(AddressMap_GetNodeIdFromIpv6Address(&map, v6("2000::5").value), 1u);
    QCOMPARE(AddressMap_GetNetworkOfIpv4Address(&map, 0x0A000001u), 0x0A000000u);
    QCOMPARE(AddressMap_GetNetworkOfIpv4Address(&map, 0x0B000001u), 0xFFFFFFFFu);
    unsigned char prefix[16] = {};
    // The prefix comes from the network information stored with the entry, not from the address:
    // the 0x20 checked here is the byte put into v6net.
    QVERIFY(AddressMap_LookupIpv6Entry(&map, v6("2000::5").value, prefix));
    QCOMPARE(prefix[0], (unsigned char)0x20);
    QVERIFY(!AddressMap_LookupIpv6Entry(&map, v6("2000::6").value, prefix));
    unsigned char found[16] = {};
    int offset = -1;
    QVERIFY(AddressMap_FindIpv6AddressInNetwork(&map, 1, v6("2000::").value, 64, found, &offset, 0));
    QCOMPARE(offset, 0);
    // Node 1 has a single address in this network, so a last argument of 1 finds nothing. The
    // offset still reads 0 afterwards, which is why the return value has to be checked first.
    QVERIFY(!AddressMap_FindIpv6AddressInNetwork(&map, 1, v6("2000::").value, 64, found, &offset, 1));
    QCOMPARE(offset, 0);

    // The start value 42 shows that first is not written for an unknown node. Callers may use it
    // only when the count is above 0.
    int count = -1, first = 42;
    AddressMap_FindNodeEntries(&map, 9, &count, &first);
    QCOMPARE(count, 0);
    QCOMPARE(first, 42);

    // The table keeps the next free host number, and hosts are numbered from 1, so a next host of
    // 4 means three are in use. A network that was never entered counts 0.
    AddressMap_SetIpv4NetworkNextHost(&map, 0x0A000000u, 4);
    QCOMPARE(AddressMap_GetIpv4NetworkHostCount(&map, 0x0A000000u), 3);
    QCOMPARE(AddressMap_GetIpv4NetworkHostCount(&map, 0x0B000000u), 0);
    AddressMap_SetIpv6NetworkNextHost(&map, v6("2000::").value, 64, 3);
    // The same prefix is entered with two lengths. The next host is asked for with a length and
    // gives 3 for 64 bits, while the count is asked for without one and answers from the 48-bit
    // entry, 6 - 1 = 5.
    AddressMap_SetIpv6NetworkNextHost(&map, v6("2000::").value, 48, 6);
    QCOMPARE(AddressMap_GetIpv6NetworkHostCount(&map, v6("2000::").value), 5);
    QCOMPARE(AddressMap_GetIpv6NetworkNextHost(&map, v6("2000::").value, 64), 3);
    // An ATM network not yet in the table starts at host 1. Storing a next host for it requires
    // the ATM kind, and kind 1 is refused with an exception.
    QCOMPARE(AddressMap_GetAtmNetworkNextHost(&map, 3, 1, 2, 3), 1);
    bool threw = false;
    try {
        AddressMap_SetAtmNetworkNextHost(&map, 1, 1, 2, 3, 2);
    } catch (const SFileIOException &e) {
        threw = e.code() == SFileIOException::OutputWindow && e.message() == QStringLiteral("Invalid network type.");
    }
    QVERIFY(threw);
}

// lines, node, interface -> netProtoType
void TestAddressMap::networkProtocol_data()
{
    // The expected numbers are 1 for IPv4, 2 for IPv6, 3 for both, 5 for GSM, 6 for cellular and 8
    // for NONE.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<uint>("node");
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("type");

    // DUAL-IP YES raises IPv6 to 3 here because the protocol line itself names node 5. In the next
    // row the protocol line is general, and the same DUAL-IP line leaves the result at 2.
    QTest::newRow("node IPv6 with DUAL-IP YES") << QStringList{"[5] NETWORK-PROTOCOL IPv6", "[5] DUAL-IP YES"} << 5u
                                                << 0 << 3;
    QTest::newRow("unqualified IPv6 despite DUAL-IP") << QStringList{"NETWORK-PROTOCOL IPv6", "[5] DUAL-IP YES"} << 5u
                                                      << 0 << 2;
    // Type 1 is the fallback, both without a line and for a value that is not recognised. Values
    // are compared with regard to case, so IPV6 in capitals counts as unknown.
    QTest::newRow("no line") << QStringList{"X 1"} << 5u << 0 << 1;
    QTest::newRow("capitals are unknown") << QStringList{"NETWORK-PROTOCOL IPV6"} << 5u << 0 << 1;
    QTest::newRow("NONE") << QStringList{"NETWORK-PROTOCOL NONE"} << 5u << 0 << 8;
    QTest::newRow("GSM") << QStringList{"[5] NETWORK-PROTOCOL GSM-LAYER3"} << 5u << 0 << 5;
    QTest::newRow("cellular") << QStringList{"NETWORK-PROTOCOL CELLULAR-LAYER3"} << 5u << 0 << 6;
    // The number behind the keyword is an interface index, and such a line beats the general one
    // for interface 1 of node 3. Node 4 does not match the qualifier and keeps the general IP.
    QTest::newRow("interface index line") << QStringList{"NETWORK-PROTOCOL IP", "[3] NETWORK-PROTOCOL[1] IPv6"} << 3u
                                          << 1 << 2;
    QTest::newRow("index line of another node") << QStringList{"NETWORK-PROTOCOL IP", "[3] NETWORK-PROTOCOL[1] IPv6"}
                                                << 4u << 1 << 1;
    // The answer is 2, from the first line, even though a line for node 5 itself comes later. Line
    // order matters here, so sorting the lines of a configuration could change its meaning.
    QTest::newRow("first unqualified line ends the search")
        << QStringList{"NETWORK-PROTOCOL IPv6", "NETWORK-PROTOCOL IP", "[5] NETWORK-PROTOCOL DUAL-IP"} << 5u << 0 << 2;
    QTest::newRow("network line") << QStringList{"NETWORK-PROTOCOL IP", "[N8-10.0.0.0] NETWORK-PROTOCOL IPv6"} << 5u
                                  << 0 << 2;
}

void TestAddressMap::networkProtocol()
{
    QFETCH(QStringList, lines);
    QFETCH(uint, node);
    QFETCH(int, interface);
    QFETCH(int, type);
    LogCapture log;
    auto store = StoreBuilder::make(lines);
    unsigned char zero[16] = {};
    QCOMPARE(AddressMap_GetNetworkProtocol(node, interface, 0x0A000000u, zero, store.get(), nullptr), type);
}

void TestAddressMap::combinedTypes_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("combined");
    // One interface is made per listed type, and the results combine: 1 and 2 give 3, 5 wins over
    // 6 even when 6 comes first, and 8 adds nothing beside 1. An invalid type and a node without
    // interfaces both give 0.
    QTest::newRow("1 and 2") << QList<int>{1, 2} << 3;
    QTest::newRow("5 and 6") << QList<int>{6, 5} << 5;
    QTest::newRow("6 alone") << QList<int>{6} << 6;
    QTest::newRow("1 and 8") << QList<int>{1, 8} << 1;
    QTest::newRow("2") << QList<int>{2} << 2;
    QTest::newRow("invalid only") << QList<int>{4} << 0;
    QTest::newRow("unknown node") << QList<int>{} << 0;
}

void TestAddressMap::combinedTypes()
{
    QFETCH(QList<int>, types);
    QFETCH(int, combined);
    LogCapture log;
    AddressMap map;
    AddressMapNodeList ids;
    // Consecutive addresses keep the insertions from being refused as duplicates, so each type
    // gets an interface of its own.
    for (int i = 0; i < types.size(); ++i)
        add(map, MappedAddress_fromIpv4(0x0A000001u + uint32_t(i)), 4, ids, -1, types.at(i));
    QCOMPARE(AddressMap_CheckNetworkProtocols(&map, 4), combined);
    if (types.contains(4))
        QCOMPARE(log.warnings(), QStringList{QStringLiteral("   [0].netProtoType = INVALID_NETWORK_TYPE")});
}

void TestAddressMap::ipv6HostAddress()
{
    unsigned char out[16];
    AddressMap_MakeIpv6HostAddress(v6("2000::").value, 64, 5, out);
    QCOMPARE(addressText(MappedAddress_fromIpv6(out)), QStringLiteral("2000::5"));
    AddressMap_MakeIpv6HostAddress(v6("2000::").value, 124, 3, out);
    QCOMPARE(addressText(MappedAddress_fromIpv6(out)), QStringLiteral("2000::3"));
    // A prefix of 120 leaves 8 host bits, so of 0x1234 just 0x34 is used. The ff above it belongs
    // to the network and must survive, giving ff34.
    AddressMap_MakeIpv6HostAddress(v6("2000::ff00").value, 120, 0x1234, out);
    QCOMPARE(addressText(MappedAddress_fromIpv6(out)), QStringLiteral("2000::ff34"));
    // Only the host part takes the number: 28 bits of it here.
    AddressMap_MakeIpv6HostAddress(v6("2000::").value, 100, 0x12345678, out);
    QCOMPARE(addressText(MappedAddress_fromIpv6(out)), QStringLiteral("2000::234:5678"));
}

// lines -> interfaces, address order (empty: not checked), node ids, messages
// that must be logged (verbatim)
void TestAddressMap::build_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("messages");

    // Hosts are numbered in list order from 1, so node n gets 192.168.0.n. Many rows below start
    // from this line and change one thing.
    const QString three = QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 3 }");
    QTest::newRow("subnet range") << QStringList{three}
                                  << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString() << "1,2,3"
                                  << QStringList();
    // The next host belongs to the network, not to the line: the second SUBNET line goes on at .4,
    // while the LINK opens a new network at .1. Nodes 1 and 4 already have interface 0, so the
    // link becomes their interface 1.
    QTest::newRow("numbering goes on across lines")
        << QStringList{three, "SUBNET N8-192.168.0.0 { 4 }", "LINK N2-10.0.0.0 { 1, 4 }"}
        << "1.0=192.168.0.1 1.1=10.0.0.1 2.0=192.168.0.2 3.0=192.168.0.3 4.0=192.168.0.4 4.1=10.0.0.2" << QString()
        << "1,2,3,4" << QStringList();
    // N2 leaves two host bits, which is room for two nodes. The third is reported but still
    // numbered, as 10.0.0.3.
    QTest::newRow("too many nodes") << QStringList{"SUBNET N2-10.0.0.0 { 1, 2, 3 }"}
                                    << "1.0=10.0.0.1 2.0=10.0.0.2 3.0=10.0.0.3" << QString() << "1,2,3"
                                    << QStringList{"Too many nodes in subnet 10.0.0.0"};
    // The IPv6 network is derived from the IPv4 one, c0a8 being 192.168 in hexadecimal. IPv6 hosts
    // are counted separately: node 2 is the first to need one and gets ::1, although its IPv4
    // number is 2.
    QTest::newRow("dual interface, IPv6 in slot 0")
        << QStringList{"[2] NETWORK-PROTOCOL DUAL-IP", "SUBNET N8-192.168.0.0 { 1, 2 }"}
        << "1.0=192.168.0.1 2.0=2000:1ffe:c0a8::1,192.168.0.2" << QString() << "1,2" << QStringList();
    // The text shortens the first run of zeros, not the longest, so host 1 of 2000:0:0:1:: prints
    // as 2000::1:0:0:0:1.
    QTest::newRow("IPv6 network") << QStringList{"NETWORK-PROTOCOL IPv6", "SUBNET N64-2000:0:0:1:: { 1, 2 }"}
                                  << "1.0=2000::1:0:0:0:1 2.0=2000::1:0:0:0:2" << QString() << "1,2" << QStringList();
    // The mismatch is logged once per interface, but the nodes still get addresses from the
    // derived IPv6 network. In the opposite case in the next row there is nothing to derive, so
    // node 1 gets no interface and no id.
    QTest::newRow("IPv6 only on an IPv4 network")
        << QStringList{"NETWORK-PROTOCOL IPv6", "SUBNET N8-192.168.0.0 { 1, 2 }"}
        << "1.0=2000:1ffe:c0a8::1 2.0=2000:1ffe:c0a8::2" << QString() << "1,2"
        << QStringList{"interface 0 of Node 1 is IPV6_ONLY but connected to a Non-IPv6 network.\n",
                       "interface 0 of Node 2 is IPV6_ONLY but connected to a Non-IPv6 network.\n"};
    QTest::newRow("IPv4 only on an IPv6 network") << QStringList{"SUBNET N64-2000:0:0:1:: { 1 }"} << "" << "" << ""
                                                  << QStringList{"interface 0 of Node 1 is IPV4_ONLY but connected to a "
                                                                 "Non-IPv4 network.\n"};
    // The three numbers land in the prefix as 2001, 0:2 and 3.
    QTest::newRow("TLA/NLA/SLA network")
        << QStringList{"NETWORK-PROTOCOL IPv6", "SUBNET TLA-1.NLA-2.SLA-3 { 1 }"} << "1.0=2001:0:2:3::1" << QString()
        << "1" << QStringList();
    // The second line names the same ATM network, so numbering goes on with hosts 3 and 4. That is
    // more than two nodes, which is reported while the addresses are still given.
    QTest::newRow("ATM link") << QStringList{"ATM-LINK ICD-1.AID-2.PTP-3 { 1, 2 }", "ATM-LINK ICD-1.AID-2.PTP-3 { 3, 4 }"}
                              << "1.0=47.1.2:3.1:1.1:1.0 2.0=47.1.2:3.2:2.2:2.0 3.0=47.1.2:3.3:3.3:3.0 "
                                 "4.0=47.1.2:3.4:4.4:4.0"
                              << QString() << "1,2,3,4"
                              << QStringList{"Too many nodes in subnet 47.1.2:3.0:0.0:0.0"};
    // An end below the start does not reject the line: node 3 alone is numbered, as host 1.
    QTest::newRow("backward range numbers its start only") << QStringList{"SUBNET N8-192.168.0.0 { 3 thru 1 }"}
                                                           << "3.0=192.168.0.1" << QString() << "3" << QStringList();
    // A range that is too wide is cut to its start in the same way, but with an error, so a typing
    // mistake cannot create a huge number of nodes.
    QTest::newRow("range too wide") << QStringList{"SUBNET N24-10.0.0.0 { 1 thru 200002 }"} << "1.0=10.0.0.1"
                                    << QString() << "1"
                                    << QStringList{"Error: The range 1 thru 200002 names more than 100000 ids and is "
                                                   "not expanded"};
    // The nodes before the third keep their addresses. The list form and the range form each have
    // their own message text, and both must match character for character.
    QTest::newRow("third node on a link") << QStringList{"LINK N2-10.0.0.0 { 1, 2, 3 }"}
                                          << "1.0=10.0.0.1 2.0=10.0.0.2" << QString() << "1,2"
                                          << QStringList{"Only two nodes allowed in a LINKdeclaration:\n  N2-10.0.0.0 "
                                                         "{ 1, 2, 3 }\n"};
    QTest::newRow("third node in a link range") << QStringList{"BENT-PIPE N8-10.0.0.0 { 1 thru 3 }"}
                                                << "1.0=10.0.0.1 2.0=10.0.0.2" << QString() << "1,2"
                                                << QStringList{"Only two nodes allowed in aLINK declaration:\n  "
                                                               "N8-10.0.0.0 { 1 thru 3 }\n"};
    // The address line stands before the declaration and still takes effect, since address
    // parameters are applied after numbering. The entry moves behind .3 in the address table,
    // while the interface keeps its place.
    QTest::newRow("address moves to its sorted place")
        << QStringList{"[1] IP-ADDRESS[0] 192.168.0.9", three} << "1.0=192.168.0.9 2.0=192.168.0.2 3.0=192.168.0.3"
        << "192.168.0.2 192.168.0.3 192.168.0.9" << "1,2,3" << QStringList();
    QTest::newRow("duplicate address stays, reported")
        << QStringList{three, "[1] IP-ADDRESS[0] 192.168.0.2"} << "1.0=192.168.0.2 2.0=192.168.0.2 3.0=192.168.0.3"
        << "192.168.0.2 192.168.0.2 192.168.0.3" << "1,2,3" << QStringList{"Duplicate IP address for 192.168.0.2"};
    QTest::newRow("traded addresses are no duplicate")
        << QStringList{three, "[1] IP-ADDRESS[0] 192.168.0.2", "[2] IP-ADDRESS[0] 192.168.0.1"}
        << "1.0=192.168.0.2 2.0=192.168.0.1 3.0=192.168.0.3" << "192.168.0.1 192.168.0.2 192.168.0.3" << "1,2,3"
        << QStringList();
    // Without an index behind the keyword the address goes to interface 0 of the node.
    QTest::newRow("duplicate IPv6 address")
        << QStringList{"NETWORK-PROTOCOL IPv6", "SUBNET N64-2000:0:0:1:: { 1, 2 }", "[2] IPV6-ADDRESS 2000::1:0:0:0:1"}
        << "1.0=2000::1:0:0:0:1 2.0=2000::1:0:0:0:1" << QString() << "1,2"
        << QStringList{"Duplicate IPv6 address for 2000::1:0:0:0:1"};
    QTest::newRow("missing interface") << QStringList{three, "[1] IP-ADDRESS[3] 192.168.0.9"}
                                       << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString() << "1,2,3"
                                       << QStringList{"Interface index 3 of Node 1 does not exist for IP-ADDRESS "
                                                      "parameter\n"};
    QTest::newRow("IPv4 text as IPV6-ADDRESS") << QStringList{three, "[1] IPV6-ADDRESS[0] 192.168.0.9"}
                                               << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString()
                                               << "1,2,3" << QStringList{"Error in IPV6-ADDRESS configuration\n"};
    QTest::newRow("qualifier must be a node id")
        << QStringList{three, "[N8-192.168.0.0] IP-ADDRESS[0] 192.168.0.9"}
        << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString() << "1,2,3"
        << QStringList{"IP-ADDRESS parameter must have a node ID as its qualifier.\n"};
    QTest::newRow("value must be an address") << QStringList{three, "[1] IP-ADDRESS[0] 7"}
                                              << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString()
                                              << "1,2,3"
                                              << QStringList{"IP-ADDRESS parameter must have an IP address as its "
                                                             "value.\n"};
    // The interface is never made, so the IP-ADDRESS line has nothing to change and must not
    // create it.
    QTest::newRow("NONE without an IPv4 network numbers nothing")
        << QStringList{"NETWORK-PROTOCOL NONE", "SUBNET N64-2000:0:0:1:: { 1 }", "[1] IP-ADDRESS 10.1.1.1"}
        << "" << "" << "" << QStringList();
    // An interface of type 2 refuses an IPv4 address and stays as it was. In the next row the
    // interface is dual and its second slot is still free, so the same line fills that slot and
    // adds an entry to the address table.
    QTest::newRow("no IPv4 on an IPv6-only interface")
        << QStringList{"NETWORK-PROTOCOL IPv6", "SUBNET N64-2000:0:0:1:: { 1 }", "[1] IP-ADDRESS 10.1.1.1"}
        << "1.0=2000::1:0:0:0:1" << QString() << "1"
        << QStringList{"AddressMap_UpdateIpAddress:No IPv4 address was assigned to the Interface.\n"};
    QTest::newRow("IPv4 joins a dual interface without one")
        << QStringList{"[1] NETWORK-PROTOCOL DUAL-IP", "SUBNET N64-2000:0:0:1:: { 1 }", "[1] IP-ADDRESS 10.1.1.1"}
        << "1.0=2000::1:0:0:0:1,10.1.1.1" << "10.1.1.1 2000::1:0:0:0:1" << "1" << QStringList();
    QTest::newRow("subnet mask as a node id") << QStringList{three, "[2] IP-SUBNET-MASK[0] 5"}
                                              << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3" << QString()
                                              << "1,2,3"
                                              << QStringList{"IP-SUBNET-MASK parameter must have a subnet maskas its "
                                                             "value.\n"};
    QTest::newRow("prefix length not a number")
        << QStringList{three, "[2] IPV6-PREFIX-LEN[0] 4x"} << "1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3"
        << QString() << "1,2,3" << QStringList{"Error in IPV6-PREFIX-LEN configuration\n"};
    // The node is dual so that interface 0 has an IPv6 address to which a prefix length could
    // apply; the value itself is what gets refused.
    QTest::newRow("prefix length above 128")
        << QStringList{"[2] NETWORK-PROTOCOL DUAL-IP", "SUBNET N8-192.168.0.0 { 1, 2 }", "[2] IPV6-PREFIX-LEN[0] 200"}
        << "1.0=192.168.0.1 2.0=2000:1ffe:c0a8::1,192.168.0.2" << QString() << "1,2"
        << QStringList{"Error in IPV6-PREFIX-LEN configuration\n"};
    // A malformed declaration stops everything after it: node 3 is not numbered, and the address
    // line is not applied, so node 1 keeps 10.0.0.1. What was built before the bad line remains.
    QTest::newRow("no '{' ends the build")
        << QStringList{"SUBNET N8-10.0.0.0 { 1 }", "SUBNET N8-11.0.0.0 2", "SUBNET N8-12.0.0.0 { 3 }",
                       "[1] IP-ADDRESS 10.0.0.9"}
        << "1.0=10.0.0.1" << QString() << "1" << QStringList{"Could not find '{' character:\n  N8-11.0.0.0 2\n"};
    QTest::newRow("no '}' ends the build") << QStringList{"SUBNET N8-11.0.0.0 { 2", "SUBNET N8-12.0.0.0 { 3 }"} << ""
                                           << "" << "" << QStringList{"Could not find '}' character:\n  N8-11.0.0.0 { 2\n"};
    QTest::newRow("empty node list ends the build")
        << QStringList{"SUBNET N8-11.0.0.0 { }", "SUBNET N8-12.0.0.0 { 3 }"} << "" << "" << ""
        << QStringList{"Can't find nodeId list, e.g. { 1, 2, .. }:\n  N8-11.0.0.0 { }\n"};
    // Two messages are due: the declaration names no network, and interface 0 then finds no IPv4
    // network to belong to.
    QTest::newRow("no network") << QStringList{"SUBNET { 1 }"} << "" << "" << ""
                                << QStringList{"Neither IPv4 nor IPv6 network specified in SUBNET/LINK "
                                               "Configuration\n",
                                               "interface 0 of Node 1 is IPV4_ONLY but connected to a Non-IPv4 "
                                               "network.\n"};
    QTest::newRow("parameters without declarations") << QStringList{"[1] IP-ADDRESS[0] 10.0.0.1"} << "" << "" << ""
                                                     << QStringList{"Interface index 0 of Node 1 does not exist for "
                                                                    "IP-ADDRESS parameter\n"};
}

void TestAddressMap::build()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, interfaces);
    QFETCH(QString, addresses);
    QFETCH(QString, ids);
    QFETCH(QStringList, messages);

    LogCapture log;
    auto store = StoreBuilder::make(lines);
    // StoreBuilder counts just the lines the parser accepts. A mistyped row would otherwise run
    // with fewer lines and test something else.
    QCOMPARE(store->lineCount, lines.size());
    AddressMap map;
    AddressMapNodeList nodeIds;
    AddressMap_Build(store.get(), &nodeIds, &map);
    QCOMPARE(interfacesOf(map), interfaces);
    if (!addresses.isEmpty())
        QCOMPARE(addressesOf(map), addresses);
    QCOMPARE(idsOf(nodeIds), ids);
    // Each listed message must occur, but order and further messages are not checked, so an empty
    // list does not prove a silent build. On failure the whole log is printed.
    for (const QString &m : messages)
        QVERIFY2(log.contains(m), qPrintable(QStringLiteral("missing '%1' in: %2").arg(m, log.texts().join(QLatin1Char('|')))));
    // The links are checked for the rows with errors too, since a build that stops early still has
    // to leave a consistent map.
    const QString problem = invariantProblem(map);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestAddressMap::buildNetworks()
{
    // Masks and prefix lengths land after every address, whatever the order.
    LogCapture log;
    auto store = StoreBuilder::make({"[2] IP-SUBNET-MASK[0] 255.255.255.252", "[2] IPV6-PREFIX-LEN 48",
                                     "[2] NETWORK-PROTOCOL DUAL-IP", "SUBNET N8-192.168.0.0 { 1 thru 3 }",
                                     "[3] IP-SUBNET-MASK[0] ffff:ffff:ffff:ff00::"});
    AddressMap map;
    AddressMapNodeList ids;
    AddressMap_Build(store.get(), &ids, &map);
    // A mask changes the information kept with one interface, not the network the hosts were
    // counted under, so the count is still 3.
    QCOMPARE(AddressMap_GetIpv4NetworkHostCount(&map, 0xC0A80000u), 3);
    int count = 0, first = 0;
    AddressMap_FindNodeEntries(&map, 2, &count, &first);
    QCOMPARE(count, 1);
    // The IPv6 address of a dual interface sits in slot 0 and the IPv4 address in slot 1.
    const AddressMapInterface &dual = map.interfaces[size_t(first)];
    QCOMPARE(dual.addressSlots[1].network.hostBits, 2);
    QCOMPARE(dual.addressSlots[1].network.networkAddress, 0xC0A80000u);
    QCOMPARE(dual.addressSlots[1].network.subnetMask, 0xFFFFFFFCu);
    // The address entry carries its own copy of the network information. An update has to write
    // both places, or lookups by address and by interface would disagree.
    QCOMPARE(map.addresses[size_t(dual.addressSlots[1].addressPosition)].network.hostBits, 2);
    QCOMPARE(dual.addressSlots[0].network.prefixLength, 48);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(dual.addressSlots[0].network.ipv6Prefix), 16),
             QByteArray(reinterpret_cast<const char *>(v6("2000:1ffe:c0a8::").value), 16));
    QCOMPARE(map.addresses[size_t(dual.addressSlots[0].addressPosition)].network.prefixLength, 48);
    // Node 3 has no IPv6 address for its IPv6 mask.
    QVERIFY(log.contains(QStringLiteral("AddressMap_UpdateIPv6Address:No IPv6 address was assigned to the Interface.\n")));
}

void TestAddressMap::buildThrowsOnBadNetwork()
{
    LogCapture log;
    auto store = StoreBuilder::make({"NETWORK-PROTOCOL IPv6", "SUBNET N64-2000:0:0:1::5 { 1 }"});
    AddressMap map;
    AddressMapNodeList ids;
    // A network token too long for the reader's buffer is refused with code 0.
    auto longStore = StoreBuilder::make({QStringLiteral("SUBNET N8-") + QString(90, QLatin1Char('1')) + QStringLiteral(" { 1 }")});
    bool threw = false;
    // The token is N8- followed by 90 digits, 93 characters in all. Unlike the malformed lines in
    // build_data, which end the build with a message, this one is reported by an exception.
    try {
        AddressMap_Build(longStore.get(), &ids, &map);
    } catch (const SFileIOException &e) {
        threw = e.code() == SFileIOException::CorruptFile;
    }
    QVERIFY(threw);
}

void TestAddressMap::buildMatchesTableUpdates()
{
    // The build works on its own form of the map and writes the tables once;
    // the public updaters move entries one table step at a time. Address
    // parameters that repeat addresses (equal entries side by side), masks,
    // prefixes and added IPv4 addresses must leave the same tables, with
    // the same messages, either way.
    const QStringList declarations{"SUBNET N8-10.0.0.0 { 1 thru 5 }", "LINK N2-10.0.1.0 { 2, 6 }",
                                   "SUBNET N64-2000:0:0:1:: { 3, 4, 7 }", "ATM-LINK ICD-1.AID-2.PTP-3 { 5, 6 }",
                                   "[3] NETWORK-PROTOCOL DUAL-IP", "[4] NETWORK-PROTOCOL DUAL-IP",
                                   "[7] NETWORK-PROTOCOL IPv6", "[2] NETWORK-PROTOCOL DUAL-IP"};
    QRandomGenerator random(20261215);
    int roundsWithEqualAddresses = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList head = declarations;
        // A new order of declarations changes which host number each node gets and whether its
        // protocol line comes before or after. std::shuffle is free to differ between standard
        // libraries, so the same seed may give other rounds on another platform.
        std::shuffle(head.begin(), head.end(), std::mt19937(random.generate()));
        QStringList tail;
        const int count = random.bounded(1, 25);
        for (int k = 0; k < count; ++k) {
            // The upper bound is exclusive, so nodes run from 1 to 8 and indexes from 0 to 2. Node
            // 8 is not declared and many nodes have one interface, so the errors for missing
            // interfaces are compared as well.
            const int node = random.bounded(1, 9);
            const int index = random.bounded(0, 3);
            switch (random.bounded(5)) {
            case 0:
            case 1:
                // Two cases in five produce this line, with twelve possible addresses taken from
                // the two declared IPv4 networks. They collide often, with each other and with the
                // numbered hosts.
                tail << QStringLiteral("[%1] IP-ADDRESS[%2] 10.0.%3.%4")
                            .arg(node)
                            .arg(index)
                            .arg(random.bounded(0, 2))
                            .arg(random.bounded(1, 7));
                break;
            case 2:
                tail << QStringLiteral("[%1] IPV6-ADDRESS[%2] 2000:0:0:1::%3").arg(node).arg(index).arg(random.bounded(1, 6));
                break;
            case 3:
                tail << QStringLiteral("[%1] IP-SUBNET-MASK[%2] 255.255.255.%3")
                            .arg(node)
                            .arg(index)
                            .arg(random.bounded(2) ? 0 : 252);
                break;
            default:
                // Gives 40 to 128, so the length is always a valid one.
                tail << QStringLiteral("[%1] IPV6-PREFIX-LEN[%2] %3").arg(node).arg(index).arg(random.bounded(40, 129));
                break;
            }
        }

        AddressMap built;
        AddressMapNodeList builtIds;
        QStringList builtLog;
        // The same lines go into three stores: all of them for the single build, then the
        // declarations and the address parameters apart for the stepwise way. The tail keeps its
        // order, because later parameters act on what earlier ones left.
        auto store = StoreBuilder::make(head + tail);
        auto declared = StoreBuilder::make(head);
        auto parameters = StoreBuilder::make(tail);
        {
            // The block ends this capture before the next one starts, so the messages of the two
            // ways stay in separate lists.
            LogCapture log;
            AddressMap_Build(store.get(), &builtIds, &built);
            builtLog = log.texts();
        }
        AddressMap stepped;
        AddressMapNodeList steppedIds;
        QStringList steppedLog;
        {
            LogCapture log;
            AddressMap_Build(declared.get(), &steppedIds, &stepped);
            // The declarations alone are built first, then the public updater applies the
            // parameters to the finished tables. Both steps log into one capture, as the single
            // build does.
            AddressMap_ApplyInterfaceAddressParameters(parameters.get(), &stepped);
            steppedLog = log.texts();
        }
        const QString context = (head + tail).join(QLatin1String(" / "));
        // The images cover unused slots and next host numbers too, and the logs must agree in
        // order. The failing text lists the input lines, so a round can be replayed without the
        // generator.
        QVERIFY2(mapImage(built) == mapImage(stepped), qPrintable(context));
        QVERIFY2(builtLog == steppedLog, qPrintable(context));
        QCOMPARE(builtIds, steppedIds);
        const QString problem = invariantProblem(built);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1String(": ") + context));
        // The filter text also matches the IPv6 message, as that begins with the same letters. A
        // round counts when more than one duplicate was reported.
        if (builtLog.filter(QStringLiteral("Duplicate IP")).size() > 1)
            ++roundsWithEqualAddresses;
    }
    // The rounds reach the case that matters: several equal addresses.
    QVERIFY(roundsWithEqualAddresses > 20);
}

void TestAddressMap::repeatedBuildsStartEmpty()
{
    LogCapture log;
    auto store = StoreBuilder::make({"SUBNET N8-192.168.0.0 { 1 thru 3 }"});
    AddressMap map;
    AddressMapNodeList ids;
    AddressMap_Build(store.get(), &ids, &map);
    // The id list is separate from the map, so the test empties it by hand. The map goes into the
    // second build still filled.
    ids.clear();
    AddressMap_Build(store.get(), &ids, &map);
    QCOMPARE(interfacesOf(map), QStringLiteral("1.0=192.168.0.1 2.0=192.168.0.2 3.0=192.168.0.3"));
    // Had the next host number survived from the first build, the nodes would now be .4 to .6 and
    // the count 6.
    QCOMPARE(AddressMap_GetIpv4NetworkHostCount(&map, 0xC0A80000u), 3);
}

void TestAddressMap::specialSearches()
{
    LogCapture log;
    // Each node reaches a different case: node 5 has its own channel list beside the general mask,
    // node 6 has the general mask alone, and node 7 has both forms on its own lines.
    auto store = StoreBuilder::make({"PHY-LISTENABLE-CHANNEL-MASK 1111", "[5] PHY-LISTENABLE-CHANNELS 1,2",
                                     "[7] PHY-LISTENABLE-CHANNEL-MASK 0011", "[7] PHY-LISTENABLE-CHANNELS 3"});
    char buffer[10000];
    bool found = false, partner = true;
    // The mask is asked for, but the channel list of node 5 is the closer match, with a score of 6
    // against 2 for the general mask. The buffer then holds the list, and partner tells the caller
    // that it is not a mask.
    int score = IO_CheckChannelMaskExclusive(0, 5, nullptr, 0, store.get(), "PHY-LISTENABLE-CHANNEL-MASK", -1, false,
                                             &found, &partner, buffer);
    QVERIFY(found);
    QVERIFY(partner);
    QCOMPARE(QByteArray(buffer), QByteArray("1,2"));
    QCOMPARE(score, 6);
    score = IO_CheckChannelMaskExclusive(0, 6, nullptr, 0, store.get(), "PHY-LISTENABLE-CHANNEL-MASK", -1, false,
                                         &found, &partner, buffer);
    QVERIFY(!partner);
    QCOMPARE(QByteArray(buffer), QByteArray("1111"));
    QCOMPARE(score, 2);
    QVERIFY(log.errors().isEmpty());
    // Both lines name node 7 and match equally well. The requested parameter wins the tie, and the
    // conflict is logged as an error.
    score = IO_CheckChannelMaskExclusive(0, 7, nullptr, 0, store.get(), "PHY-LISTENABLE-CHANNEL-MASK", -1, false,
                                         &found, &partner, buffer);
    QVERIFY(!partner);
    QCOMPARE(QByteArray(buffer), QByteArray("0011"));
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Error: Please specify either PHY-LISTENABLE-CHANNEL-MASK or "
                                                      "PHY-LISTENABLE-CHANNELS, not both. \n")});

    // The match score never reads a value; a two-group line does not count.
    bool set = false;
    IO_GetParameterMatchScore(5, nullptr, store.get(), "PHY-LISTENABLE-CHANNELS", &set, -1, &score);
    QVERIFY(set);
    QCOMPARE(score, 6);
    // Node 6 has no matching line, which gives a score of -1, below the 2 of a general match.
    IO_GetParameterMatchScore(6, nullptr, store.get(), "PHY-LISTENABLE-CHANNELS", &set, -1, &score);
    QVERIFY(!set);
    QCOMPARE(score, -1);
    MappedAddress odd;
    odd.kind = 5;
    log.clear();
    IO_GetParameterMatchScore(5, &odd, store.get(), "PHY-LISTENABLE-CHANNELS", &set, -1, &score);
    // One warning per line passed over.
    QCOMPARE(log.warnings(), (QStringList{QStringLiteral("Invalid network type"), QStringLiteral("Invalid network type")}));

    // The two warnings of the network-protocol search.
    auto protocols = StoreBuilder::make({"[10.0.0.1] NETWORK-PROTOCOL IPv6", "[N8-1.0.0.0] NETWORK-PROTOCOL[1] IP"});
    log.clear();
    int level = -1;
    // Neither line is taken, although the first names the very address passed in. The first is
    // reported by line number, counted from 0, and the second by its text.
    IO_ReadNetworkProtocolParameter(3, 1, 0x0A000001u, nullptr, protocols.get(), "NETWORK-PROTOCOL", buffer, &found,
                                    &level, int(sizeof buffer));
    QVERIFY(!found);
    QCOMPARE(level, 0);
    QCOMPARE(log.warnings(), (QStringList{QStringLiteral("Configuration Error in NETWORK-PROTOCOL at line no. 0\n"),
                                          QStringLiteral("Configuration Error: N8-1.0.0.0 NETWORK-PROTOCOL IP")}));
    auto indexed = StoreBuilder::make({"NETWORK-PROTOCOL IP", "[3] NETWORK-PROTOCOL[1] IPv6"});
    IO_ReadNetworkProtocolParameter(3, 1, 0x0A000001u, nullptr, indexed.get(), "NETWORK-PROTOCOL", buffer, &found,
                                    &level, int(sizeof buffer));
    // The line with node and interface index is reported with level 8, and it is taken although a
    // general line stands before it.
    QCOMPARE(level, 8);
    QCOMPARE(QByteArray(buffer), QByteArray("IPv6"));
}

// source, destination -> source node, source address, destination node,
// destination address, kind
void TestAddressMap::applicationEndPoints_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<uint>("sourceNode");
    QTest::addColumn<uint>("sourceAddress");
    QTest::addColumn<uint>("destinationNode");
    QTest::addColumn<uint>("destinationAddress");
    QTest::addColumn<int>("kind");

    // The source node answers for the loopback address, which itself is handed back unchanged.
    // Kind 0 is a single node, 1 multicast and 2 broadcast, and for the last two the destination
    // node is 0xFFFFFFFF.
    QTest::newRow("loopback names the source") << "5" << "127.0.0.1" << 5u << 0xC0A80005u << 5u << 0x7F000001u << 0;
    QTest::newRow("broadcast") << "5" << "255.255.255.255" << 5u << 0xC0A80005u << 0xFFFFFFFFu << 0xFFFFFFFFu << 2;
    QTest::newRow("node to node") << "5" << "6" << 5u << 0xC0A80005u << 6u << 0xC0A80006u << 0;
    QTest::newRow("address to address") << "192.168.0.6" << "192.168.0.5" << 6u << 0xC0A80006u << 5u << 0xC0A80005u
                                        << 0;
    QTest::newRow("multicast") << "5" << "225.0.0.1" << 5u << 0xC0A80005u << 0xFFFFFFFFu << 0xE1000001u << 1;
    // The store declares nodes 1 to 6. An unknown number is still returned as the source node, and
    // the missing address shows as 0xFFFFFFFF.
    QTest::newRow("unknown node") << "9" << "6" << 9u << 0xFFFFFFFFu << 6u << 0xC0A80006u << 0;
}

void TestAddressMap::applicationEndPoints()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(uint, sourceNode);
    QFETCH(uint, sourceAddress);
    QFETCH(uint, destinationNode);
    QFETCH(uint, destinationAddress);
    QFETCH(int, kind);

    LogCapture log;
    auto store = StoreBuilder::make({"SUBNET N8-192.168.0.0 { 1 thru 6 }"});
    AddressMap map;
    AddressMapNodeList ids;
    AddressMap_Build(store.get(), &ids, &map);
    // The start value -1 is none of the expected kinds, so a kind that was never written would
    // fail the comparison.
    uint32_t sn = 0, sa = 0, dn = 0, da = 0;
    int k = -1;
    // The byte arrays made by toLatin1 live until this call has returned, so their pointers hold
    // for its whole length.
    IO_CheckApplicationSource(&map, "CBR ...", source.toLatin1().constData(), &sn, &sa,
                              destination.toLatin1().constData(), &dn, &da, &k);
    QCOMPARE(sn, sourceNode);
    QCOMPARE(sa, sourceAddress);
    QCOMPARE(dn, destinationNode);
    QCOMPARE(da, destinationAddress);
    QCOMPARE(k, kind);
}

// Supplies main for this test program. The class with Q_OBJECT is defined in a source file, so the
// generated moc code has to be included after it.
QTEST_MAIN(TestAddressMap)
#include "tst_addressmap.moc"
