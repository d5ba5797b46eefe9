/*
 * Keeps a satellite's address parameters and its bound network in step. Binding a network copies
 * its address texts into the parameters, and setting one of those parameters later writes the
 * value back into the network. Mask and protocol changes also travel along the network's links.
 * The network is held through a guarded pointer, so each use tests it for null first.
 */
#include "Visualizer/Elements/SSatellite.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

SSatellite::SSatellite(int id, SHierarchy *hierarchy)
    : SNode3D(id, hierarchy)
{
    setType(SComponentKind::Satellite);
    setPropertyType(QStringLiteral("Satellite"));
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/satellite.3ds"));
    setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/satellite.png"));
    // A satellite orders its interfaces after the device it was made as.
    assignNetworkOrderNumber();
    slotCheckForRouterModel();
}

// The network binding is not taken over: a copy has no network until setSubnetAddress() gives it
// one.
SSatellite::SSatellite(const SSatellite &other)
    : SNode3D(other)
{
    setType(other.type());
    assignNetworkOrderNumber();
}

void SSatellite::setSubnetAddress(SSubnetAddress *network)
{
    // Null unbinds the network and leaves the parameters stored earlier as they are.
    m_subnetAddress = network;
    if (!network)
        return;
    // Stored directly, because setVariable() would write the same texts back into the network and
    // push the mask to its links.
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-ADDRESS"), network->ipv4Address(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-ADDRESS"), network->ipv6Address(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), network->mask(), 0));
    storeVariable(new SModVariableEntry(QStringLiteral("SUBNET-IP-V6-PREFIX-LENGTH"), network->prefixLength(), 0));
}

// ---- satellite kind: parameter reactions ---------------------------------

QString SSatellite::subnetAddressText() const
{
    if (SSubnetAddress *network = m_subnetAddress.data())
        return network->addressText();
    return QStringLiteral("No Subnet Address Assigned");
}

void SSatellite::setNetworkProtocol(const QString &protocol)
{
    if (SSubnetAddress *network = m_subnetAddress.data()) {
        const QList<SLink3D *> links = network->links();
        for (SLink3D *link : links) {
            // Both ends are told, so the interface at the far end of a link changes protocol
            // together with the near one.
            if (SInterface *end = link->sourceInterface())
                end->setNetworkProtocol(protocol);
            if (SInterface *end = link->destinationInterface())
                end->setNetworkProtocol(protocol);
        }
    }
    // Names the component's version explicitly, which keeps the device's own override from
    // running.
    SAbstractComponent::setNetworkProtocol(protocol);
}

void SSatellite::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    const QString keyword = entry->keyword;
    const QString value = entry->value;
    SSubnetAddress *network = m_subnetAddress.data();
    if (keyword == QLatin1String("HOSTNAME"))
        setName(value);
    if (keyword == QLatin1String("NETWORK-PROTOCOL"))
        setNetworkProtocol(value);
    if (network) {
        if (keyword == QLatin1String("SUBNET-IP-ADDRESS"))
            network->setIpv4Address(value);
        if (keyword == QLatin1String("SUBNET-IP-V6-ADDRESS"))
            network->setIpv6Address(value);
        if (keyword == QLatin1String("SUBNET-IP-V6-PREFIX-LENGTH"))
            network->setPrefixLength(value);
        if (keyword == QLatin1String("IP-SUBNET-MASK")) {
            network->setMask(value);
            const QList<SLink3D *> links = network->links();
            for (SLink3D *link : links)
                link->setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), value, 0));
        }
    }
    // Every entry is stored, whether or not it caused a reaction or a network is bound.
    storeVariable(entry);
}
