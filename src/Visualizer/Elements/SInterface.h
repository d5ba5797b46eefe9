#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QList>

class SAbstractPoint;
class SFaults;
class SGuiStates;
class SLink3D;

// One network interface of a device: its addresses, the protocols set on
// it, its index and name on the device, its faults and run-time state.
class SInterface : public SAbstractComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Address READ addressText)
    Q_PROPERTY(int NodeId READ nodeId)
    Q_PROPERTY(QString MacProtocol READ macProtocolText)
    Q_PROPERTY(QString NetworkProtocol READ networkProtocolText)
    Q_PROPERTY(QString RoutingProtocol READ routingProtocolText)
    Q_PROPERTY(QString PHYModel READ phyModelText)
public:
    SInterface(SAbstractPoint *owner, int index);
    // Copies protocols and flags; addresses, faults and device are not
    // copied, and the copy is not registered.
    SInterface(const SInterface &other);
    ~SInterface() override;

    void setVariable(SModVariableEntry *entry) override;
    // A mask widened over a whole network, its scenario already marked
    // modified: a mask held is overwritten in place.
    void takeWidenedMask(const QString &mask);
    void setNetworkProtocol(const QString &protocol) override;

    void attachToNode(SAbstractPoint *device, int index);
    void setNode(SAbstractPoint *device);
    SAbstractPoint *node() const { return m_node.data(); }
    int nodeId() const;

    QString ipv4Address() const
    {
        settlePoolAddress();
        return m_ipv4Address;
    }
    QString ipv6Address() const
    {
        settlePoolAddress();
        return m_ipv6Address;
    }
    QString assignedIpv4Address() const
    {
        settlePoolAddress();
        return m_assignedIpv4Address;
    }
    QString assignedIpv6Address() const
    {
        settlePoolAddress();
        return m_assignedIpv6Address;
    }
    void setAddress(const QString &address);
    // The scenario that lists the interface in its registry: told when the
    // interface goes, even where no device is left to find it through.
    void setListedBy(S3DVisualizerScenario *scenario);
    // As setAddress, with the subnet mask to store given (none when empty).
    void setAddressAndMask(const QString &address, const QString &mask);
    // The mask setAddress stores with an address now.
    QString addressMask() const;
    void setIpv6Address(const QString &address);
    bool isAddressModified() const;
    bool isIpv6AddressModified() const;
    QString runtimeAddress() const
    {
        settlePoolAddress();
        return m_runtimeIpv4Address;
    }
    QString runtimeIpv6Address() const
    {
        settlePoolAddress();
        return m_runtimeIpv6Address;
    }
    void setRuntimeAddress(const QString &a) { m_runtimeIpv4Address = a; }
    void setRuntimeIpv6Address(const QString &a) { m_runtimeIpv6Address = a; }
    // A run's change-address records: the address the simulator now uses.
    // Kept as the run-time text, so the designed address a save writes is
    // untouched.
    void setIpv4AddressText(const QString &text) { setRuntimeAddress(text); }
    void setIpv6AddressText(const QString &text) { setRuntimeIpv6Address(text); }
    // The 32-bit address a set-interface-address record gives.
    quint32 numericIpv4Address() const { return m_numericIpv4Address; }
    void setNumericIpv4Address(quint32 address) { m_numericIpv4Address = address; }
    bool isActive() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    bool isUnnumbered() const;
    bool isVirtualNode() const { return m_virtualNode; }
    void setVirtualNode(bool on);
    bool isFirstInterface();
    bool isAtmInterface() const;

    int index() const { return m_index; }
    void setIndex(int index)
    {
        if (m_index != index) {
            m_index = index;
            ++s_indexEdits;
        }
    }
    // Steps whenever an interface's index changes, which the scenario's
    // topology version does not count; its look-ups by index follow it.
    static quint64 indexEdits() { return s_indexEdits; }
    int indexCopy() const { return m_indexCopy; }
    void setIndexCopy(int index) { m_indexCopy = index; }
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

    QString effectiveVariable(const QString &keyword) const;
    SLink3D *attachedLink() const;
    SAbstractComponent *connectedElement() const;
    QString addressText();
    QString runtimeAddressText();
    QString labelText(const SGuiStates *states);
    QString macProtocolText() const;
    QString networkProtocolText() const;
    QString routingProtocolText() const;
    QString phyModelText() const;
    QString macProtocol() const { return m_macProtocol; }
    QString routingProtocol() const { return m_routingProtocol; }
    QString routingProtocolIpv6() const { return m_routingProtocolIpv6; }
    QString phyModel() const { return m_phyModel; }
    QString networkProtocolField() const { return m_networkProtocol; }
    // Sets the protocol field alone, without a NETWORK-PROTOCOL parameter.
    void setNetworkProtocolField(const QString &protocol) { m_networkProtocol = protocol; }

    QList<SFaults *> &faults() { return m_faults; }
    QList<SFaults *> &savedFaults() { return m_savedFaults; }
    void removeFault(SFaults *fault);
    void clearFaults();
    // The saved list is what a property dialog rolls back to: backup copies
    // the live list into it, restore makes the live list that copy, and the
    // discard empties it, freeing the entries only it still holds.
    void backupFaults();
    void restoreFaults();
    void discardFaultBackup();

private:
    QString addressTextFor(const QString &ipv4, const QString &ipv6);
    // A pool device's address may still be owed by its pool's numbering
    // (see SSubnetAddress::isHoldingBackAddresses): it is settled before it
    // is read, and a change made here ends the pool's dense numbering.
    void settlePoolAddress() const
    {
        if (SSubnetAddress::holdingBackPools() > 0 && !SSubnetAddress::isWritingPoolAddresses())
            settleHeldBackPool();
    }
    void settleHeldBackPool() const;
    void notePoolAddressChange();
    void registerWith(S3DVisualizerScenario *scenario);

    // What addressing the interface reads and writes comes first, next to
    // the element's identity (see SAbstractComponent).
    QPointer<SAbstractPoint> m_node;
    QString m_ipv4Address = QStringLiteral("INVALID");
    QString m_assignedIpv4Address = QStringLiteral("INVALID");
    QString m_runtimeIpv4Address;
    QString m_ipv6Address = QStringLiteral("INVALID");
    QString m_assignedIpv6Address = QStringLiteral("INVALID");
    QString m_runtimeIpv6Address;
    quint32 m_numericIpv4Address = 0;
    QList<SFaults *> m_faults;
    QList<SFaults *> m_savedFaults;
    bool m_active = true;
    QString m_macProtocol = QStringLiteral("MACDOT11");
    QString m_networkProtocol = QStringLiteral("IP");
    QString m_routingProtocol = QStringLiteral("BELLMANFORD");
    QString m_routingProtocolIpv6 = QStringLiteral("NONE");
    bool m_virtualNode = false;
    QString m_phyModel = QStringLiteral("PHY802.11b");
    int m_index = 0;
    static inline quint64 s_indexEdits = 0;
    int m_indexCopy = 0;
    QString m_label;
    // The scenario this interface is registered with, so that it can
    // unregister itself even after its device is gone.
    QPointer<S3DVisualizerScenario> m_registeredWith;
    // The link holding the interface at an end that lists it, set by the
    // link as its ends change, so that finding it walks no device's links.
    friend class SLink3D;
    QPointer<SLink3D> m_link;
};
