/*
 * Lets the user name NPGs and assign a subnet's member stations to them, through an editable table
 * and a pair of available/assigned lists. The constructor loads the names from the user's XML
 * file; setOwner() then takes the member ids and assignments from the subnet and runs the dialog.
 * The table model keeps no data: it reads and writes the editor's maps, which the move buttons
 * change as well. Edits stay in those maps until apply() writes the names to the file and hands
 * the assignments to the subnet. Row numbers start at 0 in the code, while the file and the screen
 * show them plus one.
 */
#include "Wizards/SNpgEditor.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SDialogRunSeam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

void npgEditorLog(const QString &text)
{
    // Without a running application there is no log to write to, and the message is dropped.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(text, false);
}

// A QSet has no stable order, so ids are sorted before they are shown; otherwise the same stations
// could appear in a different order each time.
QList<qint32> npgEditorSorted(const QSet<qint32> &ids)
{
    QList<qint32> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// ---- model ----

SNpgModel::SNpgModel(SNpgEditor *editor)
    : QAbstractTableModel(editor)
    , m_editor(editor)
{
}

int SNpgModel::rowCount(const QModelIndex &) const
{
    return m_editor->maxNpgIndex();
}

int SNpgModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant SNpgModel::data(const QModelIndex &index, int role) const
{
    // Only the display role is answered, so an ordinary item editor asking for the edit role would
    // open empty. That is why SNpgDelegate fills its line editor from the display role.
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_editor->maxNpgIndex() || index.column() < 0
        || index.column() > 2)
        return QVariant();
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1:
        return m_editor->npgName(index.row());
    default:
        return m_editor->stationListText(index.row());
    }
}

// Column 0 is the row's own number and is refused. The text of a station cell is parsed, not
// stored, so after dataChanged the view shows the cleaned list: typing "7 3 3" gives "3, 7" if
// both are members.
bool SNpgModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (index.column() == 1)
        m_editor->setNpgName(index.row(), value.toString());
    else if (index.column() == 2)
        m_editor->setStationListText(index.row(), value.toString());
    else
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant SNpgModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const headers[] = {"NPG Index", "NPG Name", "Station List"};
    return section >= 0 && section < 3 ? QVariant(tr(headers[section])) : QVariant();
}

Qt::ItemFlags SNpgModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// The move buttons change the station map without going through setData(), so they call this to
// make the view read the row again.
void SNpgModel::notifyRowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 2));
    emit layoutChanged();
}

// A full reset rather than dataChanged, because a new owner can change the number of rows as well
// as their contents, for example from 512 to 20.
void SNpgModel::notifyAllChanged()
{
    beginResetModel();
    endResetModel();
}

// ---- delegate ----

void SNpgDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && (index.column() == 1 || index.column() == 2))
        line->setText(index.data(Qt::DisplayRole).toString());
}

void SNpgDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

// ---- editor ----

SNpgEditor::SNpgEditor(QWidget *parent)
    : QDialog(parent)
{
    // Must come first: it creates the table, lists and buttons used below.
    setupUi(this);
    setWindowIcon(QIcon(QStringLiteral("%1%2").arg(qEnvironmentVariable("KELIO_HOME"),
                                                   QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
    // Names are read once, here. Later setOwner() calls replace the stations but keep these names.
    readNpgFile();
    m_model = new SNpgModel(this);
    m_delegate = new SNpgDelegate(this);
    // The view takes ownership of neither the model nor the delegate; both are children of the
    // dialog and are deleted with it.
    tableView_npgTable->setModel(m_model);
    for (int column = 0; column < 3; ++column)
        tableView_npgTable->setItemDelegateForColumn(column, m_delegate);
    tableView_npgTable->setColumnWidth(0, 70);
    tableView_npgTable->setColumnWidth(1, 215);
    tableView_npgTable->setColumnWidth(2, 215);

    connect(applyButton, &QPushButton::released, this, &SNpgEditor::on_applyButton_released);
    connect(okButton, &QPushButton::released, this, &SNpgEditor::on_okButton_released);
    connect(cancelButton, &QPushButton::released, this, &SNpgEditor::on_cancelButton_released);
    connect(moveAllToRight, &QPushButton::released, this, &SNpgEditor::on_moveAllToRight_released);
    connect(moveOneToRight, &QPushButton::released, this, &SNpgEditor::on_moveOneToRight_released);
    connect(moveOneToLeft, &QPushButton::released, this, &SNpgEditor::on_moveOneToLeft_released);
    connect(moveAllToLeft, &QPushButton::released, this, &SNpgEditor::on_moveAllToLeft_released);
    connect(tableView_npgTable, &QTableView::clicked, this, &SNpgEditor::on_tableView_npgTable_clicked);
    connect(tableView_npgTable, &QTableView::doubleClicked, this, &SNpgEditor::on_tableView_npgTable_doubleClicked);
}

SNpgEditor::~SNpgEditor() = default;

QString SNpgEditor::userNpgPath()
{
    return QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/npg.xml");
}

QString SNpgEditor::installedNpgPath()
{
    return qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/npg.xml");
}

// The names are written inside single-quoted attributes, so an unescaped apostrophe would end the
// value early. "A&B's" becomes "A&amp;B&apos;s".
QString SNpgEditor::escapeXml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '\'': escaped += QLatin1String("&apos;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        // A reader turns these into blanks inside an attribute: kept as
        // references, a name reads back as it was typed.
        case '\t': escaped += QLatin1String("&#9;"); break;
        case '\n': escaped += QLatin1String("&#10;"); break;
        case '\r': escaped += QLatin1String("&#13;"); break;
        default:
            // No XML file can hold these: left out rather than making the
            // whole file unreadable.
            if (c.unicode() >= 0x20 && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                escaped += c;
        }
    }
    return escaped;
}

// QMap iterates in key order, so entries come out by ascending NPG number; key 0 is written as id
// 1. An emptied name is skipped, which is how clearing a cell removes its entry from the file. The
// name is filled in by the last arg() call, so a "%1" typed in a name is not taken for a
// placeholder.
QByteArray SNpgEditor::npgXml(const QMap<int, QString> &names)
{
    QString text = QStringLiteral("<npgs>\n");
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.key() >= 0 && !it.value().isEmpty())
            text += QStringLiteral("<npg id='%1' name='%2' />\n").arg(it.key() + 1).arg(escapeXml(it.value()));
    text += QStringLiteral("</npgs>\n");
    return text.toUtf8();
}

bool SNpgEditor::parseNpgXml(QIODevice *device, QMap<int, QString> *names, QString *problem)
{
    // The stream reader resolves no external entities and bounds the
    // expansion of internal ones.
    QXmlStreamReader reader(device);
    // atEnd() also turns true after a parse error, so the loop ends on a broken file and the error
    // is checked afterwards.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("npg")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            bool ok = false;
            const int id = attributes.value(QLatin1String("id")).toInt(&ok, 10);
            // An id that is missing, not a number, too large for an int or below 1 is skipped
            // without failing the file. Id 1 is stored under key 0.
            if (ok && id >= 1)
                names->insert(id - 1, attributes.value(QLatin1String("name")).toString());
        }
    }
    if (reader.hasError()) {
        if (problem)
            *problem = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    return true;
}

void SNpgEditor::refreshUserCopy()
{
    const QString user = userNpgPath();
    const QString installed = installedNpgPath();
    const QFileInfo installedInfo(installed);
    // Without an installation copy there is nothing to seed from: the user's
    // copy, if any, stays as it is.
    if (!installedInfo.isFile())
        return;
    const QFileInfo userInfo(user);
    // Equal times count as up to date. A fresh copy gets the current time, so the installed file
    // normally replaces it again only after being changed later.
    if (userInfo.exists()
        && installedInfo.lastModified().toSecsSinceEpoch() <= userInfo.lastModified().toSecsSinceEpoch())
        return;
    QFile source(installed);
    if (!source.open(QIODevice::ReadOnly)) {
        npgEditorLog(QStringLiteral("Error: Cannot read %1: %2").arg(installed, source.errorString()));
        return;
    }
    // QSaveFile does not create directories, so the folder has to exist before it opens the
    // target.
    QDir().mkpath(userInfo.absolutePath());
    // Through a temporary file: a failed copy leaves the user's copy whole.
    QSaveFile target(user);
    // The steps run in order and stop at the first failure. Only commit() replaces the user's
    // file, so an earlier failure leaves it untouched.
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.commit())
        npgEditorLog(QStringLiteral("Error: Cannot copy %1 to %2: %3").arg(installed, user, target.errorString()));
}

void SNpgEditor::readNpgFile()
{
    refreshUserCopy();
    m_readProblem.clear();
    const QString path = userNpgPath();
    const QFileInfo info(path);
    // A missing file is not a problem: m_readProblem stays empty, so a later save may create the
    // file.
    if (!info.exists())
        return;
    QFile file(path);
    if (!info.isFile()) {
        m_readProblem = tr("not a regular file");
    } else if (!file.open(QIODevice::ReadOnly)) {
        m_readProblem = file.errorString();
    } else {
        QString problem;
        if (!parseNpgXml(&file, &m_names, &problem))
            m_readProblem = problem;
    }
    // Names read before the problem remain in m_names and are shown, but the recorded problem
    // makes writeNpgFile() refuse to save.
    if (!m_readProblem.isEmpty())
        npgEditorLog(QStringLiteral("Warning: NPG names file %1 not read to its end (%2).").arg(path, m_readProblem));
}

bool SNpgEditor::writeNpgFile()
{
    refreshUserCopy();
    const QString path = userNpgPath();
    if (!m_readProblem.isEmpty()) {
        SMessageBox::warning(this, QStringLiteral("Kelio"),
                             tr("The NPG names were not saved: %1 could not be read to its end (%2), and saving "
                                "would lose what it holds past that point.")
                                 .arg(path, m_readProblem),
                             QMessageBox::Ok);
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(npgXml(m_names)) < 0 || !file.commit()) {
        SMessageBox::critical(this, QStringLiteral("Kelio"),
                              tr("Cannot write the NPG names to %1: %2").arg(path, file.errorString()),
                              QMessageBox::Ok);
        return false;
    }
    return true;
}

int SNpgEditor::setOwner(SAbstractComponent *owner)
{
    m_owner = owner;
    // Reset for each owner, so a limit from an earlier one does not linger. A value of "20" shows
    // 20 rows; "0", "600" or "abc" is logged and leaves 512.
    m_maxNpgIndex = 512;
    QString value;
    if (owner && owner->getVariable(QStringLiteral("MAX-NPG-INDEX"), 0, value)) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok, 10);
        if (ok && index >= 1 && index <= 512)
            m_maxNpgIndex = index;
        else
            npgEditorLog(QStringLiteral("Warning: MAX-NPG-INDEX \"%1\" is not a whole number from 1 to 512; "
                                        "512 NPGs are shown.")
                             .arg(value));
    }
    // Cleared even when the owner is not a subnet, so stations of an earlier owner never show. In
    // that case both lists stay empty.
    m_memberStations.clear();
    m_stationMap.clear();
    if (auto *subnet = qobject_cast<SSubnet3D *>(owner)) {
        for (int id : subnet->memberIds())
            m_memberStations.insert(id);
        m_stationMap = subnet->npgMembers();
        // The map holds no empty sets: they are dropped here, assignStations() creates an entry
        // only for an id it accepts, and unassignStations() erases an entry it empties. The
        // comparison in apply() depends on this.
        m_stationMap.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
    }
    // Row 0 always exists, since the limit is at least 1. The row, limit and map must be set
    // before the model and the lists are refreshed from them.
    m_currentRow = 0;
    m_model->notifyAllChanged();
    refreshStationLists();
    return SDialogRunSeam::run(this);
}

void SNpgEditor::setNpgName(int row, const QString &name)
{
    m_names.insert(row, name);
}

QString SNpgEditor::stationListText(int row) const
{
    QStringList ids;
    for (qint32 id : npgEditorSorted(m_stationMap.value(row)))
        ids.append(QString::number(id));
    return ids.join(QStringLiteral(", "));
}

// Replaces the row's whole assignment. Splitting "3, 7" at the comma and at the blank leaves an
// empty piece between them, which fails toInt() and is dropped like any other non-number. With
// members 3 and 5, the text "3, 7 x" leaves only station 3.
void SNpgEditor::setStationListText(int row, const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+|\\,+"));
    QSet<qint32> ids;
    for (const QString &piece : text.split(separators, Qt::KeepEmptyParts)) {
        bool ok = false;
        const qint32 id = piece.toInt(&ok, 10);
        if (ok)
            ids.insert(id);
    }
    // value() returns a copy, so the ids being walked are unaffected when unassignStations()
    // erases the row's entry.
    unassignStations(row, m_stationMap.value(row));
    assignStations(row, ids);
}

// Ids that are not members of the subnet are ignored. The map is indexed only after that check,
// because indexing would create an empty entry for the row.
void SNpgEditor::assignStations(int row, const QSet<qint32> &ids)
{
    for (qint32 id : ids)
        if (m_memberStations.contains(id))
            m_stationMap[row].insert(id);
}

void SNpgEditor::unassignStations(int row, const QSet<qint32> &ids)
{
    auto it = m_stationMap.find(row);
    if (it == m_stationMap.end())
        return;
    for (qint32 id : ids)
        it.value().remove(id);
    if (it.value().isEmpty())
        m_stationMap.erase(it);
}

// Available stations are the members not assigned to the current row; the same station may still
// be assigned to other rows. Assigned ids come from the map without a membership check, so one
// that is no longer a member is still listed and can be removed, but not added back.
void SNpgEditor::refreshStationLists()
{
    availableStationList->clear();
    assignedStationList->clear();
    const QSet<qint32> assigned = m_stationMap.value(m_currentRow);
    for (qint32 id : npgEditorSorted(m_memberStations))
        if (!assigned.contains(id))
            availableStationList->addItem(QString::number(id));
    for (qint32 id : npgEditorSorted(assigned))
        assignedStationList->addItem(QString::number(id));
}

QSet<qint32> SNpgEditor::selectedIds(QListWidget *list) const
{
    QSet<qint32> ids;
    for (const QListWidgetItem *item : list->selectedItems()) {
        bool ok = false;
        const qint32 id = item->text().toInt(&ok, 10);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

// The two halves are independent: failing to write the names does not hold back the assignments.
// The owner is held by a QPointer, so if it has been destroyed the cast gives null and only the
// names are written.
bool SNpgEditor::apply()
{
    const bool written = writeNpgFile();
    if (auto *subnet = qobject_cast<SSubnet3D *>(m_owner.data())) {
        // Empty NPGs are never written, so they make no difference.
        QMap<qint32, QSet<qint32>> held = subnet->npgMembers();
        held.removeIf([](const auto &entry) { return entry.value().isEmpty(); });
        // Setting an unchanged map would mark the scenario as modified for nothing.
        if (held != m_stationMap) {
            subnet->setNpgMembers(m_stationMap);
            // Otherwise closing the scenario would not ask to save it.
            if (S3DVisualizerScenario *scenario = subnet->owningScenario())
                scenario->setModified(true);
        }
    }
    return written;
}

void SNpgEditor::on_applyButton_released()
{
    apply();
}

void SNpgEditor::on_okButton_released()
{
    apply();
    accept();
}

// Nothing is written here, but whatever an earlier Apply stored stays in place.
void SNpgEditor::on_cancelButton_released()
{
    reject();
}

void SNpgEditor::on_moveAllToRight_released()
{
    // Works through the selection, so the list must allow several selected rows; selectAll() does
    // nothing in single-selection mode.
    availableStationList->selectAll();
    on_moveOneToRight_released();
}

void SNpgEditor::on_moveOneToRight_released()
{
    // The selection has to be read before refreshStationLists(), which clears both lists.
    assignStations(m_currentRow, selectedIds(availableStationList));
    refreshStationLists();
    m_model->notifyRowChanged(m_currentRow);
}

void SNpgEditor::on_moveOneToLeft_released()
{
    unassignStations(m_currentRow, selectedIds(assignedStationList));
    refreshStationLists();
    m_model->notifyRowChanged(m_currentRow);
}

void SNpgEditor::on_moveAllToLeft_released()
{
    unassignStations(m_currentRow, m_stationMap.value(m_currentRow));
    refreshStationLists();
    m_model->notifyRowChanged(m_currentRow);
}

void SNpgEditor::on_tableView_npgTable_clicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The move buttons act on this row, so the lists are refilled to match it.
    m_currentRow = index.row();
    refreshStationLists();
}

void SNpgEditor::on_tableView_npgTable_doubleClicked(const QModelIndex &index)
{
    // Column 0 is left out because setData() would refuse the edit, although flags() reports every
    // cell as editable.
    if (index.isValid() && (index.column() == 1 || index.column() == 2))
        tableView_npgTable->edit(index);
}
