#include "PacketTracer/Readers/SRandomAccessFile.h"

#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/Readers/STraceGlobals.h"

#include <QFile>
#include <QStringDecoder>

#include <atomic>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__)
#define KELIO_LINES_WIDE 1
#include <immintrin.h>
#endif
#endif

namespace {
qint64 s_randomAccessBlockSize = SRandomAccessFile::BlockSize;
std::atomic<bool> s_wideScanAllowed{true};

// NUL bytes listed per block at most; a block with more (a hole in a sparse
// file) is marked as such instead.
constexpr size_t kOddNulCap = 4096;

struct LineEnds
{
    quint64 lf = 0, cr = 0, nul = 0;
};

#if defined(__SSE2__)
// Whether the 64 bytes at p hold a line feed or (when asked) a NUL: most
// of them hold neither, and one look settles it.
template <bool Nuls>
__attribute__((always_inline)) static inline bool lineEndsAnyNarrow(const char *p)
{
    __m128i any = _mm_setzero_si128();
    __m128i low = _mm_set1_epi8(char(0xFF));
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        if (Nuls)
            low = _mm_min_epu8(low, v);
    }
    if (Nuls)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(low, _mm_setzero_si128()));
    return _mm_movemask_epi8(any) != 0;
}

template <bool Crlf, bool Nuls>
__attribute__((always_inline)) static inline void lineEndsNarrow(const char *p, LineEnds &e)
{
    auto bits = [](__m128i m) { return quint64(unsigned(_mm_movemask_epi8(m))); };
    e = LineEnds();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        e.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << (16 * k);
        if (Crlf)
            e.cr |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << (16 * k);
        if (Nuls)
            e.nul |= bits(_mm_cmpeq_epi8(v, _mm_setzero_si128())) << (16 * k);
    }
}
#endif

#if defined(KELIO_LINES_WIDE)
template <bool Nuls>
__attribute__((target("avx2"))) static inline bool lineEndsAnyWide(const char *p)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    const __m256i nl = _mm256_set1_epi8('\n');
    __m256i any = _mm256_or_si256(_mm256_cmpeq_epi8(a, nl), _mm256_cmpeq_epi8(b, nl));
    if (Nuls)
        any = _mm256_or_si256(any, _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), _mm256_setzero_si256()));
    return !_mm256_testz_si256(any, any);
}

template <bool Crlf, bool Nuls>
__attribute__((target("avx2"))) static inline void lineEndsWide(const char *p, LineEnds &e)
{
    auto bits = [](__m256i m) __attribute__((target("avx2"))) { return quint64(unsigned(_mm256_movemask_epi8(m))); };
    e = LineEnds();
    for (int k = 0; k < 2; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k));
        e.lf |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))) << (32 * k);
        if (Crlf)
            e.cr |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))) << (32 * k);
        if (Nuls)
            e.nul |= bits(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) << (32 * k);
    }
}

static bool linesScanWide()
{
    return SRandomAccessFile::processorHasAvx2() && s_wideScanAllowed.load(std::memory_order_relaxed);
}
#endif

// One pass over a block for the line starts and, when asked, the odd bytes
// (NULs, and line feeds that start no line in a CR LF file), both ascending.
// `previous` is the byte before the block. Answers whether the NULs were
// too many to list.
template <int Width, bool Crlf, bool WantOdd>
__attribute__((always_inline)) static inline bool scanLineEnds(const char *data, qint64 size, qint64 offset, char previous,
                                                               std::vector<qint64> &starts, std::vector<qint64> &odd)
{
    size_t nuls = 0;
    bool truncated = false;
    auto nul = [&](qint64 at) {
        if (nuls >= kOddNulCap) {
            truncated = true;
            return;
        }
        ++nuls;
        odd.push_back(at);
    };
    qint64 i = 0;
#if defined(__SSE2__)
    for (; size - i >= 64; i += 64) {
        LineEnds e;
#if defined(KELIO_LINES_WIDE)
        if constexpr (Width == 32) {
            if (!lineEndsAnyWide<WantOdd>(data + i))
                continue;
            lineEndsWide<Crlf, WantOdd>(data + i, e);
        } else
#endif
        {
            if (!lineEndsAnyNarrow<WantOdd>(data + i))
                continue;
            lineEndsNarrow<Crlf, WantOdd>(data + i, e);
        }
        quint64 lines = e.lf;
        quint64 lone = 0;
        if (Crlf) {
            const quint64 crBefore = (e.cr << 1) | quint64((i > 0 ? data[i - 1] : previous) == '\r');
            lines = e.lf & crBefore;
            lone = e.lf & ~crBefore;
        }
        const qint64 at = offset + i;
        for (; lines; lines &= lines - 1)
            starts.push_back(at + __builtin_ctzll(lines) + 1);
        // Past the cap, the NULs of a hole in a sparse file are not looked
        // at one by one.
        const quint64 nuls = truncated ? 0 : e.nul;
        if (WantOdd && Q_UNLIKELY(lone | nuls)) {
            for (quint64 m = lone | nuls; m; m &= m - 1) {
                const int k = __builtin_ctzll(m);
                if ((nuls >> k) & 1)
                    nul(at + k);
                else
                    odd.push_back(at + k);
            }
        }
    }
#endif
    for (; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            const char before = i > 0 ? data[i - 1] : previous;
            if (!Crlf || before == '\r')
                starts.push_back(offset + i + 1);
            else if (WantOdd)
                odd.push_back(offset + i);
        } else if (c == '\0' && WantOdd) {
            nul(offset + i);
        }
    }
    return truncated;
}

template <int Width>
__attribute__((always_inline)) static inline bool scanLineEndsAny(const char *data, qint64 size, qint64 offset, bool crlf,
                                                                  bool wantOdd, char previous, std::vector<qint64> &starts,
                                                                  std::vector<qint64> &odd)
{
    if (crlf) {
        return wantOdd ? scanLineEnds<Width, true, true>(data, size, offset, previous, starts, odd)
                       : scanLineEnds<Width, true, false>(data, size, offset, previous, starts, odd);
    }
    return wantOdd ? scanLineEnds<Width, false, true>(data, size, offset, previous, starts, odd)
                   : scanLineEnds<Width, false, false>(data, size, offset, previous, starts, odd);
}

#if defined(KELIO_LINES_WIDE)
__attribute__((target("avx2"))) static bool scanLineEndsWide(const char *data, qint64 size, qint64 offset, bool crlf,
                                                             bool wantOdd, char previous, std::vector<qint64> &starts,
                                                             std::vector<qint64> &odd)
{
    return scanLineEndsAny<32>(data, size, offset, crlf, wantOdd, previous, starts, odd);
}
#endif

static bool scanLineEndsNarrow(const char *data, qint64 size, qint64 offset, bool crlf, bool wantOdd, char previous,
                               std::vector<qint64> &starts, std::vector<qint64> &odd)
{
    return scanLineEndsAny<16>(data, size, offset, crlf, wantOdd, previous, starts, odd);
}

} // namespace

bool SRandomAccessFile::processorHasAvx2()
{
#if defined(KELIO_LINES_WIDE)
    // The processor does not change under a running program.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return avx2;
#else
    return false;
#endif
}

void SRandomAccessFile::setWideScan(bool allowed)
{
    s_wideScanAllowed.store(allowed, std::memory_order_relaxed);
}

void SRandomAccessFile::setReadBlockSize(qint64 bytes)
{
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
#if defined(KELIO_LINES_WIDE)
    // One reading for the whole file, whatever a test switches meanwhile.
    const bool wide = linesScanWide();
#endif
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
        bool oddTruncated;
#if defined(KELIO_LINES_WIDE)
        if (wide)
            oddTruncated = scanLineEndsWide(data, got, offset, crlf, wantOdd, previous, starts, odd);
        else
#endif
            oddTruncated = scanLineEndsNarrow(data, got, offset, crlf, wantOdd, previous, starts, odd);
        const quint64 firstLine = lines - 1;
        if (!starts.empty()) {
            if (!d->index.append(reinterpret_cast<const quint64 *>(starts.data()), starts.size()))
                return fail(d->index.errorString());
            lines += starts.size();
        }
        if (observer) {
            const Block block{data, got, offset, firstLine, &starts, &odd, oddTruncated};
            if (!observer(block)) {
                d->index.clear();
                emit readProgress(0);
                return STraceLoad::isAborted() ? Aborted : Failed;
            }
        }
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
    if (result.isNull())
        result = QStringLiteral("");
    if (d->terminator == CRLF || result.contains(QLatin1Char('\r')))
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}
