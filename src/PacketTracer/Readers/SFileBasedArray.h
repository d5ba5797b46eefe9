#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// An array of 64-bit unsigned integers kept in a private cache file with one
// page in memory, so that per-line and per-record integers of huge trace
// files cost constant memory. The cache file is created exclusively in the
// system temporary folder (or, failing that, the per-user folder) and is
// unlinked as soon as it is open: no two arrays share one and nothing is left
// behind by a crash.
class SFileBasedArray
{
public:
    static constexpr quint64 PageEntries = 1024;

    SFileBasedArray();
    virtual ~SFileBasedArray();
    SFileBasedArray(const SFileBasedArray &) = delete;
    SFileBasedArray &operator=(const SFileBasedArray &) = delete;

    quint64 size() const;
    // The entry, or 0 for an index not below the size.
    quint64 at(quint64 index) const;
    // Stores the value when the index is not above the size; the index equal
    // to the size writes the slot after the last entry without adding it.
    void set(quint64 index, quint64 value);
    bool append(quint64 value);
    bool append(const quint64 *values, quint64 count);
    // Deletes the cache file and starts again empty.
    void clear();
    // Makes the array count entries long, every entry the value.
    bool fill(quint64 value, quint64 count);

    // False once the cache file could not be created; errorString says why.
    bool isValid() const;
    QString errorString() const;

private:
    bool ensureFile() const;
    quint64 *slotFor(quint64 index) const;
    bool flushPage() const;

    struct Private;
    std::unique_ptr<Private> d;
};

// Per record, the 0-based line on which the record's start tag ends, plus a
// last entry for the line of the end of the records.
class SRecordLineMapper : public SFileBasedArray
{
public:
    quint64 line(quint64 record) const { return at(record); }
};
