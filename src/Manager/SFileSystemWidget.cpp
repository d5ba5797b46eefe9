/*
 * Builds the file browser page: a button row above the directory tree. The buttons are wired
 * straight to the tree's mount and unmount slots, so the page holds no favourites logic itself.
 * The tree reports back through its current item, which decides whether Remove can be pressed.
 */
#include "Manager/SFileSystemWidget.h"

#include "Manager/SCustomDirectoryView.h"
#include "Manager/StartUp.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

SFileSystemWidget::SFileSystemWidget(QWidget *parent)
    : QWidget(parent)
{
    const QString icons = kelioHome() + QLatin1String("/gui/icons/ManagerApplication/");
    addButton = new QPushButton(QIcon(icons + QLatin1String("addtab.png")), QStringLiteral("Add"), this);
    addButton->setToolTip(QStringLiteral("Add to favorite"));
    removeButton = new QPushButton(QIcon(icons + QLatin1String("closetab.png")), QStringLiteral("Remove"), this);
    removeButton->setToolTip(QStringLiteral("Remove selected from favorite"));
    // No item is current yet; slotItemSelectionChanged enables the button later.
    removeButton->setEnabled(false);
    // Made without a parent: adding it to this widget's layout below reparents it, so it is
    // deleted with the page.
    directoryView = new SCustomDirectoryView;

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(10);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(directoryView);

    connect(addButton, &QPushButton::pressed, directoryView, &SCustomDirectoryView::slotMountDirectory);
    connect(removeButton, &QPushButton::pressed, directoryView, &SCustomDirectoryView::slotUnMountDirectory);
    connect(directoryView, &QTreeWidget::currentItemChanged, this, &SFileSystemWidget::slotItemSelectionChanged);
}

void SFileSystemWidget::slotItemSelectionChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    Q_UNUSED(previous)
    removeButton->setEnabled(directoryView->isFavoriteRoot(current));
}
