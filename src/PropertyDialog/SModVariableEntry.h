#pragma once

#include <QString>

// One element parameter: keyword, value text and array index (0 for plain
// parameters). The parameter list that holds it owns it.
//
// The index is kept wider than the 16 bits the files allow so that the
// model editors' "not yet written" marker (-1) survives; look-ups only ever
// match indices 0 to 65535.
class SModVariableEntry
{
public:
    SModVariableEntry() = default;
    SModVariableEntry(const QString &keyword, const QString &value, int index = 0)
        : keyword(keyword), value(value), index(index)
    {
    }
    SModVariableEntry(const SModVariableEntry &) = default;
    SModVariableEntry &operator=(const SModVariableEntry &) = default;

    QString keyword;
    QString value;
    int index = 0;
};
