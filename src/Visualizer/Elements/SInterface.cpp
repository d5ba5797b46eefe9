/*
 * Models a network interface of a node: its name, protocols, addresses, link and faults.
 * setVariable mirrors certain variables into fields as they are stored, and effectiveVariable
 * looks beyond the interface for values it does not hold itself. An address has a current, an
 * assigned and a runtime field; the address setters write all three, while setVariable touches the
 * current one. The address texts and comparisons call settlePoolAddress before reading, and
 * changes are announced with notePoolAddressChange first, because a pool may be holding addresses
 * back. Faults are shared by pointer between a live list and a backup.
 */
#include "Visualizer/Elements/SInterface.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

namespace {
S3DVisualizerScenario *currentScenario()
{
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

QString orNotAvailable(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}
} // namespace

SInterface::SInterface(SAbstractPoint *owner, int index)
{
    setType(SComponentKind::Interface);
    // Set before attachToNode, which registers an interface only when it has no node yet.
    // Registration is thus left to the end of the constructor, when id and name are set, and
    // happens once.
    m_node = owner;
    if (owner) {
        setHierarchy(owner->hierarchy());
        attachToNode(owner, index);
    } else if (S3DVisualizerScenario *scenario = currentScenario()) {
        setHierarchy(scenario->rootHierarchy());
    }
    if (owner && owner->hierarchy() && owner->hierarchy()->scenario())
        registerWith(owner->hierarchy()->scenario());
}

// The address fields, the node and the fault lists start empty, and the copy goes into the current
// scenario's root hierarchy. As it has no node yet, attachToNode or setNode can register it later.
SInterface::SInterface(const SInterface &other)
    : SAbstractComponent(other)
    , m_macProtocol(other.m_macProtocol)
    , m_networkProtocol(other.m_networkProtocol)
    , m_routingProtocol(other.m_routingProtocol)
    , m_routingProtocolIpv6(other.m_routingProtocolIpv6)
    , m_virtualNode(other.m_virtualNode)
    , m_phyModel(other.m_phyModel)
{
    S3DVisualizerScenario *scenario = currentScenario();
    setHierarchy(scenario ? scenario->rootHierarchy() : nullptr);
    setType(other.type());
}

SInterface::~SInterface()
{
    // A link end whose interface goes reads as index 0 from now on.
    ++s_indexEdits;
    notePoolAddressChange();
    S3DVisualizerScenario *scenario = nullptr;
    if (SAbstractPoint *device = m_node.data())
        if (SHierarchy *h = device->hierarchy())
            scenario = h->scenario();
    if (!scenario)
        scenario = m_registeredWith.data();
    if (scenario)
        scenario->interfaceDestroyed(this);
    // An entry may be in both lists or in either one alone: each is freed
    // once.
    for (SFaults *fault : std::as_const(m_savedFaults))
        if (!m_faults.contains(fault))
            delete fault;
    qDeleteAll(m_faults);
}

void SInterface::registerWith(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    scenario->addComponent(this);
    m_registeredWith = scenario;
}

void SInterface::setListedBy(S3DVisualizerScenario *scenario)
{
    m_registeredWith = scenario;
}

void SInterface::attachToNode(SAbstractPoint *device, int index)
{
    // Must look at m_node before the assignment below: only an interface that had no node is
    // registered, so moving it to another device does not add it again.
    if (!m_node && device && device->hierarchy() && device->hierarchy()->scenario())
        registerWith(device->hierarchy()->scenario());
    m_node = device;
    // Positive indexes count from 1, ids and names from 0: index 3 gives id 2 and "Interface2".
    // Index 0 is kept, so 0 and 1 both give "Interface0".
    const int n = index > 0 ? index - 1 : index;
    const bool atm = device && device->type() == SComponentKind::AtmDevice;
    const QString interfaceName = (atm ? QStringLiteral("ATMInterface") : QStringLiteral("Interface")) + QString::number(n);
    setPropertyType(atm ? QStringLiteral("ATMInterface") : QStringLiteral("Interface"));
    setId(n);
    setName(interfaceName);
    addVariable(QStringLiteral("INTERFACE-NAME"), interfaceName);
}

void SInterface::setNode(SAbstractPoint *device)
{
    SVisualizerHost *host = SVisualizerHost::instance();
    const bool cut = host && host->isCutInProgress();
    // Unlike attachToNode, this keeps the id and the name. During a cut the interface is not
    // registered, and a null device clears the hierarchy as well.
    if (!m_node && device && device->hierarchy() && device->hierarchy()->scenario() && !cut)
        registerWith(device->hierarchy()->scenario());
    m_node = device;
    setHierarchy(device ? device->hierarchy() : nullptr);
}

int SInterface::nodeId() const
{
    return m_node ? m_node->id() : 0;
}

void SInterface::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    const QString &keyword = entry->keyword;
    const QString &value = entry->value;
    if (keyword == QLatin1String("INTERFACE-NAME")) {
        setName(value);
    } else if (keyword == QLatin1String("MAC-PROTOCOL")) {
        m_macProtocol = value;
    } else if (keyword == QLatin1String("NETWORK-PROTOCOL")) {
        m_networkProtocol = value;
    } else if (keyword == QLatin1String("ROUTING-PROTOCOL")) {
        // The field chosen depends on m_networkProtocol, so NETWORK-PROTOCOL has to be set before
        // ROUTING-PROTOCOL. Under other protocols, DUAL-IP among them, neither field changes and
        // the value is held as a variable only.
        if (m_networkProtocol == QLatin1String("IP") || m_networkProtocol == QLatin1String("NONE"))
            m_routingProtocol = value;
        else if (m_networkProtocol == QLatin1String("IPv6"))
            m_routingProtocolIpv6 = value;
    } else if (keyword == QLatin1String("PHY-MODEL")) {
        m_phyModel = value;
    } else if (keyword == QLatin1String("IP-ADDRESS")) {
        // The assigned address is left as it was; a difference between the two is what
        // isAddressModified() reports.
        notePoolAddressChange();
        if (!isAtmInterface())
            m_ipv4Address = value;
    } else if (keyword == QLatin1String("IPV6-ADDRESS")) {
        notePoolAddressChange();
        m_ipv6Address = value;
    }
    SModVariables::setVariable(entry);
}

void SInterface::takeWidenedMask(const QString &mask)
{
    // setVariable has no reaction to the mask, so a mask held is
    // overwritten in place.
    if (!overwriteValue(QStringLiteral("IP-SUBNET-MASK"), 0, mask))
        setVariable(new SModVariableEntry(QStringLiteral("IP-SUBNET-MASK"), mask, 0));
}

void SInterface::setNetworkProtocol(const QString &protocol)
{
    m_networkProtocol = protocol;
    setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"), protocol, 0));
}

bool SInterface::isUnnumbered() const
{
    QString text;
    return getVariable(QStringLiteral("UNNUMBERED"), 0, text) && text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

bool SInterface::isAddressModified() const
{
    settlePoolAddress();
    return m_ipv4Address.compare(m_assignedIpv4Address, Qt::CaseInsensitive) != 0;
}

bool SInterface::isIpv6AddressModified() const
{
    settlePoolAddress();
    return m_ipv6Address.compare(m_assignedIpv6Address, Qt::CaseInsensitive) != 0;
}

void SInterface::setVirtualNode(bool on)
{
    m_virtualNode = on;
    if (m_node && m_node->type() == SComponentKind::Device)
        if (auto *device = qobject_cast<SNode3D *>(m_node.data()))
            device->setVirtualNode(on);
}

bool SInterface::isFirstInterface()
{
    if (!m_node)
        return false;
    QList<SInterface *> interfaces;
    m_node->collectInterfaces(interfaces);
    return !interfaces.isEmpty() && interfaces.first() == this;
}

// A link counts only while it is listed at the interface's node; a pointer still held in m_link
// after that reads as no link.
SLink3D *SInterface::attachedLink() const
{
    SLink3D *link = m_link.data();
    if (!link || !link->isListedAt(m_node.data()))
        return nullptr;
    Q_ASSERT(link->sourceInterface() == this || link->destinationInterface() == this);
    return link;
}

bool SInterface::isAtmInterface() const
{
    // ATM links join ATM devices only (the scenario's link rule), so the
    // interface of any other node is no ATM interface: no walk of its
    // node's links, which listing every interface would repeat per
    // interface.
    if (m_node && m_node->type() != SComponentKind::AtmDevice)
        return false;
    SLink3D *link = attachedLink();
    if (!link)
        return m_node && m_node->type() == SComponentKind::AtmDevice
            && m_node->propertyType() == QLatin1String("Switch");
    return link->type() == SComponentKind::AtmLink;
}

// For subnet and satellite links this is the subnet or satellite the link leads to, for other
// links the link itself. A satellite's interface without a link gives the satellite.
SAbstractComponent *SInterface::connectedElement() const
{
    if (!m_node)
        return nullptr;
    SLink3D *link = attachedLink();
    if (!link)
        return m_node->type() == SComponentKind::Satellite ? m_node.data() : nullptr;
    const SComponentKind t = link->type();
    if (t == SComponentKind::SatelliteLink || t == SComponentKind::SubnetLink
        || t == SComponentKind::WirelessSubnetLink) {
        // The subnet or satellite can be either end. The source is tested first, and if it is
        // neither, the destination is returned without a test.
        SAbstractComponent *source = link->source();
        if (source
            && (source->type() == SComponentKind::Satellite || source->type() == SComponentKind::WiredSubnet
                || source->type() == SComponentKind::WirelessSubnet))
            return source;
        return link->destination();
    }
    return link;
}

// The nearest holder wins: the interface, then the connected element, the node, the scenario's
// global settings and last the catalogue's default. A MAC-PROTOCOL held by both the subnet and the
// node is therefore taken from the subnet.
QString SInterface::effectiveVariable(const QString &keyword) const
{
    QString value;
    if (getVariable(keyword, 0, value))
        return value;
    if (SAbstractComponent *element = connectedElement())
        if (element->getVariable(keyword, 0, value))
            return value;
    if (m_node && m_node->getVariable(keyword, 0, value))
        return value;
    if (S3DVisualizerScenario *scenario = lookupScenario())
        if (scenario->configGlobal()->getVariable(keyword, 0, value))
            return value;
    const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(propertyType(), keyword);
    if (variables && !variables->isEmpty())
        return variables->first()->attribute(QStringLiteral("default"));
    return {};
}

QString SInterface::addressTextFor(const QString &ipv4, const QString &ipv6)
{
    const QString protocol = effectiveVariable(QStringLiteral("NETWORK-PROTOCOL"));
    // Refreshes the field from the effective value, which may come from the subnet or the node.
    // setVariable and routingProtocolText() read this field, so asking for an address text can
    // change what they do.
    m_networkProtocol = protocol;
    QString text;
    if (protocol == QLatin1String("IPv6"))
        text = ipv6;
    else if (protocol == QLatin1String("DUAL-IP"))
        text = ipv4 + QStringLiteral(", ") + ipv6;
    else if (isAtmInterface())
        text = ipv4 + QLatin1Char(':') + QString::number(nodeId());
    else
        text = ipv4;
    return orNotAvailable(text);
}

QString SInterface::addressText()
{
    settlePoolAddress();
    return addressTextFor(m_ipv4Address, m_ipv6Address);
}

QString SInterface::runtimeAddressText()
{
    settlePoolAddress();
    return addressTextFor(m_runtimeIpv4Address, m_runtimeIpv6Address);
}

void SInterface::settleHeldBackPool() const
{
    SAbstractPoint *device = m_node.data();
    SSubnetAddress *pool = SSubnetAddress::poolHolding(device);
    if (pool && pool->isHoldingBackAddresses())
        pool->settleMemberAddresses();
}

void SInterface::notePoolAddressChange()
{
    // With no dense pool there is no numbering to leave. Addresses the pools write themselves may
    // come through the setters here and must not end the numbering they belong to.
    if (SSubnetAddress::densePools() == 0 || SSubnetAddress::isWritingPoolAddresses())
        return;
    SAbstractPoint *device = m_node.data();
    SSubnetAddress *pool = SSubnetAddress::poolHolding(device);
    if (pool && device->defaultInterface().data() == this)
        pool->leaveDenseNumbering();
}

QString SInterface::labelText(const SGuiStates *states)
{
    QString text;
    if (!states)
        return text;
    // Mode 1 shows the current address, every other mode the runtime one. With both options on,
    // the address comes before the name.
    if (states->showIpAddresses())
        text += QStringLiteral("[%1]").arg(states->guiMode() == 1 ? addressText() : runtimeAddressText());
    if (states->showInterfaceNames())
        text += QStringLiteral("[%1]").arg(name());
    return text;
}

QString SInterface::macProtocolText() const
{
    SAbstractComponent *element = connectedElement();
    if (element && element->type() == SComponentKind::Link)
        return orNotAvailable(effectiveVariable(QStringLiteral("LINK-MAC-PROTOCOL")));
    return orNotAvailable(effectiveVariable(QStringLiteral("MAC-PROTOCOL")));
}

QString SInterface::networkProtocolText() const
{
    return orNotAvailable(effectiveVariable(QStringLiteral("NETWORK-PROTOCOL")));
}

QString SInterface::routingProtocolText() const
{
    // Decided by the field, not by the effective protocol, so the answer follows the last protocol
    // set or the last address text asked for.
    if (m_networkProtocol == QLatin1String("IPv6"))
        return orNotAvailable(effectiveVariable(QStringLiteral("ROUTING-PROTOCOL-IPv6")));
    if (m_networkProtocol == QLatin1String("DUAL-IP"))
        return orNotAvailable(effectiveVariable(QStringLiteral("ROUTING-PROTOCOL")) + QStringLiteral(", ")
                              + effectiveVariable(QStringLiteral("ROUTING-PROTOCOL-IPv6")));
    return orNotAvailable(effectiveVariable(QStringLiteral("ROUTING-PROTOCOL")));
}

QString SInterface::phyModelText() const
{
    SAbstractComponent *element = connectedElement();
    if (element && element->type() == SComponentKind::WirelessSubnet)
        return effectiveVariable(QStringLiteral("PHY-MODEL"));
    return QStringLiteral("N/A");
}

void SInterface::setAddress(const QString &address)
{
    setAddressAndMask(address, addressMask());
}

QString SInterface::addressMask() const
{
    QString mask;
    // A link decides alone: if it has no network, the mask stays empty. Without a link the pool's
    // mask is used, except at a switch.
    if (SLink3D *link = attachedLink()) {
        if (SSubnetAddress *network = link->linkAddress())
            mask = network->mask();
    } else if (!m_node || m_node->type() != SComponentKind::Switch) {
        if (S3DVisualizerScenario *scenario = currentScenario())
            if (SSubnetAddressManager *manager = scenario->subnetAddressManager())
                mask = manager->poolNetwork()->mask();
    }
    return mask;
}

// All three copies are set alike, so the address reads as unmodified and the runtime text shows it
// too. An empty mask leaves the stored mask alone.
void SInterface::setAddressAndMask(const QString &address, const QString &mask)
{
    notePoolAddressChange();
    m_ipv4Address = address;
    m_assignedIpv4Address = address;
    m_runtimeIpv4Address = address;
    storeValue(QStringLiteral("IP-ADDRESS"), address);
    if (!mask.isEmpty())
        storeValue(QStringLiteral("IP-SUBNET-MASK"), mask);
}

void SInterface::setIpv6Address(const QString &address)
{
    notePoolAddressChange();
    m_ipv6Address = address;
    m_assignedIpv6Address = address;
    m_runtimeIpv6Address = address;
    storeValue(QStringLiteral("IPV6-ADDRESS"), address);
}

void SInterface::removeFault(SFaults *fault)
{
    if (!fault)
        return;
    // A fault in the backup is only taken off the live list, as restoreFaults() may bring it back.
    // Any other is freed, provided this interface listed it.
    if (m_savedFaults.contains(fault)) {
        m_faults.removeAll(fault);
        return;
    }
    if (m_faults.removeAll(fault) > 0)
        delete fault;
}

// Copies pointers, not faults: from here both lists can hold the same object, so removing,
// clearing and discarding check the other list before they free one.
void SInterface::backupFaults()
{
    m_savedFaults.append(m_faults);
}

void SInterface::restoreFaults()
{
    m_faults.clear();
    m_faults.append(m_savedFaults);
}

// Say faults A and B are backed up and A is then removed. B is still live and is kept; A is in no
// other list and is freed here.
void SInterface::discardFaultBackup()
{
    while (!m_savedFaults.isEmpty()) {
        SFaults *fault = m_savedFaults.takeLast();
        if (!m_faults.contains(fault))
            delete fault;
    }
}

// The mirror of discardFaultBackup(): faults held in the backup survive for restoreFaults().
void SInterface::clearFaults()
{
    while (!m_faults.isEmpty()) {
        SFaults *fault = m_faults.takeLast();
        if (!m_savedFaults.contains(fault))
            delete fault;
    }
}
