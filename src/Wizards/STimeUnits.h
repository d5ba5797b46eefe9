#pragma once

#include <QString>
#include <QStringList>

// The seven time units of the editors and of scenario time texts, by name
// ("nano-seconds" ... "days") or by letter code ("NS" ... "D"). Whatever is
// not recognised is taken as nano-seconds.

// Length of one unit in seconds; name or code, any letter case.
double timeUnitToSeconds(const QString &unit);
// The letter code of a unit name (exact, case-sensitive).
QString timeUnitToSuffix(const QString &unitName);
// The unit name of a letter code (exact, case-sensitive).
QString timeSuffixToUnit(const QString &suffix);
// The seven letter codes ("NS" ... "D") and unit names, shortest unit first.
const QStringList &timeUnitCodes();
const QStringList &timeUnitNames();
