/*
 * Keeps each end of a link twice: as a guarded pointer that turns null when the element is
 * destroyed, and as the id and type code read when the end was set. Parameter look-ups go from the
 * link's own value to the scenario's and then to the catalogue default. The drawing record is
 * handed out for others to fill, and removeLinkObjects() empties it, at the latest when the link
 * is destroyed.
 */
#include "Visualizer/Elements/SAbstractLink.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <utility>

SAbstractLink::SAbstractLink() = default;

SAbstractLink::SAbstractLink(SAbstractComponent *source, SAbstractComponent *destination)
{
    // The calls are qualified because a derived override cannot run while the base is under
    // construction. A null end keeps the defaults, id 0 and Unset.
    if (source)
        SAbstractLink::setSource(source);
    if (destination)
        SAbstractLink::setDestination(destination);
}

SAbstractLink::SAbstractLink(const SAbstractLink &other)
    : SAbstractComponent(other)
{
}

SAbstractLink::~SAbstractLink()
{
    // A line left behind would keep drawing (and be picked) with no element
    // under it; scenes already gone are skipped by their guarded pointers.
    removeLinkObjects();
}

void SAbstractLink::removeLinkObjects()
{
    // The record is taken first: removing an object may reach back into the
    // link (its group asks for the link's type).
    const QList<Drawing> record = std::exchange(m_drawing, {});
    for (const Drawing &entry : record) {
        auto *scene = qobject_cast<S3DScene *>(entry.scene.data());
        auto *object = qobject_cast<S3DObject *>(entry.object.data());
        if (!scene)
            continue;
        // The object may have gone before its scene; the views are repainted all the same.
        if (object)
            scene->removeObject(object);
        scene->updateViews();
    }
}

void SAbstractLink::currentEnds(SAbstractComponent *&source, SAbstractComponent *&destination) const
{
    source = m_source.data();
    destination = m_destination.data();
}

void SAbstractLink::setSource(SAbstractComponent *element)
{
    m_source = element;
    // A snapshot: a later setId() on the element does not reach it, and it outlives the element.
    m_sourceId = element ? element->id() : 0;
    m_sourceType = element ? element->type() : SComponentKind::Unset;
}

void SAbstractLink::setDestination(SAbstractComponent *element)
{
    m_destination = element;
    m_destinationId = element ? element->id() : 0;
    m_destinationType = element ? element->type() : SComponentKind::Unset;
}

QString SAbstractLink::membershipText() const
{
    // Built from the stored ids, so ends 3 and 7 give "{3, 7}" even after one is destroyed; an end
    // never set shows as 0.
    return QStringLiteral("{%1, %2}").arg(m_sourceId).arg(m_destinationId);
}

QString SAbstractLink::sourceText() const
{
    if (!m_source)
        return {};
    return QStringLiteral("%1").arg(m_source->id());
}

QString SAbstractLink::destinationText() const
{
    // With no destination element the text falls back to a multicast group, then a URL, then
    // "N/A".
    if (m_destination)
        return QStringLiteral("%1").arg(m_destination->id());
    QString text = effectiveVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS"));
    if (!text.isEmpty())
        return text;
    text = effectiveVariable(QStringLiteral("DESTINATION-URL"));
    if (!text.isEmpty())
        return text;
    return QStringLiteral("N/A");
}

QString SAbstractLink::effectiveVariable(const QString &keyword) const
{
    QString value;
    if (getVariable(keyword, 0, value))
        return value;
    return inheritedVariable(keyword);
}

QString SAbstractLink::inheritedVariable(const QString &keyword) const
{
    QString value;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        if (scenario->configGlobal()->getVariable(keyword, 0, value))
            return value;
    // The list may be null or empty; otherwise its first entry decides.
    const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(propertyType(), keyword);
    if (variables && !variables->isEmpty())
        return variables->first()->attribute(QStringLiteral("default"));
    return {};
}
