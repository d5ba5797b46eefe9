#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

SBaseEventHandler::SBaseEventHandler(SEventProcessor *processor, S3DVisualizerScenario *scenario)
    : QObject(processor)
    , m_scenario(scenario)
{
}

SEventProcessor *SBaseEventHandler::processor() const
{
    return qobject_cast<SEventProcessor *>(parent());
}

void SNodeEventHandler::processMoveNode(SMoveNodeEvent *event)
{
    moveNode(event->nodeId, event->x, event->y, event->z);
}

void SNodeEventHandler::moveNode(quint32 nodeId, double x, double y, double z)
{
    // Scenario coordinates; a node that does not exist is ignored. A run
    // moves only what is shown: the scenario position stays the designed
    // one, which a save writes and the return to design puts back.
    if (m_scenario) {
        if (auto *point = dynamic_cast<SAbstractPoint *>(m_scenario->getNodeById(int(nodeId)))) {
            // Both positions agree first, so that neither is later
            // recomputed from the other.
            point->absolutePosition();
            point->displayPosition();
            SVector3 shown(x, y, z);
            if (SHierarchy *hierarchy = point->hierarchy())
                shown = hierarchy->toLocalCoordinates(x, y, z);
            point->setDisplayPositionOnGround(shown.x, shown.y, shown.z);
        }
    }
    if (SEventProcessor *p = processor())
        emit p->signalNodeMoved(nodeId, x, y, z);
}

void SStatsAlertEventHandler::sendAlertCommand(const QString &text)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::StatisticsAlert, text);
}
