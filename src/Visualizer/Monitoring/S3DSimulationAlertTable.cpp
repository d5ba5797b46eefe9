/*
 * Fills a two-column table from the current scenario's alerts and routes button presses and the
 * table's removal signals to the alert dialog and the scenario. A row and its alert are tied by a
 * raw pointer: addAlertRow stores the value item in the alert's valueCell, and removal finds the
 * alert by that pointer, whereas editing looks it up by the name text. The table owns the items,
 * so an alert has to be dealt with before its row is deleted. The scenario is fetched afresh for
 * each use and is not stored here.
 */
#include "Visualizer/Monitoring/S3DSimulationAlertTable.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/SCommonCustomTableWidget.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SSimulationAlert.h"
#include "Visualizer/SimLink/SEventHandlers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace {
QStringList alertHeaders()
{
    return {QStringLiteral("Alert Name"), QStringLiteral("Current Value")};
}

QIcon locatedIcon(const char *name)
{
    return QIcon(SVisualizerApp::locateResourceFile(QString::fromLatin1(name)));
}
} // namespace

S3DSimulationAlertTable::S3DSimulationAlertTable(QWidget *parent)
    : QWidget(parent)
    , m_addButton(new QPushButton(locatedIcon("addButton.png"), tr("Add Alert"), this))
    , m_removeButton(new QPushButton(locatedIcon("removeButton.png"), tr("Remove Alert"), this))
    , m_editButton(new QPushButton(locatedIcon("editpaste.png"), tr("Edit Alert"), this))
    , m_table(new SCommonCustomTableWidget(this))
{
    // Nothing is selected yet; slotItemSelectionChanged enables these two buttons once rows are.
    m_removeButton->setEnabled(false);
    m_editButton->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(10);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_editButton);

    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(alertHeaders());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(m_table);

    // The buttons are wired to pressed, so a slot runs when the mouse goes down, not on release.
    connect(m_addButton, &QPushButton::pressed, this, &S3DSimulationAlertTable::slotAddAlert);
    connect(m_removeButton, &QPushButton::pressed, this, &S3DSimulationAlertTable::slotRemoveSelectedRows);
    connect(m_editButton, &QPushButton::pressed, this, &S3DSimulationAlertTable::slotEditAlert);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveSelected, this,
            &S3DSimulationAlertTable::slotRemoveSelectedRows);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveAll, this, &S3DSimulationAlertTable::slotRemoveAllRows);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &S3DSimulationAlertTable::slotItemSelectionChanged);
}

// The pane lives as long as the visualizer's window elements, past every
// run that could still report into its value cells.
S3DSimulationAlertTable::~S3DSimulationAlertTable() = default;

// Null when there is no application instance, so callers test the result before using it.
S3DVisualizerScenario *S3DSimulationAlertTable::scenario() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void S3DSimulationAlertTable::addAlertRow(SSimulationAlert *alert)
{
    if (!alert)
        return;
    // Without ItemIsEditable the user cannot retype a cell. slotEditAlert relies on this, because
    // the name text is its look-up key.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto *name = new QTableWidgetItem(alert->name);
    name->setFlags(flags);
    auto *value = new QTableWidgetItem(QStringLiteral("0"));
    value->setFlags(flags);
    SStatsAlertEventHandler::setAlertLevelIcon(value, QStringLiteral("0"));
    // The old row count is the index of the new last row: with 3 rows present the alert goes into
    // row 3. The row is inserted first because setItem needs an existing one.
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, name);
    m_table->setItem(row, 1, value);
    alert->valueCell = value;
}

void S3DSimulationAlertTable::slotAddAlert()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->alertCreationWidget()->startAdd();
}

void S3DSimulationAlertTable::slotEditAlert()
{
    // currentRow() is -1 when no cell is current. A missing row, name item, scenario, alert or gui
    // ends the call without starting the dialog.
    const int row = m_table->currentRow();
    QTableWidgetItem *nameItem = row >= 0 ? m_table->item(row, 0) : nullptr;
    S3DVisualizerScenario *current = scenario();
    SSimulationAlert *alert = nameItem && current ? current->findAlert(nameItem->text()) : nullptr;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (alert && gui)
        gui->alertCreationWidget()->startEdit(alert);
}

void S3DSimulationAlertTable::removeRow(int row)
{
    // The cell identifies the alert, so it must stay alive until the dialog and the scenario have
    // both been told; the table's removeRow deletes it last.
    QTableWidgetItem *cell = m_table->item(row, 1);
    S3DVisualizerScenario *current = scenario();
    if (cell && current) {
        // The dialog must not write into an alert that is about to go.
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        S3DGui *gui = app ? app->gui() : nullptr;
        if (S3DAlertCreationWidget *dialog = gui ? gui->existingAlertCreationWidget() : nullptr) {
            for (SSimulationAlert *alert : current->alerts())
                if (alert->valueCell == cell)
                    dialog->forgetAlert(alert);
        }
        current->removeAlertForItem(cell);
    }
    m_table->removeRow(row);
}

void S3DSimulationAlertTable::slotRemoveSelectedRows()
{
    if (m_table->selectedRanges().isEmpty())
        return;
    // Built here: the shared question box leaves the default to the style,
    // and a removal must default to No.
    SMessageBox box(QMessageBox::Question, QStringLiteral("Kelio"),
                    tr("Are you sure you want to delete selected alerts?"), QMessageBox::Yes | QMessageBox::No,
                    BUFMainWindow::existingInstance());
    box.setDefaultButton(QMessageBox::No);
    // Any answer other than Yes leaves rows and alerts untouched.
    if (SMessageBox::run(box) != QMessageBox::Yes)
        return;
    // Each pass removes at least one row, so the table bounds the passes.
    for (int guard = m_table->rowCount(); guard > 0 && !m_table->selectedRanges().isEmpty(); --guard) {
        // Removing a row shifts those below it up, so the ranges are read again on each pass and
        // one index is removed repeatedly: for a range of rows 2 to 4, row 2 goes three times.
        const QTableWidgetSelectionRange range = m_table->selectedRanges().constFirst();
        for (int i = 0; i < range.rowCount() && range.topRow() < m_table->rowCount(); ++i)
            removeRow(range.topRow());
    }
    slotItemSelectionChanged();
}

void S3DSimulationAlertTable::slotRemoveAllRows()
{
    // This slot itself asks no question. The loop ends because removeRow takes the table row away
    // even when it found no cell or scenario.
    while (m_table->rowCount() > 0)
        removeRow(0);
    slotItemSelectionChanged();
}

void S3DSimulationAlertTable::slotReCreateTable()
{
    // The old cells are about to go: alerts of another scenario must not
    // keep pointing at them.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *cell = m_table->item(row, 1);
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (!cell || !app)
            continue;
        // All scenarios are searched, because by the time of a rebuild the current one may no
        // longer be the one whose alerts filled the rows.
        for (S3DVisualizerScenario *owner : app->scenarios())
            for (SSimulationAlert *alert : owner->alerts())
                if (alert->valueCell == cell)
                    alert->valueCell = nullptr;
    }
    // clear() drops the items and header labels but keeps the rows, so the row count and the
    // labels are set again before rows are added.
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(alertHeaders());
    if (S3DVisualizerScenario *current = scenario())
        for (SSimulationAlert *alert : current->alerts())
            addAlertRow(alert);
    slotItemSelectionChanged();
}

void S3DSimulationAlertTable::slotItemSelectionChanged()
{
    const QList<QTableWidgetSelectionRange> ranges = m_table->selectedRanges();
    // Remove works on any selection, Edit on exactly one row: a single range over rows 3 to 4 has
    // a rowCount of 2 and disables Edit, as do two separate ranges.
    m_removeButton->setEnabled(!ranges.isEmpty());
    m_editButton->setEnabled(ranges.size() == 1 && ranges.constFirst().rowCount() == 1);
}
