#include "Wizards/SCustomCheckBox.h"

SCustomCheckBox::SCustomCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    // stateChanged comes for changes made in code too, and never for a state
    // set again: the owner hears exactly the real changes.
    connect(this, &QCheckBox::stateChanged, this, &SCustomCheckBox::checkBoxChanged);
}

void SCustomCheckBox::checkBoxChanged(int state)
{
    QPoint position = pos();
    emit findCheckBoxPosition(position, state);
}
