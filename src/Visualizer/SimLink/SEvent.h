/*
 * Declares the decoded animation records and the small types that fill them. A constructor hands
 * SEvent::readFields a table of SEventField entries, and each entry writes a value read by
 * SRecordFields into a member of the event. After construction isValid() tells whether the record
 * was complete, passesAnimationFilter() whether it should be shown, and process() applies it. The
 * switches and counters behind the filters are shared through the SEventLinkState of the
 * processor. SAnimationEvent and SAnimationEffect stand apart from this path: they give access to
 * loosely structured text records and effect values by position.
 */
#pragma once

#include "Visualizer/Elements/SComponentKind.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// These classes appear below only as pointers, so a declaration is enough and users of this header
// are spared their headers.
class S3DVisualizerScenario;
class SEventLinkState;
class SEventProcessor;

// The rate-limit key of an event: kind -1 for events that are never limited.
class SAnimationEventFilterKey
{
public:
    SAnimationEventFilterKey() = default;
    SAnimationEventFilterKey(int kind, int first, int second) : kind(kind), first(first), second(second) {}
    // Declaring a destructor turns off the implicit move operations, so the copies are spelled
    // out. Events rely on copy assignment when they replace their default key with a computed one.
    virtual ~SAnimationEventFilterKey() = default;
    SAnimationEventFilterKey(const SAnimationEventFilterKey &) = default;
    SAnimationEventFilterKey &operator=(const SAnimationEventFilterKey &) = default;

    // Compares kind first, then first, then second: (6, 9, 0) sorts before (9, 1, 2), and (9, 1,
    // 2) before (9, 1, 3). The order must use the same three members as operator==, or an ordered
    // container and an equality test would disagree about which keys are the same.
    bool operator<(const SAnimationEventFilterKey &o) const
    {
        if (kind != o.kind)
            return kind < o.kind;
        if (first != o.first)
            return first < o.first;
        return second < o.second;
    }
    bool operator==(const SAnimationEventFilterKey &o) const
    {
        return kind == o.kind && first == o.first && second == o.second;
    }

    // The meaning of the other two members depends on this one: broadcasts store the sender and 0,
    // receptions the sender and the receiver.
    int kind = -1;
    int first = 0;
    int second = 0;
};

// The fields of one record, read by position. A field that is missing or
// does not parse reads as 0 (empty for texts).
class SRecordFields
{
public:
    // Keeps a reference and no copy, so the list must outlive the reader. Passing a temporary list
    // to a reader that is kept would leave it dangling.
    explicit SRecordFields(const QStringList &tokens) : m_tokens(tokens) {}
    int count() const { return int(m_tokens.size()); }
    // Negative positions are refused as well, since at() must not be given one.
    bool has(int i) const { return i >= 0 && i < m_tokens.size(); }
    // The numeric readers build on this: a missing field becomes an empty text, which fails to
    // parse and so ends as 0.
    QString text(int i) const { return has(i) ? m_tokens.at(i) : QString(); }
    quint32 id(int i) const;
    int integer(int i) const;
    quint32 uinteger(int i) const;
    double number(int i) const;
    int numberToInt(int i) const;
    quint64 time(int i) const;
    QColor colour(int i) const;
    // Any integer other than 0 counts as true, -1 included. Words do not parse, so "true" reads as
    // false.
    bool flag(int i) const { return integer(i) != 0; }

private:
    // Not owned; see the constructor for how long it has to live.
    const QStringList &m_tokens;
};

// One entry of an event's field table: the field's position in the record
// and the member that receives it. The member's type chooses how the text is
// read (SRecordFields); truncated() reads a decimal number into an int.
class SEventField
{
public:
    // A non-const reference binds only to its exact type, so the compiler picks the reader from
    // the member's declaration. Changing a member from int to double therefore changes how its
    // field is parsed, with no edit to the table, and a type without a constructor here does not
    // compile.
    SEventField(int index, quint32 &target) : m_index(index), m_kind(Id), m_target(&target) {}
    SEventField(int index, int &target) : m_index(index), m_kind(Integer), m_target(&target) {}
    SEventField(int index, double &target) : m_index(index), m_kind(Number), m_target(&target) {}
    SEventField(int index, float &target) : m_index(index), m_kind(Float), m_target(&target) {}
    SEventField(int index, quint64 &target) : m_index(index), m_kind(Time), m_target(&target) {}
    SEventField(int index, QString &target) : m_index(index), m_kind(Text), m_target(&target) {}
    SEventField(int index, QColor &target) : m_index(index), m_kind(Colour), m_target(&target) {}
    SEventField(int index, bool &target) : m_index(index), m_kind(Flag), m_target(&target) {}
    SEventField(int index, quint16 &target) : m_index(index), m_kind(Short), m_target(&target) {}
    // Needed as a named function because an int member would otherwise always choose the Integer
    // reader, for which "12.7" is not a number and reads as 0. This one gives 12.
    static SEventField truncated(int index, int &target) { return SEventField(index, Truncated, &target); }

    void read(const SRecordFields &fields) const;

private:
    // Each kind stands for one pair of reader and target type. Integer and Truncated both write an
    // int and differ only in how the text is read.
    enum Kind { Id, Integer, Truncated, Number, Float, Time, Text, Colour, Flag, Short };
    // Private because it takes an untyped pointer: nothing here checks that kind and target belong
    // together, so its callers must.
    SEventField(int index, Kind kind, void *target) : m_index(index), m_kind(kind), m_target(target) {}

    int m_index;
    Kind m_kind;
    // Points at a member of the event under construction and does not own it. An entry must not be
    // used after that event is gone.
    void *m_target;
};

// One decoded animation record. Made on the decoding thread, processed and
// deleted on the GUI thread.
class SEvent
{
public:
    explicit SEvent(SEventProcessor *processor);
    // Virtual because events of many classes are deleted through a pointer to this base.
    virtual ~SEvent();
    // An event stands for one record and is handled by pointer; a copy through the base class
    // would also cut off the members of the derived class.
    SEvent(const SEvent &) = delete;
    SEvent &operator=(const SEvent &) = delete;

    // Runs after the filter, on the GUI thread, and has no return value, so a caller cannot learn
    // from it whether the event was applied.
    virtual void process() = 0;
    virtual QString displayName() const = 0;
    // Consulted by the decoder before the event is queued; thinning tests
    // count, so this is not const.
    virtual bool passesAnimationFilter() { return true; }

    quint64 time() const { return m_time; }
    // Some records carry no time field, such as those of SActivateInterfaceEvent. Their time is 0
    // unless it is set from outside with this call.
    void setTime(quint64 t) { m_time = t; }
    // False until a constructor has accepted its record. The members of an invalid event may still
    // hold their defaults, so this should be asked before they are used.
    bool isValid() const { return m_valid; }
    const SAnimationEventFilterKey &key() const { return m_key; }
    SEventProcessor *processor() const { return m_processor; }
    // Null if the event has no processor, so the result needs a check before use.
    S3DVisualizerScenario *scenario() const;

protected:
    // The event's field table: with at least minimum fields in the record the
    // table is read and the event is valid; with fewer it stays invalid and
    // nothing is read. Returns the validity.
    bool readFields(const QStringList &fields, int minimum, std::initializer_list<SEventField> table);
    // Reads further fields of a record already found valid.
    static void readMoreFields(const QStringList &fields, std::initializer_list<SEventField> table);

    // Null without a processor. The filters take that as leave to pass, so a new filter should
    // make this test first as well.
    SEventLinkState *linkState() const;
    // Common filter tests.
    bool nodeTest(quint32 nodeId) const;

    // Most tables read it as a plain integer. Where SGlobalEvent starts from seconds it stores
    // nanoseconds.
    quint64 m_time = 0;
    // Not owned and may be null; it has to outlive the event, since process() and the filters both
    // go through it.
    SEventProcessor *m_processor;
    // Starts as false, so a new class that does not use readFields has to set it in its
    // constructor.
    bool m_valid = false;
    // Set by the constructors of SBroadcastEvent and SReceiveEvent, and so also for the classes
    // derived from them. Other events keep kind -1 and are not limited.
    SAnimationEventFilterKey m_key;
};

// Base for events tied to one node. For packet events with two ends, nodeId is the sender. The
// inherited constructor does not read nodeId, so each table has to include it.
class SNodeEvent : public SEvent
{
public:
    using SEvent::SEvent;
    quint32 nodeId = 0;
};

// ---- scenario structure and nodes -------------------------------------------

class SInitializeEvent : public SEvent
{
public:
    SInitializeEvent(SEventProcessor *p, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Initialize scenario"); }
    QString text;
};

class SInitNodeEvent : public SNodeEvent
{
public:
    SInitNodeEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Initialize node"); }
    // The node of such a record may still be unknown to the link state. nodeTest() passes unknown
    // nodes, so a first appearance is not blocked.
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    double x = 0, y = 0, z = 0;
    int unused4 = 0;
    int azimuth = 0;
    int elevation = 0;
    // Tells a long record from a short one. When false, the icon and name are empty because they
    // were not sent, and m_time is 0.
    bool hasExtras = false;
    QString iconFile;
    QString nodeName;
};

// Has no filter of its own, so a move passes even while the node is switched off.
class SMoveNodeEvent : public SNodeEvent
{
public:
    SMoveNodeEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Move node"); }
    double x = 0, y = 0, z = 0;
};

class SNodeTypeEvent : public SNodeEvent
{
public:
    SNodeTypeEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Node type"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int type = 0;
};

// Stricter than its neighbours: besides the node's main switch it needs the orientation switch,
// and what passes is thinned. An orientation can therefore be skipped, and the next one that
// passes must be complete in itself, which holds because each record carries both angles.
class SNodeOrientationEvent : public SNodeEvent
{
public:
    SNodeOrientationEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Node orientation"); }
    bool passesAnimationFilter() override;
    int azimuth = 0;
    int elevation = 0;
};

class SNodeIconEvent : public SNodeEvent
{
public:
    SNodeIconEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Node icon"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    // Held without quotation marks, which the constructor removes.
    QString file;
};

class SNodeLabelEvent : public SNodeEvent
{
public:
    SNodeLabelEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Node label"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    QString label;
};

class SNodeRangeEvent : public SNodeEvent
{
public:
    SNodeRangeEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Node range"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int interfaceIndex = 0;
    int range = 0;
};

// Filtered by the radio range switch and not by nodeTest() alone, so turning radio ranges off also
// stops pattern changes from being applied.
class SSetAntennaPatternEvent : public SNodeEvent
{
public:
    SSetAntennaPatternEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set antenna pattern"); }
    bool passesAnimationFilter() override;
    int interfaceIndex = 0;
    int patternIndex = 0;
};

class SSetAntennaPatternAngleEvent : public SNodeEvent
{
public:
    SSetAntennaPatternAngleEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set antenna pattern angle"); }
    bool passesAnimationFilter() override;
    int interfaceIndex = 0;
    // Read as plain integers, without the truncated() reader that the orientation angles use.
    int angle1 = 0, angle2 = 0, angle3 = 0;
};

class SSetInterfaceAddressEvent : public SNodeEvent
{
public:
    SSetInterfaceAddressEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set interface address"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int interfaceIndex = 0;
    quint32 address = 0;
};

class SSetSubnetMask : public SNodeEvent
{
public:
    SSetSubnetMask(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set subnet mask"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int interfaceIndex = 0;
    quint32 mask = 0;
};

class SSetInterfaceNameEvent : public SNodeEvent
{
public:
    SSetInterfaceNameEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set interface name"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int interfaceIndex = 0;
    QString name;
};

// Members named by position mirror the record's layout: ints take positions 1 to 4 and numbers 5
// to 11. Changing an array's size means renumbering the table in the constructor.
class SInitWirelessEvent : public SNodeEvent
{
public:
    SInitWirelessEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Initialize wireless"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int ints[4] = {0, 0, 0, 0};
    double numbers[7] = {0, 0, 0, 0, 0, 0, 0};
    int int12 = 0;
    double number13 = 0;
    int int14 = 0;
    QString text15, text16, text17;
};

// The on flag is not part of the record. The caller passes it, so one class serves both switching
// on and switching off.
class SExternalNodeEvent : public SNodeEvent
{
public:
    SExternalNodeEvent(SEventProcessor *p, const QStringList &fields, bool on);
    // A valid event without a time, handed straight to the node handler.
    SExternalNodeEvent(quint32 nodeId, int kind, SEventProcessor *p, bool on);
    void process() override;
    QString displayName() const override { return QStringLiteral("External node"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int kind = 0;
    bool on = true;
};

class SActivateInterfaceEvent : public SNodeEvent
{
public:
    SActivateInterfaceEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Activate Interface"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    quint32 interfaceIndex = 0;
};

class SDeactivateInterfaceEvent : public SNodeEvent
{
public:
    SDeactivateInterfaceEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Deactivate Interface"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    quint32 interfaceIndex = 0;
};

// The address stays text here, with the family in a separate number, so it is not limited to what
// fits into 32 bits. The record has no time field, so m_time stays 0.
class SChangeAddressEvent : public SNodeEvent
{
public:
    SChangeAddressEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Change Address"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    quint32 interfaceIndex = 0;
    QString address;
    quint32 family = 0;
};

class SCreateSubnetEvent : public SEvent
{
public:
    SCreateSubnetEvent(SEventProcessor *p, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Create subnet"); }
    QString text;
};

class SCreateHierarchyEvent : public SEvent
{
public:
    SCreateHierarchyEvent(SEventProcessor *p, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Create hierarchy"); }
    QString text;
};

// Derives from SEvent directly, as it concerns a hierarchy and not a node; the default filter lets
// it pass whatever the node switches say.
class SMoveHierarchyEvent : public SEvent
{
public:
    SMoveHierarchyEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Move hierarchy"); }
    quint32 hierarchyId = 0;
    double x = 0, y = 0, z = 0;
    int field4 = 0;
    int field5 = 0;
};

class SCreateWeatherPatternEvent : public SEvent
{
public:
    SCreateWeatherPatternEvent(SEventProcessor *p, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Create weather pattern"); }
    QString text;
};

// The time comes before the position in this record. x and y are set only if the position splits
// into two parts at a comma; otherwise they stay 0 and the event is invalid.
class SMoveWeatherPatternEvent : public SEvent
{
public:
    SMoveWeatherPatternEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Move weather pattern"); }
    quint32 weatherId = 0;
    double x = 0, y = 0;
};

// ---- links, packets and queues -----------------------------------------------

class SLinkEvent : public SEvent
{
public:
    using SEvent::SEvent;
};

// Accepts records of several lengths, so fieldCount has to be consulted before the texts are
// interpreted. Both the raw code and the kind derived from it are kept.
class SAddLinkEvent : public SLinkEvent
{
public:
    SAddLinkEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Add link"); }
    bool passesAnimationFilter() override;
    int layer = 0;
    quint32 sourceId = 0;
    quint32 destinationId = 0;
    QString linkKindCode;
    // RuntimeLink is also what an unlisted code gives, so this value alone does not show whether a
    // code was recognised.
    SComponentKind componentType = SComponentKind::RuntimeLink;
    int fieldCount = 0;
    // Seven fields: address and mask; eight fields: three texts.
    QString text4, text5, text6;
};

// Keeps the default filter, so a removal passes even while links are switched off or their layer
// is hidden. The record's whole text travels along next to the parsed fields.
class SDeleteLinkEvent : public SLinkEvent
{
public:
    SDeleteLinkEvent(SEventProcessor *p, const QStringList &fields, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Delete link"); }
    int layer = 0;
    QString linkKindCode;
    quint32 sourceId = 0;
    quint32 destinationId = 0;
    QString text;
};

// One class for the start and the end of an application; the caller supplies the start flag. There
// is no layer in the record and so no layer test.
class SApplicationEvent : public SLinkEvent
{
public:
    SApplicationEvent(SEventProcessor *p, const QStringList &fields, bool start);
    void process() override;
    QString displayName() const override { return QStringLiteral("Application link"); }
    quint32 sourceId = 0;
    quint32 destinationId = 0;
    QString text;
    int value = 0;
    bool start = true;
};

// Has to satisfy the kind switch, the layer, the node's two switches and the thinning, in that
// order. interfaceIndex plays no part in the filter or the key.
class SBroadcastEvent : public SNodeEvent
{
public:
    SBroadcastEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Broadcast"); }
    bool passesAnimationFilter() override;
    int layer = 0;
    int unused2 = 0;
    int interfaceIndex = 0;
};

// Reuses the broadcast record, key and process(), and replaces just the name and the filter. A
// multicast therefore shares its rate-limit key with a broadcast from the same node.
class SMulticastEvent : public SBroadcastEvent
{
public:
    using SBroadcastEvent::SBroadcastEvent;
    QString displayName() const override { return QStringLiteral("Multicast"); }
    bool passesAnimationFilter() override;
};

// Sending node in nodeId, receiving node in receiverId.
class SReceiveEvent : public SNodeEvent
{
public:
    SReceiveEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Packet receive"); }
    bool passesAnimationFilter() override;
    int layer = 0;
    quint32 receiverId = 0;
    // Used by the filter during emulation, where mark 1 halves the thinning value.
    int packetMark = 0;
};

// Has the same record layout as a reception and the same key, kind 9 included, so a unicast and a
// reception between the same two nodes have equal keys. Only the filter, the handler call and the
// name differ.
class SUnicastEvent : public SReceiveEvent
{
public:
    using SReceiveEvent::SReceiveEvent;
    void process() override;
    QString displayName() const override { return QStringLiteral("Unicast"); }
    bool passesAnimationFilter() override;
};

// Also takes layout and key from SReceiveEvent. Its filter asks for no thinning, so the filter
// itself does not hold back drops for their number.
class SDropEvent : public SReceiveEvent
{
public:
    using SReceiveEvent::SReceiveEvent;
    void process() override;
    QString displayName() const override { return QStringLiteral("Packet drop"); }
    bool passesAnimationFilter() override;
};

class SCollisionEvent : public SNodeEvent
{
public:
    SCollisionEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Collision"); }
    bool passesAnimationFilter() override;
    int layer = 0;
};

// Abstract: it adds the shared filter and members but neither process() nor a name. Its
// constructor reads nothing, so each derived class must list the layer and nodeId in its table, or
// the filter would test layer 0 and node 0.
class SQueueEvent : public SNodeEvent
{
public:
    using SNodeEvent::SNodeEvent;
    bool passesAnimationFilter() override;
    int layer = 0;
    int interfaceIndex = 0;
    quint32 queueIndex = 0;

};

class SCreateQueueEvent : public SQueueEvent
{
public:
    SCreateQueueEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Create queue"); }
    int capacity = 0;
};

class SQueueAddRemoveEvent : public SQueueEvent
{
public:
    SQueueAddRemoveEvent(SEventProcessor *p, const QStringList &fields, bool enqueue);
    void process() override;
    QString displayName() const override { return QStringLiteral("Queue add/remove"); }
    int packetSize = 0;
    // True for a packet entering the queue, false for one leaving it. It comes from the caller and
    // not from the record.
    bool enqueue = true;
};

class SQueueDropEvent : public SQueueEvent
{
public:
    SQueueDropEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Queue drop"); }
};

// ---- global, effects and statistics ------------------------------------------

class SSetEffectEvent : public SEvent
{
public:
    SSetEffectEvent(SEventProcessor *p, const QString &text);
    void process() override;
    QString displayName() const override { return QStringLiteral("Set effect"); }
    QString text;
};

class SGlobalEvent : public SEvent
{
public:
    // The values are written out, with 2 and 3 left free, so adding a name does not shift the
    // others. The categories of live lines are a separate numbering: category 4 becomes Error,
    // which is 8.
    enum Kind {
        InitializationCompleted = 0,
        SimulationTimeText = 1,
        ViewRefresh = 4,
        TimeRecord = 5,
        FieldlessRecord = 6,
        Assertion = 7,
        Error = 8,
        LogMessage = 9,
        GlobalText = 10,
        Finalizing = 11,
        GuiFinished = 12
    };
    // From a live line of the given category (its fields without the category).
    SGlobalEvent(SEventProcessor *p, uint category, const QString &line, const QStringList &fields);
    // From a recorded global line ("Initialization …" or "Current …").
    SGlobalEvent(SEventProcessor *p, const QString &line, const QStringList &tokens);
    // A kind made by the program itself (view refresh).
    SGlobalEvent(SEventProcessor *p, int kind, const QString &text = {});
    void process() override;
    QString displayName() const override { return QStringLiteral("Global"); }
    // An int and not the enum type, since one constructor takes the kind as a plain number and
    // stores it unchecked. The default also remains when a category is not recognised, so
    // isValid() has to be asked first.
    int kind = FieldlessRecord;
    QString text;
};

class SDefineMetricEvent : public SNodeEvent
{
public:
    SDefineMetricEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Define metric"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int metricId = 0;
    QString name;
    int tag = 0;
    int field4 = 0, field5 = 0, field6 = 0;
};

class SMetricValueEvent : public SNodeEvent
{
public:
    // valueIsNumber selects the reader: with it "3.7" becomes 3, without it the same text does not
    // parse and becomes 0.
    SMetricValueEvent(SEventProcessor *p, const QStringList &fields, bool valueIsNumber);
    void process() override;
    QString displayName() const override { return QStringLiteral("Metric value"); }
    bool passesAnimationFilter() override { return nodeTest(nodeId); }
    int metricId = 0;
    int value = 0;
};

// ---- drawn objects -----------------------------------------------------------

class SVisualizationObjectEvent : public SEvent
{
public:
    using SEvent::SEvent;
    QString objectId;
};

// After a valid record objectId equals filterReference. SDrawFlowLineEvent is filtered by its own
// objectId, so the two have to match for a filter to govern a line.
class SAddFilterEvent : public SVisualizationObjectEvent
{
public:
    SAddFilterEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Add filter"); }
    QString filterReference;
    bool enabled = false;
    QString toolTip;
};

class SDrawLineEvent : public SVisualizationObjectEvent
{
public:
    SDrawLineEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Draw line"); }
    quint32 firstNode = 0;
    quint32 secondNode = 0;
    QColor colour;
    float width = 0;
    int stippleFactor = 0;
    // Sixteen bits wide, so a larger number in the record loses its upper bits.
    quint16 stipplePattern = 0;
    bool arrowFirst = false;
    bool arrowSecond = false;
    QString label;
};

class SDrawShapeEvent : public SVisualizationObjectEvent
{
public:
    SDrawShapeEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Draw shape"); }
    quint32 nodeId = 0;
    quint32 shapeKind = 0;
    double size = 0;
    QColor colour;
};

class SDrawTextEvent : public SVisualizationObjectEvent
{
public:
    SDrawTextEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Draw text"); }
    quint32 nodeId = 0;
    quint32 interfaceNumber = 0;
    int secondKey = 0;
    QString text;
};

class SDeleteObjectsEvent : public SVisualizationObjectEvent
{
public:
    SDeleteObjectsEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Delete objects"); }
};

// Unlike SDrawLineEvent it has a lifetime and no arrows, and it can be held back by the dynamic
// filter named by its objectId.
class SDrawFlowLineEvent : public SVisualizationObjectEvent
{
public:
    SDrawFlowLineEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Draw flow line"); }
    bool passesAnimationFilter() override;
    quint32 firstNode = 0;
    quint32 secondNode = 0;
    QColor colour;
    float width = 0;
    int stippleFactor = 0;
    quint16 stipplePattern = 0;
    int lifetime = 0;
    QString label;
};

class SClearDetailsEvent : public SVisualizationObjectEvent
{
public:
    SClearDetailsEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Clear details dialog"); }
    quint32 nodeId = 0;
};

class SAddShapeLegendEvent : public SVisualizationObjectEvent
{
public:
    SAddShapeLegendEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Add shape to legend."); }
    quint32 shapeKind = 0;
    QColor colour;
    QString label;
};

// The pattern is declared and read before the factor, the other way round from the line events.
class SAddLineLegendEvent : public SVisualizationObjectEvent
{
public:
    SAddLineLegendEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Add line to legend."); }
    QColor colour;
    float width = 0;
    quint16 stipplePattern = 0;
    int stippleFactor = 0;
    bool arrowFirst = false;
    bool arrowSecond = false;
    QString label;
};

// The level and value stay text as received, so nothing is checked here and an unreadable number
// is not turned into 0. There is no time in the record.
class SStatsAlertValueEvent : public SEvent
{
public:
    SStatsAlertValueEvent(SEventProcessor *p, const QStringList &fields);
    void process() override;
    QString displayName() const override { return QStringLiteral("Stats alert value"); }
    QString name;
    QString level;
    QString value;
};

// ---- dynamic objects ---------------------------------------------------------

class SDynamicObjectEvent : public SEvent
{
public:
    SDynamicObjectEvent(SEventProcessor *p, const QStringList &fields);
    // The parts between slashes, empty ones included, so joining them with slashes gives back the
    // original text.
    QStringList path;
    QString value;
};

// The generated classes differ in type and name only. process() is declared here but defined in
// the source file, so a new line below needs a matching one there.
#define KELIO_DYNAMIC_EVENT(Class, Name)                                                 \
    class Class : public SDynamicObjectEvent                                             \
    {                                                                                    \
    public:                                                                              \
        using SDynamicObjectEvent::SDynamicObjectEvent;                                  \
        void process() override;                                                         \
        QString displayName() const override { return QStringLiteral(Name); }            \
    };
KELIO_DYNAMIC_EVENT(SDynamicAddObjectEvent, "Dynamic add object")
KELIO_DYNAMIC_EVENT(SDynamicRemoveObjectEvent, "Dynamic remove object")
KELIO_DYNAMIC_EVENT(SDynamicAddLinkEvent, "Dynamic add link")
KELIO_DYNAMIC_EVENT(SDynamicObjectValueEvent, "Dynamic object value")
KELIO_DYNAMIC_EVENT(SDynamicExecuteResultEvent, "Dynamic execute result")
KELIO_DYNAMIC_EVENT(SDynamicObjectPermissionEvent, "Dynamic object permission")
#undef KELIO_DYNAMIC_EVENT

// ---- record utilities for effects --------------------------------------------

// A record text split into fields, read as integers.
class SAnimationEvent
{
public:
    SAnimationEvent(const QString &text, int tag);
    // Negative positions count from the end, and positions outside the record are moved to the
    // nearest field. A caller that must know whether a field exists has to check fields() first.
    int field(int i, int defaultValue = -1) const;
    long longField(int i, long defaultValue = -1) const;
    const QStringList &fields() const { return m_fields; }
    int tag() const { return m_tag; }
    int first() const { return m_first; }
    long tail() const { return m_tail; }

private:
    const QString *pick(int i) const;

    // Owns the split text. It is filled once by the constructor, which then derives m_first and
    // m_tail from it.
    QStringList m_fields;
    int m_tag = 0;
    int m_first = -1;
    long m_tail = -1;
};

// Five plain numbers, of which colour() uses the last. No range is enforced on them; an unlisted
// colour code shows as black.
class SAnimationEffect
{
public:
    SAnimationEffect(int a, int b, int c, int d, int e) : values{a, b, c, d, e} {}
    QColor colour() const;
    int values[5];
};
