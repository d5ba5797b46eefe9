#include "ScenarioIO/SFileOutputHandler.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/S3DVisualizerScenario.h"

SFileOutputHandler::SFileOutputHandler(const QString &newPath, const QString &oldPath,
                                       S3DVisualizerScenario *scenario, QObject *parent)
    : QObject(parent)
    , m_newPath(newPath)
    , m_oldPath(oldPath)
    , m_scenario(scenario)
{
}

SFileOutputHandler::~SFileOutputHandler()
{
    if (m_nodeInput) {
        SFileIOHandler::freeNodeInput(m_nodeInput, true);
        SFileIOHandler::freeNodeInput(m_nodeInput, false);
        delete m_nodeInput;
    }
}

S3DVisualizerScenario *SFileOutputHandler::scenario() const
{
    return m_scenario.data();
}

bool SFileOutputHandler::writeConfigurationFile()
{
    // Nothing is written yet: saying so keeps a save from passing for done.
    ConfigLog::error(QStringLiteral("Error: %1 was not saved; writing scenarios is not available yet.")
                         .arg(m_newPath));
    return false;
}
