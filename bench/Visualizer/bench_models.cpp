// Reading model files of 20,000 and 200,000 faces, in both formats, beside a
// baseline that reads the same bytes and only walks the files' headers:
// chunk headers of the mesh format, object headers of the binary format.

#include "Visualizer/S3dsReader.h"
#include "Visualizer/SMaoModel.h"

#include "../../tests/Visualizer/SModelFileWriters.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
