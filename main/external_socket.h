#pragma once

// The socket layer of the animation link: a plain record around one accepted
// TCP descriptor, newline framing with a size cap, ordered sends, and a wake
// channel so that a reader blocked in poll can be told to stop at once.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

struct EXTERNAL_Socket
{
    std::atomic<bool> connected{false};
    std::atomic<int> socketFd{-1};
    bool blocking = true;
    std::atomic<bool> error{false};

    // Bytes received but not yet framed into a line.
    QByteArray inBuffer;
    // Start of the unframed bytes in inBuffer, and how far the line-feed
    // search has already looked (both from the start of inBuffer).
    qsizetype readPos = 0;
    qsizetype scanPos = 0;
    // While a line longer than the cap is being skipped up to its line feed.
    bool skippingLongLine = false;
    // Wakes a reader blocked in EXTERNAL_SocketWait (eventfd, -1 until made).
    int wakeFd = -1;
    // Serialises close against a concurrent close from another thread.
    std::mutex closeMutex;
};

// Lines longer than this are skipped to their line feed with one report.
inline constexpr qsizetype EXTERNAL_MaxLineLength = 16 * 1024 * 1024;

// Result codes.
enum EXTERNAL_Status {
    EXTERNAL_OK = 0,
    EXTERNAL_ERROR = 1,        // peer closed, or a real error
    EXTERNAL_WOULD_BLOCK = 2,  // nothing could be sent without blocking
    EXTERNAL_INVALID = 3,      // no valid socket
    EXTERNAL_WOKEN = 4         // the wait was interrupted through the wake channel
};

void EXTERNAL_SocketInitialize(EXTERNAL_Socket *s, bool blocking);
// Takes an accepted descriptor: non-blocking, no SIGPIPE, connected.
void EXTERNAL_SocketAttach(EXTERNAL_Socket *s, int fd);
bool EXTERNAL_SocketIsValid(const EXTERNAL_Socket *s);

// Whether bytes wait: a complete line already buffered, or readable bytes on
// the descriptor (no wait). Returns 0, or 1 when poll fails.
int EXTERNAL_SocketDataAvailable(EXTERNAL_Socket *s, bool *available);

// Returns a complete line from the buffer without touching the descriptor;
// false when none is buffered.
bool EXTERNAL_SocketTakeBufferedLine(EXTERNAL_Socket *s, QByteArray *line);

// Blocks until the descriptor is readable (or writable, when wantWrite), the
// wake channel fires, or timeoutMs passes (-1: no limit). Returns
// EXTERNAL_OK when the socket is ready, EXTERNAL_WOKEN when woken or timed out,
// EXTERNAL_ERROR when poll fails or the socket is not valid.
int EXTERNAL_SocketWait(EXTERNAL_Socket *s, bool wantWrite, int timeoutMs, bool *readable = nullptr,
                        bool *writable = nullptr);

// Reads whatever bytes are waiting into the buffer without blocking.
// EXTERNAL_OK when something was read or nothing waits, EXTERNAL_ERROR when the
// peer closed or recv failed.
int EXTERNAL_SocketFill(EXTERNAL_Socket *s);

// Reads one line (without its line feed; a carriage return stays), blocking
// in poll between pieces. EXTERNAL_OK with a line, EXTERNAL_ERROR when the peer
// closed or recv failed, EXTERNAL_WOKEN when the wake channel fired.
int EXTERNAL_SocketReceiveLine(EXTERNAL_Socket *s, QByteArray *line);

// Sends a whole block. With block false and nothing sent yet, a full send
// buffer returns EXTERNAL_WOULD_BLOCK; once part is sent the rest waits in poll.
// *sent (optional) receives the bytes written.
int EXTERNAL_SocketSend(EXTERNAL_Socket *s, const char *data, qsizetype length, bool block,
                        qsizetype *sent = nullptr);

// Stops the link in both directions and wakes a waiting reader. The descriptor
// itself is released by EXTERNAL_SocketRelease once no thread waits on it.
int EXTERNAL_SocketClose(EXTERNAL_Socket *s);
void EXTERNAL_SocketWake(EXTERNAL_Socket *s);
void EXTERNAL_SocketRelease(EXTERNAL_Socket *s);

void EXTERNAL_SocketReportError(const char *text);
void EXTERNAL_SocketReportErrorf(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

// Where reports go. Reports can come from any thread; the sink decides how to
// reach the GUI thread. Without a sink they go to the Qt warning log.
using EXTERNAL_ReportSink = std::function<void(const QString &)>;
void EXTERNAL_SocketSetReportSink(EXTERNAL_ReportSink sink);
