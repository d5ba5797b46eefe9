/*
 * Keeps the open trace files in one process-wide registry and gives access to the one chosen as
 * current. Every STraceFile object is a view of that registry, so a change of the current index
 * through one is seen by all. An entry must be added and be current before load can fill it;
 * record text then comes from the file data, and decoded records from a small window that moves
 * with the current record. Flag sets hold which records are shown, marked or related, and an
 * optional row order lies on top of the shown ones and is dropped when they change.
 */
#include "PacketTracer/Readers/STraceFile.h"

#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/SFlagSet.h"
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/Readers/STraceSnapshotReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

STraceFileMessageHandler::~STraceFileMessageHandler() = default;

// One decoded record of the cache window.
struct STraceRecordCacheEntry
{
    quint64 record = 0;
    SDataInstance header;
    QList<SDataInstance> headers;
    int control = 1;
    bool fragment = false;
};

// One open trace file in the process-wide registry.
struct STraceFileEntry
{
    STraceFileEntry()
        : relatedFinder(std::make_unique<STraceFileRecordFinder>())
        , visibleRows(std::make_unique<SFlagSetCursor>(&visibleSet, true))
        , finder(std::make_unique<STraceFileRecordFinder>())
        , filter(std::make_unique<STraceFileRecordFilter>())
    {
        static quint64 serial = 0;
        // Ids start at 1 and are not reused, so 0 can mean that there is no entry. Unlike an
        // index, an id still names the same file after another one is removed.
        id = ++serial;
    }
    ~STraceFileEntry()
    {
        // The cursor refers to the set: it goes first.
        visibleRows.reset();
    }

    std::unique_ptr<STraceFileRecordFinder> relatedFinder;
    bool relatedRulesMade = false;
    STraceFileData data;
    int cacheSize = 50;
    std::vector<STraceRecordCacheEntry> recordCache;
    // First and last record of the window as it was asked for. An aborted decode can leave
    // recordCache shorter than this range.
    quint64 cacheFirst = 0;
    quint64 cacheLast = 0;
    quint64 currentRecord = 0;
    QList<int> nodeIds;
    SFileBasedArray hiddenRecords;
    SFlagSet markedSet;
    SFlagSet relatedSet;
    SFlagSet hideSet;
    SFlagSet filterSet;
    // Size 0 means that nothing was ever hidden and every record is shown. The set is built on the
    // first hide, so a file without hidden records needs no bits and its rows equal its records.
    SFlagSet visibleSet;
    std::unique_ptr<SFlagSetCursor> visibleRows;
    std::unique_ptr<STraceFileRecordFinder> finder;
    std::unique_ptr<STraceFileRecordFilter> filter;
    std::unique_ptr<STraceFileMessageHandler> messageHandler;
    // A sorted table's order: row to record and record to row.
    SFileBasedArray rowOrder;
    SFileBasedArray rowOfRecord;
    bool ordered = false;
    quint64 id = 0;

    // Returns null for a record outside the window. With cacheFirst 100, record 103 is at index 3;
    // the stored number is compared as well before the entry is trusted. The pointer is valid only
    // until the next decode refills the vector.
    const STraceRecordCacheEntry *cached(quint64 record) const
    {
        if (recordCache.empty() || record < cacheFirst)
            return nullptr;
        const quint64 i = record - cacheFirst;
        if (i >= recordCache.size() || recordCache[size_t(i)].record != record)
            return nullptr;
        return &recordCache[size_t(i)];
    }
    // To be called after each change of visibleSet, since the order lists the rows as they were
    // before it. The flag makes it cheap when the table is not sorted.
    void dropOrder()
    {
        if (!ordered)
            return;
        ordered = false;
        rowOrder.clear();
        rowOfRecord.clear();
    }
};

namespace {

// The current index is stored unchecked and may point past the entries; currentEntry does the
// range check.
struct STraceFileRegistry
{
    std::vector<std::unique_ptr<STraceFileEntry>> entries;
    int current = 0;
    QString lastError;
    bool cacheFailed = false;
};

STraceFileRegistry &traceFileRegistry()
{
    static STraceFileRegistry r;
    return r;
}

// Sets the wait cursor unless one is already showing, so that operations
// called once per record stay cheap inside a longer one.
class STraceFileWaitCursor
{
public:
    // Does nothing without a QApplication, as in a console program. m_on remembers whether this
    // object set the cursor, so that an inner one does not take down the cursor of the operation
    // around it.
    STraceFileWaitCursor()
        : m_on(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
               && !QGuiApplication::overrideCursor())
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~STraceFileWaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    STraceFileWaitCursor(const STraceFileWaitCursor &) = delete;
    STraceFileWaitCursor &operator=(const STraceFileWaitCursor &) = delete;

private:
    bool m_on;
};

// A record header field's path in a record's text, as a rule reads it.
QStringList traceFileHeaderFieldPath(const QString &name)
{
    STraceDefinitions definitions;
    SRecordHeader *header = definitions.recordHeader();
    if (!header)
        return {};
    for (int i = 0; i < header->fieldCount(); ++i) {
        if (header->fieldAt(i) && header->fieldAt(i)->name() == name)
            return {QStringLiteral("rechdr"), name, QString::number(i)};
    }
    return {};
}

} // namespace

STraceFile::STraceFile(QObject *parent)
    : QObject(parent)
{
}

STraceFile::~STraceFile() = default;

// Null when no entry is current, which the callers turn into a neutral result such as 0, false or
// an empty value.
STraceFileEntry *STraceFile::currentEntry() const
{
    STraceFileRegistry &r = traceFileRegistry();
    if (r.current < 0 || size_t(r.current) >= r.entries.size())
        return nullptr;
    return r.entries[size_t(r.current)].get();
}

void STraceFile::setCurrentIndex(int index) { traceFileRegistry().current = index; }
int STraceFile::currentIndex() const { return traceFileRegistry().current; }
int STraceFile::fileCount() const { return int(traceFileRegistry().entries.size()); }

quint64 STraceFile::currentEntryId() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->id : 0;
}

// The current index stays as it is. It starts at 0, so the first file added is current right away.
void STraceFile::addFile()
{
    traceFileRegistry().entries.push_back(std::make_unique<STraceFileEntry>());
}

// Later entries move down by one while the current index keeps its number. After removing file 0
// of three, index 1 means the former third file, so callers have to choose the current file anew.
void STraceFile::removeFile(int index)
{
    STraceFileRegistry &r = traceFileRegistry();
    if (index < 0 || size_t(index) >= r.entries.size())
        return;
    r.entries.erase(r.entries.begin() + index);
}

// The entry itself stays open, with its finder, filter, cache size and message handler. The result
// is true even when there was no entry to clear.
bool STraceFile::clearCurrentFile()
{
    if (STraceFileEntry *e = currentEntry()) {
        STraceFileWaitCursor wait;
        e->cacheFirst = e->cacheLast = e->currentRecord = 0;
        e->recordCache.clear();
        e->data.clear();
        e->markedSet.reset();
        e->relatedSet.reset();
        e->hideSet.reset();
        e->filterSet.reset();
        e->visibleSet.reset();
        e->nodeIds.clear();
        e->dropOrder();
    }
    return true;
}

// An unknown path gives the last entry, and -1 comes back only when no file is open, so the result
// alone does not prove that the path was found.
int STraceFile::indexOfFile(const QString &path) const
{
    const STraceFileRegistry &r = traceFileRegistry();
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i]->data.path() == path)
            return int(i);
    }
    return int(r.entries.size()) - 1;
}

bool STraceFile::load(const QString &path)
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return false;
    STraceFileWaitCursor wait;
    STraceSnapshotReader reader(path, this);
    e->data = reader.read();
    // The reader reports no status here: the load counts as good when the data carries the path
    // that was asked for.
    const bool ok = !path.isEmpty() && e->data.path() == path;
    traceFileRegistry().lastError = ok ? QString() : e->data.errorString();
    traceFileRegistry().cacheFailed = false;
    // An abort explains the failure by itself, so the cache is not probed then.
    if (!ok && !STraceLoad::isAborted()) {
        // Tell a cache that cannot be made from a file that is not valid.
        SFileBasedArray probe;
        // Appending one value to a fresh file-based array shows whether cache files can be written
        // at all. If that fails, its message replaces the reader's.
        if (!probe.append(0)) {
            traceFileRegistry().cacheFailed = true;
            traceFileRegistry().lastError = probe.errorString();
        }
    }
    if (ok)
        decodeRecords(0, quint64(e->cacheSize), false);
    return ok;
}

QString STraceFile::lastError() const
{
    return traceFileRegistry().lastError;
}

bool STraceFile::lastErrorIsCache() const
{
    return traceFileRegistry().cacheFailed;
}

STraceFileData STraceFile::currentFileData() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data : STraceFileData();
}

QString STraceFile::currentFilePath() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.path() : QString();
}

bool STraceFile::hasRecords() const
{
    STraceFileEntry *e = currentEntry();
    return e && e->data.fileSize() != 0;
}

quint64 STraceFile::recordCount() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.recordCount() : 0;
}

QString STraceFile::recordText(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->data.recordText(record) : QString();
}

// Searches the file's own protocol map from the front, so the first entry with this number wins;
// an unknown number gives a null string.
QString STraceFile::protocolName(int number) const
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return {};
    for (const auto &entry : e->data.protocolMap()) {
        if (entry.first == number)
            return entry.second;
    }
    return {};
}

QStringList STraceFile::protocolNames() const
{
    QStringList names;
    if (STraceFileEntry *e = currentEntry()) {
        for (const auto &entry : e->data.protocolMap())
            names.append(entry.second);
    }
    return names;
}

// Takes ownership in every case: the entry keeps the handler, or it is deleted here when there is
// no entry. Passing the handler already set must be a no-op, because reset would delete the very
// object it is told to keep.
void STraceFile::setMessageHandler(STraceFileMessageHandler *handler)
{
    if (STraceFileEntry *e = currentEntry()) {
        if (e->messageHandler.get() != handler)
            e->messageHandler.reset(handler);
    } else {
        delete handler;
    }
}

STraceFileMessageHandler *STraceFile::messageHandler() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->messageHandler.get() : nullptr;
}

// ---- records

int STraceFile::cacheSize() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->cacheSize : 0;
}

// Negative sizes become 0, which still leaves a window of one record. The present window is not
// rebuilt; the new size counts from the next decode.
void STraceFile::setCacheSize(int size)
{
    if (STraceFileEntry *e = currentEntry())
        e->cacheSize = qMax(0, size);
}

quint64 STraceFile::currentRecord() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->currentRecord : 0;
}

quint64 STraceFile::cacheFirst() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->cacheFirst : 0;
}

quint64 STraceFile::cacheLast() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->cacheLast : 0;
}

// Without logging it replaces the cache window by the records from first to last. With logging it
// only runs the records through the reader and leaves window and current record alone.
void STraceFile::decodeRecords(quint64 first, quint64 last, bool withLog)
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return;
    // The same window is not decoded twice. A logging call has to go on, since the log is its
    // purpose.
    if (!withLog && first == e->cacheFirst && last == e->cacheLast && !e->recordCache.empty())
        return;
    STraceFileWaitCursor wait;
    const quint64 count = e->data.recordCount();
    // Zero records must be caught before count - 1 is taken, which would wrap round in an unsigned
    // type.
    if (count == 0 || first >= count)
        return;
    if (last >= count)
        last = count - 1;
    if (last < first)
        return;
    // The span is limited, not the number of records: with a cache size of 50, a request for 10 to
    // 200 becomes 10 to 60, which is 51 records.
    if (last - first > quint64(e->cacheSize))
        last = first + quint64(e->cacheSize);
    if (!withLog)
        e->recordCache.clear();
    for (quint64 record = first; record <= last; ++record) {
        // Checked before each record, so an abort takes effect after at most one more decode.
        if (STraceLoad::isAborted())
            break;
        SRecordReader reader;
        reader.readRecord(e->data.recordText(record), withLog);
        if (!withLog) {
            STraceRecordCacheEntry c;
            c.record = record;
            c.header = reader.recordHeaderValue();
            c.headers = reader.headerValues();
            c.control = reader.isControl();
            c.fragment = reader.isFragment();
            e->recordCache.push_back(std::move(c));
        }
    }
    if (!withLog) {
        e->cacheFirst = first;
        e->cacheLast = last;
        e->currentRecord = first;
    }
}

// Makes a record current, moving the window if needed, and returns false when the record is out of
// range or could not be decoded. With reload it only decodes the record again for the log; current
// record and window stay.
bool STraceFile::setCurrentRecord(quint64 record, bool reload)
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return false;
    const quint64 count = e->data.recordCount();
    if (reload && record < count) {
        decodeRecords(record, record, true);
        return true;
    }
    if (record == e->currentRecord)
        return true;
    if (record >= count)
        return false;
    const quint64 size = quint64(e->cacheSize);
    if (record < e->cacheFirst)
        decodeRecords(record > size ? record - size : 0, record, false);
    else if (record > e->cacheLast || !e->cached(record))
        decodeRecords(record, record + size, false);
    if (e->cached(record)) {
        // Needed even after a decode, which has set the current record to the start of the window.
        // For a step back that is not the record asked for.
        e->currentRecord = record;
        return true;
    }
    return false;
}

SDataInstance STraceFile::currentRecordData() const
{
    STraceFileEntry *e = currentEntry();
    const STraceRecordCacheEntry *c = e ? e->cached(e->currentRecord) : nullptr;
    return c ? c->header : SDataInstance();
}

// Returns only those record header fields that hold more than a single value, looked up by name in
// the decoded header. The list is empty when the current record is not in the window.
QList<SDataInstance> STraceFile::currentRecordHeaders() const
{
    QList<SDataInstance> list;
    STraceFileEntry *e = currentEntry();
    const STraceRecordCacheEntry *c = e ? e->cached(e->currentRecord) : nullptr;
    SRecordHeader *header = STraceDefinitions().recordHeader();
    if (!c || !header)
        return list;
    for (int i = 0; i < header->fieldCount(); ++i) {
        SDataField *field = header->fieldAt(i);
        if (field && !field->isSingleValue())
            list.append(c->header.lookup(field->name()));
    }
    return list;
}

QList<SDataInstance> STraceFile::currentProtocolHeaders() const
{
    STraceFileEntry *e = currentEntry();
    const STraceRecordCacheEntry *c = e ? e->cached(e->currentRecord) : nullptr;
    return c ? c->headers : QList<SDataInstance>();
}

// 0 also stands for a current record that is not in the window.
int STraceFile::currentRecordIsControl() const
{
    STraceFileEntry *e = currentEntry();
    const STraceRecordCacheEntry *c = e ? e->cached(e->currentRecord) : nullptr;
    return c ? c->control : 0;
}

bool STraceFile::currentRecordIsFragment() const
{
    STraceFileEntry *e = currentEntry();
    const STraceRecordCacheEntry *c = e ? e->cached(e->currentRecord) : nullptr;
    return c && c->fragment;
}

// Collects the distinct node ids of all records in the order they first appear, the originating
// node before the tracing node. The result is kept in the entry, so later calls skip the scan.
QList<int> STraceFile::nodeIds()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !e->nodeIds.isEmpty() || !hasRecords())
        return e ? e->nodeIds : QList<int>();
    STraceFileWaitCursor wait;
    // Read from the stored text, as a rule reads a field: no record is
    // decoded for it.
    const QStringList origPath = traceFileHeaderFieldPath(QStringLiteral("orig_node"));
    const QStringList tracingPath = traceFileHeaderFieldPath(QStringLiteral("tracing_node"));
    QSet<int> seen;
    const quint64 count = e->data.recordCount();
    for (quint64 record = 0; record < count; ++record) {
        QString text = e->data.recordText(record);
        // Line breaks are taken out first, so that a value running over two lines is read as one.
        text.remove(QLatin1Char('\n'));
        for (const QStringList *path : {&origPath, &tracingPath}) {
            bool found = false;
            bool closed = false;
            const int id = searchRuleValue(*path, text, &found, &closed).toInt();
            if (found && closed && !seen.contains(id)) {
                seen.insert(id);
                e->nodeIds.append(id);
            }
        }
    }
    if (count > 0)
        setCurrentRecord(count - 1, false);
    return e->nodeIds;
}

// ---- showing, hiding and marking

void STraceFile::hideRecord(quint64 record)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    STraceFileWaitCursor wait;
    // An empty set stands for all shown, so it must be filled with true before one bit can be
    // cleared.
    if (e->visibleSet.size() == 0) {
        e->visibleSet.init(e->data.recordCount());
        e->visibleSet.fill(true);
    }
    e->visibleSet.clearBit(record);
    e->hiddenRecords.append(record);
    e->dropOrder();
}

// Replaces the earlier hiding instead of adding to it: everything is shown again first, and the
// list of hidden records starts afresh. An empty result therefore leaves all records visible.
void STraceFile::setFilterResult(const std::vector<quint64> &hidden)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    showAllRecords();
    e->hiddenRecords.clear();
    if (hidden.empty())
        return;
    STraceFileWaitCursor wait;
    if (e->visibleSet.size() == 0) {
        e->visibleSet.init(e->data.recordCount());
        e->visibleSet.fill(true);
    }
    for (quint64 record : hidden) {
        e->visibleSet.clearBit(record);
        e->hiddenRecords.append(record);
    }
    e->dropOrder();
}

void STraceFile::showRecord(quint64 record)
{
    STraceFileEntry *e = currentEntry();
    // Without a set every record is shown already.
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return;
    e->visibleSet.setBit(record);
    e->dropOrder();
}

void STraceFile::showAllRecords()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return;
    STraceFileWaitCursor wait;
    e->visibleSet.init(e->data.recordCount());
    e->visibleSet.fill(true);
    e->dropOrder();
}

void STraceFile::hideAllRecords()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    STraceFileWaitCursor wait;
    e->visibleSet.init(e->data.recordCount());
    e->visibleSet.fill(false);
    e->dropOrder();
}

quint64 STraceFile::visibleRecordCount() const
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return 0;
    return e->visibleSet.size() == 0 ? e->data.recordCount() : e->visibleSet.count();
}

// Gives the record in a row of the unsorted table. Without a set the row is the record; with
// record 1 hidden, row 0 is record 0 and row 1 is record 2. rowForRecord goes the other way.
quint64 STraceFile::recordForRow(quint64 row) const
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return row;
    return e->visibleRows->seek(row);
}

quint64 STraceFile::rowForRecord(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return record;
    return e->visibleSet.rank(true, record);
}

bool STraceFile::isRecordVisible(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    if (!e || record >= e->data.recordCount())
        return false;
    return e->visibleSet.size() == 0 || e->visibleSet.testBit(record);
}

// Steps back to the nearest shown record before this one. Record 0 has none before it and returns
// itself, which also keeps record - 1 from wrapping round.
quint64 STraceFile::previousVisibleRecord(quint64 record) const
{
    if (record == 0)
        return 0;
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return record - 1;
    return e->visibleSet.find(true, record - 1, false);
}

quint64 STraceFile::nextVisibleRecord(quint64 record) const
{
    const quint64 count = recordCount();
    if (record >= count)
        return count == 0 ? 0 : count - 1;
    STraceFileEntry *e = currentEntry();
    // With nothing hidden the step is plain addition, so the last record gives recordCount(), one
    // past the end.
    if (!e || !hasRecords() || e->visibleSet.size() == 0)
        return record + 1;
    return e->visibleSet.find(true, record + 1, true);
}

QList<quint64> STraceFile::hiddenRecords() const
{
    QList<quint64> list;
    if (STraceFileEntry *e = currentEntry()) {
        for (quint64 i = 0; i < e->hiddenRecords.size(); ++i)
            list.append(e->hiddenRecords.at(i));
    }
    return list;
}

quint64 STraceFile::hiddenRecordCount() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->hiddenRecords.size() : 0;
}

void STraceFile::markRecord(quint64 record)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    // Here an empty set means that nothing is marked, the reverse of visibleSet, so the new set is
    // filled with false.
    if (e->markedSet.size() == 0) {
        STraceFileWaitCursor wait;
        e->markedSet.init(e->data.recordCount());
        e->markedSet.fill(false);
    }
    e->markedSet.setBit(record);
}

void STraceFile::unmarkRecord(quint64 record)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->markedSet.size() == 0)
        return;
    e->markedSet.clearBit(record);
}

bool STraceFile::isRecordMarked(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->markedSet.size() == 0)
        return false;
    return e->markedSet.testBit(record);
}

void STraceFile::markAllRecords()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    STraceFileWaitCursor wait;
    e->markedSet.init(e->data.recordCount());
    e->markedSet.fill(true);
}

void STraceFile::unmarkAllRecords()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords() || e->markedSet.size() == 0)
        return;
    STraceFileWaitCursor wait;
    e->markedSet.init(e->data.recordCount());
    e->markedSet.fill(false);
}

namespace {

// A search from a row whose progress the file passes on. False when nothing
// matched.
bool traceFileFindWithProgress(STraceFile *file, STraceFileRecordFinder *finder, quint64 from, quint64 *at)
{
    STraceFileWaitCursor wait;
    QMetaObject::Connection c = QObject::connect(finder, &STraceFileRecordFinder::progress, file,
                                                 &STraceFile::findProgress);
    bool found = false;
    *at = finder->find(from, found, true);
    QObject::disconnect(c);
    return found;
}

} // namespace

void STraceFile::showMarkedRecords()
{
    showOnlyFlagged(RecordFlag::Marked);
}

void STraceFile::hideMarkedRecords()
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    e->visibleSet.init(e->data.recordCount());
    // Starts from all records shown, so the result is everything but the marked ones, whatever was
    // hidden before. hideFlagged alone would keep the earlier hiding.
    e->visibleSet.fill(true);
    hideFlagged(RecordFlag::Marked);
}

// ---- rule engines

STraceFileRecordFinder *STraceFile::currentFinder() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->finder.get() : nullptr;
}

STraceFileRecordFilter *STraceFile::currentFilter() const
{
    STraceFileEntry *e = currentEntry();
    return e ? e->filter.get() : nullptr;
}

void STraceFile::setAndSearch(bool on)
{
    // Changes the finders of all open files, not just the current one, and leaves the filters as
    // they are.
    for (const auto &entry : traceFileRegistry().entries)
        entry->finder->setMatchAny(!on);
}

// Returns 0 both for a match in row 0 and for no match; findFrom(0) tells them apart with -1.
quint64 STraceFile::findFirst()
{
    STraceFileRecordFinder *finder = currentFinder();
    if (!finder)
        return 0;
    quint64 row = 0;
    return traceFileFindWithProgress(this, finder, 0, &row) ? row : 0;
}

qint64 STraceFile::findFrom(quint64 row)
{
    STraceFileRecordFinder *finder = currentFinder();
    if (!finder)
        return -1;
    quint64 at = 0;
    return traceFileFindWithProgress(this, finder, row, &at) ? qint64(at) : -1;
}

void STraceFile::applyFilter()
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return;
    QMetaObject::Connection c =
        connect(e->filter.get(), &STraceFileRecordFinder::progress, this, &STraceFile::filterProgress);
    e->filter->apply();
    disconnect(c);
}

namespace {

// Looks both paths up once when constructed, so that a scan over many records does not search the
// record header for each of them.
struct STraceRelationPaths
{
    QStringList node = traceFileHeaderFieldPath(QStringLiteral("orig_node"));
    QStringList sequence = traceFileHeaderFieldPath(QStringLiteral("msg_no"));
};

bool traceFileRelation(const STraceFileData &data, quint64 record, const STraceRelationPaths &paths, QString *node,
                       QString *sequence)
{
    QString text = data.recordText(record);
    text.remove(QLatin1Char('\n'));
    bool foundNode = false, foundSequence = false, closed = false;
    *node = searchRuleValue(paths.node, text, &foundNode, &closed);
    *sequence = searchRuleValue(paths.sequence, text, &foundSequence, &closed);
    // One of the two values is enough for a relation.
    return foundNode || foundSequence;
}

} // namespace

bool STraceFile::relationOf(quint64 record, QString *node, QString *sequence) const
{
    STraceFileEntry *e = currentEntry();
    if (!e || record >= recordCount())
        return false;
    return traceFileRelation(e->data, record, STraceRelationPaths(), node, sequence);
}

// Two records are related when node and sequence are both equal, so the given record itself is
// among those marked. Marking starts from a fresh set and so replaces the previous relation.
void STraceFile::markRelatedRecords(quint64 record, bool mark)
{
    STraceFileEntry *e = currentEntry();
    QString node, sequence;
    if (!e || !hasRecords() || !relationOf(record, &node, &sequence))
        return;
    STraceFileWaitCursor wait;
    const quint64 count = e->data.recordCount();
    if (mark || e->relatedSet.size() != count) {
        e->relatedSet.init(count);
        // The set was only just made with its new size, so there is nothing to unmark.
        if (!mark)
            return;
    }
    // Every record, shown or not: a relation does not depend on the view.
    const STraceRelationPaths paths;
    QString n, q;
    for (quint64 r = 0; r < count; ++r) {
        if (traceFileRelation(e->data, r, paths, &n, &q) && n == node && q == sequence) {
            if (mark)
                e->relatedSet.setBit(r);
            else
                e->relatedSet.clearBit(r);
        }
    }
}

void STraceFile::unmarkRelatedRecords(quint64 record)
{
    markRelatedRecords(record, false);
}

// ---- the record table's flag sets

namespace {

// Null means that there is no current file. The methods that merely read flags pass currentEntry()
// straight in and test the result once.
SFlagSet *traceFileFlagSet(STraceFileEntry *e, STraceFile::RecordFlag flag)
{
    if (!e)
        return nullptr;
    switch (flag) {
    case STraceFile::RecordFlag::Marked:
        return &e->markedSet;
    case STraceFile::RecordFlag::Related:
        return &e->relatedSet;
    case STraceFile::RecordFlag::HiddenByHide:
        return &e->hideSet;
    case STraceFile::RecordFlag::HiddenByFilter:
        return &e->filterSet;
    }
    return nullptr;
}

// The set sized to the file, made all clear the first time.
SFlagSet *traceFileSizedSet(STraceFileEntry *e, SFlagSet *set, bool initial)
{
    const quint64 count = e->data.recordCount();
    // A set of any other size is rebuilt, which loses its bits, so this has to come before the
    // first bit is set and not after.
    if (set->size() != count) {
        set->init(count);
        if (initial)
            set->fill(true);
    }
    return set;
}

} // namespace

bool STraceFile::hasFlag(RecordFlag flag, quint64 record) const
{
    SFlagSet *set = traceFileFlagSet(currentEntry(), flag);
    return set && set->testBit(record);
}

quint64 STraceFile::flagCount(RecordFlag flag) const
{
    SFlagSet *set = traceFileFlagSet(currentEntry(), flag);
    return set ? set->count() : 0;
}

quint64 STraceFile::flaggedRecord(RecordFlag flag, quint64 n) const
{
    SFlagSet *set = traceFileFlagSet(currentEntry(), flag);
    return set ? set->select(true, n) : 0;
}

quint64 STraceFile::flagRank(RecordFlag flag, quint64 record) const
{
    SFlagSet *set = traceFileFlagSet(currentEntry(), flag);
    return set ? set->rank(true, record) : 0;
}

void STraceFile::setFlag(RecordFlag flag, quint64 record, bool on)
{
    STraceFileEntry *e = currentEntry();
    if (!e || record >= recordCount())
        return;
    SFlagSet *set = traceFileFlagSet(e, flag);
    if (on)
        traceFileSizedSet(e, set, false)->setBit(record);
    else
        set->clearBit(record);
}

void STraceFile::clearFlags(RecordFlag flag)
{
    STraceFileEntry *e = currentEntry();
    SFlagSet *set = traceFileFlagSet(e, flag);
    // A set that was found implies an entry, so e needs no test of its own. An already clear set
    // is left alone, which saves the rebuild.
    if (set && set->count() > 0) {
        STraceFileWaitCursor wait;
        set->init(e->data.recordCount());
    }
}

// The flag set is copied over the visible set, so earlier hiding is lost. hideFlagged takes its
// records away from those still shown: visible 1111 with flags 0100 leaves 1011.
void STraceFile::showOnlyFlagged(RecordFlag flag)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    STraceFileWaitCursor wait;
    traceFileSizedSet(e, &e->visibleSet, true)->combine(*traceFileFlagSet(e, flag), SFlagSet::Combine::Assign);
    e->dropOrder();
}

void STraceFile::hideFlagged(RecordFlag flag)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    STraceFileWaitCursor wait;
    traceFileSizedSet(e, &e->visibleSet, true)->combine(*traceFileFlagSet(e, flag), SFlagSet::Combine::AndNot);
    e->dropOrder();
}

void STraceFile::removeFlags(RecordFlag from, RecordFlag which)
{
    STraceFileEntry *e = currentEntry();
    if (!e || !hasRecords())
        return;
    SFlagSet *set = traceFileFlagSet(e, from);
    if (set->count() > 0)
        set->combine(*traceFileFlagSet(e, which), SFlagSet::Combine::AndNot);
}

bool STraceFile::isRecordRelated(quint64 record) const
{
    return hasFlag(RecordFlag::Related, record);
}

// ---- row order

void STraceFile::setRowOrder(std::vector<std::pair<quint64, quint64>> &&rows)
{
    STraceFileEntry *e = currentEntry();
    if (!e)
        return;
    e->dropOrder();
    // Row to record in row order; then the same pairs turned round (row,
    // sorted by record) give record to row in one sequential pass.
    for (size_t row = 0; row < rows.size(); ++row) {
        e->rowOrder.append(rows[row].second);
        rows[row].first = row;
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    // Sized to all records, not just the rows; a record that is in no row keeps the 0.
    e->rowOfRecord.fill(0, e->data.recordCount());
    for (const auto &pair : rows)
        e->rowOfRecord.set(pair.second, pair.first);
    rows.clear();
    rows.shrink_to_fit();
    // Set last, so both arrays are filled before any lookup uses them.
    e->ordered = true;
}

void STraceFile::clearRowOrder()
{
    if (STraceFileEntry *e = currentEntry())
        e->dropOrder();
}

bool STraceFile::hasRowOrder() const
{
    STraceFileEntry *e = currentEntry();
    return e && e->ordered;
}

// Uses the sorted order if there is one and the plain row mapping otherwise, so the table can call
// it in both states. The row must lie inside the order, as it is not checked here.
quint64 STraceFile::orderedRecordForRow(quint64 row) const
{
    STraceFileEntry *e = currentEntry();
    if (e && e->ordered)
        return e->rowOrder.at(row);
    return recordForRow(row);
}

quint64 STraceFile::orderedRowForRecord(quint64 record) const
{
    STraceFileEntry *e = currentEntry();
    if (e && e->ordered)
        return e->rowOfRecord.at(record);
    return rowForRecord(record);
}

// Raises or lowers the abort flag that decodeRecords polls. The overload without a parameter can
// only raise it, so this one is needed to lower it again.
void STraceFile::slotAbortFileLoad(bool abort)
{
    STraceLoad::setAborted(abort);
}

void STraceFile::slotAbortFileLoad()
{
    STraceLoad::setAborted(true);
}
