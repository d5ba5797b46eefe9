// The placement wizard's import pass over a node position file of 10,000
// and 100,000 lines (20 per node: an initial position and 19 later ones),
// against a plain read of the same file that only splits each line at its
// blanks. Ten times the lines should take at most fifteen times as long,
// and the pass at most four times the plain read. A tenth of the nodes lie
// outside the placement area and one node in a hundred exists already, so
// every id list the pass keeps is in use; the question is answered Yes.

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SNodePositionFile.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kLinesPerNode = 20;

struct BenchNodesFile
{
    QTemporaryDir dir;
    QString path;
    S3DVisualizerScenario *scenario = nullptr;
    TerrainData area;

    explicit BenchNodesFile(int lines)
    {
        path = dir.filePath(QStringLiteral("import.nodes"));
        const int nodes = lines / kLinesPerNode;
        QByteArray text;
        text.reserve(qsizetype(lines) * 40);
        for (int line = 0; line < kLinesPerNode; ++line) {
            for (int node = 1; node <= nodes; ++node) {
                const int x = node % 10 == 0 ? 1500 + node % 400 : (node * 37) % 1000;
                text += QByteArray::number(node) + ' ' + QByteArray::number(line * 10) + "S (" + QByteArray::number(x)
                    + ".5, " + QByteArray::number((node * 91 + line) % 1000) + ", 0) 90 0\n";
            }
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);

        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SScenarioSettings *settings = scenario->configGlobal()->settings();
        settings->coordinateSystem = 0;
        settings->terrainDimensions[0] = 2000;
        settings->terrainDimensions[1] = 2000;
        for (int node = 100; node <= nodes; node += 100)
            scenario->addNode(new SNode3D(node, scenario->rootHierarchy()));
        area.dimensions.common = {1000, 1000, 0};
    }
    ~BenchNodesFile() { SVisualizerApp::instance()->removeScenario(scenario); }
};

void BM_NodesImport(benchmark::State &state)
{
    benchLoaderApplication();
    BenchNodesFile f(int(state.range(0)));
    const SNodePositionFile::Ask yes = [](const QString &, bool question) { return question; };
    for (auto _ : state) {
        const SNodePositionFile::ImportResult result =
            SNodePositionFile::importPass(f.path, f.scenario, f.area, yes);
        if (!result.ok)
            state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(result.toPlace.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NodesImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// What the pass cannot do without: each line read and cut at its blanks.
void BM_NodesReadAndSplit(benchmark::State &state)
{
    benchLoaderApplication();
    BenchNodesFile f(int(state.range(0)));
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        QString line;
        qsizetype fields = 0;
        while (in.readLineInto(&line))
            fields += line.split(QLatin1Char(' ')).size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_NodesReadAndSplit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
