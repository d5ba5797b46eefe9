// Any bytes as the "NODE-POSITION-FILE" side file of a small scenario, loaded in batch mode.

#include "fuzz_canvas_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzcanvas::load("NODE-POSITION-FILE", data, size);
}
