#include "PacketTracer/SRecordTableWidget.h"

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SDataInstanceView.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/STabWidgetTracer.h"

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
    m_rows = std::clamp(m_source->rowCount(), 0, m_capacity);
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        m_first = std::clamp(m_first, 0, lastFirstRow());
        m_rows = std::clamp(m_source->rowCount() - m_first, 0, m_capacity);
        endResetModel();
    });
    connect(m_source, &QAbstractItemModel::dataChanged, this, &SRecordPageModel::sourceDataChanged);
}

int SRecordPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SRecordPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant SRecordPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    return m_source->data(m_source->index(m_first + index.row(), index.column()), role);
}

QVariant SRecordPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SRecordPageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return m_source->flags(m_source->index(m_first + index.row(), index.column()));
}

int SRecordPageModel::lastFirstRow() const
{
    return std::max(0, m_source->rowCount() - m_capacity);
}

void SRecordPageModel::setWindow(int first, int capacity)
{
    m_capacity = std::max(1, capacity);
    first = std::clamp(first, 0, lastFirstRow());
    const int rows = std::clamp(m_source->rowCount() - first, 0, m_capacity);
    const bool moved = first != m_first;
    const int kept = std::min(rows, m_rows);
    if (rows > m_rows) {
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
    if (moved && kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
}

void SRecordPageModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    const int from = std::max(topLeft.row(), m_first) - m_first;
    const int to = std::min(bottomRight.row(), m_first + m_rows - 1) - m_first;
    if (from > to)
        return;
    emit dataChanged(index(from, topLeft.column()), index(to, bottomRight.column()), roles);
}

STableWidget::STableWidget(QWidget *owner)
    : QTableView(owner)
{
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
    QTableView::resizeEvent(event);
    emit viewportResized();
}

struct SRecordTableWidget::Private
{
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
    QPointer<QProgressDialog> progressDialog;
    int lastSelectedRow = -1;
    bool destroyed = false;
    bool sorted = false;
};

SRecordTableWidget::SRecordTableWidget(QWidget *parent, const QString &, QProgressDialog *progress)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->progressDialog = progress;
    d->owner = parent;
    d->tableData = new SRecordTableData(this);
    buildView();
    // No hook on QObject::destroyed here: QWidget re-enables signals and emits it
    // after this class (and d) is gone; the destructor marks the state itself.
}

SRecordTableWidget::~SRecordTableWidget()
{
    d->destroyed = true;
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
    return std::max(1, d->table->viewport()->height() / STableWidget::RowHeight);
}

void SRecordTableWidget::setFirstRow(int first)
{
    d->shifting = true;
    d->page->setWindow(first, windowRows());
    d->shifting = false;
    windowChanged();
}

void SRecordTableWidget::scrollToRow(int row)
{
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
        const QSignalBlocker quiet(d->scrollBar);
        d->scrollBar->setRange(0, d->page->lastFirstRow());
        d->scrollBar->setPageStep(d->page->capacity());
        d->scrollBar->setValue(first);
    }
    // The view's current index and selection stand for a row of the window:
    // put them back on the current row, or drop them while it is out of view.
    d->shifting = true;
    const int inWindow = d->currentRow - first;
    QItemSelectionModel *selection = d->table->selectionModel();
    if (d->currentRow >= 0 && inWindow >= 0 && inWindow < d->page->rowCount()) {
        if (d->table->currentIndex().row() != inWindow || !selection->isRowSelected(inWindow, QModelIndex()))
            selectInWindow(inWindow);
    } else if (selection->hasSelection() || selection->currentIndex().isValid()) {
        selection->clear();
    }
    d->shifting = false;
}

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
    d->currentRow = current.isValid() ? d->page->firstRow() + current.row() : -1;
}

bool SRecordTableWidget::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    modifiers &= ~Qt::KeypadModifier;
    const int rows = rowCount();
    if (rows == 0)
        return false;
    const int current = std::max(d->currentRow, 0);
    const int page = d->page->capacity();
    int target = -1;
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            target = current - 1;
            break;
        case Qt::Key_Down:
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
        return false;
    }
    selectRow(std::clamp(target, 0, rows - 1));
    return true;
}

void SRecordTableWidget::buildView()
{
    d->table = new STableWidget(this);
    d->page = new SRecordPageModel(d->tableData, this);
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
    if (d->tableData->columnCount() > 8) {
        d->table->setColumnWidth(7, 170);
        d->table->setColumnWidth(8, 130);
    }
    // Only the selection drives the details: the view moves the current index
    // before it selects, so reacting to that would show the row being left.
    connect(d->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SRecordTableWidget::recordItemSelected);
    connect(d->table->horizontalHeader(), &QHeaderView::sectionClicked, this, &SRecordTableWidget::enableTableSort);
    connect(d->table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SRecordTableWidget::viewCurrentChanged);
    connect(d->page, &QAbstractItemModel::modelReset, this, [this] {
        d->lastSelectedRow = -1;
        d->currentRow = -1;
        windowChanged();
    });
    connect(d->scrollBar, &QScrollBar::valueChanged, this, &SRecordTableWidget::setFirstRow);
    connect(d->table, &STableWidget::viewportResized, this, [this] { setFirstRow(d->page->firstRow()); });
    d->table->navigate = [this](int key, Qt::KeyboardModifiers modifiers) { return navigate(key, modifiers); };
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

int SRecordTableWidget::pageSize()
{
    const int header = d->table->horizontalHeader()->isHidden() ? 0 : d->table->horizontalHeader()->height();
    const int page = qMax(0, (height() - header) / STableWidget::RowHeight);
    STraceFile().setCacheSize(page + 1);
    return page;
}

void SRecordTableWidget::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    scrollToRow(row);
    selectInWindow(row - d->page->firstRow());
}

void SRecordTableWidget::gotoRow(uint row)
{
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
        d->table->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::Select);
    }
}

void SRecordTableWidget::moveFirst()
{
    selectRow(0);
}

void SRecordTableWidget::moveLast()
{
    selectRow(rowCount() - 1);
}

void SRecordTableWidget::recordItemSelected()
{
    // The selection may change before the current index says where to.
    viewCurrentChanged();
    const int current = currentRow();
    if (current == d->lastSelectedRow && current != -1)
        return;
    d->table->setAlternatingRowColors(true);
    if (rowCount() == 0 || !d->table->selectionModel()->hasSelection())
        return;
    const int first = d->page->firstRow();
    int row = current;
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
    d->lastSelectedRow = current;
    emit selected(uint(record));
}

QStringList SRecordTableWidget::showQueueInformationTT(int record)
{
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
    if (column == model->sortColumn())
        order = model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    const int keptRow = currentRow();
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
