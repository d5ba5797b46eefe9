#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <utility>

class S3DResource;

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
    void drawResource(int id, int mode, double value);
    // In id order.
    QList<S3DResource *> resourcesOfKind(int kind) const;
    QString queryResources(int kind, const QString &text) const;

    void setBatchDraw(bool on) { m_batchDraw = on; }
    bool batchDraw() const { return m_batchDraw; }

    S3DResource *resource(int id) const;
    int resourceCount() const { return int(m_resources.size()); }

    // "<scene id> <serial>": the text form of a resource user.
    static QString userText(int userScene, int userIndex);

private:
    S3DResourceManager();
    ~S3DResourceManager();

    using Key = std::pair<int, QString>;
    void indexResource(int id, S3DResource *resource);
    void unindexResource(int id, int kind, const QString &text);
    S3DResource *create(int kind, const QString &text, int userScene, int userIndex, int &id);

    bool m_batchDraw = false;
    int m_idCounter = 0;
    // Hashed both ways, with nothing allocated per entry: a get/release pair
    // costs the same however many resources the cache holds. Owned.
    QHash<int, S3DResource *> m_resources;
    // Ids by the kind and text the resource stores, ascending (lowest first);
    // one id per key is the rule, two happen after a re-keying update.
    QHash<Key, QVarLengthArray<int, 2>> m_index;
};
