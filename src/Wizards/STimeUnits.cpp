/*
 * Converts between the names, letter codes and lengths in seconds of seven time units, with one
 * constant table behind all of it. The conversions scan the table from the top and fall back to
 * its first row; the two lists copy a column in table order on first use, so row order decides
 * both the fall-back and the list indexes.
 */
#include "Wizards/STimeUnits.h"

#include <array>

namespace {
struct STimeUnitsEntry
{
    const char *name;
    const char *code;
    double seconds;
};

// Nano-seconds first: it is the fall-back of all three conversions.
constexpr std::array<STimeUnitsEntry, 7> kTimeUnitsTable{{
    {"nano-seconds", "NS", 1e-9},
    {"micro-seconds", "US", 1e-6},
    {"milli-seconds", "MS", 0.001},
    {"seconds", "S", 1.0},
    {"minutes", "M", 60.0},
    {"hours", "H", 3600.0},
    {"days", "D", 86400.0},
}};
} // namespace

double timeUnitToSeconds(const QString &unit)
{
    // The whole text must match, in any case: "ms" gives 0.001 but "m" gives 60. Empty or unknown
    // text ends up at 1e-9.
    for (const STimeUnitsEntry &entry : kTimeUnitsTable) {
        if (unit.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0
            || unit.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
            return entry.seconds;
    }
    return kTimeUnitsTable.front().seconds;
}

QString timeUnitToSuffix(const QString &unitName)
{
    // Unlike timeUnitToSeconds, "Hours" or "H" finds no row here and comes back as "NS".
    for (const STimeUnitsEntry &entry : kTimeUnitsTable)
        if (unitName == QLatin1String(entry.name))
            return QLatin1String(entry.code);
    return QLatin1String(kTimeUnitsTable.front().code);
}

QString timeSuffixToUnit(const QString &suffix)
{
    for (const STimeUnitsEntry &entry : kTimeUnitsTable)
        if (suffix == QLatin1String(entry.code))
            return QLatin1String(entry.name);
    return QLatin1String(kTimeUnitsTable.front().name);
}

const QStringList &timeUnitCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const STimeUnitsEntry &entry : kTimeUnitsTable)
            list.append(QLatin1String(entry.code));
        return list;
    }();
    return codes;
}

const QStringList &timeUnitNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const STimeUnitsEntry &entry : kTimeUnitsTable)
            list.append(QLatin1String(entry.name));
        return list;
    }();
    return names;
}
