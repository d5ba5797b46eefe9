// The terrain mesh built from in-memory grids: which samples become
// vertices, their texture and fog coordinates, the triangle order, the
// refusal of a mesh too large to hold, and the ground under a point.

#include "support/TestSupport.h"
#include "Visualizer/STerrainGridMaker.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Terrain/STerrainMesh.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace TerrainGrids;

namespace {

// Without a gui the log reads as empty, so a test that expects a message fails in that case
// instead of crashing.
QStringList errorLog()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages() : QStringList();
}

// The tolerance is absolute, not relative to the size of the values, and a NaN on either side
// compares as not near.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::abs(a - b) <= tolerance;
}

// Seventeen significant digits tell apart two different doubles, so a failure at 300 + 1e-9 does
// not print as 300.
QByteArray describe(const SVector3 &v)
{
    return QByteArray::number(v.x, 'g', 17) + ", " + QByteArray::number(v.y, 'g', 17) + ", " +
           QByteArray::number(v.z, 'g', 17);
}

bool near(const SVector3 &a, const SVector3 &b, double tolerance = 1e-9)
{
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}

// The grid sample a vertex came from, read back from its height when the
// grid holds 10 * (100 * i + j) metres.
QPair<int, int> sampleOf(const SVector3 &v)
{
    // Heights in the mesh are a tenth of the grid values: sample (3, 6) holds 3060, its vertex has
    // z = 306, and 306 splits into 3 and 6. This works while j stays below 100; rounding absorbs
    // small errors in z.
    const int value = int(std::lround(v.z));
    return {value / 100, value % 100};
}

int indexed(int i, int j)
{
    return 10 * (100 * i + j);
}

} // namespace

class TestTerrainMesh : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;

private slots:
    void initTestCase()
    {
        // The environment variable and the temporary home are set up before the application
        // instance is asked for, so keep this order.
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        // Held by the test object and not by this function, so the temporary home outlasts the
        // setup and is there for the tests that follow.
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        SVisualizerApp::instance();
    }

    void fullGridAtStepThree()
    {
        // One degree of a 1201 x 1201 grid: position 1197 gives way to the
        // last sample, so the last cell is twice as wide as the others.
        const STerrainGrid g = boxGrid(1201, 1201, -1800.0, -1800.0, 3600.0, 3600.0,
                                       [](int i, int j) { return (i + 2 * j) % 3000; });
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        QCOMPARE(mesh.entryCount(), 1);
        // 1201 / 3 gives 400 positions in each direction, so 400 * 400 vertices. Triangles are
        // sized at two per vertex, 320000, but 399 * 399 cells fill just 318402 of them.
        QCOMPARE(mesh.vertexCount(), 160000);
        QCOMPARE(mesh.triangleCount(), 320000);
        QCOMPARE(mesh.writtenTriangleCount(), 318402);
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        QCOMPARE(int(entry.vertices.size()), 160000);
        QCOMPARE(int(entry.triangles.size()), 320000);
        QCOMPARE(int(entry.texCoords.size()), 2 * 160000);
        QCOMPARE(int(entry.fogCoords.size()), 160000);
        QCOMPARE(entry.vertexCount, 160000);
        QCOMPARE(entry.texCoordCount, 160000);
        QCOMPARE(entry.triangleCount, 320000);

        QCOMPARE(mesh.bounds(), QRectF(-1800.0, -1800.0, 3600.0, 3600.0));
        // The samples are 3600 / 1200 = 3 units apart, so a regular cell is 9 wide. The last one,
        // from sample 1194 to 1200, is 18 and is not what cellX() reports.
        QVERIFY(near(mesh.cellX(), 3 * 3600.0 / 1200));
        QCOMPARE(int(mesh.xPositions().size()), 400);
        QCOMPARE(int(mesh.yPositions().size()), 400);
        QVERIFY(near(mesh.xPositions()[398], -1800.0 + 1194 * 3.0));
        QCOMPARE(mesh.xPositions().back(), 1800.0);
        QCOMPARE(mesh.yPositions().back(), 1800.0);
        // The last vertex is the north-east sample (1200, 1200).
        QCOMPARE(entry.vertices[159999], SVector3(1800.0, 1800.0, ((1200 + 2400) % 3000) / 10.0));
        // Vertices are numbered x position * 400 + y position, so this is the south end of the
        // east-most column, sample (1200, 0), with height 120.
        QCOMPARE(entry.vertices[399 * 400].z, ((1200 + 0) % 3000) / 10.0);

        const STerrainTriangle &lastWritten = entry.triangles[318401];
        QCOMPARE(lastWritten.v[2], 159999);
        const STerrainTriangle &firstSpare = entry.triangles[318402];
        // The three indices joined by OR are zero just when each of them is zero. Such a spare
        // record names vertex 0 three times and so covers no area.
        QCOMPARE(firstSpare.v[0] | firstSpare.v[1] | firstSpare.v[2], 0);
    }

    void samplePositions_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("vertexCount");

        // The used positions are (samples - 1) / step in number, with the last one moved to the
        // final sample: 12 / 3 = 4 gives 0, 3, 6 and then 12 in place of 9.
        QTest::newRow("13 samples, step 3") << 13 << 3 << QList<int>{0, 3, 6, 12} << 16;
        // The sized count is one more per direction than the used one; the
        // spare vertices stay zero.
        QTest::newRow("12 samples, step 3") << 12 << 3 << QList<int>{0, 3, 11} << 16;
        QTest::newRow("only the last sample") << 4 << 3 << QList<int>{3} << 1;
        // Too few samples for one position is not an error: build() still succeeds and makes an
        // entry, but one without vertices.
        QTest::newRow("as many samples as the step") << 3 << 3 << QList<int>{} << 0;
        QTest::newRow("step beyond the grid") << 5 << 100 << QList<int>{} << 0;
    }

    void samplePositions()
    {
        QFETCH(int, samples);
        QFETCH(int, step);
        QFETCH(QList<int>, used);
        QFETCH(int, vertexCount);
        const STerrainGrid g = boxGrid(samples, samples, 0.0, 0.0, 600.0, 600.0, indexed);
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, step, false, 0, false, 0, false));
        QCOMPARE(mesh.vertexCount(), vertexCount);
        QCOMPARE(mesh.triangleCount(), 2 * vertexCount);
        const qsizetype n = used.size();
        // Each cell between neighbouring positions takes two triangles: four positions give 2 * 3
        // * 3 = 18 written out of 32 sized. A single position spans no cell.
        QCOMPARE(mesh.writtenTriangleCount(), n > 1 ? int(2 * (n - 1) * (n - 1)) : 0);
        QCOMPARE(qsizetype(mesh.xPositions().size()), n);
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        for (qsizetype k = 0; k < n; ++k) {
            for (qsizetype m = 0; m < n; ++m) {
                // The stride is the used count, not the sized one. With 12 samples it is 3, so the
                // nine real vertices sit together at the front and the spare ones follow from
                // index 9.
                const SVector3 &v = entry.vertices[std::size_t(k * n + m)];
                QCOMPARE(sampleOf(v), qMakePair(used[k], used[m]));
                // Positions before the last lie on the regular spacing: for 13 samples, position 1
                // is 3 * 600 / 12 = 150. The last is pinned to the far edge at 600.
                QVERIFY(near(v.x, k + 1 < n ? k * step * 600.0 / (samples - 1) : 600.0));
            }
        }
        for (std::size_t v = std::size_t(n * n); v < entry.vertices.size(); ++v)
            QCOMPARE(entry.vertices[v], SVector3());
        SVector3 ground(-1, -1, -1);
        SVector3 normal(-1, -1, -1);
        // With fewer than two positions there is no triangle to stand on, so even a point in the
        // middle of the grid has no ground.
        if (n < 2)
            QVERIFY(!mesh.groundPoint(SVector3(300.0, 300.0, 0.0), ground, normal));
    }

    void textureCoordinatesCountStepsNotSamples()
    {
        // 13 x 7 samples at step 3: x positions 0, 3, 6, 12 and y positions
        // 0, 6. The replaced last position keeps its count of steps.
        const STerrainGrid g = boxGrid(13, 7, 0.0, 0.0, 100.0, 100.0, indexed);
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        // The divisor is the number of samples, 13 and 7, not the number of intervals. The last x
        // position therefore has 9 / 13, although its vertex is sample 12, and the coordinates
        // stop short of 1.
        const double expected[][2] = {{0, 0}, {0, 3.0 / 7}, {3.0 / 13, 0}, {3.0 / 13, 3.0 / 7},
                                      {6.0 / 13, 0}, {6.0 / 13, 3.0 / 7}, {9.0 / 13, 0}, {9.0 / 13, 3.0 / 7}};
        for (int v = 0; v < 8; ++v) {
            // Texture coordinates are stored as consecutive pairs, x first, so vertex v owns the
            // elements 2v and 2v + 1.
            QVERIFY2(near(entry.texCoords[std::size_t(2 * v)], expected[v][0]), qPrintable(QString::number(v)));
            QVERIFY2(near(entry.texCoords[std::size_t(2 * v + 1)], expected[v][1]), qPrintable(QString::number(v)));
        }
        QCOMPARE(sampleOf(entry.vertices[7]), qMakePair(12, 6));
    }

    void fogCoordinates_data()
    {
        QTest::addColumn<int>("elevation");
        QTest::addColumn<bool>("fog");
        QTest::addColumn<int>("fogDepth");
        QTest::addColumn<bool>("snow");
        QTest::addColumn<int>("snowDepth");
        QTest::addColumn<double>("z");
        QTest::addColumn<double>("fogCoordinate");

        // Above a height of 400 the coordinate is 0 whatever the flags say; the next row shows
        // that 400 itself still gets one.
        QTest::newRow("peak untinted whatever is on") << 4010 << true << 500 << true << 120 << 401.0 << 0.0;
        // Snow gives height minus depth, 400 - 120 = 280, which turns negative below the snow
        // depth, as in the next row: 100 - 120 = -20.
        QTest::newRow("400 exactly is still tinted") << 4000 << false << 0 << true << 120 << 400.0 << 280.0;
        QTest::newRow("snow below its depth") << 1000 << false << 0 << true << 120 << 100.0 << -20.0;
        // With both on, the snow formula gives 100 - 120 = -20; fog would have given 300 - 100 =
        // 200.
        QTest::newRow("snow wins over fog") << 1000 << true << 300 << true << 120 << 100.0 << -20.0;
        // Fog has the opposite sign to snow: depth minus height, 50 - 20 = 30.
        QTest::newRow("fog over low ground") << 200 << true << 50 << false << 0 << 20.0 << 30.0;
        // Depths of 50 and 120 are given with both flags off, so a depth by itself must not tint
        // anything.
        QTest::newRow("neither") << 200 << false << 50 << false << 120 << 20.0 << 0.0;
    }

    void fogCoordinates()
    {
        QFETCH(int, elevation);
        QFETCH(bool, fog);
        QFETCH(int, fogDepth);
        QFETCH(bool, snow);
        QFETCH(int, snowDepth);
        QFETCH(double, z);
        QFETCH(double, fogCoordinate);
        const STerrainGrid g = boxGrid(10, 10, 0.0, 0.0, 100.0, 100.0, [&](int, int) { return elevation; });
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, fog, fogDepth, snow, snowDepth, false));
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        // Ten samples at step 3 make 3 x 3 vertices, and index 4 is the one in the middle.
        QCOMPARE(entry.vertices[4].z, z);
        QCOMPARE(entry.fogCoords[4], fogCoordinate);
    }

    void triangleOrder()
    {
        // 10 x 10 samples at step 3 give 3 x 3 vertices, numbered up each
        // x position from the south.
        const STerrainGrid g = boxGrid(10, 10, 0.0, 0.0, 90.0, 90.0, indexed);
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        QCOMPARE(sampleOf(entry.vertices[1]), qMakePair(0, 3));
        QCOMPARE(sampleOf(entry.vertices[3]), qMakePair(3, 0));
        // The cell whose south-west vertex is v gives {v, v + 3, v + 1} and then {v + 1, v + 3, v
        // + 4}, both counter-clockwise seen from above. Cells run north first and then east, so v
        // takes the values 0, 1, 3, 4.
        const int expected[][3] = {{0, 3, 1}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5},
                                   {3, 6, 4}, {4, 6, 7}, {4, 7, 5}, {5, 7, 8}};
        QCOMPARE(int(entry.triangles.size()), 18);
        for (int t = 0; t < 18; ++t) {
            const STerrainTriangle &tri = entry.triangles[std::size_t(t)];
            const QList<int> got{tri.v[0], tri.v[1], tri.v[2]};
            // Eight triangles are written; the other ten of the 18 sized records must still be
            // zero.
            const QList<int> want = t < 8 ? QList<int>{expected[t][0], expected[t][1], expected[t][2]}
                                          : QList<int>{0, 0, 0};
            QVERIFY2(got == want, qPrintable(QString::number(t)));
        }
    }

    void refusedWhenTooLargeToHold()
    {
        // 100000 x 100000 samples at step 3 would need more than INT_MAX
        // triangle records; the size is refused before any allocation.
        STerrainGrid g;
        // 100000 / 3 = 33333 positions a side make 1111088889 vertices, which still fits an int;
        // twice that, 2222177778 triangles, does not. The grid carries no samples, so the refusal
        // has to come from the counts.
        g.rows = 100000;
        g.columns = 100000;
        STerrainMesh mesh;
        // Messages pile up in the shared log, so the test notes its length first and then compares
        // just what this call added.
        const qsizetype mark = errorLog().size();
        QVERIFY(!mesh.build(g, 3, false, 0, false, 0, false));
        QCOMPARE(mesh.entryCount(), 0);
        QCOMPARE(errorLog().mid(mark),
                 QStringList{QStringLiteral("Could not allocate memory for holding terrain's 3D data")});

        // Nor does a grid without the samples it claims make an entry.
        g.rows = 20;
        g.columns = 20;
        // 20 x 20 passes the size limit, so this refusal is about the absent samples. The mesh
        // from the refused build is used again and must still hold no entry.
        QVERIFY(!mesh.build(g, 3, false, 0, false, 0, false));
        QCOMPARE(mesh.entryCount(), 0);
    }

    void groundOnFlatGroundAndAtTheBorder()
    {
        const STerrainGrid g = boxGrid(31, 22, -300.0, -210.0, 600.0, 420.0, [](int, int) { return 1234; });
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        // The corners and edges belong to the terrain. The 7 is the height of the point asked
        // about and must not leak into the answer, which is 1234 / 10 = 123.4.
        const SVector3 inside[] = {{-300, -210, 7}, {300, 210, 7}, {-300, 210, 7}, {300, -210, 7},
                                   {0, -210, 7},    {300, 0, 7},   {12.5, -3.25, 7}};
        for (const SVector3 &p : inside) {
            SVector3 ground;
            SVector3 normal;
            QVERIFY2(mesh.groundPoint(p, ground, normal), describe(p).constData());
            QVERIFY2(near(ground, SVector3(p.x, p.y, 123.4)), describe(ground).constData());
            // Ground normals point down, so flat ground gives z = -1. Code that needs an upward
            // normal has to turn it round.
            QVERIFY2(near(normal, SVector3(0, 0, -1)), describe(normal).constData());
        }
        // Small, but far above the spacing of doubles near 300, so the sums really do differ from
        // the border. The border test must have no slack of this size.
        const double e = 1e-9;
        // NaN makes ordered comparisons false, so a test for being outside the bounds would let it
        // through; it has to be refused as well.
        const SVector3 outside[] = {{-300 - e, 0, 0}, {300 + e, 0, 0}, {0, -210 - e, 0}, {0, 210 + e, 0},
                                    {std::nan(""), 0, 0}};
        for (const SVector3 &p : outside) {
            // The outputs start with recognisable values because a refusal must leave both of them
            // untouched.
            SVector3 ground(1, 2, 3);
            SVector3 normal(4, 5, 6);
            QVERIFY2(!mesh.groundPoint(p, ground, normal), describe(p).constData());
            QCOMPARE(ground, SVector3(1, 2, 3));
            QCOMPARE(normal, SVector3(4, 5, 6));
        }
    }

    void groundOnASlope()
    {
        // z = 2i + 3j is a plane over the scene too, so every triangle of
        // it, the wide last ones included, must give its height exactly.
        const int rows = 31;
        const int columns = 22;
        const double w = 600.0;
        const double h = 420.0;
        const STerrainGrid g = boxGrid(rows, columns, -300.0, -210.0, w, h,
                                       [](int i, int j) { return 10 * (2 * i + 3 * j); });
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        // Slope per unit of the scene: 2 * 30 / 600 = 0.1 along x and 3 * 21 / 420 = 0.15 along y.
        // The factor 10 in the grid cancels the tenth taken by the mesh.
        const double p = 2 * (rows - 1) / w;
        const double q = 3 * (columns - 1) / h;
        const double length = std::sqrt(p * p + q * q + 1);
        // The unit normal of z = p * x + q * y, taken on its downward side to match what
        // groundPoint returns.
        const SVector3 slopeNormal(p / length, q / length, -1 / length);
        // The last cells start at x = 180 and y = 90. (290, 200) lies in the wide cell of both
        // directions, (250, -200) in that of x alone and (-299, 209) in that of y alone.
        const SVector3 points[] = {{-300, -210, 0}, {299.9, 209.9, 0}, {1.7, -33.3, 0}, {290, 200, 0},
                                   {250, -200, 0},  {300, 210, 0},     {-299, 209, 0}};
        for (const SVector3 &pt : points) {
            SVector3 ground;
            SVector3 normal;
            QVERIFY2(mesh.groundPoint(pt, ground, normal), describe(pt).constData());
            const double z = p * (pt.x + 300) + q * (pt.y + 210);
            QVERIFY2(near(ground.z, z, 1e-9), describe(ground).constData());
            QVERIFY2(near(normal, slopeNormal, 1e-12), describe(normal).constData());
        }
    }

    void groundOnTheTriangleThatHoldsThePoint()
    {
        // Flat but for a peak at the north-east sample: in the north-most,
        // east-most cell only the north-east triangle rises, so a point
        // answered from the other triangle, or from another cell, reads 0.
        const STerrainGrid g =
            boxGrid(10, 10, 0.0, 0.0, 10.0, 10.0, [](int i, int j) { return i == 9 && j == 9 ? 1000 : 0; });
        STerrainMesh mesh;
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, false));
        // Ten samples at step 3 use positions 0, 3 and 9, so index 1 is the south-west corner of
        // the last cell, at 10 / 3, and the cell is 20 / 3 wide.
        const double x0 = mesh.xPositions()[1];
        const double y0 = mesh.yPositions()[1];
        const double dx = 10 - x0;
        const double dy = 10 - y0;
        const struct
        {
            // u and v are fractions of the last cell. Above the diagonal the height is 100 * (u +
            // v - 1), so (0.9, 0.9) gives 80 and (0.5, 1.0) gives 50; on or below it the ground is
            // 0.
            double u;
            double v;
            double z;
        } cases[] = {{0.9, 0.9, 80}, {0.2, 0.3, 0}, {0.5, 0.5, 0}, {0.5, 1.0, 50}, {1.0, 1.0, 100}, {0.0, 1.0, 0}};
        for (const auto &c : cases) {
            const SVector3 point(x0 + c.u * dx, y0 + c.v * dy, 0);
            SVector3 ground;
            SVector3 normal;
            QVERIFY2(mesh.groundPoint(point, ground, normal), describe(point).constData());
            QVERIFY2(near(ground.z, c.z), describe(ground).constData());
            QVERIFY(near(std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z), 1.0));
            QVERIFY(normal.z < 0);
            // The rising triangle leans toward the peak.
            if (c.u + c.v > 1.0)
                QVERIFY2(normal.x > 0 && normal.y > 0, describe(normal).constData());
        }
    }

    void cartesianRowsRunAlongX()
    {
        // 200 rows by 100 columns from (-100, -50): 200 units along x and
        // 100 along y, like the flat views' rectangle and the picture.
        STerrainGrid g = grid(200, 100, [](int, int) { return 50; });
        g.originX = -100.0;
        g.originY = -50.0;
        STerrainMesh mesh;
        // The last argument selects the Cartesian layout, where the extents come from the row and
        // column counts at one unit each, starting at the origin set above.
        QVERIFY(mesh.build(g, 3, false, 0, false, 0, true));
        QCOMPARE(mesh.bounds(), QRectF(-100.0, -50.0, 200.0, 100.0));
        QCOMPARE(mesh.xPositions().back(), 100.0);
        QCOMPARE(mesh.yPositions().back(), 50.0);
        SVector3 ground;
        SVector3 normal;
        QVERIFY(mesh.groundPoint(SVector3(-100, -50, 0), ground, normal));
        QVERIFY(mesh.groundPoint(SVector3(100, 50, 0), ground, normal));
        // Reads the answer of the second call, since both write to the same variable: 50 / 10 = 5.
        QVERIFY(near(ground.z, 5.0));
        // Telling for the axis order: 60 would be inside if y had the 200-unit side, but it is
        // past the y edge at 50.
        QVERIFY(!mesh.groundPoint(SVector3(0, 60, 0), ground, normal));
        QVERIFY(!mesh.groundPoint(SVector3(101, 0, 0), ground, normal));
    }
};

QTEST_MAIN(TestTerrainMesh)
#include "tst_terrainmesh.moc"
