#pragma once

#include "ui_SLink16SlotDialog.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QItemDelegate>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QAction;
class QLineEdit;
class QMenu;
class SAbstractComponent;

// What the Link 16 slot and gateway tables share about their files: the
// lines worth reading, where a name lies, and saving with the user's help.
namespace SLink16TableFile {
// The used lines of a file's text: trimmed, cut at the first "#", empty
// ones left out.
QStringList usedLines(const QString &text);
// A line split at every run of white space, empty parts kept.
QStringList lineParts(const QString &line);
// The path a name stands for: an absolute name as it is, a relative one in
// the scenario's folder (never the process's); empty without a folder.
QString resolve(const QString &name, const QString &scenarioFolder);
// The resolved path when that file exists; empty otherwise.
QString existingFile(const QString &name, const QString &scenarioFolder);
// The used lines of a regular file; false with *problem for anything else.
bool readUsedLines(const QString &path, QStringList *lines, QString *problem);
// Writes the file whole or not at all; false with *problem.
bool writeFile(const QString &path, const QByteArray &content, QString *problem);
// Saves the content where the box says, asking for another name (and
// telling why) until a write commits; the box then names the file written.
// False when the user cancels the save-file dialog: nothing was written.
bool save(QWidget *parent, QLineEdit *box, const QString &scenarioFolder, const QString &baseFolder,
          const QString &proposal, const QString &filter, const QByteArray &content);
// The base folder and default name for a scenario folder: the folder's
// parent, and "<parent>/<folder name><suffix>".
bool folderDefaults(const QString &folder, const QString &suffix, QString *baseFolder, QString *defaultName);
} // namespace SLink16TableFile

// One allocation of the time-slot table: ten text fields, one per column.
class SLink16SlotRow
{
public:
    enum Field { NodeId, Npg, Type, Set, Frame, Rrn, Delay, Net, PackingLimit, AccessMode, FieldCount };

    QString field(int column) const;
    void setField(int column, const QString &text, const QMap<int, QString> &names);

    QString nodeIdText() const { return m_fields[NodeId]; }
    QString npg() const { return m_fields[Npg]; }
    QString type() const { return m_fields[Type]; }
    // The delay as the row's type allows it (stored back).
    QString delay();
    int nodeId() const;
    int npgNumber() const;
    QString typeCode() const;
    // 0 blank, 1 partial, 2 complete.
    int state() const;
    QString toLine() const;
    void fromLine(const QString &line, const QMap<int, QString> &names);
    void setNpg(const QString &text, const QMap<int, QString> &names);
    void setType(const QString &text);

private:
    QString normalisedDelay() const;
    QString m_fields[FieldCount];
};

// The time-slot table: the rows, the NPG data the cell editors offer, and
// the growth rule (a row completed adds a blank row at the end).
class SLink16SlotModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SLink16SlotModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    SLink16SlotRow *rowAt(int row);
    void setRowFromLine(int row, const QString &line);
    // Back to the given number of blank rows.
    void resetRows(int count = 10);
    // Every row replaced at once.
    void setRows(const QList<SLink16SlotRow> &rows);
    // Ten blank rows, then the lines from row 0 as setRowFromLine reads
    // them one after another; the view hears of it once.
    void loadLines(const QStringList &lines);
    const QList<SLink16SlotRow> &rows() const { return m_rows; }
    QByteArray fileText() const;

    void setNpgData(const QMap<int, QString> &names, const QMap<qint32, QSet<qint32>> &stations);
    const QMap<int, QString> &npgNames() const { return m_names; }
    const QMap<qint32, QSet<qint32>> &npgStations() const { return m_stations; }
    // Ascending ids: of one NPG (index = number - 1), or of all NPGs.
    QList<qint32> stationsOf(int npgIndex) const;
    QList<qint32> allStations() const;

    void deleteDuplicates();
    void insertReceiveForEveryTransmit();

private:
    QList<SLink16SlotRow> m_rows;
    QMap<int, QString> m_names;
    QMap<qint32, QSet<qint32>> m_stations;
};

class SLink16SlotDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit SLink16SlotDelegate(SLink16SlotModel *model, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // The drop-down entries of a cell (columns with a list).
    QStringList choices(const QModelIndex &index) const;

private:
    SLink16SlotModel *m_model;
};

// The Link 16 Time Slot Allocation Table: edits a subnet's ".slot" file.
class SLink16SlotDialog : public QDialog, public Ui::SLink16SlotDialog
{
    Q_OBJECT
public:
    explicit SLink16SlotDialog(QWidget *parent = nullptr);
    ~SLink16SlotDialog() override;

    void setFileName(const QString &name);
    QString fileName() const;
    // A scenario folder: its parent becomes the base folder, and an empty
    // box gets "<parent>/<folder>.slot".
    void setFilePath(const QString &folder);
    QString baseFolder() const { return m_baseFolder; }
    QString scenarioFolder() const { return m_scenarioFolder; }
    // Loads the owner's NPG data and the file in the box, then runs the
    // dialog modally; the dialog's result.
    int setOwner(SAbstractComponent *owner);
    void readFile(const QString &name);
    SLink16SlotModel *model() const { return m_model; }
    SLink16SlotDelegate *delegate() const { return m_delegate; }
    QMenu *contextMenu() const { return m_menu; }

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_pushButton_import_released();
    void on_pushButton_deleteRows_released();
    void on_pushButton_deleteDuplicates_released();
    void on_pushButton_insertReceive_released();
    void showContextualMenu(const QPoint &position);
    void contextualMenuTriggered(QAction *action);

private:
    SLink16SlotModel *m_model = nullptr;
    SLink16SlotDelegate *m_delegate = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QString m_baseFolder;
    // The scenario's own folder: relative names are taken from there.
    QString m_scenarioFolder;
    QPointer<SAbstractComponent> m_owner;
};

// Removes the fully selected rows of a table, the highest first, one blank
// row appended for each.
void SLink16DeleteSelectedRows(QTableView *view);
