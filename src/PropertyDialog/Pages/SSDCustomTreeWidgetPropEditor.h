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
    int pageCount() const { return int(m_pages.size()); }
    // Deletes every associated page and every item.
    void clearPages();

public slots:
    void slotCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

private:
    QPointer<QWidget> m_owner;
    QPointer<SSDCustomGroupBox> m_box;
    QHash<QTreeWidgetItem *, QPointer<QWidget>> m_pages;
    // Pages in association order, so that clearing deletes them in a fixed
    // order.
    QList<QPointer<QWidget>> m_pageOrder;
};
