#include "Visualizer/Scene/S3DObject.h"

#include "Visualizer/Elements/SAbstractComponent.h"

#include <algorithm>

namespace {
quint64 s3dObjectNextSerial()
{
    static quint64 counter = 0;
    return ++counter;
}
} // namespace

S3DObject::S3DObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                     const QColor &color, bool visible, int kind, const QString &text, int resourceKind)
    : m_kind(kind),
      m_resourceKind(resourceKind),
      m_visible(visible),
      m_text(text),
      m_serial(s3dObjectNextSerial()),
      m_position(position),
      m_orientation(orientation),
      m_scale(scale),
      m_color(color)
{
}

S3DObject::~S3DObject()
{
    leaveUnguarded();
}

bool S3DObject::setAttribute(const QString &text)
{
    m_text = text;
    return true;
}

void S3DObject::animate() {}

namespace {
// The objects whose element is remembered but not yet guarded; every one of
// those elements is alive, as the first destruction of any element gives
// them their guards.
std::vector<S3DObject *> &s3dObjectUnguarded()
{
    // Never destroyed: an object may outlive the statics at exit.
    static auto *objects = new std::vector<S3DObject *>;
    return *objects;
}
} // namespace

void S3DObject::setComponent(SAbstractComponent *component)
{
    // A pointer handed in is alive now, whatever died before.
    m_element = component;
    m_elementCheckedAt = s_elementDeaths;
    noteStateChange();
    if (m_unguardedSlot < 0 && m_component.data() == component)
        return;
    m_component = nullptr;
    if (component)
        awaitGuards();
}

void S3DObject::awaitGuards()
{
    if (m_unguardedSlot >= 0)
        return;
    std::vector<S3DObject *> &unguarded = s3dObjectUnguarded();
    m_unguardedSlot = int(unguarded.size());
    unguarded.push_back(this);
}

void S3DObject::makeGuards()
{
    m_component = m_element;
}

void S3DObject::leaveUnguarded()
{
    if (m_unguardedSlot < 0)
        return;
    std::vector<S3DObject *> &unguarded = s3dObjectUnguarded();
    S3DObject *last = unguarded.back();
    unguarded[size_t(m_unguardedSlot)] = last;
    last->m_unguardedSlot = m_unguardedSlot;
    unguarded.pop_back();
    m_unguardedSlot = -1;
}

void S3DObject::noteElementDestroyed()
{
    // Taken out first: a guard made here may run code of a subclass, which
    // must not find the list half walked.
    std::vector<S3DObject *> waiting;
    waiting.swap(s3dObjectUnguarded());
    for (S3DObject *object : waiting) {
        object->m_unguardedSlot = -1;
        object->makeGuards();
    }
    ++s_elementDeaths;
}

void S3DObject::recheckComponent() const
{
    // An object still without a guard has not seen a destruction since its
    // element was set.
    m_elementCheckedAt = s_elementDeaths;
    if (m_unguardedSlot < 0)
        m_element = m_component.data();
}

S3DModelObject::S3DModelObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int componentId,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_componentId(componentId)
{
    setLifetime(-1);
}

SSubnetObject::SSubnetObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                             const QColor &color, bool visible, int kind, int resourceKind, int number,
                             const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
}

SWeatherObject::SWeatherObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int number,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
}

SAntennaObject::SAntennaObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                               const QColor &color, bool visible, int kind, int resourceKind, int number,
                               const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind),
      m_number(number)
{
}

SEnvironmentObject::SEnvironmentObject(const SVector3 &position, const SVector3 &orientation,
                                       const SVector3 &scale, const QColor &color, bool visible, int kind,
                                       int resourceKind, const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind)
{
}

SQueueObject::SQueueObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                           const QColor &color, bool visible, int kind, int resourceKind, int nodeId,
                           int interfaceIndex, int queueIndex)
    : S3DObject(position, orientation, scale, color, visible, kind, QString(), resourceKind),
      m_nodeId(nodeId),
      m_interfaceIndex(interfaceIndex),
      m_queueIndex(queueIndex)
{
}

bool SQueueObject::setAttribute(const QString &)
{
    return true;
}

SHUDisplayObject::SHUDisplayObject(const SVector3 &position, const SVector3 &orientation, const SVector3 &scale,
                                   const QColor &color, bool visible, int kind, int resourceKind,
                                   const QString &text)
    : S3DObject(position, orientation, scale, color, visible, kind, text, resourceKind)
{
}
