/*
 * Implements a network device of the 3D scenario: its identity, interfaces, queues, waypoints, BGP
 * data, parameters and run-time display state. Parameters arrive through setVariable, which turns
 * certain keywords into state changes before the base class stores the entry. Designed values and
 * run values are kept apart: applyInitRecord remembers the design and overlays the simulator's
 * record, and restoreDesignState puts the design back. The on/off setters keep a flag here and
 * copy it to the switches shared with the event processor, when there is one. Lists are often
 * copied or emptied before their elements are deleted or changed, because that work can alter the
 * same list.
 */
#include "Visualizer/Elements/SNode3D.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QDialog>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

// The built-in pictures of the device kinds (":/default.png").
static void sNode3DInitResources()
{
    // The static initialiser registers the resource once, however many devices are made.
    // Q_INIT_RESOURCE may not be used inside a namespace, which is why this function stands
    // outside the anonymous one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(devicekinds);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
// Every new device starts with the same model and picture: their paths are
// made once per installation folder and shared, not built per device.
struct DefaultDevicePaths
{
    QByteArray home;
    QString model;
    QString icon;
    bool made = false;
};

// Returns the one shared set of paths, rebuilt only when KELIO_HOME differs from the value they
// were made for. The reference stays valid, but its texts change if a later call finds another
// folder; a caller that must keep them has to copy them.
const DefaultDevicePaths &defaultDevicePaths()
{
    static DefaultDevicePaths paths;
    const char *raw = std::getenv("KELIO_HOME");
    // An unset variable and an empty one both give an empty view and so count as the same folder.
    // The made flag is what forces the first build in that case, since the stored home is empty
    // too.
    const QByteArrayView now = raw ? QByteArrayView(raw) : QByteArrayView();
    if (!paths.made || now != QByteArrayView(paths.home)) {
        paths.home = now.toByteArray();
        const QString home = qEnvironmentVariable("KELIO_HOME");
        paths.model = home + QStringLiteral("/gui/icons/3Dmodels/default.3ds");
        paths.icon = home + QStringLiteral("/gui/icons/default.png");
        paths.made = true;
    }
    return paths;
}
} // namespace

// The caption of device id: made in one text at its final length, without
// a scratch number text and a sum of the two.
QString SNode3D::captionFor(int id)
{
    const QString prefix = tr("Node ");
    char digits[16];
    // The digits carry no terminating zero, so their length is taken from the end pointer and
    // passed on. Sixteen characters are ample: a 32-bit int needs at most 11, sign included. For
    // id 42 with the untranslated prefix, n is 2 and the caption is reserved at 5 + 2 = 7
    // characters.
    const qsizetype n = std::to_chars(digits, digits + sizeof digits, id).ptr - digits;
    QString caption;
    caption.reserve(prefix.size() + n);
    caption.append(prefix).append(QLatin1StringView(digits, n));
    return caption;
}

// The order matters: the id comes before the caption that contains it, and the name before the
// HOSTNAME entry that repeats it. The model and icon paths are set before the router model check
// runs.
SNode3D::SNode3D(int id, SHierarchy *hierarchy)
{
    sNode3DInitResources();
    if (hierarchy)
        setHierarchy(hierarchy);
    // The initial angles are what restoreDesignState returns to, so they start out equal to the
    // current ones.
    m_initialAzimuth = m_azimuth;
    m_initialElevation = m_elevation;
    setKindLabel(tr("Node"));
    m_defaultInterface = new SInterface(this, 0);
    m_defaultInterface->setHierarchy(this->hierarchy());
    setType(SComponentKind::Device);
    // An id of 0 asks for a fresh one, but only when there is a hierarchy; without it the device
    // keeps 0. Any other id is taken as given, with no check here that it is free.
    if (id == 0 && this->hierarchy())
        id = newComponentId(SComponentKind::Device);
    setId(id);
    setDefaultName();
    setCaption(captionFor(this->id()));
    setPropertyType(QStringLiteral("Device"));
    addVariable(QStringLiteral("HOSTNAME"), name());
    const DefaultDevicePaths &paths = defaultDevicePaths();
    setModelPath(paths.model);
    setIconPath(paths.icon);
    slotCheckForRouterModel();
    assignNetworkOrderNumber();
}

// Makes an independent device: the default interface and the live waypoints are duplicated, and
// the copy gets its own name, caption and order number. BGP links and neighbours, left-out
// networks, queues, extra interfaces and the drawn run-time objects are not taken over here.
SNode3D::SNode3D(const SNode3D &other)
    : SAbstractPoint(other)
{
    setType(other.type());
    // While a cut is in progress no new id is drawn, so the id left by the base copy stands. Any
    // other copy needs its own id, because both devices may live side by side.
    SVisualizerHost *host = SVisualizerHost::instance();
    if (!(host && host->isCutInProgress()))
        setId(newComponentId(type()));
    setDefaultName();
    setCaption(captionFor(id()));
    m_azimuth = other.m_azimuth;
    m_elevation = other.m_elevation;
    m_initialAzimuth = other.m_initialAzimuth;
    m_initialElevation = other.m_initialElevation;
    // HOSTNAME is stored again so that it gives the copy's name and not that of the device it was
    // copied from.
    addVariable(QStringLiteral("HOSTNAME"), name());
    m_virtualNode = other.m_virtualNode;
    m_joinsDefaultGroup = other.m_joinsDefaultGroup;
    if (other.m_defaultInterface)
        m_defaultInterface = new SInterface(*other.m_defaultInterface);
    else
        m_defaultInterface = new SInterface(nullptr, 0);
    // The interface was copied from one that belongs to the other device, so its node and
    // hierarchy are set to this device's.
    m_defaultInterface->setNode(this);
    m_defaultInterface->setHierarchy(hierarchy());
    for (const QPointer<SWayPoint> &waypoint : other.m_waypoints) {
        if (!waypoint)
            continue;
        // addWaypoint numbers by list position, so the copies run from 0 without gaps even where
        // dead pointers were skipped.
        auto *copy = new SWayPoint(*waypoint);
        addWaypoint(copy);
        copy->setHierarchy(hierarchy());
    }
    assignNetworkOrderNumber();
}

// Takes the device out of everything that refers to it before its own parts are deleted. The drawn
// objects go first, then waypoints, BGP links and neighbours, left-out networks, and last the
// interfaces and queues.
SNode3D::~SNode3D()
{
    // The run's drawn objects and the details dialog go with the device.
    dropRunTimeObjects();

    // Clean up against the device's own scenario so that closing one
    // scenario never reaches into another.
    S3DVisualizerScenario *scenario = lookupScenario();

    // The loop walks a copy, so a call back into removeWaypoint can change the member list without
    // disturbing it.
    const QList<QPointer<SWayPoint>> waypoints = m_waypoints;
    for (const QPointer<SWayPoint> &waypoint : waypoints) {
        if (!waypoint)
            continue;
        if (scenario)
            scenario->removeWaypoint(waypoint, true);
        waypoint->setOwner(nullptr);
        delete waypoint.data();
    }
    m_waypoints.clear();

    // The member list is emptied before the links are removed, so a removeBgpLink call arriving
    // meanwhile finds nothing left to take out and cannot alter the list being walked.
    const QList<QPointer<SLink3D>> bgpLinks = m_bgpLinks;
    m_bgpLinks.clear();
    for (const QPointer<SLink3D> &link : bgpLinks) {
        if (!link)
            continue;
        // The link's own scenario removes it; this device's scenario steps in only when the link
        // has none. With neither, the link is left as it is.
        S3DVisualizerScenario *linkScenario = link->owningScenario();
        if (!linkScenario)
            linkScenario = scenario;
        if (linkScenario)
            linkScenario->removeLink(link);
    }
    // Entries no BGP link took back with it (those of the BGP file's
    // NEIGHBOR and REMOTE-AS lines) have no other owner.
    const QList<QPointer<SBgpNeighbor>> neighbors = m_bgpNeighbors;
    // Neighbours already deleted along with their link show up as null pointers, for which delete
    // does nothing.
    m_bgpNeighbors.clear();
    for (const QPointer<SBgpNeighbor> &entry : neighbors)
        delete entry.data();
    // The networks this device left out forget it.
    const QStringList excluded = m_excludedNetworks;
    for (const QString &address : excluded)
        includeNetwork(address);
    m_excludedNetworks.clear();

    // An attached default interface is first cleared from its end of the link, so the link keeps
    // no pointer to a deleted object, and then its address is given back to the link's network. An
    // unattached one may still hold an address in the pool network, which is released only while
    // the manager is not closing.
    if (SInterface *interface = m_defaultInterface.data()) {
        if (SLink3D *link = interface->attachedLink()) {
            if (link->sourceInterface() == interface)
                link->setSourceInterface(nullptr);
            else if (link->destinationInterface() == interface)
                link->setDestinationInterface(nullptr);
            if (SSubnetAddress *network = link->linkAddress())
                network->releaseInterfaceAddress(interface);
        } else if (SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
                   manager && !manager->closing() && manager->poolNetwork()->holdsMember(this)) {
            // A pool member's pair is free again once the device is gone.
            manager->poolNetwork()->releaseInterfaceAddress(interface);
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

// Never returns null: if the interface was deleted elsewhere, the guarded pointer has become null
// and a new one is made on the spot.
QPointer<SInterface> SNode3D::defaultInterface()
{
    if (!m_defaultInterface)
        m_defaultInterface = new SInterface(this, 0);
    return m_defaultInterface;
}

void SNode3D::setDefaultInterface(SInterface *interface)
{
    // A pool member's address lives on its default interface.
    if (SSubnetAddress::densePools() > 0 && interface != m_defaultInterface.data())
        if (SSubnetAddress *pool = SSubnetAddress::poolHolding(this))
            pool->leaveDenseNumbering();
    // A default interface that no link holds belongs to this device alone,
    // and replaced it would be lost: a device whose links were given
    // interfaces of their own keeps its first one unattached until its
    // links go and another takes its place.
    SInterface *previous = m_defaultInterface.data();
    m_defaultInterface = interface;
    // The old interface is deleted only if it is really being replaced, still names this device as
    // its node, hangs on no link and is not in m_interfaces. Those in that list are left to the
    // destructor. The member already points to the new interface by then, so it never refers to
    // the deleted one.
    if (previous && previous != interface && previous->node() == this && !previous->attachedLink()
        && !m_interfaces.contains(previous))
        delete previous;
    if (interface)
        interface->setHierarchy(hierarchy());
}

// Creates an extra interface for the run, owned through m_interfaces. The counter is raised before
// use, so after applyInitRecord has set it to -1 the first interface gets index 0, the next 1.
SInterface *SNode3D::addInterface()
{
    ++m_lastInterfaceIndex;
    auto *interface = new SInterface(this, 0);
    interface->setIndex(m_lastInterfaceIndex);
    interface->setIndexCopy(m_lastInterfaceIndex);
    interface->setLabel(tr("Interface ") + QString::number(m_lastInterfaceIndex));
    m_interfaces.append(interface);
    // Renumbers the interfaces that collectInterfaces reports and that have an element at the
    // other end; it counts from 0 by itself and does not use m_lastInterfaceIndex.
    updateInterfaceNames();
    return interface;
}

// The first match wins, so an interface at a link end or the default one is found before an extra
// one with the same index. Returns null when no interface has the index.
SInterface *SNode3D::findInterface(int index) const
{
    // By the index records name, over the interfaces the device has now:
    // those at its link ends (or its default one), then any extra ones.
    QList<SInterface *> interfaces;
    // The cast is needed because collectInterfaces is not const; the result goes into the local
    // list.
    const_cast<SNode3D *>(this)->collectInterfaces(interfaces);
    interfaces.append(m_interfaces);
    for (SInterface *interface : std::as_const(interfaces))
        if (interface && interface->index() == index)
            return interface;
    return nullptr;
}

// Numbers the connected interfaces in the network order of the elements they lead to, with
// separate counters for ATM and other interfaces. Neighbours of order 3 (plain), 5 (ATM) and 8
// (plain) give Interface0, ATMInterface0 and Interface1. Interfaces that lead nowhere keep their
// names.
void SNode3D::updateInterfaceNames()
{
    QList<SInterface *> interfaces;
    collectInterfaces(interfaces);
    QList<SAbstractComponent *> elements;
    QMap<int, SInterface *> byOrder;
    for (SInterface *interface : std::as_const(interfaces)) {
        SAbstractComponent *element = interface->connectedElement();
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
        int &counter = isAtm ? atm : plain;
        const QString interfaceName = (isAtm ? QStringLiteral("ATMInterface%1") : QStringLiteral("Interface%1")).arg(counter);
        interface->setIndex(counter);
        interface->setId(counter);
        interface->setLabel(interfaceName);
        interface->setName(interfaceName);
        // The name is also stored as a parameter, so that look-ups by keyword see the same text as
        // the label. Ownership of the entry passes to the interface's list.
        interface->setVariable(new SModVariableEntry(QStringLiteral("INTERFACE-NAME"), interfaceName, 0));
        ++counter;
    }
}

// Attaches this device's interface on each link again, numbered from 1 by ascending key. The key
// is the link's id for a device, switch or ATM end system at the far end, and the subnet's own id
// for a subnet. With a link of id 12 to a device and a link to subnet 4, the subnet's interface
// gets 1 and the other 2.
void SNode3D::updateInterfaces()
{
    QMap<int, SInterface *> byKey;
    for (SLink3D *link : std::as_const(links())) {
        const bool isSource = link->source() == this;
        SAbstractComponent *other = isSource ? link->destination() : link->source();
        // Links without a far end and links from the device to itself take no number.
        if (!other || other == this)
            continue;
        int key;
        const SComponentKind t = other->type();
        if (t == SComponentKind::Device || t == SComponentKind::Switch || S3DVisualizerScenario::isAtmEndSystem(other))
            key = link->id();
        else if (t == SComponentKind::WiredSubnet || t == SComponentKind::WirelessSubnet)
            key = other->id();
        else
            continue;
        byKey.insert(key, isSource ? link->sourceInterface() : link->destinationInterface());
    }
    int k = 1;
    for (SInterface *interface : std::as_const(byKey)) {
        // A missing interface still uses up its number, so the numbers of the others do not depend
        // on whether it exists.
        if (interface)
            interface->attachToNode(this, k);
        ++k;
    }
}

// The device takes ownership: deleteQueues, which the destructor also calls, deletes the queues
// added here.
void SNode3D::addQueue(SQueue *queue)
{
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

// A waypoint's id is its position in the list, so appending gives it the current length. The
// device becomes its owner and deletes it in its destructor or in removeAllWaypoints.
void SNode3D::addWaypoint(SWayPoint *waypoint)
{
    if (!waypoint)
        return;
    waypoint->setId(int(m_waypoints.size()));
    waypoint->setOwner(this);
    m_waypoints.append(waypoint);
}

// Takes the waypoint off the list without deleting it or clearing its owner. Dead pointers are
// swept out in the same step, which lets the renumbering loop use each entry without a null check
// and keeps the ids running from 0.
void SNode3D::removeWaypoint(SWayPoint *waypoint)
{
    m_waypoints.removeAll(QPointer<SWayPoint>(waypoint));
    m_waypoints.removeAll(QPointer<SWayPoint>());
    int id = 0;
    for (const QPointer<SWayPoint> &w : std::as_const(m_waypoints))
        w->setId(id++);
}

void SNode3D::removeAllWaypoints()
{
    const QList<QPointer<SWayPoint>> copy = m_waypoints;
    // Emptied before the deletions, so any code reached from them sees a device without waypoints
    // and not a half-deleted list.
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

// The link itself is not deleted. Dead pointers are removed as well, so the test for emptiness
// counts only links that still exist.
void SNode3D::removeBgpLink(SLink3D *link)
{
    m_bgpLinks.removeAll(QPointer<SLink3D>(link));
    m_bgpLinks.removeAll(QPointer<SLink3D>());
    if (m_bgpLinks.isEmpty()) {
        // Without BGP nothing is left out; the networks forget the device
        // too, so that both lists stay in step.
        const QStringList excluded = m_excludedNetworks;
        // includeNetwork takes the address off the member list, hence the loop over a copy.
        for (const QString &address : excluded)
            includeNetwork(address);
        m_excludedNetworks.clear();
    }
}

void SNode3D::addBgpNeighbor(SBgpNeighbor *entry)
{
    m_bgpNeighbors.append(entry);
}

// Unlike removeBgpLink, this also deletes the object, so the caller must not use the pointer
// afterwards.
void SNode3D::removeBgpNeighbor(SBgpNeighbor *entry)
{
    if (!entry)
        return;
    m_bgpNeighbors.removeAll(QPointer<SBgpNeighbor>(entry));
    delete entry;
}

// Looks at BGP links only and in either direction; an ordinary link between the two does not
// count.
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

// True only for a device with exactly one link, one end of which is the manager's point-to-point
// subnet. If that subnet has not been made yet the answer is false.
bool SNode3D::hasOnlyPointToPointSubnetLink() const
{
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

// A device without hierarchy or scenario counts as being designed, so angles set on it before it
// is placed are recorded as its initial ones.
bool SNode3D::isInDesignMode() const
{
    if (!hierarchy())
        return true;
    S3DVisualizerScenario *scenario = owningScenario();
    return !scenario || scenario->guiStates()->guiMode() == 1;
}

// Outside design mode only the current angle changes. A turn made during a run is therefore undone
// by restoreDesignState, while one made in design mode becomes the new starting angle.
void SNode3D::setAzimuth(double angle)
{
    m_azimuth = angle;
    if (isInDesignMode())
        m_initialAzimuth = angle;
}

void SNode3D::setElevation(double angle)
{
    m_elevation = angle;
    if (isInDesignMode())
        m_initialElevation = angle;
}

// The two coverage flags count as well, although they are passed to the scenario and not to the
// event processor's switches.
bool SNode3D::allSwitchesOn() const
{
    return m_broadcastStatus && m_multicastStatus && m_unicastStatus && m_packetReceiveStatus
        && m_nodeOrientationStatus && m_antennaStatus && m_nodeStatus && m_sourceCoverage && m_destinationCoverage;
}

// ---- parameters, placement and BGP announcements -------------------------

namespace {
bool node3DKeywordIs(const QString &keyword, const char *name)
{
    return keyword.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool node3DIsCellular(const QString &value)
{
    return value.compare(QLatin1String("CELLULAR-LAYER3"), Qt::CaseInsensitive) == 0;
}
} // namespace

// Reacts to the keyword first and then hands the entry to the base class, which takes ownership.
// Changes to entry->value made here are therefore what gets stored. A null entry is ignored, and
// NETWORK entries are used up here without being stored.
void SNode3D::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    const QString &keyword = entry->keyword;
    // HOSTNAME is matched exactly, the other keywords without regard to case. The value is read
    // back from name(), so the stored parameter and the device's name agree whatever setName made
    // of the text.
    if (keyword == QLatin1String("HOSTNAME")) {
        setName(entry->value);
        entry->value = name();
    } else if (node3DKeywordIs(keyword, "MOBILITY")) {
        // A mobility model implies a placement: PEDESTRIAN-MOBILITY gives PEDESTRIAN,
        // GROUP-MOBILITY gives GROUP, anything else FILE. The placement goes through setVariable
        // as an entry of its own, before MOBILITY itself is stored.
        QString placement = QStringLiteral("FILE");
        if (entry->value.compare(QLatin1String("PEDESTRIAN-MOBILITY"), Qt::CaseInsensitive) == 0)
            placement = QStringLiteral("PEDESTRIAN");
        else if (entry->value.compare(QLatin1String("GROUP-MOBILITY"), Qt::CaseInsensitive) == 0)
            placement = QStringLiteral("GROUP");
        setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), placement, 0));
    } else if (node3DKeywordIs(keyword, "AZIMUTH")) {
        bool ok = false;
        const double angle = entry->value.toDouble(&ok);
        // Text that is no finite number turns the device to 0, yet the entry is stored with the
        // text as it came.
        setAzimuth(ok && std::isfinite(angle) ? angle : 0.0);
    } else if (node3DKeywordIs(keyword, "ELEVATION")) {
        bool ok = false;
        const double angle = entry->value.toDouble(&ok);
        setElevation(ok && std::isfinite(angle) ? angle : 0.0);
    } else if (node3DKeywordIs(keyword, "GUI-NODE-2D-ICON") || node3DKeywordIs(keyword, "GUI-NODE-3D-ICON")) {
        if (node3DKeywordIs(keyword, "GUI-NODE-2D-ICON")) {
            // In a scenario loaded from a file, a default picture whose path does not exist here
            // is replaced by the built-in one. The entry is changed too, so the stored parameter
            // names the picture in use.
            S3DVisualizerScenario *scenario = lookupScenario();
            if (scenario && scenario->isLoadedFromFile() && entry->value.contains(QLatin1String("DEFAULT.png"))
                && !QFileInfo::exists(entry->value))
                entry->value = QStringLiteral(":/default.png");
            setIconPath(entry->value);
        } else {
            setModelPath(entry->value);
        }
        if (SHierarchy *h = hierarchy())
            if (S3DScene *scene = h->scene())
                scene->updateComponentObject(7, modelAndIconText() + QStringLiteral("\tfalse"), this);
    } else if (node3DKeywordIs(keyword, "GUI-SCALE-FACTOR-3D")) {
        bool ok = false;
        const double scale = entry->value.toDouble(&ok);
        // The parameter is a percentage: 150 gives a scale factor of 1.5. Zero, negative and
        // unreadable values leave the scale and the views alone, though the entry is still stored.
        if (ok && std::isfinite(scale) && scale > 0) {
            setScaleFactor(scale / 100);
            SHierarchy *h = hierarchy();
            SVisualizerHost *host = SVisualizerHost::instance();
            if (h && host)
                emit host->viewsUpdateRequested(h);
        }
    } else if (node3DKeywordIs(keyword, "MOBILITY-GROUND-NODE")) {
        // Only the exact value YES puts the device and its waypoints on the ground, by setting z
        // to 0 and keeping x and y. Another value does not bring the former heights back.
        if (entry->value == QLatin1String("YES")) {
            const SVector3 p = absolutePosition();
            setPosition(p.x, p.y, 0.0);
            const QList<QPointer<SWayPoint>> waypoints = m_waypoints;
            for (const QPointer<SWayPoint> &waypoint : waypoints) {
                if (!waypoint)
                    continue;
                const SVector3 w = waypoint->absolutePosition();
                waypoint->setPosition(w.x, w.y, 0.0);
            }
        }
    } else if (node3DKeywordIs(keyword, "NETWORK")) {
        const QStringList parts = entry->value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            if (parts.at(1).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                includeNetwork(parts.at(0));
            else
                excludeNetwork(parts.at(0));
        }
        // The result lives in m_excludedNetworks, not in the parameter list. As the base class
        // never receives the entry, it has to be deleted here.
        delete entry;
        return;
    } else if (node3DKeywordIs(keyword, "NETWORK-PROTOCOL")) {
        // The value is tested before the entry is handed over, because it belongs to the list
        // afterwards. Storing comes before spreading, since spreadCellularProtocol reads this
        // device's protocol back through getVariable.
        const bool cellular = node3DIsCellular(entry->value);
        SAbstractPoint::setVariable(entry);
        if (cellular)
            spreadCellularProtocol();
        return;
    }
    SAbstractPoint::setVariable(entry);
}

// Sets a link to CELLULAR-LAYER3 only when the devices at both ends have that protocol. Of two
// linked devices, the first to change leaves the link alone and the second converts it. Links
// lacking an interface at either end are skipped.
void SNode3D::spreadCellularProtocol()
{
    const QList<SLink3D *> links = this->links();
    for (SLink3D *link : links) {
        if (link->type() != SComponentKind::Link || !link->sourceInterface() || !link->destinationInterface())
            continue;
        SAbstractPoint *from = link->sourceInterface()->node();
        SAbstractPoint *to = link->destinationInterface()->node();
        QString a, b;
        if (from && to && from->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, a)
            && to->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, b) && node3DIsCellular(a) && node3DIsCellular(b))
            link->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("CELLULAR-LAYER3"), 0));
    }
}

void SNode3D::setNetworkProtocol(const QString &protocol)
{
    SAbstractPoint::setNetworkProtocol(protocol);
}

// Moving a device by hand means that a computed placement no longer describes the scenario. If the
// placement in force is not FILE and the position really changes, every node and switch is set to
// FILE, so that the others keep their positions as well. Satellites move without this effect.
void SNode3D::setDisplayPosition(double x, double y, double z)
{
    // The placement in force: the device's own, else the scenario level's.
    S3DVisualizerScenario *scenario = lookupScenario();
    QString placement;
    bool found = getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
    if (!found && scenario)
        found = scenario->configGlobal()->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
    if (found && scenario && type() != SComponentKind::Satellite && placement != QLatin1String("FILE")) {
        const SVector3 current = displayPosition();
        // An exact comparison: setting the position the device already has must not switch the
        // whole scenario to FILE.
        if (current.x != x || current.y != y || current.z != z) {
            const QList<SNode3D *> nodes = scenario->nodes();
            // Elements that already say "FILE" would only be marked
            // modified again, which the moved device does anyway.
            auto toFile = [](SNode3D *element) {
                QString own;
                if (!element->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, own) || own != QLatin1String("FILE"))
                    element->setVariable(
                        new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
            };
            for (SNode3D *node : nodes)
                toFile(node);
            const QList<SSwitch3D *> switches = scenario->switches();
            for (SSwitch3D *sw : switches)
                toFile(sw);
        }
    }
    SAbstractPoint::setDisplayPosition(x, y, z);
    // The group areas are refreshed after the base class has stored the new position, because they
    // are to reflect it.
    if (scenario)
        scenario->refreshNodeGroupAreas(id());
}

// Sets the position without touching NODE-PLACEMENT, for a device put somewhere by a placement and
// not moved by hand.
void SNode3D::setPlacedDisplayPosition(double x, double y, double z)
{
    SAbstractPoint::setDisplayPosition(x, y, z);
    if (S3DVisualizerScenario *scenario = lookupScenario())
        scenario->refreshNodeGroupAreas(id());
}

// Appends to out the address texts of the hierarchy's networks and then those of the device's own
// links, each text once. Entries already in out stay and are not added a second time. The
// point-to-point subnet's own address is passed over.
void SNode3D::candidateNetworks(QStringList &out) const
{
    SHierarchy *h = hierarchy();
    S3DVisualizerScenario *scenario = h ? h->scenario() : nullptr;
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    if (!manager)
        return;
    SSubnet3D *hidden = manager->existingPointToPointSubnet();
    const SSubnetAddress *pointToPoint = hidden ? hidden->subnetAddress() : nullptr;
    // A set beside the list: a router of a hierarchy of thousands of
    // networks compared each with every one before it.
    QSet<QString> seen(out.cbegin(), out.cend());
    auto consider = [&out, &seen, pointToPoint](const SSubnetAddress *network) {
        // The null test also covers a scenario without a point-to-point subnet, where pointToPoint
        // is null and must not match a real network.
        if (!network || network == pointToPoint)
            return;
        const QString text = network->addressText();
        if (!seen.contains(text)) {
            seen.insert(text);
            out.append(text);
        }
    };
    QList<SSubnetAddress *> networks;
    h->networkAddresses(networks);
    for (const SSubnetAddress *network : std::as_const(networks))
        consider(network);
    for (const SLink3D *link : links())
        consider(link->linkAddress());
}

namespace {

// Hands each network of the hierarchy whose address text is address to
// apply; without a hierarchy there is none.
template<typename Apply>
void node3DForEachNetworkAt(SHierarchy *hierarchy, const QString &address, Apply apply)
{
    if (!hierarchy)
        return;
    QList<SSubnetAddress *> networks;
    hierarchy->networkAddresses(networks);
    // The search does not stop at the first match, so networks sharing the same address text are
    // all handed over.
    for (SSubnetAddress *network : std::as_const(networks))
        if (network->addressText() == address)
            apply(network);
}

} // namespace

// Records the exclusion on both sides, in this device's list and in each matching network. The
// address is kept even if no network has it, and a repeated call does nothing, so an address
// stands in the list at most once.
void SNode3D::excludeNetwork(const QString &address)
{
    if (m_excludedNetworks.contains(address))
        return;
    node3DForEachNetworkAt(hierarchy(), address, [this](SSubnetAddress *network) { network->addExcludingNode(this); });
    m_excludedNetworks.append(address);
}

void SNode3D::includeNetwork(const QString &address)
{
    // Removing one occurrence is enough, as excludeNetwork lets no address in twice. An address
    // that was not left out ends the call before any network is touched.
    if (!m_excludedNetworks.removeOne(address))
        return;
    node3DForEachNetworkAt(hierarchy(), address,
                           [this](SSubnetAddress *network) { network->removeExcludingNode(this); });
}

// Replaces the contents of out, unlike candidateNetworks, which adds to them. The result is the
// candidates less the addresses left out.
void SNode3D::advertisedNetworks(QStringList &out) const
{
    out.clear();
    candidateNetworks(out);
    for (const QString &address : m_excludedNetworks)
        out.removeAll(address);
}

void SNode3D::excludeAllNetworks()
{
    // Starts from a clean state, so addresses that are no longer candidates drop off the list.
    // Both loops run over lists of their own, because includeNetwork and excludeNetwork change the
    // member.
    const QStringList excluded = m_excludedNetworks;
    for (const QString &address : excluded)
        includeNetwork(address);
    m_excludedNetworks.clear();
    QStringList candidates;
    candidateNetworks(candidates);
    for (const QString &address : std::as_const(candidates))
        excludeNetwork(address);
}

// ---- run-time state of the device ----

std::shared_ptr<SEventNodeSwitches> SNode3D::eventSwitches() const
{
    S3DVisualizerScenario *scenario = lookupScenario();
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    SEventLinkState *state = processor ? processor->linkState() : nullptr;
    // Registered on first use, so a switch flipped before the run starts
    // is the one the run reads.
    return state ? state->registerNode(quint32(id())) : nullptr;
}

// The argument is inverted: 0 switches on and any other value off, and the same holds for the
// setters that follow. The flag is kept in the device even without a scenario or event processor;
// when switches exist they are changed at once.
void SNode3D::setBroadcastStatus(int value)
{
    m_broadcastStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->broadcast = m_broadcastStatus;
}

void SNode3D::setMulticastStatus(int value)
{
    m_multicastStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->multicast = m_multicastStatus;
}

void SNode3D::setUnicastStatus(int value)
{
    m_unicastStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->unicast = m_unicastStatus;
}

void SNode3D::setPacketReceiveStatus(int value)
{
    m_packetReceiveStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->packetReceive = m_packetReceiveStatus;
}

void SNode3D::setNodeOrientationStatus(int value)
{
    m_nodeOrientationStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->orientation = m_nodeOrientationStatus;
}

void SNode3D::setAntennaStatus(int value)
{
    m_antennaStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->antenna = m_antennaStatus;
}

// Changes the node flag alone; the unicast, broadcast and other flags keep their values, so
// switching the node on again brings back the same mix.
void SNode3D::setNodeStatus(int value)
{
    m_nodeStatus = value == 0;
    if (const auto switches = eventSwitches())
        switches->node = m_nodeStatus;
}

// Coverage goes to the scenario under the device's id, not to the event switches. With no scenario
// only the flag changes.
void SNode3D::setSourceCoverage(int value)
{
    m_sourceCoverage = value == 0;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        scenario->setSourceCoverage(id(), 41, m_sourceCoverage);
}

void SNode3D::setDestinationCoverage(int value)
{
    m_destinationCoverage = value == 0;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        scenario->setDestinationCoverage(id(), 41, m_destinationCoverage);
}

void SNode3D::deleteAntennas()
{
    // The member is emptied first, so nothing reached from an antenna's destructor can find
    // pointers to antennas already deleted.
    const QList<SAntenna *> antennas = std::exchange(m_antennas, {});
    qDeleteAll(antennas);
}

void SNode3D::activateWithInterfaces()
{
    setCommandFlag(false);
    setDeactivated(false);
    QList<SInterface *> interfaces;
    collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces))
        if (interface)
            interface->setActive(true);
}

// Redraws only if the icon or the model differs from the paths passed in. Callers must therefore
// read both paths before they change them.
void SNode3D::pictureChanged(const QString &iconBefore, const QString &modelBefore)
{
    if (iconPath() == iconBefore && modelPath() == modelBefore)
        return;
    SHierarchy *owner = hierarchy();
    if (S3DScene *scene = owner ? owner->scene() : nullptr)
        scene->updateComponentObject(7, modelAndIconText() + QStringLiteral("\tfalse"), this);
}

// Prepares the device for a run from the simulator's record. The id is set first because lookups
// further down, such as eventSwitches, go by it. What the record replaces is remembered first, for
// restoreDesignState to bring back.
void SNode3D::applyInitRecord(const InitRecord &record)
{
    setId(record.id);
    // The simulator's positions replace the designed ones only for the run:
    // its texts round them, and its placement may differ from the design.
    if (!m_hasDesignPosition) {
        m_designPosition = absolutePosition();
        m_hasDesignPosition = true;
    }
    // A position that is not a number, or beyond any scenario, would throw
    // the device out of every view: it stays where it was.
    const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) <= kMaxRecordCoordinate; };
    // One unusable coordinate rejects the whole position, so the device never ends up with a
    // mixture of old and new coordinates.
    if (usable(record.x) && usable(record.y) && usable(record.z))
        setPosition(record.x, record.y, record.z);

    // These are needed twice: as the design to remember and for pictureChanged to compare with.
    // The design texts are filled only while empty, so a second record in the same run does not
    // save the first record's pictures or name as the design.
    const QString iconBefore = iconPath();
    const QString modelBefore = modelPath();
    if (m_designIconPath.isEmpty())
        m_designIconPath = iconBefore;
    if (m_designModelPath.isEmpty())
        m_designModelPath = modelBefore;
    if (m_designName.isEmpty())
        m_designName = name();

    // Written straight to the members: setAzimuth and setElevation would also overwrite the
    // initial angles in design mode, and the design would be lost.
    m_azimuth = record.azimuth;
    m_elevation = record.elevation;
    activateWithInterfaces();

    // Simulators on other systems write their folders with "\".
    QString icon = record.icon;
    // Quotes go first, then the separators are unified and the ends trimmed, so a quoted
    // C:\icons\a.png becomes C:/icons/a.png.
    icon.remove(QLatin1Char('"'));
    icon.replace(QLatin1Char('\\'), QLatin1Char('/'));
    icon = icon.trimmed();
    const DefaultDevicePaths &defaults = defaultDevicePaths();
    S3DVisualizerScenario *scenario = lookupScenario();
    // <no-icon> brings the design pictures back in any mode, default.png only when the GUI mode is
    // known and not 0. Otherwise default.png is looked up like any other picture.
    const bool restoreDesign = icon.compare(QLatin1String("<no-icon>"), Qt::CaseInsensitive) == 0
        || (icon.compare(QLatin1String("default.png"), Qt::CaseInsensitive) == 0 && scenario
            && scenario->guiStates() && scenario->guiStates()->guiMode() != 0);
    if (restoreDesign) {
        setModelPath(m_designModelPath.isEmpty() ? defaults.model : m_designModelPath);
        setIconPath(m_designIconPath.isEmpty() ? defaults.icon : m_designIconPath);
    } else if (!icon.isEmpty()) {
        // A picture that cannot be located, does not exist or is a DEFAULT.GIF falls back to the
        // default icon. The model path is left alone in this branch.
        QString path = locateRunTimePicture(icon);
        if (path.isEmpty() || !QFileInfo::exists(path) || path.contains(QLatin1String("DEFAULT.GIF"), Qt::CaseInsensitive))
            path = defaults.icon;
        setIconPath(path);
    }
    // A record without the icon and name fields keeps the pictures and name.
    pictureChanged(iconBefore, modelBefore);
    if (!record.name.isEmpty())
        setName(record.name);

    m_range = 370.0;
    // Every run starts with all flags on. They are set directly and then copied in one go, so the
    // shared switches are looked up once and not once for each setter.
    m_broadcastStatus = m_multicastStatus = m_unicastStatus = true;
    m_packetReceiveStatus = m_nodeOrientationStatus = m_antennaStatus = m_nodeStatus = true;
    m_sourceCoverage = m_destinationCoverage = true;
    if (const auto switches = eventSwitches()) {
        switches->node = true;
        switches->unicast = true;
        switches->broadcast = true;
        switches->multicast = true;
        switches->packetReceive = true;
        switches->antenna = true;
        switches->orientation = true;
        // A new run thins from its own first event, not from where the last
        // run's counts stopped.
        switches->resetCounters();
    }
    m_joinsDefaultGroup = false;
    m_packetsReceived = 0;
    m_packetsDropped = 0;
    // addInterface raises the counter before using it, so the first interface of the run gets
    // index 0.
    m_lastInterfaceIndex = -1;
    m_metrics.clear();
    deleteAntennas();
}

// The counterpart of applyInitRecord. Without an earlier record, nothing is remembered and
// pictures, name and position stay; only the angles return to their initial values and the
// interfaces are made active.
void SNode3D::restoreDesignState()
{
    activateWithInterfaces();
    if (!m_designIconPath.isEmpty() || !m_designModelPath.isEmpty()) {
        const QString iconBefore = iconPath();
        const QString modelBefore = modelPath();
        if (!m_designIconPath.isEmpty())
            setIconPath(m_designIconPath);
        if (!m_designModelPath.isEmpty())
            setModelPath(m_designModelPath);
        pictureChanged(iconBefore, modelBefore);
    }
    if (!m_designName.isEmpty())
        setName(m_designName);
    // Emptied so that the next run's first record remembers the design afresh, including any edits
    // made between the runs.
    m_designIconPath.clear();
    m_designModelPath.clear();
    m_designName.clear();
    if (m_hasDesignPosition) {
        m_hasDesignPosition = false;
        setPosition(m_designPosition.x, m_designPosition.y, m_designPosition.z);
    }
    m_azimuth = m_initialAzimuth;
    m_elevation = m_initialElevation;
}

// The scenario is told to forget the object while it still exists, and only then is it deleted.
// The caller has to drop its own references.
void SNode3D::discardVisualizationObject(SVisualizationObject *object)
{
    if (!object)
        return;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        scenario->forgetVisualizationObject(object);
    delete object;
}

// Each pair of interface and line index holds one text. Another text already there is deleted,
// while adding the same object again only refreshes the entry and never deletes it.
void SNode3D::addTextObject(STextObject *text)
{
    if (!text)
        return;
    QPointer<STextObject> &entry = m_visualizationTexts[{text->interfaceIndex(), text->lineIndex()}];
    if (entry && entry != text)
        discardVisualizationObject(entry.data());
    entry = text;
    emit visualizationTextChanged();
}

// Only takes the entry off the map; the text object is not deleted. An entry whose pointer has
// already become null is erased too, so no dead pair is left behind.
void SNode3D::removeVisualizationText(STextObject *text)
{
    if (!text)
        return;
    const auto at = m_visualizationTexts.find({text->interfaceIndex(), text->lineIndex()});
    if (at == m_visualizationTexts.end())
        return;
    // A text that was replaced no longer holds the pair; its successor stays.
    if (at.value() && at.value() != text)
        return;
    m_visualizationTexts.erase(at);
    emit visualizationTextChanged();
}

void SNode3D::clearTextObjects()
{
    // The map is swapped out before the deletions, so a removeVisualizationText call arriving
    // meanwhile finds no entry. Listeners are told once, after all the texts are gone.
    const auto texts = std::exchange(m_visualizationTexts, {});
    for (const QPointer<STextObject> &text : texts)
        discardVisualizationObject(text.data());
    emit visualizationTextChanged();
}

// Returns only the texts the visualization filter lets through, whereas detailsText lists them
// all.
QStringList SNode3D::visualizationTexts() const
{
    QStringList out;
    for (const QPointer<STextObject> &text : m_visualizationTexts)
        if (text && visualizationFilterLets(text->filterReference()))
            out.append(text->text());
    return out;
}

// Writes a heading whenever the interface differs from that of the text before, with a blank line
// ahead of each heading but the first. Texts a and b on interface 0 and c on interface 1 give the
// lines Interface 0:, a, b, a blank one, Interface 1: and c.
QString SNode3D::detailsText() const
{
    QString out;
    // Needed because lastInterface starts at 0: without the flag, texts of interface 0 at the
    // beginning would get no heading.
    bool first = true;
    int lastInterface = 0;
    for (auto it = m_visualizationTexts.cbegin(); it != m_visualizationTexts.cend(); ++it) {
        const STextObject *text = it.value().data();
        if (!text)
            continue;
        const int interface = it.key().first;
        if (first)
            out += QStringLiteral("Interface %1:\n").arg(interface);
        else if (interface != lastInterface)
            out += QStringLiteral("\nInterface %1:\n").arg(interface);
        first = false;
        lastInterface = interface;
        out += text->text();
        out += QLatin1Char('\n');
    }
    return out;
}

// The shape is filed under the filter reference it has now. removeVisualizationShape searches
// under the reference it has then, so the reference must not change in between.
void SNode3D::addShapeObject(SShapeObject *shape)
{
    if (!shape)
        return;
    // After the shapes already filed under the reference: they keep their
    // order.
    const QString reference = shape->filterReference();
    m_visualizationShapes.insert(m_visualizationShapes.upperBound(reference), reference, QPointer<SShapeObject>(shape));
}

void SNode3D::removeVisualizationShape(SShapeObject *shape)
{
    if (!shape)
        return;
    const QString reference = shape->filterReference();
    for (auto it = m_visualizationShapes.find(reference); it != m_visualizationShapes.end() && it.key() == reference;
         ++it) {
        // Several shapes can share a reference, so the object itself is compared. Erasing
        // invalidates the iterator, hence the immediate return. The shape is not deleted.
        if (it.value() == shape) {
            m_visualizationShapes.erase(it);
            return;
        }
    }
}

QList<QPointer<SShapeObject>> SNode3D::visualizationShapes() const
{
    QList<QPointer<SShapeObject>> out;
    // The filter is asked about the key, which is the reference the shape was filed under. Shapes
    // deleted elsewhere are skipped but stay in the map as null entries.
    for (auto it = m_visualizationShapes.cbegin(); it != m_visualizationShapes.cend(); ++it)
        if (it.value() && visualizationFilterLets(it.key()))
            out.append(it.value());
    return out;
}

void SNode3D::deleteDetailsDialog()
{
    delete m_detailsDialog.data();
    m_detailsDialog = nullptr;
}

// Deletes the dialog, the texts and the shapes. It is called from the destructor and, unlike
// clearTextObjects, does not emit visualizationTextChanged. Both maps are emptied before their
// objects go, so repeated calls find nothing to delete.
void SNode3D::dropRunTimeObjects()
{
    deleteDetailsDialog();
    const auto texts = std::exchange(m_visualizationTexts, {});
    for (const QPointer<STextObject> &text : texts)
        discardVisualizationObject(text.data());
    const auto shapes = std::exchange(m_visualizationShapes, {});
    for (const QPointer<SShapeObject> &shape : shapes)
        discardVisualizationObject(shape.data());
}
