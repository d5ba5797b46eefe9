/*
 * Reports a combo box's changes, by index and by edited text, together with its position in the
 * parent.
 */
#include "Wizards/SSlotCustomComboBox.h"

SSlotCustomComboBox::SSlotCustomComboBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, qOverload<int>(&SSlotCustomComboBox::comboTextChanged));
    connect(this, &QComboBox::editTextChanged, this,
            qOverload<const QString &>(&SSlotCustomComboBox::comboTextChanged));
}

void SSlotCustomComboBox::appendItems(const QStringList &items)
{
    // Stored before addItems, because filling an empty box moves its index to 0 and emits the
    // signal.
    m_items = items;
    addItems(items);
}

void SSlotCustomComboBox::comboTextChanged(const QString &text)
{
    QPoint position = pos();
    QString value = text;
    emit findSetValuePosition(position, value);
}

void SSlotCustomComboBox::comboTextChanged(int index)
{
    QPoint position = pos();
    emit findSetValuePosition(position, index);
}
