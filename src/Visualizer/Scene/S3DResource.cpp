/*
 * Holds the key and the user list of one shared resource, with empty default answers for
 * subclasses that have none to give. Users are counted here, but reaching zero frees nothing;
 * S3DResourceManager acts on that. After construction the key, kind plus text, changes only
 * through setKey, which also moves a held resource to its new place in the cache's tables.
 */
#include "Visualizer/Scene/S3DResource.h"

#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Elements/SVector3.h"

#include <QStringView>

S3DResource::S3DResource(int userScene, int userIndex, const QString &text)
    : m_text(text)
{
    addUser(userScene, userIndex);
}

S3DResource::~S3DResource()
{
    // The cache lets a resource go before deleting it; one deleted by anyone
    // else must not stay behind in its tables.
    if (m_prevSameKey || m_pendingIndex) {
        // The flag is tested beside the link because the first waiting resource has a null
        // m_prevSameKey although it is held.
        S3DResourceManager *cache = S3DResourceManager::instance();
        cache->unindexResource(this);
        cache->forgetResource(m_cacheId);
    }
}

void S3DResource::setKey(int kind, const QString &text)
{
    if (kind == m_kind && text == m_text)
        return;
    if (!m_prevSameKey && !m_pendingIndex) {
        m_kind = kind;
        m_text = text;
        return;
    }
    S3DResourceManager *cache = S3DResourceManager::instance();
    // Unlinking must precede the assignments: unindexResource lowers the held count of m_kind,
    // which has to be the old kind still. A waiting resource leaves the waiting list here and then
    // goes straight into the table.
    cache->unindexResource(this);
    m_kind = kind;
    m_text = text;
    cache->indexResource(this, S3DResourceManager::textHash(m_text));
}

QString S3DResource::answerQuery(const QString &) const
{
    return {};
}

bool S3DResource::groundPoint(const SVector3 &, SVector3 &, SVector3 &) const
{
    return false;
}

QString S3DResource::groundAnswer(const SVector3 &point) const
{
    SVector3 ground, normal;
    if (!groundPoint(point, ground, normal))
        return {};
    const auto fixed = [](double v) { return QString::number(v, 'f', 14); };
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(fixed(ground.x), fixed(ground.y), fixed(ground.z), fixed(normal.x), fixed(normal.y), fixed(normal.z));
}

QList<QPair<int, int>> S3DResource::users() const
{
    QList<QPair<int, int>> out;
    out.reserve(m_userCount);
    if (m_userCount > 0)
        out.append(m_firstUser);
    out.append(m_moreUsers);
    return out;
}

bool S3DResource::hasUser(int userScene, int userIndex) const
{
    const QPair<int, int> user(userScene, userIndex);
    return (m_userCount > 0 && m_firstUser == user) || m_moreUsers.contains(user);
}

void S3DResource::addUser(int userScene, int userIndex)
{
    // The first slot is empty only while no user is listed, so the order
    // of addition is kept.
    if (m_userCount == 0) {
        m_firstUser = qMakePair(userScene, userIndex);
    } else {
        m_moreUsers.append(qMakePair(userScene, userIndex));
    }
    ++m_userCount;
}

bool S3DResource::removeUser(int userScene, int userIndex)
{
    const QPair<int, int> user(userScene, userIndex);
    if (m_userCount > 0 && m_firstUser == user) {
        // With users A, B and C, removing A moves B into the first slot and leaves C in the list.
        // After the last user the slot keeps its old pair, hidden by the zero count.
        if (!m_moreUsers.isEmpty())
            m_firstUser = m_moreUsers.takeFirst();
        --m_userCount;
        return true;
    }
    const qsizetype at = m_moreUsers.indexOf(user);
    if (at < 0)
        return false;
    m_moreUsers.removeAt(at);
    --m_userCount;
    return true;
}

bool S3DResource::removeUser(const QString &userText)
{
    // Exactly two fields separated by one blank, each an unsigned number.
    const QStringView text(userText);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    // "3 17" gives scene 3 and index 17; "3 17 1" fails on its second blank, and "3 " fails
    // because an empty field is no number.
    const QStringView indexText = text.mid(blank + 1);
    if (indexText.contains(QLatin1Char(' ')))
        return false;
    bool okScene = false, okIndex = false;
    const uint scene = text.left(blank).toUInt(&okScene);
    const uint index = indexText.toUInt(&okIndex);
    if (!okScene || !okIndex)
        return false;
    return removeUser(int(scene), int(index));
}
