// Copy and paste of 500 and 5,000 devices chained by links, an application
// from each to the next, all selected. Ten times the devices should take at
// most fifteen times as long; a paste at most twice as long as making the
// same devices, links and applications through the model alone.

#include "Manager/SMessageBox.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// The scenario is added before it is made current, because its index is looked up in the
// application. The scene is created here as well, since makeChain and the copy and paste slots all
// fetch it from the root hierarchy.
S3DVisualizerScenario *openSheet()
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    scenario->rootHierarchy()->setBounds(0, 0, 100000, 100000);
    scenario->rootHierarchy()->createScene();
    return scenario;
}

void closeSheet(S3DVisualizerScenario *scenario)
{
    SVisualizerApp::instance()->removeScenario(scenario);
}

// The chain made through the model: devices with addresses, a link with its
// network between neighbours, an application from each device to the next.
void makeChain(S3DVisualizerScenario *s, int devices, bool drawn)
{
    S3DScene *scene = s->rootHierarchy()->scene();
    SSubnetAddressManager *addresses = s->subnetAddressManager();
    // Kept in creation order, so that the two loops below can reach a device's neighbour by its
    // index.
    QList<SNode3D *> made;
    made.reserve(devices);
    for (int i = 0; i < devices; ++i) {
        auto *node = new SNode3D(0, s->rootHierarchy());
        addresses->assignPointAddress(node);
        // A grid of 1,000 devices per row, 10 apart: device 1234 sits at 2340, 10. Even 5,000
        // devices reach only 9990 by 40, well inside the sheet's bounds.
        node->setDisplayPosition(10.0 * (i % 1000), 10.0 * (i / 1000), 0);
        s->addNode(node);
        if (drawn)
            scene->addDeviceObject(node);
        made.append(node);
    }
    // The chain is open, so 500 devices get 499 links. The condition is written as i + 1 < devices
    // so that a single device, or none, gets no link.
    for (int i = 0; i + 1 < devices; ++i) {
        auto *link = new SLink3D(made.at(i), made.at(i + 1), SComponentKind::NoLink, true);
        addresses->assignLinkAddress(link);
        link->setHierarchy(s->rootHierarchy());
        s->addLink(link, false);
        if (drawn)
            scene->addLinkObject(link, false);
    }
    // Unlike the links, the applications close into a ring: the modulo sends the last device's
    // application to device 0, so there are as many applications as devices.
    for (int i = 0; i < devices; ++i) {
        auto *application = new SApplicationLink(made.at(i), made.at((i + 1) % devices), QString());
        s->addApplicationLink(application);
        if (drawn)
            scene->addLinkObject(application, false);
    }
}

void selectAll(S3DScene *scene)
{
    scene->slotSelectAll();
}

// The same selection is copied in every round, with the chain and the selection made before timing
// starts. The count is checked once after the loop, on what the last copy left behind.
void BM_ClipboardCopy(benchmark::State &state)
{
    const int devices = int(state.range(0));
    S3DVisualizerScenario *s = openSheet();
    makeChain(s, devices, true);
    S3DScene *scene = s->rootHierarchy()->scene();
    selectAll(scene);
    for (auto _ : state)
        scene->slotCopy();
    if (SVisualizerApp::instance()->clipboardNodesById().size() != devices)
        state.SkipWithError("not every device copied");
    state.SetComplexityN(devices);
    // The clipboard belongs to the application and not to the sheet, so it is emptied here for the
    // next run to start from nothing.
    SVisualizerApp::instance()->clearClipboard();
    closeSheet(s);
}
BENCHMARK(BM_ClipboardCopy)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// The source is copied once and stays open throughout, while each round pastes into a new empty
// sheet. Pasting into one sheet again and again would make every round work on a larger scenario
// than the last.
void BM_ClipboardPaste(benchmark::State &state)
{
    const int devices = int(state.range(0));
    S3DVisualizerScenario *source = openSheet();
    makeChain(source, devices, true);
    S3DScene *scene = source->rootHierarchy()->scene();
    selectAll(scene);
    scene->slotCopy();
    for (auto _ : state) {
        state.PauseTiming();
        S3DVisualizerScenario *target = openSheet();
        state.ResumeTiming();
        target->rootHierarchy()->scene()->slotPaste();
        state.PauseTiming();
        // Checks for all devices and one link fewer, 5,000 and 4,999 at the larger size, so a
        // paste that dropped links cannot pass as a fast one.
        if (target->nodes().size() != devices || target->links().size() != devices - 1)
            state.SkipWithError("paste incomplete");
        closeSheet(target);
        state.ResumeTiming();
    }
    state.SetComplexityN(devices);
    SVisualizerApp::instance()->clearClipboard();
    closeSheet(source);
}
BENCHMARK(BM_ClipboardPaste)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

// The same elements made through the model alone: what a paste is held to.
void BM_ModelOnly(benchmark::State &state)
{
    // With drawn false, makeChain never touches the scene. Opening and closing the sheet are left
    // out of the timing just as in the paste, so the two results can be compared directly at the
    // same size.
    const int devices = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        S3DVisualizerScenario *target = openSheet();
        state.ResumeTiming();
        makeChain(target, devices, false);
        state.PauseTiming();
        closeSheet(target);
        state.ResumeTiming();
    }
    state.SetComplexityN(devices);
}
BENCHMARK(BM_ModelOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Both variables are set before the application is constructed. The home is an empty temporary
    // directory, so the run does not depend on an installed one.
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
