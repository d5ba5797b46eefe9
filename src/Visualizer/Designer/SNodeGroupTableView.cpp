/*
 * Lets the user see, add, edit and delete node groups, and turns a row of the table into a
 * selection of devices in the current scenario. The model holds the rows and the dialog edits one
 * group; this widget passes the chosen row between them. A press or a context-menu request ends in
 * selectGroupMembers(), which resolves member ids to devices; a double click goes through it as
 * well to open their properties. Modify and Delete run the same slots from button and menu. On OK
 * the dialog calls refresh(), which rebinds the model and clears the selection.
 */
#include "Visualizer/Designer/SNodeGroupTableView.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Designer/SNodeGroupDialog.h"
#include "Visualizer/Designer/SNodeGroupTableModel.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SNodeGroup.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {
// Named for this file alone: the library is compiled in batches of sources.
const QString kGroupMenuProperties = QStringLiteral("Properties...");
const QString kGroupMenuModify = QStringLiteral("Modify...");
const QString kGroupMenuDelete = QStringLiteral("Delete");
const QString kGroupMenuSelectAll = QStringLiteral("Select All");

S3DVisualizerScenario *groupTableScenario()
{
    // Asked anew on each call, whereas the model keeps the scenario of its last reload() until
    // refresh() rebinds it.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}
} // namespace

SNodeGroupTableView::SNodeGroupTableView(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    modifyGroupButton->setEnabled(false);
    deleteGroupButton->setEnabled(false);

    // The dialog finds the table to refresh through its parent, so with another parent the rows
    // would stay as they were after OK.
    m_dialog = new SNodeGroupDialog(this);
    m_model = new SNodeGroupTableModel(this);

    m_contextMenu = new QMenu(this);
    m_propertiesAction = m_contextMenu->addAction(kGroupMenuProperties);
    m_modifyAction = m_contextMenu->addAction(kGroupMenuModify);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(kGroupMenuDelete);
    m_contextMenu->addSeparator();
    QAction *selectAll = m_contextMenu->addAction(kGroupMenuSelectAll);
    selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    nodeGroupTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    nodeGroupTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    nodeGroupTableView->setModel(m_model);
    nodeGroupTableView->setColumnWidth(0, width() / 3 - 6);
    nodeGroupTableView->setColumnWidth(1, (width() / 3) * 2 - 5);
    nodeGroupTableView->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(nodeGroupTableView, &QAbstractItemView::pressed, this, &SNodeGroupTableView::tableSelectionChanged);
    connect(nodeGroupTableView, &QWidget::customContextMenuRequested, this,
            &SNodeGroupTableView::showContextualMenu);
    connect(m_contextMenu, &QMenu::triggered, this, &SNodeGroupTableView::contextualMenuTriggered);
    nodeGroupTableView->resizeRowsToContents();
}

SNodeGroupTableView::~SNodeGroupTableView() = default;

int SNodeGroupTableView::selectedRowCount() const
{
    QItemSelectionModel *selection = nodeGroupTableView->selectionModel();
    // There is no selection model before setModel(), which counts as nothing selected.
    return selection ? int(selection->selectedRows().size()) : 0;
}

void SNodeGroupTableView::enableRowButtons()
{
    const bool one = selectedRowCount() == 1;
    modifyGroupButton->setEnabled(one);
    deleteGroupButton->setEnabled(one);
}

void SNodeGroupTableView::refresh()
{
    nodeGroupTableView->setColumnWidth(0, width() / 3 - 6);
    // At width 640 a third is 213, so the columns get 207 and 422 pixels, or 426 for the second
    // when there are no rows.
    nodeGroupTableView->setColumnWidth(1, m_model->rowCount() > 0 ? (width() / 3) * 2 - 4 : (width() / 3) * 2);
    m_model->reload();
    nodeGroupTableView->reset();
    nodeGroupTableView->clearSelection();
    modifyGroupButton->setEnabled(false);
    deleteGroupButton->setEnabled(false);
    nodeGroupTableView->resizeRowsToContents();
}

SNodeGroup *SNodeGroupTableView::createGroup(const QString &name, const QSet<int> &members)
{
    SNodeGroup *group = m_model->addGroup(name, members);
    nodeGroupTableView->reset();
    nodeGroupTableView->resizeRowsToContents();
    return group;
}

QList<SAbstractComponent *> SNodeGroupTableView::selectGroupMembers(const QModelIndex &index)
{
    QList<SAbstractComponent *> devices;
    SNodeGroup *group = m_model->groupAt(index);
    if (!group)
        return devices;
    const QSet<int> members = group->members();
    QList<int> ids(members.cbegin(), members.cend());
    // A set has no order of its own; sorting hands the devices over the same way each time.
    std::sort(ids.begin(), ids.end());
    if (S3DVisualizerScenario *scenario = groupTableScenario()) {
        // Ids without a node in the scenario are passed over: members 2, 5 and 9 with no node 5
        // give two devices.
        for (int id : std::as_const(ids))
            if (SAbstractComponent *device = scenario->getNodeById(id))
                devices.append(device);
        scenario->selectComponents(devices);
    }
    return devices;
}

void SNodeGroupTableView::openMemberProperties(const QModelIndex &index)
{
    const QList<SAbstractComponent *> devices = selectGroupMembers(index);
    // The list is empty for an invalid index, for a group whose members match no node and without
    // a current scenario.
    if (devices.isEmpty())
        return;
    if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponents(devices))
        dialog->exec();
}

void SNodeGroupTableView::on_addGroupButton_clicked()
{
    m_dialog->prepare();
    QSet<int> members;
    if (S3DVisualizerScenario *scenario = groupTableScenario()) {
        QList<SAbstractComponent *> selected;
        scenario->selectedComponents(selected);
        // Other kinds of selected component are left out, so a selection without devices makes a
        // group with no members.
        for (SAbstractComponent *component : std::as_const(selected))
            if (component && component->type() == SComponentKind::Device)
                members.insert(component->id());
    }
    // The group is listed before the dialog opens, and its empty name turns into one such as
    // Group2. The dialog's show() returns at once, so the user's edits reach the group later, in
    // the dialog's own OK handling.
    SNodeGroup *group = createGroup(QString(), members);
    m_dialog->showGroup(group);
    m_dialog->setMembersText(SNodeGroup::formatMemberList(members));
    m_dialog->show();
}

void SNodeGroupTableView::on_modifyGroupButton_clicked()
{
    m_dialog->prepare();
    if (!nodeGroupTableView->selectionModel()->hasSelection())
        return;
    // The current row decides here, not the selection. Should it yield no group, the dialog opens
    // with the fields prepare() has emptied.
    m_dialog->showGroup(m_model->groupAt(nodeGroupTableView->currentIndex()));
    m_dialog->show();
}

void SNodeGroupTableView::on_deleteGroupButton_clicked()
{
    const QModelIndexList selected = nodeGroupTableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QString text = selected.size() == 1
                             ? QStringLiteral("Are you sure you want to delete the selected group?")
                             : QStringLiteral("Are you sure you want to delete the selected groups?");
    if (SMessageBox::question(this, QStringLiteral("Kelio"), text, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // Plain row numbers outlive the removals; the model indexes describe the table as it stood
    // before them.
    QList<int> rows;
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    // Highest first, so that each removal leaves the rows still to go where
    // they were.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // With rows 1 and 3 chosen, row 3 goes first; the other way round, its group would have moved
    // to row 2 by its turn.
    for (int row : std::as_const(rows))
        m_model->removeGroup(row);
    modifyGroupButton->setEnabled(false);
    deleteGroupButton->setEnabled(false);
    nodeGroupTableView->clearSelection();
}

void SNodeGroupTableView::on_nodeGroupTableView_clicked(const QModelIndex &index)
{
    // Pressing already selects the members (tableSelectionChanged).
    Q_UNUSED(index)
}

void SNodeGroupTableView::on_nodeGroupTableView_doubleClicked(const QModelIndex &index)
{
    openMemberProperties(index);
}

void SNodeGroupTableView::tableSelectionChanged(const QModelIndex &index)
{
    // The buttons follow the number of selected rows, the device selection only the pressed row.
    enableRowButtons();
    selectGroupMembers(index);
}

void SNodeGroupTableView::showContextualMenu(const QPoint &point)
{
    const QModelIndex index = nodeGroupTableView->indexAt(point);
    if (!index.isValid())
        return;
    // A row of a wider selection keeps that selection, so that Delete in the
    // menu can take several groups at once.
    if (!nodeGroupTableView->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        nodeGroupTableView->selectRow(index.row());
    nodeGroupTableView->setCurrentIndex(index);
    enableRowButtons();
    selectGroupMembers(index);
    // A scroll area reports the requested point in viewport coordinates; mapped from the table
    // itself, the menu would be off by the size of the headers.
    m_contextMenu->popup(nodeGroupTableView->viewport()->mapToGlobal(point));
}

void SNodeGroupTableView::contextualMenuTriggered(QAction *action)
{
    if (!action)
        return;
    // Actions are told apart by their text, so the menu has to be built from the same constants
    // that are compared here.
    const QString text = action->text();
    const bool selection = nodeGroupTableView->selectionModel()->hasSelection();
    if (text == kGroupMenuProperties) {
        if (selection)
            openMemberProperties(nodeGroupTableView->currentIndex());
    } else if (text == kGroupMenuModify) {
        if (selection)
            on_modifyGroupButton_clicked();
    } else if (text == kGroupMenuDelete) {
        if (selection)
            on_deleteGroupButton_clicked();
    } else if (text == kGroupMenuSelectAll) {
        // Works with nothing selected, unlike the other entries.
        nodeGroupTableView->selectAll();
    }
}

void SNodeGroupTableView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl must be the only modifier: Ctrl+Shift+L goes on to the base class.
    if (event->key() == Qt::Key_L && event->modifiers() == Qt::ControlModifier) {
        nodeGroupTableView->selectAll();
        // Ignored, Qt hands the key on to the parent widget itself.
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}
