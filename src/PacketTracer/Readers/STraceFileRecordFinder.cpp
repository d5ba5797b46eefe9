/*
 * Tests trace records against an ordered queue of rules, either to find the next matching row or
 * to work out which records to hide. The finder walks the visible rows from a start row and stops
 * at the first record whose text satisfies the rules, joined by "any" or "all". The filter reuses
 * the queue but runs over the whole file, collects the records its rules turn down and hands them
 * over in one step at the end. Both report through the progress signal. The queue owns the
 * conditions and user data of its rules, so callers give these objects away when they add or
 * replace a rule.
 */
#include "PacketTracer/Readers/STraceFileRecordFinder.h"

#include "PacketTracer/Readers/STraceFile.h"

#include <QList>

#include <cmath>

struct STraceFileRecordFinder::Private
{
    std::unique_ptr<STraceFile> file = std::make_unique<STraceFile>();
    QList<SSearchSpec> rules;
    bool matchAny = true;

    // Rules are copied as plain values, so deletion is done here by hand and not left to the
    // copies. The pointers are nulled so that a second release does no harm.
    static void release(SSearchSpec &rule)
    {
        delete rule.condition;
        rule.condition = nullptr;
        delete rule.userData;
        rule.userData = nullptr;
    }
    // The field type is derived from the key, so this must run again whenever a rule's key
    // changes.
    static void resolve(SSearchSpec &rule)
    {
        rule.fieldType = resolveSearchKey(rule.key, rule.elementPath, rule.isGroupField);
    }
    bool valid(int index) const { return index >= 0 && index < rules.size(); }

    // A rule holds either a list of values or one value.
    static void store(SSearchSpec &rule, const QStringList &values)
    {
        // The single value is left as it was; isValueList decides which of the two counts.
        rule.valueList = values;
        rule.isValueList = true;
    }
    static void store(SSearchSpec &rule, const QString &value)
    {
        rule.value = value;
        rule.isValueList = false;
    }

    template<typename Value>
    int append(const QString &key, SSearchCondition *condition, const Value &value)
    {
        SSearchSpec rule;
        rule.key = key;
        rule.condition = condition;
        store(rule, value);
        resolve(rule);
        // The list's copy now holds the condition pointer, and it is the one released later.
        rules.append(rule);
        return int(rules.size()) - 1;
    }

    // The rule takes over the condition; past the end the condition is dropped.
    template<typename Value>
    void replace(int index, const QString &key, SSearchCondition *condition, const Value &value)
    {
        if (!valid(index)) {
            delete condition;
            return;
        }
        SSearchSpec &rule = rules[index];
        rule.key = key;
        // Passing the rule's present condition again must not delete it. The rule's user data is
        // kept as well.
        if (rule.condition != condition)
            delete rule.condition;
        rule.condition = condition;
        store(rule, value);
        resolve(rule);
    }
};

namespace {

// Percent of a row as the search reports it, truncated toward zero.
int finderPercent(quint64 row, double scale)
{
    // With 201 rows the scale is 0.5, so row 3 gives 1.5 and is reported as 1.
    return int(std::trunc(double(row) * scale));
}

} // namespace

STraceFileRecordFinder::STraceFileRecordFinder()
    : d(std::make_unique<Private>())
{
}

STraceFileRecordFinder::~STraceFileRecordFinder()
{
    for (SSearchSpec &rule : d->rules)
        Private::release(rule);
    d->rules.clear();
}

STraceFile *STraceFileRecordFinder::file() const
{
    return d->file.get();
}

int STraceFileRecordFinder::indexOfKey(const QString &key) const
{
    for (int i = 0; i < d->rules.size(); ++i) {
        // Keys are compared exactly, case included, and the first rule with the key wins.
        if (d->rules.at(i).key == key)
            return i;
    }
    return -1;
}

QString STraceFileRecordFinder::recordText(quint64 record) const
{
    QString text = d->file->recordText(record);
    // Joins the lines, so that a part of the record broken over two lines is tested as one run of
    // text.
    text.remove(QLatin1Char('\n'));
    return text;
}

int STraceFileRecordFinder::addRule(const QString &key, SSearchCondition *condition, const QStringList &values)
{
    // The old rule goes with its condition and user data, and the new one joins the end: adding A
    // again to A, B, C gives B, C, A and returns 2. The condition passed in must not be the old
    // rule's, which is deleted here.
    removeRule(key);
    return d->append(key, condition, values);
}

int STraceFileRecordFinder::addRule(const QString &key, SSearchCondition *condition, const QString &value)
{
    removeRule(key);
    return d->append(key, condition, value);
}

void STraceFileRecordFinder::setRule(int index, const QString &key, SSearchCondition *condition,
                                     const QStringList &values)
{
    // Unlike addRule this keeps the rule's place and user data. The condition is given away even
    // when the index is out of range, so the caller must not use it afterwards.
    d->replace(index, key, condition, values);
}

void STraceFileRecordFinder::setRule(int index, const QString &key, SSearchCondition *condition,
                                     const QString &value)
{
    d->replace(index, key, condition, value);
}

void STraceFileRecordFinder::setValueList(const QString &key, const QStringList &values)
{
    // The key stays the same, so the field type need not be resolved again; an unknown key changes
    // nothing.
    const int i = indexOfKey(key);
    if (i >= 0)
        Private::store(d->rules[i], values);
}

void STraceFileRecordFinder::setValue(const QString &key, const QString &value)
{
    const int i = indexOfKey(key);
    if (i >= 0)
        Private::store(d->rules[i], value);
}

// Nothing is returned to tell whether the rule took the condition, so a caller unsure of the key
// has to ask indexOfKey first.
void STraceFileRecordFinder::setCondition(const QString &key, SSearchCondition *condition)
{
    const int i = indexOfKey(key);
    if (i < 0)
        return; // the condition stays with the caller
    SSearchSpec &rule = d->rules[i];
    if (rule.condition != condition)
        delete rule.condition;
    rule.condition = condition;
}

void STraceFileRecordFinder::moveUp(int index)
{
    if (!d->valid(index) || index == 0)
        return;
    // Whole rules change places, so condition, values and user data move along. The order matters
    // because testing stops at the first rule that decides.
    d->rules.swapItemsAt(index, index - 1);
}

void STraceFileRecordFinder::moveUp(const QString &key)
{
    const int i = indexOfKey(key);
    if (i >= 0)
        moveUp(i);
}

void STraceFileRecordFinder::moveDown(int index)
{
    // An empty queue fails the first test, so the last index is compared only when there is one.
    if (!d->valid(index) || index == d->rules.size() - 1)
        return;
    d->rules.swapItemsAt(index, index + 1);
}

void STraceFileRecordFinder::moveDown(const QString &key)
{
    const int i = indexOfKey(key);
    if (i >= 0)
        moveDown(i);
}

void STraceFileRecordFinder::removeRule(int index)
{
    if (d->valid(index))
        removeRule(ruleKey(index));
}

void STraceFileRecordFinder::removeRule(const QString &key)
{
    const int i = indexOfKey(key);
    if (i < 0)
        return;
    // Taken out of the list before its objects are deleted, so the list does not hold dangling
    // pointers. Later rules move down by one index.
    SSearchSpec rule = d->rules.takeAt(i);
    Private::release(rule);
}

void STraceFileRecordFinder::clear()
{
    for (SSearchSpec &rule : d->rules)
        Private::release(rule);
    d->rules.clear();
}

void STraceFileRecordFinder::setMatchAny(bool any)
{
    d->matchAny = any;
}

// Plain write of the flag, which the filter uses to keep it at false whatever its own setMatchAny
// is given.
void STraceFileRecordFinder::storeMatchAny(bool any)
{
    d->matchAny = any;
}

bool STraceFileRecordFinder::matchAny() const
{
    return d->matchAny;
}

int STraceFileRecordFinder::ruleCount() const
{
    return int(d->rules.size());
}

const SSearchSpec *STraceFileRecordFinder::rule(int index) const
{
    // Points into the list, so it must not be kept across a call that adds, removes or moves
    // rules.
    return d->valid(index) ? &d->rules.at(index) : nullptr;
}

QString STraceFileRecordFinder::ruleKey(int index) const
{
    return d->valid(index) ? d->rules.at(index).key : QString();
}

SSearchCondition *STraceFileRecordFinder::ruleCondition(int index) const
{
    return d->valid(index) ? d->rules.at(index).condition : nullptr;
}

QString STraceFileRecordFinder::ruleValue(int index) const
{
    // For a rule that holds a list this may be an older single value; ask isValueList first.
    return d->valid(index) ? d->rules.at(index).value : QString();
}

QStringList STraceFileRecordFinder::ruleValueList(int index) const
{
    return d->valid(index) ? d->rules.at(index).valueList : QStringList();
}

bool STraceFileRecordFinder::isValueList(int index) const
{
    return d->valid(index) && d->rules.at(index).isValueList;
}

QStringList STraceFileRecordFinder::describeRule(int index) const
{
    return d->valid(index) ? describeSearchRule(d->rules.at(index)) : QStringList();
}

SSearchSpecUserData *STraceFileRecordFinder::ruleUserData(int index) const
{
    return d->valid(index) ? d->rules.at(index).userData : nullptr;
}

void STraceFileRecordFinder::setRuleUserData(int index, SSearchSpecUserData *data)
{
    if (!d->valid(index)) {
        // The data is owned from the call on, even when there is no rule to hold it.
        delete data;
        return;
    }
    SSearchSpecUserData *old = d->rules[index].userData;
    d->rules[index].userData = data;
    if (old != data)
        delete old;
}

// Under "any" the results False, True match at the second rule and a third is not tested; under
// "all" True, False fail at the second. A Reject ends the test with no match in either mode, and
// an empty queue matches nothing.
bool STraceFileRecordFinder::matches(quint64 record, QStringView text)
{
    if (d->rules.isEmpty())
        return false;
    bool last = false;
    for (int i = 0; i < d->rules.size(); ++i) {
        const SRuleResult r = testSearchRule(d->rules.at(i), text);
        if (r == SRuleResult::Reject)
            return false;
        last = r == SRuleResult::True;
        // Called for each rule tested, before the mode is looked at, so an override can end the
        // test on its own terms.
        if (!ruleEvaluated(record, i, last))
            return false;
        if (last && d->matchAny)
            return true;
        if (!last && !d->matchAny)
            return false;
    }
    // Reached only when no rule decided: the last result is then false under "any" and true under
    // "all".
    return last;
}

bool STraceFileRecordFinder::ruleEvaluated(quint64, int, bool)
{
    return true;
}

// Searches from startRow, itself included, and returns a visible row, not a record number. Row 0
// is a possible hit as well as the failure result, so only found tells them apart.
quint64 STraceFileRecordFinder::find(quint64 startRow, bool &found, bool forward)
{
    found = false;
    STraceFile *f = d->file.get();
    if (!f->hasRecords() || d->rules.isEmpty())
        return 0;
    const quint64 rows = f->visibleRecordCount();
    // The test for zero rows must come first, as rows - 1 would wrap round to the largest number.
    if (rows == 0 || startRow > rows - 1)
        return 0;
    const quint64 lastRow = rows - 1;
    // The last row stands for 100 percent; a single row gets scale 0 to avoid a division by zero.
    const double scale = lastRow == 0 ? 0.0 : 100.0 / double(lastRow);
    quint64 row = startRow;
    quint64 record = f->recordForRow(row);
    quint32 reported = quint32(finderPercent(row, scale));
    for (;;) {
        // The text must live until matches returns, since that gets only a view of it.
        const QString text = recordText(record);
        if (matches(record, text)) {
            found = true;
            return row;
        }
        if (forward ? row == lastRow : row == 0)
            return 0;
        if (forward) {
            // Row and record must move together: stepping to the neighbouring visible record saves
            // a row look-up on each pass.
            record = f->nextVisibleRecord(record);
            ++row;
        } else {
            record = f->previousVisibleRecord(record);
            --row;
        }
        const quint32 percent = quint32(finderPercent(row, scale));
        // The unsigned difference acts differently by direction. Forward, 10 - 11 wraps to a huge
        // number, so each new percent is reported; backward, 10 - 9 is 1 and stays silent, and 8
        // is the next one reported.
        if (quint32(reported - percent) >= 2) {
            emit progress(int(percent));
            reported = percent;
        }
    }
}

// ---- filter

STraceFileRecordFilter::STraceFileRecordFilter()
    : m_file(std::make_unique<STraceFile>())
{
    // The base class starts with "any"; a filter needs each rule to have its say.
    storeMatchAny(false);
}

STraceFileRecordFilter::~STraceFileRecordFilter() = default;

void STraceFileRecordFilter::setMatchAny(bool)
{
    storeMatchAny(false);
}

quint64 STraceFileRecordFilter::find(quint64, bool &, bool)
{
    // A filter works through apply, so the row search does nothing and leaves the caller's flag as
    // it was.
    return 0;
}

bool STraceFileRecordFilter::matches(quint64 record, QStringView text)
{
    // Every rule in queue order until one decides: a HIDE rule that does not
    // hold passes the record on to the next rule.
    const int n = ruleCount();
    if (n == 0)
        return false;
    for (int i = 0; i < n; ++i) {
        const SRuleResult r = testSearchRule(*rule(i), text);
        // A rejected record is not put on the hidden list, so it stays shown whatever the later
        // rules say.
        if (r == SRuleResult::Reject)
            return false;
        if (!ruleEvaluated(record, i, r == SRuleResult::True))
            return false;
    }
    return true;
}

bool STraceFileRecordFilter::ruleEvaluated(quint64 record, int rule, bool result)
{
    // A SHOW rule passes the record on when it holds, a HIDE rule when it does not. In the other
    // two cases the record is hidden and testing stops, so one run lists it at most once.
    const bool show = strategy(rule);
    if (show == result)
        return true;
    m_hidden.push_back(record);
    return false;
}

bool STraceFileRecordFilter::strategy(int index) const
{
    const auto *data = dynamic_cast<SFilterUserData *>(ruleUserData(index));
    // A rule without filter data counts as SHOW; the cast of a null pointer gives null, so an
    // index out of range does too.
    return data ? data->show() : true;
}

void STraceFileRecordFilter::setStrategy(int index, bool show)
{
    if (index < 0 || index >= ruleCount())
        return;
    if (auto *data = dynamic_cast<SFilterUserData *>(ruleUserData(index)))
        data->setShow(show);
    else
        setRuleUserData(index, new SFilterUserData(show));
}

void STraceFileRecordFilter::apply()
{
    STraceFile *f = m_file.get();
    // Without records or rules nothing is touched, so an earlier filter result stays in force.
    if (!f->hasRecords() || ruleCount() == 0)
        return;
    setMatchAny(false);
    m_cancelled = false;
    m_hidden.clear();
    // Counts all records, not the visible rows as find does, because the result replaces what is
    // shown and records hidden now must be tested again.
    const quint64 count = f->recordCount();
    // Progress as the finder reports it, so a long run keeps its dialog alive.
    const double scale = count <= 1 ? 0.0 : 100.0 / double(count - 1);
    int reported = 0;
    for (quint64 record = 0; record < count; ++record) {
        const QString text = recordText(record);
        // The return value is not needed: ruleEvaluated has already put a record to be hidden on
        // the list, in rising record order.
        matches(record, text);
        const int percent = finderPercent(record, scale);
        if (percent > reported) {
            reported = percent;
            emit progress(percent);
            // Cancelling is noticed only right after a progress signal, so at most once per
            // percent. With 201 records the first chance comes at record 2. The records shown stay
            // as they were, since nothing has been handed over yet.
            if (m_cancelled) {
                m_hidden.clear();
                return;
            }
        }
    }
    f->setFilterResult(m_hidden);
    m_hidden.clear();
}
