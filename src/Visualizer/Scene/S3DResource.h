#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <cstddef>

struct SVector3;

// Heavy drawable data that several scene objects share (a model, a terrain
// mesh, a texture set). The resource cache owns every resource and counts
// its users; a user is the pair (scene id, object serial).
class S3DResource : public QObject
{
    Q_OBJECT
public:
    // The requester becomes the first user; the kind is stored by the
    // subclass constructor.
    S3DResource(int userScene, int userIndex, const QString &text);
    ~S3DResource() override;

    virtual void draw(int mode, double value) = 0;
    // Takes the text as the new key and reloads from it.
    virtual void setAttribute(const QString &text) = 0;

    // Answers a key of a model query ("Dir_Vec", "Model_Dimension"); empty
    // when the resource has nothing to say.
    virtual QString answerQuery(const QString &key) const;
    // The ground under a point, for terrain resources; false elsewhere.
    virtual bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const;
    // The cache's answer to the ground query at the point: the ground point
    // and the surface normal as six numbers in fixed notation with 14
    // decimals, empty where groundPoint finds no ground. A stand-in terrain
    // may answer with a text of its own.
    virtual QString groundAnswer(const SVector3 &point) const;

    int kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool isValid() const { return m_valid; }
    int userCount() const { return m_userCount; }
    // The listed users in the order they were added.
    QList<QPair<int, int>> users() const;
    bool hasUser(int userScene, int userIndex) const;

    // Used by the cache only.
    void addUser(int userScene, int userIndex);
    // Removes the first listed pair equal to the user; a user that is not
    // listed changes nothing, so a resource still drawn is never freed by
    // a stray release. Returns whether a user was removed.
    bool removeUser(int userScene, int userIndex);
    // The user as "<scene> <index>"; malformed text removes nothing.
    bool removeUser(const QString &userText);

protected:
    // A resource the cache already holds is found under its new kind or
    // text from then on.
    void setKind(int kind) { setKey(kind, m_text); }
    void setText(const QString &text) { setKey(m_kind, text); }
    void setValid(bool valid) { m_valid = valid; }

private:
    friend class S3DResourceManager;

    void setKey(int kind, const QString &text);

    // Laid out small: the cache makes and frees one per request for the
    // per-request kinds, and the base is most of what a small resource is.
    int m_userCount = 0;
    int m_kind = -1;
    // Most resources have one user for life: it sits in the object, and
    // only further users cost an allocation. The list order is the first
    // user (present while any user is) followed by the others.
    QPair<int, int> m_firstUser;
    QString m_text;
    QList<QPair<int, int>> m_moreUsers;
    // Kept by the cache: the resources under the same kind and text, in id
    // order; the first one's previous is the last one. Null while not held.
    S3DResource *m_prevSameKey = nullptr;
    S3DResource *m_nextSameKey = nullptr;
    // The hash of that key, so that a release need not read the text.
    std::size_t m_keyHash = 0;
    int m_cacheId = 0;
    // Made by the cache and not yet in its key table: the neighbours are
    // then those waiting with it.
    bool m_pendingIndex = false;
    bool m_valid = true;
};
