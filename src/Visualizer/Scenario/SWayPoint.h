/*
 * Declares a mobility path point that carries its time as text with a unit, two angles and a
 * guarded link to its owner. The owner decides the height at the moment a position is set, so call
 * setOwner() first: a position set earlier keeps the z it was given.
 */
#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"

// One point of a mobility path, owned by a device or a weather pattern.
class SWayPoint : public SAbstractPoint
{
    Q_OBJECT
public:
    SWayPoint();
    // The position arguments are not used; callers set the position.
    SWayPoint(int id, double x, double y, double z, double azimuth, double elevation, const QString &timeText,
              const QString &timeUnit);
    SWayPoint(const SWayPoint &other);
    ~SWayPoint() override;

    void setDisplayPosition(double x, double y, double z) override;
    void setPosition(double x, double y, double z) override;

    SAbstractComponent *owner() const { return m_owner.data(); }
    // Stores the link alone; SWeather3D::addWaypoint() also enters the point in the pattern's list
    // and numbers it.
    void setOwner(SAbstractComponent *owner) { m_owner = owner; }
    QString timeText() const { return m_timeText; }
    void setTimeText(const QString &text) { m_timeText = text; }
    QString timeUnit() const { return m_timeUnit; }
    void setTimeUnit(const QString &unit) { m_timeUnit = unit; }
    double azimuth() const { return m_azimuth; }
    void setAzimuth(double a) { m_azimuth = a; }
    double elevation() const { return m_elevation; }
    void setElevation(double e) { m_elevation = e; }

private:
    void initialise();
    double ownerHeight(double z) const;

    QString m_timeText = QStringLiteral("0");
    double m_azimuth = 0.0;
    double m_elevation = 0.0;
    QString m_timeUnit = QStringLiteral("S");
    // Becomes null when the owner is destroyed, which the destructor and ownerHeight() test for.
    QPointer<SAbstractComponent> m_owner;
};
