// The DEM and DTED elevation readers over generated files: refusals and
// warnings, decoding, void filling, the terrain correction, trailers and
// the elevation look-ups that place ground nodes.

#include "STerrainTestLog.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"
#include "Visualizer/STerrainFileWriters.h"
#include "ConfigFileParser/StoreBuilder.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Manager/BorvaleManagerApp.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>

using namespace TerrainFiles;

namespace {

// The text of a code-3 refusal, "" when the call returns, "wrong code" for
// any other exception.
QString refusalOf(const std::function<void()> &call)
{
    // Only SFileIOException is caught here, so an exception of another type leaves this function
    // and fails the test by itself. The code is checked as well as the text, because a matching
    // message with another code must not count as the expected refusal.
    try {
        call();
    } catch (const SFileIOException &e) {
        return e.code() == SFileIOException::OutputWindow ? e.message() : QStringLiteral("wrong code");
    }
    return QString();
}

// A terrain record read from files of one kind, freed when it goes.
struct ReadTerrain
{
    // The record type is set before initialisation, and count(), at() and the destructor's release
    // all work from this one record.
    TerrainData data;
    QString refusal;
    explicit ReadTerrain(int source, const QStringList &files)
    {
        // The type has to be set first: DEM_Initialize refuses a record of another type, and
        // count() and at() pick their table and look-up from it.
        data.terrainDataType = source;
        const char *key = source == ELEVATION_DEM ? "DEM-FILENAME" : "DTED-FILENAME";
        QStringList lines;
        // The files become indexed entries, for example "DEM-FILENAME[0] path", so their order in
        // the list is the file index that at() reports.
        for (int i = 0; i < files.size(); ++i)
            lines << QStringLiteral("%1[%2] %3").arg(QLatin1String(key)).arg(i).arg(files.at(i));
        auto store = StoreBuilder::make(lines);
        // The refusal is stored instead of thrown. An exception leaving the constructor would skip
        // the destructor, and whatever had been read before the refusal would not be released.
        refusal = refusalOf([&] {
            if (source == ELEVATION_DEM)
                DEM_Initialize(&data, store.get());
            else
                SDtedTerrain::instance()->initialize(&data, store.get());
        });
    }
    // Runs after refusals too, so the release meets full tables, tables with a count of 0 and
    // records whose elevationData is null.
    ~ReadTerrain() { TERRAIN_ReleaseElevationData(&data); }
    // Tells two failures apart: -1 means that no table was attached to the record, 0 that a table
    // exists but holds no accepted file.
    int count() const
    {
        if (!data.elevationData)
            return -1;
        return data.terrainDataType == ELEVATION_DEM ? static_cast<const DemFileTable *>(data.elevationData)->count
                                                    : static_cast<const DtedFileTable *>(data.elevationData)->count;
    }
    // The elevation at (latitude, longitude) in arc seconds.
    double at(double latitude, double longitude, int *fileIndex = nullptr)
    {
        // The look-ups take degrees, the tests think in arc seconds. The height starts at -1, so a
        // look-up that writes nothing shows as -1 and cannot pass for the 0 expected outside every
        // file.
        SVector3 p(latitude / 3600.0, longitude / 3600.0, -1.0);
        // Without a caller's index each look-up starts with file 0 remembered. With one, the index
        // is both the hint going in and the answering file coming out.
        int index = 0;
        int *used = fileIndex ? fileIndex : &index;
        if (data.terrainDataType == ELEVATION_DEM)
            DEM_GetElevation(&data, &p, used);
        else
            SDtedTerrain::instance()->getElevation(&data, &p, used);
        return p.z;
    }
};

// In arc seconds the corner is 122400 north and -432000 east; west is negative, so adding to kWest
// moves east.
const double kSouth = 34 * 3600.0;
const double kWest = -120 * 3600.0;

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, to fill its rows. The helpers above the slots section are therefore kept out of it, or
// they would be taken for tests.
class TestTerrainReaders : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Holds every generated file for the whole run and deletes them when the test object is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Collects the message boxes shown, so that the scenario test can demand that a load shows
    // none.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;

    // Stops the whole run on a write failure. The QVERIFY family leaves a function with a plain
    // return, which does not fit one that returns a path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // An invalid QVariant leaves its key out of the file, which is how a test asks for the
    // built-in default. The settings are written to disk when the local object is destroyed, so a
    // reader started after this call sees them.
    void setPreferences(const QVariant &enabled, const QVariant &multiplier)
    {
        QSettings preferences(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        // Clearing first keeps a value from an earlier row from surviving when this call leaves
        // that key out.
        preferences.clear();
        if (enabled.isValid())
            preferences.setValue(QStringLiteral("terrain/enable_terrain_correction"), enabled);
        if (multiplier.isValid())
            preferences.setValue(QStringLiteral("terrain/standard_deviation_multiplier"), multiplier);
    }

private slots:
    void initTestCase()
    {
        // The environment, the temporary home and the box recorder are in place before the
        // application object is first asked for, so its start-up already runs with them.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
    }

    // Qt Test calls this after each test row, failed ones included, so a scenario or preference
    // left by one row does not reach the next.
    void cleanup()
    {
        KelioTest::closeAll();
        setPreferences({}, {});
    }

    // ---- DEM ------------------------------------------------------------------

    void demRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("warnings");

        // Each row damages one well-formed file in one place, so the refusal can only come from
        // the field the row names.
        const QByteArray good = demBytes(DemSpec());
        // The width must match the field being replaced: 6 for the integer codes, 24 for the long
        // reals and 12 for the resolutions. Another width would disturb the neighbouring fields
        // and could trigger a different refusal.
        auto field = [&](int offset, const QByteArray &text, int width = 6) { return patched(good, offset, text, width); };
        // Leaving out the warnings means that none may be logged, since the test compares the
        // whole list. Rows whose reader also logs have to say so.
        auto row = [](const char *name, const QByteArray &bytes, const char *text, QStringList warnings = {}) {
            QTest::newRow(name) << bytes << QString::fromLatin1(text) << warnings;
        };
        const char *nameText = "Incorrect DEM file: Quadrangle file name not found. Please provide correct file.";
        // One byte is swapped for a line feed, so the file keeps its length and only the first
        // line ends early, after 40 characters.
        QByteArray shortName = good;
        shortName.replace(40, 1, "\n");
        // 143 characters and CRLF: the carriage return fills the field.
        const QByteArray shortNameCrlf = good.left(143) + "\r\n" + good.mid(144);
        row("name line short", shortName, nameText, {QString::fromLatin1(nameText)});
        row("name line short, CRLF", shortNameCrlf, nameText, {QString::fromLatin1(nameText)});
        row("pattern", field(DemPattern, "2"), "Incorrect DEM file: Pattern Code should be equal to 1.");
        row("planimetric", field(DemPlanimetric, "1"), "Incorrect DEM file: Planimetric Code should be equal to 0.");
        row("zone", field(DemZone, "5"), "Incorrect DEM file: Zone Code should be equal to 0");
        // The eighth parameter is changed, not the first, so a check that stopped early would miss
        // it. The value is small but not zero, and still has to be refused.
        row("projection", field(DemProjection + 24 * 7, "1.0E-3", 24),
            "Incorrect DEM file: Map projection parameters must be equal to 0.");
        row("ground unit missing", field(DemGroundUnit, ""), "Grid unit not found");
        row("ground unit", field(DemGroundUnit, "2"), "Incorrect DEM file: Unit code must be 3 arc-seconds.");
        row("elevation unit missing", field(DemElevationUnit, ""), "Elevation unit not found");
        row("elevation unit", field(DemElevationUnit, "1"), "Incorrect DEM file: Elvation unit must be equal to 2 meter.");
        row("sides missing", field(DemSides, ""), "Numsides not found", {QStringLiteral("Numsides not found")});
        row("sides", field(DemSides, "5"), "Incorrect DEM file: Number of sides in the polygon must be equal to 4.");
        // The corners are longitude and latitude pairs in the order south-west, north-west,
        // north-east, south-east, each number 24 wide. Even places are longitudes and odd ones
        // latitudes: place 7 = 2 * 3 + 1 is the latitude of the fourth corner.
        row("south-east latitude", field(DemCorners + 24 * 7, "1.0", 24),
            "Incorrect DEM file: Latitude of SouthWest corner and EastSouth corner should be same.");
        row("north-east latitude", field(DemCorners + 24 * 5, "1.0", 24),
            "Incorrect DEM file: Latitude of WestNorth and NorthEast corner should be same.");
        row("north-west longitude", field(DemCorners + 24 * 2, "1.0", 24),
            "Incorrect DEM file: Longitude of SouthWest and WestNorth corner should be same.");
        row("south-east longitude", field(DemCorners + 24 * 6, "1.0", 24),
            "Incorrect DEM file: Longitude of NorthEast and EastSouth corner should be same.");
        row("angle", field(DemAngle, "0.5", 24),
            "Incorrect DEM file: Angle from the primary axis of ground planimetric should be equal to 0.0 ");
        // The one row here that is damaged and still accepted: the gap is logged, the refusal
        // stays empty and the look-up must find the sample.
        row("accuracy missing still reads", field(DemAccuracy, ""), "", {QStringLiteral("Accuracy not found")});
        row("rows missing", field(DemRows, ""), "Num Rows not found");
        row("columns missing", field(DemColumns, ""), "Number of Columns not found");
        row("resolution zero", field(DemResolution, "0.0", 12),
            "Incorrect DEM file: Spatial resolution x must be greater than 0.");
        // NaN compares false with everything, so a test for "zero or less" would let it through.
        // The row demands that it is refused like a zero.
        row("resolution not a number", field(DemResolution + 12, "nan", 12),
            "Incorrect DEM file: Spatial resolution y must be greater than 0.");

        // Type B fields of the first profile, which starts at 1024.
        row("profile row", field(1024, "2"), "Incorrect DEM file: Number of rows in the profile should be equal to 1");
        row("profile column", field(1030, "2"), "Incorrect DEM file: Number of columns in the profile should be equal to 1");
        row("profile columns", field(1042, "2"), "Incorrect DEM file: Each profile should have number of column equals to 1.");
        // The four integers of the profile header take 1024 to 1047, six characters each, and the
        // reals start at 1048. The datum is the third of them, 2 * 24 = 48 characters further on.
        row("profile datum", field(1048 + 48, "3.0", 24),
            "Incorrect DEM file: Elevation of local datum for the profile should be equal to 0.0 ");
        // The largest round count that is far beyond the file but still fits the six-character
        // field. It must end in a refusal, not in reading past the data.
        row("count beyond the file", field(1036, "90000"), "Unable to allocate memory.");
        // In the standard DEM layout a profile header takes 144 characters and each sample 6. Of
        // the 158 kept, 14 are samples: two whole ones and two characters of the third.
        row("profile cut short", good.left(1024 + 158), "Incorrect DEM file: Profile 1 ends before its 3 elevations.");
    }

    void demRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QStringList, warnings);
        const QString path = write(QStringLiteral("refused.dem"), bytes);
        // The log is shared by all tests, so its size is noted before the read and only what was
        // added afterwards is compared.
        const qsizetype mark = terrainLogSize();
        ReadTerrain terrain(ELEVATION_DEM, {path});
        QCOMPARE(terrain.refusal, refusal);
        QCOMPARE(terrainLogSince(mark), warnings);
        // A refused file answers no look-up: the count stays 0.
        QCOMPARE(terrain.count(), refusal.isEmpty() ? 1 : 0);
        // The point is one 3-second step north and east of the corner, the middle sample of the
        // second profile.
        QCOMPARE(terrain.at(kSouth + 3, kWest + 3), refusal.isEmpty() ? 111.0 : 0.0);
    }

    // Fortran exponents, LF and CRLF line ends and a comma locale all read
    // the same samples.
    void demReadsSamples_data()
    {
        // The three columns vary how the text is written or parsed, never the numbers, so the test
        // can hold every row to the same expected samples.
        QTest::addColumn<char>("exponent");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("commaLocale");
        QTest::newRow("E, no line ends") << 'E' << QByteArray() << false;
        QTest::newRow("D exponents, LF") << 'D' << QByteArray("\n") << false;
        QTest::newRow("CRLF") << 'E' << QByteArray("\r\n") << false;
        QTest::newRow("comma locale") << 'E' << QByteArray("\n") << true;
    }

    void demReadsSamples()
    {
        QFETCH(char, exponent);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, commaLocale);
        // The step, origin and counts all differ from the plain file. Four profiles of five points
        // also expose a reader that swaps the two counts.
        DemSpec spec;
        spec.exponent = exponent;
        spec.lineEnd = lineEnd;
        spec.step = 1.5;
        spec.south = kSouth + 0.75; // not a whole number of seconds
        spec.profiles = 4;
        spec.points = 5;
        // In this format an accuracy code of 1 announces a type C record after the profiles, which
        // is what the typeC check below relies on.
        spec.accuracy = 1;
        const QString path = write(QStringLiteral("samples.dem"), demBytes(spec));
        // The comma locale covers the read alone. It is dropped before the comparisons so that
        // nothing after the read depends on it.
        KELIO_COMMA_LOCALE_IF(locale, commaLocale);
        ReadTerrain terrain(ELEVATION_DEM, {path});
        locale.reset();
        QCOMPARE(terrain.refusal, QString());
        const DemFile *dem = static_cast<const DemFileTable *>(terrain.data.elevationData)->files[0];
        QCOMPARE(dem->southLatitude, spec.south);
        QCOMPARE(dem->resolution[0], 1.5);
        QCOMPARE(dem->typeC[9], 9);
        // Each point falls exactly on a sample, so no interpolation hides a misplaced one. The
        // last profile and last point lie on the east and north borders, which shows that both
        // borders belong to the file.
        for (int p = 0; p < spec.profiles; ++p)
            for (int k = 0; k < spec.points; ++k)
                QCOMPARE(terrain.at(spec.south + k * spec.step, kWest + p * spec.step), double(spec.value(p, k)));
    }

    // Voids survive the z scaling as voids, then take the integer mean of
    // their valid neighbours, filled values included; a void with no valid
    // neighbour takes the file's minimum.
    void demVoids()
    {
        // Stored values, profile by profile (south to north); z resolution 2.
        const int v = DemVoid;
        // With z resolution 2 the valid samples become 100, 110, 120 and 130. A void multiplied in
        // the same way would no longer equal the void marker and would be taken for a height.
        const int stored[3][3] = {{v, 50, v}, {55, v, 60}, {v, 65, v}};
        DemSpec spec;
        spec.zResolution = 2.0;
        spec.value = [&](int p, int k) { return stored[p][k]; };
        const QString path = write(QStringLiteral("voids.dem"), demBytes(spec));
        ReadTerrain terrain(ELEVATION_DEM, {path});
        QCOMPARE(terrain.refusal, QString());
        // West to east, south to north: (0,0) sees 100 and 110 -> 105;
        // (0,2) 100 and 120 -> 110; the centre then 105, 100, 110, 110, 120
        // and 130 -> 112; (2,0) 110, 112, 130 -> 117; (2,2) 112, 120, 130 -> 120.
        const int expected[3][3] = {{105, 100, 110}, {110, 112, 120}, {117, 130, 120}};
        // Two means show that fractions are cut, not rounded: 675 / 6 = 112.5 gives 112 and 362 /
        // 3 = 120.67 gives 120. The centre also shows the filling order: from the four stored
        // neighbours alone it would be 460 / 4 = 115.
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 3; ++k)
                QCOMPARE(terrain.at(kSouth + 3 * k, kWest + 3 * p), double(expected[p][k]));

        DemSpec empty;
        // The fraction shows how the minimum is turned into a sample: 7.9 is cut to 7, not rounded
        // to 8. Voids filled later may average sevens already filled in, which gives 7 again.
        empty.minimum = 7.9;
        empty.value = [](int, int) { return DemVoid; };
        ReadTerrain allVoid(ELEVATION_DEM, {write(QStringLiteral("allvoid.dem"), demBytes(empty))});
        QCOMPARE(allVoid.at(kSouth + 3, kWest + 3), 7.0);
    }

    // The remembered file answers when it holds the point, else the first
    // that does; the cell splits along its north-west to south-east
    // diagonal; points outside every file are 0.
    void demLookups()
    {
        DemSpec west;
        west.value = [](int p, int k) { return 100 + 10 * p + k; };
        DemSpec east = west;
        // The second file starts on the meridian where the first one ends, so points on that line
        // belong to both and only the remembered index decides between 120 and 500.
        east.west = west.east();
        east.value = [](int p, int k) { return 500 + 10 * p + k; };
        const QString a = write(QStringLiteral("west.dem"), demBytes(west));
        const QString b = write(QStringLiteral("east.dem"), demBytes(east));
        ReadTerrain terrain(ELEVATION_DEM, {a, b});
        QCOMPARE(terrain.refusal, QString());
        QCOMPARE(terrain.count(), 2);

        const double edge = west.east();
        int index = 0;
        QCOMPARE(terrain.at(kSouth, edge, &index), 120.0);
        QCOMPARE(index, 0);
        index = 1;
        QCOMPARE(terrain.at(kSouth, edge, &index), 500.0);
        QCOMPARE(index, 1);
        // The remembered file does not reach 3 seconds past the shared edge, so the search moves
        // on, answers from the second file and stores its index.
        index = 0;
        QCOMPARE(terrain.at(kSouth + 3, edge + 3, &index), 511.0);
        QCOMPARE(index, 1);
        // Just outside the south and west borders the answer is a written 0, not an extrapolated
        // sample and not the -1 that at() starts from.
        QCOMPARE(terrain.at(kSouth - 1, kWest), 0.0);
        QCOMPARE(terrain.at(kSouth, kWest - 0.5), 0.0);

        // Cell of profiles 0-1, points 0-1: NW 101, SW 100, NE 111, SE 110.
        struct Case
        {
            // h is the fraction of the cell from west to east and v the fraction from south to
            // north. At v = 0.5 the distance from the north side, which the expected values use,
            // is 0.5 as well.
            double h, v, z;
        };
        // The samples lie on the plane 100 + 10h + v, so the three results come to 103, 108 and
        // 105.5. The last point is on the diagonal, where both triangles must agree.
        const Case cases[] = {
            {0.25, 0.5, 101 + 0.5 * (100 - 101) + 0.25 * (110 - 100)}, // a > b: west triangle
            {0.75, 0.5, 101 + 0.75 * (111 - 101) + 0.5 * (110 - 111)},  // a < b: east triangle
            {0.5, 0.5, 101 + 0.5 * (111 - 101) + 0.5 * (110 - 111)},    // on the diagonal
        };
        for (const Case &c : cases)
            QCOMPARE(terrain.at(kSouth + 3 * c.v, kWest + 3 * c.h), c.z);

        // An index of 100 must be refused even though the point lies inside the file, because the
        // remembered index would otherwise be used to reach into the file table.
        index = 100;
        QCOMPARE(refusalOf([&] { terrain.at(kSouth, kWest, &index); }),
                 QStringLiteral("Number of Dem files should not be greater than 100."));
    }

    // Corners wider than the samples give the look-up's own refusals.
    void demLookupRefusals()
    {
        DemSpec spec;
        QByteArray bytes = demBytes(spec);
        // Both limits move to 12 seconds from the corner while the samples still end at 6. The
        // strip between passes the test for lying inside the file but has no samples to answer
        // from.
        const double wideEast = spec.east() + 2 * spec.step;
        const double wideNorth = spec.north() + 2 * spec.step;
        // Both eastern longitudes change together, and below them both northern latitudes, because
        // the reader refuses a file whose opposite corners disagree.
        bytes = patched(bytes, DemCorners + 24 * 4, demReal(wideEast, 24, 'E'), 24);
        bytes = patched(bytes, DemCorners + 24 * 6, demReal(wideEast, 24, 'E'), 24);
        bytes = patched(bytes, DemCorners + 24 * 3, demReal(wideNorth, 24, 'E'), 24);
        bytes = patched(bytes, DemCorners + 24 * 5, demReal(wideNorth, 24, 'E'), 24);
        ReadTerrain terrain(ELEVATION_DEM, {write(QStringLiteral("wide.dem"), bytes)});
        QCOMPARE(terrain.refusal, QString());
        // 7.5 seconds east is halfway between profile 2 and a profile 3 that does not exist, so
        // there is nothing to interpolate towards. The run of spaces is part of the message and is
        // compared as it stands.
        QCOMPARE(refusalOf([&] { terrain.at(kSouth + 4.5, kWest + 3 * 2.5); }),
                 QStringLiteral("Incorrect DEM file: Either difference between NorthWest Latitude and normalize "
                                "Latitude Or                      NorthWest Longitude and normalize Longitude "
                                "should be equal to 0.0 "));
        // 9 / 3 = 3, one past the last of the profiles 0 to 2, so this fails on the index itself
        // and not on the distance to it. The next check does the same for the points.
        QCOMPARE(refusalOf([&] { terrain.at(kSouth, kWest + 3 * 3); }),
                 QStringLiteral("Incorrect DEM file: NorthWestLongitude value should between 0 to 3."));
        QCOMPARE(refusalOf([&] { terrain.at(kSouth + 3 * 3, kWest); }),
                 QStringLiteral("Incorrect DEM file: NorthWestLatitude value should between 0 to 3."));
        // On the last profile exactly, the east samples weigh nothing.
        QCOMPARE(terrain.at(kSouth + 1.5, kWest + 6), 120.5);
    }

    void demInitialisation()
    {
        // The null store shows that the type is tested before the store is touched.
        TerrainData wrong;
        wrong.terrainDataType = ELEVATION_DTED;
        QCOMPARE(refusalOf([&] { DEM_Initialize(&wrong, nullptr); }),
                 QStringLiteral("Unknown file type found, DEM file type expected."));
        const QString good = write(QStringLiteral("good.dem"), demBytes(DemSpec()));
        // A file that cannot be opened costs the whole table, the good first file included, hence
        // -1. A file refused for its content leaves a table with a count of 0 instead.
        ReadTerrain missing(ELEVATION_DEM, {good, m_dir->filePath(QStringLiteral("none.dem"))});
        QCOMPARE(missing.refusal, QStringLiteral("Cannot open DEM-FILENAME: %1").arg(m_dir->filePath("none.dem")));
        QCOMPARE(missing.count(), -1);
        // An empty list is no failure to open: a table is attached and simply holds nothing.
        ReadTerrain none(ELEVATION_DEM, {});
        QCOMPARE(none.count(), 0);
    }

    // ---- DTED -----------------------------------------------------------------

    void dtedDecoding()
    {
        struct Case
        {
            unsigned char high, low;
            int value;
        };
        // The top bit is the sign and the other 15 the size, so 0x8005 is -5, where two's
        // complement would give -32763. 0xFFFE is -32766, and the next pattern, 0xFFFF, is kept
        // for the void.
        const Case cases[] = {{0x80, 0x05, -5}, {0x00, 0x05, 5}, {0x7F, 0xFF, 32767}, {0xFF, 0xFE, -32766},
                              {0xFF, 0xFF, SDtedTerrain::DtedVoid}};
        for (const Case &c : cases)
            QCOMPARE(SDtedTerrain::decodeElevation(c.high, c.low), c.value);
    }

    // UHL intervals in tenths and DSI corners in either hemisphere.
    void dtedHeaders_data()
    {
        QTest::addColumn<QByteArray>("southWest");
        QTest::addColumn<QByteArray>("northEast");
        QTest::addColumn<int>("tenths");
        // The corners are listed south, west, north, east in arc seconds. 45 degrees 30 minutes is
        // 45 * 3600 + 30 * 60 = 163800, and the letters S and W make the value negative.
        QTest::addColumn<QList<double>>("corners");
        QTest::newRow("north east") << QByteArray("450000N0070000E") << QByteArray("453000N0073000E") << 30
                                    << QList<double>{162000, 25200, 163800, 27000};
        QTest::newRow("south west") << QByteArray("450000S0070000W") << QByteArray("443000S0063000W") << 10
                                    << QList<double>{-162000, -25200, -160200, -23400};
    }

    void dtedHeaders()
    {
        QFETCH(QByteArray, southWest);
        QFETCH(QByteArray, northEast);
        QFETCH(int, tenths);
        QFETCH(QList<double>, corners);
        DtedSpec spec;
        spec.southWest = southWest;
        spec.northEast = northEast;
        spec.longitudeTenths = spec.latitudeTenths = tenths;
        spec.lines = spec.points = 3;
        // The deleter closes the file on every way out, including the early return of a failed
        // check.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(qPrintable(write("h.dt1", dtedBytes(spec))), "rb"),
                                                              std::fclose);
        DtedFile dted;
        // The two header readers share the file position, so the user header has to be read first
        // to leave the file at the record the second one expects.
        QVERIFY(SDtedTerrain::instance()->readUserHeader(file.get(), &dted));
        QCOMPARE(dted.longitudeInterval, tenths / 10.0);
        QCOMPARE(dted.latitudeInterval, tenths / 10.0);
        QCOMPARE(dted.lineCount, 3);
        SDtedTerrain::instance()->readDataSetIdentification(file.get(), &dted);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<double>{dted.southLatitude, dted.westLongitude, dted.northLatitude, dted.eastLongitude}),
                 corners);
    }

    void dtedRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        DtedSpec spec;
        spec.lines = spec.points = 3;
        const QByteArray good = dtedBytes(spec);
        // The text replaces as many bytes as it has, so later records keep their offsets and the
        // damage stays in one field.
        auto at = [&](int offset, const QByteArray &text) {
            QByteArray out = good;
            out.replace(offset, text.size(), text);
            return out;
        };
        auto row = [](const char *name, const QByteArray &bytes, const QString &text) {
            QTest::newRow(name) << bytes << text;
        };
        // The %1 stands for the path, which is not known until the test writes the file.
        row("no UHL", at(0, "VOL1"), QStringLiteral("File '%1' has invalid DTED file format."));
        row("UHL short", good.left(40), QStringLiteral("File '%1' has invalid DTED file format."));
        row("interval zero", at(20, "0000"), "Incorrect DTED file: Longitude interval must be greater than 0.");
        row("latitude interval negative", at(24, "-030"), "Incorrect DTED file: Latitude interval must be greater than 0.");
        row("no lines", at(47, "0000"), "Incorrect DTED file: Number of longitude lines must be greater than 0.");
        row("no points", at(51, "0000"), "Incorrect DTED file: Number of latitude points must be greater than 0.");
        row("DSI short", good.left(80 + 300), "Incorrect DTED file: Data Set Indentification record not found");
        row("DSI corrupt", at(DtedDsi, "XSI"), "Incorrect DTED file: Data Set Indentification record found corrupt");
        // Each corner is six digits and a letter for the latitude, then seven digits and a letter
        // for the longitude. That puts the letters at 210 and 218 for the south-west corner, and
        // 30 further on for the north-east. A letter of the other axis is refused too.
        row("south-west latitude", at(DtedDsi + 210, "X"), "Incorrect DTED file: South hemisphere data is not found. ");
        row("south-west longitude", at(DtedDsi + 218, "N"), "Incorrect DTED file: West hemisphere data not found. ");
        row("north-east latitude", at(DtedDsi + 240, "E"), "Incorrect DTED file: Data of south hemisphere not found. ");
        row("north-east longitude", at(DtedDsi + 248, " "), "Incorrect DTED file: Data of West hemisphere not found. ");
        row("ACC short", good.left(DtedAcc + 100), "Incorrect DTED file: Accuracy Description Record not found.");
        row("ACC corrupt", at(DtedAcc, "ABC"), "Incorrect DTED file: Accuracy Description Record found corrupt.");
        // One byte less than the whole is already too short, so the last record has to be
        // complete.
        row("data short", good.left(good.size() - 1), "Incorrect DTED file: Unable to read Elevation data information.");
        row("more lines than the file holds", at(47, "9999"),
            "Incorrect DTED file: Unable to read Elevation data information.");
        // After the data the file may end, or go on with an EOF1 label and then a UTL1 label. Four
        // characters do not make a label, a wrong name in either place is refused, and after the
        // second label a single further byte is too much.
        row("trailer partial", good + "EOF1", "Incorrect DTED file: Unable to read User Header Label information");
        row("trailer not EOF1", good + dtedLabel("HDR1"),
            "Incorrect DTED file: EOF1 marker found missing in User Header Label information");
        row("second trailer not UTL1", good + dtedLabel("EOF1") + dtedLabel("EOF1"),
            "Incorrect DTED file: UTL1 marker found missing in User Header Label information");
        row("third trailer", good + dtedLabel("EOF1") + dtedLabel("UTL1") + "x",
            "Incorrect DTED file: Corrupt User Header Label information.");
        row("none", good, QString());
        row("EOF1", good + dtedLabel("EOF1"), QString());
        row("EOF1 and UTL1", good + dtedLabel("EOF1") + dtedLabel("UTL1"), QString());
    }

    void dtedRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QString path = write(QStringLiteral("refused.dt1"), bytes);
        ReadTerrain terrain(ELEVATION_DTED, {path});
        // Only two messages carry the path. The test for the marker matters because arg() on a
        // text without one prints a Qt warning.
        QCOMPARE(terrain.refusal, refusal.contains("%1") ? refusal.arg(path) : refusal);
        QCOMPARE(terrain.count(), refusal.isEmpty() ? 1 : 0);
        QCOMPARE(terrain.at(kSouth + 3, kWest + 3), refusal.isEmpty() ? 102.0 : 0.0);
    }

    // Voids become 10 below the lowest sample (or -10); the correction
    // replaces samples below mean - k sigma, only when that is above 0.
    void dtedVoidsAndCorrection_data()
    {
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<QVariant>("multiplier");
        QTest::addColumn<int>("centre");
        // An invalid QVariant stands for a key left out of the preferences, so this row checks the
        // defaults themselves.
        QTest::newRow("defaults: on, k = 1") << QVariant() << QVariant() << 102;
        QTest::newRow("off") << QVariant(false) << QVariant() << 0;
        QTest::newRow("k = 3 puts the threshold below 0") << QVariant(true) << QVariant(3.0) << 0;
        QTest::newRow("k = 0.5") << QVariant(true) << QVariant(0.5) << 102;
    }

    void dtedVoidsAndCorrection()
    {
        QFETCH(QVariant, enabled);
        QFETCH(QVariant, multiplier);
        QFETCH(int, centre);
        // The preferences have to be written before the file is read, because the correction is
        // applied to the samples that the reader stores.
        setPreferences(enabled, multiplier);
        // Around the centre: 101 west, 102 south, 103 north, 104 east; mean
        // 90, sigma 31.9.
        const int grid[3][3] = {{100, 101, 100}, {102, 0, 103}, {100, 104, 100}};
        DtedSpec spec;
        spec.lines = spec.points = 3;
        spec.value = [&](int i, int k) { return grid[i][k]; };
        ReadTerrain terrain(ELEVATION_DTED, {write(QStringLiteral("c.dt1"), dtedBytes(spec))});
        QCOMPARE(terrain.refusal, QString());
        QCOMPARE(terrain.at(kSouth + 3, kWest + 3), double(centre));
        QCOMPARE(terrain.at(kSouth + 3, kWest), 101.0);

        // With the correction off, the value put in for a void can be seen as it is.
        setPreferences(false, {});
        // All valid samples are 50, yet the void becomes -10 and not 40: the lowest sample counts
        // only when it is below 0. With -7 as the lowest, the next file gives -17.
        spec.value = [](int i, int k) { return i == 1 && k == 1 ? DtedVoidSample : 50; };
        ReadTerrain positive(ELEVATION_DTED, {write(QStringLiteral("v1.dt1"), dtedBytes(spec))});
        QCOMPARE(positive.at(kSouth + 3, kWest + 3), -10.0);
        spec.value = [](int i, int k) { return i == 1 && k == 1 ? DtedVoidSample : (i == 0 && k == 0 ? -7 : 50); };
        ReadTerrain negative(ELEVATION_DTED, {write(QStringLiteral("v2.dt1"), dtedBytes(spec))});
        QCOMPARE(negative.at(kSouth + 3, kWest + 3), -17.0);
        QCOMPARE(negative.at(kSouth, kWest), -7.0);
    }

    // The finest file holding the point wins; a tie or a file finer in one
    // direction only keeps the earlier one.
    void dtedFinestWins()
    {
        setPreferences(false, {});
        // The counts follow from the spacing so that each file's samples span the same 360
        // seconds: 121 at 3 seconds, 361 at 1 second. The constant height tells which file
        // answered.
        auto tile = [&](const char *name, int lonTenths, int latTenths, int base) {
            DtedSpec spec;
            spec.longitudeTenths = lonTenths;
            spec.latitudeTenths = latTenths;
            spec.lines = 360 * 10 / lonTenths + 1;
            spec.points = 360 * 10 / latTenths + 1;
            spec.value = [base](int, int) { return base; };
            return write(QString::fromLatin1(name), dtedBytes(spec));
        };
        const QString coarse = tile("coarse.dt1", 30, 30, 300);
        const QString fine = tile("fine.dt1", 10, 10, 100);
        const QString mixed = tile("mixed.dt1", 10, 30, 130);
        const QString coarse2 = tile("coarse2.dt1", 30, 30, 333);
        struct Case
        {
            QStringList files;
            double z;
            int index;
        };
        // The first row starts with index 0, a file that holds the point, and still has to end at
        // 1, so unlike the DEM look-up this one does not stop at the remembered file. In the last
        // row the 1-second file is finer than the first in latitude only, which is not enough.
        const Case cases[] = {
            {{coarse, fine}, 100, 1},
            {{fine, coarse}, 100, 0},
            {{coarse, mixed}, 300, 0},
            {{coarse, coarse2}, 300, 0},
            {{mixed, coarse, fine}, 130, 0},
        };
        for (const Case &c : cases) {
            ReadTerrain terrain(ELEVATION_DTED, c.files);
            QCOMPARE(terrain.refusal, QString());
            int index = 0;
            QCOMPARE(terrain.at(kSouth + 30, kWest + 30, &index), c.z);
            QCOMPARE(index, c.index);
        }
        ReadTerrain one(ELEVATION_DTED, {coarse});
        int index = 100;
        QCOMPARE(refusalOf([&] { one.at(kSouth, kWest, &index); }),
                 QStringLiteral("Number of file should be less than 100"));
        QCOMPARE(one.at(kSouth - 3, kWest), 0.0);
    }

    void dtedLookups()
    {
        setPreferences(false, {});
        DtedSpec spec;
        spec.lines = 3;
        spec.points = 3;
        spec.value = [](int i, int k) { return 100 + 10 * i + k; };
        ReadTerrain terrain(ELEVATION_DTED, {write(QStringLiteral("l.dt1"), dtedBytes(spec))});
        // Samples, both triangles of a cell, and the east edge, where NE
        // counts as NW.
        QCOMPARE(terrain.at(kSouth + 6, kWest + 3), 112.0);
        // 0.75 of 3 seconds east is a quarter of the cell and lies west of the diagonal, giving
        // 103. The next point, three quarters across, lies east of it and gives 108.
        QCOMPARE(terrain.at(kSouth + 1.5, kWest + 0.75), 101 + 0.5 * (100 - 101) + 0.25 * (110 - 100));
        QCOMPARE(terrain.at(kSouth + 1.5, kWest + 2.25), 101 + 0.75 * (111 - 101) + 0.5 * (110 - 111));
        QCOMPARE(terrain.at(kSouth + 4.5, kWest + 6), 121.5);
        // Corners past the samples.
        DtedSpec wide = spec;
        // The new corner is 12 seconds north and east of the south-west one, while three samples
        // at 3 seconds reach only 6. Points between 6 and 12 pass as inside and then run out of
        // samples.
        wide.northEast = "340012N1195948W";
        ReadTerrain past(ELEVATION_DTED, {write(QStringLiteral("w.dt1"), dtedBytes(wide))});
        QCOMPARE(refusalOf([&] { past.at(kSouth + 1.5, kWest + 7.5); }),
                 QStringLiteral("Incorrect DTED file: Either Latitude or Longitude value must not be equal to 0.0 "));
        // 9 seconds is step 3, past the last index of 2, so the index check answers here. At 7.5
        // above, the western line still exists and the refusal comes later.
        QCOMPARE(refusalOf([&] { past.at(kSouth, kWest + 9); }),
                 QStringLiteral("Incorrect DTED file: NorthWest Longitude value must be between 0.0 and 3"));
        QCOMPARE(refusalOf([&] { past.at(kSouth + 9, kWest); }),
                 QStringLiteral("Incorrect DTED file: NorthWest Latitude value must be between 0.0 and 3"));
    }

    // ---- shipped samples ------------------------------------------------------

    void samplesPlaceGroundNodes_data()
    {
        QTest::addColumn<QString>("config");
        QTest::newRow("DEM") << QStringLiteral("terrain-dem.config");
        QTest::newRow("DTED") << QStringLiteral("terrain-dted.config");
    }

    void samplesPlaceGroundNodes()
    {
        QFETCH(QString, config);
        setPreferences(false, {});
        KelioTest::loadCatalogueWithoutSimulator();
        const QString folder = KelioTest::stageDir() + QStringLiteral("/scenarios/terrain");
        const QString previous = QDir::currentPath();
        // File names given relative to the scenario folder resolve there during the load. The old
        // directory is put back before the first check, since a failed check returns at once and
        // would leave the other tests in the wrong place.
        QDir::setCurrent(folder);
        const qsizetype mark = terrainLogSize();
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        const bool loaded = SFileIOHandler::instance()->loadScenario(folder + u'/' + config, scenario);
        QDir::setCurrent(previous);
        QVERIFY(loaded);
        QCOMPARE(terrainLogSince(mark), QStringList());
        QStringList boxes;
        // The texts are gathered so that a failure prints what the boxes said.
        for (const KelioTest::ShownBox &box : m_boxes->boxes())
            boxes << box.text;
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
        // The samples' height function, as the generator writes it.
        auto height = [](int i, int k) {
            const double hill = 400.0 * std::exp(-((i - 70) * (i - 70) + (k - 50) * (k - 50)) / 800.0);
            return double(int(20 + 2 * i + k + hill));
        };
        const struct
        {
            // Line and point are the grid place whose height the node must have, passed to the
            // height function in that order. The set includes the top of the hill and the corner
            // at 0, 0.
            int node, line, point;
        } nodes[] = {{1, 10, 10}, {2, 70, 50}, {3, 120, 120}, {4, 0, 0}, {5, 33, 97}};
        SFileIOHandler *io = SFileIOHandler::instance();
        QCOMPARE(io->placementRecordCount(), 5);
        for (const auto &n : nodes) {
            // Records are found by node id, so the test does not depend on their order in the
            // handler. The pointer stays null when no record matches, which the check after the
            // loop catches.
            const NodePlacementRecord *record = nullptr;
            for (int i = 0; i < io->placementRecordCount(); ++i)
                if (io->placementRecords()[i].nodeId == n.node)
                    record = &io->placementRecords()[i];
            QVERIFY(record);
            const Coordinates &p = record->mobility.current.position;
            // The height is the third coordinate of the stored position. The narrow tolerance
            // allows for the degree arithmetic but not for a neighbouring sample.
            QVERIFY2(std::fabs(p.common.c3 - height(n.line, n.point)) < 1e-6,
                     qPrintable(QStringLiteral("node %1: %2").arg(n.node).arg(p.common.c3)));
        }
    }
};

// Supplies main() with the application object. The class is declared in a source file, so its
// generated meta-object code has to be included after it.
QTEST_MAIN(TestTerrainReaders)
#include "tst_terrainreaders.moc"
