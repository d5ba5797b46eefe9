#pragma once

#include "ConfigFileParser/PlacementRecords.h"

#include <cstdint>
#include <vector>

struct NodeInput;

// Positions and mobility of a loaded scenario's nodes, as the simulator
// computes them, so that the designer shows every node where the run will
// put it. Parameters come from the scenario's store; per-node qualifiers
// select per-node values. Messages go to the configuration log.

// A node never gets more destinations than this; generation stops there
// with a warning naming the node.
constexpr int MobilityMaxDestinations = 1000000;

// Places every node by its kind and generates the destinations of the
// moving ones up to endTime (ns). The counts must add up to n. A file
// exception of code 3 is reported here; codes 0 and 1 leave the call.
void SetNodePositions(int n, NodePlacementRecord *records, const std::int32_t *counts, TerrainData *terrain,
                      const NodeInput *store, RandomState &generator, std::int64_t endTime);

void PlaceRandomNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                      RandomState &generator, std::int64_t endTime);
void PlaceUniformNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                       const NodeInput *store, RandomState &generator, std::int64_t endTime);
void PlaceGridNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                    double gridUnit, std::int64_t endTime);
void SetNodePositionsWithFileInputs(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                                    const NodeInput *store, std::int64_t endTime);
void PlaceExternalNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain,
                        const NodeInput *store, std::int64_t endTime);
void GenerateRandomWaypoints(TerrainData *terrain, int nodeId, MobilityData &data, const NodeInput *store,
                             std::int64_t endTime);
// One node position file line for nodeId; false when it is not usable.
bool ParseNodePositionLine(const char *line, int nodeId, std::int64_t *time, Coordinates *position,
                           Orientation *orientation);
void CheckObsoletePositionKeywords(const NodeInput *store);

// ---- mobility groups ----
void PlaceGroupNodes(int n, int count, NodePlacementRecord *records, TerrainData *terrain, const NodeInput *store,
                     RandomState &generator, std::int64_t endTime);
// Reads the member ids of a MOBILITY-GROUP value into memberIds (replacing
// them) and the group's area; true when the area is known or the group is
// a PEDESTRIAN group.
bool ReadMobilityGroup(const NodeInput *store, const char *value, int groupIndex, int *memberCount,
                       std::vector<int> &memberIds, Coordinates *origin, Coordinates *dimensions);
void GenerateGroupMobilityForNode(int nodeId, MobilityData &data, TerrainData *constraint, const NodeInput *store,
                                  std::int64_t endTime);
void GenerateGroupMobility(int nodeId, MobilityData &data, const NodeInput *store, std::int64_t endTime,
                           Coordinates origin, Coordinates dimensions, TerrainData *constraint, int groupIndex);
