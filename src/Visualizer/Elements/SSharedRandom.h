#pragma once

// The one generator of the views' random placements (urban trees, effect
// bursts, precipitation): 0..32767 on every platform, where the C library's
// rand() reaches 2^31 - 1 on some and would scale every spread by it.
int sharedRandom();
// Restarts the sequence; tests use it for repeatable placements.
void seedSharedRandom(unsigned int seed);
