#include "Visualizer/Scene/SBillboardOrientation.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SCamera.h"

#include <cmath>

namespace {
constexpr double kBillboardDegreesPerRadian = 57.29577951308232;
} // namespace

void SBillboardOrientation::faceViewer()
{
    // Whichever view or nested hierarchy is drawn, the blasts face the
    // camera of the root scene of the current tab's scenario.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SHierarchy *root = scenario ? scenario->rootHierarchy() : nullptr;
    S3DScene *scene = root ? root->scene() : nullptr;
    if (!scene)
        return;
    const SCamera &camera = scene->camera();
    faceViewer(camera.position(), camera.lookAt());
}

void SBillboardOrientation::faceViewer(const SVector3 &eye, const SVector3 &lookAt)
{
    const SVector3 view = vectorDifference(eye, lookAt);
    // An eye on its look-at point has no direction: the angles would be
    // undefined, so the blast keeps the last ones.
    const double newTurn = 90.0 - angleBetweenVectors(sideAxis, view) * kBillboardDegreesPerRadian;
    const double newTilt = 90.0 - angleBetweenVectors(upAxis, view) * kBillboardDegreesPerRadian;
    if (!std::isfinite(newTurn) || !std::isfinite(newTilt))
        return;
    turn = newTurn;
    tilt = newTilt;
}
