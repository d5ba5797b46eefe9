#pragma once

// The large scene the view benchmarks draw and pick over: devices on a grid
// inside the 1280 x 800 box, each with the default model, plus the link and
// subnet objects each benchmark adds.

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <GL/gl.h>

#include <memory>

struct BenchScene
{
    S3DVisualizerScenario *scenario = nullptr;
    std::unique_ptr<S3DScene> scene;
};

// A current scenario with n devices on the grid, their model objects in the
// scene in id order.
inline BenchScene benchDeviceGrid(int n)
{
    BenchScene made;
    made.scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(made.scenario);
    app->setCurrentIndex(app->indexOfScenario(made.scenario));
    SHierarchy *root = made.scenario->rootHierarchy();
    made.scene = std::make_unique<S3DScene>(root);
    for (int i = 0; i < n; ++i) {
        auto *device = new SNode3D(i + 1, root);
        made.scenario->addNode(device);
        device->setDisplayPosition(-600 + (i % 100) * 12, -380 + (i / 100) * 7, 0);
        auto *object = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 7, i + 1,
                                          QStringLiteral("default.3ds\tdefault.png\tfalse"));
        made.scene->appendObject(object);
        object->setComponent(device);
    }
    return made;
}

inline void benchAppendSubnetObjects(S3DScene *scene, int count = 200)
{
    for (int i = 0; i < count; ++i)
        scene->appendObject(new SSubnetObject(SVector3(i, 0, 0), SVector3(), SVector3(1, 1, 1), Qt::white, true, 8, 8,
                                              i, QStringLiteral("subnet")));
}

inline void benchCloseScenarios()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

// A view painted on demand, outside the event loop, and finished before the
// timer reads: the software renderer works on after the calls return.
template<typename View>
class BenchPainted : public View
{
public:
    using View::View;
    void paintOnce()
    {
        this->makeCurrent();
        this->paintGL();
        glFinish();
        this->doneCurrent();
    }
};
