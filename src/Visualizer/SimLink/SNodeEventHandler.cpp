// Records that concern one node: its creation and refresh at
// initialisation, movement, pictures, label, range, orientation, antennas,
// interface addresses and names, activation and emulation marks.

#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <algorithm>
#include <limits>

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

// The object that draws the node in the scene of its hierarchy, or null.
S3DObject *nodeSceneObject(SNode3D *node)
{
    SHierarchy *owner = node ? node->hierarchy() : nullptr;
    S3DScene *scene = owner ? owner->scene() : nullptr;
    int index = -1;
    return scene ? scene->findObjectForComponent(node, index) : nullptr;
}

// Ranges arrive in metres; a latitude/longitude/altitude scenario shows
// them at one twenty-eighth.
double displayRange(S3DVisualizerScenario *scenario, double metres)
{
    SConfigGlobal *settings = scenario->configGlobal();
    if (settings && settings->settings()->coordinateSystem == 1)
        return metres * 0.03571428571428571;
    return metres;
}

// The hierarchy whose create-hierarchy record lists the id among its
// members, or null.
SHierarchy *memberHierarchy(SEventProcessor *processor, quint32 nodeId)
{
    SHierarchyEventHandler *hierarchies = processor ? processor->hierarchyEventHandler() : nullptr;
    return hierarchies ? hierarchies->hierarchyOfMember(QString::number(nodeId)) : nullptr;
}

} // namespace

void SNodeEventHandler::processInitNode(SInitNodeEvent *event)
{
    if (!m_scenario || !event)
        return;
    SEventProcessor *p = processor();
    SNode3D *node = nodeOfRecord(event->nodeId);
    if (p && p->runMode() == 0 && !node) {
        // The records of a recorded file are its scenario.
        if (event->nodeId == 0 || event->nodeId > quint32(std::numeric_limits<int>::max()))
            return;
        SHierarchy *owner = memberHierarchy(p, event->nodeId);
        if (!owner)
            owner = m_scenario->rootHierarchy();
        node = new SNode3D(int(event->nodeId), owner);
        node->applyInitRecord(initRecordOf(event));
        m_scenario->addNode(node);
        // Again, now that the device is listed, so its display position
        // follows its hierarchy.
        const SVector3 at = node->absolutePosition();
        node->setPosition(at.x, at.y, at.z);
        return;
    }
    // Any other run mode, or an id a recorded file repeats: the node there
    // is refilled, never a second one made.
    if (node) {
        node->applyInitRecord(initRecordOf(event));
        if (S3DObject *object = nodeSceneObject(node))
            object->colorStack().clear();
    }
    // The records only bring the run's starting point; the design is as it was.
    m_scenario->setModified(false);
}

void SNodeEventHandler::processInitWireless(SInitWirelessEvent *event)
{
    if (!event || !event->isValid())
        return;
    SNode3D *node = nodeOfRecord(event->nodeId);
    if (!node)
        return;
    // Field 3 of -1 says field 2 is the radio range.
    if (event->ints[2] == -1)
        node->setRange(displayRange(m_scenario, event->ints[1]));
    auto *antenna = new SAntenna(event->ints[0], event->ints[2], event->numbers[0], event->numbers[1],
                                 event->numbers[2], event->numbers[3], event->numbers[5], event->numbers[6],
                                 event->int12, event->number13, event->int14, event->text15, event->text16,
                                 event->text17);
    antenna->readConfiguration(event->nodeId, m_scenario);
    node->addAntenna(antenna);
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


void SNodeEventHandler::processNodeType(SNodeTypeEvent *event)
{
    // The type is not shown; the record only moves the clock.
    if (!event || !nodeOfRecord(event->nodeId))
        return;
    takeRecordTime(event);
}

void SNodeEventHandler::processNodeIcon(SNodeIconEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    takeRecordTime(event);
    // Case matters: "x.3DS" names a picture, not a model.
    if (event->file.contains(QLatin1String(".3ds")) || event->file.contains(QLatin1String(".MAO")))
        node->setModelPath(event->file);
    else
        node->setIconPath(event->file);
    SHierarchy *owner = node->hierarchy();
    if (S3DScene *scene = owner ? owner->scene() : nullptr)
        scene->updateComponentObject(7, node->modelAndIconText() + QLatin1String("\tfalse"), node);
}

void SNodeEventHandler::processNodeLabel(SNodeLabelEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    node->setName(event->label);
    takeRecordTime(event);
}

void SNodeEventHandler::processNodeRange(SNodeRangeEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    node->setRange(displayRange(m_scenario, event->range));
    takeRecordTime(event);
}

void SNodeEventHandler::processNodeOrientation(SNodeOrientationEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    node->setAzimuth(double(event->azimuth));
    node->setElevation(double(event->elevation));
    takeRecordTime(event);
}

void SNodeEventHandler::processSetInterfaceAddress(SSetInterfaceAddressEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    if (SInterface *interface = node->findInterface(event->interfaceIndex))
        interface->setNumericIpv4Address(event->address);
    takeRecordTime(event);
}

void SNodeEventHandler::processSetInterfaceName(SSetInterfaceNameEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    if (SInterface *interface = node->findInterface(event->interfaceIndex))
        interface->setName(event->name);
    takeRecordTime(event);
}

QColor SNodeEventHandler::externalNodeColour(int kind)
{
    switch (kind) {
    case 0: return QColor(128, 0, 255, 100);
    case 1: return QColor(128, 0, 0, 100);
    case 2: return QColor(255, 128, 0, 100);
    case 3: return QColor(0, 255, 0, 100);
    default: return QColor();
    }
}

void SNodeEventHandler::processExternalNode(SExternalNodeEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    S3DObject *object = nodeSceneObject(node);
    if (!object)
        return;
    const QColor colour = externalNodeColour(event->kind);
    if (event->on)
        object->colorStack().append(colour);
    else
        object->colorStack().removeOne(colour);
    takeRecordTime(event);
}

void SNodeEventHandler::processActivateInterface(SActivateInterfaceEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    bool allActive = true;
    for (SInterface *interface : std::as_const(interfaces)) {
        if (interface->index() >= 0 && quint32(interface->index()) == event->interfaceIndex)
            interface->setActive(true);
        allActive = allActive && interface->isActive();
    }
    node->setDeactivated(false);
    if (allActive)
        node->setPartlyDeactivated(false);
}

void SNodeEventHandler::processDeactivateInterface(SDeactivateInterfaceEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node)
        return;
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    bool anyActive = false;
    for (SInterface *interface : std::as_const(interfaces)) {
        if (interface->index() >= 0 && quint32(interface->index()) == event->interfaceIndex)
            interface->setActive(false);
        anyActive = anyActive || interface->isActive();
    }
    node->setPartlyDeactivated(true);
    if (!anyActive)
        node->setDeactivated(true);
}

void SNodeEventHandler::processChangeAddress(SChangeAddressEvent *event)
{
    SNode3D *node = event ? nodeOfRecord(event->nodeId) : nullptr;
    if (!node || (event->family != 1 && event->family != 2))
        return;
    QList<SInterface *> interfaces;
    node->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces)) {
        if (interface->index() < 0 || quint32(interface->index()) != event->interfaceIndex)
            continue;
        if (event->family == 1)
            interface->setIpv4AddressText(event->address);
        else
            interface->setIpv6AddressText(event->address);
    }
}
