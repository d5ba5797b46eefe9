// Any bytes as the code viewer's recent-files list, through the menu's
// reading, an addition and a removal: at most five entries remain, the
// added path first, and what is written reads back the same.
#include "CodeView/SCVTextFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList read = SCVRecentFiles::parse(bytes);
    // The path to add and to remove come from the input too.
    const QString path = SCVRecentFiles::normalise(read.value(read.size() / 2, QStringLiteral("/x")));
    const QStringList added = SCVRecentFiles::added(read, path);
    if (added.size() > SCVRecentFiles::maxEntries || added.value(0) != path)
        __builtin_trap();
    if (SCVRecentFiles::parse(SCVRecentFiles::serialise(added)).size() > SCVRecentFiles::maxEntries)
        __builtin_trap();
    const QStringList removed = SCVRecentFiles::removed(added, read.value(0));
    if (removed.size() > SCVRecentFiles::maxEntries || SCVRecentFiles::removed(read, path).size() > SCVRecentFiles::maxEntries)
        __builtin_trap();
    if (SCVRecentFiles::parse(SCVRecentFiles::serialise(removed)) != removed)
        __builtin_trap();
    return 0;
}
