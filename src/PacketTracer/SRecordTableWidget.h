#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressDialog;
class QScrollBar;
class QTreeWidget;
class SDataInstanceView;
class SRecordTableData;

// The rows of the record model that fit the view, from a first row on. The
// view only ever holds this window, so its header and selection keep a few
// rows whatever the size of the file; the window moves instead of the view.
class SRecordPageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SRecordPageModel(SRecordTableData *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int firstRow() const { return m_first; }
    int capacity() const { return m_capacity; }
    // The first row that still fills the window at the end.
    int lastFirstRow() const;
    // Moves the window (clamped to the rows there are) and resizes it.
    void setWindow(int first, int capacity);

private:
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    SRecordTableData *m_source;
    int m_first = 0;
    int m_capacity = 1;
    int m_rows = 0;
};

// The record table itself: a view over a window of the lazy model whose
// rows are all 20 pixels high, so that the page of one screen is known
// without layout. Keys that leave the window and the wheel go to its owner.
class STableWidget : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    explicit STableWidget(QWidget *owner = nullptr);
    ~STableWidget() override;

    // Takes a navigation key; answers whether it was used.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> navigate;
    // Takes the wheel, to move the window.
    std::function<void(QWheelEvent *event)> wheel;

signals:
    void viewportResized();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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
    // The view's window of rows, and the scroll bar that moves it.
    SRecordPageModel *pageModel() const;
    QScrollBar *rowScrollBar() const;
    SDataInstanceView *detailView() const;
    QTreeWidget *queueTree() const;

signals:
    void selected(uint record);
    void sigRefreshRequired();

public:
    // The command state: related marks in force, rows hidden one by one,
    // only marked rows shown, marked rows hidden.
    bool relatedMode() const;
    bool rowsHidden() const;
    bool markedOnly() const;
    bool markedHidden() const;

public slots:
    void refresh();
    void moveFirst();
    void moveLast();
    void setTimePrecision();

    // The user's commands on the records. Marks, relations and hiding live
    // in the file's flag sets and cover every record, shown or not.
    void moveNext();
    void movePrevious();
    void moveNextPage();
    void movePreviousPage();
    void moveFindFirst();
    void moveFindNext();
    void moveFirstMarked();
    void moveLastMarked();
    void moveNextMarked();
    void movePreviousMarked();
    void moveFirstRelated();
    void moveLastRelated();
    void moveNextRelated();
    void movePreviousRelated();
    void toggleMark();
    void markAll();
    void unmarkAll();
    void markRelated();
    void unmarkRelated();
    // Hides the selected records (not the widget).
    void hideRecords();
    void showAll();
    void showMarked();
    void hideMarked();
    void filter();
    void showQueueInformation(int record);
    QStringList showQueueInformationTT(int record);
    void clearQueueInformation();
    void recordItemSelected();
    void enableTableSort(int column);
    void slotDestroyed();

private:
    void buildView();
    // No column narrower than its heading.
    void fitHeadings();
    void selectRow(int row);
    // Selects the row of a shown record; a hidden record selects nothing.
    void selectRecord(quint64 record);
    // The selected rows, top to bottom; the current row counts while it is
    // scrolled out of the window.
    QList<int> selectedRows() const;
    void tell(const QString &text, const QString &title = QStringLiteral("Kelio"));
    void markClicked(quint64 row, bool on);
    // Whether the record's relation differs from that of the first other
    // record whose Mark box is on.
    bool compareRelatedMark(quint64 record) const;
    // Step through the marked or related records from the selected one.
    void stepFlagged(bool related, bool forward);
    // Moves the window so that the row shows, by as little as needed.
    void scrollToRow(int row);
    void setFirstRow(int first);
    void selectInWindow(int row);
    // Rows of the window: those that fit the view.
    int windowRows() const;
    void windowChanged();
    bool navigate(int key, Qt::KeyboardModifiers modifiers);
    void viewCurrentChanged();

    struct Private;
    std::unique_ptr<Private> d;
};
