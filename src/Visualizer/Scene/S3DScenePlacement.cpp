/*
 * Turns placing and drawing on the canvas, and node placement records, into scenario elements with
 * their drawn objects. An element is built in the scene's hierarchy, registered with the scenario
 * and then given its object. A link drag runs through startLinkDrag, dragLinkTo and
 * finishLinkDrag; the scene it began in holds the record of rubber-band pieces that the other
 * scenes on the line's way share. The drop ends in createLink or createApplication if tool and
 * ends allow it. Weather polygons and waypoints work from state the scene keeps between calls.
 */
#include "Visualizer/Scene/S3DScene.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QVariant>

#include <cmath>

namespace {

const SVector3 kPlacementOrigin(0, 0, 0);
const SVector3 kPlacementUnitScale(1, 1, 1);

// A geostationary orbit, metres above the ground.
constexpr double kSatelliteAltitude = 3.5786e7;

const QString kBgpItem = QStringLiteral("BGPLink");
// Compared letter for letter with the toolset's current item and with the property type of an
// application, which createApplication copies from that item. A new spelling has to reach both.
const QString kHttpServerItem = QStringLiteral("HTTPD-SINGLEHOST");

// Decides where a drag may start, for links and applications alike. Hierarchies, annotations and
// weather patterns are not in the list, so no line can be drawn from them.
bool isLinkableType(SComponentKind type)
{
    return type == SComponentKind::Device || type == SComponentKind::Switch || type == SComponentKind::AtmDevice
        || type == SComponentKind::Satellite || type == SComponentKind::WiredSubnet
        || type == SComponentKind::WirelessSubnet;
}

// Goes by class, not by type: switches, ATM devices and satellites are SNode3D as well and pass.
// createLink turns those three down for BGP itself.
bool isDevice(const SAbstractComponent *element)
{
    return qobject_cast<const SNode3D *>(element) != nullptr;
}

bool hasApplicationOfType(SAbstractPoint *point, const QString &type)
{
    if (!point)
        return false;
    for (SAbstractLink *application : point->applicationLinks())
        if (application && application->propertyType() == type)
            return true;
    return false;
}

// The tool-set state of the scenario the user works in; the scene's own
// scenario when the visualizer has none current.
SGuiStates *currentGuiStates(const S3DScene *scene)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DVisualizerScenario *current = app->currentScenario())
            if (SGuiStates *states = current->guiStates())
                return states;
    return scene->guiStates();
}

// Without any states the text is empty, so a comparison with an item name simply fails.
QString currentItem(const S3DScene *scene)
{
    SGuiStates *states = currentGuiStates(scene);
    return states ? states->currentToolsetItem() : QString();
}

// The table view lists the elements; it rebuilds after the canvas changed.
void refreshTableView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->scheduleRefresh();
}

void placementErrorLog(const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->writeToErrorLog(text, true);
}

QWidget *boxParent()
{
    return BUFMainWindow::instance();
}

// How a number reads back through a variant: up to 15 significant digits,
// plain or exponent form, whichever is shorter.
QString variantNumber(double value)
{
    return QVariant(value).toString();
}

// For messages only: six significant digits, so 1234567 shows as 1.23457e+06.
QString rectangleNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Edges count as inside. QRectF::contains refuses a rectangle whose width
// is lost to rounding, which would turn a tiny drag into an "outside" one.
bool containsWithEdges(const QRectF &outer, const QRectF &inner)
{
    // With an outer rectangle of 0 to 100, an inner one from 0 to 100 passes, since 100 <= 100,
    // while one that starts at 50 and is 51 wide ends at 101 and fails.
    return inner.x() >= outer.x() && inner.y() >= outer.y() && inner.x() + inner.width() <= outer.x() + outer.width()
        && inner.y() + inner.height() <= outer.y() + outer.height();
}

// The link the latest createLink made and kept, so that the drop that asked
// for it knows without searching the scenario's link list.
QPointer<SLink3D> &lastLinkMade()
{
    // One pointer shared by all scenes. finishLinkDrag clears it before createLink and reads it
    // right after; null then means that the link was refused or taken out again.
    static QPointer<SLink3D> link;
    return link;
}

SLinkObject *newRubberBand(SAbstractPoint *owner)
{
    // The second end is null because the line has no target until it is dropped; setPoint gives
    // the loose end its place meanwhile.
    auto *band = new SLinkObject(kPlacementOrigin, kPlacementOrigin, kPlacementUnitScale, Qt::black, true, 0, 23, 4,
                                 owner, nullptr, 2, 5, 0xFFFF, 1, SComponentKind::Link);
    // removeRubberBands knows the drag lines by this flag alone.
    band->setRubberBand(true);
    return band;
}

} // namespace

// ---- the pending rubber-band record ----

int S3DScene::PendingLink::indexOfScene(const S3DScene *scene) const
{
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (pieces.at(i).scene.data() == scene)
            return int(i);
    return -1;
}

// Takes every piece out of its scene and empties the list, but leaves the owner set. Callers that
// end the drag clear the owner themselves.
void S3DScene::PendingLink::removeAll()
{
    // Taken first: removing an object may reach this record again.
    const QList<PendingLinkPiece> old = pieces;
    pieces.clear();
    for (const PendingLinkPiece &piece : old) {
        if (!piece.scene || !piece.object)
            continue;
        piece.scene->removeObject(piece.object.data());
        piece.scene->updateViews();
    }
}

// ---- placement ----

SNode3D *S3DScene::placeDevice(SNode3D *device, double x, double y, double z, bool joinsDefaultGroup, int id)
{
    S3DVisualizerScenario *s = scenario();
    // -1 stands for "no id asked for" and keeps the one the device was built with. An id that is
    // given goes in before the address is assigned, so that step already sees the final one.
    if (id != -1)
        device->setId(id);
    if (s && s->subnetAddressManager())
        s->subnetAddressManager()->assignPointAddress(device);
    device->setJoinsDefaultGroup(joinsDefaultGroup);
    device->setDisplayPosition(x, y, z);
    return device;
}

// Without a scenario or a hierarchy nothing is built and the result is null; the other place
// methods for single elements behave the same way.
SNode3D *S3DScene::placeNode(double x, double y, double z, bool joinsDefaultGroup, int id)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    SNode3D *device = placeDevice(new SNode3D(0, m_hierarchy.data()), x, y, z, joinsDefaultGroup, id);
    s->addNode(device);
    addDeviceObject(device);
    return device;
}

SNode3D *S3DScene::placeSwitch(double x, double y, double z, bool joinsDefaultGroup, int id)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    auto *sw = new SSwitch3D(0, m_hierarchy.data());
    placeDevice(sw, x, y, z, joinsDefaultGroup, id);
    // Switches enter the scenario through their own call, whereas ATM devices and satellites go
    // through addNode like plain devices.
    s->addSwitch(sw);
    addDeviceObject(sw);
    return sw;
}

SNode3D *S3DScene::placeAtmDevice(double x, double y, double z, bool joinsDefaultGroup, int id)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    SNode3D *device = placeDevice(new SATM(0, m_hierarchy.data()), x, y, z, joinsDefaultGroup, id);
    s->addNode(device);
    addDeviceObject(device);
    return device;
}

SNode3D *S3DScene::placeSatellite(double x, double y, double z, bool joinsDefaultGroup)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    auto *satellite = new SSatellite(0, m_hierarchy.data());
    QString mac;
    // SATCOM is only filled in when the satellite finds no MAC-PROTOCOL for index 0; a value that
    // is already there stays.
    if (!satellite->getVariable(QStringLiteral("MAC-PROTOCOL"), 0, mac))
        satellite->setVariable(new SModVariableEntry(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("SATCOM"), 0));
    placeDevice(satellite, x, y, z, joinsDefaultGroup, -1);
    // The satellite is first placed where the user pointed, then its absolute position is read
    // back and only the height replaced. The given z thus has no effect on the final altitude of
    // 35 786 000 metres, while x and y over the ground are kept.
    const SVector3 ground = satellite->absolutePosition();
    satellite->setPosition(ground.x, ground.y, kSatelliteAltitude);
    s->addNode(satellite);
    addDeviceObject(satellite);
    return satellite;
}

// The detail of the toolset item wins over the item itself; without states the fixed word is used.
static QString placedHierarchyName(SGuiStates *states)
{
    if (!states)
        return QStringLiteral("Hierarchy");
    return states->hasToolsetItemDetail() ? states->currentToolsetItemDetail() : states->currentToolsetItem();
}

SHierarchy *S3DScene::placeHierarchy(double x, double y, double z)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    const QString name = placedHierarchyName(guiStates());
    // The null argument is where placeConstrainedHierarchy passes its rectangle: a hierarchy
    // placed by this method gets no given bounds.
    auto *hierarchy = new SHierarchy(-1, s, m_hierarchy.data(), nullptr, &name);
    hierarchy->setDisplayPosition(x, y, z);
    s->addHierarchy(hierarchy);
    addHierarchyObject(hierarchy);
    return hierarchy;
}

SAnnotation *S3DScene::placeAnnotation(double x, double y, double z)
{
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return nullptr;
    auto *annotation = new SAnnotation(m_hierarchy.data());
    annotation->setDisplayPosition(x, y, z);
    s->addAnnotation(annotation);
    addAnnotationObject(annotation);
    return annotation;
}

// Works in two coordinate systems: the centre stays in this scene's display coordinates and places
// the new hierarchy, while the rectangle is in scenario coordinates and becomes its bounds.
void S3DScene::placeConstrainedHierarchy(const SVector3 &start, const SVector3 &end)
{
    // Recorded ahead of all checks, so a drag that places nothing leaves an entry too. The second
    // point is added to the entry just made, which is why the recording has to come first.
    recordViewEntry(QStringLiteral("placeConstrainedHierarchy"), start, nullptr, nullptr);
    m_viewEntryCalls.last().secondPoint = end;
    S3DVisualizerScenario *s = scenario();
    if (!s || !m_hierarchy)
        return;
    const SVector3 centre((start.x + end.x) / 2, (start.y + end.y) / 2, (start.z + end.z) / 2);
    const SVector3 a = m_hierarchy->toScenarioCoordinates(start.x, start.y, start.z);
    const SVector3 b = m_hierarchy->toScenarioCoordinates(end.x, end.y, end.z);
    const bool cartesian = s->configGlobal()->settings()->coordinateSystem == 0;
    const QRectF bounds = cartesian ? m_hierarchy->bounds() : m_hierarchy->displayBounds();
    // Minimum and absolute difference make the direction of the drag irrelevant: from (30, 40) to
    // (10, 5) gives x 10, y 5, width 20 and height 35.
    const QRectF rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
    // Outside the cartesian system the display bounds have their axes the other way round, so a
    // copy is swapped to match: x 10, y 20, width 30, height 40 becomes x 20, y 10, width 40,
    // height 30. The unswapped rectangle still goes into the message and the new hierarchy.
    const QRectF compared = cartesian ? rect : QRectF(rect.y(), rect.x(), rect.height(), rect.width());

    // A plain click gives a width and height of 0. It is caught here, since an empty rectangle
    // inside the bounds would pass the next test.
    if (compared.width() < 1e-15 || compared.height() < 1e-15) {
        SMessageBox::warning(boxParent(), QStringLiteral("Kelio"),
                             QStringLiteral("Constrained hierarchy dimensions are too small, click and drag the mouse "
                                            "to create constrained hierarchy with desired dimensions.\n"),
                             QMessageBox::Ok);
        return;
    }
    if (!containsWithEdges(bounds, compared)) {
        SMessageBox::warning(boxParent(), QStringLiteral("Kelio"),
                             QStringLiteral("The new hierarchy x,y=%1,%2 width,height=%3,%4\nis not completely inside "
                                            "the bounds x,y=%5,%6 width,height=%7,%8")
                                 .arg(rectangleNumber(rect.x()), rectangleNumber(rect.y()),
                                      rectangleNumber(rect.width()), rectangleNumber(rect.height()),
                                      rectangleNumber(bounds.x()), rectangleNumber(bounds.y()),
                                      rectangleNumber(bounds.width()), rectangleNumber(bounds.height())),
                             QMessageBox::Ok);
        return;
    }

    const QString name = placedHierarchyName(guiStates());
    auto *hierarchy = new SHierarchy(-1, s, m_hierarchy.data(), &rect, &name);
    hierarchy->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("True"), 0));
    hierarchy->setDisplayPosition(centre.x, centre.y, centre.z);
    s->addHierarchy(hierarchy);
    // The count tells whether an object really was added. If so, the old count is the index of the
    // new last object, and its resource is requested by that index.
    const int before = objectCount();
    addHierarchyObject(hierarchy);
    if (objectCount() != before)
        acquireObjectResource(before);
    refreshTableView();
    updateViews();
    s->setModified(true);
}

// True as soon as one selected element can be linked, even if others cannot. A single subnet is
// not enough: the scenario needs at least two.
bool S3DScene::canLinkNodesToSubnets() const
{
    S3DVisualizerScenario *s = scenario();
    if (!s || s->subnets().size() <= 1)
        return false;
    const QList<SAbstractComponent *> selection = selectedComponentList();
    for (SAbstractComponent *element : selection) {
        const SComponentKind type = element->type();
        if (type == SComponentKind::Device || type == SComponentKind::Switch
            || S3DVisualizerScenario::isAtmEndSystem(element))
            return true;
    }
    return false;
}

// ---- the rubber-band line ----

SLinkObject *S3DScene::appendRubberBand(SAbstractPoint *owner)
{
    if (SGuiStates *states = guiStates())
        states->setHasSelection(true);
    SLinkObject *band = newRubberBand(owner);
    band->setComponent(owner);
    appendObject(band);
    return band;
}

void S3DScene::removeRubberBands()
{
    // Runs backwards, because a removal shifts the objects behind it. Going forwards, the one
    // after a removed band would be skipped.
    for (int i = objectCount() - 1; i >= 0; --i) {
        auto *link = SLinkObject::cast(objectAt(i));
        if (link && link->isRubberBand())
            removeObjectAt(i);
    }
}

// Called on the scene where the drag begins. What is left of an earlier line goes first, even if
// the new drag is then refused; the null owner tells dragLinkTo that no drag is under way.
void S3DScene::startLinkDrag(const SVector3 &point, SAbstractComponent *element)
{
    recordViewEntry(QStringLiteral("startLinkDrag"), point, nullptr, element);
    m_pendingLink.removeAll();
    m_pendingLink.owner = nullptr;
    auto *owner = qobject_cast<SAbstractPoint *>(element);
    SGuiStates *states = guiStates();
    if (!owner || !states)
        return;
    // A BGP line can only start at a device, and only in a hierarchy that is an AS system.
    if (states->currentToolsetItem() == kBgpItem && (!m_hierarchy || !m_hierarchy->isAsSystem() || !isDevice(owner)))
        return;
    if (!isLinkableType(owner->type()))
        return;
    SLinkObject *band = appendRubberBand(owner);
    band->setPoint(point);
    m_pendingLink.owner = owner;
    // The first piece belongs to the starting scene; spreadPendingLink takes it as the beginning
    // of the path.
    m_pendingLink.pieces.append({this, band});
}

// Runs on the scene under the mouse, while the record belongs to the origin. The two are the same
// scene until the mouse enters another one.
void S3DScene::dragLinkTo(const SVector3 &point, S3DScene *origin)
{
    recordViewEntry(QStringLiteral("dragLinkTo"), point, nullptr, nullptr, origin);
    if (!origin)
        return;
    PendingLink &pending = origin->m_pendingLink;
    const int index = pending.indexOfScene(this);
    if (index < 0) {
        // No owner means that startLinkDrag refused the element, so moving the mouse draws
        // nothing.
        if (!pending.owner)
            return;
        SLinkObject *band = appendRubberBand(pending.owner.data());
        band->setPoint(point);
        // Appended as the last piece on purpose: spreadPendingLink reads the path's end from
        // there, then adds the scenes in between and drops those the line has left.
        pending.pieces.append({this, band});
        origin->spreadPendingLink();
        return;
    }
    // The line follows the mouse in the scene under it, wherever that scene
    // sits in the record.
    if (SLinkObject *band = pending.pieces.at(index).object.data())
        band->setPoint(point);
}

// Rebuilds the record so that there is one piece for each scene on the path from the first piece
// to the last. With pieces in A and B and a path A, R, B, the lines in A and B are kept and R gets
// a new one. When the path is empty every line goes, but the owner stays, so the next mouse move
// starts again.
void S3DScene::spreadPendingLink()
{
    PendingLink &pending = m_pendingLink;
    if (pending.pieces.isEmpty())
        return;
    QList<SHierarchy *> path;
    S3DVisualizerScenario *s = scenario();
    // Without the hierarchy display only the root's scene is considered, and no path is searched.
    if (showsHierarchyDisplay()) {
        S3DScene *first = pending.pieces.first().scene.data();
        S3DScene *last = pending.pieces.last().scene.data();
        path = SHierarchy::pathBetween(first ? first->hierarchy().data() : nullptr,
                                       last ? last->hierarchy().data() : nullptr);
    } else if (s && s->rootHierarchy()) {
        path.append(s->rootHierarchy());
    }

    // Filled with empty slots first, in path order. Hierarchies without a scene have nothing to
    // draw in and are left out.
    QList<PendingLinkPiece> spread;
    for (SHierarchy *h : std::as_const(path))
        if (h && h->scene())
            spread.append({h->scene(), nullptr});

    for (const PendingLinkPiece &old : std::as_const(pending.pieces)) {
        if (!old.scene || !old.object)
            continue;
        bool kept = false;
        for (PendingLinkPiece &piece : spread) {
            // A slot takes one object only. A second piece for the same scene finds no free slot
            // and is removed below, so no scene shows two lines.
            if (piece.scene == old.scene && !piece.object) {
                piece.object = old.object;
                kept = true;
                break;
            }
        }
        if (!kept) {
            old.scene->removeObject(old.object.data());
            old.scene->updateViews();
        }
    }
    // Comes after the old lines have been handed out, so that only scenes still without one get a
    // new line.
    for (PendingLinkPiece &piece : spread)
        if (!piece.object && pending.owner && piece.scene)
            piece.object = piece.scene->appendRubberBand(pending.owner.data());
    pending.pieces = spread;
}

// Runs on the scene of the drop and tidies the origin's record whatever the outcome. A drop on
// nothing, on the source itself or on something that is not a point just removes the line.
void S3DScene::finishLinkDrag(SAbstractComponent *target, S3DScene *origin)
{
    recordViewEntry(QStringLiteral("finishLinkDrag"), SVector3(), nullptr, target, origin);
    if (!origin)
        return;
    S3DVisualizerScenario *s = scenario();
    SGuiStates *states = guiStates();
    auto *source = origin->m_pendingLink.owner.data();
    auto *end = qobject_cast<SAbstractPoint *>(target);
    if (end && source && end != source && s && states) {
        const QString tool = states->currentTool();
        const QString item = states->currentToolsetItem();
        SComponentKind kind = SComponentKind::NoLink;
        // For applications the kind only opens the gate; isApplicationAllowed makes the real
        // decision below. Every other tool asks the scenario which link the two ends permit.
        if (tool == QLatin1String("Applications"))
            kind = SComponentKind::Application;
        else
            kind = s->isLinkAllowed(source, end);
        // The far end must meet the BGP conditions as well: a device, and not in a hierarchy that
        // is no AS system. startLinkDrag checked the near end.
        if (item == kBgpItem && ((end->hierarchy() && !end->hierarchy()->isAsSystem()) || !isDevice(end)))
            kind = SComponentKind::NoLink;
        if (kind != SComponentKind::NoLink) {
            if (tool == QLatin1String("Links")) {
                // Cleared first, so that a link left over from an earlier call is not mistaken for
                // one made by this drop.
                lastLinkMade() = nullptr;
                createLink(source, end, true);
                // A drawn link is a change of the design like any other.
                if (lastLinkMade())
                    s->setModified(true);
            } else if (tool == QLatin1String("Applications") && S3DVisualizerScenario::isApplicationAllowed(source, end)) {
                createApplication(source, end, QString());
            }
        }
    }
    // Only the line's own objects go: a refused application leaves every
    // element's drawing in place.
    const QList<PendingLinkPiece> pieces = origin->m_pendingLink.pieces;
    for (const PendingLinkPiece &piece : pieces) {
        if (!piece.scene || !piece.object)
            continue;
        piece.scene->removeObject(piece.object.data());
        if (SGuiStates *sceneStates = piece.scene->guiStates())
            sceneStates->setHasSelection(false);
        piece.scene->updateViews();
    }
    // Empties the list itself. The owner is cleared separately, since removeAll leaves it, and a
    // leftover owner would let the next mouse move draw a line again.
    origin->m_pendingLink.removeAll();
    origin->m_pendingLink.owner = nullptr;
}

// ---- creating links and applications ----

void S3DScene::createLink(SAbstractPoint *first, SAbstractPoint *second, bool interactive)
{
    S3DVisualizerScenario *s = scenario();
    if (!first || !second || !s)
        return;
    // Asked in both directions, since either end may be the subnet. Only wired and wireless
    // subnets count, so an element that is already a member is not joined twice.
    auto isMemberOf = [](SAbstractPoint *subnet, SAbstractPoint *element) {
        auto *net = qobject_cast<SSubnet3D *>(subnet);
        return net && (net->type() == SComponentKind::WiredSubnet || net->type() == SComponentKind::WirelessSubnet)
            && net->memberIds().contains(element->id());
    };
    if (isMemberOf(first, second) || isMemberOf(second, first))
        return;
    // A satellite gets at most one link to the same partner, whichever way round the existing one
    // was drawn. Two ordinary devices are not checked for this here, apart from the BGP case.
    auto satelliteJoins = [](SAbstractPoint *satellite, SAbstractPoint *a, SAbstractPoint *b) {
        if (satellite->type() != SComponentKind::Satellite)
            return false;
        for (SLink3D *link : satellite->links())
            if (link && ((link->source() == a && link->destination() == b)
                         || (link->source() == b && link->destination() == a)))
                return true;
        return false;
    };
    if (satelliteJoins(first, first, second) || satelliteJoins(second, first, second))
        return;

    // Stays NoLink unless the BGP item is chosen, and goes to the link's constructor in that form;
    // only BGP forces a type.
    SComponentKind type = SComponentKind::NoLink;
    if (currentItem(this) == kBgpItem) {
        auto *a = qobject_cast<SNode3D *>(first);
        auto *b = qobject_cast<SNode3D *>(second);
        if (!a || !b)
            return;
        auto refusedKind = [](const SNode3D *n) {
            return n->type() == SComponentKind::Switch || n->type() == SComponentKind::AtmDevice
                || n->type() == SComponentKind::Satellite;
        };
        if (refusedKind(a) || refusedKind(b)) {
            SMessageBox::warning(boxParent(), QStringLiteral("Kelio"),
                                 tr("Error:  Cannot connect BGP link with Satellite, Switch or ATM device!"),
                                 QMessageBox::Ok);
            removeRubberBands();
            return;
        }
        // Refused without a message, unlike the device kinds above; the line still has to leave
        // the scene.
        if (a->hasOnlyPointToPointLink() || b->hasOnlyPointToPointLink() || a->isLinkedTo(b)) {
            removeRubberBands();
            return;
        }
        type = SComponentKind::BgpLink;
    }
    // A device joined to a subnet whose network is full is refused before
    // the link is built: building it would trade the device's placeholder
    // link and interfaces for new ones only to tear them down again.
    if (!interactive && type == SComponentKind::NoLink)
        if (SSubnetAddressManager *manager = s->subnetAddressManager();
            manager && manager->refuseJoinWithoutRoom(first, second))
            return;
    auto *link = new SLink3D(first, second, type, true);
    bool discard = false;
    // A failed assignment condemns the link, except for BGP links, which are kept without one.
    // With no address manager nothing is discarded.
    if (SSubnetAddressManager *manager = s->subnetAddressManager())
        discard = !manager->assignLinkAddress(link) && link->type() != SComponentKind::BgpLink;
    // Even a link that is about to go is registered and drawn first, so that removeComponent can
    // take it out like any other element.
    s->addLink(link, false);
    link->setHierarchy(m_hierarchy.data());
    addLinkObject(link, interactive);
    if (interactive)
        refreshTableView();
    // Set for kept links only; finishLinkDrag marks the scenario as modified on the strength of
    // it.
    if (!discard)
        lastLinkMade() = link;
    if (discard) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        S3DVisualizerScenario *current = app ? app->currentScenario() : nullptr;
        (current ? current : s)->removeComponent(link);
    }
}

// The application's type is not a parameter: it comes from the current toolset item, so a caller
// has to set that item beforehand. Returns null without a scenario or for a second HTTP server on
// the same node.
SApplicationLink *S3DScene::createApplication(SAbstractPoint *source, SAbstractPoint *destination,
                                              const QString &groupText)
{
    S3DVisualizerScenario *s = scenario();
    if (!s)
        return nullptr;
    // Checked before anything is built: a refused server must not reach the
    // application lists of its ends.
    if (currentItem(this) == kHttpServerItem && hasApplicationOfType(source, kHttpServerItem)) {
        if (SVisualizerApp *app = SVisualizerApp::existingInstance())
            if (S3DGui *gui = app->gui())
                gui->writeToErrorLog(QStringLiteral("HTTPD already exists at node [%1]").arg(source->id()));
        return nullptr;
    }
    auto *application = new SApplicationLink(source, destination, groupText);
    SGuiStates *states = guiStates();
    const QString type = states ? states->currentToolsetItem() : QString();
    application->setPropertyType(type);
    // The name comes from the property page of the type's dialog. If no dialog is registered for
    // the type, the name stays as the constructor left it.
    if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(type))
        application->setName(dialog->page() ? dialog->page()->displayName() : QString());
    s->addApplicationLink(application);
    application->setHierarchy(m_hierarchy.data());
    if (type == QLatin1String("ALE") || type == QLatin1String("ALE-SINGLEHOST"))
        application->updateEndTime();
    // Two different ends are drawn as a line. A loopback, or a server with no destination, has no
    // second end to draw to and gets a single object at its node.
    if (destination && destination != source) {
        addLinkObject(application, true);
    } else {
        const int before = objectCount();
        addApplicationObject(application);
        if (objectCount() != before)
            acquireObjectResource(before);
    }
    refreshTableView();
    s->setModified(true);
    return application;
}

// Passing the element as both ends makes createApplication take its branch without a line.
void S3DScene::createLoopbackApplication(SAbstractPoint *element)
{
    recordViewEntry(QStringLiteral("createLoopbackApplication"), SVector3(), nullptr, element);
    if (element)
        createApplication(element, element, QString());
}

// False means nothing was attempted: no node, no states, or a server that is already there. True
// says that the creation was started, not that createApplication returned an application.
bool S3DScene::addHttpServerApplication(SAbstractPoint *node)
{
    if (!node || hasApplicationOfType(node, kHttpServerItem))
        return false;
    SGuiStates *states = currentGuiStates(this);
    if (!states)
        return false;
    // Set for the call, because createApplication reads the type from the toolset. Afterwards the
    // toolset moves on to HTTP-SINGLEHOST and not back to the item chosen before.
    states->setCurrentToolsetItem(kHttpServerItem);
    createApplication(node, nullptr, QString());
    states->setCurrentToolsetItem(QStringLiteral("HTTP-SINGLEHOST"));
    return true;
}

// ---- weather patterns and waypoints ----

void S3DScene::createWeatherFromPolygon()
{
    S3DVisualizerScenario *s = scenario();
    if (m_polygonVertices.size() < 3 || !s || !m_hierarchy)
        return;
    auto *pattern = new SWeather3D(m_hierarchy.data());
    QString cornerText;
    for (qsizetype i = 0; i < m_polygonVertices.size(); ++i) {
        const SVector3 &corner = m_polygonVertices.at(i);
        // Drops a corner equal to the one just before it: A, A, B, C gives A, B, C. A corner that
        // returns later, as in A, B, A, stays, since only neighbours are compared.
        if (i > 0 && corner == m_polygonVertices.at(i - 1))
            continue;
        pattern->addPoint(corner.x, corner.y, corner.z);
        // The text carries the corner raised by the pattern's height, the pattern itself the plain
        // z. A corner at (1, 2, 0) with a height of 5 is written as "1 2 5".
        cornerText += variantNumber(corner.x) + QLatin1Char(' ') + variantNumber(corner.y) + QLatin1Char(' ')
            + variantNumber(corner.z + pattern->height()) + QLatin1Char(' ');
    }
    // Checked again, as the repeats are gone now: A, A, B passed the first test with three corners
    // but leaves two points.
    if (pattern->points().size() < 3) {
        // Never registered, so nothing else refers to it.
        delete pattern;
        return;
    }
    // Takes off the blank left behind the last number.
    const QString polygonText = cornerText.simplified();
    s->addWeather(pattern);
    const QStringList parts = polygonText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int before = objectCount();
    if (parts.size() >= 2) {
        const SVector3 anchor(parts.at(0).toDouble(), parts.at(1).toDouble(), 0);
        auto *object = new SWeatherObject(anchor, kPlacementOrigin, kPlacementUnitScale, QColor(120, 120, 120, 120),
                                          true, 8, 15, pattern->id(), polygonText);
        object->setComponent(pattern);
        appendObject(object);
        object->setPosition(kPlacementOrigin);
    }
    if (objectCount() != before)
        acquireObjectResource(before);
    updateViews();
}

// The first call for a device or a weather pattern only switches the moving mode on and adds no
// waypoint; the calls after it add one each.
void S3DScene::addWaypointAt(double x, double y, double z)
{
    SAbstractPoint *element = m_movedPoint.data();
    if (!element)
        return;
    const SComponentKind type = element->type();
    if (!m_movingPoint) {
        if (type == SComponentKind::Device) {
            // The device follows a list of waypoints from now on, so its mobility is set before
            // the first one is added.
            element->setVariable(new SModVariableEntry(QStringLiteral("MOBILITY"), QStringLiteral("FILE"), 0));
            m_movingPoint = true;
        } else if (type == SComponentKind::WeatherPattern) {
            if (auto *pattern = qobject_cast<SWeather3D *>(element))
                m_polygonVertices = pattern->points();
            m_movingPoint = true;
        }
        return;
    }

    // Device, ATM device and satellite keep their waypoints as nodes, a weather pattern keeps its
    // own. For any other type both pointers stay null and nothing is added.
    auto *node = (type == SComponentKind::Device || type == SComponentKind::AtmDevice
                  || type == SComponentKind::Satellite)
                     ? qobject_cast<SNode3D *>(element)
                     : nullptr;
    auto *pattern = type == SComponentKind::WeatherPattern ? qobject_cast<SWeather3D *>(element) : nullptr;
    if (!node && !pattern)
        return;
    const QList<QPointer<SWayPoint>> &path = node ? node->waypoints() : pattern->waypoints();
    SWayPoint *last = nullptr;
    // Looks from the back for the last waypoint that still exists; entries whose waypoint is gone
    // are null and passed over.
    for (qsizetype i = path.size() - 1; i >= 0 && !last; --i)
        last = path.at(i).data();

    auto *waypoint = new SWayPoint();
    waypoint->setHierarchy(m_hierarchy.data());
    if (last) {
        // One more than the last time, in the same unit: "2.5" is followed by "3.5". Text that is
        // no number reads as 0, so the next one is "1". The first waypoint of a path starts at 1
        // S.
        waypoint->setTimeText(QString::number(last->timeText().toDouble() + 1, 'g', 6));
        waypoint->setTimeUnit(last->timeUnit());
    } else {
        waypoint->setTimeText(QStringLiteral("1"));
        waypoint->setTimeUnit(QStringLiteral("S"));
    }
    if (node)
        node->addWaypoint(waypoint);
    else
        pattern->addWaypoint(waypoint);
    waypoint->setDisplayPosition(x, y, z);
    addComponentObject(waypoint, false);
    updateViews();
}

// Places one element per record and returns the ids in record order. Records left out are not in
// the result, so its places need not match those of the records. An unknown device type, no
// records or a missing hierarchy give an empty list.
QList<int> S3DScene::applyNodePlacement(const NodePlacementRecord *entries, int count, const QString &deviceType,
                                        bool createGroup, bool groundNodes, bool groupMobility)
{
    enum class Made { Device, Switch, Atm, Nothing };
    Made made = Made::Nothing;
    if (deviceType.compare(QLatin1String("Device"), Qt::CaseInsensitive) == 0)
        made = Made::Device;
    else if (deviceType.compare(QLatin1String("Switch"), Qt::CaseInsensitive) == 0)
        made = Made::Switch;
    else if (deviceType.compare(QLatin1String("ATM"), Qt::CaseInsensitive) == 0)
        made = Made::Atm;

    QList<int> ids;
    S3DVisualizerScenario *s = scenario();
    const bool canPlace = made != Made::Nothing && entries && count > 0 && s && m_hierarchy;
    if (canPlace)
        ids.reserve(count);
    for (int i = 0; canPlace && i < count; ++i) {
        const NodePlacementRecord &entry = entries[i];
        // Only records from a placement file bring their own id; for the others -1 goes on to the
        // place methods. Of two file records with id 7 the first is placed, and the second finds
        // the id taken and is logged.
        const bool keepsId = entry.placementKind == PLACEMENT_FILE;
        // A second element with an id in use would make the id ambiguous
        // for every look-up, link and saved line: such an entry is left out.
        if (keepsId && (entry.nodeId < 1 || s->getNodeById(entry.nodeId))) {
            placementErrorLog(entry.nodeId < 1
                                  ? QStringLiteral("Error: Node Id %1 is not valid; no device is placed for it.")
                                        .arg(entry.nodeId)
                                  : QStringLiteral("Error: Node Id %1 already exists in the scenario; no device is "
                                                   "placed for it.")
                                        .arg(entry.nodeId));
            continue;
        }
        const Coordinates &position = entry.mobility.current.position;
        // Record positions are not local to this hierarchy, while the place methods expect them to
        // be, so they are converted first.
        const SVector3 local =
            m_hierarchy->toLocalCoordinates(position.common.c1, position.common.c2, position.common.c3);
        const int id = keepsId ? entry.nodeId : -1;
        const int before = objectCount();
        SNode3D *device = nullptr;
        switch (made) {
        case Made::Device:
            device = placeNode(local.x, local.y, local.z, false, id);
            break;
        case Made::Switch:
            device = placeSwitch(local.x, local.y, local.z, false, id);
            break;
        case Made::Atm:
            device = placeAtmDevice(local.x, local.y, local.z, false, id);
            break;
        case Made::Nothing:
            break;
        }
        // The new object is the last one in the list; its resource is requested only if the count
        // shows that one was added.
        if (objectCount() != before)
            acquireObjectResource(objectCount() - 1);
        // Ends the whole run, not just this record, and hands back the ids placed up to here.
        if (!device || (made == Made::Atm && !qobject_cast<SATM *>(device)))
            return ids;
        ids.append(device->id());
        // Stored as they are: the device's own reaction to MOBILITY would
        // rewrite NODE-PLACEMENT, and a group member keeps GROUP.
        const auto set = [device](const QString &keyword, const QString &value) {
            // The qualified name calls the base version directly and so goes round any override in
            // the device's class.
            device->SModVariables::setVariable(new SModVariableEntry(keyword, value, 0));
        };
        if (groundNodes)
            set(QStringLiteral("MOBILITY-GROUND-NODE"), QStringLiteral("YES"));
        // Group membership outranks the record's kind: NODE-PLACEMENT reads GROUP even for a
        // pedestrian, whose own mobility is then written after that of the group.
        if (createGroup) {
            set(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"));
            if (groupMobility)
                set(QStringLiteral("MOBILITY"), QStringLiteral("GROUP-MOBILITY"));
            if (entry.placementKind == PLACEMENT_PEDESTRIAN)
                set(QStringLiteral("MOBILITY"), QStringLiteral("PEDESTRIAN-MOBILITY"));
        } else if (entry.placementKind == PLACEMENT_PEDESTRIAN) {
            set(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("PEDESTRIAN"));
            set(QStringLiteral("MOBILITY"), QStringLiteral("PEDESTRIAN-MOBILITY"));
        } else if (entry.placementKind == PLACEMENT_EXTERNAL) {
            set(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("EXTERNAL"));
        } else {
            set(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"));
        }
    }
    refreshTableView();
    updateViews();
    return ids;
}
