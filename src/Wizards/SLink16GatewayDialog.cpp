/*
 * Edits a table of five-column text rows and stores it as a file with one space-separated line per
 * complete row. A chosen file is read into lines by the SLink16TableFile helpers, the model parses
 * these into rows, and the delegate's editors write cell changes back through setData(). On
 * acceptance the model turns its rows into text again, and the dialog closes once that text is
 * written. The folder must be set before a relative file name is read, because such names are
 * resolved against the scenario folder.
 */
#include "Wizards/SLink16GatewayDialog.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "Wizards/SDialogRunSeam.h"
#include "Wizards/SLink16SlotDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// ---- row ----

QString SLink16GatewayRow::field(int column) const
{
    return column >= 0 && column < FieldCount ? m_fields[column] : QString();
}

// Drops white space anywhere in the text, not just at the ends, so "TOS 1" is stored as "TOS1". A
// blank inside a value would be taken for a separator when fromLine() splits the saved line, and
// would shift the later columns by one. A column out of range is ignored.
void SLink16GatewayRow::setField(int column, const QString &text)
{
    if (column < 0 || column >= FieldCount)
        return;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            kept += c;
    m_fields[column] = kept;
}

int SLink16GatewayRow::state() const
{
    int filled = 0;
    for (const QString &field : m_fields)
        filled += field.isEmpty() ? 0 : 1;
    return filled == 0 ? 0 : (filled == FieldCount ? 2 : 1);
}

// Gives an empty string for a row that is not complete, which fileText() takes as the sign to
// leave the row out. All five values go into one arg() call, so a "%1" typed in a field is not
// replaced by a later value.
QString SLink16GatewayRow::toLine() const
{
    if (state() != 2)
        return QString();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(m_fields[GatewayNode], m_fields[NpgId], m_fields[TypeOfData], m_fields[IpNode], m_fields[ApplicationType]);
}

// Fields the line has no part for keep what they held, and parts past the fifth are ignored. "n1 7
// TOS1" on a blank row fills columns 0 to 2 and leaves the row partial.
void SLink16GatewayRow::fromLine(const QString &line)
{
    const QStringList parts = SLink16TableFile::lineParts(line);
    for (int i = 0; i < FieldCount && i < parts.size(); ++i)
        setField(i, parts.at(i));
}

// ---- model ----

SLink16GatewayModel::SLink16GatewayModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_rows.resize(10);
}

int SLink16GatewayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SLink16GatewayModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SLink16GatewayRow::FieldCount;
}

QVariant SLink16GatewayModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    if (index.column() < 0 || index.column() >= SLink16GatewayRow::FieldCount)
        return QVariant();
    return m_rows.at(index.row()).field(index.column());
}

bool SLink16GatewayModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (index.column() < 0 || index.column() >= SLink16GatewayRow::FieldCount || index.row() < 0
        || index.row() >= m_rows.size())
        return false;
    SLink16GatewayRow &row = m_rows[index.row()];
    const bool wasComplete = row.state() == 2;
    row.setField(index.column(), value.toString());
    emit dataChanged(index, index);
    // A row that has just become complete brings a blank one at the end, so there is room for the
    // next entry; editing a row that was complete already adds nothing. The insertion can move the
    // list's storage, so the reference row must not be used after it.
    if (!wasComplete && row.state() == 2)
        insertRows(int(m_rows.size()), 1);
    return true;
}

QVariant SLink16GatewayModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const headers[] = {"Gateway Node", "NPG ID", "Type of Data", "IP Node", "Application Type"};
    return section >= 0 && section < SLink16GatewayRow::FieldCount ? QVariant(tr(headers[section])) : QVariant();
}

bool SLink16GatewayModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    m_rows.insert(row, count, SLink16GatewayRow());
    endInsertRows();
    return true;
}

bool SLink16GatewayModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row >= m_rows.size())
        return false;
    // Cuts the range at the end of the table: row 8 with count 5 in a table of 10 gives last =
    // min(13, 10) - 1 = 9, so two rows go.
    const int last = std::min<int>(row + count, int(m_rows.size())) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    m_rows.remove(row, last - row + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags SLink16GatewayModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// The pointer leads into m_rows and holds until rows are inserted, removed or reset. Changes made
// through it emit no signal, so an attached view is not told of them.
SLink16GatewayRow *SLink16GatewayModel::rowAt(int row)
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

void SLink16GatewayModel::setRowFromLine(int row, const QString &line)
{
    if (row < 0)
        return;
    // Adds just enough rows to make the index valid: row 12 in a table of 10 inserts 3. This comes
    // before the reference is taken, because growing the list can move its elements.
    if (row >= m_rows.size())
        insertRows(int(m_rows.size()), row - int(m_rows.size()) + 1);
    SLink16GatewayRow &target = m_rows[row];
    const bool wasComplete = target.state() == 2;
    target.fromLine(line);
    emit dataChanged(index(row, 0), index(row, SLink16GatewayRow::FieldCount - 1));
    if (!wasComplete && target.state() == 2)
        insertRows(int(m_rows.size()), 1);
}

void SLink16GatewayModel::resetRows(int count)
{
    beginResetModel();
    // Without the clear, resize() would keep the first rows with their old contents.
    m_rows.clear();
    m_rows.resize(count);
    endResetModel();
}

// Builds the rows in a local list and puts them in place under one reset, where setRowFromLine()
// would signal for each line. A line that completes its row adds a blank row, so 12 complete lines
// end as 22 rows.
void SLink16GatewayModel::loadLines(const QStringList &lines)
{
    QList<SLink16GatewayRow> rows(10);
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= rows.size())
            rows.resize(i + 1);
        SLink16GatewayRow &target = rows[i];
        const bool wasComplete = target.state() == 2;
        target.fromLine(lines.at(i));
        if (!wasComplete && target.state() == 2)
            rows.append(SLink16GatewayRow());
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QByteArray SLink16GatewayModel::fileText() const
{
    QString text;
    for (const SLink16GatewayRow &row : m_rows) {
        const QString line = row.toLine();
        if (!line.isEmpty())
            text += line + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// ---- delegate ----

QStringList SLink16GatewayDelegate::choices(int column)
{
    // Both lists open with a blank entry: it stands for an empty cell and lets the user clear one.
    if (column == SLink16GatewayRow::TypeOfData)
        return {QString(), QStringLiteral("TOS1"), QStringLiteral("TOS2"), QStringLiteral("TOS3"),
                QStringLiteral("TOS4"), QStringLiteral("TOS5")};
    if (column == SLink16GatewayRow::ApplicationType)
        return {QString(), QStringLiteral("TRAFFIC-GEN"), QStringLiteral("MESSENGER-APP")};
    return {};
}

QWidget *SLink16GatewayDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &index) const
{
    switch (index.column()) {
    case SLink16GatewayRow::GatewayNode:
    case SLink16GatewayRow::NpgId:
    case SLink16GatewayRow::IpNode:
        return new QLineEdit(parent);
    case SLink16GatewayRow::TypeOfData:
    case SLink16GatewayRow::ApplicationType: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->addItems(choices(index.column()));
        return combo;
    }
    default:
        return nullptr;
    }
}

void SLink16GatewayDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Index 0, the blank entry, is used when the cell's text is not in the list. Matching
        // ignores case, so "tos1" from a file selects "TOS1".
        int found = 0;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        combo->setCurrentIndex(found);
    }
}

void SLink16GatewayDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void SLink16GatewayDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                  const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// ---- dialog ----

SLink16GatewayDialog::SLink16GatewayDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    m_menu = new QMenu(this);
    m_deleteAction = m_menu->addAction(tr("Delete"));
    m_menu->addSeparator();
    m_selectAllAction = m_menu->addAction(tr("Select All"));
    m_model = new SLink16GatewayModel(this);
    m_delegate = new SLink16GatewayDelegate(this);
    tableView_gatewayData->setModel(m_model);
    for (int column = 0; column < SLink16GatewayRow::FieldCount; ++column)
        tableView_gatewayData->setItemDelegateForColumn(column, m_delegate);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &SLink16GatewayDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SLink16GatewayDialog::on_buttonBox_rejected);
    connect(pushButton_import, &QPushButton::released, this, &SLink16GatewayDialog::on_pushButton_import_released);
    connect(pushButton_deleteRows, &QPushButton::released, this,
            &SLink16GatewayDialog::on_pushButton_deleteRows_released);
    connect(tableView_gatewayData, &QWidget::customContextMenuRequested, this,
            &SLink16GatewayDialog::showContextualMenu);
    connect(m_menu, &QMenu::triggered, this, &SLink16GatewayDialog::contextualMenuTriggered);
}

SLink16GatewayDialog::~SLink16GatewayDialog() = default;

void SLink16GatewayDialog::setFileName(const QString &name)
{
    lineEdit_filename->setText(name);
}

QString SLink16GatewayDialog::fileName() const
{
    return lineEdit_filename->text();
}

void SLink16GatewayDialog::setFilePath(const QString &folder)
{
    QString base;
    QString name;
    if (!SLink16TableFile::folderDefaults(folder, QStringLiteral(".link16-gateway"), &base, &name))
        return;
    m_baseFolder = base;
    m_scenarioFolder = QFileInfo(folder).canonicalFilePath();
    // A name set earlier through setFileName() wins over the default.
    if (lineEdit_filename->text().isEmpty())
        lineEdit_filename->setText(name);
}

int SLink16GatewayDialog::loadAndExec()
{
    // A missing file is no error: the dialog opens with the rows the model already holds, ten
    // blank ones at first, and the name stays in the box for saving.
    readFile(fileName());
    return SDialogRunSeam::run(this);
}

void SLink16GatewayDialog::readFile(const QString &name)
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
    m_model->loadLines(lines);
}

void SLink16GatewayDialog::on_buttonBox_accepted()
{
    // When save() returns false the user gave up choosing a file, and the dialog stays open with
    // its table.
    if (SLink16TableFile::save(this, lineEdit_filename, m_scenarioFolder, m_baseFolder, QStringLiteral("untitled.link16-gateway"),
                               tr("Link 16 Gateway File (*.link16-gateway)"), m_model->fileText()))
        accept();
}

void SLink16GatewayDialog::on_buttonBox_rejected()
{
    reject();
}

void SLink16GatewayDialog::on_pushButton_import_released()
{
    const QString name = BUFDialogSeam::openFile(this, tr("Open Link 16 Gateway Table"), m_baseFolder,
                                                 tr("Link 16 Gateway File (*.link16-gateway)"));
    // The absolute path keeps readFile() from resolving the name against the scenario folder. The
    // box is left alone, so the imported rows are later saved under the name it holds.
    if (!name.isEmpty())
        readFile(QFileInfo(name).absoluteFilePath());
}

void SLink16GatewayDialog::on_pushButton_deleteRows_released()
{
    SLink16DeleteSelectedRows(tableView_gatewayData);
}

void SLink16GatewayDialog::showContextualMenu(const QPoint &position)
{
    // The position comes in viewport coordinates; mapping it from the view itself would be off by
    // the headers. popup() returns at once and the choice arrives through triggered().
    m_menu->popup(tableView_gatewayData->viewport()->mapToGlobal(position));
}

void SLink16GatewayDialog::contextualMenuTriggered(QAction *action)
{
    if (action == m_deleteAction)
        SLink16DeleteSelectedRows(tableView_gatewayData);
    else if (action == m_selectAllAction)
        tableView_gatewayData->selectAll();
}
