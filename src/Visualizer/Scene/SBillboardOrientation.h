#pragma once

#include "Visualizer/Elements/SVector3.h"

// The two turns that make a flat picture lying in the x-z plane face the
// camera of the current scenario's root scene. The angles follow the
// viewing direction alone, so every blast drawn at one moment shares them.
class SBillboardOrientation
{
public:
    SBillboardOrientation() = default;

    // Recomputes both angles from the root scene's camera. Without a
    // current scenario, a root scene, or with the eye on the look-at point,
    // the last angles stay.
    void faceViewer();
    // The same from a given eye and look-at point.
    void faceViewer(const SVector3 &eye, const SVector3 &lookAt);

    // Degrees about (1, 0, 0), positive with the eye above the look-at point.
    double tiltAngle() const { return tilt; }
    // Degrees about (0, 0, -1), positive with the eye on the +x side.
    double turnAngle() const { return turn; }

    SVector3 normal{0.0, 1.0, 0.0};
    SVector3 sideAxis{1.0, 0.0, 0.0};
    SVector3 upAxis{0.0, 0.0, 1.0};
    double tilt = 0.0;
    double turn = 0.0;
};
