// The urban terrain resource: where its features come from (key texts,
// shapefiles, the configuration) and what a failed load says; the ground
// boundary warning; placing the features on the ground; trees; the display
// lists, the translucent look under a selection, and what destruction lets
// go of; the stations handed to pedestrian placement.
#include "../SGLScope.h"
#include "Visualizer/STerrainFileWriters.h"
#include "STerrainTestLog.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SEnvironmentResources.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Terrain/SUrbanTerrainResource.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <shapefil.h>

#include <cmath>
#include <memory>

using namespace TerrainFiles;

namespace {

// Compared as the whole text of a box in keyTexts, but as part of a log line in
// boxesWaitAndBatchLogs, so a change to the resource's wording has to be made here too.
const QString kNotValid = QStringLiteral("Terrain file is not in a valid format");
// Counted with count(), which matches only log lines equal to this text in full. A prefix or
// suffix added to the message would turn every count into 0.
const QString kOutside = QStringLiteral("Urban terrain does not lie inside the ground boundary.");

// The three fields carry x, y and height in the Cartesian tests, and latitude, longitude and
// height in the geographic ones. Nothing here converts between the two; the scenario's settings
// decide how they are read.
Coordinates urbanTestPoint(double x, double y, double z)
{
    Coordinates c;
    c.common.c1 = x;
    c.common.c2 = y;
    c.common.c3 = z;
    return c;
}

// The order of the vertices is kept as given and decides which way the face looks, which
// urbanTestFoliage relies on.
TerrainFeatureFace urbanTestFace(std::initializer_list<Coordinates> vertices)
{
    TerrainFeatureFace face;
    face.vertices = vertices;
    return face;
}

// A 10 x 10 block, 30 high, standing at (x, y): four walls and a roof.
TerrainFeatureObject urbanTestBlock(double x, double y)
{
    TerrainFeatureObject b;
    const double h = 30;
    const Coordinates c[4] = {urbanTestPoint(x, y, 0), urbanTestPoint(x + 10, y, 0), urbanTestPoint(x + 10, y + 10, 0),
                              urbanTestPoint(x, y + 10, 0)};
    // Walls become faces 0 to 3, one for each side of the square. The index of the second corner
    // wraps, so wall 3 runs from corner 3 back to corner 0 and closes the block.
    for (int k = 0; k < 4; ++k) {
        const Coordinates &a = c[k];
        const Coordinates &e = c[(k + 1) % 4];
        b.faces.push_back(urbanTestFace({a, e, urbanTestPoint(e.common.c1, e.common.c2, h),
                                         urbanTestPoint(a.common.c1, a.common.c2, h)}));
    }
    // The roof has to stay the last face: geographicHeightsAndWidths reads it as faces[4] to check
    // a height of 30.
    b.faces.push_back(urbanTestFace({urbanTestPoint(x, y, h), urbanTestPoint(x + 10, y, h),
                                     urbanTestPoint(x + 10, y + 10, h), urbanTestPoint(x, y + 10, h)}));
    return b;
}

// A flat 40 x 20 face at height 5. With corners (0, 0), (0, 20), (40, 20) the normal's z is 40 *
// 20 - 20 * 0 = 800, so it looks up; the other order gives 20 * 0 - 20 * 40 = -800 and looks down.
// The rectangle is also the range trees() allows for the places.
TerrainFeatureObject urbanTestFoliage(double density, bool upward = true)
{
    TerrainFeatureObject f;
    f.density = density;
    // Counter-clockwise seen from above is upward under planeNormal's
    // (p2 - p0) x (p1 - p0): so the upward face runs clockwise.
    if (upward)
        f.faces.push_back(urbanTestFace({urbanTestPoint(0, 0, 5), urbanTestPoint(0, 20, 5),
                                         urbanTestPoint(40, 20, 5), urbanTestPoint(40, 0, 5)}));
    else
        f.faces.push_back(urbanTestFace({urbanTestPoint(0, 0, 5), urbanTestPoint(40, 0, 5),
                                         urbanTestPoint(40, 20, 5), urbanTestPoint(0, 20, 5)}));
    return f;
}

// The representative point is the middle of the rectangle. It is set apart from the vertices
// because groundAlignment checks that it stays put while they move.
TerrainAreaFeature urbanTestArea(double x0, double y0, double x1, double y1, double z = 0)
{
    TerrainAreaFeature a;
    a.vertices = {urbanTestPoint(x0, y0, z), urbanTestPoint(x1, y0, z), urbanTestPoint(x1, y1, z),
                  urbanTestPoint(x0, y1, z)};
    a.representative = urbanTestPoint((x0 + x1) / 2, (y0 + y1) / 2, z);
    return a;
}

// Counts the draws of the tree model and whether they came in a batch.
class UrbanTestTreeModel : public S3DResource
{
public:
    // Kind 7 is the one drawing() registers this class for, so the manager builds it where it
    // would otherwise build a tree model. The count of live objects lets the test see that
    // destroying the terrain also lets go of the model.
    UrbanTestTreeModel(int s, int i, const QString &t) : S3DResource(s, i, t)
    {
        setKind(7);
        ++alive;
    }
    ~UrbanTestTreeModel() override { --alive; }
    void draw(int, double) override
    {
        ++draws;
        // Once a single draw comes outside a batch the flag stays false, so one look at the end
        // covers all draws. It must be set back to true before a new series.
        batched &= S3DResourceManager::instance()->batchDraw();
    }
    void setAttribute(const QString &) override {}
    // The counters are static because the resource manager creates the objects through a factory,
    // and the test never holds a pointer to one.
    static inline int alive = 0;
    static inline int draws = 0;
    static inline bool batched = true;
};

// A terrain that answers only the text ground query, as stand-ins do.
class UrbanTestTextGround : public S3DResource
{
public:
    // Takes kind 2, the kind of the real terrain, so a ground query to the cache reaches it. It
    // overrides only the text answer.
    UrbanTestTextGround(int s, int i, const QString &t) : S3DResource(s, i, t) { setKind(2); }
    void draw(int, double) override {}
    void setAttribute(const QString &) override {}
    QString groundAnswer(const SVector3 &p) const override
    {
        // Six numbers: the ground point, then the normal. A query at (3, 4) answers "3 4 7 0 0 1",
        // a level ground at height 7, which is the value groundQueries expects.
        return QStringLiteral("%1 %2 7 0 0 1").arg(p.x).arg(p.y);
    }
};

} // namespace

// Each test function, and each data row, gets a scenario of its own from init() and loses it in
// cleanup(), while the home, the folder of written files and the box recorder last for the whole
// run. Most tests write a small town, build an SUrbanTerrainResource from a key text and then look
// at its terrainData, the boxes, the log or the pixels. The warning flag, the factories by kind
// and the environment are shared by the whole process, so a test that changes one puts it back or
// resets it first.
class TestUrbanTerrain : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Shared by all tests: a file written under a name used before replaces the earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the boxes raised since the last clear(), in order, so tests can compare both their
    // number and their texts.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Valid only between init() and cleanup(), which sets it back to null after closing
    // everything.
    S3DVisualizerScenario *m_scenario = nullptr;

    QString write(const QString &name, const QByteArray &bytes)
    {
        // A failed write ends the whole run through qFatal, as QVERIFY returns without a value and
        // so cannot be used in a function that returns a path.
        const QString path = m_dir->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A Cartesian town: a Region at (rx, ry), one building, a park, a
    // station and one street between two intersections.
    QString town(const QString &name, double rx = 0, double ry = 0)
    {
        // QByteArray::number writes a decimal point whatever the locale, so the XML stays the
        // same. boundaryWarningOncePerDraw passes -90000 for both values to place the town far
        // outside the ground.
        const QByteArray region = QByteArray::number(rx) + ' ' + QByteArray::number(ry);
        QByteArray xml = "<?xml version=\"1.0\"?>\n"
                         "<Site id=\"Site0\" ReferencePoint=\"0 0 0\" CoordinateType=\"cartesian\">\n"
                         "<Region id=\"R0\" CoordinateType=\"cartesian\"><position>"
                         + region + " 0</position></Region>\n"
                                    "<Building id=\"B0\" Name=\"B0\">\n";
        // One string per face, corners parted by '|': four walls of the 10 x 10 x 30 building,
        // then the roof.
        const char *faces[] = {"0 0 0|10 0 0|10 0 30|0 0 30", "10 0 0|10 10 0|10 10 30|10 0 30",
                               "10 10 0|0 10 0|0 10 30|10 10 30", "0 10 0|0 0 0|0 0 30|0 10 30",
                               "0 0 30|10 0 30|10 10 30|0 10 30"};
        int f = 0;
        for (const char *face : faces) {
            xml += "<face id=\"F" + QByteArray::number(f++) + "\">";
            for (const QByteArray &p : QByteArray(face).split('|'))
                xml += "<position>" + p + "</position>";
            xml += "</face>\n";
        }
        // The station's representative point, 45 5, is what stationsReachPedestrianPlacement
        // expects back as a position. Both intersections name the street and the street names both
        // of them, so the references hold in either direction.
        xml += "</Building>\n"
               "<Park id=\"P0\"><position>20 0 0</position><position>30 0 0</position><position>30 10 0</position>"
               "<position>20 10 0</position><representative>25 5 0</representative></Park>\n"
               "<Station id=\"S0\"><position>40 0 0</position><position>50 0 0</position><position>50 10 0</position>"
               "<position>40 10 0</position><representative>45 5 0</representative></Station>\n"
               "<Intersection id=\"I0\"><location>0 20 0</location><objects><reference>St0</reference></objects>"
               "</Intersection>\n"
               "<Intersection id=\"I1\"><location>50 20 0</location><objects><reference>St0</reference></objects>"
               "</Intersection>\n"
               "<Street_Segment id=\"St0\" Name=\"Main\"><firstNode objectRef=\"I0\">0 20 0</firstNode>"
               "<lastNode objectRef=\"I1\">50 20 0</lastNode><width>8</width></Street_Segment>\n"
               "</Site>\n";
        return write(name, xml);
    }

    // A polygon shapefile of one square block (with a DBF height column).
    QString block(const QString &base)
    {
        // Shapelib takes the path as 8-bit text, hence encodeName. The base name has no extension:
        // the library writes the .shp, .shx and .dbf files beside each other under it.
        const QByteArray path = QFile::encodeName(m_dir->filePath(base));
        SHPHandle shp = SHPCreate(path.constData(), SHPT_POLYGON);
        // x is longitude and y latitude. Five points make four corners, the first repeated to
        // close the ring, and they run clockwise as the format wants for an outer ring. The block
        // lies within the bounds that latLonScenario() sets, 40 to 40.01 and -75 to -74.99.
        const double xs[5] = {-74.998, -74.998, -74.997, -74.997, -74.998};
        const double ys[5] = {40.002, 40.003, 40.003, 40.002, 40.002};
        SHPObject *o = SHPCreateSimpleObject(SHPT_POLYGON, 5, xs, ys, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        // Both files must be closed before anything reads them, since Shapelib brings their
        // headers up to date on closing.
        SHPClose(shp);
        DBFHandle dbf = DBFCreate(path.constData());
        // LV is the column named at the end of the shapefile keys in keyTexts_data. Shapes and
        // records are paired by position, so record 0 with the value 20 belongs to the one
        // polygon.
        DBFAddField(dbf, "LV", FTInteger, 6, 0);
        DBFWriteIntegerAttribute(dbf, 0, 0, 20);
        DBFClose(dbf);
        return m_dir->filePath(base + QStringLiteral(".shp"));
    }

    void latLonScenario()
    {
        // Switches the scenario to geographic coordinates, with latitude in element 0 of each
        // corner and longitude in element 1. The bounds are updated last, once both corners are in
        // place, and the call has to come before a resource is loaded or a ground frame taken.
        SConfigGlobal *global = m_scenario->configGlobal();
        global->settings()->coordinateSystem = 1;
        global->settings()->southWestCorner[0] = 40;
        global->settings()->southWestCorner[1] = -75;
        global->settings()->northEastCorner[0] = 40.01;
        global->settings()->northEastCorner[1] = -74.99;
        global->updateTerrainBounds();
    }

    // A draw of any urban terrain starts a new warning interval: what an
    // earlier test's terrain said no longer hides a warning.
    void openWarningInterval()
    {
        // Drawing needs a current context. Without one the draw is left out and the warning flag
        // stays as it was.
        GLScope gl;
        if (!gl.start())
            return;
        SUrbanTerrainResource any(0, 0, town(QStringLiteral("interval.xml")) + QStringLiteral("\t0"));
        // The draw comes after the load, so it also clears a warning that this very load might
        // have given.
        any.draw(2, 0);
    }

    // Creates the scene at the first call and returns the same one afterwards. Its id is what
    // resources are requested and released under.
    S3DScene *rootScene()
    {
        if (!m_scenario->rootHierarchy()->scene())
            m_scenario->rootHierarchy()->createScene();
        return m_scenario->rootHierarchy()->scene();
    }

private slots:
    void initTestCase()
    {
        // Set before the temporary home and the application instance are made, so that whatever
        // they look up already finds the staged folder.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
        // A value inherited from the shell would scale the geographic heights and upset the
        // numbers expected below.
        qunsetenv("VRK_ALTITUDE_MULTIPLIER");
    }

    void init()
    {
        m_scenario = KelioTest::openScenario();
        QVERIFY(m_scenario);
        // Cleared after the scenario is open, so a box raised by the opening is not counted
        // against the test.
        m_boxes->clear();
    }

    void cleanup()
    {
        KelioTest::closeAll();
        m_scenario = nullptr;
        // Done here and not at the end of altitudeMultiplier(), because a failed comparison
        // returns early and would leave the value set for the next row.
        qunsetenv("VRK_ALTITUDE_MULTIPLIER");
    }

    // Every source of the key text, and what each failure says: a box
    // unless the file is optional, and what the reader or converter logged.
    void keyTexts_data()
    {
        // A key is a file name and, after a tab, a source: 0 reads a feature file, 1 converts a
        // shapefile, whose further fields follow. A key without a source leaves the features to
        // the scenario's configuration.
        QTest::addColumn<QString>("key"); // %DIR% is the temporary folder
        QTest::addColumn<QString>("config"); // the scenario's file, when not empty
        QTest::addColumn<int>("buildings"); // -1: the load fails
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("logged"); // part of a log line, when not empty

        QTest::newRow("feature file") << "%DIR%/town.xml\t0" << QString() << 1 << QStringList() << QString();
        // Only the separator before the file name is a backslash; the load has to find the same
        // file as in the row above.
        QTest::newRow("backslash path") << "%DIR%\\town.xml\t0" << QString() << 1 << QStringList() << QString();
        QTest::newRow("missing feature file")
            << "%DIR%/none.xml\t0" << QString() << -1 << QStringList{kNotValid}
            << "Terrain Feature file missing";
        // The space before the marker is deliberate: the marker must be recognised all the same.
        // The load fails, but with neither a box nor a log line.
        QTest::newRow("optional feature file") << " [Optional] \t0" << QString() << -1 << QStringList() << QString();
        QTest::newRow("source 2") << "%DIR%/town.xml\t2" << QString() << -1 << QStringList{kNotValid} << QString();
        QTest::newRow("source not a number")
            << "%DIR%/town.xml\tx" << QString() << -1 << QStringList{kNotValid} << QString();
        QTest::newRow("shapefile") << "%DIR%/block.shp\t1\tBUILDING\tFEET\t35\tMETERS\tLV" << QString() << 1
                                   << QStringList() << QString();
        // The same key as the row above; nothing but the row's name sets it apart and brings in
        // the comma locale.
        QTest::newRow("shapefile, comma locale") << "%DIR%/block.shp\t1\tBUILDING\tFEET\t35\tMETERS\tLV" << QString()
                                                 << 1 << QStringList() << QString();
        QTest::newRow("shapefile with the converter's defaults")
            << "%DIR%/block.shp\t1" << QString() << 1 << QStringList() << QString();
        QTest::newRow("missing shapefile")
            << "%DIR%/none.shp\t1\tBUILDING\tFEET\t35\tMETERS\tLV" << QString() << -1 << QStringList{kNotValid}
            << "Unable to open shapefile";
        QTest::newRow("configuration") << "%DIR%/town.xml"
                                       << "TERRAIN-FEATURES-SOURCE FILE\nTERRAIN-FEATURES-FILENAME %DIR%/town.xml\n"
                                       << 1 << QStringList() << QString();
        // An existing file with a configuration that names no features is a valid load: no box,
        // and no feature set either.
        QTest::newRow("configuration without features") << "%DIR%/town.xml" << "COORDINATE-SYSTEM CARTESIAN\n" << 0
                                                        << QStringList() << QString();
        // Two boxes in this order: first the one for the file that cannot be opened, then the
        // general one for the failed load.
        QTest::newRow("configuration, file missing")
            << "%DIR%/absent.xml" << "COORDINATE-SYSTEM CARTESIAN\n" << -1
            << QStringList{QStringLiteral("Cannot open file: %DIR%/absent.xml"), kNotValid} << QString();
    }

    void keyTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, config);
        QFETCH(int, buildings);
        QFETCH(QStringList, boxes);
        QFETCH(QString, logged);
        // Geographic, so that the shapefile's polygons fall in the terrain.
        latLonScenario();
        town(QStringLiteral("town.xml"));
        block(QStringLiteral("block"));
        const QString dir = m_dir->path();
        key.replace(QLatin1String("%DIR%"), dir);
        // The resource loads in its constructor, so the scenario must already point to the
        // configuration by then.
        if (!config.isEmpty())
            m_scenario->setFileName(
                write(QStringLiteral("urban.config"), config.replace(QLatin1String("%DIR%"), dir).toUtf8()));
        // Taken right before the load, so that only what the load logs is looked at.
        const qsizetype mark = terrainLogSize();

        // In the marked row the load runs with a comma as the decimal sign, where C functions such
        // as strtod stop at the point and read "40.002" as 40. The locale stays in force until it
        // is reset below.
        KELIO_COMMA_LOCALE_IF(locale, KelioTest::commaLocaleRow());
        SUrbanTerrainResource r(0, 0, key);

        QCOMPARE(r.isValid(), buildings >= 0);
        QStringList shown;
        // The warning box shows its text as rich text.
        for (const KelioTest::ShownBox &box : m_boxes->boxes())
            shown << QString(box.text).remove(QLatin1String("<html>")).remove(QLatin1String("</html>"));
        for (QString &b : boxes)
            b.replace(QLatin1String("%DIR%"), dir);
        // Compares number, order and text at once, so an extra box fails the row just as a missing
        // one does.
        QCOMPARE(shown, boxes);
        if (!boxes.isEmpty() && boxes.first().startsWith(QLatin1String("Cannot open")))
            QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Error"));
        // Joined into one text so that the expected part may stand on any of the lines.
        const QString log = terrainLogSince(mark).join(QLatin1Char('\n'));
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log));
        if (key.trimmed().startsWith(QLatin1String("[Optional]")))
            QVERIFY2(log.isEmpty(), qPrintable(log));
        // A failed load leaves terrainData null, so nothing further can be looked at.
        if (buildings < 0) {
            QVERIFY(!r.terrainData);
            return;
        }
        QCOMPARE(r.kind(), 16);
        QVERIFY(r.terrainData);
        // Here the load is valid but featureSet is null; going on would read through it.
        if (buildings == 0) {
            QVERIFY(!r.terrainData->featureSet);
            return;
        }
        QVERIFY(r.terrainData->featureSet);
        QCOMPARE(r.terrainData->featureSet->buildingCount, buildings);
        if (locale) {
            // Read again under the C locale: the same buildings, to the bit.
            locale.reset();
            SUrbanTerrainResource plain(0, 0, key);
            QVERIFY(plain.terrainData && plain.terrainData->featureSet);
            // Lays out each building's height and then its coordinates in reading order, so a
            // single list comparison covers heights, vertex counts and positions.
            const auto vertices = [](const TerrainFeatureSet &set) {
                QList<double> out;
                for (const TerrainFeatureObject &building : set.buildings) {
                    out << building.height;
                    for (const TerrainFeatureFace &face : building.faces)
                        for (const Coordinates &v : face.vertices)
                            out << v.common.c1 << v.common.c2 << v.common.c3;
                }
                return out;
            };
            const QList<double> read = vertices(*r.terrainData->featureSet);
            // Two empty lists would be equal too. More than one value means that at least one
            // vertex or a second height was read.
            QVERIFY(read.size() > 1);
            QCOMPARE(read, vertices(*plain.terrainData->featureSet));
        }
    }

    // No box is run from inside a paint (a context is current): it follows
    // once the paint has returned. A batch run writes both to the log.
    void boxesWaitAndBatchLogs()
    {
        // The file is never written and the key has no source, so this is the failure with two
        // boxes from the row "configuration, file missing".
        const QString missing = m_dir->filePath(QStringLiteral("gone.xml"));
        {
            GLScope gl;
            if (!gl.start())
                KELIO_SKIP_WITHOUT_GL();
            // The resource is gone at the end of this block, before the boxes appear, so a waiting
            // box must not depend on the object that raised it.
            SUrbanTerrainResource r(0, 0, missing);
            QVERIFY(!r.isValid());
            QCOMPARE(m_boxes->boxes().size(), 0);
        }
        // The boxes come from the event loop, so the comparison is repeated while events run until
        // both have arrived.
        QTRY_COMPARE(m_boxes->boxes().size(), 2);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Error"));

        m_boxes->clear();
        S3DGui *gui = SVisualizerApp::instance()->gui();
        QVERIFY(gui);
        gui->setBatchMode(true);
        const qsizetype mark = terrainLogSize();
        SUrbanTerrainResource batch(0, 0, missing);
        // The batch mode belongs to the application and not to this test, so it is switched off
        // before any comparison can return early.
        gui->setBatchMode(false);
        QCOMPARE(m_boxes->boxes().size(), 0);
        // The filter keeps lines that contain the text, so a prefix in the log does no harm;
        // exactly one line is expected for each message.
        QCOMPARE(terrainLogSince(mark).filter(QStringLiteral("Cannot open file: ") + missing).size(), 1);
        QCOMPARE(terrainLogSince(mark).filter(kNotValid).size(), 1);
    }

    // The shipped town in each of its forms, read from a copy (a shapefile
    // is converted beside itself) with the samples' folder as the working
    // one, as their configurations name files relative to it.
    void shippedSamples_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("geographic");
        QTest::newRow("geodetic feature file") << "town-geodetic.xml\t0" << QString() << true;
        QTest::newRow("Cartesian feature file") << "town-cartesian.xml\t0" << QString() << false;
        QTest::newRow("shapefile") << "shape-buildings.shp\t1\tBUILDING\tMETERS\t10\tMETERS\tHEIGHT" << QString()
                                   << true;
        QTest::newRow("configuration over a DEM") << "town-geodetic.xml" << "urban-xml.config" << true;
        QTest::newRow("configuration, shapefiles") << "shape-buildings.shp" << "urban-shapefile.config" << true;
    }

    void shippedSamples()
    {
        QFETCH(QString, key);
        QFETCH(QString, config);
        QFETCH(bool, geographic);
        const QDir from(KelioTest::stageDir() + QStringLiteral("/scenarios/urban"));
        QVERIFY(from.exists());
        QTemporaryDir copy;
        // Every file is copied, not just the one in the key, as a shapefile needs its companions
        // and the configurations refer to other files.
        for (const QString &name : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(name), copy.filePath(name)));
        // The bounds are set by hand because a key with its own source brings no configuration.
        // They run from 34 to 34.01 and from -120 to -119.99.
        if (geographic) {
            SConfigGlobal *global = m_scenario->configGlobal();
            global->settings()->coordinateSystem = 1;
            global->settings()->southWestCorner[0] = 34;
            global->settings()->southWestCorner[1] = -120;
            global->settings()->northEastCorner[0] = 34.01;
            global->settings()->northEastCorner[1] = -119.99;
            global->updateTerrainBounds();
        }
        if (!config.isEmpty())
            m_scenario->setFileName(copy.filePath(config));
        // With the flag still up a warning would be held back, and the count of 0 at the end would
        // prove nothing.
        openWarningInterval();
        QVERIFY(!SUrbanTerrainResource::boundaryWarned());
        const QString cwd = QDir::currentPath();
        // The keys are relative names, so the load needs this folder as the working one. It is put
        // back before the first check that could return early.
        QDir::setCurrent(copy.path());
        const qsizetype mark = terrainLogSize();
        SUrbanTerrainResource r(0, 0, key);
        QDir::setCurrent(cwd);
        QVERIFY2(r.isValid(), qPrintable(terrainLogSince(mark).join(QLatin1Char('\n'))));
        QCOMPARE(m_boxes->boxes().size(), 0);
        QVERIFY(r.terrainData && r.terrainData->featureSet);
        QVERIFY(r.terrainData->featureSet->buildingCount > 0);
        QCOMPARE(terrainLogSince(mark).count(kOutside), 0);
    }

    // One warning per draw interval, whichever urban terrain gives it.
    void boundaryWarningOncePerDraw()
    {
        const QString outside = town(QStringLiteral("outside.xml"), -90000, -90000);
        const QString inside = town(QStringLiteral("inside.xml"));
        const auto warnings = [](qsizetype mark) { return terrainLogSince(mark).count(kOutside); };
        GLScope gl;
        if (!gl.start())
            KELIO_SKIP_WITHOUT_GL();
        SUrbanTerrainResource in(0, 0, inside + QStringLiteral("\t0"));
        // Whatever an earlier terrain said, a draw starts a new interval.
        in.draw(2, 0);
        QVERIFY(!SUrbanTerrainResource::boundaryWarned());
        const qsizetype mark = terrainLogSize();
        // All three are loaded without a draw in between: the first warns, the second is held back
        // by the flag and the third lies inside. That makes one warning in the log.
        SUrbanTerrainResource a(0, 0, outside + QStringLiteral("\t0"));
        SUrbanTerrainResource b(0, 1, outside + QStringLiteral("\t0"));
        SUrbanTerrainResource again(0, 2, inside + QStringLiteral("\t0"));
        QCOMPARE(warnings(mark), 1);
        QVERIFY(SUrbanTerrainResource::boundaryWarned());
        // The draw is by a terrain that never warned: the flag is shared, so any urban terrain's
        // draw opens a new interval.
        in.draw(2, 0);
        QVERIFY(!SUrbanTerrainResource::boundaryWarned());
        SUrbanTerrainResource c(0, 3, outside + QStringLiteral("\t0"));
        // Still counted from the first mark: one warning from before the draw and one from after
        // it.
        QCOMPARE(warnings(mark), 2);
        // Features outside are drawn all the same.
        QVERIFY(c.isValid() && c.terrainData->featureSet->buildingCount == 1);
    }

    // Typed and text ground queries agree; a terrain that answers only the
    // text is still the ground.
    void groundQueries()
    {
        S3DScene *scene = rootScene();
        QVERIFY(scene);
        // The heights rise by 10 along one index and by 20 along the other, so the ground is
        // tilted and mixing up the two axes would change the answer.
        const QString grid = write(QStringLiteral("ground.grid"),
                                   cartesianBytes(31, 31, [](int i, int k) { return 500 + 10 * i + 20 * k; }));
        S3DResourceManager *cache = S3DResourceManager::instance();
        const int id = cache->getResource(
            2, QStringLiteral("0\t3\t%1\t1\t%2\t0\t50\t0\t50\t0\t0").arg(grid, m_dir->filePath(QStringLiteral("g.bmp"))),
            scene->id(), 0);
        QVERIFY(id > 0);
        SVector3 ground, normal;
        QVERIFY(cache->groundPoint(SVector3(3, 4, 0), ground, normal));
        SVector3 textGround, textNormal;
        // The text query gets the same point as "3 4 0", and its answer is read back into a point
        // and a normal to be compared with the typed one.
        QVERIFY(S3DVisualizerScenario::readGroundAnswer(cache->queryResources(2, QStringLiteral("3 4 0")), textGround,
                                                        textNormal));
        QVERIFY(std::fabs(ground.z - textGround.z) < 1e-9 && ground.z > 40);
        // Far beyond the edge there is no ground, and the query has to say so by returning false.
        QVERIFY(!cache->groundPoint(SVector3(1e6, 0, 0), ground, normal));
        cache->releaseResource(id, scene->id(), 0);

        S3DResourceManager::registerKind(2, [](int s, int i, const QString &t) { return new UrbanTestTextGround(s, i, t); });
        const int standIn = cache->getResource(2, QStringLiteral("stand-in"), scene->id(), 0);
        S3DResourceManager::registerKind(2, [](int s, int i, const QString &t) { return new STerrainResource(s, i, t); });
        QVERIFY(cache->groundPoint(SVector3(3, 4, 0), ground, normal));
        QCOMPARE(ground.z, 7.0);
        cache->releaseResource(standIn, scene->id(), 0);
    }

    // Feature points become scene points on the terrain, or keep their
    // heights when the scenario says NO; the toGround value is read once.
    void groundAlignment_data()
    {
        QTest::addColumn<QString>("toGround");
        QTest::addColumn<bool>("lifted");
        QTest::newRow("default") << QString() << true;
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("NO") << "NO" << false;
    }

    void groundAlignment()
    {
        QFETCH(QString, toGround);
        QFETCH(bool, lifted);
        S3DScene *scene = rootScene();
        // A cone with its top of 1000 at the middle grid point (15, 15), falling evenly to 0 at a
        // distance of 15. Three steps away the height is about 1000 * (1 - 3 / 15) = 800; the
        // corners, at a distance of about 21, are held at 0 by max().
        const QString grid = write(QStringLiteral("hill.grid"), cartesianBytes(31, 31, [](int i, int k) {
                                       const double d = std::hypot(i - 15, k - 15);
                                       return int(1000 * std::max(0.0, 1 - d / 15));
                                   }));
        S3DResourceManager *cache = S3DResourceManager::instance();
        const int id = cache->getResource(
            2, QStringLiteral("0\t3\t%1\t1\t%2\t0\t50\t0\t50\t0\t0").arg(grid, m_dir->filePath(QStringLiteral("h.bmp"))),
            scene->id(), 0);
        // The default row leaves the variable unset. In the others it must be set before
        // currentGroundFrame(), which is where it is read.
        if (!toGround.isEmpty())
            m_scenario->configGlobal()->setVariable(
                new SModVariableEntry(QStringLiteral("TERRAIN-FEATURES-SET-FEATURES-TO-GROUND"), toGround, 0));

        SHierarchy *root = m_scenario->rootHierarchy();
        // The features are built around the scenario position of the scene's origin, so that they
        // land on the hill and not beside it.
        const SVector3 centre = root->toScenarioCoordinates(0, 0, 0);
        TerrainFeatureSet set;
        set.buildings.push_back(urbanTestBlock(centre.x - 5, centre.y - 5));
        // The height of 2 shows that a feature's own height is added to the ground and not
        // replaced by it.
        set.parks.push_back(urbanTestArea(centre.x, centre.y, centre.x + 4, centre.y + 4, 2));
        TerrainStreetSegment street;
        street.width = 8;
        street.points = {urbanTestPoint(centre.x - 8, centre.y, 0), urbanTestPoint(centre.x + 8, centre.y, 0)};
        set.streets.push_back(street);
        // alignFeatures changes the set in place, so the points it started from are kept for
        // comparison.
        const TerrainFeatureSet before = set;
        const SUrbanTerrainResource::GroundFrame frame = SUrbanTerrainResource::currentGroundFrame();
        QCOMPARE(frame.toGround, lifted);
        SUrbanTerrainResource::alignFeatures(set, frame);

        const STerrainResource *terrain = qobject_cast<STerrainResource *>(cache->resource(id));
        QVERIFY(terrain);
        double highest = 0;
        // The horizontal position always turns into local coordinates. The height is the ground
        // below plus the point's own height, or the own height alone when features are not lifted:
        // a roof at 30 over ground g ends at g + 30, or stays at 30.
        const auto check = [&](const Coordinates &was, const Coordinates &now) {
            const SVector3 local = root->toLocalCoordinates(was.common.c1, was.common.c2, 0);
            QCOMPARE(now.common.c1, local.x);
            QCOMPARE(now.common.c2, local.y);
            SVector3 g, n;
            QVERIFY(terrain->groundPoint(local, g, n));
            highest = std::max(highest, g.z);
            const double expected = (lifted ? g.z : 0.0) + was.common.c3;
            QVERIFY2(std::fabs(now.common.c3 - expected) < 1e-9,
                     qPrintable(QStringLiteral("%1 vs %2").arg(now.common.c3).arg(expected)));
        };
        for (size_t f = 0; f < set.buildings[0].faces.size(); ++f)
            for (size_t v = 0; v < set.buildings[0].faces[f].vertices.size(); ++v)
                check(before.buildings[0].faces[f].vertices[v], set.buildings[0].faces[f].vertices[v]);
        for (size_t v = 0; v < set.parks[0].vertices.size(); ++v)
            check(before.parks[0].vertices[v], set.parks[0].vertices[v]);
        for (size_t v = 0; v < set.streets[0].points.size(); ++v)
            check(before.streets[0].points[v], set.streets[0].points[v]);
        // The hill is there to land on; representative points stay.
        QVERIFY(highest > 50);
        QCOMPARE(set.parks[0].representative.common.c1, before.parks[0].representative.common.c1);
        QCOMPARE(set.streets[0].width, 8.0);
        cache->releaseResource(id, scene->id(), 0);
    }

    // Geographic heights: metres to tenths times the multiplier; widths
    // from metres to arc seconds.
    void geographicHeightsAndWidths()
    {
        latLonScenario();
        TerrainFeatureSet set;
        set.buildings.push_back(urbanTestBlock(40.005, -74.995));
        TerrainStreetSegment street;
        // One arc second is taken as 30.9 metres, so 123.6 metres must come out as 4.
        street.width = 30.9 * 4;
        street.points = {urbanTestPoint(40.005, -74.995, 0)};
        set.streets.push_back(street);
        SUrbanTerrainResource::GroundFrame frame = SUrbanTerrainResource::currentGroundFrame();
        QVERIFY(frame.geographic);
        SUrbanTerrainResource::alignFeatures(set, frame);
        // A roof at 30 m ends 3 units above the (absent, so 0) ground.
        QCOMPARE(set.buildings[0].faces[4].vertices[0].common.c3, 3.0);
        QVERIFY(std::fabs(set.streets[0].width - 4) < 1e-12);
        const SVector3 local = m_scenario->rootHierarchy()->toLocalCoordinates(40.005, -74.995, 0);
        QCOMPARE(set.streets[0].points[0].common.c1, local.x);
        QCOMPARE(set.streets[0].points[0].common.c2, local.y);
    }

    void altitudeMultiplier_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: unset
        QTest::addColumn<double>("multiplier");
        QTest::newRow("unset") << QByteArray() << 1.0;
        // Text that is no number counts as unset and gives 1, not the 0.1 that a real zero gives.
        QTest::newRow("not a number") << QByteArray("tall") << 1.0;
        QTest::newRow("zero") << QByteArray("0") << 0.1;
        // The limit itself still counts as too small. Values that small are not raised to the
        // limit but replaced by 0.1.
        QTest::newRow("at the floor") << QByteArray("0.00001") << 0.1;
        QTest::newRow("negative") << QByteArray("-3") << 0.1;
        QTest::newRow("ordinary") << QByteArray("2.5") << 2.5;
        QTest::newRow("at the ceiling") << QByteArray("1000") << 1000.0;
        QTest::newRow("above the ceiling") << QByteArray("5000") << 1000.0;
    }

    void altitudeMultiplier()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, multiplier);
        // Only a null array means unset; an array with text in it is written to the environment.
        if (value.isNull())
            qunsetenv("VRK_ALTITUDE_MULTIPLIER");
        else
            qputenv("VRK_ALTITUDE_MULTIPLIER", value);
        // The rows run in one process with changing values, so the variable has to be read afresh
        // and not remembered from the first call.
        QCOMPARE(SUrbanTerrainResource::altitudeMultiplier(), multiplier);
        latLonScenario();
        Coordinates roof = urbanTestPoint(40.005, -74.995, 30);
        SUrbanTerrainResource::GroundFrame frame = SUrbanTerrainResource::currentGroundFrame();
        SUrbanTerrainResource::alignToGround(roof, frame);
        // A roof at 30 becomes 30 * 0.1 times the multiplier: 7.5 for 2.5, and 0.3 where the
        // multiplier falls to 0.1.
        QVERIFY(std::fabs(roof.common.c3 - multiplier * 3) < 1e-9);
    }

    // The strip stays as wide as the street whatever its direction, and
    // sits lifted above it.
    void streetStrips_data()
    {
        QTest::addColumn<QList<double>>("points"); // x, y pairs
        QTest::newRow("along x") << QList<double>{0, 0, 10, 0};
        QTest::newRow("along y") << QList<double>{0, 0, 0, 10};
        QTest::newRow("diagonal") << QList<double>{0, 0, 10, 10};
        // The three points lie on one straight line, so the direction of the first leg holds for
        // the whole strip.
        QTest::newRow("against the diagonal") << QList<double>{10, 0, 0, 10, -5, 15};
        // A single point has no direction at all, yet its strip must still have the full width.
        QTest::newRow("one point") << QList<double>{3, 4};
        // The first leg has no length, so its direction cannot come from the first two points.
        QTest::newRow("repeated first point") << QList<double>{3, 4, 3, 4, 9, 4};
    }

    void streetStrips()
    {
        QFETCH(QList<double>, points);
        TerrainStreetSegment piece;
        piece.width = 4;
        for (qsizetype k = 0; k + 1 < points.size(); k += 2)
            piece.points.push_back(urbanTestPoint(points[k], points[k + 1], 2));
        const auto outline = SUrbanTerrainResource::streetOutline(piece, 0.01);
        const size_t n = piece.points.size();
        // The outline runs along the left side and back along the right, so the point facing
        // number j is number 2n - 1 - j. With three points the pairs are 0 and 5, 1 and 4, 2 and
        // 3.
        QCOMPARE(outline.size(), 2 * n);
        for (size_t j = 0; j < n; ++j) {
            const SVector3 &left = outline[j].point;
            const SVector3 &right = outline[2 * n - 1 - j].point;
            // The street's height of 2 plus the lift of 0.01 passed in.
            QCOMPARE(left.z, 2.01);
            QCOMPARE(outline[j].textureCorner, j < 4 ? int(j) : -1);
            QCOMPARE(outline[2 * n - 1 - j].textureCorner, j < 4 ? int(j) : -1);
            // Both sides two units from the centre point, opposite.
            const double cx = piece.points[j].common.c1, cy = piece.points[j].common.c2;
            // Half the width of 4. Together with the midpoint check below, this puts the two sides
            // exactly opposite each other.
            QVERIFY(std::fabs(std::hypot(left.x - cx, left.y - cy) - 2) < 1e-9);
            QVERIFY(std::fabs((left.x + right.x) / 2 - cx) < 1e-9 && std::fabs((left.y + right.y) / 2 - cy) < 1e-9);
            // Skipped when the first two points share their x, as in "along y" and "repeated first
            // point"; those rows check width and position only.
            if (n > 1 && piece.points[0].common.c1 != piece.points[1].common.c1) {
                // Across the first leg's direction.
                const double dx = piece.points[1].common.c1 - piece.points[0].common.c1;
                const double dy = piece.points[1].common.c2 - piece.points[0].common.c2;
                // A zero scalar product means a right angle. On the diagonal the leg is (10, 10)
                // and the offset about 1.41 in each axis with opposite signs.
                QVERIFY(std::fabs((left.x - cx) * dx + (left.y - cy) * dy) < 1e-9);
            }
        }
    }

    void trees_data()
    {
        QTest::addColumn<QList<double>>("densities");
        QTest::addColumn<bool>("upward");
        QTest::addColumn<int>("count");
        // The counts fit 20 trees for a density of 1, cut to a whole number, with at least one for
        // a density above zero: 0.01 * 20 = 0.2 still gives one.
        QTest::newRow("0.01 gives one") << QList<double>{0.01} << true << 1;
        QTest::newRow("0.5 gives ten") << QList<double>{0.5} << true << 10;
        QTest::newRow("none") << QList<double>{0.0} << true << 0;
        // Each feature is rounded by itself: 0.1 gives 2 and 0.26 gives 5 from 5.2, together 7.
        QTest::newRow("two features") << QList<double>{0.1, 0.26} << true << 7;
        QTest::newRow("no upward face") << QList<double>{0.5} << false << 0;
    }

    void trees()
    {
        QFETCH(QList<double>, densities);
        QFETCH(bool, upward);
        QFETCH(int, count);
        TerrainFeatureSet set;
        for (double d : densities)
            set.foliage.push_back(urbanTestFoliage(d, upward));
        const std::vector<SVector3> places = SUrbanTerrainResource::treePlaces(set);
        QCOMPARE(int(places.size()), count);
        // The places lie within the foliage's rectangle but at height 0, not at the face's 5.
        for (const SVector3 &p : places)
            QVERIFY(p.x >= 0 && p.x <= 40 && p.y >= 0 && p.y <= 20 && p.z == 0);
        for (int k = 0; k < 1000; ++k) {
            const int r = SUrbanTerrainResource::random();
            QVERIFY(r >= 0 && r <= 32767);
        }
    }

    void treeScale()
    {
        // This load fails and leaves no feature set, so these are the scales used when there is no
        // foliage height.
        SUrbanTerrainResource none(0, 0, QStringLiteral("[Optional]\t0"));
        QCOMPARE(none.treeScale(3), 0.1);
        QCOMPARE(none.treeScale(0), 0.05);
        SUrbanTerrainResource r(0, 0, town(QStringLiteral("town.xml")) + QStringLiteral("\t0"));
        QVERIFY(r.terrainData && r.terrainData->featureSet);
        r.terrainData->featureSet->foliageHeight = 3727 * 2;
        // Only mode 3 takes the foliage height into account: 7454 / 3727 = 2. Modes 2 and 5 keep
        // their fixed 0.05.
        QCOMPARE(r.treeScale(3), 2.0);
        QCOMPARE(r.treeScale(2), 0.05);
        QCOMPARE(r.treeScale(5), 0.05);
    }

    // Nine lists compiled at the first draw (which shows only trees), called
    // after; translucent and seen through while anything is selected; the
    // lists and the tree model go with the resource.
    void drawing()
    {
        GLScope gl;
        if (!gl.start(64, 10))
            KELIO_SKIP_WITHOUT_GL();
        S3DScene *scene = rootScene();
        // Must be registered before the terrain is loaded, since the load is what asks for the
        // tree model. It also means that the few bytes in tree.3ds are never read as a model.
        S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new UrbanTestTreeModel(s, i, t); });
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        write(QStringLiteral("tree.3ds"), QByteArray("model"));
        // Towns were loaded earlier in the run before this file existed, so names noted as not
        // found are dropped before the next lookup.
        SVisualizerApp::forgetUnresolvedResources();
        UrbanTestTreeModel::draws = 0;
        UrbanTestTreeModel::batched = true;
        auto r = std::make_unique<SUrbanTerrainResource>(scene->id(), 0, town(QStringLiteral("town.xml")) + "\t0");
        QDir::setCurrent(cwd);
        QVERIFY(r->isValid());
        QVERIFY(r->treeModelId > 0);
        QCOMPARE(UrbanTestTreeModel::alive, 1);
        // A station over the middle of the picture and a foliage of ten trees.
        TerrainFeatureSet *set = r->terrainData->featureSet;
        // The features are swapped before the first draw because the lists are compiled then and
        // reused; a later change would not show.
        set->stations.clear();
        set->stations.push_back(urbanTestArea(-0.5, -0.5, 0.5, 0.5));
        set->stationCount = 1;
        set->buildings.clear();
        set->parks.clear();
        set->streets.clear();
        set->foliage.assign(1, urbanTestFoliage(0.5));
        // The positions were worked out during the load, when the town had no foliage, so they
        // have to be renewed by hand.
        r->treePositions = SUrbanTerrainResource::treePlaces(*set);

        r->draw(2, 0);
        QCOMPARE(r->listBuilds(), 1);
        const unsigned int base = r->displayListBase;
        QVERIFY(base != 0);
        for (unsigned int k = 0; k < 9; ++k)
            QVERIFY(glIsList(base + k));
        // Black, because the first draw only compiles the lists, and the counting model that
        // stands for the trees paints nothing.
        QCOMPARE(gl.centre(), QColor(Qt::black));
        QCOMPARE(UrbanTestTreeModel::draws, 10);
        QVERIFY(UrbanTestTreeModel::batched);
        // The batch must be closed again after the trees, or later draws of other resources would
        // be taken as part of it.
        QVERIFY(!S3DResourceManager::instance()->batchDraw());

        for (int mode : {2, 0, 3, 5})
            r->draw(mode, 0);
        QCOMPARE(r->listBuilds(), 1);
        QCOMPARE(r->displayListBase, base);
        // Ten from the first draw and ten from each of the four modes, while the lists are still
        // those of the first build.
        QCOMPARE(UrbanTestTreeModel::draws, 50);
        gl.clear();
        r->draw(2, 0);
        const QColor station = gl.centre();
        QVERIFY2(std::abs(station.red() - 127) <= 2 && std::abs(station.green() - 102) <= 2 &&
                     std::abs(station.blue() - 127) <= 2,
                 qPrintable(station.name()));

        // A white square in front hides the station, unless something is
        // selected: then the station shows through it, faintly.
        const auto whiteInFront = [] {
            // Without lighting the colour given is the colour painted, and the depth test makes
            // the square at z = 1 cover the station behind it.
            glDisable(GL_LIGHTING);
            glEnable(GL_DEPTH_TEST);
            glColor3d(1, 1, 1);
            glBegin(GL_QUADS);
            glVertex3d(-1, -1, 1);
            glVertex3d(1, -1, 1);
            glVertex3d(1, 1, 1);
            glVertex3d(-1, 1, 1);
            glEnd();
        };
        gl.clear();
        whiteInFront();
        r->draw(2, 0);
        QCOMPARE(gl.centre(), QColor(Qt::white));
        m_scenario->guiStates()->setHasSelection(true);
        gl.clear();
        whiteInFront();
        r->draw(2, 0);
        const QColor seen = gl.centre();
        // Taken back before the check, so that a failure does not leave a selection behind.
        m_scenario->guiStates()->setHasSelection(false);
        // Less red than pure white, and still less green than red: the station's own colour has
        // 102 green to 127 red, so the tint shows that it is the station coming through.
        QVERIFY2(seen.red() < 240 && seen.red() > 215 && seen.green() < seen.red(), qPrintable(seen.name()));

        // Copied while the resource still exists, as the list base was above, to ask for them
        // after it is gone.
        const int treeId = r->treeModelId;
        r.reset();
        // The context is still current here, which both deleting the lists and asking about them
        // need.
        for (unsigned int k = 0; k < 9; ++k)
            QVERIFY(!glIsList(base + k));
        QVERIFY(!S3DResourceManager::instance()->resource(treeId));
        QCOMPARE(UrbanTestTreeModel::alive, 0);
        registerModelAndEnvironmentResourcesAgain();
    }

    // A wall seen face on: plain grey in the front view, textured with a
    // building picture in the others.
    void frontViewUntextured()
    {
        GLScope gl;
        if (!gl.start(64, 10))
            KELIO_SKIP_WITHOUT_GL();
        SUrbanTerrainResource r(0, 0, town(QStringLiteral("wall.xml")) + QStringLiteral("\t0"));
        QVERIFY(r.isValid());
        TerrainFeatureSet *set = r.terrainData->featureSet;
        TerrainFeatureObject wall;
        // The wall stands in the plane y = 0, so it can only be seen by looking along y.
        wall.faces.push_back(urbanTestFace({urbanTestPoint(-0.5, 0, -0.5), urbanTestPoint(0.5, 0, -0.5),
                                            urbanTestPoint(0.5, 0, 0.5), urbanTestPoint(-0.5, 0, 0.5)}));
        *set = TerrainFeatureSet();
        set->buildings.push_back(wall);
        set->buildingCount = 1;
        r.treePositions.clear();
        // Looking along y.
        glRotated(-90, 1, 0, 0);
        // The first draw compiles the lists and shows only trees, so its picture is not looked at.
        r.draw(0, 0);
        const auto seen = [&](int mode) {
            gl.clear();
            r.draw(mode, 0);
            return gl.centre();
        };
        const QColor front = seen(0);
        // Equal channels near 178 mean plain grey with no picture on it.
        QVERIFY2(std::abs(front.red() - 178) <= 2 && front.red() == front.green() && front.red() == front.blue(),
                 qPrintable(front.name()));
        // The picture's colour is not fixed here, only that something other than the grey or the
        // empty background is seen.
        for (int mode : {1, 2}) {
            const QColor side = seen(mode);
            QVERIFY2(side != front && side != QColor(Qt::black), qPrintable(side.name()));
        }
    }

    // Pedestrian placement draws from the stations of the urban terrain in
    // the cache, in resource order.
    void stationsReachPedestrianPlacement()
    {
        S3DScene *scene = rootScene();
        S3DResourceManager *cache = S3DResourceManager::instance();
        // Goes through the cache and not a local object, because the placement engine looks for
        // urban terrain there. The same scene id and the index 3 must be given again on release.
        const int id = cache->getResource(16, town(QStringLiteral("town.xml")) + QStringLiteral("\t0"), scene->id(), 3);
        QVERIFY(id > 0);
        SNodePlacementEngine engine;
        const QList<QPointF> stations = engine.pedestrianStations();
        QCOMPARE(stations, QList<QPointF>{QPointF(45, 5)});
        TerrainData area;
        area.dimensions.common = {300, 300, 0};
        std::vector<NodePlacementRecord> records;
        int count = 2;
        int seed = 1;
        double gridUnit = 0;
        SNodePlacementEngine placing;
        placing.placeNodes(count, QStringLiteral("Default"), seed, QStringLiteral("PEDESTRIAN"), gridUnit, records,
                           &area, 0, QString());
        // Both nodes have to be placed, although they share a single station.
        QCOMPARE(placing.placedIndices(), (std::vector<int>{0, 1}));
        for (const NodePlacementRecord &record : records) {
            // With only one station to choose from, the seed has no influence on the position.
            QCOMPARE(record.mobility.current.position.common.c1, 45.0);
            QCOMPARE(record.mobility.current.position.common.c2, 5.0);
        }
        // Stations set by hand win over those of the terrain, which is still in the cache at this
        // point.
        engine.setPedestrianStations({QPointF(1, 2)});
        QCOMPARE(engine.pedestrianStations(), QList<QPointF>{QPointF(1, 2)});
        cache->releaseResource(id, scene->id(), 3);
        // A new engine is asked, since the other one now holds its own list. With the terrain
        // released there is nothing left to find.
        QVERIFY(SNodePlacementEngine().pedestrianStations().isEmpty());
    }

private:
    static void registerModelAndEnvironmentResourcesAgain()
    {
        // Drops the factory for the counting model before the usual ones are registered again, so
        // that later tests do not get the counting model for kind 7.
        S3DResourceManager::registerKind(7, {});
        registerModelAndEnvironmentResources();
    }
};

QTEST_MAIN(TestUrbanTerrain)
#include "tst_urbanterrain.moc"
