// The visualizer's menu and toolbar slots that are neither file, edit nor
// view-tool actions: toolbar and pane toggles, the shipped window layout,
// the statistics file of the last run, the group editors, Exit, and the
// actions whose work comes later.

#include "Visualizer/App/SVisualizerApp.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SHelpMenuEventHandler.h"
#include "Visualizer/App/SScenarioControlDialog.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Views/SCameraControlDialog.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SAleWizard.h"
#include "Wizards/SAntennaModelWizard.h"
#include "Wizards/SDeviceModelWizardCls.h"
#include "Wizards/SHierarchyModelWizard.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"
#include "Wizards/SMulticast.h"
#include "Wizards/SPreferencesDialog.h"
#include "Wizards/SRunSettings.h"
#include "Wizards/SSynchronizer.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>

static_assert(SVisualizerApp::kGuiStateStreamVersion == QDataStream::Qt_6_0);

// ---- actions never available ---------------------------------------------------------------

const QStringList &SVisualizerApp::unavailableActions()
{
    // This edition joins no federation: the entries stay in the menu,
    // disabled whatever the state, and say so.
    static const QStringList names{
        QStringLiteral("V3D.MN.JoinFederationMenu"),
        QStringLiteral("V3D.MN.LeaveFederationMenu"),
    };
    return names;
}

bool SVisualizerApp::isUnavailableAction(const QString &name)
{
    return unavailableActions().contains(name);
}

void SVisualizerApp::slotRunSettings()
{
    if (SRunSettings *settings = m_gui ? m_gui->recreateRunSettings() : nullptr)
        settings->updateWidgetStates();
}

void SVisualizerApp::slotLiveExecutionSettings()
{
    SAnimationTBEventHandler::instance()->liveExecutionSettings();
}
void SVisualizerApp::slotScenePressed()
{
    // The view under the dialog must not follow the mouse while it is open.
    if (SSplitViewWidget *view = activeSplitView())
        view->setAttribute(Qt::WA_MouseTracking, false);
    SScenarioControlDialog dialog(BUFMainWindow::existingInstance());
    dialog.loadValues();
    dialog.exec();
}

void SVisualizerApp::slotDynamicStatistics()
{
    SConfigureMenuEventHandler::instance()->showNodeDynamicStatistics();
}
void SVisualizerApp::slotPreferences()
{
    // One dialog for the visualizer's life: it reopens at the tab it was
    // closed on.
    if (!m_preferencesDialog)
        m_preferencesDialog = new SPreferencesDialog;
    m_preferencesDialog->readPreferences();
}

bool SVisualizerApp::isServerStarted() const
{
    const SSocketHandler *server = SSocketHandler::existingInstance();
    return server && server->isListening();
}
void SVisualizerApp::slot1AntennaButtonClicked()
{
    // Like the scenario-level settings, the model editors work on the
    // current scenario and open nothing without one.
    if (!currentScenario())
        return;
    SAntennaModelWizard wizard(BUFMainWindow::existingInstance());
    wizard.execWithFile(QString());
}

void SVisualizerApp::slotNetworkObjectModelEditor()
{
    if (!currentScenario())
        return;
    // An open editor is raised rather than replaced, so unsaved edits are
    // never thrown away; a closed one is released for the new one.
    if (m_deviceModelEditor && m_deviceModelEditor->isVisible()) {
        m_deviceModelEditor->raise();
        m_deviceModelEditor->activateWindow();
        return;
    }
    delete m_deviceModelEditor.data();
    m_deviceModelEditor = new SDeviceModelWizardCls(BUFMainWindow::existingInstance());
}

void SVisualizerApp::slotHierarchyModelEditor()
{
    if (!currentScenario())
        return;
    SHierarchyModelWizard wizard(BUFMainWindow::existingInstance());
}

bool SVisualizerApp::rprsynchAvailable()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty())
        return false;
    const QFileInfo tool(home + QLatin1String("/bin/rprsynch"));
    return tool.isFile() && tool.isExecutable();
}

void SVisualizerApp::slotSynchronizerScenWizard()
{
    SRPRSynchProcess run(BUFMainWindow::existingInstance());
    run.run();
}

void SVisualizerApp::slotSynchronizerExistingScenWizard()
{
    // The wizard frees itself once its merge (if any) has ended.
    new SSynchronizerMerge(nullptr);
}
void SVisualizerApp::slotLanuchKelioVirtualNodeMappingWidget()
{
    if (m_gui)
        m_gui->virtualNodeMappingWidget()->openDialog(currentScenario());
}

void SVisualizerApp::slotLaunchKelioAdvancedEmulationWidget()
{
    if (m_gui)
        m_gui->advancedEmulationWidget()->openDialog(currentScenario());
}

void SVisualizerApp::slotUserManual()
{
    SHelpMenuEventHandler::instance()->userManual();
}

void SVisualizerApp::slotKeyHelp()
{
    SHelpMenuEventHandler::instance()->keyHelp();
}

void SVisualizerApp::slotAbout()
{
    SHelpMenuEventHandler::instance()->about();
}

// Federation is not offered by this edition; the entries do nothing.
void SVisualizerApp::slotRecordTrace() {}
void SVisualizerApp::slotSynchronizerJoinFederation() {}
void SVisualizerApp::slotSynchronizerLeaveFederation() {}

void SVisualizerApp::slotRecordTraceFile()
{
    SAnimationTBEventHandler::instance()->recordTraceFile();
}

void SVisualizerApp::slotConfirmAppQuit()
{
    // The main window's close asks the exit question and ends the program.
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        window->close();
}

// ---- camera settings ----

void SVisualizerApp::slotCustomCameraPressed()
{
    S3DVisualizerScenario *scenario = activeScenario();
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    // The 3D view's free-camera look would otherwise keep turning the
    // camera under the dialog.
    if (SSplitViewWidget *split = activeSplitView())
        split->setAttribute(Qt::WA_MouseTracking, false);
    SCameraControlDialog dialog(scenario, BUFMainWindow::existingInstance());
    dialog.loadValues();
    dialog.exec();
}

// ---- toolbars and panes ---------------------------------------------------------------------

namespace {
// The flag alone decides: hiding a toolbar through the window's own menu
// leaves the flag as it was, so the next call may show a visible toolbar.
void applyToolBarFlag(BUFGUILayout *layout, const char *name, bool visible)
{
    if (!layout)
        return;
    QToolBar *toolBar = layout->toolBar(QLatin1String(name));
    if (toolBar && layout->toolBars().contains(toolBar))
        toolBar->setVisible(visible);
}

// Left region: every page hidden whose name is in the list, all others shown.
void showLeftPagesExcept(BUFGUILayout *layout, std::initializer_list<const char *> hidden)
{
    BUFMainWindow *window = BUFMainWindow::existingInstance();
    BUFCollapsibleRegion *region = window ? window->collapsibleRegion(1) : nullptr;
    if (!layout || !region)
        return;
    const QList<QWidget *> pages = layout->collapsiblePages(1);
    for (QWidget *page : pages) {
        bool hide = false;
        for (const char *name : hidden)
            hide = hide || page->objectName() == QLatin1String(name);
        if (hide)
            region->hidePage(page);
        else
            region->showPage(page);
    }
}
} // namespace

void SVisualizerApp::slotStandardToolbar()
{
    m_standardToolBarVisible = !m_standardToolBarVisible;
    applyToolBarFlag(guiLayout(), "V3D.TB.standardToolBar", m_standardToolBarVisible);
}

void SVisualizerApp::slotRunToolbar()
{
    m_runToolBarVisible = !m_runToolBarVisible;
    applyToolBarFlag(guiLayout(), "V3D.TB.runToolBar", m_runToolBarVisible);
}

void SVisualizerApp::slotVisualizationToolbar()
{
    m_visualizationToolBarVisible = !m_visualizationToolBarVisible;
    applyToolBarFlag(guiLayout(), "V3D.TB.visualizationToolBar", m_visualizationToolBarVisible);
}

void SVisualizerApp::slotKelioEmulationToolbar()
{
    m_emulationToolBarVisible = !m_emulationToolBarVisible;
    applyToolBarFlag(guiLayout(), "V3D.TB.kelioEmulationToolBar", m_emulationToolBarVisible);
}

void SVisualizerApp::slotTransformViewToolbar()
{
    m_viewToolBarVisible = !m_viewToolBarVisible;
    applyToolBarFlag(guiLayout(), "V3D.TB.viewToolBar", m_viewToolBarVisible);
}

void SVisualizerApp::slotHideEverythingRelatedToOnlyVisualizer()
{
    showLeftPagesExcept(guiLayout(), {"V3D.CL.ListView", "V3D.CL.AnimationFilter"});
}

void SVisualizerApp::slotHideEverythingRelatedToOnlyScenarioDesigner()
{
    showLeftPagesExcept(guiLayout(), {"V3D.CL.ToolView"});
}

void SVisualizerApp::slotSetGuiInitialState()
{
    QFile file(QStringLiteral(":/initialguistate.vrk"));
    BUFMainWindow *window = BUFMainWindow::existingInstance();
    if (!window || !file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    // A stream of another version would be misread, not refused.
    in.setVersion(kGuiStateStreamVersion);
    QByteArray state;
    in >> state;
    if (in.status() == QDataStream::Ok)
        window->restoreState(state, 0);
}

// ---- statistics file of the last run ----------------------------------------------------

namespace {
std::function<void(const QString &)> &statFileOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}
} // namespace

void SVisualizerApp::setStatFileOpener(std::function<void(const QString &)> opener)
{
    statFileOpener() = std::move(opener);
}

QString SVisualizerApp::pickStatFile(const QString &folder, const QString &runName, const QString &experimentName)
{
    const QString runFile = runName + QLatin1String(".stat");
    QDir dir(folder);
    // One pass keeps the newest match; sorting the whole folder by time
    // would cost more than the choice needs.
    const QFileInfoList files =
        dir.entryInfoList(QStringList{QStringLiteral("*.stat")}, QDir::Files, QDir::Unsorted);
    const QFileInfo *best = nullptr;
    qint64 bestTime = 0;
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name == runFile)
            return file.absoluteFilePath();
        if (!name.contains(experimentName, Qt::CaseSensitive))
            continue;
        const qint64 time = file.lastModified().toMSecsSinceEpoch();
        if (!best || time > bestTime || (time == bestTime && name < best->fileName())) {
            best = &file;
            bestTime = time;
        }
    }
    return best ? best->absoluteFilePath() : QString();
}

void SVisualizerApp::slotAnalyzeStatFile()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    SConfigGlobal *settings = scenario->configGlobal();
    const QString chosen = pickStatFile(QFileInfo(scenario->fileName()).absolutePath(),
                                        settings ? settings->runName() : QString(),
                                        settings ? settings->experimentName() : QString());
    if (chosen.isEmpty()) {
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                             QStringLiteral("Stat file associated with the current scenario cannot be found"),
                             QMessageBox::Ok);
        scenario->guiStates()->setAnalyzeStatFileEnabled(false);
        if (QAction *action = m_gui->analyzeStatFileAction())
            action->setEnabled(false);
        return;
    }
    if (statFileOpener()) {
        statFileOpener()(chosen);
        return;
    }
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        manager->slotOpenAnalyzer();
    if (SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance())
        analyzer->loadStatFiles(QStringList{chosen});
}

// ---- group editors ------------------------------------------------------------------------

void SVisualizerApp::slotCreateGroupMulticast()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    if (scenario->nodes().isEmpty()) {
        SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                              QStringLiteral("Please create nodes on the canvas"), QMessageBox::Ok);
        return;
    }
    // The editor lives with its scenario and is reused at every opening.
    SMulticast *editor = scenario->multicastEditor();
    if (!editor) {
        editor = new SMulticast(BUFMainWindow::existingInstance());
        scenario->setMulticastEditor(editor);
    }
    editor->showEditor();
}

void SVisualizerApp::slotCreateGroupALE()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    if (scenario->nodes().isEmpty()) {
        SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                              tr("Please create nodes on the canvas"), QMessageBox::Ok);
        return;
    }
    SAleWizard wizard(BUFMainWindow::existingInstance());
}

void SVisualizerApp::slotSetCommunicationInterval()
{
    SConfigureMenuEventHandler::instance()->showCommunicationIntervalDialog();
}
