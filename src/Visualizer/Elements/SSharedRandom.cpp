/*
 * Steps a linear congruential generator with wrapping unsigned state; state 1 yields 41 first.
 */
#include "Visualizer/Elements/SSharedRandom.h"

namespace {
unsigned int s_sharedRandomState = 1;
} // namespace

int sharedRandom()
{
    s_sharedRandomState = s_sharedRandomState * 214013u + 2531011u;
    return int((s_sharedRandomState >> 16) & 0x7FFF);
}

void seedSharedRandom(unsigned int seed)
{
    s_sharedRandomState = seed;
}
