// Scenario-level edits and what they change in the rest of the scenario:
// terrain geometry, coordinate system, terrain and side files, altitudes,
// channel names, the corner check and the catalogue's terrain arrays.

#include "support/TestSupport.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cmath>
#include <memory>

namespace {
// These texts are compared with whole log lines in terrainGeometry, so one changed character in
// the application's wording fails the rows that use them. They differ only in the place the
// devices are moved to.
const QString kClosestEdge = QStringLiteral(
    "Warning: The original positions of some devices fall outside the dimensions of the specified terrain file. They "
    "have been relocated to the closest edge of the canvas. Please reposition these devices manually.");
const QString kSouthWest = QStringLiteral(
    "Warning: The original positions of some devices fall outside the dimensions of the specified terrain file. They "
    "have been relocated to the South-West corner of the canvas. Please reposition these devices manually.");
const QString kNorthEast = QStringLiteral(
    "Warning: The original positions of some devices fall outside the dimensions of the specified terrain file. They "
    "have been relocated to the North-East corner of the canvas. Please reposition these devices manually.");
// Expected both as the text of the warning box and, in batch mode, as a bare log line without a
// prefix.
const QString kCornerText = QStringLiteral("The NE corner of the terrain must be to the northeast of the SW corner.");

// The result of getVariable is not looked at: a variable that is not there comes back as an empty
// text, which channelNames relies on. A test that must tell a missing variable from an empty one
// calls hasVariable instead.
QString value(const SModVariables *element, const QString &keyword, int index = 0)
{
    QString v;
    element->getVariable(keyword, index, v);
    return v;
}

// Goes through setVariable, the edit whose reactions are tested here. Starting values that must
// not react are put in by other means, such as addVariable or addTerrainFile. The new entry is not
// deleted here; it is handed over to the settings.
void set(SConfigGlobal *settings, const QString &keyword, const QString &text, int index = 0)
{
    settings->setVariable(new SModVariableEntry(keyword, text, index));
}

// The log belongs to the one application object and keeps growing from test to test, so a test
// takes this size as a mark just before its edit and afterwards looks only at what lies behind it.
qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}

// A mark equal to the present size gives an empty list, which is how a test sees that nothing was
// logged.
QStringList newLog(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

// Lines of the log since the mark that start with the prefix.
QStringList linesStartingWith(qsizetype from, const QString &prefix)
{
    QStringList out;
    // The comparison is case-sensitive: "Error: " does not match the "ERROR: " line of the
    // application file, so that test compares the whole new log instead.
    for (const QString &line : newLog(from))
        if (line.startsWith(prefix))
            out.append(line);
    return out;
}

// The device is added first and positioned afterwards, with a height of 0 unless the caller gives
// one. Tests that check heights pass a value other than 0 so that a lost height shows.
SNode3D *deviceAt(S3DVisualizerScenario *scenario, double x, double y, double z = 0)
{
    SNode3D *device = KelioTest::addDevice(scenario);
    device->setPosition(x, y, z);
    return device;
}

// The keys come in the order of the scene's object list, so the expected lists fix that order as
// well as the set of keys. An object of the right kind that is no SEnvironmentObject is left out
// silently.
QList<int> objectKeys(S3DScene *scene, int resourceKind)
{
    QList<int> keys;
    for (S3DObject *object : scene->objects())
        if (object->resourceKind() == resourceKind)
            if (auto *environment = qobject_cast<SEnvironmentObject *>(object))
                keys.append(environment->key());
    return keys;
}

// The first object of kind 4 decides. A scene without such an object also gives false, so false
// means either hidden or not there.
bool gridShown(S3DScene *scene)
{
    for (S3DObject *object : scene->objects())
        if (object->resourceKind() == 4)
            return object->isVisible();
    return false;
}

// QVERIFY2 returns only from this helper: a failed open marks the test as failed, but the calling
// test runs on. The data is complete on disk once the file object is destroyed at the end of the
// function.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// The marker text keeps a file that cannot be opened apart from an empty one. multicastCopy_data
// uses the same text as the expected content where no target may appear, so the two must stay
// equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using Point = QPair<double, double>;
} // namespace

// Each test opens a scenario, brings it into a known state, marks the log and makes an edit; then
// it compares stored variables, device positions, scene objects, boxes and new log lines. The
// application, its log and the box recorder are shared by all tests, so cleanup has to close the
// scenarios and empty the recorder between them.
class TestScenarioLevel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all tests, and a failure here skips them all. cleanup runs
    // after every test and, for tests with a data function, after every row.
    void initTestCase();
    void cleanup();

    // Qt Test pairs a test with its data function by the suffix _data, so the two must be renamed
    // together.
    void channelNames_data();
    void channelNames();
    void terrainGeometry_data();
    void terrainGeometry();
    void coordinateSystem_data();
    void coordinateSystem();
    void terrainFiles_data();
    void terrainFiles();
    void featureAndBackgroundFiles();
    void altitudes_data();
    void altitudes();
    void terrainCorners_data();
    void terrainCorners();
    void cornerBoxInBatchGoesToTheLog();
    void multicastCopy_data();
    void multicastCopy();
    void applicationFileRefusesNonRegularFiles();
    void unusedTerrainArrays();
    void reactionsActOnTheElementsOwnScenario();
    void nothingHappensWhileLoading();
    void viewResetNeedsAScenario();

private:
    S3DVisualizerScenario *scenarioWithScene(bool latLon = false);

    // Members are destroyed in reverse order: the canvas goes first and the temporary home last,
    // after everything that may still use it.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Collects the message boxes until clear is called, so a count in a test covers everything
    // shown since the last clear.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Created without a parent widget, so this pointer is the one that deletes it.
    std::unique_ptr<QWidget> m_canvas;
};

void TestScenarioLevel::initTestCase()
{
    // The home folder and KELIO_HOME are set before the first call of instance(), so the
    // application already finds them when it is created. Moving that call up would let it start
    // with the user's own environment.
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
    // The staged catalogue: the loader keeps only the keywords it knows, and
    // the terrain arrays are found through it.
    KelioTest::loadCatalogueWithoutSimulator();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // The position boxes under the canvas, as the window builds them.
    m_canvas.reset(SVisualizerApp::instance()->gui()->createOpenGLCanvas(nullptr));
    // coordinateSystem uses the labels without checking them for null. Checking one here stops the
    // run with a clear failure instead of a crash later on.
    QVERIFY(SVisualizerApp::instance()->gui()->coordinateLabel(0));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScenarioLevel::cleanup()
{
    // The scenarios are closed before the recorder is emptied, so a box shown while closing does
    // not count in the next test.
    KelioTest::closeAll();
    m_boxes->clear();
    // Batch mode is switched off here and not in the test that switches it on, because a failed
    // check returns from that test early and would leave the mode on for the tests that expect a
    // box.
    if (SVisualizerHost *host = SVisualizerHost::instance())
        host->setBatchMode(false);
}

// Opens a scenario and builds its root scene, with the bounds updated first. With latLon the
// coordinate system is changed before any device exists: the change sends every element to the
// south-west corner, so devices have to be added after this call.
S3DVisualizerScenario *TestScenarioLevel::scenarioWithScene(bool latLon)
{
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SConfigGlobal *settings = scenario->configGlobal();
    settings->updateHierarchyBounds();
    if (latLon)
        set(settings, QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"));
    scenario->createRootScene();
    return scenario;
}

// ---- channel names ----

void TestScenarioLevel::channelNames_data()
{
    QTest::addColumn<QString>("count");
    // False means that the edit is refused: the count variable is then not set at all, and exactly
    // one error line is logged.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("names");

    // Index 1 is named beforehand as "own".
    QTest::newRow("three around a named one") << "3" << true << QStringList{"channel0", "own", "channel2"};
    // A count of zero is stored like any other; it just creates no names. The name at index 1
    // stays, so a smaller count does not remove names.
    QTest::newRow("zero adds nothing") << "0" << true << QStringList{"", "own", ""};
    QTest::newRow("no number adds nothing") << "many" << true << QStringList{"", "own", ""};
    // 65537 is 65536 + 1. A count cut down to sixteen bits would become 1 and create "channel0";
    // the empty name at index 0 shows that the count is refused and not wrapped.
    QTest::newRow("past sixteen bits") << "65537" << false << QStringList{"", "own", ""};
    // Too large even for a 64-bit integer. It must be refused as out of range and not be taken for
    // a text without a number, which the row with "many" shows to be accepted.
    QTest::newRow("far past") << "99999999999999999999999" << false << QStringList{"", "own", ""};
    QTest::newRow("negative") << "-2" << false << QStringList{"", "own", ""};
}

void TestScenarioLevel::channelNames()
{
    QFETCH(QString, count);
    QFETCH(bool, stored);
    QFETCH(QStringList, names);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SConfigGlobal *settings = scenario->configGlobal();
    set(settings, QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("own"), 1);
    // Marked after the name at index 1 is set, so only lines caused by the count are counted.
    const qsizetype mark = logSize();
    set(settings, QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), count);

    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(value(settings, QStringLiteral("PROPAGATION-CHANNEL-NAME"), i), names.at(i));
    // The count was never set before in this scenario, so after a refusal the variable must be
    // missing and not merely hold an older value.
    QCOMPARE(settings->hasVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")), stored);
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: ")).size(), stored ? 0 : 1);
}

// ---- terrain geometry ----

void TestScenarioLevel::terrainGeometry_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    // Positions before and after the edit, matched by index, so both lists need the same length.
    // In the latLon rows the first number is the latitude and the second the longitude.
    QTest::addColumn<QList<Point>>("before");
    QTest::addColumn<QList<Point>>("after");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("refused");

    const QString dims = QStringLiteral("TERRAIN-DIMENSIONS");
    const QString sw = QStringLiteral("TERRAIN-SOUTH-WEST-CORNER");
    const QString ne = QStringLiteral("TERRAIN-NORTH-EAST-CORNER");
    // Each axis is limited on its own: (1300, 500) only loses its excess in x and becomes (1000,
    // 500), while (1400, 1450) is too large in both and lands on (1000, 1000). (300, 300) stays.
    QTest::newRow("smaller: outside to the closest edge")
        << false << dims << "(1000, 1000)" << QList<Point>{{1300, 500}, {300, 300}, {1400, 1450}}
        << QList<Point>{{1000, 500}, {300, 300}, {1000, 1000}} << kClosestEdge << false;
    QTest::newRow("larger: nothing outside")
        << false << dims << "(2000, 2000)" << QList<Point>{{1300, 500}} << QList<Point>{{1300, 500}} << QString()
        << false;
    // The device has x = 1300 and the new width is 1300, so the limit itself belongs to the
    // terrain: no move and no warning.
    QTest::newRow("edge counts as inside")
        << false << dims << "(1300, 1300)" << QList<Point>{{1300, 500}} << QList<Point>{{1300, 500}} << QString()
        << false;
    // (34.2, -119.8) lies south and west of the new corner, so both coordinates are raised to
    // (34.5, -119.5). The second device is inside and keeps its place.
    QTest::newRow("south-west corner moves in")
        << true << sw << "(34.5, -119.5)" << QList<Point>{{34.2, -119.8}, {34.7, -119.2}}
        << QList<Point>{{34.5, -119.5}, {34.7, -119.2}} << kSouthWest << false;
    // The mirror case: (34.7, -119.2) is beyond the new corner on both axes and is lowered to it.
    QTest::newRow("north-east corner moves in")
        << true << ne << "(34.5, -119.5)" << QList<Point>{{34.7, -119.2}, {34.2, -119.8}}
        << QList<Point>{{34.5, -119.5}, {34.2, -119.8}} << kNorthEast << false;
    QTest::newRow("negative size refused")
        << false << dims << "(-5, 100)" << QList<Point>{{1300, 500}} << QList<Point>{{1300, 500}} << QString() << true;
    // Every ordering comparison with NaN is false, so a check for a negative size alone would let
    // this text through.
    QTest::newRow("not a number refused")
        << false << dims << "(nan, 100)" << QList<Point>{{1300, 500}} << QList<Point>{{1300, 500}} << QString()
        << true;
    QTest::newRow("infinite corner refused")
        << true << sw << "(inf, -119.5)" << QList<Point>{{34.2, -119.8}} << QList<Point>{{34.2, -119.8}} << QString()
        << true;
    // The first two numbers would make a valid size. The row makes sure that the text is refused
    // as a whole and not read up to the second number.
    QTest::newRow("three numbers refused")
        << false << dims << "(1, 2, 3)" << QList<Point>{{1300, 500}} << QList<Point>{{1300, 500}} << QString() << true;
}

void TestScenarioLevel::terrainGeometry()
{
    QFETCH(bool, latLon);
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QList<Point>, before);
    QFETCH(QList<Point>, after);
    QFETCH(QString, warning);
    QFETCH(bool, refused);
    S3DVisualizerScenario *scenario = scenarioWithScene(latLon);
    SConfigGlobal *settings = scenario->configGlobal();
    QList<SNode3D *> devices;
    for (const Point &p : before)
        devices.append(deviceAt(scenario, p.first, p.second, 7));
    // Makes sure that the devices stand where they were put before the edit; otherwise a later
    // match could come from the placing and not from the relocation.
    for (int i = 0; i < devices.size(); ++i)
        QCOMPARE(devices.at(i)->absolutePosition().x, before.at(i).first);
    const QString old = value(settings, keyword);
    // Copied by value, because terrainRect gives a pointer to the settings' own rectangle, which
    // an accepted edit changes.
    const QRectF oldRect = *settings->terrainRect();
    const qsizetype mark = logSize();

    set(settings, keyword, text);

    for (int i = 0; i < devices.size(); ++i) {
        const SVector3 p = devices.at(i)->absolutePosition();
        QCOMPARE(Point(p.x, p.y), after.at(i));
        // Relocation works in the plane only; the height of 7 given above must survive it.
        QCOMPARE(p.z, 7.0);
    }
    // The whole list is compared, so one edit gives one warning however many devices it moves: the
    // first row relocates two of its three devices and still expects a single line.
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Warning: ")),
             warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: ")).size(), refused ? 1 : 0);
    // The accepted text is stored as typed. After a refusal the earlier text is still there, and
    // the terrain rectangle is unchanged as well.
    QCOMPARE(value(settings, keyword), refused ? old : text);
    if (refused) {
        QCOMPARE(*settings->terrainRect(), oldRect);
        return;
    }
    // The root hierarchy takes the new terrain as its bounds.
    const QRectF r = *settings->terrainRect();
    QCOMPARE(scenario->rootHierarchy()->bounds(), r);
}

// ---- coordinate system ----

void TestScenarioLevel::coordinateSystem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("refused");

    // The stored value is the upper-case keyword and not the typed text.
    QTest::newRow("latlonalt in any case") << "latlonalt" << 1 << "LATLONALT" << true << false;
    QTest::newRow("the same system again") << "CARTESIAN" << 0 << "CARTESIAN" << false << false;
    // Spaces and letter case are ignored before the systems are compared. This is therefore no
    // change, and the devices must not be sent to the corner.
    QTest::newRow("the same system in other letters") << " Cartesian " << 0 << "CARTESIAN" << false << false;
    QTest::newRow("neither is refused") << "POLAR" << 0 << "CARTESIAN" << false << true;
    // An empty text is not taken as a request for the default system: it is refused with an error
    // and the old value stays.
    QTest::newRow("an empty text is refused") << "" << 0 << "CARTESIAN" << false << true;
}

void TestScenarioLevel::coordinateSystem()
{
    QFETCH(QString, text);
    QFETCH(int, system);
    QFETCH(QString, stored);
    QFETCH(bool, moved);
    QFETCH(bool, refused);
    S3DVisualizerScenario *scenario = scenarioWithScene();
    SConfigGlobal *settings = scenario->configGlobal();
    // The two devices differ in all three coordinates, so both a move to one common corner and a
    // height that was not reset would show.
    SNode3D *first = deviceAt(scenario, 300, 400, 12);
    SNode3D *second = deviceAt(scenario, 900, 100, 0);
    const qsizetype mark = logSize();

    set(settings, QStringLiteral("COORDINATE-SYSTEM"), text);

    // The system is 1 for LATLONALT and 0 for CARTESIAN; the label checks below use the same
    // numbers.
    QCOMPARE(settings->settings()->coordinateSystem, system);
    QCOMPARE(value(settings, QStringLiteral("COORDINATE-SYSTEM")), stored);
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: ")).size(), refused ? 1 : 0);
    const SVector3 a = first->absolutePosition();
    const SVector3 b = second->absolutePosition();
    if (moved) {
        // Every element to the SW corner, on the ground.
        QCOMPARE(a, SVector3(34, -120, 0));
        QCOMPARE(b, SVector3(34, -120, 0));
    } else {
        QCOMPARE(a, SVector3(300, 400, 12));
        QCOMPARE(b, SVector3(900, 100, 0));
    }
    // The position boxes follow the current scenario's system.
    S3DGui *gui = SVisualizerApp::instance()->gui();
    // The texts include their spaces: the second and third labels begin with one, the first does
    // not.
    QCOMPARE(gui->coordinateLabel(0)->text(), system == 1 ? QStringLiteral("Lat: ") : QStringLiteral("X: "));
    QCOMPARE(gui->coordinateLabel(1)->text(), system == 1 ? QStringLiteral(" Lon: ") : QStringLiteral(" Y: "));
    QCOMPARE(gui->coordinateLabel(2)->text(), system == 1 ? QStringLiteral(" Alt: ") : QStringLiteral(" Z: "));
    // Degrees need finer steps than metres, hence six decimals for the first box. The third box
    // holds a height in both systems and keeps two.
    QCOMPARE(gui->coordinateSpinBox(0)->decimals(), system == 1 ? 6 : 2);
    QCOMPARE(gui->coordinateSpinBox(1)->maximum(), system == 1 ? 180.0 : 999999999.99);
    QCOMPARE(gui->coordinateSpinBox(2)->decimals(), 2);
}

// ---- terrain files ----

void TestScenarioLevel::terrainFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("countKey");
    QTest::addColumn<QString>("count");
    // As the rows show, DEM ends with 0, DTED with 1 and CARTESIAN with 3, while 4 goes together
    // with a visible grid. The grid is shown exactly in the rows that end with 4.
    QTest::addColumn<int>("dataType");
    // The index under which each remaining terrain object was created, in scene order. It need not
    // be the present position of the file in the list.
    QTest::addColumn<QList<int>>("terrainKeys");
    QTest::addColumn<bool>("grid");

    // Names are made relative to the fixture folder; "a.dem" and "b.dem"
    // exist there, "gone.dem" does not.
    QTest::newRow("DEM appended past the end")
        << QStringList{"a.dem"} << "DEM-FILENAME" << 1 << "b.dem" << QStringList{"a.dem", "b.dem"} << "NUM-DEM-FILES"
        << "2" << 0 << QList<int>{1, 0} << false;
    QTest::newRow("DEM replaced in place")
        << QStringList{"a.dem", "b.dem"} << "DEM-FILENAME" << 0 << "b.dem" << QStringList{"b.dem", "b.dem"}
        << "NUM-DEM-FILES" << "2" << 0 << QList<int>{0, 1} << false;
    // The missing file removes entry 0 and only "b.dem" is left, so the count is 1. The object of
    // "b.dem" keeps its key 1 although the file has moved to position 0.
    QTest::newRow("DTED missing drops its entry")
        << QStringList{"a.dem", "b.dem"} << "DTED-FILENAME" << 0 << "gone.dem" << QStringList{"b.dem"}
        << "NUM-DTED-FILES" << "1" << 4 << QList<int>{1} << true;
    // Index 3 of an empty list: there is nothing to remove, but the count is still written as 0
    // and the grid appears.
    QTest::newRow("DTED missing past the end")
        << QStringList{} << "DTED-FILENAME" << 3 << "gone.dem" << QStringList{} << "NUM-DTED-FILES" << "0" << 4
        << QList<int>{} << true;
    // The file is found although its name has backslashes, and the list keeps the name as it was
    // written.
    QTest::newRow("DTED written with backslashes")
        << QStringList{} << "DTED-FILENAME" << 0 << "sub\\c.dt1" << QStringList{"sub\\c.dt1"} << "NUM-DTED-FILES"
        << "1" << 1 << QList<int>{0} << false;
    // Unlike DEM and DTED, which work on one entry, this clears the whole list first. An empty
    // count keyword means that no count is compared.
    QTest::newRow("CARTESIAN replaces every terrain")
        << QStringList{"a.dem", "b.dem"} << "CARTESIAN-FILENAME" << 0 << "a.dem" << QStringList{"a.dem"} << QString()
        << QString() << 3 << QList<int>{0} << false;
    QTest::newRow("CARTESIAN missing removes its index")
        << QStringList{"a.dem", "b.dem"} << "CARTESIAN-FILENAME" << 1 << "gone.dem" << QStringList{"a.dem"}
        << QString() << QString() << 4 << QList<int>{0} << true;
    // The file stays in the list while its object leaves the scene, so the list alone does not
    // tell what is drawn.
    QTest::newRow("no terrain any more")
        << QStringList{"a.dem"} << "TERRAIN-DATA-TYPE" << 0 << "N/A" << QStringList{"a.dem"} << QString() << QString()
        << 4 << QList<int>{} << true;
    // The path exists but is a folder. It is handled like a missing file: entry 0 is dropped and
    // the count falls to 0.
    QTest::newRow("a directory is no terrain file")
        << QStringList{"a.dem"} << "DEM-FILENAME" << 0 << "sub" << QStringList{} << "NUM-DEM-FILES" << "0" << 4
        << QList<int>{} << true;
}

void TestScenarioLevel::terrainFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, keyword);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(QString, countKey);
    QFETCH(QString, count);
    QFETCH(int, dataType);
    QFETCH(QList<int>, terrainKeys);
    QFETCH(bool, grid);

    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    writeFile(folder.filePath(QStringLiteral("a.dem")), "placeholder elevation a\n");
    writeFile(folder.filePath(QStringLiteral("b.dem")), "placeholder elevation b\n");
    writeFile(folder.filePath(QStringLiteral("sub/c.dt1")), "placeholder elevation c\n");
    const QString previous = QDir::currentPath();
    // The names in the rows are relative, so they are only found while the fixture folder is the
    // working directory.
    QVERIFY(QDir::setCurrent(folder.path()));
    // Restores the working directory on every way out, including the early return of a failed
    // check. It is declared after the folder and so destroyed before it: the process has left the
    // folder by the time it is deleted.
    struct Back
    {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{previous};

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SConfigGlobal *settings = scenario->configGlobal();
    // The files are added before the root scene is built, so the scene starts with one object for
    // each of them. The size check below confirms this before the edit.
    for (const QString &file : files)
        settings->addTerrainFile(file);
    scenario->createRootScene();
    S3DScene *scene = scenario->rootHierarchy()->scene();
    QVERIFY(scene);
    QCOMPARE(objectKeys(scene, 2).size(), files.size());

    set(settings, keyword, name, index);

    QCOMPARE(settings->terrainFiles(), expected);
    if (!countKey.isEmpty())
        QCOMPARE(value(settings, countKey), count);
    QCOMPARE(settings->terrainDataType(), dataType);
    QCOMPARE(objectKeys(scene, 2), terrainKeys);
    QCOMPARE(gridShown(scene), grid);
}

void TestScenarioLevel::featureAndBackgroundFiles()
{
    const QString image = m_dir->filePath(QStringLiteral("ground.png"));
    // The content is no picture, so the path accepted below depends on the file being there and
    // not on its being readable as an image.
    writeFile(image, "not really a picture");
    S3DVisualizerScenario *scenario = scenarioWithScene();
    SConfigGlobal *settings = scenario->configGlobal();
    S3DScene *scene = scenario->rootHierarchy()->scene();

    // Feature files: replaced at their index, appended past the end, and
    // drawn by one object per index.
    settings->terrainFeatureFiles() = QStringList{QStringLiteral("old.xml")};
    set(settings, QStringLiteral("TERRAIN-FEATURES-FILENAME"), QStringLiteral("city.xml"), 4);
    set(settings, QStringLiteral("TERRAIN-FEATURES-FILENAME"), QStringLiteral("town.xml"), 0);
    set(settings, QStringLiteral("TERRAIN-FEATURES-FILENAME"), QStringLiteral("village.xml"), 0);
    // Traced: ["old"], index 4 is past the end and gives ["old", "city"], index 0 gives ["town",
    // "city"] and then ["village", "city"].
    QCOMPARE(settings->terrainFeatureFiles(), (QStringList{"village.xml", "city.xml"}));
    QCOMPARE(settings->terrainFeatureType(), 0);
    // The object for "city.xml" has the key 4 that the edit named, not its list position 1. Index
    // 0 was set twice and still has one object. "old.xml" was written straight into the list and
    // never got one.
    QCOMPARE(objectKeys(scene, 16), (QList<int>{4, 0}));

    set(settings, QStringLiteral("GUI-BACKGROUND-IMAGE-FILENAME"), image);
    QCOMPARE(*settings->backgroundImage(), image);
    set(settings, QStringLiteral("GUI-BACKGROUND-IMAGE-FILENAME"), m_dir->filePath(QStringLiteral("none.png")));
    // A missing image empties the path used for drawing, while the variable keeps the text that
    // was entered, as the next check shows.
    QCOMPARE(*settings->backgroundImage(), QString());
    QCOMPARE(value(settings, QStringLiteral("GUI-BACKGROUND-IMAGE-FILENAME")),
             m_dir->filePath(QStringLiteral("none.png")));
}

// ---- altitudes ----

void TestScenarioLevel::altitudes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<bool>("refused");

    // The signs are dropped and the sizes sorted: 2000 and 50 give 50 as the smaller, which
    // becomes the depth -50, and 2000 as the highest altitude.
    QTest::newRow("low first") << "(-2000, 50)" << -50.0 << 2000.0 << false;
    QTest::newRow("signs ignored") << "(300, -40)" << -40.0 << 300.0 << false;
    // In the refused rows 0 and 1500 are the range the scenario had before the edit, so they show
    // that nothing was changed.
    QTest::newRow("no pair") << "high" << 0.0 << 1500.0 << true;
    QTest::newRow("not finite") << "(inf, 3)" << 0.0 << 1500.0 << true;
}

void TestScenarioLevel::altitudes()
{
    QFETCH(QString, text);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(bool, refused);
    S3DVisualizerScenario *scenario = scenarioWithScene();
    SConfigGlobal *settings = scenario->configGlobal();
    // The root hierarchy may already hold a range, so a refusal is compared with this earlier
    // text. After an accepted edit it holds the sorted pair without brackets, such as "-50 2000".
    const QString rootBefore = value(scenario->rootHierarchy(), QStringLiteral("DUMMY-ALTITUDES"));
    const qsizetype mark = logSize();

    set(settings, QStringLiteral("DUMMY-ALTITUDES"), text);

    QCOMPARE(settings->altitudeRange()->first, lowest);
    QCOMPARE(settings->altitudeRange()->second, highest);
    QCOMPARE(settings->hasVariable(QStringLiteral("DUMMY-ALTITUDES")), !refused);
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: ")).size(), refused ? 1 : 0);
    // The hierarchies receive the range too.
    QCOMPARE(value(scenario->rootHierarchy(), QStringLiteral("DUMMY-ALTITUDES")),
             refused ? rootBefore : QStringLiteral("%1 %2").arg(lowest).arg(highest));
}

// ---- the corner check ----

void TestScenarioLevel::terrainCorners_data()
{
    QTest::addColumn<bool>("latLon");
    QTest::addColumn<QString>("southWest");
    QTest::addColumn<QString>("northEast");
    QTest::addColumn<bool>("accepted");
    // Separates the two ways of failing: 0 with a rejected pair means that a box is shown, 1 means
    // that the text could not be read and only an error line is logged.
    QTest::addColumn<int>("errors");

    QTest::newRow("north-east of it") << false << "(10, 20)" << "(11, 21)" << true << 0;
    // The first number is the latitude. Being greater on one axis is not enough: both must be
    // strictly greater, as this row and the next show.
    QTest::newRow("equal latitudes") << false << "(10, 20)" << "(10, 21)" << false << 0;
    QTest::newRow("equal longitudes") << false << "(10, 20)" << "(11, 20)" << false << 0;
    QTest::newRow("south-west of it") << false << "(10, 20)" << "(9, 19)" << false << 0;
    QTest::newRow("both empty use the defaults") << false << "" << "" << true << 0;
    QTest::newRow("empty SW on CARTESIAN is the default") << false << "" << "(34.5, -119.5)" << true << 0;
    // The empty text stands for the corner in the settings. The pair is rejected because that
    // corner's latitude is not north of 35.5.
    QTest::newRow("empty NE on LATLONALT is the stored corner") << true << "(35.5, -120)" << "" << false << 0;
    // Doubles near 34 are about 7.1e-15 apart. The first latitude rounds to 34 and the second to
    // the next double above it, so the pair is just accepted. Any rounding to fewer digits on the
    // way would make them equal and the check would fail.
    QTest::newRow("lossless: a hair apart")
        << false << "(34.000000000000001, -120)" << "(34.00000000000001, -119)" << true << 0;
    QTest::newRow("not numbers") << false << "(north, west)" << "(11, 21)" << false << 1;
}

void TestScenarioLevel::terrainCorners()
{
    QFETCH(bool, latLon);
    QFETCH(QString, southWest);
    QFETCH(QString, northEast);
    QFETCH(bool, accepted);
    QFETCH(int, errors);
    S3DVisualizerScenario *scenario = scenarioWithScene(latLon);
    SConfigGlobal *settings = scenario->configGlobal();
    const qsizetype mark = logSize();
    // Boxes shown while the scenario was being set up must not be counted with those of the check.
    m_boxes->clear();

    QCOMPARE(settings->validateTerrainCorners(southWest, northEast), accepted);

    // A pair that can be read but is in the wrong order is shown to the user; a text that cannot
    // be read goes to the log without a box.
    const bool boxed = !accepted && errors == 0;
    QCOMPARE(m_boxes->boxes().size(), boxed ? 1 : 0);
    if (boxed) {
        const KelioTest::ShownBox &box = m_boxes->boxes().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Kelio"));
        QCOMPARE(box.text, kCornerText);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: ")).size(), errors);
}

void TestScenarioLevel::cornerBoxInBatchGoesToTheLog()
{
    S3DVisualizerScenario *scenario = scenarioWithScene();
    SVisualizerHost::instance()->setBatchMode(true);
    const qsizetype mark = logSize();
    // Equal corners are the simplest pair that is rejected for its order and not for its text.
    QVERIFY(!scenario->configGlobal()->validateTerrainCorners(QStringLiteral("(10, 20)"), QStringLiteral("(10, 20)")));
    QVERIFY(m_boxes->boxes().isEmpty());
    // The whole new log is compared, so the text must appear once, without a prefix, and nothing
    // else may be logged.
    QCOMPARE(newLog(mark), QStringList{kCornerText});
}

// ---- the multicast group file ----

void TestScenarioLevel::multicastCopy_data()
{
    QTest::addColumn<QString>("scenarioFile");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("existingTarget");
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("targetAfter");
    QTest::addColumn<QString>("logged");

    // In the fixture folder "groups.txt" holds "GROUPS"; "source" and
    // "target" in the log stand for the two full paths; an empty stored
    // value stands for the source path as given.
    QTest::newRow("beside the scenario")
        << "net.config" << "groups.txt" << QByteArray() << "net.member" << "net.member" << QByteArray("GROUPS")
        << QString();
    // Replacing every ".config" in the name would give "a.member.b.member".
    QTest::newRow("only the trailing .config goes")
        << "a.config.b.config" << "groups.txt" << QByteArray() << "a.config.b.member" << "a.config.b.member"
        << QByteArray("GROUPS") << QString();
    QTest::newRow("another target is replaced")
        << "net.config" << "groups.txt" << QByteArray("OLD") << "net.member" << "net.member" << QByteArray("GROUPS")
        << "Warning: The multicast group file source replaced the existing file target.";
    // Source and target are the same file. Emptying the target before reading the source would
    // lose "SAME", and a warning about a replaced file would be wrong here.
    QTest::newRow("the target itself")
        << "net.config" << "net.member" << QByteArray("SAME") << "net.member" << "net.member" << QByteArray("SAME")
        << QString();
    // The existing target keeps "OLD" when the source is missing, so it must not be touched before
    // the source is known to be usable.
    QTest::newRow("missing source keeps everything")
        << "net.config" << "gone.txt" << QByteArray("OLD") << "net.member" << "" << QByteArray("OLD")
        << "Error: Could not copy the multicast group file source to target: no such file.";
    QTest::newRow("a folder is no group file")
        << "net.config" << "folder" << QByteArray() << "net.member" << "" << QByteArray("<missing>")
        << "Error: Could not copy the multicast group file source to target: not a regular file.";
    // A scenario named like this has no folder to copy into. The target name only tells the test
    // which file must not appear.
    QTest::newRow("untitled copies nothing")
        << "untitled_3" << "groups.txt" << QByteArray() << "untitled_3.member" << ""
        << QByteArray("<missing>") << QString();
}

void TestScenarioLevel::multicastCopy()
{
    QFETCH(QString, scenarioFile);
    QFETCH(QString, source);
    QFETCH(QByteArray, existingTarget);
    QFETCH(QString, targetName);
    QFETCH(QString, stored);
    QFETCH(QByteArray, targetAfter);
    QFETCH(QString, logged);

    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("folder")));
    writeFile(folder.filePath(QStringLiteral("groups.txt")), "GROUPS");
    const QString target = folder.filePath(targetName);
    // An empty content in the row means that no target exists beforehand, not that an empty file
    // does.
    if (!existingTarget.isEmpty())
        writeFile(target, existingTarget);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // An untitled name is set without a folder; any other name gets the full path, which is what
    // places the target beside it.
    scenario->setFileName(scenarioFile.startsWith(QLatin1String("untitled")) ? scenarioFile
                                                                                : folder.filePath(scenarioFile));
    const qsizetype mark = logSize();

    const QString sourcePath = folder.filePath(source);
    set(scenario->configGlobal(), QStringLiteral("MULTICAST-GROUP-FILE"), sourcePath);

    const QString expectedValue = stored.isEmpty() ? sourcePath : stored;
    QCOMPARE(value(scenario->configGlobal(), QStringLiteral("MULTICAST-GROUP-FILE")), expectedValue);
    QCOMPARE(readFile(target), targetAfter);
    QStringList expectedLog;
    if (!logged.isEmpty()) {
        QString line = logged;
        // Both replacements work on plain text, and the second also searches the source path just
        // inserted. The file names in the rows must therefore not contain the word "target".
        line.replace(QLatin1String("source"), sourcePath);
        line.replace(QLatin1String("target"), target);
        expectedLog.append(line);
    }
    // Warnings are put before errors whatever their order in the log. This does no harm as long as
    // a row expects one line at most.
    QStringList log = linesStartingWith(mark, QStringLiteral("Warning: "));
    log += linesStartingWith(mark, QStringLiteral("Error: "));
    QCOMPARE(log, expectedLog);
    // No temporary file is left beside the target.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(name == QLatin1String("groups.txt") || name == targetName, qPrintable(name));
}

// ---- the application file ----

void TestScenarioLevel::applicationFileRefusesNonRegularFiles()
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("apps.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("apps.d")));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // The device /dev/null can be opened and read as empty, so it is only refused if the kind of
    // file is checked and not just the success of opening it.
    for (const QString &name : {fifo, folder.filePath(QStringLiteral("apps.d")), QStringLiteral("/dev/null")}) {
        const qsizetype mark = logSize();
        // A FIFO opened for reading would wait here for a writer for ever.
        set(scenario->configGlobal(), QStringLiteral("APP-CONFIG-FILE"), name);
        QCOMPARE(newLog(mark), QStringList{QStringLiteral("ERROR: Not able to open application file")});
        // Unlike a refused count or terrain size, the name is stored even though the file could
        // not be used.
        QCOMPARE(value(scenario->configGlobal(), QStringLiteral("APP-CONFIG-FILE")), name);
    }
}

// ---- the catalogue's terrain arrays ----

void TestScenarioLevel::unusedTerrainArrays()
{
    // The arrays to be removed are found through this dialog of the catalogue. If it is missing,
    // the test stops here with a clear cause and not at a variable that was not removed.
    QVERIFY(SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("ScenarioLevel")));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    SConfigGlobal *settings = scenario->configGlobal();
    struct Held
    {
        const char *keyword;
        int index;
    };
    // The DTED names have a gap: indices 0 and 2 but no 1. A removal that stops at the first
    // missing index would leave the last one behind.
    const Held held[] = {{"NUM-DEM-FILES", 0},  {"DEM-FILENAME", 0},  {"DEM-FILENAME", 1},
                         {"NUM-DTED-FILES", 0}, {"DTED-FILENAME", 0}, {"DTED-FILENAME", 2}};
    // Added with addVariable so that no file reaction runs. The counts hold "x" too, so the
    // removal cannot learn from them how many names there are.
    for (const Held &h : held)
        settings->addVariable(QLatin1String(h.keyword), QStringLiteral("x"), h.index);

    set(settings, QStringLiteral("TERRAIN-DATA-TYPE"), QStringLiteral("dem"));
    // The type was written in small letters and must still select the DEM array: its three
    // variables stay and the three of DTED go.
    for (const Held &h : held) {
        const bool dted = QByteArray(h.keyword).contains("DTED");
        QVERIFY2(settings->hasVariable(QLatin1String(h.keyword), h.index) == !dted, h.keyword);
    }

    // NONE is no array's option: both kinds go.
    set(settings, QStringLiteral("TERRAIN-DATA-TYPE"), QStringLiteral("NONE"));
    for (const Held &h : held)
        QVERIFY2(!settings->hasVariable(QLatin1String(h.keyword), h.index), h.keyword);
}

// ---- which scenario reacts ----

void TestScenarioLevel::reactionsActOnTheElementsOwnScenario()
{
    S3DVisualizerScenario *own = scenarioWithScene();
    SNode3D *ownDevice = deviceAt(own, 1300, 500);
    // Opened second, so this becomes the current scenario while the edits below go to the first.
    // Both devices stand at the same place, so a reaction on the wrong scenario would move the
    // wrong one.
    S3DVisualizerScenario *current = scenarioWithScene();
    SNode3D *currentDevice = deviceAt(current, 1300, 500);
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), current);
    // Brings the position boxes to the state of the current scenario first, so the last check can
    // only fail through the edits that follow.
    SVisualizerApp::instance()->gui()->updateCoordinateFields(current);

    set(own->configGlobal(), QStringLiteral("TERRAIN-DIMENSIONS"), QStringLiteral("(1000, 1000)"));
    // The width of 1000 cuts x from 1300 to 1000 in the edited scenario only.
    QCOMPARE(ownDevice->absolutePosition().x, 1000.0);
    QCOMPARE(currentDevice->absolutePosition().x, 1300.0);

    set(own->configGlobal(), QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"));
    QCOMPARE(own->configGlobal()->settings()->coordinateSystem, 1);
    QCOMPARE(current->configGlobal()->settings()->coordinateSystem, 0);
    QCOMPARE(currentDevice->absolutePosition().x, 1300.0);
    // The position boxes show the current scenario, not the changed one.
    QCOMPARE(SVisualizerApp::instance()->gui()->coordinateLabel(0)->text(), QStringLiteral("X: "));
}

// ---- loading ----

void TestScenarioLevel::nothingHappensWhileLoading()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("groups.txt")), "GROUPS");
    const QString path = folder.filePath(QStringLiteral("loaded.config"));
    // Every value here would cause something if it were edited: the coordinate system moves
    // elements, the group file is copied, and 70000 is more than the 65535 that sixteen bits hold.
    writeFile(path, QByteArray("VERSION 5.1\n"
                               "EXPERIMENT-NAME loaded\n"
                               "COORDINATE-SYSTEM LATLONALT\n"
                               "TERRAIN-SOUTH-WEST-CORNER (34, -120)\n"
                               "TERRAIN-NORTH-EAST-CORNER (34.5, -119.5)\n"
                               "MULTICAST-GROUP-FILE ")
                        + QFile::encodeName(folder.filePath(QStringLiteral("groups.txt")))
                        + QByteArray("\nDUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY 70000\n"));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    // The name is set before loading, so a copy made by mistake would land in "loaded.member",
    // which is the file looked for below.
    scenario->setFileName(path);
    const qsizetype mark = logSize();
    QVERIFY(SFileIOHandler::instance()->loadScenario(path, scenario));

    // The loader reads the values as they are: no copy, no relocation, no
    // refusal of what only an edit is refused for.
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("loaded.member"))));
    QCOMPARE(value(scenario->configGlobal(), QStringLiteral("MULTICAST-GROUP-FILE")),
             folder.filePath(QStringLiteral("groups.txt")));
    QCOMPARE(value(scenario->configGlobal(), QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")),
             QStringLiteral("70000"));
    // Narrow prefixes are used so that other messages of the loader do not fail the test; only the
    // lines that the edit reactions write are ruled out.
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Warning: The original")), QStringList());
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: Invalid")), QStringList());
    QCOMPARE(linesStartingWith(mark, QStringLiteral("Error: Could not copy")), QStringList());

    // Once the file is read, an edit reacts again.
    set(scenario->configGlobal(), QStringLiteral("MULTICAST-GROUP-FILE"), folder.filePath(QStringLiteral("groups.txt")));
    // The edit sets the same path that was loaded, and the copy is still made: the reaction
    // depends on the edit and not on a changed value.
    QCOMPARE(readFile(folder.filePath(QStringLiteral("loaded.member"))), QByteArray("GROUPS"));
}

// ---- the view reset the reactions ask for ----

void TestScenarioLevel::viewResetNeedsAScenario()
{
    SViewTBEventHandler *handler = SViewTBEventHandler::instance();
    // The handler is one shared object, so the spy also sees resets caused by scenarios opened
    // later in this test.
    QSignalSpy resets(handler, &SViewTBEventHandler::signalResetView);
    // No scenario is open at this point, because cleanup closes them all after every test. The
    // request must end in the box and send no signal.
    handler->resetView();
    QCOMPARE(resets.size(), 0);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Scenario file not specified."));

    // A terrain edit of the current scenario resets its views, once.
    S3DVisualizerScenario *scenario = scenarioWithScene();
    set(scenario->configGlobal(), QStringLiteral("TERRAIN-DIMENSIONS"), QStringLiteral("(900, 900)"));
    // One signal in total: setting up the scenario sends none, and the edit sends one although it
    // changes several things.
    QCOMPARE(resets.size(), 1);
    // Still the one box from the start of the test, so the reset with an open scenario has shown
    // no further one.
    QCOMPARE(m_boxes->boxes().size(), 1);
}

// Provides main with the application object that the widgets of this test need. The include after
// it is required because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestScenarioLevel)
#include "tst_scenariolevel.moc"
