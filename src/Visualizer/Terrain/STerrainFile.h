#pragma once

#include <QString>

#include <cstdio>
#include <memory>

// A terrain file open for reading, closed when the handle goes out of
// scope: the readers throw on corrupt input, and no path may leak the file.
struct STerrainFileCloser
{
    void operator()(std::FILE *file) const
    {
        if (file)
            std::fclose(file);
    }
};
using STerrainFile = std::unique_ptr<std::FILE, STerrainFileCloser>;

// Null when the file cannot be opened. The readers parse byte by byte, so
// the file gets a large buffer of its own.
STerrainFile openTerrainFile(const QString &path);

// The next byte of a terrain file, or EOF. The readers take one byte at a
// time through millions of samples; the unlocked form keeps that cheap.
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
