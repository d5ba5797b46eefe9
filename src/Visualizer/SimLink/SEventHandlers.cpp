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
    return qobject_cast<SEventProcessor *>(parent());
}

namespace {
SNode3D::InitRecord initRecordOf(const SInitNodeEvent *event)
{
    SNode3D::InitRecord record;
    record.id = int(event->nodeId);
    record.x = event->x;
    record.y = event->y;
    record.z = event->z;
    record.azimuth = event->azimuth;
    record.elevation = event->elevation;
    record.icon = event->iconFile;
    record.name = event->nodeName;
    return record;
}
} // namespace

void SNodeEventHandler::processInitNode(SInitNodeEvent *event)
{
    if (!m_scenario || !event)
        return;
    SEventProcessor *p = processor();
    auto *node = qobject_cast<SNode3D *>(m_scenario->getNodeById(int(event->nodeId)));
    if (p && p->runMode() == 0) {
        // The records of a recorded file are its scenario.
        if (!node) {
            if (event->nodeId == 0 || event->nodeId > quint32(std::numeric_limits<int>::max()))
                return;
            SHierarchy *root = m_scenario->rootHierarchy();
            node = new SNode3D(int(event->nodeId), root);
            node->applyInitRecord(initRecordOf(event));
            m_scenario->addNode(node);
            // Again, now that the device is listed, so its display position
            // follows its hierarchy.
            const SVector3 at = node->absolutePosition();
            node->setPosition(at.x, at.y, at.z);
            return;
        }
        node->applyInitRecord(initRecordOf(event));
        return;
    }
    if (node) {
        node->applyInitRecord(initRecordOf(event));
        SHierarchy *owner = node->hierarchy();
        if (S3DScene *scene = owner ? owner->scene() : nullptr) {
            int index = -1;
            if (S3DObject *object = scene->findObjectForComponent(node, index))
                object->colorStack().clear();
        }
    }
    // The records only bring the run's starting point; the design is as it was.
    m_scenario->setModified(false);
}

namespace {

// Record ids are unsigned; the scenario numbers its devices with ints.
SNode3D *drawnObjectsNode(S3DVisualizerScenario *scenario, quint32 id)
{
    if (!scenario || id > quint32(std::numeric_limits<int>::max()))
        return nullptr;
    return qobject_cast<SNode3D *>(scenario->getNodeById(int(id)));
}

} // namespace

void SNodeEventHandler::processInitWireless(SInitWirelessEvent *event)
{
    if (!event || !event->isValid())
        return;
    SNode3D *node = drawnObjectsNode(m_scenario, event->nodeId);
    if (!node)
        return;
    auto *antenna = new SAntenna(event->ints[0], event->ints[2], event->numbers[0], event->numbers[1],
                                 event->numbers[2], event->numbers[3], event->numbers[5], event->numbers[6],
                                 event->int12, event->number13, event->int14, event->text15, event->text16,
                                 event->text17);
    antenna->readConfiguration(event->nodeId, m_scenario);
    node->addAntenna(antenna);
}

void SAntennaEventHandler::processSetPatternEvent(SSetAntennaPatternEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (SNode3D *node = drawnObjectsNode(m_scenario, event->nodeId))
        if (SAntenna *antenna = node->antenna(event->interfaceIndex))
            antenna->setCurrentPattern(event->patternIndex);
    m_scenario->setCurrentSimulationTime(
        qint64(std::min<quint64>(event->time(), quint64(std::numeric_limits<qint64>::max()))));
}

void SAntennaEventHandler::processSetPatternAngleEvent(SSetAntennaPatternAngleEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (SNode3D *node = drawnObjectsNode(m_scenario, event->nodeId))
        if (SAntenna *antenna = node->antenna(event->interfaceIndex)) {
            // The record's first number after the interface is the pattern,
            // the next two the angles.
            antenna->setCurrentPattern(event->angle1);
            antenna->setPatternAngles(double(event->angle2), double(event->angle3));
        }
    m_scenario->setCurrentSimulationTime(
        qint64(std::min<quint64>(event->time(), quint64(std::numeric_limits<qint64>::max()))));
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

// ---- listen commands ----

void SDynamicAPIEventHandler::sendListenCommand(const QString &path)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::DynamicListen, path);
}

void SDynamicAPIEventHandler::sendStopListenCommand(const QString &path)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::DynamicStopListening, path);
}
