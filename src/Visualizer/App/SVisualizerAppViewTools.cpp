// The view tools of the canvas: selection, lasso, pan, rotate, zoom, area
// zoom, free camera and the lens, armed from the view toolbar or from a
// view's keys; and the toolbar's button that pauses the views' periodic
// refresh.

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

// The tools themselves live in the view toolbar handler, which the palette,
// the views and a repeated view command reach as well.
void SVisualizerApp::slotPan()
{
    SViewTBEventHandler::instance()->panButtonClicked();
}

void SVisualizerApp::slotRotate()
{
    SViewTBEventHandler::instance()->rotateButtonClicked();
}

void SVisualizerApp::slotZoom()
{
    SViewTBEventHandler::instance()->zoomButtonClicked();
}

void SVisualizerApp::slotZoomIn()
{
    SViewTBEventHandler::instance()->zoomInButtonClicked();
}

void SVisualizerApp::slotZoomOut()
{
    SViewTBEventHandler::instance()->zoomOutButtonClicked();
}

void SVisualizerApp::slotSelection()
{
    SViewTBEventHandler::instance()->selectionButtonClicked();
}

void SVisualizerApp::slotLensView()
{
    SViewTBEventHandler::instance()->lensViewButtonClicked();
}

void SVisualizerApp::slotFreeCamera()
{
    SViewTBEventHandler::instance()->freeCameraButtonClicked();
}

void SVisualizerApp::slotAreaSelectionZoom()
{
    SViewTBEventHandler::instance()->areaZoomButtonClicked();
}

void SVisualizerApp::slotLassoSelection()
{
    SViewTBEventHandler::instance()->lassoSelectionClicked();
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
