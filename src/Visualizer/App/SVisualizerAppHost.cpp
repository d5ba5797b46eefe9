// The mode's side of its host: what the scenarios, their elements and the
// loader ask of the window reaches it here. Every connection is direct, so a
// request is served before its caller goes on, from whichever thread asks.

#include "Visualizer/App/SVisualizerApp.h"

#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFGUILayout.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QProgressDialog>
#include <QSlider>

void SVisualizerApp::connectHost()
{
    SVisualizerHost *host = m_host;
    // The GUI object is made after the host and deleted before it; a request
    // met meanwhile finds no window to show it.
    connect(
        host, &SVisualizerHost::messageLogged, this,
        [this](const QString &message, bool isError) {
            if (m_gui)
                m_gui->writeToErrorLog(message, isError);
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::viewsUpdateRequested, this,
        [](SHierarchy *hierarchy) {
            if (auto *split = qobject_cast<SSplitViewWidget *>(hierarchy ? hierarchy->splitView() : nullptr))
                split->updateViews();
        },
        Qt::DirectConnection);
    connect(host, &SVisualizerHost::scenarioRemovalRequested, this, &SVisualizerApp::removeScenario,
            Qt::DirectConnection);
    connect(host, &SVisualizerHost::scenarioModifiedChanged, this, &SVisualizerApp::applyModified,
            Qt::DirectConnection);

    // The loader's progress and what it read for the emulation dialogs.
    connect(
        host, &SVisualizerHost::loadStepChanged, this,
        [this](const QString &title) {
            if (QProgressDialog *progress = m_gui ? m_gui->progressDialog() : nullptr)
                progress->setWindowTitle(title);
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::loadProgressChanged, this,
        [this](int percentage) {
            if (m_gui)
                setProgressValue(percentage);
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::emulationSettingsRead, this,
        [this](S3DVisualizerScenario *scenario, const NodeInput *store) {
            if (!m_gui)
                return;
            // The loader's store holds a name's later lines first.
            m_gui->advancedEmulationWidget()->readConfig(scenario, store, true);
            m_gui->virtualNodeMappingWidget()->readConfig(scenario, store, true);
        },
        Qt::DirectConnection);

    // The current scenario's display and run-control record.
    connect(host, &SVisualizerHost::runActionShown, this, &SVisualizerApp::applyRunAction, Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::playButtonShown, this,
        [this](const QString &iconName, const QString &toolTip) {
            QAction *play = m_gui ? m_gui->playAction() : nullptr;
            if (!play)
                return;
            if (!toolTip.isEmpty())
                play->setToolTip(toolTip);
            play->setIcon(QIcon(locateResourceFile(iconName)));
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::lensViewCaptureRequested, this,
        [this] {
            SSplitViewWidget *split = m_gui ? m_gui->currentSplitView() : nullptr;
            if (!split)
                return;
            split->drawLensView(true);
            if (QWidget *view = split->currentView())
                view->update();
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::runTimeIndicatorShown, this,
        [this](bool on) {
            if (SRightAnimationFilterWidget *filter = m_gui ? m_gui->animationFilterWidget() : nullptr)
                filter->slotSetRunTimeIndicatorEnabled(on);
        },
        Qt::DirectConnection);

    // ---- scenario-level reactions ----
    connect(
        host, &SVisualizerHost::coordinateWidgetsUpdateRequested, this,
        [this](S3DVisualizerScenario *scenario) {
            if (m_gui && scenario && scenario == currentScenario())
                m_gui->updateCoordinateFields(scenario);
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::viewResetRequested, this,
        [this] {
            // Without a current scenario there are no views to reset, and
            // an edit is no reason to tell the user so.
            if (currentScenario())
                SViewTBEventHandler::instance()->resetView();
        },
        Qt::DirectConnection);

    // ---- file state and alerts ----
    connect(
        host, &SVisualizerHost::tabTitleChanged, this,
        [this](S3DVisualizerScenario *scenario, const QString &title) {
            SCentralTabWidget *tabs = m_gui ? m_gui->centralTabWidget() : nullptr;
            const int index = indexOfScenario(scenario);
            if (!tabs || index < 0 || index >= tabs->count())
                return;
            tabs->setTabText(index, title);
            tabs->setTabToolTip(index, scenario->fileName());
            // A lone untitled scenario becomes closable once it has a name.
            tabs->updateCloseButton();
        },
        Qt::DirectConnection);
    connect(
        host, &SVisualizerHost::alertRowRequested, this,
        [this](SSimulationAlert *alert) {
            if (S3DSimulationAlertTable *table = m_gui ? m_gui->alertTable() : nullptr)
                table->addAlertRow(alert);
        },
        Qt::DirectConnection);
    // ---- run-time registries, run state and return to design ----
    connect(
        host, &SVisualizerHost::guiUpdateRequested, this,
        [this](S3DVisualizerScenario *scenario) {
            if (m_gui)
                m_gui->updateGuiForScenario(scenario);
        },
        Qt::DirectConnection);
}

void SVisualizerApp::applyRunAction(int action, bool enabled)
{
    if (!m_gui)
        return;
    QAction *target = nullptr;
    switch (action) {
    case SGuiStates::PlayAction: target = m_gui->playAction(); break;
    case SGuiStates::StepAction: target = m_gui->stepAction(); break;
    case SGuiStates::StopAction: target = m_gui->stopAction(); break;
    case SGuiStates::RewindToStartAction: target = m_gui->rewindToStartAction(); break;
    case SGuiStates::ForwardToEndAction: target = m_gui->forwardToEndAction(); break;
    case SGuiStates::RewindAction: target = m_gui->rewindAction(); break;
    case SGuiStates::ForwardAction: target = m_gui->forwardAction(); break;
    case SGuiStates::LiveTraceAction: target = m_gui->liveTraceAction(); break;
    case SGuiStates::RecordTraceAction: target = m_gui->recordTraceAction(); break;
    case SGuiStates::ToggleTimerAction: target = m_gui->toggleTimerAction(); break;
    case SGuiStates::SwitchToDesignerAction: target = m_gui->switchToDesignerAction(); break;
    case SGuiStates::SendCommandAction:
        if (QAbstractButton *button = m_gui->sendCommandButton())
            button->setEnabled(enabled);
        break;
    case SGuiStates::SpeedSliderAction:
        if (QSlider *slider = m_gui->speedSlider())
            slider->setEnabled(enabled);
        break;
    default: break;
    }
    if (target)
        target->setEnabled(enabled);
}

void SVisualizerApp::applyModified(S3DVisualizerScenario *scenario, bool modified)
{
    BUFGUILayout *layout = guiLayout();
    if (!layout)
        return;
    const auto setEnabled = [layout](const char *name, bool on) {
        if (QAction *action = layout->action(QLatin1String(name)))
            action->setEnabled(on);
    };
    // An untitled scenario nobody has touched has nothing to trace yet.
    const bool untitled = scenario->fileName().startsWith(QLatin1String("untitled_"));
    const bool traceOn = !untitled || modified;
    setEnabled("V3D.TB.liveTrace", traceOn);
    setEnabled("V3D.MN.Tools.RecordTrace", traceOn);
    setEnabled("V3D.MN.File.Save", modified);
    setEnabled("V3D.MN.File.SaveAll", anyScenarioModified());
    // A lone untitled scenario becomes closable once it holds work.
    if (SCentralTabWidget *tabs = m_gui ? m_gui->centralTabWidget() : nullptr)
        tabs->updateCloseButton();
}
