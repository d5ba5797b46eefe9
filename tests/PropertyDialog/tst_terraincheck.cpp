// The terrain readers on small files written here (good, truncated and
// corrupt), and what the scenario level's Apply makes of terrain changes:
// files taken back, the canvas box grown or moved onto the terrain.

#include "ConfigFileParser/SFileIOException.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFile.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Creates missing parent folders and replaces earlier content, so one name can be reused from row
// to row. A failed open is recorded as a test failure but returns only from this helper; the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// ---- fixtures ----

// printf into bytes.
[[gnu::format(printf, 1, 2)]] QByteArray bytesf(const char *format, ...)
{
    // Output beyond 255 characters is cut off. vsnprintf returns the length it would have needed,
    // or a negative value on error, so the clamp keeps the byte count within what the buffer
    // really holds.
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QByteArray(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
}

// With "%24.15E" the result is 24 characters wide: 122400 becomes 1.224000000000000E+05, 21
// characters, with three blanks in front. The byte offsets used in readers_data rely on these
// widths.
QByteArray field(const char *format, double value)
{
    return bytesf(format, value);
}

// Fills with blanks up to the next multiple of the block size. 162 bytes grow to 1024, while a
// size that is already a multiple, zero included, is left alone.
QByteArray padTo(QByteArray bytes, int block)
{
    if (bytes.size() % block)
        bytes.append(QByteArray(block - bytes.size() % block, ' '));
    return bytes;
}

// A geographic DEM in arc seconds: `profiles` west-to-east profiles of
// `points` elevations, one resolution step apart.
struct DemFields
{
    // The default tile covers one degree: latitude 34 to 35 and longitude -120 to -119, each times
    // 3600.
    double south = 34 * 3600.0;
    double west = -120 * 3600.0;
    double north = 35 * 3600.0;
    double east = -119 * 3600.0;
    int profiles = 3;
    int points = 3;
    // A value other than 1 makes the reader refuse the file; bad.dem is made this way.
    int pattern = 1;
    // Goes into the first of the fifteen projection parameters; the others are zero.
    double projection = 0.0;
    int unit = 3;
    // Written to the header as it stands, not computed from the elevations, so a test can tell the
    // two apart.
    double minimum = 0.0;
    std::vector<int> values; // profile by profile; 100 + index when empty
};

// The header is 144 bytes of name, 24 of codes, 360 of projection parameters, 18 of unit codes and
// then, from byte 546, the corners, with the whole padded to 1024. Each profile has 144 bytes of
// its own header, six characters for each elevation and the same padding. Tests cut and patch
// files at these offsets, so changing a width here means changing them too.
QByteArray demBytes(const DemFields &fields)
{
    QByteArray a = QByteArray("TEST QUADRANGLE").leftJustified(144, ' ');
    a += bytesf("%6d%6d%6d%6d", 1, fields.pattern, 0, 0);
    for (int i = 0; i < 15; ++i)
        a += field("%24.15E", i == 0 ? fields.projection : 0.0);
    a += bytesf("%6d%6d%6d", fields.unit, 2, 4);
    // The order is south-west, north-west, north-east, south-east, each as longitude then
    // latitude. The south-east latitude is thus the eighth value.
    const double corners[8] = {fields.west, fields.south, fields.west, fields.north,
                               fields.east, fields.north, fields.east, fields.south};
    for (double c : corners)
        a += field("%24.15E", c);
    a += field("%24.15E", fields.minimum) + field("%24.15E", 200.0) + field("%24.15E", 0.0);
    a += bytesf("%6d", 0);
    // Taken from the north-south extent: three points over 3600 seconds give 1800. The lower limit
    // of 1 avoids a division by zero for a single point. The same step also spaces the profiles
    // eastward.
    const double step = (fields.north - fields.south) / std::max(1, fields.points - 1);
    a += field("%12.6E", step) + field("%12.6E", step) + field("%12.6E", 1.0);
    a += bytesf("%6d%6d", 1, fields.profiles);
    a = padTo(a, 1024);
    for (int p = 0; p < fields.profiles; ++p) {
        // Profile numbers in the file start at 1, and the third field, 12 bytes in, is the number
        // of elevations.
        QByteArray b = bytesf("%6d%6d%6d%6d", 1, p + 1, fields.points, 1);
        b += field("%24.15E", fields.west + p * step) + field("%24.15E", fields.south);
        b += field("%24.15E", 0.0) + field("%24.15E", 0.0) + field("%24.15E", 200.0);
        for (int k = 0; k < fields.points; ++k) {
            // Numbers the elevations through all profiles: point 1 of profile 2 is 2 * 3 + 1 = 7
            // and so holds 107 by default.
            const int i = p * fields.points + k;
            b += bytesf("%6d", fields.values.empty() ? 100 + i : fields.values[size_t(i)]);
        }
        // Each profile is padded to a block of its own, so with short profiles the second starts
        // at byte 2048.
        a += padTo(b, 1024);
    }
    return a;
}

// A DTED file of `lines` longitude lines of `points` samples (big-endian
// sign-magnitude words) with the corners as DSI fields.
QByteArray dtedBytes(const char *southWest, const char *northEast, int lines = 2, int points = 2,
                     const std::vector<int> &samples = {})
{
    // The three header records take 80, 648 and 2700 bytes, so the elevation data starts at byte
    // 3428. The tests for cut files count from these sizes.
    QByteArray uhl = QByteArray("UHL1").leftJustified(80, ' ');
    // The first four digits are read back as a longitude interval of 3.0, so the field counts in
    // tenths.
    uhl.replace(20, 8, "00300030");
    // Line count first, then point count, four digits each; the row with the huge point count
    // overwrites exactly these eight bytes.
    uhl.replace(47, 8, bytesf("%04d%04d", lines, points));
    QByteArray dsi = QByteArray("DSI").leftJustified(648, ' ');
    // A corner is 15 characters, such as "340000N1200000W". The 15 zeros fill the place of the
    // corner between the two, which puts the north-east one 30 characters after the south-west
    // one.
    const QByteArray corners = QByteArray(southWest) + QByteArray(15, '0') + QByteArray(northEast);
    dsi.replace(204, corners.size(), corners);
    QByteArray out = uhl + dsi + QByteArray("ACC").leftJustified(2700, ' ');
    for (int line = 0; line < lines; ++line) {
        QByteArray record(8, '\xaa');
        for (int k = 0; k < points; ++k) {
            const size_t i = size_t(line * points + k);
            const int value = samples.empty() ? 10 * line + k : samples[i];
            // The top bit is the sign and the rest the magnitude: -5 becomes 0x8005. A void is
            // written as all ones.
            const int word = value == SDtedTerrain::DtedVoid ? 0xFFFF : (value < 0 ? 0x8000 | -value : value);
            // High byte first, whatever the byte order of the machine.
            record += char(word >> 8);
            record += char(word & 0xFF);
        }
        // Eight bytes in front and four behind each line's samples, so a line of two points takes
        // 16 bytes.
        out += record + QByteArray(4, '\0');
    }
    return out;
}

// The west tile's corners by themselves, for rows that spoil one corner and keep the other valid.
const char kWestTileSW[] = "340000N1200000W";
const char kWestTileNE[] = "350000N1190000W";

QByteArray westTile()
{
    return dtedBytes("340000N1200000W", "350000N1190000W");
}

// Adjoins the west tile along longitude -119, so the two together span -120 to -118.
QByteArray eastTile()
{
    return dtedBytes("340000N1190000W", "350000N1180000W");
}

// ---- catalogue ----

const char *kMaster =
    "<?xml version=\"1.0\"?><root><category name=\"General\">"
    "<subcategory name=\"General\">"
    "<variable key=\"EXPERIMENT-NAME\" type=\"Text\" name=\"Experiment Name\" default=\"default\"/>"
    "<variable key=\"COORDINATE-SYSTEM\" type=\"Selection\" name=\"Coordinate System\" default=\"CARTESIAN\">"
    "<option value=\"CARTESIAN\" name=\"CARTESIAN\"/><option value=\"LATLONALT\" name=\"LATLONALT\"/></variable>"
    "<variable key=\"TERRAIN-SOUTH-WEST-CORNER\" type=\"Coordinates\" name=\"SW\" default=\"(0, 0)\"/>"
    "<variable key=\"TERRAIN-NORTH-EAST-CORNER\" type=\"Coordinates\" name=\"NE\" default=\"(1500, 1500)\"/>"
    "</subcategory><subcategory name=\"Terrain\">"
    "<variable key=\"TERRAIN-DATA-TYPE\" type=\"Text\" name=\"Terrain Data Type\" default=\"NONE\"/>"
    "<variable key=\"NUM-DEM-FILES\" type=\"Text\" name=\"Num Dem Files\" default=\"0\"/>"
    "<variable key=\"DEM-FILENAME\" type=\"Text\" name=\"Dem Filename\" default=\"\"/>"
    "<variable key=\"NUM-DTED-FILES\" type=\"Text\" name=\"Num Dted Files\" default=\"0\"/>"
    "<variable key=\"DTED-FILENAME\" type=\"Text\" name=\"Dted Filename\" default=\"\"/>"
    "<variable key=\"CARTESIAN-FILENAME\" type=\"Text\" name=\"Cartesian Filename\" default=\"\"/>"
    "</subcategory></category></root>";

// The propertytype is the key under which dialog() asks for the result. The two refpaths point at
// the subcategories of the master text above, so a variable a test wants to edit has to be
// declared there.
const char *kScenarioLevel =
    "<root><category name=\"Scenario Properties\" propertytype=\"ScenarioLevel\">"
    "<subcategory name=\"General\" refpath=\"General+General\"/>"
    "<subcategory name=\"Terrain\" refpath=\"General+Terrain\"/>"
    "</category></root>";

// Texts in the order recorded, so tests can compare the whole sequence.
QStringList boxTexts(const KelioTest::BoxRecorder &boxes)
{
    QStringList out;
    for (const auto &box : boxes.boxes())
        out.append(box.text);
    return out;
}

// Gives "KEYWORD=value" for each entry in list order. The array index is left out, so two elements
// of one array differ only by their values.
QStringList keywordsOf(const QList<SModVariableEntry *> &entries)
{
    QStringList out;
    for (const SModVariableEntry *entry : entries)
        out.append(entry->keyword + QLatin1Char('=') + entry->value);
    return out;
}

// Passed through the data table as an int and cast back in readers. The Header variants turn on
// the header-only argument of the same load function.
enum class Reader { Dem, DemHeader, Dted, DtedHeader, Cartesian };

} // namespace

// initTestCase writes a small catalogue and the terrain files once, into a temporary home. init
// and cleanup then run around each test and each data row: a new scenario is opened, bind stores
// values and attaches the dialog, edit makes pending changes, and Apply or a direct call to the
// terrain check follows.
class TestTerrainCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readers_data();
    void readers();
    void demVoidsAndSamples();
    void dtedSamplesAndCorners();
    void cartesianValues();

    void descriptionChangeReadsNothing();
    void coordinateSystemDecides_data();
    void coordinateSystemDecides();
    void unreadableChangedFileIsTakenBack();
    void canvasFollowsTerrain_data();
    void canvasFollowsTerrain();
    void smallerBoxAsks_data();
    void smallerBoxAsks();
    void dtedTilesUnite();
    void exceptionInCheckLetsApplyGoOn();

private:
    // The same dialog serves all the tests, so whatever one leaves attached to it has to be
    // removed in cleanup.
    SSDPropertyDialog *dialog()
    {
        return SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel"));
    }
    QString path(const char *name) const { return m_home.path() + QStringLiteral("/terrain/") + QLatin1String(name); }
    // The scenario level storing the pairs, bound to its dialog.
    SConfigGlobal *bind(const QList<QPair<const char *, QString>> &stored);
    SVariable *variable(const char *key, int index = 0);
    void edit(const char *key, const QString &value, int index = 0);
    QString stored(const char *key, int index = 0);
    QStringList log() const { return SVisualizerApp::instance()->gui()->errorLogMessages(); }

    QTemporaryDir m_home;
    // Given to the root hierarchy of each scenario by init. As a member it outlasts the scenarios
    // that cleanup closes.
    QWidget m_view;
    // Replaced by init before each test; nothing may keep it from one test to the next.
    S3DVisualizerScenario *m_scenario = nullptr;
    // How many messages the log held when the test began. The log runs on across tests, so checks
    // look only at what comes after this position.
    qsizetype m_logStart = 0;
};

void TestTerrainCheck::initTestCase()
{
    // The home is set before the holder is first used, and the catalogue is written before it is
    // loaded.
    qputenv("KELIO_HOME", m_home.path().toUtf8());
    const QString settings = m_home.path() + QStringLiteral("/gui/settings/");
    writeFile(settings + QStringLiteral("master.xml"), kMaster);
    QDir().mkpath(settings + QStringLiteral("protocol_models"));
    writeFile(settings + QStringLiteral("components/scenariolevel.cmp"), kScenarioLevel);
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    // Has to follow the load: the dialog checked on the next line is expected to exist from here
    // on.
    SDomDocumentHolder::instance()->slotLoadingFinished();
    QVERIFY(dialog());

    writeFile(path("tile.dem"), demBytes({}));
    DemFields bad;
    // One wrong header field in an otherwise good file, so its refusal can only come from that
    // field.
    bad.pattern = 2;
    writeFile(path("bad.dem"), demBytes(bad));
    writeFile(path("west.dt1"), westTile());
    writeFile(path("east.dt1"), eastTile());
    writeFile(path("grid.txt"), "2 2 1\n1 2\n3 4\n");
}

// Runs before each data row too, so changes to settings or stored values in one row do not reach
// the next.
void TestTerrainCheck::init()
{
    m_scenario = KelioTest::openScenario();
    m_scenario->rootHierarchy()->setSplitView(&m_view);
    m_logStart = log().size();
}

// Also runs after a failed test. The dialog outlives the scenario, so it is detached first;
// otherwise it would still point at a component of a scenario that is being closed.
void TestTerrainCheck::cleanup()
{
    if (SSDPropertyDialog *d = dialog())
        d->setComponent(nullptr);
    KelioTest::closeAll();
    // smallerBoxAsks turns unattended mode on, and the exception test installs a responder. A
    // failed check returns early from either test, so both settings are put back here.
    SMessageBox::setUnattended(false);
    SMessageBox::setResponder({});
}

// Accepts "KEY" for index 0 and "KEY[n]" for an array element. The list is stored first and the
// dialog attached afterwards, so the dialog meets the values as already stored and not as edits.
SConfigGlobal *TestTerrainCheck::bind(const QList<QPair<const char *, QString>> &stored)
{
    SConfigGlobal *global = m_scenario->configGlobal();
    for (const auto &pair : stored) {
        const QString key = QString::fromLatin1(pair.first);
        // "DEM-FILENAME[1]" gives the key "DEM-FILENAME"; the rest, "1]", loses its last character
        // and becomes index 1.
        const int bracket = key.indexOf(QLatin1Char('['));
        if (bracket < 0)
            global->addVariable(key, pair.second, 0);
        else
            global->addVariable(key.left(bracket), pair.second, key.mid(bracket + 1).chopped(1).toInt());
    }
    dialog()->setComponent(global);
    return global;
}

// Looks for the element on the page and creates it when it is missing. Returns null if the page
// does not list it under the key even then.
SVariable *TestTerrainCheck::variable(const char *key, int index)
{
    SSDPropertyDialogWidget *page = dialog()->page();
    auto find = [&]() -> SVariable * {
        if (const QList<SVariable *> *list = page->variablesOfKey(QLatin1String(key)))
            for (SVariable *v : *list)
                if (v->arrayIndex() == index)
                    return v;
        return nullptr;
    };
    if (SVariable *found = find())
        return found;
    // Further array elements, as the array editor makes them.
    QDomDocument document;
    // The key goes into the XML unescaped, so it must be a plain keyword.
    document.setContent(QByteArray("<variable key=\"") + key + "\" name=\"x\" type=\"Text\" default=\"\"/>");
    QList<SVariable *> made;
    page->createVariable(document.documentElement(), nullptr, &made, m_scenario->configGlobal(), index, false);
    // Searched for again rather than taken from the list of made variables, so the result is one
    // the page itself knows under this key and index.
    SVariable *v = find();
    if (v) {
        // The dialog was attached before this variable existed, so component and stored value have
        // to be set by hand. If nothing is stored, the variable keeps its empty default.
        v->setComponent(m_scenario->configGlobal());
        QString value;
        if (m_scenario->configGlobal()->getVariable(QLatin1String(key), index, value))
            v->setValue(value);
    }
    return v;
}

// Goes through the dialog as a change from an editor would, so the value is pending until
// validateForApply. If the variable is missing, the failure is recorded but the calling test
// continues.
void TestTerrainCheck::edit(const char *key, const QString &value, int index)
{
    SVariable *v = variable(key, index);
    QVERIFY2(v, key);
    dialog()->valueChanged(v, new SModVariableEntry(QLatin1String(key), value, index));
}

// Reads the scenario's configuration, not the page, so it shows what Apply has really written.
QString TestTerrainCheck::stored(const char *key, int index)
{
    QString value;
    m_scenario->configGlobal()->getVariable(QLatin1String(key), index, value);
    return value;
}

// ---- readers ----

void TestTerrainCheck::readers_data()
{
    // Most rows take a good file and cut or patch it at one spot, so that a single cause leads to
    // the outcome. "none" means the reader gave no grid and raised nothing.
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outcome"); // "grid", "none" or the refusal text

    const auto dem = int(Reader::DemHeader);
    const auto dted = int(Reader::DtedHeader);
    const auto cart = int(Reader::Cartesian);
    const QByteArray good = demBytes({});
    QTest::newRow("dem good") << dem << good << "grid";
    QTest::newRow("dem good, full") << int(Reader::Dem) << good << "grid";
    QTest::newRow("dem empty") << dem << QByteArray() << "none";
    // The 144-byte name is replaced by a five-byte line, which moves all the fields behind it.
    QTest::newRow("dem short name line") << dem << QByteArray("name\n") + good.mid(144) << "none";
    // 546 bytes is 144 + 24 + 360 + 18, so the file ends right where the corners should start.
    QTest::newRow("dem cut after unit codes") << dem << good.left(546) << "Num Rows not found";
    // The codes end at byte 168, so this cut falls inside the second projection parameter.
    QTest::newRow("dem cut before codes") << dem << good.left(200)
                                          << "Grid unit not found";
    // Exactly the header block and not one byte of a profile.
    QTest::newRow("dem cut before profile") << dem << good.left(1024)
                                            << "Incorrect DEM file: Number of rows in the profile should be equal to 1";
    // Keeps the first profile's 144 bytes of header and one elevation of six characters, while the
    // profile announces three.
    QTest::newRow("dem cut in elevations")
        << dem << good.left(1024 + 24 + 120 + 6)
        << "Incorrect DEM file: Profile 1 ends before its 3 elevations.";
    DemFields fields;
    fields.pattern = 2;
    QTest::newRow("dem pattern") << dem << demBytes(fields) << "Incorrect DEM file: Pattern Code should be equal to 1.";
    fields = {};
    fields.projection = 1.5;
    QTest::newRow("dem projection") << dem << demBytes(fields)
                                    << "Incorrect DEM file: Map projection parameters must be equal to 0.";
    fields = {};
    fields.unit = 2;
    QTest::newRow("dem unit") << dem << demBytes(fields) << "Incorrect DEM file: Unit code must be 3 arc-seconds.";
    QByteArray skewed = good;
    // Skips seven corner values of 24 bytes to reach the eighth, so the two southern corners no
    // longer agree.
    skewed.replace(546 + 7 * 24, 24, field("%24.15E", 1.0)); // south-east y
    QTest::newRow("dem skewed corner")
        << dem << skewed << "Incorrect DEM file: Latitude of SouthWest corner and EastSouth corner should be same.";
    QByteArray counts = good;
    // Overwrites the elevation count of the first profile, keeping the field six characters wide.
    counts.replace(1024 + 12, 6, " 99999");
    // A count the rest of the file cannot hold is refused before anything
    // is allocated for it.
    QTest::newRow("dem long profile") << dem << counts << "Unable to allocate memory.";
    QByteArray garbage = good;
    // Replaces the first elevation by a word. The expected text is the one for a file cut short,
    // so a word ends the numbers just as the end of the file does.
    garbage.replace(1024 + 24 + 120, 6, "   abc");
    QTest::newRow("dem word in elevations") << dem << garbage << "Incorrect DEM file: Profile 1 ends before its 3 elevations.";

    const QByteArray tile = westTile();
    QTest::newRow("dted good") << dted << tile << "grid";
    QTest::newRow("dted good, full") << int(Reader::Dted) << tile << "grid";
    QTest::newRow("dted short UHL") << dted << tile.left(40) << "none";
    // Only the four-character marker is spoiled; the size and the other fields stay right.
    QTest::newRow("dted no UHL") << dted << QByteArray("XXXX") + tile.mid(4) << "none";
    // The first record is whole, and 300 of the second record's 648 bytes follow.
    QTest::newRow("dted short DSI") << dted << tile.left(80 + 300)
                                    << "Incorrect DTED file: Data Set Indentification record not found";
    QTest::newRow("dted corrupt DSI") << dted << tile.left(80) + "XSI" + tile.mid(83)
                                      << "Incorrect DTED file: Data Set Indentification record found corrupt";
    QTest::newRow("dted bad hemisphere") << dted << dtedBytes("340000X1200000W", kWestTileNE)
                                         << "Incorrect DTED file: South hemisphere data is not found. ";
    QTest::newRow("dted bad east letter") << dted << dtedBytes(kWestTileSW, "350000N1190000N")
                                          << "Incorrect DTED file: Data of West hemisphere not found. ";
    // Both records with the corners are complete, and only 100 bytes of the third are left. The
    // full read is needed here because it goes on past the corners.
    QTest::newRow("dted no ACC, full") << int(Reader::Dted) << tile.left(80 + 648 + 100)
                                       << "Incorrect DTED file: Accuracy Description Record not found.";
    // Removes the four bytes behind the last line's samples and one byte of its last sample.
    QTest::newRow("dted cut in data, full") << int(Reader::Dted) << tile.chopped(5)
                                            << "Incorrect DTED file: Unable to read Elevation data information.";
    QByteArray wide = tile;
    // The counts now claim 2 lines of 9999 points, while the file still holds two points for each
    // line.
    wide.replace(47, 8, "00029999");
    QTest::newRow("dted huge point count, full")
        << int(Reader::Dted) << wide << "Incorrect DTED file: Unable to read Elevation data information.";

    QTest::newRow("cartesian good") << cart << QByteArray("2 3 1\n1 2 3\n4 5 6\n") << "grid";
    QTest::newRow("cartesian short header") << cart << QByteArray("2 3") << "none";
    QTest::newRow("cartesian header word") << cart << QByteArray("2 x 1 1 1") << "none";
    QTest::newRow("cartesian missing value") << cart << QByteArray("2 3 1\n1 2 3\n4 5") << "none";
    // The counts promise nearly ten billion values and the file has two, so they have to be judged
    // against its size.
    QTest::newRow("cartesian counts past the file") << cart << QByteArray("99999 99999 1\n1 2") << "none";
    // With no columns the number of values is zero, so a check on the product alone would let this
    // row count through.
    QTest::newRow("cartesian empty but long") << cart << QByteArray("99999999999 0 1\n") << "none";
    QTest::newRow("cartesian negative count") << cart << QByteArray("-2 3 1\n1 2 3") << "none";
}

void TestTerrainCheck::readers()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    writeFile(path("reader.bin"), bytes);
    KelioTest::BoxRecorder boxes;
    // Full reads test the tile against a latitude/longitude canvas.
    m_scenario->configGlobal()->settings()->coordinateSystem = 1;
    // The settings were changed directly, so the bounds derived from them have to be worked out
    // again before the load.
    m_scenario->configGlobal()->updateTerrainBounds();
    STerrainResource probe(0, 0, QStringLiteral("a\t").repeated(20));
    QString refusal;
    bool haveGrid = false;
    try {
        STerrainGridPtr grid;
        switch (Reader(reader)) {
        case Reader::Dem:
        case Reader::DemHeader:
            grid = probe.loadDem(path("reader.bin"), Reader(reader) == Reader::DemHeader);
            break;
        case Reader::Dted:
        case Reader::DtedHeader:
            grid = probe.loadDted(path("reader.bin"), Reader(reader) == Reader::DtedHeader);
            break;
        case Reader::Cartesian:
            grid = probe.loadCartesian(path("reader.bin"));
            break;
        }
        // The grid lives only inside the try block, so whether there was one is noted here for the
        // comparison below.
        haveGrid = bool(grid);
    } catch (const SFileIOException &e) {
        // Besides the text, the exception must carry the code for the output window.
        QCOMPARE(e.code(), int(SFileIOException::OutputWindow));
        refusal = e.message();
    }
    // Folds three results into one string: a grid, a refusal with its text, or neither.
    QCOMPARE(haveGrid ? QStringLiteral("grid") : refusal.isEmpty() ? QStringLiteral("none") : refusal, outcome);
}

void TestTerrainCheck::demVoidsAndSamples()
{
    // A void amid 100, 110, 120 and 130 (voids elsewhere, filled later)
    // takes their integer mean; an isolated void takes the file's minimum.
    const int v = DEM_VoidElevation;
    DemFields fields;
    // Profile 0 is 100, 110, 120 and profile 1 starts with 130. The void at profile 1, point 1 has
    // these four as its valid neighbours: 460 / 4 = 115.
    fields.values = {100, 110, 120, 130, v, v, v, v, v};
    writeFile(path("voids.dem"), demBytes(fields));
    STerrainFile file = openTerrainFile(path("voids.dem"));
    QVERIFY(file);
    DemFile dem;
    QVERIFY(DEM_ReadFile(file.get(), &dem));
    QCOMPARE(int(dem.profiles.size()), 3);
    for (int k = 0; k < 3; ++k)
        QVERIFY(DEM_ReadProfile(file.get(), k + 1, &dem.profiles[size_t(k)], 1.0f));
    QCOMPARE(DEM_LongestProfile(), 3);
    // Runs after all the profiles are read, because a void takes neighbours from the profiles on
    // both sides.
    DEM_FillVoids(&dem);
    QCOMPARE(dem.profiles[1].elevations[1], std::int16_t(115));
    QCOMPARE(dem.southLatitude, 34 * 3600.0);
    QCOMPARE(dem.eastLongitude, -119 * 3600.0);

    // An isolated void: nothing valid around it.
    fields = {};
    // Below zero and unlike any elevation in the file, so the result can only stem from the header
    // field.
    fields.minimum = -7;
    fields.profiles = 1;
    fields.points = 3;
    fields.values = {v, v, v};
    writeFile(path("voids.dem"), demBytes(fields));
    file = openTerrainFile(path("voids.dem"));
    DemFile lone;
    QVERIFY(DEM_ReadFile(file.get(), &lone));
    // Read with 2.0 where the reading above used 1.0. The void still becomes -7, so the header's
    // minimum is used as it stands.
    QVERIFY(DEM_ReadProfile(file.get(), 1, &lone.profiles[0], 2.0f));
    DEM_FillVoids(&lone);
    QCOMPARE(lone.profiles[0].elevations[0], std::int16_t(-7));

    // A full read scales by the z resolution and keeps the corners.
    STerrainResource probe(0, 0, QString());
    // On a latitude/longitude canvas that holds the tile.
    SScenarioSettings *settings = m_scenario->configGlobal()->settings();
    settings->coordinateSystem = 1;
    // Index 0 is the latitude and index 1 the longitude, here in degrees, while the file counts in
    // arc seconds.
    settings->southWestCorner[0] = 34;
    settings->southWestCorner[1] = -120;
    m_scenario->configGlobal()->updateTerrainBounds();
    STerrainGridPtr grid = probe.loadDem(path("tile.dem"), false);
    QVERIFY(grid);
    QCOMPARE(grid->rows, 3);
    QCOMPARE(grid->columns, 3);
    // The first index is the profile: 100 + 2 * 3 + 1 = 107. With the indices swapped the value
    // would be 105.
    QCOMPARE(grid->values[2][1], std::int16_t(107));
}

void TestTerrainCheck::dtedSamplesAndCorners()
{
    // The three forms a sample can take: sign bit with magnitude, plain positive, and all ones for
    // a void.
    QCOMPARE(SDtedTerrain::decodeElevation(0x80, 0x05), -5);
    QCOMPARE(SDtedTerrain::decodeElevation(0x00, 0x05), 5);
    QCOMPARE(SDtedTerrain::decodeElevation(0xFF, 0xFF), int(SDtedTerrain::DtedVoid));

    writeFile(path("south.dt1"), dtedBytes("450000S0070000W", "440000S0060000W", 2, 3,
                                           {5, SDtedTerrain::DtedVoid, 7, 8, 9, 10}));
    STerrainFile file = openTerrainFile(path("south.dt1"));
    DtedFile dted;
    SDtedTerrain *reader = SDtedTerrain::instance();
    // The records are read in the order they have in the file, from one open handle, so none of
    // these calls may be left out or moved.
    QVERIFY(reader->readUserHeader(file.get(), &dted));
    QCOMPARE(dted.longitudeInterval, 3.0);
    QCOMPARE(dted.lineCount, 2);
    QCOMPARE(dted.pointCount, 3);
    reader->readDataSetIdentification(file.get(), &dted);
    // 45 degrees south is -45 * 3600 seconds, and 7 degrees west is -7 * 3600 = -25200.
    QCOMPARE(dted.southLatitude, -162000.0);
    QCOMPARE(dted.westLongitude, -25200.0);
    reader->readAccuracyDescription(file.get());
    // Without the correction a void is 10 below the lowest sample (0 here).
    KelioTest::TemporaryHome home;
    // The settings object is a temporary that ends with this statement, so the preference is
    // written out before the elevations are read.
    QSettings(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("terrain/enable_terrain_correction"), false);
    reader->readElevations(file.get(), &dted);
    QCOMPARE(dted.lines[0][1], std::int16_t(-10));
    // Line first, then point: the last sample of the second line.
    QCOMPARE(dted.lines[1][2], std::int16_t(10));
    QCOMPARE(dted.maxElevation, std::int16_t(10));
}

void TestTerrainCheck::cartesianValues()
{
    // A word that is no number is 0, values truncate toward zero and are
    // clamped to 16 bits; the grid is centred on the origin.
    writeFile(path("values.txt"), "2 3 7\nx 70000 2.9\n-3.9 4 5");
    STerrainResource probe(0, 0, QString());
    STerrainGridPtr grid = probe.loadCartesian(path("values.txt"));
    QVERIFY(grid);
    // The first row in the file is "x 70000 2.9": the word gives 0, 70000 stops at 32767 and 2.9
    // loses its fraction.
    QCOMPARE(grid->values[0], (std::vector<std::int16_t>{0, std::int16_t(32767), 2}));
    // -3.9 becomes -3 and not -4, so the cut goes toward zero for negative values as well.
    QCOMPARE(grid->values[1], (std::vector<std::int16_t>{-3, 4, 5}));
    QCOMPARE(grid->unitCode, 7);
    // Three columns and two rows both give -1, which is half of each count in whole numbers,
    // negated.
    QCOMPARE(grid->originX, -1.0);
    QCOMPARE(grid->originY, -1.0);
    QCOMPARE(grid->minElevation, std::int16_t(-3));
}

// ---- Apply ----

void TestTerrainCheck::descriptionChangeReadsNothing()
{
    // The stored file is missing: reading it would say so.
    bind({{"COORDINATE-SYSTEM", "LATLONALT"}, {"TERRAIN-DATA-TYPE", "DEM"}, {"DEM-FILENAME", path("gone.dem")}});
    // The recorder comes before the edit, so it also catches a box that the edit itself would
    // raise.
    KelioTest::BoxRecorder boxes;
    edit("EXPERIMENT-NAME", QStringLiteral("renamed"));
    QVERIFY(dialog()->page()->validateForApply());
    // No box means the missing file was never tried, since only a non-terrain keyword has changed.
    QCOMPARE(boxTexts(boxes), QStringList());
    QCOMPARE(stored("EXPERIMENT-NAME"), QStringLiteral("renamed"));
}

void TestTerrainCheck::coordinateSystemDecides_data()
{
    // Together the rows say that the check is skipped only when the pending system is CARTESIAN
    // and the stored one is CARTESIAN or absent. An unchanged CARTESIAN is still checked.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("pending"); // empty: no change
    QTest::addColumn<bool>("checked");

    QTest::newRow("cartesian, to cartesian") << "CARTESIAN" << "CARTESIAN" << false;
    QTest::newRow("cartesian, to latlon") << "CARTESIAN" << "LATLONALT" << true;
    QTest::newRow("cartesian, unchanged") << "CARTESIAN" << "" << true;
    QTest::newRow("latlon, to cartesian") << "LATLONALT" << "CARTESIAN" << true;
    QTest::newRow("none stored, to cartesian") << "" << "CARTESIAN" << false;
}

void TestTerrainCheck::coordinateSystemDecides()
{
    QFETCH(QString, current);
    QFETCH(QString, pending);
    QFETCH(bool, checked);
    // The stored file is good, so a complaint can only concern the pending bad one.
    QList<QPair<const char *, QString>> stored{{"TERRAIN-DATA-TYPE", "DEM"}, {"DEM-FILENAME", path("tile.dem")}};
    if (!current.isEmpty())
        stored.append({"COORDINATE-SYSTEM", current});
    bind(stored);
    KelioTest::BoxRecorder boxes;
    // The check is called directly: it is what decides, and Apply's own
    // coordinate-system reactions are not under test here.
    QList<SModVariableEntry *> entries;
    if (!pending.isEmpty())
        entries.append(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), pending, 0));
    auto *file = new SModVariableEntry(QStringLiteral("DEM-FILENAME"), path("bad.dem"), 0);
    entries.append(file);
    dialog()->page()->checkTerrainOnApply(m_scenario->configGlobal(), entries);
    // A checked bad file is taken out of the pending list. The pointer is only compared with the
    // entries and not followed, as the entry may be gone by then.
    QCOMPARE(!entries.contains(file), checked);
    QCOMPARE(boxTexts(boxes).contains(QStringLiteral("Dem file exception caught, please retry loading.")), checked);
    // The entries were made here and handed over outside the dialog, so those still in the list
    // are deleted here.
    qDeleteAll(entries);
}

void TestTerrainCheck::unreadableChangedFileIsTakenBack()
{
    bind({{"COORDINATE-SYSTEM", "LATLONALT"},
          {"TERRAIN-DATA-TYPE", "DEM"},
          {"NUM-DEM-FILES", "2"},
          {"DEM-FILENAME[0]", path("tile.dem")},
          {"DEM-FILENAME[1]", path("tile.dem")},
          {"TERRAIN-SOUTH-WEST-CORNER", "(34, -120)"},
          {"TERRAIN-NORTH-EAST-CORNER", "(35, -119)"}});
    KelioTest::BoxRecorder boxes;
    // Only the second of two files is changed, so the take-back has to hit index 1 and leave index
    // 0 alone.
    edit("DEM-FILENAME", path("gone.dem"), 1);
    edit("EXPERIMENT-NAME", QStringLiteral("kept"));
    // Apply succeeds although one change is withdrawn, and the unrelated edit is still written.
    QVERIFY(dialog()->page()->validateForApply());
    const QString taken = QStringLiteral("Incorrect Dem File: %1, switching back to previous value.").arg(path("gone.dem"));
    QVERIFY2(boxTexts(boxes).contains(taken), qPrintable(boxTexts(boxes).join(QLatin1Char('|'))));
    QCOMPARE(variable("DEM-FILENAME", 1)->value(), path("tile.dem"));
    QCOMPARE(stored("DEM-FILENAME", 1), path("tile.dem"));
    // The withdrawn change must not stay pending either, or the next Apply would meet it again.
    QCOMPARE(dialog()->page()->pendingValue(m_scenario->configGlobal(), QStringLiteral("DEM-FILENAME"), 1), QString());
    QCOMPARE(stored("EXPERIMENT-NAME"), QStringLiteral("kept"));
}

void TestTerrainCheck::canvasFollowsTerrain_data()
{
    QTest::addColumn<QString>("southWest");
    QTest::addColumn<QString>("northEast");
    QTest::addColumn<QStringList>("after"); // the pending entries afterwards

    const QString cs = QStringLiteral("COORDINATE-SYSTEM=LATLONALT");
    // The canvas lies within the tile, so the pending list stays as it was.
    QTest::newRow("overlapping") << "(34.2, -119.8)" << "(34.8, -119.2)" << QStringList{cs, "DEM"};
    // The canvas meets the tile only in the point (35, -119). That counts as outside, so the box
    // moves to the tile's corners.
    QTest::newRow("touching only") << "(35, -119)" << "(36, -118)"
                                   << QStringList{cs, "TERRAIN-NORTH-EAST-CORNER=(35, -119)",
                                                  "TERRAIN-SOUTH-WEST-CORNER=(34, -120)", "DEM"};
    QTest::newRow("outside") << "(40, -80)" << "(41, -79)"
                             << QStringList{cs, "TERRAIN-NORTH-EAST-CORNER=(35, -119)",
                                            "TERRAIN-SOUTH-WEST-CORNER=(34, -120)", "DEM"};
}

void TestTerrainCheck::canvasFollowsTerrain()
{
    QFETCH(QString, southWest);
    QFETCH(QString, northEast);
    QFETCH(QStringList, after);
    bind({{"COORDINATE-SYSTEM", "LATLONALT"},
          {"TERRAIN-DATA-TYPE", "DEM"},
          {"TERRAIN-SOUTH-WEST-CORNER", southWest},
          {"TERRAIN-NORTH-EAST-CORNER", northEast}});
    // The check changes this list in place: new corner entries go in between the coordinate system
    // and the file.
    QList<SModVariableEntry *> entries{
        new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"), 0),
        new SModVariableEntry(QStringLiteral("DEM-FILENAME"), path("tile.dem"), 0)};
    KelioTest::BoxRecorder boxes;
    dialog()->page()->checkTerrainOnApply(m_scenario->configGlobal(), entries);
    QStringList seen = keywordsOf(entries);
    // The path lies in a temporary folder and differs from run to run, so the entry is reduced to
    // "DEM" before comparing.
    seen.replaceInStrings(QRegularExpression(QStringLiteral("^DEM-FILENAME=.*")), QStringLiteral("DEM"));
    QCOMPARE(seen, after);
    QCOMPARE(boxTexts(boxes), QStringList());
    const QString line = QStringLiteral("Terrain is outside the canvas dimension. Changing Canvas bounding box to: SW "
                                        "(34, -120) NE (35, -119)");
    // Four expected entries means that two corners were added, and only then may the log contain
    // the line.
    QCOMPARE(log().mid(m_logStart).contains(line), after.size() == 4);
    qDeleteAll(entries);
}

void TestTerrainCheck::smallerBoxAsks_data()
{
    QTest::addColumn<int>("answer"); // -1: a batch run
    QTest::addColumn<QString>("southWest");
    QTest::addColumn<QString>("northEast");

    // Yes replaces the entered corners by the tile's own. No and a batch run both keep the smaller
    // box as entered.
    QTest::newRow("yes") << int(QMessageBox::Yes) << "(34, -120)" << "(35, -119)";
    QTest::newRow("no") << int(QMessageBox::No) << "(34.2, -119.8)" << "(34.8, -119.2)";
    QTest::newRow("batch") << -1 << "(34.2, -119.8)" << "(34.8, -119.2)";
}

void TestTerrainCheck::smallerBoxAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, southWest);
    QFETCH(QString, northEast);
    bind({{"COORDINATE-SYSTEM", "LATLONALT"}, {"TERRAIN-DATA-TYPE", "DEM"}, {"DEM-FILENAME", path("tile.dem")}});
    KelioTest::BoxRecorder boxes;
    // Without someone to answer, the question must not come up at all, so the batch row expects
    // zero boxes. The other rows queue their answer before Apply.
    if (answer < 0)
        SMessageBox::setUnattended(true);
    else
        boxes.queueAnswer(answer);
    // Both corners are pending before the one Apply, so they are judged together as a box. It lies
    // 0.2 degrees inside the tile on each side.
    edit("TERRAIN-SOUTH-WEST-CORNER", QStringLiteral("(34.2, -119.8)"));
    edit("TERRAIN-NORTH-EAST-CORNER", QStringLiteral("(34.8, -119.2)"));
    QVERIFY(dialog()->page()->validateForApply());
    if (answer < 0) {
        QCOMPARE(boxes.boxes().size(), 0);
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        const KelioTest::ShownBox &box = boxes.boxes().first();
        QVERIFY(box.text.startsWith(QStringLiteral("Your specified SW corner and NE corner are having smaller")));
        QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
        // No is preselected, so dismissing the question lightly keeps what the user typed.
        QCOMPARE(box.defaultButton, QMessageBox::No);
    }
    QCOMPARE(stored("TERRAIN-SOUTH-WEST-CORNER"), southWest);
    QCOMPARE(stored("TERRAIN-NORTH-EAST-CORNER"), northEast);
    QCOMPARE(log().mid(m_logStart).contains(
                 QStringLiteral("Changing Canvas bounding box to: SW (34, -120) NE (35, -119)")),
             answer == int(QMessageBox::Yes));
}

void TestTerrainCheck::dtedTilesUnite()
{
    // One tile is stored, and the canvas is far away from it, so the box has to move.
    bind({{"COORDINATE-SYSTEM", "LATLONALT"},
          {"TERRAIN-DATA-TYPE", "DTED"},
          {"NUM-DTED-FILES", "1"},
          {"DTED-FILENAME[0]", path("west.dt1")},
          {"TERRAIN-SOUTH-WEST-CORNER", "(40, -80)"},
          {"TERRAIN-NORTH-EAST-CORNER", "(41, -79)"}});
    // The second tile comes with the new count.
    QList<SModVariableEntry *> entries{new SModVariableEntry(QStringLiteral("NUM-DTED-FILES"), QStringLiteral("2"), 0),
                                       new SModVariableEntry(QStringLiteral("DTED-FILENAME"), path("east.dt1"), 1)};
    KelioTest::BoxRecorder boxes;
    // Only the stored first file and the pending second one together give the expected box: west
    // from -120 to -119 and east from -119 to -118.
    dialog()->page()->checkTerrainOnApply(m_scenario->configGlobal(), entries);
    QCOMPARE(boxTexts(boxes), QStringList());
    // No coordinate system entry leads the list here, so the two corners stand at its very front.
    QCOMPARE(keywordsOf(entries).mid(0, 2),
             (QStringList{"TERRAIN-NORTH-EAST-CORNER=(35, -118)", "TERRAIN-SOUTH-WEST-CORNER=(34, -120)"}));
    qDeleteAll(entries);
}

void TestTerrainCheck::exceptionInCheckLetsApplyGoOn()
{
    // A failure escaping the check (here thrown while its take-back box is
    // up) is reported, and Apply still writes the other changes.
    bind({{"COORDINATE-SYSTEM", "LATLONALT"}, {"TERRAIN-DATA-TYPE", "DEM"}, {"DEM-FILENAME", path("tile.dem")}});
    // Filled through the reference the responder holds, so the responder is removed before the
    // checks that can return early.
    QStringList shown;
    SMessageBox::setResponder([&shown](QMessageBox &box) -> int {
        shown.append(box.text());
        // Throws only for the take-back box. The report that follows goes through the same
        // responder and has to get an ordinary answer.
        if (box.text().startsWith(QLatin1String("Incorrect Dem File")))
            throw SFileIOException(QStringLiteral("box failed"), SFileIOException::OutputWindow);
        return QMessageBox::Ok;
    });
    edit("DEM-FILENAME", path("bad.dem"));
    edit("EXPERIMENT-NAME", QStringLiteral("still"));
    // The terrain check fails halfway, yet Apply as a whole must report success.
    QVERIFY(dialog()->page()->validateForApply());
    SMessageBox::setResponder({});
    QVERIFY(shown.contains(QStringLiteral("Exception caught while preprocessing the terrain information.")));
    QCOMPARE(stored("EXPERIMENT-NAME"), QStringLiteral("still"));
}

QTEST_MAIN(TestTerrainCheck)
#include "tst_terraincheck.moc"
