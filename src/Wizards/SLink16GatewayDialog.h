/*
 * Declares the row, table model, cell delegate and dialog for editing the gateway table. The
 * dialog owns the model and the delegate; the delegate's editors change cells through the model,
 * and the model keeps the rows and turns them into file text. Callers set the file name and folder
 * first, then call loadAndExec(), which reads the file and shows the dialog.
 */
#pragma once

#include "ui_SLink16GatewayDialog.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QItemDelegate>
#include <QList>

class QAction;
class QMenu;

// One forwarding entry of the gateway table: five text fields, stored
// without any white space.
class SLink16GatewayRow
{
public:
    // The order serves three uses at once: index into m_fields, table column and position in the
    // file line. A reordering changes how fromLine() reads a file, and FieldCount has to stay last
    // because it sizes the array.
    enum Field { GatewayNode, NpgId, TypeOfData, IpNode, ApplicationType, FieldCount };

    QString field(int column) const;
    void setField(int column, const QString &text);
    void setGatewayNode(const QString &text) { setField(GatewayNode, text); }
    void setNpgId(const QString &text) { setField(NpgId, text); }
    void setTypeOfData(const QString &text) { setField(TypeOfData, text); }
    void setIpNode(const QString &text) { setField(IpNode, text); }
    void setApplicationType(const QString &text) { setField(ApplicationType, text); }
    // 0 blank, 1 partial, 2 complete.
    int state() const;
    QString toLine() const;
    void fromLine(const QString &line);

private:
    QString m_fields[FieldCount];
};

class SLink16GatewayModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SLink16GatewayModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Null when the row is out of range.
    SLink16GatewayRow *rowAt(int row);
    void setRowFromLine(int row, const QString &line);
    // Drops all contents and leaves count blank rows.
    void resetRows(int count = 10);
    // Ten blank rows, then the lines from row 0, told to the view once.
    void loadLines(const QStringList &lines);
    QByteArray fileText() const;

private:
    // Grows by one blank row when a row becomes complete, so the count is not fixed at ten.
    QList<SLink16GatewayRow> m_rows;
};

class SLink16GatewayDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // The drop-down entries of the type and application columns.
    static QStringList choices(int column);
};

// The Link 16 Gateway Forwarding Table: edits a ".link16-gateway" file.
class SLink16GatewayDialog : public QDialog, public Ui::SLink16GatewayDialog
{
    Q_OBJECT
public:
    explicit SLink16GatewayDialog(QWidget *parent = nullptr);
    ~SLink16GatewayDialog() override;

    void setFileName(const QString &name);
    QString fileName() const;
    // Takes the scenario folder; its parent becomes the base folder, where the file dialogs start.
    // Fills the name box when that is still empty.
    void setFilePath(const QString &folder);
    QString baseFolder() const { return m_baseFolder; }
    QString scenarioFolder() const { return m_scenarioFolder; }
    // Reads the file in the box and runs the dialog modally; its result.
    int loadAndExec();
    // Leaves the table as it is when the file is missing or cannot be read.
    void readFile(const QString &name);
    SLink16GatewayModel *model() const { return m_model; }
    SLink16GatewayDelegate *delegate() const { return m_delegate; }

public slots:
    // Closes the dialog once the table has been written to a file.
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_pushButton_import_released();
    // Deleted rows are replaced by blank ones at the end, so the row count stays the same.
    void on_pushButton_deleteRows_released();
    void showContextualMenu(const QPoint &position);
    void contextualMenuTriggered(QAction *action);

private:
    SLink16GatewayModel *m_model = nullptr;
    SLink16GatewayDelegate *m_delegate = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QString m_baseFolder;
    // The scenario's own folder: relative names are taken from there.
    QString m_scenarioFolder;
};
