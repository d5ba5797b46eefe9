#include "Visualizer/Terrain/STerrainMesh.h"

#include "Visualizer/Terrain/STerrainFile.h"
#include "Visualizer/Terrain/STerrainResource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Samples used along one direction: every step-th, the last one replaced
// by the final sample so the mesh always reaches the far edge.
struct MeshAxis
{
    std::vector<int> samples;
    std::vector<double> positions;
};

// How many positions the arrays are sized for along a direction. The
// replacement of the last position can make the real count one less; the
// spare vertices and triangle records then stay zero.
std::int64_t meshAxisAllowance(int samples, int step)
{
    return samples - step > 0 ? std::int64_t((samples - step) / step) + 1 : 0;
}

MeshAxis meshAxisPositions(int samples, int step, double origin, double extent, double cell)
{
    MeshAxis axis;
    if (samples - step <= 0)
        return axis;
    for (int i = 0, k = 0;; i += step, ++k) {
        if (i + step >= samples - step) {
            axis.samples.push_back(samples - 1);
            // The edge itself rather than k cells on, which would fall short
            // of it by the skipped samples.
            axis.positions.push_back(origin + extent);
            break;
        }
        axis.samples.push_back(i);
        axis.positions.push_back(origin + k * cell);
    }
    return axis;
}

void meshLogAllocationFailure()
{
    terrainLogWarning(QStringLiteral("Could not allocate memory for holding terrain's 3D data"));
}

// The cell (from 0) of sorted positions that holds v; the last cell also
// holds its far edge.
std::size_t meshCellOf(const std::vector<double> &positions, double v)
{
    const auto above = std::upper_bound(positions.begin(), positions.end(), v);
    const std::size_t index = above == positions.begin() ? 0 : std::size_t(above - positions.begin()) - 1;
    return std::min(index, positions.size() - 2);
}

} // namespace

STerrainMesh::STerrainMesh() = default;

STerrainMesh::~STerrainMesh()
{
    clear();
}

bool STerrainMesh::build(const STerrainGrid &grid, int step, bool fogEnabled, int fogDepth, bool snowEnabled,
                         int snowDepth, bool cartesian)
{
    // A granularity below one would never advance along the grid.
    const int s = std::max(step, 1);
    const int rows = grid.rows;
    const int columns = grid.columns;
    // The vertex count is taken in 64 bits: twice it must still count the
    // triangles in an int.
    const std::int64_t g = meshAxisAllowance(columns, s) * meshAxisAllowance(rows, s);
    if (g > INT_MAX / 2) {
        meshLogAllocationFailure();
        return false;
    }
    // A grid that does not hold the samples it claims has nothing to build.
    if (rows < 0 || columns < 0 || grid.values.size() < std::size_t(rows))
        return false;
    for (int i = 0; i < rows; ++i)
        if (grid.values[std::size_t(i)].size() < std::size_t(columns))
            return false;
    const auto vertexCount = std::size_t(g);

    STerrainMeshEntry entry;
    try {
        entry.vertices.resize(vertexCount);
        entry.texCoords.resize(2 * vertexCount);
        entry.fogCoords.resize(vertexCount);
        entry.triangles.resize(2 * vertexCount);
    } catch (const std::bad_alloc &) {
        meshLogAllocationFailure();
        return false;
    }
    entry.vertexCount = int(g);
    entry.texCoordCount = int(g);
    entry.triangleCount = int(2 * g);

    // Cartesian rows run along x, so the grid spans rows units that way and
    // columns units along y, as in the flat views and the terrain picture.
    const double w = cartesian ? double(rows) : std::abs(grid.westLongitude - grid.eastLongitude);
    const double h = cartesian ? double(columns) : std::abs(grid.northLatitude - grid.southLatitude);
    const double cellX = rows > 1 ? s * std::abs(w / (rows - 1)) : 0.0;
    const double cellY = columns > 1 ? s * std::abs(h / (columns - 1)) : 0.0;

    MeshAxis xAxis = meshAxisPositions(rows, s, grid.originX, w, cellX);
    MeshAxis yAxis = meshAxisPositions(columns, s, grid.originY, h, cellY);
    if (xAxis.samples.empty() || yAxis.samples.empty())
        xAxis = yAxis = MeshAxis();
    const std::size_t nx = xAxis.samples.size();
    const std::size_t n = yAxis.samples.size();

    std::size_t v = 0;
    for (std::size_t k = 0; k < nx; ++k) {
        const std::vector<std::int16_t> &line = grid.values[std::size_t(xAxis.samples[k])];
        const double u = double(k * std::size_t(s)) / rows;
        for (std::size_t m = 0; m < n; ++m, ++v) {
            const double z = line[std::size_t(yAxis.samples[m])] / kVerticalDivisor;
            entry.vertices[v] = SVector3(xAxis.positions[k], yAxis.positions[m], z);
            entry.texCoords[2 * v] = u;
            entry.texCoords[2 * v + 1] = double(m * std::size_t(s)) / columns;
            // Fog tints the low ground, snow the high; the peaks stay clear.
            double fog = 0.0;
            if (z > 400.0)
                fog = 0.0;
            else if (snowEnabled)
                fog = z - snowDepth;
            else if (fogEnabled)
                fog = fogDepth - z;
            entry.fogCoords[v] = fog;
        }
    }

    std::size_t t = 0;
    for (std::size_t c = 0; c + 1 < nx; ++c) {
        for (std::size_t r = 0; r + 1 < n; ++r) {
            const int b = int(c * n + r);
            const int nn = int(n);
            entry.triangles[t++] = STerrainTriangle{{b, b + nn, b + 1}};
            entry.triangles[t++] = STerrainTriangle{{b + 1, b + nn, b + nn + 1}};
        }
    }

    try {
        m_data.entries.push_back(std::move(entry));
    } catch (const std::bad_alloc &) {
        meshLogAllocationFailure();
        return false;
    }
    m_data.count = int(m_data.entries.size());
    m_step = s;
    m_bounds = QRectF(grid.originX, grid.originY, w, h);
    m_cellX = cellX;
    m_cellY = cellY;
    m_vertexCount = int(g);
    m_triangleCount = int(2 * g);
    m_writtenTriangles = int(t);
    m_xs = std::move(xAxis.positions);
    m_ys = std::move(yAxis.positions);
    return true;
}

void STerrainMesh::clear()
{
    m_data.entries.clear();
    m_data.entries.shrink_to_fit();
    m_data.count = 0;
    m_xs.clear();
    m_ys.clear();
    m_writtenTriangles = 0;
}

void STerrainMesh::setupTextures(const QString &textureFile)
{
    const int count = std::min(m_data.count, STerrainMeshData::kTextureCount);
    for (int k = 0; k < count; ++k) {
        STexture &texture = m_data.textures[std::size_t(k)];
        STerrainMeshEntry &entry = m_data.entries[std::size_t(k)];
        texture.load(textureFile);
        entry.textureName = texture.textureName();
        entry.textured = true;
        entry.textureAngle = m_textureAngle;
    }
}

bool STerrainMesh::groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const
{
    // Written so that a NaN coordinate falls outside.
    if (!(point.x >= m_bounds.left() && point.x <= m_bounds.right() && point.y >= m_bounds.top() &&
          point.y <= m_bounds.bottom()))
        return false;
    // The positions describe the last build, which is the last entry.
    if (m_data.count == 0 || m_xs.size() < 2 || m_ys.size() < 2)
        return false;
    const STerrainMeshEntry &entry = m_data.entries[std::size_t(m_data.count - 1)];

    const std::size_t c = meshCellOf(m_xs, point.x);
    const std::size_t r = meshCellOf(m_ys, point.y);
    const double x0 = m_xs[c];
    const double x1 = m_xs[c + 1];
    const double y0 = m_ys[r];
    const double y1 = m_ys[r + 1];
    // The diagonal runs from the cell's south-east to its north-west
    // corner; the first record is the south-west half.
    const double u = x1 > x0 ? (point.x - x0) / (x1 - x0) : 0.0;
    const double v = y1 > y0 ? (point.y - y0) / (y1 - y0) : 0.0;
    const std::size_t record = 2 * (c * (m_ys.size() - 1) + r) + (u + v <= 1.0 ? 0 : 1);
    if (record >= entry.triangles.size())
        return false;
    const STerrainTriangle &tri = entry.triangles[record];
    SVector3 p[3];
    for (int i = 0; i < 3; ++i) {
        const int index = tri.v[i];
        p[i] = index >= 0 && std::size_t(index) < entry.vertices.size() ? entry.vertices[std::size_t(index)]
                                                                          : SVector3();
    }

    const SVector3 cross = crossProduct(p[2] - p[0], p[1] - p[0]);
    const double length = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
    ground = point;
    if (cross.z != 0.0)
        ground.z = p[0].z - (cross.x * (point.x - p[0].x) + cross.y * (point.y - p[0].y)) / cross.z;
    else
        ground.z = std::max({p[0].z, p[1].z, p[2].z});
    // A cell of no area (a grid whose corners coincide) has no plane; it
    // can only be flat.
    normal = length > 0.0 ? cross / length : SVector3(0.0, 0.0, -1.0);
    return true;
}
