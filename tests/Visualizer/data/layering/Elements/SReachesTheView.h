// Offends: a view header by the project's path.
#pragma once
#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Views/SSplitViewWidget.h"
