#pragma once

#include <QHash>
#include <QPointer>
#include <QTreeWidget>

class SSDCustomGroupBox;

// The category tree of a tree tab: each item shows its own page of tables
// beside the tree when it becomes current.
class SSDCustomTreeWidgetPropEditor : public QTreeWidget
{
    Q_OBJECT

public:
    explicit SSDCustomTreeWidgetPropEditor(QWidget *parent = nullptr);
    ~SSDCustomTreeWidgetPropEditor() override;

    void setOwnerDialog(QWidget *owner) { m_owner = owner; }
    QWidget *ownerDialog() const { return m_owner.data(); }
    void setGroupBox(SSDCustomGroupBox *box) { m_box = box; }
    SSDCustomGroupBox *groupBox() const { return m_box.data(); }

    // Associates the item with a page (a later association replaces an
    // earlier one); the page goes beside the tree, shown while the item is
    // current.
    void addPage(QTreeWidgetItem *item, QWidget *page);
    QWidget *pageOf(QTreeWidgetItem *item) const;
    // The first item associated with the page, or null.
    QTreeWidgetItem *itemOfPage(const QWidget *page) const;
    // The page of the current item, or null.
    QWidget *currentPage() const;
    // The empty page shown for an item without a page of its own, made on
    // first use.
    QWidget *defaultPage();
    int pageCount() const { return int(m_pages.size()); }
    // Deletes every associated page and every item.
    void clearPages();

public slots:
    void slotCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    // Folds the other items of the same level, so that one branch is open
    // at a time.
    void slotItemExpanded(QTreeWidgetItem *item);

private:
    QPointer<QWidget> m_owner;
    QPointer<SSDCustomGroupBox> m_box;
    QHash<QTreeWidgetItem *, QPointer<QWidget>> m_pages;
    // Pages in association order, so that clearing deletes them in a fixed
    // order.
    QList<QPointer<QWidget>> m_pageOrder;
    QPointer<QWidget> m_defaultPage;
};
