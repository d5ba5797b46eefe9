#pragma once

#include "ConfigFileParser/PlacementRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

struct NodeInput;

// The elements of a terrain feature file; ids are registered under the code
// of their element.
enum TerrainElementCode {
    TERRAIN_ELEMENT_NONE = 0,
    TERRAIN_ELEMENT_SITE = 1,
    TERRAIN_ELEMENT_REGION = 2,
    TERRAIN_ELEMENT_POSITION = 3,
    TERRAIN_ELEMENT_PARK = 4,
    TERRAIN_ELEMENT_REPRESENTATIVE = 5,
    TERRAIN_ELEMENT_STATION = 6,
    TERRAIN_ELEMENT_BUILDING = 7,
    TERRAIN_ELEMENT_FACE = 8,
    TERRAIN_ELEMENT_THICKNESS = 9,
    TERRAIN_ELEMENT_CLOUD = 10,
    TERRAIN_ELEMENT_STREET_SEGMENT = 11,
    TERRAIN_ELEMENT_FIRST_NODE = 12,
    TERRAIN_ELEMENT_NODE = 13,
    TERRAIN_ELEMENT_LAST_NODE = 14,
    TERRAIN_ELEMENT_WIDTH = 15,
    TERRAIN_ELEMENT_RAILROAD = 16,
    TERRAIN_ELEMENT_INTERSECTION = 17,
    TERRAIN_ELEMENT_LOCATION = 18,
    TERRAIN_ELEMENT_SYNCHRONIZED_SIGNALS = 19,
    TERRAIN_ELEMENT_REFERENCE = 20,
    TERRAIN_ELEMENT_OBJECTS = 21,
    TERRAIN_ELEMENT_FOLIAGE = 22
};

// Minimum x, maximum x, minimum y, maximum y, minimum z, maximum z.
using TerrainBox = std::array<double, 6>;

// Feature points are stored as plain values: no point read from a file keeps
// a reference into the reader, which is gone once the read returns.
struct TerrainFeatureFace
{
    QByteArray id;
    std::vector<Coordinates> vertices;
    double extra = 0.0;
    TerrainBox box{};
    // Unit normal (x, y, z) and the constant d of n·p + d = 0.
    std::array<double, 4> plane{};
};

// A Building or a Foliage feature.
struct TerrainFeatureObject
{
    QByteArray id;
    // Null when the element had no "Name".
    QByteArray name;
    std::vector<TerrainFeatureFace> faces;
    TerrainBox box{};
    double height = 0.0;
    // Foliage only.
    double density = 0.0;
};

struct TerrainStreetSegment
{
    // Null for the pieces a split makes.
    QByteArray id;
    QByteArray name;
    double width = 0.0;
    double length = 0.0;
    std::vector<Coordinates> points;
    int index = -1;
    // Intersection indices, -1 while unknown.
    int firstNode = -1;
    int lastNode = -1;
    // While reading only: the piece a split continued this one in (-1
    // none), whether that split still waits for its point list, and the
    // piece this one was split from. Cleared once the network is repaired.
    int nextPiece = -1;
    bool splitPending = false;
    int previousPiece = -1;
};

struct TerrainIntersection
{
    enum AreaKind { AreaNone = 0, AreaStation = 1, AreaPark = 2 };

    QByteArray id;
    int index = -1;
    Coordinates location;
    // Street indices.
    std::vector<int> streets;
    // One intersection index per street reference; -1 where none was found.
    std::vector<int> neighbours;
    int areaKind = AreaNone;
    int areaIndex = -1;
    bool trafficLights = false;
    int signalGroups = 0;
    // (signal group number, street index).
    std::vector<std::pair<int, int>> signalPairs;
};

// A Park or a Station.
struct TerrainAreaFeature
{
    QByteArray id;
    int index = -1;
    std::vector<Coordinates> vertices;
    // One per vertex: the exit intersection's index, or -1.
    std::vector<int> exits;
    Coordinates representative;
};

// The urban terrain features read for one scenario or file. The arrays are
// sized by the first pass; the counts say how many records the second pass
// filled (for streets, the declared segments and then the split pieces).
// Buildings and foliage, which nothing refers to by index, hold exactly the
// records filled; in the other arrays a record the second pass never filled
// (its element skipped as malformed) keeps index -1 and no points.
struct TerrainFeatureSet
{
    // The per-value minimum of the Region positions; (0, 0, 0) when the
    // files have no Region (regionCornerSet false).
    std::array<double, 3> regionCorner{};
    bool regionCornerSet = false;
    std::vector<TerrainFeatureObject> buildings;
    std::vector<TerrainFeatureObject> foliage;
    std::vector<TerrainStreetSegment> streets;
    std::vector<TerrainIntersection> intersections;
    std::vector<TerrainAreaFeature> parks;
    std::vector<TerrainAreaFeature> stations;
    int intersectionCount = 0;
    int streetCount = 0;
    int buildingCount = 0;
    int foliageCount = 0;
    int parkCount = 0;
    int stationCount = 0;
    double heightSum = 0.0;
    double minHeight = 0.0;
    double maxHeight = 0.0;
    double foliageHeight = 0.0;
};

// Deletes terrain.featureSet (which the record does not own) and clears it.
void TERRAIN_FreeFeatures(TerrainData &terrain);

// Reads terrain feature files (XML whose root is a Site) into one feature
// set: a first pass over every file counts the features and registers their
// ids, so that ids refer across files, a second fills the set, and the road
// network is then repaired and the derived geometry computed. Messages go
// to the error log as warnings (some to standard output, as noted).
class TerrainFeatureReader
{
public:
    static TerrainFeatureReader &instance();

    struct Options
    {
        // 0 Cartesian, 1 geographic: what JGIS points are converted into.
        int coordinateSystem = 0;
        // TERRAIN-FEATURES-SUBTRACT-TERRAIN-ELEVATION: altitudes become 0.
        bool zeroAltitudes = false;
        // A single optional file: "[Optional]" fails without a message.
        bool singleFile = false;
    };

    // The scenario's features as its configuration names them (feature
    // files, or shapefiles converted first); the result becomes
    // terrain->featureSet. Shapefile conversion errors leave as
    // SFileIOException.
    void readFeatures(TerrainData *terrain, const NodeInput *store);

    // Parses the files in order into a new feature set attached to
    // terrain.featureSet (replacing and freeing any earlier one). False when
    // no set could be made: no parser, or a file that cannot be opened. An
    // id longer than the table keeps throws SFileIOException (code 0).
    bool readFiles(TerrainData &terrain, const QStringList &files, const Options &options);

    // The largest height difference between consecutive vertices of a face
    // (last to first included) over all faces; 0 without faces.
    static double featureHeight(const TerrainFeatureObject &feature);
    static void updateHeightStatistics(TerrainFeatureObject &feature, TerrainFeatureSet &set);
    static void computeFacePlanes(TerrainFeatureObject &feature);
    static void computeBoundingBoxes(TerrainFeatureObject &feature);

private:
    TerrainFeatureReader() = default;
};

// The file list entry, through TerrainFeatureReader::instance().
void TERRAIN_ReadFeatures(TerrainData *terrain, const NodeInput *store);
