// How the scenario's elements are connected: the read-only look-ups the
// views, the animation handlers, the editors and the writer ask by id.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"

#include <climits>

namespace {

quint64 pairKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (quint64(quint32(a)) << 32) | quint32(b);
}

quint64 endKey(int id, int number)
{
    return (quint64(quint32(id)) << 32) | quint32(number);
}

// The first value a walk in list order meets stays.
template<typename Key, typename Value>
void keepFirst(QHash<Key, Value> &table, const Key &key, Value value)
{
    if (!table.contains(key))
        table.insert(key, value);
}

int interfaceIndexOf(const SInterface *interface)
{
    return interface ? interface->index() : 0;
}

SVector3 displayPositionOf(SAbstractComponent *element)
{
    auto *point = qobject_cast<SAbstractPoint *>(element);
    return point ? point->displayPosition() : SVector3();
}

} // namespace

const S3DVisualizerScenario::TopologyIndex &S3DVisualizerScenario::topologyIndex(bool withSubnets) const
{
    // The views ask these by the thousand while nothing changes (a scene
    // laying out every device's queues); a walk of the lists per question
    // made that quadratic. Every change of the lists steps the topology
    // version, so the tables are made again on the first question after one.
    TopologyIndex &index = m_topologyIndex;
    const bool stale = index.version != m_topologyVersion || index.linkCount != m_links.size()
        || index.subnetCount != m_subnets.size() || index.indexEdits != SInterface::indexEdits()
        || index.endEdits != SLink3D::endEdits();
    if (stale) {
        index.byPair.clear();
        index.bySourceEnd.clear();
        index.byEnd.clear();
        index.byPair.reserve(m_links.size());
        index.bySourceEnd.reserve(m_links.size());
        for (SLink3D *link : m_links) {
            if (!link)
                continue;
            const int s = link->sourceId();
            const int t = link->destinationId();
            // The walk in list order finds the first link: later ones never
            // replace it.
            keepFirst(index.byPair, pairKey(s, t), link);
            keepFirst(index.bySourceEnd, endKey(s, link->sourceEndNumber()), link);
            const TopologyIndex::End end{s, t, interfaceIndexOf(link->sourceInterface()),
                                         interfaceIndexOf(link->destinationInterface()), link->isPointToPoint()};
            index.byEnd[s].append(end);
            if (t != s)
                index.byEnd[t].append(end);
        }
        index.version = m_topologyVersion;
        index.indexEdits = SInterface::indexEdits();
        index.endEdits = SLink3D::endEdits();
        index.linkCount = m_links.size();
        index.subnetCount = m_subnets.size();
        index.subnetsKnown = false;
    }
    if (withSubnets && (!index.subnetsKnown || index.memberEdits != SSubnet3D::memberEdits())) {
        index.subnetOfMember.clear();
        for (SSubnet3D *subnet : m_subnets) {
            if (!subnet)
                continue;
            // The same refresh the member test makes before it reads.
            subnet->hasMember(INT_MIN);
            for (const SSubnet3D::RuntimeMember &record : subnet->runtimeMembers())
                keepFirst(index.subnetOfMember, record[6], subnet);
            for (int id : subnet->memberIds())
                keepFirst(index.subnetOfMember, id, subnet);
        }
        index.subnetsKnown = true;
        index.memberEdits = SSubnet3D::memberEdits();
    }
    return index;
}

SLink3D *S3DVisualizerScenario::findLinkBetween(int firstId, int secondId) const
{
    return topologyIndex(false).byPair.value(pairKey(firstId, secondId));
}

SLink3D *S3DVisualizerScenario::findLinkFromInterface(int deviceId, int endNumber) const
{
    return topologyIndex(false).bySourceEnd.value(endKey(deviceId, endNumber));
}

SVector3 S3DVisualizerScenario::linkDirectionAt(int deviceId, int interfaceIndex) const
{
    const SVector3 none(1, 0, 0);
    const TopologyIndex &index = topologyIndex(false);
    const auto it = index.byEnd.constFind(deviceId);
    if (it == index.byEnd.constEnd())
        return none;
    // Only the links with an end at the device can match; they are kept in
    // list order, so the first match is the list walk's.
    for (const TopologyIndex::End &link : *it) {
        const int s = link.source;
        const int t = link.destination;
        SAbstractComponent *from = nullptr;
        SAbstractComponent *to = nullptr;
        if (s == deviceId && link.sourceIndex == interfaceIndex) {
            from = getNodeById(s);
            to = getNodeById(t);
        } else if (t == deviceId && link.destinationIndex == interfaceIndex) {
            from = getNodeById(t);
            to = link.pointToPoint ? getNodeById(s) : static_cast<SAbstractComponent *>(subnetAt(s));
        } else {
            continue;
        }
        if (!from || !to)
            return none;
        return normalizedVector(vectorDifference(displayPositionOf(to), displayPositionOf(from)));
    }
    return none;
}

SSubnet3D *S3DVisualizerScenario::subnetContainingNode(int deviceId) const
{
    return topologyIndex(true).subnetOfMember.value(deviceId);
}

QString S3DVisualizerScenario::subnetAddressText(int position) const
{
    SSubnet3D *subnet = position >= 0 && position < m_subnets.size() ? m_subnets.at(position) : nullptr;
    if (!subnet)
        return QStringLiteral("Invalid address");
    char buffer[100] = {};
    const SSubnet3D::RuntimeAddress words = subnet->runtimeAddress();
    if (subnet->runtimeAddressFamily() == 1) {
        IO_ConvertIpv4AddressToString(words[0], buffer);
    } else if (subnet->runtimeAddressFamily() == 2) {
        // The IPv6 address is kept as four words, most significant first.
        unsigned char bytes[16];
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                bytes[w * 4 + b] = (unsigned char)(words[w] >> (24 - 8 * b));
        IO_ConvertIpv6AddressToString(bytes, buffer, false);
    }
    const QString text = QString::fromLatin1(buffer);
    return text.isEmpty() ? subnet->subnetAddressText() : text;
}

SSubnet3D *S3DVisualizerScenario::findLink16Subnet() const
{
    for (SSubnet3D *subnet : m_subnets)
        if (subnet && subnet->isLink16Subnet())
            return subnet;
    return nullptr;
}

bool S3DVisualizerScenario::hasPedestrianMobilityNode() const
{
    for (SNode3D *node : m_nodes) {
        QString mobility;
        if (node && node->getVariable(QStringLiteral("MOBILITY"), 0, mobility)
            && mobility == QLatin1String("PEDESTRIAN-MOBILITY"))
            return true;
    }
    return false;
}

bool S3DVisualizerScenario::isApplicationAllowed(const SAbstractComponent *first, const SAbstractComponent *second)
{
    const auto end = [](const SAbstractComponent *c) {
        return c && (c->type() == SComponentKind::Device || isAtmEndSystem(c));
    };
    return end(first) && end(second);
}
