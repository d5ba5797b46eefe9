// Copy, cut and paste of canvas elements through the visualizer's clipboard.
//
// The clipboard holds templates: copies that keep the ids of what they were
// copied from and belong to no scenario, so that the scenario they came
// from may close and the templates still paste anywhere, any number of
// times. A paste lends a template the target hierarchy only while a new
// element is made from it, and gives every lent pointer back before it
// returns.

#include "Visualizer/Scene/S3DScene.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SDeviceCopy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DObject.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QSet>

#include <algorithm>

namespace {

// Name of the variable that marks a hierarchy template as copied out of a constrained hierarchy.
// It describes the level the copy was taken from, not the hierarchy itself. Copying writes it and
// pasting reads it, so both must use this same key.
const QString kClipboardConstrainedKey = QStringLiteral("DUMMY-COPIED-FROM-CONSTRAINED-HIERARCHY");
const QString kClipboardTitle = QStringLiteral("Kelio");

// The four kinds treated as nodes here. Both copying and pasting choose their device branch with
// this test, so a kind accepted on one side is accepted on the other.
bool clipboardIsDevice(SComponentKind t)
{
    return t == SComponentKind::Device || t == SComponentKind::Switch || t == SComponentKind::AtmDevice
        || t == SComponentKind::Satellite;
}

// A range test over the enumeration: it relies on the kinds declared from Link to
// WirelessSubnetLink being links. A kind inserted between those two would be taken for a link as
// well.
bool clipboardIsLink(SComponentKind t)
{
    return t >= SComponentKind::Link && t <= SComponentKind::WirelessSubnetLink;
}

bool clipboardIsSubnet(SComponentKind t)
{
    return t == SComponentKind::WiredSubnet || t == SComponentKind::WirelessSubnet;
}

// Run mode 1 is what counts as design mode. A scene without GUI states is treated as not in design
// mode, so copy, cut and paste do nothing there.
bool clipboardInDesignMode(const S3DScene *scene)
{
    SGuiStates *states = scene->guiStates();
    return states && states->runMode() == 1;
}

// Does nothing when the application, its GUI or the table view does not exist, so callers need no
// checks of their own.
void clipboardRefreshTable()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        if (SSDCustomTabWidgetTableView *table = gui->tableView())
            table->scheduleRefresh();
}

// The text is dropped silently when there is no application or GUI to show it. The flag tells
// errors from warnings.
void clipboardLog(const QString &text, bool error)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->writeToErrorLog(text, error);
}

// A missing variable counts as unmarked, and so does a value other than YES in some mix of upper
// and lower case.
bool carriesConstrainedMark(const SAbstractComponent *element)
{
    QString value;
    return element->getVariable(kClipboardConstrainedKey, 0, value)
        && value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// A missing level, a missing variable and an empty value all read as CARTESIAN, so two scenarios
// compare as equal when one names the default and the other leaves it out.
QString coordinateSystemText(const SAbstractComponent *level)
{
    QString value;
    if (!level || !level->getVariable(QStringLiteral("COORDINATE-SYSTEM"), 0, value) || value.isEmpty())
        return QStringLiteral("CARTESIAN");
    return value;
}

// Edges count as inside.
bool clipboardRectContains(const QRectF &outer, const QRectF &inner)
{
    // For an outer box at 0,0 sized 100 by 100, an inner box at 90,0 sized 10 by 10 ends at
    // exactly 100 and is inside; at 91,0 it ends at 101 and is not.
    return inner.x() >= outer.x() && inner.y() >= outer.y() && inner.x() + inner.width() <= outer.x() + outer.width()
        && inner.y() + inner.height() <= outer.y() + outer.height();
}

// The same rule for a single point: a point lying on one of the four edges is still inside.
bool clipboardRectContains(const QRectF &outer, double x, double y)
{
    return x >= outer.x() && y >= outer.y() && x <= outer.x() + outer.width() && y <= outer.y() + outer.height();
}

// The copy constructors draw ids from the owner's scenario and hand the
// owner on to what they copy along: the original is lent the owner for the
// time of the copy.
template <typename T, typename Make>
T *copyLentTo(SHierarchy *owner, T *original, Make make)
{
    // The previous owner is read before the loan and put back right after the copy is made, so a
    // template keeps its null or template owner. The copy is not touched here; callers that need a
    // particular owner on it set it themselves.
    SHierarchy *previous = original->hierarchy();
    original->setHierarchy(owner);
    T *copy = make(original);
    original->setHierarchy(previous);
    return copy;
}

// Shorthand for elements that are copied with their copy constructor. Links use the other
// overload, because their copy also needs the two new ends.
template <typename T>
T *copyLentTo(SHierarchy *owner, T *original)
{
    return copyLentTo(owner, original, [](T *element) { return new T(*element); });
}

// The display box around the top-level templates of a paste.
struct PasteBox
{
    // Until a point is taken both corners are (150, 0, 0). The first point replaces them rather
    // than widening the box, so these starting values do not distort a real one.
    SVector3 minimum{150, 0, 0};
    SVector3 maximum{150, 0, 0};
    // False while nothing has been measured. Paste then uses a fixed offset instead of one worked
    // out from the centre.
    bool any = false;

    // Grows the box one axis at a time. After (10, 20, 0) and (50, -20, 0) the minimum is (10,
    // -20, 0), the maximum (50, 20, 0) and the centre (30, 0, 0).
    void take(const SVector3 &p)
    {
        if (!any) {
            minimum = maximum = p;
            any = true;
            return;
        }
        minimum = SVector3(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = SVector3(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
    SVector3 centre() const { return (maximum + minimum) / 2; }
};

} // namespace

// ---- copy and cut ----

void S3DScene::slotCopy()
{
    // Unlike a cut, a copy goes on with an empty selection. The old clipboard contents are then
    // replaced by little more than the scenario level.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *s = scenario();
    if (!app || !s || !clipboardInDesignMode(this))
        return;
    // The copy constructors write parameters; copying alone is no change.
    const bool modified = s->isModified();
    // The same application flag is raised for a copy as for a cut, and it covers just the time in
    // which the templates are made. An early return added between these calls would leave it
    // raised.
    app->setCutInProgress(true);
    copySelectionToClipboard();
    app->setCutInProgress(false);
    s->setModified(modified);
    // Called last, so that the button state is worked out from the new clipboard contents.
    app->slotUpdateStateForPasteButton();
}

void S3DScene::slotCut()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app || !scenario() || !clipboardInDesignMode(this))
        return;
    // Returning here, before the clipboard is cleared, keeps what an earlier copy put there when
    // there is nothing to cut.
    if (selectedComponentList().isEmpty())
        return;
    app->setCutInProgress(true);
    // The templates have to be made before slotDelete, because they are copied from the live
    // elements. The modified flag is not saved and restored as it is for a copy, since a cut
    // really changes the scenario.
    copySelectionToClipboard();
    app->setCutInProgress(false);
    slotDelete();
    clipboardRefreshTable();
    updateViews();
    app->slotUpdateStateForPasteButton();
}

// Works in two passes, because links and applications need the copies of their ends. The first
// pass copies elements and records devices and subnets by their original id; the second copies
// connections and attaches them to those copies. Between the two, the working list is extended
// with connections that cross the border of a copied hierarchy.
void S3DScene::copySelectionToClipboard()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *current = app ? app->currentScenario() : nullptr;
    if (!app)
        return;
    app->clearClipboard();
    // These are references into the application, so each append or insert below fills the
    // clipboard directly. Clearing it has to come first.
    QList<SAbstractComponent *> &elements = app->clipboardHierarchies();
    QList<SAbstractComponent *> &connections = app->clipboardComponents();
    QHash<int, SAbstractComponent *> &nodesById = app->clipboardNodesById();
    QHash<int, SAbstractComponent *> &subnetsById = app->clipboardSubnetsById();

    // Guarded pointers: an element destroyed meanwhile reads as null and is skipped by the loops
    // below.
    QList<QPointer<SAbstractComponent>> working;
    selectedComponents(working);
    // The scenario level travels along although it was not selected, so that a paste can compare
    // the coordinate systems of the two scenarios.
    if (current)
        working.append(current->configGlobal());
    // Membership of the working list, and the hierarchies copied with their
    // content, asked of every link of the scenario below: sets, not scans.
    QSet<const SAbstractComponent *> inWorking;
    for (const QPointer<SAbstractComponent> &entry : std::as_const(working))
        inWorking.insert(entry.data());
    QSet<const SHierarchy *> copiedHierarchies;
    const bool fromConstrained = m_hierarchy && m_hierarchy->isConstrained();

    // Devices, hierarchies, subnets, weather, annotations, the scenario level.
    for (const QPointer<SAbstractComponent> &entry : std::as_const(working)) {
        SAbstractComponent *element = entry.data();
        if (!element)
            continue;
        const SComponentKind t = element->type();
        if (clipboardIsDevice(t)) {
            // The lambda is a template so that it receives the device under its concrete type.
            // Each device is then copied by the constructor of its own class, not by that of
            // SNode3D.
            SNode3D *copy = copyDeviceAs(element, []<typename T>(T *device) -> SNode3D * { return new T(*device); });
            if (!copy)
                continue;
            // A null hierarchy is how paste recognises a top-level template, one that goes into
            // the current level and moves with the offset. It also keeps the template from
            // pointing into a scenario that may close.
            copy->setHierarchy(nullptr);
            // Keyed by the id of the original, because the connections in the second pass still
            // name the original elements as their ends.
            nodesById.insert(element->id(), copy);
            elements.append(copy);
            if (current)
                current->applyDefaultNodePlacement(copy);
        } else if (t == SComponentKind::Hierarchy) {
            auto *hierarchy = qobject_cast<SHierarchy *>(element);
            if (!hierarchy)
                continue;
            if (!hierarchy->isViewCreated())
                hierarchy->createView();
            auto *copy = new SHierarchy(*hierarchy);
            // The qualified call runs the SModVariables version even if a derived class overrides
            // it. Paste looks for this mark when the target level is not constrained.
            if (fromConstrained)
                copy->SModVariables::setVariable(
                    new SModVariableEntry(kClipboardConstrainedKey, QStringLiteral("YES"), 0));
            copy->setHierarchy(nullptr);
            elements.append(copy);
            // The original is recorded, not the copy, since the search for crossing links climbs
            // the parents of the original elements.
            copiedHierarchies.insert(hierarchy);
        } else if (clipboardIsSubnet(t)) {
            auto *subnet = qobject_cast<SSubnet3D *>(element);
            if (!subnet)
                continue;
            auto *copy = new SSubnet3D(*subnet);
            copy->setHierarchy(nullptr);
            // Subnets have a map of their own, so a subnet and a device with the same id cannot
            // replace each other.
            subnetsById.insert(element->id(), copy);
            elements.append(copy);
        } else if (t == SComponentKind::WeatherPattern) {
            if (auto *pattern = qobject_cast<SWeather3D *>(element)) {
                auto *copy = new SWeather3D(*pattern);
                copy->setHierarchy(nullptr);
                // The copied waypoints have an owner pointer of their own. Clearing just the
                // pattern would leave them pointing to the hierarchy they were copied from.
                for (const QPointer<SWayPoint> &waypoint : copy->waypoints())
                    if (waypoint)
                        waypoint->setHierarchy(nullptr);
                elements.append(copy);
            }
        } else if (t == SComponentKind::Annotation) {
            if (auto *note = qobject_cast<SAnnotation *>(element)) {
                auto *copy = new SAnnotation(*note);
                copy->setHierarchy(nullptr);
                elements.append(copy);
            }
        } else if (t == SComponentKind::ScenarioLevel) {
            if (auto *level = qobject_cast<SConfigGlobal *>(element))
                elements.append(new SConfigGlobal(*level));
        }
    }

    // A copied hierarchy brought the links and applications whose two ends
    // both lie in it, at any depth; only those that leave it are still to
    // copy.
    auto copiedHierarchyOf = [&copiedHierarchies](const SAbstractComponent *element) -> const SHierarchy * {
        // Climbs from the element's own level towards the root and returns the nearest hierarchy
        // that was copied, or null when the element lies in none of them.
        for (const SHierarchy *h = element->hierarchy(); h; h = h->parentHierarchy())
            if (copiedHierarchies.contains(h))
                return h;
        return nullptr;
    };
    // True for a connection that must be added to the working list. Take H2 nested in a copied H1:
    // a link from H2 to H1 finds H1 as holder on both sides and is left out, as it came with the
    // copy. A link from H1 to a device outside finds H1 and null, and is added if both ends were
    // copied.
    auto leavesCopiedHierarchy = [&](SAbstractComponent *connection) {
        const auto *link = qobject_cast<SAbstractLink *>(connection);
        if (!link || inWorking.contains(connection))
            return false;
        SAbstractComponent *a = link->source();
        SAbstractComponent *b = link->destination();
        // Connections whose ends share a level are not added here. Inside a copied hierarchy they
        // came with it; elsewhere they are copied only if they were selected.
        if (!a || !b || a->hierarchy() == b->hierarchy())
            return false;
        if (!nodesById.value(a->id()) || !nodesById.value(b->id()))
            return false;
        const SHierarchy *holder = copiedHierarchyOf(a);
        return !holder || holder != copiedHierarchyOf(b);
    };
    if (current) {
        // The loops run over the scenario's lists while appending to the working list, so the
        // growing list is not the one being walked. The set is updated too, which keeps a
        // connection from being added twice.
        for (SLink3D *link : current->links())
            if (link && leavesCopiedHierarchy(link)) {
                working.append(link);
                inWorking.insert(link);
            }
        for (const QPointer<SAbstractLink> &application : current->applicationLinks())
            if (application && leavesCopiedHierarchy(application.data())) {
                working.append(application.data());
                inWorking.insert(application.data());
            }
    }

    // Finds the template that stands for an original end, or null if that end was not copied. A
    // subnet end is looked up among the subnets only for the two subnet link kinds; all other ends
    // are looked up among the nodes.
    auto endCopy = [&](SComponentKind linkType, SAbstractComponent *end) -> SAbstractComponent * {
        if (!end)
            return nullptr;
        const bool subnetLink =
            linkType == SComponentKind::SubnetLink || linkType == SComponentKind::WirelessSubnetLink;
        if (subnetLink && clipboardIsSubnet(end->type()))
            return subnetsById.value(end->id());
        return nodesById.value(end->id());
    };
    for (const QPointer<SAbstractComponent> &entry : std::as_const(working)) {
        SAbstractComponent *element = entry.data();
        if (!element)
            continue;
        const SComponentKind t = element->type();
        if (clipboardIsLink(t)) {
            auto *link = qobject_cast<SLink3D *>(element);
            if (!link)
                continue;
            auto *source = qobject_cast<SAbstractPoint *>(endCopy(t, link->source()));
            auto *destination = qobject_cast<SAbstractPoint *>(endCopy(t, link->destination()));
            // A link is copied only together with both its ends. Selecting a link without its
            // devices puts nothing on the clipboard for it.
            if (!source || !destination)
                continue;
            // The copy's ends are templates, not scenario elements. Paste depends on this, because
            // it finds the new ends by template pointer.
            SLink3D *copy = link->duplicate(source, destination);
            copy->setHierarchy(nullptr);
            connections.append(copy);
        } else if (t == SComponentKind::Application) {
            auto *application = qobject_cast<SApplicationLink *>(element);
            if (!application)
                continue;
            SAbstractComponent *source = endCopy(t, application->source());
            SAbstractComponent *destination = endCopy(t, application->destination());
            const bool noDestination = application->isMulticast();
            const bool loopback = application->isLoopback();
            SApplicationLink *copy = nullptr;
            // The order of the cases matters. An ordinary application needs both ends, a multicast
            // one needs either and prefers its source, and a loopback needs the same copy at both
            // ends. A dynamic address comes last and is content with a source. Whatever fits no
            // case is left out.
            if (!noDestination && !loopback && source && destination) {
                copy = new SApplicationLink(*application);
                copy->setSource(source);
                copy->setDestination(destination);
            } else if (noDestination && source) {
                copy = new SApplicationLink(*application);
                copy->setSource(source);
            } else if (noDestination && destination) {
                copy = new SApplicationLink(*application);
                copy->setDestination(destination);
            } else if (loopback && source && source == destination) {
                copy = new SApplicationLink(*application);
                copy->setSource(source);
                copy->setDestination(destination);
            } else if (application->isDynamicAddress() && source) {
                copy = new SApplicationLink(*application);
                copy->setSource(source);
            }
            if (!copy)
                continue;
            copy->setName(application->name());
            copy->setHierarchy(nullptr);
            connections.append(copy);
        }
    }

    // The hierarchy copies, nested ones too, leave the scenario they were
    // copied in, and with them everything copied inside them.
    for (SAbstractComponent *element : std::as_const(elements))
        if (auto *h = qobject_cast<SHierarchy *>(element))
            h->setScenario(nullptr);
}

// ---- paste ----

void S3DScene::slotPaste()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    app->setPasteInProgress(true);
    // Lowers the paste flag on each way out, early returns included. It is declared before the
    // object that returns the loans, and destruction runs in reverse, so the flag is still raised
    // while the loans are given back.
    struct Lower
    {
        SVisualizerApp *app;
        ~Lower() { app->setPasteInProgress(false); }
    } lower{app};

    S3DVisualizerScenario *s = scenario();
    SHierarchy *here = m_hierarchy.data();
    if (!s || !here || !clipboardInDesignMode(this))
        return;
    clearAllSelections();

    // Taken by value, so the loops below are not disturbed if the application's own lists change
    // during the paste.
    const QList<SAbstractComponent *> elements = app->clipboardHierarchies();
    const QList<SAbstractComponent *> connections = app->clipboardComponents();

    for (SAbstractComponent *element : elements) {
        if (!element || element->type() != SComponentKind::ScenarioLevel)
            continue;
        // Checked before a template is lent anything and before an element is made, so a refusal
        // leaves the scenario's contents as they were.
        if (coordinateSystemText(s->configGlobal()).compare(coordinateSystemText(element), Qt::CaseInsensitive) == 0)
            continue;
        const QString text = QStringLiteral("Error: Coordinate system for current scenario is different from what "
                                            "pasting components has. Cannot continue with paste operation.");
        clipboardLog(text, true);
        SMessageBox::critical(BUFMainWindow::instance(), kClipboardTitle, text, QMessageBox::Ok);
        return;
    }

    // Whatever the paste lends a template is given back at the end.
    struct Lent
    {
        // Pairs of a template and the owner to give back. Both are guarded, so a template
        // destroyed in the meantime is skipped and a vanished owner is restored as null.
        QList<QPair<QPointer<SAbstractComponent>, QPointer<SHierarchy>>> hierarchies;
        // Hierarchy templates that were lent the target scenario. Going back to null restores the
        // state in which copying left them.
        QList<QPointer<SHierarchy>> scenarios;
        ~Lent()
        {
            for (const auto &[element, owner] : std::as_const(hierarchies))
                if (element)
                    element->setHierarchy(owner.data());
            for (const QPointer<SHierarchy> &h : std::as_const(scenarios))
                if (h)
                    h->setScenario(nullptr);
        }
    } lent;

    // The box around the top-level templates and the offset that moves it.
    PasteBox box;
    const bool intoConstrained = here->isConstrained();
    for (SAbstractComponent *element : elements) {
        auto *point = qobject_cast<SAbstractPoint *>(element);
        // Templates inside a copied hierarchy are left out of the box: they keep their place
        // relative to that hierarchy and do not move with the offset.
        if (!point || element->type() == SComponentKind::ScenarioLevel || element->hierarchy())
            continue;
        auto *h = qobject_cast<SHierarchy *>(element);
        if (h && h->isConstrained()) {
            // The absolute position is converted into the frame of the current level, so that it
            // can be compared with the display positions of the other templates.
            const SVector3 a = h->absolutePosition();
            const SVector3 p = here->toLocalCoordinates(a.x, a.y, a.z);
            if (carriesConstrainedMark(h) && !intoConstrained) {
                // The loan is recorded before the owner changes. Null is the right value to give
                // back, as templates that have an owner were skipped above.
                lent.hierarchies.append({h, nullptr});
                h->setHierarchy(here);
                h->setDisplayPosition(p.x, p.y, p.z);
            }
            // A constrained hierarchy counts with its whole extent around its position, where an
            // unconstrained one counts only as a point.
            const double w = h->bounds().width() / 2;
            const double ht = h->bounds().height() / 2;
            if (!box.any) {
                box.minimum = SVector3(p.x - w, p.y - ht, box.minimum.z);
                box.maximum = SVector3(p.x + w, p.y + ht, box.maximum.z);
                box.any = true;
            } else {
                // A hierarchy that starts the box sets it exactly; one that sticks out of an
                // existing box adds a margin of 5 on that side. With a maximum x of 10, a
                // hierarchy at 20 with half width 5 reaches 25 and moves the maximum to 30.
                if (p.x - w < box.minimum.x)
                    box.minimum.x = p.x - w - 5;
                if (p.x + w > box.maximum.x)
                    box.maximum.x = p.x + w + 5;
                if (p.y - ht < box.minimum.y)
                    box.minimum.y = p.y - ht - 5;
                if (p.y + ht > box.maximum.y)
                    box.maximum.y = p.y + ht + 5;
                box.minimum.z = std::min(box.minimum.z, p.z);
                box.maximum.z = std::max(box.maximum.z, p.z);
            }
            continue;
        }
        if (element->type() == SComponentKind::WeatherPattern) {
            auto *pattern = qobject_cast<SWeather3D *>(element);
            // The pattern's own position can widen a box but not start one. Its corner points can
            // do both.
            if (box.any)
                box.take(point->displayPosition());
            if (pattern)
                for (const SVector3 &corner : pattern->points())
                    box.take(corner);
            continue;
        }
        box.take(point->displayPosition());
        if (element->type() == SComponentKind::Device)
            if (auto *node = qobject_cast<SNode3D *>(element))
                for (const QPointer<SWayPoint> &waypoint : node->waypoints())
                    if (waypoint)
                        box.take(waypoint->displayPosition());
    }
    SVector3 offset(150, 0, 0);
    const SVector3 centre = box.centre();
    // Moves the centre of the block to the paste position, or to the origin if none was given.
    // With the centre at (30, 0, 0) and a paste position of (100, 100, 0) the offset is (70, 100,
    // 0).
    if (box.any)
        offset = (m_pasteAtPosition ? m_pastePosition : SVector3(0, 0, 0)) - centre;
    // The requested position is good for one paste only. It stays pending when the clipboard held
    // no elements to use it on.
    if (!elements.isEmpty())
        m_pasteAtPosition = false;

    // Kept on the canvas where it can be: pushed into the corner of the
    // quadrant the paste position lies in.
    const int system = s->configGlobal() ? s->configGlobal()->settings()->coordinateSystem : 0;
    if (system == 0 || system == 1) {
        // The shifted box is tested by its two opposite corners, converted to scenario coordinates
        // because the canvas rectangle is given in those.
        const SVector3 lowShifted = box.minimum + offset;
        const SVector3 highShifted = box.maximum + offset;
        const SVector3 low = here->toScenarioCoordinates(lowShifted.x, lowShifted.y, lowShifted.z);
        const SVector3 high = here->toScenarioCoordinates(highShifted.x, highShifted.y, highShifted.z);
        const bool latLon = system == 1;
        const QRectF canvas = latLon ? here->displayBounds() : here->bounds();
        // In system 1 the coordinates are swapped for the test: a point's y is compared with the
        // rectangle's horizontal extent and its x with the vertical one.
        const bool inside = latLon ? clipboardRectContains(canvas, low.y, low.x) && clipboardRectContains(canvas, high.y, high.x)
                                   : clipboardRectContains(canvas, low.x, low.y) && clipboardRectContains(canvas, high.x, high.y);
        if (!inside) {
            clipboardLog(latLon ? QStringLiteral("Warning: Some of the nodes may placed outside the canvas bounding, "
                                                 "user needs to set their position manually, otherwise the scenario "
                                                 "may executes with errors.")
                                : QStringLiteral("Warning: Some of the nodes may placed out the canvas bound, user "
                                                 "needs to set their position manually, otherwise the scenario may "
                                                 "executes with errors."),
                         false);
            const double x = canvas.x();
            const double y = canvas.y();
            const double w = canvas.width();
            const double h = canvas.height();
            auto corner = [&](double cx, double cy) {
                return latLon ? here->toLocalCoordinates(cy, cx, 0) : here->toLocalCoordinates(cx, cy, 0);
            };
            const SVector3 half = (box.maximum - box.minimum) / 2;
            const SVector3 at = m_pastePosition;
            SVector3 q;
            bool push = true;
            // Both axes are pushed, even if just one was outside. In system 0, with a canvas from
            // -500 to 500 whose local frame matches the scenario's, a half size of 50 and a paste
            // position of (480, 100), the block's centre goes to (450, 450). A paste position on
            // an axis belongs to no quadrant and leaves the offset unchanged.
            if (at.x > 0 && at.y > 0) {
                q = corner(x + w, y + h);
                q.x -= half.x;
                q.y -= half.y;
            } else if (at.x < 0 && at.y > 0) {
                q = corner(x, y + h);
                q.x += half.x;
                q.y -= half.y;
            } else if (at.x < 0 && at.y < 0) {
                q = corner(x, y);
                q.x += half.x;
                q.y += half.y;
            } else if (at.x > 0 && at.y < 0) {
                q = corner(x + w, y);
                q.x -= half.x;
                q.y += half.y;
            } else {
                push = false;
            }
            // The target is where the centre of the block should lie, so the old centre is
            // subtracted to turn it into an offset.
            if (push)
                offset = q - centre;
        }
    }

    // Every object made below is part of the new selection.
    auto selectNewObject = [this](int before) {
        // An unchanged count means that no object was made. Otherwise only the newest object is
        // selected, so a device's object has to be added after those of its waypoints.
        if (objectCount() == before)
            return;
        S3DObject *object = objectAt(objectCount() - 1);
        object->setSelected(true);
        setObjectSelected(object, true);
        acquireObjectResource(objectCount() - 1);
    };

    // New hierarchies, each from its template, still empty.
    QHash<const SAbstractComponent *, SAbstractComponent *> made;
    // Pairs of template and new hierarchy. The loop walks backwards and prepends, which leaves the
    // pairs in the order of the element list.
    QList<QPair<SHierarchy *, SHierarchy *>> newHierarchies;
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        auto *t = qobject_cast<SHierarchy *>(elements.at(i));
        if (!t || t->type() != SComponentKind::Hierarchy)
            continue;
        // The copy constructor draws ids from the scenario, so the template must name the target
        // before it is copied. The loan is recorded at once and returned when the paste ends.
        t->setScenario(s);
        lent.scenarios.append(t);
        auto *n = new SHierarchy(*t);
        n->setHierarchy(here);
        // When a marked hierarchy goes to an unconstrained level and some clipboard connection
        // joins two different hierarchies, the offset is dropped for the whole paste. Everything
        // moved below then keeps its template position.
        if (carriesConstrainedMark(t) && !intoConstrained) {
            for (SAbstractComponent *c : connections) {
                const auto *link = qobject_cast<SAbstractLink *>(c);
                if (link && link->source() && link->destination()
                    && link->source()->hierarchy() != link->destination()->hierarchy()) {
                    offset = SVector3(0, 0, 0);
                    break;
                }
            }
        }
        n->setScenario(s);
        made.insert(t, n);
        newHierarchies.prepend({t, n});
    }

    // Placed in element-list order; a hierarchy refused, or inside a
    // refused one, is left out with all it holds.
    QSet<const SHierarchy *> rejected;
    // Remembers the verdict for each template. Parents are decided on demand, so the answer does
    // not depend on whether a parent stands before or after its children in the list.
    QHash<const SHierarchy *, bool> decided;
    // Held in a std::function because it calls itself for the parent. A child of a refused parent
    // is refused without a bounds test, so the user sees one message and not one for each nested
    // hierarchy.
    std::function<bool(SHierarchy *)> refuse = [&](SHierarchy *t) -> bool {
        if (const auto it = decided.constFind(t); it != decided.constEnd())
            return it.value();
        // A provisional answer entered before the recursion, so that a loop among the parents
        // would end instead of recursing forever.
        decided.insert(t, false);
        auto *n = static_cast<SHierarchy *>(made.value(t));
        auto *parentTemplate = t->hierarchy();
        // Null for a top-level template, whether its owner is null or the current level on loan:
        // neither is a key in the map. The current level's bounds are then the limit.
        auto *p = qobject_cast<SHierarchy *>(made.value(parentTemplate));
        bool out = false;
        if (p && refuse(parentTemplate)) {
            // Constrained hierarchies are exempt from the bounds test that follows, yet they too
            // are refused along with their parent.
            out = true;
        } else if (!n->isConstrained() && !clipboardRectContains(p ? p->bounds() : here->bounds(), n->bounds())) {
            out = true;
            SMessageBox::critical(p ? nullptr : BUFMainWindow::instance(), kClipboardTitle,
                                  QStringLiteral("Cannot paste the hierarchy. Use hierarchy with smaller boudary "
                                                 "dimensions"),
                                  QMessageBox::Ok);
        }
        decided.insert(t, out);
        if (out)
            rejected.insert(n);
        return out;
    };
    QList<SHierarchy *> refusedHierarchies;
    bool anything = false;
    for (const auto &[t, n] : std::as_const(newHierarchies)) {
        if (refuse(t)) {
            // Only collected for now. The map still leads to these objects and the loops below
            // look their parents up in it, so deleting them here would leave dangling pointers.
            refusedHierarchies.append(n);
            continue;
        }
        if (auto *p = qobject_cast<SHierarchy *>(made.value(t->hierarchy()))) {
            // A nested hierarchy is attached to its new parent and not moved, since the parent has
            // already been shifted or will be.
            n->setHierarchy(p);
        } else {
            n->setHierarchy(here);
            if (!n->isConstrained())
                n->moveBy(offset.x, offset.y, offset.z);
        }
        // The scenario position is derived from the display position through the new owner, so it
        // has to follow both the change of owner and the move.
        const SVector3 d = n->displayPosition();
        const SVector3 p = n->hierarchy()->toScenarioCoordinates(d.x, d.y, d.z);
        n->setPosition(p.x, p.y, p.z);
        s->addHierarchy(n);
        const int before = objectCount();
        addHierarchyObject(n);
        selectNewObject(before);
        anything = true;
    }

    SSubnetAddressManager *addresses = s->subnetAddressManager();
    // A pasted waypoint goes into the pasted hierarchy that holds its owner,
    // or moves with the block at this level.
    auto placeWaypoints = [&](const QList<QPointer<SWayPoint>> &waypoints, SHierarchy *into) {
        // Waypoints are shifted separately from their owner, because moving the owner does not
        // stand in for moving them here. With a target hierarchy they change owner and keep their
        // coordinates.
        for (const QPointer<SWayPoint> &waypoint : waypoints) {
            if (!waypoint)
                continue;
            if (into)
                waypoint->setHierarchy(into);
            else
                waypoint->moveBy(offset.x, offset.y, offset.z);
            addComponentObject(waypoint.data(), true);
        }
    };
    for (SAbstractComponent *element : elements) {
        if (!element)
            continue;
        const SComponentKind t = element->type();
        if (t == SComponentKind::Hierarchy || t == SComponentKind::ScenarioLevel)
            continue;
        // The new parent is found through the template's parent. Null means that the element is
        // top-level: it goes into the current level and is shifted by the offset.
        auto *p = qobject_cast<SHierarchy *>(made.value(element->hierarchy()));
        if (p && rejected.contains(p))
            continue;
        SHierarchy *parent = p ? p : here;
        const int before = objectCount();
        if (clipboardIsDevice(t)) {
            // Each template is lent its new parent while it is copied, so that ids come from the
            // target scenario. The concrete type is kept, as it is when copying to the clipboard.
            SNode3D *device =
                copyDeviceAs(element, [parent]<typename T>(T *original) -> SNode3D * { return copyLentTo(parent, original); });
            if (!device)
                continue;
            if (addresses)
                addresses->assignPointAddress(device);
            if (t == SComponentKind::Device)
                placeWaypoints(device->waypoints(), p);
            if (!p)
                device->moveBy(offset.x, offset.y, offset.z);
            if (t == SComponentKind::Switch)
                clipboardLog(QStringLiteral("Warning: GUI does not pasted the VLAN and switch port specific "
                                            "configuration for Switch [%1]. If this switch contains some scenario "
                                            "dependent configuration, user needs to configure this manually, "
                                            "otherwise the scenario may execute with errors.")
                                 .arg(device->id()),
                             false);
            // Connections find their new ends through this entry. An element skipped above has
            // none, so links to it are dropped without further checks.
            made.insert(element, device);
            if (auto *sw = qobject_cast<SSwitch3D *>(device); sw && t == SComponentKind::Switch)
                s->addSwitch(sw);
            else
                s->addNode(device);
            addDeviceObject(device);
        } else if (clipboardIsSubnet(t)) {
            auto *subnet = qobject_cast<SSubnet3D *>(element);
            if (!subnet)
                continue;
            SSubnet3D *copy = copyLentTo(parent, subnet);
            copy->setHierarchy(parent);
            if (addresses)
                addresses->assignPointAddress(copy);
            if (!p)
                copy->moveBy(offset.x, offset.y, offset.z);
            made.insert(element, copy);
            s->addSubnet(copy);
            // The index is that of the subnet just added, so the scenario must receive it before
            // the scene object is made.
            addSubnetObject(copy, int(s->subnets().size()) - 1);
        } else if (t == SComponentKind::WeatherPattern) {
            auto *pattern = qobject_cast<SWeather3D *>(element);
            if (!pattern)
                continue;
            // Patterns are not entered in the map of new elements, because nothing looks them up
            // as the end of a connection.
            SWeather3D *copy = copyLentTo(parent, pattern);
            placeWaypoints(copy->waypoints(), p);
            if (!p)
                copy->translatePoints(offset.x, offset.y, offset.z);
            s->addWeather(copy);
            const int beforePattern = objectCount();
            // The offset is already in the pattern's own points, so its object is placed at the
            // origin. The count is compared again because the waypoints may have added objects
            // since the loop began.
            if (addWeatherObject(copy) && objectCount() != beforePattern)
                objectAt(objectCount() - 1)->setPosition(SVector3(0, 0, 0));
        } else if (t == SComponentKind::Annotation) {
            auto *note = qobject_cast<SAnnotation *>(element);
            if (!note)
                continue;
            SAnnotation *copy = copyLentTo(parent, note);
            if (!p)
                copy->moveBy(offset.x, offset.y, offset.z);
            made.insert(element, copy);
            s->addAnnotation(copy);
            addAnnotationObject(copy);
        } else {
            // Kinds not handled here make nothing, so they must not reach the lines that note a
            // change and select the newest object.
            continue;
        }
        anything = true;
        selectNewObject(before);
    }

    // Runs last, when all the elements that can serve as ends have been made and recorded.
    for (SAbstractComponent *c : connections) {
        if (!c)
            continue;
        const SComponentKind t = c->type();
        if (clipboardIsLink(t)) {
            auto *link = qobject_cast<SLink3D *>(c);
            if (!link)
                continue;
            // The template link names templates as its ends, and the map turns them into the new
            // elements. A link with an end in a refused hierarchy finds none there and is skipped.
            auto *source = qobject_cast<SAbstractPoint *>(made.value(link->source()));
            auto *destination = qobject_cast<SAbstractPoint *>(made.value(link->destination()));
            if (!source || !destination)
                continue;
            SLink3D *copy = copyLentTo(here, link, [source, destination](SLink3D *l) {
                return l->duplicate(source, destination);
            });
            copy->setHierarchy(here);
            if (addresses)
                addresses->assignLinkAddress(copy);
            s->addLink(copy, false);
            addLinkObject(copy, true);
            anything = true;
        } else if (t == SComponentKind::Application) {
            auto *application = qobject_cast<SApplicationLink *>(c);
            if (!application)
                continue;
            SAbstractComponent *source = made.value(application->source());
            SAbstractComponent *destination = made.value(application->destination());
            const bool noDestination = application->isMulticast();
            const bool loopback = application->isLoopback();
            // An application drawn at a single end belongs to the level of that end, which may be
            // a pasted hierarchy. The current level is the fallback.
            auto ownerOf = [here](SAbstractComponent *end) {
                SHierarchy *h = end ? end->hierarchy() : nullptr;
                return h ? h : here;
            };
            SApplicationLink *copy = nullptr;
            // The cases match those used for copying. An ordinary application joins two elements,
            // so it is owned by the current level and drawn as a link; the others below are drawn
            // as an application object at their end.
            if (!noDestination && !loopback && source && destination) {
                copy = copyLentTo(here, application);
                copy->setHierarchy(here);
                copy->setSource(source);
                copy->setDestination(destination);
                s->addApplicationLink(copy);
                addLinkObject(copy, true);
                anything = true;
                continue;
            }
            if (noDestination && source) {
                copy = copyLentTo(ownerOf(source), application);
                copy->setHierarchy(ownerOf(source));
                copy->setSource(source);
            } else if (noDestination && destination) {
                copy = copyLentTo(ownerOf(destination), application);
                copy->setHierarchy(ownerOf(destination));
                copy->setDestination(destination);
            } else if (loopback && source && source == destination) {
                // Both template ends must lead to the same new element, or the application would
                // no longer be a loopback.
                copy = copyLentTo(ownerOf(source), application);
                copy->setHierarchy(ownerOf(source));
                copy->setSource(source);
                copy->setDestination(destination);
            } else if (application->isDynamicAddress() && source) {
                copy = copyLentTo(ownerOf(source), application);
                copy->setHierarchy(ownerOf(source));
                copy->setSource(source);
            }
            if (!copy)
                continue;
            copy->setName(application->name());
            s->addApplicationLink(copy);
            const int before = objectCount();
            addApplicationObject(copy);
            selectNewObject(before);
            anything = true;
        }
    }

    // Refused hierarchies never reached the scenario: theirs to delete,
    // once they no longer name it.
    for (SHierarchy *n : std::as_const(refusedHierarchies)) {
        n->setScenario(nullptr);
        delete n;
    }
    // A paste in which everything was refused or skipped does not mark the scenario as changed.
    if (anything)
        s->setModified(true);
    clipboardRefreshTable();
    updateViews();
    emit signalSelectionChanged(!selectedComponentList().isEmpty());
}
