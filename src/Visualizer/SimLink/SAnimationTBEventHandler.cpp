/*
 * Carries out the run controls: launching a simulation, play and pause, stepping, stopping,
 * seeking and returning to the design. A control such as stop first offers the call to a recorder,
 * then looks up the current scenario and hands its event processor to a matching method that does
 * the work on any processor given. Those methods decide by the processor's playback mode,
 * animation state and step state, and change these together with the scenario's GUI states, the
 * event queue's timer and the run clock. Before the first launch of a scenario its signals are
 * connected to the window, so later state changes reach the buttons, logs and output text.
 */
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"

#include "Framework/BUFMainWindow.h"
#include "Wizards/SModalRunner.h"
#include "Wizards/SRunSettings.h"
#include "Wizards/SSDRecordAnimationTraceDialog.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SLogPanes.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>

namespace {

SAnimationTBEventHandler *s_animationTBInstance = nullptr;

// Held inside the function so that the recorder is constructed at the first use, whatever the
// order in which static objects are set up.
SAnimationTBEventHandler::Recorder &animationTBRecorder()
{
    static SAnimationTBEventHandler::Recorder recorder;
    return recorder;
}

QString animationTBProductTitle()
{
    return QStringLiteral("Kelio");
}

SLaunchRequest animationTBRequestFor(S3DVisualizerScenario *scenario)
{
    SLaunchRequest request;
    request.processor = scenario->eventProcessor();
    request.scenarioFile = scenario->fileName();
    request.experimentName = scenario->configGlobal()->experimentName();
    // The emulation box of the scenario decides: its second entry is
    // "Simulation", anything else runs the emulator.
    request.emulation = scenario->guiStates()->emulationState() != 1;
    return request;
}

// Null stands for an action number with no button here; the caller tests for it before enabling
// anything.
QAction *animationTBRunAction(S3DGui *gui, int action)
{
    switch (action) {
    case SGuiStates::PlayAction: return gui->playAction();
    case SGuiStates::StepAction: return gui->stepAction();
    case SGuiStates::StopAction: return gui->stopAction();
    case SGuiStates::RewindToStartAction: return gui->rewindToStartAction();
    case SGuiStates::ForwardToEndAction: return gui->forwardToEndAction();
    case SGuiStates::RewindAction: return gui->rewindAction();
    case SGuiStates::ForwardAction: return gui->forwardAction();
    case SGuiStates::LiveTraceAction: return gui->liveTraceAction();
    case SGuiStates::RecordTraceAction: return gui->recordTraceAction();
    case SGuiStates::ToggleTimerAction: return gui->toggleTimerAction();
    case SGuiStates::SwitchToDesignerAction: return gui->switchToDesignerAction();
    case SGuiStates::AnalyzeStatFileAction: return gui->analyzeStatFileAction();
    default: return nullptr;
    }
}

// Null when there is no processor, or when the processor has no scenario or the scenario no
// reader.
SRecordedFileReader *recordedReaderOf(SEventProcessor *p)
{
    S3DVisualizerScenario *scenario = p ? p->scenario() : nullptr;
    return scenario ? scenario->recordedFileReader() : nullptr;
}

// A scenario that has been deleted reads as null through the guarded pointer and so is not
// current.
bool animationTBIsCurrent(const QPointer<S3DVisualizerScenario> &scenario)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return scenario && app && app->currentScenario() == scenario;
}

} // namespace

SAnimationTBEventHandler *SAnimationTBEventHandler::instance()
{
    if (!s_animationTBInstance)
        s_animationTBInstance = new SAnimationTBEventHandler;
    return s_animationTBInstance;
}

SAnimationTBEventHandler::SAnimationTBEventHandler() = default;

void SAnimationTBEventHandler::setRecorder(Recorder recorder)
{
    animationTBRecorder() = std::move(recorder);
}

// True means that a recorder took the call, and the caller then returns without acting. An empty
// recorder lets calls through, so setting one ends the recording.
bool SAnimationTBEventHandler::recorded(const char *operation, int argument)
{
    const Recorder &recorder = animationTBRecorder();
    if (!recorder)
        return false;
    recorder(QLatin1String(operation), argument);
    return true;
}

S3DVisualizerScenario *SAnimationTBEventHandler::currentScenarioOrComplain() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        SMessageBox::critical(nullptr, animationTBProductTitle(), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
    return scenario;
}

void SAnimationTBEventHandler::send(SEventProcessor *p, int type, const QString &text)
{
    // While a recorded file plays, commands go to the tracer outlet.
    const auto command = SEventReceiver::SCommandType(type);
    if (p->playbackMode() == 0)
        p->eventReceiver()->slotCommandForSimulator(command, text);
    else
        p->eventReceiver()->slotCommandForTracer(command, text);
}

QString SAnimationTBEventHandler::notSavedMessage(const QString &fileName)
{
    return QStringLiteral("Scenario [%1] has been modified and must be saved before it can be run.")
        .arg(QFileInfo(fileName).fileName());
}

// True means that the run may go on: the scenario had no changes, the user chose to run without
// saving, or the save left it unmodified. Cancel and a save that leaves changes behind both give
// false.
bool SAnimationTBEventHandler::checkScenarioSavedBeforeRun(S3DVisualizerScenario *scenario, bool setOneShot,
                                                           const QString &question, bool noCancel)
{
    if (setOneShot)
        m_oneShot = true;
    QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    if (noCancel)
        buttons = QMessageBox::Save | QMessageBox::Discard;
    // One-shot takes Discard away and wins over noCancel. The flag is used up here even when the
    // scenario turns out to be unmodified and no box appears, so it does not carry over to a later
    // check.
    if (m_oneShot) {
        buttons = QMessageBox::Save | QMessageBox::Cancel;
        m_oneShot = false;
    }
    if (!scenario || !scenario->isModified())
        return true;
    const QString message = question.trimmed().isEmpty()
                                ? notSavedMessage(scenario->fileName())
                                : QStringLiteral("Visualizer: ") + question;
    QMessageBox::StandardButton answer;
    // A question mark in the message selects a Yes and No box in place of the buttons chosen
    // above. No then counts as Discard: the run goes on without saving.
    if (message.contains(QLatin1Char('?')))
        answer = SMessageBox::question(nullptr, animationTBProductTitle(), message, QMessageBox::Yes | QMessageBox::No);
    else
        answer = SMessageBox::warning(nullptr, animationTBProductTitle(), message, buttons);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard || answer == QMessageBox::No)
        return true;
    // Save or Yes: the scenario must be unmodified afterwards for the run to go on.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        const bool saved = app->slotSaveScenarioFile();
        if (QFileInfo(scenario->fileName()).fileName().startsWith(QLatin1String("untitled")))
            app->setClosed(saved);
    }
    return !scenario->isModified();
}

// Connects one scenario's processor to the window. A property on the processor marks it as done,
// because a second run would otherwise connect everything again and log each message twice.
// Without an application the method returns before setting the mark, so a later call can still
// connect.
void SAnimationTBEventHandler::wireToGui(S3DVisualizerScenario *scenario)
{
    SEventProcessor *p = scenario->eventProcessor();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || p->property("kelioWiredToGui").toBool())
        return;
    p->setProperty("kelioWiredToGui", true);
    S3DGui *gui = app->gui();
    // Messages raised on reader threads reach the error log queued.
    connect(p, &SEventProcessor::signalErrorLog, gui, &S3DGui::writeToErrorLog);
    connect(p->eventGenerator(), &SEventGenerator::signalErrorMessage, gui,
            [gui](const QString &text) { gui->writeToErrorLog(text, true); });
    connect(p->eventQueueHandler(), &SEventQueueHandler::signalErrorMessage, gui,
            [gui](const QString &text) { gui->writeToErrorLog(text, true); });
    // The socket handler is shared by the scenarios, so its connection is made once for the whole
    // program, while the ones around it are made once for each processor.
    static bool handlerWired = false;
    if (!handlerWired) {
        handlerWired = true;
        connect(SSocketHandler::instance(), &SSocketHandler::signalErrorLog, gui,
                [gui](const QString &text) { gui->writeToErrorLog(text, true); });
    }
    // The scenario's GUI state follows the run state.
    QPointer<S3DVisualizerScenario> guard(scenario);
    connect(p, &SEventProcessor::signalRunStateChanged, scenario, [guard, p, gui]() {
        if (!guard)
            return;
        // The processor's four states are copied into the scenario's record before the window is
        // refreshed for that scenario.
        SGuiStates *states = guard->guiStates();
        states->setGuiMode(p->runMode());
        states->setAnimationState(p->animationState());
        states->setPlaybackMode(p->playbackMode());
        states->setStepState(p->stepState());
        // Only the scenario's own record changes when it is not the current one.
        gui->updateGuiForScenario(guard);
    });
    connect(p, &SEventProcessor::signalScenarioModifiedCleared, scenario, [guard]() {
        if (guard)
            guard->setModified(false);
    });
    // The run's output goes to the scenario's output text, shown in the
    // output window while the scenario is the current one.
    auto *output = new SOutputText;
    // The output text has no parent, so the end of the scenario is what deletes it. It is also the
    // receiver of the line signal, which therefore stops with it.
    connect(scenario, &QObject::destroyed, output, &QObject::deleteLater);
    connect(p, &SEventProcessor::signalOutputText, output, [output](const QString &line) { output->append(line); });
    // startLiveRun finds the output text again through this property.
    p->setProperty("kelioOutputText", QVariant::fromValue<QObject *>(output));
    // The run actions follow the scenario's action states while it is the
    // current one.
    SGuiStates *states = p->guiStates();
    // Each wired scenario is connected to the same buttons. The test for the current one keeps a
    // run in the background from enabling or disabling them, and the guard covers a scenario that
    // has gone, since the receiver here is the window's object.
    connect(states, &SGuiStates::signalRunActionChanged, gui, [guard, gui](int action, bool enabled) {
        if (!animationTBIsCurrent(guard))
            return;
        if (QAction *a = animationTBRunAction(gui, action))
            a->setEnabled(enabled);
    });
    connect(states, &SGuiStates::signalPlayButtonStateChanged, gui, [guard, gui](int state) {
        if (!animationTBIsCurrent(guard))
            return;
        if (QAction *play = gui->playAction()) {
            // State 3 is what playNonStepModeOn sets while events run, so the button then offers
            // Pause; the other states offer Play.
            const bool pause = state == 3;
            play->setText(pause ? QStringLiteral("Pause") : QStringLiteral("Play"));
            const QString icon =
                SVisualizerApp::locateResourceFile(pause ? QStringLiteral("pause.png") : QStringLiteral("play.png"));
            // When the picture is not found the button keeps its old icon and the text alone
            // changes.
            if (!icon.isEmpty())
                play->setIcon(QIcon(icon));
        }
    });
    connect(states, &SGuiStates::signalToggleTimerChanged, gui, [guard, gui](bool checked) {
        if (!animationTBIsCurrent(guard))
            return;
        if (QAction *a = gui->toggleTimerAction())
            a->setChecked(checked);
    });
}

void SAnimationTBEventHandler::liveExecutionSettings()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (SRunSettings *settings = app && app->gui() ? app->gui()->recreateRunSettings() : nullptr)
        settings->updateWidgetStates();
}

// The checks come first, and each one returns before the processor is touched: the server, a
// current scenario, saved changes and a file name. What launchOn needs, namely the node ids, the
// controls and the connections, is put in place after them.
void SAnimationTBEventHandler::startLiveRun()
{
    if (recorded("startLiveRun"))
        return;
    // A batch series goes on with the server it already has.
    if (!SSocketHandler::instance()->startServer(false)) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (!app || !app->isBatchExperimentRunning() || !app->isServerStarted())
            return;
    }
    S3DVisualizerScenario *scenario = currentScenarioOrComplain();
    if (!scenario)
        return;
    // The launch request carries the scenario's file name, so unsaved changes would not be part of
    // the run. One-shot therefore leaves the user with Save or Cancel.
    m_oneShot = true;
    if (!checkScenarioSavedBeforeRun(scenario, false, QString(), false))
        return;
    // A scenario without changes passes the save check even when it has no file, so the name needs
    // a test of its own.
    if (scenario->fileName().isEmpty()) {
        SMessageBox::critical(nullptr, animationTBProductTitle(), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
        return;
    }
    QList<quint32> ids;
    for (SNode3D *node : scenario->nodes())
        ids.append(quint32(node->id()));
    scenario->eventProcessor()->linkState()->syncNodes(ids);
    SEventProcessor *p = scenario->eventProcessor();
    // Processor and controls refer to each other. stopOn later takes the controls from the
    // processor to start the abort timer.
    p->setGuiControls(scenario->guiControls());
    scenario->guiControls()->setProcessor(p);
    // Has to come before the output text is shown, because it creates that text and stores it in
    // the property read below.
    wireToGui(scenario);
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (auto *output = qobject_cast<QWidget *>(p->property("kelioOutputText").value<QObject *>()))
            app->gui()->showOutputText(output);
    }
    launchOn(animationTBRequestFor(scenario));
}

// For a caller that has its own request: no look-up of the current scenario, no save check and no
// connecting to the window. False when the request has no processor or the server does not start.
bool SAnimationTBEventHandler::startLiveRunOn(const SLaunchRequest &request)
{
    SEventProcessor *p = request.processor;
    if (!p)
        return false;
    if (!SSocketHandler::instance()->startServer(false))
        return false;
    return launchOn(request);
}

// The request must have a processor, as it is used without a test. The last run's traces are
// cleared before the simulation is launched, and the buttons are set afterwards.
bool SAnimationTBEventHandler::launchOn(const SLaunchRequest &request)
{
    SEventProcessor *p = request.processor;
    p->linkState()->setBatchRunning(false);
    p->linkState()->setEmulation(request.emulation);
    // Every run starts where the first one did, whatever the last one left:
    // a run that ended by itself leaves the animation running and the step
    // and clocks where they were.
    p->setPlaybackMode(0);
    // Together with the animation state of 2 below, this makes the first press of Play start the
    // run instead of pausing it.
    p->setStepState(2);
    p->setAnimationState(2);
    p->setRunFinished(false);
    // Step end and tick count go back to 0 with the simulation time, so that the first step is
    // counted from the start of the new run.
    SDrainState &drain = p->eventQueueHandler()->drainState();
    drain.stepEndTime = 0;
    drain.stepTickCount = 0;
    p->setCurrentSimulationTime(0);
    p->setCurrentSimulationTimeString(QStringLiteral("0"));
    // The queue is emptied before the timer starts, or events left from the last run could be
    // drained into the new one.
    p->eventQueueHandler()->flushEventQueue();
    p->eventQueueHandler()->startTimerEvent();
    p->resetRunClock();
    SGuiStates *runStates = p->guiStates();
    runStates->setRunTimeFrozen(false);
    runStates->setFinalRunTime(0);
    runStates->setPlayButtonState(0);
    // The legend is the new run's alone.
    if (S3DVisualizerScenario *scenario = p->scenario())
        scenario->clearHeadsUpDisplay();
    // The step values stored with this scenario, whatever the shared step
    // dialogs show for another one.
    SConfigureMenuEventHandler::instance()->applyStepSettingsForRun(p->scenario());
    const bool launched = SSocketHandler::instance()->launchSimulation(request);
    SGuiStates *states = p->guiStates();
    states->setAnalyzeStatFileEnabled(false);
    // Live trace is enabled again by switchToDesignerOn, or by stopOn for a recorded file.
    states->setLiveTraceEnabled(false);
    states->setRunActionEnabled(SGuiStates::RecordTraceAction, false);
    p->updateGui();
    // The new run defines its own filters; the old pages' states are kept
    // for the ones it defines again.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (SRightAnimationFilterWidget *panel = app->gui()->animationFilterPanel())
            panel->removeDynamicFilters();
    return launched;
}

void SAnimationTBEventHandler::playNonStepMode()
{
    if (recorded("playNonStepMode"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        playNonStepModeOn(scenario->eventProcessor());
}

// One button both starts and toggles. After a launch the first press finds animation state 2,
// sends Proceed and sets state 0. The second finds 0, sends Pause and sets 1. The third finds 1,
// sends Resume and goes back to 0.
void SAnimationTBEventHandler::playNonStepModeOn(SEventProcessor *p)
{
    SEventQueueHandler *queue = p->eventQueueHandler();
    SGuiStates *states = p->guiStates();
    const bool live = p->playbackMode() == 0;
    // Kept in a local so that the tests below see the state from before this press.
    const int animation = p->animationState();
    // States 2 and 3 are what a launch and a live stop leave behind, and a step state of 1 means
    // stepping. In these cases there is nothing to toggle and the run is set going.
    if (animation == 2 || animation == 3 || p->stepState() == 1) {
        p->setStepState(0);
        states->setStepEnabled(false);
        states->setToggleTimerEnabled(false);
        if (live) {
            p->startRunClock();
            send(p, SEventReceiver::Proceed, QStringLiteral("0"));
            queue->startTimerEvent();
        } else {
            // Playing a recorded file enters run mode 2, the mode in which speedSliderMovedOn
            // passes a batch size to the reader.
            if (p->runMode() != 2)
                p->setRunMode(2);
            p->startRunClock();
            queue->startTimerEvent();
            // The jumps to either end belong to recorded files; they are enabled while the file
            // plays and disabled again on pause.
            states->setRunActionEnabled(SGuiStates::RewindToStartAction, true);
            states->setRunActionEnabled(SGuiStates::ForwardToEndAction, true);
        }
        p->setAnimationState(0);
        states->setPlayButtonState(3);
        p->updateGui();
        return;
    }
    const int step = p->stepState();
    if (step == 2 || step == 3) {
        if (animation == 1)
            queue->startTimerEvent();
        p->setStepState(0);
    } else {
        p->setStepState(3);
    }
    if (animation == 1) {
        p->setAnimationState(0);
        send(p, SEventReceiver::Resume, QString());
        if (!live) {
            states->setRunActionEnabled(SGuiStates::RewindToStartAction, true);
            states->setRunActionEnabled(SGuiStates::ForwardToEndAction, true);
        }
        queue->startTimerEvent();
        states->setPlayButtonState(3);
        states->setStepEnabled(false);
        p->resumeRunClock();
    } else {
        p->setAnimationState(1);
        send(p, SEventReceiver::Pause, QString());
        if (!live) {
            states->setRunActionEnabled(SGuiStates::RewindToStartAction, false);
            states->setRunActionEnabled(SGuiStates::ForwardToEndAction, false);
        }
        // With the timer stopped, events already queued wait there until Resume starts it again.
        queue->stopTimerEvent();
        states->setPlayButtonState(0);
        states->setStepEnabled(true);
        p->pauseRunClock();
    }
    p->updateGui();
}

void SAnimationTBEventHandler::playStepMode()
{
    if (recorded("playStepMode"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain()) {
        SEventProcessor *p = scenario->eventProcessor();
        // A recorded file has no run start that would set the step.
        if (p->playbackMode() != 0)
            SConfigureMenuEventHandler::instance()->applyStepSettingsForRun(scenario);
        // Read after the settings above have been applied, since those determine the step. A
        // negative step time is taken as 0, because the cast to unsigned would turn it into a huge
        // one.
        playStepModeOn(p, quint64(qMax<qint64>(0, p->eventQueueHandler()->drainState().stepTime)));
    }
}

// Moves the time at which the run should halt on by one step. Entering step mode at time 500 with
// a step of 100 sets the end to 600, and another press while still stepping sets it to 700.
// Proceed is sent on entry alone; later presses just extend the end and restart the timer.
void SAnimationTBEventHandler::playStepModeOn(SEventProcessor *p, quint64 stepTime)
{
    SDrainState &d = p->eventQueueHandler()->drainState();
    SGuiStates *states = p->guiStates();
    p->startRunClock();
    if (p->playbackMode() != 0 && p->runMode() != 2) {
        p->setRunMode(2);
        p->eventQueueHandler()->startTimerEvent();
    }
    if (d.stepState != 1) {
        // A paused run has to be resumed first. That call disables the step button, which is why
        // it is enabled after it and not before.
        if (p->animationState() == 1)
            playNonStepModeOn(p);
        states->setStepEnabled(true);
        // A run that has not begun, state 2, counts its steps from 0; otherwise they count from
        // the time reached.
        d.stepEndTime = p->animationState() == 2 ? 0 : qint64(p->currentSimulationTime());
        send(p, SEventReceiver::Proceed, QStringLiteral("0"));
    }
    d.stepState = 1;
    d.stepTickCount = 0;
    d.stepEndTime += qint64(stepTime);
    // While stepping the button offers Play, not Pause.
    states->setPlayButtonState(0);
    p->eventQueueHandler()->startTimerEvent();
    p->updateGui();
}

void SAnimationTBEventHandler::stop()
{
    if (recorded("stop"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        stopOn(scenario->eventProcessor());
}

// A live run is asked to finish and its event timer is left running, so that what the simulator
// still sends can be drained. A recorded file has no simulator to wait for and ends at once, with
// the timer stopped and the queue emptied.
void SAnimationTBEventHandler::stopOn(SEventProcessor *p)
{
    SGuiStates *states = p->guiStates();
    // A paused or stepping run may have its timer stopped, and the queue must move again for the
    // end of the run to come through.
    if (p->animationState() == 1 || p->stepState() == 1)
        p->eventQueueHandler()->startTimerEvent();
    const bool live = p->playbackMode() == 0;
    if (live) {
        p->setAnimationState(3);
        p->setStepState(2);
        p->setRunMode(5);
        p->updateGui();
        // Started before the end is requested. A processor that was launched without controls gets
        // no abort timer.
        if (SGuiControls *controls = p->guiControls())
            controls->startAbortTimer(p->scenario());
        send(p, SEventReceiver::EndOfRun, QStringLiteral("sendFinalizationCommand"));
    } else {
        send(p, SEventReceiver::EndOfRun, QString());
    }
    // All run actions go off first. The enabling further down must stay after this line, or it
    // would be undone.
    states->setRunActionsEnabled(false);
    states->setToggleTimerEnabled(false);
    states->setToggleTimerChecked(false);
    states->setTimerToggled(false);
    states->setPlayButtonState(0);
    quietViews(p);
    if (!live) {
        states->setPlayEnabled(true);
        states->setLiveTraceEnabled(true);
        p->setRunMode(6);
        p->eventQueueHandler()->stopTimerEvent();
        p->eventQueueHandler()->flushEventQueue();
    } else {
        states->setPlayEnabled(false);
    }
    p->updateGui();
}

void SAnimationTBEventHandler::speedSliderMoved(int position)
{
    if (recorded("speedSliderMoved", position))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        speedSliderMovedOn(scenario->eventProcessor(), position);
}

// The speed value falls as the slider rises: position 0 gives 40, position 5 gives 30, and
// positions from 19 up are held at 2.
void SAnimationTBEventHandler::speedSliderMovedOn(SEventProcessor *p, int position)
{
    // The drain keeps its interval: the slider's own formula gives 0 ms at
    // every position.
    const int speed = qMax(2, 2 * (20 - position));
    p->guiStates()->setSpeedSliderPosition(position);
    p->linkState()->setAnimationSpeed(speed);
    // The reader takes larger batches as the slider rises, 50 at position 5, but is told so only
    // in run mode 2.
    if (p->runMode() == 2)
        if (SRecordedFileReader *reader = recordedReaderOf(p))
            reader->setBatchSize(10 * position);
    // The simulator is told only while a live run is moving. The ratio is read after the new speed
    // has been stored, so it belongs to this position.
    if (p->animationState() == 0 && p->playbackMode() == 0)
        send(p, SEventReceiver::AnimationFilterFrequency,
             SEventReceiver::animationFilterFrequencyText(p->linkState()->animationSpeedRatio()));
}

void SAnimationTBEventHandler::simulationProgressSliderMoved(int position)
{
    if (recorded("simulationProgressSliderMoved", position))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        simulationProgressSliderMovedOn(scenario->eventProcessor(), position);
}

// The position is stored in every mode, but the tracer hears of it only for a recorded file.
void SAnimationTBEventHandler::simulationProgressSliderMovedOn(SEventProcessor *p, int position)
{
    p->guiStates()->setProgressPosition(position);
    if (p->playbackMode() != 0)
        p->eventReceiver()->slotCommandForTracer(SEventReceiver::TracerProgress, QString::number(position));
}

void SAnimationTBEventHandler::rewind()
{
    if (recorded("rewind"))
        return;
    // Restoring the scenario's state history comes with recorded playback.
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain()) {
        SEventProcessor *p = scenario->eventProcessor();
        // One step back from the stored position, by the same path as dragging the slider; forward
        // does the same with one step ahead.
        simulationProgressSliderMovedOn(p, p->guiStates()->progressPosition() - 1);
    }
}

void SAnimationTBEventHandler::forward()
{
    if (recorded("forward"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain()) {
        SEventProcessor *p = scenario->eventProcessor();
        simulationProgressSliderMovedOn(p, p->guiStates()->progressPosition() + 1);
    }
}

void SAnimationTBEventHandler::rewindStart()
{
    if (recorded("rewindStart"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        rewindStartOn(scenario->eventProcessor());
}

// For a recorded file this goes back to its beginning and stays in playback. For a live run it
// drops the queued events and ends in returnToDesign.
void SAnimationTBEventHandler::rewindStartOn(SEventProcessor *p)
{
    SDrainState &d = p->eventQueueHandler()->drainState();
    d.stepTickCount = 0;
    // A batch of the old position must not slip in after the flush.
    SRecordedFileReader *reader = p->playbackMode() != 0 ? recordedReaderOf(p) : nullptr;
    if (reader)
        reader->abandonBatch();
    p->eventQueueHandler()->flushEventQueue();
    p->setCurrentSimulationTimeString(QStringLiteral("0"));
    d.stepEndTime = 0;
    if (p->playbackMode() != 0) {
        // The recorded file starts again with a fresh decoder, and its
        // real-time clock from zero.
        p->eventGenerator()->clearRateLimits();
        p->setCurrentSimulationTime(0);
        p->resetRunClock();
        p->guiStates()->setRunTimeFrozen(false);
        p->guiStates()->setFinalRunTime(0);
        // Comes after the flush and the resetting of the clocks and rate limits, so that nothing
        // read from the start of the file is thrown away or measured against the old position.
        if (reader)
            reader->rewind();
        // This branch returns without reaching updateGui in returnToDesign, so the time display is
        // refreshed directly.
        S3DGui::refreshTimeDisplay(p->scenario());
        return;
    }
    returnToDesign(p);
}

void SAnimationTBEventHandler::forwardEnd()
{
    if (recorded("forwardEnd"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        forwardEndOn(scenario->eventProcessor());
}

void SAnimationTBEventHandler::forwardEndOn(SEventProcessor *p)
{
    SDrainState &d = p->eventQueueHandler()->drainState();
    d.stepTickCount = 0;
    SRecordedFileReader *reader = recordedReaderOf(p);
    if (reader)
        reader->abandonBatch();
    p->eventQueueHandler()->flushEventQueue();
    // The end lies one step before the total time, so the next step reaches it: with a total of
    // 1000 and a step of 100 it is set to 900.
    d.stepEndTime = qint64(p->linkState()->totalSimulationTime()) - d.stepTime;
    if (reader) {
        // Skipping reads through the rest of the file.
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        reader->skipToEnd();
        // Override cursors are stacked, so the one set above must be taken off again or the busy
        // cursor would stay.
        QGuiApplication::restoreOverrideCursor();
    }
}

void SAnimationTBEventHandler::toggleTimer()
{
    if (recorded("toggleTimer"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        toggleTimerOn(scenario->eventProcessor());
}

void SAnimationTBEventHandler::toggleTimerOn(SEventProcessor *p)
{
    SGuiStates *states = p->guiStates();
    states->setTimerToggled(!states->isTimerToggled());
    p->updateGui();
}

void SAnimationTBEventHandler::recordTraceFile()
{
    if (recorded("recordTraceFile"))
        return;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    // With one-shot on, unsaved changes must be saved or the recording is given up; running
    // without them is not offered.
    if (!checkScenarioSavedBeforeRun(scenario, true, QString(), false))
        return;
    SSDRecordAnimationTraceDialog dialog(BUFMainWindow::existingInstance());
    SModalRunner::exec(&dialog);
}

// The common ending of switchToDesignerOn and of rewindStartOn for a live run. The window is
// updated last, so that it shows the mode, clock and restored design set above.
void SAnimationTBEventHandler::returnToDesign(SEventProcessor *p)
{
    p->setRunMode(1);
    p->resetRunClock();
    p->guiStates()->setRunTimeFrozen(false);
    p->guiStates()->setStepEnabled(true);
    if (S3DVisualizerScenario *scenario = p->scenario())
        scenario->restoreDesignState();
    p->updateGui();
}

void SAnimationTBEventHandler::switchToDesigner()
{
    if (recorded("switchToDesigner"))
        return;
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        switchToDesignerOn(scenario->eventProcessor());
}

// Leaves a live run at once; in playback it does nothing. Unlike stopOn it asks the simulator for
// no finalization and starts no abort timer, so the event timer is stopped and the queue emptied
// straight away.
void SAnimationTBEventHandler::switchToDesignerOn(SEventProcessor *p)
{
    if (p->playbackMode() != 0)
        return;
    SGuiStates *states = p->guiStates();
    send(p, SEventReceiver::EndOfRun, QStringLiteral("donotSendFinalizationCommand"));
    // As in stopOn, the run actions go off before play and live trace are enabled.
    states->setRunActionsEnabled(false);
    states->setAnalyzeStatFileEnabled(false);
    states->setToggleTimerEnabled(false);
    states->setToggleTimerChecked(false);
    states->setTimerToggled(false);
    states->setLiveTraceEnabled(true);
    states->setPlayEnabled(true);
    p->eventQueueHandler()->stopTimerEvent();
    p->eventQueueHandler()->flushEventQueue();
    states->setPlayButtonState(0);
    // Transient objects are removed before returnToDesign restores the design and repaints the
    // window's state.
    quietViews(p);
    returnToDesign(p);
}

void SAnimationTBEventHandler::quietViews(SEventProcessor *p)
{
    // Nothing is animated any more: no periodic repaint, no moving clock.
    if (S3DVisualizerScenario *scenario = p->scenario()) {
        scenario->setAutoRefreshAll(false);
        scenario->removeTransientObjects();
    }
}
