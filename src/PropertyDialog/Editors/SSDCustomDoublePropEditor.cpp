/*
 * Edits one floating-point number in a line edit that carries a range validator, and passes the
 * text on as it stands without reformatting it. Each edit is stored, reported and marked as
 * modified; the check of the variable waits until editing is finished. Loading a value runs the
 * same change slot with reporting switched off.
 */
#include "PropertyDialog/Editors/SSDCustomDoublePropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

SSDCustomDoublePropEditor::SSDCustomDoublePropEditor()
    : m_lineEdit(new SSDCustomLineEditPropEditor(this))
    , m_validator(new QDoubleValidator(this))
{
    // The decimal point is a dot whatever the system's language, matching the catalogue's numbers.
    m_validator->setLocale(QLocale::c());
    m_lineEdit->setValidator(m_validator);
    m_lineEdit->setRangeValidator(m_validator, QMetaType::Double);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomDoublePropEditor::slotTextChanged);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SSDCustomDoublePropEditor::slotEditingFinished);
}

SSDCustomDoublePropEditor::~SSDCustomDoublePropEditor() = default;

void SSDCustomDoublePropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    // Without a variable the three texts are empty: the fallback text is cleared and the validator
    // keeps its limits.
    const QString min = variable ? variable->attribute(QStringLiteral("min")) : QString();
    const QString max = variable ? variable->attribute(QStringLiteral("max")) : QString();
    m_lineEdit->fallbackText = variable ? variable->attribute(QStringLiteral("default")) : QString();
    // Catalogue numbers are plain C-locale text; one that is no number reads 0.
    if (!min.isEmpty())
        m_validator->setBottom(QLocale::c().toDouble(min.trimmed()));
    if (!max.isEmpty())
        m_validator->setTop(QLocale::c().toDouble(max.trimmed()));
    // Read back from the validator, so it must follow the bounds. A side without a bound shows as
    // inf or -inf.
    m_lineEdit->setInvalidMessage(QStringLiteral("Invalid range, allowed range is: %1 to %2")
                                      .arg(QString::number(m_validator->bottom(), 'g'),
                                           QString::number(m_validator->top(), 'g')));
}

void SSDCustomDoublePropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    m_lineEdit->setText(value);
    // Needed although the change slot stores the text too: a line edit that already shows this
    // text sends no textChanged.
    setCurrentValue(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDCustomDoublePropEditor::setEditorFocus()
{
    if (m_lineEdit->hasFocus())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_lineEdit->setFocus(Qt::TabFocusReason);
}

void SSDCustomDoublePropEditor::slotTextChanged(const QString &text)
{
    setCurrentValue(text);
    // A value loaded by setValue() is normally not marked as modified, so finishing the field
    // afterwards does not validate it.
    if (reportChanges() || userChange() || silent()) {
        setModified(true);
        reportToContainer(text);
    }
    updateDefaultButton();
}

void SSDCustomDoublePropEditor::slotEditingFinished()
{
    if (!modified())
        return;
    // Cleared before validating, so if the validation leads to another editingFinished, that call
    // returns at once. Return and loss of focus can both send the signal for one edit.
    setModified(false);
    if (SVariable *v = variable())
        v->validateValue();
}
