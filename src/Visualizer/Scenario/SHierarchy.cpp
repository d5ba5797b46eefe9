/*
 * Manages a rectangular area of a network scenario that holds nodes, switches, subnets, links and
 * nested areas of its own kind. The rectangle m_bounds is the central state: changes to it go
 * through setBounds or writeBoundsVariables, which rewrite the stored texts and push the result
 * down to child hierarchies. Membership sits in an index that noteMembership updates when an
 * element changes its holder; moves and bounds changes walk that index. Construction sets parent,
 * bounds and altitudes before its closing model check, because that check may expand a platform
 * into elements and further hierarchies, recursing through the constructor.
 */
#include "Visualizer/Scenario/SHierarchy.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {
// Joins two numbers with one space, the form in which corner, dimension and altitude variables are
// stored: 1500 and 800 give "1500 800". Which number comes first is the caller's concern, and for
// corners it differs between planar and lat/lon scenarios.
QString pairText(double a, double b)
{
    return QStringLiteral("%1 %2").arg(a).arg(b);
}
} // namespace

// Scales altitudes for drawing. The result is always above zero, so toScenarioCoordinates can
// divide by it. An unset, unreadable, infinite or NaN setting counts as 1; zero and negative
// settings give 0.1, and 5000 is cut to 1000.
double SHierarchy::altitudeMultiplier()
{
    bool ok = false;
    const double value = qEnvironmentVariable("VRK_ALTITUDE_MULTIPLIER").toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 1.0;
    if (value <= 0.00001)
        return 0.1;
    if (value > 1000.0)
        return 1000.0;
    return value;
}

// The rectangle comes from the first source that applies: the given bounds, the parent's, the
// scenario's terrain, or a 1500 by 1500 square. Given bounds count only together with a parent and
// pass through setBounds, so in a lat/lon scenario they are in degrees with latitude first. The
// parent's rectangle is already in internal units and goes straight to writeBoundsVariables.
SHierarchy::SHierarchy(int id, S3DVisualizerScenario *scenario, SHierarchy *parent, const QRectF *bounds,
                       const QString *modelName)
    : m_scenario(scenario)
{
    // Must come first: setDummyAltitudes below finds the parent through this link when it checks
    // the altitude range.
    setHierarchy(parent);
    if (bounds && parent) {
        setBounds(bounds->x(), bounds->y(), bounds->width(), bounds->height());
    } else if (parent) {
        const QRectF &p = parent->bounds();
        writeBoundsVariables(p.x(), p.y(), p.width(), p.height());
    } else if (scenario && scenario->configGlobal()) {
        const QRectF r = *scenario->configGlobal()->terrainRect();
        writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
    } else {
        writeBoundsVariables(0, 0, 1500, 1500);
        setDummyAltitudes(-1, 100);
        SAbstractPoint::setDisplayPosition(750, 750, 0);
    }
    if (parent || scenario) {
        if (parent) {
            // The limits themselves count as within range in setDummyAltitudes, so a child starts
            // out with its parent's whole altitude range.
            setDummyAltitudes(parent->m_lowestAltitude, parent->m_highestAltitude);
        } else {
            const QPair<double, double> range = *scenario->configGlobal()->altitudeRange();
            setDummyAltitudes(range.first, range.second);
        }
        SAbstractPoint::setDisplayPosition(m_bounds.x() + m_bounds.width() / 2,
                                           m_bounds.y() + m_bounds.height() / 2, 0);
    }
    absolutePosition();
    m_viewCreated = false;
    setType(SComponentKind::Hierarchy);
    // An id of -1 asks the scenario for the next free one, or becomes 0 without a scenario. Other
    // ids are taken as given, with no check for duplicates here.
    if (id == -1)
        id = scenario ? scenario->nextFreeHierarchyId() : 0;
    setId(id);
    setDefaultName();
    addVariable(QStringLiteral("HOSTNAME"), name());
    setPropertyType(QStringLiteral("Hierarchy"));
    addVariable(QStringLiteral("ModelName"), modelName ? *modelName : QStringLiteral("Hierarchy"));
    addVariable(QStringLiteral("HOSTNAME"), name());
    addVariable(QStringLiteral("AS"), QStringLiteral("-1"));
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/armybase.3ds"));
    setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/hierarchy.png"));
    m_reopenOnActivate = false;
    // Has to stay last. It reads the ModelName variable stored above, and a matching platform
    // creates members at once, which are placed by this hierarchy's bounds and altitudes.
    slotCheckForRouterModel();
}

// Teardown runs in a fixed order: stop taking members, hide the view, remove the links and then
// the other elements, delete window, split view and scene, and finally tell the scenario. The
// scenario is needed while elements are removed, so it is told to forget this hierarchy only at
// the end.
SHierarchy::~SHierarchy()
{
    // The members that go below, and any that outlive this hierarchy, have
    // no index left to leave.
    m_acceptsMembers = false;
    m_memberIndex.clear();
    m_memberHoles = 0;
    if (QWidget *window = viewWindow())
        window->hide();
    else if (m_splitView)
        m_splitView->hide();
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (scenario) {
        // The root goes only when its scenario closes: the elements it takes
        // along are not to be re-linked or renumbered one by one first.
        if (scenario->rootHierarchy() == this)
            scenario->markClosing();
        // The "-1" given at construction means no AS id was taken, so there is nothing to give
        // back.
        if (asNumber() > 0)
            scenario->releaseAsId(asNumber());
        // Removing one element can delete others of the gathered list (a
        // device takes its links along), so each is tracked and skipped once
        // gone.
        auto gather = [scenario, this] {
            QList<SAbstractComponent *> members;
            scenario->componentsInHierarchy(this, members);
            QList<QPointer<SAbstractComponent>> tracked;
            tracked.reserve(members.size());
            for (SAbstractComponent *member : std::as_const(members))
                tracked.append(member);
            return tracked;
        };
        // Links go in a pass of their own, before the elements they connect. The list is gathered
        // afresh for the second pass because the first one has changed what the hierarchy holds.
        const QList<QPointer<SAbstractComponent>> links = gather();
        for (const QPointer<SAbstractComponent> &member : links) {
            if (!member)
                continue;
            const SComponentKind t = member->type();
            if (t >= SComponentKind::Link && t <= SComponentKind::WirelessSubnetLink)
                scenario->removeComponent(member.data());
        }
        const QList<QPointer<SAbstractComponent>> rest = gather();
        for (const QPointer<SAbstractComponent> &member : rest)
            if (member)
                scenario->removeComponent(member.data());
    }
    // The root's views belong to the visualizer's tab; only the windows of
    // nested hierarchies are this hierarchy's to delete. The window goes
    // first (its split view with it), then a split view handed in from
    // outside, then the scene that no view shows any more.
    delete m_window.data();
    if (m_splitView && parentHierarchy())
        delete m_splitView.data();
    delete m_scene.data();
    if (scenario) {
        // Settled before forgetHierarchy, since the scenario may no longer name this object as its
        // root afterwards.
        const bool root = scenario->rootHierarchy() == this;
        scenario->forgetHierarchy(this);
        if (root && !scenario->isBeingDestroyed())
            if (SVisualizerHost *host = SVisualizerHost::instance())
                emit host->scenarioRemovalRequested(scenario);
    }
}

QWidget *SHierarchy::splitView() const
{
    return m_splitView.data();
}

void SHierarchy::setSplitView(QWidget *view)
{
    m_splitView = view;
}

// A hierarchy recorded as its own holder counts as having no parent. Code that climbs from parent
// to parent relies on this to stop at the top.
SHierarchy *SHierarchy::parentHierarchy() const
{
    SHierarchy *p = hierarchy();
    return p == this ? nullptr : p;
}

// Judges by the holder link alone, unlike isTopLevel, which asks whether the scenario names this
// hierarchy as its root.
bool SHierarchy::isOutermost() const
{
    const SHierarchy *p = hierarchy();
    return !p || p == this;
}

// 0 stands for planar coordinates and 1 for lat/lon, as the conversions below treat them. Without
// a scenario the answer is 0, so positions are then handled as plain distances.
int SHierarchy::coordinateSystem() const
{
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        return scenario->configGlobal()->settings()->coordinateSystem;
    return 0;
}

// Yields half the width and half the height, not the midpoint of the rectangle, because the origin
// cancels out. A 400 by 200 rectangle gives 200 and 100 wherever it lies.
void SHierarchy::centre(double &cx, double &cy) const
{
    cx = (m_bounds.x() + m_bounds.width() - m_bounds.x()) * 0.5;
    cy = (m_bounds.y() + m_bounds.height() - m_bounds.y()) * 0.5;
}

// In lat/lon scenarios x is the latitude and y the longitude in degrees, while m_bounds holds arc
// seconds with longitude along x, hence the swap and the factor 3600. With bounds at (36000,
// 72000) and size 3600 by 3600, the point (20.5, 10.5) gives 10.5 * 3600 - 36000 - 1800 = 0 on the
// first axis and likewise 0 on the second.
SVector3 SHierarchy::toLocalCoordinates(double x, double y, double z) const
{
    double cx, cy;
    centre(cx, cy);
    if (coordinateSystem() == 0)
        return {x - cx, y - cy, z};
    return {y * 3600 - m_bounds.x() - cx, x * 3600 - m_bounds.y() - cy, (z / 10) * altitudeMultiplier()};
}

// Inverse of toLocalCoordinates, and the two must be changed together. For the same bounds of
// (36000, 72000, 3600, 3600), local (0, 0) becomes (1800 + 72000) / 3600 = 20.5 degrees latitude
// and 10.5 degrees longitude.
SVector3 SHierarchy::toScenarioCoordinates(double a, double b, double c) const
{
    double cx, cy;
    centre(cx, cy);
    if (coordinateSystem() == 0)
        return {a + cx, b + cy, c};
    return {(b + cy + m_bounds.y()) / 3600, (a + cx + m_bounds.x()) / 3600, c * 10 / altitudeMultiplier()};
}

// Gives the rectangle in the units shown to the user: unchanged for planar scenarios, in degrees
// for lat/lon. Longitude still runs along x here, so callers that need latitude first must swap
// the axes themselves.
QRectF SHierarchy::displayBounds() const
{
    if (coordinateSystem() != 1)
        return m_bounds;
    QRectF r;
    r.setLeft(m_bounds.x() / 3600);
    r.setTop(m_bounds.y() / 3600);
    r.setRight((m_bounds.x() + m_bounds.width()) / 3600);
    r.setBottom((m_bounds.y() + m_bounds.height()) / 3600);
    return r;
}

QRectF SHierarchy::scenarioBounds() const
{
    QRectF r = displayBounds();
    if (coordinateSystem() == 1)
        r = QRectF(r.x(), r.y(), r.height(), r.width());
    return r;
}

// The point is in scenario order, latitude first for lat/lon, so the arguments are swapped to
// match displayBounds. The altitude and the flag play no part in the answer.
bool SHierarchy::containsPoint(double x, double y, double, bool) const
{
    // Edges count as inside, which QRectF::contains does not promise for
    // the right and bottom edges of a rectangle built from a size.
    auto inside = [](const QRectF &r, double px, double py) {
        return px >= r.left() && px <= r.left() + r.width() && py >= r.top() && py <= r.top() + r.height();
    };
    if (coordinateSystem() == 0)
        return inside(m_bounds, x, y);
    return inside(displayBounds(), y, x);
}

// The corner text is latitude first in lat/lon scenarios, whereas the dimensions stay width first
// in both systems. A display rectangle at (10, 20) of size 1 by 2 gives corner "22 11" and
// dimensions "1 2". The texts go through storeVariable, since this class's setVariable reacts to
// the corner keyword by changing the bounds again.
void SHierarchy::writeBoundsTexts(const QRectF &display)
{
    const double l = display.x(), t = display.y(), w = display.width(), h = display.height();
    const QString corner = coordinateSystem() == 0 ? pairText(l + w, t + h) : pairText(t + h, l + w);
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), corner, 0));
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-DIMENSIONS"), pairText(w, h), 0));
}

// Takes scenario order: x, y, width, height when planar, but latitude, longitude, latitude span,
// longitude span in degrees for lat/lon. There, (20, 10, 2, 1) is stored as x 36000, y 72000,
// width 3600, height 7200. Negative sizes are not turned around here, unlike in
// writeBoundsVariables.
void SHierarchy::setBounds(double a, double b, double c, double d)
{
    m_bounds = QRectF(a, b, c, d);
    const bool latLon = m_scenario && coordinateSystem() == 1;
    if (latLon) {
        m_bounds = QRectF(b * 3600, a * 3600, d * 3600, c * 3600);
        // From here on a to d are reused as longitude, latitude, width and height in degrees,
        // which is why the corner below is written with b + d first.
        const QRectF display = displayBounds();
        a = display.x();
        b = display.y();
        c = display.width();
        d = display.height();
    }
    const QString corner = (m_scenario && !latLon) ? pairText(a + c, b + d) : pairText(b + d, a + c);
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), corner, 0));
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-DIMENSIONS"), pairText(c, d), 0));
    propagateBoundsToChildren();
}

// Takes the internal units of m_bounds, which are arc seconds for lat/lon. A negative size is
// turned around so that the stored rectangle has its origin at the low corner: x 100 with width
// -40 becomes x 60 with width 40.
void SHierarchy::writeBoundsVariables(double x, double y, double width, double height)
{
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    m_bounds = QRectF(x, y, width, height);
    writeBoundsTexts(displayBounds());
    propagateBoundsToChildren();
}

// Keeps child hierarchies consistent after this rectangle changed. Unconstrained children take it
// over whole; constrained ones keep their own and are shrunk or shifted only as far as needed to
// fit. Each write recurses, because writeBoundsVariables propagates from the child in turn.
void SHierarchy::propagateBoundsToChildren()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    // Only child hierarchies take the bounds: the member index finds them
    // without walking every element of the scenario once per call, which
    // made a load of many nested hierarchies quadratic. A snapshot, since a
    // child's own propagation may touch memberships.
    const QList<QPointer<SAbstractComponent>> members = m_memberIndex;
    const QRectF p = m_bounds;
    for (const QPointer<SAbstractComponent> &member : members) {
        // An index entry may be empty or belong to an element that has since moved elsewhere, so
        // the current holder and scenario are checked before the child is touched.
        auto *child = qobject_cast<SHierarchy *>(member.data());
        if (!child || child == this || child->hierarchy() != this || child->m_scenario.data() != scenario
            || child == scenario->rootHierarchy())
            continue;
        if (!child->isConstrained()) {
            child->writeBoundsVariables(p.x(), p.y(), p.width(), p.height());
            continue;
        }
        QRectF r = child->bounds();
        const bool inside = r.left() >= p.left() && r.top() >= p.top()
            && r.left() + r.width() <= p.left() + p.width() && r.top() + r.height() <= p.top() + p.height();
        if (inside)
            continue;
        // Sizes are cut before the position is corrected; otherwise an oversized child could not
        // be made to fit by shifting. With a parent from 0 to 1000, a child at 900 of width 300
        // keeps its width and moves to 700, while one of width 1200 is cut to 1000 and moves to 0.
        if (r.height() > p.height())
            r.setHeight(p.height());
        if (r.width() > p.width())
            r.setWidth(p.width());
        if (r.y() + r.height() > p.y() + p.height())
            r.moveTop(p.y() + p.height() - r.height());
        else if (r.y() < p.y())
            r.moveTop(p.y());
        if (r.x() + r.width() > p.x() + p.width())
            r.moveLeft(p.x() + p.width() - r.width());
        else if (r.x() < p.x())
            r.moveLeft(p.x());
        // Skipping an unchanged rectangle also spares the walk through everything nested below the
        // child.
        if (r != child->bounds())
            child->writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
    }
}

// The limits are taken over only if both lie within the parent's range, edges included. A
// hierarchy without a parent accepts what it is given.
void SHierarchy::setDummyAltitudes(double lowest, double highest)
{
    SHierarchy *parent = parentHierarchy();
    if (!parent
        || (lowest >= parent->m_lowestAltitude && lowest <= parent->m_highestAltitude
            && highest >= parent->m_lowestAltitude && highest <= parent->m_highestAltitude)) {
        m_lowestAltitude = lowest;
        m_highestAltitude = highest;
    }
    storeVariable(new SModVariableEntry(QStringLiteral("DUMMY-ALTITUDES"), pairText(lowest, highest), 0));
}

// Can only narrow the range held in the fields, never widen it: with 0 to 100 in force, a call
// with 10 and 200 leaves 10 to 100.
void SHierarchy::setAltitudeRange(double lowest, double highest)
{
    if (lowest > m_lowestAltitude)
        m_lowestAltitude = lowest;
    if (highest < m_highestAltitude)
        m_highestAltitude = highest;
    storeVariable(new SModVariableEntry(QStringLiteral("DUMMY-ALTITUDES"), pairText(lowest, highest), 0));
}

bool SHierarchy::isTopLevel() const
{
    return m_scenario && m_scenario->rootHierarchy() == this;
}

// Returns -1 for a missing variable, for text that is not an unsigned number, and for values too
// large for an int. The initial text "-1" is not unsigned, so it ends in the same answer; callers
// test for a value above 0.
int SHierarchy::asNumber() const
{
    QString text;
    if (!getVariable(QStringLiteral("AS"), 0, text))
        return -1;
    bool ok = false;
    const uint n = text.toUInt(&ok);
    return ok && n <= uint(std::numeric_limits<int>::max()) ? int(n) : -1;
}

// Derived from the stored variable at each call rather than from a field, so setVariable has to
// store a new CONSTRAINED value before anything that asks this.
bool SHierarchy::isConstrained() const
{
    QString text;
    if (!getVariable(QStringLiteral("CONSTRAINED"), 0, text))
        return false;
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool SHierarchy::isAsSystem() const
{
    QString text;
    return getVariable(QStringLiteral("AS-SYSTEM"), 0, text) && text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

QString SHierarchy::backgroundImage() const
{
    QString text;
    if (getVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), 0, text))
        return text;
    return QString();
}

// Appends to the list without clearing it, as the sibling methods do, and finds direct members
// only; what sits in a nested hierarchy is not included. The guarded pointers let a caller keep
// the list while elements are being deleted.
void SHierarchy::memberNodes(QList<QPointer<SNode3D>> &out) const
{
    if (!m_scenario)
        return;
    for (SNode3D *node : m_scenario->nodes())
        if (node->hierarchy() == this)
            out.append(node);
}

void SHierarchy::memberSwitches(QList<QPointer<SSwitch3D>> &out) const
{
    if (!m_scenario)
        return;
    for (SSwitch3D *sw : m_scenario->switches())
        if (sw->hierarchy() == this)
            out.append(sw);
}

void SHierarchy::memberSubnets(QList<QPointer<SSubnet3D>> &out) const
{
    if (!m_scenario)
        return;
    for (SSubnet3D *subnet : m_scenario->subnets())
        if (subnet->hierarchy() == this)
            out.append(subnet);
}

void SHierarchy::memberLinks(QList<QPointer<SLink3D>> &out) const
{
    if (!m_scenario)
        return;
    for (SLink3D *link : m_scenario->links())
        if (link->hierarchy() == this)
            out.append(link);
}

void SHierarchy::memberHierarchies(QList<SHierarchy *> &out) const
{
    if (!m_scenario)
        return;
    for (const QPointer<SHierarchy> &h : m_scenario->hierarchies())
        if (h && h->hierarchy() == this)
            out.append(h.data());
}

// Gives the route up from one hierarchy to the nearest common ancestor and down to the other, both
// ends included. If A1 lies in A, and A and B lie in R, the route from A1 to B is A1, A, R, B.
// Equal ends give one entry, a null end leaves just the other one, and ends with no common
// ancestor give an empty list.
QList<SHierarchy *> SHierarchy::pathBetween(SHierarchy *from, SHierarchy *to)
{
    if (from == to)
        return {from};
    if (!from)
        return {to};
    if (!to)
        return {from};
    auto chain = [](SHierarchy *h) {
        QList<SHierarchy *> list;
        QSet<SHierarchy *> seen;
        // Remembering visited hierarchies ends the climb even if the parent links form a ring.
        while (h && !seen.contains(h)) {
            list.append(h);
            seen.insert(h);
            h = h->parentHierarchy();
        }
        return list;
    };
    QList<SHierarchy *> a = chain(from);
    QList<SHierarchy *> b = chain(to);
    SHierarchy *common = nullptr;
    // Both chains run from the inside out, so shared ancestors sit at their ends. Stripping equal
    // ends leaves the last one removed as the nearest common ancestor.
    while (!a.isEmpty() && !b.isEmpty() && a.last() == b.last()) {
        common = a.last();
        a.removeLast();
        b.removeLast();
    }
    if (!common)
        return {};
    QList<SHierarchy *> result = a;
    result.append(common);
    for (qsizetype i = b.size() - 1; i >= 0; --i)
        result.append(b.at(i));
    return result;
}

// ---- parameters, moves and models ----------------------------------------

namespace {
// Metres per degree in which a LATLONALT placement region is handed over.
constexpr double kHierarchyMetresPerDegree = 111264.73981463851;

bool hierarchyKeywordIs(const QString &keyword, const char *name)
{
    return keyword.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The tolerance grows with the largest figure of the outer rectangle and is at least 1e-9; for an
// outer width of 1500 at the origin it is 0.0000015. Without it, a rectangle just clamped to the
// edge could be rejected over a rounding error.
bool hierarchyContainsRect(const QRectF &outer, const QRectF &inner)
{
    // Edges included, with room for the rounding of a clamped region.
    const double eps = 1e-9 * std::max({1.0, std::fabs(outer.width()), std::fabs(outer.height()),
                                        std::fabs(outer.x()), std::fabs(outer.y())});
    return inner.x() >= outer.x() - eps && inner.y() >= outer.y() - eps
        && inner.x() + inner.width() <= outer.x() + outer.width() + eps
        && inner.y() + inner.height() <= outer.y() + outer.height() + eps;
}

bool hierarchyPasteInProgress()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host && host->isPasteInProgress();
}

// The views are the mode's; it draws those of the hierarchy again.
void hierarchyUpdateViews(SHierarchy *hierarchy)
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->viewsUpdateRequested(hierarchy);
}

// Null for anything but a satellite; networkAddresses drops null networks.
SSubnetAddress *hierarchySatelliteNetwork(SNode3D *node)
{
    auto *satellite = qobject_cast<SSatellite *>(node);
    return satellite ? satellite->subnetAddress() : nullptr;
}

// A device of a model type: a switch, a satellite, else a plain device.
SNode3D *hierarchyMakeDevice(SComponentKind modelType, SHierarchy *owner)
{
    if (modelType == SComponentKind::Switch)
        return new SSwitch3D(0, owner);
    if (modelType == SComponentKind::Satellite)
        return new SSatellite(0, owner);
    return new SNode3D(0, owner);
}

// The platforms being expanded, outermost first: a unit naming one of them
// would nest without end.
QStringList &hierarchyPlatformChain()
{
    static QStringList chain;
    return chain;
}
} // namespace

S3DScene *SHierarchy::scene() const
{
    return m_scene.data();
}

// One counter shared by all hierarchies. It is returned by reference so that applyPlatform can
// advance it in place after each placement, giving successive units different numbers.
int &SHierarchy::placementCounter()
{
    static int counter = 420;
    return counter;
}

// Goes through setVariable, so the release of the old id and the duplicate report apply here too.
// A value of 0, or one beyond the int range, is refused there and the old id stays.
void SHierarchy::setAsNumber(unsigned int n)
{
    setVariable(new SModVariableEntry(QStringLiteral("AS"), QString::number(n), 0));
}

void SHierarchy::memberApplications(QList<QPointer<SAbstractLink>> &out) const
{
    if (!m_scenario)
        return;
    for (const QPointer<SAbstractLink> &a : m_scenario->applicationLinks())
        if (a && a->hierarchy() == this)
            out.append(a);
}

// Collects the distinct networks of the direct members. Networks already in the list count as
// seen, so one list can be passed through several hierarchies without gaining duplicates.
void SHierarchy::networkAddresses(QList<SSubnetAddress *> &out) const
{
    QList<QPointer<SSubnet3D>> subnets;
    QList<QPointer<SLink3D>> links;
    QList<QPointer<SNode3D>> nodes;
    memberSubnets(subnets);
    memberLinks(links);
    memberNodes(nodes);
    // A set beside the list: comparing each network with all before it
    // made a hierarchy of thousands of networks quadratic, once per router.
    QSet<SSubnetAddress *> seen(out.cbegin(), out.cend());
    auto append = [&out, &seen](SSubnetAddress *network) {
        if (network && !seen.contains(network)) {
            seen.insert(network);
            out.append(network);
        }
    };
    for (const QPointer<SSubnet3D> &subnet : std::as_const(subnets))
        if (subnet)
            append(subnet->subnetAddress());
    for (const QPointer<SLink3D> &link : std::as_const(links))
        if (link && link->type() == SComponentKind::Link)
            append(link->linkAddress());
    for (const QPointer<SNode3D> &node : std::as_const(nodes))
        if (node && node->type() == SComponentKind::Satellite && node->propertyType() == QLatin1String("Satellite"))
            append(hierarchySatelliteNetwork(node.data()));
}

// With no host at all the message box is shown; only a host in batch mode sends the text to the
// log instead.
void SHierarchy::showRefusal(const QString &text) const
{
    SVisualizerHost *host = SVisualizerHost::instance();
    if (host && host->isBatchMode()) {
        // No box in batch runs: the refusal goes to the error log file.
        SVisualizerHost::log(text, false);
        return;
    }
    SMessageBox::warning(BUFMainWindow::instance(), tr("Warning"), text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Checks a new value before it is set and returns false, after telling the user, if it must not be
// taken. It changes nothing itself, and keywords without a rule here pass.
bool SHierarchy::validateVariable(const QString &keyword, const QString &value, int)
{
    SHierarchy *parent = parentHierarchy();
    // The constraint may be switched only while the hierarchy is empty, whichever value is asked
    // for, because setVariable answers the switch by recomputing the rectangle that members are
    // placed in.
    if (hierarchyKeywordIs(keyword, "CONSTRAINED")) {
        QList<QPointer<SNode3D>> nodes;
        QList<QPointer<SSwitch3D>> switches;
        QList<QPointer<SSubnet3D>> subnets;
        QList<QPointer<SLink3D>> links;
        QList<QPointer<SAbstractLink>> applications;
        QList<SSubnetAddress *> networks;
        QList<SHierarchy *> children;
        memberNodes(nodes);
        memberSwitches(switches);
        memberSubnets(subnets);
        memberLinks(links);
        memberApplications(applications);
        networkAddresses(networks);
        memberHierarchies(children);
        if (nodes.isEmpty() && switches.isEmpty() && subnets.isEmpty() && links.isEmpty() && applications.isEmpty()
            && networks.isEmpty() && children.isEmpty())
            return true;
        showRefusal(tr("Can not change the hierarchy.\nIt is not empty\n"));
        return false;
    }
    if (hierarchyKeywordIs(keyword, "HIERARCHY-UPPER-RIGHT-CORNER")) {
        // The corner is typed in scenario order, latitude first for lat/lon, which is the order
        // containsPoint expects, so no swap is needed.
        const QPair<double, double> p = SConfigGlobal::parsePoint(value);
        if (!parent || parent->containsPoint(p.first, p.second, 0))
            return true;
        showRefusal(tr("The new upper right corner (%1, %2) is out of range.\n").arg(p.first).arg(p.second));
        return false;
    }
    if (hierarchyKeywordIs(keyword, "HIERARCHY-DIMENSIONS")) {
        QPair<double, double> d = SConfigGlobal::parsePoint(value);
        // Dimensions are width first in both systems, so lat/lon values need scaling from degrees
        // to the arc seconds of m_bounds but no swap.
        if (coordinateSystem() == 1) {
            d.first *= 3600;
            d.second *= 3600;
        }
        const QRectF candidate(m_bounds.x() + m_bounds.width() - d.first, m_bounds.y() + m_bounds.height() - d.second,
                               d.first, d.second);
        if (!parent || hierarchyContainsRect(parent->bounds(), candidate))
            return true;
        showRefusal(tr("The new bounds are out of range.\n"));
        return false;
    }
    if (hierarchyKeywordIs(keyword, "DUMMY-ALTITUDES")) {
        const QPair<double, double> a = SConfigGlobal::parsePoint(value);
        if (!parent)
            return true;
        const double lo = parent->m_lowestAltitude, hi = parent->m_highestAltitude;
        if (a.first >= lo && a.first <= hi && a.second >= lo && a.second <= hi)
            return true;
        showRefusal(tr("The new bounds are out of range.\n"));
        return false;
    }
    return true;
}

void SHierarchy::updateOwnAndParentViews()
{
    hierarchyUpdateViews(this);
    if (SHierarchy *parent = parentHierarchy())
        hierarchyUpdateViews(parent);
}

// Calls the base class directly, because this class's own setVariable ends here and would recurse.
// The entry is handed over with the call, so callers must not delete it afterwards.
void SHierarchy::storeAndRefresh(SModVariableEntry *entry)
{
    SModVariables::setVariable(entry);
    updateOwnAndParentViews();
}

// A nested hierarchy appears as an object in its parent's scene, so a new icon or model has to be
// announced there. Nothing happens while the parent has no scene.
void SHierarchy::updateParentSceneIcon()
{
    SHierarchy *parent = parentHierarchy();
    if (S3DScene *scene = parent ? parent->scene() : nullptr)
        scene->updateComponentObject(7, modelAndIconText() + QStringLiteral("\tfalse"), this);
}

// Titles have the form "parent -> child", so a rename reaches the windows of the direct children
// as well as this one's. Deeper levels do not show this name and are left alone.
void SHierarchy::setWindowTitles()
{
    if (QWidget *window = viewWindow())
        window->setWindowTitle(QStringLiteral("%1 -> %2").arg(parentHierarchy()->name(), name()));
    QList<SHierarchy *> children;
    memberHierarchies(children);
    for (SHierarchy *child : std::as_const(children))
        if (QWidget *window = child->viewWindow())
            window->setWindowTitle(QStringLiteral("%1 -> %2").arg(name(), child->name()));
}

// Takes over the entry: each path either passes it on to be stored or deletes it on refusal. The
// base class is called explicitly for storing, while the code here keeps bounds, names, icons and
// AS ids in step with the stored text.
void SHierarchy::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    // Copied before the entry is given away; the CONSTRAINED branch still needs the value after
    // the store.
    const QString keyword = entry->keyword;
    const QString value = entry->value;

    // This first chain only applies side effects. Control then goes on to the second chain, whose
    // last branch stores the icon, scale and name entries.
    if (hierarchyKeywordIs(keyword, "GUI-NODE-2D-ICON") || hierarchyKeywordIs(keyword, "CLOSE-ICON-IMAGE")) {
        setIconPath(value);
        updateParentSceneIcon();
    } else if (hierarchyKeywordIs(keyword, "GUI-NODE-3D-ICON")) {
        setModelPath(value);
        updateParentSceneIcon();
    } else if (hierarchyKeywordIs(keyword, "GUI-SCALE-FACTOR-3D")) {
        bool ok = false;
        // The factor is a percentage, so 150 scales by 1.5. Zero, negative, non-finite or
        // unreadable values leave the current scale as it is.
        const double scale = value.toDouble(&ok);
        if (ok && std::isfinite(scale) && scale > 0) {
            setScaleFactor(scale / 100);
            if (SHierarchy *parent = parentHierarchy())
                hierarchyUpdateViews(parent);
        }
    } else if (hierarchyKeywordIs(keyword, "HOSTNAME")) {
        setName(value);
        setWindowTitles();
    }

    if (hierarchyKeywordIs(keyword, "HIERARCHY-BACKGROUND-IMAGE")) {
        const QRectF r = displayBounds();
        const QString text = QStringLiteral("%1\t%2\t%3").arg(r.width() / 2).arg(r.height() / 2).arg(value);
        m_backgroundImagePath = value;
        if (S3DScene *s = scene())
            s->updateComponentObject(4, text, nullptr);
        storeAndRefresh(entry);
    } else if (hierarchyKeywordIs(keyword, "SHOW-BACKGROUND-IMAGE")) {
        SModVariables::setVariable(entry);
    } else if (hierarchyKeywordIs(keyword, "HIERARCHY-UPPER-RIGHT-CORNER")) {
        // A new corner moves the rectangle and keeps its size. With a size of 400 by 300, the
        // corner (1200, 900) puts the origin at (800, 600).
        const QPair<double, double> p = SConfigGlobal::parsePoint(value);
        if (coordinateSystem() == 0) {
            writeBoundsVariables(p.first - m_bounds.width(), p.second - m_bounds.height(), m_bounds.width(),
                                 m_bounds.height());
        } else {
            // The corner arrives latitude first, and setBounds wants that order too, so the height
            // is taken from the first number and the width from the second. Corner "22 11" with 1
            // degree of width and 2 of height leads to setBounds(20, 10, 2, 1).
            const QRectF r = displayBounds();
            setBounds(p.first - r.height(), p.second - r.width(), r.height(), r.width());
        }
        storeAndRefresh(entry);
    } else if (hierarchyKeywordIs(keyword, "CONSTRAINED")) {
        // Stored before the reaction below, because setDisplayPosition asks isConstrained and must
        // see the new state. Setting the current position again then centres the rectangle on it
        // and clamps it to the parent.
        SModVariables::setVariable(entry);
        if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            const SVector3 p = displayPosition();
            setDisplayPosition(p.x, p.y, p.z);
        } else if (SHierarchy *parent = parentHierarchy()) {
            // Without the constraint a hierarchy covers its parent's whole area, the same rule
            // propagateBoundsToChildren applies.
            const QRectF &b = parent->bounds();
            writeBoundsVariables(b.x(), b.y(), b.width(), b.height());
        }
        m_viewCreated = false;
    } else if (hierarchyKeywordIs(keyword, "HIERARCHY-DIMENSIONS")) {
        // An unconstrained hierarchy takes its size from the parent, so a size of its own is
        // refused and the entry deleted.
        if (!isConstrained()) {
            delete entry;
            return;
        }
        QPair<double, double> d = SConfigGlobal::parsePoint(value);
        const bool latLon = coordinateSystem() == 1;
        if (latLon) {
            d.first *= 3600;
            d.second *= 3600;
        }
        // Resizing keeps the centre in place. The display position is relative to the parent, so
        // the parent converts it; without a parent the absolute position serves.
        SVector3 s = absolutePosition();
        if (SHierarchy *parent = parentHierarchy()) {
            const SVector3 p = displayPosition();
            s = parent->toScenarioCoordinates(p.x, p.y, p.z);
        }
        // Puts the centre into the axes and units of m_bounds: longitude along x, in arc seconds.
        // In a planar scenario, centre (500, 500) with dimensions "400 200" gives the origin (300,
        // 400).
        const double sx = latLon ? s.y * 3600 : s.x;
        const double sy = latLon ? s.x * 3600 : s.y;
        writeBoundsVariables(sx - d.first / 2, sy - d.second / 2, d.first, d.second);
        storeAndRefresh(entry);
    } else if (hierarchyKeywordIs(keyword, "DUMMY-ALTITUDES")) {
        const QPair<double, double> a = SConfigGlobal::parsePoint(value);
        setDummyAltitudes(a.first, a.second);
        if (S3DScene *s = scene())
            s->resetViewBounds();
        storeAndRefresh(entry);
    } else if (hierarchyKeywordIs(keyword, "AS")) {
        S3DVisualizerScenario *scenario = m_scenario.data();
        bool ok = false;
        const int asId = value.toInt(&ok);
        if (!ok || asId < 1) {
            // The hierarchy keeps its id, so the id stays taken.
            delete entry;
            return;
        }
        // The old id has to be read before the store overwrites it. Changing from 3 to 7 releases
        // 3; setting 3 again releases nothing.
        QString current;
        if (getVariable(QStringLiteral("AS"), 0, current)) {
            const int old = current.toInt(&ok);
            if (ok && old > 0 && old != asId && scenario)
                scenario->releaseAsId(old);
        }
        if (scenario) {
            // A duplicate id is reported once for each other hierarchy that has it, but the new
            // value is still stored.
            for (const QPointer<SHierarchy> &h : scenario->hierarchies()) {
                if (!h || h.data() == this || h->asNumber() != asId)
                    continue;
                SVisualizerHost::log(
                    QStringLiteral("<b>Error:</b> Hierarchies should not contain duplicate AS-ID. Hierarchy "
                                   "[%1] and [%2] have duplicate AS-ID, scenario may execute with errors.")
                        .arg(name(), h->name()),
                    true);
            }
        }
        storeAndRefresh(entry);
    } else {
        storeAndRefresh(entry);
    }
}

// Feeds the display position that results from the base class back through this class's
// setDisplayPosition, so that a constrained rectangle follows the move and is clamped to the
// parent.
void SHierarchy::setPosition(double x, double y, double z)
{
    SAbstractPoint::setPosition(x, y, z);
    const SVector3 p = displayPosition();
    setDisplayPosition(p.x, p.y, p.z);
}

// The position is in the parent's local coordinates and marks the centre. Unconstrained, just the
// point moves and the bounds stay. Constrained, the rectangle is centred on the point, pushed back
// inside the parent, and the corrected centre becomes the position. With a parent from 0 to 1000
// and a width of 200, a requested centre of 950 ends at 900, which is local 400.
void SHierarchy::setDisplayPosition(double a, double b, double c)
{
    if (!isConstrained()) {
        // Members follow an unconstrained hierarchy only when its own parent is moving it, as
        // flagged by moveMembersBy, and not during a paste. The offset must be taken before the
        // base class overwrites the old position.
        if (!hierarchyPasteInProgress() && m_movedByParent) {
            const SVector3 current = displayPosition();
            moveMembersBy(a - current.x, b - current.y, c - current.z);
        }
        SAbstractPoint::setDisplayPosition(a, b, c);
        return;
    }
    SHierarchy *parent = parentHierarchy();
    if (!parent)
        return;
    const bool latLon = coordinateSystem() == 1;
    const SVector3 n = parent->toScenarioCoordinates(a, b, c);
    QRectF r = latLon ? displayBounds() : m_bounds;
    const QRectF p = latLon ? parent->displayBounds() : parent->bounds();
    // The converted point is latitude first in lat/lon, while both rectangles have longitude along
    // x; from here on the arithmetic is the same for both systems.
    const double gx = latLon ? n.y : n.x;
    const double gy = latLon ? n.x : n.y;
    r.moveLeft(gx - r.width() / 2);
    r.moveTop(gy - r.height() / 2);
    // Clamping makes sense only if the rectangle fits on both axes. A larger one skips this block,
    // fails the containment test below and leaves position and bounds as they were.
    if (p.width() >= r.width() && r.height() <= p.height()) {
        if (r.x() < p.x())
            r.moveLeft(p.x());
        else if (p.x() + p.width() < r.x() + r.width())
            r.moveLeft(p.x() + p.width() - r.width());
        if (r.y() + r.height() > p.y() + p.height())
            r.moveTop(p.y() + p.height() - r.height());
        else if (p.y() > r.y())
            r.moveTop(p.y());
        const double cx = r.x() + r.width() / 2;
        const double cy = r.y() + r.height() / 2;
        const SVector3 local = latLon ? parent->toLocalCoordinates(cy, cx, n.z) : parent->toLocalCoordinates(cx, cy, n.z);
        a = local.x;
        b = local.y;
        c = local.z;
    }
    if (hierarchyContainsRect(p, r)) {
        // The offset comes from the clamped target, not the requested one, so members move exactly
        // as far as the hierarchy does. The new bounds are set before the members move, because
        // constrained children clamp themselves against them.
        const SVector3 current = displayPosition();
        const SVector3 d(a - current.x, b - current.y, c - current.z);
        if (latLon)
            setBounds(r.y(), r.x(), r.height(), r.width());
        else
            writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
        if (!hierarchyPasteInProgress())
            moveMembersBy(d.x, d.y, d.z);
        SAbstractPoint::setDisplayPosition(a, b, c);
        if (S3DScene *s = scene())
            s->resetViewBounds();
        hierarchyUpdateViews(this);
    }
    m_snapshotValid = false;
}

// Shifts a constrained hierarchy together with its members. Unlike setDisplayPosition it does not
// clamp: a shift that would leave the parent is dropped whole. With a parent from 0 to 1000 and a
// rectangle from 800 to 1000, a dx of 50 moves nothing. Unconstrained or parentless hierarchies
// just get their views redrawn.
void SHierarchy::moveBy(double dx, double dy, double dz)
{
    SHierarchy *parent = parentHierarchy();
    if (parent && isConstrained()) {
        const bool latLon = coordinateSystem() == 1;
        QRectF r = latLon ? displayBounds() : m_bounds;
        // Local offsets are in arc seconds and the display rectangle is in degrees, hence the
        // division.
        if (latLon)
            r.translate(dx / 3600, dy / 3600);
        else
            r.translate(dx, dy);
        const QRectF p = latLon ? parent->displayBounds() : parent->bounds();
        if (hierarchyContainsRect(p, r)) {
            const SVector3 current = displayPosition();
            SAbstractPoint::setDisplayPosition(current.x + dx, current.y + dy, current.z + dz);
            if (latLon)
                setBounds(r.y(), r.x(), r.height(), r.width());
            else
                writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
            moveMembersBy(dx, dy, dz);
        }
        m_snapshotValid = false;
    }
    hierarchyUpdateViews(this);
}

// Carries the direct members along by the same offset. Members that are not points, and so have no
// position of their own, are passed over.
void SHierarchy::moveMembersBy(double dx, double dy, double dz)
{
    // Work on a snapshot: a member's reaction may change memberships.
    const QList<QPointer<SAbstractComponent>> members = m_memberIndex;
    for (const QPointer<SAbstractComponent> &member : members) {
        if (!member || member.data() == this || member->hierarchy() != this)
            continue;
        auto *point = qobject_cast<SAbstractPoint *>(member.data());
        if (!point)
            continue;
        const SVector3 p = point->displayPosition();
        if (auto *child = qobject_cast<SHierarchy *>(point)) {
            // The flag tells an unconstrained child to take its own members along, which carries
            // the move down through the levels. It is saved and put back rather than cleared, so a
            // flag set by an outer move survives.
            const bool before = child->m_movedByParent;
            child->m_movedByParent = true;
            child->setDisplayPosition(p.x + dx, p.y + dy, p.z + dz);
            child->m_movedByParent = before;
        } else {
            point->setDisplayPosition(p.x + dx, p.y + dy, p.z + dz);
        }
    }
}

// Records that an element changes its holder; either side may be null. Each element remembers its
// slot in the holder's index, so leaving needs no search: the entry is blanked and counted as a
// hole, and the other slots stay valid.
void SHierarchy::noteMembership(SAbstractComponent *element, SHierarchy *from, SHierarchy *to)
{
    if (!element || from == to)
        return;
    qsizetype &slot = element->m_memberSlot;
    // A hierarchy being destroyed has already emptied its index, and a remembered slot may be out
    // of date. The entry is therefore blanked only if it still points to this element; otherwise
    // another member could be dropped.
    if (from && from->m_acceptsMembers && slot >= 0 && slot < from->m_memberIndex.size()) {
        QPointer<SAbstractComponent> &entry = from->m_memberIndex[slot];
        if (entry.data() == element) {
            entry.clear();
            ++from->m_memberHoles;
            slot = -1;
        }
    }
    if (!to || to == element || !to->m_acceptsMembers)
        return;
    // Already listed at its remembered slot, so a second entry would make moves and bounds changes
    // reach it twice.
    if (slot >= 0 && slot < to->m_memberIndex.size() && to->m_memberIndex.at(slot).data() == element)
        return;
    // Compacting waits for more than 16 holes that also make up over half the list, which keeps
    // its cost rare: 20 holes in 30 entries trigger it, 20 in 50 do not. It must run before the
    // new slot is taken from the list size, since it renumbers.
    if (to->m_memberHoles > 16 && to->m_memberHoles * 2 > to->m_memberIndex.size())
        to->compactMembers();
    slot = to->m_memberIndex.size();
    to->m_memberIndex.append(element);
}

// Closes the holes and gives each remaining member its new slot. Entries A, empty, B, empty, C
// become A at 0, B at 1 and C at 2, in the same order. Code walking the index while elements react
// works on a copy, as this replaces the list.
void SHierarchy::compactMembers()
{
    QList<QPointer<SAbstractComponent>> live;
    live.reserve(m_memberIndex.size() - m_memberHoles);
    for (qsizetype i = 0, n = m_memberIndex.size(); i < n; ++i) {
        SAbstractComponent *member = m_memberIndex.at(i).data();
        // Drops empty entries, entries whose element remembers another slot, and elements that now
        // belong to another hierarchy.
        if (!member || member->m_memberSlot != i || member->hierarchy() != this)
            continue;
        member->m_memberSlot = live.size();
        live.append(m_memberIndex.at(i));
    }
    m_memberIndex = std::move(live);
    m_memberHoles = 0;
}

// Applies whatever the model name stands for: a router model, a platform, or both if the name is
// known to both libraries. Without a holder nothing is applied; the platform library is merely
// brought into being.
void SHierarchy::slotCheckForRouterModel()
{
    if (!hierarchy()) {
        SPlatformLibrary::instance();
        return;
    }
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    QString modelName;
    if (!getVariable(QStringLiteral("ModelName"), 0, modelName))
        modelName = scenario->guiStates()->currentToolsetItemDetail();
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    if (SRouterModel *model = library->findModel(modelName))
        library->applyModel(model, this);
    applyPlatform(modelName);
}

// Fills this hierarchy with the elements a platform lists. For each unit it works out what the
// name stands for, lets the placement engine choose positions inside the bounds, and creates one
// element per position. Nested platforms recurse through the constructor of the child hierarchy.
// An unknown name changes nothing.
void SHierarchy::applyPlatform(const QString &modelName)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    SPlatform *platform = SPlatformLibrary::instance()->platformByName(modelName);
    if (!platform || !scenario)
        return;
    QStringList &chain = hierarchyPlatformChain();
    // The guard below takes the name off again on leaving the function, so the chain lists exactly
    // the expansions still running. If A holds B and B holds A, the chain reads A, B when the
    // inner A is met, and that unit is skipped.
    chain.append(platform->name);
    struct ChainGuard
    {
        QStringList &chain;
        ~ChainGuard() { chain.removeLast(); }
    } guard{chain};

    const QString background = platform->backgroundiconfile;
    if (!background.isEmpty() && background.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0) {
        addVariable(QStringLiteral("SHOW-BACKGROUND-IMAGE"), QStringLiteral("YES"));
        m_backgroundImagePath = background;
        addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), background);
    }
    addVariable(QStringLiteral("GUI-NODE-2D-ICON"), platform->iconfile);

    const bool latLon = coordinateSystem() != 0;
    TerrainData region;
    const QRectF display = displayBounds();
    if (!latLon) {
        region.origin.common = {m_bounds.x(), m_bounds.y(), m_lowestAltitude};
        region.dimensions.common = {m_bounds.width(), m_bounds.height(), m_highestAltitude};
    } else {
        // The region is latitude first, so x and y trade places, and only the extents are turned
        // into metres while the origin stays in degrees. A height of 2 degrees becomes about
        // 222529.48 metres.
        region.origin.common = {display.y(), display.x(), m_lowestAltitude};
        region.dimensions.common = {display.height() * kHierarchyMetresPerDegree,
                                    display.width() * kHierarchyMetresPerDegree, m_highestAltitude};
    }
    if (!background.isEmpty()) {
        m_backgroundImagePath = background;
        addVariable(QStringLiteral("HIERARCHY-BACKGROUND-IMAGE"), background);
    }

    SRouterModelLibrary *library = scenario->routerModelLibrary();
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    static const QStringList keywords = {QStringLiteral("RANDOM"), QStringLiteral("UNIFORM"), QStringLiteral("GRID"),
                                         QStringLiteral("PEDESTRIAN"), QStringLiteral("FILE"),
                                         QStringLiteral("EXTERNAL")};
    // A copy: a nested platform's expansion must not see a changed list.
    const QList<SPlatformUnit> units = [platform] {
        QList<SPlatformUnit> list;
        for (const SPlatformUnit *unit : std::as_const(platform->units))
            if (unit)
                list.append(*unit);
        return list;
    }();
    for (const SPlatformUnit &unit : units) {
        bool ok = false;
        // A population that is not a number counts as 0 and makes no elements; a negative or too
        // large one is logged and the unit skipped.
        int count = unit.pop.trimmed().toInt(&ok);
        if (!ok)
            count = 0;
        if (count < 0 || count > maxUnitPopulation) {
            SVisualizerHost::log(QStringLiteral("Unit '%1' of platform '%2' asks for %3 elements; a unit may hold 0 "
                                                "to %4. The unit is skipped.")
                                     .arg(unit.name, platform->name, unit.pop.trimmed())
                                     .arg(maxUnitPopulation),
                                 true);
            continue;
        }

        // What the unit's name stands for decides what each position gets.
        SRouterModel *model = library->findModel(unit.name);
        const SComponentKind modelType = model ? SRouterModelLibrary::modelTypeOf(model) : SComponentKind::Unset;
        // A router model takes precedence: a platform of the same name is looked up only when no
        // model was found.
        SPlatform *nested = model ? nullptr : SPlatformLibrary::instance()->platformByName(unit.name);
        if (nested && chain.contains(nested->name)) {
            SVisualizerHost::log(QStringLiteral("Platform '%1' contains platform '%2', which already contains it; "
                                                "the unit is skipped.")
                                     .arg(platform->name, nested->name),
                                 true);
            nested = nullptr;
        }

        QString dist = unit.dist;
        QString positionFile;
        // The keywords are tried first, so a file that happens to be called GRID does not replace
        // the distribution of that name. Any other text that names an existing file is read as a
        // list of positions.
        if (!keywords.contains(dist, Qt::CaseInsensitive) && QFileInfo::exists(dist)) {
            positionFile = dist;
            dist = QStringLiteral("FILE");
        }
        std::vector<NodePlacementRecord> results;
        {
            // The block ends the engine's life before elements are created, as creating one may
            // start a nested expansion with an engine of its own.
            SNodePlacementEngine engine(scenario);
            double gridUnit = scenario->configGlobal()->gridUnit();
            engine.placeNodes(count, unit.name, placementCounter(), dist, gridUnit, results, &region, 0,
                              positionFile);
            // Advanced before it is known whether the unit makes anything, so a unit with an
            // unknown name still uses up a number.
            ++placementCounter();
        }
        const bool makesSomething =
            nested
            || (model
                && (modelType == SComponentKind::Device || modelType == SComponentKind::Switch
                    || modelType == SComponentKind::Satellite || modelType == SComponentKind::WiredSubnet
                    || modelType == SComponentKind::WirelessSubnet));
        if (!makesSomething)
            continue;
        // The engine may deliver fewer positions than asked for, and only those are used: 8
        // results for 10 elements make 8.
        const int placed = std::min<int>(count, int(results.size()));
        for (int i = 0; i < placed; ++i) {
            const Coordinates &p = results[size_t(i)].mobility.current.position;
            const SVector3 d = toLocalCoordinates(p.common.c1, p.common.c2, p.common.c3);
            SAbstractComponent *made = nullptr;
            if (nested) {
                // Laid out as setBounds expects it, latitude first in degrees for lat/lon. The
                // child begins with the full area of this hierarchy.
                const QRectF regionRect = latLon ? QRectF(display.y(), display.x(), display.height(), display.width())
                                                 : m_bounds;
                const QString nestedName = unit.name;
                // By the time the constructor returns, the nested platform has been expanded: the
                // name passed here becomes ModelName, which the constructor's last step looks up.
                auto *child = new SHierarchy(-1, scenario, this, &regionRect, &nestedName);
                child->setDisplayPosition(d.x, d.y, d.z);
                child->setName(unit.name + QString::number(child->id()));
                // Constrained only after the position is set, because setVariable fits the
                // rectangle around the position the child has at that moment.
                if (nested->propertytype == QLatin1String("ConstrainedHierarchy"))
                    child->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("True"), 0));
                scenario->addHierarchy(child);
                made = child;
            } else if (modelType == SComponentKind::WiredSubnet || modelType == SComponentKind::WirelessSubnet) {
                auto *subnet = new SSubnet3D(modelType, this);
                if (manager)
                    manager->assignPointAddress(subnet);
                subnet->setDisplayPosition(d.x, d.y, d.z);
                scenario->addSubnet(subnet);
                subnet->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"),
                                                          modelType == SComponentKind::WiredSubnet
                                                              ? QStringLiteral("MAC802.3")
                                                              : QStringLiteral("MACDOT11"),
                                                          0));
                library->applyModel(model, subnet);
                made = subnet;
            } else {
                SNode3D *device = hierarchyMakeDevice(modelType, this);
                if (manager)
                    manager->assignPointAddress(device);
                device->setDisplayPosition(d.x, d.y, d.z);
                device->setName(unit.name + QString::number(device->id()));
                // The cast holds because hierarchyMakeDevice creates an SSwitch3D for exactly this
                // type. Switches are kept in a scenario list of their own, which memberSwitches
                // reads.
                if (modelType == SComponentKind::Switch)
                    scenario->addSwitch(static_cast<SSwitch3D *>(device));
                else
                    scenario->addNode(device);
                if (modelType == SComponentKind::Satellite)
                    device->setVariable(
                        new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("SATCOM"), 0));
                library->applyModel(model, device);
                made = device;
            }
            // A device starts with the scenario's placement, as one dropped
            // on the canvas does; the other elements are placed by file.
            if (!qobject_cast<SNode3D *>(made) || !scenario->applyDefaultNodePlacement(made))
                made->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
        }
    }
}
