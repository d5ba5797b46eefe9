/*
 * Keeps one bit per record in 64-bit words inside an SFileBasedArray, with the total and the
 * per-page counts of set bits in memory. Searching, selecting and ranking use the page counts to
 * pass over 65536 bits without reading them. Cursors register with their set, and each change to
 * the set adjusts their index and ordinal, so words, counts and cursors have to be updated
 * together and in that order. A result of 0 can mean bit 0 or no match; the match count tells them
 * apart.
 */
#include "PacketTracer/Readers/SFlagSet.h"

#include "PacketTracer/Readers/SFileBasedArray.h"

#include <QList>

#include <bit>
#include <vector>

namespace {
constexpr quint64 kFlagSetWordBits = 64;
constexpr quint64 kFlagSetPageWords = SFileBasedArray::PageEntries;
constexpr quint64 kFlagSetPageBits = kFlagSetPageWords * kFlagSetWordBits;
} // namespace

// index is the bit position and ordinal the number of matching bits before it; both are 0 when
// nothing matches. set becomes null once the set is destroyed.
struct SFlagSetCursor::Private
{
    bool value = true;
    quint64 ordinal = 0;
    quint64 index = 0;
    SFlagSet *set = nullptr;
};

struct SFlagSet::Private
{
    SFileBasedArray words;
    quint64 size = 0;
    quint64 count = 0;
    std::vector<quint64> pageCounts; // set bits per page of words
    QList<SFlagSetCursor::Private *> cursors;

    // One word more than size / 64, so even an empty set has a word. For a size of 128 the third
    // word holds no valid bits and matchWord masks it out.
    quint64 wordCount() const { return size / kFlagSetWordBits + 1; }
    quint64 bitsInPage(quint64 page) const
    {
        const quint64 start = page * kFlagSetPageBits;
        return start >= size ? 0 : qMin(size, start + kFlagSetPageBits) - start;
    }
    quint64 matchesInPage(quint64 page, bool value) const
    {
        return value ? pageCounts[page] : bitsInPage(page) - pageCounts[page];
    }
    // The word as seen by a walk over bits of the value, bits past the size cleared.
    quint64 matchWord(quint64 w, bool value) const
    {
        quint64 word = words.at(w);
        if (!value)
            word = ~word;
        const quint64 first = w * kFlagSetWordBits;
        // The mask is needed because fill(true) also sets bits past the size, and inverting turns
        // unused zeros into ones. For size 70, word 1 keeps its low 6 bits.
        if (first + kFlagSetWordBits > size)
            word &= first >= size ? 0 : (quint64(1) << (size - first)) - 1;
        return word;
    }
    void relocate(SFlagSetCursor::Private *c, SFlagSet *set);
};

SFlagSet::SFlagSet()
    : d(std::make_unique<Private>())
{
}

SFlagSet::~SFlagSet()
{
    // A cursor may outlive its set; without this its destructor would reach into freed memory.
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors)) {
        c->set = nullptr;
        c->ordinal = 0;
        c->index = 0;
    }
}

quint64 SFlagSet::size() const { return d->size; }
quint64 SFlagSet::count() const { return d->count; }

void SFlagSet::init(quint64 bits)
{
    d->count = 0;
    d->size = bits;
    d->words.fill(0, d->wordCount());
    d->pageCounts.assign(size_t((d->wordCount() + kFlagSetPageWords - 1) / kFlagSetPageWords), 0);
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors)) {
        c->ordinal = 0;
        const quint64 matches = c->value ? d->count : d->size - d->count;
        c->index = matches == 0 ? 0 : find(c->value, 0, true);
    }
}

void SFlagSet::fill(bool value)
{
    d->words.fill(value ? ~quint64(0) : 0, d->wordCount());
    d->count = value ? d->size : 0;
    d->pageCounts.assign(size_t((d->wordCount() + kFlagSetPageWords - 1) / kFlagSetPageWords), 0);
    if (value) {
        for (size_t p = 0; p < d->pageCounts.size(); ++p)
            d->pageCounts[p] = d->bitsInPage(p);
    }
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors)) {
        if (c->value == value) {
            // Every bit matches now, so the number of matches before a position equals the
            // position.
            c->ordinal = c->index;
        } else {
            c->ordinal = 0;
            c->index = 0;
        }
    }
}

bool SFlagSet::testBit(quint64 index) const
{
    if (index >= d->size)
        return false;
    return (d->words.at(index / kFlagSetWordBits) >> (index % kFlagSetWordBits)) & 1;
}

// Puts a cursor back on the matching bit with its ordinal, or on the last match when fewer remain:
// ordinal 9 with 4 matches left becomes 3.
void SFlagSet::Private::relocate(SFlagSetCursor::Private *c, SFlagSet *set)
{
    const quint64 m = c->value ? count : size - count;
    if (m == 0) {
        c->ordinal = 0;
        c->index = 0;
        return;
    }
    c->ordinal = qMin(c->ordinal, m - 1);
    c->index = set->select(c->value, c->ordinal);
}

void SFlagSet::setBit(quint64 index)
{
    if (index >= d->size || testBit(index))
        return;
    const quint64 w = index / kFlagSetWordBits;
    d->words.set(w, d->words.at(w) | (quint64(1) << (index % kFlagSetWordBits)));
    ++d->count;
    ++d->pageCounts[size_t(w / kFlagSetPageWords)];
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors)) {
        // The ordinal counts matches before the cursor, so only a change below its index shifts
        // it. When a walker of clear bits has its own bit set, the ordinal stays and relocate
        // picks the next clear bit, or the last one.
        if (c->value) {
            if (index < c->index)
                ++c->ordinal;
        } else {
            if (index < c->index && c->ordinal > 0)
                --c->ordinal;
        }
        // A cursor never stays on a bit that does not match (its own bit
        // changed, or it stood on 0 while nothing matched).
        if (testBit(c->index) != c->value)
            d->relocate(c, this);
    }
}

void SFlagSet::clearBit(quint64 index)
{
    if (index >= d->size || !testBit(index))
        return;
    const quint64 w = index / kFlagSetWordBits;
    d->words.set(w, d->words.at(w) & ~(quint64(1) << (index % kFlagSetWordBits)));
    --d->count;
    --d->pageCounts[size_t(w / kFlagSetPageWords)];
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors)) {
        if (c->value) {
            // Using >= also steps back when the cursor's own bit is cleared, so relocate then
            // picks the previous match. With ordinal 0 there is none, and it picks the new first
            // match instead.
            if (c->index >= index && c->ordinal > 0)
                --c->ordinal;
        } else if (index < c->index) {
            ++c->ordinal;
        }
        if (testBit(c->index) != c->value)
            d->relocate(c, this);
    }
}

quint64 SFlagSet::find(bool value, quint64 start, bool forward) const
{
    if (d->size == 0)
        return 0;
    start = qMin(start, d->size - 1);
    if (forward) {
        quint64 w = start / kFlagSetWordBits;
        // Bits below start are masked off in the first word only; start 70 gives word 1 with its
        // low 6 bits cleared.
        quint64 word = d->matchWord(w, value) & (~quint64(0) << (start % kFlagSetWordBits));
        const quint64 words = d->wordCount();
        for (;;) {
            if (word)
                return w * kFlagSetWordBits + quint64(std::countr_zero(word));
            ++w;
            // Skip whole pages without a match.
            while (w < words && w % kFlagSetPageWords == 0 && d->matchesInPage(w / kFlagSetPageWords, value) == 0)
                w += kFlagSetPageWords;
            if (w >= words)
                return 0;
            word = d->matchWord(w, value);
        }
    }
    if (start == 0)
        return 0;
    qint64 w = qint64(start / kFlagSetWordBits);
    // Mirrors the forward mask: start 70 is bit 6 of word 1, the shift is 57, and bits 0 to 6
    // stay.
    const unsigned shift = unsigned(kFlagSetWordBits - 1 - start % kFlagSetWordBits);
    quint64 word = d->matchWord(quint64(w), value) & (~quint64(0) >> shift);
    for (;;) {
        if (w == 0)
            word &= ~quint64(1); // bit 0 is never tested backwards
        if (word)
            return quint64(w) * kFlagSetWordBits + (kFlagSetWordBits - 1 - quint64(std::countl_zero(word)));
        if (w == 0)
            return 0;
        --w;
        // w is signed because skipping page 0 from its last word, 1023, takes it to -1, which the
        // test after the loop turns into no match.
        while (w > 0 && quint64(w) % kFlagSetPageWords == kFlagSetPageWords - 1
               && d->matchesInPage(quint64(w) / kFlagSetPageWords, value) == 0)
            w -= qint64(kFlagSetPageWords);
        if (w < 0)
            return 0;
        word = d->matchWord(quint64(w), value);
    }
}

// Finds the page by subtracting page counts from n, then the word by subtracting bit counts, so n
// ends up relative to that word.
quint64 SFlagSet::select(bool value, quint64 n) const
{
    quint64 page = 0;
    const size_t pages = d->pageCounts.size();
    while (page < pages) {
        const quint64 m = d->matchesInPage(page, value);
        if (n < m)
            break;
        n -= m;
        ++page;
    }
    if (page >= pages)
        return 0;
    const quint64 end = qMin(d->wordCount(), (page + 1) * kFlagSetPageWords);
    for (quint64 w = page * kFlagSetPageWords; w < end; ++w) {
        quint64 word = d->matchWord(w, value);
        const quint64 m = quint64(std::popcount(word));
        if (n >= m) {
            n -= m;
            continue;
        }
        // Each step drops the lowest set bit: for binary 10110 and n 1, bit 1 goes and the answer
        // is bit 2.
        while (n-- > 0)
            word &= word - 1;
        return w * kFlagSetWordBits + quint64(std::countr_zero(word));
    }
    return 0;
}

quint64 SFlagSet::rank(bool value, quint64 index) const
{
    index = qMin(index, d->size);
    // Whole pages come from the counts, then whole words are counted, then the low bits of the
    // last word. Index 65610 takes page 0, word 1024 and 10 bits of word 1025.
    const quint64 fullPages = index / kFlagSetPageBits;
    quint64 n = 0;
    for (quint64 p = 0; p < fullPages; ++p)
        n += d->matchesInPage(p, value);
    const quint64 lastWord = index / kFlagSetWordBits;
    for (quint64 w = fullPages * kFlagSetPageWords; w < lastWord; ++w)
        n += quint64(std::popcount(d->matchWord(w, value)));
    if (index % kFlagSetWordBits)
        n += quint64(std::popcount(d->matchWord(lastWord, value) & ((quint64(1) << (index % kFlagSetWordBits)) - 1)));
    return n;
}

void SFlagSet::combine(const SFlagSet &other, Combine how)
{
    if (d->size == 0)
        return;
    const bool sameSize = other.d->size == d->size;
    const quint64 words = d->wordCount();
    d->count = 0;
    for (size_t p = 0; p < d->pageCounts.size(); ++p) {
        const quint64 begin = quint64(p) * kFlagSetPageWords;
        const quint64 end = qMin(words, begin + kFlagSetPageWords);
        quint64 n = 0;
        for (quint64 w = begin; w < end; ++w) {
            const quint64 mine = d->words.at(w);
            const quint64 theirs = sameSize ? other.d->words.at(w) : 0;
            quint64 word = mine;
            switch (how) {
            case Combine::Assign:
                word = theirs;
                break;
            case Combine::Or:
                word = mine | theirs;
                break;
            case Combine::AndNot:
                word = mine & ~theirs;
                break;
            }
            if (word != mine)
                d->words.set(w, word);
            // Counted through matchWord because a stored word may carry bits past the size.
            n += quint64(std::popcount(d->matchWord(w, true)));
        }
        d->pageCounts[p] = n;
        d->count += n;
    }
    // Relocation has to wait until here, as select relies on the finished page counts.
    for (SFlagSetCursor::Private *c : std::as_const(d->cursors))
        d->relocate(c, this);
}

// ---- SFlagSetCursor

SFlagSetCursor::SFlagSetCursor(SFlagSet *set, bool value)
    : d(std::make_unique<Private>())
{
    d->set = set;
    d->value = value;
    if (set)
        set->d->cursors.append(d.get());
    first();
}

SFlagSetCursor::~SFlagSetCursor()
{
    if (d->set)
        d->set->d->cursors.removeOne(d.get());
}

quint64 SFlagSetCursor::matchCount() const
{
    if (!d->set)
        return 0;
    return d->value ? d->set->count() : d->set->size() - d->set->count();
}

quint64 SFlagSetCursor::index() const { return d->index; }
quint64 SFlagSetCursor::ordinal() const { return d->ordinal; }
bool SFlagSetCursor::value() const { return d->value; }

quint64 SFlagSetCursor::first()
{
    d->ordinal = 0;
    d->index = matchCount() == 0 ? 0 : d->set->find(d->value, 0, true);
    return d->index;
}

quint64 SFlagSetCursor::last()
{
    const quint64 m = matchCount();
    if (m == 0) {
        d->ordinal = 0;
        d->index = 0;
        return 0;
    }
    d->ordinal = m - 1;
    d->index = d->set->find(d->value, d->set->size() - 1, false);
    return d->index;
}

quint64 SFlagSetCursor::next()
{
    const quint64 m = matchCount();
    // Also covers a cursor without a set, whose matchCount is 0, so the set is not touched below.
    if (d->ordinal + 1 >= m)
        return d->index;
    const quint64 from = qMin(d->index + 1, d->set->size() - 1);
    quint64 found = d->set->find(d->value, from, true);
    if (found < from)
        found = 0;
    d->index = found;
    ++d->ordinal;
    return d->index;
}

quint64 SFlagSetCursor::previous()
{
    if (d->ordinal == 0 || !d->set)
        return d->index;
    // find gives 0 when it meets no match above bit 0. As ordinal is above 0 here, an earlier
    // match exists, so a 0 is that match.
    d->index = d->index == 0 ? 0 : d->set->find(d->value, d->index - 1, false);
    --d->ordinal;
    return d->index;
}

quint64 SFlagSetCursor::seek(quint64 n)
{
    const quint64 m = matchCount();
    if (n == d->ordinal)
        return d->index;
    if (n == 0)
        return first();
    if (m == 0 || n >= m - 1)
        return last();
    const quint64 distance = n > d->ordinal ? n - d->ordinal : d->ordinal - n;
    // A short hop walks match by match from the current place; a longer one uses select, which
    // adds up page counts from page 0. n is below m - 1 here, so each next() advances and the loop
    // ends.
    if (distance <= 8) {
        while (d->ordinal < n)
            next();
        while (d->ordinal > n)
            previous();
        return d->index;
    }
    d->ordinal = n;
    d->index = d->set->select(d->value, n);
    return d->index;
}
