#pragma once

#include <cstdint>

struct AddressMap;
struct MappedAddress;
struct NodeInput;

// How specifically NAME is set for a node: the best score, -1 when unset.
void IO_GetParameterMatchScore(uint32_t nodeId, const MappedAddress *address, const NodeInput *store,
                               const char *name, bool *found, int instance, int *score);

// Reads a PHY channel parameter that may be written as a mask or as a list
// (its partner); buffer holds 10000 bytes. Returns the score of the line
// read, -1 when neither is set.
int IO_CheckChannelMaskExclusive(int ignored, uint32_t nodeId, const MappedAddress *address, int ignored2,
                                 const NodeInput *store, const char *name, int instance, bool fallback,
                                 bool *found, bool *usedPartner, char *buffer);

// The NETWORK-PROTOCOL search of the address map: one match per kind of
// qualifier; level 2 unqualified, 4 node id, 6 network, 8 indexed by the
// interface, 0 none.
void IO_ReadNetworkProtocolParameter(uint32_t nodeId, int interfaceIndex, uint32_t ipv4Address,
                                     const unsigned char *ipv6Address, const NodeInput *store, const char *name,
                                     char *buffer, bool *found, int *level, int size);

// Resolves the end points of an application line. destinationKind: 0
// unicast, 1 multicast, 2 broadcast. Problems go to the reporting hook.
void IO_CheckApplicationSource(const AddressMap *map, const char *lineText, const char *sourceText,
                               uint32_t *sourceNodeId, uint32_t *sourceAddress, const char *destinationText,
                               uint32_t *destinationNodeId, uint32_t *destinationAddress, int *destinationKind);
