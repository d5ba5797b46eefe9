/*
 * Gives a batch of new nodes their ids, random seeds and starting positions. placeNodes stores the
 * request in members, numbers the nodes, has classifyNodes build fresh records and then has
 * checkNodeCount run the placing step for their kind. Each step writes positions into the records
 * and marks the ones it placed, and only marked records end up in m_placedIndices. Random and
 * uniform placement draw from one generator seeded per request, while pedestrian placement draws
 * from a RandomDistribution seeded by the scenario. The end of the file holds those distributions,
 * and the start holds the parsing of position file lines.
 */
#include "ConfigFileParser/SNodePlacementEngine.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
// Metres per degree on a sphere of radius 6375000 m.
constexpr double kPlacementMetresPerDegree = 111264.73981463851;

S3DVisualizerScenario *placementCurrentScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void placementLog(const QString &message, bool error)
{
    ConfigLog::write(message, error);
}

// Nodes and switches share one range of ids, so both lists count. Without a scenario the result is
// 0 and new ids start at 1.
int placementHighestNodeId(const S3DVisualizerScenario *scenario)
{
    int highest = 0;
    if (!scenario)
        return highest;
    for (const SNode3D *node : scenario->nodes())
        highest = std::max(highest, node->id());
    for (const SSwitch3D *sw : scenario->switches())
        highest = std::max(highest, sw->id());
    return highest;
}

// Writes a placed position into a node's current element.
void placementWriteNode(NodePlacementRecord &record, double c1, double c2)
{
    MobilityData &data = record.mobility;
    data.current.sequenceNumber = data.nextSequenceNumber;
    data.current.time = 0;
    data.current.position.common.c1 = c1;
    data.current.position.common.c2 = c2;
    data.current.position.common.c3 = 0.0;
    data.current.orientation = Orientation();
    data.current.speed = 0.0;
}

// One arg() call fills both %1 places, while %2 and %3 are separate markers, so n is passed twice.
QString placementTooManyText(const QString &kind, int n)
{
    return QStringLiteral("Warning: Number of %1 Placement nodes found more than specified node %2,"
                          "                        , hence considering only %3 nodes under %1 Placement.\n")
        .arg(kind)
        .arg(n)
        .arg(n);
}

// Hands the first count records of one placement kind to place, in order.
template<typename Place>
void placementForEachOfKind(std::vector<NodePlacementRecord> &records, int kind, int count, Place place)
{
    // place receives the element inside the vector, not a copy, so callers can work out its index
    // from its address. It must not resize the vector.
    int placed = 0;
    for (NodePlacementRecord &record : records) {
        if (placed >= count)
            break;
        if (record.placementKind != kind)
            continue;
        place(record);
        ++placed;
    }
}

// Moves *next on to the next record of one placement kind. False, after the
// warning that more such nodes were asked for, when none is left.
bool placementSeekKind(const std::vector<NodePlacementRecord> &records, size_t *next, int kind,
                       const QString &kindName, int nodeCount)
{
    // The search starts at *next itself, so a caller has to step past a record once it is filled,
    // or the same one is found again.
    while (*next < records.size() && records[*next].placementKind != kind)
        ++*next;
    if (*next < records.size())
        return true;
    placementLog(placementTooManyText(kindName, nodeCount), false);
    return false;
}
bool positionSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')
        || c == QLatin1Char('#');
}
} // namespace

// Splits a line at runs of separators: "5 0S (10, 20, 3)" gives 5, 0S, 10, 20, 3 and an empty
// field after the closing bracket. The fields are views into the caller's text and are valid only
// while that text is unchanged. A line with too few fields gives an empty list.
void NodePositionFields(QStringView line, QList<QStringView> &fields)
{
    fields.clear();
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('#')))
        return;
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        line.truncate(hash);
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        if (!positionSeparator(line[i])) {
            ++i;
            continue;
        }
        fields.append(line.sliced(start, i - start));
        while (i < n && positionSeparator(line[i]))
            ++i;
        start = i;
    }
    // The rest is added even when it is empty, which is how "5 0S (10, 20)" reaches five fields
    // without an altitude.
    fields.append(line.sliced(start));
    // Five fields are the minimum, so a caller with a non-empty list may read indices 0 to 4
    // without checking.
    if (fields.size() <= 4)
        fields.clear();
}

QList<QStringView> NodePositionFields(QStringView line)
{
    QList<QStringView> fields;
    NodePositionFields(line, fields);
    return fields;
}

double NodePositionTimeNumber(QStringView field)
{
    // The digits and points in order, read without a locale; a number too
    // long for the buffer is no time anyone writes, and counts as 0.
    char digits[64];
    size_t length = 0;
    bool hasDigit = false;
    for (QChar c : field) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('.'))
            continue;
        // Tested before the write below, so a 65th character ends the parse instead of overrunning
        // the buffer.
        if (length == sizeof digits)
            return 0.0;
        hasDigit = hasDigit || digit;
        digits[length++] = char(c.unicode());
    }
    if (!hasDigit)
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits, digits + length, value);
    // The whole buffer has to be one number: "1.5S" leaves 1.5 and is read, but "1.2.3" stops at
    // the second point and gives 0.
    if (error != std::errc() || end != digits + length || !std::isfinite(value))
        return 0.0;
    return value;
}

NodePositionTime NodePositionTimeOf(QStringView field)
{
    NodePositionTime time;
    time.number = NodePositionTimeNumber(field);
    // Whatever is not part of the number is gathered as the unit, so "+5MS" gives 5 and MS. A
    // field without a unit gets S.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        const bool number = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        // A leading sign belongs to the number, not to the unit.
        if (!number && !(i == 0 && c == QLatin1Char('+')))
            time.unit.append(c);
    }
    if (time.unit.isEmpty())
        time.unit = QStringLiteral("S");
    return time;
}

bool NodePositionId(QStringView field, int *id)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    // The largest int is refused as well: placeNodes numbers new nodes from the highest id plus
    // one, which has to fit an int. On failure *id is left as it was.
    if (!ok || value < 1 || value == std::numeric_limits<int>::max())
        return false;
    *id = value;
    return true;
}

SNodePlacementEngine::SNodePlacementEngine()
    : SNodePlacementEngine(placementCurrentScenario())
{
}

// Takes the placement area from the scenario's settings. Without a scenario or its global
// settings, the members keep their initial values, and placeNodes can still supply an area.
SNodePlacementEngine::SNodePlacementEngine(S3DVisualizerScenario *scenario)
    : m_scenario(scenario)
{
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    if (!global)
        return;
    const SScenarioSettings *settings = global->settings();
    m_coordinateSystem = settings->coordinateSystem;
    m_scenarioSeed = unsigned(settings->seed);
    // Cartesian terrain starts at the unchanged origin and has its extent as dimensions. Otherwise
    // the south-west corner is the origin and the dimensions are spans: corners (10, 20) and (11,
    // 22) give 1 and 2.
    if (m_coordinateSystem == 0) {
        m_dimensions.common.c1 = settings->terrainDimensions[0];
        m_dimensions.common.c2 = settings->terrainDimensions[1];
    } else {
        m_origin.common.c1 = settings->southWestCorner[0];
        m_origin.common.c2 = settings->southWestCorner[1];
        m_dimensions.common.c1 = settings->northEastCorner[0] - settings->southWestCorner[0];
        m_dimensions.common.c2 = settings->northEastCorner[1] - settings->southWestCorner[1];
    }
}

SNodePlacementEngine::~SNodePlacementEngine() = default;

// On Cartesian terrain this is 1, so the divisions by it in the placing steps change nothing
// there.
double SNodePlacementEngine::metresPerUnit() const
{
    return m_coordinateSystem == 0 ? 1.0 : kPlacementMetresPerDegree;
}

// Stores the request, then numbers, classifies and places the nodes. The order matters: the
// highest id must be known before the records are numbered, and the records must be classified
// before the placing steps can look for their kind.
void SNodePlacementEngine::placeNodes(int &nodeCount, const QString &deviceType, int &seed,
                                      const QString &placementKind, double &gridUnit,
                                      std::vector<NodePlacementRecord> &records, TerrainData *area, int groupNumber,
                                      const QString &positionFile)
{
    if (!positionFile.isEmpty()) {
        m_positionFile = positionFile;
        m_positionFileGiven = true;
    } else {
        // The path from an earlier call stays in m_positionFile; only the flag says that this call
        // gave none.
        m_positionFileGiven = false;
    }
    m_nodeCount = std::max(nodeCount, 0);
    m_deviceType = deviceType;
    m_seed = unsigned(seed);
    m_placementKind = placementKind;
    // The spacing is cut to a whole number, so 12.7 becomes 12. NaN, infinity and values outside
    // the int range become 0, because converting them to int is undefined.
    m_gridUnit = std::isfinite(gridUnit) && std::fabs(gridUnit) < 2147483647.0 ? int(gridUnit) : 0;
    // A given area replaces the one taken from the settings and stays in force for later calls
    // that pass none. m_area keeps the pointer itself, so the caller's object must outlive any
    // external placement that reads it.
    if (area) {
        m_origin = area->origin;
        m_dimensions = area->dimensions;
        m_area = area;
    }

    S3DVisualizerScenario *scenario = m_scenario;
    const int highest = placementHighestNodeId(scenario);
    std::vector<int> ids;
    ids.reserve(size_t(m_nodeCount));
    // With a highest id of 7 and three nodes, the ids are 8, 9 and 10. File placement later
    // replaces them with the ids in the file.
    for (int i = 1; i <= m_nodeCount; ++i)
        ids.push_back(highest + i);

    int groupIndex = 0;
    // Group numbers count from 1, so 3 becomes index 2. A number of 0 takes the count of existing
    // groups as the index, which is the one after the last group, and a count of -1 is treated as
    // 0.
    if (groupNumber != 0) {
        groupIndex = groupNumber - 1;
    } else if (scenario) {
        groupIndex = scenario->mobilityGroupCount();
        if (groupIndex == -1)
            groupIndex = 0;
    }
    RandomState generator;
    // The group index moves the table entry, so groups placed with the same seed get different
    // sequences. Seed 1 and index 2 select entry 1 + 7 * 3 + 17 * 2 = 56.
    RANDOM_SeedFromTable(generator, m_seed, 3, unsigned(groupIndex), 0);

    int counts[kPlacementKindCount] = {};
    classifyNodes(m_nodeCount, ids, records, counts, m_seed);
    checkNodeCount(m_nodeCount, records, counts, generator);
}

// Builds one fresh record per node and gives them all the kind named by m_placementKind. The names
// are matched exactly, case included; any other text, GROUP among them, falls back to random
// placement with a warning for each node.
void SNodePlacementEngine::classifyNodes(int count, const std::vector<int> &nodeIds,
                                         std::vector<NodePlacementRecord> &records,
                                         int (&counts)[kPlacementKindCount], unsigned seed)
{
    // Clearing first makes resize create default records, so nothing from an earlier use of the
    // vector survives.
    records.clear();
    records.resize(size_t(std::max(count, 0)));
    std::fill(std::begin(counts), std::end(counts), 0);
    int kind = PLACEMENT_RANDOM;
    bool known = true;
    if (m_placementKind == QLatin1String("RANDOM"))
        kind = PLACEMENT_RANDOM;
    else if (m_placementKind == QLatin1String("UNIFORM"))
        kind = PLACEMENT_UNIFORM;
    else if (m_placementKind == QLatin1String("GRID"))
        kind = PLACEMENT_GRID;
    else if (m_placementKind == QLatin1String("PEDESTRIAN"))
        kind = PLACEMENT_PEDESTRIAN;
    else if (m_placementKind == QLatin1String("FILE"))
        kind = PLACEMENT_FILE;
    else if (m_placementKind == QLatin1String("EXTERNAL"))
        kind = PLACEMENT_EXTERNAL;
    else
        known = false;
    for (size_t i = 0; i < records.size(); ++i) {
        NodePlacementRecord &record = records[i];
        record.nodeId = i < nodeIds.size() ? nodeIds[i] : 0;
        record.unused = 0;
        if (!known)
            placementLog(QStringLiteral("Unknown NODE-PLACEMENT type : %1, assuming Random Placement type.\n")
                             .arg(m_placementKind),
                         false);
        record.placementKind = kind;
        ++counts[kind];
        // Each node gets its own generator state from the seed and its id: seed 1 and node 8
        // select entry 1 + 7 * 8 = 57.
        RANDOM_SeedFromTable(record.mobility.seed, seed, unsigned(record.nodeId), 0, 0);
    }
}

// Runs the placing steps once the counts add up to the requested number, and collects the indices
// of the placed records in ascending order. On a mismatch nothing is placed and the index list
// stays empty.
void SNodePlacementEngine::checkNodeCount(int count, std::vector<NodePlacementRecord> &records,
                                          const int (&counts)[kPlacementKindCount], RandomState &generator)
{
    m_placedIndices.clear();
    qint64 total = 0;
    for (int c : counts)
        total += c;
    if (total != count) {
        placementLog(QStringLiteral("Error: Total Number of nodes should be equal to %1.\n").arg(count), true);
        return;
    }
    // Each placing step marks what it placed; whatever stays unmarked
    // must not create or move a device.
    m_placed.assign(records.size(), 0);
    // m_placed must already have one entry per record here, because the steps mark records by
    // index.
    placeByKind(counts, records, generator);
    for (size_t i = 0; i < m_placed.size(); ++i) {
        if (m_placed[i])
            m_placedIndices.push_back(int(i));
    }
    m_placed.clear();
}

// classifyNodes gives all records of a request the same kind, so at most one of these steps runs
// per request. The tests for a positive count also protect placeUniform, which divides by its
// count.
void SNodePlacementEngine::placeByKind(const int (&counts)[kPlacementKindCount],
                                       std::vector<NodePlacementRecord> &records, RandomState &generator)
{
    if (counts[PLACEMENT_RANDOM] > 0)
        placeRandom(counts[PLACEMENT_RANDOM], records, generator);
    if (counts[PLACEMENT_UNIFORM] > 0)
        placeUniform(counts[PLACEMENT_UNIFORM], records, generator);
    if (counts[PLACEMENT_GRID] > 0)
        placeGrid(counts[PLACEMENT_GRID], records);
    if (counts[PLACEMENT_FILE] > 0)
        placeFromFile(counts[PLACEMENT_FILE], records);
    if (counts[PLACEMENT_PEDESTRIAN] > 0)
        placePedestrianNodes(int(records.size()), counts[PLACEMENT_PEDESTRIAN], records.data());
    if (counts[PLACEMENT_EXTERNAL] > 0)
        placeExternal(counts[PLACEMENT_EXTERNAL], records);
}

void SNodePlacementEngine::placeRandom(int count, std::vector<NodePlacementRecord> &records, RandomState &generator)
{
    const double d1 = m_dimensions.common.c1 / metresPerUnit();
    const double d2 = m_dimensions.common.c2 / metresPerUnit();
    placementForEachOfKind(records, PLACEMENT_RANDOM, count, [&](NodePlacementRecord &record) {
        // The draws go into named values because C++ does not fix the order in which function
        // arguments are evaluated. Swapping them would exchange the two coordinates' random values
        // and change the result for a given seed.
        const double u1 = RANDOM_UniformDraw(generator);
        const double u2 = RANDOM_UniformDraw(generator);
        placementWriteNode(record, m_origin.common.c1 + d1 * u1, m_origin.common.c2 + d2 * u2);
        markPlaced(size_t(&record - records.data()));
    });
}

// Divides the area into roughly square cells and puts one node at a random point in each. Seven
// nodes on 100 by 100 give a side of about 37.8, so 3 columns and 3 rows, with a single node in
// the last row.
void SNodePlacementEngine::placeUniform(int count, std::vector<NodePlacementRecord> &records,
                                        RandomState &generator)
{
    const double d1 = m_dimensions.common.c1 / metresPerUnit();
    const double d2 = m_dimensions.common.c2 / metresPerUnit();
    const double cellArea = d1 * d2 / count;
    const double side = std::sqrt(cellArea);
    const double columnsReal = std::ceil(d1 / side);
    // A degenerate area (no width or height) still gets one column.
    const int columns = std::isfinite(columnsReal) && columnsReal >= 1.0 && columnsReal < 2147483647.0
        ? int(columnsReal)
        : 1;
    // Integer division rounded up: 7 nodes in 3 columns need 6 / 3 + 1 = 3 rows. Columns times
    // rows is therefore at least count, which is why the row loop needs no bound of its own.
    const int rows = (count - 1) / columns + 1;
    const double cellWidth = d1 / columns;
    const double cellHeight = d2 / rows;

    size_t next = 0;
    int placed = 0;
    for (int r = 0; placed < count; ++r) {
        for (int k = 0; k < columns && placed < count; ++k) {
            if (!placementSeekKind(records, &next, PLACEMENT_UNIFORM, QStringLiteral("Uniform"), m_nodeCount))
                return;
            const double u1 = RANDOM_UniformDraw(generator);
            const double u2 = RANDOM_UniformDraw(generator);
            placementWriteNode(records[next], u1 * cellWidth + cellWidth * k + m_origin.common.c1,
                               u2 * cellHeight + cellHeight * r + m_origin.common.c2);
            markPlaced(next);
            ++next;
            ++placed;
        }
    }
}

// Places nodes at the corners of a square lattice starting at the origin, with the second
// coordinate moving fastest. Five nodes use a side of 3: three nodes at the first step of c1 and
// two at the next.
void SNodePlacementEngine::placeGrid(int count, std::vector<NodePlacementRecord> &records)
{
    const double d1 = m_dimensions.common.c1 / metresPerUnit();
    const double d2 = m_dimensions.common.c2 / metresPerUnit();
    const int side = int(std::ceil(std::sqrt(double(count))));
    double g = m_gridUnit / metresPerUnit();
    // While dragging on Cartesian terrain, the spacing follows from the area instead of the grid
    // unit: the smaller gap is taken so that the lattice fits both ways. Nine nodes on 200 by 100
    // have gaps of 100 and 50, so the spacing is 50.
    if (m_coordinateSystem == 0 && m_dragging) {
        if (side > 1) {
            const double gx = d1 / (side - 1);
            const double gy = d2 / (side - 1);
            g = gy < gx - 0.00000001 ? gy : gx;
        } else {
            // A single node belongs at the area's origin.
            g = 0.0;
        }
    }
    // A side of n nodes spans n - 1 gaps. The full square is tested even if its last lines would
    // stay empty, and a refusal leaves all records unmarked.
    if ((side - 1) * g > d1 || (side - 1) * g > d2) {
        placementLog(QStringLiteral("Grid unit is too large to fit in the specified terrain dimensions."), true);
        placementLog(QStringLiteral("Warning: %1 Grid Placement nodes are not placed.\n").arg(count), false);
        return;
    }
    size_t next = 0;
    int placed = 0;
    for (int i = 0; i < side && placed < count; ++i) {
        for (int j = 0; j < side && placed < count; ++j) {
            if (!placementSeekKind(records, &next, PLACEMENT_GRID, QStringLiteral("Grid"), m_nodeCount))
                return;
            placementWriteNode(records[next], m_origin.common.c1 + i * g, m_origin.common.c2 + j * g);
            markPlaced(next);
            ++next;
            ++placed;
        }
    }
}

// Reads initial positions and ids from the position file, one usable line per record, until count
// records are filled. Unusable lines are skipped before a record is chosen, so they do not use one
// up.
void SNodePlacementEngine::placeFromFile(int count, std::vector<NodePlacementRecord> &records)
{
    QFile file(m_positionFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString text = QStringLiteral("Specified Node position file %1 could not be located.\n Placing "
                                            "nodes at canvas origin.")
                                 .arg(m_positionFile);
        // A batch run shows no box: the text goes to the error log.
        if (SMessageBox::isUnattended())
            placementLog(text, false);
        else
            SMessageBox::information(BUFMainWindow::instance(), QStringLiteral("File Error"), text);
        placementLog(QStringLiteral("Warning: %1 File Placement nodes are not placed.\n").arg(count), false);
        return;
    }
    // Looked up once per line: hash sets keep a long file linear.
    const QSet<int> excluded(m_excludedIds.cbegin(), m_excludedIds.cend());
    QSet<int> used;
    if (S3DVisualizerScenario *scenario = m_scenario) {
        used.reserve(scenario->nodes().size() + scenario->switches().size());
        for (const SNode3D *node : scenario->nodes())
            used.insert(node->id());
        for (const SSwitch3D *sw : scenario->switches())
            used.insert(sw->id());
    }
    QTextStream in(&file);
    size_t next = 0;
    int filled = 0;
    QString line;
    QList<QStringView> fields;
    while (filled < count && in.readLineInto(&line)) {
        NodePositionFields(line, fields);
        if (fields.isEmpty())
            continue;
        int nodeId = 0;
        if (!NodePositionId(fields.at(0), &nodeId) || excluded.contains(nodeId) || used.contains(nodeId))
            continue;
        // Only initial positions are wanted, so lines with a time above 0 are passed over whatever
        // their unit. A time that cannot be read counts as 0 and the line is kept.
        if (NodePositionTimeNumber(fields.at(1)) > 0)
            continue;
        bool ok1 = false;
        bool ok2 = false;
        const double c1 = fields.at(2).toDouble(&ok1);
        const double c2 = fields.at(3).toDouble(&ok2);
        if (!ok1 || !ok2 || !std::isfinite(c1) || !std::isfinite(c2))
            continue;
        if (!placementSeekKind(records, &next, PLACEMENT_FILE, QStringLiteral("File"), m_nodeCount))
            return;
        NodePlacementRecord &record = records[next];
        record.nodeId = nodeId;
        // Only the position is written here. The rest of the current element keeps the defaults
        // from classifyNodes, including the sequence number of -1.
        Coordinates &position = record.mobility.current.position;
        position.common.c1 = c1;
        position.common.c2 = c2;
        // An empty or unreadable altitude reads as 0 and does not reject the line, unlike the
        // first two coordinates.
        const double c3 = fields.at(4).toDouble();
        position.common.c3 = std::isfinite(c3) ? c3 : 0.0;
        // A second initial line of the same id would make a second device
        // with that id: the first one counts.
        used.insert(nodeId);
        markPlaced(next);
        ++next;
        ++filled;
    }
    if (filled < count)
        placementLog(QStringLiteral("Warning: Node position file %1 has initial positions for %2 of %3 File "
                                    "Placement nodes; the others are not placed.\n")
                         .arg(m_positionFile)
                         .arg(filled)
                         .arg(count),
                     false);
}

// Puts all external nodes at one point, a millionth of the area's size in from the origin: 1000 m
// of Cartesian extent gives an offset of 0.001 m. Each node also gets that point as a destination
// at time 0.
void SNodePlacementEngine::placeExternal(int count, std::vector<NodePlacementRecord> &records)
{
    const double d1 = m_dimensions.common.c1 / metresPerUnit();
    const double d2 = m_dimensions.common.c2 / metresPerUnit();
    placementForEachOfKind(records, PLACEMENT_EXTERNAL, count, [&](NodePlacementRecord &record) {
        placementWriteNode(record, m_origin.common.c1 + d1 / 1000000, m_origin.common.c2 + d2 / 1000000);
        MobilityData &data = record.mobility;
        data.current.position.type = m_coordinateSystem == 0 ? 1 : 2;
        // This has to come before the destination is added, since the destination is given the
        // position as it stands at that moment.
        if (data.groundNode && m_area)
            SetGroundAltitude(*m_area, data.current.position);
        AddMobilityDestination(data, 0, data.current.position, Orientation());
        markPlaced(size_t(&record - records.data()));
    });
}

// ---- pedestrian placement ----------------------------------------------

namespace {

// One source shared by all engines. Being a local static, it is created on first use and can be
// set before any engine exists.
SNodePlacementEngine::StationSource &placementStationSource()
{
    static SNodePlacementEngine::StationSource source;
    return source;
}

} // namespace

// A list given to this engine wins even when it is empty. Otherwise the shared source is asked on
// each call, and an unset source gives no stations.
QList<QPointF> SNodePlacementEngine::pedestrianStations() const
{
    if (m_stationsGiven)
        return m_stations;
    const StationSource &source = placementStationSource();
    return source ? source() : QList<QPointF>();
}

void SNodePlacementEngine::setStationSource(StationSource source)
{
    placementStationSource() = std::move(source);
}

// Sends each pedestrian node to a randomly picked station; several nodes may share one. The
// generator is local and starts from the scenario seed on every call, so the same seed, stations
// and count repeat the same picks.
void SNodePlacementEngine::placePedestrianNodes(int n, int count, NodePlacementRecord *records)
{
    if (!records || n <= 0 || count <= 0)
        return;
    const QList<QPointF> stations = pedestrianStations();
    RandomDistribution pick;
    pick.kind = RandomDistribution::Uniform;
    pick.p1 = 0;
    pick.p2 = int(std::min<qsizetype>(stations.size(), 2147483647));
    // The seed is split low word first: 0x00012345 gives 0x2345 and 0x0001.
    pick.seed.words[0] = std::uint16_t(m_scenarioSeed & 0xFFFF);
    pick.seed.words[1] = std::uint16_t((m_scenarioSeed >> 16) & 0xFFFF);
    pick.seed.words[2] = 0;
    // Leaving here also protects the clamp below, whose upper bound would be -1 and lie under its
    // lower bound.
    if (stations.isEmpty()) {
        placementLog(QStringLiteral("Warning: No pedestrian stations found; %1 Pedestrian Placement nodes are not "
                                    "placed.\n")
                         .arg(count),
                     false);
        return;
    }
    int placed = 0;
    for (int i = 0; i < n && placed < count; ++i) {
        NodePlacementRecord &record = records[i];
        // Skipped before a pick is made, so records of other kinds do not shift the sequence.
        if (record.placementKind != PLACEMENT_PEDESTRIAN)
            continue;
        // A draw of exactly 1 gives p2: that is the last station.
        const int index = std::clamp(pick.sample(), 0, int(stations.size()) - 1);
        const QPointF &station = stations.at(index);
        placementWriteNode(record, station.x(), station.y());
        markPlaced(size_t(i));
        ++placed;
    }
}

// ---- random distributions ------------------------------------------------

namespace {
QMap<QString, RandomDistribution::TablePairs> &randomDistributionTables()
{
    static QMap<QString, RandomDistribution::TablePairs> tables;
    return tables;
}

// Cuts towards zero, so 7.9 gives 7 and -7.9 gives -7. Values beyond the int range stop at its
// limits, while NaN and infinity give 0.
int randomDistributionTrunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

// The polar method: x1 * sqrt(-2 ln s / s), before scaling.
double randomDistributionGaussian(RandomState &state)
{
    // A point is drawn in the square from -1 to 1 and kept only inside the unit circle. Zero is
    // refused because its logarithm is infinite. The number of draws used therefore varies, and
    // the limit bounds the loop. For x1 = x2 = 0.5, s is 0.5 and the result is about 0.83.
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        const double x1 = 2 * RANDOM_UniformDraw(state) - 1;
        const double x2 = 2 * RANDOM_UniformDraw(state) - 1;
        const double s = x1 * x1 + x2 * x2;
        if (s != 0.0 && s <= 1.0)
            return x1 * std::sqrt(-2 * std::log(s) / s);
    }
    return 0.0;
}
} // namespace

// Tables are shared by all distributions, and registering a name again replaces its pairs.
void RandomDistribution::registerTable(const QString &name, const TablePairs &pairs)
{
    randomDistributionTables().insert(name, pairs);
}

double RandomDistribution::tableValue(const QString &name, double u)
{
    if (u < 0)
        return 0.0;
    const auto it = randomDistributionTables().constFind(name);
    if (it == randomDistributionTables().constEnd())
        return 0.0;
    // Adds up the probabilities and returns the first value whose running sum exceeds u. With the
    // pairs (10, 0.5) and (20, 0.5), 0.3 gives 10 and 0.5 gives 20.
    double sum = 0.0;
    for (const QPair<double, double> &pair : *it) {
        sum = std::min(sum + pair.second, 1.0);
        if (sum > u)
            return pair.first;
    }
    return 0.0;
}

// Draws one value of the configured kind and advances seed, so successive calls continue one
// sequence. None and Deterministic use no draw.
int RandomDistribution::sample()
{
    switch (kind) {
    case None:
        return 0;
    case Table:
        return randomDistributionTrunc(tableValue(tableName, RANDOM_UniformDraw(seed)));
    case Deterministic:
        return p1;
    case Uniform: {
        const double u = RANDOM_UniformDraw(seed);
        // The difference is formed in double so that it cannot overflow an int. For 10 to 20, a
        // draw of 0.55 gives 5.5, cut to 5, and so 15.
        return randomDistributionTrunc(u * (double(p2) - p1)) + p1;
    }
    case UniformInclusive: {
        const double u = RANDOM_UniformDraw(seed);
        // The extra 1 gives p2 a full share: from 10 to 20, a draw of 0.95 gives 10.45, cut to 10,
        // and so 20.
        return randomDistributionTrunc(u * (double(p2) - p1 + 1)) + p1;
    }
    case Exponential:
        // Inverts the exponential distribution with mean p1: for 100, a draw of 0.5 gives 69. A
        // draw of 0 has an infinite logarithm, which the truncation turns into 0.
        return randomDistributionTrunc(-double(p1) * std::log(RANDOM_UniformDraw(seed)));
    case Gaussian:
        return randomDistributionTrunc(randomDistributionGaussian(seed) * q);
    case TruncatedPareto:
    case TruncatedParetoAlt: {
        const double u = RANDOM_UniformDraw(seed);
        // a and b are the Pareto distribution function at p2 and p3, so a uniform x between them
        // inverts to a value between those bounds. With p1 = p2 = 10, p3 = 20 and q = 1, they are
        // 0 and 0.5; a draw of 0.5 gives x = 0.25 and 10 / 0.75, cut to 13.
        const double a = 1 - std::pow(double(p1) / p2, q);
        const double b = 1 - std::pow(double(p1) / p3, q);
        const double x = a + u * (b - a);
        return randomDistributionTrunc(p1 / std::pow(1 - x, 1 / q));
    }
    case Pareto:
        // p1 is the smallest value and q the shape: for 100 and 2, a draw of 0.75 gives 100 / 0.5
        // = 200. A draw of 1 divides by zero and ends as 0.
        return randomDistributionTrunc(p1 / std::pow(1 - RANDOM_UniformDraw(seed), 1 / q));
    case ShiftedPareto:
        // Taking p1 off makes the values start at 0, so the same draw as in the Pareto case gives
        // 100.
        return randomDistributionTrunc(p1 / std::pow(1 - RANDOM_UniformDraw(seed), 1 / q) - p1);
    case GaussianRounded:
        // Rounds before the cut, unlike Gaussian: a scaled value of 6.66 gives 7 here and 6 there.
        return randomDistributionTrunc(std::round(randomDistributionGaussian(seed) * q));
    default:
        ConfigLog::warning(QStringLiteral("Error: Illegal type of distribution."));
        return 0;
    }
}
