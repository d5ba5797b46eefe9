/*
 * Gives random access to the lines of a file through an index of line start offsets, closed by the
 * offset of the file's end. open runs indexLines when the index is empty; that reads the file in
 * blocks, hands each to STraceScan and to the observer if there is one, and reports progress.
 * bytes and text then turn a half-open line range into two index lookups and one read. A run that
 * is aborted or fails clears the index, so a later open starts over.
 */
#include "PacketTracer/Readers/SRandomAccessFile.h"

#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/Readers/STraceScan.h"

#include <QFile>
#include <QStringDecoder>

#include <limits>

namespace {
qint64 s_randomAccessBlockSize = SRandomAccessFile::BlockSize;
} // namespace

void SRandomAccessFile::setReadBlockSize(qint64 bytes)
{
    // At least 1 so that a read can advance, at most 64 MiB so that the size fits the int cast in
    // indexLines. All instances share the value, and a run picks it up once at its start.
    s_randomAccessBlockSize = qBound<qint64>(1, bytes, qint64(1) << 26);
}

qint64 SRandomAccessFile::readBlockSize()
{
    return s_randomAccessBlockSize;
}

struct SRandomAccessFile::Private
{
    QString path;
    QFile file;
    SFileBasedArray index;
    Terminator terminator = LF;
    QByteArray encoding;
    QString error;
};

SRandomAccessFile::SRandomAccessFile(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

SRandomAccessFile::~SRandomAccessFile() = default;

QString SRandomAccessFile::fileName() const
{
    return d->path;
}

void SRandomAccessFile::setFileName(const QString &path)
{
    d->file.close();
    // The index must go with the old file, or open would find it non-empty and skip indexing the
    // new one. The encoding is kept.
    d->index.clear();
    d->terminator = LF;
    d->error.clear();
    d->path = path;
    d->file.setFileName(path);
}

bool SRandomAccessFile::isOpen() const
{
    return d->file.isOpen();
}

bool SRandomAccessFile::open()
{
    if (!d->file.isOpen() && !d->file.open(QIODevice::ReadOnly)) {
        d->error = d->file.errorString();
        return false;
    }
    if (d->index.size() == 0 && indexLines() != Indexed) {
        // indexLines leaves an opened file open even when it fails, so it is closed here for
        // isOpen to agree with the result.
        d->file.close();
        return false;
    }
    return true;
}

qint64 SRandomAccessFile::fileSize() const
{
    return d->file.isOpen() ? d->file.size() : QFile(d->path).size();
}

QString SRandomAccessFile::errorString() const
{
    return d->error;
}

void SRandomAccessFile::setEncoding(const QByteArray &name)
{
    d->encoding = name;
}

// The first newline or NUL in the sample decides: the bytes a, CR, LF stop at index 2 with a CR
// before it and give CRLF. A NUL, or no newline at all, gives LF.
SRandomAccessFile::Terminator SRandomAccessFile::detectTerminator(const char *data, qint64 size)
{
    const qint64 n = qMin(size, DetectSize);
    for (qint64 i = 0; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\0')
            return (i > 0 && data[i] == '\n' && data[i - 1] == '\r') ? CRLF : LF;
    }
    return LF;
}

SRandomAccessFile::IndexResult SRandomAccessFile::indexLines(const BlockObserver &observer)
{
    d->index.clear();
    d->terminator = LF;
    if (!d->file.isOpen() && !d->file.open(QIODevice::ReadOnly)) {
        d->error = d->file.errorString();
        return Failed;
    }
    // clear has just tried to create the cache file, so a failure shows here before any reading.
    if (!d->index.isValid()) {
        d->error = d->index.errorString();
        return Failed;
    }
    d->file.seek(0);
    {
        const QByteArray head = d->file.read(DetectSize);
        d->terminator = detectTerminator(head.constData(), head.size());
        d->file.seek(0);
    }
    const qint64 total = d->file.size();
    emit readProgress(0);
    int lastPercent = 0;

    const qint64 blockSize = s_randomAccessBlockSize;
    QByteArray buffer(int(blockSize), Qt::Uninitialized);
    std::vector<qint64> starts;
    starts.reserve(size_t(blockSize / 16 + 1));
    std::vector<qint64> odd;
    qint64 offset = 0;
    quint64 lines = 1; // line starts so far; line 0 starts the file
    char previous = 0;
    quint64 zero = 0;
    d->index.append(&zero, 1);

    auto fail = [this](const QString &why) {
        d->error = why;
        d->index.clear();
        emit readProgress(0);
        return Failed;
    };

    const bool crlf = d->terminator == CRLF;
    const bool wantOdd = bool(observer);
    for (;;) {
        if (STraceLoad::isAborted()) {
            d->index.clear();
            emit readProgress(0);
            return Aborted;
        }
        const qint64 got = d->file.read(buffer.data(), blockSize);
        if (got < 0)
            return fail(d->file.errorString());
        if (got == 0)
            break;
        const char *data = buffer.constData();
        starts.clear();
        odd.clear();
        const bool oddTruncated = STraceScan::lineEnds(data, got, offset, crlf, wantOdd, previous, starts, odd);
        // Taken before lines grows: the number of the line in which this block begins, possibly in
        // its middle.
        const quint64 firstLine = lines - 1;
        if (!starts.empty()) {
            if (!d->index.append(reinterpret_cast<const quint64 *>(starts.data()), starts.size()))
                return fail(d->index.errorString());
            lines += starts.size();
        }
        if (observer) {
            // The block refers to buffer, starts and odd, which the next pass overwrites, so an
            // observer must copy what it wants to keep.
            const Block block{data, got, offset, firstLine, &starts, &odd, oddTruncated};
            if (!observer(block)) {
                d->index.clear();
                emit readProgress(0);
                return STraceLoad::isAborted() ? Aborted : Failed;
            }
        }
        // Tells the next scan what stood before its first byte, for a CR and LF split between two
        // reads.
        previous = data[got - 1];
        offset += got;
        const int percent = total > 0 ? int(qMin<qint64>(100, offset * 100 / total)) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            emit readProgress(percent);
        }
    }
    // The last entry is the offset just past the file's last byte.
    d->index.append(quint64(offset));
    // The results of the first and last append are not looked at where they are made; a failure in
    // either shows up here.
    if (!d->index.isValid())
        return fail(d->index.errorString());
    if (lastPercent != 100)
        emit readProgress(100);
    return Indexed;
}

quint64 SRandomAccessFile::lineCount() const
{
    return d->index.size();
}

quint64 SRandomAccessFile::lineOffset(quint64 line) const
{
    return d->index.at(line);
}

SRandomAccessFile::Terminator SRandomAccessFile::terminator() const
{
    return d->terminator;
}

QByteArray SRandomAccessFile::bytes(quint64 firstLine, quint64 endLine) const
{
    // endLine may name the closing entry, which makes the last line readable: with entries 0, 3
    // and 5, bytes(1, 2) returns the two bytes from offset 3. Each refusal in this method gives a
    // null array.
    if (!(firstLine < endLine && endLine < lineCount()) || !d->file.isOpen())
        return {};
    const quint64 start = d->index.at(firstLine);
    const quint64 end = d->index.at(endLine);
    if (end <= start)
        return {};
    const qint64 length = qint64(end - start);
    if (length > qint64(std::numeric_limits<int>::max() / 2))
        return {};
    QByteArray data(int(length), Qt::Uninitialized);
    if (!d->file.seek(qint64(start)) || d->file.read(data.data(), length) != length)
        return {};
    return data;
}

QString SRandomAccessFile::text(quint64 firstLine, quint64 endLine) const
{
    QByteArray data = bytes(firstLine, endLine);
    if (data.isNull())
        return {};
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    QString result;
    if (d->encoding.isEmpty()) {
        result = QString::fromUtf8(data);
    } else {
        QStringDecoder decoder(d->encoding.constData());
        result = decoder.isValid() ? QString(decoder(data)) : QString::fromUtf8(data);
    }
    // A null string stands for failure above, so text that is merely empty is made non-null to
    // keep the two apart.
    if (result.isNull())
        result = QStringLiteral("");
    // Runs on the decoded text; a CR that no LF follows stays.
    if (d->terminator == CRLF || result.contains(QLatin1Char('\r')))
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}
