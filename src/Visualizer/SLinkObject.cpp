/*
 * Keeps track of the drawn lines of links and picks which one is shown where several share the
 * same ends. A line resolves each end to the element that stands for it in a given hierarchy. A
 * group stores scene and object pairs as QPointers, so either half may turn null while the entry
 * remains. Objects put in with addLinkObject point back to the group, and both destructors cut
 * that tie.
 */
#include "Visualizer/SLinkObject.h"

#include "Visualizer/S3DScene.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SAbstractPoint.h"
#include "Visualizer/SGuiStates.h"
#include "Visualizer/SHierarchy.h"

#include <QSet>

SLinkObject::SLinkObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                         const QColor &color, bool visible, int kind, int resourceKind, int linkNumber,
                         SAbstractPoint *first, SAbstractPoint *second, int lineWidth, int stippleFactor,
                         quint16 stipplePattern, uchar lineFlag, int linkType)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_linkNumber(linkNumber),
      m_first(first),
      m_second(second),
      m_firstId(first ? first->id() : 0),
      m_secondId(second ? second->id() : 0),
      m_lineWidth(lineWidth),
      m_stippleFactor(stippleFactor),
      m_stipplePattern(stipplePattern),
      m_lineFlag(lineFlag),
      m_linkType(linkType)
{
}

SLinkObject::~SLinkObject()
{
    // The QPointers in the group still resolve to this object here, since they are cleared later
    // in the QObject destructor, so the entry can be found by address.
    if (m_group)
        m_group->removeLinkObject(this);
}

// Climbs from the hierarchy of the end until it meets one whose parent is the asked hierarchy.
// With an end in C, C in B and B in A, asking for A gives B and asking for B gives C. An unrelated
// hierarchy gives the end itself.
SAbstractPoint *SLinkObject::visibleIn(SAbstractPoint *end, SHierarchy *hierarchy)
{
    if (!end || !hierarchy)
        return end;
    SHierarchy *own = end->hierarchy();
    if (own == hierarchy)
        return end;
    S3DVisualizerScenario *scenario = hierarchy->scenario();
    if (scenario && scenario->guiStates() && !scenario->guiStates()->showHierarchyDisplay())
        return end;
    // Stops the climb if the parent chain ever loops.
    QSet<SHierarchy *> seen;
    for (SHierarchy *h = own; h && !seen.contains(h); h = h->parentHierarchy()) {
        seen.insert(h);
        if (h->parentHierarchy() == hierarchy)
            return h;
    }
    return end;
}

SAbstractPoint *SLinkObject::sourceVisibleIn(SHierarchy *hierarchy) const
{
    return visibleIn(m_first.data(), hierarchy);
}

SAbstractPoint *SLinkObject::destinationVisibleIn(SHierarchy *hierarchy) const
{
    return visibleIn(m_second.data(), hierarchy);
}

SLinkObjectGroup::SLinkObjectGroup(S3DScene *scene, QObject *owner)
    : m_owner(owner),
      m_scene(scene)
{
}

SLinkObjectGroup::~SLinkObjectGroup()
{
    // Objects that were only recorded, or have since joined another group, keep their group
    // pointer.
    for (const Entry &e : std::as_const(m_entries))
        if (e.object && e.object->group() == this)
            e.object->setGroup(nullptr);
}

// Unlike addLinkObject, this neither sets the group of the object nor touches the shown link.
void SLinkObjectGroup::appendEntry(S3DScene *scene, SLinkObject *object)
{
    m_entries.append({scene, object});
}

int SLinkObjectGroup::indexOfScene(S3DScene *scene) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).scene.data() == scene)
            return int(i);
    return -1;
}

void SLinkObjectGroup::clear()
{
    m_entries.clear();
    m_shown = nullptr;
}

bool SLinkObjectGroup::isLinkTypeShown(const SLinkObject *object)
{
    if (!object)
        return false;
    SAbstractComponent *element = object->component();
    S3DVisualizerScenario *scenario = element ? element->owningScenario() : nullptr;
    // Without a scenario or its GUI states there is no filter to apply, so the link counts as
    // shown.
    if (!scenario || !scenario->guiStates())
        return true;
    return scenario->guiStates()->showLinkType(object->linkType());
}

void SLinkObjectGroup::addLinkObject(SLinkObject *object)
{
    if (!object)
        return;
    m_entries.append({m_scene, object});
    object->setGroup(this);
    // The newest object of a shown type takes over as the shown link.
    if (isLinkTypeShown(object))
        m_shown = object;
}

void SLinkObjectGroup::removeLinkObject(SLinkObject *object)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).object.data() == object) {
            m_entries.removeAt(i);
            break;
        }
    }
    if (object && object->group() == this)
        object->setGroup(nullptr);
    // A null shown link also triggers a new choice, as the former one may have been destroyed.
    if (!m_shown || m_shown.data() == object) {
        m_shown = nullptr;
        updateShownLink();
    }
}

void SLinkObjectGroup::updateShownLink()
{
    // The current choice stays while its type is shown; otherwise the first suitable entry wins,
    // or none.
    if (m_shown && isLinkTypeShown(m_shown.data()))
        return;
    m_shown = nullptr;
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.object && isLinkTypeShown(e.object.data())) {
            m_shown = e.object;
            return;
        }
    }
}

void SLinkObjectGroup::removeAll()
{
    // Works on a copy with the record already empty, so a destructor calling removeLinkObject
    // cannot disturb the loop.
    const QList<Entry> entries = m_entries;
    m_entries.clear();
    m_shown = nullptr;
    QList<S3DScene *> touched;
    for (const Entry &e : entries) {
        if (!e.scene || !e.object)
            continue;
        e.scene->removeObject(e.object.data());
        // Collects each scene once, so three objects in two scenes cause two repaints.
        if (!touched.contains(e.scene.data()))
            touched.append(e.scene.data());
    }
    for (S3DScene *scene : std::as_const(touched))
        scene->updateViews();
}
