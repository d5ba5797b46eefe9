// Mouse, wheel, keyboard and focus input of the views: what a press, move or
// double click does under the armed tool and run state, the keys that switch
// tools, hover keys and tool tips, and handing input on to the scene.

#include "Visualizer/Views/SBaseView.h"

#include "Framework/BUFMainWindow.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// The one stored cursor position, shared by all views. It is handed out by reference so the static
// getter and setter work on the same object, which starts at (0, 0) until a mouse handler writes
// it.
QPoint &globalMousePosition()
{
    static QPoint position;
    return position;
}

// Tools whose item is put down by a press in the view. The comparison is exact and case sensitive,
// so these strings must stay identical to the names the tool state delivers.
bool isPlacementTool(const QString &tool)
{
    return tool == QLatin1String("Devices") || tool == QLatin1String("Network Components") ||
           tool == QLatin1String("Other Components");
}

// Tools for which a design press first selects what is under the cursor. Only "Links" and
// "Applications" go on from there to connectToolPress; the other two take the ordinary design
// press.
bool isConnectTool(const QString &tool)
{
    return tool == QLatin1String("Links") || tool == QLatin1String("Applications") ||
           tool == QLatin1String("Single Host Applications") || tool == QLatin1String("Dynamic Address Applications");
}

// Gives null while no application object exists, so callers have to test the result before use.
S3DGui *visualizerGui()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->gui() : nullptr;
}

// A missing scene, scenario or global configuration counts as Cartesian; only a configuration with
// a nonzero coordinate system gives false.
bool isCartesian(S3DScene *scene)
{
    S3DVisualizerScenario *scenario = scene ? scene->scenario() : nullptr;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    return !global || global->settings()->coordinateSystem == 0;
}

// Widget coordinates rounded to whole pixels: an event at (10.6, 4.2) gives (11, 4).
QPoint positionOf(const QMouseEvent *event)
{
    return event->position().toPoint();
}

} // namespace

QPoint SBaseView::lastGlobalMousePos()
{
    return globalMousePosition();
}

// Takes screen coordinates, not widget ones. The press, move and double click handlers store them
// here, and the key handlers read them to find the view under the cursor, which may be another
// than the one receiving the key.
void SBaseView::setLastGlobalMousePos(const QPoint &position)
{
    globalMousePosition() = position;
}

SViewFrame *SBaseView::viewFrame() const
{
    return SViewFrame::frameOf(const_cast<SBaseView *>(this));
}

// ---- hover key, repaint and tool tips ----

void SBaseView::updateHoverKey(QMouseEvent *event)
{
    SGuiStates *states = guiStates();
    if (!m_scene || !states || !event)
        return;
    // In run states 2 and 3 hovering is picked only if the scenario asks for it; in the other
    // states it is picked without this check.
    const int run = states->runState();
    if (run == 2 || run == 3) {
        S3DVisualizerScenario *scenario = m_scene->scenario();
        if (!scenario || !scenario->hoverWhileAnimating())
            return;
    }
    const QPoint position = positionOf(event);
    // A pick redraws the whole scene; a burst of moves delivered in one pass
    // of the event loop is picked once now and once more, for the last of
    // them, in the next pass. A press elsewhere than the pass's pick is
    // picked at once: what it does depends on the key under it.
    const bool press = event->type() == QEvent::MouseButtonPress;
    // Example for one pass: a move to (10, 10) is picked at once, moves to (12, 10) and (15, 10)
    // are only noted, and flushHoverPick then picks (15, 10). A press at (15, 10) would be picked
    // immediately instead.
    if (m_hoverPickedThisPass && (!press || position == m_lastHoverPickPosition)) {
        if (position == m_lastHoverPickPosition && !m_hoverPickPending)
            return;
        m_pendingHoverPosition = position;
        // Coming back to the position already picked cancels the waiting pick, since the current
        // key belongs to that position.
        m_hoverPickPending = position != m_lastHoverPickPosition;
        return;
    }
    // The pick made now is newer than one still waiting, which would otherwise bring back the key
    // of an older position.
    m_hoverPickPending = false;
    pickHoverKey(position);
}

// Picks the object at a widget position and makes its key the hover key. An object that yields no
// key, or no object at all, gives an empty key and so ends the hover.
void SBaseView::pickHoverKey(const QPoint &position)
{
    // The first pick of a pass arms a zero timer, which fires when control is back in the event
    // loop. The flag keeps a further pick by a press in the same pass from arming a second one.
    if (!m_hoverPickedThisPass) {
        m_hoverPickedThisPass = true;
        QTimer::singleShot(0, this, &SBaseView::flushHoverPick);
    }
    m_lastHoverPickPosition = position;
    ++m_hoverPicks;
    const int index = pickObject(position.x(), position.y());
    S3DObject *object = m_scene ? m_scene->objectAt(index) : nullptr;
    QString key;
    if (object) {
        // Only objects of kind 0 are tried as links. One that fails the cast still gets a key
        // through its component, if it has one.
        if (auto *link = object->kind() == 0 ? SLinkObject::cast(object) : nullptr)
            key = linkKey(link);
        else if (object->component())
            key = componentKey(object->component());
    }
    // Moving about within the same object leaves the key as it is and causes no repaint.
    if (key != hoverKey()) {
        setHoverKey(key);
        refreshHover();
    }
}

// Ends a pass. If a position was noted meanwhile it is picked now, which opens the next pass, so a
// steady stream of moves costs about one pick per turn of the event loop and the chain stops when
// nothing waits.
void SBaseView::flushHoverPick()
{
    // Must be cleared before pickHoverKey below, which arms the next timer only if the flag is
    // down.
    m_hoverPickedThisPass = false;
    if (!m_hoverPickPending)
        return;
    m_hoverPickPending = false;
    SGuiStates *states = guiStates();
    if (!m_scene || !states)
        return;
    // The run state is read again because it can have changed between the move and this timer
    // call.
    const int run = states->runState();
    if ((run == 2 || run == 3) && !(m_scene->scenario() && m_scene->scenario()->hoverWhileAnimating()))
        return;
    pickHoverKey(m_pendingHoverPosition);
}

// Asks for a repaint after a change of hover or drag. The request goes by way of the split widget
// of the scene's hierarchy; without one nothing is repainted here.
void SBaseView::refreshHover()
{
    if (!m_scene)
        return;
    SHierarchy *hierarchy = m_scene->hierarchy().data();
    auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr;
    // While the refresh timer runs, its next tick repaints the views.
    if (split && split->isRefreshTimerActive())
        split->updateViews();
    else if (split)
        update();
}

// Handles tool tip requests itself and leaves the rest to the base class, which dispatches to the
// mouse, key and focus handlers below.
bool SBaseView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QOpenGLWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    QString text;
    if (m_scene) {
        // The tip makes its own pick at the position of the help event and does not rely on the
        // hover key, which may be held back while an animation runs.
        const int index = pickObject(help->pos().x(), help->pos().y());
        S3DObject *object = m_scene->objectAt(index);
        if (object && object->resourceKind() == 22) {
            auto *annotation = qobject_cast<SAnnotation *>(object->component());
            if (annotation && annotation->hasToolTip())
                text = annotation->toolTipText();
        }
    }
    // An empty text hides a tip still on show.
    QToolTip::showText(help->globalPos(), text, this);
    // The request counts as handled even when there is no text, so it does not travel on to a
    // parent widget.
    return true;
}

// ---- handing input to the scene ----

void SBaseView::sceneMouseMove(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint p = positionOf(event);
    m_scene->handleMouseMove(worldPointAt(p.x(), p.y()), event);
}

// Passes the event to the scene with its world point. The pressed element goes along only while
// something is selected, and is null for components that are not points, such as links.
void SBaseView::sceneMouseEvent(QMouseEvent *event)
{
    if (!m_scene)
        return;
    SGuiStates *states = guiStates();
    SAbstractPoint *element = nullptr;
    if (states && states->hasSelection() && pressedObject())
        element = qobject_cast<SAbstractPoint *>(pressedObject()->component());
    const QPoint p = positionOf(event);
    m_scene->handlePointEvent(worldPointAt(p.x(), p.y()), event, element);
}

// The view under a dragging cursor. While the cursor is still over the
// pressed view that view answers itself: asking the window system instead
// finds nothing when another program's window lies on top.
SBaseView *SBaseView::viewUnder(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        return this;
    return qobject_cast<SBaseView *>(QApplication::widgetAt(event->globalPosition().toPoint()));
}

// Lets a link drag follow the cursor into whichever view lies under it. That view's scene receives
// the point in its own world coordinates, together with the scene where the drag began; both may
// be the same.
void SBaseView::dragToOtherView(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint global = event->globalPosition().toPoint();
    SBaseView *view = viewUnder(event);
    if (!view || !view->scene())
        return;
    // Screen coordinates are the common ground between two views; each one's world points and
    // picks need its own widget coordinates.
    const QPoint local = view->mapFromGlobal(global);
    view->scene()->dragLinkTo(view->worldPointAt(local.x(), local.y()), m_scene.data());
    // Paints at once instead of queueing, so the link end keeps up with the cursor during the
    // drag.
    view->repaint();
}

// Ends a link drag on release. The element is picked in the view under the cursor, because object
// indices are valid only for the scene of the view that made the pick.
void SBaseView::dropOnOtherView(QMouseEvent *event)
{
    if (!m_scene || event->type() != QEvent::MouseButtonRelease)
        return;
    const QPoint global = event->globalPosition().toPoint();
    SBaseView *view = viewUnder(event);
    // Released outside the views, the drag is still finished, with no target element, by the scene
    // it started in.
    if (!view || !view->scene()) {
        m_scene->finishLinkDrag(nullptr, m_scene.data());
        return;
    }
    const QPoint local = view->mapFromGlobal(global);
    const int index = view->pickObject(local.x(), local.y());
    S3DObject *object = view->scene()->objectAt(index);
    SAbstractPoint *element = object ? qobject_cast<SAbstractPoint *>(object->component()) : nullptr;
    view->scene()->finishLinkDrag(element, m_scene.data());
}

void SBaseView::removeVisualizationObjects()
{
    if (m_scene)
        m_scene->removeObjectsByTag(7);
}

// ---- tool checks and presses ----

bool SBaseView::endsPlacementMode(QMouseEvent *event)
{
    SGuiStates *states = guiStates();
    if (!states)
        return false;
    const QString tool = states->currentTool();
    const QString item = states->currentToolsetItem();
    // Over an object either button ends placement, except with the items "Mobility" and "Weather",
    // which stay armed there. Over empty ground only the right button ends it. The hover key must
    // be up to date, which mousePressEvent sees to first.
    if (!hoverKey().isEmpty())
        return isPlacementTool(tool) && item != QLatin1String("Mobility") && item != QLatin1String("Weather");
    return event->button() == Qt::RightButton && isPlacementTool(tool);
}

// Switches tools by calling the application's slot by name. The name is resolved at run time, so a
// misspelt or renamed slot still compiles but does nothing beyond a warning.
void SBaseView::invokeToolSlot(const char *slot)
{
    if (S3DGui *gui = visualizerGui())
        gui->setViewToolsChecked(false);
    // A direct call has finished before this returns, so callers go on with the new tool state
    // already in place.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        QMetaObject::invokeMethod(app, slot, Qt::DirectConnection);
}

// Press in design state. It may first leave placement mode, after which a right press is used up
// and a left press carries on; then the scene gets the event with the element it applies to.
void SBaseView::designMousePress(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const bool right = event->button() == Qt::RightButton;
    if (endsPlacementMode(event)) {
        invokeToolSlot("slotSelection");
        if (right)
            return;
    }
    const QPoint p = positionOf(event);
    SAbstractComponent *element = nullptr;
    if (pressedObject()) {
        element = pressedObject()->component();
    } else if (right) {
        // A right press without a pressed object picks afresh. Environment objects do not count,
        // so a press on them is treated like one on empty ground, with a null element.
        S3DObject *object = m_scene->objectAt(pickObject(p.x(), p.y()));
        if (object && !qobject_cast<SEnvironmentObject *>(object))
            element = object->component();
    }
    // The scene is tested again because the tool slot and the pick run code outside this method.
    if (m_scene)
        m_scene->buildContextMenu(worldPointAt(p.x(), p.y()), event, element);
}

// Counterpart of designMousePress for run states 3 and 4. It ends no placement, and elements that
// are not points arrive as null.
void SBaseView::runMousePress(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint p = positionOf(event);
    SAbstractPoint *element = pressedObject() ? qobject_cast<SAbstractPoint *>(pressedObject()->component()) : nullptr;
    if (!element && event->button() == Qt::RightButton) {
        S3DObject *object = m_scene->objectAt(pickObject(p.x(), p.y()));
        if (object && !qobject_cast<SEnvironmentObject *>(object))
            element = qobject_cast<SAbstractPoint *>(object->component());
    }
    if (m_scene)
        m_scene->buildRunContextMenu(worldPointAt(p.x(), p.y()), event, element);
}

// Starts a link drag from the object under the cursor; a press on empty ground starts none. The
// drag is then fed by dragToOtherView and ended by dropOnOtherView.
void SBaseView::connectToolPress(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint p = positionOf(event);
    S3DObject *object = m_scene->objectAt(pickObject(p.x(), p.y()));
    if (!object || !m_scene)
        return;
    m_scene->startLinkDrag(worldPointAt(p.x(), p.y()), object->component());
}

void SBaseView::mousePressEvent(QMouseEvent *event)
{
    // Comes first because endsPlacementMode decides by the hover key, which must belong to this
    // position and not to that of an earlier move.
    updateHoverKey(event);
    // A press anywhere keeps the help viewer above the main window.
    if (BHCAdvancedHelpDialog::existingInstance())
        BHCAdvancedHelpDialog::instance();
    const QPoint p = positionOf(event);
    m_lastMousePos = p;
    setLastGlobalMousePos(event->globalPosition().toPoint());
    SGuiStates *states = guiStates();
    if (!m_scene || !states)
        return;

    // The object of the previous press must not carry over: the press handlers take a non-null one
    // as the target of this press.
    setPressedObject(nullptr);
    m_mousePressed = true;
    // True for exactly Shift or exactly Control. Shift and Control together match neither value
    // and count as no modifier, as does either combined with Alt; keypad flags are masked out.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    setModifierPressed(held == Qt::ShiftModifier || held == Qt::ControlModifier);

    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    // A right press begins no drag: with the flag down, later moves take the hover branch of
    // mouseMoveEvent.
    if (right) {
        m_mousePressed = false;
        // Selection mode is switched on just for this pick, so a right press selects under any
        // tool, and is then put back. While a weather polygon is drawn or edited the selection is
        // left alone.
        if (!m_scene->isDrawingWeatherPolygon() && !m_scene->isWeatherEditFlag()) {
            const bool selection = states->isSelectionMode();
            states->setSelectionMode(true);
            selectAt(p.x(), p.y());
            states->setSelectionMode(selection);
        }
        setPressedSelectedIndex(-1);
    }

    const QString tool = states->currentTool();
    // Kept from before the press is handled, because designMousePress may switch to the selection
    // tool. A left press that ends placement therefore does not also start a selection or drag
    // further down.
    const bool placing = states->isPlacingComponent();
    if (!m_scene)
        return;
    if (placing || states->isSelectionMode() || states->isLassoMode() || right) {
        const int run = states->runState();
        // State 1 is design, with editing presses and menus; states 3 and 4 get the run menu;
        // state 2 gets neither.
        if (run == 1) {
            // The selection is made before the press is acted on, so that it refers to what lies
            // under the cursor.
            if (right || isConnectTool(tool) ||
                (placing && states->currentToolsetItem() == QLatin1String("Mobility")))
                selectAt(p.x(), p.y());
            if (left && (tool == QLatin1String("Links") || tool == QLatin1String("Applications")))
                connectToolPress(event);
            else
                designMousePress(event);
            setPressedObject(nullptr);
        } else if (run == 3 || run == 4) {
            runMousePress(event);
        }
    }
    if (!m_scene)
        return;

    if (left && (!placing || states->isLassoMode())) {
        setPressedSelectedIndex(-1);
        // Starting point for panning, zooming, the area box and display dragging in
        // mouseMoveEvent.
        m_dragAnchor = p;
        if (states->isSelectionMode() || states->isLassoMode()) {
            // The tip of the arrow cursor sits up and to the left of the
            // reported point.
            if (!selectAt(p.x() - 5, p.y() - 5)) {
                if (states->isLassoMode()) {
                    // With Shift or Control held the earlier selection stays, so that the lasso
                    // can add to it.
                    if (!isModifierPressed()) {
                        m_scene->clearAllSelections();
                        update();
                    }
                    // First corner of the lasso. Its presence also tells mouseMoveEvent to extend
                    // the polygon; an empty polygon in lasso mode means the press hit an object,
                    // and the move drags the selection.
                    m_selectionPolygon.append(worldPointAt(p.x(), p.y()));
                } else {
                    // A press on empty ground in selection mode opens an area box instead, which
                    // the moves stretch.
                    m_areaSelectPending = true;
                }
            }
        }
    }

    // This item is drawn as an area, so its box is started here; the block above is skipped during
    // placement outside lasso mode.
    if (left && states->runState() == 1 && tool == QLatin1String("Network Components") &&
        states->currentToolsetItem() == QLatin1String("ConstrainedHierarchy")) {
        m_dragAnchor = p;
        m_areaSelectPending = true;
        states->setDragging(true);
    }
}

void SBaseView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_scene)
        return;
    updateHoverKey(event);
    const QPoint p = positionOf(event);
    m_lastMousePos = p;
    setLastGlobalMousePos(event->globalPosition().toPoint());
    SGuiStates *states = guiStates();
    if (!states)
        return;

    // No drag is under way: the move only updates the coordinate boxes and, during weather
    // editing, is passed to the scene.
    if (!m_mousePressed) {
        showCursorCoordinates(event);
        if (m_scene && m_scene->isEditingWeather()) {
            sceneMouseMove(event);
            refreshHover();
        }
        return;
    }

    const bool design = states->runState() == 1;
    if (design && states->hasSelection()) {
        dragToOtherView(event);
        refreshHover();
    }
    if (!m_scene)
        return;

    // The order of the branches matters: pan comes before the area box, the box before zoom, and a
    // pending box before dragging the selection.
    if (states->isPanMode()) {
        const SVector3 a = worldPointAt(m_dragAnchor.x(), m_dragAnchor.y());
        const SVector3 b = worldPointAt(p.x(), p.y());
        // Both points are taken under the same offset before it changes. If the anchor lies at x =
        // 10 and the cursor at x = 7, the offset grows by 3; the anchor then moves on, so the next
        // move adds only its own step.
        setPanOffset(panOffset() + (a - b));
        m_dragAnchor = p;
    } else if (states->isAreaZoomMode() || m_areaSelectPending) {
        // The anchor is not moved here, so the box always spans from the press to the cursor.
        m_areaBoxValid = true;
        m_areaStart = worldPointAt(m_dragAnchor.x(), m_dragAnchor.y());
        m_areaEnd = worldPointAt(p.x(), p.y());
    } else if (states->isZoomMode()) {
        // Mouse handlers run outside paintGL, where this widget's OpenGL context need not be the
        // current one.
        makeCurrent();
        // The amount is the vertical step in pixels, positive downwards: from y = 40 to y = 48
        // passes 8.
        zoomBy(p.y() - m_dragAnchor.y());
        m_dragAnchor = p;
        setupProjection();
        emit signalViewChanged();
    } else if (design && (states->isSelectionMode() || (states->isLassoMode() && m_selectionPolygon.isEmpty()))) {
        setPressedSelectedIndex(-1);
        dragSelection(p.x(), p.y());
    } else if (states->isSelectionMode() && m_selectionPolygon.isEmpty()) {
        setPressedSelectedIndex(-1);
        // Outside the design state elements are not moved; only a heads-up display object can be
        // dragged.
        dragHud(p.x(), p.y());
    } else if (states->isLassoMode()) {
        m_lassoActive = true;
        m_selectionPolygon.append(worldPointAt(p.x(), p.y()));
    }
    refreshHover();
}

void SBaseView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint p = positionOf(event);
    m_lastMousePos = p;
    setLastGlobalMousePos(event->globalPosition().toPoint());
    SGuiStates *states = guiStates();
    if (!states)
        return;

    if (states->isSelectionMode() || states->isLassoMode()) {
        selectAt(p.x(), p.y());
        if (!m_scene)
            return;
        // A single selected hierarchy opens its view in any run state, whereas the editors and
        // property dialogs below need design state.
        if (SHierarchy *hierarchy = m_scene->singleSelectedHierarchy()) {
            hierarchy->openView(true);
        } else if (states->runState() == 1) {
            const QList<SAbstractComponent *> selected = m_scene->selectedComponentList();
            if (selected.size() > 1) {
                m_scene->slotOpenPropertyDialogForSelectedComponents();
            } else if (selected.size() == 1) {
                const SComponentKind type = selected.first()->type();
                // A lone waypoint or weather pattern has its own editor; other kinds, and several
                // elements together, use the property dialog.
                if (type == SComponentKind::Waypoint)
                    m_scene->slotOpenWaypointEditor();
                else if (type == SComponentKind::WeatherPattern)
                    m_scene->slotOpenWeatherEditor();
                else
                    m_scene->slotOpenPropertyDialogForSelectedComponents();
            }
        }
    }

    // With the application tool a double click on a node asks for an application from the node to
    // itself. Anything other than a node under the cursor ends the handler quietly.
    if (m_scene && states->currentTool() == QLatin1String("Applications")) {
        selectAt(p.x(), p.y());
        auto *node = pressedObject() ? qobject_cast<SNode3D *>(pressedObject()->component()) : nullptr;
        if (!node || !m_scene)
            return;
        const QString application = states->currentToolsetItem();
        SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(application);
        // An application without a registered dialog or page is treated as not supporting
        // loopback, which leads to the warning.
        if (dialog && dialog->page() && dialog->page()->isLoopbackEnabled()) {
            m_scene->createLoopbackApplication(node);
        } else {
            QString title = QStringLiteral("Kelio");
            title.replace(QLatin1Char(' '), QLatin1Char('_'));
            SMessageBox::warning(this, title,
                                 QStringLiteral("The application %1 does not support loopback mode.").arg(application),
                                 QMessageBox::Ok);
        }
    }
}

void SBaseView::wheelEvent(QWheelEvent *event)
{
    // Horizontal scrolling is no zoom.
    const int delta = event->angleDelta().y();
    // A purely sideways scroll, say an angle delta of (120, 0), gives 0 here. Ignoring the event
    // offers it to the parent widget.
    if (!m_scene || delta == 0) {
        event->ignore();
        return;
    }
    wheelZoom(delta);
    event->accept();
}

// ---- cursor coordinates and the heads-up display ----

void SBaseView::showScenarioPoint(const SVector3 &scenarioPoint)
{
    if (S3DGui *gui = visualizerGui())
        gui->showSelectionCoordinates(scenarioPoint.x, scenarioPoint.y, scenarioPoint.z);
}

void SBaseView::showCursorCoordinates(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QList<SAbstractComponent *> selected = m_scene->selectedComponentList();
    // The boxes keep showing the one selected element.
    if (selected.size() == 1 && qobject_cast<SAbstractPoint *>(selected.first()))
        return;
    SHierarchy *hierarchy = m_scene->hierarchy().data();
    if (!hierarchy)
        return;
    const QPoint p = positionOf(event);
    const SVector3 w = worldPointAt(p.x(), p.y());
    SVector3 q = hierarchy->toScenarioCoordinates(w.x, w.y, w.z);
    // With Cartesian coordinates, views of type 1 and 2 show one axis as 0 instead of the value
    // taken from the cursor. In other systems the converted values are shown unchanged.
    if (isCartesian(m_scene)) {
        if (viewType() == 1)
            q.x = 0;
        else if (viewType() == 2)
            q.y = 0;
    }
    showScenarioPoint(q);
}

void SBaseView::dragHud(int x, int y)
{
    if (!m_scene || pickedIndex() == -1)
        return;
    // Selected components take precedence; the display moves only when none is selected.
    if (!m_scene->selectedComponentList().isEmpty())
        return;
    S3DObject *object = m_scene->objectAt(pickedIndex());
    if (!object || object->kind() != 9 || !qobject_cast<SHUDisplayObject *>(object))
        return;
    // Window pixels with y up, as the display is drawn.
    object->setPosition(object->position() + SVector3(x - m_dragAnchor.x(), m_dragAnchor.y() - y, 0));
    // Moving the anchor makes each call add only the latest step. From (50, 50) to (53, 46) the
    // position changes by (3, 4), the y difference being turned round.
    m_dragAnchor = QPoint(x, y);
}

// ---- keys and focus ----

void SBaseView::keyPressEvent(QKeyEvent *event)
{
    if (!m_scene) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_A:
        invokeToolSlot("slotAreaSelectionZoom");
        break;
    case Qt::Key_P:
        invokeToolSlot("slotPan");
        break;
    case Qt::Key_Z:
        invokeToolSlot("slotZoom");
        break;
    case Qt::Key_S:
    case Qt::Key_Escape:
        invokeToolSlot("slotSelection");
        break;
    case Qt::Key_C:
        closeHierarchyUnderCursor();
        break;
    case Qt::Key_O:
        openHierarchiesUnderCursor();
        break;
    default:
        // Keys without a meaning here are ignored, so that a parent widget can still use them.
        event->ignore();
        return;
    }
    event->accept();
}

// Acts on the view under the cursor, not on the one that received the key: with the keyboard
// grabbed, the two can differ.
void SBaseView::closeHierarchyUnderCursor()
{
    QWidget *under = QApplication::widgetAt(lastGlobalMousePos());
    SHierarchy *hierarchy = nullptr;
    if (under == this) {
        hierarchy = m_scene ? m_scene->hierarchy().data() : nullptr;
    } else if (auto *view = qobject_cast<SBaseView *>(under)) {
        if (view->scene())
            hierarchy = view->scene()->hierarchy().data();
    }
    if (hierarchy)
        hierarchy->closeView(false);
    // With the view closed another one may lie under the cursor, and it takes over the keyboard.
    focusViewUnderCursor();
}

void SBaseView::openHierarchiesUnderCursor()
{
    if (!m_scene)
        return;
    const QPoint local = mapFromGlobal(lastGlobalMousePos());
    QList<SHitRecord> records;
    // Collects all hits at the point rather than one picked object, so overlapping nested
    // hierarchies are all opened. The first name of a record is the object's index in the scene.
    hitRecordsAt(records, local.x(), local.y());
    // Guarded pointers turn null if opening one hierarchy destroys another still in the list.
    QList<QPointer<SHierarchy>> nested;
    for (const SHitRecord &record : std::as_const(records)) {
        if (record.names.isEmpty() || !m_scene)
            continue;
        S3DObject *object = m_scene->objectAt(record.names.first());
        if (object && object->resourceKind() == 17)
            if (auto *hierarchy = qobject_cast<SHierarchy *>(object->component()))
                nested.append(hierarchy);
    }
    // Opening a window may change the scene's objects; the hits are taken first.
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(nested))
        if (hierarchy)
            hierarchy->openView(true);
    focusViewUnderCursor();
}

void SBaseView::focusViewUnderCursor()
{
    if (auto *view = qobject_cast<SBaseView *>(QApplication::widgetAt(lastGlobalMousePos()))) {
        view->setFocus(Qt::OtherFocusReason);
        // Sends all key events to this view, even without focus, until focusOutEvent releases the
        // keyboard.
        view->grabKeyboard();
    }
}

void SBaseView::focusInEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusInEvent(event);
    if (!m_scene)
        return;
    // The focused view decides which hierarchy the scenario treats as current.
    if (S3DVisualizerScenario *scenario = m_scene->scenario())
        scenario->setCurrentHierarchy(m_scene->hierarchy().data());
    if (S3DGui *gui = visualizerGui())
        gui->changeButtonStateAccordingToView(viewType());
    // Recomputes the camera's derived directions from its placement.
    SCamera &camera = m_scene->camera();
    camera.set(camera.position(), camera.lookAt(), camera.upVector());
}

void SBaseView::focusOutEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusOutEvent(event);
    if (!m_scene)
        return;
    // Counterpart of the grab in focusViewUnderCursor; without it keys would keep arriving here
    // after the focus has gone.
    releaseKeyboard();
    // Read before the two calls below end the editing, since it decides whether a repaint is
    // needed.
    const bool editing = m_scene->isEditingWeather();
    m_scene->finishWeatherPolygon();
    m_scene->clearWeatherEdit();
    if (editing)
        refreshHover();
}

// ---- selection inside a window polygon ----

void SBaseView::selectInsidePolygon(const QVector<SVector3> &polygon, int count)
{
    if (!m_scene)
        return;
    // Limits the corners read to those present: a count of 10 for a polygon of 6 points becomes 6,
    // so the test never reads past the data.
    count = std::min(count, int(polygon.size()));
    auto inside = [&](const SVector3 &window) { return pointInPolygon(window, polygon.constData(), count); };
    // Elements are projected to window coordinates first, since the polygon is given in those.
    auto window = [this](const SVector3 &p) { return worldToScreen(p.x, p.y, p.z); };
    const QList<S3DObject *> objects = m_scene->objects();
    for (S3DObject *object : objects) {
        SAbstractComponent *element = object->component();
        // Objects without a component and those of resource kind 4 cannot be selected by polygon.
        if (!element || object->resourceKind() == 4)
            continue;
        bool hit = false;
        if (auto *point = qobject_cast<SAbstractPoint *>(element)) {
            SVector3 test = point->displayPosition();
            auto *weather = qobject_cast<SWeather3D *>(element);
            // A weather pattern with points is judged by its first point alone, not by its display
            // position or whole outline.
            if (element->type() == SComponentKind::WeatherPattern && weather && !weather->points().isEmpty())
                test = weather->points().first();
            hit = inside(window(test));
        } else if (auto *link = qobject_cast<SAbstractLink *>(element)) {
            auto *a = qobject_cast<SAbstractPoint *>(link->source());
            auto *b = qobject_cast<SAbstractPoint *>(link->destination());
            // A link counts only when both ends lie inside; one that merely crosses the polygon is
            // left out.
            if (a && b) {
                hit = inside(window(a->displayPosition())) && inside(window(b->displayPosition()));
            } else if (a) {
                // A link drawn from one end only reaches out to the right.
                SVector3 w = window(a->displayPosition());
                // Tests a spot on the drawn stub: an end at x = 100 is checked at x = 130, with y
                // unchanged.
                w.x += 30;
                hit = inside(w);
            }
        }
        // Only ever adds. Objects outside keep their state, which is what lets a selection grow
        // with a modifier held.
        if (hit)
            object->setSelected(true);
    }
    // Sent once after the loop, and true also if the selection consists solely of elements
    // selected earlier.
    emit signalSelectionChanged(!m_scene->selectedComponentList().isEmpty());
    if (S3DGui *gui = visualizerGui())
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->scheduleRefresh();
}
