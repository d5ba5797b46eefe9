/*
 * Turns run, pause, step, stop and slider actions into state changes on an SEventProcessor and
 * commands to the simulator or the tracer. Where a method has a twin ending in On, it finds the
 * current scenario, or tells the user there is none, and the twin does the work on the processor.
 * A live run goes through the save check, node sync and GUI wiring before the launch. Run mode,
 * animation state, step state and playback mode decide together what an action does.
 */
#include "Visualizer/SAnimationTBEventHandler.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/S3DGui.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractComponent.h"
#include "Visualizer/SConfigGlobal.h"
#include "Visualizer/SEventGenerator.h"
#include "Visualizer/SEventLinkState.h"
#include "Visualizer/SGuiStates.h"
#include "Visualizer/SEventProcessor.h"
#include "Visualizer/SEventQueueHandler.h"
#include "Visualizer/SEventReceiver.h"
#include "Visualizer/SGuiControls.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SSocketHandler.h"
#include "Visualizer/SVisualizerApp.h"

#include <QFileInfo>

namespace {

SAnimationTBEventHandler *s_instance = nullptr;

QString productTitle()
{
    return QStringLiteral("Kelio");
}

SLaunchRequest requestFor(S3DVisualizerScenario *scenario)
{
    SLaunchRequest request;
    request.processor = scenario->eventProcessor();
    request.scenarioFile = scenario->fileName();
    request.experimentName = scenario->configGlobal()->experimentName();
    request.emulation = request.processor->linkState()->isEmulation();
    return request;
}

} // namespace

SAnimationTBEventHandler *SAnimationTBEventHandler::instance()
{
    if (!s_instance)
        s_instance = new SAnimationTBEventHandler;
    return s_instance;
}

SAnimationTBEventHandler::SAnimationTBEventHandler() = default;

S3DVisualizerScenario *SAnimationTBEventHandler::currentScenarioOrComplain() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        SMessageBox::critical(nullptr, productTitle(), QStringLiteral("Scenario file not specified."),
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

// Returns true when the run or close may go on. The one-shot flag and noCancel choose the buttons,
// an unmodified or null scenario ends the matter without a dialog, and otherwise the user's answer
// decides.
bool SAnimationTBEventHandler::checkScenarioSavedBeforeRun(S3DVisualizerScenario *scenario, bool setOneShot,
                                                           const QString &question, bool noCancel)
{
    if (setOneShot)
        m_oneShot = true;
    QMessageBox::StandardButtons buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    if (noCancel)
        buttons = QMessageBox::Save | QMessageBox::Discard;
    // The one-shot form overrides noCancel and offers no Discard. It is used up here, before the
    // modified test, so it does not carry over to a later call even when no dialog appears.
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
    // A question mark anywhere in the text turns the warning into a Yes/No question, and the
    // buttons chosen above are then ignored.
    if (message.contains(QLatin1Char('?')))
        answer = SMessageBox::question(nullptr, productTitle(), message, QMessageBox::Yes | QMessageBox::No);
    else
        answer = SMessageBox::warning(nullptr, productTitle(), message, buttons);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard || answer == QMessageBox::No)
        return true;
    // Save: the scenario must be unmodified afterwards for the run to go on.
    return !scenario->isModified();
}

void SAnimationTBEventHandler::wireToGui(S3DVisualizerScenario *scenario)
{
    SEventProcessor *p = scenario->eventProcessor();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // A property on the processor marks it as wired, so a second run of the same scenario does not
    // connect the signals again and log each message twice.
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
    // The socket handler is shared between scenarios, so its log signal is connected once for the
    // program and not once per processor.
    static bool handlerWired = false;
    if (!handlerWired) {
        handlerWired = true;
        connect(SSocketHandler::instance(), &SSocketHandler::signalErrorLog, gui,
                [gui](const QString &text) { gui->writeToErrorLog(text, true); });
    }
    // The scenario's GUI state follows the run state.
    QPointer<S3DVisualizerScenario> guard(scenario);
    connect(p, &SEventProcessor::signalRunStateChanged, scenario, [guard, p]() {
        if (!guard)
            return;
        guard->guiStates()->setGuiMode(p->runMode());
        guard->guiStates()->setAnimationState(p->animationState());
    });
    connect(p, &SEventProcessor::signalScenarioModifiedCleared, scenario, [guard]() {
        if (guard)
            guard->setModified(false);
    });
}

void SAnimationTBEventHandler::startLiveRun()
{
    // The server comes first; if it can't start, the user is not bothered with save questions.
    if (!SSocketHandler::instance()->startServer(false))
        return;
    S3DVisualizerScenario *scenario = currentScenarioOrComplain();
    if (!scenario)
        return;
    // Restricts the save check to Save or Cancel: the request carries the file name, so edits that
    // exist only in memory would not be part of the run.
    m_oneShot = true;
    if (!checkScenarioSavedBeforeRun(scenario, false, QString(), false))
        return;
    // A scenario that is unmodified but has no file gets past the save check and is caught here.
    if (scenario->fileName().isEmpty()) {
        SMessageBox::critical(nullptr, productTitle(), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
        return;
    }
    QList<quint32> ids;
    for (SNode3D *node : scenario->nodes())
        ids.append(quint32(node->id()));
    // Done before the launch, because the packet filters refuse events of nodes the link state
    // does not know.
    scenario->eventProcessor()->linkState()->syncNodes(ids);
    SEventProcessor *p = scenario->eventProcessor();
    p->setGuiControls(scenario->guiControls());
    scenario->guiControls()->setProcessor(p);
    wireToGui(scenario);
    startLiveRunOn(requestFor(scenario));
}

bool SAnimationTBEventHandler::startLiveRunOn(const SLaunchRequest &request)
{
    SEventProcessor *p = request.processor;
    if (!p)
        return false;
    if (!SSocketHandler::instance()->startServer(false))
        return false;
    p->linkState()->setBatchRunning(false);
    p->setPlaybackMode(0);
    p->setStepState(2);
    p->setRunFinished(false);
    // Emptied before the timer starts, so nothing left from an earlier run is drained into this
    // one.
    p->eventQueueHandler()->flushEventQueue();
    p->eventQueueHandler()->startTimerEvent();
    const bool launched = SSocketHandler::instance()->launchSimulation(request);
    p->updateGui();
    return launched;
}

void SAnimationTBEventHandler::playNonStepMode()
{
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        playNonStepModeOn(scenario->eventProcessor());
}

void SAnimationTBEventHandler::playNonStepModeOn(SEventProcessor *p)
{
    SEventQueueHandler *queue = p->eventQueueHandler();
    const int animation = p->animationState();
    // Animation state 2 or 3, or a step in progress, means there is no pause to toggle: step mode
    // ends and the run goes on continuously. A live run is sent Proceed for that, while playback
    // needs run mode 2.
    if (animation == 2 || animation == 3 || p->stepState() == 1) {
        p->setStepState(0);
        if (p->playbackMode() == 0) {
            send(p, SEventReceiver::Proceed, QStringLiteral("0"));
            queue->startTimerEvent();
        } else {
            if (p->runMode() != 2)
                p->setRunMode(2);
            queue->startTimerEvent();
        }
        p->setAnimationState(0);
        p->updateGui();
        return;
    }
    // From here the call toggles pause. With animation 0 and step 0 it sets step 3 and animation
    // 1, sends Pause and stops the timer; the next call finds 3 and 1, sets both back to 0, sends
    // Resume and starts the timer.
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
        queue->startTimerEvent();
    } else {
        p->setAnimationState(1);
        send(p, SEventReceiver::Pause, QString());
        queue->stopTimerEvent();
    }
    p->updateGui();
}

void SAnimationTBEventHandler::playStepMode()
{
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        playStepModeOn(scenario->eventProcessor(), 1000000000ull);
}

void SAnimationTBEventHandler::playStepModeOn(SEventProcessor *p, quint64 stepTime)
{
    SDrainState &d = p->eventQueueHandler()->drainState();
    if (p->playbackMode() != 0 && p->runMode() != 2) {
        p->setRunMode(2);
        p->eventQueueHandler()->startTimerEvent();
    }
    // A first step takes the current time as its base; a repeated one only moves the end. At time
    // 5000000000 with a step of 1000000000 the end is 6000000000, and a second press while
    // stepState is still 1 makes it 7000000000.
    if (d.stepState != 1) {
        // A pause is lifted first, which leaves animation state 0, so the base below is the
        // current time.
        if (p->animationState() == 1)
            playNonStepModeOn(p);
        d.stepEndTime = p->animationState() == 2 ? 0 : qint64(p->currentSimulationTime());
        send(p, SEventReceiver::Proceed, QStringLiteral("0"));
    }
    d.stepState = 1;
    d.stepTickCount = 0;
    d.stepEndTime += qint64(stepTime);
    p->eventQueueHandler()->startTimerEvent();
    p->updateGui();
}

void SAnimationTBEventHandler::stop()
{
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        stopOn(scenario->eventProcessor());
}

void SAnimationTBEventHandler::stopOn(SEventProcessor *p)
{
    // Pausing stopped the drain timer, so it is started again to let events still in the queue
    // through.
    if (p->animationState() == 1 || p->stepState() == 1)
        p->eventQueueHandler()->startTimerEvent();
    // A live run keeps its timer, because the simulator still has to finish, and the abort timer
    // is started if there are controls. Playback ends at once: the timer stops and the queue is
    // emptied.
    if (p->playbackMode() == 0) {
        p->setAnimationState(3);
        p->setStepState(2);
        p->setRunMode(5);
        if (SGuiControls *controls = p->guiControls())
            controls->startAbortTimer(p->scenario());
        send(p, SEventReceiver::EndOfRun, QStringLiteral("sendFinalizationCommand"));
    } else {
        send(p, SEventReceiver::EndOfRun, QString());
        p->setRunMode(6);
        p->eventQueueHandler()->stopTimerEvent();
        p->eventQueueHandler()->flushEventQueue();
    }
    p->updateGui();
}

void SAnimationTBEventHandler::speedSliderMoved(int position)
{
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        speedSliderMovedOn(scenario->eventProcessor(), position);
}

// The speed falls as the position rises, with a floor of 2: position 0 gives 40, 15 gives 10, and
// 20 gives 2 instead of 0.
void SAnimationTBEventHandler::speedSliderMovedOn(SEventProcessor *p, int position)
{
    // The drain keeps its interval: the slider's own formula gives 0 ms at
    // every position.
    const int speed = qMax(2, 2 * (20 - position));
    p->linkState()->setAnimationSpeed(speed);
    // Only a live run in animation state 0 is told at once; otherwise the new speed just stays in
    // the link state.
    if (p->animationState() == 0 && p->playbackMode() == 0)
        send(p, SEventReceiver::AnimationFilterFrequency,
             SEventReceiver::animationFilterFrequencyText(p->linkState()->animationSpeedRatio()));
}

void SAnimationTBEventHandler::simulationProgressSliderMoved(int position)
{
    S3DVisualizerScenario *scenario = currentScenarioOrComplain();
    if (!scenario)
        return;
    SEventProcessor *p = scenario->eventProcessor();
    if (p->playbackMode() != 0)
        p->eventReceiver()->slotCommandForTracer(SEventReceiver::TracerProgress, QString::number(position));
}

void SAnimationTBEventHandler::switchToDesigner()
{
    if (S3DVisualizerScenario *scenario = currentScenarioOrComplain())
        switchToDesignerOn(scenario->eventProcessor());
}

void SAnimationTBEventHandler::switchToDesignerOn(SEventProcessor *p)
{
    if (p->playbackMode() != 0)
        return;
    // Leaves at once: unlike the live branch of stopOn it starts no abort timer, and it stops the
    // drain and empties the queue.
    send(p, SEventReceiver::EndOfRun, QStringLiteral("donotSendFinalizationCommand"));
    p->eventQueueHandler()->stopTimerEvent();
    p->eventQueueHandler()->flushEventQueue();
    p->setRunMode(1);
    p->updateGui();
}
