// ".member" files: writing and reading 2,000 and 20,000 lines over 500 and
// 5,000 nodes in 100 groups.

#include "BenchApplication.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Times the multicast editor writing a member file, reading it back, and loading the node list
// alone. A scenario with a chain of linked nodes and a filled group table is built once per size
// and shared by the three benchmarks, together with the temporary folder that holds the file. Each
// benchmark first calls benchLibraryApplication, since building the scenario uses the application
// instance.
struct BenchMemberScenario
{
    S3DVisualizerScenario *scenario = new S3DVisualizerScenario;
    QTemporaryDir dir;
    explicit BenchMemberScenario(int nodes)
    {
        SVisualizerApp *app = SVisualizerApp::instance();
        app->gui()->setBatchMode(true);
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
        SNode3D *previous = nullptr;
        for (int i = 0; i < nodes; ++i) {
            auto *node = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(node);
            // The first node has nothing to link back to, so 500 nodes make a chain of 499 links.
            if (previous) {
                auto *link = new SLink3D(previous, node, SComponentKind::Link);
                scenario->subnetAddressManager()->assignLinkAddress(link);
                scenario->addLink(link);
            }
            previous = node;
        }
        SMulticastGroupTable table;
        const int lines = nodes * 4;
        for (int g = 0; g < 100; ++g) {
            QList<SMulticastMembership> list;
            // Stepping by 100 deals the lines out evenly: with 500 nodes there are 2,000 lines, so
            // group 0 takes k = 0, 100, ... 1900, which is 20 rows. Their node ids run 1, 101,
            // 201, 301, 401 and then repeat.
            for (int k = g; k < lines; k += 100)
                list.append(SMulticastMembership(k % 50, 100 + k % 7, QString::number(1 + k % nodes),
                                                 QStringLiteral("All Interfaces"), QStringLiteral("seconds"),
                                                 QStringLiteral("minutes"), QStringLiteral("2"),
                                                 QStringLiteral("Select Filter Mode"), QString()));
            table.insert(QStringLiteral("225.000.%1.%2").arg(g / 10, 3, 10, QLatin1Char('0')).arg(g % 10, 3, 10, QLatin1Char('0')), list);
        }
        scenario->setMulticastGroupTable(table);
    }
    ~BenchMemberScenario() { SVisualizerApp::instance()->removeScenario(scenario); }
};

// Built once per size: benchmark runs a function several times.
BenchMemberScenario &benchMemberScenario(int nodes)
{
    static std::map<int, std::unique_ptr<BenchMemberScenario>> built;
    // Looking up a new size inserts an empty pointer, and the reference lets the code below fill
    // that same entry. Map entries don't move, so scenarios handed out earlier stay valid when
    // another size is added.
    std::unique_ptr<BenchMemberScenario> &s = built[nodes];
    if (!s)
        s = std::make_unique<BenchMemberScenario>(nodes);
    return *s;
}

void BM_MemberWrite(benchmark::State &state)
{
    benchLibraryApplication();
    BenchMemberScenario &s = benchMemberScenario(int(state.range(0)));
    SMulticast editor;
    editor.setScenario(s.scenario);
    const QString base = s.dir.filePath(QStringLiteral("s"));
    for (auto _ : state)
        editor.writeMemberFile(base);
    // Four lines per node, matching the table the scenario was built with.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MemberWrite)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The node catalogue both directions rebuild first.
void BM_MemberCatalogue(benchmark::State &state)
{
    benchLibraryApplication();
    BenchMemberScenario &s = benchMemberScenario(int(state.range(0)));
    SMulticast editor;
    editor.setScenario(s.scenario);
    for (auto _ : state)
        editor.loadScenarioNodes();
}
BENCHMARK(BM_MemberCatalogue)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_MemberRead(benchmark::State &state)
{
    benchLibraryApplication();
    BenchMemberScenario &s = benchMemberScenario(int(state.range(0)));
    const QString base = s.dir.filePath(QStringLiteral("s"));
    {
        // The file is written here, untimed, so that this benchmark also works when a filter
        // leaves out the writing one. The writer gets the bare base name, while the reader needs
        // the ".member" suffix.
        SMulticast writer;
        writer.setScenario(s.scenario);
        writer.writeMemberFile(base);
    }
    for (auto _ : state) {
        // A fresh reader each time, so no iteration starts from what the last one loaded; its
        // construction is part of the measured time.
        SMulticast reader;
        reader.setScenario(s.scenario);
        benchmark::DoNotOptimize(reader.readMemberFile(base + QStringLiteral(".member")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MemberRead)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
