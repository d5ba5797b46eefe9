// The split view's share of the scene: it hands the scene to its views and
// forwards resource, light and camera requests to them.

#include "Visualizer/Views/SSplitViewWidget.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Elements/SVector3.h"

#include <QColor>

namespace {
// One view serves the resources of all: they share one GL context.
constexpr int kResourceViewOrder[4] = {SSplitViewWidget::Perspective, SSplitViewWidget::Front, SSplitViewWidget::Left,
                                       SSplitViewWidget::Top};
} // namespace

// The scene goes to the perspective view before its background and light are set. A null scene is
// still passed on to all the views, so that none is left with the old one; only the colour and
// light are skipped, as they are read from the scene itself.
void SSplitViewWidget::setScene(S3DScene *scene)
{
    m_scene = scene;
    if (S3DView *perspective = perspectiveView()) {
        perspective->setScene(scene);
        if (scene) {
            perspective->setBackgroundColor(scene->backgroundColor());
            perspective->setLightPosition(scene->lightPosition(), scene->lightIsPositional());
        }
    }
    for (int slot : {int(Front), int(Left), int(Top)}) {
        if (auto *flat = qobject_cast<SBaseView *>(view(slot)))
            flat->setScene(scene);
    }
}

S3DScene *SSplitViewWidget::scene() const
{
    return m_scene.data();
}

namespace {
// A view that has its GL context makes the resource now; the views a layout
// hides may never get one. Without any, the first view keeps the request
// for its first initialisation.
SBaseView *splitResourceView(const SSplitViewWidget *split)
{
    SBaseView *first = nullptr;
    // An initialised view later in the order wins over an uninitialised one before it: with
    // Perspective not yet valid and Left valid, Left is returned. The result is null only when no
    // slot holds an SBaseView.
    for (int slot : kResourceViewOrder) {
        if (auto *view = qobject_cast<SBaseView *>(split->view(slot))) {
            if (view->isValid())
                return view;
            if (!first)
                first = view;
        }
    }
    return first;
}
} // namespace

// The request is dropped when the split has no view at all, since nothing here stores it.
void SSplitViewWidget::acquireObjectResource(int index)
{
    if (SBaseView *view = splitResourceView(this))
        view->acquireObjectResource(index);
}

// The view is chosen afresh on each call, so an update may run in a different view from the one
// that acquired the resource. That works only because the views share one GL context.
void SSplitViewWidget::updateObjectResource(int index)
{
    if (SBaseView *view = splitResourceView(this))
        view->updateObjectResource(index);
}

// Only the perspective view takes the light. The value is not kept here, so a call made while that
// view is absent has no effect.
void SSplitViewWidget::setLightColour(const QColor &colour)
{
    if (S3DView *perspective = perspectiveView())
        perspective->setLightColour(colour);
}

void SSplitViewWidget::setLightPosition(const SVector3 &position, bool positional)
{
    if (S3DView *perspective = perspectiveView())
        perspective->setLightPosition(position, positional);
}

void SSplitViewWidget::setBackgroundColor(const QColor &colour)
{
    if (S3DView *perspective = perspectiveView())
        perspective->setBackgroundColor(colour);
}

// The argument must point to two vectors, the minimum corner first and the maximum second; a null
// pointer is ignored. Only the views belonging to the current layout are fitted.
void SSplitViewWidget::slotResetOrthographicViews(SVector3 *corners)
{
    if (!corners)
        return;
    const SVector3 &minimum = corners[0];
    const SVector3 &maximum = corners[1];
    auto fit = [&minimum, &maximum](SBaseView *view) {
        if (view)
            view->fitToSceneBounds(minimum, maximum);
    };
    switch (m_layout) {
    case Front: fit(qobject_cast<SBaseView *>(view(Front))); break;
    case Left: fit(qobject_cast<SBaseView *>(view(Left))); break;
    case Top: fit(qobject_cast<SBaseView *>(view(Top))); break;
    // The perspective view is never fitted to the bounds here, only repainted.
    case Perspective:
        if (S3DView *perspective = perspectiveView())
            perspective->update();
        break;
    // Covers the layout with all views and any other value: the three flat views are fitted, the
    // perspective one repainted.
    default:
        fit(qobject_cast<SBaseView *>(view(Front)));
        fit(qobject_cast<SBaseView *>(view(Top)));
        fit(qobject_cast<SBaseView *>(view(Left)));
        if (S3DView *perspective = perspectiveView())
            perspective->update();
        break;
    }
}

void SSplitViewWidget::moveViewToPosition(const SVector3 &position)
{
    auto glide = [&position](SBaseView *view) {
        if (!view)
            return;
        // The reset has to come before the move; the other way round it would act on the move just
        // started.
        view->resetMoveAnimation();
        view->moveViewToPosition(position);
    };
    if (m_layout == All) {
        glide(perspectiveView());
        glide(qobject_cast<SBaseView *>(view(Top)));
        glide(qobject_cast<SBaseView *>(view(Front)));
        glide(qobject_cast<SBaseView *>(view(Left)));
        return;
    }
    // In a single-view layout only the current view moves; the lambda takes care of a null one.
    glide(currentView());
}

// Does nothing in the flat single-view layouts, where the perspective view is not on show.
void SSplitViewWidget::centreRotation()
{
    if (m_layout != Perspective && m_layout != All)
        return;
    if (S3DView *perspective = perspectiveView())
        perspective->lookAtViewCentre();
}

void SSplitViewWidget::preparePan()
{
    if (m_layout != Perspective && m_layout != All)
        return;
    if (S3DView *perspective = perspectiveView())
        perspective->updatePanScale();
}

// Returns 1 when lens capture was switched on, and 0 when it was not asked for or there is no
// perspective view. A call with false leaves the capture setting as it was.
int SSplitViewWidget::drawLensView(bool on)
{
    S3DView *perspective = perspectiveView();
    if (!on || !perspective)
        return 0;
    perspective->setLensCapture(true);
    return 1;
}

void SSplitViewWidget::drawScene(bool normalPaint)
{
    auto pass = [normalPaint](QWidget *widget, int code) {
        if (auto *view = qobject_cast<SBaseView *>(widget))
            view->drawScene(normalPaint, code);
    };
    switch (m_layout) {
    case Front:
    case Left:
    case Top:
    // The layout value serves twice, as the slot to look up and as the code given to the view, so
    // the single-view layouts and the slots must keep the same numbers.
    case Perspective: pass(view(m_layout), m_layout); break;
    case All:
        pass(view(Front), Front);
        pass(view(Top), Top);
        pass(view(Left), Left);
        pass(view(Perspective), Perspective);
        break;
    // A layout outside these five draws nothing, unlike slotResetOrthographicViews, which treats
    // it as all views.
    default: break;
    }
}
