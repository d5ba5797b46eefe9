#include "Visualizer/Designer/SNodeGroupDialog.h"

#include "Visualizer/Designer/SNodeGroupTableModel.h"
#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SNodeGroup.h"

#include <QIcon>

SNodeGroupDialog::SNodeGroupDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QLatin1String("/gui/icons/3DGUI/logo.png")));
}

SNodeGroupDialog::~SNodeGroupDialog() = default;

void SNodeGroupDialog::prepare()
{
    m_group = nullptr;
    groupNameField->clear();
    nodeMembersField->clear();
}

void SNodeGroupDialog::showGroup(SNodeGroup *group)
{
    m_group = group;
    if (!group)
        return;
    groupNameField->setText(group->name());
    nodeMembersField->setPlainText(group->memberListText());
}

void SNodeGroupDialog::setMembersText(const QString &text)
{
    nodeMembersField->setPlainText(text);
}

void SNodeGroupDialog::on_nodeGroupButtons_accepted()
{
    auto *table = qobject_cast<SNodeGroupTableView *>(parentWidget());
    if (SNodeGroup *group = m_group.data()) {
        const QString name = groupNameField->text();
        const QString before = group->memberListText();
        const bool renamed = name != group->name();
        group->setName(name);
        group->setMembersFromText(nodeMembersField->toPlainText());
        // The writer saves the names; a new member list has already marked
        // the scenario through its devices, a new name alone has not.
        if (renamed || before != group->memberListText())
            if (S3DVisualizerScenario *scenario = group->scenario())
                scenario->setModified(true);
        // An emptied group goes, and with it every other group left without
        // members; nothing is renumbered, so the members of the groups that
        // stay still name them rightly and the next Add fills the gap.
        if (group->members().isEmpty() && table)
            table->model()->removeMemberlessGroups();
    }
    if (table)
        table->refresh();
}

void SNodeGroupDialog::on_nodeGroupButtons_rejected()
{
    // Cancel only closes: a group made by Add Group... stays listed.
}
