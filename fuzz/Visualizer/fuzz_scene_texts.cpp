// Texts that reach a scene from simulator records and settings: the
// event-removal texts, the environment texts, the terrain attributes and
// the ground query, the terrain resource's key text and its settings text,
// and the urban terrain's key text. Malformed text matches nothing and
// changes nothing.
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Terrain/SUrbanTerrainResource.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
S3DScene *fuzzSceneTextsScene()
{
    static S3DScene *scene = nullptr;
    if (scene)
        return scene;
    static int argc = 1;
    static char name[] = "fuzz_scene_texts";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(scenario);
    auto *a = new SNode3D(1, scenario->rootHierarchy());
    auto *b = new SNode3D(2, scenario->rootHierarchy());
    scenario->addNode(a);
    scenario->addNode(b);
    scene = new S3DScene(scenario->rootHierarchy());
    return scene;
}

void fuzzSceneTextsFill(S3DScene *scene)
{
    S3DVisualizerScenario *scenario = scene->scenario();
    auto *a = qobject_cast<SAbstractPoint *>(scenario->getNodeById(1));
    auto *b = qobject_cast<SAbstractPoint *>(scenario->getNodeById(2));
    while (scene->objectCount() > 0)
        scene->removeObjectAt(0);
    scene->appendObject(
        new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 4, a, b, 2, 5, 0xFFFF, 1, SComponentKind::WiredLink));
    auto *terrain = new SEnvironmentObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 2,
                                           QStringLiteral("0\t3\tt.dem"));
    scene->appendObject(terrain);
    auto *broadcast = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 1, QString(), 23);
    broadcast->setComponent(a);
    scene->appendObject(broadcast);
    scene->createGridObject();
}

// The terrain's key text and a settings text: neither reads a file nor
// needs GL before the first draw. Settings change fields 3 to 10 alone,
// read as the key text reads them; the terrain stays unloaded.
void fuzzSceneTextsTerrain(const QString &key, const QString &settings)
{
    STerrainResource terrain(0, 0, key);
    if (terrain.kind() != 2 || terrain.text() != key || terrain.loaded() || terrain.built()
        || terrain.attributeSet() || terrain.terrainRect() != QRectF() || terrain.canvasSnapshot() != QRectF(0, 0, 1, 1))
        std::abort();
    const int index = terrain.terrainIndex();
    const int dataType = terrain.dataType();
    const QString files = terrain.terrainFiles();
    terrain.setAttribute(settings);
    const STerrainResource fresh(0, 0, settings);
    if (!terrain.attributeSet() || terrain.loaded() || terrain.built() || terrain.text() != settings)
        std::abort();
    if (terrain.terrainIndex() != index || terrain.dataType() != dataType || terrain.terrainFiles() != files)
        std::abort();
    if (terrain.granularity() != fresh.granularity() || terrain.textureFile() != fresh.textureFile()
        || terrain.fogEnabled() != fresh.fogEnabled() || terrain.fogDepth() != fresh.fogDepth()
        || terrain.snowEnabled() != fresh.snowEnabled() || terrain.snowDepth() != fresh.snowDepth()
        || terrain.detailTexture() != fresh.detailTexture())
        std::abort();
    const double angle = terrain.textureAngle();
    if (!(angle == fresh.textureAngle() || (std::isnan(angle) && std::isnan(fresh.textureAngle()))))
        std::abort();
}

// An urban terrain key text: the input's source and shapefile options
// behind an optional file, which may be missing without a word (a box would
// wait for an answer). Whatever the options, the load fails quietly or
// yields an urban terrain; the altitude multiplier read from the input
// stays within its bounds.
void fuzzSceneTextsUrban(const QString &text)
{
    QStringList fields = text.split(QLatin1Char('\t'));
    const QString prefix = fields.first().left(2).trimmed().isEmpty() ? fields.first().left(2) : QString();
    fields[0] = prefix + QStringLiteral("[Optional]");
    {
        SUrbanTerrainResource urban(0, 0, fields.join(QLatin1Char('\t')));
        if (urban.isValid() ? urban.kind() != 16
                            : (urban.terrainData || !urban.treePositions.empty() || urban.displayListBase != 0))
            std::abort();
    }
    qputenv("VRK_ALTITUDE_MULTIPLIER", fields.value(1).toUtf8());
    const double m = SUrbanTerrainResource::altitudeMultiplier();
    if (!(m == 0.1 || (m > 0.00001 && m <= 1000)))
        std::abort();
    qunsetenv("VRK_ALTITUDE_MULTIPLIER");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    S3DScene *scene = fuzzSceneTextsScene();
    fuzzSceneTextsFill(scene);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool wellFormed = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 4;
    scene->updateEnvironment(0, text, false);
    scene->updateEnvironment(8, text, false);
    scene->removeEventObjects(0, text);
    scene->removeEventObjects(1, text);
    scene->updateTerrainObjects(2, text, text);
    S3DResourceManager::instance()->queryResources(2, text);
    S3DResourceManager::instance()->queryResources(6, text);
    S3DResourceManager::instance()->queryResources(7, text);
    if (!wellFormed && scene->objectCount() < 3)
        std::abort();
    // A key text and a settings text: the input as both, and its halves
    // around the first line end.
    fuzzSceneTextsTerrain(text, text);
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    if (cut >= 0)
        fuzzSceneTextsTerrain(text.left(cut), text.mid(cut + 1));
    fuzzSceneTextsUrban(text);
    // Link attributes: a refused text leaves the line as it was.
    auto *link = qobject_cast<SLinkObject *>(scene->objectAt(0));
    if (link && !link->setAttribute(text)
        && (link->width() != 2 || link->stippleFactor() != 5 || link->stipplePattern() != 0xFFFF))
        std::abort();
    return 0;
}
