// Any bytes as the scenario's own display settings file, loaded in batch mode.

#include "../ScenarioIO/fuzz_canvas_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzcanvas::load("GUI-DISPLAY-SETTINGS-FILE", data, size);
}
