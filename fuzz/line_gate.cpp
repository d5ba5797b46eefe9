// The cached-line gate over any line.
#include "ConfigFileParser/CachedLineValidation.h"
#include "ConfigFileParser/ConfigLog.h"

#include <cstdint>
#include <string>

// Copies the input into a null-terminated string and passes it to the gate as a single line;
// logging is silenced once, on the first call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const std::string line(reinterpret_cast<const char *>(data), size);
    IO_ValidateCachedLines(line.c_str(), 1);
    return 0;
}
