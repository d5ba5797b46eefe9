/*
 * Keeps the drawable objects of one hierarchy's scene in an ordered list, builds them from the
 * scenario's elements and answers the selection, look-up and edit requests of the views. Objects
 * enter through insertObject and leave through removeObjectAt, or through takeIf followed by
 * discardObjects; these paths keep the tag counts, the per-element counts, the model index and the
 * link groups in step with the list. Resources come from the process-wide cache under the user
 * pair of scene id and object serial, and are given back before the object is deleted. The split
 * view is reached through the hierarchy and may be absent, in which case the stored state still
 * changes. Selection is a flag on the object, and a link's flag is mirrored into the scenes of the
 * hierarchies its path crosses.
 */
#include "Visualizer/Scene/S3DScene.h"

#include "Framework/BUFGUILayout.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QAction>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {
// Source of scene ids, shared by all scenes. The constructor takes the value and then raises it,
// so the first scene gets 0 and the next 1. Nothing lowers it, so the id of a destroyed scene does
// not come back to name a different one.
int &s3dSceneCounter()
{
    static int counter = 0;
    return counter;
}

// Live scenes by id, not owned. The constructor enters a scene and the destructor takes it out, so
// looking up the id of a destroyed scene gives null instead of a dangling pointer.
QHash<int, S3DScene *> &s3dSceneRegistry()
{
    static QHash<int, S3DScene *> registry;
    return registry;
}

const SVector3 s3dSceneOrigin(0, 0, 0);
const SVector3 s3dSceneUnitScale(1, 1, 1);
const QColor s3dScenePurple(139, 0, 255, 255);

// The four numbers of a coverage-link text ("A type B C ..."); false when
// the text has too few parts or a number does not read.
struct S3DSceneCoverageKey
{
    int linkNumber = 0;
    SComponentKind linkType = SComponentKind::Unset;
    // Both ids are unsigned as parsed. The comparison converts the link's own ids to uint first,
    // so both sides must keep the same type.
    uint first = 0;
    uint second = 0;
};

// Reads the first four words, yet five must be present: "3 X 12 15" is refused, while "3 X 12 15
// 1" gives link number 3 and ends 12 and 15. The type word is handed to the scenario's code table
// and does not affect the result here. When a number does not read, the key has already been
// partly filled, so a caller must not use it after false.
bool s3dSceneParseCoverage(const QString &text, S3DSceneCoverageKey &key)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() <= 4)
        return false;
    bool okA = false, okB = false, okC = false;
    key.linkNumber = parts.at(0).toInt(&okA);
    key.linkType = S3DVisualizerScenario::linkTypeFromCode(parts.at(1));
    key.first = parts.at(2).toUInt(&okB);
    key.second = parts.at(3).toUInt(&okC);
    return okA && okB && okC;
}

// The tag test comes first because it rejects objects without a cast. The ends are compared in
// order, so a key with 7 and 9 does not match a line drawn from 9 to 7.
bool s3dSceneMatchesCoverage(const S3DObject *object, const S3DSceneCoverageKey &key)
{
    if (object->kind() != 0)
        return false;
    const auto *link = SLinkObject::cast(object);
    return link && link->linkNumber() == key.linkNumber && link->linkType() == key.linkType
        && uint(link->firstId()) == key.first && uint(link->secondId()) == key.second;
}

// The three application flags of an application element.
struct S3DSceneApplicationFlags
{
    bool multicast = false;
    bool loopback = false;
    bool dynamicAddress = false;
    bool any() const { return multicast || loopback || dynamicAddress; }
};

// The cast gives null for a null pointer and for a link of another class. The flags then stay
// false, and createApplicationObjects goes on to treat such an element as a plain line between two
// ends.
S3DSceneApplicationFlags s3dSceneApplicationFlags(const SAbstractLink *application)
{
    S3DSceneApplicationFlags flags;
    if (const auto *app = qobject_cast<const SApplicationLink *>(application)) {
        flags.multicast = app->isMulticast();
        flags.loopback = app->isLoopback();
        flags.dynamicAddress = app->isDynamicAddress();
    }
    return flags;
}
} // namespace

// Takes the next id, enters the scene in the registry and connects its selection signal to the
// application. The hierarchy is kept but not filled here; the objects come later from buildScene.
S3DScene::S3DScene(SHierarchy *hierarchy)
    : m_id(s3dSceneCounter()++),
      m_hierarchy(hierarchy)
{
    s3dSceneRegistry().insert(m_id, this);
    SVisualizerApp *app = SVisualizerApp::instance();
    const QMetaObject *meta = app->metaObject();
    // The slot is found by its text signature at run time. Renaming it or changing its parameter
    // in the application class still compiles, but the index becomes -1 and selection changes no
    // longer reach the application.
    const int slot = meta->indexOfSlot("slotUpdateForSelection(bool)");
    if (slot >= 0) {
        const QMetaMethod signal = QMetaMethod::fromSignal(&S3DScene::signalSelectionChanged);
        connect(this, signal, app, meta->method(slot));
    }
}

S3DScene::~S3DScene()
{
    // A line still being drawn from here must not outlive its origin in
    // the other windows.
    m_pendingLink.removeAll();
    s3dSceneRegistry().remove(m_id);
    // The list is copied and the members are emptied before the first delete, so code reached
    // while an object dies finds an empty scene and not pointers to objects already gone.
    const QList<S3DObject *> doomed = m_objects.toList();
    m_objects.clear();
    m_modelObjects.clear();
    for (S3DObject *object : doomed) {
        // A link keeps a record of the objects drawing it; the entries of
        // this scene go with it rather than linger (holding the dead
        // objects' guards) until the link is next drawn.
        if (object->kind() == 0 && SLinkObject::cast(object))
            if (auto *link = qobject_cast<SAbstractLink *>(object->component()))
                link->drawing().removeIf(
                    [this](const SAbstractLink::Drawing &entry) { return entry.scene.data() == this; });
        releaseObjectResource(object);
        delete object;
    }
    // Groups go after their lines, and the hash is emptied before the groups are deleted so that
    // it does not hold dangling pointers in between.
    const QList<SLinkObjectGroup *> groups = m_linkGroups.values();
    m_linkGroups.clear();
    qDeleteAll(groups);
    m_polygonVertices.clear();
}

S3DScene *S3DScene::sceneById(int id)
{
    return s3dSceneRegistry().value(id, nullptr);
}

// False for an id that no live scene has, when there is no application, and when no scenario is
// current. Otherwise the current scenario itself decides whether the scene belongs to it.
bool S3DScene::isSceneOfCurrentScenario(int id)
{
    S3DScene *scene = sceneById(id);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!scene || !app)
        return false;
    S3DVisualizerScenario *current = app->currentScenario();
    return current && current->hasScene(id);
}

// Null without a hierarchy. The methods that need the scenario test this result first and then
// return an empty or zero answer, so a scene may outlast its link to a scenario without each
// caller having to check.
S3DVisualizerScenario *S3DScene::scenario() const
{
    return m_hierarchy ? m_hierarchy->scenario() : nullptr;
}

SGuiStates *S3DScene::guiStates() const
{
    S3DVisualizerScenario *s = scenario();
    return s ? s->guiStates() : nullptr;
}

// The hierarchy holds its view as a more general type, so the cast also gives null for a view of
// another class. Callers take null to mean that there is nothing to repaint.
SSplitViewWidget *S3DScene::splitView() const
{
    return m_hierarchy ? qobject_cast<SSplitViewWidget *>(m_hierarchy->splitView()) : nullptr;
}

bool S3DScene::isVisible() const
{
    return m_hierarchy && m_hierarchy->splitView() && m_hierarchy->splitView()->isVisible();
}

S3DObject *S3DScene::objectAt(int index) const
{
    return index >= 0 && index < m_objects.size() ? m_objects.at(index) : nullptr;
}

int S3DScene::indexOfObject(const S3DObject *object) const
{
    return int(m_objects.indexOf(const_cast<S3DObject *>(object)));
}

// Returns the first object in list order that draws the element. The index is written on every
// step, so after a failed search of a list of five it is 4, not -1: judge success by the returned
// pointer. A null component matches the first object that has no element, which is why some
// callers refuse null beforehand.
S3DObject *S3DScene::findObjectForComponent(SAbstractComponent *component, int &index) const
{
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        index = int(i);
        S3DObject *object = m_objects.at(i);
        if (object->component() == component)
            return object;
    }
    return nullptr;
}

SHUDisplayObject *S3DScene::headsUpDisplay() const
{
    return m_legend.data();
}

// The usual way to add at the end. insertObject leaves the Select All action alone, so code that
// calls it directly has to refresh the action itself where that matters.
void S3DScene::appendObject(S3DObject *object)
{
    insertObject(m_objects.size(), object);
    updateSelectAllAction();
}

// The single place where an object enters the list. The element, tag, resource kind and component
// id are read here for the counts and indexes, so they must be set before the call. An element
// attached afterwards would not be counted now but would be subtracted at removal.
void S3DScene::insertObject(qsizetype index, S3DObject *object)
{
    m_objects.insert(index, object);
    object->m_scene = this;
    noteDrawnElement(object->component(), 1);
    countTag(object, 1);
    indexModelObject(object, object->resourceKind(), true);
    // This side list spares applyDisplayChange a walk over all objects. Removal does not take
    // entries out of it; the list holds guarded pointers, and applyDisplayChange drops the stale
    // ones before it uses them.
    if (object->resourceKind() == 2 && !m_terrainObjects.contains(object))
        m_terrainObjects.append(object);
    // The new object may draw an element that is already drawn, so the cached set has to be
    // rebuilt at the next query. Removal can leave the set as it is: an element now drawn once
    // merely gets a duplicate test it does not need, and selectedComponents lists the same result.
    forgetElementsDrawnTwice();
}

// Counts objects per tag for the early exit in removeObjectsByTag. Tags outside 0 to kCountedTags
// - 1 are not counted. Each +1 at insertion needs its -1 at removal, or a count of 0 would no
// longer prove that there is nothing to remove.
void S3DScene::countTag(const S3DObject *object, int change)
{
    const int tag = object->kind();
    if (tag >= 0 && tag < kCountedTags)
        m_tagCounts[tag] += change;
}

// Files or unfiles a model under its component id, for resource kinds 6 and 7. Several models may
// share one id, hence a list per id; a list that becomes empty is erased, so an id found in the
// hash has at least one model. Removal must use the id the model was filed under.
void S3DScene::indexModelObject(S3DObject *object, int resourceKind, bool listed)
{
    if (resourceKind != 6 && resourceKind != 7)
        return;
    auto *model = qobject_cast<S3DModelObject *>(object);
    if (!model)
        return;
    const int id = model->componentId();
    if (listed) {
        m_modelObjects[id].append(model);
        return;
    }
    auto it = m_modelObjects.find(id);
    if (it == m_modelObjects.end())
        return;
    it->removeOne(model);
    if (it->isEmpty())
        m_modelObjects.erase(it);
}

// The result says whether the element is drawn here, not whether the text changed. setAttribute
// decides whether the resource needs refreshing, while the views are repainted in both cases.
bool S3DScene::setComponentObjectText(SAbstractComponent *component, const QString &text)
{
    int index = -1;
    S3DObject *object = component ? findObjectForComponent(component, index) : nullptr;
    if (!object)
        return false;
    if (object->setAttribute(text))
        refreshObjectResource(index);
    updateViews();
    return true;
}

// The cache knows a user by scene id and serial, so the release must name the same pair as the
// request did. Setting the id back to 0 makes a second call return at the first test, so one use
// is not given back twice.
void S3DScene::releaseObjectResource(S3DObject *object)
{
    if (!object || object->resourceId() == 0)
        return;
    S3DResourceManager::instance()->releaseResource(object->resourceId(), m_id, int(object->serial()));
    object->setResourceId(0);
}

void S3DScene::keepPendingResource(S3DObject *object)
{
    // Kept twice does no harm: the first acquisition serves the object.
    if (object)
        m_pendingResources.append(object);
}

void S3DScene::acquirePendingResources()
{
    // The member is emptied before the loop, so an object kept while resources are being made
    // lands in the fresh list and waits for the next round, and the loop does not walk a list that
    // changes under it.
    const QList<QPointer<S3DObject>> pending = std::exchange(m_pendingResources, {});
    S3DResourceManager *cache = S3DResourceManager::instance();
    // The guard skips objects deleted while they waited, and the id test skips those that got a
    // resource in the meantime, which would otherwise be requested a second time.
    for (const QPointer<S3DObject> &object : pending)
        if (object && object->resourceId() == 0)
            object->setResourceId(
                cache->getResource(object->resourceKind(), object->text(), m_id, int(object->serial())));
}

// Goes through the split view and does nothing without one. It takes a position, not an object, so
// it must be called before another insertion or removal shifts the list.
void S3DScene::acquireObjectResource(int index)
{
    if (SSplitViewWidget *view = splitView())
        view->acquireObjectResource(index);
}

void S3DScene::refreshObjectResource(int index)
{
    if (SSplitViewWidget *view = splitView())
        view->updateObjectResource(index);
}

void S3DScene::updateViews()
{
    if (SSplitViewWidget *view = splitView())
        view->updateViews();
}

// ---- light, background and view box ----

void S3DScene::setBackgroundColor(const QColor &colour)
{
    // The value is stored before the view is asked for, so it is kept even when there is no view
    // to pass it to. The two light setters below work the same way.
    m_backgroundColor = colour;
    if (SSplitViewWidget *view = splitView())
        view->setBackgroundColor(colour);
}

void S3DScene::setLightColour(const QColor &colour)
{
    m_lightColour = colour;
    if (SSplitViewWidget *view = splitView())
        view->setLightColour(colour);
}

void S3DScene::setLight(const SVector3 &position, bool positional)
{
    m_lightPosition = position;
    m_positionalLight = positional;
    if (SSplitViewWidget *view = splitView())
        view->setLightPosition(position, positional);
}

// Computes the box the orthographic views show and the camera's first placement. With half sizes
// 100 and 50, centre 0,0 and altitudes 0 to 1000, the sizes grow to 106 and 53 and the height
// margin is 60, so the box runs from (-106, -53, 1060) to (106, 53, -60). The camera is given (0,
// -106, 106), (0, 0, 0) and the direction (0, 0, 1).
void S3DScene::resetViewBounds()
{
    SHierarchy *h = m_hierarchy.data();
    S3DVisualizerScenario *s = scenario();
    if (!h || !s)
        return;
    SConfigGlobal *global = s->configGlobal();
    double w = 0, hh = 0;
    h->centre(w, hh);
    double cx = 0, cy = 0;
    // The box is moved to the hierarchy's own bounds in coordinate system 0; in the others it
    // stays centred on the origin.
    if (global && global->settings()->coordinateSystem == 0) {
        cx = h->bounds().x();
        cy = h->bounds().y();
    }
    // A hierarchy without a parent takes its altitudes from the global configuration, a nested one
    // from itself. If there is no configuration, the hierarchy's own range stands.
    QPair<double, double> altitudes = h->altitudeRange();
    if (!h->parentHierarchy() && global)
        altitudes = *global->altitudeRange();
    const double zLow = altitudes.first, zHigh = altitudes.second;
    w *= 1.06;
    hh *= 1.06;
    // The margin follows the larger magnitude, not the difference, so a flat range at 1000 still
    // gets 60 above and 60 below. With both altitudes at 0 the margin is 0 as well.
    const double m = std::max(std::fabs(zLow), std::fabs(zHigh));
    m_viewBox[0] = SVector3(cx - w, cy - hh, zHigh + 0.06 * m);
    m_viewBox[1] = SVector3(cx + w, cy + hh, zLow - 0.06 * m);
    m_camera.setInitialPlacement(SVector3(cx, cy - 2 * hh, w), SVector3(cx, cy, 0), SVector3(0, 0, 1));
    // The box and camera placement are stored regardless; only a visible view is told to reset
    // now.
    if (h->isViewVisible())
        if (SSplitViewWidget *view = splitView())
            view->slotResetOrthographicViews(m_viewBox);
}

// ---- look-ups ----

bool S3DScene::showsHierarchyDisplay() const
{
    // Without GUI states the display counts as hierarchical, so elements then stay in the scene of
    // their own hierarchy.
    SGuiStates *states = guiStates();
    return !states || states->showHierarchyDisplay();
}

// Decides in which scene an element gets an object. With the hierarchy display on, that is the
// scene of its own hierarchy alone. With it off, the top-level scene shows the elements of all
// hierarchies, while a nested scene still shows just its own. Null is refused, so callers can pass
// an unchecked pointer.
bool S3DScene::isShownInScene(const SAbstractComponent *element) const
{
    if (!element || !m_hierarchy)
        return false;
    if (element->hierarchy() == m_hierarchy.data())
        return true;
    return !showsHierarchyDisplay() && m_hierarchy->isTopLevel();
}

// A nested element shown flat in the top-level scene has a display position that refers to its own
// hierarchy. It is therefore taken at its absolute position and converted to this hierarchy's
// coordinates. In the other cases the display position already fits. The condition mirrors the
// flat case of isShownInScene, so the two must change together.
SVector3 S3DScene::elementPosition(SAbstractPoint *element) const
{
    if (!element)
        return {};
    SHierarchy *own = element->hierarchy();
    if (own && m_hierarchy && own != m_hierarchy.data() && !showsHierarchyDisplay() && m_hierarchy->isTopLevel()) {
        const SVector3 p = element->absolutePosition();
        return m_hierarchy->toLocalCoordinates(p.x, p.y, p.z);
    }
    return element->displayPosition();
}

SVector3 S3DScene::nodePosition(int nodeId) const
{
    S3DVisualizerScenario *s = scenario();
    auto *node = s ? qobject_cast<SAbstractPoint *>(s->getNodeById(nodeId)) : nullptr;
    return node ? elementPosition(node) : SVector3();
}

SVector3 S3DScene::subnetPosition(int index) const
{
    S3DVisualizerScenario *s = scenario();
    SSubnet3D *subnet = s ? s->subnetAt(index) : nullptr;
    if (!subnet)
        return {};
    // A satellite subnet is placed as the node with the same id. addSubnetObject leaves such
    // subnets out for its part, so they get no subnet object.
    if (subnet->type() == SComponentKind::Satellite)
        return nodePosition(subnet->id());
    return elementPosition(subnet);
}

// Counts memberIds(), while subnetMemberPosition indexes members(). The latter checks its own
// range and gives a default vector past the end, so a caller looping up to this count does not
// read outside the list.
int S3DScene::subnetMemberCount(int index) const
{
    S3DVisualizerScenario *s = scenario();
    SSubnet3D *subnet = s ? s->subnetAt(index) : nullptr;
    return subnet ? int(subnet->memberIds().size()) : 0;
}

SVector3 S3DScene::subnetMemberPosition(int index, int member) const
{
    S3DVisualizerScenario *s = scenario();
    SSubnet3D *subnet = s ? s->subnetAt(index) : nullptr;
    if (!subnet)
        return {};
    const QList<int> members = subnet->members();
    if (member < 0 || member >= members.size())
        return {};
    return nodePosition(members.at(member));
}

SQueue *S3DScene::nodeQueue(int nodeId, int interfaceIndex, int queueIndex) const
{
    S3DVisualizerScenario *s = scenario();
    auto *node = s ? qobject_cast<SNode3D *>(s->getNodeById(nodeId)) : nullptr;
    return node ? node->findQueue(interfaceIndex, queueIndex) : nullptr;
}

// A missing scenario, node or queue gives 0.0, the same as an empty queue. Use nodeQueue where the
// two must be told apart.
double S3DScene::nodeQueueLevel(int nodeId, int interfaceIndex, int queueIndex) const
{
    SQueue *queue = nodeQueue(nodeId, interfaceIndex, queueIndex);
    return queue ? queue->occupancy() : 0.0;
}

double S3DScene::nodeAzimuth(int nodeId) const
{
    S3DVisualizerScenario *s = scenario();
    auto *node = s ? qobject_cast<SNode3D *>(s->getNodeById(nodeId)) : nullptr;
    return node ? node->azimuth() : 0.0;
}

// Index -1 asks for the first antenna that has both patterns. Any other index is handed to the
// node as it is, and the result is not tested for patterns, so a caller that needs them has to
// check.
SAntenna *S3DScene::findNodeAntenna(int nodeId, int index) const
{
    S3DVisualizerScenario *s = scenario();
    auto *node = s ? qobject_cast<SNode3D *>(s->getNodeById(nodeId)) : nullptr;
    if (!node)
        return nullptr;
    if (index != -1)
        return node->antenna(index);
    for (SAntenna *antenna : node->antennas())
        if (antenna && antenna->hasBothPatterns())
            return antenna;
    return nullptr;
}

// ---- canvas editing state ----

void S3DScene::finishPolygon()
{
    // Without a polygon being drawn there is nothing to close, so a repeated call makes no second
    // pattern. The flag is cleared after the pattern has been created and is therefore still set
    // during that step.
    if (!m_drawingPolygon)
        return;
    createWeatherFromPolygon();
    m_drawingPolygon = false;
}

bool S3DScene::isMovingWeatherPattern() const
{
    return m_movingPoint && m_movedPoint && m_movedPoint->type() == SComponentKind::WeatherPattern;
}

void S3DScene::startMove(SAbstractPoint *point)
{
    m_movingPoint = true;
    m_movedPoint = point;
}

void S3DScene::cancelMove()
{
    m_movingPoint = false;
    m_movedPoint = nullptr;
}

void S3DScene::setPasteAtPosition(bool on, const SVector3 &position)
{
    m_pasteAtPosition = on;
    m_pastePosition = position;
}

void S3DScene::canvasMouseMoved(const SVector3 &position, QMouseEvent *)
{
    if (!isMovingWeatherPattern() || m_polygonVertices.isEmpty())
        return;
    // The shift that brings the first corner to the pointer is taken once, before the loop,
    // because the loop's first step moves that very corner. With corners (10, 10) and (20, 10) and
    // the pointer at (13, 14), the shift is 3 and 4 and the corners become (13, 14) and (23, 14).
    // Heights stay as they are.
    const double dx = position.x - m_polygonVertices.first().x;
    const double dy = position.y - m_polygonVertices.first().y;
    for (SVector3 &corner : m_polygonVertices) {
        corner.x += dx;
        corner.y += dy;
    }
}

void S3DScene::canvasClicked(const SVector3 &, QMouseEvent *event, SAbstractPoint *)
{
    SGuiStates *states = guiStates();
    if (!states)
        return;
    // A left click that places a component in run mode 1 keeps the selection state; other clicks
    // clear it. A missing event counts as not left. This changes the GUI state alone, not the
    // selected flags of the objects.
    const bool left = event && event->button() == Qt::LeftButton;
    if (left && states->runMode() == 1 && states->isPlacingComponent())
        return;
    states->setHasSelection(false);
}

// ---- removal ----

void S3DScene::dropEmptyGroup(SLinkObjectGroup *group)
{
    // Null and groups that still list lines are left alone, so this can be called after every
    // departure. The group is deleted here, so the caller must not touch its pointer afterwards.
    if (!group || group->count() > 0)
        return;
    // The hash entry is erased only if it still names this group. Another group may be filed under
    // the same key, and erasing by key alone would lose it.
    const auto it = m_linkGroups.constFind(group->key());
    if (it != m_linkGroups.cend() && it.value() == group)
        m_linkGroups.erase(it);
    delete group;
}

void S3DScene::leaveLinkGroup(SLinkObject *line)
{
    if (SLinkObjectGroup *group = line->group()) {
        group->removeLinkObject(line);
        dropEmptyGroup(group);
    }
}

// Removes and deletes one object, and ignores an index out of range. The group is left and the
// resource released while the object still exists; the list shrinks before the Select All action
// is judged by its size; the delete comes last. Later objects move down by one, so a loop must
// look at the same index again or stop.
void S3DScene::removeObjectAt(int index)
{
    if (index < 0 || index >= m_objects.size())
        return;
    S3DObject *object = m_objects.at(index);
    if (auto *link = SLinkObject::cast(object))
        leaveLinkGroup(link);
    releaseObjectResource(object);
    m_objects.removeAt(index);
    countTag(object, -1);
    indexModelObject(object, object->resourceKind(), false);
    noteDrawnElement(object->component(), -1);
    updateSelectAllAction();
    delete object;
}

void S3DScene::removeObject(S3DObject *object)
{
    // An object is listed once, and the ones removed most often (a line's
    // band while it is drawn, transient marks) were appended last: a search
    // from the front would pass every other object each time.
    const int index = int(m_objects.lastIndexOf(object));
    if (index >= 0)
        removeObjectAt(index);
}

// The count of drawn elements answers at once for an element not drawn here, sparing the walk over
// the list. The first object found is removed; an element drawn by two objects keeps the second.
void S3DScene::removeObjectForComponent(SAbstractComponent *component)
{
    if (!component || !m_drawnElements.contains(component))
        return;
    int index = -1;
    if (findObjectForComponent(component, index))
        removeObjectAt(index);
}

void S3DScene::removeObjectsByTag(int tag)
{
    // A counted tag at zero proves that no object has it, so the list need not be walked. A tag
    // outside the counted range is looked for in the whole list.
    if (tag >= 0 && tag < kCountedTags && m_tagCounts[tag] == 0)
        return;
    // One pass that keeps the survivors in order, so that
    // removing many objects does not shift the list once per removal.
    const QList<S3DObject *> doomed = m_objects.takeIf([tag](const S3DObject *object) { return object->kind() == tag; });
    discardObjects(doomed);
}

// Finishes a bulk removal. The objects must already have been taken out of the list, because this
// undoes the counts, indexes, groups and resources but does not search the list. The action is
// refreshed once for the whole batch, and the objects are deleted only after all the bookkeeping
// that reads them.
void S3DScene::discardObjects(const QList<S3DObject *> &doomed)
{
    if (doomed.isEmpty())
        return;
    for (S3DObject *object : doomed) {
        countTag(object, -1);
        indexModelObject(object, object->resourceKind(), false);
        noteDrawnElement(object->component(), -1);
        if (auto *link = SLinkObject::cast(object))
            leaveLinkGroup(link);
        releaseObjectResource(object);
    }
    updateSelectAllAction();
    qDeleteAll(doomed);
}

// Key -1 removes all objects of the resource kind; any other key removes the first environment
// object that carries it. After a removal the index is not advanced, because the next object has
// moved into the freed place and would otherwise be skipped.
void S3DScene::removeEnvironmentObjects(int kind, int key)
{
    for (qsizetype i = 0; i < m_objects.size();) {
        S3DObject *object = m_objects.at(i);
        if (object->resourceKind() != kind) {
            ++i;
            continue;
        }
        if (key == -1) {
            removeObjectAt(int(i));
            continue;
        }
        auto *environment = qobject_cast<SEnvironmentObject *>(object);
        if (environment && environment->key() == key) {
            removeObjectAt(int(i));
            return;
        }
        ++i;
    }
}

void S3DScene::removeEventObjects(int kind, const QString &text)
{
    // Kind 0 reads a coverage text and removes the first line that matches it. One command takes
    // one drawing, so of two equal lines the later one stays until the next command.
    if (kind == 0) {
        S3DSceneCoverageKey key;
        if (!s3dSceneParseCoverage(text, key))
            return;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            if (s3dSceneMatchesCoverage(m_objects.at(i), key)) {
                removeObjectAt(int(i));
                return;
            }
        }
        return;
    }
    // Kind 1 takes the second word as an element id: "x 12" removes the first object with tag 1
    // whose element has id 12. A text with fewer than two words, or one whose second word is not
    // an unsigned number, changes nothing.
    if (kind == 1) {
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return;
        bool ok = false;
        const uint nodeId = parts.at(1).toUInt(&ok);
        if (!ok)
            return;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            S3DObject *object = m_objects.at(i);
            if (object->kind() == 1 && object->component() && uint(object->component()->id()) == nodeId) {
                removeObjectAt(int(i));
                return;
            }
        }
    }
}

void S3DScene::applyCoverageCommand(int mode, const QString &text)
{
    if (mode == 0)
        removeEventObjects(0, text);
}

void S3DScene::applyCoverageCommands(int mode, const QStringList &texts)
{
    if (mode != 0 || texts.isEmpty())
        return;
    // How many drawings of each key are still to go: each command takes the
    // first match in drawing order, as one command at a time would.
    const auto keyText = [](int number, SComponentKind type, uint first, uint second) {
        // The spaces keep the fields apart; run together, 1 and 23 would read the same as 12 and
        // 3.
        return QStringLiteral("%1 %2 %3 %4").arg(number).arg(int(type)).arg(first).arg(second);
    };
    // Counts commands per key, so the list is walked once for the whole batch. With two commands
    // for a key that three lines match, the first two lines go, the count reaches 0 and the third
    // stays. Texts that do not parse are not counted.
    QHash<QString, int> wanted;
    for (const QString &text : texts) {
        S3DSceneCoverageKey key;
        if (s3dSceneParseCoverage(text, key))
            ++wanted[keyText(key.linkNumber, key.linkType, key.first, key.second)];
    }
    if (wanted.isEmpty())
        return;
    const QList<S3DObject *> doomed = m_objects.takeIf([&](const S3DObject *object) {
        if (object->kind() != 0)
            return false;
        const auto *link = SLinkObject::cast(object);
        if (!link)
            return false;
        auto it = wanted.find(keyText(link->linkNumber(), link->linkType(), uint(link->firstId()), uint(link->secondId())));
        if (it == wanted.end() || *it <= 0)
            return false;
        --*it;
        return true;
    });
    discardObjects(doomed);
}

// ---- updates ----

void S3DScene::updateComponentObject(int kind, const QString &text, SAbstractComponent *component)
{
    // Kinds 1 and 4 address the first object of that resource kind and ignore the component. Kinds
    // 5 to 7 look for the component among the listed model kinds, and kind 23 for its link line.
    // The index is set only when setAttribute reports a change, so an unchanged text costs no
    // resource refresh.
    int changedIndex = -1;
    if (kind == 1 || kind == 4) {
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            if (m_objects.at(i)->resourceKind() == kind) {
                if (m_objects.at(i)->setAttribute(text))
                    changedIndex = int(i);
                break;
            }
        }
    } else if (kind >= 5 && kind <= 7) {
        // Splitting and joining drops empty fields: "a", an empty field and "b" become "a" and "b"
        // with one tab between. A caller cannot pass a deliberately empty field this way.
        const QString joined = text.split(QLatin1Char('\t'), Qt::SkipEmptyParts).join(QLatin1Char('\t'));
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            S3DObject *object = m_objects.at(i);
            const int rk = object->resourceKind();
            const bool model = rk == 6 || rk == 7 || rk == 17 || rk == 8 || rk == 10 || rk == 9;
            if (model && object->component() == component) {
                if (object->setAttribute(joined))
                    changedIndex = int(i);
                break;
            }
        }
    } else if (kind == 23) {
        // Kind 23 never makes a resource in the cache, so the new text is set on the line without
        // recording an index to refresh.
        for (S3DObject *object : std::as_const(m_objects)) {
            if (object->resourceKind() == 23 && object->component() == component) {
                if (object->kind() == 0 && SLinkObject::cast(object))
                    object->setAttribute(text);
                break;
            }
        }
    }
    if (changedIndex >= 0)
        refreshObjectResource(changedIndex);
    updateViews();
}

void S3DScene::updateTerrainObjects(int kind, const QString &text, const QString &attribute)
{
    if (kind == 2) {
        const QStringList attributeParts = attribute.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString attributeFirst = attributeParts.value(0);
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            S3DObject *object = m_objects.at(i);
            if (object->resourceKind() != 2 || object->text() != text)
                continue;
            const QString objectFirst = object->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
            bool okA = false, okB = false;
            const double a = objectFirst.toDouble(&okA);
            const double b = attributeFirst.toDouble(&okB);
            if (!okA || !okB || a != b)
                continue;
            if (object->setAttribute(attribute))
                refreshObjectResource(int(i));
            break;
        }
    }
    updateViews();
}

void S3DScene::applyDisplayChange(int kind, const QString &newText, const QString &oldText)
{
    if (kind == 2) {
        // Drops entries whose object has been deleted or now belongs to another scene. The loop
        // below dereferences the remaining ones without a further test, so this must come first.
        m_terrainObjects.removeIf([this](const QPointer<S3DObject> &o) { return !o || o->m_scene != this; });
        for (const QPointer<S3DObject> &candidate : std::as_const(m_terrainObjects)) {
            S3DObject *object = candidate.data();
            // The terrain is found by its exact former text. The caller therefore has to take the
            // old text before it changes the settings from which terrainText builds the new one.
            if (object->resourceKind() != 2 || object->text() != oldText)
                continue;
            object->setAttribute(newText);
            // An object that holds no resource yet needs only the new text; a later acquisition
            // will ask the cache with it.
            if (object->resourceId() == 0)
                break;
            // With views, the resource view rekeys the resource with its GL
            // context current; without, the cache rekeys it directly.
            if (SSplitViewWidget *view = splitView())
                view->updateObjectResource(indexOfObject(object));
            else
                object->setResourceId(S3DResourceManager::instance()->updateResource(
                    object->resourceId(), object->text(), m_id, int(object->serial()), object->resourceKind()));
            break;
        }
    }
    updateViews();
}

void S3DScene::updateEnvironment(int kind, const QString &text, bool flag)
{
    // Coverage visibility applies to all matching lines, unlike removal, which stops at the first
    // match.
    if (kind == 0) {
        S3DSceneCoverageKey key;
        if (!s3dSceneParseCoverage(text, key))
            return;
        for (S3DObject *object : std::as_const(m_objects))
            if (s3dSceneMatchesCoverage(object, key))
                object->setVisible(flag);
        return;
    }
    if (kind == 8 && text.compare(QLatin1String("Grid"), Qt::CaseInsensitive) == 0) {
        for (S3DObject *object : std::as_const(m_objects)) {
            if (object->resourceKind() == 4) {
                object->setVisible(flag);
                return;
            }
        }
        // A scene built over terrain has no grid; shown again once the
        // terrain goes, it is made then.
        if (flag) {
            createGridObject();
            // createGridObject adds nothing when the scenario or its configuration is missing. The
            // last object is therefore checked to be the grid before a resource is acquired for
            // it.
            if (!m_objects.isEmpty() && m_objects.at(m_objects.size() - 1)->resourceKind() == 4)
                acquireObjectResource(int(m_objects.size()) - 1);
            updateViews();
        }
    }
}

void S3DScene::refreshLinkGroups()
{
    for (SLinkObjectGroup *group : std::as_const(m_linkGroups))
        group->updateShownLink();
}

// A look-up that leaves the hash unchanged: a pair without lines gives null, whereas
// addToLinkGroup would create the group.
SLinkObjectGroup *S3DScene::linkGroup(SAbstractPoint *a, SAbstractPoint *b) const
{
    return m_linkGroups.value(groupKey(a, b), nullptr);
}

// ---- selection ----

const QSet<SAbstractComponent *> &S3DScene::elementsDrawnTwice() const
{
    // The set is worked out on demand and kept until the next insertion forgets it, so repeated
    // selection queries do not walk all objects for it. The reference returned is to the member,
    // whose content changes at the next rebuild.
    if (m_drawnTwiceKnown)
        return m_drawnTwice;
    m_drawnTwice.clear();
    QSet<SAbstractComponent *> seen;
    seen.reserve(m_objects.size());
    for (S3DObject *object : m_objects) {
        SAbstractComponent *element = object->component();
        if (!element)
            continue;
        // Comparing the size before and after the insert tells whether the element was already
        // there with one hash look-up, where a test followed by an insert would need two.
        const qsizetype before = seen.size();
        seen.insert(element);
        if (seen.size() == before)
            m_drawnTwice.insert(element);
    }
    m_drawnTwiceKnown = true;
    return m_drawnTwice;
}

void S3DScene::selectedComponents(QList<SAbstractComponent *> &list) const
{
    // An element drawn by one object can meet only the caller's entries, so
    // most elements go straight into the list; the set holds the caller's
    // entries and those drawn twice that are listed so far.
    const QSet<SAbstractComponent *> &drawnTwice = elementsDrawnTwice();
    QSet<SAbstractComponent *> listed;
    for (SAbstractComponent *entry : std::as_const(list))
        if (entry)
            listed.insert(entry);
    // Entries the caller brings could match any element, so each one must then be tested. With an
    // empty list and no element drawn twice, the set is not consulted at all. If the caller brings
    // A while A and B are selected, A is skipped and B is appended.
    const bool testAll = !listed.isEmpty();
    const bool testSome = !drawnTwice.isEmpty();
    for (S3DObject *object : m_objects) {
        if (!object->isSelected())
            continue;
        SAbstractComponent *element = object->component();
        if (!element)
            continue;
        if (testAll || (testSome && drawnTwice.contains(element))) {
            const qsizetype before = listed.size();
            listed.insert(element);
            if (listed.size() == before)
                continue;
        }
        list.append(element);
    }
}

void S3DScene::selectedComponents(QList<QPointer<SAbstractComponent>> &list) const
{
    // The caller's entries count for the duplicate test; the gone ones
    // match nothing.
    QList<SAbstractComponent *> elements;
    elements.reserve(list.size());
    // Entries whose element is gone are copied as null, not skipped, so the size taken next is
    // also the place where the new elements begin.
    for (const QPointer<SAbstractComponent> &entry : std::as_const(list))
        elements.append(entry.data());
    // Marks the end of the caller's own entries. Just the elements found beyond this point are
    // appended, so the caller's guards stay untouched and are not doubled.
    const qsizetype before = elements.size();
    selectedComponents(elements);
    list.reserve(elements.size());
    for (qsizetype i = before; i < elements.size(); ++i)
        list.append(elements.at(i));
}

QList<SAbstractComponent *> S3DScene::selectedComponentList() const
{
    QList<SAbstractComponent *> out;
    selectedComponents(out);
    return out;
}

// Null when nothing or more than one element is selected, and also when the one selected element
// is not a point, such as a link.
SAbstractPoint *S3DScene::singleSelectedPoint() const
{
    const QList<SAbstractComponent *> list = selectedComponentList();
    return list.size() == 1 ? qobject_cast<SAbstractPoint *>(list.first()) : nullptr;
}

SHierarchy *S3DScene::singleSelectedHierarchy() const
{
    const QList<SAbstractComponent *> list = selectedComponentList();
    if (list.size() != 1 || list.first()->type() != SComponentKind::Hierarchy)
        return nullptr;
    return qobject_cast<SHierarchy *>(list.first());
}

bool S3DScene::isSingleNodeSelected() const
{
    const QList<SAbstractComponent *> list = selectedComponentList();
    return list.size() == 1 && list.first()->type() == SComponentKind::Device;
}

// An empty selection gives false, so after true the list has a first element. Two devices give
// true, a device with a subnet gives false. The three excluded link kinds need testing on the
// first element alone, since the loop requires the rest to have the same type.
bool S3DScene::isSelectionOfOneEditableType() const
{
    const QList<SAbstractComponent *> list = selectedComponentList();
    if (list.isEmpty())
        return false;
    const SComponentKind type = list.first()->type();
    if (type == SComponentKind::SatelliteLink || type == SComponentKind::SubnetLink
        || type == SComponentKind::WirelessSubnetLink)
        return false;
    for (SAbstractComponent *element : list)
        if (element->type() != type)
            return false;
    return true;
}

// Sets the flag on the first object that draws the element, and emits nothing when the element is
// not drawn here. It does not mirror to other scenes; setObjectSelected does that by calling this
// on each scene it visits.
void S3DScene::selectComponent(SAbstractComponent *element)
{
    int index = -1;
    if (S3DObject *object = findObjectForComponent(element, index)) {
        object->setSelected(true);
        emit signalSelectionChanged(true);
    }
}

void S3DScene::deselectComponent(SAbstractComponent *element)
{
    int index = -1;
    if (S3DObject *object = findObjectForComponent(element, index)) {
        object->setSelected(false);
        emit signalSelectionChanged(true);
    }
}

// The hierarchies in whose scenes a line between the two elements is drawn. With the hierarchy
// display off that is the root alone. A null second end takes the first one's hierarchy, so an
// application without a destination stays in the scene of its source.
QList<SHierarchy *> S3DScene::hierarchiesBetween(SAbstractComponent *a, SAbstractComponent *b) const
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return {};
    if (!showsHierarchyDisplay()) {
        if (SHierarchy *root = s->rootHierarchy())
            return {root};
        return {};
    }
    SHierarchy *ha = a ? a->hierarchy() : nullptr;
    SHierarchy *hb = b ? b->hierarchy() : ha;
    return SHierarchy::pathBetween(ha, hb);
}

// Tells whether hierarchiesBetween would include this scene's hierarchy, without making the list
// in the common cases. The two follow the same rules, including the one for a missing second end,
// and must be changed together, or a rebuilt scene would show other lines than addLinkObject
// draws.
bool S3DScene::drawsPathBetween(SAbstractComponent *a, SAbstractComponent *b) const
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return false;
    if (!showsHierarchyDisplay())
        return s->rootHierarchy() && s->rootHierarchy() == m_hierarchy.data();
    // Most links join two elements of one hierarchy, whose path is that
    // hierarchy alone: no list need be made for them.
    SHierarchy *ha = a ? a->hierarchy() : nullptr;
    SHierarchy *hb = b ? b->hierarchy() : ha;
    if (ha == hb)
        return ha == m_hierarchy.data();
    return SHierarchy::pathBetween(ha, hb).contains(m_hierarchy.data());
}

// Carries a link's selection to the scenes along its path, since each of them has its own line for
// the same element. Objects that are not link lines with both ends are ignored; their flag is left
// to the caller. selectComponent and deselectComponent do not call back here, so the mirroring
// ends after one round.
void S3DScene::setObjectSelected(S3DObject *object, bool selected)
{
    if (!object || object->kind() != 0)
        return;
    auto *link = SLinkObject::cast(object);
    if (!link || !link->sourceNode() || !link->destinationNode())
        return;
    SAbstractComponent *element = link->component();
    for (SHierarchy *h : hierarchiesBetween(link->sourceNode(), link->destinationNode())) {
        S3DScene *scene = h ? h->scene() : nullptr;
        if (!scene)
            continue;
        if (selected)
            scene->selectComponent(element);
        else
            scene->deselectComponent(element);
        scene->updateViews();
    }
}

void S3DScene::clearAllSelections()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<QPointer<SHierarchy>> hierarchies = s->hierarchies();
    // Covers the whole scenario, not this scene alone, because a selected link can have lines in
    // several scenes. A hierarchy without a scene still has its view repainted.
    for (const QPointer<SHierarchy> &h : hierarchies) {
        if (!h)
            continue;
        if (S3DScene *scene = h->scene()) {
            // The mirroring below may clear flags further on.
            for (qsizetype i = 0; i < scene->m_objects.size(); ++i) {
                S3DObject *object = scene->m_objects.at(i);
                if (!object->isSelected())
                    continue;
                object->setSelected(false);
                scene->setObjectSelected(object, false);
            }
            // Emitted after the loop because mirroring a link emits true from the scenes it
            // touches, possibly this one. The last word from this scene must be that nothing is
            // selected.
            emit scene->signalSelectionChanged(false);
        }
        if (SSplitViewWidget *view = qobject_cast<SSplitViewWidget *>(h->splitView()))
            view->updateViews();
    }
}

void S3DScene::slotSelectAll()
{
    // Whether the selection query would list anything (a selected object
    // with an element) is known from the same walk. Objects without an
    // element are left as they are; an unselected grid stays unselected.
    // An object already selected stays so, and its element matters only
    // until one is found: reading an element goes through its guard, which
    // lies elsewhere in memory, so a repeated select-all reads one.
    bool anySelected = false;
    for (S3DObject *object : std::as_const(m_objects)) {
        if (object->isSelected()) {
            if (!anySelected && object->component())
                anySelected = true;
            continue;
        }
        // The grid has the hierarchy as its element, so the test for a missing element would not
        // keep it out; it has to be excluded by its resource kind.
        if (object->resourceKind() == 4 || !object->component())
            continue;
        object->setSelected(true);
        anySelected = true;
    }
    scheduleTableRefresh();
    updateViews();
    emit signalSelectionChanged(anySelected);
}

void S3DScene::scheduleTableRefresh()
{
    // The Table View rebuilds late; until it does, rows of removed elements
    // show empty and a changed selection is not mirrored.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->scheduleRefresh();
}

void S3DScene::updateSelectAllAction()
{
    // Looked up once per scene (once the visualizer's layout exists), not on
    // every append: a description without the entry is not searched again.
    if (!m_selectAllLookedUp) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
        if (!layout)
            return;
        m_selectAllLookedUp = true;
        m_selectAllAction = layout->action(QStringLiteral("V3D.MN.Edit.SelectAll"));
    }
    // Select All is offered from two objects on; an empty scene or one with a single object
    // disables it. A layout without the action leaves the pointer null, and this line then does
    // nothing.
    if (m_selectAllAction)
        m_selectAllAction->setEnabled(m_objects.size() > 1);
}

// ---- legend, grid, terrain and urban terrain ----

void S3DScene::createLegend()
{
    // The legend has no element, so select-all and look-ups by element pass it by. Its resource
    // kind, 23, is one for which the cache makes no resource.
    auto *legend = new SHUDisplayObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 9, 23,
                                        QString());
    m_legend = legend;
    legend->setTitle(QStringLiteral("Legend"));
    appendObject(legend);
}

// Three fields joined by tabs: the two sizes and the background image. Sizes 750 and 500 without
// an image give "750", "500" and an empty last field. The root scene uses the image of the global
// configuration and reads it unchecked, so the caller must have made sure there is one, as
// createGridObject does.
QString S3DScene::gridText() const
{
    S3DVisualizerScenario *s = scenario();
    SHierarchy *h = m_hierarchy.data();
    if (!s || !h)
        return {};
    double w = 0, hh = 0;
    h->centre(w, hh);
    QString background;
    if (h == s->rootHierarchy())
        background = *s->configGlobal()->backgroundImage();
    else
        background = h->backgroundImage();
    // Fifteen significant digits keep large sizes exact. The default of six would turn 1234567.5
    // into 1.23457e+06.
    return QString::number(w, 'g', 15) + QLatin1Char('\t') + QString::number(hh, 'g', 15) + QLatin1Char('\t')
        + background;
}

void S3DScene::createGridObject()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal() || !m_hierarchy)
        return;
    auto *grid = new SEnvironmentObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8, 4,
                                        gridText());
    // The hierarchy itself is the grid's element. The resource is not acquired here:
    // updateEnvironment does that after its call, and a build leaves it for later.
    grid->setComponent(m_hierarchy.data());
    appendObject(grid);
}

QString S3DScene::terrainText(const QString &fileName, int terrainIndex) const
{
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    if (!s || !states)
        return {};
    // A terrain created without an index is numbered 0. The number also goes into the texture's
    // file name, so index 2 uses genTexture2.bmp and terrains with different indexes do not share
    // that file.
    const int index = terrainIndex == -1 ? 0 : terrainIndex;
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Eleven fields whose order is their meaning, so a new one cannot be slipped in between
    // without changing whoever reads them. The cache finds resources by this text, so a changed
    // fog or snow setting makes a different key; applyDisplayChange moves the object from the old
    // text to the new one.
    const QStringList fields{
        QString::number(index),
        QString::number(s->configGlobal()->terrainDataType()),
        fileName,
        QString::number(states->terrainGranularity()),
        BorvaleManagerApp::userFilePath(QStringLiteral("genTexture%1.bmp").arg(index)),
        flag(states->showFog()),
        QString::number(states->fogDepth()),
        flag(states->showSnow()),
        QString::number(states->snowGranularity()),
        flag(states->showDetailedTexture()),
        QStringLiteral("0"),
    };
    return fields.join(QLatin1Char('\t'));
}

void S3DScene::createTerrainObject(const QString &fileName, int terrainIndex, bool deferred)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal())
        return;
    auto *terrain = new SEnvironmentObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8, 2,
                                           terrainText(fileName, terrainIndex));
    terrain->setKey(terrainIndex);
    // Deferred creation is used by the build: the terrain is appended and its resource is left for
    // later. Otherwise it goes to the front of the list, ahead of all other objects, and gets its
    // resource at once. The front insertion raises the index of every other object by one, so
    // indexes taken before the call are no longer valid.
    if (deferred) {
        insertObject(m_objects.size(), terrain);
        return;
    }
    insertObject(0, terrain);
    acquireObjectResource(0);
    updateViews();
}

void S3DScene::createEnvironmentObject(const QString &fileName, int key, bool deferred)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal())
        return;
    const QString text =
        s->configGlobal()->terrainFeatureType() == 0 ? QStringLiteral("%1\t0").arg(fileName) : QString();
    auto *urban =
        new SEnvironmentObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8, 16, text);
    urban->setKey(key);
    insertObject(m_objects.size(), urban);
    if (!deferred) {
        acquireObjectResource(int(m_objects.size()) - 1);
        updateViews();
    }
}

// ---- element objects ----

QString S3DScene::modelText(const SAbstractPoint *element)
{
    return element->modelAndIconText() + QStringLiteral("\tfalse");
}

// During a build, elements with the same model and icon paths share one text from a small table
// instead of having it composed again. This holds as long as modelAndIconText depends on those two
// paths alone; if it came to use anything else, the table's key would need it too. Outside a build
// the text is made afresh.
QString S3DScene::elementModelText(const SAbstractPoint *element)
{
    if (!m_buildNotes.active)
        return modelText(element);
    BuildNotes &notes = m_buildNotes;
    const QString model = element->modelPath();
    const QString icon = element->iconPath();
    for (qsizetype i = 0; i < notes.modelTextCount; ++i) {
        const BuildNotes::ModelText &known = notes.modelTexts[i];
        if (known.model == model && known.icon == icon)
            return known.text;
    }
    BuildNotes::ModelText &slot = notes.modelTexts[notes.nextModelText];
    slot = {model, icon, modelText(element)};
    // Filled in order, then the oldest is replaced.
    notes.nextModelText = (notes.nextModelText + 1) % BuildNotes::kModelTexts;
    if (notes.modelTextCount < BuildNotes::kModelTexts)
        ++notes.modelTextCount;
    return slot.text;
}

// Makes the object of a device or switch. isShownInScene also refuses null, so the caller need not
// test the pointer. The position is taken once, here, in this scene's coordinates, and no resource
// is acquired.
void S3DScene::addDeviceObject(SAbstractPoint *element)
{
    if (!isShownInScene(element))
        return;
    auto *object = new S3DModelObject(elementPosition(element), s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true,
                                      8, 7, element->id(), elementModelText(element));
    object->setComponent(element);
    appendObject(object);
}

// The number is the subnet's position in the scenario's list, not its id. Satellite subnets are
// left out, wireless ones get resource kind 9 and the others 8.
void S3DScene::addSubnetObject(SSubnet3D *subnet, int number)
{
    if (!subnet || subnet->type() == SComponentKind::Satellite || !isShownInScene(subnet))
        return;
    const int kind = subnet->type() == SComponentKind::WirelessSubnet ? 9 : 8;
    auto *object = new SSubnetObject(elementPosition(subnet), s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8,
                                     kind, number, elementModelText(subnet));
    object->setComponent(subnet);
    appendObject(object);
}

// Draws direct children of this scene's hierarchy; a grandchild gets its object in the scene of
// its own parent. Constrained hierarchies have tag 6 instead of 8, so removing objects by tag can
// tell the two apart.
void S3DScene::addHierarchyObject(SHierarchy *hierarchy)
{
    if (!hierarchy || !m_hierarchy || hierarchy->parentHierarchy() != m_hierarchy.data())
        return;
    const int tag = hierarchy->isConstrained() ? 6 : 8;
    auto *object = new S3DModelObject(hierarchy->displayPosition(), s3dSceneOrigin, s3dSceneUnitScale, Qt::white,
                                      true, tag, 17, hierarchy->id(), elementModelText(hierarchy));
    object->setComponent(hierarchy);
    appendObject(object);
}

// Unlike a device's object, an annotation's gets its resource straight after it is appended, when
// it is still the last in the list. Its model carries component id 0, so it must be looked up by
// element and not by id.
void S3DScene::addAnnotationObject(SAnnotation *annotation)
{
    if (!isShownInScene(annotation))
        return;
    auto *object = new S3DModelObject(elementPosition(annotation), s3dSceneOrigin, s3dSceneUnitScale, Qt::white,
                                      true, 8, 22, 0, elementModelText(annotation));
    object->setComponent(annotation);
    appendObject(object);
    acquireObjectResource(int(m_objects.size()) - 1);
}

// The object itself is placed at the origin, not at the element's position. The element and the
// selected flag are set before it enters the list, and its resource is acquired while it is still
// the last object.
void S3DScene::addComponentObject(SAbstractPoint *element, bool selected)
{
    if (!isShownInScene(element))
        return;
    auto *object = new S3DModelObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8, 18,
                                      element->id(), elementModelText(element));
    object->setComponent(element);
    object->setSelected(selected);
    appendObject(object);
    acquireObjectResource(int(m_objects.size()) - 1);
}

// Returns whether an object was appended, so that addWeatherObjectWithResource knows the last
// object in the list is the new one. The corner text "10 20 30 40" places the object at (10, 20,
// 0). Patterns without points, or not shown in this scene, give false.
bool S3DScene::addWeatherObject(SWeather3D *pattern)
{
    if (!pattern || pattern->points().isEmpty() || !isShownInScene(pattern))
        return false;
    // The figure is made from the corner text, the object's place from its
    // first corner; the views draw it relative to that corner.
    const QString polygon = pattern->pointsText();
    const QStringList parts = polygon.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    auto *object = new SWeatherObject(SVector3(parts.at(0).toDouble(), parts.at(1).toDouble(), 0.0), s3dSceneOrigin,
                                      s3dSceneUnitScale, QColor(120, 120, 120, 120), true, 8, 15, pattern->id(),
                                      polygon);
    object->setComponent(pattern);
    appendObject(object);
    return true;
}

void S3DScene::addWeatherObjectWithResource(SWeather3D *pattern)
{
    if (addWeatherObject(pattern))
        acquireObjectResource(int(m_objects.size()) - 1);
}

void S3DScene::addApplicationObject(SAbstractLink *application)
{
    if (!application)
        return;
    auto *source = qobject_cast<SAbstractPoint *>(application->source());
    auto *destination = qobject_cast<SAbstractPoint *>(application->destination());
    // The icon sits at the source, or at the destination when the source is not a point. With
    // neither there is no place for it and nothing is drawn.
    SAbstractPoint *end = source ? source : destination;
    if (!end || !isShownInScene(end))
        return;
    const S3DSceneApplicationFlags flags = s3dSceneApplicationFlags(application);
    const QString home = qEnvironmentVariable("KELIO_HOME");
    QString icon;
    // The icon and the resource kind are chosen separately. Loopback wins over a dynamic address
    // for the icon, and anything else gets the multicast picture. For the kind, a missing
    // destination wins: a dynamic application without one has the star icon and kind 19, with one
    // it has the star and kind 21.
    if (flags.loopback)
        icon = home + QStringLiteral("/gui/icons/3Dvisualizer/loopbackApplication.png");
    else if (flags.dynamicAddress)
        icon = home + QStringLiteral("/gui/icons/3Dvisualizer/star-icon.png");
    else
        icon = home + QStringLiteral("/gui/icons/3Dvisualizer/multicastPacket.png");
    int kind = 20;
    if (!destination)
        kind = 19;
    else if (flags.dynamicAddress)
        kind = 21;
    auto *object = new S3DModelObject(elementPosition(end), s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8,
                                      kind, end->id(), icon + QStringLiteral("\tfalse"));
    object->setComponent(application);
    appendObject(object);
}

// Works out the line's visible ends in this hierarchy before filing it. Callers that already hold
// both ends use the other form and spare that step.
void S3DScene::addToLinkGroup(SLinkObject *object)
{
    if (!object || !m_hierarchy)
        return;
    SAbstractPoint *a = nullptr;
    SAbstractPoint *b = nullptr;
    object->visibleEnds(m_hierarchy.data(), a, b);
    addToLinkGroup(object, a, b);
}

void S3DScene::addToLinkGroup(SLinkObject *object, SAbstractPoint *a, SAbstractPoint *b)
{
    // A line filed again (under other ends) stays listed in its first group
    // too, which guards what it lists.
    const EndPair key = groupKey(a, b);
    // The subscript creates a null entry for a new pair, and the reference lets the group be
    // stored without a second look-up. Nothing may be inserted into the hash while the reference
    // is in use, as a rehash would leave it dangling.
    SLinkObjectGroup *&group = m_linkGroups[key];
    if (!group) {
        group = new SLinkObjectGroup(this);
        group->setKey(key);
    }
    group->addLinkObject(object);
}

// Redraws one link everywhere: its recorded lines are removed from all scenes, then a new line is
// made in each scene along the path between its ends. It can therefore be called again after the
// ends have changed without leaving old lines behind.
void S3DScene::addLinkObject(SAbstractLink *link, bool repaint)
{
    if (!link)
        return;
    // The record is copied and cleared first, so removing the objects does not disturb the list
    // being walked, and the new lines start from an empty record.
    const QList<SAbstractLink::Drawing> record = link->drawing();
    link->drawing().clear();
    QList<S3DScene *> touched;
    for (const SAbstractLink::Drawing &entry : record) {
        auto *scene = qobject_cast<S3DScene *>(entry.scene.data());
        auto *object = qobject_cast<S3DObject *>(entry.object.data());
        if (!scene || !object)
            continue;
        scene->removeObject(object);
        if (!touched.contains(scene))
            touched.append(scene);
    }
    // Each touched scene is repainted once, after all its lines have gone. This does not depend on
    // the repaint argument, which governs the new lines only.
    for (S3DScene *scene : std::as_const(touched))
        scene->updateViews();

    const SComponentKind type = link->type();
    const uchar lineFlag = (type == SComponentKind::SatelliteLink || type == SComponentKind::SubnetLink
                            || type == SComponentKind::WirelessSubnetLink)
                               ? 0
                               : 1;
    auto *source = qobject_cast<SAbstractPoint *>(link->source());
    auto *destination = qobject_cast<SAbstractPoint *>(link->destination());
    // Tested after the old lines have been removed, so a link that has lost an end disappears from
    // the scenes instead of keeping a line to nowhere.
    if (!source || !destination)
        return;
    // Null for links of another class, such as applications. Those are filed in a link group like
    // ordinary links; an event link gets its line but no group.
    auto *link3d = qobject_cast<SLink3D *>(link);
    for (SHierarchy *h : hierarchiesBetween(source, destination)) {
        S3DScene *scene = h ? h->scene() : nullptr;
        if (!scene)
            continue;
        auto *object = new SLinkObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::blue, true, 0, 23, 4,
                                       source, destination, 2, 5, 0xFFFF, lineFlag, type);
        if (type == SComponentKind::WirelessSubnetLink)
            object->setStipplePattern(0x4444);
        else if (type == SComponentKind::SatelliteLink)
            object->setColor(s3dScenePurple);
        else if (type == SComponentKind::Application)
            object->setObjectName(link->name());
        object->setComponent(link);
        scene->appendObject(object);
        // The ends are at hand, as the build has them.
        if ((!link3d || !link3d->isEventLink()) && scene->m_hierarchy)
            scene->addToLinkGroup(object, SLinkObject::visibleIn(source, scene->m_hierarchy.data()),
                                  SLinkObject::visibleIn(destination, scene->m_hierarchy.data()));
        link->drawing().append({scene, object});
        if (repaint)
            scene->updateViews();
    }
}

// ---- scene building ----

void S3DScene::buildScene()
{
    // Without a scenario or its configuration nothing is built and the camera is left alone. The
    // steps append to what is already listed, so a rebuild must start from a list that has been
    // cleared.
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal())
        return;
    // Room for the elements' objects up front (waypoints and queues aside):
    // growing a large list step by step copies it again and again.
    m_linkGroups.reserve(m_linkGroups.size() + s->links().size() + s->applicationLinks().size());
    m_objects.reserve(m_objects.size() + 2 * s->nodes().size() + s->switches().size() + s->subnets().size()
                      + s->links().size() + s->applicationLinks().size() + s->annotations().size()
                      + s->hierarchies().size() + 8);
    // Turns on the notes that the steps share. createNodeObjects fills the lists of devices with
    // antennas and queues, and createAntennaObjects and createQueueObjects read them instead of
    // all nodes. Moving either of those before the nodes would leave it with an empty list and
    // nothing to draw.
    m_buildNotes.active = true;
    createEnvironmentObjects();
    rebuildWeatherObjects();
    createTerrainFeatureObjects();
    createNodeObjects();
    createSwitchObjects();
    createHierarchyObjects();
    createSubnetObjects();
    createLinkObjects();
    createApplicationObjects();
    createAntennaObjects();
    createAnnotationObjects();
    createQueueObjects();
    createLegend();
    m_camera.restoreInitial();
    m_builtObjectCount = int(m_objects.size());
    // The notes hold plain device pointers, which are good for the length of the build only.
    // Resetting them also switches the antenna and queue steps back to walking all nodes.
    m_buildNotes = BuildNotes();
}

void S3DScene::createEnvironmentObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal())
        return;
    const QStringList files = s->configGlobal()->terrainFiles();
    // A scene has either a grid or terrain: the grid is made when no terrain file is configured.
    // Two files give terrains with keys 0 and 1, appended in file order.
    if (files.isEmpty()) {
        createGridObject();
        return;
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        createTerrainObject(files.at(i), int(i), true);
}

void S3DScene::rebuildWeatherObjects()
{
    // Adds only: a caller that rebuilds has taken the old objects away.
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<QPointer<SWeather3D>> patterns = s->weatherPatterns();
    for (const QPointer<SWeather3D> &entry : patterns) {
        SWeather3D *pattern = entry.data();
        if (!pattern)
            continue;
        addWeatherObject(pattern);
        // Waypoints depend on whether the pattern is shown, not on whether its figure was added. A
        // shown pattern without corners therefore still gets its waypoint objects.
        if (!isShownInScene(pattern))
            continue;
        for (const QPointer<SWayPoint> &waypoint : pattern->waypoints()) {
            if (waypoint)
                addComponentObject(waypoint.data(), false);
        }
    }
}

void S3DScene::createTerrainFeatureObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !s->configGlobal())
        return;
    SConfigGlobal *global = s->configGlobal();
    const QStringList files = global->terrainFeatureFiles();
    const QList<QStringList> parameters = global->shapefileAttributeLists();
    const int source = global->terrainFeatureType();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QString text = files.at(i);
        // Type 1 adds the file's attribute list: roads.shp with the attributes name and height
        // gives "roads.shp", "1", "name" and "height", joined by tabs. Type 0 gives the file name
        // and "0". A type 1 file beyond the end of the attribute lists keeps the bare file name.
        if (source == 1 && i < parameters.size()) {
            text = QStringLiteral("%1\t1").arg(files.at(i));
            for (const QString &p : parameters.at(i))
                text += QLatin1Char('\t') + p;
        } else if (source == 0) {
            text = QStringLiteral("%1\t0").arg(files.at(i));
        }
        auto *feature =
            new SEnvironmentObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::white, true, 8, 16, text);
        // Keyed by list position, as a changed feature file finds it.
        feature->setKey(int(i));
        insertObject(m_objects.size(), feature);
    }
}

void S3DScene::createNodeObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<SNode3D *> nodes = s->nodes();
    for (qsizetype i = 0, n = nodes.size(); i < n; ++i) {
        SNode3D *device = nodes.at(i);
        addDeviceObject(device);
        if (!isShownInScene(device))
            continue;
        for (const QPointer<SWayPoint> &waypoint : device->waypoints())
            if (waypoint)
                addComponentObject(waypoint.data(), false);
        // The antenna test here is the same as in createAntennaObjects. A device not noted is not
        // looked at again during the build, so widening one test requires widening the other.
        if (m_buildNotes.active) {
            // The later steps need only the few devices with antennas or
            // queues.
            if (SAntenna *antenna = device->antenna(0); antenna && antenna->hasBothPatterns())
                m_buildNotes.antennaDevices.append(device);
            if (!device->queues().isEmpty())
                m_buildNotes.queueDevices.append(device);
        }
    }
}

void S3DScene::createSwitchObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<SSwitch3D *> switches = s->switches();
    for (SSwitch3D *sw : switches)
        addDeviceObject(sw);
}

void S3DScene::createHierarchyObjects()
{
    S3DVisualizerScenario *s = scenario();
    // With the hierarchy display off, the contents of nested hierarchies are shown directly in the
    // top-level scene, so no objects stand for the hierarchies themselves.
    if (!s || !showsHierarchyDisplay())
        return;
    SHierarchy *root = s->rootHierarchy();
    const QList<QPointer<SHierarchy>> hierarchies = s->hierarchies();
    for (const QPointer<SHierarchy> &h : hierarchies)
        if (h && h != root && h->parentHierarchy() == m_hierarchy.data())
            addHierarchyObject(h.data());
}

void S3DScene::createSubnetObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    SSubnet3D *hidden = s->subnetAddressManager() ? s->subnetAddressManager()->existingPointToPointSubnet() : nullptr;
    const QList<SSubnet3D *> subnets = s->subnets();
    // The number passed on counts the hidden subnet too. With that one at position 0, the next
    // subnet still gets 1, so the numbers keep naming positions in the scenario's full list.
    for (qsizetype i = 0; i < subnets.size(); ++i)
        if (subnets.at(i) && subnets.at(i) != hidden)
            addSubnetObject(subnets.at(i), int(i));
}

void S3DScene::createLinkObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return;
    SSubnet3D *hidden = s->subnetAddressManager() ? s->subnetAddressManager()->existingPointToPointSubnet() : nullptr;
    const QList<SLink3D *> links = s->links();
    // A link without a physical type of its own inherits one that depends
    // only on its scenario and property type: the last pair's answer is
    // kept, so a run of links of one pair (the usual order) looks it up once.
    const QString phyKeyword = QStringLiteral("LINK-PHY-TYPE");
    struct InheritedPhyType
    {
        S3DVisualizerScenario *scenario = nullptr;
        QString propertyType;
        bool wireless = false;
        bool known = false;
    } inherited;
    for (SLink3D *link : links) {
        if (!link)
            continue;
        SAbstractComponent *sourceEnd = nullptr;
        SAbstractComponent *destinationEnd = nullptr;
        link->currentEnds(sourceEnd, destinationEnd);
        auto *source = qobject_cast<SAbstractPoint *>(sourceEnd);
        auto *destination = qobject_cast<SAbstractPoint *>(destinationEnd);
        if (!source || !destination)
            continue;
        // The path test uses the link's current ends, and it comes before the object is made, so a
        // link whose path does not cross this hierarchy costs no allocation.
        if (!drawsPathBetween(source, destination))
            continue;
        // Links to the hidden point-to-point subnet are left out as well, because
        // createSubnetObjects draws no object they could end at.
        if (hidden && (source == hidden || destination == hidden))
            continue;
        const SComponentKind type = link->type();
        auto *object = new SLinkObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::blue, true, 0, 23,
                                       link->linkNumber(), source, destination, 2, 5, 0xFFFF, link->lineFlag(), type);
        const bool solid = type == SComponentKind::Link || type == SComponentKind::AtmLink
                           || type == SComponentKind::BgpLink || type == SComponentKind::SatelliteLink
                           || type == SComponentKind::SubnetLink || type == SComponentKind::WiredLink;
        if (!solid)
            object->setStipplePattern(0x4444);
        if (type == SComponentKind::SatelliteLink)
            object->setColor(s3dScenePurple);
        bool wireless = false;
        // A value set on the link itself decides, even when it is not WIRELESS; the inherited one
        // is asked for only when the link has none. Either way, wireless turns on the stipple for
        // kinds that are otherwise drawn solid.
        if (QString own; link->getVariable(phyKeyword, 0, own)) {
            wireless = own == QLatin1String("WIRELESS");
        } else {
            S3DVisualizerScenario *owner = link->lookupScenario();
            const QString propertyType = link->propertyType();
            if (!inherited.known || inherited.scenario != owner || inherited.propertyType != propertyType)
                inherited = {owner, propertyType, link->inheritedVariable(phyKeyword) == QLatin1String("WIRELESS"),
                             true};
            wireless = inherited.wireless;
        }
        if (wireless)
            object->setStipplePattern(0x4444);
        object->setComponent(link);
        appendObject(object);
        // The ends are at hand.
        addToLinkGroup(object, SLinkObject::visibleIn(source, m_hierarchy.data()),
                       SLinkObject::visibleIn(destination, m_hierarchy.data()));
        // Records of scenes built before and gone since are dropped here, so
        // rebuilding a hierarchy's scene does not grow every link's record.
        link->drawing().removeIf([](const SAbstractLink::Drawing &entry) { return !entry.scene || !entry.object; });
        // The record lets addLinkObject and dropObjectsOf find this line later without searching
        // the list. The destructor takes the entry out again when the scene goes.
        link->drawing().append({this, object});
    }
}

void S3DScene::createApplicationObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return;
    const QList<QPointer<SAbstractLink>> applications = s->applicationLinks();
    for (const QPointer<SAbstractLink> &application : applications) {
        if (!application || !application->source())
            continue;
        if (!drawsPathBetween(application->source(), application->destination()))
            continue;
        const S3DSceneApplicationFlags flags = s3dSceneApplicationFlags(application.data());
        // An application with one of the flags is shown as an icon at one end and not as a line,
        // so it needs no destination. The others must have nonzero ids at both ends to become a
        // line.
        if (flags.any()) {
            addApplicationObject(application.data());
            continue;
        }
        if (application->sourceId() == 0 || application->destinationId() == 0)
            continue;
        auto *source = qobject_cast<SAbstractPoint *>(application->source());
        auto *destination = qobject_cast<SAbstractPoint *>(application->destination());
        auto *object = new SLinkObject(s3dSceneOrigin, s3dSceneOrigin, s3dSceneUnitScale, Qt::blue, true, 0, 23, 4,
                                       source, destination, 2, 5, 0xFFFF, 1, application->type());
        object->setColor(s3dScenePurple);
        object->setComponent(application.data());
        appendObject(object);
        addToLinkGroup(object, SLinkObject::visibleIn(source, m_hierarchy.data()),
                       SLinkObject::visibleIn(destination, m_hierarchy.data()));
    }
}

void S3DScene::createAntennaObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    // In a build these are the devices already found to have a suitable first antenna; at other
    // times all nodes are walked. The tests in the loop are repeated for the second case.
    const QList<SNode3D *> nodes = m_buildNotes.active ? m_buildNotes.antennaDevices : s->nodes();
    for (SNode3D *device : nodes) {
        if (!isShownInScene(device))
            continue;
        SAntenna *antenna = device->antenna(0);
        if (!antenna || !antenna->hasBothPatterns())
            continue;
        // The antenna object gets no element, so select-all and look-ups by element pass it by; it
        // is tied to its device by id alone.
        insertObject(m_objects.size(), new SAntennaObject(elementPosition(device), s3dSceneOrigin, s3dSceneUnitScale,
                                                          Qt::green, false, 8, 14, device->id(),
                                                          QString::number(device->id())));
        updateSelectAllAction();
    }
}

void S3DScene::createAnnotationObjects()
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const QList<QPointer<SAnnotation>> annotations = s->annotations();
    for (const QPointer<SAnnotation> &annotation : annotations)
        if (annotation && isShownInScene(annotation))
            addAnnotationObject(annotation.data());
}

void S3DScene::createQueueObjects()
{
    // Old queue objects go first, so the step can be run again after a build without doubling
    // them.
    removeObjectsByTag(3);
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return;
    const double degreesPerRadian = 57.29577951308232;
    const QList<SNode3D *> nodes = m_buildNotes.active ? m_buildNotes.queueDevices : s->nodes();
    for (SNode3D *device : nodes) {
        if (!isShownInScene(device))
            continue;
        // Keyed by interface index, so that any index is safe; indexes 0
        // to 9 start at 5, the others at 0.
        std::map<int, double> radii;
        for (SQueue *queue : std::as_const(device->queues())) {
            if (!queue)
                continue;
            const int i = queue->interfaceIndex();
            const SVector3 d = s->linkDirectionAt(device->id(), i);
            // Turns the link's direction into an angle from 0 to 360 degrees. The arc tangent of
            // the absolute slope gives 0 to 90, and the signs pick the quadrant: (-1, 1) gives 45
            // and then 135, (-1, -1) gives 225 and (1, -1) gives 315. A vertical direction divides
            // by zero to infinity and comes out as 90 or 270.
            double a = std::fabs(std::atan(d.y / d.x)) * degreesPerRadian;
            if (d.y >= 0 && d.x < 0)
                a = 180 - a;
            else if (d.y < 0 && d.x < 0)
                a = 180 + a;
            else if (d.y < 0 && d.x >= 0)
                a = 360 - a;
            // A direction of (0, 0) divides zero by zero and gives no number. Such a queue is put
            // at angle 0, as the cosine and sine below would otherwise yield no usable position.
            if (std::isnan(a))
                a = 0;
            auto it = radii.find(i);
            if (it == radii.end())
                it = radii.emplace(i, (i >= 0 && i <= 9) ? 5.0 : 0.0).first;
            // Queues of one interface line up outwards, 9 apart. On interface 0 they stand at 14,
            // 23 and 32, on interface 12 at 9, 18 and 27. The map is made anew for each device, so
            // the distances start over.
            it->second += 9.0;
            const double r = it->second;
            const double rad = a / degreesPerRadian;
            insertObject(m_objects.size(),
                         new SQueueObject(SVector3(std::cos(rad) * r, std::sin(rad) * r, 0), s3dSceneOrigin,
                                          s3dSceneUnitScale, QColor(220, 220, 0, 100), true, 3, 23, device->id(), i,
                                          queue->queueIndex()));
        }
    }
}

// ---- entry points of the views ----

void S3DScene::recordViewEntry(const QString &name, const SVector3 &point, QMouseEvent *event,
                               SAbstractComponent *element, S3DScene *other)
{
    SViewEntryCall call;
    call.name = name;
    call.point = point;
    call.button = event ? event->button() : Qt::NoButton;
    call.element = element;
    call.otherScene = other;
    // Moves are handed on continuously during a drag; only the latest calls
    // are worth keeping.
    constexpr qsizetype kKeptCalls = 256;
    // The oldest call is dropped before the new one is added, so the record stays at 256 entries
    // or fewer.
    if (m_viewEntryCalls.size() >= kKeptCalls)
        m_viewEntryCalls.removeFirst();
    m_viewEntryCalls.append(call);
}


void S3DScene::handlePointEvent(const SVector3 &point, QMouseEvent *event, SAbstractPoint *element)
{
    recordViewEntry(QStringLiteral("handlePointEvent"), point, event, element);
    canvasClicked(point, event, element);
}

void S3DScene::handleMouseMove(const SVector3 &point, QMouseEvent *event)
{
    recordViewEntry(QStringLiteral("handleMouseMove"), point, event, nullptr);
    canvasMouseMoved(point, event);
}

void S3DScene::slotOpenPropertyDialogForSelectedComponents()
{
    recordViewEntry(QStringLiteral("slotOpenPropertyDialogForSelectedComponents"), SVector3(), nullptr, nullptr);
    // One dialog edits the whole selection, so its elements must share the
    // parameters it shows.
    if (!isSelectionOfOneEditableType())
        return;
    // There is a first element here because the check above is false for an empty selection.
    // Annotations have an editor of their own and are edited one at a time, starting with the
    // first; all other types go to the property editor.
    SAbstractComponent *first = selectedComponentList().constFirst();
    if (first->type() == SComponentKind::Annotation) {
        if (auto *note = qobject_cast<SAnnotation *>(first))
            note->openEditor();
        return;
    }
    slotOpenPropertyEditorDialog();
}

// ---- delete path ----

void S3DScene::noteDrawnElement(const SAbstractComponent *element, int change)
{
    // Keeps the number of objects drawing each element. An entry is erased when its count reaches
    // 0, so being in the hash means being drawn now: an element drawn twice still counts as drawn
    // after one removal. The pointer serves as a key and is not dereferenced here.
    if (!element)
        return;
    auto it = m_drawnElements.find(element);
    if (it == m_drawnElements.end()) {
        if (change > 0)
            m_drawnElements.insert(element, change);
        return;
    }
    *it += change;
    if (*it <= 0)
        m_drawnElements.erase(it);
}

void S3DScene::dropObjectsOf(const QList<QPointer<SAbstractComponent>> &elements)
{
    // Each element's own removal would look for its object, and each of its
    // links for theirs, in the whole list: deleting many selected elements
    // was quadratic.
    QSet<const SAbstractComponent *> doomedElements;
    QSet<const QObject *> doomedObjects;
    for (const QPointer<SAbstractComponent> &element : elements) {
        if (!element)
            continue;
        doomedElements.insert(element.data());
        auto *point = qobject_cast<SAbstractPoint *>(element.data());
        if (!point)
            continue;
        // The links of a selected point go with it. Their lines are found through the links' own
        // records, and only the ones in this scene are taken; lines in other scenes are not
        // touched here.
        for (SLink3D *link : point->links()) {
            if (!link)
                continue;
            doomedElements.insert(link);
            for (const SAbstractLink::Drawing &entry : std::as_const(link->drawing()))
                if (entry.scene == this && entry.object)
                    doomedObjects.insert(entry.object.data());
        }
    }
    if (doomedElements.isEmpty())
        return;
    const QList<S3DObject *> doomed = m_objects.takeIf([&](const S3DObject *object) {
        // No null is put into the element set, so objects without an element, such as the legend,
        // are kept.
        return doomedObjects.contains(object) || doomedElements.contains(object->component());
    });
    discardObjects(doomed);
}

void S3DScene::slotDelete()
{
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    // Deleting is an editing action and works in run mode 1 only; in other modes the selection
    // stays untouched.
    if (!s || !states || states->runMode() != 1)
        return;
    // Guarded: an element may go together with an earlier one.
    QList<QPointer<SAbstractComponent>> selected;
    selectedComponents(selected);
    // Has to come before the scenario removes anything, because it reads the links of elements
    // that must still exist. Once their objects are gone, the removals below find the elements no
    // longer drawn here and need not search the list for them.
    dropObjectsOf(selected);
    for (const QPointer<SAbstractComponent> &element : std::as_const(selected))
        s->removeComponent(element.data());
    scheduleTableRefresh();
    updateViews();
    emit signalSelectionChanged(false);
}
