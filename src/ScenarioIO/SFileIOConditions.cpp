/*
 * Checks the words of a CONDITIONS expression in one pass from left to right, without building a
 * tree. Two pairs of facts are tracked: open against closed braces, and the clauses still owed
 * against those found. The result goes out through the caller's error, message and word count,
 * which are never reset here, so the caller must initialise them.
 */
#include "ScenarioIO/SFileIOHandler.h"

#include <QRegularExpression>

#include <array>

// The CONDITIONS expression of a SUPER-APPLICATION line, shared by the loader
// of application lines and the property dialog's rule for applications.

namespace {

bool sfileConditionsWordIs(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool sfileConditionsIsComparison(const QString &word)
{
    // Whole words are compared, so ">=" must arrive as one word; ">" followed by "=" is not
    // joined.
    static const std::array<const char *, 5> comparisons = {">", ">=", "<", "<=", "="};
    for (const char *c : comparisons) {
        if (word == QLatin1String(c))
            return true;
    }
    return false;
}

bool sfileConditionsIsPacketCount(const QString &word)
{
    // The "+" is what refuses an empty word, which the loop below would let through.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // \d would also take other scripts' digits; the count is read as ASCII.
    if (!digits.match(word).hasMatch())
        return false;
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool SFileIOHandler::isSuperApplicationKeyword(const QString &word)
{
    static const std::array<const char *, 27> keywords = {
        "DELIVERY-TYPE", "UNRELIABLE", "RELIBALE", "START-TIME",
        "DET", "EXP", "UNI", "DURATION",
        "REQUEST-NUM", "REQUEST-SIZE", "REQUEST-INTERVAL", "REQUEST-TOS",
        "PRECEDENCE", "REPLY-PROCESS", "NO", "REPLY-PROCESS-DELAY",
        "REPLY-INTERDEPARTURE-DELAY", "FRAGMENT-SIZE", "SOURCE-PORT", "DESTINATION-PORT",
        "CONDITIONS", "TIME-TYPE", "SOURCE", "REPEAT",
        "CHAIN-ID", "SOURCES", "DESTINATIONS"};
    for (const char *keyword : keywords) {
        if (sfileConditionsWordIs(word, keyword))
            return true;
    }
    return false;
}

void SFileIOHandler::checkConditionsExpression(QStringList &words, int first, int last, int &usedWords,
                                               bool &error, QString &message)
{
    const QString incomplete = QStringLiteral("Conditon is incomplete.");
    const QString unbalanced = QStringLiteral("Number of open and close braces don't match");
    auto fail = [&error, &message](const QString &text) {
        error = true;
        message = text;
    };

    // An empty range is an error, since at least one clause is owed.
    if (last < first) {
        fail(incomplete);
        return;
    }
    // Positions outside the list end the walk as an incomplete expression
    // rather than reading past it.
    if (first < 0 || first >= words.size()) {
        fail(incomplete);
        return;
    }

    int open = 0;
    int close = 0;
    // Clauses still owed: one at the start, one more for each AND, OR or XOR, one fewer for each
    // CHAIN-ID clause. Two clauses joined by OR run 1, 0, 1, 0.
    int pending = 1;
    int p = first;
    for (;;) {
        if (p < 0 || p >= words.size()) {
            fail(incomplete);
            return;
        }
        const QString &word = words.at(p);
        int step = 1;
        if (word == QLatin1String("(")) {
            ++open;
        } else if (word == QLatin1String(")")) {
            ++close;
            // Tested at each closing brace, because ") (" has equal totals at the end and would
            // otherwise pass.
            if (open < close) {
                fail(unbalanced);
                return;
            }
        } else if (sfileConditionsWordIs(word, "NOT")) {
            // a prefix operator changes no count
        } else if (sfileConditionsWordIs(word, "AND") || sfileConditionsWordIs(word, "OR")
                   || sfileConditionsWordIs(word, "XOR")) {
            ++pending;
        } else if (sfileConditionsWordIs(word, "CHAIN-ID")) {
            // A clause is seven words, as in "CHAIN-ID = a AND PACKET >= 5". The size test comes
            // first so that the reads up to p + 6 stay inside the list. The AND inside the clause
            // is consumed here and so never raises pending.
            if (words.size() - p < 7 || words.at(p + 1) != QLatin1String("=")
                || !sfileConditionsWordIs(words.at(p + 3), "AND")
                || !sfileConditionsWordIs(words.at(p + 4), "PACKET")
                || !sfileConditionsIsComparison(words.at(p + 5))
                || !sfileConditionsIsPacketCount(words.at(p + 6))) {
                // Only the flag is set here; message keeps what the caller passed in.
                error = true;
                return;
            }
            --pending;
            step = 7;
        } else if (isSuperApplicationKeyword(word)) {
            return;
        } else {
            fail(QStringLiteral("Unknown format of CONDITIONS, Please check user guide for details"));
            return;
        }

        usedWords += step;
        p += step;
        // A clause may carry p past last by several words, hence the comparison with ">" rather
        // than a test for equality. A missing clause is reported ahead of unequal braces when both
        // apply.
        if (p > last) {
            if (pending != 0)
                fail(incomplete);
            else if (open != close)
                fail(unbalanced);
            return;
        }
    }
}
