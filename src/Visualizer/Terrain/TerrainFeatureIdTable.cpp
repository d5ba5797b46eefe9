/*
 * Maps feature ids to entries through a slot array that holds positions into a separate entry
 * list. insert grows the slots when needed, probes for the key and appends a new entry; find and
 * lookup go through the same probe. Growing replaces just the slot array, so positions in the
 * entry list stay valid while slot numbers change. Pointers from entryAt and lookup hold until the
 * table next changes, since appending may move the entries.
 */
#include "Visualizer/Terrain/TerrainFeatureIdTable.h"

#include "ConfigFileParser/NodeInput.h"

#include <cstdint>
#include <cstring>

namespace {

// FNV-1a: ids such as "0B000" to "0B999" differ in a few characters only,
// and a sum of their bytes would put them all in a few dozen slotTable.
std::uint32_t idTableHash(const char *key)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; ++p) {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

// Zero and negative requests give 1. A request of 1000 gives 1009, as the odd numbers before it
// all have divisors.
int TerrainFeatureIdTable::nextPrime(int n)
{
    if (n < 0)
        n = 0;
    if (n % 2 == 0)
        ++n;
    for (;;) {
        bool prime = true;
        for (long long divisor = 3; divisor * divisor <= n; divisor += 2) {
            if (n % divisor == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            return n;
        n += 2;
    }
}

void TerrainFeatureIdTable::create(int requestedSize)
{
    m_entries.clear();
    m_slots.assign(size_t(nextPrime(requestedSize)), -1);
}

void TerrainFeatureIdTable::destroy()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
}

int TerrainFeatureIdTable::probe(const std::vector<int> &slotTable, const char *key) const
{
    const std::uint32_t size = std::uint32_t(slotTable.size());
    if (size == 0)
        return -1;
    std::uint32_t slot = idTableHash(key) % size;
    std::uint32_t step = 1;
    // Offsets 1, 4, 9, ... from the start: in a prime table at most half
    // full, the first half of them are distinct and reach an empty slot.
    for (std::uint32_t tries = 0; tries < size; ++tries) {
        const int entry = slotTable[slot];
        if (entry < 0 || m_entries[size_t(entry)].key == key)
            return int(slot);
        // The steps 1, 3, 5 add up to the squares: from slot 3 of 7 the probe visits 3, 4, 0 and
        // 5.
        slot += step;
        step += 2;
        // The step can outgrow the table, so one subtraction may not be enough.
        while (slot >= size)
            slot -= size;
    }
    return -1;
}

int TerrainFeatureIdTable::find(const char *key) const
{
    return probe(m_slots, key);
}

TerrainFeatureIdTable::Entry *TerrainFeatureIdTable::entryAt(int slot)
{
    if (slot < 0 || slot >= int(m_slots.size()) || m_slots[size_t(slot)] < 0)
        return nullptr;
    return &m_entries[size_t(m_slots[size_t(slot)])];
}

const TerrainFeatureIdTable::Entry *TerrainFeatureIdTable::entryAt(int slot) const
{
    return const_cast<TerrainFeatureIdTable *>(this)->entryAt(slot);
}

TerrainFeatureIdTable::Entry *TerrainFeatureIdTable::lookup(const char *key)
{
    return entryAt(find(key));
}

void TerrainFeatureIdTable::rebuild(int newSize)
{
    std::vector<int> slotTable(size_t(newSize), -1);
    for (int entry = 0; entry < int(m_entries.size()); ++entry) {
        // Registered keys are distinct, so the probe ends at an empty slot of the larger table.
        const int slot = probe(slotTable, m_entries[size_t(entry)].key.c_str());
        slotTable[size_t(slot)] = entry;
    }
    m_slots.swap(slotTable);
}

int TerrainFeatureIdTable::insert(const char *key, int index, int code)
{
    if (m_slots.empty())
        create(0);
    // Growing comes before the probe, as it changes slot numbers. With 1009 slots the 506th id
    // triggers it: 505 used is more than 504.
    if (used() > size() / 2)
        rebuild(nextPrime(2 * size()));
    int slot = find(key);
    if (slot < 0) {
        rebuild(nextPrime(2 * size()));
        slot = find(key);
    }
    if (m_slots[size_t(slot)] >= 0)
        return m_entries[size_t(m_slots[size_t(slot)])].code == code ? 0 : 1;

    // Ids are held in 512 characters; a longer one is a corrupt file.
    char bounded[512];
    // Copied before anything is stored, so an overlong id that throws leaves the entries
    // unchanged.
    IO_SafeStringCopy(bounded, int(sizeof(bounded)) - 1, key);
    Entry entry;
    entry.key.assign(bounded);
    entry.index = index;
    entry.code = code;
    entry.pending = true;
    m_entries.push_back(std::move(entry));
    m_slots[size_t(slot)] = int(m_entries.size()) - 1;
    return 1;
}
