#include "Visualizer/Scene/S3DObject.h"

#include "Visualizer/Elements/SAbstractComponent.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define S3DOBJECT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define S3DOBJECT_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef S3DOBJECT_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {
quint64 s3dObjectNextSerial()
{
    static quint64 counter = 0;
    return ++counter;
}
} // namespace

// ---- pool ----

namespace {
constexpr std::size_t kPoolChunkBytes = 64 * 1024;
// How far ahead of the next free byte a pool asks for the lines it will write.
constexpr std::size_t kPoolWriteAhead = 2048;

// Each block starts with the pool it came from (null: the general heap), so
// that deleting needs to know nothing but the object's size.
struct S3DObjectBlockHeader
{
    S3DObjectPool *pool;
};
constexpr std::size_t kObjectHeaderBytes = S3DObjectPool::kBlockHeaderBytes;
static_assert(kObjectHeaderBytes >= sizeof(S3DObjectBlockHeader));
static_assert(kObjectHeaderBytes % S3DObjectPool::kBlockAlignment == 0);
// Every pooled class, as blocks keep no more than a pointer's alignment
// (the line classes are checked where they are made).
static_assert(S3DObjectPool::fitsBlockAlignment<S3DObject, S3DModelObject, SSubnetObject, SWeatherObject,
                                                SAntennaObject, SEnvironmentObject, SQueueObject, SHUDisplayObject,
                                                SVisualizationObject>);

thread_local S3DObjectPool *s3dObjectCurrentPool = nullptr;

// A block given back to its pool is not handed out again: under the address
// sanitizer it is marked unusable, so that a use after delete is reported as
// it would be for a block of the general heap.
void s3dObjectRetireBlock(void *block, std::size_t bytes)
{
#ifdef S3DOBJECT_ADDRESS_SANITIZER
    __asan_poison_memory_region(block, bytes);
#else
    Q_UNUSED(block);
    Q_UNUSED(bytes);
#endif
}
} // namespace

S3DObjectPool::~S3DObjectPool()
{
    for (char *chunk : m_chunks)
        ::operator delete(chunk);
}

void S3DObjectPool::release()
{
    if (--m_holders == 0)
        delete this;
}

void *S3DObjectPool::allocate(std::size_t bytes)
{
    constexpr std::size_t align = kBlockAlignment;
    bytes = (bytes + align - 1) / align * align;
    if (m_left < bytes) {
        const std::size_t size = std::max(bytes, kPoolChunkBytes);
        // Listed before it is made: a chunk is never left unlisted, and a
        // failed allocation leaves an empty entry the destructor skips.
        m_chunks.push_back(nullptr);
        m_next = static_cast<char *>(::operator new(size));
        m_chunks.back() = m_next;
        m_left = size;
    }
    void *block = m_next;
    m_next += bytes;
    m_left -= bytes;
    ++m_holders;
    // A building scene fills its chunks from front to back, and in a large
    // scene the memory it writes is out of the caches: the lines a few
    // objects on are asked for now, as many as this block took, so that
    // their waits overlap with the objects made meanwhile.
    if (m_left > kPoolWriteAhead) {
        const auto first = reinterpret_cast<std::uintptr_t>(m_next) + kPoolWriteAhead;
        const auto last = first + std::min(bytes, m_left - kPoolWriteAhead);
        for (std::uintptr_t line = first & ~std::uintptr_t(63); line < last; line += 64)
            __builtin_prefetch(reinterpret_cast<const void *>(line), 1, 3);
    }
    return block;
}

S3DObjectPool::Scope::Scope(S3DObjectPool *pool)
    : m_previous(s3dObjectCurrentPool)
{
    s3dObjectCurrentPool = pool;
}

S3DObjectPool::Scope::~Scope()
{
    s3dObjectCurrentPool = m_previous;
}

S3DObjectPool *S3DObjectPool::current()
{
    return s3dObjectCurrentPool;
}

void *S3DObjectPool::allocateObject(std::size_t size)
{
    S3DObjectPool *pool = s3dObjectCurrentPool;
    const std::size_t bytes = size + kObjectHeaderBytes;
    void *block = pool ? pool->allocate(bytes) : ::operator new(bytes);
    *static_cast<S3DObjectBlockHeader *>(block) = {pool};
    return static_cast<char *>(block) + kObjectHeaderBytes;
}

void S3DObjectPool::freeObject(void *pointer, std::size_t size) noexcept
{
    if (!pointer)
        return;
    char *block = static_cast<char *>(pointer) - kObjectHeaderBytes;
    const S3DObjectBlockHeader header = *reinterpret_cast<const S3DObjectBlockHeader *>(block);
    if (!header.pool) {
        ::operator delete(block);
        return;
    }
    s3dObjectRetireBlock(block, size + kObjectHeaderBytes);
    header.pool->release();
}

// ---- objects ----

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
