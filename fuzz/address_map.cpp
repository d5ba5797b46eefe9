// Fuzzed declarations and interface address parameters through the build.
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SFileIOException.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>

// Feeds each input line to the parameter parser, builds the address map from the resulting store
// and checks that each address refers to an existing interface entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<NodeInput> store(IO_NewNodeInput(false));
    for (const QByteArray &line : input.split('\n')) {
        // The count moves on only for a line the parser accepts.
        if (IO_ParseParameterLine(line.constData(), store.get()))
            ++store->lineCount;
    }
    AddressMap map;
    AddressMapNodeList ids;
    try {
        AddressMap_Build(store.get(), &ids, &map);
    } catch (const SFileIOException &e) {
        // These two codes count as an ordinary refusal of bad input; another code traps. After a
        // refusal the checks below still run on whatever the map holds.
        if (e.code() != SFileIOException::CorruptFile && e.code() != SFileIOException::OutputWindow)
            __builtin_trap();
    }
    // Cross references must hold whatever the input.
    for (size_t p = 0; p < map.addresses.size(); ++p) {
        const int i = map.addresses[p].interfacePosition;
        if (i < 0 || i >= int(map.interfaces.size()))
            __builtin_trap();
    }
    return 0;
}
