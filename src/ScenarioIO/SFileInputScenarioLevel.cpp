/*
 * Applies the scenario-wide lines of a loaded configuration to the scenario: global settings, node
 * groups, networks, terrain files and coordinate bounds. processConfigGlobalInfo walks the store
 * line by line and, at the terrain type and coordinate system lines, hands over to
 * findTerrainFileNames and preprocessCoordinate, which search the store for their related keys
 * themselves. terrainInitialize reads similar keys into a separate TerrainRecord and logs what is
 * wrong with them. readPositionGroups builds the numbered mobility groups and leaves behind member
 * state that positionGroupKeyOff answers from, so it has to run first.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SNodeGroup.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Value limits picked per setting in processConfigGlobalInfo; the large one also sizes the buffers
// for terrain and coordinate keys. A value of 5000 characters fails under the small limit and fits
// under the large one.
constexpr int ScenarioLevelSmallBuffer = 2048;
constexpr int ScenarioLevelLargeBuffer = 10000;

// The scenario value of key, held to the size its setting allows: a longer
// value fails its copy as every fixed buffer of the file layer does.
bool scenarioLevelValue(const NodeInput *store, std::vector<char> &work, const char *key, int size, QString &value)
{
    // The whole line goes into work, which the caller sizes from the longest line of the store, so
    // the limit is enforced by the bounded copy below and not by this read.
    if (!SFileInputHandler::returnCurrentLine(store, work.data(), key, int(work.size())))
        return false;
    std::vector<char> bounded(size_t(size) + 1);
    IO_SafeStringCopy(bounded.data(), size - 1, work.data());
    value = QString::fromLatin1(bounded.data());
    return true;
}

// Reads key for any node and any address. Callers look at buffer only when this returns true.
bool scenarioLevelRead(const NodeInput *store, const char *key, std::vector<char> &buffer)
{
    bool found = false;
    IO_ReadString(IO_AnyNode, IO_AnyAddress, store, key, &found, buffer.data(), int(buffer.size()));
    return found;
}

// Ties an indexed key to the variable that counts its instances. processConfigGlobalInfo raises
// that count until it covers the highest index it meets.
struct ScenarioLevelArrayKey
{
    const char *array;
    const char *count;
    // The count assumed while the count variable is not set, kept as text because it takes the
    // place of that variable's value.
    const char *absent;
};

// PROPAGATION-CHANNEL-FREQUENCY starts from 1, so a single line at index 0 writes no count. The
// other two start from 0, so their first line already writes a count of 1.
constexpr ScenarioLevelArrayKey ScenarioLevelArrayKeys[] = {
    {"PROPAGATION-CHANNEL-FREQUENCY", "NUM-PROPAGATION-CHANNEL-FREQUENCY", "1"},
    {"NODE-META-DATA-COLUMN-NAME", "NUM-NODE-META-DATA-COLUMN-NAME", "0"},
    {"NODE-META-DATA", "NUM-NODE-META-DATA", "0"},
};

// Heads that declare parts of the network and not settings, matched exactly; the closing branch of
// processConfigGlobalInfo leaves them alone.
bool scenarioLevelIsDeclaration(const char *head)
{
    static const char *const names[] = {"SUBNET", "DUMMY-SUBNET", "LINK", "COMPONENT", "ATM-LINK"};
    for (const char *name : names) {
        if (std::strcmp(head, name) == 0)
            return true;
    }
    return false;
}

// Instance 0 of a scenario-wide key, an unindexed line standing in: before
// the component pass numbers them, unindexed lines carry no index at all,
// which the store's instance search does not take for index 0.
bool scenarioLevelFirstInstance(const NodeInput *store, const char *key, std::vector<char> &buffer)
{
    bool found = false;
    IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, store, key, 0, true, &found, buffer.data(), int(buffer.size()));
    // Without a table of names there is nothing to scan, so the answer of the instance search
    // stands.
    if (found || !store->parameterNames)
        return found;
    // The store holds a name's lines later-in-file first: the first
    // unqualified unindexed one is the one that counts.
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        // An index of -1 marks an unindexed line. Lines with a qualifier are passed over because
        // they do not speak for the whole scenario.
        if (!name || std::strcmp(name, key) != 0 || (qualifier && *qualifier) || store->instanceIndexes[i] != -1)
            continue;
        // A line without value text counts as found with an empty string, which
        // findTerrainFileNames takes as the end of its list.
        IO_SafeStringCopy(buffer.data(), int(buffer.size()) - 1, store->valueTexts[i] ? store->valueTexts[i] : "");
        return true;
    }
    return false;
}

void scenarioLevelTerrainMessage(const QString &text)
{
    SFileInputHandler::writeToErrorLog(text);
}

} // namespace

// Searches the store by key, so despite its name the result does not depend on the line a caller's
// loop has reached. The buffer must hold at least size bytes.
bool SFileInputHandler::returnCurrentLine(const NodeInput *store, char *buffer, const char *key, int size)
{
    bool found = false;
    IO_ReadLineParameter(IO_AnyNode, IO_AnyAddress, store, key, &found, buffer, size);
    return found;
}

// The placement keys come from the output handler, so reader and writer agree on what belongs to a
// group.
bool SFileInputHandler::isGroupMobilityParam(const QString &name)
{
    if (name.compare(QLatin1String("GUI-GROUP-NAME"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("GUI-GROUP-MEMBERS"), Qt::CaseInsensitive) == 0)
        return true;
    return SFileOutputHandler::isGroupPlacementKey(name);
}

// True only for an unindexed MOBILITY-GROUP whose value reads as the integer zero. An indexed line
// with the value 0, or an unindexed one with {1, 2}, is still a member list.
bool SFileInputHandler::isDefaultGroupNumber(const QString &name, int instance, const QString &value)
{
    if (instance >= 0 || name != QLatin1String("MOBILITY-GROUP"))
        return false;
    bool ok = false;
    const int number = value.trimmed().toInt(&ok, 10);
    return ok && number == 0;
}

// Returns false only for an invalid NODE-PLACEMENT or MOBILITY-GROUND-NODE, with the lines handled
// before it already applied. A missing scenario, store or global configuration means there is
// nothing to do and counts as success.
bool SFileInputHandler::processConfigGlobalInfo()
{
    checkFileAbortStatus();
    if (!m_scenario || !m_nodeInput)
        return true;
    const QPointer<SConfigGlobal> global = m_scenario->configGlobal();
    if (!global)
        return true;
    const NodeInput *store = m_nodeInput.get();
    // The maximum keeps a negative length from turning into a huge unsigned size, and the extra
    // two bytes leave a usable buffer even when the length is zero.
    std::vector<char> work(size_t(std::max(IO_GetMaxLineLength(store), 0)) + 2);
    std::vector<char> large(ScenarioLevelLargeBuffer);
    // Collected here and applied after the loop, because the line that names group 0 may come
    // after the lines with its settings, or not at all.
    QList<QPair<QString, QString>> groupZeroSettings;

    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames ? store->parameterNames[i] : nullptr;
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        // Only unqualified lines are scenario-level lines.
        if (!name || (qualifier && *qualifier))
            continue;
        const QString head = QString::fromLatin1(name);
        const QString lineValue = QString::fromLatin1(store->valueTexts && store->valueTexts[i] ? store->valueTexts[i] : "");
        // A store without an index table is treated as if no line had an index.
        const int instance = store->instanceIndexes ? store->instanceIndexes[i] : -1;
        QString value;

        // Has to be tested before the general group branch, which would create group 0 and take
        // the text 0 as its member list.
        if (isGroupMobilityParam(head) && isDefaultGroupNumber(head, instance, lineValue)) {
            // The devices' group number 0 (no group), as the writer states
            // the device default: not the member list of a group.
        } else if (isGroupMobilityParam(head)) {
            const bool namesGroup = head == QLatin1String("GUI-GROUP-NAME") || head == QLatin1String("GUI-GROUP-MEMBERS")
                || head == QLatin1String("MOBILITY-GROUP");
            // An unindexed setting is also how the writer states a device
            // default: it makes no group of its own and reaches group 0
            // only when the file names that group.
            SNodeGroup *group = (instance >= 0 || namesGroup) ? m_scenario->getOrCreateNodeGroup(instance < 0 ? 0 : instance)
                                                              : nullptr;
            // group is null for an unindexed setting that names no group. The code below uses the
            // pointer only when namesGroup holds or the index is above 0, so that null is never
            // dereferenced.
            QList<QPair<QString, QString>> settings;
            if (head == QLatin1String("GUI-GROUP-NAME")) {
                group->setName(lineValue);
            } else if (namesGroup) {
                group->setMemberListText(lineValue, true);
            } else if (head == QLatin1String("GROUP-AREA")) {
                // The split removes the brackets where the two pairs meet, so they are put back
                // afterwards. (10, 20) (300, 400) is cut into "(10, 20" and "300, 400)" and gives
                // the origin (10, 20) and the dimension (300, 400). A value with a single pair
                // adds no setting.
                static const QRegularExpression pairs(QStringLiteral("\\)\\s*\\("));
                const QStringList parts = lineValue.split(pairs, Qt::SkipEmptyParts);
                if (parts.size() >= 2) {
                    settings.append({QStringLiteral("GROUP-AREA-ORIGIN"), parts.at(0) + QLatin1Char(')')});
                    settings.append({QStringLiteral("GROUP-AREA-DIMENSION"), QLatin1Char('(') + parts.at(1)});
                }
            } else {
                settings.append({head, lineValue});
            }
            // Group 0's settings keep their file order, whichever way the
            // line named the group.
            if (instance <= 0)
                groupZeroSettings += settings;
            else
                for (const auto &setting : std::as_const(settings))
                    group->setSetting(setting.first, setting.second);
        } else if (head == QLatin1String("GUI-BACKGROUND-IMAGE-FILENAME")) {
            // Looked up again by key instead of using lineValue, so that the size limit applies;
            // the branches below that call scenarioLevelValue do the same.
            if (scenarioLevelValue(store, work, name, ScenarioLevelLargeBuffer, value)) {
                global->setHasBackgroundImage(true);
                global->setBackgroundImage(value);
            }
        } else if (head == QLatin1String("ALENET")) {
            // Changes a copy and stores it back whole, so networks from earlier ALENET lines are
            // kept, while a repeated name replaces its member list.
            QHash<QString, QStringList> networks = m_scenario->aleNetworks();
            const qsizetype brace = lineValue.indexOf(QLatin1Char('{'));
            if (brace < 0) {
                // Without "{" the whole value names a network without members.
                networks.insert(lineValue.trimmed(), QStringList());
            } else {
                // net1 {1,2,3} gives the network net1 with the members 1, 2 and 3. Blanks are
                // trimmed at the ends of the whole list, not around each member.
                QString members = lineValue.mid(brace + 1);
                members.remove(QLatin1Char('{'));
                members.remove(QLatin1Char('}'));
                networks.insert(lineValue.left(brace).trimmed(), members.trimmed().split(QLatin1Char(',')));
            }
            m_scenario->setAleNetworks(networks);
        } else if (head == QLatin1String("EXPERIMENT-NAME")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelSmallBuffer, value))
                global->setExperimentNameText(value);
        } else if (head == QLatin1String("NODE-PLACEMENT")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelLargeBuffer, value)) {
                // A word's position is the code given to setNodePlacement, so GRID is 1 and
                // EXTERNAL is 6; reordering the table would change the stored codes.
                static const char *const words[] = {"UNIFORM", "GRID", "RANDOM", "GROUP", "FILE", "PEDESTRIAN", "EXTERNAL"};
                int code = -1;
                // UNIFORM alone is accepted in any letter case, which is why the loop below starts
                // at 1 and runs only while no code is set.
                if (value.compare(QLatin1String("UNIFORM"), Qt::CaseInsensitive) == 0)
                    code = 0;
                for (int w = 1; code < 0 && w < 7; ++w) {
                    if (value == QLatin1String(words[w]))
                        code = w;
                }
                if (code < 0) {
                    // Leaves the pass at once: the remaining lines and the collected settings of
                    // group 0 are not applied.
                    writeToErrorLog(QStringLiteral("ERROR: Invalid NODE-PLACEMENT information."));
                    return false;
                }
                global->setNodePlacement(code);
            }
        } else if (head == QLatin1String("NODE-POSITION-FILE")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelLargeBuffer, value))
                global->setNodePositionFile(value);
        } else if (head == QLatin1String("SEED")) {
            if (returnCurrentLine(store, work.data(), name, int(work.size())))
                global->setSeed(int(std::strtol(work.data(), nullptr, 10)));
        } else if (head == QLatin1String("GRID-UNIT")) {
            if (scenarioLevelRead(store, "GRID-UNIT", large)) {
                bool ok = false;
                const double unit = QString::fromLatin1(large.data()).toDouble(&ok);
                global->setGridUnit(ok ? unit : 0.0);
            }
        } else if (head == QLatin1String("SIMULATION-TIME")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelSmallBuffer, value)) {
                // A private, writable copy for the parser, so whatever it does to its text leaves
                // value unchanged.
                QByteArray text = value.toLatin1();
                global->setSimulationTime(TimeStringToNanoseconds(text.data()));
            }
        } else if (head == QLatin1String("TERRAIN-DATA-TYPE")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelSmallBuffer, value)) {
                // Code 4 stands for every other type, NONE included. Codes 0 to 3 are positions in
                // the key table of findTerrainFileNames, so both places must change together.
                int code = 4;
                if (value == QLatin1String("DEM"))
                    code = 0;
                else if (value == QLatin1String("DTED"))
                    code = 1;
                else if (value == QLatin1String("CTDB"))
                    code = 2;
                else if (value == QLatin1String("CARTESIAN"))
                    code = 3;
                // Must be set before the next call, which reads the code back from the global
                // configuration to choose the filename key.
                global->setTerrainDataType(code);
                findTerrainFileNames(m_scenario);
            }
        } else if (head == QLatin1String("MOBILITY-GROUND-NODE")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelLargeBuffer, value)) {
                if (value == QLatin1String("YES")) {
                    global->setMobilityGroundNode(true);
                } else if (value == QLatin1String("NO")) {
                    global->setMobilityGroundNode(false);
                } else {
                    writeToErrorLog(QStringLiteral("ERROR: Invalid MOBILITY-GROUND-NODE. Should be YES | NO."));
                    return false;
                }
            }
        } else if (head == QLatin1String("COORDINATE-SYSTEM")) {
            if (returnCurrentLine(store, work.data(), name, int(work.size()))) {
                value = QString::fromLatin1(work.data());
                // Takes the dimensions or corners from the store by key, so their lines may stand
                // before or after this one.
                preprocessCoordinate(value, m_scenario);
                global->addVariable(QStringLiteral("COORDINATE-SYSTEM"), value, 0);
            }
        } else if (head == QLatin1String("TERRAIN-DATA-BOUNDARY-CHECK")) {
            // Unlike MOBILITY-GROUND-NODE, a word other than YES or NO is no error here and leaves
            // the setting as it was.
            if (scenarioLevelValue(store, work, name, ScenarioLevelLargeBuffer, value)) {
                if (value == QLatin1String("YES"))
                    global->setTerrainBoundaryCheck(true);
                else if (value == QLatin1String("NO"))
                    global->setTerrainBoundaryCheck(false);
            }
        } else if (head == QLatin1String("TERRAIN-FEATURES-SOURCE")) {
            // A file list stands for its files: its one scene object loads
            // them through the configuration, as a FILENAME's object does.
            for (int j = 0; j < store->lineCount; ++j) {
                // The scan covers the whole store and looks at neither qualifier nor index, so
                // each line with one of the three keys adds its own entry, wherever it stands.
                const char *other = store->parameterNames[j];
                if (other
                    && (std::strcmp(other, "TERRAIN-FEATURES-FILENAME") == 0 || std::strcmp(other, "SHAPEFILE-PATH") == 0
                        || std::strcmp(other, "TERRAIN-FEATURES-FILELIST") == 0))
                    global->terrainFeatureFiles().append(
                        QString::fromLatin1(store->valueTexts[j] ? store->valueTexts[j] : ""));
            }
        } else if (head == QLatin1String("GUI-CONFIG-LOCKED")) {
            if (scenarioLevelValue(store, work, name, ScenarioLevelSmallBuffer, value)) {
                if (value == QLatin1String("YES"))
                    global->setReadOnly(true);
                else if (value == QLatin1String("NO"))
                    global->setReadOnly(false);
            }
        } else if (!scenarioLevelIsDeclaration(name)) {
            // An unindexed line counts as index 0.
            const int index = instance < 0 ? 0 : int(qint16(instance));
            for (const ScenarioLevelArrayKey &key : ScenarioLevelArrayKeys) {
                if (std::strcmp(name, key.array) != 0)
                    continue;
                QString count = QLatin1String(key.absent);
                global->getVariable(QLatin1String(key.count), 0, count);
                // The count only grows. PROPAGATION-CHANNEL-FREQUENCY at index 2 raises a count of
                // 1 to 3, while a line at index 1 needs only 2 and leaves the 3 standing.
                if (count.toInt() < index + 1)
                    global->addVariable(QLatin1String(key.count), QString::number(index + 1), 0);
            }
        }
    }
    // If the scenario has no group 0 by now, the collected settings have no effect, so device
    // defaults alone never bring a group into being.
    if (!groupZeroSettings.isEmpty()) {
        for (SNodeGroup *group : m_scenario->nodeGroups()) {
            if (!group || group->id() != 0)
                continue;
            for (const auto &setting : std::as_const(groupZeroSettings))
                group->setSetting(setting.first, setting.second);
        }
    }
    return true;
}

// Rebuilds the terrain file list for the terrain type already set in the global configuration. The
// list is cleared first, so repeated calls do not pile up entries. Reading stops at the first
// instance that is absent, empty or not on disk, so files numbered after a gap are not taken.
void SFileInputHandler::findTerrainFileNames(S3DVisualizerScenario *scenario)
{
    if (!scenario || !scenario->configGlobal() || !m_nodeInput)
        return;
    SConfigGlobal *global = scenario->configGlobal();
    global->clearTerrainFiles();
    // Indexed by the terrain type code; a code outside 0 to 3 has no filename key and leaves the
    // list empty.
    static const char *const keys[] = {"DEM-FILENAME", "DTED-FILENAME", "CTDB-FILENAME", "CARTESIAN-FILENAME"};
    const int code = global->terrainDataType();
    if (code < 0 || code > 3)
        return;
    std::vector<char> buffer(ScenarioLevelLargeBuffer);
    int count = 0;
    // When the loop breaks, count equals the number of files added: with instances 0 and 1 usable
    // and 2 absent, it ends at 2.
    for (;; ++count) {
        bool found = false;
        // Only instance 0 may come from an unindexed line. If later instances could fall back too,
        // that one line might answer for every index and the loop would not reach an end.
        if (count == 0)
            found = scenarioLevelFirstInstance(m_nodeInput.get(), keys[code], buffer);
        else
            IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, m_nodeInput.get(), keys[code], count, false, &found,
                                  buffer.data(), int(buffer.size()));
        // After a miss the buffer may still hold the previous path, so found is tested before the
        // text is.
        const QString file = QString::fromLocal8Bit(buffer.data());
        if (!found || file.isEmpty() || !QFileInfo::exists(file))
            break;
        global->addTerrainFile(file);
    }
    // Written even when count is 0, so the variable then states that no file was usable. The other
    // two types have no such variable.
    if (code == 0)
        global->addVariable(QStringLiteral("NUM-DEM-FILES"), QString::number(count), 0);
    else if (code == 1)
        global->addVariable(QStringLiteral("NUM-DTED-FILES"), QString::number(count), 0);
}

// Stores the coordinate system code and one triple in the scenario settings. With code 1, corner 0
// selects the south-west and corner 1 the north-east corner, and any other corner stores the code
// alone. With any other code the triple is the terrain dimensions and corner is ignored.
void SFileInputHandler::coordinatePropertyInit(int code, double x, double y, double z, int unused1, int unused2,
                                               int corner, S3DVisualizerScenario *scenario)
{
    Q_UNUSED(unused1)
    Q_UNUSED(unused2)
    if (!scenario || !scenario->configGlobal())
        return;
    SScenarioSettings *settings = scenario->configGlobal()->settings();
    settings->coordinateSystem = code;
    double *target = nullptr;
    if (code == 1)
        target = corner == 0 ? settings->southWestCorner : corner == 1 ? settings->northEastCorner : nullptr;
    else
        target = settings->terrainDimensions;
    if (target) {
        target[0] = x;
        target[1] = y;
        target[2] = z;
    }
}

// Carries the coordinate keys that fit the given system into the settings and then refreshes the
// bounds. A name other than the two tested reads no keys, but the refresh still takes place.
void SFileInputHandler::preprocessCoordinate(const QString &coordinateSystem, S3DVisualizerScenario *scenario)
{
    if (!scenario || !scenario->configGlobal() || !m_nodeInput)
        return;
    const NodeInput *store = m_nodeInput.get();
    std::vector<char> buffer(ScenarioLevelLargeBuffer);
    Coordinates point;
    if (coordinateSystem == QLatin1String("CARTESIAN")) {
        if (scenarioLevelRead(store, "TERRAIN-DIMENSIONS", buffer)) {
            ParseCoordinateTriple(buffer.data(), point);
            // The corner argument is -1 because code 0 has dimensions and no corners.
            coordinatePropertyInit(0, point.common.c1, point.common.c2, point.common.c3, 0, 0, -1, scenario);
        }
    } else if (coordinateSystem == QLatin1String("LATLONALT")) {
        if (scenarioLevelRead(store, "TERRAIN-SOUTH-WEST-CORNER", buffer)) {
            ParseCoordinateTriple(buffer.data(), point);
            coordinatePropertyInit(1, point.common.c1, point.common.c2, point.common.c3, 0, 0, 0, scenario);
        }
        if (scenarioLevelRead(store, "TERRAIN-NORTH-EAST-CORNER", buffer)) {
            Coordinates other;
            ParseCoordinateTriple(buffer.data(), other);
            coordinatePropertyInit(1, other.common.c1, other.common.c2, other.common.c3, 0, 0, 1, scenario);
        }
    }
    SConfigGlobal *global = scenario->configGlobal();
    // The order matters: the settings are filled above, the bounds follow from them, and only then
    // is the rectangle read for the root hierarchy.
    global->updateTerrainBounds();
    if (SHierarchy *root = scenario->rootHierarchy()) {
        const QRectF rect = *global->terrainRect();
        root->writeBoundsVariables(rect.x(), rect.y(), rect.width(), rect.height());
    }
}

// Sets defaults before anything is read, so a null store or an interrupted read still leaves
// defined values. In system 0 the dimensions come straight from TERRAIN-DIMENSIONS; in system 1
// they are the latitude and longitude spans between the two corners.
void SFileInputHandler::terrainInitialize(TerrainRecord &record, const NodeInput *store)
{
    TerrainData &terrain = record.terrain;
    terrain.coordinateSystem = 0;
    terrain.terrainDataType = ELEVATION_NONE;
    terrain.origin = Coordinates();
    terrain.dimensions = Coordinates();
    record.boundaryCheck = true;
    if (!store)
        return;
    try {
        std::vector<char> buffer(ScenarioLevelLargeBuffer);
        if (scenarioLevelRead(store, "TERRAIN-DATA-TYPE", buffer)) {
            const QString type = QString::fromLatin1(buffer.data());
            if (type == QLatin1String("DEM")) {
                // DEM and DTED data imply system 1, set before the reader receives the terrain. A
                // COORDINATE-SYSTEM of CARTESIAN further down does not undo this and only leads to
                // a message.
                terrain.coordinateSystem = 1;
                terrain.terrainDataType = ELEVATION_DEM;
                DEM_Initialize(&terrain, store);
            } else if (type == QLatin1String("DTED")) {
                terrain.coordinateSystem = 1;
                terrain.terrainDataType = ELEVATION_DTED;
                SDtedTerrain::instance()->initialize(&terrain, store);
            } else if (type != QLatin1String("CTDB") && type != QLatin1String("CARTESIAN")
                       && type != QLatin1String("NONE")) {
                // CTDB, CARTESIAN and NONE pass without a message and leave the elevation type at
                // ELEVATION_NONE.
                scenarioLevelTerrainMessage(QStringLiteral("%1 terrain is not supported in the GUI\n").arg(type));
            }
        }
        // Only the exact word NO turns the check off; a missing key or other text keeps it on.
        if (scenarioLevelRead(store, "TERRAIN-DATA-BOUNDARY-CHECK", buffer) && std::strcmp(buffer.data(), "NO") == 0)
            record.boundaryCheck = false;
        if (scenarioLevelRead(store, "COORDINATE-SYSTEM", buffer)) {
            const QByteArray system(buffer.data());
            if (system == "CARTESIAN") {
                if (terrain.coordinateSystem == 1)
                    scenarioLevelTerrainMessage(
                        QStringLiteral("COORDINATE-SYSTEM must be LATLONALT for the specified TERRAIN-DATA-TYPE\n"));
            } else if (system == "LATLONALT") {
                terrain.coordinateSystem = 1;
            } else {
                // An unknown name is only reported; the system chosen so far stays in force.
                scenarioLevelTerrainMessage(QString::asprintf(
                    "\"COORDINATE-SYSTEM %s\" in the configuration file is invalid.\n"
                    "COORDINATE-SYSTEM should be either \"CARTESIAN\" or \"LATLONALT\"",
                    system.constData()));
            }
        }
        // This system keeps the default origin, and the corner keys are not read.
        if (terrain.coordinateSystem == 0) {
            if (scenarioLevelRead(store, "TERRAIN-DIMENSIONS", buffer))
                ParseCoordinateTriple(buffer.data(), terrain.dimensions);
            return;
        }
        // Declared ahead of the test because the north-east step below subtracts it as well.
        Coordinates southWest;
        if (scenarioLevelRead(store, "TERRAIN-SOUTH-WEST-CORNER", buffer)) {
            ParseCoordinateTriple(buffer.data(), southWest);
            // Only latitude and longitude are taken over; an altitude given with the corner does
            // not reach the origin.
            terrain.origin.common.c1 = southWest.common.c1;
            terrain.origin.common.c2 = southWest.common.c2;
        } else if (terrain.terrainDataType == ELEVATION_NONE) {
            // Reported only when there is no elevation source. With DEM or DTED the corner may be
            // left out, and the origin stays as it is.
            scenarioLevelTerrainMessage(
                QStringLiteral("\"TERRAIN-SOUTH-WEST-CORNER\" needs to be specified in the configuration file\n"
                               "with a value in (lat, lon) or (lat, lon, alt) format."));
        }
        if (scenarioLevelRead(store, "TERRAIN-NORTH-EAST-CORNER", buffer)) {
            Coordinates northEast;
            ParseCoordinateTriple(buffer.data(), northEast);
            const double swLat = southWest.common.c1, swLon = southWest.common.c2;
            const double neLat = northEast.common.c1, neLon = northEast.common.c2;
            if (neLat < swLat)
                scenarioLevelTerrainMessage(QString::asprintf(
                    "TERRAIN-NORTH-EAST-CORNER (%lf, %lf) is located south of\n"
                    "TERRAIN-SOUTH-WEST-CORNER (%lf, %lf).\nSo %lf should have been greater than %lf",
                    neLat, neLon, swLat, swLon, neLat, swLat));
            terrain.dimensions.common.c1 = neLat - swLat;
            // Longitude wraps at 180 degrees. From 170 to -170 the plain difference is -340, and
            // adding 360 gives the real span of 20 degrees.
            double span = neLon - swLon;
            if (span < 0)
                span += 360.0;
            terrain.dimensions.common.c2 = span;
        } else if (terrain.terrainDataType == ELEVATION_NONE) {
            scenarioLevelTerrainMessage(
                QStringLiteral("\"TERRAIN-NORTH-EAST-CORNER\" needs to be specified in the configuration file\n"
                               "with a value in (lat, lon) or (lat, lon, alt) format."));
        }
    } catch (const SFileIOException &e) {
        // A corrupt value or a cancellation ends the load; a terrain reader's
        // report does not.
        if (e.code() == SFileIOException::CorruptFile || e.code() == SFileIOException::CancelledByUser)
            throw;
        // Whatever was filled in before the exception stays in the record.
        e.handle();
    }
}

// Creates one group per index in use and notes which group keys the file states without an index
// or with a qualifier. The notes are cleared first, so a second load inherits nothing; if
// NUM-MOBILITY-GROUPS is missing or below 1, they stay empty and no group is made.
void SFileInputHandler::readPositionGroups()
{
    S3DVisualizerScenario *scenario = m_scenario;
    const NodeInput *store = m_nodeInput.get();
    m_positionGroupsDeclared = false;
    m_positionGroupScenarioValues.clear();
    m_positionGroupDeviceKeys.clear();
    if (!scenario || !store)
        return;
    bool found = false;
    int declared = 0;
    IO_ReadInt(IO_AnyNode, IO_AnyAddress, store, "NUM-MOBILITY-GROUPS", &found, &declared);
    if (!found || declared < 1)
        return;

    // A declared count beyond the highest index any group key uses would
    // only make empty groups; the keys a file states without an index are
    // scenario-wide values, not a group's.
    const QStringList &keys = SGroupData::positionGroupKeys();
    // From here on positionGroupKeyOff screens the group keys, even if no key turns out to have an
    // index and no group is made.
    m_positionGroupsDeclared = true;
    // Starts at -1 so that a file without indexed group keys gives a count of 0 below.
    int highest = -1;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *name = store->parameterNames ? store->parameterNames[i] : nullptr;
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        if (!name)
            continue;
        // The notes hold keys in upper case, while positionGroupKeyOff compares a key exactly as
        // it is passed.
        const QString key = QString::fromLatin1(name).toUpper();
        if (!keys.contains(key))
            continue;
        if (qualifier && *qualifier) {
            // Only the key is noted, not the node it was stated for. Such a line is neither a
            // scenario value nor does it raise the highest index.
            m_positionGroupDeviceKeys.insert(key);
            continue;
        }
        const int instance = store->instanceIndexes ? store->instanceIndexes[i] : -1;
        if (instance < 0)
            m_positionGroupScenarioValues.insert(
                key, QString::fromLatin1(store->valueTexts && store->valueTexts[i] ? store->valueTexts[i] : ""));
        else
            highest = std::max(highest, instance);
    }
    // Indexes start at 0, hence the added 1. With 5 declared and 2 as the highest index, 3 groups
    // are made and the difference is logged; with 2 declared and 6 as the highest index, 2 are
    // made.
    const int count = std::min(declared, highest + 1);
    if (count < declared)
        writeToErrorLog(QStringLiteral("NUM-MOBILITY-GROUPS is %1, but the file states keys for %2 groups only.\n")
                            .arg(declared)
                            .arg(count));

    QByteArray buffer(IO_ScratchValueSize, '\0');
    for (int i = 0; i < count; ++i) {
        // Owned here until the scenario accepts it. The pointer is released only when addGroup
        // returns true, so a refused group is deleted at the end of the pass.
        auto group = std::make_unique<SGroupData>();
        group->setPlacementType(3);
        // Group numbers start at 1 while file indexes start at 0, so index 0 becomes group 1.
        group->setGroupNumber(i + 1);
        for (const QString &key : keys) {
            // All reads share this buffer, so it is wiped to keep one key's text out of the next.
            buffer.fill('\0');
            bool present = false;
            // Fallback is off, because an unindexed line is a scenario-wide value and must not be
            // read as this group's own.
            IO_ReadStringInstance(IO_AnyNode, IO_AnyAddress, store, key.toLatin1().constData(), i, false, &present,
                                  buffer.data(), IO_ScratchValueSize);
            if (!present)
                continue;
            const QString value = QString::fromLatin1(buffer.constData());
            // MOBILITY-GROUP is used twice: its members are parsed into the group, and its text is
            // also kept as a variable like that of the other keys.
            if (key == QLatin1String("MOBILITY-GROUP"))
                parametersReadGroupMembers(group.get(), value);
            if (!value.isEmpty())
                group->setVariable(new SModVariableEntry(key, value, i));
        }
        // The scenario names the group, gives it index i and counts it.
        if (scenario->addGroup(group.get()))
            group.release();
    }
}

// True means that the file gives this group key no value at the level asked about. At scenario
// level, a key stated without an index gives false and its text is placed in value. For keys
// outside the group list, or when no groups are declared, the result is false and value is left
// alone.
bool SFileInputHandler::positionGroupKeyOff(const QString &key, bool scenarioLevel, QString &value) const
{
    // Built once, on the first call. Its begin and end come from two separate calls, so
    // positionGroupKeys must return the same list object each time and not a copy.
    static const QSet<QString> keys(SGroupData::positionGroupKeys().cbegin(), SGroupData::positionGroupKeys().cend());
    // Asked for every parameter of every device: a set, not a list scan.
    if (!m_positionGroupsDeclared || !keys.contains(key))
        return false;
    // One qualified line is enough to keep the key on for every device, since the notes do not
    // record which node it was for.
    if (!scenarioLevel)
        return !m_positionGroupDeviceKeys.contains(key);
    const auto it = m_positionGroupScenarioValues.constFind(key);
    if (it == m_positionGroupScenarioValues.constEnd())
        return true;
    value = it.value();
    return false;
}
