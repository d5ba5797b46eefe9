/*
 * Carries pairs of emulated interface address and operational host address between the
 * configuration text, a two-column table and a live emulation run. The scenario holds two sets of
 * pairs: a working one, which the dialog shows and a run is compared with, and a committed one,
 * from which the dialog starts again outside run modes 3 and 4. Reading fills both sets; applying
 * checks the whole table, sends the differences, rebuilds the working set and commits it unless a
 * run is on; writing commits the working set and prints it. Differences are taken between the
 * table and the working set, so they must be sent before that set is rebuilt.
 */
#include "Wizards/SKelioVirtualNodeMappingWidget.h"

#include "ConfigFileParser/NodeInput.h"
#include "Framework/BUFMainWindow.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SKelioEmulationData.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "ui_SKelioVirtualNodeMappingWidget.h"

#include <QAbstractSocket>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QItemDelegate>
#include <QSet>
#include <QTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

SKelioVirtualNodeMappingWidget::SKelioVirtualNodeMappingWidget(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::VirtualNode)
{
    m_ui->setupUi(this);
    m_table = m_ui->mappingTableWidget;
    setWindowTitle(QStringLiteral("Connections between Kelio nodes and Operational Hosts"));
    m_ui->addMappingButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("addButton.png"))));
    m_ui->removeMappingButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("removeButton.png"))));
    // Starts without entries; loadDialog hands over the list of the current scenario each time it
    // fills the table.
    m_interfaceDelegate = std::make_unique<ComboBoxDelegate>(QStringList(), this);
    // A row may show a stored address no entry offers; an editor opened on
    // it and left without a choice must not wipe it.
    m_interfaceDelegate->setKeepsUnlistedText(true);
    m_hostDelegate = new QItemDelegate(this);
    m_table->setItemDelegateForColumn(0, m_interfaceDelegate.get());
    m_table->setItemDelegateForColumn(1, m_hostDelegate);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // These triggers include a mere change of the current cell, so the setCurrentCell call in
    // slotAddButtonClicked can open the interface editor on the new row.
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SKelioVirtualNodeMappingWidget::slotOkClicked);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SKelioVirtualNodeMappingWidget::slotApplyClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SKelioVirtualNodeMappingWidget::slotCancelClicked);
    connect(m_ui->addMappingButton, &QToolButton::clicked, this, &SKelioVirtualNodeMappingWidget::slotAddButtonClicked);
    connect(m_ui->removeMappingButton, &QToolButton::clicked, this, &SKelioVirtualNodeMappingWidget::slotRemoveButtonClicked);
    // The model reports cells written by code as well as edits by the user, which is why
    // loadDialog has to suspend the slot while it fills the table.
    connect(m_table->model(), &QAbstractItemModel::dataChanged, this, &SKelioVirtualNodeMappingWidget::slotDataChanged);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &SKelioVirtualNodeMappingWidget::slotEnableDisableRemoveButton);
}

SKelioVirtualNodeMappingWidget::~SKelioVirtualNodeMappingWidget()
{
    // The table outlives this body (a child widget); it must not keep the
    // delegate that goes with the members.
    m_table->setItemDelegateForColumn(0, nullptr);
    // Frees just the structure of pointers; the widgets themselves are children of the dialog and
    // go with its base class.
    delete m_ui;
}

bool SKelioVirtualNodeMappingWidget::isCellValid(int, int) const
{
    return true;
}

namespace {

// No qualifier, or one made of node ids and "thru" ranges ("1", "2 thru 5",
// "{1, 3}"): the line sets the devices' own choice.
bool namesNodes(const QString &qualifier)
{
    if (qualifier.trimmed().isEmpty())
        return true;
    static const QRegularExpression separators(QStringLiteral("[\\s,{}]+"));
    const QStringList words = qualifier.split(separators, Qt::SkipEmptyParts);
    bool number = false;
    for (const QString &word : words) {
        if (word.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0)
            continue;
        bool ok = false;
        word.toUInt(&ok);
        if (!ok)
            return false;
        number = true;
    }
    // A qualifier of nothing but "thru" or separators holds no node id and so does not count as
    // naming nodes.
    return number;
}

} // namespace

void SKelioVirtualNodeMappingWidget::readConfig(S3DVisualizerScenario *scenario, const NodeInput *store,
                                                bool laterLinesFirst)
{
    // The rows show the former mappings, so they go first, even when there is no scenario to read
    // into.
    m_table->setRowCount(0);
    if (!scenario)
        return;
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    // Cleared before the store is looked at: a null store leaves both the working and the
    // committed set empty.
    working->clear();
    if (store && store->parameterNames) {
        for (int n = 0; n < store->lineCount; ++n) {
            const int i = laterLinesFirst ? store->lineCount - 1 - n : n;
            const char *name = store->parameterNames[i];
            if (!name || qstrcmp(name, "KELIO-EXTERNAL-NODE") != 0)
                continue;
            // A null text becomes an empty string, and an empty qualifier is then skipped as
            // naming all nodes.
            const QString qualifier = QString::fromUtf8(store->qualifierTexts ? store->qualifierTexts[i] : nullptr).trimmed();
            // The devices' own "Kelio External Node" choice shares the keyword
            // but names nodes (or all of them), not an emulated address: it is
            // no mapping.
            if (namesNodes(qualifier))
                continue;
            const QString value = QString::fromUtf8(store->valueTexts ? store->valueTexts[i] : nullptr).trimmed();
            const QHostAddress emulated(qualifier.trimmed());
            const QHostAddress host(value.trimmed());
            // Both addresses of one family, or both no address at all.
            if (emulated.protocol() != host.protocol()) {
                // Text that does not parse has the unknown protocol, so an IPv4 qualifier with a
                // missing or misspelt host ends here: the line is logged and dropped, and reading
                // goes on.
                SFileInputHandler::writeToErrorLog(
                    QStringLiteral("Incorrect value for parameter %1").arg(QString::fromLatin1(name)));
                continue;
            }
            // Looks for the exact text: two spellings of one IPv6 address, say in upper and lower
            // case, are two mappings.
            const int earlier = working->indexOf(qualifier);
            if (earlier >= 0) {
                // One host per emulated address: the later line wins.
                SFileInputHandler::writeToErrorLog(
                    QStringLiteral("Repeated %1 for %2: the host %3 replaces %4")
                        .arg(QString::fromLatin1(name), qualifier, value, working->hostAddressAt(earlier)));
                // Comes after the log entry, which quotes the old host. The mapping keeps the
                // position of its first line.
                working->setHostAddressAt(earlier, value);
                continue;
            }
            working->addMapping(qualifier, value);
        }
    }
    *scenario->committedVirtualNodeData() = *working;
}

// Creates the dialog at the first request and hands out the same one afterwards. Its table
// therefore outlives a closing, and loadDialog must rebuild every row and entry.
SKelioVirtualNodeMappingWidget *S3DGui::virtualNodeMappingWidget()
{
    if (!m_virtualNodeMappingWidget)
        m_virtualNodeMappingWidget = new SKelioVirtualNodeMappingWidget(BUFMainWindow::existingInstance());
    return m_virtualNodeMappingWidget.data();
}

// ---- writing (scenario writer) ----

void SKelioVirtualNodeMappingWidget::writeConfig(S3DVisualizerScenario *scenario, QTextStream &out)
{
    if (!scenario)
        return;
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    // Pairs applied during a run are held in the working set alone. Committing them here keeps the
    // next loadDialog outside a run from falling back to the older pairs.
    if (working)
        *scenario->committedVirtualNodeData() = *working;
    // The section header is written even when no mapping follows.
    out << "\n\n# ***** Virtual Node Data *****\n\n";
    if (!working)
        return;
    for (int i = 0; i < working->count(); ++i) {
        // A mapping without an emulated address would make a line without
        // qualifier.
        if (working->emulatedAddressAt(i).trimmed().isEmpty())
            continue;
        out << working->configLineAt(i) << '\n';
    }
}

// ---- the dialog ----

const QString &SKelioVirtualNodeMappingWidget::selectInterfaceText()
{
    // This text doubles as the mark of an unfinished row: the checks, the storing and the sending
    // all compare a cell with it, so cells and comparisons must share this one string.
    static const QString text = QStringLiteral("Select Interface");
    return text;
}

QString SKelioVirtualNodeMappingWidget::interfaceAddressOf(const QString &entry)
{
    const QStringList parts = entry.split(QStringLiteral("-->"));
    return (parts.size() == 2 ? parts.at(1) : entry).trimmed();
}

QString SKelioVirtualNodeMappingWidget::cellText(int row, int column) const
{
    // A cell that was never written has no item and reads as empty text.
    const QTableWidgetItem *item = m_table->item(row, column);
    return item ? item->text() : QString();
}

// Either way of writing makes the model report a change, so outside loadDialog a call can run the
// checks of slotDataChanged.
void SKelioVirtualNodeMappingWidget::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = m_table->item(row, column))
        item->setText(text);
    else
        m_table->setItem(row, column, new QTableWidgetItem(text));
}

void SKelioVirtualNodeMappingWidget::warn(const QString &text)
{
    SMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    SMessageBox::run(box);
}

bool SKelioVirtualNodeMappingWidget::loadDialog(S3DVisualizerScenario *scenario)
{
    // Set before the refusals below, so a null scenario also detaches the dialog from the former
    // one.
    m_scenario = scenario;
    if (!scenario)
        return false;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (gui && gui->advancedEmulationWidget()->isLegacyIpneEnabled()) {
        gui->showWarning(QStringLiteral("This feature is not available if Legacy IPNE is enabled. Current settings of "
                                        "Legacy IPNE can be reviewed from Advanced Emulation Configuration \\> Advanced "
                                        "Editor."));
        return false;
    }
    // Without this, each filled cell would go through the duplicate and address checks against a
    // half-filled table and would enable Apply.
    m_dataChangedSuspended = true;
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    // No event processor counts as mode 0, that is, as no live run.
    const int runMode = scenario->eventProcessor() ? scenario->eventProcessor()->runMode() : 0;
    // In modes 3 and 4 the working set holds what was applied to the run and is not yet committed;
    // copying the committed set over it would lose those pairs.
    if (runMode != 3 && runMode != 4)
        *working = *scenario->committedVirtualNodeData();

    // The interface entries, and every address an interface of the scenario
    // has: one pass over the interfaces, then look-ups by address.
    m_entries = QStringList{selectInterfaceText()};
    QList<QPair<QString, QString>> entryAddresses; // entry, address
    QSet<QString> known;
    for (SAbstractComponent *component : scenario->componentsOfType(SComponentKind::Interface)) {
        auto *interface = qobject_cast<SInterface *>(component);
        if (!interface)
            continue;
        const QString text = interface->addressText();
        // Lower case makes the later test blind to the case of IPv6 digits. The text is noted
        // before the node and "N/A" tests, so a mapping to an interface that gets no entry is
        // still kept.
        known.insert(text.toLower());
        const bool dual = interface->networkProtocolText() == QLatin1String("DUAL-IP");
        if (dual) {
            // A dual interface has both addresses in one text, parted by a comma; a mapping names
            // just one of them, so each half must be known by itself.
            for (const QString &half : text.split(QLatin1Char(',')))
                known.insert(half.trimmed().toLower());
        }
        if (!interface->node() || text == QLatin1String("N/A"))
            continue;
        // A dual interface of node 3 thus offers two entries, each beginning with "3 --> ".
        const QStringList addresses = dual ? text.split(QLatin1Char(',')) : QStringList{text};
        for (const QString &address : addresses) {
            const QString entry = QStringLiteral("%1 --> %2").arg(interface->node()->id()).arg(address.trimmed());
            m_entries.append(entry);
            entryAddresses.append({entry, address.trimmed()});
        }
    }
    // Mappings whose interface is gone.
    SKelioVirtualNodeData kept;
    // Drops stale mappings from the working set alone; the committed set follows at the next
    // commit, by applying or by writing the configuration.
    for (int i = 0; i < working->count(); ++i) {
        if (known.contains(working->emulatedAddressAt(i).trimmed().toLower()))
            kept.addMapping(working->emulatedAddressAt(i), working->hostAddressAt(i));
    }
    *working = kept;

    m_table->clearContents();
    m_table->setRowCount(0);
    m_table->setRowCount(working->count());
    QHash<QString, int> rowOf;
    rowOf.reserve(working->count());
    for (int i = 0; i < working->count(); ++i)
        rowOf.insert(working->emulatedAddressAt(i), i);
    QList<bool> filled(working->count(), false);
    for (const auto &entry : std::as_const(entryAddresses)) {
        // This look-up is exact, unlike the test against the known addresses. A stored address
        // that differs from its entry in case is not found here and is shown bare by the loop
        // below.
        const auto it = rowOf.constFind(entry.second);
        // When two interfaces have the same address, the first entry takes the row and later ones
        // leave it alone.
        if (it == rowOf.constEnd() || filled.at(*it))
            continue;
        filled[*it] = true;
        setCellText(*it, 0, entry.first);
        setCellText(*it, 1, working->hostAddressAt(*it));
    }
    // A mapping whose address no entry shows keeps its stored address, so
    // every row has both cells and Apply keeps it unless it is changed.
    for (int i = 0; i < working->count(); ++i) {
        if (!filled.at(i)) {
            setCellText(i, 0, working->emulatedAddressAt(i));
            setCellText(i, 1, working->hostAddressAt(i));
        }
    }
    m_interfaceDelegate->setItems(m_entries);
    // The column width derives from the table's width, which is settled once the dialog is laid
    // out, so the resizing waits for the event loop.
    QTimer::singleShot(0, this, &SKelioVirtualNodeMappingWidget::slotResizeColumns);
    // Lifted after the last cell is written; from here on each change is checked.
    m_dataChangedSuspended = false;
    // The table now shows the working set, so there is nothing to apply yet.
    m_ui->applyButton->setEnabled(false);
    m_ui->removeMappingButton->setEnabled(m_table->rowCount() > 0);
    return true;
}

void SKelioVirtualNodeMappingWidget::openDialog(S3DVisualizerScenario *scenario)
{
    if (loadDialog(scenario))
        exec();
}

void SKelioVirtualNodeMappingWidget::slotResizeColumns()
{
    // The host column, being the stretched last section, takes the other half.
    m_table->setColumnWidth(0, m_table->width() / 2);
    m_table->horizontalHeader()->setStretchLastSection(true);
}

void SKelioVirtualNodeMappingWidget::slotAddButtonClicked()
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Writing the two cells runs slotDataChanged, which accepts the placeholder and the empty host
    // and enables Apply. Several unfinished rows may stand side by side until applyMappings asks
    // for their interface.
    setCellText(row, 0, selectInterfaceText());
    setCellText(row, 1, QString());
    m_table->setCurrentCell(row, 0);
}

void SKelioVirtualNodeMappingWidget::slotRemoveButtonClicked()
{
    // Removing rows shifts the remaining ranges, so they are fetched anew after each one.
    while (!m_table->selectedRanges().isEmpty()) {
        const QTableWidgetSelectionRange range = m_table->selectedRanges().constFirst();
        // Goes from the bottom up so that the numbers still to come stay right: for rows 2 to 4 it
        // removes 4, 3, 2, whereas going down would remove 2 and then the row that had been 4.
        for (int row = range.bottomRow(); row >= range.topRow(); --row)
            m_table->removeRow(row);
    }
    // Removing rows is not reported as a data change, so slotDataChanged does not enable Apply for
    // it.
    m_ui->applyButton->setEnabled(true);
    if (m_table->rowCount() == 0)
        m_ui->removeMappingButton->setEnabled(false);
}

void SKelioVirtualNodeMappingWidget::slotEnableDisableRemoveButton()
{
    m_ui->removeMappingButton->setEnabled(!m_table->selectedItems().isEmpty());
}

// A check that rejects a cell writes it again and so enters this slot a second time. That ends
// there, because the placeholder and an empty host are both accepted.
void SKelioVirtualNodeMappingWidget::slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_dataChangedSuspended)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
            if (column == 0)
                checkInterfaceCell(row, cellText(row, 0));
            else if (column == 1)
                checkHostAddressCell(row, cellText(row, 1));
        }
    }
    m_ui->applyButton->setEnabled(true);
}

void SKelioVirtualNodeMappingWidget::checkInterfaceCell(int row, const QString &text)
{
    if (!m_scenario)
        return;
    const QString address = interfaceAddressOf(text);
    for (int other = 0; other < m_table->rowCount(); ++other) {
        const QString otherText = cellText(other, 0);
        if (other == row || otherText == selectInterfaceText())
            continue;
        if (interfaceAddressOf(otherText) == address) {
            warn(QStringLiteral("You cannot specify same interface again"));
            setCellText(row, 0, selectInterfaceText());
            return;
        }
    }
}

void SKelioVirtualNodeMappingWidget::checkHostAddressCell(int row, const QString &text)
{
    // An empty host is let through while editing, since new rows and rejected cells have one;
    // applyMappings refuses it.
    if (text.isEmpty())
        return;
    const QString interfaceText = cellText(row, 0);
    const QString emulated = interfaceAddressOf(interfaceText);
    const QHostAddress host(text.trimmed());
    QString message;
    // The family is told by a dot or a colon in the emulated address. The placeholder has neither,
    // so a host typed before an interface is chosen falls through to the third branch.
    if (emulated.contains(QLatin1Char('.')) && host.protocol() != QAbstractSocket::IPv4Protocol) {
        message = QStringLiteral("Please specify valid IPv4 physical address for row %1").arg(row + 1);
    } else if (emulated.contains(QLatin1Char(':')) && host.protocol() != QAbstractSocket::IPv6Protocol) {
        message = QStringLiteral("Please specify valid IPv6 physical address for row %1").arg(row + 1);
    } else if (interfaceText == selectInterfaceText()) {
        message = QStringLiteral("Please select virtual interface for row %1").arg(row + 1);
    } else {
        // Compares the exact texts and skips the row itself.
        for (int other = 0; other < m_table->rowCount(); ++other) {
            if (other != row && !cellText(other, 1).isEmpty() && cellText(other, 1) == text) {
                message = QStringLiteral("You cannot specify same physical address again.");
                break;
            }
        }
    }
    if (message.isEmpty())
        return;
    warn(message);
    setCellText(row, 1, QString());
}

namespace {

// Text that can stand as one word of a command: no blank, no control.
bool kelioVirtualNodeOneWord(const QString &text)
{
    // Needed because commandText joins its words with single blanks: a blank inside an address
    // would shift the words after it. Empty text passes, so callers test for that separately.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

bool SKelioVirtualNodeMappingWidget::applyMappings()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    // True lets OK close a dialog whose scenario is gone.
    if (!scenario)
        return true;
    // Leaving the current cell makes an open editor hand its text to the table, so the last edit
    // is read below as well.
    m_table->setCurrentCell(-1, -1);
    // All rows are checked before any is sent or stored: a mistake in the third row also holds
    // back the first two.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString interfaceText = cellText(row, 0);
        const QString host = cellText(row, 1);
        const QString emulated = interfaceAddressOf(interfaceText);
        QString message;
        // The tests go from missing to mismatched, so the user is told of the first cause. As in
        // readConfig, two words that are both no address share the unknown protocol and pass.
        if (interfaceText == selectInterfaceText() || emulated.isEmpty() || !kelioVirtualNodeOneWord(emulated))
            message = QStringLiteral("Please select virtual interface for row %1");
        else if (host.isEmpty() || !kelioVirtualNodeOneWord(host))
            message = QStringLiteral("Please specify valid physical address for row %1");
        else if (QHostAddress(emulated).protocol() != QHostAddress(host.trimmed()).protocol())
            message = QStringLiteral("Format of Virtual address and Physical address are different for row %1");
        if (!message.isEmpty()) {
            // The row number is filled in here, counted from 1 as the user sees it.
            SMessageBox::warning(this, QStringLiteral("Warning"), message.arg(row + 1));
            m_table->selectRow(row);
            return false;
        }
    }
    // Must come before the working set is cleared: sendMappings finds removed and changed pairs by
    // comparing the table with it.
    sendMappings(scenario, false);
    SKelioVirtualNodeData *working = scenario->virtualNodeData();
    working->clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (cellText(row, 0) != selectInterfaceText())
            working->addMapping(interfaceAddressOf(cellText(row, 0)), cellText(row, 1));
    }
    const int runMode = scenario->eventProcessor() ? scenario->eventProcessor()->runMode() : 0;
    // During these run modes the pairs stay in the working set; writeConfig commits them when the
    // scenario is written.
    if (runMode != 3 && runMode != 4 && runMode != 5)
        *scenario->committedVirtualNodeData() = *working;
    scenario->setModified(true);
    return true;
}

void SKelioVirtualNodeMappingWidget::sendMappings(S3DVisualizerScenario *scenario, bool start)
{
    // The tests below give the caller no sign that nothing was sent; applyMappings stores the
    // table either way.
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    // A run that has just started stands reset (step state 2): its start
    // still gets every mapping.
    if (!processor || (processor->stepState() == 2 && !start) || (processor->runMode() != 3 && processor->runMode() != 4))
        return;
    SEventReceiver *receiver = processor->eventReceiver();
    const SKelioVirtualNodeData *working = scenario->virtualNodeData();
    if (start) {
        // At the start the table is not consulted: the working set alone decides, and each pair
        // goes out as an addition.
        for (int i = 0; i < working->count(); ++i)
            receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, working->commandTextAt(i, 1));
        return;
    }
    // The table's pairs by address, and the working set's hosts by address:
    // each row and each mapping is looked at once.
    QHash<QString, QString> tableHosts;
    tableHosts.reserve(m_table->rowCount());
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (cellText(row, 0) != selectInterfaceText())
            tableHosts.insert(interfaceAddressOf(cellText(row, 0)), cellText(row, 1));
    }
    QHash<QString, QString> workingHosts;
    workingHosts.reserve(working->count());
    for (int i = 0; i < working->count(); ++i) {
        const auto it = tableHosts.constFind(working->emulatedAddressAt(i));
        // A changed host counts as a removal with the old host, followed by an addition in the
        // last loop. With A-h1 and B-h2 stored and A-h3 and C-h4 in the table, the run gets 0 A
        // h1, 0 B h2, then 1 A h3, 1 C h4.
        if (it == tableHosts.constEnd() || *it != working->hostAddressAt(i))
            receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, working->commandTextAt(i, 0));
        workingHosts.insert(working->emulatedAddressAt(i), working->hostAddressAt(i));
    }
    // Additions follow when all removals are out, so a host that moves to another emulated address
    // is released before it is given again. Pairs that are the same on both sides cause no
    // command.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (cellText(row, 0) == selectInterfaceText())
            continue;
        const QString emulated = interfaceAddressOf(cellText(row, 0));
        const QString host = cellText(row, 1);
        const auto it = workingHosts.constFind(emulated);
        if (it == workingHosts.constEnd() || it->compare(host, Qt::CaseSensitive) != 0)
            receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, working->commandText(1, emulated, host));
    }
}

void SKelioVirtualNodeMappingWidget::slotOkClicked()
{
    // A refused table leaves the dialog open with the offending row selected.
    if (applyMappings())
        accept();
}

void SKelioVirtualNodeMappingWidget::slotApplyClicked()
{
    // Table and working set now agree; the next edit or removal enables the button again.
    if (applyMappings())
        m_ui->applyButton->setEnabled(false);
}

void SKelioVirtualNodeMappingWidget::slotCancelClicked()
{
    // Edits not applied stay behind in the table and are replaced by the next loadDialog; what
    // Apply has already stored or sent is not taken back.
    reject();
}
