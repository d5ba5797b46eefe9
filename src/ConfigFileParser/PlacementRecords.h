#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Records shared by the designer's placement engine and the loader's
// position and mobility generation. Every placement result is reproducible
// from them: the same seed, node ids and parameters give the same positions.

// The kinds of coordinates a point may be given in. JGIS is a local frame:
// x metres east and y metres north of a reference point given as latitude
// and longitude, z unchanged.
enum CoordinateType { INVALID_COORDINATE_TYPE = 0, UNREFERENCED_CARTESIAN = 1, GEODETIC = 2,
                      GEOCENTRIC_CARTESIAN = 3, LTSE = 4, JGIS = 5 };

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
    // A CoordinateType: external placement sets 1 (Cartesian) or 2
    // (latitude/longitude), the rest of placement leaves it 0.
    int type = 0;
    // The point a JGIS point is an offset from; not owned.
    const Coordinates *reference = nullptr;
};

struct Orientation
{
    std::int16_t azimuth = 0;
    std::int16_t elevation = 0;
};

// One timed position of a node, laid out without padding (no file holds
// it). A node's record holds its current element and its first destination
// in place; its next and past elements lie apart until one is set.
struct MobilityElement
{
    std::int64_t time = 0;
    Coordinates position;
    double speed = 0.0;
    int sequenceNumber = -1;
    Orientation orientation;
};

// A node's timed destinations. Most nodes have exactly one (where they are
// placed), so the first is held in place and only a moving node takes heap
// room: with a block per node, a large scenario's allocations and their
// release grew faster than its node count once the records left the cache.
// Otherwise it behaves as a vector of elements, growing geometrically.
class MobilityDestinations
{
public:
    MobilityDestinations() = default;
    MobilityDestinations(const MobilityDestinations &other) { append(other.data(), other.m_size); }
    MobilityDestinations(MobilityDestinations &&other) noexcept { take(other); }
    MobilityDestinations &operator=(const MobilityDestinations &other)
    {
        if (this != &other) {
            // A list of one or none goes back in place, as resize() has it.
            if (other.m_size <= 1)
                release();
            m_size = 0;
            append(other.data(), other.m_size);
        }
        return *this;
    }
    MobilityDestinations &operator=(MobilityDestinations &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~MobilityDestinations()
    {
        if (m_heap)
            release();
    }

    MobilityElement *data() { return m_heap ? m_heap : &m_first; }
    const MobilityElement *data() const { return m_heap ? m_heap : &m_first; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_heap ? m_capacity : 1; }
    bool empty() const { return m_size == 0; }
    MobilityElement *begin() { return data(); }
    MobilityElement *end() { return data() + m_size; }
    const MobilityElement *begin() const { return data(); }
    const MobilityElement *end() const { return data() + m_size; }
    MobilityElement &operator[](size_t i) { return data()[i]; }
    const MobilityElement &operator[](size_t i) const { return data()[i]; }
    MobilityElement &front() { return data()[0]; }
    const MobilityElement &front() const { return data()[0]; }
    MobilityElement &back() { return data()[m_size - 1]; }
    const MobilityElement &back() const { return data()[m_size - 1]; }

    void reserve(size_t room);
    // By value: the element may be one of ours, moved by the growth.
    void push_back(MobilityElement element) { appendDefault() = element; }
    // A default element added at the end, to be filled in place: a copy
    // built first and then moved in was written and read back in pieces of
    // different widths, which the processor could not forward.
    MobilityElement &appendDefault()
    {
        if (m_size == capacity())
            reserve(m_size < 3 ? 3 : size_t(m_size) * 2);
        MobilityElement *element = data() + m_size++;
        *element = MobilityElement();
        return *element;
    }
    // Only the elements kept or added are touched; added ones are default.
    // A list cut to one element or none goes back in place, its heap room
    // released at once: a record kept to its first destination otherwise
    // held a block until the records were released, when each free met a
    // line long out of the cache.
    void resize(size_t count);
    void assign(size_t count, const MobilityElement &element);
    void clear() { m_size = 0; }

private:
    void append(const MobilityElement *elements, size_t count);
    void take(MobilityDestinations &other);
    void release();

    MobilityElement *m_heap = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
    MobilityElement m_first;
};

// The 48-bit generator: X = X2 * 2^32 + X1 * 2^16 + X0, low word first.
struct RandomState
{
    std::uint16_t words[3] = {0, 0, 0};
};

// Mobility model kinds of a node.
enum MobilityModelKind { MOBILITY_NONE = 0, MOBILITY_RANDOM_WAYPOINT = 1, MOBILITY_FILE = 2,
                         MOBILITY_GROUP = 3, MOBILITY_PEDESTRIAN = 4 };

// The elements before and after a node's current one: where the node goes
// next and where it was. Placement only sets them to their first values, so
// a record holds them apart, and only once one is set.
struct MobilityHistory
{
    constexpr MobilityHistory() { next.time = std::numeric_limits<std::int64_t>::max(); }

    MobilityElement next;
    MobilityElement past[2];
};

// A node's history, set or not; a copy takes its own, so the record that
// holds it can copy itself member by member.
class OwnedMobilityHistory
{
public:
    OwnedMobilityHistory() = default;
    OwnedMobilityHistory(const OwnedMobilityHistory &other)
        : m_history(other.m_history ? std::make_unique<MobilityHistory>(*other.m_history) : nullptr)
    {
    }
    OwnedMobilityHistory(OwnedMobilityHistory &&other) noexcept = default;
    OwnedMobilityHistory &operator=(const OwnedMobilityHistory &other)
    {
        if (this != &other)
            m_history = other.m_history ? std::make_unique<MobilityHistory>(*other.m_history) : nullptr;
        return *this;
    }
    OwnedMobilityHistory &operator=(OwnedMobilityHistory &&other) noexcept = default;
    ~OwnedMobilityHistory() = default;

    explicit operator bool() const { return bool(m_history); }
    MobilityHistory &operator*() const { return *m_history; }
    MobilityHistory *operator->() const { return m_history.get(); }
    void reset() { m_history.reset(); }
    void emplace() { m_history = std::make_unique<MobilityHistory>(); }

private:
    std::unique_ptr<MobilityHistory> m_history;
};

// The mobility record of one node. No file holds it, so it is laid out for
// placement: a run makes, walks and releases a scenario's whole array of
// records, and once a large scenario's array outgrew the cache each line
// more per record showed. The record holds only what placement reads or
// writes: the next and past elements, which nothing here moves, are kept
// apart until one is set, and the only destination most nodes have is held
// in place. What a release reads (the history and the destinations' heap
// room) lies together, near the node's kind.
struct MobilityData
{
    // The next element: sequence number -1 and the largest time until set.
    const MobilityElement &next() const;
    MobilityElement &editNext();
    // Past elements 0 and 1: sequence number -1 and time 0 until set.
    const MobilityElement &past(int i) const;
    MobilityElement &editPast(int i);
    // Back to the first values of the next and past elements.
    void resetHistory() { history.reset(); }

    int model = MOBILITY_NONE;
    int nextSequenceNumber = 0;
    double positionGranularity = 1.0;
    OwnedMobilityHistory history;
    MobilityDestinations destinations;
    bool groundNode = false;
    RandomState seed;
    int destinationCount = 0;
    int reserved = 0;
    MobilityElement current;

private:
    // The history as set, or the first values while it is not.
    const MobilityHistory &hist() const;
    MobilityHistory &editHist();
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

// Urban terrain features, read and owned by the urban terrain code.
struct TerrainFeatureSet;

// The terrain frame of a scenario: the area and elevation source that bound
// placement, and what the urban terrain is read against.
struct TerrainData
{
    // 0 Cartesian, 1 latitude/longitude/altitude.
    int coordinateSystem = 0;
    // A TerrainElevationSource.
    int terrainDataType = 0;
    // Cartesian: 0, 0, 0; geographic: the south-west corner, altitude 0.
    Coordinates origin;
    // Cartesian: the extent; geographic: latitude and longitude spans.
    Coordinates dimensions;
    bool boundaryCheck = true;
    // Null when no features were read; not owned by the record.
    TerrainFeatureSet *featureSet = nullptr;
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

// Converts input from its own type to targetType into output; see
// COORD_ConvertCoordinates.
void COORD_ChangeCoordinateSystem(const Coordinates &input, int targetType, Coordinates &output);
// A change to the same type copies the whole point, reference included.
// Otherwise the supported pairs (GEODETIC <-> GEOCENTRIC_CARTESIAN, JGIS to
// UNREFERENCED_CARTESIAN or GEODETIC) write the output's three values; any
// other pair is reported as a warning and leaves them as they were. Either
// way the output takes the target type. Input and output may be one point.
void COORD_ConvertCoordinates(int sourceType, const Coordinates &input, int targetType, Coordinates &output);
// The three values of output from input; a JGIS point without its
// reference is taken as an offset from (0, 0, 0).
void COORD_JgisToCartesian(const Coordinates &input, Coordinates &output);
// Over a spherical earth; the longitude scale is taken at the new latitude.
void COORD_JgisToGeodetic(const Coordinates &input, Coordinates &output);
void COORD_GeocentricToGeodetic(const Coordinates &input, Coordinates &output);
void COORD_GeodeticToGeocentric(const Coordinates &input, Coordinates &output);
// "COORD: coordinate system change not supported: <source> to <target>" as
// a warning, with the types' names.
void COORD_ReportUnsupportedChange(int sourceType, int targetType);
