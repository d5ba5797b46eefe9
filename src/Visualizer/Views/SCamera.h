#pragma once

#include "Visualizer/Elements/SVector3.h"

// The camera record of a scene's perspective view: eye, look-at point and
// up vector, their derived right and view directions, and the initial
// placement that a reset restores.
class SCamera
{
public:
    SCamera();

    SVector3 position() const { return m_eye; }
    SVector3 previousPosition() const { return m_previousEye; }
    SVector3 lookAt() const { return m_lookAt; }
    SVector3 upVector() const { return m_up; }
    SVector3 rightVector() const { return m_right; }
    SVector3 viewDirection() const { return m_direction; }

    void set(const SVector3 &eye, const SVector3 &lookAt, const SVector3 &up);
    void setPosition(const SVector3 &eye);
    void setLookAt(const SVector3 &lookAt);
    void setRightVector(const SVector3 &right) { m_right = right; }

    // Moves of the perspective view. Each but moveAlongUp keeps the eye it
    // leaves as the previous position, which the rotate tool puts back when
    // a turn goes too far.
    // Rotates the eye about the axis through the centre (radians) and
    // recomputes the right and view directions.
    void rotateEye(double angle, const SVector3 &axis, const SVector3 &centre);
    // Turns the look-at point about the eye (radians); the eye, the previous
    // position and the derived vectors stay.
    void turn(double angle, const SVector3 &axis);
    // Eye and look-at point along the unit view direction.
    void moveForward(double distance);
    // The pan: eye and look-at point together, in x and y only, along the
    // stored right vector (not refreshed first), along the horizontal
    // forward direction (right x up) and along the up vector.
    void strafe(double distance);
    void moveAlongHorizontalForward(double distance);
    void moveAlongUp(double distance);
    // Turns the view by (centre - cursor) / sensitivity radians: vertically
    // about (look-at - eye) x up, then horizontally about the up vector.
    // The cursor is given rather than read so that a caller whose platform
    // cannot warp it back can pass the centre plus the motion. False, and
    // nothing changed, with the cursor at the centre or a sensitivity of zero.
    bool mouseLook(int centreX, int centreY, double sensitivity, int cursorX, int cursorY);
    // The largest angle (radians) from the level forward direction that the
    // rotate tool lets the view reach.
    static constexpr double angleLimit() { return 1.0; }

    // Refreshes the right and view directions from eye, look-at point and
    // up vector; the placement setters leave them stale on purpose, so a
    // strafe after setPosition still follows the old right vector.
    void updateVectors();

    void setInitialPlacement(const SVector3 &eye, const SVector3 &lookAt, const SVector3 &up);
    void restoreInitial();
    SVector3 initialPosition() const { return m_initialEye; }
    SVector3 initialLookAt() const { return m_initialLookAt; }
    SVector3 initialUpVector() const { return m_initialUp; }

    // The saved views file (SSavedCameraViews): append this placement and
    // answer the slot it took (0 to 8, -1 when the file could not be
    // opened); put view n (from 1, read cyclically) into the camera, which
    // stays unchanged when no complete record is found; remove every view.
    int appendSavedView() const;
    bool loadSavedView(int n);
    static void deleteSavedViews();

private:
    SVector3 m_eye;
    SVector3 m_previousEye;
    SVector3 m_lookAt;
    SVector3 m_up;
    SVector3 m_right;
    SVector3 m_direction;
    SVector3 m_initialEye{0, -1400, 700};
    SVector3 m_initialLookAt{0, 0, 0};
    SVector3 m_initialUp{0, 0, 1};
};
