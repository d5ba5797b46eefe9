#pragma once

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class S3DVisualizerScenario;
class SEvent;
class SEventGenerator;
class SEventProcessor;
class SEventQueueHandler;

// Plays a recorded animation file into its scenario's event pipeline: the
// part up to the initialization marker is decoded at construction, on the
// GUI thread; the rest is read on the reader's own thread, one batch per
// request of the drain (which asks only when the queue ran empty).
//
// The reader never holds its mutex while it hands events to the queue, and
// every move of the reading position (rewind, skip) bumps a generation that
// the queue compares under its own lock before taking a batch, so a batch
// read from the old position never reaches the queue.
class SRecordedFileReader : public QThread
{
    Q_OBJECT
public:
    // Longest line read; a longer one is skipped, as on the live link.
    static constexpr qint64 kMaxLineBytes = 16 * 1024 * 1024;
    static constexpr int kInitialBatchSize = 50;

    // Decodes the initialization part (the scenario's pipeline receives its
    // events); isReady() tells whether the file can be played.
    SRecordedFileReader(QObject *parent, S3DVisualizerScenario *scenario, const QString &fileName);
    // Ends the reader thread at once, wherever it waits.
    ~SRecordedFileReader() override;

    bool isReady() const { return m_ready.load(); }
    QString fileName() const { return m_fileName; }

    // Back to the first line after the marker; after the end of the file
    // the file is opened again and the scenario leaves run mode 6.
    void rewind();
    // Leaves the last four lines of the file to be read.
    void skipToEnd();
    // The batch being read, if any, is dropped instead of handed over: the
    // run controls call it before they empty the queue and move.
    void abandonBatch();

    int batchSize() const { return m_batchSize.load(); }
    void setBatchSize(int lines);

    int totalLines() const;
    int initializationLines() const;
    int linesRead() const;
    int initializationLinesConsumed() const;
    // Batches handed to the queue so far, and the progress value the
    // initialization part reached.
    int batchesHandedOver() const { return m_batches.load(); }
    int progressValue() const { return m_progress; }
    // True once the last line was read (the file is closed until a rewind).
    bool isAtEnd() const;

    // One raw line as the reader decodes it: UTF-8, or Latin-1 when the
    // bytes are not valid UTF-8, cut at a NUL byte.
    static QString decodeLine(const QByteArray &bytes);

public slots:
    void requestMoreData();

protected:
    void run() override;

private:
    enum class LineRead { Line, TooLong, End };
    // The file is read through the reader's own block buffer: lines are cut
    // out of it, a line over the limit is passed over without being held,
    // and skipping counts line breaks block by block. All of these run with
    // m_mutex held (or before the thread exists).
    bool fill();
    void seekTo(qint64 offset);
    bool atFileEnd() const;
    qint64 position() const { return m_bufStart + m_bufPos; }
    // Reads the next line without its line break.
    LineRead readRawLine(QByteArray &line);
    // Moves past n lines from the current position; returns the lines
    // passed.
    qint64 skipLines(qint64 n);
    // Counts the lines of the file and finds the marker; leaves the file at
    // its start.
    void scanFile();
    bool readInitializationPart();
    void setProgress(int value, bool done);
    void reportIncompleteFile();
    // After a move of the reading position: stale moves and queued events
    // of the old position go.
    void discardOldPosition();

    QPointer<S3DVisualizerScenario> m_scenario;
    SEventProcessor *m_processor = nullptr;
    SEventGenerator *m_generator = nullptr;
    SEventQueueHandler *m_queue = nullptr;
    QString m_fileName;

    // Guards the file and the counters below between the two threads.
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    // Held around reading and decoding one line on the reader thread, so a
    // move of the position can wait for a line being decoded.
    QMutex m_decodeMutex;
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_bufPos = 0;
    qint64 m_bufStart = 0;
    bool m_requested = false;
    bool m_atEnd = false;
    int m_totalLines = 0;
    int m_initLines = 0;
    int m_linesRead = 0;
    int m_initConsumed = 0;
    qint64 m_afterInitOffset = 0;
    bool m_markerFound = false;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_batchSize{kInitialBatchSize};
    std::atomic<quint64> m_generation{0};
    std::atomic<int> m_batches{0};
    int m_progress = 0;
    QMetaObject::Connection m_moreData;
};
