#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Scene/S3DObject.h"

// ---- run-time registries, run state and return to design ----

void S3DVisualizerScenario::forgetVisualizationObject(SVisualizationObject *object)
{
    Q_UNUSED(object);
}

void S3DVisualizerScenario::setSourceCoverage(int deviceId, int typeCode, bool shown)
{
    Q_UNUSED(deviceId);
    Q_UNUSED(typeCode);
    Q_UNUSED(shown);
}

void S3DVisualizerScenario::setDestinationCoverage(int deviceId, int typeCode, bool shown)
{
    Q_UNUSED(deviceId);
    Q_UNUSED(typeCode);
    Q_UNUSED(shown);
}
