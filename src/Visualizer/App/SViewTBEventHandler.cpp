#include "Visualizer/App/SViewTBEventHandler.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Manager/SMessageBox.h"

#include <QWidget>

SViewTBEventHandler *SViewTBEventHandler::instance()
{
    static SViewTBEventHandler *const handler = new SViewTBEventHandler;
    return handler;
}

void SViewTBEventHandler::slotComponentToolsetButtonClicked(const QString &categoryType, const QString &propertyType,
                                                            const QString &userModel)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    // An armed palette item replaces whichever view tool was active.
    states->clearViewToolModes();
    states->setCurrentTool(categoryType);
    states->setCurrentToolsetItem(propertyType);
    states->setCurrentToolsetItemDetail(userModel);
    states->setPlacingComponent(true);
    emit signalCheckForCursor();
}

void SViewTBEventHandler::resetView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    SGuiStates *states = scenario->guiStates();
    S3DGui *gui = app->gui();
    // The planar view looks straight down; a reset view starts without it.
    if (states->isPlanarViewShown() && gui && gui->planarViewFrame()) {
        gui->planarViewFrame()->hide();
        gui->closePlanarView();
        states->setPlanarViewShown(false);
    }
    emit signalResetView();
}
