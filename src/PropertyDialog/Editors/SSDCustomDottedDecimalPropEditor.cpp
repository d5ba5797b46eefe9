/*
 * Splits a dotted value of four numbers over four small fields and composes it again whenever a
 * field changes. The four change slots lead to one handler, which cuts a whole pasted value down
 * to the field's own part or else composes, stores and reports the value and may move the focus
 * on. Fields and validators sit in parallel lists, so one index names the same position in both.
 * The report flag, off while a value is loaded, holds back both the reports and the focus step.
 */
#include "PropertyDialog/Editors/SSDCustomDottedDecimalPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

// The "%1.%2.%3.%4" patterns and the four change slots are written out by hand and must agree with
// this number.
constexpr int kSSDDottedFields = 4;

// A field's number; an empty or unreadable field counts as 0.
uint SSDDottedNumber(const QString &text)
{
    bool ok = false;
    const uint number = QLocale::c().toUInt(text, &ok);
    return ok ? number : 0;
}

// Four numbers of a catalogue bound, or none when it has not four parts.
bool SSDDottedBound(const QString &attribute, int numbers[kSSDDottedFields])
{
    if (attribute.isEmpty())
        return false;
    const QStringList parts = attribute.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != kSSDDottedFields)
        return false;
    // The limit of 255 is applied before the cast, so a huge number cannot overflow the int. A
    // bound of "10.0.x.300" gives 10, 0, 0 and 255. The array is written only when the result is
    // true.
    for (int i = 0; i < kSSDDottedFields; ++i)
        numbers[i] = int(qMin<uint>(SSDDottedNumber(parts.at(i).trimmed()), 255));
    return true;
}

// A field's range check that lets a whole dotted value through as a
// possible beginning, so that pasting one reaches the editor, which keeps
// only the field's part.
class SSDDottedFieldValidator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;
    State validate(QString &input, int &position) const override
    {
        // Three dots mean four parts, the same test by which fieldTextChanged() knows a whole
        // value. Text with fewer dots goes to the integer check, which refuses the dot.
        if (input.count(QLatin1Char('.')) == kSSDDottedFields - 1)
            return Intermediate;
        return QIntValidator::validate(input, position);
    }
};

} // namespace

SSDCustomDottedDecimalPropEditor::SSDCustomDottedDecimalPropEditor(QWidget *)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < kSSDDottedFields; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("<b>.</b>"), this);
            dot->setTextFormat(Qt::RichText);
            dot->setMaximumWidth(2);
            m_dots.append(dot);
            layout->addWidget(dot);
        }
        QIntValidator *validator = new SSDDottedFieldValidator(0, 255, this);
        validator->setLocale(QLocale::c());
        auto *field = new SSDCustomLineEditPropEditor(this);
        field->setValidator(validator);
        field->setRangeValidator(validator, QMetaType::Int);
        m_validators.append(validator);
        m_fields.append(field);
        layout->addWidget(field);
    }
    // The default button is not shown by this editor.
    setLayoutQuietly(layout);
    for (int i = 1; i < kSSDDottedFields; ++i)
        setTabOrder(m_fields.at(i - 1), m_fields.at(i));
    // Connected once the lists are complete, because any change makes composeValue() read the
    // fields in order.
    connect(m_fields.at(0), &QLineEdit::textChanged, this, &SSDCustomDottedDecimalPropEditor::slotTextChanged1);
    connect(m_fields.at(1), &QLineEdit::textChanged, this, &SSDCustomDottedDecimalPropEditor::slotTextChanged2);
    connect(m_fields.at(2), &QLineEdit::textChanged, this, &SSDCustomDottedDecimalPropEditor::slotTextChanged3);
    connect(m_fields.at(3), &QLineEdit::textChanged, this, &SSDCustomDottedDecimalPropEditor::slotTextChanged4);
    updateRangeMessage();
}

SSDCustomDottedDecimalPropEditor::~SSDCustomDottedDecimalPropEditor() = default;

void SSDCustomDottedDecimalPropEditor::updateRangeMessage()
{
    QString message = QStringLiteral("IP Address must be in range: %1.%2.%3.%4 - %5.%6.%7.%8");
    for (const QIntValidator *validator : std::as_const(m_validators))
        message = message.arg(validator->bottom());
    for (const QIntValidator *validator : std::as_const(m_validators))
        message = message.arg(validator->top());
    for (SSDCustomLineEditPropEditor *field : std::as_const(m_fields))
        field->setInvalidMessage(message);
}

void SSDCustomDottedDecimalPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    int numbers[kSSDDottedFields];
    if (variable && SSDDottedBound(variable->attribute(QStringLiteral("min")), numbers))
        for (int i = 0; i < kSSDDottedFields; ++i)
            m_validators.at(i)->setBottom(numbers[i]);
    if (variable && SSDDottedBound(variable->attribute(QStringLiteral("max")), numbers))
        for (int i = 0; i < kSSDDottedFields; ++i)
            m_validators.at(i)->setTop(numbers[i]);
    // Called after both bounds, since the message in each field quotes the limits of all four.
    updateRangeMessage();
}

void SSDCustomDottedDecimalPropEditor::setValue(const QString &value)
{
    setCurrentValue(value);
    const QStringList parts = value.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Besides holding back reports, this keeps a three-digit part from moving the focus during
    // loading.
    setReportChanges(false);
    // A value that has not exactly four parts empties the fields.
    for (int i = 0; i < kSSDDottedFields; ++i)
        m_fields.at(i)->setText(parts.size() == kSSDDottedFields ? parts.at(i) : QString());
    setReportChanges(true);
}

void SSDCustomDottedDecimalPropEditor::setEditorFocus()
{
    for (int i = 0; i < kSSDDottedFields; ++i) {
        if (!m_fields.at(i)->hasFocus())
            continue;
        if (i + 1 < kSSDDottedFields) {
            SSDCustomLineEditPropEditor *next = m_fields.at(i + 1);
            next->setFocus(Qt::TabFocusReason);
            // Focus by Tab makes a line edit select its whole text. Moving to the end afterwards
            // drops that selection, so the next digit does not replace what is there.
            next->end(false);
        } else {
            defaultButton()->setFocus(Qt::TabFocusReason);
        }
        return;
    }
    m_fields.at(0)->setFocus(Qt::TabFocusReason);
    m_fields.at(0)->end(false);
}

void SSDCustomDottedDecimalPropEditor::fieldTextChanged(int index, const QString &text)
{
    SSDCustomLineEditPropEditor *field = m_fields.at(index);
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() == kSSDDottedFields) {
        // A whole dotted value typed or pasted here: this field's part of it.
        field->setText(parts.at(index));
        return;
    }
    composeValue();
    // Setting the same text again leaves it, puts the cursor at its end and
    // ends the field's undo history.
    {
        // The block ends with these braces, before the focus moves, so signals the field sends on
        // losing the focus still get out.
        const QSignalBlocker blocker(field);
        field->setText(text);
    }
    // Typing 192 into the first field moves on to the second. The last field keeps the focus.
    // Characters are counted, not the value, so "007" moves on as well.
    if (index < kSSDDottedFields - 1 && text.size() == 3 && reportChanges())
        setEditorFocus();
}

void SSDCustomDottedDecimalPropEditor::composeValue()
{
    QString value = QStringLiteral("%1.%2.%3.%4");
    for (SSDCustomLineEditPropEditor *field : std::as_const(m_fields))
        value = value.arg(SSDDottedNumber(field->text()));
    setCurrentValue(value);
    if (container() && (reportChanges() || userChange()))
        reportToContainer(value);
}
