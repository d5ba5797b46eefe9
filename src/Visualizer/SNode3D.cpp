/*
 * Implements a device in a scenario and manages what hangs on it: a default interface, run-time
 * interfaces, queues, waypoints and BGP entries. Links live outside the device, so interface names
 * and numbers are worked out afresh from the current links and connected elements. Waypoints and
 * BGP links are held by QPointer and may turn null, which is why loops over them test each entry
 * or purge the null ones first. Orientation is kept twice, as a current and an initial value, and
 * the GUI mode decides whether a change reaches both.
 */
#include "Visualizer/SNode3D.h"

#include "PropertyDialog/SModVariableEntry.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SBgpNeighbor.h"
#include "Visualizer/SGuiStates.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SQueue.h"
#include "Visualizer/SSubnet3D.h"
#include "Visualizer/SSubnetAddressManager.h"
#include "Visualizer/SVisualizerApp.h"
#include "Visualizer/SWayPoint.h"

#include <QMap>

#include <algorithm>

SNode3D::SNode3D(int id, SHierarchy *hierarchy)
{
    if (hierarchy)
        setHierarchy(hierarchy);
    m_initialAzimuth = m_azimuth;
    m_initialElevation = m_elevation;
    setKindLabel(tr("Node"));
    m_defaultInterface = new SInterface(this, 0);
    m_defaultInterface->setHierarchy(this->hierarchy());
    setType(0);
    // An id of 0 asks for a new one, but only when there is a hierarchy; without one the id stays
    // 0.
    if (id == 0 && this->hierarchy())
        id = newComponentId(0);
    setId(id);
    setDefaultName();
    setCaption(tr("Node ") + QString::number(this->id()));
    setPropertyType(QStringLiteral("Device"));
    // Copies the name as it is now, so setDefaultName must have run before.
    addVariable(QStringLiteral("HOSTNAME"), name());
    // If the variable is unset this is empty and both paths start at /gui.
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/default.3ds"));
    setIconPath(home + QStringLiteral("/gui/icons/default.png"));
    slotCheckForRouterModel();
    assignNetworkOrderNumber();
}

// Copies orientation, flags, default interface and waypoints. The body does not carry over
// run-time interfaces, queues or BGP entries.
SNode3D::SNode3D(const SNode3D &other)
    : SAbstractPoint(other)
{
    setType(other.type());
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // A cut in progress draws no new id; any other copy gets its own.
    if (!(app && app->isCutInProgress()))
        setId(newComponentId(type()));
    setDefaultName();
    setCaption(tr("Node ") + QString::number(id()));
    m_azimuth = other.m_azimuth;
    m_elevation = other.m_elevation;
    m_initialAzimuth = other.m_initialAzimuth;
    m_initialElevation = other.m_initialElevation;
    addVariable(QStringLiteral("HOSTNAME"), name());
    m_virtualNode = other.m_virtualNode;
    m_joinsDefaultGroup = other.m_joinsDefaultGroup;
    if (other.m_defaultInterface)
        m_defaultInterface = new SInterface(*other.m_defaultInterface);
    else
        m_defaultInterface = new SInterface(nullptr, 0);
    // The interface was copied from the other device, so it must be pointed at this node and
    // hierarchy.
    m_defaultInterface->setNode(this);
    m_defaultInterface->setHierarchy(hierarchy());
    for (const QPointer<SWayPoint> &waypoint : other.m_waypoints) {
        if (!waypoint)
            continue;
        auto *copy = new SWayPoint(*waypoint);
        // Ids are given by position, which closes gaps: if the middle one of three waypoints is
        // gone, the copies get 0 and 1.
        addWaypoint(copy);
        copy->setHierarchy(hierarchy());
    }
    assignNetworkOrderNumber();
}

SNode3D::~SNode3D()
{
    // Clean up against the device's own scenario so that closing one
    // scenario never reaches into another.
    S3DVisualizerScenario *scenario = lookupScenario();

    // Iterates over a copy, so a call back into removeWaypoint cannot disturb the loop.
    const QList<QPointer<SWayPoint>> waypoints = m_waypoints;
    for (const QPointer<SWayPoint> &waypoint : waypoints) {
        if (!waypoint)
            continue;
        if (scenario)
            scenario->removeWaypoint(waypoint, true);
        // Cuts the tie to this node before the waypoint is destroyed.
        waypoint->setOwner(nullptr);
        delete waypoint.data();
    }
    m_waypoints.clear();

    const QList<QPointer<SLink3D>> bgpLinks = m_bgpLinks;
    // Emptied before the links are removed, so a call to removeBgpLink during removal finds
    // nothing left to change.
    m_bgpLinks.clear();
    for (const QPointer<SLink3D> &link : bgpLinks) {
        if (!link)
            continue;
        // The scenario of the link takes precedence; that of the node is only the fallback.
        S3DVisualizerScenario *linkScenario = link->owningScenario();
        if (!linkScenario)
            linkScenario = scenario;
        if (linkScenario)
            linkScenario->removeLink(link);
    }
    m_excludedNetworks.clear();

    if (SInterface *interface = m_defaultInterface.data()) {
        // The link may outlive the device, so it must forget the interface and its network must
        // release the address while the interface still exists.
        if (SLink3D *link = interface->attachedLink()) {
            if (link->sourceInterface() == interface)
                link->setSourceInterface(nullptr);
            else if (link->destinationInterface() == interface)
                link->setDestinationInterface(nullptr);
            if (SSubnetAddress *network = link->linkAddress())
                network->releaseInterfaceAddress(interface);
        }
        delete interface;
    }
    // Run-time interfaces that no link holds any more are this device's.
    for (SInterface *interface : std::as_const(m_interfaces))
        if (!interface->attachedLink())
            delete interface;
    m_interfaces.clear();
    deleteQueues();
}

QPointer<SInterface> SNode3D::defaultInterface()
{
    // The pointer turns null if the interface was deleted elsewhere; a new one is then made on
    // demand.
    if (!m_defaultInterface)
        m_defaultInterface = new SInterface(this, 0);
    return m_defaultInterface;
}

void SNode3D::setDefaultInterface(SInterface *interface)
{
    // Only the pointer is replaced; the previous interface is not deleted here. Null is accepted.
    m_defaultInterface = interface;
    if (interface)
        interface->setHierarchy(hierarchy());
}

SInterface *SNode3D::addInterface()
{
    ++m_lastInterfaceIndex;
    auto *interface = new SInterface(this, 0);
    interface->setIndex(m_lastInterfaceIndex);
    // Keeps the number handed out here, since updateInterfaceNames rewrites the index but not this
    // copy.
    interface->setIndexCopy(m_lastInterfaceIndex);
    interface->setLabel(tr("Interface ") + QString::number(m_lastInterfaceIndex));
    m_interfaces.append(interface);
    updateInterfaceNames();
    return interface;
}

SInterface *SNode3D::findInterface(int id) const
{
    // Searches the run-time interfaces only, by the id that updateInterfaceNames may reassign.
    for (SInterface *interface : m_interfaces)
        if (interface->id() == id)
            return interface;
    return nullptr;
}

// Renumbers the interfaces in the network order of the elements they connect to, with separate
// counters from 0 for ATM and plain ones. Elements with order 3 (plain), 5 (ATM) and 8 (plain)
// give Interface0, ATMInterface0 and Interface1.
void SNode3D::updateInterfaceNames()
{
    QList<SInterface *> interfaces;
    collectInterfaces(interfaces);
    QList<SAbstractComponent *> elements;
    QMap<int, SInterface *> byOrder;
    for (SInterface *interface : std::as_const(interfaces)) {
        SAbstractComponent *element = interface->connectedElement();
        // An unconnected interface has no place in the order and keeps its present name and index.
        if (!element)
            continue;
        elements.append(element);
        byOrder.insert(element->networkOrderNumber(), interface);
    }
    std::stable_sort(elements.begin(), elements.end(), [](SAbstractComponent *a, SAbstractComponent *b) {
        return a->networkOrderNumber() < b->networkOrderNumber();
    });
    int plain = 0;
    int atm = 0;
    for (SAbstractComponent *element : std::as_const(elements)) {
        SInterface *interface = byOrder.value(element->networkOrderNumber());
        if (!interface)
            continue;
        const bool isAtm = interface->isAtmInterface();
        // A reference, so the increment at the end of the loop advances the counter that was
        // chosen.
        int &counter = isAtm ? atm : plain;
        const QString interfaceName = (isAtm ? QStringLiteral("ATMInterface%1") : QStringLiteral("Interface%1")).arg(counter);
        interface->setIndex(counter);
        interface->setId(counter);
        interface->setLabel(interfaceName);
        interface->setName(interfaceName);
        interface->setVariable(new SModVariableEntry(QStringLiteral("INTERFACE-NAME"), interfaceName, 0));
        ++counter;
    }
}

// Attaches the interface at this end of each usable link under a number from 1 upwards. QMap
// iterates in ascending key order, so the numbers follow the keys and not the order of the links.
void SNode3D::updateInterfaces()
{
    QMap<int, SInterface *> byKey;
    for (SLink3D *link : std::as_const(links())) {
        const bool isSource = link->source() == this;
        SAbstractComponent *other = isSource ? link->destination() : link->source();
        if (!other || other == this)
            continue;
        int key;
        const int t = other->type();
        // These kinds are keyed by the link id, types 5 and 6 by the id of the element. Link 7 to
        // a type 0 element and a link to a type 5 element with id 3 give the second number 1 and
        // the first number 2.
        if (t == 0 || t == 1 || S3DVisualizerScenario::isAtmEndSystem(other))
            key = link->id();
        else if (t == 5 || t == 6)
            key = other->id();
        else
            continue;
        byKey.insert(key, isSource ? link->sourceInterface() : link->destinationInterface());
    }
    int k = 1;
    for (SInterface *interface : std::as_const(byKey)) {
        if (interface)
            interface->attachToNode(this, k);
        // Counts missing interfaces too: with keys 3, 7 and 9 and none at 7, the others get 1 and
        // 3.
        ++k;
    }
}

void SNode3D::addQueue(SQueue *queue)
{
    // The node owns the queue from here on; deleteQueues frees it, at the latest in the
    // destructor.
    if (queue)
        m_queues.append(queue);
}

SQueue *SNode3D::findQueue(int interfaceIndex, int queueIndex) const
{
    for (SQueue *queue : m_queues)
        if (queue->interfaceIndex() == interfaceIndex && queue->queueIndex() == queueIndex)
            return queue;
    return nullptr;
}

void SNode3D::deleteQueues()
{
    qDeleteAll(m_queues);
    m_queues.clear();
}

void SNode3D::addWaypoint(SWayPoint *waypoint)
{
    if (!waypoint)
        return;
    // The id equals the position in the list, a rule that removeWaypoint restores by renumbering.
    waypoint->setId(int(m_waypoints.size()));
    waypoint->setOwner(this);
    m_waypoints.append(waypoint);
}

void SNode3D::removeWaypoint(SWayPoint *waypoint)
{
    m_waypoints.removeAll(QPointer<SWayPoint>(waypoint));
    // Null entries must go as well, because the loop below dereferences each one.
    m_waypoints.removeAll(QPointer<SWayPoint>());
    int id = 0;
    for (const QPointer<SWayPoint> &w : std::as_const(m_waypoints))
        w->setId(id++);
}

void SNode3D::removeAllWaypoints()
{
    const QList<QPointer<SWayPoint>> copy = m_waypoints;
    // Cleared first, so the list never refers to waypoints that are being deleted. Unlike the
    // destructor, this does not call the scenario.
    m_waypoints.clear();
    for (const QPointer<SWayPoint> &waypoint : copy) {
        if (!waypoint)
            continue;
        waypoint->setOwner(nullptr);
        delete waypoint.data();
    }
}

void SNode3D::addBgpLink(SLink3D *link)
{
    m_bgpLinks.append(link);
}

void SNode3D::removeBgpLink(SLink3D *link)
{
    m_bgpLinks.removeAll(QPointer<SLink3D>(link));
    // The excluded networks last only as long as the list of BGP links has entries.
    if (m_bgpLinks.isEmpty())
        m_excludedNetworks.clear();
}

void SNode3D::addBgpNeighbor(SBgpNeighbor *entry)
{
    m_bgpNeighbors.append(entry);
}

void SNode3D::removeBgpNeighbor(SBgpNeighbor *entry)
{
    if (!entry)
        return;
    m_bgpNeighbors.removeAll(QPointer<SBgpNeighbor>(entry));
    // The entry is destroyed here, so the caller must not use it afterwards.
    delete entry;
}

// Considers BGP links only, in either direction; an ordinary link between the two does not count.
bool SNode3D::isLinkedTo(SAbstractComponent *element) const
{
    for (const QPointer<SLink3D> &link : m_bgpLinks) {
        if (!link)
            continue;
        if ((link->source() == this && link->destination() == element)
            || (link->source() == element && link->destination() == this))
            return true;
    }
    return false;
}

bool SNode3D::hasOnlyPointToPointSubnetLink() const
{
    // A second link of any kind, or no link at all, already rules this out.
    if (links().size() != 1)
        return false;
    S3DVisualizerScenario *scenario = lookupScenario();
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    if (!manager || !manager->existingPointToPointSubnet())
        return false;
    const SLink3D *link = links().first();
    const SAbstractComponent *subnet = manager->existingPointToPointSubnet();
    return link->source() == subnet || link->destination() == subnet;
}

bool SNode3D::isInDesignMode() const
{
    // A node without a hierarchy or scenario counts as being designed; otherwise GUI mode 1
    // decides.
    if (!hierarchy())
        return true;
    S3DVisualizerScenario *scenario = owningScenario();
    return !scenario || scenario->guiStates()->guiMode() == 1;
}

void SNode3D::setAzimuth(double angle)
{
    m_azimuth = angle;
    // In design mode the angle also becomes the initial one. Setting 30 there and 90 in another
    // mode leaves 90 as current and 30 as initial.
    if (isInDesignMode())
        m_initialAzimuth = angle;
}

void SNode3D::setElevation(double angle)
{
    m_elevation = angle;
    // Follows the same rule as setAzimuth.
    if (isInDesignMode())
        m_initialElevation = angle;
}

bool SNode3D::allSwitchesOn() const
{
    // A single flag that is off makes the result false.
    return m_broadcastStatus && m_multicastStatus && m_unicastStatus && m_packetReceiveStatus
        && m_nodeOrientationStatus && m_antennaStatus && m_nodeStatus && m_sourceCoverage && m_destinationCoverage;
}
