// The loader's pass over a node position file of 100,000 and 1,000,000
// lines, against a plain read of the same file that only splits each line
// into its fields. The scenario holds 100 devices; the lines cycle over 200
// ids, so half name a device and half name none, every one at time 0 as a
// written file's initial positions are.

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "../Wizards/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPositionFileDevices = 100;

struct BenchPositionFile
{
    QTemporaryDir dir;
    QString path;
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<SFileInputHandler> loader;

    explicit BenchPositionFile(int lines)
    {
        path = dir.filePath(QStringLiteral("s.nodes"));
        QByteArray text;
        text.reserve(qsizetype(lines) * 36);
        for (int i = 0; i < lines; ++i) {
            const int id = i % (2 * kPositionFileDevices) + 1;
            text += QByteArray::number(id) + " 0 (" + QByteArray::number((i * 37) % 1000) + ".5, "
                + QByteArray::number((i * 91) % 1000) + ", 0) 90 0\n";
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);

        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int i = 0; i < kPositionFileDevices; ++i)
            scenario->addNode(new SNode3D(0, scenario->rootHierarchy()));
        const QString config = dir.filePath(QStringLiteral("s.config"));
        QFile configFile(config);
        if (configFile.open(QIODevice::WriteOnly))
            configFile.write("EXPERIMENT-NAME s\nTERRAIN-DIMENSIONS (1000, 1000)\nNODE-PLACEMENT FILE\n"
                             "NODE-POSITION-FILE " + QFile::encodeName(path) + "\n");
        loader = std::make_unique<SFileInputHandler>(config);
        loader->prepareParameterStore(scenario);
        scenario->configGlobal()->setNodePositionFile(path);
    }
    ~BenchPositionFile()
    {
        loader.reset();
        SFileIOHandler::instance()->clearParameterIndex();
        SVisualizerApp::instance()->removeScenario(scenario);
    }
};

void BM_PositionFileLoad(benchmark::State &state)
{
    benchLoaderApplication();
    BenchPositionFile f(int(state.range(0)));
    for (auto _ : state)
        f.loader->processNodePositions();
}
BENCHMARK(BM_PositionFileLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the pass cannot do without: each line read and cut into its fields,
// here at each blank (the cheapest split Qt offers).
void BM_PositionFileReadAndSplit(benchmark::State &state)
{
    benchLoaderApplication();
    BenchPositionFile f(int(state.range(0)));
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
BENCHMARK(BM_PositionFileReadAndSplit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
