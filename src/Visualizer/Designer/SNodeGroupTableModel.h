#pragma once

#include "Visualizer/Scenario/SNodeGroup.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

class S3DVisualizerScenario;

// The two-column model of the Groups tab over a scenario's node-group list:
// group name and member list. The scenario owns the groups; without a
// scenario the model shows a list of its own, which owns what is added to
// it.
class SNodeGroupTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SNodeGroupTableModel(QObject *parent = nullptr);
    ~SNodeGroupTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The group of the index's row; null outside the list.
    SNodeGroup *groupAt(const QModelIndex &index) const;
    // The list shown: the bound scenario's, else the model's own.
    SNodeGroupList &groups() const;
    // The scenario whose list is shown; null for the model's own list.
    S3DVisualizerScenario *scenario() const { return m_scenario.data(); }

    // Binds to the current scenario's list (the own one without a scenario).
    void reload();
    // The smallest id no listed group has.
    int nextGroupId() const;
    // A new group with the next free id, the trimmed name ("Group<id>" when
    // empty) and these members, appended to the list.
    SNodeGroup *addGroup(const QString &name, const QSet<int> &members);
    // Releases the row's members, deletes the group and numbers the others
    // 0, 1, 2, ... in list order; the scenario is marked modified.
    void removeGroup(int row);
    // Deletes every group without members, last first, numbering nothing:
    // members name their group by id, so the survivors keep theirs. Returns
    // how many went.
    int removeMemberlessGroups();

private:
    void markModified() const;

    QPointer<S3DVisualizerScenario> m_scenario;
    // Shown while no scenario is bound.
    mutable SNodeGroupList m_ownGroups;
};
