#pragma once

#include <QStringList>

struct NodeInput;
struct TerrainData;

// The scenario's terrain frame from its global terrain keywords: the
// coordinate system, the elevation source (whose DEM or DTED files are read
// here), the south-west corner and the extent. Configuration problems are
// logged as warnings and reading goes on with the defaults; a DEM or DTED
// refusal leaves as the readers' SFileIOException. The feature set and the
// elevation data already in the record are not touched but by the readers.
void TERRAIN_Initialize(TerrainData *terrain, const NodeInput *store);

// Where a scenario's terrain features come from, chosen by
// TERRAIN-FEATURES-SOURCE.
struct TerrainFeatureFiles
{
    enum Outcome {
        // None configured, or a list or file name set without entries: the
        // record holds no features.
        NoFeatures,
        // A configuration error, already logged: no features are read and
        // the record keeps the features it has.
        Refused,
        // Read the feature files in `files`, in order.
        FeatureFiles,
        // The shapefile converter makes the feature files from the
        // configuration's SHAPEFILE-PATH entries.
        Shapefiles
    };
    Outcome outcome = NoFeatures;
    QStringList files;
};

// The first step of reading a scenario's features: which files to read.
// A file list (TERRAIN-FEATURES-FILELIST) names one feature file a line,
// with "\" read as "/" and a line end of CR LF as LF; otherwise
// TERRAIN-FEATURES-FILENAME[0], [1], ... up to the first missing index (an
// unindexed name stands for [0]).
TerrainFeatureFiles TERRAIN_FeatureFiles(const NodeInput *store);
