/*
 * Splits a text into a check box's label and tick, and joins the two again whenever the tick
 * changes. Setting a value runs with reporting off, yet a changed tick still passes through the
 * same slot as a click.
 */
#include "PropertyDialog/Editors/SSDNetworkCheckBoxPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"

#include <QCheckBox>
#include <QHBoxLayout>

SSDNetworkCheckBoxPropEditor::SSDNetworkCheckBoxPropEditor()
    : m_checkBox(new QCheckBox(this))
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox);
    setLayoutQuietly(layout);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &SSDNetworkCheckBoxPropEditor::slotCheckBoxStateChanged);
}

SSDNetworkCheckBoxPropEditor::~SSDNetworkCheckBoxPropEditor() = default;

void SSDNetworkCheckBoxPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    // The label goes first, so that a change of the tick composes the
    // value from the new label.
    const QStringList parts = value.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // "Net1 True" gives the label "Net1" with a tick. The flag is compared with regard to case, so
    // "Net1 true" gives no tick. A text without a blank, or with more than one, becomes the label
    // whole.
    if (value.isEmpty()) {
        m_checkBox->setText(QString());
        m_checkBox->setChecked(false);
    } else if (parts.size() == 2) {
        m_checkBox->setText(parts.at(0));
        m_checkBox->setChecked(parts.at(1) == QLatin1String("True"));
    } else {
        m_checkBox->setText(value);
        m_checkBox->setChecked(false);
    }
    setReportChanges(true);
}

void SSDNetworkCheckBoxPropEditor::setEditorFocus()
{
    m_checkBox->setFocus(Qt::TabFocusReason);
}

void SSDNetworkCheckBoxPropEditor::slotCheckBoxStateChanged(int state)
{
    const QString value =
        m_checkBox->text() + (state != Qt::Unchecked ? QStringLiteral(" True") : QStringLiteral(" False"));
    // The current value is recomposed even while reports are off: setting "Net1" on a ticked box
    // clears the tick and leaves "Net1 False" as the current value.
    setCurrentValue(value);
    // Any one of the three conditions is enough to report. The value is reported before it is
    // validated.
    if (reportChanges() || userChange() || silent()) {
        setModified(true);
        reportToContainer(value);
        if (SVariable *v = variable())
            v->validateValue();
    }
}
