#pragma once

#include "Visualizer/SimLink/SEventReceiver.h"

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QTableWidgetItem;
class SAbstractComponent;
class S3DVisualizerScenario;
class SEventProcessor;
class SEvent;
class SNode3D;
class SHierarchy;
class SSubnet3D;
struct SVector3;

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
    SEventProcessor *processor() const;
    // The device a record names, or null.
    SNode3D *nodeOfRecord(quint32 id) const;
    // The record's time becomes the scenario's current simulation time
    // (held at the largest the scenario keeps).
    void takeRecordTime(const SEvent *event) const;

signals:
    void signalEventProcessed();
    void signalCommandForTraceFileHandler(SEventReceiver::SCommandType type, QString text);
    void signalCommandForSimulator(SEventReceiver::SCommandType type, QString text);

protected:
    S3DVisualizerScenario *m_scenario;
};

// Base of the visualizer's menu and toolbar handlers.
class SGuiBaseEventHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

class SEventDispatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// The operations of every record family, each empty by default: a record
// whose operation a family handler does not override is consumed without
// effect. The family handlers below override what they apply; records whose
// element is missing are ignored without a message.
class SDefaultEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;

    // Nodes and interfaces.
    virtual void processInitNode(SInitNodeEvent *) {}
    virtual void processMoveNode(SMoveNodeEvent *) {}
    virtual void processNodeType(SNodeTypeEvent *) {}
    virtual void processNodeIcon(SNodeIconEvent *) {}
    virtual void processNodeLabel(SNodeLabelEvent *) {}
    virtual void processNodeRange(SNodeRangeEvent *) {}
    virtual void processNodeOrientation(SNodeOrientationEvent *) {}
    virtual void processSetInterfaceAddress(SSetInterfaceAddressEvent *) {}
    virtual void processSetInterfaceName(SSetInterfaceNameEvent *) {}
    virtual void processInitWireless(SInitWirelessEvent *) {}
    virtual void processExternalNode(SExternalNodeEvent *) {}
    virtual void processActivateInterface(SActivateInterfaceEvent *) {}
    virtual void processDeactivateInterface(SDeactivateInterfaceEvent *) {}
    virtual void processChangeAddress(SChangeAddressEvent *) {}
    // Links and applications.
    virtual void processAddLink(SAddLinkEvent *) {}
    virtual void processDeleteLink(SDeleteLinkEvent *) {}
    virtual void processApplicationLink(SApplicationEvent *) {}
    // Queues and packets.
    virtual void processCreateQueue(SCreateQueueEvent *) {}
    virtual void processQueueAddRemove(SQueueAddRemoveEvent *) {}
    virtual void processQueueDrop(SQueueDropEvent *) {}
    virtual void processBroadcast(SBroadcastEvent *) {}
    virtual void processUnicast(SUnicastEvent *) {}
    virtual void processReceive(SReceiveEvent *) {}
    virtual void processDrop(SDropEvent *) {}
    virtual void processCollision(SCollisionEvent *) {}
    // Subnets, hierarchies and weather.
    virtual void processCreateSubnet(SCreateSubnetEvent *) {}
    virtual void processSetSubnetMask(SSetSubnetMask *) {}
    virtual void processCreateHierarchyRecord(SCreateHierarchyEvent *) {}
    virtual void processMoveHierarchy(SMoveHierarchyEvent *) {}
    virtual void processCreateWeatherPattern(SCreateWeatherPatternEvent *) {}
    virtual void processMoveWeatherPattern(SMoveWeatherPatternEvent *) {}
    // Dynamic objects, statistics, effects, drawn objects, antennas, alerts.
    virtual void processDynamicEvent(SDynamicObjectEvent *) {}
    virtual void processSetEffect(SSetEffectEvent *) {}
    virtual void processSetPatternEvent(SSetAntennaPatternEvent *) {}
    virtual void processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *) {}
};

class SNodeEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // A recorded file being loaded builds its devices from these records;
    // any other run refills the devices that exist.
    void processInitNode(SInitNodeEvent *event) override;
    void processMoveNode(SMoveNodeEvent *event) override;
    // Gives a known device the antenna of the interface, its pattern files
    // read with this scenario's device and antenna models.
    void processInitWireless(SInitWirelessEvent *event) override;
    // The records below touch only a node that exists; each sets the
    // simulation time where its record carries one.
    void processNodeType(SNodeTypeEvent *event) override;
    void processNodeIcon(SNodeIconEvent *event) override;
    void processNodeLabel(SNodeLabelEvent *event) override;
    void processNodeRange(SNodeRangeEvent *event) override;
    void processNodeOrientation(SNodeOrientationEvent *event) override;
    void processSetInterfaceAddress(SSetInterfaceAddressEvent *event) override;
    void processSetInterfaceName(SSetInterfaceNameEvent *event) override;
    // Emulation marks: a highlight colour pushed onto or taken off the
    // node's drawn object.
    void processExternalNode(SExternalNodeEvent *event) override;
    void processActivateInterface(SActivateInterfaceEvent *event) override;
    void processDeactivateInterface(SDeactivateInterfaceEvent *event) override;
    // Families 1 (IPv4) and 2 (IPv6) only.
    void processChangeAddress(SChangeAddressEvent *event) override;
    // The highlight colour of an external-node kind, alpha 100; invalid
    // for a kind the table does not know.
    static QColor externalNodeColour(int kind);
    // Shows a node at a scenario position (its display position only);
    // used for moves decoded on a reader thread and applied on the GUI
    // thread.
    void moveNode(quint32 nodeId, double x, double y, double z);
};

class SStatsAlertEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Sends command 15 with the text through the scenario's outlet.
    void sendAlertCommand(const QString &text);
    // The value text, as received, and the level's icon go to the alert's
    // value cell; an alert the scenario does not know, or one without a
    // row, is left alone.
    void processStatsAlertValueEvent(SStatsAlertValueEvent *event);

    // ---- alert level icons ----
    // Paints the cell's icon in the colour of the level: 0 blue, 1 green,
    // 2 yellow, 3 red; a text that is no number counts as 0, and any other
    // level leaves the icon as it was.
    static void setAlertLevelIcon(QTableWidgetItem *cell, const QString &level);
};

// Links the simulator adds and removes during a run. Application records
// reach processApplicationLink, which changes nothing: their process only
// clears the modified mark.
class SLinkEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // A recorded file being loaded lists the link; a live run lists and
    // draws it; any other run mode leaves nothing behind.
    void processAddLink(SAddLinkEvent *event) override;
    // Only links a run made are removed, with their drawings.
    void processDeleteLink(SDeleteLinkEvent *event) override;
};

// Families whose records are consumed without effect until their element
// and scene operations exist.

class SQueueEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // A queue created again starts over as the same object, so the tree
    // items that name it stay valid.
    void processCreateQueue(SCreateQueueEvent *event) override;
    void processQueueAddRemove(SQueueAddRemoveEvent *event) override;
    void processQueueDrop(SQueueDropEvent *event) override;
};

class SPacketEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Broadcasts (and multicasts), collisions and unicasts move the clock
    // even when nothing is drawn; drops and receptions only when they are.
    void processBroadcast(SBroadcastEvent *event) override;
    void processCollision(SCollisionEvent *event) override;
    void processUnicast(SUnicastEvent *event) override;
    void processReceive(SReceiveEvent *event) override;
    void processDrop(SDropEvent *event) override;
    // Refreshes the left pane's tree when the item it shows is the node or
    // one of its queues; true when it did.
    static bool refreshShownNode(const SAbstractComponent *node);
};

class SSubnetEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Builds a subnet, its members and member links while a recorded file
    // is being loaded; other runs already have their subnets.
    void processCreateSubnet(SCreateSubnetEvent *event) override;
    // Halfway between the outermost members, 50 above the highest; members
    // without a node do not count, and without any the centre is 0, 0, 0.
    SVector3 memberCentre(SSubnet3D *subnet) const;
};

class SHierarchyEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Only while a recorded file is being loaded.
    void processCreateHierarchyRecord(SCreateHierarchyEvent *event) override;
    void processCreateHierarchy(const QString &text);
    void processMoveHierarchy(SMoveHierarchyEvent *event) override;
    // The hierarchy known by that id (0: the root), else a new one under
    // parent; null for a negative id.
    SHierarchy *hierarchyForId(int id, SHierarchy *parent);
    // The hierarchy whose create record listed the member text last.
    SHierarchy *hierarchyOfMember(const QString &text) const;
    // Reads the next token from position, moving position past it; false
    // only when position is already at the end. Blanks separate tokens
    // outside double quotes (which are dropped); "=" is a token of its own.
    static bool nextAttributeToken(const QString &text, qsizetype &position, QString &token);

private:
    QMap<int, QPointer<SHierarchy>> m_hierarchies;
    QMap<QString, QPointer<SHierarchy>> m_memberHierarchies;
};

class SWeatherEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Loading a recorded file adds the pattern; any other run puts the
    // pattern of that index back where it started.
    void processCreateWeatherPattern(SCreateWeatherPatternEvent *event) override;
    void processMoveWeatherPattern(SMoveWeatherPatternEvent *event) override;
};

class SDynamicAddObjectEvent;
class SDynamicObjectPermissionEvent;
class SDynamicAddLinkEvent;
class SDynamicRemoveObjectEvent;
class SDynamicObjectValueEvent;
class SDynamicExecuteResultEvent;
class SDHierarchy;
class SDLevel;

class SDynamicAPIEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;

    // ---- listen commands ----
    // Commands 13 and 14 with an object's path through the scenario's
    // outlet; the caller sets or clears the level's listening flag first.
    void sendListenCommand(const QString &path);
    void sendStopListenCommand(const QString &path);

    // ---- query, write and execute commands ----
    // Command 10 with an object's path; 11 and 12 with the path, one blank
    // and the value or execute string, as the caller composed it.
    void sendQueryCommand(const QString &path);
    void sendWriteCommand(const QString &text);
    void sendExecuteCommand(const QString &text);

    // ---- records ----
    // Every record changes the hierarchy of this handler's scenario, whether
    // or not its tab is current; the dock's items and refresh wait for the
    // tab. Until the scenario has a hierarchy only add-object and
    // execute-result records apply.
    void processDynamicEvent(SDynamicObjectEvent *event) override;
    void processAddObjectEvent(SDynamicAddObjectEvent *event);
    void processPermissionEvent(SDynamicObjectPermissionEvent *event);
    void processAddLinkEvent(SDynamicAddLinkEvent *event);
    void processRemoveObjectEvent(SDynamicRemoveObjectEvent *event);
    void processObjectValueEvent(SDynamicObjectValueEvent *event);
    void processExecuteResultEvent(SDynamicExecuteResultEvent *event);

    // "/" and the elements from the second on, joined by "/": the part
    // before a record path's leading "/" is never used.
    static QByteArray rebuildPath(const QStringList &elements);

private:
    // The scenario's hierarchy; made empty when missing, and then null is
    // returned unless the caller may go on with an empty one.
    SDHierarchy *hierarchy(bool useNew) const;
    bool isCurrentScenario() const;
    bool isAnimated() const;
    void applyPermissions(SDLevel *level, const QString &text);
    // Through the watch pane while the tab is current, else in the
    // scenario alone.
    void dropWatch(SDLevel *level);
    // A level shows in the dock once, and only while its live run is
    // animated and its tab current.
    void makeTreeItem(SDLevel *level, const QString &text);
};

class SDynamicStatisticsEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Files the metric with the device, replacing its entry, and with the
    // scenario when the id is new there; a device the scenario does not
    // have takes nothing.
    void processDefineMetricEvent(SDefineMetricEvent *event);
    // Keeps the value with the device, takes over the time and hands the
    // value to the root hierarchy's live graphs; for an unknown device
    // nothing changes, the time included.
    void processMetricValueEvent(SMetricValueEvent *event);
};

class SSetEffectEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Appends the record's five values to the scenario's effect list.
    void processSetEffect(SSetEffectEvent *event) override;
};

class SAddFilterEvent;
class SAddLineLegendEvent;
class SAddShapeLegendEvent;
class SDeleteObjectsEvent;
class SDrawFlowLineEvent;
class SDrawLineEvent;
class SDrawShapeEvent;
class SDrawTextEvent;

class SVisualizationObjectEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Lines, shapes, texts and flow lines join their scene or device when
    // the devices they name exist; a delete removes what was recorded under
    // the id and under the id followed by "|". These and the filter take
    // over the record's time whether or not anything was made.
    void processAddFilterEvent(SAddFilterEvent *event);
    void processDrawLineEvent(SDrawLineEvent *event);
    void processDrawShapeEvent(SDrawShapeEvent *event);
    void processDrawTextEvent(SDrawTextEvent *event);
    void processDeleteObjectsEvent(SDeleteObjectsEvent *event);
    void processDrawFlowLineEvent(SDrawFlowLineEvent *event);
    // Clearing a device's texts and the legend entries leave the time
    // alone. Legend entries need the root scene's heads-up display and are
    // dropped without it.
    void processClearDetailsEvent(SClearDetailsEvent *event);
    void processAddShapeLegendEvent(SAddShapeLegendEvent *event);
    void processAddLineLegendEvent(SAddLineLegendEvent *event);
};

class SAntennaEventHandler : public SDefaultEventHandler
{
    Q_OBJECT
public:
    using SDefaultEventHandler::SDefaultEventHandler;
    // Both switch the antenna of the device's interface when there is one;
    // the record's time is taken over in every case.
    void processSetPatternEvent(SSetAntennaPatternEvent *event) override;
    void processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *event) override;
};
