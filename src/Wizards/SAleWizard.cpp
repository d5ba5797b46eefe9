/*
 * Edits named groups of station ids in a dialog that works on m_networks, a hash copied from the
 * current scenario. A click on a table row, or Add, loads one group into the name field, m_edited
 * and the two lists: stations outside the group and stations in it. A move button changes the
 * lists and m_edited together, then storeEdited files m_edited under the name and finishMove
 * rebuilds the table from the hash. The enabled state of the Apply button doubles as the mark of
 * pending changes, which OK reads before it closes.
 */
#include "Wizards/SAleWizard.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SDialogRunSeam.h"

#include <QHeaderView>
#include <QIcon>

#include <algorithm>

namespace {

// Station ids sort as texts, as the lists show them ("10" before "2").
void aleWizardSortTexts(QStringList &ids)
{
    std::sort(ids.begin(), ids.end());
}

} // namespace

// The networks have to be loaded before updateAleList can prune them, and pruned before the table
// shows them. The run comes last because the dialog runs from inside the constructor, so its
// signals and contents must be complete by then.
SAleWizard::SAleWizard(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    addButton->setIcon(QIcon(installFolder() + QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png")));
    deleteButton->setIcon(QIcon(installFolder() + QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png")));
    tableWidget->setColumnWidth(0, 200);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connect(moveAllToRight, &QPushButton::clicked, this, &SAleWizard::slotOnMoveAllToRightClicked);
    connect(moveOneToRight, &QPushButton::clicked, this, &SAleWizard::slotOnMoveOneToRightClicked);
    connect(moveAllToLeft, &QPushButton::clicked, this, &SAleWizard::slotOnMoveAllToLeftClicked);
    connect(moveOneToLeft, &QPushButton::clicked, this, &SAleWizard::slotOnMoveOneToLeftClicked);
    connect(availableStationList, &QListWidget::itemSelectionChanged, this,
            &SAleWizard::slotOnAvailableListItemClicked);
    connect(assignedStationList, &QListWidget::itemSelectionChanged, this,
            &SAleWizard::slotOnAssignedListItemClicked);
    connect(tableWidget, &QTableWidget::cellPressed, this, &SAleWizard::slotOnTableItemClicked);
    connect(networkNameLineEdit, &QLineEdit::returnPressed, this, &SAleWizard::slotOnNetworkNameEntered);
    connect(addButton, &QPushButton::clicked, this, &SAleWizard::slotOnAddClicked);
    connect(deleteButton, &QPushButton::clicked, this, &SAleWizard::slotOnDeleteClicked);
    connect(okButton, &QPushButton::clicked, this, &SAleWizard::slotOnOkClicked);
    connect(applyButton, &QPushButton::clicked, this, &SAleWizard::slotOnApplyClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    loadNetworks();
    updateAleList();
    refillTable();
    updateMoveButtons();
    SDialogRunSeam::run(this);
}

SAleWizard::~SAleWizard() = default;

// The message does not stop the dialog: the empty text is still returned, and the icon paths then
// begin at "/gui".
QString SAleWizard::installFolder()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty()) {
        SMessageBox::critical(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                              tr("Incorrect %1_HOME! Please check %1_HOME").arg(QStringLiteral("KELIO")),
                              QMessageBox::Ok);
    }
    return home;
}

// Works on the trimmed name and returns the first reason found: " ANET 1 " passes as "ANET 1",
// while "A#1" is refused. A name already in use is no problem here, since a group is stored again
// under its own name after a move.
QString SAleWizard::nameProblem(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("Please enter a network name.");
    for (const QChar c : trimmed)
        if (c == u'{' || c == u'}' || c == u'#' || c == u'\n' || c == u'\r')
            return tr("The network name \"%1\" cannot hold \"{\", \"}\", \"#\" or a line break.").arg(trimmed);
    return QString();
}

// Null when there is no visualizer or it has no current scenario, so the result must be tested
// before use. It is looked up afresh on each call and not kept.
S3DVisualizerScenario *SAleWizard::scenario() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void SAleWizard::loadNetworks()
{
    if (S3DVisualizerScenario *current = scenario())
        m_networks = current->aleNetworks();
}

// Gives the ids as decimal texts in the scenario's node order, the same form the network lists
// hold, so the two can be compared as strings.
QStringList SAleWizard::collectStations() const
{
    QStringList ids;
    if (S3DVisualizerScenario *current = scenario())
        for (const SNode3D *node : current->nodes())
            if (node)
                ids.append(QString::number(node->id()));
    return ids;
}

// Drops ids that no longer belong to a node of the scenario and keeps the order of the rest: with
// nodes 1, 2 and 3, a network of 1, 2, 7 becomes 1, 2. A network that loses all its stations
// stays, with an empty list. Only the dialog's copy changes here.
void SAleWizard::updateAleList()
{
    m_stations = collectStations();
    for (auto it = m_networks.begin(); it != m_networks.end(); ++it) {
        QStringList kept;
        for (const QString &id : std::as_const(it.value()))
            if (m_stations.contains(id))
                kept.append(id);
        it.value() = kept;
    }
}

// Rebuilds every row from m_networks, so a change must be in the hash before this is called. With
// no networks left it switches the editing widgets off, but it never switches them on: that is
// left to Add and to a click on a row.
void SAleWizard::refillTable()
{
    // By name, so the rows do not follow the hash seed.
    QStringList names = m_networks.keys();
    aleWizardSortTexts(names);
    tableWidget->clearContents();
    tableWidget->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        tableWidget->setItem(row, 0, new QTableWidgetItem(names.at(row)));
        tableWidget->setItem(row, 1, new QTableWidgetItem(m_networks.value(names.at(row)).join(QLatin1Char(','))));
        // The cells are left without the editable flag because slotOnTableItemClicked and
        // slotOnDeleteClicked read the name back from them and use it as the key into m_networks.
        for (int column = 0; column < 2; ++column)
            tableWidget->item(row, column)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    if (names.isEmpty()) {
        networkNameLineEdit->setEnabled(false);
        stationFrame->setEnabled(false);
        deleteButton->setEnabled(false);
    }
}

void SAleWizard::setEditingEnabled(bool on)
{
    networkLabel->setEnabled(on);
    networkNameLineEdit->setEnabled(on);
    stationFrame->setEnabled(on);
}

// Sorting is done on a copy, so the caller's list keeps its order; Add passes m_stations itself.
void SAleWizard::fillAvailableList(const QStringList &ids, bool sorted)
{
    availableStationList->clear();
    QStringList shown = ids;
    if (sorted)
        aleWizardSortTexts(shown);
    availableStationList->addItems(shown);
}

void SAleWizard::fillAssignedList()
{
    assignedStationList->clear();
    QStringList shown = m_edited;
    aleWizardSortTexts(shown);
    assignedStationList->addItems(shown);
}

// Must follow a change to either list. Making row 0 current gives the move-one buttons an item to
// act on without a click by the user first.
void SAleWizard::updateMoveButtons()
{
    const bool available = availableStationList->count() > 0;
    const bool assigned = assignedStationList->count() > 0;
    moveAllToRight->setEnabled(available);
    moveOneToRight->setEnabled(available);
    moveAllToLeft->setEnabled(assigned);
    moveOneToLeft->setEnabled(assigned);
    if (available)
        availableStationList->setCurrentRow(0);
    if (assigned)
        assignedStationList->setCurrentRow(0);
}

// Inserting replaces the list already held under that name. The trimmed name is written back to
// the field so that the field shows exactly the key that was used.
bool SAleWizard::storeEdited()
{
    const QString problem = nameProblem(networkNameLineEdit->text());
    if (!problem.isEmpty()) {
        SMessageBox::warning(this, QStringLiteral("Kelio"), problem, QMessageBox::Ok);
        return false;
    }
    const QString name = networkNameLineEdit->text().trimmed();
    networkNameLineEdit->setText(name);
    m_networks.insert(name, m_edited);
    return true;
}

// Call only after storeEdited has returned true: the table is filled from m_networks and would
// otherwise show the group as it was before the move.
void SAleWizard::finishMove()
{
    refillTable();
    applyButton->setEnabled(true);
    updateMoveButtons();
}

void SAleWizard::slotOnMoveAllToRightClicked()
{
    // The name is checked before anything moves. With a bad name storeEdited does no more than
    // show its message, and the lists and m_edited stay in step. The other move slots start the
    // same way.
    if (!nameProblem(networkNameLineEdit->text()).isEmpty()) {
        storeEdited();
        return;
    }
    for (int i = 0; i < availableStationList->count(); ++i) {
        const QString id = availableStationList->item(i)->text();
        // Keeps each id once in the group, even if both lists show it.
        if (!m_edited.contains(id))
            m_edited.append(id);
    }
    // Text order again: a group of 3 and 10 that gains 1 becomes 1, 10, 3.
    aleWizardSortTexts(m_edited);
    fillAssignedList();
    availableStationList->clear();
    if (storeEdited())
        finishMove();
}

void SAleWizard::slotOnMoveOneToRightClicked()
{
    if (!nameProblem(networkNameLineEdit->text()).isEmpty()) {
        storeEdited();
        return;
    }
    QListWidgetItem *item = availableStationList->currentItem();
    if (item && !m_edited.contains(item->text())) {
        m_edited.append(item->text());
        aleWizardSortTexts(m_edited);
        // takeItem ends the list's ownership, so the item has to be deleted here, and only after
        // its text has been copied into m_edited.
        delete availableStationList->takeItem(availableStationList->row(item));
        fillAssignedList();
        availableStationList->sortItems();
    }
    if (storeEdited())
        finishMove();
}

void SAleWizard::slotOnMoveAllToLeftClicked()
{
    if (!nameProblem(networkNameLineEdit->text()).isEmpty()) {
        storeEdited();
        return;
    }
    // The texts are copied into new items first, because clearing the assigned list deletes its
    // own items. The group itself remains in m_networks with an empty list.
    for (int i = 0; i < assignedStationList->count(); ++i)
        availableStationList->addItem(assignedStationList->item(i)->text());
    assignedStationList->clear();
    availableStationList->sortItems();
    m_edited.clear();
    if (storeEdited())
        finishMove();
}

void SAleWizard::slotOnMoveOneToLeftClicked()
{
    if (!nameProblem(networkNameLineEdit->text()).isEmpty()) {
        storeEdited();
        return;
    }
    if (QListWidgetItem *item = assignedStationList->currentItem()) {
        // A copy of the text, since the loop below deletes the item it came from.
        const QString id = item->text();
        if (availableStationList->findItems(id, Qt::MatchExactly).isEmpty())
            availableStationList->addItem(id);
        // Every entry with this id goes, in the list and in m_edited, while the other list gains
        // it at most once: from 4, 4, 7, moving 4 leaves 7 here and a single 4 there.
        const QList<QListWidgetItem *> same = assignedStationList->findItems(id, Qt::MatchExactly);
        for (QListWidgetItem *sameItem : same)
            delete assignedStationList->takeItem(assignedStationList->row(sameItem));
        m_edited.removeAll(id);
        aleWizardSortTexts(m_edited);
        if (assignedStationList->count() > 1)
            assignedStationList->sortItems();
    }
    if (storeEdited())
        finishMove();
}

void SAleWizard::slotOnAvailableListItemClicked()
{
    if (QListWidgetItem *item = availableStationList->currentItem())
        m_lastSelection = item->text();
}

void SAleWizard::slotOnAssignedListItemClicked()
{
    if (QListWidgetItem *item = assignedStationList->currentItem())
        m_lastSelection = item->text();
}

void SAleWizard::slotOnTableItemClicked(int row, int column)
{
    Q_UNUSED(column);
    QTableWidgetItem *nameItem = tableWidget->item(row, 0);
    QTableWidgetItem *stationItem = tableWidget->item(row, 1);
    if (!nameItem)
        return;
    setEditingEnabled(true);
    networkNameLineEdit->setText(nameItem->text());
    // Reverses the comma join of refillTable. Skipping empty parts matters for a group without
    // stations: an empty cell must give an empty list, not a list holding one empty id.
    m_edited = stationItem ? stationItem->text().split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    fillAssignedList();
    // The stations are read again so that the available list reflects the scenario as it is now.
    // With stations 1, 2, 3, 10 and a cell of "2,10", it shows 1 and 3.
    m_stations = collectStations();
    QStringList rest;
    for (const QString &id : std::as_const(m_stations))
        if (!m_edited.contains(id))
            rest.append(id);
    fillAvailableList(rest, false);
    m_networks.insert(nameItem->text(), m_edited);
    updateMoveButtons();
}

void SAleWizard::slotOnNetworkNameEntered()
{
    refillTable();
}

void SAleWizard::slotOnAddClicked()
{
    networkLabel->setEnabled(true);
    networkNameLineEdit->setEnabled(true);
    deleteButton->setEnabled(true);
    // The first name no network has, wherever the taken ones stand.
    m_proposal = 1;
    // With ANET1 and ANET3 taken, this stops at 2. The proposal goes into the name field only; the
    // network enters m_networks with the first move.
    while (m_networks.contains(QStringLiteral("ANET") + QString::number(m_proposal)))
        ++m_proposal;
    networkNameLineEdit->setText(QStringLiteral("ANET") + QString::number(m_proposal));
    availableStationList->clear();
    assignedStationList->clear();
    m_stations.clear();
    m_edited.clear();
    stationFrame->setEnabled(true);
    applyButton->setEnabled(true);
    m_stations = collectStations();
    fillAvailableList(m_stations, true);
    updateMoveButtons();
}

void SAleWizard::slotOnDeleteClicked()
{
    // Without a current row, a table of exactly one row still leaves no doubt which network is
    // meant.
    int row = tableWidget->currentRow();
    if (row < 0 && tableWidget->rowCount() == 1)
        row = 0;
    if (row < 0 || row >= tableWidget->rowCount())
        return;
    // The name is read before removeRow, which deletes the cell that holds it.
    if (QTableWidgetItem *nameItem = tableWidget->item(row, 0))
        m_networks.remove(nameItem->text());
    tableWidget->removeRow(row);
    availableStationList->clear();
    assignedStationList->clear();
    networkNameLineEdit->clear();
    m_stations.clear();
    m_edited.clear();
    if (tableWidget->rowCount() == 0) {
        networkNameLineEdit->setEnabled(false);
        stationFrame->setEnabled(false);
        deleteButton->setEnabled(false);
    }
    applyButton->setEnabled(true);
    updateMoveButtons();
}

// The comparison covers the order of the ids as well, so the same stations in another order count
// as a change. Without a scenario nothing is handed over and only the button goes off.
void SAleWizard::slotOnApplyClicked()
{
    if (S3DVisualizerScenario *current = scenario()) {
        // An Apply that changes nothing leaves no save prompt behind.
        if (current->aleNetworks() != m_networks) {
            current->setAleNetworks(m_networks);
            current->setModified(true);
        }
    }
    applyButton->setEnabled(false);
}

void SAleWizard::slotOnOkClicked()
{
    // An enabled Apply button means changes not yet handed over; otherwise OK just closes.
    if (applyButton->isEnabled())
        slotOnApplyClicked();
    accept();
}
