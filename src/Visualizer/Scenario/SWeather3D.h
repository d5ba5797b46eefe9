#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SVector3.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

class S3DVisualizerScenario;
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
    // A pattern the designer places: its number and id come from the
    // hierarchy's scenario (0 without one).
    explicit SWeather3D(SHierarchy *hierarchy = nullptr);
    // A pattern from its text form, "number ... ( x1, y1; x2, y2; ... )
    // height intensity polarization hierarchy-id"; the scenario converts
    // the points into its root scene's coordinates and names the owner.
    // Malformed text never stops the construction: what is missing keeps
    // its default and the error log says why.
    SWeather3D(const QString &text, S3DVisualizerScenario *scenario);
    // Copies the polygon, the values and the waypoints (the copies are this
    // pattern's); the pattern number and the hierarchy id start at 0.
    SWeather3D(const SWeather3D &other);
    // The waypoints leave the pattern's scenario (the current one when the
    // pattern has none) and are deleted with it.
    ~SWeather3D() override;

    int patternNumber() const { return m_patternNumber; }
    void setPatternNumber(int n) { m_patternNumber = n; }
    // Takes the number a file gives the pattern: its pattern number, its id
    // and its default name, so that waypoints and records attach by it.
    void renumber(int number);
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
    // The drawing anchor: the first polygon point as last taken over.
    SVector3 firstPoint() const { return m_firstPoint; }
    void updateFirstPoint();
    // The anchor at scenario position (x, y) at the pattern's height, in
    // the owning hierarchy's display coordinates; nothing without one.
    void setFirstPoint(double x, double y);
    // The polygon points as "x y z" triples separated by blanks, numbers in
    // their shortest exact form; a placeholder of two zero points while the
    // polygon is empty.
    QString pointsText() const;
    // Appends the polygon converted to scenario coordinates through the
    // owning hierarchy (unchanged without one).
    void scenarioPoints(QVector<SVector3> &out) const;
    QVector<SVector3> scenarioPolygon() const;
    // The polygon, filled with scenario coordinates (a weather file), taken
    // into the display coordinates of the owning hierarchy's scene.
    void convertPointsToScene();
    // Moves every polygon point; the height follows the first one, and the
    // waypoints take it as their display altitude.
    void translatePoints(double dx, double dy, double dz);
    // Raises or lowers the polygon and the waypoints to the new height and
    // has the scene redraw the pattern.
    void changeHeight(double height);
    // A run's moves: the scenario point (x, y) at the pattern's height,
    // taken into the owning hierarchy's display coordinates, becomes the
    // display position (nothing without a hierarchy). The first move keeps
    // the position it leaves, which resetPosition puts back.
    void moveTo(double x, double y);
    void resetPosition();

    // Waypoints are owned; each one's id is its place in the list.
    const QList<QPointer<SWayPoint>> &waypoints() const { return m_waypoints; }
    void addWaypoint(SWayPoint *waypoint);
    // Takes the waypoint out of the list (without deleting it) and numbers
    // the others again in order.
    void removeWaypoint(SWayPoint *waypoint);
    // Deletes every waypoint and its drawing in the owning hierarchy's scene.
    void removeAllWaypoints();

private:
    void takeDefaultName();

    int m_patternNumber = 0;
    double m_height = 1000.0;
    double m_intensity = 0.0;
    int m_hierarchyId = 0;
    QString m_polarization = QStringLiteral("HORIZONTAL");
    SVector3 m_firstPoint;
    SVector3 m_initialDisplayPosition;
    bool m_hasInitialDisplayPosition = false;
    QVector<SVector3> m_points;
    QList<QPointer<SWayPoint>> m_waypoints;
};
