/*
 * Shows a long table of trace records through a window of just the rows that fit the view.
 * SRecordPageModel maps window rows onto SRecordTableData by adding its first row. The scroll bar,
 * wheel, resizes and row selection move that window through setFirstRow, and windowChanged then
 * puts scroll bar and selection back in step. A changed selection leads to recordItemSelected,
 * which fills the details. The commands at the end change flags through short-lived STraceFile
 * objects and then tell the table data. Rows count shown lines and records count trace entries, so
 * recordForRow and rowForRecord must convert between them.
 */
#include "PacketTracer/SRecordTableWidget.h"

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SDataInstanceView.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "Manager/SMessageBox.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

SRecordPageModel::SRecordPageModel(SRecordTableData *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    // The window starts with as many rows as the source has, up to the capacity.
    m_rows = std::clamp(m_source->rowCount(), 0, m_capacity);
    // A source reset is passed on in two halves. The begin half must run while the old row count
    // still holds, so that attached views can drop their indexes in time.
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        // The first row is clamped before the count, which is worked out from it. With capacity 20
        // and first row 90, a source that shrinks from 110 to 50 rows gives first row 30 and 20
        // rows.
        m_first = std::clamp(m_first, 0, lastFirstRow());
        m_rows = std::clamp(m_source->rowCount() - m_first, 0, m_capacity);
        endResetModel();
    });
    connect(m_source, &QAbstractItemModel::dataChanged, this, &SRecordPageModel::sourceDataChanged);
}

int SRecordPageModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent must report zero rows, and likewise zero columns
    // below.
    return parent.isValid() ? 0 : m_rows;
}

int SRecordPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant SRecordPageModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before the window shrank may lie past its end. It gets an empty value
    // instead of a row outside the window.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    // With the window starting at row 100, window row 3 reads source row 103.
    return m_source->data(m_source->index(m_first + index.row(), index.column()), role);
}

QVariant SRecordPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column headings come from the source. Row headings keep Qt's plain numbering, which counts
    // within the window.
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SRecordPageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows)
        return false;
    // No dataChanged is emitted here: a change that the source announces comes back through
    // sourceDataChanged.
    return m_source->setData(m_source->index(m_first + index.row(), index.column()), value, role);
}

Qt::ItemFlags SRecordPageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return m_source->flags(m_source->index(m_first + index.row(), index.column()));
}

int SRecordPageModel::lastFirstRow() const
{
    // The highest first row that still leaves the window full. 110 rows with capacity 20 give 90,
    // and 12 rows give 0, since they all fit at once.
    return std::max(0, m_source->rowCount() - m_capacity);
}

// Moves and resizes the window without a model reset. Rows are added or removed at the end, and
// the rows that stay are announced as changed when their content has moved. The view's selection
// keeps its window row numbers through this, so the widget has to correct it afterwards in
// windowChanged.
void SRecordPageModel::setWindow(int first, int capacity)
{
    // At least one row, since a capacity of 0 would leave the window empty whatever the source
    // holds.
    m_capacity = std::max(1, capacity);
    first = std::clamp(first, 0, lastFirstRow());
    const int rows = std::clamp(m_source->rowCount() - first, 0, m_capacity);
    const bool moved = first != m_first;
    // Taken before m_rows is overwritten: the rows that exist both before and after the move.
    const int kept = std::min(rows, m_rows);
    if (rows > m_rows) {
        // The new first row and count must be set between begin and end, as Qt expects the count
        // to change there. Growing from 20 to 25 rows at first row 90 of 110 moves the first row
        // to 85 and inserts window rows 20 to 24.
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_first = first;
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_first = first;
        m_rows = rows;
        endRemoveRows();
    } else {
        m_first = first;
    }
    // The kept rows have the same numbers but now show other source rows, so the view must read
    // them again. Inserted rows are new to the view and need no such notice.
    if (moved && kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
}

void SRecordPageModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    // Cuts the changed range down to the window and counts it from the window's top. For a window
    // of rows 100 to 119, a change of rows 90 to 105 becomes 0 to 5. A change of rows 10 to 20
    // gives 0 to -80 and is dropped below, as is a change past the end or in an empty window.
    const int from = std::max(topLeft.row(), m_first) - m_first;
    const int to = std::min(bottomRight.row(), m_first + m_rows - 1) - m_first;
    if (from > to)
        return;
    emit dataChanged(index(from, topLeft.column()), index(to, bottomRight.column()), roles);
}

STableWidget::STableWidget(QWidget *owner)
    : QTableView(owner)
{
    // A bar that came and went with the column widths would change the viewport height, and with
    // it the number of rows in the window.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The window always fits the view; its owner's scroll bar moves it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setMaximumSize(1200, 900);
    setSortingEnabled(false);
    setMouseTracking(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows must really be RowHeight high, because windowRows divides the viewport height by it.
    // Fixed sections stop the user from resizing them, and the minimum of 1 keeps a style's larger
    // minimum from overriding the default size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

STableWidget::~STableWidget() = default;

void STableWidget::keyPressEvent(QKeyEvent *event)
{
    // The handler may be empty, as it is once the owner is being destroyed. Keys it turns down get
    // the usual table handling.
    if (navigate && navigate(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void STableWidget::wheelEvent(QWheelEvent *event)
{
    // Sideways turns still scroll the columns.
    const QPoint delta = event->angleDelta();
    if (wheel && std::abs(delta.y()) >= std::abs(delta.x()))
        wheel(event);
    else
        QTableView::wheelEvent(event);
}

void STableWidget::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the table first. The signal leads to setFirstRow, which measures the
    // viewport again.
    QTableView::resizeEvent(event);
    emit viewportResized();
}

struct SRecordTableWidget::Private
{
    // The raw pointers in this struct refer to objects created with the widget as parent, so Qt
    // deletes them and this struct does not.
    SRecordTableData *tableData = nullptr;
    SRecordPageModel *page = nullptr;
    QHBoxLayout *mainLayout = nullptr;
    STableWidget *table = nullptr;
    QScrollBar *scrollBar = nullptr;
    // The current row of the whole table: the view's own current index only
    // covers the window, and the row may be out of it.
    int currentRow = -1;
    // Set while the window moves, so the view's index changes that follow
    // are not taken for the user's.
    bool shifting = false;
    SDataInstanceView *detailView = nullptr;
    QTreeWidget *queueTree = nullptr;
    QPointer<QWidget> owner;
    // The dialog belongs to the caller and may be deleted at any time. QPointer then turns null by
    // itself.
    QPointer<QProgressDialog> progressDialog;
    // The current row when the details were last filled, or -1. It lets recordItemSelected skip a
    // row it has already shown.
    int lastSelectedRow = -1;
    // Makes refresh do nothing once it is set.
    bool destroyed = false;
    bool sorted = false;
    // The command state.
    bool relatedMode = false;
    // While set, the moves among marked or related records and both related marking commands
    // refuse to run. It is set by hideRecords and cleared by showAll, by filter, and by showMarked
    // when no record is left hidden by Hide.
    bool rowsHidden = false;
    bool allMarked = false;
    // While set, moveFirst, moveLast, moveNext and movePrevious do nothing.
    bool markedOnly = false;
    bool markedHidden = false;
    bool nothingHidden = true;
};

namespace {

using SRecordFlag = STraceFile::RecordFlag;

// The two sentences of the refusals stand apart by a run of blanks.
QString recordTableRefusal(int blanks, const char *tail)
{
    return QStringLiteral("Some of the records are hidden as a result of hide or filter record operation.")
           + QString(blanks, QLatin1Char(' ')) + QLatin1String(tail);
}

// Each pair of texts differs just in the closing full stop.
const char *const kRecordTableRelatedHidden = "Please select \"Show All\" before searching related records.";
const char *const kRecordTableRelatedHiddenLast = "Please select \"Show All\" before searching related records";
const char *const kRecordTableMarkedHidden = "Please select \"Show All\" before searching marked records.";
const char *const kRecordTableMarkedHiddenLast = "Please select \"Show All\" before searching marked records";

QString recordTableMixedMarks()
{
    return QStringLiteral("You are attempting to make a new selection on a previous result of a marking operation.")
           + QString(15, QLatin1Char(' '))
           + QStringLiteral("Please select \"Unmark All\" or \"Unmark Related\" before making any new selections.");
}

} // namespace

void SRecordTableWidget::fitHeadings()
{
    // Every heading readable from the start: no column narrower than its title.
    QHeaderView *header = d->table->horizontalHeader();
    // Columns are widened but not narrowed, so a width set in buildView or by the user survives
    // the call after each reset. A column of 100 with a hint of 130 becomes 130, while one of 170
    // with a hint of 90 stays at 170.
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
}

SRecordTableWidget::SRecordTableWidget(QWidget *parent, const QString &, QProgressDialog *progress)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->progressDialog = progress;
    d->owner = parent;
    d->tableData = new SRecordTableData(this);
    // The handler receives a row of the whole table, not a window row or a record number.
    d->tableData->setMarkClickHandler([this](quint64 row, bool on) { markClicked(row, on); });
    // Must follow the creation of the table data, which the page model reads at once in its
    // constructor.
    buildView();
    // No hook on QObject::destroyed here: QWidget re-enables signals and emits it
    // after this class (and d) is gone; the destructor marks the state itself.
}

SRecordTableWidget::~SRecordTableWidget()
{
    d->destroyed = true;
    // This silences the widget's own signals but not those of its parts, so the connections from
    // the parts are cut one by one below.
    blockSignals(true);
    // The parts outlive d while QWidget deletes them: none may call back.
    d->table->navigate = {};
    d->table->wheel = {};
    d->scrollBar->disconnect(this);
    d->table->disconnect(this);
    d->page->disconnect(this);
    d->table->selectionModel()->disconnect(this);
    if (d->table)
        d->table->setModel(nullptr);
}

SRecordPageModel *SRecordTableWidget::pageModel() const { return d->page; }
QScrollBar *SRecordTableWidget::rowScrollBar() const { return d->scrollBar; }

int SRecordTableWidget::windowRows() const
{
    // Whole rows that fit, leaving out a partial one at the bottom. If RowHeight were 20, a
    // viewport 215 high would give 10. The result is at least 1, even before the widget has been
    // laid out.
    return std::max(1, d->table->viewport()->height() / STableWidget::RowHeight);
}

// Moves the window here and nowhere else. The value may be out of range, because setWindow clamps
// it.
void SRecordTableWidget::setFirstRow(int first)
{
    // Removing window rows can make the selection model move or drop its current index. The flag
    // keeps viewCurrentChanged from storing that as a new current row.
    d->shifting = true;
    d->page->setWindow(first, windowRows());
    d->shifting = false;
    windowChanged();
}

void SRecordTableWidget::scrollToRow(int row)
{
    // Moves the window no further than needed. With rows 100 to 119 in view, row 95 becomes the
    // top row, and row 125 becomes the bottom one with first row 106. A row already in view moves
    // nothing, unless the viewport height has changed since the window was set.
    const int first = d->page->firstRow();
    const int rows = windowRows();
    if (row < first)
        setFirstRow(row);
    else if (row >= first + rows)
        setFirstRow(row - rows + 1);
    else if (rows != d->page->capacity())
        setFirstRow(first);
}

void SRecordTableWidget::windowChanged()
{
    const int first = d->page->firstRow();
    {
        // Setting the range or the value would emit valueChanged, which is connected to
        // setFirstRow and would lead back here.
        const QSignalBlocker quiet(d->scrollBar);
        d->scrollBar->setRange(0, d->page->lastFirstRow());
        d->scrollBar->setPageStep(d->page->capacity());
        d->scrollBar->setValue(first);
    }
    // The view's current index and selection stand for a row of the window:
    // put them back on the current row, or drop them while it is out of view.
    d->shifting = true;
    // Current row 105 in a window that starts at 100 is window row 5. A negative result, or one
    // past the window's rows, means the row is out of view.
    const int inWindow = d->currentRow - first;
    QItemSelectionModel *selection = d->table->selectionModel();
    if (d->currentRow >= 0 && inWindow >= 0 && inWindow < d->page->rowCount()) {
        if (d->table->currentIndex().row() != inWindow || !selection->isRowSelected(inWindow, QModelIndex()))
            selectInWindow(inWindow);
    } else if (selection->hasSelection() || selection->currentIndex().isValid()) {
        // This clears the view's selection but leaves d->currentRow alone, because shifting is
        // set. Scrolling back therefore selects the row again. The details stay as they are, since
        // recordItemSelected returns early without a selection.
        selection->clear();
    }
    d->shifting = false;
}

// The row counts from the top of the window and must lie within it. The current column is kept, or
// column 0 is used if there is none.
void SRecordTableWidget::selectInWindow(int row)
{
    // Not QTableView::selectRow: that reads the keys held down, so a row
    // reached through a Ctrl shortcut would be toggled instead of selected.
    const int column = std::max(d->table->currentIndex().column(), 0);
    d->table->selectionModel()->setCurrentIndex(d->page->index(row, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SRecordTableWidget::viewCurrentChanged()
{
    if (d->shifting)
        return;
    const QModelIndex current = d->table->currentIndex();
    // Turns a window row into a row of the whole table. An invalid index means no current row.
    d->currentRow = current.isValid() ? d->page->firstRow() + current.row() : -1;
}

// Returns true when the key has been dealt with. On false, STableWidget hands the key to
// QTableView.
bool SRecordTableWidget::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    // Arrow and page keys on the keypad carry this extra modifier, and without this step they
    // would fail the tests below.
    modifiers &= ~Qt::KeypadModifier;
    const int rows = rowCount();
    if (rows == 0)
        return false;
    // With no current row, the paging keys count from row 0.
    const int current = std::max(d->currentRow, 0);
    const int page = d->page->capacity();
    int target = -1;
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            target = current - 1;
            break;
        case Qt::Key_Down:
            // With no current row, Down goes to row 0 and not to row 1.
            target = d->currentRow < 0 ? 0 : current + 1;
            break;
        case Qt::Key_PageUp:
            target = current - page;
            break;
        case Qt::Key_PageDown:
            target = current + page;
            break;
        default:
            return false;
        }
    } else if (modifiers == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        target = key == Qt::Key_Home ? 0 : rows - 1;
    } else {
        // Other combinations, such as Shift with an arrow, are left to QTableView, which knows
        // just the rows of the window.
        return false;
    }
    // Clamping makes a long step stop at the edge, where selectRow would ignore it. With 110 rows,
    // Page Down by 20 from row 100 asks for 120 and lands on 109.
    selectRow(std::clamp(target, 0, rows - 1));
    return true;
}

void SRecordTableWidget::buildView()
{
    d->table = new STableWidget(this);
    d->page = new SRecordPageModel(d->tableData, this);
    // setModel gives the view a new selection model, so the connections to that model further down
    // must come after it.
    d->table->setModel(d->page);
    d->scrollBar = new QScrollBar(Qt::Vertical, this);
    d->scrollBar->setSingleStep(1);
    d->detailView = new SDataInstanceView(this);
    d->detailView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    d->detailView->setMaximumSize(30000, 70);
    d->queueTree = new QTreeWidget(this);
    d->queueTree->setColumnCount(1);
    d->queueTree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    d->queueTree->setMaximumSize(30000, 70);
    auto *box = new QGroupBox(QStringLiteral("Action Details"), this);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(d->detailView);
    boxLayout->addWidget(d->queueTree);
    d->mainLayout = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    auto *tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(d->table);
    tableRow->addWidget(d->scrollBar);
    column->addLayout(tableRow);
    column->addWidget(box);
    d->mainLayout->addLayout(column);
    // Columns 7 and 8 exist only if there are more than eight. Their widths are set before
    // fitHeadings, which may still widen them.
    if (d->tableData->columnCount() > 8) {
        d->table->setColumnWidth(7, 170);
        d->table->setColumnWidth(8, 130);
    }
    fitHeadings();
    // Only the selection drives the details: the view moves the current index
    // before it selects, so reacting to that would show the row being left.
    connect(d->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SRecordTableWidget::recordItemSelected);
    connect(d->table->horizontalHeader(), &QHeaderView::sectionClicked, this, &SRecordTableWidget::enableTableSort);
    connect(d->table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SRecordTableWidget::viewCurrentChanged);
    // After a reset the same row may hold another record. The remembered rows are dropped before
    // windowChanged, which would otherwise select by the old number.
    connect(d->page, &QAbstractItemModel::modelReset, this, [this] {
        d->lastSelectedRow = -1;
        d->currentRow = -1;
        fitHeadings();
        windowChanged();
    });
    connect(d->scrollBar, &QScrollBar::valueChanged, this, &SRecordTableWidget::setFirstRow);
    // The first row stays the same while the capacity follows the new height. Near the end of the
    // table, setWindow pulls the first row up so that a taller window is still filled.
    connect(d->table, &STableWidget::viewportResized, this, [this] { setFirstRow(d->page->firstRow()); });
    d->table->navigate = [this](int key, Qt::KeyboardModifiers modifiers) { return navigate(key, modifiers); };
    // The scroll bar turns the wheel event into a new value, which reaches setFirstRow through
    // valueChanged.
    d->table->wheel = [this](QWheelEvent *event) { QCoreApplication::sendEvent(d->scrollBar, event); };
    d->queueTree->header()->hide();
    d->queueTree->hide();
    d->detailView->header()->hide();
    d->table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
}

void SRecordTableWidget::setProgressDialog(QProgressDialog *progress)
{
    d->progressDialog = progress;
}

SRecordTableData *SRecordTableWidget::tableData() const { return d->tableData; }
STableWidget *SRecordTableWidget::table() const { return d->table; }
SDataInstanceView *SRecordTableWidget::detailView() const { return d->detailView; }
QTreeWidget *SRecordTableWidget::queueTree() const { return d->queueTree; }

int SRecordTableWidget::currentRow() const
{
    return d->currentRow;
}

int SRecordTableWidget::rowCount() const
{
    return d->tableData->rowCount();
}

// Also sets the trace file's cache size, which is why refresh calls it and ignores the result. It
// measures the whole widget less the heading, so it can differ from windowRows, which measures the
// viewport. The result may be 0, and callers that step by it raise it to 1.
int SRecordTableWidget::pageSize()
{
    const int header = d->table->horizontalHeader()->isHidden() ? 0 : d->table->horizontalHeader()->height();
    const int page = qMax(0, (height() - header) / STableWidget::RowHeight);
    STraceFile().setCacheSize(page + 1);
    return page;
}

void SRecordTableWidget::selectRow(int row)
{
    // Out-of-range rows are ignored, so callers may pass -1 or a row past the end without
    // checking.
    if (row < 0 || row >= rowCount())
        return;
    // Scrolling comes first: selectInWindow needs the row inside the window, and firstRow is read
    // after the move.
    scrollToRow(row);
    selectInWindow(row - d->page->firstRow());
}

void SRecordTableWidget::gotoRow(uint row)
{
    // Compared as unsigned before the cast to int, so a huge value is turned down instead of
    // becoming negative.
    if (row >= uint(rowCount()))
        return;
    selectRow(int(row));
    d->table->setFocus(Qt::OtherFocusReason);
}

void SRecordTableWidget::refresh()
{
    if (d->destroyed)
        return;
    if (d->tableData->isCurrentFile()) {
        pageSize();
        if (d->progressDialog) {
            d->progressDialog->setLabelText(QStringLiteral("Generating records for display ..."));
            d->progressDialog->setValue(d->progressDialog->maximum());
        }
    }
    // Forgets the dialog, so a later refresh leaves it alone unless setProgressDialog gives a new
    // one.
    d->progressDialog = nullptr;
    if (STabWidgetTracer::abortFileLoad)
        STabWidgetTracer::abortFileLoad = false;
    // A current row scrolled out of the window is still the selection.
    const int inWindow = d->currentRow - d->page->firstRow();
    const bool offWindow = d->currentRow >= 0 && (inWindow < 0 || inWindow >= d->page->rowCount());
    if (rowCount() > 0 && !offWindow && !d->table->selectionModel()->hasSelection()) {
        if (d->page->firstRow() != 0)
            setFirstRow(0);
        const QModelIndex first = d->page->index(0, 0);
        const QModelIndex last = d->page->index(0, d->page->columnCount() - 1);
        // Selects row 0 without making it current. If the view has no current index, currentRow
        // stays -1 and recordItemSelected takes the row from the selection instead.
        d->table->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Select);
    }
}

void SRecordTableWidget::moveFirst()
{
    // Row 0 is the first shown row, hidden rows or not.
    if (!d->markedOnly)
        selectRow(0);
}

void SRecordTableWidget::moveLast()
{
    // An empty table gives -1, which selectRow ignores.
    if (!d->markedOnly)
        selectRow(rowCount() - 1);
}

void SRecordTableWidget::recordItemSelected()
{
    // The selection may change before the current index says where to.
    viewCurrentChanged();
    const int current = currentRow();
    // Skips the work when windowChanged puts the selection back on the same row after scrolling. A
    // current row of -1 is let through, because a selection without a current index still has to
    // be shown.
    if (current == d->lastSelectedRow && current != -1)
        return;
    d->table->setAlternatingRowColors(true);
    if (rowCount() == 0 || !d->table->selectionModel()->hasSelection())
        return;
    const int first = d->page->firstRow();
    int row = current;
    // The current row may lie above the window or outside the selection. The first selected index
    // is then used: window row 3 with first row 100 stands for row 103.
    if (row < first || !d->table->selectionModel()->isRowSelected(row - first, QModelIndex())) {
        const QModelIndexList rows = d->table->selectionModel()->selectedIndexes();
        if (rows.isEmpty())
            return;
        row = first + rows.first().row();
    }
    const quint64 record = d->tableData->recordForRow(quint64(row));
    d->detailView->setDataInstances(d->tableData->recordHeaderGroups(quint64(row)));
    showQueueInformation(int(record));
    d->tableData->setCurrentRow(uint(row));
    // Stores current and not the row actually shown, because the next call compares it with
    // current.
    d->lastSelectedRow = current;
    emit selected(uint(record));
}

QStringList SRecordTableWidget::showQueueInformationTT(int record)
{
    // A negative record number gives an empty list, which makes showQueueInformation hide the
    // tree.
    return record < 0 ? QStringList() : d->tableData->queueWords(quint64(record));
}

void SRecordTableWidget::showQueueInformation(int record)
{
    const QStringList words = showQueueInformationTT(record);
    d->queueTree->clear();
    if (words.isEmpty()) {
        d->queueTree->hide();
        return;
    }
    auto *top = new QTreeWidgetItem(d->queueTree, {QStringLiteral("Queue Information")});
    // The first word is the ID and the second the priority. value() gives an empty string for a
    // missing word, so a short list does no harm.
    new QTreeWidgetItem(top, {QStringLiteral("Queue ID : ") + words.value(0)});
    new QTreeWidgetItem(top, {QStringLiteral("Queue Priority : ") + words.value(1)});
    top->setExpanded(true);
    d->queueTree->show();
}

void SRecordTableWidget::clearQueueInformation()
{
    d->queueTree->clear();
    d->queueTree->hide();
}

void SRecordTableWidget::enableTableSort(int column)
{
    SRecordTableData *model = d->tableData;
    // A new column sorts ascending; the same column again reverses the order.
    Qt::SortOrder order = Qt::AscendingOrder;
    // If the table is sorted by column 3 ascending, a click on 3 gives descending, and a click on
    // 5 then gives column 5 ascending.
    if (column == model->sortColumn())
        order = model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    const int keptRow = currentRow();
    // The record is looked up before sorting, since the row number means something else
    // afterwards. The last step finds its new row and selects it there.
    const quint64 keptRecord = keptRow >= 0 ? model->recordForRow(quint64(keptRow)) : 0;
    d->sorted = true;
    model->sortByColumn(column, order);
    d->table->horizontalHeader()->setSortIndicator(column, order);
    d->table->setAlternatingRowColors(true);
    if (keptRow >= 0)
        selectRow(int(model->rowForRecord(keptRecord)));
}

void SRecordTableWidget::setTimePrecision()
{
    d->tableData->timesChanged();
}

void SRecordTableWidget::slotDestroyed()
{
    d->destroyed = true;
}

// ---- record commands

bool SRecordTableWidget::relatedMode() const { return d->relatedMode; }
bool SRecordTableWidget::rowsHidden() const { return d->rowsHidden; }
bool SRecordTableWidget::markedOnly() const { return d->markedOnly; }
bool SRecordTableWidget::markedHidden() const { return d->markedHidden; }

void SRecordTableWidget::tell(const QString &text, const QString &title)
{
    SMessageBox::information(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Returns rows of the whole table, sorted and without duplicates. The sorting matters to
// stepFlagged, which starts from the topmost one.
QList<int> SRecordTableWidget::selectedRows() const
{
    QList<int> rows;
    const int first = d->page->firstRow();
    // Every row of every selected range, whole rows or single cells.
    for (const QItemSelectionRange &range : d->table->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // Ranges can share a row when single cells are selected, so repeats are left out.
            if (!rows.contains(first + row))
                rows.append(first + row);
        }
    }
    // A current row scrolled out of view has lost its selection in windowChanged but still counts
    // as selected here.
    const int inWindow = d->currentRow - first;
    if (d->currentRow >= 0 && (inWindow < 0 || inWindow >= d->page->rowCount()) && !rows.contains(d->currentRow))
        rows.append(d->currentRow);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SRecordTableWidget::selectRecord(quint64 record)
{
    // A hidden record has no row to go to, so the current row stays.
    if (!STraceFile().isRecordVisible(record))
        return;
    selectRow(int(d->tableData->rowForRecord(record)));
}

void SRecordTableWidget::moveNext()
{
    if (d->markedOnly)
        return;
    // With no current row this selects row 0. On the last row the target is past the end, and
    // selectRow ignores it.
    selectRow(d->currentRow + 1);
}

void SRecordTableWidget::movePrevious()
{
    if (d->markedOnly || d->currentRow <= 0)
        return;
    selectRow(d->currentRow - 1);
}

void SRecordTableWidget::moveNextPage()
{
    selectRow(std::max(d->currentRow, 0) + std::max(1, pageSize()));
}

void SRecordTableWidget::movePreviousPage()
{
    const int target = d->currentRow - std::max(1, pageSize());
    // With less than a page above, the window moves to the top but the current row is kept.
    if (target < 0)
        setFirstRow(0);
    else
        selectRow(target);
}

void SRecordTableWidget::moveFindFirst()
{
    selectRow(int(d->tableData->findFirst()));
}

void SRecordTableWidget::moveFindNext()
{
    const qint64 row = d->tableData->findNext(d->currentRow);
    // A negative row means that nothing was found.
    if (row < 0) {
        tell(tr("No records found"));
        return;
    }
    selectRow(int(row));
}

void SRecordTableWidget::moveFirstMarked()
{
    if (d->rowsHidden) {
        tell(tr(qPrintable(recordTableRefusal(60, kRecordTableMarkedHidden))));
        return;
    }
    STraceFile file;
    if (file.flagCount(SRecordFlag::Marked) == 0)
        tell(tr("Please mark some records."));
    else
        selectRecord(file.flaggedRecord(SRecordFlag::Marked, 0));
}

void SRecordTableWidget::moveLastMarked()
{
    if (d->rowsHidden) {
        tell(tr(qPrintable(recordTableRefusal(60, kRecordTableMarkedHiddenLast))));
        return;
    }
    STraceFile file;
    const quint64 count = file.flagCount(SRecordFlag::Marked);
    // The count is unsigned, so zero must be handled first: count - 1 would wrap to a huge number.
    if (count == 0)
        tell(tr("Please mark some records."));
    else
        selectRecord(file.flaggedRecord(SRecordFlag::Marked, count - 1));
}

void SRecordTableWidget::moveFirstRelated()
{
    if (d->rowsHidden) {
        tell(tr(qPrintable(recordTableRefusal(60, kRecordTableRelatedHidden))));
        return;
    }
    STraceFile file;
    if (file.flagCount(SRecordFlag::Related) > 0)
        selectRecord(file.flaggedRecord(SRecordFlag::Related, 0));
}

void SRecordTableWidget::moveLastRelated()
{
    if (d->rowsHidden) {
        tell(tr(qPrintable(recordTableRefusal(60, kRecordTableRelatedHiddenLast))));
        return;
    }
    STraceFile file;
    const quint64 count = file.flagCount(SRecordFlag::Related);
    // As with the marked records, the test keeps count - 1 from wrapping at zero.
    if (count > 0)
        selectRecord(file.flaggedRecord(SRecordFlag::Related, count - 1));
}

// Serves the next and previous commands for marked and related records. It finds the place of the
// topmost selected record among the flagged ones and moves one place on or back.
void SRecordTableWidget::stepFlagged(bool related, bool forward)
{
    const SRecordFlag flag = related ? SRecordFlag::Related : SRecordFlag::Marked;
    if (d->rowsHidden) {
        tell(tr(qPrintable(related ? recordTableRefusal(60, kRecordTableRelatedHidden)
                                   : recordTableRefusal(60, kRecordTableMarkedHiddenLast))));
        return;
    }
    STraceFile file;
    const quint64 count = file.flagCount(flag);
    // The marked steps check the list first and the related steps the
    // selection first, each with its own texts.
    if (!related && count == 0) {
        tell(tr(forward ? "Please mark some records." : "No items marked! Please mark item(s)."));
        return;
    }
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        if (related)
            tell(tr("No items selected! Please select a marked related item."));
        else if (forward)
            tell(QStringLiteral("No items selected! Please select a marked item."), QStringLiteral("Warning"));
        else
            tell(tr("No items selected! Please select a marked item."));
        return;
    }
    if (related && count == 0)
        return;
    const quint64 record = d->tableData->recordForRow(quint64(rows.first()));
    // The place of the record among the flagged ones, -1 when it is not one.
    const qint64 place = file.hasFlag(flag, record) ? qint64(file.flagRank(flag, record)) : -1;
    // A marked step has to start from a marked record. A related step may start elsewhere and goes
    // on with place -1.
    if (!related && place < 0) {
        if (forward)
            tell(QStringLiteral("Please select a marked record."), QStringLiteral("Warning"));
        else
            tell(tr("Please select a marked record."));
        return;
    }
    // With records 4, 9 and 20 flagged and 9 selected, the place is 1: forward goes to 20 and back
    // goes to 4. From place -1, forward gives 0, the first related record, and back gives -2,
    // which ends in the message below.
    const qint64 target = forward ? place + 1 : place - 1;
    if (target >= 0 && target < qint64(count)) {
        selectRecord(file.flaggedRecord(flag, quint64(target)));
        return;
    }
    if (related)
        tell(tr(forward ? "Last Marked Reached Please Use Previous Mark"
                        : "First 'Marked' reached. Please Use 'Next Marked'"));
    else
        tell(tr(forward ? "Last Marked Reached. Please Use \"Previous Marked\""
                        : "First 'Marked' reached. Please Use 'Next Marked'"));
}

void SRecordTableWidget::moveNextMarked() { stepFlagged(false, true); }
void SRecordTableWidget::movePreviousMarked() { stepFlagged(false, false); }
void SRecordTableWidget::moveNextRelated() { stepFlagged(true, true); }
void SRecordTableWidget::movePreviousRelated() { stepFlagged(true, false); }

void SRecordTableWidget::toggleMark()
{
    if (d->relatedMode) {
        tell(tr(qPrintable(recordTableMixedMarks())));
        return;
    }
    STraceFile file;
    for (int row : selectedRows()) {
        const quint64 record = d->tableData->recordForRow(quint64(row));
        // Each selected record is flipped by itself, so a mixed selection stays mixed, the other
        // way round.
        file.setFlag(SRecordFlag::Marked, record, !file.isRecordMarked(record));
    }
    d->table->setAlternatingRowColors(true);
    d->tableData->marksChanged();
}

void SRecordTableWidget::markAll()
{
    if (d->relatedMode) {
        tell(tr(qPrintable(recordTableMixedMarks())));
        return;
    }
    d->allMarked = true;
    d->tableData->markAll();
    d->table->setAlternatingRowColors(true);
}

void SRecordTableWidget::unmarkAll()
{
    // Leaving related mode lets toggleMark and markAll work again. The Related flags are cleared
    // here and the marks by the table data.
    d->relatedMode = false;
    d->allMarked = false;
    STraceFile().clearFlags(SRecordFlag::Related);
    d->tableData->unmarkAll();
}

void SRecordTableWidget::markRelated()
{
    if (d->rowsHidden) {
        tell(tr(qPrintable(recordTableRefusal(60, "Please select \"Show All\" before making any new selections."))));
        return;
    }
    STraceFile file;
    file.clearFlags(SRecordFlag::Related);
    // The old relation is already gone, and the next check may return, so the change is announced
    // now.
    d->tableData->marksChanged();
    // The relation of the first marked record, shown or not.
    if (file.flagCount(SRecordFlag::Marked) == 0) {
        tell(tr("Mark atleast one record."));
        return;
    }
    // The relation is built from the first marked record alone, at place 0. Further marked records
    // do not choose it.
    file.markRelatedRecords(file.flaggedRecord(SRecordFlag::Marked, 0), true);
    d->relatedMode = true;
    d->tableData->marksChanged();
}

void SRecordTableWidget::unmarkRelated()
{
    if (d->relatedMode) {
        if (d->rowsHidden) {
            tell(tr(qPrintable(recordTableRefusal(64, "Please select \"Show All\" before unmarking related records."))));
            return;
        }
        // Clears just the Related flags, so records marked by hand keep their marks.
        STraceFile().clearFlags(SRecordFlag::Related);
        d->tableData->marksChanged();
    } else {
        tell(tr("No previous records are marked using \"Mark Related\" option"));
    }
    d->relatedMode = false;
}

// Returns true when the record does not belong with those already chosen, so true means that the
// click is refused.
bool SRecordTableWidget::compareRelatedMark(quint64 record) const
{
    STraceFile file;
    // The first other record whose box is on: a related one, else a marked one.
    qint64 other = -1;
    for (SRecordFlag flag : {SRecordFlag::Related, SRecordFlag::Marked}) {
        const quint64 count = file.flagCount(flag);
        // Two candidates are enough, since at most one of them can be the record itself. With 7
        // and 12 flagged and record 7 given, the second pass finds 12.
        for (quint64 n = 0; n < std::min<quint64>(count, 2) && other < 0; ++n) {
            if (file.flaggedRecord(flag, n) != record)
                other = qint64(file.flaggedRecord(flag, n));
        }
        if (other >= 0)
            break;
    }
    QString node, sequence, otherNode, otherSequence;
    file.relationOf(record, &node, &sequence);
    if (other >= 0)
        file.relationOf(quint64(other), &otherNode, &otherSequence);
    // A difference in either part is enough for a mismatch.
    return node != otherNode || sequence != otherSequence;
}

void SRecordTableWidget::markClicked(quint64 row, bool on)
{
    STraceFile file;
    const quint64 record = d->tableData->recordForRow(row);
    if (d->relatedMode) {
        if (on && compareRelatedMark(record)) {
            tell(tr(qPrintable(QStringLiteral("You have selected multiple combinations for Originating Node and "
                                              "Message Sequence Number.")
                               + QString(19, QLatin1Char(' '))
                               + QStringLiteral("Please either select a single record or records with common "
                                                "Originating Node and Message Sequence Number."))));
        } else if (on) {
            file.setFlag(SRecordFlag::Related, record, true);
        } else {
            // The box stands for both kinds: switching it off clears both.
            file.setFlag(SRecordFlag::Related, record, false);
            file.setFlag(SRecordFlag::Marked, record, false);
        }
    } else {
        file.setFlag(SRecordFlag::Marked, record, on);
    }
    // Runs after a refused click too, so the table can show the box again as the flags have it.
    d->tableData->marksChanged();
    selectRow(int(row));
    d->table->setAlternatingRowColors(true);
}

void SRecordTableWidget::hideRecords()
{
    const QList<int> rows = selectedRows();
    d->rowsHidden = true;
    d->nothingHidden = false;
    STraceFile file;
    // Records first: hiding changes which record a row shows.
    QList<quint64> records;
    for (int row : rows)
        records.append(d->tableData->recordForRow(quint64(row)));
    for (quint64 record : std::as_const(records)) {
        // The record is hidden, and the flag notes that Hide was the reason. showMarked,
        // hideMarked and filter later use or clear that flag.
        file.hideRecord(record);
        file.setFlag(SRecordFlag::HiddenByHide, record, true);
    }
    d->table->setAlternatingRowColors(true);
    d->tableData->reload();
}

void SRecordTableWidget::showAll()
{
    STraceFile file;
    file.clearFlags(SRecordFlag::HiddenByHide);
    file.clearFlags(SRecordFlag::HiddenByFilter);
    file.showAllRecords();
    // The reload comes after the flags are cleared and before the selection, because selectRow
    // checks against the new row count.
    d->tableData->reload();
    d->rowsHidden = false;
    d->nothingHidden = true;
    d->markedHidden = false;
    setFirstRow(0);
    selectRow(0);
    d->table->setAlternatingRowColors(true);
}

void SRecordTableWidget::showMarked()
{
    const SRecordFlag which = d->relatedMode ? SRecordFlag::Related : SRecordFlag::Marked;
    d->markedOnly = true;
    d->markedHidden = false;
    d->nothingHidden = false;
    STraceFile file;
    file.showOnlyFlagged(which);
    // The records about to be shown no longer count as hidden by Hide or by the filter. The count
    // below then covers just those that remain hidden by Hide.
    file.removeFlags(SRecordFlag::HiddenByHide, which);
    file.removeFlags(SRecordFlag::HiddenByFilter, which);
    // Records hidden by Hide that are not marked stay hidden, and so does
    // their refusal.
    if (file.flagCount(SRecordFlag::HiddenByHide) == 0)
        d->rowsHidden = false;
    d->table->setAlternatingRowColors(true);
    d->tableData->reload();
}

void SRecordTableWidget::hideMarked()
{
    const SRecordFlag which = d->relatedMode ? SRecordFlag::Related : SRecordFlag::Marked;
    STraceFile file;
    // Takes the records off the Hide list before they are hidden as marked or related ones, so
    // they do not count under both.
    file.removeFlags(SRecordFlag::HiddenByHide, which);
    file.hideFlagged(which);
    d->markedOnly = false;
    d->markedHidden = true;
    d->nothingHidden = false;
    d->table->setAlternatingRowColors(true);
    d->tableData->reload();
}

void SRecordTableWidget::filter()
{
    STraceFile file;
    d->rowsHidden = false;
    // The filter starts from every record: rows hidden by hand come back.
    file.clearFlags(SRecordFlag::HiddenByHide);
    file.clearFlags(SRecordFlag::HiddenByFilter);
    file.showAllRecords();
    d->tableData->filter();
    // Copies the filter's result into flags. This must happen before clearHiddenByFilter empties
    // the list.
    for (quint64 record : d->tableData->hiddenByFilter())
        file.setFlag(SRecordFlag::HiddenByFilter, record, true);
    // With matches, the filtered table starts afresh: marks and relations are dropped, the modes
    // are reset and the order goes back to the index column.
    if (d->tableData->rowCount() > 0) {
        d->markedHidden = d->markedOnly = d->relatedMode = d->nothingHidden = false;
        d->allMarked = false;
        file.clearFlags(SRecordFlag::Related);
        file.unmarkAllRecords();
        d->tableData->sortByColumn(SRecordTableData::IndexColumn, Qt::AscendingOrder);
        d->table->horizontalHeader()->setSortIndicator(SRecordTableData::IndexColumn, Qt::AscendingOrder);
        d->tableData->clearHiddenByFilter();
        d->tableData->marksChanged();
        return;
    }
    // Without a match the table is left empty, while the marks and the marked and related modes
    // stay as they were.
    file.hideAllRecords();
    d->tableData->reload();
    tell(tr("No such records found! \nPlease reload file to view records."));
}
