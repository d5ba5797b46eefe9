/*
 * Keeps a list of keyword/value/index entries that it owns as raw pointers, and answers look-ups,
 * edits and removals on it. Small lists are scanned; once a list outgrows kIndexFrom, a hash from
 * keyword and index to entry serves the exact look-ups, and an empty hash means "scan". List and
 * hash must therefore change together, which is why additions go through appendEntry and removals
 * through removeAt. Storing a non-empty value first marks the scenario modified, then overwrites
 * the entry with that key or appends a new one.
 */
#include "Visualizer/Elements/SModVariables.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

namespace {
const QString kNetworkProtocol = QStringLiteral("NETWORK-PROTOCOL");

// Guards the public look-ups: an entry held under index -1 is reported as absent by them, though
// find itself would match it.
bool isLookupIndex(int index)
{
    return index >= 0 && index <= 65535;
}
} // namespace

SModVariables::SModVariables() = default;

// Copies the entries themselves, so the two lists never share a pointer. The copy has no QObject
// parent, and its hash is built once at the end rather than per entry.
SModVariables::SModVariables(const SModVariables &other)
    : QObject(nullptr)
{
    m_entries.reserve(other.m_entries.size());
    for (const SModVariableEntry *entry : other.m_entries)
        m_entries.append(new SModVariableEntry(*entry));
    if (m_entries.size() > kIndexFrom)
        rebuildIndex();
}

SModVariableEntry *SModVariables::find(const QString &keyword, int index) const
{
    if (!m_index.isEmpty())
        return m_index.value(Key{keyword, index});
    for (SModVariableEntry *entry : m_entries)
        if (entry->index == index && entry->keyword == keyword)
            return entry;
    return nullptr;
}

qsizetype SModVariables::positionOf(const QString &keyword, int index) const
{
    // The index names entries, not places, so that a removal need not
    // renumber it; the place is found among the pointers alone.
    const SModVariableEntry *entry = find(keyword, index);
    return entry ? m_entries.indexOf(entry) : -1;
}

SModVariables::~SModVariables()
{
    // Nothing run here may ask a scene object for its element: its death is counted, its guards not yet cleared.
    qDeleteAll(m_entries);
}

bool SModVariables::validateVariable(const QString &, const QString &, int)
{
    return true;
}

// Commas are stripped from the protocol keyword before the emptiness test, so "," stores nothing
// and "A,B" is stored as "AB".
void SModVariables::addVariable(const QString &keyword, const QString &value, int index)
{
    QString text = value;
    if (keyword == kNetworkProtocol)
        text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return;
    setVariable(new SModVariableEntry(keyword, text, index));
}

// Takes ownership of the entry and may delete it before returning, so a caller must not use the
// pointer afterwards. An empty value leaves an entry already held under that key as it was.
void SModVariables::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    if (entry->keyword == kNetworkProtocol)
        entry->value.remove(QLatin1Char(','));
    if (entry->value.isEmpty()) {
        delete entry;
        return;
    }
    if (S3DVisualizerScenario *scenario = scenarioToMarkModified())
        scenario->setModified(true);

    if (SModVariableEntry *existing = find(entry->keyword, entry->index)) {
        existing->value = entry->value;
        delete entry;
        return;
    }
    appendEntry(entry);
}

// Expects that no entry has this key yet, as both callers check with find: inserting a duplicate
// would make the hash name the later entry, where a scan finds the first.
void SModVariables::appendEntry(SModVariableEntry *entry)
{
    m_entries.append(entry);
    if (!m_index.isEmpty())
        m_index.insert(Key{entry->keyword, entry->index}, entry);
    else if (m_entries.size() > kIndexFrom)
        rebuildIndex();
}

// Allocates an entry only when the key is new, unlike setVariable, which is handed one each time.
void SModVariables::storeValue(const QString &keyword, const QString &value, int index)
{
    // The protocol keyword has its value edited on the way in.
    if (keyword == kNetworkProtocol) {
        storeVariable(new SModVariableEntry(keyword, value, index));
        return;
    }
    if (value.isEmpty())
        return;
    if (S3DVisualizerScenario *scenario = scenarioToMarkModified())
        scenario->setModified(true);
    if (SModVariableEntry *existing = find(keyword, index)) {
        existing->value = value;
        return;
    }
    appendEntry(new SModVariableEntry(keyword, value, index));
}

bool SModVariables::holdsValue(const QString &keyword, int index, const QString &value) const
{
    if (!isLookupIndex(index))
        return false;
    const SModVariableEntry *entry = find(keyword, index);
    return entry && entry->value == value;
}

// Unlike storeValue, neither marks the scenario modified nor adds an entry; false means nothing
// was changed.
bool SModVariables::overwriteValue(const QString &keyword, int index, const QString &value)
{
    if (!isLookupIndex(index) || value.isEmpty())
        return false;
    SModVariableEntry *entry = find(keyword, index);
    if (!entry)
        return false;
    entry->value = value;
    return true;
}

// On failure the caller's value stays untouched; hasMixedValues relies on this to keep its
// default.
bool SModVariables::getVariable(const QString &keyword, int index, QString &value) const
{
    if (!isLookupIndex(index))
        return false;
    const SModVariableEntry *entry = find(keyword, index);
    if (!entry)
        return false;
    value = entry->value;
    return true;
}

bool SModVariables::hasVariable(const QString &keyword, int index) const
{
    return isLookupIndex(index) && find(keyword, index);
}

void SModVariables::removeAt(qsizetype position)
{
    SModVariableEntry *entry = m_entries.takeAt(position);
    const Key key{entry->keyword, entry->index};
    // The hash names one entry per key. If that one goes, the next entry in list order with the
    // same key takes its place, or it would become unreachable by find.
    if (!m_index.isEmpty() && m_index.value(key) == entry) {
        m_index.remove(key);
        for (SModVariableEntry *other : std::as_const(m_entries))
            if (other->index == key.index && other->keyword == key.keyword) {
                m_index.insert(key, other);
                break;
            }
    }
    delete entry;
}

void SModVariables::removeVariable(const QString &keyword, int index)
{
    if (!isLookupIndex(index))
        return;
    // The keyword is matched without regard to case, which the hash cannot do, so the list is
    // scanned. Only the first match goes.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const SModVariableEntry *entry = m_entries.at(i);
        if (entry->index == index && entry->keyword.compare(keyword, Qt::CaseInsensitive) == 0) {
            removeAt(i);
            return;
        }
    }
}

void SModVariables::removeArrayIndex(int index)
{
    // Runs backwards because removeAt shifts the later entries down.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries.at(i)->index == index)
            removeAt(i);
}

void SModVariables::variablesWithKeyword(const QString &keyword, QList<SModVariableEntry *> &out) const
{
    for (SModVariableEntry *entry : m_entries)
        if (entry->keyword.compare(keyword, Qt::CaseInsensitive) == 0)
            out.append(entry);
}

// Mode -1 asks whether any entry of the keyword has the value, -2 whether all do and at least one
// exists; otherwise the first entry with that index decides. Underscores become hyphens in the
// arguments only, so a stored "A-B" matches a query for "A_B", but a stored "A_B" matches neither.
bool SModVariables::hasVariableValue(const QString &keyword, const QString &value, int indexOrMode) const
{
    QString key = keyword;
    key.replace(QLatin1Char('_'), QLatin1Char('-'));
    QString wanted = value;
    wanted.replace(QLatin1Char('_'), QLatin1Char('-'));

    bool seen = false;
    for (const SModVariableEntry *entry : m_entries) {
        if (entry->keyword != key)
            continue;
        if (indexOrMode == -1) {
            if (entry->value == wanted)
                return true;
        } else if (indexOrMode == -2) {
            if (entry->value != wanted)
                return false;
            seen = true;
        } else if (entry->index == indexOrMode) {
            return entry->value == wanted;
        }
    }
    return indexOrMode == -2 && seen;
}

bool SModVariables::hasMixedValues(const QString &keyword, const QString &defaultValue,
                                   const QVector<int> &indices) const
{
    if (defaultValue == QLatin1String("[array_index]"))
        return true;
    QString reference;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        QString value = defaultValue;
        // An index without an entry counts as the default: "10" at 0 and nothing at 1 is not mixed
        // when the default is "10". The mask wraps the index into look-up range, so -1 reads
        // 65535.
        getVariable(keyword, indices.at(i) & 0xffff, value);
        if (i == 0)
            reference = value;
        else if (value.compare(reference, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// Any index is accepted, including -1. The hash is rebuilt whole because the old key may now
// belong to a duplicate and the new key may already be taken.
void SModVariables::setEntryIndex(SModVariableEntry *entry, int index)
{
    const qsizetype position = entry ? m_entries.indexOf(entry) : -1;
    if (position < 0)
        return;
    entry->index = index;
    rebuildIndex();
}

void SModVariables::rebuildIndex()
{
    m_index.clear();
    if (m_entries.size() <= kIndexFrom)
        return;
    for (SModVariableEntry *entry : std::as_const(m_entries)) {
        const Key key{entry->keyword, entry->index};
        // Keeps the first entry of a key, the one a scan would return.
        if (!m_index.contains(key))
            m_index.insert(key, entry);
    }
}

// With null, stores go ahead without marking any scenario.
S3DVisualizerScenario *SModVariables::scenarioToMarkModified() const
{
    return nullptr;
}
