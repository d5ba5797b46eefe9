#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QIcon>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QVariant>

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
    // Scenario coordinates; a node that does not exist is ignored.
    if (m_scenario) {
        if (auto *point = dynamic_cast<SAbstractPoint *>(m_scenario->getNodeById(int(nodeId))))
            point->setPosition(x, y, z);
    }
    if (SEventProcessor *p = processor())
        emit p->signalNodeMoved(nodeId, x, y, z);
}

void SStatsAlertEventHandler::sendAlertCommand(const QString &text)
{
    if (SEventProcessor *p = processor())
        p->eventReceiver()->slotCommandForSimulator(SEventReceiver::StatisticsAlert, text);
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
