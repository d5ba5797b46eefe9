#include "Visualizer/Designer/SNodeGroupDialog.h"

#include "Visualizer/Designer/SNodeGroupTableModel.h"
#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SNodeGroup.h"

#include "Manager/SMessageBox.h"

#include <QIcon>
#include <QRegularExpression>

#include <algorithm>

namespace {

// What a member list names that is no existing node, as the parts of a
// message; none when the scenario holds every node it names. Words other
// than "thru" are no node ids; the ids are those the group would take.
QStringList nodeGroupMemberProblems(const QString &text, const QString &groupName, S3DVisualizerScenario *scenario)
{
    static const QRegularExpression separators(QStringLiteral("\\W+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList problems;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = piece.toInt(&ok);
        if ((!ok || id <= 0) && piece.compare(QLatin1String("thru"), Qt::CaseInsensitive) != 0)
            problems.append(QStringLiteral("%1 is no node id").arg(piece));
    }
    if (!scenario || !problems.isEmpty())
        return problems;
    QList<int> missing;
    for (int id : SNodeGroup::parseMemberList(text, groupName))
        if (!scenario->getNodeById(id))
            missing.append(id);
    std::sort(missing.begin(), missing.end());
    constexpr qsizetype kNamed = 10;
    QStringList ids;
    for (qsizetype i = 0; i < std::min(missing.size(), kNamed); ++i)
        ids.append(QString::number(missing.at(i)));
    if (missing.size() > kNamed)
        ids.append(QStringLiteral("..."));
    if (!missing.isEmpty())
        problems.append(QStringLiteral("no node has the id %1").arg(ids.join(QStringLiteral(", "))));
    return problems;
}

} // namespace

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

void SNodeGroupDialog::accept()
{
    m_refused = false;
    if (SNodeGroup *group = m_group.data()) {
        const QStringList problems =
            nodeGroupMemberProblems(nodeMembersField->toPlainText(), group->name(), group->scenario());
        if (!problems.isEmpty()) {
            m_refused = true;
            SMessageBox::warning(this, QStringLiteral("Kelio"),
                                 QStringLiteral("Invalid value for Member Nodes field: %1.")
                                     .arg(problems.join(QStringLiteral("; "))),
                                 QMessageBox::Ok);
            nodeMembersField->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::accept();
}

void SNodeGroupDialog::on_nodeGroupButtons_accepted()
{
    if (m_refused) {
        m_refused = false;
        return;
    }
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
