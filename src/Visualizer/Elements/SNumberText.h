#pragma once

#include <QLocale>
#include <QString>

// How the model writes a number into a parameter text: the shortest text
// that reads back to the same double, whatever the user's locale.
inline QString shortestNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// "(a, b)" with both numbers written as shortestNumberText writes them.
inline QString shortestPairText(double a, double b)
{
    return QStringLiteral("(%1, %2)").arg(shortestNumberText(a), shortestNumberText(b));
}
