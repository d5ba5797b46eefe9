/*
 * Puts a number field and a unit selector side by side and converts between the field's text and a
 * double. Typing, parsing and formatting all use the C locale, so the decimal separator is a point
 * whatever the system's language. The unit is not applied: value() gives the bare number, to be
 * combined with unitText().
 */
#include "Wizards/STimeWidgetWiz.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>

namespace {

// The shorter of the plain and exponent forms, each the fewest digits that
// read back to the same double.
QString timeWidgetShortest(double number)
{
    // For 1500 the plain form's 4 characters beat 1.5e+03; for 1e-9 the 11 characters of
    // 0.000000001 lose to the exponent form. A tie goes to the plain form.
    const QLocale c = QLocale::c();
    const QString plain = c.toString(number, 'f', QLocale::FloatingPointShortest);
    const QString exponent = c.toString(number, 'e', QLocale::FloatingPointShortest);
    return exponent.size() < plain.size() ? exponent : plain;
}

} // namespace

STimeWidgetWiz::STimeWidgetWiz(QWidget *parent, QWidget *owner, const QModelIndex &index)
    : QWidget(parent)
    , m_owner(owner)
    , m_index(index)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    m_numberField = new QLineEdit(this);
    // The bounds and decimals govern typing only; setValueText shows a
    // stored value whole.
    auto *validator = new QDoubleValidator(1e-13, 1e10, 9, m_numberField);
    validator->setLocale(QLocale::c());
    m_numberField->setValidator(validator);
    m_unitSelector = new QComboBox(this);
    m_unitSelector->addItems(unitNames());
    layout->addWidget(m_numberField);
    layout->addWidget(m_unitSelector);
}

STimeWidgetWiz::~STimeWidgetWiz()
{
    m_owner = nullptr;
    m_index = QModelIndex();
}

const QStringList &STimeWidgetWiz::unitNames()
{
    // The same order as timeUnitNames() but without "days", whose index 6 there would select
    // nothing in setValueText.
    static const QStringList names{QStringLiteral("nano-seconds"), QStringLiteral("micro-seconds"),
                                   QStringLiteral("milli-seconds"), QStringLiteral("seconds"),
                                   QStringLiteral("minutes"),      QStringLiteral("hours")};
    return names;
}

void STimeWidgetWiz::setValueText(const QString &text, int unitIndex)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    // Text that is no number is shown untouched, and value() then gives 0.
    m_numberField->setText(ok ? timeWidgetShortest(number) : text);
    m_unitSelector->setCurrentIndex(unitIndex >= -1 && unitIndex < m_unitSelector->count() ? unitIndex : -1);
}

QString STimeWidgetWiz::unitText() const
{
    return m_unitSelector->currentText();
}

double STimeWidgetWiz::value() const
{
    if (!m_numberField)
        return 0.0;
    bool ok = false;
    const double number = QLocale::c().toDouble(m_numberField->text().trimmed(), &ok);
    return ok ? number : 0.0;
}
