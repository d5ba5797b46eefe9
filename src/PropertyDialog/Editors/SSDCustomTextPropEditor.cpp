#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableWidgetItem>
#include <QValidator>

#include <utility>

// Leaving the field must end the edit even when the line edit does not say
// so again for an unchanged text. Told by the field itself rather than
// through an event filter, which would give every row's field a filter
// list of its own and pass each of its events through it.
class SSDCustomTextPropEditorLine : public QLineEdit
{
public:
    explicit SSDCustomTextPropEditorLine(SSDCustomTextPropEditor *owner)
        : QLineEdit(owner)
        , m_owner(owner)
    {
    }

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        m_owner->lineEditFocusLeft();
        QLineEdit::focusOutEvent(event);
    }

private:
    SSDCustomTextPropEditor *m_owner;
};

namespace {
const QString kSSDTextRequired = QStringLiteral("[Required]");
// The default button's fixed size (its maximum width and height).
constexpr int kSSDTextButtonSize = 15;
// The longest text a line edit takes whole; a longer one is cut short, which
// only the field itself can say.
constexpr qsizetype kSSDTextFieldLength = 32767;
}

SSDCustomTextPropEditor::SSDCustomTextPropEditor()
{
    // One row without margins, the line edit then the default button,
    // placed by hand: a table makes one of these per parameter, and a
    // layout object (with its items and the events it takes part in) for
    // two fixed controls costs more than the controls' own placing.
    m_lineEdit = new SSDCustomTextPropEditorLine(this);
    defaultButton()->setParent(this);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomTextPropEditor::slotTextChanged);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SSDCustomTextPropEditor::slotEditingFinished);
}

SSDCustomTextPropEditor::~SSDCustomTextPropEditor() = default;

void SSDCustomTextPropEditor::setTable(SSDCustomTableWidgetPropEditor *table)
{
    m_table = table;
}

void SSDCustomTextPropEditor::setValidator(QValidator *validator)
{
    if (validator) {
        validator->setParent(this);
        m_fieldMayValidate = true;
    }
    m_lineEdit->setValidator(validator);
}

bool SSDCustomTextPropEditor::isRequiredParameter() const
{
    // The default setVariable read from the catalogue: asked on every value
    // shown and every keystroke, it is not looked up there again.
    return variable() && defaultValue().compare(kSSDTextRequired, Qt::CaseInsensitive) == 0;
}

void SSDCustomTextPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    // The field takes the text with its own signals quiet: this editor is
    // their only listener, and in a table of thousands of rows each one
    // sent reads the field's connections from memory. What the change of
    // text would have set off is done here directly instead. A hidden
    // editor's field takes the text when it is shown (showPendingText).
    //
    // Compared with what the field holds, or will hold once shown; after
    // prepareForRow, as an empty field would: a change only to a text that
    // is not empty, and a change even to the text the field still holds.
    const QString before =
        m_firstValue ? QString() : (m_textPending ? m_pendingText : m_lineEdit->text());
    m_firstValue = false;
    m_pendingText = value;
    m_textPending = true;
    QString shown = value;
    if (isVisible() || value.size() > kSSDTextFieldLength) {
        showPendingText();
        shown = m_lineEdit->text();
    }
    if (shown != before)
        slotTextChanged(shown);
    setCurrentValue(value);
    updateDefaultButton();
    placeControls();
    setReportChanges(true);
    // A required parameter still holding its placeholder is reported at
    // once, so that the page knows it is missing.
    if (isRequiredParameter() && value.compare(kSSDTextRequired, Qt::CaseInsensitive) == 0)
        reportToContainer(value);
}

void SSDCustomTextPropEditor::showPendingText() const
{
    if (!m_textPending)
        return;
    m_textPending = false;
    const QString text = std::exchange(m_pendingText, QString());
    const QSignalBlocker quiet(m_lineEdit);
    m_lineEdit->setText(text);
    m_lineEdit->setCursorPosition(0);
    // Setting a tool tip announces it to the field even when it stays the
    // same, as it does whenever a row shows its parameter's value again.
    if (m_lineEdit->toolTip() != text)
        m_lineEdit->setToolTip(text);
}

QLineEdit *SSDCustomTextPropEditor::lineEdit() const
{
    showPendingText();
    // Whoever holds the field may give it a validator of their own.
    m_fieldMayValidate = true;
    return m_lineEdit;
}

void SSDCustomTextPropEditor::showEvent(QShowEvent *event)
{
    showPendingText();
    SSDAbstractCustomWidgetPropEditor::showEvent(event);
}

void SSDCustomTextPropEditor::releaseRow()
{
    unbind();
    m_table = nullptr;
}

void SSDCustomTextPropEditor::prepareForRow()
{
    // The edit in progress belonged to the previous row: its value has been
    // reported already, and leaving the field must not end it again. The
    // rest of the reset is left to here, next to the row's filling, rather
    // than to releaseRow: a table of thousands of rows would otherwise bring
    // each editor's state in from memory twice.
    m_table = nullptr;
    resetAsNew();
    // The field is left alone when there is nothing to undo in it: in a
    // large table most rows have neither the focus nor a validator.
    QWidget *focus = QApplication::focusWidget();
    const bool hasFocus = focus && isAncestorOf(focus);
    if (hasFocus || m_fieldMayValidate) {
        const QSignalBlocker quiet(m_lineEdit);
        if (hasFocus)
            focus->clearFocus();
        if (const QValidator *old = m_lineEdit->validator()) {
            m_lineEdit->setValidator(nullptr);
            if (old->parent() == this)
                delete old;
        }
        m_fieldMayValidate = false;
    }
    // The text stays until the next setValue, which puts the new one in as
    // into an empty field: emptying it here would lay out and announce one
    // more text for every row of a large table.
    m_firstValue = true;
}

void SSDCustomTextPropEditor::setEditorFocus()
{
    showPendingText();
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
        reportToContainer(text.isEmpty() && variable() ? variable()->committedValue() : text);
        updateDefaultButton();
        placeControls();
    }
    // Otherwise setValue is loading the text and sets the button and the
    // controls' places itself once it is in.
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
    showPendingText();
    if (!modified())
        return;
    setModified(false);
    SVariable *bound = variable();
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

void SSDCustomTextPropEditor::lineEditFocusLeft()
{
    if (modified() && m_lineEdit->hasAcceptableInput())
        slotEditingFinished();
}

QSize SSDCustomTextPropEditor::sizeHint() const
{
    QSize hint = m_lineEdit->sizeHint();
    if (defaultButtonShown())
        hint.rwidth() += kSSDTextButtonSize;
    return hint;
}

QSize SSDCustomTextPropEditor::minimumSizeHint() const
{
    QSize hint = m_lineEdit->minimumSizeHint();
    if (defaultButtonShown())
        hint.rwidth() += kSSDTextButtonSize;
    return hint;
}

void SSDCustomTextPropEditor::resizeEvent(QResizeEvent *event)
{
    SSDAbstractCustomWidgetPropEditor::resizeEvent(event);
    placeControls();
}

void SSDCustomTextPropEditor::changeEvent(QEvent *event)
{
    // Another font or style gives the field another height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_placedSize = QSize();
    SSDAbstractCustomWidgetPropEditor::changeEvent(event);
}

void SSDCustomTextPropEditor::placeControls()
{
    // As a horizontal box without margins or spacing would: the button, when
    // shown, keeps its 15 pixels at the right and the line edit takes the
    // rest; each sits at the top at no more than its own height.
    const int button = defaultButtonShown() ? kSSDTextButtonSize : 0;
    // Every value shown asks for the controls to be placed; they only move
    // when the editor's size or the button's presence changes, and working
    // out the field's height is the dearest part of showing a value.
    if (size() == m_placedSize && button == m_placedButton)
        return;
    m_placedSize = size();
    m_placedButton = button;
    const int fieldWidth = qMax(0, width() - button);
    const int fieldHeight = qMin(height(), m_lineEdit->sizeHint().height());
    m_lineEdit->setGeometry(0, 0, fieldWidth, fieldHeight);
    if (button)
        defaultButton()->setGeometry(fieldWidth, 0, button, qMin(height(), kSSDTextButtonSize));
}
