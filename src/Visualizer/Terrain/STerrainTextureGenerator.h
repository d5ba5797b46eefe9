#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct STerrainGrid;

// Paints the terrain's colour picture from its elevations: four ground
// tiles blended by elevation band, water at or below sea level, white where
// a DTED file has no data, north at the top. The terrain resource makes one
// per load and hands the picture file to the views.
class STerrainTextureGenerator
{
public:
    static constexpr int kSlotCount = 5;
    static constexpr int kWaterSlot = 0;
    static constexpr int kTextureSize = 256;

    // The elevation band of one ground tile; a tile weighs 1 at its peak
    // and fades to 0 at low and high.
    struct Band
    {
        int low = 0;
        int peak = 0;
        int high = 0;
    };

    // What the painting reads. The rows are borrowed, not copied: rows
    // lines (west to east) of columns samples (south to north).
    struct Elevations
    {
        std::span<const std::vector<std::int16_t>> values;
        int rows = 0;
        int columns = 0;
        std::int16_t minElevation = 0;
        std::int16_t maxElevation = 0;
        // The value a DTED grid stores where its file has no data; unset
        // for DEM and Cartesian grids.
        std::optional<int> voidMark;
    };

    // Loads the installed tiles, found with SVisualizerApp::locateResourceFile.
    STerrainTextureGenerator();
    // Starts with every slot empty; the tiles come through loadTile or setTile.
    struct NoTiles
    {
    };
    explicit STerrainTextureGenerator(NoTiles);

    // The file name of each slot's tile: water, then low to high ground.
    static QString tileName(int slot);

    // Reads a BMP picture into a slot; an unreadable file leaves it empty.
    bool loadTile(int slot, const QString &path);
    void setTile(int slot, const QImage &image);
    const QImage &tile(int slot) const { return m_tiles[std::size_t(slot)]; }
    int tileCount() const;

    // The grid's samples at the reader's layout; a DTED grid marks its voids
    // with minElevation - 10.
    bool generateFromGrid(const STerrainGrid &grid, bool dted, const QString &path);
    void setElevations(const Elevations &elevations);
    // Paints a size x size picture and writes it to path as BMP unless the
    // path is empty. False when there is nothing to paint or the write failed.
    bool generate(int size, const QString &path);

    const QImage &image() const { return m_image; }
    const Band &band(int slot) const { return m_bands[std::size_t(slot)]; }
    double bandWeight(int tile, int elevation) const;
    // The tile's pixel at (x, y), repeating the tile in both directions.
    static QRgb wrap(const QImage &image, int x, int y);

    // The per-user picture of terrain index N ("genTexture<N>.bmp"); a
    // negative index shares the picture of index 0.
    static QString generatedTextureFile(int terrainIndex);
    // Where a load writes its picture: nowhere when the display settings
    // name the texture themselves, else the per-user picture.
    static QString savePath(int terrainIndex, bool settingsNameTexture);

private:
    void layOutBands();
    bool isVoid(int elevation) const;
    QRgb paint(int x, int y, int elevation) const;

    Elevations m_elevations;
    std::array<Band, kSlotCount> m_bands{};
    std::array<QImage, kSlotCount> m_tiles;
    // Ground tiles that loaded, low to high.
    std::vector<int> m_groundTiles;
    // A single ground tile paints all land at full weight.
    bool m_singleGroundTile = false;
    QImage m_image;
};
