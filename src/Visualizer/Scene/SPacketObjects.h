#pragma once

#include "Visualizer/Scene/S3DObject.h"

#include <QPointer>

class SAbstractPoint;
class SGuiStates;

// The short-lived objects a run's transmission events put into a scene. The
// broadcast, unicast and receive objects step once each time a view draws
// them; the collision and drop objects are drawn through their shared
// effect resources, keyed by their text.

// A broadcast: a sphere (or disc, or the sender's antenna outline) that
// grows to the sender's range in half the frames and then fades.
class SBroadcastObject : public S3DObject
{
    Q_OBJECT
public:
    SBroadcastObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                     const QColor &color, bool visible, int kind, int resourceKind, SAbstractPoint *source,
                     int interfaceIndex, int style, int mediumType, int subnetIndex, SAbstractPoint *peer,
                     double range);

    // The colour every broadcast starts with.
    static QColor defaultColor() { return QColor(157, 157, 197, 35); }

    void animate() override;

    int mediumType() const { return m_mediumType; }
    int style() const { return m_style; }
    int subnetIndex() const { return m_subnetIndex; }
    double range() const { return m_range; }
    SAbstractPoint *source() const { return m_source.data(); }
    SAbstractPoint *peer() const { return m_peer.data(); }
    int interfaceIndex() const { return m_interfaceIndex; }
    double radius() const { return m_radius; }
    double progress() const { return m_progress; }
    int initialAlpha() const { return m_initialAlpha; }

private:
    int m_mediumType;
    int m_style;
    int m_subnetIndex;
    double m_range;
    QPointer<SAbstractPoint> m_source;
    QPointer<SAbstractPoint> m_peer;
    int m_interfaceIndex;
    double m_radius = 1.0;
    double m_progress = 0.0;
    int m_initialAlpha;
};

// What the unicast and the receive objects share: a packet that travels
// from its source to its destination, possibly by way of a subnet.
class STravellingPacketObject : public S3DObject
{
    Q_OBJECT
public:
    STravellingPacketObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                            const QColor &color, bool visible, int kind, int resourceKind, SAbstractPoint *source,
                            SAbstractPoint *destination, bool viaSubnet, int subnetIndex, int mediumType);

    // The layer's colour for the event (index into its colour set), or
    // blue for emulated traffic.
    static QColor eventColor(const SGuiStates *states, int layer, int colorIndex, bool emulated);

    int mediumType() const { return m_mediumType; }
    bool viaSubnet() const { return m_viaSubnet; }
    int subnetIndex() const { return m_subnetIndex; }
    SAbstractPoint *source() const { return m_source.data(); }
    SAbstractPoint *destination() const { return m_destination.data(); }
    double progress() const { return m_progress; }
    bool isActive() const { return m_active; }

protected:
    // Adds the step and ends the trip once the progress reaches 1 (or
    // passes it, when strict).
    void advance(double step, bool strict);
    bool bothEnds() const { return m_source && m_destination; }

private:
    int m_mediumType;
    bool m_viaSubnet;
    int m_subnetIndex;
    QPointer<SAbstractPoint> m_source;
    QPointer<SAbstractPoint> m_destination;
    double m_progress;
    bool m_active = true;
};

class SUnicastObject : public STravellingPacketObject
{
    Q_OBJECT
public:
    SUnicastObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale, const QColor &color,
                   bool visible, int kind, int resourceKind, SAbstractPoint *source, SAbstractPoint *destination,
                   bool viaSubnet, int subnetIndex, int mediumType);
    static QColor eventColor(const SGuiStates *states, int layer, bool emulated);
    void animate() override;
};

class SPacketReceiveObject : public STravellingPacketObject
{
    Q_OBJECT
public:
    SPacketReceiveObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                         const QColor &color, bool visible, int kind, int resourceKind, SAbstractPoint *source,
                         SAbstractPoint *destination, bool viaSubnet, int subnetIndex, int mediumType);
    static QColor eventColor(const SGuiStates *states, int layer, bool emulated);
    void animate() override;
};

// A collision at a node; the text (the node's position) keys its burst.
class SPacketCollisionObject : public S3DObject
{
    Q_OBJECT
public:
    SPacketCollisionObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                           const QColor &color, bool visible, int kind, int resourceKind, const QString &text,
                           int nodeId);
    static QString keyText(const SVector3 &at);
    static QColor eventColor(const SGuiStates *states, int layer);
    int nodeId() const { return m_nodeId; }

private:
    int m_nodeId;
};

// A packet dropped between two nodes; the text (both positions) keys it.
class SPacketDropObject : public S3DObject
{
    Q_OBJECT
public:
    SPacketDropObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                      const QColor &color, bool visible, int kind, int resourceKind, const QString &text,
                      int fromNodeId, int toNodeId);
    static QString keyText(const SVector3 &from, const SVector3 &to);
    static QColor eventColor(const SGuiStates *states, int layer);
    int fromNodeId() const { return m_fromNodeId; }
    int toNodeId() const { return m_toNodeId; }

private:
    int m_fromNodeId;
    int m_toNodeId;
};

// Sets lifetime and frame count from the display's animation speed; a drop
// lingers five passes longer so that its flight can end in a burst.
void setPacketLifetime(S3DObject *object, int animationSpeed);
