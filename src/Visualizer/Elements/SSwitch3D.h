#pragma once

#include "Visualizer/Elements/SNode3D.h"

#include <QMap>

#include <memory>

class SSwitchPort;
class SVLanInfo;

// A switch: a device of type 1 whose links end at its ports.
class SSwitch3D : public SNode3D
{
    Q_OBJECT
public:
    // VLAN id (the array index of the VLAN set parameters) to its record.
    using VlanTable = QMap<int, std::shared_ptr<SVLanInfo>>;

    explicit SSwitch3D(int id = 0, SHierarchy *hierarchy = nullptr);
    // The copy has no ports and no VLANs.
    SSwitch3D(const SSwitch3D &other);
    ~SSwitch3D() override;

    // Replaces the VLAN table with copies of the given records, owned by
    // this switch; the given table stays the caller's.
    void setVlanInfo(const VlanTable &table);
    // A copy of the table; the records are shared with the switch.
    VlanTable vlanInfo() const { return m_vlanTable; }

private:
    VlanTable m_vlanTable;

    // ---- switch ports (links and subnets) ----
public:
    // Numbers the port by the current port count, names it and gives it
    // the lowest free identifier; then lists it.
    void addPort(SSwitchPort *port);
    // Deletes the port and renumbers and renames the others.
    void removePort(SSwitchPort *port);
    bool isPortIdentifierFree(int number) const;
    void sortPorts();
    // The ports in identifier order.
    QList<SSwitchPort *> ports();
    // The ports in no particular order, for callers that only ask which
    // ports there are: sorting reads every port's identifier text.
    const QList<SSwitchPort *> &portsUnordered() const { return m_ports; }

private:
    QList<SSwitchPort *> m_ports;
};
