/*
 * Checks how parameter lookups choose one line from a store when several lines of the same name
 * could apply. Most tests build a small store from text lines with StoreBuilder, run one or more
 * lookups and compare the value, flags, level and logged messages with a table row or a reference
 * scan written out in the test. A line's score is a base for its instance index plus the kind of
 * its qualifier, and the highest score wins. The indexed searches also rely on a parameter index
 * reached through the SFileIOHandler singleton, so it must be set up before they run, and several
 * tests clear it at the end.
 */
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/SpecialSearches.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include "LogCapture.h"
#include "StoreBuilder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <optional>
#include <vector>

namespace {

// The order matters: scoring() takes values from IndexedIpv4 upwards as searches that report a
// level. A new plain search has to go before IndexedIpv4, or its level would be checked although
// it never fills one in.
enum Search { PlainIpv4, PlainIpv6, PlainAtm, IndexedIpv4, IndexedIpv6, IndexedAtm };

// Result of one lookup, preset to what a miss looks like. The plain searches called here get 0
// where the indexed ones get a pointer to level, so after a plain search level still reads
// LevelNone.
struct Answer
{
    bool found = false;
    bool qualified = false;
    QString value;
    int level = LevelNone;
};

// Turns one address text into the form the chosen search takes, so a table row can name any search
// by number. The text is converted for all three families up front, and the switch then uses only
// the one that belongs to the search. An empty address stands for no address.
Answer runSearch(int search, const NodeInput *store, uint nodeId, const QString &address, const char *name,
                 int instance, bool fallback)
{
    Answer a;
    std::vector<char> value(256, '\0');
    const QByteArray addressBytes = address.toLatin1();
    uint32_t ipv4 = IO_AnyAddress;
    // IPv6 texts hold a colon and ATM texts hold ICD, so neither reaches the IPv4 parser. For
    // those, and for an empty text, ipv4 stays IO_AnyAddress.
    if (!address.isEmpty() && !address.contains(QLatin1Char(':')) && !address.contains(QLatin1String("ICD")))
        IO_ParseIpv4Address(addressBytes.constData(), &ipv4);
    const Ipv6Address ipv6 = IO_QStringToIpv6Address(address);
    const AtmAddress atm = IO_QStringToAtmAddress(address);
    // An empty address becomes a null pointer rather than a converted empty text. The row "IPv6
    // without address sees unqualified only" depends on this: with null, even the [5] line is
    // passed over for node 5.
    const unsigned char *ipv6Pointer = address.isEmpty() ? nullptr : ipv6.data();
    // Done for each search, plain ones included, so that the indexed cases work on this store and
    // not on one from an earlier row.
    StoreBuilder::index(store);
    switch (search) {
    case PlainIpv4:
        IO_FindParameterIpv4(nodeId, ipv4, store, name, instance, fallback, &a.found, &a.qualified, value.data(), 0,
                             int(value.size()));
        break;
    case PlainIpv6:
        IO_FindParameterIpv6(nodeId, ipv6Pointer, store, name, instance, fallback, &a.found, &a.qualified,
                             value.data(), 0, int(value.size()));
        break;
    case PlainAtm:
        IO_FindParameterAtm(nodeId, &atm, store, name, instance, fallback, &a.found, &a.qualified, value.data(), 0,
                            int(value.size()));
        break;
    case IndexedIpv4:
        IO_FindIndexedParameterIpv4(nodeId, ipv4, store, name, instance, fallback, &a.found, &a.qualified,
                                    value.data(), &a.level, int(value.size()));
        break;
    case IndexedIpv6:
        IO_FindIndexedParameterIpv6(nodeId, ipv6Pointer, store, name, instance, fallback, &a.found, &a.qualified,
                                    value.data(), &a.level, int(value.size()));
        break;
    case IndexedAtm:
        IO_FindIndexedParameterAtm(nodeId, &atm, store, name, instance, fallback, &a.found, &a.qualified,
                                   value.data(), &a.level, int(value.size()));
        break;
    }
    // The buffer is read back only after a hit, so a miss always gives an empty value, which is
    // what the not-found rows of the table expect.
    if (a.found)
        a.value = QString::fromLatin1(value.data());
    return a;
}

} // namespace

// Qt Test runs the private slots as test functions in the order they are declared. A slot whose
// name ends in _data is not a test of its own: it fills the table for the slot of the same name,
// which then runs once per row.
class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void scoring_data();
    void scoring();
    void qualifierMatchers_data();
    void qualifierMatchers();
    void indexedSearchStopsAtRunEnd();
    void indexedMatchesScanOnRandomStores();
    void bucketedWalksMatchPlainWalksOnRandomStores();
    void longValues();
    void typedReads();
    void deviceModelFallback_data();
    void deviceModelFallback();
    void ipv6AndAtmDeviceModel();
    void readForAddress();
    void sideFiles();
};

// store lines, search, node, address, name, instance, fallback -> found,
// value, qualified, level (indexed searches only)
void TestLookups::scoring_data()
{
    // The type streamed into a row must be exactly the type of its column, or Qt Test stops with
    // an assertion. That is why the rows write int(PlainIpv4) and 5u instead of a bare enumerator
    // or a signed 5.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("search");
    QTest::addColumn<uint>("node");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("instance");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("qualified");
    QTest::addColumn<ParameterLevel>("level");

    const QStringList mac = {"X A", "[5] X B", "[N8-192.0.0.0] X C"};
    QTest::newRow("network beats node id (8 > 6)") << mac << int(PlainIpv4) << 5u << "192.0.0.3" << -1 << false
                                                   << true << "C" << true << LevelNone;
    QTest::newRow("node id (6)") << mac << int(PlainIpv4) << 5u << "10.0.0.1" << -1 << false << true << "B" << true
                                 << LevelNone;
    QTest::newRow("unqualified (2)") << mac << int(PlainIpv4) << 7u << "10.0.0.1" << -1 << false << true << "A"
                                     << false << LevelNone;
    // The same three lines and queries as above, now through the indexed search, which must pick
    // the same winners and also say what kind of qualifier won.
    QTest::newRow("indexed levels: network") << mac << int(IndexedIpv4) << 5u << "192.0.0.3" << -1 << false << true
                                             << "C" << true << LevelNetwork;
    QTest::newRow("indexed levels: node id") << mac << int(IndexedIpv4) << 5u << "10.0.0.1" << -1 << false << true
                                             << "B" << true << LevelNodeId;
    QTest::newRow("indexed levels: unqualified") << mac << int(IndexedIpv4) << 7u << "10.0.0.1" << -1 << false
                                                 << true << "A" << false << LevelUnqualified;
    // The stronger line stands last, so the search has to replace an 8 it already holds with a 10.
    QTest::newRow("interface beats network (10 > 8)")
        << QStringList{"[N8-192.0.0.0] X 2", "[192.0.0.3] X 1"} << int(PlainIpv4) << 9u << "192.0.0.3" << -1
        << false << true << "1" << true << LevelNone;
    QTest::newRow("indexed interface level")
        << QStringList{"[N8-192.0.0.0] X 2", "[192.0.0.3] X 1"} << int(IndexedIpv4) << 9u << "192.0.0.3" << -1
        << false << true << "1" << true << LevelInterface;
    QTest::newRow("exact instance beats node fallback (22 > 7)")
        << QStringList{"X[1] a", "[5] X[0] b"} << int(PlainIpv4) << 5u << "10.0.0.1" << 1 << true << true << "a"
        << false << LevelNone;
    QTest::newRow("plain fallback takes index 0")
        << QStringList{"X c", "[5] X[0] b"} << int(PlainIpv4) << 5u << "10.0.0.1" << 1 << true << true << "b"
        << true << LevelNone;
    // Same store and query as the row before, but a different answer: the indexed IPv4 search lets
    // lines without an index stand in, not those with index 0. So c wins with 3, and the level is
    // unqualified.
    QTest::newRow("indexed fallback takes lines without index")
        << QStringList{"X c", "[5] X[0] b"} << int(IndexedIpv4) << 5u << "10.0.0.1" << 1 << true << true << "c"
        << false << LevelUnqualified;
    QTest::newRow("no fallback, no other instance")
        << QStringList{"X c", "[5] X[0] b"} << int(PlainIpv4) << 5u << "10.0.0.1" << 1 << false << false << ""
        << false << LevelNone;
    // Both lines have the wanted index, so both start at 22. The interface qualifier lifts the
    // second to 22 + 8 = 30, which is the highest score possible with a given instance.
    QTest::newRow("instance on interface (30) after 22")
        << QStringList{"X[1] a", "[192.0.0.3] X[1] c"} << int(PlainIpv4) << 9u << "192.0.0.3" << 1 << false << true
        << "c" << true << LevelNone;
    // A more specific later line wins: 28 does not end the search.
    QTest::newRow("28 does not hide a later 30")
        << QStringList{"[N8-192.0.0.0] X[1] b", "[192.0.0.3] X[1] c"} << int(PlainIpv4) << 9u << "192.0.0.3" << 1
        << false << true << "c" << true << LevelNone;
    QTest::newRow("indexed: 28 does not hide a later 30")
        << QStringList{"[N8-192.0.0.0] X[1] b", "[192.0.0.3] X[1] c"} << int(IndexedIpv4) << 9u << "192.0.0.3"
        << 1 << false << true << "c" << true << LevelInterface;
    // For node 6 the lines score 2, 2 and no match, and the first stays because a later line must
    // score strictly higher to replace it. For node 5 the third line scores 6, so meeting an equal
    // score must not end the search.
    const QStringList dup = {"X 1", "X 2", "[5] X 3"};
    QTest::newRow("duplicate keeps the earlier") << dup << int(PlainIpv4) << 6u << "10.0.0.1" << -1 << false << true
                                                 << "1" << false << LevelNone;
    QTest::newRow("IPv4 goes on after a duplicate") << dup << int(PlainIpv4) << 5u << "10.0.0.1" << -1 << false
                                                    << true << "3" << true << LevelNone;
    QTest::newRow("IPv6 goes on after a duplicate") << dup << int(PlainIpv6) << 5u << "2000::1" << -1 << false
                                                    << true << "3" << true << LevelNone;
    // The lines carry [0] here because the plain ATM search with instance -1 ignores lines without
    // an index, as a row further down shows.
    QTest::newRow("ATM goes on after a duplicate")
        << QStringList{"X[0] 1", "X[0] 2", "[5] X[0] 3"} << int(PlainAtm) << 5u << "ICD-1.AID-2.PTP-3" << -1 << false
        << true << "3" << true << LevelNone;
    // Both ends of a range belong to it: node 5 matches 1 thru 5, and node 6 in the next row does
    // not.
    QTest::newRow("range of node ids") << QStringList{"[1 thru 5] X 1"} << int(PlainIpv4) << 5u << "10.0.0.1" << -1
                                       << false << true << "1" << true << LevelNone;
    QTest::newRow("outside the range") << QStringList{"[1 thru 5] X 1"} << int(PlainIpv4) << 6u << "10.0.0.1" << -1
                                       << false << false << "" << false << LevelNone;
    // The range is tested against the interface address, not the node id, so node 60 matches
    // through 192.0.0.3.
    QTest::newRow("range of interface addresses")
        << QStringList{"[192.0.0.1 thru 192.0.0.9] X 1"} << int(PlainIpv4) << 60u << "192.0.0.3" << -1 << false
        << true << "1" << true << LevelNone;
    QTest::newRow("IPv6 qualifier never matches IPv4")
        << QStringList{"[2001::1] X 1"} << int(PlainIpv4) << 5u << "10.0.0.1" << -1 << false << false << "" << false
        << LevelNone;
    QTest::newRow("IPv4 qualifier never matches IPv6")
        << QStringList{"[192.0.0.3] X 1"} << int(PlainIpv6) << 5u << "2001::1" << -1 << false << false << "" << false
        << LevelNone;
    QTest::newRow("IPv6 host") << QStringList{"X 0", "[2001::1] X 1"} << int(PlainIpv6) << 5u << "2001::1" << -1
                               << false << true << "1" << true << LevelNone;
    // The network covers the first four groups, 2000:0:0:1, so the address ending in ::7 lies
    // inside. In the next row the fourth group is 2 and the line does not match.
    QTest::newRow("IPv6 network") << QStringList{"[N64-2000:0:0:1::] X 1"} << int(PlainIpv6) << 5u << "2000:0:0:1::7"
                                  << -1 << false << true << "1" << true << LevelNone;
    QTest::newRow("IPv6 network, other address")
        << QStringList{"[N64-2000:0:0:1::] X 1"} << int(PlainIpv6) << 5u << "2000:0:0:2::7" << -1 << false << false
        << "" << false << LevelNone;
    QTest::newRow("IPv6 network beats node id")
        << QStringList{"[N64-2000:0:0:1::] X n", "[5] X i"} << int(IndexedIpv6) << 5u << "2000:0:0:1::7" << -1 << false
        << true << "n" << true << LevelNetwork;
    QTest::newRow("IPv6 without address sees unqualified only")
        << QStringList{"X 0", "[5] X 1"} << int(PlainIpv6) << 5u << "" << -1 << false << true << "0" << false << LevelNone;
    QTest::newRow("IPv6 host range") << QStringList{"[2001::1 thru 2001::9] X 1"} << int(PlainIpv6) << 5u << "2001::4"
                                     << -1 << false << true << "1" << true << LevelNone;
    // For the plain ATM search, instance -1 means index 0 and not "whatever the index". A line
    // without an index is therefore not found, while X[0] in the next row is.
    QTest::newRow("ATM -1 skips lines without index")
        << QStringList{"X 1"} << int(PlainAtm) << 5u << "ICD-1.AID-2.PTP-3" << -1 << false << false << "" << false << LevelNone;
    QTest::newRow("ATM -1 sees index 0") << QStringList{"X[0] 1"} << int(PlainAtm) << 5u << "ICD-1.AID-2.PTP-3" << -1
                                         << false << true << "1" << false << LevelNone;
    // A qualifier without the :9 part names the network, so it matches an address that has that
    // part. With :9 in the qualifier, as in the next row, it names the interface and scores 10
    // instead of 8.
    QTest::newRow("ATM network") << QStringList{"[ICD-1.AID-2.PTP-3] X[0] 1"} << int(PlainAtm) << 5u
                                 << "ICD-1.AID-2.PTP-3:9" << -1 << false << true << "1" << true << LevelNone;
    QTest::newRow("ATM interface") << QStringList{"[ICD-1.AID-2.PTP-3] X[0] n", "[ICD-1.AID-2.PTP-3:9] X[0] i"}
                                   << int(IndexedAtm) << 5u << "ICD-1.AID-2.PTP-3:9" << -1 << false << true << "i"
                                   << true << LevelInterface;
    QTest::newRow("ATM node range") << QStringList{"[1 thru 5] X[0] 1"} << int(PlainAtm) << 3u << "ICD-1.AID-2.PTP-3"
                                    << -1 << false << true << "1" << true << LevelNone;
    // The indexed ATM search differs from the indexed IPv4 one: its fallback is index 0. X 1 has
    // no index and is passed over, and X[0] 2 wins with a score of 3.
    QTest::newRow("indexed ATM fallback to index 0")
        << QStringList{"X 1", "X[0] 2"} << int(IndexedAtm) << 3u << "ICD-1.AID-2.PTP-3" << 2 << true << true << "2"
        << false << LevelUnqualified;
}

void TestLookups::scoring()
{
    QFETCH(QStringList, lines);
    QFETCH(int, search);
    QFETCH(uint, node);
    QFETCH(QString, address);
    QFETCH(int, instance);
    QFETCH(bool, fallback);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(bool, qualified);
    QFETCH(ParameterLevel, level);

    LogCapture log;
    auto store = StoreBuilder::make(lines);
    // Each text line must have become one stored line. A line lost while building would otherwise
    // look like a wrong search result.
    QCOMPARE(store->lineCount, lines.size());
    const Answer a = runSearch(search, store.get(), node, address, "X", instance, fallback);
    QCOMPARE(a.found, found);
    // Compared on a miss too: the answer then holds a null QString, which Qt treats as equal to
    // the empty text in the row.
    QCOMPARE(a.value, value);
    QCOMPARE(a.qualified, qualified);
    // Rows for plain searches carry LevelNone as a filler that is not checked. For an indexed
    // search that finds nothing, the level must still be LevelNone.
    if (search >= IndexedIpv4)
        QCOMPARE(a.level, int(found ? level : LevelNone));
}

// matcher (4, 6, A), node, address, qualifier -> match, kind, hook message
void TestLookups::qualifierMatchers_data()
{
    // The matcher is chosen by 4, 6 or the character code of A. The kind column uses the amounts
    // that the searches add to the score: 4 for a node id, 6 for a network, 8 for an interface. It
    // is compared only in rows that match.
    QTest::addColumn<int>("family");
    QTest::addColumn<uint>("node");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("qualifier");
    QTest::addColumn<bool>("match");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    // A qualifier may list several words, and one that fits is enough: node 7 is not 3 but matches
    // the second word.
    QTest::newRow("v4 list node") << 4 << 7u << "10.0.0.1" << "3 7" << true << 4 << QString();
    QTest::newRow("v4 list network") << 4 << 7u << "10.0.0.1" << "N8-10.0.0.0" << true << 6 << QString();
    QTest::newRow("v4 host") << 4 << 7u << "10.0.0.1" << "10.0.0.1" << true << 8 << QString();
    QTest::newRow("v4 N32 matches everything") << 4 << 7u << "10.0.0.1" << "N32-0.0.0.0" << true << 6 << QString();
    // The text ends in a blank after thru, so the range has a start but no end. The matcher must
    // report it and not match, although node 7 would lie in an open range from 1.
    QTest::newRow("v4 missing end") << 4 << 7u << "10.0.0.1" << "1 thru " << false << 0 << "Bad THRU clause";
    QTest::newRow("v4 network range") << 4 << 7u << "10.0.0.1" << "N8-192.0.0.0 thru N8-192.0.1.0" << false << 0
                                      << "Network addresses not permitted in THRU syntax";
    QTest::newRow("v4 SLA never") << 4 << 7u << "10.0.0.1" << "TLA-1.NLA-2.SLA-3" << false << 0 << QString();
    QTest::newRow("v6 node") << 6 << 7u << "2001::1" << "7" << true << 4 << QString();
    QTest::newRow("v6 missing end") << 6 << 7u << "2001::1" << "1 thru " << false << 0 << "Bad THRU clause";
    QTest::newRow("v6 network range") << 6 << 7u << "2001::1" << "N64-2001:: thru N64-2002::" << false << 0
                                      << "Network addresses not permitted in THRU syntax";
    // TLA-1 stands for the group 2001, NLA-2 for 0:2 and SLA-3 for 3, so the qualifier covers the
    // network 2001:0:2:3 and the host part ::9 is free.
    QTest::newRow("v6 SLA network") << 6 << 7u << "2001:0:2:3::9" << "TLA-1.NLA-2.SLA-3" << true << 6 << QString();
    // An IPv4 word in the list is neither an error nor the end of the matching: the IPv6 word
    // after it still decides, and the kind is that of an interface.
    QTest::newRow("v6 dotted words passed over") << 6 << 7u << "2001::1" << "10.0.0.1 2001::1" << true << 8
                                                 << QString();
    QTest::newRow("atm node") << int('A') << 7u << "ICD-1.AID-2.PTP-3" << "7" << true << 4 << QString();
    // Node id 0 does not match for ATM even when the qualifier says 0.
    QTest::newRow("atm node 0 never") << int('A') << 0u << "ICD-1.AID-2.PTP-3" << "0" << false << 0 << QString();
    // An ATM address without an interface part is a network, so a range between two of them is
    // refused with the same message as an IPv4 or IPv6 network range.
    QTest::newRow("atm address range") << int('A') << 7u << "ICD-1.AID-2.PTP-3"
                                       << "ICD-1.AID-2.PTP-3 thru ICD-1.AID-2.PTP-4" << false << 0
                                       << "Network addresses not permitted in THRU syntax";
    QTest::newRow("atm missing end") << int('A') << 7u << "ICD-1.AID-2.PTP-3" << "1 thru " << false << 0
                                     << "Bad THRU clause";
}

void TestLookups::qualifierMatchers()
{
    QFETCH(int, family);
    QFETCH(uint, node);
    QFETCH(QString, address);
    QFETCH(QString, qualifier);
    QFETCH(bool, match);
    QFETCH(int, kind);
    QFETCH(QString, message);

    LogCapture log;
    const QByteArray q = qualifier.toLatin1();
    int got = 0;
    bool matched = false;
    if (family == 4) {
        uint32_t a = 0;
        IO_ParseIpv4Address(address.toLatin1().constData(), &a);
        matched = IO_QualifierMatchesIpv4(node, a, q.constData(), &got);
    } else if (family == 6) {
        const Ipv6Address a = IO_QStringToIpv6Address(address);
        matched = IO_QualifierMatchesIpv6(node, a.data(), q.constData(), &got);
    } else {
        const AtmAddress a = IO_QStringToAtmAddress(address);
        matched = IO_QualifierMatchesAtm(node, &a, q.constData(), &got);
    }
    QCOMPARE(matched, match);
    if (match)
        QCOMPARE(got, kind);
    // An empty message means that the row makes no statement about the log, not that the log must
    // be empty. On failure the captured texts are printed, joined by a bar.
    if (!message.isEmpty())
        QVERIFY2(log.containsPart(message), qPrintable(log.texts().join(QLatin1Char('|'))));
}

void TestLookups::indexedSearchStopsAtRunEnd()
{
    // Lines of another name end the run; two-group lines are passed over.
    auto store = StoreBuilder::make({"A 1", "X 1", "[P][5] X 2", "Y 3", "[5] X 4"});
    StoreBuilder::index(store.get());
    // Line numbers count from 0, so the run of X begins at 1, after the A line. X also occurs
    // again behind Y, and setting the start by hand fixes which of the two runs is searched.
    SFileIOHandler::instance()->setParameterIndex("X", 1);
    bool found = false, qualified = false;
    int level = LevelNone;
    char value[16] = {};
    IO_FindIndexedParameterIpv4(5, IO_AnyAddress, store.get(), "X", -1, false, &found, &qualified, value, &level,
                                int(sizeof value));
    QVERIFY(found);
    QCOMPARE(QByteArray(value), QByteArray("1"));
    QCOMPARE(level, int(LevelUnqualified));
    // The plain search sees every line; of two equal node matches the
    // earlier stays.
    IO_FindParameterIpv4(5, IO_AnyAddress, store.get(), "X", -1, false, &found, &qualified, value, 0,
                         int(sizeof value));
    QCOMPARE(QByteArray(value), QByteArray("2"));
    // The index lives in the shared handler and not in the store, so it would outlast this store
    // and be seen by the next test.
    SFileIOHandler::instance()->clearParameterIndex();
}

// Builds small random stores and compares each indexed IPv4 answer with a plain loop over the same
// lines. The loop calls the real matcher, so the test covers which line is chosen, not whether a
// single qualifier is judged rightly.
void TestLookups::indexedMatchesScanOnRandomStores()
{
    // The indexed search skips other nodes' lines; it must still return
    // exactly what a scan of the whole run returns.
    QRandomGenerator random(9);
    const QStringList qualifiers = {"", "1", "2", "3", "007", "1 3", "2 thru 4", "N8-10.0.0.0", "10.0.0.2", "0"};
    for (int round = 0; round < 200; ++round) {
        // The A line in front puts the X lines at 1 to count, which is the range the reference
        // loop walks. The Z line added later closes the run.
        QStringList lines{QStringLiteral("A 0")};
        const int count = random.bounded(1, 30);
        for (int i = 0; i < count; ++i) {
            const QString q = qualifiers.at(random.bounded(int(qualifiers.size())));
            // The upper bound is exclusive, so index is -1, 0, 1 or 2, and -1 writes a line
            // without an index. A finished line may read "[2 thru 4] X[1] v3"; the number in the
            // value tells which line won.
            const int index = random.bounded(-1, 3);
            lines << QStringLiteral("%1X%2 v%3")
                         .arg(q.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(q),
                              index < 0 ? QString() : QStringLiteral("[%1]").arg(index))
                         .arg(i);
        }
        lines << QStringLiteral("Z 9");
        auto store = StoreBuilder::make(lines);
        StoreBuilder::index(store.get());
        for (int query = 0; query < 10; ++query) {
            const uint32_t node = uint32_t(random.bounded(0, 9));
            const uint32_t address = 0x0A000000u + uint32_t(random.bounded(0, 4));
            const int instance = random.bounded(-1, 3);
            const bool fallback = random.bounded(2) == 1;
            // The scan of the run, by the rules of the indexed search.
            int best = 0, winner = -1, kindWon = 0;
            for (int i = 1; i <= count; ++i) {
                // Holds -1 for a line without an index, which is why the fallback below compares
                // with -1.
                const int index = store->instanceIndexes[i];
                int base = 0;
                if (instance == -1)
                    base = 2;
                else if (index == instance)
                    base = 22;
                else if (fallback && index == -1)
                    base = 3;
                else
                    continue;
                int kind = 0;
                // An unqualified line has a null qualifier text and must not reach the matcher. It
                // applies to any node and address and keeps kind 0.
                if (store->qualifierTexts[i] && !IO_QualifierMatchesIpv4(node, address, store->qualifierTexts[i], &kind))
                    continue;
                // Strictly greater, so of two equal scores the earlier line stays, as in the
                // searches themselves.
                if (base + kind > best) {
                    best = base + kind;
                    winner = i;
                    kindWon = kind;
                }
            }
            bool found = false, qualified = false;
            int level = LevelNone;
            char value[32] = {};
            IO_FindIndexedParameterIpv4(node, address, store.get(), "X", instance, fallback, &found, &qualified, value,
                                        &level, int(sizeof value));
            QCOMPARE(found, winner >= 0);
            if (winner >= 0) {
                QCOMPARE(QByteArray(value), QByteArray(store->valueTexts[winner]));
                QCOMPARE(level, int(kindWon == 0   ? LevelUnqualified
                                    : kindWon == 4 ? LevelNodeId
                                    : kindWon == 6 ? LevelNetwork
                                                   : LevelInterface));
            }
        }
    }
    SFileIOHandler::instance()->clearParameterIndex();
}

// Compares answers and messages in two ways: each plain search with and without an
// IO_NameLinesScope, and each indexed search with a loop over the whole run. Messages count
// because malformed qualifiers are reported by the matchers, so a search that skips or reorders
// such lines would show up in the log even when its answer is right.
void TestLookups::bucketedWalksMatchPlainWalksOnRandomStores()
{
    // The searches split a name's lines by qualifier and meet only the lines
    // that can match the query. Over qualifiers of every form (malformed
    // ones that the matchers report included) they must give what the walk
    // over every line gives: the same answer and the same messages, in the
    // same order.
    const QStringList qualifiers = {
        "", "1", "2", "3", "007", "4294967297", "1 3", "2 thru 4", "0",
        "10.0.0.1", "10.0.0.2", "010.0.0.1", "255.255.255.255", "10.0.0.1 10.0.0.2", "10.0.0.1 thru 10.0.0.3",
        "N8-10.0.0.0", "N16-10.0.0.0", "N24-10.0.1.0", "n8-10.0.0.0", "N0-10.0.0.1", "N32-0.0.0.0",
        "N8-10.0.0.5", "N33-10.0.0.0", "N8-10.0.0.0 thru N8-10.0.1.0", "10.0.0.256", "1.2.3", "10.0.0.1 ",
        "2001::1", "N64-2001::", "2001::1 thru 2001::3", "TLA-1.NLA-2.SLA-3", "ICD-1.AID-2.PTP-3",
        "1 thru "};
    const QStringList ipv4Texts = {"10.0.0.1", "10.0.0.2", "10.0.1.7", "255.255.255.255"};
    const QStringList ipv6Texts = {"2001::1", "2001::2", "2001:0:2:3::9"};
    QRandomGenerator random(14);
    auto texts = [](const LogCapture &log) { return log.texts().join(QLatin1Char('|')); };

    for (int round = 0; round < 150; ++round) {
        QStringList lines{QStringLiteral("A 0")};
        const int count = random.bounded(1, 40);
        for (int i = 0; i < count; ++i) {
            const QString q = qualifiers.at(random.bounded(int(qualifiers.size())));
            const int index = random.bounded(-1, 3);
            lines << QStringLiteral("%1X%2 v%3")
                         .arg(q.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(q),
                              index < 0 ? QString() : QStringLiteral("[%1]").arg(index))
                         .arg(i);
        }
        lines << QStringLiteral("Z 9");
        auto store = StoreBuilder::make(lines);
        StoreBuilder::index(store.get());

        for (int query = 0; query < 12; ++query) {
            // About one query in five asks for IO_AnyNode, the others for nodes 0 to 5, so the
            // special value meets the same lines as ordinary ids.
            const uint32_t node = random.bounded(5) == 0 ? IO_AnyNode : uint32_t(random.bounded(0, 6));
            uint32_t ipv4 = IO_AnyAddress;
            IO_ParseIpv4Address(ipv4Texts.at(random.bounded(int(ipv4Texts.size()))).toLatin1().constData(), &ipv4);
            const Ipv6Address ipv6 = IO_QStringToIpv6Address(ipv6Texts.at(random.bounded(int(ipv6Texts.size()))));
            const AtmAddress atm = IO_QStringToAtmAddress(QStringLiteral("ICD-1.AID-2.PTP-3"));
            const int instance = random.bounded(-1, 3);
            const bool fallback = random.bounded(2) == 1;
            // Added to the failure texts together with all lines of the store, so that a failing
            // random case can be rebuilt by hand.
            const QString where = QStringLiteral("round %1 node %2 instance %3 fallback %4\n%5")
                                      .arg(round)
                                      .arg(node)
                                      .arg(instance)
                                      .arg(fallback)
                                      .arg(lines.join(QLatin1Char('\n')));

            // Plain searches: every line of the store, then inside a scope.
            for (int family = 0; family < 4; ++family) {
                Answer answers[2];
                QString logs[2];
                // The first pass runs without a scope and the second with one. Both share the
                // query and the store, so any difference comes from the scope.
                for (int scoped = 0; scoped < 2; ++scoped) {
                    // The optional lets the scope exist in the second pass only. It ends with the
                    // loop body, so the next family starts without a scope again.
                    std::optional<IO_NameLinesScope> scope;
                    if (scoped)
                        scope.emplace(store.get());
                    LogCapture log;
                    Answer &a = answers[scoped];
                    char value[64] = {};
                    switch (family) {
                    case 0:
                        IO_FindParameterIpv4(node, ipv4, store.get(), "X", instance, fallback, &a.found, &a.qualified,
                                             value, 0, int(sizeof value));
                        break;
                    case 1:
                        IO_FindParameterIpv6(node, ipv6.data(), store.get(), "X", instance, fallback, &a.found,
                                             &a.qualified, value, 0, int(sizeof value));
                        break;
                    case 2:
                        IO_FindParameterAtm(node, &atm, store.get(), "X", instance, fallback, &a.found, &a.qualified,
                                            value, 0, int(sizeof value));
                        break;
                    case 3:
                        // Takes both addresses at once and has no fallback argument. It reports a
                        // level instead of the qualified flag, so here the level comparison below
                        // does the work, while for the other three families the flag does.
                        IO_ReadNetworkProtocolParameter(node, instance, ipv4, ipv6.data(), store.get(), "X", value,
                                                        &a.found, &a.level, int(sizeof value));
                        break;
                    }
                    a.value = QString::fromLatin1(value);
                    logs[scoped] = texts(log);
                }
                const QString context = QStringLiteral("family %1, %2").arg(family).arg(where);
                QVERIFY2(answers[0].found == answers[1].found, qPrintable(context));
                QVERIFY2(answers[0].qualified == answers[1].qualified, qPrintable(context));
                QVERIFY2(answers[0].level == answers[1].level, qPrintable(context));
                // After a miss the buffer holds no result, so the values are compared only after a
                // hit. Both passes have the same found flag at this point.
                if (answers[0].found)
                    QVERIFY2(answers[0].value == answers[1].value, qPrintable(context));
                QVERIFY2(logs[0] == logs[1], qPrintable(context + QStringLiteral("\n") + logs[0]
                                                        + QStringLiteral("\n--\n") + logs[1]));
            }

            // Indexed searches against the walk of the whole run by their rules.
            for (int family = 0; family < 3; ++family) {
                // Sends a qualifier to the matcher of the current family, so that one reference
                // loop serves all three.
                auto matches = [&](const char *qualifier, int *kind) {
                    switch (family) {
                    case 0: return IO_QualifierMatchesIpv4(node, ipv4, qualifier, kind);
                    case 1: return IO_QualifierMatchesIpv6(node, ipv6.data(), qualifier, kind);
                    default: return IO_QualifierMatchesAtm(node, &atm, qualifier, kind);
                    }
                };
                // The line that may stand in for a missing instance differs by family: index 0 for
                // ATM, no index for IPv4 and IPv6.
                const int fallbackIndex = family == 2 ? 0 : -1;
                // The best possible score is an interface match: 2 + 8 = 10 for instance -1, and
                // 22 + 8 = 30 for a given instance.
                const int highest = instance == -1 ? 10 : 30;
                QString expectedLog;
                int best = 0, winner = -1, kindWon = 0;
                {
                    // The inner block ends this capture before the one for the real search begins,
                    // so the two sets of messages stay apart.
                    LogCapture log;
                    for (int i = 1; i <= count; ++i) {
                        const int index = store->instanceIndexes[i];
                        int base = 0;
                        if (instance == -1)
                            base = 2;
                        else if (index == instance)
                            base = 22;
                        else if (fallback && index == fallbackIndex)
                            base = 3;
                        else
                            continue;
                        int kind = 0;
                        if (store->qualifierTexts[i] && !matches(store->qualifierTexts[i], &kind))
                            continue;
                        if (base + kind > best) {
                            best = base + kind;
                            winner = i;
                            kindWon = kind;
                            // Stopping here cannot change the winner, since no later line can
                            // score higher. It does change the log: a malformed qualifier behind
                            // this line is not looked at, and the indexed search is expected to be
                            // just as silent about it.
                            if (best >= highest)
                                break;
                        }
                    }
                    expectedLog = texts(log);
                }
                LogCapture log;
                bool found = false, qualified = false;
                int level = LevelNone;
                char value[64] = {};
                switch (family) {
                case 0:
                    IO_FindIndexedParameterIpv4(node, ipv4, store.get(), "X", instance, fallback, &found, &qualified,
                                                value, &level, int(sizeof value));
                    break;
                case 1:
                    IO_FindIndexedParameterIpv6(node, ipv6.data(), store.get(), "X", instance, fallback, &found,
                                                &qualified, value, &level, int(sizeof value));
                    break;
                default:
                    IO_FindIndexedParameterAtm(node, &atm, store.get(), "X", instance, fallback, &found, &qualified,
                                               value, &level, int(sizeof value));
                    break;
                }
                const QString context = QStringLiteral("indexed family %1, %2").arg(family).arg(where);
                QVERIFY2(found == (winner >= 0), qPrintable(context));
                if (winner >= 0) {
                    // The value text is unique within a store because it carries the line's
                    // number, so equal texts mean that the same line won.
                    QVERIFY2(QByteArray(value) == QByteArray(store->valueTexts[winner]), qPrintable(context));
                    const ParameterLevel expected = kindWon == 0   ? LevelUnqualified
                                                    : kindWon == 4 ? LevelNodeId
                                                    : kindWon == 6 ? LevelNetwork
                                                                   : LevelInterface;
                    QVERIFY2(level == expected, qPrintable(context));
                }
                // The joined texts must be equal, so a missing, additional or reordered message
                // fails the test even when the value is right.
                QVERIFY2(texts(log) == expectedLog, qPrintable(context + QStringLiteral("\n") + expectedLog
                                                                 + QStringLiteral("\n--\n") + texts(log)));
            }
        }
    }
    SFileIOHandler::instance()->clearParameterIndex();
}

void TestLookups::longValues()
{
    // A value longer than the caller's buffer is refused whole, never cut.
    const QString longValue(2000, QLatin1Char('v'));
    auto store = StoreBuilder::make({QStringLiteral("X ") + longValue});
    StoreBuilder::index(store.get());
    // Large enough for the 2000 characters and the terminator, so the first search shows that the
    // length of a value alone is no reason to refuse it.
    std::vector<char> big(4000, '\0');
    bool found = false, qualified = false;
    int level = LevelNone;
    IO_FindIndexedParameterIpv4(1, IO_AnyAddress, store.get(), "X", -1, false, &found, &qualified, big.data(), &level,
                                int(big.size()));
    QVERIFY(found);
    QCOMPARE(int(std::strlen(big.data())), 2000);

    LogCapture log;
    std::vector<char> small(100, 'z');
    bool threw = false;
    try {
        IO_FindIndexedParameterIpv4(1, IO_AnyAddress, store.get(), "X", -1, false, &found, &qualified, small.data(),
                                    &level, int(small.size()));
    } catch (const SFileIOException &e) {
        // Only the CorruptFile code counts. An SFileIOException with another code leaves threw
        // false and fails the check below.
        threw = e.code() == SFileIOException::CorruptFile;
    }
    QVERIFY(threw);
    QVERIFY(log.containsPart(QStringLiteral("Destination Buffer size small")));
}

// Each typed read first picks a line by the usual scores and then converts its text. For N, node 1
// gets 42 from the unqualified line (2), and node 5 gets 7 from its own line (6).
void TestLookups::typedReads()
{
    auto store = StoreBuilder::make(
        {"N 42", "[5] N 7", "D 2.5", "[5] D 1e3", "B YES", "[5] B NO", "[6] B yes", "F abc", "[2] N[1] 9"});
    bool found = false;
    int i = 0;
    QCOMPARE(IO_ReadInt(1, IO_AnyAddress, store.get(), "N", &found, &i), 42);
    QVERIFY(found);
    QCOMPARE(IO_ReadInt(5, IO_AnyAddress, store.get(), "N", &found, &i), 7);
    QCOMPARE(IO_ReadIntInstance(2, IO_AnyAddress, store.get(), "N", 1, false, &found, &i), 9);
    double d = 0;
    IO_ReadDouble(1, IO_AnyAddress, store.get(), "D", &found, &d);
    QCOMPARE(d, 2.5);
    IO_ReadDoubleInstance(5, IO_AnyAddress, store.get(), "D", -1, false, &found, &d);
    QCOMPARE(d, 1000.0);
    // A known start value makes it visible that the read of abc leaves the target alone. The
    // parameter still counts as found, because a line for it exists.
    d = 3.0;
    IO_ReadDoubleFormatted(1, IO_AnyAddress, store.get(), "F", &found, &d);
    QVERIFY(found);
    QCOMPARE(d, 3.0); // nothing scans: unchanged
    IO_ReadDouble(1, IO_AnyAddress, store.get(), "MISSING", &found, &d);
    QVERIFY(!found);

    bool b = false;
    IO_ReadBool(1, IO_AnyAddress, store.get(), "B", &found, &b);
    QVERIFY(b);
    IO_ReadBool(5, IO_AnyAddress, store.get(), "B", &found, &b);
    QVERIFY(!b);
    LogCapture log;
    // The read before left b false, so it is set to true to show that the failed conversion does
    // not write to it. Capital YES is accepted, but small yes gives a warning and no value.
    b = true;
    IO_ReadBool(6, IO_AnyAddress, store.get(), "B", &found, &b);
    QVERIFY(found);
    QVERIFY(b); // unchanged
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("\"yes\" is not a boolean\n")});

    char text[32];
    IO_ReadLineParameter(5, IO_AnyAddress, store.get(), "N", &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("7"));
    IO_ReadStringInstance(2, IO_AnyAddress, store.get(), "N", 3, true, &found, text, int(sizeof text));
    QVERIFY(!found); // index 0 lines stand in; there are none
}

// scenario lines, model lines, name, node -> found, value
void TestLookups::deviceModelFallback_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("node");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    // These lines form the model store, the second argument of StoreBuilder::make. In the IPv4
    // read an unqualified model line beats an unqualified scenario line, but a qualified scenario
    // line beats the model. ANTENNA-GAIN is the exception and is taken from the scenario alone.
    const QStringList model = {"X m", "ANTENNA-GAIN 9", "Z z"};
    QTest::newRow("model overrides unqualified") << QStringList{"X a"} << model << "X" << 5u << true << "m";
    QTest::newRow("qualified overrides model") << QStringList{"X a", "[5] X q"} << model << "X" << 5u << true << "q";
    QTest::newRow("model alone") << QStringList{"Y 1"} << model << "Z" << 5u << true << "z";
    QTest::newRow("antenna keeps the scenario's") << QStringList{"ANTENNA-GAIN 3"} << model << "ANTENNA-GAIN" << 5u
                                                 << true << "3";
    QTest::newRow("antenna never from the model") << QStringList{"Y 1"} << model << "ANTENNA-GAIN" << 5u << false
                                                  << "";
}

void TestLookups::deviceModelFallback()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, model);
    QFETCH(QString, name);
    QFETCH(uint, node);
    QFETCH(bool, found);
    QFETCH(QString, value);

    auto store = StoreBuilder::make(lines, model);
    bool gotFound = false;
    char text[64] = {};
    IO_ReadString(node, IO_AnyAddress, store.get(), name.toLatin1().constData(), &gotFound, text, int(sizeof text));
    QCOMPARE(gotFound, found);
    if (found)
        QCOMPARE(QString::fromLatin1(text), value);

    // The level search reports the model's level.
    if (name == QLatin1String("Z")) {
        bool f = false, q = false;
        int level = LevelNone;
        char out[64] = {};
        IO_FindParameterAtLevelIpv4(node, IO_AnyAddress, store->routerModelStore, "Z", -1, false, &f, &q, out, &level,
                                    int(sizeof out));
        QCOMPARE(level, int(LevelRouterModel));
    }
}

void TestLookups::ipv6AndAtmDeviceModel()
{
    // The IPv6 and ATM reads take the model's value when it is qualified or
    // when the scenario has none; no antenna exception there.
    auto store = StoreBuilder::make({"X a", "ANTENNA-GAIN 3"}, {"X m", "[5] ANTENNA-GAIN 9", "Y y"});
    const Ipv6Address v6 = IO_QStringToIpv6Address(QStringLiteral("2001::1"));
    const AtmAddress atm = IO_QStringToAtmAddress(QStringLiteral("ICD-1.AID-2.PTP-3"));
    char text[32];
    bool found = false;
    IO_ReadStringIpv6(5, v6.data(), store.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("a"));
    IO_ReadStringIpv6(5, v6.data(), store.get(), "ANTENNA-GAIN", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("9"));
    IO_ReadStringIpv6(5, v6.data(), store.get(), "Y", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("y"));
    // The index 0 is needed because the ATM reads below use instance -1. The model line matches
    // node 5 and wins there, while for node 6 it does not match and the scenario's a remains.
    auto atmStore = StoreBuilder::make({"X[0] a"}, {"[5] X[0] m"});
    IO_ReadStringAtm(5, &atm, atmStore.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("m"));
    IO_ReadStringAtm(6, &atm, atmStore.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("a"));
}

void TestLookups::readForAddress()
{
    // Each line but the first is qualified by an address of another family, so the value read
    // shows which family's search was used. A null address matches none of them and leaves the
    // unqualified 0.
    auto store = StoreBuilder::make({"X 0", "[10.0.0.1] X 4", "[2001::1] X 6", "[ICD-1.AID-2.PTP-3:9] X[0] atm"});
    char text[32];
    bool found = false;
    IO_ReadStringForAddress(5, nullptr, store.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("0"));
    const MappedAddress v4 = MappedAddress_fromIpv4(0x0A000001u);
    IO_ReadStringForAddress(5, &v4, store.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("4"));
    const MappedAddress v6 = MappedAddress_fromIpv6(IO_QStringToIpv6Address(QStringLiteral("2001::1")).data());
    IO_ReadStringForAddress(5, &v6, store.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("6"));
    const MappedAddress atm = MappedAddress_fromAtm(IO_QStringToAtmAddress(QStringLiteral("ICD-1.AID-2.PTP-3:9")));
    IO_ReadStringForAddress(5, &atm, store.get(), "X", -1, false, &found, text, int(sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("atm"));

    LogCapture log;
    MappedAddress other;
    // A kind that belongs to no address family. The read must log an error and set found to false,
    // which shows because the ATM read before left it true.
    other.kind = 7;
    IO_ReadStringForAddress(5, &other, store.get(), "X", -1, false, &found, text, int(sizeof text));
    QVERIFY(!found);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("ERROR: Invalid network type.\n")});
}

void TestLookups::sideFiles()
{
    auto store = StoreBuilder::make({"APP-CONFIG-FILE cached.app", "[5] APP-CONFIG-FILE missing.app"});
    // Puts one entry into the side file cache by hand: name and store share position 0 and the
    // count says that one entry is in use. The 11 bytes are the ten characters of cached.app and
    // the terminator.
    store->sideFileNames[0] = new char[11];
    std::memcpy(store->sideFileNames[0], "cached.app", 11);
    store->sideFileStores[0] = IO_NewNodeInput(false);
    store->sideFileCount = 1;

    const NodeInput *side = nullptr;
    bool found = false;
    IO_ReadCachedFile(1, IO_AnyAddress, store.get(), "APP-CONFIG-FILE", &found, &side);
    QVERIFY(found);
    // The pointer must be the cached store itself, not a newly read one.
    QCOMPARE(side, store->sideFileStores[0]);

    LogCapture log;
    // Cleared because it still points to the store from the first read, which would hide that the
    // second read delivers none.
    side = nullptr;
    IO_ReadCachedFile(5, IO_AnyAddress, store.get(), "APP-CONFIG-FILE", &found, &side);
    // The found flag speaks of the parameter, not the file: the line for node 5 exists, but the
    // cache has no missing.app. A caller therefore has to check the pointer as well as the flag.
    QVERIFY(found);
    QVERIFY(!side);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("ERROR: Could not retrieve cached input filemissing.app")});

    IO_ReadCachedFile(1, IO_AnyAddress, store.get(), "OTHER-FILE", &found, &side);
    QVERIFY(!found);
}

// Supplies main(), which creates the application object and runs the slots. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
