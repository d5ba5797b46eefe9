/*
 * Implements a rectangular region of a scenario that other components can belong to, nested as a
 * tree. Bounds are held with x before y, in scenario units or, for latitude/longitude, in
 * arcseconds with longitude as x. Changing them also rewrites the text variables and pushes the
 * change down to child hierarchies. Settings such as the AS number are parsed from text variables
 * at each call. The constructor sets the parent first, because the altitude range is checked
 * against it, and the destructor removes the members before the scenario forgets the hierarchy.
 */
#include "Visualizer/SHierarchy.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SConfigGlobal.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SSubnet3D.h"
#include "Visualizer/SSwitch3D.h"
#include "Visualizer/SVisualizerApp.h"

#include "PropertyDialog/SModVariableEntry.h"

#include <QSet>
#include <QWidget>

#include <cmath>
#include <limits>

namespace {
QString pairText(double a, double b)
{
    return QStringLiteral("%1 %2").arg(a).arg(b);
}
} // namespace

// Read from the environment at each call. Unset, unparsable or infinite text gives 1.0, and the
// result is above zero in each case, which toScenarioCoordinates needs because it divides by it.
// For example, 0.05 stays 0.05, -3 gives 0.1 and 5000 gives 1000.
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

SHierarchy::SHierarchy(int id, S3DVisualizerScenario *scenario, SHierarchy *parent, const QRectF *bounds,
                       const QString *modelName)
    : m_scenario(scenario)
{
    setHierarchy(parent);
    if (bounds && parent) {
        setBounds(bounds->x(), bounds->y(), bounds->width(), bounds->height());
    } else if (parent) {
        // The parent's bounds are already in stored units, so they go through
        // writeBoundsVariables; in the latitude/longitude system setBounds would multiply them by
        // 3600 again.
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
    setType(4);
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
    slotCheckForRouterModel();
}

SHierarchy::~SHierarchy()
{
    if (m_splitView)
        m_splitView->hide();
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (scenario) {
        // The initial AS text of -1 does not parse as unsigned, so asNumber() returns -1 and no
        // number is released.
        if (asNumber() > 0)
            scenario->releaseAsId(asNumber());
        QList<SAbstractComponent *> members;
        scenario->componentsInHierarchy(this, members);
        for (SAbstractComponent *member : std::as_const(members)) {
            const int t = member->type();
            if (t >= 13 && t <= 18)
                scenario->removeComponent(member);
        }
        // The list is collected again because the old one still names the members just removed.
        members.clear();
        scenario->componentsInHierarchy(this, members);
        for (SAbstractComponent *member : std::as_const(members))
            scenario->removeComponent(member);
    }
    // The root's views belong to the visualizer's tab; only the windows of
    // nested hierarchies are this hierarchy's to delete.
    if (m_splitView && parentHierarchy())
        delete m_splitView.data();
    if (scenario) {
        // Asked before forgetHierarchy, so the answer does not depend on what that call does to
        // the scenario's root.
        const bool root = scenario->rootHierarchy() == this;
        scenario->forgetHierarchy(this);
        if (root && !scenario->isBeingDestroyed())
            if (SVisualizerApp *app = SVisualizerApp::existingInstance())
                app->removeScenario(scenario);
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

SHierarchy *SHierarchy::parentHierarchy() const
{
    // A hierarchy that is its own hierarchy() counts as having no parent, so walks up the tree end
    // there.
    SHierarchy *p = hierarchy();
    return p == this ? nullptr : p;
}

int SHierarchy::coordinateSystem() const
{
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        return scenario->configGlobal()->settings()->coordinateSystem;
    return 0;
}

void SHierarchy::centre(double &cx, double &cy) const
{
    cx = (m_bounds.x() + m_bounds.width() - m_bounds.x()) * 0.5;
    cy = (m_bounds.y() + m_bounds.height() - m_bounds.y()) * 0.5;
}

SVector3 SHierarchy::toLocalCoordinates(double x, double y, double z) const
{
    double cx, cy;
    centre(cx, cy);
    if (coordinateSystem() == 0)
        return {x - cx, y - cy, z};
    // Here x is latitude and y longitude in degrees, and the local axes take longitude first. With
    // bounds 0, 0, 7200, 3600 and a multiplier of 1, the point (0.5, 1, 100) becomes (0, 0, 10),
    // and toScenarioCoordinates turns that back into the same point.
    return {y * 3600 - m_bounds.x() - cx, x * 3600 - m_bounds.y() - cy, (z / 10) * altitudeMultiplier()};
}

SVector3 SHierarchy::toScenarioCoordinates(double a, double b, double c) const
{
    double cx, cy;
    centre(cx, cy);
    if (coordinateSystem() == 0)
        return {a + cx, b + cy, c};
    return {(b + cy + m_bounds.y()) / 3600, (a + cx + m_bounds.x()) / 3600, c * 10 / altitudeMultiplier()};
}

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

bool SHierarchy::containsPoint(double x, double y, double, bool) const
{
    // Edges count as inside, which QRectF::contains does not promise for
    // the right and bottom edges of a rectangle built from a size.
    auto inside = [](const QRectF &r, double px, double py) {
        return px >= r.left() && px <= r.left() + r.width() && py >= r.top() && py <= r.top() + r.height();
    };
    if (coordinateSystem() == 0)
        return inside(m_bounds, x, y);
    // The point comes with latitude first, while displayBounds() has longitude as x, so the two
    // are swapped.
    return inside(displayBounds(), y, x);
}

void SHierarchy::writeBoundsTexts(const QRectF &display)
{
    const double l = display.x(), t = display.y(), w = display.width(), h = display.height();
    // Outside system 0 the corner text puts latitude first, but the dimensions stay width then
    // height. A display rectangle 10, 20, 5, 3 gives the corner 15 23 in system 0 and 23 15
    // otherwise, with dimensions 5 3 both times.
    const QString corner = coordinateSystem() == 0 ? pairText(l + w, t + h) : pairText(t + h, l + w);
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), corner, 0));
    storeVariable(new SModVariableEntry(QStringLiteral("HIERARCHY-DIMENSIONS"), pairText(w, h), 0));
}

void SHierarchy::setBounds(double a, double b, double c, double d)
{
    m_bounds = QRectF(a, b, c, d);
    const bool latLon = m_scenario && coordinateSystem() == 1;
    // Latitude and its extent come in as a and c, longitude as b and d. Input 1, 2, 3, 4 is stored
    // as 7200, 3600, 14400, 10800; then a to d are reloaded as 2, 1, 4, 3, which gives the corner
    // text 4 6 and the dimensions 4 3.
    if (latLon) {
        m_bounds = QRectF(b * 3600, a * 3600, d * 3600, c * 3600);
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

void SHierarchy::writeBoundsVariables(double x, double y, double width, double height)
{
    // Negative sizes are turned around, so x 100 with width -50 becomes x 50 with width 50. The
    // edge tests in containsPoint and propagateBoundsToChildren rely on sizes that are not
    // negative.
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

// Adjusts children through writeBoundsVariables, which calls this method again on the child, so a
// change runs down the tree until a constrained child already fits.
void SHierarchy::propagateBoundsToChildren()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    QList<SAbstractComponent *> members;
    scenario->componentsInHierarchy(this, members);
    const QRectF p = m_bounds;
    for (SAbstractComponent *member : std::as_const(members)) {
        auto *child = qobject_cast<SHierarchy *>(member);
        // A hierarchy listed among its own members would otherwise recurse without end.
        if (!child || child == this)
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
        // Size is cut before position, because a rectangle no larger than the parent can then be
        // shifted to fit both edges. With a parent from 0 to 100, a child at 80 with width 40
        // moves to 60 and keeps its width.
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
        if (r != child->bounds())
            child->writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
    }
}

void SHierarchy::setDummyAltitudes(double lowest, double highest)
{
    SHierarchy *parent = parentHierarchy();
    // A nested hierarchy takes the new range only when both ends lie within the parent's range;
    // otherwise its fields stay as they are. The text variable is written in either case.
    if (!parent
        || (lowest >= parent->m_lowestAltitude && lowest <= parent->m_highestAltitude
            && highest >= parent->m_lowestAltitude && highest <= parent->m_highestAltitude)) {
        m_lowestAltitude = lowest;
        m_highestAltitude = highest;
    }
    storeVariable(new SModVariableEntry(QStringLiteral("DUMMY-ALTITUDES"), pairText(lowest, highest), 0));
}

void SHierarchy::setAltitudeRange(double lowest, double highest)
{
    // The range can only narrow: from -1 to 100, a call with 10 and 200 leaves 10 to 100, while
    // the variable stores 10 200.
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

int SHierarchy::asNumber() const
{
    QString text;
    if (!getVariable(QStringLiteral("AS"), 0, text))
        return -1;
    bool ok = false;
    const uint n = text.toUInt(&ok);
    // The result is -1 for unparsable or negative text and for a number too large for int; zero is
    // passed through.
    return ok && n <= uint(std::numeric_limits<int>::max()) ? int(n) : -1;
}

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

// Like the other member functions below, this appends to out without clearing it and takes direct
// members, not those of nested hierarchies.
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
    // The comparison uses hierarchy(), not parentHierarchy(), so a hierarchy that is its own
    // hierarchy() lists itself, and a recursive caller has to skip it.
    for (const QPointer<SHierarchy> &h : m_scenario->hierarchies())
        if (h && h->hierarchy() == this)
            out.append(h.data());
}

QList<SHierarchy *> SHierarchy::pathBetween(SHierarchy *from, SHierarchy *to)
{
    // Two null arguments also end here and give a list with one null entry.
    if (from == to)
        return {from};
    if (!from)
        return {to};
    if (!to)
        return {from};
    auto chain = [](SHierarchy *h) {
        QList<SHierarchy *> list;
        QSet<SHierarchy *> seen;
        // The seen set ends the walk if the parent links form a loop.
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
    // Both chains run upwards, so the shared part is at the end. It is stripped from both, and the
    // last entry stripped is the nearest common ancestor. With A1 in A, and A and B in R, the
    // chains from A1 to B are A1, A, R and B, R; R is common, and the result is A1, A, R, B.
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
