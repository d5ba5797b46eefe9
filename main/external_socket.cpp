/*
 * Reads newline-ended records from a non-blocking socket and sends bytes over it, with an eventfd
 * that lets another thread end a wait. A socket is initialized, then attached to a descriptor;
 * receiving a line loops over taking a buffered line, waiting and filling the buffer. The buffer
 * and its two positions have no lock, so one thread at a time may read. Closing shuts the
 * connection down and wakes the waiter, while releasing frees the descriptors. Errors go to one
 * process-wide sink, or to qWarning when none is set.
 */
#include "main/external_socket.h"

#include <QDebug>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::mutex s_sinkMutex;
EXTERNAL_ReportSink s_sink;

constexpr qsizetype kExternalSocketChunk = 64 * 1024;

// Drops consumed bytes and keeps readPos <= scanPos <= size by moving both positions by the same
// amount. With 100 bytes, readPos 60 and scanPos 100, the cut leaves 40 bytes, readPos 0 and
// scanPos 40; with readPos 40 nothing moves.
void externalSocketCompact(EXTERNAL_Socket *s)
{
    if (s->readPos == 0)
        return;
    if (s->readPos >= s->inBuffer.size()) {
        s->inBuffer.clear();
        s->readPos = 0;
        s->scanPos = 0;
        return;
    }
    // Move the unread tail to the front only once most of the buffer is used,
    // so framing many short lines stays linear.
    if (s->readPos > s->inBuffer.size() / 2 || s->readPos > kExternalSocketChunk) {
        s->inBuffer.remove(0, s->readPos);
        s->scanPos -= s->readPos;
        s->readPos = 0;
    }
}

} // namespace

void EXTERNAL_SocketSetReportSink(EXTERNAL_ReportSink sink)
{
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    s_sink = std::move(sink);
}

void EXTERNAL_SocketReportError(const char *text)
{
    const QString message = QString::fromLatin1(text);
    EXTERNAL_ReportSink sink;
    {
        // The sink is copied under the lock and called outside it, so a sink may itself set
        // another sink or report an error without a deadlock.
        std::lock_guard<std::mutex> lock(s_sinkMutex);
        sink = s_sink;
    }
    if (sink)
        sink(message);
    else
        qWarning().noquote() << message;
}

void EXTERNAL_SocketReportErrorf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    EXTERNAL_SocketReportError(text.toLatin1().constData());
}

void EXTERNAL_SocketInitialize(EXTERNAL_Socket *s, bool blocking)
{
    s->connected = false;
    s->error = false;
    s->socketFd = -1;
    s->blocking = blocking;
    s->inBuffer.clear();
    s->readPos = 0;
    s->scanPos = 0;
    s->skippingLongLine = false;
    // An existing wake channel is kept, so wakeFd has to be -1 or a live descriptor on entry. The
    // socket descriptor is merely forgotten above, not closed.
    if (s->wakeFd < 0) {
        s->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (s->wakeFd < 0)
            EXTERNAL_SocketReportErrorf("Error creating the wake channel, err = %s", std::strerror(errno));
    }
}

void EXTERNAL_SocketAttach(EXTERNAL_Socket *s, int fd)
{
    if (fd >= 0) {
        // Non-blocking mode is set whatever the blocking flag says: EXTERNAL_SocketFill may call
        // recv again after a full chunk and would otherwise hang there.
        const int flags = ::fcntl(fd, F_GETFL, 0);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    s->socketFd = fd;
    s->connected = fd >= 0;
}

bool EXTERNAL_SocketIsValid(const EXTERNAL_Socket *s)
{
    return s->socketFd.load() >= 0 && s->connected.load() && !s->error.load();
}

// Hands out the next line without its newline. With "ab\ncd" buffered, the first call finds the
// newline at 2, returns "ab" and compacts to "cd"; the second finds none, sets scanPos to 2 and
// returns false, so later calls search only new bytes.
bool EXTERNAL_SocketTakeBufferedLine(EXTERNAL_Socket *s, QByteArray *line)
{
    for (;;) {
        const qsizetype size = s->inBuffer.size();
        if (s->scanPos < s->readPos)
            s->scanPos = s->readPos;
        const char *base = s->inBuffer.constData();
        const void *hit = s->scanPos < size ? std::memchr(base + s->scanPos, '\n', size_t(size - s->scanPos))
                                            : nullptr;
        if (!hit) {
            s->scanPos = size;
            const qsizetype pending = size - s->readPos;
            if (s->skippingLongLine) {
                s->readPos = size;
                externalSocketCompact(s);
            } else if (pending > EXTERNAL_MaxLineLength) {
                EXTERNAL_SocketReportErrorf("A record line longer than %lld bytes was skipped.",
                                            static_cast<long long>(EXTERNAL_MaxLineLength));
                // The flag makes the rest of the line vanish as it arrives, up to its newline, and
                // keeps the report to one per line.
                s->skippingLongLine = true;
                s->readPos = size;
                externalSocketCompact(s);
            }
            return false;
        }
        const qsizetype p = static_cast<const char *>(hit) - base;
        const qsizetype length = p - s->readPos;
        const qsizetype start = s->readPos;
        s->readPos = p + 1;
        s->scanPos = s->readPos;
        if (s->skippingLongLine) {
            s->skippingLongLine = false;
            externalSocketCompact(s);
            continue;
        }
        if (length > EXTERNAL_MaxLineLength) {
            EXTERNAL_SocketReportErrorf("A record line longer than %lld bytes was skipped.",
                                        static_cast<long long>(EXTERNAL_MaxLineLength));
            externalSocketCompact(s);
            continue;
        }
        *line = s->inBuffer.mid(start, length);
        externalSocketCompact(s);
        return true;
    }
}

int EXTERNAL_SocketDataAvailable(EXTERNAL_Socket *s, bool *available)
{
    *available = false;
    if (!EXTERNAL_SocketIsValid(s))
        return 0;
    // A complete line already buffered counts as waiting input.
    if (s->inBuffer.indexOf('\n', s->scanPos > s->readPos ? s->scanPos : s->readPos) >= 0) {
        *available = true;
        return 0;
    }
    pollfd p{s->socketFd.load(), POLLIN, 0};
    const int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
        if (errno == EINTR)
            return 0;
        EXTERNAL_SocketReportErrorf("Error calling select, err = %s", std::strerror(errno));
        return 1;
    }
    *available = rc > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
    return 0;
}

// EXTERNAL_WOKEN means a wake or a timeout. When the socket is ready as well, EXTERNAL_OK is
// returned and the wake is used up.
int EXTERNAL_SocketWait(EXTERNAL_Socket *s, bool wantWrite, int timeoutMs, bool *readable, bool *writable)
{
    if (readable)
        *readable = false;
    if (writable)
        *writable = false;
    if (!EXTERNAL_SocketIsValid(s))
        return EXTERNAL_ERROR;
    pollfd fds[2];
    fds[0] = {s->socketFd.load(), short(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    fds[1] = {s->wakeFd, POLLIN, 0};
    const nfds_t count = s->wakeFd >= 0 ? 2 : 1;
    int rc;
    do {
        rc = ::poll(fds, count, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        EXTERNAL_SocketReportErrorf("Error calling select, err = %s", std::strerror(errno));
        return EXTERNAL_ERROR;
    }
    if (count == 2 && (fds[1].revents & POLLIN)) {
        // Reading sets the eventfd counter back to zero, so several wakes count as one; left
        // unread, it would make the next poll return at once.
        quint64 value = 0;
        [[maybe_unused]] const ssize_t n = ::read(s->wakeFd, &value, sizeof value);
    }
    const bool r = fds[0].revents & (POLLIN | POLLHUP | POLLERR);
    const bool w = fds[0].revents & (POLLOUT | POLLERR | POLLHUP);
    if (readable)
        *readable = r;
    if (writable)
        *writable = w;
    return (r || w) ? EXTERNAL_OK : EXTERNAL_WOKEN;
}

int EXTERNAL_SocketFill(EXTERNAL_Socket *s)
{
    const int fd = s->socketFd.load();
    if (fd < 0 || !s->connected.load())
        return EXTERNAL_ERROR;
    // At most 16 rounds of 64 KiB, so one call takes in no more than 1 MiB and a fast peer cannot
    // hold the caller here.
    for (int rounds = 0; rounds < 16; ++rounds) {
        const qsizetype old = s->inBuffer.size();
        s->inBuffer.resize(old + kExternalSocketChunk);
        ssize_t n;
        do {
            n = ::recv(fd, s->inBuffer.data() + old, size_t(kExternalSocketChunk), 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            s->inBuffer.resize(old);
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return EXTERNAL_OK;
            return EXTERNAL_ERROR;
        }
        s->inBuffer.resize(old + n);
        if (n == 0)
            return EXTERNAL_ERROR;
        if (n < kExternalSocketChunk)
            return EXTERNAL_OK;
    }
    return EXTERNAL_OK;
}

// Buffered lines are served before the socket is tested, so they can still be read after a close.
// A wake is passed on to the caller with an empty line.
int EXTERNAL_SocketReceiveLine(EXTERNAL_Socket *s, QByteArray *line)
{
    line->clear();
    for (;;) {
        if (EXTERNAL_SocketTakeBufferedLine(s, line))
            return EXTERNAL_OK;
        if (!EXTERNAL_SocketIsValid(s))
            return EXTERNAL_ERROR;
        bool readable = false;
        const int rc = EXTERNAL_SocketWait(s, false, -1, &readable);
        if (rc == EXTERNAL_WOKEN)
            return EXTERNAL_WOKEN;
        if (rc != EXTERNAL_OK)
            return EXTERNAL_ERROR;
        if (EXTERNAL_SocketFill(s) != EXTERNAL_OK) {
            // The peer closed: what was read before the close still counts,
            // but an unterminated tail is not a record.
            if (EXTERNAL_SocketTakeBufferedLine(s, line))
                return EXTERNAL_OK;
            return EXTERNAL_ERROR;
        }
    }
}

int EXTERNAL_SocketSend(EXTERNAL_Socket *s, const char *data, qsizetype length, bool block, qsizetype *sent)
{
    qsizetype done = 0;
    if (sent)
        *sent = 0;
    if (!EXTERNAL_SocketIsValid(s)) {
        EXTERNAL_SocketReportError("Invalid socket in EXTERNAL_SocketSend");
        return EXTERNAL_INVALID;
    }
    while (done < length) {
        const int fd = s->socketFd.load();
        if (fd < 0 || !s->connected.load())
            return EXTERNAL_ERROR;
        const ssize_t n = ::send(fd, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (n >= 0) {
            done += n;
            if (sent)
                *sent = done;
            continue;
        }
        if (errno == EINTR)
            continue;
        // Without block, only a call that has sent nothing gives up here; after a partial send it
        // keeps trying, so that a full send buffer does not cut a record in the middle.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!block && done == 0)
                return EXTERNAL_WOULD_BLOCK;
            // Wait for room rather than spinning; a wake ends the wait early.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        EXTERNAL_SocketReportErrorf("Could not send err = %d", errno);
        return EXTERNAL_ERROR;
    }
    return EXTERNAL_OK;
}

// The counter holds the wake until a wait reads it, so one sent before the wait starts is not
// lost.
void EXTERNAL_SocketWake(EXTERNAL_Socket *s)
{
    if (s->wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(s->wakeFd, &one, sizeof one);
    }
}

// The descriptor stays open, so a thread still in poll or recv cannot meet a new file under the
// same number. Clearing connected first lets the woken thread see the close.
int EXTERNAL_SocketClose(EXTERNAL_Socket *s)
{
    std::lock_guard<std::mutex> lock(s->closeMutex);
    s->connected = false;
    const int fd = s->socketFd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    EXTERNAL_SocketWake(s);
    return 0;
}

// Call it once no other thread uses the socket, as closing frees both descriptor numbers for
// reuse. The exchange makes a second call find nothing to close.
void EXTERNAL_SocketRelease(EXTERNAL_Socket *s)
{
    std::lock_guard<std::mutex> lock(s->closeMutex);
    s->connected = false;
    const int fd = s->socketFd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    if (s->wakeFd >= 0) {
        ::close(s->wakeFd);
        s->wakeFd = -1;
    }
}
