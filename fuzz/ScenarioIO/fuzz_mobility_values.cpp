// Any bytes as further configuration lines (mobility, group, seed and
// terrain values) of a small scenario, loaded in batch mode.

#include "fuzz_canvas_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzcanvas::load(nullptr, data, size);
}
