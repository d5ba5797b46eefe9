#include "Visualizer/Scenario/SDHierarchy.h"

#include <QSet>
#include <QTreeWidgetItem>

#include <algorithm>
#include <utility>

namespace {

bool nameBefore(const SDLevel *level, const QByteArray &name)
{
    return level->nameBytes() < name;
}

} // namespace

// ---- SDLevel --------------------------------------------------------------------

SDLevel::SDLevel(const QByteArray &name)
    : m_name(name)
{
}

namespace {

// A level deletes only its own item: the items below it belong to the
// levels below, which outlive it here or delete theirs themselves.
void deleteOwnTreeItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    item->takeChildren();
    delete item;
}

} // namespace

SDLevel::~SDLevel()
{
    // The item's own destructor asks this level to forget it; the pointer
    // is cleared first so that the call finds nothing to do.
    deleteOwnTreeItem(std::exchange(m_treeItem, nullptr));
}

QByteArray SDLevel::pathBytes() const
{
    QList<const SDLevel *> chain;
    qsizetype size = 0;
    for (const SDLevel *level = this; level && (level->m_parent || !level->m_name.isEmpty());
         level = level->m_parent) {
        chain.append(level);
        size += level->m_name.size() + 1;
    }
    QByteArray path;
    path.reserve(size);
    for (qsizetype i = chain.size(); i-- > 0;) {
        path += '/';
        path += chain.at(i)->m_name;
    }
    return path;
}

void SDLevel::setTreeItem(QTreeWidgetItem *item)
{
    if (item == m_treeItem)
        return;
    deleteOwnTreeItem(std::exchange(m_treeItem, item));
}

void SDLevel::forgetTreeItem(const QTreeWidgetItem *item)
{
    if (m_treeItem == item)
        m_treeItem = nullptr;
}

SDObject *SDLevel::ensureObject()
{
    if (!m_object)
        m_object = std::make_unique<SDObject>();
    return m_object.get();
}

bool SDLevel::setLink(SDLevel *target)
{
    if (!target || target == this || m_object || m_linkTarget)
        return false;
    // Registered here, not by the caller: removing the target must find
    // every link to it, or the link would point at a deleted level.
    m_linkTarget = target;
    target->m_linksToThisLevel.append(this);
    return true;
}

SDLevel *SDLevel::finalTarget()
{
    SDLevel *level = this;
    if (!level->m_linkTarget)
        return level;
    // Chains are short; the set only guards against a chain that closes.
    QSet<const SDLevel *> met{level};
    while (SDLevel *next = level->m_linkTarget) {
        if (met.contains(next))
            break;
        met.insert(next);
        level = next;
    }
    return level;
}

void SDLevel::setValue(const QByteArray &value)
{
    ensureObject()->value = value;
    emit objectValueChanged();
}

void SDLevel::setExecuteResult(const QString &result)
{
    ensureObject()->executeResult = result;
    emit objectExecuteResultChanged();
}

SDLevel *SDLevel::findChild(const QByteArray &name, bool followLinks) const
{
    const auto it = std::lower_bound(m_children.cbegin(), m_children.cend(), name, nameBefore);
    if (it == m_children.cend() || (*it)->nameBytes() != name)
        return nullptr;
    return followLinks ? (*it)->finalTarget() : *it;
}

void SDLevel::addChild(SDLevel *child)
{
    // After the last child of an equal name: the order a stable re-sort of
    // the appended list would give.
    const auto it = std::upper_bound(m_children.begin(), m_children.end(), child->nameBytes(),
                                     [](const QByteArray &name, const SDLevel *level) {
                                         return name < level->nameBytes();
                                     });
    m_children.insert(it, child);
}

void SDLevel::removeChild(SDLevel *child)
{
    auto it = std::lower_bound(m_children.begin(), m_children.end(), child->nameBytes(), nameBefore);
    while (it != m_children.end() && *it != child && (*it)->nameBytes() == child->nameBytes())
        ++it;
    if (it != m_children.end() && *it == child)
        m_children.erase(it);
}

void SDLevel::removeLinkToThisLevel(SDLevel *link)
{
    // The newest links are the likeliest to go first.
    const qsizetype at = m_linksToThisLevel.lastIndexOf(link);
    if (at >= 0)
        m_linksToThisLevel.removeAt(at);
}

// ---- SDHierarchy ----------------------------------------------------------------

SDHierarchy::SDHierarchy(int kind)
    : m_kind(kind)
    , m_root(new SDLevel(QByteArray()))
{
    m_levels.insert(0, m_root);
}

SDHierarchy::~SDHierarchy()
{
    QList<SDLevel *> all = m_levels.values();
    std::reverse(all.begin(), all.end());
    detachTreeItems(all);
    for (SDLevel *level : std::as_const(all))
        delete level;
}

void SDHierarchy::detachTreeItems(const QList<SDLevel *> &deepestFirst)
{
    // When every level goes, the top items leave whatever holds them at
    // once: one by one, each would search a long list of siblings for
    // itself.
    if (deepestFirst.size() == m_levels.size())
        for (SDLevel *top : std::as_const(m_root->m_children))
            if (top->m_treeItem && top->m_treeItem->parent())
                top->m_treeItem->parent()->takeChildren();
    // Deepest first, each item only lets go of children that hold nothing
    // any more, so the whole pass stays linear and nothing recurses.
    for (SDLevel *level : deepestFirst)
        if (level->m_treeItem)
            level->m_treeItem->takeChildren();
}

void SDHierarchy::dropTreeItems()
{
    QList<SDLevel *> all = m_levels.values();
    std::reverse(all.begin(), all.end());
    detachTreeItems(all);
    for (SDLevel *level : std::as_const(all))
        level->setTreeItem(nullptr);
}

QList<QByteArray> SDHierarchy::splitPath(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

SDLevel *SDHierarchy::findLevel(const QByteArray &path, bool followLinks) const
{
    SDLevel *level = m_root;
    for (const QByteArray &part : splitPath(path)) {
        level = level->findChild(part, followLinks);
        if (!level)
            return nullptr;
    }
    return level;
}

SDLevel *SDHierarchy::createLevel(SDLevel *parent, const QByteArray &name)
{
    if (!parent)
        parent = m_root;
    auto *level = new SDLevel(name);
    level->m_serial = m_serialCounter++;
    level->m_parent = parent;
    m_levels.insert(level->m_serial, level);
    parent->addChild(level);
    return level;
}

SDLevel *SDHierarchy::ensurePath(const QByteArray &path, bool forLink)
{
    const QList<QByteArray> parts = splitPath(path);
    if (parts.isEmpty())
        return nullptr;
    SDLevel *level = m_root;
    for (const QByteArray &part : parts) {
        SDLevel *next = level->findChild(part, true);
        level = next ? next : createLevel(level, part);
    }
    if (!forLink)
        level->setValue(QByteArray());
    return level;
}

SDLevel *SDHierarchy::addLink(const QByteArray &targetPath, const QByteArray &linkPath)
{
    SDLevel *target = findLevel(targetPath, true);
    if (!target)
        return nullptr;
    SDLevel *link = ensurePath(linkPath, true);
    if (link)
        link->setLink(target);
    return link;
}

void SDHierarchy::removeLevel(SDLevel *level)
{
    if (!level)
        return;
    // Every level that goes, each after what hangs below it or points to it
    // where the walk allows; an explicit stack keeps deep trees off the call
    // stack.
    QList<SDLevel *> order;
    QSet<SDLevel *> met{level};
    QList<std::pair<SDLevel *, bool>> stack{{level, false}};
    while (!stack.isEmpty()) {
        auto [current, expanded] = stack.takeLast();
        if (expanded) {
            order.append(current);
            continue;
        }
        stack.append({current, true});
        const auto push = [&](SDLevel *next) {
            if (!met.contains(next)) {
                met.insert(next);
                stack.append({next, false});
            }
        };
        for (SDLevel *child : std::as_const(current->m_children))
            push(child);
        for (SDLevel *link : std::as_const(current->m_linksToThisLevel))
            push(link);
    }

    detachTreeItems(order);
    for (SDLevel *gone : std::as_const(order)) {
        if (gone == m_root) {
            gone->m_children.clear();
            gone->m_linksToThisLevel.clear();
            continue;
        }
        m_levels.remove(gone->m_serial);
        if (gone->m_parent)
            gone->m_parent->removeChild(gone);
        if (gone->m_linkTarget)
            gone->m_linkTarget->removeLinkToThisLevel(gone);
        // What is still listed here goes as well, later in the order: it
        // must not reach back to this level once it is destroyed.
        for (SDLevel *child : std::as_const(gone->m_children))
            child->m_parent = nullptr;
        for (SDLevel *link : std::as_const(gone->m_linksToThisLevel))
            link->m_linkTarget = nullptr;
        delete gone;
    }
}
