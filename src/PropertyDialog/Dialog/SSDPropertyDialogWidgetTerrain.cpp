// The terrain checks of the scenario level's Apply: changed terrain files
// must load, and the canvas box must hold the terrain.

#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"

#include "ConfigFileParser/SFileIOException.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SComponentKind.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Terrain/STerrainResource.h"

#include <QRectF>

#include <algorithm>
#include <limits>

namespace {

// The three keywords below serve both as triggers in kTerrainKeys and in the look-ups further
// down, so both places share one spelling.
const char kCoordinateSystem[] = "COORDINATE-SYSTEM";
const char kSouthWestCorner[] = "TERRAIN-SOUTH-WEST-CORNER";
const char kNorthEastCorner[] = "TERRAIN-NORTH-EAST-CORNER";

// A change of any of these starts the check. The DTED count is the key the
// catalogue and the scenario files use. The Cartesian count is left out:
// a count changed alone names no new file and the Cartesian check sets no
// box, so there is nothing for it to test.
const char *const kTerrainKeys[] = {kCoordinateSystem, "TERRAIN-DATA-TYPE", "NUM-DEM-FILES", "NUM-DTED-FILES",
                                    "DTED-FILENAME", "DEM-FILENAME", kSouthWestCorner, kNorthEastCorner,
                                    "CARTESIAN-FILENAME"};

// Keywords match whatever their case, so an entry "dted-filename" counts as DTED-FILENAME. Values
// such as LATLONALT or DTED are compared case-sensitively further down.
bool sameKeyword(const QString &keyword, const char *key)
{
    return keyword.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// Gives the first match or null. The entry stays in the list, so a caller that deletes it must
// take it out first, as checkTerrainFiles does.
SModVariableEntry *pendingEntry(const QList<SModVariableEntry *> &entries, const char *keyword, int index)
{
    for (SModVariableEntry *entry : entries)
        if (entry && entry->index == index && sameKeyword(entry->keyword, keyword))
            return entry;
    return nullptr;
}

// File names are array values: a change at index 2 alone must still be noticed, which a look-up at
// index 0 would miss.
SModVariableEntry *pendingEntryAnyIndex(const QList<SModVariableEntry *> &entries, const char *keyword)
{
    for (SModVariableEntry *entry : entries)
        if (entry && sameKeyword(entry->keyword, keyword))
            return entry;
    return nullptr;
}

// The value Apply would leave: the pending one, else the stored one.
bool effectiveTerrainValue(SAbstractComponent *element, const QList<SModVariableEntry *> &entries,
                           const char *keyword, int index, QString &value)
{
    // A pending value wins even when it is empty; checkTerrainFiles then treats the blank name as
    // no file instead of falling back to the stored one.
    if (SModVariableEntry *entry = pendingEntry(entries, keyword, index)) {
        value = entry->value;
        return true;
    }
    // False means there is neither a pending nor a stored value. Callers then skip the index or
    // put in a type name that matches no branch.
    return element->getVariable(QLatin1String(keyword), index, value);
}

// The file count of a terrain type: 1, else the stored count; a pending
// count counts only when file names are being changed with it.
int terrainFileCount(SAbstractComponent *element, const QList<SModVariableEntry *> &entries, const char *countKey,
                     const char *fileKey)
{
    int count = 1;
    QString value;
    if (element->getVariable(QLatin1String(countKey), 0, value))
        count = value.trimmed().toShort();
    // With a stored count of 2 and a pending count of 3, the result is 3 if some file name is
    // pending too, and 2 if not.
    if (pendingEntryAnyIndex(entries, fileKey))
        if (SModVariableEntry *entry = pendingEntry(entries, countKey, 0))
            count = entry->value.trimmed().toShort();
    // toShort gives 0 for text that is not a number in the range of a short, and the file loop
    // then makes no pass.
    return count;
}

// The text is also stored as a canvas corner, not just logged, so the stored corner has six
// significant digits: 34.5 and -118.123456 become "(34.5, -118.123)".
QString cornerText(double latitude, double longitude)
{
    return QStringLiteral("(%1, %2)").arg(QString::number(latitude, 'g', 6), QString::number(longitude, 'g', 6));
}

// The order here is south, west, north, east, while fitCanvasToTerrain takes south, north, west,
// east. All are doubles, so the compiler does not notice a mix-up.
QString boxText(double south, double west, double north, double east)
{
    return QStringLiteral("SW %1 NE %2").arg(cornerText(south, west), cornerText(north, east));
}

// A canvas corner: the given pending entry, else the stored corner, else
// the designer's default.
QPair<double, double> canvasCorner(SAbstractComponent *element, SModVariableEntry *entry, const char *keyword,
                                   const char *fallback)
{
    // Passing null for the entry goes straight to the stored corner, which is how the second half
    // of fitCanvasToTerrain calls this.
    if (entry)
        return SConfigGlobal::parsePoint(entry->value);
    QString value;
    if (!element->getVariable(QLatin1String(keyword), 0, value))
        value = QLatin1String(fallback);
    return SConfigGlobal::parsePoint(value);
}

// Without an application or its gui the text is dropped. The false marks the line as a warning and
// not an error.
void logTerrainWarning(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DGui *gui = app->gui())
            gui->writeToErrorLog(text, false);
}

} // namespace

// Decides whether a check is due, then picks the loader by terrain type. The results of the check
// functions are not used here: their effect is on `entries`, from which a bad file is removed and
// in which canvas corners may be changed or added.
void SSDPropertyDialogWidget::checkTerrainOnApply(SAbstractComponent *element, QList<SModVariableEntry *> &entries)
{
    if (!element || element->type() != SComponentKind::ScenarioLevel)
        return;
    // One pending terrain keyword is enough. Without this test each Apply on the scenario level
    // would load the terrain files again.
    const bool terrainChanged = std::any_of(entries.cbegin(), entries.cend(), [](const SModVariableEntry *entry) {
        return entry && std::any_of(std::begin(kTerrainKeys), std::end(kTerrainKeys),
                                    [entry](const char *key) { return sameKeyword(entry->keyword, key); });
    });
    if (!terrainChanged)
        return;

    // A latitude/longitude scenario is checked whatever the change says;
    // another one only while it is not being changed away from it.
    QString system;
    if (!element->getVariable(QLatin1String(kCoordinateSystem), 0, system))
        system = QStringLiteral("InvalidCoordinateSystem");
    // With another system stored, a pending LATLONALT or no pending system lets the check go on; a
    // pending entry with some other value ends it.
    if (system != QLatin1String("LATLONALT"))
        if (SModVariableEntry *entry = pendingEntry(entries, kCoordinateSystem, 0))
            if (entry->value != QLatin1String("LATLONALT"))
                return;

    QString type;
    if (!effectiveTerrainValue(element, entries, "TERRAIN-DATA-TYPE", 0, type))
        type = QStringLiteral("InvalidTerrainType");
    if (type == QLatin1String("DTED"))
        checkDtedFiles(element, entries, terrainFileCount(element, entries, "NUM-DTED-FILES", "DTED-FILENAME"));
    else if (type == QLatin1String("DEM"))
        checkDemFiles(element, entries, terrainFileCount(element, entries, "NUM-DEM-FILES", "DEM-FILENAME"));
    else if (type == QLatin1String("CARTESIAN"))
        checkCartesianFiles(element, entries,
                            terrainFileCount(element, entries, "NUM-CARTESIAN-FILES", "CARTESIAN-FILENAME"));
}

bool SSDPropertyDialogWidget::checkCartesianFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries,
                                                  int count)
{
    return checkTerrainFiles(element, entries, count, STerrainResource::DataCartesian);
}

bool SSDPropertyDialogWidget::checkDtedFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries,
                                             int count)
{
    return checkTerrainFiles(element, entries, count, STerrainResource::DataDted);
}

bool SSDPropertyDialogWidget::checkDemFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries, int count)
{
    return checkTerrainFiles(element, entries, count, STerrainResource::DataDem);
}

// Loads each named file on trial and gathers the box around all of them. False means that a
// changed file was taken back or that no box was found; otherwise the result is true for Cartesian
// files and that of fitCanvasToTerrain for the rest.
bool SSDPropertyDialogWidget::checkTerrainFiles(SAbstractComponent *element, QList<SModVariableEntry *> &entries,
                                                int count, int kind)
{
    const bool cartesian = kind == STerrainResource::DataCartesian;
    const bool dted = kind == STerrainResource::DataDted;
    // Any kind other than Cartesian and DTED is handled as DEM, here and in the choice of loader
    // and messages.
    const char *keyword = cartesian ? "CARTESIAN-FILENAME" : (dted ? "DTED-FILENAME" : "DEM-FILENAME");
    const QString corrupt = cartesian ? QStringLiteral("Caretesian file seems corrupt!")
                            : dted    ? QStringLiteral("Dted file exception caught, please retry loading.")
                                      : QStringLiteral("Dem file exception caught, please retry loading.");
    const QString takenBack =
        cartesian ? QStringLiteral("Invalid or wrong Cartesian terrain file format: %1, switching back to previous value.")
        : dted    ? QStringLiteral("Incorrect Dted File: %1, switching back to previous value.")
                  : QStringLiteral("Incorrect Dem File: %1, switching back to previous value.");
    // The test resource reads no display settings.
    const QString placeholder = QStringLiteral("a\t").repeated(20);

    // `found` lets the first grid set the box outright. Taking the minimum with the initial 0.0
    // would pull the south edge of terrain at 34 to 35 degrees down to 0.
    bool found = false;
    double south = 0.0, north = 0.0, west = 0.0, east = 0.0;
    for (int i = 0; i < count; ++i) {
        QString name;
        if (!effectiveTerrainValue(element, entries, keyword, i, name))
            continue;
        // An unfilled placeholder or a blank name is not a file, so it is neither loaded nor
        // reported.
        if (name == QLatin1String("[Required]") || name.trimmed().isEmpty())
            continue;

        // Declared outside the try because the corners are read after the probe that loaded the
        // grid is gone.
        STerrainGridPtr grid;
        try {
            STerrainResource probe(0, 0, placeholder);
            grid = cartesian ? probe.loadCartesian(name)
                   : dted    ? probe.loadDted(name, true)
                             : probe.loadDem(name, true);
        } catch (const SFileIOException &) {
            // An exception ends up on the same path as a loader that returns no grid. A changed
            // file then brings a second message, that its name is taken back; an unchanged one
            // brings only this one.
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), corrupt);
            grid.reset();
        }

        if (!grid) {
            SModVariableEntry *entry = pendingEntry(entries, keyword, i);
            if (!entry)
                continue; // a file that was not changed is not this Apply's business
            SSDPropertyMessage::warning(SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"), takenBack.arg(name));
            // The order matters: the entry leaves the list first so that no dangling pointer stays
            // there, and it is deleted last because revertArrayElement still needs it.
            entries.removeAll(entry);
            revertArrayElement(entry);
            delete entry;
            // The first changed file that fails ends the check, so the canvas is not fitted to a
            // box gathered from only some of the files.
            return false;
        }
        if (cartesian)
            continue;
        // The grid's edges are in arc seconds and the canvas corners in degrees: 122400 / 3600
        // gives 34.
        const double s = grid->southLatitude / 3600.0, w = grid->westLongitude / 3600.0;
        const double n = grid->northLatitude / 3600.0, e = grid->eastLongitude / 3600.0;
        south = found ? std::min(south, s) : s;
        west = found ? std::min(west, w) : w;
        north = found ? std::max(north, n) : n;
        east = found ? std::max(east, e) : e;
        found = true;
    }
    if (cartesian)
        return true;
    // The edges are still all zero when no file yielded a grid, and then there is nothing to fit
    // the canvas to.
    if (south == 0.0 && north == 0.0 && west == 0.0 && east == 0.0)
        return false;
    return fitCanvasToTerrain(element, entries, count, south, north, west, east);
}

bool SSDPropertyDialogWidget::fitCanvasToTerrain(SAbstractComponent *element, QList<SModVariableEntry *> &entries,
                                                 int count, double south, double north, double west, double east)
{
    Q_UNUSED(count)
    const double terrainWidth = north - south;
    // Width is the span in latitude and height the span in longitude. This follows the corner
    // points, whose first value is the latitude, and the rectangles below use the same axes.
    const double terrainHeight = east - west;
    const QString southWestText = cornerText(south, west);
    const QString northEastText = cornerText(north, east);
    const char southWestDefault[] = "(34.0, -120)";
    const char northEastDefault[] = "(35.00, -119.0)";

    SModVariableEntry *southWestEntry = pendingEntry(entries, kSouthWestCorner, 0);
    SModVariableEntry *northEastEntry = pendingEntry(entries, kNorthEastCorner, 0);
    // One pending corner is enough to take this branch; the other then comes from the stored value
    // or the default.
    if (southWestEntry || northEastEntry) {
        // The user is setting the box: offer to grow it to the terrain.
        const auto sw = canvasCorner(element, southWestEntry, kSouthWestCorner, southWestDefault);
        const auto ne = canvasCorner(element, northEastEntry, kNorthEastCorner, northEastDefault);
        // In square degrees: a canvas from (34, -120) to (35, -119) has area 1, so terrain of 2 by
        // 1 degrees brings up the question, while terrain of 1 by 1 does not.
        const double canvasArea = (ne.first - sw.first) * (ne.second - sw.second);
        if (terrainWidth * terrainHeight > canvasArea
            && SSDPropertyMessage::question(
                SSDPropertyMessage::mainWindow(), QStringLiteral("Kelio"),
                QStringLiteral("Your specified SW corner and NE corner are having smaller dimensions as compared to "
                               "required dimension for terrain files. Auto adjustment show the terrain dimensions with "
                               "exact SW and NE corner fits.Do do want the GUI to adjust this automatically?"))) {
            logTerrainWarning(QStringLiteral("Changing Canvas bounding box to: %1").arg(boxText(south, west, north, east)));
            // Only the entries pointed to change, not the list, and as_const keeps the loop from
            // detaching it.
            for (SModVariableEntry *entry : std::as_const(entries)) {
                if (!entry || entry->index != 0)
                    continue;
                if (sameKeyword(entry->keyword, kSouthWestCorner))
                    entry->value = southWestText;
                else if (sameKeyword(entry->keyword, kNorthEastCorner))
                    entry->value = northEastText;
            }
        }
        // A refused offer is no failure: the user's corners stay as entered. A batch run also ends
        // here unchanged, since question answers No there.
        return true;
    }

    // The box is not being changed: move it onto terrain it does not meet.
    const auto sw = canvasCorner(element, nullptr, kSouthWestCorner, southWestDefault);
    const auto ne = canvasCorner(element, nullptr, kNorthEastCorner, northEastDefault);
    // Latitude runs along x and longitude along y in both rectangles.
    const QRectF canvas(sw.first, sw.second, ne.first - sw.first, ne.second - sw.second);
    const QRectF terrain(south, west, terrainWidth, terrainHeight);
    // QRectF does not count a shared edge as meeting, and an empty rectangle meets nothing. A
    // canvas of 34 to 35 degrees latitude is therefore replaced for terrain starting at 35.
    if (!canvas.intersects(terrain)) {
        logTerrainWarning(QStringLiteral("Terrain is outside the canvas dimension. Changing Canvas bounding box to: %1")
                              .arg(boxText(south, west, north, east)));
        // Right after the coordinate system, which Apply writes first.
        const qsizetype at = entries.indexOf(pendingEntry(entries, kCoordinateSystem, 0)) + 1;
        // Neither corner is pending here, so the list keeps at most one entry per keyword and
        // index. Both go in at the same position, which leaves the north-east corner ahead of the
        // south-west one. Without a pending coordinate system indexOf gives -1 and the corners go
        // to the front.
        entries.insert(at, new SModVariableEntry(QLatin1String(kSouthWestCorner), southWestText, 0));
        entries.insert(at, new SModVariableEntry(QLatin1String(kNorthEastCorner), northEastText, 0));
    }
    return true;
}
