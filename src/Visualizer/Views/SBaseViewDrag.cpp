// Dragging the selection on the canvas, the group area the drag shows, and
// the release that ends every drag a press started.

#include "Visualizer/Views/SBaseView.h"

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Views/SGroupAreaRelease.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QMouseEvent>
#include <QOpenGLContext>

#include <GL/gl.h>

namespace {

// The group list the drag and the release read: the current scenario's,
// the scene's own when the visualizer has none current.
S3DVisualizerScenario *groupScenario(S3DScene *scene)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *current = app ? app->currentScenario() : nullptr;
    // The result is null when neither the application nor the scene has a scenario. Both callers,
    // trackGroupArea and commitGroupArea, test for that before they read the groups.
    return current ? current : (scene ? scene->scenario() : nullptr);
}

// The pattern's corners follow the drag; they keep the pattern's height.
void moveCorners(SWeather3D *weather, const SVector3 &d)
{
    // The corners are copied before the clear, because clearPoints empties the list the loop would
    // otherwise read. They go back in the same order, so the first corner stays the first.
    const QVector<SVector3> corners = weather->points();
    weather->clearPoints();
    for (const SVector3 &corner : corners)
        weather->addPoint(corner.x + d.x, corner.y + d.y, corner.z);
}

// Whether an element may go to t (scenario coordinates) inside hierarchy
// h; limits the step d to the axis that stays inside. False when both axes
// leave the hierarchy: then nothing moves.
bool limitToHierarchy(SHierarchy *h, const SVector3 &t, bool latLon, bool exchange, SVector3 &d)
{
    if (h->containsPoint(t.x, t.y, 0))
        return true;
    const QRectF b = latLon ? h->displayBounds() : h->bounds();
    const double tx = exchange ? t.y : t.x;
    const double ty = exchange ? t.x : t.y;
    // With bounds from 0 to 100 in x and 0 to 50 in y, a target of (120, 30) is out in x alone:
    // d.x becomes 0 and the element slides along y. A target of (120, 60) is out in both, so the
    // result is false and the callers stop the whole step.
    const bool xOut = tx < b.x() || tx > b.x() + b.width();
    const bool yOut = ty < b.y() || ty > b.y() + b.height();
    if (xOut && yOut)
        return false;
    if (xOut)
        d.x = 0;
    else
        d.y = 0;
    return true;
}

} // namespace

// ---- the drag step ----

void SBaseView::dragSelection(int x, int y)
{
    if (!m_scene)
        return;
    bool locked = false;
    // The group area is tracked first, since a locked group forbids the move. The scene is tested
    // again afterwards, and a picked index of -1 means the press hit nothing that could be
    // dragged.
    trackGroupArea(x, y, locked);
    if (locked || !m_scene || pickedIndex() == -1)
        return;
    const QList<SAbstractComponent *> selected = m_scene->selectedComponentList();
    if (selected.isEmpty()) {
        dragHud(x, y);
        return;
    }
    if (selected.size() == 1)
        moveSingleElement(x, y);
    else
        moveSeveralElements(x, y, selected);
}

// Finds the groups that hold the first selected element and shows the area each would have with
// the cursor's point taken in. The result goes into m_areaStart, m_areaEnd and
// m_trackedGroupIndex, which commitGroupArea and the release read later. The caller must have
// checked m_scene. If several groups match, the last one shown stays tracked, unless a locked one
// ends the loop earlier.
void SBaseView::trackGroupArea(int x, int y, bool &locked)
{
    locked = false;
    S3DVisualizerScenario *scenario = groupScenario(m_scene);
    SHierarchy *hierarchy = m_scene->hierarchy().data();
    if (!scenario || !hierarchy)
        return;
    const bool latLon = sceneIsLatLon();
    const QList<SGroupData *> groups = scenario->groups();
    // The selection and the cursor's point do not change within one step.
    QList<SAbstractComponent *> selected;
    bool selectionRead = false;
    SVector3 q;
    bool pointRead = false;
    for (int i = 0; i < groups.size(); ++i) {
        SGroupData *group = groups.at(i);
        if (!group || group->groupNumber() <= 0)
            continue;
        // The selection and the cursor's point are read when the first group needs them, so a
        // scenario without numbered groups costs neither look-up on a mouse move.
        if (!selectionRead) {
            selected = m_scene->selectedComponentList();
            selectionRead = true;
        }
        if (selected.isEmpty())
            break;
        // Membership is decided by the first selected element alone; the others in the selection
        // are not looked at here.
        if (!group->memberIds().contains(selected.first()->id()))
            continue;
        if (!pointRead) {
            const SVector3 w = worldPointAt(x, y);
            q = hierarchy->toScenarioCoordinates(w.x, w.y, w.z);
            pointRead = true;
        }
        SGroupArea shown;
        bool groupLocked = false;
        if (!SGroupAreaRelease::shownArea(group, q.x, q.y, latLon, shown, groupLocked))
            continue;
        // The shown area is in scenario coordinates, the box in local ones, so both opposite
        // corners are converted. An origin of (10, 20) with width 30 and height 40 gives the
        // corners (10, 20) and (40, 60) before the conversion.
        const SVector3 a = hierarchy->toLocalCoordinates(shown.originX, shown.originY, 0);
        const SVector3 b =
            hierarchy->toLocalCoordinates(shown.originX + shown.width, shown.originY + shown.height, 0);
        m_areaStart.x = a.x;
        m_areaStart.y = a.y;
        m_areaEnd.x = b.x;
        m_areaEnd.y = b.y;
        m_areaBoxValid = true;
        updateAreaBox();
        // The index refers to the scenario's group list as it is now. commitGroupArea reads that
        // list again at the release and checks the index against its size.
        m_trackedGroupIndex = i;
        // The area of a locked group is still shown, but dragSelection then returns before it
        // moves anything.
        if (groupLocked) {
            locked = true;
            return;
        }
    }
}

// Puts the picked element at the cursor, or moves a hierarchy icon by the mouse's movement, then
// shows the resulting scenario point. A component that is no point keeps its place, yet the
// cursor's coordinates are still shown.
void SBaseView::moveSingleElement(int x, int y)
{
    SHierarchy *sceneHierarchy = m_scene->hierarchy().data();
    S3DObject *object = m_scene->objectAt(pickedIndex());
    SAbstractComponent *component = object ? object->component() : nullptr;
    SVector3 e = worldPointAt(x, y);
    bool moved = false;
    if (auto *point = qobject_cast<SAbstractPoint *>(component)) {
        const SVector3 pos = point->displayPosition();
        const SComponentKind type = component->type();
        if (type == SComponentKind::WeatherPattern || type == SComponentKind::Hierarchy) {
            // Patterns and hierarchy icons move by the mouse's movement and
            // never out of the hierarchy that owns them.
            SHierarchy *own = component->hierarchy();
            if (!own)
                return;
            // The test is on the cursor's point, not the element's. When the cursor leaves the
            // owning hierarchy the step ends before m_dragAnchor changes, so the next accepted
            // step covers the whole movement since the last one.
            const SVector3 t = own->toScenarioCoordinates(e.x, e.y, e.z);
            if (!own->containsPoint(t.x, t.y, 0))
                return;
            const SVector3 d = e - worldPointAt(m_dragAnchor.x(), m_dragAnchor.y());
            if (type == SComponentKind::WeatherPattern) {
                if (auto *weather = qobject_cast<SWeather3D *>(component)) {
                    moveCorners(weather, d);
                    // The object keeps the corners as text of its own, so the text must be renewed
                    // after the corners move and before the resource is rebuilt.
                    object->setAttribute(weather->pointsText());
                    updateObjectResource(pickedIndex());
                }
            } else {
                e = pos + d;
            }
            m_dragAnchor = QPoint(x, y);
        }
        // The coordinate the view does not show stays as it was.
        if (viewType() == 0)
            e.z = pos.z;
        else if (viewType() == 1)
            e.x = pos.x;
        else if (viewType() == 2)
            e.y = pos.y;
        point->setDisplayPosition(e.x, e.y, e.z);
        moved = true;
    }
    if (!sceneHierarchy)
        return;
    showScenarioPoint(sceneHierarchy->toScenarioCoordinates(e.x, e.y, e.z));
    if (moved && sceneHierarchy->scenario())
        sceneHierarchy->scenario()->setModified(true);
}

// Moves the selection by one shared step in two passes. The first may shorten the step or refuse
// it, the second applies it, so no element has moved yet when the limit pass gives up. A refusal
// also leaves m_dragAnchor alone, and the next step is measured from the same place.
void SBaseView::moveSeveralElements(int x, int y, const QList<SAbstractComponent *> &selected)
{
    SVector3 d = worldPointAt(x, y) - worldPointAt(m_dragAnchor.x(), m_dragAnchor.y());
    const bool latLon = sceneIsLatLon();

    // Limit pass: an element about to leave its hierarchy keeps the step
    // only along the axis that stays inside.
    for (SAbstractComponent *component : selected) {
        auto *point = qobject_cast<SAbstractPoint *>(component);
        SHierarchy *owner = component->hierarchy();
        if (!point || !point->canChangeAltitude() || !owner)
            continue;
        auto *nested = qobject_cast<SHierarchy *>(component);
        if (!nested) {
            const SVector3 pos = point->displayPosition() + d;
            const SVector3 t = owner->toScenarioCoordinates(pos.x, pos.y, pos.z);
            // The step d is passed by reference: an axis set to 0 for one element stays 0 for
            // those checked after it and for the whole move pass, which keeps the selection's
            // shape.
            if (!limitToHierarchy(owner, t, latLon, latLon, d))
                return;
        } else if (nested->isConstrained()) {
            // A constrained hierarchy has an extent, so its four corners are tested instead of its
            // position. One corner that leaves the owner on both axes stops the step for the whole
            // selection.
            const QRectF b = latLon ? nested->displayBounds() : nested->bounds();
            const SVector3 corners[4] = {{b.x(), b.y() + b.height(), 0},
                                         {b.x() + b.width(), b.y() + b.height(), 0},
                                         {b.x(), b.y(), 0},
                                         {b.x() + b.width(), b.y(), 0}};
            for (const SVector3 &k : corners) {
                const SVector3 local = owner->toLocalCoordinates(k.x, k.y, k.z) + d;
                SVector3 t = owner->toScenarioCoordinates(local.x, local.y, local.z);
                if (latLon)
                    std::swap(t.x, t.y);
                if (!limitToHierarchy(owner, t, latLon, false, d))
                    return;
            }
        }
    }

    // Move pass.
    bool moved = false;
    // Both ways out of the move pass call this. It reads moved by reference, so it reports what
    // has happened by the time of the call, and a pass that moved nothing leaves the scenario
    // unmodified.
    auto markModified = [this, &moved] {
        SHierarchy *hierarchy = m_scene ? m_scene->hierarchy().data() : nullptr;
        if (moved && hierarchy && hierarchy->scenario())
            hierarchy->scenario()->setModified(true);
    };
    for (SAbstractComponent *component : selected) {
        auto *point = qobject_cast<SAbstractPoint *>(component);
        if (!point)
            continue;
        if (component->type() == SComponentKind::WeatherPattern) {
            SHierarchy *own = component->hierarchy();
            const SVector3 w = worldPointAt(x, y);
            const SVector3 t = own ? own->toScenarioCoordinates(w.x, w.y, w.z) : SVector3();
            if (!own || !own->containsPoint(t.x, t.y, 0)) {
                // What moved before this pattern stays moved, and the
                // scenario must say so.
                markModified();
                return;
            }
            if (auto *weather = qobject_cast<SWeather3D *>(component)) {
                moveCorners(weather, d);
                int index = -1;
                if (S3DObject *object = m_scene->findObjectForComponent(weather, index)) {
                    object->setAttribute(weather->pointsText());
                    updateObjectResource(index);
                }
            }
        }
        const SVector3 pos = point->displayPosition() + d;
        point->setDisplayPosition(pos.x, pos.y, pos.z);
        moved = true;
    }
    // The anchor is set after the loop, because d and the next step's distance are both measured
    // from it. It takes the cursor's point even when the limit pass cancelled one axis.
    m_dragAnchor = QPoint(x, y);
    markModified();
}

// ---- the release ----

void SBaseView::commitGroupArea(int x, int y)
{
    // The caller must have checked m_scene, and the box fields are not needed here: the area is
    // worked out again from the tracked group and the release point.
    SHierarchy *hierarchy = m_scene->hierarchy().data();
    S3DVisualizerScenario *scenario = groupScenario(m_scene);
    if (!hierarchy || !scenario)
        return;
    const QList<SGroupData *> groups = scenario->groups();
    if (m_trackedGroupIndex < 0 || m_trackedGroupIndex >= groups.size())
        return;
    const SVector3 w = worldPointAt(x, y);
    const SVector3 q = hierarchy->toScenarioCoordinates(w.x, w.y, w.z);
    // Locked groups and unreadable areas write nothing.
    SGroupAreaRelease::commit(groups.at(m_trackedGroupIndex), q.x, q.y, sceneIsLatLon());
}

// Ends selection, drop, constrained placement, zoom, area selection, lasso and group area in that
// order. The steps read the box, the polygon and the tracked index, so these are reset at the very
// end. The blocks after the drop test m_scene again instead of relying on the first check.
void SBaseView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_scene)
        return;
    const QPoint p = event->position().toPoint();
    m_lastMousePos = p;
    setLastGlobalMousePos(event->globalPosition().toPoint());
    m_mousePressed = false;
    SGuiStates *states = guiStates();
    const bool design = states && states->runState() == 1;

    if (design && states->hasSelection()) {
        selectAt(p.x(), p.y());
        dropOnOtherView(event);
        setPressedObject(nullptr);
    }
    if (m_scene && design && states->isDragging()) {
        // A dragged box here is the place for a constrained hierarchy. Clearing
        // m_areaSelectPending keeps the same box from also selecting the elements inside it
        // further down.
        m_scene->placeConstrainedHierarchy(m_areaStart, m_areaEnd);
        states->setDragging(false);
        m_areaSelectPending = false;
    }
    if (m_scene && design && event->button() == Qt::LeftButton &&
        (states->isSelectionMode() || states->isLassoMode()) && pressedSelectedIndex() >= 0) {
        // A left release over a pressed element that was already selected reduces the selection to
        // that element.
        m_scene->clearAllSelections();
        selectPickedObject(pressedSelectedIndex(), p.x(), p.y());
    }
    setModifierPressed(false);

    if (m_scene && states) {
        // One release has one use for the box or polygon: zoom comes first, then the area
        // selection, then the lasso. The context is made current because setupProjection runs here
        // outside a paint.
        if (m_areaBoxValid && states->isAreaZoomMode()) {
            fitToBox(m_areaStart, m_areaEnd);
            makeCurrent();
            setupProjection();
        } else if (m_areaSelectPending && m_areaBoxValid) {
            if (m_selectionPolygon.size() == 4)
                selectInsidePolygon(m_selectionPolygon, 4);
        } else if (m_lassoActive && states->isLassoMode()) {
            // The lasso holds scene points, while updateAreaBox leaves window points in the same
            // field. Hence the conversion here and none for the area box. Fewer than three points
            // enclose nothing.
            if (m_selectionPolygon.size() > 2) {
                QVector<SVector3> window;
                window.reserve(m_selectionPolygon.size());
                for (const SVector3 &point : std::as_const(m_selectionPolygon))
                    window.append(worldToScreen(point.x, point.y, point.z));
                selectInsidePolygon(window, int(window.size()));
            }
        }
    }

    if (m_scene && m_trackedGroupIndex != 0)
        commitGroupArea(p.x(), p.y());
    // The drag that showed the area is over: a later release, of a drag that
    // showed none, must not widen a group the list may meanwhile hold at
    // that place.
    m_trackedGroupIndex = 0;

    m_areaBoxValid = false;
    m_areaSelectPending = false;
    m_areaStart = SVector3();
    m_areaEnd = SVector3();
    m_selectionPolygon.clear();
    m_lassoActive = false;
    update();
}

// ---- the area box and the lasso ----

void SBaseView::updateAreaBox()
{
    // The perspective view has no plane to draw the box in.
    if (!m_areaBoxValid || viewType() == 3)
        return;
    m_selectionPolygon.clear();
    SVector3 a = m_areaStart;
    SVector3 b = m_areaEnd;
    // One unit toward the viewer, so the box lies over what it encloses.
    if (viewType() == 0) {
        a.z += 1;
        b.z += 1;
    } else if (viewType() == 1) {
        // The side view looks along x, so both corners get the same x and the box lies flat in
        // that plane; the last branch does the same with y.
        a.x -= 1;
        b.x = a.x;
    } else {
        a.y -= 1;
        b.y = a.y;
    }
    // Outside a paint of this view there is no frame to draw into.
    if (context() && QOpenGLContext::currentContext() == context())
        drawMeasureBox(a.x, a.y, a.z, b.x, b.y, b.z, viewType() == 1);
    // The two opposite corners become a four-point outline in window coordinates, in order round
    // the box: (10, 20) and (50, 80) give (10, 20), (50, 20), (50, 80), (10, 80). The release
    // expects exactly these four points.
    const SVector3 wa = worldToScreen(a.x, a.y, a.z);
    const SVector3 wb = worldToScreen(b.x, b.y, b.z);
    m_selectionPolygon.append(SVector3(wa.x, wa.y, wa.z));
    m_selectionPolygon.append(SVector3(wb.x, wa.y, wa.z));
    m_selectionPolygon.append(SVector3(wb.x, wb.y, wb.z));
    m_selectionPolygon.append(SVector3(wa.x, wb.y, wb.z));
}

// Draws the open lasso as a half-transparent fill with a dashed black outline. The state is set
// back by hand, not popped: afterwards lighting, depth test and culling are on, whatever they were
// before.
void SBaseView::drawLassoPolygon()
{
    if (!m_lassoActive)
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0FFF);
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The lasso may be drawn in either direction, and culling would drop the fill for one of them.
    glDisable(GL_CULL_FACE);
    glColor4d(0, 0, 1, 0.5);
    drawTessellatedPolygon(m_selectionPolygon);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColor3d(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    for (const SVector3 &point : std::as_const(m_selectionPolygon))
        glVertex3d(point.x, point.y, point.z + 1);
    glEnd();
    glPopMatrix();
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
