#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"

#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Wizards/STimeUnits.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The unit box's items in order, by suffix; the names come from the shared
// unit table.
constexpr std::array<const char *, 7> kSSDTimeSuffixes{{"NS", "US", "MS", "S", "M", "H", "D"}};
constexpr int kSSDTimeSecondsIndex = 3;

// Nanoseconds per unit, in the order the configuration reader tries the
// suffixes: the first one found anywhere in the text wins.
const struct
{
    const char *suffix;
    double factor;
} kSSDTimeFactors[] = {{"NS", 1.0},
                       {"US", 1000.0},
                       {"MS", 1000000.0},
                       {"S", 1000000000.0},
                       {"M", 60000000000.0},
                       {"H", 3600000000000.0},
                       {"D", 86400000000000.0}};

// 2^63: the first count the simulator's signed clock cannot hold.
constexpr double kSSDTimeTooLarge = 9223372036854775808.0;

bool SSDTimeNumberCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// The number field takes only what splitTimeText gives back as the number:
// digits and points. A sign, an exponent or a group separator would move
// into the unit when the stored text is shown again.
class SSDTimeNumberValidator : public QDoubleValidator
{
public:
    explicit SSDTimeNumberValidator(QObject *parent)
        : QDoubleValidator(parent)
    {
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::RejectGroupSeparator);
        setLocale(plain);
        setNotation(QDoubleValidator::StandardNotation);
        setBottom(0.0);
    }

    State validate(QString &input, int &position) const override
    {
        for (QChar c : std::as_const(input))
            if (!SSDTimeNumberCharacter(c))
                return Invalid;
        return QDoubleValidator::validate(input, position);
    }
};

} // namespace

SSDCustomTimeEditPropEditor::SSDCustomTimeEditPropEditor()
    : m_numberField(new QLineEdit(this))
    , m_unitBox(new QComboBox(this))
    , m_validator(new SSDTimeNumberValidator(this))
{
    m_numberField->setValidator(m_validator);
    for (const char *suffix : kSSDTimeSuffixes)
        m_unitBox->addItem(timeSuffixToUnit(QLatin1String(suffix)));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_numberField);
    layout->addWidget(m_unitBox);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_numberField, &QLineEdit::textChanged, this, &SSDCustomTimeEditPropEditor::slotTextChanged);
    connect(m_unitBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // No item chosen (an empty value) composes nothing.
        if (index >= 0)
            slotComboSelectionChanged(m_unitBox->itemText(index));
    });
    connect(m_numberField, &QLineEdit::editingFinished, this, &SSDCustomTimeEditPropEditor::slotEditingFinished);
}

SSDCustomTimeEditPropEditor::~SSDCustomTimeEditPropEditor() = default;

void SSDCustomTimeEditPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    m_range = variable ? rangeOf(variable->attribute(QStringLiteral("min")), variable->attribute(QStringLiteral("max")))
                       : Range();
}

void SSDCustomTimeEditPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    if (value.isEmpty()) {
        m_numberField->clear();
        m_unitBox->setCurrentIndex(-1);
        // Clearing the field composed the default's number; an empty value
        // stays empty until the user picks a unit or types.
        setCurrentValue(value);
        setReportChanges(true);
        updateDefaultButton();
        return;
    }
    QString number;
    QString unit;
    splitTimeText(value, &number, &unit);
    m_numberField->setText(number);
    int index = kSSDTimeSecondsIndex;
    for (int i = 0; i < int(kSSDTimeSuffixes.size()); ++i)
        if (unit.compare(QLatin1String(kSSDTimeSuffixes[size_t(i)]), Qt::CaseInsensitive) == 0)
            index = i;
    m_unitBox->setCurrentIndex(index);
    setReportChanges(true);
    // The change handlers refresh the button only when something shown
    // changed; the same time shown again may still differ from the default.
    updateDefaultButton();
}

void SSDCustomTimeEditPropEditor::setEditorFocus()
{
    if (m_numberField->hasFocus())
        m_unitBox->setFocus();
    else if (m_unitBox->hasFocus())
        defaultButton()->setFocus();
    else
        m_numberField->setFocus();
}

QString SSDCustomTimeEditPropEditor::unitSuffix(const QString &unitName)
{
    for (const char *suffix : kSSDTimeSuffixes) {
        const QString code = QLatin1String(suffix);
        if (unitName.compare(timeSuffixToUnit(code), Qt::CaseInsensitive) == 0)
            return code;
    }
    return QString();
}

void SSDCustomTimeEditPropEditor::splitTimeText(const QString &text, QString *number, QString *unit)
{
    QString digits;
    QString rest;
    for (QChar c : text)
        (SSDTimeNumberCharacter(c) ? digits : rest).append(c);
    if (number)
        *number = digits;
    if (unit)
        *unit = rest;
}

int64_t SSDCustomTimeEditPropEditor::toNanoseconds(const QString &text)
{
    QByteArray bytes = text.trimmed().toUpper().toLatin1();
    return TimeStringToNanoseconds(bytes.data());
}

SSDCustomTimeEditPropEditor::Reading SSDCustomTimeEditPropEditor::readNanoseconds(const QString &text,
                                                                                   uint64_t *nanoseconds)
{
    // Read as TimeStringToNanoseconds reads it, but the count is checked
    // before it becomes an integer: converting NaN, a negative or an
    // oversized double to an unsigned count would be undefined.
    QByteArray bytes = text.trimmed().toUpper().toLatin1();
    char *at = bytes.data();
    double factor = 1000000000.0;
    for (const auto &unit : kSSDTimeFactors)
        if (char *found = std::strstr(at, unit.suffix)) {
            *found = '\0';
            factor = unit.factor;
            break;
        }
    const double number = IO_ReadLeadingDouble(at);
    if (std::isnan(number))
        return Reading::NotANumber;
    if (number < 0.0)
        return Reading::Negative;
    const double rounded = number * factor + 0.5;
    if (!(rounded < kSSDTimeTooLarge))
        return Reading::TooLarge;
    if (nanoseconds)
        *nanoseconds = uint64_t(rounded);
    return Reading::Valid;
}

SSDCustomTimeEditPropEditor::Range SSDCustomTimeEditPropEditor::rangeOf(const QString &min, const QString &max)
{
    Range range;
    uint64_t bound = 0;
    if (!min.trimmed().isEmpty()) {
        switch (readNanoseconds(min, &bound)) {
        case Reading::Valid:
            range.minimum = bound;
            break;
        case Reading::TooLarge:
            range.minimum = UINT64_MAX;
            range.empty = true;
            break;
        case Reading::Negative:
        case Reading::NotANumber:
            break;
        }
    }
    if (!max.trimmed().isEmpty()) {
        switch (readNanoseconds(max, &bound)) {
        case Reading::Valid:
            range.maximum = bound;
            break;
        case Reading::Negative:
            range.maximum = 0;
            range.empty = true;
            break;
        case Reading::TooLarge:
        case Reading::NotANumber:
            break;
        }
    }
    if (range.minimum > range.maximum)
        range.empty = true;
    return range;
}

bool SSDCustomTimeEditPropEditor::isInRange(const QString &text, const Range &range)
{
    uint64_t value = 0;
    if (range.empty || readNanoseconds(text, &value) != Reading::Valid)
        return false;
    return value >= range.minimum && value <= range.maximum;
}

bool SSDCustomTimeEditPropEditor::isInRange(const QString &text, const QString &min, const QString &max)
{
    return isInRange(text, rangeOf(min, max));
}

bool SSDCustomTimeEditPropEditor::isInRange(const SVariable *variable, const QString &text)
{
    if (!variable)
        return true;
    return isInRange(text, variable->attribute(QStringLiteral("min")), variable->attribute(QStringLiteral("max")));
}

bool SSDCustomTimeEditPropEditor::isInRange(const QString &text) const
{
    return isInRange(text, m_range);
}

QString SSDCustomTimeEditPropEditor::defaultNumber() const
{
    QString number;
    splitTimeText(defaultValue(), &number, nullptr);
    return number;
}

void SSDCustomTimeEditPropEditor::report(bool validate)
{
    // A value the program puts back (silent) is no edit: reported, a time
    // that Apply refused and took back would be staged again as if typed.
    if (reportChanges() || userChange()) {
        setModified(true);
        reportToContainer(currentValue());
        if (validate)
            if (SVariable *v = variable())
                v->validateValue();
    }
    updateDefaultButton();
}

void SSDCustomTimeEditPropEditor::slotTextChanged(const QString &text)
{
    const QString number = text.trimmed().isEmpty() ? defaultNumber() : text;
    const int index = m_unitBox->currentIndex();
    const QString suffix = index >= 0 ? QLatin1String(kSSDTimeSuffixes[size_t(index)]) : QString();
    setCurrentValue(number + suffix);
    report(false);
}

void SSDCustomTimeEditPropEditor::slotComboSelectionChanged(const QString &unitName)
{
    const QString suffix = unitSuffix(unitName);
    const QString typed = m_numberField->text();
    setCurrentValue((typed.trimmed().isEmpty() ? defaultNumber() : typed) + suffix);
    report(true);
}

void SSDCustomTimeEditPropEditor::slotEditingFinished()
{
    if (!modified())
        return;
    if (SVariable *v = variable())
        v->validateValue();
    setModified(false);
}
