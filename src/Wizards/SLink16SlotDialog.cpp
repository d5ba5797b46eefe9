/*
 * Holds the file helpers shared with the gateway table, and a ten-column slot table with its row,
 * model, delegate and dialog. Text runs from the file through usedLines() and fromLine() into
 * rows, and back through toLine(), which skips incomplete rows. A row rewrites the NPG and type
 * values it is given and ties the delay to the type, so a cell can read differently from what was
 * set. NPG names and station sets go into the model before the file is loaded, because names are
 * written into the rows at parse time.
 */
#include "Wizards/SLink16SlotDialog.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Wizards/SDialogRunSeam.h"
#include "Wizards/SNpgEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>

#include <algorithm>

// ---- shared file handling ----

QStringList SLink16TableFile::usedLines(const QString &text)
{
    QStringList used;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming comes before the comment is cut, so an indented "# note" has its hash at 0 and
        // is dropped as empty. For "4 7 T # x" the cut at 6 leaves "4 7 T " with its trailing
        // blank, which lineParts() turns into an empty last part.
        line = line.trimmed();
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line = line.left(hash);
        if (!line.isEmpty())
            used.append(line.toString());
    }
    return used;
}

namespace {

// Splits at every run of characters `isSeparator` accepts, keeping the empty
// parts a leading or trailing run leaves. A regular expression would do the
// same, but each of its matches allocates its own match state, which costs
// more than the rest of a table read put together.
template<typename IsSeparator>
QStringList splitAtRuns(const QString &text, IsSeparator isSeparator)
{
    // "A--12-3" split at dashes gives "A", "12" and "3"; "A-" gives "A" and an empty part. Empty
    // text gives one empty part, so the result has at least one entry.
    QStringList parts;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        if (!isSeparator(text.at(i))) {
            ++i;
            continue;
        }
        parts.append(text.mid(start, i - start));
        while (i < size && isSeparator(text.at(i)))
            ++i;
        start = i;
    }
    parts.append(text.mid(start));
    return parts;
}

} // namespace

QStringList SLink16TableFile::lineParts(const QString &line)
{
    return splitAtRuns(line, [](QChar c) { return c.isSpace(); });
}

// Gives a cleaned path, or an empty string for a blank name or a relative one without a scenario
// folder. With "/s" as the folder, "a/../t.slot" becomes "/s/t.slot". Callers take the empty
// string as "no file".
QString SLink16TableFile::resolve(const QString &name, const QString &scenarioFolder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    if (QFileInfo(trimmed).isAbsolute())
        return QDir::cleanPath(trimmed);
    // Relative to the scenario, never to wherever the program was started.
    return scenarioFolder.isEmpty() ? QString() : QDir::cleanPath(scenarioFolder + QLatin1Char('/') + trimmed);
}

// A directory passes this check as well, and readUsedLines() then refuses it with a message. A
// missing file gives an empty string and counts as nothing to load.
QString SLink16TableFile::existingFile(const QString &name, const QString &scenarioFolder)
{
    const QString path = resolve(name, scenarioFolder);
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

// Fills *lines on success and *problem on failure, leaving the other untouched; both pointers must
// be valid. The file type is checked before opening, so a directory or device is not read.
bool SLink16TableFile::readUsedLines(const QString &path, QStringList *lines, QString *problem)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *problem = QObject::tr("%1 is not a regular file.").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QObject::tr("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Line ends of any kind: "\r" goes with the trimming.
    *lines = usedLines(QString::fromUtf8(file.readAll()));
    return true;
}

// QSaveFile writes to a temporary file and replaces the target in commit(). If opening, writing or
// committing fails, the old file stays as it was. A short write counts as a failure, hence the
// comparison of sizes.
bool SLink16TableFile::writeFile(const QString &path, const QByteArray &content, QString *problem)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *problem = file.errorString();
        return false;
    }
    return true;
}

// Tries the name in the box first, then asks for another until one can be written or the user
// cancels. The box is changed after a successful write and not before, so cancelling leaves the
// old name there.
bool SLink16TableFile::save(QWidget *parent, QLineEdit *box, const QString &scenarioFolder,
                            const QString &baseFolder, const QString &proposal, const QString &filter,
                            const QByteArray &content)
{
    QString target = resolve(box->text(), scenarioFolder);
    for (;;) {
        if (!target.isEmpty()) {
            QString problem;
            if (writeFile(target, content, &problem)) {
                box->setText(target);
                return true;
            }
            SMessageBox::critical(parent, QStringLiteral("Kelio"),
                                  QObject::tr("Cannot write %1: %2").arg(target, problem), QMessageBox::Ok);
        }
        const QString start = baseFolder.isEmpty() ? proposal : baseFolder + QLatin1Char('/') + proposal;
        const QString answer = BUFDialogSeam::saveFile(parent, QObject::tr("Save File"), start, filter);
        if (answer.isEmpty())
            return false;
        target = QFileInfo(answer).absoluteFilePath();
    }
}

// For "/work/demo" and ".slot" the base folder is "/work" and the default name "/work/demo.slot",
// which lies beside the folder and not in it. The canonical path is taken first, so that a link or
// a trailing "/." still yields the real folder name. The outputs are written on success alone.
bool SLink16TableFile::folderDefaults(const QString &folder, const QString &suffix, QString *baseFolder,
                                      QString *defaultName)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    QDir parent(info.canonicalFilePath());
    const QString name = parent.dirName();
    if (!parent.cdUp())
        return false;
    *baseFolder = parent.canonicalPath();
    *defaultName = *baseFolder + QLatin1Char('/') + name + suffix;
    return true;
}

void SLink16DeleteSelectedRows(QTableView *view)
{
    QItemSelectionModel *selection = view->selectionModel();
    QAbstractItemModel *model = view->model();
    if (!selection || !model || !selection->hasSelection())
        return;
    QList<int> rows;
    // selectedRows() lists rows whose cells are all selected, so a few marked cells delete
    // nothing. The numbers are copied out first because removing rows changes the selection.
    for (const QModelIndex &index : selection->selectedRows())
        rows.append(index.row());
    // Highest row first, so that a removal does not shift the rows still to go: with 2 and 5
    // chosen, removing 2 first would move row 5 to 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : std::as_const(rows)) {
        model->removeRows(row, 1);
        // A blank row at the end makes up for the removed one and keeps the row count.
        model->insertRows(model->rowCount(), 1);
    }
}

// ---- row ----

namespace {

bool slotRowIs(const QString &text, const char *letter, const char *word)
{
    return text.compare(QLatin1String(letter), Qt::CaseInsensitive) == 0
           || text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

QString SLink16SlotRow::field(int column) const
{
    if (column < 0 || column >= FieldCount)
        return QString();
    return column == Delay ? normalisedDelay() : m_fields[column];
}

void SLink16SlotRow::setField(int column, const QString &text, const QMap<int, QString> &names)
{
    if (column == Npg)
        setNpg(text, names);
    else if (column == Type)
        setType(text);
    else if (column >= 0 && column < FieldCount)
        m_fields[column] = text;
}

// A relay does not keep a delay of 0 and gets 6; transmit and receive rows get 0 whatever is
// stored, even when it is blank. With no type yet, the stored text is returned as it is. The exact
// comparison works because setType() stores just these three words.
QString SLink16SlotRow::normalisedDelay() const
{
    const QString &type = m_fields[Type];
    const QString &delay = m_fields[Delay];
    if (type == QLatin1String("Relay") && delay == QLatin1String("0"))
        return QStringLiteral("6");
    if ((type == QLatin1String("Transmit") || type == QLatin1String("Receive")) && delay != QLatin1String("0"))
        return QStringLiteral("0");
    return delay;
}

// Unlike field(), this also stores the corrected value in the row.
QString SLink16SlotRow::delay()
{
    m_fields[Delay] = normalisedDelay();
    return m_fields[Delay];
}

int SLink16SlotRow::nodeId() const
{
    bool ok = false;
    const int id = m_fields[NodeId].toInt(&ok, 10);
    return ok ? id : -1;
}

// Reads the number before the dot, so "7. Name" and "7" both give 7. Blank or non-numeric text
// gives -1, which choices() takes as "no NPG chosen".
int SLink16SlotRow::npgNumber() const
{
    const QString &npg = m_fields[Npg];
    const qsizetype dot = npg.indexOf(u'.');
    bool ok = false;
    const int number = (dot > 0 ? npg.left(dot) : npg).toInt(&ok, 10);
    return ok ? number : -1;
}

// Anything that is neither receive nor relay counts as "T", a blank type included. Callers that
// must tell blank rows apart have to ask state() as well.
QString SLink16SlotRow::typeCode() const
{
    const QString &type = m_fields[Type];
    if (slotRowIs(type, "R", "Receive"))
        return QStringLiteral("R");
    if (slotRowIs(type, "Y", "Relay"))
        return QStringLiteral("Y");
    return QStringLiteral("T");
}

int SLink16SlotRow::state() const
{
    bool any = false;
    for (const QString &field : m_fields)
        any = any || !field.isEmpty();
    if (!any && normalisedDelay().isEmpty())
        return 0;
    // Delay, net, packing limit and access mode may stay blank in a complete row, because toLine()
    // has a default for each.
    for (int column : {NodeId, Npg, Type, Set, Frame, Rrn})
        if (m_fields[column].isEmpty())
            return 1;
    return 2;
}

// Node 12, NPG "7. Name", Receive, set A, frame 5 and RRN 3 with the rest blank give "12 7 R A-5-3
// 0 0 STD-DP D". The NPG name is not written; fromLine() looks it up again from the number. The
// nine-string arg() call fills %1 to %9 and the last call the remaining %10.
QString SLink16SlotRow::toLine() const
{
    if (state() != 2)
        return QString();
    const QString delayText = normalisedDelay();
    return QStringLiteral("%1 %2 %3 %4-%5-%6 %7 %8 %9 %10")
        .arg(m_fields[NodeId], QString::number(npgNumber()), typeCode(), m_fields[Set], m_fields[Frame],
             m_fields[Rrn], delayText.isEmpty() ? QStringLiteral("0") : delayText,
             m_fields[Net].isEmpty() ? QStringLiteral("0") : m_fields[Net],
             m_fields[PackingLimit].isEmpty() ? QStringLiteral("STD-DP") : m_fields[PackingLimit])
        .arg(m_fields[AccessMode].isEmpty() ? QStringLiteral("D") : m_fields[AccessMode]);
}

// Parts the line lacks leave their fields as they were, apart from the delay, which setType() may
// change. The type is read before the delay, since setType() stores a delay of its own that the
// fifth part then replaces.
void SLink16SlotRow::fromLine(const QString &line, const QMap<int, QString> &names)
{
    const QStringList parts = SLink16TableFile::lineParts(line);
    if (parts.size() > 0)
        m_fields[NodeId] = parts.at(0);
    if (parts.size() > 1)
        setNpg(parts.at(1), names);
    if (parts.size() > 2)
        setType(parts.at(2));
    if (parts.size() > 3) {
        const QStringList block = splitAtRuns(parts.at(3), [](QChar c) { return c == u'-'; });
        // Relies on Set, Frame and Rrn being consecutive in the field enum: "A-5-3" puts "5" in
        // Set + 1.
        for (int i = 0; i < 3 && i < block.size(); ++i)
            m_fields[Set + i] = block.at(i);
    }
    // Parts 4 to 7 go to the four fields from Delay on, so Delay, Net, PackingLimit and AccessMode
    // must stay consecutive and in this order.
    for (int i = 4; i < 8 && i < parts.size(); ++i)
        m_fields[Delay + (i - 4)] = parts.at(i);
}

// The names are keyed by the NPG number less one, so "7" looks up key 6 and becomes "7. " plus
// that name. A name already in the text is thrown away and taken anew from the map; a number
// without an entry gets an empty name. If the text before the dot is no number, that head alone is
// stored.
void SLink16SlotRow::setNpg(const QString &text, const QMap<int, QString> &names)
{
    const qsizetype dot = text.indexOf(u'.');
    const QString head = dot > 0 ? text.left(dot) : text;
    bool ok = false;
    const int number = head.toInt(&ok, 10);
    m_fields[Npg] = ok ? QStringLiteral("%1. %2").arg(number).arg(names.value(number - 1)) : head;
}

void SLink16SlotRow::setType(const QString &text)
{
    if (slotRowIs(text, "T", "Transmit")) {
        m_fields[Type] = QStringLiteral("Transmit");
        m_fields[Delay] = QStringLiteral("0");
    } else if (slotRowIs(text, "R", "Receive")) {
        m_fields[Type] = QStringLiteral("Receive");
        m_fields[Delay] = QStringLiteral("0");
    } else if (slotRowIs(text, "Y", "Relay")) {
        m_fields[Type] = QStringLiteral("Relay");
        // Changing to relay lifts the 0 of the other types to 6 but keeps any other delay.
        if (m_fields[Delay] == QLatin1String("0"))
            m_fields[Delay] = QStringLiteral("6");
    } else {
        // Unknown and empty text becomes Transmit too, so a type once set cannot be cleared. The
        // stored delay is left for normalisedDelay() to correct on reading.
        m_fields[Type] = QStringLiteral("Transmit");
    }
}

// ---- model ----

SLink16SlotModel::SLink16SlotModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_rows.resize(10);
}

int SLink16SlotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SLink16SlotModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SLink16SlotRow::FieldCount;
}

QVariant SLink16SlotModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= SLink16SlotRow::FieldCount)
        return QVariant();
    return m_rows.at(index.row()).field(index.column());
}

bool SLink16SlotModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (index.column() < 0 || index.column() >= SLink16SlotRow::FieldCount || index.row() < 0
        || index.row() >= m_rows.size())
        return false;
    SLink16SlotRow &row = m_rows[index.row()];
    const bool wasComplete = row.state() == 2;
    row.setField(index.column(), value.toString(), m_names);
    // Taken before any insertion, because insertRows() can move the list and leave row dangling.
    const bool nowComplete = row.state() == 2;
    // The whole row is announced, not just the cell, since a new type can change the delay shown
    // beside it. this-> is needed because the parameter hides the index() method.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), SLink16SlotRow::FieldCount - 1));
    if (!wasComplete && nowComplete)
        insertRows(int(m_rows.size()), 1);
    return true;
}

QVariant SLink16SlotModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const headers[] = {"Node ID", "NPG", "Type", "Set", "Frame[0-511]", "RRN", "Delay",
                                          "Net[0-127]", "Packing Limit", "Access Mode"};
    return section >= 0 && section < SLink16SlotRow::FieldCount ? QVariant(tr(headers[section])) : QVariant();
}

bool SLink16SlotModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rows.insert(row, count, SLink16SlotRow());
    endInsertRows();
    return true;
}

bool SLink16SlotModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row >= m_rows.size())
        return false;
    const int last = std::min<int>(row + count, int(m_rows.size())) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    m_rows.remove(row, last - row + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags SLink16SlotModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

SLink16SlotRow *SLink16SlotModel::rowAt(int row)
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

void SLink16SlotModel::setRowFromLine(int row, const QString &line)
{
    if (row < 0)
        return;
    if (row >= m_rows.size())
        insertRows(int(m_rows.size()), row - int(m_rows.size()) + 1);
    SLink16SlotRow &target = m_rows[row];
    const bool wasComplete = target.state() == 2;
    target.fromLine(line, m_names);
    const bool nowComplete = target.state() == 2;
    emit dataChanged(index(row, 0), index(row, SLink16SlotRow::FieldCount - 1));
    if (!wasComplete && nowComplete)
        insertRows(int(m_rows.size()), 1);
}

void SLink16SlotModel::resetRows(int count)
{
    beginResetModel();
    m_rows.clear();
    m_rows.resize(count);
    endResetModel();
}

void SLink16SlotModel::setRows(const QList<SLink16SlotRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void SLink16SlotModel::loadLines(const QStringList &lines)
{
    QList<SLink16SlotRow> rows(10);
    // A line adds at most two rows: one when it lies past the end and one spare when it completes
    // its row. With the ten at the start this bounds the size, so the list does not move while
    // target is in use.
    rows.reserve(lines.size() * 2 + 10);
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= rows.size())
            rows.resize(i + 1);
        SLink16SlotRow &target = rows[i];
        const bool wasComplete = target.state() == 2;
        target.fromLine(lines.at(i), m_names);
        if (!wasComplete && target.state() == 2)
            rows.append(SLink16SlotRow());
    }
    setRows(rows);
}

QByteArray SLink16SlotModel::fileText() const
{
    QString text;
    for (const SLink16SlotRow &row : m_rows) {
        const QString line = row.toLine();
        if (!line.isEmpty())
            text += line + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Emits no signal and does not touch existing rows: names already written into them stay until
// their NPG is set again. Both maps use the NPG number less one as key.
void SLink16SlotModel::setNpgData(const QMap<int, QString> &names, const QMap<qint32, QSet<qint32>> &stations)
{
    m_names = names;
    m_stations = stations;
}

// An index without an entry gives an empty list. QSet has no fixed order, so the ids are sorted to
// keep the drop-down and the inserted rows in a steady order.
QList<qint32> SLink16SlotModel::stationsOf(int npgIndex) const
{
    const QSet<qint32> set = m_stations.value(npgIndex);
    QList<qint32> ids(set.cbegin(), set.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<qint32> SLink16SlotModel::allStations() const
{
    QSet<qint32> all;
    for (const QSet<qint32> &set : m_stations)
        all.unite(set);
    QList<qint32> ids(all.cbegin(), all.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void SLink16SlotModel::deleteDuplicates()
{
    // Only complete rows are compared: a partly filled row is work in
    // progress, not a copy of anything.
    QSet<QString> seen;
    QList<SLink16SlotRow> kept;
    kept.reserve(m_rows.size());
    int removed = 0;
    for (const SLink16SlotRow &row : std::as_const(m_rows)) {
        // Rows are compared by their file line, so defaults count: a blank net and a net of "0"
        // make equal lines. The first of equal rows stays.
        const QString line = row.toLine();
        if (!line.isEmpty()) {
            if (seen.contains(line)) {
                ++removed;
                continue;
            }
            seen.insert(line);
        }
        kept.append(row);
    }
    if (removed == 0)
        return;
    // Blank rows at the end replace the removed ones, so 10 rows with 2 copies stay 10.
    kept.resize(kept.size() + removed);
    setRows(kept);
}

// Adds a receive row after each transmit row for the other stations of its NPG. With stations 1, 2
// and 3 and node 1 transmitting, nodes 2 and 3 get one. The result is collected apart from m_rows,
// so the loop does not run over its own additions.
void SLink16SlotModel::insertReceiveForEveryTransmit()
{
    QSet<QString> existing;
    for (const SLink16SlotRow &row : std::as_const(m_rows)) {
        const QString line = row.toLine();
        if (!line.isEmpty())
            existing.insert(line);
    }
    QList<SLink16SlotRow> result;
    result.reserve(m_rows.size());
    for (const SLink16SlotRow &row : std::as_const(m_rows)) {
        result.append(row);
        // typeCode() also gives "T" for a blank row, so those are left out by their state. A
        // partly filled row without a type still counts as transmit.
        if (row.typeCode() != QLatin1String("T") || row.state() == 0)
            continue;
        const int number = row.npgNumber();
        const QString line = row.toLine();
        for (qint32 station : stationsOf(number - 1)) {
            if (station == row.nodeId())
                continue;
            SLink16SlotRow receive;
            // A partial transmit row has no line to copy, so its receive rows hold just the node,
            // the type and a delay of 0, and are not checked against the existing ones.
            if (!line.isEmpty())
                receive.fromLine(line, m_names);
            receive.setField(SLink16SlotRow::NodeId, QString::number(station), m_names);
            receive.setType(QStringLiteral("R"));
            // An allocation the table holds already is not made again.
            const QString receiveLine = receive.toLine();
            if (!receiveLine.isEmpty() && existing.contains(receiveLine))
                continue;
            if (!receiveLine.isEmpty())
                existing.insert(receiveLine);
            result.append(receive);
        }
    }
    if (result.size() != m_rows.size())
        setRows(result);
    deleteDuplicates();
}

// ---- delegate ----

SLink16SlotDelegate::SLink16SlotDelegate(SLink16SlotModel *model, QObject *parent)
    : QItemDelegate(parent)
    , m_model(model)
{
}

QStringList SLink16SlotDelegate::choices(const QModelIndex &index) const
{
    QStringList entries;
    const SLink16SlotRow *row = m_model->rowAt(index.row());
    switch (index.column()) {
    case SLink16SlotRow::NodeId: {
        entries.append(QString());
        const int number = row ? row->npgNumber() : -1;
        // The NPG in the row narrows the nodes offered, and the node narrows the NPGs in the next
        // case, so the two cells steer each other. Without an NPG number all stations are listed.
        const QList<qint32> ids = number == -1 ? m_model->allStations() : m_model->stationsOf(number - 1);
        for (qint32 id : ids)
            entries.append(QString::number(id));
        break;
    }
    case SLink16SlotRow::Npg: {
        entries.append(QString());
        const int node = row ? row->nodeId() : -1;
        const QMap<qint32, QSet<qint32>> &stations = m_model->npgStations();
        // Key 6 is shown as "7. " and its name, the same form setNpg() builds, so setEditorData()
        // can find the cell's text in the list.
        for (auto it = stations.cbegin(); it != stations.cend(); ++it)
            if (it.key() >= 0 && (node == -1 || it.value().contains(node)))
                entries.append(QStringLiteral("%1. %2").arg(it.key() + 1).arg(m_model->npgNames().value(it.key())));
        break;
    }
    case SLink16SlotRow::Type:
        entries = {QStringLiteral("Transmit"), QStringLiteral("Receive"), QStringLiteral("Relay")};
        break;
    case SLink16SlotRow::Set:
        entries = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        break;
    case SLink16SlotRow::Rrn:
        for (int i = 0; i <= 15; ++i)
            entries.append(QString::number(i));
        break;
    case SLink16SlotRow::Delay:
        entries.append(QStringLiteral("0"));
        for (int i = 6; i <= 31; ++i)
            entries.append(QString::number(i));
        break;
    case SLink16SlotRow::PackingLimit:
        entries = {QStringLiteral("STD-DP"), QStringLiteral("P2SP"), QStringLiteral("P2DP"), QStringLiteral("P4SP")};
        break;
    case SLink16SlotRow::AccessMode:
        entries = {QStringLiteral("D"), QStringLiteral("DSR"), QStringLiteral("PTT")};
        break;
    default:
        break;
    }
    return entries;
}

QWidget *SLink16SlotDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    if (index.column() == SLink16SlotRow::Frame || index.column() == SLink16SlotRow::Net) {
        auto *spin = new QSpinBox(parent);
        spin->setRange(0, index.column() == SLink16SlotRow::Frame ? 511 : 127);
        spin->setSingleStep(1);
        return spin;
    }
    if (index.column() < 0 || index.column() >= SLink16SlotRow::FieldCount)
        return nullptr;
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(choices(index));
    return combo;
}

void SLink16SlotDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int found = 0;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        combo->setCurrentIndex(found);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        // setValue() keeps to the spin box range, so a frame of 600 from a file shows as 511; text
        // that is no number shows as 0.
        spin->setValue(ok ? value : 0);
    }
}

void SLink16SlotDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        model->setData(index, QString::number(spin->value()), Qt::EditRole);
}

void SLink16SlotDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// ---- dialog ----

SLink16SlotDialog::SLink16SlotDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    m_menu = new QMenu(this);
    m_deleteAction = m_menu->addAction(tr("Delete"));
    m_menu->addSeparator();
    m_selectAllAction = m_menu->addAction(tr("Select All"));
    m_model = new SLink16SlotModel(this);
    m_delegate = new SLink16SlotDelegate(m_model, this);
    tableView_slotData->setModel(m_model);
    for (int column = 0; column < SLink16SlotRow::FieldCount; ++column)
        tableView_slotData->setItemDelegateForColumn(column, m_delegate);
    // One width per column in field order; the loop reads FieldCount entries, so a new field needs
    // a width here. They are set after setModel(), since the header has no columns before.
    const int widths[] = {50, 150, 70, 30, 80, 50, 50, 70, 80, 80};
    for (int column = 0; column < SLink16SlotRow::FieldCount; ++column)
        tableView_slotData->setColumnWidth(column, widths[column]);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &SLink16SlotDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SLink16SlotDialog::on_buttonBox_rejected);
    connect(pushButton_import, &QPushButton::released, this, &SLink16SlotDialog::on_pushButton_import_released);
    connect(pushButton_deleteRows, &QPushButton::released, this,
            &SLink16SlotDialog::on_pushButton_deleteRows_released);
    connect(pushButton_deleteDuplicates, &QPushButton::released, this,
            &SLink16SlotDialog::on_pushButton_deleteDuplicates_released);
    connect(pushButton_insertReceive, &QPushButton::released, this,
            &SLink16SlotDialog::on_pushButton_insertReceive_released);
    connect(tableView_slotData, &QWidget::customContextMenuRequested, this, &SLink16SlotDialog::showContextualMenu);
    connect(m_menu, &QMenu::triggered, this, &SLink16SlotDialog::contextualMenuTriggered);
}

SLink16SlotDialog::~SLink16SlotDialog() = default;

void SLink16SlotDialog::setFileName(const QString &name)
{
    lineEdit_filename->setText(name);
}

QString SLink16SlotDialog::fileName() const
{
    return lineEdit_filename->text();
}

void SLink16SlotDialog::setFilePath(const QString &folder)
{
    QString base;
    QString name;
    if (!SLink16TableFile::folderDefaults(folder, QStringLiteral(".slot"), &base, &name))
        return;
    m_baseFolder = base;
    m_scenarioFolder = QFileInfo(folder).canonicalFilePath();
    if (lineEdit_filename->text().isEmpty())
        lineEdit_filename->setText(name);
}

// File name and folder have to be set before this call, because it reads the file and runs the
// dialog itself. An owner that is null or no SSubnet3D leaves the station map empty, and the node
// and NPG lists then offer just the blank entry.
int SLink16SlotDialog::setOwner(SAbstractComponent *owner)
{
    m_owner = owner;
    QMap<qint32, QSet<qint32>> stations;
    if (auto *subnet = qobject_cast<SSubnet3D *>(owner))
        stations = subnet->npgMembers();
    QMap<int, QString> names;
    {
        // Read for its names only, never shown.
        SNpgEditor reader;
        names = reader.npgNames();
    }
    m_model->setNpgData(names, stations);
    readFile(fileName());
    return SDialogRunSeam::run(this);
}

void SLink16SlotDialog::readFile(const QString &name)
{
    const QString path = SLink16TableFile::existingFile(name, m_scenarioFolder);
    if (path.isEmpty())
        return;
    QStringList lines;
    QString problem;
    if (!SLink16TableFile::readUsedLines(path, &lines, &problem)) {
        SMessageBox::warning(this, QStringLiteral("Kelio"), problem, QMessageBox::Ok);
        return;
    }
    // What an earlier file left in rows past this one's lines is not kept.
    m_model->loadLines(lines);
}

void SLink16SlotDialog::on_buttonBox_accepted()
{
    // Accepted only once the file is written: the caller then takes a name
    // that holds the table.
    if (SLink16TableFile::save(this, lineEdit_filename, m_scenarioFolder, m_baseFolder, QStringLiteral("untitled.slot"),
                               tr("Link 16 Time Slot Allocation File (*.slot)"), m_model->fileText()))
        accept();
}

void SLink16SlotDialog::on_buttonBox_rejected()
{
    reject();
}

void SLink16SlotDialog::on_pushButton_import_released()
{
    const QString name = BUFDialogSeam::openFile(this, tr("Open Link 16 Time Slot Allocation Table"), m_baseFolder,
                                                 tr("Link 16 Time Slot Allocation File (*.slot)"));
    // Made absolute so that it is not looked up in the scenario folder. The box keeps its name,
    // which is where the table will be saved.
    if (!name.isEmpty())
        readFile(QFileInfo(name).absoluteFilePath());
}

void SLink16SlotDialog::on_pushButton_deleteRows_released()
{
    SLink16DeleteSelectedRows(tableView_slotData);
}

void SLink16SlotDialog::on_pushButton_deleteDuplicates_released()
{
    m_model->deleteDuplicates();
}

void SLink16SlotDialog::on_pushButton_insertReceive_released()
{
    m_model->insertReceiveForEveryTransmit();
}

void SLink16SlotDialog::showContextualMenu(const QPoint &position)
{
    m_menu->popup(tableView_slotData->viewport()->mapToGlobal(position));
}

void SLink16SlotDialog::contextualMenuTriggered(QAction *action)
{
    // Compares the actions themselves, so translated menu texts do not matter.
    if (action == m_deleteAction)
        SLink16DeleteSelectedRows(tableView_slotData);
    else if (action == m_selectAllAction)
        tableView_slotData->selectAll();
}
