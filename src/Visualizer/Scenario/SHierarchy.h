#pragma once

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>

class QWidget;
class S3DScene;
class SAbstractLink;
class SSubnetAddress;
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
    // A copy for the clipboard, made in the copied hierarchy's scenario.
    // Outside a cut it is a fresh, empty hierarchy with an id and name of
    // its own; during a cut it keeps id and name and copies what lies in the
    // hierarchy onto the clipboard as well (see SHierarchyCopy.cpp).
    SHierarchy(const SHierarchy &other);
    ~SHierarchy() override;

    S3DVisualizerScenario *scenario() const { return m_scenario.data(); }
    // Clipboard copies stay outside every scenario; a paste lends one the
    // target scenario while it makes new elements from it.
    void setScenario(S3DVisualizerScenario *scenario) { m_scenario = scenario; }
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
    void altitudeLimits(double &lower, double &upper) const
    {
        lower = m_lowestAltitude;
        upper = m_highestAltitude;
    }
    bool isTopLevel() const;
    // The parent hierarchy; none when unset or the hierarchy itself.
    SHierarchy *parentHierarchy() const;
    // True when the hierarchy lies in no other hierarchy: unset, or itself.
    bool isOutermost() const;

    int asNumber() const;
    void setAsNumber(unsigned int n);
    bool isConstrained() const;
    bool isAsSystem() const;
    // The HIERARCHY-BACKGROUND-IMAGE value; a null text when absent.
    QString backgroundImage() const;

    void memberNodes(QList<QPointer<SNode3D>> &out) const;
    void memberSwitches(QList<QPointer<SSwitch3D>> &out) const;
    void memberSubnets(QList<QPointer<SSubnet3D>> &out) const;
    void memberLinks(QList<QPointer<SLink3D>> &out) const;
    void memberHierarchies(QList<SHierarchy *> &out) const;
    void memberApplications(QList<QPointer<SAbstractLink>> &out) const;
    // Appends the networks of the members not yet in the list: subnets,
    // then plain links, then satellites.
    void networkAddresses(QList<SSubnetAddress *> &out) const;

    // Parameter changes: judged first, then applied.
    bool validateVariable(const QString &keyword, const QString &value, int index) override;
    void setVariable(SModVariableEntry *entry) override;

    void setPosition(double x, double y, double z) override;
    void setDisplayPosition(double x, double y, double z) override;
    void moveBy(double dx, double dy, double dz) override;
    // Moves every positioned member by the displacement, display units.
    void moveMembersBy(double dx, double dy, double dz);

    // Keeps each hierarchy's member index in step when an element's owning
    // hierarchy changes, so that moving members never walks the process.
    static void noteMembership(SAbstractComponent *element, SHierarchy *from, SHierarchy *to);

    // The platform counter of hierarchy models: the seed of the next
    // placement of a platform's units.
    static int &placementCounter();
    // The largest count of one platform unit.
    static constexpr int maxUnitPopulation = 100000;

    static QList<SHierarchy *> pathBetween(SHierarchy *from, SHierarchy *to);

    // The views of this hierarchy; the root receives them from the
    // visualizer, which keeps ownership of a root's views.
    QWidget *splitView() const;
    void setSplitView(QWidget *view);
    bool isViewCreated() const { return m_viewCreated; }
    // Builds the window of a nested hierarchy with its split view and scene;
    // the scenario's modified flag comes out as it went in. A root only
    // records that its view exists: its views are its scenario's tab.
    void createView();
    // The window of a nested hierarchy (the root's view is its scenario's
    // tab): closing it keeps the mark of whether it comes back when the
    // scenario's tab or the mode is current again.
    void closeView(bool reopen);
    void showView();
    bool reopensView() const { return m_reopenOnActivate; }
    // Makes sure the view exists and, with show, shows a hidden window or
    // restores a minimized one with the selected layout and the scene box
    // applied again.
    void openView(bool show);
    bool isViewMinimized() const;
    // The top-level window that holds the split view of a nested hierarchy;
    // none for the root.
    QWidget *viewWindow() const;
    // The mode hook: leaving the visualizer closes the shown windows of the
    // scenario with the reopen mark, entering it shows the marked ones.
    static void closeShownViews(S3DVisualizerScenario *scenario);
    static void reopenMarkedViews(S3DVisualizerScenario *scenario);

    // The picture of this hierarchy's region that the parent's views
    // capture and draw. The name stays readable after the picture is marked
    // stale, so that a recapture can free the old texture.
    void setSnapshotTexture(unsigned int texture)
    {
        m_snapshotTexture = texture;
        m_snapshotValid = true;
    }
    unsigned int snapshotTexture() const { return m_snapshotTexture; }
    bool hasSnapshotTexture() const { return m_snapshotValid; }

    QString backgroundImagePath() const { return m_backgroundImagePath; }
    bool isSnapshotValid() const { return m_snapshotValid; }
    void setSnapshotValid(bool on) { m_snapshotValid = on; }

    // The altitude multiplier of LATLONALT display altitudes.
    static double altitudeMultiplier();

public slots:
    void slotCheckForRouterModel() override;

private:
    void showRefusal(const QString &text) const;
    void storeAndRefresh(SModVariableEntry *entry);
    void updateOwnAndParentViews();
    void updateParentSceneIcon();
    void setWindowTitles();
    void applyPlatform(const QString &modelName);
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
    // Members in the order they joined; entries of elements that left or
    // were destroyed are cleared, counted, and squeezed out once they make
    // up half of the list. Each member keeps its own position, so the index
    // needs no look-up table of its own.
    QList<QPointer<SAbstractComponent>> m_memberIndex;
    qsizetype m_memberHoles = 0;
    // Cleared when the hierarchy starts going: its members leave nothing.
    bool m_acceptsMembers = true;
    void compactMembers();
    QString m_backgroundImagePath;
    // Whether the snapshot texture of the hierarchy's icon still shows it.
    bool m_snapshotValid = false;
    unsigned int m_snapshotTexture = 0;
    // Owned; guarded because the window's parent widget may go first.
    QPointer<QWidget> m_window;

    // The hierarchy's scene (scene core). The hierarchy is its only owner;
    // a new scene replaces and deletes the old one.
public:
    S3DScene *scene() const;
    void createScene();
    bool isViewVisible() const;

private:
    QPointer<S3DScene> m_scene;

    // ---- deep copy of a cut ----
    // One cut shares its record of copies across the nested hierarchies it
    // copies, so that a link between two levels of the cut is kept, and
    // copies its links and applications once, when everything is copied.
    struct CutCopy;
    SHierarchy(const SHierarchy &other, CutCopy *cut);
    void copyMembersForCut(const SHierarchy &other, CutCopy &cut);
    void copyConnectionsForCut(CutCopy &cut);
};
