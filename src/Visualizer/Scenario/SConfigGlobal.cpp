#include "Visualizer/Scenario/SConfigGlobal.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/SPropertyDialogRegistry.h"
#include "PropertyDialog/SVariable.h"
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

SConfigGlobal::SConfigGlobal(const SConfigGlobal &other)
    : SAbstractComponent(other)
    , m_settings(other.m_settings)
{
}

SConfigGlobal::~SConfigGlobal() = default;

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
        m_settings.terrainDimensions[0] = 1500;
        m_settings.terrainDimensions[1] = 1500;
        m_settings.southWestCorner[0] = numberToken(tokens, 2);
        m_settings.southWestCorner[1] = numberToken(tokens, 3);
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

    if (tokens.size() >= 13)
        readTerrainTokens(tokens);

    m_settings.experimentNameText.remove(QLatin1Char('"'));
    m_settings.backgroundImage.remove(QLatin1Char('"'));
    m_settings.hasBackgroundImage = !m_settings.backgroundImage.isEmpty()
        && QFileInfo(m_settings.backgroundImage).isFile();

    m_settings.gridUnit = -1;
    m_settings.nodePlacement = 4;
    m_settings.seed = 1;
    m_settings.altitudeRange = {0, 1500};
    m_settings.mobilityGroundNode = true;
    m_settings.readOnly = false;
}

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
        m_settings.shapefileAttributeLists.clear();
        for (; i < n; ++i) {
            const QString &token = tokens.at(i);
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

SDHierarchy *SConfigGlobal::resetDynamicHierarchy()
{
    m_dynamicHierarchy = std::make_unique<SDHierarchy>(2);
    return m_dynamicHierarchy.get();
}

void SConfigGlobal::clearDynamicHierarchy()
{
    m_dynamicHierarchy.reset();
}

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

bool SConfigGlobal::containsPoint(double x, double y) const
{
    if (m_settings.coordinateSystem == 0)
        return rectContains(m_settings.terrainRect, x, y);
    const QRectF b = terrainBounds();
    if (rectContains(b, x, y))
        return true;
    return std::fabs(x - b.x()) <= 1e-8 && std::fabs(y - b.y()) <= 1e-8;
}

void SConfigGlobal::updateHierarchyBounds()
{
    if (SHierarchy *h = hierarchy()) {
        const QRectF &r = m_settings.terrainRect;
        h->writeBoundsVariables(r.x(), r.y(), r.width(), r.height());
    }
}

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

// ---- the application file named by APP-CONFIG-FILE ----
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

void SConfigGlobal::setVariable(SModVariableEntry *entry)
{
    const bool applications = entry && entry->keyword.compare(QLatin1String("APP-CONFIG-FILE"), Qt::CaseInsensitive) == 0;
    const QString value = entry ? entry->value : QString();
    SAbstractComponent::setVariable(entry);
    // The key stays even when no application was read (a file missing for
    // a moment must not lose the reference); only a save decides about it.
    // During a load the file is read once, after the devices and links
    // exist (the loader's side-file step).
    SFileInputHandler *loader = SFileIOHandler::instance()->currentInputHandler().data();
    if (applications && !(loader && loader->isLoading()))
        readApplicationFile(value);
}

void SConfigGlobal::readApplicationFile(const QString &fileName)
{
    if (fileName.isEmpty() || fileName.compare(QLatin1String("[Optional]"), Qt::CaseInsensitive) == 0)
        return;
    SVisualizerHost *host = SVisualizerHost::instance();
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SVisualizerHost::log(QStringLiteral("ERROR: Not able to open application file"), false);
        return;
    }
    // The scenario being loaded, else the current one.
    S3DVisualizerScenario *scenario = nullptr;
    if (SFileInputHandler *loader = SFileIOHandler::instance()->currentInputHandler().data())
        scenario = loader->scenario();
    if (!scenario && host)
        scenario = host->currentScenario();
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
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
