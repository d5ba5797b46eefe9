// COMPONENT statements read into hierarchies, plus one parent look-up per
// node: 5,000 nodes in 500 statements against 50,000 nodes in 5,000. Ten
// times the input should cost at most twelve times the time.

#include "ConfigFileParser/NodeInput.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Generates a file of COMPONENT statements and times two things over it: parsing the statements
// into hierarchies and finding the parent of every node id. Each iteration makes a new scenario
// and loader, and caches, groups and indexes the file while the clock is paused. The parse must
// come before the look-ups, which search what it built.
QTemporaryDir &benchHierarchyDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString benchHierarchyFile(int statements, int nodesPerStatement)
{
    const QString path = benchHierarchyDir().filePath(QStringLiteral("h%1.config").arg(statements));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return path;
    QByteArray text = "VERSION 5.1\n";
    for (int s = 1; s <= statements; ++s) {
        text += "COMPONENT " + QByteArray::number(s) + " {";
        // Every statement but the first of each ten names the one before it, so nesting stops at
        // ten levels. Statement 2 reads "{H1 11 thru 20}" with ten nodes each; statement 11 starts
        // a new chain, since 11 % 10 is 1.
        if (s > 1 && s % 10 != 1)
            text += 'H' + QByteArray::number(s - 1) + ' ';
        const int first = (s - 1) * nodesPerStatement + 1;
        text += QByteArray::number(first) + " thru " + QByteArray::number(first + nodesPerStatement - 1);
        text += "} 0 100 100 0 50 50 0 CONSTRAINED LABEL=\"a b\"\n";
    }
    file.write(text);
    return path;
}

void BM_Hierarchies(benchmark::State &state)
{
    const int statements = int(state.range(0));
    const int perStatement = 10;
    const QString path = benchHierarchyFile(statements, perStatement);
    const QByteArray encoded = QFile::encodeName(path);
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        SFileInputHandler loader(path);
        loader.attachScenario(scenario);
        IO_CacheConfigurationFile(loader.nodeInput(), encoded.constData());
        loader.groupLinesByName();
        loader.buildParameterIndex();
        // One node stands in for all ids: the loop changes its id before each look-up, so no
        // 50,000 nodes have to be built.
        SNode3D probe(0);
        state.ResumeTiming();

        loader.parseComponentStatement();
        int found = 0;
        for (int id = 1; id <= statements * perStatement; ++id) {
            probe.setId(id);
            // A found parent adds 1 and a null adds 0; the sum also keeps the look-ups from being
            // optimised away.
            found += loader.findParentHierarchy(static_cast<const SAbstractComponent *>(&probe)) != nullptr;
        }
        benchmark::DoNotOptimize(found);

        state.PauseTiming();
        // Cleared with the clock stopped, so the next iteration builds its index afresh.
        SFileIOHandler::instance()->clearParameterIndex();
        delete scenario;
        state.ResumeTiming();
    }
    // An item is one node, not one statement: 500 statements count as 5,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * statements * perStatement);
}

} // namespace

BENCHMARK(BM_Hierarchies)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qunsetenv("KELIO_HOME");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
