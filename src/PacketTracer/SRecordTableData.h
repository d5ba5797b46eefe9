#pragma once

#include "PacketTracer/Readers/SDataInstance.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QProgressDialog;
class SDataType;

// The model of one record table: one row per shown record of the file it
// was made for, cells decoded only as the view asks for them. Marks, shown
// records and the sort order live with the file, so the model itself keeps
// no per-record state.
class SRecordTableData : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IndexColumn, TypeColumn, MarkColumn, FirstFieldColumn };

    explicit SRecordTableData(QObject *parent = nullptr, QProgressDialog *progress = nullptr);
    ~SRecordTableData() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A click on a Mark box: handed to the click handler when there is one,
    // else the row's record is marked or unmarked.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void setMarkClickHandler(std::function<void(quint64 row, bool on)> handler);
    // The file's marked or related records changed: the Mark boxes repaint.
    void marksChanged();

    QString headerText(int column) const;
    // The cell value: the Index as an integer, the type picture, the mark
    // as a bool, or a field's text.
    QVariant data(quint64 row, int column) const;
    QString cellText(quint64 row, int column) const;
    QString toolTip(quint64 row, int column) const;
    quint64 recordForRow(quint64 row) const;
    quint64 rowForRecord(quint64 record) const;
    QList<SDataInstance> recordHeaderGroups(quint64 row);
    quint64 findFirst();
    qint64 findNext(qint64 row);
    QList<quint64> hiddenByFilter() const;
    void clearHiddenByFilter();
    // The queue id and priority words of a record; empty without a queue.
    QStringList queueWords(quint64 record) const;
    int timeColumn() const;

    // Orders the rows by a column's values (ties keep file order).
    void sortByColumn(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Takes the file's shown records and order anew.
    void reload();
    // The cells of the time column changed (the precision did).
    void timesChanged();
    // Whether the registry's current file is the one this model was made for.
    bool isCurrentFile() const;

    // Seam: sees each progress dialog of a find or filter run once built.
    // A simulation time text at the given number of decimals, rounded half
    // up on its own digits (no binary round trip); never more decimals than
    // the text carries, so the trace's own resolution shows.
    static QString roundedTime(const QString &text, int precision);
    static void setProgressObserver(std::function<void(QProgressDialog *)> observer);

public slots:
    void setCurrentRow(uint row);
    void setMarked(uint row, bool mark);
    void toggleMarked(uint row);
    void markAll();
    void unmarkAll();
    void markRelated(uint row);
    void unmarkRelated(uint row);
    void hide(uint row);
    void showAll();
    void filter();
    void showMarked();
    void hideMarked();

private:
    QString fieldText(quint64 record, int field) const;
    QString sortText(int field, const QString &raw) const;
    QProgressDialog *makeDialog(const QString &title, const QString &label, bool framed) const;

    struct Private;
    std::unique_ptr<Private> d;
    std::function<void(quint64, bool)> m_markClickHandler;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
