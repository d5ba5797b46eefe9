#pragma once

#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Terrain/SUrbanCommon.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct Coordinates;
struct TerrainFeatureSet;
struct TerrainStreetSegment;
class SHierarchy;

// The urban terrain of a scenario (resource kind 16): buildings, streets,
// parks, stations and trees read from one terrain feature file, from one
// shapefile converted first, or from the scenario configuration, set onto
// the scenario's ground and drawn in every view. The key text holds the
// path, the source (0 feature file, 1 shapefile, none: the configuration)
// and, for a shapefile, the converter's options.
//
// Everything is read, placed and chosen once at construction; the geometry
// is compiled into nine display lists at the first draw (which draws only
// the trees) and called from then on.
class SUrbanTerrainResource : public S3DResource, public SUrbanCommon
{
    Q_OBJECT
public:
    SUrbanTerrainResource(int userScene, int userIndex, const QString &text);
    ~SUrbanTerrainResource() override;

    bool load() override;
    void draw(int mode, double value) override;
    // The features stay as loaded whatever the cache re-keys.
    void setAttribute(const QString &text) override;

    STexture buildingTextures[5];
    STexture detailTexture;
    STexture grassTexture;
    int treeModelId = 0;
    std::vector<SVector3> treePositions;
    unsigned int displayListBase = 0;
    bool groundAlignment = true;

    // How scenario points become scene points on the ground: fixed for one
    // alignment pass.
    struct GroundFrame
    {
        // The root hierarchy of the scenario; null leaves x and y as given.
        const SHierarchy *root = nullptr;
        bool geographic = false;
        // Geographic heights: scene z = multiplier * altitude / 10.
        double multiplier = 1.0;
        // Whether the ground under a point is asked for at all.
        bool toGround = true;
        // The terrains of the cache's ground query, taken once for the
        // pass (nothing joins or leaves the cache while it runs).
        QList<S3DResource *> terrains;
    };
    // The frame of the current scenario, TERRAIN-FEATURES-SET-FEATURES-TO-
    // GROUND and VRK_ALTITUDE_MULTIPLIER read now.
    static GroundFrame currentGroundFrame();
    // VRK_ALTITUDE_MULTIPLIER as a number: 1 when unset or no number, 0.1
    // at or below 0.00001, at most 1000.
    static double altitudeMultiplier();
    // One point to its scene position on the ground of the cache's terrain.
    static void alignToGround(Coordinates &point, const GroundFrame &frame);
    // Every feature vertex and street point, then (geographic) the street
    // widths from metres to arc seconds.
    static void alignFeatures(TerrainFeatureSet &set, const GroundFrame &frame);
    // Where the foliage's trees stand, drawn from the shared generator.
    static std::vector<SVector3> treePlaces(const TerrainFeatureSet &set);
    // The strip of a street piece: its left run, then its right run back,
    // lifted; with the texture corner (0 to 3) of each vertex or -1.
    struct StreetVertex
    {
        SVector3 point;
        int textureCorner = -1;
    };
    static std::vector<StreetVertex> streetOutline(const TerrainStreetSegment &piece, double lift);

    // The one generator of the trees and the building texture choice:
    // 0 to 32767 on every platform.
    static int random();
    static void seedRandom(unsigned int seed);

    // The program-wide flag of the ground boundary warning, cleared by the
    // draw of any urban terrain.
    static bool boundaryWarned();

    // The tree model's scale in a view of this mode.
    double treeScale(int mode) const;
    // How often the display lists have been generated (once in a life).
    int listBuilds() const { return m_listBuilds; }
    // The textures as located, loaded at the first draw with a context.
    QStringList texturePaths() const { return m_texturePaths; }

private:
    bool readFeatureFile(const QString &path);
    bool convertShapefile(const QStringList &fields);
    void checkBoundary();
    void applyGroundAlignment();
    void placeTrees();
    void loadTextures();
    void compileLists(int mode);
    void drawBuildings(int mode, bool solid, bool textured);
    void drawStreets();
    void drawParks();
    void drawStations();
    void drawTrees(int mode);
    bool geographic() const;

    int m_userScene = 0;
    int m_userIndex = 0;
    int m_listBuilds = 0;
    bool m_texturesLoaded = false;
    QStringList m_texturePaths;
};
