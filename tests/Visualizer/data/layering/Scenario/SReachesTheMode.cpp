// Offends: a header of the mode, relative to the file.
#include "../App/SVisualizerApp.h"
