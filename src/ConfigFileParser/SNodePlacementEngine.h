#pragma once

#include "ConfigFileParser/PlacementRecords.h"

#include <QList>
#include <QString>

#include <vector>

class S3DVisualizerScenario;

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

    // A CARTESIAN grid spreads over the whole area while the user drags
    // one on the canvas.
    void setDragging(bool on) { m_dragging = on; }

    const Coordinates &areaOrigin() const { return m_origin; }
    const Coordinates &areaDimensions() const { return m_dimensions; }

    void classifyNodes(int count, const std::vector<int> &nodeIds, std::vector<NodePlacementRecord> &records,
                       int (&counts)[kPlacementKindCount], unsigned seed);
    void checkNodeCount(int count, std::vector<NodePlacementRecord> &records,
                        const int (&counts)[kPlacementKindCount], RandomState &generator);

private:
    void placeRandom(int count, std::vector<NodePlacementRecord> &records, RandomState &generator);
    void placeUniform(int count, std::vector<NodePlacementRecord> &records, RandomState &generator);
    void placeGrid(int count, std::vector<NodePlacementRecord> &records);
    void placeFromFile(int count, std::vector<NodePlacementRecord> &records);
    void placeExternal(int count, std::vector<NodePlacementRecord> &records);
    double metresPerUnit() const;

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
};
