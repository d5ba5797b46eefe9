#include "ConfigFileParser/ParameterLookup.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ScenarioIO/SFileIOHandler.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::vector<std::string> lookupWords(const char *text)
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

bool lookupIsAntennaParameter(const char *name)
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

// Reads one word of an IPv6 qualifier: node id, host address or network.
struct LookupIpv6Word
{
    bool isNodeId = false;
    bool isHost = false;
    bool isSla = false;
    uint32_t nodeId = 0;
    unsigned char address[16] = {};
    int prefixLength = 0;
    uint32_t tla = 0, nla = 0, sla = 0;
};

bool lookupReadIpv6Word(const std::string &word, bool colonForm, LookupIpv6Word &out)
{
    if (IO_IsAllDigits(word.c_str()) && !word.empty()) {
        out.isNodeId = true;
        out.nodeId = IO_NodeIdValue(word.c_str());
        return true;
    }
    if (colonForm) {
        uint32_t nodeId = 0;
        IO_ParseNodeIdHostOrNetworkAddress(word.c_str(), out.address, &out.isHost, &nodeId, &out.prefixLength);
        return true;
    }
    if (IO_FindCaseInsensitive(word.c_str(), "SLA") < 0)
        return false;
    bool isIpv6Text = false;
    uint32_t nodeId = 0;
    unsigned char value[16];
    IO_ParseIpv6AddressString(word.c_str(), value, &isIpv6Text, &nodeId);
    if (isIpv6Text)
        return false;
    uint32_t parts[4];
    std::memcpy(parts, value, 16);
    if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0)
        return false; // refused by the reader (or names nothing)
    out.isSla = true;
    out.tla = parts[0];
    out.nla = parts[1];
    out.sla = parts[2];
    return true;
}

// What distinguishes the search variants.
struct LookupRules
{
    bool anyInstanceNeedsIndexZero = false; // instance -1 sees only index 0 lines
    int fallbackIndex = 0;                  // index of the lines that stand in
    bool indexed = false;                   // start at the name index, stop at the run's end
    bool reportDuplicates = true;
};

struct LookupResult
{
    bool found = false;
    int best = 0;
    int line = -1;
    int kind = 0;
};

// The lines of one name's run, split so that a node's search skips the lines
// qualified by another node's id alone (they cannot match it). Built once
// per run while the name index stays as it is.
struct LookupRunIndex
{
    std::vector<int> general;
    std::unordered_map<uint32_t, std::vector<int>> byNode;
};

struct LookupRunCache
{
    quint64 generation = ~quint64(0);
    const NodeInput *store = nullptr;
    char **names = nullptr;
    int lineCount = -1;
    std::unordered_map<int, LookupRunIndex> runs;
};

const LookupRunIndex &lookupRunIndex(const NodeInput *store, int start)
{
    static LookupRunCache cache;
    const quint64 generation = SFileIOHandler::instance()->parameterIndexGeneration();
    if (cache.generation != generation || cache.store != store || cache.names != store->parameterNames
        || cache.lineCount != store->lineCount) {
        cache.runs.clear();
        cache.generation = generation;
        cache.store = store;
        cache.names = store->parameterNames;
        cache.lineCount = store->lineCount;
    }
    auto it = cache.runs.find(start);
    if (it != cache.runs.end())
        return it->second;
    LookupRunIndex &run = cache.runs[start];
    const char *name = store->parameterNames[start];
    for (int i = start; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!name || !lineName || std::strcmp(lineName, name) != 0)
            break;
        if (store->prefixGroups && store->prefixGroups[i])
            continue;
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        if (qualifier && *qualifier && IO_IsAllDigits(qualifier))
            run.byNode[IO_NodeIdValue(qualifier)].push_back(i);
        else
            run.general.push_back(i);
    }
    return run;
}

// The scan shared by every scoring search. Only the winner's value is copied.
template<typename Matcher>
LookupResult lookupScan(const NodeInput *store, const char *name, int instance, bool fallback,
                        const LookupRules &rules, Matcher matches, uint32_t nodeId = IO_AnyNode)
{
    LookupResult result;
    if (!store || !name || !store->parameterNames || store->lineCount <= 0)
        return result;
    // Nothing can beat an exact-instance interface match, or an interface
    // match when any instance will do.
    const int highest = instance == -1 ? 2 + MatchInterface : 22 + MatchInterface;
    // Scores line i; true when the search may stop.
    auto consider = [&](int i) -> bool {
        const char *lineName = store->parameterNames[i];
        const int index = store->instanceIndexes ? store->instanceIndexes[i] : -1;
        int base = 0;
        if (instance == -1) {
            if (rules.anyInstanceNeedsIndexZero && index != 0)
                return false;
            base = 2;
        } else if (index == instance) {
            base = 22;
        } else if (fallback && index == rules.fallbackIndex) {
            base = 3;
        } else {
            return false;
        }
        int kind = 0;
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        if (qualifier && !matches(qualifier, &kind))
            return false;
        const int score = base + kind;
        if (score > result.best) {
            result.found = true;
            result.best = score;
            result.line = i;
            result.kind = kind;
            return score >= highest;
        }
        if (score == result.best && rules.reportDuplicates) {
            const std::string text = std::string(qualifier ? qualifier : "") + ' ' + lineName + ' '
                                     + (store->valueTexts[i] ? store->valueTexts[i] : "");
            IO_ReportConfigurationError("Found duplicate parameter in input file", text.c_str());
        }
        return false;
    };

    if (rules.indexed) {
        int start = SFileIOHandler::instance()->parameterIndexOf(name);
        if (start < 0 || start >= store->lineCount)
            start = 0;
        if (!store->parameterNames[start] || std::strcmp(store->parameterNames[start], name) != 0)
            return result;
        // The run's general lines and this node's own lines, in file order.
        const LookupRunIndex &run = lookupRunIndex(store, start);
        static const std::vector<int> none;
        auto own = run.byNode.find(nodeId);
        const std::vector<int> &mine = own == run.byNode.end() ? none : own->second;
        size_t g = 0, m = 0;
        while (g < run.general.size() || m < mine.size()) {
            int i = 0;
            if (m >= mine.size() || (g < run.general.size() && run.general[g] < mine[m]))
                i = run.general[g++];
            else
                i = mine[m++];
            if (consider(i))
                break;
        }
        return result;
    }
    if (const std::vector<int> *lines = IO_ScopedNameLines(store, name)) {
        for (const int i : *lines) {
            if (consider(i))
                break;
        }
        return result;
    }
    for (int i = 0; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!lineName || std::strcmp(lineName, name) != 0)
            continue;
        if (consider(i))
            break;
    }
    return result;
}

void lookupCopyValue(char *value, int size, const char *text)
{
    IO_SafeStringCopy(value, size - 1, text ? text : "");
}

// Writes the outputs of a search from its result.
void lookupFinish(const NodeInput *store, const LookupResult &result, bool *found, bool *qualified,
                  char *value, int *level, int size)
{
    *found = false;
    *qualified = false;
    if (!result.found)
        return;
    lookupCopyValue(value, size, store->valueTexts[result.line]);
    *found = true;
    *qualified = (result.best % 20) >= 4;
    if (level) {
        switch (result.kind) {
        case MatchNodeId: *level = LevelNodeId; break;
        case MatchNetwork: *level = LevelNetwork; break;
        case MatchInterface: *level = LevelInterface; break;
        default: *level = LevelUnqualified; break;
        }
    }
}

LookupRules lookupPlainRules()
{
    return LookupRules();
}

LookupRules lookupIndexedRules(int fallbackIndex)
{
    LookupRules rules;
    rules.indexed = true;
    rules.reportDuplicates = false;
    rules.fallbackIndex = fallbackIndex;
    return rules;
}

void lookupReadNumberText(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          int instance, bool fallback, bool *found, std::vector<char> &buffer)
{
    buffer.assign(IO_ScratchValueSize, '\0');
    IO_ReadParameter(nodeId, ipv4Address, store, name, instance, fallback, found, buffer.data(), false,
                     IO_ScratchValueSize);
}

int lookupIntValue(const char *text)
{
    // As atoi, without its undefined overflow: out-of-range values saturate.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

// ---------------------------------------------------------------------------
// qualifier matchers

bool IO_QualifierMatchesIpv4(uint32_t nodeId, uint32_t ipv4Address, const char *qualifierText, int *kind)
{
    if (!qualifierText || std::strstr(qualifierText, "SLA") || std::strchr(qualifierText, ':'))
        return false;
    const std::vector<std::string> list = lookupWords(qualifierText);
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

bool IO_Ipv6AddressInRange(const unsigned char *address, const unsigned char *start, const unsigned char *end)
{
    bool inside = true;
    for (int i = 0; i < 16; ++i) {
        if (end[i] < start[i])
            ConfigLog::error(QStringLiteral("Error: - improper address range: its end lies below its start\n"));
        if (address[i] < start[i] || address[i] > end[i])
            inside = false;
    }
    return inside;
}

bool IO_QualifierMatchesIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const char *qualifierText,
                             int *kind)
{
    if (!ipv6Address || !qualifierText)
        return false;
    const bool colonForm = std::strchr(qualifierText, ':') != nullptr;
    const bool slaForm = std::strstr(qualifierText, "SLA") != nullptr;
    if ((std::strchr(qualifierText, '.') || std::strchr(qualifierText, 'N')) && !colonForm && !slaForm)
        return false;
    const std::vector<std::string> list = lookupWords(qualifierText);
    if (std::strstr(qualifierText, " thru ")) {
        if (list.size() < 3) {
            IO_ReportConfigurationError("Bad THRU clause", qualifierText);
            return false;
        }
        LookupIpv6Word start, end;
        if (!lookupReadIpv6Word(list[0], colonForm, start) || !lookupReadIpv6Word(list[2], colonForm, end))
            return false;
        if (start.isNodeId && end.isNodeId) {
            if (start.nodeId <= nodeId && nodeId <= end.nodeId) {
                *kind = MatchNodeId;
                return true;
            }
            return false;
        }
        if (start.isHost && end.isHost) {
            if (IO_Ipv6AddressInRange(ipv6Address, start.address, end.address)) {
                *kind = MatchInterface;
                return true;
            }
            return false;
        }
        if (!start.isNodeId && !start.isHost && !end.isNodeId && !end.isHost)
            IO_ReportConfigurationError("Network addresses not permitted in THRU syntax", qualifierText);
        return false;
    }
    for (const std::string &word : list) {
        if (word.find('.') != std::string::npos && word.find(':') == std::string::npos
            && word.find("SLA") == std::string::npos)
            continue;
        LookupIpv6Word read;
        if (!lookupReadIpv6Word(word, colonForm, read))
            continue;
        if (read.isNodeId) {
            if (read.nodeId == nodeId) {
                *kind = MatchNodeId;
                return true;
            }
            continue;
        }
        if (read.isHost) {
            if (std::memcmp(read.address, ipv6Address, 16) == 0) {
                *kind = MatchInterface;
                return true;
            }
            continue;
        }
        const bool inside = read.isSla
                                ? AddressMap_AddressMatchesSla(ipv6Address, read.tla, read.nla, read.sla)
                                : AddressMap_IsIpv6AddressInNetwork(ipv6Address, read.address, read.prefixLength);
        if (inside) {
            *kind = MatchNetwork;
            return true;
        }
    }
    return false;
}

bool IO_QualifierMatchesAtm(uint32_t nodeId, const AtmAddress *atmAddress, const char *qualifierText, int *kind)
{
    if (!qualifierText)
        return false;
    const std::vector<std::string> list = lookupWords(qualifierText);
    if (std::strstr(qualifierText, " thru ")) {
        if (list.size() < 3) {
            IO_ReportConfigurationError("Bad THRU clause", qualifierText);
            return false;
        }
        AtmAddress start, end;
        bool startIsAtm = false, endIsAtm = false;
        uint32_t startId = 0, endId = 0;
        IO_ParseNodeIdOrAtmAddress(list[0].c_str(), &start, &startIsAtm, &startId);
        IO_ParseNodeIdOrAtmAddress(list[2].c_str(), &end, &endIsAtm, &endId);
        if (!startIsAtm && !endIsAtm && startId != 0 && endId != 0) {
            if (startId <= nodeId && nodeId <= endId) {
                *kind = MatchNodeId;
                return true;
            }
            return false;
        }
        IO_ReportConfigurationError("Network addresses not permitted in THRU syntax", qualifierText);
        return false;
    }
    for (const std::string &word : list) {
        AtmAddress read;
        bool isAtm = false;
        uint32_t id = 0;
        IO_ParseNodeIdOrAtmAddress(word.c_str(), &read, &isAtm, &id);
        if (!isAtm) {
            if (id != 0 && id == nodeId) {
                *kind = MatchNodeId;
                return true;
            }
            continue;
        }
        if (!atmAddress)
            continue;
        if (read.icd == atmAddress->icd && read.aid == atmAddress->aid && read.ptp == atmAddress->ptp) {
            *kind = (read.half2 == atmAddress->half2 && read.suffix == atmAddress->suffix) ? MatchInterface
                                                                                           : MatchNetwork;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// scoring searches

void IO_FindParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          int instance, bool fallback, bool *found, bool *qualified, char *value,
                          int /*unused*/, int size)
{
    const LookupResult result = lookupScan(store, name, instance, fallback, lookupPlainRules(),
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesIpv4(nodeId, ipv4Address, qualifier, kind);
                                           });
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                          const char *name, int instance, bool fallback, bool *found, bool *qualified,
                          char *value, int /*unused*/, int size)
{
    const LookupResult result = lookupScan(store, name, instance, fallback, lookupPlainRules(),
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesIpv6(nodeId, ipv6Address, qualifier, kind);
                                           });
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                         const char *name, int instance, bool fallback, bool *found, bool *qualified,
                         char *value, int /*unused*/, int size)
{
    LookupRules rules = lookupPlainRules();
    rules.anyInstanceNeedsIndexZero = true;
    const LookupResult result = lookupScan(store, name, instance, fallback, rules,
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesAtm(nodeId, atmAddress, qualifier, kind);
                                           });
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindIndexedParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(-1),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesIpv4(nodeId, ipv4Address, qualifier, kind); },
        nodeId);
    lookupFinish(store, result, found, qualified, value, level, size);
}

void IO_FindIndexedParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(-1),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesIpv6(nodeId, ipv6Address, qualifier, kind); },
        nodeId);
    lookupFinish(store, result, found, qualified, value, level, size);
}

void IO_FindIndexedParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                                const char *name, int instance, bool fallback, bool *found,
                                bool *qualified, char *value, int *level, int size)
{
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(0),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesAtm(nodeId, atmAddress, qualifier, kind); },
        nodeId);
    lookupFinish(store, result, found, qualified, value, level, size);
}

namespace {

// The router-model reads: a value found is reported at the model's level; a
// miss leaves the caller's outputs as they were.
template<typename Search>
void lookupAtRouterModelLevel(bool *found, bool *qualified, char *value, int *level, int size, Search search)
{
    std::vector<char> scratch(IO_ScratchValueSize);
    bool here = false;
    bool hereQualified = false;
    search(&here, &hereQualified, scratch.data(), int(scratch.size()));
    if (!here)
        return;
    *found = true;
    if (qualified)
        *qualified = hereQualified;
    if (level)
        *level = LevelRouterModel;
    lookupCopyValue(value, std::min(size, 1024), scratch.data());
}

} // namespace

void IO_FindParameterAtLevelIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    lookupAtRouterModelLevel(found, qualified, value, level, size, [&](bool *f, bool *q, char *v, int n) {
        IO_FindParameterIpv4(nodeId, ipv4Address, store, name, instance, fallback, f, q, v, 0, n);
    });
}

void IO_FindParameterAtLevelIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    lookupAtRouterModelLevel(found, qualified, value, level, size, [&](bool *f, bool *q, char *v, int n) {
        IO_FindParameterIpv6(nodeId, ipv6Address, store, name, instance, fallback, f, q, v, 0, n);
    });
}

namespace {

// The device-model fallback of the IPv6 and ATM reads: the model's value
// stands when it is qualified, or when the store had none.
template<typename Search>
void lookupWithRouterModel(const NodeInput *store, bool *found, bool *qualified, char *value, int size,
                           Search search)
{
    search(store, found, qualified, value, size);
    if ((*found && *qualified) || !store || !store->routerModelStore)
        return;
    std::vector<char> scratch(IO_ScratchValueSize);
    bool modelFound = false;
    bool modelQualified = false;
    search(store->routerModelStore, &modelFound, &modelQualified, scratch.data(), int(scratch.size()));
    if (modelFound && (modelQualified || !*found)) {
        lookupCopyValue(value, size, scratch.data());
        *found = true;
        *qualified = modelQualified;
    }
}

} // namespace

void IO_FindParameterWithRouterModelIpv6(uint32_t nodeId, const unsigned char *ipv6Address,
                                         const NodeInput *store, const char *name, int instance,
                                         bool fallback, bool *found, bool *qualified, char *value,
                                         int /*unused*/, int size)
{
    lookupWithRouterModel(store, found, qualified, value, size,
                          [&](const NodeInput *s, bool *f, bool *q, char *v, int n) {
                              IO_FindParameterIpv6(nodeId, ipv6Address, s, name, instance, fallback, f, q, v, 0, n);
                          });
}

void IO_FindParameterWithRouterModelAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                                        const char *name, int instance, bool fallback, bool *found,
                                        bool *qualified, char *value, int /*unused*/, int size)
{
    lookupWithRouterModel(store, found, qualified, value, size,
                          [&](const NodeInput *s, bool *f, bool *q, char *v, int n) {
                              IO_FindParameterAtm(nodeId, atmAddress, s, name, instance, fallback, f, q, v, 0, n);
                          });
}

// ---------------------------------------------------------------------------
// typed reads

void IO_ReadParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, bool /*unused*/, int size)
{
    bool qualified = false;
    IO_FindParameterIpv4(nodeId, ipv4Address, store, name, instance, fallback, found, &qualified, value, 0,
                         size);
    if ((*found && qualified) || (name && lookupIsAntennaParameter(name)))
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

void IO_ReadLineParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          bool *found, char *value, int size)
{
    IO_ReadString(nodeId, ipv4Address, store, name, found, value, size);
}

void IO_ReadStringInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                           int instance, bool fallback, bool *found, char *value, int size)
{
    IO_ReadParameter(nodeId, ipv4Address, store, name, instance, fallback, found, value, false, size);
}

void IO_ReadDoubleInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                           int instance, bool fallback, bool *found, double *out)
{
    std::vector<char> buffer;
    lookupReadNumberText(nodeId, ipv4Address, store, name, instance, fallback, found, buffer);
    if (*found)
        *out = IO_ReadLeadingDouble(buffer.data());
}

void IO_ReadDouble(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, double *out)
{
    IO_ReadDoubleInstance(nodeId, ipv4Address, store, name, -1, false, found, out);
}

void IO_ReadDoubleFormatted(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                            bool *found, double *out)
{
    std::vector<char> buffer;
    lookupReadNumberText(nodeId, ipv4Address, store, name, -1, false, found, buffer);
    if (!*found)
        return;
    const char *end = nullptr;
    const double v = IO_ReadLeadingDouble(buffer.data(), &end);
    if (end && end != buffer.data())
        *out = v;
}

int IO_ReadIntInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       int instance, bool fallback, bool *found, int *out)
{
    std::vector<char> buffer;
    lookupReadNumberText(nodeId, ipv4Address, store, name, instance, fallback, found, buffer);
    if (!*found)
        return out ? *out : 0;
    const int v = lookupIntValue(buffer.data());
    if (out)
        *out = v;
    return v;
}

int IO_ReadInt(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name, bool *found,
               int *out)
{
    return IO_ReadIntInstance(nodeId, ipv4Address, store, name, -1, false, found, out);
}

void IO_ReadBool(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                 bool *found, bool *out)
{
    std::vector<char> buffer;
    lookupReadNumberText(nodeId, ipv4Address, store, name, -1, false, found, buffer);
    if (!*found)
        return;
    if (std::strcmp(buffer.data(), "YES") == 0)
        *out = true;
    else if (std::strcmp(buffer.data(), "NO") == 0)
        *out = false;
    else
        ConfigLog::warning(QStringLiteral("\"%1\" is not a boolean\n").arg(QString::fromLatin1(buffer.data())));
}

void IO_ReadStringIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                       const char *name, int instance, bool fallback, bool *found, char *value, int size)
{
    bool qualified = false;
    IO_FindParameterWithRouterModelIpv6(nodeId, ipv6Address, store, name, instance, fallback, found, &qualified,
                                        value, 0, size);
}

void IO_ReadStringAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, int size)
{
    bool qualified = false;
    IO_FindParameterWithRouterModelAtm(nodeId, atmAddress, store, name, instance, fallback, found, &qualified,
                                       value, 0, size);
}

void IO_ReadStringForAddress(uint32_t nodeId, const MappedAddress *address, const NodeInput *store,
                             const char *name, int instance, bool fallback, bool *found, char *value, int size)
{
    if (!address) {
        IO_ReadParameter(nodeId, IO_AnyAddress, store, name, instance, fallback, found, value, false, size);
        return;
    }
    switch (address->kind) {
    case MappedIpv4:
        IO_ReadParameter(nodeId, MappedAddress_ipv4(*address), store, name, instance, fallback, found, value,
                         false, size);
        return;
    case MappedIpv6:
        IO_ReadStringIpv6(nodeId, address->value, store, name, instance, fallback, found, value, size);
        return;
    case MappedAtm: {
        const AtmAddress atm = MappedAddress_atm(*address);
        IO_ReadStringAtm(nodeId, &atm, store, name, instance, fallback, found, value, size);
        return;
    }
    default:
        *found = false;
        ConfigLog::error(QStringLiteral("ERROR: Invalid network type.\n"));
        return;
    }
}

// ---------------------------------------------------------------------------
// side files

void IO_ReadCachedFileInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                               const char *name, int instance, bool fallback, bool *found,
                               const NodeInput **copyOut)
{
    std::vector<char> path(IO_ScratchValueSize);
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

// ---------------------------------------------------------------------------
// name lines

struct IO_NameLinesScope::Lines
{
    struct OfStore
    {
        const NodeInput *store = nullptr;
        // Keys view the store's own name texts, which outlive the scope.
        std::unordered_map<std::string_view, std::vector<int>> byName;
    };
    OfStore own;
    OfStore model;
};

namespace {

thread_local IO_NameLinesScope *lookupCurrentNameScope = nullptr;

void lookupFillNameLines(IO_NameLinesScope::Lines::OfStore &lines, const NodeInput *store)
{
    lines.store = store;
    if (!store || !store->parameterNames)
        return;
    for (int i = 0; i < store->lineCount; ++i) {
        if (const char *name = store->parameterNames[i])
            lines.byName[std::string_view(name)].push_back(i);
    }
}

} // namespace

IO_NameLinesScope::IO_NameLinesScope(const NodeInput *store)
    : m_lines(new Lines)
    , m_previous(lookupCurrentNameScope)
{
    lookupFillNameLines(m_lines->own, store);
    if (store && store->routerModelStore && store->routerModelStore != store)
        lookupFillNameLines(m_lines->model, store->routerModelStore);
    lookupCurrentNameScope = this;
}

IO_NameLinesScope::~IO_NameLinesScope()
{
    lookupCurrentNameScope = m_previous;
    delete m_lines;
}

const std::vector<int> *IO_ScopedNameLines(const NodeInput *store, const char *name)
{
    if (!store || !name)
        return nullptr;
    static const std::vector<int> none;
    for (const IO_NameLinesScope *scope = lookupCurrentNameScope; scope; scope = scope->m_previous) {
        for (const IO_NameLinesScope::Lines::OfStore *lines : {&scope->m_lines->own, &scope->m_lines->model}) {
            if (lines->store != store)
                continue;
            auto it = lines->byName.find(std::string_view(name));
            return it == lines->byName.end() ? &none : &it->second;
        }
    }
    return nullptr;
}
