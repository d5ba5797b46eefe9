#include "Visualizer/Terrain/STerrainFeatures.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

// A value is copied only when it fits its buffer (a longer one is refused
// as a corrupt file), so the buffer takes the longest line of either store:
// no path or list name is ever cut or refused for its length.
std::vector<char> terrainFeaturesBuffer(const NodeInput *store)
{
    int size = 10000;
    if (store) {
        size = std::max(size, IO_GetMaxLineLength(store) + 1);
        if (store->routerModelStore)
            size = std::max(size, IO_GetMaxLineLength(store->routerModelStore) + 1);
    }
    return std::vector<char>(size_t(size), '\0');
}

bool terrainFeaturesRead(const NodeInput *store, const char *key, std::vector<char> &buffer)
{
    bool found = false;
    IO_ReadString(IO_AnyNode, IO_AnyAddress, store, key, &found, buffer.data(), int(buffer.size()));
    return found;
}

// The messages belong in the error log pane as warnings; reading goes on.
void terrainFeaturesWarn(const QString &text)
{
    ConfigLog::warning(text);
}

// "%lf" without the locale's say in the decimal point.
QString terrainFeaturesNumber(double value)
{
    return QString::number(value, 'f', 6);
}

// One feature file name a line. A list written on Windows keeps working:
// backslashes are separators and a CR before the line end goes. A last line
// without its line end counts; an empty line gives an empty name, which the
// reader reports as a missing file.
QStringList terrainFeaturesListLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        line.replace('\\', '/');
        lines.append(QFile::decodeName(line));
        start = next;
    }
    return lines;
}

} // namespace

void TERRAIN_Initialize(TerrainData *terrain, const NodeInput *store)
{
    if (!terrain)
        return;
    terrain->coordinateSystem = 0;
    terrain->terrainDataType = ELEVATION_NONE;
    terrain->origin = Coordinates();
    terrain->dimensions = Coordinates();
    terrain->boundaryCheck = true;
    if (!store)
        return;

    std::vector<char> buffer = terrainFeaturesBuffer(store);
    if (terrainFeaturesRead(store, "TERRAIN-DATA-TYPE", buffer)) {
        const QByteArray type(buffer.data());
        if (type == "DEM") {
            terrain->coordinateSystem = 1;
            terrain->terrainDataType = ELEVATION_DEM;
            DEM_Initialize(terrain, store);
        } else if (type == "DTED") {
            terrain->coordinateSystem = 1;
            terrain->terrainDataType = ELEVATION_DTED;
            SDtedTerrain::instance()->initialize(terrain, store);
        } else if (type == "CTDB" || type == "CARTESIAN" || type == "NONE") {
            terrain->terrainDataType = ELEVATION_NONE;
        } else {
            terrainFeaturesWarn(QStringLiteral("Unknown TERRAIN-DATA-TYPE\n"));
        }
        // Any value but "NO" keeps the check.
        bool found = false;
        IO_ReadBool(IO_AnyNode, IO_AnyAddress, store, "TERRAIN-DATA-BOUNDARY-CHECK", &found,
                    &terrain->boundaryCheck);
    }

    if (terrainFeaturesRead(store, "COORDINATE-SYSTEM", buffer)) {
        const QByteArray system(buffer.data());
        if (system == "CARTESIAN") {
            if (terrain->coordinateSystem == 1)
                terrainFeaturesWarn(
                    QStringLiteral("COORDINATE-SYSTEM must be LATLONALT for the specified TERRAIN-DATA-TYPE\n"));
        } else if (system == "LATLONALT") {
            terrain->coordinateSystem = 1;
        } else {
            terrainFeaturesWarn(QStringLiteral("\"COORDINATE-SYSTEM %1\" in the configuration file is invalid.\n"
                                               "COORDINATE-SYSTEM should be either \"CARTESIAN\" or \"LATLONALT\"")
                                    .arg(QString::fromLatin1(system)));
        }
    }

    if (terrain->coordinateSystem == 0) {
        if (terrainFeaturesRead(store, "TERRAIN-DIMENSIONS", buffer))
            ParseCoordinateTriple(buffer.data(), terrain->dimensions);
        return;
    }

    // A grid gives the corners itself; without one they must be configured.
    const bool needsCorners = terrain->terrainDataType == ELEVATION_NONE;
    Coordinates southWest;
    if (terrainFeaturesRead(store, "TERRAIN-SOUTH-WEST-CORNER", buffer)) {
        ParseCoordinateTriple(buffer.data(), southWest);
        terrain->origin.common.c1 = southWest.common.c1;
        terrain->origin.common.c2 = southWest.common.c2;
    } else if (needsCorners) {
        terrainFeaturesWarn(QStringLiteral("\"TERRAIN-SOUTH-WEST-CORNER\" needs to be specified in the "
                                           "configuration file\nwith a value in (lat, lon) or (lat, lon, alt) "
                                           "format."));
    }
    if (!terrainFeaturesRead(store, "TERRAIN-NORTH-EAST-CORNER", buffer)) {
        if (needsCorners)
            terrainFeaturesWarn(QStringLiteral("\"TERRAIN-NORTH-EAST-CORNER\" needs to be specified in the "
                                               "configuration file\nwith a value in (lat, lon) or (lat, lon, alt) "
                                               "format."));
        return;
    }
    Coordinates northEast;
    ParseCoordinateTriple(buffer.data(), northEast);
    const double southLatitude = southWest.common.c1, westLongitude = southWest.common.c2;
    const double northLatitude = northEast.common.c1, eastLongitude = northEast.common.c2;
    if (northLatitude < southLatitude)
        terrainFeaturesWarn(QStringLiteral("TERRAIN-NORTH-EAST-CORNER (%1, %2) is located south of\n"
                                           "TERRAIN-SOUTH-WEST-CORNER (%3, %4).\nSo %5 should have been greater "
                                           "than %6")
                                .arg(terrainFeaturesNumber(northLatitude), terrainFeaturesNumber(eastLongitude),
                                     terrainFeaturesNumber(southLatitude), terrainFeaturesNumber(westLongitude),
                                     terrainFeaturesNumber(northLatitude), terrainFeaturesNumber(southLatitude)));
    terrain->dimensions.common.c1 = northLatitude - southLatitude;
    double longitudeSpan = eastLongitude - westLongitude;
    // A terrain across the 180th meridian.
    if (longitudeSpan < 0.0)
        longitudeSpan += 360.0;
    terrain->dimensions.common.c2 = longitudeSpan;
}

TerrainFeatureFiles TERRAIN_FeatureFiles(const NodeInput *store)
{
    TerrainFeatureFiles result;
    if (!store)
        return result;
    std::vector<char> buffer = terrainFeaturesBuffer(store);
    if (!terrainFeaturesRead(store, "TERRAIN-FEATURES-SOURCE", buffer))
        return result;
    const QByteArray source(buffer.data());
    if (source == "SHAPEFILE") {
        result.outcome = TerrainFeatureFiles::Shapefiles;
        return result;
    }
    // NONE is the catalogue's default: a scenario that saved it asked for
    // no features, which is no mistake to warn about.
    if (source == "NONE")
        return result;
    if (source != "FILE") {
        terrainFeaturesWarn(QStringLiteral("Unknown TERRAIN-FEATURES-SOURCE\n"));
        result.outcome = TerrainFeatureFiles::Refused;
        return result;
    }

    if (terrainFeaturesRead(store, "TERRAIN-FEATURES-FILELIST", buffer)) {
        const QByteArray listName(buffer.data());
        if (terrainFeaturesRead(store, "TERRAIN-FEATURES-FILENAME", buffer)) {
            terrainFeaturesWarn(QStringLiteral(
                "TERRAIN-FEATURES-FILELIST and TERRAIN-FEATURES-FILENAME should not both be specified.\n"));
            result.outcome = TerrainFeatureFiles::Refused;
            return result;
        }
        // Read whole at once: one open cannot see the list change between
        // counting its lines and reading them.
        QFile list(QFile::decodeName(listName));
        if (!list.open(QIODevice::ReadOnly)) {
            terrainFeaturesWarn(QStringLiteral("Could not open TERRAIN-FEATURES-FILELIST: %1\n")
                                    .arg(QFile::decodeName(listName)));
            result.outcome = TerrainFeatureFiles::Refused;
            return result;
        }
        result.files = terrainFeaturesListLines(list.readAll());
    } else {
        result.files = terrainIndexedNames(store, "TERRAIN-FEATURES-FILENAME", buffer);
    }
    result.outcome = result.files.isEmpty() ? TerrainFeatureFiles::NoFeatures : TerrainFeatureFiles::FeatureFiles;
    return result;
}
