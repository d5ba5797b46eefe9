// Terrain feature files into one feature set: the id table, both passes
// across files, the messages, the points in either scenario frame, the
// road network repair and the derived geometry.

#include "ConfigFileParser/LogCapture.h"
#include "ConfigFileParser/StoreBuilder.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Terrain/TerrainFeatureIdTable.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"
#include "support/Conditions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <shapefil.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// What the reader prints on the standard output while it exists.
class StdoutCapture
{
public:
    // The redirection works on the file descriptor, so it catches anything the process writes to
    // standard output, whichever library prints it. The flush comes first: text still in the stdio
    // buffer belongs to the time before the capture and would otherwise land in the file.
    StdoutCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    // Restoring here covers a test that leaves early or by an exception; after lines() it does
    // nothing.
    ~StdoutCapture() { restore(); }
    // Reading ends the capture: the descriptor is put back first, so later output goes to the real
    // standard output again. Blank lines are dropped from the result, and a second call returns
    // the same lines.
    QStringList lines()
    {
        restore();
        m_file.seek(0);
        QStringList out = QString::fromUtf8(m_file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return out;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        // Buffered text must be flushed while the descriptor still points to the file; after the
        // dup2 it would go to the real output and be missing from lines().
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        // The reset makes a second call harmless, as happens when lines() is followed by the
        // destructor.
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // Holds the duplicate of the original standard output while the capture is active, and -1 once
    // it has been given back.
    int m_saved = -1;
};

// Frees the features when a test ends, also when a failed check returns early. set() dereferences
// the pointer without a test, so it may be called only after a read that left a feature set.
struct FeatureTerrain
{
    TerrainData data;
    ~FeatureTerrain() { TERRAIN_FreeFeatures(data); }
    TerrainFeatureSet &set() { return *data.featureSet; }
};

// Files read together must agree on the site id and on the reference point, so the helpers share
// these attributes unless a test wants the mismatch.
const QByteArray kSiteAttributes = R"(id="Town" ReferencePoint="0 0 0" CoordinateType="cartesian")";
const QByteArray kRegion = "<Region><position>0 0 0</position><position>1000 1000 0</position></Region>\n";

// The attributes are replaced as a whole, so a caller that changes one of them has to repeat the
// others.
QByteArray site(const QByteArray &body, const QByteArray &attributes = kSiteAttributes)
{
    return "<?xml version=\"1.0\"?>\n<Site " + attributes + ">\n" + body + "</Site>\n";
}

// One face per wall given as "x y z" corners.
QByteArray building(const QByteArray &id, const QList<QByteArray> &corners)
{
    QByteArray xml = "<Building id=\"" + id + "\"><face id=\"" + id + "F0\">";
    for (const QByteArray &corner : corners)
        xml += "<position>" + corner + "</position>";
    // The thickness is written in the same three-number form as a position; geometry() uses it to
    // show that it does not become a vertex.
    return xml + "<thickness>9 9 9</thickness></face></Building>\n";
}

// The references appear in the given order, and the reader's lists of streets and neighbours
// follow it. Each inner list of signalGroups becomes one synchronizedSignals element.
QByteArray intersection(const QByteArray &id, const QByteArray &location, const QList<QByteArray> &refs,
                        const QList<QList<QByteArray>> &signalGroups = {})
{
    QByteArray xml = "<Intersection id=\"" + id + "\"><location>" + location + "</location><objects>";
    for (const QByteArray &ref : refs)
        xml += "<reference>" + ref + "</reference>";
    for (const QList<QByteArray> &group : signalGroups) {
        xml += "<synchronizedSignals>";
        for (const QByteArray &ref : group)
            xml += "<reference>" + ref + "</reference>";
        xml += "</synchronizedSignals>";
    }
    return xml + "</objects></Intersection>\n";
}

// Nodes as (objectRef or empty, point); the first is the firstNode and the
// last the lastNode.
QByteArray street(const QByteArray &id, const QList<std::pair<QByteArray, QByteArray>> &nodes,
                  const QByteArray &width = "7")
{
    QByteArray xml = "<Street_Segment id=\"" + id + "\" Name=\"" + id + " street\">";
    for (int i = 0; i < nodes.size(); ++i) {
        // The position in the list decides the tag, so at least two nodes are needed for a street
        // with both ends. An empty reference leaves out the objectRef attribute, giving a plain
        // point that belongs to no intersection.
        const QByteArray tag = i == 0 ? "firstNode" : i == nodes.size() - 1 ? "lastNode" : "node";
        xml += "<" + tag + (nodes[i].first.isEmpty() ? QByteArray() : " objectRef=\"" + nodes[i].first + "\"") + ">"
               + nodes[i].second + "</" + tag + ">";
    }
    return xml + "<width>" + width + "</width></Street_Segment>\n";
}

// For a geodetic point the order is latitude, longitude, altitude, although the files give the
// longitude first.
QList<double> values(const Coordinates &c)
{
    return {c.common.c1, c.common.c2, c.common.c3};
}

bool near(const QList<double> &a, const QList<double> &b, double tolerance = 1e-9)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Written as a negated comparison so that a NaN, for which every comparison is false,
        // counts as a difference.
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    }
    return true;
}

} // namespace

// Each test writes small XML files into one temporary folder, lets the reader turn them into a
// TerrainData and compares the result with values worked out by hand. Messages are part of the
// contract: LogCapture collects the warnings and StdoutCapture the lines printed directly. The
// reader is a single shared instance, while each FeatureTerrain holds the features of one read, so
// the tests do not share results.
class TestTerrainFeatureReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The names are numbered from features0.xml on every call, so a later call overwrites the
    // earlier files; a test has to read one batch before it writes the next. An empty list means
    // that a file could not be opened.
    QStringList writeFiles(const QList<QByteArray> &contents)
    {
        QStringList paths;
        for (int i = 0; i < contents.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("features%1.xml").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return {};
            file.write(contents[i]);
            paths << path;
        }
        return paths;
    }
    // Puts the random folder name into expected messages, which the test rows write as %DIR%.
    QStringList inFolder(QStringList lines) const
    {
        for (QString &line : lines)
            line.replace(QLatin1String("%DIR%"), m_dir.path());
        return lines;
    }

private slots:
    void idTable_data();
    void idTable();
    void idTableGrowsAtHalf();
    void idTableRefusesLongIds();
    void messages_data();
    void messages();
    void passesBuildOneSetAcrossFiles();
    void points_data();
    void points();
    void regionCornerIsTheMinimum();
    void streetRepairAndNeighbours();
    void repairEndsAtASegmentStartingHere();
    void geometry();
    void skippedElementsWriteNothing();
    void longText();
    void signalGroups();
    void unreadableFile();
    void entries();
    void shapefiles();
    void longIdEndsTheRead();
    void commaLocale();
};

void TestTerrainFeatureReader::idTable_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("prime");
    // A result of 1 for a request of 0 or 1 is part of the contract, although 1 is not a prime. A
    // prime request comes back unchanged, as 7 does, and 25 has to pass 26, 27 and 28 before it
    // reaches 29.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("7") << 7 << 7;
    QTest::newRow("9") << 9 << 11;
    QTest::newRow("25") << 25 << 29;
    QTest::newRow("1000") << 1000 << 1009;
    // 2018 is twice 1009, the request made when the table grows from its first size;
    // idTableGrowsAtHalf() expects the same 2027.
    QTest::newRow("2018") << 2018 << 2027;
}

void TestTerrainFeatureReader::idTable()
{
    QFETCH(int, requested);
    QFETCH(int, prime);
    QCOMPARE(TerrainFeatureIdTable::nextPrime(requested), prime);

    // The same-code rule and the pending flag.
    TerrainFeatureIdTable table;
    table.create(1000);
    QCOMPARE(table.size(), 1009);
    QCOMPARE(table.insert("B1", 0, TERRAIN_ELEMENT_BUILDING), 1);
    // A return of 0 means that the id is already there with the same kind of element.
    QCOMPARE(table.insert("B1", 5, TERRAIN_ELEMENT_BUILDING), 0);
    // The same id with another kind returns 1 but adds no entry: the lookup below still finds
    // index 0 and the building code, and used() counts only B1 and b1, which differ by case.
    QCOMPARE(table.insert("B1", 7, TERRAIN_ELEMENT_PARK), 1);
    QCOMPARE(table.insert("b1", 1, TERRAIN_ELEMENT_BUILDING), 1);
    const TerrainFeatureIdTable::Entry *entry = table.lookup("B1");
    QVERIFY(entry);
    QCOMPARE(entry->index, 0);
    QCOMPARE(entry->code, int(TERRAIN_ELEMENT_BUILDING));
    QVERIFY(entry->pending);
    QCOMPARE(table.used(), 2);
    QVERIFY(!table.lookup("B2"));
    // For an unknown id find() still gives a slot, the empty one where its search ended, so a
    // result of zero or more does not mean that the id exists. entryAt() or lookup() has to be
    // asked.
    QVERIFY(table.find("B2") >= 0);
    QVERIFY(!table.entryAt(table.find("B2")));
}

void TestTerrainFeatureReader::idTableGrowsAtHalf()
{
    TerrainFeatureIdTable table;
    table.create(1000);
    // 505 entries are just over half of 1009, yet the table has not grown, because the fill is
    // checked before an insertion. The 505th insertion met 504 entries, below 504.5; the 506th
    // meets 505 and triggers the rebuild to 2027.
    for (int i = 0; i < 505; ++i)
        QCOMPARE(table.insert(QByteArray("0B").append(QByteArray::number(i).rightJustified(3, '0')).constData(), i,
                              TERRAIN_ELEMENT_BUILDING),
                 1);
    QCOMPARE(table.size(), 1009);
    QCOMPARE(table.insert("0B505", 505, TERRAIN_ELEMENT_BUILDING), 1);
    QCOMPARE(table.size(), 2027);
    for (int i = 506; i < 1000; ++i)
        table.insert(QByteArray("0B").append(QByteArray::number(i)).constData(), i, TERRAIN_ELEMENT_BUILDING);
    // Every id is found with its index after the rebuild.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray key =
            QByteArray("0B").append(i < 506 ? QByteArray::number(i).rightJustified(3, '0') : QByteArray::number(i));
        const TerrainFeatureIdTable::Entry *entry = table.lookup(key.constData());
        QVERIFY2(entry, key.constData());
        QCOMPARE(entry->index, i);
    }
    // The entry list still begins with the id inserted first, so the rebuild did not reorder it.
    QCOMPARE(table.entries().front().key, std::string("0B000"));
}

void TestTerrainFeatureReader::idTableRefusesLongIds()
{
    TerrainFeatureIdTable table;
    table.create(1000);
    LogCapture log;
    // 511 characters are the longest id accepted; one more is refused with an exception of code 0
    // and a single warning.
    QCOMPARE(table.insert(std::string(511, 'k').c_str(), 0, TERRAIN_ELEMENT_BUILDING), 1);
    const std::string longId(512, 'k');
    bool thrown = false;
    try {
        table.insert(longId.c_str(), 1, TERRAIN_ELEMENT_BUILDING);
    } catch (const SFileIOException &e) {
        thrown = true;
        QCOMPARE(int(e.code()), 0);
    }
    QVERIFY(thrown);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().front().startsWith(
        QStringLiteral("Error: Destination Buffer size small for source to be copied")));
    // The refused id left no entry behind; only the one of 511 characters counts.
    QCOMPARE(table.used(), 1);
}

void TestTerrainFeatureReader::messages_data()
{
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("printed");

    const QByteArray x1 = intersection("X1", "0 0 0", {});
    QTest::newRow("site ids differ")
        << QList<QByteArray>{site(kRegion), site("", R"(id="Other" ReferencePoint="0 0 0" CoordinateType="cartesian")")}
        << QStringList{"Different Site IDs accross files"} << QStringList();
    QTest::newRow("site attribute missing")
        << QList<QByteArray>{site(kRegion, R"(id="Town" CoordinateType="cartesian")")}
        << QStringList{"Terrain file missing Site attribute(s)"} << QStringList();
    QTest::newRow("site references differ")
        << QList<QByteArray>{site(kRegion), site("", R"(id="Town" ReferencePoint="1 0 0" CoordinateType="cartesian")")}
        << QStringList{"Global Reference Coordinates do not match accross files"} << QStringList();
    // The inner Site causes two warnings, one for its missing attributes and one for standing
    // inside another element.
    QTest::newRow("nested site") << QList<QByteArray>{site(kRegion + "<Cloud><Site/></Cloud>")}
                                 << QStringList{"Terrain file missing Site attribute(s)",
                                                "Error: Site tag encountered at non-zero stack depth"}
                                 << QStringList();
    // A representative point before the park's positions is what makes it malformed. The message
    // is printed, not logged, so it is expected in the third column.
    QTest::newRow("malformed park")
        << QList<QByteArray>{site(kRegion + "<Park id=\"P\"><representative>1 1 0</representative>"
                                            "<position>0 0 0</position></Park>")}
        << QStringList() << QStringList{"Error: malformed park or station object"};
    // B9 exists but is a building, so as a street node it is as undefined as Q and Z. The message
    // for a first node has an a directly behind the id, hence Qa. The street is not completed
    // after that, which the count message at the end reports.
    QTest::newRow("undefined intersections")
        << QList<QByteArray>{site(kRegion + x1 + street("S", {{"Q", "0 0 0"}, {"B9", "1 0 0"}, {"Z", "2 0 0"}})
                                  + "<Building id=\"B9\"/><Park id=\"P\"><position ExitIntersectionId=\"W\">0 0 0"
                                    "</position></Park>")}
        << QStringList{"Undefined intersection ID found: Qa", "Undefined intersection ID found: B9",
                       "Undefined intersection ID found: Z", "Undefined intersection ID found: W",
                       "Incorrect number of street segments parsed during second pass"}
        << QStringList();
    QTest::newRow("node after lastNode")
        << QList<QByteArray>{site(kRegion + x1
                                  + "<Street_Segment id=\"S\"><firstNode>0 0 0</firstNode><lastNode>1 0 0</lastNode>"
                                    "<node>2 0 0</node></Street_Segment>")}
        << QStringList{"Error: malformed street_segment object 14"} << QStringList();
    // A repeated building is only logged, while a repeated park is both logged and printed.
    QTest::newRow("id repetition")
        << QList<QByteArray>{site(kRegion + building("B", {"0 0 0"}) + "<Park id=\"P\"/>"),
                             site(building("B", {"5 5 5"}) + "<Park id=\"P\"/>")}
        << QStringList{"Id repetition: B", "Id repetition: P"} << QStringList{"Id repetition: P"};
    // K is taken by a building, so the intersection of that name is not completed and the count of
    // intersections no longer fits.
    QTest::newRow("id of another kind")
        << QList<QByteArray>{site(kRegion + "<Building id=\"A\"/><Building id=\"K\"/><Intersection id=\"K\"/>")}
        << QStringList{"Id repetition: K", "Incorrect number of intersections parsed during second pass"}
        << QStringList();
    QTest::newRow("undefined reference") << QList<QByteArray>{site(kRegion + intersection("X", "0 0 0", {"Nope"}))}
                                         << QStringList{"Undefined ID reference found in intersection definition: Nope"}
                                         << QStringList();
    // Three streets are listed under the objects but only A and B appear in signal groups. The
    // trailing newline belongs to the message.
    QTest::newRow("signal count")
        << QList<QByteArray>{site(kRegion + intersection("X", "0 0 0", {"A", "B", "C"}, {{"A"}, {"B"}})
                                  + street("A", {{"X", "0 0 0"}, {"", "1 0 0"}})
                                  + street("B", {{"X", "0 0 0"}, {"", "0 1 0"}})
                                  + street("C", {{"X", "0 0 0"}, {"", "0 2 0"}}))}
        << QStringList{"Intersection X: the total number of references under <synchronizedSignals> does not mach "
                       "the number of references under <objects>\n"}
        << QStringList();
    // The Site and nine more fill the stack: the Cloud is the 11th, which
    // the second pass never meets.
    QTest::newRow("11th element")
        << QList<QByteArray>{site(kRegion + QByteArray("<a>").repeated(9) + "<Cloud id=\"C\"/>"
                                  + QByteArray("</a>").repeated(9))}
        << QStringList{"Error: Insufficient space on Stack!"} << QStringList{"Incomplete Object: C 10!!!"};
    QTest::newRow("missing id") << QList<QByteArray>{site(kRegion + "<Building><face><position>1 2 3</position>"
                                                                    "</face></Building>")}
                                << QStringList{"Terrain feature file %DIR%/features0.xml, line 4: <Building> without "
                                               "an id skipped"}
                                << QStringList();
    // The station ST collides with a building and is never completed, which shows up as a
    // repetition in the log and as a wrong count on the standard output. C1 and R1 are named as
    // incomplete because they hold no points.
    QTest::newRow("stations and incomplete objects")
        << QList<QByteArray>{site(kRegion + "<Cloud id=\"C1\"/><Railroad id=\"R1\"/><Building id=\"ST\"/>"
                                            "<Station id=\"ST\"/>")}
        << QStringList{"Id repetition: ST"}
        << QStringList{"Incorrect number of stations parsed during second pass", "Incomplete Object: C1 10!!!",
                       "Incomplete Object: R1 16!!!"};
    // The Cloud has no id either, but unlike the Building above it draws no message for that.
    QTest::newRow("no region") << QList<QByteArray>{site("<Cloud/>")}
                               << QStringList{"Terrain feature file %DIR%/features0.xml has no Region: the region "
                                              "corner is (0, 0, 0) and the boundary check is skipped"}
                               << QStringList();
    QTest::newRow("parse error")
        << QList<QByteArray>{site(kRegion) + "<Site>"}
        << QStringList{"Parse error at line 5 while parsing terrain feature file %DIR%/features0.xml:\njunk after "
                       "document element\n",
                       "Parse error at line 5 in %DIR%/features0.xml:\njunk after document element\n"}
        << QStringList();
    // Street A runs through X at its middle node, so it is split there. X is then a join between
    // two pieces, where the signals given in the file are not allowed.
    QTest::newRow("traffic lights at a split")
        << QList<QByteArray>{site(kRegion + intersection("X", "5 0 0", {"A"}, {{"A"}})
                                  + intersection("E", "0 0 0", {}) + intersection("F", "9 0 0", {})
                                  + street("A", {{"E", "0 0 0"}, {"X", "5 0 0"}, {"F", "9 0 0"}}))}
        << QStringList{"Intersection X may not have traffic lights because it is an intersection where road segment "
                       "A has become split\n"}
        << QStringList();
    // Intersections are numbered in file order, X 0, E 1, F 2 and Y 3. Y refers to A, which is
    // split at X, but no piece of A touches Y, hence the first message. No neighbour can be found
    // on either A or B, so the second message comes once for each of the two references.
    QTest::newRow("no chain and no neighbour")
        << QList<QByteArray>{site(kRegion + intersection("X", "5 0 0", {}) + intersection("E", "0 0 0", {})
                                  + intersection("F", "9 0 0", {}) + intersection("Y", "1 1 0", {"A", "B"})
                                  + street("A", {{"E", "0 0 0"}, {"X", "5 0 0"}, {"F", "9 0 0"}})
                                  + street("B", {{"E", "0 0 0"}, {"F", "9 0 0"}}))}
        << QStringList{"Intersection 3 not found in corresponding road segment chain for road segment 0\n",
                       "Error while finding neighbors of intersection Y",
                       "Error while finding neighbors of intersection Y"}
        << QStringList();
}

void TestTerrainFeatureReader::messages()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, printed);

    FeatureTerrain terrain;
    const QStringList paths = writeFiles(files);
    LogCapture log;
    StdoutCapture out;
    const bool ok = TerrainFeatureReader::instance().readFiles(terrain.data, paths, {});
    // Taking the lines ends the capture before any check runs, so a failure report from the test
    // framework reaches the real output.
    const QStringList lines = out.lines();
    // The read succeeds in every row: these problems are reported, and a feature set is still
    // delivered.
    QVERIFY(ok);
    QVERIFY(terrain.data.featureSet);
    // The lists are compared as a whole, so the order of the messages is fixed as well as their
    // text.
    QCOMPARE(log.warnings(), inFolder(warnings));
    QCOMPARE(lines, printed);
}

void TestTerrainFeatureReader::passesBuildOneSetAcrossFiles()
{
    // The streets and the park refer to intersections of the other file,
    // and the first file's intersections to the second's streets.
    const QByteArray first =
        site(kRegion + intersection("X1", "0 0 0", {"A"}) + intersection("X2", "100 0 0", {"A", "B", "P1"})
             + intersection("X3", "200 0 0", {"A", "ST1"}) + intersection("X4", "100 100 0", {"B"})
             + building("B1", {"0 0 0", "10 0 0", "10 0 12", "0 0 12"}));
    const QByteArray second =
        site(street("A", {{"X1", "0 0 0"}, {"X2", "100 0 0"}, {"X3", "200 0 0"}}, "7.5")
             + street("B", {{"X2", "100 0 0"}, {"", "100 50 0"}, {"X4", "100 100 0"}})
             + "<Park id=\"P1\"><position ExitIntersectionId=\"X2\">0 10 0</position><position>0 20 0</position>"
               "<representative>1 15 0</representative></Park>"
             + "<Station id=\"ST1\"><position>300 0 0</position></Station>"
             + "<Foliage id=\"F1\" density=\"0.25\"><face><position>0 0 0</position><position>0 0 4</position>"
               "</face></Foliage>");
    FeatureTerrain terrain;
    LogCapture log;
    StdoutCapture out;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({first, second}), {}));
    QCOMPARE(out.lines(), QStringList());
    QCOMPARE(log.warnings(), QStringList());

    TerrainFeatureSet &set = terrain.set();
    QCOMPARE(set.intersectionCount, 4);
    // Two streets are declared, but A passes through X2 and becomes two pieces. The middle node of
    // B names no intersection and causes no split, so the total is three.
    QCOMPARE(set.streetCount, 3);
    QCOMPARE(int(set.streets.size()), 3);
    QCOMPARE(set.buildingCount, 1);
    QCOMPARE(set.foliageCount, 1);
    QCOMPARE(set.parkCount, 1);
    QCOMPARE(set.stationCount, 1);
    QCOMPARE(set.foliage[0].density, 0.25);
    // The foliage has no height of its own in the file; 4 is the vertical extent of its face, from
    // 0 to 4.
    QCOMPARE(set.foliageHeight, 4.0);
    QCOMPARE(set.buildings[0].name, QByteArray());

    // Area features and their intersections.
    const TerrainAreaFeature &park = set.parks[0];
    QCOMPARE(park.id, QByteArray("P1"));
    QCOMPARE(int(park.vertices.size()), 2);
    // Runs parallel to the vertices: the first position leads to X2, which has index 1, and -1
    // stands for a vertex without an exit.
    QCOMPARE(park.exits, (std::vector<int>{1, -1}));
    QCOMPARE(values(park.representative), (QList<double>{1, 15, 0}));
    // X2 lists the park P1 among its references. Such a reference is kept as a kind and an index,
    // apart from the list of streets.
    QCOMPARE(set.intersections[1].areaKind, int(TerrainIntersection::AreaPark));
    QCOMPARE(set.intersections[1].areaIndex, 0);
    QCOMPARE(set.intersections[2].areaKind, int(TerrainIntersection::AreaStation));
    QCOMPARE(set.intersections[2].areaIndex, 0);
    QCOMPARE(values(set.intersections[3].location), (QList<double>{100, 100, 0}));
    // X2 has several streets but no synchronizedSignals, so it gets no lights.
    QVERIFY(!set.intersections[1].trafficLights);
}

void TestTerrainFeatureReader::points_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("zeroAltitudes");
    QTest::addColumn<QByteArray>("siteType");
    QTest::addColumn<QByteArray>("buildingAttributes");
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("expected");

    // 10 m east along a parallel at latitude 45: 10 / (R cos 45°) radians.
    const double east = 10.0 / (6375000.0 * std::cos(45.0 * M_PI / 180.0)) * 180.0 / M_PI;
    // The building's own reference point, longitude 8 and latitude 45, takes precedence over the
    // site's 9 and 47. Ten metres east come to about 0.000127 degrees, so the longitude is near
    // 8.000127 while the latitude stays at 45.
    QTest::newRow("jgis, building reference") << 1 << false << QByteArray("cartesian")
                                              << QByteArray(R"(ReferencePoint="8 45 0")") << QByteArray("10 0 5")
                                              << int(GEODETIC) << QList<double>{45, 8 + east, 5};
    // Same input as the row above with the altitude option on: only the third value changes, from
    // 5 to 0.
    QTest::newRow("jgis, zero altitudes") << 1 << true << QByteArray("cartesian")
                                          << QByteArray(R"(ReferencePoint="8 45 0")") << QByteArray("10 0 5")
                                          << int(GEODETIC) << QList<double>{45, 8 + east, 0};
    // Without a reference of its own the building falls back to the site's, and a zero offset
    // lands exactly on latitude 47, longitude 9.
    QTest::newRow("jgis, site reference") << 1 << false << QByteArray("cartesian") << QByteArray()
                                          << QByteArray("0 0 7") << int(GEODETIC) << QList<double>{47, 9, 7};
    // A geodetic building needs no conversion, only the swap from longitude first in the file to
    // latitude first in the result.
    QTest::newRow("geodetic") << 1 << false << QByteArray("cartesian") << QByteArray(R"(CoordinateType="geodetic")")
                              << QByteArray("8.5 47.2 400") << int(GEODETIC) << QList<double>{47.2, 8.5, 400};
    // The type given in the file decides here: the point stays geodetic although the scenario is
    // cartesian, and no region corner is subtracted.
    QTest::newRow("geodetic site, cartesian scenario")
        << 0 << false << QByteArray("geodetic") << QByteArray() << QByteArray("8.5 47.2 400") << int(GEODETIC)
        << QList<double>{47.2, 8.5, 400};
    // The smallest corner of the Region, 100 and 200, becomes the origin, so 150 and 250 turn into
    // 50 and 50.
    QTest::newRow("cartesian, region corner") << 0 << false << QByteArray("cartesian") << QByteArray()
                                              << QByteArray("150 250 0") << int(UNREFERENCED_CARTESIAN)
                                              << QList<double>{50, 50, 0};
    // With an unrecognised type the position is not converted: type and values stay zero, but the
    // vertex is still there.
    QTest::newRow("no coordinate type") << 0 << false << QByteArray("none") << QByteArray()
                                        << QByteArray("150 250 0") << 0 << QList<double>{0, 0, 0};
}

void TestTerrainFeatureReader::points()
{
    QFETCH(int, system);
    QFETCH(bool, zeroAltitudes);
    QFETCH(QByteArray, siteType);
    QFETCH(QByteArray, buildingAttributes);
    QFETCH(QByteArray, position);
    QFETCH(int, type);
    QFETCH(QList<double>, expected);

    const QByteArray siteAttributes = R"(id="T" ReferencePoint="9 47 0" CoordinateType=")" + siteType + "\"";
    // The Region states its own coordinate type, because the Site's type changes from row to row
    // and must not alter how these corners are read.
    const QByteArray region = "<Region CoordinateType=\"cartesian\"><position>100 200 0</position>"
                              "<position>300 400 0</position></Region>";
    const QByteArray xml = site(region + "<Building id=\"B\" " + buildingAttributes + "><face><position>" + position
                                    + "</position></face></Building>",
                                siteAttributes);
    FeatureTerrain terrain;
    TerrainFeatureReader::Options options;
    options.coordinateSystem = system;
    options.zeroAltitudes = zeroAltitudes;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), options));
    const Coordinates &point = terrain.set().buildings.at(0).faces.at(0).vertices.at(0);
    // A tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground, far below the
    // ten metres being converted.
    QVERIFY2(near(values(point), expected, 1e-9),
             qPrintable(QStringLiteral("%1 %2 %3")
                            .arg(point.common.c1, 0, 'g', 17)
                            .arg(point.common.c2, 0, 'g', 17)
                            .arg(point.common.c3)));
    QCOMPARE(point.type, type);
    QVERIFY(point.reference == nullptr);
}

void TestTerrainFeatureReader::regionCornerIsTheMinimum()
{
    // Per value, across Regions and files; a geodetic Region reads
    // longitude first.
    const QByteArray first = site("<Region><position>100 200 5</position><position>300 50 9</position></Region>");
    const QByteArray second = site("<Region CoordinateType=\"geodetic\"><position>400 30 7</position></Region>");
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({first, second}), {}));
    QVERIFY(terrain.set().regionCornerSet);
    // The second file's values become 30, 400, 7 once latitude comes first. The smallest of 100,
    // 300 and 30 is 30, of 200, 50 and 400 it is 50, and of 5, 9 and 7 it is 5, so the corner need
    // not be a point given in any file.
    QCOMPARE(terrain.set().regionCorner, (std::array<double, 3>{30, 50, 5}));
    QCOMPARE(log.warnings(), QStringList());
}

void TestTerrainFeatureReader::streetRepairAndNeighbours()
{
    const QByteArray xml = site(kRegion + intersection("X1", "0 0 0", {"A"})
                                + intersection("X2", "3 4 0", {"A", "B"}) + intersection("X3", "3 4 12", {"A"})
                                + intersection("X4", "9 4 0", {"B"})
                                + street("A", {{"X1", "0 0 0"}, {"X2", "3 4 0"}, {"X3", "3 4 12"}}, "6")
                                + street("B", {{"X2", "3 4 0"}, {"X4", "9 4 0"}}, "4"));
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    QCOMPARE(log.warnings(), QStringList());
    const TerrainFeatureSet &set = terrain.set();
    QCOMPARE(set.streetCount, 3);
    // The declared segment keeps its slot; the piece after the split takes
    // the first slot after the declared ones.
    const TerrainStreetSegment &a = set.streets[0];
    const TerrainStreetSegment &piece = set.streets[2];
    QCOMPARE(a.id, QByteArray("A"));
    // The split-off piece has no id, since the file's id stays with the declared slot; name and
    // width are copied from the original.
    QVERIFY(piece.id.isNull());
    QCOMPARE(piece.name, QByteArray("A street"));
    QCOMPARE(a.width, 6.0);
    QCOMPARE(piece.width, 6.0);
    QCOMPARE(int(a.points.size()), 2);
    // The point of the split belongs to both pieces, as the last point of one and the first of the
    // other, so no gap opens at the intersection.
    QCOMPARE(values(a.points.back()), (QList<double>{3, 4, 0}));
    QCOMPARE(int(piece.points.size()), 2);
    QCOMPARE(values(piece.points.front()), (QList<double>{3, 4, 0}));
    QCOMPARE(std::make_pair(a.firstNode, a.lastNode), std::make_pair(0, 1));
    QCOMPARE(std::make_pair(piece.firstNode, piece.lastNode), std::make_pair(1, 2));
    // The first piece runs 3 east and 4 north, which gives 5; the second rises from 0 to 12, so
    // height counts in the length.
    QCOMPARE(a.length, 5.0);
    QCOMPARE(piece.length, 12.0);
    QCOMPARE(set.streets[1].length, 6.0);
    // The links between pieces serve only the repair. A finished set must hold no open link or
    // pending split.
    for (const TerrainStreetSegment &s : set.streets) {
        QCOMPARE(s.nextPiece, -1);
        QCOMPARE(s.previousPiece, -1);
        QVERIFY(!s.splitPending);
    }

    // X1 keeps the first piece (the early end), X2 refers to both pieces
    // and B, X3 to the second piece.
    QCOMPARE(set.intersections[0].streets, (std::vector<int>{0}));
    // The new piece 2 is put directly behind 0, the reference it came from, and before B. The
    // neighbours keep the same order: 0 leads to X1, 2 to X3 and 1 to X4.
    QCOMPARE(set.intersections[1].streets, (std::vector<int>{0, 2, 1}));
    QCOMPARE(set.intersections[1].neighbours, (std::vector<int>{0, 2, 3}));
    QCOMPARE(set.intersections[2].streets, (std::vector<int>{2}));
    QCOMPARE(set.intersections[2].neighbours, (std::vector<int>{1}));
    QCOMPARE(set.intersections[3].neighbours, (std::vector<int>{1}));

    // A street of (0, 0, 0), (3, 4, 0), (3, 4, 12) in one piece is 17 long.
    const QByteArray whole = site(kRegion + street("W", {{"", "0 0 0"}, {"", "3 4 0"}, {"", "3 4 12"}}));
    FeatureTerrain other;
    QVERIFY(TerrainFeatureReader::instance().readFiles(other.data, writeFiles({whole}), {}));
    QCOMPARE(other.set().streets[0].length, 17.0);
}

void TestTerrainFeatureReader::repairEndsAtASegmentStartingHere()
{
    // X's first reference is a split segment starting at X: its later
    // references are left as the file gives them, so B's split is not
    // repaired and X finds no neighbour on it.
    const QByteArray xml = site(kRegion + intersection("X", "0 0 0", {"A", "B"}) + intersection("M", "5 0 0", {})
                                + intersection("E", "9 0 0", {}) + intersection("N", "0 5 0", {})
                                + street("A", {{"X", "0 0 0"}, {"M", "5 0 0"}, {"E", "9 0 0"}})
                                + street("B", {{"N", "0 5 0"}, {"M", "5 0 0"}, {"X", "0 0 0"}}));
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    const TerrainIntersection &x = terrain.set().intersections[0];
    QCOMPARE(x.streets, (std::vector<int>{0, 1}));
    // Position by position this matches the streets: A now ends at M, which has index 1. Slot 1
    // holds only B's first piece, from N to M, which does not touch X, so that place is -1 and the
    // warning names X.
    QCOMPARE(x.neighbours, (std::vector<int>{1, -1}));
    QCOMPARE(log.warnings(), QStringList{"Error while finding neighbors of intersection X"});
}

void TestTerrainFeatureReader::geometry()
{
    const QByteArray xml = site(kRegion + building("B1", {"0 0 0", "10 0 0", "10 0 12", "0 0 12"})
                                + building("B2", {"0 5 0", "0 5 30", "4 5 30", "4 5 0"})
                                + building("B3", {"1 1 1", "2 2 2"}) + "<Building id=\"B4\"/>");
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    const TerrainFeatureSet &set = terrain.set();
    // The heights are 12, 30, 1 and 0, so the building without faces takes part: it sets the
    // minimum, while the sum is 43.
    QCOMPARE(set.minHeight, 0.0); // B4 has no faces
    QCOMPARE(set.maxHeight, 30.0);
    QCOMPARE(set.heightSum, 43.0);
    QCOMPARE(set.buildings[0].height, 12.0);
    QCOMPARE(set.buildings[1].height, 30.0);
    QCOMPARE(set.buildings[2].height, 1.0);

    const TerrainFeatureFace &wall = set.buildings[0].faces[0];
    QCOMPARE(wall.id, QByteArray("B1F0"));
    // The four numbers are a unit normal and an offset, so this wall lies in y = 0. The order of
    // the corners gives the sign: the edges (10, 0, 0) and (0, 0, 12) have a cross product along
    // negative y.
    QCOMPARE(wall.plane, (std::array<double, 4>{0, -1, 0, 0}));
    // A box lists the lower and upper bound for x, then y, then z; a wall along x has equal bounds
    // in y.
    QCOMPARE(wall.box, (TerrainBox{0, 10, 0, 0, 0, 12}));
    QCOMPARE(set.buildings[0].box, (TerrainBox{0, 10, 0, 0, 0, 12}));
    const TerrainFeatureFace &other = set.buildings[1].faces[0];
    // This wall goes up before it goes sideways, so its normal points to positive y, and -5 puts
    // the plane at y = 5.
    QCOMPARE(other.plane, (std::array<double, 4>{0, 1, 0, -5}));
    // Two vertices span no plane; a building without faces has no box.
    QCOMPARE(set.buildings[2].faces[0].plane, (std::array<double, 4>{0, 0, 0, 0}));
    QCOMPARE(set.buildings[2].box, (TerrainBox{1, 2, 1, 2, 1, 2}));
    QCOMPARE(set.buildings[3].height, 0.0);
    QCOMPARE(set.buildings[3].box, TerrainBox{});

    // Two buildings of heights 12 and 30.
    FeatureTerrain two;
    QVERIFY(TerrainFeatureReader::instance().readFiles(
        two.data,
        writeFiles({site(kRegion + building("B1", {"0 0 0", "10 0 0", "10 0 12", "0 0 12"})
                         + building("B2", {"0 5 0", "0 5 30", "4 5 30", "4 5 0"}))}),
        {}));
    // Without the building that has no faces the minimum is a real height, 12, and the sum is 12 +
    // 30 = 42.
    QCOMPARE(two.set().minHeight, 12.0);
    QCOMPARE(two.set().maxHeight, 30.0);
    QCOMPARE(two.set().heightSum, 42.0);

    // The thickness is no vertex.
    QCOMPARE(int(set.buildings[0].faces[0].vertices.size()), 4);

    // An object without faces has height 0 instead of an undefined minimum or maximum.
    QCOMPARE(TerrainFeatureReader::featureHeight(TerrainFeatureObject()), 0.0);
}

void TestTerrainFeatureReader::skippedElementsWriteNothing()
{
    // An id-less building, one whose id is taken, and elements past the
    // depth limit leave the other features as they are.
    QByteArray deep = building("Deep", {"7 7 7"});
    // Nine wrappers and the Site make ten open elements, so the building is the eleventh and no
    // longer fits on the stack.
    for (int i = 0; i < 9; ++i)
        deep = "<g>" + deep + "</g>";
    const QByteArray xml = site(kRegion + building("B1", {"0 0 0", "0 0 3"})
                                + "<Building><face><position>1 1 1</position></face></Building>"
                                + "<Park id=\"B1\"><position>9 9 9</position></Park>" + deep
                                + building("B2", {"0 0 0", "0 0 5"}));
    FeatureTerrain terrain;
    LogCapture log;
    StdoutCapture out;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    const QStringList printed = out.lines();
    const TerrainFeatureSet &set = terrain.set();
    // Only B1 and B2 remain. The slot of Deep is gone from the list, although its id was known to
    // the reader, as the printed line about an incomplete object shows.
    QCOMPARE(int(set.buildings.size()), 2);
    QCOMPARE(set.buildings[0].id, QByteArray("B1"));
    QCOMPARE(set.buildings[1].id, QByteArray("B2"));
    // The face of the building without an id must not be attached to B1, the last feature that was
    // open before it.
    QCOMPARE(int(set.buildings[0].faces.size()), 1);
    QCOMPARE(int(set.buildings[1].faces.size()), 1);
    QCOMPARE(int(set.buildings[1].faces[0].vertices.size()), 2);
    QCOMPARE(set.maxHeight, 5.0);
    QCOMPARE(set.parkCount, 0);
    QVERIFY(log.warnings().contains(QStringLiteral("Id repetition: B1")));
    QVERIFY(log.warnings().contains(QStringLiteral("Error: Insufficient space on Stack!")));
    QCOMPARE(printed, (QStringList{"Id repetition: B1", "Incomplete Object: Deep 7!!!"}));
}

void TestTerrainFeatureReader::longText()
{
    // Text over 1 MiB, delivered in many pieces: that position gives no
    // vertex; the others stay.
    const QByteArray huge = QByteArray(600 * 1024, ' ') + "1 2 3" + QByteArray(600 * 1024, ' ');
    const QByteArray xml = site(kRegion + building("B", {"0 0 0", huge, "0 0 4"}));
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    const TerrainFeatureFace &face = terrain.set().buildings[0].faces[0];
    QCOMPARE(int(face.vertices.size()), 2);
    // The vertex after the skipped one moves up to index 1; no placeholder is left for the missing
    // position.
    QCOMPARE(values(face.vertices[1]), (QList<double>{0, 0, 4}));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().front().startsWith(inFolder({"Terrain feature file %DIR%/features0.xml, line "}).front()),
             qPrintable(log.warnings().front()));
    QVERIFY(log.warnings().front().endsWith(QStringLiteral(": element text over 1 MiB, element skipped")));
}

void TestTerrainFeatureReader::signalGroups()
{
    // Three streets, two of them signalled: the count message, and the
    // lights all the same.
    const QByteArray xml = site(kRegion + intersection("X", "0 0 0", {"A", "B", "C"}, {{"A"}, {"B"}})
                                + street("A", {{"X", "0 0 0"}, {"", "1 0 0"}})
                                + street("B", {{"X", "0 0 0"}, {"", "0 1 0"}})
                                + street("C", {{"X", "0 0 0"}, {"", "0 2 0"}}));
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, writeFiles({xml}), {}));
    const TerrainIntersection &x = terrain.set().intersections[0];
    // The lights are on although the count of signals does not fit; the mismatch costs only the
    // one warning checked at the end.
    QVERIFY(x.trafficLights);
    QCOMPARE(x.signalGroups, 2);
    // Street A, reference 0, belongs to group 0 and street B, reference 1, to group 1. C is in no
    // group and therefore has no pair.
    QCOMPARE(x.signalPairs, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    QCOMPARE(x.streets, (std::vector<int>{0, 1, 2}));
    QCOMPARE(log.warnings().size(), 1);
}

void TestTerrainFeatureReader::unreadableFile()
{
    // A folder opens but cannot be read: reported once per pass, and the
    // read ends instead of retrying for ever.
    const QString folder = m_dir.filePath(QStringLiteral("folder.xml"));
    QVERIFY(QDir().mkpath(folder));
    FeatureTerrain terrain;
    LogCapture log;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, {folder}, {}));
    // Each pass gives a read error and then a parse error, because the parser is told that the
    // input ended before any element. With nothing read there is no Region either, which adds the
    // last warning.
    QCOMPARE(log.warnings(),
             (QStringList{"Error while reading terrain feature file " + folder,
                          "Parse error at line 1 while parsing terrain feature file " + folder + ":\nno element found\n",
                          "Error reading terrain feature file " + folder,
                          "Parse error at line 1 in " + folder + ":\nno element found\n",
                          "Terrain feature file " + folder
                              + " has no Region: the region corner is (0, 0, 0) and the boundary check is skipped"}));
}

void TestTerrainFeatureReader::entries()
{
    const QString path = writeFiles({site(kRegion + building("B", {"10 0 0", "10 0 3"}),
                                          R"(id="T" ReferencePoint="8 45 0" CoordinateType="cartesian")")})
                             .front();

    // The file list entry: the frame and altitudes from the configuration.
    {
        FeatureTerrain terrain;
        auto store = StoreBuilder::make({QStringLiteral("COORDINATE-SYSTEM LATLONALT"),
                                         QStringLiteral("TERRAIN-FEATURES-SUBTRACT-TERRAIN-ELEVATION YES"),
                                         QStringLiteral("TERRAIN-FEATURES-SOURCE FILE"),
                                         QStringLiteral("TERRAIN-FEATURES-FILENAME[0] ") + path});
        LogCapture log;
        TERRAIN_ReadFeatures(&terrain.data, store.get());
        QCOMPARE(log.warnings(), QStringList());
        // LATLONALT is stored as 1 and CARTESIAN as 0, the same numbers that
        // Options::coordinateSystem takes in the direct calls.
        QCOMPARE(terrain.data.coordinateSystem, 1);
        QVERIFY(terrain.data.featureSet);
        const Coordinates &v = terrain.set().buildings[0].faces[0].vertices[0];
        QCOMPARE(v.type, int(GEODETIC));
        // The point lies due east of the reference, so its latitude is exactly the 45 of the
        // reference point.
        QCOMPARE(v.common.c1, 45.0);
        QCOMPARE(v.common.c3, 0.0);

        // No source: the record holds no features.
        auto none = StoreBuilder::make({QStringLiteral("COORDINATE-SYSTEM CARTESIAN")});
        // The same record is read again without a source, which must drop the features of the
        // first read and also reset the coordinate system.
        TERRAIN_ReadFeatures(&terrain.data, none.get());
        QVERIFY(!terrain.data.featureSet);
        QCOMPARE(terrain.data.coordinateSystem, 0);
    }

    // A missing file fails and keeps the features there; the optional
    // placeholder fails silently.
    FeatureTerrain terrain;
    QVERIFY(TerrainFeatureReader::instance().readFiles(terrain.data, {path}, {}));
    // The pointer is kept to show that a failed read leaves the old set in place and does not swap
    // in an equal one.
    TerrainFeatureSet *kept = terrain.data.featureSet;
    LogCapture log;
    const QString missing = m_dir.filePath(QStringLiteral("gone.xml"));
    // The existing file comes first in the list, so the failure must not leave a set built from
    // that file alone.
    QVERIFY(!TerrainFeatureReader::instance().readFiles(terrain.data, {path, missing}, {}));
    QCOMPARE(log.warnings(), QStringList{"Terrain Feature file missing " + missing});
    QCOMPARE(terrain.data.featureSet, kept);
    log.clear();
    TerrainFeatureReader::Options single;
    single.singleFile = true;
    // The blanks around the placeholder are part of the input and do not stop it from being
    // recognised. The read still returns false, but without the missing-file message.
    QVERIFY(!TerrainFeatureReader::instance().readFiles(terrain.data, {QStringLiteral(" [Optional] ")}, single));
    QCOMPARE(log.warnings(), QStringList());
    QCOMPARE(terrain.data.featureSet, kept);
}

void TestTerrainFeatureReader::shapefiles()
{
    // One square polygon: converted first, then read as any feature file;
    // a parameter error leaves as the converter's exception.
    const QByteArray base = QFile::encodeName(m_dir.filePath(QStringLiteral("block")));
    SHPHandle shp = SHPCreate(base.constData(), SHPT_POLYGON);
    QVERIFY(shp);
    // In a shapefile x is the longitude and y the latitude. The ring is closed, so the fifth point
    // repeats the first.
    double x[5] = {-74.5, -74.4995, -74.4995, -74.5, -74.5};
    double y[5] = {40.5, 40.5, 40.5005, 40.5005, 40.5};
    SHPObject *square = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
    // An index of -1 appends a new shape to the file.
    SHPWriteObject(shp, -1, square);
    SHPDestroyObject(square);
    // Closing writes the header, so it has to happen before the converter opens the file.
    SHPClose(shp);

    FeatureTerrain terrain;
    terrain.data.coordinateSystem = 1;
    // Origin and size span latitudes 40 to 41 and longitudes -75 to -74, which contains the square
    // at 40.5 and -74.5.
    terrain.data.origin.common.c1 = 40.0;
    terrain.data.origin.common.c2 = -75.0;
    terrain.data.dimensions.common.c1 = 1.0;
    terrain.data.dimensions.common.c2 = 1.0;
    const QStringList lines{QStringLiteral("TERRAIN-FEATURES-SOURCE SHAPEFILE"),
                            QStringLiteral("SHAPEFILE-PATH[0] ") + QFile::decodeName(base) + QStringLiteral(".shp")};
    {
        auto store = StoreBuilder::make(lines);
        LogCapture log;
        StdoutCapture out;
        TERRAIN_ReadFeatures(&terrain.data, store.get());
        // Called only to end the capture; what is printed during the conversion is not part of
        // this test.
        out.lines();
        QCOMPARE(log.warnings(), QStringList());
    }
    QVERIFY(terrain.data.featureSet);
    QCOMPARE(terrain.set().buildingCount, 1);
    const TerrainFeatureObject &block = terrain.set().buildings[0];
    // The ring has four distinct corners and the converted building five faces. Its height of 10
    // is a default, since the shapefile written here holds no height.
    QCOMPARE(int(block.faces.size()), 5);
    QCOMPARE(block.height, 10.0);
    QCOMPARE(block.faces[0].vertices[0].type, int(GEODETIC));
    QVERIFY(std::fabs(block.faces[0].vertices[0].common.c1 - 40.5) < 1e-9);

    auto refused = StoreBuilder::make(lines + QStringList{QStringLiteral("SHAPEFILE-DEFAULT-SHAPE-TYPE[0] TREE")});
    TerrainFeatureSet *kept = terrain.data.featureSet;
    // Starts at -1 so that a call that does not throw can be told from the expected exception code
    // 0.
    int code = -1;
    try {
        // Declared inside the try block, so standard output is already restored when the exception
        // reaches the handler.
        StdoutCapture out;
        TERRAIN_ReadFeatures(&terrain.data, refused.get());
    } catch (const SFileIOException &e) {
        code = int(e.code());
    }
    QCOMPARE(code, 0);
    // The error arises before the old features are replaced, so the set from the first read is
    // still there.
    QCOMPARE(terrain.data.featureSet, kept);
}

void TestTerrainFeatureReader::longIdEndsTheRead()
{
    const QByteArray xml = site(kRegion + building("B", {"0 0 0"}) + "<Cloud id=\"" + QByteArray(512, 'c') + "\"/>");
    const QString path = writeFiles({xml}).front();
    FeatureTerrain terrain;
    LogCapture log;
    int code = -1;
    try {
        TerrainFeatureReader::instance().readFiles(terrain.data, {path}, {});
    } catch (const SFileIOException &e) {
        code = int(e.code());
    }
    QCOMPARE(code, 0);
    // The building before the overlong id was well formed, but an exception delivers nothing: no
    // partly filled set reaches the caller.
    QVERIFY(!terrain.data.featureSet);
    QCOMPARE(log.warnings().size(), 1);
}

void TestTerrainFeatureReader::commaLocale()
{
    const QByteArray xml = site("<Region CoordinateType=\"geodetic\"><position>8.25 47.5 0.5</position></Region>"
                                + building("B", {"1.5 2.25 0", "1.5 2.25 12.75"})
                                + street("S", {{"", "0.5 0 0"}, {"", "2.5 0 0"}}, "3.5")
                                + "<Foliage id=\"F\" density=\"0.35\"/>",
                                R"(id="T" ReferencePoint="8.5 47.25 0" CoordinateType="cartesian")");
    const QStringList paths = writeFiles({xml});
    auto readOnce = [&](TerrainData &data) {
        TerrainFeatureReader::Options options;
        options.coordinateSystem = 1;
        return TerrainFeatureReader::instance().readFiles(data, paths, options);
    };
    FeatureTerrain plain;
    QVERIFY(readOnce(plain.data));

    FeatureTerrain comma;
    {
        // Number parsing in the C library follows the locale, and with a decimal comma it would
        // stop at the point and read 8.25 as 8. The variable has its own block so that it is gone
        // before the comparisons.
        KELIO_COMMA_LOCALE(locale);
        QVERIFY(readOnce(comma.data));
    }
    const TerrainFeatureSet &a = plain.set();
    const TerrainFeatureSet &b = comma.set();
    QCOMPARE(b.regionCorner, a.regionCorner);
    // The fractions in the input are exact in binary, so these values can be compared directly;
    // the geodetic Region again puts latitude 47.5 first.
    QCOMPARE(a.regionCorner, (std::array<double, 3>{47.5, 8.25, 0.5}));
    QCOMPARE(values(b.buildings[0].faces[0].vertices[1]), values(a.buildings[0].faces[0].vertices[1]));
    QCOMPARE(a.buildings[0].height, 12.75);
    QCOMPARE(b.buildings[0].height, 12.75);
    QCOMPARE(b.streets[0].width, 3.5);
    QCOMPARE(b.streets[0].length, a.streets[0].length);
    QCOMPARE(b.foliage[0].density, 0.35);
}

// A core application is enough because the reader needs no window, so the test also runs without a
// display.
QTEST_GUILESS_MAIN(TestTerrainFeatureReader)
#include "tst_terrainfeaturereader.moc"
