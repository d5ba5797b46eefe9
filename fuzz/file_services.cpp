// Fuzzed texts through the file layer's address services: the input's
// lines are a text to format and look up, an interface's IPv4 and IPv6
// addresses, a link network's IPv4 and IPv6 addresses and mask, and the
// link's network protocol.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const QString input = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList fields = input.split(QLatin1Char('\n'));
    const QString text = fields.value(0);
    try {
        (void)SFileIOHandler::formatIpv6Address(text);
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::CorruptFile || text.size() <= 100)
            __builtin_trap();
    }
    (void)SFileIOHandler::instance()->findComponentByAddress(QList<SLink3D *>(), text);
    (void)linkNetworkAddressText(nullptr);

    auto link = std::make_unique<SLink3D>(nullptr, nullptr, SComponentKind::Link, false);
    auto source = std::make_unique<SInterface>(nullptr, 0);
    source->setAddress(fields.value(1));
    source->setIpv6Address(fields.value(2));
    link->setSourceInterface(source.get());
    auto network = std::make_unique<SSubnetAddress>(fields.value(3), fields.value(4));
    if (fields.size() > 5)
        network->setMask(fields.value(5));
    link->setLinkAddress(network.get());
    if (fields.size() > 6)
        link->setNetworkProtocol(fields.value(6));
    (void)SFileIOHandler::instance()->findComponentByAddress(QList<SLink3D *>{link.get()}, text);
    (void)linkNetworkAddressText(link.get());
    link->setSourceInterface(nullptr);
    return 0;
}
