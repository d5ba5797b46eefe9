/*
 * A line edit that checks its text against a range when it loses the focus. Text the user typed
 * that fails the check brings up a message and is replaced by the best earlier value restoredText
 * can find. Text set by the program is left alone, because only textEdited raises the mark that
 * checkRange needs.
 */
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>

SSDCustomLineEditPropEditor::SSDCustomLineEditPropEditor(QWidget *parent)
    : QLineEdit(parent)
    , m_owner(qobject_cast<SSDAbstractCustomWidgetPropEditor *>(parent))
{
    // textEdited is not emitted by setText, so shown values and placeholders do not count as
    // typed.
    connect(this, &QLineEdit::textEdited, this, &SSDCustomLineEditPropEditor::slotTextEdited);
}

void SSDCustomLineEditPropEditor::setRangeValidator(const QValidator *validator, QMetaType::Type kind)
{
    m_validator = validator;
    m_kind = kind;
}

void SSDCustomLineEditPropEditor::slotTextEdited(const QString &)
{
    m_userEdited = true;
}

bool SSDCustomLineEditPropEditor::isAcceptable(const QString &text) const
{
    if (!m_validator)
        return true;
    // validate may change the string and position it is given, so it works on a copy.
    QString probe = text;
    int position = 0;
    // Unfinished input counts as a failure too, such as empty text under an integer validator.
    if (m_validator->validate(probe, position) != QValidator::Acceptable)
        return false;
    if (m_kind == QMetaType::Int && text != QLatin1String("0")) {
        // A leading-zero or signed form must also hold as the number it reads as.
        bool ok = false;
        const int value = QLocale::c().toInt(text, &ok);
        QString plain = QString::number(ok ? value : 0);
        position = 0;
        if (m_validator->validate(plain, position) != QValidator::Acceptable)
            return false;
    }
    return true;
}

// The variable's committed value comes first, then the fallback text, then the validator's lower
// bound: with a range of 1 to 10 and neither text, "1". Without any of these the field is emptied.
QString SSDCustomLineEditPropEditor::restoredText() const
{
    if (m_owner) {
        if (SVariable *variable = m_owner->variable()) {
            const QString committed = variable->committedValue();
            if (!committed.isEmpty())
                return committed;
        }
    }
    if (!fallbackText.isEmpty())
        return fallbackText;
    if (const auto *integers = qobject_cast<const QIntValidator *>(m_validator.data()))
        return QString::number(integers->bottom());
    if (const auto *doubles = qobject_cast<const QDoubleValidator *>(m_validator.data()))
        return QString::number(doubles->bottom(), 'g');
    return QString();
}

// Returns true only when the text was replaced. Acceptable text also clears the typed mark, so a
// later placeholder is not taken for user input.
bool SSDCustomLineEditPropEditor::checkRange()
{
    if (!m_validator)
        return false;
    if (isAcceptable(text())) {
        m_userEdited = false;
        return false;
    }
    // Unacceptable text nobody typed, such as "[Required]", stays without a message.
    if (!m_userEdited)
        return false;
    // Cleared before the box so that a focus change the box itself causes
    // does not check again.
    m_userEdited = false;
    SMessageBox::critical(BUFMainWindow::instance(), QStringLiteral("Kelio"), m_invalidMessage, QMessageBox::Ok);
    // This emits textChanged, so the owning editor takes over the corrected text, but not
    // textEdited, so the typed mark stays down.
    setText(restoredText());
    return true;
}

void SSDCustomLineEditPropEditor::focusOutEvent(QFocusEvent *event)
{
    // The line edit's own handling follows the check, so the end of editing
    // it reports carries the corrected text.
    checkRange();
    QLineEdit::focusOutEvent(event);
}
