#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct NodeInput;
struct SVector3;
struct TerrainData;

// One DTED file as read: the header fields and the elevation lines.
struct DtedFile
{
    // Corners in arc seconds, north and east positive (DSI).
    double southLatitude = 0.0;
    double westLongitude = 0.0;
    double northLatitude = 0.0;
    double eastLongitude = 0.0;
    // Arc seconds between longitude lines and between latitude points (UHL).
    double longitudeInterval = 0.0;
    double latitudeInterval = 0.0;
    int lineCount = 0;
    int pointCount = 0;
    std::int16_t minElevation = 0;
    std::int16_t maxElevation = 0;
    // lineCount lines of pointCount metres; line 0 is the westernmost,
    // point 0 of a line the southernmost.
    std::vector<std::vector<std::int16_t>> lines;

    // No lines, counts and range 0.
    void clear();
    // Frees the lines.
    void release();
};

// The DTED files of a terrain record's elevation data, in DTED-FILENAME
// order; only the first `count` answer look-ups.
struct DtedFileTable
{
    static constexpr int MaxFiles = 100;
    int count = 0;
    DtedFile *files[MaxFiles] = {};
};

// The DEM files named by DEM-FILENAME (instance 0 with fallback, then 1, 2,
// ... until one is missing) for a terrain record whose elevation source is
// DEM, read into a DemFileTable that becomes the record's elevation data.
// Refusals (wrong source, more than 100 names, a file that cannot be
// opened or read) throw SFileIOException with code 3; a file that cannot
// be opened leaves the elevation data null, any other refusal a table
// whose count is 0, so no file answers a look-up.
void DEM_Initialize(TerrainData *terrain, const NodeInput *store);

// Frees the DEM or DTED file table of a terrain record and nulls its
// elevation data.
void TERRAIN_ReleaseElevationData(TerrainData *terrain);

// The DTED elevation reader: a singleton without data of its own.
class SDtedTerrain
{
public:
    static SDtedTerrain *instance();

    // The DTED files named by DTED-FILENAME for a terrain record whose
    // elevation source is DTED, into a DtedFileTable that becomes the
    // record's elevation data; refusals throw SFileIOException (code 3) and
    // leave the table's count 0, so no file answers a look-up.
    void initialize(TerrainData *terrain, const NodeInput *store);
    // Frees the files of a DTED file table (null: nothing); the table
    // itself stays the caller's.
    void clear(void *table);
    // The ground elevation at position (x the latitude, y the longitude, in
    // degrees) into position->z; the finest file holding the point answers
    // (ties keep the earlier one) and its index goes to *fileIndex; 0
    // outside every file. Refusals throw SFileIOException (code 3).
    void getElevation(const TerrainData *terrain, SVector3 *position, int *fileIndex);

    // The record readers, called in this order on one open file, each going
    // on where the previous one stopped. Refusals throw SFileIOException
    // (code 3).
    // False when the first 80 bytes are no "UHL1" label.
    bool readUserHeader(std::FILE *file, DtedFile *dted);
    void readDataSetIdentification(std::FILE *file, DtedFile *dted);
    void readAccuracyDescription(std::FILE *file);
    // The data records into lines; voids become 10 below the lowest sample
    // (or -10), and the terrain correction runs when the preferences ask.
    void readElevations(std::FILE *file, DtedFile *dted);
    // The lowest and highest sample (0 included) of every data record.
    void scanElevationRange(std::FILE *file, DtedFile *dted);

    // A 16-bit sign-magnitude sample; DtedVoid for 0xFFFF.
    static int decodeElevation(unsigned char high, unsigned char low);
    static constexpr int DtedVoid = 0x10000;

    static constexpr int MaxFiles = 100;

private:
    SDtedTerrain() = default;
};
