/*
 * Builds and arranges up to four views of one scene in the upper pane of a vertical splitter,
 * repaints them on a timer and passes metric values to live graphs. changeView stores the layout
 * code and runs a show method, which creates missing views, gets their frames and places them in
 * the container. Views stay in their slots when the layout changes, and the main view supplies
 * scene and cursor to later ones. While auto refresh runs, updateViews only sets a flag; the timer
 * tick reads it, asks for repaints and then checks whether the run has ended.
 */
#include "Visualizer/Views/SSplitViewWidget.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives null when there is no application object yet or it has no GUI, so callers test the result
// each time.
S3DGui *currentGui()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->gui() : nullptr;
}

// A single-view arrangement uses the view's frame; the four-view one the
// frames in this order of creation.
constexpr int kAllViewsCreationOrder[4] = {SSplitViewWidget::Top, SSplitViewWidget::Front, SSplitViewWidget::Left,
                                           SSplitViewWidget::Perspective};

} // namespace

// ---- SPopupLabel ----------------------------------------------------------------------------

SPopupLabel::SPopupLabel(QWidget *parent, const char *name)
    : QLabel(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    setTextFormat(Qt::RichText);
    connect(&m_timer, &QTimer::timeout, this, &SPopupLabel::slotTimerElapsed);
}

// A QTimer repeats by default; without the stop this slot would run again at every interval after
// the label is hidden.
void SPopupLabel::slotTimerElapsed()
{
    if (!isHidden())
        hide();
    if (m_timer.isActive())
        m_timer.stop();
}

// ---- construction ---------------------------------------------------------------------------

SSplitViewWidget::SSplitViewWidget(QWidget *parent)
    : QSplitter(parent)
{
    setOrientation(Qt::Vertical);
    S3DGui *gui = currentGui();
    if (gui)
        m_shareWidget = gui->shareGLWidget();
    // Added first, so the container is the upper pane and a graph tab added later comes below it.
    m_container = new QWidget(this);
    addWidget(m_container);
    // The label has no parent widget, so Qt does not delete it with the split view; the destructor
    // does.
    m_popupLabel = new SPopupLabel(nullptr, nullptr);
    m_popupLabel->setSplitView(this);
    if (gui) {
        if (QComboBox *selector = gui->viewChooser())
            connect(selector, &QComboBox::activated, this, &SSplitViewWidget::slotChangeView);
    }
    connect(&m_refreshTimer, &QTimer::timeout, this, &SSplitViewWidget::slotTimerElapsed);
    // No view exists yet, so this only stops the timer and unchecks the GUI's timer button.
    setAutoRefresh(false);
}

SSplitViewWidget::~SSplitViewWidget()
{
    // Runs while the views still exist, because stopping the refresh also removes transient
    // objects through the main view.
    setAutoRefresh(false);
    if (S3DGui *gui = currentGui()) {
        // The GUI would otherwise keep a pointer to a destroyed split view.
        if (gui->currentSplitView() == this)
            gui->setCurrentSplitView(nullptr);
    }
    delete m_graphTab.data();
    for (int slot : {int(Front), int(Left), int(Top), int(Perspective)}) {
        QPointer<QWidget> view = m_views[size_t(slot)];
        if (!view)
            continue;
        // A frame made for the view goes with it; the view goes first so
        // that the frame never deletes it as a child.
        QPointer<QWidget> frame = view->parentWidget();
        // The container and the splitters of the four-view arrangement are parents the view does
        // not own. They are left to Qt, which deletes them as children of this widget.
        const bool ownFrame = frame && frame != m_container && qobject_cast<QSplitter *>(frame.data()) == nullptr;
        delete view.data();
        if (ownFrame)
            delete frame.data();
    }
    delete m_popupLabel;
}

// ---- views ----------------------------------------------------------------------------------

void SSplitViewWidget::setView(int slot, QWidget *view)
{
    // The code All (4) is refused here too: it names an arrangement, and there are only slots 0 to
    // 3.
    if (slot < 0 || slot >= int(m_views.size()))
        return;
    // The slot only watches the widget: a view that was there before is neither deleted nor
    // hidden.
    m_views[size_t(slot)] = view;
}

QWidget *SSplitViewWidget::view(int slot) const
{
    // viewWidget indexes the array unchecked, so the range has to be tested before the call.
    if (slot < 0 || slot >= int(m_views.size()))
        return nullptr;
    return viewWidget(slot);
}

// Null for an empty slot and also for a widget of another class put there by setView; the three
// accessors below behave alike.
STopView *SSplitViewWidget::topView() const
{
    return qobject_cast<STopView *>(viewWidget(Top));
}

SFrontView *SSplitViewWidget::frontView() const
{
    return qobject_cast<SFrontView *>(viewWidget(Front));
}

SLeftView *SSplitViewWidget::leftView() const
{
    return qobject_cast<SLeftView *>(viewWidget(Left));
}

S3DView *SSplitViewWidget::perspectiveView() const
{
    return qobject_cast<S3DView *>(viewWidget(Perspective));
}

QWidget *SSplitViewWidget::currentViewWidget() const
{
    // The codes for 3D and all four, the initial -1 and a flat layout whose view is not built yet
    // fall through to the 3D slot.
    if (m_layout == Top || m_layout == Front || m_layout == Left) {
        if (QWidget *view = viewWidget(m_layout))
            return view;
    }
    return viewWidget(Perspective);
}

SBaseView *SSplitViewWidget::currentView() const
{
    return qobject_cast<SBaseView *>(currentViewWidget());
}

SBaseView *SSplitViewWidget::mainView() const
{
    // This order decides which view supplies the scene and cursor for new views, and whose scene
    // the timer watches.
    for (int slot : {int(Perspective), int(Top), int(Front), int(Left)}) {
        if (auto *view = qobject_cast<SBaseView *>(viewWidget(slot)))
            return view;
    }
    return nullptr;
}

QImage SSplitViewWidget::currentViewImage() const
{
    QWidget *view = currentViewWidget();
    if (!view)
        return {};
    // The program's own views deliver their picture themselves; any other widget placed by setView
    // is grabbed the ordinary Qt way.
    if (auto *base = qobject_cast<SBaseView *>(view))
        return base->grabImage();
    return view->grab().toImage();
}

// The view starts without a parent and gets one when it is framed. Callers first check that the
// slot is empty, since an earlier view would be dropped from it without being deleted.
SBaseView *SSplitViewWidget::createView(int slot, QWidget *share)
{
    SBaseView *view = nullptr;
    switch (slot) {
    case Front: view = new SFrontView(nullptr, share); break;
    case Left: view = new SLeftView(nullptr, share); break;
    case Top: view = new STopView(nullptr, share); break;
    case Perspective: view = new S3DView(nullptr, share); break;
    default: return nullptr;
    }
    m_views[size_t(slot)] = view;
    return view;
}

// Looks for an existing frame first: the 3D view's own, then an SViewFrame. A widget that is not
// an SBaseView stands for itself, and only then is a new frame made.
QWidget *SSplitViewWidget::viewFrame(int slot)
{
    QWidget *view = viewWidget(slot);
    if (!view)
        return nullptr;
    if (auto *perspective = qobject_cast<S3DView *>(view)) {
        if (QFrame *frame = perspective->frameWidget())
            return frame;
    }
    auto *base = qobject_cast<SBaseView *>(view);
    if (!base)
        return view;
    if (SViewFrame *frame = SViewFrame::frameOf(base))
        return frame;
    // A view that came without a frame gets the one of its kind here.
    if (slot == Perspective) {
        auto *frame = new QFrame;
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(1, 1, 1, 1);
        // This makes the view a child of the frame; the frame itself has no parent until an
        // arrangement takes it in.
        layout->addWidget(base);
        return frame;
    }
    return new SViewFrame(base);
}

QWidget *SSplitViewWidget::showViewFrame(int slot)
{
    QWidget *frame = viewFrame(slot);
    // The queued call shows the frame once the event loop runs again, after the caller has placed
    // it. Callers also show it directly for immediate use.
    if (frame)
        QMetaObject::invokeMethod(frame, "show", Qt::QueuedConnection);
    return frame;
}

void SSplitViewWidget::clearLayout()
{
    QLayout *layout = m_container->layout();
    if (!layout)
        return;
    // takeAt moves the remaining items down, so the count is read once beforehand and index 0 is
    // taken each time. Deleting an item does not delete its widget, which stays hidden for later
    // use.
    const int items = layout->count();
    for (int i = 0; i < items; ++i) {
        QLayoutItem *item = layout->takeAt(0);
        if (!item)
            break;
        if (QWidget *widget = item->widget())
            widget->hide();
        delete item;
    }
}

void SSplitViewWidget::arrange(QWidget *widget)
{
    // The container has no layout until the first arrangement; show3DView relies on this to
    // recognise that case.
    if (!m_container->layout()) {
        auto *layout = new QVBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        m_container->setLayout(layout);
    } else {
        clearLayout();
    }
    if (widget) {
        m_container->layout()->addWidget(widget);
        // Placing a widget hides it; it is shown where it now stands.
        widget->show();
    }
    // The arrangement takes its place now, not at the next pass of the
    // event loop, so a picture taken at once shows it as laid out.
    m_container->layout()->activate();
}

// ---- layouts --------------------------------------------------------------------------------

void SSplitViewWidget::changeView(int layoutCode)
{
    // Stored before anything is built, because currentView, updateViews and the timer tick all
    // choose their views by this code.
    m_layout = layoutCode;
    // Views are GL widgets: without a context (a batch run on a machine
    // without a display) the layout is only remembered.
    if (!S3DGui::openGLAvailable())
        return;
    SVisualizerApp::setBusyCursor();
    switch (layoutCode) {
    case Front: showFrontView(); break;
    case Left: showLeftView(); break;
    case Top: showTopView(); break;
    case Perspective: show3DView(); break;
    case All: showAllViews(); break;
    default: break;
    }
    // Called by name and queued, so the buttons change when control returns to the event loop,
    // after the arrangement stands. This also happens for a code that builds nothing.
    if (S3DGui *gui = currentGui())
        QMetaObject::invokeMethod(gui, "changeButtonStateAccordingToView", Qt::QueuedConnection,
                                  Q_ARG(int, layoutCode));
    SVisualizerApp::restoreCursor();
}

void SSplitViewWidget::slotChangeView(int layoutCode)
{
    // Several split views can be connected to the same selector; only a visible one takes the new
    // layout.
    if (isVisible())
        changeView(layoutCode);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    const SGuiStates *states = scenario->guiStates();
    // Without GUI states the run state counts as 1, which does not switch the refresh on.
    const int runState = states ? states->runState() : 1;
    // The four-view layout, the timer toggle or run state 2 or 3 is each enough. Code 0 with the
    // toggle off and run state 1 gives false, so selecting a single view can also stop the
    // refresh.
    const bool on = layoutCode == All || (states && states->isTimerToggled()) || runState == 3 || runState == 2;
    scenario->setAutoRefreshAll(on);
}

void SSplitViewWidget::showFrontView()
{
    showSingleView(Front);
}

void SSplitViewWidget::showLeftView()
{
    showSingleView(Left);
}

void SSplitViewWidget::showTopView()
{
    showSingleView(Top);
}

void SSplitViewWidget::showSingleView(int slot)
{
    // Stays null unless a view is created and given a scene, so switching to an existing view
    // keeps its zoom and position.
    S3DScene *resetScene = nullptr;
    if (!viewWidget(slot)) {
        // Must be read before createView fills the slot. With only a front view present, a new top
        // view would come first in mainView's order and be taken as the main view, still without a
        // scene.
        SBaseView *main = mainView();
        const QCursor cursor = main ? main->cursor() : QCursor(Qt::ArrowCursor);
        S3DScene *scene = sceneForNewView(main);
        SBaseView *view = createView(slot, m_shareWidget);
        if (view && main) {
            // With the rotate tool the flat views keep their own cursor.
            const SGuiStates *states = scene ? scene->guiStates() : nullptr;
            if (!states || !states->isRotateMode())
                view->setCursor(cursor);
        }
        if (view && scene) {
            view->setScene(scene);
            resetScene = scene;
        }
    }
    arrange(showViewFrame(slot));
    if (resetScene) {
        // The reset waits until the new view has its place in the container.
        SVector3 corners[2] = {resetScene->sceneBox(0), resetScene->sceneBox(1)};
        slotResetOrthographicViews(corners);
    }
}

// A main view without a scene gives null; m_scene is used only when there is no view at all.
S3DScene *SSplitViewWidget::sceneForNewView(SBaseView *main) const
{
    // The first view of a split view that already has its scene draws it
    // too; later views follow the main view.
    if (main)
        return main->scene();
    return m_scene.data();
}

// Only the 3D view copies background and light from the scene; the flat views created here get
// just the scene.
void SSplitViewWidget::takeSceneLook(S3DView *view, S3DScene *scene)
{
    if (!view || !scene)
        return;
    view->setScene(scene);
    view->setBackgroundColor(scene->backgroundColor());
    view->setLightPosition(scene->lightPosition(), scene->lightIsPositional());
}

void SSplitViewWidget::show3DView()
{
    if (!viewWidget(Perspective)) {
        SBaseView *main = mainView();
        const QCursor cursor = main ? main->cursor() : QCursor(Qt::ArrowCursor);
        S3DScene *scene = sceneForNewView(main);
        // The static cast holds because createView makes an S3DView for this slot, and it never
        // returns null for it.
        auto *view = static_cast<S3DView *>(createView(Perspective, m_shareWidget));
        view->setCursor(cursor);
        takeSceneLook(view, scene);
    }
    QWidget *frame = showViewFrame(Perspective);
    // On the first arrangement there is nothing to clear: arrange creates the layout, and the map
    // and camera steps below are skipped.
    if (!m_container->layout()) {
        arrange(frame);
        return;
    }
    // If the 3D frame is already on display, this hides it as well, hence the explicit show
    // further down.
    clearLayout();
    // The navigation map belongs to the flat views.
    if (S3DGui *gui = currentGui()) {
        if (QWidget *map = gui->planarViewFrame())
            map->hide();
        gui->closePlanarView();
    }
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (S3DVisualizerScenario *current = app->currentScenario())
            if (SGuiStates *states = current->guiStates())
                states->setPlanarViewShown(false);
    }
    // The camera is reached through the view's scene, so this step comes after the view has been
    // built and given one.
    if (auto *perspective = perspectiveView())
        if (S3DScene *scene = perspective->scene())
            scene->camera().restoreInitial();
    if (frame) {
        m_container->layout()->addWidget(frame);
        frame->show();
    }
    m_container->layout()->activate();
}

void SSplitViewWidget::showAllViews()
{
    // Main view, cursor and scene are fixed before the loop, which fills the slots that mainView
    // searches. All new views therefore get the same scene.
    SBaseView *main = mainView();
    const QCursor cursor = main ? main->cursor() : QCursor(Qt::ArrowCursor);
    S3DScene *scene = sceneForNewView(main);
    const SGuiStates *states = scene ? scene->guiStates() : nullptr;
    const bool keepOwnCursor = states && states->isRotateMode();

    bool created = false;
    for (int slot : kAllViewsCreationOrder) {
        if (viewWidget(slot))
            continue;
        // The first view shares the hidden widget's context, the others the
        // top view's: one context for all.
        QWidget *share = slot == Top || !viewWidget(Top) ? m_shareWidget.data() : viewWidget(Top);
        SBaseView *view = createView(slot, share);
        if (!view)
            continue;
        created = true;
        // The 3D view takes the main view's cursor even in rotate mode, when the new flat views
        // keep their own.
        if (slot == Perspective) {
            view->setCursor(cursor);
            takeSceneLook(static_cast<S3DView *>(view), scene);
            continue;
        }
        if (main && !keepOwnCursor)
            view->setCursor(cursor);
        if (scene)
            view->setScene(scene);
    }

    // QSplitter scales these sizes to the room it has, so only their ratio matters: a height of
    // 601 gives 300 and 300, two equal halves.
    const QList<int> sizes{height() / 2, height() / 2};
    // addWidget takes the frame out of its previous parent. The frame may have been hidden when an
    // earlier arrangement was cleared, so it is shown again.
    auto place = [](QSplitter *splitter, QWidget *frame) {
        if (!frame)
            return;
        splitter->addWidget(frame);
        frame->show();
    };
    // The left column holds top above front, the right one left above 3D.
    auto *left = new QSplitter(Qt::Vertical);
    left->setHandleWidth(2);
    place(left, showViewFrame(Top));
    place(left, showViewFrame(Front));
    left->setSizes(sizes);

    auto *right = new QSplitter(Qt::Vertical);
    right->setHandleWidth(2);
    place(right, showViewFrame(Left));
    if (auto *perspective = perspectiveView())
        if (S3DScene *own = perspective->scene())
            own->camera().restoreInitial();
    place(right, showViewFrame(Perspective));
    right->setSizes(sizes);

    auto *both = new QSplitter(Qt::Horizontal);
    both->setHandleWidth(2);
    both->addWidget(left);
    both->addWidget(right);
    // The frames already sit in the new splitters, so clearing the old arrangement no longer hides
    // them.
    arrange(both);

    // When all four views existed before, the flat ones keep their zoom and position.
    if (created && scene) {
        SVector3 corners[2] = {scene->sceneBox(0), scene->sceneBox(1)};
        slotResetOrthographicViews(corners);
    }
}

// ---- repaint and refresh --------------------------------------------------------------------

void SSplitViewWidget::repaintNow(int slot)
{
    // A GL widget renders on its paint event; repaint() would not draw it.
    if (QWidget *view = viewWidget(slot)) {
        view->update();
        // Counts requests, not paints: Qt may merge several updates into one paint event.
        ++m_repaintRequests;
    }
}

// A lifetime of -1 marks an object that stays; any other value makes it transient, and one such
// object is enough.
bool SSplitViewWidget::hasTransientObjects() const
{
    SBaseView *main = mainView();
    S3DScene *scene = main ? main->scene() : nullptr;
    if (!scene)
        return false;
    for (int i = 0; i < scene->objectCount(); ++i)
        if (S3DObject *object = scene->objectAt(i); object && object->lifetime() != -1)
            return true;
    return false;
}

void SSplitViewWidget::updateViews()
{
    // However many changes arrive between two ticks, they lead to a single round of repaints at
    // the next one.
    if (m_autoRefresh) {
        m_changedSinceRefresh = true;
        return;
    }
    if (m_layout == All) {
        for (int slot : {int(Perspective), int(Front), int(Left), int(Top)})
            repaintNow(slot);
    } else if (QWidget *view = currentViewWidget()) {
        view->update();
    }
}

void SSplitViewWidget::setAutoRefresh(bool on)
{
    m_autoRefresh = on;
    // Checking the toggle-timer button here is no request of the user's.
    QAction *toggle = nullptr;
    if (S3DGui *gui = currentGui())
        toggle = gui->toggleTimerAction();
    if (toggle) {
        // Without the blocker, setChecked would emit the action's signals as if the user had
        // clicked it.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(on);
    }
    if (on) {
        // Makes the first tick repaint even if nothing is reported as changed in the meantime.
        m_changedSinceRefresh = true;
        m_refreshTimer.start(m_refreshInterval);
        return;
    }
    // Runs on every call with false, even when the refresh was already off.
    if (SBaseView *main = mainView())
        main->removeTransientObjects();
    m_refreshTimer.stop();
}

void SSplitViewWidget::removeMainViewTransientObjects()
{
    if (SBaseView *main = mainView())
        main->removeTransientObjects();
}

void SSplitViewWidget::slotSetViewRefreshTime(int value)
{
    // The interval is in milliseconds: a value of 5 gives the default 35.
    m_refreshInterval = 7 * value;
    // Restarting applies the new interval at once. With the refresh off it is only kept, and
    // setAutoRefresh uses it at the next start.
    if (m_autoRefresh)
        m_refreshTimer.start(m_refreshInterval);
}

S3DVisualizerScenario *SSplitViewWidget::scenario() const
{
    SBaseView *main = mainView();
    S3DScene *scene = main ? main->scene() : nullptr;
    return scene ? scene->scenario() : nullptr;
}

void SSplitViewWidget::slotTimerElapsed()
{
    // An unchanged picture is not drawn again: a paused run, or one whose
    // simulator is between records, leaves the main thread free.
    if (m_changedSinceRefresh || hasTransientObjects()) {
        // Cleared before the repaints are requested, so a change reported from here on counts for
        // the next tick.
        m_changedSinceRefresh = false;
        if (m_layout == All) {
            for (int slot : {int(Front), int(Top), int(Left), int(Perspective)})
                repaintNow(slot);
        } else if (m_layout >= Front && m_layout <= Perspective) {
            // Layout codes 0 to 3 are also slot numbers. The initial -1 fails the range test and
            // repaints nothing.
            repaintNow(m_layout);
        }
    }
    // Done at every tick, repainted or not: the time label and the end of the run do not depend on
    // a change in the picture.
    if (S3DVisualizerScenario *s = scenario()) {
        emit signalUpdateTimeLabelString(s);
        checkRunEnd();
    }
}

// Called at every tick. It leaves early until the time matches and the transient objects are gone,
// and again once the processor reports the run as finished.
void SSplitViewWidget::checkRunEnd()
{
    SBaseView *main = mainView();
    S3DScene *scene = main ? main->scene() : nullptr;
    S3DVisualizerScenario *s = scene ? scene->scenario() : nullptr;
    SEventProcessor *processor = s ? s->eventProcessor() : nullptr;
    SConfigGlobal *global = s ? s->configGlobal() : nullptr;
    // The designer's refresh (a four-view layout) has no run to end.
    if (!processor || !global || processor->runMode() == 1 || processor->isRunFinished())
        return;
    // The end the simulator announced for this run, else the scenario's.
    quint64 total = processor->linkState()->totalSimulationTime();
    // Zero stands for no announced end: with 0 announced and 500 configured, the run ends at 500.
    if (total == 0)
        total = quint64(global->simulationTime());
    if (processor->currentSimulationTime() != total)
        return;
    // Every transient animation object must have expired; objects the run
    // added for good do not hold the end back.
    for (int i = 0; i < scene->objectCount(); ++i) {
        if (S3DObject *object = scene->objectAt(i); object && object->lifetime() != -1)
            return;
    }
    if (SGlobalEventHandler *handler = processor->globalEventHandler())
        handler->processGuiFinishedEvent();
}

// ---- live graphs ------------------------------------------------------------------------------

void SSplitViewWidget::setGraphTab(QTabWidget *tab)
{
    // Without this return, setting the same tab again would delete it and then add the deleted
    // widget to the splitter.
    if (m_graphTab == tab)
        return;
    // The split view owns its tab, so the old one is deleted here; passing null just removes it.
    delete m_graphTab.data();
    m_graphTab = tab;
    if (tab)
        addWidget(tab);
}

QTabWidget *SSplitViewWidget::graphTab() const
{
    return m_graphTab.data();
}

void SSplitViewWidget::addGraph(QWidget *graph)
{
    // A graph is listed once, so that it does not receive the same value twice.
    if (graph && !m_graphs.contains(graph))
        m_graphs.append(graph);
}

void SSplitViewWidget::removeGraph(QWidget *graph)
{
    // Graphs deleted without this call stay in the list as null entries, which the loops below
    // skip.
    m_graphs.removeAll(graph);
}

void SSplitViewWidget::processMetricValue(int nodeId, int metricId, double value, qint64 time)
{
    // A copy: a graph may close itself, and leave the list, while it takes
    // the value.
    const QList<QPointer<QWidget>> graphs = m_graphs;
    for (const QPointer<QWidget> &graph : graphs) {
        // Tested inside the loop because an earlier graph may have deleted this one while taking
        // the value; its QPointer then reads null.
        if (graph)
            QMetaObject::invokeMethod(graph.data(), "processMetricValue", Q_ARG(int, nodeId), Q_ARG(int, metricId),
                                      Q_ARG(double, value), Q_ARG(qint64, time), Q_ARG(bool, false));
    }
}

// Uses the same invokable method as the values do. Only the last argument, true, carries the
// message; the zeros are fillers.
void SSplitViewWidget::finishGraphs()
{
    const QList<QPointer<QWidget>> graphs = m_graphs;
    for (const QPointer<QWidget> &graph : graphs) {
        if (graph)
            QMetaObject::invokeMethod(graph.data(), "processMetricValue", Q_ARG(int, 0), Q_ARG(int, 0),
                                      Q_ARG(double, 0.0), Q_ARG(qint64, 0), Q_ARG(bool, true));
    }
}

// A null scenario gives an empty list.
QList<SSplitViewWidget *> SSplitViewWidget::ofScenario(const S3DVisualizerScenario *scenario)
{
    QList<SSplitViewWidget *> views;
    if (!scenario)
        return views;
    // Skips a null hierarchy and one whose split view is missing or of another class. The contains
    // test keeps the root's view from appearing twice if the root is also in the list of
    // hierarchies.
    const auto add = [&views](SHierarchy *h) {
        auto *view = h ? qobject_cast<SSplitViewWidget *>(h->splitView()) : nullptr;
        if (view && !views.contains(view))
            views.append(view);
    };
    add(scenario->rootHierarchy());
    for (const QPointer<SHierarchy> &h : scenario->hierarchies())
        add(h.data());
    return views;
}

// Acts on the listed graphs only; the scene views keep painting.
void SSplitViewWidget::setViewsUpdatesEnabled(bool enabled)
{
    for (const QPointer<QWidget> &graph : std::as_const(m_graphs)) {
        if (graph)
            graph->setUpdatesEnabled(enabled);
    }
}

void SSplitViewWidget::deleteGraphTab()
{
    // Graphs that are children of the tab are deleted with it. Their entries in m_graphs turn
    // null, and the list keeps its length.
    delete m_graphTab.data();
    m_graphTab = nullptr;
}
