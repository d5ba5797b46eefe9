#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class S3DResource;
struct SVector3;
class S3DVisualizerScenario;

// The one process-wide cache of shared drawable resources. Resources are
// found by (stored kind, text) through an index, named by ids that start at
// 1 and are never reused, shared between users, and deleted at the release
// of their last user. Which class a requested kind makes is a registry that
// each resource fills when it lands; an unregistered kind (and 14, 23) gets
// id 0, which draw, update and release ignore.
class S3DResourceManager
{
public:
    using Factory = std::function<S3DResource *(int userScene, int userIndex, const QString &text)>;

    static S3DResourceManager *instance();

    // Registers the class a request of this kind makes; an empty factory
    // unregisters. Kinds 14 and 23 never make a resource.
    static void registerKind(int kind, Factory factory);
    static bool isKindRegistered(int kind);

    int getResource(int kind, const QString &text, int userScene, int userIndex);
    bool findResource(int kind, const QString &text, int &id) const;
    int updateResource(int id, const QString &text, int userScene, int userIndex, int kind);
    void releaseResource(int id, const QString &userText);
    // A negative scene or index names no user, as "-1 7" does not.
    void releaseResource(int id, int userScene, int userIndex);
    void drawResource(int id, int mode, double value);
    // In id order.
    QList<S3DResource *> resourcesOfKind(int kind) const;
    QString queryResources(int kind, const QString &text) const;
    // The same, but the ground query (kind 2) counts the terrain drawn in
    // the given scenario's scenes rather than in the current scenario's: an
    // element is put on the ground of its own scenario.
    QString queryResources(int kind, const QString &text, const S3DVisualizerScenario *scenario) const;
    // The ground query without the text: the ground point under a scene
    // point and the surface normal, from the terrains (kind 2) drawn in the
    // current scenario, the first in id order that has ground there. A
    // terrain without a typed answer is taken at its text answer, so that
    // a stand-in answering only the text still counts. False: no ground.
    bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const;
    // The terrains that query asks, in id order; a caller asking for many
    // points in a row takes them once and passes them to the static form.
    QList<S3DResource *> groundResources() const;
    static bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal,
                            const QList<S3DResource *> &terrains);

    void setBatchDraw(bool on) { m_batchDraw = on; }
    bool batchDraw() const { return m_batchDraw; }

    S3DResource *resource(int id) const;
    int resourceCount() const { return m_resourceCount; }

    // "<scene id> <serial>": the text form of a resource user.
    static QString userText(int userScene, int userIndex);

private:
    S3DResourceManager();
    ~S3DResourceManager();

    // Resources by id in pages of consecutive ids. Ids are handed out in
    // ascending order and mostly released in the order they were taken, so
    // a run of gets or releases stays in one page instead of jumping about
    // a hash table; a page leaves the table when its last resource goes, so
    // the table follows the resources alive, not the ids ever handed out.
    static constexpr int PageBits = 6;
    static constexpr int PageSize = 1 << PageBits;
    struct IdPage
    {
        S3DResource *entries[PageSize] = {};
        int used = 0;
    };
    // One slot per (stored kind, text) in an open-addressed table: the
    // key's hash beside the first resource under it, which holds the kind
    // and the text. Probing compares hashes in one run of memory and reads
    // a resource only on a hash match; a release finds its slot by pointer
    // (as the first or the last under the key) without reading the text.
    struct KeySlot
    {
        std::size_t hash = 0;
        S3DResource *first = nullptr;
    };
    static constexpr std::size_t NoSlot = ~std::size_t(0);
    friend class S3DResource;
    static std::size_t textHash(const QString &text);
    static std::size_t keyHash(int kind, std::size_t textHash);

    std::size_t bucketOf(std::size_t hash) const;
    std::size_t slotOf(std::size_t hash, int kind, const QString &text) const;
    std::size_t slotOfEnd(const S3DResource *end) const;
    void insertSlot(std::size_t hash, S3DResource *first);
    void eraseSlot(std::size_t slot);
    void growSlots();
    void indexResource(S3DResource *resource, std::size_t hashOfText);
    void linkResource(S3DResource *resource, std::size_t hashOfText);
    void unindexResource(S3DResource *resource);
    void deferIndex(S3DResource *resource);
    void indexPending();
    S3DResource *findByKey(int kind, const QString &text) const;
    QString queryGround(const QString &text, const std::function<bool(int sceneId)> &counts) const;
    void storeResource(int id, S3DResource *resource);
    void forgetResource(int id);
    S3DResource *create(const Factory &factory, const QString &text, int userScene, int userIndex, int &id);
    void dropIfUnused(S3DResource *resource);

    bool m_batchDraw = false;
    int m_idCounter = 0;
    // Pages and resources owned.
    QHash<int, IdPage *> m_pages;
    // Emptied pages kept for the next ones: never more than were in use at
    // once, and freeing them one by one as a long run of releases goes
    // would make the allocator merge everything freed before.
    std::vector<IdPage *> m_sparePages;
    int m_resourceCount = 0;
    // The lowest id per (stored kind, text); the others under the same key
    // (kinds that make one resource per request, re-keyed resources) hang
    // from it in ascending id order, so adding the newest and removing any
    // one costs the same however many share the key.
    std::vector<KeySlot> m_slots;
    std::size_t m_slotsUsed = 0;
    int m_slotBits = 0;
    // New resources wait in creation order to be indexed until a look-up
    // needs the table: resources of the per-request kinds are mostly let go
    // before anyone looks for them, and then never touch it. Linked through
    // the same neighbour fields as a key's resources.
    S3DResource *m_pendingFirst = nullptr;
    S3DResource *m_pendingLast = nullptr;
    // Resources held (indexed or waiting) per stored kind. The per-request
    // kinds are never stored, so their requests skip the look-up instead of
    // probing for a key that cannot be there.
    QHash<int, int> m_heldPerKind;
};
