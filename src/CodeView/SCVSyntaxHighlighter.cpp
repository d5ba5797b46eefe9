#include "CodeView/SCVSyntaxHighlighter.h"

#include "CodeView/SCodeViewApp.h"

SCVSyntaxHighlighter::SCVSyntaxHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void SCVSyntaxHighlighter::setRules(const QVector<HighlightingRule> &rules)
{
    m_rules = rules;
}

void SCVSyntaxHighlighter::highlightBlock(const QString &text)
{
    setCurrentBlockState(0);
    if (!SCodeViewApp::isSyntaxHighlightOn() || m_rules.isEmpty())
        return;
    for (qsizetype r = 0; r < m_rules.size(); ++r) {
        const HighlightingRule &rule = m_rules.at(r);
        qsizetype from = 0;
        while (from <= text.size()) {
            const QRegularExpressionMatch match = rule.pattern.match(text, from);
            if (!match.hasMatch())
                break;
            const qsizetype start = match.capturedStart();
            const qsizetype length = match.capturedLength();
            if (length > 0)
                setFormat(int(start), int(length), rule.format);
            // The first rule is the comment: once a line has one, nothing
            // else on it is coloured.
            if (r == 0)
                return;
            // A zero-length match would be found again at the same place.
            from = start + qMax<qsizetype>(length, 1);
        }
    }
}
