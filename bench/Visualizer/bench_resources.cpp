// Get/release pairs through the resource cache: distinct texts under kind
// 18 (one resource per request) and shared texts under kind 7. The find
// goes through the (kind, text) index, so 10x the pairs cost about 10x.

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {
// Times rounds that take every resource and then release every one, using a stub whose drawing
// does nothing. The benchmark registers a maker for the kind its second argument selects and
// replaces it with an empty one when done. The ids returned by the get loop are what the release
// loop hands back, with the same user pair (1, i).
class BenchResource : public S3DResource
{
public:
    BenchResource(int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(7);
    }
    void draw(int, double) override {}
    void setAttribute(const QString &text) override { setText(text); }
};
} // namespace

static void BM_GetRelease(benchmark::State &state)
{
    const int pairs = int(state.range(0));
    const bool shared = state.range(1) != 0;
    const int kind = shared ? 7 : 18;
    S3DResourceManager::registerKind(kind, [](int s, int i, const QString &t) { return new BenchResource(s, i, t); });
    S3DResourceManager *cache = S3DResourceManager::instance();
    QList<QString> texts;
    // Shared texts repeat after ten, so 1,500 pairs put 150 users on each text; otherwise every
    // text is different.
    for (int i = 0; i < pairs; ++i)
        texts.append(shared ? QStringLiteral("model%1.3ds\tfalse").arg(i % 10)
                            : QStringLiteral("waypoint%1.png\tfalse").arg(i));
    QList<int> ids(pairs);
    for (auto _ : state) {
        // All gets come before the first release, so every user of a shared text is registered at
        // once.
        for (int i = 0; i < pairs; ++i)
            ids[i] = cache->getResource(kind, texts.at(i), 1, i);
        for (int i = 0; i < pairs; ++i)
            cache->releaseResource(ids.at(i), S3DResourceManager::userText(1, i));
        benchmark::DoNotOptimize(cache->resourceCount());
    }
    S3DResourceManager::registerKind(kind, {});
    state.SetComplexityN(pairs);
}
// The first argument is the number of pairs, the second selects shared (1) or distinct (0) texts.
BENCHMARK(BM_GetRelease)
    ->Args({1500, 0})
    ->Args({15000, 0})
    ->Args({1500, 1})
    ->Args({15000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
