// The two passes over a ".nodes" file: which ids the import hands back,
// which it leaves out, every message it shows (with the rectangles it
// suggests in both coordinate systems), and what the details pass gives the
// placed devices.

#include "support/TestSupport.h"

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SNodePositionFile.h"

#include <QTest>

#include <memory>

namespace {

// Runs the two passes of SNodePositionFile, and the line splitting beneath them, against sample
// files and compares results, dialogue and devices. Table rows go from a _data function to the
// test function of the same name through QFETCH. The import tests open a scenario with
// scenarioWith, which also fills the placement area, and record messages through Dialogue instead
// of showing boxes. One test hands the import's excluded ids to SNodePlacementEngine, which reads
// the same file itself. The details test adds its own devices before the pass runs, because the
// pass writes to devices that are already in the scenario.
const QString kData = QStringLiteral(KELIO_TEST_DATA_DIR "/Wizards/data/nodepositions/");

// The values travel through an int column of the import table and are cast back in importPass. A
// new enumerator needs its own case in scenarioWith: the switch has no default branch, so a value
// without a case would keep the settings of a freshly opened scenario.
enum class Terrain { Cartesian, LatLon, Meridian };

// Cartesian: terrain 1000 by 1000, area (0, 0) 500 by 500.
// Latitude/longitude: terrain 34..35, -120..-119; area 34..34.5, -120..-119.5.
// Across the meridian: terrain and area -10..10, 170..-170.
// Device 2 and switch 3 exist in every scenario.
S3DVisualizerScenario *scenarioWith(Terrain terrain, TerrainData *area)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SScenarioSettings *s = scenario->configGlobal()->settings();
    *area = TerrainData();
    // The wizard turns the area's degrees into metres as it reads them.
    const auto latMetres = [](double degrees) { return degrees * 0.017453292519943295 * 6375000; };
    // Both factors come to about 111264.74 metres per degree, since 0.0174533 times 6375000 gives
    // the same figure. Longitude is not shortened with latitude, so the area of 0.5 by 0.5 degrees
    // becomes a square of about 55632 metres a side.
    const auto lonMetres = [](double degrees) { return degrees * 111264.73981463851; };
    switch (terrain) {
    case Terrain::Cartesian:
        s->coordinateSystem = 0;
        s->terrainDimensions[0] = 1000;
        s->terrainDimensions[1] = 1000;
        area->dimensions.common = {500, 500, 0};
        break;
    case Terrain::LatLon:
        s->coordinateSystem = 1;
        s->southWestCorner[0] = 34;
        s->southWestCorner[1] = -120;
        s->northEastCorner[0] = 35;
        s->northEastCorner[1] = -119;
        area->coordinateSystem = 1;
        area->origin.common = {34, -120, 0};
        // The area mixes units: its origin stays in degrees and only the extent is in metres, so
        // only the extent goes through the lambdas.
        area->dimensions.common = {latMetres(0.5), lonMetres(0.5), 0};
        break;
    case Terrain::Meridian:
        s->coordinateSystem = 1;
        s->southWestCorner[0] = -10;
        s->southWestCorner[1] = 170;
        s->northEastCorner[0] = 10;
        s->northEastCorner[1] = -170;
        area->coordinateSystem = 1;
        area->origin.common = {-10, 170, 0};
        // East minus west is -170 - 170 = -340, and adding 360 gives the true width of 20 degrees,
        // about 2225295 metres. Without the 360 the area would have a negative extent.
        area->dimensions.common = {latMetres(20), lonMetres(-170 - 170 + 360), 0};
        break;
    }
    // The import has to notice ids taken by either kind of element: the row "all existing" expects
    // both device 2 and switch 3 in its message.
    scenario->addNode(new SNode3D(2, scenario->rootHierarchy()));
    scenario->addSwitch(new SSwitch3D(3, scenario->rootHierarchy()));
    return scenario;
}

// What the pass showed: "? text" for a question, "! text" for a message.
struct Dialogue
{
    QStringList shown;
    bool answer = true;

    // The returned callback keeps a pointer to this Dialogue, so the object must stay where it is
    // until the pass has returned.
    SNodePositionFile::Ask ask()
    {
        return [this](const QString &text, bool question) {
            shown << (question ? QStringLiteral("? ") : QStringLiteral("! ")) + text;
            // A plain message yields false whatever answer holds; only a question can yield true.
            return question && answer;
        };
    }
};

} // namespace

class TestNodePositionFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test, and cleanup after each test function
    // or, where there is a data table, after each row, also when a check has failed.
    void initTestCase();
    void cleanup();

    void lineGrammar_data();
    void lineGrammar();
    void importPass_data();
    void importPass();
    void detailsPass();
    void engineTakesTheImportedIds();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

void TestNodePositionFile::initTestCase()
{
    // Held in a member, the temporary home lasts through all the tests; a local one would be gone
    // when this function returns, before the first test runs.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    KelioTest::loadCatalogueWithoutSimulator();
}

void TestNodePositionFile::cleanup()
{
    // The next row opens a scenario of its own and adds device 2 and switch 3 again, so nothing of
    // the last row may remain open.
    KelioTest::closeAll();
}

// A row gives a raw line, the pieces it must split into, and the number and unit read from the
// second piece. The pieces are id, time, x, y, z and then the angles; brackets, commas and blanks
// only separate them. For a line that yields no pieces, time and unit are not compared.
void TestNodePositionFile::lineGrammar_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<double>("time");
    QTest::addColumn<QString>("unit");

    // A line without angles still ends in one empty piece after z, so this one gives six pieces
    // and not five. The bare time 0 gets the unit S.
    QTest::newRow("comment cut, closing field empty")
        << "  7 0 (10, 20, 0) # start" << QStringList{"7", "0", "10", "20", "0", ""} << 0.0 << "S";
    QTest::newRow("commented line") << "#7 0 (10, 20, 0)" << QStringList{} << 0.0 << "";
    // Four pieces are too few for an id, a time and three coordinates. The line yields an empty
    // list, just like a commented one.
    QTest::newRow("four fields") << "7 0 1 2" << QStringList{} << 0.0 << "";
    QTest::newRow("angles") << "3 15S (300, 80, 0) 90 0" << QStringList{"3", "15S", "300", "80", "0", "90", "0"}
                            << 15.0 << "S";
    // The time piece keeps its text, "12.5MS"; NodePositionTimeOf takes it apart later and leaves
    // the number at 12.5 without converting it to another unit.
    QTest::newRow("unit kept") << "9 12.5MS (1 2 3)" << QStringList{"9", "12.5MS", "1", "2", "3", ""} << 12.5
                               << "MS";
    QTest::newRow("zero in a unit") << "9 0.0MS (1,2,3)" << QStringList{"9", "0.0MS", "1", "2", "3", ""} << 0.0
                                    << "MS";
    // A piece with no digits is not refused here: its number reads as 0 and the letters become the
    // unit.
    QTest::newRow("no digits") << "9 S (1,2,3)" << QStringList{"9", "S", "1", "2", "3", ""} << 0.0 << "S";
}

void TestNodePositionFile::lineGrammar()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(double, time);
    QFETCH(QString, unit);
    QStringList got;
    // The list holds views, not copies, so the text of line must stay alive and unchanged while
    // views is in use. The strings in got are copies made for the comparison.
    const QList<QStringView> views = NodePositionFields(line);
    for (QStringView v : views)
        got << v.toString();
    QCOMPARE(got, fields);
    // A refused line has no second piece, and at(1) on an empty list would stop the program. For
    // such rows the comparison above is the whole test.
    if (!views.isEmpty()) {
        const NodePositionTime t = NodePositionTimeOf(views.at(1));
        QCOMPARE(t.number, time);
        QCOMPARE(t.unit, unit);
    }
}

// The columns ok, toPlace, excluded and clearFileName mirror fields of ImportResult. In the rows
// that expect a failure both id lists are empty, even where some nodes in the file were usable, so
// a failed pass leaves nothing behind that could be placed.
void TestNodePositionFile::importPass_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("terrain");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("toPlace");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<bool>("clearFileName");

    const int cartesian = int(Terrain::Cartesian);
    const int latLon = int(Terrain::LatLon);
    // %1 takes the ids and %2 the suggested region. The rows fill both with a single arg call, so
    // text put in for one marker is not searched for the other.
    const QString terrainLine = QStringLiteral("Nodes [%1] lies outside the scenario terrain region.\nTo place these "
                                               "nodes specify terrain region[%2].\n");
    const QString areaLine = QStringLiteral("Nodes [%1] lies outside the specified region.\nTo place these nodes "
                                            "specify placement region[%2].\n");
    const QString remaining = QStringLiteral("Do you want to place the remaining nodes[%1]?");
    const QString format = QStringLiteral("! Node position file can't be imported.\nEntry for Node[4] should be in "
                                          "format \"nodeId simTime (x, y, z) [azimuth elevation]\".");

    // Grammar and the per-line checks.
    QTest::newRow("comments and short lines") << "comments-only" << cartesian << true << QStringList{} << true
                                              << QList<int>{} << QList<int>{} << false;
    QTest::newRow("inside, edges included") << "inside" << cartesian << true << QStringList{} << true
                                            << QList<int>{4, 7, 9, 10} << QList<int>{} << false;
    // %FILE% is replaced by the full path in importPass, because the path depends on the data
    // folder. This row, "existing, no" and "all existing" are the failures that also ask for the
    // file name to be cleared.
    QTest::newRow("missing file") << "no-such" << cartesian << true
                                  << QStringList{"! File %FILE% does not exist."} << false << QList<int>{}
                                  << QList<int>{} << true;
    QTest::newRow("id not a number")
        << "invalid-id" << cartesian << true
        << QStringList{"! The imported nodes position file has an invalid NodeId [abc]."} << false << QList<int>{}
        << QList<int>{} << false;
    // 2147483647 is the largest 32-bit int: it can be read as a number, but adding 1 to it would
    // overflow. It gets the same message as text that is no number.
    QTest::newRow("id without successor")
        << "last-id" << cartesian << true
        << QStringList{"! The imported nodes position file has an invalid NodeId [2147483647]."} << false
        << QList<int>{} << QList<int>{} << false;
    QTest::newRow("id 0") << "zero-id" << cartesian << true
                          << QStringList{"! The NodeId [0] specified in nodes position file \nmust be greater than 0."}
                          << false << QList<int>{} << QList<int>{} << false;
    QTest::newRow("negative id")
        << "negative-id" << cartesian << true
        << QStringList{"! The NodeId [-3] specified in nodes position file \nmust be greater than 0."} << false
        << QList<int>{} << QList<int>{} << false;
    QTest::newRow("no parentheses") << "no-parentheses" << cartesian << true << QStringList{format} << false
                                    << QList<int>{} << QList<int>{} << false;
    QTest::newRow("empty coordinate")
        << "missing-coordinate" << cartesian << true
        << QStringList{"! The imported nodes position file has invalid node position for NodeId [4]."} << false
        << QList<int>{} << QList<int>{} << false;
    // The pattern takes two numbers when blanks can stand for the third
    // one's separators; the position check then refuses the line.
    QTest::newRow("two numbers pass the pattern")
        << "two-numbers" << cartesian << true
        << QStringList{"! The imported nodes position file has invalid node position for NodeId [7]."} << false
        << QList<int>{} << QList<int>{} << false;
    QTest::newRow("tabs, signs and bare points") << "spacing" << cartesian << true << QStringList{} << true
                                                 << QList<int>{7, 8, 9} << QList<int>{} << false;
    QTest::newRow("duplicate initial position")
        << "duplicate" << cartesian << true
        << QStringList{"! Node position file can't be imported.\n Node[5] has duplicate positions specified in file."}
        << false << QList<int>{} << QList<int>{} << false;
    QTest::newRow("beyond the supported terrain")
        << "out-of-range" << cartesian << true
        << QStringList{"! Node position file can't be imported.\nThe node positions specified for Nodes [3, 9] lies "
                       "outside\n borvale supported terrain[Origin(0, 0) Dimension(10000000, 10000000)]."}
        << false << QList<int>{} << QList<int>{} << false;

    // Ids already in the scenario.
    const QString exists = QStringLiteral("Nodes [%1] already exists in scenario.\n");
    // An id that is already in the scenario is neither placed nor listed in excluded. Here 2
    // appears in the question and nowhere in the result.
    QTest::newRow("existing, yes") << "existing" << cartesian << true
                                   << QStringList{"? " + exists.arg("2") + remaining.arg("5, 6")} << true
                                   << QList<int>{5, 6} << QList<int>{} << false;
    // Answering No has two outcomes. After a question that names existing ids the file name is
    // cleared, while in "R T A, no keeps the file name" it stays.
    QTest::newRow("existing, no") << "existing" << cartesian << false
                                  << QStringList{"? " + exists.arg("2") + remaining.arg("5, 6")} << false
                                  << QList<int>{} << QList<int>{} << true;
    QTest::newRow("all existing") << "all-existing" << cartesian << true
                                  << QStringList{"! " + exists.arg("2, 3") + "File has no more nodes to be placed."}
                                  << false << QList<int>{} << QList<int>{} << true;
    // Both reasons go into one question: existing ids first, then nodes outside the terrain, then
    // what remains. Only 9 counts as excluded; 2 is left out for the other reason.
    QTest::newRow("existing and outside")
        << "existing-outside" << cartesian << true
        << QStringList{"? " + exists.arg("2") + terrainLine.arg("9", "Origin(0, 0) Dimension(1500, 1000)")
                       + remaining.arg("5")}
        << true << QList<int>{5} << QList<int>{9} << false;

    // The region table, Cartesian.
    const QString rtaText = terrainLine.arg("9", "Origin(0, 0) Dimension(1500, 1000)")
        + areaLine.arg("6", "Origin(0, 0) Dimension(700, 500)");
    // The letters say which groups a file has: R can be placed, T lies outside the terrain, A lies
    // within the terrain but outside the area. The suggested region is the present one widened as
    // far as needed. For node 9 the terrain grows from 1000 by 1000 to 1500 by 1000, and for node
    // 6 the area grows from 500 by 500 to 700 by 500. Node 9 is not named again in the area's
    // line.
    QTest::newRow("R T A, yes") << "rta" << cartesian << true << QStringList{"? " + rtaText + remaining.arg("1, 5")}
                                << true << QList<int>{1, 5} << QList<int>{6, 9} << false;
    QTest::newRow("R T A, no keeps the file name")
        << "rta" << cartesian << false << QStringList{"? " + rtaText + remaining.arg("1, 5")} << false << QList<int>{}
        << QList<int>{} << false;
    QTest::newRow("R T") << "rt" << cartesian << true
                         << QStringList{"? " + terrainLine.arg("9, 12", "Origin(0, 0) Dimension(1500, 1201)")
                                        + remaining.arg("5")}
                         << true << QList<int>{5} << QList<int>{9, 12} << false;
    QTest::newRow("R A") << "ra" << cartesian << true
                         << QStringList{"? " + areaLine.arg("6, 8", "Origin(0, 0) Dimension(700, 601)")
                                        + remaining.arg("5")}
                         << true << QList<int>{5} << QList<int>{6, 8} << false;
    // With no node left to place there is nothing to ask, so the pass shows a message and fails,
    // although the prepared answer is yes.
    QTest::newRow("T A") << "ta" << cartesian << true << QStringList{"! " + rtaText} << false << QList<int>{}
                         << QList<int>{} << false;
    // The text starts with "All" when a single group holds the whole file. The mixed case in the
    // row before has no such word.
    QTest::newRow("T") << "t" << cartesian << true
                       << QStringList{"! All " + terrainLine.arg("9, 13", "Origin(0, 0) Dimension(1500, 2000)")}
                       << false << QList<int>{} << QList<int>{} << false;
    QTest::newRow("A") << "a" << cartesian << true
                       << QStringList{"! All " + areaLine.arg("6, 8", "Origin(0, 0) Dimension(700, 600)")} << false
                       << QList<int>{} << QList<int>{} << false;

    // The region table, latitude/longitude.
    QTest::newRow("lat/lon R T A")
        << "latlon-rta" << latLon << true
        << QStringList{"? " + terrainLine.arg("22", "SW Corner(34, -120) NE Corner(37, -119)")
                       + areaLine.arg("23", "SW Corner(34, -120) NE Corner(35, -119.5)") + remaining.arg("21")}
        << true << QList<int>{21} << QList<int>{23, 22} << false;
    QTest::newRow("lat/lon T A")
        << "latlon-ta" << latLon << true
        << QStringList{"! " + terrainLine.arg("22", "SW Corner(34, -120) NE Corner(37, -119)")
                       + areaLine.arg("23", "Origin(34, -120) NE Corner(35, -119.5)")}
        << false << QList<int>{} << QList<int>{} << false;
    // Here the south-west corner moves, from 34 down to 33.5. In the Cartesian rows the origin
    // stays at (0, 0) and only the dimensions grow.
    QTest::newRow("lat/lon south of the terrain")
        << "latlon-south" << latLon << true
        << QStringList{"? " + terrainLine.arg("25", "SW Corner(33.5, -120) NE Corner(35, -119)") + remaining.arg("21")}
        << true << QList<int>{21} << QList<int>{25} << false;
    QTest::newRow("lat/lon beyond the supported terrain")
        << "latlon-out-of-range" << latLon << true
        << QStringList{"! Node position file can't be imported.\nThe node positions specified for Nodes [24] lies "
                       "outside\n borvale supported terrain[SW Corner(-90, -180) NE Corner(90, 180)]."}
        << false << QList<int>{} << QList<int>{} << false;
    // Longitudes are compared eastwards from 170, so the terrain's edge at -170 counts as 190 and
    // the suggested -160 as 200. The edge moves ten degrees east and is written within -180 to 180
    // again.
    QTest::newRow("across the 180th meridian")
        << "meridian" << int(Terrain::Meridian) << true
        << QStringList{"? " + terrainLine.arg("33", "SW Corner(-10, 170) NE Corner(10, -160)") + remaining.arg("31, 32")}
        << true << QList<int>{31, 32} << QList<int>{33} << false;
}

void TestNodePositionFile::importPass()
{
    QFETCH(QString, file);
    QFETCH(int, terrain);
    QFETCH(bool, answer);
    QFETCH(QStringList, shown);
    QFETCH(bool, ok);
    QFETCH(QList<int>, toPlace);
    QFETCH(QList<int>, excluded);
    QFETCH(bool, clearFileName);

    TerrainData area;
    S3DVisualizerScenario *scenario = scenarioWith(Terrain(terrain), &area);
    const QString path = kData + file + QStringLiteral(".nodes");
    // QFETCH made shown a copy for this row, so the replacement leaves the table itself alone.
    shown.replaceInStrings(QStringLiteral("%FILE%"), path);
    // The import only decides which ids may be placed. The device count is taken before it and
    // must be the same afterwards.
    const int devices = int(scenario->nodes().size());

    Dialogue dialogue;
    dialogue.answer = answer;
    const SNodePositionFile::ImportResult result =
        SNodePositionFile::importPass(path, scenario, area, dialogue.ask());
    QCOMPARE(dialogue.shown, shown);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.toPlace, toPlace);
    // The order matters: nodes outside the area come before those outside the terrain, so the
    // first latitude/longitude row expects 23 ahead of 22.
    QCOMPARE(result.excluded, excluded);
    QCOMPARE(result.clearFileName, clearFileName);
    // The missing file has no column of its own; the one row with a file that is not there is
    // known by its name.
    QCOMPARE(result.fileMissing, file == QLatin1String("no-such"));
    QCOMPARE(int(scenario->nodes().size()), devices);
}

// The engine reads the file a third time; after a successful import it
// must give exactly the ids to place, in file order.
void TestNodePositionFile::engineTakesTheImportedIds()
{
    TerrainData area;
    S3DVisualizerScenario *scenario = scenarioWith(Terrain::Cartesian, &area);
    const QString path = kData + QStringLiteral("rta.nodes");
    Dialogue dialogue;
    const SNodePositionFile::ImportResult result = SNodePositionFile::importPass(path, scenario, area, dialogue.ask());
    QVERIFY(result.ok);

    SNodePlacementEngine engine(scenario);
    engine.setNodePositionFile(path);
    // The engine is not told which ids to place. It gets the file, the ids to skip and a count, so
    // without this list 6 and 9 of the file would still be candidates.
    engine.setExcludedNodeIds(result.excluded);
    int count = int(result.toPlace.size());
    int seed = 1;
    double grid = 0;
    std::vector<NodePlacementRecord> records;
    engine.placeNodes(count, QStringLiteral("Default"), seed, QStringLiteral("FILE"), grid, records, &area, 0,
                      QString());
    // placedIndices holds positions in records, not ids. For this file toPlace is {1, 5} while the
    // engine yields 5 before 1, so the two lists cannot be matched by index.
    QCOMPARE(engine.placedIndices(), (std::vector<int>{0, 1}));
    QCOMPARE(records.at(0).nodeId, 5);
    QCOMPARE(records.at(1).nodeId, 1);
}

void TestNodePositionFile::detailsPass()
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SHierarchy *root = scenario->rootHierarchy();
    QList<SNode3D *> devices;
    for (int id : {9, 10, 11}) {
        devices << new SNode3D(id, root);
        scenario->addNode(devices.last());
    }
    // 12 is named as placed but does not exist; 11 exists but was not placed.
    SNodePositionFile::applyDetails(kData + QStringLiteral("details.nodes"), {9, 10, 12}, scenario);

    // One entry per device in the order 9, 10, 11, matched by index in the loop below. Each
    // waypoint is flattened into one string, so a mismatch shows its time, position and angles
    // together.
    struct Expected
    {
        QString azimuth;
        QString elevation;
        QStringList waypoints; // time unit (x, y, z) azimuth elevation
    };
    // The variables hold rounded text: 45.123456789 appears as "45.1235", which is six significant
    // digits. Device 10 was placed and has "0" for both angles, while device 11 was not and has no
    // text at all.
    const QList<Expected> expected{
        {"45.1235", "-5", {"12.5 MS (1, 2, 3) 0 0", "20 S (4, 5, 6) 90 10"}},
        {"0", "0", {"5 S (7, 8, 9) 0 3"}},
        {QString(), QString(), {}},
    };
    for (qsizetype i = 0; i < devices.size(); ++i) {
        SNode3D *device = devices.at(i);
        QString azimuth;
        QString elevation;
        device->getVariable(QStringLiteral("AZIMUTH"), 0, azimuth);
        device->getVariable(QStringLiteral("ELEVATION"), 0, elevation);
        // Qt compares a null string and an empty one as equal, so for device 11 this shows that no
        // text came back, not which of the two it was.
        QCOMPARE(azimuth, expected.at(i).azimuth);
        QCOMPARE(elevation, expected.at(i).elevation);
        QStringList waypoints;
        for (const QPointer<SWayPoint> &w : device->waypoints()) {
            const SVector3 p = w->absolutePosition();
            // The first arg call fills %1 and %2 together and each later call takes the lowest
            // marker left, so the calls must keep the order of the text. Numbers print with at
            // most six significant digits and no trailing zeros.
            waypoints << QStringLiteral("%1 %2 (%3, %4, %5) %6 %7")
                             .arg(w->timeText(), w->timeUnit())
                             .arg(p.x)
                             .arg(p.y)
                             .arg(p.z)
                             .arg(w->azimuth())
                             .arg(w->elevation());
        }
        QCOMPARE(waypoints, expected.at(i).waypoints);
    }
    // Only the variable's text is rounded; the device keeps the angle in full.
    QCOMPARE(devices.at(0)->azimuth(), 45.123456789);
    // New devices are numbered upwards from the highest known id, so that number must not lag
    // behind ids that came from a file.
    QVERIFY(scenario->highestNodeId() >= 10);
}

// QTEST_MAIN supplies main, which creates the application object and runs the private slots in the
// order they are declared. The moc file is included after it because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(TestNodePositionFile)
#include "tst_nodepositionfile.moc"
