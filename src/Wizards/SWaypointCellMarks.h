#pragma once

#include <QItemDelegate>
#include <QString>

#include <map>
#include <tuple>

// The cell errors of a table dialog that marks invalid cells in place
// instead of refusing an edit. A key is (set, row, column): the set is the
// data set the table shows when the error is found. The store is ordered by
// key, so "the first error" is the lowest set, then row, then column.
class SWaypointCellMarks
{
public:
    struct Entry
    {
        int set = -1;
        int row = -1;
        int column = -1;
        QString message;
    };

    virtual ~SWaypointCellMarks() = default;

    // Whether the cell of the shown set holds no error.
    virtual bool isCellValid(int row, int column) const = 0;

    bool hasError(int set, int row, int column) const;
    // The stored message, or null.
    const QString *findError(int set, int row, int column) const;
    // A key already stored keeps its first message.
    void addError(int set, int row, int column, const QString &message);
    void clearError(int set, int row, int column);
    // After row `row` of `set` was deleted: its errors go, those of later
    // rows move up by one. Deleting several rows goes from the highest down.
    void removeRowErrors(int set, int row);
    void clearErrors() { m_cellErrors.clear(); }
    bool hasErrors() const { return !m_cellErrors.empty(); }
    // The lowest entry; an entry with set -1 when there is none.
    Entry firstError() const;
    int errorCount() const { return int(m_cellErrors.size()); }

private:
    std::map<std::tuple<int, int, int>, QString> m_cellErrors;
};

// Paints a cell its owner finds invalid in red text, red on yellow when
// selected; every other cell as a plain item delegate does.
class SWaypointMarkingDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    SWaypointMarkingDelegate(QObject *parent, const SWaypointCellMarks *owner);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    const SWaypointCellMarks *markingOwner() const { return m_markingOwner; }

private:
    const SWaypointCellMarks *m_markingOwner;
};
