// The elevation readers over generated grids: a DEM of 1201 x 1201 samples
// and DTED files of 1201 x 1201 and 3601 x 3601, each against a baseline
// run in the same process that reads the same bytes and decodes every
// sample without any check. A reader should stay within 3x its baseline,
// and the 3601 grid (9x the samples) within 13.5x the 1201 one.
#include "ConfigFileParser/SFileIOException.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFile.h"

#include "../../tests/Visualizer/STerrainFileWriters.h"

#include <QCoreApplication>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QTemporaryDir &benchTerrainDir()
{
    static QTemporaryDir dir;
    return dir;
}

int benchTerrainHeight(int i, int k)
{
    return int(300 + 200 * std::sin(i * 0.01) * std::cos(k * 0.013) + (i + k) % 7);
}

// Generated once per kind and size.
QString benchTerrainFile(bool dem, int side)
{
    static QMap<QString, QString> made;
    const QString key = QStringLiteral("%1-%2").arg(dem ? "dem" : "dted").arg(side);
    if (made.contains(key))
        return made.value(key);
    const QString path = benchTerrainDir().filePath(key);
    if (dem) {
        TerrainFiles::DemSpec spec;
        spec.profiles = spec.points = side;
        spec.value = benchTerrainHeight;
        TerrainFiles::writeFile(path, TerrainFiles::demBytes(spec));
    } else {
        TerrainFiles::DtedSpec spec;
        spec.lines = spec.points = side;
        spec.longitudeTenths = spec.latitudeTenths = side > 1201 ? 10 : 30;
        spec.northEast = "350000N1190000W";
        spec.value = benchTerrainHeight;
        TerrainFiles::writeFile(path, TerrainFiles::dtedBytes(spec));
    }
    made.insert(key, path);
    return path;
}

// Reads the file into `bytes`, which keeps its storage between runs: fresh
// pages for every run made the baselines swing by a factor of 50 on a
// virtual machine.
void benchTerrainBytes(const QString &path, std::vector<char> &bytes)
{
    STerrainFile file = openTerrainFile(path);
    std::fseek(file.get(), 0, SEEK_END);
    bytes.resize(size_t(std::ftell(file.get())));
    std::rewind(file.get());
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t read = std::fread(bytes.data() + done, 1, std::min<size_t>(1 << 16, bytes.size() - done), file.get());
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
}

void benchTerrainCorrectionOff()
{
    QSettings preferences(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    preferences.setValue(QStringLiteral("terrain/enable_terrain_correction"), false);
}

} // namespace

// The DEM reader: type A record, every profile, void filling.
static void BM_DemRead(benchmark::State &state)
{
    const QString path = benchTerrainFile(true, int(state.range(0)));
    for (auto _ : state) {
        STerrainFile file = openTerrainFile(path);
        DemFile dem;
        DEM_ReadFile(file.get(), &dem);
        for (size_t k = 0; k < dem.profiles.size(); ++k)
            DEM_ReadProfile(file.get(), int(k) + 1, &dem.profiles[k], float(dem.resolution[2]));
        DEM_FillVoids(&dem);
        benchmark::DoNotOptimize(dem.profiles.back().elevations.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// Baseline: the same bytes, every blank-separated integer after the type A
// record decoded without a check.
static void BM_DemBaseline(benchmark::State &state)
{
    const QString path = benchTerrainFile(true, int(state.range(0)));
    std::vector<char> bytes;
    std::vector<std::int16_t> values;
    for (auto _ : state) {
        benchTerrainBytes(path, bytes);
        values.clear();
        values.reserve(size_t(state.range(0) * state.range(0)));
        long long sum = 0;
        int value = 0;
        bool inNumber = false;
        for (size_t i = 1024; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                inNumber = true;
            } else if (inNumber) {
                values.push_back(std::int16_t(value));
                sum += value;
                value = 0;
                inNumber = false;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// The DTED reader: the four records and the two passes over the data.
static void BM_DtedRead(benchmark::State &state)
{
    benchTerrainCorrectionOff();
    const QString path = benchTerrainFile(false, int(state.range(0)));
    SDtedTerrain *reader = SDtedTerrain::instance();
    for (auto _ : state) {
        STerrainFile file = openTerrainFile(path);
        DtedFile dted;
        reader->readUserHeader(file.get(), &dted);
        reader->readDataSetIdentification(file.get(), &dted);
        reader->readAccuracyDescription(file.get());
        reader->readElevations(file.get(), &dted);
        benchmark::DoNotOptimize(dted.lines.back().back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// Baseline: the same bytes, every sample decoded without a check.
static void BM_DtedBaseline(benchmark::State &state)
{
    const QString path = benchTerrainFile(false, int(state.range(0)));
    const int side = int(state.range(0));
    std::vector<char> bytes;
    std::vector<std::int16_t> samples(size_t(side) * size_t(side));
    for (auto _ : state) {
        benchTerrainBytes(path, bytes);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data()) + TerrainFiles::DtedData;
        std::int16_t *out = samples.data();
        for (int i = 0; i < side; ++i) {
            const unsigned char *record = data + size_t(i) * size_t(2 * side + 12) + 8;
            for (int k = 0; k < side; ++k) {
                const int magnitude = ((record[2 * k] & 0x7F) << 8) | record[2 * k + 1];
                *out++ = std::int16_t((record[2 * k] & 0x80) ? -magnitude : magnitude);
            }
        }
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

BENCHMARK(BM_DemBaseline)->Arg(1201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemRead)->Arg(1201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtedBaseline)->Arg(1201)->Arg(3601)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtedRead)->Arg(1201)->Arg(3601)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keep the bench's preferences out of the user's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
