// A whole save of loaded scenarios: 2,000 and 20,000 devices, a tenth of
// them switches with 8 ports each (3 subnets and 5 links), and per 20,000
// devices 200 subnets, 10,000 links, 50 hierarchies and 100 node groups (the
// smaller scenario has a tenth of each). The larger save should cost at most
// 12 times the smaller, and a save at most 1.5 times the load of the same
// file: the "load_ms" and "save_per_load" counters give the load measured in
// the same run.

#include "BenchBatchMain.h"
#include "ScenarioGenerator.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using ScenarioGenerator::networkText;

// The scenario text of `devices` devices (a multiple of 2,000).
QString writerSaveScenario(int devices)
{
    const int subnets = devices / 100;
    const int links = devices / 2;
    const int hierarchies = devices / 400;
    const int groups = devices / 200;
    const int switches = devices / 10;
    // Switches take the highest ids; every other device is an end system.
    const int firstSwitch = devices - switches + 1;
    const int endSystems = devices - switches;
    QString text = QStringLiteral("VERSION 5.1\nEXPERIMENT-NAME writer-save\nSIMULATION-TIME 100S\n"
                                  "NODE-PLACEMENT UNIFORM\nMAC-PROTOCOL MACDOT11\n"
                                  "SWITCH-PORT-MAPPING-TYPE AUTO\n");
    // Subnets: the end systems in equal runs, and three switches per
    // subnet slot, each switch in three neighbouring subnets.
    QList<QStringList> members(subnets);
    const int perSubnet = endSystems / subnets;
    for (int s = 0; s < subnets; ++s)
        for (int id = s * perSubnet + 1; id <= (s + 1) * perSubnet; ++id)
            members[s] << QString::number(id);
    for (int w = 0; w < switches; ++w)
        for (int k = 0; k < 3; ++k)
            members[(w + k * 7) % subnets] << QString::number(firstSwitch + w);
    int network = 0;
    for (int s = 0; s < subnets; ++s, ++network) {
        const QString address = networkText(network, 0);
        text += QStringLiteral("SUBNET N7-%1 { %2 }\n").arg(address, members.at(s).join(QStringLiteral(", ")));
        text += QStringLiteral("[N7-%1] MAC-PROTOCOL MAC802.3\n").arg(address);
    }
    // Links: five per switch, each to an end system of its own.
    for (int l = 0; l < links; ++l, ++network) {
        const int sw = firstSwitch + l / 5;
        const int end = 1 + (l * 37) % endSystems;
        text += QStringLiteral("LINK N2-%1 { %2, %3 }\n").arg(networkText(network, 0)).arg(sw).arg(end);
        if (l % 10 == 0)
            text += QStringLiteral("[N2-%1] LINK-BANDWIDTH 10000000\n").arg(networkText(network, 0));
    }
    for (int w = 0; w < switches; ++w)
        text += QStringLiteral("[%1] SWITCH YES\n").arg(firstSwitch + w);
    // Hierarchies of end systems, in equal runs from the first.
    const int perHierarchy = endSystems / hierarchies / 2;
    for (int h = 0; h < hierarchies; ++h) {
        const int first = h * perHierarchy + 1;
        text += QStringLiteral("COMPONENT %1 {%2 thru %3} 0 %4 100 0 50 50 0 CONSTRAINED\n")
                    .arg(h + 1)
                    .arg(first)
                    .arg(first + perHierarchy - 1)
                    .arg(100 + 60 * h);
    }
    // Node groups of ten end systems each.
    for (int g = 0; g < groups; ++g) {
        QStringList ids;
        for (int k = 0; k < 10; ++k)
            ids << QString::number(1 + (g * 97 + k * 13) % endSystems);
        text += QStringLiteral("GUI-GROUP-NAME[%1] group%1\nGUI-GROUP-MEMBERS[%1] {%2}\n")
                    .arg(g)
                    .arg(ids.join(QStringLiteral(", ")));
    }
    // Node-qualified keys, as a designed scenario has them.
    for (int id = 1; id <= endSystems; id += 3)
        text += QStringLiteral("[%1] ROUTING-PROTOCOL OSPFv2\n[%1] HOSTNAME host%1\n").arg(id);
    return text;
}

void BM_WriterSave(benchmark::State &state)
{
    const int devices = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("generated.config"));
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            file.write(writerSaveScenario(devices).toLatin1());
    }
    const QString saved = dir.filePath(QStringLiteral("saved/generated.config"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    SVisualizerApp *app = SVisualizerApp::instance();
    SFileIOHandler *io = SFileIOHandler::instance();
    double loadMs = 0.0;
    double saveMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *scenario = new S3DVisualizerScenario;
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        bool done = false;
        try {
            QElapsedTimer clock;
            clock.start();
            done = io->loadScenario(path, scenario);
            loadMs = double(clock.nsecsElapsed()) / 1e6;
            state.ResumeTiming();
            clock.start();
            done = done && io->saveScenario(saved, path, scenario, false);
            saveMs = double(clock.nsecsElapsed()) / 1e6;
            state.PauseTiming();
        } catch (const SFileIOException &e) {
            e.handle();
        }
        if (!done)
            state.SkipWithError("the generated scenario was not loaded and saved");
        app->removeScenario(scenario);
        QFile::remove(saved);
        state.ResumeTiming();
    }
    state.counters["load_ms"] = loadMs;
    state.counters["save_per_load"] = loadMs > 0 ? saveMs / loadMs : 0.0;
    state.SetComplexityN(devices);
}
BENCHMARK(BM_WriterSave)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBatchBenchmarks(argc, argv, true);
}
