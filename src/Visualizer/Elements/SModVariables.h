#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class SModVariableEntry;
class S3DVisualizerScenario;

// An element's parameters: an ordered list of keyword / array index / value
// entries, owned by the list. The first entry of a keyword and index wins a
// look-up; storing an existing pair overwrites in place, a new one appends.
class SModVariables : public QObject
{
    Q_OBJECT
public:
    SModVariables();
    // A deep copy without QObject parent.
    SModVariables(const SModVariables &other);
    SModVariables &operator=(const SModVariables &) = delete;
    ~SModVariables() override;

    const QList<SModVariableEntry *> &variables() const { return m_entries; }

    // Asked before a parameter change is applied; the base accepts all.
    virtual bool validateVariable(const QString &keyword, const QString &value, int index);
    // Stores the entry (ownership passes to the list); empty values are
    // dropped. Element classes override it to react to their keywords and
    // end by calling this base implementation.
    virtual void setVariable(SModVariableEntry *entry);

    void addVariable(const QString &keyword, const QString &value, int index = 0);
    // Exact keyword and index; the out argument is left alone when absent.
    bool getVariable(const QString &keyword, int index, QString &value) const;
    bool hasVariable(const QString &keyword, int index = 0) const;
    // Where the first entry of the pair is in variables(), or -1.
    qsizetype positionOf(const QString &keyword, int index) const;
    // Whether the pair is held with exactly this value; no copy of the
    // value is made, so a value sharing the text's data is not even read.
    bool holdsValue(const QString &keyword, int index, const QString &value) const;
    // Keyword compared without regard to case; never marks anything modified.
    void removeVariable(const QString &keyword, int index = 0);
    void removeArrayIndex(int index);
    void variablesWithKeyword(const QString &keyword, QList<SModVariableEntry *> &out) const;
    // Script condition tests: mode -1 any index, -2 all entries, else an index.
    bool hasVariableValue(const QString &keyword, const QString &value, int indexOrMode) const;
    bool hasMixedValues(const QString &keyword, const QString &defaultValue,
                        const QVector<int> &indices) const;
    // Moves one entry of this list to another array index in place.
    void setEntryIndex(SModVariableEntry *entry, int index);

protected:
    // The scenario a stored value marks modified; none for plain lists.
    virtual S3DVisualizerScenario *scenarioToMarkModified() const;
    // Stores without the reactions of an override.
    void storeVariable(SModVariableEntry *entry) { SModVariables::setVariable(entry); }
    // What storeVariable does with a fresh entry of these fields, without
    // making one when the pair is held already (its value is overwritten).
    void storeValue(const QString &keyword, const QString &value, int index = 0);
    // Room for that many entries, for lists whose length is known ahead.
    void reserveVariables(qsizetype count) { m_entries.reserve(count); }
    // Overwrites the value of a pair already held, in place and as given:
    // no reactions, nothing marked modified. False, with nothing done, when
    // the pair is absent or the value empty.
    bool overwriteValue(const QString &keyword, int index, const QString &value);

private:
    struct Key
    {
        QString keyword;
        int index;
        bool operator==(const Key &o) const { return index == o.index && keyword == o.keyword; }
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.keyword, key.index); }

    // Appends a pair not held yet, keeping the index in step.
    void appendEntry(SModVariableEntry *entry);
    void removeAt(qsizetype position);
    void rebuildIndex();
    // The first entry of the pair, or null.
    SModVariableEntry *find(const QString &keyword, int index) const;

    QList<SModVariableEntry *> m_entries;
    // Exact keyword and index -> the first entry of that pair. Most
    // elements hold a few dozen parameters, for which a scan is as quick
    // and a hash per element costs kilobytes; so the index is only built
    // once the list grows past kIndexFrom entries, and then kept.
    static constexpr qsizetype kIndexFrom = 32;
    QHash<Key, SModVariableEntry *> m_index;
};
