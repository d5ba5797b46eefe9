#pragma once

#include <QString>

#include <cstdio>
#include <memory>

// A terrain file open for reading, closed when the handle goes out of
// scope: the readers throw on corrupt input, and no path may leak the file.
// The closer also owns the stream's buffer, which lives until the close.
struct STerrainFileCloser
{
    std::unique_ptr<char[]> buffer;
    void operator()(std::FILE *file)
    {
        if (file)
            std::fclose(file);
        buffer.reset();
    }
};
using STerrainFile = std::unique_ptr<std::FILE, STerrainFileCloser>;

// Null when the file cannot be opened. The readers parse byte by byte over
// millions of samples, so the stream reads the file in large blocks (a
// small file whole) and serves every byte and look-back from memory.
STerrainFile openTerrainFile(const QString &path);

// The bytes from the current position to the end of a terrain file (the
// most a record may claim), without losing the stream's buffer.
long long terrainBytesLeft(std::FILE *file);

// The next byte of a terrain file, or EOF. The unlocked form keeps the
// per-byte cost to a pointer step.
inline int terrainGetc(std::FILE *file)
{
#if defined(_WIN32)
    return _getc_nolock(file);
#else
    return getc_unlocked(file);
#endif
}

// A warning entry in the visualizer's error log (nothing without one).
void terrainLogWarning(const QString &text);
