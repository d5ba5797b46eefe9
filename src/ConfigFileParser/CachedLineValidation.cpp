/*
 * Judges one configuration line by its text and logs a warning for what it finds wrong. A quick
 * pass over the raw characters accepts a line of several words unless it starts with a subnet or
 * link keyword or mentions "IP-" or "IPV6-". The remaining lines become Qt strings and go to a
 * checker chosen by the first word or by a keyword inside the line. Subnet and link checks end at
 * their first finding, while the address and mask check goes on and may log several. Between calls
 * nothing but the compiled patterns is kept.
 */
#include "ConfigFileParser/CachedLineValidation.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstring>

namespace {

// The context name is part of the key Qt looks translations up by, so changing it detaches the
// existing ones.
QString tr(const char *text)
{
    return QCoreApplication::translate("IO_ValidateCachedLines", text);
}

// a fills %1 and b fills %2. The brace and member messages want the line number first, the head
// and address messages the text first, so a new call has to match the order in its message.
void report(const char *text, const QString &a, const QString &b)
{
    // One pass: a "%2" inside the first argument stays as it is.
    ConfigLog::warning(tr(text).arg(a, b));
}

// The key is the address of the pattern, not its characters, so pass string literals, which live
// for the whole run. Use the reference before calling again, since an insertion may move the
// entries.
const QRegularExpression &re(const char *pattern)
{
    // The handful of patterns, compiled once.
    static QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(QString::fromLatin1(pattern)));
    return *it;
}

bool has(const QString &text, const char *pattern)
{
    return text.contains(re(pattern));
}

// ASCII digits only, at most 99999999; 0 passes, and so does the empty text
// (the validator's "intermediate").
bool idTest(const QString &text)
{
    // The limit is tested at every digit, so a long text fails early instead of overflowing:
    // 100000000 fails at its ninth digit. Leading zeros do no harm.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > 99999999)
            return false;
    }
    return true;
}

// Differs from idTest: a sign is accepted, so "-5" passes, the limit is the range of int, and the
// empty text fails.
bool isToInt(const QString &text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

// Steps 4 and 5 of the SUBNET case, shared with LINK lines.
bool checkHead(const QString &head, const QString &lineNumber)
{
    // head is the part before '{', normally with its keyword taken out. When nothing else stood
    // there, as in "SUBNET { 1 }", there is no '-' and the line is refused here.
    const QString trimmed = head.trimmed();
    if (!has(trimmed, "\\-")) {
        report("Invalid IPv4 address string format, '-' is missing between host bits and IPv4 address:%1 at line %2. "
               "Ignoring current SUBNET configuration. The scenario may not show some nodes or links on the canvas.",
               head, lineNumber);
        return false;
    }
    // Splits at single white-space characters, so a run of blanks yields empty parts, which the
    // loop skips.
    const QStringList parts = trimmed.split(re("\\s"), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        const QString word = part.trimmed();
        if (word.isEmpty())
            continue;
        // A colon outranks a dot, so a word with both is judged as IPv6. A word with neither is
        // passed over: the loop checks addresses, not other words.
        const bool ipv6 = has(word, "\\:");
        const bool ipv4 = !ipv6 && has(word, "\\.");
        if (ipv4 && !word.startsWith(QLatin1Char('N'))) {
            report("Incorrect Host bit format, missing 'N' prefix: %1 at line %2. Expected format: "
                   "N<Host Bit Number>-<IPv4 Address>. The scenario may not load correctly.",
                   word, lineNumber);
            return false;
        }
        if (ipv6 && !word.startsWith(QLatin1Char('N'))) {
            report("Incorrect Host bit formatm missing 'N' prefix: %1 at line %2. Expected format: "
                   "N<Host Bit Number>-<IPv4 Address>. The scenario may not load correctly.",
                   word, lineNumber);
            return false;
        }
    }
    return true;
}

bool checkSubnet(const QString &v, const QString &raw, const QString &lineNumber)
{
    // Tests that both braces are present, not that they stand in the right order.
    const bool open = has(v, "\\{");
    const bool close = has(v, "\\}");
    if (!open || !close) {
        const char *text =
            !open && !close
                ? "Error: Expected '{' and '}' in SUBNET string, Line %1: %2. Ignoring current SUBNET configuration. "
                  "The scenario may not show some nodes or links on the canvas. The scenario may not load properly."
            : !open ? "Error: Expected '{' brace in SUBNET string, Line %1: %2. Ignoring current SUBNET configuration. "
                      "The scenario may not show some nodes or links on the canvas. The scenario may not load properly."
                    : "Error: Expected '}' brace in SUBNET string, Line %1: %2. Ignoring current SUBNET configuration. "
                      "The scenario may not show some nodes or links on the canvas. The scenario may not load properly.";
        report(text, lineNumber, raw);
        return false;
    }
    // A list without "thru" skips this block, so its members are not looked at here.
    if (v.contains(QLatin1String("thru"))) {
        // Members run from the first '{' to the last '}': "{ 1 thru 5, 8 }" gives " 1 thru 5, 8 ".
        const int first = v.indexOf(re("\\{"));
        QString members = v.mid(first + 1);
        const int last = members.lastIndexOf(re("\\}"));
        if (last >= 0)
            members.truncate(last);
        IO_NormalizeNodeList(members);
        const QStringList parts = members.trimmed().split(re("\\,"), Qt::KeepEmptyParts);
        for (const QString &part : parts) {
            // Single ids between the ranges are passed over; a part with "thru" must come to
            // exactly three words, as in "1 thru 5".
            if (!part.contains(QLatin1String("thru")))
                continue;
            const QStringList words = part.trimmed().split(re("\\s+"), Qt::KeepEmptyParts);
            if (words.size() != 3) {
                report("Invalid SUBNET string, Line %1: %2. Ignoring current SUBNET configuration. The scenario may "
                       "not show some nodes or links on the canvas. The scenario may not load properly.",
                       lineNumber, raw);
                return false;
            }
            if (!isToInt(words[0])) {
                report("Start Node Id should be an interger value Or Start node Id expected before 'thru' in SUBNET "
                       "string, Line %1: %2. Ignoring current SUBNET. The scenario configuration may not show some "
                       "nodes or links on the canvas. The scenario may not load properly.",
                       lineNumber, raw);
                return false;
            }
            // The contains test above also finds "thru" inside a longer word, so the middle word
            // is compared whole.
            if (words[1] != QLatin1String("thru")) {
                report("Invalid 'thru' key word specified in SUBNET string, Line %1: %2. Ignoring current SUBNET "
                       "configuration. The scenario may not show some nodes or links on the canvas. The scenario may "
                       "not load properly.",
                       lineNumber, raw);
                return false;
            }
            // The two ends are not compared with each other, so "5 thru 1" passes.
            if (!isToInt(words[2])) {
                report("End Node Id should be an integer in SUBNET string, Line %1: %2. Ignoring current SUBNET "
                       "configuration. The scenario may not show some nodes or links on the canvas. The scenario may "
                       "not load properly.",
                       lineNumber, raw);
                return false;
            }
        }
    }
    QString head = v.left(v.indexOf(re("\\{"))).trimmed();
    // The longer keyword must be tested first. Taking "SUBNET" out of "DUMMY-SUBNET" would leave
    // "DUMMY-", whose '-' would satisfy checkHead even without an address.
    if (head.contains(QLatin1String("DUMMY-SUBNET"))) {
        head.remove(QStringLiteral("DUMMY-SUBNET"));
    } else if (head.contains(QLatin1String("SUBNET"))) {
        head.remove(QStringLiteral("SUBNET"));
    } else if (has(head.trimmed(), "\\.") && has(head, "\\:")) {
        // Reached when the head holds no capital keyword: contains minds case, while the caller
        // matched the first word without regard to it. A lower-case "subnet" therefore stays in
        // the head, and checkHead passes over it because it has no dot or colon.
        report("IPv4 and IPv6 address embedded in same addres string:%1 at line %2. This type of address format is "
               "not supported. Ignoring current SUBNET configuration. The scenario may not show some nodes or links "
               "on the canvas.",
               head, lineNumber);
        return false;
    }
    return checkHead(head, lineNumber);
}

// The braces must hold exactly two node ids. For ATM-LINK, where isLink is false, the check ends
// there; for LINK the head before the brace is checked like that of a subnet.
bool checkLink(const QString &v, const QString &raw, const QString &lineNumber, bool isLink)
{
    const bool open = has(v, "\\{");
    const bool close = has(v, "\\}");
    bool good = false;
    if (open && close) {
        QString compact = v;
        compact.remove(re("\\s+"));
        const int brace = compact.indexOf(QLatin1Char('{'));
        QString ends = compact.mid(brace + 1);
        // Searched behind the '{', so a line whose only '}' comes earlier gives -1 and good stays
        // false.
        const int closing = ends.indexOf(QLatin1Char('}'));
        if (closing >= 0) {
            ends.truncate(closing);
            const QStringList ids = ends.split(QLatin1Char(','), Qt::KeepEmptyParts);
            // Emptiness is tested apart because idTest passes the empty text: "{1,}" splits into
            // two parts, the second of them empty.
            good = ids.size() == 2 && !ids[0].isEmpty() && !ids[1].isEmpty() && idTest(ids[0]) && idTest(ids[1]);
        }
    }
    if (!good) {
        // With both braces present, the last message serves every other cause: a wrong number of
        // ids, an empty or non-numeric id, or braces in the wrong order.
        const char *text =
            !open && !close
                ? "Error: Expected '{' and '}' in LINK string, Line %1: %2. Ignoring current LINK configuration. The "
                  "scenario may not show some nodes or this link on the canvas. The scenario may not load properly."
            : !open ? "Error: Expected '{' brace in LINK string, Line %1: %2. Ignoring current LINK configuration. The "
                      "scenario may not show some nodes or this link on the canvas. The scenario may not load properly."
            : !close ? "Error: Expected '}' brace in LINK string, Line %1: %2. Ignoring current LINK configuration. The "
                       "scenario may not show some nodes or this link on the canvas. The scenario may not load properly."
                     : "Error: Number nodes should be equal to two in LINK statment, Line %1: %2. Ignoring current LINK "
                       "configuration. The scenario may not show some nodes or this link on the canvas. The scenario "
                       "may not load properly.";
        report(text, lineNumber, raw);
        return false;
    }
    if (!isLink)
        return true;
    QString head = v.left(v.indexOf(re("\\{"))).trimmed();
    head.remove(QStringLiteral("LINK"));
    return checkHead(head, lineNumber);
}

// One set of messages per keyword, so that a single function can check the three kinds of line. In
// these messages %1 is the line and %2 its number. The tables below are filled by position, so a
// new field needs its string at the same place in each.
struct AddressTexts
{
    // Taken out of the second word of the line; anything left over is an error.
    const char *keyword;
    const char *format;
    const char *nodeId;
    const char *keywordWord;
    const char *interfaceIndex;
    const char *embedded;
    const char *wrongKind; // null: no test of the other family
};

const AddressTexts ipv4Texts = {
    "IP-ADDRESS",
    "Incorrect IP-ADDRESS format: %1. Expected format: <NodeID> IP-ADDRESS[<Interface Index>] <IPv4 Address>. For "
    "Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line %2. The scenario may not load correctly.",
    "Expected unsigned interger value for Node ID in IP-ADDRESS string: %1. Expected format: <NodeID> "
    "IP-ADDRESS[<Interface Index>] <IPv4 Address>. For Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line "
    "%2. The scenario may not load correctly.",
    "Incorrect IP-ADDRESS string: %1. Expected format: <NodeID> IP-ADDRESS[<Interface Index>] <IPv4 Address>. For "
    "Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line %2. The scenario may not load correctly.",
    "Expected unsigned interger value for Interface Index in IP-ADDRESS string: %1. Expected format: <NodeID> "
    "IP-ADDRESS[<Interface Index>] <IPv4 Address>. For Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line "
    "%2. The scenario may not load correctly.",
    "Ipv4 and Ipv6 embedded address is not supported. Incorrect string: %1. Expected format: <NodeID> "
    "IP-ADDRESS[<Interface Index>] <IPv4 Address>. For Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line "
    "%2. The scenario may not load correctly.",
    "Ipv4 address expected for IP-ADDRESS string. Incorrect inteface address in: %1. Expected format: <NodeID> "
    "IP-ADDRESS[<Interface Index>] <IPv4 Address>. For Example: [2] IP-ADDRESS[0] 190.0.1.2, ignoring current line "
    "%2. The scenario may not load correctly."};

// Borrows two messages from ipv4Texts, which must stay above it: objects in one source file are
// initialised in the order of their definition.
const AddressTexts ipv6Texts = {
    "IPV6-ADDRESS",
    "Incorrect IPV6-ADDRESS format: %1. Expected format: <NodeID> IPV6-ADDRESS[<Interface Index>] <IPv6 Address>. "
    "For Example: [4] IPV6-ADDRESS[0] 2000::2:0:0:0:2, ignoring current line %2. The scenario may not load correctly.",
    ipv4Texts.nodeId,
    "Incorrect IPV6-ADDRESS string: %1. Expected format: <NodeID> IPV6-ADDRESS[<Interface Index>] <IPv6 Address>. "
    "For Example: [4] IPV6-ADDRESS[0] 2000::2:0:0:0:2, ignoring current line %2. The scenario may not load correctly.",
    ipv4Texts.interfaceIndex,
    "Ipv4 and Ipv6 embedded address is not supported. Incorrect string: %1. Expected format: <NodeID> "
    "IPV6-ADDRESS[<Interface Index>] <IPv6 Address>. For Example: [4] IPV6-ADDRESS[0] 2000::2:0:0:0:2, ignoring "
    "current line %2. The scenario may not load correctly.",
    "Ipv6 address expected for IPV6-ADDRESS string. Incorrect inteface address in: %1. Expected format: <NodeID> "
    "IPV6-ADDRESS[<Interface Index>] <IPv6 Address>. For Example: [4] IPV6-ADDRESS[0] 2000::2:0:0:0:2, ignoring "
    "current line %2. The scenario may not load correctly."};

// Used with ipv6 false, so a mask written with a colon gets the wrongKind message.
const AddressTexts maskTexts = {
    "IP-SUBNET-MASK",
    "Incorrect IP-SUBNET-MASK format: %1. Expected format: <NodeID> IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 "
    "Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, ignoring current line %2. The scenario may not load "
    "correctly.",
    "Expected unsigned interger value for Node ID in IP-SUBNET-MASK string: %1. Expected format: <NodeID> "
    "IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, "
    "ignoring current line %2. The scenario may not load correctly.",
    "Incorrect IP-SUBNET-MASK string: %1. Expected format: <NodeID> IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 "
    "Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, ignoring current line %2. The scenario may not load "
    "correctly.",
    "Expected unsigned interger value for Interface Index in IP-SUBNET-MASK string: %1. Expected format: <NodeID> "
    "IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, "
    "ignoring current line %2. The scenario may not load correctly.",
    "Ipv4 and Ipv6 embedded address is not supported. Incorrect string: %1. Expected format: <NodeID> "
    "IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, "
    "ignoring current line %2. The scenario may not load correctly.",
    "Ipv4 address expected for IP-SUBNET-MASK string. Incorrect inteface address in: %1. Expected format: <NodeID> "
    "IP-SUBNET-MASK[<Interface Index>] <Mask IPv4 Address>. For Example: [2] IP-SUBNET-MASK[0] 255.255.255.0, "
    "ignoring current line %2. The scenario may not load correctly."};

// Expects four words: node id, keyword, interface index and address. A finding clears good but
// does not end the check, so one line can log several warnings. exemptOthers lets lines with a
// longer keyword through unchecked.
bool checkAddressLine(const QString &v, const QString &lineNumber, const AddressTexts &texts, bool ipv6,
                      bool exemptOthers)
{
    QString copy = v;
    copy.replace(QLatin1Char('['), QLatin1Char(' '));
    copy.replace(QLatin1Char(']'), QLatin1Char(' '));
    const QStringList words = copy.trimmed().split(re("\\s+"), Qt::KeepEmptyParts);
    if (exemptOthers) {
        for (const QString &word : words) {
            // A word that merely contains the keyword, such as "MY-IP-ADDRESS", is another setting
            // with its own form, so the whole line is accepted.
            if ((word.contains(QLatin1String("IP-ADDRESS")) && word != QLatin1String("IP-ADDRESS"))
                || (word.contains(QLatin1String("IPV6-ADDRESS")) && word != QLatin1String("IPV6-ADDRESS")))
                return true;
        }
    }
    bool good = true;
    if (words.size() != 4) {
        report(texts.format, v, lineNumber);
        good = false;
    }
    if (words.size() >= 1 && !idTest(words[0])) {
        report(texts.nodeId, v, lineNumber);
        good = false;
    }
    // The size tests from here on keep the indexes in range on a line that is too short.
    if (words.size() >= 2) {
        QString rest = words[1];
        rest.remove(QLatin1String(texts.keyword));
        if (!rest.isEmpty()) {
            report(texts.keywordWord, v, lineNumber);
            good = false;
        }
    }
    if (words.size() >= 3 && !idTest(words[2])) {
        report(texts.interfaceIndex, v, lineNumber);
        good = false;
    }
    if (words.size() >= 4) {
        // The family is told by its marks alone and the numbers are not read, so "999.1" passes as
        // IPv4. An address with both marks gets the embedded message and not the wrongKind one as
        // well.
        const QString &address = words[3];
        const bool dot = has(address, "\\.");
        const bool colon = has(address, "\\:");
        if (dot && colon) {
            report(texts.embedded, v, lineNumber);
            good = false;
        } else if (!ipv6 && colon) {
            report(texts.wrongKind, v, lineNumber);
            good = false;
        } else if (ipv6 && dot) {
            report(texts.wrongKind, v, lineNumber);
            good = false;
        }
    }
    return good;
}

// Tab, line feed, vertical tab, form feed and carriage return are neighbours in ASCII, so one
// range covers them without asking the locale.
bool cachedLineValidationIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// b must be given in upper case, since only the characters of a are raised. a is a slice of a
// longer line and need not end after n characters, so the lengths are compared first.
bool equalsIgnoringCase(const char *a, size_t n, const char *b)
{
    if (std::strlen(b) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (x != b[i])
            return false;
    }
    return true;
}

} // namespace

// False means a null line or one with at least one logged warning; true lets the line stand.
// lineNumber serves the messages alone.
bool IO_ValidateCachedLines(const char *lineText, int lineNumber)
{
    if (!lineText)
        return false;
    // Most lines are none of the checked kinds: answer them without building
    // Qt texts. The checks below decide exactly as the full tests would.
    const char *p = lineText;
    while (cachedLineValidationIsSpace(*p))
        ++p;
    const char *firstEnd = p;
    while (*firstEnd && !cachedLineValidationIsSpace(*firstEnd))
        ++firstEnd;
    const char *q = firstEnd;
    while (cachedLineValidationIsSpace(*q))
        ++q;
    // q has skipped the blanks behind the first word. An empty or blank line ends at its closing
    // zero too, so it counts as one word and is reported below.
    const bool oneWord = *q == '\0';
    const size_t firstLength = size_t(firstEnd - p);
    // These keywords must match the comparisons of the first word further down; one missing here
    // would let its lines through unchecked.
    const bool shapeLine = equalsIgnoringCase(p, firstLength, "SUBNET")
                           || equalsIgnoringCase(p, firstLength, "DUMMY-SUBNET")
                           || equalsIgnoringCase(p, firstLength, "LINK")
                           || equalsIgnoringCase(p, firstLength, "ATM-LINK");
    // Every checked keyword holds "IP-" or "IPV6-".
    bool mentionsAddress = false;
    // The search goes on past an "IP" that fits neither form: in "SHIPPING IP-ADDRESS" the first
    // hit is followed by 'P'. ip[2] is at worst the closing zero of the text.
    for (const char *ip = std::strstr(lineText, "IP"); ip && !mentionsAddress; ip = std::strstr(ip + 1, "IP"))
        mentionsAddress = ip[2] == '-' || std::strncmp(ip + 2, "V6-", 3) == 0;
    if (!oneWord && !shapeLine && !mentionsAddress)
        return true;

    // raw keeps the line as given for the messages. v is trimmed, so the split below has no empty
    // word at either end.
    const QString raw = QString::fromLatin1(lineText);
    const QString v = raw.trimmed();
    const QString number = QString::number(lineNumber);
    const QStringList words = v.split(re("\\s+"), Qt::KeepEmptyParts);

    // A blank line lands here as well, since splitting an empty text gives one empty word.
    if (words.size() == 1) {
        report("Warning: Unexpected string format, Line %1: %2\n", number, raw);
        return false;
    }
    const QString first = words[0];
    // The first word decides before the keyword searches, so a subnet or link line that also
    // mentions an address keyword is still checked by its shape.
    if (first.compare(QLatin1String("SUBNET"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("DUMMY-SUBNET"), Qt::CaseInsensitive) == 0)
        return checkSubnet(v, raw, number);
    if (first.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("ATM-LINK"), Qt::CaseInsensitive) == 0)
        return checkLink(v, raw, number, first.compare(QLatin1String("LINK"), Qt::CaseInsensitive) == 0);
    // Must come before the IP-ADDRESS test, because this keyword contains that one; there the line
    // would be exempted without its words being counted. The address itself is not examined.
    if (v.contains(QLatin1String("DIS-IP-ADDRESS"))) {
        if (words.size() != 2) {
            report("Incorrect DIS-IP-ADDRESS format: %1. Expected format: DIS-IP-ADDRESS <Broadcast Address> or "
                   "DIS-IP-ADDRESS <Multicast Address>. For example: DIS-IP-ADDRESS 239.1.2.3, ignoring current line "
                   "%2. The scenario may not load correctly.",
                   v, number);
            return false;
        }
        return true;
    }
    if (v.contains(QLatin1String("IP-ADDRESS")) || v.contains(QLatin1String("IPV6-ADDRESS"))) {
        // "IPV6-ADDRESS" does not contain "IP-ADDRESS", so the two searches do not overlap. A line
        // that holds both is checked as IPv6.
        const bool ipv6 = v.contains(QLatin1String("IPV6-ADDRESS"));
        return checkAddressLine(v, number, ipv6 ? ipv6Texts : ipv4Texts, ipv6, true);
    }
    // No exemption for longer keywords here: "MY-IP-SUBNET-MASK" leaves "MY-" in the second word
    // and is reported.
    if (v.contains(QLatin1String("IP-SUBNET-MASK")))
        return checkAddressLine(v, number, maskTexts, false, false);
    // Reached by lines that passed the quick test for "IP-" but hold none of the checked keywords,
    // such as "IP-FORWARDING YES".
    return true;
}
