/*
 * Mirrors the active scenario's watch entries as table rows and keeps their value cells up to
 * date. A level's objectValueChanged signal reaches its cell through a connection made in
 * watchLevel. Three hashes, cell by level, level by cell and connection by level, must change
 * together: watchLevel fills them, while unwatchLevel, slotLevelDestroyed and resetHeaders empty
 * them. The scenario on show can lag behind the active tab, so methods that add or remove watches
 * rebuild the table first when the two differ. Entries hold plain pointers to cells the table
 * owns, which is why clean-up precedes deletion.
 */
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"

#include "Framework/SCommonCustomTableWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SWatchEntry.h"

#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace {

// Cells of this column also serve as row identity: the hashes and the watch entries refer to them,
// not to row numbers, which shift on removal.
constexpr int kValueColumn = 2;

QTableWidgetItem *watchCell(const QString &text)
{
    // The cell is read-only because ItemIsEditable is left out, and its text is black whatever the
    // palette says.
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setForeground(QColor(0, 0, 0, 255));
    return cell;
}

QString valueText(const SDLevel *level)
{
    // A level without an object gives an empty text, so its value cell is blank.
    const SDObject *object = level->object();
    return object ? QString::fromUtf8(object->value) : QString();
}

} // namespace

S3DWatchVariableTable::S3DWatchVariableTable(QWidget *parent)
    : QWidget(parent)
    , m_table(new SCommonCustomTableWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveSelected, this,
            &S3DWatchVariableTable::slotRemoveSelectedRows);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveAll, this, &S3DWatchVariableTable::slotRemoveAllRows);
    // The columns must exist before resetHeaders sets their labels; later clears keep the column
    // count.
    m_table->setColumnCount(3);
    resetHeaders();
}

S3DWatchVariableTable::~S3DWatchVariableTable()
{
    // The entries outlive the pane; their cells go with it.
    resetHeaders();
}

S3DVisualizerScenario *S3DWatchVariableTable::shownScenario() const
{
    return m_scenario.data();
}

// Leaves the table empty but does not touch m_scenario, which must still name the old scenario
// here so that its entries can be reached.
void S3DWatchVariableTable::resetHeaders()
{
    // The shown scenario's entries must not keep pointers into the rows
    // the clear deletes.
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        for (SWatchEntry *entry : std::as_const(scenario->watchEntries()))
            entry->valueCell = nullptr;
    // The keys can still be used as senders, since slotLevelDestroyed removes a level from the
    // hash when it dies.
    for (auto it = m_cellOf.cbegin(); it != m_cellOf.cend(); ++it)
        disconnect(it.key(), &QObject::destroyed, this, &S3DWatchVariableTable::slotLevelDestroyed);
    for (const QMetaObject::Connection &connection : std::as_const(m_valueConnections))
        disconnect(connection);
    m_valueConnections.clear();
    m_cellOf.clear();
    m_levelOf.clear();
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setHorizontalHeaderLabels({tr("Path"), tr("Name"), tr("Value")});
}

// valueCell is a reference to the entry's own pointer, so the assignment below also records the
// new cell in the watch entry.
void S3DWatchVariableTable::appendRow(SDLevel *level, QTableWidgetItem *&valueCell)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, watchCell(level->path()));
    m_table->setItem(row, 1, watchCell(level->name()));
    valueCell = watchCell(valueText(level));
    m_table->setItem(row, kValueColumn, valueCell);
}

void S3DWatchVariableTable::watchLevel(SDLevel *level, QTableWidgetItem *cell)
{
    m_cellOf.insert(level, cell);
    m_levelOf.insert(cell, level);
    // The cell goes only with its row, and every removal of a row drops
    // this connection first, so the record needs no look-up.
    disconnect(m_valueConnections.take(level));
    m_valueConnections.insert(level, connect(level, &SDLevel::objectValueChanged, this, [this, level, cell] {
        // Values arriving while another tab is active are not shown; the next rebuild reads the
        // level's value at that time through appendRow.
        if (m_scenario && m_scenario == SVisualizerApp::activeScenario())
            cell->setText(valueText(level));
    }));
    // UniqueConnection keeps a level that is watched again from reporting its end twice.
    connect(level, &QObject::destroyed, this, &S3DWatchVariableTable::slotLevelDestroyed, Qt::UniqueConnection);
}

void S3DWatchVariableTable::unwatchLevel(const SDLevel *level)
{
    if (QTableWidgetItem *cell = m_cellOf.take(level))
        m_levelOf.remove(cell);
    disconnect(m_valueConnections.take(level));
    // This file connects nothing to the sender-based slot; the call drops such a connection if one
    // was made elsewhere.
    disconnect(level, &SDLevel::objectValueChanged, this, &S3DWatchVariableTable::slotUpdateWatchVariableValue);
    disconnect(level, &QObject::destroyed, this, &S3DWatchVariableTable::slotLevelDestroyed);
}

void S3DWatchVariableTable::showValue(const SDLevel *level)
{
    if (!m_scenario || m_scenario != SVisualizerApp::activeScenario())
        return;
    if (QTableWidgetItem *cell = m_cellOf.value(level))
        cell->setText(valueText(level));
}

void S3DWatchVariableTable::addWatchedLevel(SDLevel *level)
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!level || !scenario)
        return;
    // Rows of another scenario would hide this one's entries from the
    // look-ups below.
    if (scenario != m_scenario)
        slotReCreateTable();
    // The entry is added after any rebuild. The other way round, the rebuild would already give it
    // a row and appendRow would add a second one. A null result means no row.
    SWatchEntry *entry = scenario->addWatchEntry(level);
    if (!entry)
        return;
    appendRow(level, entry->valueCell);
    watchLevel(level, entry->valueCell);
}

void S3DWatchVariableTable::removeWatchedLevel(SDLevel *level)
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!level || !scenario || !scenario->findWatchEntry(level))
        return;
    if (scenario != m_scenario)
        slotReCreateTable();
    // The row is found through the cell, so this must come before unwatchLevel forgets which cell
    // belongs to the level.
    if (QTableWidgetItem *cell = m_cellOf.value(level))
        m_table->removeRow(m_table->row(cell));
    unwatchLevel(level);
    scenario->removeWatchEntry(level);
}

void S3DWatchVariableTable::slotUpdateWatchVariableValue()
{
    // sender() is null on a direct call, and the cast then yields null, so nothing happens.
    if (auto *level = qobject_cast<SDLevel *>(sender()))
        showValue(level);
}

void S3DWatchVariableTable::removeRowOfCell(int row)
{
    // The scenario finds the entry by this cell's address, so the table row, which owns the cell,
    // goes last.
    QTableWidgetItem *cell = m_table->item(row, kValueColumn);
    if (SDLevel *level = m_levelOf.value(cell))
        unwatchLevel(level);
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        scenario->removeWatchEntryForItem(cell);
    m_table->removeRow(row);
}

void S3DWatchVariableTable::slotRemoveAllRows()
{
    if (m_scenario != SVisualizerApp::activeScenario())
        slotReCreateTable();
    // The count is taken once, so the loop is bounded; row 0 is removed each time because the rest
    // move up.
    for (int n = m_table->rowCount(); n > 0; --n)
        removeRowOfCell(0);
}

void S3DWatchVariableTable::slotRemoveSelectedRows()
{
    // A rebuild clears the selection too, so after one the loop below finds no ranges and removes
    // nothing.
    if (m_scenario != SVisualizerApp::activeScenario())
        slotReCreateTable();
    for (QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges(); !ranges.isEmpty();
         ranges = m_table->selectedRanges()) {
        const QTableWidgetSelectionRange range = ranges.first();
        const int before = m_table->rowCount();
        for (int n = range.rowCount(); n > 0 && range.topRow() < m_table->rowCount(); --n)
            removeRowOfCell(range.topRow());
        // A range that removed nothing would come back unchanged.
        if (m_table->rowCount() == before)
            break;
    }
}

void S3DWatchVariableTable::slotReCreateTable()
{
    // This has to run before m_scenario changes, or the old scenario's entries would keep pointers
    // to deleted cells.
    resetHeaders();
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    m_scenario = scenario;
    if (!scenario)
        return;
    QList<SWatchEntry *> &entries = scenario->watchEntries();
    // The index advances only past kept entries: with the second of three dead, i stays 1 after
    // takeAt and the former third entry becomes row 1.
    for (qsizetype i = 0; i < entries.size();) {
        SWatchEntry *entry = entries.at(i);
        SDLevel *level = entry->level.data();
        // An object that went while its tab was in the background leaves
        // an entry nobody could remove through the pane.
        if (!level) {
            delete entries.takeAt(i);
            continue;
        }
        appendRow(level, entry->valueCell);
        watchLevel(level, entry->valueCell);
        ++i;
    }
}

QTableWidgetItem *S3DWatchVariableTable::valueCellOf(const SDLevel *level) const
{
    return m_cellOf.value(level);
}

void S3DWatchVariableTable::slotLevelDestroyed(QObject *level)
{
    // Deleted without the simulator removing it (the whole tree went):
    // the entry's guarded level is null by now, so dropping it sends
    // nothing.
    QTableWidgetItem *cell = m_cellOf.take(level);
    // No disconnect is needed, as Qt drops the connections of a destroyed sender. The pointer
    // serves only as a hash key here.
    m_valueConnections.remove(level);
    if (!cell)
        return;
    m_levelOf.remove(cell);
    if (S3DVisualizerScenario *scenario = m_scenario.data())
        scenario->removeWatchEntryForItem(cell);
    m_table->removeRow(m_table->row(cell));
}
