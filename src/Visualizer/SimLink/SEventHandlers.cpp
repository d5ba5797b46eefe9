/*
 * Applies decoded antenna records to a scenario's devices and supplies the base that the event
 * handlers share. A handler is a QObject child of its processor and reaches devices through the
 * scenario it was given. Both antenna operations find the node, then the antenna of the interface,
 * change it only if both exist, and finish by passing on the record's time.
 */
#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QIcon>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>
#include <limits>

SBaseEventHandler::SBaseEventHandler(SEventProcessor *processor, S3DVisualizerScenario *scenario)
    : QObject(processor)
    , m_scenario(scenario)
{
}

SEventProcessor *SBaseEventHandler::processor() const
{
    // The QObject parent is the only link to the processor, so a handler given another parent
    // would lose it.
    return qobject_cast<SEventProcessor *>(parent());
}

SNode3D *SBaseEventHandler::nodeOfRecord(quint32 id) const
{
    return m_scenario ? qobject_cast<SNode3D *>(m_scenario->getNodeByRecordId(id)) : nullptr;
}

void SBaseEventHandler::takeRecordTime(const SEvent *event) const
{
    // Record times are unsigned but the scenario takes a signed value; unclamped, a time of 2^63
    // or more would turn negative.
    if (m_scenario && event)
        m_scenario->setCurrentSimulationTime(
            qint64(std::min<quint64>(event->time(), quint64(std::numeric_limits<qint64>::max()))));
}

void SAntennaEventHandler::processSetPatternEvent(SSetAntennaPatternEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (SNode3D *node = nodeOfRecord(event->nodeId))
        if (SAntenna *antenna = node->antenna(event->interfaceIndex))
            antenna->setCurrentPattern(event->patternIndex);
    takeRecordTime(event);
}

void SAntennaEventHandler::processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (SNode3D *node = nodeOfRecord(event->nodeId))
        if (SAntenna *antenna = node->antenna(event->interfaceIndex)) {
            // The record's first number after the interface is the pattern,
            // the next two the angles.
            antenna->setCurrentPattern(event->angle1);
            // Numbers 3, 45, 90 select pattern 3 and pass on 45.0 and 90.0.
            antenna->setPatternAngles(double(event->angle2), double(event->angle3));
        }
    takeRecordTime(event);
}

