// The resource cache's answers to the ground and model direction queries,
// as ground alignment reads them: only exactly six finite numbers give a
// ground point, only three finite numbers first give a direction, and no
// NaN or infinity reaches a stored position or a model's orientation.
//
// Input: the ground answer, a newline, the direction answer.
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QApplication>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
// The two halves of the current input. The resource classes below hand them out as their answers,
// so both must be set before alignment is asked for.
QString g_groundAnswer;
QString g_direction;

// Gives the same answer for any position, so the result depends on the input text and not on where
// the device is moved.
class FuzzTerrain : public S3DResource
{
public:
    FuzzTerrain(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(2);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    QString groundAnswer(const SVector3 &) const override { return g_groundAnswer; }
};

// Answers any query with the direction text, whatever is asked.
class FuzzModel : public S3DResource
{
public:
    FuzzModel(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(7);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
    QString answerQuery(const QString &) const override { return g_direction; }
};

// Made once and kept for the whole process, so state changed by one input is still there for the
// next.
struct FuzzGround
{
    S3DVisualizerScenario *scenario = nullptr;
    SNode3D *device = nullptr;
    S3DModelObject *model = nullptr;
};

// Builds the scenario on the first call; a set scenario pointer marks it as done. The steps depend
// on each other: factories come before the cache look-ups, the scene before its objects, and the
// device's object before its model is fetched.
FuzzGround &fuzzGround()
{
    static FuzzGround ground;
    if (ground.scenario)
        return ground;
    static int argc = 1;
    static char name[] = "fuzz_ground_answers";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    // Registered ahead of the getResource calls below, so that kinds 2 and 7 are made as the
    // classes above.
    S3DResourceManager::registerKind(2, [](int s, int i, const QString &t) { return new FuzzTerrain(s, i, t); });
    S3DResourceManager::registerKind(7, [](int s, int i, const QString &t) { return new FuzzModel(s, i, t); });
    ground.scenario = new S3DVisualizerScenario;
    SVisualizerApp::instance()->addScenario(ground.scenario);
    SHierarchy *root = ground.scenario->rootHierarchy();
    root->createScene();
    S3DScene *scene = root->scene();
    ground.device = new SNode3D(1, root);
    ground.scenario->addNode(ground.device);
    ground.device->setVariable(
        new SModVariableEntry(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"), 0));
    scene->addDeviceObject(ground.device);
    // Taking the first entry needs a non-empty list, so this has to follow addDeviceObject.
    ground.model = scene->modelObjectsOf(1).first();
    S3DResourceManager *cache = S3DResourceManager::instance();
    // Ties the model to a kind 7 resource under its own text and serial, which is how a direction
    // query can reach the input's answer.
    ground.model->setResourceId(cache->getResource(7, ground.model->text(), scene->id(), int(ground.model->serial())));
    cache->getResource(2, QStringLiteral("fuzz terrain"), scene->id(), 0);
    SConfigGlobal *settings = ground.scenario->configGlobal();
    settings->addTerrainFile(QStringLiteral("fuzz.dem"));
    settings->settings()->coordinateSystem = 1;
    return ground;
}

bool finite(const SVector3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// How many leading pieces are finite numbers.
qsizetype finiteNumbers(const QStringList &pieces)
{
    qsizetype n = 0;
    for (const QString &piece : pieces) {
        bool ok = false;
        const double v = piece.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            break;
        ++n;
    }
    return n;
}
} // namespace

// Works out from the pieces what the two readers should accept, compares that with their results,
// then runs a real alignment and checks it against the same verdicts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzGround &ground = fuzzGround();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    g_groundAnswer = split < 0 ? text : text.left(split);
    g_direction = split < 0 ? QString() : text.mid(split + 1);

    // Empty pieces are skipped, so repeated blanks do not add to the count.
    const QStringList groundPieces = g_groundAnswer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList directionPieces = g_direction.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SVector3 point, normal, direction;
    const bool groundOk = S3DVisualizerScenario::readGroundAnswer(g_groundAnswer, point, normal);
    // Both tests are needed: "1 2 3 4 5 6 x" has six leading numbers but seven pieces, and must be
    // refused.
    if (groundOk != (groundPieces.size() == 6 && finiteNumbers(groundPieces) == 6))
        std::abort();
    if (groundOk && (!finite(point) || !finite(normal)))
        std::abort();
    const bool directionOk = S3DVisualizerScenario::readDirectionAnswer(g_direction, direction);
    // Trailing pieces are allowed here, so "0 0 1 x" must be accepted while "0 0" must not.
    if (directionOk != (finiteNumbers(directionPieces) >= 3))
        std::abort();
    if (directionOk && !finite(direction))
        std::abort();

    // The model outlives the input, so its orientation is reset to a known value that later checks
    // can compare with.
    const SVector3 before(7, 7, 7);
    ground.model->setOrientation(before);
    const SVector3 to(12.5, -3, 40);
    const SVector3 aligned = ground.scenario->alignToGround(to, ground.device);
    // Checked whatever the readers said, since finite but huge numbers such as 1e308 can still
    // overflow in later arithmetic.
    if (!finite(aligned) || !finite(ground.model->orientation()))
        std::abort();
    // Without a ground point the move is left as asked and the model is not turned, even if the
    // direction was readable.
    if (!groundOk && (aligned != to || ground.model->orientation() != before))
        std::abort();
    // With one, the result is exactly the point read, not a mix with the requested position.
    if (groundOk && aligned != point)
        std::abort();
    // A ground point alone moves the device but must not turn the model.
    if (groundOk && !directionOk && ground.model->orientation() != before)
        std::abort();
    return 0;
}
