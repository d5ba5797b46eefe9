#pragma once

#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/STexture.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// An elevation grid as the three terrain readers give it.
struct STerrainGrid
{
    // Corners in arc seconds, north and east positive; DEM and DTED only.
    double southLatitude = 0.0;
    double westLongitude = 0.0;
    double northLatitude = 0.0;
    double eastLongitude = 0.0;
    // Scene position of the south-west sample.
    double originX = 0.0;
    double originY = 0.0;
    // DEM: the ground unit code (3); Cartesian: the third header number.
    int unitCode = 0;
    // Sample lines along x (west to east) and samples per line along y.
    int rows = 0;
    int columns = 0;
    // rows lines of columns elevations in metres.
    std::vector<std::vector<std::int16_t>> values;
    std::int16_t minElevation = 0;
    std::int16_t maxElevation = 0;
    QString textureFile;
    QString sourceFile;
};

struct STerrainGridDeleter
{
    void operator()(STerrainGrid *grid) const;
};
// A grid freed (STerrainResource::freeGrid) and deleted on every way out.
using STerrainGridPtr = std::unique_ptr<STerrainGrid, STerrainGridDeleter>;

class S3DVisualizerScenario;
class STerrainMesh;
class STerrainOctree;

// The terrain of a scenario (resource kind 2): one elevation grid, read
// from a Cartesian text grid, a USGS DEM file or a DTED file. The key text
// holds eleven tab-separated fields (texture index, data type, terrain
// file, granularity, texture file, fog on and depth, snow on and depth,
// detail texture, texture angle). The scenario level's Apply also makes a
// throw-away one, outside the resource cache, only to test-read a file.
//
// Nothing is read at construction: the first draw or ground query loads the
// grid, paints the texture and builds the mesh. A load that fails is not
// retried until the settings or the canvas change, and boxes it raises wait
// until the paint that caused them has returned.
class STerrainResource : public S3DResource
{
    Q_OBJECT
public:
    STerrainResource(int userScene, int userIndex, const QString &text);
    ~STerrainResource() override;

    // View codes 0 to 2 draw the texture on a flat rectangle, 3 the mesh.
    void draw(int mode, double value) override;
    // Takes display settings (the key layout, fields 3 to 10) and rebuilds
    // a built terrain at once.
    void setAttribute(const QString &text) override;
    // The drawn surface under the point; builds the terrain first.
    bool groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const override;

    // The readers: a new grid, or null when the file cannot be used (the
    // reason has been reported). DEM and DTED records that are refused
    // throw SFileIOException (code 3). With headerOnly the grid holds only
    // the four corners and no canvas check is made.
    STerrainGridPtr loadCartesian(const QString &path);
    STerrainGridPtr loadDem(const QString &path, bool headerOnly);
    STerrainGridPtr loadDted(const QString &path, bool headerOnly);
    // Frees the elevation rows and the names of a grid (null: nothing).
    static void freeGrid(STerrainGrid *grid);

    // Whether the terrain box (arc seconds) meets the scenario's canvas;
    // says so in a warning box when it does not.
    bool checkCanvas(double southLatitude, double westLongitude, double northLatitude, double eastLongitude);

    enum DataType { DataDem = 0, DataDted = 1, DataCartesian = 3 };

    int terrainIndex() const { return m_terrainIndex; }
    int dataType() const { return m_dataType; }
    QString terrainFiles() const { return m_terrainFiles; }
    int granularity() const { return m_granularity; }
    QString textureFile() const { return m_textureFile; }
    bool fogEnabled() const { return m_fogEnabled; }
    int fogDepth() const { return m_fogDepth; }
    bool snowEnabled() const { return m_snowEnabled; }
    int snowDepth() const { return m_snowDepth; }
    bool detailTexture() const { return m_detailTexture; }
    double textureAngle() const { return m_textureAngle; }
    QRectF terrainRect() const { return m_terrainRect; }
    QRectF canvasSnapshot() const { return m_canvasSnapshot; }
    bool loaded() const { return m_loaded; }
    bool built() const { return m_built; }
    bool attributeSet() const { return m_attributeSet; }
    const STerrainMesh *mesh() const { return m_mesh.get(); }
    const STerrainOctree *octree() const { return m_octree.get(); }
    // Whether the display lists of the mesh are compiled (they need a GL
    // context; a build without one compiles at the next 3D draw).
    bool octreeBuilt() const { return m_octreeBuilt; }

private:
    bool load();
    void build();
    void ensureBuilt();
    // Compiles the leaves with the drawing view's context current.
    void buildOctree(bool detail);
    void loadDetailTexture();
    // Frees the tree and its display lists; the compile flags go with them.
    void releaseOctree();
    // The texture of the flat views, loaded once a GL context is current.
    void ensureFlatTexture();
    // The canvas in degrees, as the scenario gives it now.
    QRectF currentCanvas() const;
    // A warning box, or the error log in a batch run; held back while a
    // view paints.
    void showBox(const QString &text, bool canvasBox = false);
    void showHeldBoxes();
    // What a failed load is remembered under: the key and the canvas.
    QString failureKey() const;

    // Fields 3 to 10 of a key text.
    void readDisplayFields(const QStringList &fields);
    // The scene position of a south-west corner given in arc seconds.
    void sceneOrigin(STerrainGrid *grid) const;
    // The scenario of the scenes that draw this terrain; the current one
    // for a probe outside the cache. Another scenario's canvas is no test.
    S3DVisualizerScenario *scenario() const;

    int m_terrainIndex = 0;
    int m_dataType = -1;
    QString m_terrainFiles;
    int m_granularity = 0;
    QString m_textureFile;
    bool m_fogEnabled = false;
    int m_fogDepth = 0;
    bool m_snowEnabled = false;
    int m_snowDepth = 0;
    bool m_detailTexture = false;
    double m_textureAngle = 0.0;
    QRectF m_terrainRect;
    QRectF m_canvasSnapshot{0, 0, 1, 1};
    STerrainGridPtr m_grid;
    bool m_loaded = false;
    bool m_built = false;
    bool m_octreeBuilt = false;
    bool m_attributeSet = false;
    std::unique_ptr<STerrainMesh> m_mesh;
    std::unique_ptr<STerrainOctree> m_octree;
    STexture m_texture;
    bool m_flatTextureWanted = false;
    // A build made without a GL context leaves the compile to the next draw.
    bool m_compileWanted = false;
    QString m_failedFor;
    int m_drawDepth = 0;
    struct HeldBox
    {
        QString text;
        bool canvasBox = false;
    };
    QList<HeldBox> m_heldBoxes;
};
