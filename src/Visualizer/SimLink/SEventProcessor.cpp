/*
 * Builds and wires the event pipeline of one scenario and holds the run state its parts share.
 * Commands emitted by the connected handlers and the queue go straight to the receiver, which
 * passes them on. Each drain tick of the queue first calls back here for pending node moves, then
 * lets its events apply themselves and asks for a repaint. Playback and step state live in the
 * queue's drain state, run and recording mode in the link state, and the run clock here. Settling
 * after a run stops the drain before the clock is read.
 */
#include "Visualizer/SimLink/SEventProcessor.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SSocketHandler.h"

SEventProcessor::SEventProcessor(QObject *parent, S3DVisualizerScenario *scenario)
    : QObject(parent)
    , m_scenario(scenario)
    , m_linkState(std::make_unique<SEventLinkState>())
{
    // The receiver casts its parent back to SEventProcessor to reach the link state, so it has to
    // be parented to this object.
    m_receiver = new SEventReceiver(scenario, this);
    m_generator = new SEventGenerator(this, this);
    m_queueHandler = new SEventQueueHandler(this, scenario);
    m_dispatcher = new SEventDispatcher(this);
    m_nodeHandler = new SNodeEventHandler(this, scenario);
    m_linkHandler = new SLinkEventHandler(this, scenario);
    m_queueEventHandler = new SQueueEventHandler(this, scenario);
    m_packetHandler = new SPacketEventHandler(this, scenario);
    m_subnetHandler = new SSubnetEventHandler(this, scenario);
    m_hierarchyHandler = new SHierarchyEventHandler(this, scenario);
    m_weatherHandler = new SWeatherEventHandler(this, scenario);
    m_dynamicApiHandler = new SDynamicAPIEventHandler(this, scenario);
    m_dynamicStatisticsHandler = new SDynamicStatisticsEventHandler(this, scenario);
    m_globalHandler = new SGlobalEventHandler(this, scenario);
    m_setEffectHandler = new SSetEffectEventHandler(this, scenario);
    m_visualizationHandler = new SVisualizationObjectEventHandler(this, scenario);
    m_antennaHandler = new SAntennaEventHandler(this, scenario);
    m_statsAlertHandler = new SStatsAlertEventHandler(this, scenario);
    // Both calls need the receiver, the handlers and the queue to exist already, so they come
    // last.
    makeConnBetweenEventHandlersAndEventReceiver();
    makeConnBetweenEventQueueHandlerAndEventReceiver();
}

SEventProcessor::~SEventProcessor()
{
    // In playback mode 1 this still processes the queued global and metric events, so it must run
    // while the handlers are alive.
    stopEventQueueHandler();
    // Readers still attached to this pipeline let go of it first.
    if (SSocketHandler *handler = SSocketHandler::existingInstance())
        handler->forgetProcessor(this);
    // Handlers go before the queue, which deletes the events it still holds.
    delete m_dispatcher;
    delete m_nodeHandler;
    delete m_linkHandler;
    delete m_packetHandler;
    delete m_subnetHandler;
    delete m_hierarchyHandler;
    delete m_weatherHandler;
    delete m_dynamicApiHandler;
    delete m_dynamicStatisticsHandler;
    delete m_globalHandler;
    delete m_setEffectHandler;
    delete m_visualizationHandler;
    delete m_antennaHandler;
    delete m_receiver;
    delete m_queueHandler;
}

S3DVisualizerScenario *SEventProcessor::scenario() const
{
    // Null once the scenario has been destroyed, since the QPointer clears itself.
    return m_scenario.data();
}

SGuiStates *SEventProcessor::guiStates() const
{
    if (m_scenario && m_scenario->guiStates())
        return m_scenario->guiStates();
    // Created on first use and then kept, so later calls return the same object; this processor
    // owns it.
    if (!m_ownStates)
        const_cast<SEventProcessor *>(this)->m_ownStates = std::make_unique<SGuiStates>();
    return m_ownStates.get();
}

void SEventProcessor::startRunClock()
{
    // A valid timer means the run has already begun, so repeated calls keep its time. The next run
    // counts from zero only after resetRunClock() has invalidated the timer.
    if (m_runClock.isValid())
        return;
    m_runClockBanked = 0;
    m_runClockPaused = false;
    m_runClock.start();
}

void SEventProcessor::pauseRunClock()
{
    if (!m_runClock.isValid() || m_runClockPaused)
        return;
    // The bank sums the finished stretches in milliseconds. Running 3000 ms, pausing, then
    // resuming for 2000 ms gives 3000 + 2000 = 5000, however long the pause was.
    m_runClockBanked += m_runClock.elapsed();
    m_runClockPaused = true;
}

void SEventProcessor::resumeRunClock()
{
    if (!m_runClock.isValid() || !m_runClockPaused)
        return;
    m_runClockPaused = false;
    // Restarting drops the paused span, which the timer kept counting.
    m_runClock.restart();
}

qint64 SEventProcessor::elapsedRunTime() const
{
    if (!m_runClock.isValid())
        return 0;
    // While paused the timer still advances, so only the banked part counts.
    return m_runClockBanked + (m_runClockPaused ? 0 : m_runClock.elapsed());
}

SGuiControls *SEventProcessor::guiControls() const
{
    // A watchdog set explicitly wins over the scenario's own; without either the result is null.
    if (m_guiControls)
        return m_guiControls;
    return m_scenario ? m_scenario->guiControls() : nullptr;
}

void SEventProcessor::makeConnBetweenEventHandlersAndEventReceiver()
{
    const QList<SBaseEventHandler *> handlers{m_nodeHandler,   m_linkHandler,      m_queueEventHandler,
                                              m_packetHandler, m_subnetHandler,    m_weatherHandler,
                                              m_hierarchyHandler, m_globalHandler, m_antennaHandler,
                                              m_dynamicStatisticsHandler, m_setEffectHandler};
    for (SBaseEventHandler *h : handlers) {
        // A direct connection runs the receiver's slot in the emitting thread before the emit
        // returns, so commands keep the order in which they were sent.
        connect(h, &SBaseEventHandler::signalCommandForTraceFileHandler, m_receiver,
                &SEventReceiver::slotCommandForTracer, Qt::DirectConnection);
        connect(h, &SBaseEventHandler::signalCommandForSimulator, m_receiver,
                &SEventReceiver::slotCommandForSimulator, Qt::DirectConnection);
    }
}

void SEventProcessor::makeConnBetweenEventQueueHandlerAndEventReceiver()
{
    connect(m_queueHandler, &SEventQueueHandler::signalUpdateViews, this, [this] {
        // The queue can still ask for a repaint while it is being stopped, when the scenario may
        // already be gone.
        if (m_scenario)
            m_scenario->updateAllViews();
    });
    connect(m_queueHandler, &SEventQueueHandler::signalCommandForTraceFileHandler, m_receiver,
            &SEventReceiver::slotCommandForTracer, Qt::DirectConnection);
    connect(m_queueHandler, &SEventQueueHandler::signalCommandForSimulator, m_receiver,
            &SEventReceiver::slotCommandForSimulator, Qt::DirectConnection);
}

void SEventProcessor::stopEventQueueHandler()
{
    if (m_queueHandler)
        m_queueHandler->stopTimerEvent();
}

void SEventProcessor::settleAfterRun()
{
    // Goes first because stopping may apply the last critical events of a playback. The clock is
    // paused next, so the time stored below no longer changes; it is 0 if the clock never started.
    stopEventQueueHandler();
    pauseRunClock();
    SGuiStates *states = guiStates();
    states->setFinalRunTime(elapsedRunTime());
    states->setRunTimeFrozen(true);
    if (m_scenario) {
        m_scenario->setAutoRefreshAll(false);
        m_scenario->removeTransientObjects();
    }
}

void SEventProcessor::applyPendingMoves()
{
    if (!m_linkState->hasPendingMoves())
        return;
    // The moves are taken out of the link state before they are applied, in list order.
    const QList<SPendingMove> moves = m_linkState->takePendingMoves();
    for (const SPendingMove &move : moves)
        m_nodeHandler->moveNode(move.nodeId, move.x, move.y, move.z);
}

void SEventProcessor::clearScenarioModified()
{
    emit signalScenarioModifiedCleared();
}

int SEventProcessor::runMode() const
{
    return m_linkState->runMode();
}

void SEventProcessor::setRunMode(int mode)
{
    m_linkState->setRunMode(mode);
}

int SEventProcessor::playbackMode() const
{
    return m_queueHandler->drainState().playbackMode;
}

void SEventProcessor::setPlaybackMode(int mode)
{
    // Set this before the drain timer starts: startTimerEvent() picks a 1 ms interval for mode 0
    // and 0 ms otherwise, and leaves a running timer alone.
    m_queueHandler->drainState().playbackMode = mode;
}

int SEventProcessor::stepState() const
{
    return m_queueHandler->drainState().stepState;
}

void SEventProcessor::setStepState(int state)
{
    // Only state 1 makes the drain hold events back. The step's end time and tick count are
    // separate fields that this call leaves untouched.
    m_queueHandler->drainState().stepState = state;
}

int SEventProcessor::recordingMode() const
{
    return m_linkState->recordingMode();
}

void SEventProcessor::setRecordingMode(int mode)
{
    m_linkState->setRecordingMode(mode);
}

void SEventProcessor::appendOutput(const QString &text)
{
    emit signalOutputText(text);
}

void SEventProcessor::writeToErrorLog(const QString &text, bool error)
{
    emit signalErrorLog(text, error);
}

void SEventProcessor::updateGui()
{
    emit signalRunStateChanged();
}
