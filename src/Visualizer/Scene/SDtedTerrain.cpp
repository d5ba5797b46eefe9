/*
 * Checks the elevation files that a terrain record names, for the DEM and the DTED source, without
 * reading any elevation from them. Both initializers run the same steps: refuse a record of the
 * wrong source, collect the file names by instance, open each file once to prove it readable, then
 * null the record's elevation data. A refusal leaves as an SFileIOException before that last step,
 * so a refused record keeps the elevation data it had.
 */
#include "Visualizer/Scene/SDtedTerrain.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <vector>

namespace {

// The names of a "-FILENAME" key by instance, up to the first missing one.
QStringList terrainReaderFileNames(const NodeInput *store, const char *key, int limit, const QString &tooMany)
{
    QStringList names;
    if (!store)
        return names;
    std::vector<char> buffer(10000);
    for (int i = 0;; ++i) {
        bool found = false;
        // Only instance 0 is asked for with the fallback flag set; later instances must be found
        // under their own index.
        IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, store, key, i, i == 0, &found, buffer.data(),
                              int(buffer.size()));
        if (!found && i == 0 && store->parameterNames) {
            // An unindexed line stands in for the first file, also while
            // such lines still carry no index (before the component pass).
            for (int line = 0; line < store->lineCount && !found; ++line) {
                const char *name = store->parameterNames[line];
                const char *qualifier = store->qualifierTexts ? store->qualifierTexts[line] : nullptr;
                if (name && std::strcmp(name, key) == 0 && !(qualifier && *qualifier)
                    && store->instanceIndexes[line] == -1) {
                    IO_SafeStringCopy(buffer.data(), int(buffer.size()) - 1,
                                      store->valueTexts[line] ? store->valueTexts[line] : "");
                    found = true;
                }
            }
        }
        // A gap ends the list: with instances 0, 1 and 3 present, 3 is not looked at.
        if (!found)
            break;
        // Checked only once a name is found, so with a limit of 100 the instances 0 to 99 pass and
        // a found instance 100 throws.
        if (i >= limit)
            throw SFileIOException(tooMany, SFileIOException::OutputWindow);
        names.append(QString::fromLocal8Bit(buffer.data()));
    }
    return names;
}

void terrainReaderCheckReadable(const QStringList &names, const char *key, QIODevice::OpenMode mode)
{
    for (const QString &name : names) {
        // The file closes again at the end of each pass, so a long list holds one open at a time.
        QFile file(name);
        if (!file.open(mode))
            throw SFileIOException(QString::asprintf("Cannot open %s: %s", key, name.toLocal8Bit().constData()),
                                   SFileIOException::OutputWindow);
    }
}

} // namespace

void DEM_Initialize(TerrainData *terrain, const NodeInput *store)
{
    if (!terrain || terrain->elevationSource != ELEVATION_DEM)
        throw SFileIOException(QStringLiteral("Unknown file type found, DEM file type expected."),
                               SFileIOException::OutputWindow);
    const QStringList names = terrainReaderFileNames(
        store, "DEM-FILENAME", SDtedTerrain::MaxFiles,
        QStringLiteral("Number of files mentioned should be less than %1").arg(SDtedTerrain::MaxFiles));
    terrainReaderCheckReadable(names, "DEM-FILENAME", QIODevice::ReadOnly | QIODevice::Text);
    terrain->elevationData = nullptr;
}

SDtedTerrain *SDtedTerrain::instance()
{
    static SDtedTerrain terrain;
    return &terrain;
}

void SDtedTerrain::initialize(TerrainData *terrain, const NodeInput *store)
{
    // The null test comes first because the source is read through the pointer.
    if (!terrain || terrain->elevationSource != ELEVATION_DTED)
        throw SFileIOException(QStringLiteral("No DTED terrain data found."), SFileIOException::OutputWindow);
    const QStringList names = terrainReaderFileNames(
        store, "DTED-FILENAME", MaxFiles, QStringLiteral("Number of DTED Files should be less than %1").arg(MaxFiles));
    terrainReaderCheckReadable(names, "DTED-FILENAME", QIODevice::ReadOnly);
    terrain->elevationData = nullptr;
}

void SDtedTerrain::clear(void *table)
{
    // No file table is built while the elevation data stays null.
    Q_UNUSED(table)
}
