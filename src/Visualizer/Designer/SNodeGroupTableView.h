#pragma once

#include "ui_SNodeGroupTableView.h"

#include <QList>
#include <QSet>
#include <QWidget>

class QAction;
class QMenu;
class SAbstractComponent;
class SNodeGroup;
class SNodeGroupDialog;
class SNodeGroupTableModel;

// The Groups tab of the designer's table view: lists the node groups of the
// current scenario and adds, modifies and deletes them. Clicking a group
// selects its member devices in the views; double-clicking opens their
// property dialog.
class SNodeGroupTableView : public QWidget, public Ui::SNodeGroupTableView
{
    Q_OBJECT
public:
    explicit SNodeGroupTableView(QWidget *parent = nullptr);
    ~SNodeGroupTableView() override;

    // Follows the current scenario again and fits the columns to the width.
    void refresh();
    // A new group in the shown list, listed at once.
    SNodeGroup *createGroup(const QString &name, const QSet<int> &members);
    // Selects the index's member devices in the views (with a current
    // scenario) and returns them, in ascending id order.
    QList<SAbstractComponent *> selectGroupMembers(const QModelIndex &index);

    SNodeGroupTableModel *model() const { return m_model; }
    SNodeGroupDialog *dialog() const { return m_dialog; }
    QMenu *contextMenu() const { return m_contextMenu; }

public slots:
    void on_addGroupButton_clicked();
    void on_modifyGroupButton_clicked();
    void on_deleteGroupButton_clicked();
    void on_nodeGroupTableView_clicked(const QModelIndex &index);
    void on_nodeGroupTableView_doubleClicked(const QModelIndex &index);
    void tableSelectionChanged(const QModelIndex &index);
    void showContextualMenu(const QPoint &point);
    void contextualMenuTriggered(QAction *action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int selectedRowCount() const;
    void enableRowButtons();
    void openMemberProperties(const QModelIndex &index);

    SNodeGroupTableModel *m_model = nullptr;
    SNodeGroupDialog *m_dialog = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_propertiesAction = nullptr;
    QAction *m_modifyAction = nullptr;
};
