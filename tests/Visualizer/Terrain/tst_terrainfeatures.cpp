// The terrain frame urban terrain is read against (configuration rows to
// record fields and warnings) and the choice of feature files.

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/StoreBuilder.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFeatures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Warnings are compared as whole strings, so the line break in the middle of this text is part of
// what must match, and so is the lack of one at the end.
const QString kNoSouthWest = QStringLiteral("\"TERRAIN-SOUTH-WEST-CORNER\" needs to be specified in the configuration "
                                            "file\nwith a value in (lat, lon) or (lat, lon, alt) format.");
const QString kNoNorthEast = QStringLiteral("\"TERRAIN-NORTH-EAST-CORNER\" needs to be specified in the configuration "
                                            "file\nwith a value in (lat, lon) or (lat, lon, alt) format.");
const QString kMustBeLatLon =
    QStringLiteral("COORDINATE-SYSTEM must be LATLONALT for the specified TERRAIN-DATA-TYPE\n");
const QString kBothNamed =
    QStringLiteral("TERRAIN-FEATURES-FILELIST and TERRAIN-FEATURES-FILENAME should not both be specified.\n");

// A record that frees whatever elevation table the readers attached.
struct InitializedTerrain
{
    // The tests read this record after the constructor has ended and its local store is gone, so
    // whatever they look at must not depend on the store.
    TerrainData data;
    explicit InitializedTerrain(const QStringList &lines)
    {
        auto store = StoreBuilder::make(lines);
        TERRAIN_Initialize(&data, store.get());
    }
    // QCOMPARE returns from the test function when it fails, so the release sits in a destructor
    // to run on that path too. It does not run if the constructor throws, which is why the refusal
    // test below keeps a bare record.
    ~InitializedTerrain() { TERRAIN_ReleaseElevationData(&data); }
};

} // namespace

class TestTerrainFeatures : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // "%DIR%" in a configuration line stands for the temporary folder.
    QStringList inFolder(QStringList lines) const
    {
        // The list is taken by value, so the replacement edits a copy and leaves the caller's list
        // as it was. Expected warnings go through here as well, because they quote the same path.
        for (QString &line : lines)
            line.replace(QLatin1String("%DIR%"), m_dir.path());
        return lines;
    }

private slots:
    // Qt Test pairs a slot with the one named after it plus "_data": the data slot runs first,
    // then the test runs once per row. Renaming one of the two breaks the pair.
    void initialize_data();
    void initialize();
    void initializeKeepsFeaturesAndAttachesGrids();
    void gridRefusalLeavesTheInitialization();
    void featureFiles_data();
    void featureFiles();
};

void TestTerrainFeatures::initialize_data()
{
    // Column names and types must match the QFETCH lines in initialize(). Origin and dimensions
    // are lists of c1, c2, c3, so for geographic rows the order is latitude, longitude, altitude.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QList<double>>("origin");
    QTest::addColumn<QList<double>>("dimensions");
    QTest::addColumn<bool>("boundaryCheck");
    QTest::addColumn<QStringList>("warnings");

    const QList<double> zero{0, 0, 0};
    // The values are streamed in the order the columns were added, and a row without the last
    // argument expects that nothing is warned about.
    auto row = [](const char *name, const QStringList &lines, int system, int dataType, const QList<double> &origin,
                  const QList<double> &dimensions, bool check, const QStringList &warnings = {}) {
        QTest::newRow(name) << lines << system << dataType << origin << dimensions << check << warnings;
    };

    row("nothing configured", {}, 0, 0, zero, zero, true);
    row("Cartesian dimensions", {"COORDINATE-SYSTEM CARTESIAN", "TERRAIN-DIMENSIONS (1500, 1000, 50)"}, 0, 0, zero,
        {1500, 1000, 50}, true);
    // The corner is ignored in a Cartesian frame, so the origin stays at zero, and the absent
    // dimensions bring no warning.
    row("Cartesian without dimensions", {"COORDINATE-SYSTEM CARTESIAN", "TERRAIN-SOUTH-WEST-CORNER (1, 2)"}, 0, 0,
        zero, zero, true);
    row("no terrain type: the boundary check is not read", {"TERRAIN-DATA-BOUNDARY-CHECK NO"}, 0, 0, zero, zero,
        true);
    // Naming a terrain type, even NONE, is enough for the boundary check to be read; compare the
    // row above, where the same NO has no effect.
    row("NONE with the check off", {"TERRAIN-DATA-TYPE NONE", "TERRAIN-DATA-BOUNDARY-CHECK NO"}, 0, 0, zero, zero,
        false);
    row("CTDB with the check on", {"TERRAIN-DATA-TYPE CTDB", "TERRAIN-DATA-BOUNDARY-CHECK YES"}, 0, 0, zero, zero,
        true);
    row("CARTESIAN with a check that is no boolean",
        {"TERRAIN-DATA-TYPE CARTESIAN", "TERRAIN-DATA-BOUNDARY-CHECK MAYBE"}, 0, 0, zero, zero, true,
        {"\"MAYBE\" is not a boolean\n"});
    // The unknown type is warned about and leaves the data type at 0, yet the boundary check after
    // it is still read and turned off.
    row("unknown terrain type", {"TERRAIN-DATA-TYPE CTDB7", "TERRAIN-DATA-BOUNDARY-CHECK NO"}, 0, 0, zero, zero,
        false, {"Unknown TERRAIN-DATA-TYPE\n"});
    // The conflict is settled in favour of the terrain type: the system stays 1 and there is one
    // warning. Absent corners are not complained about here, unlike in the plain LATLONALT rows.
    row("DEM stays geographic under CARTESIAN", {"TERRAIN-DATA-TYPE DEM", "COORDINATE-SYSTEM CARTESIAN"}, 1, 1,
        zero, zero, true, {kMustBeLatLon});
    row("DTED needs no corners", {"TERRAIN-DATA-TYPE DTED", "COORDINATE-SYSTEM LATLONALT"}, 1, 2, zero, zero, true);
    // Dimensions are north-east minus south-west: 34.5 - 34 = 0.5 degrees of latitude and -119 -
    // (-120) = 1 of longitude.
    row("DEM takes configured corners",
        {"TERRAIN-DATA-TYPE DEM", "TERRAIN-SOUTH-WEST-CORNER (34, -120)", "TERRAIN-NORTH-EAST-CORNER (34.5, -119)"},
        1, 1, {34, -120, 0}, {0.5, 1, 0}, true);
    // The corner altitudes 300 and 900 are dropped, and TERRAIN-DIMENSIONS is ignored once the
    // frame is geographic; the extents 2.5 and 3 come from the corners.
    row("corners: the altitude stays 0",
        {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 20, 300)",
         "TERRAIN-NORTH-EAST-CORNER (12.5, 23, 900)", "TERRAIN-DIMENSIONS (1, 2, 3)"},
        1, 0, {10, 20, 0}, {2.5, 3, 0}, true);
    // The longitude difference is -170 - 170 = -340, and a negative one gains 360, which gives 20.
    row("across the 180th meridian",
        {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 170)", "TERRAIN-NORTH-EAST-CORNER (11, -170)"},
        1, 0, {10, 170, 0}, {1, 20, 0}, true);
    // A negative latitude extent is warned about but kept: 9.25 - 10 = -0.75. It is not wrapped as
    // longitude is, and the corners are not swapped.
    row("north-east south of south-west",
        {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (10, 20)", "TERRAIN-NORTH-EAST-CORNER (9.25, 21)"},
        1, 0, {10, 20, 0}, {-0.75, 1, 0}, true,
        {"TERRAIN-NORTH-EAST-CORNER (9.250000, 21.000000) is located south of\n"
         "TERRAIN-SOUTH-WEST-CORNER (10.000000, 20.000000).\nSo 9.250000 should have been greater than 10.000000"});
    // The order matters, since the lists are compared element by element: the south-west warning
    // comes first.
    row("no corners", {"COORDINATE-SYSTEM LATLONALT"}, 1, 0, zero, zero, true, {kNoSouthWest, kNoNorthEast});
    // The absent corner counts as (0, 0), so the longitude extent is -10 - 0 + 360 = 350.
    row("north-east alone spans from (0, 0)", {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-NORTH-EAST-CORNER (5, -10)"},
        1, 0, zero, {5, 350, 0}, true, {kNoSouthWest});
    // The reverse case does not span to (0, 0): without a north-east corner the dimensions stay
    // zero while the origin is still taken.
    row("south-west alone", {"COORDINATE-SYSTEM LATLONALT", "TERRAIN-SOUTH-WEST-CORNER (5, 6)"}, 1, 0, {5, 6, 0},
        zero, true, {kNoNorthEast});
    row("invalid system stays Cartesian", {"COORDINATE-SYSTEM UTM", "TERRAIN-DIMENSIONS (10, 20)"}, 0, 0, zero,
        {10, 20, 0}, true,
        {"\"COORDINATE-SYSTEM UTM\" in the configuration file is invalid.\n"
         "COORDINATE-SYSTEM should be either \"CARTESIAN\" or \"LATLONALT\""});
    // Here the type has already made the frame geographic, so the south-west corner is read
    // despite the invalid system, and the absent north-east corner passes without a warning.
    row("invalid system keeps a grid's frame",
        {"TERRAIN-DATA-TYPE DTED", "COORDINATE-SYSTEM UTM", "TERRAIN-SOUTH-WEST-CORNER (1, 2)"}, 1, 2, {1, 2, 0},
        zero, true,
        {"\"COORDINATE-SYSTEM UTM\" in the configuration file is invalid.\n"
         "COORDINATE-SYSTEM should be either \"CARTESIAN\" or \"LATLONALT\""});
}

void TestTerrainFeatures::initialize()
{
    QFETCH(QStringList, lines);
    QFETCH(int, system);
    QFETCH(int, dataType);
    QFETCH(QList<double>, origin);
    QFETCH(QList<double>, dimensions);
    QFETCH(bool, boundaryCheck);
    QFETCH(QStringList, warnings);

    // The capture must exist before the record is built, because the warnings are raised inside
    // the constructor of InitializedTerrain.
    LogCapture log;
    InitializedTerrain terrain(lines);
    const TerrainData &data = terrain.data;
    QCOMPARE(data.coordinateSystem, system);
    QCOMPARE(data.terrainDataType, dataType);
    // The extra parentheses keep the commas of the braced list from being taken as separate macro
    // arguments.
    QCOMPARE((QList<double>{data.origin.common.c1, data.origin.common.c2, data.origin.common.c3}), origin);
    QCOMPARE((QList<double>{data.dimensions.common.c1, data.dimensions.common.c2, data.dimensions.common.c3}),
             dimensions);
    QCOMPARE(data.boundaryCheck, boundaryCheck);
    QCOMPARE(log.warnings(), warnings);
    QCOMPARE(log.errors(), QStringList());
}

void TestTerrainFeatures::initializeKeepsFeaturesAndAttachesGrids()
{
    // A record read again starts from a clean frame, but the features and
    // the grid the readers attach are not this step's to drop.
    TerrainData data;
    // These leftovers all differ from what a Cartesian configuration gives, so a field that is not
    // reset shows up below.
    data.coordinateSystem = 1;
    data.terrainDataType = ELEVATION_DTED;
    data.origin.common.c1 = 4;
    data.dimensions.common.c3 = 9;
    data.boundaryCheck = false;
    // The test needs a non-null address it can recognise again, so it borrows that of the record.
    // It is compared as a pointer and must not be used as a real feature set or freed.
    auto *features = reinterpret_cast<TerrainFeatureSet *>(&data);
    data.featureSet = features;
    auto cartesian = StoreBuilder::make({"COORDINATE-SYSTEM CARTESIAN"});
    TERRAIN_Initialize(&data, cartesian.get());
    QCOMPARE(data.coordinateSystem, 0);
    QCOMPARE(data.terrainDataType, 0);
    QCOMPARE(data.origin.common.c1, 0.0);
    QCOMPARE(data.dimensions.common.c3, 0.0);
    QVERIFY(data.boundaryCheck);
    QCOMPARE(data.featureSet, features);
    // The DTED type left in the record does not count: the new configuration names no terrain
    // type, so no grid is attached.
    QVERIFY(!data.elevationData);

    // DEM and DTED without files still get an (empty) table to look up in.
    InitializedTerrain dem({"TERRAIN-DATA-TYPE DEM"});
    QVERIFY(dem.data.elevationData);
    // The cast is unchecked and must follow the configured type: DemFileTable for DEM,
    // DtedFileTable for DTED.
    QCOMPARE(static_cast<const DemFileTable *>(dem.data.elevationData)->count, 0);
    InitializedTerrain dted({"TERRAIN-DATA-TYPE DTED"});
    QVERIFY(dted.data.elevationData);
    QCOMPARE(static_cast<const DtedFileTable *>(dted.data.elevationData)->count, 0);
}

void TestTerrainFeatures::gridRefusalLeavesTheInitialization()
{
    // The loader of the urban terrain reports a reader's refusal and drops
    // the record; nothing after the refusal may be read into it.
    LogCapture log;
    // A bare record is used because TERRAIN_Initialize throws here, and the destructor of
    // InitializedTerrain would not run after a throw in its constructor.
    TerrainData data;
    // The last two lines are probes: read after the refusal, NO would clear boundaryCheck and UTM
    // would log a warning. Both are checked below to show that neither was reached.
    auto store = StoreBuilder::make(inFolder({"TERRAIN-DATA-TYPE DEM", "DEM-FILENAME[0] %DIR%/missing.dem",
                                              "TERRAIN-DATA-BOUNDARY-CHECK NO", "COORDINATE-SYSTEM UTM"}));
    int code = -1;
    QString message;
    try {
        TERRAIN_Initialize(&data, store.get());
    } catch (const SFileIOException &e) {
        code = e.code();
        message = e.message();
    }
    QCOMPARE(code, int(SFileIOException::OutputWindow));
    QCOMPARE(message, QStringLiteral("Cannot open DEM-FILENAME: %1/missing.dem").arg(m_dir.path()));
    // The type is stored before the reader runs, so it survives the refusal. A caller that catches
    // the exception holds a partly filled record.
    QCOMPARE(data.terrainDataType, int(ELEVATION_DEM));
    QVERIFY(data.boundaryCheck);
    // The refusal travels in the exception alone; nothing is logged on the way, so reporting it is
    // up to whoever catches it.
    QVERIFY(log.texts().isEmpty());
    TERRAIN_ReleaseElevationData(&data);
}

void TestTerrainFeatures::featureFiles_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");

    const int none = TerrainFeatureFiles::NoFeatures;
    const int refused = TerrainFeatureFiles::Refused;
    const int read = TerrainFeatureFiles::FeatureFiles;
    // A null array means that no list file is written, while QByteArray("") is empty but not null
    // and produces a file of zero bytes. featureFiles() tells them apart with isNull().
    const QByteArray noList;
    // The path is 6 + 600 + 4 = 610 characters long and is expected back whole, both from a
    // configuration line and from a list file.
    const QString longName = QStringLiteral("/data/") + QString(600, QLatin1Char('n')) + QStringLiteral(".xml");

    QTest::newRow("no source") << QStringList{"TERRAIN-FEATURES-FILENAME a.xml"} << noList << none << QStringList()
                               << QStringList();
    QTest::newRow("shapefiles") << QStringList{"TERRAIN-FEATURES-SOURCE SHAPEFILE", "SHAPEFILE-PATH[0] a.shp"}
                                << noList << int(TerrainFeatureFiles::Shapefiles) << QStringList() << QStringList();
    QTest::newRow("NONE asks for none") << QStringList{"TERRAIN-FEATURES-SOURCE NONE", "TERRAIN-FEATURES-FILENAME a.xml"}
                                        << noList << none << QStringList() << QStringList();
    // Refused and NoFeatures both come with an empty file list; the outcome is what separates a
    // bad configuration from one that asks for nothing.
    QTest::newRow("unknown source") << QStringList{"TERRAIN-FEATURES-SOURCE ROADS", "TERRAIN-FEATURES-FILENAME a.xml"}
                                    << noList << refused << QStringList()
                                    << QStringList{"Unknown TERRAIN-FEATURES-SOURCE\n"};
    QTest::newRow("one unindexed name")
        << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILENAME town.xml"} << noList << read
        << QStringList{"town.xml"} << QStringList();
    // Names come back in index order, not in the order written, and index 2 is absent, so the name
    // at index 3 is not reached.
    QTest::newRow("indexed names up to the first gap")
        << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILENAME[1] b.xml",
                       "TERRAIN-FEATURES-FILENAME[0] a.xml", "TERRAIN-FEATURES-FILENAME[3] d.xml"}
        << noList << read << QStringList{"a.xml", "b.xml"} << QStringList();
    QTest::newRow("no first name") << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILENAME[1] b.xml"}
                                   << noList << none << QStringList() << QStringList();
    QTest::newRow("a name of any length")
        << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILENAME[0] " + longName} << noList << read
        << QStringList{longName} << QStringList();
    // The list file does exist for this row, so the refusal comes from naming both sources and not
    // from a failed open.
    QTest::newRow("list and name both")
        << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILELIST %DIR%/list.txt",
                       "TERRAIN-FEATURES-FILENAME[0] a.xml"}
        << QByteArray("b.xml\n") << refused << QStringList() << QStringList{kBothNamed};
    QTest::newRow("list missing")
        << QStringList{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILELIST %DIR%/absent.txt"} << noList
        << refused << QStringList()
        << QStringList{"Could not open TERRAIN-FEATURES-FILELIST: %DIR%/absent.txt\n"};
    const QStringList listed{"TERRAIN-FEATURES-SOURCE FILE", "TERRAIN-FEATURES-FILELIST %DIR%/list.txt"};
    // Traced by line: the CR is dropped from "a.xml", the backslash in "sub\b.xml" becomes a
    // slash, the empty line stays as an empty name, and the last line counts without a line end.
    // The space in "c d.xml" is kept.
    QTest::newRow("list lines: CR, backslashes, an empty line, no last line end")
        << listed << QByteArray("a.xml\r\nsub\\b.xml\n\nC:\\town\\c d.xml") << read
        << QStringList{"a.xml", "sub/b.xml", "", "C:/town/c d.xml"} << QStringList();
    // One line end makes one empty name and counts as features to read, whereas the zero-byte list
    // in the next row makes no name and gives NoFeatures.
    QTest::newRow("list of one empty line") << listed << QByteArray("\n") << read << QStringList{""}
                                            << QStringList();
    QTest::newRow("empty list") << listed << QByteArray("") << none << QStringList() << QStringList();
    QTest::newRow("list line of any length") << listed << (longName.toLatin1() + "\r\nz.xml\n") << read
                                             << QStringList{longName, "z.xml"} << QStringList();
}

void TestTerrainFeatures::featureFiles()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, list);
    QFETCH(int, outcome);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);

    // The rows share one folder, so a list written for an earlier row has to go before this one
    // starts.
    QFile::remove(m_dir.filePath(QStringLiteral("list.txt")));
    if (!list.isNull()) {
        // The inner scope closes the file, and so flushes it, before TERRAIN_FeatureFiles reads
        // it. It is opened without the Text flag so that CR and LF reach the disk exactly as the
        // row gives them.
        QFile file(m_dir.filePath(QStringLiteral("list.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
    }
    LogCapture log;
    auto store = StoreBuilder::make(inFolder(lines));
    const TerrainFeatureFiles chosen = TERRAIN_FeatureFiles(store.get());
    QCOMPARE(int(chosen.outcome), outcome);
    QCOMPARE(chosen.files, files);
    QCOMPARE(log.warnings(), inFolder(warnings));
    QCOMPARE(log.errors(), QStringList());
}

QTEST_GUILESS_MAIN(TestTerrainFeatures)
#include "tst_terrainfeatures.moc"
