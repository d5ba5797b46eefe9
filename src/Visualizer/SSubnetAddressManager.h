#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class S3DVisualizerScenario;
class SAbstractPoint;
class SInterface;
class SLink3D;
class SNode3D;
class SSubnet3D;

// One IP network of a scenario: its network addresses, mask and prefix,
// and the links and points on it.
class SSubnetAddress : public QObject
{
    Q_OBJECT
public:
    SSubnetAddress();
    SSubnetAddress(const QString &ipv4Address, const QString &ipv6Address);
    ~SSubnetAddress() override;

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    QString mask() const { return m_mask; }
    void setMask(const QString &mask) { m_mask = mask; }
    QString prefixLength() const { return m_prefixLength; }
    void setPrefixLength(const QString &prefix) { m_prefixLength = prefix; }
    QString ipv4Address() const { return m_ipv4Address; }
    QString ipv6Address() const { return m_ipv6Address; }
    const QList<SLink3D *> &links() const { return m_links; }
    const QList<SAbstractPoint *> &members() const { return m_members; }

    void addLink(SLink3D *link);
    void removeLink(SLink3D *link);
    void addMember(SAbstractPoint *point);
    void removeMember(SAbstractPoint *point);
    // Gives an interface's addresses back to the network.
    void releaseInterfaceAddress(SInterface *interface);

private:
    int m_kind = 3;
    QString m_mask = QStringLiteral("255.255.255.0");
    QString m_prefixLength = QStringLiteral("64");
    QString m_ipv4Address;
    QString m_ipv6Address;
    QList<SLink3D *> m_links;
    QList<SAbstractPoint *> m_members;
};

// The per-scenario allocator of networks, with the hidden pool network of
// unlinked devices and the hidden default wireless subnet.
class SSubnetAddressManager
{
public:
    explicit SSubnetAddressManager(S3DVisualizerScenario *scenario);
    ~SSubnetAddressManager();
    SSubnetAddressManager(const SSubnetAddressManager &) = delete;
    SSubnetAddressManager &operator=(const SSubnetAddressManager &) = delete;

    SSubnetAddress *poolNetwork() const { return m_poolNetwork; }
    // The default wireless subnet, made on first request; null while the
    // scenario has no root hierarchy.
    SSubnet3D *pointToPointSubnet();
    SSubnet3D *existingPointToPointSubnet() const;
    void forgetPointToPointSubnet();
    void attachToPointToPointSubnet(SNode3D *device);
    void assignPointAddress(SAbstractPoint *point);
    void releasePointAddress(SAbstractPoint *point);

    bool closing() const { return m_closing; }
    void setClosing(bool on) { m_closing = on; }
    QSet<QString> &usedAddresses() { return m_usedAddresses; }
    const QList<SSubnetAddress *> &activeNetworks() const { return m_activeNetworks; }

private:
    S3DVisualizerScenario *m_scenario;
    QSet<QString> m_usedAddresses;
    SSubnetAddress *m_poolNetwork;
    QPointer<SSubnet3D> m_pointToPointSubnet;
    QList<SSubnetAddress *> m_activeNetworks;
    QList<SSubnetAddress *> m_loadedNetworks;
    QList<SSubnetAddress *> m_freeNetworks;
    bool m_closing = false;
};
