/*
 * Finds the line starts in one block of a file and, when asked, its odd bytes, 64 bytes at a time
 * and then byte by byte. A cheap test skips chunks without a line feed or wanted NUL; the others
 * become bit masks, walked from the lowest bit. Results are appended to the caller's vectors,
 * which are not cleared here. Without the right preceding byte, a CR LF split between blocks is
 * misread.
 */
#include "PacketTracer/Readers/STraceScan.h"

namespace {

#if defined(__SSE2__)
struct LineEndMasks
{
    quint64 lf = 0, cr = 0, nul = 0;
};

// Whether the 64 bytes at p hold a line feed or (when asked) a NUL: most
// of them hold neither, and one look settles it.
template <bool Nuls>
__attribute__((always_inline)) inline bool anyLineEnd(const char *p)
{
    __m128i any = _mm_setzero_si128();
    __m128i low = _mm_set1_epi8(char(0xFF));
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        if (Nuls)
            low = _mm_min_epu8(low, v);
    }
    // The unsigned minimum over the four loads is zero in a lane exactly when one of them held a
    // NUL there, so one compare serves all 64 bytes.
    if (Nuls)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(low, _mm_setzero_si128()));
    return _mm_movemask_epi8(any) != 0;
}

template <bool Crlf, bool Nuls>
__attribute__((always_inline)) inline void lineEndMasks(const char *p, LineEndMasks &e)
{
    auto bits = [](__m128i m) { return quint64(unsigned(_mm_movemask_epi8(m))); };
    e = LineEndMasks();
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

template <bool Crlf, bool WantOdd>
bool lineEndsOf(const char *data, qint64 size, qint64 offset, char previous, std::vector<qint64> &starts,
                std::vector<qint64> &odd)
{
    size_t nuls = 0;
    bool truncated = false;
    auto nul = [&](qint64 at) {
        // Exactly 4096 NULs are still listed in full; the 4097th sets the mark and is dropped.
        if (nuls >= STraceScan::OddNulCap) {
            truncated = true;
            return;
        }
        ++nuls;
        odd.push_back(at);
    };
    qint64 i = 0;
#if defined(__SSE2__)
    for (; size - i >= 64; i += 64) {
        // A skipped chunk may end in CR; the next round reads that byte from data.
        if (!anyLineEnd<WantOdd>(data + i))
            continue;
        LineEndMasks e;
        lineEndMasks<Crlf, WantOdd>(data + i, e);
        quint64 lines = e.lf;
        quint64 lone = 0;
        if (Crlf) {
            // With CR at bit 4 and LF at bit 5, the shift lines them up. A CR at bit 63 drops out
            // and is fetched as data[i - 1] next time.
            const quint64 crBefore = (e.cr << 1) | quint64((i > 0 ? data[i - 1] : previous) == '\r');
            lines = e.lf & crBefore;
            lone = e.lf & ~crBefore;
        }
        const qint64 at = offset + i;
        // A line starts one past its line feed: at 128, bit 5 gives 134.
        for (; lines; lines &= lines - 1)
            starts.push_back(at + __builtin_ctzll(lines) + 1);
        // Past the cap, the NULs of a hole in a sparse file are not looked
        // at one by one.
        const quint64 nulBits = truncated ? 0 : e.nul;
        if (WantOdd && Q_UNLIKELY(lone | nulBits)) {
            // Both kinds share one mask so that odd stays ascending; only NULs count towards the
            // cap.
            for (quint64 m = lone | nulBits; m; m &= m - 1) {
                const int k = __builtin_ctzll(m);
                if ((nulBits >> k) & 1)
                    nul(at + k);
                else
                    odd.push_back(at + k);
            }
        }
    }
#endif
    // The plain reading: the whole block without SSE2, else its last bytes.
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

} // namespace

bool STraceScan::lineEnds(const char *data, qint64 size, qint64 offset, bool crlf, bool wantOdd, char previous,
                          std::vector<qint64> &starts, std::vector<qint64> &odd)
{
    // Turns the flags into template arguments, sparing the loops a runtime test.
    if (crlf) {
        return wantOdd ? lineEndsOf<true, true>(data, size, offset, previous, starts, odd)
                       : lineEndsOf<true, false>(data, size, offset, previous, starts, odd);
    }
    return wantOdd ? lineEndsOf<false, true>(data, size, offset, previous, starts, odd)
                   : lineEndsOf<false, false>(data, size, offset, previous, starts, odd);
}
