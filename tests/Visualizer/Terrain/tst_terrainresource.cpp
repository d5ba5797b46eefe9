// The terrain resource: its key, the Cartesian reader, the lazy build behind
// draws and ground queries, the canvas box and its timing, the settings
// change, and what the flat and 3D draws put on the screen.
#include "../SGLScope.h"
#include "Visualizer/STerrainFileWriters.h"
#include "STerrainTestLog.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/STerrainMesh.h"
#include "Visualizer/Terrain/STerrainOctree.h"
#include "Visualizer/Terrain/STerrainResource.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <memory>

using namespace TerrainFiles;

namespace {

// A key text with the display fields the scene would give.
QString keyText(int type, const QString &file, const QString &texture, int granularity = 3)
{
    return QStringList{QStringLiteral("0"), QString::number(type), file, QString::number(granularity), texture,
                       QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("50"),
                       QStringLiteral("0"), QStringLiteral("0")}
        .join(QLatin1Char('\t'));
}

} // namespace

class TestTerrainResource : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    S3DVisualizerScenario *m_scenario = nullptr;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString texturePath(const QString &name = QStringLiteral("texture.bmp")) const { return m_dir->filePath(name); }

    // A latitude/longitude scenario over the given degrees, with a root
    // scene whose ground grid the terrain hides or shows.
    void latLonScenario(double south, double west, double north, double east)
    {
        SConfigGlobal *global = m_scenario->configGlobal();
        global->settings()->coordinateSystem = 1;
        global->settings()->southWestCorner[0] = south;
        global->settings()->southWestCorner[1] = west;
        global->settings()->northEastCorner[0] = north;
        global->settings()->northEastCorner[1] = east;
        global->updateTerrainBounds();
    }

private slots:
    void initTestCase()
    {
        qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        SVisualizerApp::instance();
    }

    void init()
    {
        m_scenario = KelioTest::openScenario();
        QVERIFY(m_scenario);
        m_boxes->clear();
    }

    void cleanup()
    {
        KelioTest::closeAll();
        m_scenario = nullptr;
    }

    void keyFields()
    {
        STerrainResource r(1, 2,
                           QStringLiteral("7\t3\tgrid.txt\tx\ttex.bmp\tFALSE\t12\tyes\t40\t\t-22.5\textra"));
        QCOMPARE(r.kind(), 2);
        QCOMPARE(r.terrainIndex(), 7);
        QCOMPARE(r.dataType(), 3);
        QCOMPARE(r.terrainFiles(), QStringLiteral("grid.txt"));
        QCOMPARE(r.granularity(), 0);
        QCOMPARE(r.textureFile(), QStringLiteral("tex.bmp"));
        QCOMPARE(r.fogEnabled(), false);
        QCOMPARE(r.fogDepth(), 12);
        QCOMPARE(r.snowEnabled(), true);
        QCOMPARE(r.snowDepth(), 40);
        QCOMPARE(r.detailTexture(), false);
        QCOMPARE(r.textureAngle(), -22.5);
        QCOMPARE(r.terrainRect(), QRectF());
        QCOMPARE(r.canvasSnapshot(), QRectF(0, 0, 1, 1));
        QVERIFY(!r.loaded() && !r.built() && !r.attributeSet());
        // Construction reads nothing: the named file does not exist and
        // nothing was said about it.
        QCOMPARE(m_boxes->boxes().size(), 0);
    }

    void cartesianReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("expected"); // rows, columns, originX, originY, then values row by row
        QTest::addColumn<QString>("warning");     // %1 is the path
        QTest::newRow("square") << QByteArray("3 3 1\n1 2 3\n4 5 6\n7 8 9\n")
                                << QList<int>{3, 3, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9} << QString();
        QTest::newRow("crlf, signs, fractions and non-numbers")
            << QByteArray("2 2 0\r\n+5 -12.9\r\nhill 12.9e0\r\n") << QList<int>{2, 2, -1, -1, 5, -12, 0, 12}
            << QString();
        QTest::newRow("fractions with exponents") << QByteArray("1 2 0\n1.5e1 -2.25e2\n")
                                                  << QList<int>{1, 2, 0, -1, 15, -225} << QString();
        QTest::newRow("a long word is read whole")
            << QByteArray("1 1 0 00000000000000000000000000000000000000000000000000000000000000000001234\n")
            << QList<int>{1, 1, 0, 0, 1234} << QString();
        QTest::newRow("heights past 16 bits are clamped") << QByteArray("1 3 0 70000 -70000 32767")
                                                          << QList<int>{1, 3, 0, -1, 32767, -32768, 32767}
                                                          << QStringLiteral(
                                                                 "Heights outside -32768 to 32767 were clamped in "
                                                                 "CARTESIAN-FILENAME: %1");
        QTest::newRow("a missing value") << QByteArray("2 2 0 1 2 3") << QList<int>{}
                                         << QStringLiteral("Error while reading CARTESIAN-FILENAME: %1");
        QTest::newRow("a short header") << QByteArray("2 2") << QList<int>{}
                                        << QStringLiteral("Error while reading CARTESIAN-FILENAME: %1");
        QTest::newRow("a count beyond the file") << QByteArray("100000 100000 0 1 2 3") << QList<int>{}
                                                 << QStringLiteral("Unable to allocate memory");
    }

    void cartesianReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, expected);
        QFETCH(QString, warning);
        const QString path = write(QStringLiteral("reader.grid"), bytes);
        // Numbers read the same under a locale with a decimal comma.
        auto locale = std::make_optional<KelioTest::CommaLocale>();
        if (!locale->active() && KelioTest::promisedRun())
            QFAIL(KELIO_NO_COMMA_LOCALE);
        const qsizetype mark = terrainLogSize();
        STerrainResource r(0, 0, keyText(3, path, texturePath()));
        STerrainGridPtr grid = r.loadCartesian(path);
        locale.reset();
        const QString said = warning.contains(QLatin1String("%1")) ? warning.arg(path) : warning;
        QCOMPARE(terrainLogSince(mark), warning.isEmpty() ? QStringList() : QStringList{said});
        if (expected.isEmpty()) {
            QVERIFY(!grid);
            return;
        }
        QVERIFY(grid);
        QCOMPARE(grid->rows, expected.at(0));
        QCOMPARE(grid->columns, expected.at(1));
        QCOMPARE(grid->originX, double(expected.at(2)));
        QCOMPARE(grid->originY, double(expected.at(3)));
        QList<int> values;
        for (const auto &row : grid->values)
            for (std::int16_t v : row)
                values << v;
        QCOMPARE(values, expected.mid(4));
        QCOMPARE(grid->sourceFile, path);
    }

    // A 200 x 100 grid lies over x -100..100 and y -50..50 in the flat
    // views' rectangle and in the ground query alike.
    void nonSquareGridCoversOneArea()
    {
        const QString path =
            write(QStringLiteral("wide.grid"), cartesianBytes(200, 100, [](int i, int k) { return i + 2 * k; }));
        STerrainResource r(0, 0, keyText(3, path, texturePath(QStringLiteral("wide.bmp"))));
        SVector3 ground, normal;
        QVERIFY(r.groundPoint(SVector3(100, 50, 0), ground, normal));
        QCOMPARE(r.terrainRect(), QRectF(-100, -50, 200, 100));
        QVERIFY(r.loaded() && r.built());
        QVERIFY(!r.octreeBuilt()); // no GL context: compiled at the first 3D draw
        QVERIFY(QFileInfo::exists(texturePath(QStringLiteral("wide.bmp"))));
        const struct
        {
            double x, y;
            bool inside;
        } points[] = {{-100, -50, true}, {100, 50, true}, {-100, 50, true}, {0, 0, true},
                      {100.5, 0, false}, {0, -50.5, false}, {101, 50, false}};
        for (const auto &p : points) {
            SVector3 g(7, 7, 7);
            QCOMPARE(r.groundPoint(SVector3(p.x, p.y, 0), g, normal), p.inside);
        }
        // Height of a sample the step-3 mesh keeps: row 99, column 48.
        QVERIFY(r.groundPoint(SVector3(-100 + 99 * 200.0 / 199, -50 + 48 * 100.0 / 99, 0), ground, normal));
        QVERIFY2(std::fabs(ground.z - (99 + 2 * 48) / 10.0) < 1e-6, qPrintable(QString::number(ground.z)));
        QVERIFY(std::fabs(std::hypot(normal.x, normal.y, normal.z) - 1) < 1e-9);
    }

    // Types other than DEM, DTED and Cartesian load nothing and show the
    // root scene's ground grid; a failed load is said once, until new
    // settings try again.
    void failedLoadIsReportedOnce()
    {
        m_scenario->rootHierarchy()->createScene();
        S3DScene *scene = m_scenario->rootHierarchy()->scene();
        QVERIFY(scene);
        while (scene->objectCount() > 0)
            scene->removeObjectAt(0);
        SVector3 ground, normal;
        {
            STerrainResource other(0, 0, keyText(2, QStringLiteral("any.file"), texturePath()));
            QVERIFY(!other.groundPoint(SVector3(), ground, normal));
            bool gridShown = false;
            for (int i = 0; i < scene->objectCount(); ++i)
                gridShown |= scene->objectAt(i)->resourceKind() == 4 && scene->objectAt(i)->isVisible();
            QVERIFY(gridShown);
        }
        const QString missing = m_dir->filePath(QStringLiteral("missing.grid"));
        const qsizetype mark = terrainLogSize();
        STerrainResource r(0, 0, keyText(3, missing, texturePath()));
        QVERIFY(!r.groundPoint(SVector3(), ground, normal));
        QVERIFY(!r.groundPoint(SVector3(), ground, normal));
        const QString cannot = QStringLiteral("Cannot open CARTESIAN-FILENAME: %1").arg(missing);
        QCOMPARE(terrainLogSince(mark), QStringList{cannot});
        r.setAttribute(keyText(3, missing, texturePath(), 5));
        QVERIFY(!r.groundPoint(SVector3(), ground, normal));
        QCOMPARE(terrainLogSince(mark), (QStringList{cannot, cannot}));
    }

    void canvasBox()
    {
        // A DEM at 40 N on a canvas at 34 N.
        DemSpec spec;
        spec.south = 40 * 3600.0;
        const QString path = write(QStringLiteral("far.dem"), demBytes(spec));
        latLonScenario(34, -120, 34.1, -119.9);
        STerrainResource r(0, 0, keyText(0, path, texturePath()));
        SVector3 ground, normal;
        QVERIFY(!r.groundPoint(SVector3(), ground, normal));
        QCOMPARE(m_boxes->boxes().size(), 1);
        const KelioTest::ShownBox box = m_boxes->boxes().first();
        QCOMPARE(box.title, QStringLiteral("Kelio"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, QStringLiteral("Terrain is outside the canvas dimension. Please change Canvas bounding box "
                                          "to: SW (40, -120) NE (40.001666666666665, -119.99833333333333)"));
        QCOMPARE(box.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Ok, QMessageBox::Cancel}));
        QVERIFY(!r.isValid() && !r.loaded());
        QCOMPARE(r.terrainRect(), QRectF(-120, 40, 6 / 3600.0, 6 / 3600.0));
        // Said once for this canvas; a canvas over the file loads it.
        QVERIFY(!r.groundPoint(SVector3(), ground, normal));
        QCOMPARE(m_boxes->boxes().size(), 1);
        latLonScenario(39.999, -120.001, 40.01, -119.99);
        QVERIFY(r.groundPoint(SVector3(), ground, normal) || r.loaded());
        QVERIFY(r.isValid() && r.loaded());
        QCOMPARE(m_boxes->boxes().size(), 1);
    }

    // No box runs inside a paint: it shows once the draw has returned.
    void boxWaitsForThePaint()
    {
        GLScope gl;
        QVERIFY(gl.start());
        DemSpec spec;
        spec.south = 40 * 3600.0;
        const QString path = write(QStringLiteral("far-paint.dem"), demBytes(spec));
        latLonScenario(34, -120, 34.1, -119.9);
        STerrainResource r(0, 0, keyText(0, path, texturePath()));
        r.draw(0, 0);
        QCOMPARE(m_boxes->boxes().size(), 0);
        QTRY_COMPARE(m_boxes->boxes().size(), 1);
        r.draw(0, 0);
        QTest::qWait(20);
        QCOMPARE(m_boxes->boxes().size(), 1);
    }

    void settingsChange()
    {
        const QString path =
            write(QStringLiteral("settings.grid"), cartesianBytes(31, 31, [](int i, int k) { return i * k; }));
        const QString texture = texturePath(QStringLiteral("settings.bmp"));
        // Before any draw only the settings change; the first build uses them.
        {
            STerrainResource r(0, 0, keyText(3, path, texture, 3));
            r.setAttribute(keyText(3, path, texture, 10));
            QVERIFY(r.attributeSet() && !r.loaded() && !r.mesh());
            QCOMPARE(r.granularity(), 10);
            SVector3 ground, normal;
            QVERIFY(r.groundPoint(SVector3(), ground, normal));
            QCOMPARE(r.mesh()->step(), 10);
            // Settings that name their texture: the painted one is not written.
            QVERIFY(!QFileInfo::exists(texture));
        }
        // A built terrain rebuilds at once.
        STerrainResource r(0, 0, keyText(3, path, texture, 3));
        SVector3 ground, normal;
        QVERIFY(r.groundPoint(SVector3(), ground, normal));
        QCOMPARE(r.mesh()->step(), 3);
        // Positions 0, 3, ..., 24 and the last sample, 30, each way.
        QCOMPARE(r.mesh()->vertexCount(), 10 * 10);
        QVERIFY(QFile::remove(texture));
        r.setAttribute(keyText(3, path, texture, 5));
        QVERIFY(r.built());
        QCOMPARE(r.mesh()->step(), 5);
        QCOMPARE(r.mesh()->vertexCount(), 6 * 6);
        QVERIFY(!QFileInfo::exists(texture));
        // The ground follows the drawn surface before and after.
        QVERIFY(r.groundPoint(SVector3(0, 0, 0), ground, normal));
    }

    // The flat views show the painted texture on the terrain's rectangle,
    // the 3D view the mesh.
    void draws()
    {
        GLScope gl;
        QVERIFY(gl.start(64, 1000));
        // A lake (all at sea level) 3 x 3 units around the origin.
        const QString lake = write(QStringLiteral("lake.grid"), cartesianBytes(3, 3, [](int, int) { return -5; }));
        STerrainResource flat(0, 0, keyText(3, lake, texturePath(QStringLiteral("lake.bmp"))));
        flat.draw(0, 0);
        QVERIFY(flat.loaded());
        const QColor water = gl.at(0.0, 0.0);
        QVERIFY2(water.blue() > water.red() + 20, qPrintable(water.name()));
        // Outside the rectangle (x < -1) nothing was drawn.
        gl.clear();
        glMatrixMode(GL_MODELVIEW);
        glTranslated(1.5, 0, 0);
        flat.draw(0, 0);
        glLoadIdentity();
        QCOMPARE(gl.at(-0.9, 0.0), QColor(Qt::black));
        QVERIFY(gl.at(0.9, 0.0) != QColor(Qt::black));

        // The mesh of a hill seen from above.
        gl.clear();
        const QString hill =
            write(QStringLiteral("hill.grid"), cartesianBytes(31, 31, [](int, int) { return 100; }));
        STerrainResource mesh(0, 0, keyText(3, hill, texturePath(QStringLiteral("hill.bmp"))));
        glScaled(1 / 30.0, 1 / 30.0, 1 / 30.0);
        mesh.draw(3, 0);
        glLoadIdentity();
        QVERIFY(mesh.octreeBuilt());
        QVERIFY(gl.at(0.0, 0.0) != QColor(Qt::black));
        QCOMPARE(gl.at(0.9, 0.9), QColor(Qt::black));
    }
};

QTEST_MAIN(TestTerrainResource)
#include "tst_terrainresource.moc"
