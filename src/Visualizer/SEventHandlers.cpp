/*
 * Handlers here take typed event records and turn them into changes in the 3D scenario, Qt signals
 * or commands for the simulator. Each handler is a QObject child of the event processor, and that
 * parent link is also its route back to the processor. A node move runs from the record through
 * moveNode() to the scenario's point and then out as a signal on the processor. Statistics alerts
 * go the other way, from a handler through the processor's event receiver towards the simulator.
 */
#include "Visualizer/SEventHandlers.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractPoint.h"
#include "Visualizer/SEvent.h"
#include "Visualizer/SEventProcessor.h"

// Passing the processor as the QObject parent ties the handler's lifetime to it, and processor()
// depends on this link, so reparenting a handler would cut it off.
SBaseEventHandler::SBaseEventHandler(SEventProcessor *processor, S3DVisualizerScenario *scenario)
    : QObject(processor)
    , m_scenario(scenario)
{
}

SEventProcessor *SBaseEventHandler::processor() const
{
    // Yields null when there is no parent or the parent is not an SEventProcessor, which is why
    // callers test the result before using it.
    return qobject_cast<SEventProcessor *>(parent());
}

// Operations whose records are applied by later work on the element model
// and the scene; until then the records are consumed without effect.
void SNodeEventHandler::processInitNode(SInitNodeEvent *) {}
void SNodeEventHandler::processNodeType(SNodeTypeEvent *) {}
void SNodeEventHandler::processNodeIcon(SNodeIconEvent *) {}
void SNodeEventHandler::processNodeLabel(SNodeLabelEvent *) {}
void SNodeEventHandler::processNodeRange(SNodeRangeEvent *) {}
void SNodeEventHandler::processNodeOrientation(SNodeOrientationEvent *) {}
void SNodeEventHandler::processSetInterfaceAddress(SSetInterfaceAddressEvent *) {}
void SNodeEventHandler::processSetInterfaceName(SSetInterfaceNameEvent *) {}
void SNodeEventHandler::processInitWireless(SInitWirelessEvent *) {}
void SNodeEventHandler::processExternalNode(SExternalNodeEvent *) {}
void SNodeEventHandler::processActivateInterface(SActivateInterfaceEvent *) {}
void SNodeEventHandler::processDeactivateInterface(SDeactivateInterfaceEvent *) {}
void SNodeEventHandler::processChangeAddress(SChangeAddressEvent *) {}

void SNodeEventHandler::processMoveNode(SMoveNodeEvent *event)
{
    moveNode(event->nodeId, event->x, event->y, event->z);
}

// The two steps are independent: the signal goes out even when there is no scenario or no matching
// point, so a listener cannot take it as proof that something moved in the scene.
void SNodeEventHandler::moveNode(quint32 nodeId, double x, double y, double z)
{
    // Scenario coordinates; a node that does not exist is ignored.
    if (m_scenario) {
        // The cast also filters out a node that is not an SAbstractPoint. The lookup takes a
        // signed id, so 4294967295 is searched for as -1, while the signal below keeps the
        // unsigned value.
        if (auto *point = dynamic_cast<SAbstractPoint *>(m_scenario->getNodeById(int(nodeId))))
            point->setPosition(x, y, z);
    }
    // Emitted after setPosition() so that directly connected slots already find the point at its
    // new place.
    if (SEventProcessor *p = processor())
        emit p->signalNodeMoved(nodeId, x, y, z);
}

void SLinkEventHandler::processAddLink(SAddLinkEvent *) {}
void SLinkEventHandler::processDeleteLink(SDeleteLinkEvent *) {}
void SLinkEventHandler::processApplicationLink(SApplicationEvent *) {}
void SQueueEventHandler::processCreateQueue(SCreateQueueEvent *) {}
void SQueueEventHandler::processQueueAddRemove(SQueueAddRemoveEvent *) {}
void SQueueEventHandler::processQueueDrop(SQueueDropEvent *) {}
void SPacketEventHandler::processBroadcast(SBroadcastEvent *) {}
void SPacketEventHandler::processUnicast(SUnicastEvent *) {}
void SPacketEventHandler::processReceive(SReceiveEvent *) {}
void SPacketEventHandler::processDrop(SDropEvent *) {}
void SPacketEventHandler::processCollision(SCollisionEvent *) {}
void SSubnetEventHandler::processCreateSubnet(SCreateSubnetEvent *) {}
void SSubnetEventHandler::processSetSubnetMask(SSetSubnetMask *) {}
void SHierarchyEventHandler::processCreateHierarchyRecord(SCreateHierarchyEvent *) {}
void SHierarchyEventHandler::processMoveHierarchy(SMoveHierarchyEvent *) {}
void SWeatherEventHandler::processCreateWeatherPattern(SCreateWeatherPatternEvent *) {}
void SWeatherEventHandler::processMoveWeatherPattern(SMoveWeatherPatternEvent *) {}
void SDynamicAPIEventHandler::processDynamicEvent(SDynamicObjectEvent *) {}
void SDynamicStatisticsEventHandler::processDefineMetric(SDefineMetricEvent *) {}
void SDynamicStatisticsEventHandler::processMetricValue(SMetricValueEvent *) {}
void SSetEffectEventHandler::processSetEffect(SSetEffectEvent *) {}
void SVisualizationObjectEventHandler::processVisualizationEvent(SVisualizationObjectEvent *) {}
void SAntennaEventHandler::processSetPatternEvent(SSetAntennaPatternEvent *) {}
void SAntennaEventHandler::processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *) {}
void SStatsAlertEventHandler::processAlertValue(SStatsAlertValueEvent *) {}

// Forwards the text unchanged, tagged as StatisticsAlert; without a processor the command is
// silently dropped.
void SStatsAlertEventHandler::sendAlertCommand(const QString &text)
{
    // Only the processor is tested, so its event receiver must already be set when an alert is
    // sent.
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::StatisticsAlert, text);
}
