#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// One keyword line read the loader's way: qualifier tokens with "thru" ranges
// expanded to node ids, key, optional "[index]" and value. Complete after
// construction; keeps its own copies of every part.
class SConfigLine : public QObject
{
    Q_OBJECT
public:
    SConfigLine(const QString &lineText, int lineId);
    ~SConfigLine() override;

    bool isValid() const;
    int index() const;
    QSet<QString> qualifierIds() const { return m_qualifierIds; }
    QString key() const { return m_key; }
    QString value() const { return m_value; }
    QString indexText() const { return m_indexText; }
    int lineId() const { return m_lineId; }

private:
    QString nextToken();
    QString peekToken() const;
    void parseLine();
    void parse();
    void parseQualifierList();
    void parseQualifiers();
    void parseKey();
    void parseIndex();
    void parseValue();
    void expandQualifiers();
    bool atEnd() const { return m_cursor >= m_tokens.size(); }

    QString m_lineText;
    QStringList m_tokens;
    int m_lineId;
    int m_cursor = 0;
    QStringList m_qualifierTokens;
    QSet<QString> m_qualifierIds;
    QString m_key;
    QString m_value;
    QString m_indexText;
};
