/*
 * Shows a plain number as a shorter number beside a prefixed unit, and turns that pair back into
 * the plain number for the container. setUnit has to run before setValue, because splitting and
 * conversion both read the base unit and the items of the unit box. An edit of either widget
 * stores the plain value as the current one, reports it when reporting is on and leaves the
 * modified mark up until slotEditingFinished validates it. setValue and checkBounds share
 * m_checkingBounds, which holds back the bounds check while number and unit are being replaced.
 */
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Blanks at the ends or in a row produce no empty parts, so " 2  Kbps " gives "2" and "Kbps".
QStringList SSDFixedMultiplierParts(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Leaves the prefix of a unit word: with the unit "bps", "Gbps" becomes "G" and "bps" becomes
// empty. A word that does not end in the unit comes back unchanged.
QString SSDFixedMultiplierWithoutUnit(QString word, const QString &unit)
{
    if (!unit.isEmpty() && word.endsWith(unit, Qt::CaseInsensitive))
        word.chop(unit.size());
    return word;
}

} // namespace

// The number field must get this editor as its parent: it casts the parent to find the owner whose
// checkBounds it calls on losing the focus.
SSDCustomFixedMultiplierPropEditor::SSDCustomFixedMultiplierPropEditor()
    : m_lineEdit(new SSDCustomFixedMultiplierLineEdit(this))
    , m_unitBox(new QComboBox(this))
    , m_validator(new QDoubleValidator(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 1000,
                                       this))
{
    // The C locale matches the one toPlainValue reads with, so the decimal point is "." whatever
    // the user's locale.
    m_validator->setLocale(QLocale::c());
    m_validator->setNotation(QDoubleValidator::ScientificNotation);
    m_lineEdit->setValidator(m_validator);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_unitBox);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomFixedMultiplierPropEditor::slotTextChanged);
    // The signal carries only an index. With no item selected it is -1, whose text is empty and
    // multiplies by 1.
    connect(m_unitBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { slotComboSelectionChanged(m_unitBox->itemText(index)); });
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SSDCustomFixedMultiplierPropEditor::slotEditingFinished);
}

SSDCustomFixedMultiplierPropEditor::~SSDCustomFixedMultiplierPropEditor() = default;

void SSDCustomFixedMultiplierPropEditor::setUnit(const QString &unit)
{
    m_unit = unit;
    // Clearing the box and adding its first item change the current index and so run
    // slotComboSelectionChanged, which must not report these passing states.
    setReportChanges(false);
    SVariable *v = variable();
    const QString maxUnit = v ? v->attribute(QStringLiteral("maxunit")) : QString();
    const QString minUnit = v ? v->attribute(QStringLiteral("minunit")) : QString();

    // "number unit" bounds the field, a lone word only the list. A number
    // that cannot be read leaves the bound as it was.
    auto bound = [](const QString &attribute, QString *word, double *value) {
        // "10 Gbps" gives the word "Gbps" and the number 10. That number limits what the field
        // accepts, whichever unit is selected.
        const QStringList parts = attribute.split(QLatin1Char(' '));
        if (parts.size() != 2) {
            *word = attribute;
            return false;
        }
        *word = parts.at(1);
        bool ok = false;
        *value = QLocale::c().toDouble(parts.at(0), &ok);
        return ok && std::isfinite(*value);
    };
    QString maxWord;
    QString minWord;
    double top = 0;
    double bottom = 0;
    if (bound(maxUnit, &maxWord, &top))
        m_validator->setTop(top);
    if (bound(minUnit, &minWord, &bottom))
        m_validator->setBottom(bottom);
    maxWord = SSDFixedMultiplierWithoutUnit(maxWord, unit);
    minWord = SSDFixedMultiplierWithoutUnit(minWord, unit);
    // A word that was missing or was just the base unit is empty by now, and the list then reaches
    // to its widest end on that side.
    if (maxWord.isEmpty())
        maxWord = QStringLiteral("E");
    if (minWord.isEmpty())
        minWord = QStringLiteral("K");
    // m_prefixes runs from the largest to the smallest, so the maximum gives the first index:
    // "Gbps" down to "Kbps" is 3 to 5 and lists G, M and K. An unknown prefix falls back to the
    // end of the list on its side.
    qsizetype first = m_prefixes.indexOf(maxWord.toUpper());
    qsizetype last = m_prefixes.indexOf(minWord.toUpper());
    if (first < 0)
        first = 0;
    if (last < 0)
        last = m_prefixes.size() - 1;

    m_unitBox->clear();
    for (qsizetype i = first; i <= last; ++i)
        m_unitBox->addItem(m_prefixes.at(i) + unit);
    // The bare unit goes last, as the smallest item, and only when no minimum is given or the
    // minimum is the unit itself.
    if (minUnit.isEmpty() || minUnit.compare(unit, Qt::CaseInsensitive) == 0)
        m_unitBox->addItem(unit);
    setReportChanges(true);

    // Compared with and restored as the plain number the editor reports.
    if (SSDFixedMultiplierParts(defaultValue()).size() == 2)
        setDefaultValue(SSDCustomFixedMultiplierLineEdit::toPlainValue(defaultValue(), unit));
}

// With Gbps, Mbps, Kbps and bps in the box, "1500000" becomes 1.5 and the Mbps item. If Kbps is
// the smallest item, "500" becomes 0.5 Kbps.
SSDCustomFixedMultiplierPropEditor::Split SSDCustomFixedMultiplierPropEditor::splitValue(const QString &plain) const
{
    Split split;
    if (plain.isEmpty())
        return split;
    bool ok = false;
    double x = QLocale::c().toDouble(plain.trimmed(), &ok);
    // Text that is no finite number is shown as 0, while an empty value has already returned with
    // no number and no item.
    if (!ok || !std::isfinite(x))
        x = 0;
    double chosen = 0;
    double smallest = 0;
    int smallestIndex = -1;
    for (int i = 0; i < m_unitBox->count(); ++i) {
        const double m = SSDCustomFixedMultiplierLineEdit::multiplierOf(m_unitBox->itemText(i), m_unit);
        if (smallestIndex < 0 || m < smallest) {
            smallest = m;
            smallestIndex = i;
        }
        // The size is compared without its sign, so -2000 also picks the K item and becomes -2.
        if (m <= std::fabs(x) && m > chosen) {
            chosen = m;
            split.index = i;
        }
    }
    // Nothing fits below the value, as with 0 or a fraction. An empty box leaves the index at -1
    // and divides by 1.
    if (split.index < 0) {
        split.index = smallestIndex;
        chosen = smallestIndex < 0 ? 1 : smallest;
    }
    split.mantissa = QString::number(x / chosen, 'g', 15);
    return split;
}

void SSDCustomFixedMultiplierPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    // Set here as well as in the change handlers, because those do not run when the shown number
    // and unit stay the same.
    setCurrentValue(value);
    if (SVariable *v = variable())
        v->setValue(SSDCustomFixedMultiplierLineEdit::toPlainValue(value, m_unit));
    QString number;
    int index = -1;
    const QStringList parts = SSDFixedMultiplierParts(value);
    if (parts.size() >= 2) {
        // The unit named by the value, in any letter case; none when the
        // list does not hold it.
        number = parts.at(0);
        for (int i = 0; i < m_unitBox->count() && index < 0; ++i)
            if (m_unitBox->itemText(i).compare(parts.at(1), Qt::CaseInsensitive) == 0)
                index = i;
    } else {
        const Split split = splitValue(value.trimmed());
        number = split.mantissa;
        index = split.index;
    }
    // The unit goes first, so that each change handler sees a number and
    // unit that belong together; the pair is checked once both are shown.
    const bool checking = m_checkingBounds;
    m_checkingBounds = true;
    m_unitBox->setCurrentIndex(index);
    m_lineEdit->setText(number);
    m_checkingBounds = checking;
    setReportChanges(true);
    updateDefaultButton();
    checkBounds();
}

void SSDCustomFixedMultiplierPropEditor::setEditorFocus()
{
    if (m_lineEdit->hasFocus())
        m_unitBox->setFocus(Qt::TabFocusReason);
    else if (m_unitBox->hasFocus())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_lineEdit->setFocus(Qt::TabFocusReason);
}

// "2" with "Kbps" gives "2000". The error flag is not asked for, so a number that cannot be read,
// such as a lone "-", counts as 0; checkBounds is where such input is refused.
QString SSDCustomFixedMultiplierPropEditor::plainValue(const QString &number, const QString &unitText) const
{
    if (number.trimmed().isEmpty())
        return defaultValue();
    return SSDCustomFixedMultiplierLineEdit::toPlainValue(number, unitText, m_unit, nullptr);
}

// The modified mark is what later lets slotEditingFinished validate, so it goes up with each
// report.
void SSDCustomFixedMultiplierPropEditor::report(const QString &value)
{
    setModified(true);
    reportToContainer(value);
}

// Bounds are not checked while typing, since half a number may be unreadable; that waits until the
// field loses the focus.
void SSDCustomFixedMultiplierPropEditor::slotTextChanged(const QString &text)
{
    const QString value = plainValue(text, m_unitBox->currentText());
    setCurrentValue(value);
    if (reportChanges() || userChange() || silent())
        report(value);
    updateDefaultButton();
}

void SSDCustomFixedMultiplierPropEditor::slotComboSelectionChanged(const QString &unitText)
{
    // A number the new unit makes too large is refused before it is
    // reported.
    if (!checkBounds())
        return;
    const QString value = plainValue(m_lineEdit->text(), unitText);
    setCurrentValue(value);
    if (reportChanges() || userChange() || silent()) {
        report(value);
        // Validated at once; modified stays raised so that leaving the
        // number field validates again.
        if (SVariable *v = variable())
            v->validateValue();
    }
    updateDefaultButton();
}

void SSDCustomFixedMultiplierPropEditor::slotEditingFinished()
{
    if (!modified())
        return;
    // Lowered before validating, so that a further end of editing for the same change, such as
    // Enter followed by leaving the field, does not validate twice.
    setModified(false);
    if (SVariable *v = variable())
        v->validateValue();
}

// Returns true for an empty number, which stands for the default, and while a check or setValue is
// already under way.
bool SSDCustomFixedMultiplierPropEditor::checkBounds()
{
    const QString number = m_lineEdit->text();
    if (number.trimmed().isEmpty() || m_checkingBounds)
        return true;
    const QString unitText = m_unitBox->currentText();
    bool error = false;
    SSDCustomFixedMultiplierLineEdit::toPlainValue(number, unitText, m_unit, &error);
    if (!error)
        return true;
    // The box takes the focus from the field and putting the committed
    // value back changes the unit: both would check again.
    m_checkingBounds = true;
    // The largest number whose product is still finite: for an E unit about 1.79769e+290, so 1e300
    // is refused there but accepted with a K unit.
    const double bound =
        std::numeric_limits<double>::max() / SSDCustomFixedMultiplierLineEdit::multiplierOf(unitText, m_unit);
    SSDPropertyMessage::critical(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                                 QStringLiteral("Value is out of bounds. Allowed range is : %1 %2 to %3 %2.")
                                     .arg(QString::number(-bound, 'g', 6), unitText, QString::number(bound, 'g', 6)));
    // Without a variable there is no committed value to go back to; the text stays, and the result
    // is false all the same.
    if (SVariable *v = variable())
        setValueSilently(v->committedValue());
    m_checkingBounds = false;
    return false;
}
