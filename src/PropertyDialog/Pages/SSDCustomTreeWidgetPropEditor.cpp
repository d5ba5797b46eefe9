/*
 * Ties tree items to page widgets and brings the current item's page on screen. addPage records
 * the pair; a change of the current item looks the page up and either hands it to the group box
 * or, without one, hides and shows pages directly. An item should stand in the tree before its
 * page is added, because addPage reads its parent and the top-level count.
 */
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"

#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"

#include <QSplitter>
#include <QTreeWidgetItemIterator>

SSDCustomTreeWidgetPropEditor::SSDCustomTreeWidgetPropEditor(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setAnimated(true);
    connect(this, &QTreeWidget::currentItemChanged, this, &SSDCustomTreeWidgetPropEditor::slotCurrentItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &SSDCustomTreeWidgetPropEditor::slotItemExpanded);
}

SSDCustomTreeWidgetPropEditor::~SSDCustomTreeWidgetPropEditor()
{
    // Items go before the pages map so that no current-item change reaches
    // pages already gone.
    disconnect(this, &QTreeWidget::currentItemChanged, this, &SSDCustomTreeWidgetPropEditor::slotCurrentItemChanged);
}

void SSDCustomTreeWidgetPropEditor::addPage(QTreeWidgetItem *item, QWidget *page)
{
    m_pages.insert(item, page);
    m_pageOrder.removeAll(QPointer<QWidget>());
    m_pageOrder.append(page);
    // The splitter becomes the page's parent, so a page added again for a second item is neither
    // moved nor hidden here.
    if (m_box && !page->parentWidget()) {
        m_box->splitter()->addWidget(page);
        page->setVisible(currentItem() == item);
    }
    const bool topLevel = item->parent() == nullptr;
    // Expand arrows go when this item is top-level and there are as many pages as top-level items:
    // three items with three pages hide them, and a page added for a child brings them back.
    setRootIsDecorated(!(topLevel && m_pages.size() == topLevelItemCount()));
}

QWidget *SSDCustomTreeWidgetPropEditor::pageOf(QTreeWidgetItem *item) const
{
    return m_pages.value(item).data();
}

QTreeWidgetItem *SSDCustomTreeWidgetPropEditor::itemOfPage(const QWidget *page) const
{
    // An item without a page also looks up as null, so a null page would match the first such
    // item.
    if (!page)
        return nullptr;
    // Walked in tree order, not hash order, so that a page shared by two
    // items always answers with the same one.
    for (QTreeWidgetItemIterator it(const_cast<SSDCustomTreeWidgetPropEditor *>(this)); *it; ++it)
        if (m_pages.value(*it).data() == page)
            return *it;
    return nullptr;
}

QWidget *SSDCustomTreeWidgetPropEditor::currentPage() const
{
    QTreeWidgetItem *item = currentItem();
    return item ? pageOf(item) : nullptr;
}

QWidget *SSDCustomTreeWidgetPropEditor::defaultPage()
{
    if (!m_defaultPage) {
        m_defaultPage = new SSDCustomScrollArea;
        if (m_box)
            m_box->splitter()->addWidget(m_defaultPage);
        else
            m_defaultPage->setParent(this);
        m_defaultPage->hide();
    }
    return m_defaultPage.data();
}

void SSDCustomTreeWidgetPropEditor::slotItemExpanded(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    const int siblings = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < siblings; ++i) {
        QTreeWidgetItem *other = parent ? parent->child(i) : topLevelItem(i);
        // Collapsing emits no itemExpanded, so this slot is not re-entered.
        if (other != item && other->isExpanded())
            other->setExpanded(false);
    }
}

void SSDCustomTreeWidgetPropEditor::clearPages()
{
    // Both records are emptied before any page is deleted, so a lookup made meanwhile finds
    // nothing; the copy keeps the pages to delete.
    const QList<QPointer<QWidget>> pages = m_pageOrder;
    m_pages.clear();
    m_pageOrder.clear();
    blockSignals(true);
    clear();
    blockSignals(false);
    // A page shared by two items is listed twice; the first delete nulls both guarded pointers, so
    // the second does nothing.
    for (const auto &page : pages)
        delete page.data();
}

void SSDCustomTreeWidgetPropEditor::slotCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (current && m_box) {
        QWidget *page = pageOf(current);
        m_box->showPage(page ? page : defaultPage());
        return;
    }
    // Hiding comes first, so a page shared by both items ends up visible.
    if (previous)
        if (QWidget *page = pageOf(previous))
            page->hide();
    if (!current)
        return;
    if (QWidget *page = pageOf(current)) {
        if (auto *area = qobject_cast<SSDCustomScrollArea *>(page))
            area->refreshTables();
        page->show();
    }
}
