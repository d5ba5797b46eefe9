// The axis scale on arbitrary doubles and interval counts: it always ends,
// gives at most intervals + 2 labels, none for fewer than 2 intervals or a
// range that is not finite, and a labelled scale stays finite and ordered.
#include "Visualizer/Graphs/C2DGraph.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double min = 0.0;
    double max = 0.0;
    int16_t intervals = 0; // any count a paint could be asked for, and more
    if (size < sizeof min + sizeof max + sizeof intervals)
        return 0;
    std::memcpy(&min, data, sizeof min);
    std::memcpy(&max, data + sizeof min, sizeof max);
    std::memcpy(&intervals, data + sizeof min + sizeof max, sizeof intervals);

    const bool finite = std::isfinite(min) && std::isfinite(max);
    double lo = min;
    double hi = max;
    const QStringList labels = C2DGraph::makeAxisLabels(intervals, &lo, &hi);
    // A negative count bounds nothing: the second check covers it.
    if (intervals >= 0 && labels.size() > qsizetype(intervals) + 2)
        std::abort();
    if ((!finite || intervals < 2) && !labels.isEmpty())
        std::abort();
    if (!labels.isEmpty() && (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo))
        std::abort();
    return 0;
}
