#pragma once

#include <QTreeWidgetItem>

class SDLevel;

// An item of the scenario tree in the left dock. Index is the position of
// what it shows in the scenario's list of that kind (-1 for roots and
// dynamic objects). A dynamic-object item points at its level; the level
// owns the item, never the other way round.
class SConfigTreeItem : public QTreeWidgetItem
{
public:
    explicit SConfigTreeItem(QTreeWidget *tree);
    explicit SConfigTreeItem(QTreeWidgetItem *parent);
    // Not in any tree yet.
    SConfigTreeItem();
    ~SConfigTreeItem() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    SDLevel *dynamicLevel() const { return m_dynamicLevel; }
    void setDynamicLevel(SDLevel *level) { m_dynamicLevel = level; }

    // Numbers compare as numbers, anything else as text.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    int m_index = -1;
    SDLevel *m_dynamicLevel = nullptr;
};
