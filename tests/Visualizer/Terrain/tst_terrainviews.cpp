// Each shipped terrain sample opened as a user opens it, then checked on
// the pixels of the real views: the flat view shows water, low and high
// ground where the file puts them, the 3D view shows the mesh, and the
// ground nodes are placed on the file's elevations and drawn on the mesh.
#include "support/TestSupport.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ScenarioIO/SFileIOHandler.h"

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

#include "Manager/BorvaleManagerApp.h"

#include <QDir>
#include <QSettings>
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
        return {config, cartesianHeight, [](int i, int k) { return QPointF(i, k); }, {4, 4}, {25, 90}, {70, 40}};
    // Latitude first, as the scenario's coordinates are.
    return {config, hillHeight,
            [](int i, int k) { return QPointF(34 + k * 3 / 3600.0, -120 + i * 3 / 3600.0); },
            {-1, -1}, {20, 4}, {70, 30}};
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
        // The heights as the files hold them: the DTED correction would
        // lift the sample's low ground.
        QSettings preferences(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("terrain/enable_terrain_correction"), false);
        preferences.sync();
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
        S3DVisualizerScenario *scenario = KelioTest::openedScenario(path);
        QStringList boxTexts;
        for (const KelioTest::ShownBox &box : m_boxes->boxes())
            boxTexts << box.text;
        QVERIFY2(scenario, qPrintable(boxTexts.join(u'\n') + u'\n'
                                      + m_app->gui()->errorLogMessages().mid(logMark).join(u'\n')));
        QCOMPARE(QFileInfo(scenario->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(scenario->configGlobal()->terrainFiles().size(), qsizetype(1));
        S3DScene *scene = scenario->rootHierarchy()->scene();
        QVERIFY(scene);

        // The flat view: the painted texture over the terrain's rectangle.
        SBaseView *view = nullptr;
        QImage flat = grab(scenario, 0, &view);
        QVERIFY(!flat.isNull());
        if (!qEnvironmentVariableIsEmpty("KELIO_TERRAIN_SHOTS"))
            flat.save(qEnvironmentVariable("KELIO_TERRAIN_SHOTS") + u'/' + config + QStringLiteral(".png"));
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
        // The samples stay open side by side, each scene with its terrain.
        S3DObject *terrainObject = nullptr;
        for (int i = 0; i < scene->objectCount(); ++i)
            if (scene->objectAt(i)->resourceKind() == 2)
                terrainObject = scene->objectAt(i);
        QVERIFY(terrainObject);
        auto *terrain =
            qobject_cast<STerrainResource *>(S3DResourceManager::instance()->resource(terrainObject->resourceId()));
        QVERIFY(terrain);
        QVERIFY(terrain->built() && terrain->octreeBuilt());
        terrainObject->setVisible(false);
        const QImage hidden = grab(scenario, 3, &perspective);
        terrainObject->setVisible(true);
        int changed = 0;
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                changed += colourDistance(shown.pixel(x, y), hidden.pixel(x, y)) > 30;
        QVERIFY2(changed > (shown.width() / 4) * (shown.height() / 4) / 20, qPrintable(QString::number(changed)));

        // Every ground node's display stands on the drawn surface.
        for (SNode3D *node : scenario->nodes()) {
            const SVector3 display = node->storedDisplayPosition();
            SVector3 ground, normal;
            QVERIFY(terrain->groundPoint(display, ground, normal));
            QVERIFY2(std::fabs(display.z - ground.z) < 1e-6,
                     qPrintable(QStringLiteral("node %1: %2 vs %3").arg(node->id()).arg(display.z).arg(ground.z)));
        }
        if (config != QLatin1String("terrain-cartesian.config")) {
            // The placement the load made: each node on its sample's metres.
            const struct
            {
                int node, i, k;
            } nodes[] = {{1, 10, 10}, {2, 70, 50}, {3, 120, 120}, {4, 0, 0}, {5, 33, 97}};
            SFileIOHandler *io = SFileIOHandler::instance();
            for (const auto &n : nodes) {
                const NodePlacementRecord *record = nullptr;
                for (int i = 0; i < io->placementRecordCount(); ++i)
                    if (io->placementRecords()[i].nodeId == n.node)
                        record = &io->placementRecords()[i];
                QVERIFY2(record, qPrintable(QString::number(n.node)));
                QCOMPARE(record->mobility.current.position.common.c3, double(sample.height(n.i, n.k)));
            }
        }
    }
};

QTEST_MAIN(TestTerrainViews)
#include "tst_terrainviews.moc"
