#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Wizards/SKelioEmulationData.h"

// The scenario's settings that only a loaded file fills: emulation data and
// the virtual node mappings.

SKelioAdvancedEmulationData *S3DVisualizerScenario::advancedEmulationData()
{
    if (!m_advancedEmulationData)
        m_advancedEmulationData = std::make_shared<SKelioAdvancedEmulationData>();
    return m_advancedEmulationData.get();
}

SKelioVirtualNodeData *S3DVisualizerScenario::virtualNodeData()
{
    if (!m_virtualNodeData)
        m_virtualNodeData = std::make_shared<SKelioVirtualNodeData>();
    return m_virtualNodeData.get();
}

SKelioVirtualNodeData *S3DVisualizerScenario::committedVirtualNodeData()
{
    if (!m_committedVirtualNodeData)
        m_committedVirtualNodeData = std::make_shared<SKelioVirtualNodeData>();
    return m_committedVirtualNodeData.get();
}
