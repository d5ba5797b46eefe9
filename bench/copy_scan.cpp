// Copying 1,000 selected devices from a scenario that also holds 10,000 and
// then 100,000 links between other devices. The copy asks every link of the
// scenario whether it leaves a copied hierarchy; each answer must be a set
// look-up, so ten times the links should take at most fifteen times as long.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

constexpr int kCopied = 1000;
constexpr int kOthers = 1000;

void BM_CopyBesideLinks(benchmark::State &state)
{
    const int links = int(state.range(0));
    auto *s = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(s);
    app->setCurrentIndex(app->indexOfScenario(s));
    SHierarchy *root = s->rootHierarchy();
    root->createScene();
    S3DScene *scene = root->scene();
    for (int i = 0; i < kCopied; ++i) {
        auto *node = new SNode3D(0, root);
        node->setDisplayPosition(i, 0, 0);
        s->addNode(node);
        scene->addDeviceObject(node);
    }
    scene->slotSelectAll();
    // The other devices, with the links among them, are not drawn.
    QList<SNode3D *> others;
    for (int i = 0; i < kOthers; ++i) {
        auto *node = new SNode3D(0, root);
        s->addNode(node);
        others.append(node);
    }
    for (int i = 0; i < links; ++i) {
        auto *link = new SLink3D(others.at(i % kOthers), others.at((i / kOthers + i + 1) % kOthers),
                                 SComponentKind::NoLink, true);
        s->addLink(link, true);
    }
    for (auto _ : state)
        scene->slotCopy();
    if (app->clipboardNodesById().size() != kCopied)
        state.SkipWithError("not every device copied");
    state.SetComplexityN(links);
    app->clearClipboard();
    app->removeScenario(s);
}
BENCHMARK(BM_CopyBesideLinks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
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
