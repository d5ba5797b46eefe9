#pragma once

#include "Wizards/AbstractErrorMarkingWizard.h"

// A number cell of an error-marking table: a frameless line edit that takes
// decimal numbers within the bounds (6 decimals while typing). The cell holds
// the number as its shortest plain text that reads back to the same double,
// so a value from a file is shown and kept whole; a text that is not a number
// is stored as 0.
class NumberDelegate : public ErrorMarkingDelegate
{
    Q_OBJECT
public:
    NumberDelegate(QObject *parent, AbstractErrorMarkingWizard *owner, double lower, double upper);

    double lower() const { return m_lower; }
    double upper() const { return m_upper; }

    // The cell text of a number: shortest plain decimal, C locale.
    static QString numberText(double value);
    // A cell text as a number; 0 for anything that is not a finite number.
    static double textNumber(const QString &text);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    double m_lower;
    double m_upper;
};
