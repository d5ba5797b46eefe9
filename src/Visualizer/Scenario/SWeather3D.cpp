/*
 * Builds a weather pattern from a hierarchy, a text or another pattern, and keeps its polygon,
 * height and waypoints in step. Points are held in display coordinates and turned back into
 * scenario coordinates through the owning hierarchy. A height change runs through
 * translatePoints(), which shifts the polygon, takes the height from its first point and hands it
 * to the waypoints. A run's moves change the display position and leave the polygon as it is.
 * Waypoint destructors call back into removeWaypoint(), so deleting them in bulk starts by
 * emptying the list.
 */
#include "Visualizer/Scenario/SWeather3D.h"

#include "Visualizer/Elements/SNumberText.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <utility>

namespace {
// A piece of the text form as a number; anything but a finite number reads
// as 0, so that no NaN or infinity reaches the polygon.
double weatherNumber(const QString &piece)
{
    bool ok = false;
    const double value = piece.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// An empty piece, a fraction such as "7.5" or a number too large for an int reads as 0.
int weatherInteger(const QString &piece)
{
    bool ok = false;
    const int value = piece.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

SWeather3D::SWeather3D(SHierarchy *hierarchy)
{
    setType(SComponentKind::WeatherPattern);
    setPropertyType(QStringLiteral("Weather"));
    if (hierarchy) {
        setHierarchy(hierarchy);
        m_hierarchyId = hierarchy->id();
    }
    // Comes after setHierarchy(), because the number is drawn from the scenario the hierarchy
    // belongs to. The default name is built from the id and so comes last.
    m_patternNumber = newComponentId(SComponentKind::WeatherPattern);
    setId(m_patternNumber);
    takeDefaultName();
}

SWeather3D::SWeather3D(const QString &text, S3DVisualizerScenario *scenario)
{
    setType(SComponentKind::WeatherPattern);
    setPropertyType(QStringLiteral("Weather"));
    // The number must be the very first field: a text that begins with a blank has an empty first
    // field and gives 0.
    m_patternNumber = weatherInteger(text.section(QLatin1Char(' '), 0, 0));
    setId(m_patternNumber);
    takeDefaultName();

    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0) {
        SVisualizerHost::log(QStringLiteral("Weather pattern not correct,missing '(' or ')'"));
    } else {
        // Read before the points, which take m_height as their z. "3 ( 0, 0; 10, 0; 10, 10 ) 1500
        // 0.5 VERTICAL 2" gives pattern 3 with three points at height 1500, intensity 0.5,
        // polarization VERTICAL and hierarchy 2. With more or fewer than four fields all four
        // values keep their defaults.
        const QStringList trailer = text.mid(close + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (trailer.size() == 4) {
            m_height = weatherNumber(trailer.at(0));
            m_intensity = weatherNumber(trailer.at(1));
            m_polarization = trailer.at(2);
            m_hierarchyId = weatherInteger(trailer.at(3));
        } else {
            SVisualizerHost::log(QStringLiteral("Weather pattern not complete,switching to default values"));
        }
        // The points end at the first ")": with that before the "(" there
        // are none. A piece without a "," has no y and is skipped (an empty
        // list, or a ";" at its end, gives no point).
        const QString list = open < close ? text.mid(open + 1, close - open - 1) : QString();
        const QStringList pieces = list.split(QLatin1Char(';'));
        for (const QString &piece : pieces) {
            const QStringList values = piece.split(QLatin1Char(','));
            if (values.size() < 2)
                continue;
            // Values after the second are ignored, so "1,2,3" gives x 1 and y 2.
            const double x = weatherNumber(values.at(0));
            const double y = weatherNumber(values.at(1));
            const SVector3 p = scenario ? scenario->toSceneCoordinates(x, y, 0) : SVector3(x, y, 0);
            // Degrees far beyond any terrain overflow in arc seconds.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            m_points.append(SVector3(p.x, p.y, m_height));
        }
        updateFirstPoint();
    }
    // When the scenario has no such hierarchy the pattern stays without one, and hierarchyId()
    // goes on returning the id read from the text.
    if (scenario && scenario->hasHierarchyWithId(m_hierarchyId)) {
        for (const QPointer<SHierarchy> &h : scenario->hierarchies()) {
            if (h && h->id() == m_hierarchyId) {
                setHierarchy(h.data());
                break;
            }
        }
    }
    updateFirstPoint();
    const SVector3 anchor = m_points.isEmpty() ? SVector3() : m_points.first();
    setDisplayPosition(anchor.x, anchor.y, 0);
}

SWeather3D::SWeather3D(const SWeather3D &other)
    : SAbstractPoint(other)
    , m_height(other.m_height)
    , m_intensity(other.m_intensity)
    , m_polarization(other.m_polarization)
    , m_points(other.m_points)
{
    setType(other.type());
    setPropertyType(QStringLiteral("Weather"));
    takeDefaultName();
    for (const QPointer<SWayPoint> &waypoint : other.m_waypoints) {
        if (!waypoint)
            continue;
        // The copied waypoint still points to the source pattern as its owner. addWaypoint()
        // replaces that with this pattern and numbers the copy by its place here, so entries
        // skipped as null leave no gap.
        auto *copy = new SWayPoint(*waypoint);
        addWaypoint(copy);
        copy->setHierarchy(hierarchy());
    }
    updateFirstPoint();
}

SWeather3D::~SWeather3D()
{
    // The pattern's own scenario takes the waypoints' drawings away; the
    // current one does only for a pattern it lists, so that deleting a
    // pattern of another scenario never touches it.
    S3DVisualizerScenario *scenario = owningScenario();
    if (!scenario && !hierarchy()) {
        S3DVisualizerScenario *current = lookupScenario();
        if (current && current->weatherPatterns().contains(this))
            scenario = current;
    }
    // A copy is walked because removing a waypoint can change m_waypoints during the loop.
    const QList<QPointer<SWayPoint>> waypoints = m_waypoints;
    if (scenario)
        for (const QPointer<SWayPoint> &waypoint : waypoints)
            if (waypoint)
                scenario->removeWaypoint(waypoint.data(), true);
    // The forced removal leaves the deleting to the owner.
    m_waypoints.clear();
    // Each dying waypoint still calls removeWaypoint() on this pattern; with the list empty that
    // call finds nothing to remove or renumber. Waypoints already gone are null here, and deleting
    // null does nothing.
    for (const QPointer<SWayPoint> &waypoint : waypoints)
        delete waypoint.data();
}

void SWeather3D::takeDefaultName()
{
    // Uses the current id, so setId() has to come first: id 4 gives "Weather4".
    setName(QStringLiteral("Weather") + QString::number(id()));
}

void SWeather3D::renumber(int number)
{
    m_patternNumber = number;
    setId(number);
    takeDefaultName();
}

int SWeather3D::hierarchyId() const
{
    if (SHierarchy *owner = hierarchy())
        return owner->id();
    return m_hierarchyId;
}

void SWeather3D::addPoint(double x, double y, double)
{
    m_points.append(SVector3(x, y, m_height));
    updateFirstPoint();
}

void SWeather3D::updateFirstPoint()
{
    // An empty polygon leaves the previous anchor in place, for instance after clearPoints().
    if (!m_points.isEmpty())
        m_firstPoint = m_points.first();
}

void SWeather3D::setFirstPoint(double x, double y)
{
    // This anchor lasts until updateFirstPoint() next runs on a polygon that has points, as
    // addPoint() and translatePoints() make it do.
    if (SHierarchy *owner = hierarchy())
        m_firstPoint = owner->toLocalCoordinates(x, y, m_height);
}

QString SWeather3D::pointsText() const
{
    if (m_points.isEmpty())
        return QStringLiteral("0.0 0.0 0.0 0.0 0.0 0.0");
    QStringList parts;
    // Three numbers for each point: a polygon of 4 points gives 12 pieces.
    parts.reserve(m_points.size() * 3);
    for (const SVector3 &p : m_points) {
        parts.append(shortestNumberText(p.x));
        parts.append(shortestNumberText(p.y));
        parts.append(shortestNumberText(p.z));
    }
    return parts.join(QLatin1Char(' '));
}

void SWeather3D::scenarioPoints(QVector<SVector3> &out) const
{
    SHierarchy *owner = hierarchy();
    for (const SVector3 &p : m_points)
        out.append(owner ? owner->toScenarioCoordinates(p.x, p.y, p.z) : p);
}

QVector<SVector3> SWeather3D::scenarioPolygon() const
{
    QVector<SVector3> out;
    out.reserve(m_points.size());
    scenarioPoints(out);
    return out;
}

// Converts in place, so it is to be called once after the polygon is filled: a second call would
// take display coordinates for scenario ones. Without a hierarchy the points and the anchor stay
// as they are.
void SWeather3D::convertPointsToScene()
{
    SHierarchy *owner = hierarchy();
    if (!owner)
        return;
    if (S3DVisualizerScenario *scenario = owner->scenario()) {
        // The root scene is measured from the terrain centre. A nested
        // hierarchy's scene is measured from its own centre, and the writer
        // takes the polygon back through that hierarchy, so its patterns are
        // converted by it: through the terrain a save would move them.
        const bool root = owner == scenario->rootHierarchy();
        for (SVector3 &p : m_points) {
            // Just x and y are taken from the conversion; z remains the height the point already
            // had.
            const SVector3 c = root ? scenario->toSceneCoordinates(p.x, p.y, p.z)
                                    : owner->toLocalCoordinates(p.x, p.y, p.z);
            p = SVector3(c.x, c.y, p.z);
        }
    }
    updateFirstPoint();
}

void SWeather3D::translatePoints(double dx, double dy, double dz)
{
    const SVector3 d(dx, dy, dz);
    for (SVector3 &p : m_points)
        p = p + d;
    // Must precede the waypoint loop, which passes m_height on. The waypoints follow in height
    // alone: dx and dy shift the polygon but not the path.
    if (!m_points.isEmpty())
        m_height = m_points.first().z;
    for (const QPointer<SWayPoint> &waypoint : std::as_const(m_waypoints)) {
        if (!waypoint)
            continue;
        const SVector3 at = waypoint->displayPosition();
        waypoint->setDisplayPosition(at.x, at.y, m_height);
    }
    updateFirstPoint();
}

void SWeather3D::changeHeight(double height)
{
    // Going from 1000 to 1500 gives a difference of 500, which lifts a point at z 1000 to 1500.
    // m_height is also set directly because an empty polygon has no first point for
    // translatePoints() to read it from, and the waypoints still need the new value.
    const double difference = height - m_height;
    m_height = height;
    translatePoints(0, 0, difference);
    if (SHierarchy *owner = hierarchy())
        if (S3DScene *scene = owner->scene())
            scene->setComponentObjectText(this, pointsText());
}

void SWeather3D::moveTo(double x, double y)
{
    SHierarchy *owner = hierarchy();
    if (!owner)
        return;
    // Saved on the first move alone, so later moves do not overwrite the starting place.
    // resetPosition() leaves the flag set, and the same position serves again after the next
    // moves.
    if (!m_hasInitialDisplayPosition) {
        m_initialDisplayPosition = displayPosition();
        m_hasInitialDisplayPosition = true;
    }
    const SVector3 shown = owner->toLocalCoordinates(x, y, m_height);
    setDisplayPosition(shown.x, shown.y, shown.z);
}

void SWeather3D::resetPosition()
{
    if (!m_hasInitialDisplayPosition)
        return;
    setDisplayPosition(m_initialDisplayPosition.x, m_initialDisplayPosition.y, m_initialDisplayPosition.z);
}

void SWeather3D::addWaypoint(SWayPoint *waypoint)
{
    if (!waypoint)
        return;
    // The size before appending is the new place: the first waypoint gets 0, the next 1.
    waypoint->setId(int(m_waypoints.size()));
    waypoint->setOwner(this);
    m_waypoints.append(waypoint);
}

void SWeather3D::removeWaypoint(SWayPoint *waypoint)
{
    m_waypoints.removeAll(QPointer<SWayPoint>(waypoint));
    // Entries whose waypoint has been destroyed are dropped too, since the loop below uses each
    // pointer unchecked. Removing the middle one of 0, 1, 2 leaves 0 and 2, which become 0 and 1.
    m_waypoints.removeAll(QPointer<SWayPoint>());
    int number = 0;
    for (const QPointer<SWayPoint> &w : std::as_const(m_waypoints))
        w->setId(number++);
}

void SWeather3D::removeAllWaypoints()
{
    // Emptied before the deletes, so that the removeWaypoint() call from each waypoint's
    // destructor neither renumbers the rest nor disturbs this loop.
    const QList<QPointer<SWayPoint>> waypoints = std::exchange(m_waypoints, {});
    SHierarchy *owner = hierarchy();
    S3DScene *scene = owner ? owner->scene() : nullptr;
    for (const QPointer<SWayPoint> &waypoint : waypoints) {
        if (!waypoint)
            continue;
        // The drawing is looked up by its component, so it goes while the waypoint still exists.
        if (scene)
            scene->removeObjectForComponent(waypoint.data());
        delete waypoint.data();
    }
}
