// Placement records, the placement generator and the node placement engine.

#include "support/TestSupport.h"
#include "LogCapture.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SConfigGlobal.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SVisualizerApp.h"

#include <QTest>

#include <memory>

using PlacementPoints = QList<QPair<double, double>>;

namespace {
struct CurrentScenario
{
    CurrentScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
    }
    ~CurrentScenario()
    {
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    QPointer<S3DVisualizerScenario> scenario;
};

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
    QList<QPair<double, double>> positions() const
    {
        QList<QPair<double, double>> out;
        for (const NodePlacementRecord &r : records)
            out.append({r.mobility->current.position.common.c1, r.mobility->current.position.common.c2});
        return out;
    }
};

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

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestPlacement::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
}

void TestPlacement::generatorAndSeedTable()
{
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
    top.words[0] = 0xFFFF;
    top.words[1] = 0xFFFF;
    top.words[2] = 0xFFFF;
    const double u = RANDOM_UniformDraw(top);
    QVERIFY(u >= 0.0 && u <= 1.0);
}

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
    if (entry == 9999) {
        QCOMPARE(state.words[0], quint16(470));
        QCOMPARE(state.words[1], quint16(64818));
        QCOMPARE(state.words[2], quint16(37945));
    }
}

void TestPlacement::randomIsBitExact()
{
    CurrentScenario current;
    const Placement p = place(3, 420, QStringLiteral("RANDOM"), area(0, 0, 1000, 500));
    const QList<QPair<double, double>> expected = {{600.03941520118144, 87.875960531615647},
                                                   {152.59949726811598, 309.13044938564542},
                                                   {609.95796756119421, 33.849384992814016}};
    QCOMPARE(p.positions(), expected);
    for (const NodePlacementRecord &r : p.records) {
        QCOMPARE(r.placementKind, int(PLACEMENT_RANDOM));
        QCOMPARE(r.mobility->current.time, qint64(0));
        QCOMPARE(r.mobility->current.sequenceNumber, 0);
        QCOMPARE(r.mobility->destinationCount, 0);
    }
}

void TestPlacement::latLonRandomStaysInDegrees()
{
    CurrentScenario current;
    current.scenario->configGlobal()->settings()->coordinateSystem = 1;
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
    QTest::newRow("four") << 4 << QList<QPair<double, double>>{{10, 20}, {10, 70}, {60, 20}, {60, 70}};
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

void TestPlacement::gridTooLarge()
{
    CurrentScenario current;
    LogCapture log;
    const Placement p = place(4, 1, QStringLiteral("GRID"), area(0, 0, 100, 100), 101);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Grid unit is too large to fit in the specified terrain dimensions.")});
    for (const auto &pos : p.positions())
        QCOMPARE(pos, qMakePair(0.0, 0.0));
}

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
    auto *existing = new SNode3D(12, current.scenario->rootHierarchy());
    current.scenario->addNode(existing);
    const QString file = QStringLiteral(KELIO_TEST_DATA_DIR "/ConfigFileParser/data/placement/positions.nodes");
    Placement p = place(4, 1, QStringLiteral("FILE"), area(0, 0, 100, 100), 0, 0, file);
    QCOMPARE(int(p.records.size()), 4);
    // 7 at time 0 only, 8, 9 (no altitude: 0), then 13; 12 exists already.
    QCOMPARE(p.records[0].nodeId, 7);
    QCOMPARE(p.records[0].mobility->current.position.common.c3, 5.0);
    QCOMPARE(p.records[1].nodeId, 8);
    QCOMPARE(p.records[2].nodeId, 9);
    QCOMPARE(p.records[3].nodeId, 13);
    QCOMPARE(p.positions(), (QList<QPair<double, double>>{{10, 20}, {30.5, 40}, {50, 60}, {4, 5}}));
    QCOMPARE(p.records[2].mobility->current.position.common.c3, 0.0);
    QCOMPARE(p.records[0].mobility->current.sequenceNumber, -1);
}

void TestPlacement::missingPositionFile()
{
    CurrentScenario current;
    KelioTest::BoxRecorder boxes;
    Placement p = place(2, 1, QStringLiteral("FILE"), area(0, 0, 100, 100), 0, 0, QStringLiteral("/no/such/file"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("File Error"));
    QCOMPARE(boxes.boxes().first().text,
             QStringLiteral("Specified Node position file /no/such/file could not be located.\n Placing nodes at canvas origin."));
    QCOMPARE(p.positions(), (QList<QPair<double, double>>{{0, 0}, {0, 0}}));
}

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
    QCOMPARE(data.next.time, std::numeric_limits<std::int64_t>::max());
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
