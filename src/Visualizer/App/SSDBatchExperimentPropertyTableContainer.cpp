/*
 * Shows the rows of a batch experiment, a component, a property and a comma-separated list of
 * values, and runs the simulator once for each combination of those values. The rows live in the
 * current scenario's batchExperiments() list; the table is a drawing of it, and cells report edits
 * by list position. A run goes from slotRunBatchExperiment through startSeries, buildExperiments
 * and prepareBatchRun to a queued slotExecuteNextBatchExperiment. That slot calls runExperiment,
 * which saves a changed copy of the template, opens and starts it, and connects its completion
 * signal back to the same slot. A series that has been marked as running finishes or fails through
 * endSeries, which resets the shared running flags and the table.
 */
#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/SCommonCustomTableWidget.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SBatchExperimentRow.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SBatchRunModeSelectorDialog.h"
#include "Wizards/SModalRunner.h"
#include "Wizards/SSDBatchExperimentValueSelectorPropertyDialog.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
const QString kBatchPaneTitle = QStringLiteral("Kelio");

// Null when there is no application object or no open scenario, so callers test the result before
// touching the rows.
S3DVisualizerScenario *batchPaneCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

bool batchPaneSeriesRunning()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app && app->isBatchExperimentRunning();
}

QWidget *batchPaneBoxParent()
{
    return BUFMainWindow::existingInstance();
}

// Removes the plain files and links directly inside a folder (never a
// link's target, never a sub-folder), or makes the folder. Empty on
// success, else what went wrong.
QString batchPanePrepareFolder(const QString &folder)
{
    // Three cases follow: an existing folder is emptied of files, a plain file of that name is an
    // error, and a missing folder is created together with its parents.
    const QFileInfo info(folder);
    if (info.isDir()) {
        QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.remove())
                return QStringLiteral("Error: cannot delete %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        }
        // Dangling links are not listed as files.
        const QFileInfoList links = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // QFileInfo::exists follows a link, so a link that does not "exist" is one whose target is
        // gone. Everything else in this second listing, sub-folders included, is skipped.
        for (const QFileInfo &link : links) {
            if (!link.isSymLink() || link.exists())
                continue;
            QFile file(link.absoluteFilePath());
            if (!file.remove())
                return QStringLiteral("Error: cannot delete %1: %2").arg(QDir::toNativeSeparators(link.absoluteFilePath()), file.errorString());
        }
        return {};
    }
    if (info.exists())
        return QStringLiteral("Error: cannot create folder %1: a file of that name is in the way").arg(QDir::toNativeSeparators(folder));
    if (!QDir().mkpath(folder))
        return QStringLiteral("Error: cannot create folder %1: permission denied or no such parent folder").arg(QDir::toNativeSeparators(folder));
    return {};
}

// Where a template's BatchRun folder goes: beside the template, or in the
// user's own scenario folder when the template lies in a read-only folder.
QString batchPaneBatchFolder(const QString &templatePath)
{
    // Both prepareBatchRun and runExperiment call this with the template's path and rely on
    // getting the same folder. For a template /work/net/a.config in a writable folder the result
    // is /work/net/BatchRun.
    const QString folder = QFileInfo(templatePath).absolutePath();
    if (QFileInfo(folder).isWritable())
        return folder + QLatin1String("/BatchRun");
    return QDir::cleanPath(BorvaleManagerApp::userFilePath(QString()) + QLatin1String("scenarios/user/BatchRun"));
}

// One parameter's value on a component before an experiment wrote it.
struct SBatchPaneSavedValue
{
    // A guarded pointer: opening and saving scenarios happens between reading and restoring
    // values, so a component that has been destroyed reads as null and is skipped.
    QPointer<SAbstractComponent> component;
    QString keyword;
    // False when the component did not carry the keyword at all; restoring then removes the
    // keyword instead of writing an empty value.
    bool present = false;
    QString value;
};
} // namespace

// ---- cell widget -----------------------------------------------------------

SSDCustomTableCellWidget::SSDCustomTableCellWidget(QWidget *parent, SVariable *variable)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_button(new QPushButton(QStringLiteral("..."), this))
    , m_variable(variable)
{
    setFocusPolicy(Qt::ClickFocus);
    // Set before textChanged is connected, so this first text is not reported as an edit. The pane
    // replaces it with the row's own values in appendTableRow.
    m_lineEdit->setText(variable ? variable->value() : QString());
    m_button->setMaximumWidth(24);
    m_button->setToolTip(QStringLiteral("Add values"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomTableCellWidget::slotSetCurrentValue);
    connect(m_button, &QPushButton::clicked, this, &SSDCustomTableCellWidget::slotButtonClicked);
}

void SSDCustomTableCellWidget::slotSetCurrentValue(const QString &text)
{
    // The index is the row's position in the scenario's batchExperiments() list, not the table
    // row. It is given by setIndex and has to be renewed whenever the list changes.
    emit signalSetNewValue(m_index, text);
}

void SSDCustomTableCellWidget::slotButtonClicked()
{
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    if (!scenario || !m_variable)
        return;
    SBatchExperimentRow *found = nullptr;
    for (SBatchExperimentRow *row : scenario->batchExperiments())
        if (row && row->variable == m_variable) {
            found = row;
            break;
        }
    if (!found || !found->component)
        return;
    QString text = m_lineEdit->text();
    // The catalogue parameter is shared: it gets its own owner back after.
    SAbstractComponent *formerOwner = m_variable->component();
    m_variable->setComponent(found->component.data());
    {
        // The inner block destroys the dialog before the variable gets its former owner back, so
        // the dialog never outlives the temporary owner.
        SSDBatchExperimentValueSelectorPropertyDialog dialog(batchPaneBoxParent());
        dialog.selectValues(m_variable, text);
    }
    m_variable->setComponent(formerOwner);
    m_lineEdit->setText(text);
    // textChanged stays silent when setText is given the same text, so the value is also reported
    // explicitly here. A second report of the same text does no harm, since the receiver just
    // stores it.
    emit signalSetNewValue(m_index, text);
}

// ---- the pane --------------------------------------------------------------

SSDBatchExperimentPropertyTableContainer::SSDBatchExperimentPropertyTableContainer(QWidget *parent)
    : QWidget(parent)
    , m_table(new SCommonCustomTableWidget(this))
    , m_runButton(new QPushButton(QStringLiteral("Run Experiments"), this))
    , m_removeButton(new QPushButton(QStringLiteral("Remove Property"), this))
{
    m_runButton->setObjectName(QStringLiteral("runButton"));
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_runButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("run_jd.png"))));
    m_runButton->setToolTip(QStringLiteral("Run Experiments"));
    m_removeButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("removeButton.png"))));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_runButton);
    buttons->addStretch(10);
    buttons->addWidget(m_removeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_table);

    connect(m_removeButton, &QPushButton::clicked, this, &SSDBatchExperimentPropertyTableContainer::slotRemoveSelectedRows);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveSelected, this,
            &SSDBatchExperimentPropertyTableContainer::slotRemoveSelectedRows);
    connect(m_table, &SCommonCustomTableWidget::signalRemoveAll, this,
            &SSDBatchExperimentPropertyTableContainer::slotRemoveAllRows);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &SSDBatchExperimentPropertyTableContainer::slotItemSelectionChanged);
    connect(m_runButton, &QPushButton::clicked, this, &SSDBatchExperimentPropertyTableContainer::slotRunBatchExperiment);
    // The pane starts in its one-column state. A column count of 1 is the marker for "no rows"
    // that the other methods test, so the real table must have three columns.
    showPlaceholder();
}

SSDBatchExperimentPropertyTableContainer::~SSDBatchExperimentPropertyTableContainer()
{
    for (const QMetaObject::Connection &c : std::as_const(m_seriesConnections))
        disconnect(c);
}

S3DVisualizerScenario *SSDBatchExperimentPropertyTableContainer::templateScenario() const
{
    return m_templateScenario.data();
}

QString SSDBatchExperimentPropertyTableContainer::componentLabel(const SAbstractComponent *component)
{
    if (!component)
        return {};
    // The static casts below rely on type() matching the object's class. A null component, a kind
    // not listed and an interface without a node all give an empty label.
    switch (component->type()) {
    case SComponentKind::Device: case SComponentKind::Switch: case SComponentKind::AtmDevice:
    case SComponentKind::Satellite: case SComponentKind::Hierarchy: case SComponentKind::AtmLink:
        return component->name();
    case SComponentKind::WiredSubnet: case SComponentKind::WirelessSubnet:
        return QStringLiteral("Subnet %1").arg(static_cast<const SSubnet3D *>(component)->subnetAddressText());
    case SComponentKind::Link:
        return QStringLiteral("Link %1").arg(static_cast<const SLink3D *>(component)->linkAddressText());
    case SComponentKind::Application: {
        const auto *application = static_cast<const SAbstractLink *>(component);
        const QString destination = application->destinationText();
        // An application with no destination gets the short form: with source 3 the label is "FTP
        // (3)", while with destination 7 it is "FTP (3 -> 7)".
        if (destination == QLatin1String("N/A"))
            return QStringLiteral("%1 (%2)").arg(application->propertyType(), application->sourceText());
        return QStringLiteral("%1 (%2 -> %3)").arg(application->propertyType(), application->sourceText(), destination);
    }
    case SComponentKind::ScenarioLevel:
        return QStringLiteral("Scenario");
    case SComponentKind::Interface: {
        auto *interface = const_cast<SInterface *>(static_cast<const SInterface *>(component));
        SAbstractPoint *node = interface->node();
        return node ? QStringLiteral("Interface %1 (%2)").arg(interface->addressText(), node->name()) : QString();
    }
    default:
        return {};
    }
}

void SSDBatchExperimentPropertyTableContainer::showPlaceholder()
{
    // Real rows are never overwritten by the hint: more than one column together with at least one
    // row means that the table is in use.
    if (m_table->rowCount() > 0 && m_table->columnCount() > 1)
        return;
    m_table->setColumnCount(1);
    m_table->setRowCount(1);
    auto *item = new QTableWidgetItem(QStringLiteral(
        "To configure a property for the  batch experiment, select the property in the Properties Editor and click "
        "the Add to Batch button. After adding a property, set its values in the Batch Experiments panel."));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setForeground(QColor(0, 0, 0, 255));
    m_table->setItem(0, 0, item);
    m_runButton->setEnabled(false);
    m_removeButton->setEnabled(false);
    m_table->setHorizontalHeaderLabels({QString()});
    // The width hardly matters, because the header stretches its last section and this is the only
    // column.
    m_table->setColumnWidth(0, 1);
}

void SSDBatchExperimentPropertyTableContainer::setHeaderLabels()
{
    m_table->setHorizontalHeaderLabels({QStringLiteral("Component"), QStringLiteral("Property"), QStringLiteral("Values")});
}

void SSDBatchExperimentPropertyTableContainer::appendTableRow(SAbstractComponent *component, SVariable *variable,
                                                              int index, const QString &values)
{
    // The table row and the list index may differ, because list rows without a component are not
    // drawn. With a list of three rows whose second has no component, the table rows 0 and 1 carry
    // the indexes 0 and 2.
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    auto *componentItem = new QTableWidgetItem(componentLabel(component));
    componentItem->setFlags(fixed);
    componentItem->setForeground(QColor(0, 0, 0, 255));
    auto *property = new QTableWidgetItem(variable ? variable->name() : QString());
    property->setFlags(fixed);
    property->setForeground(QColor(0, 0, 0, 255));
    m_table->setItem(r, 0, componentItem);
    m_table->setItem(r, 1, property);
    auto *cell = new SSDCustomTableCellWidget(m_table, variable);
    cell->setIndex(index);
    {
        // Filling the cell from the row is not an edit; with the signals blocked, textChanged does
        // not reach the cell's slot.
        const QSignalBlocker blocker(cell->lineEdit());
        cell->lineEdit()->setText(values);
    }
    connect(cell, &SSDCustomTableCellWidget::signalSetNewValue, this,
            &SSDBatchExperimentPropertyTableContainer::slotBatchVariableValueChanged);
    m_table->setCellWidget(r, 2, cell);
}

bool SSDBatchExperimentPropertyTableContainer::isParentMissing(SVariable *variable, SAbstractComponent *component)
{
    // Only a variable that belongs to an array can lack a parent. A true result has already shown
    // the warning, so the caller just skips the variable.
    SVariable *parent = variable->arrayParent();
    if (!parent)
        return false;
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    // The parent must be listed for the same component the variable is being added to. Without a
    // given component, the parent's own one is taken.
    SAbstractComponent *owner = component ? component : parent->component();
    if (scenario) {
        const QString key = parent->key();
        for (SBatchExperimentRow *row : std::as_const(scenario->batchExperiments()))
            if (row && row->variable && row->component.data() == owner && row->variable->key() == key)
                return false;
    }
    SMessageBox::warning(batchPaneBoxParent(), kBatchPaneTitle,
                         QStringLiteral("%1 can't be added because parent %2 is not added")
                             .arg(variable->name(), parent->name()),
                         QMessageBox::Ok);
    return true;
}

void SSDBatchExperimentPropertyTableContainer::addProperty(const QList<SVariable *> &variables,
                                                           const QList<SAbstractComponent *> *components)
{
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    if (!scenario)
        return;
    QList<SBatchExperimentRow *> &rows = scenario->batchExperiments();
    // One column means that the hint is showing; its row has to go before real rows are appended.
    if (m_table->columnCount() == 1) {
        m_table->setRowCount(0);
        m_table->setColumnCount(3);
    }
    setHeaderLabels();
    // Pairs already listed, found through a set rather than a walk of the
    // list for every new pair.
    QSet<QPair<QString, const SAbstractComponent *>> listed;
    // The pair of key and component identifies a row, so the same property may be listed for
    // several components but only once for each.
    listed.reserve(rows.size() + variables.size());
    for (SBatchExperimentRow *row : std::as_const(rows))
        if (row && row->variable)
            listed.insert({row->variable->key(), row->component.data()});

    // Without a component list the outer loop runs once with a null entry, and each variable then
    // falls back to its own component. With a list, each variable is added to each component in
    // it.
    const QList<SAbstractComponent *> single{nullptr};
    const QList<SAbstractComponent *> &outer = components ? *components : single;
    // Painting is held back while rows are added. The loops below must not return early, or the
    // table would stay frozen.
    m_table->setUpdatesEnabled(false);
    for (SAbstractComponent *given : outer) {
        for (SVariable *variable : variables) {
            if (!variable)
                continue;
            if (variable->arrayParent()) {
                SVariable *parent = variable->arrayParent();
                SAbstractComponent *owner = given ? given : parent->component();
                // The set already holds the pairs accepted earlier in this call, so a parent
                // placed before its child in the variables list is enough. In the order child,
                // parent the child is refused with a warning and only the parent is added.
                if (!listed.contains({parent->key(), owner}) && isParentMissing(variable, given))
                    continue;
            }
            SAbstractComponent *component = given ? given : variable->component();
            const QPair<QString, const SAbstractComponent *> pair{variable->key(), component};
            if (listed.contains(pair))
                continue;
            listed.insert(pair);
            // Taken before the append, so it is the position the new row is about to have in the
            // list.
            const int index = int(rows.size());
            auto *row = new SBatchExperimentRow;
            row->component = component;
            row->variable = variable;
            row->values = variable->value();
            rows.append(row);
            if (!component)
                continue;
            appendTableRow(component, variable, index, row->values);
            // This pointer links the list row to its drawn row, and removeTableRows finds rows by
            // it. It has to be set again each time the table is drawn, because the table deletes
            // its items.
            row->componentItem = m_table->item(m_table->rowCount() - 1, 0);
        }
        if (m_table->rowCount() == 0) {
            showPlaceholder();
        } else {
            setHeaderLabels();
            // During a series the Run button is left as it is, so adding a property does not
            // enable it.
            if (!batchPaneSeriesRunning())
                m_runButton->setEnabled(true);
        }
    }
    m_table->setUpdatesEnabled(true);
}

void SSDBatchExperimentPropertyTableContainer::slotReCreateTable()
{
    // Dropping all the rows deletes their items and cell widgets, so from here on the
    // componentItem pointers of the list rows are stale until the loop below renews them.
    m_table->setRowCount(0);
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    const bool running = batchPaneSeriesRunning();
    if (!scenario) {
        showPlaceholder();
        return;
    }
    setHeaderLabels();
    if (m_table->columnCount() == 1) {
        m_table->setRowCount(0);
        m_table->setColumnCount(3);
    }
    m_table->setColumnCount(3);
    // Labels are applied only to columns that exist, so they are set again once the table is back
    // to three columns.
    setHeaderLabels();
    const QList<SBatchExperimentRow *> &rows = scenario->batchExperiments();
    m_table->setUpdatesEnabled(false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SBatchExperimentRow *row = rows.at(i);
        // A row whose component is gone stays in the list but is not drawn. Its item pointer is
        // cleared because the old item has been deleted, and a new item at the same address could
        // otherwise be taken for this row's.
        if (!row || !row->component) {
            if (row)
                row->componentItem = nullptr;
            continue;
        }
        appendTableRow(row->component.data(), row->variable, int(i), row->values);
        row->componentItem = m_table->item(m_table->rowCount() - 1, 0);
    }
    m_table->setUpdatesEnabled(true);
    if (m_table->rowCount() == 0) {
        showPlaceholder();
        // Set in both directions: the hint is greyed out while a series runs and usable again on
        // the next drawing after it.
        m_table->setEnabled(!running);
        return;
    }
    setHeaderLabels();
    if (running) {
        m_table->setEnabled(false);
    } else {
        m_runButton->setEnabled(true);
        m_table->setEnabled(true);
    }
    // Emptying the table has also dropped the selection, so the state of the Remove button is
    // worked out anew.
    slotItemSelectionChanged();
}

bool SSDBatchExperimentPropertyTableContainer::confirmRemoval()
{
    return SMessageBox::question(batchPaneBoxParent(), kBatchPaneTitle,
                                 QStringLiteral("Are you sure you want to remove the selected properties?"),
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void SSDBatchExperimentPropertyTableContainer::removeTableRows(const QList<int> &tableRows)
{
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    if (!scenario)
        return;
    // Table row numbers are turned into items first, because they need not match list positions. A
    // row given twice is harmless in a set.
    QSet<QTableWidgetItem *> items;
    for (int r : tableRows)
        if (QTableWidgetItem *item = m_table->item(r, 0))
            items.insert(item);
    QList<SBatchExperimentRow *> &rows = scenario->batchExperiments();
    // Walking backwards keeps the positions still to be visited valid after removeAt. The list
    // holds plain pointers, so the row is deleted here as well as taken out.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        SBatchExperimentRow *row = rows.at(i);
        if (row && row->componentItem && items.contains(row->componentItem)) {
            rows.removeAt(i);
            delete row;
        }
    }
    // Drawing the rest again gives every cell its row's list position.
    slotReCreateTable();
}

void SSDBatchExperimentPropertyTableContainer::slotRemoveSelectedRows()
{
    if (m_table->columnCount() <= 1 || m_table->selectedRanges().isEmpty())
        return;
    if (!confirmRemoval())
        return;
    QList<int> selected;
    // The ranges are read only after the question has been answered, so the rows removed are those
    // selected at that moment.
    for (const QTableWidgetSelectionRange &range : m_table->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            selected.append(r);
    removeTableRows(selected);
}

void SSDBatchExperimentPropertyTableContainer::slotRemoveAllRows()
{
    if (m_table->columnCount() <= 1)
        return;
    if (!confirmRemoval())
        return;
    QList<int> all;
    for (int r = 0; r < m_table->rowCount(); ++r)
        all.append(r);
    removeTableRows(all);
}

void SSDBatchExperimentPropertyTableContainer::slotItemSelectionChanged()
{
    // The hint itself can be selected, so the column count is tested too; otherwise the Remove
    // button would come alive with nothing to remove.
    m_removeButton->setEnabled(!m_table->selectedRanges().isEmpty() && m_table->columnCount() > 1);
}

void SSDBatchExperimentPropertyTableContainer::slotBatchVariableValueChanged(int index, const QString &text)
{
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    if (!scenario)
        return;
    QList<SBatchExperimentRow *> &rows = scenario->batchExperiments();
    // A position outside the list or an empty slot is ignored. Positions stay right because a
    // removal redraws the table and numbers the cells again.
    if (index >= 0 && index < rows.size() && rows.at(index))
        rows.at(index)->values = text;
}

void SSDBatchExperimentPropertyTableContainer::slotHelpButtonClicked()
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->slotShowAdvancedHelp(QStringLiteral("Batch Experiment"));
}

void SSDBatchExperimentPropertyTableContainer::keyPressEvent(QKeyEvent *event)
{
    // Key presses that a focused child widget does not use arrive here; Delete then acts like the
    // Remove button, confirmation included.
    if (event->key() == Qt::Key_Delete) {
        slotRemoveSelectedRows();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- the runner ------------------------------------------------------------

bool SSDBatchExperimentPropertyTableContainer::enumerate(const QStringList &valueLists, QList<Experiment> &out,
                                                         qint64 *count, QStringList *emptyRowMessages,
                                                         const QStringList &keywords)
{
    // Each true result ends with one empty experiment that closes the list, so callers take the
    // size less one as the number of runs. On false the list stays empty.
    out.clear();
    // The size first, in 64 bits, so that a refused series costs nothing.
    QList<QStringList> parts;
    parts.reserve(valueLists.size());
    // The product starts at 1. With no rows it is 0, and the result is just the closing entry.
    qint64 total = valueLists.isEmpty() ? 0 : 1;
    qsizetype emptyRow = -1;
    for (qsizetype i = 0; i < valueLists.size(); ++i) {
        // The first blank list stops the walk, so the rows after it are neither split nor counted.
        if (valueLists.at(i).trimmed().isEmpty()) {
            emptyRow = i;
            break;
        }
        // Empty parts are kept as values: "1,,2" gives the three values "1", "" and "2". Only a
        // list that is blank as a whole counts as having no value.
        QStringList split = valueLists.at(i).split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (QString &part : split)
            part = part.trimmed();
        // Capping after each factor keeps the product small enough for 64 bits however many rows
        // follow. A refused series therefore reports MaxExperiments + 1 rather than its true size.
        total *= split.size();
        if (total > MaxExperiments)
            total = MaxExperiments + 1;
        parts.append(split);
    }
    if (count)
        *count = emptyRow >= 0 ? 0 : total;
    // Tested before the blank row is handled, so rows above a blank one that already exceed the
    // limit are refused as well, with a count of 0.
    if (total > MaxExperiments)
        return false;
    // For the lists "1,2" and "" the total is 2 at this point, so the same message is added twice
    // and no experiment is filled. The result is still true, since this is not the size refusal.
    if (emptyRow >= 0) {
        // Every combination of the rows above reaches the empty row once.
        if (emptyRowMessages)
            for (qint64 i = 0; i < total; ++i)
                emptyRowMessages->append(
                    QStringLiteral("Batch Experiment cannot be executed. No value specified for %1.\n")
                        .arg(keywords.value(emptyRow)));
        out.append(Experiment());
        return true;
    }
    // One place more than the combinations, for the closing entry.
    out.reserve(total + 1);
    // An odometer over the rows, the last one turning fastest.
    QList<qsizetype> digit(parts.size(), 0);
    for (qint64 n = 0; n < total; ++n) {
        Experiment experiment;
        experiment.reserve(parts.size());
        // The component is left null here because only texts are known; buildExperiments fills it
        // in. A missing keyword gives an empty one, as value() tolerates an index out of range.
        for (qsizetype r = 0; r < parts.size(); ++r)
            experiment.append(SBatchExperimentEntry{nullptr, keywords.value(r), parts.at(r).at(digit.at(r))});
        out.append(std::move(experiment));
        // Each pass moves the last digit on and carries to the left when it runs over. The lists
        // "1,2" and "a,b,c" give 1a, 1b, 1c, 2a, 2b, 2c; after 2c both digits fall back to 0 and
        // the outer count ends the loop.
        for (qsizetype r = parts.size() - 1; r >= 0; --r) {
            if (++digit[r] < parts.at(r).size())
                break;
            digit[r] = 0;
        }
    }
    out.append(Experiment());
    return true;
}

bool SSDBatchExperimentPropertyTableContainer::buildExperiments()
{
    m_experiments.clear();
    m_filledCount = 0;
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    if (!scenario) {
        // Just the closing entry, which counts as zero runs.
        m_experiments.append(Experiment());
        return true;
    }
    QStringList lists;
    QStringList keywords;
    // Rows without a variable are left out, so entry r of an experiment belongs to used[r] and not
    // to the row at position r of the scenario's list.
    QList<SBatchExperimentRow *> used;
    for (SBatchExperimentRow *row : std::as_const(scenario->batchExperiments())) {
        if (!row || !row->variable)
            continue;
        used.append(row);
        lists.append(row->values);
        keywords.append(row->variable->key());
    }
    qint64 count = 0;
    QStringList messages;
    if (!enumerate(lists, m_experiments, &count, &messages, keywords)) {
        // The refused list is replaced by a closing entry alone, so that size less one is still a
        // valid count of 0.
        m_experiments = {Experiment()};
        SMessageBox::warning(batchPaneBoxParent(), kBatchPaneTitle,
                             QStringLiteral("Batch Experiment cannot be executed: its values make more than %1 "
                                            "experiments.")
                                 .arg(MaxExperiments),
                             QMessageBox::Ok);
        return false;
    }
    // Entries were made in the order of the used rows, so the same index fits both. The closing
    // experiment has no entries and is passed over.
    for (Experiment &experiment : m_experiments)
        for (qsizetype r = 0; r < experiment.size(); ++r)
            experiment[r].component = used.at(r)->component;
    // Rows without values do not make this method fail: the messages go to the error log and the
    // series is left with zero runs.
    if (!messages.isEmpty()) {
        if (SVisualizerApp *app = SVisualizerApp::existingInstance(); app && app->gui())
            for (const QString &message : std::as_const(messages))
                app->gui()->writeToErrorLog(message, true);
    }
    // Six combinations make seven list entries, the last one empty, so the count is 6.
    m_filledCount = int(m_experiments.size() - 1);
    return true;
}

void SSDBatchExperimentPropertyTableContainer::slotRunBatchExperiment()
{
    SBatchRunModeSelectorDialog dialog(batchPaneBoxParent());
    if (SModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    // Locked as soon as the mode is chosen. Each path that does not lead to a running series has
    // to unlock it again; once the series runs, endSeries does so.
    m_table->setEnabled(false);
    if (dialog.isInteractive())
        slotRunInteractivelyClicked();
    else
        slotRunNonInteractivelyClicked();
}

void SSDBatchExperimentPropertyTableContainer::slotRunInteractivelyClicked()
{
    startSeries(QStringLiteral(" -interactive "));
}

void SSDBatchExperimentPropertyTableContainer::slotRunNonInteractivelyClicked()
{
    // The blanks around the word are part of the value: runExperiment compares the whole string to
    // recognise this mode and hands it on to beginBatchRun unchanged.
    startSeries(QStringLiteral(" -noninteractive "));
}

void SSDBatchExperimentPropertyTableContainer::startSeries(const QString &mode)
{
    if (!buildExperiments()) {
        m_table->setEnabled(true);
        return;
    }
    m_runMode = mode;
    // Counts from 0 and is the index into m_experiments; the folder and experiment names use this
    // number plus one.
    m_nextExperiment = 0;
    prepareBatchRun();
}

void SSDBatchExperimentPropertyTableContainer::prepareBatchRun()
{
    S3DVisualizerScenario *scenario = batchPaneCurrentScenario();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!scenario || !app) {
        m_table->setEnabled(true);
        return;
    }
    if (scenario->isModified()) {
        const QMessageBox::StandardButton answer = SMessageBox::warning(
            batchPaneBoxParent(), kBatchPaneTitle,
            QStringLiteral("File [%1] is not saved.\nSaving is recommended before you continue.").arg(scenario->fileName()),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        if (answer != QMessageBox::Save || !app->slotSaveScenarioFile()) {
            // A series that does not start leaves the pane as it was.
            m_table->setEnabled(true);
            return;
        }
    }
    // Only files directly in BatchRun are removed. Experiment folders of earlier series stay, and
    // each one is emptied when its number comes up again, so a shorter series leaves the
    // higher-numbered folders untouched.
    const QString error = batchPanePrepareFolder(batchPaneBatchFolder(scenario->fileName()));
    if (!error.isEmpty()) {
        m_table->setEnabled(true);
        SMessageBox::warning(batchPaneBoxParent(), kBatchPaneTitle, error, QMessageBox::Ok);
        return;
    }
    // Kept apart from the current scenario, because opening each copy makes that copy the current
    // one.
    m_templateScenario = app->currentScenario();
    // Set before the call is queued, because slotExecuteNextBatchExperiment runs an experiment
    // only while this flag is set. Clearing it stops the series at the next step.
    app->setBatchExperimentRunning(true);
    // Queued: the first experiment opens its copy, whose load runs pending
    // events, which is not to happen while the Run button's slot is on the
    // stack.
    QMetaObject::invokeMethod(this, &SSDBatchExperimentPropertyTableContainer::slotExecuteNextBatchExperiment,
                              Qt::QueuedConnection);
}

void SSDBatchExperimentPropertyTableContainer::endSeries(const QString &warning)
{
    // The order matters: the links to the run go first, then the flags are cleared and the table
    // is unlocked. The warning comes last because its box handles events, which should already
    // find the series ended.
    for (const QMetaObject::Connection &c : std::as_const(m_seriesConnections))
        disconnect(c);
    m_seriesConnections.clear();
    if (m_runningCopy && m_runningCopy->guiStates())
        m_runningCopy->guiStates()->setBatchRunning(false);
    m_runningCopy = nullptr;
    if (m_templateScenario && m_templateScenario->guiStates())
        m_templateScenario->guiStates()->setBatchRunning(false);
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->setBatchExperimentRunning(false);
    m_table->setEnabled(true);
    if (!warning.isEmpty())
        SMessageBox::warning(batchPaneBoxParent(), kBatchPaneTitle, warning, QMessageBox::Ok);
}

void SSDBatchExperimentPropertyTableContainer::onLaunchFailed(const QString &reason)
{
    // A queued call that was already posted is still delivered after its connection is cut, so a
    // failure arriving after endSeries is dropped here instead of warning twice.
    if (!batchPaneSeriesRunning())
        return;
    endSeries(QStringLiteral("Batch experiment mode is terminated: Experiment-%1 could not be started (%2).")
                  .arg(m_nextExperiment)
                  .arg(reason));
}

void SSDBatchExperimentPropertyTableContainer::slotExecuteNextBatchExperiment()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    // The run that just ended links nothing any more.
    for (const QMetaObject::Connection &c : std::as_const(m_seriesConnections))
        disconnect(c);
    m_seriesConnections.clear();
    if (m_runningCopy && m_runningCopy->guiStates())
        m_runningCopy->guiStates()->setBatchRunning(false);
    // The closing entry is not run: with six filled experiments the list has seven entries,
    // indexes 0 to 5 are run and index 6 leads to endSeries. The argument is the one-based number,
    // the index plus one.
    if (m_nextExperiment < m_experiments.size() - 1 && app->isBatchExperimentRunning()) {
        runExperiment(m_nextExperiment + 1);
        return;
    }
    endSeries();
}

bool SSDBatchExperimentPropertyTableContainer::runExperiment(int n)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // Read anew for each experiment, because the template may have been closed between two runs.
    S3DVisualizerScenario *templ = m_templateScenario;
    if (!templ) {
        endSeries(QStringLiteral("Batch experiment mode is terminated: the template scenario was closed."));
        return false;
    }
    // Set again for each experiment; endSeries clears it on the template.
    templ->guiStates()->setBatchRunning(true);
    const QString templatePath = templ->fileName();
    const QString batchFolder = batchPaneBatchFolder(templatePath);
    const QString experimentName = QStringLiteral("Experiment-%1").arg(n);
    const QString experimentFolder = batchFolder + QLatin1Char('/') + experimentName;
    QString error = batchPanePrepareFolder(experimentFolder);
    if (!error.isEmpty()) {
        endSeries(error);
        return false;
    }
    // For n = 3 this gives BatchRun/Experiment-3/Experiment-3.config.
    const QString copyPath = QFileInfo(experimentFolder).absoluteFilePath() + QLatin1Char('/') + experimentName
                             + QLatin1String(".config");

    // The template's values before this experiment, put back once the copy
    // is written: the user's own scenario never keeps an experiment's.
    const bool wasModified = templ->isModified();
    QList<SBatchPaneSavedValue> saved;
    const Experiment &experiment = m_experiments.at(m_nextExperiment);
    SConfigGlobal *global = templ->configGlobal();
    const QString experimentKey = QStringLiteral("EXPERIMENT-NAME");
    auto remember = [&saved](SAbstractComponent *component, const QString &keyword) {
        SBatchPaneSavedValue value;
        value.component = component;
        value.keyword = keyword;
        value.present = component->getVariable(keyword, 0, value.value);
        saved.append(value);
    };
    // All the old values are read before the first new one is written. Two entries for the same
    // keyword on one component therefore both remember the template's own value.
    for (const SBatchExperimentEntry &entry : experiment)
        if (entry.component)
            remember(entry.component.data(), entry.keyword);
    if (global)
        remember(global, experimentKey);

    // The values are written into the template itself, because the copy is made by saving the
    // template under another path.
    for (const SBatchExperimentEntry &entry : experiment)
        if (entry.component)
            entry.component->addVariable(entry.keyword, entry.value, 0);
    if (global)
        global->setVariable(new SModVariableEntry(experimentKey, experimentName, 0));
    const bool written = SFileIOHandler::instance()->saveScenario(copyPath, copyPath, templ, false);
    // Restored before the result of the save is looked at, so a failed save leaves the template's
    // values in place too.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
        if (!it->component)
            continue;
        if (it->present)
            it->component->addVariable(it->keyword, it->value, 0);
        else
            it->component->removeVariable(it->keyword, 0);
    }
    templ->setModified(wasModified);
    if (!written) {
        endSeries(QStringLiteral("Batch experiment mode is terminated: %1 could not be saved to %2.")
                      .arg(experimentName, QDir::toNativeSeparators(copyPath)));
        return false;
    }

    // Done for the first experiment only, not again for the later ones of the series.
    if (m_nextExperiment == 0)
        if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
            manager->slotOpen3DVisualizer();
    app->openRecentScenario(copyPath);
    S3DVisualizerScenario *copy = app->currentScenario();
    // The opening call's result is not used, so success is checked by its effect: the current
    // scenario must be another one than the template, must come from the path just written and
    // must have an event processor.
    if (!copy || copy == templ || QFileInfo(copy->fileName()).absoluteFilePath() != QFileInfo(copyPath).absoluteFilePath()
        || !copy->eventProcessor()) {
        endSeries(QStringLiteral("Batch experiment mode is terminated: %1 could not be opened.").arg(experimentName));
        return false;
    }
    // Remembered so that the next step, or endSeries, can clear the batch flag on this copy.
    m_runningCopy = copy;
    // Queued: the next experiment opens a tab and starts a process, which
    // is not to happen inside the ending process's own notification.
    SGlobalEventHandler *handler = copy->eventProcessor()->globalEventHandler();
    // This connection closes the loop: the end of one simulation starts the next experiment. Both
    // connections are recorded so that they are cut before the next copy is opened.
    m_seriesConnections.append(connect(handler, &SGlobalEventHandler::signalSimulationComplete, this,
                                       &SSDBatchExperimentPropertyTableContainer::slotExecuteNextBatchExperiment,
                                       Qt::QueuedConnection));
    m_seriesConnections.append(connect(handler, &SGlobalEventHandler::signalSimulationFailedToStart, this,
                                       &SSDBatchExperimentPropertyTableContainer::onLaunchFailed,
                                       Qt::QueuedConnection));
    // Given the template's path and not the copy's, which lies in its own experiment folder. The
    // call is repeated below, after the server step.
    SVisualizerApp::changeToFileDirectory(templatePath);
    if (m_runMode == QLatin1String(" -noninteractive "))
        copy->guiStates()->setInteractionMode(1);
    // Taken straight from the template's GUI state, so the copy runs with the same emulation
    // state.
    copy->guiStates()->setEmulationState(templ->guiStates()->emulationState());
    app->slotLiveTraceExecuted();
    // The link's own state says whether the server listens.
    SSocketHandler *server = SSocketHandler::existingInstance();
    // A missing socket handler counts as not listening, and the test below then ends the series.
    app->setServerStarted(server && server->isListening());
    if (!app->isServerStarted()) {
        endSeries(QStringLiteral(
            "Batch experiment mode is terminated because user did not select another port to run simulator"));
        return false;
    }
    SVisualizerApp::changeToFileDirectory(templatePath);
    // Moved on before the run begins, so that a completion signal finds the next index and a
    // launch failure names the right number.
    ++m_nextExperiment;
    // Neither running nor exited means that nothing was launched. A simulator that has already
    // finished passes this test, and its queued completion signal carries the series on.
    if (!copy->eventProcessor()->hasSimulatorRunning() && !copy->eventProcessor()->simulatorsAllExited()) {
        endSeries(QStringLiteral("Batch experiment mode is terminated: %1 could not be started (no simulator "
                                 "command is configured).")
                      .arg(experimentName));
        return false;
    }
    copy->beginBatchRun(m_runMode);
    return true;
}

// The pane belongs to the window; the scenario side only knows its rows.
void S3DVisualizerScenario::rebuildBatchTable()
{
    // If the application, its GUI or the pane does not exist, nothing happens, so scenario code
    // can call this without checking for a window.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDBatchExperimentPropertyTableContainer *pane = gui ? gui->batchExperimentWidget() : nullptr)
        pane->slotReCreateTable();
}
