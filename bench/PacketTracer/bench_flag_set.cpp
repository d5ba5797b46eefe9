// Random seeks of a rank cursor over 500,000 and 5,000,000 bits, every third cleared.
#include "PacketTracer/Readers/SFlagSet.h"

#include <benchmark/benchmark.h>

#include <random>

static void BM_RandomSeek(benchmark::State &state)
{
    const quint64 bits = quint64(state.range(0));
    SFlagSet set;
    set.init(bits);
    set.fill(true);
    // Clears bits 0, 3, 6 and so on: of 500,000 bits 166,667 are cleared and 333,333 stay set.
    for (quint64 b = 0; b < bits; b += 3)
        set.clearBit(b);
    SFlagSetCursor cursor(&set, true);
    // The fixed seed repeats the same seeks on each run; the modulo keeps every rank below the
    // match count.
    std::mt19937_64 rng(11);
    const quint64 matches = cursor.matchCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(cursor.seek(rng() % matches));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RandomSeek)->Arg(500000)->Arg(5000000);
BENCHMARK_MAIN();
