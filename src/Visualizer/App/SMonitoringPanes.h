#pragma once

// The panes that watch a run, for the window code that builds and reaches
// all of them.
#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
