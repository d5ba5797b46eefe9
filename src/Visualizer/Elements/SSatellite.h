#pragma once

#include "Visualizer/Elements/SNode3D.h"

#include <QPointer>

class SSubnetAddress;

// A satellite (type 3): a device that carries its own network, like a
// subnet; the links to it form the satellite network.
class SSatellite : public SNode3D
{
    Q_OBJECT
public:
    explicit SSatellite(int id = 0, SHierarchy *hierarchy = nullptr);
    SSatellite(const SSatellite &other);

    SSubnetAddress *subnetAddress() const { return m_subnetAddress.data(); }
    // Binds the network and stores its four parameters without reactions.
    void setSubnetAddress(SSubnetAddress *network);

private:
    QPointer<SSubnetAddress> m_subnetAddress;

    // ---- satellite kind: its own parameter reactions and network text ----
public:
    // Replaces the device reactions: only the name, the protocol and,
    // with a network, the network's addresses react.
    void setVariable(SModVariableEntry *entry) override;
    // The satellite network's interfaces follow the protocol.
    void setNetworkProtocol(const QString &protocol) override;
    // The network's address text, or "No Subnet Address Assigned".
    QString subnetAddressText() const;
};
