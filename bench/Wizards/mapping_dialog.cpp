// The virtual node mapping dialog: opening it, then Apply with one host
// changed, for 2,000 and 20,000 interfaces holding 1,000 and 10,000
// mappings. Ten times the input should take at most fifteen times as long:
// every look-up goes by address, never a scan per row.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioEmulationData.h"
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Times one round of the mapping dialog: load it from a scenario, edit the first row, apply.
// MappingFixture builds the scenario outside the timed loop, makes it current, fills the working
// mapping table and copies that into the committed one. Each benchmark call gets its own fixture,
// whose destructor takes the scenario out of the application again. main prepares the environment
// and the QApplication, which must exist before a fixture is built.
struct MappingFixture
{
    explicit MappingFixture(int interfaces)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        for (int i = 0; i < interfaces / 2; ++i) {
            auto *a = new SNode3D(0, scenario->rootHierarchy());
            auto *b = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(a);
            scenario->addNode(b);
            auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
            // A refused link was not yet added to the scenario, so it is deleted here; its two
            // nodes stay behind without a link.
            if (!scenario->subnetAddressManager()->assignLinkAddress(link)) {
                delete link;
                continue;
            }
            scenario->addLink(link, false);
            link->setHierarchy(scenario->rootHierarchy());
        }
        // Every other interface mapped to a host of its own.
        SKelioVirtualNodeData *working = scenario->virtualNodeData();
        int n = 0;
        for (SAbstractComponent *c : scenario->componentsOfType(SComponentKind::Interface)) {
            if (n++ % 2 == 0)
                working->addMapping(static_cast<SInterface *>(c)->addressText(),
                                    QStringLiteral("10.%1.%2.%3").arg(n / 65536).arg((n / 256) % 256).arg(n % 256));
        }
        *scenario->committedVirtualNodeData() = *working;
        // Counted from the table, not derived from the argument, because refused links leave fewer
        // interfaces to map.
        mappings = working->count();
    }
    ~MappingFixture() { SVisualizerApp::instance()->removeScenario(scenario); }

    S3DVisualizerScenario *scenario = nullptr;
    int mappings = 0;
};

void BM_MappingOpenAndApply(benchmark::State &state)
{
    const int count = int(state.range(0));
    MappingFixture fixture(count);
    SKelioVirtualNodeMappingWidget *dialog = SVisualizerApp::instance()->gui()->virtualNodeMappingWidget();
    for (auto _ : state) {
        if (!dialog->loadDialog(fixture.scenario) || dialog->mappingTable()->rowCount() != fixture.mappings) {
            state.SkipWithError("rows not filled");
            break;
        }
        // The fixture's hosts have a second octet of 0 at these sizes, so this address collides
        // with none of them.
        dialog->mappingTable()->item(0, 1)->setText(QStringLiteral("10.200.0.1"));
        if (!dialog->applyMappings()) {
            state.SkipWithError("apply refused");
            break;
        }
    }
    state.counters["mappings"] = fixture.mappings;
    state.SetComplexityN(count);
}
BENCHMARK(BM_MappingOpenAndApply)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set earlier.
    // The temporary home is declared before the application and therefore outlives it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
