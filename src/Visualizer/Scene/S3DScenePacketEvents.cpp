// The short-lived objects a run's packet events put into scenes: which
// object, with which colour, ends and lifetime, and into which scene.

#include "Visualizer/Scene/S3DScene.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QStringList>
#include <QVariant>

#include <limits>

namespace {

// The packet objects take a link kind as a plain int, so the enum values are converted once here.
constexpr int kWiredLinkCode = int(SComponentKind::WiredLink);
constexpr int kWirelessLinkCode = int(SComponentKind::WirelessLink);

const SVector3 kOrigin(0, 0, 0);
const SVector3 kUnitScale(1, 1, 1);

// Gives null without a scenario, and also when the component found is not a point. A caller has to
// test the result before it reads a position or a hierarchy from it.
SAbstractPoint *eventPoint(const S3DVisualizerScenario *scenario, quint32 id)
{
    return scenario ? qobject_cast<SAbstractPoint *>(scenario->getNodeByRecordId(id)) : nullptr;
}

// Writes the three coordinates with a blank between them, so a point at (10, 20.5, 0) becomes "10
// 20.5 0". The point must not be null.
QString positionText(SAbstractPoint *point)
{
    const SVector3 at = point->displayPosition();
    return QStringList{QVariant(at.x).toString(), QVariant(at.y).toString(), QVariant(at.z).toString()}.join(
        QLatin1Char(' '));
}

// Where a packet between two devices travels: the place of the first subnet
// that holds both (or the subnet count), whether it is drawn through that
// subnet, and the link type code it is drawn as.
struct PacketRoute
{
    int subnetPlace = 0;
    bool viaSubnet = false;
    int linkType = kWirelessLinkCode;
};

// A missing link counts as wireless. A link whose LINK-PHY-TYPE reads WIRELESS, in any letter
// case, is drawn as wireless too, whatever its own type says.
int receiveLinkType(const S3DVisualizerScenario *scenario, int first, int second)
{
    const SLink3D *link = scenario->findLinkBetween(first, second);
    if (!link)
        return kWirelessLinkCode;
    if (link->effectiveVariable(QStringLiteral("LINK-PHY-TYPE")).compare(QLatin1String("WIRELESS"),
                                                                          Qt::CaseInsensitive) == 0)
        return kWirelessLinkCode;
    return int(link->type());
}

// Unlike receiveLinkType this ignores LINK-PHY-TYPE, so one and the same link can give a different
// code for a unicast than for a receive.
int unicastLinkType(const S3DVisualizerScenario *scenario, int first, int second)
{
    const SLink3D *link = scenario->findLinkBetween(first, second);
    return link ? int(link->type()) : kWirelessLinkCode;
}

// The first subnet in list order that holds both devices decides. With subnets A, B and C and both
// devices in B and C, the place is 1. Null entries are skipped but still count, so the place
// remains a valid index into the scenario's list.
PacketRoute packetRoute(const S3DVisualizerScenario *scenario, quint32 firstId, quint32 secondId, bool unicast,
                        bool wirelessSubnetsShown)
{
    const int first = int(firstId);
    const int second = int(secondId);
    // Kept as a lambda so that the link search runs only in the branches that need its answer.
    const auto linkType = [&] {
        return unicast ? unicastLinkType(scenario, first, second) : receiveLinkType(scenario, first, second);
    };
    PacketRoute route;
    const QList<SSubnet3D *> &subnets = scenario->subnets();
    for (qsizetype place = 0; place < subnets.size(); ++place) {
        SSubnet3D *subnet = subnets.at(place);
        if (!subnet || !subnet->hasMember(first) || !subnet->hasMember(second))
            continue;
        route.subnetPlace = int(place);
        // A receive never passes through the subnet; for a unicast this is a first guess that the
        // branches below may take back.
        route.viaSubnet = unicast;
        const SComponentKind type = subnet->type();
        // Tested before the type: a default subnet is drawn straight from end to end by its link,
        // whatever kind of subnet it is.
        if (subnet->isDefaultSubnet()) {
            route.viaSubnet = false;
            route.linkType = linkType();
        } else if (type == SComponentKind::WirelessSubnet) {
            // A receive is wireless here in either case. A unicast goes through the subnet only
            // while wireless subnets are shown; while they are hidden it runs directly between its
            // ends, with the type of their link.
            if (!unicast || wirelessSubnetsShown) {
                route.linkType = kWirelessLinkCode;
            } else {
                route.viaSubnet = false;
                route.linkType = linkType();
            }
        } else if (type == SComponentKind::Satellite) {
            route.linkType = kWirelessLinkCode;
        } else {
            route.linkType = kWiredLinkCode;
        }
        return route;
    }
    // No subnet holds both ends. The place is then one past the last index, so it must not be used
    // to fetch a subnet.
    route.subnetPlace = int(subnets.size());
    route.viaSubnet = false;
    route.linkType = linkType();
    return route;
}

S3DScene *sceneOf(SHierarchy *hierarchy)
{
    return hierarchy ? hierarchy->scene() : nullptr;
}

} // namespace

// Draws one packet as up to three objects. If both ends share a hierarchy, one object in this
// scene's hierarchy is enough. With one end in H1 and the other in H2, both directly under the
// root, the root's scene gets a piece between H1 and H2, and the scenes of H1 and H2 each get a
// stretch for the device inside them.
void S3DScene::showTravellingPacket(SReceiveEvent *event, const QColor &colour, int tag, bool unicast)
{
    S3DVisualizerScenario *scenario = this->scenario();
    SGuiStates *states = guiStates();
    if (!event || !scenario || !states)
        return;
    const PacketRoute route =
        packetRoute(scenario, event->nodeId, event->receiverId, unicast, states->showWirelessSubnets());

    SAbstractPoint *a = eventPoint(scenario, event->nodeId);
    SAbstractPoint *b = eventPoint(scenario, event->receiverId);
    SHierarchy *target = hierarchy();
    QPointer<SAbstractComponent> liftedA = a;
    QPointer<SAbstractComponent> liftedB = b;
    // Ends that are missing, have no hierarchy or share one are left as they are, and the packet
    // stays in this scene's own hierarchy.
    if (a && b && a->hierarchy() && b->hierarchy() && a->hierarchy() != b->hierarchy()) {
        S3DScene::commonLevelEnds(a, b, liftedA, liftedB);
        if (liftedB)
            target = liftedB->hierarchy();
    }

    const int speed = states->animationSpeed();
    // The kind and the subnet place are the same for every piece of the packet; only ends, subnet
    // use and link type vary. A null end stays null through the cast, which is how a stretch says
    // that its other end lies outside its hierarchy.
    const auto make = [&](SAbstractComponent *from, SAbstractComponent *to, bool viaSubnet, int linkType) {
        auto *fromPoint = qobject_cast<SAbstractPoint *>(from);
        auto *toPoint = qobject_cast<SAbstractPoint *>(to);
        S3DObject *object = nullptr;
        if (unicast)
            object = new SUnicastObject(kOrigin, kOrigin, kUnitScale, colour, true, tag, 23, fromPoint, toPoint,
                                        viaSubnet, route.subnetPlace, linkType);
        else
            object = new SPacketReceiveObject(kOrigin, kOrigin, kUnitScale, colour, true, tag, 23, fromPoint,
                                              toPoint, viaSubnet, route.subnetPlace, linkType);
        setPacketLifetime(object, speed);
        return object;
    };
    // Takes over the object: either the scene gets it or it is deleted. The refresh test belongs
    // to the receiving scene, which need not be this one.
    const auto enter = [](S3DScene *scene, S3DObject *object) {
        if (scene && scene->isRefreshRunning())
            scene->appendEventObject(object);
        else
            delete object;
    };

    enter(sceneOf(target), make(liftedA, liftedB, route.viaSubnet, route.linkType));
    // The stretches inside the hierarchies the ends were lifted out of.
    if (liftedA && liftedA->type() == SComponentKind::Hierarchy && a->hierarchy())
        enter(sceneOf(a->hierarchy()), make(a, nullptr, false, kWirelessLinkCode));
    if (liftedB && liftedB->type() == SComponentKind::Hierarchy && b->hierarchy())
        enter(sceneOf(b->hierarchy()), make(nullptr, b, false, kWirelessLinkCode));
}

// Without a split view the answer is false, so such a scene takes no event objects.
bool S3DScene::isRefreshRunning() const
{
    const SSplitViewWidget *view = splitView();
    return view && view->isAutoRefresh();
}

// An id without an entry gives null. showBroadcast relies on that to keep a node from getting a
// second broadcast while its first is still there.
S3DObject *S3DScene::broadcastObject(int nodeId) const
{
    return m_broadcastObjects.value(nodeId).data();
}

// The object goes to the end of the list. showCollision and showDrop count on this when they take
// the last index as that of their new object.
void S3DScene::appendEventObject(S3DObject *object)
{
    insertObject(m_objects.size(), object);
}

// Climbs with both ends, one level per pass, until they lie in the same hierarchy. For a device in
// H1 and another in the root, the first pass replaces the first device by H1 and leaves the second
// alone; the next test finds both in the root and stops. Neither a nor b may be null for a useful
// result.
void S3DScene::commonLevelEnds(SAbstractComponent *a, SAbstractComponent *b, QPointer<SAbstractComponent> &liftedA,
                               QPointer<SAbstractComponent> &liftedB)
{
    // One step up. An element of the outermost hierarchy, or of none, stays itself, and so does a
    // hierarchy that names itself as its container.
    const auto lift = [](SAbstractComponent *element) -> SAbstractComponent * {
        SHierarchy *container = element->hierarchy();
        if (container && container != element && !container->isOutermost())
            return container;
        return element;
    };
    SAbstractComponent *x = a;
    SAbstractComponent *y = b;
    while (x && y && x->hierarchy() != y->hierarchy()) {
        SAbstractComponent *nextX = lift(x);
        SAbstractComponent *nextY = lift(y);
        // Neither end can climb further: the hierarchies do not meet in
        // one tree, and another pass would change nothing.
        if (nextX == x && nextY == y)
            break;
        x = nextX;
        y = nextY;
    }
    liftedA = x;
    liftedB = y;
}

void S3DScene::showCollision(SCollisionEvent *event)
{
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    if (!event || !s || !states)
        return;
    SAbstractPoint *node = eventPoint(s, event->nodeId);
    // Tested before the object is built, so nothing has to be deleted when the refresh stands
    // still.
    if (!node || !isRefreshRunning())
        return;
    auto *object = new SPacketCollisionObject(node->displayPosition(), kOrigin, kUnitScale,
                                              SPacketCollisionObject::eventColor(states, event->layer), true, 8, 12,
                                              positionText(node), int(event->nodeId));
    setPacketLifetime(object, states->animationSpeed());
    appendEventObject(object);
    // The object must be in the list first, because its resource is requested by index.
    acquireObjectResource(int(m_objects.size()) - 1);
}

void S3DScene::showDrop(SDropEvent *event)
{
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    if (!event || !s || !states)
        return;
    SAbstractPoint *from = eventPoint(s, event->nodeId);
    SAbstractPoint *to = eventPoint(s, event->receiverId);
    if (!from || !to || !isRefreshRunning())
        return;
    // Both ends travel in the text as six numbers, sender first: "0 0 0 100 50 0" for a drop
    // between (0, 0, 0) and (100, 50, 0). The position argument itself stays at the origin.
    auto *object = new SPacketDropObject(kOrigin, kOrigin, kUnitScale, SPacketDropObject::eventColor(states, event->layer),
                                         true, 8, 13, positionText(from) + QLatin1Char(' ') + positionText(to),
                                         int(event->nodeId), int(event->receiverId));
    setPacketLifetime(object, states->animationSpeed());
    appendEventObject(object);
    acquireObjectResource(int(m_objects.size()) - 1);
}

void S3DScene::showReceive(SReceiveEvent *event)
{
    if (!event)
        return;
    // Any mark other than 0 picks the marked colour here, while showUnicast wants exactly 1; a
    // mark of 2 therefore counts for a receive only.
    const QColor colour = SPacketReceiveObject::eventColor(guiStates(), event->layer, event->packetMark != 0);
    showTravellingPacket(event, colour, 5, false);
}

void S3DScene::showUnicast(SUnicastEvent *event)
{
    if (!event)
        return;
    const QColor colour = SUnicastObject::eventColor(guiStates(), event->layer, event->packetMark == 1);
    showTravellingPacket(event, colour, 2, true);
}

// A sender inside a subnet is drawn by the kind of that subnet; otherwise the link at the event's
// interface supplies link type and receiver.
void S3DScene::showBroadcast(SBroadcastEvent *event)
{
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    if (!event || !s || !states)
        return;
    const int nodeId = int(event->nodeId);
    SAbstractPoint *sender = eventPoint(s, event->nodeId);
    if (!sender)
        return;

    // These values hold when nothing below applies: a subnet of another type leaves the kind at 1,
    // and a sender with neither subnet nor link keeps the wired code.
    int subnetKind = 1;
    int linkType = kWiredLinkCode;
    quint32 receiverId = 0;
    bool inSubnet = false;
    for (SSubnet3D *subnet : s->subnets()) {
        if (!subnet || !subnet->hasMember(nodeId))
            continue;
        switch (subnet->type()) {
        case SComponentKind::Satellite: subnetKind = 0; break;
        case SComponentKind::WirelessSubnet: subnetKind = 1; break;
        case SComponentKind::WiredSubnet: subnetKind = 2; break;
        default: break;
        }
        inSubnet = true;
        // Ends the loop, not the switch: the first subnet that holds the sender decides.
        break;
    }
    if (!inSubnet) {
        if (const SLink3D *link = s->findLinkFromInterface(nodeId, event->interfaceIndex)) {
            linkType = int(link->type());
            receiverId = quint32(link->destinationId());
        }
    }
    SAbstractPoint *receiver = eventPoint(s, receiverId);
    // A link into another hierarchy has no common place to draw the ring
    // at in this scene.
    if (receiver && receiver->hierarchy() != sender->hierarchy())
        return;
    // One broadcast per node at a time; the entry made at the end of this method is what a later
    // event finds here.
    if (broadcastObject(nodeId) || !isRefreshRunning())
        return;

    const auto *node = qobject_cast<SNode3D *>(sender);
    // A sender that is not a node has no range of its own and passes 0.
    auto *object = new SBroadcastObject(kOrigin, kOrigin, kUnitScale, SBroadcastObject::defaultColor(), true, 1, 23,
                                        sender, event->interfaceIndex, subnetKind, linkType, 0, receiver,
                                        node ? node->range() : 0.0);
    // The element keys the removal of a node's broadcast by its id.
    object->setComponent(sender);
    setPacketLifetime(object, states->animationSpeed());
    appendEventObject(object);
    updateSelectAllAction();
    m_broadcastObjects.insert(nodeId, object);
}
