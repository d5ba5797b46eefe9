// Membership questions on an unchanged topology of 1,000 devices and 20
// subnets, against the same number of plain set look-ups.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {
// Deals 1,000 devices out evenly over 20 subnets of one scenario, then times a million hasMember()
// calls per iteration on them. A second benchmark puts the same pairs of subnet index and id to
// plain QSet<int> objects, so the gap between the two results is what hasMember() costs on top of
// a hash look-up. The topology is built before the timed loop starts and goes after it ends, so
// neither step is measured.
constexpr int kHasMemberCalls = 1000000;

struct HasMemberTopology
{
    HasMemberTopology()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        for (int s = 0; s < 20; ++s) {
            auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
            manager->assignPointAddress(subnet);
            scenario->addSubnet(subnet);
            subnets.append(subnet);
        }
        for (int i = 0; i < 1000; ++i) {
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            // Round robin: i = 234 joins subnet 234 % 20 = 14, which gives each subnet 1,000 / 20
            // = 50 links.
            auto *link = new SLink3D(device, subnets.at(i % 20), SComponentKind::NoLink);
            manager->assignLinkAddress(link);
            scenario->addLink(link, true);
        }
        scenario->refreshMemberships();
    }
    ~HasMemberTopology() { SVisualizerApp::instance()->removeScenario(scenario); }
    S3DVisualizerScenario *scenario;
    QList<SSubnet3D *> subnets;
};
} // namespace

static void BM_HasMember(benchmark::State &state)
{
    HasMemberTopology topology;
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kHasMemberCalls; ++i)
            found += topology.subnets.at(i % 20)->hasMember(i % 1000 + 1) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HasMember)->Unit(benchmark::kMillisecond);

static void BM_SetContains(benchmark::State &state)
{
    QList<QSet<int>> sets(20);
    // Set i % 20 receives i + 1. Because 1,000 is a multiple of 20, the look-ups below stay in
    // step with this: i = 1234 asks set 14 for 235, put there by i = 234, so every look-up is a
    // hit.
    for (int i = 0; i < 1000; ++i)
        sets[i % 20].insert(i + 1);
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kHasMemberCalls; ++i)
            found += sets.at(i % 20).contains(i % 1000 + 1) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SetContains)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
