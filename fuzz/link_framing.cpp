// Byte streams cut into random pieces through the socket layer's framing.

#include "main/external_socket.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EXTERNAL_SocketSetReportSink([](const QString &) {});
    EXTERNAL_Socket s;
    EXTERNAL_SocketInitialize(&s, true);
    size_t at = 0;
    QByteArray line;
    while (at < size) {
        // The first byte of each piece gives its length.
        const size_t piece = qMin<size_t>(size - at, size_t(data[at]) + 1);
        s.inBuffer.append(reinterpret_cast<const char *>(data + at), qsizetype(piece));
        at += piece;
        while (EXTERNAL_SocketTakeBufferedLine(&s, &line)) {
            if (line.contains('\n'))
                __builtin_trap();
        }
    }
    EXTERNAL_SocketRelease(&s);
    return 0;
}
