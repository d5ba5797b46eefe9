#pragma once

struct NodeInput;
struct TerrainData;

// The DEM files named by DEM-FILENAME (instance 0 with fallback, then 1, 2,
// ... until one is missing) for a terrain record whose elevation source is
// DEM. Refusals (wrong source, more than 100 names, a file that cannot be
// opened) throw SFileIOException with code 3. The elevation data stays null.
void DEM_Initialize(TerrainData *terrain, const NodeInput *store);

// The DTED elevation reader: a singleton without data of its own.
class SDtedTerrain
{
public:
    static SDtedTerrain *instance();

    // The DTED files named by DTED-FILENAME for a terrain record whose
    // elevation source is DTED; refusals throw SFileIOException (code 3).
    // The elevation data stays null.
    void initialize(TerrainData *terrain, const NodeInput *store);
    // Frees a DTED file table (null: nothing).
    void clear(void *table);

    static constexpr int MaxFiles = 100;

private:
    SDtedTerrain() = default;
};
