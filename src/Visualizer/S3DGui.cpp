/*
 * Stores error messages in arrival order and, in batch mode, hands each one on to the current
 * scenario, provided an application and a current scenario exist.
 */
#include "Visualizer/S3DGui.h"

#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SVisualizerApp.h"

S3DGui::S3DGui(QObject *parent)
    : QObject(parent)
{
}

S3DGui::~S3DGui() = default;

void S3DGui::writeToErrorLog(const QString &message, bool error)
{
    Q_UNUSED(error)
    m_errorLogMessages.append(message);
    if (!m_batchMode)
        return;
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DVisualizerScenario *scenario = app->currentScenario())
            scenario->writeErrorLog(message);
}
