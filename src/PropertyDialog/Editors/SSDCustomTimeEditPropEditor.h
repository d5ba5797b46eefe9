#pragma once

#include <QString>

#include <cstdint>

class SVariable;

// The range rule of "Time" parameters: a value lies between the parameter's
// "min" and "max" times, both included. Apply asks it whatever editor shows
// the parameter, so it needs no widget.
class SSDCustomTimeEditPropEditor
{
public:
    // Nanoseconds of a time text (a number, then NS, US, MS, S, M, H or D;
    // seconds without a unit).
    static int64_t toNanoseconds(const QString &text);
    // Whether the text lies within min and max (texts of the same form; an
    // empty min is 0, an empty max no bound).
    static bool isInRange(const QString &text, const QString &min, const QString &max);
    // The same with the variable's "min" and "max" attributes.
    static bool isInRange(const SVariable *variable, const QString &text);
};
