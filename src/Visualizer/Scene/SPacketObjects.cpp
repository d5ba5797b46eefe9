/*
 * Steps and colours the scene objects that show packet events: a broadcast that grows and fades,
 * packets that travel between two points, and marks for collisions and drops. Each animate() call
 * is one step, sized from the object's frame count, so setPacketLifetime() has to run before the
 * first step for the chosen speed to apply throughout. Unicast and receive packets share
 * advance(), differing in step size and in how the end is tested. Event colours go through one
 * lookup by layer and slot, and collision and drop positions are written out as key text.
 */
#include "Visualizer/Scene/SPacketObjects.h"

#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SGuiStates.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A frame count below 1 (never set, or a speed of 0) would divide by zero
// and leave the radius and progress infinite; one frame is the least.
double packetFrameCount(const S3DObject *object)
{
    return double(std::max(1, object->animationFrames()));
}

QString packetNumberText(double value)
{
    // QString::number is locale-free; 'g' with 15 digits round-trips the
    // positions the effect keys are parsed back from.
    return QString::number(value, 'g', 15);
}

// Without states a default-constructed set is used. The range check comes before at(), so a bad
// index gives an invalid QColor rather than an exception.
QColor packetLayerColor(const SGuiStates *states, int layer, int index)
{
    const SEventColorSet set = states ? states->layerEventColors(layer) : SEventColorSet();
    return index >= 0 && index < SEventColorSet::Count ? set.colors.at(size_t(index)) : QColor();
}

} // namespace

// ---- broadcast ----

SBroadcastObject::SBroadcastObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                                   const QColor &color, bool visible, int kind, int resourceKind,
                                   SAbstractPoint *source, int interfaceIndex, int style, int mediumType,
                                   int subnetIndex, SAbstractPoint *peer, double range)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_mediumType(mediumType),
      m_style(style),
      m_subnetIndex(subnetIndex),
      m_range(range),
      m_source(source),
      m_peer(peer),
      m_interfaceIndex(interfaceIndex),
      m_initialAlpha(color.alpha())
{
}

// Growth takes the first half of the frames and fading the second. From radius 0 with range 100,
// 10 frames and alpha 255, the radius gains 20 a call and is 100 after the fifth. The sixth call
// overshoots to 120, is cut back to 100 and takes 51 off the alpha; the tenth brings it to 0.
void SBroadcastObject::animate()
{
    const double n = packetFrameCount(this);
    m_radius += m_range / (n * 0.5);
    if (m_radius > m_range) {
        m_radius = m_range;
        QColor c = color();
        // The step is a share of the starting alpha, not the current one, so the fade is linear.
        // The clamp matters with few frames: at one frame, 255 - 510 would be negative.
        const double alpha = std::trunc(double(c.alpha()) - double(m_initialAlpha) / (n * 0.5));
        c.setAlpha(int(std::clamp(alpha, 0.0, 255.0)));
        setColor(c);
    }
    // Progress spans all n frames, unlike the radius, and is not capped here.
    m_progress += 1.0 / n;
}

// ---- unicast and receive ----

STravellingPacketObject::STravellingPacketObject(const SVector3 &position, const SVector3 &orientation,
                                                 const SVector3 &scale, const QColor &color, bool visible, int kind,
                                                 int resourceKind, SAbstractPoint *source,
                                                 SAbstractPoint *destination, bool viaSubnet, int subnetIndex,
                                                 int mediumType)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_mediumType(mediumType),
      m_viaSubnet(viaSubnet),
      m_subnetIndex(subnetIndex),
      m_source(source),
      m_destination(destination),
      // A packet from another hierarchy has only its last stretch to show.
      m_progress(source ? 0.0 : 0.999)
{
}

// Emulated packets are opaque blue whatever the layer, and the states are not consulted for them.
QColor STravellingPacketObject::eventColor(const SGuiStates *states, int layer, int colorIndex, bool emulated)
{
    return emulated ? QColor(0, 0, 255, 255) : packetLayerColor(states, layer, colorIndex);
}

// Reaching the end clears the active flag and rewinds progress to 0. With a step of 0.25, the
// non-strict test ends on the fourth call at exactly 1.0, while the strict one still shows that
// position and ends on the fifth.
void STravellingPacketObject::advance(double step, bool strict)
{
    m_progress += step;
    if (strict ? m_progress > 1.0 : m_progress >= 1.0) {
        m_active = false;
        m_progress = 0.0;
    }
}

SUnicastObject::SUnicastObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, SAbstractPoint *source,
                               SAbstractPoint *destination, bool viaSubnet, int subnetIndex, int mediumType)
    : STravellingPacketObject(position, orientation, scale, color, visible, kind, resourceKind, source, destination,
                              viaSubnet, subnetIndex, mediumType)
{
}

QColor SUnicastObject::eventColor(const SGuiStates *states, int layer, bool emulated)
{
    return STravellingPacketObject::eventColor(states, layer, SEventColorSet::Unicast, emulated);
}

void SUnicastObject::animate()
{
    // With both ends the trip takes half the frames: 10 frames give steps of 0.2. Otherwise the
    // step ignores the frame count, and a packet that started at 0.999 for lack of a source ends
    // after about five calls.
    advance(bothEnds() ? 2.0 / packetFrameCount(this) : 0.0002, false);
}

SPacketReceiveObject::SPacketReceiveObject(const SVector3 &position, const SVector3 &orientation,
                                           const SVector3 &scale, const QColor &color, bool visible, int kind,
                                           int resourceKind, SAbstractPoint *source, SAbstractPoint *destination,
                                           bool viaSubnet, int subnetIndex, int mediumType)
    : STravellingPacketObject(position, orientation, scale, color, visible, kind, resourceKind, source, destination,
                              viaSubnet, subnetIndex, mediumType)
{
}

QColor SPacketReceiveObject::eventColor(const SGuiStates *states, int layer, bool emulated)
{
    return STravellingPacketObject::eventColor(states, layer, SEventColorSet::Receive, emulated);
}

void SPacketReceiveObject::animate()
{
    const double n = packetFrameCount(this);
    // The subnet test comes first, so a packet via a subnet moves at 2 / n even when an end is
    // missing. For 10 frames the step is 0.2 via a subnet and 0.1 directly between both ends.
    const double step = viaSubnet() ? 2.0 / n : bothEnds() ? 1.0 / n : 0.0002;
    advance(step, true);
}

// ---- collision and drop ----

SPacketCollisionObject::SPacketCollisionObject(const SVector3 &position, const SVector3 &orientation,
                                               const SVector3 &scale, const QColor &color, bool visible, int kind,
                                               int resourceKind, const QString &text, int nodeId)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_nodeId(nodeId)
{
}

// Gives x, y and z separated by single spaces, so (1.5, 0, -2) becomes "1.5 0 -2".
QString SPacketCollisionObject::keyText(const SVector3 &at)
{
    return QStringList{packetNumberText(at.x), packetNumberText(at.y), packetNumberText(at.z)}.join(QLatin1Char(' '));
}

QColor SPacketCollisionObject::eventColor(const SGuiStates *states, int layer)
{
    return packetLayerColor(states, layer, SEventColorSet::Collision);
}

SPacketDropObject::SPacketDropObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                                     const QColor &color, bool visible, int kind, int resourceKind,
                                     const QString &text, int fromNodeId, int toNodeId)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_fromNodeId(fromNodeId),
      m_toNodeId(toNodeId)
{
}

// Six numbers in one string, the start point first; swapping the arguments would reverse the
// drop's direction.
QString SPacketDropObject::keyText(const SVector3 &from, const SVector3 &to)
{
    return SPacketCollisionObject::keyText(from) + QLatin1Char(' ') + SPacketCollisionObject::keyText(to);
}

QColor SPacketDropObject::eventColor(const SGuiStates *states, int layer)
{
    return packetLayerColor(states, layer, SEventColorSet::Drop);
}

void setPacketLifetime(S3DObject *object, int animationSpeed)
{
    if (!object)
        return;
    // Drops get five more frames than other packets: a speed of 20 gives them 25.
    const int extra = qobject_cast<SPacketDropObject *>(object) ? 5 : 0;
    // Lifetime and frame count take the same sum, which keeps the step sizes in line with the time
    // the object lasts.
    object->setLifetime(animationSpeed + extra);
    object->setAnimationFrames(animationSpeed + extra);
}
