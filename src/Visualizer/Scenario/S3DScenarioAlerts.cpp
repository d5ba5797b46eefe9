// The scenario's simulation alerts: the definitions it keeps and the
// commands that tell the simulator about them.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QTableWidgetItem>

#include <algorithm>

// ---- file state and alerts ----

S3DVisualizerScenario::AlertList::~AlertList()
{
    qDeleteAll(items);
}

SSimulationAlert *S3DVisualizerScenario::findAlert(const QString &name) const
{
    for (SSimulationAlert *alert : m_alerts.items)
        if (alert->name.compare(name, Qt::CaseInsensitive) == 0)
            return alert;
    return nullptr;
}

void S3DVisualizerScenario::addAlert(SSimulationAlert *alert)
{
    if (!alert || m_alerts.items.contains(alert))
        return;
    m_alerts.items.append(alert);
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->alertRowRequested(alert);
}

void S3DVisualizerScenario::alertChanged(SSimulationAlert *alert)
{
    Q_UNUSED(alert);
}

void S3DVisualizerScenario::sendAlertCommand(const SSimulationAlert *alert, const QString &head) const
{
    // The simulator reads seven comma-separated fields on one line.
    const std::pair<const char *, const QString *> fields[] = {
        {"name", &alert->name}, {"formula", &alert->formula}, {"low threshold", &alert->low},
        {"medium threshold", &alert->medium}, {"high threshold", &alert->high}};
    QStringList texts;
    for (const auto &[label, text] : fields) {
        const bool breaks = text->contains(QLatin1Char(',')) || text->contains(QLatin1Char('\n'))
            || text->contains(QLatin1Char('\r'));
        if (breaks) {
            SVisualizerHost::log(QStringLiteral("Error: The %1 \"%2\" of the alert \"%3\" holds a comma or a line "
                                                "break, which the simulator cannot read; the simulator was not told "
                                                "about the alert.")
                                     .arg(QLatin1String(label), *text, alert->name),
                                 true);
            return;
        }
        texts.append(*text);
    }
    if (SStatsAlertEventHandler *handler = m_eventProcessor ? m_eventProcessor->statsAlertHandler() : nullptr)
        handler->sendAlertCommand(head + texts.join(QLatin1Char(',')));
}

void S3DVisualizerScenario::sendAlert(SSimulationAlert *alert)
{
    if (alert)
        sendAlertCommand(alert, QStringLiteral("0,0,"));
}

void S3DVisualizerScenario::resetAlerts()
{
    // A copy: a box or a log line met on the way must not see a list that
    // changes under it.
    const QList<SSimulationAlert *> alerts = m_alerts.items;
    for (SSimulationAlert *alert : alerts) {
        if (alert->valueCell) {
            SStatsAlertEventHandler::setAlertLevelIcon(alert->valueCell, QStringLiteral("0"));
            alert->valueCell->setText(QStringLiteral("0"));
        }
        sendAlert(alert);
    }
}

void S3DVisualizerScenario::removeAlertForItem(QTableWidgetItem *item)
{
    if (!item)
        return;
    const auto found = std::find_if(m_alerts.items.begin(), m_alerts.items.end(),
                                    [item](const SSimulationAlert *alert) { return alert->valueCell == item; });
    if (found == m_alerts.items.end())
        return;
    SSimulationAlert *alert = *found;
    m_alerts.items.erase(found);
    // An alert that could not be defined was never sent, so no removal is
    // sent for it either.
    sendAlertCommand(alert, QStringLiteral("0,1,"));
    delete alert;
}

void S3DVisualizerScenario::sendAlertRemoval(SSimulationAlert *alert)
{
    if (alert)
        sendAlertCommand(alert, QStringLiteral("0,1,"));
}
