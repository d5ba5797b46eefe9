/*
 * Holds the state of one link: what it is attached to, how it is drawn, and the fault and traffic
 * entries that die with it. Network and interfaces are tracked by QPointer and read as null once
 * destroyed, so callers check them before use.
 */
#pragma once

#include "Visualizer/SAbstractLink.h"
#include "Visualizer/SInterface.h"
#include "Visualizer/SSubnetAddressManager.h"

#include <QColor>
#include <QList>
#include <QPointer>

class SAbstractPoint;
class SBackgroundTraffic;
class SFaults;
class SInterface;
class SSubnetAddress;

// A link between two positioned elements: the interface at each end, the
// link's network, its fault and background-traffic entries.
class SLink3D : public SAbstractLink
{
    Q_OBJECT
public:
    // A link of the given kind between two points; each given end lists
    // the link. The link takes its hierarchy from its source.
    SLink3D(SAbstractPoint *source, SAbstractPoint *destination, int type = 13);
    ~SLink3D() override;

    void setDefaultName() override;

    SInterface *sourceInterface() const { return m_sourceInterface.data(); }
    SInterface *destinationInterface() const { return m_destinationInterface.data(); }
    void setSourceInterface(SInterface *interface) { m_sourceInterface = interface; }
    void setDestinationInterface(SInterface *interface) { m_destinationInterface = interface; }
    SSubnetAddress *linkAddress() const { return m_linkAddress.data(); }
    // Records the network only; it does not enter the link there. The destructor calls removeLink
    // on whatever network is set at that time.
    void setLinkAddress(SSubnetAddress *network) { m_linkAddress = network; }
    bool isEndpointDeleted() const { return m_endpointDeleted; }
    void setEndpointDeleted(bool on) { m_endpointDeleted = on; }
    bool isTransient() const { return m_transient; }
    void setTransient(bool on) { m_transient = on; }
    bool isVisited() const { return m_visited; }
    void setVisited(bool on) { m_visited = on; }
    bool isPointToPoint() const { return m_pointToPoint; }
    // Changes the flag alone; type and property type stay as the constructor set them.
    void setPointToPoint(bool on) { m_pointToPoint = on; }
    int runtimeKey() const { return m_runtimeKey; }
    void setRuntimeKey(int key) { m_runtimeKey = key; }
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &c) { m_lineColor = c; }

    // The list itself is handed out for editing. Entries left in it are deleted with the link, so
    // take one out before deleting it elsewhere.
    QList<SFaults *> &faults() { return m_faults; }
    QList<SBackgroundTraffic *> &backgroundTraffic() { return m_backgroundTraffic; }

private:
    QColor m_lineColor = Qt::red;
    int m_runtimeKey = 0;
    // The constructor sets this for types 13 and 14.
    bool m_pointToPoint = false;
    QPointer<SSubnetAddress> m_linkAddress;
    QPointer<SInterface> m_sourceInterface;
    QPointer<SInterface> m_destinationInterface;
    // Owned through plain pointers, unlike the QPointer members above; the destructor deletes the
    // entries.
    QList<SBackgroundTraffic *> m_backgroundTraffic;
    QList<SFaults *> m_faults;
    bool m_endpointDeleted = false;
    bool m_transient = false;
    bool m_visited = false;
};
