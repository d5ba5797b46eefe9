/*
 * Couples a subnet to its network's address parameters and maintains a cached set of member ids.
 * The set is stamped with the scenario and topology version it was built from, so an unchanged
 * topology costs no rebuild. An ordinary subnet's members are the far ends of its hub links, taken
 * from the scenario's link index. The default subnet, recognised by the order number of the
 * address manager's point-to-point subnet, also holds devices linked to nothing else; refreshing
 * it can delete links, so ensureMembers() leaves it to updateMembers() and
 * updateDefaultMembersOf().
 */
#include "Visualizer/Elements/SSubnet3D.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QScopedValueRollback>
#include <QSet>
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <algorithm>

namespace {
S3DVisualizerScenario *subnetCurrentScenario()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

// NONE counts as an IPv4 protocol here, so such a subnet still shows its network's IPv4 texts.
bool subnetProtocolReadsIpv4(const QString &protocol)
{
    return protocol == QLatin1String("IP") || protocol == QLatin1String("GSM-LAYER3")
        || protocol == QLatin1String("CELLULAR-LAYER3") || protocol == QLatin1String("NONE");
}
// A network's IPv4 text, IPv6 text or both, as the protocol reads
// addresses; none without a network or for another protocol.
QString subnetProtocolText(const SSubnetAddress *network, const QString &protocol,
                           QString (SSubnetAddress::*ipv4Text)() const, QString (SSubnetAddress::*ipv6Text)() const,
                           const QString &none)
{
    if (network) {
        if (subnetProtocolReadsIpv4(protocol))
            return (network->*ipv4Text)();
        if (protocol == QLatin1String("IPv6"))
            return (network->*ipv6Text)();
        if (protocol == QLatin1String("DUAL-IP"))
            return (network->*ipv4Text)() + QStringLiteral(", ") + (network->*ipv6Text)();
    }
    return none;
}
} // namespace

SSubnet3D::SSubnet3D(SComponentKind type, int id, SHierarchy *hierarchy)
{
    if (hierarchy)
        setHierarchy(hierarchy);
    setType(type);
    // An id of 0 asks for a new one; any other id is kept as given.
    if (id == 0)
        id = newComponentId(type);
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (type == SComponentKind::WirelessSubnet) {
        setPropertyType(QStringLiteral("WirelessSubnet"));
        setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/cloud.3ds"));
        setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/wireless.png"));
    } else if (type == SComponentKind::WiredSubnet) {
        setPropertyType(QStringLiteral("WiredSubnet"));
        setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/hub.3ds"));
        setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/hub.png"));
    }
    setId(id);
    // isDefaultSubnet() answers with this flag only while the subnet has no hierarchy.
    m_defaultSubnetFlag = true;
    assignNetworkOrderNumber();
    slotCheckForRouterModel();
    applyPropagationChannelDefault();
}

SSubnet3D::SSubnet3D(SComponentKind type, SHierarchy *hierarchy)
    : SSubnet3D(type, 0, hierarchy)
{
}

// Sets neither type nor id, and leaves the scenario's propagation channel parameters alone, unlike
// the other constructors.
SSubnet3D::SSubnet3D(Runtime)
{
    m_defaultSubnetFlag = false;
    m_coverageHidden = true;
    assignNetworkOrderNumber();
    slotCheckForRouterModel();
}

// The copy gets an id and order number of its own. The network and the member set are not taken
// over, so the copy has to be bound and filled separately.
SSubnet3D::SSubnet3D(const SSubnet3D &other)
    : SAbstractPoint(other)
    , m_defaultSubnetFlag(other.m_defaultSubnetFlag)
{
    setType(other.type());
    setId(newComponentId(type()));
    assignNetworkOrderNumber();
    applyPropagationChannelDefault();
}

SSubnet3D::~SSubnet3D() = default;

// Gives an interactive scenario one propagation channel when a subnet is made. Without a current
// scenario, or in one that is not interactive, nothing is written.
void SSubnet3D::applyPropagationChannelDefault()
{
    S3DVisualizerScenario *scenario = subnetCurrentScenario();
    if (!scenario || !scenario->isInteractive())
        return;
    SConfigGlobal *level = scenario->configGlobal();
    // The channel count guards both parameters: a scenario that already has a count keeps its
    // channel name too, and a second subnet changes nothing.
    if (level->hasVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), 0))
        return;
    level->setVariable(new SModVariableEntry(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"),
                                             QStringLiteral("1"), 0));
    level->setVariable(new SModVariableEntry(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("channel0"), 0));
}

// With null, both calls below return at once, so the old name and the stored parameters stay.
void SSubnet3D::setSubnetAddress(SSubnetAddress *network)
{
    m_subnetAddress = network;
    setDefaultName();
    storeNetworkParameters();
}

// The values come from the network, so they are stored without the reactions of setVariable(),
// which would write them back and send the mask to every link.
void SSubnet3D::storeNetworkParameters()
{
    SSubnetAddress *network = m_subnetAddress.data();
    if (!network)
        return;
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), network->ipv4Address(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-ADDRESS"), network->ipv6Address(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), network->mask(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-PREFIX-LENGTH"), network->prefixLength(), 0));
}

// Stores the given texts only; neither the bound network nor its links are changed.
void SSubnet3D::updateIpv4Parameters(const QString &address, const QString &mask)
{
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), address, 0));
    storeVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), mask, 0));
}

void SSubnet3D::updateIpv6Address(const QString &address, const QString &)
{
    storeVariable(new SModVariableEntry(QStringLiteral("IPV6-ADDRESS"), address, 0));
}

// Reacts to the keywords it knows, then stores the entry whether it reacted or not. The network
// keywords must match exactly, while the GUI keywords match in any letter case.
void SSubnet3D::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    const QString keyword = entry->keyword;
    const QString value = entry->value;
    // Without a network the network keywords are only stored.
    SSubnetAddress *network = m_subnetAddress.data();
    if (keyword == QLatin1String("NETWORK-PROTOCOL")) {
        setNetworkProtocol(value);
    } else if (keyword == QLatin1String("SUBNET-IP-ADDRESS")) {
        if (network)
            network->setIpv4Address(value);
    } else if (keyword == QLatin1String("SUBNET-IP-V6-ADDRESS")) {
        if (network)
            network->setIpv6Address(value);
    } else if (keyword == QLatin1String("SUBNET-IP-V6-PREFIX-LENGTH")) {
        if (network)
            network->setPrefixLength(value);
    } else if (keyword == QLatin1String("IP-SUBNET-MASK")) {
        if (network) {
            network->setMask(value);
            // The loop runs over its own copy of the list, and each link is handed a separate
            // entry so that no two links share one.
            const QList<SLink3D *> links = network->links();
            for (SLink3D *link : links)
                link->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), value, 0));
        }
    } else if (keyword.compare(QLatin1String("GUI-NODE-2D-ICON"), Qt::CaseInsensitive) == 0) {
        setIconPath(value);
    } else if (keyword.compare(QLatin1String("GUI-NODE-3D-ICON"), Qt::CaseInsensitive) == 0) {
        setModelPath(value);
    } else if (keyword.compare(QLatin1String("GUI-SCALE-FACTOR-3D"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // The value is a percentage: "150" gives a scale of 1.5. Zero, a negative number or
        // unreadable text leaves the scale as it was, yet the entry is still stored.
        if (ok && factor > 0)
            setScaleFactor(factor / 100.0);
    }
    SModVariables::setVariable(entry);
}

void SSubnet3D::setNetworkProtocol(const QString &protocol)
{
    if (SSubnetAddress *network = m_subnetAddress.data()) {
        const QList<SLink3D *> links = network->links();
        for (SLink3D *link : links) {
            if (SInterface *interface = link->sourceInterface())
                interface->setNetworkProtocol(protocol);
            else if (SInterface *other = link->destinationInterface())
                other->setNetworkProtocol(protocol);
        }
    }
    SAbstractComponent::setNetworkProtocol(protocol);
}

// Builds "N", a number, a dash and the address; an IPv6 prefix length of 64 gives "N64-" followed
// by the IPv6 address. The text is empty without a network and for protocols with no form here,
// DUAL-IP among them.
QString SSubnet3D::defaultNameText() const
{
    const SSubnetAddress *network = m_subnetAddress.data();
    if (!network)
        return {};
    const QString protocol = networkProtocol();
    if (subnetProtocolReadsIpv4(protocol))
        return QStringLiteral("N%1-%2").arg(SSubnetAddress::hostBitCount(network->mask(), 0)).arg(network->ipv4Address());
    if (protocol == QLatin1String("IPv6"))
        return QStringLiteral("N%1-%2").arg(network->prefixLength(), network->ipv6Address());
    return {};
}

void SSubnet3D::setDefaultName()
{
    // A subnet without a network keeps its name.
    if (!m_subnetAddress)
        return;
    setName(defaultNameText());
}

QString SSubnet3D::subnetAddressText() const
{
    return subnetProtocolText(m_subnetAddress.data(), networkProtocol(), &SSubnetAddress::ipv4Address,
                              &SSubnetAddress::ipv6Address, QStringLiteral("No Subnet Address Assigned"));
}

// For IPv6 the prefix length takes the place of the mask.
QString SSubnet3D::subnetMaskText() const
{
    return subnetProtocolText(m_subnetAddress.data(), networkProtocol(), &SSubnetAddress::mask,
                              &SSubnetAddress::prefixLength, QStringLiteral("No Subnet Mask Assigned"));
}

bool SSubnet3D::isLink16Subnet() const
{
    QString value;
    // A subnet without the parameter is not a Link-16 subnet, and the value must match exactly.
    return getVariable(QStringLiteral("MAC-PROTOCOL"), 0, value) && value == QLatin1String("MAC-LINK-16");
}

// Once the subnet is in a hierarchy the flag no longer counts, and the answer is whether the
// address manager's point-to-point subnet is this very object. isDefaultIn() compares order
// numbers instead.
bool SSubnet3D::isDefaultSubnet() const
{
    if (!hierarchy())
        return m_defaultSubnetFlag;
    S3DVisualizerScenario *scenario = owningScenario();
    SSubnetAddressManager *manager = scenario ? scenario->subnetAddressManager() : nullptr;
    return manager && manager->existingPointToPointSubnet() == this;
}

void SSubnet3D::setSubnetCoverage(int state)
{
    // Any state but 0 shows the coverage, so a partly checked box counts as ticked. Without a
    // scenario just the flag changes.
    m_coverageHidden = state == 0;
    // The members' coverage links show while the box is ticked.
    if (S3DVisualizerScenario *scenario = lookupScenario())
        scenario->setMembersCoverage(this, int(SComponentKind::CoverageLink), state != 0);
}

QList<int> SSubnet3D::members() const
{
    const QSet<int> &set = memberIds();
    // A hash set has no stable order, so the ids are copied and sorted to give the same list each
    // time.
    QList<int> ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Adds the id without moving the version stamp. A later rebuild starts from an empty set, so the
// id survives it only if the topology supports it.
void SSubnet3D::addMember(int id)
{
    m_memberIds.insert(id);
    ++s_memberEdits;
    // The next refresh of the default subnet looks at this id again, as a
    // full refresh would.
    S3DVisualizerScenario *scenario = lookupScenario();
    // The id is queued for the default subnet alone, and only while the scenario's tracked version
    // equals its current topology version.
    if (scenario && scenario->m_renameTrackedVersion == scenario->topologyVersion() && isDefaultIn(scenario))
        scenario->m_memberPending.append(id);
}

bool SSubnet3D::isDefaultIn(const S3DVisualizerScenario *scenario) const
{
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    const SSubnet3D *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
    return hidden && hidden->networkOrderNumber() == networkOrderNumber();
}

namespace {
// A satellite counts as a hub because it carries its own network, as a subnet does.
bool subnetIsHub(const SAbstractComponent *c)
{
    return c->type() == SComponentKind::WiredSubnet || c->type() == SComponentKind::WirelessSubnet
        || c->type() == SComponentKind::Satellite;
}
} // namespace

// Rebuilds the set from the links indexed under this order number. The scenario, topology version
// and hub version are recorded together with it, since ensureMembers() compares all three to
// decide whether the set still holds.
void SSubnet3D::collectHubMembers(const S3DVisualizerScenario *scenario) const
{
    m_memberIds.clear();
    m_membersScenario = scenario;
    m_membersVersion = scenario->topologyVersion();
    const int key = networkOrderNumber();
    m_hubVersion = scenario->hubVersion(key);
    // The index lists the links whose hub end has this order number; the
    // ends are read as they are now.
    const auto links = scenario->m_hubLinks.constFind(key);
    // No indexed link means an empty set, which is still valid because the stamps are already
    // written.
    if (links == scenario->m_hubLinks.constEnd())
        return;
    for (SLink3D *link : *links) {
        const SAbstractComponent *source = link->source();
        const SAbstractComponent *destination = link->destination();
        if (!source || !destination)
            continue;
        // When both ends are hubs, the source is the one that counts: a link from subnet A to
        // satellite B puts B's id into A's set and nothing into B's. updateMembers() follows the
        // same rule.
        if (subnetIsHub(source)) {
            if (source->networkOrderNumber() == key)
                m_memberIds.insert(destination->id());
        } else if (subnetIsHub(destination) && destination->networkOrderNumber() == key) {
            m_memberIds.insert(source->id());
        }
    }
}

// Brings the set of an ordinary subnet up to date at the least cost: an unchanged topology returns
// at once, an unchanged hub version only moves the stamp, and anything else rebuilds the set.
void SSubnet3D::ensureMembers() const
{
    // A removal during an update can lead back here; rebuilding now would clear the set that the
    // outer update is still filling.
    if (m_updatingMembers)
        return;
    const S3DVisualizerScenario *scenario = lookupScenario();
    if (!scenario)
        return;
    if (scenario == m_membersScenario && scenario->topologyVersion() == m_membersVersion)
        return;
    // The default subnet's set changes only on a refresh, which may drop
    // links; it is never rebuilt behind a reader's back.
    if (isDefaultIn(scenario))
        return;
    // The topology moved on but this subnet's links did not. A set built at topology 10 with hub
    // version 3 is still right at topology 15 if the hub version is still 3, so just the stamp
    // becomes 15.
    if (scenario == m_membersScenario && scenario->hubVersion(networkOrderNumber()) == m_hubVersion) {
        m_membersVersion = scenario->topologyVersion();
        return;
    }
    collectHubMembers(scenario);
}

// Rebuilds the set from scratch. For the default subnet this takes three steps: walk all links to
// find its members and the devices linked elsewhere, delete placeholder links of the latter, then
// add every device left unlinked. This can therefore change the scenario's topology.
void SSubnet3D::updateMembers()
{
    // Counted before the check for a nested call, so a call that returns early still registers as
    // an edit.
    ++s_memberEdits;
    // Removing a placeholder link refreshes every subnet again; the outer
    // update finishes the work.
    if (m_updatingMembers)
        return;
    // Resets the flag on every return path below; a flag left set would block all later updates.
    const QScopedValueRollback<bool> guard(m_updatingMembers, true);
    S3DVisualizerScenario *scenario = lookupScenario();
    m_memberIds.clear();
    m_membersScenario = scenario;
    // Without a scenario the set ends up empty and its recorded scenario null, so hasMember()
    // tries again next time.
    if (!scenario)
        return;
    m_membersVersion = scenario->topologyVersion();

    // Only the default subnet needs the whole topology; any other takes
    // the links of its own order number from the index.
    SSubnetAddressManager *manager = scenario->subnetAddressManager();
    const SSubnet3D *hidden = manager ? manager->existingPointToPointSubnet() : nullptr;
    const bool isDefault = hidden && hidden->networkOrderNumber() == networkOrderNumber();
    // An ordinary subnet deletes no links, so the index is enough and the walk over the whole
    // topology is spared.
    if (!isDefault) {
        collectHubMembers(scenario);
        return;
    }

    // Devices linked to anything else leave the unlinked set; the set is
    // filtered at the end so that the walk stays linear.
    QSet<int> linkedElsewhere;
    auto same = [this](const SAbstractComponent *c) { return c && c->networkOrderNumber() == networkOrderNumber(); };

    // Nothing in this walk removes a link, so a plain copy of the list will
    // do; only the links the default subnet may delete are guarded below.
    const QList<SLink3D *> links = scenario->links();
    for (SLink3D *link : links) {
        SAbstractComponent *source = link->source();
        SAbstractComponent *destination = link->destination();
        if (!source || !destination)
            continue;
        if (subnetIsHub(source)) {
            if (same(source))
                m_memberIds.insert(destination->id());
        } else if (subnetIsHub(destination) && same(destination)) {
            m_memberIds.insert(source->id());
        }
        // A device is linked elsewhere when the other end has a different order number. A link
        // between devices 3 and 7 marks both, provided neither carries this subnet's number.
        if (destination->type() == SComponentKind::Device && !same(source))
            linkedElsewhere.insert(destination->id());
        if (source->type() == SComponentKind::Device && !same(destination))
            linkedElsewhere.insert(source->id());
    }

    // Only a placeholder link of a device linked elsewhere can go; each
    // removal can delete further links, so those are guarded.
    QList<QPointer<SLink3D>> snapshot;
    // If no device is linked elsewhere, no placeholder can go, and the second walk is skipped.
    if (!linkedElsewhere.isEmpty()) {
        for (SLink3D *link : links) {
            const SAbstractComponent *source = link->source();
            const SAbstractComponent *destination = link->destination();
            if (source && destination
                && ((source->type() == SComponentKind::Device && same(destination))
                    || (destination->type() == SComponentKind::Device && same(source))))
                snapshot.append(link);
        }
    }
    // The walk above may have inserted a device through its placeholder link; dropping that link
    // also takes the id out of the set again.
    dropPlaceholderLinks(scenario, snapshot, [&linkedElsewhere](int id) { return linkedElsewhere.contains(id); });
    // With devices 4, 5 and 6, of which 5 is linked to another subnet, this adds 4 and 6.
    // Satellites and ATM devices never join merely for being unlinked.
    for (const SNode3D *node : scenario->nodes())
        if (node->type() != SComponentKind::Satellite && node->type() != SComponentKind::AtmDevice
            && !linkedElsewhere.contains(node->id()))
            m_memberIds.insert(node->id());
    // Removing placeholder links changed the topology this set was built
    // from; the set itself already reflects it.
    m_membersVersion = scenario->topologyVersion();
}

// Deletes those links of the snapshot that tie this subnet to a device the predicate reports as
// linked elsewhere, takes the devices out of the set and returns their ids. Both refresh paths
// share it, one with a fixed set of ids and the other with a live query.
template<typename Elsewhere>
QSet<int> SSubnet3D::dropPlaceholderLinks(S3DVisualizerScenario *scenario, const QList<QPointer<SLink3D>> &snapshot,
                                          Elsewhere elsewhere)
{
    auto same = [this](const SAbstractComponent *c) { return c && c->networkOrderNumber() == networkOrderNumber(); };
    QSet<int> dropped;
    for (const QPointer<SLink3D> &link : snapshot) {
        // Removing an earlier link can have deleted this one, which turns its guarded pointer
        // null.
        if (!link)
            continue;
        SAbstractComponent *source = link->source();
        SAbstractComponent *destination = link->destination();
        SInterface *si = link->sourceInterface();
        SInterface *di = link->destinationInterface();
        // The ids below are read through the interfaces, so both must exist and still belong to a
        // node.
        if (!source || !destination || !si || !di || !si->node() || !di->node())
            continue;
        if (source->type() == SComponentKind::Device && same(destination) && elsewhere(si->nodeId())) {
            // The id is read and recorded before the link is removed, because neither the link nor
            // its interfaces may be relied on afterwards.
            m_memberIds.remove(si->nodeId());
            dropped.insert(si->nodeId());
            scenario->removeLink(link);
        } else if (destination->type() == SComponentKind::Device && same(source) && elsewhere(di->nodeId())) {
            m_memberIds.remove(di->nodeId());
            dropped.insert(di->nodeId());
            scenario->removeLink(link);
        }
    }
    return dropped;
}

// Refreshes the default subnet for the given ids alone and leaves all other members as they are,
// which avoids the full walk of updateMembers(). It does not check which subnet it runs on: the
// caller must use it for the default subnet, since unlinked devices are added.
void SSubnet3D::updateDefaultMembersOf(QList<int> ids)
{
    ++s_memberEdits;
    if (m_updatingMembers)
        return;
    const QScopedValueRollback<bool> guard(m_updatingMembers, true);
    S3DVisualizerScenario *scenario = lookupScenario();
    if (!scenario)
        return;
    const int key = networkOrderNumber();
    std::sort(ids.begin(), ids.end());
    // unique() drops only neighbouring duplicates, hence the sort before it: 7, 3, 7 becomes 3, 7.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Asks the scenario at each call, so the answers after a removal reflect the links that are
    // left.
    auto elsewhere = [scenario, key](int id) { return scenario->deviceLinksAwayFrom(id, key) > 0; };
    auto same = [key](const SAbstractComponent *c) { return c && c->networkOrderNumber() == key; };

    // The placeholder links a full refresh would drop are those of devices
    // linked elsewhere; only a touched id can have become one.
    QList<QPointer<SLink3D>> snapshot;
    for (int id : std::as_const(ids)) {
        if (!elsewhere(id))
            continue;
        const S3DVisualizerScenario::DeviceRecord *record = scenario->m_deviceRecords.find(id);
        if (!record)
            continue;
        for (SLink3D *link : record->links) {
            const SAbstractComponent *source = link->source();
            const SAbstractComponent *destination = link->destination();
            // The same link can turn up in the records of two ids, so it is taken once. As in the
            // full refresh, only links between a device and this subnet qualify.
            if (source && destination
                && ((source->type() == SComponentKind::Device && same(destination))
                    || (destination->type() == SComponentKind::Device && same(source)))
                && !snapshot.contains(link))
                snapshot.append(link);
        }
    }
    const QSet<int> dropped = dropPlaceholderLinks(scenario, snapshot, elsewhere);

    // Looked up only after the drop, because removing links can change this table and leave an
    // earlier iterator invalid.
    const auto hubCounts = scenario->m_hubMemberCounts.constFind(key);
    const bool anyHub = hubCounts != scenario->m_hubMemberCounts.constEnd();
    for (int id : std::as_const(ids)) {
        // These ids have just lost their placeholder link and are already out of the set.
        if (dropped.contains(id))
            continue;
        const bool linked = anyHub && hubCounts->value(id) > 0;
        // An id belongs here if a hub link ties it to this subnet, or if it is a plain device with
        // no link elsewhere. Device 9 without links joins, and leaves again once it is linked to
        // another subnet.
        if (linked || (scenario->isPlainDeviceId(id) && !elsewhere(id)))
            m_memberIds.insert(id);
        else
            m_memberIds.remove(id);
    }
    m_membersScenario = scenario;
    // Read after the removals above, so that they do not make the set look stale.
    m_membersVersion = scenario->topologyVersion();
}

// Writes the ids in ascending order and shortens runs: 1, 2, 3, 5, 8, 9 becomes "1 thru 3, 5, 8,
// 9". A repeated id is not merged, so 4, 4, 5 is written as "4, 4, 5".
QString SSubnet3D::formatMemberList(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    QString text;
    qsizetype i = 0;
    while (i < ids.size()) {
        const int start = ids.at(i);
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(start);
        qsizetype end = i;
        // Compared in 64 bits, since adding 1 to the largest int would overflow.
        while (end + 1 < ids.size() && qint64(ids.at(end + 1)) == qint64(ids.at(end)) + 1)
            ++end;
        // A run of two is written as two ids; "thru" starts at three.
        if (end == i + 1)
            text += QStringLiteral(", ") + QString::number(ids.at(end));
        else if (end > i + 1)
            text += QStringLiteral(" thru ") + QString::number(ids.at(end));
        i = end + 1;
    }
    return text;
}

QString SSubnet3D::memberListText() const
{
    // parseMemberList() strips these braces again, and an empty set gives "{}", which reads back
    // as no ids.
    return QLatin1Char('{') + formatMemberList(members()) + QLatin1Char('}');
}

// Appends to the list without clearing it, in text order and with duplicates kept. A piece that
// cannot be read is skipped and the rest still counts.
void SSubnet3D::parseMemberList(const QString &text, QList<int> &out)
{
    QString t = text;
    t.remove(QLatin1Char('{'));
    t.remove(QLatin1Char('}'));
    t = t.simplified();
    const QStringList pieces = t.split(QLatin1Char(','));
    // The ranges of one text together stay within the same bound as one
    // range: many long ranges in a short text would otherwise grow the list
    // without limit.
    qint64 rangeIds = 0;
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1String("thru"))) {
            const QStringList parts = piece.split(QStringLiteral("thru"));
            // A piece such as "1 thru 3 thru 5" splits into three parts and is ignored.
            if (parts.size() != 2)
                continue;
            bool okFirst = false, okLast = false;
            const int first = parts.at(0).trimmed().toInt(&okFirst);
            const int last = parts.at(1).trimmed().toInt(&okLast);
            if (!okFirst || !okLast || last < first)
                continue;
            // Taken in 64 bits, because a range from the smallest to the largest int has more ids
            // than an int can count.
            const qint64 length = qint64(last) - qint64(first) + 1;
            // A skipped range uses up nothing: with 10 ids left, a range of 11 is logged and
            // passed over, and a later one of 10 still fits.
            if (length > maxRangeLength - rangeIds) {
                SVisualizerHost::log(QStringLiteral("ERROR: Node range too long, skipped: %1").arg(piece.trimmed()),
                                     true);
                continue;
            }
            rangeIds += length;
            // An int counter could not get past a last id equal to the int maximum, so the loop
            // counts in 64 bits.
            for (qint64 id = first; id <= last; ++id)
                out.append(int(id));
            continue;
        }
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        // Single ids do not count towards the range bound; the empty piece between two commas
        // fails to convert and adds nothing.
        if (ok)
            out.append(id);
    }
}

// Looks in the run-time records first, then in the member set, which is refreshed if its stamps
// are out of date. For the default subnet that refresh can delete placeholder links, so this
// question may change the topology.
bool SSubnet3D::hasMember(int id)
{
    for (const RuntimeMember &record : std::as_const(m_runtimeMembers))
        if (record[6] == id)
            return true;
    // The member text reads back to exactly the member set, so an
    // unchanged topology answers from the set.
    S3DVisualizerScenario *scenario = lookupScenario();
    if (!scenario || scenario != m_membersScenario || scenario->topologyVersion() != m_membersVersion) {
        // An ordinary subnet takes the cheaper path, which may just move the stamp. Without a
        // scenario updateMembers() empties the set, and the answer is false.
        if (scenario && !isDefaultIn(scenario))
            ensureMembers();
        else
            updateMembers();
    }
    return m_memberIds.contains(id);
}
