/*
 * Shows a yes/no flag as a two-item combo box beside the default button. setValue moves the box
 * with reporting off, while a pick by the user goes through slotComboSelectionChanged, which
 * stores the upper-case text and hands it to the container.
 */
#include "PropertyDialog/Editors/SSDCustomCheckBoxPropEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

SSDCustomCheckBoxPropEditor::SSDCustomCheckBoxPropEditor()
    : m_box(new QComboBox(this))
{
    // The first item added becomes the current one; nothing is connected yet, so this is not
    // handled as a change.
    m_box->addItem(QStringLiteral("Yes"));
    m_box->addItem(QStringLiteral("No"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_box);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        // No item shown means a stored text that is neither flag; it stays
        // as it is until the user picks one.
        if (index >= 0)
            slotComboSelectionChanged(m_box->itemText(index));
    });
}

SSDCustomCheckBoxPropEditor::~SSDCustomCheckBoxPropEditor() = default;

void SSDCustomCheckBoxPropEditor::setValue(const QString &value)
{
    setCurrentValue(value);
    setReportChanges(false);
    int index = -1;
    if (value.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
        index = 0;
    else if (value.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
        index = 1;
    // If this moves the box, the handler runs and stores "YES" or "NO" in place of the spelling
    // passed in.
    m_box->setCurrentIndex(index);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDCustomCheckBoxPropEditor::setEditorFocus()
{
    if (m_box->hasFocus())
        defaultButton()->setFocus();
    else
        m_box->setFocus();
}

void SSDCustomCheckBoxPropEditor::slotComboSelectionChanged(const QString &itemText)
{
    setCurrentValue(itemText.toUpper());
    if (reportChanges() || userChange())
        reportToContainer(currentValue());
    updateDefaultButton();
}
