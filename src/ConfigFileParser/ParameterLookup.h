#pragma once

#include <cstdint>
#include <vector>

struct NodeInput;
struct AtmAddress;
struct MappedAddress;

// No node, no interface address.
constexpr uint32_t IO_AnyNode = 0xFFFFFFFFu;
constexpr uint32_t IO_AnyAddress = 0xFFFFFFFFu;

// Match kinds of the qualifier matchers.
enum QualifierMatch { MatchNodeId = 4, MatchNetwork = 6, MatchInterface = 8 };

// Level codes of the indexed and level searches: how specific the line that
// gave a value is. The scenario loader and the property dialogs compare and
// store these numbers as they are; LevelNone means no line was found.
enum ParameterLevel {
    LevelNone = 0,
    LevelUnqualified = 1,
    LevelNodeId = 2,
    LevelNetwork = 3,
    LevelInterface = 4,
    LevelRouterModel = 5
};

// Size of the scratch buffers of the numeric reads and the side-file read.
constexpr int IO_ScratchValueSize = 10000;

// ---- qualifier matchers: true on a match, with the match kind ----
bool IO_QualifierMatchesIpv4(uint32_t nodeId, uint32_t ipv4Address, const char *qualifierText, int *kind);
// No match without an address.
bool IO_QualifierMatchesIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const char *qualifierText,
                             int *kind);
bool IO_QualifierMatchesAtm(uint32_t nodeId, const AtmAddress *atmAddress, const char *qualifierText,
                            int *kind);
// Every byte of address between start's and end's byte at the same place.
bool IO_Ipv6AddressInRange(const unsigned char *address, const unsigned char *start, const unsigned char *end);

// ---- scoring searches ----
// The best line of a name for a node, an interface address and an instance
// (-1: any). A more specific line wins over a less specific one whatever
// their order; of two equally specific lines the earlier one stays. size is
// the size of the value buffer in bytes; a longer value is reported and
// throws SFileIOException (code 0).
void IO_FindParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          int instance, bool fallback, bool *found, bool *qualified, char *value,
                          int unused, int size);
void IO_FindParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                          const char *name, int instance, bool fallback, bool *found, bool *qualified,
                          char *value, int unused, int size);
// Instance -1 sees only lines with index 0.
void IO_FindParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                         const char *name, int instance, bool fallback, bool *found, bool *qualified,
                         char *value, int unused, int size);

// The indexed searches start at the name's first line in the file layer's
// name index (line 0 when the name is not indexed), pass over two-group lines
// and stop at the first line of another name. level receives the winner's
// level code.
void IO_FindIndexedParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size);
void IO_FindIndexedParameterIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size);
void IO_FindIndexedParameterAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                                const char *name, int instance, bool fallback, bool *found,
                                bool *qualified, char *value, int *level, int size);

// Searches a device-model store; a value found there sets found and level
// LevelRouterModel and replaces value (copied with the size 1024).
void IO_FindParameterAtLevelIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size);
void IO_FindParameterAtLevelIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size);
// The store, then its device-model store.
void IO_FindParameterWithRouterModelIpv6(uint32_t nodeId, const unsigned char *ipv6Address,
                                         const NodeInput *store, const char *name, int instance,
                                         bool fallback, bool *found, bool *qualified, char *value,
                                         int unused, int size);
void IO_FindParameterWithRouterModelAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store,
                                        const char *name, int instance, bool fallback, bool *found,
                                        bool *qualified, char *value, int unused, int size);

// ---- typed reads ----
void IO_ReadParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, bool unused, int size);
void IO_ReadString(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, char *value, int size);
void IO_ReadLineParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          bool *found, char *value, int size);
void IO_ReadStringInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                           int instance, bool fallback, bool *found, char *value, int size);
void IO_ReadDouble(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, double *out);
void IO_ReadDoubleFormatted(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                            bool *found, double *out);
int IO_ReadInt(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name, bool *found,
               int *out);
void IO_ReadDoubleInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                           int instance, bool fallback, bool *found, double *out);
int IO_ReadIntInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       int instance, bool fallback, bool *found, int *out);
// "YES" true, "NO" false; any other value is reported and leaves out alone.
void IO_ReadBool(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                 bool *found, bool *out);
// A null address reads as IPv4 address -1.
void IO_ReadStringForAddress(uint32_t nodeId, const MappedAddress *address, const NodeInput *store,
                             const char *name, int instance, bool fallback, bool *found, char *value,
                             int size);
void IO_ReadStringIpv6(uint32_t nodeId, const unsigned char *ipv6Address, const NodeInput *store,
                       const char *name, int instance, bool fallback, bool *found, char *value, int size);
void IO_ReadStringAtm(uint32_t nodeId, const AtmAddress *atmAddress, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, int size);

// The cached store of a "-FILE" parameter's side file; a view that stays
// owned by the store.
void IO_ReadCachedFileInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                               const char *name, int instance, bool fallback, bool *found,
                               const NodeInput **copyOut);
void IO_ReadCachedFile(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       bool *found, const NodeInput **copyOut);

// ---- name lines while a store stays as it is ----
// While one is alive on this thread, the plain scoring searches and the
// network-protocol search over store (or its device-model store) visit only
// the lines of the searched name that can match the query, in file order,
// instead of every line: the same result and the same reports, without a
// whole-store pass per query. Neither store may change while the scope lives.
class IO_NameLinesScope
{
public:
    explicit IO_NameLinesScope(const NodeInput *store);
    ~IO_NameLinesScope();
    IO_NameLinesScope(const IO_NameLinesScope &) = delete;
    IO_NameLinesScope &operator=(const IO_NameLinesScope &) = delete;

    struct Lines;

private:
    Lines *m_lines = nullptr;
};

// The lines named name in store, in file order, while a scope covers store;
// null when none does.
const std::vector<int> *IO_ScopedNameLines(const NodeInput *store, const char *name);
// The same lines without those qualified by another node's id alone (no
// search for nodeId can match them), into lines; false, with lines left as
// they are, when no scope covers store.
bool IO_ScopedNodeNameLines(const NodeInput *store, const char *name, uint32_t nodeId, std::vector<int> *lines);
