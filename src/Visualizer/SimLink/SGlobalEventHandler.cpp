#include "Visualizer/SimLink/SGlobalEventHandler.h"

#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SMetricRecord.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"

void SGlobalEventHandler::processGlobalEvent(SGlobalEvent *event)
{
    switch (event->kind) {
    case SGlobalEvent::InitializationCompleted: processInitializationCompleted(event); break;
    case SGlobalEvent::SimulationTimeText: processSimulationTimeText(event); break;
    case SGlobalEvent::ViewRefresh: refreshViews(event); break;
    case SGlobalEvent::TimeRecord: processTimeRecord(event); break;
    case SGlobalEvent::Assertion: processAssertion(event); break;
    case SGlobalEvent::Error: processError(event); break;
    case SGlobalEvent::LogMessage: processLogMessage(event); break;
    case SGlobalEvent::Finalizing: processFinalizing(event); break;
    case SGlobalEvent::GuiFinished: processGuiFinishedEvent(event); break;
    default: break;
    }
}

void SGlobalEventHandler::prepareRun()
{
    SEventProcessor *p = processor();
    p->setRunMode(3);
    p->updateGui();
    // An emulation run gets the scenario's emulation settings as soon as it
    // is animated; a simulation run has no use for them.
    if (m_scenario && m_scenario->guiStates()->emulationState() == 0)
        SKelioAdvancedEmulationWidget::startEmulationRun(m_scenario);
}

void SGlobalEventHandler::processInitializationCompleted(SGlobalEvent *)
{
    SEventProcessor *p = processor();
    const int mode = p->runMode();
    if (mode == 0) {
        if (p->playbackMode() != 1)
            p->setRunMode(3);
        p->updateGui();
        S3DGui::refreshTimeDisplay(m_scenario);
    } else if (mode == 1 || mode == 5) {
        prepareRun();
        p->clearScenarioModified();
        sendCommunicationInterval();
        // The new simulator process knows no alert yet, and the pane starts
        // from zero.
        if (m_scenario)
            m_scenario->resetAlerts();
    }
}

void SGlobalEventHandler::sendCommunicationInterval()
{
    // The interval stored with this scenario, never what the shared dialog
    // holds for another one.
    if (m_scenario)
        SConfigureMenuEventHandler::instance()->acceptCommunicationIntervalTimeDialog(m_scenario);
    else
        emit signalCommandForSimulator(SEventReceiver::CommunicationInterval, processor()->communicationInterval());
}

void SGlobalEventHandler::processSimulationTimeText(SGlobalEvent *event)
{
    SEventProcessor *p = processor();
    p->setCurrentSimulationTime(event->time());
    if (event->time() == p->linkState()->totalSimulationTime())
        processGuiFinishedEvent(event);
}

void SGlobalEventHandler::refreshViews(SGlobalEvent *)
{
    processor()->updateGui();
}

void SGlobalEventHandler::processTimeRecord(SGlobalEvent *event)
{
    SEventProcessor *p = processor();
    p->setCurrentSimulationTime(event->time());
    const int step = p->stepState();
    if (step == 0 || step == 1) {
        emit signalCommandForSimulator(SEventReceiver::Proceed, QStringLiteral("0"));
        return;
    }
    const int mode = p->runMode();
    if (mode == 0) {
        p->setRunMode(2);
        p->updateGui();
    } else if (mode == 1 || mode == 5) {
        prepareRun();
        sendCommunicationInterval();
        // The new simulator process knows no alert yet, and the pane starts
        // from zero.
        if (m_scenario)
            m_scenario->resetAlerts();
    }
}

void SGlobalEventHandler::assertionOrError(const QString &prefix, SGlobalEvent *event)
{
    SEventProcessor *p = processor();
    p->writeToErrorLog(prefix + event->text, true);
    emit signalErrorLog(prefix + event->text, true);
    emit signalCommandForSimulator(SEventReceiver::DropConnection, QString());
    if (p->playbackMode() != 1) {
        p->setRunMode(1);
        if (p->isCurrentScenario())
            p->updateGui();
    }
}

void SGlobalEventHandler::processAssertion(SGlobalEvent *event)
{
    assertionOrError(QStringLiteral("Assertion: "), event);
}

void SGlobalEventHandler::processError(SGlobalEvent *event)
{
    assertionOrError(QStringLiteral("Error: "), event);
}

void SGlobalEventHandler::processLogMessage(SGlobalEvent *event)
{
    QString text = event->text;
    text.replace(QLatin1String("<p>"), QLatin1String("<br>"));
    processor()->writeToErrorLog(text, false);
    emit signalErrorLog(text, false);
}

void SGlobalEventHandler::processFinalizing(SGlobalEvent *event)
{
    SEventProcessor *p = processor();
    if (p->runMode() != 5) {
        p->setRunMode(5);
        if (p->isCurrentScenario())
            p->updateGui();
    }
    if (SGuiControls *controls = p->guiControls()) {
        if (!controls->hasTimer())
            controls->startAbortTimer(m_scenario);
        controls->setAbortDetail(event->text);
    }
}

void SGlobalEventHandler::processGuiFinishedEvent()
{
    processGuiFinishedEvent(nullptr);
}

void SGlobalEventHandler::processGuiFinishedEvent(SGlobalEvent *)
{
    SEventProcessor *p = processor();
    if (p->runMode() == 6)
        return;
    // The live graphs hold the last time stamp's totals until told the run
    // is over.
    for (SSplitViewWidget *split : SSplitViewWidget::ofScenario(m_scenario))
        split->finishGraphs();
    if (p->animationState() != 3) {
        // The clock and the progress show the end the run reached.
        const quint64 total = p->linkState()->totalSimulationTime();
        p->setCurrentSimulationTimeString(QString::number(total));
        if (total > 0)
            p->setCurrentSimulationTime(total);
    }
    // Ended is ready for the next run, however it ended: a run left
    // "running" would be taken for live by the next Run and by a closing tab.
    p->setAnimationState(2);
    p->setRunFinished(true);
    if (p->playbackMode() == 1) {
        p->setRunMode(6);
    } else {
        p->setRunMode(5);
        p->guiStates()->setAnalyzeStatFileEnabled(true);
    }
    // The clocks stop with the run and nothing repaints on a timer any more
    // (after the run mode: the drain's last pass may meet this end again).
    p->settleAfterRun();
    S3DGui::refreshTimeDisplay(m_scenario);
    if (p->isCurrentScenario())
        p->updateGui();
    if (SGuiControls *controls = p->guiControls(); controls && controls->isAbortTimerActive())
        controls->stopAbortTimer();
    if (SSocketHandler *handler = SSocketHandler::existingInstance())
        handler->deleteConnection(p, false);
    // A live run leaves its statistics, trace and recorded files behind for
    // the manager's file browser to show.
    if (p->playbackMode() != 1) {
        if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
            manager->refreshFileBrowser();
    }
}

void SGlobalEventHandler::emitSignalSimulationComplete()
{
    if (SEventProcessor *p = processor())
        p->linkState()->setBatchRunning(false);
    emit signalSimulationComplete();
}

void SGlobalEventHandler::processInitializeEvent(SInitializeEvent *event)
{
    SEventProcessor *p = processor();
    if (p->runMode() != 0) {
        const QStringList parts = event->text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() > 8) {
            bool ok = false;
            const quint64 total = parts.at(8).toULongLong(&ok);
            if (ok)
                p->linkState()->setTotalSimulationTime(total);
        }
        // What the user switched off in this scenario is sent for the new run.
        if (S3DVisualizerScenario *scenario = p->scenario()) {
            SConfigureMenuEventHandler::instance()->sendLayerAnimationFilters(scenario);
            SConfigureMenuEventHandler::instance()->sendEventAnimationFilters(scenario);
        }
    }
    S3DVisualizerScenario *scenario = p->scenario();
    if (!scenario)
        return;
    if (p->runMode() == 0) {
        // A recorded file describes its own scenario: its settings replace
        // the empty ones the playback tab started with.
        SConfigGlobal *previous = scenario->configGlobal();
        auto *settings = new SConfigGlobal(event->text);
        scenario->setConfigGlobal(settings);
        delete previous;
        if (SHierarchy *root = scenario->rootHierarchy()) {
            settings->setHierarchy(root);
            settings->updateTerrainBounds();
            const QRectF bounds = settings->terrainBounds();
            root->writeBoundsVariables(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        }
        if (settings->simulationTime() > 0)
            p->linkState()->setTotalSimulationTime(quint64(settings->simulationTime()));
    }
    // Nothing of an earlier run's statistics or links carries over.
    scenario->dynamicStatistics().clear();
    scenario->metricValues().clear();
    scenario->removeAllAnimationLinks();
    scenario->removeCoverageLinks(8);
    if (SGuiStates *states = p->guiStates())
        states->enableCoverageSwitches();
}
