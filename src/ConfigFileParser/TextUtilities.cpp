/*
 * Turns configuration text into numbers, durations, tokens and node lists. GetDelimitedToken is
 * the scanner underneath: IO_NextWord, IO_ExpandNodeList and parseNodeList call it, and the two
 * list readers feed the returned next pointer back in as their cursor. Both list readers expand
 * "thru" ranges up to IO_MaxRangeIds, one into blank-separated text, the other into numeric ids. A
 * range that is too wide is reported through ConfigLog and signalled by a false result, not by an
 * exception.
 */
#include "ConfigFileParser/TextUtilities.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"

#include <QRegularExpression>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstring>
#include <limits>

double IO_ReadLeadingDouble(const char *text, const char **end)
{
    // Set before the null test so that end is defined on that path too. When no number is found,
    // strtod_l stops at the start, so end equal to text tells the caller that nothing was
    // converted.
    if (end)
        *end = text;
    if (!text)
        return 0.0;
    // The C conversion, pinned to the "C" locale so that LC_NUMERIC never
    // changes what a file means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *stop = nullptr;
    const double value = strtod_l(text, &stop, cLocale);
    if (end)
        *end = stop;
    return value;
}

// Looks for a unit, cuts the text there and scales the leading number. "1.5US" becomes "1.5", then
// 1.5 * 1000 + 0.5 = 1500.5, and the cast gives 1500. The caller's buffer is changed, so it must
// be writable.
int64_t TimeStringToNanoseconds(char *text)
{
    if (!text)
        return 0;
    // The order matters because the first unit found as a substring wins. "NS", "US" and "MS" all
    // contain "S", and "MS" contains "M", so the longer names have to be tried first.
    static const struct
    {
        const char *unit;
        double factor;
    } units[] = {{"NS", 1.0},
                 {"US", 1000.0},
                 {"MS", 1000000.0},
                 {"S", 1000000000.0},
                 {"M", 60000000000.0},
                 {"H", 3600000000000.0},
                 {"D", 86400000000000.0}};
    // A number without a unit counts as seconds.
    double factor = 1000000000.0;
    for (const auto &u : units) {
        if (char *at = std::strstr(text, u.unit)) {
            *at = '\0';
            factor = u.factor;
            break;
        }
    }
    // The added half makes the truncating cast round non-negative values: "1.6NS" gives 2.1 and
    // then 2.
    const double value = IO_ReadLeadingDouble(text) * factor + 0.5;
    // Has to come before the range tests: both comparisons are false for NaN, which would then
    // reach the cast.
    if (std::isnan(value))
        return 0;
    // A conversion of a value outside the range would be undefined.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    // -2^63 is exact as a double, and the upper limit above rounds to 2^63, so what passes both
    // tests fits the cast.
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// On success next points at the delimiter after the token, or at the terminator, so it can be
// passed straight back as source. Without a destination the result is not cut at the token's end;
// only next tells where it stops. A caller that goes on using next must not scan the destination
// string itself, since the assignment overwrites it.
const char *GetDelimitedToken(std::string *destination, const char *source,
                              const char *delimiters, const char **next)
{
    if (!source)
        return nullptr;
    const char *start = source + std::strspn(source, delimiters);
    if (*start == '\0')
        return nullptr;
    const size_t length = std::strcspn(start, delimiters);
    if (next)
        *next = start + length;
    if (destination) {
        destination->assign(start, length);
        return destination->c_str();
    }
    return start;
}

const char *IO_NextWord(std::string *destination, const char *source, const char **next)
{
    return GetDelimitedToken(destination, source, " \t\n\v\f\r", next);
}

// Null and empty text count as all digits, so a caller that needs a number has to test for
// emptiness itself.
bool IO_IsAllDigits(const char *text)
{
    if (!text)
        return true;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

// Returns the index of the first match, or -1. Only ASCII letters are folded, which keeps the
// result independent of the locale. An empty pattern matches at 0.
int IO_FindCaseInsensitive(const char *text, const char *pattern)
{
    if (!text || !pattern)
        return -1;
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(pattern);
    if (m > n)
        return -1;
    for (size_t i = 0; i + m <= n; ++i) {
        size_t k = 0;
        while (k < m) {
            unsigned char a = static_cast<unsigned char>(text[i + k]);
            unsigned char b = static_cast<unsigned char>(pattern[k]);
            if (a >= 'a' && a <= 'z')
                a = static_cast<unsigned char>(a - 32);
            if (b >= 'a' && b <= 'z')
                b = static_cast<unsigned char>(b - 32);
            if (a != b)
                break;
            ++k;
        }
        if (k == m)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

void reportWideRange(const std::string &part)
{
    QString text = QStringLiteral("Error: The range \"%1\" names more than %2 ids and is not expanded")
                       .arg(QString::fromLatin1(part.c_str()), QString::number(IO_MaxRangeIds));
    // The position is added only while a file is being read; otherwise the message stands alone.
    if (!ConfigLog::currentFile().isEmpty())
        text += QStringLiteral(" (file %1, line %2)")
                    .arg(ConfigLog::currentFile(), QString::number(ConfigLog::currentLine()));
    ConfigLog::error(text);
}

} // namespace

// Parts are split at braces, commas, tabs and line ends but not at blanks, so "3 thru 5" stays in
// one piece. "{1,3 thru 5}" appends "1 3 4 5 ", with a blank after the last item as well.
bool IO_ExpandNodeList(const char *text, std::string &out)
{
    if (!text)
        return true;
    bool complete = true;
    const char *cursor = text;
    std::string part;
    const char *next = nullptr;
    while (GetDelimitedToken(&part, cursor, "{,}\n\t", &next)) {
        cursor = next;
        // A part without a range is copied as it is, blanks included, so "1 2 3" passes through as
        // three items.
        if (part.find("thru") == std::string::npos) {
            out += part;
            out += ' ';
            continue;
        }
        std::string startWord, skipped, endWord;
        const char *p = part.c_str();
        const char *after = nullptr;
        if (!GetDelimitedToken(&startWord, p, "{,} \n\t", &after))
            continue;
        p = after;
        // The middle word is stepped over without looking at it; the test for "thru" was made on
        // the whole part.
        if (GetDelimitedToken(&skipped, p, "{,} \n\t", &after))
            p = after;
        if (!GetDelimitedToken(&endWord, p, "{,} \n\t", &after))
            endWord.clear();
        // For IPv6 only the last byte runs, from the start's to the end's; the other fifteen come
        // from the start address. That limits a range to 256 addresses, so no width check is
        // needed. The counter is an int because an unsigned char could not pass 255 to end the
        // loop.
        if (startWord.find(':') != std::string::npos && endWord.find(':') != std::string::npos) {
            unsigned char start[16];
            unsigned char end[16];
            IO_ParseIpv6AddressOnly(startWord.c_str(), start);
            IO_ParseIpv6AddressOnly(endWord.c_str(), end);
            for (int b = start[15]; b <= end[15]; ++b) {
                unsigned char address[16];
                std::memcpy(address, start, 16);
                address[15] = static_cast<unsigned char>(b);
                char buffer[64] = {};
                IO_ConvertIpv6AddressToString(address, buffer, false);
                out += buffer;
                out += ' ';
            }
            continue;
        }
        uint32_t first = 0;
        uint32_t last = 0;
        bool firstIsId = false;
        bool lastIsId = false;
        IO_ParseNodeIdOrHostAddress(startWord.c_str(), &first, &firstIsId);
        IO_ParseNodeIdOrHostAddress(endWord.c_str(), &last, &lastIsId);
        // A reversed range adds nothing and is not reported; the result stays true.
        if (last < first)
            continue;
        // Computed in 64 bits because the full 32-bit range has 2^32 members, which would wrap to
        // 0. 1 thru 100000 is just accepted, 1 thru 100001 is not.
        if (static_cast<int64_t>(last) - static_cast<int64_t>(first) + 1 > IO_MaxRangeIds) {
            reportWideRange(part);
            complete = false;
            continue;
        }
        // The 64-bit counter lets the loop end when last is the highest 32-bit value.
        for (uint64_t v = first; v <= last; ++v) {
            char buffer[32];
            // The end word decides how the whole range is written: as plain ids or as dotted
            // addresses.
            if (lastIsId) {
                std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<uint32_t>(v)));
            } else {
                std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", unsigned((v >> 24) & 0xFF),
                              unsigned((v >> 16) & 0xFF), unsigned((v >> 8) & 0xFF), unsigned(v & 0xFF));
            }
            out += buffer;
            out += ' ';
        }
    }
    return complete;
}

bool IO_NormalizeNodeList(QString &text)
{
    static const QRegularExpression whiteRun(QStringLiteral("\\s+"));
    static const QRegularExpression white(QStringLiteral("\\s"));
    QString work = text.trimmed();
    work.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = work.split(whiteRun, Qt::SkipEmptyParts);
    // With at most one word there is nothing to join, so the text is only trimmed.
    if (parts.size() <= 1) {
        text = text.trimmed();
        return true;
    }
    // Joining with commas gives "1,2,thru,5" first; the replacement below then turns the commas
    // around "thru" into blanks.
    QString joined = parts.join(QLatin1Char(','));
    joined.remove(white);
    joined.replace(QStringLiteral(",thru,"), QStringLiteral(" thru "));
    text = joined;
    return true;
}

NodeInputHolder::NodeInputHolder()
    : m_store(std::make_unique<NodeInput>())
{
    IO_ClearNodeInputCounts(m_store.get());
}

// Defined here because the header only declares NodeInput, and unique_ptr needs the complete type
// to delete it.
NodeInputHolder::~NodeInputHolder() = default;

// Created on first use and not deleted, so the pointer stays valid while other static objects are
// destroyed at exit.
NodeInputHolder *NodeInputHolder::instance()
{
    static NodeInputHolder *s_instance = new NodeInputHolder;
    return s_instance;
}

// Ids are gathered in a local list and appended only at the end, so a refused range leaves ids as
// it was. "{1,3 thru 5,9}" gives 1, 3, 4, 5, 9.
bool NodeInputHolder::parseNodeList(const QString &text, QList<uint32_t> &ids)
{
    const int brace = text.indexOf(QLatin1Char('{'));
    QString list = brace >= 0 ? text.mid(brace) : text;
    if (list.isEmpty()) {
        ConfigLog::error(QStringLiteral("Error in string: %1\t").arg(text));
        return false;
    }
    if (list.size() > 40000) {
        ConfigLog::error(QStringLiteral("Error: Node list too long (%1 characters); it is ignored")
                             .arg(list.size()));
        return false;
    }
    list.truncate(10000);
    // Text from the first closing brace on is ignored.
    const int close = list.indexOf(QLatin1Char('}'));
    if (close >= 0)
        list.truncate(close);
    const QByteArray bytes = list.toLatin1();
    const char *s = bytes.constData();

    QList<uint32_t> found;
    auto readUnsigned = [](const char *p) -> uint32_t {
        // Like the C library's unsigned conversion: leading blanks, digits.
        while (*p == ' ' || *p == '\t')
            ++p;
        // The 64-bit sum is tested after each digit, so it cannot overflow; larger numbers stick
        // at 0xFFFFFFFF.
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + uint64_t(*p - '0');
            if (v > 0xFFFFFFFFull)
                return 0xFFFFFFFFu;
            ++p;
        }
        return uint32_t(v);
    };
    // Steps over the opening brace. The test keeps the pointer on the terminator when the text is
    // empty.
    uint32_t last = readUnsigned(s + (*s ? 1 : 0));
    found.append(last);

    const char *cursor = s;
    std::string token;
    const char *next = nullptr;
    const char *const delimiters = "{,} \n\t";
    // The first id has already been taken, so this call only moves the cursor past it.
    if (!GetDelimitedToken(&token, cursor, delimiters, &next)) {
        ids += found;
        return true;
    }
    cursor = next;
    while (GetDelimitedToken(&token, cursor, delimiters, &next)) {
        cursor = next;
        if (token.rfind("thru", 0) == 0) {
            if (!GetDelimitedToken(&token, cursor, delimiters, &next))
                break;
            cursor = next;
            const uint32_t end = readUnsigned(token.c_str());
            // The start of the range is already in found, so the ids run from last + 1. An end at
            // or below the start adds nothing.
            if (end > last) {
                if (int64_t(end) - int64_t(last) > IO_MaxRangeIds) {
                    ConfigLog::error(QStringLiteral("Error: The range %1 thru %2 names more than %3 ids and is not expanded")
                                         .arg(QString::number(last), QString::number(end),
                                              QString::number(IO_MaxRangeIds)));
                    return false;
                }
                for (uint64_t v = uint64_t(last) + 1; v <= end; ++v)
                    found.append(uint32_t(v));
            }
            // The word after a range is the next start. When there is none, the list is finished.
            if (!GetDelimitedToken(&token, cursor, delimiters, &next))
                break;
            cursor = next;
            last = readUnsigned(token.c_str());
            found.append(last);
            continue;
        }
        last = readUnsigned(token.c_str());
        found.append(last);
    }
    ids += found;
    return true;
}
