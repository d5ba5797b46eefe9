// The loader's reading of one keyword line.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SConfigLine.h"

#include <cstdint>

// Runs one input through line construction and then three queries on the result, discarding what
// they return, with log output sent to an empty sink installed once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const SConfigLine line(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), 1);
    (void)line.isValid();
    (void)line.index();
    (void)line.qualifierIds();
    return 0;
}
