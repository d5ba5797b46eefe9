// Any bytes as a qualifier text, against an address map with two networks.

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileInputHandler.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Built once and shared by all inputs. Node 1 lies in both networks, nodes 2 and 3 only in the
// subnet, and node 4 only on the link, so a qualifier can match one network, both or neither.
SFileInputHandler &fuzzQualifierLoader()
{
    static std::unique_ptr<SFileInputHandler> loader = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        auto made = std::make_unique<SFileInputHandler>(QStringLiteral("fuzz.config"));
        for (const char *line : {"SUBNET N8-192.168.1.0 { 1 thru 3 }", "LINK N2-10.0.0.0 { 1, 4 }"}) {
            // Only a line that parsed is counted.
            if (IO_ParseParameterLine(line, made->nodeInput()))
                ++made->nodeInput()->lineCount;
        }
        AddressMapNodeList ids;
        // The accessor gives a const view; the cast lets the map be filled in place inside the
        // loader.
        AddressMap_Build(made->nodeInput(), &ids, const_cast<AddressMap *>(&made->addressMap()));
        return made;
    }();
    return *loader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    text.replace('\0', ' ');
    QStringList items;
    bool same = false;
    QString network;
    try {
        // A fresh text each time: the cache would answer repeats.
        fuzzQualifierLoader().parseQualifiers(text, items, &same, &network);
    } catch (const SFileIOException &) {
    }
    // Latin-1 turns each byte into one character, so no byte is lost as invalid. This call is
    // outside the try block: an exception from it ends the run as a failure.
    QString nodes = QString::fromLatin1(text);
    QList<int> ids;
    SFileInputHandler::calcNumberOfNodes(nodes, ids);
    return 0;
}
