#pragma once

#include <QItemDelegate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <tuple>

class QAbstractItemModel;
#include "Wizards/STimeWidgetWiz.h"

// The store of cell errors a table dialog keeps beside its widget base and
// its designer form. The dialog decides what is wrong; this only stores,
// finds and renumbers. Entries are kept in key order, so "the first error"
// a dialog shows is the lowest (set, row, column), whatever order the
// errors were found in.
class AbstractErrorMarkingWizard
{
public:
    struct ErrorEntry
    {
        ErrorEntry() = default;
        ErrorEntry(int setIndex, int rowIndex, int columnIndex, const QString &text = QString())
            : set(setIndex), row(rowIndex), column(columnIndex), message(text)
        {
        }
        // Equal keys are equal entries, whatever their messages.
        bool operator==(const ErrorEntry &other) const
        {
            return set == other.set && row == other.row && column == other.column;
        }

        qint32 set = 0;
        qint32 row = 0;
        qint32 column = 0;
        QString message;
    };

    AbstractErrorMarkingWizard() = default;
    virtual ~AbstractErrorMarkingWizard() = default;
    AbstractErrorMarkingWizard(const AbstractErrorMarkingWizard &) = delete;
    AbstractErrorMarkingWizard &operator=(const AbstractErrorMarkingWizard &) = delete;

    // Whether a cell of the set the table shows is valid.
    virtual bool isCellValid(int row, int column) const = 0;

    bool hasError(int set, int row, int column) const;
    std::optional<ErrorEntry> findError(int set, int row, int column) const;
    // A key already stored keeps its first message.
    void addError(const ErrorEntry &entry);
    void clearError(int set, int row, int column);
    // After a row of a set was deleted: its errors go, those of later rows
    // move up one row. Delete several rows from the highest down.
    void removeRowErrors(int set, int row);
    void clearErrors();

    bool hasErrors() const { return !m_errors.empty(); }
    int errorCount() const { return int(m_errors.size()); }
    // The entries in key order.
    QList<ErrorEntry> errorEntries() const;
    // The lowest entry, without copying the others; none when empty.
    std::optional<ErrorEntry> firstError() const;

private:
    using Key = std::tuple<qint32, qint32, qint32>;
    std::map<Key, QString> m_errors;
};

// A cell delegate that paints the cells its owner finds invalid in red
// text, on yellow when selected.
class ErrorMarkingDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    ErrorMarkingDelegate(QObject *parent, AbstractErrorMarkingWizard *owner);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The style option an invalid cell is painted with.
    static QStyleOptionViewItem invalidCellOption(const QStyleOptionViewItem &option);

protected:
    AbstractErrorMarkingWizard *owner() const { return m_owner; }

private:
    AbstractErrorMarkingWizard *m_owner = nullptr;
};

// Edits a time cell ("value unit") with a number field and a unit box. The
// cell follows every keystroke and unit choice, so the dialog's checks mark
// it while the user is still typing.
class TimeWidgetDelegate : public ErrorMarkingDelegate
{
    Q_OBJECT
public:
    TimeWidgetDelegate(QObject *parent, AbstractErrorMarkingWizard *owner, QWidget *ownerWidget,
                       QAbstractItemModel *model);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The text of a time cell: the shortest plain decimal that reads back to
    // the same double, a blank and the unit name (no blank without a unit).
    static QString cellText(double value, const QString &unit);

    STimeWidgetWiz *openEditor() const { return m_openEditor.data(); }

    // Unit names offered after the editor's own, in editors created
    // afterwards: a table whose cells may hold "days" lets the user keep or
    // choose them. None by default.
    void setExtraUnitNames(const QStringList &names) { m_extraUnitNames = names; }
    const QStringList &extraUnitNames() const { return m_extraUnitNames; }

public slots:
    void updateModelData();
    void updateModelData(const QString &text);

private:
    QPointer<QWidget> m_ownerWidget;
    mutable QPointer<STimeWidgetWiz> m_openEditor;
    mutable QPointer<QAbstractItemModel> m_model;
    QStringList m_extraUnitNames;
};

// Edits a cell by choosing one text of a fixed list.
class ComboBoxDelegate : public ErrorMarkingDelegate
{
    Q_OBJECT
public:
    ComboBoxDelegate(const QStringList &items, AbstractErrorMarkingWizard *owner, QObject *parent = nullptr);

    // Editors opened afterwards offer the new list.
    void setItems(const QStringList &items) { m_items = items; }
    const QStringList &items() const { return m_items; }
    // An editor closed without a choice (the cell's text is none of the
    // items) leaves the cell as it was instead of emptying it: for tables
    // whose cells may hold a stored value the list does not offer.
    void setKeepsUnlistedText(bool keep) { m_keepsUnlistedText = keep; }
    bool keepsUnlistedText() const { return m_keepsUnlistedText; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    void currentIndexChanged(QString text);

private:
    QStringList m_items;
    bool m_keepsUnlistedText = false;
};

// The length in seconds of a time cell text: the value before the first
// blank times its unit (name or letter code); a text without a unit is a
// number of seconds; a value that is no number counts as 0.
double timeTextToSeconds(const QString &text);
