#pragma once

// Walks over large models read objects that lie far apart and out of the
// caches; asking for what a walk will read some steps ahead lets those
// waits overlap. A prefetch is a hint only: it reads nothing through the
// address and cannot fault, whatever lies there.

#include <cstddef>
#include <cstdint>

// Locality 3 keeps the lines in every cache level; a walk that fetches
// several objects' worth ahead asks for less (2: not the first level), so
// that what it works on now stays there.
// Every line the range touches: objects start wherever the allocator put
// them, so a range seldom begins on a line.
template<int Locality = 3>
inline void prefetchLines(const void *start, std::size_t bytes)
{
    if (!start)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    for (std::uintptr_t line = first & ~std::uintptr_t(63); line < first + bytes; line += 64)
        __builtin_prefetch(reinterpret_cast<const void *>(line), 0, Locality);
}

// Every line of an object of a known class.
template<typename T>
inline void prefetchObject(const T *object)
{
    prefetchLines(object, sizeof(T));
}
