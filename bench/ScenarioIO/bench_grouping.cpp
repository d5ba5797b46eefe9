// Caching, grouping and indexing a configuration file of 10,000, 100,000 and
// 1,000,000 lines, beside a plain read-and-split of the same file. The
// loader's share should stay within twice the plain read.

#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Writes one configuration file per size into a shared temporary folder and times two ways of
// reading it. BM_CacheGroupIndex takes the loader's steps in order: initialise the input, cache
// the lines, group them by name, build the index, then clear the index. BM_PlainReadAndSplit reads
// the same path with Qt alone as the yardstick. Both count a line as one item, so their rates
// compare directly.
QTemporaryDir &benchGroupingDir()
{
    // Built on first use and kept until the program ends, so the files outlast each benchmark
    // call.
    static QTemporaryDir dir;
    return dir;
}

// A file of `lines` lines: every tenth a subnet, the others parameters of
// a few hundred names, some qualified, some indexed.
QString benchGroupingFile(int lines)
{
    const QString path = benchGroupingDir().filePath(QStringLiteral("g%1.config").arg(lines));
    // The library may call a benchmark several times while it settles on an iteration count; a
    // file already there is reused.
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0) {
            text += "SUBNET N8-" + QByteArray::number(10 + (i / 65536) % 200) + '.' + QByteArray::number((i / 256) % 256)
                    + '.' + QByteArray::number(i % 256) + ".0 { " + QByteArray::number(i + 1) + " }\n";
        } else if (i % 3 == 0) {
            text += '[' + QByteArray::number(i) + "] KEY-" + QByteArray::number(i % 397) + ' ' + QByteArray::number(i) + '\n';
        } else {
            text += "KEY-" + QByteArray::number(i % 397) + '[' + QByteArray::number(i % 5) + "] value" + '\n';
        }
        // Writing out about every 1 MiB keeps the buffer small even at a million lines; the rest
        // goes out after the loop.
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    return path;
}

void BM_CacheGroupIndex(benchmark::State &state)
{
    const QString path = benchGroupingFile(int(state.range(0)));
    const QByteArray encoded = QFile::encodeName(path);
    for (auto _ : state) {
        SFileInputHandler loader(path);
        IO_InitNodeInput(loader.nodeInput(), true);
        IO_CacheConfigurationFile(loader.nodeInput(), encoded.constData());
        loader.groupLinesByName();
        loader.buildParameterIndex();
        // The index is cleared through the handler, not the loader, so that each iteration starts
        // without the previous one's. This is inside the measured time.
        SFileIOHandler::instance()->clearParameterIndex();
        benchmark::DoNotOptimize(loader.nodeInput()->lineCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainReadAndSplit(benchmark::State &state)
{
    const QString path = benchGroupingFile(int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray all = file.readAll();
        QHash<QByteArray, int> names;
        for (const QByteArray &line : all.split('\n')) {
            // Only the first word is counted: "[3] KEY-3 3" goes under "[3]", as no qualifier is
            // parsed here.
            const QList<QByteArray> words = line.split(' ');
            if (!words.isEmpty())
                ++names[words.first()];
        }
        benchmark::DoNotOptimize(names.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CacheGroupIndex)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndSplit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qunsetenv("KELIO_HOME"); // no simulator pre-parse
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
