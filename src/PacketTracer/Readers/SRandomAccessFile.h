#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SFileBasedArray;

// Line-indexed access to a text file: the byte offset of every line start is
// kept in a paged on-disk array, so the text between any two line starts is
// one positioned read away.
class SRandomAccessFile : public QObject
{
    Q_OBJECT
public:
    enum Terminator { LF, CRLF };
    enum IndexResult { Indexed, Aborted, Failed };

    // One block of the indexing pass, handed to an observer that wants to
    // look at the same bytes (the trace structure scanner does).
    struct Block
    {
        const char *data;
        qint64 size;
        qint64 offset;          // file offset of data[0]
        quint64 firstLine;      // 0-based line holding data[0]
        const std::vector<qint64> *lineStarts; // line starts found in this block, ascending
        // NUL bytes, and line feeds that start no line (CR LF files), in
        // this block, ascending: a record's text is not what its bytes say there.
        const std::vector<qint64> *oddBytes;
        // True when the block held too many odd bytes to list (a run of NULs,
        // such as a hole in a sparse file): the list then holds only the first
        // ones, and no record text of the block is taken as it stands.
        bool oddBytesTruncated;
    };
    // Returns false to stop the pass as failed.
    using BlockObserver = std::function<bool(const Block &)>;

    static constexpr qint64 BlockSize = 1 << 20;
    // The size of the indexing pass's reads (BlockSize unless changed; tests
    // and fuzzing use odd sizes to split the input anywhere).
    static void setReadBlockSize(qint64 bytes);
    static qint64 readBlockSize();
    static constexpr qint64 DetectSize = 16384;

    explicit SRandomAccessFile(QObject *parent = nullptr);
    ~SRandomAccessFile() override;

    QString fileName() const;
    // Discards the previous state (file and line index) and starts anew.
    void setFileName(const QString &path);
    void reset() { setFileName(QString()); }

    // Opens the file read-only and builds the line index when it is still
    // empty. False when the file cannot be opened or indexing did not finish.
    bool open();
    bool isOpen() const;
    // Builds the line index in one pass, handing every block read to the
    // observer too. Tests the load abort flag between blocks.
    IndexResult indexLines(const BlockObserver &observer = {});

    // Number of entries of the line index: lines + 1 after indexing.
    quint64 lineCount() const;
    quint64 lineOffset(quint64 line) const;
    Terminator terminator() const;
    qint64 fileSize() const;

    // The bytes from the start of the first line up to the start of the end line.
    QByteArray bytes(quint64 firstLine, quint64 endLine) const;
    // The same, decoded up to the first NUL byte, every CR LF turned into LF.
    // A null string for an empty or reversed range or a failed read.
    QString text(quint64 firstLine, quint64 endLine) const;

    // The encoding used by text(); UTF-8 unless set.
    void setEncoding(const QByteArray &name);
    QString errorString() const;

    static Terminator detectTerminator(const char *data, qint64 size);

signals:
    void readProgress(int percent);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
