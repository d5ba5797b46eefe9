// A node group's member-list text: whatever is read, written and read again
// gives the same ids, and writing those gives the same text.
#include "Visualizer/Scenario/SNodeGroup.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each range may add up to the loader's bound of ids; a few kilobytes
    // of ranges are already millions of them.
    if (size > 2048)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QSet<int> ids = SNodeGroup::parseMemberList(text);
    for (int id : ids)
        if (id <= 0)
            std::abort();
    const QString written = SNodeGroup::formatMemberList(ids);
    const QSet<int> back = SNodeGroup::parseMemberList(written);
    if (back != ids)
        std::abort();
    if (SNodeGroup::formatMemberList(back) != written)
        std::abort();
    return 0;
}
