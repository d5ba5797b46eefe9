/*
 * Turns the text fields of animation records into typed events, decides whether each one may be
 * animated, and hands it to the handler for its kind. A constructor pairs field positions with
 * members, and readFields fills them in when the record is long enough. passesAnimationFilter then
 * checks the event against the shared SEventLinkState: switches for the kind of event, layers,
 * switches of the nodes involved and, for some kinds, a thinning counter kept per node. process()
 * comes last and passes the event to a handler taken from the SEventProcessor. With no link state
 * to ask, the filters let events through; with no processor, process() does nothing.
 */
#include "Visualizer/SimLink/SEvent.h"

#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"

#include <cmath>
#include <limits>

// ---- field reading -----------------------------------------------------------

quint32 SRecordFields::id(int i) const
{
    // A minus sign, trailing letters or a value above 4294967295 make the conversion fail, so
    // "-1", "12a" and a missing field all read as 0 and cannot be told from a written 0.
    bool ok = false;
    const quint32 v = text(i).toUInt(&ok);
    return ok ? v : 0;
}

int SRecordFields::integer(int i) const
{
    // A decimal such as "3.7" is not an int to Qt and reads as 0 here; numberToInt() is the reader
    // for such fields.
    bool ok = false;
    const int v = text(i).toInt(&ok);
    return ok ? v : 0;
}

quint32 SRecordFields::uinteger(int i) const
{
    // Shares the parser of id(), so a negative number reads as 0 and does not wrap to a large
    // value.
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
    // Cuts towards zero: "3.9" gives 3 and "-3.9" gives -3. "3000000000" is above the int range
    // and ends as 2147483647.
    const double v = std::trunc(number(i));
    // Out-of-range values saturate instead of overflowing.
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // The value now lies strictly between the int limits. Converting a double outside them would
    // be undefined behaviour in C++, which is why the checks come first.
    return int(v);
}

quint64 SRecordFields::time(int i) const
{
    // Parsed as a 64-bit integer and not through number(), because a double holds whole numbers
    // exactly only up to 2^53 and larger times would lose their last digits.
    bool ok = false;
    const quint64 v = text(i).toULongLong(&ok);
    return ok ? v : 0;
}

QColor SRecordFields::colour(int i) const
{
    // Text that Qt cannot read as a colour, including the empty text of a missing field, gives an
    // invalid QColor and not black; isValid() tells the two apart.
    return QColor::fromString(text(i));
}

void SEventField::read(const SRecordFields &fields) const
{
    // The casts hold because the constructors set m_kind and m_target together. A new kind needs
    // an enumerator, a constructor and a case here that agree on one type, or the write goes
    // through a pointer of the wrong type.
    switch (m_kind) {
    case Id: *static_cast<quint32 *>(m_target) = fields.id(m_index); break;
    case Integer: *static_cast<int *>(m_target) = fields.integer(m_index); break;
    case Truncated: *static_cast<int *>(m_target) = fields.numberToInt(m_index); break;
    case Number: *static_cast<double *>(m_target) = fields.number(m_index); break;
    case Float: *static_cast<float *>(m_target) = float(fields.number(m_index)); break;
    case Time: *static_cast<quint64 *>(m_target) = fields.time(m_index); break;
    case Text: *static_cast<QString *>(m_target) = fields.text(m_index); break;
    case Colour: *static_cast<QColor *>(m_target) = fields.colour(m_index); break;
    case Flag: *static_cast<bool *>(m_target) = fields.flag(m_index); break;
    // Keeps the low 16 bits of the number: 65535 stays 65535, while 65537 becomes 1.
    case Short: *static_cast<quint16 *>(m_target) = quint16(fields.uinteger(m_index)); break;
    }
}

// ---- base --------------------------------------------------------------------

SEvent::SEvent(SEventProcessor *processor)
    : m_processor(processor)
{
}

SEvent::~SEvent() = default;

// Meant to be called from the constructor body of a derived class. Its member initialisers have
// run by then; values written any earlier would be reset to the defaults. The minimum may be lower
// than the highest position in the table, which makes the fields after it optional.
bool SEvent::readFields(const QStringList &fields, int minimum, std::initializer_list<SEventField> table)
{
    m_valid = fields.size() >= minimum;
    if (m_valid)
        readMoreFields(fields, table);
    return m_valid;
}

void SEvent::readMoreFields(const QStringList &fields, std::initializer_list<SEventField> table)
{
    // The reader only refers to the list, and the table entries point into the event being built,
    // so both need to last no longer than this call. m_valid is left alone, as the method is
    // static.
    const SRecordFields reader(fields);
    // An entry whose position is past the end of the record still writes: its member becomes 0 or
    // empty and does not keep an earlier value.
    for (const SEventField &field : table)
        field.read(reader);
}

S3DVisualizerScenario *SEvent::scenario() const
{
    return m_processor ? m_processor->scenario() : nullptr;
}

SEventLinkState *SEvent::linkState() const
{
    // A null result means there are no switches to ask, and the filters below treat that as
    // permission.
    return m_processor ? m_processor->linkState() : nullptr;
}

// The lenient node check: a node the link state does not know passes, and refusal needs a known
// node whose switch is off. sEventLiveNode decides the other way for unknown nodes.
bool SEvent::nodeTest(quint32 nodeId) const
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    const auto node = state->node(nodeId);
    return !node || node->node.load();
}

namespace {

// A node that exists with its own switch on (null otherwise).
std::shared_ptr<SEventNodeSwitches> sEventLiveNode(const SEventLinkState *state, quint32 id)
{
    // An unknown node and a switched-off one both come back as null, so callers need one test for
    // the two. The returned shared_ptr keeps the switches alive while the caller reads them.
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
    // There are no fields to count, so the event is valid whatever its text, even an empty one.
    // The handler receives the record unparsed.
    m_valid = true;
}

SInitNodeEvent::SInitNodeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // Both angles may be written as decimals: truncated() reads "45.9" as 45, where a plain int
    // entry would give 0.
    if (!readFields(fields, 7,
                    {{0, nodeId}, {1, x}, {2, y}, {3, z}, {4, unused4}, SEventField::truncated(5, azimuth),
                     SEventField::truncated(6, elevation)}))
        return;
    // The three extras are taken together or not at all. A record of 7, 8 or 9 fields is valid,
    // but its icon and name stay empty and m_time stays 0.
    if (fields.size() >= 10) {
        hasExtras = true;
        readMoreFields(fields, {{7, m_time}, {8, iconFile}, {9, nodeName}});
    }
}

SMoveNodeEvent::SMoveNodeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 5, {{0, nodeId}, {1, x}, {2, y}, {3, z}, {4, m_time}});
}

SNodeTypeEvent::SNodeTypeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 3, {{0, nodeId}, {1, type}, {2, m_time}});
}

SNodeOrientationEvent::SNodeOrientationEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 4,
               {{0, nodeId}, SEventField::truncated(1, azimuth), SEventField::truncated(2, elevation), {3, m_time}});
}

bool SNodeOrientationEvent::passesAnimationFilter()
{
    // The switch for the whole kind is asked first, then the node, and thinning last. Because
    // thinning counts, an event refused by a switch must not reach it, or hidden events would
    // shift which visible ones are let through.
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::NodeOrientation))
        return false;
    // An unknown node is refused here, unlike in nodeTest(), because its switches and its thinning
    // counter are needed below.
    const auto node = sEventLiveNode(state, nodeId);
    if (!node || !node->orientation.load())
        return false;
    return SEventNodeSwitches::thin(node->orientationThinning, state->animationThinning());
}

SNodeIconEvent::SNodeIconEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // Each quotation mark becomes a space, and trimming then removes those at the ends, so a
    // quoted name loses its quotes. A mark inside the name leaves a space behind. An invalid
    // record has no file to tidy.
    if (readFields(fields, 3, {{0, nodeId}, {1, file}, {2, m_time}}))
        file = file.replace(QLatin1Char('"'), QLatin1Char(' ')).trimmed();
}

SNodeLabelEvent::SNodeLabelEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 3, {{0, nodeId}, {1, label}, {2, m_time}});
}

SNodeRangeEvent::SNodeRangeEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, range}, {3, m_time}});
}

// Filter shared by the two antenna events. The radio range switch must be on, but an unknown node
// passes as in nodeTest(), and nothing is thinned, so a pattern change is not lost to rate
// limiting here.
static bool sEventRadioRangeTest(const SEventLinkState *state, quint32 nodeId)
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
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, patternIndex}, {3, m_time}});
}

bool SSetAntennaPatternEvent::passesAnimationFilter()
{
    return sEventRadioRangeTest(linkState(), nodeId);
}

SSetAntennaPatternAngleEvent::SSetAntennaPatternAngleEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 6, {{0, nodeId}, {1, interfaceIndex}, {2, angle1}, {3, angle2}, {4, angle3}, {5, m_time}});
}

bool SSetAntennaPatternAngleEvent::passesAnimationFilter()
{
    return sEventRadioRangeTest(linkState(), nodeId);
}

SSetInterfaceAddressEvent::SSetInterfaceAddressEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // The address is read as one unsigned number, so dotted text would give 0. SChangeAddressEvent
    // keeps its address as text.
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, address}, {3, m_time}});
}

SSetSubnetMask::SSetSubnetMask(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, mask}, {3, m_time}});
}

SSetInterfaceNameEvent::SSetInterfaceNameEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, name}, {3, m_time}});
}

SInitWirelessEvent::SInitWirelessEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // Positions 0 to 14 are required and the three texts after them are optional, reading as empty
    // in a 15-field record. None of the entries is a time, so m_time stays 0.
    readFields(fields, 15,
               {{0, nodeId},      {1, ints[0]},     {2, ints[1]},     {3, ints[2]},     {4, ints[3]},
                {5, numbers[0]},  {6, numbers[1]},  {7, numbers[2]},  {8, numbers[3]},  {9, numbers[4]},
                {10, numbers[5]}, {11, numbers[6]}, {12, int12},      {13, number13},   {14, int14},
                {15, text15},     {16, text16},     {17, text17}});
}

SExternalNodeEvent::SExternalNodeEvent(SEventProcessor *p, const QStringList &fields, bool on)
    : SNodeEvent(p)
    , on(on)
{
    readFields(fields, 3, {{0, nodeId}, {1, kind}, {2, m_time}});
}

SExternalNodeEvent::SExternalNodeEvent(quint32 id, int kind, SEventProcessor *p, bool on)
    : SNodeEvent(p)
    , kind(kind)
    , on(on)
{
    // nodeId and m_valid belong to base classes and cannot appear in this initialiser list, so
    // they are set in the body. Without the second line the event would count as undecoded, since
    // validity starts as false.
    nodeId = id;
    m_valid = true;
}

SActivateInterfaceEvent::SActivateInterfaceEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // No position holds a time, so m_time stays 0 until setTime() is called. The same goes for the
    // deactivating event.
    readFields(fields, 2, {{0, nodeId}, {1, interfaceIndex}});
}

SDeactivateInterfaceEvent::SDeactivateInterfaceEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 2, {{0, nodeId}, {1, interfaceIndex}});
}

SChangeAddressEvent::SChangeAddressEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 4, {{0, nodeId}, {1, interfaceIndex}, {2, address}, {3, family}});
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
    // The time sits after two plain integers, at position 6, so all seven fields are required for
    // it to be read.
    readFields(fields, 7, {{0, hierarchyId}, {1, x}, {2, y}, {3, z}, {4, field4}, {5, field5}, {6, m_time}});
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
    // The position is one field "(x,y)"; the event is valid only when both
    // coordinates are present.
    QString position;
    if (!readFields(fields, 3, {{0, weatherId}, {1, m_time}, {2, position}}))
        return;
    // Traced for "(12.5,40)": the brackets go, the split gives "12.5" and "40", and x and y become
    // 12.5 and 40.
    position.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList parts = position.split(QLatin1Char(','));
    // readFields has already marked the event valid at this point, so a position without a comma
    // has to take that back.
    if (parts.size() < 2) {
        m_valid = false;
        return;
    }
    // Positions in this table count within the split position and not within the record. A part
    // that is not a number reads as 0 and leaves the event valid, and a third part is ignored.
    readMoreFields(parts, {{0, x}, {1, y}});
}

// ---- links, packets and queues ------------------------------------------------

static SComponentKind sEventLinkTypeFromCode(const QString &code)
{
    // The code is compared as text, so "01" does not match "1". Such a spelling, an empty code and
    // any unlisted code all end as RuntimeLink.
    if (code == QLatin1String("0"))
        return SComponentKind::WiredLink;
    if (code == QLatin1String("1"))
        return SComponentKind::WirelessLink;
    if (code == QLatin1String("2"))
        return SComponentKind::RuntimeAtmLink;
    if (code == QLatin1String("3"))
        return SComponentKind::CoverageLink;
    return SComponentKind::RuntimeLink;
}

SAddLinkEvent::SAddLinkEvent(SEventProcessor *p, const QStringList &fields)
    : SLinkEvent(p)
{
    // Stored before the length check, so it holds the real count even for a record that turns out
    // too short.
    fieldCount = int(fields.size());
    if (!readFields(fields, 4, {{0, layer}, {1, sourceId}, {2, destinationId}, {3, linkKindCode}}))
        return;
    componentType = sEventLinkTypeFromCode(linkKindCode);
    // The time is the last field of either longer layout: position 6 of 7, or position 7 of 8.
    // With any other count the event is still valid from four fields on, but the texts stay empty
    // and m_time stays 0.
    if (fieldCount == 7)
        readMoreFields(fields, {{4, text4}, {5, text5}, {6, m_time}});
    else if (fieldCount == 8)
        readMoreFields(fields, {{4, text4}, {5, text5}, {6, text6}, {7, m_time}});
}

bool SAddLinkEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    // No node is consulted: a link passes on the link switch and its layer alone, even if one of
    // its ends is switched off.
    return !state || (state->eventSwitch(SEventLinkState::NodeLink) && state->isLayerAnimationEnabled(layer));
}

SDeleteLinkEvent::SDeleteLinkEvent(SEventProcessor *p, const QStringList &fields, const QString &text)
    : SLinkEvent(p)
    , text(text)
{
    // The link kind comes before the two node ids here, at position 1, whereas SAddLinkEvent reads
    // it from position 3. Copying one table to the other would mix kind and ids.
    readFields(fields, 5, {{0, layer}, {1, linkKindCode}, {2, sourceId}, {3, destinationId}, {4, m_time}});
}

SApplicationEvent::SApplicationEvent(SEventProcessor *p, const QStringList &fields, bool start)
    : SLinkEvent(p)
    , start(start)
{
    readFields(fields, 5, {{0, sourceId}, {1, destinationId}, {2, text}, {3, value}, {4, m_time}});
}

SBroadcastEvent::SBroadcastEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // The rate limit applies per sending node: node 5 gets the key (6, 5, 0) whatever its layer or
    // interface. A record that is too short keeps the default kind -1.
    if (readFields(fields, 5, {{0, layer}, {1, nodeId}, {2, unused2}, {3, interfaceIndex}, {4, m_time}}))
        m_key = SAnimationEventFilterKey(6, int(nodeId), 0);
}

bool SBroadcastEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    // Kind and layer are tested before the node lookup, so an event refused here needs no lookup
    // and leaves the node's counter untouched.
    if (!state->eventSwitch(SEventLinkState::BroadcastPacket) || !state->isLayerAnimationEnabled(layer))
        return false;
    const auto node = sEventLiveNode(state, nodeId);
    if (!node || !node->broadcast.load())
        return false;
    // The counter belongs to the sending node, so one busy sender does not use up the share of
    // another.
    return SEventNodeSwitches::thin(node->broadcastThinning, state->animationThinning());
}

bool SMulticastEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::MulticastPacket) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Only the sender's switches are asked, and no counter is involved, so a multicast that gets
    // this far is decided by its switches alone.
    const auto node = sEventLiveNode(state, nodeId);
    return node && node->multicast.load();
}

SReceiveEvent::SReceiveEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    // Positions 4 and 5 are skipped, and the time is taken from position 6, hence the minimum of
    // 7. The rate limit applies per pair of nodes: sender 3 and receiver 7 give the key (9, 3, 7),
    // which differs from the way back, (9, 7, 3).
    if (readFields(fields, 7, {{0, layer}, {1, nodeId}, {2, receiverId}, {3, packetMark}, {6, m_time}}))
        m_key = SAnimationEventFilterKey(9, int(nodeId), int(receiverId));
}

bool SReceiveEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketReceived) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Both ends must be known, switched on and have their receive switch on. One missing or
    // silenced end refuses the event, and it is then not counted either.
    const auto sender = sEventLiveNode(state, nodeId);
    const auto receiver = sEventLiveNode(state, receiverId);
    if (!sender || !receiver || !sender->packetReceive.load() || !receiver->packetReceive.load())
        return false;
    // Packets with mark 1 use half the thinning value during emulation. The division drops the
    // remainder: 5 becomes 2 and 1 becomes 0.
    int n = state->animationThinning();
    if (state->isEmulation() && packetMark == 1)
        n /= 2;
    // Counted on the receiver, where unicast thinning uses the sender. An event that passes is not
    // added to receivedCount in this method; only the one held back is.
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
    const auto sender = sEventLiveNode(state, nodeId);
    const auto receiver = sEventLiveNode(state, receiverId);
    if (!sender || !receiver || !sender->unicast.load() || !receiver->unicast.load())
        return false;
    // Runs after the switches of both nodes, so traffic that is hidden anyway does not advance the
    // sender's counter.
    return SEventNodeSwitches::thin(sender->unicastThinning, state->animationThinning());
}

bool SDropEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketDropped) || !state->isLayerAnimationEnabled(layer))
        return false;
    // Drops have no switch of their own on the nodes and are not thinned: with the kind and layer
    // on, it is enough that both ends are live.
    return sEventLiveNode(state, nodeId) && sEventLiveNode(state, receiverId);
}

SCollisionEvent::SCollisionEvent(SEventProcessor *p, const QStringList &fields)
    : SNodeEvent(p)
{
    readFields(fields, 3, {{0, layer}, {1, nodeId}, {2, m_time}});
}

bool SCollisionEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketCollision) || !state->isLayerAnimationEnabled(layer))
        return false;
    // The explicit bool is needed because a shared_ptr does not convert by itself in a return
    // statement.
    return bool(sEventLiveNode(state, nodeId));
}

// One filter for creating, filling, emptying and dropping from queues. There is no thinning, since
// holding back single adds or removes would leave the shown queue length out of step.
bool SQueueEvent::passesAnimationFilter()
{
    const SEventLinkState *state = linkState();
    if (!state)
        return true;
    if (!state->eventSwitch(SEventLinkState::PacketQueuing) || !state->isLayerAnimationEnabled(layer))
        return false;
    return bool(sEventLiveNode(state, nodeId));
}

SCreateQueueEvent::SCreateQueueEvent(SEventProcessor *p, const QStringList &fields)
    : SQueueEvent(p)
{
    readFields(fields, 6,
               {{0, layer}, {1, nodeId}, {2, interfaceIndex}, {3, queueIndex}, {4, capacity}, {5, m_time}});
}

SQueueAddRemoveEvent::SQueueAddRemoveEvent(SEventProcessor *p, const QStringList &fields, bool enqueue)
    : SQueueEvent(p)
    , enqueue(enqueue)
{
    // Same positions as in SCreateQueueEvent, with the packet size where that record has the
    // capacity. The direction is not in the fields; the caller passes it as enqueue.
    readFields(fields, 6,
               {{0, layer}, {1, nodeId}, {2, interfaceIndex}, {3, queueIndex}, {4, packetSize}, {5, m_time}});
}

SQueueDropEvent::SQueueDropEvent(SEventProcessor *p, const QStringList &fields)
    : SQueueEvent(p)
{
    readFields(fields, 5, {{0, layer}, {1, nodeId}, {2, interfaceIndex}, {3, queueIndex}, {4, m_time}});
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
    // Assumed valid until a case finds fields missing. A category without a case is refused at the
    // end, with kind left at its default.
    m_valid = true;
    switch (category) {
    case 0:
        kind = TimeRecord;
        // An empty record is refused, and the time read after it is then simply 0.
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
        // Drops the one-digit category and the character after it: "4 disk full" becomes "disk
        // full". This fits because every category in this group has a single digit.
        text = line.mid(2);
        break;
    case 12:
        kind = Finalizing;
        // The node is the second field, so two fields such as "0" and "7" give "Finalizing node
        // 7", and a third is added in square brackets. Other counts are invalid.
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
    // The word may stand anywhere in the line. Without it the line is taken to report the end of
    // initialization, with no check of its wording.
    if (line.contains(QLatin1String("Current"))) {
        kind = SimulationTimeText;
        if (tokens.size() < 5) {
            m_valid = false;
            return;
        }
        bool ok = false;
        const double seconds = tokens.at(4).toDouble(&ok);
        // Seconds become nanoseconds: "2.5" gives 2500000000. Negative, unreadable or non-finite
        // values give 0 and leave the event valid.
        const double ns = ok && std::isfinite(seconds) && seconds > 0 ? seconds * 1e9 : 0.0;
        // 2^64 is about 1.845e19, so the cap at 1.8e19 catches values before the conversion to
        // quint64 could go out of range, including a product that has become infinite.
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
    readFields(fields, 7,
               {{0, metricId}, {1, name}, {2, nodeId}, {3, tag}, {4, field4}, {5, field5}, {6, field6}});
}

SMetricValueEvent::SMetricValueEvent(SEventProcessor *p, const QStringList &fields, bool valueIsNumber)
    : SNodeEvent(p)
{
    // Live values may be written as decimal numbers; they are truncated.
    readFields(fields, 4,
               {{0, nodeId}, {1, metricId}, valueIsNumber ? SEventField::truncated(2, value) : SEventField(2, value),
                {3, m_time}});
}

// ---- drawn objects ----------------------------------------------------------------

SAddFilterEvent::SAddFilterEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    // The filter's reference also serves as its object id, so code that knows only the base class
    // can identify it. A record that is too short leaves both empty.
    if (readFields(fields, 4, {{0, m_time}, {1, filterReference}, {2, enabled}, {3, toolTip}}))
        objectId = filterReference;
}

SDrawLineEvent::SDrawLineEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    // Ten fields are enough although the table goes up to position 10: the label is optional and
    // reads as empty when absent.
    readFields(fields, 10,
               {{0, m_time}, {1, objectId}, {2, firstNode}, {3, secondNode}, {4, colour}, {5, width},
                {6, stippleFactor}, {7, stipplePattern}, {8, arrowFirst}, {9, arrowSecond}, {10, label}});
}

SDrawShapeEvent::SDrawShapeEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    readFields(fields, 6, {{0, m_time}, {1, objectId}, {2, nodeId}, {3, shapeKind}, {4, size}, {5, colour}});
}

SDrawTextEvent::SDrawTextEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    readFields(fields, 6,
               {{0, m_time}, {1, objectId}, {2, nodeId}, {3, interfaceNumber}, {4, secondKey}, {5, text}});
}

SDeleteObjectsEvent::SDeleteObjectsEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    readFields(fields, 2, {{0, m_time}, {1, objectId}});
}

SDrawFlowLineEvent::SDrawFlowLineEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    // The label at position 9 is optional, as in SDrawLineEvent. Position 8 holds a lifetime here
    // and an arrow flag there, so the two tables are not interchangeable.
    readFields(fields, 9,
               {{0, m_time}, {1, objectId}, {2, firstNode}, {3, secondNode}, {4, colour}, {5, width},
                {6, stippleFactor}, {7, stipplePattern}, {8, lifetime}, {9, label}});
}

bool SDrawFlowLineEvent::passesAnimationFilter()
{
    // The filter is looked up by the object id of the line, so the constructor must have read the
    // record first.
    const SEventLinkState *state = linkState();
    return !state || state->isDynamicFilterEnabled(objectId);
}

SClearDetailsEvent::SClearDetailsEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    readFields(fields, 2, {{0, m_time}, {1, nodeId}});
}

SAddShapeLegendEvent::SAddShapeLegendEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    readFields(fields, 4, {{0, m_time}, {1, shapeKind}, {2, colour}, {3, label}});
}

SAddLineLegendEvent::SAddLineLegendEvent(SEventProcessor *p, const QStringList &fields)
    : SVisualizationObjectEvent(p)
{
    // The stipple pattern comes before the factor in this record, the reverse of the order in the
    // two line-drawing records.
    readFields(fields, 8,
               {{0, m_time}, {1, colour}, {2, width}, {3, stipplePattern}, {4, stippleFactor}, {5, arrowFirst},
                {6, arrowSecond}, {7, label}});
}

SStatsAlertValueEvent::SStatsAlertValueEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    readFields(fields, 3, {{0, name}, {1, level}, {2, value}});
}

SDynamicObjectEvent::SDynamicObjectEvent(SEventProcessor *p, const QStringList &fields)
    : SEvent(p)
{
    QString pathText;
    // Empty parts are kept, so a leading slash counts as a level: "/a/b" gives three parts, the
    // first one empty. Dropping them would shift the positions of the parts after it.
    if (readFields(fields, 2, {{0, pathText}, {1, value}}))
        path = pathText.split(QLatin1Char('/'), Qt::KeepEmptyParts);
}

// ---- processing ---------------------------------------------------------------------

#define KELIO_PROCESS(Class, handler, operation)                                 \
    void Class::process()                                                        \
    {                                                                            \
        if (m_processor)                                                         \
            m_processor->handler()->operation(this);                             \
    }

// Each line defines one process() that fetches its handler at the time of the call and passes the
// event with its own type. A class that declares process() needs a line here or a definition
// below, or the program does not link. SMulticastEvent has neither because it inherits from
// SBroadcastEvent and so reaches processBroadcast.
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
KELIO_PROCESS(SDefineMetricEvent, dynamicStatisticsEventHandler, processDefineMetricEvent)
KELIO_PROCESS(SMetricValueEvent, dynamicStatisticsEventHandler, processMetricValueEvent)
KELIO_PROCESS(SStatsAlertValueEvent, statsAlertEventHandler, processStatsAlertValueEvent)
KELIO_PROCESS(SAddFilterEvent, visualizationObjectEventHandler, processAddFilterEvent)
KELIO_PROCESS(SDrawLineEvent, visualizationObjectEventHandler, processDrawLineEvent)
KELIO_PROCESS(SDrawShapeEvent, visualizationObjectEventHandler, processDrawShapeEvent)
KELIO_PROCESS(SDrawTextEvent, visualizationObjectEventHandler, processDrawTextEvent)
KELIO_PROCESS(SDeleteObjectsEvent, visualizationObjectEventHandler, processDeleteObjectsEvent)
KELIO_PROCESS(SDrawFlowLineEvent, visualizationObjectEventHandler, processDrawFlowLineEvent)
KELIO_PROCESS(SClearDetailsEvent, visualizationObjectEventHandler, processClearDetailsEvent)
KELIO_PROCESS(SAddShapeLegendEvent, visualizationObjectEventHandler, processAddShapeLegendEvent)
KELIO_PROCESS(SAddLineLegendEvent, visualizationObjectEventHandler, processAddLineLegendEvent)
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
    // Written out and not made by the macro, because a second call on the processor has to follow
    // the handler.
    if (!m_processor)
        return;
    m_processor->linkEventHandler()->processAddLink(this);
    // Has to stay after the handler: cleared earlier, a modified mark set while the link is being
    // applied would remain.
    m_processor->clearScenarioModified();
}

void SDeleteLinkEvent::process()
{
    if (!m_processor)
        return;
    m_processor->linkEventHandler()->processDeleteLink(this);
    // Deleting a link from a record is treated like adding one, so playback by itself does not
    // leave the scenario marked as modified.
    m_processor->clearScenarioModified();
}

void SApplicationEvent::process()
{
    if (!m_processor)
        return;
    m_processor->linkEventHandler()->processApplicationLink(this);
    // Applies to both the start and the end of an application, as the handler tells them apart by
    // the event's start flag and the call is the same.
    m_processor->clearScenarioModified();
}

// ---- record utilities ---------------------------------------------------------------

SAnimationEvent::SAnimationEvent(const QString &text, int tag)
    : m_tag(tag)
{
    QString current;
    // One flag serves quotes and braces alike, so the next mark of whichever sort ends the
    // protected stretch. The marks stay in the text: {a b} is a single field with its braces.
    bool quoted = false;
    for (const QChar c : text) {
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
    // The last field has no space after it and would be lost without this step.
    if (!current.isEmpty())
        m_fields.append(current);
    // The shortcuts can be taken only now, as field() and longField() read from the finished
    // m_fields.
    m_first = field(0, -1);
    // When the second field is 24 the tail is the fourth field from the end, otherwise the last
    // one. With ten fields that is position 6 or position 9.
    m_tail = field(1) == 24 ? longField(-4, -1) : longField(-1, -1);
}

// Turns a position into a field and clamps it to the record. With five fields, -1 means position
// 4, -9 means position 0 and 8 means position 4. Null is returned only for a record without
// fields. The pointer leads into m_fields, which owns the text.
const QString *SAnimationEvent::pick(int i) const
{
    if (m_fields.isEmpty())
        return nullptr;
    const int n = int(m_fields.size());
    if (i < 0) {
        i = n + i;
        if (i < 0)
            i = 0;
    }
    if (i >= n)
        i = n - 1;
    return &m_fields.at(i);
}

int SAnimationEvent::field(int i, int defaultValue) const
{
    // Because pick() clamps, a position past the end gives the last field and not the default. The
    // default is for an empty record or a field that is not an integer, such as a number still in
    // its quotes.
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
    const long v = f->toLong(&ok);
    return ok ? v : defaultValue;
}

QColor SAnimationEffect::colour() const
{
    // The colour code is the fifth value. Codes outside 1 to 12, 0 included, give black.
    switch (values[4]) {
    case 1: return QColor(Qt::blue);
    case 2: return QColor(Qt::cyan);
    case 3: return QColor(Qt::darkGray);
    case 4: return QColor(Qt::gray);
    case 5: return QColor(Qt::green);
    case 6: return QColor(Qt::lightGray);
    case 7: return QColor(Qt::magenta);
    // Orange and pink are not among Qt's predefined global colours, so they are looked up by name.
    case 8: return QColor(QStringLiteral("orange"));
    case 9: return QColor(QStringLiteral("pink"));
    case 10: return QColor(Qt::red);
    case 11: return QColor(Qt::white);
    case 12: return QColor(Qt::yellow);
    default: return QColor(Qt::black);
    }
}
