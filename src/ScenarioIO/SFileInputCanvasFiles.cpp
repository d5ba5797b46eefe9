/*
 * Loads the side files that the scenario's parameter lines name: antenna models, weather patterns
 * with their waypoints, canvas annotations and display settings. Each loader looks for its
 * parameter in the cached lines of m_nodeInput, starting from the file layer's name index, and
 * hands what it builds to m_scenario. Patterns and annotations look their hierarchy up by id, so
 * the hierarchies must exist before these loaders run. Within a weather file a pattern must come
 * before its waypoints, which find it by id. A faulty line in a weather or annotation file is
 * logged and skipped while the rest still loads.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include <cstring>
#include <limits>
#include <string>

namespace {
// A side-file name as written: "\" separates folders too.
QString canvasFileName(const QString &name)
{
    return QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Where the walk for a key starts: its run in the file layer's index, or
// the first line.
int canvasWalkStart(const char *key)
{
    // -1 means the name is not indexed. The walk then covers the whole file, so the callers still
    // find a line that the index does not know.
    const int32_t start = SFileIOHandler::instance()->parameterIndexOf(key);
    return start < 0 ? 0 : int(start);
}

// The line head of a cached line: the name of an unqualified line; a
// qualified one yields "[" (and its qualifier), which never equals a key.
const char *canvasLineHead(const NodeInput *store, int line)
{
    const char *qualifier = store->qualifierTexts ? store->qualifierTexts[line] : nullptr;
    if (qualifier && *qualifier)
        return "[";
    const char *name = store->parameterNames ? store->parameterNames[line] : nullptr;
    // A missing name becomes the empty text, because callers pass the result straight to strcmp()
    // or strstr(), which must not get null.
    return name ? name : "";
}

QString canvasLineValue(const NodeInput *store, int line)
{
    // A missing value reads as empty; the bytes are decoded in the system's local 8-bit encoding.
    const char *value = store->valueTexts ? store->valueTexts[line] : nullptr;
    return QString::fromLocal8Bit(value ? value : "");
}

// The last of the scenario's hierarchies with that id, or null.
SHierarchy *canvasHierarchyWithId(const S3DVisualizerScenario *scenario, int id)
{
    SHierarchy *found = nullptr;
    for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies())
        if (hierarchy && hierarchy->id() == id)
            found = hierarchy.data();
    return found;
}

QList<QByteArray> canvasWeatherTokens(const QByteArray &text)
{
    return weatherFileTokens(text);
}

int canvasLeadingInt(const QByteArray &text)
{
    // atoi() reads leading digits only: "12abc" gives 12, and a text without a leading number
    // gives 0, which the callers then use as an id.
    return std::atoi(text.constData());
}
} // namespace

QList<QByteArray> weatherFileTokens(const QByteArray &text)
{
    QList<QByteArray> tokens;
    std::string token;
    const char *next = text.constData();
    // Brackets, commas, semicolons and blanks all separate, so "[3] (10, 20)" gives 3, 10 and 20.
    // Each call moves next past the token it took.
    while (GetDelimitedToken(&token, next, "[,] ;()\n\t", &next))
        tokens.append(QByteArray(token.data(), qsizetype(token.size())));
    return tokens;
}

// ---- antenna models ------------------------------------------------------------

int SFileInputHandler::loadAntennaModels()
{
    // Returns 0 on every path, so the result does not tell whether a model file was found; the
    // scenario's antenna model handler does.
    const NodeInput *store = m_nodeInput.get();
    if (!store || !store->parameterNames || !m_scenario)
        return 0;
    static const char key[] = "ANTENNA-MODEL-CONFIG-FILE";
    const int32_t start = SFileIOHandler::instance()->parameterIndexOf(key);
    // There is no walk from the first line here: a name that is not indexed means there is no
    // antenna model file.
    if (start < 0)
        return 0;
    for (int i = start; i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        // Lines of one name stand together as a run, so the first other name ends the search.
        if (!name || std::strcmp(name, key) != 0)
            break;
        const char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        // Only a line without a qualifier applies to the whole scenario; a qualified one is passed
        // over, but the run goes on.
        if (qualifier && *qualifier)
            continue;
        auto *handler = new SAntennaModelHandler(canvasFileName(canvasLineValue(store, i)));
        SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Loading: \t Antenna Model information."));
        // The file is read before the scenario gets the handler, so the scenario is handed a
        // handler that has already been filled.
        handler->readFile();
        m_scenario->setAntennaModelHandler(handler);
        break;
    }
    return 0;
}

// ---- weather -------------------------------------------------------------------

bool SFileInputHandler::parseWeatherInfo()
{
    checkFileAbortStatus();
    const NodeInput *store = m_nodeInput.get();
    if (!store)
        return true;
    for (int i = canvasWalkStart("WEATHER-CONFIG-FILE"); i < store->lineCount; ++i) {
        // Only the first match is loaded. A qualified line shows "[" as its head and cannot match.
        // Whatever happens to the file, the result is true: a bad weather file does not fail the
        // load.
        if (std::strstr(canvasLineHead(store, i), "WEATHER-CONFIG-FILE")) {
            loadWeatherFile(canvasLineValue(store, i));
            break;
        }
    }
    return true;
}

// Reads two kinds of lines: WEATHER-PATTERN lines, which make a pattern, and other lines, which
// add a waypoint to a pattern made earlier. Blank lines and lines starting with "#" are passed
// over.
void SFileInputHandler::loadWeatherFile(const QString &fileName)
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Loading: \t Parsing weather file[ %1 ]").arg(fileName));
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return;
    QFile file(canvasFileName(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        writeToErrorLog(QStringLiteral("ERROR: Not able to open weather file"));
        return;
    }
    SVisualizerHost *host = SVisualizerHost::instance();
    // The terrain limits come from the visualizer's current scenario when there is one, otherwise
    // from the scenario being loaded. The patterns go to the loaded scenario in both cases.
    S3DVisualizerScenario *current = host && host->currentScenario() ? host->currentScenario() : scenario;
    SConfigGlobal *global = current->configGlobal();
    const SScenarioSettings settings = global ? *global->settings() : SScenarioSettings();

    QTextStream in(&file);
    QString text;
    int lineNumber = 0;
    while (in.readLineInto(&text)) {
        // Counts blank and comment lines too, so the number in a message is the line's place in
        // the file.
        ++lineNumber;
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QByteArray line = trimmed.toLatin1();
        // Worked example: "WEATHER-PATTERN [3] (0 0, 100 0, 100 50) 500 20 V 1" gives id 3, the
        // vertices (0,0), (100,0) and (100,50), height 500, intensity 20, polarization V and
        // hierarchy 1.
        if (line.contains("WEATHER-PATTERN")) {
            // The first ")" closes the whole polygon, so the vertices cannot have parentheses of
            // their own.
            const qsizetype close = line.indexOf(')');
            if (close < 0) {
                // Only this line is lost; the patterns after it load.
                writeToErrorLog(QStringLiteral("ERROR: Wrong Format of WEATHER-PATTERN line.  Missing \")\". "));
                writeToErrorLog(QStringLiteral("Line %1: %2").arg(lineNumber).arg(trimmed));
                continue;
            }
            const qsizetype bracket = line.indexOf('[');
            // Cutting the line at "[" makes the id the first token. A line without a bracket gets
            // id 0.
            const QList<QByteArray> idTokens = canvasWeatherTokens(bracket >= 0 ? line.mid(bracket) : QByteArray());
            const int patternId = idTokens.isEmpty() ? 0 : canvasLeadingInt(idTokens.first());
            qsizetype open = line.indexOf('(', bracket >= 0 ? bracket : 0);
            if (open < 0 || open > close)
                open = close;
            const QList<QByteArray> polygon = canvasWeatherTokens(line.mid(open + 1, close - open - 1));
            QList<QPair<double, double>> vertices;
            // Numbers are taken in pairs; an odd one at the end is dropped, so seven numbers give
            // three vertices.
            for (qsizetype t = 0; t + 1 < polygon.size(); t += 2) {
                const double x = IO_ReadLeadingDouble(polygon.at(t).constData());
                const double y = IO_ReadLeadingDouble(polygon.at(t + 1).constData());
                bool outside = false;
                // System 0 is checked from zero up to the terrain's size, system 1 between its
                // south-west and north-east corners. A point on the edge counts as inside, and
                // other systems are not checked.
                if (settings.coordinateSystem == 0)
                    outside = x < 0 || x > settings.terrainDimensions[0] || y < 0 || y > settings.terrainDimensions[1];
                else if (settings.coordinateSystem == 1)
                    outside = x < settings.southWestCorner[0] || x > settings.northEastCorner[0]
                        || y < settings.southWestCorner[1] || y > settings.northEastCorner[1];
                // A vertex outside is only reported, once for each such vertex; it still becomes
                // part of the polygon.
                if (outside)
                    writeToErrorLog(
                        QStringLiteral("ERROR: Weather node having id %1 is outside the Terrain.").arg(patternId));
                vertices.append({x, y});
            }
            const QList<QByteArray> rest = canvasWeatherTokens(line.mid(close + 1));
            // Missing fields at the end of the line read as 0 or as an empty text, so a shortened
            // line still makes a pattern.
            const double height = rest.size() > 0 ? IO_ReadLeadingDouble(rest.at(0).constData()) : 0.0;
            const double intensity = rest.size() > 1 ? IO_ReadLeadingDouble(rest.at(1).constData()) : 0.0;
            const QString polarization = rest.size() > 2 ? QString::fromLatin1(rest.at(2)) : QString();
            const int hierarchyId = rest.size() > 3 ? canvasLeadingInt(rest.at(3)) : 0;
            // Checked before the pattern is created, so nothing has to be undone; it also ensures
            // that the vertices.first() calls below have an element.
            if (vertices.size() < 3) {
                writeToErrorLog(QStringLiteral("Invalid weather pattern found with less than 3 points"));
                continue;
            }
            // Null when no hierarchy has that id. The number from the file is still stored in the
            // pattern by setHierarchyId().
            SHierarchy *owner = canvasHierarchyWithId(scenario, hierarchyId);
            auto *pattern = new SWeather3D(owner);
            // Waypoints below and records of a run name the pattern by the
            // file's number.
            pattern->renumber(patternId);
            pattern->setHeight(height);
            // The file holds scenario coordinates; the pattern keeps its
            // vertices in its hierarchy's display coordinates, as the writer
            // takes them back (without this every save moved the pattern).
            for (const QPair<double, double> &vertex : std::as_const(vertices))
                pattern->addPoint(vertex.first, vertex.second, height);
            pattern->convertPointsToScene();
            pattern->setPosition(vertices.first().first, vertices.first().second, height);
            pattern->setIntensity(intensity);
            pattern->setPolarization(polarization);
            pattern->setHierarchyId(hierarchyId);
            // From here on weatherById() can find the pattern, which the waypoint lines after it
            // depend on.
            scenario->addWeather(pattern);
            continue;
        }
        // A waypoint line holds the pattern id, the time, x and y. "3 10M 100 200" gives pattern 3
        // a waypoint at (100, 200) with the time text 10 and the unit M.
        const QList<QByteArray> tokens = canvasWeatherTokens(line);
        if (tokens.isEmpty())
            continue;
        SWeather3D *pattern = scenario->weatherById(canvasLeadingInt(tokens.first()));
        if (!pattern) {
            writeToErrorLog(QStringLiteral("ERROR: Weather node having id %1 not found in the nodeList.")
                                .arg(QString::fromLatin1(tokens.first())));
            continue;
        }
        auto *waypoint = new SWayPoint;
        waypoint->setHierarchy(pattern->hierarchy());
        pattern->addWaypoint(waypoint);
        QString number;
        QString unit;
        splitNumberAndUnit(tokens.size() > 1 ? QString::fromLatin1(tokens.at(1)) : QString(), number, unit);
        waypoint->setTimeText(number);
        waypoint->setTimeUnit(unit);
        const double x = tokens.size() > 2 ? IO_ReadLeadingDouble(tokens.at(2).constData()) : 0.0;
        const double y = tokens.size() > 3 ? IO_ReadLeadingDouble(tokens.at(3).constData()) : 0.0;
        // The line carries no height of its own; the waypoint takes that of its pattern, which the
        // pattern's line has already set.
        waypoint->setPosition(x, y, pattern->height());
    }
}

// ---- annotations -----------------------------------------------------------------

bool SFileInputHandler::parseAnnotations()
{
    // False is returned only when a named file cannot be opened. Having no such parameter is
    // normal and gives true, as does a file with faulty lines.
    const NodeInput *store = m_nodeInput.get();
    S3DVisualizerScenario *scenario = m_scenario;
    if (!store || !scenario)
        return true;
    static const char key[] = "GUI-ANNOTATION-CONFIG-FILE";
    QString name;
    bool named = false;
    for (int i = canvasWalkStart(key); i < store->lineCount; ++i) {
        if (std::strcmp(canvasLineHead(store, i), key) == 0) {
            name = canvasLineValue(store, i);
            named = true;
            break;
        }
    }
    if (!named)
        return true;
    QFile file(canvasFileName(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        writeToErrorLog(QStringLiteral("Error opening annotation file \"%1\"").arg(name));
        return false;
    }
    // Up to four number fields, then a quoted text that must end the line. Each field may match
    // nothing, so the grammar does not fix how many numbers there are; they are counted below.
    static const QRegularExpression grammar(QRegularExpression::anchoredPattern(
        QStringLiteral(" *([-+0-9e.]*) *([-+0-9e.]*) *([-+0-9e.]*) *([-+0-9e.]*) *\"(.*)\"")));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        // A carriage return left at the end would stand behind the closing quote, and the grammar
        // would refuse the line.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!grammar.match(line).hasMatch()) {
            writeToErrorLog(QStringLiteral("Invalid line in annotation file:"));
            writeToErrorLog(line);
            continue;
        }
        const qsizetype quote = line.indexOf(QLatin1Char('"'));
        QString text = line.mid(quote);
        // Turns the escapes back into characters: \" into a quote, a doubled backslash into one,
        // and \n into a line break. The enclosing quotes are still in place here and come off
        // further down.
        text.replace(QLatin1String("\\\""), QLatin1String("\""));
        text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        const QStringList numbers = line.left(quote).split(blanks, Qt::SkipEmptyParts);
        int hierarchyId = 0;
        int first = 0;
        // Four numbers start with the hierarchy id: in 2 10 20 0 "Gate" the id is 2 and the
        // position starts at index 1. With three numbers the position starts at index 0 and the
        // hierarchy id is 0.
        if (numbers.size() == 4) {
            bool ok = false;
            const uint id = numbers.at(0).toUInt(&ok);
            // The grammar also lets signs, dots and exponents through, so the digits test refuses
            // ids such as "+2" or "2.0". The id must also fit an int and belong to an existing
            // hierarchy; otherwise the line is skipped.
            if (!digits.match(numbers.at(0)).hasMatch() || !ok || id > uint(std::numeric_limits<int>::max())
                || !scenario->hasHierarchyWithId(int(id))) {
                writeToErrorLog(
                    QStringLiteral("Invalid line in annotation file:\n%1 is incorrect Hierarchy Id").arg(numbers.at(0)));
                writeToErrorLog(line);
                continue;
            }
            hierarchyId = int(id);
            first = 1;
        } else if (numbers.size() != 3) {
            writeToErrorLog(QStringLiteral("Invalid line in annotation file:"));
            writeToErrorLog(line);
            continue;
        }
        double xyz[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k) {
            bool ok = false;
            xyz[k] = numbers.at(first + k).toDouble(&ok);
            // The grammar accepts texts such as "1-2" that are no numbers. Such a coordinate
            // becomes 0 and the annotation is still made.
            if (!ok)
                xyz[k] = 0.0;
        }
        if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2);
        auto *annotation = new SAnnotation(canvasHierarchyWithId(scenario, hierarchyId));
        annotation->setPosition(xyz[0], xyz[1], xyz[2]);
        annotation->setText(text);
        scenario->addAnnotation(annotation);
    }
    return true;
}

// ---- display settings ------------------------------------------------------------

void SFileInputHandler::parseDisplaySettings()
{
    // Returning here leaves the scenario's display-settings flag as it was; it is set only after a
    // search has been made.
    const NodeInput *store = m_nodeInput.get();
    S3DVisualizerScenario *scenario = m_scenario;
    if (!store || !scenario)
        return;
    static const char key[] = "GUI-DISPLAY-SETTINGS-FILE";
    for (int i = canvasWalkStart(key); i < store->lineCount; ++i) {
        if (std::strcmp(canvasLineHead(store, i), key) != 0)
            continue;
        const QString path = canvasFileName(canvasLineValue(store, i));
        // An empty name or a missing file does not end the search: the first line whose file
        // exists wins. The test is needed because QSettings opens a missing file without complaint
        // and would just look empty.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        QSettings settings(path, QSettings::IniFormat);
        if (SGuiStates *states = scenario->guiStates())
            states->loadSettings(settings);
        // Set once a file was found, even if the scenario has no GUI states to load it into.
        scenario->setHasDisplaySettingsFile(true);
        return;
    }
    // Reached when no line names an existing file; clearing the flag keeps an earlier value from
    // staying behind.
    scenario->setHasDisplaySettingsFile(false);
}
