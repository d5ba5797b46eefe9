#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidgetItem;
class SCustomDirectoryView;

// The manager's file browser page: the favourites' Add and Remove buttons
// above the tree.
class SFileSystemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SFileSystemWidget(QWidget *parent = nullptr);

    SCustomDirectoryView *view() const { return directoryView; }
    QPushButton *addFavoriteButton() const { return addButton; }
    QPushButton *removeFavoriteButton() const { return removeButton; }

public slots:
    // Remove is offered on favourite folders only.
    void slotItemSelectionChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

private:
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    SCustomDirectoryView *directoryView = nullptr;
};
