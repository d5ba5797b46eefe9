// The handlers of what a run reports beyond its elements: metric
// definitions and values, the objects the simulator draws (lines, shapes,
// texts, flow lines, legend entries, filters) and alert values.

#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SHUDisplayDataComponent.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QIcon>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// The scene both devices are drawn in: that of their common hierarchy.
S3DScene *commonScene(SNode3D *first, SNode3D *second)
{
    if (!first || !second || !first->hierarchy() || first->hierarchy() != second->hierarchy())
        return nullptr;
    return first->hierarchy()->scene();
}

// Shape numbers beyond the drawn ones all mean "no shape"; folded so that
// a wild number stays one.
int shapeKindOf(quint32 kind)
{
    return kind > 2u ? 3 : int(kind);
}

// The legend entries go to the root scene's display only.
SHUDisplayObject *rootHeadsUpDisplay(S3DVisualizerScenario *scenario)
{
    SHierarchy *root = scenario ? scenario->rootHierarchy() : nullptr;
    S3DScene *scene = root ? root->scene() : nullptr;
    return scene ? scene->headsUpDisplay() : nullptr;
}

void addLegendEntry(SHUDisplayObject *display, const QString &label, S3DObject *symbol)
{
    auto *entry = new SHUDisplayDataComponent;
    entry->setLabel(label);
    entry->setSymbol(symbol);
    display->addComponent(entry);
}

} // namespace

// ---- metrics ----

void SDynamicStatisticsEventHandler::processDefineMetricEvent(SDefineMetricEvent *event)
{
    if (!event || !event->isValid())
        return;
    SNode3D *node = nodeOfRecord(event->nodeId);
    if (!node)
        return;
    SNodeMetric entry;
    entry.metricId = event->metricId;
    entry.tag = event->tag;
    entry.name = event->name;
    node->setMetric(event->metricId, entry);

    SScenarioMetric metric;
    metric.metricId = event->metricId;
    metric.tag = event->tag;
    metric.name = event->name;
    m_scenario->addMetricDefinition(metric);
}

void SDynamicStatisticsEventHandler::processMetricValueEvent(SMetricValueEvent *event)
{
    if (!event || !event->isValid())
        return;
    SNode3D *node = nodeOfRecord(event->nodeId);
    if (!node)
        return;
    node->metric(event->metricId).value = event->value;
    takeRecordTime(event);

    // Signed: a value of -1 is -1 to the graphs, not 2^32 - 1.
    const auto time = qint64(std::min<quint64>(event->time(), quint64(std::numeric_limits<qint64>::max())));
    for (SSplitViewWidget *split : SSplitViewWidget::ofScenario(m_scenario))
        split->processMetricValue(int(event->nodeId), event->metricId, double(event->value), time);
}

// ---- drawn objects ----

void SVisualizationObjectEventHandler::processAddFilterEvent(SAddFilterEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    takeRecordTime(event);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SRightAnimationFilterWidget *panel = gui ? gui->animationFilterPanel() : nullptr)
        panel->addDynamicFilter(event->filterReference, event->toolTip, event->enabled);
}

void SVisualizationObjectEventHandler::processDrawLineEvent(SDrawLineEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    SNode3D *first = nodeOfRecord(event->firstNode);
    SNode3D *second = nodeOfRecord(event->secondNode);
    if (S3DScene *scene = commonScene(first, second)) {
        auto *line = new SLineObject(event->objectId, first, second, event->colour, event->width,
                                     event->stippleFactor, event->stipplePattern, event->arrowFirst,
                                     event->arrowSecond, event->label);
        line->setOwnerScene(scene);
        scene->addVisualizationObject(line);
        m_scenario->addVisualizationObject(line);
    }
    takeRecordTime(event);
}

void SVisualizationObjectEventHandler::processDrawShapeEvent(SDrawShapeEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    SNode3D *node = nodeOfRecord(event->nodeId);
    if (node && node->hierarchy() && node->hierarchy()->scene()) {
        auto *shape = new SShapeObject(event->objectId, node, shapeKindOf(event->shapeKind), event->size,
                                       event->colour);
        node->addShapeObject(shape);
        m_scenario->addVisualizationObject(shape);
    }
    takeRecordTime(event);
}

void SVisualizationObjectEventHandler::processDrawTextEvent(SDrawTextEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    if (SNode3D *node = nodeOfRecord(event->nodeId)) {
        const int interface =
            int(std::min<quint32>(event->interfaceNumber, quint32(std::numeric_limits<int>::max())));
        auto *text = new STextObject(event->objectId, node, event->text, interface, event->secondKey);
        // A text the new one replaces leaves the register of the device's
        // own scenario, which need not be the current one, as it is
        // destroyed.
        node->addTextObject(text);
        m_scenario->addVisualizationObject(text);
    }
    takeRecordTime(event);
}

void SVisualizationObjectEventHandler::processDeleteObjectsEvent(SDeleteObjectsEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    m_scenario->deleteVisualizationObjects(event->objectId);
    takeRecordTime(event);
}

void SVisualizationObjectEventHandler::processDrawFlowLineEvent(SDrawFlowLineEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    SNode3D *first = nodeOfRecord(event->firstNode);
    SNode3D *second = nodeOfRecord(event->secondNode);
    // In the scene only: it leaves with its lifetime, and no delete
    // reaches it.
    if (S3DScene *scene = commonScene(first, second))
        scene->addVisualizationObject(new SFlowLineObject(event->objectId, first, second, event->colour,
                                                          event->width, event->stippleFactor,
                                                          event->stipplePattern, event->lifetime, event->label));
    takeRecordTime(event);
}

void SVisualizationObjectEventHandler::processClearDetailsEvent(SClearDetailsEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    // The device signals the change even when it held no text, so an open
    // details dialog always refreshes.
    if (SNode3D *node = nodeOfRecord(event->nodeId))
        node->clearTextObjects();
}

void SVisualizationObjectEventHandler::processAddShapeLegendEvent(SAddShapeLegendEvent *event)
{
    if (!event || !event->isValid())
        return;
    SHUDisplayObject *display = rootHeadsUpDisplay(m_scenario);
    if (!display)
        return;
    // A legend sample: no id, no device, in no register.
    addLegendEntry(display, event->label,
                   new SShapeObject(QString(), nullptr, shapeKindOf(event->shapeKind), 7.0, event->colour));
}

void SVisualizationObjectEventHandler::processAddLineLegendEvent(SAddLineLegendEvent *event)
{
    if (!event || !event->isValid())
        return;
    SHUDisplayObject *display = rootHeadsUpDisplay(m_scenario);
    if (!display)
        return;
    addLegendEntry(display, event->label,
                   new SLineObject(QString(), nullptr, nullptr, event->colour, event->width, event->stippleFactor,
                                   event->stipplePattern, event->arrowFirst, event->arrowSecond, QString()));
}

// ---- alerts ----

void SStatsAlertEventHandler::sendAlertCommand(const QString &text)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::StatisticsAlert, text);
}

void SStatsAlertEventHandler::processStatsAlertValueEvent(SStatsAlertValueEvent *event)
{
    if (!event || !event->isValid() || !m_scenario)
        return;
    SSimulationAlert *alert = m_scenario->findAlert(event->name);
    if (!alert || !alert->valueCell)
        return;
    alert->valueCell->setText(event->value);
    setAlertLevelIcon(alert->valueCell, event->level);
}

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
