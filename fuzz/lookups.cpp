// A fuzzed store (lines before the first blank line) and query (the rest:
// node id, address, instance) through every search.
#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <memory>
#include <string>

// Fills a store from the first part of the input and runs one query against it through the direct
// searches, the indexed searches and the typed readers. Results are not compared, so a run fails
// by crashing, hanging or throwing an exception with an unexpected code. The parameter index
// belongs to a shared handler that outlives the call, so it is cleared before and after the
// searches to keep one input from affecting the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf("\n\n");
    const QList<QByteArray> lines = (split < 0 ? input : input.left(split)).split('\n');
    const QList<QByteArray> query = (split < 0 ? QByteArray() : input.mid(split + 2)).split(' ');

    std::unique_ptr<NodeInput> store(IO_NewNodeInput(true));
    for (const QByteArray &line : lines) {
        // The count goes up only for a line that parsed, so rejected lines never count as part of
        // the store.
        if (IO_ParseParameterLine(line.constData(), store.get()))
            ++store->lineCount;
    }
    const uint32_t node = query.size() > 0 ? IO_NodeIdValue(query.at(0).constData()) : 1;
    const std::string address = query.size() > 1 ? query.at(1).toStdString() : std::string("10.0.0.1");
    // A missing third field gives -1, but one that is no number gives 0, because toInt returns 0
    // on failure.
    const int instance = query.size() > 2 ? query.at(2).toInt() : -1;
    // Both binary addresses start at zero and no parse outcome is looked at, so text of another
    // kind still leaves the searches a defined value.
    uint32_t ipv4 = 0;
    IO_ParseIpv4Address(address.c_str(), &ipv4);
    unsigned char ipv6[16] = {};
    IO_ParseIpv6AddressOnly(address.c_str(), ipv6);
    const AtmAddress atm = IO_QStringToAtmAddress(QString::fromLatin1(address.c_str()));

    SFileIOHandler::instance()->clearParameterIndex();
    // Only the first line's name is indexed, at position 0, and the searches below ask for that
    // same name.
    if (store->lineCount > 0 && store->parameterNames[0])
        SFileIOHandler::instance()->setParameterIndex(QByteArray(store->parameterNames[0]), 0);
    const char *name = store->lineCount > 0 && store->parameterNames[0] ? store->parameterNames[0] : "X";
    char value[256];
    bool found = false, qualified = false;
    int level = 0;
    try {
        IO_FindParameterIpv4(node, ipv4, store.get(), name, instance, true, &found, &qualified, value, 0, 256);
        IO_FindParameterIpv6(node, ipv6, store.get(), name, instance, true, &found, &qualified, value, 0, 256);
        IO_FindParameterAtm(node, &atm, store.get(), name, instance, true, &found, &qualified, value, 0, 256);
        IO_FindIndexedParameterIpv4(node, ipv4, store.get(), name, instance, true, &found, &qualified, value, &level,
                                    256);
        IO_FindIndexedParameterIpv6(node, ipv6, store.get(), name, instance, true, &found, &qualified, value, &level,
                                    256);
        IO_FindIndexedParameterAtm(node, &atm, store.get(), name, instance, true, &found, &qualified, value, &level,
                                   256);
        double d = 0;
        int i = 0;
        bool b = false;
        IO_ReadDouble(node, ipv4, store.get(), name, &found, &d);
        IO_ReadInt(node, ipv4, store.get(), name, &found, &i);
        IO_ReadBool(node, ipv4, store.get(), name, &found, &b);
    } catch (const SFileIOException &e) {
        // A corrupt-file error is an accepted outcome and just skips the remaining searches; the
        // index is still cleared below. An error with another code traps.
        if (e.code() != SFileIOException::CorruptFile)
            __builtin_trap();
    }
    SFileIOHandler::instance()->clearParameterIndex();
    return 0;
}
