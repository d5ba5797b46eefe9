/*
 * Creates, shares, re-keys and frees drawable resources by id. A request looks up (kind, text) in
 * the index and adds its user to a match; otherwise the registered factory builds a resource,
 * which is indexed under the kind and text it stores itself. The owned pointers live in one hash
 * and the index holds only ids, so a changed text or a deletion must be matched in the index.
 * Draws go through the id, while queries search by kind and key text and add no user.
 */
#include "Visualizer/S3DResourceManager.h"

#include "Visualizer/S3DResource.h"
#include "Visualizer/S3DScene.h"
#include "Visualizer/SVector3.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
QHash<int, S3DResourceManager::Factory> &resourceManagerRegistry()
{
    // Built on first use, so a registration made during static initialization in another source
    // file finds the registry ready whatever the order.
    static QHash<int, S3DResourceManager::Factory> registry;
    return registry;
}

QString resourceManagerFixed(double v)
{
    return QString::number(v, 'f', 14);
}
} // namespace

S3DResourceManager::S3DResourceManager() = default;
S3DResourceManager::~S3DResourceManager()
{
    qDeleteAll(m_resources);
}

S3DResourceManager *S3DResourceManager::instance()
{
    // Never deleted: resources may hold GL objects that outlive any context
    // at exit.
    static S3DResourceManager *cache = new S3DResourceManager;
    return cache;
}

void S3DResourceManager::registerKind(int kind, Factory factory)
{
    if (factory)
        resourceManagerRegistry().insert(kind, std::move(factory));
    else
        resourceManagerRegistry().remove(kind);
}

bool S3DResourceManager::isKindRegistered(int kind)
{
    return kind != 14 && kind != 23 && resourceManagerRegistry().contains(kind);
}

QString S3DResourceManager::userText(int userScene, int userIndex)
{
    return QStringLiteral("%1 %2").arg(userScene).arg(userIndex);
}

S3DResource *S3DResourceManager::resource(int id) const
{
    return m_resources.value(id, nullptr);
}

void S3DResourceManager::indexResource(int id, S3DResource *resource)
{
    // Ids grow, so a new resource appends; only a re-keyed older one lands
    // inside the list.
    QVarLengthArray<int, 2> &ids = m_index[Key(resource->kind(), resource->text())];
    // The list must stay ascending and free of duplicates for the binary searches here and in
    // unindexResource: adding 5 to [3, 7] gives [3, 5, 7].
    if (ids.empty() || ids.back() < id)
        ids.push_back(id);
    else if (const auto at = std::lower_bound(ids.begin(), ids.end(), id); at == ids.end() || *at != id)
        ids.insert(at, id);
}

void S3DResourceManager::unindexResource(int id, int kind, const QString &text)
{
    auto it = m_index.find(Key(kind, text));
    if (it == m_index.end())
        return;
    QVarLengthArray<int, 2> &ids = it.value();
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id)
        ids.erase(at);
    if (ids.empty())
        m_index.erase(it);
}

bool S3DResourceManager::findResource(int kind, const QString &text, int &id) const
{
    auto it = m_index.constFind(Key(kind, text));
    if (it == m_index.cend() || it->empty())
        return false;
    // The lowest id wins when two resources share a key; on a miss the caller's id is left as it
    // was.
    id = it->front();
    return true;
}

S3DResource *S3DResourceManager::create(int kind, const QString &text, int userScene, int userIndex, int &id)
{
    id = 0;
    if (!isKindRegistered(kind))
        return nullptr;
    const auto factory = resourceManagerRegistry().constFind(kind);
    S3DResource *made = (*factory)(userScene, userIndex, text);
    if (!made)
        return nullptr;
    // The counter moves only after the factory succeeded, so a failure leaves id at 0 and uses up
    // no number.
    id = ++m_idCounter;
    m_resources.insert(id, made);
    indexResource(id, made);
    return made;
}

int S3DResourceManager::getResource(int kind, const QString &text, int userScene, int userIndex)
{
    if (!isKindRegistered(kind))
        return 0;
    int id = 0;
    if (findResource(kind, text, id)) {
        // An existing listing is not looked for: a user that asks twice must also release twice.
        resource(id)->addUser(userScene, userIndex);
        return id;
    }
    create(kind, text, userScene, userIndex, id);
    return id;
}

int S3DResourceManager::updateResource(int id, const QString &text, int userScene, int userIndex, int kind)
{
    S3DResource *current = resource(id);
    if (!current)
        return id;
    // Other users still draw the old content, so the caller leaves this resource. With users A and
    // B on id 4, an update by A to a new text leaves id 4 to B and returns the id found or made
    // for that text.
    if (current->users().size() >= 2) {
        current->removeUser(userScene, userIndex);
        return getResource(kind, text, userScene, userIndex);
    }
    int found = 0;
    if (findResource(kind, text, found)) {
        current->removeUser(userScene, userIndex);
        resource(found)->addUser(userScene, userIndex);
        return found;
    }
    const int stored = current->kind();
    // A sole user re-keys in place and keeps its id; the stored kind decides here, not the
    // requested one.
    if (stored != 14 && stored <= 16) {
        const QString oldText = current->text();
        current->setAttribute(text);
        // setAttribute has replaced the text by now, so the old index entry can be found only
        // through the copy taken before it.
        unindexResource(id, stored, oldText);
        indexResource(id, current);
    }
    return id;
}

void S3DResourceManager::releaseResource(int id, const QString &userText)
{
    const auto it = m_resources.constFind(id);
    if (it == m_resources.cend())
        return;
    S3DResource *r = it.value();
    if (!r->removeUser(userText))
        return;
    if (r->userCount() > 0)
        return;
    // The index key is read from the resource, so this has to run before the delete.
    unindexResource(id, r->kind(), r->text());
    m_resources.erase(it);
    delete r;
}

void S3DResourceManager::drawResource(int id, int mode, double value)
{
    S3DResource *r = resource(id);
    if (!r)
        return;
    const int stored = r->kind();
    if (stored < 0 || stored > 16 || stored == 14)
        return;
    r->draw(mode, value);
}

QList<S3DResource *> S3DResourceManager::resourcesOfKind(int kind) const
{
    std::vector<std::pair<int, S3DResource *>> found;
    for (auto it = m_resources.cbegin(); it != m_resources.cend(); ++it)
        if (it.value()->kind() == kind)
            found.emplace_back(it.key(), it.value());
    // The hash has no order of its own; ids are unique, so the sort never gets to compare
    // pointers.
    std::sort(found.begin(), found.end());
    QList<S3DResource *> out;
    out.reserve(qsizetype(found.size()));
    for (const auto &entry : found)
        out.append(entry.second);
    return out;
}

QString S3DResourceManager::queryResources(int kind, const QString &text) const
{
    if (kind == 2) {
        const QStringList parts = text.split(QLatin1Char(' '));
        if (parts.size() < 3)
            return {};
        bool okX = false, okY = false, okZ = false;
        const SVector3 point(parts.at(0).toDouble(&okX), parts.at(1).toDouble(&okY), parts.at(2).toDouble(&okZ));
        if (!okX || !okY || !okZ)
            return {};
        for (S3DResource *r : resourcesOfKind(2)) {
            for (const QPair<int, int> &user : r->users()) {
                // A terrain counts only through a user in the current scenario; the lowest id that
                // has ground under the point answers.
                if (!S3DScene::isSceneOfCurrentScenario(user.first))
                    continue;
                SVector3 ground, normal;
                if (r->groundPoint(point, ground, normal))
                    return QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(resourceManagerFixed(ground.x), resourceManagerFixed(ground.y),
                             resourceManagerFixed(ground.z), resourceManagerFixed(normal.x),
                             resourceManagerFixed(normal.y), resourceManagerFixed(normal.z));
            }
        }
        return {};
    }
    if (kind == 6) {
        const QStringList parts = text.split(QLatin1Char('\t'));
        if (parts.size() < 3)
            return {};
        int id = 0;
        if (!findResource(6, parts.at(1) + QLatin1Char('\t') + parts.at(2), id))
            return {};
        return resource(id)->answerQuery(parts.at(0));
    }
    if (kind == 7) {
        QStringList parts = text.split(QLatin1Char('\t'));
        if (parts.size() < 2)
            return {};
        const QString key = parts.takeFirst();
        int id = 0;
        // Everything after the question is the key: from the fields Dir_Vec, car.3ds and car.png,
        // the lookup uses the last two, joined by a tab again.
        if (!findResource(7, parts.join(QLatin1Char('\t')), id))
            return {};
        return resource(id)->answerQuery(key);
    }
    return {};
}
