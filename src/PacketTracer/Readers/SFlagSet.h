#pragma once

#include <QtGlobal>

#include <memory>

class SFlagSetCursor;

// One flag per record, kept as words in a paged on-disk array, with the
// number of set bits per page in memory so that the n-th matching bit is
// found without walking the bits.
class SFlagSet
{
public:
    SFlagSet();
    ~SFlagSet();
    SFlagSet(const SFlagSet &) = delete;
    SFlagSet &operator=(const SFlagSet &) = delete;

    quint64 size() const;
    quint64 count() const;
    void init(quint64 bits);
    void reset() { init(0); }
    void fill(bool value);
    bool testBit(quint64 index) const;
    void setBit(quint64 index);
    void clearBit(quint64 index);
    // Nearest bit with the value from start (clamped to size - 1), start
    // included; backwards bit 0 is never tested. 0 when nothing is found.
    quint64 find(bool value, quint64 start, bool forward) const;
    // The n-th (from 0) bit with the value; 0 when there is none.
    quint64 select(bool value, quint64 n) const;
    // How many bits before the index have the value (the index clamped to size).
    quint64 rank(bool value, quint64 index) const;
    // Whole-set changes a word at a time, for commands over every record.
    // A set of another size counts as all clear; cursors keep their ordinal.
    enum class Combine { Assign, Or, AndNot };
    void combine(const SFlagSet &other, Combine how);

    struct Private;

private:
    friend class SFlagSetCursor;
    std::unique_ptr<Private> d;
};

// Walks the bits of one value in a set and keeps its position through
// every change of the set.
class SFlagSetCursor
{
public:
    SFlagSetCursor(SFlagSet *set, bool value);
    ~SFlagSetCursor();
    SFlagSetCursor(const SFlagSetCursor &) = delete;
    SFlagSetCursor &operator=(const SFlagSetCursor &) = delete;

    quint64 matchCount() const;
    quint64 index() const;
    quint64 ordinal() const;
    bool value() const;
    quint64 first();
    quint64 last();
    quint64 next();
    quint64 previous();
    // Lands on the n-th matching bit (the last one for n past the end).
    quint64 seek(quint64 n);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
