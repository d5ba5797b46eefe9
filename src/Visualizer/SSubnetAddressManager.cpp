/*
 * Keeps track of which links and points sit on each network of a scenario, along with a pool for
 * type 0 devices and a default wireless subnet built on demand. addLink() ties link and network
 * together in both directions, and a dying network unties the links that still point to it.
 * Devices enter the pool through assignPointAddress() and can leave through releasePointAddress()
 * once they have no links. The networks hold plain pointers, so links and points must be removed
 * from them before being deleted.
 */
#include "Visualizer/SSubnetAddressManager.h"

#include "PropertyDialog/SModVariableEntry.h"
#include "Visualizer/S3DVisualizerScenario.h"
#include "Visualizer/SHierarchy.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SLink3D.h"
#include "Visualizer/SNode3D.h"
#include "Visualizer/SSubnet3D.h"

SSubnetAddress::SSubnetAddress() = default;

SSubnetAddress::SSubnetAddress(const QString &ipv4Address, const QString &ipv6Address)
    : m_ipv4Address(ipv4Address)
    , m_ipv6Address(ipv6Address)
{
}

SSubnetAddress::~SSubnetAddress()
{
    // A link that has since been given to another network keeps that address; only pointers to
    // this dying network are cleared.
    for (SLink3D *link : std::as_const(m_links))
        if (link->linkAddress() == this)
            link->setLinkAddress(nullptr);
}

void SSubnetAddress::addLink(SLink3D *link)
{
    if (!link)
        return;
    m_links.append(link);
    link->setLinkAddress(this);
}

// Only the list entry goes; the link's own pointer to this network is left as it is.
void SSubnetAddress::removeLink(SLink3D *link)
{
    m_links.removeOne(link);
}

void SSubnetAddress::addMember(SAbstractPoint *point)
{
    if (point && !m_members.contains(point))
        m_members.append(point);
}

void SSubnetAddress::removeMember(SAbstractPoint *point)
{
    m_members.removeOne(point);
}

void SSubnetAddress::releaseInterfaceAddress(SInterface *)
{
}

SSubnetAddressManager::SSubnetAddressManager(S3DVisualizerScenario *scenario)
    : m_scenario(scenario)
    , m_poolNetwork(new SSubnetAddress(QStringLiteral("269.0.0.0"), QStringLiteral("4000:0:0:0:0:0:0:0")))
{
}

SSubnetAddressManager::~SSubnetAddressManager()
{
    delete m_poolNetwork;
    qDeleteAll(m_loadedNetworks);
    // The guarded pointer is null if the subnet was already destroyed elsewhere, which makes this
    // delete do nothing.
    delete m_pointToPointSubnet.data();
}

SSubnet3D *SSubnetAddressManager::existingPointToPointSubnet() const
{
    return m_pointToPointSubnet.data();
}

// Drops the pointer without deleting the subnet. The destructor then leaves that subnet alone, and
// the next pointToPointSubnet() call builds a new one.
void SSubnetAddressManager::forgetPointToPointSubnet()
{
    m_pointToPointSubnet = nullptr;
}

SSubnet3D *SSubnetAddressManager::pointToPointSubnet()
{
    if (m_pointToPointSubnet)
        return m_pointToPointSubnet.data();
    SHierarchy *root = m_scenario ? m_scenario->rootHierarchy() : nullptr;
    if (!root)
        return nullptr;
    auto *subnet = new SSubnet3D(6, root);
    subnet->setDefaultSubnet(true);
    // Stored before the subnet is added to the scenario, so a nested request during addSubnet()
    // gets this subnet instead of building a second.
    m_pointToPointSubnet = subnet;
    subnet->setVariable(new SModVariableEntry(QStringLiteral("LINK-MAC-PROTOCOL"), QStringLiteral("None"), 0));
    assignPointAddress(subnet);
    m_scenario->addSubnet(subnet);
    subnet->setVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("169.0.0.0"), 0));
    subnet->setVariable(
        new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-ADDRESS"), QStringLiteral("3000:0:0:0:0:0:0:0"), 0));
    subnet->setDefaultName();
    return subnet;
}

void SSubnetAddressManager::attachToPointToPointSubnet(SNode3D *)
{
    // Placeholder links to the default wireless subnet come with the link
    // addressing; until then unlinked devices simply stay in the pool.
}

// Only type 0 points enter the pool, and addMember() keeps a repeated call from listing one twice.
void SSubnetAddressManager::assignPointAddress(SAbstractPoint *point)
{
    if (point && point->type() == 0)
        m_poolNetwork->addMember(point);
}

void SSubnetAddressManager::releasePointAddress(SAbstractPoint *point)
{
    // A point that still has links keeps its place, so callers must detach the last link first.
    // After that the pool is searched before the active networks, and the point leaves the first
    // one that lists it.
    if (!point || !point->links().isEmpty())
        return;
    if (point->type() == 0 && m_poolNetwork->members().contains(point)) {
        m_poolNetwork->removeMember(point);
        return;
    }
    for (SSubnetAddress *network : std::as_const(m_activeNetworks)) {
        if (network->members().contains(point)) {
            network->removeMember(point);
            return;
        }
    }
}
