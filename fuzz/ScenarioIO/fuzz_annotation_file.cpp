// Any bytes as the "GUI-ANNOTATION-CONFIG-FILE" side file of a small scenario, loaded in batch mode.

#include "fuzz_canvas_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzcanvas::load("GUI-ANNOTATION-CONFIG-FILE", data, size);
}
