// The DEM and DTED look-ups against an independent reader of the same
// formats (the gdal command-line tools, used by the tests only): on
// generated files of 121 and 1201 samples a side, and a DTED file of 3601,
// every probed sample and the four corners must agree. A DEM of 3601 is
// 80 MB of text that reads like the 1201 one, only slower. Without the tools the test is skipped,
// except in CI, where their absence is a failure.

#include "support/Conditions.h"
#include "support/TestSupport.h"
#include "Visualizer/STerrainFileWriters.h"
#include "ConfigFileParser/StoreBuilder.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace TerrainFiles;

namespace {

// Heights with slopes both ways, sub-metre detail and negative ground, so
// a sample taken from the wrong line, point or sign shows.
// The sines and cosines are tabulated once: the 3601-sample grid asks for
// 13 million heights, and each table entry is the very value the formula
// computes.
constexpr int OracleMaxSide = 3601;

int oracleHeight(int i, int k)
{
    static const auto tables = [] {
        std::vector<double> sines(OracleMaxSide), cosines(OracleMaxSide);
        for (int n = 0; n < OracleMaxSide; ++n) {
            sines[size_t(n)] = std::sin(n * 0.013);
            cosines[size_t(n)] = std::cos(n * 0.017);
        }
        return std::pair(std::move(sines), std::move(cosines));
    }();
    const double sine = i < OracleMaxSide ? tables.first[size_t(i)] : std::sin(i * 0.013);
    const double cosine = k < OracleMaxSide ? tables.second[size_t(k)] : std::cos(k * 0.017);
    return int(150 + 400 * sine * cosine + (i * 7 + k * 3) % 23) - 60;
}

// One sample of a grid: line (DEM profile, DTED longitude line) and point.
struct OracleSample
{
    int line;
    int point;
};

// Corners, both edges and a spread of inner samples; the same list for
// every grid of one side.
std::vector<OracleSample> oracleSamples(int side)
{
    std::vector<OracleSample> samples;
    const int last = side - 1;
    for (int line : {0, 1, last / 2, last - 1, last})
        for (int point : {0, 1, last / 2, last - 1, last})
            samples.push_back({line, point});
    unsigned state = 12345u + unsigned(side);
    for (int n = 0; n < 3000; ++n) {
        state = state * 1103515245u + 12345u;
        const int line = int((state >> 8) % unsigned(side));
        state = state * 1103515245u + 12345u;
        const int point = int((state >> 8) % unsigned(side));
        samples.push_back({line, point});
    }
    return samples;
}

// The oracle takes a DTED file's origin from its UHL record and places each
// data record by the longitude count in its own header; ours reads the
// corners from the DSI record and the records in file order, and looks at
// neither field. The generated files leave both blank, so they are filled
// here to say the same as the DSI record and the record order.
QByteArray oracleDtedBytes(QByteArray bytes, const DtedSpec &spec)
{
    bytes.replace(DtedUhl + 4, 8, spec.southWest.mid(7, 8)); // longitude of origin, DDDMMSSH
    bytes.replace(DtedUhl + 12, 8, QByteArray(QByteArray("0") + spec.southWest.left(7))); // latitude, DDDMMSSH
    const qsizetype recordSize = 2 * qsizetype(spec.points) + 12;
    for (int line = 0; line < spec.lines; ++line) {
        const qsizetype at = DtedData + line * recordSize;
        bytes[at + 4] = char(line >> 8);
        bytes[at + 5] = char(line & 0xFF);
    }
    return bytes;
}

// A terrain record holding one file, read through the same initialisation
// that places ground nodes; freed when it goes.
struct OracleTerrain
{
    TerrainData data;
    QString refusal;

    OracleTerrain(int source, const QString &path)
    {
        data.terrainDataType = source;
        const QString key = source == ELEVATION_DEM ? QStringLiteral("DEM-FILENAME") : QStringLiteral("DTED-FILENAME");
        auto store = StoreBuilder::make({key + QStringLiteral("[0] ") + path});
        try {
            if (source == ELEVATION_DEM)
                DEM_Initialize(&data, store.get());
            else
                SDtedTerrain::instance()->initialize(&data, store.get());
        } catch (const SFileIOException &e) {
            refusal = e.message();
        }
    }
    ~OracleTerrain() { TERRAIN_ReleaseElevationData(&data); }
    OracleTerrain(const OracleTerrain &) = delete;
    OracleTerrain &operator=(const OracleTerrain &) = delete;

    // The elevation at (latitude, longitude) in degrees, as node placement
    // asks for it; a refusal's text goes to `refused`.
    double at(double latitude, double longitude, QString &refused)
    {
        SVector3 position(latitude, longitude, 0.0);
        int fileIndex = 0;
        try {
            if (data.terrainDataType == ELEVATION_DEM)
                DEM_GetElevation(&data, &position, &fileIndex);
            else
                SDtedTerrain::instance()->getElevation(&data, &position, &fileIndex);
        } catch (const SFileIOException &e) {
            refused = e.message();
        }
        return position.z;
    }
};

QString oracleProgram(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a tool to its end; its standard output, or a null array on failure.
QByteArray oracleRun(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

class TestTerrainOracle : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_info;
    QString m_location;

private slots:
    void initTestCase()
    {
        m_info = oracleProgram("gdalinfo");
        m_location = oracleProgram("gdallocationinfo");
        if (m_info.isEmpty() || m_location.isEmpty())
            KELIO_SKIP_UNLESS_PROMISED("gdalinfo or gdallocationinfo not installed (package gdal-bin)");
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The oracle knows nothing of the terrain correction: compare the
        // samples as the file holds them.
        QSettings preferences(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("terrain/enable_terrain_correction"), false);
    }

    void samplesAndCorners_data()
    {
        QTest::addColumn<bool>("dem");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("step"); // arc seconds
        QTest::newRow("DEM 121") << true << 121 << 3.0;
        QTest::newRow("DEM 1201") << true << 1201 << 3.0;
        QTest::newRow("DTED 121") << false << 121 << 3.0;
        QTest::newRow("DTED 1201") << false << 1201 << 3.0;
        QTest::newRow("DTED 3601") << false << 3601 << 1.0;
    }

    void samplesAndCorners()
    {
        QFETCH(bool, dem);
        QFETCH(int, side);
        QFETCH(double, step);
        const double south = 34 * 3600.0;
        const double west = -120 * 3600.0;
        const double span = step * (side - 1);
        const QString path = m_dir->filePath(QStringLiteral("%1-%2.%3").arg(dem ? "dem" : "dted").arg(side).arg(dem ? "dem" : "dt1"));
        if (dem) {
            DemSpec spec;
            spec.south = south;
            spec.west = west;
            spec.step = step;
            spec.profiles = spec.points = side;
            spec.minimum = -1000;
            spec.maximum = 1000;
            spec.value = oracleHeight;
            QVERIFY(writeFile(path, demBytes(spec)));
        } else {
            auto corner = [](double seconds, int degreeDigits, char positive, char negative) -> QByteArray {
                const int whole = int(std::fabs(seconds));
                return QByteArray::number(whole / 3600).rightJustified(degreeDigits, '0')
                       + QByteArray::number(whole / 60 % 60).rightJustified(2, '0')
                       + QByteArray::number(whole % 60).rightJustified(2, '0') + (seconds < 0 ? negative : positive);
            };
            DtedSpec spec;
            spec.southWest = corner(south, 2, 'N', 'S') + corner(west, 3, 'E', 'W');
            spec.northEast = corner(south + span, 2, 'N', 'S') + corner(west + span, 3, 'E', 'W');
            spec.longitudeTenths = spec.latitudeTenths = int(step * 10);
            spec.lines = spec.points = side;
            spec.value = oracleHeight;
            QVERIFY(writeFile(path, oracleDtedBytes(dtedBytes(spec), spec)));
        }

        OracleTerrain terrain(dem ? ELEVATION_DEM : ELEVATION_DTED, path);
        QCOMPARE(terrain.refusal, QString());

        // Corners. The oracle treats every sample as the centre of a cell
        // and reports the outer edges of the cells, half a sample beyond
        // the sample positions this reader gives as the file's corners.
        const QJsonObject info = QJsonDocument::fromJson(oracleRun(m_info, {QStringLiteral("-json"), path})).object();
        QVERIFY2(!info.isEmpty(), "gdalinfo gave no description");
        const QJsonArray size = info.value(QLatin1String("size")).toArray();
        QCOMPARE(size.at(0).toInt(), side);
        QCOMPARE(size.at(1).toInt(), side);
        const QJsonArray transform = info.value(QLatin1String("geoTransform")).toArray();
        const double halfX = transform.at(1).toDouble() / 2;
        const double halfY = -transform.at(5).toDouble() / 2;
        QCOMPARE(halfX * 2 * 3600, step);
        const QJsonObject corners = info.value(QLatin1String("cornerCoordinates")).toObject();
        const QJsonArray lowerLeft = corners.value(QLatin1String("lowerLeft")).toArray();
        const QJsonArray upperRight = corners.value(QLatin1String("upperRight")).toArray();
        double ours[4];
        if (dem) {
            const DemFile *file = static_cast<const DemFileTable *>(terrain.data.elevationData)->files[0];
            ours[0] = file->southLatitude, ours[1] = file->westLongitude;
            ours[2] = file->northLatitude, ours[3] = file->eastLongitude;
        } else {
            const DtedFile *file = static_cast<const DtedFileTable *>(terrain.data.elevationData)->files[0];
            ours[0] = file->southLatitude, ours[1] = file->westLongitude;
            ours[2] = file->northLatitude, ours[3] = file->eastLongitude;
        }
        // gdalinfo prints seven decimals of a degree.
        const double printed = 1e-7;
        QVERIFY(std::fabs(ours[0] / 3600 - (lowerLeft.at(1).toDouble() + halfY)) <= printed);
        QVERIFY(std::fabs(ours[1] / 3600 - (lowerLeft.at(0).toDouble() + halfX)) <= printed);
        QVERIFY(std::fabs(ours[2] / 3600 - (upperRight.at(1).toDouble() - halfY)) <= printed);
        QVERIFY(std::fabs(ours[3] / 3600 - (upperRight.at(0).toDouble() - halfX)) <= printed);

        // Samples, exactly at sample positions so that neither side
        // interpolates: for the oracle each one is the middle of its cell,
        // so rounding in the degrees cannot tip it into a neighbour. All go
        // through one run of the oracle.
        const std::vector<OracleSample> samples = oracleSamples(side);
        QByteArray points;
        for (const OracleSample &s : samples) {
            const double longitude = (west + s.line * step) / 3600;
            const double latitude = (south + s.point * step) / 3600;
            points += QByteArray::number(longitude, 'g', 17) + ' ' + QByteArray::number(latitude, 'g', 17) + '\n';
        }
        const QList<QByteArray> answers =
            oracleRun(m_location, {QStringLiteral("-valonly"), QStringLiteral("-geoloc"), path}, points)
                .trimmed()
                .split('\n');
        QCOMPARE(answers.size(), qsizetype(samples.size()));
        int wrong = 0;
        for (size_t n = 0; n < samples.size(); ++n) {
            const OracleSample &s = samples[n];
            const double latitude = (south + s.point * step) / 3600;
            const double longitude = (west + s.line * step) / 3600;
            QString refused;
            const double value = terrain.at(latitude, longitude, refused);
            bool parsed = false;
            const double expected = answers.at(qsizetype(n)).trimmed().toDouble(&parsed);
            QVERIFY2(parsed, answers.at(qsizetype(n)).constData());
            if (refused.isEmpty() && std::fabs(value - expected) < 1e-6 && expected == oracleHeight(s.line, s.point))
                continue;
            if (++wrong <= 5)
                qWarning("line %d point %d: ours %.9g%s, oracle %g, written %d", s.line, s.point, value,
                         refused.isEmpty() ? "" : qPrintable(QStringLiteral(" (refused: %1)").arg(refused)),
                         expected, oracleHeight(s.line, s.point));
        }
        QCOMPARE(wrong, 0);
    }
};

QTEST_GUILESS_MAIN(TestTerrainOracle)
#include "tst_terrainoracle.moc"
