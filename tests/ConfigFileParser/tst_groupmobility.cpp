// Group mobility of a whole placement run: every member's destinations must
// stay exactly what the per-node group search has always produced, whether
// the groups are read once for the run or, where a member sees its own
// MOBILITY-GROUP value, for that member alone.

#include "support/TestSupport.h"
#include "LogCapture.h"
#include "StoreBuilder.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/PlacementRecords.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Builds a store from configuration lines, with optional device model lines. The caller owns it
// and has to keep it alive while runGroups() uses the raw pointer.
std::unique_ptr<NodeInput> groupStore(const QStringList &lines, const QStringList &modelLines = {})
{
    std::unique_ptr<NodeInput> store = StoreBuilder::make(lines, modelLines);
    // As the loader leaves them: a line without an index counts as index 0.
    for (NodeInput *s : {store.get(), store->routerModelStore}) {
        if (!s)
            continue;
        for (int i = 0; i < s->lineCount; ++i)
            if (s->instanceIndexes[i] == -1)
                s->instanceIndexes[i] = 0;
    }
    // The handler is shared through instance() while the tests build several stores, so its
    // parameter index is dropped once the instance indexes have their final values.
    SFileIOHandler::instance()->clearParameterIndex();
    return store;
}

// Outcome of one placement run. Records are in node order with ids starting at 1, so records[4] is
// node 5.
struct GroupRun
{
    std::vector<NodePlacementRecord> records;
    QStringList log;
};

// Places n nodes that all use group placement and group mobility, then returns their records
// together with the messages logged on the way. The inputs other than the store, n and endTime are
// fixed, which makes two runs comparable.
GroupRun runGroups(const NodeInput *store, int n, std::int64_t endTime)
{
    GroupRun run;
    run.records.resize(size_t(n));
    std::int32_t counts[kPlacementKindCount] = {};
    for (int i = 0; i < n; ++i) {
        NodePlacementRecord &r = run.records[size_t(i)];
        r.nodeId = i + 1;
        r.placementKind = PLACEMENT_GROUP;
        r.mobility.model = MOBILITY_GROUP;
        // Each node gets a seed of its own, derived from its id. The 7 is fixed here whatever SEED
        // the configuration lines give.
        RANDOM_SeedFromTable(r.mobility.seed, 7, unsigned(r.nodeId), 0, 0);
    }
    // The counts per placement kind have to agree with the records: all n nodes are group placed,
    // the other kinds stay at 0.
    counts[PLACEMENT_GROUP] = n;
    TerrainData terrain;
    terrain.dimensions.common = {1000, 1000, 0};
    RandomState generator = RANDOM_SeedTableEntry(7);
    // Has to exist before the placement starts, so that messages from the run land in the result.
    LogCapture log;
    SetNodePositions(n, run.records.data(), counts, &terrain, store, generator, endTime);
    run.log = log.texts();
    return run;
}

// FNV-1a over the bits of every position and time, in record order.
struct Digest
{
    quint64 value = 1469598103934665603ull;
    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            // Mixing in a byte before multiplying makes the digest depend on the order of the
            // bytes, so the same values in another order give another result.
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    // Works on the stored bits, not the numeric value: a change in the last bit of a double, or
    // -0.0 in place of 0.0, alters the digest.
    void add(double v) { add(&v, sizeof v); }
    void add(std::int64_t v) { add(&v, sizeof v); }
    // Only the three values count. The reference is left out because it is an address, which could
    // differ from run to run.
    void add(const Coordinates &c)
    {
        add(c.common.c1);
        add(c.common.c2);
        add(c.common.c3);
    }
};

// Reduces a run to one hexadecimal text and also reports the total number of destinations, which
// gives a readable hint when the digest differs.
QString digestOf(const GroupRun &run, int *destinations)
{
    Digest d;
    *destinations = 0;
    for (const NodePlacementRecord &r : run.records) {
        // The cast picks the integer overload at a fixed width; a plain int would be ambiguous
        // between the double and the 64-bit version.
        d.add(std::int64_t(r.nodeId));
        d.add(std::int64_t(r.placementKind));
        const MobilityData &m = r.mobility;
        d.add(m.current.position);
        // The count goes in ahead of the destinations, so moving a destination from one node to
        // the next cannot go unnoticed.
        d.add(std::int64_t(m.destinationCount));
        *destinations += m.destinationCount;
        for (int k = 0; k < m.destinationCount; ++k) {
            d.add(m.destinations[size_t(k)].time);
            d.add(m.destinations[size_t(k)].position);
        }
    }
    // Messages are part of the result: an added, lost or reworded warning changes the digest even
    // if every node moves as before.
    for (const QString &text : run.log) {
        const QByteArray bytes = text.toUtf8();
        d.add(bytes.constData(), size_t(bytes.size()));
    }
    // Printed without leading zeros, so an expected digest may have fewer than 16 digits.
    return QString::number(d.value, 16);
}

// Four groups: a node listed in two (the first wins), the area forms, a
// GROUP-SEED, a group-specific pause and a group without an area.
QStringList baseGroupLines()
{
    // Node 8 is the one listed in both group 0 and group 1. The groups end at node 30, so the
    // tests, which place 32 nodes with these lines, also cover two nodes that belong to none.
    return {QStringLiteral("SEED 7"),
            QStringLiteral("NUM-MOBILITY-GROUPS 4"),
            QStringLiteral("MOBILITY-GROUP-PAUSE 5S"),
            QStringLiteral("MOBILITY-GROUP-PAUSE[2] 0S"),
            QStringLiteral("MOBILITY-GROUP-MIN-SPEED 1"),
            QStringLiteral("MOBILITY-GROUP-MAX-SPEED 4"),
            QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE 2S"),
            QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED 1"),
            QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED 3"),
            QStringLiteral("MOBILITY-GROUP[0] { 1 thru 10 }"),
            QStringLiteral("GROUP-AREA[0] (0, 0, 0) (200, 200, 0)"),
            QStringLiteral("GROUP-NODE-PLACEMENT[0] RANDOM"),
            QStringLiteral("MOBILITY-GROUP[1] { 8, 11 thru 20 }"),
            QStringLiteral("GROUP-AREA-ORIGIN[1] (300, 300, 0)"),
            QStringLiteral("GROUP-AREA-DIMENSION[1] (100, 150, 0)"),
            QStringLiteral("GROUP-NODE-PLACEMENT[1] UNIFORM"),
            QStringLiteral("GROUP-SEED[1] 42"),
            QStringLiteral("MOBILITY-GROUP[2] { 21 thru 25 }"),
            QStringLiteral("GROUP-AREA[2] (500, 500, 0) (100, 100, 0)"),
            QStringLiteral("GROUP-NODE-PLACEMENT[2] GRID"),
            QStringLiteral("GROUP-GRID-UNIT[2] 20"),
            QStringLiteral("MOBILITY-GROUP[3] { 26 thru 30 }")};
}

// Twenty interleaved groups of ten over 200 nodes.
QStringList manyGroupLines()
{
    QStringList lines{QStringLiteral("SEED 3"), QStringLiteral("NUM-MOBILITY-GROUPS 20"),
                      QStringLiteral("MOBILITY-GROUP-PAUSE 0S"), QStringLiteral("MOBILITY-GROUP-MIN-SPEED 2"),
                      QStringLiteral("MOBILITY-GROUP-MAX-SPEED 6"),
                      QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE 1S"),
                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED 1"),
                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED 2")};
    for (int g = 0; g < 20; ++g) {
        QStringList ids;
        // Steps of 20 interleave the members: group 0 holds 1, 21, ... 181 and group 19 holds 20,
        // 40, ... 200. Each id from 1 to 200 falls into exactly one group.
        for (int k = 0; k < 10; ++k)
            ids << QString::number(1 + g + 20 * k);
        // Even groups are placed at random and odd ones uniformly, with area origins 40 apart
        // along x, from 0 to 760.
        lines << QStringLiteral("MOBILITY-GROUP[%1] { %2 }").arg(g).arg(ids.join(QStringLiteral(", ")))
              << QStringLiteral("GROUP-AREA[%1] (%2, 0, 0) (50, 50, 0)").arg(g).arg(g * 40)
              << QStringLiteral("GROUP-NODE-PLACEMENT[%1] %2")
                     .arg(g)
                     .arg(g % 2 ? QStringLiteral("UNIFORM") : QStringLiteral("RANDOM"));
    }
    return lines;
}

} // namespace

class TestGroupMobility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Kept in a member so that the temporary home lasts for all tests and not just for this
        // function.
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    }
    void destinationsUnchanged_data();
    void destinationsUnchanged();
    void memberSeesItsOwnGroupValue();
    void memberListedTwiceMovesOnce();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestGroupMobility::destinationsUnchanged_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("modelLines");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("destinations");
    QTest::addColumn<QString>("digest");

    const QStringList base = baseGroupLines();
    // The counts and digests are recorded results, not values that can be worked out from the
    // lines. Any change to the lines, the seeds or what digestOf() covers invalidates them.
    QTest::newRow("groups read once") << base << QStringList() << 32 << 417 << QStringLiteral("76d1f2f648648de8");
    // Node 5 sees group 0 without itself, node 12 sees group 0 as its own,
    // node 22 sees only two groups.
    QTest::newRow("node-qualified group values")
        << (base + QStringList{QStringLiteral("[5] MOBILITY-GROUP[0] { 1 thru 4 }"),
                               QStringLiteral("[12] MOBILITY-GROUP[0] { 12 }"),
                               QStringLiteral("[22] NUM-MOBILITY-GROUPS 2")})
        << QStringList() << 32 << 374 << QStringLiteral("3d95a048f5df78e3");
    // Here the qualified line comes from the model lines instead of the main ones. Node 13, listed
    // in group 1 by the base lines, now sees itself in group 0, and the total drops from 417 to
    // 397.
    QTest::newRow("group value from the device model")
        << base << QStringList{QStringLiteral("[13] MOBILITY-GROUP[0] { 13 }")} << 32 << 397
        << QStringLiteral("e16fb100a9046e44");
    // The node count has to stay at 200 to match the ids that manyGroupLines() hands out.
    QTest::newRow("twenty interleaved groups") << manyGroupLines() << QStringList() << 200 << 6907
                                               << QStringLiteral("d135b39f6ddf0c85");
}

void TestGroupMobility::destinationsUnchanged()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, modelLines);
    QFETCH(int, nodes);
    QFETCH(int, destinations);
    QFETCH(QString, digest);
    auto store = groupStore(lines, modelLines);
    const GroupRun run = runGroups(store.get(), nodes, 300000000000LL);
    int count = 0;
    const QString d = digestOf(run, &count);
    // Compared ahead of the digest, so a failure shows a number that can be interpreted before one
    // that cannot.
    QCOMPARE(count, destinations);
    QCOMPARE(d, digest);
}

// The per-member value decides: a member a qualified line takes out of its
// group stands still, one it puts in moves with that group.
void TestGroupMobility::memberSeesItsOwnGroupValue()
{
    // The run without qualified lines is the baseline: it proves that nodes 5 and 22 move at all
    // before the second run shows them standing.
    auto plain = groupStore(baseGroupLines());
    const GroupRun before = runGroups(plain.get(), 32, 300000000000LL);
    auto qualified = groupStore(baseGroupLines()
                                + QStringList{QStringLiteral("[5] MOBILITY-GROUP[0] { 1 thru 4 }"),
                                              QStringLiteral("[12] MOBILITY-GROUP[0] { 12 }"),
                                              QStringLiteral("[22] NUM-MOBILITY-GROUPS 2")});
    const GroupRun after = runGroups(qualified.get(), 32, 300000000000LL);
    // Placed with its group, then left standing at its first destination.
    QVERIFY(before.records[4].mobility.destinationCount > 1);
    QCOMPARE(after.records[4].mobility.destinationCount, 1);
    // Node 22 belongs to group 2. Seeing only two groups, it considers indexes 0 and 1 and finds
    // itself in neither.
    QVERIFY(before.records[21].mobility.destinationCount > 1);
    QCOMPARE(after.records[21].mobility.destinationCount, 1);
    // Node 12 follows group 0's generator now, so its legs differ.
    const MobilityData &m12before = before.records[11].mobility;
    const MobilityData &m12after = after.records[11].mobility;
    // Both counts must exceed 1 before destinations[1] is read below.
    QVERIFY(m12before.destinationCount > 1 && m12after.destinationCount > 1);
    QVERIFY(m12before.destinations[1].time != m12after.destinations[1].time);
}

// A node listed twice in one group is placed and moved as if listed once; it
// keeps its destinations.
void TestGroupMobility::memberListedTwiceMovesOnce()
{
    auto once = groupStore(baseGroupLines());
    QStringList twiceLines = baseGroupLines();
    // Looks for the exact text from baseGroupLines(). If that line is reworded, the index is -1
    // and the check stops the test before the list is written out of range.
    const qsizetype at = twiceLines.indexOf(QStringLiteral("MOBILITY-GROUP[0] { 1 thru 10 }"));
    QVERIFY(at >= 0);
    // Expands to eleven entries for ten distinct nodes, with node 5 appearing twice in a row.
    twiceLines[at] = QStringLiteral("MOBILITY-GROUP[0] { 1 thru 5, 5, 6 thru 10 }");
    auto twice = groupStore(twiceLines);
    const GroupRun a = runGroups(once.get(), 32, 300000000000LL);
    const GroupRun b = runGroups(twice.get(), 32, 300000000000LL);
    int countA = 0;
    int countB = 0;
    // Equal digests cover positions, times and messages, so the repeated entry may not cause a
    // warning of its own either. Both counts are filled in by this line and compared on the next.
    QCOMPARE(digestOf(b, &countB), digestOf(a, &countA));
    QCOMPARE(countB, countA);
    // Guards against an empty success: the digests would also match if node 5 stood still in both
    // runs.
    QVERIFY(b.records[4].mobility.destinationCount > 1);
}

QTEST_MAIN(TestGroupMobility)
#include "tst_groupmobility.moc"
