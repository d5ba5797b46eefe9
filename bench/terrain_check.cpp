// The scenario level's terrain check on a 1201 x 1201 one-degree DEM (the
// file test-read as Apply does it) against a plain read of the same file
// split into whitespace tokens.
#include "Visualizer/Terrain/STerrainResource.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int Samples = 1201;

// printf into bytes.
[[gnu::format(printf, 1, 2)]] QByteArray bytesf(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QByteArray(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
}

QByteArray field(const char *format, double value)
{
    return bytesf(format, value);
}

void padTo(QByteArray &bytes, qsizetype from)
{
    const qsizetype used = bytes.size() - from;
    if (used % 1024)
        bytes.append(QByteArray(1024 - used % 1024, ' '));
}

// A 3-arc-second DEM of 34 to 35 degrees north and -120 to -119 east.
const QString &demFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const double south = 34 * 3600.0, west = -120 * 3600.0, north = 35 * 3600.0, east = -119 * 3600.0;
        QByteArray a = QByteArray("BENCH QUADRANGLE").leftJustified(144, ' ');
        a += bytesf("%6d%6d%6d%6d", 1, 1, 0, 0);
        for (int i = 0; i < 15; ++i)
            a += field("%24.15E", 0.0);
        a += bytesf("%6d%6d%6d", 3, 2, 4);
        for (double c : {west, south, west, north, east, north, east, south})
            a += field("%24.15E", c);
        a += field("%24.15E", 0.0) + field("%24.15E", 3000.0) + field("%24.15E", 0.0);
        a += bytesf("%6d", 0);
        a += field("%12.6E", 3.0) + field("%12.6E", 3.0) + field("%12.6E", 1.0);
        a += bytesf("%6d%6d", 1, Samples);
        padTo(a, 0);
        for (int p = 0; p < Samples; ++p) {
            const qsizetype start = a.size();
            a += bytesf("%6d%6d%6d%6d", 1, p + 1, Samples, 1);
            a += field("%24.15E", west + 3.0 * p) + field("%24.15E", south);
            a += field("%24.15E", 0.0) + field("%24.15E", 0.0) + field("%24.15E", 3000.0);
            for (int k = 0; k < Samples; ++k) {
                char value[8];
                std::snprintf(value, sizeof value, "%6d", (p * 7 + k * 13) % 3000);
                a.append(value, 6);
            }
            padTo(a, start);
        }
        const QString file = dir.filePath(QStringLiteral("bench.dem"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(a);
        return file;
    }();
    return path;
}

// Both sides allocate and free tens of megabytes per iteration; left to
// its heuristics the allocator returns them to the system on some
// iterations and not others, and the page faults that follow swamp the
// reading itself. Keep freed memory in the process.
void keepHeap()
{
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done)
#endif
}

void BM_TerrainCheckDem(benchmark::State &state)
{
    keepHeap();
    const QString &path = demFile();
    const QString placeholder = QStringLiteral("a\t").repeated(20);
    for (auto _ : state) {
        STerrainResource probe(0, 0, placeholder);
        STerrainGridPtr grid = probe.loadDem(path, true);
        benchmark::DoNotOptimize(grid->northLatitude);
    }
}

void BM_PlainReadAndSplit(benchmark::State &state)
{
    keepHeap();
    const QString &path = demFile();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        std::vector<std::string_view> tokens;
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
                ++p;
            const char *start = p;
            while (p < end && !(*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
                ++p;
            if (p > start)
                tokens.emplace_back(start, size_t(p - start));
        }
        benchmark::DoNotOptimize(tokens.size());
    }
}

} // namespace

BENCHMARK(BM_TerrainCheckDem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
