/*
 * Turns split text records into typed events that apply themselves to the scenario. A constructor
 * reads its fields by position through SRecordFields and sets m_valid, returning early when fields
 * are missing. passesAnimationFilter can then weigh the event against the switches and thinning
 * counters of the link state, and process hands it to one handler of its SEventProcessor. Without
 * a processor the filters here let the event through and process does nothing. The utilities at
 * the end split a line into fields and map a number to a colour.
 */
#include "Visualizer/SEvent.h"

#include "Visualizer/SEventHandlers.h"
#include "Visualizer/SEventLinkState.h"
#include "Visualizer/SEventProcessor.h"
#include "Visualizer/SGlobalEventHandler.h"

#include <cmath>
#include <limits>

// ---- field reading -----------------------------------------------------------

quint32 SRecordFields::id(int i) const
{
    // Text that is no unsigned decimal fitting 32 bits gives 0: both abc and -1 do, so a bad field
    // can't be told from a real 0.
    bool ok = false;
    const quint32 v = text(i).toUInt(&ok);
    return ok ? v : 0;
}

int SRecordFields::integer(int i) const
{
    bool ok = false;
    const int v = text(i).toInt(&ok);
    return ok ? v : 0;
}

quint32 SRecordFields::uinteger(int i) const
{
    // Shares the parse of id, including 0 for bad text.
    return id(i);
}

double SRecordFields::number(int i) const
{
    bool ok = false;
    const double v = text(i).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int SRecordFields::numberToInt(int i) const
{
    // Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2, while 1e12 ends at 2147483647. Use
    // this and not integer() for fields that may hold a decimal point, since integer() gives 0 for
    // 2.9.
    const double v = std::trunc(number(i));
    // Out-of-range values saturate instead of overflowing.
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

quint64 SRecordFields::time(int i) const
{
    // Times need 64 bits: counted in nanoseconds, 32 bits would run out after about 4.3 seconds.
    bool ok = false;
    const quint64 v = text(i).toULongLong(&ok);
    return ok ? v : 0;
}

QColor SRecordFields::colour(int i) const
{
    // Text that names no colour gives an invalid QColor, not black.
    return QColor::fromString(text(i));
}

// ---- base --------------------------------------------------------------------

SEvent::SEvent(SEventProcessor *processor)
    : m_processor(processor)
{
}

SEvent::~SEvent() = default;

S3DVisualizerScenario *SEvent::scenario() const
{
    return m_processor ? m_processor->scenario() : nullptr;
}

SEventLinkState *SEvent::linkState() const
{
    return m_processor ? m_processor->linkState() : nullptr;
}

bool SEvent::nodeTest(quint32 nodeId) const
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    // A node the link state does not know passes here, unlike in liveNode below; only a known node
    // that is switched off is refused.
    const auto node = state->node(nodeId);
    return !node || node->node.load();
}

namespace {

// A node that exists with its own switch on (null otherwise).
std::shared_ptr<SEventNodeSwitches> liveNode(const SEventLinkState *state, quint32 id)
{
    // The shared pointer keeps the switches alive while the caller reads them, even if the link
    // state drops the node meanwhile.
    auto node = state->node(id);
    if (node && node->node.load())
        return node;
    return nullptr;
}

} // namespace

// ---- scenario structure and nodes ---------------------------------------------

SInitializeEvent::SInitializeEvent(SEventProcessor *p, const QString &text)
    : SEvent(p)
    , text(text)
{
    // The whole line is kept unparsed, so there is nothing to check here and the event is valid
    // from the start.
    m_valid = true;
}

SInitNodeEvent::SInitNodeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    // On too few fields the constructor stops and the other members keep their initial values, so
    // m_valid must be tested before they are used. The constructors below that count fields follow
    // the same pattern.
    m_valid = f.count() >= 7;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    x = f.number(1);
    y = f.number(2);
    z = f.number(3);
    unused4 = f.integer(4);
    // Angles may come with decimals, so they are cut to whole numbers: 45.7 gives 45.
    azimuth = f.numberToInt(5);
    elevation = f.numberToInt(6);
    // Time, icon and name count only as a group: with 8 or 9 fields they are ignored and hasExtras
    // keeps its initial value.
    if (f.count() >= 10) {
        hasExtras = true;
        m_time = f.time(7);
        iconFile = f.text(8);
        nodeName = f.text(9);
    }
}

SMoveNodeEvent::SMoveNodeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 5;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    x = f.number(1);
    y = f.number(2);
    z = f.number(3);
    m_time = f.time(4);
}

SNodeTypeEvent::SNodeTypeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    type = f.integer(1);
    m_time = f.time(2);
}

SNodeOrientationEvent::SNodeOrientationEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    azimuth = f.numberToInt(1);
    elevation = f.numberToInt(2);
    m_time = f.time(3);
}

// Asks from wide to narrow: the switch for all orientation events, then the node and its own
// orientation switch, then thinning. Thinning comes last so that a refused record does not touch
// the node's thinning counter.
bool SNodeOrientationEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::NodeOrientation))
        return false;
    const auto node = liveNode(state, nodeId);
    if (!node || !node->orientation.load())
        return false;
    return SEventNodeSwitches::thin(node->orientationThinning, state->animationThinning());
}

SNodeIconEvent::SNodeIconEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    // Quotes become spaces and the ends are trimmed, so "icons/my node.png" gives icons/my
    // node.png; spaces inside the path survive.
    file = f.text(1).replace(QLatin1Char('"'), QLatin1Char(' ')).trimmed();
    m_time = f.time(2);
}

SNodeLabelEvent::SNodeLabelEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    label = f.text(1);
    m_time = f.time(2);
}

SNodeRangeEvent::SNodeRangeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    range = f.integer(2);
    m_time = f.time(3);
}

// Shared by the two antenna events. It needs the range switch on, but lets an unknown node pass,
// as no live node is demanded and no thinning applies.
static bool radioRangeTest(const SEventLinkState *state, quint32 nodeId)
{
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::NodeRadioRange))
        return false;
    const auto node = state->node(nodeId);
    return !node || node->node.load();
}

SSetAntennaPatternEvent::SSetAntennaPatternEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    patternIndex = f.integer(2);
    m_time = f.time(3);
}

bool SSetAntennaPatternEvent::passesAnimationFilter()
{
    return radioRangeTest(linkState(), nodeId);
}

SSetAntennaPatternAngleEvent::SSetAntennaPatternAngleEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 6;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    angle1 = f.integer(2);
    angle2 = f.integer(3);
    angle3 = f.integer(4);
    m_time = f.time(5);
}

bool SSetAntennaPatternAngleEvent::passesAnimationFilter()
{
    return radioRangeTest(linkState(), nodeId);
}

SSetInterfaceAddressEvent::SSetInterfaceAddressEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    address = f.uinteger(2);
    m_time = f.time(3);
}

SSetSubnetMask::SSetSubnetMask(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    mask = f.uinteger(2);
    m_time = f.time(3);
}

SSetInterfaceNameEvent::SSetInterfaceNameEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.integer(1);
    name = f.text(2);
    m_time = f.time(3);
}

SInitWirelessEvent::SInitWirelessEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 15;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    // Fields 1 to 4 go to ints[0] to ints[3], and the next loop puts fields 5 to 11 into
    // numbers[0] to numbers[6].
    for (int i = 0; i < 4; ++i)
        ints[i] = f.integer(1 + i);
    for (int i = 0; i < 7; ++i)
        numbers[i] = f.number(5 + i);
    int12 = f.integer(12);
    number13 = f.number(13);
    int14 = f.integer(14);
    // Fifteen fields are enough, so fields 15 to 17 may be absent and text() has to accept an
    // index past the end.
    text15 = f.text(15);
    text16 = f.text(16);
    text17 = f.text(17);
}

SExternalNodeEvent::SExternalNodeEvent(SEventProcessor *p, const QStringList &fields, bool on)
    : SNodeEvent(p)
    , on(on)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    kind = f.integer(1);
    m_time = f.time(2);
}

// Builds the event without a record, so there is no field count to check and m_time keeps its
// initial value.
SExternalNodeEvent::SExternalNodeEvent(quint32 id, int kind, SEventProcessor *p, bool on)
    : SNodeEvent(p)
    , kind(kind)
    , on(on)
{
    nodeId = id;
    m_valid = true;
}

SActivateInterfaceEvent::SActivateInterfaceEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 2;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    // The record has no time field, so m_time is left alone.
    interfaceIndex = f.uinteger(1);
}

SDeactivateInterfaceEvent::SDeactivateInterfaceEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 2;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.uinteger(1);
}

SChangeAddressEvent::SChangeAddressEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    interfaceIndex = f.uinteger(1);
    // Kept as text next to its family number, where SSetInterfaceAddressEvent parses a 32-bit
    // number.
    address = f.text(2);
    family = f.uinteger(3);
}

SCreateSubnetEvent::SCreateSubnetEvent(SEventProcessor *p, const QString &text)
    : SEvent(p)
    , text(text)
{
    m_valid = true;
}

SCreateHierarchyEvent::SCreateHierarchyEvent(SEventProcessor *p, const QString &text)
    : SEvent(p)
    , text(text)
{
    m_valid = true;
}

SMoveHierarchyEvent::SMoveHierarchyEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 7;
    if (!m_valid)
        return;
    hierarchyId = f.id(0);
    x = f.number(1);
    y = f.number(2);
    z = f.number(3);
    field4 = f.integer(4);
    field5 = f.integer(5);
    m_time = f.time(6);
}

SCreateWeatherPatternEvent::SCreateWeatherPatternEvent(SEventProcessor *p, const QString &text)
    : SEvent(p)
    , text(text)
{
    m_valid = true;
}

SMoveWeatherPatternEvent::SMoveWeatherPatternEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    const SRecordFields f(fields);
    // Returns without touching m_valid, which is set to true only at the end, once two coordinates
    // have been found.
    if (f.count() < 3)
        return;
    weatherId = f.id(0);
    m_time = f.time(1);
    QString position = f.text(2);
    // The position looks like (12.5,3): without the brackets it splits at the comma into x 12.5
    // and y 3, and further parts are ignored.
    position.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList parts = position.split(QLatin1Char(','));
    if (parts.size() < 2)
        return;
    // A coordinate that is no finite number becomes 0 and the event stays valid; only a missing
    // one makes it invalid.
    bool ok = false;
    x = parts.at(0).toDouble(&ok);
    if (!ok || !std::isfinite(x))
        x = 0;
    y = parts.at(1).toDouble(&ok);
    if (!ok || !std::isfinite(y))
        y = 0;
    m_valid = true;
}

// ---- links, packets and queues ------------------------------------------------

static int linkTypeFromCode(const QString &code)
{
    // Codes are compared as text, so 00 is not 0 and falls, like any other unlisted code, to type
    // 40.
    if (code == QLatin1String("0"))
        return 36;
    if (code == QLatin1String("1"))
        return 37;
    if (code == QLatin1String("2"))
        return 39;
    if (code == QLatin1String("3"))
        return 41;
    return 40;
}

SAddLinkEvent::SAddLinkEvent(SEventProcessor *p, const QStringList &fields)
    : SLinkEvent(p)
{
    const SRecordFields f(fields);
    // Set before the count check, so even an invalid event tells how many fields it had.
    fieldCount = f.count();
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    layer = f.integer(0);
    sourceId = f.id(1);
    destinationId = f.id(2);
    linkKindCode = f.text(3);
    componentType = linkTypeFromCode(linkKindCode);
    // The time is the last field of the 7 and 8 field forms, which differ by one text. With any
    // other count of at least 4 the link itself is read but the texts and the time keep their
    // initial values.
    if (f.count() == 7) {
        text4 = f.text(4);
        text5 = f.text(5);
        m_time = f.time(6);
    } else if (f.count() == 8) {
        text4 = f.text(4);
        text5 = f.text(5);
        text6 = f.text(6);
        m_time = f.time(7);
    }
}

bool SAddLinkEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    return !state || (state->eventSwitch(SEventLinkState::NodeLink) && state->isLayerAnimationEnabled(layer));
}

SDeleteLinkEvent::SDeleteLinkEvent(SEventProcessor *p, const QStringList &fields, const QString &text)
    : SLinkEvent(p)
    , text(text)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 5;
    if (!m_valid)
        return;
    layer = f.integer(0);
    // The order differs from SAddLinkEvent: here the kind comes before the two node ids.
    linkKindCode = f.text(1);
    sourceId = f.id(2);
    destinationId = f.id(3);
    m_time = f.time(4);
}

SApplicationEvent::SApplicationEvent(SEventProcessor *p, const QStringList &fields, bool start)
    : SLinkEvent(p)
    , start(start)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 5;
    if (!m_valid)
        return;
    sourceId = f.id(0);
    destinationId = f.id(1);
    text = f.text(2);
    value = f.integer(3);
    m_time = f.time(4);
}

SBroadcastEvent::SBroadcastEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 5;
    if (!m_valid)
        return;
    layer = f.integer(0);
    nodeId = f.id(1);
    unused2 = f.integer(2);
    interfaceIndex = f.integer(3);
    m_time = f.time(4);
    // Combines the code 6 with the broadcasting node; the 0 fills the place where SReceiveEvent
    // puts its receiver.
    m_key = SAnimationEventFilterKey(6, int(nodeId), 0);
}

bool SBroadcastEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::BroadcastPacket) || !state->isLayerAnimationEnabled(layer))
        return false;
    // An unknown node is refused as well, unlike in nodeTest, so nodes must be in the link state
    // before their packets can be shown.
    const auto node = liveNode(state, nodeId);
    if (!node || !node->broadcast.load())
        return false;
    return SEventNodeSwitches::thin(node->broadcastThinning, state->animationThinning());
}

bool SMulticastEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::MulticastPacket) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Multicast has no thinning, so each event that gets past the switches is let through.
    const auto node = liveNode(state, nodeId);
    return node && node->multicast.load();
}

SReceiveEvent::SReceiveEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    // Seven fields are required although fields 4 and 5 are not read; the time sits after them in
    // field 6.
    m_valid = f.count() >= 7;
    if (!m_valid)
        return;
    layer = f.integer(0);
    nodeId = f.id(1);
    receiverId = f.id(2);
    packetMark = f.integer(3);
    m_time = f.time(6);
    m_key = SAnimationEventFilterKey(9, int(nodeId), int(receiverId));
}

bool SReceiveEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketReceived) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Both ends must be switched on and accept received packets, otherwise the event is dropped
    // without being counted.
    const auto sender = liveNode(state, nodeId);
    const auto receiver = liveNode(state, receiverId);
    if (!sender || !receiver || !sender->packetReceive.load() || !receiver->packetReceive.load())
        return false;
    // In emulation a record marked 1 uses half the thinning value, in whole numbers: 5 becomes 2
    // and 1 becomes 0.
    int n = state->animationThinning();
    if (state->isEmulation() && packetMark == 1)
        n /= 2;
    if (SEventNodeSwitches::thin(receiver->receiveThinning, n))
        return true;
    // Held back by thinning, but still counted as received.
    receiver->receivedCount.fetch_add(1);
    return false;
}

bool SUnicastEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::UnicastPacket) || !state->isLayerAnimationEnabled(layer))
        return false;
    const auto sender = liveNode(state, nodeId);
    const auto receiver = liveNode(state, receiverId);
    if (!sender || !receiver || !sender->unicast.load() || !receiver->unicast.load())
        return false;
    // The sender's counter is used, where SReceiveEvent uses the receiver's.
    return SEventNodeSwitches::thin(sender->unicastThinning, state->animationThinning());
}

bool SDropEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketDropped) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Only the nodes' own switches count; there is no per-node switch for drops here and no
    // thinning.
    return liveNode(state, nodeId) && liveNode(state, receiverId);
}

SCollisionEvent::SCollisionEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    layer = f.integer(0);
    nodeId = f.id(1);
    m_time = f.time(2);
}

bool SCollisionEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketCollision) || !state->isLayerAnimationEnabled(layer))
        return false;
    // liveNode returns a shared pointer, whose conversion to bool is explicit, hence the cast.
    return bool(liveNode(state, nodeId));
}

// Reads the four leading fields common to queue records. The caller must have checked the field
// count first and reads its own fields from index 4 on.
void SQueueEvent::readQueueFields(const SRecordFields &f)
{
    layer = f.integer(0);
    nodeId = f.id(1);
    interfaceIndex = f.integer(2);
    queueIndex = f.uinteger(3);
}

// Written once for the queue events derived from this class. There is no thinning, so no change to
// a shown queue is skipped for being too frequent.
bool SQueueEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketQueuing) || !state->isLayerAnimationEnabled(layer))
        return false;
    return bool(liveNode(state, nodeId));
}

SCreateQueueEvent::SCreateQueueEvent(SEventProcessor *p, const QStringList &fields)
    : SQueueEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 6;
    if (!m_valid)
        return;
    readQueueFields(f);
    capacity = f.integer(4);
    m_time = f.time(5);
}

SQueueAddRemoveEvent::SQueueAddRemoveEvent(SEventProcessor *p, const QStringList &fields, bool enqueue)
    : SQueueEvent(p)
    , enqueue(enqueue)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 6;
    if (!m_valid)
        return;
    // Adding and removing share one layout; the enqueue argument tells which one it is.
    readQueueFields(f);
    packetSize = f.integer(4);
    m_time = f.time(5);
}

SQueueDropEvent::SQueueDropEvent(SEventProcessor *p, const QStringList &fields)
    : SQueueEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 5;
    if (!m_valid)
        return;
    // There is no size field here, so the time comes right after the common fields.
    readQueueFields(f);
    m_time = f.time(4);
}

// ---- global, effects and statistics -------------------------------------------

SSetEffectEvent::SSetEffectEvent(SEventProcessor *p, const QString &text)
    : SEvent(p)
    , text(text)
{
    m_valid = true;
}

SGlobalEvent::SGlobalEvent(SEventProcessor *p, uint category, const QString &line, const QStringList &fields)
    : SEvent(p)
{
    const SRecordFields f(fields);
    // Starts as valid; a case lowers the mark when its record is too short, and an unknown
    // category does so in default.
    m_valid = true;
    switch (category) {
    case 0:
        kind = TimeRecord;
        m_valid = f.count() >= 1;
        m_time = f.time(0);
        text = line;
        break;
    case 1:
        kind = FieldlessRecord;
        text = line;
        break;
    case 3:
    case 4:
    case 5:
    case 9:
        kind = category == 3 ? Assertion : category == 4 ? Error : category == 5 ? LogMessage : GlobalText;
        // Drops the one-digit category and the character after it: "9 done" becomes "done".
        text = line.mid(2);
        break;
    case 12:
        // Accepts exactly 2 or 3 fields. A node field of 5 gives "Finalizing node 5", and a third
        // field of host gives "Finalizing node 5 [host]".
        kind = Finalizing;
        if (f.count() == 2)
            text = QStringLiteral("Finalizing node %1").arg(f.text(1));
        else if (f.count() == 3)
            text = QStringLiteral("Finalizing node %1 [%2]").arg(f.text(1), f.text(2));
        else
            m_valid = false;
        break;
    case 1000:
        kind = GuiFinished;
        text = line;
        break;
    default:
        m_valid = false;
        break;
    }
}

SGlobalEvent::SGlobalEvent(SEventProcessor *p, const QString &line, const QStringList &tokens)
    : SEvent(p)
    , text(line)
{
    m_valid = true;
    // The word Current marks a time line, whose fifth token holds seconds. Any other line is taken
    // as the end of initialization, so the caller must pass only these two kinds.
    if (line.contains(QLatin1String("Current"))) {
        kind = SimulationTimeText;
        if (tokens.size() < 5) {
            m_valid = false;
            return;
        }
        bool ok = false;
        const double seconds = tokens.at(4).toDouble(&ok);
        // Seconds become nanoseconds, 12.5 giving 12500000000; text that is no number and values
        // of 0 or less give 0.
        const double ns = ok && std::isfinite(seconds) && seconds > 0 ? seconds * 1e9 : 0.0;
        // quint64 ends near 1.84e19 and converting a larger double is undefined, so values from
        // 1.8e19 on are set to the maximum.
        m_time = ns >= 1.8e19 ? std::numeric_limits<quint64>::max() : quint64(ns);
    } else {
        kind = InitializationCompleted;
    }
}

SGlobalEvent::SGlobalEvent(SEventProcessor *p, int kind, const QString &text)
    : SEvent(p)
    , kind(kind)
    , text(text)
{
    m_valid = true;
}

SDefineMetricEvent::SDefineMetricEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 7;
    if (!m_valid)
        return;
    metricId = f.integer(0);
    name = f.text(1);
    nodeId = f.id(2);
    tag = f.integer(3);
    field4 = f.integer(4);
    field5 = f.integer(5);
    field6 = f.integer(6);
}

SMetricValueEvent::SMetricValueEvent(SEventProcessor *p, const QStringList &fields, bool valueIsNumber)
    : SNodeEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    nodeId = f.id(0);
    metricId = f.integer(1);
    // valueIsNumber selects the parse: 3.7 becomes 3 through numberToInt, but 0 through integer.
    value = valueIsNumber ? f.numberToInt(2) : f.integer(2);
    m_time = f.time(3);
}

// ---- drawn objects ----------------------------------------------------------------

SAddFilterEvent::SAddFilterEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    // Records of drawn objects start with the time, where a record such as that of SMoveNodeEvent
    // ends with it.
    m_time = f.time(0);
    filterReference = f.text(1);
    objectId = filterReference;
    enabled = f.flag(2);
    toolTip = f.text(3);
}

SDrawLineEvent::SDrawLineEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 10;
    if (!m_valid)
        return;
    m_time = f.time(0);
    objectId = f.text(1);
    firstNode = f.id(2);
    secondNode = f.id(3);
    colour = f.colour(4);
    width = float(f.number(5));
    stippleFactor = f.integer(6);
    // Keeps only the low 16 bits: 65535 stays, 65536 becomes 0.
    stipplePattern = quint16(f.uinteger(7));
    arrowFirst = f.flag(8);
    arrowSecond = f.flag(9);
    // Optional: ten fields are enough, so the label may be absent and text() must accept index 10
    // all the same.
    label = f.text(10);
}

SDrawShapeEvent::SDrawShapeEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 6;
    if (!m_valid)
        return;
    m_time = f.time(0);
    objectId = f.text(1);
    nodeId = f.id(2);
    shapeKind = f.uinteger(3);
    size = f.number(4);
    colour = f.colour(5);
}

SDrawTextEvent::SDrawTextEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 6;
    if (!m_valid)
        return;
    m_time = f.time(0);
    objectId = f.text(1);
    nodeId = f.id(2);
    interfaceNumber = f.uinteger(3);
    secondKey = f.integer(4);
    text = f.text(5);
}

SDeleteObjectsEvent::SDeleteObjectsEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 2;
    if (!m_valid)
        return;
    m_time = f.time(0);
    objectId = f.text(1);
}

SDrawFlowLineEvent::SDrawFlowLineEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 9;
    if (!m_valid)
        return;
    m_time = f.time(0);
    objectId = f.text(1);
    firstNode = f.id(2);
    secondNode = f.id(3);
    colour = f.colour(4);
    width = float(f.number(5));
    stippleFactor = f.integer(6);
    stipplePattern = quint16(f.uinteger(7));
    lifetime = f.integer(8);
    // Optional in the same way, with nine fields required.
    label = f.text(9);
}

bool SDrawFlowLineEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    // Filters by object id instead of by node, so a flow line is let through or held back with the
    // dynamic filter of that id.
    return !state || state->isDynamicFilterEnabled(objectId);
}

SClearDetailsEvent::SClearDetailsEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 2;
    if (!m_valid)
        return;
    m_time = f.time(0);
    nodeId = f.id(1);
}

SAddShapeLegendEvent::SAddShapeLegendEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 4;
    if (!m_valid)
        return;
    m_time = f.time(0);
    shapeKind = f.uinteger(1);
    colour = f.colour(2);
    label = f.text(3);
}

SAddLineLegendEvent::SAddLineLegendEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 8;
    if (!m_valid)
        return;
    m_time = f.time(0);
    colour = f.colour(1);
    width = float(f.number(2));
    // Pattern comes before factor here, the reverse of SDrawLineEvent; swapping them would still
    // parse and give wrong lines.
    stipplePattern = quint16(f.uinteger(3));
    stippleFactor = f.integer(4);
    arrowFirst = f.flag(5);
    arrowSecond = f.flag(6);
    label = f.text(7);
}

SStatsAlertValueEvent::SStatsAlertValueEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 3;
    if (!m_valid)
        return;
    // All three fields stay text and there is no time.
    name = f.text(0);
    level = f.text(1);
    value = f.text(2);
}

SDynamicObjectEvent::SDynamicObjectEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    const SRecordFields f(fields);
    m_valid = f.count() >= 2;
    if (!m_valid)
        return;
    // Empty parts are kept, so /node/5 gives an empty first part, then node and 5, and a part's
    // position stays fixed.
    path = f.text(0).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    value = f.text(1);
}

// ---- processing ---------------------------------------------------------------------

#define KELIO_PROCESS(Class, handler, operation)                                 \
    void Class::process()                                                        \
    {                                                                            \
        if (m_processor)                                                         \
            m_processor->handler()->operation(this);                             \
    }

// Each use defines a process() that does nothing without a processor and otherwise passes the
// event to one handler method; the first one calls nodeEventHandler()->processInitNode(this). The
// handler method must accept that event type, which the compiler checks. The link events are
// written out below because they need a second step.
KELIO_PROCESS(SInitNodeEvent, nodeEventHandler, processInitNode)
KELIO_PROCESS(SMoveNodeEvent, nodeEventHandler, processMoveNode)
KELIO_PROCESS(SNodeTypeEvent, nodeEventHandler, processNodeType)
KELIO_PROCESS(SNodeIconEvent, nodeEventHandler, processNodeIcon)
KELIO_PROCESS(SNodeLabelEvent, nodeEventHandler, processNodeLabel)
KELIO_PROCESS(SNodeRangeEvent, nodeEventHandler, processNodeRange)
KELIO_PROCESS(SNodeOrientationEvent, nodeEventHandler, processNodeOrientation)
KELIO_PROCESS(SSetInterfaceAddressEvent, nodeEventHandler, processSetInterfaceAddress)
KELIO_PROCESS(SSetInterfaceNameEvent, nodeEventHandler, processSetInterfaceName)
KELIO_PROCESS(SInitWirelessEvent, nodeEventHandler, processInitWireless)
KELIO_PROCESS(SExternalNodeEvent, nodeEventHandler, processExternalNode)
KELIO_PROCESS(SActivateInterfaceEvent, nodeEventHandler, processActivateInterface)
KELIO_PROCESS(SDeactivateInterfaceEvent, nodeEventHandler, processDeactivateInterface)
KELIO_PROCESS(SChangeAddressEvent, nodeEventHandler, processChangeAddress)
KELIO_PROCESS(SSetSubnetMask, subnetEventHandler, processSetSubnetMask)
KELIO_PROCESS(SCreateSubnetEvent, subnetEventHandler, processCreateSubnet)
KELIO_PROCESS(SCreateHierarchyEvent, hierarchyEventHandler, processCreateHierarchyRecord)
KELIO_PROCESS(SMoveHierarchyEvent, hierarchyEventHandler, processMoveHierarchy)
KELIO_PROCESS(SCreateWeatherPatternEvent, weatherEventHandler, processCreateWeatherPattern)
KELIO_PROCESS(SMoveWeatherPatternEvent, weatherEventHandler, processMoveWeatherPattern)
KELIO_PROCESS(SBroadcastEvent, packetEventHandler, processBroadcast)
KELIO_PROCESS(SReceiveEvent, packetEventHandler, processReceive)
KELIO_PROCESS(SUnicastEvent, packetEventHandler, processUnicast)
KELIO_PROCESS(SDropEvent, packetEventHandler, processDrop)
KELIO_PROCESS(SCollisionEvent, packetEventHandler, processCollision)
KELIO_PROCESS(SCreateQueueEvent, queueEventHandler, processCreateQueue)
KELIO_PROCESS(SQueueAddRemoveEvent, queueEventHandler, processQueueAddRemove)
KELIO_PROCESS(SQueueDropEvent, queueEventHandler, processQueueDrop)
KELIO_PROCESS(SSetAntennaPatternEvent, antennaEventHandler, processSetPatternEvent)
KELIO_PROCESS(SSetAntennaPatternAngleEvent, antennaEventHandler, processSetPatternAngleEvent)
KELIO_PROCESS(SSetEffectEvent, setEffectEventHandler, processSetEffect)
KELIO_PROCESS(SDefineMetricEvent, dynamicStatisticsEventHandler, processDefineMetric)
KELIO_PROCESS(SMetricValueEvent, dynamicStatisticsEventHandler, processMetricValue)
KELIO_PROCESS(SStatsAlertValueEvent, statsAlertEventHandler, processAlertValue)
KELIO_PROCESS(SAddFilterEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDrawLineEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDrawShapeEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDrawTextEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDeleteObjectsEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDrawFlowLineEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SClearDetailsEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SAddShapeLegendEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SAddLineLegendEvent, visualizationObjectEventHandler, processVisualizationEvent)
KELIO_PROCESS(SDynamicAddObjectEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SDynamicRemoveObjectEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SDynamicAddLinkEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SDynamicObjectValueEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SDynamicExecuteResultEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SDynamicObjectPermissionEvent, dynamicApiHandler, processDynamicEvent)
KELIO_PROCESS(SInitializeEvent, globalEventHandler, processInitializeEvent)
KELIO_PROCESS(SGlobalEvent, globalEventHandler, processGlobalEvent)
#undef KELIO_PROCESS

// Link records clear the scenario's modified mark after they are applied.
void SAddLinkEvent::process()
{
    if (!m_processor)
        return;
    // Applied before the clear, so that a modified mark set while the link is added is taken back
    // too.
    m_processor->linkEventHandler()->processAddLink(this);
    m_processor->clearScenarioModified();
}

void SDeleteLinkEvent::process()
{
    if (!m_processor)
        return;
    m_processor->linkEventHandler()->processDeleteLink(this);
    m_processor->clearScenarioModified();
}

void SApplicationEvent::process()
{
    if (!m_processor)
        return;
    m_processor->linkEventHandler()->processApplicationLink(this);
    m_processor->clearScenarioModified();
}

// ---- record utilities ---------------------------------------------------------------

SAnimationEvent::SAnimationEvent(const QString &text, int tag)
    : m_tag(tag)
{
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        // All four characters flip the same flag, so the kind of the opening one is not
        // remembered: a quote inside braces ends the protected part.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            quoted = !quoted;
            current.append(c);
        } else if (!quoted && c.isSpace()) {
            if (!current.isEmpty()) {
                m_fields.append(current);
                current.clear();
            } else {
                current.append(c);
            }
        } else {
            current.append(c);
        }
    }
    // The last field has no space after it and must be added here.
    if (!current.isEmpty())
        m_fields.append(current);
    m_first = field(0, -1);
    // Negative positions count from the end: with 24 in the second field the tail is the fourth
    // from last, otherwise the last. Either gives -1 when it is no number.
    m_tail = field(1) == 24 ? longField(-4, -1) : longField(-1, -1);
}

const QString *SAnimationEvent::pick(int i) const
{
    if (m_fields.isEmpty())
        return nullptr;
    const int n = int(m_fields.size());
    // Positions are clamped, never refused. With 5 fields, -1 is the last, -4 the second, -9 ends
    // at the first and 7 at the last, so only an empty list gives null.
    if (i < 0) {
        i = n + i;
        if (i < 0)
            i = 0;
    }
    if (i >= n)
        i = n - 1;
    return &m_fields.at(i);
}

// Since pick clamps, a position past the end reads the last field; the default applies only to an
// empty list or text that is no int.
int SAnimationEvent::field(int i, int defaultValue) const
{
    const QString *f = pick(i);
    if (!f)
        return defaultValue;
    bool ok = false;
    const int v = f->toInt(&ok);
    return ok ? v : defaultValue;
}

long SAnimationEvent::longField(int i, long defaultValue) const
{
    const QString *f = pick(i);
    if (!f)
        return defaultValue;
    bool ok = false;
    // long has 32 bits on Windows and 64 on 64-bit Linux, so a big number may fall back to the
    // default on one of them only.
    const long v = f->toLong(&ok);
    return ok ? v : defaultValue;
}

QColor SAnimationEffect::colour() const
{
    // Values outside 1 to 12, 0 included, give black.
    switch (values[4]) {
    case 1: return QColor(Qt::blue);
    case 2: return QColor(Qt::cyan);
    case 3: return QColor(Qt::darkGray);
    case 4: return QColor(Qt::gray);
    case 5: return QColor(Qt::green);
    case 6: return QColor(Qt::lightGray);
    case 7: return QColor(Qt::magenta);
    // Qt has no global colour for orange or pink, so these two are looked up by name.
    case 8: return QColor(QStringLiteral("orange"));
    case 9: return QColor(QStringLiteral("pink"));
    case 10: return QColor(Qt::red);
    case 11: return QColor(Qt::white);
    case 12: return QColor(Qt::yellow);
    default: return QColor(Qt::black);
    }
}
