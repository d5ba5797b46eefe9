#pragma once

#include <string>
#include <vector>

// The ids of terrain features, registered by the reader's first pass under
// the code of their element and resolved by both passes and across files.
// Open addressing with quadratic probing over a prime number of slots; the
// table is rebuilt at twice its size (the next prime) once more than half of
// it is used. Entries are kept in the order they were registered, so nothing
// a caller sees depends on where the hash put them.
class TerrainFeatureIdTable
{
public:
    struct Entry
    {
        // Up to 511 characters.
        std::string key;
        int code = 0;
        int index = -1;
        // Registered by the first pass and not yet met by the second.
        bool pending = true;
    };

    // n itself when it is an odd prime (1 included), else the next odd
    // number that is.
    static int nextPrime(int n);

    void create(int requestedSize);
    // The slot holding key, or the empty slot where it would go; -1 only if
    // the probe sequence ran through the whole table without either.
    int find(const char *key) const;
    // Registers key with its feature index and element code. 0 when the key
    // was there already under the same code, 1 otherwise (also when it was
    // there under another code, which leaves the entry as it was). A key
    // over 511 characters is reported and throws SFileIOException (code 0).
    int insert(const char *key, int index, int code);
    void destroy();

    int size() const { return int(m_slots.size()); }
    int used() const { return int(m_entries.size()); }
    // The entry at a slot find returned, or null when the slot is empty.
    Entry *entryAt(int slot);
    const Entry *entryAt(int slot) const;
    // The entry of key, or null.
    Entry *lookup(const char *key);
    // In registration order.
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    void rebuild(int newSize);
    int probe(const std::vector<int> &slots, const char *key) const;

    // Per slot: the entry's position in m_entries, or -1 when empty.
    std::vector<int> m_slots;
    std::vector<Entry> m_entries;
};
