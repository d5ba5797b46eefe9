#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SMulticast.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace {
bool isBatchMode()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host && host->isBatchMode();
}

bool isCutInProgress()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host && host->isCutInProgress();
}

// Inserts into an ascending list after any equal ids.
void insertAscending(QList<int> &list, int id)
{
    list.insert(std::upper_bound(list.begin(), list.end(), id) - list.begin(), id);
}

// Error logs already emptied in this run, by absolute path: each batch run
// starts a fresh log once and every scenario of the run appends to it.
QSet<QString> &emptiedErrorLogs()
{
    static QSet<QString> paths;
    return paths;
}
} // namespace

quint64 S3DVisualizerScenario::s_registrySerials = 0;

S3DVisualizerScenario::S3DVisualizerScenario(QObject *parent)
    : QObject(parent)
    , m_registrySerial(++s_registrySerials)
{
    m_guiStates = std::make_unique<SGuiStates>();
    m_guiControls = std::make_unique<SGuiControls>();
    m_eventProcessor = std::make_unique<SEventProcessor>(nullptr, this);

    auto *defaultGroup = new SGroupData;
    defaultGroup->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
    defaultGroup->setName(QStringLiteral("default"));
    defaultGroup->setGroupIndex(0);
    defaultGroup->setGroupNumber(0);
    m_groups.append(defaultGroup);

    m_addressManager = std::make_unique<SSubnetAddressManager>(this);

    auto *root = new SHierarchy(-1, this);
    m_hierarchies.append(root);
    m_hierarchyIds.insert(root->id());
    m_currentHierarchy = root;
    if (m_configGlobal && !m_configGlobal->hierarchy())
        m_configGlobal->setHierarchy(root);

    m_federationHandle = 0;
    m_interactive = true;
    m_incompleteSave = false;

    if (isBatchMode())
        openBatchErrorLog();
    loadPreferences();
}

void S3DVisualizerScenario::openBatchErrorLog()
{
    const QString path = QFileInfo(m_errorLogName).absoluteFilePath();
    if (!emptiedErrorLogs().contains(path)) {
        emptiedErrorLogs().insert(path);
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
    m_errorLogFile.setFileName(path);
    if (!m_errorLogFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        SVisualizerHost::log(QStringLiteral("Could not open ErrorLog.txt file for writing."));
        return;
    }
    m_errorLogStream.setDevice(&m_errorLogFile);
}

S3DVisualizerScenario::~S3DVisualizerScenario()
{
    m_beingDestroyed = true;
    // Before anything goes: the decoder may still be writing a run's lines.
    closeRecordFile();
    closeRecordedFile();
    if (m_batchExperiments) {
        qDeleteAll(*m_batchExperiments);
        delete m_batchExperiments;
        m_batchExperiments = nullptr;
    }
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->scenarioRemovalRequested(this);
    markClosing();
    // Everything listed here goes below. Taking each element out of these
    // tables one by one only hops around tables far larger than the cache
    // for nothing, and released ids are of no use to a scenario that ends,
    // so they are dropped whole; the removals below skip them while closing.
    m_typeRegistry.clear();
    m_registryHoles.clear();
    m_componentIndexPending.clear();
    m_componentIndex.clear();
    m_componentKeys.clear();
    // Elements still carrying the serial are all deleted below.
    m_maybeUnlinked.clear();
    m_deviceRecords.clear();
    m_releasedDeviceIds.clear();
    m_releasedGsmCellIds.clear();
    m_releasedAsIds.clear();

    // Nested hierarchies first, the root last; each takes its elements with it.
    while (!m_hierarchies.isEmpty()) {
        QPointer<SHierarchy> h = m_hierarchies.takeLast();
        delete h.data();
    }
    // Whatever no hierarchy held.
    while (!m_links.isEmpty())
        removeLink(m_links.last());
    while (!m_nodes.isEmpty())
        removeNode(m_nodes.last());
    while (!m_switches.isEmpty())
        removeSwitch(m_switches.last());
    while (!m_subnets.isEmpty())
        removeSubnet(m_subnets.last());
    while (!m_annotations.isEmpty()) {
        QPointer<SAnnotation> a = m_annotations.takeLast();
        delete a.data();
    }
    while (!m_weatherPatterns.isEmpty()) {
        QPointer<SWeather3D> w = m_weatherPatterns.takeLast();
        delete w.data();
    }
    while (!m_applicationLinks.isEmpty()) {
        QPointer<SAbstractLink> a = m_applicationLinks.takeLast();
        delete a.data();
    }
    for (const QPointer<SGroupData> &group : std::as_const(m_groups))
        delete group.data();
    m_groups.clear();
    m_addressManager.reset();
    delete m_configGlobal;
    m_configGlobal = nullptr;
    closeErrorLog();
}

void S3DVisualizerScenario::slotDeleteScenario()
{
    delete this;
}

void S3DVisualizerScenario::markClosing()
{
    m_closing = true;
    if (m_addressManager)
        m_addressManager->setClosing(true);
}

// ---- registration --------------------------------------------------------

void S3DVisualizerScenario::addNode(SNode3D *device)
{
    if (!device)
        return;
    if (device->id() <= 0) {
        SVisualizerHost::log(
            QStringLiteral("Incorrect NodeId %1, The Node Id should be greater than 0.\n").arg(device->id()));
        return;
    }
    m_addressManager->pointToPointSubnet();
    m_nodes.append(device);
    m_nodeIndex.insert(device->id(), device);
    DeviceRecord &record = m_deviceRecords.obtain(device->id());
    ++record.listed;
    if (device->type() != SComponentKind::AtmDevice && device->type() != SComponentKind::Satellite)
        ++record.plain;
    registerComponent(device);
    // Only after registering: a squeeze on this append drops whatever is
    // not registered.
    noteUnlinkedCandidate(device);
    if (device->joinsDefaultGroup() && !m_groups.isEmpty() && m_groups.first()) {
        m_groups.first()->addMember(device->id());
        device->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
    }
    ++m_topologyVersion;
    noteTopologyChangeAt(device, nullptr);
    if (m_renameTrackedVersion == m_topologyVersion)
        m_memberPending.append(device->id());
    m_addressManager->assignPointAddress(device);
    if (SHierarchy *root = rootHierarchy(); root && root->scene()) {
        m_addressManager->attachToPointToPointSubnet(device);
        // Only the new device and its placeholder link changed: a refresh
        // of everything per placed device made placing quadratic.
        refreshMembershipsAfterLinkChange();
    }
    indexComponent(QString::number(device->id()), device);
}

void S3DVisualizerScenario::addSwitch(SSwitch3D *sw)
{
    if (!sw)
        return;
    if (sw->id() <= 0) {
        SVisualizerHost::log(
            QStringLiteral("Incorrect NodeId %1, The Node Id should be greater than 0.\n").arg(sw->id()));
        return;
    }
    m_addressManager->pointToPointSubnet();
    m_switches.append(sw);
    ++m_deviceRecords.obtain(sw->id()).listed;
    registerComponent(sw);
    ++m_topologyVersion;
    noteTopologyChangeAt(sw, nullptr);
    m_addressManager->assignPointAddress(sw);
    if (SHierarchy *root = rootHierarchy(); root && root->scene())
        refreshMemberships();
    indexComponent(QString::number(sw->id()), sw);
}

void S3DVisualizerScenario::addLink(SLink3D *link, bool noRefresh)
{
    if (!link)
        return;
    m_links.append(link);
    registerComponent(link);
    ++m_topologyVersion;
    noteTopologyChangeAt(link->source(), link->destination());
    // A link is listed by one scenario at a time.
    Q_ASSERT(link->m_listingSerial == m_registrySerial || link->m_listingUses == 0);
    if (link->m_listingSerial != m_registrySerial) {
        link->m_listingSerial = m_registrySerial;
        link->m_listingUses = 0;
    }
    if (++link->m_listingUses == 1)
        indexLinkMembership(link);
    if (!noRefresh)
        refreshMembershipsAfterLinkChange();
}

void S3DVisualizerScenario::addSubnet(SSubnet3D *subnet)
{
    if (!subnet)
        return;
    m_subnets.append(subnet);
    ++m_subnetOrderNumbers[subnet->networkOrderNumber()];
    registerComponent(subnet);
    ++m_topologyVersion;
    subnet->updateMembers();
}

void S3DVisualizerScenario::addAnnotation(SAnnotation *annotation)
{
    if (!annotation)
        return;
    m_annotations.append(annotation);
    registerComponent(annotation);
}

void S3DVisualizerScenario::addApplicationLink(SAbstractLink *application)
{
    if (!application)
        return;
    m_applicationLinks.append(application);
    registerComponent(application);
}

void S3DVisualizerScenario::addHierarchy(SHierarchy *hierarchy)
{
    if (!hierarchy)
        return;
    // The ids of listed hierarchies spare a load of thousands of them a walk
    // of the list per hierarchy. The set may still hold the id of one gone
    // since, so a hit is confirmed on the list itself.
    if (m_hierarchyIds.contains(hierarchy->id())) {
        for (const QPointer<SHierarchy> &h : std::as_const(m_hierarchies))
            if (h && h->id() == hierarchy->id())
                return;
    }
    m_hierarchies.append(hierarchy);
    m_hierarchyIds.insert(hierarchy->id());
    registerComponent(hierarchy);
}

bool S3DVisualizerScenario::isRegistered(const SAbstractComponent *component) const
{
    return component->m_registrySerial == m_registrySerial;
}

void S3DVisualizerScenario::registerComponent(SAbstractComponent *component)
{
    if (!component || m_beingDestroyed || isRegistered(component))
        return;
    QList<SAbstractComponent *> &list = m_typeRegistry[int(component->type())];
    list.append(component);
    component->m_registrySerial = m_registrySerial;
    component->m_registryType = int(component->type());
    component->m_registryPosition = list.size() - 1;
}

void S3DVisualizerScenario::unregisterComponent(SAbstractComponent *component)
{
    if (!component || m_beingDestroyed)
        return;
    if (!isRegistered(component))
        return;
    const int type = component->m_registryType;
    const qsizetype position = component->m_registryPosition;
    component->m_registrySerial = 0;
    component->m_registryPosition = -1;
    auto it = m_typeRegistry.find(type);
    if (it == m_typeRegistry.end() || position < 0 || position >= it->size() || it->at(position) != component)
        return;
    (*it)[position] = nullptr;
    const qsizetype holes = ++m_registryHoles[type];
    if (holes > 16 && holes * 2 > it->size())
        compactRegistry(type);
}

void S3DVisualizerScenario::compactRegistry(int type) const
{
    auto it = m_typeRegistry.find(type);
    m_registryHoles.remove(type);
    if (it == m_typeRegistry.end())
        return;
    // Only this scenario's own entries stay: an element since registered
    // with another scenario carries that one's place.
    qsizetype kept = 0;
    for (SAbstractComponent *component : std::as_const(*it))
        if (component && isRegistered(component)) {
            (*it)[kept] = component;
            component->m_registryPosition = kept++;
        }
    it->resize(kept);
}

// ---- queries -------------------------------------------------------------

QList<SGroupData *> S3DVisualizerScenario::groups() const
{
    QList<SGroupData *> list;
    for (const QPointer<SGroupData> &g : m_groups)
        list.append(g.data());
    return list;
}

SGroupData *S3DVisualizerScenario::groupAt(int position) const
{
    return m_groups.at(position).data();
}

const QList<SAbstractComponent *> &S3DVisualizerScenario::componentsOfType(SComponentKind kind) const
{
    if (kind == SComponentKind::Interface)
        ensureInterfaceRegistry();
    const int type = int(kind);
    if (m_registryHoles.value(type) > 0)
        compactRegistry(type);
    static const QList<SAbstractComponent *> none;
    const auto it = m_typeRegistry.constFind(type);
    return it == m_typeRegistry.constEnd() ? none : *it;
}

void S3DVisualizerScenario::componentsInHierarchy(SHierarchy *hierarchy, QList<SAbstractComponent *> &out) const
{
    for (SNode3D *node : m_nodes)
        if (node->hierarchy() == hierarchy)
            out.append(node);
    for (SSwitch3D *sw : m_switches)
        if (sw->hierarchy() == hierarchy)
            out.append(sw);
    for (const QPointer<SAnnotation> &a : m_annotations)
        if (a && a->hierarchy() == hierarchy)
            out.append(a.data());
    auto endIn = [hierarchy](SAbstractComponent *end) { return end && end->hierarchy() == hierarchy; };
    for (SLink3D *link : m_links)
        if (link->hierarchy() == hierarchy || endIn(link->source()) || endIn(link->destination()))
            out.append(link);
    for (const QPointer<SAbstractLink> &a : m_applicationLinks)
        if (a && (a->hierarchy() == hierarchy || endIn(a->source()) || endIn(a->destination())))
            out.append(a.data());
    SHierarchy *root = rootHierarchy();
    for (const QPointer<SHierarchy> &h : m_hierarchies)
        if (h && h.data() != root && h.data() != hierarchy && h->hierarchy() == hierarchy)
            out.append(h.data());
    for (SSubnet3D *subnet : m_subnets)
        if (subnet->hierarchy() == hierarchy)
            out.append(subnet);
}

void S3DVisualizerScenario::positionedElements(QList<SAbstractComponent *> &out) const
{
    SHierarchy *root = rootHierarchy();
    for (const QPointer<SHierarchy> &h : m_hierarchies)
        if (h && h.data() != root)
            out.append(h.data());
    for (SNode3D *node : m_nodes) {
        out.append(node);
        for (const QPointer<SWayPoint> &w : node->waypoints())
            if (w)
                out.append(w.data());
    }
    for (const QPointer<SAnnotation> &a : m_annotations)
        if (a)
            out.append(a.data());
    for (SSwitch3D *sw : m_switches)
        out.append(sw);
    SSubnet3D *hidden = m_addressManager ? m_addressManager->existingPointToPointSubnet() : nullptr;
    for (SSubnet3D *subnet : m_subnets)
        if (subnet != hidden)
            out.append(subnet);
}

QList<SAbstractComponent *> S3DVisualizerScenario::indexedComponents() const
{
    settleComponentIndex();
    QList<SAbstractComponent *> list;
    for (const QPointer<SAbstractComponent> &c : m_componentIndex)
        list.append(c.data());
    return list;
}

void S3DVisualizerScenario::removeFromComponentIndex(SAbstractComponent *component)
{
    // Closing drops the whole index at once.
    if (m_beingDestroyed)
        return;
    settleComponentIndex();
    if (!component) {
        // Entries whose element is gone read as null.
        for (auto it = m_componentIndex.begin(); it != m_componentIndex.end();)
            it = it.value() ? std::next(it) : m_componentIndex.erase(it);
        return;
    }
    const ComponentKeys keys = m_componentKeys.take(component);
    auto drop = [this, component](const QString &key) {
        const auto it = m_componentIndex.find(key);
        if (it != m_componentIndex.end() && it.value() == component)
            m_componentIndex.erase(it);
    };
    if (keys.hasFirst)
        drop(keys.first);
    for (const QString &key : keys.more)
        drop(key);
}

void S3DVisualizerScenario::indexComponent(const QString &key, SAbstractComponent *component)
{
    m_componentIndexPending.append({key, component});
}

void S3DVisualizerScenario::settleComponentIndex() const
{
    if (m_componentIndexPending.isEmpty())
        return;
    QList<std::pair<QString, QPointer<SAbstractComponent>>> pending;
    pending.swap(m_componentIndexPending);
    // In key order each entry goes in next to the one before, instead of
    // a search from the root per entry; stable, so that of several entries
    // for one key the last still wins.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    auto hint = m_componentIndex.cend();
    for (const auto &[key, guarded] : std::as_const(pending)) {
        // An element gone meanwhile reads as null, as it would had it been
        // entered at once; its keys are of no use any more.
        hint = std::next(m_componentIndex.insert(hint, key, guarded));
        SAbstractComponent *component = guarded.data();
        if (!component)
            continue;
        ComponentKeys &keys = m_componentKeys[component];
        if (!keys.hasFirst) {
            keys.first = key;
            keys.hasFirst = true;
        } else if (!keys.contains(key)) {
            keys.more.append(key);
        }
    }
}

void S3DVisualizerScenario::ensureInterfaceRegistry() const
{
    // The registry is only read through here and the interface address
    // look-up, so a refresh per link change need not rebuild it each time.
    if (m_interfaceRegistryStale)
        const_cast<S3DVisualizerScenario *>(this)->rebuildInterfaceRegistry();
}

void S3DVisualizerScenario::rebuildInterfaceRegistry()
{
    // Whoever lists the interfaces reads their addresses next.
    if (m_addressManager && m_addressManager->poolNetwork()->isHoldingBackAddresses())
        m_addressManager->poolNetwork()->settleMemberAddresses();
    m_interfaceRegistryStale = false;
    QList<SAbstractComponent *> &registry = m_typeRegistry[int(SComponentKind::Interface)];
    for (SAbstractComponent *old : std::as_const(registry))
        if (old) {
            old->m_registrySerial = 0;
            old->m_registryPosition = -1;
        }
    registry.clear();
    m_registryHoles.remove(int(SComponentKind::Interface));
    QList<SInterface *> interfaces;
    for (SNode3D *node : std::as_const(m_nodes))
        node->collectInterfaces(interfaces);
    for (SSwitch3D *sw : std::as_const(m_switches))
        sw->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces))
        if (!isRegistered(interface)) {
            registry.append(interface);
            interface->m_registrySerial = m_registrySerial;
            interface->m_registryType = int(SComponentKind::Interface);
            interface->m_registryPosition = registry.size() - 1;
            interface->setListedBy(this);
        }
}

void S3DVisualizerScenario::noteTopologyChangeAt(SAbstractComponent *first, SAbstractComponent *second)
{
    // Called right after the version step of a change that can alter the
    // interface names of these two elements only.
    if (m_renameTrackedVersion + 1 != m_topologyVersion)
        return;
    // Many changes without a refresh (a file being read) are cheaper to
    // follow by renaming everything once; the tracked version then stays
    // behind until the next full refresh.
    if (m_renamePending.size() > 256 || m_memberPending.size() > 1024) {
        m_renamePending.clear();
        m_memberPending.clear();
        m_renameTrackedVersion = m_topologyVersion - 2;
        return;
    }
    m_renameTrackedVersion = m_topologyVersion;
    for (SAbstractComponent *end : {first, second})
        if (end && end->type() >= SComponentKind::Device && end->type() <= SComponentKind::Satellite)
            m_renamePending.append(end);
}

void S3DVisualizerScenario::takeListedLink(SLink3D *link)
{
    // Closing a scenario takes its links from the back, while joining
    // two pool devices drops their oldest placeholder links near the
    // front: a link listed once is looked for from both ends at once, so
    // either stays linear. Which copy of a link listed twice goes matters
    // for the order, so then the first one goes, as before.
    if (linkUses(link) <= 0)
        return;
    qsizetype at = -1;
    if (link->m_listingUses == 1) {
        const SLink3D *const *data = m_links.constData();
        for (qsizetype front = 0, back = m_links.size() - 1; front <= back; ++front, --back) {
            if (data[back] == link) {
                at = back;
                break;
            }
            if (data[front] == link) {
                at = front;
                break;
            }
        }
    } else {
        at = m_links.indexOf(link);
    }
    if (at >= 0)
        m_links.removeAt(at);
    if (--link->m_listingUses <= 0) {
        unindexLinkMembership(link);
        link->m_listingSerial = 0;
        link->m_listingUses = 0;
    }
}

int S3DVisualizerScenario::DeviceRecord::endsTowards(int orderNumber) const
{
    if (!manyKeys.isEmpty())
        return manyKeys.value(orderNumber);
    for (int i = 0; i < fewCount; ++i)
        if (fewKeys[i].first == orderNumber)
            return fewKeys[i].second;
    return 0;
}

void S3DVisualizerScenario::DeviceRecord::countTowards(int orderNumber, int delta)
{
    if (!manyKeys.isEmpty()) {
        AddToCount(manyKeys, orderNumber, delta);
        return;
    }
    for (int i = 0; i < fewCount; ++i) {
        if (fewKeys[i].first != orderNumber)
            continue;
        fewKeys[i].second += delta;
        if (fewKeys[i].second <= 0) {
            for (int j = i + 1; j < fewCount; ++j)
                fewKeys[j - 1] = fewKeys[j];
            --fewCount;
        }
        return;
    }
    if (delta <= 0)
        return;
    if (fewCount < int(std::size(fewKeys))) {
        fewKeys[fewCount++] = {orderNumber, delta};
        return;
    }
    for (int i = 0; i < fewCount; ++i)
        manyKeys.insert(fewKeys[i].first, fewKeys[i].second);
    fewCount = 0;
    manyKeys.insert(orderNumber, delta);
}

S3DVisualizerScenario::DeviceRecord &S3DVisualizerScenario::DeviceRecordTable::obtain(int id)
{
    if (!isDense(id))
        return m_sparse[id];
    const size_t page = size_t(id) >> kPageBits;
    if (page >= m_pages.size())
        m_pages.resize(page + 1);
    if (!m_pages[page])
        m_pages[page] = std::make_unique<DeviceRecord[]>(size_t(1) << kPageBits);
    return m_pages[page][id & ((1 << kPageBits) - 1)];
}

void S3DVisualizerScenario::DeviceRecordTable::squeeze(int id, DeviceRecord &record)
{
    if (!record.isEmpty())
        return;
    // An empty record in place is an absent one; it gives back what its
    // lists held.
    if (isDense(id))
        record = DeviceRecord();
    else
        m_sparse.remove(id);
}

int S3DVisualizerScenario::linkUses(const SLink3D *link) const
{
    return link->m_listingSerial == m_registrySerial ? link->m_listingUses : 0;
}

void S3DVisualizerScenario::touchHub(int key)
{
    m_hubVersions[key] = ++m_hubVersionCounter;
}

void S3DVisualizerScenario::indexLinkMembership(SLink3D *link)
{
    // The same rules as the member walk: a hub end (subnet or satellite)
    // takes the other end as member, the source end first; a device end
    // counts as linked to whatever is across.
    LinkMembership entry;
    SAbstractComponent *source = link->source();
    SAbstractComponent *destination = link->destination();
    auto isHub = [](const SAbstractComponent *c) {
        return c->type() == SComponentKind::WiredSubnet || c->type() == SComponentKind::WirelessSubnet
            || c->type() == SComponentKind::Satellite;
    };
    if (source && destination) {
        if (isHub(source)) {
            entry.hub = true;
            entry.hubKey = source->networkOrderNumber();
            entry.hubMember = destination->id();
        } else if (isHub(destination)) {
            entry.hub = true;
            entry.hubKey = destination->networkOrderNumber();
            entry.hubMember = source->id();
        }
        if (destination->type() == SComponentKind::Device) {
            entry.deviceId[entry.deviceEnds] = destination->id();
            entry.otherKey[entry.deviceEnds++] = source->networkOrderNumber();
        }
        if (source->type() == SComponentKind::Device) {
            entry.deviceId[entry.deviceEnds] = source->id();
            entry.otherKey[entry.deviceEnds++] = destination->networkOrderNumber();
        }
    }
    const bool tracked = m_renameTrackedVersion == m_topologyVersion;
    if (entry.hub) {
        m_hubLinks[entry.hubKey].insert(link);
        ++m_hubMemberCounts[entry.hubKey][entry.hubMember];
        touchHub(entry.hubKey);
        if (tracked)
            m_memberPending.append(entry.hubMember);
    }
    for (int i = 0; i < entry.deviceEnds; ++i) {
        DeviceRecord &record = m_deviceRecords.obtain(entry.deviceId[i]);
        ++record.ends;
        record.countTowards(entry.otherKey[i], 1);
        if (!record.links.contains(link))
            record.links.append(link);
        if (tracked)
            m_memberPending.append(entry.deviceId[i]);
    }
    link->m_listingEntry = entry;
}

void S3DVisualizerScenario::unindexLinkMembership(SLink3D *link)
{
    if (link->m_listingSerial != m_registrySerial)
        return;
    const LinkMembership entry = link->m_listingEntry;
    link->m_listingEntry = LinkMembership();
    const bool tracked = m_renameTrackedVersion == m_topologyVersion;
    if (entry.hub) {
        auto links = m_hubLinks.find(entry.hubKey);
        if (links != m_hubLinks.end()) {
            links->remove(link);
            if (links->isEmpty())
                m_hubLinks.erase(links);
        }
        auto counts = m_hubMemberCounts.find(entry.hubKey);
        if (counts != m_hubMemberCounts.end()) {
            AddToCount(*counts, entry.hubMember, -1);
            if (counts->isEmpty())
                m_hubMemberCounts.erase(counts);
        }
        touchHub(entry.hubKey);
        if (tracked)
            m_memberPending.append(entry.hubMember);
    }
    for (int i = 0; i < entry.deviceEnds; ++i) {
        if (DeviceRecord *record = m_deviceRecords.find(entry.deviceId[i])) {
            if (record->ends > 0)
                --record->ends;
            record->countTowards(entry.otherKey[i], -1);
            record->links.removeOne(link);
            m_deviceRecords.squeeze(entry.deviceId[i], *record);
        }
        if (tracked)
            m_memberPending.append(entry.deviceId[i]);
    }
}

void S3DVisualizerScenario::refreshMemberships()
{
    m_renamePending.clear();
    m_renameTrackedVersion = m_topologyVersion;
    refreshSubnetsAndRegistry(false);
    for (SNode3D *node : std::as_const(m_nodes))
        node->updateInterfaceNames();
    for (SSwitch3D *sw : std::as_const(m_switches))
        sw->updateInterfaceNames();
}

void S3DVisualizerScenario::refreshMembershipsAfterLinkChange()
{
    // Any change since the last refresh that did not note where it acted
    // leaves every device to be renamed.
    if (m_renameTrackedVersion != m_topologyVersion) {
        refreshMemberships();
        return;
    }
    QList<QPointer<SAbstractComponent>> pending;
    pending.swap(m_renamePending);
    refreshSubnetsAndRegistry(true);
    // Each device names only its own interfaces, so the order of the
    // renames does not matter.
    QSet<SAbstractComponent *> renamed;
    for (const QPointer<SAbstractComponent> &end : std::as_const(pending)) {
        SAbstractComponent *component = end.data();
        if (!component || renamed.contains(component))
            continue;
        renamed.insert(component);
        if (component->type() == SComponentKind::Switch) {
            auto *sw = qobject_cast<SSwitch3D *>(component);
            if (sw && m_switches.contains(sw))
                sw->updateInterfaceNames();
            continue;
        }
        auto *node = qobject_cast<SNode3D *>(component);
        // A device this scenario registered is listed by it; the id index
        // is a look-up far out in a large table, asked only otherwise.
        if (node && (isRegistered(node) || m_nodeIndex.value(node->id()) == node || m_nodes.contains(node)))
            node->updateInterfaceNames();
    }
}

void S3DVisualizerScenario::refreshSubnetsAndRegistry(bool tracked)
{
    // Every other subnet reads its member set from the index when asked;
    // only the default subnet acts on a refresh (it drops placeholder
    // links of devices linked elsewhere), so only it is refreshed here.
    refreshDefaultMembership(tracked);
    m_interfaceRegistryStale = true;
}

void S3DVisualizerScenario::refreshDefaultMembership(bool tracked)
{
    QList<int> pending;
    pending.swap(m_memberPending);
    SSubnet3D *hidden = m_addressManager ? m_addressManager->existingPointToPointSubnet() : nullptr;
    if (!hidden)
        return;
    // A subnet sharing the default subnet's order number is taken for it by
    // the member rules; such a scenario is refreshed the long way.
    if (m_subnetOrderNumbers.value(hidden->networkOrderNumber()) > 1) {
        const QList<SSubnet3D *> subnets = m_subnets;
        for (SSubnet3D *subnet : subnets)
            if (subnet->networkOrderNumber() == hidden->networkOrderNumber())
                subnet->updateMembers();
    } else if (tracked && hidden->m_membersScenario == this) {
        hidden->updateDefaultMembersOf(pending);
    } else if (m_subnets.contains(hidden)) {
        hidden->updateMembers();
    }
    if (hidden->memberIds().isEmpty())
        unregisterComponent(hidden);
    else
        registerComponent(hidden);
}

SAbstractComponent *S3DVisualizerScenario::getNodeById(int id) const
{
    if (SNode3D *node = m_nodeIndex.value(id))
        return node;
    for (SSwitch3D *sw : m_switches)
        if (sw->id() == id)
            return sw;
    return nullptr;
}

bool S3DVisualizerScenario::isDeviceIdUsed(int id) const
{
    const DeviceRecord *record = m_deviceRecords.find(id);
    return record && record->listed > 0;
}

bool S3DVisualizerScenario::hasHierarchyWithId(int id) const
{
    for (const QPointer<SHierarchy> &h : m_hierarchies)
        if (h && h->id() == id)
            return true;
    return false;
}

SSubnet3D *S3DVisualizerScenario::subnetAt(int position) const
{
    return position >= 0 && position < m_subnets.size() ? m_subnets.at(position) : nullptr;
}

bool S3DVisualizerScenario::isAtmEndSystem(const SAbstractComponent *component)
{
    if (!component || component->type() != SComponentKind::AtmDevice)
        return false;
    // The same test as SATM::isEndSystem: exactly "YES".
    QString value;
    return component->getVariable(QStringLiteral("ATM-END-SYSTEM"), 0, value) && value == QLatin1String("YES");
}

SComponentKind S3DVisualizerScenario::isLinkAllowed(const SAbstractComponent *first,
                                                    const SAbstractComponent *second) const
{
    return linkTypeBetween(first, second, true);
}

SComponentKind S3DVisualizerScenario::linkTypeBetween(const SAbstractComponent *first,
                                                      const SAbstractComponent *second, bool warn)
{
    using K = SComponentKind;
    if (!first || !second)
        return K::NoLink;
    const K a = first->type();
    const K b = second->type();
    auto refused = [](K t) {
        return t == K::RefusedLinkEnd10 || t == K::RefusedLinkEnd11 || t == K::Hierarchy || t == K::Waypoint;
    };
    if (refused(a) || refused(b))
        return K::NoLink;
    auto pair = [a, b](K p, K q) { return (a == p && b == q) || (a == q && b == p); };
    if (pair(K::Device, K::Device) || pair(K::Device, K::Switch) || pair(K::Switch, K::Switch))
        return K::Link;
    if (pair(K::WiredSubnet, K::Device) || pair(K::WiredSubnet, K::Switch))
        return K::SubnetLink;
    if (pair(K::WirelessSubnet, K::Device))
        return K::WirelessSubnetLink;
    if (pair(K::Satellite, K::Device))
        return K::SatelliteLink;
    const bool firstEnd = isAtmEndSystem(first);
    const bool secondEnd = isAtmEndSystem(second);
    if (pair(K::AtmDevice, K::AtmDevice) && (!firstEnd || !secondEnd))
        return K::AtmLink;
    auto byOther = [](K t) {
        switch (t) {
        case K::Device: case K::Switch: return K::Link;
        case K::WiredSubnet: return K::SubnetLink;
        case K::WirelessSubnet: return K::WirelessSubnetLink;
        default: return K::NoLink;
        }
    };
    if (firstEnd) {
        const K t = byOther(b);
        if (t != K::NoLink)
            return t;
    } else if (secondEnd) {
        const K t = byOther(a);
        if (t != K::NoLink)
            return t;
    }
    if (firstEnd && secondEnd && first != second && warn) {
        const QString text = QStringLiteral("Link is not allowed between two ATM End Systems");
        SVisualizerHost::log(text);
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text);
    }
    return K::NoLink;
}

// ---- ids -----------------------------------------------------------------

int S3DVisualizerScenario::nextFreeNodeId()
{
    if (isCutInProgress())
        return 0;
    int candidate;
    if (!m_releasedDeviceIds.isEmpty())
        candidate = m_releasedDeviceIds.takeFirst();
    else
        candidate = ++m_deviceIdCounter;
    while (isDeviceIdUsed(candidate))
        candidate = ++m_deviceIdCounter;
    return candidate;
}

int S3DVisualizerScenario::nextFreeHierarchyId()
{
    int candidate;
    if (!m_releasedHierarchyIds.isEmpty())
        candidate = m_releasedHierarchyIds.takeFirst();
    else
        candidate = ++m_hierarchyIdCounter;
    while (hasHierarchyWithId(candidate))
        candidate = ++m_hierarchyIdCounter;
    return candidate;
}

int S3DVisualizerScenario::nextFreeAsId()
{
    int candidate;
    if (!m_releasedAsIds.isEmpty())
        candidate = m_releasedAsIds.takeFirst();
    else
        candidate = ++m_asIdCounter;
    auto used = [this](int id) {
        for (const QPointer<SHierarchy> &h : std::as_const(m_hierarchies))
            if (h && h->asNumber() == id)
                return true;
        return false;
    };
    while (used(candidate))
        candidate = ++m_asIdCounter;
    return candidate;
}

int S3DVisualizerScenario::nextSubnetOrLinkId()
{
    int candidate = ++m_subnetOrLinkIdCounter;
    for (;;) {
        bool clash = false;
        for (SSubnet3D *subnet : std::as_const(m_subnets))
            if (subnet->id() == candidate) {
                clash = true;
                break;
            }
        if (!clash)
            return candidate;
        candidate = ++m_subnetOrLinkIdCounter;
    }
}

void S3DVisualizerScenario::releaseComponentId(int id)
{
    if (m_closing)
        return;
    insertAscending(m_releasedDeviceIds, id);
}

int S3DVisualizerScenario::nextFreeGsmCellId()
{
    if (isCutInProgress())
        return 0;
    // A cell id a device still holds (a file may give any) is never handed
    // out twice; the walk runs only when a base station model is applied.
    QSet<int> held;
    const auto note = [&held](const SAbstractComponent *element) {
        QString text;
        bool ok = false;
        if (element && element->getVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), 0, text)) {
            const int id = text.toInt(&ok);
            if (ok)
                held.insert(id);
        }
    };
    for (SNode3D *node : std::as_const(m_nodes))
        note(node);
    ensureInterfaceRegistry();
    for (SAbstractComponent *interface : m_typeRegistry.value(int(SComponentKind::Interface)))
        note(interface);
    while (!m_releasedGsmCellIds.isEmpty()) {
        const int id = m_releasedGsmCellIds.takeFirst();
        if (!held.contains(id))
            return id;
    }
    int candidate = ++m_gsmCellIdCounter;
    while (held.contains(candidate))
        candidate = ++m_gsmCellIdCounter;
    return candidate;
}

void S3DVisualizerScenario::releaseGsmCellId(int id)
{
    if (m_closing)
        return;
    insertAscending(m_releasedGsmCellIds, id);
}

void S3DVisualizerScenario::releaseAsId(int id)
{
    if (id < 1 || m_closing || m_releasedAsIds.contains(id))
        return;
    insertAscending(m_releasedAsIds, id);
}

void S3DVisualizerScenario::dropLastAsId()
{
    if (m_asIdCounter > 0)
        --m_asIdCounter;
}

// ---- removal -------------------------------------------------------------

namespace {
// The element's drawing leaves the scene of its own hierarchy before the
// element goes; a scenario that closes drops its scenes whole instead.
void takeOutOfScene(SAbstractComponent *element, bool closing)
{
    if (closing || !element)
        return;
    SHierarchy *owner = element->hierarchy();
    if (S3DScene *scene = owner ? owner->scene() : nullptr)
        scene->removeObjectForComponent(element);
}
} // namespace

void S3DVisualizerScenario::removeComponent(SAbstractComponent *component)
{
    if (!component)
        return;
    if (m_batchExperiments && !m_batchExperiments->isEmpty()) {
        for (qsizetype i = m_batchExperiments->size() - 1; i >= 0; --i) {
            SBatchExperimentRow *row = m_batchExperiments->at(i);
            if (row && row->component.data() == component) {
                m_batchExperiments->removeAt(i);
                delete row;
            }
        }
        rebuildBatchTable();
    }
    switch (component->type()) {
    case SComponentKind::Device:
    case SComponentKind::AtmDevice:
        removeNode(static_cast<SNode3D *>(component));
        break;
    case SComponentKind::Switch:
        removeSwitch(static_cast<SSwitch3D *>(component));
        break;
    case SComponentKind::Satellite: {
        // A satellite subnet of a recorded file is a subnet, not a device.
        if (auto *subnet = qobject_cast<SSubnet3D *>(component)) {
            removeSubnet(subnet);
            break;
        }
        // A satellite lists only its first link: every link that ends at it
        // goes first, so that none is left with a dangling end.
        auto *satellite = static_cast<SNode3D *>(component);
        QList<SLink3D *> links = satellite->links();
        for (SLink3D *link : std::as_const(m_links))
            if ((link->source() == satellite || link->destination() == satellite) && !links.contains(link))
                links.append(link);
        for (SLink3D *link : std::as_const(links))
            removeLink(link);
        removeNode(satellite);
        break;
    }
    case SComponentKind::Hierarchy:
        removeHierarchy(static_cast<SHierarchy *>(component));
        break;
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet:
        removeSubnet(static_cast<SSubnet3D *>(component));
        break;
    case SComponentKind::WeatherPattern:
        removeWeather(static_cast<SWeather3D *>(component));
        break;
    case SComponentKind::Waypoint:
        removeWaypoint(static_cast<SWayPoint *>(component), false);
        break;
    case SComponentKind::Annotation:
        removeAnnotation(static_cast<SAnnotation *>(component));
        break;
    case SComponentKind::Link: case SComponentKind::AtmLink: case SComponentKind::BgpLink:
    case SComponentKind::SatelliteLink: case SComponentKind::SubnetLink: case SComponentKind::WirelessSubnetLink:
        removeLink(static_cast<SLink3D *>(component));
        break;
    case SComponentKind::Application:
        removeApplicationLink(static_cast<SAbstractLink *>(component));
        break;
    default:
        break;
    }
    // A scenario that is going links nothing any more.
    if (m_closing)
        return;
    attachUnlinkedDevices();
}

void S3DVisualizerScenario::noteMaybeUnlinked(SNode3D *device)
{
    // A listed device is one this scenario registered.
    if (device && !m_closing && isRegistered(device))
        noteUnlinkedCandidate(device);
}

void S3DVisualizerScenario::noteUnlinkedCandidate(SNode3D *device)
{
    // Only plain devices ever hang on the default subnet; noting others
    // would keep them here for good.
    if (device->type() != SComponentKind::Device)
        return;
    m_maybeUnlinked.append(device);
    if (m_maybeUnlinked.size() > 2 * m_maybeUnlinkedSqueezed + 1024)
        squeezeUnlinkedCandidates();
}

void S3DVisualizerScenario::squeezeUnlinkedCandidates()
{
    const auto dropped = [this](const QPointer<SNode3D> &device) {
        return !device || !isRegistered(device.data()) || !device->links().isEmpty();
    };
    m_maybeUnlinked.erase(std::remove_if(m_maybeUnlinked.begin(), m_maybeUnlinked.end(), dropped),
                          m_maybeUnlinked.end());
    // The registry keeps each kind in the order its devices were added,
    // which is the order of the device list; repeats sit side by side then.
    const auto placeOf = [](const SNode3D *device) {
        return std::pair<int, qsizetype>(device->m_registryType, device->m_registryPosition);
    };
    std::sort(m_maybeUnlinked.begin(), m_maybeUnlinked.end(),
              [&placeOf](const QPointer<SNode3D> &a, const QPointer<SNode3D> &b) {
                  return placeOf(a.data()) < placeOf(b.data());
              });
    m_maybeUnlinked.erase(std::unique(m_maybeUnlinked.begin(), m_maybeUnlinked.end(),
                                      [](const QPointer<SNode3D> &a, const QPointer<SNode3D> &b) {
                                          return a.data() == b.data();
                                      }),
                          m_maybeUnlinked.end());
    const qsizetype kept = m_maybeUnlinked.size();
    if (m_maybeUnlinked.capacity() > 64 && m_maybeUnlinked.capacity() > 8 * kept)
        m_maybeUnlinked.squeeze();
    m_maybeUnlinkedSqueezed = kept;
}

void S3DVisualizerScenario::settleRefusedJoin(SNode3D *device)
{
    if (m_closing)
        return;
    noteMaybeUnlinked(device);
    attachUnlinkedDevices();
}

void S3DVisualizerScenario::attachUnlinkedDevices()
{
    // Only a device without links is attached; walking every device per
    // removal made removing many links quadratic.
    squeezeUnlinkedCandidates();
    // Guarded before the first attach: an attach may delete another of
    // the candidates, and a pointer guarded only later guards nothing.
    const QList<QPointer<SNode3D>> candidates = m_maybeUnlinked;
    for (const QPointer<SNode3D> &device : candidates)
        if (device && isRegistered(device.data()))
            m_addressManager->attachToPointToPointSubnet(device.data());
    squeezeUnlinkedCandidates();
}

void S3DVisualizerScenario::removeNode(SNode3D *device)
{
    unregisterComponent(device);
    if (!device || (m_nodeIndex.value(device->id()) != device && !m_nodes.contains(device)))
        return;
    const int id = device->id();
    replaceGroupOfRemovedDevice(id);
    releaseComponentId(id);
    setModified(true);
    if (!m_closing)
        SMulticast::removeNode(m_multicastGroupTable.get(), device);
    QString type;
    QString cell;
    if (!m_closing && device->getVariable(QStringLiteral("GSM-NODE-TYPE"), 0, type)
        && type.compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) == 0
        && device->getVariable(QStringLiteral("DUMMY-GSM-CELL-ID"), 0, cell)) {
        bool ok = false;
        const int cellId = cell.toInt(&ok);
        if (ok)
            releaseGsmCellId(cellId);
    }
    if (device->type() == SComponentKind::Satellite)
        removeFromComponentIndex(device);
    takeOutOfScene(device, m_closing);

    // Closing takes the devices no hierarchy held from the back of the list;
    // a search from the front for each of them would make that quadratic.
    if (m_closing && !m_nodes.isEmpty() && m_nodes.last() == device)
        m_nodes.removeLast();
    else
        m_nodes.removeOne(device);
    if (!m_beingDestroyed) {
        if (DeviceRecord *record = m_deviceRecords.find(id)) {
            if (device->type() != SComponentKind::AtmDevice && device->type() != SComponentKind::Satellite
                && record->plain > 0)
                --record->plain;
            if (record->listed > 0)
                --record->listed;
            m_deviceRecords.squeeze(id, *record);
        }
    }
    if (m_nodeIndex.value(id) == device) {
        m_nodeIndex.remove(id);
        // Only another element with the same id can take the index entry.
        for (qsizetype i = isDeviceIdUsed(id) ? m_nodes.size() - 1 : -1; i >= 0; --i)
            if (m_nodes.at(i)->id() == id) {
                m_nodeIndex.insert(id, m_nodes.at(i));
                break;
            }
    }
    ++m_topologyVersion;
    // Only the device's own id leaves the default subnet, and only the ends
    // of its links (noted as each link goes) change their interface names:
    // renaming every device per removed one made deleting many quadratic.
    noteTopologyChangeAt(nullptr, nullptr);
    if (m_renameTrackedVersion == m_topologyVersion)
        m_memberPending.append(id);
    delete device;
    if (m_addressManager && !m_addressManager->closing())
        m_addressManager->poolNetwork()->readdress(false);
    if (!m_closing)
        refreshMembershipsAfterLinkChange();
    reapplyNodeGroupsAfterRemoval();
}

void S3DVisualizerScenario::removeSwitch(SSwitch3D *sw)
{
    unregisterComponent(sw);
    if (!m_switches.contains(sw))
        return;
    releaseComponentId(sw->id());
    setModified(true);
    takeOutOfScene(sw, m_closing);
    m_switches.removeOne(sw);
    if (!m_beingDestroyed) {
        if (DeviceRecord *record = m_deviceRecords.find(sw->id())) {
            if (record->listed > 0)
                --record->listed;
            m_deviceRecords.squeeze(sw->id(), *record);
        }
    }
    ++m_topologyVersion;
    delete sw;
    if (m_addressManager && !m_addressManager->closing())
        m_addressManager->poolNetwork()->readdress(false);
}

void S3DVisualizerScenario::removeSubnet(SSubnet3D *subnet)
{
    unregisterComponent(subnet);
    if (m_subnets.contains(subnet)) {
        setModified(true);
        takeOutOfScene(subnet, m_closing);
        m_subnets.removeOne(subnet);
        if (--m_subnetOrderNumbers[subnet->networkOrderNumber()] <= 0)
            m_subnetOrderNumbers.remove(subnet->networkOrderNumber());
        if (m_addressManager && m_addressManager->existingPointToPointSubnet() == subnet)
            m_addressManager->forgetPointToPointSubnet();
        ++m_topologyVersion;
        delete subnet;
        if (m_addressManager && !m_addressManager->closing())
            m_addressManager->poolNetwork()->readdress(false);
    }
    removeFromComponentIndex(subnet);
}

void S3DVisualizerScenario::removeLink(SLink3D *link)
{
    if (!link)
        return;
    setModified(true);
    unregisterComponent(link);
    const bool listed = linkUses(link) > 0;
    if (listed && link->type() == SComponentKind::BgpLink) {
        takeOutOfScene(link, m_closing);
        takeListedLink(link);
        ++m_topologyVersion;
        delete link;
        return;
    }
    QPointer<SAbstractComponent> source = link->source();
    QPointer<SAbstractComponent> destination = link->destination();
    if (link->type() == SComponentKind::Link && !(source && source->type() == SComponentKind::Hierarchy)
        && !(destination && destination->type() == SComponentKind::Hierarchy))
        removeFromComponentIndex(link);
    // A run link never outlives its removal, listed or not.
    m_runLinks.removeAll(link);
    if (listed) {
        ++m_topologyVersion;
        noteTopologyChangeAt(source.data(), destination.data());
        takeOutOfScene(link, m_closing);
        takeListedLink(link);
        delete link;
        if (auto *point = qobject_cast<SAbstractPoint *>(source.data()))
            point->updateInterfaces();
        if (auto *point = qobject_cast<SAbstractPoint *>(destination.data()))
            point->updateInterfaces();
    }
    if (!m_closing)
        refreshMembershipsAfterLinkChange();
}

void S3DVisualizerScenario::removeHierarchy(SHierarchy *hierarchy)
{
    unregisterComponent(hierarchy);
    setModified(true);
    const qsizetype i = m_hierarchies.indexOf(hierarchy);
    if (i < 0 || !hierarchy)
        return;
    takeOutOfScene(hierarchy, m_closing);
    m_hierarchies.removeAt(i);
    m_hierarchyIds.remove(hierarchy->id());
    delete hierarchy;
    --m_hierarchyIdCounter;
    if (m_asIdCounter > 0)
        --m_asIdCounter;
}

void S3DVisualizerScenario::removeAnnotation(SAnnotation *annotation)
{
    unregisterComponent(annotation);
    const qsizetype i = m_annotations.indexOf(annotation);
    if (i < 0)
        return;
    setModified(true);
    takeOutOfScene(annotation, m_closing);
    m_annotations.removeAt(i);
    delete annotation;
}

void S3DVisualizerScenario::removeApplicationLink(SAbstractLink *application)
{
    setModified(true);
    unregisterComponent(application);
    const qsizetype i = m_applicationLinks.indexOf(application);
    if (i >= 0) {
        takeOutOfScene(application, m_closing);
        m_applicationLinks.removeAt(i);
        delete application;
    }
    if (m_applicationLinks.isEmpty() && m_configGlobal)
        m_configGlobal->removeVariable(QStringLiteral("APP-CONFIG-FILE"));
}

void S3DVisualizerScenario::removeWaypoint(SWayPoint *waypoint, bool force)
{
    if (!waypoint)
        return;
    // A waypoint is only ever in the list of its owner, so the owner tells
    // which list to look in.
    SAbstractComponent *owner = waypoint->owner();
    auto *device = owner && owner->type() == SComponentKind::Device ? qobject_cast<SNode3D *>(owner) : nullptr;
    auto *pattern = owner && owner->type() == SComponentKind::WeatherPattern ? qobject_cast<SWeather3D *>(owner)
                                                                             : nullptr;
    if (!force) {
        const bool listedByDevice = device && m_nodeIndex.value(device->id()) == device
            && device->waypoints().contains(waypoint);
        const bool listedByPattern = pattern && m_weatherPatterns.contains(pattern)
            && pattern->waypoints().contains(waypoint);
        if (!listedByDevice && !listedByPattern)
            return;
    }
    if (owner) {
        takeOutOfScene(waypoint, m_closing);
        if (device)
            device->removeWaypoint(waypoint);
        else if (pattern)
            pattern->removeWaypoint(waypoint);
    }
    setModified(true);
    // An owner that is being destroyed forces the call and deletes the
    // waypoint itself.
    if (!force) {
        waypoint->setOwner(nullptr);
        delete waypoint;
    }
}

void S3DVisualizerScenario::interfaceDestroyed(SInterface *interface)
{
    unregisterComponent(interface);
    // Memberships left without an interface of their group's family go.
    if (!m_closing)
        SMulticast::removeInterface(m_multicastGroupTable.get(), interface);
}

// ---- services ------------------------------------------------------------

SConfigGlobal *S3DVisualizerScenario::configGlobal()
{
    if (!m_configGlobal)
        m_configGlobal = new SConfigGlobal;
    if (!m_configGlobal->hierarchy() && !m_hierarchies.isEmpty())
        m_configGlobal->setHierarchy(rootHierarchy());
    return m_configGlobal;
}

void S3DVisualizerScenario::setConfigGlobal(SConfigGlobal *settings)
{
    m_configGlobal = settings;
}

SHierarchy *S3DVisualizerScenario::rootHierarchy() const
{
    return m_hierarchies.isEmpty() ? nullptr : m_hierarchies.first().data();
}

void S3DVisualizerScenario::setCurrentHierarchy(SHierarchy *hierarchy)
{
    if (m_currentHierarchy.data() != hierarchy)
        m_currentHierarchy = hierarchy;
}

void S3DVisualizerScenario::forgetHierarchy(SHierarchy *hierarchy)
{
    for (qsizetype i = m_hierarchies.size() - 1; i >= 0; --i)
        if (m_hierarchies.at(i).data() == hierarchy)
            m_hierarchies.removeAt(i);
    unregisterComponent(hierarchy);
}

SRouterModelLibrary *S3DVisualizerScenario::routerModelLibrary()
{
    if (!m_routerModelLibrary) {
        QString path = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/devices/default.device-models");
        m_routerModelLibrary = std::make_unique<SRouterModelLibrary>(path);
        m_routerModelLibrary->load();
    }
    return m_routerModelLibrary.get();
}

void S3DVisualizerScenario::forgetRouterModelLibrary()
{
    m_routerModelLibrary.reset();
}

void S3DVisualizerScenario::refreshNodeDisplayPositions(bool once)
{
    applyPendingPedestrianPlacement();
    if (once) {
        if (m_positionsReapplied)
            return;
        m_positionsReapplied = true;
    }
    if (!m_interactive)
        return;
    for (SNode3D *node : std::as_const(m_nodes)) {
        const SVector3 p = node->displayPosition();
        node->setDisplayPosition(p.x, p.y, p.z);
    }
}

void S3DVisualizerScenario::applyPendingPedestrianPlacement()
{
    std::unique_ptr<QList<SFileIOHandler::PendingNodePosition>> table(
        SFileIOHandler::instance()->takePendingNodePositions());
    // Pedestrian rows are placed by the placement engine's pedestrian
    // walk; without it there is nothing to apply and the table is dropped.
}

// ---- file state ----------------------------------------------------------

void S3DVisualizerScenario::setModified(bool modified)
{
    if (!m_guiStates || m_guiStates->guiMode() != 1)
        return;
    SHierarchy *root = rootHierarchy();
    if (!root || !root->splitView())
        return;
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->scenarioModifiedChanged(this, modified);
    setTabTitle(QFileInfo(m_filePath).fileName());
}

void S3DVisualizerScenario::setFileName(const QString &path)
{
    m_filePath = path;
    setTabTitle(QFileInfo(path).fileName());
}

void S3DVisualizerScenario::setTabTitle(const QString &name)
{
    QString title = name;
    if (title.endsWith(QLatin1String(".config")))
        title.chop(7);
    if (m_modified)
        title += QLatin1Char('*');
    m_tabTitle = title;
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->tabTitleChanged(this, title);
}

bool S3DVisualizerScenario::isUntitledAndClean() const
{
    return m_filePath.startsWith(QLatin1String("untitled_")) && !m_modified;
}

void S3DVisualizerScenario::writeErrorLog(const QString &message)
{
    if (!isBatchMode() || message.trimmed().isEmpty() || !m_errorLogFile.isOpen())
        return;
    m_errorLogStream << message << '\n';
    m_errorLogStream.flush();
}

void S3DVisualizerScenario::closeErrorLog()
{
    if (m_errorLogFile.isOpen()) {
        m_errorLogStream.flush();
        m_errorLogFile.close();
    }
}

void S3DVisualizerScenario::loadPreferences()
{
    const QString path = BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini"));
    QSettings settings(path, QSettings::IniFormat);
    m_hoverWhileAnimating = settings.value(QStringLiteral("view/enable_hover_when_ani"), false).toBool();
}

// ---- device kinds and hierarchies: address look-ups ----------------------

bool S3DVisualizerScenario::interfaceAddressExists(const QString &address) const
{
    ensureInterfaceRegistry();
    const auto it = m_typeRegistry.constFind(23);
    if (it == m_typeRegistry.constEnd())
        return false;
    for (SAbstractComponent *component : *it) {
        auto *interface = qobject_cast<SInterface *>(component);
        if (!interface)
            continue;
        const QString text = interface->addressText();
        if (text.compare(address, Qt::CaseInsensitive) == 0)
            return true;
        if (interface->networkProtocolText() == QLatin1String("DUAL-IP")) {
            const QStringList halves = text.split(QLatin1Char(','));
            if (halves.size() == 2
                && (halves.at(0).trimmed() == address || halves.at(1).trimmed() == address))
                return true;
        }
    }
    return false;
}

SInterface *S3DVisualizerScenario::findLinkEndByName(const QString &address) const
{
    for (SLink3D *link : m_links) {
        if (SInterface *end = link->sourceInterface(); end && end->addressText() == address)
            return end;
        if (SInterface *end = link->destinationInterface(); end && end->addressText() == address)
            return end;
    }
    return nullptr;
}

// ---- weather patterns ----------------------------------------------------------

void S3DVisualizerScenario::addWeatherPattern(SWeather3D *pattern)
{
    if (!pattern || m_weatherPatterns.contains(pattern))
        return;
    m_weatherPatterns.append(pattern);
}

void S3DVisualizerScenario::removeWeather(SWeather3D *pattern)
{
    unregisterComponent(pattern);
    if (!pattern || !m_weatherPatterns.removeAll(QPointer<SWeather3D>(pattern)))
        return;
    setModified(true);
    takeOutOfScene(pattern, m_closing);
    delete pattern;
}

bool S3DVisualizerScenario::takeWeather(SWeather3D *pattern)
{
    if (!pattern || !m_weatherPatterns.removeAll(QPointer<SWeather3D>(pattern)))
        return false;
    unregisterComponent(pattern);
    setModified(true);
    takeOutOfScene(pattern, m_closing);
    for (const QPointer<SWayPoint> &waypoint : pattern->waypoints())
        takeOutOfScene(waypoint.data(), m_closing);
    return true;
}

int S3DVisualizerScenario::nextWeatherId()
{
    // Waypoints and records name a pattern by its number: a number in use
    // is never handed out again.
    int candidate = ++m_weatherIdCounter;
    while (weatherById(candidate))
        candidate = ++m_weatherIdCounter;
    return candidate;
}

void S3DVisualizerScenario::addRunLink(SLink3D *link)
{
    if (link)
        m_runLinks.append(link);
}

void S3DVisualizerScenario::removeRunLinksBetween(int, int sourceId, int destinationId)
{
    // Guarded: removing one link may take another with it.
    QList<QPointer<SLink3D>> matching;
    for (SLink3D *link : std::as_const(m_runLinks))
        if (link && link->sourceId() == sourceId && link->destinationId() == destinationId)
            matching.append(link);
    for (const QPointer<SLink3D> &link : std::as_const(matching)) {
        if (!link)
            continue;
        m_runLinks.removeAll(link.data());
        removeLink(link.data());
    }
}

void S3DVisualizerScenario::removeTransientLinks()
{
    QList<QPointer<SLink3D>> transient;
    for (SLink3D *link : std::as_const(m_links))
        if (link && link->isTransient())
            transient.append(link);
    for (const QPointer<SLink3D> &link : std::as_const(transient))
        if (link)
            removeRunLink(link.data());
}

QList<SBatchExperimentRow *> &S3DVisualizerScenario::batchExperiments()
{
    if (!m_batchExperiments)
        m_batchExperiments = new QList<SBatchExperimentRow *>;
    return *m_batchExperiments;
}

// ---- side files the loader reads (multicast, IPNE, repaired values) ----
#include "ScenarioIO/SIpneConfiguration.h"
#include "Wizards/SMulticast.h"

SSubnet3D *S3DVisualizerScenario::findSubnetByAddress(const QString &text) const
{
    for (SSubnet3D *subnet : m_subnets)
        if (subnet && subnet->subnetAddressText().compare(text, Qt::CaseInsensitive) == 0)
            return subnet;
    return nullptr;
}

void S3DVisualizerScenario::setMulticastEditor(SMulticast *editor)
{
    if (m_multicastEditor && m_multicastEditor != editor)
        m_multicastEditor->deleteLater();
    m_multicastEditor = editor;
    if (editor) {
        // The editor works on this scenario, whichever one is current.
        editor->setScenario(this);
        connect(this, &QObject::destroyed, editor, &QObject::deleteLater);
    }
}

SMulticast *S3DVisualizerScenario::multicastEditor() const
{
    return m_multicastEditor.data();
}

void S3DVisualizerScenario::setMulticastGroupTable(const SMulticastGroupTable &table)
{
    if (!m_multicastGroupTable)
        m_multicastGroupTable = std::make_shared<SMulticastGroupTable>();
    m_multicastGroupTable->clear();
    for (const QString &address : table.keys())
        if (!address.isEmpty())
            m_multicastGroupTable->insert(address, table.value(address));
}

void S3DVisualizerScenario::setIpneConfiguration(SIpneConfiguration *holder)
{
    m_ipneConfiguration.reset(holder);
}

// ---- placement groups, antenna models, weather look-up (scenario loader) ----

#include "Wizards/SAntennaModelHandler.h"

bool S3DVisualizerScenario::addGroup(SGroupData *group)
{
    if (!group)
        return false;
    const int c = m_mobilityGroupCounter;
    const qsizetype n = m_groups.size();
    if (group->groupName().isEmpty())
        group->setName(QStringLiteral("Group%1").arg(c));
    if (group->groupNumber() == -1) {
        for (qsizetype i = c + 1; i < n; ++i) {
            SGroupData *existing = m_groups.at(i).data();
            if (existing && existing->placementType() == group->placementType()) {
                existing->memberIds().append(group->memberIds());
                return false;
            }
        }
        m_groups.append(group);
    } else {
        m_groups.insert(std::clamp<qsizetype>(c + 1, 0, n), group);
    }
    group->setGroupIndex(c);
    if (group->placementType() == 3) {
        ++m_mobilityGroupCounter;
        // The count belongs to the scenario the group joins, whichever tab
        // is current.
        configGlobal()->setVariable(new SModVariableEntry(QStringLiteral("NUM-MOBILITY-GROUPS"),
                                                          QString::number(m_mobilityGroupCounter), 0));
    }
    return true;
}

SAntennaModelHandler *S3DVisualizerScenario::antennaModelHandler()
{
    if (!m_antennaModelHandler)
        m_antennaModelHandler = std::make_shared<SAntennaModelHandler>(QString());
    return m_antennaModelHandler.get();
}

void S3DVisualizerScenario::setAntennaModelHandler(SAntennaModelHandler *handler)
{
    if (handler == m_antennaModelHandler.get())
        return;
    // The handler deletes its models with itself.
    m_antennaModelHandler.reset(handler);
}

SWeather3D *S3DVisualizerScenario::weatherById(int patternId) const
{
    for (const QPointer<SWeather3D> &pattern : m_weatherPatterns)
        if (pattern && pattern->patternNumber() == patternId)
            return pattern.data();
    return nullptr;
}
