#pragma once

#include <QString>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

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

struct NodeInput;

// The values of key[0], key[1], ... up to the first missing index. An
// unindexed, unqualified line stands in for [0]: a saved scenario writes a
// single name so, and such lines carry no index before the component pass.
// At most maxCount names are read, so a caller can refuse a list longer
// than it allows without reading the rest. The buffer must hold the longest
// value the caller accepts.
QStringList terrainIndexedNames(const NodeInput *store, const char *key, std::vector<char> &buffer,
                                int maxCount = INT_MAX);

// A warning entry in the visualizer's error log (nothing without one).
void terrainLogWarning(const QString &text);
