/*
 * Holds one perspective camera as eye, look-at point and up vector, and moves it by rotating,
 * turning, advancing or panning. Rotations go through one helper that turns a vector about an
 * axis, while advances and pans add the same step to eye and look-at, which keeps the view
 * direction. The right and view directions are derived: set, rotateEye and mouseLook refresh them,
 * but a bare turn or placement setter leaves that to updateVectors.
 */
#include "Visualizer/Views/SCamera.h"

#include "Visualizer/Views/SSavedCameraViews.h"

#include <cmath>

namespace {
// The vector turned about a unit axis by the angle (radians).
SVector3 rotatedAbout(const SVector3 &v, const SVector3 &axis, double angle)
{
    // Rodrigues' rotation, with the axis scaled to unit length first so that callers may pass one
    // of another length. Turning (1, 0, 0) about (0, 0, 2) by pi/2 gives k = (0, 0, 1), dot = 0
    // and the result (0, 1, 0).
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The negated test also catches a NaN length, which would pass a plain comparison with zero.
    if (!(length > 0.0))
        return v;
    const SVector3 k = axis / length;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dot = k.x * v.x + k.y * v.y + k.z * v.z;
    const SVector3 cross = crossProduct(k, v);
    return v * c + cross * s + k * (dot * (1.0 - c));
}
} // namespace

SCamera::SCamera()
{
    restoreInitial();
    // set leaves the previous eye alone, so it gets its first value here.
    m_previousEye = m_eye;
}

void SCamera::updateVectors()
{
    m_direction = normalizedVector(vectorDifference(m_lookAt, m_eye));
    m_right = normalizedVector(crossProduct(m_direction, m_up));
}

void SCamera::set(const SVector3 &eye, const SVector3 &lookAt, const SVector3 &up)
{
    m_eye = eye;
    m_lookAt = lookAt;
    m_up = up;
    updateVectors();
}

void SCamera::setPosition(const SVector3 &eye)
{
    m_eye = eye;
}

void SCamera::setLookAt(const SVector3 &lookAt)
{
    m_lookAt = lookAt;
}

void SCamera::setInitialPlacement(const SVector3 &eye, const SVector3 &lookAt, const SVector3 &up)
{
    m_initialEye = eye;
    m_initialLookAt = lookAt;
    m_initialUp = up;
}

void SCamera::restoreInitial()
{
    set(m_initialEye, m_initialLookAt, m_initialUp);
}

int SCamera::appendSavedView() const
{
    return SSavedCameraViews::append({m_eye, m_lookAt, m_up});
}

bool SCamera::loadSavedView(int n)
{
    SSavedCameraView view;
    if (!SSavedCameraViews::load(n, view))
        return false;
    set(view.eye, view.lookAt, view.up);
    return true;
}

void SCamera::deleteSavedViews()
{
    SSavedCameraViews::removeAll();
}

void SCamera::rotateEye(double angle, const SVector3 &axis, const SVector3 &centre)
{
    m_previousEye = m_eye;
    m_eye = centre + rotatedAbout(m_eye - centre, axis, angle);
    updateVectors();
}

void SCamera::moveForward(double distance)
{
    m_previousEye = m_eye;
    const SVector3 step = normalizedVector(m_lookAt - m_eye) * distance;
    m_eye = m_eye + step;
    m_lookAt = m_lookAt + step;
}

void SCamera::turn(double angle, const SVector3 &axis)
{
    m_lookAt = m_eye + rotatedAbout(m_lookAt - m_eye, axis, angle);
}

void SCamera::strafe(double distance)
{
    m_previousEye = m_eye;
    const SVector3 step(m_right.x * distance, m_right.y * distance, 0.0);
    m_eye = m_eye + step;
    m_lookAt = m_lookAt + step;
}

void SCamera::moveAlongHorizontalForward(double distance)
{
    m_previousEye = m_eye;
    const SVector3 forward = normalizedVector(crossProduct(m_right, m_up));
    const SVector3 step(forward.x * distance, forward.y * distance, 0.0);
    m_eye = m_eye + step;
    m_lookAt = m_lookAt + step;
}

void SCamera::moveAlongUp(double distance)
{
    // Only the level part of the unit up vector moves the camera: with the
    // usual up (0, 0, 1) this pans nothing.
    const SVector3 up = normalizedVector(m_up);
    // Up is scaled before its z is dropped, so a tilted up shortens the step: (0, 0.6, 0.8) with a
    // distance of 10 moves 6 in y.
    const SVector3 step(up.x * distance, up.y * distance, 0.0);
    m_eye = m_eye + step;
    m_lookAt = m_lookAt + step;
}

bool SCamera::mouseLook(int centreX, int centreY, double sensitivity, int cursorX, int cursorY)
{
    if ((cursorX == centreX && cursorY == centreY) || sensitivity == 0.0)
        return false;
    const double yaw = double(centreX - cursorX) / sensitivity;
    const double pitch = double(centreY - cursorY) / sensitivity;
    // This axis depends on the look-at point, so it is taken before the yaw moves that point.
    turn(pitch, crossProduct(m_lookAt - m_eye, m_up));
    turn(yaw, m_up);
    updateVectors();
    return true;
}
