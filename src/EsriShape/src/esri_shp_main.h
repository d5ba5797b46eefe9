#pragma once

#include <QString>

struct NodeInput;
struct ShptoxmlData;
struct TerrainData;

// Converts every SHAPEFILE-PATH instance of the configuration (0, 1, ...
// up to the first missing one) into a terrain feature XML file, the terrain
// rectangle of terrainData bounding the polygons taken. xmlFileNames
// receives xmlFileCount malloc'ed paths of the files written, in a malloc'ed
// array; the caller frees both. Parameter and conversion errors throw
// SFileIOException (code 0); files converted before the error stay whole.
void EsriShpInitBody(const TerrainData *terrainData, const NodeInput *nodeInput, int *xmlFileCount,
                     char ***xmlFileNames);
// Reads the SHAPEFILE-* parameters of instance N into sxData, each falling
// back to instance 0 except the path. False when SHAPEFILE-PATH[N] is
// absent.
bool EsriShpReadParameters(const NodeInput *nodeInput, ShptoxmlData &sxData, int instance);

// "esri_shp error: <message>" on standard error and as the message of an
// SFileIOException (code 0): a bad parameter fails the load, not the program.
[[noreturn]] void EsriShpError(const QString &message);
void EsriShpCheck(bool condition, const QString &message);
