// Packet and queue records: the scene of the node involved shows the
// transmission, the nodes count receptions and drops, the queues follow
// their records, and the left pane is refreshed when it shows what changed.

#include "Visualizer/SimLink/SEventHandlers.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/SimLink/SEvent.h"

#include <QMetaObject>
#include <QTreeWidget>

#include <limits>

namespace {

// Null when there is no scenario, so a handler tests this one result instead of the scenario and
// the node separately.
SAbstractComponent *eventNode(const S3DVisualizerScenario *scenario, quint32 id)
{
    return scenario ? scenario->getNodeByRecordId(id) : nullptr;
}

// Follows node, hierarchy and scene and stops with null at the first missing link, which lets
// callers pass an unchecked eventNode() result straight in.
S3DScene *nodeScene(const SAbstractComponent *node)
{
    SHierarchy *hierarchy = node ? node->hierarchy() : nullptr;
    return hierarchy ? hierarchy->scene() : nullptr;
}

// The pane is looked up again on each call and may be null at any of the three steps, so the queue
// handlers also work while no window exists.
SLeftScenarioPropertyWidget *leftPane()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    return gui ? gui->propertyListView() : nullptr;
}

void refreshLeftTree()
{
    // The method is called by name through Qt's meta-object system. A direct connection runs it in
    // the calling thread before invokeMethod returns, and since the pane is a widget, that has to
    // be the GUI thread.
    if (SLeftScenarioPropertyWidget *pane = leftPane())
        QMetaObject::invokeMethod(pane, "refreshTreeView", Qt::DirectConnection);
}

// Finds the queue of an add, remove or drop record by node, interface and queue index; null makes
// the caller ignore the record.
SQueue *eventQueue(const S3DVisualizerScenario *scenario, const SQueueEvent *event)
{
    auto *node = qobject_cast<SNode3D *>(eventNode(scenario, event->nodeId));
    // The record's index is unsigned, while findQueue() is given an int. Without the range test,
    // an index of 4294967295 would turn into -1 in the cast.
    if (!node || event->queueIndex > quint32(std::numeric_limits<int>::max()))
        return nullptr;
    return node->findQueue(event->interfaceIndex, int(event->queueIndex));
}

} // namespace

// ---- packets ----

void SPacketEventHandler::processBroadcast(SBroadcastEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (S3DScene *scene = nodeScene(eventNode(m_scenario, event->nodeId)))
        scene->showBroadcast(event);
    // Outside the scene test: the record's time is taken even when its node has no scene to draw
    // in.
    takeRecordTime(event);
}

void SPacketEventHandler::processCollision(SCollisionEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (S3DScene *scene = nodeScene(eventNode(m_scenario, event->nodeId)))
        scene->showCollision(event);
    takeRecordTime(event);
}

void SPacketEventHandler::processUnicast(SUnicastEvent *event)
{
    if (!event || !m_scenario)
        return;
    if (S3DScene *scene = nodeScene(eventNode(m_scenario, event->nodeId)))
        scene->showUnicast(event);
    takeRecordTime(event);
}

// Needs both ends of the transmission: the sender only has to exist, while the receiver supplies
// the scene and the count. If either is missing, the record is dropped whole, its time included.
void SPacketEventHandler::processReceive(SReceiveEvent *event)
{
    if (!event || !m_scenario)
        return;
    SAbstractComponent *receiver = eventNode(m_scenario, event->receiverId);
    S3DScene *scene = nodeScene(receiver);
    if (!eventNode(m_scenario, event->nodeId) || !scene)
        return;
    if (auto *node = qobject_cast<SNode3D *>(receiver))
        node->countPacketReceived();
    scene->showReceive(event);
    takeRecordTime(event);
    // Comes after the count and the time, so a refreshed pane reads the values this record has
    // just changed.
    refreshShownNode(receiver);
}

void SPacketEventHandler::processDrop(SDropEvent *event)
{
    if (!event || !m_scenario)
        return;
    SAbstractComponent *sender = eventNode(m_scenario, event->nodeId);
    S3DScene *scene = nodeScene(sender);
    // Unlike a broadcast, a drop without a scene is neither counted nor timed.
    if (!scene)
        return;
    if (auto *node = qobject_cast<SNode3D *>(sender))
        node->countPacketDropped();
    scene->showDrop(event);
    takeRecordTime(event);
    refreshShownNode(sender);
}

// Refreshes the tree only when its current item belongs to the given node, which spares a refresh
// for each packet of the other nodes. Returns true only if the refresh call was made.
bool SPacketEventHandler::refreshShownNode(const SAbstractComponent *node)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    SLeftScenarioPropertyWidget *pane = leftPane();
    BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
    BUFCollapsibleState *regions = layout ? layout->collapsibleState() : nullptr;
    if (!node || !pane || !regions)
        return false;
    const QWidget *page = regions->currentPage(BUFRegion::Left);
    if (!page || page->objectName() != QLatin1String("V3D.CL.ListView") || !regions->isCollapsed(BUFRegion::Left))
        return false;
    QTreeWidgetItem *item = pane->tree() ? pane->tree()->currentItem() : nullptr;
    if (!item)
        return false;
    // A queue item lies under its interface, under its device: the device
    // it belongs to is the nearest ancestor that names a node.
    if (item->text(0).contains(QLatin1String("Queue"))) {
        // The climb starts at the parent, so the queue item's own text is never taken for the
        // device. It ends with null if no ancestor matches.
        do
            item = item->parent();
        while (item && !item->text(0).contains(QLatin1String("Node")));
    } else if (!item->text(0).contains(QLatin1String("Node"))) {
        return false;
    }
    if (!item)
        return false;
    // The item text must be exactly a name and a number: "Node 7" splits into two parts and
    // matches id 7, while a text with a further space gives three parts and is refused.
    const QStringList parts = item->text(0).split(QLatin1Char(' '));
    bool ok = false;
    // toInt() returns 0 for text that is not a number, which would equal the id of a node 0; the
    // ok test, evaluated after the conversion, rejects that case.
    if (parts.size() != 2 || parts.at(1).toInt(&ok) != node->id() || !ok)
        return false;
    return QMetaObject::invokeMethod(pane, "refreshTreeView", Qt::DirectConnection);
}

// ---- queues ----

void SQueueEventHandler::processCreateQueue(SCreateQueueEvent *event)
{
    if (!event || !m_scenario)
        return;
    auto *node = qobject_cast<SNode3D *>(eventNode(m_scenario, event->nodeId));
    if (!node || event->queueIndex > quint32(std::numeric_limits<int>::max()))
        return;
    const int queueIndex = int(event->queueIndex);
    // A repeated create record for the same interface and index resets the existing queue instead
    // of adding a second one. The layer and capacity of the record are used only for a new queue.
    if (SQueue *queue = node->findQueue(event->interfaceIndex, queueIndex))
        queue->reset();
    else
        node->addQueue(new SQueue(event->layer, event->interfaceIndex, queueIndex, event->capacity, 0.0));
    refreshLeftTree();
}

void SQueueEventHandler::processQueueAddRemove(SQueueAddRemoveEvent *event)
{
    if (!event || !m_scenario)
        return;
    SQueue *queue = eventQueue(m_scenario, event);
    if (!queue)
        return;
    // One record type serves both directions, and the packet size is passed along either way. The
    // pane is refreshed afterwards, so it shows the queue with this packet already applied.
    if (event->enqueue)
        queue->enqueue(event->packetSize);
    else
        queue->dequeue(event->packetSize);
    takeRecordTime(event);
    if (SLeftScenarioPropertyWidget *pane = leftPane())
        pane->refreshQueueProperties(queue);
}

void SQueueEventHandler::processQueueDrop(SQueueDropEvent *event)
{
    if (!event || !m_scenario)
        return;
    SQueue *queue = eventQueue(m_scenario, event);
    if (!queue)
        return;
    queue->packetDropped();
    // Set in addition to the drop count, and before the pane is refreshed with this queue.
    queue->setHasDropped(true);
    takeRecordTime(event);
    if (SLeftScenarioPropertyWidget *pane = leftPane())
        pane->refreshQueueProperties(queue);
}
