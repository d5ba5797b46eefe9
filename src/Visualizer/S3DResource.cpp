/*
 * Base bookkeeping for shared drawables: a list of (scene, object) pairs, a count that moves with
 * it, and query defaults for subclasses that have no answer to give.
 */
#include "Visualizer/S3DResource.h"

#include "Visualizer/SVector3.h"

#include <QStringList>

S3DResource::S3DResource(int userScene, int userIndex, const QString &text)
    : m_text(text)
{
    addUser(userScene, userIndex);
}

S3DResource::~S3DResource() = default;

QString S3DResource::answerQuery(const QString &) const
{
    return {};
}

bool S3DResource::groundPoint(const SVector3 &, SVector3 &, SVector3 &) const
{
    return false;
}

bool S3DResource::hasUser(int userScene, int userIndex) const
{
    return m_users.contains(qMakePair(userScene, userIndex));
}

// A pair may be listed twice; each listing then needs a removal of its own.
void S3DResource::addUser(int userScene, int userIndex)
{
    m_users.append(qMakePair(userScene, userIndex));
    ++m_userCount;
}

bool S3DResource::removeUser(int userScene, int userIndex)
{
    const qsizetype at = m_users.indexOf(qMakePair(userScene, userIndex));
    if (at < 0)
        return false;
    m_users.removeAt(at);
    --m_userCount;
    return true;
}

bool S3DResource::removeUser(const QString &userText)
{
    // Exactly two fields are accepted: "3 17" removes the pair (3, 17), while a doubled space
    // yields three parts and is refused.
    const QStringList parts = userText.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    bool okScene = false, okIndex = false;
    const uint scene = parts.at(0).toUInt(&okScene);
    const uint index = parts.at(1).toUInt(&okIndex);
    if (!okScene || !okIndex)
        return false;
    return removeUser(int(scene), int(index));
}
