#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

SSDCustomFixedMultiplierLineEdit::SSDCustomFixedMultiplierLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

QString SSDCustomFixedMultiplierLineEdit::toPlainValue(const QString &value, const QString &unit, bool *error)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = value.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return value;
    bool ok = false;
    const double number = QLocale::c().toDouble(parts.at(0), &ok);
    QString prefix = parts.at(1);
    if (!unit.isEmpty())
        prefix.remove(unit, Qt::CaseInsensitive);
    double factor = 1;
    switch (prefix.size() == 1 ? prefix.at(0).toUpper().unicode() : 0) {
    case 'E': factor = 1e18; break;
    case 'P': factor = 1e15; break;
    case 'T': factor = 1e12; break;
    case 'G': factor = 1e9; break;
    case 'M': factor = 1e6; break;
    case 'K': factor = 1e3; break;
    default: break;
    }
    const double product = number * factor;
    if (error && (!ok || !std::isfinite(product)))
        *error = true;
    // Whole numbers are written out in full so that "1.5 G" reads as
    // "1500000000", not in exponent form.
    if (std::isfinite(product) && std::floor(product) == product && std::fabs(product) < 9e18)
        return QString::number(qint64(product));
    return QString::number(product, 'g', QLocale::FloatingPointShortest);
}
