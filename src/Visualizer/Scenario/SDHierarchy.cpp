#include "Visualizer/Scenario/SDHierarchy.h"

#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QSet>
#include <QTreeWidgetItem>

#include <algorithm>
#include <utility>

namespace {

bool nameBefore(const SDLevel *level, const QByteArray &name)
{
    return level->nameBytes() < name;
}

// A list that should hold an entry does not: the tree went out of step
// somewhere. The removal goes on without it.
void logAssertion(const char *condition, const char *function, int line)
{
    SVisualizerHost::log(QStringLiteral("Gui assertion error: (%1), Function: %2, File: %3, Line: %4")
                             .arg(QLatin1String(condition), QLatin1String(function),
                                  QLatin1String("src\\Visualizer\\src\\SDynamic"))
                             .arg(line),
                         true);
}

// A path quoted in a message: a wild one is cut short.
QString quotedPath(const QByteArray &path)
{
    constexpr qsizetype shown = 80;
    QString text = QString::fromUtf8(path.left(shown));
    if (path.size() > shown)
        text += QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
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
    // A link the records made points at a level that is no link.
    if (!level->m_linkTarget->m_linkTarget)
        return level->m_linkTarget;
    // Longer chains are made by hand; the set only guards against one that
    // closes.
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
    auto it = m_children.end();
    if (child) {
        it = std::lower_bound(m_children.begin(), m_children.end(), child->nameBytes(), nameBefore);
        while (it != m_children.end() && *it != child && (*it)->nameBytes() == child->nameBytes())
            ++it;
        if (it != m_children.end() && *it != child)
            it = m_children.end();
    }
    if (it == m_children.end()) {
        logAssertion("it != children.end()", "SDLevel::removeChild", 210);
        return;
    }
    m_children.erase(it);
}

void SDLevel::removeLinkToThisLevel(SDLevel *link)
{
    // The newest links are the likeliest to go first.
    const qsizetype at = m_linksToThisLevel.lastIndexOf(link);
    if (at < 0) {
        logAssertion("it != linksToThisLevel.end()", "SDLevel::removeLinkToThisLevel", 177);
        return;
    }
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
    QList<SDLevel *> all = levels();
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
    QList<SDLevel *> all = levels();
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

bool SDHierarchy::acceptPathLength(qsizetype length)
{
    if (length <= kMaxPathLength)
        return true;
    SVisualizerHost::log(QStringLiteral("Dynamic API: a path of %1 characters is refused; at most %2 are taken")
                             .arg(length)
                             .arg(kMaxPathLength),
                         true);
    return false;
}

QList<SDLevel *> SDHierarchy::levels() const
{
    // Sorted by the keys alone: the levels themselves lie all over memory.
    QList<std::pair<int, SDLevel *>> bySerial;
    bySerial.reserve(m_levels.size());
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it)
        bySerial.append({it.key(), it.value()});
    std::sort(bySerial.begin(), bySerial.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<SDLevel *> out;
    out.reserve(bySerial.size());
    for (const auto &entry : std::as_const(bySerial))
        out.append(entry.second);
    return out;
}

bool SDHierarchy::owns(const SDLevel *level) const
{
    return level && m_levels.value(level->m_serial) == level;
}

SDLevel *SDHierarchy::findLevel(const QByteArray &path, bool followLinks) const
{
    if (!acceptPathLength(path.size()))
        return nullptr;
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
    // A path that comes through a link may grow past what was given.
    const qsizetype length = parent->m_pathLength + 1 + name.size();
    if (!acceptPathLength(length))
        return nullptr;
    auto *level = new SDLevel(name);
    level->m_serial = m_serialCounter++;
    level->m_pathLength = length;
    level->m_parent = parent;
    m_levels.insert(level->m_serial, level);
    parent->addChild(level);
    return level;
}

SDLevel *SDHierarchy::ensurePath(const QByteArray &path, bool forLink)
{
    if (!acceptPathLength(path.size()))
        return nullptr;
    const QList<QByteArray> parts = splitPath(path);
    if (parts.isEmpty())
        return nullptr;
    SDLevel *level = m_root;
    qsizetype at = 0;
    for (; at < parts.size(); ++at) {
        SDLevel *next = level->findChild(parts.at(at), true);
        if (!next)
            break;
        level = next;
    }
    // What is missing is made only when all of it fits: a refused path
    // leaves no part of itself behind.
    qsizetype length = level->m_pathLength;
    for (qsizetype i = at; i < parts.size(); ++i)
        length += 1 + parts.at(i).size();
    if (!acceptPathLength(length))
        return nullptr;
    for (; at < parts.size(); ++at)
        level = createLevel(level, parts.at(at));
    if (!forLink)
        level->setValue(QByteArray());
    return level;
}

SDLevel *SDHierarchy::addLink(const QByteArray &targetPath, const QByteArray &linkPath)
{
    if (!acceptPathLength(targetPath.size()) || !acceptPathLength(linkPath.size()))
        return nullptr;
    SDLevel *target = findLevel(targetPath, true);
    if (!target)
        return nullptr;
    SDLevel *link = ensurePath(linkPath, true);
    if (!link)
        return nullptr;
    // The walk up is as long as the target's depth, which the path limit
    // bounds.
    for (const SDLevel *above = target; above; above = above->m_parent)
        if (above == link) {
            SVisualizerHost::log(QStringLiteral("Dynamic API: the link %1 to %2 is refused: its target is the link "
                                                "itself or lies below it")
                                     .arg(quotedPath(link->pathBytes()), quotedPath(target->pathBytes())),
                                 true);
            return link;
        }
    link->setLink(target);
    return link;
}

void SDHierarchy::removeLevel(SDLevel *level)
{
    if (!level)
        return;
    // A level of another tree, or one already gone: deleting it here would
    // leave its own tree pointing at nothing.
    if (!owns(level)) {
        logAssertion("it != levels.end()", "SDHierarchy::removeLevel", 782);
        return;
    }
    QSet<SDLevel *> met;
    const QList<SDLevel *> order = collectRemoved(level, met);
    detachTreeItems(order);
    QSet<SDLevel *> survivingParents;
    QSet<SDLevel *> survivingTargets;
    QSet<const SDLevel *> deleted;
    deleted.reserve(order.size());
    for (SDLevel *gone : std::as_const(order)) {
        if (gone == m_root) {
            gone->m_children.clear();
            gone->m_linksToThisLevel.clear();
            continue;
        }
        if (!m_levels.remove(gone->m_serial))
            logAssertion("it != levels.end()", "SDHierarchy::removeLevel", 782);
        // A parent or target that goes as well drops its whole list; the
        // lists that stay lose their entries in one pass each, below, so
        // many links under one level do not shift its list once per link.
        if (gone->m_parent && !met.contains(gone->m_parent))
            survivingParents.insert(gone->m_parent);
        if (gone->m_linkTarget && !met.contains(gone->m_linkTarget))
            survivingTargets.insert(gone->m_linkTarget);
        // What is still listed here goes as well: most of it went before
        // this level (the order puts what hangs below first) and must not
        // be touched; what comes later must not reach back to this level
        // once it is destroyed.
        for (SDLevel *child : std::as_const(gone->m_children))
            if (!deleted.contains(child))
                child->m_parent = nullptr;
        for (SDLevel *link : std::as_const(gone->m_linksToThisLevel))
            if (!deleted.contains(link))
                link->m_linkTarget = nullptr;
        deleted.insert(gone);
        delete gone;
    }
    // Only the pointers are compared: the levels they named are gone.
    const auto isGone = [&met](SDLevel *entry) { return met.contains(entry); };
    for (SDLevel *parent : std::as_const(survivingParents))
        parent->m_children.removeIf(isGone);
    for (SDLevel *target : std::as_const(survivingTargets))
        target->m_linksToThisLevel.removeIf(isGone);
}

QList<SDLevel *> SDHierarchy::levelsRemovedWith(SDLevel *level) const
{
    if (!owns(level))
        return {};
    QSet<SDLevel *> met;
    return collectRemoved(level, met);
}

QList<SDLevel *> SDHierarchy::collectRemoved(SDLevel *level, QSet<SDLevel *> &met)
{
    // Every level that goes, each after what hangs below it or points to it
    // where the walk allows; an explicit stack keeps deep trees off the call
    // stack.
    QList<SDLevel *> order;
    met.insert(level);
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
    return order;
}
