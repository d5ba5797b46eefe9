// Node placement, node positions, mobility and the canvas side files of a
// scenario load.

#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time.
QString placementDataDir()
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/ScenarioIO/data/placement");
}

// The generator and seed table written out again from their definition,
// apart from the production code: X <- (0x5DEECE66D X + 11) mod 2^48, the
// upper 32 bits over 2^32 - 1; row r is row 0 after r * 10000 draws.
struct ReferenceGenerator
{
    quint64 x = 0;
    explicit ReferenceGenerator(int row)
    {
        // Builds the 48-bit start state from three 16-bit words, the first one highest. This is
        // row 0 of the table; the loop below moves on to the wanted row.
        x = (quint64(41186) << 32) | (quint64(43706) << 16) | quint64(5862);
        // Row 2 skips 20000 draws and row 9 skips 90000. Rows are taken mod 10000, so the longest
        // skip is 99990000 draws.
        for (qint64 i = 0; i < qint64(row) * 10000; ++i)
            next();
    }
    double next()
    {
        // The 64-bit product may overflow, which does no harm: unsigned arithmetic wraps mod 2^64,
        // and 2^48 divides 2^64, so the masked low 48 bits are still exact.
        x = (0x5DEECE66DULL * x + 11) & ((quint64(1) << 48) - 1);
        // The shift leaves 32 bits. Dividing by 2^32 - 1 rather than 2^32 means that a result of
        // exactly 1.0 is possible, so drawn positions can lie on the far edge.
        return double(x >> 16) / 4294967295.0;
    }
};

// Reads index 0 of the key. A null element gives an empty string, so a missing node shows up as a
// failed comparison instead of a crash.
QString variableOf(const SAbstractComponent *element, const QString &key)
{
    QString value;
    if (element)
        element->getVariable(key, 0, value);
    return value;
}

// Null both when the id is unknown and when the component found is not an SNode3D.
SNode3D *nodeById(S3DVisualizerScenario *scenario, int id)
{
    return qobject_cast<SNode3D *>(scenario->getNodeById(id));
}

// Searches the placement records held by the SFileIOHandler singleton. The result points into
// those records and is not a copy, so it has to be used before they change. Null means that the
// node has no record, which classification relies on for node 6.
const MobilityData *mobilityOf(int nodeId)
{
    SFileIOHandler *io = SFileIOHandler::instance();
    for (int i = 0; i < io->placementRecordCount(); ++i)
        if (io->placementRecords()[i].nodeId == nodeId)
            return &io->placementRecords()[i].mobility;
    return nullptr;
}

} // namespace

// A test writes its configuration and side files with load, or names a stored file for loadPath,
// and gets back a Load with the scenario, the outcome and the messages of that one load. Positions
// and waypoints are then compared with numbers worked out here, mostly through ReferenceGenerator,
// so an error in the production generator cannot hide in the expected values. Qt Test calls
// cleanup after each test function and data row, which closes what was opened.
class TestLoaderPlacement : public QObject
{
    Q_OBJECT

private:
    // A load that returned false and one that threw both leave result false; threw tells them
    // apart. The scenario pointer is not owned here and must not be used after
    // KelioTest::closeAll.
    struct Load
    {
        S3DVisualizerScenario *scenario = nullptr;
        bool result = false;
        bool threw = false;
        QStringList log;
    };

    // Writes the side files, then the configuration, into a fresh folder
    // and loads it from there.
    Load load(const QString &config, const QMap<QString, QString> &sideFiles = {})
    {
        // The counter goes up before it is used and is not reset, so the folders are case1, case2
        // and so on. A test that loads twice gets two folders, and side files of the first load
        // cannot be picked up by the second.
        const QString folder = m_dir->filePath(QStringLiteral("case%1").arg(++m_cases));
        QDir().mkpath(folder);
        for (auto it = sideFiles.cbegin(); it != sideFiles.cend(); ++it)
            writeFile(folder + QLatin1Char('/') + it.key(), it.value());
        const QString path = folder + QStringLiteral("/s.config");
        writeFile(path, config);
        return loadPath(path);
    }

    Load loadPath(const QString &path)
    {
        Load out;
        // The working folder becomes the configuration's own folder for the load and is put back
        // afterwards. Side files are named in the configurations without a path, such as p.nodes.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QFileInfo(path).absolutePath());
        S3DGui *gui = SVisualizerApp::instance()->gui();
        // The GUI's message list is longer-lived than one load. Remembering its size lets
        // mid(before) below cut out the messages of this load alone.
        const qsizetype before = gui ? gui->errorLogMessages().size() : 0;
        // Has to exist before the scenario is opened, so that messages from opening and loading
        // are both captured.
        LogCapture capture;
        out.scenario = KelioTest::openScenario();
        try {
            out.result = SFileIOHandler::instance()->loadScenario(path, out.scenario);
        } catch (const SFileIOException &) {
            out.threw = true;
        }
        if (gui)
            out.log = gui->errorLogMessages().mid(before);
        // GUI messages come first and captured ones after them, so the position of an entry says
        // nothing about when it was issued. Tests search, filter or count instead.
        out.log += capture.texts();
        QDir::setCurrent(previous);
        // Setting this variable prints the messages of each load, which helps to see why a log
        // check failed.
        if (qEnvironmentVariableIsSet("KELIO_TEST_SHOW_LOG"))
            qInfo().noquote() << out.log.join(QLatin1Char('\n'));
        return out;
    }

    static void writeFile(const QString &path, const QString &text)
    {
        // Opened without the Text flag, so line ends reach the file as they stand in the test on
        // every platform.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }

    // Several tests depend on these values: draws are scaled by 1000 and 500, and 100S is the
    // 100000000000 ns at which generated paths may end. The text ends with a newline, so extra
    // must start with a full line of its own.
    static QString header(int seed = 2, const QString &extra = QString())
    {
        return QStringLiteral("EXPERIMENT-NAME p\nSIMULATION-TIME 100S\nSEED %1\nCOORDINATE-SYSTEM CARTESIAN\n"
                              "TERRAIN-DIMENSIONS (1000, 500)\n")
                   .arg(seed)
            + extra;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    int m_cases = 0;

private slots:
    // Runs once, before the first test. The environment variable is set ahead of
    // SVisualizerApp::instance(), which is called here just to bring the application into being.
    void initTestCase()
    {
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
    }

    void cleanup() { KelioTest::closeAll(); }

    // Digits and points are collected into the number and the other characters into the unit, each
    // in reading order. "1e3" therefore gives "13" and "e", and "-5S" gives "5" and "-S". When no
    // unit is left, it becomes S.
    void splitTimeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unit");
        QTest::newRow("plain") << "30" << "30" << "S";
        QTest::newRow("unit kept as written") << "30ms" << "30" << "ms";
        QTest::newRow("sign goes to the unit") << "-5S" << "5" << "-S";
        QTest::newRow("exponent goes to the unit") << "1e3" << "13" << "e";
        QTest::newRow("points stay in the number") << "1.5.2H" << "1.5.2" << "H";
        QTest::newRow("empty") << "" << "" << "S";
    }
    void splitTimeTexts()
    {
        QFETCH(QString, text);
        QString number;
        QString unit;
        splitNumberAndUnit(text, number, unit);
        QTEST(number, "number");
        QTEST(unit, "unit");
    }

    // Rows of the seed table: (seed + 7a + 17b + 89c) mod 10000 in 32-bit
    // unsigned arithmetic.
    void seedRows_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<quint32>("a");
        QTest::addColumn<int>("row");
        // 70000 - 65536 = 4464, which is below 10000 and so is the row itself.
        QTest::newRow("placement seed 70000 low 16 bits") << quint32(70000 & 0xFFFF) << 0u << 4464;
        // 70000 + 7 * 3 = 70021, and 70021 mod 10000 = 21. The seed is not cut to 16 bits here,
        // unlike in the row above.
        QTest::newRow("node 3 with seed 70000") << 70000u << 3u << 21;
        // 4294967295 + 7 passes 2^32 and wraps to 6, so the row is 6. Computing in 64 bits without
        // the wrap would pick another row.
        QTest::newRow("negative seed wraps") << quint32(-1) << 1u << int((quint64(0xFFFFFFFFu) + 7) % (1ull << 32) % 10000);
    }
    void seedRows()
    {
        QFETCH(quint32, seed);
        QFETCH(quint32, a);
        QFETCH(int, row);
        RandomState state;
        // The last two arguments are 0, so the terms 17b and 89c add nothing in these rows.
        SFileInputHandler::randomSetSeed(state, seed, a, 0, 0);
        const RandomState &expected = RANDOM_SeedTableEntry(row);
        QCOMPARE(state.words[0], expected.words[0]);
        QCOMPARE(state.words[1], expected.words[1]);
        QCOMPARE(state.words[2], expected.words[2]);
    }

    // GRID devices fill columns from the origin, grid unit apart.
    void gridPositions()
    {
        const Load l = loadPath(placementDataDir() + QStringLiteral("/grid.config"));
        QVERIFY(l.result);
        // Listed by id: y grows first, then x. Node 2 is one unit up the first column and node 3
        // starts the second column.
        const QList<QPointF> expected{{0, 0}, {0, 50}, {50, 0}, {50, 50}};
        for (int id = 1; id <= 4; ++id) {
            SNode3D *node = nodeById(l.scenario, id);
            QVERIFY(node);
            const SVector3 p = node->absolutePosition();
            QCOMPARE(QPointF(p.x, p.y), expected.at(id - 1));
        }
    }

    // Each kind is classified by its exact text (only UNIFORM ignores
    // case); FILE devices get NODE-PLACEMENT FILE; a device without any
    // text takes the UNIFORM a save writes for it, not its neighbour's.
    void classification()
    {
        const Load l = loadPath(placementDataDir() + QStringLiteral("/kinds.config"));
        QVERIFY(l.result);
        const int32_t *counts = SFileIOHandler::instance()->placementCounts();
        QVERIFY(counts);
        // These counts add up to seven: nodes 1 and 7, 2 and 8, 3, 4, and 5. Node 6 is in none of
        // them; it gets no mobility record and appears in no group below.
        QCOMPARE(counts[PLACEMENT_RANDOM], 2);
        QCOMPARE(counts[PLACEMENT_UNIFORM], 2);
        QCOMPARE(counts[PLACEMENT_GRID], 1);
        QCOMPARE(counts[PLACEMENT_FILE], 1);
        QCOMPARE(counts[PLACEMENT_EXTERNAL], 1);
        QVERIFY(l.log.contains(QStringLiteral("Unknown NODE-PLACEMENT type: random.\n")));
        // The devices of a known kind are placed all the same.
        QVERIFY(l.log.filter(QStringLiteral("Total Number of nodes")).isEmpty());
        // Node 8 is reported for its missing placement and still counted as UNIFORM, so the
        // message does not mean that the node was dropped.
        QVERIFY(l.log.contains(QStringLiteral("NODE-PLACEMENT is not found for a node (Id: 8)\n")));
        QVERIFY(!l.log.contains(QStringLiteral("No NODE-PLACEMENT type specified.\n")));
        QCOMPARE(l.log.count(QStringLiteral("\"MOBILITY TRACE\" is obsolete; use \"MOBILITY FILE\" instead.\n")), 1);
        QVERIFY(l.log.contains(QStringLiteral("Bad combination of NODE-PLACEMENT and MOBILITY for a node (Id: 3):\n"
                                              "\"MOBILITY FILE\" must be with \"NODE-PLACEMENT FILE\"")));
        QVERIFY(l.log.contains(QStringLiteral("Bad combination of NODE-PLACEMENT and MOBILITY for a node (Id: 7):\n"
                                              "\"MOBILITY FILE\" must be with \"NODE-PLACEMENT FILE\"")));
        QCOMPARE(variableOf(nodeById(l.scenario, 4), QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
        QVERIFY(!mobilityOf(6));
        QVERIFY(mobilityOf(8));
        // The bad combination reported above does not change the model: node 7 keeps
        // MOBILITY_FILE.
        QCOMPARE(mobilityOf(7)->model, int(MOBILITY_FILE));

        // The groups that got members, in order random, uniform, grid, external.
        QList<int> types;
        QList<QList<int>> members;
        // Groups with another number are passed over. Node 4, placed by FILE, is in none of the
        // groups compared here, and a kind without members would show up as an extra entry.
        for (SGroupData *group : l.scenario->groups()) {
            if (group->groupNumber() != -1)
                continue;
            types << group->placementType();
            members << group->memberIds();
        }
        QCOMPARE(types, (QList<int>{2, 0, 1, 6}));
        QCOMPARE(members, (QList<QList<int>>{{1, 7}, {2, 8}, {3}, {5}}));
    }

    // Positions computed outside the production code, per kind.
    void exactPositions()
    {
        const Load l = loadPath(placementDataDir() + QStringLiteral("/kinds.config"));
        QVERIFY(l.result);
        // Placement generator: row (2 mod 65536) mod 10000 = 2; RANDOM
        // nodes 1 and 7 draw first, then the UNIFORM node 2.
        ReferenceGenerator g(2);
        // The declarators of one declaration are evaluated from left to right, so x is drawn
        // before y. Swapping them, or drawing for node 7 before node 1, would shift the later
        // values too.
        const double r1x = g.next() * 1000, r1y = g.next() * 500;
        const double r7x = g.next() * 1000, r7y = g.next() * 500;
        // Two uniform nodes (2, and 8 without a placement) on 1000 x 500:
        // side 500, two columns, one row of 500 x 500 cells.
        const double u2x = g.next() * 500, u2y = g.next() * 500;
        // The 500 added to x is the left edge of the second column. Node 8 draws last, as it
        // follows node 2 among the uniform nodes.
        const double u8x = 500 + g.next() * 500, u8y = g.next() * 500;
        const struct
        {
            int id;
            double x, y, z;
        } expected[] = {{1, r1x, r1y, 0}, {7, r7x, r7y, 0},  {2, u2x, u2y, 0}, {8, u8x, u8y, 0},
                        {3, 0, 0, 0},       {4, 120.5, 240, 3}, {5, 0.001, 0.0005, 0}};
        for (const auto &e : expected) {
            SNode3D *node = nodeById(l.scenario, e.id);
            QVERIFY2(node, qPrintable(QString::number(e.id)));
            const SVector3 p = node->absolutePosition();
            // The tolerance is absolute because some expected coordinates are 0. A relative
            // comparison such as the one in QCOMPARE leaves almost no room there.
            QVERIFY2(std::fabs(p.x - e.x) < 1e-9 && std::fabs(p.y - e.y) < 1e-9 && std::fabs(p.z - e.z) < 1e-9,
                     qPrintable(QStringLiteral("node %1 at (%2, %3, %4)").arg(e.id).arg(p.x).arg(p.y).arg(p.z)));
        }
        // The azimuth from the position file has to arrive twice: as a number on the node, and as
        // the text of its AZIMUTH entry.
        QCOMPARE(nodeById(l.scenario, 4)->initialAzimuth(), 45.0);
        QCOMPARE(variableOf(nodeById(l.scenario, 4), QStringLiteral("AZIMUTH")), QStringLiteral("45"));
        QCOMPARE(variableOf(nodeById(l.scenario, 4), QStringLiteral("ELEVATION")), QStringLiteral("10"));
    }

    // The same file twice gives the same positions; another seed moves only
    // the drawn kinds.
    void reproducibleAndSeeded()
    {
        // Takes the stored configuration and changes its seed in the text. Seed 2 leaves the text
        // as it was but goes through the same copy, so the runs differ in nothing but the seed.
        auto positions = [this](int seed) {
            QFile source(placementDataDir() + QStringLiteral("/kinds.config"));
            source.open(QIODevice::ReadOnly);
            QString text = QString::fromLatin1(source.readAll());
            text.replace(QStringLiteral("SEED 2"), QStringLiteral("SEED %1").arg(seed));
            QFile nodes(placementDataDir() + QStringLiteral("/kinds.nodes"));
            nodes.open(QIODevice::ReadOnly);
            // The configuration is loaded from a new folder, so the position file it refers to has
            // to be written there as well.
            const Load l = load(text, {{QStringLiteral("kinds.nodes"), QString::fromLatin1(nodes.readAll())}});
            QMap<int, QPointF> out;
            for (SNode3D *node : l.scenario->nodes())
                out.insert(node->id(), QPointF(node->absolutePosition().x, node->absolutePosition().y));
            // Closes the scenario before the next run. The map holds plain copies of the
            // positions, so it stays valid.
            KelioTest::closeAll();
            return out;
        };
        const QMap<int, QPointF> first = positions(2);
        const QMap<int, QPointF> again = positions(2);
        const QMap<int, QPointF> other = positions(3);
        QCOMPARE(first, again);
        // Nodes 1 and 7 are RANDOM and node 2 is UNIFORM, all drawn from the seeded generator.
        // Nodes 3, 4 and 5 take their place from the grid, the file and the external kind, without
        // a draw.
        for (int id : {1, 2, 7})
            QVERIFY(first.value(id) != other.value(id));
        for (int id : {3, 4, 5})
            QCOMPARE(first.value(id), other.value(id));
    }

    // One line of a node position file against a FILE device (1) and a
    // GRID device (2).
    void positionFileLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<double>>("position"); // device 1 (x, y, z, azimuth, elevation)
        QTest::addColumn<QStringList>("waypoint");   // time text, unit of device 1's waypoint
        QTest::addColumn<bool>("reported");
        // An empty list: where the device stands without a usable line.
        const QList<double> unplaced;
        QTest::newRow("comment line") << "# 1 0 (5, 6, 7)" << unplaced << QStringList() << false;
        QTest::newRow("comment after the angles") << "1 0 (5, 6, 7) 10 20 # note" << QList<double>{5, 6, 7, 10, 20}
                                                  << QStringList() << false;
        // The placement run reads the line by words and places the device;
        // the position step skips it (its first field is empty).
        QTest::newRow("leading blank") << " 1 0 (5, 6, 7)" << QList<double>{5, 6, 7, 0, 0} << QStringList() << true;
        QTest::newRow("time 0 without unit") << "1 0 (5, 6, 7)" << QList<double>{5, 6, 7, 0, 0} << QStringList()
                                             << false;
        // A time other than 0 turns the line into a waypoint and does not place the device, which
        // then stands where it would without a position file. The unit is stored in upper case
        // here.
        QTest::newRow("lower-case seconds") << "1 30s (5, 6, 7)" << unplaced << QStringList{"30", "S"} << false;
        QTest::newRow("milliseconds kept") << "1 30MS (5, 6, 7)" << unplaced << QStringList{"30", "MS"} << false;
        QTest::newRow("minus sign") << "1 -5 (5, 6, 7)" << unplaced << QStringList() << true;
        QTest::newRow("exponent") << "1 1e3 (5, 6, 7)" << unplaced << QStringList() << true;
        QTest::newRow("days") << "1 2D (5, 6, 7)" << unplaced << QStringList() << true;
        // The two angles are treated differently: 400 is replaced by 0, while -360 is kept as
        // written.
        QTest::newRow("angles out of range") << "1 0 (5, 6, 7) 400 -360" << QList<double>{5, 6, 7, 0, -360}
                                             << QStringList() << false;
        // The pieces are 1, 0, 5, 6 and 7. That is enough, so the missing closing bracket goes
        // unnoticed.
        QTest::newRow("exactly five fields") << "1 0 (5, 6, 7" << QList<double>{5, 6, 7, 0, 0} << QStringList()
                                             << false;
        QTest::newRow("grid device keeps its place") << "2 0 (5, 6, 7)" << unplaced << QStringList() << false;
        // A line for an unknown device is passed over without this report. It also creates no
        // node, which the highestNodeId check at the end of the test confirms.
        QTest::newRow("no such device") << "9 5S (5, 6, 7)" << unplaced << QStringList() << false;
    }
    void positionFileLines()
    {
        QFETCH(QString, line);
        QFETCH(QList<double>, position);
        QFETCH(QStringList, waypoint);
        QFETCH(bool, reported);
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 2 }\nNODE-POSITION-FILE p.nodes\n"
                                                     "[1] NODE-PLACEMENT FILE\n[2] NODE-PLACEMENT GRID\nGRID-UNIT 50\n")),
                            {{QStringLiteral("p.nodes"), line + QLatin1Char('\n')}});
        QVERIFY(l.result);
        SNode3D *file = nodeById(l.scenario, 1);
        SNode3D *grid = nodeById(l.scenario, 2);
        QVERIFY(file && grid);
        // Copied now, because the comparison load below may open a second scenario before the
        // value is compared.
        const SVector3 p = file->absolutePosition();
        if (position.isEmpty()) {
            // Where an unplaced device stands is not written down as a number; it is taken from
            // the same setup loaded without a position file. The first scenario is deliberately
            // not closed in between, since file and grid are still read afterwards.
            const Load empty = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 2 }\n"
                                                             "[1] NODE-PLACEMENT FILE\n[2] NODE-PLACEMENT GRID\n")));
            const SVector3 b = nodeById(empty.scenario, 1)->absolutePosition();
            position = {b.x, b.y, b.z, 0, 0};
        }
        QCOMPARE((QList<double>{p.x, p.y, p.z, file->initialAzimuth(), file->initialElevation()}), position);
        // The GRID device stays at the origin for every row, including the one whose line names
        // it.
        QCOMPARE(grid->absolutePosition().x, 0.0);
        QCOMPARE(grid->absolutePosition().y, 0.0);
        QCOMPARE(file->waypoints().size(), waypoint.isEmpty() ? 0 : 1);
        if (!waypoint.isEmpty()) {
            QCOMPARE(file->waypoints().first()->timeText(), waypoint.at(0));
            QCOMPARE(file->waypoints().first()->timeUnit(), waypoint.at(1));
        }
        QCOMPARE(l.log.filter(QStringLiteral("Invalid line 1 in node position file")).size(), reported ? 1 : 0);
        QCOMPARE(l.scenario->highestNodeId(), 2);
    }

    // A random-waypoint node: legs from its own generator (row seed + 7 id),
    // one destination per leg with pause 0S, two with a pause; a speed of 0
    // ends generation at the largest time.
    void randomWaypoints_data()
    {
        // perLeg is the number of destinations that one leg adds: the arrival, and with a pause
        // also the moment the node leaves again.
        QTest::addColumn<QString>("mobility");
        QTest::addColumn<int>("perLeg");
        QTest::addColumn<bool>("standing");
        QTest::newRow("pause 0S") << "MOBILITY-WP-PAUSE 0S\nMOBILITY-WP-MIN-SPEED 10\nMOBILITY-WP-MAX-SPEED 20\n" << 1
                                  << false;
        QTest::newRow("pause 30S") << "MOBILITY-WP-PAUSE 30S\nMOBILITY-WP-MIN-SPEED 10\nMOBILITY-WP-MAX-SPEED 20\n" << 2
                                   << false;
        QTest::newRow("speed 0") << "MOBILITY-WP-PAUSE 0S\nMOBILITY-WP-MIN-SPEED 0\nMOBILITY-WP-MAX-SPEED 0\n" << 1
                                 << true;
    }
    void randomWaypoints()
    {
        QFETCH(QString, mobility);
        QFETCH(int, perLeg);
        QFETCH(bool, standing);
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 2 }\nNODE-PLACEMENT GRID\n"
                                                     "GRID-UNIT 50\n[1] MOBILITY RANDOM-WAYPOINT\n")
                                          + mobility));
        QVERIFY(l.result);
        const MobilityData *data = mobilityOf(1);
        QVERIFY(data);
        // Node 2 has no mobility model, so its record holds its start position and nothing more.
        QCOMPARE(mobilityOf(2)->destinationCount, 1);
        // At speed 0 a leg would never end. The record then has the start and one destination at
        // the largest 64-bit time, and the reference loop below must not run, as it has no such
        // case.
        if (standing) {
            QCOMPARE(data->destinationCount, 2);
            QCOMPARE(data->destinations.back().time, std::numeric_limits<std::int64_t>::max());
            return;
        }
        // Reference: node 1's generator is row (2 + 7) mod 10000.
        ReferenceGenerator g(9);
        const bool paused = perLeg == 2;
        Coordinates previous; // the grid put node 1 at the origin
        qint64 t = 0;
        int k = 1;
        QCOMPARE(data->destinations.front().time, 0);
        // The bound is the 100S simulation time in nanoseconds. It is tested between legs, so the
        // last leg is completed and its arrival lies at or after the end.
        while (t < 100000000000LL) {
            Coordinates d;
            // Three draws per leg, in the order x, y, speed. One draw more or less would put the
            // following legs out of step.
            d.common.c1 = g.next() * 1000;
            d.common.c2 = g.next() * 500;
            const double distance = std::hypot(d.common.c1 - previous.common.c1, d.common.c2 - previous.common.c2);
            const double speed = 10 + g.next() * 10;
            // Each leg is cut to whole nanoseconds before it is added. 100 m at 15 m/s take
            // 6.666... s and count as 6666666666 ns; adding up in double and cutting at the end
            // could differ by some nanoseconds.
            t += qint64(distance / speed * 1e9);
            // Checked before the vector is indexed, so a path that is too short fails the test
            // instead of reading past its end.
            QVERIFY(k < data->destinationCount);
            QCOMPARE(data->destinations[size_t(k)].time, t);
            QCOMPARE(data->destinations[size_t(k)].position.common.c1, d.common.c1);
            ++k;
            // The pause adds 30 s and a destination of its own, and the next leg starts from that
            // later time. An arrival at 20 s is followed by an entry at 50 s.
            if (paused) {
                t += 30000000000LL;
                QCOMPARE(data->destinations[size_t(k)].time, t);
                ++k;
            }
            previous = d;
        }
        // The loop checks the entries it expects; this line makes sure that no further ones
        // follow.
        QCOMPARE(data->destinationCount, k);
    }

    // A mobility group with GROUP-SEED: its RANDOM members are drawn from
    // row (seed + 21 + 17 i) inside the group area, the same on every load.
    void groupWithSeed()
    {
        // The second triple of GROUP-AREA is a size, not a corner. Group 1 begins at (100, 50) and
        // is 200 by 100, so its members may have x from 100 to 300 and y from 50 to 150, as the
        // expected values below show.
        const QString text = header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 3 }\nNODE-PLACEMENT GROUP\n"
                                                      "NUM-MOBILITY-GROUPS 2\nMOBILITY-GROUP[1] { 2 thru 3 }\n"
                                                      "GROUP-AREA[1] (100, 50, 0) (200, 100, 0)\n"
                                                      "GROUP-NODE-PLACEMENT[1] RANDOM\nGROUP-SEED[1] 5\n"
                                                      "MOBILITY-GROUP[0] { 1 }\nGROUP-AREA[0] (0, 0, 0) (10, 10, 0)\n"
                                                      "GROUP-NODE-PLACEMENT[0] GRID\nGROUP-GRID-UNIT[0] 4\n"));
        const Load l = load(text);
        QVERIFY(l.result);
        // Group index 1 gives 5 + 21 + 17 = 43, so row 43. One generator serves the whole group:
        // node 2 takes the first two draws and node 3 the next two.
        ReferenceGenerator g((5 + 21 + 17 * 1) % 10000);
        for (int id : {2, 3}) {
            const double x = 100 + g.next() * 200;
            const double y = 50 + g.next() * 100;
            const SVector3 p = nodeById(l.scenario, id)->absolutePosition();
            QCOMPARE(p.x, x);
            QCOMPARE(p.y, y);
        }
        // Node 1 is the single member of group 0, whose GRID placement starts at the corner of its
        // area.
        QCOMPARE(nodeById(l.scenario, 1)->absolutePosition().x, 0.0);
        // No MOBILITY-GROUP-PAUSE: the members stay where they were placed.
        QVERIFY(l.log.contains(QStringLiteral("Node2, no group mobility is defined for group 1, assume static.\n")));
    }

    // Position groups come from NUM-MOBILITY-GROUPS and the keys at each
    // group's index; a count beyond the stated groups is reported, and a
    // group's own values stay off the scenario level and the devices.
    void positionGroupsFromKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<QList<int>>>("members");
        QTest::addColumn<QString>("logLine");
        // Group 1 is stated ahead of group 0 on purpose: the expected member lists follow the
        // index in the keys, not the order of the lines.
        const QString two = QStringLiteral("NUM-MOBILITY-GROUPS 2\nMOBILITY-GROUP[1] { 2 thru 3 }\n"
                                           "GROUP-AREA[1] (100, 50, 0) (200, 100, 0)\nGROUP-NODE-PLACEMENT[1] RANDOM\n"
                                           "MOBILITY-GROUP[0] { 1 }\nGROUP-AREA[0] (0, 0, 0) (10, 10, 0)\n"
                                           "GROUP-NODE-PLACEMENT[0] GRID\nGROUP-GRID-UNIT[0] 4\n");
        QTest::newRow("two groups") << two << QList<QList<int>>{{1}, {2, 3}} << QString();
        // A very large count must not create groups for indexes without keys. The two stated
        // groups remain and the count is reported.
        QTest::newRow("count beyond the keys")
            << QString(two).replace(QStringLiteral("NUM-MOBILITY-GROUPS 2"), QStringLiteral("NUM-MOBILITY-GROUPS 900000"))
            << QList<QList<int>>{{1}, {2, 3}}
            << QStringLiteral("NUM-MOBILITY-GROUPS is 900000, but the file states keys for 2 groups only.\n");
        // Without the count the keys alone make no groups, and the expected log text stays empty,
        // so no message is looked for.
        QTest::newRow("no count") << QString(two).remove(QStringLiteral("NUM-MOBILITY-GROUPS 2\n"))
                                  << QList<QList<int>>{} << QString();
    }

    void positionGroupsFromKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QList<QList<int>>, members);
        QFETCH(QString, logLine);
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 3 }\nNODE-PLACEMENT GROUP\n") + keys));
        QVERIFY(l.result);
        QCOMPARE(l.scenario->mobilityGroupCount(), int(members.size()));
        for (qsizetype i = 0; i < members.size(); ++i) {
            // Two numberings meet here. Groups are fetched and numbered from 1, while their
            // variables keep the index written in the file, from 0. MOBILITY-GROUP[0] is thus
            // group 1, and its placement is read at index 0.
            SGroupData *group = l.scenario->groupAt(int(i) + 1);
            QVERIFY(group);
            QCOMPARE(group->memberIds(), members.at(i));
            QCOMPARE(group->groupNumber(), int(i) + 1);
            QString placement;
            QVERIFY(group->getVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), int(i), placement));
            QCOMPARE(placement, i == 0 ? QStringLiteral("GRID") : QStringLiteral("RANDOM"));
        }
        if (!members.isEmpty()) {
            QString copy;
            QVERIFY(!l.scenario->configGlobal()->getVariable(QStringLiteral("GROUP-AREA"), 0, copy));
            QVERIFY(!nodeById(l.scenario, 2)->getVariable(QStringLiteral("MOBILITY-GROUP"), 0, copy));
        }
        if (!logLine.isEmpty())
            QVERIFY2(l.log.contains(logLine), qPrintable(l.log.join(QLatin1Char('|'))));
    }

    // Group movement: every member follows the same reference path; a
    // range over the limit is reported and left out.
    void groupMovement()
    {
        // UNIFORM spreads the members over the area while the internal speeds are 0, so the group
        // path is what moves them.
        const QString text = header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 3 }\nNODE-PLACEMENT GROUP\n"
                                                      "NUM-MOBILITY-GROUPS 1\n"
                                                      "MOBILITY-GROUP[0] { 1 thru 3, 9 thru 900000 }\n"
                                                      "GROUP-AREA[0] (0, 0, 0) (100, 100, 0)\n"
                                                      "GROUP-NODE-PLACEMENT[0] UNIFORM\n"
                                                      "MOBILITY-GROUP-PAUSE 10S\nMOBILITY-GROUP-MIN-SPEED 1\n"
                                                      "MOBILITY-GROUP-MAX-SPEED 5\nMOBILITY-GROUP-INTERNAL-PAUSE 0S\n"
                                                      "MOBILITY-GROUP-INTERNAL-MIN-SPEED 0\n"
                                                      "MOBILITY-GROUP-INTERNAL-MAX-SPEED 0\n"));
        const Load l = load(text);
        QVERIFY(l.result);
        // The large range is dropped by itself: 1 thru 3 from the same braces still counts, and
        // nodes 1 and 3 have paths below.
        QVERIFY(l.log.contains(
            QStringLiteral("Error: Range too large in MOBILITY-GROUP[0] '{ 1 thru 3, 9 thru 900000 }'.")));
        // Members standing inside the group follow its reference point: the
        // same displacements at the same times.
        const MobilityData *a = mobilityOf(1);
        const MobilityData *b = mobilityOf(3);
        QVERIFY(a && b);
        QVERIFY(a->destinationCount > 2);
        QCOMPARE(a->destinationCount, b->destinationCount);
        // Starts at 1 because entry 0 is the start position from which the displacements are
        // measured. The starts differ, so absolute positions could not be compared.
        for (int k = 1; k < a->destinationCount; ++k) {
            QCOMPARE(a->destinations[size_t(k)].time, b->destinations[size_t(k)].time);
            const double dxA = a->destinations[size_t(k)].position.common.c1 - a->destinations[0].position.common.c1;
            const double dxB = b->destinations[size_t(k)].position.common.c1 - b->destinations[0].position.common.c1;
            // Both sides are differences of rounded sums, so they can differ in the last digits;
            // the tolerance allows for that.
            QVERIFY(std::fabs(dxA - dxB) < 1e-6);
        }
        // The path has to reach the end of the simulation time, 100 s in nanoseconds.
        QVERIFY(a->destinations.back().time >= 100000000000LL);
    }

    // LATLONALT: RANDOM draws in degrees from the south-west corner.
    void latLonRandom()
    {
        // The corners span 1 degree of latitude and 2 of longitude. Latitude is drawn first and
        // ends up in x; a second draw of 0.5 would give the longitude -74.
        const Load l = load(QStringLiteral("EXPERIMENT-NAME p\nSIMULATION-TIME 1S\nSEED 2\nCOORDINATE-SYSTEM LATLONALT\n"
                                           "TERRAIN-SOUTH-WEST-CORNER (40, -75)\nTERRAIN-NORTH-EAST-CORNER (41, -73)\n"
                                           "SUBNET N8-192.168.0.0 { 1 }\nNODE-PLACEMENT RANDOM\n"));
        QVERIFY(l.result);
        ReferenceGenerator g(2);
        const double lat = 40 + g.next() * 1;
        const double lon = -75 + g.next() * 2;
        const SVector3 p = nodeById(l.scenario, 1)->absolutePosition();
        QVERIFY2(std::fabs(p.x - lat) < 1e-9 && std::fabs(p.y - lon) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2) for (%3, %4)").arg(p.x).arg(p.y).arg(lat).arg(lon)));
    }

    void weatherFile()
    {
        // Pattern 2 shows that blanks and commas may separate points too, and its x of 1200
        // exceeds the 1000 wide terrain: it is reported but kept. Pattern 3 has two points and
        // pattern 4 lacks its bracket, so both are dropped. The movement line "3 10S 1 1" then
        // finds no pattern to belong to.
        const QString weather = QStringLiteral(
            "# patterns\n"
            "WEATHER-PATTERN[1] (10,10;900,10;900,400) 1000 0.5 HORIZONTAL 0\n"
            "WEATHER-PATTERN[2] (10,10, 20,20, 1200,30 ) 500 1 VERTICAL 0\n"
            "WEATHER-PATTERN[3] (1,1;2,2) 100 1 V 0\n"
            "WEATHER-PATTERN[4] (1,1;2,2;3,3 100 1 V 0\n"
            "1 30ms 50 60\n"
            "3 10S 1 1\n"
            "WEATHER-PATTERN[5] (1,1;2,2;3,3) 100 1 V 77\n");
        const Load l = load(header(2, QStringLiteral("WEATHER-CONFIG-FILE w.weather\n")),
                            {{QStringLiteral("w.weather"), weather}});
        QVERIFY(l.result);
        QList<int> ids;
        for (const QPointer<SWeather3D> &w : l.scenario->weatherPatterns())
            ids << w->patternNumber();
        QCOMPARE(ids, (QList<int>{1, 2, 5}));
        SWeather3D *first = l.scenario->weatherById(1);
        QCOMPARE(first->points().size(), 3);
        QCOMPARE(first->height(), 1000.0);
        QCOMPARE(first->polarization(), QStringLiteral("HORIZONTAL"));
        QCOMPARE(first->waypoints().size(), 1);
        QCOMPARE(first->waypoints().first()->timeText(), QStringLiteral("30"));
        // The unit keeps its lower case here, while a node position file turns s into S.
        QCOMPARE(first->waypoints().first()->timeUnit(), QStringLiteral("ms"));
        QCOMPARE(l.scenario->weatherById(2)->points().size(), 3);
        // Hierarchy 77 does not exist. The pattern is still listed, but without a hierarchy, so
        // the scene checks below leave it out.
        QVERIFY(!l.scenario->weatherById(5)->hierarchy());
        QCOMPARE(l.log.count(QStringLiteral("ERROR: Weather node having id 2 is outside the Terrain.")), 1);
        QCOMPARE(l.log.count(QStringLiteral("Invalid weather pattern found with less than 3 points")), 1);
        QCOMPARE(l.log.count(QStringLiteral("ERROR: Wrong Format of WEATHER-PATTERN line.  Missing \")\". ")), 1);
        QCOMPARE(l.log.filter(QStringLiteral("Line 5: WEATHER-PATTERN[4]")).size(), 1);
        QCOMPARE(l.log.count(QStringLiteral("ERROR: Weather node having id 3 not found in the nodeList.")), 1);

        // The scene of the patterns' hierarchy draws each read pattern at its
        // first corner, and the pattern's path after it.
        SHierarchy *root = first->hierarchy();
        QVERIFY(root);
        // The scene is created explicitly before root->scene() is read, so the patterns are
        // already loaded when it is built.
        root->createScene();
        S3DScene *scene = root->scene();
        QVERIFY(scene);
        for (int id : {1, 2}) {
            SWeather3D *pattern = l.scenario->weatherById(id);
            // findObjectForComponent takes the index by reference; the test has no use for its
            // value.
            int index = -1;
            auto *drawn = qobject_cast<SWeatherObject *>(scene->findObjectForComponent(pattern, index));
            QVERIFY2(drawn, qPrintable(QStringLiteral("pattern %1").arg(id)));
            QCOMPARE(drawn->resourceKind(), 15);
            QCOMPARE(drawn->tag(), 8);
            QCOMPARE(drawn->color(), QColor(120, 120, 120, 120));
            QCOMPARE(drawn->text(), pattern->pointsText());
            // The object lies at z 0 although the pattern's own height is 1000.
            QCOMPARE(drawn->position(), SVector3(pattern->firstPoint().x, pattern->firstPoint().y, 0.0));
        }
        int index = -1;
        QVERIFY(scene->findObjectForComponent(first->waypoints().first().data(), index));
    }

    void annotationLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text"); // empty: dropped
        QTest::addColumn<QString>("message");
        QTest::newRow("three numbers") << "1 2 3 \"note\"" << "note" << QString();
        // With four numbers the first is the hierarchy id, and -1 is refused. With three, as in
        // the row above, there is no id and they are the position.
        QTest::newRow("root hierarchy id") << "-1 1 2 3 \"x\"" << QString() << "-1 is incorrect Hierarchy Id";
        QTest::newRow("escaped quote") << "1 2 3 \"a \\\"b\\\"\"" << "a \"b\"" << QString();
        QTest::newRow("escaped backslash") << "1 2 3 \"a\\\\b\"" << "a\\b" << QString();
        QTest::newRow("backslash n") << "1 2 3 \"a\\nb\"" << "a\nb" << QString();
        // In the file this is a, two backslashes, n, b. The result is a line break, just as with
        // one backslash: it looks as if the pair is first reduced to one backslash, which then
        // joins the n.
        QTest::newRow("escaped backslash before n") << "1 2 3 \"a\\\\nb\"" << "a\nb" << QString();
        QTest::newRow("text after the quote") << "1 2 3 \"a\" b" << QString() << "Invalid line in annotation file:";
        QTest::newRow("two numbers") << "1 2 \"a\"" << QString() << "Invalid line in annotation file:";
        QTest::newRow("unknown hierarchy") << "42 1 2 3 \"a\"" << QString() << "42 is incorrect Hierarchy Id";
        QTest::newRow("empty line") << "" << QString() << "Invalid line in annotation file:";
    }
    void annotationLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const Load l = load(header(2, QStringLiteral("GUI-ANNOTATION-CONFIG-FILE a.ann\n")),
                            {{QStringLiteral("a.ann"), line + QLatin1Char('\n')}});
        QVERIFY(l.result);
        // A refused line leaves the scenario without annotations, but the load as a whole still
        // succeeds.
        QCOMPARE(l.scenario->annotations().size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(l.scenario->annotations().first()->text(), text);
            QCOMPARE(l.scenario->annotations().first()->absolutePosition().x, 1.0);
        } else {
            QVERIFY(!l.log.filter(message).isEmpty());
            // contains compares whole entries, so the refused line has to be logged by itself,
            // exactly as it was written. For the empty line that means an empty entry.
            QVERIFY(l.log.contains(line));
        }
    }

    void displaySettings_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("grid");
        QTest::newRow("none") << QString() << false << true;
        // The two files disagree on showGrid, which shows which one was applied: false can come
        // from b.display alone, since without a file the grid is on.
        QTest::newRow("later existing wins") << "GUI-DISPLAY-SETTINGS-FILE a.display\nGUI-DISPLAY-SETTINGS-FILE b.display\n"
                                             << true << false;
        // Grid on is also the default, so the own column is what proves that a.display was taken
        // here.
        QTest::newRow("later missing, earlier applies")
            << "GUI-DISPLAY-SETTINGS-FILE a.display\nGUI-DISPLAY-SETTINGS-FILE missing.display\n" << true << true;
        QTest::newRow("qualified line not taken") << "[1] GUI-DISPLAY-SETTINGS-FILE b.display\n" << false << true;
    }
    void displaySettings()
    {
        QFETCH(QString, lines);
        QFETCH(bool, own);
        QFETCH(bool, grid);
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 }\n") + lines),
                            {{QStringLiteral("a.display"), QStringLiteral("[General]\nshowGrid=true\nshowAxes=true\n")},
                             {QStringLiteral("b.display"), QStringLiteral("[General]\nshowGrid=false\n")}});
        QVERIFY(l.result);
        QCOMPARE(l.scenario->hasDisplaySettingsFile(), own);
        QCOMPARE(l.scenario->guiStates()->showGrid(), grid);
    }

    void antennaModels_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("path");
        QTest::newRow("none keeps the library") << QString() << QStringList() << QString();
        QTest::newRow("later line wins") << "ANTENNA-MODEL-CONFIG-FILE a.antenna-models\n"
                                            "ANTENNA-MODEL-CONFIG-FILE b.antenna-models\n"
                                         << QStringList{"B1"} << "b.antenna-models";
        QTest::newRow("qualified line ignored") << "[1] ANTENNA-MODEL-CONFIG-FILE b.antenna-models\n"
                                                   "ANTENNA-MODEL-CONFIG-FILE a.antenna-models\n"
                                                << QStringList{"A1", "A2"} << "a.antenna-models";
        // The path is installed even though nothing could be read from it, so a handler without
        // models may still name a file.
        QTest::newRow("missing file still installed") << "ANTENNA-MODEL-CONFIG-FILE gone.antenna-models\n"
                                                      << QStringList() << "gone.antenna-models";
    }
    void antennaModels()
    {
        QFETCH(QString, lines);
        QFETCH(QStringList, models);
        QFETCH(QString, path);
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 }\n") + lines),
                            {{QStringLiteral("a.antenna-models"),
                              QStringLiteral("ANTENNA-MODEL-NAME A1\nANTENNA-GAIN 3\n\nANTENNA-MODEL-NAME A2\n")},
                             {QStringLiteral("b.antenna-models"), QStringLiteral("ANTENNA-MODEL-NAME B1\n")}});
        QVERIFY(l.result);
        SAntennaModelHandler *handler = l.scenario->antennaModelHandler();
        QStringList names;
        // Names are collected in the handler's order, so the comparison checks that A1 stays ahead
        // of A2.
        for (SAntennaModel *model : handler->models())
            names << model->modelName();
        QCOMPARE(names, models);
        // The path is expected as written in the configuration, not made absolute.
        QCOMPARE(handler->filePath(), path);
    }

    // The shipped demonstration scenario loads without a message.
    void demoScenario()
    {
        const Load l = loadPath(QStringLiteral(KELIO_TEST_DATA_DIR "/../data/scenarios/placement-demo/placement-demo.config"));
        QVERIFY(l.result);
        // The log is passed as the failure text, so an unexpected message is shown in the test
        // output.
        QVERIFY2(l.log.isEmpty(), qPrintable(l.log.join(QLatin1Char('\n'))));
        QCOMPARE(l.scenario->nodes().size(), 12);
        QCOMPARE(l.scenario->weatherPatterns().size(), 1);
        QCOMPARE(l.scenario->annotations().size(), 2);
        QVERIFY(l.scenario->hasDisplaySettingsFile());
        QCOMPARE(nodeById(l.scenario, 5)->waypoints().size(), 2);
        QCOMPARE(nodeById(l.scenario, 6)->absolutePosition().x, 200.0);
    }

    // FILE mobility keeps every accepted line; other models stop after the
    // first line past time 0 and keep only the initial position. Positions
    // outside the terrain are reported and used.
    void positionFileMobility()
    {
        // Node 1 has a repeated time (5S twice) and a point outside the terrain (x 2000 on a width
        // of 1000). Node 2 repeats a time as well, but has no FILE mobility.
        const QString nodes = QStringLiteral("1 0 (10, 20, 0)\n1 5S (30, 20, 0)\n1 5S (40, 20, 0)\n1 10S (2000, 20, 0)\n"
                                             "2 0 (1, 1, 0)\n2 5S (2, 2, 0)\n2 5S (3, 3, 0)\n");
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 2 }\nNODE-PLACEMENT FILE\n"
                                                     "NODE-POSITION-FILE p.nodes\n[1] MOBILITY FILE\n")),
                            {{QStringLiteral("p.nodes"), nodes}});
        QVERIFY(l.result);
        // All four lines become destinations, the two reported ones included: a report does not
        // remove a line.
        QCOMPARE(mobilityOf(1)->destinationCount, 4);
        QCOMPARE(mobilityOf(1)->destinations[3].time, 10000000000LL);
        QCOMPARE(mobilityOf(2)->destinationCount, 1);
        QCOMPARE(mobilityOf(2)->destinations[0].position.common.c1, 1.0);
        QCOMPARE(l.log.filter(QStringLiteral("has zero or negative delay from the previous waypoint for node 1.")).size(),
                 1);
        // Reading for node 2 ends at its first 5S line, so its second one is not looked at and
        // cannot be reported.
        QCOMPARE(l.log.filter(QStringLiteral("for node 2.")).size(), 0);
        // The check is 2000 <= 0 + 1000, which fails. The entry is compared as a whole, so the
        // function, file and number inside the text are part of what is expected.
        QVERIFY(l.log.contains(QStringLiteral(
            "Gui assertion error: (position.common.c1 <= origin->common.c1 + dimensions->common.c1), Function: "
            "SetNodePositionsWithFileInputs, File: src\\ConfigFileParser\\src\\node_positions, Line: 753")));
        QCOMPARE(l.log.filter(QStringLiteral("Gui assertion error")).size(), 1);
        // Waypoints of the later lines, their unit kept.
        QCOMPARE(nodeById(l.scenario, 1)->waypoints().size(), 3);
        QCOMPARE(nodeById(l.scenario, 1)->waypoints().last()->timeText(), QStringLiteral("10"));
    }

    // A line is cut at runs of ASCII white space, "(", ")", "," and "#" and
    // needs five pieces; bytes above 127 (a no-break space, a NEL) are no
    // separators. Refusals by count leave no message; a line of five pieces
    // without "(" is reported.
    void positionLinePieces_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("reported");
        QTest::newRow("bracketed triple") << QByteArray("1 0 (5, 6, 7)") << true << false;
        // The closing bracket matters: it leaves an empty piece behind it, which is the fifth
        // after 1, 0, 5 and 6. The next row has the same four values without the bracket and is
        // refused.
        QTest::newRow("form feed separates") << QByteArray("1\f0 (5,6)") << true << false;
        QTest::newRow("four pieces") << QByteArray("1\t0\v(5,6") << false << false;
        // The pieces are an empty one, 1, 0 and 5, which makes four.
        QTest::newRow("leading blank is a piece") << QByteArray(" 1 0 (5") << false << false;
        QTest::newRow("no-break space joins") << QByteArray("1 0\xA0(5,6") << false << false;
        QTest::newRow("next-line byte joins") << QByteArray("1 0\x85(5,6") << false << false;
        // The count is met, so the line gets as far as the bracket check, and that refusal is the
        // one that leaves a message.
        QTest::newRow("five pieces, no bracket") << QByteArray("1 0 5 6 7") << false << true;
    }
    void positionLinePieces()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        QFETCH(bool, reported);
        LogCapture capture;
        // Starts at -1 so that a 0 afterwards proves that the parser wrote the time.
        std::int64_t time = -1;
        Coordinates position;
        Orientation orientation;
        QCOMPARE(ParseNodePositionLine(line.constData(), 1, &time, &position, &orientation), accepted);
        QCOMPARE(!capture.texts().isEmpty(), reported);
        if (accepted) {
            QCOMPARE(time, 0);
            QCOMPARE(position.common.c1, 5.0);
            QCOMPARE(position.common.c2, 6.0);
        }
    }

    // Coordinates read as QString::toDouble reads them, to the last bit, in
    // every written form; a coordinate that is not a finite number skips the
    // line.
    void positionFileNumbers_data()
    {
        QTest::addColumn<QString>("text");
        // Inside the 1000 m terrain: a device is not moved outside it.
        for (const char *t : {"0.1", "300", "0.000001", "900.7199254740993", "123.456789012345678901234567",
                              "999.99999999999999999", "0000012.50", "+5", "5.", ".5", "2.5e2", "1e999", "x1"})
            QTest::newRow(t) << QString::fromLatin1(t);
        // The file's decimal point whatever the user's locale says.
        for (const char *t : {"0000012.50", "2.5e2"})
            QTest::addRow("%s, comma locale", t) << QString::fromLatin1(t);
    }
    void positionFileNumbers()
    {
        QFETCH(QString, text);
        bool ok = false;
        const double expected = text.toDouble(&ok);
        // The locale object has to cover the load, where the file is parsed, and is reset right
        // after it so that the checks run under the usual one.
        KELIO_COMMA_LOCALE_IF(locale, KelioTest::commaLocaleRow());
        // The first line places the node at (7, 8). The second has the same time, and the tested
        // text as both x and azimuth; if it is accepted it replaces the first. A y of 9 therefore
        // proves that the second line was used, and an x of 7 that it was skipped.
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 1 }\nNODE-PLACEMENT FILE\n"
                                                     "NODE-POSITION-FILE p.nodes\n")),
                            {{QStringLiteral("p.nodes"),
                              QStringLiteral("1 0 (7, 8, 0)\n1 0 (%1, 9, 0) %1 0\n").arg(text)}});
        locale.reset();
        QVERIFY(l.result);
        SNode3D *node = nodeById(l.scenario, 1);
        QVERIFY(node);
        if (ok && std::isfinite(expected)) {
            // Compared as bit patterns because QCOMPARE on doubles allows a small difference and
            // would hide a wrong last bit.
            QCOMPARE(std::bit_cast<quint64>(node->absolutePosition().x), std::bit_cast<quint64>(expected));
            QCOMPARE(node->absolutePosition().y, 9.0);
        } else {
            QCOMPARE(node->absolutePosition().x, 7.0);
        }
    }

    // A node's lines are read in file order wherever they stand, and a
    // qualified NODE-POSITION-FILE gives its node a file of its own while
    // the others share the unqualified one.
    void positionFilesPerNode()
    {
        // The lines of nodes 1 and 2 are interleaved on purpose. The line for node 3 is a trap:
        // node 3 has its own file, so x 7 must not appear in its path.
        const QString shared = QStringLiteral("2 0 (1, 1, 0)\n1 0 (10, 20, 0)\n2 5S (2, 2, 0)\n3 0 (7, 7, 0)\n"
                                              "1 5S (30, 20, 0)\n2 7S (3, 3, 0)\n");
        const QString own = QStringLiteral("3 0 (40, 50, 0)\n3 2S (41, 50, 0)\n");
        const Load l = load(header(2, QStringLiteral("SUBNET N8-192.168.0.0 { 1 thru 3 }\nNODE-PLACEMENT FILE\n"
                                                     "MOBILITY FILE\nNODE-POSITION-FILE p.nodes\n"
                                                     "[3] NODE-POSITION-FILE q.nodes\n")),
                            {{QStringLiteral("p.nodes"), shared}, {QStringLiteral("q.nodes"), own}});
        QVERIFY(l.result);
        const struct
        {
            int node;
            QList<double> times;
            QList<double> xs;
        } expected[] = {
            {1, {0, 5}, {10, 30}},
            {2, {0, 5, 7}, {1, 2, 3}},
            {3, {0, 2}, {40, 41}},
        };
        for (const auto &e : expected) {
            const MobilityData *data = mobilityOf(e.node);
            QVERIFY(data);
            QList<double> times;
            QList<double> xs;
            for (int k = 0; k < data->destinationCount; ++k) {
                // Times are stored in nanoseconds; dividing by 1e9 gives the seconds used in the
                // expected lists.
                times << double(data->destinations[size_t(k)].time) / 1e9;
                xs << data->destinations[size_t(k)].position.common.c1;
            }
            // Comparing whole lists checks the number and the order of the destinations along with
            // their values.
            QCOMPARE(times, e.times);
            QCOMPARE(xs, e.xs);
        }
    }

    // Installing a library releases the one it replaces with its models.
    void antennaHandlerReplaced()
    {
        S3DVisualizerScenario *scenario = KelioTest::openScenario();
        auto *first = new SAntennaModelHandler(QString());
        auto *model = new SAntennaModel;
        model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("A"), 0);
        QVERIFY(first->addModel(model));
        // A QPointer becomes null when its object is destroyed, so these two show the release
        // without touching freed memory.
        QPointer<SAntennaModelHandler> watchFirst(first);
        QPointer<SAntennaModel> watchModel(model);
        scenario->setAntennaModelHandler(first);
        // The first handler and its model must be gone when this call returns. No event loop runs
        // before the checks, so a delayed deletion would fail them.
        scenario->setAntennaModelHandler(new SAntennaModelHandler(QString()));
        QVERIFY(watchFirst.isNull());
        QVERIFY(watchModel.isNull());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its generated .moc is included below
// it.
QTEST_MAIN(TestLoaderPlacement)
#include "tst_loaderplacement.moc"
