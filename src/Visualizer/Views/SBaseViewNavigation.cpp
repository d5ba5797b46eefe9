#include "Visualizer/Views/SBaseView.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SViewGeometry.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cmath>

namespace {
// Side of the square a glide ends on, and its number of steps.
constexpr double kGlideBox = 40.0;
constexpr int kGlideSteps = 20;
// Units each side grows by while a glide's point lies outside the box.
constexpr double kGrowStep = 5.0;



bool finite(const SVector3 &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

void SBaseView::setPanOffset(const SVector3 &offset)
{
    if (offset == m_panOffset)
        return;
    m_panOffset = offset;
    emit signalViewChanged();
}

// ---- zoom ----

void SBaseView::zoomBy(int percent)
{
    m_boxExplicit = true;
    const double width = m_projection.right - m_projection.left;
    const double step = width / 100.0 * percent;
    if (percent < 0) {
        double narrowed = width + 2.0 * step;
        if (sceneIsLatLon())
            narrowed /= 3600.0;
        double hL = 0, hR = 0, vB = 0, vT = 0;
        sceneAxisRange(1, hL, hR);
        sceneAxisRange(2, vB, vT);
        const double largest = std::max({std::fabs(hL), std::fabs(hR), std::fabs(vB), std::fabs(vT)});
        // Past this a pixel would span less than the doubles can tell apart.
        if (double(this->width()) * largest * 1e-7 > narrowed)
            return;
    }
    const SProjectionState before = m_projection;
    m_projection.left -= step;
    m_projection.right += step;
    m_projection.top += step;
    m_projection.bottom -= step;
    if (!(m_projection.left < m_projection.right) || !(m_projection.bottom < m_projection.top))
        m_projection = before;
    fitBoxToWidget();
}

// The projection follows the box at once; before the first paint there is
// no context to load it into, and the first paint loads it anyway.
static void loadProjection(SBaseView *view)
{
    if (!view->context())
        return;
    view->makeCurrent();
    view->setupProjection();
}

void SBaseView::wheelZoom(int delta)
{
    if (!m_scene || delta == 0)
        return;
    // A touchpad sends many small deltas: they add up until they make at
    // least one percent, and a change of direction starts over.
    if ((m_wheelRemainder > 0 && delta < 0) || (m_wheelRemainder < 0 && delta > 0))
        m_wheelRemainder = 0;
    m_wheelRemainder += delta;
    const int percent = -(m_wheelRemainder / 10);
    if (percent == 0)
        return;
    m_wheelRemainder %= 10;
    zoomBy(percent);
    loadProjection(this);
    emit signalViewChanged();
    update();
}

void SBaseView::slotZoomIn()
{
    if (!m_scene)
        return;
    zoomBy(-4);
    loadProjection(this);
    emit signalViewChanged();
    update();
}

void SBaseView::slotZoomOut()
{
    if (!m_scene)
        return;
    zoomBy(5);
    loadProjection(this);
    emit signalViewChanged();
    update();
}

// ---- fitting ----

bool SBaseView::setBoxFromRanges(double hFrom, double hTo, double vFrom, double vTo)
{
    if (std::isnan(hFrom) || std::isnan(vFrom))
        return false;
    const std::array<double, 4> square = SViewGeometry::squareRectangle(hFrom, hTo, vFrom, vTo);
    // A range of zero length squares into NaN, an infinite one into NaN or
    // infinity: either would leave a box nothing can be drawn in.
    for (double end : square) {
        if (!std::isfinite(end))
            return false;
    }
    m_projection.left = std::min(square[0], square[1]);
    m_projection.right = std::max(square[0], square[1]);
    m_projection.bottom = std::min(square[2], square[3]);
    m_projection.top = std::max(square[2], square[3]);
    fitBoxToWidget();
    return true;
}

void SBaseView::fitToBox(const SVector3 &a, const SVector3 &b)
{
    m_panOffset = SVector3();
    m_boxExplicit = true;
    double ah = 0, av = 0, bh = 0, bv = 0;
    if (SViewGeometry::viewPlane(m_viewType, a, ah, av) && SViewGeometry::viewPlane(m_viewType, b, bh, bv))
        setBoxFromRanges(ah, bh, av, bv);
    emit signalViewChanged();
}

void SBaseView::fitToSceneBounds(const SVector3 &minimum, const SVector3 &maximum)
{
    SVector3 a = minimum;
    SVector3 b = maximum;
    // The coordinate the view does not show plays no part.
    if (m_viewType == 0)
        a.z = b.z = 0.0;
    else if (m_viewType == 1)
        a.x = b.x = 0.0;
    else if (m_viewType == 2)
        a.y = b.y = 0.0;
    fitToBox(a, b);
    m_fit.portrait = false;
    m_fit.landscape = false;
    update();
}

void SBaseView::slotResetView()
{
    if (!m_scene || !isVisible())
        return;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || m_scene->scenario() != app->currentScenario())
        return;
    m_scene->resetCamera();
    const SVector3 *bounds = m_scene->bounds();
    fitToSceneBounds(bounds[0], bounds[1]);
    if (S3DGui *gui = app->gui()) {
        gui->closePlanarView();
        if (SSplitViewWidget *split = gui->currentSplitView())
            gui->changeButtonStateAccordingToView(split->layoutCode());
        if (SGuiStates *states = guiStates())
            states->setPlanarViewShown(false);
    }
    update();
}

// ---- glide to a point ----

bool SBaseView::resetMoveAnimation()
{
    m_moveAnimating = false;
    m_moveTargetSet = false;
    m_moveAnimationReset = true;
    ++m_moveGeneration;
    return false;
}

void SBaseView::queueMoveStep(const SVector3 &position)
{
    const quint64 generation = m_moveGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, position, generation] {
            if (generation == m_moveGeneration)
                moveViewToPosition(position);
        },
        Qt::QueuedConnection);
}

void SBaseView::moveViewToPosition(const SVector3 &position)
{
    double ph = 0, pv = 0;
    if (!SViewGeometry::viewPlane(m_viewType, position, ph, pv) || !finite(position))
        return;
    SProjectionState &box = m_projection;
    auto settle = [this] {
        fitBoxToWidget();
        m_fit.portrait = false;
        m_fit.landscape = false;
        m_boxExplicit = true;
        m_panOffset = SVector3();
        emit signalViewChanged();
    };

    if (!m_moveAnimating) {
        // The box that holds the point is computed at once: growing it a
        // step per repaint never ends when the size limit stops the growth
        // short of the point. The pan goes with the growth, so the point is
        // measured against the box as it will be drawn.
        double panH = 0, panV = 0;
        SViewGeometry::viewPlane(m_viewType, m_panOffset, panH, panV);
        const double sh = ph + panH;
        const double sv = pv + panV;
        const bool inside = box.left < sh && sh < box.right && box.bottom < sv && sv < box.top;
        if (!inside) {
            const double excess =
                std::max({box.left - ph, ph - box.right, box.bottom - pv, pv - box.top, 0.0});
            const double grow = (std::floor(excess / kGrowStep) + 1.0) * kGrowStep;
            box.left -= grow;
            box.right += grow;
            box.bottom -= grow;
            box.top += grow;
            settle();
            m_moveAnimating = true;
            m_moveAnimationReset = false;
            update();
            queueMoveStep(position);
            return;
        }
    }

    m_moveAnimating = true;
    m_moveAnimationReset = false;
    if (!m_moveTargetSet) {
        const double half = kGlideBox / 2.0;
        m_moveTarget[0] = ph - half;
        m_moveTarget[1] = ph + half;
        m_moveTarget[2] = pv - half;
        m_moveTarget[3] = pv + half;
        m_moveTargetSet = true;
        m_moveDelta[0] = (m_moveTarget[0] - box.left) / kGlideSteps;
        m_moveDelta[1] = (m_moveTarget[1] - box.right) / kGlideSteps;
        m_moveDelta[2] = (m_moveTarget[2] - box.bottom) / kGlideSteps;
        m_moveDelta[3] = (m_moveTarget[3] - box.top) / kGlideSteps;
        m_moveStep = 0;
    }
    box.left += m_moveDelta[0];
    box.right += m_moveDelta[1];
    box.bottom += m_moveDelta[2];
    box.top += m_moveDelta[3];
    settle();
    if (m_moveStep < kGlideSteps - 1) {
        m_moveStep += 1;
        update();
        queueMoveStep(position);
        return;
    }
    std::fill(std::begin(m_moveDelta), std::end(m_moveDelta), 0.0);
    box.left = m_moveTarget[0];
    box.right = m_moveTarget[1];
    box.bottom = m_moveTarget[2];
    box.top = m_moveTarget[3];
    fitBoxToWidget();
    m_fit.portrait = false;
    m_fit.landscape = false;
    emit signalViewChanged();
    update();
}
