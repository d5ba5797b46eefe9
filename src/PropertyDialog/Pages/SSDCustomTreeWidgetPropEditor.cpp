#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"

#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"

#include <QSplitter>

SSDCustomTreeWidgetPropEditor::SSDCustomTreeWidgetPropEditor(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setAnimated(true);
    connect(this, &QTreeWidget::currentItemChanged, this, &SSDCustomTreeWidgetPropEditor::slotCurrentItemChanged);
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
    if (m_box && !page->parentWidget()) {
        m_box->splitter()->addWidget(page);
        page->setVisible(currentItem() == item);
    }
    const bool topLevel = item->parent() == nullptr;
    setRootIsDecorated(!(topLevel && m_pages.size() == topLevelItemCount()));
}

QWidget *SSDCustomTreeWidgetPropEditor::pageOf(QTreeWidgetItem *item) const
{
    return m_pages.value(item).data();
}

void SSDCustomTreeWidgetPropEditor::clearPages()
{
    const QList<QPointer<QWidget>> pages = m_pageOrder;
    m_pages.clear();
    m_pageOrder.clear();
    blockSignals(true);
    clear();
    blockSignals(false);
    for (const auto &page : pages)
        delete page.data();
}

void SSDCustomTreeWidgetPropEditor::slotCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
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
