#include "PacketTracer/SRecordTableWidget.h"

#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/SDataInstanceView.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/STabWidgetTracer.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QProgressDialog>
#include <QTreeWidget>

STableWidget::STableWidget(QWidget *owner)
    : QTableView(owner)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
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

struct SRecordTableWidget::Private
{
    SRecordTableData *tableData = nullptr;
    QHBoxLayout *mainLayout = nullptr;
    STableWidget *table = nullptr;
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
    if (d->table)
        d->table->setModel(nullptr);
}

void SRecordTableWidget::buildView()
{
    d->table = new STableWidget(this);
    d->table->setModel(d->tableData);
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
    column->addWidget(d->table);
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
    connect(d->tableData, &QAbstractItemModel::modelReset, this, [this] { d->lastSelectedRow = -1; });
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
    const QModelIndex current = d->table->currentIndex();
    return current.isValid() ? current.row() : -1;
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
    d->table->selectRow(row);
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
    if (rowCount() > 0 && !d->table->selectionModel()->hasSelection()) {
        const QModelIndex first = d->tableData->index(0, 0);
        const QModelIndex last = d->tableData->index(0, d->tableData->columnCount() - 1);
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
    const int current = currentRow();
    if (current == d->lastSelectedRow && current != -1)
        return;
    d->table->setAlternatingRowColors(true);
    if (rowCount() == 0 || !d->table->selectionModel()->hasSelection())
        return;
    int row = current;
    if (row < 0 || !d->table->selectionModel()->isRowSelected(row, QModelIndex())) {
        const QModelIndexList rows = d->table->selectionModel()->selectedIndexes();
        if (rows.isEmpty())
            return;
        row = rows.first().row();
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
