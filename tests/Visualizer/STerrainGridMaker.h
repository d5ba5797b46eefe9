#pragma once

// Elevation grids made in memory for the mesh and octree tests and the
// mesh benchmark, as the readers would leave them.

#include "Visualizer/Terrain/STerrainResource.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace TerrainGrids {

// rows x columns samples of f(i, j) metres; i runs along x, j along y.
inline STerrainGrid grid(int rows, int columns, const std::function<int(int, int)> &f)
{
    STerrainGrid g;
    g.rows = rows;
    g.columns = columns;
    g.values.assign(std::size_t(rows), std::vector<std::int16_t>(std::size_t(columns)));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            g.values[std::size_t(i)][std::size_t(j)] = std::int16_t(f(i, j));
    return g;
}

// A DEM-style grid over a box of width x height arc seconds whose south-west
// corner lies at scene position (originX, originY).
inline STerrainGrid boxGrid(int rows, int columns, double originX, double originY, double width, double height,
                            const std::function<int(int, int)> &f)
{
    STerrainGrid g = grid(rows, columns, f);
    g.westLongitude = -width / 2;
    g.eastLongitude = width / 2;
    g.southLatitude = 10000.0;
    g.northLatitude = 10000.0 + height;
    g.originX = originX;
    g.originY = originY;
    return g;
}

// Rolling hills between about -100 m and 1200 m.
inline int hills(int i, int j, int n)
{
    const double u = double(i) / n;
    const double v = double(j) / n;
    return int(550 + 400 * std::sin(7 * u) * std::cos(5 * v) + 250 * std::sin(17 * (u + v)));
}

} // namespace TerrainGrids
