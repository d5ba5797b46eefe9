// Node and address lists checked against a scenario: "1 thru N" over
// scenarios of 5,000 and 50,000 devices, and 100 and 1,000 lists of 100
// mixed ids and addresses over 50,000 interfaces, beside a baseline that
// only splits and sorts the same texts.

#include "PropertyDialog/Rules/SNodeAddressListValidation.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QApplication>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// Registers a scenario with the application, makes it current and fills it with devices that are
// each linked to a wired subnet. The destructor takes the scenario out of the application again.
// The interface addresses are kept as text so that mixedLists can draw entries that exist in the
// scenario.
struct NodeListScenario
{
    explicit NodeListScenario(int devices)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SSubnetAddressManager *manager = scenario->subnetAddressManager();
        SSubnet3D *subnet = nullptr;
        // A new subnet starts at every hundredth device, so 5,000 devices spread over 50 subnets
        // and 50,000 over 500. The first pass (i = 0) creates one, so subnet is never null when a
        // link is made.
        for (int i = 0; i < devices; ++i) {
            if (i % 100 == 0) {
                subnet = new SSubnet3D(SComponentKind::WiredSubnet, 0, scenario->rootHierarchy());
                manager->assignPointAddress(subnet);
                scenario->addSubnet(subnet);
            }
            auto *device = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(device);
            // The link gets its address from the manager before it joins the scenario, and the
            // subnet already has its own by then.
            auto *link = new SLink3D(device, subnet, SComponentKind::NoLink);
            manager->assignLinkAddress(link);
            scenario->addLink(link, true);
        }
        // Read only after the loop, when every link has been addressed.
        for (SAbstractComponent *component : scenario->componentsOfType(SComponentKind::Interface))
            if (auto *interface = qobject_cast<SInterface *>(component))
                addresses.append(interface->addressText());
    }
    ~NodeListScenario() { SVisualizerApp::instance()->removeScenario(scenario); }
    S3DVisualizerScenario *scenario = nullptr;
    QStringList addresses;
};

// One scenario per size for the whole run: building 50,000 devices costs
// far more than what is measured.
NodeListScenario &scenarioOf(int devices)
{
    // The static map keeps each scenario between benchmark calls. The returned reference stays
    // valid when another size is added, as the map holds pointers and does not move its entries.
    static std::map<int, std::unique_ptr<NodeListScenario>> scenarios;
    auto &slot = scenarios[devices];
    if (!slot)
        slot = std::make_unique<NodeListScenario>(devices);
    // Building another size makes that one current, so the wanted scenario is selected on every
    // call. BM_AddressIndex with 5,000, for instance, runs after the 50,000 scenario was last in
    // use.
    SVisualizerApp *app = SVisualizerApp::instance();
    app->setCurrentIndex(app->indexOfScenario(slot->scenario));
    return *slot;
}

// count lists of 100 entries, half ids and half addresses, some unknown.
QStringList mixedLists(const NodeListScenario &fixture, int count)
{
    QStringList lists;
    // The fixed seed gives the same lists for the same scenario and count, so BM_MixedLists and
    // its baseline work on identical texts. The unsigned arithmetic wraps at 32 bits by
    // definition.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return seed >> 8;
    };
    const int devices = int(fixture.scenario->nodes().size());
    for (int l = 0; l < count; ++l) {
        QStringList entries;
        // Ids run from 1 to 2% past the device count: with 50,000 devices the range is 1 to
        // 51,000, so about one id in 51 lies above the count.
        for (int i = 0; i < 50; ++i)
            entries << QString::number(next() % (devices + devices / 50) + 1);
        // Addresses may repeat within a list. The scenario needs at least one interface, or the
        // remainder would divide by zero.
        for (int i = 0; i < 50; ++i)
            entries << fixture.addresses.at(int(next() % fixture.addresses.size()));
        lists << entries.join(QStringLiteral(", "));
    }
    return lists;
}

} // namespace

static void BM_WholeRange(benchmark::State &state)
{
    // Fetched before the loop, so building the scenario is not timed.
    NodeListScenario &fixture = scenarioOf(int(state.range(0)));
    const QString list = QStringLiteral("1 thru %1").arg(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(validateNodeAddressList(list, true, fixture.scenario));
}
BENCHMARK(BM_WholeRange)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// As the writer checks an application file's lists: against one index of
// the scenario's addresses, read once per file (its cost is the next
// figure's).
static void BM_MixedLists(benchmark::State &state)
{
    NodeListScenario &fixture = scenarioOf(50000);
    const QStringList lists = mixedLists(fixture, int(state.range(0)));
    // Built once outside the loop and passed by pointer, so the timing covers the checks alone. It
    // must outlive the loop.
    const SNodeAddressListIndex index(fixture.scenario);
    for (auto _ : state)
        for (const QString &list : lists)
            benchmark::DoNotOptimize(validateNodeAddressList(list, true, fixture.scenario, &index));
}
BENCHMARK(BM_MixedLists)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reading the addresses of 5,000 and 50,000 interfaces into an index.
static void BM_AddressIndex(benchmark::State &state)
{
    NodeListScenario &fixture = scenarioOf(int(state.range(0)));
    for (auto _ : state) {
        // Constructed and destroyed in each iteration, so the figure holds both costs. Reading
        // highestId gives the result a use.
        const SNodeAddressListIndex index(fixture.scenario);
        benchmark::DoNotOptimize(index.highestId());
    }
}
BENCHMARK(BM_AddressIndex)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

static void BM_MixedListsSplitAndSort(benchmark::State &state)
{
    NodeListScenario &fixture = scenarioOf(50000);
    const QStringList lists = mixedLists(fixture, int(state.range(0)));
    // Compiled once and shared by later calls. A comma with its following space matches as one
    // separator, so ", " leaves no empty token between two entries.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (auto _ : state)
        for (const QString &list : lists) {
            QStringList tokens = list.split(separators, Qt::SkipEmptyParts);
            // Sorts as text, not by number: "10" comes before "9".
            std::sort(tokens.begin(), tokens.end());
            benchmark::DoNotOptimize(tokens.join(QLatin1Char(' ')));
        }
}
BENCHMARK(BM_MixedListsSplitAndSort)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // first. With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
