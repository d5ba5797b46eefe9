/*
 * Tests the conversion of ESRI shapefiles into terrain XML, from the configuration lines to the
 * files on disk. Fixtures are built in temporary folders with the shapelib tools, then convert()
 * runs the list driver on a store made from the lines and returns the names of the files written.
 * Results are checked by matching lines of the XML, by comparing with golden files and by reading
 * the XML back into terrain features. Some tests call the steps themselves, in the order
 * initialise, set paths or read parameters, open, read, close. Output that can't go beside its
 * shapefile is looked for under a temporary home folder shared by all tests.
 */
#include "support/Conditions.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "EsriShape/src/esri_shp_main.h"
#include "EsriShape/src/shptoxml_main.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/StoreBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

using Polygon = QList<QPointF>;

// The fixtures are made by the shapelib command-line tools; without them the
// conversion tests cannot run, which CI must not take for a pass.
#define REQUIRE_SHAPE_TOOLS()                                                                                      \
    do {                                                                                                           \
        if (!shapeToolsPresent())                                                                                  \
            KELIO_SKIP_UNLESS_PROMISED("shpcreate, shpadd, dbfcreate and dbfadd are missing (Debian package shapelib)"); \
    } while (false)

// Searches the PATH for the four programs. The fixtures need all of them, so the first one missing
// settles the answer.
bool shapeToolsPresent()
{
    for (const char *tool : {"shpcreate", "shpadd", "dbfcreate", "dbfadd"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    }
    return true;
}

// Runs a program to its end and tells whether it succeeded. waitForFinished() is also false when
// the program never started, so a missing program and one still running after 30 seconds both
// count as failures. The exit status is tested before the exit code, because the code means
// nothing after a crash. The arguments go to the program without a shell, so paths need no
// quoting.
bool runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A DBF table: its columns as dbfcreate takes them ("-n", name, width,
// decimals) and one row of values per polygon.
struct DbfTable
{
    QStringList columns;
    // Values stand in the order of the columns, and row i belongs to polygon i. The converter
    // refuses a table whose row count differs from the number of polygons, which
    // failedConversionLeavesNoFile() uses on purpose.
    QList<QStringList> rows;
};

// Writes base.shp/.shx (and base.dbf when a table is given); returns the
// ".shp" path.
QString makeShapefile(const QString &base, const QList<Polygon> &polygons, const std::optional<DbfTable> &table = {})
{
    // The file must exist before shpadd can append to it. An empty result means that a tool
    // failed, and callers test for that before they use the path.
    if (!runTool(QStringLiteral("shpcreate"), {base, QStringLiteral("polygon")}))
        return {};
    for (const Polygon &polygon : polygons) {
        QStringList arguments{base};
        // shpadd takes x before y, so longitude comes first. The fixed format with six decimals
        // avoids exponents and keeps values such as -74.9945 exact in the text.
        for (const QPointF &p : polygon)
            arguments << QString::number(p.x(), 'f', 6) << QString::number(p.y(), 'f', 6);
        if (!runTool(QStringLiteral("shpadd"), arguments))
            return {};
    }
    // Leaving the table out is a case of its own: with no .dbf file, heights and densities come
    // from the configured defaults.
    if (table) {
        if (!runTool(QStringLiteral("dbfcreate"), QStringList{base} + table->columns))
            return {};
        for (const QStringList &row : table->rows) {
            if (!runTool(QStringLiteral("dbfadd"), QStringList{base} + row))
                return {};
        }
    }
    return base + QStringLiteral(".shp");
}

// A closed square (five vertices) with its south-west corner at (lon, lat).
Polygon square(double lon, double lat, double side = 0.001)
{
    // The corners run counter-clockwise from the south-west, and the last point is built from the
    // same values as the first, so the ring closes exactly. isPrismOf() expects walls and roof in
    // this same order.
    return {{lon, lat}, {lon + side, lat}, {lon + side, lat + side}, {lon, lat + side}, {lon, lat}};
}

// Builds a terrain from its south-west corner and its extent in degrees. c1 is latitude and c2
// longitude, the reverse of the x and y in Polygon. The default area of convert(), (40.0, -75.0,
// 0.01, 0.01), covers latitude 40.00 to 40.01 and longitude -75.00 to -74.99, and the fixtures are
// placed by these limits.
TerrainData terrain(double lat, double lon, double latSpan, double lonSpan)
{
    TerrainData t;
    t.coordinateSystem = 1;
    t.origin.common.c1 = lat;
    t.origin.common.c2 = lon;
    t.dimensions.common.c1 = latSpan;
    t.dimensions.common.c2 = lonSpan;
    return t;
}

// Runs the list driver; the names it returns, freed here.
QStringList convert(const QStringList &lines, const TerrainData &area = terrain(40.0, -75.0, 0.01, 0.01))
{
    auto store = StoreBuilder::make(lines);
    // Starting from zero and null makes the loop and the final free() do nothing if the driver
    // sets neither.
    int count = 0;
    char **names = nullptr;
    EsriShpInitBody(&area, store.get(), &count, &names);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // The name is copied into a QString before its memory is released. Both the names and the
        // array holding them are released with free(), so the driver has to allocate them with
        // malloc() or its relatives.
        out << QFile::decodeName(names[i]);
        std::free(names[i]);
    }
    std::free(names);
    return out;
}

// A file that can't be opened reads as empty, so a test that depends on the file being there has
// to check that separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Heights (from each feature's last roof position) and density attributes,
// in feature order.
void featuresOf(const QByteArray &xml, QList<int> *heights, QStringList *densities)
{
    // Both patterns are anchored at each end and so fix the layout of the XML: one element a line,
    // with id, Name and the optional density in this order. A change to the writer's layout has to
    // be followed here.
    static const QRegularExpression start(QStringLiteral("^<(Building|Foliage) id=\"[^\"]*\" Name=\"[^\"]*\"(?: density=\"([^\"]*)\")?>$"));
    // The altitude has to be a whole number. That passes over the corners of the region, whose
    // lines end in 0.0.
    static const QRegularExpression position(QStringLiteral("^<position>\\S+ \\S+ (-?\\d+)</position>$"));
    // Each position line overwrites this value, so at the closing tag it holds the altitude of the
    // last roof point. The first position of a feature wouldn't do, since walls start at the
    // ground with 0.
    int lastHeight = 0;
    for (const QByteArray &raw : xml.split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (const auto m = start.match(line); m.hasMatch()) {
            // A feature without a density adds nothing, so this list can be shorter than the list
            // of heights and the two can't be indexed together.
            if (!m.captured(2).isEmpty())
                *densities << m.captured(2);
        } else if (const auto p = position.match(line); p.hasMatch()) {
            lastHeight = p.captured(1).toInt();
        } else if (line == QLatin1String("</Building>") || line == QLatin1String("</Foliage>")) {
            *heights << lastHeight;
        }
    }
}

// KELIO_TEST_DATA_DIR has to expand to a quoted string, because the compiler joins it to the text
// that follows.
QString goldenPath(const QString &name)
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/EsriShape/data/") + name;
}

// Whether a feature read back from the converter's XML is the prism of the
// polygon (closed, so its last point repeats the first) at the height: one
// wall a side, from the ground up, then the roof. Points are stored as
// (latitude, longitude, altitude).
bool isPrismOf(const TerrainFeatureObject &feature, const Polygon &polygon, double height, QString *why)
{
    // A closed square has five points and four sides, which makes five faces: four walls and the
    // roof. The count is checked first, so the loops below can't index past the faces.
    const qsizetype sides = polygon.size() - 1;
    if (qsizetype(feature.faces.size()) != sides + 1) {
        *why = QStringLiteral("%1 faces for %2 sides").arg(feature.faces.size()).arg(sides);
        return false;
    }
    // The axes cross over here: c1 is latitude and is compared with y, c2 is longitude and is
    // compared with x. The tolerance of 1e-9 absorbs floating-point rounding, yet a difference in
    // the sixth decimal still fails.
    auto same = [](const Coordinates &c, const QPointF &p, double z) {
        return std::fabs(c.common.c1 - p.y()) < 1e-9 && std::fabs(c.common.c2 - p.x()) < 1e-9
               && std::fabs(c.common.c3 - z) < 1e-9;
    };
    for (qsizetype i = 0; i < sides; ++i) {
        const std::vector<Coordinates> &wall = feature.faces[size_t(i)].vertices;
        const QPointF a = polygon[i], b = polygon[i + 1];
        // A wall goes from a to b on the ground and back from b to a at roof height. For the south
        // side of square(-74.998, 40.002) at height 12 that is (40.002, -74.998, 0), (40.002,
        // -74.997, 0), (40.002, -74.997, 12), (40.002, -74.998, 12).
        if (wall.size() != 4 || !same(wall[0], a, 0) || !same(wall[1], b, 0) || !same(wall[2], b, height)
            || !same(wall[3], a, height)) {
            *why = QStringLiteral("wall %1").arg(i);
            return false;
        }
    }
    // The roof leaves out the repeated closing point, so a square's roof has four points although
    // its polygon has five.
    const std::vector<Coordinates> &roof = feature.faces.back().vertices;
    if (qsizetype(roof.size()) != sides) {
        *why = QStringLiteral("roof of %1 points").arg(roof.size());
        return false;
    }
    for (qsizetype i = 0; i < sides; ++i) {
        if (!same(roof[size_t(i)], polygon[i], height)) {
            *why = QStringLiteral("roof point %1").arg(i);
            return false;
        }
    }
    return true;
}

} // namespace

// Only parameters() runs without the shapelib tools, since it reads configuration lines and opens
// no shapefile. The other tests begin with REQUIRE_SHAPE_TOOLS().
class TestShapefileConverter : public QObject
{
    Q_OBJECT

private slots:
    void parameters_data();
    void parameters();
    void parameterErrors_data();
    void parameterErrors();
    void heights_data();
    void heights();
    void golden();
    void bounds_data();
    void bounds();
    void overwriteAndUserFolder();
    void failedConversionLeavesNoFile();
    void damagedInput_data();
    void damagedInput();

private:
    // One home folder serves the whole run, so files written there by one test are still there for
    // the next. parameterErrors() expects no shapefile-* files in it and therefore has to stay
    // declared before overwriteAndUserFolder(), which makes the converter write there; Qt Test
    // runs the slots in the order of their declaration.
    KelioTest::TemporaryHome m_home;
};

void TestShapefileConverter::parameters_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("instance");
    QTest::addColumn<int>("featureType");
    QTest::addColumn<int>("defaultUnit");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("heightMeters");
    QTest::addColumn<int>("dbfUnit");
    QTest::addColumn<QString>("heightField");
    QTest::addColumn<double>("density");
    QTest::addColumn<QString>("densityField");
    QTest::addColumn<QString>("shpPath");
    QTest::addColumn<QString>("xmlPath");

    // The default height is 35 feet: 35 * 0.3048 = 10.668, cut to 10 whole metres. In the unit
    // columns 0 is feet and 1 metres; in the type column 0 is building and 1 foliage.
    QTest::newRow("defaults") << QStringList{"SHAPEFILE-PATH[0] /maps/town.shp"} << 0 << 0 << 0 << 35 << 10 << 0
                              << "LV" << 0.15 << "DENSITY" << "/maps/town.shp" << "/maps/town.xml";
    // Instance 2 has a path and nothing else, so its other values have to come from instance 0. A
    // coverage of 40 percent turns into a density of 0.40, and 12 metres stay 12 because the unit
    // is already metres.
    const QStringList foliageAtZero{"SHAPEFILE-PATH[0] /maps/a.shp",
                                    "SHAPEFILE-PATH[2] /maps/c.shp",
                                    "SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                                    "SHAPEFILE-DEFAULT-MSMT-UNIT[0] METERS",
                                    "SHAPEFILE-DEFAULT-FOLIAGE-HEIGHT[0] 12",
                                    "SHAPEFILE-DEFAULT-FOLIAGE-COVERAGE-PCT[0] 40",
                                    "SHAPEFILE-DBF-FILE-MSMT-UNIT[0] METERS",
                                    "SHAPEFILE-DBF-FOLIAGE-HEIGHT-TAG-NAME[0] TREEHT",
                                    "SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME[0] DENS"};
    QTest::newRow("instance 2 takes instance 0's values") << foliageAtZero << 2 << 1 << 1 << 12 << 12 << 1
                                                          << "TREEHT" << 0.40 << "DENS" << "/maps/c.shp"
                                                          << "/maps/c.xml";
    // The 20 feet of instance 1 win over the 50 of instance 0: 20 * 0.3048 = 6.096, so 6 metres.
    // The column name of 31 characters is the longest that is accepted; parameterErrors_data() has
    // the refused 32.
    QTest::newRow("an instance's own value wins")
        << QStringList{"SHAPEFILE-PATH[0] a.shp", "SHAPEFILE-PATH[1] b.shp", "SHAPEFILE-DEFAULT-BLDG-HEIGHT[0] 50",
                       "SHAPEFILE-DEFAULT-BLDG-HEIGHT[1] 20", "SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME[1] "
                                                              + QString(31, u'H')}
        << 1 << 0 << 0 << 20 << 6 << 0 << QString(31, u'H') << 0.15 << "DENSITY" << "b.shp" << "b.xml";
    // With both keys present the density of 0.3 counts, and the 40 percent, which would give 0.40,
    // is ignored.
    QTest::newRow("density before coverage percent")
        << QStringList{"SHAPEFILE-PATH[0] a.shp", "SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                       "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY[0] 0.3", "SHAPEFILE-DEFAULT-FOLIAGE-COVERAGE-PCT[0] 40"}
        << 0 << 1 << 0 << 35 << 10 << 0 << "LV" << 0.3 << "DENSITY" << "a.shp" << "a.xml";
    // Backslashes become slashes; a dot in a folder name is no extension.
    QTest::newRow("windows path")
        << QStringList{"SHAPEFILE-PATH[0] C:\\maps\\v1.2\\town"} << 0 << 0 << 0 << 35 << 10 << 0 << "LV" << 0.15
        << "DENSITY" << "C:/maps/v1.2/town" << "C:/maps/v1.2/town.xml";
}

void TestShapefileConverter::parameters()
{
    QFETCH(QStringList, lines);
    QFETCH(int, instance);
    auto store = StoreBuilder::make(lines);
    ShptoxmlData sx;
    ShptoxmlInitData(sx);
    QVERIFY(EsriShpReadParameters(store.get(), sx, instance));
    QCOMPARE(sx.m_fileIndex, instance);
    QTEST(sx.m_featureType, "featureType");
    QTEST(sx.m_defaultUnit, "defaultUnit");
    QTEST(sx.m_defaultHeight, "height");
    QTEST(sx.m_defaultHeightMeters, "heightMeters");
    QTEST(sx.m_dbfUnit, "dbfUnit");
    QTEST(QString::fromLatin1(sx.m_heightFieldName), "heightField");
    // QTEST compares doubles with a relative tolerance, so a density worked out from a percentage
    // needn't match the literal bit for bit.
    QTEST(sx.m_defaultDensity, "density");
    QTEST(QString::fromLatin1(sx.m_densityFieldName), "densityField");
    QTEST(sx.m_shpPath, "shpPath");
    QTEST(sx.m_xmlPath, "xmlPath");

    ShptoxmlData absent;
    // No row has a path for the following instance, so the answer must be false. Unlike the other
    // values, a path isn't taken over from instance 0.
    QVERIFY(!EsriShpReadParameters(store.get(), absent, instance + 1));
}

void TestShapefileConverter::parameterErrors_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    // One character more than the longest column name accepted in parameters_data().
    const QString tag32(32, u'T');
    QTest::newRow("shape type") << QStringList{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] TREE"}
                                << "SHAPEFILE-DEFAULT-SHAPE-TYPE invalid";
    QTest::newRow("default unit") << QStringList{"SHAPEFILE-DEFAULT-MSMT-UNIT[0] YARDS"}
                                  << "SHAPEFILE-DEFAULT-MSMT-UNIT invalid";
    QTest::newRow("building height") << QStringList{"SHAPEFILE-DEFAULT-BLDG-HEIGHT[0] -1"}
                                     << "SHAPEFILE-DEFAULT-BLDG-HEIGHT invalid";
    QTest::newRow("foliage height") << QStringList{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                                                   "SHAPEFILE-DEFAULT-FOLIAGE-HEIGHT[0] -5"}
                                    << "SHAPEFILE-DEFAULT-FOLIAGE-HEIGHT invalid";
    // 100 percent is a density of 1, which is out of range. The message names the density key
    // although the row sets the coverage key, because the percentage is judged as a density.
    QTest::newRow("coverage 100 is density 1") << QStringList{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                                                              "SHAPEFILE-DEFAULT-FOLIAGE-COVERAGE-PCT[0] 100"}
                                               << "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY invalid";
    QTest::newRow("negative density") << QStringList{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                                                     "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY[0] -0.1"}
                                      << "SHAPEFILE-DEFAULT-FOLIAGE-DENSITY invalid";
    // Lower-case feet is refused; unit names have to be in upper case, like the METERS of other
    // rows.
    QTest::newRow("dbf unit") << QStringList{"SHAPEFILE-DBF-FILE-MSMT-UNIT[0] feet"}
                              << "SHAPEFILE-DBF-FILE-MSMT-UNIT invalid";
    QTest::newRow("building column") << QStringList{"SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME[0] " + tag32}
                                     << "SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME too long";
    QTest::newRow("foliage column") << QStringList{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE",
                                                   "SHAPEFILE-DBF-FOLIAGE-HEIGHT-TAG-NAME[0] " + tag32}
                                    << "SHAPEFILE-DBF-FOLIAGE-HEIGHT-TAG-NAME too long";
    // The length of the density column's name is checked even here, where the shape type is left
    // at its default of building.
    QTest::newRow("density column") << QStringList{"SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME[0] " + tag32}
                                    << "SHAPEFILE-DBF-FOLIAGE-DENSITY-TAG-NAME too long";
    // NO-PATH is a mark for the test body, which puts a line without any path in its place. It
    // never reaches the converter.
    QTest::newRow("no path") << QStringList{"NO-PATH"} << "SHAPEFILE-PATH must be specified";
}

void TestShapefileConverter::parameterErrors()
{
    REQUIRE_SHAPE_TOOLS();
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("town")), {square(-74.995, 40.005)});
    QVERIFY(!shp.isEmpty());
    // The folder is known only at run time, so the path line is added here instead of in the
    // table.
    if (lines != QStringList{"NO-PATH"})
        lines.prepend(QStringLiteral("SHAPEFILE-PATH[0] ") + shp);
    else
        lines = QStringList{QStringLiteral("SHAPEFILE-DEFAULT-SHAPE-TYPE[0] BUILDING")};
    try {
        convert(lines);
        QFAIL("no exception");
    } catch (const SFileIOException &e) {
        QCOMPARE(e.message(), QStringLiteral("esri_shp error: ") + message);
        QCOMPARE(e.code(), int(SFileIOException::CorruptFile));
    }
    // A refused parameter must leave output in neither place, beside the shapefile or in the
    // per-user folder. Listing a folder that doesn't exist also gives an empty list, so the second
    // check holds if the folder was never made.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("town.xml"))));
    QCOMPARE(QDir(m_home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1"))
                 .entryList({QStringLiteral("shapefile-*")}, QDir::Files),
             QStringList());
}

void TestShapefileConverter::heights_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("withDbf");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<QStringList>("densities");

    // Each group of four makes one column: LV is ten characters wide without decimals, and DENSITY
    // below has two decimals.
    const QStringList lv{"-n", "LV", "10", "0"};
    const QStringList lvDensity{"-n", "LV", "10", "0", "-n", "DENSITY", "10", "2"};
    const QStringList foliage{"SHAPEFILE-DEFAULT-SHAPE-TYPE[0] FOLIAGE"};
    // The number of rows also sets the number of polygons, so a case without a .dbf still needs
    // one empty row to get its single square.
    QTest::newRow("no dbf: 35 feet gives 10 m") << QStringList() << false << QStringList() << QList<QStringList>{{}}
                                                << QList<int>{10} << QStringList();
    // Feet are cut to whole metres: 100 * 0.3048 = 30.48 gives 30. One foot would be cut to 0 and
    // is raised to 1 instead. A 0 in the table stands for no value and takes the default, 35 feet
    // or 10 metres.
    QTest::newRow("dbf feet: 1 gives 1, 0 the default, 100 gives 30")
        << QStringList() << true << lv << QList<QStringList>{{"1"}, {"0"}, {"100"}} << QList<int>{1, 10, 30}
        << QStringList();
    // The key changes the unit of the table alone. The 7 is used as it is, while the 0 falls back
    // to a default that is still 35 feet, hence 10.
    QTest::newRow("dbf metres") << QStringList{"SHAPEFILE-DBF-FILE-MSMT-UNIT[0] METERS"} << true << lv
                                << QList<QStringList>{{"7"}, {"0"}} << QList<int>{7, 10} << QStringList();
    // The reverse case: the default is in metres while the table is still in feet, so the 0 gives
    // exactly 12.
    QTest::newRow("default in metres") << QStringList{"SHAPEFILE-DEFAULT-MSMT-UNIT[0] METERS",
                                                      "SHAPEFILE-DEFAULT-BLDG-HEIGHT[0] 12"}
                                       << true << lv << QList<QStringList>{{"0"}} << QList<int>{12} << QStringList();
    // HT is read and LV ignored, although LV is the default name. The values tell them apart: 20
    // feet give 6 metres, 99 feet would give 30.
    QTest::newRow("named column") << QStringList{"SHAPEFILE-DBF-BLDG-HEIGHT-TAG-NAME[0] HT"} << true
                                  << QStringList{"-n", "HT", "10", "0", "-n", "LV", "10", "0"}
                                  << QList<QStringList>{{"20", "99"}} << QList<int>{6} << QStringList();
    QTest::newRow("foliage without dbf") << foliage << false << QStringList() << QList<QStringList>{{}}
                                         << QList<int>{10} << QStringList{"0.15"};
    // Height and density fall back independently. The first polygon takes the default height of 10
    // but keeps its own density of 0.5; the second has 3 feet, which is 0.9144 and raised to 1,
    // and takes the default density of 0.15.
    QTest::newRow("foliage dbf density, 0 keeps the default")
        << foliage << true << lvDensity << QList<QStringList>{{"0", "0.5"}, {"3", "0"}} << QList<int>{10, 1}
        << QStringList{"0.50", "0.15"};
    QTest::newRow("coverage percent") << QStringList{foliage.first(), "SHAPEFILE-DEFAULT-FOLIAGE-COVERAGE-PCT[0] 40"}
                                      << false << QStringList() << QList<QStringList>{{}} << QList<int>{10}
                                      << QStringList{"0.40"};
}

void TestShapefileConverter::heights()
{
    REQUIRE_SHAPE_TOOLS();
    QFETCH(QStringList, lines);
    QFETCH(bool, withDbf);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QTemporaryDir dir;
    QList<Polygon> polygons;
    // The squares are 0.001 wide and start 0.002 apart, so they never touch. The largest case has
    // three, ending at longitude -74.994, inside the terrain's edge at -74.99; a square outside
    // would be skipped and its height missing.
    for (int i = 0; i < rows.size(); ++i)
        polygons << square(-74.999 + 0.002 * i, 40.001);
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("area")), polygons,
                                      withDbf ? std::optional<DbfTable>(DbfTable{columns, rows}) : std::nullopt);
    QVERIFY(!shp.isEmpty());
    lines.prepend(QStringLiteral("SHAPEFILE-PATH[0] ") + shp);
    const QStringList names = convert(lines);
    QCOMPARE(names, QStringList{dir.filePath(QStringLiteral("area.xml"))});

    QList<int> heights;
    QStringList densities;
    // Feature order is polygon order, so the heights can be compared with the rows one by one.
    featuresOf(readAll(names.first()), &heights, &densities);
    QTEST(heights, "heights");
    QTEST(densities, "densities");

    // The summary says whether an attribute table was found.
    auto store = StoreBuilder::make(lines);
    ShptoxmlData sx;
    ShptoxmlInitData(sx);
    QVERIFY(EsriShpReadParameters(store.get(), sx, 0));
    ShptoxmlOpenShapefile(sx);
    const QByteArray info = ShptoxmlInfoText(sx);
    // The close comes before the check, because a failing QVERIFY returns at once and would skip
    // it.
    ShptoxmlClose(sx);
    QVERIFY(info.contains(withDbf ? ".dbf file found             = Yes\n" : ".dbf file found             = No\n"));
}

void TestShapefileConverter::golden()
{
    REQUIRE_SHAPE_TOOLS();
    QTemporaryDir dir;
    // Inside: a closed square and a closed triangle. Skipped: a square across
    // the east edge and a polygon of two vertices.
    const QList<Polygon> town{square(-74.998, 40.002),
                              {{-74.995, 40.005}, {-74.994, 40.005}, {-74.9945, 40.006}, {-74.995, 40.005}},
                              square(-74.9905, 40.001),
                              {{-74.997, 40.003}, {-74.996, 40.004}}};
    // The skipped polygons need rows too, since the counts have to match. 40 feet give 12.192, so
    // 12 metres, and 2 feet give 0.6096, raised to 1. The 50 and 60 belong to the polygons left
    // out, so a shift between rows and shapes would show in the heights.
    const DbfTable heights{{"-n", "LV", "10", "0"}, {{"40"}, {"2"}, {"50"}, {"60"}}};
    const QString townShp = makeShapefile(dir.filePath(QStringLiteral("town")), town, heights);
    const DbfTable trees{{"-n", "LV", "10", "0", "-n", "DENSITY", "10", "2"}, {{"20", "0.35"}}};
    const QString treesShp = makeShapefile(dir.filePath(QStringLiteral("trees")), {square(-74.999, 40.008)}, trees);
    const QString copyShp = makeShapefile(dir.filePath(QStringLiteral("copy")), {square(-74.998, 40.002)});
    QVERIFY(!townShp.isEmpty() && !treesShp.isEmpty() && !copyShp.isEmpty());

    // Three shapefiles go through one run, and the names come back in the order of their
    // instances. FOLIAGE is set for instance 1 alone, so instance 2 must come out as a building
    // again, which the check on its id line confirms.
    const QStringList names = convert({"SHAPEFILE-PATH[0] " + townShp, "SHAPEFILE-PATH[1] " + treesShp,
                                       "SHAPEFILE-PATH[2] " + copyShp, "SHAPEFILE-DEFAULT-SHAPE-TYPE[1] FOLIAGE"});
    QCOMPARE(names, (QStringList{dir.filePath("town.xml"), dir.filePath("trees.xml"), dir.filePath("copy.xml")}));
    // The comparison is byte for byte, so any change in how the converter formats its XML needs
    // new golden files.
    QCOMPARE(readAll(names[0]), readAll(goldenPath(QStringLiteral("town.xml"))));
    QCOMPARE(readAll(names[1]), readAll(goldenPath(QStringLiteral("trees.xml"))));
    // The file index leads the ids.
    QVERIFY(readAll(names[2]).contains("\n<Building id=\"2B000\" Name=\"2B000\">\n"));

    // What was written reads back into the prisms of the polygons taken.
    QList<int> writtenHeights;
    QStringList densities;
    // The town is put before the trees, so the three heights follow the order of the prisms below:
    // two buildings, then the foliage.
    featuresOf(readAll(names[0]) + readAll(names[1]), &writtenHeights, &densities);
    // The terrain has the same area as the default of convert(), and its features come from the
    // written files alone.
    TerrainData read = terrain(40.0, -75.0, 0.01, 0.01);
    TerrainFeatureReader::Options options;
    options.coordinateSystem = 1;
    QVERIFY(TerrainFeatureReader::instance().readFiles(read, {names[0], names[1]}, options));
    // Refers to memory owned by read, so set and its features can't be used after
    // TERRAIN_FreeFeatures() below.
    const TerrainFeatureSet &set = *read.featureSet;
    // Two of the four town polygons are left. The counts are checked before the arrays are
    // indexed.
    QCOMPARE(set.buildingCount, 2);
    QCOMPARE(set.foliageCount, 1);
    QCOMPARE(writtenHeights.size(), 3);
    const struct
    {
        const TerrainFeatureObject &feature;
        Polygon polygon;
        int height;
    } prisms[] = {{set.buildings[0], town[0], writtenHeights[0]},
                  {set.buildings[1], town[1], writtenHeights[1]},
                  {set.foliage[0], square(-74.999, 40.008), writtenHeights[2]}};
    for (const auto &prism : prisms) {
        QString why;
        QVERIFY2(isPrismOf(prism.feature, prism.polygon, prism.height, &why),
                 qPrintable(QString::fromLatin1(prism.feature.id) + u' ' + why));
        // prism.height was picked out of the XML text by featuresOf(), while this one is worked
        // out by the reader, so the two ways of reading the file must agree.
        QCOMPARE(TerrainFeatureReader::featureHeight(prism.feature), double(prism.height));
    }
    QCOMPARE(set.foliage[0].density, densities.value(0).toDouble());
    TERRAIN_FreeFeatures(read);
}

void TestShapefileConverter::bounds_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("features");
    QTest::addColumn<QByteArray>("region");

    // The polygon spans longitude -74.5 .. -74.4, latitude 40.1 .. 40.2.
    QTest::newRow("edges touching the terrain's") << 40.1 << -74.5 << 1
                                                 << QByteArray("<position>-74.500000 40.100000 0.0</position>\n"
                                                               "<position>-74.500000 40.200000 0.0</position>\n"
                                                               "<position>-74.400000 40.200000 0.0</position>\n"
                                                               "<position>-74.400000 40.100000 0.0</position>\n");
    // The terrain begins at 40.15 and the polygon at 40.1, so the polygon is left out whole and
    // not clipped. With no feature the region keeps its starting limits, 180 and 90 as minimum and
    // -180 and -90 as maximum: a box turned inside out, which any first point would replace.
    QTest::newRow("across the south edge") << 40.15 << -74.5 << 0
                                           << QByteArray("<position>180.000000 90.000000 0.0</position>\n"
                                                         "<position>180.000000 -90.000000 0.0</position>\n"
                                                         "<position>-180.000000 -90.000000 0.0</position>\n"
                                                         "<position>-180.000000 90.000000 0.0</position>\n");
    // The terrain begins at -74.45, east of the polygon's edge at -74.5. The first corner is
    // enough to recognise the empty region.
    QTest::newRow("across the west edge") << 40.1 << -74.45 << 0 << QByteArray("<position>180.000000 90.000000");
}

void TestShapefileConverter::bounds()
{
    REQUIRE_SHAPE_TOOLS();
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QByteArray, region);
    QTemporaryDir dir;
    // The side of 0.1 equals the terrain's span, so in the first row polygon and terrain cover the
    // same square, and edges that coincide have to count as inside.
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("one")), {square(-74.5, 40.1, 0.1)});
    QVERIFY(!shp.isEmpty());
    // The terrain is 0.1 degrees square from its south-west corner.
    const QStringList names = convert({"SHAPEFILE-PATH[0] " + shp}, terrain(lat, lon, 0.1, 0.1));
    const QByteArray xml = readAll(names.value(0));
    QTEST(int(xml.count("</Building>")), "features");
    const QByteArray expected = QByteArray("<Region id=\"Region0\" CoordinateType=\"geodetic\">\n") + region;
    // The whole XML is printed on failure, since a missing match alone wouldn't show which corner
    // differs.
    QVERIFY2(xml.contains(expected), xml.constData());
}

void TestShapefileConverter::overwriteAndUserFolder()
{
    REQUIRE_SHAPE_TOOLS();
    QTemporaryDir dir;
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("town")), {square(-74.995, 40.005)});
    QVERIFY(!shp.isEmpty());
    const QString beside = dir.filePath(QStringLiteral("town.xml"));
    const QString userFolder = m_home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1/");

    // Nothing there, then an earlier output: written beside, no warning.
    for (const char *height : {"35", "100"}) {
        // A capture for each round keeps a warning from one round out of the check of the other.
        LogCapture log;
        QCOMPARE(convert({"SHAPEFILE-PATH[0] " + shp, QStringLiteral("SHAPEFILE-DEFAULT-BLDG-HEIGHT[0] ") + height}),
                 QStringList{beside});
        QCOMPARE(log.texts(), QStringList());
    }
    // The 30 proves that the second round replaced the file, because the 35 feet of the first give
    // 10.
    QVERIFY(readAll(beside).contains(" 30</position>")); // 100 feet

    // A file of the user's stays; the features go to the per-user folder,
    // and the warning names both.
    {
        // The inner scope closes the file, so its text is on disk before the conversion looks at
        // it. It begins with an ordinary XML declaration, which must not be enough for the
        // converter to take the file for its own.
        QFile user(beside);
        QVERIFY(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
        user.write("<?xml version=\"1.0\"?>\n<Site Name=\"mine\">\n");
    }
    LogCapture log;
    const QStringList names = convert({"SHAPEFILE-PATH[0] " + shp});
    QCOMPARE(readAll(beside), QByteArray("<?xml version=\"1.0\"?>\n<Site Name=\"mine\">\n"));
    QCOMPARE(names.size(), 1);
    QVERIFY2(names.first().startsWith(userFolder), qPrintable(names.first()));
    // The file in the per-user folder has to be recognisable as the converter's output as well.
    QVERIFY(ShptoxmlIsOwnOutput(names.first()));
    QCOMPARE(log.texts().size(), 1);
    QVERIFY(log.texts().first().contains(beside) && log.texts().first().contains(names.first()));
    // Another shapefile of the same name elsewhere gets a file of its own.
    QVERIFY(ShptoxmlUserOutputName(shp) != ShptoxmlUserOutputName(QStringLiteral("/elsewhere/town.shp")));

    // A place that cannot be written: a link into a missing folder (which
    // stops root too), and a read-only folder.
    QTemporaryDir linked;
    const QString linkedShp = makeShapefile(linked.filePath(QStringLiteral("roads")), {square(-74.995, 40.005)});
    // QFile::exists() follows links and reports false for this one, so the place looks free
    // although nothing can be written there.
    QVERIFY(QFile::link(linked.filePath(QStringLiteral("missing/roads.xml")),
                        linked.filePath(QStringLiteral("roads.xml"))));
    QVERIFY(convert({"SHAPEFILE-PATH[0] " + linkedShp}).first().startsWith(userFolder));
    // Root may write into a read-only folder, so for root the output would land beside the
    // shapefile and the checks below would fail.
    if (::geteuid() != 0) {
        QTemporaryDir locked;
        const QString lockedShp = makeShapefile(locked.filePath(QStringLiteral("parks")), {square(-74.995, 40.005)});
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
        const QStringList out = convert({"SHAPEFILE-PATH[0] " + lockedShp});
        // Write permission is restored before the checks. A failing QVERIFY returns at once, and
        // QTemporaryDir couldn't delete the files in a folder that is still read-only.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(out.first().startsWith(userFolder));
        QVERIFY(!QFile::exists(locked.filePath(QStringLiteral("parks.xml"))));
    }
}

void TestShapefileConverter::failedConversionLeavesNoFile()
{
    REQUIRE_SHAPE_TOOLS();
    QTemporaryDir dir;
    // One row for two polygons, which makes the counts disagree.
    const DbfTable oneRow{{"-n", "LV", "10", "0"}, {{"40"}}};
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("town")),
                                      {square(-74.995, 40.005), square(-74.993, 40.005)}, oneRow);
    QVERIFY(!shp.isEmpty());
    const QString beside = dir.filePath(QStringLiteral("town.xml"));
    // Gives the message of the failure, or an empty string when the conversion succeeds.
    // Exceptions of other types pass through and fail the test.
    const auto failure = [&](const QStringList &lines) -> QString {
        try {
            convert(lines);
        } catch (const SFileIOException &e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(failure({"SHAPEFILE-PATH[0] " + shp}), QStringLiteral("Shape count doesn't match between .shp and .dbf files"));
    QCOMPARE(failure({"SHAPEFILE-PATH[0] " + dir.filePath("none.shp")}),
             QStringLiteral("Unable to open shapefile (.shp and .shx)"));
    QVERIFY(!QFile::exists(beside));

    // A writing pass that fails at its end leaves neither the file nor a
    // temporary beside the shapefile, and an earlier output stays whole.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("town.dbf"))));
    // Without the .dbf there are no counts to disagree, so this run succeeds and gives the earlier
    // output that the failing pass must not touch.
    convert({"SHAPEFILE-PATH[0] " + shp});
    const QByteArray earlier = readAll(beside);
    QVERIFY(!earlier.isEmpty());
    ShptoxmlData sx;
    // The steps are called one by one because the count has to be changed between the two passes,
    // which convert() gives no chance to do.
    ShptoxmlInitData(sx);
    ShptoxmlSetPaths(sx, shp);
    ShptoxmlOpenShapefile(sx);
    ShptoxmlReadShapefileInfo(sx);
    ShptoxmlReadShapefile(sx, 0);
    // The shapefile holds two polygons, so the writing pass finds at its end that its number
    // differs from the 3 set here and throws.
    sx.m_featureCount = 3;
    try {
        ShptoxmlReadShapefile(sx, 1);
        QFAIL("no exception");
    } catch (const SFileIOException &e) {
        QCOMPARE(e.message(), QStringLiteral("Wrong number of features"));
    }
    // The folder is examined after the close, so any temporary file has to be gone by then.
    ShptoxmlClose(sx);
    QCOMPARE(readAll(beside), earlier);
    // QDir::Hidden also brings up temporary files whose names start with a dot. The list comes
    // sorted by name, so it can be compared as a whole.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"town.shp", "town.shx", "town.xml"}));
}

void TestShapefileConverter::damagedInput_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("truncateTo");
    QTest::addColumn<QString>("message");

    // Offsets into the fixture: the first index entry at 100 of the ".shx";
    // the first record's part and point counts at 144 and 148 of the ".shp".
    QTest::newRow("shp file code") << ".shp" << 3 << QByteArray("\x00", 1) << -1 << "Damaged shapefile header";
    // The length is passed to QByteArray explicitly, because the constructor would otherwise stop
    // at the first zero byte.
    QTest::newRow("index longer than its file") << ".shx" << 24 << QByteArray("\x00\x10\x00\x00", 4) << -1
                                                << "Damaged shapefile header";
    // Index entries are big-endian while the counts inside a shape record are little-endian. The
    // bytes here and those of the point count row are therefore in opposite order, yet both stand
    // for 0x10000000, far beyond these small files.
    QTest::newRow("record offset past the end") << ".shx" << 100 << QByteArray("\x10\x00\x00\x00", 4) << -1
                                                << "Damaged shape record 0";
    QTest::newRow("point count past the record") << ".shp" << 148 << QByteArray("\x00\x00\x00\x10", 4) << -1
                                                 << "Damaged shape record 0";
    QTest::newRow("negative part count") << ".shp" << 144 << QByteArray("\xff\xff\xff\xff", 4) << -1
                                         << "Damaged shape record 0";
    // The only part is made to start at point 9, but the square has five points, numbered 0 to 4.
    QTest::newRow("part start past the points") << ".shp" << 152 << QByteArray("\x09\x00\x00\x00", 4) << -1
                                                << "Damaged shape record 0";
    // Offset and bytes aren't used here. Cutting at 150 ends the file in the middle of the first
    // record's point count, which begins at 148.
    QTest::newRow("truncated shp") << ".shp" << 0 << QByteArray() << 150 << "Damaged shape record";
    // The header now claims 0x00100000 records, little-endian, where the table has two.
    QTest::newRow("dbf records past the end") << ".dbf" << 4 << QByteArray("\x00\x00\x10\x00", 4) << -1
                                              << "Damaged .dbf file header";
    // 0xc8 makes the LV field 200 characters wide, although it was created with 10.
    QTest::newRow("dbf field wider than its record") << ".dbf" << 48 << QByteArray("\xc8", 1) << -1
                                                     << "Damaged .dbf file header";
}

void TestShapefileConverter::damagedInput()
{
    REQUIRE_SHAPE_TOOLS();
    QFETCH(QString, extension);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, truncateTo);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const DbfTable table{{"-n", "LV", "10", "0"}, {{"40"}, {"20"}}};
    const QString shp = makeShapefile(dir.filePath(QStringLiteral("bad")),
                                      {square(-74.995, 40.005), square(-74.993, 40.005)}, table);
    QVERIFY(!shp.isEmpty());
    QFile file(dir.filePath(QStringLiteral("bad") + extension));
    // ReadWrite keeps the contents, so the write below replaces a few bytes in place and the file
    // keeps its size.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // A row either cuts the file or overwrites bytes in it; -1 selects overwriting.
    if (truncateTo >= 0) {
        QVERIFY(file.resize(truncateTo));
    } else {
        QVERIFY(file.seek(offset));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Closing flushes the changed bytes, so the converter reads the damaged file and not the old
    // one.
    file.close();
    try {
        convert({"SHAPEFILE-PATH[0] " + shp});
        QFAIL("no exception");
    } catch (const SFileIOException &e) {
        // Only the start is compared, so a row may leave out the end of a message, as the
        // truncated case does with the record number.
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad.xml"))));
}

QTEST_GUILESS_MAIN(TestShapefileConverter)
#include "tst_shapefileconverter.moc"
