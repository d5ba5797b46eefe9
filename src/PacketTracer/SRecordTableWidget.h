#pragma once

#include <QTableView>
#include <QWidget>

#include <memory>

class QProgressDialog;
class QTreeWidget;
class SDataInstanceView;
class SRecordTableData;

// The record table itself: a view over the lazy model whose rows are all
// 20 pixels high, so that the page of one screen is known without layout.
class STableWidget : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    explicit STableWidget(QWidget *owner = nullptr);
    ~STableWidget() override;
};

// The page of one trace file's tab: the record table above an "Action
// Details" box with the selected record's header groups and its queue.
class SRecordTableWidget : public QWidget
{
    Q_OBJECT
public:
    SRecordTableWidget(QWidget *parent = nullptr, const QString &name = QString(),
                       QProgressDialog *progress = nullptr);
    ~SRecordTableWidget() override;

    void setProgressDialog(QProgressDialog *progress);
    int currentRow() const;
    int rowCount() const;
    // Selects the row and focuses the table; a row past the last selects nothing.
    void gotoRow(uint row);
    // Rows that fit the table's height; sets the file's cache window to one more.
    int pageSize();

    SRecordTableData *tableData() const;
    STableWidget *table() const;
    SDataInstanceView *detailView() const;
    QTreeWidget *queueTree() const;

signals:
    void selected(uint record);
    void sigRefreshRequired();

public slots:
    void refresh();
    void moveFirst();
    void moveLast();
    void setTimePrecision();
    void showQueueInformation(int record);
    QStringList showQueueInformationTT(int record);
    void clearQueueInformation();
    void recordItemSelected();
    void enableTableSort(int column);
    void slotDestroyed();

private:
    void buildView();
    void selectRow(int row);

    struct Private;
    std::unique_ptr<Private> d;
};
