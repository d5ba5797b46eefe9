/*
 * Gives positioned elements their coordinates, faults, parameter look-ups and ties to links,
 * applications and networks. Two positions are kept with a state telling which was set last, and
 * reading the other converts it through the hierarchy. Construction appends the element to a
 * process-wide linked list; destruction detaches links, applications, addresses and faults before
 * leaving it. Faults are owned here, and an open edit holds a second list of the same pointers so
 * that it can be dropped or kept.
 */
#include "Visualizer/Elements/SAbstractPoint.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SRouterModelLibrary.h"

namespace {
// The two ends of a doubly linked list threaded through the elements' own m_previousPoint and
// m_nextPoint; both are null while no point lives.
struct PointRegistry
{
    SAbstractPoint *first = nullptr;
    SAbstractPoint *last = nullptr;
};

PointRegistry &registry()
{
    // Built on first call, so a point constructed during static initialisation of another source
    // file still finds it ready.
    static PointRegistry points;
    return points;
}
} // namespace

QList<SAbstractPoint *> SAbstractPoint::allPoints()
{
    // The result is a snapshot of plain pointers: a point destroyed afterwards stays in it, so it
    // should not be kept across deletions.
    QList<SAbstractPoint *> points;
    for (SAbstractPoint *p = registry().first; p; p = p->m_nextPoint)
        points.append(p);
    return points;
}

void SAbstractPoint::registerPoint()
{
    // Appends at the tail, which keeps the order of construction. The conditional picks the slot
    // to fill: the old last point's next pointer, or the list head when the list was empty.
    PointRegistry &points = registry();
    m_previousPoint = points.last;
    m_nextPoint = nullptr;
    (m_previousPoint ? m_previousPoint->m_nextPoint : points.first) = this;
    points.last = this;
}

void SAbstractPoint::unregisterPoint()
{
    // Each neighbour is joined to the other; where one is missing, the matching end of the list
    // moves instead. Removing the only point therefore sets both ends to null.
    PointRegistry &points = registry();
    (m_previousPoint ? m_previousPoint->m_nextPoint : points.first) = m_nextPoint;
    (m_nextPoint ? m_nextPoint->m_previousPoint : points.last) = m_previousPoint;
    m_previousPoint = m_nextPoint = nullptr;
}

SAbstractPoint::SAbstractPoint()
{
    registerPoint();
}

SAbstractPoint::SAbstractPoint(const SAbstractPoint &other)
    : SAbstractComponent(other)
    , m_displayPosition(other.m_displayPosition)
    , m_iconPath(other.m_iconPath)
    , m_modelPath(other.m_modelPath)
    , m_scaleFactor(other.m_scaleFactor)
{
    // Each point deletes its own faults, so the copy needs separate objects. Links, applications
    // and network counts are not taken over, and the cache state starts as DisplaySetLast, so the
    // scenario position is worked out from the copied display position.
    for (SFaults *fault : other.m_faults)
        m_faults.append(new SFaults(*fault));
    registerPoint();
}

SAbstractPoint::~SAbstractPoint()
{
    if (SHierarchy *h = hierarchy()) {
        S3DVisualizerScenario *scenario = h->scenario();
        // The list is copied and emptied first, so that nothing the removals do can change what
        // the loops walk.
        const QList<SLink3D *> links = m_links;
        m_links.clear();
        for (SLink3D *link : links)
            link->forgetListingAt(this);
        for (SLink3D *link : links) {
            // Both marks are set before removeLink() so that they are in place while it runs.
            link->setEndpointDeleted(true);
            link->setDyingEndpoint(this);
            if (scenario)
                scenario->removeLink(link);
        }
        const QList<SAbstractLink *> applications = m_applicationLinks;
        m_applicationLinks.clear();
        if (scenario) {
            for (SAbstractLink *application : applications)
                scenario->removeApplicationLink(application);
            // A closing scenario's manager deletes every network after the
            // elements, and a network's end only reads its members as keys:
            // handing each address back first would renumber a pool that
            // is about to go, per element.
            SSubnetAddressManager *manager = scenario->subnetAddressManager();
            // One flag alone does not skip the release: the scenario and the manager must both be
            // closing.
            if (manager && !(scenario->isBeingDestroyed() && manager->closing())) {
                manager->releasePointAddress(this);
                // No network may keep a member that is gone, whichever
                // network the release above chose.
                while (SSubnetAddress *network = manager->networkOf(this))
                    network->removeMember(this);
            }
        }
    }
    if (S3DVisualizerScenario *scenario = owningScenario())
        scenario->unregisterComponent(this);
    // Entries removed during an open dialog's edit live only in the copy.
    clearTempFaults();
    // Must follow clearTempFaults(), which spares the faults still in m_faults; with that list
    // already emptied, the shared ones would be deleted twice.
    qDeleteAll(m_faults);
    m_faults.clear();
    // Left until last, so the point is still in allPoints() while its links and applications are
    // being removed.
    unregisterPoint();
}

void SAbstractPoint::countNetworkLink(SSubnetAddress *network, int delta)
{
    m_networkLinks.add(network, delta);
}

int SNetworkLinkCounts::value(const SSubnetAddress *network) const
{
    // A table with entries is the only store in use. The cast merely matches the key type; the
    // network is not changed.
    if (!m_many.isEmpty())
        return m_many.value(const_cast<SSubnetAddress *>(network));
    for (const auto &entry : m_few)
        if (entry.first == network)
            return entry.second;
    return 0;
}

void SNetworkLinkCounts::add(SSubnetAddress *network, int delta)
{
    // Once in the table, the counts stay there until the last one goes, even when fewer than kFew
    // networks remain.
    if (!m_many.isEmpty()) {
        AddToCount(m_many, network, delta);
        // An emptied table keeps its buckets; the point is back to the
        // inline counts and should not carry them.
        if (m_many.isEmpty())
            m_many = {};
        return;
    }
    for (qsizetype i = 0; i < m_few.size(); ++i) {
        auto &entry = m_few[i];
        if (entry.first != network)
            continue;
        entry.second += delta;
        if (entry.second <= 0) {
            // The last entry fills the gap, which is cheap but gives up the order of the entries.
            entry = m_few.at(m_few.size() - 1);
            m_few.removeLast();
        }
        return;
    }
    // An unmatched removal is dropped here, so no negative count is ever entered.
    if (delta <= 0)
        return;
    if (m_few.size() < kFew) {
        m_few.append({network, delta});
        return;
    }
    // Reached by the ninth network: the eight inline counts move to the table, the array is
    // emptied and the ninth is inserted, so the two stores are never filled together.
    for (const auto &entry : std::as_const(m_few))
        m_many.insert(entry.first, entry.second);
    m_few.clear();
    m_many.insert(network, delta);
}

QPointer<SInterface> SAbstractPoint::defaultInterface()
{
    // A null result makes collectInterfaces() add nothing for a point without links.
    return {};
}

void SAbstractPoint::setDefaultInterface(SInterface *)
{
}

void SAbstractPoint::updateInterfaces()
{
}

SVector3 SAbstractPoint::displayPosition()
{
    // Without a hierarchy the state stays ScenarioSetLast and the stored display position is
    // returned, so the conversion is still made on a later call once there is a hierarchy.
    if (m_cacheState == ScenarioSetLast) {
        if (SHierarchy *h = hierarchy()) {
            m_displayPosition = h->toLocalCoordinates(m_scenarioPosition.x, m_scenarioPosition.y,
                                                      m_scenarioPosition.z);
            if (S3DVisualizerScenario *scenario = h->scenario())
                m_displayPosition = scenario->alignToGround(m_displayPosition, this);
            m_cacheState = BothAgree;
        }
    }
    return m_displayPosition;
}

void SAbstractPoint::setDisplayPosition(double x, double y, double z)
{
    m_cacheState = DisplaySetLast;
    SVector3 p(x, y, z);
    SHierarchy *h = hierarchy();
    if (!canChangeAltitude() && h && h->scenario())
        p = h->scenario()->alignToGround(p, this);
    // The old position is put back if the new one, turned into scenario coordinates, lies outside
    // the hierarchy. Without a hierarchy nothing is checked.
    const SVector3 old = m_displayPosition;
    m_displayPosition = p;
    if (h) {
        const SVector3 s = h->toScenarioCoordinates(p.x, p.y, p.z);
        if (!h->containsPoint(s.x, s.y, s.z))
            m_displayPosition = old;
    }
}

void SAbstractPoint::setDisplayPositionOnGround(double x, double y, double z)
{
    SHierarchy *h = hierarchy();
    if (h && h->scenario())
        m_displayPosition = h->scenario()->alignToGround(SVector3(x, y, z), this);
    else
        m_displayPosition = SVector3(x, y, z);
}

void SAbstractPoint::moveBy(double dx, double dy, double dz)
{
    m_displayPosition = m_displayPosition + SVector3(dx, dy, dz);
}

SVector3 SAbstractPoint::absolutePosition()
{
    // The reverse of displayPosition(), except that without a hierarchy the display position is
    // taken over unchanged and counts as agreeing.
    if (m_cacheState == DisplaySetLast) {
        if (SHierarchy *h = hierarchy())
            m_scenarioPosition = h->toScenarioCoordinates(m_displayPosition.x, m_displayPosition.y,
                                                          m_displayPosition.z);
        else
            m_scenarioPosition = m_displayPosition;
        m_cacheState = BothAgree;
    }
    return m_scenarioPosition;
}

void SAbstractPoint::setPosition(double x, double y, double z)
{
    // A position outside the hierarchy is ignored silently, leaving both the stored position and
    // the cache state as they were.
    if (SHierarchy *h = hierarchy()) {
        if (!h->containsPoint(x, y, z, type() == SComponentKind::Satellite))
            return;
    }
    // The bounds check above used the caller's z; only now is it replaced. With a stored z of 5, a
    // ground-bound element sent to (10, 20, 30) ends at (10, 20, 5).
    if (!canChangeAltitude())
        z = m_scenarioPosition.z;
    m_scenarioPosition = SVector3(x, y, z);
    m_cacheState = ScenarioSetLast;
}

bool SAbstractPoint::canChangeAltitude() const
{
    // The two satellite tests come first, so they win over MOBILITY-GROUND-NODE set to YES. Any
    // other value of that parameter leaves the altitude free.
    if (type() == SComponentKind::Satellite)
        return true;
    if (effectiveVariable(QStringLiteral("DUMMY-INTERFACE-TYPE"))
            .compare(QLatin1String("SUBNET-ADVANCE-SATELLITE"), Qt::CaseInsensitive) == 0)
        return true;
    if (effectiveVariable(QStringLiteral("MOBILITY-GROUND-NODE")).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

QString SAbstractPoint::modelAndIconText() const
{
    // Both paths go into one arg() call, so a "%1" or "%2" inside a path is not replaced in turn.
    return QStringLiteral("%1\t%2").arg(m_modelPath, m_iconPath);
}

QString SAbstractPoint::effectiveVariable(const QString &keyword) const
{
    QString value;
    if (getVariable(keyword, 0, value))
        return value;
    // Only the owner's own value is borrowed; the owner's fallbacks are not consulted, and the
    // search goes on at scenario level.
    if (type() == SComponentKind::Waypoint)
        if (auto *waypoint = qobject_cast<const SWayPoint *>(this))
            if (SAbstractComponent *owner = waypoint->owner())
                if (owner->getVariable(keyword, 0, value))
                    return value;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        if (scenario->configGlobal()->getVariable(keyword, 0, value))
            return value;
    // Answered before the catalogue is asked, so a catalogue default for this keyword has no
    // effect on points.
    if (keyword == QLatin1String("MOBILITY-GROUND-NODE"))
        return QStringLiteral("NO");
    const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(propertyType(), keyword);
    if (variables && !variables->isEmpty())
        return variables->first()->attribute(QStringLiteral("default"));
    return {};
}

void SAbstractPoint::collectInterfaces(QList<SInterface *> &out)
{
    // An unlinked point is represented by its default interface, but switches and ATM devices
    // report none until they are linked.
    if (m_links.isEmpty()) {
        if (type() == SComponentKind::Switch || type() == SComponentKind::AtmDevice)
            return;
        if (QPointer<SInterface> interface = defaultInterface())
            out.append(interface.data());
        return;
    }
    for (SLink3D *link : std::as_const(m_links)) {
        // A link adds at most one interface: if both its ends are this point, the source interface
        // is taken and the destination one only when the source has none.
        if (link->source() == this && link->sourceInterface())
            out.append(link->sourceInterface());
        else if (link->destination() == this && link->destinationInterface())
            out.append(link->destinationInterface());
    }
}

void SAbstractPoint::addFault(SFaults *fault)
{
    // The point takes ownership and deletes the fault later; null is ignored.
    if (fault)
        m_faults.append(fault);
}

void SAbstractPoint::removeFault(SFaults *fault)
{
    if (!fault)
        return;
    // A fault in the temporary list is only unlisted, because restoreFaultsFromTemp() may bring it
    // back; otherwise clearTempFaults() deletes it.
    if (m_tempFaults.contains(fault)) {
        m_faults.removeAll(fault);
        return;
    }
    // Deleted only if it was listed here, so a fault belonging to another point is left alone.
    if (m_faults.removeAll(fault) > 0)
        delete fault;
}

void SAbstractPoint::copyFaultsToTemp()
{
    // Copies pointers, not faults. Starting from A and B, suppose an edit removes B and adds C:
    // restoring deletes C and lists A and B again, while clearing without restoring deletes B and
    // keeps A and C.
    m_tempFaults.append(m_faults);
}

void SAbstractPoint::restoreFaultsFromTemp()
{
    // Faults added during the dropped edit are no longer listed anywhere.
    for (SFaults *fault : std::as_const(m_faults))
        if (!m_tempFaults.contains(fault))
            delete fault;
    // The temporary list stays filled; clearing it afterwards deletes nothing, since each of its
    // faults is listed again.
    m_faults = m_tempFaults;
}

void SAbstractPoint::clearTempFaults()
{
    for (qsizetype i = m_tempFaults.size() - 1; i >= 0; --i) {
        SFaults *fault = m_tempFaults.at(i);
        if (!m_faults.contains(fault))
            delete fault;
    }
    m_tempFaults.clear();
}

QString SAbstractPoint::deviceTypeText() const
{
    // The library is read once per scenario, on first use; a reopened
    // scenario names its routers as well as one just built.
    if (S3DVisualizerScenario *scenario = owningScenario()) {
        // An empty name means no model was matched, and the type name is used as it is without a
        // scenario.
        const QString model = scenario->routerModelLibrary()->modelBuiltFrom(this);
        if (!model.isEmpty())
            return model;
    }
    return typeName();
}

void SAbstractPoint::slotCheckForRouterModel()
{
    SHierarchy *h = hierarchy();
    S3DVisualizerScenario *scenario = h ? h->scenario() : nullptr;
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    if (!states || !states->hasToolsetItemDetail())
        return;
    // The model chosen in the toolset applies only to an element of the kind currently selected
    // there, compared without regard to case.
    if (states->currentToolsetItem().compare(propertyType(), Qt::CaseInsensitive) != 0)
        return;
    if (propertyType().compare(QLatin1String("Hierarchy"), Qt::CaseInsensitive) == 0)
        return;
    SRouterModelLibrary *library = scenario->routerModelLibrary();
    // An unknown model name leaves the element unchanged.
    if (SRouterModel *model = library->findModel(states->currentToolsetItemDetail()))
        library->applyModel(model, this);
}

namespace {
bool showsApplicationIcon(const SAbstractLink *link)
{
    // The cast gives null for a link that is not an application, which then counts as having no
    // icon.
    auto *application = qobject_cast<const SApplicationLink *>(link);
    return application && (application->isMulticast() || application->isLoopback() || application->isDynamicAddress());
}
} // namespace

int SAbstractPoint::applicationIconIndex(const SAbstractLink *application) const
{
    int row = 0;
    // Applications without an icon take up no row: for a plain, a multicast and a loopback one in
    // that order, the loopback one is in row 1. The plain one gives -1 although it is attached.
    for (const SAbstractLink *link : m_applicationLinks) {
        if (!showsApplicationIcon(link))
            continue;
        if (link == application)
            return row;
        ++row;
    }
    return -1;
}

int SAbstractPoint::applicationIconCount() const
{
    int count = 0;
    for (const SAbstractLink *link : m_applicationLinks) {
        // Uses the same test as applicationIconIndex(), so the valid rows run from 0 to this count
        // less one.
        if (showsApplicationIcon(link))
            ++count;
    }
    return count;
}
