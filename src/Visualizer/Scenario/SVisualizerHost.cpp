/*
 * Holds the one pointer through which other code reaches the running host; the constructor sets
 * it, and log() drops its message while it is null.
 */
#include "Visualizer/Scenario/SVisualizerHost.h"

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

namespace {
SVisualizerHost *s_host = nullptr;
} // namespace

SVisualizerHost::SVisualizerHost(QObject *parent)
    : QObject(parent)
{
    s_host = this;
}

SVisualizerHost::~SVisualizerHost()
{
    // A host made later has taken the pointer over, and must stay reachable.
    if (s_host == this)
        s_host = nullptr;
}

SVisualizerHost *SVisualizerHost::instance()
{
    return s_host;
}

void SVisualizerHost::log(const QString &message, bool isError)
{
    if (SVisualizerHost *host = instance())
        emit host->messageLogged(message, isError);
}

S3DVisualizerScenario *SVisualizerHost::currentScenario() const
{
    return m_currentScenario.data();
}

void SVisualizerHost::setCurrentScenario(S3DVisualizerScenario *scenario)
{
    m_currentScenario = scenario;
}
