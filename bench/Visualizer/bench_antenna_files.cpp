// The antenna pattern readers over generated files at azimuth resolutions
// of 360 and 3,600 (one point per step, so the finer file is ten times the
// input), each against a baseline run in the same process that reads the
// same bytes and splits them into lines and words without copying any (a
// scan that parses no number). A reader should stay within 3x its
// baseline, and the 3,600 file within 15x the 360 one.
#include "Visualizer/Scene/SAntenna.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int benchAntennaPatterns = 8;
constexpr int benchAntennaRows = 19;

QTemporaryDir &benchAntennaDir()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray benchAntennaNumber(double value)
{
    return QByteArray::number(value, 'f', 2);
}

double benchAntennaGain(int pattern, double angle)
{
    return 12.0 * std::cos((angle - 45.0 * pattern) * 3.14159265358979 / 180.0) - 4.0;
}

// Format 1: every pattern a point per step; format 2: per pattern, rows
// every 10 degrees of elevation with a point per step; format 3: a classic
// file whose horizontal cut has a point per step, then a vertical one.
QString benchAntennaFile(int format, int steps)
{
    static QMap<QString, QString> made;
    const QString key = QStringLiteral("f%1-%2").arg(format).arg(steps);
    if (made.contains(key))
        return made.value(key);
    QByteArray text;
    const double step = 360.0 / steps;
    if (format == 1) {
        text += QByteArray::number(benchAntennaPatterns * (steps + 1)) + '\n';
        for (int p = 0; p < benchAntennaPatterns; ++p)
            for (int k = 0; k <= steps; ++k)
                text += benchAntennaNumber(k * step) + ' ' + benchAntennaNumber(benchAntennaGain(p, k * step)) + '\n';
    } else if (format == 2) {
        for (int p = 0; p < 2; ++p)
            for (int r = 0; r < benchAntennaRows; ++r)
                for (int k = 0; k <= steps; ++k)
                    text += QByteArray::number(r * 10) + '\t' + benchAntennaNumber(k * step) + '\t'
                            + benchAntennaNumber(benchAntennaGain(p, k * step) - r * 0.1) + '\n';
    } else {
        text += "Generated sector antenna\nHH " + QByteArray::number(steps + 1) + '\n';
        for (int k = 0; k <= steps; ++k)
            text += benchAntennaNumber(k * step - 180.0) + ' ' + benchAntennaNumber(benchAntennaGain(0, k * step)) + '\n';
        text += "VV " + QByteArray::number(steps + 1) + '\n';
        for (int k = 0; k <= steps; ++k)
            text += benchAntennaNumber(k * step - 180.0) + " -3.00\n";
    }
    const QString path = benchAntennaDir().filePath(key);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    made.insert(key, path);
    return path;
}

} // namespace

// The reader of the format and the reach per degree of every pattern.
static void BM_AntennaRead(benchmark::State &state)
{
    const int format = int(state.range(0));
    const int steps = int(state.range(1));
    const QString path = benchAntennaFile(format, steps);
    SAntenna antenna(0, 0, 30.0, -90.0, 1.5, 2.4e9, 1.0, 2.0, 0, 2.0, format);
    for (auto _ : state) {
        antenna.setPatternCount(format == 2 ? 2 : benchAntennaPatterns);
        antenna.setAzimuthResolution(steps);
        antenna.loadPatternFile(path);
        benchmark::DoNotOptimize(antenna.ranges().back().back());
    }
    state.counters["bytes"] = double(QFile(path).size());
}

// Baseline: the same bytes read, cut into lines and each line into words
// at blanks, ":" and ",", without a copy of any of them.
static void BM_AntennaBaseline(benchmark::State &state)
{
    const QString path = benchAntennaFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no file");
        const QByteArray data = file.readAll();
        long long lines = 0;
        long long words = 0;
        long long letters = 0;
        bool inWord = false;
        for (const char c : data) {
            const bool separator = c == ' ' || c == '\t' || c == '\r' || c == ':' || c == ',' || c == '\n';
            if (!separator) {
                words += inWord ? 0 : 1;
                letters += c;
            }
            inWord = !separator;
            lines += c == '\n' ? 1 : 0;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(letters);
    }
}

BENCHMARK(BM_AntennaBaseline)->ArgsProduct({{1, 2, 3}, {360, 3600}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AntennaRead)->ArgsProduct({{1, 2, 3}, {360, 3600}})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
