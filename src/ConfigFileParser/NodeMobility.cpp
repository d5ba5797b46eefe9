/*
 * Places a scenario's nodes and builds the timed destination list along which each moving node
 * travels. SetNodePositions opens a cache scope for the run, then runs one routine per placement
 * kind; most of these find their records through mobilitySeek and hand each position to
 * mobilityFinishNode, while the file kind fills the record itself. Group placement borrows the
 * members' records, places them with the same routines on a terrain cut down to the group's area,
 * generates their movement and gives the records back. A node's current position must be set
 * before its movement is generated, because the first leg starts there. The cache is reached
 * through a thread-local pointer, and most helpers still work, more slowly, when no run is open.
 */
#include "ConfigFileParser/NodeMobility.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace {
// Serves both as the arrival time of a leg that does not end and as the ceiling of
// mobilitySaturatedAdd, so a sum that reaches the ceiling reads as an endless wait.
constexpr std::int64_t kMobilityNever = std::numeric_limits<std::int64_t>::max();
// Sizes the allocation and is also the limit handed to the text readers, so the two stay equal
// through this one constant.
constexpr int kMobilityValueSize = 10001;

// The result of one text look-up, returned by value. It can be moved but not copied, because it
// holds its buffer through a unique_ptr; the move passes the pointer on without copying the 10 kB.
struct MobilityValue
{
    // Not cleared beyond the first byte: a read leaves a terminated text, and
    // clearing 10 kB for each of a large scenario's member reads showed.
    std::unique_ptr<char[]> text = mobilityValueBuffer();
    // Must be tested before the text is used as a value, since an empty text alone does not tell
    // an absent parameter from an empty one.
    bool found = false;
    const char *c_str() const { return text.get(); }
    char *data() { return text.get(); }

    static std::unique_ptr<char[]> mobilityValueBuffer()
    {
        // A plain new char[] leaves the bytes unset; std::make_unique<char[]> would zero all 10001
        // of them and bring back the cost this avoids.
        std::unique_ptr<char[]> buffer(new char[size_t(kMobilityValueSize)]);
        // Makes c_str() a valid empty text even before a read has written to the buffer.
        buffer[0] = '\0';
        return buffer;
    }
};

MobilityValue mobilityReadString(int nodeId, const NodeInput *store, const char *name)
{
    // The object is built here and filled through data(), so the reader writes straight into the
    // buffer the caller receives.
    MobilityValue value;
    IO_ReadString(uint32_t(nodeId), IO_AnyAddress, store, name, &value.found, value.data(), kMobilityValueSize);
    return value;
}

// Reads the line of one group index. fallback goes straight to the reader: callers pass false for
// the group list, the area and the constraint corners, and true for the seed, grid unit and
// movement values. GROUP-NODE-PLACEMENT is read both ways: false while the group is parsed, true
// when its members are placed.
MobilityValue mobilityReadInstance(int nodeId, const NodeInput *store, const char *name, int instance,
                                   bool fallback)
{
    MobilityValue value;
    IO_ReadStringInstance(uint32_t(nodeId), IO_AnyAddress, store, name, instance, fallback, &value.found,
                          value.data(), kMobilityValueSize);
    return value;
}

// The scenario-wide (unqualified) look-ups use no node id.
constexpr int kMobilityAnyNode = -1;

// Returns whether the parameter was found. Callers set their default again after a false result,
// so nothing here depends on what the reader leaves in *out in that case.
bool mobilityReadDouble(int nodeId, const NodeInput *store, const char *name, double *out)
{
    bool found = false;
    IO_ReadDouble(uint32_t(nodeId), IO_AnyAddress, store, name, &found, out);
    return found;
}

// Like the text form for one group index, but with fallback fixed to true.
bool mobilityReadDoubleInstance(int nodeId, const NodeInput *store, const char *name, int instance, double *out)
{
    bool found = false;
    IO_ReadDoubleInstance(uint32_t(nodeId), IO_AnyAddress, store, name, instance, true, &found, out);
    return found;
}

std::int64_t mobilityTimeText(const char *text)
{
    // The conversion gets a private copy, so the caller's text stays as it was whatever happens to
    // the buffer; a null text is treated as an empty one.
    std::string copy(text ? text : "");
    return TimeStringToNanoseconds(copy.data());
}

// T + step without passing the largest time.
std::int64_t mobilitySaturatedAdd(std::int64_t t, std::int64_t step)
{
    // The test subtracts instead of adding, because t + step could overflow a signed integer,
    // which is undefined. With t ten nanoseconds below the largest time and a step of 30, t
    // exceeds max - 30 and the ceiling is returned.
    if (step > 0 && t > kMobilityNever - step)
        return kMobilityNever;
    return t + step;
}

// The leg time d / s in nanoseconds; false when the speed is not positive or
// the time is not a finite value below the largest time.
bool mobilityLegTime(double distance, double speed, std::int64_t *leg)
{
    // Written as a negated comparison so that a NaN speed is refused along with zero and negative
    // ones.
    if (!(speed > 0))
        return false;
    // Distance 500 at speed 10 gives 50 seconds, that is 5e10 nanoseconds.
    const double t = distance / speed * 1e9;
    // The literal rounds up to 2^63 as a double, so >= refuses exactly the values that no longer
    // fit in 64 signed bits. Casting such a value, or a NaN, would be undefined.
    if (!std::isfinite(t) || t < 0 || t >= 9223372036854775807.0)
        return false;
    *leg = std::int64_t(t);
    return true;
}

// Callers ask this before adding destinations and stop generating on true. The warning is logged
// at each true result, so a caller must not keep asking after it.
bool mobilityAtLimit(const MobilityData &data, int nodeId)
{
    if (data.destinationCount < MobilityMaxDestinations)
        return false;
    ConfigLog::warning(QStringLiteral("Too many mobility destinations for a node (Id: %1); generation stopped "
                                      "after %2.\n")
                           .arg(nodeId)
                           .arg(MobilityMaxDestinations));
    return true;
}

// destinationCount is a separate count of the entries in destinations, so the two are cut
// together. An empty list stays empty.
void mobilityKeepFirstDestination(MobilityData &data)
{
    if (data.destinationCount > 1) {
        data.destinations.resize(1);
        data.destinationCount = 1;
    }
}

// Finishes a node whose position a kind routine computed.
void mobilityFinishNode(NodePlacementRecord &record, Coordinates position, TerrainData *terrain,
                        const NodeInput *store, std::int64_t endTime)
{
    // The record must already have its model, seed and groundNode set, since they steer what
    // follows. The position becomes the state at time 0 and the first destination, and the model
    // then decides whether the list stays at one entry or grows.
    MobilityData &data = record.mobility;
    // The height is corrected on the local copy first, so that the current state and the first
    // destination both receive the corrected one.
    if (data.groundNode && terrain)
        SetGroundAltitude(*terrain, position);
    data.current.sequenceNumber = data.nextSequenceNumber;
    data.current.time = 0;
    data.current.position = position;
    data.current.orientation = Orientation();
    data.current.speed = 0.0;
    AddMobilityDestination(data, 0, position, Orientation());
    // A node without mobility keeps one destination and a random-waypoint node gets its whole path
    // here. Other models keep what has been added so far; group movement, for one, is generated by
    // PlaceGroupNodes after all members are placed.
    if (data.model == MOBILITY_NONE)
        mobilityKeepFirstDestination(data);
    else if (data.model == MOBILITY_RANDOM_WAYPOINT)
        GenerateRandomWaypoints(terrain, record.nodeId, data, store, endTime);
}

QString mobilityManyText(const char *kind, int n)
{
    // QString::arg replaces every occurrence of the lowest-numbered marker, so one argument fills
    // both %1 markers and the two n arguments go to %2 and %3.
    return QStringLiteral("Warning: Number of %1 Placement nodes found more than specified node %2,"
                          "                        , hence considering only %3 nodes under %1 Placement.\n")
        .arg(QLatin1String(kind))
        .arg(n)
        .arg(n);
}

// The pieces of a position-file line cut at every run of white space, "(",
// ")", "," and "#", empty ones kept: one more than the runs. The set is the
// one "[\s\(\)\,\#]+" matches in a line read as Latin-1 (\s being ASCII
// white space there); counted on the bytes, as a split per line made the
// line's reading cost several times its parsing.
int mobilityLinePieceCount(const char *line)
{
    // Takes an unsigned char so that Latin-1 bytes above 0x7F compare as large values and not as
    // negative ones. The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and
    // carriage return.
    const auto separator = [](unsigned char c) {
        return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == '(' || c == ')' || c == ',' || c == '#';
    };
    // Starts at one because a line without separators is still one piece. "1 0 (2, 3, 4)" has the
    // runs " ", " (", ", ", ", " and ")", five in all, which makes six pieces, the last one empty.
    int pieces = 1;
    bool inRun = false;
    for (const char *p = line; *p; ++p) {
        const bool isSeparator = separator(static_cast<unsigned char>(*p));
        // Counts a run at its first character only, so " (" adds one piece and not two.
        if (isSeparator && !inRun)
            ++pieces;
        inRun = isSeparator;
    }
    return pieces;
}

// Converts an angle to 16 bits, dropping the fraction toward zero: -90.7 becomes -90. Values
// beyond 16 bits wrap, so 40000 becomes -25536.
std::int16_t mobilityAngle(double value)
{
    // Refuses what an int cannot hold, since that cast would be undefined. The lower bound is one
    // below the smallest int because the cast truncates: -2147483648.5 still fits.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return 0;
    return std::int16_t(std::uint16_t(std::uint32_t(int(value)) & 0xFFFF));
}

// The groups of one placement run, each parsed once.
struct MobilityGroupInfo
{
    // Ids in the order the list gives them, duplicates kept. Group placement walks this order, so
    // it decides which member receives which draw or grid point.
    std::vector<int> members;
    // The same ids sorted, for the binary search in GenerateGroupMobilityForNode.
    std::vector<int> sortedMembers;
    // Origin and dimensions count only when areaKnown is set, and a PEDESTRIAN group may be marked
    // known while both still hold their defaults.
    Coordinates origin;
    Coordinates dimensions;
    // When false, PlaceGroupNodes skips the group, while GenerateGroupMobilityForNode lets the
    // constraint area stand in for the group's own.
    bool areaKnown = false;
};

// What one placement run has parsed or indexed so far. Each part is filled on first use. The
// pointers and references handed out lead into its containers, so they must not outlive the run's
// scope.
struct MobilityGroupCache
{
    // Group results hold for this store only, so the group helpers compare it with their own
    // argument and fall back to a direct read when it differs.
    const NodeInput *store = nullptr;
    // -2 means not worked out yet, while -1 is a real result: the store has no MOBILITY-GROUP
    // line.
    int highestGroup = -2;
    // Whether every member sees the same MOBILITY-GROUP values (no line of
    // that name is qualified), and then each node's first group index.
    bool membershipBuilt = false;
    // Means something only once membershipBuilt is set. When false, the two containers below stay
    // empty and each member searches the groups itself.
    bool membershipShared = false;
    // Filled by emplace in rising group order, which leaves an existing entry alone: a node listed
    // in groups 0 and 2 maps to 0.
    std::unordered_map<int, int> firstGroupOfNode;
    // Indexed by group number, null where that number has no line. The pointers lead into groups,
    // a std::map, whose elements do not move when others are added.
    std::vector<const MobilityGroupInfo *> groupByIndex;
    // Per node position file: (node id, line) of every line, ordered by id
    // and then file order, so a node's lines are one run of it. One flat
    // array, not a list per node: with a line or two per node those lists
    // cost more to make and free than the lines cost to read.
    std::unordered_map<const NodeInput *, std::vector<std::pair<int, int>>> positionLines;
    // The text is part of the key because a qualified line can give one node another value under
    // the same group index; each distinct text is then parsed separately.
    std::map<std::pair<int, std::string>, MobilityGroupInfo> groups;
    // The run's records by kind, each kind's in record order, so that a
    // kind's walk visits its own records only: a walk over the whole array
    // for every kind cost most of a large scenario's placement once the
    // records held their mobility. The lists are filled by one scan that the
    // walks share, each taking it only as far as it needs (the records before
    // kindScanned are listed), so that no pass is made for the lists alone.
    // Begun again after the groups, which may change the members' kinds.
    const NodePlacementRecord *kindRecords = nullptr;
    // Compared together with the address in mobilitySeek, so that only a walk over the run's full
    // array uses the lists.
    int kindRecordCount = 0;
    // Records below this index have been sorted into the lists, and the shared scan resumes here.
    int kindScanned = 0;
    std::vector<int> kindLists[kPlacementKindCount];
    // For each kind, the list position just past the record returned last, so that a forward walk
    // does not search again.
    size_t kindCursor[kPlacementKindCount] = {};
};

// One pointer per thread, so runs on different threads do not share a cache. Null means no run is
// open on this thread.
thread_local MobilityGroupCache *t_mobilityGroupCache = nullptr;

// Keeps the parsed groups for the length of one placement run.
class MobilityGroupCacheScope
{
public:
    // The previous pointer is saved in the initialiser list, before the body replaces it, so
    // scopes can nest and the outer run's cache returns afterwards.
    explicit MobilityGroupCacheScope(const NodeInput *store)
        : m_nameLines(store)
        , m_previous(t_mobilityGroupCache)
    {
        m_cache.store = store;
        t_mobilityGroupCache = &m_cache;
    }
    // Runs before the members are destroyed, so the thread's pointer no longer leads to this cache
    // when it goes away. It also runs when a placement routine throws.
    ~MobilityGroupCacheScope() { t_mobilityGroupCache = m_previous; }
    // A copy would leave the thread's pointer aimed at the cache of another object.
    MobilityGroupCacheScope(const MobilityGroupCacheScope &) = delete;
    MobilityGroupCacheScope &operator=(const MobilityGroupCacheScope &) = delete;

    // The run's own records, whose walks by kind use the kind lists.
    void setRecords(const NodePlacementRecord *records, int n, const std::int32_t *counts)
    {
        // The array must keep its address for the whole run, because mobilitySeek recognises it by
        // pointer and length.
        m_cache.kindRecords = records;
        m_cache.kindRecordCount = n;
        for (int k = 0; k < kPlacementKindCount; ++k)
            m_cache.kindLists[k].reserve(size_t(std::max(counts[k], 0)));
        // Puts the scan position and the cursors at their start now that the lists have their
        // room.
        recordKindsChanged();
    }
    void recordKindsChanged()
    {
        // The scan restarts from record 0, and clear() keeps the lists' capacity, so refilling
        // them seldom allocates.
        m_cache.kindScanned = 0;
        for (int k = 0; k < kPlacementKindCount; ++k) {
            m_cache.kindLists[k].clear();
            m_cache.kindCursor[k] = 0;
        }
    }

private:
    // Every look-up of the run meets only its own name's lines, so that the
    // per-member reads do not cost a pass over the whole file each.
    IO_NameLinesScope m_nameLines;
    // The cache lives inside the scope object, so the parsed groups and line lists are freed
    // together at the end of the run.
    MobilityGroupCache m_cache;
    MobilityGroupCache *m_previous;
};

// Moves *next to the next record of a kind, at *next or after it; false
// when none is left. The run's own records are walked through the kind
// lists; any other array (a group's members) record by record.
bool mobilitySeek(NodePlacementRecord *records, int n, int *next, int kind)
{
    // For kinds A, B, A and *next = 1 on a first walk for A, record 0 is listed and passed over,
    // record 1 goes to B's list, record 2 is listed for A, and *next becomes 2. Callers add one to
    // *next before asking again, or they would get the same record.
    MobilityGroupCache *cache = t_mobilityGroupCache;
    if (cache && cache->kindRecords == records && cache->kindRecordCount == n && kind >= 0
        && kind < kPlacementKindCount) {
        const std::vector<int> &list = cache->kindLists[kind];
        size_t &cursor = cache->kindCursor[kind];
        // A walk that starts again finds its place in the list again.
        if (cursor > 0 && list[cursor - 1] >= *next)
            cursor = size_t(std::lower_bound(list.begin(), list.end(), *next) - list.begin());
        // Passes over entries the caller has already left behind, for example when it moved on
        // without taking them.
        while (cursor < list.size() && list[cursor] < *next)
            ++cursor;
        // Only the groups change a record's kind, and the lists are begun
        // again after them.
        while (cursor == list.size() && cache->kindScanned < n) {
            // Each scanned record goes to the list of its own kind, whichever kind is being
            // sought, so a later walk for another kind finds those records already sorted in.
            const int i = cache->kindScanned++;
            const int k = records[i].placementKind;
            // A kind outside the table belongs to no list; such a record can be found only by the
            // plain walk below.
            if (k >= 0 && k < kPlacementKindCount)
                cache->kindLists[k].push_back(i);
            // The record just listed may lie before *next. Stepping over it keeps cursor equal to
            // the list size, so the scan goes on.
            if (cursor < list.size() && list[cursor] < *next)
                ++cursor;
        }
        // The scan has reached the end with nothing found. Setting *next to n makes a further call
        // with it return false as well.
        if (cursor == list.size()) {
            *next = n;
            return false;
        }
        *next = list[cursor++];
        return true;
    }
    // Needed for group members, whose array is a temporary one with an address of its own.
    while (*next < n && records[*next].placementKind != kind)
        ++*next;
    return *next < n;
}

// The lines of a node position file that may belong to nodeId (those whose
// first word reads as it), in file order, as (id, line) pairs; false outside
// a placement run, when every line is to be tried.
bool mobilityPositionLines(const NodeInput *file, int nodeId, const std::pair<int, int> **first,
                           const std::pair<int, int> **last)
{
    // The line index of a file is built at the first request and then reused for the other nodes.
    // The pointers handed out stay valid for the run, because a stored vector is not changed again
    // and unordered_map does not move its elements.
    MobilityGroupCache *cache = t_mobilityGroupCache;
    if (!cache)
        return false;
    auto it = cache->positionLines.find(file);
    if (it == cache->positionLines.end()) {
        std::vector<std::pair<int, int>> byNode;
        byNode.reserve(size_t(std::max(file->lineCount, 0)));
        std::string word;
        for (int l = 0; l < file->lineCount; ++l) {
            const char *line = file->rawLines[l];
            // std::atoi turns a word that is no number into 0, so such a line is offered to node
            // 0. ParseNodePositionLine applies the same conversion, so indexed and unindexed
            // reading pick the same lines.
            if (line && IO_NextWord(&word, line, nullptr))
                byNode.emplace_back(std::atoi(word.c_str()), l);
        }
        // Files are mostly written in id order already; the line breaks ties,
        // so a node's lines stay in file order.
        if (!std::is_sorted(byNode.begin(), byNode.end()))
            std::sort(byNode.begin(), byNode.end());
        it = cache->positionLines.emplace(file, std::move(byNode)).first;
    }
    const std::vector<std::pair<int, int>> &byNode = it->second;
    // INT_MIN sorts before any line number, so the search lands on the first line of the id. For
    // (1,0), (1,4), (2,1) and node 1 the run is the first two pairs.
    const auto lower = std::lower_bound(byNode.begin(), byNode.end(), std::make_pair(nodeId, INT_MIN));
    auto upper = lower;
    // An id without lines leaves both ends equal, which the caller sees as zero candidates.
    while (upper != byNode.end() && upper->first == nodeId)
        ++upper;
    *first = byNode.data() + (lower - byNode.begin());
    *last = byNode.data() + (upper - byNode.begin());
    return true;
}

// The highest index of a MOBILITY-GROUP line: groups above it cannot be
// found, so a huge NUM-MOBILITY-GROUPS costs nothing.
int mobilityHighestGroupIndex(const NodeInput *store)
{
    // The result is kept only when the open run is for this store; a call with another store scans
    // each time.
    MobilityGroupCache *cache = t_mobilityGroupCache;
    if (cache && cache->store == store && cache->highestGroup != -2)
        return cache->highestGroup;
    // With no group line the result stays -1, so callers that use highest + 1 as a count get zero.
    int highest = -1;
    if (store && store->parameterNames && store->instanceIndexes) {
        // Within a name-line scope only the lines of this name are visited. A null result means no
        // such index is available, and the branch below compares every name. Both treat a negative
        // instance index as 0.
        if (const std::vector<int> *lines = IO_ScopedNameLines(store, "MOBILITY-GROUP")) {
            for (const int i : *lines)
                highest = std::max(highest, std::max(store->instanceIndexes[i], 0));
        } else {
            for (int i = 0; i < store->lineCount; ++i) {
                const char *name = store->parameterNames[i];
                if (name && std::strcmp(name, "MOBILITY-GROUP") == 0)
                    highest = std::max(highest, std::max(store->instanceIndexes[i], 0));
            }
        }
    }
    if (cache && cache->store == store)
        cache->highestGroup = highest;
    return highest;
}

// Returns a reference either into the run's cache or to scratch. The caller must therefore keep
// scratch alive as long as it uses the result, and must not share one scratch between two results
// it needs at once.
const MobilityGroupInfo &mobilityGroupInfo(const NodeInput *store, const char *value, int groupIndex,
                                           MobilityGroupInfo &scratch)
{
    MobilityGroupCache *cache = t_mobilityGroupCache;
    if (cache && cache->store == store) {
        const auto key = std::make_pair(groupIndex, std::string(value));
        auto it = cache->groups.find(key);
        if (it != cache->groups.end())
            return it->second;
        // The entry is created first and filled in place, so the reference returned now is the one
        // later calls find.
        MobilityGroupInfo &info = cache->groups[key];
        int count = 0;
        // count only satisfies the signature; the size of members is what the code uses.
        info.areaKnown = ReadMobilityGroup(store, value, groupIndex, &count, info.members, &info.origin,
                                           &info.dimensions);
        info.sortedMembers = info.members;
        std::sort(info.sortedMembers.begin(), info.sortedMembers.end());
        return info;
    }
    int count = 0;
    scratch.areaKnown = ReadMobilityGroup(store, value, groupIndex, &count, scratch.members, &scratch.origin,
                                          &scratch.dimensions);
    scratch.sortedMembers = scratch.members;
    std::sort(scratch.sortedMembers.begin(), scratch.sortedMembers.end());
    return scratch;
}

// No store or no name array counts as unqualified, since without lines nothing can differ between
// nodes.
bool mobilityLinesUnqualified(const NodeInput *store, const char *parameter)
{
    if (!store || !store->parameterNames)
        return true;
    if (const std::vector<int> *lines = IO_ScopedNameLines(store, parameter)) {
        for (const int i : *lines)
            if (store->qualifierTexts && store->qualifierTexts[i])
                return false;
        return true;
    }
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (name && std::strcmp(name, parameter) == 0 && store->qualifierTexts && store->qualifierTexts[i])
            return false;
    }
    return true;
}

// Whether every node reads the same value of parameter: no line of it, in
// the store or its device models, is qualified.
bool mobilitySameForEveryNode(const NodeInput *store, const char *parameter)
{
    // A store may name itself as its device-model store, and then the first check has already
    // covered it. A null model store passes as unqualified.
    return mobilityLinesUnqualified(store, parameter)
        && (!store || store->routerModelStore == store
            || mobilityLinesUnqualified(store->routerModelStore, parameter));
}

// The run's cache when every member sees the same group values, with the
// first group index of each listed node; null otherwise (a qualified line
// may give one member a value of its own, so each member reads for itself).
const MobilityGroupCache *mobilitySharedMembership(const NodeInput *store)
{
    // Works only for the run's own store. The pointer returned is the run's cache itself and is
    // valid as long as the scope.
    MobilityGroupCache *cache = t_mobilityGroupCache;
    if (!cache || cache->store != store)
        return nullptr;
    if (!cache->membershipBuilt) {
        // Set before the work so that it is done once, also when the answer turns out to be not
        // shared.
        cache->membershipBuilt = true;
        cache->membershipShared = mobilitySameForEveryNode(store, "MOBILITY-GROUP");
        if (cache->membershipShared) {
            const int highest = mobilityHighestGroupIndex(store);
            // One slot per possible index; with no group line highest is -1 and the table is
            // empty.
            cache->groupByIndex.assign(size_t(highest + 1), nullptr);
            // Required by the signature. The cache is known to match here, so mobilityGroupInfo
            // returns a reference into the cache and the pointer kept below does not lead to this
            // local.
            MobilityGroupInfo scratch;
            for (int i = 0; i <= highest; ++i) {
                // Reading without a node is enough here because no line of the name is qualified.
                const MobilityValue group =
                    mobilityReadInstance(kMobilityAnyNode, store, "MOBILITY-GROUP", i, false);
                if (!group.found)
                    continue;
                const MobilityGroupInfo &info = mobilityGroupInfo(store, group.c_str(), i, scratch);
                cache->groupByIndex[size_t(i)] = &info;
                for (int id : info.members)
                    cache->firstGroupOfNode.emplace(id, i);
            }
        }
    }
    return cache->membershipShared ? cache : nullptr;
}
} // namespace

// ---- placement by kind -----------------------------------------------------

void SetNodePositions(int n, NodePlacementRecord *records, const std::int32_t *counts, TerrainData *terrain,
                      const NodeInput *store, RandomState &generator, std::int64_t endTime)
{
    // Nothing is written to the records when an argument is unusable, and the same holds for the
    // count check further down.
    if (!records || !counts || !terrain || n < 0)
        return;
    // Stays 0 without a running application, scenario or global settings; grid nodes then all land
    // on the terrain's origin corner.
    double gridUnit = 0.0;
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        if (S3DVisualizerScenario *scenario = app->currentScenario()) {
            if (SConfigGlobal *global = scenario->configGlobal())
                gridUnit = global->gridUnit();
        }
    }
    // Summed in 64 bits so that large counts cannot wrap around to a value that happens to equal
    // n.
    std::int64_t total = 0;
    for (int k = 0; k < kPlacementKindCount; ++k)
        total += counts[k];
    if (total != n) {
        ConfigLog::error(QStringLiteral("Error: Total Number of nodes should be equal to %1.\n").arg(n));
        return;
    }
    // Must be open before the first kind routine and stay open until the last, as they all reach
    // the cache through the thread's pointer.
    MobilityGroupCacheScope groups(store);
    groups.setRecords(records, n, counts);
    try {
        // The random, uniform and group routines draw from the same generator in this order, so
        // reordering the calls changes positions for an unchanged seed.
        if (counts[PLACEMENT_RANDOM] != 0)
            PlaceRandomNodes(n, counts[PLACEMENT_RANDOM], records, terrain, store, generator, endTime);
        if (counts[PLACEMENT_UNIFORM] != 0)
            PlaceUniformNodes(n, counts[PLACEMENT_UNIFORM], records, terrain, store, generator, endTime);
        if (counts[PLACEMENT_GRID] != 0)
            PlaceGridNodes(n, counts[PLACEMENT_GRID], records, terrain, store, gridUnit, endTime);
        if (counts[PLACEMENT_FILE] != 0)
            SetNodePositionsWithFileInputs(n, counts[PLACEMENT_FILE], records, terrain, store, endTime);
        // Members of a group carry the group kind until this call, which gives them the kind their
        // group names. That is why the routines above do not place them.
        if (counts[PLACEMENT_GROUP] != 0) {
            PlaceGroupNodes(n, counts[PLACEMENT_GROUP], records, terrain, store, generator, endTime);
            groups.recordKindsChanged();
        }
        if (counts[PLACEMENT_PEDESTRIAN] != 0) {
            SNodePlacementEngine engine;
            engine.placePedestrianNodes(n, counts[PLACEMENT_PEDESTRIAN], records);
        }
        if (counts[PLACEMENT_EXTERNAL] != 0)
            PlaceExternalNodes(n, counts[PLACEMENT_EXTERNAL], records, terrain, store, endTime);
    } catch (const SFileIOException &e) {
        // A corrupt file or a cancelled load rolls the whole load back once,
        // further up; anything else is reported and the kinds left stay.
        if (e.code() == SFileIOException::CorruptFile || e.code() == SFileIOException::CancelledByUser)
            throw;
        // The routine that threw and the ones after it are not run again; records already placed
        // keep their positions.
        e.handle();
    }
}

void PlaceRandomNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                      RandomState &generator, std::int64_t endTime)
{
    // next is both the search start and the found record. It steps on after each placement, so no
    // record is taken twice.
    int next = 0;
    for (int placed = 0; placed < count; ++placed, ++next) {
        if (!mobilitySeek(records, n, &next, PLACEMENT_RANDOM))
            return;
        Coordinates position;
        // The two draws are separate statements so that their order is fixed; inside one
        // expression it could vary between compilers.
        const double u1 = RANDOM_UniformDraw(generator);
        const double u2 = RANDOM_UniformDraw(generator);
        // A draw of 0.25 over a dimension of 2000 from origin 100 gives 600.
        position.common.c1 = u1 * terrain->dimensions.common.c1 + terrain->origin.common.c1;
        position.common.c2 = u2 * terrain->dimensions.common.c2 + terrain->origin.common.c2;
        mobilityFinishNode(records[next], position, terrain, store, endTime);
    }
}

// Divides the terrain into about as many roughly square cells as there are nodes and puts one node
// at a random point in each. For 8 nodes on 1000 by 500, side is 250, which gives 4 columns, 2
// rows and cells of 250 by 250.
void PlaceUniformNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                       const NodeInput *store, RandomState &generator, std::int64_t endTime)
{
    if (count <= 0)
        return;
    const double d1 = terrain->dimensions.common.c1;
    const double d2 = terrain->dimensions.common.c2;
    const double side = std::sqrt(d1 * d2 / count);
    const double columnsReal = std::ceil(d1 / side);
    // A degenerate area (no width or height) still gets one column.
    const int columns =
        std::isfinite(columnsReal) && columnsReal >= 1.0 && columnsReal < 2147483647.0 ? int(columnsReal) : 1;
    // Division rounded up: 7 nodes in 4 columns give 6 / 4 + 1 = 2 rows, the last one only partly
    // filled.
    const int rows = (count - 1) / columns + 1;
    const double cellWidth = d1 / columns;
    const double cellHeight = d2 / rows;
    int next = 0;
    int placed = 0;
    // Needs no test on rows, because rows * columns is at least count and the count therefore ends
    // the loop first.
    for (int r = 0; placed < count; ++r) {
        for (int k = 0; k < columns && placed < count; ++k) {
            // Asked before the draws, so running out of records does not use up random numbers.
            if (!mobilitySeek(records, n, &next, PLACEMENT_UNIFORM)) {
                ConfigLog::warning(mobilityManyText("Uniform", n));
                return;
            }
            const double u1 = RANDOM_UniformDraw(generator);
            const double u2 = RANDOM_UniformDraw(generator);
            Coordinates position;
            position.common.c1 = u1 * cellWidth + cellWidth * k + terrain->origin.common.c1;
            position.common.c2 = u2 * cellHeight + cellHeight * r + terrain->origin.common.c2;
            mobilityFinishNode(records[next], position, terrain, store, endTime);
            ++next;
            ++placed;
        }
    }
}

void PlaceGridNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                    double gridUnit, std::int64_t endTime)
{
    if (count <= 0)
        return;
    // The smallest square that holds all nodes: 10 nodes give a side of 4, with six grid points
    // left empty.
    const int side = int(std::ceil(std::sqrt(double(count))));
    // Four points in a row span three units, hence side - 1.
    const double span = (side - 1) * gridUnit;
    // Either direction being too short leaves all grid nodes unplaced, with only the warning; the
    // grid is not shrunk to fit.
    if (span > terrain->dimensions.common.c1 || span > terrain->dimensions.common.c2) {
        ConfigLog::warning(QStringLiteral("Grid unit is too large to fit in the specified terrain dimensions. "));
        return;
    }
    int next = 0;
    int placed = 0;
    for (int i = 0; i < side && placed < count; ++i) {
        // The inner loop moves along c2, so consecutive nodes share c1 until a line of side nodes
        // is full.
        for (int j = 0; j < side && placed < count; ++j) {
            if (!mobilitySeek(records, n, &next, PLACEMENT_GRID)) {
                ConfigLog::warning(mobilityManyText("Grid", n));
                return;
            }
            Coordinates position;
            position.common.c1 = terrain->origin.common.c1 + i * gridUnit;
            position.common.c2 = terrain->origin.common.c2 + j * gridUnit;
            mobilityFinishNode(records[next], position, terrain, store, endTime);
            ++next;
            ++placed;
        }
    }
}

// All external nodes start at the same point, one millionth of the terrain inside its origin
// corner: 0.001 for a dimension of 1000.
void PlaceExternalNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                        const NodeInput *store, std::int64_t endTime)
{
    int next = 0;
    for (int placed = 0; placed < count; ++placed, ++next) {
        if (!mobilitySeek(records, n, &next, PLACEMENT_EXTERNAL))
            return;
        Coordinates position;
        position.common.c1 = terrain->origin.common.c1 + terrain->dimensions.common.c1 / 1000000;
        position.common.c2 = terrain->origin.common.c2 + terrain->dimensions.common.c2 / 1000000;
        // The type follows the terrain's coordinate system: 1 for system 0 and 2 for any other
        // value.
        position.type = terrain->coordinateSystem == 0 ? 1 : 2;
        mobilityFinishNode(records[next], position, terrain, store, endTime);
    }
}

// Builds the path leg by leg from data.current.position, which must be set already. The draws come
// from the node's own seed, so its path does not depend on the order in which nodes are handled.
void GenerateRandomWaypoints(TerrainData *terrain, int nodeId, MobilityData &data, const NodeInput *store,
                             std::int64_t endTime)
{
    MobilityValue pauseText = mobilityReadString(nodeId, store, "MOBILITY-WP-PAUSE");
    if (!pauseText.found) {
        // The default goes through the same text conversion as a configured value, so there is one
        // way to a pause time.
        std::strcpy(pauseText.data(), "30S");
        ConfigLog::warning(
            QStringLiteral("MOBILITY-WP-PAUSE parameter value not found, default value assumed 30S"));
    }
    // A negative pause counts as none.
    const std::int64_t pause = std::max<std::int64_t>(0, mobilityTimeText(pauseText.c_str()));
    double minSpeed = 0.0;
    double maxSpeed = 10.0;
    if (!mobilityReadDouble(nodeId, store, "MOBILITY-WP-MIN-SPEED", &minSpeed)) {
        // Set again because the look-up was given the address and may have written to it.
        minSpeed = 0.0;
        ConfigLog::warning(
            QStringLiteral("MOBILITY-WP-MIN-SPEED parameter value not found, default value assumed 0 mps"));
    }
    if (!mobilityReadDouble(nodeId, store, "MOBILITY-WP-MAX-SPEED", &maxSpeed)) {
        maxSpeed = 10.0;
        ConfigLog::warning(
            QStringLiteral("MOBILITY-WP-MAX-SPEED parameter value not found, default value assumed 10 mps"));
    }
    Coordinates previous = data.current.position;
    std::int64_t t = 0;
    // Tested after the parameters are read, so their warnings appear even when no path is
    // generated.
    if (endTime <= 0 || !terrain)
        return;
    // The end time is tested only between legs, so the last destination may lie beyond it and the
    // node is still under way at the end.
    while (t < endTime) {
        if (mobilityAtLimit(data, nodeId))
            return;
        Coordinates destination;
        // Each leg takes three draws in a fixed order, c1, c2 and then speed. Adding or moving a
        // draw changes every later leg of the node.
        const double u1 = RANDOM_UniformDraw(data.seed);
        const double u2 = RANDOM_UniformDraw(data.seed);
        destination.common.c1 = u1 * terrain->dimensions.common.c1 + terrain->origin.common.c1;
        destination.common.c2 = u2 * terrain->dimensions.common.c2 + terrain->origin.common.c2;
        double distance = 0.0;
        COORD_ComputeDistance(terrain->coordinateSystem, previous, destination, distance);
        // Limits of 2 and 10 with a draw of 0.5 give a speed of 6.
        const double speed = minSpeed + RANDOM_UniformDraw(data.seed) * (maxSpeed - minSpeed);
        if (data.groundNode)
            SetGroundAltitude(*terrain, destination);
        std::int64_t leg = 0;
        // The second test asks whether t + leg still fits, before the sum is made.
        if (!mobilityLegTime(distance, speed, &leg) || leg > kMobilityNever - t) {
            // A standing node (speed 0) or an endless leg: it arrives never.
            AddMobilityDestination(data, kMobilityNever, destination, Orientation());
            return;
        }
        const std::int64_t before = t;
        t += leg;
        AddMobilityDestination(data, t, destination, Orientation());
        // A pause is stored as the same place at two times. With a leg of 50 s and a pause of 30 s
        // from time 0, the entries are at 50 s and 80 s, and the next leg starts at 80 s.
        t = mobilitySaturatedAdd(t, pause);
        if (pause > 0)
            AddMobilityDestination(data, t, destination, Orientation());
        previous = destination;
        // A leg that takes no time and no pause would repeat forever.
        if (t == before)
            return;
    }
}

// ---- node position file ----------------------------------------------------

void CheckObsoletePositionKeywords(const NodeInput *store)
{
    // Only warns; the file found under either old keyword is not used.
    bool found = false;
    const NodeInput *file = nullptr;
    IO_ReadCachedFile(IO_AnyNode, IO_AnyAddress, store, "NODE-PLACEMENT-FILE", &found, &file);
    if (found)
        ConfigLog::warning(QStringLiteral("This version of Borvale does not utilize NODE-PLACEMENT-FILE.\n"
                                          "Use NODE-POSITION-FILE instead.\n"));
    // Cleared so that the second answer cannot be left over from the first look-up.
    found = false;
    IO_ReadCachedFile(IO_AnyNode, IO_AnyAddress, store, "MOBILITY-TRACE-FILE", &found, &file);
    if (found)
        ConfigLog::warning(QStringLiteral("This version of Borvale does not utilize MOBILITY-TRACE-FILE.\n"
                                          "Use NODE-POSITION-FILE instead.\n"));
}

// Reads a line such as "3 10S (100, 200, 0) 90 5": node id, time, coordinates, then optional
// azimuth and elevation. The outputs may be partly written when the result is false, so callers
// may use them only after true.
bool ParseNodePositionLine(const char *line, int nodeId, std::int64_t *time, Coordinates *position,
                           Orientation *orientation)
{
    // Id, time and three coordinates make five pieces at least. Shorter lines, such as blank ones,
    // are passed over without a warning.
    if (!line || mobilityLinePieceCount(line) < 5)
        return false;
    std::string word;
    const char *next = nullptr;
    // A line of another node is an ordinary case and is refused silently.
    if (!IO_NextWord(&word, line, &next) || std::atoi(word.c_str()) != nodeId)
        return false;
    // The time has to begin with a digit, which also rules out negative times.
    if (!IO_NextWord(&word, next, &next) || word.empty() || word[0] < '0' || word[0] > '9')
        return false;
    *time = TimeStringToNanoseconds(word.data());
    const char *open = std::strchr(line, '(');
    // Built only for a refused line: most files have none, and the text cost
    // more than the rest of the line's reading.
    const auto invalid = [nodeId] {
        return QStringLiteral("Position coordinates' data invalid for a node (Id: %1) in NODE-POSITION-FILE\n")
            .arg(nodeId);
    };
    if (!open) {
        ConfigLog::warning(QStringLiteral("The following line includes no coordinates\nsuch as (x, y, z) or "
                                          "(lat, lon, alt).\n  '%1'\n")
                               .arg(QString::fromLatin1(line)));
        ConfigLog::warning(invalid());
        return false;
    }
    ParseCoordinateTriple(open, *position);
    // Looked for after the opening bracket, because the angles start right behind it.
    const char *close = std::strchr(open, ')');
    if (!close) {
        ConfigLog::warning(invalid());
        return false;
    }
    *orientation = Orientation();
    const char *rest = close + 1;
    const char *end = nullptr;
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    // end equal to rest means that no number stood there. The azimuth then keeps its default and
    // no elevation is looked for.
    const double azimuth = IO_ReadLeadingDouble(rest, &end);
    if (end != rest) {
        orientation->azimuth = mobilityAngle(azimuth);
        rest = end;
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        const double elevation = IO_ReadLeadingDouble(rest, &end);
        if (end != rest)
            orientation->elevation = mobilityAngle(elevation);
    }
    return true;
}

void SetNodePositionsWithFileInputs(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                                    const NodeInput *store, std::int64_t endTime)
{
    CheckObsoletePositionKeywords(store);
    // Without a qualified NODE-POSITION-FILE line every node finds the same
    // file, so the first node's look-up serves all of them.
    const bool sameFile = mobilitySameForEveryNode(store, "NODE-POSITION-FILE");
    // Set at the first successful look-up, and only if no line is qualified; until then each node
    // looks for itself.
    const NodeInput *sharedFile = nullptr;
    int placed = 0;
    for (int i = 0; placed < count; ++i) {
        if (!mobilitySeek(records, n, &i, PLACEMENT_FILE))
            break;
        NodePlacementRecord &record = records[i];
        MobilityData &data = record.mobility;
        bool found = sharedFile != nullptr;
        const NodeInput *file = sharedFile;
        if (!file) {
            IO_ReadCachedFile(uint32_t(record.nodeId), IO_AnyAddress, store, "NODE-POSITION-FILE", &found, &file);
            if (sameFile && found)
                sharedFile = file;
        }
        if (!found || !file) {
            ConfigLog::warning(
                QStringLiteral("NODE-POSITION-FILE is not found for a node (Id: %1)\n").arg(record.nodeId));
            // A node without a file is not counted in placed, so the loop goes on to the remaining
            // records until mobilitySeek finds no more.
            continue;
        }
        // Nodes that do not move along the file need only the start position, so for them reading
        // stops at the first accepted line later than time 0.
        const std::int64_t limit = data.model == MOBILITY_FILE ? endTime : 0;
        int accepted = 0;
        std::int64_t previousTime = 0;
        const Coordinates &origin = terrain->origin;
        const Coordinates &dimensions = terrain->dimensions;
        const std::pair<int, int> *firstCandidate = nullptr;
        const std::pair<int, int> *lastCandidate = nullptr;
        // Without an index all lines are tried, and ParseNodePositionLine sorts out those of other
        // nodes.
        const bool indexed = mobilityPositionLines(file, record.nodeId, &firstCandidate, &lastCandidate);
        const int lineCount = indexed ? int(lastCandidate - firstCandidate) : file->lineCount;
        // A node moving along the file gets room for its lines at once
        // rather than by doubling, which leaves a freed array behind each
        // time.
        if (indexed && data.model == MOBILITY_FILE && lineCount > 3)
            data.destinations.reserve(data.destinations.size() + size_t(std::min(lineCount, 1024)));
        for (int c = 0; c < lineCount; ++c) {
            const int l = indexed ? firstCandidate[c].second : c;
            const char *line = file->rawLines[l];
            std::int64_t time = 0;
            Coordinates position;
            Orientation orientation;
            if (!ParseNodePositionLine(line, record.nodeId, &time, &position, &orientation))
                continue;
            if (data.groundNode)
                SetGroundAltitude(*terrain, position);
            // Lines for time 0 set the start state, the last accepted one winning; later lines
            // only add destinations.
            if (time == 0) {
                data.current.sequenceNumber = data.nextSequenceNumber;
                data.current.time = 0;
                data.current.position = position;
                data.current.speed = 0.0;
                data.current.orientation = orientation;
            }
            // The line is reported but still added, in file order. Nothing here sorts the
            // destinations by time.
            if (accepted > 0 && time <= previousTime)
                ConfigLog::warning(QStringLiteral("Error in node position file. This line\n%1\nhas zero or negative "
                                                  "delay from the previous waypoint for node %2.")
                                       .arg(QString::fromLatin1(line))
                                       .arg(record.nodeId));
            if (mobilityAtLimit(data, record.nodeId))
                break;
            AddMobilityDestination(data, time, position, orientation);
            // The terrain bounds are inclusive and tested on c1 and c2 only. A failed check is
            // logged and the position stays as read.
            const struct
            {
                bool holds;
                const char *condition;
                int line;
            } checks[] = {
                {position.common.c1 >= origin.common.c1, "position.common.c1 >= origin->common.c1", 752},
                {position.common.c1 <= origin.common.c1 + dimensions.common.c1,
                 "position.common.c1 <= origin->common.c1 + dimensions->common.c1", 753},
                {position.common.c2 >= origin.common.c2, "position.common.c2 >= origin->common.c2", 754},
                {position.common.c2 <= origin.common.c2 + dimensions.common.c2,
                 "position.common.c2 <= origin->common.c2 + dimensions->common.c2", 755},
            };
            for (const auto &check : checks) {
                if (!check.holds)
                    ConfigLog::warning(QStringLiteral("Gui assertion error: (%1), Function: %2, File: %3, Line: %4")
                                           .arg(QLatin1String(check.condition),
                                                QLatin1String("SetNodePositionsWithFileInputs"),
                                                QLatin1String("src\\ConfigFileParser\\src\\node_positions"))
                                           .arg(check.line));
            }
            ++accepted;
            previousTime = time;
            // The first line past the limit has already been added, so a node moving along the
            // file has a destination to head for at the end time.
            if (time > limit)
                break;
        }
        if (accepted == 0)
            ConfigLog::warning(
                QStringLiteral("NODE-POSITION-FILE does not include the initial position of a node (Id: %1)\n")
                    .arg(record.nodeId));
        // For these models the entries collected from the file were only a means to find the
        // start. They are replaced by the current state, from which the random path is then built.
        if (data.model != MOBILITY_FILE) {
            data.destinations.assign(1, data.current);
            data.destinationCount = 1;
            if (data.model == MOBILITY_RANDOM_WAYPOINT)
                GenerateRandomWaypoints(terrain, record.nodeId, data, store, endTime);
        }
        ++placed;
    }
}

// ---- mobility groups -------------------------------------------------------

bool ReadMobilityGroup(const NodeInput *store, const char *value, int groupIndex, int *memberCount,
                       std::vector<int> &memberIds, Coordinates *origin, Coordinates *dimensions)
{
    // Fills the member list and reports whether the group's area is known. "{1, 3 thru 6}" gives
    // 1, 3, 4, 5 and 6. A value without an opening brace gives no members, but the area is still
    // read.
    memberIds.clear();
    *memberCount = 0;
    const char *open = value ? std::strchr(value, '{') : nullptr;
    if (open) {
        const char *close = std::strchr(open, '}');
        // Without a closing brace the list runs to the end of the text.
        const std::string list(open, close ? size_t(close - open + 1) : std::strlen(open));
        const char *delimiters = "{,} \n\t";
        std::string token;
        const char *next = list.c_str();
        // A range needs a starting id; a "thru" before the first one is skipped like any other
        // word.
        bool haveId = false;
        unsigned long previous = 0;
        while (GetDelimitedToken(&token, next, delimiters, &next)) {
            // Tests only the first four characters, so "thru6" and "thru 6" both work: the rest of
            // the token is the end of the range, or else the next token is.
            if (haveId && token.compare(0, 4, "thru") == 0) {
                std::string endToken = token.substr(4);
                if (endToken.empty() && !GetDelimitedToken(&endToken, next, delimiters, &next))
                    break;
                const unsigned long last = std::strtoul(endToken.c_str(), nullptr, 10);
                // Tests last > previous first, as the unsigned difference would otherwise wrap to
                // a huge number for a descending range.
                if (last > previous && last - previous > static_cast<unsigned long>(IO_MaxRangeIds)) {
                    ConfigLog::warning(QStringLiteral("Error: Range too large in MOBILITY-GROUP[%1] '%2'.")
                                           .arg(groupIndex)
                                           .arg(QString::fromLatin1(value)));
                    // None of the ids in the range are added, but a further "thru" would count on
                    // from its end.
                    previous = last;
                    continue;
                }
                // Starts one above the first id, which was added when it was read as a plain
                // token. An end at or below the start adds nothing.
                for (unsigned long id = previous + 1; id <= last; ++id)
                    memberIds.push_back(int(id));
                if (last > previous)
                    previous = last;
                continue;
            }
            // Words that do not begin with a digit are ignored.
            if (token[0] < '0' || token[0] > '9')
                continue;
            previous = std::strtoul(token.c_str(), nullptr, 10);
            // Ids must fit in an int, which is how the records hold them.
            if (previous > 2147483647ul)
                continue;
            memberIds.push_back(int(previous));
            haveId = true;
        }
    }
    *memberCount = int(memberIds.size());

    // GROUP-AREA holds origin and dimensions in one text and takes precedence over the two
    // separate parameters further down.
    const MobilityValue area = mobilityReadInstance(kMobilityAnyNode, store, "GROUP-AREA", groupIndex, false);
    const MobilityValue placement =
        mobilityReadInstance(kMobilityAnyNode, store, "GROUP-NODE-PLACEMENT", groupIndex, false);
    if (area.found) {
        const char *text = area.c_str();
        const char *close = std::strchr(text, ')');
        // With one unclosed bracket there is only an origin, and the group gets an area without
        // extent.
        if (!close) {
            ParseCoordinateTriple(text, *origin);
            *dimensions = Coordinates();
            return true;
        }
        const std::string first(text, size_t(close - text + 1));
        ParseCoordinateTriple(first.c_str(), *origin);
        // Skips the bracket and one character after it, as in "(0, 0) (100, 50)". When nothing
        // follows the bracket, it points at the terminator, so the read stays inside the text.
        const char *second = close[1] ? close + 2 : close + 1;
        ParseCoordinateTriple(second, *dimensions);
        return true;
    }
    if (!placement.found)
        return false;
    const MobilityValue areaOrigin =
        mobilityReadInstance(kMobilityAnyNode, store, "GROUP-AREA-ORIGIN", groupIndex, false);
    const MobilityValue areaDimension =
        mobilityReadInstance(kMobilityAnyNode, store, "GROUP-AREA-DIMENSION", groupIndex, false);
    // Both are needed; one of them alone counts as no area.
    if (areaOrigin.found && areaDimension.found) {
        ParseCoordinateTriple(areaOrigin.c_str(), *origin);
        ParseCoordinateTriple(areaDimension.c_str(), *dimensions);
        return true;
    }
    // A PEDESTRIAN group may do without an area, and origin and dimensions are then left as the
    // caller passed them.
    return std::strcmp(placement.c_str(), "PEDESTRIAN") == 0;
}

void PlaceGroupNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                     RandomState &generator, std::int64_t endTime)
{
    Q_UNUSED(count);
    // Without NUM-MOBILITY-GROUPS, or with a value below 1, the records keep the group kind and
    // get no position here.
    int groupCount = 0;
    bool found = false;
    IO_ReadInt(IO_AnyNode, IO_AnyAddress, store, "NUM-MOBILITY-GROUPS", &found, &groupCount);
    if (!found || groupCount < 1)
        return;
    // Maps a node id to its record, so members are found without a search; the first record wins
    // if an id occurs twice.
    std::unordered_map<int, int> recordOfNode;
    recordOfNode.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        recordOfNode.emplace(records[r].nodeId, r);
    // The records whose mobility a group has on loan.
    std::vector<char> lent(size_t(n), 0);

    // With 50 groups declared and 3 as the highest index present, only indexes 0 to 3 are tried.
    groupCount = std::min(groupCount, mobilityHighestGroupIndex(store) + 1);
    for (int i = 0; i < groupCount; ++i) {
        const MobilityValue group = mobilityReadInstance(kMobilityAnyNode, store, "MOBILITY-GROUP", i, false);
        if (!group.found)
            continue;
        MobilityGroupInfo scratch;
        const MobilityGroupInfo &info = mobilityGroupInfo(store, group.c_str(), i, scratch);
        if (!info.areaKnown || info.members.empty())
            continue;
        // The members' records, their mobility lent for the group's placement.
        // A node listed twice is lent once: a second loan would have nothing
        // to place, and giving it back would empty the node's record.
        std::vector<int> positions;
        // Members are placed in an array of their own, so the ordinary routines can treat them as
        // a complete run with every record of one kind.
        std::vector<NodePlacementRecord> members;
        members.reserve(info.members.size());
        for (int id : info.members) {
            // Ids without a record are skipped, so the group may place fewer nodes than it lists.
            const auto it = recordOfNode.find(id);
            if (it == recordOfNode.end() || lent[size_t(it->second)])
                continue;
            lent[size_t(it->second)] = 1;
            NodePlacementRecord &from = records[it->second];
            NodePlacementRecord &member = members.emplace_back();
            member.nodeId = from.nodeId;
            member.unused = from.unused;
            member.placementKind = from.placementKind;
            // Moved and not copied, to spare the destination list. The original record has no
            // usable mobility until the loop at the end gives it back.
            member.mobility = std::move(from.mobility);
            // positions[k] is the home of members[k]; the two must grow together.
            positions.push_back(it->second);
        }
        const int m = int(positions.size());
        if (m == 0)
            continue;

        const MobilityValue placement = mobilityReadInstance(kMobilityAnyNode, store, "GROUP-NODE-PLACEMENT", i, true);
        MobilityValue seedText = mobilityReadInstance(kMobilityAnyNode, store, "GROUP-SEED", i, true);
        // Cuts the text at nine characters. Any nine-digit number fits in an int, so the atoi
        // below cannot overflow.
        seedText.text[9] = '\0';
        RandomState groupGenerator;
        RandomState *placementGenerator = &generator;
        if (seedText.found) {
            // A group with its own seed draws from its own generator, so its placement takes
            // nothing from the shared one and does not shift the positions of later nodes.
            RANDOM_SeedFromTable(groupGenerator, unsigned(std::atoi(seedText.c_str())), 3, unsigned(i), 0);
            placementGenerator = &groupGenerator;
        }
        // Only the area is replaced; the coordinate system and the rest stay those of the
        // scenario.
        TerrainData groupTerrain = *terrain;
        groupTerrain.origin = info.origin;
        groupTerrain.dimensions = info.dimensions;

        // The placing routines look for records of their own kind, so the members must be
        // relabelled before the call.
        auto setKind = [&members](int kind) {
            for (NodePlacementRecord &member : members)
                member.placementKind = kind;
        };
        // An absent placement becomes an empty text, which matches none of the names, and the
        // members keep the positions they had.
        const char *kind = placement.found ? placement.c_str() : "";
        if (std::strcmp(kind, "RANDOM") == 0) {
            setKind(PLACEMENT_RANDOM);
            PlaceRandomNodes(m, m, members.data(), &groupTerrain, store, *placementGenerator, endTime);
        } else if (std::strcmp(kind, "UNIFORM") == 0) {
            setKind(PLACEMENT_UNIFORM);
            PlaceUniformNodes(m, m, members.data(), &groupTerrain, store, *placementGenerator, endTime);
        } else if (std::strcmp(kind, "GRID") == 0) {
            setKind(PLACEMENT_GRID);
            MobilityValue unit = mobilityReadInstance(kMobilityAnyNode, store, "GROUP-GRID-UNIT", i, true);
            unit.text[9] = '\0';
            const double gridUnit = unit.found ? IO_ReadLeadingDouble(unit.c_str()) : 0.0;
            PlaceGridNodes(m, m, members.data(), &groupTerrain, store, gridUnit, endTime);
        } else if (std::strcmp(kind, "FILE") == 0) {
            setKind(PLACEMENT_FILE);
            SetNodePositionsWithFileInputs(m, m, members.data(), &groupTerrain, store, endTime);
        } else if (std::strcmp(kind, "PEDESTRIAN") == 0) {
            setKind(PLACEMENT_PEDESTRIAN);
            SNodePlacementEngine engine;
            engine.placePedestrianNodes(m, m, members.data());
        }

        // The area in which the whole group may travel, as opposed to the group's own area. It is
        // the full terrain unless both corner parameters are given.
        TerrainData constraint = *terrain;
        const bool latLon = terrain->coordinateSystem == 1;
        if (latLon || terrain->coordinateSystem == 0) {
            const char *firstName = latLon ? "GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER"
                                           : "GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER";
            const char *secondName = latLon ? "GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER"
                                            : "GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER";
            const MobilityValue first = mobilityReadInstance(kMobilityAnyNode, store, firstName, i, false);
            if (first.found) {
                const MobilityValue second = mobilityReadInstance(kMobilityAnyNode, store, secondName, i, false);
                if (second.found) {
                    Coordinates a;
                    Coordinates b;
                    ParseCoordinateTriple(first.c_str(), a);
                    ParseCoordinateTriple(second.c_str(), b);
                    constraint.origin.common.c1 = a.common.c1;
                    constraint.origin.common.c2 = a.common.c2;
                    // Corners (10, 20) and (110, 220) give an origin of (10, 20) and dimensions of
                    // 100 by 200.
                    constraint.dimensions.common.c1 = b.common.c1 - a.common.c1;
                    constraint.dimensions.common.c2 = b.common.c2 - a.common.c2;
                    // Corners in the wrong order are only reported, and the dimensions computed
                    // above are still used.
                    if (a.common.c1 > b.common.c1)
                        ConfigLog::warning(QStringLiteral("%1 (%2, %3) is located south of\n%4 (%5, %6).\nSo %7 "
                                                          "should have been greater than %8")
                                               .arg(QLatin1String(secondName))
                                               .arg(b.common.c1, 0, 'f', 6)
                                               .arg(b.common.c2, 0, 'f', 6)
                                               .arg(QLatin1String(firstName))
                                               .arg(a.common.c1, 0, 'f', 6)
                                               .arg(a.common.c2, 0, 'f', 6)
                                               .arg(b.common.c1, 0, 'f', 6)
                                               .arg(a.common.c1, 0, 'f', 6));
                    // In this system c2 is the longitude. An area across the 180 degree meridian,
                    // from 170 to -170, gives -340, and adding 360 turns that into its true width
                    // of 20.
                    if (latLon && constraint.dimensions.common.c2 < 0)
                        constraint.dimensions.common.c2 += 360;
                }
            }
        } else {
            ConfigLog::warning(QStringLiteral("Group Mobility used in wrong coordinate system.\n"));
        }

        // Runs after the placement because the movement starts at each member's current position.
        for (NodePlacementRecord &member : members)
            GenerateGroupMobilityForNode(member.nodeId, member.mobility, &constraint, store, endTime);

        // The kind goes back along with the mobility, so the record afterwards carries the group's
        // kind. Clearing lent allows a later group to borrow the node again.
        for (int k = 0; k < m; ++k) {
            NodePlacementRecord &to = records[positions[size_t(k)]];
            to.placementKind = members[size_t(k)].placementKind;
            to.mobility = std::move(members[size_t(k)].mobility);
            lent[size_t(positions[size_t(k)])] = 0;
        }
    }
}

void GenerateGroupMobilityForNode(int nodeId, MobilityData &data, TerrainData *constraint, const NodeInput *store,
                                  std::int64_t endTime)
{
    int groupCount = 0;
    bool found = false;
    IO_ReadInt(uint32_t(nodeId), IO_AnyAddress, store, "NUM-MOBILITY-GROUPS", &found, &groupCount);
    if (!found || groupCount < 1)
        return;
    // Bounds the search below just as in PlaceGroupNodes.
    groupCount = std::min(groupCount, mobilityHighestGroupIndex(store) + 1);
    // Movement parameters are read under index i, that of the first group listing the node, even
    // when a later group placed it. A group without a known area roams with the constraint's area
    // as its own.
    auto generate = [&](const MobilityGroupInfo &info, int i) {
        Coordinates origin = info.origin;
        Coordinates dimensions = info.dimensions;
        if (!info.areaKnown) {
            origin = constraint->origin;
            dimensions = constraint->dimensions;
        }
        GenerateGroupMobility(nodeId, data, store, endTime, origin, dimensions, constraint, i);
    };
    // The first group listing the node: looked up once per run when every
    // member sees the same lists, else searched by the member's own values.
    if (const MobilityGroupCache *shared = mobilitySharedMembership(store)) {
        // The shared table also covers indexes beyond the declared number of groups; a node whose
        // first group lies there gets no movement.
        const auto it = shared->firstGroupOfNode.find(nodeId);
        if (it != shared->firstGroupOfNode.end() && it->second < groupCount)
            generate(*shared->groupByIndex[size_t(it->second)], it->second);
        return;
    }
    for (int i = 0; i < groupCount; ++i) {
        const MobilityValue group = mobilityReadInstance(nodeId, store, "MOBILITY-GROUP", i, false);
        if (!group.found)
            continue;
        MobilityGroupInfo scratch;
        const MobilityGroupInfo &info = mobilityGroupInfo(store, group.c_str(), i, scratch);
        // Uses the sorted copy, since binary_search would give wrong answers on the list's own
        // order.
        if (!std::binary_search(info.sortedMembers.begin(), info.sortedMembers.end(), nodeId))
            continue;
        generate(info, i);
        return;
    }
}

// Combines two movements: a group centre travelling inside the constraint area, and the member
// travelling inside the group area around that centre. Each has its own legs and pauses. Every
// turn of the loop advances to whichever leg ends first and stores the member's resulting
// position.
void GenerateGroupMobility(int nodeId, MobilityData &data, const NodeInput *store, std::int64_t endTime,
                           Coordinates origin, Coordinates dimensions, TerrainData *constraint, int groupIndex)
{
    // This pause decides whether the group moves at all: without it no destination is added,
    // whatever speeds are given.
    const MobilityValue pauseText = mobilityReadInstance(nodeId, store, "MOBILITY-GROUP-PAUSE", groupIndex, true);
    if (!pauseText.found) {
        ConfigLog::warning(QStringLiteral("Node%1, no group mobility is defined for group %2, assume static.\n")
                               .arg(unsigned(nodeId))
                               .arg(groupIndex));
        return;
    }
    const std::int64_t groupPause = std::max<std::int64_t>(0, mobilityTimeText(pauseText.c_str()));
    // A template filled anew for each absent parameter; arg returns a new string, so the template
    // stays unchanged.
    const QString notFound = QStringLiteral("Warning: parameter '%1' not found,                                  "
                                            "default value assumed '%2'");
    double minSpeed = 0.0;
    double maxSpeed = 0.0;
    double internalMin = 10.0;
    double internalMax = 10.0;
    if (!mobilityReadDoubleInstance(nodeId, store, "MOBILITY-GROUP-MIN-SPEED", groupIndex, &minSpeed)) {
        minSpeed = 0.0;
        ConfigLog::warning(notFound.arg(QLatin1String("MOBILITY-GROUP-MIN-SPEED"), QLatin1String("0 mps")));
    }
    if (!mobilityReadDoubleInstance(nodeId, store, "MOBILITY-GROUP-MAX-SPEED", groupIndex, &maxSpeed)) {
        maxSpeed = 0.0;
        ConfigLog::warning(notFound.arg(QLatin1String("MOBILITY-GROUP-MAX-SPEED"), QLatin1String("0 mps")));
    }
    MobilityValue internalPauseText =
        mobilityReadInstance(nodeId, store, "MOBILITY-GROUP-INTERNAL-PAUSE", groupIndex, true);
    if (!internalPauseText.found) {
        std::strcpy(internalPauseText.data(), "0S");
        ConfigLog::warning(notFound.arg(QLatin1String("MOBILITY-GROUP-INTERNAL-PAUSE"), QLatin1String("0S")));
    }
    const std::int64_t internalPause = std::max<std::int64_t>(0, mobilityTimeText(internalPauseText.c_str()));
    if (!mobilityReadDoubleInstance(nodeId, store, "MOBILITY-GROUP-INTERNAL-MIN-SPEED", groupIndex, &internalMin)) {
        internalMin = 10.0;
        ConfigLog::warning(
            notFound.arg(QLatin1String("MOBILITY-GROUP-INTERNAL-MIN-SPEED"), QLatin1String("10 mps")));
    }
    if (!mobilityReadDoubleInstance(nodeId, store, "MOBILITY-GROUP-INTERNAL-MAX-SPEED", groupIndex, &internalMax)) {
        internalMax = 10.0;
        ConfigLog::warning(
            notFound.arg(QLatin1String("MOBILITY-GROUP-INTERNAL-MAX-SPEED"), QLatin1String("10 mps")));
    }
    // The scenario's seed is read without a node, so all members get the same one.
    int seed = 1;
    bool seedFound = false;
    IO_ReadInt(IO_AnyNode, IO_AnyAddress, store, "SEED", &seedFound, &seed);
    if (!seedFound)
        seed = 1;

    // Depends only on the group index and the scenario seed. Every member therefore replays the
    // same draws for the centre, which keeps the group together although each node is computed
    // separately. Group 0 with seed 1 starts from the words 37, 1 and 17.
    RandomState group;
    group.words[0] = std::uint16_t(unsigned(groupIndex + 1) * 37u);
    // Only the low 16 bits of the seed count: 65537 acts like 1.
    group.words[1] = std::uint16_t(unsigned(seed));
    group.words[2] = std::uint16_t(unsigned(groupIndex + 1) * 17u);

    const Coordinates &area = dimensions;
    std::int64_t t = 0;
    Coordinates g;
    // The centre starts in the middle of the group's area: origin 100 and width 200 give 200.
    g.common.c1 = origin.common.c1 + area.common.c1 / 2;
    g.common.c2 = origin.common.c2 + area.common.c2 / 2;
    g.common.c3 = data.current.position.common.c3;
    Coordinates nPos = data.current.position;
    // g is the centre and l its target; nPos is the member's position and o its target. Targets
    // equal to the positions mean that nothing has moved yet.
    Coordinates l = g;
    Coordinates o = nPos;
    // Time left on the centre's leg (gr) and on the member's (nr); 0 asks for a new leg or pause.
    std::int64_t gr = 0;
    std::int64_t nr = 0;
    bool groupMoving = false;
    bool memberMoving = false;
    if (endTime <= 0 || !constraint)
        return;
    const int system = constraint->coordinateSystem;
    while (t < endTime) {
        if (mobilityAtLimit(data, nodeId))
            return;
        if (gr == 0) {
            // A maximum speed this small means a standing centre. Its leg is set to the whole run,
            // so the member's legs alone set the pace.
            if (maxSpeed < 0.000001) {
                l = g;
                gr = endTime;
            } else if (!groupMoving || groupPause <= 0) {
                // Movement and pause alternate through groupMoving; without a pause each leg is
                // followed by the next one.
                groupMoving = true;
                // Keeps the centre half a group area away from the constraint's edges. With a
                // constraint of 0 to 1000 and an area width of 200, the target lies between 100
                // and 900.
                l.common.c1 = RANDOM_UniformDraw(group) * (constraint->dimensions.common.c1 - area.common.c1)
                    + area.common.c1 / 2 + constraint->origin.common.c1;
                l.common.c2 = RANDOM_UniformDraw(group) * (constraint->dimensions.common.c2 - area.common.c2)
                    + area.common.c2 / 2 + constraint->origin.common.c2;
                l.common.c3 = g.common.c3;
                double d = 0.0;
                COORD_ComputeDistance(system, g, l, d);
                const double s = minSpeed + RANDOM_UniformDraw(group) * (maxSpeed - minSpeed);
                // The centre cannot reach its target in any usable time, so the member is kept
                // where it stands for the rest of the run.
                if (!mobilityLegTime(d, s, &gr)) {
                    AddMobilityDestination(data, kMobilityNever, nPos, Orientation());
                    return;
                }
            } else {
                // During a pause the target equals the position, so the step arithmetic below
                // moves the centre by nothing.
                l = g;
                groupMoving = false;
                gr = groupPause;
            }
        }
        if (nr == 0) {
            if (internalMax < 0.000001) {
                o = nPos;
                nr = endTime;
            } else if (!memberMoving || internalPause <= 0) {
                memberMoving = true;
                // Draws from the member's own seed, so the members spread out. With the centre at
                // 200, a width of 200 and a draw of 0.25 the target is 150.
                o.common.c1 = RANDOM_UniformDraw(data.seed) * area.common.c1 + g.common.c1 - area.common.c1 / 2;
                o.common.c2 = RANDOM_UniformDraw(data.seed) * area.common.c2 + g.common.c2 - area.common.c2 / 2;
                o.common.c3 = nPos.common.c3;
                double d = 0.0;
                // The distance is measured as if the centre stood still; the centre's own shift is
                // added to the position afterwards and does not count toward the member's speed.
                COORD_ComputeDistance(system, nPos, o, d);
                const double s = internalMin + RANDOM_UniformDraw(data.seed) * (internalMax - internalMin);
                if (!mobilityLegTime(d, s, &nr)) {
                    AddMobilityDestination(data, kMobilityNever, o, Orientation());
                    return;
                }
            } else {
                o = nPos;
                memberMoving = false;
                nr = internalPause;
            }
        }
        Coordinates p;
        std::int64_t step = 0;
        // The member's leg ends first, or both end together. It reaches its target, and the centre
        // covers the matching part of its way. With gr = 40, nr = 10 and 100 still to go, f is
        // 0.25, the centre moves 25, the member lands 25 beyond o, and gr becomes 30.
        if (gr >= nr) {
            // When both times are 0 this avoids dividing zero by zero; step is then 0 and the loop
            // ends below.
            const double f = gr > 0 ? double(nr) / double(gr) : 0.0;
            step = nr;
            const double dx = f * (l.common.c1 - g.common.c1);
            const double dy = f * (l.common.c2 - g.common.c2);
            p.common.c1 = o.common.c1 + dx;
            p.common.c2 = o.common.c2 + dy;
            p.common.c3 = o.common.c3;
            g.common.c1 += dx;
            g.common.c2 += dy;
            gr -= nr;
            nr = 0;
        } else {
            // The centre's leg took no time, for instance with a target right at its position. The
            // member's leg is used as the step, f becomes 1, and both times end at 0.
            if (gr == 0)
                gr = nr;
            // The centre arrives first and the member covers the share f of its own way. With gr =
            // 10 and nr = 40, a member 80 from its target moves 20, plus the centre's shift.
            const double f = double(gr) / double(nr);
            step = gr;
            const double lx = l.common.c1 - g.common.c1;
            const double ly = l.common.c2 - g.common.c2;
            p.common.c1 = nPos.common.c1 + f * (o.common.c1 - nPos.common.c1) + lx;
            p.common.c2 = nPos.common.c2 + f * (o.common.c2 - nPos.common.c2) + ly;
            p.common.c3 = nPos.common.c3;
            // The member's target travels with the centre, so the rest of its leg keeps the same
            // place within the group.
            o.common.c1 += lx;
            o.common.c2 += ly;
            // Set to the target itself and not added up, so rounding does not build up over many
            // legs.
            g = l;
            nr -= gr;
            gr = 0;
        }
        // A step that adds no time would repeat forever.
        if (step <= 0)
            return;
        t = mobilitySaturatedAdd(t, step);
        // The height is taken from the terrain before the position is stored, as the next leg also
        // starts from p.
        if (data.groundNode)
            SetGroundAltitude(*constraint, p);
        AddMobilityDestination(data, t, p, Orientation());
        nPos = p;
    }
}
