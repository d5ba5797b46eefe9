#pragma once

#include <QString>
#include <QStringList>

class SDataField;
class SDataType;

// Data a rule queue's owner attaches to one rule.
class SSearchSpecUserData
{
public:
    virtual ~SSearchSpecUserData();
};

// The filter's strategy of one rule: true SHOW, false HIDE.
class SFilterUserData : public SSearchSpecUserData
{
public:
    explicit SFilterUserData(bool show = true)
        : m_show(show)
    {
    }
    bool show() const { return m_show; }
    void setShow(bool show) { m_show = show; }

private:
    bool m_show;
};

// How a rule compares a record's value text with the rule's value.
class SSearchCondition
{
public:
    explicit SSearchCondition(int code = 0)
        : operatorCode(code)
    {
    }
    virtual ~SSearchCondition();
    virtual QString className() const { return QStringLiteral("SSearchCondition"); }
    virtual QString text() const { return QString(); }
    virtual bool evaluateList(const QString &recordValue, const QStringList &values, const SDataType *type) const = 0;
    virtual bool evaluate(const QString &recordValue, const QString &value, const SDataType *type) const = 0;
    virtual SSearchCondition *clone() const = 0;

    int operatorCode;
    bool caseSensitive = true;
};

class SNumericalSearchCondition : public SSearchCondition
{
public:
    enum Code { EqualTo, GreaterThan, LessThan, GreaterOrEqual, LessOrEqual, NotEqualTo, Range, SelectionList };

    explicit SNumericalSearchCondition(int code = EqualTo)
        : SSearchCondition(code)
    {
    }
    QString className() const override { return QStringLiteral("SNumericalSearchCondition"); }
    QString text() const override;
    bool evaluateList(const QString &recordValue, const QStringList &values, const SDataType *type) const override;
    bool evaluate(const QString &recordValue, const QString &value, const SDataType *type) const override;
    SSearchCondition *clone() const override;
};

class SStringSearchCondition : public SSearchCondition
{
public:
    enum Code { EqualTo, Contains, BeginsWith, EndsWith, NotEqualTo };

    explicit SStringSearchCondition(int code = EqualTo, bool sensitive = false)
        : SSearchCondition(code)
    {
        caseSensitive = sensitive;
    }
    QString className() const override { return QStringLiteral("SStringSearchCondition"); }
    QString text() const override;
    bool evaluateList(const QString &, const QStringList &, const SDataType *) const override { return false; }
    bool evaluate(const QString &recordValue, const QString &value, const SDataType *type) const override;
    SSearchCondition *clone() const override;
};

// One search rule. A plain value: copying it copies the condition and user
// data pointers; the queue that holds the rule owns both.
struct SSearchSpec
{
    QString key;
    SSearchCondition *condition = nullptr;
    QString value;
    QStringList valueList;
    bool isValueList = false;
    SDataType *fieldType = nullptr;
    QStringList elementPath;
    bool isGroupField = false;
    SSearchSpecUserData *userData = nullptr;
};

// Resolves a key such as "{Header}{Originating Node}" against the trace
// definitions into the element path that leads to the field in a record's
// text. None when it does not resolve; the path then holds what was found.
SDataType *resolveSearchKey(const QString &key, QStringList &elementPath, bool &isGroupField,
                            SDataField **field = nullptr);

// The condition preset for a field of the type (owned by the caller), or none.
SSearchCondition *createDefaultCondition(const SDataType *type);

// Counts an inner group element with its content as the one word "group".
void collapseNestedGroups(QString &text);

// The test of one rule against one record text (line feeds removed).
enum class SRuleResult { False, True, Reject };
SRuleResult testSearchRule(const SSearchSpec &rule, QStringView recordText);

// The value text a rule reads: the n-th word of the enclosing element, or a
// null string when the element is missing (found false) or unclosed (closed
// false). Also what the record table sorts by.
QString searchRuleValue(const QStringList &elementPath, QStringView recordText, bool *found, bool *closed);

// The three lines of a rule's text form.
QStringList describeSearchRule(const SSearchSpec &rule);
