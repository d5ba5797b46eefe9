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
    // The largest array index a scenario file can carry.
    static constexpr int MaxIndex = 65535;

    SModVariableEntry() = default;
    SModVariableEntry(const QString &keyword, const QString &value, int index = 0)
        : keyword(keyword), value(value), index(index)
    {
    }
    SModVariableEntry(const SModVariableEntry &) = default;
    SModVariableEntry &operator=(const SModVariableEntry &) = default;

    // Whether an index can be stored: an index past the file format's range
    // is refused where it would be made, never folded onto another entry.
    static bool isStorableIndex(int index) { return index >= 0 && index <= MaxIndex; }
    // A new entry for an edit, or null when the index cannot be stored.
    static SModVariableEntry *create(const QString &keyword, const QString &value, int index)
    {
        return isStorableIndex(index) ? new SModVariableEntry(keyword, value, index) : nullptr;
    }

    QString keyword;
    QString value;
    int index = 0;
};
