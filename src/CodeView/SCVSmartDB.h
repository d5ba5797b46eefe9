#pragma once

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextCharFormat>
#include <QVector>

class QDomNode;
class QStandardItem;
class QStandardItemModel;
class SVariable;

// One highlighting rule: what to find in a line and how to show it.
struct HighlightingRule
{
    QRegularExpression pattern;
    QTextCharFormat format;
};

// The code viewer's knowledge of the configuration keywords: a tree with one
// top-level item per keyword and the values it takes under it, built from
// the property dialogs that exist when it is made, and the highlighting
// rules drawn from the same keywords and values. It never changes after
// construction.
class SCVSmartDB : public QObject
{
    Q_OBJECT
public:
    // From the parameters of every property dialog built so far.
    explicit SCVSmartDB(QObject *parent = nullptr);
    // From the given parameters, in order.
    explicit SCVSmartDB(const QList<SVariable *> &variables, QObject *parent = nullptr);
    ~SCVSmartDB() override;

    QStandardItemModel *model() const { return m_model; }
    const QVector<HighlightingRule> &highlightingRules() const { return m_highlightingRules; }
    const QStringList &keywords() const { return m_keywords; }
    const QStringList &optionValues() const { return m_optionValues; }

    // "\b(k1|k2|...)\b" and "\s+(v1|v2|...)(?!\-)\s*$" over the entries as
    // literal text; empty entries are left out, and an empty list gives a
    // pattern that never matches.
    static QString keywordPattern(const QStringList &keywords);
    static QString optionValuePattern(const QStringList &optionValues);

private:
    // Per top-level item: its children's texts, exactly and folded, so no
    // look-up walks the model.
    struct KeywordEntry
    {
        QStandardItem *item = nullptr;
        QSet<QString> children;
        QSet<QString> foldedChildren;
    };

    void build(const QList<SVariable *> &variables);
    KeywordEntry &keywordEntry(const QString &keyword);
    void addChild(KeywordEntry &entry, const QString &text);
    void noteKeyword(const QString &keyword);
    void addCatalogueVariables(const QDomNode &first, QStandardItem *parent);
    void addCatalogueOptions(const QDomNode &first, QStandardItem *selection, QStandardItem *parent);
    void buildHighlightingRules();

    QStandardItemModel *m_model;
    QStringList m_keywords;
    QSet<QString> m_keywordSet;
    QStringList m_optionValues;
    QVector<HighlightingRule> m_highlightingRules;
    QHash<QString, KeywordEntry> m_topLevel;
};
