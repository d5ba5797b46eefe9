// Leaving a run for the designer: 1,000 and 10,000 devices, each moved by
// the run, with as many coverage links (drawn in the scene) and as many
// drawn objects. The time per device must stay flat as N grows.

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures restoreDesignState on a canvas that already holds the traces of a run. RunCanvas first
// places the devices, then plays the run's part by hand: it moves each device through the node
// event handler, adds a coverage link with its drawing, and adds a visualization object. The
// benchmark builds and destroys this canvas with the clock stopped, and reports an error if run
// links or visualization objects remain.
struct RunCanvas
{
    S3DVisualizerScenario *scenario = nullptr;
    QWidget window;

    explicit RunCanvas(int n)
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        SHierarchy *root = scenario->rootHierarchy();
        root->setBounds(0, 0, 10000, 10000);
        root->setSplitView(&window);
        root->createScene();
        scenario->setCurrentHierarchy(root);
        S3DScene *scene = root->scene();
        QList<SNode3D *> devices;
        // All devices are placed before any is linked, because the loop below already needs the
        // next device while handling the current one.
        for (int i = 0; i < n; ++i)
            devices.append(scene->placeNode(-4900 + (i % 100) * 98, -4900 + (i / 100 % 100) * 98, 0, true, -1));
        // What a run leaves: moved devices, coverage links with their
        // drawings, drawn objects.
        SNodeEventHandler *moves = scenario->eventProcessor()->nodeEventHandler();
        for (int i = 0; i < n; ++i) {
            SNode3D *from = devices.at(i);
            // The modulo closes the ring: the last device is linked to device 0, which gives n
            // links for n devices.
            SNode3D *to = devices.at((i + 1) % n);
            // The device is addressed by its id, not its list position. For i = 200 the new
            // coordinates are 106 and 122.
            moves->moveNode(quint32(from->id()), 100 + i % 97, 100 + i % 89, 0);
            SAddLinkRecord record;
            // Keys alternate, 4 for even i and 2 for odd, and the drawing below is given the same
            // key as its link.
            record.key = i % 2 ? 2 : 4;
            record.sourceId = quint32(from->id());
            record.destinationId = quint32(to->id());
            record.type = SComponentKind::CoverageLink;
            auto *link = new SLink3D(&record, scenario);
            scenario->addLink(link);
            // The link goes into the run links as well as the scenario's links; the size of the
            // run links is what the benchmark checks afterwards.
            scenario->addRunLink(link);
            scene->appendObject(new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23,
                                                record.key, from, to, 1, 1, 0xFFFF, 0,
                                                SComponentKind::CoverageLink));
            scenario->addVisualizationObject(new SVisualizationObject(QStringLiteral("flow|%1").arg(i)));
        }
        window.show();
    }
    ~RunCanvas()
    {
        // The destructor body runs before the members are destroyed, so the window still exists
        // while the hierarchy drops it.
        scenario->rootHierarchy()->setSplitView(nullptr);
        SVisualizerApp::instance()->removeScenario(scenario);
    }
};

} // namespace

static void BM_ReturnToDesign(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Restoring empties the run state, so a second pass on the same canvas would have nothing
        // left to undo.
        auto canvas = std::make_unique<RunCanvas>(n);
        state.ResumeTiming();
        canvas->scenario->restoreDesignState();
        state.PauseTiming();
        if (canvas->scenario->visualizationObjectCount() != 0 || canvas->scenario->runLinks().size() != 0)
            state.SkipWithError("the run state was left behind");
        canvas.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
// Three fixed iterations, as each one needs a full canvas built outside the timing.
BENCHMARK(BM_ReturnToDesign)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELIO_HOME", KELIO_STAGE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
