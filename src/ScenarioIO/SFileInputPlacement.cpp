/*
 * Places a scenario's devices while it loads, then lets a node position file move nodes or give
 * them waypoints. processNodePositions runs it all: it first calls
 * placeNodesRandomOrGridOrUniform, which gathers nodes and switches, has allocateNodePositions
 * make one record per device of known placement kind, and passes the records to SetNodePositions.
 * The positions found there are copied to the devices, and the records go to SFileIOHandler. The
 * position file is read afterwards, because its lines replace engine positions and depend on a
 * NODE-PLACEMENT variable set on FILE devices during the first step.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/NodeMobility.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWayPoint.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// Sorts characters by kind, not by place: "100MS" gives "100" and "MS", and "1M30" gives "130" and
// "M". A minus sign goes to the unit. Both outputs are appended to, so the caller passes empty
// strings to get this text alone.
void splitNumberAndUnit(const QString &text, QString &number, QString &unit)
{
    // The length on entry is kept because the unit may already hold text. Testing for an empty
    // unit instead would miss that this text added nothing.
    const qsizetype unitStart = unit.size();
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            number.append(c);
        else
            unit.append(c);
    }
    // A bare number counts as seconds: "10" becomes "10" and "S".
    if (unit.size() == unitStart)
        unit.append(QLatin1Char('S'));
}

namespace {
constexpr int kLoaderPlacementTextSize = 10000;

// Looks a node's text parameter up; empty when absent. The read leaves a
// terminated text, so one buffer serves every read: a new cleared one for
// each of a device's reads cost more than the look-ups in a large scenario.
QByteArray loaderPlacementReadText(int nodeId, const NodeInput *store, const char *name, bool *found)
{
    // One buffer per thread, kept until the thread ends. The QByteArray returned below is a copy,
    // so the next read does not change a text the caller still holds.
    thread_local std::unique_ptr<char[]> buffer(new char[size_t(kLoaderPlacementTextSize)]);
    buffer[0] = '\0';
    *found = false;
    // The look-up names a node but accepts any address.
    IO_ReadString(uint32_t(nodeId), IO_AnyAddress, store, name, found, buffer.get(), kLoaderPlacementTextSize);
    return *found ? QByteArray(buffer.get()) : QByteArray();
}

// A side-file name as written: "\" separates folders too.
QString loaderPlacementFileName(const QString &name)
{
    // The replacement works on a copy, so the name stored in the scenario keeps its own spelling.
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The comparison is exact and in capitals, so the caller turns the unit to upper case first.
bool loaderPlacementAllowedUnit(const QString &unit)
{
    static const char *const units[] = {"S", "NS", "US", "MS", "M", "H"};
    for (const char *u : units)
        if (unit == QLatin1String(u))
            return true;
    return false;
}

// The fields of a node position file line: cut at every run of ASCII white
// space, "(", ")", "," and "#", empty ones kept, as "[\s\(\)\,\#]+" cuts
// it (\s matching no character above 127 there). The first `room` fields
// land in `fields`; the count of all is returned. Views instead of a split
// into new strings: the split was most of the file's reading time.
int loaderPlacementFields(QStringView text, QStringView *fields, int room)
{
    // Commas and brackets separate just as blanks do: "1 0 (10, 20, 0) 45 5" gives the seven
    // fields 1, 0, 10, 20, 0, 45 and 5.
    const auto separator = [](char16_t c) {
        return (c >= 0x09 && c <= 0x0D) || c == u' ' || c == u'(' || c == u')' || c == u',' || c == u'#';
    };
    int count = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // The loop runs one step past the last character, so the end of the text closes the last
    // field. An empty text therefore counts as one empty field, and "1 2 " counts as three, the
    // last one empty. A leading blank makes the first field empty.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !separator(text[i].unicode()))
            continue;
        // Counting goes on when the array is full, so the result may exceed `room`. The views
        // point into the caller's text, which must outlive them.
        if (count < room)
            fields[count] = text.mid(start, i - start);
        ++count;
        // Swallows the rest of the run, so ", " makes one cut and not an empty field between the
        // comma and the blank.
        while (i + 1 < size && separator(text[i + 1].unicode()))
            ++i;
        start = i + 1;
    }
    return count;
}

// A field as a number, as QString::toDouble reads it. Plain decimals
// ("-12.5", "300") are read here, correctly rounded as Qt rounds them;
// anything else (signs, exponents, words, long texts) goes to Qt. The
// conversion through Qt cost more than the rest of a line's reading.
double loaderPlacementNumber(QStringView field, bool *ok)
{
    // Bounds the stack buffer; a longer field skips the quick path and is read by Qt.
    constexpr qsizetype longest = 40;
    const qsizetype size = field.size();
    if (size > 0 && size <= longest) {
        char bytes[longest];
        bool plain = true;
        bool point = false;
        bool digitBefore = false;
        bool digitAfter = false;
        // Accepts digits, one point and a minus in first place. The first other character ends the
        // loop, and the bytes gathered so far are then not used.
        for (qsizetype i = 0; i < size && plain; ++i) {
            const char16_t c = field[i].unicode();
            if (c >= u'0' && c <= u'9')
                (point ? digitAfter : digitBefore) = true;
            else if (c == u'.' && !point)
                point = true;
            else if (c != u'-' || i != 0)
                plain = false;
            bytes[i] = char(c);
        }
        // A digit is needed before the point and, if there is a point, after it too. So "-12.5" is
        // read here, while ".5", "5." and a lone "-" are left to Qt to accept or refuse.
        if (plain && digitBefore && (!point || digitAfter)) {
            double value = 0.0;
            const auto result = std::from_chars(bytes, bytes + size, value);
            // The whole field must be consumed without a range error; otherwise Qt decides about
            // the value and `ok`.
            if (result.ec == std::errc() && result.ptr == bytes + size) {
                *ok = true;
                return value;
            }
        }
    }
    return field.toDouble(ok);
}

void loaderPlacementReportLine(const QString &file, int lineNumber, const QString &line)
{
    // File name and line are filled in by one call, so a "%1" inside either is not taken for a
    // placeholder. The caller does the skipping itself.
    SFileInputHandler::writeToErrorLog(
        QStringLiteral("Invalid line %1 in node position file \"%2\" skipped: %3").arg(lineNumber).arg(file, line),
        false);
}
} // namespace

// ---- the placement run -------------------------------------------------------

void SFileInputHandler::randomSetSeed(RandomState &out, uint32_t seed, uint32_t a, uint32_t b, uint32_t c)
{
    // The sum wraps as an unsigned number and is then cut to a row from 0 to 9999. Seed 1 with a =
    // 5 and the rest 0 gives 1 + 35, row 36.
    const uint32_t row = (seed + 7u * a + 17u * b + 89u * c) % 10000u;
    out = RANDOM_SeedTableEntry(int(row));
}

// Fills the mobility part of a record before the engine sees it. Each value has a default, so a
// node without any of these parameters still gets a complete record.
void SFileInputHandler::preInitialize(int nodeId, MobilityData &record, const NodeInput *store, uint32_t seed)
{
    bool found = false;
    const QByteArray mobility = loaderPlacementReadText(nodeId, store, "MOBILITY", &found);
    // Stays in force when the parameter is absent or its text is unknown; the latter is also
    // reported. The texts are compared exactly, capitals included.
    record.model = MOBILITY_NONE;
    if (found) {
        if (mobility == "NONE") {
            record.model = MOBILITY_NONE;
        } else if (mobility == "RANDOM-WAYPOINT") {
            record.model = MOBILITY_RANDOM_WAYPOINT;
        } else if (mobility == "GROUP-MOBILITY") {
            record.model = MOBILITY_GROUP;
        } else if (mobility == "PEDESTRIAN-MOBILITY") {
            record.model = MOBILITY_PEDESTRIAN;
        } else if (mobility == "TRACE") {
            // The old keyword is reported but still works, with the same model as FILE.
            writeToErrorLog(QStringLiteral("\"MOBILITY TRACE\" is obsolete; use \"MOBILITY FILE\" instead.\n"));
            record.model = MOBILITY_FILE;
        } else if (mobility == "FILE") {
            record.model = MOBILITY_FILE;
        } else {
            writeToErrorLog(QStringLiteral("Unknown MOBILITY type: %1.\n").arg(QString::fromLatin1(mobility)));
        }
    }
    double granularity = 1.0;
    found = false;
    IO_ReadDoubleFormatted(uint32_t(nodeId), IO_AnyAddress, store, "MOBILITY-POSITION-GRANULARITY", &found,
                           &granularity);
    // The default is chosen again by `found`, so whatever a failed read leaves in the variable
    // does not count.
    record.positionGranularity = found ? granularity : 1.0;
    bool ground = false;
    found = false;
    IO_ReadBool(uint32_t(nodeId), IO_AnyAddress, store, "MOBILITY-GROUND-NODE", &found, &ground);
    record.groundNode = found && ground;
    // The seed depends on the scenario seed and the node id alone, so a node's random sequence
    // does not change when devices are added or reordered.
    randomSetSeed(record.seed, seed, uint32_t(nodeId), 0, 0);
    record.nextSequenceNumber = 0;
    record.resetHistory();
    record.current = MobilityElement();
}

// The outputs belong together: records[i] describes placed[i], and counts holds the number of
// records of each kind. Devices without a known kind appear in none of them.
void SFileInputHandler::allocateNodePositions(const QList<SAbstractComponent *> &devices,
                                              const std::vector<int> &nodeIds,
                                              std::vector<NodePlacementRecord> &records,
                                              std::unique_ptr<int32_t[]> &counts, const NodeInput *store,
                                              uint32_t seed, QList<SAbstractComponent *> &placed)
{
    records.clear();
    counts.reset();
    placed.clear();
    SVisualizerHost *host = SVisualizerHost::instance();
    // The host's current scenario comes first and m_scenario is the fallback. Both the default
    // group and the new placement groups belong to the one chosen.
    S3DVisualizerScenario *current = host && host->currentScenario() ? host->currentScenario() : m_scenario;
    const QList<SGroupData *> groups = current ? current->groups() : QList<SGroupData *>();
    SGroupData *defaultGroup = groups.isEmpty() ? nullptr : groups.first();

    // random, uniform, grid, pedestrian, external
    const int groupTypes[5] = {2, 0, 1, 5, 6};
    // The groups are owned here until the scenario accepts them; those left over are freed on
    // return.
    std::unique_ptr<SGroupData> placementGroups[5];
    for (int g = 0; g < 5; ++g) {
        placementGroups[g] = std::make_unique<SGroupData>();
        placementGroups[g]->setGroupNumber(-1);
        placementGroups[g]->setPlacementType(groupTypes[g]);
    }

    // Devices and ids are parallel lists; the shorter one sets the limit.
    const int n = int(std::min<size_t>(size_t(devices.size()), nodeIds.size()));
    // One array for all the records, each made once in its place.
    std::vector<NodePlacementRecord> array;
    // Room for every record is taken at once, so adding one does not move those before it.
    array.reserve(size_t(std::max(n, 1)));
    auto kindCounts = std::make_unique<int32_t[]>(kPlacementKindCount);
    std::fill(kindCounts.get(), kindCounts.get() + kPlacementKindCount, 0);
    QList<SAbstractComponent *> recorded;

    for (int i = 0; i < n; ++i) {
        SAbstractComponent *device = devices.at(i);
        const int nodeId = nodeIds[size_t(i)];
        // Every device starts from its own text: none inherits another's kind.
        bool found = false;
        QByteArray text = loaderPlacementReadText(nodeId, store, "NODE-PLACEMENT", &found);
        if (!found) {
            writeToErrorLog(QStringLiteral("NODE-PLACEMENT is not found for a node (Id: %1)\n").arg(unsigned(nodeId)));
            // The model shows, and a save writes, the catalogue's UNIFORM for
            // a device without a placement: placed so, it stands where its
            // saved copy will put it.
            text = QByteArrayLiteral("UNIFORM");
        }
        // Stays -1 for an empty or unknown text, which later drops the device from the run.
        int kind = -1;
        SGroupData *joins = nullptr;
        if (text == "RANDOM") {
            kind = PLACEMENT_RANDOM;
            joins = placementGroups[0].get();
        } else if (QString::fromLatin1(text).compare(QLatin1String("UNIFORM"), Qt::CaseInsensitive) == 0) {
            kind = PLACEMENT_UNIFORM;
            joins = placementGroups[1].get();
        } else if (text == "GRID") {
            kind = PLACEMENT_GRID;
            joins = placementGroups[2].get();
        } else if (text == "FILE") {
            kind = PLACEMENT_FILE;
            // File-placed devices join the scenario's first group, or none when it has no groups.
            joins = defaultGroup;
            // Gives the device a value of its own, which processNodePositions looks up before the
            // scenario's value when it decides whether a line at time zero may move the device.
            if (device)
                device->setVariable(
                    new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
        } else if (text == "PEDESTRIAN") {
            kind = PLACEMENT_PEDESTRIAN;
        } else if (text == "GROUP") {
            kind = PLACEMENT_GROUP;
        } else if (text == "EXTERNAL") {
            kind = PLACEMENT_EXTERNAL;
            joins = placementGroups[4].get();
        } else if (text.isEmpty()) {
            writeToErrorLog(QStringLiteral("No NODE-PLACEMENT type specified.\n"));
        } else {
            writeToErrorLog(QStringLiteral("Unknown NODE-PLACEMENT type: %1.\n").arg(QString::fromLatin1(text)));
        }
        if (joins)
            joins->addMember(nodeId);
        // Made in the slot it would fill, and given up again when the device
        // is not placed.
        NodePlacementRecord &record = array.emplace_back();
        MobilityData &mobility = record.mobility;
        preInitialize(nodeId, mobility, store, seed);
        // This is a report only; the device keeps its mobility model and is still placed by its
        // kind.
        if (kind != PLACEMENT_FILE && mobility.model == MOBILITY_FILE)
            writeToErrorLog(QStringLiteral("Bad combination of NODE-PLACEMENT and MOBILITY for a node (Id: %1):\n"
                                           "\"MOBILITY FILE\" must be with \"NODE-PLACEMENT FILE\"")
                                .arg(unsigned(nodeId)));
        // A device of no known kind keeps its position; the others are placed.
        if (kind < 0) {
            // Removing the record keeps the records in step with `recorded`, which gets no entry
            // for this device.
            array.pop_back();
            continue;
        }
        record.nodeId = nodeId;
        record.unused = 0;
        record.placementKind = kind;
        ++kindCounts[kind];
        recorded.append(device);
    }

    for (std::unique_ptr<SGroupData> &group : placementGroups) {
        // A group that no device joined is not shown to the scenario.
        if (group->memberIds().isEmpty() || !current)
            continue;
        // Ownership passes only when the scenario takes the group. Releasing it after a refusal
        // would leak it, and keeping it after acceptance would free it twice.
        if (current->addGroup(group.get()))
            group.release();
    }
    records = std::move(array);
    counts = std::move(kindCounts);
    placed = recorded;
}

void SFileInputHandler::placeNodesRandomOrGridOrUniform()
{
    S3DVisualizerScenario *scenario = m_scenario;
    SFileIOHandler *io = SFileIOHandler::instance();
    // Done before the check for a scenario, so results of an earlier load do not survive when
    // there is nothing to place.
    io->releasePlacementResults();
    if (!scenario)
        return;
    SConfigGlobal *global = scenario->configGlobal();

    QList<SAbstractComponent *> devices;
    std::vector<int> ids;
    for (SNode3D *node : scenario->nodes()) {
        devices.append(node);
        // A null entry gets id 0 instead of being left out, which keeps both lists the same length
        // and in the same order.
        ids.push_back(node ? node->id() : 0);
    }
    for (SSwitch3D *sw : scenario->switches()) {
        devices.append(sw);
        ids.push_back(sw ? sw->id() : 0);
    }

    uint32_t scenarioSeed = global ? uint32_t(global->seed()) : 0u;
    // Without a SEED line the scenario keeps seed 0, but what the model shows
    // and a save writes is the default 1: placing with 1 keeps the devices on
    // the same points when the saved copy is read back.
    if (global) {
        // Only the presence of the line matters here; its text is read into the buffer and
        // dropped.
        std::vector<char> seedLine(size_t(std::max(IO_GetMaxLineLength(m_nodeInput.get()), 2)));
        bool seedFound = false;
        IO_ReadLineParameter(IO_AnyNode, IO_AnyAddress, m_nodeInput.get(), "SEED", &seedFound, seedLine.data(),
                             int(seedLine.size()));
        if (!seedFound)
            scenarioSeed = 1u;
    }
    RandomState placementSeed;
    // The engine's seed uses the low 16 bits, so 65537 picks the same row as 1.
    // allocateNodePositions gets the full value for the seeds of the single nodes.
    randomSetSeed(placementSeed, uint32_t(uint16_t(scenarioSeed & 0xFFFF)), 0, 0, 0);

    TerrainRecord terrain;
    terrainInitialize(terrain, m_nodeInput.get());
    // The terrain's elevation files are freed however placement ends.
    const std::unique_ptr<TerrainData, void (*)(TerrainData *)> elevationFiles(&terrain.terrain,
                                                                                TERRAIN_ReleaseElevationData);
    // Without a TERRAIN-DIMENSIONS line the scenario keeps its default
    // extent, which a save writes: placing on that one keeps the copy's
    // devices on the same points.
    if (global && terrain.terrain.coordinateSystem == 0) {
        std::vector<char> line(size_t(std::max(IO_GetMaxLineLength(m_nodeInput.get()), 2)));
        bool found = false;
        IO_ReadLineParameter(IO_AnyNode, IO_AnyAddress, m_nodeInput.get(), "TERRAIN-DIMENSIONS", &found, line.data(),
                             int(line.size()));
        if (!found) {
            // The three extents replace those set by terrainInitialize, and this must happen
            // before SetNodePositions receives the terrain.
            const double *extent = global->settings()->terrainDimensions;
            terrain.terrain.dimensions.common.c1 = extent[0];
            terrain.terrain.dimensions.common.c2 = extent[1];
            terrain.terrain.dimensions.common.c3 = extent[2];
        }
    }

    std::vector<NodePlacementRecord> records;
    std::unique_ptr<int32_t[]> counts;
    QList<SAbstractComponent *> placed;
    allocateNodePositions(devices, ids, records, counts, m_nodeInput.get(), scenarioSeed, placed);
    const int recordCount = int(records.size());
    // Without its arrays the engine does not run.
    if (counts) {
        const std::int64_t endTime = global ? global->simulationTime() : 0;
        // The engine works on the records in place; the loop below reads each position back from
        // its record.
        SetNodePositions(recordCount, records.data(), counts.get(), &terrain.terrain, m_nodeInput.get(),
                         placementSeed, endTime);
        // Only the devices the engine placed move.
        for (int i = 0; i < recordCount && i < placed.size(); ++i) {
            const NodePlacementRecord &record = records[size_t(i)];
            auto *point = qobject_cast<SAbstractPoint *>(placed.at(i));
            // A sequence number of -1 marks a record without a position. A null device also fails
            // the cast and is passed over.
            if (!point || record.mobility.current.sequenceNumber == -1)
                continue;
            const Coordinates &p = record.mobility.current.position;
            point->setPosition(p.common.c1, p.common.c2, p.common.c3);
            scenario->raiseHighestNodeId(record.nodeId);
        }
        auto kindCounts = std::make_unique<int32_t[]>(kPlacementKindCount);
        std::copy(counts.get(), counts.get() + kPlacementKindCount, kindCounts.get());
        // The move empties `records`, so the devices must have their positions by now. The handler
        // gets a separate copy of the counts.
        io->setPlacementResults(std::move(records), std::move(kindCounts));
    }
}

// ---- the node position file -------------------------------------------------

void SFileInputHandler::processNodePositions()
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Loading: \t Processing node positions."));
    // Runs even when there is no position file, and must come first: run later, it would overwrite
    // positions taken from the file.
    placeNodesRandomOrGridOrUniform();
    S3DVisualizerScenario *scenario = m_scenario;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (!global || !global->nodePositionFile())
        return;
    const QString fileName = loaderPlacementFileName(*global->nodePositionFile());
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A file that cannot be opened ends the step without a message, and the devices keep the
    // positions from the engine.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString scenarioPlacement;
    // Read once for all lines; it stands in for nodes that have no NODE-PLACEMENT of their own.
    const bool scenarioHasPlacement = global->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, scenarioPlacement);

    QTextStream in(&file);
    QString line;
    int lineNumber = 0;
    while (in.readLineInto(&line)) {
        // Blank and comment lines count too, so a reported number matches the line in the file.
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#'))
            || std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); }))
            continue;
        QStringView text(line);
        const qsizetype hash = text.indexOf(QLatin1Char('#'));
        // The remark is cut off before splitting, since "#" is also a separator. Otherwise "5 0
        // (1,2,3) # roof top" would have seven fields and its two words would be taken for angles.
        if (hash >= 0)
            text.truncate(hash);
        // The views point into `line` and hold only until the next line is read. Fields past the
        // seventh are counted but not kept.
        QStringView fields[7];
        const int fieldCount = loaderPlacementFields(text, fields, 7);
        // The least a line needs is id, time, x, y and z.
        if (fieldCount < 5) {
            loaderPlacementReportLine(fileName, lineNumber, line);
            continue;
        }
        bool idOk = false;
        bool xOk = false;
        bool yOk = false;
        bool zOk = false;
        const int nodeId = fields[0].toInt(&idOk, 10);
        const double x = loaderPlacementNumber(fields[2], &xOk);
        const double y = loaderPlacementNumber(fields[3], &yOk);
        const double z = loaderPlacementNumber(fields[4], &zOk);
        // Qt reads "inf" and "nan" as valid numbers, so a successful conversion alone does not
        // make a usable coordinate.
        if (!idOk || !xOk || !yOk || !zOk || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            loaderPlacementReportLine(fileName, lineNumber, line);
            continue;
        }
        QString number;
        QString unit;
        // The time field holds number and unit together: "100ms" becomes 100 and "MS" once the
        // unit is in capitals.
        splitNumberAndUnit(fields[1].toString(), number, unit);
        unit = unit.toUpper();
        double time = 0.0;
        if (!number.isEmpty()) {
            bool ok = false;
            time = loaderPlacementNumber(number, &ok);
            // A time such as "1.2.3" does not reject the line: it counts as zero, so the line is
            // treated as a starting position. A field with a unit but no number ends up the same
            // way.
            if (!ok)
                time = 0.0;
        }
        double azimuth = 0.0;
        double elevation = 0.0;
        // The angles count only as a pair. "1 0 (1,2,3) 90" has six fields, so both angles stay 0.
        // An angle that cannot be read becomes 0 without costing the line its position.
        if (fieldCount >= 7) {
            bool ok = false;
            azimuth = loaderPlacementNumber(fields[5], &ok);
            if (!ok)
                azimuth = 0.0;
            elevation = loaderPlacementNumber(fields[6], &ok);
            if (!ok)
                elevation = 0.0;
        }
        if (!loaderPlacementAllowedUnit(unit)) {
            loaderPlacementReportLine(fileName, lineNumber, line);
            continue;
        }
        // Written as a negated range so that a NaN, for which both comparisons are false, is set
        // to 0 as well.
        if (!(azimuth >= -360.0 && azimuth <= 360.0))
            azimuth = 0.0;
        if (!(elevation >= -360.0 && elevation <= 360.0))
            elevation = 0.0;
        auto *device = qobject_cast<SNode3D *>(scenario->getNodeById(nodeId));
        // An id that leads to no SNode3D is passed over without a report, unlike a malformed line.
        if (!device)
            continue;
        // A later time adds a waypoint whatever the node's NODE-PLACEMENT is; that setting matters
        // only in the other branch. The time is not converted: the waypoint stores the number and
        // its unit apart.
        if (time > 0) {
            auto *waypoint = new SWayPoint;
            waypoint->setTimeUnit(unit);
            // Every digit stays: the shortest plain text that reads back to
            // the same time (an exponent would not survive the next read).
            waypoint->setTimeText(QLocale::c().toString(time, 'f', QLocale::FloatingPointShortest));
            waypoint->setHierarchy(device->hierarchy());
            device->addWaypoint(waypoint);
            waypoint->setPosition(x, y, z);
            waypoint->setAzimuth(azimuth);
            waypoint->setElevation(elevation);
        } else {
            QString placement;
            const bool own = device->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement);
            // The node's own value wins, and the scenario's is used only when it has none. With
            // neither, the line is ignored.
            if (!own) {
                if (!scenarioHasPlacement)
                    continue;
                placement = scenarioPlacement;
            }
            // A node placed in another way, such as UNIFORM, keeps the position the engine gave
            // it. For a FILE node with several lines at time zero, the last one stands.
            if (placement.compare(QLatin1String("FILE"), Qt::CaseInsensitive) != 0)
                continue;
            device->setPosition(x, y, z);
            device->setAzimuth(azimuth);
            device->setElevation(elevation);
            // The variable holds six significant digits, so 123.4567 is stored as "123.457", while
            // the device itself got the full value above.
            device->setVariable(new SModVariableEntry(QStringLiteral("AZIMUTH"), QString::number(azimuth, 'g', 6), 0));
            device->setVariable(
                new SModVariableEntry(QStringLiteral("ELEVATION"), QString::number(elevation, 'g', 6), 0));
        }
        // Reached only by lines that added a waypoint or moved a node; ignored lines do not raise
        // the highest id.
        scenario->raiseHighestNodeId(nodeId);
    }
}
