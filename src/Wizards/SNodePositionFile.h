#pragma once

#include "ConfigFileParser/PlacementRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class S3DVisualizerScenario;

// The two passes over a ".nodes" file: the import pass decides which ids
// the placement wizard places, and after they exist the details pass gives
// them their waypoints and orientations. The wizard owns the dialog side.
class SNodePositionFile
{
public:
    struct ImportResult
    {
        bool ok = false;
        // Ascending; the wizard places this many devices.
        QList<int> toPlace;
        // The ids the engine must leave out when it reads the file again:
        // those outside the placement area, then those outside the terrain,
        // each in file order. The wizard appends them to excludedNodeIds.
        QList<int> excluded;
        // The file could not be opened: the wizard disables Apply and
        // clears and focuses the file-name field.
        bool fileMissing = false;
        bool clearFileName = false;
    };
    // Shows text as a warning (question false; the answer is ignored) or
    // asks it as a Yes/No question (true on Yes).
    using Ask = std::function<bool(const QString &text, bool question)>;

    // area is the user's placement area as the wizard computes it (origin
    // in metres or degrees, extents in metres); the terrain comes from the
    // scenario.
    static ImportResult importPass(const QString &fileName, S3DVisualizerScenario *scenario, const TerrainData &area,
                                   const Ask &ask);
    static void applyDetails(const QString &fileName, const QList<int> &placedIds, S3DVisualizerScenario *scenario);
};

// The placement strategies the catalogue's "mobility.prt" offers for
// NODE-PLACEMENT, in its order, without the position-group ones (the node
// group manager's business). A file that cannot be read gives none and is
// named in the error log.
QStringList nodePlacementModels();
