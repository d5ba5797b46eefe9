#pragma once

#include "PacketTracer/Readers/SDataInstance.h"
#include "PacketTracer/Readers/STraceFileData.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <utility>
#include <vector>

class STraceFileRecordFilter;
class STraceFileRecordFinder;
struct STraceFileEntry;

// Receives the messages meant for the user about one open file.
class STraceFileMessageHandler
{
public:
    virtual ~STraceFileMessageHandler();
    virtual void message(const QString &text) = 0;
};

// Face of the process-wide registry of open trace files. It holds no data of
// its own: every operation works on the registry's current entry, so callers
// make a short-lived object wherever they need one.
class STraceFile : public QObject
{
    Q_OBJECT
public:
    explicit STraceFile(QObject *parent = nullptr);
    ~STraceFile() override;

    void setCurrentIndex(int index);
    int currentIndex() const;
    int fileCount() const;
    // Appends a new empty entry; the current index stays.
    void addFile();
    // Takes the entry out; an index without an entry changes nothing.
    void removeFile(int index);
    bool clearCurrentFile();
    int indexOfFile(const QString &path) const;
    // A number that tells the current entry apart from every other entry
    // ever made; 0 with no current entry.
    quint64 currentEntryId() const;

    // Reads a trace file into the current entry; false when it could not be
    // read (lastError() says why) or the read was cancelled.
    bool load(const QString &path);
    QString lastError() const;
    // The last load failed because its index cache could not be made.
    bool lastErrorIsCache() const;

    STraceFileData currentFileData() const;
    QString currentFilePath() const;
    bool hasRecords() const;
    quint64 recordCount() const;
    QString recordText(quint64 record) const;
    // Name of the first protocol map entry with the number; null when none.
    QString protocolName(int number) const;
    QStringList protocolNames() const;

    // The current entry's handler; setting one deletes the previous one.
    void setMessageHandler(STraceFileMessageHandler *handler);
    STraceFileMessageHandler *messageHandler() const;

    // ---- records and the cache window
    int cacheSize() const;
    void setCacheSize(int size);
    void decodeRecords(quint64 first, quint64 last, bool withLog);
    bool setCurrentRecord(quint64 record, bool reload);
    quint64 currentRecord() const;
    quint64 cacheFirst() const;
    quint64 cacheLast() const;
    // Reads of the current record; empty when it is not in the cache.
    SDataInstance currentRecordData() const;
    QList<SDataInstance> currentRecordHeaders() const;
    QList<SDataInstance> currentProtocolHeaders() const;
    int currentRecordIsControl() const;
    bool currentRecordIsFragment() const;
    QList<int> nodeIds();

    // ---- showing, hiding and marking
    void hideRecord(quint64 record);
    // A filter's result: every record shown, then these hidden (in this
    // order), and they alone make the hidden list.
    void setFilterResult(const std::vector<quint64> &hidden);
    void showRecord(quint64 record);
    void showAllRecords();
    void hideAllRecords();
    quint64 visibleRecordCount() const;
    quint64 recordForRow(quint64 row) const;
    // The row of a shown record (the rows before it); the inverse of recordForRow.
    quint64 rowForRecord(quint64 record) const;
    bool isRecordVisible(quint64 record) const;
    quint64 previousVisibleRecord(quint64 record) const;
    quint64 nextVisibleRecord(quint64 record) const;
    QList<quint64> hiddenRecords() const;
    quint64 hiddenRecordCount() const;
    void markRecord(quint64 record);
    void unmarkRecord(quint64 record);
    bool isRecordMarked(quint64 record) const;
    void markAllRecords();
    void unmarkAllRecords();
    void showMarkedRecords();
    void hideMarkedRecords();

    // ---- the record table's flag sets, one bit per record of the file
    // Marked and related records, and the hidden ones by what hid them. A
    // set never set up reads as all clear.
    enum class RecordFlag { Marked, Related, HiddenByHide, HiddenByFilter };
    bool hasFlag(RecordFlag flag, quint64 record) const;
    quint64 flagCount(RecordFlag flag) const;
    // The n-th flagged record in record order, and how many flagged records
    // come before a record: one rank look-up each, not a walk.
    quint64 flaggedRecord(RecordFlag flag, quint64 n) const;
    quint64 flagRank(RecordFlag flag, quint64 record) const;
    void setFlag(RecordFlag flag, quint64 record, bool on);
    void clearFlags(RecordFlag flag);
    // Shows exactly the flagged records; or hides the flagged records and
    // leaves the others as they are. Whole words at a time.
    void showOnlyFlagged(RecordFlag flag);
    void hideFlagged(RecordFlag flag);
    // Takes the flags of one set out of another (e.g. the marked records
    // out of those hidden by Hide).
    void removeFlags(RecordFlag from, RecordFlag which);
    bool isRecordRelated(quint64 record) const;

    // ---- the rule engines
    STraceFileRecordFinder *currentFinder() const;
    STraceFileRecordFilter *currentFilter() const;
    void setAndSearch(bool on);
    quint64 findFirst();
    qint64 findFrom(quint64 row);
    void applyFilter();
    // Marks as related every record, shown or not, with the record's
    // originating node and message sequence number (the related set is
    // emptied first); false unmarks those records only.
    void markRelatedRecords(quint64 record, bool mark);
    void unmarkRelatedRecords(quint64 record);
    // The originating node and message sequence number words of a record,
    // read from its stored text; false when the record has neither.
    bool relationOf(quint64 record, QString *node, QString *sequence) const;

    // ---- a sorted table's order, kept with the file's paged arrays
    // Takes (key, record) pairs in row order and keeps them as the order.
    void setRowOrder(std::vector<std::pair<quint64, quint64>> &&rows);
    void clearRowOrder();
    bool hasRowOrder() const;
    quint64 orderedRecordForRow(quint64 row) const;
    quint64 orderedRowForRecord(quint64 record) const;

signals:
    void readProgress(int percent);
    void findProgress(int percent);
    void filterProgress(int percent);

public slots:
    void slotAbortFileLoad(bool abort);
    void slotAbortFileLoad();

private:
    STraceFileEntry *currentEntry() const;
};
