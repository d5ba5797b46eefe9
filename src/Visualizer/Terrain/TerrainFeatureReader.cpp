#include "Visualizer/Terrain/TerrainFeatureReader.h"

// Interim: the reader lands in the next change; until then no features are
// read.

void TERRAIN_FreeFeatures(TerrainData &terrain)
{
    delete terrain.featureSet;
    terrain.featureSet = nullptr;
}

TerrainFeatureReader &TerrainFeatureReader::instance()
{
    static TerrainFeatureReader reader;
    return reader;
}

void TerrainFeatureReader::readFeatures(TerrainData *, const NodeInput *) {}

bool TerrainFeatureReader::readFiles(TerrainData &terrain, const QStringList &, const Options &)
{
    TERRAIN_FreeFeatures(terrain);
    terrain.featureSet = new TerrainFeatureSet;
    return true;
}

double TerrainFeatureReader::featureHeight(const TerrainFeatureObject &) { return 0.0; }
void TerrainFeatureReader::updateHeightStatistics(TerrainFeatureObject &, TerrainFeatureSet &) {}
void TerrainFeatureReader::computeFacePlanes(TerrainFeatureObject &) {}
void TerrainFeatureReader::computeBoundingBoxes(TerrainFeatureObject &) {}

void TERRAIN_ReadFeatures(TerrainData *terrain, const NodeInput *store)
{
    TerrainFeatureReader::instance().readFeatures(terrain, store);
}
