// What the scenes need of the element model: the hierarchy's scene, the
// device's antennas and the scenario's look-ups.

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SHierarchyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QComboBox>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QWidget>

namespace {
int selectedViewLayout()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    QComboBox *chooser = app && app->gui() ? app->gui()->viewChooser() : nullptr;
    return chooser ? qMax(0, chooser->currentIndex()) : 0;
}

void resetOrthographicViews(SSplitViewWidget *split, S3DScene *scene)
{
    if (!split || !scene)
        return;
    SVector3 box[2] = {scene->sceneBox(0), scene->sceneBox(1)};
    split->slotResetOrthographicViews(box);
}
} // namespace

void SHierarchy::createScene()
{
    // The hierarchy is the scene's only owner; the scene releases the
    // resource users its objects still hold when it is deleted.
    delete m_scene.data();
    auto *scene = new S3DScene(this);
    scene->setParent(this);
    m_scene = scene;
    scene->buildScene();
    auto *split = qobject_cast<SSplitViewWidget *>(splitView());
    if (split)
        split->setScene(scene);
    if (S3DVisualizerScenario *owner = m_scenario.data())
        owner->refreshNodeDisplayPositions(false);
    scene->resetViewBounds();
    scene->resetCamera();
    resetOrthographicViews(split, scene);
}

void SHierarchy::createView()
{
    S3DVisualizerScenario *owner = m_scenario.data();
    const bool wasModified = owner && owner->isModified();
    m_viewCreated = true;
    SHierarchy *parent = parentHierarchy();
    if (!parent) {
        // The root's views are its scenario's tab page.
        return;
    }

    // A view built again after a CONSTRAINED change replaces the old window
    // instead of leaving a second one behind.
    delete m_window.data();

    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    QWidget *tabs = gui ? gui->centralTabWidget() : nullptr;
    auto *window = new SHierarchyDialog(tabs, this);
    m_window = window;
    if (tabs) {
        const QPoint at = tabs->mapToGlobal(tabs->pos());
        window->setGeometry(at.x() + 50, at.y() + 50, tabs->width() / 2, tabs->height() / 2);
        window->setMaximumSize(tabs->maximumSize());
    }
    window->setWindowTitle(QStringLiteral("%1 -> %2").arg(parent->name(), name()));

    auto *split = new SSplitViewWidget(window);
    m_splitView = split;
    auto *layout = new QHBoxLayout;
    layout->addWidget(split);
    split->changeView(selectedViewLayout());
    createScene();
    if (gui && gui->progressDialog()) {
        S3DVisualizerScenario *current = app->currentScenario();
        gui->setProgressText(current ? QFileInfo(current->fileName()).fileName() : QString());
        app->setProgressValue(100);
    }
    window->setLayout(layout);
    split->updateViews();

    // Building the scene touches elements; opening a window is no edit.
    if (owner && owner->isModified() != wasModified)
        owner->setModified(wasModified);
}

QWidget *SHierarchy::viewWindow() const
{
    if (!parentHierarchy())
        return nullptr;
    if (m_window)
        return m_window.data();
    // A split view handed in from outside counts as the window only when it
    // is a top-level widget itself: never hide the window it is part of.
    return m_splitView && m_splitView->isWindow() ? m_splitView.data() : nullptr;
}

bool SHierarchy::isViewVisible() const
{
    // The root has no window: its view is visible when its tab page is.
    if (!parentHierarchy())
        return m_splitView && m_splitView->isVisible();
    QWidget *window = viewWindow();
    return window && window->isVisible();
}

bool SHierarchy::isViewMinimized() const
{
    QWidget *window = viewWindow();
    return window && window->isMinimized();
}

void SHierarchy::closeView(bool reopen)
{
    // Hidden, not closed: a close would run the window's own reject and
    // clear the mark again.
    if (QWidget *window = viewWindow())
        window->hide();
    m_reopenOnActivate = reopen;
}

void SHierarchy::showView()
{
    if (QWidget *window = viewWindow())
        window->show();
}

void SHierarchy::openView(bool show)
{
    // A split view handed in from outside, without a window of ours, already
    // is this hierarchy's view.
    const bool outsideView = parentHierarchy() && m_splitView && !m_window;
    if (!m_viewCreated && !outsideView)
        createView();
    auto *split = qobject_cast<SSplitViewWidget *>(splitView());
    if (QWidget *window = viewWindow(); window && show) {
        const bool minimized = window->isMinimized();
        if (minimized || !window->isVisible()) {
            if (split) {
                split->changeView(selectedViewLayout());
                resetOrthographicViews(split, m_scene.data());
            }
            if (minimized)
                window->showNormal();
            else
                window->show();
        }
    }
    SHierarchy *parent = parentHierarchy();
    auto *parentSplit = parent ? qobject_cast<SSplitViewWidget *>(parent->splitView()) : nullptr;
    if (split && parentSplit && parentSplit->isAutoRefresh())
        split->setAutoRefresh(true);
}

void SHierarchy::closeShownViews(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    const QList<QPointer<SHierarchy>> all = scenario->hierarchies();
    for (const QPointer<SHierarchy> &h : all)
        if (h && h->parentHierarchy() && h->isViewVisible())
            h->closeView(true);
}

void SHierarchy::reopenMarkedViews(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    const QList<QPointer<SHierarchy>> all = scenario->hierarchies();
    for (const QPointer<SHierarchy> &h : all)
        if (h && h->parentHierarchy() && h->reopensView())
            h->showView();
}

void SNode3D::addAntenna(SAntenna *antenna)
{
    if (!antenna || m_antennas.contains(antenna))
        return;
    antenna->setParent(this);
    m_antennas.append(antenna);
}

SAntenna *SNode3D::antenna(int index) const
{
    for (SAntenna *antenna : m_antennas)
        if (antenna && antenna->interfaceIndex() == index)
            return antenna;
    return nullptr;
}

SComponentKind S3DVisualizerScenario::linkTypeFromCode(const QString &text)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    if (!ok)
        return SComponentKind::RuntimeLink;
    switch (code) {
    case 0:
        return SComponentKind::WiredLink;
    case 1:
        return SComponentKind::WirelessLink;
    case 2:
        return SComponentKind::RuntimeAtmLink;
    case 3:
        return SComponentKind::CoverageLink;
    default:
        return SComponentKind::RuntimeLink;
    }
}

bool S3DVisualizerScenario::hasScene(int sceneId) const
{
    for (const QPointer<SHierarchy> &h : m_hierarchies)
        if (h && h->scene() && h->scene()->id() == sceneId)
            return true;
    return false;
}

void S3DVisualizerScenario::createRootScene()
{
    if (SHierarchy *root = rootHierarchy())
        root->createScene();
}

// ---- the scenario's selection on the canvas ----

void S3DVisualizerScenario::selectedComponents(QList<SAbstractComponent *> &list) const
{
    for (const QPointer<SHierarchy> &hierarchy : m_hierarchies)
        if (S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr)
            scene->selectedComponents(list);
}

void S3DVisualizerScenario::selectComponents(const QList<SAbstractComponent *> &components)
{
    const QList<QPointer<SHierarchy>> hierarchies = m_hierarchies;
    for (const QPointer<SHierarchy> &hierarchy : hierarchies)
        if (S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr)
            scene->clearAllSelections();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    // The wanted elements by scene, then one walk of each scene's objects:
    // a look-up and a selection notice per element made selecting thousands
    // of rows from the Table View quadratic.
    QHash<S3DScene *, QSet<SAbstractComponent *>> wanted;
    QList<S3DScene *> scenes;
    SAbstractPoint *lastPoint = nullptr;
    SHierarchy *lastPointHierarchy = nullptr;
    for (SAbstractComponent *component : components) {
        SHierarchy *hierarchy = component ? component->hierarchy() : nullptr;
        if (!hierarchy)
            continue;
        S3DScene *scene = hierarchy->scene();
        if (!scene) {
            if (app)
                app->slotUpdateForSelection(true);
            continue;
        }
        if (auto *point = qobject_cast<SAbstractPoint *>(component)) {
            lastPoint = point;
            lastPointHierarchy = hierarchy;
        }
        auto it = wanted.find(scene);
        if (it == wanted.end()) {
            scenes.append(scene);
            it = wanted.insert(scene, {});
        }
        it->insert(component);
    }
    // The coordinates shown are the last listed point's, as if each had
    // been shown in turn.
    if (lastPoint && gui) {
        const SVector3 display = lastPoint->displayPosition();
        const SVector3 at = lastPointHierarchy->toScenarioCoordinates(display.x, display.y, display.z);
        gui->showSelectionCoordinates(at.x, at.y, at.z);
    }
    for (S3DScene *scene : std::as_const(scenes)) {
        QSet<SAbstractComponent *> &pending = wanted[scene];
        // The first object drawing an element stands for it.
        QList<S3DObject *> chosen;
        for (S3DObject *object : scene->objects()) {
            if (pending.isEmpty())
                break;
            if (pending.remove(object->component()))
                chosen.append(object);
        }
        for (S3DObject *object : std::as_const(chosen)) {
            object->setSelected(true);
            scene->setObjectSelected(object, true);
        }
        if (!chosen.isEmpty())
            emit scene->signalSelectionChanged(true);
    }
    for (const QPointer<SHierarchy> &hierarchy : hierarchies)
        if (auto *split = qobject_cast<SSplitViewWidget *>(hierarchy ? hierarchy->splitView() : nullptr))
            split->updateViews();
}

void S3DVisualizerScenario::deleteSelection()
{
    SHierarchy *hierarchy = m_currentHierarchy.data();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    if (scene && scene->isVisible())
        scene->slotDelete();
}
