#include "Visualizer/Terrain/STerrainTextureGenerator.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Terrain/STerrainResource.h"


#include <algorithm>

namespace {
// Tiles are drawn a little dark so that their blend, brightened, keeps detail.
constexpr double kTerrainTextureBrightening = 1.4;

int terrainTextureChannel(double value)
{
    // Truncated toward zero, as the colour sums are, then clamped.
    return std::clamp(int(value), 0, 255);
}
} // namespace

STerrainTextureGenerator::STerrainTextureGenerator()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        loadTile(slot, SVisualizerApp::locateResourceFile(tileName(slot)));
}

STerrainTextureGenerator::STerrainTextureGenerator(NoTiles)
{
}

QString STerrainTextureGenerator::tileName(int slot)
{
    static const std::array<const char *, kSlotCount> names = {
        "water1.bmp", "grass2.bmp", "lowestTile.bmp", "highTile.bmp", "highestTile.bmp",
    };
    if (slot < 0 || slot >= kSlotCount)
        return {};
    return QString::fromLatin1(names[std::size_t(slot)]);
}

bool STerrainTextureGenerator::loadTile(int slot, const QString &path)
{
    QImage image;
    if (!path.isEmpty())
        image.load(path, "BMP");
    setTile(slot, image);
    return !image.isNull();
}

void STerrainTextureGenerator::setTile(int slot, const QImage &image)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    // One pixel layout for every tile, so painting reads words directly.
    m_tiles[std::size_t(slot)] = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
}

int STerrainTextureGenerator::tileCount() const
{
    return int(std::count_if(m_tiles.begin(), m_tiles.end(), [](const QImage &t) { return !t.isNull(); }));
}

bool STerrainTextureGenerator::generateFromGrid(const STerrainGrid &grid, bool dted, const QString &path)
{
    Elevations elevations;
    elevations.values = grid.values;
    elevations.rows = grid.rows;
    elevations.columns = grid.columns;
    elevations.minElevation = grid.minElevation;
    elevations.maxElevation = grid.maxElevation;
    if (dted)
        elevations.voidMark = int(grid.minElevation) - 10;
    setElevations(elevations);
    return generate(kTextureSize, path);
}

void STerrainTextureGenerator::setElevations(const Elevations &elevations)
{
    m_elevations = elevations;
}

void STerrainTextureGenerator::layOutBands()
{
    m_bands = {};
    m_groundTiles.clear();
    for (int slot = 1; slot < kSlotCount; ++slot) {
        if (!m_tiles[std::size_t(slot)].isNull())
            m_groundTiles.push_back(slot);
    }
    m_singleGroundTile = m_groundTiles.size() == 1;
    const int maxElevation = m_elevations.maxElevation;
    if (m_groundTiles.empty())
        return;
    if (m_singleGroundTile) {
        // The blend would divide by the count of the other tiles; one tile
        // simply covers all land.
        m_bands[std::size_t(m_groundTiles.front())] = {1, 1, std::max(maxElevation, 1)};
        return;
    }
    // The water tile counts in n, so the ground bands end short of the
    // maximum and neighbours overlap by half a band.
    const int n = tileCount();
    const int step = (n - 1) * (maxElevation + 1) / n;
    const int d = (step + 5) / (n - 1);
    int s = 0;
    for (int slot : m_groundTiles) {
        m_bands[std::size_t(slot)] = {s + 1, s + d, 2 * (s + d) - (s + 1)};
        s += d;
    }
}

double STerrainTextureGenerator::bandWeight(int tile, int elevation) const
{
    if (tile < 1 || tile >= kSlotCount || m_tiles[std::size_t(tile)].isNull())
        return 0.0;
    const Band &b = m_bands[std::size_t(tile)];
    // The lowest land and the highest tops have no neighbour to blend
    // with: fading there would paint coasts and hilltops black, which
    // reads as a hole in the ground.
    if (!m_groundTiles.empty() && tile == m_groundTiles.back() && elevation >= b.peak)
        return 1.0;
    if (elevation < b.low || elevation > b.high)
        return 0.0;
    if (m_singleGroundTile || elevation == b.peak
        || (!m_groundTiles.empty() && tile == m_groundTiles.front() && elevation < b.peak))
        return 1.0;
    if (elevation < b.peak)
        return double(elevation - b.low) / double(b.peak - b.low);
    return double(b.high - elevation) / double(b.high - b.peak);
}

QRgb STerrainTextureGenerator::wrap(const QImage &image, int x, int y)
{
    const int w = image.width();
    const int h = image.height();
    const int tx = ((x % w) + w) % w;
    const int ty = ((y % h) + h) % h;
    return reinterpret_cast<const QRgb *>(image.constScanLine(ty))[tx];
}

bool STerrainTextureGenerator::isVoid(int elevation) const
{
    return m_elevations.voidMark && elevation == *m_elevations.voidMark;
}

QRgb STerrainTextureGenerator::paint(int x, int y, int elevation) const
{
    if (isVoid(elevation))
        return qRgb(255, 255, 255);
    if (elevation <= 0) {
        const QImage &water = m_tiles[kWaterSlot];
        // A water tile smaller than the picture repeats, like the ground.
        return water.isNull() ? qRgb(0, 0, 0) : (wrap(water, x, y) | 0xff000000u);
    }
    if (m_groundTiles.empty()) {
        // No ground tile: a grey ramp from black just above sea level to
        // white at the highest sample still shows the relief.
        const int maxElevation = std::max<int>(m_elevations.maxElevation, elevation);
        const int v = terrainTextureChannel(255.0 * elevation / maxElevation);
        return qRgb(v, v, v);
    }
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    for (int slot : m_groundTiles) {
        const double w = bandWeight(slot, elevation);
        if (w <= 0.0)
            continue;
        const QRgb p = wrap(m_tiles[std::size_t(slot)], x, y);
        r += w * qRed(p);
        g += w * qGreen(p);
        b += w * qBlue(p);
    }
    return qRgb(terrainTextureChannel(r * kTerrainTextureBrightening),
                terrainTextureChannel(g * kTerrainTextureBrightening),
                terrainTextureChannel(b * kTerrainTextureBrightening));
}

bool STerrainTextureGenerator::generate(int size, const QString &path)
{
    m_image = QImage();
    layOutBands();
    const Elevations &el = m_elevations;
    // A grid whose counts its rows do not hold would be read past its end.
    bool usable = size > 0 && el.rows > 0 && el.columns > 0 && el.values.size() >= std::size_t(el.rows);
    for (int i = 0; usable && i < el.rows; ++i)
        usable = el.values[std::size_t(i)].size() >= std::size_t(el.columns);
    if (!usable)
        return false;

    m_image = QImage(size, size, QImage::Format_RGB32);
    const double sx = double(el.rows) / size;
    const double sy = double(el.columns) / size;
    // Sample indices per pixel column and row, kept inside the grid even
    // where the products round up to the count.
    std::vector<int> rowOf(static_cast<std::size_t>(size));
    std::vector<int> columnOf(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) {
        rowOf[std::size_t(k)] = std::min(int(k * sx), el.rows - 1);
        columnOf[std::size_t(k)] = std::min(int(k * sy), el.columns - 1);
    }
    for (int y = 0; y < size; ++y) {
        // North (growing column index) at the top of the picture.
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(size - 1 - y));
        const int column = columnOf[std::size_t(y)];
        for (int x = 0; x < size; ++x) {
            const int e = el.values[std::size_t(rowOf[std::size_t(x)])][std::size_t(column)];
            line[x] = paint(x, y, e);
        }
    }
    if (path.isEmpty())
        return true;
    BUFSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && m_image.save(&file, "BMP") && file.commit();
}

QString STerrainTextureGenerator::generatedTextureFile(int terrainIndex)
{
    const int index = std::max(terrainIndex, 0);
    return BorvaleManagerApp::userFilePath(QLatin1String("genTexture") + QString::number(index) +
                                           QLatin1String(".bmp"));
}

QString STerrainTextureGenerator::savePath(int terrainIndex, bool settingsNameTexture)
{
    return settingsNameTexture ? QString() : generatedTextureFile(terrainIndex);
}
