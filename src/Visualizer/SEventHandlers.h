/*
 * Declares the objects that take decoded event records, one method per record type, and apply them
 * to a scenario. The shared base keeps the scenario pointer and offers signals for a finished
 * event and for commands going to the trace file side or the simulator. The families derived from
 * it inherit its constructor and add methods but no fields, so what a record changes is kept
 * outside the handlers. No record type appears in two signatures, which leaves one place to look
 * for the effect of a given record.
 */
#pragma once

#include "Visualizer/SEventReceiver.h"

#include <QObject>
#include <QString>

// Forward declarations are enough here because these types are used through pointers; a source
// file that reads an event must include its full definition. SEventReceiver is included in full
// because its nested SCommandType cannot be forward declared from outside the class.
class S3DVisualizerScenario;
class SEventProcessor;

class SAddLinkEvent;
class SApplicationEvent;
class SBroadcastEvent;
class SChangeAddressEvent;
class SClearDetailsEvent;
class SCollisionEvent;
class SCreateHierarchyEvent;
class SCreateQueueEvent;
class SCreateSubnetEvent;
class SCreateWeatherPatternEvent;
class SDeactivateInterfaceEvent;
class SActivateInterfaceEvent;
class SDefineMetricEvent;
class SDeleteLinkEvent;
class SDropEvent;
class SDynamicObjectEvent;
class SExternalNodeEvent;
class SInitNodeEvent;
class SInitWirelessEvent;
class SMetricValueEvent;
class SMoveHierarchyEvent;
class SMoveNodeEvent;
class SMoveWeatherPatternEvent;
class SNodeIconEvent;
class SNodeLabelEvent;
class SNodeOrientationEvent;
class SNodeRangeEvent;
class SNodeTypeEvent;
class SQueueAddRemoveEvent;
class SQueueDropEvent;
class SReceiveEvent;
class SSetAntennaPatternAngleEvent;
class SSetAntennaPatternEvent;
class SSetEffectEvent;
class SSetInterfaceAddressEvent;
class SSetInterfaceNameEvent;
class SSetSubnetMask;
class SStatsAlertValueEvent;
class SUnicastEvent;
class SVisualizationObjectEvent;

// Base of every event-family handler of a scenario's pipeline.
class SBaseEventHandler : public QObject
{
    Q_OBJECT
public:
    SBaseEventHandler(SEventProcessor *processor, S3DVisualizerScenario *scenario);
    S3DVisualizerScenario *scenario() const { return m_scenario; }
    // No field of this class holds the processor, so this accessor depends on how the constructor
    // hands it over; change the two together.
    SEventProcessor *processor() const;

signals:
    void signalEventProcessed();
    // This signal and the next have the same signature, so the compiler cannot notice a connection
    // made to the wrong one.
    void signalCommandForTraceFileHandler(SEventReceiver::SCommandType type, QString text);
    void signalCommandForSimulator(SEventReceiver::SCommandType type, QString text);

protected:
    // A plain pointer that does not turn null when the scenario is deleted, so a handler must not
    // be used after its scenario is gone.
    S3DVisualizerScenario *m_scenario;
};

// Base of the visualizer's menu and toolbar handlers.
class SGuiBaseEventHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// Takes an optional QObject parent through the inherited constructor, and that parent deletes it.
// It is not an SBaseEventHandler, so it has neither the scenario pointer nor the command signals.
class SEventDispatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// The handlers below apply their records to the scenario's elements and
// scene. Records whose element is missing are ignored without a message.

class SNodeEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    // The process methods here and in the classes below are ordinary member functions, neither
    // slots nor virtual. They can be called directly or connected by member pointer, but a
    // string-based SLOT() connection does not find them, and a caller needs the concrete handler
    // type.
    void processInitNode(SInitNodeEvent *event);
    void processMoveNode(SMoveNodeEvent *event);
    void processNodeType(SNodeTypeEvent *event);
    void processNodeIcon(SNodeIconEvent *event);
    void processNodeLabel(SNodeLabelEvent *event);
    void processNodeRange(SNodeRangeEvent *event);
    void processNodeOrientation(SNodeOrientationEvent *event);
    void processSetInterfaceAddress(SSetInterfaceAddressEvent *event);
    void processSetInterfaceName(SSetInterfaceNameEvent *event);
    void processInitWireless(SInitWirelessEvent *event);
    void processExternalNode(SExternalNodeEvent *event);
    void processActivateInterface(SActivateInterfaceEvent *event);
    void processDeactivateInterface(SDeactivateInterfaceEvent *event);
    void processChangeAddress(SChangeAddressEvent *event);
    // Moves a node to a scenario position; used for moves decoded on a
    // reader thread and applied on the GUI thread.
    void moveNode(quint32 nodeId, double x, double y, double z);
};

class SLinkEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processAddLink(SAddLinkEvent *event);
    void processDeleteLink(SDeleteLinkEvent *event);
    // Application records are taken here with the link records, not in the packet handler.
    void processApplicationLink(SApplicationEvent *event);
};

class SQueueEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processCreateQueue(SCreateQueueEvent *event);
    void processQueueAddRemove(SQueueAddRemoveEvent *event);
    void processQueueDrop(SQueueDropEvent *event);
};

class SPacketEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processBroadcast(SBroadcastEvent *event);
    void processUnicast(SUnicastEvent *event);
    void processReceive(SReceiveEvent *event);
    void processDrop(SDropEvent *event);
    void processCollision(SCollisionEvent *event);
};

class SSubnetEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processCreateSubnet(SCreateSubnetEvent *event);
    void processSetSubnetMask(SSetSubnetMask *event);
};

class SHierarchyEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processCreateHierarchyRecord(SCreateHierarchyEvent *event);
    void processMoveHierarchy(SMoveHierarchyEvent *event);
};

class SWeatherEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processCreateWeatherPattern(SCreateWeatherPatternEvent *event);
    void processMoveWeatherPattern(SMoveWeatherPatternEvent *event);
};

class SDynamicAPIEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processDynamicEvent(SDynamicObjectEvent *event);
};

class SDynamicStatisticsEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processDefineMetric(SDefineMetricEvent *event);
    void processMetricValue(SMetricValueEvent *event);
};

class SSetEffectEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processSetEffect(SSetEffectEvent *event);
};

class SVisualizationObjectEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processVisualizationEvent(SVisualizationObjectEvent *event);
};

class SAntennaEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processSetPatternEvent(SSetAntennaPatternEvent *event);
    void processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *event);
};

class SStatsAlertEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;
    void processAlertValue(SStatsAlertValueEvent *event);
    // Sends command 15 with the text through the scenario's outlet.
    void sendAlertCommand(const QString &text);
};
