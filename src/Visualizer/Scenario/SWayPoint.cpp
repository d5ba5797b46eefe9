/*
 * Keeps a path point's time and angles and ties it to the device or weather pattern that owns it.
 * Both position setters pass z through ownerHeight(), so a pattern's waypoint takes the pattern's
 * current height whatever z is given. On destruction the point takes itself off its owner's list.
 */
#include "Visualizer/Scenario/SWayPoint.h"

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SWeather3D.h"

SWayPoint::SWayPoint()
{
    initialise();
}

SWayPoint::SWayPoint(int id, double, double, double, double azimuth, double elevation, const QString &timeText,
                     const QString &timeUnit)
    : m_timeText(timeText)
    , m_azimuth(azimuth)
    , m_elevation(elevation)
    , m_timeUnit(timeUnit)
{
    initialise();
    setId(id);
}

SWayPoint::SWayPoint(const SWayPoint &other)
    : SAbstractPoint(other)
    , m_timeText(other.m_timeText)
    , m_azimuth(other.m_azimuth)
    , m_elevation(other.m_elevation)
    , m_timeUnit(other.m_timeUnit)
    , m_owner(other.m_owner)
{
    setType(other.type());
    setPropertyType(QStringLiteral("Waypoint"));
}

void SWayPoint::initialise()
{
    setType(SComponentKind::Waypoint);
    setPropertyType(QStringLiteral("Waypoint"));
    setIconPath(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dvisualizer/icons/mobility.png"));
}

// Runs before the QObject base is destroyed, so the pattern's QPointers still hold this address
// and removeWaypoint() can find the entry by comparing pointers.
SWayPoint::~SWayPoint()
{
    if (m_owner && m_owner->type() == SComponentKind::Device)
        if (auto *device = qobject_cast<SNode3D *>(m_owner.data()))
            device->removeWaypoint(this);
    // A pattern numbers its waypoints by their places: one deleted by
    // anyone else leaves no gap.
    if (m_owner && m_owner->type() == SComponentKind::WeatherPattern)
        if (auto *pattern = qobject_cast<SWeather3D *>(m_owner.data()))
            pattern->removeWaypoint(this);
}

double SWayPoint::ownerHeight(double z) const
{
    // A weather pattern's waypoints always lie at the pattern's height.
    if (m_owner && m_owner->type() == SComponentKind::WeatherPattern) {
        // Read by name through the Q_PROPERTY of SWeather3D. With a pattern at 1000,
        // setPosition(5, 6, 0) hands (5, 6, 1000) to the base class.
        const QVariant height = m_owner->property("height");
        if (height.isValid())
            return height.toDouble();
    }
    return z;
}

void SWayPoint::setDisplayPosition(double x, double y, double z)
{
    SAbstractPoint::setDisplayPosition(x, y, ownerHeight(z));
}

void SWayPoint::setPosition(double x, double y, double z)
{
    SAbstractPoint::setPosition(x, y, ownerHeight(z));
}
