#pragma once

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QTreeWidgetItem;
class SDHierarchy;

// What the simulator announced about one object: its value and what may be
// done with it.
struct SDObject
{
    QByteArray value;
    QString executeResult;
    bool readable = false;
    bool writable = false;
    bool executable = false;
};

// One node of the simulator's dynamic-object tree. Its children are kept in
// byte order of their names so that a path look-up halves its way down.
// A level owns the tree item that shows it: the item only points back.
class SDLevel : public QObject
{
    Q_OBJECT
public:
    explicit SDLevel(const QByteArray &name);
    ~SDLevel() override;

    QString name() const { return QString::fromUtf8(m_name); }
    // The parent's path, "/" and the name; the root's is empty. Made when
    // asked: a copy kept per level would cost the square of a deep tree's
    // depth.
    QString path() const { return QString::fromUtf8(pathBytes()); }
    const QByteArray &nameBytes() const { return m_name; }
    QByteArray pathBytes() const;
    // The length of pathBytes(), kept as the level is made.
    qsizetype pathLength() const { return m_pathLength; }
    void setName(const QByteArray &name) { m_name = name; }

    bool isListening() const { return m_listening; }
    void setListening(bool on) { m_listening = on; }
    int serial() const { return m_serial; }
    SDLevel *parentLevel() const { return m_parent; }

    // Takes over the item; an item shown before is deleted.
    void setTreeItem(QTreeWidgetItem *item);
    QTreeWidgetItem *treeItem() const { return m_treeItem; }
    // The item was deleted by its tree; forgets it without deleting.
    void forgetTreeItem(const QTreeWidgetItem *item);

    SDObject *object() const { return m_object.get(); }
    SDObject *ensureObject();

    // Refused (nothing changes) when this level carries an object, is
    // already a link, or the target is the level itself.
    bool setLink(SDLevel *target);
    SDLevel *linkTarget() const { return m_linkTarget; }
    bool isLink() const { return m_linkTarget != nullptr; }
    // The end of the link chain; a chain that comes back to a level met
    // before ends at the last level before the repeat.
    SDLevel *finalTarget();

    void setValue(const QByteArray &value);
    void setExecuteResult(const QString &result);

    SDLevel *findChild(const QByteArray &name, bool followLinks) const;
    void addChild(SDLevel *child);
    // A level that is not listed writes the assertion line to the error
    // log and the list stays as it was.
    void removeChild(SDLevel *child);
    void removeLinkToThisLevel(SDLevel *link);
    const QList<SDLevel *> &children() const { return m_children; }
    const QList<SDLevel *> &linksToThisLevel() const { return m_linksToThisLevel; }

signals:
    void objectValueChanged();
    void objectExecuteResultChanged();

private:
    friend class SDHierarchy;
    QByteArray m_name;
    bool m_listening = false;
    int m_serial = 0;
    qsizetype m_pathLength = 0;
    SDLevel *m_parent = nullptr;
    QTreeWidgetItem *m_treeItem = nullptr;
    std::unique_ptr<SDObject> m_object;
    SDLevel *m_linkTarget = nullptr;
    QList<SDLevel *> m_children;
    QList<SDLevel *> m_linksToThisLevel;
};

// The tree of the simulator's dynamic objects of one scenario; it owns its
// levels. The root has an empty name and path and is never removed.
class SDHierarchy
{
public:
    // The longest path the tree takes, given or composed; a longer one is
    // refused with one line in the error log.
    static constexpr qsizetype kMaxPathLength = 4096;

    explicit SDHierarchy(int kind = 2);
    ~SDHierarchy();
    SDHierarchy(const SDHierarchy &) = delete;
    SDHierarchy &operator=(const SDHierarchy &) = delete;

    int kind() const { return m_kind; }
    QString rootName() const { return m_rootName; }

    SDLevel *root() const { return m_root; }
    // Every level, the root first, then in creation order.
    QList<SDLevel *> levels() const;
    int levelCount() const { return int(m_levels.size()); }

    // Path elements are cut at "/", empty ones skipped; no element names
    // the root.
    static QList<QByteArray> splitPath(const QByteArray &path);
    // False, after one line in the error log, for a path over the limit.
    static bool acceptPathLength(qsizetype length);
    // Whether the level belongs to this tree.
    bool owns(const SDLevel *level) const;
    SDLevel *findLevel(const QByteArray &path, bool followLinks = true) const;
    SDLevel *findLevel(const QString &path, bool followLinks = true) const
    {
        return findLevel(path.toUtf8(), followLinks);
    }
    // Null when the composed path would be over the limit.
    SDLevel *createLevel(SDLevel *parent, const QByteArray &name);
    // Null for a path without elements or one over the limit.
    SDLevel *ensurePath(const QByteArray &path, bool forLink);
    // The link level, also when the link is refused; null without a target.
    // A target that is the link level itself or lies below it is refused
    // with one line in the error log: following it would never leave the
    // link's own subtree.
    SDLevel *addLink(const QByteArray &targetPath, const QByteArray &linkPath);
    // Removes the level, everything below it and every link pointing into
    // what goes, without recursion; the root only loses its children. A
    // level of another tree is left alone, with the assertion line.
    void removeLevel(SDLevel *level);
    // What removeLevel would remove with the level: everything below it and
    // every link into that, each with its own subtree, deepest first and the
    // level last. The root is listed, though it stays.
    QList<SDLevel *> levelsRemovedWith(SDLevel *level) const;
    // Deletes every level's tree item, so that a rebuild makes them anew.
    void dropTreeItems();

private:
    void detachTreeItems(const QList<SDLevel *> &deepestFirst);
    // levelsRemovedWith, and the same levels as a set.
    static QList<SDLevel *> collectRemoved(SDLevel *level, QSet<SDLevel *> &met);

    int m_kind;
    QString m_rootName;
    SDLevel *m_root;
    int m_serialCounter = 1;
    // Keyed by serial number: a removal touches one bucket and shifts
    // nothing; the creation order comes back by sorting the serials.
    QHash<int, SDLevel *> m_levels;
};
