#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <array>

class SSubnetAddress;

// A wired (type 5) or wireless (type 6) subnet: a shared network that
// points join through subnet links, named after its network.
class SSubnet3D : public SAbstractPoint
{
    Q_OBJECT
    Q_PROPERTY(QString NetworkAddress READ subnetAddressText)
    Q_PROPERTY(QString Membership READ memberListText)
public:
    using RuntimeMember = std::array<qint32, 8>;
    using RuntimeAddress = std::array<quint32, 5>;

    // The kind constructor; an id of 0 takes the scenario's next subnet id.
    SSubnet3D(SComponentKind type, int id, SHierarchy *hierarchy);
    explicit SSubnet3D(SComponentKind type = SComponentKind::WiredSubnet, SHierarchy *hierarchy = nullptr);
    // The run-time constructor: no type and no id until the creator sets them.
    struct Runtime {};
    explicit SSubnet3D(Runtime);
    SSubnet3D(const SSubnet3D &other);
    ~SSubnet3D() override;

    void setVariable(SModVariableEntry *entry) override;
    void setDefaultName() override;
    void setNetworkProtocol(const QString &protocol) override;

    // The network; binding stores its parameters without reactions and
    // renames the subnet after it.
    SSubnetAddress *subnetAddress() const { return m_subnetAddress.data(); }
    void setSubnetAddress(SSubnetAddress *network);
    QString subnetAddressText() const;
    QString subnetMaskText() const;
    QString defaultNameText() const;
    void updateIpv4Parameters(const QString &address, const QString &mask);
    void updateIpv6Address(const QString &address, const QString &prefix);

    bool isLink16Subnet() const;
    bool isDefaultSubnet() const;
    void setDefaultSubnetFlag(bool on) { m_defaultSubnetFlag = on; }
    bool isCoverageHidden() const { return m_coverageHidden; }
    void setNpgMembers(const QMap<qint32, QSet<qint32>> &members) { m_npgMembers = members; }
    QMap<qint32, QSet<qint32>> npgMembers() const
    {
        QMap<qint32, QSet<qint32>> copy = m_npgMembers;
        copy.detach();
        return copy;
    }
    void setRuntimeAddress(const RuntimeAddress &words) { m_runtimeAddress = words; }
    RuntimeAddress runtimeAddress() const { return m_runtimeAddress; }
    void setRuntimeAddressFamily(int family) { m_runtimeAddressFamily = family; }
    int runtimeAddressFamily() const { return m_runtimeAddressFamily; }
    // The address text a recorded subnet is known by ("N<bits>-<address>"),
    // which hierarchy records list among their members.
    void setRuntimeAddressText(const QString &text) { m_runtimeAddressText = text; }
    QString runtimeAddressText() const { return m_runtimeAddressText; }
    // Set until a recorded position places the subnet itself.
    bool placementMark() const { return m_placementMark; }
    void setPlacementMark(bool on) { m_placementMark = on; }
    // A run-time member record holds the member's node id at MemberNodeId
    // and, for IPv4, its host address number at MemberHost (the bits of the
    // unsigned number).
    static constexpr int MemberNodeId = 6;
    static constexpr int MemberHost = 7;
    void addRuntimeMember(const RuntimeMember &record)
    {
        m_runtimeMembers.append(record);
        ++s_memberEdits;
    }
    // Steps whenever a member is added by hand rather than by a link, which
    // the scenario's topology version does not count.
    static quint64 memberEdits() { return s_memberEdits; }
    const QList<RuntimeMember> &runtimeMembers() const { return m_runtimeMembers; }

    // Member node ids. The default subnet's set is the one of the last
    // membership refresh; any other subnet's follows its links.
    const QSet<int> &memberIds() const
    {
        ensureMembers();
        return m_memberIds;
    }
    // The member ids, ascending.
    QList<int> members() const;
    void addMember(int id);
    // Rebuilds the member set from the scenario's links; the default
    // wireless subnet keeps only devices without other links.
    void updateMembers();
    // The default subnet's refresh after changes that touched only these
    // ids: the same set and the same placeholder links dropped as a full
    // refresh, looking only at the links of those ids.
    void updateDefaultMembersOf(QList<int> ids);
    // "{" + the ascending member list + "}".
    QString memberListText() const;
    bool hasMember(int id);
    // Ascending ids, ", " between, runs of three or more as "a thru b".
    static QString formatMemberList(QList<int> ids);
    // Appends the ids a member list text names, in text order; a range
    // longer than maxRangeLength is reported and skipped.
    static void parseMemberList(const QString &text, QList<int> &out);
    static constexpr qint64 maxRangeLength = 1 << 20;

public slots:
    void setSubnetCoverage(int state);

protected:
    bool isDefaultSubnetElement() const override { return isDefaultSubnet(); }

private:
    friend class S3DVisualizerScenario;
    void applyPropagationChannelDefault();
    bool isDefaultIn(const S3DVisualizerScenario *scenario) const;
    void ensureMembers() const;
    void collectHubMembers(const S3DVisualizerScenario *scenario) const;
    // Removes the snapshot's placeholder links whose device elsewhere()
    // says is linked elsewhere; the ids of those devices.
    template<typename Elsewhere>
    QSet<int> dropPlaceholderLinks(S3DVisualizerScenario *scenario, const QList<QPointer<SLink3D>> &snapshot,
                                   Elsewhere elsewhere);
    void storeNetworkParameters();

    QMap<qint32, QSet<qint32>> m_npgMembers;
    bool m_defaultSubnetFlag = true;
    QList<RuntimeMember> m_runtimeMembers;
    RuntimeAddress m_runtimeAddress{};
    int m_runtimeAddressFamily = 0;
    QString m_runtimeAddressText;
    bool m_placementMark = true;
    bool m_coverageHidden = false;
    QPointer<SSubnetAddress> m_subnetAddress;
    mutable QSet<int> m_memberIds;
    static inline quint64 s_memberEdits = 0;
    bool m_updatingMembers = false;
    // The scenario topology the member set was built from; an unchanged
    // topology answers membership without a rebuild. m_hubVersion is the
    // version of this subnet's own links in the scenario's index.
    mutable quint64 m_membersVersion = 0;
    mutable quint64 m_hubVersion = 0;
    mutable const void *m_membersScenario = nullptr;
};
