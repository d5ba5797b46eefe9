// The Multicast Group Editor as the user meets it: groups, member rows,
// cell checks, the table checks and the way its working copy is loaded from
// and applied to its scenario.

#include "Wizards/SMulticast.h"
#include "ui_MulticastEditor.h"

#include "ConfigFileParser/TextUtilities.h"
#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SRangeEditorDialog.h"
#include "Wizards/STimeUnits.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Written into a membership's interfaceAddress as plain text and compared by exact match.
// multicastRowFacts tests the combo box against its own copy of this literal, so a new wording has
// to be changed in both places or such rows stop matching the other interfaces of their node.
const QString kMulticastAllInterfaces = QStringLiteral("All Interfaces");
// Doubles as a stored filterMode value: version 2 rows hold it permanently, and
// validateMemberships refuses a version 3 row that still has it.
const QString kMulticastNoFilter = QStringLiteral("Select Filter Mode");
// Name of the dynamic property that tells a cell widget which table row it sits in. Handlers read
// it to find the membership to change, so it has to be rewritten by renumberRows whenever rows are
// removed.
const char *const kMulticastRowProperty = "Row";

QString multicastIcon(const char *name)
{
    return SMulticast::homeFolder() + QStringLiteral("/gui/icons/ScenarioDesigner/icons/") + QLatin1String(name);
}

// Number before the first blank and the unit after it; a bare number is in
// seconds.
void multicastSplitTime(const QString &text, double &value, QString &unit)
{
    // Only the first blank splits the text. "5 seconds" gives 5 and "seconds", a plain "12" gives
    // 12 and "seconds", and "abc" gives 0 and "seconds".
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    bool ok = false;
    value = QLocale::c().toDouble(blank < 0 ? text : text.left(blank), &ok);
    // The parser can accept words such as "inf" and "nan" as numbers; these are turned into 0
    // along with unreadable text, so a membership never stores a value that breaks later
    // comparisons.
    if (!ok || !std::isfinite(value))
        value = 0.0;
    unit = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    if (unit.isEmpty())
        unit = QStringLiteral("seconds");
}

// Exact comparison of the stored fields, value and unit apart. The same duration written in
// another unit therefore counts as a different membership, which is what the change test in
// slotOnApplyClicked needs.
bool multicastSameMembership(const SMulticastMembership &a, const SMulticastMembership &b)
{
    return a.joinTime == b.joinTime && a.leaveTime == b.leaveTime && a.nodeId == b.nodeId
        && a.interfaceAddress == b.interfaceAddress && a.joinUnit == b.joinUnit && a.leaveUnit == b.leaveUnit
        && a.igmpVersion == b.igmpVersion && a.filterMode == b.filterMode && a.sources == b.sources;
}

// A scenario without a table equals an empty table, so applying an empty editor does not count as
// a change. Within a group the order of the memberships matters: the same rows in another order
// are reported as different.
bool multicastSameTable(const SMulticastGroupTable *a, const SMulticastGroupTable &b)
{
    if (!a)
        return b.isEmpty();
    if (a->keys() != b.keys())
        return false;
    for (const QString &key : b.keys()) {
        const QList<SMulticastMembership> x = a->value(key);
        const QList<SMulticastMembership> y = b.value(key);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!multicastSameMembership(x.at(i), y.at(i)))
                return false;
    }
    return true;
}

// What the table checks read of one row, made once per check: texts turned
// into small integers, so every pair compares integers only.
struct SMulticastRowFacts
{
    bool hasInterface = false;
    bool hasSources = false;
    int node = 0;       // case-folded node id
    int interface = 0;  // interface text; -1 for "All Interfaces"
    int version = 0;    // 2, 3, or 0 for any other text
    // Join and leave texts share one numbering in multicastRowFacts, while the node, interface,
    // filter and source numbers each have their own. Numbers from different numberings mean
    // nothing to each other.
    int joinText = 0;   // trimmed, case-folded
    int leaveText = 0;
    int filter = 0;
    int sources = 0;
    // Converted times sit beside the text numbers because either may match alone: "5 seconds"
    // written with one blank and with two has different text numbers but the same nanoseconds.
    qint64 joinNs = 0;
    qint64 leaveNs = 0;
};

} // namespace

// ---- the source cell ----

SMulticastSourceRangeEditor::SMulticastSourceRangeEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_lineEdit = new QLineEdit(this);
    m_button = new QPushButton(QStringLiteral("..."), this);
    m_button->setFixedWidth(24);
    m_button->setToolTip(QStringLiteral("Open source editor"));
    // setupForm switches off auto-default for the buttons that exist when it runs. This button is
    // made later, once per member row, so it has to do the same for itself or Return in the dialog
    // could press it.
    m_button->setAutoDefault(false);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &SMulticastSourceRangeEditor::openSourceEditor);
}

void SMulticastSourceRangeEditor::openSourceEditor()
{
    // Opened without a nested loop: the answer arrives with finished().
    auto *dialog = new SRangeEditorDialog(this);
    // The dialog frees itself once it closes. It is also a child of this cell widget, so removing
    // the row while it is open takes the dialog along.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Source List"));
    if (!m_lineEdit->text().isEmpty())
        dialog->normalizeRangeList(m_lineEdit->text());
    // The cell is written only on acceptance; a cancelled dialog leaves it alone. Setting the text
    // emits textChanged, and through it slotSourceRangeChanged stores the new list in the
    // membership. Using this as the context drops the connection if the cell goes first.
    connect(dialog, &QDialog::accepted, this, [this, dialog]() {
        m_lineEdit->setText(dialog->validatedList(QString()));
    });
    dialog->open();
}

// ---- construction ----

SMulticast::SMulticast(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::MulticastEditor>())
{
    // The widgets exist only after setupUi, so both the m_fileLineEdit shortcut and setupForm have
    // to follow it.
    m_ui->setupUi(this);
    m_fileLineEdit = m_ui->MulticastFile_lineEdit;
    setupForm();
}

SMulticast::~SMulticast()
{
    {
        // With the model blocked, dropping the rows reaches neither the view nor slotDataChanged,
        // which would otherwise work on groups that are about to be cleared in a half-closed
        // dialog.
        const QSignalBlocker blocker(m_ui->memberTableWidget->model());
        m_ui->memberTableWidget->setRowCount(0);
    }
    m_groups.clear();
    m_savedGroups.clear();
}

// Read from the environment at each call. With KELIO_HOME unset the result is empty, and the paths
// built from it start at the file system root.
QString SMulticast::homeFolder()
{
    return QString::fromLocal8Bit(qgetenv("KELIO_HOME"));
}

void SMulticast::setupForm()
{
    setWindowIcon(QIcon(homeFolder() + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    m_ui->ipVersionComboBox->addItems({QStringLiteral("IPv4"), QStringLiteral("IPv6")});
    m_ui->addGroupButton->setIcon(QIcon(multicastIcon("addButton.png")));
    m_ui->addRowButton->setIcon(QIcon(multicastIcon("addButton.png")));
    m_ui->deleteGroupButton->setIcon(QIcon(multicastIcon("removeButton.png")));
    m_ui->deleteRowButton->setIcon(QIcon(multicastIcon("removeButton.png")));
    // Return and Enter press no button: the keypad Enter guard decides.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }

    QTableWidget *table = m_ui->memberTableWidget;
    table->setColumnCount(7);
    table->setRowCount(0);
    // The labels have to stay in the order of the column constants. refreshErrorLabel also reads
    // them back to name the column of an error.
    table->setHorizontalHeaderLabels({QStringLiteral("Node ID"), QStringLiteral("Interface\nAddress"),
                                      QStringLiteral("IGMP\nVersion"), QStringLiteral("Join Time"),
                                      QStringLiteral("Leave Time"), QStringLiteral("Filter Mode"),
                                      QStringLiteral("Sources")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // cellEntered is emitted without a pressed button only while the mouse is tracked. Without
    // this line the error label would not follow the pointer from cell to cell.
    table->setMouseTracking(true);
    table->setColumnWidth(NodeColumn, 60);
    table->setColumnWidth(VersionColumn, 60);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Starts without entries, because the node ids on offer depend on the address family of the
    // shown group. setFamilyWidgets supplies them.
    m_nodeDelegate = new ComboBoxDelegate(QStringList(), this, this);
    m_filterDelegate = new ComboBoxDelegate(
        {kMulticastNoFilter, QStringLiteral("INCLUDE"), QStringLiteral("EXCLUDE")}, this, this);
    m_timeDelegate = new TimeWidgetDelegate(this, this, this, table->model());
    table->setItemDelegateForColumn(NodeColumn, m_nodeDelegate);
    table->setItemDelegateForColumn(JoinColumn, m_timeDelegate);
    table->setItemDelegateForColumn(LeaveColumn, m_timeDelegate);
    table->setItemDelegateForColumn(FilterColumn, m_filterDelegate);
    // Cells without a delegate of their own still show their errors.
    table->setItemDelegate(new ErrorMarkingDelegate(this, this));

    connect(m_ui->addGroupButton, &QPushButton::clicked, this, &SMulticast::slotOnGroupAdd);
    connect(m_ui->deleteGroupButton, &QPushButton::clicked, this, &SMulticast::slotOnGroupDelete);
    connect(m_ui->addRowButton, &QPushButton::clicked, this, &SMulticast::slotOnTableAdd);
    connect(m_ui->deleteRowButton, &QPushButton::clicked, this, &SMulticast::slotOnTableDelete);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SMulticast::slotOnOkClicked);
    connect(m_ui->applyButton, &QPushButton::clicked, this, [this]() { slotOnApplyClicked(); });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SMulticast::slotCancelButtonClicked);
    connect(m_ui->clearAllButton, &QPushButton::clicked, this, &SMulticast::slotOnClearAll);
    connect(m_ui->groupListWidget, &QListWidget::itemChanged, this, &SMulticast::slotOnListItemChanged);
    connect(m_ui->groupListWidget, &QListWidget::itemClicked, this, &SMulticast::slotOnListItemSelected);
    connect(m_ui->multicastAddressLineEdit, &QLineEdit::editingFinished, this, &SMulticast::slotMultiCastAddLineEdit);
    connect(m_ui->openFileDialogButton, &QPushButton::clicked, this, &SMulticast::slotOpenFileDialogButton);
    // dataChanged also reports new items and changed flags, not just typed text. That is why the
    // code that fills or restyles cells raises m_filling, which slotDataChanged tests first.
    connect(table->model(), &QAbstractItemModel::dataChanged, this, &SMulticast::slotDataChanged);
    connect(table, &QTableWidget::cellEntered, this, &SMulticast::slotCellEntered);
    connect(table, &QTableWidget::cellClicked, this, &SMulticast::slotCellClicked);
    connect(this, &QDialog::rejected, this, &SMulticast::slotRejected);

    SetErrorMessage(QString());
    m_ui->applyButton->setEnabled(false);
    m_ui->multicastAddressLineEdit->setEnabled(false);
    m_ui->clearAllButton->setEnabled(false);
    m_ui->configureFrame->setEnabled(false);
    m_ui->deleteGroupButton->setEnabled(false);
    m_ui->MulticastFile_lineEdit->setEnabled(false);
    m_addAllowed = true;
    // The dialog filters its own events, which is the case that eventFilter tests with watched ==
    // this.
    installEventFilter(this);
}

bool SMulticast::eventFilter(QObject *watched, QEvent *event)
{
    // A keypad Enter that reaches the dialog is swallowed and clears m_addAllowed, and
    // slotOnGroupAdd does nothing while that flag is false. The next other event the dialog
    // receives sets it again, so the block lasts just as long as nothing else happens.
    if (watched == this) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Enter && (key->modifiers() & Qt::KeypadModifier)) {
                m_addAllowed = false;
                return true;
            }
        }
        m_addAllowed = true;
    }
    return QDialog::eventFilter(watched, event);
}

bool SMulticast::isCellValid(int row, int column) const
{
    if (!currentGroupValid())
        return false;
    // Errors are keyed by group index, row and column. The group index is the current row of the
    // group list, so this answers for the selected group.
    return !hasError(m_ui->groupListWidget->currentRow(), row, column);
}

bool SMulticast::currentGroupValid() const
{
    // Rows of the group list and entries of m_groups run in parallel: row i shows group i. Code
    // that adds or removes one has to do the same to the other, and this bounds check covers the
    // moments in between as well as a list with no selection, where the row is -1.
    const int current = m_ui->groupListWidget->currentRow();
    return current >= 0 && current < m_groups.size();
}

void SMulticast::warn(const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // In batch mode the text goes to the error log and the call returns at once, since a message
    // box would hold up a run that nobody is watching. Without an application instance the box is
    // used.
    if (app && app->gui()->isBatchMode()) {
        app->gui()->writeToErrorLog(text, false);
        return;
    }
    SMessageBox::warning(this, QStringLiteral("Kelio"), text);
}

// ---- housekeeping ----

void SMulticast::clearTable()
{
    // The view must hear of the removal; the editor's handlers must not.
    const bool filling = m_filling;
    // The earlier value is kept and put back instead of writing false, so a caller that is itself
    // filling the table keeps its guard after this call.
    m_filling = true;
    m_ui->memberTableWidget->clearContents();
    m_ui->memberTableWidget->setRowCount(0);
    m_filling = filling;
}

// Empties the working copy only. The list widget has to be cleared by the caller, otherwise its
// rows no longer match m_groups.
void SMulticast::clearGroups()
{
    m_groups.clear();
    m_shownGroup = -1;
}

void SMulticast::fillGroupList()
{
    // Creating an item and changing its flags would emit itemChanged and run slotOnListItemChanged
    // on addresses that are just being copied in.
    const QSignalBlocker blocker(m_ui->groupListWidget);
    m_ui->groupListWidget->clear();
    for (const SMulticastGroup &group : std::as_const(m_groups)) {
        auto *item = new QListWidgetItem(group.address, m_ui->groupListWidget);
        // Addresses are changed through the line edit, whose handler checks them before it touches
        // the item.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
}

void SMulticast::removeGroupAt(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_groups.removeAt(index);
    // Keeps m_shownGroup on the same group after the entries behind the removed one move up. With
    // group 3 shown, removing group 1 makes it 2; removing group 3 itself leaves no group shown.
    if (m_shownGroup == index)
        m_shownGroup = -1;
    else if (m_shownGroup > index)
        --m_shownGroup;
}

// The address kind is worked out here because the table holds just addresses and memberships.
// tableOfGroups is the way back and drops the kind again.
QList<SMulticastGroup> SMulticast::groupsOfTable(const SMulticastGroupTable &table)
{
    QList<SMulticastGroup> list;
    for (const QString &address : table.keys()) {
        SMulticastGroup group;
        group.address = address;
        group.addressKind = groupAddressKind(address);
        group.memberships = table.value(address);
        list.append(group);
    }
    return list;
}

SMulticastGroupTable SMulticast::tableOfGroups(const QList<SMulticastGroup> &list) const
{
    // Of two groups with one address the later wins.
    SMulticastGroupTable table;
    for (const SMulticastGroup &group : list)
        table.insert(group.address, group.memberships);
    return table;
}

// Takes the state that slotRejected puts back. It runs when the editor opens and after each
// successful apply, so Cancel returns to the last applied state and not to the one at opening.
void SMulticast::loadSavedGroups()
{
    m_savedGroups.clear();
    if (S3DVisualizerScenario *scenario = targetScenario())
        if (const SMulticastGroupTable *table = scenario->multicastGroupTable())
            m_savedGroups = groupsOfTable(*table);
}

void SMulticast::simulationTime(double &value, QString &unit)
{
    // The defaults are set before anything can fail, so each early return below leaves a usable 30
    // seconds. A missing scenario or variable is accepted silently; an unreadable value is
    // reported.
    value = 30.0;
    unit = QStringLiteral("seconds");
    S3DVisualizerScenario *scenario = targetScenario();
    QString text;
    if (!scenario || !scenario->configGlobal()
        || !scenario->configGlobal()->getVariable(QStringLiteral("SIMULATION-TIME"), 0, text))
        return;
    const QString trimmed = text.trimmed();
    qsizetype cut = 0;
    // Only digits and points belong to the number. "10 M" splits into 10 and "M", while "-5S" has
    // an empty number and "1e3" leaves "e3" as its unit, so both of these are reported and
    // replaced by 30 seconds.
    while (cut < trimmed.size() && (trimmed.at(cut).isDigit() || trimmed.at(cut) == QLatin1Char('.')))
        ++cut;
    bool ok = false;
    const double number = QLocale::c().toDouble(trimmed.left(cut), &ok);
    QString rest = trimmed.mid(cut);
    rest.remove(QLatin1Char(' '));
    // The simulator reads only the seven upper-case codes; anything else
    // would run for a time the user did not mean.
    if (!ok || !std::isfinite(number) || (!rest.isEmpty() && !timeUnitCodes().contains(rest))) {
        warn(QStringLiteral("Warning: SIMULATION-TIME \"%1\" is not a number with one of the units NS, US, MS, S, "
                            "M, H or D; the multicast editor uses 30 seconds instead.")
                 .arg(text));
        return;
    }
    value = number;
    unit = rest.isEmpty() ? QStringLiteral("seconds") : timeSuffixToUnit(rest);
}

// ---- loading and applying ----

void SMulticast::loadScenarioMemberships()
{
    // Appends to m_groups without clearing it, and judges memberships by the node id lists.
    // Callers therefore empty the groups first and need loadScenarioNodes to have run at some
    // point before.
    S3DVisualizerScenario *scenario = targetScenario();
    const SMulticastGroupTable *table = scenario ? scenario->multicastGroupTable() : nullptr;
    if (!table)
        return;
    // The catalogue's maps by node, looked up once per membership.
    bool simulationTimeRead = false;
    double simValue = 30.0;
    QString simUnit = QStringLiteral("seconds");
    const QSet<QString> ipv4(m_ipv4NodeIds.cbegin(), m_ipv4NodeIds.cend());
    const QSet<QString> ipv6(m_ipv6NodeIds.cbegin(), m_ipv6NodeIds.cend());
    for (const QString &address : table->keys()) {
        SMulticastGroup group;
        group.address = address;
        group.addressKind = groupAddressKind(address);
        for (const SMulticastMembership &original : table->value(address)) {
            // Corrections go into a copy. The scenario keeps its own table until
            // slotOnApplyClicked writes the working copy back.
            SMulticastMembership copy = original;
            bool suits = false;
            // Kind 1 is IPv4 and kind 2 is IPv6. A group of another kind has no node list to
            // match, so its memberships all fail the test and are removed with a warning.
            if (group.addressKind == 1 || group.addressKind == 2) {
                const QSet<QString> &ids = group.addressKind == 1 ? ipv4 : ipv6;
                QStringList addresses;
                if (ids.contains(copy.nodeId)) {
                    // A mere sign of the family is passed here, where the other callers pass the
                    // whole group address.
                    nodeInterfaceAddresses(copy.nodeId, group.addressKind == 2 ? QStringLiteral("ff")
                                                                               : QStringLiteral("."),
                                           addresses);
                    // "All Interfaces" suits any node of the right family. A named interface has
                    // to be among the addresses the node has now.
                    suits = copy.interfaceAddress == kMulticastAllInterfaces
                        || addresses.contains(copy.interfaceAddress);
                }
            }
            if (!suits) {
                // Said, not silently dropped: the user set these up.
                warn(QStringLiteral("Warning: the multicast membership of node %1, interface %2, in group %3 no "
                                    "longer suits its group and is removed.")
                         .arg(copy.nodeId, copy.interfaceAddress, address));
                continue;
            }
            const QString version = interfaceIgmpVersion(copy.nodeId, copy.interfaceAddress);
            // The version the scenario reports now wins over the stored one, and the fields tied
            // to the old version are reset with it. A membership stored as version 2 with a leave
            // time of 50 seconds becomes a version 3 one with leave time 0, and its filter mode
            // still has to be chosen. If the versions agree, the times, filter and sources stay as
            // they were.
            if (version.compare(copy.igmpVersion, Qt::CaseInsensitive) != 0) {
                warn(copy.interfaceAddress == kMulticastAllInterfaces
                         ? QStringLiteral("IGMP Version for node [%1] will be changed in the multicast Editor.")
                               .arg(copy.nodeId)
                         : QStringLiteral("IGMP Version for interface address [%1] will be changed in the multicast "
                                          "Editor.")
                               .arg(copy.interfaceAddress));
                if (version == QLatin1String("3")) {
                    copy.leaveTime = 0.0;
                    copy.leaveUnit = QStringLiteral("seconds");
                } else if (version.isEmpty() || version == QLatin1String("2")) {
                    // The simulation time is read at most once per load, and only if a membership
                    // needs it. An unreadable value thus produces one warning and not one per
                    // membership.
                    if (!simulationTimeRead) {
                        simulationTime(simValue, simUnit);
                        simulationTimeRead = true;
                    }
                    copy.leaveTime = simValue;
                    copy.leaveUnit = simUnit;
                    copy.filterMode = kMulticastNoFilter;
                    copy.sources.clear();
                } else {
                    copy.leaveTime = 30.0;
                    copy.leaveUnit = QStringLiteral("seconds");
                }
                copy.igmpVersion = version;
            }
            group.memberships.append(copy);
        }
        // The group is kept even when none of its memberships survived, so its address does not
        // vanish from the list.
        m_groups.append(group);
    }
}

bool SMulticast::slotOnApplyClicked()
{
    // The checks read the rows on screen, so they cover the shown group. Other groups passed
    // through them when the user left them in showGroup.
    if (!tableChecksPass())
        return false;
    QTableWidget *table = m_ui->memberTableWidget;
    if (table->currentRow() >= 0)
        table->selectRow(table->currentRow());
    // Built from m_groups and not from the cells. That works because the change handlers write
    // each edit into the shown membership at once.
    const SMulticastGroupTable built = tableOfGroups(m_groups);
    S3DVisualizerScenario *scenario = targetScenario();
    if (scenario) {
        // Only a real change marks the scenario: a save refreshes and
        // applies every time and must not leave it modified.
        const bool changed = !multicastSameTable(scenario->multicastGroupTable(), built);
        // Has to come after the comparison above, which needs the table the scenario held until
        // now. The table is set even when nothing differs.
        scenario->setMulticastGroupTable(built);
        if (changed)
            scenario->setModified(true);
    }
    // A disabled Apply button means that nothing is pending, and slotOnOkClicked relies on that to
    // close without applying. The saved groups are then reloaded so that a later Cancel keeps what
    // was just applied.
    m_ui->applyButton->setEnabled(false);
    loadSavedGroups();
    return true;
}

void SMulticast::refreshAndApply()
{
    // Runs the load and apply steps without showing the dialog. The member table stays empty here,
    // and the three table checks pass on an empty table, so the apply is not held up by a refusal.
    clearGroups();
    clearTable();
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        m_ui->groupListWidget->clear();
    }
    loadScenarioNodes();
    loadScenarioMemberships();
    fillGroupList();
    slotOnApplyClicked();
}

void SMulticast::showEditor()
{
    resize(940, 405);
    clearGroups();
    clearTable();
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        m_ui->groupListWidget->clear();
    }
    // The nodes come first because loadScenarioMemberships tests each membership against them. The
    // saved groups are read straight from the scenario, so Cancel brings back the memberships as
    // they were before the load corrected or removed some.
    loadScenarioNodes();
    loadSavedGroups();
    loadScenarioMemberships();
    fillGroupList();
    clearErrors();
    const bool any = !m_groups.isEmpty();
    m_ui->deleteGroupButton->setEnabled(any);
    m_ui->memberTableWidget->setEnabled(any);
    m_ui->addRowButton->setEnabled(any);
    m_ui->deleteRowButton->setEnabled(any);
    m_ui->multicastAddressLineEdit->setEnabled(any);
    m_ui->clearAllButton->setEnabled(any);
    m_ui->configureFrame->setEnabled(any);
    if (any) {
        // Moving the current row shows nothing by itself, as the list is connected by clicks and
        // item changes alone. showGroup has to be called as well.
        m_ui->groupListWidget->setCurrentRow(0);
        showGroup(0);
    } else {
        SetErrorMessage(QString());
    }
    m_ui->groupFrame->setEnabled(true);
    m_ui->okButton->setEnabled(true);
    // Placed after showGroup, because a failed validation there switches the Apply button on.
    m_ui->applyButton->setEnabled(false);
    clearErrors();
    // Modal without a nested event loop in the menu's slot.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

// ---- groups ----

void SMulticast::setFamilyWidgets(int kind)
{
    // Every kind other than 2 is treated as IPv4. The mask positions are optional, so a field may
    // be left short and is completed in slotMultiCastAddLineEdit. A new mask reworks the text in
    // the line edit, so the address has to be set after this call, as showGroup does.
    m_ui->ipVersionComboBox->setCurrentIndex(kind == 2 ? 1 : 0);
    m_ui->multicastAddressLineEdit->setInputMask(kind == 2 ? QStringLiteral(">hhhh:hhhh:hhhh:hhhh:hhhh:hhhh:hhhh:hhhh;")
                                                           : QStringLiteral("000.000.000.000;"));
    m_nodeDelegate->setItems(kind == 2 ? m_ipv6NodeIds : m_ipv4NodeIds);
}

void SMulticast::slotOnGroupAdd()
{
    // The shown rows have to pass before the table is emptied for the new group; otherwise an
    // entry with an error would leave the screen unnoticed.
    if (!m_addAllowed || !tableChecksPass())
        return;
    clearTable();
    if (m_ui->groupListWidget->count() == 0) {
        m_ui->memberTableWidget->setEnabled(true);
        m_ui->addRowButton->setEnabled(true);
        m_ui->deleteGroupButton->setEnabled(true);
    }
    const bool ipv6 = m_ui->ipVersionComboBox->currentText() == QLatin1String("IPv6");
    QString address;
    QStringList listed;
    for (int i = 0; i < m_ui->groupListWidget->count(); ++i)
        listed.append(m_ui->groupListWidget->item(i)->text());
    // The proposal is made against the addresses now in the list, which include groups that have
    // not been applied yet.
    setGroupAddresses(listed);
    const bool found = ipv6 ? nextIpv6GroupAddress(address) : nextIpv4GroupAddress(address);
    // Nothing left to propose: no group with an empty or taken address.
    if (!found)
        return;
    SMulticastGroup group;
    group.address = address;
    group.addressKind = ipv6 ? 2 : 1;
    m_groups.append(group);
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        auto *item = new QListWidgetItem(address, m_ui->groupListWidget);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    // The table is empty at this point and belongs to no group. With -1, showGroup does not
    // compare the family of the new group with that of the group left behind.
    m_shownGroup = -1;
    m_ui->applyButton->setEnabled(true);
    m_ui->multicastAddressLineEdit->setEnabled(true);
    m_ui->clearAllButton->setEnabled(true);
    m_ui->configureFrame->setEnabled(true);
    m_ui->deleteGroupButton->setEnabled(true);
    m_ui->groupListWidget->setCurrentRow(m_ui->groupListWidget->count() - 1);
    showGroup(m_ui->groupListWidget->count() - 1);
}

void SMulticast::restoreShownGroup()
{
    // A click moves the selection before the checks run. When they refuse, this takes the
    // selection back to the group whose rows are still in the table, so that the message, the
    // selection and the rows belong together. The signals are blocked while it does so.
    const QSignalBlocker blocker(m_ui->groupListWidget);
    if (m_shownGroup >= 0 && m_shownGroup < m_ui->groupListWidget->count())
        m_ui->groupListWidget->setCurrentRow(m_shownGroup);
}

void SMulticast::slotOnListItemSelected(QListWidgetItem *)
{
    showGroup(m_ui->groupListWidget->currentRow());
}

void SMulticast::showGroup(int g)
{
    if (g < 0 || g >= m_groups.size())
        return;
    // Leaving a group requires its rows to pass the checks, and those rows are still in the table
    // here. If the family changes, the checks run before the address mask and the node list are
    // switched, so a refusal leaves both as they were. Otherwise they run after the address is
    // set. Either way they run once before the table is emptied.
    const bool kindChanges = m_shownGroup >= 0 && m_shownGroup < m_groups.size()
        && m_groups.at(m_shownGroup).addressKind != m_groups.at(g).addressKind;
    if (kindChanges && !tableChecksPass())
        return;
    setFamilyWidgets(m_groups.at(g).addressKind);
    m_ui->multicastAddressLineEdit->setText(m_ui->groupListWidget->item(g)->text());
    if (!kindChanges && !tableChecksPass())
        return;
    clearTable();
    // Set before the rows are filled, because fillMemberRow takes the group address, and with it
    // the interfaces on offer, from the shown group.
    m_shownGroup = g;
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        m_ui->groupListWidget->setCurrentRow(g);
    }
    const QList<SMulticastMembership> memberships = m_groups.at(g).memberships;
    QTableWidget *table = m_ui->memberTableWidget;
    {
        // Rows filled together: one layout pass, not one per row.
        table->setUpdatesEnabled(false);
        table->setRowCount(int(memberships.size()));
        for (int row = 0; row < memberships.size(); ++row)
            fillMemberRow(row, memberships.at(row));
        table->setUpdatesEnabled(true);
    }
    m_ui->deleteRowButton->setEnabled(!memberships.isEmpty());
    // The checks run again on the rows just filled, so faults in loaded data are reported as soon
    // as the group is opened and not first at Apply.
    if (!tableChecksPass() && table->currentRow() >= 0)
        table->selectRow(table->currentRow());
}

void SMulticast::slotMultiCastAddLineEdit()
{
    // A box's focus change finishes the edit again: not handled twice.
    if (m_addressBoxOpen)
        return;
    const int current = m_ui->groupListWidget->currentRow();
    if (current < 0 || current >= m_groups.size())
        return;
    // Blanks are removed and the address is completed before it is validated, so that two
    // spellings of one address are compared in the same form.
    QString text = m_ui->multicastAddressLineEdit->text().remove(QLatin1Char(' '));
    const bool ipv6 = m_ui->ipVersionComboBox->currentText() == QLatin1String("IPv6");
    if (ipv6)
        expandIPv6Address(text);
    else
        padIpv4Address(text);
    const QString previous = m_groups.at(current).address;
    // Raised around the whole decision, because refuse may open a box that takes the focus from
    // the line edit and makes it emit editingFinished again. Both ways out have to lower it, or
    // later edits would be ignored.
    m_addressBoxOpen = true;
    if (isValidMulticastAddress(text)) {
        bool repeated = false;
        for (int i = 0; i < m_ui->groupListWidget->count(); ++i) {
            // The group's own entry is skipped, so confirming an unchanged address is not taken
            // for a repeat.
            if (i == current)
                continue;
            QString other = m_ui->groupListWidget->item(i)->text().remove(QLatin1Char(' '));
            repeated = repeated || other.compare(text, Qt::CaseInsensitive) == 0;
        }
        if (repeated) {
            refuse(QStringLiteral("Multicast Address should not be repeated"));
            m_ui->multicastAddressLineEdit->setText(previous);
            m_addressBoxOpen = false;
            return;
        }
        // The list is deliberately not blocked here: the change runs slotOnListItemChanged, which
        // writes the address and its kind into m_groups. The line edit is then filled from
        // m_groups two lines below and so shows what was really stored.
        m_ui->groupListWidget->item(current)->setText(text);
        m_ui->applyButton->setEnabled(true);
        m_ui->multicastAddressLineEdit->setText(m_groups.at(current).address);
    } else {
        refuse(!text.contains(QLatin1Char(':')) && !ipv6
                   ? QStringLiteral("Multicast IPv4 Address should be in the range of 224.0.0.0 - 239.255.255.255")
                   : QStringLiteral("Multicast IPv6 address should have the prefix FF and should not be a reserved "
                                    "address"));
        m_ui->multicastAddressLineEdit->setText(previous);
    }
    m_addressBoxOpen = false;
    // Finishing the edit blocks slotOnGroupAdd until eventFilter sees another event of the dialog,
    // so the key that ends the edit does not also add a group.
    m_addAllowed = false;
}

void SMulticast::slotOnListItemChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    const int index = m_ui->groupListWidget->row(item);
    if (index < 0 || index >= m_groups.size())
        return;
    const QString previous = m_groups.at(index).address;
    QString text = item->text().remove(QLatin1Char(' '));
    // Restores the item and the line edit to the address still held in m_groups. Without the
    // blocker, setting the item's text would run this same handler again.
    auto putBack = [&]() {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        item->setText(previous);
        m_ui->multicastAddressLineEdit->setText(previous);
    };
    if (isValidMulticastAddress(text)) {
        bool repeated = false;
        for (int i = 0; i < m_ui->groupListWidget->count(); ++i)
            if (i != index
                && m_ui->groupListWidget->item(i)->text().remove(QLatin1Char(' ')).compare(text, Qt::CaseInsensitive)
                    == 0)
                repeated = true;
        if (repeated) {
            refuse(QStringLiteral("Multicast Address should not be repeated"));
            putBack();
        } else {
            // Address and kind change together, since the kind selects the node list, the input
            // mask and the suitable interfaces.
            m_groups[index].address = text;
            m_groups[index].addressKind = groupAddressKind(text);
        }
        m_ui->multicastAddressLineEdit->setEnabled(true);
        return;
    }
    refuse(text.contains(QLatin1Char(':'))
               ? QStringLiteral("Multicast IPv6 address should have the prefix FF and should not be a reserved address")
               : QStringLiteral("Multicast IPv4 address should be in the range of 224.0.0.0 - 239.255.255.255"));
    putBack();
}

void SMulticast::slotOnGroupDelete()
{
    const int current = m_ui->groupListWidget->currentRow();
    if (current < 0 || current >= m_groups.size())
        return;
    // The rows go without being checked, because errors in a group that is being deleted no longer
    // matter. With the table empty, the checks in showGroup below cannot stop the next group from
    // appearing.
    clearTable();
    removeGroupAt(current);
    m_shownGroup = -1;
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_ui->groupListWidget->takeItem(current);
    }
    if (!m_groups.isEmpty()) {
        // The group before the deleted one is shown next: deleting group 3 shows group 2. Deleting
        // group 0 shows the group that has moved up to 0.
        const int next = current > 0 ? current - 1 : 0;
        {
            const QSignalBlocker blocker(m_ui->groupListWidget);
            m_ui->groupListWidget->setCurrentRow(next);
        }
        showGroup(next);
    } else {
        m_ui->deleteGroupButton->setEnabled(false);
        m_ui->memberTableWidget->setEnabled(false);
        m_ui->addRowButton->setEnabled(false);
        m_ui->deleteRowButton->setEnabled(false);
        m_ui->multicastAddressLineEdit->clear();
        m_ui->multicastAddressLineEdit->setEnabled(false);
        m_ui->MulticastFile_lineEdit->clear();
        m_ui->MulticastFile_lineEdit->setEnabled(false);
    }
    m_ui->applyButton->setEnabled(true);
    if (m_groups.isEmpty()) {
        m_ui->clearAllButton->setEnabled(false);
        m_ui->configureFrame->setEnabled(false);
        m_ui->deleteGroupButton->setEnabled(false);
    }
}

void SMulticast::slotOnClearAll()
{
    // Empties the working copy and the widgets. The scenario keeps its table until the user
    // applies, which is why Apply is enabled here.
    clearTable();
    clearGroups();
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        m_ui->groupListWidget->clear();
    }
    m_ui->multicastAddressLineEdit->clear();
    m_ui->multicastAddressLineEdit->setEnabled(false);
    m_ui->MulticastFile_lineEdit->clear();
    m_ui->applyButton->setEnabled(true);
    m_ui->groupFrame->setEnabled(true);
    m_ui->okButton->setEnabled(true);
    m_ui->configureFrame->setEnabled(false);
    m_ui->deleteGroupButton->setEnabled(false);
    m_ui->clearAllButton->setEnabled(false);
    SetErrorMessage(QString());
    clearErrors();
    m_lastErrorRow = m_lastErrorColumn = -1;
}

// ---- member rows ----

QComboBox *SMulticast::interfaceBox(int row) const
{
    // Null when the row has no such widget. The table checks use that to tell member rows from
    // incomplete ones, so callers have to test the result.
    return qobject_cast<QComboBox *>(m_ui->memberTableWidget->cellWidget(row, InterfaceColumn));
}

SMulticastSourceRangeEditor *SMulticast::sourceEditor(int row) const
{
    return qobject_cast<SMulticastSourceRangeEditor *>(m_ui->memberTableWidget->cellWidget(row, SourceColumn));
}

QString SMulticast::cellText(int row, int column) const
{
    const QTableWidgetItem *item = m_ui->memberTableWidget->item(row, column);
    return item ? item->text() : QString();
}

void SMulticast::setCellText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = m_ui->memberTableWidget->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        m_ui->memberTableWidget->setItem(row, column, item);
        return;
    }
    // A cell set to the text it holds reports no change.
    if (item->text() != text)
        item->setText(text);
}

void SMulticast::setCellEnabled(int row, int column, bool enabled)
{
    if (QTableWidgetItem *item = m_ui->memberTableWidget->item(row, column)) {
        const Qt::ItemFlags flags = enabled ? (item->flags() | Qt::ItemIsEnabled | Qt::ItemIsEditable)
                                            : (item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsEditable));
        if (flags != item->flags()) {
            // A change of flags is reported as dataChanged too. Unguarded, it would run the
            // column's handler as if the user had typed the text that is already there.
            const bool filling = m_filling;
            m_filling = true;
            item->setFlags(flags);
            m_filling = filling;
        }
    }
}

void SMulticast::applyVersionRule(int row, const QString &version)
{
    // Version 3 opens the filter and source cells and closes the leave time; version 2 or an empty
    // version does the opposite. For other texts the cells keep their current state. Only the
    // access changes here, while onIgmpVersionChanged also resets the values.
    bool v3 = version == QLatin1String("3");
    if (!v3 && !version.isEmpty() && version != QLatin1String("2"))
        return;
    setCellEnabled(row, LeaveColumn, !v3);
    setCellEnabled(row, FilterColumn, v3);
    if (SMulticastSourceRangeEditor *sources = sourceEditor(row))
        sources->setEnabled(v3);
}

void SMulticast::fillMemberRow(int row, const SMulticastMembership &m)
{
    QTableWidget *table = m_ui->memberTableWidget;
    // The cells show values that are already in the membership. Without the guard, each new item
    // would run a change handler on a row that is half built.
    const bool filling = m_filling;
    m_filling = true;
    if (row >= table->rowCount())
        table->setRowCount(row + 1);
    table->setItem(row, NodeColumn, new QTableWidgetItem(m.nodeId));
    auto *version = new QTableWidgetItem(m.igmpVersion);
    // The version cannot be typed: it follows from the node and interface and is written by
    // interfaceChanged.
    version->setFlags(version->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsEditable));
    table->setItem(row, VersionColumn, version);
    table->setItem(row, JoinColumn, new QTableWidgetItem(TimeWidgetDelegate::cellText(m.joinTime, m.joinUnit)));
    table->setItem(row, LeaveColumn, new QTableWidgetItem(TimeWidgetDelegate::cellText(m.leaveTime, m.leaveUnit)));
    table->setItem(row, FilterColumn, new QTableWidgetItem(m.filterMode));

    auto *box = new QComboBox;
    QStringList addresses;
    const QString groupAddress = m_shownGroup >= 0 && m_shownGroup < m_groups.size()
        ? m_groups.at(m_shownGroup).address
        : QString();
    nodeInterfaceAddresses(m.nodeId, groupAddress, addresses);
    box->addItems(addresses);
    // An address the node does not have gives index -1 and an empty box, rather than silently
    // choosing another interface.
    box->setCurrentIndex(box->findText(m.interfaceAddress, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setProperty(kMulticastRowProperty, row);
    // Connected after the initial choice, which is therefore not taken for a change by the user.
    // The box is captured, so the handler does not depend on sender().
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box](int index) { interfaceChanged(box, box->itemText(index)); });
    table->setCellWidget(row, InterfaceColumn, box);

    auto *sources = new SMulticastSourceRangeEditor;
    sources->lineEdit()->setText(m.sources);
    sources->lineEdit()->setProperty(kMulticastRowProperty, row);
    connect(sources->lineEdit(), &QLineEdit::textChanged, this, &SMulticast::slotSourceRangeChanged);
    // The table takes ownership of the cell widgets and deletes them when the row goes.
    table->setCellWidget(row, SourceColumn, sources);

    // Comes last because the items and the source widget have to be in place; setCellEnabled and
    // sourceEditor pass over a missing cell.
    applyVersionRule(row, m.igmpVersion);
    m_filling = filling;
}

void SMulticast::renumberRows()
{
    // Cell widgets keep the row number they were given when made. After row 1 of three is removed,
    // the widgets of the last row still say 2 and have to be told 1, or their edits would miss
    // their membership.
    for (int row = 0; row < m_ui->memberTableWidget->rowCount(); ++row) {
        if (QComboBox *box = interfaceBox(row))
            box->setProperty(kMulticastRowProperty, row);
        if (SMulticastSourceRangeEditor *sources = sourceEditor(row))
            sources->lineEdit()->setProperty(kMulticastRowProperty, row);
    }
}

void SMulticast::selectTableRow(int row)
{
    QTableWidget *table = m_ui->memberTableWidget;
    if (row >= 0 && row < table->rowCount()) {
        table->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->selectRow(row);
    }
}

SMulticastMembership *SMulticast::shownMembership(int row)
{
    if (m_shownGroup < 0 || m_shownGroup >= m_groups.size())
        return nullptr;
    // The pointer leads into the list inside m_groups. Adding or removing memberships, or copying
    // and then changing the list, can make it stale, so callers fetch it again after a step that
    // may run other handlers.
    QList<SMulticastMembership> &list = m_groups[m_shownGroup].memberships;
    return row >= 0 && row < list.size() ? &list[row] : nullptr;
}

void SMulticast::slotOnTableAdd()
{
    if (hasErrors()) {
        refuse(QStringLiteral("Error: Please correct invalid cell entries."));
        return;
    }
    if (!currentGroupValid())
        return;
    const SMulticastGroup &group = m_groups.at(m_ui->groupListWidget->currentRow());
    const QStringList &ids = group.addressKind == 2 ? m_ipv6NodeIds : m_ipv4NodeIds;
    if (ids.isEmpty()) {
        refuse(group.addressKind == 2 ? QStringLiteral("There is no Ipv6/Dual-IP Node in the Scenario")
                                      : QStringLiteral("There is no Ipv4 Node in the Scenario"));
        return;
    }
    // The rows already present have to pass first. The new row is not checked here; that happens
    // at the next add, change of group or apply.
    if (!tableChecksPass())
        return;
    SMulticastMembership m;
    m.nodeId = ids.first();
    m.interfaceAddress = kMulticastAllInterfaces;
    m.igmpVersion = interfaceIgmpVersion(m.nodeId, kMulticastAllInterfaces);
    m.joinTime = 0.0;
    m.filterMode = kMulticastNoFilter;
    if (m.igmpVersion == QLatin1String("3")) {
        m.leaveTime = 0.0;
        m.joinUnit = m.leaveUnit = QStringLiteral("seconds");
    } else if (m.igmpVersion.isEmpty() || m.igmpVersion == QLatin1String("2")) {
        // Version 2 rows stay joined from 0 until the end of the simulation by default. The join
        // time takes over the unit of the leave time, so with 10 hours both cells are shown in
        // hours.
        simulationTime(m.leaveTime, m.leaveUnit);
        m.joinUnit = m.leaveUnit;
    } else {
        m.leaveTime = 30.0;
        m.joinUnit = m.leaveUnit = QStringLiteral("seconds");
    }
    // The new row must go to the group selected in the list. If another group is in the table, the
    // selected one is shown first, and if that is not possible nothing is added.
    if (m_shownGroup != m_ui->groupListWidget->currentRow())
        showGroup(m_ui->groupListWidget->currentRow());
    if (m_shownGroup < 0)
        return;
    // Table rows and memberships share their index, so the membership is appended at the end just
    // as the row is.
    m_groups[m_shownGroup].memberships.append(m);
    const int row = m_ui->memberTableWidget->rowCount();
    fillMemberRow(row, m);
    m_ui->applyButton->setEnabled(true);
    m_ui->multicastAddressLineEdit->setEnabled(true);
    m_ui->deleteRowButton->setEnabled(true);
    selectTableRow(row);
}

void SMulticast::slotOnTableDelete()
{
    QTableWidget *table = m_ui->memberTableWidget;
    QList<int> rows;
    for (const QTableWidgetSelectionRange &range : table->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.append(row);
    // Selected ranges may come in any order and may overlap. Sorted and without repeats, the rows
    // are removed from the last upwards: with rows 1 and 3 selected, taking 1 first would turn the
    // old row 4 into row 3 and delete the wrong member.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int set = m_ui->groupListWidget->currentRow();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const int row = *it;
        {
            const bool filling = m_filling;
            m_filling = true;
            table->removeRow(row);
            m_filling = filling;
        }
        // The row, its errors and its membership are removed in the same pass, so the three stay
        // in step for the next, lower row.
        removeRowErrors(set, row);
        if (m_shownGroup >= 0 && m_shownGroup < m_groups.size() && row < m_groups.at(m_shownGroup).memberships.size())
            m_groups[m_shownGroup].memberships.removeAt(row);
    }
    m_lastErrorRow = m_lastErrorColumn = -1;
    refreshErrorLabel(0, 0);
    if (!hasErrors()) {
        m_ui->applyButton->setEnabled(true);
        m_ui->okButton->setEnabled(true);
        m_ui->groupFrame->setEnabled(true);
        SetErrorMessage(QString());
    }
    // The current row may lie past the new end, or be -1; both are brought back into the table
    // before a row is selected.
    if (table->rowCount() > 0)
        selectTableRow(std::max(0, std::min(table->currentRow(), table->rowCount() - 1)));
    else
        m_ui->deleteRowButton->setEnabled(false);
    renumberRows();
    table->viewport()->update();
}

// ---- cell changes ----

void SMulticast::slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // The guard for the whole editor: while code fills or restyles cells, their change signals
    // stop here and leave the memberships alone.
    if (m_filling || !topLeft.isValid())
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
            const QString text = cellText(r, c);
            // Tested again for each cell, because a handler for an earlier cell can change other
            // cells and the state behind them.
            if (!currentGroupValid() || !shownMembership(r))
                continue;
            switch (c) {
            case NodeColumn: onNodeChanged(r, text); break;
            case VersionColumn: onIgmpVersionChanged(r, text); break;
            case JoinColumn: onJoinTimeChanged(r, text); break;
            case LeaveColumn: onLeaveTimeChanged(r, text); break;
            case FilterColumn: onFilterModeChanged(r, text); break;
            default: break;
            }
            refreshErrorLabel(r, c);
        }
    }
    enableForErrors();
    m_ui->memberTableWidget->viewport()->update();
}

void SMulticast::enableForErrors()
{
    // Runs after each handled change, so an edit without errors is also what enables Apply. With
    // an error anywhere, Apply, OK and the group frame stay disabled until it is corrected.
    const bool clean = !hasErrors();
    m_ui->applyButton->setEnabled(clean);
    m_ui->okButton->setEnabled(clean);
    m_ui->groupFrame->setEnabled(clean);
    m_ui->deleteRowButton->setEnabled(m_ui->memberTableWidget->rowCount() > 0);
}

void SMulticast::onNodeChanged(int row, const QString &text)
{
    SMulticastMembership *m = shownMembership(row);
    QComboBox *box = interfaceBox(row);
    if (!m || !box)
        return;
    m->nodeId = text;
    QStringList addresses;
    nodeInterfaceAddresses(text, m_groups.at(m_shownGroup).address, addresses);
    {
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(addresses);
        // Filling an empty box selects its first entry. Going back to -1 makes the selection below
        // a real change of index, so currentIndexChanged is emitted and interfaceChanged looks up
        // the version for the new node.
        box->setCurrentIndex(-1);
    }
    // Always through the interface change: the new node's version may
    // differ even where both boxes showed "All Interfaces".
    box->setCurrentIndex(box->findText(kMulticastAllInterfaces, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The selection above has run other handlers, so the membership is fetched anew. If "All
    // Interfaces" was not offered, the box is empty and an empty address is stored.
    if (SMulticastMembership *again = shownMembership(row))
        again->interfaceAddress = box->currentText();
}

void SMulticast::slotInterfaceAddrChanged(const QString &text)
{
    interfaceChanged(sender(), text);
}

void SMulticast::interfaceChanged(QObject *box, const QString &text)
{
    if (m_filling || !box)
        return;
    const int row = box->property(kMulticastRowProperty).toInt();
    SMulticastMembership *m = shownMembership(row);
    // An empty text comes from a box without a selection, and the membership then keeps its
    // interface.
    if (!m || text.isEmpty())
        return;
    m->interfaceAddress = text;
    m->igmpVersion = interfaceIgmpVersion(m->nodeId, text);
    // If the version differs from the one shown, this runs onIgmpVersionChanged, which resets the
    // leave time, and for version 2 the filter and sources. With the same version the cell is not
    // touched, and what the user entered stays.
    setCellText(row, VersionColumn, m->igmpVersion);
    m_ui->applyButton->setEnabled(true);
}

void SMulticast::slotSourceRangeChanged(const QString &text)
{
    if (m_filling || !sender())
        return;
    SMulticastMembership *m = shownMembership(sender()->property(kMulticastRowProperty).toInt());
    if (!m)
        return;
    // Memberships hold sources separated by blanks: "1,2" is stored as "1 2". The cell keeps what
    // was typed, and validateMemberships makes the same replacement for itself.
    m->sources = QString(text).replace(QLatin1Char(','), QLatin1Char(' '));
    m_ui->applyButton->setEnabled(true);
}

void SMulticast::onIgmpVersionChanged(int row, const QString &version)
{
    SMulticastMembership *m = shownMembership(row);
    if (!m)
        return;
    m->igmpVersion = version;
    double leave = 30.0;
    QString unit = QStringLiteral("seconds");
    // Version 3 rows carry no leave time: it is set to 0 and its cell closed, while the filter and
    // source cells open. The user then still has to choose a filter mode.
    if (version == QLatin1String("3")) {
        leave = 0.0;
        setCellEnabled(row, LeaveColumn, false);
        setCellEnabled(row, FilterColumn, true);
        if (SMulticastSourceRangeEditor *sources = sourceEditor(row))
            sources->setEnabled(true);
    } else if (version.isEmpty() || version == QLatin1String("2")) {
        simulationTime(leave, unit);
        setCellEnabled(row, LeaveColumn, true);
        setCellEnabled(row, FilterColumn, false);
        m->filterMode = kMulticastNoFilter;
        setCellText(row, FilterColumn, kMulticastNoFilter);
        // Writing the filter cell has run onFilterModeChanged, so the pointer is fetched again
        // before it is used.
        m = shownMembership(row);
        if (!m)
            return;
        m->sources.clear();
        if (SMulticastSourceRangeEditor *sources = sourceEditor(row)) {
            sources->lineEdit()->clear();
            sources->setEnabled(false);
        }
    } else {
        return;
    }
    if ((m = shownMembership(row))) {
        m->leaveTime = leave;
        m->leaveUnit = unit;
    }
    // Done last, when the membership and the version cell already hold their new values. The
    // change runs onLeaveTimeChanged, which compares the new time with the join time. For version
    // 3 with a join time of 5 and the new leave time of 0, it finds "3" in the version cell and
    // clears old time errors.
    setCellText(row, LeaveColumn, TimeWidgetDelegate::cellText(leave, unit));
}

void SMulticast::setMembershipTime(int row, bool join, const QString &text)
{
    SMulticastMembership *m = shownMembership(row);
    if (!m)
        return;
    double value = 0.0;
    QString unit;
    multicastSplitTime(text, value, unit);
    if (join) {
        m->joinTime = value;
        m->joinUnit = unit;
    } else {
        m->leaveTime = value;
        m->leaveUnit = unit;
    }
}

void SMulticast::onJoinTimeChanged(int row, const QString &text)
{
    const int set = m_ui->groupListWidget->currentRow();
    const double join = timeTextToSeconds(text);
    const double leave = timeTextToSeconds(cellText(row, LeaveColumn));
    // Compared in seconds, so the two cells may use different units. Join 10 with leave 5 is an
    // error, equal times are accepted, and a leave time of 0 is not compared. A valid pair clears
    // the errors of both cells, because the error may have been raised from the other one.
    if (leave < join && leave != 0.0) {
        addError(ErrorEntry(set, row, JoinColumn, QStringLiteral("Join Time Should be Less Than Leave Time")));
    } else if (leave >= join) {
        clearError(set, row, JoinColumn);
        clearError(set, row, LeaveColumn);
    }
    // The time is stored even when it is in error. The membership then matches the cell, and the
    // disabled Apply button keeps it out of the scenario.
    setMembershipTime(row, true, text);
}

void SMulticast::onLeaveTimeChanged(int row, const QString &text)
{
    const int set = m_ui->groupListWidget->currentRow();
    const double join = timeTextToSeconds(cellText(row, JoinColumn));
    const double leave = timeTextToSeconds(text);
    // Mirrors onJoinTimeChanged, with the error placed on the leave cell. A leave time of 0 before
    // a later join time raises no error, and in a version 3 row, where 0 is the regular value, it
    // also clears earlier ones.
    if (leave >= join) {
        clearError(set, row, JoinColumn);
        clearError(set, row, LeaveColumn);
    } else if (leave != 0.0) {
        addError(ErrorEntry(set, row, LeaveColumn, QStringLiteral("Leave Time Should be Greater Than Join Time")));
    } else if (cellText(row, VersionColumn) == QLatin1String("3")) {
        clearError(set, row, JoinColumn);
        clearError(set, row, LeaveColumn);
    }
    setMembershipTime(row, false, text);
}

void SMulticast::onFilterModeChanged(int row, const QString &text)
{
    if (SMulticastMembership *m = shownMembership(row))
        m->filterMode = text;
}

void SMulticast::slotCellClicked(int, int)
{
    m_ui->applyButton->setEnabled(true);
}

// ---- the error label ----

void SMulticast::slotCellEntered(int row, int column)
{
    refreshErrorLabel(row, column);
}

void SMulticast::refreshErrorLabel(int row, int column)
{
    const int set = m_ui->groupListWidget->currentRow();
    // Without errors the label is emptied and the remembered cell forgotten, so a later error is
    // not hidden behind an old position.
    if (!currentGroupValid() || !hasErrors()) {
        SetErrorMessage(QString());
        m_lastErrorRow = m_lastErrorColumn = -1;
        return;
    }
    auto show = [this](const ErrorEntry &entry) {
        const QTableWidgetItem *header = m_ui->memberTableWidget->horizontalHeaderItem(entry.column);
        // Rows count from 1 for the user. An error in row index 1 of the join column reads
        // "Multicast member 2 Join Time : " followed by its message.
        SetErrorMessage(QStringLiteral("Multicast member %1 ").arg(entry.row + 1) + (header ? header->text() : QString())
                        + QStringLiteral(" : ") + entry.message);
        m_lastErrorRow = entry.row;
        m_lastErrorColumn = entry.column;
    };
    // An error of the given cell comes first. Failing that, the error shown last stays as long as
    // it exists, so the label does not jump while the mouse crosses valid cells. Otherwise the
    // first known error is shown, and there is one because the case without errors has returned
    // above.
    if (const std::optional<ErrorEntry> entry = findError(set, row, column)) {
        show(*entry);
        return;
    }
    if (m_lastErrorRow >= 0 && hasError(set, m_lastErrorRow, m_lastErrorColumn))
        return;
    show(errorEntries().first());
}

void SMulticast::SetErrorMessage(const QString &text)
{
    if (text.isEmpty()) {
        m_ui->errorLabel->setStyleSheet(QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:none\n}"));
    } else {
        m_ui->errorLabel->setAutoFillBackground(true);
        m_ui->errorLabel->setStyleSheet(QStringLiteral("QLabel\n{\ncolor: #f00;\nbackground-color:#ff0\n}"));
    }
    m_ui->errorLabel->setText(text);
}

// ---- OK, Cancel, import ----

void SMulticast::slotOnOkClicked()
{
    // With Apply disabled there is nothing to write and the dialog simply closes. Otherwise it
    // closes only if the apply succeeds, and a refused table keeps it open.
    if (!m_ui->applyButton->isEnabled() || slotOnApplyClicked())
        accept();
}

void SMulticast::slotCancelButtonClicked()
{
    reject();
}

void SMulticast::slotRejected()
{
    // Connected to rejected(), so Escape and closing the window end here as well as Cancel. The
    // scenario has to be written even though edits stay in the working copy, because importing a
    // member file changes its table before anything is applied.
    if (S3DVisualizerScenario *scenario = targetScenario())
        scenario->setMulticastGroupTable(tableOfGroups(m_savedGroups));
    m_ui->MulticastFile_lineEdit->clear();
    m_ui->multicastAddressLineEdit->clear();
    SetErrorMessage(QString());
}

void SMulticast::slotOpenFileDialogButton()
{
    const QString path = BUFDialogSeam::openFile(this, QStringLiteral("Open MultiCast File"),
                                                 homeFolder() + QStringLiteral("/scenarios"),
                                                 QStringLiteral("(*.member)"));
    if (path.isEmpty())
        return;
    // A refused file changes neither the editor nor the scenario's table.
    S3DVisualizerScenario *scenario = targetScenario();
    // A copy by value, because reading the file replaces the scenario's table. The groups and the
    // enabled states are noted for the same reason, and all of them are put back if the file is
    // refused.
    const SMulticastGroupTable before = scenario && scenario->multicastGroupTable()
        ? *scenario->multicastGroupTable()
        : SMulticastGroupTable();
    const bool hadTable = scenario && scenario->multicastGroupTable();
    const QList<SMulticastGroup> groupsBefore = m_groups;
    QMap<QWidget *, bool> enabled;
    for (QWidget *w : {static_cast<QWidget *>(m_ui->multicastAddressLineEdit), static_cast<QWidget *>(m_ui->configureFrame),
                       static_cast<QWidget *>(m_ui->memberTableWidget), static_cast<QWidget *>(m_ui->addRowButton),
                       static_cast<QWidget *>(m_ui->deleteRowButton), static_cast<QWidget *>(m_ui->deleteGroupButton)})
        enabled.insert(w, w->isEnabled());
    const bool read = readMemberFile(path);
    if (!read || !tableChecksPass()) {
        m_groups = groupsBefore;
        // A scenario that had no table and still has none is left that way, instead of being given
        // an empty one.
        if (scenario && (hadTable || scenario->multicastGroupTable()))
            scenario->setMulticastGroupTable(before);
        for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
            it.key()->setEnabled(it.value());
        return;
    }
    clearTable();
    {
        const QSignalBlocker blocker(m_ui->groupListWidget);
        m_ui->groupListWidget->clear();
    }
    clearGroups();
    // The editor is rebuilt from the scenario's table, so imported memberships go through the same
    // tests for node, interface and version as at opening. The saved groups are not reloaded,
    // which lets Cancel undo the import.
    loadScenarioMemberships();
    fillGroupList();
    m_ui->MulticastFile_lineEdit->setEnabled(true);
    m_ui->MulticastFile_lineEdit->setText(path);
    m_ui->groupListWidget->setFocus();
    m_ui->applyButton->setEnabled(true);
    if (!m_groups.isEmpty()) {
        m_ui->clearAllButton->setEnabled(true);
        m_ui->groupListWidget->setCurrentRow(0);
        showGroup(0);
    }
}

// ---- table checks ----

qint64 SMulticast::timeTextToNanoseconds(const QString &text)
{
    // Runs of blanks separate the parts; two parts are a value and a unit
    // name, anything else a number of seconds. Built on the stack: the
    // checks convert every row.
    QStringView parts[3];
    int count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && text.at(i) != QLatin1Char(' '))
            ++i;
        // Only three parts are kept, but the counting goes on, so a text of four words is not
        // mistaken for a value with a unit.
        if (count < 3)
            parts[count] = QStringView(text).mid(start, i - start);
        ++count;
    }
    QVarLengthArray<char, 64> compact;
    // Characters beyond one byte become '?'. Cutting them down to their low byte could produce a
    // digit out of a letter: U+0135 would turn into '5'.
    if (count > 0)
        for (QChar c : parts[0])
            compact.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    // "5" becomes "5S", and so does the first part of "5 6 7". With two parts, the unit name is
    // exchanged for the code at the same position, so the two unit lists have to stay in the same
    // order. An unknown name adds no code.
    if (count == 2) {
        const qsizetype at = timeUnitNames().indexOf(parts[1]);
        if (at >= 0)
            for (QChar c : timeUnitCodes().at(at))
                compact.append(char(c.unicode()));
    } else {
        compact.append('S');
    }
    // The converter gets a bare character pointer and needs the terminator to find the end.
    compact.append('\0');
    return qint64(TimeStringToNanoseconds(compact.data()));
}

bool SMulticast::timesEqual(const QString &a, const QString &b)
{
    return timeTextToNanoseconds(a) == timeTextToNanoseconds(b);
}

bool SMulticast::tableChecksPass()
{
    // The first two return true when they find a problem, the last returns true when there is
    // none. Evaluation stops at the first failure, so the user gets one message at a time.
    // Overlaps are tested after duplicates because two equal version 2 intervals are not an
    // overlap by that test.
    return !checkDuplicateEntries() && !checkOverlappingEntries() && validateMemberships();
}

namespace {

QList<SMulticastRowFacts> multicastRowFacts(const SMulticast *editor, const QTableWidget *table)
{
    // One numbering per kind of text, so no key needs building.
    QHash<QString, int> keys[5];
    auto key = [&keys](int kind, const QString &text) {
        // Numbers are given in order of first appearance: 0, 1, 2 and so on. They are therefore
        // small enough to serve as list indexes in SMulticastRowsByNode, but they hold for one
        // check only.
        QHash<QString, int> &map = keys[kind];
        const auto it = map.constFind(text);
        if (it != map.constEnd())
            return it.value();
        const int next = int(map.size());
        map.insert(text, next);
        return next;
    };
    QList<SMulticastRowFacts> rows;
    rows.reserve(table->rowCount());
    for (int r = 0; r < table->rowCount(); ++r) {
        SMulticastRowFacts f;
        auto text = [table, r](int c) {
            const QTableWidgetItem *item = table->item(r, c);
            return item ? item->text() : QString();
        };
        const QComboBox *box = editor->interfaceBox(r);
        const SMulticastSourceRangeEditor *sources = editor->sourceEditor(r);
        f.hasInterface = box != nullptr;
        f.hasSources = sources != nullptr;
        f.node = key(0, text(SMulticast::NodeColumn).toCaseFolded());
        const QString interface = box ? box->currentText() : QString();
        // -1 cannot clash with a numbered interface, since the numbering starts at 0.
        // multicastSameMember recognises "All Interfaces" by the negative value.
        f.interface = interface == QLatin1String("All Interfaces") ? -1 : key(1, interface);
        const QString version = text(SMulticast::VersionColumn);
        f.version = version == QLatin1String("2") ? 2 : version == QLatin1String("3") ? 3 : 0;
        const QString join = text(SMulticast::JoinColumn).trimmed();
        const QString leave = text(SMulticast::LeaveColumn).trimmed();
        f.joinText = key(2, join.toCaseFolded());
        f.leaveText = key(2, leave.toCaseFolded());
        f.filter = key(3, text(SMulticast::FilterColumn));
        f.sources = key(4, sources ? sources->lineEdit()->text() : QString());
        f.joinNs = SMulticast::timeTextToNanoseconds(join);
        f.leaveNs = SMulticast::timeTextToNanoseconds(leave);
        rows.append(f);
    }
    return rows;
}

bool multicastSameMember(const SMulticastRowFacts &a, const SMulticastRowFacts &b)
{
    // "All Interfaces" includes each single interface of the node, so it matches whichever one the
    // other row names.
    return a.node == b.node && (a.interface == b.interface || a.interface < 0 || b.interface < 0);
}

// The rows of each node, in table order, and the rows without an interface
// cell. Only rows of one node can be the same member, so a pair check walks
// these instead of every row: a thousand rows over a hundred nodes make ten
// thousand pairs rather than a million.
struct SMulticastRowsByNode
{
    QList<QList<int>> ofNode;
    QList<int> withoutInterface;

    explicit SMulticastRowsByNode(const QList<SMulticastRowFacts> &rows)
    {
        for (int r = 0; r < int(rows.size()); ++r) {
            const SMulticastRowFacts &f = rows.at(r);
            if (!f.hasInterface) {
                withoutInterface.append(r);
                continue;
            }
            // Rows are added in table order, which makes each list ascending. multicastVisitMerged
            // depends on that.
            if (f.node >= ofNode.size())
                ofNode.resize(f.node + 1);
            ofNode[f.node].append(r);
        }
    }

    const QList<int> &rowsOf(int node) const
    {
        // A shared empty list, so that a reference can be returned for a node that has no entry.
        static const QList<int> none;
        return node < ofNode.size() ? ofNode.at(node) : none;
    }
};

// Calls visit(j) for the rows of both ascending lists in ascending order,
// until it returns true; so the first pair found is the one a walk over
// every row would have found first.
template<typename Visit>
bool multicastVisitMerged(const QList<int> &first, const QList<int> &second, Visit visit)
{
    qsizetype x = 0;
    qsizetype y = 0;
    while (x < first.size() || y < second.size()) {
        // Takes the smaller of the two front rows: lists 0, 4 and 2 are visited as 0, 2, 4. Once
        // one list is used up, the rest of the other follows.
        const bool takeFirst = y >= second.size() || (x < first.size() && first.at(x) < second.at(y));
        if (visit(takeFirst ? first.at(x++) : second.at(y++)))
            return true;
    }
    return false;
}

} // namespace

bool SMulticast::checkDuplicateEntries()
{
    const QList<SMulticastRowFacts> rows = multicastRowFacts(this, m_ui->memberTableWidget);
    const SMulticastRowsByNode byNode(rows);
    const SMulticastRowFacts *facts = rows.constData();
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const SMulticastRowFacts &a = facts[i];
        if (!a.hasInterface || !a.hasSources)
            continue;
        // Rows without an interface cell are never a duplicate.
        for (const int j : byNode.rowsOf(a.node)) {
            const SMulticastRowFacts &b = facts[j];
            if (i == j || !b.hasSources || !multicastSameMember(a, b))
                continue;
            const bool bothV3 = a.version == 3 && b.version == 3;
            // Two version 3 rows for the same member and join time may stand side by side as long
            // as their filter or sources differ.
            if (bothV3 && (a.sources != b.sources || a.filter != b.filter))
                continue;
            const bool joinByTime = a.joinNs == b.joinNs;
            if (!joinByTime && a.joinText != b.joinText)
                continue;
            // Leave times count only between two version 2 rows. With joins at 0 and leaves at 10
            // and 20 the rows are no duplicates, but checkOverlappingEntries refuses them
            // afterwards. For other pairs of versions the join time decides alone.
            const bool bothV2 = a.version == 2 && b.version == 2;
            const bool leaveEqual = a.leaveText == b.leaveText || (joinByTime && a.leaveNs == b.leaveNs);
            if (bothV2 && !leaveEqual)
                continue;
            restoreShownGroup();
            refuse(QStringLiteral("Error: Duplicate Entry"));
            // The later row of the pair is selected, as it is usually the one to correct.
            selectTableRow(std::max(i, j));
            return true;
        }
    }
    return false;
}

bool SMulticast::checkOverlappingEntries()
{
    const QList<SMulticastRowFacts> rows = multicastRowFacts(this, m_ui->memberTableWidget);
    const SMulticastRowsByNode byNode(rows);
    const SMulticastRowFacts *facts = rows.constData();
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const SMulticastRowFacts &a = facts[i];
        auto overlaps = [&a, facts, i](int j) {
            if (i == j)
                return false;
            const SMulticastRowFacts &b = facts[j];
            // Node and interface can only rule a pair out when both rows have an interface cell. A
            // row without one is compared by its times alone.
            if (a.hasInterface && b.hasInterface && !multicastSameMember(a, b))
                return false;
            const bool aV2 = a.version == 2;
            const bool aV3 = a.version == 3;
            const bool bV2 = b.version == 2;
            const bool bV3 = b.version == 3;
            // A row after a version 3 row must join later than it: 10 then 5 is refused, 10 then
            // 20 is not. A version 3 row after a version 2 row may not join before that one
            // leaves. Two version 2 rows are tested in both orders, as an interval lying inside
            // another is seen only from the outer one. Touching intervals such as 0 to 10 and 10
            // to 20 are allowed, because the comparisons are strict.
            return (i < j && aV3 && b.joinNs <= a.joinNs) || (i < j && aV2 && bV3 && b.joinNs < a.leaveNs)
                || (aV2 && bV2
                    && ((a.joinNs < b.joinNs && b.joinNs < a.leaveNs)
                        || (a.joinNs < b.leaveNs && b.leaveNs < a.leaveNs)));
        };
        int found = -1;
        auto visit = [&overlaps, &found](int j) {
            if (!overlaps(j))
                return false;
            found = j;
            return true;
        };
        // A row without an interface cell meets every row; one with it
        // meets its node's rows and those without.
        bool hit = false;
        if (!a.hasInterface) {
            for (int j = 0; j < n && !hit; ++j)
                hit = visit(j);
        } else {
            // The two lists share no row, and visiting them merged reports the same partner as a
            // walk through the table from the top.
            hit = multicastVisitMerged(byNode.rowsOf(a.node), byNode.withoutInterface, visit);
        }
        if (!hit)
            continue;
        restoreShownGroup();
        refuse(QStringLiteral("Error: Overlapping Entries"));
        selectTableRow(std::max(i, found));
        return true;
    }
    return false;
}

bool SMulticast::validateMemberships()
{
    QTableWidget *table = m_ui->memberTableWidget;
    if (table->rowCount() == 0)
        return true;
    const QString groupAddress = m_shownGroup >= 0 && m_shownGroup < m_groups.size()
        ? m_groups.at(m_shownGroup).address
        : QString();
    // Every address of every node, for the source look-up.
    QSet<QString> allAddresses;
    // The map leads from node to interface address to version; only the addresses matter here.
    // Both families are included, as are the node ids below.
    for (auto it = m_nodeInterfaceVersions.cbegin(); it != m_nodeInterfaceVersions.cend(); ++it)
        for (auto a = it.value().cbegin(); a != it.value().cend(); ++a)
            allAddresses.insert(a.key());
    const QSet<QString> nodeIds = QSet<QString>(m_ipv4NodeIds.cbegin(), m_ipv4NodeIds.cend())
                                      .unite(QSet<QString>(m_ipv6NodeIds.cbegin(), m_ipv6NodeIds.cend()));
    QHash<QString, std::pair<QStringList, bool>> ownByNode;
    // Leaves the Apply button enabled, so that OK goes through slotOnApplyClicked and its checks
    // again instead of closing at once. Returning false lets the caller report and leave in one
    // statement.
    auto fail = [this](const QString &message) {
        restoreShownGroup();
        m_ui->applyButton->setEnabled(true);
        refuse(message);
        return false;
    };
    for (int r = 0; r < table->rowCount(); ++r) {
        QComboBox *box = interfaceBox(r);
        SMulticastSourceRangeEditor *sourceCell = sourceEditor(r);
        if (!box || !sourceCell)
            continue;
        const QString node = cellText(r, NodeColumn);
        const QString interface = box->currentText();
        const QString version = cellText(r, VersionColumn);
        const QString filter = cellText(r, FilterColumn);
        const QString sourcesText = sourceCell->lineEdit()->text();
        // Per node once: its addresses of the family and whether their
        // versions mix 2 and 3.
        auto known = ownByNode.constFind(node);
        if (known == ownByNode.constEnd()) {
            QStringList addresses;
            nodeInterfaceAddresses(node, groupAddress, addresses);
            bool two = false;
            bool three = false;
            // Only a mix of 2 and 3 counts; interfaces with an empty or other version do not
            // disturb. A row has a single version cell, which could not stand for both on "All
            // Interfaces".
            for (const QString &address : std::as_const(addresses)) {
                const QString v = interfaceIgmpVersion(node, address);
                two = two || v == QLatin1String("2");
                three = three || v == QLatin1String("3");
            }
            known = ownByNode.insert(node, {addresses, two && three});
        }
        const QStringList &own = known->first;
        if (interface == kMulticastAllInterfaces) {
            if (known->second)
                return fail(QStringLiteral("Error: All Interfaces cannot be selected for node id [%1]. IGMP Versions "
                                           "are different for all interfaces.")
                                .arg(node));
        }
        // The remaining tests concern filter and sources, which are closed to the user in version
        // 2 rows.
        if (version != QLatin1String("3"))
            continue;
        if (filter == kMulticastNoFilter)
            return fail(QStringLiteral("Error: Please select Filter Mode for Node %1").arg(node));
        const QStringList sources = QString(sourcesText).replace(QLatin1Char(','), QLatin1Char(' '))
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The whole list is tested for the row's own node and interface before single sources are
        // looked up. This refusal leaves the text as it is, while the ones below remove the field
        // in question.
        for (const QString &source : sources)
            if (source.compare(interface, Qt::CaseInsensitive) == 0 || source.compare(node, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("Error: Host Node/Interface cannot appear in the source list"));
        for (const QString &source : sources) {
            QString message;
            // With "All Interfaces" each address of the node is a host address, so the comparison
            // with the interface text above is not enough.
            if (interface == kMulticastAllInterfaces && own.contains(source))
                message = QStringLiteral("Error: Host Interface Address [%1] cannot appear in the source list.")
                              .arg(source);
            else if (!nodeIds.contains(source) && !allAddresses.contains(source))
                message = QStringLiteral("Error: Node/Interface Address [ %1 ] does not exists in current scenario.")
                              .arg(source);
            if (message.isEmpty())
                continue;
            // Only whole fields go: refusing 1 keeps "10 11".
            QStringList kept;
            for (const QString &field : QString(sourcesText).replace(QLatin1Char(','), QLatin1Char(' '))
                                            .split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (field != source)
                    kept.append(field);
            // Setting the text also updates the membership through slotSourceRangeChanged, so cell
            // and working copy agree before the message appears. From "1,10 11" with 1 refused,
            // "10 11" remains. A second unknown source is reported at the next check, since this
            // one ends here.
            sourceCell->lineEdit()->setText(kept.join(QLatin1Char(' ')));
            return fail(message);
        }
    }
    return true;
}
