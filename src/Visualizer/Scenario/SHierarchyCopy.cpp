// Copying a hierarchy for the clipboard. A copy outside a cut is an empty
// container with an id of its own. A cut moves the hierarchy with what lies
// in it, so its copy keeps its identity and brings deep copies of its
// content along: the clipboard, not the copy, owns those.
//
// The clipboard belongs to the visualizer mode; a cut is only ever in
// progress while the mode runs, so the mode is reached here directly.

#include "Visualizer/Scenario/SHierarchy.h"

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
#include "Visualizer/Scenario/SClipboard.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QHash>
#include <QSet>

struct SHierarchy::CutCopy
{
    SClipboard *clipboard = nullptr;
    // Each copied element, hierarchy and nested level by the element it was
    // copied from; a level met again (an ownership cycle) is not copied
    // twice.
    QHash<const SAbstractComponent *, SAbstractComponent *> copies;
    // The links and applications met at any level, each once, in the order
    // met; they are copied when every level is done, so that the ends of a
    // link between two levels of the cut are both known by then.
    QList<SAbstractComponent *> connections;
    QSet<const SAbstractComponent *> connectionsMet;
};

namespace {

bool hierarchyCopyCutInProgress()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host && host->isCutInProgress();
}

// The element copy constructors take over the owner of what they copy (a
// device hands it on to its interface and waypoints): the original is lent
// to the copy's owner for the time of the copy and then given back.
template <typename T, typename Make>
T *cutCopyOwnedBy(SHierarchy *owner, T *original, Make make)
{
    SHierarchy *previous = original->hierarchy();
    original->setHierarchy(owner);
    T *copy = make(original);
    original->setHierarchy(previous);
    return copy;
}

template <typename T>
T *cutCopyOwnedBy(SHierarchy *owner, T *original)
{
    return cutCopyOwnedBy(owner, original, [](T *element) { return new T(*element); });
}

bool cutCopyIsDevice(SComponentKind t)
{
    return t == SComponentKind::Device || t == SComponentKind::Switch || t == SComponentKind::AtmDevice
        || t == SComponentKind::Satellite;
}

bool cutCopyIsLink(SComponentKind t)
{
    return t >= SComponentKind::Link && t <= SComponentKind::WirelessSubnetLink;
}

} // namespace

SHierarchy::SHierarchy(const SHierarchy &other)
    : SHierarchy(other, nullptr)
{
}

SHierarchy::SHierarchy(const SHierarchy &other, CutCopy *cut)
    : SAbstractPoint(other)
    , m_scenario(other.m_scenario)
{
    // Bounds, altitudes, views, window and scene start empty; the picture
    // of the region is the copied one's until the region changes.
    setType(other.type());
    m_snapshotTexture = other.m_snapshotTexture;
    m_snapshotValid = other.m_snapshotValid;
    m_viewCreated = false;
    const QRectF b = other.m_bounds;
    writeBoundsVariables(b.x(), b.y(), b.width(), b.height());
    setDummyAltitudes(other.m_lowestAltitude, other.m_highestAltitude);
    absolutePosition();

    const bool cutInProgress = hierarchyCopyCutInProgress();
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!cutInProgress) {
        setId(scenario ? scenario->nextFreeHierarchyId() : 0);
        setDefaultName();
        addVariable(QStringLiteral("HOSTNAME"), name());
    }
    setPropertyType(QStringLiteral("Hierarchy"));
    // Through this hierarchy's own reaction, which fits the region inside
    // the owner; no member is there yet to be carried along.
    if (other.isConstrained())
        setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("True"), 0));
    m_reopenOnActivate = false;
    m_movedByParent = false;

    if (!scenario || !cutInProgress)
        return;
    if (cut) {
        copyMembersForCut(other, *cut);
        return;
    }
    CutCopy own;
    SVisualizerHost *host = SVisualizerHost::instance();
    own.clipboard = host ? host->clipboard() : nullptr;
    // Without the mode there is no clipboard to own the copies.
    if (!own.clipboard)
        return;
    copyMembersForCut(other, own);
    copyConnectionsForCut(own);
}

void SHierarchy::copyMembersForCut(const SHierarchy &other, CutCopy &cut)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    auto *original = const_cast<SHierarchy *>(&other);
    cut.copies.insert(original, this);

    QList<SAbstractComponent *> members;
    scenario->componentsInHierarchy(original, members);
    // Weather patterns belong to the scenario's list, not the hierarchy's
    // members; they follow the devices and switches.
    qsizetype at = 0;
    while (at < members.size() && cutCopyIsDevice(members.at(at)->type()))
        ++at;
    for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns())
        if (pattern && pattern->hierarchy() == original)
            members.insert(at++, pattern.data());

    QList<SAbstractComponent *> &onClipboard = cut.clipboard->hierarchies;
    for (SAbstractComponent *element : std::as_const(members)) {
        if (cut.copies.contains(element))
            continue;
        const SComponentKind t = element->type();
        SAbstractComponent *copy = nullptr;
        if (cutCopyIsDevice(t)) {
            SNode3D *device =
                copyDeviceAs(element, [this]<typename T>(T *original) -> SNode3D * { return cutCopyOwnedBy(this, original); });
            if (!device)
                continue;
            cut.clipboard->nodesById.insert(element->id(), device);
            if (S3DVisualizerScenario *own = device->owningScenario())
                own->applyDefaultNodePlacement(device);
            copy = device;
        } else if (t == SComponentKind::Hierarchy) {
            auto *child = qobject_cast<SHierarchy *>(element);
            if (!child)
                continue;
            copy = cutCopyOwnedBy(this, child, [&cut](SHierarchy *h) { return new SHierarchy(*h, &cut); });
        } else if (t == SComponentKind::WiredSubnet || t == SComponentKind::WirelessSubnet) {
            auto *subnet = qobject_cast<SSubnet3D *>(element);
            if (!subnet)
                continue;
            copy = cutCopyOwnedBy(this, subnet);
            cut.clipboard->subnetsById.insert(element->id(), copy);
        } else if (t == SComponentKind::WeatherPattern) {
            if (auto *pattern = qobject_cast<SWeather3D *>(element))
                onClipboard.append(cutCopyOwnedBy(this, pattern));
            continue;
        } else if (t == SComponentKind::Annotation) {
            auto *note = qobject_cast<SAnnotation *>(element);
            if (!note)
                continue;
            copy = cutCopyOwnedBy(this, note);
        } else if (cutCopyIsLink(t) || t == SComponentKind::Application) {
            if (!cut.connectionsMet.contains(element)) {
                cut.connectionsMet.insert(element);
                cut.connections.append(element);
            }
            continue;
        } else {
            continue;
        }
        cut.copies.insert(element, copy);
        onClipboard.append(copy);
    }
}

void SHierarchy::copyConnectionsForCut(CutCopy &cut)
{
    QList<SAbstractComponent *> &onClipboard = cut.clipboard->components;
    // A copy is held by the copy of the hierarchy that held the original,
    // when that one is part of the cut.
    auto ownerFor = [this, &cut](SAbstractComponent *element) {
        auto *owner = qobject_cast<SHierarchy *>(cut.copies.value(element->hierarchy()));
        return owner ? owner : this;
    };
    for (SAbstractComponent *element : std::as_const(cut.connections)) {
        if (auto *link = qobject_cast<SLink3D *>(element); link && cutCopyIsLink(element->type())) {
            auto *source = qobject_cast<SAbstractPoint *>(cut.copies.value(link->source()));
            auto *destination = qobject_cast<SAbstractPoint *>(cut.copies.value(link->destination()));
            if (!source || !destination)
                continue;
            onClipboard.append(cutCopyOwnedBy(ownerFor(link), link, [source, destination](SLink3D *l) {
                return l->duplicate(source, destination);
            }));
            continue;
        }
        auto *application = qobject_cast<SApplicationLink *>(element);
        if (!application || element->type() != SComponentKind::Application)
            continue;
        SAbstractComponent *source = cut.copies.value(application->source());
        SAbstractComponent *destination = cut.copies.value(application->destination());
        const bool multicast = application->isMulticast();
        if (multicast ? !source && !destination : !source || !destination)
            continue;
        SApplicationLink *copy = cutCopyOwnedBy(ownerFor(application), application);
        if (!multicast) {
            copy->setSource(source);
            copy->setDestination(destination);
        } else {
            if (source)
                copy->setSource(source);
            else
                copy->setDestination(destination);
            copy->setName(application->name());
        }
        onClipboard.append(copy);
    }
}
