// The view tools of the canvas: selection, pan, rotate, zoom, area zoom, free
// camera and the lens, armed from the view toolbar or from a view's keys;
// and the toolbar's button that pauses the views' periodic refresh.

#include "Visualizer/App/SVisualizerApp.h"

#include "Framework/BUFGUILayout.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Wizards/SSDToolSetWidget.h"

#include <QAction>
#include <QCoreApplication>

#include <functional>

namespace {
struct ToolRule
{
    const char *action;
    QString toolText;
    void (SGuiStates::*flag)(bool);
    const char *hint;
    // Runs before the tool flags are reset, with the flag set, and after the
    // tool is armed; any may be empty.
    std::function<void(SSplitViewWidget *, SGuiStates *)> before;
    std::function<void(SSplitViewWidget *, SGuiStates *)> withFlag;
    std::function<void(SSplitViewWidget *, SGuiStates *)> after;
    // The lens follows the pointer without a press, so the split view keeps
    // tracking the mouse for it.
    bool keepsMouseTracking = false;
};

SSplitViewWidget *currentSplit(SVisualizerApp *app)
{
    S3DGui *gui = app->gui();
    return gui ? gui->currentSplitView() : nullptr;
}

// The camera turns and zooms about the point under the view centre, unless
// a tracked node holds the picture.
void centreOnViewCentre(SSplitViewWidget *split, SGuiStates *states)
{
    if (split && states->trackedNode() == -1)
        split->lookAtViewCentre();
}

// Free camera and lens move the eye like a walker: the look-at point comes
// to one unit in front of the eye.
void alignFirstPerson(SSplitViewWidget *split, SGuiStates *)
{
    if (auto *perspective = split ? qobject_cast<S3DView *>(split->mainView()) : nullptr)
        perspective->prepareFreeCamera();
}

void armTool(SVisualizerApp *app, const ToolRule &rule)
{
    S3DVisualizerScenario *scenario = app->currentScenario();
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
        return;
    }
    SGuiStates *states = scenario->guiStates();
    SSplitViewWidget *split = currentSplit(app);
    // A view tool disarms any palette item: the canvas no longer places.
    if (S3DGui *gui = app->gui())
        if (SSDToolSetWidget *palette = gui->toolSetWidget())
            palette->setToolsChecked(false);
    states->setPlacingComponent(false);
    if (rule.before)
        rule.before(split, states);
    states->clearToolModes();
    (states->*rule.flag)(true);
    if (rule.withFlag)
        rule.withFlag(split, states);
    if (BUFGUILayout *layout = app->guiLayout()) {
        if (QAction *action = layout->action(QLatin1String(rule.action)))
            action->setChecked(true);
    }
    emit SViewTBEventHandler::instance()->signalCheckForCursor();
    if (split && !rule.keepsMouseTracking)
        split->setMouseTracking(false);
    if (S3DGui *gui = app->gui())
        gui->showStatusMessage(QCoreApplication::translate("SViewTBEventHandler", rule.hint));
    if (rule.after)
        rule.after(split, states);
    if (split)
        split->updateViews();
    states->setCurrentTool(rule.toolText);
}
} // namespace

void SVisualizerApp::slotSelection()
{
    armTool(this, {"V3D.TB.selection", QStringLiteral("Select"), &SGuiStates::setSelectionMode,
                   "Select a node by clicking on it inside the 3D View", {},
                   // The cursor chosen below follows the selection tool at once.
                   [](SSplitViewWidget *, SGuiStates *states) { states->setCurrentTool(QStringLiteral("Select")); },
                   {}});
}

void SVisualizerApp::slotPan()
{
    armTool(this, {"V3D.TB.pan", QStringLiteral("Pan"), &SGuiStates::setPanMode,
                   "Pan your View by moving the mouse while keeping the left mouse button pressed",
                   [](SSplitViewWidget *split, SGuiStates *) {
                       if (split)
                           split->updatePanStep();
                   },
                   {}, {}});
}

void SVisualizerApp::slotRotate()
{
    armTool(this, {"V3D.TB.rotate", QStringLiteral("Rotate"), &SGuiStates::setRotateMode,
                   "Rotate your View by moving the mouse while keeping the left mouse button pressed",
                   centreOnViewCentre, {}, {}});
}

void SVisualizerApp::slotZoom()
{
    armTool(this, {"V3D.TB.zoom", QStringLiteral("Zoom"), &SGuiStates::setZoomMode,
                   "Zoom your View by moving the mouse up and down while keeping the left mouse button pressed",
                   centreOnViewCentre, {}, {}});
}

void SVisualizerApp::slotAreaSelectionZoom()
{
    armTool(this, {"V3D.TB.areaZoom", QStringLiteral("Area Zoom"), &SGuiStates::setAreaZoomMode,
                   "For zooming select area by clicking and dragging the mouse inside the 2D View", {}, {}, {}});
}

void SVisualizerApp::slotFreeCamera()
{
    armTool(this, {"V3D.TB.freeCamera", QStringLiteral("FreeCamera"), &SGuiStates::setFirstPersonMode,
                   "Free Camera is selected, now your camera will behave like a Game Camera", {}, {},
                   alignFirstPerson});
}

void SVisualizerApp::slotLensView()
{
    ToolRule rule{"V3D.TB.magnify",
                  QStringLiteral("LensView"),
                  &SGuiStates::setFirstPersonMode,
                  "Binocular enabled",
                  {},
                  [](SSplitViewWidget *split, SGuiStates *states) {
                      alignFirstPerson(split, states);
                      states->setLensView(true);
                  },
                  {}};
    rule.keepsMouseTracking = true;
    armTool(this, rule);
}

void SVisualizerApp::slotToggleTimer()
{
    S3DVisualizerScenario *scenario = currentScenario();
    // A scenario without its event pipeline has no refresh to pause.
    if (scenario && !scenario->eventProcessor())
        return;
    SAnimationTBEventHandler::instance()->toggleTimer();
}

void SVisualizerApp::slotLiveTraceExecuted()
{
    // Stamped before the run starts, so whatever the run's first records
    // make already carries this run's stamp.
    stampNewRun();
    SAnimationTBEventHandler::instance()->startLiveRun();
}

void SVisualizerApp::slotPlayNonStepMode()
{
    SAnimationTBEventHandler::instance()->playNonStepMode();
}

void SVisualizerApp::slotPlayStepMode()
{
    SAnimationTBEventHandler::instance()->playStepMode();
}

void SVisualizerApp::slotStop()
{
    SAnimationTBEventHandler::instance()->stop();
}

void SVisualizerApp::slotRewindStart()
{
    SAnimationTBEventHandler::instance()->rewindStart();
}

void SVisualizerApp::slotRewind()
{
    SAnimationTBEventHandler::instance()->rewind();
}

void SVisualizerApp::slotForward()
{
    SAnimationTBEventHandler::instance()->forward();
}

void SVisualizerApp::slotForwardEnd()
{
    SAnimationTBEventHandler::instance()->forwardEnd();
}

void SVisualizerApp::slotSwitchToDesigner()
{
    SAnimationTBEventHandler::instance()->switchToDesigner();
}
