/*
 * Turns terrain feature XML into a TerrainFeatureSet in two expat passes over the same files. The
 * first pass registers ids and counts records, so that the arrays can be sized once and ids can
 * refer forward; the second fills the records through a small stack of open elements. One parser
 * state carries the ids, the coordinate frames and the work buffers through both passes.
 * Post-processing then resolves split streets, neighbours, lengths and building geometry, and the
 * finished set replaces the terrain's old one once both passes have run through.
 */
#include "Visualizer/Terrain/TerrainFeatureReader.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "EsriShape/src/esri_shp_main.h"
#include "Visualizer/Terrain/STerrainFeatures.h"
#include "Visualizer/Terrain/TerrainFeatureIdTable.h"

#include <QFile>

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Deepest nesting the second pass keeps on its element stack. Elements below the tenth level are
// counted but not read.
constexpr int kReaderStackSize = 10;
constexpr size_t kReaderChunkSize = 8192;
// Element text beyond this is no point or number the files could mean.
constexpr size_t kReaderTextLimit = size_t(1) << 20;
// No latitude reaches 360, so the value marks a reference point that has not been given;
// readerParsePointText tests the latitude alone.
constexpr double kReaderUnset = 360.0;

void readerWarn(const QString &text)
{
    ConfigLog::warning(text);
}

// The few messages that go to the standard output rather than the log.
void readerPrint(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString readerText(const char *bytes)
{
    return QString::fromUtf8(bytes);
}

// Up to count numbers read as "%lf" reads them, whatever the locale: values
// after the first that does not parse are left as they were. Returns how
// many were read.
int readerScanNumbers(const char *text, double *values, int count)
{
    const char *p = text;
    const char *end = text + std::strlen(text);
    int read = 0;
    while (read < count) {
        // White space is the one separator that is skipped: "1,2,3" gives a single number and
        // stops at the comma.
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
            ++p;
        // std::from_chars takes no leading plus, so it is stepped over here. A plus followed by
        // another sign stays in place, which makes "+-5" fail to parse instead of reading as -5.
        if (p < end && *p == '+' && p + 1 < end && p[1] != '-' && p[1] != '+')
            ++p;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(p, end, value);
        if (result.ptr == p)
            break;
        // std::from_chars leaves the value untouched when the number is out of range, so it is set
        // here: "1e999" becomes infinity and "-1e-999" becomes negative zero.
        if (result.ec == std::errc::result_out_of_range) {
            // As strtod: an overflow is infinite, an underflow zero.
            const bool negative = *p == '-';
            const char *exponent = std::find_if(p, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
            const bool tiny = exponent != result.ptr && exponent + 1 < result.ptr && exponent[1] == '-';
            value = tiny ? 0.0 : HUGE_VAL;
            if (negative)
                value = -value;
        }
        values[read++] = value;
        p = result.ptr;
    }
    return read;
}

// An unknown word keeps the type in force, so a misspelt CoordinateType falls back to whatever the
// caller passed in.
int readerCoordinateType(const char *value, int current)
{
    if (std::strcmp(value, "geodetic") == 0)
        return GEODETIC;
    if (std::strcmp(value, "cartesian") == 0)
        return JGIS;
    return current;
}

// Names are matched exactly, case included, and the switch on the first letter leaves at most
// three comparisons per name. Names not listed become TERRAIN_ELEMENT_NONE; they still take a
// level on the stack, so the elements inside them have a parent that no case accepts.
int readerElementCode(const char *name)
{
    switch (name[0]) {
    case 'B':
        if (std::strcmp(name, "Building") == 0)
            return TERRAIN_ELEMENT_BUILDING;
        break;
    case 'C':
        if (std::strcmp(name, "Cloud") == 0)
            return TERRAIN_ELEMENT_CLOUD;
        break;
    case 'F':
        if (std::strcmp(name, "Foliage") == 0)
            return TERRAIN_ELEMENT_FOLIAGE;
        break;
    case 'I':
        if (std::strcmp(name, "Intersection") == 0)
            return TERRAIN_ELEMENT_INTERSECTION;
        break;
    case 'P':
        if (std::strcmp(name, "Park") == 0)
            return TERRAIN_ELEMENT_PARK;
        break;
    case 'R':
        if (std::strcmp(name, "Region") == 0)
            return TERRAIN_ELEMENT_REGION;
        if (std::strcmp(name, "Railroad") == 0)
            return TERRAIN_ELEMENT_RAILROAD;
        break;
    case 'S':
        if (std::strcmp(name, "Site") == 0)
            return TERRAIN_ELEMENT_SITE;
        if (std::strcmp(name, "Station") == 0)
            return TERRAIN_ELEMENT_STATION;
        if (std::strcmp(name, "Street_Segment") == 0)
            return TERRAIN_ELEMENT_STREET_SEGMENT;
        break;
    case 'f':
        if (std::strcmp(name, "face") == 0)
            return TERRAIN_ELEMENT_FACE;
        if (std::strcmp(name, "firstNode") == 0)
            return TERRAIN_ELEMENT_FIRST_NODE;
        break;
    case 'l':
        if (std::strcmp(name, "lastNode") == 0)
            return TERRAIN_ELEMENT_LAST_NODE;
        if (std::strcmp(name, "location") == 0)
            return TERRAIN_ELEMENT_LOCATION;
        break;
    case 'n':
        if (std::strcmp(name, "node") == 0)
            return TERRAIN_ELEMENT_NODE;
        break;
    case 'o':
        if (std::strcmp(name, "objects") == 0)
            return TERRAIN_ELEMENT_OBJECTS;
        break;
    case 'p':
        if (std::strcmp(name, "position") == 0)
            return TERRAIN_ELEMENT_POSITION;
        break;
    case 'r':
        if (std::strcmp(name, "representative") == 0)
            return TERRAIN_ELEMENT_REPRESENTATIVE;
        if (std::strcmp(name, "reference") == 0)
            return TERRAIN_ELEMENT_REFERENCE;
        break;
    case 's':
        if (std::strcmp(name, "synchronizedSignals") == 0)
            return TERRAIN_ELEMENT_SYNCHRONIZED_SIGNALS;
        break;
    case 't':
        if (std::strcmp(name, "thickness") == 0)
            return TERRAIN_ELEMENT_THICKNESS;
        break;
    case 'w':
        if (std::strcmp(name, "width") == 0)
            return TERRAIN_ELEMENT_WIDTH;
        break;
    default:
        break;
    }
    return TERRAIN_ELEMENT_NONE;
}

// The elements whose character data is collected. readerStart empties the text buffer when one of
// them opens, and TERRAIN_CharacterData drops the text inside other elements.
bool readerIsTextElement(int code)
{
    switch (code) {
    case TERRAIN_ELEMENT_POSITION:
    case TERRAIN_ELEMENT_REPRESENTATIVE:
    case TERRAIN_ELEMENT_THICKNESS:
    case TERRAIN_ELEMENT_FIRST_NODE:
    case TERRAIN_ELEMENT_NODE:
    case TERRAIN_ELEMENT_LAST_NODE:
    case TERRAIN_ELEMENT_WIDTH:
    case TERRAIN_ELEMENT_LOCATION:
    case TERRAIN_ELEMENT_REFERENCE:
        return true;
    default:
        return false;
    }
}

// Expat passes attributes as a null-terminated list of name and value pointers, hence the step of
// two. The result points into expat's memory and is valid during the handler call only, so callers
// copy what they keep.
const char *readerAttribute(const XML_Char **attributes, const char *name)
{
    for (const XML_Char **a = attributes; a && a[0]; a += 2) {
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    }
    return nullptr;
}

// The value of the first attribute when it is the one named.
const char *readerFirstAttribute(const XML_Char **attributes, const char *name)
{
    // The named attribute in second or later place gives null, unlike with readerAttribute. Both
    // passes look for objectRef through this function, so they agree on which nodes may split a
    // segment.
    if (attributes && attributes[0] && std::strcmp(attributes[0], name) == 0)
        return attributes[1];
    return nullptr;
}

// "lon lat alt" as a reference point (latitude, longitude, altitude), the
// order the conversions read it in.
void readerReadReference(const char *text, Coordinates &reference)
{
    // "-118.5 34.2 30" gives c1 = 34.2, c2 = -118.5 and c3 = 30; numbers missing from the text
    // stay 0.
    double values[3] = {0.0, 0.0, 0.0};
    readerScanNumbers(text, values, 3);
    reference.common.c1 = values[1];
    reference.common.c2 = values[0];
    reference.common.c3 = values[2];
}

void readerUnsetReference(Coordinates &reference)
{
    reference = Coordinates();
    reference.common.c1 = kReaderUnset;
    reference.common.c2 = kReaderUnset;
}

// Lets the parser be released on every way out of readFiles, a rethrown handler failure included.
struct XmlParserFree
{
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};
using XmlParserPointer = std::unique_ptr<XML_ParserStruct, XmlParserFree>;

// Closes the file also when an exception, such as a failed allocation, leaves readerRunPass in the
// middle of a file.
struct ReaderFileClose
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

// The user data of both passes. Between the files of one read it carries
// over, so ids refer across files and the site checks compare them.
struct TerrainFeatureParserState
{
    // One open element. Its code tells the children what they are inside, and its object tells
    // them which record they fill.
    struct Level
    {
        int code = TERRAIN_ELEMENT_NONE;
        // The record, face or street piece built at this level, or whether a
        // point slot was added for a point element; -1 none.
        int object = -1;
    };

    XML_Parser parser = nullptr;
    QString file;
    // The first exception caught in a handler, kept until readerRunPass is out of expat and can
    // throw it again.
    std::exception_ptr failure;

    Level stack[kReaderStackSize];
    int depth = 0;
    // Set as elements close and compared when the next point opens, which is how points out of
    // their usual order are noticed.
    int previousCode = 0;
    // Elements met at the depth limit and still open: their ends leave the
    // stack alone.
    int ignoredDepth = 0;
    // The depth of a feature element skipped with everything inside it;
    // 0 none.
    int skipDepth = 0;
    // First pass: open Street_Segment elements.
    int countStreetDepth = 0;

    TerrainFeatureIdTable ids;

    // Work buffers of the feature being read, copied into its record when it closes. Points and
    // exits grow and shrink together, so an exit belongs to the point at the same index.
    std::vector<TerrainFeatureFace> faces;
    std::vector<Coordinates> points;
    std::vector<int> exits;
    std::vector<int> streetRefs;
    // Pairs of signal group number and street index.
    std::vector<std::pair<int, int>> signalPairs;
    std::string text;
    bool textTooLong = false;

    // First pass.
    int buildings = 0;
    int foliage = 0;
    int intersections = 0;
    int parks = 0;
    int stations = 0;
    int clouds = 0;
    int railroads = 0;
    // Declared segments take the first street records and split pieces are stored behind them, up
    // to streetSlots. With 3 declared segments and 2 node references there are 5 slots, and the
    // pieces go to 3 and 4.
    int declaredStreets = 0;
    int streetSlots = 0;
    // Second pass.
    int splitPieces = 0;
    int currentIntersection = -1;
    // The synchronizedSignals elements closed so far in the current intersection, which is also
    // the number of the group now open, counted from 0.
    int signalGroups = 0;

    // Frames are layered: the site's reference applies until an element gives its own, and a face
    // starts from that of its building or foliage.
    Coordinates siteReference;
    Coordinates elementReference;
    Coordinates buildingReference;
    Coordinates foliageReference;
    // A type of 0 means none was given, which lets type() fall back from the element to the site.
    int siteType = 0;
    int elementType = 0;
    int buildingType = 0;
    int foliageType = 0;

    int coordinateSystem = 0;
    TerrainData *terrain = nullptr;
    TerrainFeatureSet *set = nullptr;
    bool siteReferenceSeen = false;
    bool zeroAltitudes = false;
    bool siteIdSeen = false;
    std::string siteId;

    TerrainFeatureParserState()
    {
        readerUnsetReference(siteReference);
        readerUnsetReference(elementReference);
        readerUnsetReference(buildingReference);
        readerUnsetReference(foliageReference);
    }

    int line() const { return parser ? int(XML_GetCurrentLineNumber(parser)) : 0; }

    // Has to be called from a catch block, since it takes the current exception. Exceptions must
    // not travel through expat's C code, so the handlers catch them, this stops the parser for
    // good, and readerRunPass does the rethrow. If a second failure follows, the first one is
    // kept.
    void fail()
    {
        if (!failure)
            failure = std::current_exception();
        if (parser)
            XML_StopParser(parser, XML_FALSE);
    }

    int type() const { return elementType != 0 ? elementType : siteType; }

    void clearText()
    {
        text.clear();
        textTooLong = false;
    }

    // The intersection an id names, or -1.
    int intersectionIndex(const char *id)
    {
        // The first pass has registered the ids of all files by now, so an intersection defined
        // further down, or in a later file, is found as well.
        const TerrainFeatureIdTable::Entry *entry = ids.lookup(id);
        if (!entry || entry->code != TERRAIN_ELEMENT_INTERSECTION || entry->index < 0
            || entry->index >= int(set->intersections.size()))
            return -1;
        return entry->index;
    }

    // The pointer leads into the stack itself, which lets readerSplitStreet move the open segment
    // on to a new piece by changing its object.
    Level *parentLevel() { return depth >= 2 ? &stack[depth - 2] : nullptr; }
    int parentCode() const { return depth >= 2 ? stack[depth - 2].code : TERRAIN_ELEMENT_NONE; }
};

namespace {

using ReaderState = TerrainFeatureParserState;

// ---- point parsing ----

void readerParsePointText(ReaderState &state, Coordinates &slot)
{
    // When neither the element nor the site gave a type, no branch below runs and the slot keeps
    // the values it had.
    const int type = state.type();
    // Starting from the slot's own values means that numbers missing from the text leave their
    // coordinates as they were.
    double values[3] = {slot.common.c1, slot.common.c2, slot.common.c3};
    if (type == JGIS) {
        readerScanNumbers(state.text.c_str(), values, 3);
        slot.common.c1 = values[0];
        slot.common.c2 = values[1];
        slot.common.c3 = values[2];
        slot.type = JGIS;
        if (state.coordinateSystem == 1) {
            // Cartesian input in a geodetic scenario needs a reference point for the conversion:
            // the element's own if its latitude was set, else the site's.
            const Coordinates &reference =
                state.elementReference.common.c1 == kReaderUnset ? state.siteReference : state.elementReference;
            slot.reference = &reference;
            COORD_ChangeCoordinateSystem(slot, GEODETIC, slot);
            if (state.zeroAltitudes)
                slot.common.c3 = 0.0;
        } else {
            // In a cartesian scenario the conversion is given the Region corner as known at this
            // moment, so a Region has to come before the features that depend on it.
            Coordinates corner;
            corner.common.c1 = state.set->regionCorner[0];
            corner.common.c2 = state.set->regionCorner[1];
            corner.common.c3 = state.set->regionCorner[2];
            slot.reference = &corner;
            COORD_ChangeCoordinateSystem(slot, UNREFERENCED_CARTESIAN, slot);
        }
        // The reference lives in the reader, which is gone once it returns.
        slot.reference = nullptr;
    } else if (type == GEODETIC) {
        // The files give longitude first.
        values[0] = slot.common.c2;
        values[1] = slot.common.c1;
        readerScanNumbers(state.text.c_str(), values, 3);
        // Back to latitude first: "8.5 47.4" gives c1 = 47.4 and c2 = 8.5. The old values were
        // swapped in before the scan, so a missing second number leaves the latitude, and not the
        // longitude, as it was.
        slot.common.c1 = values[1];
        slot.common.c2 = values[0];
        slot.common.c3 = state.zeroAltitudes ? 0.0 : values[2];
        slot.type = GEODETIC;
        slot.reference = nullptr;
    }
}

void TERRAIN_ParsePoint(ReaderState &state, Coordinates &slot)
{
    readerParsePointText(state, slot);
}

void TERRAIN_ParseFaceVertex(ReaderState &state, Coordinates &slot)
{
    readerParsePointText(state, slot);
}

// Lowers the stored corner coordinate by coordinate, so it is the minimum over the Region's
// positions rather than one of them: (5, 1, 0) and (2, 4, 0) give (2, 1, 0). The first position
// replaces the initial corner, because a minimum taken against 0 would hide positive values.
// Without a coordinate type the position is ignored.
void readerRegionPoint(ReaderState &state)
{
    const int type = state.type();
    double values[3] = {0.0, 0.0, 0.0};
    double point[3];
    if (type == JGIS) {
        readerScanNumbers(state.text.c_str(), values, 3);
        point[0] = values[0];
        point[1] = values[1];
        point[2] = values[2];
    } else if (type == GEODETIC) {
        readerScanNumbers(state.text.c_str(), values, 3);
        point[0] = values[1];
        point[1] = values[0];
        point[2] = values[2];
    } else {
        return;
    }
    TerrainFeatureSet &set = *state.set;
    for (int i = 0; i < 3; ++i)
        set.regionCorner[size_t(i)] = set.regionCornerSet ? std::min(set.regionCorner[size_t(i)], point[i]) : point[i];
    set.regionCornerSet = true;
}

// ---- first pass ----

void readerCountId(ReaderState &state, const XML_Char **attributes, int code, int &count, int *slotCount = nullptr)
{
    for (const XML_Char **a = attributes; a && a[0]; a += 2) {
        if (std::strcmp(a[0], "id") != 0)
            continue;
        // The count before the increment becomes the record index: the first new Building id gets
        // 0, the next one 1. An id repeated under the same kind returns 0 and takes no further
        // record.
        if (state.ids.insert(a[1], count, code) == 1) {
            ++count;
            if (slotCount)
                ++*slotCount;
        }
    }
}

// Registers ids and counts records only. No element text is needed for that, and readerRunPass
// sets no character handler for this pass.
void readerCountStart(ReaderState &state, const XML_Char *name, const XML_Char **attributes)
{
    const int code = readerElementCode(name);
    switch (code) {
    case TERRAIN_ELEMENT_SITE: {
        const char *id = readerAttribute(attributes, "id");
        if (id) {
            // The first Site id is the one that later ones are compared with; a difference is
            // reported and reading goes on.
            if (!state.siteIdSeen) {
                state.siteId = id;
                state.siteIdSeen = true;
            } else if (state.siteId != id) {
                readerWarn(QStringLiteral("Different Site IDs accross files"));
            }
        }
        if (!id || !readerAttribute(attributes, "ReferencePoint") || !readerAttribute(attributes, "CoordinateType"))
            readerWarn(QStringLiteral("Terrain file missing Site attribute(s)"));
        break;
    }
    case TERRAIN_ELEMENT_PARK:
        readerCountId(state, attributes, code, state.parks);
        break;
    case TERRAIN_ELEMENT_STATION:
        readerCountId(state, attributes, code, state.stations);
        break;
    case TERRAIN_ELEMENT_BUILDING:
        readerCountId(state, attributes, code, state.buildings);
        break;
    case TERRAIN_ELEMENT_FOLIAGE:
        readerCountId(state, attributes, code, state.foliage);
        break;
    case TERRAIN_ELEMENT_CLOUD:
        readerCountId(state, attributes, code, state.clouds);
        break;
    case TERRAIN_ELEMENT_INTERSECTION:
        readerCountId(state, attributes, code, state.intersections);
        break;
    case TERRAIN_ELEMENT_RAILROAD:
        readerCountId(state, attributes, code, state.railroads);
        break;
    case TERRAIN_ELEMENT_STREET_SEGMENT:
        readerCountId(state, attributes, code, state.declaredStreets, &state.streetSlots);
        ++state.countStreetDepth;
        break;
    case TERRAIN_ELEMENT_NODE:
        // Every node reference may split its segment: one more slot.
        if (readerFirstAttribute(attributes, "objectRef") && state.countStreetDepth == 1)
            ++state.streetSlots;
        break;
    default:
        break;
    }
}

void XMLCALL TERRAIN_CountStartElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    ReaderState &state = *static_cast<ReaderState *>(data);
    // After a stop expat may still deliver a pending call, such as the end of an empty element, so
    // an earlier failure is tested before anything is touched.
    if (state.failure)
        return;
    try {
        readerCountStart(state, name, attributes);
    } catch (...) {
        state.fail();
    }
}

void XMLCALL TERRAIN_CountEndElement(void *data, const XML_Char *name)
{
    ReaderState &state = *static_cast<ReaderState *>(data);
    if (!state.failure && readerElementCode(name) == TERRAIN_ELEMENT_STREET_SEGMENT)
        state.countStreetDepth = 0;
}

// ---- second pass: start of an element ----

// The record index of a feature element, marked as met; -1 (with a message)
// when the element has no record of its own to fill, in which case it is
// skipped with everything inside it.
int readerFeatureRecord(ReaderState &state, const char *element, const XML_Char **attributes, int code,
                        size_t arraySize)
{
    const char *id = readerAttribute(attributes, "id");
    if (!id) {
        readerWarn(QStringLiteral("Terrain feature file %1, line %2: <%3> without an id skipped")
                       .arg(state.file, QString::number(state.line()), QLatin1String(element)));
        return -1;
    }
    TerrainFeatureIdTable::Entry *entry = state.ids.lookup(id);
    // A repeated id, or one another kind registered, would overwrite a
    // record that is not this element's: the first one stays.
    if (entry && (!entry->pending || entry->code != code)) {
        readerWarn(QStringLiteral("Id repetition: %1").arg(readerText(id)));
        if (code == TERRAIN_ELEMENT_PARK)
            readerPrint(QByteArray("Id repetition: ") + id);
        return -1;
    }
    // Only a file that changed between the passes gets here.
    if (!entry || entry->index < 0 || size_t(entry->index) >= arraySize) {
        readerWarn(QStringLiteral("Terrain feature file %1, line %2: <%3> id %4 unknown to the first pass, skipped")
                       .arg(state.file, QString::number(state.line()), QLatin1String(element), readerText(id)));
        return -1;
    }
    // From here on another element with this id, in this file or a later one, counts as a
    // repetition. Ids still pending after the pass are printed by readerPostProcess.
    entry->pending = false;
    return entry->index;
}

// Overrides just the parts the element gives, so a feature with a CoordinateType but no
// ReferencePoint goes on using the reference in force.
void readerElementFrame(ReaderState &state, const XML_Char **attributes)
{
    if (const char *reference = readerAttribute(attributes, "ReferencePoint"))
        readerReadReference(reference, state.elementReference);
    if (const char *type = readerAttribute(attributes, "CoordinateType"))
        state.elementType = readerCoordinateType(type, state.elementType);
}

QByteArray readerName(const XML_Char **attributes)
{
    const char *name = readerAttribute(attributes, "Name");
    return name ? QByteArray(name) : QByteArray();
}

// The slot is added when the element opens and filled in readerEnd, once its text is complete.
// Points of streets and faces carry -1 as their exit.
void readerAddPointSlot(ReaderState &state, int exit = -1)
{
    state.points.emplace_back();
    state.exits.push_back(exit);
}

// Ends the open piece at an intersection met inside a segment and starts a new piece there. Take a
// segment from A through X to B at index 0, with slot 3 the next free one: piece 0 becomes A to X,
// piece 3 starts at X, and nextPiece and previousPiece link them. The segment's stack level then
// names piece 3, so the nodes that follow, the lastNode and the points collected at the end go
// there.
void readerSplitStreet(ReaderState &state, ReaderState::Level &segment, int intersection)
{
    std::vector<TerrainStreetSegment> &streets = state.set->streets;
    const int pieceIndex = state.declaredStreets + state.splitPieces;
    // The first pass counted a slot for every node reference it saw; a
    // file that reads otherwise now gets no more pieces than that.
    if (pieceIndex < 0 || size_t(pieceIndex) >= streets.size())
        return;
    TerrainStreetSegment &current = streets[size_t(segment.object)];
    TerrainStreetSegment &piece = streets[size_t(pieceIndex)];
    piece = TerrainStreetSegment();
    piece.name = current.name;
    piece.index = pieceIndex;
    piece.firstNode = intersection;
    piece.previousPiece = segment.object;
    current.lastNode = intersection;
    current.nextPiece = pieceIndex;
    // The text of the splitting node has not arrived yet, so the finished piece gets its points
    // later, in readerNodeEnd; this flag tells it to hand them over.
    current.splitPending = true;
    segment.object = pieceIndex;
    ++state.splitPieces;
    ++state.set->streetCount;
}

void readerStart(ReaderState &state, const XML_Char *name, const XML_Char **attributes)
{
    // Too deep for the stack: the element is counted instead, so that its end does not pop a level
    // belonging to another element.
    if (state.depth >= kReaderStackSize) {
        readerWarn(QStringLiteral("Error: Insufficient space on Stack!"));
        ++state.ignoredDepth;
        return;
    }
    const int code = readerElementCode(name);
    const int depthBefore = state.depth;
    // A level is pushed inside a skipped feature as well, since readerEnd pops one per end tag and
    // recognises the skipped element by its depth.
    state.stack[state.depth] = ReaderState::Level{code, -1};
    ++state.depth;
    if (state.skipDepth)
        return;
    ReaderState::Level &level = state.stack[state.depth - 1];
    ReaderState::Level *parent = state.parentLevel();
    const int parentCode = parent ? parent->code : TERRAIN_ELEMENT_NONE;
    const int parentObject = parent ? parent->object : -1;
    TerrainFeatureSet &set = *state.set;

    // Text left over from an earlier element would otherwise run into this one's numbers.
    if (readerIsTextElement(code))
        state.clearText();

    switch (code) {
    case TERRAIN_ELEMENT_SITE: {
        if (depthBefore != 0)
            readerWarn(QStringLiteral("Error: Site tag encountered at non-zero stack depth"));
        if (const char *reference = readerAttribute(attributes, "ReferencePoint")) {
            Coordinates read;
            readerReadReference(reference, read);
            // Latitude and longitude are compared, altitude is not. A mismatch is only reported:
            // the reference just read replaces the old one and applies from here on.
            if (state.siteReferenceSeen
                && (read.common.c1 != state.siteReference.common.c1
                    || read.common.c2 != state.siteReference.common.c2))
                readerWarn(QStringLiteral("Global Reference Coordinates do not match accross files"));
            state.siteReference = read;
            state.siteReferenceSeen = true;
        }
        if (const char *type = readerAttribute(attributes, "CoordinateType"))
            state.siteType = readerCoordinateType(type, state.siteType);
        break;
    }
    // The type holds for the positions inside the Region and is cleared when it closes.
    case TERRAIN_ELEMENT_REGION:
        if (const char *type = readerAttribute(attributes, "CoordinateType"))
            state.elementType = readerCoordinateType(type, state.elementType);
        break;
    case TERRAIN_ELEMENT_POSITION: {
        const bool area = parentCode == TERRAIN_ELEMENT_PARK || parentCode == TERRAIN_ELEMENT_STATION;
        // Positions of a Region come here too but get no slot; their text goes to
        // readerRegionPoint when they close.
        if ((area || parentCode == TERRAIN_ELEMENT_FACE) && parentObject >= 0) {
            // The message reports the order only, and the point is still added.
            if (state.previousCode != 0 && state.previousCode != TERRAIN_ELEMENT_POSITION)
                readerPrint("Error: malformed park or station object");
            int exit = -1;
            if (area) {
                if (const char *exitId = readerFirstAttribute(attributes, "ExitIntersectionId")) {
                    // An unknown id gives -1, so the vertex is kept as one without an exit.
                    exit = state.intersectionIndex(exitId);
                    if (exit < 0)
                        readerWarn(QStringLiteral("Undefined intersection ID found: %1").arg(readerText(exitId)));
                }
            }
            readerAddPointSlot(state, exit);
            level.object = 1;
        }
        break;
    }
    case TERRAIN_ELEMENT_PARK:
    case TERRAIN_ELEMENT_STATION: {
        std::vector<TerrainAreaFeature> &records = code == TERRAIN_ELEMENT_PARK ? set.parks : set.stations;
        const int index = readerFeatureRecord(state, name, attributes, code, records.size());
        if (index < 0) {
            // Remembers how deep the refused element lies: whatever is inside it is ignored until
            // its own end clears this again.
            state.skipDepth = state.depth;
            break;
        }
        TerrainAreaFeature &record = records[size_t(index)];
        // The id attribute exists here, or readerFeatureRecord would have returned -1.
        record.id = QByteArray(readerAttribute(attributes, "id"));
        record.index = index;
        readerElementFrame(state, attributes);
        level.object = index;
        ++(code == TERRAIN_ELEMENT_PARK ? set.parkCount : set.stationCount);
        break;
    }
    case TERRAIN_ELEMENT_BUILDING:
    case TERRAIN_ELEMENT_FOLIAGE: {
        const bool building = code == TERRAIN_ELEMENT_BUILDING;
        std::vector<TerrainFeatureObject> &records = building ? set.buildings : set.foliage;
        const int index = readerFeatureRecord(state, name, attributes, code, records.size());
        if (index < 0) {
            state.skipDepth = state.depth;
            break;
        }
        TerrainFeatureObject &record = records[size_t(index)];
        record.id = QByteArray(readerAttribute(attributes, "id"));
        record.name = readerName(attributes);
        // The frame of a building or foliage is kept apart from the element frame, because each
        // face resets the element frame when it closes and the next face needs the outer one
        // again.
        Coordinates &reference = building ? state.buildingReference : state.foliageReference;
        int &type = building ? state.buildingType : state.foliageType;
        if (const char *text = readerAttribute(attributes, "ReferencePoint"))
            readerReadReference(text, reference);
        if (const char *text = readerAttribute(attributes, "CoordinateType"))
            type = readerCoordinateType(text, type);
        if (!building) {
            // Density text that is no number leaves the record's default in place.
            if (const char *density = readerAttribute(attributes, "density"))
                readerScanNumbers(density, &record.density, 1);
        }
        state.faces.clear();
        level.object = index;
        ++(building ? set.buildingCount : set.foliageCount);
        break;
    }
    case TERRAIN_ELEMENT_FACE: {
        // A face belongs to the Building or Foliage it is in; anywhere else
        // it has no record to go to.
        const bool building = parentCode == TERRAIN_ELEMENT_BUILDING;
        if ((!building && parentCode != TERRAIN_ELEMENT_FOLIAGE) || parentObject < 0)
            break;
        // The face takes over the frame of its building or foliage first; the call to
        // readerElementFrame below then lets its own attributes override it.
        state.elementReference = building ? state.buildingReference : state.foliageReference;
        state.elementType = building ? state.buildingType : state.foliageType;
        state.faces.emplace_back();
        TerrainFeatureFace &face = state.faces.back();
        if (const char *id = readerAttribute(attributes, "id"))
            face.id = QByteArray(id);
        readerElementFrame(state, attributes);
        face.extra = 0.0;
        // Faces stay in a work list until their feature closes, so this index counts within
        // state.faces and not within the set.
        level.object = int(state.faces.size()) - 1;
        state.points.clear();
        state.exits.clear();
        break;
    }
    case TERRAIN_ELEMENT_STREET_SEGMENT: {
        const int index = readerFeatureRecord(state, name, attributes, code, set.streets.size());
        if (index < 0) {
            state.skipDepth = state.depth;
            break;
        }
        TerrainStreetSegment &record = set.streets[size_t(index)];
        record = TerrainStreetSegment();
        record.id = QByteArray(readerAttribute(attributes, "id"));
        record.name = readerName(attributes);
        record.index = index;
        readerElementFrame(state, attributes);
        state.points.clear();
        state.exits.clear();
        level.object = index;
        ++set.streetCount;
        break;
    }
    case TERRAIN_ELEMENT_FIRST_NODE:
    case TERRAIN_ELEMENT_NODE:
    case TERRAIN_ELEMENT_LAST_NODE: {
        if (parentCode != TERRAIN_ELEMENT_STREET_SEGMENT || parentObject < 0)
            break;
        // A node is expected after firstNode or another node. After a split, readerNodeEnd records
        // the splitting node as a firstNode, so the node that follows it passes too. A breach is
        // reported and the node still used.
        if (code == TERRAIN_ELEMENT_NODE && state.previousCode != TERRAIN_ELEMENT_FIRST_NODE
            && state.previousCode != TERRAIN_ELEMENT_NODE)
            readerWarn(QStringLiteral("Error: malformed street_segment object %1").arg(state.previousCode));
        if (const char *reference = readerFirstAttribute(attributes, "objectRef")) {
            const int intersection = state.intersectionIndex(reference);
            if (intersection < 0) {
                readerWarn((code == TERRAIN_ELEMENT_FIRST_NODE ? QStringLiteral("Undefined intersection ID found: %1a")
                                                               : QStringLiteral("Undefined intersection ID found: %1"))
                               .arg(readerText(reference)));
            } else if (code == TERRAIN_ELEMENT_FIRST_NODE) {
                set.streets[size_t(parentObject)].firstNode = intersection;
            } else if (code == TERRAIN_ELEMENT_LAST_NODE) {
                // After a split the parent's object is the newest piece, so the end intersection
                // is stored with the piece that really ends there.
                set.streets[size_t(parentObject)].lastNode = intersection;
            } else {
                // This may change the object of the parent level, so parentObject must not be used
                // for the segment after the call.
                readerSplitStreet(state, *parent, intersection);
            }
        }
        readerAddPointSlot(state);
        // Tells readerEnd that a point slot belongs to this element and has to be filled, or
        // dropped when the text was too long.
        level.object = 1;
        break;
    }
    case TERRAIN_ELEMENT_INTERSECTION: {
        const int index = readerFeatureRecord(state, name, attributes, code, set.intersections.size());
        if (index < 0) {
            state.skipDepth = state.depth;
            break;
        }
        TerrainIntersection &record = set.intersections[size_t(index)];
        record = TerrainIntersection();
        record.id = QByteArray(readerAttribute(attributes, "id"));
        record.index = index;
        readerElementFrame(state, attributes);
        record.areaKind = TerrainIntersection::AreaNone;
        record.areaIndex = -1;
        // References and signal groups are gathered in the state while the intersection is open,
        // so they start from nothing with each new one.
        state.signalGroups = 0;
        state.signalPairs.clear();
        state.streetRefs.clear();
        state.currentIntersection = index;
        level.object = index;
        ++set.intersectionCount;
        break;
    }
    default:
        break;
    }
}

void XMLCALL TERRAIN_StartElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    ReaderState &state = *static_cast<ReaderState *>(data);
    if (state.failure)
        return;
    try {
        readerStart(state, name, attributes);
    } catch (...) {
        state.fail();
    }
}

// ---- second pass: end of an element ----

void readerResetElementFrame(ReaderState &state)
{
    // Without this, a feature's own reference and type would also apply to the next feature that
    // gives none; afterwards the site's values hold again.
    readerUnsetReference(state.elementReference);
    state.elementType = 0;
}

void readerReference(ReaderState &state, int parentCode)
{
    if (state.currentIntersection < 0)
        return;
    TerrainIntersection &intersection = state.set->intersections[size_t(state.currentIntersection)];
    // Indented files put white space around the id.
    const size_t first = state.text.find_first_not_of(" \t\r\n");
    const size_t last = state.text.find_last_not_of(" \t\r\n");
    const std::string id = first == std::string::npos ? std::string() : state.text.substr(first, last - first + 1);
    const TerrainFeatureIdTable::Entry *entry = state.ids.lookup(id.c_str());
    if (parentCode == TERRAIN_ELEMENT_OBJECTS) {
        if (!entry) {
            readerWarn(QStringLiteral("Undefined ID reference found in intersection definition: %1")
                           .arg(QString::fromUtf8(id.c_str())));
            return;
        }
        // An intersection carries one kind of area. The kind met first stays, and within it the
        // last reference counts: park 2, station 0, park 3 leaves park 3. The cast turns a
        // negative index into a huge one, which fails the range test.
        if (entry->code == TERRAIN_ELEMENT_PARK && size_t(entry->index) < state.set->parks.size()) {
            if (intersection.areaKind != TerrainIntersection::AreaStation) {
                intersection.areaKind = TerrainIntersection::AreaPark;
                intersection.areaIndex = entry->index;
            }
        } else if (entry->code == TERRAIN_ELEMENT_STATION && size_t(entry->index) < state.set->stations.size()) {
            if (intersection.areaKind != TerrainIntersection::AreaPark) {
                intersection.areaKind = TerrainIntersection::AreaStation;
                intersection.areaIndex = entry->index;
            }
        } else if (entry->code == TERRAIN_ELEMENT_STREET_SEGMENT) {
            // The id stands for the whole segment, so this is the index of its first piece.
            // readerRepairReferences later moves it to the piece that touches the intersection.
            state.streetRefs.push_back(entry->index);
        }
    } else if (parentCode == TERRAIN_ELEMENT_SYNCHRONIZED_SIGNALS) {
        // A street is stored with the number of the signal group it stands in. Ids that are
        // unknown or of another kind are dropped without a message here; the comparison of totals
        // in readerObjectsEnd can bring them to light.
        if (entry && entry->code == TERRAIN_ELEMENT_STREET_SEGMENT)
            state.signalPairs.emplace_back(state.signalGroups, entry->index);
    }
}

// Hands the gathered references to the intersection. Signal groups have to be closed before the
// objects element closes, because their number and pairs are stored here and not at the end of the
// intersection.
void readerObjectsEnd(ReaderState &state)
{
    if (state.currentIntersection < 0)
        return;
    TerrainIntersection &intersection = state.set->intersections[size_t(state.currentIntersection)];
    intersection.streets.assign(state.streetRefs.begin(), state.streetRefs.end());
    state.streetRefs.clear();
    intersection.signalGroups = state.signalGroups;
    if (state.signalGroups > 0) {
        // Only the totals are compared, not which streets they name. A mismatch is reported and
        // the pairs are stored as they are.
        if (state.signalPairs.size() != intersection.streets.size())
            readerWarn(QStringLiteral("Intersection %1: the total number of references under <synchronizedSignals> "
                                      "does not mach the number of references under <objects>\n")
                           .arg(QString::fromUtf8(intersection.id)));
        intersection.signalPairs.assign(state.signalPairs.begin(), state.signalPairs.end());
        intersection.trafficLights = true;
    } else {
        intersection.signalPairs.clear();
        intersection.trafficLights = false;
    }
}

// Runs when a node's text has been dealt with. If that node split the segment, the points gathered
// so far, the node included, go to the finished piece, and the node alone stays as the start of
// the next one: p0, p1, X gives the old piece p0, p1, X and leaves X in the work list.
void readerNodeEnd(ReaderState &state, const ReaderState::Level &segment)
{
    std::vector<TerrainStreetSegment> &streets = state.set->streets;
    const int previous = streets[size_t(segment.object)].previousPiece;
    if (previous >= 0 && streets[size_t(previous)].splitPending) {
        // The piece before the split ends at this node; the next one
        // starts there.
        TerrainStreetSegment &before = streets[size_t(previous)];
        before.points.assign(state.points.begin(), state.points.end());
        before.splitPending = false;
        if (!state.points.empty()) {
            // Copied first, because assign must not read from an element of the vector it is
            // overwriting.
            const Coordinates last = state.points.back();
            state.points.assign(1, last);
            state.exits.assign(1, -1);
        } else {
            state.exits.clear();
        }
        state.previousCode = TERRAIN_ELEMENT_FIRST_NODE;
    } else {
        state.previousCode = TERRAIN_ELEMENT_NODE;
    }
}

void readerEnd(ReaderState &state)
{
    // Elements beyond the depth limit are the innermost ones, so their ends arrive first and are
    // used up before the stack is touched.
    if (state.ignoredDepth > 0) {
        --state.ignoredDepth;
        return;
    }
    if (state.depth == 0)
        return;
    if (state.skipDepth) {
        if (state.depth == state.skipDepth)
            state.skipDepth = 0;
        --state.depth;
        return;
    }
    // The level stays on the stack during the switch, so that parentLevel finds its parent and the
    // point functions see the frame still in force. It is popped at the very end.
    const ReaderState::Level level = state.stack[state.depth - 1];
    ReaderState::Level *parent = state.parentLevel();
    const int a = level.code;
    const int b = parent ? parent->code : TERRAIN_ELEMENT_NONE;
    const int parentObject = parent ? parent->object : -1;
    TerrainFeatureSet &set = *state.set;

    // Text past the bound: the element gives nothing, not even its point.
    const bool textUsable = !(readerIsTextElement(a) && state.textTooLong);
    // The slot is taken away again, so that the feature has one vertex fewer instead of one at a
    // default position.
    if (!textUsable && level.object == 1 && !state.points.empty()) {
        state.points.pop_back();
        state.exits.pop_back();
    }

    switch (a) {
    case TERRAIN_ELEMENT_FIRST_NODE:
    case TERRAIN_ELEMENT_LAST_NODE:
        if (level.object == 1 && textUsable)
            TERRAIN_ParsePoint(state, state.points.back());
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_POSITION:
        if (level.object == 1 && textUsable) {
            if (b == TERRAIN_ELEMENT_FACE)
                TERRAIN_ParseFaceVertex(state, state.points.back());
            else
                TERRAIN_ParsePoint(state, state.points.back());
        } else if (b == TERRAIN_ELEMENT_REGION && textUsable) {
            readerRegionPoint(state);
        }
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_NODE:
        // The object is set only for a node inside a street segment, so parent is not null here.
        // readerNodeEnd runs even without usable text, because a split was already made when the
        // node opened and the old piece still waits for its points.
        if (level.object == 1) {
            if (textUsable)
                TERRAIN_ParsePoint(state, state.points.back());
            readerNodeEnd(state, *parent);
        } else {
            state.previousCode = a;
        }
        break;
    case TERRAIN_ELEMENT_WIDTH:
        if (b == TERRAIN_ELEMENT_STREET_SEGMENT && parentObject >= 0 && textUsable) {
            std::vector<TerrainStreetSegment> &streets = set.streets;
            // Starts from the present width, so text that is no number changes nothing.
            double width = streets[size_t(parentObject)].width;
            readerScanNumbers(state.text.c_str(), &width, 1);
            streets[size_t(parentObject)].width = width;
            // Every earlier piece of the segment takes the same width.
            int guard = int(streets.size());
            // The width arrives at the newest piece and is carried backwards along previousPiece.
            // guard ends the walk after as many steps as there are street records, even if the
            // links formed a ring.
            for (int piece = streets[size_t(parentObject)].previousPiece; piece >= 0 && guard-- > 0;
                 piece = streets[size_t(piece)].previousPiece)
                streets[size_t(piece)].width = width;
        }
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_REGION:
        state.elementType = 0;
        state.previousCode = 0;
        break;
    case TERRAIN_ELEMENT_PARK:
    case TERRAIN_ELEMENT_STATION:
        if (level.object >= 0) {
            TerrainAreaFeature &record =
                (a == TERRAIN_ELEMENT_PARK ? set.parks : set.stations)[size_t(level.object)];
            // Assigning copies the points and leaves the work list its capacity for the next
            // feature.
            record.vertices.assign(state.points.begin(), state.points.end());
            record.exits.assign(state.exits.begin(), state.exits.end());
        }
        state.points.clear();
        state.exits.clear();
        state.previousCode = 0;
        readerResetElementFrame(state);
        break;
    case TERRAIN_ELEMENT_REPRESENTATIVE:
        if ((b == TERRAIN_ELEMENT_PARK || b == TERRAIN_ELEMENT_STATION) && parentObject >= 0 && textUsable) {
            TerrainAreaFeature &record = (b == TERRAIN_ELEMENT_PARK ? set.parks : set.stations)[size_t(parentObject)];
            // The area's own reference and type still apply here, since they are reset when the
            // park or station closes and not before.
            TERRAIN_ParsePoint(state, record.representative);
        }
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_BUILDING:
    case TERRAIN_ELEMENT_FOLIAGE: {
        const bool building = a == TERRAIN_ELEMENT_BUILDING;
        if (level.object >= 0) {
            TerrainFeatureObject &record = (building ? set.buildings : set.foliage)[size_t(level.object)];
            // Moves the faces together with their vertex arrays; the emptied ones left in the work
            // list are cleared right after.
            record.faces.assign(std::make_move_iterator(state.faces.begin()),
                                std::make_move_iterator(state.faces.end()));
        }
        state.faces.clear();
        // The frame of the building or foliage ends here and not with its faces, so that all of
        // its faces can start from it.
        readerUnsetReference(building ? state.buildingReference : state.foliageReference);
        (building ? state.buildingType : state.foliageType) = 0;
        break;
    }
    case TERRAIN_ELEMENT_FACE:
        if (level.object >= 0 && size_t(level.object) < state.faces.size()) {
            state.faces[size_t(level.object)].vertices.assign(state.points.begin(), state.points.end());
            state.points.clear();
            state.exits.clear();
            readerResetElementFrame(state);
        }
        state.previousCode = 0;
        break;
    case TERRAIN_ELEMENT_STREET_SEGMENT:
        // After splits this is the last piece, and the work list holds the points from the last
        // split node on. Earlier pieces got theirs in readerNodeEnd.
        if (level.object >= 0)
            set.streets[size_t(level.object)].points.assign(state.points.begin(), state.points.end());
        state.points.clear();
        state.exits.clear();
        state.previousCode = 0;
        readerResetElementFrame(state);
        break;
    case TERRAIN_ELEMENT_INTERSECTION:
        state.previousCode = 0;
        readerResetElementFrame(state);
        state.currentIntersection = -1;
        break;
    case TERRAIN_ELEMENT_LOCATION:
        if (b == TERRAIN_ELEMENT_INTERSECTION && parentObject >= 0 && textUsable)
            TERRAIN_ParsePoint(state, set.intersections[size_t(parentObject)].location);
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_SYNCHRONIZED_SIGNALS:
        // Incremented at the end of a group, so the references inside the first group were stored
        // under 0.
        ++state.signalGroups;
        state.previousCode = a;
        break;
    case TERRAIN_ELEMENT_REFERENCE:
        if (textUsable)
            readerReference(state, b);
        break;
    case TERRAIN_ELEMENT_OBJECTS:
        readerObjectsEnd(state);
        state.previousCode = a;
        break;
    default:
        break;
    }
    --state.depth;
}

void XMLCALL TERRAIN_EndElement(void *data, const XML_Char *)
{
    ReaderState &state = *static_cast<ReaderState *>(data);
    if (state.failure)
        return;
    try {
        readerEnd(state);
    } catch (...) {
        state.fail();
    }
}

// Expat may deliver the text of one element in several calls, for instance when a read chunk ends
// inside it, so the parts are appended and parsed only when the element closes.
void XMLCALL TERRAIN_CharacterData(void *data, const XML_Char *text, int length)
{
    ReaderState &state = *static_cast<ReaderState *>(data);
    if (state.failure || state.ignoredDepth > 0 || state.skipDepth || state.depth == 0 || length <= 0)
        return;
    if (!readerIsTextElement(state.stack[state.depth - 1].code) || state.textTooLong)
        return;
    try {
        // Tested before appending, so the buffer stays within the limit. The flag holds until the
        // next text element opens; by then readerEnd has dropped this one.
        if (state.text.size() + size_t(length) > kReaderTextLimit) {
            state.textTooLong = true;
            state.text.clear();
            readerWarn(QStringLiteral("Terrain feature file %1, line %2: element text over 1 MiB, element skipped")
                           .arg(state.file, QString::number(state.line())));
            return;
        }
        state.text.append(text, size_t(length));
    } catch (...) {
        state.fail();
    }
}

// ---- the driver ----

enum class ReaderPass { Count, Fill };

// Feeds every file to the parser with the pass's handlers. False when a
// file cannot be opened (reported unless it is the optional placeholder).
bool readerRunPass(ReaderState &state, const QStringList &files, ReaderPass pass, bool singleFile)
{
    XML_Parser parser = state.parser;
    for (const QString &path : files) {
        std::unique_ptr<std::FILE, ReaderFileClose> file(std::fopen(QFile::encodeName(path).constData(), "r"));
        if (!file) {
            // With a single file, the placeholder name is passed over without a warning, but the
            // pass still counts as failed and readFiles returns false.
            if (!(singleFile && path.trimmed() == QLatin1String("[Optional]")))
                readerWarn(QStringLiteral("Terrain Feature file missing %1").arg(path));
            return false;
        }
        state.file = path;
        if (pass == ReaderPass::Count) {
            // XML_ParserReset takes the handlers and the user data away, so they are set anew for
            // each file.
            XML_SetElementHandler(parser, TERRAIN_CountStartElement, TERRAIN_CountEndElement);
        } else {
            XML_SetElementHandler(parser, TERRAIN_StartElement, TERRAIN_EndElement);
            XML_SetCharacterDataHandler(parser, TERRAIN_CharacterData);
        }
        XML_SetUserData(parser, &state);

        char buffer[kReaderChunkSize];
        for (;;) {
            const size_t read = std::fread(buffer, 1, sizeof(buffer), file.get());
            const bool readError = std::ferror(file.get()) != 0;
            if (readError)
                readerWarn((pass == ReaderPass::Count ? QStringLiteral("Error while reading terrain feature file %1")
                                                      : QStringLiteral("Error reading terrain feature file %1"))
                               .arg(path));
            // A device that keeps failing would never reach its end: what
            // was read goes to the parser as the last chunk.
            const bool last = readError || std::feof(file.get()) != 0;
            if (XML_Parse(parser, buffer, int(read), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
                // Here the error is just the stop that fail() asked for. The exception itself is
                // thrown again below, once the parser and the state have been reset.
                if (state.failure)
                    break;
                // A fault in the XML is reported and does not fail the pass: what was read before
                // it stays, and the next file follows.
                const QString line = QString::number(XML_GetCurrentLineNumber(parser));
                const QString error = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
                readerWarn((pass == ReaderPass::Count
                                ? QStringLiteral("Parse error at line %1 while parsing terrain feature file %2:\n%3\n")
                                : QStringLiteral("Parse error at line %1 in %2:\n%3\n"))
                               .arg(line, path, error));
            }
            if (last)
                break;
        }
        file.reset();
        XML_ParserReset(parser, nullptr);
        // A document cut short leaves its elements open: the next file
        // starts from an empty stack and empty work buffers, so nothing of
        // an unfinished feature reaches the next file's.
        state.depth = 0;
        state.ignoredDepth = 0;
        state.skipDepth = 0;
        state.countStreetDepth = 0;
        state.previousCode = 0;
        state.currentIntersection = -1;
        state.faces.clear();
        state.points.clear();
        state.exits.clear();
        state.streetRefs.clear();
        state.signalPairs.clear();
        state.clearText();
        // Expat's C frames are gone by now, so the exception can go on to the caller of readFiles.
        if (state.failure)
            std::rethrow_exception(state.failure);
    }
    return true;
}

void readerPostProcess(ReaderState &state, TerrainData &terrain);

} // namespace

// A terrain without features is accepted, as deleting null does nothing. Clearing the pointer
// allows the call to be repeated.
void TERRAIN_FreeFeatures(TerrainData &terrain)
{
    delete terrain.featureSet;
    terrain.featureSet = nullptr;
}

TerrainFeatureReader &TerrainFeatureReader::instance()
{
    static TerrainFeatureReader reader;
    return reader;
}

// Settles the options and the list of files, then leaves the reading to readFiles. If the store
// has no COORDINATE-SYSTEM, or a word other than the two tested, the terrain's system stays as it
// was. With a null store both options keep their defaults, apart from the coordinate system taken
// from the terrain.
void TerrainFeatureReader::readFeatures(TerrainData *terrain, const NodeInput *store)
{
    if (!terrain)
        return;
    Options options;
    options.coordinateSystem = terrain->coordinateSystem;
    if (store) {
        // Room for the longest line and its terminator, and at least 254 characters.
        std::vector<char> buffer(size_t(std::max(254, IO_GetMaxLineLength(store) + 1)), '\0');
        bool found = false;
        IO_ReadString(IO_AnyNode, IO_AnyAddress, store, "COORDINATE-SYSTEM", &found, buffer.data(),
                      int(buffer.size()));
        if (found) {
            if (std::strcmp(buffer.data(), "CARTESIAN") == 0)
                terrain->coordinateSystem = 0;
            else if (std::strcmp(buffer.data(), "LATLONALT") == 0)
                terrain->coordinateSystem = 1;
            options.coordinateSystem = terrain->coordinateSystem;
        }
        found = false;
        IO_ReadBool(IO_AnyNode, IO_AnyAddress, store, "TERRAIN-FEATURES-SUBTRACT-TERRAIN-ELEVATION", &found,
                    &options.zeroAltitudes);
    }

    const TerrainFeatureFiles chosen = TERRAIN_FeatureFiles(store);
    // Having no features clears what an earlier read left on the terrain, while a refusal keeps
    // it.
    switch (chosen.outcome) {
    case TerrainFeatureFiles::NoFeatures:
        TERRAIN_FreeFeatures(*terrain);
        return;
    case TerrainFeatureFiles::Refused:
        return;
    case TerrainFeatureFiles::FeatureFiles:
        readFiles(*terrain, chosen.files, options);
        return;
    case TerrainFeatureFiles::Shapefiles: {
        // Owns the names the converter hands out. The destructor releases each name and then the
        // array with std::free, also when readFiles throws.
        struct ConvertedNames
        {
            int count = 0;
            char **names = nullptr;
            ~ConvertedNames()
            {
                for (int i = 0; i < count; ++i)
                    std::free(names[i]);
                std::free(names);
            }
        } converted;
        EsriShpInitBody(terrain, store, &converted.count, &converted.names);
        QStringList files;
        for (int i = 0; i < converted.count; ++i)
            files.append(QFile::decodeName(converted.names[i]));
        readFiles(*terrain, files, options);
        return;
    }
    }
}

// Builds a new set on the side and touches the terrain at the very end. A file that cannot be
// opened, or an exception on the way, therefore leaves the terrain's earlier features in place.
bool TerrainFeatureReader::readFiles(TerrainData &terrain, const QStringList &files, const Options &options)
{
    XmlParserPointer parser(XML_ParserCreate(nullptr));
    if (!parser) {
        readerWarn(QStringLiteral("Couldn't allocate memory for parser\n"));
        return false;
    }
    auto state = std::make_unique<ReaderState>();
    auto set = std::make_unique<TerrainFeatureSet>();
    state->parser = parser.get();
    state->ids.create(1000);
    state->coordinateSystem = options.coordinateSystem;
    state->zeroAltitudes = options.zeroAltitudes;
    state->terrain = &terrain;
    state->set = set.get();

    if (!readerRunPass(*state, files, ReaderPass::Count, options.singleFile))
        return false;

    state->siteId.clear();
    state->siteId.shrink_to_fit();
    // The sizes are final from here on. Stack levels and id entries hold indices into these
    // arrays, and the handlers hold references to records while they work, so the second pass
    // fills records and adds none.
    set->buildings.resize(size_t(state->buildings));
    set->foliage.resize(size_t(state->foliage));
    set->streets.resize(size_t(state->streetSlots));
    set->intersections.resize(size_t(state->intersections));
    set->parks.resize(size_t(state->parks));
    set->stations.resize(size_t(state->stations));
    state->faces.reserve(100);
    state->points.reserve(100);
    state->exits.reserve(100);
    state->streetRefs.reserve(100);
    state->signalPairs.reserve(100);

    if (!readerRunPass(*state, files, ReaderPass::Fill, options.singleFile))
        return false;

    // The boundary check reads the corner: without a Region it is the
    // origin, and the check is left out.
    if (!set->regionCornerSet)
        readerWarn(QStringLiteral("Terrain feature file %1 has no Region: the region corner is (0, 0, 0) and the "
                                  "boundary check is skipped")
                       .arg(files.join(QStringLiteral(", "))));

    // Has to run while the state exists, since it compares the first pass's counts with what was
    // filled and goes through the ids.
    readerPostProcess(*state, terrain);
    // The old set goes just before the new one takes its place. release() passes ownership to the
    // terrain, and TERRAIN_FreeFeatures deletes the set later.
    TERRAIN_FreeFeatures(terrain);
    terrain.featureSet = set.release();
    return true;
}

// The largest rise along a single edge, the closing edge from last to first vertex included. A
// wall with heights 0, 0, 30, 30 has the rises 0, 30, 0, 30 and gives 30. Level faces give 0, and
// so does a feature without faces.
double TerrainFeatureReader::featureHeight(const TerrainFeatureObject &feature)
{
    double height = 0.0;
    for (const TerrainFeatureFace &face : feature.faces) {
        const std::vector<Coordinates> &v = face.vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            const Coordinates &next = v[(i + 1) % v.size()];
            height = std::max(height, std::fabs(next.common.c3 - v[i].common.c3));
        }
    }
    return height;
}

// Folds one height into the set's present minimum and maximum, so the caller has to seed both
// first, as readerPostProcess does with the height of the first building. Calling it twice for a
// feature would count its height twice in the sum.
void TerrainFeatureReader::updateHeightStatistics(TerrainFeatureObject &feature, TerrainFeatureSet &set)
{
    const double height = featureHeight(feature);
    feature.height = height;
    set.minHeight = std::min(set.minHeight, height);
    set.maxHeight = std::max(set.maxHeight, height);
    set.heightSum += height;
}

// Stores a plane as (nx, ny, nz, d), with nx*x + ny*y + nz*z + d = 0 for its points, taken from
// the first three vertices. (0, 0, 5), (1, 0, 5) and (0, 1, 5) give the edges (1, 0, 0) and (0, 1,
// 0), the normal (0, 0, 1) and d = -5. The order of the vertices decides which way the normal
// points.
void TerrainFeatureReader::computeFacePlanes(TerrainFeatureObject &feature)
{
    for (TerrainFeatureFace &face : feature.faces) {
        // Fewer than three vertices, or three in a line, span no plane.
        face.plane = {0.0, 0.0, 0.0, 0.0};
        if (face.vertices.size() < 3)
            continue;
        const Coordinates &a = face.vertices[0];
        const Coordinates &b = face.vertices[1];
        const Coordinates &c = face.vertices[2];
        const double ux = b.common.c1 - a.common.c1, uy = b.common.c2 - a.common.c2, uz = b.common.c3 - a.common.c3;
        const double vx = c.common.c1 - a.common.c1, vy = c.common.c2 - a.common.c2, vz = c.common.c3 - a.common.c3;
        double nx = uy * vz - uz * vy;
        double ny = uz * vx - ux * vz;
        double nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Written as a negation so that a length that is not a number is caught along with 0. The
        // face then keeps the all-zero plane set above.
        if (!(length > 0.0) || !std::isfinite(length))
            continue;
        nx /= length;
        ny /= length;
        nz /= length;
        face.plane = {nx, ny, nz, -(nx * a.common.c1 + ny * a.common.c2 + nz * a.common.c3)};
    }
}

// A box holds the minimum and then the maximum of c1, c2 and c3 in turn, so axis i sits at 2i and
// 2i + 1. The feature's box starts from the first face that has vertices; starting from the zeros
// of an empty box would stretch it to the origin. Without vertices the boxes stay zero.
void TerrainFeatureReader::computeBoundingBoxes(TerrainFeatureObject &feature)
{
    feature.box = TerrainBox{};
    bool started = false;
    for (TerrainFeatureFace &face : feature.faces) {
        face.box = TerrainBox{};
        if (face.vertices.empty())
            continue;
        const Coordinates &first = face.vertices.front();
        face.box = {first.common.c1, first.common.c1, first.common.c2,
                    first.common.c2, first.common.c3, first.common.c3};
        for (const Coordinates &v : face.vertices) {
            const double values[3] = {v.common.c1, v.common.c2, v.common.c3};
            for (size_t i = 0; i < 3; ++i) {
                face.box[2 * i] = std::min(face.box[2 * i], values[i]);
                face.box[2 * i + 1] = std::max(face.box[2 * i + 1], values[i]);
            }
        }
        if (!started) {
            feature.box = {first.common.c1, first.common.c1, first.common.c2,
                           first.common.c2, first.common.c3, first.common.c3};
            started = true;
        }
        for (size_t i = 0; i < 3; ++i) {
            feature.box[2 * i] = std::min(feature.box[2 * i], face.box[2 * i]);
            feature.box[2 * i + 1] = std::max(feature.box[2 * i + 1], face.box[2 * i + 1]);
        }
    }
}

void TERRAIN_ReadFeatures(TerrainData *terrain, const NodeInput *store)
{
    TerrainFeatureReader::instance().readFeatures(terrain, store);
}

namespace {

// Turns references to declared segments into references to the pieces that touch the intersection.
// For a segment from A to B split at X into pieces 0 and 3, the reference in X becomes 0 followed
// by 3, and the one in B becomes 3.
void readerRepairReferences(ReaderState &state)
{
    TerrainFeatureSet &set = *state.set;
    std::vector<TerrainStreetSegment> &streets = set.streets;
    const int streetTotal = int(streets.size());
    for (int i = 0; i < int(set.intersections.size()); ++i) {
        TerrainIntersection &intersection = set.intersections[size_t(i)];
        // Filled records have an index of 0 or more, so this passes over those the second pass did
        // not reach.
        if (intersection.index < 0)
            continue;
        std::vector<int> &refs = intersection.streets;
        for (size_t l = 0; l < refs.size(); ++l) {
            const int referenced = refs[l];
            if (referenced < 0 || referenced >= streetTotal)
                continue;
            const TerrainStreetSegment &street = streets[size_t(referenced)];
            // A segment that was not split is its own single piece, and the reference is right
            // already.
            if (street.nextPiece < 0)
                continue;
            if (street.firstNode == i)
                break;
            int piece = referenced;
            int steps = streetTotal;
            // Follows the chain to the piece that ends at this intersection. steps allows as many
            // moves as there are street records; running out leaves it at -1, which the test below
            // treats like reaching the end of the chain.
            while (piece >= 0 && steps-- > 0 && streets[size_t(piece)].lastNode != i)
                piece = streets[size_t(piece)].nextPiece;
            if (piece < 0 || steps < 0) {
                readerWarn(QStringLiteral("Intersection %1 not found in corresponding road segment chain for road "
                                          "segment %2\n")
                               .arg(QString::number(i), QString::number(referenced)));
                continue;
            }
            refs[l] = piece;
            const int next = streets[size_t(piece)].nextPiece;
            if (next >= 0) {
                if (intersection.trafficLights)
                    readerWarn(QStringLiteral("Intersection %1 may not have traffic lights because it is an "
                                              "intersection where road segment %2 has become split\n")
                                   .arg(QString::fromUtf8(intersection.id),
                                        QString::fromUtf8(streets[size_t(piece)].id)));
                refs.insert(refs.begin() + std::ptrdiff_t(l) + 1, next);
                // Steps over the piece just inserted: it begins at this intersection and needs no
                // lookup of its own.
                ++l;
            }
        }
    }
}

// Has to follow readerRepairReferences, because it expects each referenced street to touch the
// intersection with one of its ends. neighbours runs parallel to streets, and an entry stays -1
// with a warning when the street does not touch.
void readerFindNeighbours(ReaderState &state)
{
    TerrainFeatureSet &set = *state.set;
    const int streetTotal = int(set.streets.size());
    for (int i = 0; i < int(set.intersections.size()); ++i) {
        TerrainIntersection &intersection = set.intersections[size_t(i)];
        intersection.neighbours.assign(intersection.streets.size(), -1);
        if (intersection.index < 0)
            continue;
        for (size_t l = 0; l < intersection.streets.size(); ++l) {
            const int referenced = intersection.streets[l];
            const TerrainStreetSegment *street =
                referenced >= 0 && referenced < streetTotal ? &set.streets[size_t(referenced)] : nullptr;
            // The neighbour is the far end: a piece from A to X gives X for A and A for X.
            if (street && street->firstNode == i)
                intersection.neighbours[l] = street->lastNode;
            else if (street && street->lastNode == i)
                intersection.neighbours[l] = street->firstNode;
            else
                readerWarn(QStringLiteral("Error while finding neighbors of intersection %1")
                               .arg(QString::fromUtf8(intersection.id)));
        }
    }
}

// Buildings and foliage are referred to by nothing: the records a repeated
// or unknown id left unfilled go, so that the arrays hold what was read.
void readerDropUnfilled(std::vector<TerrainFeatureObject> &records)
{
    // A filled record has a non-null id even when the attribute was empty, so null singles out the
    // unfilled ones. The order of the others is kept.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const TerrainFeatureObject &record) { return record.id.isNull(); }),
                  records.end());
}

// The order of the steps matters. Repairing references needs the chain of pieces, neighbours need
// the repaired references, and the chain is cleared once both are done. Heights come after the
// unfilled records are dropped, so that the first record is one that was read.
void readerPostProcess(ReaderState &state, TerrainData &terrain)
{
    TerrainFeatureSet &set = *state.set;
    // The first pass counted one slot per declared segment and one per node reference. A node
    // whose intersection is unknown makes no piece, so the numbers can differ without the file
    // having changed.
    if (set.streetCount != state.streetSlots)
        readerWarn(QStringLiteral("Incorrect number of street segments parsed during second pass"));

    readerRepairReferences(state);
    readerFindNeighbours(state);

    for (TerrainStreetSegment &street : set.streets) {
        street.nextPiece = -1;
        street.previousPiece = -1;
        street.splitPending = false;
    }

    if (set.intersectionCount != state.intersections)
        readerWarn(QStringLiteral("Incorrect number of intersections parsed during second pass"));
    if (set.stationCount != state.stations)
        readerPrint("Incorrect number of stations parsed during second pass");
    // What is still pending was registered by the first pass but not taken up by the second. The
    // entries come in registration order, so the output is the same from run to run.
    for (const TerrainFeatureIdTable::Entry &entry : state.ids.entries()) {
        if (entry.pending)
            readerPrint(QByteArray("Incomplete Object: ") + QByteArray(entry.key.c_str()) + ' '
                        + QByteArray::number(entry.code) + "!!!");
    }

    for (TerrainStreetSegment &street : set.streets) {
        double length = 0.0;
        // A piece with fewer than two points gets length 0. Neighbouring pieces share the node
        // they were split at, so their lengths add up to that of the whole segment.
        for (size_t i = 1; i < street.points.size(); ++i) {
            double distance = 0.0;
            COORD_ComputeDistance(state.coordinateSystem, street.points[i - 1], street.points[i], distance);
            length += distance;
        }
        street.length = length;
    }

    // Buildings and foliage may change their index here. Parks, stations, streets and
    // intersections keep their places, as other records refer to them by index.
    readerDropUnfilled(set.buildings);
    readerDropUnfilled(set.foliage);
    // The height of the first foliage record is used for the set; the other records are not looked
    // at.
    if (!set.foliage.empty())
        set.foliageHeight = TerrainFeatureReader::featureHeight(set.foliage.front());
    if (!set.buildings.empty()) {
        // Seeds both bounds with a real height. Starting from 0, the minimum could not rise above
        // it. The sum starts at 0, as the loop adds the first building too.
        set.maxHeight = set.minHeight = TerrainFeatureReader::featureHeight(set.buildings.front());
        set.heightSum = 0.0;
        for (TerrainFeatureObject &building : set.buildings) {
            TerrainFeatureReader::updateHeightStatistics(building, set);
            TerrainFeatureReader::computeFacePlanes(building);
            TerrainFeatureReader::computeBoundingBoxes(building);
        }
    }
    (void)terrain;
}

} // namespace
