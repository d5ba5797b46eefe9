#pragma once

#include "PacketTracer/Readers/STraceFileData.h"

#include <QObject>

class STraceFile;

// Opens a trace file in one streaming pass: the line index is built from the
// same block reads in which a byte-level scanner follows the element
// structure, collects the head values and the protocol map, counts the
// records and notes the line on which each record starts. The same pass
// judges each record's header layout as the open check will, so that the
// check needs no second read of the records.
class STraceSnapshotReader : public QObject
{
    Q_OBJECT
public:
    // Progress goes to the target's readProgress(int) when one is given.
    explicit STraceSnapshotReader(const QString &path, STraceFile *target = nullptr);
    ~STraceSnapshotReader() override;

    // The filled file data, or cleared data (empty path, with an error text)
    // when the file could not be opened, was malformed or the read was cancelled.
    STraceFileData read();

    // Whether runs of plain tags inside records are read several at a time,
    // and records that repeat the tags of an earlier one at once (the
    // default), or each tag on its own; both give the same result, which
    // tests check.
    static void setTagRuns(bool on);

    // Deepest element nesting accepted anywhere in a trace file.
    static constexpr int MaxDepth = 256;

signals:
    void readProgress(int percent);

public slots:
    void emitProgressSignal(int percent);

private:
    QString m_path;
    int m_lastProgress = -1;
};
