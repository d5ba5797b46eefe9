/*
 * Edits the waypoints of a list of owners, devices or weather patterns, in one table. showOwner
 * makes an entry current, and entryWaypoints copies its waypoints on first use; edits then change
 * the copy until applyWaypoints rebuilds the real waypoints of the entries marked modified. A cell
 * edit arrives in slotDataChanged, is stored or refused by applyCellRule, and ends in signals that
 * switch the buttons and the owner list. m_filling marks changes made by code, which
 * slotDataChanged ignores. Stored rows hold positions in the owner's local coordinates, while the
 * cells show scenario coordinates. Errors are kept by owner index, row and column, and
 * applyWaypoints does nothing while one exists.
 */
#include "Wizards/SWaypointTableWidget.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SHierarchyViews.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Wizards/NumberDelegate.h"
#include "Wizards/STimeUnits.h"

#include "ui_SWaypointTable.h"

#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Column 0 is the row number, 1 the time with its unit, 2 to 4 the position, 5 the azimuth and 6
// the elevation. fillRow and applyCellRule both rely on this order.
constexpr int kWaypointTableColumns = 7;

S3DVisualizerScenario *waypointTableScenario(const SAbstractPoint *owner = nullptr)
{
    // The owner's own scenario comes first; the application's current one is the fallback, and the
    // result is null without an application.
    if (owner)
        if (S3DVisualizerScenario *own = owner->owningScenario())
            return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// A time number as the cell shows it: every digit kept, never an exponent.
QString waypointTableTimeNumber(const QString &text)
{
    bool ok = false;
    // The C locale reads a point as the decimal sign whatever the user's settings. Text that is no
    // finite number is returned unchanged.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? NumberDelegate::numberText(value) : text;
}

// The unit name of unit letters in any case; "days" stays days.
QString waypointTableUnitName(const QString &letters)
{
    return timeSuffixToUnit(letters.trimmed().toUpper());
}

double waypointTableSeconds(const SWaypointTableRow &row)
{
    // Bringing times to seconds lets rows in different units be compared: 2 in a unit of 60
    // seconds gives 120 and so comes after 90 seconds.
    return NumberDelegate::textNumber(row.timeText) * timeUnitToSeconds(row.timeUnit);
}

// A time cell text split at its first blank; without a blank both parts
// are the whole text, as the time cell delegate reads it.
void waypointTableSplitTime(const QString &text, QString &value, QString &unit)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // "5 seconds" gives "5" and "seconds", while "5" alone gives "5" for both parts.
    value = blank < 0 ? text : text.left(blank);
    unit = blank < 0 ? text : text.mid(blank + 1);
}

} // namespace

SWaypointTableWidget::SWaypointTableWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SWaypointTable>())
{
    m_ui->setupUi(this);
    QTableWidget *table = m_ui->tableWidget;
    S3DVisualizerScenario *scenario = waypointTableScenario();
    // The header texts are chosen once, from the scenario that is current when the widget is made.
    if (scenario && scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1) {
        table->horizontalHeaderItem(2)->setText(QStringLiteral("Latitude"));
        table->horizontalHeaderItem(3)->setText(QStringLiteral("Longitude"));
        table->horizontalHeaderItem(4)->setText(QStringLiteral("Altitude"));
    }
    const QString icons = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/ScenarioDesigner/icons/");
    m_ui->addButton->setIcon(QIcon(icons + QStringLiteral("addButton.png")));
    m_ui->removeButton->setIcon(QIcon(icons + QStringLiteral("removeButton.png")));

    // Positions may lie anywhere the hierarchy check allows, below zero too.
    table->setItemDelegate(new NumberDelegate(table, this, -1e10, 1e10));
    // setCellText makes the row number read-only, so a plain delegate will do here. The number
    // delegate set above remains in use for columns 2, 3, 4 and 6.
    table->setItemDelegateForColumn(0, new QItemDelegate(table));
    auto *timeDelegate = new TimeWidgetDelegate(table, this, this, table->model());
    // Waypoint times may be given in days; the selector offers them so that
    // such a time is shown and kept in its own unit.
    timeDelegate->setExtraUnitNames({QStringLiteral("days")});
    table->setItemDelegateForColumn(1, timeDelegate);
    // The azimuth gets its own delegate because its range starts at 0, unlike that of the other
    // number columns.
    table->setItemDelegateForColumn(5, new NumberDelegate(table, this, 0, 1e10));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setFocusPolicy(Qt::NoFocus);
    // Without mouse tracking cellEntered would be emitted only while a mouse button is held, and
    // the error texts would not follow the pointer.
    table->setMouseTracking(true);

    connect(m_ui->addButton, &QPushButton::clicked, this, &SWaypointTableWidget::slotOnAddWaypointClicked);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &SWaypointTableWidget::slotOnRemoveWaypointClicked);
    // The model reports changes made by code as well as those typed by the user, so code that
    // writes cells has to turn m_filling on.
    connect(table->model(), &QAbstractItemModel::dataChanged, this, &SWaypointTableWidget::slotDataChanged);
    connect(table, &QTableWidget::cellEntered, this, &SWaypointTableWidget::slotCellEntered);
    // A zero delay runs the slot once control is back in the event loop, after construction has
    // finished.
    QTimer::singleShot(0, this, &SWaypointTableWidget::slotReAdjustColumnWidth);
}

SWaypointTableWidget::~SWaypointTableWidget() = default;

QString SWaypointTableWidget::outsideBoundsMessage()
{
    return QStringLiteral("The position is outside the bounds");
}

QString SWaypointTableWidget::timeOrderMessage()
{
    return QStringLiteral("The waypoint time must be greater than the previous waypoint time");
}

QTableWidget *SWaypointTableWidget::tableWidget() const
{
    return m_ui->tableWidget;
}

QPushButton *SWaypointTableWidget::addButton() const
{
    return m_ui->addButton;
}

QPushButton *SWaypointTableWidget::removeButton() const
{
    return m_ui->removeButton;
}

QLabel *SWaypointTableWidget::idLabel() const
{
    return m_ui->idLabel;
}

// ---- owner list -------------------------------------------------------------------

void SWaypointTableWidget::appendOwner(SAbstractPoint *owner)
{
    // The entry starts without a copy; the owner's waypoints are read when entryWaypoints is first
    // called for it.
    SWaypointOwnerEntry entry;
    entry.owner = owner;
    m_owners.append(std::move(entry));
}

QList<SWaypointOwnerEntry> SWaypointTableWidget::takeOwners()
{
    removeAllRows();
    m_currentOwner = -1;
    // Errors are stored by owner index, which means nothing once the list has been handed over.
    clearErrors();
    // The entries leave with their working copies and modified flags, and the widget is left with
    // an empty list.
    return std::exchange(m_owners, {});
}

void SWaypointTableWidget::clearOwners()
{
    removeAllRows();
    m_owners.clear();
    m_currentOwner = -1;
    clearErrors();
}

int SWaypointTableWidget::entryWaypointCount(int index) const
{
    if (index < 0 || index >= m_owners.size())
        return 0;
    const SWaypointOwnerEntry &entry = m_owners.at(index);
    // Counts without forcing a copy: the working rows if they exist, otherwise the owner's own
    // list. A device with 3 waypoints counts 4, because its present position takes a row.
    if (entry.copied)
        return int(entry.waypoints.size());
    if (auto *device = qobject_cast<SNode3D *>(entry.owner.data()))
        return int(device->waypoints().size()) + 1;
    if (auto *pattern = qobject_cast<SWeather3D *>(entry.owner.data()))
        return int(pattern->waypoints().size());
    return 0;
}

QList<SWaypointTableRow> &SWaypointTableWidget::entryWaypoints(int index)
{
    // The index must be valid, as it is not checked here. The returned reference leads into
    // m_owners and must not be kept across a change of that list.
    SWaypointOwnerEntry &entry = m_owners[index];
    if (entry.copied)
        return entry.waypoints;
    // Set even if the owner is already gone, in which case the empty list stands as its copy.
    entry.copied = true;
    const auto copy = [](const QList<QPointer<SWayPoint>> &from, QList<SWaypointTableRow> &to) {
        for (const QPointer<SWayPoint> &waypoint : from) {
            if (!waypoint)
                continue;
            SWaypointTableRow row;
            row.timeText = waypoint->timeText();
            row.timeUnit = waypoint->timeUnit().toUpper();
            row.display = waypoint->displayPosition();
            row.azimuth = waypoint->azimuth();
            row.elevation = waypoint->elevation();
            to.append(row);
        }
    };
    if (auto *device = qobject_cast<SNode3D *>(entry.owner.data())) {
        entry.waypoints.reserve(device->waypoints().size() + 1);
        // A device's row 0 is its present position and angles, so its waypoints start at row 1.
        // applyWaypoints relies on this when it treats row 0 apart.
        SWaypointTableRow present;
        present.display = device->displayPosition();
        present.azimuth = device->azimuth();
        present.elevation = device->elevation();
        entry.waypoints.append(present);
        copy(device->waypoints(), entry.waypoints);
    } else if (auto *pattern = qobject_cast<SWeather3D *>(entry.owner.data())) {
        // A pattern has no such extra row: its row 0 is its first waypoint.
        entry.waypoints.reserve(pattern->waypoints().size());
        copy(pattern->waypoints(), entry.waypoints);
    }
    return entry.waypoints;
}

bool SWaypointTableWidget::hasCurrentOwner() const
{
    return m_currentOwner >= 0 && m_currentOwner < m_owners.size();
}

void SWaypointTableWidget::removeAllRows()
{
    // Dropping rows must not be taken for an edit of the owner being left.
    m_filling = true;
    m_ui->tableWidget->setRowCount(0);
    m_filling = false;
}

void SWaypointTableWidget::showOwner(int index)
{
    // An index outside the list, such as -1, is accepted: it leaves the table empty, with no
    // current owner.
    m_currentOwner = index;
    removeAllRows();
    if (!hasCurrentOwner()) {
        m_ui->removeButton->setEnabled(false);
        return;
    }
    const QList<SWaypointTableRow> &rows = entryWaypoints(index);
    // Kept on over the whole fill, so that new cells are not run through applyCellRule and the
    // owner does not end up marked as modified.
    m_filling = true;
    m_ui->tableWidget->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        fillRow(r, rows.at(r));
    m_filling = false;
    m_ui->removeButton->setEnabled(!rows.isEmpty());
}

SHierarchy *SWaypointTableWidget::ownerHierarchy(const SWaypointOwnerEntry &entry) const
{
    return entry.owner ? entry.owner->hierarchy() : nullptr;
}

SVector3 SWaypointTableWidget::scenarioPosition(const SWaypointOwnerEntry &entry, const SVector3 &display) const
{
    SHierarchy *hierarchy = ownerHierarchy(entry);
    // An owner without a hierarchy is placed by the root hierarchy of its scenario. If that is
    // missing too, the position is returned as it came.
    if (!hierarchy)
        if (S3DVisualizerScenario *scenario = waypointTableScenario(entry.owner.data()))
            hierarchy = scenario->rootHierarchy();
    return hierarchy ? hierarchy->toScenarioCoordinates(display.x, display.y, display.z) : display;
}

SVector3 SWaypointTableWidget::displayPosition(const SWaypointOwnerEntry &entry, const SVector3 &scenario) const
{
    // The conversion back to local coordinates; without a hierarchy the position comes back
    // unchanged.
    SHierarchy *hierarchy = ownerHierarchy(entry);
    return hierarchy ? hierarchy->toLocalCoordinates(scenario.x, scenario.y, scenario.z) : scenario;
}

void SWaypointTableWidget::setCellText(int row, int column, const QString &text, bool editable)
{
    QTableWidget *table = m_ui->tableWidget;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsEditable;
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        // Made whole before it joins the table: one change for the view
        // instead of three, which counts when an owner of thousands of
        // waypoints is shown.
        item = new QTableWidgetItem(text);
        item->setFlags(flags);
        table->setItem(row, column, item);
        return;
    }
    // Both writes report a change for an item already in the table, so the caller needs m_filling
    // on, as fillRow has it.
    item->setFlags(flags);
    item->setText(text);
}

void SWaypointTableWidget::fillRow(int row, const SWaypointTableRow &waypoint)
{
    // The former value is restored at the end instead of false, because showOwner and the removal
    // of many rows call this with the flag already on and need it to stay on.
    const bool wasFilling = std::exchange(m_filling, true);
    const SWaypointOwnerEntry *entry = hasCurrentOwner() ? &m_owners.at(m_currentOwner) : nullptr;
    // The row stores the local position, but the user sees and types scenario coordinates.
    const SVector3 p = entry ? scenarioPosition(*entry, waypoint.display) : waypoint.display;
    setCellText(row, 0, QString::number(row), false);
    // A device's present position keeps time 0.
    const bool fixedTime = row == 0 && waypoint.timeText == QLatin1String("0");
    setCellText(row, 1,
                waypointTableTimeNumber(waypoint.timeText) + QLatin1Char(' ') + waypointTableUnitName(waypoint.timeUnit),
                !fixedTime);
    setCellText(row, 2, NumberDelegate::numberText(p.x), true);
    setCellText(row, 3, NumberDelegate::numberText(p.y), true);
    setCellText(row, 4, NumberDelegate::numberText(p.z), true);
    setCellText(row, 5, NumberDelegate::numberText(waypoint.azimuth), true);
    setCellText(row, 6, NumberDelegate::numberText(waypoint.elevation), true);
    m_filling = wasFilling;
}

// Looks at the errors of the shown owner alone, since row and column do not tell owners apart.
bool SWaypointTableWidget::isCellValid(int row, int column) const
{
    return hasCurrentOwner() && !hasError(m_currentOwner, row, column);
}

// ---- slots ----------------------------------------------------------------------

void SWaypointTableWidget::slotReAdjustColumnWidth()
{
    QTableWidget *table = m_ui->tableWidget;
    table->setColumnWidth(0, 35);
    table->setColumnWidth(1, 120);
    for (int c = 2; c < kWaypointTableColumns; ++c)
        table->setColumnWidth(c, 67);
}

void SWaypointTableWidget::markEdited(SWaypointOwnerEntry &entry, int row)
{
    entry.modified = true;
    // Row 0 of a device is the device itself. applyWaypoints moves or turns it only if this flag
    // is set.
    if (row == 0 && qobject_cast<SNode3D *>(entry.owner.data()))
        entry.presentStateChanged = true;
    m_scenarioModified = true;
}

void SWaypointTableWidget::applyCellRule(int row, int column)
{
    // Needs a current owner, which slotDataChanged has checked before the call.
    SWaypointOwnerEntry &entry = m_owners[m_currentOwner];
    QList<SWaypointTableRow> &rows = entryWaypoints(m_currentOwner);
    QTableWidgetItem *item = m_ui->tableWidget->item(row, column);
    // The row number holds no data, and a cell without an item has no text to read.
    if (row < 0 || row >= rows.size() || !item || column == 0)
        return;
    SWaypointTableRow &w = rows[row];
    const QString text = item->text();
    // A number cell shows what was stored: 0 for a text that is not a number.
    const auto showStored = [this, item](double value) {
        const QString stored = NumberDelegate::numberText(value);
        // The cell is rewritten only if its text differs, and with m_filling on, or the correction
        // would come back as a new edit.
        if (item->text() != stored) {
            const bool wasFilling = std::exchange(m_filling, true);
            item->setText(stored);
            m_filling = wasFilling;
        }
    };
    switch (column) {
    case 1: {
        QString value;
        QString unit;
        waypointTableSplitTime(text, value, unit);
        bool ok = false;
        const double number = QLocale::c().toDouble(value.trimmed(), &ok);
        // A time is a plain non-negative decimal; anything else counts as 0
        // and the order check marks it.
        w.timeText = ok && std::isfinite(number) && number >= 0 ? NumberDelegate::numberText(number)
                                                                : QStringLiteral("0");
        w.timeUnit = timeUnitToSuffix(unit);
        markEdited(entry, row);
        // A new time changes the order against the row before and the row after. Past the last
        // row, checkTimeOrder ignores the second call.
        checkTimeOrder(row);
        checkTimeOrder(row + 1);
        break;
    }
    case 2:
    case 3: {
        const double value = NumberDelegate::textNumber(text);
        // The point tested is the typed coordinate combined with the stored other ones, so a
        // refused x does not spoil the test of y.
        SVector3 p = scenarioPosition(entry, w.display);
        (column == 2 ? p.x : p.y) = value;
        if (SHierarchy *hierarchy = ownerHierarchy(entry)) {
            if (!hierarchy->containsPoint(p.x, p.y, p.z)) {
                // A refused value stays visible in the cell with its error, while the row keeps
                // its last accepted position. The old error is cleared first so that the new
                // message takes its place.
                clearError(m_currentOwner, row, column);
                addError(ErrorEntry(m_currentOwner, row, column, outsideBoundsMessage()));
                return;
            }
            clearError(m_currentOwner, row, column);
            // Only an accepted point is turned back into local coordinates and stored.
            w.display = hierarchy->toLocalCoordinates(p.x, p.y, p.z);
        } else {
            w.display = p;
        }
        showStored(value);
        markEdited(entry, row);
        break;
    }
    case 4: {
        SHierarchy *hierarchy = ownerHierarchy(entry);
        if (!hierarchy)
            return;
        // The conversion takes a whole point, so x and y are fetched in scenario coordinates first
        // and go back together with the new height.
        const SVector3 p = scenarioPosition(entry, w.display);
        w.display = hierarchy->toLocalCoordinates(p.x, p.y, NumberDelegate::textNumber(text));
        showStored(NumberDelegate::textNumber(text));
        markEdited(entry, row);
        break;
    }
    case 5:
    case 6:
        clearError(m_currentOwner, row, column);
        (column == 5 ? w.azimuth : w.elevation) = NumberDelegate::textNumber(text);
        showStored(NumberDelegate::textNumber(text));
        markEdited(entry, row);
        break;
    default:
        break;
    }
}

void SWaypointTableWidget::checkTimeOrder(int row)
{
    QTableWidget *table = m_ui->tableWidget;
    if (!hasCurrentOwner() || table->rowCount() == 0)
        return;
    const QList<SWaypointTableRow> &rows = entryWaypoints(m_currentOwner);
    if (row < 0 || row >= rows.size() || !table->item(row, 1))
        return;
    // The first row has no earlier time to be compared with, so it cannot be out of order.
    if (row == 0) {
        clearError(m_currentOwner, 0, 1);
    } else {
        // Cleared before the comparison, so a time that has become correct loses its mark. Times
        // of 1, 5 and 5 seconds mark the third row, as equal times do not count as later.
        clearError(m_currentOwner, row, 1);
        // A time of 0 after the first row is as wrong as any other time not
        // later than the one before.
        if (waypointTableSeconds(rows.at(row)) <= waypointTableSeconds(rows.at(row - 1)))
            addError(ErrorEntry(m_currentOwner, row, 1, timeOrderMessage()));
    }
    // Storing an error does not change the item, so the view has to be told to paint the cell
    // again.
    table->viewport()->update(table->visualItemRect(table->item(row, 1)));
}

// Apply, OK, the owner list and the add button are switched together. The remove button is left
// out, so a row with an error can still be deleted.
void SWaypointTableWidget::emitEnabled(bool on)
{
    emit applyButtonEnabled(on);
    emit okButtonEnabled(on);
    emit listWidgetEnabled(on);
    m_ui->addButton->setEnabled(on);
}

void SWaypointTableWidget::slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Leaves changes made by code alone, and those that come while no owner is shown.
    if (m_filling || !hasCurrentOwner() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
            applyCellRule(r, c);
            // Runs after the rule so that the message reflects the new state of the cell, as if
            // the mouse had just entered it.
            slotCellEntered(r, c);
        }
    }
    // Waits until the whole range has been checked, so the buttons follow the final state and not
    // that of a single cell.
    emitEnabled(!hasErrors());
    m_ui->removeButton->setEnabled(m_ui->tableWidget->rowCount() > 0);
}

void SWaypointTableWidget::slotCellEntered(int row, int column)
{
    const auto show = [this](int r, int c, const QString &message) {
        const QTableWidgetItem *header = m_ui->tableWidget->horizontalHeaderItem(c);
        emit errorMsgChanged(QStringLiteral("Waypoint %1 ").arg(r) + (header ? header->text() : QString())
                             + QStringLiteral(" : ") + message);
        // The cell is remembered so that the message can stay while the mouse moves over cells
        // without errors.
        m_lastShownRow = r;
        m_lastShownColumn = c;
    };
    if (hasCurrentOwner() && hasErrors()) {
        if (const std::optional<ErrorEntry> entry = findError(m_currentOwner, row, column)) {
            show(row, column, entry->message);
            return;
        }
        // The message shown last stays as long as its cell is still wrong. Once that is corrected,
        // the lowest remaining error takes over.
        if (!hasError(m_currentOwner, m_lastShownRow, m_lastShownColumn))
            if (const std::optional<ErrorEntry> first = firstError())
                show(first->row, first->column, first->message);
        return;
    }
    // With no error left the message is emptied, and -1 forgets the cell it belonged to.
    emit errorMsgChanged(QString());
    m_lastShownRow = -1;
    m_lastShownColumn = -1;
}

void SWaypointTableWidget::slotEnableApplyButton(const QString &)
{
    emit applyButtonEnabled(true);
}

void SWaypointTableWidget::slotTableWidgetSet()
{
    m_ui->tableWidget->selectRow(m_ui->tableWidget->currentRow());
}

void SWaypointTableWidget::slotOnAddWaypointClicked()
{
    // A new row takes its time from the last one, so rows are not added while an error stands.
    if (hasErrors() || !hasCurrentOwner())
        return;
    SWaypointOwnerEntry &entry = m_owners[m_currentOwner];
    QList<SWaypointTableRow> &rows = entryWaypoints(m_currentOwner);
    QTableWidget *table = m_ui->tableWidget;
    const int n = table->rowCount();
    SWaypointTableRow w;
    if (rows.isEmpty()) {
        w.timeText = QStringLiteral("1");
        w.timeUnit = QStringLiteral("S");
    } else {
        // One more than the last time, in the same unit, passes the order check: after 10 in a
        // given unit comes 11 in that unit.
        w.timeText = NumberDelegate::numberText(NumberDelegate::textNumber(rows.constLast().timeText) + 1);
        w.timeUnit = rows.constLast().timeUnit;
    }
    // The centre of the owner's hierarchy; a pattern's waypoints lie at its
    // height.
    if (auto *pattern = qobject_cast<SWeather3D *>(entry.owner.data()))
        w.display.z = pattern->height();
    rows.append(w);
    m_filling = true;
    // An inserted row has no items yet; fillRow makes them, after the row has joined the working
    // copy.
    table->insertRow(n);
    m_filling = false;
    fillRow(n, w);
    // The flags are set here and not through markEdited, because a new row does not alter a
    // device's present state.
    entry.modified = true;
    m_scenarioModified = true;
    emit applyButtonEnabled(true);
    m_ui->removeButton->setEnabled(true);
}

void SWaypointTableWidget::slotOnRemoveWaypointClicked()
{
    if (!hasCurrentOwner())
        return;
    SWaypointOwnerEntry &entry = m_owners[m_currentOwner];
    QList<SWaypointTableRow> &rows = entryWaypoints(m_currentOwner);
    QTableWidget *table = m_ui->tableWidget;
    // Only a device's first row stands for something else: its present
    // position. A pattern's first row is a waypoint like the others.
    const bool keepFirst = qobject_cast<SNode3D *>(entry.owner.data()) != nullptr;
    QList<int> doomed;
    for (const QTableWidgetSelectionRange &range : table->selectedRanges()) {
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
            if (r == 0 && keepFirst)
                continue;
            doomed.append(r);
            for (int c = 0; c < kWaypointTableColumns; ++c)
                if (QTableWidgetItem *item = table->item(r, c))
                    table->closePersistentEditor(item);
        }
        // The warning concerns row 0 alone; other selected rows are still removed.
        if (keepFirst && range.topRow() == 0)
            SMessageBox::warning(this, QStringLiteral("Kelio"),
                                 QStringLiteral("Waypoint with 0 simulation time specifies the initial node's "
                                                "position.\n So it can't be deleted."));
    }
    // The steps below need ascending row numbers without repeats, or a row named by two ranges
    // would be removed twice.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    if (doomed.isEmpty())
        return;
    // An open editor would write into a row that has moved.
    table->setCurrentItem(nullptr);
    m_filling = true;
    if (doomed.size() > 16) {
        // Many rows at once: the survivors are kept in one pass and shown
        // again, instead of shifting the rest of the table once per row.
        QList<SWaypointTableRow> kept;
        kept.reserve(rows.size());
        // As doomed is sorted, one index moving forward beside r finds the rows to drop without
        // searching the list.
        qsizetype next = 0;
        for (int r = 0; r < rows.size(); ++r) {
            if (next < doomed.size() && doomed.at(next) == r) {
                ++next;
                continue;
            }
            kept.append(rows.at(r));
        }
        // Highest row first, because each call moves the errors below it up by one. With rows 3
        // and 7 removed, an error in row 9 goes to 8 and then to 7.
        for (auto it = doomed.crbegin(); it != doomed.crend(); ++it)
            removeRowErrors(m_currentOwner, *it);
        rows = std::move(kept);
        // Emptying the table first makes setCellText build new items, which join the table
        // complete.
        table->setRowCount(0);
        table->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            fillRow(r, rows.at(r));
        entry.modified = true;
        m_scenarioModified = true;
    } else {
        // Going from the highest row down keeps the remaining numbers valid. If 2 went before 5,
        // number 5 would by then name the former row 6.
        for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
            const int r = *it;
            if (r >= rows.size())
                continue;
            table->removeRow(r);
            removeRowErrors(m_currentOwner, r);
            rows.removeAt(r);
            entry.modified = true;
            m_scenarioModified = true;
        }
        // The rows that moved up still show their old numbers in column 0. The other branch needs
        // no such step, as fillRow writes the number.
        for (int r = 0; r < table->rowCount(); ++r)
            if (QTableWidgetItem *item = table->item(r, 0))
                item->setText(QString::number(r));
    }
    m_filling = false;
    m_ui->removeButton->setEnabled(table->rowCount() > 0);
    // A row may have a new predecessor now, so the order is checked anew. With times 1, 5 and 3
    // the last is marked, and removing the 5 clears it.
    for (int r = 0; r < table->rowCount(); ++r)
        checkTimeOrder(r);
    if (!hasErrors()) {
        emit applyButtonEnabled(true);
        emit okButtonEnabled(true);
        emit errorMsgChanged(QString());
        emit listWidgetEnabled(true);
        m_ui->addButton->setEnabled(true);
    } else {
        m_ui->addButton->setEnabled(false);
    }
    // Covers column 0 alone, for which applyCellRule does nothing. The call is there to refresh
    // the error message and the buttons.
    if (table->rowCount() > 0)
        slotDataChanged(table->model()->index(0, 0), table->model()->index(table->rowCount() - 1, 0));
}

// ---- apply ----------------------------------------------------------------------

void SWaypointTableWidget::noteRepaint(SHierarchy *hierarchy)
{
    // Does nothing without a hierarchy or a view. A view is noted once, however often it is named
    // before the next apply.
    if (QWidget *view = hierarchy ? hierarchy->splitView() : nullptr)
        if (!m_pendingRepaints.contains(view))
            m_pendingRepaints.append(view);
}

void SWaypointTableWidget::applyWaypoints()
{
    if (hasErrors())
        return;
    QList<SHierarchyViews *> views;
    S3DVisualizerScenario *scenario = nullptr;
    // The exchange empties the list, so a noted view is refreshed by this apply and not again by
    // the next.
    for (const QPointer<QWidget> &widget : std::exchange(m_pendingRepaints, {}))
        if (auto *split = dynamic_cast<SHierarchyViews *>(widget.data()))
            if (!views.contains(split))
                views.append(split);
    for (int i = 0; i < m_owners.size(); ++i) {
        SWaypointOwnerEntry &entry = m_owners[i];
        if (!entry.modified)
            continue;
        // Cleared before the owner is looked at, so an entry whose owner no longer exists is not
        // tried again.
        entry.modified = false;
        SAbstractPoint *owner = entry.owner.data();
        if (!owner)
            continue;
        // The first changed owner that still exists decides which scenario is marked modified
        // below.
        if (!scenario)
            scenario = owner->owningScenario();
        SHierarchy *hierarchy = owner->hierarchy();
        if (hierarchy)
            if (auto *split = dynamic_cast<SHierarchyViews *>(hierarchy->splitView()))
                if (!views.contains(split))
                    views.append(split);
        S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
        auto *device = qobject_cast<SNode3D *>(owner);
        auto *pattern = qobject_cast<SWeather3D *>(owner);
        const QList<SWaypointTableRow> &rows = entryWaypoints(i);
        if (device) {
            // The scene is given the waypoints while the device still lists them; after
            // removeAllWaypoints they could no longer be reached from here.
            if (scene)
                for (const QPointer<SWayPoint> &waypoint : device->waypoints())
                    scene->removeObjectForComponent(waypoint.data());
            device->removeAllWaypoints();
        } else if (pattern) {
            pattern->removeAllWaypoints();
        } else {
            continue;
        }
        for (int k = 0; k < rows.size(); ++k) {
            const SWaypointTableRow &row = rows.at(k);
            if (device && k == 0) {
                // The device moves or turns only when its present state was
                // edited: otherwise its position is left exactly as it was.
                if (entry.presentStateChanged) {
                    device->setAzimuth(row.azimuth);
                    device->setElevation(row.elevation);
                    // The angles are also written as variables, so that these carry the same
                    // values as the device itself.
                    device->setVariable(new SModVariableEntry(QStringLiteral("AZIMUTH"),
                                                              NumberDelegate::numberText(row.azimuth), 0));
                    device->setVariable(new SModVariableEntry(QStringLiteral("ELEVATION"),
                                                              NumberDelegate::numberText(row.elevation), 0));
                    // setPosition is given scenario coordinates, so the stored local position is
                    // converted first.
                    const SVector3 p = scenarioPosition(entry, row.display);
                    device->setPosition(p.x, p.y, p.z);
                }
                continue;
            }
            auto *waypoint = new SWayPoint;
            waypoint->setTimeText(row.timeText);
            waypoint->setTimeUnit(row.timeUnit);
            // The hierarchy is given before the display position, which is expressed in that
            // hierarchy's local coordinates.
            waypoint->setHierarchy(hierarchy);
            if (device)
                device->addWaypoint(waypoint);
            else
                pattern->addWaypoint(waypoint);
            waypoint->setDisplayPosition(row.display.x, row.display.y, row.display.z);
            waypoint->setAzimuth(row.azimuth);
            waypoint->setElevation(row.elevation);
            // Comes last, when the waypoint has its position and angles.
            if (scene)
                scene->addComponentObject(waypoint, false);
        }
        entry.presentStateChanged = false;
    }
    // Waits until the owners are done, so a view shared by several of them is updated once.
    for (SHierarchyViews *split : std::as_const(views))
        split->updateViews();
    if (m_scenarioModified) {
        // No owner supplied a scenario if the edited ones are gone by now; the application's
        // current one is then marked.
        if (!scenario)
            scenario = waypointTableScenario();
        if (scenario)
            scenario->setModified(true);
        // Without this reset a later apply with no new edits would mark the scenario modified
        // again.
        m_scenarioModified = false;
    }
}
