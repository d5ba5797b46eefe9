// Parsing a ".stat" file against the floor of reading its lines: one pass,
// so parsing stays within a small factor of QFile::readLine into one reused
// buffer, and 10x the file costs about 10x the time.

#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "StatFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// KELIO_BENCH_DATA names a folder that keeps the generated files between
// runs (writing the 1 GB one takes longer than reading it).
QDir folder()
{
    const QString kept = qEnvironmentVariable("KELIO_BENCH_DATA");
    if (!kept.isEmpty() && QDir().mkpath(kept))
        return QDir(kept);
    return QDir(scratch().path());
}

// Files of 1,000 to 50,000 nodes, as simulations leave them: a bigger file
// has more nodes and more interfaces per node, not ever more tiny nodes
// (which would also grow the key tables without bound).
QString fileOf(qint64 megabytes)
{
    const QString path = folder().filePath(QStringLiteral("bench-%1MB.stat").arg(megabytes));
    if (!QFile::exists(path)) {
        QRandomGenerator rng(1);
        const qint64 one = StatFileWriter::nodeLines(1, 1, rng).size();
        const qint64 perInterface = StatFileWriter::nodeLines(1, 2, rng).size() - one;
        const qint64 nodes = std::clamp<qint64>(megabytes * 50, 1000, 50000);
        const qint64 interfaces = std::max<qint64>(1, ((megabytes << 20) / nodes - (one - perInterface)) / perInterface);
        StatFileWriter::write(path, megabytes << 20, int(interfaces));
    }
    return path;
}

// Resident and peak resident bytes of the process (VmRSS, VmHWM).
std::pair<double, double> residentAndPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
        }
    }
    return {rss, hwm};
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void BM_CountLines(benchmark::State &state)
{
    const QString path = fileOf(state.range(0));
    QByteArray buffer(SStatFileParser::MaxLineBytes + 2, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        qint64 lines = 0;
        while (file.readLine(buffer.data(), buffer.size()) > 0)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_Parse(benchmark::State &state)
{
    const QString path = fileOf(state.range(0));
    const double fileBytes = double(QFileInfo(path).size());
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const double before = residentAndPeak().first;
        state.ResumeTiming();
        std::optional<SStatFileData> data(std::in_place);
        data->setFilePath(path);
        {
            SStatFileParser parser;
            benchmark::DoNotOptimize(parser.parse(&*data));
        }
        state.PauseTiming();
        // Added memory against the file size: what the record holds once
        // read, and the peak while reading.
        const auto [after, peak] = residentAndPeak();
        state.counters["held_per_file_byte"] = (after - before) / fileBytes;
        state.counters["peak_per_file_byte"] = (peak - before) / fileBytes;
        state.counters["nodes"] = double(data->nodeIds.size());
        // Freeing the record is not part of reading it: it goes while the
        // clock stands, not at the end of the loop's body.
        data.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

} // namespace

BENCHMARK(BM_CountLines)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Parse)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The parse logs go to a throw-away home.
    qputenv("HOME", scratch().path().toUtf8());
    QDir().mkpath(scratch().path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
