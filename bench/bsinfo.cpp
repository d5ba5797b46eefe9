// Collecting the neighbouring base station candidates over 500 and 5,000
// devices, a tenth of them GSM base stations. Ten times the devices should
// take at most fifteen times as long.

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDGsmBsInfoPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>
#include <QTemporaryDir>

namespace {

// The BsInfo variable must stay the last child of the group, as the benchmark picks it by position
// and not by key. The three variables before it are its siblings in the description.
const char *const kBsInfoGroup =
    "<group>"
    "<variable key=\"DUMMY-GSM-CHANNEL-RANGE\" default=\"0-1\"/>"
    "<variable key=\"DUMMY-GSM-LAC\" default=\"1\"/>"
    "<variable key=\"DUMMY-GSM-CELL-ID\" default=\"0\"/>"
    "<variable key=\"DUMMY-GSM-BS-INFO\" type=\"BsInfo\"/>"
    "</group>";

// The scenario is built once, outside the timed loop, since the loop only collects candidates and
// changes nothing itself. Building thousands of devices therefore does not count.
void BM_BsInfoCandidates(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    SInterface *owner = nullptr;
    for (int i = 0; i < count; ++i) {
        auto *device = new SNode3D(0, scenario->rootHierarchy());
        scenario->addNode(device);
        // Devices 0, 10, 20 and so on become base stations, which makes 50 of 500. The rest stay
        // plain devices that the search has to pass over.
        if (i % 10 != 0)
            continue;
        // A device without links answers through its default interface.
        QList<SInterface *> interfaces;
        device->collectInterfaces(interfaces);
        SInterface *interface = interfaces.value(0);
        if (!interface) {
            state.SkipWithError("no default interface");
            return;
        }
        // The node type goes on the device, while the channel range and cell id go on its
        // interface.
        device->setVariable(new SModVariableEntry(QStringLiteral("GSM-NODE-TYPE"), QStringLiteral("GSM-BS"), 0));
        // The ranges never overlap: device 10 gets 20-21 and device 20 gets 40-41. The cell id is
        // the device's number, so it is unique too.
        interface->setVariable(
            new SModVariableEntry(QStringLiteral("DUMMY-GSM-CHANNEL-RANGE"), QStringLiteral("%1-%2").arg(2 * i).arg(2 * i + 1), 0));
        interface->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-GSM-CELL-ID"), QString::number(i), 0));
        // The first base station, device 0, owns the edited variable.
        if (!owner)
            owner = interface;
    }
    QDomDocument document;
    document.setContent(QByteArray(kBsInfoGroup));
    SVariable variable;
    variable.setDescription(document.documentElement().lastChildElement());
    variable.setComponent(owner);
    // Declared after the variable it is given, so it is destroyed before that variable.
    SSDGsmBsInfoPropEditor editor;
    editor.setVariable(&variable);
    // The owner's own station is not expected among its neighbours, hence one less than a tenth:
    // 49 for 500 devices and 499 for 5,000. The sum is exact only while the device count is a
    // multiple of ten.
    for (auto _ : state)
        if (editor.candidates().size() != count / 10 - 1)
            state.SkipWithError("base stations missing");
    state.SetComplexityN(count);
    app->removeScenario(scenario);
}
BENCHMARK(BM_BsInfoCandidates)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is constructed, so this has to be set
    // before it. Offscreen lets the editor widget exist without a display.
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
