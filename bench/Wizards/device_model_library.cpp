// Device model library: loading 200 models in 20 files and 2,000 in 200
// (50 lines each) against a plain read-and-split of the same files, and a
// save with the library loaded but unchanged.

#include "BenchApplication.h"

#include "Wizards/SRouterModelLibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// An installation of files x models, 50 lines a model, and a home.
struct BenchLibraryTree
{
    QTemporaryDir install;
    QTemporaryDir home;
    explicit BenchLibraryTree(int files)
    {
        for (int f = 0; f < files; ++f) {
            const QString folder = install.filePath(QStringLiteral("libraries/set%1").arg(f % 7));
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/f%1.device-models").arg(f));
            file.open(QIODevice::WriteOnly);
            QByteArray text;
            for (int m = 0; m < 10; ++m) {
                text += "ROUTER-MODEL model-" + QByteArray::number(f) + "-" + QByteArray::number(m) + "\n#%TYPE DEVICE\n";
                for (int l = 0; l < 48; ++l)
                    text += "PARAMETER-" + QByteArray::number(l) + "[" + QByteArray::number(l % 3) + "] value " +
                            QByteArray::number(l) + "\n";
                text += "\n";
            }
            file.write(text);
        }
        QDir().mkpath(install.filePath(QStringLiteral("gui/devices")));
        qputenv("KELIO_HOME", QFile::encodeName(install.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
    }
};

void BM_DeviceModelLoad(benchmark::State &state)
{
    benchLibraryApplication();
    BenchLibraryTree tree(int(state.range(0)));
    for (auto _ : state) {
        SRouterModelLibrary library;
        library.load();
        benchmark::DoNotOptimize(library.models().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
}
BENCHMARK(BM_DeviceModelLoad)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The floor: read every file and split every line into words.
void BM_DeviceModelPlainSplit(benchmark::State &state)
{
    benchLibraryApplication();
    BenchLibraryTree tree(int(state.range(0)));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (auto _ : state) {
        qsizetype words = 0;
        for (int f = 0; f < state.range(0); ++f) {
            QFile file(tree.install.filePath(QStringLiteral("libraries/set%1/f%2.device-models").arg(f % 7).arg(f)));
            file.open(QIODevice::ReadOnly);
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                words += line.trimmed().split(blanks, Qt::SkipEmptyParts).size();
        }
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(BM_DeviceModelPlainSplit)->Arg(200)->Unit(benchmark::kMillisecond);

// A save's part: the loaded, unchanged library writes nothing.
void BM_DeviceModelUnchangedWrite(benchmark::State &state)
{
    benchLibraryApplication();
    BenchLibraryTree tree(200);
    SRouterModelLibrary library;
    library.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(library.writeModel());
}
BENCHMARK(BM_DeviceModelUnchangedWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
