// Ground alignment of positioned elements and the root scene's coordinates.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QStringList>

#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// The blank-separated numbers of an answer; false when a piece is not a
// finite number. Non-finite numbers never reach a position or an angle.
bool groundAnswerNumbers(const QStringList &pieces, qsizetype count, double *out)
{
    // The caller must have checked that count pieces exist. On failure out may already hold the
    // numbers before the bad piece, so callers read it only after true.
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = pieces.at(i).toDouble(&ok);
        if (!ok || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

double groundAngleDegrees(const SVector3 &a, const SVector3 &b)
{
    const double degrees = angleBetweenVectors(a, b) * kDegreesPerRadian;
    return std::isfinite(degrees) ? degrees : 0.0;
}
} // namespace

// Takes exactly six numbers, the ground point and then its normal. On any other answer both
// outputs keep their values.
bool S3DVisualizerScenario::readGroundAnswer(const QString &answer, SVector3 &ground, SVector3 &normal)
{
    const QStringList pieces = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double n[6];
    if (pieces.size() != 6 || !groundAnswerNumbers(pieces, 6, n))
        return false;
    ground = SVector3(n[0], n[1], n[2]);
    normal = SVector3(n[3], n[4], n[5]);
    return true;
}

// Needs at least three numbers and ignores what follows them: "0 1 0 7" gives (0, 1, 0).
bool S3DVisualizerScenario::readDirectionAnswer(const QString &answer, SVector3 &direction)
{
    const QStringList pieces = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double n[3];
    if (pieces.size() < 3 || !groundAnswerNumbers(pieces, 3, n))
        return false;
    direction = SVector3(n[0], n[1], n[2]);
    return true;
}

// Returns where the element should stand and turns its models on the way; the element itself is
// not moved here. When the terrain query gives no usable answer, position comes back unchanged and
// no model is turned.
SVector3 S3DVisualizerScenario::alignToGround(const SVector3 &position, SAbstractPoint *element) const
{
    if (!element || !m_configGlobal)
        return position;
    SVector3 target = position;
    // The heading is worked out from the way between this position and the target, so call this
    // method before the new position is stored.
    const SVector3 previous = element->storedDisplayPosition();
    SVector3 normal(0, 1, 0);
    const bool free = element->canChangeAltitude();
    S3DResourceManager *cache = S3DResourceManager::instance();
    if (!free) {
        if (!m_configGlobal->settings()->terrainFiles.isEmpty()) {
            // Fixed notation keeps exponents out of the query, and 14 decimals keep more than the
            // six digits QString::number gives by default.
            const QString query = QStringLiteral("%1 %2 %3")
                                      .arg(QString::number(position.x, 'f', 14), QString::number(position.y, 'f', 14),
                                           QString::number(position.z, 'f', 14));
            SVector3 ground;
            if (!readGroundAnswer(cache->queryResources(2, query, this), ground, normal))
                return position;
            target = ground;
        } else {
            target.z = 0;
        }
    }

    SHierarchy *root = m_hierarchies.isEmpty() ? nullptr : m_hierarchies.first().data();
    S3DScene *scene = root ? root->scene() : nullptr;
    if (!scene)
        return target;
    const bool leans = !free && m_configGlobal->settings()->coordinateSystem == 1;
    const int id = element->id();
    for (S3DModelObject *object : scene->modelObjectsOf(id)) {
        const int kind = object->resourceKind();
        if ((kind != 6 && kind != 7) || object->componentId() != id)
            continue;
        SVector3 direction;
        if (!readDirectionAnswer(cache->queryResources(kind, QStringLiteral("Dir_Vec\t") + object->text()), direction))
            continue;
        // An element that did not move has no heading to face.
        const SVector3 move = target - previous;
        // The angle carries no sign, so the x direction supplies it. With a direction of (0, 1,
        // 0), a move along +x gives 90 and becomes -90, while a move along -x stays 90.
        double heading = move == SVector3() ? 0.0 : groundAngleDegrees(normalizedVector(move), direction);
        if (previous.x < target.x)
            heading = -heading;
        double first = 0.0;
        double second = 0.0;
        if (leans) {
            // Each tilt is how far the normal departs from a right angle: a normal of (0, 0, 1)
            // and a direction of (1, 0, 0) give 90 - 90 = 0 for both.
            first = 90.0 - groundAngleDegrees(direction, normal);
            second = 90.0 - groundAngleDegrees(SVector3(1, 0, 0), normal);
        }
        object->setOrientation(SVector3(first, -second, heading));
    }
    return target;
}

SVector3 S3DVisualizerScenario::toSceneCoordinates(double a, double b, double altitude)
{
    SConfigGlobal *settings = configGlobal();
    double cx = 0.0;
    double cy = 0.0;
    settings->terrainCenter(cx, cy);
    const QRectF *rect = settings->terrainRect();
    // In a non-zero coordinate system b becomes x and a becomes y. With a = 10, b = 20, a
    // rectangle at (71900, 35800) and a centre of (50, 100), x is 72000 - 71900 - 50 = 50 and y is
    // 36000 - 35800 - 100 = 100.
    if (settings->settings()->coordinateSystem != 0)
        return {b * 3600 - rect->x() - cx, a * 3600 - rect->y() - cy, altitude};
    return {a - cx, b - cy, altitude};
}
