// Any bytes as a "FAULT-CONFIG-FILE" side file, read into a fixed small scenario.

#include "fuzz_side_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzside::readSideFile("FAULT-CONFIG-FILE", data, size);
}
