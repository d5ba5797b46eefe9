#include "Visualizer/Scenario/SConfigTreeItem.h"

#include "Visualizer/Scenario/SDHierarchy.h"

SConfigTreeItem::SConfigTreeItem(QTreeWidget *tree)
    : QTreeWidgetItem(tree)
{
}

SConfigTreeItem::SConfigTreeItem(QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent)
{
}

SConfigTreeItem::SConfigTreeItem() = default;

SConfigTreeItem::~SConfigTreeItem()
{
    // The tree may delete the item first (a clear, a deleted parent item):
    // the level must not keep pointing at it.
    if (m_dynamicLevel)
        m_dynamicLevel->forgetTreeItem(this);
}

bool SConfigTreeItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QString mine = text(column);
    const QString theirs = other.text(column);
    bool mineIsNumber = false;
    bool theirsIsNumber = false;
    const qlonglong a = mine.toLongLong(&mineIsNumber);
    const qlonglong b = theirs.toLongLong(&theirsIsNumber);
    if (mineIsNumber && theirsIsNumber)
        return a < b;
    return mine < theirs;
}
