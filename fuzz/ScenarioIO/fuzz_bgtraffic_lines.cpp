// Any bytes as a "BACKGROUND-TRAFFIC-CONFIG-FILE" side file, read into a fixed small scenario.

#include "fuzz_side_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzside::readSideFile("BACKGROUND-TRAFFIC-CONFIG-FILE", data, size);
}
