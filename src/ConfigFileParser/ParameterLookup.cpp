/*
 * Finds the value a scenario store gives a parameter for one node and address, and hands it out as
 * text, a number, a Boolean or a cached side file. Searches go through lookupScan, which scores
 * lines by instance and by how closely their qualifier fits; lookupFinish then copies out the
 * winner's value. The typed reads build on this and turn to the router model's store when the
 * first answer is missing or unqualified. Lines are split into buckets by qualifier, cached per
 * indexed run or held by an IO_NameLinesScope on the current thread, so that a query can skip
 * lines that cannot match.
 */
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

// Splits text into words, in order, by calling IO_NextWord until it returns false. Each round goes
// on from the position the last call left in next. The list holds copies, so it does not depend on
// text afterwards.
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

// Compares exactly, case included. IO_ReadParameter uses it to keep these names out of the router
// model: their value comes from the store itself or is not found. name must not be null, which
// that caller checks first.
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
    // After a successful read at most one of the three flags is set. With all of them clear,
    // address and prefixLength describe a network, and that is how IO_QualifierMatchesIpv6 treats
    // the word.
    bool isNodeId = false;
    bool isHost = false;
    bool isSla = false;
    uint32_t nodeId = 0;
    unsigned char address[16] = {};
    int prefixLength = 0;
    uint32_t tla = 0, nla = 0, sla = 0;
};

// Tries the forms in a fixed order: a word of digits is a node id even in a colon-form qualifier,
// then comes address text if the whole qualifier holds a ':', then an SLA name. On false, a list
// skips the word while a thru clause fails as a whole. out must be freshly made, since only the
// fields of the form that was read are written.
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
    // The three SLA numbers are taken from the first three 32-bit words of value, in the machine's
    // own byte order. The copy avoids reading a byte array through a pointer of another type.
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
    // line indexes the store's tables and means something only while found is true. best starts at
    // 0, below the lowest possible base of 2, so the first accepted line becomes the winner.
    bool found = false;
    int best = 0;
    int line = -1;
    int kind = 0;
};

// A strict reader of the two qualifier forms that the loader writes most:
// "a.b.c.d" and "N<bits>-a.b.c.d", decimal octets, host bits clear. For
// these the IPv4 reader logs nothing and gives the same value, and the IPv6
// matcher refuses them at once ('.' without ':' or "SLA"). Anything else is
// left to the matchers.
bool lookupReadPlainIpv4(const char *text, uint32_t *value, int *hostBits)
{
    const char *p = text;
    int bits = 0;
    if (*p == 'N' || *p == 'n') {
        ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 3) {
            bits = bits * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0 || digits > 2 || *p != '-' || bits > 32)
            return false;
        ++p;
    }
    uint32_t total = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        int v = 0, digits = 0;
        while (*p >= '0' && *p <= '9') {
            // The limit of three digits also keeps v at 999 or less, so it cannot overflow before
            // the range test below.
            if (++digits > 3)
                return false;
            v = v * 10 + (*p - '0');
            ++p;
        }
        if (digits == 0 || v > 255)
            return false;
        total = (total << 8) | uint32_t(v);
    }
    // Text after the fourth octet means a list, a thru clause or some odd form, which only the
    // matchers can judge. Neither output has been written yet, so a refused text leaves both as
    // they were.
    if (*p)
        return false;
    if ((total & AddressMap_HostBitsToMask(bits)) != total)
        return false; // the reader reports these each time it meets them
    *value = total;
    *hostBits = bits;
    return true;
}

// The lines of one name, split by their qualifier so that a query meets only
// the lines that can match it. A qualifier that is one node id, or one plain
// IPv4 address or network, goes to its bucket; every other line (no
// qualifier, lists, ranges, IPv6 and ATM forms, texts that a matcher would
// report) stays in `general`, which every query walks. A line is in exactly
// one list and every list is in file order, so merging the lists a query
// needs gives the lines of the plain walk that can match, in the same order;
// the lines left out match nothing and report nothing.
struct LookupLineBuckets
{
    // Line numbers are appended in ascending order, which keeps every list sorted without further
    // work. The merge in lookupVisitCandidates depends on it, so a line must not be added after
    // one with a higher number.
    std::vector<int> general;
    std::unordered_map<uint32_t, std::vector<int>> byNode;
    // Keyed by (host bits << 32) | network value.
    std::unordered_map<uint64_t, std::vector<int>> byAddress;
    std::vector<int> hostBitCounts; // the distinct counts of byAddress, ascending
    // Gives an ATM query, which has to see every address line, one ready list instead of a merge
    // over all the address buckets.
    std::vector<int> notByNode;     // general and byAddress merged
};

// Files one line by its qualifier. Callers add lines in ascending order and call
// lookupFinishBuckets once after the last. A missing or empty qualifier goes to general, and so
// does any text that is neither all digits nor accepted by lookupReadPlainIpv4.
void lookupAddToBuckets(LookupLineBuckets &buckets, const NodeInput *store, int line)
{
    const char *qualifier = store->qualifierTexts ? store->qualifierTexts[line] : nullptr;
    if (qualifier && *qualifier) {
        if (IO_IsAllDigits(qualifier)) {
            buckets.byNode[IO_NodeIdValue(qualifier)].push_back(line);
            return;
        }
        uint32_t value = 0;
        int bits = 0;
        if (lookupReadPlainIpv4(qualifier, &value, &bits)) {
            buckets.byAddress[(uint64_t(uint32_t(bits)) << 32) | value].push_back(line);
            // Only the counts 0 to 32 can occur, so this list holds at most 33 entries and a
            // linear search is enough.
            if (std::find(buckets.hostBitCounts.begin(), buckets.hostBitCounts.end(), bits)
                == buckets.hostBitCounts.end())
                buckets.hostBitCounts.push_back(bits);
            buckets.notByNode.push_back(line);
            return;
        }
    }
    buckets.general.push_back(line);
    buckets.notByNode.push_back(line);
}

void lookupFinishBuckets(LookupLineBuckets &buckets)
{
    // The merge goes by line number, so this order affects only the sequence of the bucket lookups
    // and not which line wins.
    std::sort(buckets.hostBitCounts.begin(), buckets.hostBitCounts.end());
}

// Which lines a matcher can accept beyond the node's own and `general`.
enum class LookupFamily {
    Ipv4, // plus the address buckets that contain the address
    Ipv6, // nothing more: the IPv6 matcher refuses every plain IPv4 form
    Atm   // plus every address bucket: the ATM reader accepts odd texts
};

// Calls visit(line) over the lines of buckets that a query of family for
// nodeId and ipv4Address may match, in file order, until visit returns true.
template<typename Visit>
void lookupVisitCandidates(const LookupLineBuckets &buckets, LookupFamily family, uint32_t nodeId,
                           uint32_t ipv4Address, Visit visit)
{
    // Disjoint sorted lists, merged by their heads; there are few of them.
    struct Cursor
    {
        // Points into a vector owned by buckets. visit must therefore not add lines to the buckets
        // it is being called from, as a growing vector would leave this pointer dangling.
        const int *at;
        const int *end;
    };
    // Up to eight lists are merged without a heap allocation. count covers all lists, including
    // those that overflow into large.
    Cursor small[8];
    std::vector<Cursor> large;
    int count = 0;
    auto add = [&](const std::vector<int> &lines) {
        if (lines.empty())
            return;
        const Cursor c{lines.data(), lines.data() + lines.size()};
        if (count < 8)
            small[count] = c;
        else
            large.push_back(c);
        ++count;
    };
    // For ATM, notByNode already joins the general and the address lines, so the node's own bucket
    // is the only other list to merge.
    add(family == LookupFamily::Atm ? buckets.notByNode : buckets.general);
    if (auto it = buckets.byNode.find(nodeId); it != buckets.byNode.end())
        add(it->second);
    if (family == LookupFamily::Ipv4) {
        for (const int bits : buckets.hostBitCounts) {
            const uint32_t network = ipv4Address & AddressMap_HostBitsToMask(bits);
            if (auto it = buckets.byAddress.find((uint64_t(uint32_t(bits)) << 32) | network);
                it != buckets.byAddress.end())
                add(it->second);
        }
    }
    // A single list needs no merge. With no list at all, the loop further down finds no head and
    // returns in its first round.
    if (count == 1) {
        for (const int *p = small[0].at; p != small[0].end; ++p) {
            if (visit(*p))
                return;
        }
        return;
    }
    Cursor *cursors = small;
    // The first eight cursors are put back in front of the rest, so that all count of them lie
    // next to each other in one array for the merge loop to index.
    if (count > 8) {
        large.insert(large.begin(), small, small + 8);
        cursors = large.data();
    }
    while (true) {
        Cursor *next = nullptr;
        for (int k = 0; k < count; ++k) {
            Cursor &c = cursors[k];
            // Picks the smallest line number not yet visited. The lists share no line, so there
            // are no ties and each line comes up at most once, in file order. That order decides
            // which of two equal scores wins in lookupScan.
            if (c.at != c.end && (!next || *c.at < *next->at))
                next = &c;
        }
        if (!next)
            return;
        if (visit(*next->at++))
            return;
    }
}

struct LookupRunCache
{
    // These four fields together say what the runs were built from. The initial null store matches
    // no query, because lookupScan turns a null store away first, so the first call always starts
    // afresh.
    quint64 generation = ~quint64(0);
    const NodeInput *store = nullptr;
    char **names = nullptr;
    int lineCount = -1;
    std::unordered_map<int, LookupLineBuckets> runs;
};

// The buckets of the indexed run that starts at start: the name's lines up to
// the first line of another name, without the two-group lines. Built once
// per run while the name index and the store stay as they are.
const LookupLineBuckets &lookupRunBuckets(const NodeInput *store, int start)
{
    // Remembers the runs of one store at a time; a query on another store discards them, and going
    // back builds them again.
    static LookupRunCache cache;
    const quint64 generation = SFileIOHandler::instance()->parameterIndexGeneration();
    // The name table's address and the line count are compared as well as the generation, so a
    // store whose table was replaced or has grown is not read through old line numbers.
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
    // Adding further runs does not move this one, so the returned reference stays valid until the
    // cache is cleared for another store or another state of the index.
    LookupLineBuckets &run = cache.runs[start];
    const char *name = store->parameterNames[start];
    for (int i = start; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        // The run ends at the first other name, so lines of one name must stand next to each other
        // in the store. A separate block of the same name further down would not be seen.
        if (!name || !lineName || std::strcmp(lineName, name) != 0)
            break;
        if (store->prefixGroups && store->prefixGroups[i])
            continue;
        lookupAddToBuckets(run, store, i);
    }
    lookupFinishBuckets(run);
    return run;
}

// The buckets of every line named name while a scope covers store; null
// when none does.
const LookupLineBuckets *lookupScopedBuckets(const NodeInput *store, const char *name);

// The scan shared by every scoring search. Only the winner's value is copied.
// family, nodeId and ipv4Address say which lines the matcher can accept, so
// that the bucketed walks skip the others.
template<typename Matcher>
LookupResult lookupScan(const NodeInput *store, const char *name, int instance, bool fallback,
                        const LookupRules &rules, Matcher matches, LookupFamily family, uint32_t nodeId,
                        uint32_t ipv4Address)
{
    LookupResult result;
    // A null store or name and an empty store count as a plain miss without a message.
    // lookupWithRouterModel relies on this, as it searches before it tests its store for null.
    if (!store || !name || !store->parameterNames || store->lineCount <= 0)
        return result;
    // Nothing can beat an exact-instance interface match, or an interface
    // match when any instance will do.
    const int highest = instance == -1 ? 2 + MatchInterface : 22 + MatchInterface;
    // Scores line i; true when the search may stop.
    auto consider = [&](int i) -> bool {
        const char *lineName = store->parameterNames[i];
        const int index = store->instanceIndexes ? store->instanceIndexes[i] : -1;
        // The base ranks the instance ahead of the qualifier. With instance 3 and fallback under
        // the plain rules, an unqualified line of index 3 scores 22, while a line of index 0
        // scores 3 plus its kind. The exact instance therefore wins as long as the match kinds
        // stay below 19.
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
        // A line without a qualifier applies to every node. It keeps kind 0 and scores the bare
        // base, so a match of a higher kind at the same base beats it.
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        if (qualifier && !matches(qualifier, &kind))
            return false;
        const int score = base + kind;
        // Strictly greater, so among lines of equal score the first in file order remains the
        // winner.
        if (score > result.best) {
            result.found = true;
            result.best = score;
            result.line = i;
            result.kind = kind;
            // Stopping at the highest score also means that later lines with the same score are
            // neither examined nor reported as duplicates.
            return score >= highest;
        }
        // The comparison is with the best line so far. Two unqualified lines read with instance -1
        // both score 2, so the first is kept and the second reported; a line that scores below the
        // current best passes silently.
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
        lookupVisitCandidates(lookupRunBuckets(store, start), family, nodeId, ipv4Address, consider);
        return result;
    }
    // A scope on this thread saves walking the whole store. Its answer is final even when it holds
    // no line of the name, because it was filled from all the store's named lines.
    if (const LookupLineBuckets *lines = lookupScopedBuckets(store, name)) {
        lookupVisitCandidates(*lines, family, nodeId, ipv4Address, consider);
        return result;
    }
    // Without a scope the whole store is walked. Scoring and file order are the same as in the
    // scoped search, so a scope changes the cost and not the answer.
    for (int i = 0; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!lineName || std::strcmp(lineName, name) != 0)
            continue;
        if (consider(i))
            break;
    }
    return result;
}

// size is the whole buffer and must be at least 1, since the copy is limited to size - 1. A null
// text is written as an empty one.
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
    // On a miss value and level keep what the caller put there, so defaults set beforehand
    // survive.
    if (!result.found)
        return;
    // The remainder by 20 below strips the exact-instance bonus: bases 22 and 2 both leave 2 and
    // the fallback base leaves 3. A line of kind 0 thus stays under 4 and counts as unqualified,
    // whichever instance it came from.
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

// Indexed searches stay silent about lines of equal score. On fallback, lines with fallbackIndex
// stand in: the IPv4 and IPv6 forms pass -1, the ATM form passes 0.
LookupRules lookupIndexedRules(int fallbackIndex)
{
    LookupRules rules;
    rules.indexed = true;
    rules.reportDuplicates = false;
    rules.fallbackIndex = fallbackIndex;
    return rules;
}

// A scratch of IO_ScratchValueSize bytes per use, made once per thread: the
// copies write their own terminator, so clearing it per read would only cost.
char *lookupScratch(std::vector<char> &scratch)
{
    if (scratch.size() != size_t(IO_ScratchValueSize))
        scratch.assign(size_t(IO_ScratchValueSize), '\0');
    // A search that finds nothing leaves the buffer alone. Without this reset, the text of the
    // previous read would still stand in it.
    scratch[0] = '\0';
    return scratch.data();
}

// The value text of a numeric or Boolean read; valid until the next such read.
const char *lookupReadNumberText(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                                 int instance, bool fallback, bool *found)
{
    // Kept apart from the scratch in lookupAtRouterModelLevel, which is used while this buffer may
    // already hold the store's value.
    thread_local std::vector<char> scratch;
    char *buffer = lookupScratch(scratch);
    IO_ReadParameter(nodeId, ipv4Address, store, name, instance, fallback, found, buffer, false,
                     IO_ScratchValueSize);
    return buffer;
}

int lookupIntValue(const char *text)
{
    // As atoi, without its undefined overflow: out-of-range values saturate.
    errno = 0;
    char *end = nullptr;
    // Reads the leading number only, so 12abc gives 12 and text without a number gives 0.
    // 99999999999 fits a long long and is then held to INT_MAX, 2147483647.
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
    // SLA and colon texts are IPv6 forms. Refusing them here keeps the IPv4 reader from meeting
    // them.
    if (!qualifierText || std::strstr(qualifierText, "SLA") || std::strchr(qualifierText, ':'))
        return false;
    const std::vector<std::string> list = lookupWords(qualifierText);
    if (std::strstr(qualifierText, " thru ")) {
        // The clause is read by position: the first word is the start, the second is thru itself
        // and the third is the end. Words after the third are ignored.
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
        // Only single addresses may bound an address range. An end with host bits names a network,
        // which is reported and matches nothing.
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
        // An unreadable word is passed over, and the rest of the list still counts.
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
    // Without an address nothing matches here, not even a bare node id; the ATM matcher differs in
    // this.
    if (!ipv6Address || !qualifierText)
        return false;
    const bool colonForm = std::strchr(qualifierText, ':') != nullptr;
    const bool slaForm = std::strstr(qualifierText, "SLA") != nullptr;
    // LookupFamily::Ipv6 rests on this test. Because plain addresses and N forms are refused at
    // once, lookupVisitCandidates may leave out the address buckets. Loosening it would make the
    // bucketed searches miss lines.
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
        // Both ends must have the same form. A node id paired with a host address fails without a
        // message; the report further down comes only when neither end is an id or a host.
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
        // The colon of a single word puts the whole qualifier in colon form. IPv4 words in such a
        // mixed list are therefore stepped over before the IPv6 reader gets them.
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
        // Ids and hosts have been dealt with above, so what remains is an SLA word, compared by
        // its three numbers, or a network, compared by its prefix length. Either one counts as a
        // network match.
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

// Accepts a null atmAddress, in which case only node ids can match. kind is written on a match and
// otherwise left alone.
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
        // Ranges work for node ids only. An id of 0 counts as no id, so a range that starts or
        // ends at 0 is reported in the same way as one between addresses.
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
        // icd, aid and ptp must all agree before the word matches at all. half2 and suffix then
        // decide whether the match is as close as an interface or only a network.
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
    // The plain search reports lines of equal score, lets index 0 stand in on fallback and uses a
    // name scope when one covers the store. The buckets are chosen from the same node and address
    // that the matcher tests, and the two must stay in step.
    const LookupResult result = lookupScan(store, name, instance, fallback, lookupPlainRules(),
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesIpv4(nodeId, ipv4Address, qualifier, kind);
                                           },
                                           LookupFamily::Ipv4, nodeId, ipv4Address);
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                          const char *name, int instance, bool fallback, bool *found, bool *qualified,
                          char *value, int /*unused*/, int size)
{
    // IO_AnyAddress only fills the parameter here, since lookupVisitCandidates reads the IPv4
    // address for the Ipv4 family alone.
    const LookupResult result = lookupScan(store, name, instance, fallback, lookupPlainRules(),
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesIpv6(nodeId, ipv6Address, qualifier, kind);
                                           },
                                           LookupFamily::Ipv6, nodeId, IO_AnyAddress);
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                         const char *name, int instance, bool fallback, bool *found, bool *qualified,
                         char *value, int /*unused*/, int size)
{
    LookupRules rules = lookupPlainRules();
    // The plain IPv4 and IPv6 searches take lines of any index for instance -1. Here a line of
    // index 2 is passed over, and a store without an index table, whose lines all read as -1,
    // gives nothing for that instance.
    rules.anyInstanceNeedsIndexZero = true;
    const LookupResult result = lookupScan(store, name, instance, fallback, rules,
                                           [&](const char *qualifier, int *kind) {
                                               return IO_QualifierMatchesAtm(nodeId, atmAddress, qualifier, kind);
                                           },
                                           LookupFamily::Atm, nodeId, IO_AnyAddress);
    lookupFinish(store, result, found, qualified, value, nullptr, size);
}

void IO_FindIndexedParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    // Looks only at the run the name index points to, so the index must describe this store.
    // Besides the value it returns the level of the match, and it does not consult the router
    // model.
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(-1),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesIpv4(nodeId, ipv4Address, qualifier, kind); },
        LookupFamily::Ipv4, nodeId, ipv4Address);
    lookupFinish(store, result, found, qualified, value, level, size);
}

void IO_FindIndexedParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(-1),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesIpv6(nodeId, ipv6Address, qualifier, kind); },
        LookupFamily::Ipv6, nodeId, IO_AnyAddress);
    lookupFinish(store, result, found, qualified, value, level, size);
}

void IO_FindIndexedParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                                const char *name, int instance, bool fallback, bool *found,
                                bool *qualified, char *value, int *level, int size)
{
    // Differs from the plain ATM search in that instance -1 takes lines of any index and equal
    // scores are not reported. On fallback, index 0 stands in as it does there.
    const LookupResult result = lookupScan(
        store, name, instance, fallback, lookupIndexedRules(0),
        [&](const char *qualifier, int *kind) { return IO_QualifierMatchesAtm(nodeId, atmAddress, qualifier, kind); },
        LookupFamily::Atm, nodeId, IO_AnyAddress);
    lookupFinish(store, result, found, qualified, value, level, size);
}

namespace {

// The router-model reads: a value found is reported at the model's level; a
// miss leaves the caller's outputs as they were.
template<typename Search>
void lookupAtRouterModelLevel(bool *found, bool *qualified, char *value, int *level, int size, Search search)
{
    thread_local std::vector<char> scratchLines;
    char *scratch = lookupScratch(scratchLines);
    // A search clears its flags on a miss. Local flags keep a value already found in the store
    // from being lost when the model has none.
    bool here = false;
    bool hereQualified = false;
    search(&here, &hereQualified, scratch, IO_ScratchValueSize);
    if (!here)
        return;
    *found = true;
    if (qualified)
        *qualified = hereQualified;
    if (level)
        *level = LevelRouterModel;
    // At most 1024 bytes are written, terminator included, even when the caller's buffer is
    // larger.
    lookupCopyValue(value, std::min(size, 1024), scratch);
}

} // namespace

void IO_FindParameterAtLevelIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size)
{
    // store is the one to search as the model's, so IO_ReadParameter passes routerModelStore here.
    // The level comes back as LevelRouterModel whichever kind of qualifier matched.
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
    // This search runs even for a null store, because it is what sets found and qualified, and the
    // next test reads them.
    search(store, found, qualified, value, size);
    if ((*found && *qualified) || !store || !store->routerModelStore)
        return;
    thread_local std::vector<char> scratchLines;
    char *scratch = lookupScratch(scratchLines);
    bool modelFound = false;
    bool modelQualified = false;
    search(store->routerModelStore, &modelFound, &modelQualified, scratch, IO_ScratchValueSize);
    // An unqualified model value does not displace an unqualified store value. With 5 in the store
    // and 7 in the model, both unqualified, this keeps 5, whereas the IPv4 read in
    // IO_ReadParameter gives 7.
    if (modelFound && (modelQualified || !*found)) {
        lookupCopyValue(value, size, scratch);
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
    // The order of preference is a qualified store value, then any model value, then an
    // unqualified store value. The last case works because the model read leaves found and value
    // untouched when it finds nothing.
    if ((*found && qualified) || (name && lookupIsAntennaParameter(name)))
        return;
    if (store && store->routerModelStore) {
        bool modelQualified = false;
        int level = LevelNone;
        IO_FindParameterAtLevelIpv4(nodeId, ipv4Address, store->routerModelStore, name, instance, fallback,
                                    found, &modelQualified, value, &level, size);
    }
}

void IO_ReadString(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, char *value, int size)
{
    // Instance -1 without fallback lets lines of every index compete on their qualifier alone.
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
    // text lies in a buffer that the thread's next numeric or Boolean read overwrites, so it is
    // converted at once. On a miss *out keeps the caller's default.
    const char *text = lookupReadNumberText(nodeId, ipv4Address, store, name, instance, fallback, found);
    if (*found)
        *out = IO_ReadLeadingDouble(text);
}

void IO_ReadDouble(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, double *out)
{
    IO_ReadDoubleInstance(nodeId, ipv4Address, store, name, -1, false, found, out);
}

void IO_ReadDoubleFormatted(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                            bool *found, double *out)
{
    const char *text = lookupReadNumberText(nodeId, ipv4Address, store, name, -1, false, found);
    if (!*found)
        return;
    // A value that does not begin with a number leaves *out unchanged while *found stays true.
    // IO_ReadDoubleInstance makes no such check and stores whatever the conversion returns.
    const char *end = nullptr;
    const double v = IO_ReadLeadingDouble(text, &end);
    if (end && end != text)
        *out = v;
}

int IO_ReadIntInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       int instance, bool fallback, bool *found, int *out)
{
    const char *text = lookupReadNumberText(nodeId, ipv4Address, store, name, instance, fallback, found);
    // A miss returns the caller's own value, so a default preset in *out passes through. With a
    // null out the result is 0.
    if (!*found)
        return out ? *out : 0;
    const int v = lookupIntValue(text);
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
    const char *text = lookupReadNumberText(nodeId, ipv4Address, store, name, -1, false, found);
    if (!*found)
        return;
    // Only the upper-case words count. A value of yes brings the warning, leaves *out alone and
    // still reports *found as true.
    if (std::strcmp(text, "YES") == 0)
        *out = true;
    else if (std::strcmp(text, "NO") == 0)
        *out = false;
    else
        ConfigLog::warning(QStringLiteral("\"%1\" is not a boolean\n").arg(QString::fromLatin1(text)));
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
    // A null address takes the IPv4 path, so qualifiers in colon or SLA form cannot match it.
    if (!address) {
        IO_ReadParameter(nodeId, IO_AnyAddress, store, name, instance, fallback, found, value, false, size);
        return;
    }
    // The kind picks the matcher and also the rule towards the router model: the IPv6 and ATM
    // reads keep an unqualified store value that the IPv4 read would replace with an unqualified
    // model value.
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
    // Past this point store is known not to be null, since a null store never yields a hit.
    if (!*found)
        return;
    // Names are compared exactly as written. A path that came from the router model is still
    // looked for among this store's side files. *copyOut receives the pointer held there, so no
    // copy is made.
    for (int i = 0; i < store->sideFileCount; ++i) {
        if (store->sideFileNames[i] && std::strcmp(store->sideFileNames[i], path.data()) == 0) {
            *copyOut = store->sideFileStores[i];
            return;
        }
    }
    // Here *found stays true and *copyOut keeps its old value, so a caller that wants to notice
    // this case has to set *copyOut beforehand.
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
        // Null while nothing is recorded. lookupScopedStore turns a null store away, so such an
        // entry is never picked.
        const NodeInput *store = nullptr;
        // What the lines were read from: a store released and made anew at
        // the same address (a roll-back under a reader) is not this one.
        char **names = nullptr;
        int lineCount = 0;
        // Keys view the store's own name texts, which outlive the scope.
        std::unordered_map<std::string_view, std::vector<int>> byName;
        // Split on a name's first query.
        std::unordered_map<std::string_view, LookupLineBuckets> buckets;
    };
    // own covers the store the scope was made for and model its router-model store, so both
    // searches of a typed read profit from the scope.
    OfStore own;
    OfStore model;
};

namespace {

// The lines of the scopes alive on this thread, innermost last.
thread_local std::vector<IO_NameLinesScope::Lines *> lookupNameScopes;

// Records line numbers under their names in ascending order, which the buckets made from them
// depend on. Lines without a name are left out, as in the plain walk.
void lookupFillNameLines(IO_NameLinesScope::Lines::OfStore &lines, const NodeInput *store)
{
    lines.store = store;
    if (!store || !store->parameterNames)
        return;
    lines.names = store->parameterNames;
    lines.lineCount = store->lineCount;
    for (int i = 0; i < store->lineCount; ++i) {
        if (const char *name = store->parameterNames[i])
            lines.byName[std::string_view(name)].push_back(i);
    }
}

// The innermost scope's lines of store; null when no scope covers it.
IO_NameLinesScope::Lines::OfStore *lookupScopedStore(const NodeInput *store)
{
    if (!store)
        return nullptr;
    for (auto scope = lookupNameScopes.rbegin(); scope != lookupNameScopes.rend(); ++scope) {
        for (IO_NameLinesScope::Lines::OfStore *of : {&(*scope)->own, &(*scope)->model}) {
            // The innermost entry for the store decides. If the store has changed since, the
            // answer is null without trying outer scopes, and the search falls back to the plain
            // walk over the current tables.
            if (of->store == store)
                return of->names == store->parameterNames && of->lineCount == store->lineCount ? of : nullptr;
        }
    }
    return nullptr;
}

const LookupLineBuckets *lookupScopedBuckets(const NodeInput *store, const char *name)
{
    IO_NameLinesScope::Lines::OfStore *of = name ? lookupScopedStore(store) : nullptr;
    if (!of)
        return nullptr;
    const std::string_view key(name);
    if (auto it = of->buckets.find(key); it != of->buckets.end())
        return &it->second;
    // An empty set differs from null: null means that no scope covers the store and sends
    // lookupScan to the full walk, while this ends the search at once because the name is known to
    // be absent.
    static const LookupLineBuckets none;
    auto named = of->byName.find(key);
    if (named == of->byName.end())
        return &none;
    // Keyed by the store's own name text, which outlives the scope.
    LookupLineBuckets &made = of->buckets[named->first];
    // Two-group lines are kept here, as in the plain walk that these buckets replace. The indexed
    // runs of lookupRunBuckets leave them out, so the two kinds of buckets are not
    // interchangeable.
    for (const int i : named->second)
        lookupAddToBuckets(made, store, i);
    lookupFinishBuckets(made);
    return &made;
}

} // namespace

IO_NameLinesScope::IO_NameLinesScope(const NodeInput *store)
    : m_lines(new Lines)
{
    lookupFillNameLines(m_lines->own, store);
    // A model store that is the store itself needs no second set of lines, as own already covers
    // it.
    if (store && store->routerModelStore && store->routerModelStore != store)
        lookupFillNameLines(m_lines->model, store->routerModelStore);
    // From here on searches on this thread use the scope. The list is per thread, so other threads
    // do not see it, and the scope must end on the thread that made it.
    lookupNameScopes.push_back(m_lines);
}

IO_NameLinesScope::~IO_NameLinesScope()
{
    // Scopes live on the stack, so this one is the innermost.
    auto it = std::find(lookupNameScopes.rbegin(), lookupNameScopes.rend(), m_lines);
    // A reverse iterator's base lies one element further on. With scopes A and B and it at B,
    // it.base() is the end, while std::next(it).base() is B, the element to erase.
    if (it != lookupNameScopes.rend())
        lookupNameScopes.erase(std::next(it).base());
    delete m_lines;
}

bool IO_ScopedNodeNameLines(const NodeInput *store, const char *name, uint32_t nodeId, std::vector<int> *lines)
{
    // Atm is chosen for its breadth: the result holds every line of name except those whose
    // qualifier is the bare id of another node, so address qualifiers are still to be matched by
    // the caller. Without a covering scope it returns false and leaves lines alone.
    const LookupLineBuckets *buckets = lookupScopedBuckets(store, name);
    if (!buckets)
        return false;
    lines->clear();
    lookupVisitCandidates(*buckets, LookupFamily::Atm, nodeId, IO_AnyAddress, [&](int i) {
        lines->push_back(i);
        return false;
    });
    return true;
}

// Null means that no scope covers the store, and an empty list that the store has no such name. A
// list with lines belongs to the scope and must not be used after the scope ends.
const std::vector<int> *IO_ScopedNameLines(const NodeInput *store, const char *name)
{
    IO_NameLinesScope::Lines::OfStore *of = name ? lookupScopedStore(store) : nullptr;
    if (!of)
        return nullptr;
    static const std::vector<int> none;
    auto it = of->byName.find(std::string_view(name));
    return it == of->byName.end() ? &none : &it->second;
}
