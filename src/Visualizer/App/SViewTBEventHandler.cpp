#include "Visualizer/App/SViewTBEventHandler.h"

#include "Framework/BUFGUILayout.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SBaseView.h"
#include "Manager/SMessageBox.h"
#include "Wizards/SSDToolSetWidget.h"

#include <QAction>
#include <QWidget>

namespace {
struct ToolContext
{
    S3DVisualizerScenario *scenario;
    SGuiStates *states;
    SSplitViewWidget *split;
};

using ToolStep = void (*)(const ToolContext &);

// One view tool: what it switches on, which action shows it, what the
// status bar says, its name in the GUI states, how the view or camera gets
// ready for it, and the slot a repeat invokes.
struct ToolRule
{
    const char *command;
    void (SGuiStates::*flag)(bool);
    const char *action;
    const char *hint;
    const char *toolName;
    // Runs before the tool flags are reset, right after the flag is set,
    // and after the hint; any may be null.
    ToolStep before;
    ToolStep withFlag;
    ToolStep after;
    // The lens and the lasso follow the pointer without a press.
    bool keepsMouseTracking;
};

S3DScene *currentScene(const ToolContext &c)
{
    SHierarchy *hierarchy = c.scenario->currentHierarchy().data();
    return hierarchy ? hierarchy->scene() : nullptr;
}

// The pan moves along the camera's right vector, which the placement setters
// leave stale; and its step per pixel depends on how far the view looks.
void preparePanning(const ToolContext &c)
{
    if (S3DScene *scene = currentScene(c))
        scene->camera().updateVectors();
    if (c.split)
        c.split->preparePan();
}

// The camera turns and zooms about the point under the view centre, unless
// a tracked node holds the picture.
void centreUnlessTracking(const ToolContext &c)
{
    if (c.split && c.states->trackedNode() == -1)
        c.split->centreRotation();
}

// Free camera and lens move the eye like a walker.
void alignFirstPerson(const ToolContext &c)
{
    if (auto *perspective = c.split ? qobject_cast<S3DView *>(c.split->mainView()) : nullptr)
        perspective->alignFirstPersonCamera();
}

// The cursor check that follows already treats the canvas as selecting.
void selectingAtOnce(const ToolContext &c)
{
    c.states->setCurrentTool(QStringLiteral("Select"));
}

void lensOn(const ToolContext &c)
{
    alignFirstPerson(c);
    c.states->setLensView(true);
}

enum Tool { Pan, Rotate, Zoom, Selection, LensView, AreaZoom, FreeCamera, Lasso };

const ToolRule kTools[] = {
    {"panButtonClicked", &SGuiStates::setPanMode, "V3D.TB.pan",
     QT_TRANSLATE_NOOP("SViewTBEventHandler",
                       "Pan your View by moving the mouse while keeping the left mouse button pressed"),
     "Pan", preparePanning, nullptr, nullptr, false},
    {"rotateButtonClicked", &SGuiStates::setRotateMode, "V3D.TB.rotate",
     QT_TRANSLATE_NOOP("SViewTBEventHandler",
                       "Rotate your View by moving the mouse while keeping the left mouse button pressed"),
     "Rotate", centreUnlessTracking, nullptr, nullptr, false},
    {"zoomButtonClicked", &SGuiStates::setZoomMode, "V3D.TB.zoom",
     QT_TRANSLATE_NOOP("SViewTBEventHandler",
                       "Zoom your View by moving the mouse up and down while keeping the left mouse button pressed"),
     "Zoom", centreUnlessTracking, nullptr, nullptr, false},
    {"selectionButtonClicked", &SGuiStates::setSelectionMode, "V3D.TB.selection",
     QT_TRANSLATE_NOOP("SViewTBEventHandler", "Select a node by clicking on it inside the 3D View"), "Selection",
     nullptr, selectingAtOnce, nullptr, false},
    {"lensViewButtonClicked", &SGuiStates::setFirstPersonMode, "V3D.TB.magnify",
     QT_TRANSLATE_NOOP("SViewTBEventHandler", "Binocular enabled"), "LensView", nullptr, lensOn, nullptr, true},
    {"areaZoomButtonClicked", &SGuiStates::setAreaZoomMode, "V3D.TB.areaZoom",
     QT_TRANSLATE_NOOP("SViewTBEventHandler",
                       "For zooming select area by clicking and dragging the mouse inside the 2D View"),
     "AreaZoom", nullptr, nullptr, nullptr, false},
    {"freeCameraButtonClicked", &SGuiStates::setFirstPersonMode, "V3D.TB.freeCamera",
     QT_TRANSLATE_NOOP("SViewTBEventHandler",
                       "Free Camera is selected, now your camera will behave like a Game Camera"),
     "FreeCamera", nullptr, nullptr, alignFirstPerson, false},
    {"lassoSelectionClicked", &SGuiStates::setLassoMode, "V3D.TB.lassoSelection",
     QT_TRANSLATE_NOOP("SViewTBEventHandler", "Select components by creating a selection area inside the 2D View"),
     "Lasso", nullptr, nullptr, nullptr, true},
};

S3DVisualizerScenario *currentScenario(SVisualizerApp *app)
{
    return app ? app->currentScenario() : nullptr;
}

void complainNoScenario()
{
    SMessageBox::critical(nullptr, QStringLiteral("Kelio"), SViewTBEventHandler::tr("Scenario file not specified."),
                          QMessageBox::Ok);
}

// Arms a view tool on the current scenario; false, after telling the user,
// when there is none.
bool armTool(SViewTBEventHandler *handler, const ToolRule &rule)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = currentScenario(app);
    if (!scenario) {
        complainNoScenario();
        return false;
    }
    SGuiStates *states = scenario->guiStates();
    S3DGui *gui = app->gui();
    const ToolContext context{scenario, states, gui ? gui->currentSplitView() : nullptr};

    // A view tool disarms any palette item: the canvas no longer places.
    if (SSDToolSetWidget *palette = gui ? gui->toolSetWidget() : nullptr)
        palette->setToolsChecked(false);
    states->setPlacingComponent(false);
    if (rule.before)
        rule.before(context);
    states->clearToolModes();
    (states->*rule.flag)(true);
    if (rule.withFlag)
        rule.withFlag(context);
    if (BUFGUILayout *layout = app->guiLayout())
        if (QAction *action = layout->action(QLatin1String(rule.action)))
            action->setChecked(true);
    emit handler->signalCheckForCursor();
    if (context.split && !rule.keepsMouseTracking)
        context.split->setMouseTracking(false);
    if (gui)
        gui->showStatusMessage(SViewTBEventHandler::tr(rule.hint));
    if (rule.after)
        rule.after(context);
    if (context.split)
        context.split->updateViews();
    states->setCurrentTool(QLatin1String(rule.toolName));
    if (gui)
        gui->setLastViewCommand(QLatin1String(rule.command), QStringList());
    return true;
}
} // namespace

SViewTBEventHandler *SViewTBEventHandler::instance()
{
    static SViewTBEventHandler *const handler = new SViewTBEventHandler;
    return handler;
}

void SViewTBEventHandler::panButtonClicked()
{
    armTool(this, kTools[Pan]);
}

void SViewTBEventHandler::rotateButtonClicked()
{
    armTool(this, kTools[Rotate]);
}

void SViewTBEventHandler::zoomButtonClicked()
{
    armTool(this, kTools[Zoom]);
}

void SViewTBEventHandler::zoomInButtonClicked()
{
    // Without a scenario there is nothing to zoom; the box said so once.
    if (armTool(this, kTools[Zoom]))
        emit signalZoomIn();
}

void SViewTBEventHandler::zoomOutButtonClicked()
{
    if (armTool(this, kTools[Zoom]))
        emit signalZoomOut();
}

void SViewTBEventHandler::selectionButtonClicked()
{
    armTool(this, kTools[Selection]);
}

void SViewTBEventHandler::lensViewButtonClicked()
{
    armTool(this, kTools[LensView]);
}

void SViewTBEventHandler::areaZoomButtonClicked()
{
    armTool(this, kTools[AreaZoom]);
}

void SViewTBEventHandler::freeCameraButtonClicked()
{
    armTool(this, kTools[FreeCamera]);
}

void SViewTBEventHandler::lassoSelectionClicked()
{
    armTool(this, kTools[Lasso]);
}

void SViewTBEventHandler::slotMoveToolBars()
{
}

void SViewTBEventHandler::slotComponentToolsetButtonClicked(const QString &categoryType, const QString &propertyType,
                                                            const QString &userModel)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = currentScenario(app);
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    // An armed palette item replaces whichever view tool was active.
    states->clearViewToolModes();
    states->setCurrentTool(categoryType);
    states->setCurrentToolsetItem(propertyType);
    states->setCurrentToolsetItemDetail(userModel);
    states->setPlacingComponent(true);
    // A new or reloaded scenario arms the same item again.
    if (S3DGui *gui = app->gui())
        gui->setLastViewCommand(QStringLiteral("slotComponentToolsetButtonClicked"),
                                QStringList{categoryType, propertyType, userModel});
    emit signalCheckForCursor();
}

void SViewTBEventHandler::resetView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = currentScenario(app);
    if (!scenario) {
        complainNoScenario();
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
    S3DVisualizerScenario *scenario = currentScenario(app);
    if (!scenario) {
        complainNoScenario();
        return;
    }
    SGuiStates *states = scenario->guiStates();
    S3DGui *gui = app->gui();
    SSplitViewWidget *split = gui ? gui->currentSplitView() : nullptr;
    SHierarchy *hierarchy = scenario->currentHierarchy().data();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    states->setPlanarViewShown(!states->isPlanarViewShown());

    if (!states->isPlanarViewShown()) {
        if (gui) {
            if (QWidget *frame = gui->planarViewFrame())
                frame->hide();
            gui->closePlanarView();
        }
        // Back where the scene started, not where the map found the camera:
        // the top-down view replaced that placement.
        if (scene)
            scene->camera().restoreInitial();
        if (split)
            split->updateViews();
        return;
    }

    // The frame is made on first use, over the split view's main view.
    if (gui)
        gui->makePlanarViewFrame();
    positionPlanarView();
    if (scene) {
        SCamera &camera = scene->camera();
        const SVector3 l = camera.lookAt();
        camera.set(SVector3(l.x, l.y - 2.0, 400.0), SVector3(l.x, l.y, 0.0), SVector3(0.0, 0.0, 1.0));
    }
    if (split)
        split->updateViews();
    if (QWidget *frame = gui ? gui->planarViewFrame() : nullptr) {
        frame->show();
        frame->raise();
    }
}

void SViewTBEventHandler::positionPlanarView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = currentScenario(app);
    S3DGui *gui = app ? app->gui() : nullptr;
    SSplitViewWidget *split = gui ? gui->currentSplitView() : nullptr;
    if (!scenario || !split || !scenario->guiStates()->isPlanarViewShown())
        return;
    QWidget *frame = gui->planarViewFrame();
    if (!frame)
        return;
    const QList<int> sizes = split->sizes();
    const int first = sizes.isEmpty() ? split->height() : sizes.first();
    frame->move(split->width() - 280, first - 260);
}
