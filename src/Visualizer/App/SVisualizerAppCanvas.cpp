// What the canvas and the palette ask of the visualizer.

#include "Visualizer/App/SVisualizerApp.h"

#include "Framework/BUFMainWindow.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Elements/SMetricRecord.h"
#include "Visualizer/Graphs/CGraphPropertiesDialogSlots.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SScenarioOverview.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SNodePlacementManagerWizard.h"
#include "Wizards/SNodePlacementWizard.h"
#include "Wizards/SWeatherWizard.h"

#include <QIcon>

// Puts up the dialogs and wizards that belong to the canvas and the palette. The global settings
// slot and the two node placement slots fetch the current scenario first and return silently when
// there is none. The graph properties slot goes a longer way: it runs its dialog, then builds
// fresh settings and hands them to the application to apply. Most dialogs here are local objects
// that end with their slot or block, while the property dialog for the global settings comes from
// a registry.
void SVisualizerApp::slotGlobalSettings()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    SAbstractComponent *settings = scenario->configGlobal();
    // The registry may have no dialog for this component; then nothing opens.
    if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(settings))
        dialog->exec();
}

// ---- modified-parameters overview ------------------------------------------------------

void SVisualizerApp::slotScenarioOverview()
{
    SScenarioOverview overview(BUFMainWindow::existingInstance());
    overview.run();
}

// ---- node placement ----------------------------------------------------------------------

void SVisualizerApp::slotNodePlacement()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    // The wizard gets the scenario that is current now. exec() blocks until it is closed, so the
    // local object outlives its use.
    SNodePlacementWizard wizard(BUFMainWindow::existingInstance(), scenario);
    wizard.exec();
}

// ---- node group manager ------------------------------------------------------------

void SVisualizerApp::slotNodePlacementManager()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    // Unlike the placement wizard, this one is given no parent window.
    SNodePlacementManagerWizard manager(nullptr, scenario);
    manager.exec();
}

// ---- weather pattern editor ------------------------------------------------------------

void SVisualizerApp::slotWeatherEditor(QString patternLabel)
{
    // A batch run shows no dialog.
    if (m_gui->isBatchMode())
        return;
    SWeatherWizard editor(BUFMainWindow::existingInstance(), patternLabel);
}

// ---- toolset editor ----------------------------------------------------------------

void SVisualizerApp::slotCustomizeToolsetEditor()
{
    SCustomizeToolsetWizard editor(BUFMainWindow::existingInstance());
}

// ---- graph properties --------------------------------------------------------------

void SVisualizerApp::slotGraphProperties()
{
    // A batch run shows no dialog.
    if (m_gui->isBatchMode())
        return;
    // The views would otherwise keep tracking a mouse that is over the dialog.
    if (SSplitViewWidget *view = m_gui->currentSplitView())
        view->setMouseTracking(false);
    {
        // The inner block destroys the dialog before the settings are built below, so whatever its
        // destructor still has to do is finished by then.
        CGraphPropertiesDialogSlots dialog(BUFMainWindow::existingInstance());
        dialog.setWindowIcon(QIcon(kelioHome() + QLatin1String("/gui/icons/3DGUI/blankLogoTransparent.png")));
        dialog.exec();
    }
    // What the file holds now, however the dialog ended; only applied here.
    CGraphSettings settings;
    settings.saveFlag = false;
    applyGraphSettings(&settings);
}

// ---- system-wide statistics --------------------------------------------------------

void SVisualizerApp::slotSetSystemWideStats()
{
    SConfigureMenuEventHandler::instance()->showSystemWideStatistics();
}
