/*
 * Edits a variable's value in a line edit next to a default button. Each text change goes through
 * slotTextChanged, which marks the editor as modified and reports to the container. The end of the
 * edit, by editingFinished or by loss of focus, goes to slotEditingFinished, which restores a
 * value for an emptied field or validates the variable. setValue turns reporting off while it
 * fills the field.
 */
#include "PropertyDialog/SSDCustomTextPropEditor.h"

#include "PropertyDialog/SModVariableEntry.h"
#include "PropertyDialog/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/SVariable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QValidator>

namespace {
const QString kSSDTextRequired = QStringLiteral("[Required]");
}

SSDCustomTextPropEditor::SSDCustomTextPropEditor()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_lineEdit = new QLineEdit(this);
    layout->addWidget(m_lineEdit);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomTextPropEditor::slotTextChanged);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SSDCustomTextPropEditor::slotEditingFinished);
    // Leaving the field must end the edit even when the line edit does not
    // say so again for an unchanged text.
    m_lineEdit->installEventFilter(this);
}

SSDCustomTextPropEditor::~SSDCustomTextPropEditor() = default;

void SSDCustomTextPropEditor::setTable(SSDCustomTableWidgetPropEditor *table)
{
    m_table = table;
}

void SSDCustomTextPropEditor::setValidator(QValidator *validator)
{
    // Makes the editor the validator's owner; a null validator just removes the current one from
    // the line edit.
    if (validator)
        validator->setParent(this);
    m_lineEdit->setValidator(validator);
}

bool SSDCustomTextPropEditor::isRequiredParameter() const
{
    SVariable *bound = variable();
    return bound && bound->attribute(QStringLiteral("default")).compare(kSSDTextRequired, Qt::CaseInsensitive) == 0;
}

void SSDCustomTextPropEditor::setValue(const QString &value)
{
    // setText emits textChanged at once, and with reporting on slotTextChanged would treat the new
    // value as an edit.
    setReportChanges(false);
    m_lineEdit->setText(value);
    // Shows the start of a text too long for the field; the tool tip carries all of it.
    m_lineEdit->setCursorPosition(0);
    m_lineEdit->setToolTip(value);
    setCurrentValue(value);
    updateDefaultButton();
    setReportChanges(true);
    // A required parameter still holding its placeholder is reported at
    // once, so that the page knows it is missing.
    if (isRequiredParameter() && value.compare(kSSDTextRequired, Qt::CaseInsensitive) == 0)
        reportToContainer(value);
}

void SSDCustomTextPropEditor::setEditorFocus()
{
    // A second call moves the focus on to the default button.
    if (m_lineEdit->hasFocus())
        defaultButton()->setFocus();
    else
        m_lineEdit->setFocus();
}

void SSDCustomTextPropEditor::slotTextChanged(const QString &text)
{
    setCurrentValue(text);
    if (reportChanges() || userChange()) {
        setModified(true);
        // An emptied field reports the variable's committed value, not the empty text.
        reportToContainer(text.isEmpty() && variable() ? variable()->committedValue() : text);
    }
    updateDefaultButton();
    const QString trimmed = text.trimmed();
    if (isRequiredParameter() && m_table
        && (trimmed.isEmpty() || trimmed.compare(kSSDTextRequired, Qt::CaseInsensitive) == 0)) {
        SVariable *bound = variable();
        const QString label = bound->labelItem() ? bound->labelItem()->text().trimmed() : bound->name().trimmed();
        m_table->requiredValues().insert(label, bound);
    }
}

void SSDCustomTextPropEditor::slotEditingFinished()
{
    // Both the signal and the focus event can end the same edit. The flag is cleared before
    // anything else, so the second call does nothing.
    if (!modified())
        return;
    setModified(false);
    SVariable *bound = variable();
    // An emptied field whose variable has a default goes back to the committed value, or to the
    // default when nothing is committed. Validation is skipped in that case.
    if (m_lineEdit->text().isEmpty() && bound && !bound->attribute(QStringLiteral("default")).isEmpty()) {
        const QString committed = bound->committedValue();
        if (committed.isEmpty())
            slotSwitchToDefaultValue();
        else
            setValueSilently(committed);
        return;
    }
    if (bound)
        bound->validateValue();
}

bool SSDCustomTextPropEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Text that the validator does not accept leaves the edit open when the focus goes.
    if (watched == m_lineEdit && event->type() == QEvent::FocusOut && modified() && m_lineEdit->hasAcceptableInput())
        slotEditingFinished();
    return SSDAbstractCustomWidgetPropEditor::eventFilter(watched, event);
}
