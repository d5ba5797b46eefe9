#pragma once

#include "ui_SNodeGroupDialog.h"

#include <QDialog>
#include <QPointer>

class SNodeGroup;

// Edits one node group's name and member list; OK writes both into the
// group, which places the member devices at once.
class SNodeGroupDialog : public QDialog, public Ui::SNodeGroupDialog
{
    Q_OBJECT
public:
    // The parent is the node group table, which the dialog refreshes on OK.
    explicit SNodeGroupDialog(QWidget *parent = nullptr);
    ~SNodeGroupDialog() override;

    // Forgets the edited group and empties both fields.
    void prepare();
    // Binds the dialog to the group and shows its name and members.
    void showGroup(SNodeGroup *group);
    void setMembersText(const QString &text);
    SNodeGroup *group() const { return m_group.data(); }

    // OK keeps the dialog open, with a message naming the field, while the
    // member list names anything but existing nodes: the group would keep
    // ids no device has, or silently lose the words it cannot read.
    void accept() override;

public slots:
    void on_nodeGroupButtons_accepted();
    void on_nodeGroupButtons_rejected();

private:
    // Guarded: deleting a group elsewhere (Delete Group, a closed scenario)
    // while the dialog is open must not leave it pointing at nothing.
    QPointer<SNodeGroup> m_group;
    // Set by a refused OK, for the slot that would write the group after it.
    bool m_refused = false;
};
