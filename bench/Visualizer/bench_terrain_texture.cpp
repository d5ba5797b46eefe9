// The terrain picture painted from grids of 1201 x 1201 and 3601 x 3601
// samples. The picture samples the grid at its 256 x 256 pixels, so nine
// times the samples should cost at most twice as long.

#include "Visualizer/Terrain/STerrainTextureGenerator.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// Rolling hills from below sea level to about 1200 m.
std::vector<std::vector<std::int16_t>> hills(int n)
{
    const auto count = static_cast<std::size_t>(n);
    std::vector<std::vector<std::int16_t>> values(count, std::vector<std::int16_t>(count));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Dividing by n makes the shape independent of the sample count: both sizes describe
            // the same hills, the larger one just more finely.
            const double u = double(i) / n;
            const double v = double(j) / n;
            // The sum stays within 550 - 400 - 250 = -100 and 550 + 400 + 250 = 1200, so it fits
            // 16 bits, and the cast drops the fraction.
            values[std::size_t(i)][std::size_t(j)] =
                std::int16_t(550 + 400 * std::sin(7 * u) * std::cos(5 * v) + 250 * std::sin(17 * (u + v)));
        }
    }
    return values;
}

// A repeatable pattern without image files. The mask wraps each channel at 256: with seed 3, x =
// 100 gives a red of 300 & 255 = 44.
QImage benchTerrainTile(int size, int seed)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgb((x * seed) & 0xff, (y * seed) & 0xff, ((x + y) * seed) & 0xff));
    return image;
}
} // namespace

static void BM_TerrainTexture(benchmark::State &state)
{
    const int n = int(state.range(0));
    const auto values = hills(n);
    // Starts without tiles, so every slot is filled by hand below: slot 0 with a 256 pixel tile,
    // the others with 128 pixel ones, each from its own seed.
    STerrainTextureGenerator gen{STerrainTextureGenerator::NoTiles{}};
    gen.setTile(0, benchTerrainTile(256, 3));
    for (int slot = 1; slot < STerrainTextureGenerator::kSlotCount; ++slot)
        gen.setTile(slot, benchTerrainTile(128, 5 + slot));
    STerrainTextureGenerator::Elevations e;
    e.values = values;
    e.rows = n;
    e.columns = n;
    // These limits come from the formula in hills(), not from a scan of the samples; change both
    // together.
    e.minElevation = -100;
    e.maxElevation = 1200;
    gen.setElevations(e);
    // Grid, tiles and elevations are set up before the loop, so only the painting is timed.
    for (auto _ : state) {
        if (!gen.generate(STerrainTextureGenerator::kTextureSize, {}))
            state.SkipWithError("nothing painted");
        benchmark::DoNotOptimize(gen.image().constBits());
    }
}
BENCHMARK(BM_TerrainTexture)->Arg(1201)->Arg(3601)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to precede QGuiApplication, which reads it on construction; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
