#pragma once

// The byte scans of the trace indexer: the line ends of each block read, and
// the looks at 16 or 64 bytes from which the structure pass reads tags. Every
// vector instruction of the trace readers is kept here, beside the plain
// reading that processors without SSE2 take and that the looks must agree
// with.

#include <QtGlobal>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
// The structure pass reads runs of tags and repeated records from the looks
// below; without them every tag takes the tag-by-tag reading.
#define KELIO_TRACE_LOOKS 1
#endif

namespace STraceScan {

// NUL bytes listed per block at most; a block with more (a hole in a sparse
// file) is marked as such instead.
constexpr size_t OddNulCap = 4096;

// One pass over a block for the line starts and, when asked, the odd bytes
// (NULs, and line feeds that start no line in a CR LF file), both ascending
// and as file offsets. `offset` is the file offset of data[0], `previous`
// the byte before the block. Answers whether the NULs were too many to list.
bool lineEnds(const char *data, qint64 size, qint64 offset, bool crlf, bool wantOdd, char previous,
              std::vector<qint64> &starts, std::vector<qint64> &odd);

// The next '<' from p, or null: tags in a trace are a few bytes apart, where
// a library call costs more than the search.
inline const char *findLt(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), lt));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    return static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
}

#if defined(KELIO_TRACE_LOOKS)

// 16 bytes from a '<': where the '>' are, the bytes no plain tag holds
// before its '>' (blanks, controls, non-ASCII, quotes, '=' and '<'), and the
// slashes. One bit per byte, bit 0 for p[0].
struct TagLook
{
    unsigned gt;
    unsigned odd;
    unsigned slash;
};

__attribute__((always_inline)) inline TagLook tagLook(const char *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i odd = _mm_cmplt_epi8(v, _mm_set1_epi8(0x21)); // blanks, controls and non-ASCII
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
    odd = _mm_or_si128(odd, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    return {unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')))), unsigned(_mm_movemask_epi8(odd)),
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('/'))))};
}

// The '>' bytes of the 16 bytes at p.
inline unsigned gtMask(const char *p)
{
    return unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8('>'))));
}

// The blanks (' ' only) of the 16 bytes at p.
inline unsigned blankMask(const char *p)
{
    return unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8(' '))));
}

// The bytes of the 16 at a that equal those at b.
inline unsigned equalMask(const char *a, const char *b)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(b)))));
}

// The '<' bytes of the 64 bytes at p.
inline quint64 ltMask64(const char *p)
{
    const __m128i lt = _mm_set1_epi8('<');
    quint64 mask = 0;
    for (int k = 0; k < 4; ++k)
        mask |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k)), lt))))
                << (16 * k);
    return mask;
}

// Where the bytes that matter to a tag are, in 64 bytes. Besides the
// delimiters: the letters a tag name may start with, and the letters that
// tell the tags needing more than the depth count (names ending in "c", for
// "...rec", and the tags of the open check) from the rest. Every test errs
// on the side of the tag-by-tag reading: `odd` holds more than a tag may
// hold there, `letter` less than a name may start with.
struct Chunk
{
    quint64 lt = 0, gt = 0, slash = 0, odd = 0, letter = 0, c = 0, raq = 0;
};

// The byte patterns the looks compare with, read from memory: the looks run
// between calls that may use every vector register, and a compare with a
// pattern in memory is one instruction where building it again is three.
enum Pattern { PatLt, PatGt, PatSlash, PatOddBelow, PatEq, PatCase, PatLetterShift, PatLetterEnd, PatA, PatQ, PatC, PatR, PatCount };
struct Patterns
{
    alignas(16) char bytes[PatCount][16] = {};
    constexpr Patterns()
    {
        const char values[PatCount] = {'<', '>', '/', 0x28, '=', 0x20, char(0x80 - 'a'), char(0x80 + 26), 'a', 'q', 'c', 'r'};
        for (int k = 0; k < PatCount; ++k) {
            for (char &b : bytes[k])
                b = values[k];
        }
    }
};
alignas(16) inline constexpr Patterns kPatterns;

// The patterns at an address the compiler cannot see through, so that it
// keeps them in memory instead of building them again in every look. Taken
// once before a loop of looks.
inline const char *patterns()
{
    const char *p = kPatterns.bytes[0];
    asm("" : "+r"(p));
    return p;
}

__attribute__((always_inline)) inline void look(const char *p, const char *pat, Chunk &c)
{
    auto at = [pat](int k) { return _mm_load_si128(reinterpret_cast<const __m128i *>(pat + 16 * k)); };
    c = Chunk();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        // Blanks, controls, non-ASCII, quotes and '!' to '&'; and '='.
        const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, at(PatOddBelow)), _mm_cmpeq_epi8(v, at(PatEq)));
        // ASCII letters either case, moved to the bottom of the signed range.
        const __m128i folded = _mm_add_epi8(_mm_or_si128(v, at(PatCase)), at(PatLetterShift));
        const __m128i letter = _mm_cmplt_epi8(folded, at(PatLetterEnd));
        // The first letters of the open check's tags ("rechdr", "action",
        // "queue"); others starting so only cost a word compare.
        const __m128i raq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, at(PatA)), _mm_cmpeq_epi8(v, at(PatQ))),
                                         _mm_cmpeq_epi8(v, at(PatR)));
        const int shift = 16 * k;
        auto bits = [](__m128i m) { return quint64(unsigned(_mm_movemask_epi8(m))); };
        c.lt |= bits(_mm_cmpeq_epi8(v, at(PatLt))) << shift;
        c.gt |= bits(_mm_cmpeq_epi8(v, at(PatGt))) << shift;
        c.slash |= bits(_mm_cmpeq_epi8(v, at(PatSlash))) << shift;
        c.odd |= bits(odd) << shift;
        c.letter |= bits(letter) << shift;
        c.c |= bits(_mm_cmpeq_epi8(v, at(PatC))) << shift;
        c.raq |= bits(raq) << shift;
    }
}

#endif

} // namespace STraceScan
