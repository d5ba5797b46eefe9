#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

// The in-cell editor of a time value in table dialogs: a number field and a
// unit selector. The cell delegate fills it from the cell's text and writes
// the number and unit back through the model index it was made for.
class STimeWidgetWiz : public QWidget
{
    Q_OBJECT
public:
    STimeWidgetWiz(QWidget *parent, QWidget *owner, const QModelIndex &index);
    ~STimeWidgetWiz() override;

    // The selector's names, in index order.
    static const QStringList &unitNames();

    // Shows a value and selects the unit at unitIndex (-1 selects none). A
    // number is shown in the shortest text that reads back to the same
    // double: a value from a file is never rounded to the field's decimals.
    void setValueText(const QString &text, int unitIndex);
    QString unitText() const;
    // The field read as a number; 0 when it holds none.
    double value() const;

    QLineEdit *numberField() const { return m_numberField; }
    QComboBox *unitSelector() const { return m_unitSelector; }
    QWidget *owner() const { return m_owner; }
    QModelIndex index() const { return m_index; }

private:
    QPointer<QWidget> m_owner;
    QModelIndex m_index;
    QLineEdit *m_numberField = nullptr;
    QComboBox *m_unitSelector = nullptr;
};
