// The view tools of the canvas: selection, pan, zoom and area zoom, armed
// from the view toolbar or from a view's keys.

#include "Visualizer/SVisualizerApp.h"

#include "Framework/BUFGUILayout.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SGuiStates.h"
#include "Visualizer/SViewTBEventHandler.h"

#include <QAction>

void SVisualizerApp::armViewTool(const char *actionName, const QString &toolText,
                                 void (SGuiStates::*flag)(bool))
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
        return;
    }
    SGuiStates *states = scenario->guiStates();
    states->clearToolModes();
    (states->*flag)(true);
    // A view tool disarms any palette item: the canvas no longer places.
    states->setPlacingComponent(false);
    states->setCurrentTool(toolText);
    if (BUFGUILayout *layout = guiLayout()) {
        if (QAction *action = layout->action(QLatin1String(actionName)))
            action->setChecked(true);
    }
    emit SViewTBEventHandler::instance()->signalCheckForCursor();
}

void SVisualizerApp::slotSelection()
{
    armViewTool("V3D.TB.selection", QStringLiteral("Select"), &SGuiStates::setSelectionMode);
}

void SVisualizerApp::slotPan()
{
    armViewTool("V3D.TB.pan", QStringLiteral("Pan"), &SGuiStates::setPanMode);
}

void SVisualizerApp::slotZoom()
{
    armViewTool("V3D.TB.zoom", QStringLiteral("Zoom"), &SGuiStates::setZoomMode);
}

void SVisualizerApp::slotAreaSelectionZoom()
{
    armViewTool("V3D.TB.areaZoom", QStringLiteral("Area Zoom"), &SGuiStates::setAreaZoomMode);
}
