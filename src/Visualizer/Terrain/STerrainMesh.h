#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scene/STexture.h"

#include <QRectF>
#include <QString>

#include <array>
#include <vector>

struct STerrainGrid;

// Three vertex indices of one triangle, in drawing order.
struct STerrainTriangle
{
    int v[3] = {0, 0, 0};
};

// One part of a terrain mesh (or of an octree leaf). The arrays are laid out
// for GL client arrays of doubles: three per vertex, two texture coordinates
// and one fog coordinate per vertex, so the octree compiles them unconverted.
struct STerrainMeshEntry
{
    int vertexCount = 0;
    int triangleCount = 0;
    int texCoordCount = 0;
    bool textured = false;
    unsigned int textureName = 0;
    double textureAngle = 0.0;
    // Octree leaves only: three vertex indices per triangle.
    std::vector<unsigned int> indices;
    std::vector<SVector3> vertices;
    std::vector<double> texCoords;
    std::vector<double> fogCoords;
    std::vector<STerrainTriangle> triangles;
};
static_assert(sizeof(SVector3) == 3 * sizeof(double), "vertices are handed to GL as packed doubles");

// The entries of a mesh or a leaf; texture k belongs to entry k.
struct STerrainMeshData
{
    static constexpr int kTextureCount = 10;
    int count = 0;
    std::vector<STerrainMeshEntry> entries;
    std::array<STexture, kTextureCount> textures;
};

// The 3D view's terrain surface over an elevation grid: one vertex per used
// sample (every step-th, and always the last), two triangles per cell.
// Vertices run column by column: all samples of one x position south to
// north, then the next x position.
class STerrainMesh
{
public:
    STerrainMesh();
    ~STerrainMesh();
    STerrainMesh(const STerrainMesh &) = delete;
    STerrainMesh &operator=(const STerrainMesh &) = delete;

    // Appends one entry built from the grid. A Cartesian grid spans rows
    // scene units along x and columns along y; a DEM or DTED grid spans its
    // corner box in arc seconds. False, with "Could not allocate memory for
    // holding terrain's 3D data" in the error log, when the arrays cannot be
    // had; the mesh is then left without the entry.
    bool build(const STerrainGrid &grid, int step, bool fogEnabled, int fogDepth, bool snowEnabled, int snowDepth,
               bool cartesian);
    // Frees every entry's arrays; the entry count goes to 0.
    void clear();
    // Loads the grid's texture file into each entry in use and marks it
    // textured with the mesh's texture angle. Needs a GL context.
    void setupTextures(const QString &textureFile);

    STerrainMeshData &data() { return m_data; }
    const STerrainMeshData &data() const { return m_data; }

    // The drawn surface under (point.x, point.y): the point with z on the
    // triangle that covers it, and that triangle's unit normal (pointing to
    // negative z, as the triangles wind). False outside the bounds (the
    // border is inside), leaving ground and normal as they were.
    bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const;

    void setTextureAngle(double degrees) { m_textureAngle = degrees; }
    double textureAngle() const { return m_textureAngle; }
    QRectF bounds() const { return m_bounds; }
    double cellX() const { return m_cellX; }
    double cellY() const { return m_cellY; }
    int step() const { return m_step; }
    int vertexCount() const { return m_vertexCount; }
    // Two per vertex, as the arrays are sized; the written ones come first.
    int triangleCount() const { return m_triangleCount; }
    int writtenTriangleCount() const { return m_writtenTriangles; }
    int entryCount() const { return m_data.count; }
    // The x and y positions of the last build's vertex columns and rows.
    const std::vector<double> &xPositions() const { return m_xs; }
    const std::vector<double> &yPositions() const { return m_ys; }

    // A vertex's height is its elevation over this.
    static constexpr double kVerticalDivisor = 10.0;

private:
    QRectF m_bounds;
    STerrainMeshData m_data;
    double m_textureAngle = 0.0;
    double m_cellX = 0.0;
    double m_cellY = 0.0;
    int m_step = 0;
    int m_triangleCount = 0;
    int m_vertexCount = 0;
    int m_writtenTriangles = 0;
    std::vector<double> m_xs;
    std::vector<double> m_ys;
};
