#pragma once

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractPoint.h"

#include <QList>
#include <QPointer>
#include <QRectF>

class QWidget;
class S3DVisualizerScenario;
class SLink3D;
class SNode3D;
class SSubnet3D;
class SSwitch3D;

// A nested canvas of a scenario: a rectangular region that holds elements
// and defines the display coordinates in which they are drawn. The root
// hierarchy of a scenario is the first entry of its hierarchy list.
class SHierarchy : public SAbstractPoint
{
    Q_OBJECT
public:
    // An id of -1 asks the scenario for the next free hierarchy id; bounds
    // are scenario values and only used with a parent.
    SHierarchy(int id, S3DVisualizerScenario *scenario, SHierarchy *parent = nullptr,
               const QRectF *bounds = nullptr, const QString *modelName = nullptr);
    ~SHierarchy() override;

    S3DVisualizerScenario *scenario() const { return m_scenario.data(); }
    QRectF &bounds() { return m_bounds; }
    const QRectF &bounds() const { return m_bounds; }
    void centre(double &cx, double &cy) const;
    SVector3 toLocalCoordinates(double x, double y, double z) const;
    SVector3 toScenarioCoordinates(double a, double b, double c) const;
    QRectF displayBounds() const;
    QRectF scenarioBounds() const;
    bool containsPoint(double x, double y, double z, bool satellite = false) const;
    void setBounds(double a, double b, double c, double d);
    void writeBoundsVariables(double x, double y, double width, double height);
    void propagateBoundsToChildren();
    void setDummyAltitudes(double lowest, double highest);
    void setAltitudeRange(double lowest, double highest);
    QPair<double, double> altitudeRange() const { return {m_lowestAltitude, m_highestAltitude}; }
    bool isTopLevel() const;
    // The parent hierarchy; none when unset or the hierarchy itself.
    SHierarchy *parentHierarchy() const;

    int asNumber() const;
    bool isConstrained() const;
    bool isAsSystem() const;
    // The HIERARCHY-BACKGROUND-IMAGE value; a null text when absent.
    QString backgroundImage() const;

    void memberNodes(QList<QPointer<SNode3D>> &out) const;
    void memberSwitches(QList<QPointer<SSwitch3D>> &out) const;
    void memberSubnets(QList<QPointer<SSubnet3D>> &out) const;
    void memberLinks(QList<QPointer<SLink3D>> &out) const;
    void memberHierarchies(QList<SHierarchy *> &out) const;

    static QList<SHierarchy *> pathBetween(SHierarchy *from, SHierarchy *to);

    // The views of this hierarchy; the root receives them from the
    // visualizer, which keeps ownership of a root's views.
    QWidget *splitView() const;
    void setSplitView(QWidget *view);
    bool isViewCreated() const { return m_viewCreated; }

    // The altitude multiplier of LATLONALT display altitudes.
    static double altitudeMultiplier();

private:
    int coordinateSystem() const;
    void writeBoundsTexts(const QRectF &display);

    QRectF m_bounds;
    double m_lowestAltitude = 0.0;
    double m_highestAltitude = 0.0;
    bool m_viewCreated = false;
    QPointer<QWidget> m_splitView;
    QPointer<S3DVisualizerScenario> m_scenario;
    bool m_reopenOnActivate = false;
    bool m_movedByParent = false;
};
