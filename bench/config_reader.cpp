// Reading keyword files: the reader against a plain read-and-split of the
// same file, at 100k, 500k and 2M lines.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <climits>
#include <map>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A scenario of about `lines` lines: qualifiers, indices, comments, blank
// lines and 20 side files.
QString scenario(int lines)
{
    static std::map<int, QString> made;
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    const QString path = folder().filePath(QStringLiteral("bench%1.config").arg(lines));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk = "# generated scenario\nVERSION 12.10\n";
    for (int s = 0; s < 20; ++s) {
        const QByteArray side = "side" + QByteArray::number(s) + ".txt";
        QFile sideFile(folder().filePath(QString::fromLatin1(side)));
        sideFile.open(QIODevice::WriteOnly);
        for (int k = 0; k < 50; ++k)
            sideFile.write("1 0S (" + QByteArray::number(k) + ", 2, 3)\n");
        chunk += "SIDE" + QByteArray::number(s) + "-FILE " + side + "\n";
    }
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i % 5000 + 1);
        switch (i % 6) {
        case 0: chunk += "[" + n + "] MAC-PROTOCOL MACDOT11\n"; break;
        case 1: chunk += "[" + n + " thru " + QByteArray::number(i % 5000 + 9) + "] PHY-MODEL[1] PHY802.11b\n"; break;
        case 2: chunk += "ROUTING-PROTOCOL BELLMANFORD   # a comment\n"; break;
        case 3: chunk += "[N8-192.0." + QByteArray::number(i % 200) + ".0] PHY-RX-MODEL SNR-THRESHOLD-BASED\n"; break;
        case 4: chunk += "\n"; break;
        default: chunk += "[" + n + "] QUEUE-SIZE[" + QByteArray::number(i % 4) + "] 50000\n"; break;
        }
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    made[lines] = path;
    return path;
}

void quiet()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef __GLIBC__
    // Both sides allocate and free hundreds of megabytes per iteration.
    // Left to its own heuristics the allocator hands the heap back to the
    // system after some iterations and not others, depending on what ran
    // before; the page faults that follow then swamp the reading itself
    // (the plain read alone varied tenfold between runs). Keep freed memory
    // in the process so each side measures its own work.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
    ConfigLog::setSink([](const QString &, bool) {});
    SFileIOHandler::setStatusSink([](const QString &) {});
    qputenv("KELIO_HOME", QFile::encodeName(folder().path()));
    QDir::setCurrent(folder().path());
}

void BM_CacheConfigurationFile(benchmark::State &state)
{
    quiet();
    const QByteArray path = QFile::encodeName(scenario(int(state.range(0))));
    const auto read = [&path] {
        std::unique_ptr<NodeInput> store(IO_NewNodeInput(true));
        benchmark::DoNotOptimize(IO_CacheConfigurationFile(store.get(), path.constData()));
        benchmark::DoNotOptimize(store->lineCount);
    };
    // The largest size runs a single iteration: without this untimed round
    // it would time the first touch of the memory rather than the reading.
    read();
    for (auto _ : state)
        read();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainReadAndSplit(benchmark::State &state)
{
    quiet();
    const QString path = scenario(int(state.range(0)));
    const auto read = [&path] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = file.readAll().split('\n');
        benchmark::DoNotOptimize(lines.size());
    };
    read();
    for (auto _ : state)
        read();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CacheConfigurationFile)->Arg(100000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndSplit)->Arg(100000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
