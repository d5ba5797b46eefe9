// Network texts typed into property dialogs: masks, network addresses,
// host bit counts, IPv6 expansion and setting a network's addresses; and
// the used-address set, which keys address texts read from loaded files.
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    SSubnetAddress::hostBitCount(text, 0);
    QString expanded = text;
    SSubnetAddressManager::expandIpv6Compression(expanded);
    if (text == QLatin1String("::") && expanded != QLatin1String("0:0:0:0:0:0:0:0"))
        std::abort();
    SSubnetAddress network(QStringLiteral("190.0.1.0"), QStringLiteral("2000:0:0:2:0:0:0:0"));
    network.setMask(text);
    QString a;
    QString b;
    network.hostAddress(a, b, int(size));
    network.setIpv4Address(text);
    network.setIpv6Address(text);
    a.clear();
    b.clear();
    network.hostAddress(a, b, 1);

    // Whatever form a text is kept in, it must be found again, and gone
    // once removed.
    SUsedAddressSet used;
    used.insert(text);
    if (!used.contains(text) || used.size() != 1)
        std::abort();
    used.remove(text);
    if (used.contains(text) || used.size() != 0)
        std::abort();
    return 0;
}
