// The lines of links that add-link records make during a run.

#include "Visualizer/Scene/S3DScene.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scene/SLinkObject.h"

namespace {

const SVector3 s3dLinkEventOrigin(0, 0, 0);
const SVector3 s3dLinkEventUnitScale(1, 1, 1);
constexpr quint16 kSolidLine = 0xFFFF;
constexpr quint16 kDottedLine = 0x4444;

// Tag 0 and resource kind 23, as every link line; not filed in a link
// group nor in the link's drawing record, so only a removal by its text
// or the scene's end takes it away.
SLinkObject *s3dLinkEventObject(SLink3D *link, const QColor &colour, quint16 pattern)
{
    return new SLinkObject(s3dLinkEventOrigin, s3dLinkEventOrigin, s3dLinkEventUnitScale, colour, true, 0, 23,
                           link->linkNumber(), qobject_cast<SAbstractPoint *>(link->source()),
                           qobject_cast<SAbstractPoint *>(link->destination()), 2, 5, pattern, link->lineFlag(),
                           link->type());
}

} // namespace

void S3DScene::addLinkEventObject(SLink3D *link, bool shown)
{
    if (!link)
        return;
    SGuiStates *states = guiStates();
    const QColor colour = states ? states->layerEventColors(link->linkNumber()).colors[SEventColorSet::AddLink]
                                 : SEventColorSet().colors[SEventColorSet::AddLink];
    const int code = int(link->type());
    const bool solid = code == int(SComponentKind::WiredLink) || code == int(SComponentKind::RuntimeAtmLink);
    SLinkObject *object = s3dLinkEventObject(link, colour, solid ? kSolidLine : kDottedLine);
    object->setVisible(shown);
    object->setComponent(link);
    appendObject(object);
}

void S3DScene::addColouredLinkEventObject(SLink3D *link, int dotted, const QColor &colour)
{
    if (!link)
        return;
    SLinkObject *object = s3dLinkEventObject(link, colour, dotted == 1 ? kDottedLine : kSolidLine);
    object->setComponent(link);
    appendObject(object);
}
