#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SVector3.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

class SHierarchy;
class SWayPoint;

// A weather pattern: a polygon area at a height, with an intensity and a
// polarization, that may move along waypoints. The polygon is kept in the
// owning hierarchy's display coordinates.
class SWeather3D : public SAbstractPoint
{
    Q_OBJECT
    // Its waypoints lie at the pattern's height.
    Q_PROPERTY(double height READ height)
public:
    explicit SWeather3D(SHierarchy *hierarchy = nullptr);
    ~SWeather3D() override;

    int patternNumber() const { return m_patternNumber; }
    void setPatternNumber(int n) { m_patternNumber = n; }
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    double intensity() const { return m_intensity; }
    void setIntensity(double intensity) { m_intensity = intensity; }
    QString polarization() const { return m_polarization; }
    void setPolarization(const QString &text) { m_polarization = text; }
    // The owning hierarchy's id; the id the text form named without one.
    int hierarchyId() const;
    void setHierarchyId(int id) { m_hierarchyId = id; }

    // The polygon in display coordinates, in order.
    const QVector<SVector3> &points() const { return m_points; }
    // Appends (x, y, height): the given z is not used.
    void addPoint(double x, double y, double z);
    void clearPoints() { m_points.clear(); }
    SVector3 firstPoint() const { return m_points.isEmpty() ? SVector3() : m_points.first(); }
    // The polygon points as "x y z" triples separated by blanks.
    QString pointsText() const;
    // Appends the polygon converted to scenario coordinates through the
    // owning hierarchy (unchanged without one).
    void scenarioPoints(QVector<SVector3> &out) const;
    QVector<SVector3> scenarioPolygon() const;

    // Waypoints are owned; each one's id is its place in the list.
    const QList<QPointer<SWayPoint>> &waypoints() const { return m_waypoints; }
    void addWaypoint(SWayPoint *waypoint);
    void removeWaypoint(SWayPoint *waypoint);
    void removeAllWaypoints();

private:
    int m_patternNumber = 0;
    double m_height = 1000.0;
    double m_intensity = 0.0;
    int m_hierarchyId = 0;
    QString m_polarization = QStringLiteral("HORIZONTAL");
    QVector<SVector3> m_points;
    QList<QPointer<SWayPoint>> m_waypoints;
};
