// Urban terrain placed on its ground: 1,000,000 feature vertices set onto a
// 1201 x 1201 elevation grid through the resource's alignment (scene
// position, then the cache's typed ground query over the terrains of the
// current scenario) beside a baseline that asks the terrain resource for
// each point's ground directly. The alignment should cost at most twice
// the baseline.

#include "ConfigFileParser/PlacementRecords.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Terrain/SUrbanTerrainResource.h"

#include "../../tests/Visualizer/STerrainFileWriters.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times how long it takes to put one set of feature vertices on the ground in two ways. A shared
// fixture, built by whichever benchmark runs first, writes a hilly grid file, makes a scenario
// current, loads the grid as a terrain resource and keeps each vertex in both scenario and scene
// coordinates. The alignment run works on a fresh copy of the scenario vertices, while the
// baseline passes the ready-made scene points straight to the terrain. The application object must
// exist before the fixture is built.
constexpr int UrbanAlignVertices = 1000000;
constexpr int UrbanAlignGrid = 1201;

struct UrbanAlignSetup
{
    S3DVisualizerScenario *scenario = nullptr;
    STerrainResource *terrain = nullptr;
    // Feature vertices in scenario coordinates, and the same as scene
    // points for the baseline.
    std::vector<Coordinates> vertices;
    std::vector<SVector3> scenePoints;
};

// Builds the fixture once and hands the same object to each later caller, with the terrain pointer
// serving as the "already built" mark. Both benchmarks therefore measure the same mesh and the
// same points.
UrbanAlignSetup &urbanAlignSetup()
{
    static UrbanAlignSetup setup;
    if (setup.terrain)
        return setup;
    // Static, so the directory with the grid file lasts until the program ends and is not removed
    // when this function returns.
    static QTemporaryDir dir;
    const QString grid = dir.filePath(QStringLiteral("hills.grid"));
    // Heights swing around 2000 by at most 800, so each stays within 1200 to 2800 and fits an int
    // after truncation.
    TerrainFiles::writeFile(grid, TerrainFiles::cartesianBytes(UrbanAlignGrid, UrbanAlignGrid, [](int i, int k) {
                                return int(2000 + 800 * std::sin(i / 40.0) * std::cos(k / 55.0));
                            }));
    setup.scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(setup.scenario);
    // The alignment looks at the terrains of the current scenario, so this one has to be made
    // current before a ground frame is taken.
    app->setCurrentIndex(app->indexOfScenario(setup.scenario));
    SHierarchy *root = setup.scenario->rootHierarchy();
    root->createScene();
    S3DResourceManager *cache = S3DResourceManager::instance();
    // The two-argument arg() fills both paths in one pass, so a percent sign inside the first path
    // is not taken for a marker.
    const int id = cache->getResource(2,
                                      QStringLiteral("0\t3\t%1\t1\t%2\t0\t50\t0\t50\t0\t0")
                                          .arg(grid, dir.filePath(QStringLiteral("hills.bmp"))),
                                      root->scene()->id(), 0);
    setup.terrain = qobject_cast<STerrainResource *>(cache->resource(id));
    // The results of this first query are thrown away; asking here keeps the one-time mesh build
    // out of both timings.
    SVector3 ground, normal;
    setup.terrain->groundPoint(SVector3(), ground, normal); // builds the mesh
    // Dividing by 2.0 keeps the half: the corner is at -600.5, where integer division would give
    // -600.
    const SVector3 corner = root->toScenarioCoordinates(-UrbanAlignGrid / 2.0, -UrbanAlignGrid / 2.0, 0);
    setup.vertices.reserve(UrbanAlignVertices);
    setup.scenePoints.reserve(UrbanAlignVertices);
    for (int v = 0; v < UrbanAlignVertices; ++v) {
        Coordinates c;
        c.common.c1 = corner.x + 1 + (v * 7919 % 1000000) / 1000000.0 * (UrbanAlignGrid - 2);
        c.common.c2 = corner.y + 1 + (v * 104729 % 999983) / 999983.0 * (UrbanAlignGrid - 2);
        c.common.c3 = v % 40;
        setup.vertices.push_back(c);
        // Converted ahead of time, so the baseline loop carries no cost for changing coordinates.
        setup.scenePoints.push_back(root->toLocalCoordinates(c.common.c1, c.common.c2, c.common.c3));
    }
    return setup;
}

} // namespace

static void BM_UrbanAlignToGround(benchmark::State &state)
{
    UrbanAlignSetup &setup = urbanAlignSetup();
    // Taken after the setup, which makes the scenario current, and once for all passes, so its
    // cost is not part of the timing.
    const SUrbanTerrainResource::GroundFrame frame = SUrbanTerrainResource::currentGroundFrame();
    std::vector<Coordinates> work;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts again from the unaligned vertices; the copy is made with the clock
        // stopped.
        work = setup.vertices;
        state.ResumeTiming();
        for (Coordinates &c : work)
            SUrbanTerrainResource::alignToGround(c, frame);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * UrbanAlignVertices);
}

static void BM_UrbanAlignBaseline(benchmark::State &state)
{
    UrbanAlignSetup &setup = urbanAlignSetup();
    std::vector<double> heights(setup.scenePoints.size());
    for (auto _ : state) {
        SVector3 ground, normal;
        for (size_t v = 0; v < setup.scenePoints.size(); ++v) {
            // A point without ground counts as height 0.0, so a leftover value in ground is never
            // stored.
            heights[v] = setup.terrain->groundPoint(setup.scenePoints[v], ground, normal) ? ground.z : 0.0;
        }
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * UrbanAlignVertices);
}

BENCHMARK(BM_UrbanAlignBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UrbanAlignToGround)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin when QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
