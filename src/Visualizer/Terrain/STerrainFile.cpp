/*
 * Opens terrain files for binary reading with a buffer matched to their size, tells how many bytes
 * a stream still holds, gathers indexed file names from the configuration store and passes
 * warnings to the error log pane. The opener and the bytes-left count share one size helper, which
 * asks the descriptor and so leaves the stream position alone. Failures come back as values: an
 * empty handle, a very large count or a shorter list.
 */
#include "Visualizer/Terrain/STerrainFile.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>

#include <cstring>

#include <algorithm>
#include <limits>
#include <new>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The stream's buffer: a small file is read whole in one go, a large one
// in blocks of this size rather than the few kilobytes a stream takes by
// default.
constexpr long long TerrainFileBuffer = 1LL << 20;

// The file's size from its descriptor; -1 for a stream without one.
long long terrainFileSize(std::FILE *file)
{
#if defined(_WIN32)
    const int descriptor = _fileno(file);
    struct _stat64 status;
    if (descriptor < 0 || _fstat64(descriptor, &status) != 0)
        return -1;
#else
    const int descriptor = fileno(file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
        return -1;
#endif
    return (long long)status.st_size;
}

} // namespace

STerrainFile openTerrainFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    STerrainFile file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file)
        return file;
    const long long size = terrainFileSize(file.get());
    if (size > 0) {
        // One byte more than a small file, so the first fill reads all of it.
        const size_t length = size_t(std::min(size + 1, TerrainFileBuffer));
        // A failed allocation gives null instead of throwing, and the file is then read with the
        // stream's default buffering.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
        // setvbuf must come before the first read. The stream goes on using this memory, so the
        // deleter takes it over; left in the local pointer, it would be freed on return. A
        // 500-byte file gets 501 bytes, a 5 MB one 1048576.
        if (buffer && std::setvbuf(file.get(), buffer.get(), _IOFBF, length) == 0)
            file.get_deleter().buffer = std::move(buffer);
    }
    return file;
}

// An unknown position or size gives the largest long long, not 0, so it can't be mistaken for the
// end of the file. At offset 80 of 3428 bytes the result is 3348; past the end it is 0.
long long terrainBytesLeft(std::FILE *file)
{
    const long here = std::ftell(file);
    if (here < 0)
        return std::numeric_limits<long long>::max();
    long long size = terrainFileSize(file);
    if (size < 0) {
        // A stream without a descriptor (one over memory): measure it.
        if (std::fseek(file, 0, SEEK_END) != 0)
            return std::numeric_limits<long long>::max();
        size = std::ftell(file);
        // Puts the stream back where the caller had it.
        std::fseek(file, here, SEEK_SET);
    }
    return size < here ? 0 : size - here;
}

// Without a running application or its window the text is dropped.
void terrainLogWarning(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            gui->writeToErrorLog(text, false);
}

QStringList terrainIndexedNames(const NodeInput *store, const char *key, std::vector<char> &buffer, int maxCount)
{
    QStringList names;
    if (!store || buffer.empty())
        return names;
    for (int i = 0; i < maxCount; ++i) {
        bool found = false;
        IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, store, key, i, i == 0, &found, buffer.data(),
                              int(buffer.size()));
        // When the look-up misses index 0, the first line with this key, no qualifier and index -1
        // supplies the name, straight from the store and so without the buffer's length limit.
        if (!found && i == 0 && store->parameterNames) {
            for (int line = 0; line < store->lineCount && !found; ++line) {
                const char *name = store->parameterNames[line];
                const char *qualifier = store->qualifierTexts ? store->qualifierTexts[line] : nullptr;
                const int index = store->instanceIndexes ? store->instanceIndexes[line] : -1;
                if (name && std::strcmp(name, key) == 0 && !(qualifier && *qualifier) && index == -1) {
                    const char *value = store->valueTexts[line] ? store->valueTexts[line] : "";
                    names.append(QFile::decodeName(value));
                    found = true;
                }
            }
            // Skips the append below, which would add the buffer's content as a second name.
            if (found)
                continue;
        }
        // A gap ends the list: with 0, 1 and 3 set, two names result.
        if (!found)
            break;
        names.append(QFile::decodeName(buffer.data()));
    }
    return names;
}
