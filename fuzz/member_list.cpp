// Subnet member list texts as a configuration file or a run gives them:
// reading never grows without bound, and what is read writes back whole.
#include "Visualizer/Elements/SSubnet3D.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<int> ids;
    SSubnet3D::parseMemberList(text, ids);
    QList<int> back;
    SSubnet3D::parseMemberList(SSubnet3D::formatMemberList(ids), back);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::sort(back.begin(), back.end());
    back.erase(std::unique(back.begin(), back.end()), back.end());
    if (ids != back)
        std::abort();
    return 0;
}
