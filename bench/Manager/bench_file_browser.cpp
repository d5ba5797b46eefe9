// The file browser: filling a folder of 1,000 and 10,000 entries against a
// plain QDir listing of the same folder, and refreshing a tree with 20 and
// 200 open folders, also after 50 earlier refreshes.

#include "Manager/SCustomDirectoryView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

void touch(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
}

// A folder of n entries: files of a few kinds and one folder in fifty.
QString folderOf(int n)
{
    const QString path = root().filePath(QStringLiteral("flat%1").arg(n));
    if (QDir(path).exists())
        return path;
    QDir().mkpath(path);
    const char *suffixes[] = {"config", "stat", "trace", "ani", "txt", "nodes", "app"};
    for (int i = 0; i < n; ++i) {
        const QString name = path + QStringLiteral("/Entry_%1").arg(i, 6, 10, QLatin1Char('0'));
        if (i % 50 == 0) {
            QDir().mkpath(name);
            touch(name + QLatin1String("/inside.txt"));
        } else {
            touch(name + u'.' + QLatin1String(suffixes[i % 7]));
        }
    }
    return path;
}

// The installation the browser sees: n folders of 20 files under
// "/scenarios".
QString installationWith(int n)
{
    const QString home = root().filePath(QStringLiteral("inst%1").arg(n));
    if (!QDir(home).exists()) {
        for (int f = 0; f < n; ++f) {
            const QString folder = home + QStringLiteral("/scenarios/folder%1").arg(f, 4, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            for (int i = 0; i < 20; ++i)
                touch(folder + QStringLiteral("/file%1.config").arg(i));
        }
    }
    qputenv("KELIO_HOME", QFile::encodeName(home));
    return home;
}

void BM_FillFolder(benchmark::State &state)
{
    const QString path = folderOf(int(state.range(0)));
    installationWith(0);
    SCustomDirectoryView view;
    auto *item = new SCustomTreeWidgetItem(&view);
    item->setText(0, path);
    for (auto _ : state) {
        view.populateFolder(path, item);
        benchmark::DoNotOptimize(item->childCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor: the listing alone.
void BM_EntryInfoList(benchmark::State &state)
{
    const QString path = folderOf(int(state.range(0)));
    for (auto _ : state) {
        const QFileInfoList entries = QDir(path).entryInfoList();
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_EntryInfoList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Refresh with every "/scenarios" subfolder open; the second argument is how
// many refreshes came before the measured ones.
void BM_Refresh(benchmark::State &state)
{
    const int open = int(state.range(0));
    installationWith(open);
    SCustomDirectoryView view;
    QTreeWidgetItem *scenarios = view.topLevelItem(1);
    view.expandItem(scenarios);
    for (int i = 0; i < scenarios->childCount(); ++i)
        view.expandItem(scenarios->child(i));
    for (int i = 0; i < state.range(1); ++i)
        view.refreshTree();
    for (auto _ : state) {
        view.refreshTree();
        benchmark::DoNotOptimize(view.topLevelItemCount());
    }
    state.counters["remembered"] = double(view.expandedFolders().size());
}
BENCHMARK(BM_Refresh)->Args({20, 0})->Args({200, 0})->Args({200, 50})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
