/*
 * Holds what a run leaves in the scenario (metrics, effects, drawn objects, snapshots) and clears
 * it when the scenario returns to design. The registries share one RunState, made on first use,
 * and methods that only count or clear leave it unmade. Simulation time, step limits and the run
 * clock live in the event processor; without one, setters do nothing and getters answer zero or an
 * empty text. Broadcasts walk the hierarchies and pass a call to each scene or split view that
 * exists. restoreDesignState ties these together: elements go back first, then the run's links and
 * drawings are removed.
 */
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "Visualizer/Scenario/SHierarchyViews.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/SAnimationSnapshot.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"

#include <QMultiMap>
#include <QSet>

// ---- run-time registries, run state and return to design ----

struct S3DVisualizerScenario::RunState
{
    // Both maps are keyed by metric id. The add methods keep the first entry for an id, so a later
    // change has to go through the map reference.
    QMap<int, SScenarioMetric> dynamicStatistics;
    QMap<int, SMetricRecord> metricValues;
    // How often the simulator reports subscribed metrics: a count and a unit
    // suffix, as the statistics dialogs last sent it.
    QString dynamicStatisticsInterval = QStringLiteral("100MS");
    // Kept in order of arrival, newest last; findEffects relies on that order.
    QList<SAnimationEffect> effects;
    // Guarded: an object may go with the element or scene it is drawn on
    // before the registry hears of it.
    QMultiMap<QString, QPointer<SVisualizationObject>> visualizationObjects;
    QList<SAnimationSnapshot> snapshots;
    SVector3 selection;

    // The registry owns its objects, so those still alive when the run state goes are detached and
    // deleted here.
    ~RunState()
    {
        for (const QPointer<SVisualizationObject> &object : std::as_const(visualizationObjects))
            if (object) {
                object->detach();
                delete object.data();
            }
    }
};

// Makes the state even for a const caller, hence the const_cast. A method that should not create
// it tests m_runState instead. The shared pointer keeps the deleter from make_shared, so the type
// can stay defined in this source file.
S3DVisualizerScenario::RunState &S3DVisualizerScenario::runState() const
{
    auto *self = const_cast<S3DVisualizerScenario *>(this);
    if (!self->m_runState)
        self->m_runState = std::make_shared<RunState>();
    return *self->m_runState;
}

namespace {

// The kind number a link type has in animation records.
int linkKindNumber(SComponentKind type)
{
    // Types without a number of their own share 0, so the number alone does not tell a wired link
    // from a point-to-point one.
    switch (type) {
    case SComponentKind::WirelessLink:
        return 1;
    case SComponentKind::RuntimeAtmLink:
        return 2;
    case SComponentKind::CoverageLink:
        return 3;
    default:
        return 0;
    }
}

// Writes runtime key, kind number, source, destination and a closing 0. A coverage link with key 2
// from device 5 to device 9 becomes "2 3 5 9 0". Scenes get this same text to show a drawing and
// to drop it, so both uses must keep the one format.
QString coverageText(const SLink3D *link)
{
    return QStringLiteral("%1 %2 %3 %4 0")
        .arg(link->runtimeKey())
        .arg(linkKindNumber(link->type()))
        .arg(link->sourceId())
        .arg(link->destinationId());
}

// Null when the hierarchy is gone, has no split view, or its view is of another class; the
// broadcasts then skip it.
SHierarchyViews *splitViewOf(const QPointer<SHierarchy> &hierarchy)
{
    return hierarchy ? dynamic_cast<SHierarchyViews *>(hierarchy->splitView()) : nullptr;
}

S3DScene *sceneOf(const QPointer<SHierarchy> &hierarchy)
{
    return hierarchy ? hierarchy->scene() : nullptr;
}

} // namespace

// Only takes the object off the register; the caller keeps the duty to delete it. The lookup goes
// by name, so the object must still have the name it was added under.
void S3DVisualizerScenario::removeVisualizationObject(SVisualizationObject *object)
{
    if (!object || !m_runState)
        return;
    auto &registry = m_runState->visualizationObjects;
    for (auto it = registry.find(object->name()); it != registry.end() && it.key() == object->name(); ++it) {
        // Several objects may share a name, so the pointer decides which entry goes.
        if (it.value().data() == object) {
            registry.erase(it);
            return;
        }
    }
}

// The typeCode is the SComponentKind value itself, not the kind number that linkKindNumber writes
// into the text.
void S3DVisualizerScenario::setSourceCoverage(int deviceId, int typeCode, bool shown)
{
    for (SLink3D *link : std::as_const(m_links))
        if (link && link->sourceId() == deviceId && int(link->type()) == typeCode)
            broadcastCoverageState(coverageText(link), shown);
}

void S3DVisualizerScenario::setDestinationCoverage(int deviceId, int typeCode, bool shown)
{
    for (SLink3D *link : std::as_const(m_links))
        if (link && link->destinationId() == deviceId && int(link->type()) == typeCode)
            broadcastCoverageState(coverageText(link), shown);
}

void S3DVisualizerScenario::broadcastCoverageState(const QString &text, bool shown)
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (S3DScene *scene = sceneOf(hierarchy))
            scene->updateEnvironment(0, text, shown);
}

// A link counts when its source is a member; a link that only ends at a member is left alone.
void S3DVisualizerScenario::setMembersCoverage(SSubnet3D *subnet, int typeCode, bool shown)
{
    if (!subnet)
        return;
    // One walk of the links for every member instead of one per member: a
    // subnet's members are many and the links more.
    const QList<int> members = subnet->members();
    // The set makes the member test cheap for each link, while the list keeps the order in which
    // members are broadcast below.
    const QSet<int> memberSet(members.begin(), members.end());
    QHash<int, QList<SLink3D *>> bySource;
    for (SLink3D *link : std::as_const(m_links))
        if (link && int(link->type()) == typeCode && memberSet.contains(link->sourceId()))
            bySource[link->sourceId()].append(link);
    if (bySource.isEmpty())
        return;
    for (int id : members)
        for (SLink3D *link : bySource.value(id))
            broadcastCoverageState(coverageText(link), shown);
}

// Simulation time and steps.

void S3DVisualizerScenario::setCurrentSimulationTime(qint64 ns)
{
    if (!m_eventProcessor)
        return;
    // Number and text are stored separately in the processor, so both are set to keep the two
    // getters in agreement.
    m_eventProcessor->setCurrentSimulationTime(quint64(ns));
    m_eventProcessor->setCurrentSimulationTimeString(QString::number(ns));
}

void S3DVisualizerScenario::setCurrentSimulationTimeString(const QString &text)
{
    if (!m_eventProcessor)
        return;
    // The text is kept as given even when it is no whole number: "12.5" stays as the text while
    // the number becomes 0.
    m_eventProcessor->setCurrentSimulationTimeString(text);
    bool ok = false;
    const qint64 ns = text.toLongLong(&ok);
    m_eventProcessor->setCurrentSimulationTime(ok ? quint64(ns) : 0);
}

QString S3DVisualizerScenario::currentSimulationTimeString() const
{
    return m_eventProcessor ? m_eventProcessor->currentSimulationTimeString() : QString();
}

qint64 S3DVisualizerScenario::currentSimulationTime() const
{
    return m_eventProcessor ? qint64(m_eventProcessor->currentSimulationTime()) : 0;
}

void S3DVisualizerScenario::setStepEventCount(int count)
{
    // The limit sits in the queue handler's drain state, and stepEventCount reads it from the same
    // place. Set before a processor exists, it is lost.
    if (m_eventProcessor)
        m_eventProcessor->eventQueueHandler()->drainState().stepTickCount = count;
}

int S3DVisualizerScenario::stepEventCount() const
{
    return m_eventProcessor ? m_eventProcessor->eventQueueHandler()->drainState().stepTickCount : 0;
}

void S3DVisualizerScenario::setStepEndTime(qint64 ns)
{
    if (m_eventProcessor)
        m_eventProcessor->eventQueueHandler()->drainState().stepEndTime = ns;
}

qint64 S3DVisualizerScenario::stepEndTime() const
{
    return m_eventProcessor ? m_eventProcessor->eventQueueHandler()->drainState().stepEndTime : 0;
}

void S3DVisualizerScenario::stopEventQueue()
{
    if (m_eventProcessor)
        m_eventProcessor->stopEventQueueHandler();
}

// Run timer.

void S3DVisualizerScenario::startRunTimer()
{
    // The clock belongs to the processor, so a new processor does not take over the time counted
    // by an earlier one.
    if (m_eventProcessor)
        m_eventProcessor->startRunClock();
}

void S3DVisualizerScenario::resetRunTimer()
{
    if (m_eventProcessor)
        m_eventProcessor->resetRunClock();
}

void S3DVisualizerScenario::pauseRunTimer()
{
    if (m_eventProcessor)
        m_eventProcessor->pauseRunClock();
}

void S3DVisualizerScenario::resumeRunTimer()
{
    if (m_eventProcessor)
        m_eventProcessor->resumeRunClock();
}

qint64 S3DVisualizerScenario::elapsedRunTime() const
{
    return m_eventProcessor ? m_eventProcessor->elapsedRunTime() : 0;
}

void S3DVisualizerScenario::setSelectionCoordinates(double x, double y, double z)
{
    runState().selection = SVector3(x, y, z);
}

SVector3 S3DVisualizerScenario::selectionCoordinates() const
{
    return runState().selection;
}

// Metrics and effects.

QMap<int, SScenarioMetric> &S3DVisualizerScenario::dynamicStatistics()
{
    // A live reference: what the caller changes here is the scenario's own register, flags
    // included.
    return runState().dynamicStatistics;
}

QString S3DVisualizerScenario::dynamicStatisticsInterval() const
{
    return runState().dynamicStatisticsInterval;
}

void S3DVisualizerScenario::setDynamicStatisticsInterval(const QString &interval)
{
    runState().dynamicStatisticsInterval = interval;
}

QMap<int, SMetricRecord> &S3DVisualizerScenario::metricValues()
{
    return runState().metricValues;
}

// The first record of a metric wins. A second one with the same id is dropped, not merged, so a
// new value must be written through metricValues().
void S3DVisualizerScenario::addMetricValue(const SMetricRecord &record)
{
    QMap<int, SMetricRecord> &map = runState().metricValues;
    if (!map.contains(record.metricId))
        map.insert(record.metricId, record);
}

void S3DVisualizerScenario::addMetricDefinition(const SScenarioMetric &metric)
{
    // A later definition, from any device, must not reset the flag the
    // system-wide dialog keeps here.
    QMap<int, SScenarioMetric> &map = runState().dynamicStatistics;
    if (!map.contains(metric.metricId))
        map.insert(metric.metricId, metric);
}

// The first five fields of the record make up the effect, and further fields are ignored.
void S3DVisualizerScenario::addEffect(const QString &recordText)
{
    const SAnimationEvent fields(recordText, 0);
    runState().effects.append(
        SAnimationEffect(fields.field(0), fields.field(1), fields.field(2), fields.field(3), fields.field(4)));
}

// Appends matches to out, newest first, without emptying it, so a caller that wants only these
// results passes an empty list.
void S3DVisualizerScenario::findEffects(QList<SAnimationEffect> &out, int first, int second,
                                                   int fourth) const
{
    const QList<SAnimationEffect> &effects = runState().effects;
    // Only the last five effects are searched, matching or not. With 8 effects the walk runs from
    // index 7 down to 3; with 3 effects the bound is held at 0 instead of -2.
    const qsizetype oldest = qMax<qsizetype>(0, effects.size() - 5);
    for (qsizetype i = effects.size() - 1; i >= oldest; --i) {
        const SAnimationEffect &effect = effects.at(i);
        if (effect.values[0] == first && effect.values[1] == second && effect.values[3] == fourth)
            out.append(effect);
    }
}

qsizetype S3DVisualizerScenario::animationEffectCount() const
{
    // Tests the pointer instead of calling runState(), so that asking for the count creates
    // nothing.
    return m_runState ? m_runState->effects.size() : 0;
}

// Typed records and batch runs.

void S3DVisualizerScenario::injectTestRecord(const QString &text)
{
    if (!m_eventProcessor)
        return;
    // The typed word is dropped in whatever case it was typed, so that
    // "Test 2 1 0" animates "2 1 0" just as "test 2 1 0" does.
    QString record = text.trimmed();
    // The first word is measured up to any white space, so the comparison covers the whole word:
    // "testing 1" is left as it is, and "test" alone leaves an empty record, which is dropped.
    qsizetype end = 0;
    while (end < record.size() && !record.at(end).isSpace())
        ++end;
    if (QStringView(record).left(end).compare(QLatin1String("test"), Qt::CaseInsensitive) == 0)
        record = record.mid(end).trimmed();
    SEventGenerator *generator = m_eventProcessor->eventGenerator();
    SEventQueueHandler *queue = m_eventProcessor->eventQueueHandler();
    if (!generator || !queue || record.isEmpty())
        return;
    // Creation may yield no event, and then nothing is queued. An event that is made enters the
    // same queue handler that the step limits belong to.
    if (SEvent *event = generator->createEvent(record, true))
        queue->slotAddToEventQueue(event);
}

void S3DVisualizerScenario::startBatchRun(const QString &option)
{
    // Set for every option; the steps after the test are for non-interactive runs alone.
    guiStates()->setBatchRunning(true);
    // The blanks at both ends are part of the compared text, so "-noninteractive" without them
    // does not match.
    if (option.compare(QLatin1String(" -noninteractive "), Qt::CaseInsensitive) != 0)
        return;
    if (m_eventProcessor) {
        // The run mode is set before the playing mode is switched on for the same processor. The
        // live trace below is turned off even when there is no processor.
        m_eventProcessor->setRunMode(1);
        SAnimationTBEventHandler::instance()->playNonStepModeOn(m_eventProcessor.get());
    }
    guiStates()->setLiveTraceEnabled(false);
}

void S3DVisualizerScenario::beginBatchRun(const QString &runMode)
{
    // The interaction mode comes before the start, so that whatever startBatchRun sets off already
    // finds it. openRecordFile reads the same mode to choose how a run is recorded.
    if (runMode == QLatin1String(" -noninteractive "))
        guiStates()->setInteractionMode(1);
    startBatchRun(runMode);
}

// Broadcasts.

void S3DVisualizerScenario::setAutoRefreshAll(bool on)
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (SHierarchyViews *split = splitViewOf(hierarchy))
            split->setAutoRefresh(on);
}

void S3DVisualizerScenario::updateAllViews()
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (SHierarchyViews *split = splitViewOf(hierarchy))
            split->updateViews();
}

void S3DVisualizerScenario::setViewRefreshTime(int interval)
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (SHierarchyViews *split = splitViewOf(hierarchy))
            split->slotSetViewRefreshTime(interval);
}

void S3DVisualizerScenario::removeTransientObjects()
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (SHierarchyViews *split = splitViewOf(hierarchy))
            split->removeMainViewTransientObjects();
}

void S3DVisualizerScenario::createQueueObjects()
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (S3DScene *scene = sceneOf(hierarchy))
            scene->createQueueObjects();
}

void S3DVisualizerScenario::removeTaggedObjects()
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (S3DScene *scene = sceneOf(hierarchy))
            scene->removeObjectsByTag(3);
}

void S3DVisualizerScenario::clearNodeAnimationItems()
{
    // Devices keep no animation items of their own yet: what a run draws
    // at a device lives in the scenes, tagged.
    removeTaggedObjects();
}

void S3DVisualizerScenario::broadcastCoverageCommand(int mode, const QString &text)
{
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (S3DScene *scene = sceneOf(hierarchy))
            scene->applyCoverageCommand(mode, text);
}

void S3DVisualizerScenario::clearSubnetCoverage()
{
    // A copy, so that the walk holds even if a subnet's reaction changes the scenario's list.
    const QList<SSubnet3D *> subnets = m_subnets;
    for (SSubnet3D *subnet : subnets)
        if (subnet)
            subnet->setSubnetCoverage(0);
}

void S3DVisualizerScenario::clearHeadsUpDisplay()
{
    // The legend is the run's: the records of each live run fill it anew.
    S3DScene *scene = m_hierarchies.isEmpty() ? nullptr : sceneOf(m_hierarchies.first());
    // Only the first hierarchy's scene is asked for the legend. The display object stays and loses
    // just its components, ready for the next run.
    if (SHUDisplayObject *display = scene ? scene->headsUpDisplay() : nullptr)
        display->clearComponents();
}

// Registries.

void S3DVisualizerScenario::removeCoverageLinks(int layer)
{
    // Layer 8 stands for every layer: 2 takes the coverage links with runtime key 2, and 8 takes
    // them all. The set keeps a link from being collected, and so removed, twice.
    QList<SLink3D *> doomed;
    QSet<SLink3D *> doomedSet;
    for (SLink3D *link : std::as_const(m_links))
        if (link && link->type() == SComponentKind::CoverageLink && (layer == 8 || link->runtimeKey() == layer)
            && !doomedSet.contains(link)) {
            doomed.append(link);
            doomedSet.insert(link);
        }
    if (doomed.isEmpty())
        return;
    // The texts are written while the links still exist, since each is read from its link.
    QStringList commands;
    commands.reserve(doomed.size());
    for (SLink3D *link : std::as_const(doomed))
        commands.append(coverageText(link));
    // Every scene drops all the drawings in one pass; one pass per link
    // would walk a scene's objects once for each link.
    for (const QPointer<SHierarchy> &hierarchy : std::as_const(m_hierarchies))
        if (S3DScene *scene = sceneOf(hierarchy))
            scene->applyCoverageCommands(0, commands);
    // The run list lets go of the links before removeLink handles them, as in removeRunLink, so it
    // holds no pointer to a removed link.
    m_runLinks.removeIf([&doomedSet](SLink3D *link) { return doomedSet.contains(link); });
    // From the back: the list search of each removal then meets its link
    // first, as coverage links come after the designed ones.
    for (qsizetype i = doomed.size() - 1; i >= 0; --i)
        removeLink(doomed.at(i));
}

// Files the object under its present name and hands it to the registry, which deletes it later.
// Adding under a used name keeps both objects.
void S3DVisualizerScenario::addVisualizationObject(SVisualizationObject *object)
{
    if (object)
        runState().visualizationObjects.insert(object->name(), object);
}

// Deletes the objects named id and those named id + "|" and more. For "5" that takes "5" and "5|a"
// but leaves "51".
void S3DVisualizerScenario::deleteVisualizationObjects(const QString &id)
{
    if (!m_runState)
        return;
    auto &registry = m_runState->visualizationObjects;
    // Entries leave the registry before any object is deleted, so a deletion that reaches the
    // registry again cannot upset the walk. The guards cover an object that goes along with an
    // earlier one.
    QList<QPointer<SVisualizationObject>> doomed;
    // The ids that begin with id + "|" form one unbroken run of the order,
    // so a group costs its own size, not the register's.
    const QString prefix = id + QLatin1Char('|');
    for (auto it = registry.find(id); it != registry.end() && it.key() == id;) {
        doomed.append(it.value());
        it = registry.erase(it);
    }
    // A second search is needed because other names can sort between the two groups: "5" comes
    // first, then "51", then "5|a", as "1" sorts before "|".
    for (auto it = registry.lowerBound(prefix); it != registry.end() && it.key().startsWith(prefix);) {
        doomed.append(it.value());
        it = registry.erase(it);
    }
    for (const QPointer<SVisualizationObject> &object : std::as_const(doomed))
        if (object) {
            object->detach();
            delete object.data();
        }
}

int S3DVisualizerScenario::visualizationObjectCount() const
{
    // Counts entries, including those whose object has already gone but was not taken off the
    // register.
    return m_runState ? int(m_runState->visualizationObjects.size()) : 0;
}

void S3DVisualizerScenario::resetVisualization()
{
    // Dialogs are closed before the run state is tested, as they can be open without one. Metrics,
    // effects and snapshots are left in place.
    const QList<SNode3D *> devices = m_nodes;
    for (SNode3D *device : devices)
        if (device)
            device->deleteDetailsDialog();
    if (!m_runState)
        return;
    QMultiMap<QString, QPointer<SVisualizationObject>> registry;
    // Swapped out first, so that the registry is already empty while the objects are being
    // deleted.
    registry.swap(m_runState->visualizationObjects);
    for (const QPointer<SVisualizationObject> &object : std::as_const(registry))
        if (object) {
            object->detach();
            delete object.data();
        }
}

QList<SAnimationSnapshot> &S3DVisualizerScenario::animationSnapshots()
{
    return runState().snapshots;
}

void S3DVisualizerScenario::clearSnapshots()
{
    if (m_runState)
        m_runState->snapshots.clear();
}

// Position -1 means the newest snapshot: with three taken it becomes 2. With none it stays -1 and
// the range test returns.
void S3DVisualizerScenario::restoreSnapshot(int position)
{
    if (!m_runState)
        return;
    const QList<SAnimationSnapshot> &snapshots = m_runState->snapshots;
    if (position == -1)
        position = int(snapshots.size()) - 1;
    if (position < 0 || position >= snapshots.size())
        return;
    // Copied, so that the values stay valid if the snapshot list changes during the restore.
    const SAnimationSnapshot snapshot = snapshots.at(position);
    // Each device's queue values follow those of the devices before it,
    // as many as it had queues when the snapshot was taken.
    qsizetype start = 0;
    // Devices are matched to the snapshot by their place in this list, not by id, so the order
    // must be the one the snapshot was taken in. Devices beyond the recorded positions stay where
    // they are.
    const QList<SNode3D *> devices = m_nodes;
    for (qsizetype e = 0; e < devices.size(); ++e) {
        SNode3D *device = devices.at(e);
        if (!device)
            continue;
        if (e < snapshot.positions.size()) {
            const SVector3 &p = snapshot.positions.at(e);
            // The plain point's setter: a restore is no move by hand, so the
            // placement setting stays.
            device->SAbstractPoint::setDisplayPosition(p.x, p.y, p.z);
        }
        if (e >= snapshot.queueCounts.size())
            continue;
        const int count = qMax(0, snapshot.queueCounts.at(e));
        const QList<SQueue *> &queues = device->queues();
        // With recorded counts 2 and 1, the first device takes values 0 and 1 and the second takes
        // value 2. Queues added since the snapshot keep their occupancy.
        for (qsizetype q = 0; q < queues.size() && q < count; ++q) {
            if (start + q >= snapshot.queueValues.size())
                break;
            if (SQueue *queue = queues.at(q))
                queue->setOccupancy(snapshot.queueValues.at(start + q));
        }
        // Moves on by the recorded count, not by the queues the device has now; otherwise a device
        // that lost a queue would shift the values of those after it.
        start += count;
    }
    // The text setter brings the processor's text and number back together.
    setCurrentSimulationTimeString(QString::number(snapshot.simulationTime));
}

void S3DVisualizerScenario::clearRunStateOfNodes()
{
    for (SNode3D *device : std::as_const(m_nodes)) {
        if (!device)
            continue;
        device->clearPacketCounters();
        for (SQueue *queue : device->queues()) {
            if (!queue)
                continue;
            // The three counters are cleared along with the occupancy, so no total from the last
            // run carries into the next.
            queue->setPacketsAdded(0);
            queue->setPacketsRemoved(0);
            queue->setPacketsDropped(0);
            queue->setOccupancy(0.0);
        }
    }
}

void S3DVisualizerScenario::restoreDesignState()
{
    guiStates()->setAnimationState(1);

    QList<SAbstractComponent *> elements;
    positionedElements(elements);
    // Guarded, because restoring one device may remove another element of the list.
    QList<QPointer<SAbstractComponent>> guarded(elements.begin(), elements.end());
    for (const QPointer<SAbstractComponent> &element : std::as_const(guarded))
        if (auto *device = qobject_cast<SNode3D *>(element.data()))
            device->restoreDesignState();
    // Every element goes back to its scenario position, (0, 0, 0) too: the
    // run moved only display positions.
    for (const QPointer<SAbstractComponent> &element : std::as_const(guarded)) {
        // The pattern test comes first, so a weather pattern is redrawn from its own first point
        // and is not placed as a plain point.
        if (auto *pattern = qobject_cast<SWeather3D *>(element.data())) {
            pattern->updateFirstPoint();
        } else if (auto *point = qobject_cast<SAbstractPoint *>(element.data())) {
            const SVector3 p = point->absolutePosition();
            point->setPosition(p.x, p.y, p.z);
        }
    }

    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->guiUpdateRequested(this);

    updateAllViews();
    removeTransientObjects();
    removeTransientLinks();
    // The 8 takes the coverage links of every layer.
    removeCoverageLinks(8);
    resetVisualization();
    // Placed after the restoring steps, so that a modified mark they leave does not make the
    // scenario look edited.
    setModified(false);
    setAutoRefreshAll(true);
    loadPreferences();
}
