/*
 * Shows a flag as a check box beside the default button; a changed tick comes back through the
 * slot as "YES" or "NO".
 */
#include "PropertyDialog/Editors/SSDCustomTickBoxPropEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

SSDCustomTickBoxPropEditor::SSDCustomTickBoxPropEditor()
    : m_checkBox(new QCheckBox)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &SSDCustomTickBoxPropEditor::slotCheckBoxStateChanged);
}

SSDCustomTickBoxPropEditor::~SSDCustomTickBoxPropEditor() = default;

void SSDCustomTickBoxPropEditor::setValue(const QString &value)
{
    setCurrentValue(value);
    setReportChanges(false);
    // "yes" in any case ticks the box; other text, empty included, clears it. A changed tick runs
    // the slot at once, so reports are off around it.
    m_checkBox->setChecked(value.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0);
    setReportChanges(true);
    // An unchanged tick emits no signal, so the slot cannot be relied on for this.
    updateDefaultButton();
}

void SSDCustomTickBoxPropEditor::setEditorFocus()
{
    // Called again with the box focused, it moves on to the button.
    if (m_checkBox->hasFocus())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_checkBox->setFocus(Qt::TabFocusReason);
}

void SSDCustomTickBoxPropEditor::slotCheckBoxStateChanged(int state)
{
    const QString value = state != Qt::Unchecked ? QStringLiteral("YES") : QStringLiteral("NO");
    setCurrentValue(value);
    if (reportChanges() || userChange())
        reportToContainer(value);
    updateDefaultButton();
}
