// The links a live run adds and removes, and their drawings.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/SLinkObject.h"

#include <QStringList>

void S3DVisualizerScenario::addAnimationLink(SLink3D *link)
{
    addRunLink(link);
}

void S3DVisualizerScenario::removeAnimationLinks(int sourceId, int destinationId)
{
    removeRunLinksBetween(0, sourceId, destinationId);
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
