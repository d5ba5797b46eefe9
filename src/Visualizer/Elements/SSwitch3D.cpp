#include "Visualizer/Elements/SSwitch3D.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"

#include <algorithm>

SSwitch3D::SSwitch3D(int id, SHierarchy *hierarchy)
    : SNode3D(id, hierarchy)
{
    setType(SComponentKind::Switch);
    setPropertyType(QStringLiteral("Switch"));
    const QString home = qEnvironmentVariable("KELIO_HOME");
    setModelPath(home + QStringLiteral("/gui/icons/3Dmodels/switch.3ds"));
    setIconPath(home + QStringLiteral("/gui/icons/3Dvisualizer/icons/switch.png"));
    // The device part looked for a model of the device kind.
    slotCheckForRouterModel();
}

SSwitch3D::SSwitch3D(const SSwitch3D &other)
    : SNode3D(other)
{
    setType(other.type());
    setPropertyType(QStringLiteral("Switch"));
}

SSwitch3D::~SSwitch3D()
{
    // A record someone still shares must not point at a destroyed switch.
    for (const std::shared_ptr<SVLanInfo> &record : std::as_const(m_vlanTable))
        if (record && record->owner() == this)
            record->setOwner(nullptr);
    m_vlanTable.clear();
    // Links release their ends after this part of the object is gone, when
    // they can no longer find the ports through a switch.
    qDeleteAll(m_ports);
    m_ports.clear();
}

void SSwitch3D::setVlanInfo(const VlanTable &table)
{
    VlanTable fresh;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        auto record = std::make_shared<SVLanInfo>();
        if (it.value()) {
            record->setMemberSet(it.value()->memberSet());
            record->setUntaggedMemberSet(it.value()->untaggedMemberSet());
        }
        record->setOwner(this);
        fresh.insert(it.key(), record);
    }
    m_vlanTable = fresh;
}

// ---- switch ports (links and subnets) ----

void SSwitch3D::addPort(SSwitchPort *port)
{
    if (!port)
        return;
    port->setId(int(m_ports.size()));
    port->setDefaultName();
    int identifier = 1;
    while (!isPortIdentifierFree(identifier))
        ++identifier;
    port->setPortIdentifier(identifier);
    m_ports.append(port);
}

void SSwitch3D::removePort(SSwitchPort *port)
{
    const qsizetype i = m_ports.indexOf(port);
    if (i < 0)
        return;
    m_ports.removeAt(i);
    delete port;
    for (qsizetype k = 0; k < m_ports.size(); ++k) {
        m_ports.at(k)->setId(int(k));
        m_ports.at(k)->setDefaultName();
    }
}

bool SSwitch3D::isPortIdentifierFree(int number) const
{
    for (const SSwitchPort *port : m_ports)
        if (port->portIdentifier() == number)
            return false;
    return true;
}

void SSwitch3D::sortPorts()
{
    std::stable_sort(m_ports.begin(), m_ports.end(), [](const SSwitchPort *a, const SSwitchPort *b) {
        return a->portIdentifier() < b->portIdentifier();
    });
}

QList<SSwitchPort *> SSwitch3D::ports()
{
    sortPorts();
    return m_ports;
}
