#pragma once

#include "Visualizer/Elements/SAbstractPoint.h"

#include "Visualizer/Elements/SMetricRecord.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <utility>

class QDialog;
class SAntenna;
class SBgpNeighbor;
class SInterface;
class SLink3D;
class SQueue;
class SWayPoint;
class SShapeObject;
class STextObject;
class SVisualizationDetailsDialog;
class SVisualizationObject;
struct SEventNodeSwitches;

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
    // Moves the device where a placement put it. Unlike a move by the user,
    // which turns every device's placement to FILE, it leaves the placement
    // kinds as they are: a group placed again keeps the other devices'.
    void setPlacedDisplayPosition(double x, double y, double z);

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
    // The interface with that index, or null.
    SInterface *findInterface(int index) const;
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
    // Set when a run deactivates one of the interfaces; cleared only once
    // every interface is active again.
    bool isPartlyDeactivated() const { return m_partlyDeactivated; }
    void setPartlyDeactivated(bool on) { m_partlyDeactivated = on; }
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
    bool m_partlyDeactivated = false;

    // ---- antenna patterns of the device (scene core); the device owns them ----
public:
    const QList<SAntenna *> &antennas() const { return m_antennas; }
    void addAntenna(SAntenna *antenna);
    // The first antenna of that interface index, or null.
    SAntenna *antenna(int index) const;

private:
    QList<SAntenna *> m_antennas;

    // ---- run-time state of the device ----
public:
    // A node initialisation record as the simulator sends it: the id, the
    // scenario position, the angles (whole degrees), an icon text and a name.
    struct InitRecord
    {
        int id = 0;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        int azimuth = 0;
        int elevation = 0;
        QString icon;
        QString name;
    };
    // Larger scenario coordinates in a record are taken as garbage: no
    // scenario reaches this far, and the views could not place the device.
    static constexpr double kMaxRecordCoordinate = 1.0e9;

    // The first record of a run saves the design pictures and name; every
    // record puts the device at the record's place with the record's
    // angles, icon and name and resets what the run counts.
    void applyInitRecord(const InitRecord &record);
    // Puts back the pictures, name and angles the first initialisation
    // record of a run saved, and makes the device and its interfaces active.
    void restoreDesignState();

    bool broadcastStatus() const { return m_broadcastStatus; }
    bool multicastStatus() const { return m_multicastStatus; }
    bool unicastStatus() const { return m_unicastStatus; }
    bool packetReceiveStatus() const { return m_packetReceiveStatus; }
    bool nodeOrientationStatus() const { return m_nodeOrientationStatus; }
    bool antennaStatus() const { return m_antennaStatus; }
    bool nodeStatus() const { return m_nodeStatus; }
    bool sourceCoverage() const { return m_sourceCoverage; }
    bool destinationCoverage() const { return m_destinationCoverage; }

    void countPacketReceived() { ++m_packetsReceived; }
    void countPacketDropped() { ++m_packetsDropped; }
    int packetsReceived() const { return m_packetsReceived; }
    int packetsDropped() const { return m_packetsDropped; }

    // The device's metrics by metric id, in ascending id order.
    QMap<qint32, SNodeMetric> &metrics() { return m_metrics; }
    // The entry filed under the id, filed empty when there is none yet.
    SNodeMetric &metric(qint32 metricId) { return m_metrics[metricId]; }
    // Replaces whatever was filed under the id, flag and value included.
    void setMetric(qint32 metricId, const SNodeMetric &entry) { m_metrics.insert(metricId, entry); }

    QList<SAntenna *> &antennas() { return m_antennas; }
    void deleteAntennas();

    // One text per (interface, line) pair: a new text for a taken pair
    // replaces (and deletes) the one there. Every change signals
    // visualizationTextChanged(), clearing an empty set too.
    void addTextObject(STextObject *text);
    void removeVisualizationText(STextObject *text);
    void clearTextObjects();
    void addVisualizationText(STextObject *text) { addTextObject(text); }
    void clearVisualizationTexts() { clearTextObjects(); }
    // The texts the animation filter lets through, by (interface, line).
    QStringList visualizationTexts() const;
    // The texts under an "Interface n:" heading per interface.
    QString detailsText() const;
    // Shapes are filed by filter reference; several may share one.
    void addShapeObject(SShapeObject *shape);
    void addVisualizationShape(SShapeObject *shape) { addShapeObject(shape); }
    void removeVisualizationShape(SShapeObject *shape);
    // The shapes the animation filter lets through, by filter reference.
    QList<QPointer<SShapeObject>> visualizationShapes() const;

    // Both made with the dialog (App/SVisualizationDetailsDialog.cpp): the
    // model knows the dialog only as a dialog.
    SVisualizationDetailsDialog *detailsDialog() const;
    void showDetailsDialog();
    // Deletes the details dialog, if any.
    void deleteDetailsDialog();

    // ---- packet counters a rewind clears ----
public:
    void clearPacketCounters()
    {
        m_packetsReceived = 0;
        m_packetsDropped = 0;
    }

    // What the first initialisation record of the run saved; empty in the
    // design state.
    QString designIconPath() const { return m_designIconPath; }
    QString designModelPath() const { return m_designModelPath; }
    QString designName() const { return m_designName; }

public slots:
    // The run-time property pane's "Yes" (0) and "No" (1) items.
    void setBroadcastStatus(int value);
    void setMulticastStatus(int value);
    void setUnicastStatus(int value);
    void setPacketReceiveStatus(int value);
    void setNodeOrientationStatus(int value);
    void setAntennaStatus(int value);
    void setNodeStatus(int value);
    void setSourceCoverage(int value);
    void setDestinationCoverage(int value);

signals:
    void visualizationTextChanged();

private:
    // The switches the record decoder reads on the reader thread; null
    // without a scenario.
    std::shared_ptr<SEventNodeSwitches> eventSwitches() const;
    // Drops a drawn object from the scenario's registry and deletes it.
    void discardVisualizationObject(SVisualizationObject *object);
    // Tells the scene when the pictures changed from these.
    void pictureChanged(const QString &iconBefore, const QString &modelBefore);
    void activateWithInterfaces();
    // The details dialog and the drawn objects, as the device goes.
    void dropRunTimeObjects();

    QString m_designIconPath;
    QString m_designModelPath;
    QString m_designName;
    // The scenario position before the run's first initialisation record.
    SVector3 m_designPosition;
    bool m_hasDesignPosition = false;
    QMap<qint32, SNodeMetric> m_metrics;
    QMap<std::pair<int, int>, QPointer<STextObject>> m_visualizationTexts;
    QMultiMap<QString, QPointer<SShapeObject>> m_visualizationShapes;
    QPointer<QDialog> m_detailsDialog;
};
