// Fuzzed texts through the file layer's address services.
#include "ConfigFileParser/ConfigLog.h"
#include "ScenarioIO/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QList>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)SFileIOHandler::formatIpv6Address(text);
    } catch (const SFileIOException &e) {
        if (e.code() != SFileIOException::CorruptFile || text.size() <= 100)
            __builtin_trap();
    }
    (void)SFileIOHandler::instance()->findComponentByAddress(QList<SLink3D *>(), text);
    (void)linkNetworkAddressText(nullptr);
    return 0;
}
