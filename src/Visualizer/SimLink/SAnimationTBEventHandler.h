#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

#include <QString>

#include <functional>

class S3DVisualizerScenario;
class SEventProcessor;
struct SLaunchRequest;

// The run toolbar and the two sliders of the run view: starts a live run,
// plays, steps, pauses, resumes and stops it, and returns to the designer.
// Every operation acts on the scenario of the current view tab; the
// ...On variants act on one scenario's pipeline.
class SAnimationTBEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SAnimationTBEventHandler *instance();

    void startLiveRun();
    void playNonStepMode();
    void playStepMode();
    void stop();
    void speedSliderMoved(int position);
    void switchToDesigner();
    void simulationProgressSliderMoved(int position);
    void rewindStart();
    void forwardEnd();
    void rewind();
    void forward();
    void toggleTimer();
    void recordTraceFile();
    // A fresh Run Settings dialog, shown modally.
    void liveExecutionSettings();
    bool checkScenarioSavedBeforeRun(S3DVisualizerScenario *scenario, bool setOneShot, const QString &question,
                                     bool noCancel);

    // The same operations on one pipeline.
    bool startLiveRunOn(const SLaunchRequest &request);
    void playNonStepModeOn(SEventProcessor *p);
    void playStepModeOn(SEventProcessor *p, quint64 stepTime);
    void stopOn(SEventProcessor *p);
    void speedSliderMovedOn(SEventProcessor *p, int position);
    void switchToDesignerOn(SEventProcessor *p);
    void rewindStartOn(SEventProcessor *p);
    void forwardEndOn(SEventProcessor *p);
    void simulationProgressSliderMovedOn(SEventProcessor *p, int position);
    void toggleTimerOn(SEventProcessor *p);

    static QString notSavedMessage(const QString &fileName);

    // For tests: while set, each operation on the current scenario (the
    // ones without "On") is handed to the recorder by name, with its
    // argument (0 when it has none), instead of running.
    using Recorder = std::function<void(const QString &operation, int argument)>;
    static void setRecorder(Recorder recorder);

    // The scenario's run state, messages and output reach the window; once
    // per scenario, before its first run or playback.
    void wireToGui(S3DVisualizerScenario *scenario);

private:
    SAnimationTBEventHandler();
    static bool recorded(const char *operation, int argument = 0);
    S3DVisualizerScenario *currentScenarioOrComplain() const;
    // Messages and run state of the scenario's pipeline reach the GUI.
    static void send(SEventProcessor *p, int type, const QString &text);
    bool launchOn(const SLaunchRequest &request);
    // Run mode 1 and the scenario back in its design state.
    static void returnToDesign(SEventProcessor *p);
    static void quietViews(SEventProcessor *p);

    bool m_oneShot = false;
};
