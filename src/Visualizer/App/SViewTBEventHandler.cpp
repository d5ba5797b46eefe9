#include "Visualizer/App/SViewTBEventHandler.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SBaseView.h"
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

void SViewTBEventHandler::planarViewClicked()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    SGuiStates *states = scenario->guiStates();
    S3DGui *gui = app->gui();
    states->setPlanarViewShown(!states->isPlanarViewShown());
    if (!states->isPlanarViewShown()) {
        if (gui && gui->planarViewFrame())
            gui->planarViewFrame()->hide();
        return;
    }
    positionPlanarView();
    SHierarchy *hierarchy = scenario->currentHierarchy().data();
    if (S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr) {
        SCamera &camera = scene->camera();
        const SVector3 l = camera.lookAt();
        camera.set(SVector3(l.x, l.y - 2.0, 400.0), SVector3(l.x, l.y, 0.0), SVector3(0.0, 0.0, 1.0));
    }
    SSplitViewWidget *split = gui ? gui->currentSplitView() : nullptr;
    if (split)
        split->update();
    if (SBaseView *main = split ? split->mainView() : nullptr)
        main->update();
    if (QWidget *frame = gui ? gui->makePlanarViewFrame() : nullptr) {
        positionPlanarView();
        frame->show();
        frame->raise();
    }
}

void SViewTBEventHandler::positionPlanarView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    S3DGui *gui = app ? app->gui() : nullptr;
    SSplitViewWidget *split = gui ? gui->currentSplitView() : nullptr;
    if (!scenario || !split)
        return;
    const int x = split->width() - 280;
    const QList<int> sizes = split->sizes();
    const int first = sizes.isEmpty() ? split->height() : sizes.first();
    if (scenario->guiStates()->isPlanarViewShown() && gui->planarViewFrame())
        gui->planarViewFrame()->move(x, first - 260);
}
