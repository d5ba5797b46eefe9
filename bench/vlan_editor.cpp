// The VLAN Editor on switches of 48 and 480 ports with 100 VLANs: every
// VLAN shown in turn (its port table filled and ticked), then the port
// coverage check. Ten times the ports should take at most fifteen times as
// long.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SVLanWizard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kVlans = 100;

// Everything up to the timed loop is setup done outside the measurement: a scenario, a switch with
// the requested ports and a table of 100 VLANs.
void BM_VlanEditorShowAll(benchmark::State &state)
{
    const int ports = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    auto *sw = new SSwitch3D(0, scenario->rootHierarchy());
    scenario->addSwitch(sw);
    for (int i = 0; i < ports; ++i)
        sw->addPort(new SSwitchPort);
    // Every port is in ten VLANs, tagged in half of them.
    SSwitch3D::VlanTable table;
    for (int vlan = 1; vlan <= kVlans; ++vlan) {
        QStringList members;
        QStringList untagged;
        for (int port = 1; port <= ports; ++port)
            if ((port + vlan) % 10 == 0) {
                // The sum rule spreads the ports evenly. With 48 ports, VLAN 1 gets 9, 19, 29 and
                // 39, and port 9 is in VLANs 1, 11, up to 91.
                members.append(QString::number(port));
                // Only the port's parity counts, so an even port is untagged in all ten of its
                // VLANs and an odd port in none. Members of an odd VLAN are all odd, which leaves
                // its untagged set as "{}".
                if (port % 2 == 0)
                    untagged.append(QString::number(port));
            }
        auto record = std::make_shared<SVLanInfo>();
        record->setMemberSet(QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
        record->setUntaggedMemberSet(QLatin1Char('{') + untagged.join(QLatin1Char(',')) + QLatin1Char('}'));
        table.insert(vlan, record);
    }
    sw->setVlanInfo(table);
    {
        // The inner block destroys the wizard before the ports are removed and the scenario is
        // taken out of the application.
        SVLanWizard wizard;
        wizard.bindSwitch(sw);
        wizard.loadSwitch();
        for (auto _ : state) {
            for (int row = 0; row < wizard.listWidget->count(); ++row)
                wizard.slotOnListItemSelected(wizard.listWidget->item(row));
            if (!wizard.checkPortCoverage())
                state.SkipWithError("a port in no VLAN");
        }
    }
    // N is the port count, so the complexity fit compares 48 with 480 while the VLAN count stays
    // fixed.
    state.SetComplexityN(ports);
    for (SSwitchPort *port : sw->ports())
        sw->removePort(port);
    app->removeScenario(scenario);
}
BENCHMARK(BM_VlanEditorShowAll)->Arg(48)->Arg(480)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the directory is removed only after the application is
    // gone.
    QTemporaryDir home;
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
