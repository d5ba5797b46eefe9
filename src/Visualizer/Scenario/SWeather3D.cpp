#include "Visualizer/Scenario/SWeather3D.h"

#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"

SWeather3D::SWeather3D(SHierarchy *hierarchy)
{
    setType(SComponentKind::WeatherPattern);
    setPropertyType(QStringLiteral("Weather"));
    if (hierarchy) {
        setHierarchy(hierarchy);
        m_hierarchyId = hierarchy->id();
    }
}

SWeather3D::~SWeather3D()
{
    removeAllWaypoints();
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
}

QString SWeather3D::pointsText() const
{
    if (m_points.isEmpty())
        return QStringLiteral("0.0 0.0 0.0 0.0 0.0 0.0");
    QStringList parts;
    parts.reserve(m_points.size() * 3);
    for (const SVector3 &p : m_points) {
        parts.append(QString::number(p.x, 'g', 17));
        parts.append(QString::number(p.y, 'g', 17));
        parts.append(QString::number(p.z, 'g', 17));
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

void SWeather3D::addWaypoint(SWayPoint *waypoint)
{
    if (!waypoint)
        return;
    waypoint->setId(int(m_waypoints.size()));
    waypoint->setOwner(this);
    m_waypoints.append(waypoint);
}

void SWeather3D::removeWaypoint(SWayPoint *waypoint)
{
    m_waypoints.removeAll(QPointer<SWayPoint>(waypoint));
    int number = 0;
    for (const QPointer<SWayPoint> &w : std::as_const(m_waypoints))
        if (w)
            w->setId(number++);
}

void SWeather3D::removeAllWaypoints()
{
    const QList<QPointer<SWayPoint>> waypoints = m_waypoints;
    m_waypoints.clear();
    for (const QPointer<SWayPoint> &w : waypoints)
        delete w.data();
}
