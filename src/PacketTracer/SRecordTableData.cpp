/*
 * Feeds a table view from one trace file, decoding a cell only when it is asked for, and sorts,
 * searches, filters and marks its records. A table row is first turned into a record number
 * through the file's row order, and the record's fields are then read by making it the file's
 * current record, so reading a cell moves that shared position. The file entry current at
 * construction is remembered, and reads and changes do nothing useful once another entry is
 * current. Sorting stores its order in the file, while hiding, showing and filtering change the
 * file first and then call reload() to refresh the cached row count.
 */
#include "PacketTracer/SRecordTableData.h"

#include "Framework/BUFMainWindow.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/STracerSettings.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QProgressDialog>
#include <QStatusBar>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <vector>

namespace {

// One observer is shared by all models; makeDialog() calls it for each dialog it builds.
std::function<void(QProgressDialog *)> s_recordTableProgressObserver;

// How a column's values become 64-bit sort keys. Keep means the column has no key of its own and
// the rows stay in file order.
enum class SRecordSortKind { Signed, Unsigned, Real, Text, Keep };

// An order-preserving 64-bit key of a number.
quint64 recordTableSignedKey(qint64 v)
{
    // Flipping the top bit puts negative numbers below positive ones in unsigned order: -1 becomes
    // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
    return quint64(v) ^ (quint64(1) << 63);
}

quint64 recordTableRealKey(double v)
{
    // NaN compares with nothing, so it takes the key of zero and sorts among the zeros.
    if (std::isnan(v))
        v = 0.0;
    const quint64 bits = std::bit_cast<quint64>(v);
    // The bits of positive doubles already grow with the value, so setting the top bit is enough.
    // Negative ones grow with their magnitude, so all bits are inverted to make -2.0 come before
    // -1.0 and both come before 0.0.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

// The per-field lists run in parallel and are indexed by field number, which is the table column
// minus FirstFieldColumn. They are filled once by the constructor and must keep equal lengths.
struct SRecordTableData::Private
{
    QStringList columnLabels;
    QStringList columnPaths;
    QList<bool> protocolMapFlags;
    std::unique_ptr<STraceFile> file = std::make_unique<STraceFile>();
    STracerSettings settings;
    // A field number, not a table column; -1 when the record header has no "sim_time" field.
    int timeColumn = -1;
    int fieldCount = 0;
    // A copy of the file's hidden records after the last filter run that was not cancelled. Hiding
    // or showing records by other means does not update it.
    QList<quint64> hiddenByFilter;
    // Identifies the file entry this model belongs to; 0 stands for none.
    quint64 entryId = 0;
    // The cached row count that the range checks use. After construction it changes only between
    // beginResetModel() and endResetModel(), so the view never sees it move unannounced.
    int rows = 0;
    // Per field: the path a rule would read it by, and the leaf's type.
    QList<QStringList> rulePaths;
    // Pointers the model does not own; null where the column path could not be followed.
    QList<SDataType *> leafTypes;
    QPixmap fragmentIcon, controlIcon, applicationIcon;
};

// Reads the column layout from the record header definition, then binds the model to the file
// entry that is current now. Without a header the field count stays 0 and the table has no columns
// at all.
SRecordTableData::SRecordTableData(QObject *parent, QProgressDialog *)
    : QAbstractTableModel(parent)
    , d(std::make_unique<Private>())
{
    STraceDefinitions definitions;
    SRecordHeader *header = definitions.recordHeader();
    if (header) {
        d->fieldCount = header->fieldCount();
        for (int i = 0; i < d->fieldCount; ++i) {
            SDataField *field = header->fieldAtColumn(i);
            // A missing field still gets an entry, so that the flags stay aligned with the field
            // numbers.
            d->protocolMapFlags.append(field ? header->usesProtocolMap(field) : false);
            if (field && field->name() == QLatin1String("sim_time"))
                d->timeColumn = i;
        }
        d->columnPaths = header->columnPaths();
        d->columnLabels = header->columnLabels();
        // Builds the path by which sorting looks a field up in the record text. For a column path
        // "a.b" where b is the third field of its group, the result is "rechdr", "a", "b", "2",
        // the last part being the position within the innermost group.
        for (int i = 0; i < d->fieldCount; ++i) {
            // Walk the dotted path through the groups to the leaf.
            QStringList path{QStringLiteral("rechdr")};
            SDataType *type = header;
            int position = -1;
            const QStringList parts = d->columnPaths.value(i).split(QLatin1Char('.'), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                auto *group = dynamic_cast<SGroupType *>(type);
                SDataField *found = group ? group->fieldByName(part) : nullptr;
                // A part that is not found, or that lies below something other than a group, ends
                // the walk with a null type. The field then gets an empty rule path, and sorting
                // sees an empty value for it.
                if (!found) {
                    type = nullptr;
                    break;
                }
                position = 0;
                // This ends only because the field came from the same group, so fieldAt() must be
                // able to return whatever fieldByName() found.
                while (group->fieldAt(position) != found)
                    ++position;
                path.append(part);
                type = found->type();
            }
            if (type && position >= 0)
                path.append(QString::number(position));
            d->rulePaths.append(type ? path : QStringList());
            d->leafTypes.append(type);
        }
    }
    d->fragmentIcon = QPixmap(tracerResourcePath(QStringLiteral("icons/type_fragment.png")));
    d->controlIcon = QPixmap(tracerResourcePath(QStringLiteral("icons/type_control.png")));
    d->applicationIcon = QPixmap(tracerResourcePath(QStringLiteral("icons/type_application.png")));
    d->entryId = d->file->currentEntryId();
    // Qt counts rows as int, so records beyond the largest int are not shown.
    d->rows = int(qMin<quint64>(d->file->visibleRecordCount(), quint64(std::numeric_limits<int>::max())));
}

SRecordTableData::~SRecordTableData() = default;

void SRecordTableData::setProgressObserver(std::function<void(QProgressDialog *)> observer)
{
    s_recordTableProgressObserver = std::move(observer);
}

// The guard in front of nearly every use of the file: row numbers and the cached count mean
// nothing once a different entry is current. An id of 0 never counts as current.
bool SRecordTableData::isCurrentFile() const
{
    return d->entryId != 0 && d->file->currentEntryId() == d->entryId;
}

int SRecordTableData::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : d->rows;
}

int SRecordTableData::columnCount(const QModelIndex &parent) const
{
    // Without fields the three fixed columns are dropped as well, leaving an empty table.
    if (parent.isValid() || d->fieldCount == 0)
        return 0;
    return d->fieldCount + FirstFieldColumn;
}

int SRecordTableData::timeColumn() const
{
    return d->timeColumn;
}

QString SRecordTableData::headerText(int column) const
{
    switch (column) {
    case IndexColumn:
        return QStringLiteral("Index");
    case TypeColumn:
        return QStringLiteral("Type");
    case MarkColumn:
        return QStringLiteral("Mark");
    default:
        // Field 0 stands in column 3, behind Index, Type and Mark. A column past the last field
        // gives an empty label.
        return d->columnLabels.value(column - FirstFieldColumn);
    }
}

QVariant SRecordTableData::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SRecordTableData::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
    // The checkable flag is what makes the view send a click on the box to setData() with the
    // check state role.
    if (index.column() == MarkColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Checks neither the row nor the file; the other methods here test both before they call it.
quint64 SRecordTableData::recordForRow(quint64 row) const
{
    return d->file->orderedRecordForRow(row);
}

quint64 SRecordTableData::rowForRecord(quint64 record) const
{
    return d->file->orderedRowForRecord(record);
}

// Rounds on the characters themselves. "1.2996" at 3 decimals joins to "1299" with a dropped 6,
// the carry makes it "1300", and the point goes back in three digits from the end, giving "1.300".
QString SRecordTableData::roundedTime(const QString &text, int precision)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return text;
    const QString whole = parts.first();
    const QString fraction = parts.value(1);
    // The precision is held within 0 to 6 and never exceeds the decimals present, so "1.5" at
    // precision 6 stays "1.5" without padding.
    const int kept = int(std::min<qsizetype>(qBound(0, precision, 6), fraction.size()));
    QString digits = whole + fraction.left(kept);
    // Only the first dropped digit decides, and the length test must come first because at() needs
    // a valid position.
    const bool up = kept < fraction.size() && fraction.at(kept) >= QLatin1Char('5') && fraction.at(kept) <= QLatin1Char('9');
    // Text holding anything besides digits and signs is cut but not rounded, since a carry through
    // it would make no sense.
    const bool numeric = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+');
    });
    if (up && numeric) {
        // The carry runs leftwards over nines and stops at a sign. "-9.99" at one decimal goes
        // from "-99" to "-00", gets a 1 behind the sign, and ends as "-10.0", so negative times
        // round away from zero.
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i).isDigit(); --i) {
            if (digits.at(i) != QLatin1Char('9')) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
            digits[i] = QLatin1Char('0');
        }
        // Every digit carried over (9.99 to 10.0): one more leading digit.
        if (i < 0 || !digits.at(i).isDigit())
            digits.insert(i + 1, QLatin1Char('1'));
    }
    // Counted from the end, because a carry may have added a digit in front.
    const qsizetype point = digits.size() - kept;
    return kept == 0 ? digits : digits.left(point) + QLatin1Char('.') + digits.mid(point);
}

// Makes the record current in the file, then follows the column path down from the record's data
// to the field. A record that cannot be made current gives empty text.
QString SRecordTableData::fieldText(quint64 record, int i) const
{
    if (!d->file->setCurrentRecord(record, false))
        return QString(QLatin1String(""));
    SDataInstance value = d->file->currentRecordData();
    for (const QString &part : d->columnPaths.value(i).split(QLatin1Char('.'), Qt::SkipEmptyParts))
        value = value.child(part);
    QString text = value.displayText();
    // The field holds a protocol number, which is replaced by its name. Text that is not a number
    // converts to 0 and is looked up as protocol 0.
    if (d->protocolMapFlags.value(i)) {
        text = d->file->protocolName(text.toInt());
        if (text.isEmpty())
            text = QStringLiteral("N/A");
    } else if (i == d->timeColumn) {
        // A time without any digits, such as empty text, would otherwise pass through
        // roundedTime() unchanged and leave the cell blank.
        if (text.split(QLatin1Char('.'), Qt::SkipEmptyParts).isEmpty())
            return QStringLiteral("N/A");
        text = roundedTime(text, d->settings.timePrecision());
    }
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QVariant SRecordTableData::data(quint64 row, int column) const
{
    if (row >= quint64(d->rows) || !isCurrentFile())
        return {};
    const quint64 record = recordForRow(row);
    switch (column) {
    case IndexColumn:
        // Counts from 1 and follows the record rather than the row, so sorting or hiding does not
        // renumber it.
        return QVariant::fromValue(record + 1);
    case TypeColumn:
        // The fragment and control tests look at the file's current record, so it must be set
        // first. A record that is both shows the fragment picture.
        if (!d->file->setCurrentRecord(record, false))
            return QString(QLatin1String(""));
        if (d->file->currentRecordIsFragment())
            return d->fragmentIcon;
        if (d->file->currentRecordIsControl())
            return d->controlIcon;
        return d->applicationIcon;
    case MarkColumn:
        // The box stands for a mark of either kind.
        return d->file->isRecordMarked(record) || d->file->isRecordRelated(record);
    default:
        return fieldText(record, column - FirstFieldColumn);
    }
}

QString SRecordTableData::cellText(quint64 row, int column) const
{
    // These cells hold a picture and a bool. Without this test the Mark column would show the
    // words "true" and "false".
    if (column == TypeColumn || column == MarkColumn)
        return {};
    const QVariant v = data(row, column);
    return v.typeId() == QMetaType::ULongLong ? QString::number(v.toULongLong()) : v.toString();
}

QStringList SRecordTableData::queueWords(quint64 record) const
{
    QString text = d->file->recordText(record);
    text.remove(QLatin1Char('\n'));
    const qsizetype open = text.indexOf(QLatin1String("<queue>"));
    const qsizetype close = text.indexOf(QLatin1String("</queue>"));
    // The opening tag has 7 characters, and the offset of 8 also passes over the one right after
    // it. "<queue> 3 1</queue>" gives "3" and "1"; a missing tag, or a closing tag less than 8
    // characters behind the opening one, gives an empty list.
    if (open < 0 || close < 0 || close < open + 8)
        return {};
    return text.mid(open + 8, close - open - 8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString SRecordTableData::toolTip(quint64 row, int column) const
{
    if (row >= quint64(d->rows) || !isCurrentFile())
        return {};
    const QString text = cellText(row, column);
    switch (column) {
    case IndexColumn:
        return QStringLiteral("Record number ") + text;
    case TypeColumn:
        return QStringLiteral("Packet");
    case MarkColumn:
        return data(row, column).toBool() ? QStringLiteral("This record is selected")
                                          : QStringLiteral("This record is not selected");
    // These numbers are tied to the field order of the record header: columns 4 and 8 are fields 1
    // and 5. A field inserted before them would shift the tips to the wrong columns, and
    // sortByColumn() uses the same numbers.
    case 4:
    case 8:
        return text == QLatin1String("N/A")
                   ? QStringLiteral("This Protocol is currently not supported by Packet Tracer")
                   : text;
    // Field 6, the packet's action. Texts other than the four handled here get no tip.
    case 9: {
        if (text == QLatin1String("SEND"))
            return QStringLiteral("This packet was sent");
        if (text == QLatin1String("RECV"))
            return QStringLiteral("This packet was received");
        if (text != QLatin1String("ENQUEUE") && text != QLatin1String("DEQUEUE"))
            return {};
        // A missing queue word reads as empty text.
        const QStringList q = queueWords(recordForRow(row));
        return (text == QLatin1String("ENQUEUE") ? QStringLiteral("This packet was enqueued Queue Id = ")
                                                 : QStringLiteral("This packet was dequeued Queue Id = "))
               + q.value(0) + QStringLiteral(" Queue Priority = ") + q.value(1);
    }
    default:
        return text;
    }
}

QVariant SRecordTableData::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= d->rows || !isCurrentFile())
        return {};
    const quint64 row = quint64(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::DecorationRole:
        return column == TypeColumn ? data(row, column) : QVariant();
    case Qt::CheckStateRole:
        if (column != MarkColumn)
            return {};
        return data(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return toolTip(row, column);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

bool SRecordTableData::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != MarkColumn || role != Qt::CheckStateRole || index.row() >= d->rows
        || !isCurrentFile())
        return false;
    const bool on = value.toInt() == Qt::Checked;
    // With a handler set, nothing is marked or repainted here; the handler has to see to both. The
    // call still reports success to the view.
    if (m_markClickHandler)
        m_markClickHandler(quint64(index.row()), on);
    else
        setMarked(uint(index.row()), on);
    return true;
}

void SRecordTableData::setMarkClickHandler(std::function<void(quint64 row, bool on)> handler)
{
    // An empty function brings back direct marking by setData().
    m_markClickHandler = std::move(handler);
}

void SRecordTableData::marksChanged()
{
    // One signal covers the whole column. With no rows there is no valid index to build the range
    // from.
    if (d->rows > 0)
        emit dataChanged(index(0, MarkColumn), index(d->rows - 1, MarkColumn),
                         {Qt::CheckStateRole, Qt::ToolTipRole});
}

QList<SDataInstance> SRecordTableData::recordHeaderGroups(quint64 row)
{
    if (row >= quint64(d->rows) || !isCurrentFile())
        return {};
    d->file->setCurrentRecord(recordForRow(row), false);
    return d->file->currentRecordHeaders();
}

quint64 SRecordTableData::findFirst()
{
    const quint64 fileRow = d->file->findFirst();
    // The search answers with a row in file order, which is turned into a record and then into the
    // row where the table shows it. If file row 4 holds record 7 and the sort puts record 7 on
    // top, the result is 0.
    return rowForRecord(d->file->recordForRow(fileRow));
}

// The dialog has no parent, so the caller owns it and must delete it.
QProgressDialog *SRecordTableData::makeDialog(const QString &title, const QString &label, bool framed) const
{
    auto *dialog = new QProgressDialog;
    if (framed)
        dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setFixedSize(400, 100);
    dialog->setMaximum(100);
    // Removes the default button; filter() gets a new one by setting a button text.
    dialog->setCancelButton(nullptr);
    dialog->setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    // Runs before the caller connects or shows the dialog, so the observer does not yet see the
    // Cancel button that filter() adds.
    if (s_recordTableProgressObserver)
        s_recordTableProgressObserver(dialog);
    return dialog;
}

// Searches from the file row behind the given one, and -1 starts at the first. "Next" follows file
// order, so in a sorted table the match can lie above the starting row. Returns -1 when nothing is
// found or another file is current.
qint64 SRecordTableData::findNext(qint64 row)
{
    if (!isCurrentFile())
        return -1;
    // The search walks the file's rows; a sorted table maps its row there and back.
    const qint64 fileRow = row < 0 || row >= d->rows ? row : qint64(d->file->rowForRecord(recordForRow(quint64(row))));
    std::unique_ptr<QProgressDialog> dialog(makeDialog(QStringLiteral("Find Record..."),
                                                       QStringLiteral("Finding record..."), false));
    QMetaObject::Connection c = connect(d->file.get(), &STraceFile::findProgress, dialog.get(), &QProgressDialog::setValue);
    const qint64 found = d->file->findFrom(quint64(fileRow + 1));
    disconnect(c);
    if (found < 0)
        return -1;
    return qint64(rowForRecord(d->file->recordForRow(quint64(found))));
}

void SRecordTableData::filter()
{
    if (!isCurrentFile())
        return;
    std::unique_ptr<QProgressDialog> dialog(makeDialog(QStringLiteral("Record Filter..."),
                                                       QStringLiteral("Filtering records..."), true));
    // A long filter can be stopped: the box is modal, so its progress steps
    // take the Cancel click and nothing else.
    dialog->setCancelButtonText(tr("Cancel"));
    dialog->setWindowModality(Qt::ApplicationModal);
    STraceFileRecordFilter *engine = d->file->currentFilter();
    // Stays empty when there is no filter engine, and disconnecting an empty connection does
    // nothing.
    QMetaObject::Connection cancelled;
    if (engine)
        cancelled = connect(dialog.get(), &QProgressDialog::canceled, engine, &STraceFileRecordFilter::cancel);
    QMetaObject::Connection c =
        connect(d->file.get(), &STraceFile::filterProgress, dialog.get(), &QProgressDialog::setValue);
    dialog->show();
    d->file->applyFilter();
    disconnect(c);
    disconnect(cancelled);
    // After a cancel, the table and the copy of the hidden records stay as they were before the
    // run.
    if (engine && engine->wasCancelled())
        return;
    d->hiddenByFilter = d->file->hiddenRecords();
    reload();
}

QList<quint64> SRecordTableData::hiddenByFilter() const
{
    return d->hiddenByFilter;
}

void SRecordTableData::clearHiddenByFilter()
{
    d->hiddenByFilter.clear();
}

// Call this after any change to which records the file shows. If another file is current, the row
// count is kept and the view is only reset.
void SRecordTableData::reload()
{
    beginResetModel();
    if (isCurrentFile()) {
        d->rows = int(qMin<quint64>(d->file->visibleRecordCount(), quint64(std::numeric_limits<int>::max())));
        // The chosen sort is run again when the file no longer holds a row order. Ascending Index
        // is plain file order and needs none. The reset must be ended first, because
        // sortByColumn() starts its own and resets must not nest.
        if (!(m_sortColumn == IndexColumn && m_sortOrder == Qt::AscendingOrder) && !d->file->hasRowOrder()) {
            endResetModel();
            sortByColumn(m_sortColumn, m_sortOrder);
            return;
        }
    }
    endResetModel();
}

void SRecordTableData::timesChanged()
{
    // The signal alone is enough: no cell text is cached, so the view's next read rounds with the
    // new precision.
    if (d->timeColumn < 0 || d->rows == 0)
        return;
    const int column = d->timeColumn + FirstFieldColumn;
    emit dataChanged(index(0, column), index(d->rows - 1, column), {Qt::DisplayRole, Qt::ToolTipRole});
}

// Gives the text to compare instead of the raw value, so that protocol and enum columns sort by
// name. Protocols without a name all sort together under "N/A".
QString SRecordTableData::sortText(int i, const QString &raw) const
{
    if (d->protocolMapFlags.value(i)) {
        const QString name = d->file->protocolName(raw.toInt());
        return name.isEmpty() ? QStringLiteral("N/A") : name;
    }
    const SDataType *type = d->leafTypes.value(i);
    // The type name decides the cast, so it must match the actual class.
    if (type && type->typeName() == QLatin1String("Enum"))
        return static_cast<const SEnumType *>(type)->labelOf(raw.toInt());
    return raw;
}

// Gives each shown record a 64-bit key, sorts the pairs of key and record, and hands them to the
// file as its row order. For an invalid column or another current file it returns before the
// stored sort choice changes.
void SRecordTableData::sortByColumn(int column, Qt::SortOrder order)
{
    if (!isCurrentFile() || column < 0 || column >= columnCount())
        return;
    BUFMainWindow *window = BUFMainWindow::existingInstance();
    if (window)
        window->statusBar()->showMessage(QStringLiteral("Please wait while complete records are loaded."));
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    STraceFile *f = d->file.get();
    // Dropped first, so that the cases which build no new order below fall back to file order.
    f->clearRowOrder();
    // The Type and Mark columns keep this value, so choosing them restores file order.
    SRecordSortKind kind = SRecordSortKind::Keep;
    const int field = column - FirstFieldColumn;
    if (column == IndexColumn) {
        kind = SRecordSortKind::Unsigned;
    } else if (column >= FirstFieldColumn) {
        const SDataType *type = d->leafTypes.value(field);
        // Tested before the type, because these columns sort by text whatever their fields are
        // stored as.
        if (column == 4 || column == 8 || column == 9)
            kind = SRecordSortKind::Text;
        else if (type && type->typeName() == QLatin1String("Basic"))
            kind = static_cast<const SBasicType *>(type)->isSigned() ? SRecordSortKind::Signed : SRecordSortKind::Unsigned;
        else if (type && type->typeName() == QLatin1String("Enum"))
            kind = SRecordSortKind::Signed;
        else
            kind = SRecordSortKind::Real;
    }
    const bool natural = kind == SRecordSortKind::Keep || (column == IndexColumn && order == Qt::AscendingOrder);
    if (!natural) {
        // 16 bytes a shown record: the key and the record.
        std::vector<std::pair<quint64, quint64>> rows;
        rows.reserve(size_t(f->visibleRecordCount()));
        std::map<QString, quint64> texts; // distinct texts to their first-seen id
        const QStringList path = d->rulePaths.value(field);
        const quint64 count = f->recordCount();
        // Walks all records in file order, skipping hidden ones. Except for the Index column, the
        // full text of each shown record is read, which makes this the slow part of a sort.
        for (quint64 record = 0; record < count; ++record) {
            if (!f->isRecordVisible(record))
                continue;
            // The Index column needs no record text, since the record number is its key. Only the
            // descending order gets this far.
            quint64 key = record;
            if (column != IndexColumn) {
                QString text = f->recordText(record);
                text.remove(QLatin1Char('\n'));
                bool found = false;
                bool closed = false;
                const QString raw = path.isEmpty() ? QString() : searchRuleValue(path, text, &found, &closed);
                bool ok = false;
                switch (kind) {
                case SRecordSortKind::Signed: {
                    // Text that is not a number gets the key of 0, here and in the two cases
                    // below, so such records tie with real zeros.
                    const qint64 v = raw.toLongLong(&ok);
                    key = recordTableSignedKey(ok ? v : 0);
                    break;
                }
                case SRecordSortKind::Unsigned: {
                    const quint64 v = raw.toULongLong(&ok);
                    key = ok ? v : 0;
                    break;
                }
                case SRecordSortKind::Real: {
                    const double v = raw.toDouble(&ok);
                    key = recordTableRealKey(ok ? v : 0.0);
                    break;
                }
                default: {
                    // A text seen before keeps its first id. The size is taken before the
                    // insertion, so the ids count up from 0.
                    const auto it = texts.emplace(sortText(field, raw), quint64(texts.size())).first;
                    key = it->second;
                    break;
                }
                }
            }
            rows.emplace_back(key, record);
        }
        if (kind == SRecordSortKind::Text) {
            // First-seen ids to ranks in text order.
            std::vector<quint64> rank(texts.size());
            quint64 r = 0;
            // The map runs in text order, so counting along it gives the ranks. If "UDP" was seen
            // first and "ARP" second, their ids are 0 and 1, and their ranks become 1 and 0. The
            // comparison is by character code, so capitals come before small letters.
            for (const auto &entry : texts)
                rank[size_t(entry.second)] = r++;
            for (auto &row : rows)
                row.first = rank[size_t(row.first)];
        }
        if (order == Qt::AscendingOrder)
            std::sort(rows.begin(), rows.end());
        else
            std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                // The plain pair order breaks ties by rising record number, and simply reversing
                // it would turn the ties around too. Records 2 and 7 with key 5 and record 4 with
                // key 9 come out as 4, 2, 7.
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
        f->setRowOrder(std::move(rows));
    }
    d->rows = int(qMin<quint64>(f->visibleRecordCount(), quint64(std::numeric_limits<int>::max())));
    endResetModel();
    if (window)
        window->statusBar()->clearMessage();
}

// ---- record-level slots

void SRecordTableData::setCurrentRow(uint row)
{
    if (isCurrentFile() && row < uint(d->rows))
        d->file->setCurrentRecord(recordForRow(row), false);
}

// Repaints only the one box. The box also stands for related records, so it can stay checked after
// an unmark.
void SRecordTableData::setMarked(uint row, bool mark)
{
    if (!isCurrentFile() || row >= uint(d->rows))
        return;
    if (mark)
        d->file->markRecord(recordForRow(row));
    else
        d->file->unmarkRecord(recordForRow(row));
    emit dataChanged(index(int(row), MarkColumn), index(int(row), MarkColumn));
}

void SRecordTableData::toggleMarked(uint row)
{
    // Looks only at the plain mark, not at what the box shows: a record that is merely related has
    // a checked box and becomes marked.
    if (isCurrentFile() && row < uint(d->rows))
        setMarked(row, !d->file->isRecordMarked(recordForRow(row)));
}

void SRecordTableData::markAll()
{
    if (isCurrentFile())
        d->file->markAllRecords();
    marksChanged();
}

void SRecordTableData::unmarkAll()
{
    if (isCurrentFile())
        d->file->unmarkAllRecords();
    marksChanged();
}

void SRecordTableData::markRelated(uint row)
{
    // Related records can be in any row, so the whole Mark column is repainted afterwards.
    if (isCurrentFile() && row < uint(d->rows))
        d->file->markRelatedRecords(recordForRow(row), true);
    marksChanged();
}

void SRecordTableData::unmarkRelated(uint row)
{
    if (isCurrentFile() && row < uint(d->rows))
        d->file->unmarkRelatedRecords(recordForRow(row));
    marksChanged();
}

void SRecordTableData::hide(uint row)
{
    // The row is turned into its record before the reload, since the rows behind it move up once
    // the record is hidden.
    if (isCurrentFile() && row < uint(d->rows))
        d->file->hideRecord(recordForRow(row));
    reload();
}

// Leaves the list of records hidden by the filter alone; clearHiddenByFilter() empties that one.
void SRecordTableData::showAll()
{
    if (isCurrentFile())
        d->file->showAllRecords();
    reload();
}

void SRecordTableData::showMarked()
{
    if (isCurrentFile())
        d->file->showMarkedRecords();
    reload();
}

void SRecordTableData::hideMarked()
{
    if (isCurrentFile())
        d->file->hideMarkedRecords();
    reload();
}
