#pragma once

#include "ui_NpgEditor.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QItemDelegate>
#include <QMap>
#include <QPointer>
#include <QSet>

class SAbstractComponent;
class SNpgEditor;

// The NPG table's model: every value comes from the editor.
class SNpgModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SNpgModel(SNpgEditor *editor);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void notifyRowChanged(int row);
    void notifyAllChanged();

private:
    SNpgEditor *m_editor;
};

// Line editors for the name and station cells.
class SNpgDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// The Link 16 NPG Editor: assigns a Link 16 subnet's member stations to NPGs
// and names the NPGs. The assignment belongs to the subnet; the names live in
// the user's "npg.xml", which the installation's copy seeds. Row r stands for
// NPG r + 1; both maps are keyed by r.
class SNpgEditor : public QDialog, public Ui::NpgEditor
{
    Q_OBJECT
public:
    explicit SNpgEditor(QWidget *parent = nullptr);
    ~SNpgEditor() override;

    // Takes the subnet's members and NPG map and runs the dialog modally;
    // the dialog's result.
    int setOwner(SAbstractComponent *owner);

    QMap<int, QString> npgNames() const { return m_names; }
    int maxNpgIndex() const { return m_maxNpgIndex; }
    int currentNpgRow() const { return m_currentRow; }
    QMap<qint32, QSet<qint32>> stationMap() const { return m_stationMap; }
    QString npgName(int row) const { return m_names.value(row); }
    void setNpgName(int row, const QString &name);
    QString stationListText(int row) const;
    void setStationListText(int row, const QString &text);
    void assignStations(int row, const QSet<qint32> &ids);
    void unassignStations(int row, const QSet<qint32> &ids);
    SNpgModel *model() const { return m_model; }

    // The user's copy ("~/.kelioUserDir/kelio_5_1/npg.xml") and the
    // installation's ($KELIO_HOME/gui/settings/npg.xml).
    static QString userNpgPath();
    static QString installedNpgPath();
    static QString escapeXml(const QString &text);
    // The file's text for these names, every one held, by NPG number.
    static QByteArray npgXml(const QMap<int, QString> &names);
    // Reads the names of a file into *names (later ids replace earlier ones);
    // false with *problem ("line N: reason") when the file is not read to its
    // end, the names before the problem kept.
    static bool parseNpgXml(QIODevice *device, QMap<int, QString> *names, QString *problem);
    // Seeds or renews the user's copy from the installation's when the user's
    // is missing or older in whole seconds; keeps the user's copy otherwise
    // and whenever the copy fails.
    static void refreshUserCopy();

public slots:
    void on_applyButton_released();
    void on_okButton_released();
    void on_cancelButton_released();
    void on_moveAllToRight_released();
    void on_moveOneToRight_released();
    void on_moveOneToLeft_released();
    void on_moveAllToLeft_released();
    void on_tableView_npgTable_clicked(const QModelIndex &index);
    void on_tableView_npgTable_doubleClicked(const QModelIndex &index);

private:
    void readNpgFile();
    // False when the names could not be written (the user was told).
    bool writeNpgFile();
    bool apply();
    void refreshStationLists();
    QSet<qint32> selectedIds(QListWidget *list) const;

    QPointer<SAbstractComponent> m_owner;
    SNpgModel *m_model = nullptr;
    SNpgDelegate *m_delegate = nullptr;
    int m_maxNpgIndex = 512;
    int m_currentRow = 0;
    QSet<qint32> m_memberStations;
    QMap<qint32, QSet<qint32>> m_stationMap;
    QMap<int, QString> m_names;
    // Set when the user's copy was not read to its end: it is then never
    // overwritten, so what it holds past the problem is not lost.
    QString m_readProblem;
};
