#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"

#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

SSDCustomFixedMultiplierLineEdit::SSDCustomFixedMultiplierLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_owner(qobject_cast<SSDCustomFixedMultiplierPropEditor *>(parent))
{
}

double SSDCustomFixedMultiplierLineEdit::multiplierOf(const QString &unitWord, const QString &unit)
{
    // The base unit ends the word, in any letter case ("MBPS" is Mbps);
    // what stands before it is the prefix.
    QString prefix = unitWord;
    if (!unit.isEmpty() && prefix.endsWith(unit, Qt::CaseInsensitive))
        prefix.chop(unit.size());
    switch (prefix.size() == 1 ? prefix.at(0).toUpper().unicode() : 0) {
    case 'E': return 1e18;
    case 'P': return 1e15;
    case 'T': return 1e12;
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'K': return 1e3;
    default: return 1;
    }
}

QString SSDCustomFixedMultiplierLineEdit::toPlainValue(const QString &number, const QString &unitWord,
                                                       const QString &unit, bool *error)
{
    bool ok = false;
    const double product = QLocale::c().toDouble(number.trimmed(), &ok) * multiplierOf(unitWord, unit);
    if (error)
        *error = !ok || !std::isfinite(product);
    return QString::number(product, 'g', 15);
}

QString SSDCustomFixedMultiplierLineEdit::toPlainValue(const QString &value, const QString &unit, bool *error)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = value.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return value;
    return toPlainValue(parts.at(0), parts.at(1), unit, error);
}

void SSDCustomFixedMultiplierLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_owner)
        m_owner->checkBounds();
    QLineEdit::focusOutEvent(event);
    // The line edit ends editing on leaving only after the text was edited;
    // a unit change alone still has its value validated here.
    if (m_owner && m_owner->modified())
        m_owner->slotEditingFinished();
}
