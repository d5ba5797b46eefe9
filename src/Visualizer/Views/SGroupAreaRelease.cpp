/*
 * Keeps a node group's rectangle, stored as two text variables, in step with a dragged node. The
 * preview and the release share one path: parse both texts, convert the size to degrees if needed,
 * then stretch the rectangle to the point. Only the release converts back and writes to the group.
 * No state is held between calls, so each one reads the group afresh.
 */
#include "Visualizer/Views/SGroupAreaRelease.h"

#include "Visualizer/Scenario/SGroupData.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace SGroupAreaRelease {

bool parsePair(const QString &text, double &a, double &b)
{
    QString bare = text;
    // Brackets are dropped wherever they stand, so "(1500, 800)" and "1500,800" read alike. "1500"
    // and "1,2,3" fail on the count, "5," on its empty second part.
    bare.remove(u'(');
    bare.remove(u')');
    const QStringList parts = bare.split(u',');
    if (parts.size() != 2)
        return false;
    bool okA = false;
    bool okB = false;
    // QString::toDouble is locale-independent, as the file is.
    const double x = parts.at(0).trimmed().toDouble(&okA);
    const double y = parts.at(1).trimmed().toDouble(&okB);
    if (!okA || !okB || !std::isfinite(x) || !std::isfinite(y))
        return false;
    a = x;
    b = y;
    return true;
}

SGroupArea extend(const SGroupArea &area, double px, double py)
{
    // The far edges are taken from the old origin before it moves. An area at (0,0) of 100 by 50
    // and the point (120,-10) give origin (0,-10) and size 120 by 60; a point inside changes
    // nothing.
    const double right = area.originX + area.width;
    const double top = area.originY + area.height;
    SGroupArea out;
    out.originX = std::min(area.originX, px);
    out.originY = std::min(area.originY, py);
    out.width = std::max(right, px) - out.originX;
    out.height = std::max(top, py) - out.originY;
    return out;
}

bool isFileGroup(const SGroupData *group)
{
    if (!group)
        return false;
    QString method;
    group->getVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), group->groupIndex(), method);
    return method.contains(QLatin1String("FILE"), Qt::CaseInsensitive);
}

bool readArea(const SGroupData *group, bool latLon, SGroupArea &area)
{
    if (!group)
        return false;
    QString size;
    QString origin;
    group->getVariable(QStringLiteral("GROUP-AREA-DIMENSION"), group->groupIndex(), size);
    group->getVariable(QStringLiteral("GROUP-AREA-ORIGIN"), group->groupIndex(), origin);
    // Filled locally so that a failure in either text leaves the caller's area untouched.
    SGroupArea read;
    if (!parsePair(size, read.width, read.height) || !parsePair(origin, read.originX, read.originY))
        return false;
    if (latLon) {
        // The origin is already in degrees and is not scaled. commit multiplies by the same
        // factor, so an unwidened size comes back to its metres.
        read.width /= kMetresPerDegree;
        read.height /= kMetresPerDegree;
    }
    area = read;
    return true;
}

namespace {

// Up to the next whole unit; a size that is whole but for the rounding of
// a degree conversion stays as it is.
double roundedUp(double v)
{
    const double nearest = std::round(v);
    // Without this, 1500 returning from degrees as 1500.0000000002 would be written as 1501 and
    // could grow at each release. A real fraction such as 1200.3 still becomes 1201.
    if (std::fabs(v - nearest) <= 1e-9 * std::max(1.0, std::fabs(v)))
        return nearest;
    return std::ceil(v);
}

} // namespace

QString dimensionText(double width, double height)
{
    // Adding 0.0 turns a negative zero into plain zero, so "-0" is not written.
    return QStringLiteral("(%1,%2)")
        .arg(QString::number(roundedUp(width) + 0.0, 'f', 0), QString::number(roundedUp(height) + 0.0, 'f', 0));
}

QString originText(double x, double y)
{
    return QStringLiteral("(%1,%2)").arg(QString::number(x + 0.0, 'g', 15), QString::number(y + 0.0, 'g', 15));
}

bool shownArea(const SGroupData *group, double px, double py, bool latLon, SGroupArea &shown, bool &locked)
{
    if (!group || !std::isfinite(px) || !std::isfinite(py))
        return false;
    SGroupArea area;
    if (!readArea(group, latLon, area))
        return false;
    locked = !isFileGroup(group);
    shown = locked ? area : extend(area, px, py);
    return true;
}

bool commit(SGroupData *group, double px, double py, bool latLon)
{
    if (!group || !isFileGroup(group) || !std::isfinite(px) || !std::isfinite(py))
        return false;
    SGroupArea area;
    if (!readArea(group, latLon, area))
        return false;
    // Widening comes before the conversion because the point is in degrees too.
    SGroupArea widened = extend(area, px, py);
    if (latLon) {
        widened.width *= kMetresPerDegree;
        widened.height *= kMetresPerDegree;
    }
    // Scaling can overflow, so everything is tested before the first write; the two variables are
    // never left half updated.
    if (!std::isfinite(widened.width) || !std::isfinite(widened.height) || !std::isfinite(widened.originX)
        || !std::isfinite(widened.originY))
        return false;
    const int index = group->groupIndex();
    group->addVariable(QStringLiteral("GROUP-AREA-DIMENSION"), dimensionText(widened.width, widened.height), index);
    group->addVariable(QStringLiteral("GROUP-AREA-ORIGIN"), originText(widened.originX, widened.originY), index);
    return true;
}

} // namespace SGroupAreaRelease
