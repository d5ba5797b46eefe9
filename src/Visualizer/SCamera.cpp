/*
 * Keeps an eye point, a look-at point and an up vector, from which updateDerived works out the
 * direction and right vectors. set and the methods built on it refresh these; saved views go
 * through SSavedCameraViews.
 */
#include "Visualizer/SCamera.h"

#include "Visualizer/SSavedCameraViews.h"

SCamera::SCamera()
{
    restoreInitial();
    m_previousEye = m_eye;
}

void SCamera::updateDerived()
{
    m_direction = normalizedVector(vectorDifference(m_lookAt, m_eye));
    // Needs the new m_direction, so the order of the two lines matters.
    m_right = normalizedVector(crossProduct(m_direction, m_up));
}

void SCamera::set(const SVector3 &eye, const SVector3 &lookAt, const SVector3 &up)
{
    m_eye = eye;
    m_lookAt = lookAt;
    m_up = up;
    updateDerived();
}

// Moves the eye only; m_direction and m_right stay as they were until updateDerived runs.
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
