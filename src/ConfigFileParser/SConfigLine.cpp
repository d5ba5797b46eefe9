/*
 * Breaks one configuration line into qualifier ids, key, index and value. The constructor does all
 * the work: the text is cut into tokens, then each parse step reads on from where the previous one
 * left the shared cursor, so the order of the steps is the grammar itself. Ranges are expanded
 * last, from tokens already collected, and need no cursor.
 */
#include "ConfigFileParser/SConfigLine.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"

namespace {

QStringList tokenize(const QString &line)
{
    QStringList tokens;
    QString current;
    auto close = [&]() {
        if (!current.isEmpty()) {
            tokens.append(current);
            current.clear();
        }
    };
    for (const QChar c : line) {
        if (c == QLatin1Char('#'))
            break;
        // Brackets, braces and whitespace each become a token of their own. Keeping the whitespace
        // lets parseValue rebuild the value with its inner spacing, while nextToken and peekToken
        // skip it. "KEY[1] a b" gives KEY, [, 1, ], a space, a, a space, b.
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}')
            || c.isSpace()) {
            close();
            tokens.append(QString(c));
            continue;
        }
        current.append(c);
    }
    close();
    return tokens;
}

} // namespace

SConfigLine::SConfigLine(const QString &lineText, int lineId)
    : m_lineText(lineText.trimmed())
    , m_tokens(tokenize(lineText))
    , m_lineId(lineId)
{
    parseLine();
}

SConfigLine::~SConfigLine() = default;

bool SConfigLine::isValid() const
{
    return !m_key.isEmpty() && !m_value.isEmpty();
}

int SConfigLine::index() const
{
    // A missing index and one that is not a decimal int both read as 0; indexText() tells them
    // apart.
    bool ok = false;
    const int value = m_indexText.toInt(&ok, 10);
    return ok ? value : 0;
}

QString SConfigLine::nextToken()
{
    while (!atEnd()) {
        const QString &token = m_tokens.at(m_cursor++);
        if (!token.trimmed().isEmpty())
            return token;
    }
    return QString();
}

QString SConfigLine::peekToken() const
{
    for (int i = m_cursor; i < m_tokens.size(); ++i) {
        if (!m_tokens.at(i).trimmed().isEmpty())
            return m_tokens.at(i);
    }
    return QString();
}

void SConfigLine::parseLine()
{
    parse();
}

void SConfigLine::parse()
{
    parseQualifierList();
    parseKey();
    parseIndex();
    parseValue();
    expandQualifiers();
}

void SConfigLine::parseQualifierList()
{
    if (atEnd() || peekToken() != QLatin1String("["))
        return;
    nextToken();
    parseQualifiers();
}

void SConfigLine::parseQualifiers()
{
    while (true) {
        const bool wasAtEnd = atEnd();
        const QString token = nextToken();
        if (token == QLatin1String("]"))
            return;
        if (token.isEmpty()) {
            if (!wasAtEnd)
                m_qualifierTokens.append(token);
            return;
        }
        m_qualifierTokens.append(token);
    }
}

void SConfigLine::parseKey()
{
    if (atEnd())
        return;
    m_key = nextToken();
}

void SConfigLine::parseIndex()
{
    if (atEnd() || peekToken() != QLatin1String("["))
        return;
    nextToken();
    if (peekToken() == QLatin1String("]")) {
        nextToken();
        return;
    }
    m_indexText = nextToken();
    // Takes the closing bracket, so that the value starts after it.
    nextToken();
}

void SConfigLine::parseValue()
{
    if (atEnd())
        return;
    QString value;
    while (!atEnd())
        value += m_tokens.at(m_cursor++);
    m_value = value.trimmed();
}

void SConfigLine::expandQualifiers()
{
    qint64 last = -1;
    bool rangePending = false;
    for (const QString &token : std::as_const(m_qualifierTokens)) {
        bool ok = false;
        const qint64 number = token.toLongLong(&ok, 10);
        if (ok && number > 0 && number <= 0xFFFFFFFFLL) {
            if (rangePending && last > 0) {
                // Only the ids strictly between the ends are counted and inserted here: "2 thru 5"
                // adds 3 and 4, and each end goes in as an ordinary number. A range over the limit
                // therefore still keeps its two ends, and one that runs downwards adds nothing
                // between them.
                if (number - last - 1 > IO_MaxRangeIds) {
                    ConfigLog::error(QStringLiteral("Error: The range %1 thru %2 names more than %3 ids and is not expanded: %4")
                                         .arg(QString::number(last), token, QString::number(IO_MaxRangeIds), m_lineText));
                } else {
                    for (qint64 id = last + 1; id < number; ++id)
                        m_qualifierIds.insert(QString::number(id));
                }
                rangePending = false;
            }
            m_qualifierIds.insert(token);
            // The end of one range can start the next: "1 thru 3 thru 5" gives 1 to 5.
            last = number;
        } else if (token == QLatin1String("thru")) {
            rangePending = true;
        } else {
            m_qualifierIds.insert(token);
        }
    }
}
