#pragma once

#include "ConfigFileParser/PlacementRecords.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class S3DVisualizerScenario;

// The line grammar that every reader of a node position file shares, so
// that the import check, the placement and the details agree on each line:
// the line is trimmed, a leading "#" skips it and a later one cuts the
// comment off, and the rest splits at every run of blanks, parentheses and
// commas (an edge separator leaves an empty field). The fields are views
// into line. A line of four fields or fewer carries nothing: empty list.
QList<QStringView> NodePositionFields(QStringView line);
// The same into a list the caller keeps from line to line.
void NodePositionFields(QStringView line, QList<QStringView> &fields);

// A time field cut into its number (its digits and points in order; 0
// without digits or when they do not read as a number) and its unit (the
// other characters, "S" when there are none). Only the number decides
// between an initial position (0) and a later one.
struct NodePositionTime
{
    double number = 0.0;
    QString unit;
};
NodePositionTime NodePositionTimeOf(QStringView field);
// Only the number of a time field, as NodePositionTimeOf reads it.
double NodePositionTimeNumber(QStringView field);

// A node id field as the position file readers take it: a decimal integer
// of at least 1 whose successor is still a node id (so never INT_MAX: new
// ids are counted on from the highest one). False for anything else.
bool NodePositionId(QStringView field, int *id);

// An integer-valued random distribution drawing from its own generator.
class RandomDistribution
{
public:
    enum Kind {
        None = 0,
        Table = 1,
        Deterministic = 2,
        Uniform = 3,
        UniformInclusive = 4,
        Exponential = 5,
        Gaussian = 6,
        TruncatedPareto = 7,
        TruncatedParetoAlt = 8,
        Pareto = 9,
        ShiftedPareto = 10,
        GaussianRounded = 11
    };
    // (value, probability) pairs of a named table.
    using TablePairs = QList<QPair<double, double>>;

    QString tableName;
    int p1 = 0;
    int p2 = 0;
    int p3 = 0;
    double q = 0.0;
    RandomState seed;
    int kind = None;

    int sample();

    // The process-wide named tables of the TABLE kind (none is registered
    // by the program itself).
    static void registerTable(const QString &name, const TablePairs &pairs);
    // The value whose running probability sum first exceeds u; 0 for a
    // negative u, an unknown table, or a u no sum exceeds.
    static double tableValue(const QString &name, double u);
};

// Computes the initial positions of nodes the designer creates in bulk: the
// caller hands it a count, a placement kind, a seed, a grid unit and an
// area, and receives one placement record per node whose current element
// holds the position. Lives on its caller's stack for one placement.
class SNodePlacementEngine
{
public:
    // Takes the area of the current scenario's settings.
    SNodePlacementEngine();
    // Works for the given scenario instead of the current one.
    explicit SNodePlacementEngine(S3DVisualizerScenario *scenario);
    ~SNodePlacementEngine();
    SNodePlacementEngine(const SNodePlacementEngine &) = delete;
    SNodePlacementEngine &operator=(const SNodePlacementEngine &) = delete;

    // Places `nodeCount` nodes; `records` receives the new records. An
    // area replaces the engine's origin and dimensions; a group number of
    // 0 means none; a non-empty file name is the node position file.
    void placeNodes(int &nodeCount, const QString &deviceType, int &seed, const QString &placementKind,
                    double &gridUnit, std::vector<NodePlacementRecord> &records, TerrainData *area,
                    int groupNumber, const QString &positionFile);

    void setNodePositionFile(const QString &file) { m_positionFile = file; }
    QList<int> &excludedNodeIds() { return m_excludedIds; }
    void setExcludedNodeIds(const QList<int> &ids) { m_excludedIds = ids; }
    // Ascending indices into the records of the last placeNodes() (or
    // checkNodeCount()) of the entries actually placed: only these may create or move a device. A
    // count mismatch places nothing; GRID records that do not fit the area,
    // PEDESTRIAN records without stations and FILE records the file left
    // unfilled are not placed. The log says why.
    const std::vector<int> &placedIndices() const { return m_placedIndices; }

    // A CARTESIAN grid spreads over the whole area while the user drags
    // one on the canvas.
    void setDragging(bool on) { m_dragging = on; }

    const Coordinates &areaOrigin() const { return m_origin; }
    const Coordinates &areaDimensions() const { return m_dimensions; }

    void classifyNodes(int count, const std::vector<int> &nodeIds, std::vector<NodePlacementRecord> &records,
                       int (&counts)[kPlacementKindCount], unsigned seed);
    void checkNodeCount(int count, std::vector<NodePlacementRecord> &records,
                        const int (&counts)[kPlacementKindCount], RandomState &generator);

    // Puts the first `count` PEDESTRIAN records of the n records on the
    // stations of the urban terrain, drawn from the scenario's seed.
    void placePedestrianNodes(int n, int count, NodePlacementRecord *records);
    // The stations of every urban terrain resource in ascending resource
    // order (through the station source), unless a list was given with
    // setPedestrianStations.
    QList<QPointF> pedestrianStations() const;
    // Where the stations of the loaded urban terrain come from: set by the
    // visualizer, which owns the terrain, when it registers its resources.
    using StationSource = std::function<QList<QPointF>()>;
    static void setStationSource(StationSource source);
    void setPedestrianStations(const QList<QPointF> &stations)
    {
        m_stations = stations;
        m_stationsGiven = true;
    }

private:
    void placeByKind(const int (&counts)[kPlacementKindCount], std::vector<NodePlacementRecord> &records,
                     RandomState &generator);
    void placeRandom(int count, std::vector<NodePlacementRecord> &records, RandomState &generator);
    void placeUniform(int count, std::vector<NodePlacementRecord> &records, RandomState &generator);
    void placeGrid(int count, std::vector<NodePlacementRecord> &records);
    void placeFromFile(int count, std::vector<NodePlacementRecord> &records);
    void placeExternal(int count, std::vector<NodePlacementRecord> &records);
    double metresPerUnit() const;
    void markPlaced(size_t index)
    {
        if (index < m_placed.size())
            m_placed[index] = 1;
    }

    int m_nodeCount = 0;
    QString m_deviceType;
    unsigned m_seed = 0;
    QString m_placementKind;
    int m_gridUnit = 0;
    Coordinates m_origin;
    Coordinates m_dimensions;
    QString m_positionFile;
    TerrainData *m_area = nullptr;
    QList<int> m_excludedIds;
    bool m_positionFileGiven = false;
    int m_coordinateSystem = 0;
    bool m_dragging = false;
    S3DVisualizerScenario *m_scenario = nullptr;
    unsigned m_scenarioSeed = 0;
    QList<QPointF> m_stations;
    bool m_stationsGiven = false;
    std::vector<int> m_placedIndices;
    // One flag per record of the current placeNodes(), set as each is placed.
    std::vector<char> m_placed;
};
