// Links a run adds and removes, and the effects that colour them.

#include "Visualizer/SimLink/SEventHandlers.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <algorithm>
#include <limits>

namespace {

SAbstractComponent *linkEnd(S3DVisualizerScenario *scenario, quint32 id)
{
    return scenario->getNodeByRecordId(id);
}

// The scene that draws a run's link: that of its source node's hierarchy.
S3DScene *sourceScene(SAbstractComponent *source)
{
    SHierarchy *owner = source ? source->hierarchy() : nullptr;
    return owner ? owner->scene() : nullptr;
}

// Whether the coverage display lets a coverage link of that layer be
// drawn: network coverage for layer 4, radio coverage for layer 2.
bool coverageAllowed(const SGuiStates *states, int layer)
{
    if (!states)
        return true;
    const SGuiStates::CoverageSwitches on = states->coverageSwitches();
    if (layer == 4)
        return on[0];
    if (layer == 2)
        return on[1];
    return true;
}

// Coverage drawn as far as the ends allow: the source's first subnet shows
// coverage, the source shows it as source and the destination as
// destination.
bool endCoverage(S3DVisualizerScenario *scenario, SAbstractComponent *source, SAbstractComponent *destination)
{
    auto *from = qobject_cast<SNode3D *>(source);
    auto *to = qobject_cast<SNode3D *>(destination);
    if (!from || !to)
        return false;
    const SSubnet3D *subnet = scenario->subnetOfMember(from->id());
    return subnet && !subnet->isCoverageHidden() && from->sourceCoverage() && to->destinationCoverage();
}

SLink3D *newRecordLink(S3DVisualizerScenario *scenario, const SAddLinkEvent *event, bool live)
{
    SAddLinkRecord record;
    record.key = event->layer;
    record.sourceId = event->sourceId;
    record.destinationId = event->destinationId;
    record.type = event->componentType;
    // Seven fields: an address and its host bits or prefix length.
    record.hasAddress = event->fieldCount == 7;
    record.addressText = event->text4;
    record.prefixText = event->text5;
    auto *link = new SLink3D(&record, scenario);
    link->setLinkNumber(event->layer);
    // A live run's links are the run's only: the return to design removes
    // them, so no save writes them into the scenario.
    if (live) {
        link->setEventLink(true);
        link->setTransient(true);
    }
    if (!link->hierarchy()) {
        SAbstractComponent *destination = link->destination();
        SHierarchy *owner = destination ? destination->hierarchy() : nullptr;
        link->setHierarchy(owner ? owner : scenario->rootHierarchy());
    }
    return link;
}

} // namespace

void SLinkEventHandler::processAddLink(SAddLinkEvent *event)
{
    if (!m_scenario || !event || !event->isValid())
        return;
    SEventProcessor *p = processor();
    const int runMode = p ? p->runMode() : 1;
    if (runMode == 0) {
        // A recorded file being loaded: its records are the scenario's links,
        // ends or not.
        SLink3D *link = newRecordLink(m_scenario, event, false);
        link->setHierarchy(m_scenario->rootHierarchy());
        m_scenario->addLink(link, true);
        return;
    }
    // Only a live run shows what the simulator links; before its
    // initialisation and while a file plays, nothing is left behind.
    if (runMode != 3)
        return;
    SAbstractComponent *source = linkEnd(m_scenario, event->sourceId);
    S3DScene *scene = sourceScene(source);
    // Nothing could draw it; a listed link nobody sees would only be lost
    // by the next delete-link record's search.
    if (!scene)
        return;
    if (event->componentType == SComponentKind::CoverageLink) {
        if (!coverageAllowed(m_scenario->guiStates(), event->layer))
            return;
        const bool shown =
            endCoverage(m_scenario, source, linkEnd(m_scenario, event->destinationId));
        SLink3D *link = newRecordLink(m_scenario, event, true);
        m_scenario->addLink(link, true);
        scene->addLinkEventObject(link, shown);
        return;
    }
    SLink3D *link = newRecordLink(m_scenario, event, true);
    // Listed without the membership refresh: a run's link does not take
    // devices off the subnets the design hangs them on.
    m_scenario->addLink(link, true);
    const QString text = event->fieldCount == 8
        ? QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
              .arg(event->layer)
              .arg(event->sourceId)
              .arg(event->destinationId)
              .arg(int(event->componentType))
              .arg(event->text4, event->text5, event->text6)
              .arg(event->time())
        : QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
              .arg(event->layer)
              .arg(event->sourceId)
              .arg(event->destinationId)
              .arg(int(event->componentType))
              .arg(event->text4, event->text5)
              .arg(event->time());
    const SAnimationEvent fields(text, 0);
    const int layer = fields.field(0);
    const int type = fields.field(3);
    QColor colour(Qt::yellow);
    QList<SAnimationEffect> effects;
    m_scenario->findEffects(effects, 4, layer, 18);
    if (!effects.isEmpty())
        colour = effects.first().colour();
    m_scenario->addAnimationLink(link);
    scene->addColouredLinkEventObject(link, type, colour);
}

void SLinkEventHandler::processDeleteLink(SDeleteLinkEvent *event)
{
    if (!m_scenario || !event || !event->isValid())
        return;
    const QString text = QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(event->layer)
                             .arg(event->linkKindCode)
                             .arg(event->sourceId)
                             .arg(event->destinationId)
                             .arg(event->time());
    const bool idsFit = event->sourceId <= quint32(std::numeric_limits<int>::max())
        && event->destinationId <= quint32(std::numeric_limits<int>::max());
    if (idsFit) {
        m_scenario->removeAnimationLinks(int(event->sourceId), int(event->destinationId));
        // Only links a run made: a designed link between the same devices
        // must survive the run and its save. Code 0 also names the
        // point-to-point link a wired record became.
        const SComponentKind type = S3DVisualizerScenario::linkTypeFromCode(event->linkKindCode);
        const bool wired = type == SComponentKind::WiredLink;
        for (SLink3D *link : m_scenario->links()) {
            if (!link || !link->isEventLink() || link->runtimeKey() != event->layer
                || link->sourceId() != int(event->sourceId) || link->destinationId() != int(event->destinationId))
                continue;
            if (link->type() != type && !(wired && link->type() == SComponentKind::Link))
                continue;
            m_scenario->removeRunLink(link);
            break;
        }
    }
    m_scenario->removeLinkEventObjects(text);
    takeRecordTime(event);
}

void SSetEffectEventHandler::processSetEffect(SSetEffectEvent *event)
{
    if (m_scenario && event)
        m_scenario->addEffect(event->text);
}
