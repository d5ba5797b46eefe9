// Collision bursts drawn as in a run: 10 and 100 bursts made, each drawn for
// ten passes (a burst's life at the usual animation speed) into a 1280 x 800
// frame, then let go. The cost is the spheres of every live particle, so
// ten times the bursts should take at most fifteen times as long.

#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Scene/SEffectResources.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {
struct BenchEffectsGl
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> frame;

    bool start()
    {
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        frame = std::make_unique<QOpenGLFramebufferObject>(1280, 800, QOpenGLFramebufferObject::Depth);
        frame->bind();
        glViewport(0, 0, 1280, 800);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1280.0 / 800.0, 1, 10000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, -1400, 700, 0, 0, 0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        return true;
    }
};

BenchEffectsGl *benchEffectsGl()
{
    static BenchEffectsGl *gl = [] {
        auto *made = new BenchEffectsGl;
        return made->start() ? made : nullptr;
    }();
    return gl;
}
} // namespace

static void BM_CollisionBursts(benchmark::State &state)
{
    BenchEffectsGl *gl = benchEffectsGl();
    if (!gl) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const int bursts = int(state.range(0));
    seedSharedRandom(1);
    std::vector<QString> keys;
    for (int i = 0; i < bursts; ++i)
        keys.push_back(QStringLiteral("%1 %2 0").arg((i % 10) * 60 - 300).arg((i / 10) * 60 - 300));
    for (auto _ : state) {
        std::vector<std::unique_ptr<SPacketCollisionResource>> live;
        live.reserve(size_t(bursts));
        for (int i = 0; i < bursts; ++i)
            live.push_back(std::make_unique<SPacketCollisionResource>(1, i, keys[size_t(i)]));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int pass = 0; pass < 10; ++pass)
            for (auto &burst : live)
                burst->draw(3, 0);
        glFinish();
    }
    state.SetComplexityN(bursts);
}
BENCHMARK(BM_CollisionBursts)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
