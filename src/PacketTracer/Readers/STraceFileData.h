#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class SRandomAccessFile;
class SRecordLineMapper;

// How the open check sees one record's text (line feeds removed): the
// blank-separated pieces from the character after "<rechdr> " up to
// "<action>", and whether the action part (with its queue part, when the
// text has one) holds the right number of pieces.
struct STraceRecordLayout
{
    qsizetype headerPieces = 0;
    bool actionOk = false;
};
STraceRecordLayout traceRecordLayout(const QString &text);

// What the snapshot reader learns of one trace file: head values, protocol
// map, record count, and the two on-disk indexes through which any record's
// text is fetched. Copies share one record; the last copy frees it and with
// it the index caches.
class STraceFileData
{
public:
    using ProtocolMap = QList<QPair<int, QString>>;

    STraceFileData();
    ~STraceFileData();
    STraceFileData(const STraceFileData &) = default;
    STraceFileData &operator=(const STraceFileData &) = default;

    QString path() const;
    void setPath(const QString &path);
    QString fileName() const;
    void setFileName(const QString &name);
    QString version() const;
    void setVersion(const QString &text);
    QString scenario() const;
    void setScenario(const QString &text);
    QString comments() const;
    void setComments(const QString &text);
    const ProtocolMap &protocolMap() const;
    void addProtocol(int number, const QString &name);
    quint64 recordCount() const;
    void setRecordCount(quint64 count);
    qint64 fileSize() const;
    void setFileSize(qint64 size);
    QString lastModified() const;
    void setLastModified(const QString &text);

    SRandomAccessFile *lines() const;
    SRecordLineMapper *recordLines() const;

    // The text of record i: from the line of its start tag to the line of
    // the next record's (or of "</body>"). Null for a record past the end.
    QString recordText(quint64 record) const;
    QByteArray recordBytes(quint64 record) const;

    // What the indexing pass learnt of the record layouts, so that the open
    // check needs no second read of the records: record 0's header piece
    // count, the first record with another count, and the first record with
    // record 0's count whose action part is wrong.
    static constexpr quint64 NoRecord = ~quint64(0);
    void setLayoutSummary(qsizetype firstHeaderPieces, quint64 firstOtherCount, quint64 firstBadAction);
    void forgetLayoutSummary();
    bool hasLayoutSummary() const;
    // The first record whose text does not hold `expected` header pieces and
    // a right action part; NoRecord when every record does. Only with a summary.
    quint64 firstBadLayout(qsizetype expected) const;

    // Why the last load failed, when it did.
    QString errorString() const;
    void setErrorString(const QString &text);

    // Empties every value and both indexes (the error text stays).
    void clear();

private:
    struct Private;
    std::shared_ptr<Private> d;
};
