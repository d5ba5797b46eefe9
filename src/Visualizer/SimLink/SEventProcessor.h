#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class S3DVisualizerScenario;
class SAntennaEventHandler;
class SDynamicAPIEventHandler;
class SDynamicStatisticsEventHandler;
class SEventDispatcher;
class SEventGenerator;
class SEventLinkState;
class SEventQueueHandler;
class SEventReceiver;
class SGlobalEventHandler;
class SGuiControls;
class SGuiStates;
class SHierarchyEventHandler;
class SLinkEventHandler;
class SNodeEventHandler;
class SPacketEventHandler;
class SQueueEventHandler;
class SSetEffectEventHandler;
class SStatsAlertEventHandler;
class SSubnetEventHandler;
class SVisualizationObjectEventHandler;
class SWeatherEventHandler;

// The event machinery of one scenario's runs: the command outlet, the
// record decoder, the queue and one handler per event family.
class SEventProcessor : public QObject
{
    Q_OBJECT
public:
    SEventProcessor(QObject *parent, S3DVisualizerScenario *scenario);
    ~SEventProcessor() override;

    S3DVisualizerScenario *scenario() const;
    // What the decoder shares with the GUI thread.
    SEventLinkState *linkState() const { return m_linkState.get(); }

    SEventReceiver *eventReceiver() const { return m_receiver; }
    SEventGenerator *eventGenerator() const { return m_generator; }
    SEventQueueHandler *eventQueueHandler() const { return m_queueHandler; }
    SEventDispatcher *eventDispatcher() const { return m_dispatcher; }
    SNodeEventHandler *nodeEventHandler() const { return m_nodeHandler; }
    SLinkEventHandler *linkEventHandler() const { return m_linkHandler; }
    SQueueEventHandler *queueEventHandler() const { return m_queueEventHandler; }
    SPacketEventHandler *packetEventHandler() const { return m_packetHandler; }
    SSubnetEventHandler *subnetEventHandler() const { return m_subnetHandler; }
    SHierarchyEventHandler *hierarchyEventHandler() const { return m_hierarchyHandler; }
    SWeatherEventHandler *weatherEventHandler() const { return m_weatherHandler; }
    SDynamicAPIEventHandler *dynamicApiHandler() const { return m_dynamicApiHandler; }
    SDynamicStatisticsEventHandler *dynamicStatisticsEventHandler() const { return m_dynamicStatisticsHandler; }
    SGlobalEventHandler *globalEventHandler() const { return m_globalHandler; }
    SSetEffectEventHandler *setEffectEventHandler() const { return m_setEffectHandler; }
    SVisualizationObjectEventHandler *visualizationObjectEventHandler() const { return m_visualizationHandler; }
    SAntennaEventHandler *antennaEventHandler() const { return m_antennaHandler; }
    SStatsAlertEventHandler *statsAlertEventHandler() const { return m_statsAlertHandler; }
    SStatsAlertEventHandler *statsAlertHandler() const { return m_statsAlertHandler; }

    void stopEventQueueHandler();
    // A run has ended, however: the drain, the run clock (its last value
    // kept for the display) and the views' periodic repaint all stop.
    void settleAfterRun();
    // Applies the node moves decoded on a reader thread (GUI thread only).
    void applyPendingMoves();
    // Link records leave the scenario unmodified.
    void clearScenarioModified();

    // Run state of the scenario's runs, kept here so that the link, the
    // drain and the decoder read one consistent copy.
    int runMode() const;
    void setRunMode(int mode);
    int animationState() const { return m_animationState; }
    void setAnimationState(int state) { m_animationState = state; }
    int playbackMode() const;
    void setPlaybackMode(int mode);
    int stepState() const;
    void setStepState(int state);
    int recordingMode() const;
    void setRecordingMode(int mode);
    bool isRunFinished() const { return m_runFinished; }
    void setRunFinished(bool finished) { m_runFinished = finished; }
    quint64 currentSimulationTime() const { return m_currentTime; }
    void setCurrentSimulationTime(quint64 ns) { m_currentTime = ns; }
    QString currentSimulationTimeString() const { return m_currentTimeText; }
    void setCurrentSimulationTimeString(const QString &text) { m_currentTimeText = text; }

    // The communication interval sent as command 1 when a run starts.
    QString communicationInterval() const { return m_communicationInterval; }
    void setCommunicationInterval(const QString &text) { m_communicationInterval = text; }

    // The scenario's action states (a pipeline without a scenario keeps its
    // own).
    SGuiStates *guiStates() const;

    // Elapsed real time of the run: started once per run, frozen while
    // paused.
    void startRunClock();
    void resetRunClock() { m_runClock.invalidate(); m_runClockBanked = 0; m_runClockPaused = false; }
    void pauseRunClock();
    void resumeRunClock();
    qint64 elapsedRunTime() const;

    // Simulator processes launched for this pipeline: counted up at launch
    // and down at their exit. A hang needs a simulator that still runs.
    void simulatorLaunched() { ++m_simulatorsRunning; m_simulatorLaunched = true; }
    void simulatorExited() { m_simulatorsRunning = qMax(0, m_simulatorsRunning - 1); }
    bool hasSimulatorRunning() const { return m_simulatorsRunning > 0; }
    // Launched, and every one of them has exited since.
    bool simulatorsAllExited() const { return m_simulatorLaunched && m_simulatorsRunning == 0; }

    // The scenario's hang watchdog (owned by the scenario).
    SGuiControls *guiControls() const;
    void setGuiControls(SGuiControls *controls) { m_guiControls = controls; }
    // Whether this scenario is the one of the current view tab.
    bool isCurrentScenario() const { return m_isCurrent ? m_isCurrent() : true; }
    void setCurrentCheck(std::function<bool()> check) { m_isCurrent = std::move(check); }

    // The scenario's output window and the visualizer's error log.
    void appendOutput(const QString &text);
    void writeToErrorLog(const QString &text, bool error);
    // Actions and panes follow the run state.
    void updateGui();

signals:
    void signalScenarioModifiedCleared();
    void signalOutputText(QString text);
    void signalErrorLog(QString text, bool error);
    void signalRunStateChanged();
    void signalNodeMoved(quint32 nodeId, double x, double y, double z);

private:
    void makeConnBetweenEventHandlersAndEventReceiver();
    void makeConnBetweenEventQueueHandlerAndEventReceiver();

    QPointer<S3DVisualizerScenario> m_scenario;
    std::unique_ptr<SGuiStates> m_ownStates;
    QElapsedTimer m_runClock;
    qint64 m_runClockBanked = 0;
    bool m_runClockPaused = false;
    int m_animationState = 2;
    bool m_runFinished = false;
    quint64 m_currentTime = 0;
    QString m_currentTimeText;
    QString m_communicationInterval = QStringLiteral("1S");
    SGuiControls *m_guiControls = nullptr;
    int m_simulatorsRunning = 0;
    bool m_simulatorLaunched = false;
    std::function<bool()> m_isCurrent;
    std::unique_ptr<SEventLinkState> m_linkState;
    SEventReceiver *m_receiver = nullptr;
    SEventGenerator *m_generator = nullptr;
    SEventQueueHandler *m_queueHandler = nullptr;
    SEventDispatcher *m_dispatcher = nullptr;
    SNodeEventHandler *m_nodeHandler = nullptr;
    SLinkEventHandler *m_linkHandler = nullptr;
    SQueueEventHandler *m_queueEventHandler = nullptr;
    SPacketEventHandler *m_packetHandler = nullptr;
    SSubnetEventHandler *m_subnetHandler = nullptr;
    SHierarchyEventHandler *m_hierarchyHandler = nullptr;
    SWeatherEventHandler *m_weatherHandler = nullptr;
    SDynamicAPIEventHandler *m_dynamicApiHandler = nullptr;
    SDynamicStatisticsEventHandler *m_dynamicStatisticsHandler = nullptr;
    SGlobalEventHandler *m_globalHandler = nullptr;
    SSetEffectEventHandler *m_setEffectHandler = nullptr;
    SVisualizationObjectEventHandler *m_visualizationHandler = nullptr;
    SAntennaEventHandler *m_antennaHandler = nullptr;
    SStatsAlertEventHandler *m_statsAlertHandler = nullptr;
};
