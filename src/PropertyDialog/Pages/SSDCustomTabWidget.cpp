#include "PropertyDialog/Pages/SSDCustomTabWidget.h"

#include "PropertyDialog/Pages/SSDCustomGroupBox.h"
#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Pages/SSDCustomTreeWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"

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
    return index >= 0 && isTabEnabled(index);
}

void SSDCustomTabWidget::slotCurrentTabChanged(int index)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
    if (auto *box = qobject_cast<SSDCustomGroupBox *>(widget(index)))
        if (SSDCustomScrollArea *page = box->page())
            page->refreshTables();
}

void SSDCustomTabWidget::slotMovePropertyButtonClicked()
{
    QList<SVariable *> selected;
    if (auto *box = qobject_cast<SSDCustomGroupBox *>(currentWidget())) {
        SSDCustomScrollArea *page = box->page();
        if (SSDCustomTreeWidgetPropEditor *tree = box->treeWidget())
            page = qobject_cast<SSDCustomScrollArea *>(tree->pageOf(tree->currentItem()));
        if (page)
            for (SSDCustomTableWidgetPropEditor *table : page->tables())
                table->selectedVariables(selected);
    }
    if (selected.isEmpty()) {
        SSDPropertyMessage::information(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                        QStringLiteral("No property has been selected. To configure properties for "
                                                       "batch experiment, select the properties in the Property "
                                                       "column and then click the Add to Batch button."));
        return;
    }
    // The batch experiment table takes the properties over with the run
    // settings; until then the selection stays where it is.
}
