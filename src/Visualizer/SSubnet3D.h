#pragma once

#include "Visualizer/SAbstractPoint.h"
#include "Visualizer/SSubnetAddressManager.h"

#include <QList>
#include <QPointer>

class SSubnetAddress;

// A wired (type 5) or wireless (type 6) subnet.
class SSubnet3D : public SAbstractPoint
{
    Q_OBJECT
public:
    explicit SSubnet3D(int type = 5, SHierarchy *hierarchy = nullptr);
    ~SSubnet3D() override;

    void setDefaultName() override;

    bool isDefaultSubnet() const { return m_defaultSubnet; }
    void setDefaultSubnet(bool on) { m_defaultSubnet = on; }
    SSubnetAddress *subnetAddress() const { return m_subnetAddress.data(); }
    void setSubnetAddress(SSubnetAddress *network) { m_subnetAddress = network; }
    const QList<int> &memberIds() const { return m_memberIds; }
    QList<int> members() const { return m_memberIds; }
    void addMember(int id);
    // Rebuilds the member set from the scenario's links; the default
    // wireless subnet keeps only devices without other links.
    void updateMembers();
    // "{" + the ascending member list + "}".
    QString memberListText() const;
    bool hasMember(int id);
    // Ascending ids, ", " between, runs of three or more as "a thru b".
    static QString formatMemberList(QList<int> ids);
    // Appends the ids a member list text names, in text order; a range
    // longer than maxRangeLength is reported and skipped.
    static void parseMemberList(const QString &text, QList<int> &out);
    static constexpr qint64 maxRangeLength = 1 << 20;

protected:
    bool isDefaultSubnetElement() const override { return m_defaultSubnet; }

private:
    bool m_defaultSubnet = false;
    QPointer<SSubnetAddress> m_subnetAddress;
    QList<int> m_memberIds;
    bool m_updatingMembers = false;
};
