/*
 * Shares resources between users: a request for a kind and text either joins the resource already
 * held under that key or has the kind's factory make one, and the last release deletes it. Ids
 * lead to resources through pages of pointers, while keys lead to them through an open-addressing
 * table whose slots each start a chain of equal keys in id order. New resources first wait in a
 * separate list and enter the key table at the next look-up that needs it. Text and ground queries
 * run over the same tables.
 */
#include "Visualizer/Scene/S3DResourceManager.h"

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SVector3.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace {
QHash<int, S3DResourceManager::Factory> &resourceManagerRegistry()
{
    // Built on first call, so a registerKind call made during static initialisation finds it
    // ready.
    static QHash<int, S3DResourceManager::Factory> registry;
    return registry;
}

// The factory of a kind requests may name; 14 and 23 never make one.
const S3DResourceManager::Factory *resourceManagerFactory(int kind)
{
    if (kind == 14 || kind == 23)
        return nullptr;
    const auto &registry = resourceManagerRegistry();
    const auto it = registry.constFind(kind);
    // The pointer leads into the registry itself, so it holds only until the registry next
    // changes.
    return it == registry.cend() ? nullptr : &it.value();
}

} // namespace

S3DResourceManager::S3DResourceManager() = default;
// Never runs: instance() keeps the cache for the life of the process.
S3DResourceManager::~S3DResourceManager() = default;

S3DResourceManager *S3DResourceManager::instance()
{
    // Never deleted: resources may hold GL objects that outlive any context
    // at exit.
    static S3DResourceManager *cache = new S3DResourceManager;
    return cache;
}

void S3DResourceManager::registerKind(int kind, Factory factory)
{
    // A later factory replaces the earlier one for the same kind, and an empty one unregisters the
    // kind.
    if (factory)
        resourceManagerRegistry().insert(kind, std::move(factory));
    else
        resourceManagerRegistry().remove(kind);
}

bool S3DResourceManager::isKindRegistered(int kind)
{
    return resourceManagerFactory(kind) != nullptr;
}

QString S3DResourceManager::userText(int userScene, int userIndex)
{
    // Built for every release: one allocation, no placeholder parsing.
    char buffer[24];
    // An int takes at most 11 characters ("-2147483648"), so both numbers and the blank need at
    // most 23 of the 24 bytes. The result has the form that S3DResource::removeUser parses.
    char *end = std::to_chars(buffer, buffer + 11, userScene).ptr;
    *end++ = ' ';
    end = std::to_chars(end, buffer + sizeof buffer, userIndex).ptr;
    return QString::fromLatin1(buffer, qsizetype(end - buffer));
}

std::size_t S3DResourceManager::textHash(const QString &text)
{
    // Seed 0 on purpose: a seeded hash takes the vector-unit path, which
    // alone is faster but made whole get/release runs over twice as slow
    // where look-ups dominate. Nothing ordered depends on these values: ids
    // and chains follow creation order.
    return qHash(text, 0);
}

std::size_t S3DResourceManager::keyHash(int kind, std::size_t hashOfText)
{
    // The multiplication spreads small kind numbers over the whole word, so equal texts under
    // different kinds get different hashes. Kind 0 leaves the text hash as it is. Going through
    // unsigned gives a negative kind a defined value.
    return hashOfText ^ (std::size_t(unsigned(kind)) * std::size_t(0x9E3779B97F4A7C15ull));
}

S3DResource *S3DResourceManager::resource(int id) const
{
    // create hands out ids from 1 upwards, so 0 can stand for "no resource" throughout.
    if (id <= 0)
        return nullptr;
    const IdPage *page = m_pages.value(id >> PageBits, nullptr);
    return page ? page->entries[id & (PageSize - 1)] : nullptr;
}

void S3DResourceManager::storeResource(int id, S3DResource *resource)
{
    // The high bits of the id pick the page and the low bits the entry, which requires PageSize to
    // be 1 << PageBits. The reference lets a newly obtained page be stored directly in m_pages.
    IdPage *&page = m_pages[id >> PageBits];
    if (!page) {
        if (m_sparePages.empty()) {
            page = new IdPage;
        } else {
            // A spare page needs no clearing: forgetResource retires a page only once its last
            // entry has been set to null.
            page = m_sparePages.back();
            m_sparePages.pop_back();
        }
    }
    // The entry must be empty beforehand, since both counts rise without a check; the ever-growing
    // id counter in create ensures that.
    page->entries[id & (PageSize - 1)] = resource;
    ++page->used;
    ++m_resourceCount;
}

void S3DResourceManager::forgetResource(int id)
{
    const auto it = m_pages.find(id >> PageBits);
    if (it == m_pages.end())
        return;
    IdPage *page = it.value();
    S3DResource *&slot = page->entries[id & (PageSize - 1)];
    // An id that was already forgotten changes nothing, so the counts cannot drop twice for one
    // resource.
    if (!slot)
        return;
    slot = nullptr;
    --m_resourceCount;
    if (--page->used == 0) {
        m_pages.erase(it);
        m_sparePages.push_back(page);
    }
}

// Yields a slot from 0 to 2^m_slotBits - 1; with 4 bits the shift is 60 and the result 0 to 15. It
// must not be called before the table exists, because a shift by 64 is undefined, hence the checks
// for an empty table in the callers.
std::size_t S3DResourceManager::bucketOf(std::size_t hash) const
{
    // Fibonacci hashing: the top bits of the product, whatever the quality
    // of the hash's low bits.
    return std::size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> (64 - m_slotBits));
}

std::size_t S3DResourceManager::slotOf(std::size_t hash, int kind, const QString &text) const
{
    if (m_slots.empty())
        return NoSlot;
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing from the key's own bucket, wrapping at the end. The loop has no other bound
    // than an empty slot, and insertSlot guarantees one by keeping the table at most half full.
    for (std::size_t at = bucketOf(hash);; at = (at + 1) & mask) {
        const KeySlot &slot = m_slots[at];
        if (!slot.first)
            return NoSlot;
        // The stored hash is compared first, so texts are read only when the full hashes agree.
        if (slot.hash == hash && slot.first->m_kind == kind && slot.first->m_text == text)
            return at;
    }
}

std::size_t S3DResourceManager::slotOfEnd(const S3DResource *end) const
{
    // The slot whose chain starts or ends with this resource; the last one
    // of a chain is its first one's previous.
    if (m_slots.empty())
        return NoSlot;
    const std::size_t hash = end->m_keyHash;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = bucketOf(hash);; at = (at + 1) & mask) {
        const KeySlot &slot = m_slots[at];
        if (!slot.first)
            return NoSlot;
        // Only the slot's first resource is consulted, not the links of the one searched for, so
        // unindexResource may call this after clearing those links.
        if (slot.first == end || (slot.hash == hash && slot.first->m_prevSameKey == end))
            return at;
    }
}

void S3DResourceManager::growSlots()
{
    std::vector<KeySlot> old;
    old.swap(m_slots);
    // Starts at 16 slots and doubles from there. The bucket depends on m_slotBits, so each chain
    // is inserted anew; the chains themselves stay untouched. insertSlot counts the slots again
    // from zero and cannot trigger another growth, as the old entries fill at most a quarter of
    // the new table.
    m_slotBits = old.empty() ? 4 : m_slotBits + 1;
    m_slots.assign(std::size_t(1) << m_slotBits, KeySlot{});
    m_slotsUsed = 0;
    for (const KeySlot &slot : old)
        if (slot.first)
            insertSlot(slot.hash, slot.first);
}

void S3DResourceManager::insertSlot(std::size_t hash, S3DResource *first)
{
    // At most half full, so probe runs stay short.
    if ((m_slotsUsed + 1) * 2 > m_slots.size())
        growSlots();
    // Taken after the possible growth, which changes the size. With 16 slots the ninth key
    // triggers it: (8 + 1) * 2 is 18, more than 16.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = bucketOf(hash);
    while (m_slots[at].first)
        at = (at + 1) & mask;
    m_slots[at] = KeySlot{hash, first};
    ++m_slotsUsed;
}

void S3DResourceManager::eraseSlot(std::size_t slot)
{
    // Later slots of the run move back into the hole unless their own
    // bucket lies after it, so that every probe still reaches them.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = slot;
    for (std::size_t at = (slot + 1) & mask; m_slots[at].first; at = (at + 1) & mask) {
        const std::size_t home = bucketOf(m_slots[at].hash);
        // Both distances are taken modulo the table size. With 16 slots and the hole at 15, an
        // entry at 0 whose home is 15 has distances 1 and 1 and moves back; one whose home is 0
        // has 0 against 1 and stays, since a probe for it never passes the hole.
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            m_slots[hole] = m_slots[at];
            hole = at;
        }
    }
    m_slots[hole] = KeySlot{};
    --m_slotsUsed;
}

void S3DResourceManager::indexResource(S3DResource *resource, std::size_t hashOfText)
{
    // Counting is kept apart from linking because a resource from the waiting list is already
    // counted when indexPending links it.
    ++m_heldPerKind[resource->m_kind];
    linkResource(resource, hashOfText);
}

void S3DResourceManager::linkResource(S3DResource *resource, std::size_t hashOfText)
{
    const std::size_t hash = keyHash(resource->m_kind, hashOfText);
    resource->m_keyHash = hash;
    resource->m_nextSameKey = nullptr;
    // A first resource under a key is its own last one.
    resource->m_prevSameKey = resource;
    const std::size_t at = slotOf(hash, resource->m_kind, resource->m_text);
    if (at == NoSlot) {
        insertSlot(hash, resource);
        return;
    }
    S3DResource *first = m_slots[at].first;
    S3DResource *last = first->m_prevSameKey;
    const int id = resource->m_cacheId;
    if (last->m_cacheId < id) {
        // Ids grow, so a new resource goes last.
        last->m_nextSameKey = resource;
        resource->m_prevSameKey = last;
        first->m_prevSameKey = resource;
        return;
    }
    // Only a re-keyed older resource lands inside the chain.
    S3DResource *after = first;
    // Cannot run off the end, because the last id was just found not to be smaller. In a chain 3,
    // 8, 12, id 10 stops at 12 and goes before it, while id 2 stops at once and becomes the new
    // first.
    while (after->m_cacheId < id)
        after = after->m_nextSameKey;
    if (after != first) {
        S3DResource *before = after->m_prevSameKey;
        before->m_nextSameKey = resource;
        resource->m_prevSameKey = before;
        resource->m_nextSameKey = after;
        after->m_prevSameKey = resource;
        return;
    }
    // The new first takes over the link to the last one, and the old first now points back to it.
    // The slot must then name the new first, while its hash stays valid because the key is the
    // same.
    resource->m_nextSameKey = first;
    resource->m_prevSameKey = last;
    first->m_prevSameKey = resource;
    m_slots[at].first = resource;
}

void S3DResourceManager::deferIndex(S3DResource *resource)
{
    // While waiting, the two links form a plain list with a null at either end, unlike a key
    // chain, whose first points back to its last. The flag tells which of the two meanings holds.
    resource->m_pendingIndex = true;
    resource->m_prevSameKey = m_pendingLast;
    resource->m_nextSameKey = nullptr;
    if (m_pendingLast)
        m_pendingLast->m_nextSameKey = resource;
    else
        m_pendingFirst = resource;
    m_pendingLast = resource;
    // Counted already while waiting, or findByKey would take the kind for absent and a duplicate
    // would be made.
    ++m_heldPerKind[resource->m_kind];
}

void S3DResourceManager::indexPending()
{
    while (S3DResource *resource = m_pendingFirst) {
        // The successor must be read before linkResource overwrites m_nextSameKey. The new head's
        // previous link is stale for a moment, but the next pass rewrites it.
        m_pendingFirst = resource->m_nextSameKey;
        resource->m_pendingIndex = false;
        // Already counted as held while it waited.
        linkResource(resource, textHash(resource->m_text));
    }
    m_pendingLast = nullptr;
}

void S3DResourceManager::unindexResource(S3DResource *resource)
{
    // Tested before the null check on m_prevSameKey, which would otherwise take the first waiting
    // resource for one not held.
    if (resource->m_pendingIndex) {
        S3DResource *before = resource->m_prevSameKey;
        S3DResource *after = resource->m_nextSameKey;
        (before ? before->m_nextSameKey : m_pendingFirst) = after;
        (after ? after->m_prevSameKey : m_pendingLast) = before;
        resource->m_pendingIndex = false;
        resource->m_prevSameKey = nullptr;
        resource->m_nextSameKey = nullptr;
        --m_heldPerKind[resource->m_kind];
        return;
    }
    // Null means the resource is in no chain, so a second call does nothing.
    S3DResource *prev = resource->m_prevSameKey;
    if (!prev)
        return;
    S3DResource *next = resource->m_nextSameKey;
    resource->m_prevSameKey = nullptr;
    resource->m_nextSameKey = nullptr;
    --m_heldPerKind[resource->m_kind];
    // Separates the first resource from the others: its previous is the last of the chain, whose
    // next is null. A resource alone in its chain is its own previous, and its next was cleared
    // just above, so it too counts as first.
    if (prev->m_nextSameKey == resource) {
        // Inside the chain: the slot keeps its first resource.
        prev->m_nextSameKey = next;
        if (next) {
            next->m_prevSameKey = prev;
        } else {
            // The last one: the first one's previous still names it.
            const std::size_t at = slotOfEnd(resource);
            if (at != NoSlot)
                m_slots[at].first->m_prevSameKey = prev;
        }
        return;
    }
    // The first under its key: the next one takes the slot over.
    const std::size_t at = slotOfEnd(resource);
    if (at == NoSlot)
        return;
    if (next) {
        // The new first inherits the link to the last; if it is the only one left, that link names
        // itself, as the chain rule demands.
        next->m_prevSameKey = prev;
        m_slots[at].first = next;
    } else {
        eraseSlot(at);
    }
}

S3DResource *S3DResourceManager::findByKey(int kind, const QString &text) const
{
    // Spares hashing the text and indexing the waiting resources when none of this kind is held,
    // so a resource released before such a look-up never enters the key table.
    if (m_heldPerKind.value(kind) == 0)
        return nullptr;
    // Indexing what waits is part of looking up: the table is the same
    // cache seen from outside, whenever it is brought up to date. The cache
    // is never made const.
    if (m_pendingFirst)
        const_cast<S3DResourceManager *>(this)->indexPending();
    // With several resources under one key the result is the one with the lowest id, the first of
    // its chain.
    const std::size_t at = slotOf(keyHash(kind, textHash(text)), kind, text);
    return at == NoSlot ? nullptr : m_slots[at].first;
}

bool S3DResourceManager::findResource(int kind, const QString &text, int &id) const
{
    const S3DResource *found = findByKey(kind, text);
    if (!found)
        return false;
    id = found->m_cacheId;
    return true;
}

S3DResource *S3DResourceManager::create(const Factory &factory, const QString &text, int userScene, int userIndex, int &id)
{
    id = 0;
    S3DResource *made = factory(userScene, userIndex, text);
    // A factory that makes nothing uses up no id, and the caller gets 0.
    if (!made)
        return nullptr;
    id = ++m_idCounter;
    // The id must be set before indexing, since chains are ordered by it. The kind must be final
    // as well by deferIndex, which counts under it.
    made->m_cacheId = id;
    storeResource(id, made);
    deferIndex(made);
    return made;
}

int S3DResourceManager::getResource(int kind, const QString &text, int userScene, int userIndex)
{
    const Factory *factory = resourceManagerFactory(kind);
    if (!factory)
        return 0;
    if (S3DResource *found = findByKey(kind, text)) {
        // Users are not checked for duplicates: the same pair asking twice is listed twice and
        // needs two releases.
        found->addUser(userScene, userIndex);
        return found->m_cacheId;
    }
    int id = 0;
    create(*factory, text, userScene, userIndex, id);
    return id;
}

int S3DResourceManager::updateResource(int id, const QString &text, int userScene, int userIndex, int kind)
{
    S3DResource *current = resource(id);
    if (!current)
        return id;
    // With other users present the resource must keep its key for them, so only this user leaves
    // and is served like a new request.
    if (current->userCount() >= 2) {
        current->removeUser(userScene, userIndex);
        return getResource(kind, text, userScene, userIndex);
    }
    if (S3DResource *found = findByKey(kind, text)) {
        // If the key is unchanged, found may be current itself. The user is then taken off and
        // added again, and the id stays the same; the count passing through zero deletes nothing,
        // as dropIfUnused is not called here.
        current->removeUser(userScene, userIndex);
        found->addUser(userScene, userIndex);
        return found->m_cacheId;
    }
    const int stored = current->kind();
    // The resource re-keys itself while it stays linked, so the cache is
    // never out of step with it, even if loading lets it be deleted; it is
    // not touched again here.
    if (stored != 14 && stored <= 16)
        current->setAttribute(text);
    return id;
}

void S3DResourceManager::releaseResource(int id, const QString &userText)
{
    S3DResource *r = resource(id);
    // The drop depends on a removal having happened, so a release by a pair that is not listed
    // never deletes the resource, even one with no users.
    if (r && r->removeUser(userText))
        dropIfUnused(r);
}

void S3DResourceManager::releaseResource(int id, int userScene, int userIndex)
{
    if (userScene < 0 || userIndex < 0)
        return;
    S3DResource *r = resource(id);
    if (r && r->removeUser(userScene, userIndex))
        dropIfUnused(r);
}

void S3DResourceManager::dropIfUnused(S3DResource *r)
{
    if (r->userCount() > 0)
        return;
    // Both tables let go before the deletion, so a look-up made while a subclass destructor runs
    // cannot return the dying resource.
    unindexResource(r);
    forgetResource(r->m_cacheId);
    delete r;
}

void S3DResourceManager::drawResource(int id, int mode, double value)
{
    S3DResource *r = resource(id);
    if (!r)
        return;
    const int stored = r->kind();
    // Only kinds 0 to 16 except 14 are drawn; this also leaves out -1, the value of a kind never
    // set.
    if (stored < 0 || stored > 16 || stored == 14)
        return;
    r->draw(mode, value);
}

QList<S3DResource *> S3DResourceManager::resourcesOfKind(int kind) const
{
    std::vector<std::pair<int, S3DResource *>> found;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        for (int slot = 0; slot < PageSize; ++slot)
            if (S3DResource *r = it.value()->entries[slot]; r && r->kind() == kind)
                found.emplace_back(it.key() * PageSize + slot, r);
    // Orders by id whatever order the pages come in, so queries meet older resources first. Ids
    // are unique, so the pointers never decide. The whole method walks every entry of every page
    // in use.
    std::sort(found.begin(), found.end());
    QList<S3DResource *> out;
    out.reserve(qsizetype(found.size()));
    for (const auto &entry : found)
        out.append(entry.second);
    return out;
}

QString S3DResourceManager::queryGround(const QString &text, const std::function<bool(int sceneId)> &counts) const
{
    const QStringList parts = text.split(QLatin1Char(' '));
    // Further fields are ignored, but two blanks in a row produce an empty field: "1  2 3" fails
    // because its second part is no number.
    if (parts.size() < 3)
        return {};
    bool okX = false, okY = false, okZ = false;
    const SVector3 point(parts.at(0).toDouble(&okX), parts.at(1).toDouble(&okY), parts.at(2).toDouble(&okZ));
    if (!okX || !okY || !okZ)
        return {};
    const auto counted = [&counts](const QPair<int, int> &user) { return counts(user.first); };
    // The first terrain in id order with an answer wins; heights are not compared between
    // terrains.
    for (S3DResource *r : resourcesOfKind(2)) {
        const QList<QPair<int, int>> users = r->users();
        if (!std::any_of(users.cbegin(), users.cend(), counted))
            continue;
        const QString answer = r->groundAnswer(point);
        if (!answer.isEmpty())
            return answer;
    }
    return {};
}

bool S3DResourceManager::groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const
{
    return groundPoint(point, ground, normal, groundResources());
}

QList<S3DResource *> S3DResourceManager::groundResources() const
{
    // The list can be passed to the static-style groundPoint overload for many points, saving the
    // scan of all pages each time. It holds plain pointers, so it must not outlive a release of
    // these resources.
    QList<S3DResource *> terrains;
    for (S3DResource *r : resourcesOfKind(2)) {
        const QList<QPair<int, int>> users = r->users();
        if (std::any_of(users.cbegin(), users.cend(),
                        [](const QPair<int, int> &user) { return S3DScene::isSceneOfCurrentScenario(user.first); }))
            terrains.append(r);
    }
    return terrains;
}

bool S3DResourceManager::groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal,
                                     const QList<S3DResource *> &terrains)
{
    for (S3DResource *r : terrains) {
        if (r->groundPoint(point, ground, normal))
            return true;
        // Reached when the terrain gives no point directly, to let one that overrides groundAnswer
        // reply through its text instead.
        if (S3DVisualizerScenario::readGroundAnswer(r->groundAnswer(point), ground, normal))
            return true;
    }
    return false;
}

QString S3DResourceManager::queryResources(int kind, const QString &text, const S3DVisualizerScenario *scenario) const
{
    if (kind != 2)
        return queryResources(kind, text);
    if (!scenario)
        return {};
    // A user counts only if its scene still exists and belongs to the given scenario, in place of
    // the current scenario used by the overload below.
    return queryGround(text, [scenario](int sceneId) { return S3DScene::sceneById(sceneId) && scenario->hasScene(sceneId); });
}

QString S3DResourceManager::queryResources(int kind, const QString &text) const
{
    if (kind == 2)
        return queryGround(text, [](int sceneId) { return S3DScene::isSceneOfCurrentScenario(sceneId); });
    if (kind == 6) {
        const QStringList parts = text.split(QLatin1Char('\t'));
        if (parts.size() < 3)
            return {};
        int id = 0;
        // For "Q\tA\tB" the resource is sought under "A\tB" and asked for "Q"; fields after the
        // third are ignored. The id was found a moment ago, so the resource look-up that follows
        // cannot give null.
        if (!findResource(6, parts.at(1) + QLatin1Char('\t') + parts.at(2), id))
            return {};
        return resource(id)->answerQuery(parts.at(0));
    }
    if (kind == 7) {
        QStringList parts = text.split(QLatin1Char('\t'));
        if (parts.size() < 2)
            return {};
        // Here all fields after the first form the resource text: "Q\tA\tB\tC" asks the resource
        // under "A\tB\tC" for "Q".
        const QString key = parts.takeFirst();
        int id = 0;
        if (!findResource(7, parts.join(QLatin1Char('\t')), id))
            return {};
        return resource(id)->answerQuery(key);
    }
    return {};
}
