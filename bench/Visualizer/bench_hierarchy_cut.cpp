// Cutting a hierarchy of 500 and 5,000 members (devices linked in a chain,
// every tenth member a subnet that the device before it joins, half of the
// devices running an application to their neighbour) in a scenario that
// holds as many elements again outside it. The copy must cost the same per
// member as the hierarchy grows.

#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Builds the scenario for one benchmark size and takes it out of the application when it goes out
// of scope. The constructor fills the hierarchy to be cut and then the root with the same number
// of members, using the same fill, so the two halves have the same shape.
struct CutScenario
{
    S3DVisualizerScenario *scenario = nullptr;
    SHierarchy *cut = nullptr;

    explicit CutScenario(int members)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->writeBoundsVariables(0, 0, 100000, 100000);
        cut = new SHierarchy(-1, scenario, root);
        scenario->addHierarchy(cut);
        fill(cut, members);
        fill(root, members);
    }
    ~CutScenario() { SVisualizerApp::instance()->removeScenario(scenario); }

    void fill(SHierarchy *h, int members)
    {
        // Each call starts its own chain: the first member has nothing to link to, and no link
        // made here crosses from one hierarchy to the other.
        SNode3D *previous = nullptr;
        for (int i = 0; i < members; ++i) {
            // Members 9, 19 and so on become subnets. The device before stays in previous, so
            // subnet 9 is joined to device 8, and device 10 is then linked to device 8 as well;
            // the chain runs past the subnet.
            if (i % 10 == 9) {
                auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, h);
                scenario->addSubnet(subnet);
                if (previous)
                    scenario->addLink(new SLink3D(previous, subnet, SComponentKind::SubnetLink), true);
                continue;
            }
            auto *device = new SNode3D(0, h);
            scenario->addNode(device);
            if (previous) {
                scenario->addLink(new SLink3D(previous, device, SComponentKind::Link), true);
                // Even members get an application from the device before them: 2, 4, 6 and 8 among
                // the first ten, then 10, whose partner is device 8.
                if (i % 2 == 0)
                    scenario->addApplicationLink(new SApplicationLink(previous, device, QString()));
            }
            previous = device;
        }
    }
};

} // namespace

static void BM_CutHierarchy(benchmark::State &state)
{
    const int members = int(state.range(0));
    // Built once, outside the timing; every pass copies the same hierarchy.
    CutScenario scenario(members);
    SVisualizerApp *app = SVisualizerApp::instance();
    for (auto _ : state) {
        // The flag is up only while the copy constructor runs. The check below expects that copy
        // to have filled the application's clipboard.
        app->setCutInProgress(true);
        auto *copy = new SHierarchy(*scenario.cut);
        app->setCutInProgress(false);
        state.PauseTiming();
        // Keeps an empty copy from passing as a fast one. SkipWithError does not leave the loop
        // body, so the clean-up below still runs.
        if (app->clipboardNodesById().isEmpty() || app->clipboardComponents().isEmpty())
            state.SkipWithError("the cut copied nothing");
        // The copy goes onto the clipboard's list before the clipboard is cleared. The two
        // look-ups by id are emptied separately, so that entries from this pass cannot satisfy the
        // check in the next.
        app->clipboardHierarchies().append(copy);
        app->clearClipboard();
        app->clipboardNodesById().clear();
        app->clipboardSubnetsById().clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(members);
}
BENCHMARK(BM_CutHierarchy)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to be set before the QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
