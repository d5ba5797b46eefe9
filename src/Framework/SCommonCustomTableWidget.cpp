/*
 * Shares the table's width among its columns and turns the two choices of its context menu into
 * signals. It removes no rows itself: a menu action calls a slot, which emits the matching signal.
 */
#include "Framework/SCommonCustomTableWidget.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

SCommonCustomTableWidget::SCommonCustomTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

SCommonCustomTableWidget::~SCommonCustomTableWidget() = default;

void SCommonCustomTableWidget::slotRemoveSelected()
{
    emit signalRemoveSelected();
}

void SCommonCustomTableWidget::slotRemoveAll()
{
    emit signalRemoveAll();
}

void SCommonCustomTableWidget::resizeEvent(QResizeEvent *event)
{
    const int columns = columnCount();
    if (columns > 0) {
        // The division drops the remainder: at width 400 with three columns the first two get 133
        // each, and the stretched last section takes the rest.
        const int each = width() / columns;
        for (int c = 0; c < columns - 1; ++c)
            setColumnWidth(c, each);
    }
    QTableWidget::resizeEvent(event);
}

QMenu *SCommonCustomTableWidget::createRemoveMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *removeSelected = menu->addAction(tr("Remove Selected"));
    QAction *removeAll = menu->addAction(tr("Remove All"));
    // A one-column table gets both actions disabled, whatever it holds.
    const bool oneColumn = columnCount() == 1;
    removeSelected->setEnabled(!selectedItems().isEmpty() && !oneColumn);
    removeAll->setEnabled(rowCount() > 0 && !oneColumn);
    connect(removeSelected, &QAction::triggered, this, &SCommonCustomTableWidget::slotRemoveSelected);
    connect(removeAll, &QAction::triggered, this, &SCommonCustomTableWidget::slotRemoveAll);
    return menu;
}

void SCommonCustomTableWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createRemoveMenu(this);
    menu->exec(event->globalPos());
    // exec() returns once the menu has closed; without the delete, each request would leave
    // another menu under the table.
    delete menu;
}
