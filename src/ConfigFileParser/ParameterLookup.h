#pragma once

#include <cstdint>

struct NodeInput;

// No node, no interface address.
constexpr uint32_t IO_AnyNode = 0xFFFFFFFFu;
constexpr uint32_t IO_AnyAddress = 0xFFFFFFFFu;

// Match kinds of the qualifier matchers.
enum QualifierMatch { MatchNodeId = 4, MatchNetwork = 6, MatchInterface = 8 };

bool IO_QualifierMatchesIpv4(uint32_t nodeId, uint32_t ipv4Address, const char *qualifierText, int *kind);

// The best line of a name for a node, an interface address and an instance.
// size is the size of the value buffer in bytes; a longer value is reported
// and throws SFileIOException (code 0).
void IO_FindParameterIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                          int instance, bool fallback, bool *found, bool *qualified, char *value,
                          int unused, int size);
void IO_FindParameterAtLevelIpv4(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                                 const char *name, int instance, bool fallback, bool *found,
                                 bool *qualified, char *value, int *level, int size);
void IO_ReadParameter(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                      int instance, bool fallback, bool *found, char *value, bool unused, int size);
void IO_ReadString(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                   bool *found, char *value, int size);

// The cached store of a "-FILE" parameter's side file; a view that stays
// owned by the store.
void IO_ReadCachedFileInstance(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store,
                               const char *name, int instance, bool fallback, bool *found,
                               const NodeInput **copyOut);
void IO_ReadCachedFile(uint32_t nodeId, uint32_t ipv4Address, const NodeInput *store, const char *name,
                       bool *found, const NodeInput **copyOut);
