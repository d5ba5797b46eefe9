/*
 * Presents a list of node groups as a two-column table and carries out the edits that add or
 * delete groups. Reads and edits alike go through groups(), which picks the bound scenario's list
 * or the model's own, so the binding decides what they act on. The constructor binds once; a later
 * change of the current scenario is followed only at the next reload(). Edits wrap the list change
 * in Qt's row notifications, and a changed list marks the bound scenario modified.
 */
#include "Visualizer/Designer/SNodeGroupTableModel.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

SNodeGroupTableModel::SNodeGroupTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    reload();
}

SNodeGroupTableModel::~SNodeGroupTableModel() = default;

SNodeGroupList &SNodeGroupTableModel::groups() const
{
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        return scenario->nodeGroups();
    return m_ownGroups;
}

int SNodeGroupTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : int(groups().size());
}

int SNodeGroupTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SNodeGroupTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    const SNodeGroup *group = groupAt(index);
    if (!group)
        return QVariant();
    switch (index.column()) {
    case 0: return group->name();
    case 1: return group->memberListText();
    default: return QVariant();
    }
}

QVariant SNodeGroupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case 0: return QStringLiteral("Group Name");
    case 1: return QStringLiteral("Member Nodes");
    default: return QVariant();
    }
}

SNodeGroup *SNodeGroupTableModel::groupAt(const QModelIndex &index) const
{
    // An index from another model could carry a row that fits here yet stands for something else.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const SNodeGroupList &list = groups();
    return index.row() < list.size() ? list.at(index.row()) : nullptr;
}

void SNodeGroupTableModel::reload()
{
    // The binding changes inside the reset, because groups() answers with another list as soon as
    // m_scenario changes.
    beginResetModel();
    // Left connected, the end of the earlier scenario would later clear the binding to the new
    // one.
    if (m_scenario)
        disconnect(m_scenario.data(), nullptr, this, nullptr);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    m_scenario = app ? app->currentScenario() : nullptr;
    // A scenario that goes away takes its groups with it: the table falls
    // back to the own list instead of reading the freed one.
    if (m_scenario)
        connect(m_scenario.data(), &QObject::destroyed, this, [this] {
            beginResetModel();
            m_scenario = nullptr;
            endResetModel();
        });
    endResetModel();
}

int SNodeGroupTableModel::nextGroupId() const
{
    QSet<int> taken;
    for (const SNodeGroup *group : std::as_const(groups()))
        taken.insert(group->id());
    // Ids 0, 1 and 3 give 2: a gap is filled before the numbering goes on.
    int id = 0;
    while (taken.contains(id))
        ++id;
    return id;
}

SNodeGroup *SNodeGroupTableModel::addGroup(const QString &name, const QSet<int> &members)
{
    const int id = nextGroupId();
    auto *group = new SNodeGroup(m_scenario.data());
    group->setId(id);
    const QString trimmed = name.trimmed();
    group->setName(trimmed.isEmpty() ? QStringLiteral("Group%1").arg(id) : trimmed);
    // The id has to be in place by now, since members name their group by id.
    group->setMembers(members);
    SNodeGroupList &list = groups();
    beginInsertRows(QModelIndex(), int(list.size()), int(list.size()));
    list.append(group);
    endInsertRows();
    // The writer saves every listed group, so a new one is a change to save.
    markModified();
    return group;
}

void SNodeGroupTableModel::removeGroup(int row)
{
    SNodeGroupList &list = groups();
    if (row < 0 || row >= list.size())
        return;
    SNodeGroup *group = list.at(row);
    // The devices leave the group before it goes.
    group->setMembersFromText(QString());
    beginRemoveRows(QModelIndex(), row, row);
    list.removeAt(row);
    endRemoveRows();
    delete group;
    // Members name their group by id: a renumbered group writes its new id
    // into them, or they would still point at the old number, which now
    // names another group or none.
    for (int i = 0; i < list.size(); ++i) {
        // Deleting the middle one of ids 0, 1 and 2 leaves 0 and 2: the first is skipped, the
        // other, now in row 1, becomes 1.
        SNodeGroup *other = list.at(i);
        if (other->id() == i)
            continue;
        other->setId(i);
        other->reapplyMembers();
    }
    markModified();
    // An empty list has no last row for the range to end at.
    if (!list.isEmpty())
        emit dataChanged(index(0, 0), index(int(list.size()) - 1, 1), {Qt::DisplayRole});
}

int SNodeGroupTableModel::removeMemberlessGroups()
{
    SNodeGroupList &list = groups();
    int removed = 0;
    // Going backwards, a removal shifts only rows already looked at, so none is missed.
    for (int row = int(list.size()) - 1; row >= 0; --row) {
        SNodeGroup *group = list.at(row);
        if (!group->members().isEmpty())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        list.removeAt(row);
        endRemoveRows();
        delete group;
        ++removed;
    }
    if (removed)
        markModified();
    return removed;
}

void SNodeGroupTableModel::markModified() const
{
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        scenario->setModified(true);
}
