// The links a live run adds and removes, and their drawings.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SLinkObject.h"

#include <QPointer>
#include <QStringList>

#include <limits>

SAbstractComponent *S3DVisualizerScenario::getNodeByRecordId(quint32 id) const
{
    return id > quint32(std::numeric_limits<int>::max()) ? nullptr : getNodeById(int(id));
}

void S3DVisualizerScenario::addAnimationLink(SLink3D *link)
{
    addRunLink(link);
}

void S3DVisualizerScenario::removeAnimationLinks(int sourceId, int destinationId)
{
    // Guarded: removing one link may take another with it.
    QList<QPointer<SLink3D>> matching;
    for (SLink3D *link : std::as_const(m_runLinks))
        if (link && link->sourceId() == sourceId && link->destinationId() == destinationId)
            matching.append(link);
    for (const QPointer<SLink3D> &link : std::as_const(matching))
        if (link)
            removeRunLink(link.data());
}

void S3DVisualizerScenario::removeAllAnimationLinks()
{
    const QList<QPointer<SLink3D>> made(m_runLinks.cbegin(), m_runLinks.cend());
    for (const QPointer<SLink3D> &link : made)
        if (link)
            removeRunLink(link.data());
}

void S3DVisualizerScenario::removeRunLink(SLink3D *link)
{
    if (!link)
        return;
    const QPointer<SNode3D> ends[2] = {qobject_cast<SNode3D *>(link->source()),
                                       qobject_cast<SNode3D *>(link->destination())};
    m_runLinks.removeAll(link);
    removeLink(link);
    for (const QPointer<SNode3D> &end : ends)
        if (end && end->links().isEmpty())
            settleRefusedJoin(end.data());
}

SSubnet3D *S3DVisualizerScenario::subnetOfMember(int deviceId) const
{
    return subnetContainingNode(deviceId);
}

void S3DVisualizerScenario::removeLinkEventObjects(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return;
    bool okLayer = false, okSource = false, okDestination = false;
    const int layer = parts.at(0).toInt(&okLayer);
    const uint source = parts.at(2).toUInt(&okSource);
    const uint destination = parts.at(3).toUInt(&okDestination);
    if (!okLayer || !okSource || !okDestination)
        return;
    const SComponentKind type = linkTypeFromCode(parts.at(1));
    // A wired link made by a record became a point-to-point link, and its
    // line took that type; the record that deletes it still says "wired".
    const bool wired = type == SComponentKind::WiredLink;
    const auto matches = [&](const S3DObject *object) {
        const SLinkObject *line = SLinkObject::cast(object);
        if (!line || line->kind() != 0)
            return false;
        if (line->linkNumber() != layer || uint(line->firstId()) != source || uint(line->secondId()) != destination)
            return false;
        if (line->linkType() != type && !(wired && line->linkType() == SComponentKind::Link))
            return false;
        // Only a line left without its link. Removing a listed link takes
        // its line out of its scene already, so a line whose link lives is
        // another link's: a designed one between the same devices, or a
        // second run link the record did not delete.
        return object->component() == nullptr;
    };
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies)) {
        S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
        if (!scene)
            continue;
        const int count = scene->objectCount();
        for (int i = 0; i < count; ++i)
            if (matches(scene->objectAt(i))) {
                scene->removeObjectAt(i);
                break;
            }
    }
}
