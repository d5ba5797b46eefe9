// The terrain's colour picture painted from its elevations: bands and their
// weights, water, DTED voids, orientation, the fallbacks when tiles are
// missing, and where the picture is written.

#include "support/TestSupport.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Terrain/STerrainTextureGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <cstdint>
#include <vector>

using Gen = STerrainTextureGenerator;

namespace {
QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Four ground tiles of plain colours and a plain water tile, so each pixel
// shows which tiles took part and with what weight.
void setPlainTiles(Gen &gen)
{
    gen.setTile(0, solid(256, 256, qRgb(0, 40, 200)));
    gen.setTile(1, solid(8, 8, qRgb(100, 0, 0)));
    gen.setTile(2, solid(8, 8, qRgb(0, 100, 0)));
    gen.setTile(3, solid(8, 8, qRgb(0, 0, 100)));
    gen.setTile(4, solid(8, 8, qRgb(200, 200, 200)));
}

// rows x columns samples of one elevation, with the range the reader would
// report.
struct Grid
{
    std::vector<std::vector<std::int16_t>> values;
    Gen::Elevations elevations(std::int16_t minE, std::int16_t maxE) const
    {
        Gen::Elevations e;
        e.values = values;
        e.rows = int(values.size());
        e.columns = values.empty() ? 0 : int(values.front().size());
        e.minElevation = minE;
        e.maxElevation = maxE;
        return e;
    }
};

Grid flat(int rows, int columns, std::int16_t e)
{
    return {std::vector<std::vector<std::int16_t>>(std::size_t(rows), std::vector<std::int16_t>(std::size_t(columns), e))};
}

// Colour of picture pixel (x, y), y counted from the top.
QColor at(const Gen &gen, int x, int y)
{
    return gen.image().pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray describeColour(const QColor &c)
{
    return QByteArray::number(c.red()) + ',' + QByteArray::number(c.green()) + ',' + QByteArray::number(c.blue());
}
} // namespace

class TestTerrainTexture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bandsOverTheTilesThatLoaded();
    void colourAtElevation_data();
    void colourAtElevation();
    void dtedVoidsAreWhite();
    void northIsUpAndRowsRunAlongX();
    void noGroundTileGivesAGreyRamp();
    void oneGroundTileCoversAllLand_data();
    void oneGroundTileCoversAllLand();
    void smallTilesRepeat();
    void gridTheRowsDoNotHoldIsRefused();
    void installedTilesLoad();
    void pictureWrittenPerUserUnlessSettingsNameOne();
};

void TestTerrainTexture::initTestCase()
{
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
}

void TestTerrainTexture::bandsOverTheTilesThatLoaded()
{
    // All five tiles and a highest sample of 1000: bands of 201 overlapping
    // by half, the last ending beyond the maximum.
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);
    const Grid g = flat(2, 2, 500);
    gen.setElevations(g.elevations(0, 1000));
    QVERIFY(gen.generate(16, {}));
    const int expected[4][3] = {{1, 201, 401}, {202, 402, 602}, {403, 603, 803}, {604, 804, 1004}};
    for (int t = 1; t <= 4; ++t) {
        QCOMPARE(gen.band(t).low, expected[t - 1][0]);
        QCOMPARE(gen.band(t).peak, expected[t - 1][1]);
        QCOMPARE(gen.band(t).high, expected[t - 1][2]);
    }
    // Between two peaks the neighbours' weights add up to about one.
    QCOMPARE(gen.bandWeight(1, 301) + gen.bandWeight(2, 301), 0.5 + 99.0 / 200.0);

    // A missing middle tile gets no band; the others spread over the range.
    Gen gap{Gen::NoTiles{}};
    setPlainTiles(gap);
    gap.setTile(2, QImage());
    gap.setElevations(g.elevations(0, 1000));
    QVERIFY(gap.generate(16, {}));
    QCOMPARE(gap.band(2).peak, 0);
    QCOMPARE(gap.bandWeight(2, 402), 0.0);
    // n = 4: step 750, d 251.
    QCOMPARE(gap.band(1).peak, 251);
    QCOMPARE(gap.band(3).peak, 502);
    QCOMPARE(gap.band(4).peak, 753);
}

void TestTerrainTexture::colourAtElevation_data()
{
    QTest::addColumn<int>("elevation");
    QTest::addColumn<QColor>("colour");
    // Peaks take their tile alone, brightened by 1.4.
    QTest::newRow("tile 1 peak") << 201 << QColor(140, 0, 0);
    QTest::newRow("tile 3 peak") << 603 << QColor(0, 0, 140);
    // 200 x 1.4 = 280 is clamped.
    QTest::newRow("tile 4 peak clamps") << 804 << QColor(255, 255, 255);
    // Half of tile 1 and 99/200 of tile 2: (50, 49.5) x 1.4, truncated.
    QTest::newRow("between peaks") << 301 << QColor(70, 69, 0);
    // The lowest land and the highest tops take their tile whole: no fade
    // to black at either end.
    QTest::newRow("one metre") << 1 << QColor(140, 0, 0);
    QTest::newRow("near the highest sample") << 950 << QColor(255, 255, 255);
    QTest::newRow("above every band") << 1005 << QColor(255, 255, 255);
    QTest::newRow("sea level") << 0 << QColor(0, 40, 200);
    QTest::newRow("below sea level") << -20 << QColor(0, 40, 200);
}

void TestTerrainTexture::colourAtElevation()
{
    QFETCH(int, elevation);
    QFETCH(QColor, colour);
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);
    const Grid g = flat(3, 5, std::int16_t(elevation));
    gen.setElevations(g.elevations(-20, 1000));
    QVERIFY(gen.generate(Gen::kTextureSize, {}));
    QCOMPARE(gen.image().size(), QSize(256, 256));
    for (const QPoint p : {QPoint(0, 0), QPoint(128, 77), QPoint(255, 255)})
        QVERIFY2(near(at(gen, p.x(), p.y()), colour), describeColour(at(gen, p.x(), p.y())).constData());
}

void TestTerrainTexture::dtedVoidsAreWhite()
{
    // The void mark sits below the grid's lowest sample; only a DTED grid
    // has one, elsewhere the same value is water.
    STerrainGrid grid;
    grid.rows = 2;
    grid.columns = 2;
    grid.minElevation = 5;
    grid.maxElevation = 1000;
    grid.values = {{-5, 201}, {201, 201}};
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);

    QVERIFY(gen.generateFromGrid(grid, true, {}));
    QVERIFY(near(at(gen, 10, 250), QColor(255, 255, 255)));
    QVERIFY(near(at(gen, 200, 250), QColor(140, 0, 0)));

    QVERIFY(gen.generateFromGrid(grid, false, {}));
    QVERIFY(near(at(gen, 10, 250), QColor(0, 40, 200)));

    // Without a water tile a void is still white, not black.
    gen.setTile(0, QImage());
    QVERIFY(gen.generateFromGrid(grid, true, {}));
    QVERIFY(near(at(gen, 10, 250), QColor(255, 255, 255)));
}

void TestTerrainTexture::northIsUpAndRowsRunAlongX()
{
    // Rows run west to east along the picture's x, columns south to north
    // up the picture. Three rows by two columns so that a swap shows.
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);
    Grid g;
    g.values = {{0, 402}, {201, 201}, {201, 603}};
    gen.setElevations(g.elevations(0, 1000));
    QVERIFY(gen.generate(256, {}));
    const QColor water(0, 40, 200), red(140, 0, 0), green(0, 140, 0), blue(0, 0, 140);
    QVERIFY2(near(at(gen, 10, 250), water), describeColour(at(gen, 10, 250)).constData());   // south-west
    QVERIFY2(near(at(gen, 10, 5), green), describeColour(at(gen, 10, 5)).constData());       // north-west
    QVERIFY2(near(at(gen, 128, 5), red), describeColour(at(gen, 128, 5)).constData());       // north, middle row
    QVERIFY2(near(at(gen, 250, 5), blue), describeColour(at(gen, 250, 5)).constData());      // north-east
    QVERIFY2(near(at(gen, 250, 250), red), describeColour(at(gen, 250, 250)).constData());   // south-east
    // The boundary between the first and second row is at x = 256 / 3.
    QVERIFY(near(at(gen, 85, 250), water));
    QVERIFY(near(at(gen, 86, 250), red));
}

void TestTerrainTexture::noGroundTileGivesAGreyRamp()
{
    Grid g;
    g.values = {{0, 500, 1000}};
    // Water alone, and no tile at all: neither divides by zero.
    for (bool withWater : {true, false}) {
        Gen gen{Gen::NoTiles{}};
        if (withWater)
            gen.setTile(0, solid(256, 256, qRgb(0, 40, 200)));
        gen.setElevations(g.elevations(0, 1000));
        QVERIFY(gen.generate(255, {}));
        const QColor sea = withWater ? QColor(0, 40, 200) : QColor(0, 0, 0);
        QVERIFY(near(at(gen, 5, 250), sea));
        QVERIFY2(near(at(gen, 5, 128), QColor(127, 127, 127)), describeColour(at(gen, 5, 128)).constData());
        QVERIFY(near(at(gen, 5, 0), QColor(255, 255, 255)));
    }
}

void TestTerrainTexture::oneGroundTileCoversAllLand_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("withWater");
    QTest::newRow("grass alone") << 1 << false;
    QTest::newRow("grass and water") << 1 << true;
    QTest::newRow("snow alone") << 4 << false;
}

void TestTerrainTexture::oneGroundTileCoversAllLand()
{
    QFETCH(int, slot);
    QFETCH(bool, withWater);
    Gen gen{Gen::NoTiles{}};
    gen.setTile(slot, solid(8, 8, qRgb(100, 50, 20)));
    if (withWater)
        gen.setTile(0, solid(256, 256, qRgb(0, 40, 200)));
    Grid g;
    g.values = {{1, 400, 1000, 0}};
    gen.setElevations(g.elevations(0, 1000));
    QVERIFY(gen.generate(256, {}));
    // From one metre to the highest sample the tile alone, brightened.
    for (int y : {250, 150, 80})
        QVERIFY2(near(at(gen, 0, y), QColor(140, 70, 28)), describeColour(at(gen, 0, y)).constData());
    QVERIFY(near(at(gen, 0, 10), withWater ? QColor(0, 40, 200) : QColor(0, 0, 0)));
}

void TestTerrainTexture::smallTilesRepeat()
{
    // A 16 x 16 water tile and a 16 x 16 ground tile, each with one marked
    // pixel: every picture pixel reads (x mod 16, y mod 16) of the tile,
    // y counted up from the bottom row.
    QImage water = solid(16, 16, qRgb(0, 40, 200));
    water.setPixel(3, 5, qRgb(255, 0, 255));
    QImage grass = solid(16, 16, qRgb(0, 100, 0));
    grass.setPixel(3, 5, qRgb(100, 100, 0));
    Gen gen{Gen::NoTiles{}};
    gen.setTile(0, water);
    gen.setTile(1, grass);
    Grid g;
    g.values = {{0}, {50}};
    gen.setElevations(g.elevations(0, 50));
    QVERIFY(gen.generate(256, {}));
    const int row = 255 - (5 + 16 * 10);
    QVERIFY(near(at(gen, 3 + 16 * 7, row), QColor(255, 0, 255)));
    QVERIFY(near(at(gen, 3 + 16 * 7 + 1, row), QColor(0, 40, 200)));
    QVERIFY(near(at(gen, 3 + 16 * 12, row), QColor(140, 140, 0)));
    QVERIFY(near(at(gen, 3 + 16 * 12, row - 1), QColor(0, 140, 0)));
}

void TestTerrainTexture::gridTheRowsDoNotHoldIsRefused()
{
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);
    const QString path = QDir::temp().filePath(QStringLiteral("kelio-terrain-refused.bmp"));
    QFile::remove(path);
    Grid shortRow = flat(3, 4, 100);
    shortRow.values[1].resize(2);
    const Grid two = flat(2, 2, 100);
    Gen::Elevations tooManyRows = two.elevations(0, 100);
    tooManyRows.rows = 3;
    for (const Gen::Elevations &e : {shortRow.elevations(0, 100), tooManyRows, Gen::Elevations()}) {
        gen.setElevations(e);
        QVERIFY(!gen.generate(256, path));
        QVERIFY(gen.image().isNull());
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestTerrainTexture::installedTilesLoad()
{
    Gen gen;
    QCOMPARE(gen.tileCount(), 5);
    // The water tile is read at the picture's own positions, so it is made
    // as large as the picture.
    QCOMPARE(gen.tile(0).size(), QSize(256, 256));
    // The detail texture sits beside the tiles.
    QVERIFY(!QImage(SVisualizerApp::locateResourceFile(QStringLiteral("Detail.bmp"))).isNull());

    // Water, low and high ground are told apart in the painted picture.
    Grid g;
    g.values = {{-3, 150, 600, 804}};
    gen.setElevations(g.elevations(-3, 1000));
    QVERIFY(gen.generate(256, {}));
    const QColor sea = at(gen, 0, 255), low = at(gen, 0, 150), high = at(gen, 0, 0);
    QVERIFY2(sea.blue() > sea.red() + 60 && sea.blue() > sea.green(), describeColour(sea).constData());
    QVERIFY2(low.green() > low.red() && low.green() > low.blue() + 30, describeColour(low).constData());
    QVERIFY2(high.red() > 180 && high.green() > 180 && high.blue() > 180, describeColour(high).constData());
}

void TestTerrainTexture::pictureWrittenPerUserUnlessSettingsNameOne()
{
    KelioTest::TemporaryHome home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1"));
    QCOMPARE(Gen::generatedTextureFile(3), folder + QStringLiteral("/genTexture3.bmp"));
    QCOMPARE(Gen::generatedTextureFile(-1), folder + QStringLiteral("/genTexture0.bmp"));
    QCOMPARE(Gen::savePath(7, false), folder + QStringLiteral("/genTexture7.bmp"));

    STerrainGrid grid;
    grid.rows = 4;
    grid.columns = 4;
    grid.maxElevation = 1000;
    grid.values.assign(4, std::vector<std::int16_t>(4, 201));
    Gen gen{Gen::NoTiles{}};
    setPlainTiles(gen);
    QVERIFY(gen.generateFromGrid(grid, false, Gen::savePath(7, false)));
    const QImage written(folder + QStringLiteral("/genTexture7.bmp"), "BMP");
    QCOMPARE(written.size(), QSize(256, 256));
    QVERIFY(near(written.pixelColor(100, 100), QColor(140, 0, 0)));

    // Settings that name the texture: the picture is painted, not written.
    QCOMPARE(Gen::savePath(8, true), QString());
    QVERIFY(gen.generateFromGrid(grid, false, Gen::savePath(8, true)));
    QVERIFY(!gen.image().isNull());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/genTexture8.bmp")));
}

QTEST_MAIN(TestTerrainTexture)
#include "tst_terraintexture.moc"
