// Each shipped urban sample opened as a user opens it, then checked on the
// pixels of the real views: the flat view shows the untextured roofs and the
// street surface where the town puts them, the 3D view shows the town with
// its walls textured, every building stands on the DEM's ground, and a
// feature file that cannot be found is reported unless it is optional.
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/SUrbanTerrainResource.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The town of tools/make_urban_samples.py, in metres east and north of its
// south-west corner; the geographic samples put that corner at (34.004,
// -119.996), near the south-west corner of their 0.1 degree square.
constexpr double urbanTownSide = 400.0;
constexpr double urbanEarthRadius = 6375000.0;
constexpr double urbanDegree = 3.14159265358979323846 / 180.0;

// (latitude, longitude) of the town's corner.
QPointF urbanTownOrigin()
{
    return {34.004, -119.996};
}

// Scenario coordinates of town point (x, y): metres in the Cartesian
// sample, (latitude, longitude) in the geographic ones.
QPointF urbanScenarioPoint(bool geographic, double x, double y)
{
    if (!geographic)
        return {x, y};
    const QPointF origin = urbanTownOrigin();
    const double lat = (y / urbanEarthRadius) / urbanDegree + origin.x();
    const double lon = (x / (urbanEarthRadius * std::cos(lat * urbanDegree))) / urbanDegree + origin.y();
    return {lat, lon};
}

int urbanColourDistance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Untextured and unlit: red, green and blue about equal.
bool urbanNeutral(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) <= 12 && qAbs(qGreen(c) - qBlue(c)) <= 12;
}

QString urbanColourName(QRgb c)
{
    return QColor(c).name();
}

} // namespace

class TestUrbanViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_work;
    SVisualizerApp *m_app = nullptr;
    QStringList m_dialogAnswers;

    // The view of the layout, drawn twice: the first draw of an urban
    // terrain only compiles its lists.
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
        shown->grabFramebuffer();
        return shown->grabFramebuffer();
    }

    // The current view drawn twice, with whatever zoom it has.
    static QImage regrab(SBaseView *view)
    {
        view->grabFramebuffer();
        return view->grabFramebuffer();
    }

    static QList<S3DObject *> urbanObjects(S3DScene *scene)
    {
        QList<S3DObject *> found;
        for (int i = 0; i < scene->objectCount(); ++i)
            if (scene->objectAt(i)->resourceKind() == 16)
                found << scene->objectAt(i);
        return found;
    }

    static void setVisible(const QList<S3DObject *> &objects, bool on)
    {
        for (S3DObject *o : objects)
            o->setVisible(on);
    }

    S3DVisualizerScenario *open(const QString &config)
    {
        const qsizetype logMark = m_app->gui()->errorLogMessages().size();
        m_dialogAnswers = {m_work.filePath(config)};
        m_app->slotOpenScenarioFile();
        S3DVisualizerScenario *scenario = KelioTest::openedScenario(m_work.filePath(config));
        if (!scenario || QFileInfo(scenario->fileName()).canonicalFilePath()
                             != QFileInfo(m_work.filePath(config)).canonicalFilePath()) {
            QStringList said;
            for (const KelioTest::ShownBox &box : m_boxes->boxes())
                said << box.text;
            said << m_app->gui()->errorLogMessages().mid(logMark);
            qWarning("%s", qPrintable(said.join(u'\n')));
            return nullptr;
        }
        return scenario;
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const KelioTest::ShownBox &box : m_boxes->boxes())
            texts << box.text;
        return texts;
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
        // A copy: the shapefile sample writes its converted features beside
        // the shapefiles, which must not land in the installation.
        const QDir from(KelioTest::stageDir() + QStringLiteral("/scenarios/urban"));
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

    void sampleShowsItsTown_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("geographic");
        QTest::addColumn<bool>("streets");
        QTest::newRow("geodetic file on a DEM") << QStringLiteral("urban-xml.config") << true << true;
        QTest::newRow("local metres, Cartesian") << QStringLiteral("urban-cartesian.config") << false << true;
        QTest::newRow("file list on a DEM") << QStringLiteral("urban-filelist.config") << true << true;
        // The converter makes buildings and foliage only.
        QTest::newRow("shapefiles on a DEM") << QStringLiteral("urban-shapefile.config") << true << false;
    }

    void sampleShowsItsTown()
    {
        QFETCH(QString, config);
        QFETCH(bool, geographic);
        QFETCH(bool, streets);
        m_boxes->clear();
        const qsizetype logMark = m_app->gui()->errorLogMessages().size();
        S3DVisualizerScenario *scenario = open(config);
        QVERIFY(scenario);
        S3DScene *scene = scenario->rootHierarchy()->scene();
        QVERIFY(scene);
        const QList<S3DObject *> urban = urbanObjects(scene);
        QVERIFY(!urban.isEmpty());

        // The flat view: roofs untextured grey, streets the detail texture,
        // each over ground that shows where the town is hidden.
        SBaseView *view = nullptr;
        QVERIFY(!grab(scenario, 0, &view).isNull());
        // Zoomed onto the town, as a user's area zoom does: on the DEM the
        // town is a small part of the ground.
        {
            const QPointF a = urbanScenarioPoint(geographic, -20, -20);
            const QPointF b = urbanScenarioPoint(geographic, urbanTownSide + 20, urbanTownSide + 20);
            const SVector3 p = scenario->toSceneCoordinates(a.x(), a.y(), 0);
            const SVector3 q = scenario->toSceneCoordinates(b.x(), b.y(), 0);
            view->fitToSceneBounds(SVector3(qMin(p.x, q.x), qMin(p.y, q.y), qMin(p.z, q.z)),
                                   SVector3(qMax(p.x, q.x), qMax(p.y, q.y), qMax(p.z, q.z)));
        }
        const QImage shown = regrab(view);
        QVERIFY(!shown.isNull());
        if (!qEnvironmentVariableIsEmpty("KELIO_TERRAIN_SHOTS"))
            shown.save(qEnvironmentVariable("KELIO_TERRAIN_SHOTS") + u'/' + config + QStringLiteral(".png"));
        setVisible(urban, false);
        const QImage hidden = regrab(view);
        setVisible(urban, true);
        auto pixelAt = [&](const QImage &image, double x, double y) {
            const QPointF p = urbanScenarioPoint(geographic, x, y);
            const SVector3 scenePoint = scenario->toSceneCoordinates(p.x(), p.y(), 0);
            const SVector3 w = view->worldToScreen(scenePoint.x, scenePoint.y, scenePoint.z);
            const QPoint px(qRound(w.x), image.height() - 1 - qRound(w.y));
            return image.valid(px) ? image.pixel(px) : QRgb(0);
        };
        // The tower, the depot and the library: three roofs of 45, 25 and
        // 14 metres in three quarters of the town.
        const struct
        {
            double x, y;
        } roofs[] = {{345, 340}, {260, 65}, {145, 145}};
        for (const auto &r : roofs) {
            const QRgb roof = pixelAt(shown, r.x, r.y);
            const QString where = QStringLiteral("roof at %1 %2: %3 over %4")
                                      .arg(r.x)
                                      .arg(r.y)
                                      .arg(urbanColourName(roof), urbanColourName(pixelAt(hidden, r.x, r.y)));
            QVERIFY2(urbanNeutral(roof) && qRed(roof) >= 160 && qRed(roof) <= 200, qPrintable(where));
            QVERIFY2(urbanColourDistance(roof, pixelAt(hidden, r.x, r.y)) > 30, qPrintable(where));
        }
        if (streets) {
            // Main Street between the park's gate and the junction, and
            // North Avenue: on their centre lines.
            const struct
            {
                double x, y;
            } onStreets[] = {{150, 200}, {200, 300}};
            for (const auto &s : onStreets) {
                const QRgb street = pixelAt(shown, s.x, s.y);
                const QString where = QStringLiteral("street at %1 %2: %3 over %4")
                                          .arg(s.x)
                                          .arg(s.y)
                                          .arg(urbanColourName(street), urbanColourName(pixelAt(hidden, s.x, s.y)));
                QVERIFY2(urbanNeutral(street) && qRed(street) >= 60 && qRed(street) <= 175, qPrintable(where));
                QVERIFY2(urbanColourDistance(street, pixelAt(hidden, s.x, s.y)) > 30, qPrintable(where));
            }
        }

        // The 3D view: lit roofs and streets (grey) and textured walls (the
        // facades' brick, sandstone and blue-grey, never green, which only
        // trees and ground bring) where the hidden town leaves ground.
        // The camera looks down on the town from the south, as a user
        // flies it there.
        SBaseView *perspective = nullptr;
        QVERIFY(!grab(scenario, 3, &perspective).isNull());
        {
            const QPointF a = urbanScenarioPoint(geographic, 0, 0);
            const QPointF b = urbanScenarioPoint(geographic, urbanTownSide, urbanTownSide);
            const SVector3 p = scenario->toSceneCoordinates(a.x(), a.y(), 0);
            const SVector3 q = scenario->toSceneCoordinates(b.x(), b.y(), 0);
            const SVector3 centre((p.x + q.x) / 2, (p.y + q.y) / 2, 0);
            const double d = std::hypot(q.x - p.x, q.y - p.y);
            scene->camera().set(SVector3(centre.x, centre.y - 0.8 * d, 0.6 * d), centre, SVector3(0, 0, 1));
        }
        const QImage town = regrab(perspective);
        QVERIFY(!town.isNull());
        if (!qEnvironmentVariableIsEmpty("KELIO_TERRAIN_SHOTS"))
            town.save(qEnvironmentVariable("KELIO_TERRAIN_SHOTS") + u'/' + config + QStringLiteral("-3d.png"));
        setVisible(urban, false);
        const QImage ground = regrab(perspective);
        setVisible(urban, true);
        if (!qEnvironmentVariableIsEmpty("KELIO_TERRAIN_SHOTS"))
            ground.save(qEnvironmentVariable("KELIO_TERRAIN_SHOTS") + u'/' + config + QStringLiteral("-3d-hidden.png"));
        if (geographic) {
            // The DEM lies under the whole view: the features' ground
            // queries while the town was made must not leave the terrain
            // with lists compiled where they come out empty.
            int lit = 0, sampled = 0;
            for (int y = 0; y < ground.height(); y += 4) {
                for (int x = 0; x < ground.width(); x += 4, ++sampled) {
                    const QRgb c = ground.pixel(x, y);
                    if (qMax(qRed(c), qMax(qGreen(c), qBlue(c))) > 30)
                        ++lit;
                }
            }
            QVERIFY2(lit > sampled / 2, qPrintable(QStringLiteral("ground in %1 of %2").arg(lit).arg(sampled)));
        }
        int changed = 0, grey = 0, walls = 0;
        for (int y = 0; y < town.height(); y += 2) {
            for (int x = 0; x < town.width(); x += 2) {
                const QRgb c = town.pixel(x, y);
                if (urbanColourDistance(c, ground.pixel(x, y)) <= 30)
                    continue;
                ++changed;
                if (urbanNeutral(c) && qRed(c) > 40)
                    ++grey;
                else if (qGreen(c) < qMax(qRed(c), qBlue(c)) - 10)
                    ++walls;
            }
        }
        const QString counts = QStringLiteral("changed %1, grey %2, walls %3").arg(changed).arg(grey).arg(walls);
        QVERIFY2(changed > 200, qPrintable(counts));
        QVERIFY2(grey > 20, qPrintable(counts));
        QVERIFY2(walls > 20, qPrintable(counts));

        // Quietly: no box, and the reader, the converter and the boundary
        // check had nothing to say about the shipped files.
        QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(boxTexts().join(u'\n')));
        static const char *const topics[] = {"terrain", "intersection", "segment", "shptoxml", "esri_shp",
                                             "parse error", "undefined", "coord:", "cannot open"};
        for (const QString &line : m_app->gui()->errorLogMessages().mid(logMark))
            for (const char *topic : topics)
                QVERIFY2(!line.contains(QLatin1String(topic), Qt::CaseInsensitive), qPrintable(line));
        // Every building stands on the DEM: its lowest corner is where the
        // ground under it is.
        int grounded = 0;
        for (S3DObject *o : urban) {
            S3DResource *resource = S3DResourceManager::instance()->resource(o->resourceId());
            QVERIFY(resource);
            QCOMPARE(resource->kind(), 16);
            QVERIFY(resource->isValid());
            auto *town = qobject_cast<SUrbanTerrainResource *>(resource);
            QVERIFY(town && town->terrainData && town->terrainData->featureSet);
            if (!geographic)
                continue;
            for (const TerrainFeatureObject &building : town->terrainData->featureSet->buildings) {
                SVector3 base(0, 0, std::numeric_limits<double>::max());
                for (const TerrainFeatureFace &face : building.faces)
                    for (const Coordinates &v : face.vertices)
                        if (v.common.c3 < base.z)
                            base = SVector3(v.common.c1, v.common.c2, v.common.c3);
                SVector3 ground, normal;
                QVERIFY2(S3DResourceManager::instance()->groundPoint(base, ground, normal),
                         building.id.constData());
                QVERIFY2(std::fabs(base.z - ground.z) < 1e-6 && ground.z > 0,
                         qPrintable(QStringLiteral("%1: %2 on %3").arg(building.id).arg(base.z).arg(ground.z)));
                ++grounded;
            }
        }
        QVERIFY(!geographic || grounded >= 9);
    }

    // A feature file set in the scenario's properties that is not there:
    // the reader names it in the log and the view says it cannot use it;
    // "[Optional]" marks a file that may be absent, so nothing is said.
    void missingFeatureFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing") << QStringLiteral("no-such-town.xml") << true;
        QTest::newRow("optional") << QStringLiteral("[Optional]") << false;
        QTest::newRow("optional padded") << QStringLiteral("  [Optional] ") << false;
    }

    void missingFeatureFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, reported);
        // A scenario of its own for each row, beside the town's files.
        const QString config = QStringLiteral("missing-%1.config").arg(QTest::currentDataTag()).replace(u' ', u'-');
        QFile::remove(m_work.filePath(config));
        QVERIFY(QFile::copy(m_work.filePath(QStringLiteral("urban-cartesian.config")), m_work.filePath(config)));
        S3DVisualizerScenario *scenario = open(config);
        QVERIFY(scenario);
        S3DScene *scene = scenario->rootHierarchy()->scene();
        SBaseView *view = nullptr;
        QVERIFY(!grab(scenario, 3, &view).isNull());
        m_boxes->clear();
        const qsizetype logMark = m_app->gui()->errorLogMessages().size();
        const QString path = file.contains(u'[') ? file : m_work.filePath(file);

        scenario->configGlobal()->setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-FEATURES-FILENAME"), path, 0));
        QVERIFY(!urbanObjects(scene).isEmpty());
        QVERIFY(!grab(scenario, 3, &view).isNull());
        QCoreApplication::processEvents();

        auto logged = [&] {
            for (const QString &line : m_app->gui()->errorLogMessages().mid(logMark))
                if (line.contains(QStringLiteral("Terrain Feature file missing %1").arg(path)))
                    return true;
            return false;
        };
        auto boxShown = [&] {
            for (const KelioTest::ShownBox &box : m_boxes->boxes())
                if (box.text.contains(QLatin1String("Terrain file is not in a valid format")))
                    return true;
            return false;
        };
        if (reported) {
            QTRY_VERIFY2(logged(), qPrintable(m_app->gui()->errorLogMessages().mid(logMark).join(u'\n')));
            QTRY_VERIFY2(boxShown(), qPrintable(boxTexts().join(u'\n')));
        } else {
            // Given the time a report would take to show.
            QTest::qWait(200);
            QVERIFY2(!logged(), qPrintable(m_app->gui()->errorLogMessages().mid(logMark).join(u'\n')));
            QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(boxTexts().join(u'\n')));
            for (const QString &line : m_app->gui()->errorLogMessages().mid(logMark))
                QVERIFY2(!line.contains(QLatin1String("Terrain"), Qt::CaseInsensitive), qPrintable(line));
        }
        // Nothing of the missing file is drawn.
        for (S3DObject *o : urbanObjects(scene))
            if (S3DResource *resource = S3DResourceManager::instance()->resource(o->resourceId());
                resource && resource->text().startsWith(path))
                QVERIFY(!resource->isValid());
    }
};

QTEST_MAIN(TestUrbanViews)
#include "tst_urbanviews.moc"
