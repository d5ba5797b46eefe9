#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLineEdit;
class S3DVisualizerScenario;

// One multicast group membership of a node or of one of its interfaces.
struct SMulticastMembership
{
    SMulticastMembership() = default;
    SMulticastMembership(double join, double leave, const QString &node, const QString &address,
                         const QString &joinUnitName, const QString &leaveUnitName, const QString &version,
                         const QString &filter, const QString &sourceList)
        : joinTime(join), leaveTime(leave), nodeId(node), interfaceAddress(address), joinUnit(joinUnitName),
          leaveUnit(leaveUnitName), igmpVersion(version), filterMode(filter), sources(sourceList)
    {
    }

    double joinTime = 0.0;
    double leaveTime = 0.0;
    QString nodeId;
    QString interfaceAddress;
    QString joinUnit;
    QString leaveUnit;
    QString igmpVersion;
    QString filterMode;
    QString sources;
};

// One group of the editor's working copy.
struct SMulticastGroup
{
    QString address;
    int addressKind = 0;
    QList<SMulticastMembership> memberships;
};

// The multicast group editor: its working copy of the scenario's
// memberships, the catalogue of the scenario's nodes and interfaces it checks
// members against, and the ".member" file reader. The editor's window comes
// with the protocol editors; this class holds the state they share.
class SMulticast : public QDialog
{
    Q_OBJECT
public:
    explicit SMulticast(QWidget *parent = nullptr);
    ~SMulticast() override;

    // Reads a ".member" file into the scenario's table (merged with the
    // working groups); false at the first problem, which is reported.
    bool readMemberFile(const QString &path);
    // Rebuilds the node catalogue from the current scenario.
    void loadScenarioNodes();
    // The IGMP version of a node's interface address (or "All
    // Interfaces"); the IPv6 map answers first; empty when unknown.
    QString interfaceIgmpVersion(const QString &nodeId, const QString &address) const;

    const QList<SMulticastGroup> &groups() const { return m_groups; }
    const QStringList &ipv4NodeIds() const { return m_ipv4NodeIds; }
    const QStringList &ipv6NodeIds() const { return m_ipv6NodeIds; }
    const QMultiMap<QString, QMap<QString, QString>> &nodeInterfaceVersions() const
    {
        return m_nodeInterfaceVersions;
    }
    QLineEdit *fileLineEdit() const { return m_fileLineEdit; }

    // Group address rules.
    static bool isValidMulticastAddress(const QString &text);
    static int groupAddressKind(const QString &text);
    static void padIpv4Address(QString &text);
    static void expandIPv6Address(QString &text);

    // Where the reader's scenario comes from (default: the visualizer's
    // current scenario).
    void setScenario(S3DVisualizerScenario *scenario);

private:
    S3DVisualizerScenario *targetScenario() const;
    void refuse(const QString &text);
    static void logError(const QString &text);

    QList<SMulticastGroup> m_groups;
    QStringList m_ipv4NodeIds;
    QStringList m_ipv6NodeIds;
    QMultiMap<QString, QMap<QString, QString>> m_nodeInterfaceVersions;
    QLineEdit *m_fileLineEdit = nullptr;
    QPointer<S3DVisualizerScenario> m_scenario;
    bool m_hasScenario = false;
};
