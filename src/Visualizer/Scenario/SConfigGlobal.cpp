/*
 * Holds the scenario-level settings of a run and turns changes to scenario parameters into changes
 * of terrain, scenes and side files. The state sits in m_settings; terrainRect is derived from its
 * dimensions or corners, so updateTerrainBounds must run after either changes. Outside a file
 * load, setVariable sends an entry through applyParameterChange, which may refuse it, correct its
 * value or start a reaction, before the base class stores it. During a load, entries are stored
 * without reactions. LATLONALT positions are (latitude, longitude), while rectangles carry
 * longitude in x and latitude in y.
 */
#include "Visualizer/Scenario/SConfigGlobal.h"

#include "Framework/BUFSaveFile.h"
#include "Visualizer/Elements/SNumberText.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {
// A number token; anything that is not a finite number reads as 0.
double numberToken(const QStringList &tokens, int i)
{
    if (i >= tokens.size())
        return 0.0;
    bool ok = false;
    const double value = tokens.at(i).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 integerToken(const QStringList &tokens, int i)
{
    if (i >= tokens.size())
        return 0;
    bool ok = false;
    const qint64 value = tokens.at(i).toLongLong(&ok);
    return ok ? value : 0;
}

bool isQuoted(const QString &token)
{
    return token.startsWith(QLatin1Char('"'));
}

QString stripped(const QString &token)
{
    return token.size() >= 2 ? token.mid(1, token.size() - 2) : QString();
}

QString pointText(double a, double b)
{
    return QStringLiteral("(%1, %2)").arg(a).arg(b);
}

bool rectContains(const QRectF &r, double x, double y)
{
    return x >= r.left() && x <= r.left() + r.width() && y >= r.top() && y <= r.top() + r.height();
}
} // namespace

SConfigGlobal::SConfigGlobal()
{
    setType(SComponentKind::ScenarioLevel);
    setPropertyType(QStringLiteral("ScenarioLevel"));
    storeVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("CARTESIAN"), 0));
    updateTerrainBounds();
}

// m_settings is copied as a whole, terrainRect included. m_dynamicHierarchy is left out, so the
// copy starts with no dynamic hierarchy and the original keeps its own.
SConfigGlobal::SConfigGlobal(const SConfigGlobal &other)
    : SAbstractComponent(other)
    , m_settings(other.m_settings)
{
}

SConfigGlobal::~SConfigGlobal() = default;

// Splits at white space but keeps a quoted stretch whole, quotes included, so that isQuoted can
// later tell a file name from a keyword: A "b c" D gives three tokens. A quote counts only at the
// start of a token, and the token ends right after the closing quote even when no space follows.
// An unclosed quote takes the rest of the line.
QStringList SConfigGlobal::headerTokens(const QString &line)
{
    QStringList tokens;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        qsizetype end;
        if (line.at(i) == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            end = close < 0 ? n : close + 1;
        } else {
            end = i;
            while (end < n && !line.at(end).isSpace())
                ++end;
        }
        tokens.append(line.mid(i, end - i));
        i = end;
    }
    return tokens;
}

// Fields are found by position: 1 is the coordinate system, 2 and 3 the south-west corner, 5 and 6
// the dimensions or the spans in degrees, 8 the simulation time, 9 the name, 10 the background
// image and 11 onwards the terrain data. Missing tokens read as 0 or as empty text, so a short
// line still gives a complete element, and a CARTESIAN one if token 1 is missing.
SConfigGlobal::SConfigGlobal(const QString &headerLine)
{
    setType(SComponentKind::ScenarioLevel);
    setPropertyType(QStringLiteral("ScenarioLevel"));
    m_settings = SScenarioSettings();
    m_settings.terrainDimensions[0] = m_settings.terrainDimensions[1] = 0;

    const QStringList tokens = headerTokens(headerLine);
    m_settings.coordinateSystem = int(integerToken(tokens, 1));
    auto tokenText = [&](int i) { return i < tokens.size() ? tokens.at(i) : QString(); };

    if (m_settings.coordinateSystem == 0) {
        m_settings.terrainDimensions[0] = numberToken(tokens, 5);
        m_settings.terrainDimensions[1] = numberToken(tokens, 6);
        // A CARTESIAN header gives no corners. The same square degree that validateTerrainCorners
        // falls back on is put in, so a later switch to LATLONALT has a terrain to build its
        // rectangle from.
        m_settings.southWestCorner[0] = 34;
        m_settings.southWestCorner[1] = -120;
        m_settings.northEastCorner[0] = 35;
        m_settings.northEastCorner[1] = -119;
        m_settings.simulationTime = integerToken(tokens, 8);
        m_settings.experimentNameText = tokenText(9);
        m_settings.backgroundImage = tokenText(10);
        setVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("CARTESIAN"), 0));
        setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-DIMENSIONS"),
                                          pointText(m_settings.terrainDimensions[0], m_settings.terrainDimensions[1]), 0));
    } else {
        // The counterpart for a LATLONALT header: updateTerrainBounds ignores the dimensions until
        // a switch to CARTESIAN, which then finds a 1500 by 1500 terrain.
        m_settings.terrainDimensions[0] = 1500;
        m_settings.terrainDimensions[1] = 1500;
        m_settings.southWestCorner[0] = numberToken(tokens, 2);
        m_settings.southWestCorner[1] = numberToken(tokens, 3);
        // The header gives a span, not a second corner: 34 and -120 with spans 1 and 1 make a
        // north-east corner of 35 and -119.
        m_settings.northEastCorner[0] = numberToken(tokens, 2) + numberToken(tokens, 5);
        m_settings.northEastCorner[1] = numberToken(tokens, 3) + numberToken(tokens, 6);
        m_settings.simulationTime = integerToken(tokens, 8);
        m_settings.experimentNameText = tokenText(9);
        m_settings.backgroundImage = tokenText(10);
        setVariable(new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"), 0));
        setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-SOUTH-WEST-CORNER"),
                                          pointText(m_settings.southWestCorner[0], m_settings.southWestCorner[1]), 0));
        setVariable(new SModVariableEntry(QStringLiteral("TERRAIN-NORTH-EAST-CORNER"),
                                          pointText(m_settings.northEastCorner[0], m_settings.northEastCorner[1]), 0));
    }
    updateTerrainBounds();

    // Token 11 is a keyword and 12 its first argument; with fewer than 13 tokens there is no
    // argument, and a lone keyword is passed over.
    if (tokens.size() >= 13)
        readTerrainTokens(tokens);

    // headerTokens left the quotes on. They must go before the test below, or it would look for a
    // file with quotes in its name.
    m_settings.experimentNameText.remove(QLatin1Char('"'));
    m_settings.backgroundImage.remove(QLatin1Char('"'));
    m_settings.hasBackgroundImage = !m_settings.backgroundImage.isEmpty()
        && QFileInfo(m_settings.backgroundImage).isFile();

    // Below zero means not worked out yet: gridUnit() replaces it on the first call that finds the
    // catalogue's entry.
    m_settings.gridUnit = -1;
    m_settings.nodePlacement = 4;
    m_settings.seed = 1;
    m_settings.altitudeRange = {0, 1500};
    m_settings.mobilityGroundNode = true;
    m_settings.readOnly = false;
}

// Needs at least 12 tokens, which the constructor's check ensures. CARTESIAN takes quoted file
// names and may go on with a feature section, so CARTESIAN "a" FILE "b" sets one terrain file and
// one feature file. DEM and DTED take all remaining tokens as terrain files. Another keyword is
// tried as a feature section with no terrain files before it.
void SConfigGlobal::readTerrainTokens(const QStringList &tokens)
{
    const QString &keyword = tokens.at(11);
    const int n = int(tokens.size());
    if (keyword == QLatin1String("CARTESIAN")) {
        m_settings.terrainDataType = 3;
        int i = 12;
        while (i < n && isQuoted(tokens.at(i))) {
            m_settings.terrainFiles.append(stripped(tokens.at(i)));
            ++i;
        }
        if (i < n) {
            const QString &ending = tokens.at(i);
            if (ending == QLatin1String("FILE") || ending == QLatin1String("SHAPEFILE")
                || ending == QLatin1String("FILELIST"))
                readFeatureTokens(ending, tokens, i + 1);
        }
    } else if (keyword == QLatin1String("DEM") || keyword == QLatin1String("DTED")) {
        m_settings.terrainDataType = keyword == QLatin1String("DEM") ? 0 : 1;
        for (int i = 12; i < n; ++i)
            m_settings.terrainFiles.append(isQuoted(tokens.at(i)) ? stripped(tokens.at(i)) : tokens.at(i));
    } else {
        readFeatureTokens(keyword, tokens, 12);
    }
}

int SConfigGlobal::readFeatureTokens(const QString &keyword, const QStringList &tokens, int from)
{
    const int n = int(tokens.size());
    int i = from;
    if (keyword == QLatin1String("SHAPEFILE")) {
        m_settings.terrainFeatureType = 1;
        // List i holds the attributes of feature file i. This pairing relies on
        // terrainFeatureFiles being empty at this point, as the loop only appends to it.
        m_settings.shapefileAttributeLists.clear();
        for (; i < n; ++i) {
            const QString &token = tokens.at(i);
            // A quoted token opens a new file with an empty list, and unquoted ones join the
            // latest list: "a" H W "b" gives a the attributes H and W and b none. Attributes ahead
            // of the first file are dropped.
            if (isQuoted(token)) {
                m_settings.terrainFeatureFiles.append(stripped(token));
                m_settings.shapefileAttributeLists.append(QStringList());
            } else if (!m_settings.shapefileAttributeLists.isEmpty()) {
                m_settings.shapefileAttributeLists.last().append(token);
            }
        }
    } else if (keyword == QLatin1String("FILE")) {
        while (i < n && isQuoted(tokens.at(i))) {
            m_settings.terrainFeatureFiles.append(stripped(tokens.at(i)));
            ++i;
        }
        m_settings.terrainFeatureType = 0;
    } else if (keyword == QLatin1String("FILELIST")) {
        if (i < n) {
            const QString &token = tokens.at(i);
            readTerrainFeatureFileList(isQuoted(token) ? stripped(token) : token);
            ++i;
        }
        m_settings.terrainFeatureType = 0;
    }
    return i;
}

// Appends one feature file per line, taken as it stands without trimming. A list that cannot be
// opened adds nothing and is not reported.
void SConfigGlobal::readTerrainFeatureFileList(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line))
        m_settings.terrainFeatureFiles.append(line);
}

// The new hierarchy replaces and destroys the previous one, so pointers from an earlier call are
// dead afterwards. This element keeps ownership; the returned pointer lasts until the next reset,
// clearDynamicHierarchy or the element's end.
SDHierarchy *SConfigGlobal::resetDynamicHierarchy()
{
    m_dynamicHierarchy = std::make_unique<SDHierarchy>(2);
    return m_dynamicHierarchy.get();
}

void SConfigGlobal::clearDynamicHierarchy()
{
    m_dynamicHierarchy.reset();
}

// CARTESIAN runs from (0, 0) to the dimensions. Otherwise the corners in degrees are multiplied by
// 3600, with longitude as x and latitude as y: corners (34, -120) and (35, -119) give left
// -432000, top 122400, right -428400 and bottom 126000. Top is therefore the southern edge.
void SConfigGlobal::updateTerrainBounds()
{
    QRectF &r = m_settings.terrainRect;
    if (m_settings.coordinateSystem == 0) {
        r = QRectF();
        r.setLeft(0);
        r.setTop(0);
        r.setRight(m_settings.terrainDimensions[0]);
        r.setBottom(m_settings.terrainDimensions[1]);
    } else {
        r = QRectF();
        r.setLeft(m_settings.southWestCorner[1] * 3600);
        r.setTop(m_settings.southWestCorner[0] * 3600);
        r.setRight(m_settings.northEastCorner[1] * 3600);
        r.setBottom(m_settings.northEastCorner[0] * 3600);
    }
}

// Undoes the factor of 3600 so that LATLONALT callers get degrees, still with longitude as x: a
// left of -432000 comes back as -120. CARTESIAN bounds pass through unchanged.
QRectF SConfigGlobal::terrainBounds() const
{
    const QRectF &r = m_settings.terrainRect;
    if (m_settings.coordinateSystem != 1)
        return r;
    QRectF b;
    b.setLeft(r.x() / 3600);
    b.setTop(r.y() / 3600);
    b.setRight((r.x() + r.width()) / 3600);
    b.setBottom((r.y() + r.height()) / 3600);
    return b;
}

void SConfigGlobal::terrainExtent(double &left, double &top, double &right, double &bottom) const
{
    const QRectF &r = m_settings.terrainRect;
    if (m_settings.coordinateSystem == 1) {
        left = m_settings.southWestCorner[1] / 3600;
        top = m_settings.southWestCorner[0] / 3600;
        right = m_settings.northEastCorner[1] / 3600;
        bottom = m_settings.northEastCorner[0] / 3600;
        return;
    }
    left = r.x();
    top = r.y();
    right = r.x() + r.width();
    bottom = r.y() + r.height();
}

void SConfigGlobal::terrainCenter(double &cx, double &cy) const
{
    cx = m_settings.terrainRect.width() / 2;
    cy = m_settings.terrainRect.height() / 2;
}

// In LATLONALT x is the longitude and y the latitude, in degrees, the reverse of the order in
// which positions are held.
bool SConfigGlobal::containsPoint(double x, double y) const
{
    if (m_settings.coordinateSystem == 0)
        return rectContains(m_settings.terrainRect, x, y);
    const QRectF b = terrainBounds();
    if (rectContains(b, x, y))
        return true;
    // Multiplying and dividing by 3600 can shift the south-west corner by a rounding error, so a
    // point within 1e-8 of it still counts as inside.
    return std::fabs(x - b.x()) <= 1e-8 && std::fabs(y - b.y()) <= 1e-8;
}

// Hands over terrainRect itself, not terrainBounds(), so LATLONALT bounds are written in 3600ths
// of a degree. After a change of geometry updateTerrainBounds has to run first; without a
// hierarchy nothing happens.
void SConfigGlobal::updateHierarchyBounds()
{
    if (SHierarchy *h = hierarchy()) {
        const QRectF &r = m_settings.terrainRect;
        h->writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
    }
}

// Read from the catalogue once and then kept in m_settings, so later changes in the dialog are not
// seen while the field is zero or more. A value that is negative or not a finite number becomes 3;
// 0 is accepted.
double SConfigGlobal::gridUnit()
{
    if (m_settings.gridUnit >= 0)
        return m_settings.gridUnit;
    const QList<SVariable *> *variables =
        SPropertyDialogRegistry::instance()->getVariables(QStringLiteral("ScenarioLevel"), QStringLiteral("GRID-UNIT"));
    // Until the catalogue has built the dialog there is nothing to cache.
    if (!variables || variables->isEmpty())
        return 3;
    bool ok = false;
    double unit = variables->first()->value().toDouble(&ok);
    if (!ok || !std::isfinite(unit) || unit < 0)
        unit = 3;
    m_settings.gridUnit = unit;
    return unit;
}

// The element's own value wins; next comes the default attribute of the catalogue entry, not the
// value its dialog holds. A keyword known to neither gives an empty string.
QString SConfigGlobal::variableOrDefault(const QString &keyword) const
{
    QString value;
    if (getVariable(keyword, 0, value))
        return value;
    const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(QStringLiteral("ScenarioLevel"), keyword);
    if (variables && !variables->isEmpty())
        return variables->first()->attribute(QStringLiteral("default"));
    return {};
}

// The lenient counterpart of readPair: failures become zeros and are not reported. "(10, 20)"
// gives 10 and 20, "(10, x)" gives 10 and 0, and one or three numbers give 0 and 0.
QPair<double, double> SConfigGlobal::parsePoint(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('('));
    t.remove(QLatin1Char(')'));
    t = t.simplified();
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    t = t.simplified();
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return {0, 0};
    auto number = [](const QString &s) {
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    };
    return {number(parts.at(0)), number(parts.at(1))};
}

// ---- scenario-level reactions ----
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Manager/SMessageBox.h"
#include "Framework/BUFMainWindow.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QLocale>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {
bool keywordIs(const QString &keyword, const char *name)
{
    return keyword.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// While a file is read the loader derives terrain, channels and side files
// itself; reacting then would do its work twice, or against half a scenario.
bool isFileBeingRead()
{
    SFileInputHandler *loader = SFileIOHandler::instance()->currentInputHandler().data();
    return loader && loader->isLoading();
}

// File names as users type them: "\" separates folders too; a relative
// name is taken from the current folder.
QString localPath(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// A regular file (or a link to one): a directory, FIFO or device named in
// a value is never opened, since reading one would block or read nonsense.
bool isRegularFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // With an error code passed in, a path that cannot be examined yields false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

void logError(const QString &message)
{
    SVisualizerHost::log(message, true);
}

// The hierarchies whose scenes show the scenario-level objects: not the
// constrained ones, and only those that have a scene.
QList<QPointer<S3DScene>> reactionScenes(S3DVisualizerScenario *scenario)
{
    QList<QPointer<S3DScene>> scenes;
    if (!scenario)
        return scenes;
    const QList<QPointer<SHierarchy>> hierarchies = scenario->hierarchies();
    for (const QPointer<SHierarchy> &h : hierarchies)
        if (h && !h->isConstrained() && h->scene())
            scenes.append(h->scene());
    return scenes;
}

// An index past the end appends at the end, not at that index: index 5 in a list of two becomes
// entry 2. The index must not be negative, which applyParameterChange rules out before its list
// reactions.
void replaceOrAppend(QStringList &list, int index, const QString &value)
{
    if (index < list.size())
        list[index] = value;
    else
        list.append(value);
}

// A count of channels: an integer from 0 to 65535 (the array indices a
// file can carry); a text that is no integer at all counts as 0.
bool readChannelCount(const QString &text, int &count)
{
    const QString t = text.trimmed();
    // The pattern is tested first because toLongLong fails both for text and for an overflow, and
    // only the overflow is a refusal: "abc" passes as 0, while "-1" and "70000" return false.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    count = 0;
    if (!integer.match(t).hasMatch())
        return true;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    if (!ok || value < 0 || value > SModVariableEntry::MaxIndex)
        return false;
    count = int(value);
    return true;
}

// A terrain file that is not there: the scenes show the grid in place of
// its terrain, and the list forgets it.
void dropTerrainFile(const QList<QPointer<S3DScene>> &scenes, QStringList &files, int index)
{
    for (const QPointer<S3DScene> &scene : scenes) {
        if (!scene)
            continue;
        scene->updateEnvironment(8, QStringLiteral("Grid"), true);
        scene->removeEnvironmentObjects(2, index);
    }
    if (index >= 0 && index < files.size())
        files.removeAt(index);
}
} // namespace

S3DVisualizerScenario *SConfigGlobal::reactionScenario() const
{
    return lookupScenario();
}

// The strict counterpart of parsePoint: first and second are written only when the text holds
// exactly two finite numbers. Brackets are optional, and a comma separates, so "1,5" reads as 1
// and 5.
bool SConfigGlobal::readPair(const QString &text, double &first, double &second)
{
    QString t = text;
    t.remove(QLatin1Char('('));
    t.remove(QLatin1Char(')'));
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = t.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    bool okFirst = false;
    bool okSecond = false;
    const double a = parts.at(0).toDouble(&okFirst);
    const double b = parts.at(1).toDouble(&okSecond);
    if (!okFirst || !okSecond || !std::isfinite(a) || !std::isfinite(b))
        return false;
    first = a;
    second = b;
    return true;
}

// Takes over the entry: a refused one is deleted here, so callers must not touch it after the
// call. Null is ignored. The value is checked and its reactions run before the base class stores
// it, so a reaction that looked the keyword up would still find the old value.
void SConfigGlobal::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    if (isFileBeingRead()) {
        SAbstractComponent::setVariable(entry);
        return;
    }
    if (keywordIs(entry->keyword, "DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY")) {
        int count = 0;
        if (!readChannelCount(entry->value, count)) {
            logError(QStringLiteral("Error: Invalid number of channels '%1'; at most %2 channels are possible.")
                         .arg(entry->value)
                         .arg(SModVariableEntry::MaxIndex + 1));
            delete entry;
            return;
        }
        const QString name = QStringLiteral("PROPAGATION-CHANNEL-NAME");
        // Fills gaps only: with a count of 3 and channel 0 already named, channel1 and channel2
        // are added. Names already there stay, including those beyond a smaller count.
        for (int i = 0; i < count; ++i)
            if (!hasVariable(name, i))
                storeVariable(new SModVariableEntry(name, QStringLiteral("channel%1").arg(i), i));
    }
    const bool terrainType = keywordIs(entry->keyword.trimmed(), "TERRAIN-DATA-TYPE");
    if (!applyParameterChange(entry)) {
        delete entry;
        return;
    }
    // The key of an application file stays even when nothing was read: a
    // file missing for a moment must not lose the reference; only a save
    // decides about it.
    SAbstractComponent::setVariable(entry);
    // Must follow the store above, since the clean-up reads the selected type back with
    // getVariable and would otherwise spare the arrays of the old type.
    if (terrainType)
        removeUnusedTerrainArrays(QStringLiteral("TERRAIN-DATA-TYPE"));
}

// False means refused, with the reason logged and nothing changed. True means the entry may be
// stored, though a reaction may have failed or rewritten entry->value. Without a scenario the
// checks still apply, but no reaction runs and m_settings stays as it is.
bool SConfigGlobal::applyParameterChange(SModVariableEntry *entry)
{
    const QString &keyword = entry->keyword;
    const bool dimensions = keywordIs(keyword, "TERRAIN-DIMENSIONS");
    const bool southWest = keywordIs(keyword, "TERRAIN-SOUTH-WEST-CORNER");
    const bool northEast = keywordIs(keyword, "TERRAIN-NORTH-EAST-CORNER");
    double first = 0;
    double second = 0;
    // Refusals first: a refused value changes nothing, with or without a
    // scenario to react in.
    if (dimensions || southWest || northEast || keywordIs(keyword, "DUMMY-ALTITUDES")) {
        if (!readPair(entry->value, first, second) || (dimensions && (first < 0 || second < 0))) {
            logError(QStringLiteral("Error: Invalid value '%1' for %2; it must be two finite numbers%3.")
                         .arg(entry->value, keyword.toUpper(),
                              dimensions ? QStringLiteral(", neither negative") : QString()));
            return false;
        }
    }
    if (keywordIs(keyword, "COORDINATE-SYSTEM")) {
        const QString value = entry->value.trimmed();
        if (!keywordIs(value, "CARTESIAN") && !keywordIs(value, "LATLONALT")) {
            logError(QStringLiteral("Error: Invalid coordinate system '%1'; it must be CARTESIAN or LATLONALT.")
                         .arg(entry->value));
            return false;
        }
        entry->value = value.toUpper();
    }

    S3DVisualizerScenario *scenario = reactionScenario();
    if (!scenario)
        return true;
    const QString &value = entry->value;
    const int index = entry->index;
    if (keywordIs(keyword, "APP-CONFIG-FILE")) {
        readApplicationFile(value);
    } else if (keywordIs(keyword, "MULTICAST-GROUP-FILE")) {
        copyMulticastGroupFile(entry);
    } else if (dimensions || southWest || northEast) {
        changeTerrainGeometry(keyword, first, second);
    } else if (keywordIs(keyword, "COORDINATE-SYSTEM")) {
        changeCoordinateSystem(entry);
    } else if (index < 0) {
        // The remaining reactions address lists by the entry's index.
    } else if (keywordIs(keyword, "DEM-FILENAME") || keywordIs(keyword, "DTED-FILENAME")) {
        changeTerrainFile(keyword, value, index);
    } else if (keywordIs(keyword, "CARTESIAN-FILENAME")) {
        changeCartesianFile(value, index);
    } else if (keywordIs(keyword, "TERRAIN-FEATURES-FILENAME")) {
        changeTerrainFeatureFile(value, index);
    } else if (keywordIs(keyword, "GUI-BACKGROUND-IMAGE-FILENAME")) {
        changeBackgroundImage(value);
    } else if (keywordIs(keyword, "ANTENNA-MODEL-CONFIG-FILE")) {
        SAntennaModelHandler *handler = scenario->antennaModelHandler();
        const QString path = localPath(value);
        // The path is set even if no file is there; just the reading waits for a regular file.
        handler->setFilePath(path);
        if (isRegularFile(path))
            handler->readFile();
    } else if (keywordIs(keyword, "DUMMY-ALTITUDES")) {
        setAltitudeRange(first, second);
        updateHierarchyBounds();
        requestViewReset();
    } else if (keywordIs(keyword.trimmed(), "TERRAIN-DATA-TYPE") && value.trimmed() == QLatin1String("N/A")) {
        for (const QPointer<S3DScene> &scene : reactionScenes(scenario)) {
            if (!scene)
                continue;
            scene->updateEnvironment(8, QStringLiteral("Grid"), true);
            scene->removeEnvironmentObjects(2, index);
        }
    }
    return true;
}

void SConfigGlobal::requestViewReset() const
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->viewResetRequested();
}

// Changes one pair of terrain numbers and moves devices to suit. The new pair is set briefly to
// work out the new rectangle, the old one is put back while positions are read, and the new one is
// set for good before positions are written. updateTerrainBounds follows each switch, as the
// rectangle would otherwise belong to the other pair.
void SConfigGlobal::changeTerrainGeometry(const QString &keyword, double first, double second)
{
    double *field = m_settings.terrainDimensions;
    RelocationTarget target = RelocationTarget::ClosestEdge;
    if (keywordIs(keyword, "TERRAIN-SOUTH-WEST-CORNER")) {
        field = m_settings.southWestCorner;
        target = RelocationTarget::SouthWestCorner;
    } else if (keywordIs(keyword, "TERRAIN-NORTH-EAST-CORNER")) {
        field = m_settings.northEastCorner;
        target = RelocationTarget::NorthEastCorner;
    }
    const double old[2] = {field[0], field[1]};
    field[0] = first;
    field[1] = second;
    updateTerrainBounds();
    const QRectF newTerrain = m_settings.terrainRect;
    const QRectF newBounds = terrainBounds();
    // Positions are read against the terrain they were placed on.
    field[0] = old[0];
    field[1] = old[1];
    updateTerrainBounds();
    QList<SAbstractPoint *> outside;
    QList<QPair<SAbstractPoint *, QPointF>> inside;
    findElementsOutsideTerrain(newTerrain, newBounds, outside, inside);
    // relocateElements takes its edges from the terrain in force, so the new one has to be in
    // place by now.
    field[0] = first;
    field[1] = second;
    updateTerrainBounds();
    updateHierarchyBounds();
    if (!outside.isEmpty()) {
        QString warning;
        switch (target) {
        case RelocationTarget::ClosestEdge:
            warning = tr("Warning: The original positions of some devices fall outside the dimensions of the "
                         "specified terrain file. They have been relocated to the closest edge of the canvas. "
                         "Please reposition these devices manually.");
            break;
        case RelocationTarget::SouthWestCorner:
            warning = tr("Warning: The original positions of some devices fall outside the dimensions of the "
                         "specified terrain file. They have been relocated to the South-West corner of the canvas. "
                         "Please reposition these devices manually.");
            break;
        case RelocationTarget::NorthEastCorner:
            warning = tr("Warning: The original positions of some devices fall outside the dimensions of the "
                         "specified terrain file. They have been relocated to the North-East corner of the canvas. "
                         "Please reposition these devices manually.");
            break;
        }
        SVisualizerHost::log(warning, false);
    }
    relocateElements(outside, inside, target);
    requestViewReset();
}

// Sorts the scenario's positioned elements by the terrain passed in, while m_settings still holds
// the old one. Inside elements are noted with their present coordinates for relocateElements to
// write back. Elements that are not an SAbstractPoint are passed over.
void SConfigGlobal::findElementsOutsideTerrain(const QRectF &terrain, const QRectF &bounds,
                                               QList<SAbstractPoint *> &outside,
                                               QList<QPair<SAbstractPoint *, QPointF>> &inside)
{
    S3DVisualizerScenario *scenario = reactionScenario();
    if (!scenario)
        return;
    QList<SAbstractComponent *> elements;
    scenario->positionedElements(elements);
    const bool cartesian = m_settings.coordinateSystem == 0;
    for (SAbstractComponent *component : std::as_const(elements)) {
        auto *point = qobject_cast<SAbstractPoint *>(component);
        if (!point)
            continue;
        const SVector3 p = point->absolutePosition();
        // Positions are (latitude, longitude) in LATLONALT while bounds has longitude as x, so the
        // two are swapped: (34.5, -119.5) is tested as x -119.5, y 34.5.
        const bool in = cartesian ? rectContains(terrain, p.x, p.y) : rectContains(bounds, p.y, p.x);
        if (in)
            inside.append({point, QPointF(p.x, p.y)});
        else
            outside.append(point);
    }
}

void SConfigGlobal::relocateElements(const QList<SAbstractPoint *> &outside,
                                     const QList<QPair<SAbstractPoint *, QPointF>> &inside, RelocationTarget target)
{
    // Scenario coordinates: (x, y) in CARTESIAN, (latitude, longitude) in
    // LATLONALT; the edges are worked out as the hierarchy's bounds test
    // works them out, so that a relocated element is inside by that test.
    const bool cartesian = m_settings.coordinateSystem == 0;
    const QRectF r = cartesian ? m_settings.terrainRect : terrainBounds();
    const double lowFirst = cartesian ? r.x() : r.y();
    const double highFirst = cartesian ? r.x() + r.width() : r.y() + r.height();
    const double lowSecond = cartesian ? r.y() : r.x();
    const double highSecond = cartesian ? r.y() + r.height() : r.x() + r.width();
    for (SAbstractPoint *point : outside) {
        const SVector3 p = point->absolutePosition();
        switch (target) {
        case RelocationTarget::NorthEastCorner: point->setPosition(highFirst, highSecond, p.z); break;
        case RelocationTarget::SouthWestCorner: point->setPosition(lowFirst, lowSecond, p.z); break;
        case RelocationTarget::ClosestEdge:
            // Each coordinate is limited on its own: on a 1500 by 1500 terrain (1800, 400) moves
            // to (1500, 400). std::clamp needs a low limit not above the high one, which the
            // refusal of negative dimensions ensures in CARTESIAN.
            point->setPosition(std::clamp(p.x, lowFirst, highFirst), std::clamp(p.y, lowSecond, highSecond), p.z);
            break;
        }
    }
    // Writing the noted coordinates back keeps these elements at the same place in scenario
    // coordinates now that the terrain has changed. The height is read afresh, as the note holds
    // none.
    for (const auto &entry : inside) {
        const SVector3 p = entry.first->absolutePosition();
        entry.first->setPosition(entry.second.x(), entry.second.y(), p.z);
    }
}

// Expects a value applyParameterChange has already checked, so whatever is not CARTESIAN is
// LATLONALT. The dimensions or corners already stored supply the new terrain.
void SConfigGlobal::changeCoordinateSystem(const SModVariableEntry *entry)
{
    const int code = keywordIs(entry->value, "CARTESIAN") ? 0 : 1;
    const int old = m_settings.coordinateSystem;
    m_settings.coordinateSystem = code;
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->coordinateWidgetsUpdateRequested(reactionScenario());
    updateTerrainBounds();
    updateHierarchyBounds();
    // Setting the system already in use must not move anything; a real change does, because the
    // old coordinates mean nothing in the new system.
    if (code != old)
        moveElementsToTerrainOrigin();
    requestViewReset();
}

// Puts the elements on the lowest corner at height 0: (0, 0) in CARTESIAN, or the south-west
// corner such as (34, -120) in LATLONALT. Their former positions are not kept.
void SConfigGlobal::moveElementsToTerrainOrigin()
{
    S3DVisualizerScenario *scenario = reactionScenario();
    if (!scenario)
        return;
    const bool cartesian = m_settings.coordinateSystem == 0;
    const QRectF r = cartesian ? m_settings.terrainRect : terrainBounds();
    const double first = cartesian ? r.x() : r.y();
    const double second = cartesian ? r.y() : r.x();
    QList<SAbstractComponent *> elements;
    scenario->positionedElements(elements);
    for (SAbstractComponent *component : std::as_const(elements))
        if (auto *point = qobject_cast<SAbstractPoint *>(component))
            point->setPosition(first, second, 0);
}

// The first number is the height above zero and the second the depth below, whatever their signs:
// (1500, 200) and (1500, -200) both give the range -200 to 1500. The range is stored even without
// a scenario to pass it on to.
void SConfigGlobal::setAltitudeRange(double first, double second)
{
    m_settings.altitudeRange = {-std::fabs(second), std::fabs(first)};
    S3DVisualizerScenario *scenario = reactionScenario();
    if (!scenario)
        return;
    const QList<QPointer<SHierarchy>> hierarchies = scenario->hierarchies();
    for (const QPointer<SHierarchy> &h : hierarchies)
        if (h)
            h->setAltitudeRange(m_settings.altitudeRange.first, m_settings.altitudeRange.second);
}

// The list keeps the name as typed, while the file test and the scenes use the path with its
// separators converted. A name that is no regular file drops the entry at index, so clearing a
// file name also removes its terrain.
void SConfigGlobal::changeTerrainFile(const QString &keyword, const QString &value, int index)
{
    S3DVisualizerScenario *scenario = reactionScenario();
    const bool dem = keywordIs(keyword, "DEM-FILENAME");
    const QString path = localPath(value);
    QStringList &files = m_settings.terrainFiles;
    const QList<QPointer<S3DScene>> scenes = reactionScenes(scenario);
    if (isRegularFile(path)) {
        m_settings.terrainDataType = dem ? 0 : 1;
        replaceOrAppend(files, index, value);
        for (const QPointer<S3DScene> &scene : scenes) {
            if (!scene)
                continue;
            scene->removeEnvironmentObjects(2, index);
            scene->updateEnvironment(8, QStringLiteral("Grid"), false);
            scene->createTerrainObject(path, index, false);
        }
    } else {
        dropTerrainFile(scenes, files, index);
    }
    // Written after both outcomes, so the stored count follows the list when it shrinks as well as
    // when it grows.
    storeVariable(new SModVariableEntry(dem ? QStringLiteral("NUM-DEM-FILES") : QStringLiteral("NUM-DTED-FILES"),
                                        QString::number(files.size()), 0));
}

// The old list is cleared only once the new file is known to exist, so a wrong name costs at most
// the entry at index. Unlike for DEM and DTED files, no count is stored.
void SConfigGlobal::changeCartesianFile(const QString &value, int index)
{
    const QString path = localPath(value);
    QStringList &files = m_settings.terrainFiles;
    const QList<QPointer<S3DScene>> scenes = reactionScenes(reactionScenario());
    if (isRegularFile(path)) {
        // One CARTESIAN terrain replaces every other terrain file.
        files.clear();
        files.append(value);
        m_settings.terrainDataType = 3;
        for (const QPointer<S3DScene> &scene : scenes) {
            if (!scene)
                continue;
            scene->removeEnvironmentObjects(2, -1);
            scene->updateEnvironment(8, QStringLiteral("Grid"), false);
            scene->createTerrainObject(path, index, false);
        }
        return;
    }
    dropTerrainFile(scenes, files, index);
}

// The name is listed and passed to the scenes without a check that the file exists.
void SConfigGlobal::changeTerrainFeatureFile(const QString &value, int index)
{
    m_settings.terrainFeatureType = 0;
    replaceOrAppend(m_settings.terrainFeatureFiles, index, value);
    for (const QPointer<S3DScene> &scene : reactionScenes(reactionScenario())) {
        if (!scene)
            continue;
        scene->removeEnvironmentObjects(16, index);
        scene->createEnvironmentObject(localPath(value), index, false);
    }
}

// An empty value falls back on the catalogue's default image. m_settings keeps the name only if it
// is a regular file, but the root scene is updated either way. The parameter is a copy because the
// fallback overwrites it, while the entry keeps what was typed.
void SConfigGlobal::changeBackgroundImage(QString value)
{
    if (value.isEmpty()) {
        const QList<SVariable *> *variables = SPropertyDialogRegistry::instance()->getVariables(
            QStringLiteral("ScenarioLevel"), QStringLiteral("GUI-BACKGROUND-IMAGE-FILENAME"));
        if (variables && !variables->isEmpty())
            value = variables->first()->attribute(QStringLiteral("default"));
    }
    m_settings.backgroundImage = isRegularFile(localPath(value)) ? value : QString();
    m_settings.hasBackgroundImage = !m_settings.backgroundImage.isEmpty();
    double cx = 0;
    double cy = 0;
    terrainCenter(cx, cy);
    const QString text = shortestNumberText(cx) + QLatin1Char('\t') + shortestNumberText(cy) + QLatin1Char('\t') + value;
    S3DVisualizerScenario *scenario = reactionScenario();
    SHierarchy *root = scenario ? scenario->rootHierarchy() : nullptr;
    if (S3DScene *scene = root ? root->scene() : nullptr)
        scene->updateComponentObject(4, text, nullptr);
}

// Brings the group file next to the scenario, as /runs/net.member for /runs/net.config, and on
// success shortens the entry's value to net.member. After a failure the value stays as given and
// is still stored, since the caller does not treat this as a refusal.
void SConfigGlobal::copyMulticastGroupFile(SModVariableEntry *entry)
{
    S3DVisualizerScenario *scenario = reactionScenario();
    // An untitled scenario has no folder to put the copy in.
    if (!scenario || scenario->isUntitled() || scenario->fileName().isEmpty())
        return;
    QString target = localPath(scenario->fileName());
    if (target.endsWith(QLatin1String(".config")))
        target.chop(7);
    target += QLatin1String(".member");
    const QString targetName = QFileInfo(target).fileName();
    const QString source = localPath(entry->value);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    // Choosing the copy itself again needs no copying. Canonical paths see through links and
    // relative names, but are empty for files that do not exist, so both must exist or two empty
    // paths would count as equal.
    if (sourceInfo.exists() && targetInfo.exists()
        && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath()) {
        entry->value = targetName;
        return;
    }
    auto failed = [&](const QString &reason) {
        logError(QStringLiteral("Error: Could not copy the multicast group file %1 to %2: %3.")
                     .arg(source, target, reason));
    };
    if (!isRegularFile(source)) {
        failed(sourceInfo.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file"));
        return;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        failed(in.errorString());
        return;
    }
    // Noted before the commit, after which the target exists in any case.
    const bool replacing = targetInfo.exists();
    // Written beside the target and renamed over it: the old file stays
    // whole until the copy is complete.
    BUFSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        failed(out.errorString());
        return;
    }
    while (!in.atEnd()) {
        // Read in pieces of at most 65536 bytes, so a large file need not fit in memory whole. An
        // empty piece alone is no failure; the error state decides.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            failed(in.errorString());
            return;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            failed(out.errorString());
            return;
        }
    }
    if (!out.commit()) {
        failed(out.errorString());
        return;
    }
    if (replacing)
        SVisualizerHost::log(QStringLiteral("Warning: The multicast group file %1 replaced the existing file %2.")
                                 .arg(source, target),
                             false);
    entry->value = targetName;
}

// Removes the entries that belong to options not selected, following the catalogue's XML: option,
// then its Array variables, then their element variables. If the selected value matches no option,
// the arrays of all of them go. Variables of an option that are not arrays stay.
void SConfigGlobal::removeUnusedTerrainArrays(const QString &keyword)
{
    const QList<SVariable *> *variables =
        SPropertyDialogRegistry::instance()->getVariables(QStringLiteral("ScenarioLevel"), keyword);
    if (!variables || variables->isEmpty())
        return;
    SVariable *variable = variables->first();
    if (!variable->hasOptions())
        return;
    // The selected option is this element's value (the dialog may not show
    // this element), else the dialog's.
    QString selected;
    if (!getVariable(keyword, 0, selected))
        selected = variable->value();
    selected = selected.trimmed();
    const QDomElement &element = variable->element();
    for (QDomElement option = element.firstChildElement(QStringLiteral("option")); !option.isNull();
         option = option.nextSiblingElement(QStringLiteral("option"))) {
        if (option.attribute(QStringLiteral("value")).compare(selected, Qt::CaseInsensitive) == 0)
            continue;
        for (QDomElement child = option.firstChildElement(QStringLiteral("variable")); !child.isNull();
             child = child.nextSiblingElement(QStringLiteral("variable"))) {
            if (child.attribute(QStringLiteral("type")) != QLatin1String("Array"))
                continue;
            // The array's count and every instance of its element parameters.
            QStringList keys{child.attribute(QStringLiteral("key"))};
            for (QDomElement item = child.firstChildElement(QStringLiteral("variable")); !item.isNull();
                 item = item.nextSiblingElement(QStringLiteral("variable")))
                keys.append(item.attribute(QStringLiteral("key")));
            for (const QString &key : std::as_const(keys)) {
                if (key.isEmpty())
                    continue;
                QList<SModVariableEntry *> held;
                variablesWithKeyword(key, held);
                // The indices are copied out first, so that no entry is read after removeVariable
                // has taken it away.
                QList<int> indices;
                for (const SModVariableEntry *e : std::as_const(held))
                    indices.append(e->index);
                for (int i : std::as_const(indices))
                    removeVariable(key, i);
            }
        }
    }
}

// Checks only; nothing is stored. An empty text stands for the corner in use: the stored one in
// LATLONALT, or the default (34, -120) or (35, -119) in CARTESIAN. This lets one edited corner be
// tested against the other.
bool SConfigGlobal::validateTerrainCorners(const QString &southWest, const QString &northEast)
{
    auto corner = [this](const QString &text, const double *stored, double latitude, double longitude,
                         double &a, double &b) {
        if (!text.isEmpty())
            return readPair(text, a, b);
        if (m_settings.coordinateSystem != 0) {
            a = stored[0];
            b = stored[1];
        } else {
            a = latitude;
            b = longitude;
        }
        return true;
    };
    double swLat = 0, swLon = 0, neLat = 0, neLon = 0;
    if (!corner(southWest, m_settings.southWestCorner, 34, -120, swLat, swLon)
        || !corner(northEast, m_settings.northEastCorner, 35, -119, neLat, neLon)) {
        logError(QStringLiteral("Error: Invalid terrain corners '%1' and '%2'; each must be two finite numbers.")
                     .arg(southWest, northEast));
        return false;
    }
    // Both comparisons are strict, so a terrain of no height or width fails. So does one across
    // the 180th meridian: a west longitude of 179 and an east one of -179 fail because -179 is
    // smaller.
    if (neLat > swLat && neLon > swLon)
        return true;
    const QString text = tr("The NE corner of the terrain must be to the northeast of the SW corner.");
    SVisualizerHost *host = SVisualizerHost::instance();
    if (host && host->isBatchMode()) {
        // Nobody is present to answer a box in a batch run.
        SVisualizerHost::log(text, false);
        return false;
    }
    SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text, QMessageBox::Ok);
    return false;
}

// Feeds the file line by line to the application parser. An unreadable file is logged and given
// up; a line refused with an SFileIOException is logged and skipped. A cancel by the user is
// thrown on, so callers must be ready for it.
void SConfigGlobal::readApplicationFile(const QString &fileName)
{
    if (fileName.isEmpty() || fileName.trimmed().compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
        return;
    const QString path = localPath(fileName);
    QFile file(path);
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SVisualizerHost::log(QStringLiteral("ERROR: Not able to open application file"), false);
        return;
    }
    // The scenario being loaded, else this element's own.
    S3DVisualizerScenario *scenario = nullptr;
    if (SFileInputHandler *loader = SFileIOHandler::instance()->currentInputHandler().data())
        scenario = loader->scenario();
    if (!scenario)
        scenario = reactionScenario();
    QTextStream in(&file);
    int number = 0;
    QString raw;
    while (in.readLineInto(&raw)) {
        const QString line = raw.trimmed();
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // line's place in the file, starting at 1.
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Loading: \t Parsing application file."));
        try {
            SFileInputHandler::parseAppString(line, scenario, fileName, number);
        } catch (const SFileIOException &e) {
            // A line the address readers refuse costs that line only.
            if (e.code() == SFileIOException::CancelledByUser)
                throw;
            SVisualizerHost::log(
                QStringLiteral("Error: %1 in line %2 of file %3").arg(e.message()).arg(number).arg(fileName), false);
        }
    }
}
