#include "Visualizer/App/SCustomTBEventHandler.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

SCustomTBEventHandler *SCustomTBEventHandler::instance()
{
    static SCustomTBEventHandler *const handler = new SCustomTBEventHandler;
    return handler;
}

void SCustomTBEventHandler::transferDataToSimulator()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    S3DGui *gui = app->gui();
    const QString text = gui->commandText().trimmed();
    if (scenario->guiStates()->playbackMode() != 0 || text.isEmpty())
        return;
    SEventProcessor *processor = scenario->eventProcessor();
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, text);
    gui->setCommandText(QString());
}
