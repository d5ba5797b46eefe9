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

// Record ids are unsigned; the scenario numbers its devices with ints.
SNode3D *drawnObjectsNode(S3DVisualizerScenario *scenario, quint32 id)
{
    if (!scenario || id > quint32(std::numeric_limits<int>::max()))
        return nullptr;
    return qobject_cast<SNode3D *>(scenario->getNodeById(int(id)));
}

// The scene both devices are drawn in: that of their common hierarchy.
S3DScene *drawnObjectsCommonScene(SNode3D *first, SNode3D *second)
{
    if (!first || !second || first->hierarchy() != second->hierarchy() || !first->hierarchy())
        return nullptr;
    return first->hierarchy()->scene();
}

} // namespace

void SVisualizationObjectEventHandler::processVisualizationEvent(SVisualizationObjectEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    if (auto *line = dynamic_cast<SDrawLineEvent *>(event)) {
        SNode3D *first = drawnObjectsNode(m_scenario, line->firstNode);
        SNode3D *second = drawnObjectsNode(m_scenario, line->secondNode);
        S3DScene *scene = drawnObjectsCommonScene(first, second);
        if (!scene)
            return;
        auto *object = new SLineObject(line->objectId, first, second, line->colour, line->width,
                                       line->stippleFactor, line->stipplePattern, line->arrowFirst,
                                       line->arrowSecond, line->label);
        object->setOwnerScene(scene);
        scene->appendObject(object);
        m_scenario->addVisualizationObject(object);
    } else if (auto *flow = dynamic_cast<SDrawFlowLineEvent *>(event)) {
        SNode3D *first = drawnObjectsNode(m_scenario, flow->firstNode);
        SNode3D *second = drawnObjectsNode(m_scenario, flow->secondNode);
        S3DScene *scene = drawnObjectsCommonScene(first, second);
        if (!scene)
            return;
        // Left to the views' ageing: it goes when its lifetime runs out.
        scene->appendObject(new SFlowLineObject(flow->objectId, first, second, flow->colour, flow->width,
                                                flow->stippleFactor, flow->stipplePattern, flow->lifetime,
                                                flow->label));
    } else if (auto *shape = dynamic_cast<SDrawShapeEvent *>(event)) {
        SNode3D *node = drawnObjectsNode(m_scenario, shape->nodeId);
        if (!node || !node->hierarchy() || !node->hierarchy()->scene())
            return;
        const int kind = shape->shapeKind > 2u ? 3 : int(shape->shapeKind);
        auto *object = new SShapeObject(shape->objectId, node, kind, shape->size, shape->colour);
        node->addVisualizationShape(object);
        m_scenario->addVisualizationObject(object);
    } else if (auto *text = dynamic_cast<SDrawTextEvent *>(event)) {
        SNode3D *node = drawnObjectsNode(m_scenario, text->nodeId);
        if (!node || !node->hierarchy() || !node->hierarchy()->scene())
            return;
        const int interface = int(std::min<quint32>(text->interfaceNumber, quint32(std::numeric_limits<int>::max())));
        auto *object = new STextObject(text->objectId, node, text->text, interface, text->secondKey);
        // Registered first: a text it replaces leaves the register as the
        // device discards it.
        m_scenario->addVisualizationObject(object);
        node->addVisualizationText(object);
    } else if (auto *doomed = dynamic_cast<SDeleteObjectsEvent *>(event)) {
        m_scenario->removeVisualizationObjects(doomed->objectId);
    }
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

void SStatsAlertEventHandler::sendAlertCommand(const QString &text)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::StatisticsAlert, text);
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

// ---- alert level icons ----

void SStatsAlertEventHandler::setAlertLevelIcon(QTableWidgetItem *cell, const QString &level)
{
    if (!cell)
        return;
    static const Qt::GlobalColor colours[] = {Qt::blue, Qt::green, Qt::yellow, Qt::red};
    // As a QVariant reads a string: anything that is not a number is 0.
    const int code = QVariant(level).toInt();
    if (code < 0 || code > 3)
        return;
    QPixmap square(24, 24);
    square.fill(colours[code]);
    cell->setIcon(QIcon(square));
}
