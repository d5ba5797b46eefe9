// Each shipped terrain sample opened as a user opens it, then checked on
// the pixels of the real views: the flat view shows water, low and high
// ground where the file puts them, the 3D view shows the mesh, and the
// ground nodes stand on the file's elevations.
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Sample
{
    QString config;
    // The file's height in metres at sample (i, k): i west to east, k south
    // to north, as tools/make_terrain_samples.py writes them.
    std::function<int(int, int)> height;
    // Scenario coordinates of sample (i, k).
    std::function<QPointF(int, int)> at;
    QPoint water, low, high; // samples, water (-1, -1) when the sample has none
};

int hillHeight(int i, int k)
{
    const double hill = 400.0 * std::exp(-((i - 70) * (i - 70) + (k - 50) * (k - 50)) / 800.0);
    return int(20 + 2 * i + k + hill);
}

int cartesianHeight(int i, int k)
{
    const double hill = 600.0 * std::exp(-((i - 70) * (i - 70) + (k - 50) * (k - 50)) / 300.0);
    return int(4 * i + 3 * k - 120 + hill);
}

Sample sampleNamed(const QString &config)
{
    if (config == QLatin1String("terrain-cartesian.config"))
        return {config, cartesianHeight, [](int i, int k) { return QPointF(i, k); }, {4, 4}, {25, 90}, {70, 50}};
    // Latitude first, as the scenario's coordinates are.
    return {config, hillHeight,
            [](int i, int k) { return QPointF(34 + k * 3 / 3600.0, -120 + i * 3 / 3600.0); },
            {-1, -1}, {4, 4}, {70, 50}};
}

bool waterColour(QRgb c)
{
    return qBlue(c) > qRed(c) + 30;
}

int colourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

class TestTerrainViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_work;
    SVisualizerApp *m_app = nullptr;
    QStringList m_dialogAnswers;

    static QImage grab(S3DVisualizerScenario *scenario, int layout, SBaseView **view)
    {
        auto *split = qobject_cast<SSplitViewWidget *>(scenario->rootHierarchy()->splitView());
        if (!split)
            return {};
        split->changeView(layout);
        SBaseView *shown = split->currentView();
        *view = shown;
        if (!shown || !QTest::qWaitForWindowExposed(shown))
            return {};
        return shown->grabFramebuffer();
    }

    static QPoint pixelOf(SBaseView *view, const QImage &image, const SVector3 &p)
    {
        const SVector3 w = view->worldToScreen(p.x, p.y, p.z);
        return QPoint(qRound(w.x), image.height() - 1 - qRound(w.y));
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<KelioTest::TemporaryHome>();
        qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
        m_boxes = std::make_unique<KelioTest::BoxRecorder>();
        KelioTest::startVisualizer();
        m_app = SVisualizerApp::existingInstance();
        QVERIFY(m_app);
        SVisualizerApp::setFileDialogRunner([this](bool, const QString &, const QString &, const QString &) {
            return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst();
        });
        // A copy, so that nothing the program writes lands in the installation.
        const QDir from(KelioTest::stageDir() + QStringLiteral("/scenarios/terrain"));
        QVERIFY(from.exists());
        for (const QString &name : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(name), m_work.filePath(name)));
    }

    void cleanupTestCase()
    {
        SVisualizerApp::setFileDialogRunner({});
        KelioTest::closeAll();
        m_boxes.reset();
    }

    void sampleShowsItsTerrain_data()
    {
        QTest::addColumn<QString>("config");
        QTest::newRow("DEM") << QStringLiteral("terrain-dem.config");
        QTest::newRow("DTED") << QStringLiteral("terrain-dted.config");
        QTest::newRow("Cartesian") << QStringLiteral("terrain-cartesian.config");
    }

    void sampleShowsItsTerrain()
    {
        QFETCH(QString, config);
        const Sample sample = sampleNamed(config);
        const QString path = m_work.filePath(config);
        m_boxes->clear();
        const qsizetype logMark = m_app->gui()->errorLogMessages().size();
        m_dialogAnswers = {path};
        m_app->slotOpenScenarioFile();
        S3DVisualizerScenario *scenario = m_app->currentScenario();
        QVERIFY(scenario);
        QCOMPARE(QFileInfo(scenario->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(scenario->configGlobal()->terrainFiles().size(), qsizetype(1));
        S3DScene *scene = scenario->rootHierarchy()->scene();
        QVERIFY(scene);

        // The flat view: the painted texture over the terrain's rectangle.
        SBaseView *view = nullptr;
        QImage flat = grab(scenario, 0, &view);
        QVERIFY(!flat.isNull());
        auto pixelAt = [&](const QImage &image, SBaseView *v, QPoint s) {
            const QPointF p = sample.at(s.x(), s.y());
            const SVector3 scenePoint = scenario->toSceneCoordinates(p.x(), p.y(), 0);
            const QPoint px = pixelOf(v, image, scenePoint);
            return image.valid(px) ? image.pixel(px) : QRgb(0);
        };
        const QRgb low = pixelAt(flat, view, sample.low);
        const QRgb high = pixelAt(flat, view, sample.high);
        QVERIFY2(!waterColour(low), qPrintable(QColor(low).name()));
        QVERIFY2(!waterColour(high), qPrintable(QColor(high).name()));
        QVERIFY2(colourDistance(low, high) > 40, qPrintable(QColor(low).name() + u' ' + QColor(high).name()));
        if (sample.water.x() >= 0) {
            const QRgb water = pixelAt(flat, view, sample.water);
            QVERIFY2(waterColour(water), qPrintable(QColor(water).name()));
        }
        // No box and no terrain message on the way.
        QCOMPARE(m_boxes->boxes().size(), 0);
        const QStringList said = m_app->gui()->errorLogMessages().mid(logMark);
        for (const QString &line : said)
            QVERIFY2(!line.contains(QLatin1String("Terrain")) && !line.contains(QLatin1String("FILENAME")),
                     qPrintable(line));

        // The 3D view draws the mesh: hiding the terrain changes the hill.
        SBaseView *perspective = nullptr;
        const QImage shown = grab(scenario, 3, &perspective);
        QVERIFY(!shown.isNull());
        const QList<S3DResource *> terrains = S3DResourceManager::instance()->resourcesOfKind(2);
        QCOMPARE(terrains.size(), qsizetype(1));
        auto *terrain = qobject_cast<STerrainResource *>(terrains.first());
        QVERIFY(terrain);
        QVERIFY(terrain->built() && terrain->octreeBuilt());
        S3DObject *terrainObject = nullptr;
        for (int i = 0; i < scene->objectCount(); ++i)
            if (scene->objectAt(i)->resourceKind() == 2)
                terrainObject = scene->objectAt(i);
        QVERIFY(terrainObject);
        terrainObject->setVisible(false);
        const QImage hidden = grab(scenario, 3, &perspective);
        terrainObject->setVisible(true);
        int changed = 0;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                changed += colourDistance(shown.pixel(x, y), hidden.pixel(x, y)) > 30;
        QVERIFY2(changed > (shown.width() / 4) * (shown.height() / 4) / 20, qPrintable(QString::number(changed)));

        // Ground nodes: DEM and DTED nodes take the file's metres on load;
        // every node's display stands on the drawn surface.
        for (SNode3D *node : scenario->nodes()) {
            const SVector3 display = node->storedDisplayPosition();
            SVector3 ground, normal;
            QVERIFY(terrain->groundPoint(display, ground, normal));
            QVERIFY2(std::fabs(display.z - ground.z) < 1e-6,
                     qPrintable(QStringLiteral("node %1: %2 vs %3").arg(node->id()).arg(display.z).arg(ground.z)));
        }
        if (config != QLatin1String("terrain-cartesian.config")) {
            const struct
            {
                int node, i, k;
            } nodes[] = {{1, 10, 10}, {2, 70, 50}, {3, 120, 120}, {4, 0, 0}, {5, 33, 97}};
            for (const auto &n : nodes) {
                SNode3D *node = nullptr;
                for (SNode3D *candidate : scenario->nodes())
                    if (candidate->id() == n.node)
                        node = candidate;
                QVERIFY(node);
                QCOMPARE(node->absolutePosition().z, double(sample.height(n.i, n.k)));
            }
        }
        m_app->slotCloseCurrentFile();
    }
};

QTEST_MAIN(TestTerrainViews)
#include "tst_terrainviews.moc"
