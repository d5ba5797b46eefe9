/*
 * Describes a peering by an address held among the component's variables, with the peer's id and
 * element as fields set separately.
 */
#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

// One BGP peering of a device; NEIGHBOR holds the peer's address.
class SBgpNeighbor : public SAbstractComponent
{
    Q_OBJECT
public:
    SBgpNeighbor();

    QString neighbor() const;
    void setNeighbor(const QString &address);
    int peerId() const { return m_peerId; }
    void setPeerId(int id) { m_peerId = id; }
    SAbstractComponent *peerElement() const { return m_peerElement.data(); }
    void setPeerElement(SAbstractComponent *peer) { m_peerElement = peer; }

private:
    int m_peerId = 0;
    // Reads null once the peer is deleted, so callers must test it.
    QPointer<SAbstractComponent> m_peerElement;
};
