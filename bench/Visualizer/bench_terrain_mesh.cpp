// The terrain mesh built at step 3 from 1201 x 1201 and 3601 x 3601 grids:
// nine times the vertices should cost at most 13.5 times the time and the
// memory (the bytes counter: the capacities of the mesh's arrays). Then a
// 3D frame of the octree's leaf lists beside a baseline of one display list
// holding the same triangles, compiled in the same run (run under Xvfb with
// GLX): the leaves should cost at most twice the single list.

#include "Visualizer/Terrain/STerrainMesh.h"
#include "Visualizer/Terrain/STerrainOctree.h"

#include "../../tests/Visualizer/SGLScope.h"
#include "../../tests/Visualizer/STerrainGridMaker.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const STerrainGrid &benchGrid(int n)
{
    static std::map<int, STerrainGrid> grids;
    auto it = grids.find(n);
    if (it == grids.end())
        it = grids
                 .emplace(n, TerrainGrids::boxGrid(n, n, -1800.0, -1800.0, 3600.0, 3600.0,
                                                   [n](int i, int j) { return TerrainGrids::hills(i, j, n); }))
                 .first;
    return it->second;
}

template<typename T>
double capacityBytes(const std::vector<T> &v)
{
    return double(v.capacity() * sizeof(T));
}

double meshBytes(const STerrainMesh &mesh)
{
    double bytes = capacityBytes(mesh.xPositions()) + capacityBytes(mesh.yPositions());
    for (const STerrainMeshEntry &e : mesh.data().entries)
        bytes += capacityBytes(e.vertices) + capacityBytes(e.texCoords) + capacityBytes(e.fogCoords) +
                 capacityBytes(e.triangles) + capacityBytes(e.indices);
    return bytes;
}

} // namespace

static void BM_TerrainMeshBuild(benchmark::State &state)
{
    const STerrainGrid &grid = benchGrid(int(state.range(0)));
    double bytes = 0.0;
    int vertices = 0;
    for (auto _ : state) {
        STerrainMesh mesh;
        if (!mesh.build(grid, 3, true, 50, false, 0, false))
            state.SkipWithError("the mesh was not built");
        bytes = meshBytes(mesh);
        vertices = mesh.vertexCount();
        benchmark::DoNotOptimize(mesh.data().entries.data());
    }
    state.counters["bytes"] = bytes;
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_TerrainMeshBuild)->Arg(1201)->Arg(3601)->Unit(benchmark::kMillisecond);

namespace {

// The 1201 x 1201 mesh at step 3 and its octree, compiled once into the
// context of the run, beside one list of all its triangles.
struct DrawScene
{
    GLScope gl;
    STerrainMesh mesh;
    STerrainOctree root;
    GLuint leafBase = 0;
    GLuint single = 0;
    bool ready = false;

    DrawScene()
    {
        if (!gl.start(512, 1000.0))
            return;
        if (!mesh.build(benchGrid(1201), 3, true, 50, false, 0, false))
            return;
        const STerrainMeshData &data = mesh.data();
        root.computeBounds(data);
        root.build(data, STerrainOctree::triangleCount(data), root.centre(), root.edge());
        leafBase = glGenLists(root.leafCount());
        root.compile(data, leafBase);
        compileSingleList();
        ready = true;
    }

    ~DrawScene()
    {
        if (single)
            glDeleteLists(single, 1);
        root.clear();
    }

    // The same client arrays and state as a leaf, all triangles in one call.
    void compileSingleList()
    {
        const STerrainMeshEntry &entry = mesh.data().entries.at(0);
        std::vector<unsigned int> indices;
        indices.reserve(entry.triangles.size() * 3);
        for (const STerrainTriangle &t : entry.triangles)
            indices.insert(indices.end(), {unsigned(t.v[0]), unsigned(t.v[1]), unsigned(t.v[2])});
        QOpenGLFunctions_2_1 *f =
            QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(QOpenGLContext::currentContext());
        if (f && !f->initializeOpenGLFunctions())
            f = nullptr;
        single = glGenLists(1);
        glNewList(single, GL_COMPILE);
        glEnable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
        glBindTexture(GL_TEXTURE_2D, entry.textureName);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_DOUBLE, 0, entry.texCoords.data());
        if (f) {
            glEnableClientState(GL_FOG_COORD_ARRAY);
            f->glFogCoordPointer(GL_DOUBLE, 0, entry.fogCoords.data());
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_DOUBLE, 0, entry.vertices.data());
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
        glDisable(GL_TEXTURE_2D);
        glEndList();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_FOG_COORD_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // A view from above the south-west, the whole terrain in sight.
    static void camera()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1.0, 1.0, -1.0, 1.0, 1.0, 20000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0.0, 0.0, -4500.0);
        glRotated(-50.0, 1.0, 0.0, 0.0);
        glRotated(30.0, 0.0, 0.0, 1.0);
        glEnable(GL_DEPTH_TEST);
    }
};

// Made by the first frame case, let go before the application ends.
std::unique_ptr<DrawScene> benchDrawScene;

DrawScene *drawScene(benchmark::State &state)
{
    if (!benchDrawScene)
        benchDrawScene = std::make_unique<DrawScene>();
    if (!benchDrawScene->ready) {
        state.SkipWithError("no OpenGL context (run under Xvfb with GLX)");
        return nullptr;
    }
    return benchDrawScene.get();
}

} // namespace

static void BM_TerrainFrameLeafLists(benchmark::State &state)
{
    DrawScene *scene = drawScene(state);
    if (!scene)
        return;
    DrawScene::camera();
    for (auto _ : state) {
        scene->gl.clear();
        scene->root.draw();
        glFinish();
    }
    state.counters["leaves"] = scene->root.leafCount();
    state.counters["triangles"] = STerrainOctree::triangleCount(scene->mesh.data());
}

static void BM_TerrainFrameSingleList(benchmark::State &state)
{
    DrawScene *scene = drawScene(state);
    if (!scene)
        return;
    DrawScene::camera();
    for (auto _ : state) {
        scene->gl.clear();
        glCallList(scene->single);
        glFinish();
    }
    state.counters["triangles"] = STerrainOctree::triangleCount(scene->mesh.data());
}
BENCHMARK(BM_TerrainFrameSingleList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainFrameLeafLists)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The build cases need no display; without one the frames skip.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchDrawScene.reset();
    return 0;
}
