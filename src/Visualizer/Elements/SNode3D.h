#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class SAntenna;
class SBgpNeighbor;
class SInterface;
class SLink3D;
class SQueue;
class SWayPoint;

// A device (host or router): a positioned element that owns its default
// interface and the queues a run creates, and owns its mobility waypoints.
class SNode3D : public SAbstractPoint
{
    Q_OBJECT
public:
    // An id of 0 takes the scenario's next free device id when the device
    // is placed in a hierarchy.
    explicit SNode3D(int id = 0, SHierarchy *hierarchy = nullptr);
    SNode3D(const SNode3D &other);
    ~SNode3D() override;

    // Reacts to the device keywords, then stores the entry (NETWORK is
    // never stored).
    void setVariable(SModVariableEntry *entry) override;
    void setNetworkProtocol(const QString &protocol) override;
    // Moving a device by hand switches the scenario to file placement.
    void setDisplayPosition(double x, double y, double z) override;

    // BGP announcements: the networks the device can announce, those it
    // leaves out, and what remains.
    void candidateNetworks(QStringList &out) const;
    void excludeNetwork(const QString &address);
    void includeNetwork(const QString &address);
    void advertisedNetworks(QStringList &out) const;
    void excludeAllNetworks();

    QPointer<SInterface> defaultInterface() override;
    void setDefaultInterface(SInterface *interface) override;
    void updateInterfaces() override;

    SInterface *addInterface();
    SInterface *findInterface(int id) const;
    QList<SInterface *> &interfaces() { return m_interfaces; }
    void updateInterfaceNames();

    QList<SQueue *> &queues() { return m_queues; }
    void addQueue(SQueue *queue);
    SQueue *findQueue(int interfaceIndex, int queueIndex) const;
    void deleteQueues();

    const QList<QPointer<SWayPoint>> &waypoints() const { return m_waypoints; }
    void addWaypoint(SWayPoint *waypoint);
    void removeWaypoint(SWayPoint *waypoint);
    void removeAllWaypoints();

    const QList<QPointer<SLink3D>> &bgpLinks() const { return m_bgpLinks; }
    void addBgpLink(SLink3D *link);
    void removeBgpLink(SLink3D *link);
    QList<QPointer<SBgpNeighbor>> &bgpNeighbors() { return m_bgpNeighbors; }
    void addBgpNeighbor(SBgpNeighbor *entry);
    void removeBgpNeighbor(SBgpNeighbor *entry);
    bool isLinkedTo(SAbstractComponent *element) const;
    QStringList &excludedNetworks() { return m_excludedNetworks; }

    bool hasOnlyPointToPointSubnetLink() const;
    bool hasOnlyPointToPointLink() const { return hasOnlyPointToPointSubnetLink(); }
    double azimuth() const { return m_azimuth; }
    double elevation() const { return m_elevation; }
    double initialAzimuth() const { return m_initialAzimuth; }
    double initialElevation() const { return m_initialElevation; }
    void setAzimuth(double angle);
    void setElevation(double angle);
    bool isVirtualNode() const { return m_virtualNode; }
    void setVirtualNode(bool on) { m_virtualNode = on; }
    bool joinsDefaultGroup() const { return m_joinsDefaultGroup; }
    void setJoinsDefaultGroup(bool on) { m_joinsDefaultGroup = on; }
    double range() const { return m_range; }
    void setRange(double range) { m_range = range; }
    int lastInterfaceIndex() const { return m_lastInterfaceIndex; }

    // The animation switches a run reads; every one is on in the design state.
    bool allSwitchesOn() const;

private:
    bool isInDesignMode() const;
    void spreadCellularProtocol();
    static QString captionFor(int id);

    // First, next to the links of the point (see SAbstractPoint).
    QPointer<SInterface> m_defaultInterface;
    QList<QPointer<SLink3D>> m_bgpLinks;
    bool m_broadcastStatus = true;
    bool m_multicastStatus = true;
    bool m_unicastStatus = true;
    bool m_packetReceiveStatus = true;
    bool m_nodeOrientationStatus = true;
    bool m_antennaStatus = true;
    bool m_nodeStatus = true;
    bool m_sourceCoverage = true;
    bool m_destinationCoverage = true;
    double m_azimuth = 0.0;
    double m_elevation = 0.0;
    double m_initialAzimuth = 0.0;
    double m_initialElevation = 0.0;
    double m_range = 370.0;
    int m_packetsReceived = 0;
    int m_packetsDropped = 0;
    int m_lastInterfaceIndex = -1;
    QList<SQueue *> m_queues;
    QList<SInterface *> m_interfaces;
    QList<QPointer<SWayPoint>> m_waypoints;
    QList<QPointer<SBgpNeighbor>> m_bgpNeighbors;
    QStringList m_excludedNetworks;
    bool m_virtualNode = false;
    bool m_joinsDefaultGroup = false;

    // ---- antenna patterns of the device (scene core); the device owns them ----
public:
    const QList<SAntenna *> &antennas() const { return m_antennas; }
    void addAntenna(SAntenna *antenna);
    // The first antenna of that interface index, or null.
    SAntenna *antennaForIndex(int index) const;

private:
    QList<SAntenna *> m_antennas;

    // ---- run-time state of the device ----
public:
    // Puts back the pictures, name and angles the first initialisation
    // record of a run saved, and makes the device and its interfaces active.
    void restoreDesignState();
    // Deletes the details dialog, if any.
    void deleteDetailsDialog();

    // ---- packet counters a rewind clears ----
public:
    void clearPacketCounters()
    {
        m_packetsReceived = 0;
        m_packetsDropped = 0;
    }
};
