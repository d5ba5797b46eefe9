/*
 * Keeps a growable array of 64-bit integers in an unlinked cache file, with one 1024-entry page of
 * it in memory. Entries are reached through slotFor, which writes back a changed page before it
 * loads another, so clustered access is cheap and scattered access costs a read per jump. A
 * failure to create or write the file stays recorded until clear or fill starts afresh. Even the
 * const methods swap the shared page, so concurrent readers need a lock of their own.
 */
#include "PacketTracer/Readers/SFileBasedArray.h"

#include "Manager/BorvaleManagerApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The initial state matches an empty file: page 0 counts as loaded and is all zeros, so its first
// use needs no read.
struct SFileBasedArray::Private
{
    int fd = -1;
    bool failed = false;
    QString error;
    std::vector<quint64> page = std::vector<quint64>(PageEntries, 0);
    quint64 pageNo = 0;
    // Whoever writes through a slotFor pointer must set this, or the change is lost at the next
    // page swap.
    bool dirty = false;
    quint64 size = 0;

    // Closing the descriptor frees the unlinked file's storage. The page is zeroed so that no old
    // entry shows up in the next file.
    void closeFile()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        pageNo = 0;
        dirty = false;
        std::fill(page.begin(), page.end(), 0);
    }
};

namespace {

// Creates, opens and unlinks a cache file in the folder; -1 and the reason on failure.
int fileBasedArrayCreateCache(const QString &folder, QString *reason)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        *reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        return -1;
    }
    QByteArray templ = QFile::encodeName(QDir(folder).filePath(QStringLiteral("kelio-trace-XXXXXX.cache")));
    // The call overwrites the X characters in templ, so unlink gets the real name; 6 is the length
    // of the suffix .cache.
    int fd = ::mkostemps(templ.data(), 6, O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    ::unlink(templ.constData());
    return fd;
}

// pwrite may store only part of the data or be interrupted by a signal, so the loop resumes where
// the last call stopped.
bool fileBasedArrayWriteAll(int fd, const void *data, size_t bytes, off_t offset)
{
    const char *p = static_cast<const char *>(data);
    while (bytes > 0) {
        ssize_t n = ::pwrite(fd, p, bytes, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

} // namespace

SFileBasedArray::SFileBasedArray()
    : d(std::make_unique<Private>())
{
}

SFileBasedArray::~SFileBasedArray()
{
    d->closeFile();
}

quint64 SFileBasedArray::size() const
{
    return d->size;
}

bool SFileBasedArray::isValid() const
{
    return !d->failed;
}

QString SFileBasedArray::errorString() const
{
    return d->error;
}

bool SFileBasedArray::ensureFile() const
{
    if (d->fd >= 0)
        return true;
    if (d->failed)
        return false;
    // QDir::tempPath() is empty for a TMPDIR that does not exist: name the
    // folder that was asked for.
    QString tempFolder = QDir::tempPath();
    if (tempFolder.isEmpty())
        tempFolder = qEnvironmentVariable("TMPDIR");
    QString reason;
    d->fd = fileBasedArrayCreateCache(tempFolder, &reason);
    if (d->fd < 0) {
        // The per-user folder, made when missing; asked for an empty name,
        // the call answers the folder with a closing '/'.
        QString userFolder = BorvaleManagerApp::userFilePath(QString());
        userFolder.chop(1);
        QString userReason;
        d->fd = fileBasedArrayCreateCache(userFolder, &userReason);
        if (d->fd < 0) {
            d->failed = true;
            d->error = QStringLiteral("Cannot create the index cache in %1 (%2) nor in %3 (%4).")
                           .arg(QDir::toNativeSeparators(tempFolder), reason,
                                QDir::toNativeSeparators(userFolder), userReason);
            return false;
        }
    }
    return true;
}

bool SFileBasedArray::flushPage() const
{
    if (!d->dirty)
        return true;
    d->dirty = false;
    const off_t offset = off_t(d->pageNo * PageEntries * sizeof(quint64));
    if (!fileBasedArrayWriteAll(d->fd, d->page.data(), PageEntries * sizeof(quint64), offset)) {
        d->failed = true;
        d->error = QStringLiteral("Cannot write the index cache (%1).")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// The pointer serves until a call for another page replaces the contents. An index equal to size
// is let through because append needs the slot after the last entry. Index 2500 gives page 2, slot
// 2500 - 2048 = 452.
quint64 *SFileBasedArray::slotFor(quint64 index) const
{
    if (index > d->size || d->fd < 0)
        return nullptr;
    const quint64 pageNo = index / PageEntries;
    if (pageNo != d->pageNo) {
        // The old page must go out before pageNo changes, since flushPage takes its file offset
        // from pageNo.
        if (!flushPage())
            return nullptr;
        d->pageNo = pageNo;
        const size_t bytes = PageEntries * sizeof(quint64);
        char *buf = reinterpret_cast<char *>(d->page.data());
        size_t got = 0;
        const off_t offset = off_t(pageNo * bytes);
        while (got < bytes) {
            ssize_t n = ::pread(d->fd, buf + got, bytes - got, offset + off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // Slots beyond what was ever written hold no entry yet.
        std::memset(buf + got, 0, bytes - got);
    }
    return &d->page[index - pageNo * PageEntries];
}

quint64 SFileBasedArray::at(quint64 index) const
{
    if (index >= d->size)
        return 0;
    const quint64 *slot = slotFor(index);
    return slot ? *slot : 0;
}

void SFileBasedArray::set(quint64 index, quint64 value)
{
    if (index > d->size || !ensureFile())
        return;
    if (quint64 *slot = slotFor(index)) {
        *slot = value;
        d->dirty = true;
    }
}

bool SFileBasedArray::append(quint64 value)
{
    // failed is tested as well because ensureFile returns true for an open file, even after a
    // write to it failed.
    if (!ensureFile() || d->failed)
        return false;
    quint64 *slot = slotFor(d->size);
    if (!slot)
        return false;
    *slot = value;
    d->dirty = true;
    ++d->size;
    return true;
}

bool SFileBasedArray::append(const quint64 *values, quint64 count)
{
    while (count > 0) {
        if (!ensureFile() || d->failed)
            return false;
        quint64 *slot = slotFor(d->size);
        if (!slot)
            return false;
        // Copies no further than the page end: with size 1000 and count 100, 24 entries go here
        // and 76 into the next page. Entries already added stay if a later page fails.
        const quint64 inPage = PageEntries - (d->size % PageEntries);
        const quint64 n = std::min(inPage, count);
        std::memcpy(slot, values, n * sizeof(quint64));
        d->dirty = true;
        d->size += n;
        values += n;
        count -= n;
    }
    return true;
}

void SFileBasedArray::clear()
{
    d->closeFile();
    d->failed = false;
    d->error.clear();
    d->size = 0;
    // Creating the file here, not at the first append, lets a caller test isValid right after
    // clear.
    ensureFile();
}

bool SFileBasedArray::fill(quint64 value, quint64 count)
{
    const bool cursor = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    d->closeFile();
    d->failed = false;
    d->error.clear();
    d->size = 0;
    bool ok = ensureFile();
    if (ok) {
        std::vector<quint64> block(PageEntries * 16, value);
        const size_t blockBytes = block.size() * sizeof(quint64);
        quint64 written = 0;
        while (ok && written < count) {
            const quint64 n = std::min<quint64>(block.size(), count - written);
            ok = fileBasedArrayWriteAll(d->fd, block.data(), size_t(n) * sizeof(quint64),
                          off_t(written * sizeof(quint64)));
            written += n;
        }
        Q_UNUSED(blockBytes)
        if (ok) {
            d->size = count;
            // closeFile left pageNo at 0 with a zeroed page, so slotFor(0) would take page 0 as
            // loaded and serve zeros. This out-of-range number forces a read of what was just
            // written.
            d->pageNo = ~quint64(0);
            slotFor(0);
        } else {
            d->failed = true;
            d->error = QStringLiteral("Cannot write the index cache (%1).")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    return ok;
}
