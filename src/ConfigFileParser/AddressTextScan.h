#pragma once

// Character classes and the "name-number.name-number..." scanner shared by
// the IPv4/ATM and the IPv6 address readers. Internal to the parsing core.

#include <QString>

namespace AddressTextScan {

inline QString latin(const char *text)
{
    return QString::fromLatin1(text ? text : "");
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The C locale's white space.
inline bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The eleven items of "%3s%c%d%c%3s%c%d%c%3s%c%d", read as the C scanner
// would: three short names, each followed by a separator and a number, the
// pairs joined by one more separator. ATM network strings and TLA/NLA/SLA
// texts share this form.
struct NamedTriple
{
    char names[3][4] = {};
    char separators[5] = {};
    long long numbers[3] = {};
};

// How many items were read before the text stopped matching.
int scanNamedTriple(const char *text, NamedTriple &items);

} // namespace AddressTextScan
