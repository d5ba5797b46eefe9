/*
 * Passes on each value change with the box's position; the signal takes a non-const reference,
 * hence the local variable.
 */
#include "Wizards/SCustomSpinBoxWiz.h"

SCustomSpinBoxWiz::SCustomSpinBoxWiz(QWidget *parent)
    : QSpinBox(parent)
{
    connect(this, &QSpinBox::valueChanged, this, &SCustomSpinBoxWiz::spinValueChanged);
}

void SCustomSpinBoxWiz::spinValueChanged(int value)
{
    QPoint position = pos();
    emit findSpinValuePosition(position, value);
}
