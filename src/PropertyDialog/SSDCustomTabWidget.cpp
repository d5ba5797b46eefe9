/*
 * Enables and switches tabs, addressed by page widget or index, and refreshes a page's tables when
 * it is switched to.
 */
#include "PropertyDialog/SSDCustomTabWidget.h"

#include "PropertyDialog/SSDCustomGroupBox.h"
#include "PropertyDialog/SSDCustomScrollArea.h"

SSDCustomTabWidget::SSDCustomTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}

void SSDCustomTabWidget::setTabEnabledForPage(QWidget *page, bool enabled)
{
    const int index = indexOf(page);
    if (index >= 0)
        setTabEnabled(index, enabled);
}

bool SSDCustomTabWidget::isTabEnabledForPage(QWidget *page) const
{
    const int index = indexOf(page);
    // A widget that is not a tab here counts as disabled.
    return index >= 0 && isTabEnabled(index);
}

void SSDCustomTabWidget::slotCurrentTabChanged(int index)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
    // Tabs that hold something other than a group box are only switched to.
    if (auto *box = qobject_cast<SSDCustomGroupBox *>(widget(index)))
        if (SSDCustomScrollArea *page = box->page())
            page->refreshTables();
}
