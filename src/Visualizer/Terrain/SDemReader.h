#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// One type B record of a USGS DEM file: a south-to-north profile of
// elevations along one longitude.
struct DemProfile
{
    int rowNumber = 0;
    int columnNumber = 0;
    int elevationCount = 0; // m
    int columnCount = 0;    // n
    double firstY = 0.0;
    double firstX = 0.0;
    double localDatum = 0.0;
    double minElevation = 0.0;
    double maxElevation = 0.0;
    // m values in metres; DEM_VoidElevation marks a missing sample until
    // DEM_FillVoids replaces it.
    std::vector<std::int16_t> elevations;
};

// One DEM file as read: the type A record, its profiles and the type C
// values. Only geographic files in arc seconds with elevations in metres
// are accepted.
struct DemFile
{
    char name[145] = {};
    int levelCode = 0;
    int patternCode = 0;
    int planimetricCode = 0;
    int zoneCode = 0;
    double projection[15] = {};
    int groundUnitCode = 0;
    int elevationUnitCode = 0;
    int sides = 0;
    // Corners in arc seconds, north and east positive.
    double southLatitude = 0.0;
    double westLongitude = 0.0;
    double northLatitude = 0.0;
    double eastLongitude = 0.0;
    double minElevation = 0.0;
    double maxElevation = 0.0;
    double angle = 0.0;
    int accuracyCode = 0;
    // Arc seconds along longitude and latitude, metres per elevation unit.
    double resolution[3] = {};
    int rows = 0;
    int columns = 0;
    // rows x columns profiles, west to east.
    std::vector<DemProfile> profiles;
    int typeC[10] = {};
};

constexpr std::int16_t DEM_VoidElevation = -32767;

// Reads and checks the type A record and sizes the profile table. False
// when the quadrangle name is missing; a refused field throws
// SFileIOException (code 3).
bool DEM_ReadFile(std::FILE *file, DemFile *dem);
// Reads profile `number` (1-based) and scales its elevations by the z
// resolution; refusals throw SFileIOException (code 3).
bool DEM_ReadProfile(std::FILE *file, int number, DemProfile *profile, float zResolution);
// The ten integers of the type C record; each one missing is logged.
void DEM_ReadTypeC(std::FILE *file, int values[10]);
// Every void becomes the integer mean of its valid neighbours (the file's
// minimum elevation without any), west to east and south to north, so
// later voids see the filled values.
void DEM_FillVoids(DemFile *dem);
// The valid values among the eight neighbours of one sample.
int DEM_GetNeighbours(const DemFile *dem, int profile, int index, int values[8]);

// The longest elevation count among the profiles of the file being read.
int DEM_LongestProfile();

// Field readers. DEM_ReadReal and DEM_ReadInt read width - 1 characters,
// stopping early after a line end; DEM_ReadFixedReal reads exactly width
// bytes and takes no Fortran exponent.
double DEM_ReadReal(std::FILE *file, int width);
int DEM_ReadInt(int *value, std::FILE *file, int width);
double DEM_ReadFixedReal(int width, std::FILE *file);

struct TerrainData;
struct NodeInput;
struct SVector3;

// The DEM files of a terrain record's elevation data, in DEM-FILENAME
// order; only the first `count` answer look-ups.
struct DemFileTable
{
    static constexpr int MaxFiles = 100;
    int count = 0;
    DemFile *files[MaxFiles] = {};

    DemFileTable() = default;
    DemFileTable(const DemFileTable &) = delete;
    DemFileTable &operator=(const DemFileTable &) = delete;
    ~DemFileTable();
};

// Frees a DEM file table held as a terrain record's elevation data (null:
// nothing).
void DEM_FreeTable(const void *table);

// True when file `file` of the record's table covers position (x the
// latitude, y the longitude, in degrees), borders included.
bool DEM_ContainsPoint(const TerrainData *terrain, const SVector3 *position, int file);

// The ground elevation at position (x the latitude, y the longitude, in
// degrees) into position->z: the remembered file `*fileIndex` when it holds
// the point, else the first that does (then remembered); 0 outside every
// file. The cell is split along its north-west to south-east diagonal.
// Refusals throw SFileIOException (code 3).
void DEM_GetElevation(const TerrainData *terrain, SVector3 *position, int *fileIndex);
