// What the canvas and the palette ask of the visualizer.

#include "Visualizer/App/SVisualizerApp.h"

#include "Framework/BUFMainWindow.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SScenarioOverview.h"
#include "PropertyDialog/SSDPropertyDialog.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

void SVisualizerApp::slotGlobalSettings()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!scenario)
        return;
    SAbstractComponent *settings = scenario->configGlobal();
    if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(settings))
        dialog->exec();
}

// ---- modified-parameters overview ------------------------------------------------------

void SVisualizerApp::slotScenarioOverview()
{
    SScenarioOverview overview(BUFMainWindow::existingInstance());
    overview.run();
}
