/*
 * Places up to four view widgets in a two-by-two grid and switches layouts by showing and hiding
 * them, not by moving them. changeView() and setView() both end in applyLayout(), which shows one
 * slot or all four. Repaints come either on request through updateViews() or from the refresh
 * timer, and requests are dropped while the timer runs. The slots are guarded pointers, so a view
 * deleted elsewhere reads as an empty slot. While this is the GUI's current split view, layout
 * changes also reach the GUI's buttons.
 */
#include "Visualizer/SSplitViewWidget.h"

#include "Visualizer/S3DGui.h"
#include "Visualizer/SVisualizerApp.h"

#include <QGridLayout>
#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>

namespace {
// Grid cells of the four-view layout: front, left, top, 3D.
constexpr int kSplitViewRow[4] = {1, 1, 0, 0};
// Both tables are indexed by slot: slot 2 (top) lands in row 0, column 0 and slot 3 (3D) in row 0,
// column 1, with front and left below them.
constexpr int kSplitViewColumn[4] = {0, 1, 0, 1};
} // namespace

SSplitViewWidget::SSplitViewWidget(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_refreshTimer(new QTimer(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(2);
    connect(m_refreshTimer, &QTimer::timeout, this, &SSplitViewWidget::refreshTick);
}

SSplitViewWidget::~SSplitViewWidget()
{
    // Asking for the existing application avoids creating one during teardown. Clearing the GUI's
    // current view keeps it from holding a pointer to a destroyed widget.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (app->gui() && app->gui()->currentSplitView() == this)
            app->gui()->setCurrentSplitView(nullptr);
    }
}

void SSplitViewWidget::changeView(int layoutCode)
{
    if (layoutCode < Front || layoutCode > All)
        return;
    m_layout = layoutCode;
    applyLayout();
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (app->gui() && app->gui()->currentSplitView() == this)
            app->gui()->changeButtonStateAccordingToView(layoutCode);
    }
}

void SSplitViewWidget::setView(int slot, QWidget *view)
{
    if (slot < 0 || slot >= int(m_views.size()))
        return;
    // A replaced view is taken off the grid and hidden but not deleted; it remains a child of this
    // widget. Setting the same view again skips this step.
    if (m_views[slot] && m_views[slot] != view) {
        m_grid->removeWidget(m_views[slot]);
        m_views[slot]->hide();
    }
    m_views[slot] = view;
    if (view) {
        // Changing a widget's parent hides it in Qt, so the applyLayout() call at the end is what
        // makes the new view appear.
        view->setParent(this);
        m_grid->addWidget(view, kSplitViewRow[slot], kSplitViewColumn[slot]);
    }
    applyLayout();
}

QWidget *SSplitViewWidget::view(int slot) const
{
    if (slot < 0 || slot >= int(m_views.size()))
        return nullptr;
    return m_views[slot];
}

QWidget *SSplitViewWidget::currentView() const
{
    switch (m_layout) {
    case Top:
        return m_views[Top];
    case Front:
        return m_views[Front];
    case Left:
        return m_views[Left];
    // The 3D layout and the four-view layout both count the 3D view as current.
    default:
        return m_views[Perspective];
    }
}

QWidget *SSplitViewWidget::mainView() const
{
    for (int slot : {int(Perspective), int(Top), int(Front), int(Left)}) {
        if (m_views[slot])
            return m_views[slot];
    }
    return nullptr;
}

QImage SSplitViewWidget::currentViewImage() const
{
    QWidget *view = currentView();
    if (!view)
        return {};
    // An OpenGL view's picture is read back from its own framebuffer; other widgets are rendered
    // into a pixmap by grab().
    if (auto *gl = qobject_cast<QOpenGLWidget *>(view))
        return gl->grabFramebuffer();
    return view->grab().toImage();
}

void SSplitViewWidget::updateViews()
{
    // The next timer tick repaints the visible views anyway, so a request in between would only
    // add work.
    if (m_refreshTimer->isActive())
        return;
    if (m_layout == All) {
        for (const QPointer<QWidget> &view : m_views) {
            if (view)
                view->update();
        }
    } else if (QWidget *view = currentView()) {
        view->update();
    }
}

void SSplitViewWidget::setViewsUpdatesEnabled(bool enabled)
{
    for (const QPointer<QWidget> &view : m_views) {
        if (view)
            view->setUpdatesEnabled(enabled);
    }
}

void SSplitViewWidget::startRefreshTimer(int intervalMs)
{
    // A QTimer with interval 0 fires on every pass of the event loop; 0 and negative values are
    // therefore raised to 1 ms.
    m_refreshTimer->start(qMax(1, intervalMs));
}

void SSplitViewWidget::stopRefreshTimer()
{
    m_refreshTimer->stop();
}

bool SSplitViewWidget::isRefreshTimerActive() const
{
    return m_refreshTimer->isActive();
}

void SSplitViewWidget::applyLayout()
{
    for (int slot = 0; slot < int(m_views.size()); ++slot) {
        // With layout 2 only slot 2 is shown. All is 4, which equals no slot number, and so needs
        // its own test.
        if (QWidget *view = m_views[slot])
            view->setVisible(m_layout == All || m_layout == slot);
    }
}

void SSplitViewWidget::refreshTick()
{
    for (const QPointer<QWidget> &view : m_views) {
        if (view && view->isVisible())
            view->update();
    }
    // The time displays are asked to refresh on every tick, even when no view is visible to
    // repaint.
    emit signalUpdateTimeLabelString(m_scenario);
}
