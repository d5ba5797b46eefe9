// Clean: only the model's own headers, and a comment naming
// "Visualizer/App/S3DGui.h" is no include.
#include "Visualizer/Scenario/SVisualizerHost.h"
