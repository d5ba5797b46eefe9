#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Records shared by the designer's placement engine and the loader's
// position and mobility generation. Every placement result is reproducible
// from them: the same seed, node ids and parameters give the same positions.

// A position or an extent: x, y, z in metres (CARTESIAN) or latitude,
// longitude in degrees and altitude in metres (LATLONALT).
struct Coordinates
{
    struct
    {
        double c1 = 0.0;
        double c2 = 0.0;
        double c3 = 0.0;
    } common;
    // 1 Cartesian, 2 latitude/longitude; only external placement sets it.
    int type = 0;
};

struct Orientation
{
    std::int16_t azimuth = 0;
    std::int16_t elevation = 0;
};

// One timed position of a node, laid out without padding (no file holds
// it; four per node are kept).
struct MobilityElement
{
    std::int64_t time = 0;
    Coordinates position;
    double speed = 0.0;
    int sequenceNumber = -1;
    Orientation orientation;
};

// The 48-bit generator: X = X2 * 2^32 + X1 * 2^16 + X0, low word first.
struct RandomState
{
    std::uint16_t words[3] = {0, 0, 0};
};

// Mobility model kinds of a node.
enum MobilityModelKind { MOBILITY_NONE = 0, MOBILITY_RANDOM_WAYPOINT = 1, MOBILITY_FILE = 2,
                         MOBILITY_GROUP = 3, MOBILITY_PEDESTRIAN = 4 };

// The mobility record of one node. No file holds it, so the fields that
// placing a node reads and writes come first, together: a large scenario's
// records outgrow the cache, and each line more a node touches showed. The
// destinations come early, where in an array of placement records they do
// not straddle two lines: releasing the records reads nothing else.
struct MobilityData
{
    MobilityData();

    int model = MOBILITY_NONE;
    int nextSequenceNumber = 0;
    double positionGranularity = 1.0;
    std::vector<MobilityElement> destinations;
    bool groundNode = false;
    RandomState seed;
    int destinationCount = 0;
    int reserved = 0;
    MobilityElement current;
    MobilityElement next;
    MobilityElement past[2];
};

// Placement kinds; 5 is never assigned.
enum NodePlacementKind { PLACEMENT_RANDOM = 0, PLACEMENT_UNIFORM = 1, PLACEMENT_GRID = 2, PLACEMENT_FILE = 3,
                         PLACEMENT_GROUP = 4, PLACEMENT_PEDESTRIAN = 6, PLACEMENT_EXTERNAL = 7 };
constexpr int kPlacementKindCount = 8;

struct NodePlacementRecord
{
    int nodeId = 0;
    int unused = 0;
    int placementKind = PLACEMENT_RANDOM;
    // Held in the record rather than allocated beside it: a run makes,
    // walks and releases all of a scenario's records together, and with an
    // allocation per node a large scenario's records left the cache, so that
    // making and releasing them grew faster than their number.
    MobilityData mobility;
};

// The area and elevation source that bound placement.
struct TerrainData
{
    int coordinateSystem = 0;
    int elevationSource = 0;
    Coordinates origin;
    Coordinates dimensions;
    const void *elevationData = nullptr;
};

// One uniform draw in [0, 1], both ends included.
double RANDOM_UniformDraw(RandomState &state);
// Copies entry (a + 7b + 17c + 89d) mod 10000 of the seed table.
void RANDOM_SeedFromTable(RandomState &state, unsigned a, unsigned b, unsigned c, unsigned d);
// The fixed table of 10000 generator states, entry i + 1 being entry i
// after 10000 draws.
const RandomState &RANDOM_SeedTableEntry(int index);

// Appends a timed destination; equal or decreasing times are reported as
// warnings and the destination is added all the same.
void AddMobilityDestination(MobilityData &data, std::int64_t time, Coordinates position, Orientation orientation);

// Elevation sources of a terrain.
enum TerrainElevationSource { ELEVATION_NONE = 0, ELEVATION_DEM = 1, ELEVATION_DTED = 2 };

// With elevation data, gives the position the terrain's altitude at its
// first two coordinates (0 for a terrain whose source is none).
void SetGroundAltitude(const TerrainData &terrain, Coordinates &position);

// "(100.5, 250, 3)", "(1, 2)" or "10 20 30": the first three numbers, the
// third 0 when absent. The coordinate kind is not touched.
void ParseCoordinateTriple(const char *text, Coordinates &position);

// The distance between two points: great-circle ground distance with the
// height difference in a latitude/longitude system (1), straight-line
// otherwise. True when the points were taken in swapped order, so the
// distance is the same bit for bit whichever way round they are given.
bool COORD_ComputeDistance(int coordinateSystem, const Coordinates &a, const Coordinates &b, double &distance);

// Elevation data of a DEM or DTED terrain: a regular grid of heights over
// the terrain's area, row by row from the south-west corner.
struct TerrainElevationGrid
{
    double originC1 = 0.0;
    double originC2 = 0.0;
    double stepC1 = 1.0;
    double stepC2 = 1.0;
    int countC1 = 0;
    int countC2 = 0;
    std::vector<double> heights; // countC1 * countC2, c2 fastest
};

// The height of the grid cell that holds (c1, c2); 0 outside the grid.
double DEM_GetElevation(const TerrainElevationGrid &grid, double c1, double c2);
