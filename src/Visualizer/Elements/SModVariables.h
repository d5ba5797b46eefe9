#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

class SModVariableEntry;
class S3DVisualizerScenario;
class SModVariables;

// Where one parameter of a list was last seen, for walks that store the same
// parameter in thousands of lists (a network widening its mask): the slot
// is read when it still holds the pair at index 0, so the list's search
// tables stay out of the walk, and a walk can ask ahead for exactly the
// entry it will write. Only a hint: whatever it names is checked first.
struct SParameterSlot
{
    qsizetype position = -1;
    // The entry at the slot when it holds the pair, else null.
    SModVariableEntry *at(const SModVariables &list, QLatin1StringView keyword) const;
    // The pair's entry, looked up as any reader of the list would and its
    // slot noted when the slot no longer holds it; null when the list has
    // no such pair.
    SModVariableEntry *find(const SModVariables &list, QLatin1StringView keyword);
    // Notes the slot of a pair just stored, which is at the back when it was
    // new: only the last few entries, still in the cache, are looked at.
    void noteStored(const SModVariables &list, QLatin1StringView keyword);
    // Cache hints for the slot of the list's entries and for the entry in
    // it; neither reads past the list's end.
    void prefetchSlot(const SModVariables &list) const;
    void prefetchEntry(const SModVariables &list) const;
};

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

    // Appends a pair not held yet, keeping the tags and the index in step.
    void appendEntry(SModVariableEntry *entry);
    void removeAt(qsizetype position);
    void rebuildIndex();
    // Where the first entry of the pair is, by the tags alone.
    qsizetype scanFor(const QString &keyword, int index) const;
    // The first entry of the pair, or null.
    SModVariableEntry *find(const QString &keyword, int index) const;
    static quint32 tagOf(const QString &keyword, int index);

    QList<SModVariableEntry *> m_entries;
    // A short hash of each entry's pair, in list order: a scan reads this
    // one small array and opens only the entry whose tag matches, instead
    // of every entry in its own corner of the heap.
    // Held in place up to a few entries, as most lists are that short (an
    // addressed interface holds five): one heap block fewer per element to
    // make and free. The in-place tags share their room with the pointer
    // to the heap ones, which keeps every element a quarter line smaller
    // than a general small array would.
    class Tags
    {
    public:
        Tags() {}
        Tags(const Tags &other);
        Tags &operator=(const Tags &) = delete;
        ~Tags();
        const quint32 *constData() const { return onHeap() ? m_heap : m_inline; }
        qsizetype size() const { return m_size; }
        quint32 &operator[](qsizetype i) { return (onHeap() ? m_heap : m_inline)[i]; }
        void append(quint32 tag)
        {
            if (m_size == m_capacity)
                grow();
            (onHeap() ? m_heap : m_inline)[m_size++] = tag;
        }
        void remove(qsizetype i);

    private:
        static constexpr int kInline = 6;
        bool onHeap() const { return m_capacity > kInline; }
        void grow();
        union {
            quint32 m_inline[kInline];
            quint32 *m_heap;
        };
        int m_size = 0;
        int m_capacity = kInline;
    };
    Tags m_tags;
    // Exact keyword and index -> the first entry of that pair. Most
    // elements hold a few dozen parameters, for which a scan is as quick
    // and a hash per element costs kilobytes; so the index is only built
    // once the list grows past kIndexFrom entries, and then kept.
    static constexpr qsizetype kIndexFrom = 32;
    QHash<Key, SModVariableEntry *> m_index;
};
