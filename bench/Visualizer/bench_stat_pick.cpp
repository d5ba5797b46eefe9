// The analyze action's choice of a statistics file: folders of 1,000 and
// 10,000 ".stat" files among as many other files, no file named after the
// run, every tenth name holding the experiment name. Beside it, the same
// folders listed by QDir::entryInfoList sorted by time, which the choice
// must not cost much more than.

#include "Visualizer/App/SVisualizerApp.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// One folder per size, written once for the whole program: writing it is
// not the work measured.
const QString &benchStatFolder(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    static std::map<int, QString> paths;
    auto found = paths.find(count);
    if (found != paths.end())
        return found->second;
    auto dir = std::make_unique<QTemporaryDir>();
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    for (int i = 0; i < count; ++i) {
        const QString stem = i % 10 == 0 ? QStringLiteral("demo_%1").arg(i) : QStringLiteral("other_%1").arg(i);
        for (const QString &name : QStringList{stem + QStringLiteral(".stat"), stem + QStringLiteral(".trace")}) {
            QFile file(dir->filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("x");
            file.flush();
            // Times spread and repeated, so ties occur.
            file.setFileTime(base.addSecs((i * 7919) % (count / 2 + 1)), QFileDevice::FileModificationTime);
        }
    }
    const QString path = dir->path();
    folders.emplace(count, std::move(dir));
    return paths.emplace(count, path).first->second;
}

} // namespace

static void BM_PickStatFile(benchmark::State &state)
{
    const QString &folder = benchStatFolder(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SVisualizerApp::pickStatFile(folder, QStringLiteral("absent"), QStringLiteral("demo")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PickStatFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_EntryInfoListByTime(benchmark::State &state)
{
    const QString &folder = benchStatFolder(int(state.range(0)));
    for (auto _ : state) {
        QDir dir(folder);
        benchmark::DoNotOptimize(dir.entryInfoList(QStringList{QStringLiteral("*.stat")}, QDir::Files, QDir::Time));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EntryInfoListByTime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
