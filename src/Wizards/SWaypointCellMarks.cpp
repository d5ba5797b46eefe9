/*
 * Stores cell errors in a map ordered by set, row and column, and paints the cells that have one.
 * The delegate keeps no error state of its own: it asks its owner through isCellValid at paint
 * time, so a changed error shows once the cell is repainted.
 */
#include "Wizards/SWaypointCellMarks.h"

#include <QPalette>
#include <QWidget>

#include <vector>

bool SWaypointCellMarks::hasError(int set, int row, int column) const
{
    return m_cellErrors.count({set, row, column}) != 0;
}

const QString *SWaypointCellMarks::findError(int set, int row, int column) const
{
    const auto it = m_cellErrors.find({set, row, column});
    // The pointer leads into the map and holds until that entry is erased.
    return it == m_cellErrors.end() ? nullptr : &it->second;
}

void SWaypointCellMarks::addError(int set, int row, int column, const QString &message)
{
    // emplace leaves a stored key alone, so replacing a message takes a clearError first.
    m_cellErrors.emplace(std::make_tuple(set, row, column), message);
}

void SWaypointCellMarks::clearError(int set, int row, int column)
{
    m_cellErrors.erase({set, row, column});
}

void SWaypointCellMarks::removeRowErrors(int set, int row)
{
    std::vector<std::pair<std::tuple<int, int, int>, QString>> moved;
    for (auto it = m_cellErrors.begin(); it != m_cellErrors.end();) {
        // With row 2 deleted, an error in row 1 stays, one in row 2 is dropped and one in row 4
        // moves to row 3.
        const auto &[entrySet, entryRow, entryColumn] = it->first;
        if (entrySet != set || entryRow < row) {
            ++it;
            continue;
        }
        if (entryRow > row)
            moved.push_back({{entrySet, entryRow - 1, entryColumn}, it->second});
        it = m_cellErrors.erase(it);
    }
    // By now the old keys from this row on are gone, so a moved entry cannot collide with one.
    for (auto &entry : moved)
        m_cellErrors.insert(std::move(entry));
}

SWaypointCellMarks::Entry SWaypointCellMarks::firstError() const
{
    if (m_cellErrors.empty())
        return {};
    const auto &[key, message] = *m_cellErrors.begin();
    return {std::get<0>(key), std::get<1>(key), std::get<2>(key), message};
}

SWaypointMarkingDelegate::SWaypointMarkingDelegate(QObject *parent, const SWaypointCellMarks *owner)
    : QItemDelegate(parent)
    , m_markingOwner(owner)
{
}

void SWaypointMarkingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    if (!m_markingOwner || m_markingOwner->isCellValid(index.row(), index.column())) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    // The option is const, so the colours are changed in a copy.
    QStyleOptionViewItem marked(option);
    marked.palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red));
    marked.palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(Qt::red));
    marked.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::yellow));
    QItemDelegate::paint(painter, marked, index);
}

void SWaypointMarkingDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}
