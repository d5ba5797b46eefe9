/*
 * Reads a node position file twice: a checking pass before nodes are placed and a detail pass once
 * they are in the scenario. The first pass tests each non-blank line, sorts the starting positions
 * by where they lie, and puts its errors and questions to a callback. Its result holds the ids to
 * place and those to leave out. The second pass looks the placed devices up by id, sets their
 * angles and adds waypoints for later times. The caller carries file name, ids and scenario
 * between them, since neither pass keeps state. A separate helper lists the placement strategies
 * from the mobility settings file.
 */
#include "Wizards/SNodePositionFile.h"

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The wizard hands the area's extents in metres; the file speaks degrees.
constexpr double kPositionFileMetresPerDegree = 111264.73981463851;

// The values are compared with the coordinateSystem number of the scenario settings, so they must
// keep these numbers.
enum CoordinateSystem { Cartesian = 0, LatLon = 1 };

// One axis of the two rectangles: the base values decide inside or outside,
// the suggested ones grow to what would hold every node seen so far.
struct Axis
{
    // An extent is a length from its origin, not the far edge. Latitude/longitude axes hold
    // degrees throughout, so area extents are converted before they are stored here.
    double areaOrigin = 0;
    double areaExtent = 0;
    double terrainOrigin = 0;
    double terrainExtent = 0;
    // These feed the message texts only; inside() never looks at them, so a suggestion that has
    // grown does not let a later node in.
    double suggestedAreaOrigin = 0;
    double suggestedAreaExtent = 0;
    double suggestedTerrainOrigin = 0;
    double suggestedTerrainExtent = 0;

    // Call this once the base values are final and before the first grow(). Otherwise the
    // suggestions would start from a rectangle of zero size at 0.
    void startSuggestions()
    {
        suggestedAreaOrigin = areaOrigin;
        suggestedAreaExtent = areaExtent;
        suggestedTerrainOrigin = terrainOrigin;
        suggestedTerrainExtent = terrainExtent;
    }
    // Both edges belong to the area: with origin 0 and extent 100, nodes at 0 and at 100 are
    // inside and one at 100.5 is not.
    bool inside(double v) const { return v >= areaOrigin && v <= areaOrigin + areaExtent; }

    // Grows the suggestions for a node outside the base area; true when the
    // node lies outside the terrain on this axis. The second axis measures
    // a grown area from the base origin, the first from the suggested one.
    bool grow(double v, bool secondAxis)
    {
        if (v < areaOrigin) {
            if (v < terrainOrigin) {
                if (v < suggestedTerrainOrigin) {
                    // The extent takes the old origin, so it must change first; the far edge then
                    // stays put. Terrain 0 to 1000 and a node at -50 give origin -50 and extent
                    // 1050.
                    suggestedTerrainExtent += suggestedTerrainOrigin - v;
                    suggestedTerrainOrigin = v;
                }
                return true;
            }
            if (v < suggestedAreaOrigin) {
                suggestedAreaExtent += suggestedAreaOrigin - v;
                suggestedAreaOrigin = v;
            }
            return false;
        }
        // A node that is inside on this axis falls through to false and changes nothing, because
        // the suggested extent never gets smaller than the base one.
        if (v > areaOrigin + suggestedAreaExtent) {
            if (v > terrainOrigin + suggestedTerrainExtent) {
                suggestedTerrainExtent = std::ceil(v - terrainOrigin);
                return true;
            }
            // Reached when the origin has moved down earlier. With terrain 0 to 1000 grown to
            // origin -50 and extent 1050, a node at 1020 is past the suggested edge of 1000, so
            // the extent becomes 1070.
            if (v > suggestedTerrainOrigin + suggestedTerrainExtent) {
                suggestedTerrainExtent += std::ceil(v - (suggestedTerrainOrigin + suggestedTerrainExtent));
                return true;
            }
            // An earlier node may already have stretched the suggestion past this one, but the
            // real terrain still decides. If 1200 raised the extent from 1000 to 1200, a node at
            // 1100 needs no growth and is still outside.
            if (v > terrainOrigin + terrainExtent)
                return true;
            // Rounded up to a whole unit: an area from 0 to 100 and a node at 149.2 suggest an
            // extent of 150.
            suggestedAreaExtent = std::ceil(v - (secondAxis ? areaOrigin : suggestedAreaOrigin));
        }
        return false;
    }
};

// Longitudes of a region across the 180th meridian are taken on one
// unbroken scale centred on the terrain, so that -179 lies just east of 179.
struct LongitudeFrame
{
    bool unwrap = false;
    double centre = 0;

    // Maps a longitude into the 360 degrees that start at centre - 180. With a terrain from 170 to
    // -170 the centre is 180, so -179 becomes 181 and 179 stays 179. Without unwrap the value
    // passes through unchanged.
    double toFrame(double lon) const
    {
        if (!unwrap || !std::isfinite(lon))
            return lon;
        const double low = centre - 180.0;
        // fmod keeps the sign of its first argument, so a longitude below the low end gives a
        // negative remainder that has to be lifted by a full turn.
        double v = std::fmod(lon - low, 360.0);
        if (v < 0)
            v += 360.0;
        return low + v;
    }
    // The way back for messages: 181 is written as -179. Results lie above -180 and up to 180, so
    // the meridian itself always reads 180.
    double toText(double lon) const
    {
        if (!unwrap || !std::isfinite(lon))
            return lon;
        double v = std::fmod(lon, 360.0);
        if (v > 180.0)
            v -= 360.0;
        else if (v <= -180.0)
            v += 360.0;
        return v;
    }
};

// Cuts the decimals off rather than rounding, so 12.9 gives "12". A value that is not finite gives
// "0".
QString wholeNumber(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // Adding 0 turns a truncated -0 into 0.
    return QString::number(std::trunc(v) + 0.0, 'f', 0);
}

// Six significant digits, not six decimals: 123.45678 is written as "123.457".
QString degrees(double v)
{
    return QString::number(v, 'g', 6);
}

// "4, 7, 12": ascending, whatever order the file had.
QString idList(QList<int> ids)
{
    // The list is a by-value copy, so sorting it leaves the caller's file order alone.
    std::sort(ids.begin(), ids.end());
    QString text;
    for (int id : ids) {
        text += QString::number(id);
        text += QStringLiteral(", ");
    }
    // Takes off the last separator. For an empty list there is nothing to cut and the result stays
    // empty.
    text.chop(2);
    return text;
}

// The first two numbers of a catalogue bound such as "0,0"; an attribute
// that is absent leaves that side open, one that is not a number reads 0.
bool catalogueBound(const QString &text, double out[2])
{
    if (text.trimmed().isEmpty())
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\s\\(\\)\\,\\#]+"));
    const QStringList fields = text.split(separators, Qt::SkipEmptyParts);
    // Missing numbers count as 0 as well: "(5)" gives 5 and 0. The return value says only that the
    // attribute had text, not that it could be read.
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const double v = i < fields.size() ? fields.at(i).toDouble(&ok) : 0.0;
        out[i] = ok && std::isfinite(v) ? v : 0.0;
    }
    return true;
}

// The terrain the catalogue lets a scenario have, as bounds per coordinate.
struct SupportedRange
{
    // Stays false when the catalogue has no answer; importPass then skips the range check
    // altogether.
    bool known = false;
    bool hasLower = false;
    bool hasUpper = false;
    double lower[2] = {0, 0};
    double upper[2] = {0, 0};
    QString text;

    // A side without a bound accepts any value. The bounds themselves are allowed values.
    bool contains(double a, double b) const
    {
        if (hasLower && (a < lower[0] || b < lower[1]))
            return false;
        if (hasUpper && (a > upper[0] || b > upper[1]))
            return false;
        return true;
    }
};

// Takes the limits from the first variable found under the keyword that belongs to the coordinate
// system. Any other system number gives an unknown range, which limits nothing.
SupportedRange supportedRange(int coordinateSystem)
{
    SupportedRange range;
    if (coordinateSystem != Cartesian && coordinateSystem != LatLon)
        return range;
    const QString componentKey = QStringLiteral("ScenarioLevel");
    const QString keyword = coordinateSystem == Cartesian ? QStringLiteral("TERRAIN-DIMENSIONS")
                                                          : QStringLiteral("TERRAIN-SOUTH-WEST-CORNER");
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    const QList<SVariable *> *variables = registry->getVariables(componentKey, keyword);
    if (!variables) {
        // The scenario-level dialog is built on first use; the catalogue
        // answers only through it.
        registry->getPropertyDialog(componentKey);
        variables = registry->getVariables(componentKey, keyword);
    }
    if (!variables || variables->isEmpty() || !variables->first())
        return range;
    const SVariable *variable = variables->first();
    range.known = true;
    range.hasLower = catalogueBound(variable->attribute(QStringLiteral("min")), range.lower);
    range.hasUpper = catalogueBound(variable->attribute(QStringLiteral("max")), range.upper);
    // The text is built from the same arrays the check uses, so a side without a bound appears as
    // 0 in it.
    if (coordinateSystem == Cartesian)
        range.text = QStringLiteral("Origin(%1, %2) Dimension(%3, %4)")
                         .arg(wholeNumber(range.lower[0]), wholeNumber(range.lower[1]),
                              wholeNumber(range.upper[0]), wholeNumber(range.upper[1]));
    else
        range.text = QStringLiteral("SW Corner(%1, %2) NE Corner(%3, %4)")
                         .arg(degrees(range.lower[0]), degrees(range.lower[1]), degrees(range.upper[0]),
                              degrees(range.upper[1]));
    return range;
}

// The id set of the scenario's devices and switches, taken once per pass.
QSet<int> scenarioIds(const S3DVisualizerScenario *scenario)
{
    // Devices and switches go into one set, so a file id that belongs to a switch also counts as
    // existing.
    QSet<int> ids;
    ids.reserve(scenario->nodes().size() + scenario->switches().size());
    for (const SNode3D *node : scenario->nodes())
        ids.insert(node->id());
    for (const SSwitch3D *sw : scenario->switches())
        ids.insert(sw->id());
    return ids;
}

// Ids in the order the file gives them, each once, with a hash set beside
// the list so that a long file stays linear.
struct IdList
{
    QList<int> order;
    QSet<int> set;

    // Returns false for an id that is already there and keeps its first place in the order.
    bool add(int id)
    {
        if (set.contains(id))
            return false;
        set.insert(id);
        order.append(id);
        return true;
    }
    bool contains(int id) const { return set.contains(id); }
    bool isEmpty() const { return order.isEmpty(); }
};

// The line pattern walked once, each part taking all it can. Success is one
// of the pattern's own ways to match, so such a line matches; a line this
// walk refuses may still match another way and goes to the pattern itself.
// Nearly every line of a real file takes the quick way.
bool matchesPlainly(QStringView line)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Only 0 to 9 count, as the digits of other scripts must not pass here as a plain match.
    const auto digit = [&](qsizetype at) { return at < n && line[at] >= u'0' && line[at] <= u'9'; };
    // Only ASCII blanks count here; any other space sends the line on to
    // the pattern, which may read it differently.
    const auto space = [&](qsizetype at) {
        if (at >= n)
            return false;
        const char16_t c = line[at].unicode();
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    };
    const auto spaces = [&] {
        const qsizetype from = i;
        while (space(i))
            ++i;
        return i - from;
    };
    const auto digits = [&] {
        const qsizetype from = i;
        while (digit(i))
            ++i;
        return i - from;
    };
    // Id and time may carry a plus sign, the three coordinates a minus sign as well.
    const auto sign = [&](bool minusToo) {
        if (i < n && (line[i] == u'+' || (minusToo && line[i] == u'-')))
            ++i;
    };
    spaces();
    sign(false);
    if (digits() == 0 || spaces() == 0)
        return false;
    sign(false);
    if (!digit(i))
        return false;
    // After its first digit the time may hold any characters up to the next space, which leaves
    // room for a unit.
    while (i < n && !line[i].isSpace())
        ++i;
    if (spaces() == 0 || i >= n || line[i] != u'(')
        return false;
    ++i;
    spaces();
    for (int number = 0; number < 3; ++number) {
        sign(true);
        // The count is ignored because the pattern also lets a number be empty. Whether the field
        // is a usable number is settled later by readNumber.
        digits();
        if (i < n && line[i] == u'.') {
            ++i;
            digits();
        }
        const qsizetype blank = spaces();
        // The last number needs no separator after it, just the closing parenthesis. Text behind
        // that is not looked at, since the angles there are optional.
        if (number == 2)
            break;
        // One comma, blanks, or both must part two numbers: "1,2", "1 2" and "1 , 2" go on, while
        // "1-2" has neither and is refused.
        if (i < n && line[i] == u',') {
            ++i;
            spaces();
        } else if (blank == 0) {
            return false;
        }
    }
    return i < n && line[i] == u')';
}

double readNumber(QStringView field, bool *ok)
{
    const double v = field.toDouble(ok);
    if (*ok && !std::isfinite(v))
        *ok = false;
    return v;
}

} // namespace

// Checks the whole file before anything is settled and changes nothing in the scenario. A bad line
// ends the pass at once with ok unset, while misplaced nodes are collected so that one message can
// name them all.
SNodePositionFile::ImportResult SNodePositionFile::importPass(const QString &fileName,
                                                              S3DVisualizerScenario *scenario,
                                                              const TerrainData &area, const Ask &ask)
{
    ImportResult result;
    const auto tell = [&ask](const QString &text) {
        if (ask)
            ask(text, false);
    };
    // Without a callback the answer is no, so a file that needs a decision is then refused, while
    // one that raises no question still goes through.
    const auto question = [&ask](const QString &text) { return ask && ask(text, true); };

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tell(QStringLiteral("File %1 does not exist.").arg(fileName));
        result.fileMissing = true;
        result.clearFileName = true;
        return result;
    }
    if (!scenario || !scenario->configGlobal())
        return result;

    const SScenarioSettings *settings = scenario->configGlobal()->settings();
    const int system = settings->coordinateSystem;
    const bool latLon = system == LatLon;

    Axis first;
    Axis second;
    LongitudeFrame frame;
    if (latLon) {
        // In latitude/longitude the first axis is latitude and the second longitude, the order of
        // the corner values and of the file's columns.
        first.terrainOrigin = settings->southWestCorner[0];
        first.terrainExtent = settings->northEastCorner[0] - settings->southWestCorner[0];
        second.terrainOrigin = settings->southWestCorner[1];
        second.terrainExtent = settings->northEastCorner[1] - settings->southWestCorner[1];
        // An eastern edge below the western one means the terrain spans the 180th meridian: 170 to
        // -170 gives -340, and a full turn more makes the true width of 20.
        const bool terrainCrosses = second.terrainExtent < 0;
        if (terrainCrosses)
            second.terrainExtent += 360.0;
        // The wizard turned the area's degrees into metres; back, without
        // the last bits the round trip adds (field texts have few decimals).
        const auto toDegrees = [](double metres) {
            const double d = metres / kPositionFileMetresPerDegree;
            // Without the rounding an extent could come back a hair short, and a node exactly on
            // the far edge of the area would count as outside.
            return std::isfinite(d) ? std::round(d * 1e9) / 1e9 : 0.0;
        };
        first.areaOrigin = area.origin.common.c1;
        first.areaExtent = toDegrees(area.dimensions.common.c1);
        second.areaOrigin = area.origin.common.c2;
        second.areaExtent = toDegrees(area.dimensions.common.c2);
        // The area alone can also call for the unbroken scale, for example with origin 175 and
        // extent 10. The frame must be complete before the area's origin is mapped into it below.
        frame.unwrap = terrainCrosses || second.areaOrigin + second.areaExtent > 180.0;
        frame.centre = second.terrainOrigin + second.terrainExtent / 2;
        second.areaOrigin = frame.toFrame(second.areaOrigin);
    } else {
        // A Cartesian terrain starts at 0, 0, so the terrain origins keep their defaults.
        first.terrainExtent = settings->terrainDimensions[0];
        second.terrainExtent = settings->terrainDimensions[1];
        first.areaOrigin = area.origin.common.c1;
        first.areaExtent = area.dimensions.common.c1;
        second.areaOrigin = area.origin.common.c2;
        second.areaExtent = area.dimensions.common.c2;
    }
    // Needed here, after both branches, because the suggestions copy the finished base values.
    first.startSuggestions();
    second.startSuggestions();

    const SupportedRange range = supportedRange(system);
    const QSet<int> existingIds = scenarioIds(scenario);

    // An id, a time that begins with a digit, three numbers in parentheses
    // apart by a comma or blanks. Written so that a digit has one place to
    // go ("\d\S*" for "\d+\S*", "\d*(\.\d*)?" for "\d*\.?\d*", the same
    // lines): a long run of digits in a line that fails no longer costs a
    // retry for every way of sharing it out.
    static const QRegularExpression linePattern(
        QStringLiteral("^\\s*\\+?\\d+\\s+\\+?\\d\\S*+\\s+\\(\\s*%1\\s*[,\\s]\\s*%1\\s*[,\\s]\\s*%1\\s*\\)")
            .arg(QStringLiteral("[-+]?\\d*+(?:\\.\\d*+)?")));

    // An accepted starting position lands in exactly one of toPlace, existing, outsideTerrain and
    // outsideArea. outOfRange is kept apart from these and may name the same id again.
    IdList toPlace;
    IdList existing;
    QSet<int> seen;
    IdList outOfRange;
    IdList outsideTerrain;
    IdList outsideArea;
    QString rangeText;

    QTextStream in(&file);
    QString line;
    QList<QStringView> fields;
    while (in.readLineInto(&line)) {
        NodePositionFields(line, fields);
        if (fields.isEmpty())
            continue;
        bool ok = false;
        const int id = fields.at(0).toInt(&ok, 10);
        // An id of INT_MAX is refused: new ids are counted on from the
        // highest one, and its successor does not exist.
        if (!ok || id == std::numeric_limits<int>::max()) {
            tell(QStringLiteral("The imported nodes position file has an invalid NodeId [%1].")
                     .arg(fields.at(0).toString()));
            return result;
        }
        if (id < 1) {
            tell(QStringLiteral("The NodeId [%1] specified in nodes position file \nmust be greater than 0.")
                     .arg(id));
            return result;
        }
        // The quick walk comes first; the regular expression runs just for lines it refuses.
        if (!matchesPlainly(line) && !linePattern.match(line).hasMatch()) {
            tell(QStringLiteral("Node position file can't be imported.\nEntry for Node[%1] should be in format "
                                "\"nodeId simTime (x, y, z) [azimuth elevation]\".")
                     .arg(id));
            return result;
        }
        bool okA = false;
        bool okB = false;
        bool okC = false;
        double a = readNumber(fields.at(2), &okA);
        double b = readNumber(fields.at(3), &okB);
        readNumber(fields.at(4), &okC);
        if (!okA || !okB || !okC) {
            tell(QStringLiteral("The imported nodes position file has invalid node position for NodeId [%1].")
                     .arg(id));
            return result;
        }
        // Time 0 marks a starting position. Lines with a later time are still checked for form,
        // but take no part in sorting the nodes.
        const bool initial = NodePositionTimeNumber(fields.at(1)) == 0;
        if (initial) {
            // Only a second starting position is a duplicate. An id may return with later times,
            // which become its waypoints.
            if (seen.contains(id)) {
                tell(QStringLiteral("Node position file can't be imported.\n Node[%1] has duplicate positions "
                                    "specified in file.")
                         .arg(id));
                return result;
            }
            seen.insert(id);
            // Done before the test for existing ids, so a node already in the scenario can stop
            // the import too. The longitude is still as the file wrote it, which is the scale of
            // the catalogue's bounds.
            if (range.known && !range.contains(a, b)) {
                outOfRange.add(id);
                rangeText = range.text;
            }
        }
        if (existingIds.contains(id)) {
            if (initial)
                existing.add(id);
            continue;
        }
        if (!initial)
            continue;
        // Must come before the inside test, since the area's origin is on the same unbroken scale.
        if (latLon)
            b = frame.toFrame(b);
        if (first.inside(a) && second.inside(b)) {
            toPlace.add(id);
            continue;
        }
        // Both axes grow their suggestions, whichever is outside.
        const bool outFirst = first.grow(a, false);
        // Both results are stored before they are combined; with the calls inside the condition,
        // || would skip this axis whenever the first one is outside the terrain.
        const bool outSecond = second.grow(b, true);
        // Being outside the terrain on one axis is enough, even if the other axis only leaves the
        // area.
        if (outFirst || outSecond)
            outsideTerrain.add(id);
        else
            outsideArea.add(id);
    }

    // This outranks all questions: one node beyond the supported range refuses the whole file.
    if (!outOfRange.isEmpty()) {
        tell(QStringLiteral("Node position file can't be imported.\nThe node positions specified for Nodes [%1] "
                            "lies outside\n borvale supported terrain[%2].")
                 .arg(idList(outOfRange.order), rangeText));
        return result;
    }

    const QString placeText = idList(toPlace.order);
    QString prefix;
    if (!existing.isEmpty()) {
        const QString existingText = idList(existing.order);
        // Existing nodes get a message of their own only when no node lies outside. Otherwise they
        // become the opening lines of the message below, so that the user is asked once.
        if (outsideTerrain.isEmpty() && outsideArea.isEmpty()) {
            if (toPlace.isEmpty()) {
                tell(QStringLiteral("Nodes [%1] already exists in scenario.\nFile has no more nodes to be placed.")
                         .arg(existingText));
                result.clearFileName = true;
                return result;
            }
            if (!question(QStringLiteral("Nodes [%1] already exists in scenario.\nDo you want to place the "
                                         "remaining nodes[%2]?")
                              .arg(existingText, placeText))) {
                result.clearFileName = true;
                return result;
            }
        } else {
            prefix = QStringLiteral("Nodes [%1] already exists in scenario.\n").arg(existingText);
        }
    }

    if (!outsideTerrain.isEmpty() || !outsideArea.isEmpty()) {
        // The four values of a suggested rectangle, as the coordinate
        // system writes them.
        const auto rectangle = [&](double o1, double e1, double o2, double e2) {
            // Latitude/longitude gives two corners, so the extents are added to the origins:
            // origin 10 with extent 5 reads 10 and 15. Cartesian gives the origin and the extents
            // as they are.
            if (latLon)
                return QStringList{degrees(o1), degrees(frame.toText(o2)), degrees(o1 + e1),
                                   degrees(frame.toText(o2 + e2))};
            return QStringList{wholeNumber(o1), wholeNumber(o2), wholeNumber(e1), wholeNumber(e2)};
        };
        const QStringList terrain = rectangle(first.suggestedTerrainOrigin, first.suggestedTerrainExtent,
                                              second.suggestedTerrainOrigin, second.suggestedTerrainExtent);
        const QStringList areaRect = rectangle(first.suggestedAreaOrigin, first.suggestedAreaExtent,
                                               second.suggestedAreaOrigin, second.suggestedAreaExtent);
        const QString corners = latLon ? QStringLiteral("SW Corner(%1, %2) NE Corner(%3, %4)")
                                       : QStringLiteral("Origin(%1, %2) Dimension(%3, %4)");
        const QString terrainRegion = corners.arg(terrain.at(0), terrain.at(1), terrain.at(2), terrain.at(3));
        const QString areaRegion = corners.arg(areaRect.at(0), areaRect.at(1), areaRect.at(2), areaRect.at(3));
        const QString terrainLines = QStringLiteral("Nodes [%1] lies outside the scenario terrain region.\nTo place "
                                                    "these nodes specify terrain region[%2].\n")
                                         .arg(idList(outsideTerrain.order), terrainRegion);
        const QString areaLines = QStringLiteral("Nodes [%1] lies outside the specified region.\nTo place these "
                                                 "nodes specify placement region[%2].\n")
                                      .arg(idList(outsideArea.order), areaRegion);
        const bool hasT = !outsideTerrain.isEmpty();
        const bool hasA = !outsideArea.isEmpty();
        // With nodes left to place the text ends in a question, and a no leaves ok unset. With
        // none left it is a plain notice and the import ends there.
        if (!toPlace.isEmpty()) {
            QString text = prefix;
            if (hasT)
                text += terrainLines;
            if (hasA)
                text += areaLines;
            text += QStringLiteral("Do you want to place the remaining nodes[%1]?").arg(placeText);
            if (!question(text))
                return result;
        } else {
            QString text = prefix;
            if (hasT && hasA) {
                QString lines = areaLines;
                // The latitude/longitude text names the region's first
                // corner "Origin" in this one message.
                if (latLon)
                    lines.replace(QStringLiteral("placement region[SW Corner("),
                                  QStringLiteral("placement region[Origin("));
                text += terrainLines + lines;
            } else if (hasT) {
                text += QStringLiteral("All ") + terrainLines;
            } else {
                text += QStringLiteral("All ") + areaLines;
            }
            tell(text);
            return result;
        }
    }

    // A file without any starting position gets here as well and gives ok with nothing to place.
    result.ok = true;
    result.toPlace = toPlace.order;
    std::sort(result.toPlace.begin(), result.toPlace.end());
    // The engine skips these when it reads the file again: the ids outside
    // the area first, then those outside the terrain.
    result.excluded = outsideArea.order + outsideTerrain.order;
    return result;
}

// Expects a file that importPass has accepted, as it repeats none of the format checks. The
// devices must already be in the scenario, because they are looked up by id.
void SNodePositionFile::applyDetails(const QString &fileName, const QList<int> &placedIds,
                                     S3DVisualizerScenario *scenario)
{
    if (!scenario || placedIds.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QSet<int> placed(placedIds.cbegin(), placedIds.cend());
    S3DScene *scene = nullptr;
    // The scene may be missing; waypoints are then still added to their devices, just not to a
    // scene.
    if (QPointer<SHierarchy> hierarchy = scenario->currentHierarchy())
        scene = hierarchy->scene();

    // The angles lie behind the part that the line pattern covers, so they can be unreadable; such
    // a field counts as 0.
    const auto number = [](QStringView field) {
        bool ok = false;
        const double v = readNumber(field, &ok);
        return ok ? v : 0.0;
    };
    QTextStream in(&file);
    QString line;
    QList<QStringView> fields;
    while (in.readLineInto(&line)) {
        NodePositionFields(line, fields);
        if (fields.isEmpty())
            continue;
        bool ok = false;
        const int id = fields.at(0).toInt(&ok, 10);
        if (!ok || !placed.contains(id))
            continue;
        const NodePositionTime time = NodePositionTimeOf(fields.at(1));
        const double x = number(fields.at(2));
        const double y = number(fields.at(3));
        const double z = number(fields.at(4));
        // The angles count only as a pair: with an azimuth but no elevation the line has six
        // fields, and both are taken as 0.
        const double azimuth = fields.size() > 6 ? number(fields.at(5)) : 0.0;
        const double elevation = fields.size() > 6 ? number(fields.at(6)) : 0.0;
        // An id that is not a device, such as a switch, gives null here and the line is passed
        // over.
        auto *device = qobject_cast<SNode3D *>(scenario->getNodeById(id));
        if (!device)
            continue;
        // A later time makes a waypoint with its own angles; the starting line sets the angles of
        // the device itself.
        if (time.number > 0) {
            auto *waypoint = new SWayPoint;
            waypoint->setTimeText(QString::number(time.number, 'g', 6));
            waypoint->setTimeUnit(time.unit);
            waypoint->setHierarchy(device->hierarchy());
            device->addWaypoint(waypoint);
            waypoint->setPosition(x, y, z);
            waypoint->setAzimuth(azimuth);
            waypoint->setElevation(elevation);
            if (scene)
                scene->addComponentObject(waypoint, false);
        } else {
            device->setAzimuth(azimuth);
            device->setElevation(elevation);
            // The parameters hold 6 digits; the device keeps the angles as read.
            device->SModVariables::setVariable(
                new SModVariableEntry(QStringLiteral("AZIMUTH"), QString::number(azimuth, 'g', 6), 0));
            device->SModVariables::setVariable(
                new SModVariableEntry(QStringLiteral("ELEVATION"), QString::number(elevation, 'g', 6), 0));
        }
        // Keeps the scenario's highest id at least as high as the ids from the file, so that ids
        // counted on from it do not meet them.
        scenario->raiseHighestNodeId(id);
    }
}

// Returns the option names in file order. A settings file that cannot be opened gives an empty
// list silently, one that cannot be parsed also writes a log line.
QStringList nodePlacementModels()
{
    QFile file(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/protocol_models/mobility.prt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QDomDocument document;
    QString error;
    int line = 0;
    if (!document.setContent(&file, &error, &line)) {
        SVisualizerHost::log(QStringLiteral("%1 could not be read (line %2: %3); no placement strategy is offered.")
                                 .arg(QDir::toNativeSeparators(file.fileName()), QString::number(line), error));
        return {};
    }
    QStringList models;
    const QDomElement root = document.documentElement();
    for (QDomElement category = root.firstChildElement(); !category.isNull();
         category = category.nextSiblingElement()) {
        if (category.attribute(QStringLiteral("name")) != QLatin1String("Mobility"))
            continue;
        for (QDomElement variable = category.firstChildElement(); !variable.isNull();
             variable = variable.nextSiblingElement()) {
            if (variable.attribute(QStringLiteral("key")) != QLatin1String("NODE-PLACEMENT"))
                continue;
            for (QDomElement option = variable.firstChildElement(); !option.isNull();
                 option = option.nextSiblingElement()) {
                const QString name = option.attribute(QStringLiteral("name"));
                // Options with "group" anywhere in the name, in upper or lower case, are not
                // offered.
                if (!name.contains(QLatin1String("group"), Qt::CaseInsensitive))
                    models.append(name);
            }
            // The first NODE-PLACEMENT variable settles the list, even when it has no options;
            // later ones are not merged in.
            return models;
        }
    }
    return models;
}
