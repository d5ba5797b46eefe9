// Placement records, the placement generator and the node placement engine.

#include "support/TestSupport.h"
#include "LogCapture.h"
#include "StoreBuilder.h"

#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using PlacementPoints = QList<QPair<double, double>>;

namespace {
// Makes a fresh scenario the application's current one for the lifetime of the object. A test
// declares it before placing anything, because the placement calls get no scenario argument. Its
// end of scope removes the scenario again, so later tests don't inherit its nodes or settings.
struct CurrentScenario
{
    CurrentScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        // The index is looked up after addScenario(), because the scenario has no place in the
        // application's list before that.
        app->setCurrentIndex(app->indexOfScenario(scenario));
    }
    ~CurrentScenario()
    {
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    // A QPointer becomes null by itself when its object is deleted elsewhere. That is what the
    // destructor tests, so a scenario that is already gone is not removed through a dangling
    // pointer.
    QPointer<S3DVisualizerScenario> scenario;
};

// Builds a terrain from its first corner (o1, o2) and its extent (d1, d2), not from two corners.
// area(10, 20, 100, 100) therefore reaches from 10 to 110 and from 20 to 120. The third component
// is 0 in both.
TerrainData area(double o1, double o2, double d1, double d2)
{
    TerrainData t;
    t.origin.common = {o1, o2, 0};
    t.dimensions.common = {d1, d2, 0};
    return t;
}

struct Placement
{
    std::vector<NodePlacementRecord> records;
    // Flattens the records to (c1, c2) pairs in record order, so one comparison checks both the
    // positions and the order in which nodes were filled. Altitude is dropped; tests that need c3
    // read the records.
    QList<QPair<double, double>> positions() const
    {
        QList<QPair<double, double>> out;
        for (const NodePlacementRecord &r : records)
            out.append({r.mobility.current.position.common.c1, r.mobility.current.position.common.c2});
        return out;
    }
};

// Runs one placement with a new engine and returns its records. Nothing carries over from one call
// to the next inside the engine, which the tests comparing two calls rely on. The terrain is taken
// by value, so the pointer given to the engine refers to this call's own copy.
Placement place(int count, int seed, const QString &kind, TerrainData t, double grid = 0, int group = 0,
                const QString &file = QString())
{
    Placement p;
    SNodePlacementEngine engine;
    engine.placeNodes(count, QStringLiteral("Default-Host"), seed, kind, grid, p.records, &t, group, file);
    return p;
}
} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void generatorAndSeedTable();
    void seedTableIndexRule_data();
    void seedTableIndexRule();
    void randomIsBitExact();
    void latLonRandomStaysInDegrees();
    void uniformCells();
    void grid_data();
    void grid();
    void gridTooLarge();
    void unknownKindWarnsPerNode();
    void sameSeedSamePositions();
    void positionFile();
    void missingPositionFile();
    void destinationsKeepOrder();
    void mobilityCopiesAreIndependent_data();
    void mobilityCopiesAreIndependent();
    void historyStartsAtFirstValues();
    void distributions_data();
    void distributions();
    void pedestrianStations();
    void coordinateTriples_data();
    void coordinateTriples();
    void distanceIsSymmetric();
    void groupGeneratorWords();
    void groupLegWithoutTimeEnds();
    void placedIndices_data();
    void placedIndices();
    void countMismatchPlacesNothing();
    void fileSkipsExcludedAndUsedIds();

private:
    // Held as a member, not as a local of initTestCase(), so that it lives through all test
    // functions.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestPlacement::initTestCase()
{
    // The temporary home and KELIO_HOME are set up before SVisualizerApp::instance() is called
    // here, so whatever the application reads from them at creation already has the test values.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

// Pins the generator to literal words and to one literal draw, then checks how neighbouring table
// entries relate. The expected positions elsewhere in these tests depend on this same sequence.
void TestPlacement::generatorAndSeedTable()
{
    // A copy of the entry. Drawing advances the state passed in, so working on a copy keeps the
    // table's entry 0 unchanged for the second read below.
    RandomState state = RANDOM_SeedTableEntry(0);
    QCOMPARE(state.words[0], quint16(5862));
    QCOMPARE(state.words[1], quint16(43706));
    QCOMPARE(state.words[2], quint16(41186));
    QCOMPARE(RANDOM_UniformDraw(state), 0.35858832820285769);
    // Entry 1 is entry 0 after 10000 draws.
    state = RANDOM_SeedTableEntry(0);
    for (int i = 0; i < 10000; ++i)
        RANDOM_UniformDraw(state);
    const RandomState &one = RANDOM_SeedTableEntry(1);
    QCOMPARE(state.words[0], one.words[0]);
    QCOMPARE(state.words[1], one.words[1]);
    QCOMPARE(state.words[2], one.words[2]);
    QCOMPARE(one.words[0], quint16(16630));
    QCOMPARE(one.words[2], quint16(58945));
    // Upper 32 bits all ones give exactly 1.0: pick the state whose next
    // value is 0xFFFFFFFF << 16 by running the step backwards is costly, so
    // check the scale instead.
    RandomState top;
    // The largest 48-bit state. With the step used further down (multiply by 0x5DEECE66D, add 11,
    // keep 48 bits) it leads to 2^48 - 25214903906, a draw of about 0.99991, close to the upper
    // end of the range.
    top.words[0] = 0xFFFF;
    top.words[1] = 0xFFFF;
    top.words[2] = 0xFFFF;
    const double u = RANDOM_UniformDraw(top);
    QVERIFY(u >= 0.0 && u <= 1.0);
}

// The rows fit entry = (a + 7b + 17c) mod 10000. With a = 420 and b = 3 that is 420 + 21 = 441;
// with b = 3 and c = 2 it is 21 + 34 = 55; 10000 wraps to 0.
void TestPlacement::seedTableIndexRule_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<uint>("c");
    QTest::addColumn<int>("entry");
    QTest::newRow("last") << 9999u << 0u << 0u << 9999;
    QTest::newRow("wraps") << 10000u << 0u << 0u << 0;
    QTest::newRow("engine rule") << 420u << 3u << 0u << 441;
    QTest::newRow("group index") << 0u << 3u << 2u << 55;
}

void TestPlacement::seedTableIndexRule()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(uint, c);
    QFETCH(int, entry);
    RandomState state;
    RANDOM_SeedFromTable(state, a, b, c, 0);
    const RandomState &expected = RANDOM_SeedTableEntry(entry);
    QCOMPARE(state.words[0], expected.words[0]);
    QCOMPARE(state.words[1], expected.words[1]);
    QCOMPARE(state.words[2], expected.words[2]);
    // The comparisons above read both sides from the table, so they would also pass with wrong
    // table contents. Literal words for the last entry check the far end of the table itself.
    if (entry == 9999) {
        QCOMPARE(state.words[0], quint16(470));
        QCOMPARE(state.words[1], quint16(64818));
        QCOMPARE(state.words[2], quint16(37945));
    }
}

// Comparing lists of pairs uses exact equality of the doubles, whereas QCOMPARE on two plain
// doubles is fuzzy. A change in the order of draws or in rounding, even in the last digit,
// therefore fails here.
void TestPlacement::randomIsBitExact()
{
    CurrentScenario current;
    const Placement p = place(3, 420, QStringLiteral("RANDOM"), area(0, 0, 1000, 500));
    // Each node takes two draws, first for c1 and then for c2, scaled by the extent: 0.600039... *
    // 1000 = 600.039... and 0.175751... * 500 = 87.8759....
    const QList<QPair<double, double>> expected = {{600.03941520118144, 87.875960531615647},
                                                   {152.59949726811598, 309.13044938564542},
                                                   {609.95796756119421, 33.849384992814016}};
    QCOMPARE(p.positions(), expected);
    for (const NodePlacementRecord &r : p.records) {
        QCOMPARE(r.placementKind, int(PLACEMENT_RANDOM));
        QCOMPARE(r.mobility.current.time, qint64(0));
        QCOMPARE(r.mobility.current.sequenceNumber, 0);
        QCOMPARE(r.mobility.destinationCount, 0);
    }
}

void TestPlacement::latLonRandomStaysInDegrees()
{
    CurrentScenario current;
    // place() has no argument for the coordinate system, so it must be set on the current scenario
    // before the call. Value 1 makes positions come out in degrees while the terrain's dimensions
    // remain in metres.
    current.scenario->configGlobal()->settings()->coordinateSystem = 1;
    // The length that corresponds to one degree here. The bounds below follow from it: 40 to 41
    // and -75 to -74.
    const double metres = 111264.73981463851;
    const Placement p = place(50, 7, QStringLiteral("RANDOM"), area(40, -75, metres, metres));
    const QList<QPair<double, double>> positions = p.positions();
    QCOMPARE(positions.first(), qMakePair(40.735651901163081, -74.934040153849409));
    for (const auto &pos : positions) {
        QVERIFY(pos.first >= 40 && pos.first <= 41);
        QVERIFY(pos.second >= -75 && pos.second <= -74);
    }
}

void TestPlacement::uniformCells()
{
    CurrentScenario current;
    const Placement p = place(4, 420, QStringLiteral("UNIFORM"), area(0, 0, 1000, 500));
    // Four nodes use cells of 1000/3 by 500/2, filled along c1 first. The draws are those of the
    // RANDOM test with the same seed: 0.600039... / 3 * 1000 = 200.013... lies in the first cell,
    // and the second node is 333.33 + 0.152599... * 333.33 = 384.199.... The fourth node starts
    // the second row, so its c2 is above 250.
    const QList<QPair<double, double>> expected = {{200.01313840039379, 43.937980265807823},
                                                   {384.1998324227053, 154.56522469282271},
                                                   {869.98598918706466, 16.924692496407008},
                                                   {27.594657388421396, 350.96084870187588}};
    QCOMPARE(p.positions(), expected);
}

void TestPlacement::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<PlacementPoints>("expected");
    // The unit 50.9 is cut to 50, and c2 runs fastest. Four nodes form a 2 by 2 square starting at
    // the terrain's origin (10, 20).
    QTest::newRow("four") << 4 << QList<QPair<double, double>>{{10, 20}, {10, 70}, {60, 20}, {60, 70}};
    // Five nodes need side 3, which spans (3 - 1) * 50 = 100. That equals the extent of 100, so a
    // grid that exactly reaches the edge is accepted.
    QTest::newRow("five: side 3 still fits")
        << 5 << QList<QPair<double, double>>{{10, 20}, {10, 70}, {10, 120}, {60, 20}, {60, 70}};
}

void TestPlacement::grid()
{
    QFETCH(int, count);
    QFETCH(PlacementPoints, expected);
    CurrentScenario current;
    const Placement p = place(count, 1, QStringLiteral("GRID"), area(10, 20, 100, 100), 50.9);
    QCOMPARE(p.positions(), expected);
}

// Four nodes need side 2 and so one step of 101, which exceeds the extent of 100. The comparison
// of the whole error list also shows that the message comes once for the run, not once per node.
void TestPlacement::gridTooLarge()
{
    CurrentScenario current;
    LogCapture log;
    const Placement p = place(4, 1, QStringLiteral("GRID"), area(0, 0, 100, 100), 101);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Grid unit is too large to fit in the specified terrain dimensions.")});
    for (const auto &pos : p.positions())
        QCOMPARE(pos, qMakePair(0.0, 0.0));
}

// Keywords are matched with regard to case, so "random" is an unknown kind. The message is a plain
// log text, not an error, and placement goes on with the fallback.
void TestPlacement::unknownKindWarnsPerNode()
{
    CurrentScenario current;
    LogCapture log;
    const Placement lower = place(3, 420, QStringLiteral("random"), area(0, 0, 1000, 500));
    QCOMPARE(log.texts().size(), 3);
    QCOMPARE(log.texts().first(),
             QStringLiteral("Unknown NODE-PLACEMENT type : random, assuming Random Placement type.\n"));
    QVERIFY(log.errors().isEmpty());
    // Placed as RANDOM: the same positions as the keyword gives.
    QCOMPARE(lower.positions(), place(3, 420, QStringLiteral("RANDOM"), area(0, 0, 1000, 500)).positions());
}

void TestPlacement::sameSeedSamePositions()
{
    CurrentScenario current;
    const TerrainData t = area(5, 5, 300, 200);
    QCOMPARE(place(6, 99, QStringLiteral("UNIFORM"), t).positions(),
             place(6, 99, QStringLiteral("UNIFORM"), t).positions());
    // The group index takes part in the seed.
    QVERIFY(place(6, 99, QStringLiteral("RANDOM"), t, 0, 2).positions()
            != place(6, 99, QStringLiteral("RANDOM"), t, 0, 0).positions());
}

void TestPlacement::positionFile()
{
    CurrentScenario current;
    // Node 12 must be in the scenario before the placement runs, because ids in use are judged
    // against the scenario's nodes.
    auto *existing = new SNode3D(12, current.scenario->rootHierarchy());
    current.scenario->addNode(existing);
    const QString file = QStringLiteral(KELIO_TEST_DATA_DIR "/ConfigFileParser/data/placement/positions.nodes");
    Placement p = place(4, 1, QStringLiteral("FILE"), area(0, 0, 100, 100), 0, 0, file);
    QCOMPARE(int(p.records.size()), 4);
    // 7 at time 0 only, 8, 9 (no altitude: 0), then 13; 12 exists already.
    QCOMPARE(p.records[0].nodeId, 7);
    QCOMPARE(p.records[0].mobility.current.position.common.c3, 5.0);
    QCOMPARE(p.records[1].nodeId, 8);
    QCOMPARE(p.records[2].nodeId, 9);
    QCOMPARE(p.records[3].nodeId, 13);
    QCOMPARE(p.positions(), (QList<QPair<double, double>>{{10, 20}, {30.5, 40}, {50, 60}, {4, 5}}));
    QCOMPARE(p.records[2].mobility.current.position.common.c3, 0.0);
    // Positions from a file leave the sequence number at its first value of -1, unlike RANDOM
    // placement, which sets it to 0.
    QCOMPARE(p.records[0].mobility.current.sequenceNumber, -1);
}

void TestPlacement::missingPositionFile()
{
    CurrentScenario current;
    // Must exist before the placement starts, so that the message box raised during it is
    // recorded.
    KelioTest::BoxRecorder boxes;
    Placement p = place(2, 1, QStringLiteral("FILE"), area(0, 0, 100, 100), 0, 0, QStringLiteral("/no/such/file"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("File Error"));
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("Specified Node position file /no/such/file could not be located.\n Placing nodes at canvas origin."));
    // The records are still created in the requested number even though no position could be read.
    QCOMPARE(p.positions(), (QList<QPair<double, double>>{{0, 0}, {0, 0}}));
}

// Fills the list past 100 entries and then adds a second destination with the same time, 100.
// Equal times are neither merged nor rejected, hence 101 + 1 = 102. Adding destinations also
// leaves next() alone.
void TestPlacement::destinationsKeepOrder()
{
    MobilityData data;
    Coordinates c;
    for (int i = 0; i < 101; ++i) {
        c.common.c1 = i;
        AddMobilityDestination(data, i, c, Orientation());
    }
    AddMobilityDestination(data, 100, c, Orientation());
    QCOMPARE(data.destinationCount, 102);
    QCOMPARE(data.destinations[0].position.common.c1, 0.0);
    QCOMPARE(data.destinations[100].position.common.c1, 100.0);
    QCOMPARE(data.next().time, std::numeric_limits<std::int64_t>::max());
}

namespace {
// Gives destinations at times 0 to count - 1 whose first coordinates are base, base + 1 and so on.
// Different bases tell elements apart by origin, so leftovers from an overwritten list would show
// up. A count of 0 yields an empty list.
MobilityData mobilityWith(int count, double base)
{
    MobilityData data;
    Coordinates c;
    for (int i = 0; i < count; ++i) {
        c.common.c1 = base + i;
        AddMobilityDestination(data, i, c, Orientation());
    }
    return data;
}

// The destinations' first coordinates, read through the same calls the
// placement code uses.
QList<double> xsOf(const MobilityData &data)
{
    QList<double> xs;
    for (size_t k = 0; k < data.destinations.size(); ++k)
        xs << data.destinations[k].position.common.c1;
    return xs;
}

// The coordinates that mobilityWith(count, base) should produce, computed without MobilityData, so
// that an error in its storage can't appear on both sides of a comparison.
QList<double> xsFrom(int count, double base)
{
    QList<double> xs;
    for (int i = 0; i < count; ++i)
        xs << base + i;
    return xs;
}
} // namespace

// Records are copied and moved when a group lends its members' mobility and
// when the record array grows; a node's destinations must go with it,
// whether the only one held in place or many on the heap, and a copy must
// never share them.
void TestPlacement::mobilityCopiesAreIndependent_data()
{
    // count is the size of the source and targetCount the size of the list that is overwritten.
    // Sizes 0, 1 and more are combined so that assignment crosses between the in-place and the
    // heap form in both directions.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("targetCount");
    QTest::newRow("none onto many") << 0 << 9;
    QTest::newRow("one onto none") << 1 << 0;
    QTest::newRow("one onto many") << 1 << 9;
    QTest::newRow("two onto one") << 2 << 1;
    QTest::newRow("many onto one") << 40 << 1;
    QTest::newRow("many onto many") << 40 << 9;
}

void TestPlacement::mobilityCopiesAreIndependent()
{
    QFETCH(int, count);
    QFETCH(int, targetCount);
    const MobilityData source = mobilityWith(count, 100);
    const QList<double> expected = xsFrom(count, 100);
    QCOMPARE(xsOf(source), expected);

    MobilityData copied(source);
    MobilityData assigned = mobilityWith(targetCount, 500);
    assigned = source;
    // Both copies are compared first and changed afterwards. Overwriting an element and appending
    // one are separate ways in which shared storage would show in the source, which is checked
    // after the loop.
    for (MobilityData *copy : {&copied, &assigned}) {
        QCOMPARE(xsOf(*copy), expected);
        QCOMPARE(copy->destinationCount, count);
        if (count > 0)
            copy->destinations[0].position.common.c1 = -1;
        Coordinates c;
        AddMobilityDestination(*copy, count, c, Orientation());
    }
    QCOMPARE(xsOf(source), expected);

    MobilityData moving(source);
    MobilityData moved(std::move(moving));
    QCOMPARE(xsOf(moved), expected);
    // An emptied source is a promise of this container, stronger than the valid but unspecified
    // state that standard library moves generally leave.
    QVERIFY(moving.destinations.empty());
    MobilityData target = mobilityWith(targetCount, 500);
    target = std::move(moved);
    QCOMPARE(xsOf(target), expected);
    // Self-assignment. An operator that released the old elements before copying the new ones
    // would lose them here.
    target = *&target;
    QCOMPARE(xsOf(target), expected);

    // The array's growth moves every record.
    std::vector<NodePlacementRecord> records;
    // No capacity is reserved, so the vector reallocates several times while records of both sizes
    // are in it. The bases differ by 10 per record, which lets the check afterwards detect
    // contents that ended up in the wrong record.
    for (int i = 0; i < 20; ++i) {
        records.emplace_back().mobility = mobilityWith(i % 3 == 0 ? count : targetCount, 10 * i);
        records.back().nodeId = i;
    }
    for (int i = 0; i < 20; ++i)
        QCOMPARE(xsOf(records[size_t(i)].mobility), xsFrom(i % 3 == 0 ? count : targetCount, 10 * i));

    // Keeping only the first, or refilling from one of its own elements.
    MobilityData trimmed = mobilityWith(count, 100);
    if (count > 1) {
        // The value passed is a reference into the list being overwritten. It has to be preserved
        // until the first element is written: from 100, 101, ... the result must be the single
        // value 101.
        trimmed.destinations.assign(1, trimmed.destinations[1]);
        QCOMPARE(xsOf(trimmed), QList<double>{101});
        trimmed = mobilityWith(count, 100);
        // Shrinking to one element must keep the first, 100, including when the list changes from
        // many elements to one.
        trimmed.destinations.resize(1);
        QCOMPARE(xsOf(trimmed), QList<double>{100});
    }
}

// The next and past elements start as the record is created and read so
// until set; a copy takes what was set, and a reset gives the first values
// back.
void TestPlacement::historyStartsAtFirstValues()
{
    MobilityData data;
    QCOMPARE(data.next().sequenceNumber, -1);
    QCOMPARE(data.next().time, std::numeric_limits<std::int64_t>::max());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(data.past(i).sequenceNumber, -1);
        QCOMPARE(data.past(i).time, std::int64_t(0));
    }
    QCOMPARE(data.current.sequenceNumber, -1);
    QCOMPARE(data.current.time, std::int64_t(0));

    data.editNext().time = 5;
    data.editPast(1).sequenceNumber = 3;
    // The copy is taken before the reset, so the lines below can show that resetting one object
    // doesn't reach the other.
    MobilityData copy(data);
    data.resetHistory();
    QCOMPARE(data.next().time, std::numeric_limits<std::int64_t>::max());
    QCOMPARE(data.past(1).sequenceNumber, -1);
    QCOMPARE(copy.next().time, std::int64_t(5));
    QCOMPARE(copy.past(1).sequenceNumber, 3);
    QCOMPARE(copy.past(0).sequenceNumber, -1);
    // A fresh object still reads the first values, so the edits above were not written to defaults
    // shared between objects.
    QCOMPARE(MobilityData().next().time, std::numeric_limits<std::int64_t>::max());
}

// Each distribution kind against its formula over the same draws; unknown
// kinds give 0 and the message.
void TestPlacement::distributions_data()
{
    // Which parameters count depends on the kind: uniform uses p1 and p2, exponential p1, gaussian
    // q, truncated pareto all four. The kinds "none" and "illegal" both give 0, but only the
    // illegal one logs the message.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<int>("p3");
    QTest::addColumn<double>("q");
    QTest::newRow("none") << 0 << 5 << 6 << 7 << 1.0;
    QTest::newRow("deterministic") << 2 << 5 << 6 << 7 << 1.0;
    QTest::newRow("uniform") << 3 << 1 << 6 << 0 << 0.0;
    QTest::newRow("uniform inclusive") << 4 << 1 << 6 << 0 << 0.0;
    QTest::newRow("exponential") << 5 << 100 << 0 << 0 << 0.0;
    QTest::newRow("gaussian") << 6 << 0 << 0 << 0 << 50.0;
    QTest::newRow("truncated pareto") << 7 << 10 << 20 << 100 << 1.5;
    QTest::newRow("truncated pareto 8") << 8 << 10 << 20 << 100 << 1.5;
    QTest::newRow("pareto") << 9 << 10 << 0 << 0 << 2.0;
    QTest::newRow("shifted pareto") << 10 << 10 << 0 << 0 << 2.0;
    QTest::newRow("gaussian rounded") << 11 << 0 << 0 << 0 << 50.0;
    QTest::newRow("illegal") << 12 << 5 << 6 << 7 << 1.0;
}

// Recomputes each sample from a second generator. Comparing 50 samples in a row also checks the
// number of draws per sample, since one draw too many or too few would shift the values that
// follow.
void TestPlacement::distributions()
{
    QFETCH(int, kind);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(int, p3);
    QFETCH(double, q);
    LogCapture log;
    RandomDistribution d;
    d.kind = kind;
    d.p1 = p1;
    d.p2 = p2;
    d.p3 = p3;
    d.q = q;
    d.seed = RANDOM_SeedTableEntry(17);
    // Starts at the same table entry as d.seed and must be advanced exactly as sample() does.
    RandomState mirror = RANDOM_SeedTableEntry(17);
    for (int i = 0; i < 50; ++i) {
        const int value = d.sample();
        double expected = 0;
        // The polar method for normal deviates. Points outside the unit circle are drawn again,
        // and s = 0 is rejected because log(0) / 0 has no usable value. Each attempt takes two
        // draws, x1 first. With x1 = 0.6 and x2 = 0, s is 0.36 and the result about 1.43. The
        // second deviate of the pair is not kept.
        auto gauss = [&mirror]() {
            for (;;) {
                const double x1 = 2 * RANDOM_UniformDraw(mirror) - 1;
                const double x2 = 2 * RANDOM_UniformDraw(mirror) - 1;
                const double s = x1 * x1 + x2 * x2;
                if (s != 0 && s <= 1)
                    return x1 * std::sqrt(-2 * std::log(s) / s);
            }
        };
        switch (kind) {
        case 2: expected = p1; break;
        // With p1 = 1 and p2 = 6 this is int(u * 5) + 1, so 1 to 5. The upper bound 6 appears only
        // for a draw of exactly 1.
        case 3: expected = int(RANDOM_UniformDraw(mirror) * (p2 - p1)) + p1; break;
        // The extra 1 in the width makes p2 an ordinary result: int(u * 6) + 1 gives 1 to 6 for
        // draws below 1.
        case 4: expected = int(RANDOM_UniformDraw(mirror) * (p2 - p1 + 1)) + p1; break;
        // Inverse of the exponential distribution with mean p1, cut to an integer: a draw of 0.5
        // gives int(69.3) = 69.
        case 5: expected = int(-p1 * std::log(RANDOM_UniformDraw(mirror))); break;
        case 6: expected = int(gauss() * q); break;
        case 7:
        case 8: {
            // a and b are the Pareto distribution function at p2 and p3, so a draw scaled between
            // them stays in that range. With p1 = 10, p2 = 20, p3 = 100 and q = 1.5 they are about
            // 0.646 and 0.968; x = a leads back to 20 and x = b to 100.
            const double a = 1 - std::pow(double(p1) / p2, q), b = 1 - std::pow(double(p1) / p3, q);
            const double x = a + RANDOM_UniformDraw(mirror) * (b - a);
            expected = int(p1 / std::pow(1 - x, 1 / q));
            QVERIFY(value >= p2 && value <= p3);
            break;
        }
        case 9: expected = int(p1 / std::pow(1 - RANDOM_UniformDraw(mirror), 1 / q)); break;
        // The same curve as kind 9, moved down by p1 so that it starts at 0. A draw of 0.75 gives
        // 10 / sqrt(0.25) = 20 for kind 9 and 10 here. The subtraction comes before the cut to an
        // integer.
        case 10: expected = int(p1 / std::pow(1 - RANDOM_UniformDraw(mirror), 1 / q) - p1); break;
        // Rounds to the nearest integer, while kind 6 cuts toward zero: 12.7 becomes 13 here and
        // 12 there.
        case 11: expected = std::round(gauss() * q); break;
        default: expected = 0; break;
        }
        QCOMPARE(value, int(expected));
        if (kind == 3)
            QVERIFY(value >= 1 && value <= 5);
        if (kind == 4)
            QVERIFY(value >= 1 && value <= 6);
    }
    // The message comes once per sample, so 50 times for kind 12. All other kinds must not log it
    // at all.
    QCOMPARE(log.texts().count(QStringLiteral("Error: Illegal type of distribution.")), kind == 12 ? 50 : 0);
}

// Pedestrian nodes land on the given stations; a draw of exactly 1 takes
// the last station; without stations nothing is placed.
void TestPlacement::pedestrianStations()
{
    CurrentScenario current;
    // The two halves of this number become the first two generator words: the low half 2 and the
    // high half 3. The mirror below is set up the same way, with a third word of 0.
    current.scenario->configGlobal()->setSeed(0x00030002);
    std::vector<NodePlacementRecord> records(4);
    for (int i = 0; i < 4; ++i) {
        records[size_t(i)].nodeId = i + 1;
        // Record 1 has another kind, so the pedestrian step must pass over it without using up a
        // draw. Otherwise records 2 and 3 would no longer match the mirror.
        records[size_t(i)].placementKind = i == 1 ? PLACEMENT_RANDOM : PLACEMENT_PEDESTRIAN;
    }
    const QList<QPointF> stations{{1, 1}, {2, 2}, {3, 3}};
    SNodePlacementEngine engine;
    engine.setPedestrianStations(stations);
    engine.placePedestrianNodes(4, 3, records.data());
    RandomState mirror;
    mirror.words[0] = 2;
    mirror.words[1] = 3;
    mirror.words[2] = 0;
    for (int i : {0, 2, 3}) {
        // A draw of exactly 1 gives int(1 * 3) = 3, one past the last of three stations, hence the
        // limit of 2.
        const int pick = std::min(int(RANDOM_UniformDraw(mirror) * 3), 2);
        QCOMPARE(records[size_t(i)].mobility.current.position.common.c1, stations.at(pick).x());
        QCOMPARE(records[size_t(i)].mobility.current.sequenceNumber, 0);
    }
    QCOMPARE(records[1].mobility.current.sequenceNumber, -1);

    // A state whose next draw is exactly 1: the upper 32 bits become all ones.
    RandomDistribution d;
    d.kind = RandomDistribution::Uniform;
    d.p1 = 0;
    d.p2 = 3;
    // The state wanted after the step. A draw uses only the upper 32 of the 48 bits, so the low 16
    // bits may hold any value.
    const std::uint64_t target = (std::uint64_t(0xFFFFFFFFu) << 16) | 0x1234u;
    // Step back one draw: x = (target - 11) * inverse(a) mod 2^48.
    std::uint64_t inverse = 1;
    // Newton's iteration for the inverse of an odd number modulo a power of two. Each pass at
    // least doubles the number of correct low bits, so six passes from 1 would cover 48 bits and
    // further ones change nothing. Unsigned overflow wraps modulo 2^64, which doesn't disturb the
    // low 48 bits.
    for (int k = 0; k < 60; ++k)
        inverse = (inverse * (2 - 0x5DEECE66DULL * inverse)) & ((std::uint64_t(1) << 48) - 1);
    const std::uint64_t x = ((target - 11) * inverse) & ((std::uint64_t(1) << 48) - 1);
    // The state is stored with the lowest 16 bits in word 0. Another order would give a different
    // state and not a draw of 1.
    d.seed.words[0] = std::uint16_t(x);
    d.seed.words[1] = std::uint16_t(x >> 16);
    d.seed.words[2] = std::uint16_t(x >> 32);
    // int(1 * (3 - 0)) + 0 = 3: the uniform kind itself doesn't limit the result below p2, so code
    // that uses it as an index has to.
    QCOMPARE(d.sample(), 3);

    SNodePlacementEngine none;
    none.setPedestrianStations({});
    std::vector<NodePlacementRecord> lone(1);
    lone[0].placementKind = PLACEMENT_PEDESTRIAN;
    none.placePedestrianNodes(1, 1, lone.data());
    QCOMPARE(lone[0].mobility.current.sequenceNumber, -1);
}

void TestPlacement::coordinateTriples_data()
{
    // The parser takes up to three numbers, with or without brackets and commas. A missing third
    // value reads as 0 and a fourth is dropped.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("triple") << "(100.5, 250, 3)" << QList<double>{100.5, 250, 3};
    QTest::newRow("pair") << "(100.5, 250)" << QList<double>{100.5, 250, 0};
    QTest::newRow("no brackets") << "10 20 30" << QList<double>{10, 20, 30};
    QTest::newRow("extra ignored") << "(1, 2, 3, 4)" << QList<double>{1, 2, 3};
}

void TestPlacement::coordinateTriples()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, expected);
    Coordinates c;
    // Set to a recognisable value beforehand to show that parsing fills in the coordinates and
    // leaves the type alone.
    c.type = 2;
    // The temporary byte array lives until the end of this statement, so the pointer is valid
    // during the call. A parser that kept the pointer would be left with a dangling one.
    ParseCoordinateTriple(text.toLatin1().constData(), c);
    QCOMPARE((QList<double>{c.common.c1, c.common.c2, c.common.c3}), expected);
    QCOMPARE(c.type, 2);
}

// The distance must not depend on the order of the points, but the return value does: it is false
// for a to b and true for b to a. Callers that use the return value can't swap the arguments
// freely.
void TestPlacement::distanceIsSymmetric()
{
    Coordinates a;
    Coordinates b;
    a.common = {40, -75, 0};
    b.common = {41, -74, 100};
    double d1 = 0;
    double d2 = 0;
    QVERIFY(!COORD_ComputeDistance(1, a, b, d1));
    QVERIFY(COORD_ComputeDistance(1, b, a, d2));
    QCOMPARE(d1, d2);
    // One degree of latitude is about 111 km and one of longitude at this latitude about 85 km,
    // together roughly 140 km. The range is wide enough not to depend on the exact earth model.
    QVERIFY(d1 > 130000 && d1 < 150000);
    QVERIFY(!COORD_ComputeDistance(0, a, a, d1));
    QCOMPARE(d1, 0.0);
    QVERIFY(!COORD_ComputeDistance(0, a, b, d1));
    // In system 0 the same numbers are plain lengths: differences of 1, 1 and 100 give
    // sqrt(10002), about 100.01.
    QCOMPARE(d1, std::sqrt(1.0 + 1.0 + 10000.0));
}

namespace {
std::unique_ptr<NodeInput> placementGroupStore(const QStringList &lines)
{
    std::unique_ptr<NodeInput> store = StoreBuilder::make(lines);
    // As the loader leaves them: a line without an index counts as index 0.
    for (int i = 0; i < store->lineCount; ++i)
        if (store->instanceIndexes[i] == -1)
            store->instanceIndexes[i] = 0;
    // The file handler is shared and outlives each store, so its parameter index is cleared before
    // a new store is used.
    SFileIOHandler::instance()->clearParameterIndex();
    return store;
}
} // namespace

// The group's first leg: target and speed from the generator words
// ((i + 1) 37, SEED, (i + 1) 17); a standing member follows the reference
// point exactly.
void TestPlacement::groupGeneratorWords()
{
    auto store = placementGroupStore({QStringLiteral("SEED 9"), QStringLiteral("MOBILITY-GROUP-PAUSE 0S"),
                                      QStringLiteral("MOBILITY-GROUP-MIN-SPEED 2"),
                                      QStringLiteral("MOBILITY-GROUP-MAX-SPEED 2"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE 0S"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED 0"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED 0")});
    MobilityData data;
    // The middle of the 100 by 100 group area. The member starts on the group's reference point
    // and, with an internal speed of 0, has no movement of its own to add.
    data.current.position.common = {50, 50, 0};
    Coordinates origin;
    Coordinates dimensions;
    dimensions.common = {100, 100, 0};
    TerrainData constraint;
    constraint.dimensions.common = {1000, 1000, 0};
    LogCapture log;
    GenerateGroupMobility(4, data, store.get(), 1000000000000LL, origin, dimensions, &constraint, 1);
    RandomState words;
    // The group index passed above is 1, so the words are 2 * 37 = 74, the SEED value 9 and 2 * 17
    // = 34.
    words.words[0] = 74;
    words.words[1] = 9;
    words.words[2] = 34;
    // The reference point stays half a group width inside the terrain, so that the whole group
    // fits: 1000 - 100 = 900 of play, starting at 50, gives 50 to 950.
    const double lx = RANDOM_UniformDraw(words) * 900 + 50;
    const double ly = RANDOM_UniformDraw(words) * 900 + 50;
    // Minimum and maximum speed are both 2, so the speed is known whatever is drawn for it. Times
    // are in nanoseconds: a leg of 400 m takes 200 s, or 2e11.
    const double leg = std::hypot(lx - 50, ly - 50) / 2 * 1e9;
    // Checked first, because the lines below read destination 0.
    QVERIFY(data.destinationCount >= 1);
    QCOMPARE(data.destinations[0].time, std::int64_t(leg));
    QVERIFY(std::fabs(data.destinations[0].position.common.c1 - lx) < 1e-9);
    QVERIFY(std::fabs(data.destinations[0].position.common.c2 - ly) < 1e-9);
    QVERIFY(log.texts().isEmpty());
}

// A group and a member whose legs take no time (no area, no pause) end the
// member's generation instead of looping.
void TestPlacement::groupLegWithoutTimeEnds()
{
    auto store = placementGroupStore({QStringLiteral("MOBILITY-GROUP-PAUSE 0S"),
                                      QStringLiteral("MOBILITY-GROUP-MIN-SPEED 5"),
                                      QStringLiteral("MOBILITY-GROUP-MAX-SPEED 5"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE 0S"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED 5"),
                                      QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED 5")});
    MobilityData data;
    TerrainData constraint; // no extent: every leg has length 0
    LogCapture log;
    // With no distance to cover and no pause, a leg takes 0 ns and the time would never reach the
    // end of the simulation. The generator must notice this and stop; no destination is recorded
    // then.
    GenerateGroupMobility(4, data, store.get(), 1000000000LL, Coordinates(), Coordinates(), &constraint, 0);
    QCOMPARE(data.destinationCount, 0);
}

using PlacedIndices = std::vector<int>;

void TestPlacement::placedIndices_data()
{
    // "placed" holds indices into the record array, not node ids. "logged" is a part of the
    // message to look for, and an empty one means that nothing at all may be logged.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("gridUnit");
    QTest::addColumn<bool>("stations");
    QTest::addColumn<QString>("file");
    QTest::addColumn<PlacedIndices>("placed");
    QTest::addColumn<QString>("logged");

    const QString positions = QStringLiteral(KELIO_TEST_DATA_DIR "/ConfigFileParser/data/placement/positions.nodes");
    QTest::newRow("random") << "RANDOM" << 3 << 0.0 << false << QString() << PlacedIndices{0, 1, 2} << QString();
    // Four nodes need one step: 100 fits into the 300 by 300 terrain used by the test, while 301
    // in the next row does not.
    QTest::newRow("grid that fits") << "GRID" << 4 << 100.0 << false << QString() << PlacedIndices{0, 1, 2, 3}
                                    << QString();
    QTest::newRow("grid that does not fit")
        << "GRID" << 4 << 301.0 << false << QString() << PlacedIndices{}
        << "Grid unit is too large to fit in the specified terrain dimensions.";
    QTest::newRow("pedestrian with stations") << "PEDESTRIAN" << 2 << 0.0 << true << QString() << PlacedIndices{0, 1}
                                              << QString();
    QTest::newRow("pedestrian without stations") << "PEDESTRIAN" << 2 << 0.0 << false << QString()
                                                 << PlacedIndices{} << "No pedestrian stations";
    QTest::newRow("external") << "EXTERNAL" << 2 << 0.0 << false << QString() << PlacedIndices{0, 1} << QString();
    // The file has initial positions for 7, 8, 9, 12 and 13.
    QTest::newRow("file shorter than the count") << "FILE" << 7 << 0.0 << false << positions
                                                 << PlacedIndices{0, 1, 2, 3, 4} << "5 of 7 File Placement nodes";
    QTest::newRow("missing file") << "FILE" << 2 << 0.0 << false << QStringLiteral("/no/such/file")
                                  << PlacedIndices{} << "2 File Placement nodes are not placed";
}

void TestPlacement::placedIndices()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(double, gridUnit);
    QFETCH(bool, stations);
    QFETCH(QString, file);
    QFETCH(PlacedIndices, placed);
    QFETCH(QString, logged);

    CurrentScenario current;
    // Needed for the missing file row, where the placement raises a message box.
    KelioTest::BoxRecorder boxes;
    LogCapture log;
    TerrainData t = area(0, 0, 300, 300);
    SNodePlacementEngine engine;
    engine.setPedestrianStations(stations ? QList<QPointF>{{5, 5}} : QList<QPointF>{});
    std::vector<NodePlacementRecord> records;
    int seed = 1;
    engine.placeNodes(count, QStringLiteral("Default"), seed, kind, gridUnit, records, &t, 0, file);
    // The array has one record per requested node even when fewer are placed, so callers must use
    // placedIndices() to learn which of them hold a position.
    QCOMPARE(int(records.size()), count);
    QCOMPARE(engine.placedIndices(), placed);
    if (logged.isEmpty())
        QVERIFY2(log.texts().isEmpty(), qPrintable(log.texts().join(QLatin1Char('|'))));
    else
        QVERIFY2(log.containsPart(logged), qPrintable(log.texts().join(QLatin1Char('|'))));
    // What is not placed keeps the first values of its current element.
    for (int i = 0; i < count; ++i)
        if (std::find(placed.begin(), placed.end(), i) == placed.end())
            QCOMPARE(records[size_t(i)].mobility.current.position.common.c1, 0.0);
}

// Counts that do not add up place nothing at all, whatever was asked.
void TestPlacement::countMismatchPlacesNothing()
{
    CurrentScenario current;
    LogCapture log;
    SNodePlacementEngine engine;
    std::vector<NodePlacementRecord> records;
    int counts[kPlacementKindCount] = {};
    RandomState generator;
    engine.classifyNodes(3, {1, 2, 3}, records, counts, 1);
    engine.checkNodeCount(3, records, counts, generator);
    // classifyNodes() filled the records and the counts for three nodes, which matches the total
    // given here, so all three are placed.
    QCOMPARE(engine.placedIndices(), (PlacedIndices{0, 1, 2}));
    // The same counts add up to 3, not 4. The indices from the call before must be cleared too, or
    // callers would still take those nodes as placed.
    engine.checkNodeCount(4, records, counts, generator);
    QVERIFY(engine.placedIndices().empty());
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Error: Total Number of nodes should be equal to 4.\n")});
}

// Ids excluded by the caller, ids in use, repeated initial lines, ids that
// are not usable and later positions are all passed over, in file order.
void TestPlacement::fileSkipsExcludedAndUsedIds()
{
    CurrentScenario current;
    current.scenario->addNode(new SNode3D(4, current.scenario->rootHierarchy()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.nodes"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // Line by line: 8 is not at time 0, 5 is taken, 2147483647 is not usable, 4 is in the
    // scenario, 6 is excluded, the second 5 is a repeat and 7 is taken. A time may be written 0 or
    // 0.0, and the two numbers after the last position don't stop the line from being read.
    f.write("8 5S (9, 9, 9)\n"
            "5 0 (1, 2, 3)\n"
            "2147483647 0 (1, 1, 1)\n"
            "4 0 (4, 4, 4)\n"
            "6 0S (4, 5, 6)\n"
            "5 0 (9, 9, 9)\n"
            "7 0.0 (7, 7, 7) 90 0\n");
    // Closing writes out the buffered text. The engine opens the file by its path and could
    // otherwise find it empty.
    f.close();

    LogCapture log;
    SNodePlacementEngine engine;
    // Here the file is named through the setter, and placeNodes() gets an empty file name, unlike
    // the tests that pass the path as an argument.
    engine.setNodePositionFile(path);
    engine.setExcludedNodeIds({6});
    std::vector<NodePlacementRecord> records;
    int count = 3;
    int seed = 1;
    double grid = 0;
    TerrainData t = area(0, 0, 100, 100);
    engine.placeNodes(count, QStringLiteral("Default"), seed, QStringLiteral("FILE"), grid, records, &t, 0,
                      QString());
    // Skipped lines leave no gaps: 5 and 7 go to records 0 and 1, and the third requested record
    // remains without a position.
    QCOMPARE(engine.placedIndices(), (PlacedIndices{0, 1}));
    QCOMPARE(records[0].nodeId, 5);
    // The value 3 comes from the first line for node 5. The repeated line with 9 has not replaced
    // it.
    QCOMPARE(records[0].mobility.current.position.common.c3, 3.0);
    QCOMPARE(records[1].nodeId, 7);
    QCOMPARE(records[1].mobility.current.position.common.c1, 7.0);
    QVERIFY(log.containsPart(QStringLiteral("2 of 3 File Placement nodes")));
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
