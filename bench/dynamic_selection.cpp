// Filling the dynamic selection editor: a subnet of 1,000 and of 10,000
// members, and an application end device with 100 and 1,000 interfaces.
// Ten times the input should take at most fifteen times as long.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDomDocument>
#include <QTemporaryDir>

namespace {

// Adds the scenario before making it current, because its index is looked up in the application's
// own list. The caller ends its use with removeScenario().
S3DVisualizerScenario *dynamicScenario()
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    return scenario;
}

// The element returned is a handle into one static document, which therefore outlives it. Each
// call replaces that document's content, so an element from an earlier call should not be kept.
// The key goes into the XML unescaped and must not hold quotes, ampersands or angle brackets.
QDomElement dynamicElement(const QString &key)
{
    static QDomDocument document;
    document.setContent(QStringLiteral("<variable key=\"%1\" name=\"N\" type=\"SelectionDynamic\"/>").arg(key));
    return document.documentElement();
}

// Builds and destroys a whole editor, so a timed pass covers construction and teardown as well as
// the filling. The entries are counted straight after setVariable(), with no event loop in
// between, and the callers compare that count with what they set up.
int fillOnce(SVariable &variable)
{
    SSDCustomComboDynamicPropEditor editor;
    editor.setVariable(&variable);
    return editor.comboBox()->count();
}

void BM_SubnetMembers(benchmark::State &state)
{
    const int count = int(state.range(0));
    // No scenario is open: the member set is the one given here, not one
    // rebuilt from links.
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet);
    // The ids run from 1 to count without repeats, so the combo box must show exactly count
    // entries.
    for (int id = 1; id <= count; ++id)
        subnet->addMember(id);
    SVariable variable;
    variable.setDescription(dynamicElement(QStringLiteral("MEMBER")));
    variable.setComponent(subnet);
    for (auto _ : state)
        if (fillOnce(variable) != count)
            state.SkipWithError("members missing");
    state.SetComplexityN(count);
    delete subnet;
}
BENCHMARK(BM_SubnetMembers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ApplicationEndInterfaces(benchmark::State &state)
{
    const int count = int(state.range(0));
    S3DVisualizerScenario *scenario = dynamicScenario();
    auto *device = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(device);
    auto *other = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(other);
    // One interface per link, each with its own network's address.
    for (int i = 0; i < count; ++i) {
        // A new peer for each link gathers the links on device, while other stays without one.
        auto *peer = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(peer);
        auto *link = new SLink3D(device, peer, SComponentKind::NoLink, true);
        // The link has not joined the scenario yet, so on failure it is still deleted here.
        if (!scenario->subnetAddressManager()->assignLinkAddress(link)) {
            delete link;
            state.SkipWithError("no address for a link");
            return;
        }
        scenario->addLink(link, false);
        link->setHierarchy(scenario->rootHierarchy());
    }
    auto *application = new SApplicationLink(device, other, QString());
    SVariable variable;
    variable.setDescription(dynamicElement(QStringLiteral("SOURCE")));
    variable.setComponent(application);
    // One entry more than there are links is expected: 101 for 100 links.
    for (auto _ : state)
        if (fillOnce(variable) != count + 1)
            state.SkipWithError("addresses missing");
    state.SetComplexityN(count);
    // The application was never added to the scenario, so it is deleted here, while the nodes it
    // was built on still exist.
    delete application;
    SVisualizerApp::instance()->removeScenario(scenario);
}
BENCHMARK(BM_ApplicationEndInterfaces)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("KELIO_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    SMessageBox::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
