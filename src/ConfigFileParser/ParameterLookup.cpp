#include "ConfigFileParser/ParameterLookup.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/TextUtilities.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const char *text)
{
    std::vector<std::string> out;
    std::string word;
    const char *next = nullptr;
    while (IO_NextWord(&word, text, &next)) {
        out.push_back(word);
        text = next;
    }
    return out;
}

bool isAntennaParameter(const char *name)
{
    static const char *const names[] = {"ANTENNA-MODEL-NAME",
                                        "ANTENNA-MODEL-TYPE",
                                        "ANTENNA-MODEL-CLASS",
                                        "ANTENNA-GAIN",
                                        "ANTENNA-HEIGHT",
                                        "ANTENNA-EFFICIENCY",
                                        "ANTENNA-MISMATCH-LOSS",
                                        "ANTENNA-CABLE-LOSS",
                                        "ANTENNA-CONNECTION-LOSS",
                                        "ANTENNA-PATTERN-TYPE",
                                        "ANTENNA-PATTERN-NAME",
                                        "ANTENNA-PATTERN-NUM-PATTERNS",
                                        "ANTENNA-AZIMUTH-PATTERN-FILE",
                                        "ANTENNA-ELEVATION-PATTERN-FILE",
                                        "ANTENNA-PATTERN-PATTERN-FILE",
                                        "ANTENNA-PATTERN-STEERABLE-SET-REPEAT-ANGLE",
                                        "ANTENNA-PATTERN-AZIMUTH-RESOLUTION",
                                        "ANTENNA-PATTERN-ELEVATION-RESOLUTION",
                                        "ANTENNA-PATTERN-CONVERSION-PARAMETER"};
    for (const char *n : names) {
        if (std::strcmp(n, name) == 0)
            return true;
    }
    return false;
}

} // namespace

bool IO_QualifierMatchesIpv4(uint32_t nodeId, uint32_t ipv4Address, const char *qualifierText, int *kind)
{
    if (!qualifierText || std::strstr(qualifierText, "SLA") || std::strchr(qualifierText, ':'))
        return false;
    const std::vector<std::string> list = words(qualifierText);
    if (std::strstr(qualifierText, " thru ")) {
        if (list.size() < 3) {
            IO_ReportConfigurationError("Bad THRU clause", qualifierText);
            return false;
        }
        uint32_t start = 0, end = 0;
        int startBits = 0, endBits = 0;
        bool startIsId = false, endIsId = false;
        if (!IO_ReadIpv4Text(list[0].c_str(), &start, &startBits, &startIsId)
            || !IO_ReadIpv4Text(list[2].c_str(), &end, &endBits, &endIsId))
            return false;
        if (endIsId && start <= nodeId && nodeId <= end) {
            *kind = MatchNodeId;
            return true;
        }
        if (startBits != 0 || endBits != 0) {
            IO_ReportConfigurationError("Network addresses not permitted in THRU syntax", qualifierText);
            return false;
        }
        if (start <= ipv4Address && ipv4Address <= end) {
            *kind = MatchInterface;
            return true;
        }
        return false;
    }
    for (const std::string &word : list) {
        uint32_t value = 0;
        int hostBits = 0;
        bool isId = false;
        if (!IO_ReadIpv4Text(word.c_str(), &value, &hostBits, &isId))
            continue;
        if (isId) {
            if (value == nodeId) {
                *kind = MatchNodeId;
                return true;
            }
            continue;
        }
        if ((ipv4Address & AddressMap_HostBitsToMask(hostBits)) == value) {
            *kind = hostBits == 0 ? MatchInterface : MatchNetwork;
            return true;
        }
    }
    return false;
}

void IO_FindParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          int instance, bool fallback, bool *found, bool *qualified, char *value,
                          int unused, int size)
{
    *found = false;
    *qualified = false;
    if (!store || !name || !store->parameterNames)
        return;
    int best = 0;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!lineName || std::strcmp(lineName, name) != 0)
            continue;
        int base = 0;
        if (instance == -1)
            base = 2;
        else if (store->instanceIndexes[i] == instance)
            base = 22;
        else if (fallback && store->instanceIndexes[i] == 0)
            base = 3;
        else
            continue;
        int kind = 0;
        if (store->qualifierTexts[i]
            && !IO_QualifierMatchesIpv4(nodeId, ipv4Address, store->qualifierTexts[i], &kind))
            continue;
        const int score = base + kind;
        if (score > best) {
            IO_SafeStringCopy(value, size - 1, store->valueTexts[i]);
            *found = true;
            best = score;
            if (score == 30) // nothing can score higher
                break;
        } else if (score == best) {
            const std::string line = std::string(store->qualifierTexts[i] ? store->qualifierTexts[i] : "")
                                     + ' ' + lineName + ' ' + store->valueTexts[i];
            IO_ReportConfigurationError("Found duplicate parameter in input file", line.c_str());
        }
    }
    if (*found)
        *qualified = (best % 20) >= 4;
}

void IO_FindParameterAtLevelIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    std::vector<char> scratch(10000);
    bool here = false;
    bool hereQualified = false;
    IO_FindParameterIpv4(nodeId, ipv4Address, store, name, instance, fallback, &here, &hereQualified,
                         scratch.data(), 0, int(scratch.size()));
    if (!here)
        return;
    *found = true;
    if (qualified)
        *qualified = hereQualified;
    if (level)
        *level = 5;
    IO_SafeStringCopy(value, std::min(size, 1024) - 1, scratch.data());
}

void IO_ReadParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, bool unused, int size)
{
    bool qualified = false;
    IO_FindParameterIpv4(nodeId, ipv4Address, store, name, instance, fallback, found, &qualified, value, 0,
                         size);
    if ((*found && qualified) || isAntennaParameter(name))
        return;
    if (store && store->routerModelStore) {
        bool modelQualified = false;
        int level = 0;
        IO_FindParameterAtLevelIpv4(nodeId, ipv4Address, store->routerModelStore, name, instance, fallback,
                                    found, &modelQualified, value, &level, size);
    }
}

void IO_ReadString(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, char *value, int size)
{
    IO_ReadParameter(nodeId, ipv4Address, store, name, -1, false, found, value, false, size);
}

void IO_ReadCachedFileInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                               const char *name, int instance, bool fallback, bool *found,
                               const NodeInput **copyOut)
{
    std::vector<char> path(10000);
    IO_ReadParameter(nodeId, ipv4Address, store, name, instance, fallback, found, path.data(), false,
                     int(path.size()));
    if (!*found)
        return;
    for (int i = 0; i < store->sideFileCount; ++i) {
        if (store->sideFileNames[i] && std::strcmp(store->sideFileNames[i], path.data()) == 0) {
            *copyOut = store->sideFileStores[i];
            return;
        }
    }
    ConfigLog::error(QStringLiteral("ERROR: Could not retrieve cached input file")
                     + QString::fromLocal8Bit(path.data()));
}

void IO_ReadCachedFile(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       bool *found, const NodeInput **copyOut)
{
    IO_ReadCachedFileInstance(nodeId, ipv4Address, store, name, -1, false, found, copyOut);
}
