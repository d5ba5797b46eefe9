#pragma once

#include "CodeView/SCVSmartDB.h"

#include <QSyntaxHighlighter>

// Colours each line of a code viewer document by the keyword model's rules,
// while the code viewer's highlighting switch is on.
class SCVSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SCVSyntaxHighlighter(QTextDocument *document);

    void setRules(const QVector<HighlightingRule> &rules);
    const QVector<HighlightingRule> &rules() const { return m_rules; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> m_rules;
};
