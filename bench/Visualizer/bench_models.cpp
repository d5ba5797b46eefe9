// Reading model files of 20,000 and 200,000 faces, in both formats, beside a
// baseline that reads the same bytes and only walks the files' headers:
// chunk headers of the mesh format, object headers of the binary format.
// Then 2,000 waypoint-kind resources of one mesh file, each asked for, drawn
// once and let go, beside one load of that model and 2,000 draws of it: the
// resources share one decoded copy (run under Xvfb with GLX).

#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3dsReader.h"
#include "Visualizer/Scene/SEnvironmentResources.h"
#include "Visualizer/Scene/SMaoModel.h"

#include "../../tests/Visualizer/SGLScope.h"
#include "../../tests/Visualizer/SModelFileWriters.h"

#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

namespace {
// The mesh format counts in 16 bits, so a big model is several objects.
constexpr int kFacesPerMeshObject = 20000;

QByteArray meshOf(int faces)
{
    QByteArray editor;
    for (int done = 0, part = 0; done < faces; ++part) {
        const int count = std::min(kFacesPerMeshObject, faces - done);
        const int vertexCount = count + 2;
        QVector<float> xyz;
        xyz.reserve(3 * vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            xyz << float(v % 100) << float(v / 100) << float((v * 7) % 13);
        QVector<int> abc;
        abc.reserve(3 * count);
        for (int f = 0; f < count; ++f)
            abc << f << f + 1 << f + 2;
        editor += ModelFiles::objectChunk("part" + QByteArray::number(part),
                                          ModelFiles::vertexChunk(xyz) + ModelFiles::faceChunk(abc));
        done += count;
    }
    return ModelFiles::meshFile(editor);
}

QByteArray maoOf(int faces)
{
    ModelFiles::MaoObject object;
    object.id = 1;
    const int vertexCount = faces + 2;
    object.vertices.reserve(3 * vertexCount);
    for (int v = 0; v < vertexCount; ++v)
        object.vertices << double(v % 100) << double(v / 100) << double((v * 7) % 13);
    object.texCoords = {0.0, 0.0};
    object.faces.reserve(faces);
    for (int f = 0; f < faces; ++f)
        object.faces.append(ModelFiles::MaoFace{{f, f + 1, f + 2}, {0, 0, 0}, "grey"});
    ModelFiles::MaoMaterial material;
    material.name = "grey";
    return ModelFiles::maoFile({object}, {material});
}

// One file per format and size, written once for the whole run.
QString modelFile(bool mesh, int faces)
{
    static QTemporaryDir dir;
    static std::map<std::pair<bool, int>, QString> made;
    const auto key = std::make_pair(mesh, faces);
    if (const auto it = made.find(key); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("model%1.%2").arg(faces).arg(mesh ? "3ds" : "mao"));
    ModelFiles::writeFile(path, mesh ? meshOf(faces) : maoOf(faces));
    made.emplace(key, path);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 le(const QByteArray &data, qsizetype at, int bytes)
{
    quint32 v = 0;
    std::memcpy(&v, data.constData() + at, size_t(bytes));
    return v;
}

// Chunk headers down the containers the reader opens; other chunks skipped.
qsizetype walkChunks(const QByteArray &data, qsizetype from, qsizetype to)
{
    qsizetype chunks = 0;
    while (from + 6 <= to) {
        const quint32 id = le(data, from, 2);
        const qsizetype length = qsizetype(le(data, from + 2, 4));
        if (length < 6 || from + length > to)
            break;
        ++chunks;
        qsizetype body = from + 6;
        if (id == 0x4000)
            body += qsizetype(std::strlen(data.constData() + body)) + 1;
        if (id == 0x4D4D || id == 0x3D3D || id == 0x4000 || id == 0x4100)
            chunks += walkChunks(data, body, from + length);
        from += length;
    }
    return chunks;
}

// The object headers of a binary model file without keyframes or skins.
qsizetype walkObjects(const QByteArray &data)
{
    constexpr qsizetype kFileHeader = 80;
    constexpr qsizetype kObjectHeader = 200;
    const qsizetype objects = qsizetype(le(data, 72, 4));
    qsizetype at = kFileHeader;
    for (qsizetype k = 0; k < objects && at + kObjectHeader <= data.size(); ++k) {
        const qsizetype vertices = qsizetype(le(data, at + 48, 4));
        const qsizetype texCoords = qsizetype(le(data, at + 52, 4));
        const qsizetype faces = qsizetype(le(data, at + 56, 4));
        at += kObjectHeader + 24 * vertices + 16 * texCoords + 44 * faces;
    }
    return at;
}
} // namespace

static void BM_ReadModel(benchmark::State &state)
{
    const bool mesh = state.range(0) == 0;
    const int faces = int(state.range(1));
    const QString path = modelFile(mesh, faces);
    qsizetype read = 0;
    for (auto _ : state) {
        const QByteArray data = readAll(path);
        if (mesh) {
            S3dsModel model;
            if (S3dsReader::parse(data, model) != S3dsReader::Result::Ok)
                state.SkipWithError("the mesh file was refused");
            read = model.objects.size();
        } else {
            SMaoModel model;
            if (SMaoReader::parse(data, model) != SMaoReader::Result::Ok)
                state.SkipWithError("the binary model file was refused");
            read = model.objects.size();
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel(mesh ? "3ds" : "mao");
}
BENCHMARK(BM_ReadModel)
    ->ArgsProduct({{0, 1}, {20000, 200000}})
    ->Unit(benchmark::kMillisecond);

static void BM_ReadAndWalkHeaders(benchmark::State &state)
{
    const bool mesh = state.range(0) == 0;
    const int faces = int(state.range(1));
    const QString path = modelFile(mesh, faces);
    for (auto _ : state) {
        const QByteArray data = readAll(path);
        benchmark::DoNotOptimize(mesh ? walkChunks(data, 0, data.size()) : walkObjects(data));
    }
    state.SetLabel(mesh ? "3ds" : "mao");
}
BENCHMARK(BM_ReadAndWalkHeaders)
    ->ArgsProduct({{0, 1}, {20000, 200000}})
    ->Unit(benchmark::kMillisecond);

namespace {
constexpr int kResourceRequests = 2000;

void drawAt(int id, int i)
{
    const double s = 0.0005;
    glLoadIdentity();
    glTranslated(-0.9 + (i % 40) * 0.045, -0.9 + (i / 40 % 40) * 0.045, 0.0);
    glRotated(30.0, 0.0, 0.0, 1.0);
    glScaled(s, s, s);
    S3DResourceManager::instance()->drawResource(id, 3, 0.0);
}

// The model is drawn small and turned, so that every draw costs its
// vertices rather than its fill.
bool startDrawing(GLScope &gl, benchmark::State &state)
{
    if (!gl.start(64, 100.0)) {
        state.SkipWithError("no OpenGL context (run under Xvfb with GLX)");
        return false;
    }
    glEnable(GL_DEPTH_TEST);
    return true;
}
} // namespace

// 2,000 requests of one mesh file under a kind that never finds an earlier
// resource: each gets its own id and resource, draws once, and is let go.
static void BM_ResourcesOfOneModel(benchmark::State &state)
{
    GLScope gl;
    if (!startDrawing(gl, state))
        return;
    const QString text = modelFile(true, int(state.range(0))) + QStringLiteral("\tfalse");
    S3DResourceManager *cache = S3DResourceManager::instance();
    QList<int> ids(kResourceRequests);
    for (auto _ : state) {
        for (int i = 0; i < kResourceRequests; ++i)
            ids[i] = cache->getResource(18, text, 1, i);
        for (int i = 0; i < kResourceRequests; ++i)
            drawAt(ids.at(i), i);
        for (int i = 0; i < kResourceRequests; ++i)
            cache->releaseResource(ids.at(i), S3DResourceManager::userText(1, i));
        glFinish();
    }
    state.SetLabel("2000 resources");
}

// Baseline: one resource of the same file, loaded once and drawn 2,000 times.
static void BM_OneModelDrawnOften(benchmark::State &state)
{
    GLScope gl;
    if (!startDrawing(gl, state))
        return;
    const QString text = modelFile(true, int(state.range(0))) + QStringLiteral("\tfalse");
    S3DResourceManager *cache = S3DResourceManager::instance();
    for (auto _ : state) {
        const int id = cache->getResource(18, text, 1, 0);
        for (int i = 0; i < kResourceRequests; ++i)
            drawAt(id, i);
        cache->releaseResource(id, S3DResourceManager::userText(1, 0));
        glFinish();
    }
    state.SetLabel("1 resource, 2000 draws");
}
BENCHMARK(BM_OneModelDrawnOften)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResourcesOfOneModel)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    // The reading cases need no display; without one the drawing cases skip.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerModelAndEnvironmentResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
