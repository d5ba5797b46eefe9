// Parsing a ".stat" file against the floor of reading its lines: one pass,
// so parsing stays within a small factor of QFile::readLine into one reused
// buffer, and 10x the file costs about 10x the time.

#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "StatFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString fileOf(qint64 megabytes)
{
    const QString path = folder().filePath(QStringLiteral("bench-%1MB.stat").arg(megabytes));
    if (!QFile::exists(path))
        StatFileWriter::write(path, megabytes << 20);
    return path;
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
    for (auto _ : state) {
        SStatFileData data;
        data.setFilePath(path);
        SStatFileParser parser;
        benchmark::DoNotOptimize(parser.parse(&data));
        state.PauseTiming();
        // Freeing the record is not part of reading it.
        { SStatFileData discard; }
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
    qputenv("HOME", folder().path().toUtf8());
    QDir().mkpath(folder().path() + QLatin1String("/.kelioUserDir/kelio_5_1/Analyzer_data"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
