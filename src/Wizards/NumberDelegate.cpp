/*
 * Edits numeric table cells as text. The editor starts from the cell's display text, and on commit
 * that text runs through textNumber and then numberText, so the model receives a normalised
 * decimal string rather than a double.
 */
#include "Wizards/NumberDelegate.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

NumberDelegate::NumberDelegate(QObject *parent, AbstractErrorMarkingWizard *owner, double lower, double upper)
    : ErrorMarkingDelegate(parent, owner)
    , m_lower(lower)
    , m_upper(upper)
{
}

QString NumberDelegate::numberText(double value)
{
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

double NumberDelegate::textNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QWidget *NumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    auto *validator = new QDoubleValidator(m_lower, m_upper, 6, editor);
    // A validator follows its own locale, so it is set to the one textNumber parses with;
    // otherwise a system with decimal commas would disagree with it.
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    editor->setValidator(validator);
    return editor;
}

void NumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.data(Qt::DisplayRole).toString());
}

void NumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !model)
        return;
    // Example: " 2.50 " is trimmed, read as 2.5 and stored as "2.5".
    model->setData(index, numberText(textNumber(line->text())), Qt::EditRole);
}
