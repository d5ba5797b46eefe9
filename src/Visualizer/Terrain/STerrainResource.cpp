#include "Visualizer/Terrain/STerrainResource.h"

#include "ConfigFileParser/SFileIOException.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFile.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Grids past these sizes are corrupt headers, not terrain; each side is
// bounded too, since an empty grid can claim any length on the other.
constexpr long long TerrainMaxSamples = 1LL << 26;
constexpr long long TerrainMaxSide = 1LL << 16;

int terrainField(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i).toInt() : 0;
}

bool terrainFlag(const QStringList &fields, int i)
{
    if (i >= fields.size())
        return false;
    const QString text = fields.at(i);
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The warning box of the visualizer (its log in a batch run).
void terrainShowWarning(const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->showWarning(text);
    else
        SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text, QMessageBox::Ok);
}

S3DVisualizerScenario *terrainScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// One whitespace-separated word of a Cartesian grid; false at the end.
// A word longer than the buffer is kept to its first characters.
bool cartesianWord(std::FILE *file, char (&word)[64])
{
    int c = terrainGetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
        c = terrainGetc(file);
    if (c == EOF)
        return false;
    int length = 0;
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
        if (length < int(sizeof word) - 1)
            word[length++] = char(c);
        c = terrainGetc(file);
    }
    word[length] = '\0';
    return true;
}

// A decimal number truncated toward zero and kept in 16 bits, as the
// Cartesian format stores heights; a word that is no number gives 0.
std::int16_t cartesianValue(const char *word)
{
    const double value = std::trunc(std::strtod(word, nullptr));
    if (!std::isfinite(value))
        return 0;
    const auto whole = static_cast<long long>(std::clamp(value, -4.0e18, 4.0e18));
    return std::int16_t(std::uint16_t(std::uint64_t(whole) & 0xFFFF));
}

std::int16_t elevationOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

} // namespace

void STerrainGridDeleter::operator()(STerrainGrid *grid) const
{
    STerrainResource::freeGrid(grid);
    delete grid;
}

STerrainResource::STerrainResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(2);
    const QStringList fields = text.split(QLatin1Char('\t'));
    m_terrainIndex = terrainField(fields, 0);
    m_dataType = terrainField(fields, 1);
    m_terrainFiles = fields.value(2);
    readDisplayFields(fields);
}

STerrainResource::~STerrainResource() = default;

void STerrainResource::readDisplayFields(const QStringList &fields)
{
    m_granularity = terrainField(fields, 3);
    m_textureFile = fields.value(4);
    m_fogEnabled = terrainFlag(fields, 5);
    m_fogDepth = terrainField(fields, 6);
    m_snowEnabled = terrainFlag(fields, 7);
    m_snowDepth = terrainField(fields, 8);
    m_detailTexture = terrainFlag(fields, 9);
    m_textureAngle = fields.value(10).toDouble();
}

void STerrainResource::draw(int mode, double value)
{
    // Meshes and their drawing come with the terrain views; until then the
    // resource only reads grids.
    Q_UNUSED(mode)
    Q_UNUSED(value)
}

void STerrainResource::setAttribute(const QString &text)
{
    m_attributeSet = true;
    setText(text);
    readDisplayFields(text.split(QLatin1Char('\t')));
}

void STerrainResource::freeGrid(STerrainGrid *grid)
{
    if (!grid)
        return;
    grid->values.clear();
    grid->values.shrink_to_fit();
    grid->textureFile.clear();
    grid->sourceFile.clear();
}

void STerrainResource::sceneOrigin(STerrainGrid *grid)
{
    S3DVisualizerScenario *scenario = terrainScenario();
    if (!scenario)
        return;
    const SVector3 origin =
        scenario->toSceneCoordinates(grid->southLatitude / 3600.0, grid->westLongitude / 3600.0, 0.0);
    grid->originX = origin.x;
    grid->originY = origin.y;
}

bool STerrainResource::checkCanvas(double southLatitude, double westLongitude, double northLatitude,
                                   double eastLongitude)
{
    const QRectF terrain(westLongitude / 3600.0, southLatitude / 3600.0, (eastLongitude - westLongitude) / 3600.0,
                         (northLatitude - southLatitude) / 3600.0);
    QRectF canvas;
    if (S3DVisualizerScenario *scenario = terrainScenario())
        if (SConfigGlobal *global = scenario->configGlobal()) {
            const SScenarioSettings *settings = global->settings();
            canvas = QRectF(settings->southWestCorner[1], settings->southWestCorner[0],
                            settings->northEastCorner[1] - settings->southWestCorner[1],
                            settings->northEastCorner[0] - settings->southWestCorner[0]);
        }
    if (canvas.intersects(terrain)) {
        m_canvasSnapshot = canvas;
        setValid(true);
        return true;
    }
    m_terrainRect = terrain;
    setValid(false);
    m_loaded = m_built = false;
    auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    const QString text =
        QStringLiteral("Terrain is outside the canvas dimension. Please change Canvas bounding box to: SW (%1, %2) NE "
                       "(%3, %4)")
            .arg(number(southLatitude / 3600.0), number(westLongitude / 3600.0), number(northLatitude / 3600.0),
                 number(eastLongitude / 3600.0));
    SMessageBox box(QMessageBox::Warning, QStringLiteral("Kelio"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    BUFMainWindow::existingInstance());
    SMessageBox::run(box);
    return false;
}

STerrainGridPtr STerrainResource::loadCartesian(const QString &path)
{
    STerrainGridPtr grid(new STerrainGrid);
    grid->sourceFile = path;
    STerrainFile file = openTerrainFile(path);
    if (!file) {
        terrainLogWarning(QStringLiteral("Cannot open CARTESIAN-FILENAME: %1").arg(path));
        return {};
    }
    const QString readError = QStringLiteral("Error while reading CARTESIAN-FILENAME: %1").arg(path);
    char word[64];
    long long header[3] = {};
    for (long long &number : header) {
        char *end = nullptr;
        if (!cartesianWord(file.get(), word) || (number = std::strtoll(word, &end, 10), end == word)) {
            terrainLogWarning(readError);
            return {};
        }
    }
    const long long rows = header[0];
    const long long columns = header[1];
    // Every value takes at least a digit and a separator, so counts the file
    // cannot hold are found before anything is allocated for them.
    const long here = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), here, SEEK_SET);
    if (rows < 0 || columns < 0 || rows > TerrainMaxSide || columns > TerrainMaxSide
        || (rows && columns > TerrainMaxSamples / rows)) {
        terrainLogWarning(QStringLiteral("Unable to allocate memory"));
        return {};
    }
    if (here >= 0 && size >= 0 && rows * columns > (size - here + 1) / 2) {
        terrainLogWarning(readError);
        return {};
    }
    grid->rows = int(rows);
    grid->columns = int(columns);
    grid->unitCode = int(std::clamp<long long>(header[2], std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
    grid->values.assign(size_t(rows), std::vector<std::int16_t>(size_t(columns)));
    for (std::vector<std::int16_t> &row : grid->values)
        for (std::int16_t &value : row) {
            if (!cartesianWord(file.get(), word)) {
                terrainLogWarning(readError);
                return {};
            }
            value = cartesianValue(word);
            if (value > grid->maxElevation)
                grid->maxElevation = value;
            else if (value < grid->minElevation)
                grid->minElevation = value;
        }
    grid->originX = double(grid->rows / -2);
    grid->originY = double(grid->columns / -2);
    return grid;
}

STerrainGridPtr STerrainResource::loadDem(const QString &path, bool headerOnly)
{
    STerrainFile file = openTerrainFile(path);
    if (!file) {
        terrainShowWarning(QStringLiteral("Cannot open DEM-FILENAME: %1").arg(path));
        return {};
    }
    DemFile dem;
    if (!DEM_ReadFile(file.get(), &dem)) {
        setValid(false);
        return {};
    }
    STerrainGridPtr grid(new STerrainGrid);
    grid->minElevation = elevationOf(dem.minElevation);
    grid->maxElevation = elevationOf(dem.maxElevation);
    for (size_t k = 0; k < dem.profiles.size(); ++k)
        DEM_ReadProfile(file.get(), int(k) + 1, &dem.profiles[k], float(dem.resolution[2]));
    DEM_FillVoids(&dem);
    if (dem.accuracyCode == 1)
        DEM_ReadTypeC(file.get(), dem.typeC);
    file.reset();

    grid->southLatitude = dem.southLatitude;
    grid->westLongitude = dem.westLongitude;
    grid->northLatitude = dem.northLatitude;
    grid->eastLongitude = dem.eastLongitude;
    grid->unitCode = dem.groundUnitCode;
    if (headerOnly)
        return grid;

    if (!checkCanvas(grid->southLatitude, grid->westLongitude, grid->northLatitude, grid->eastLongitude)) {
        setValid(false);
        return {};
    }
    sceneOrigin(grid.get());
    const double step = dem.resolution[1] / 3.0 * grid->unitCode;
    const double columns = std::trunc(std::fabs(grid->northLatitude - grid->southLatitude) / step + 1);
    const auto rows = qint64(dem.profiles.size());
    if (!(step > 0) || !std::isfinite(columns) || columns > double(TerrainMaxSide)
        || columns * double(rows) > double(TerrainMaxSamples))
        return {};
    grid->rows = int(rows);
    grid->columns = int(columns);
    grid->values.assign(size_t(grid->rows), std::vector<std::int16_t>(size_t(grid->columns)));
    for (int i = 0; i < grid->rows; ++i) {
        const std::vector<std::int16_t> &profile = dem.profiles[size_t(i)].elevations;
        std::copy_n(profile.begin(), std::min(profile.size(), size_t(grid->columns)), grid->values[size_t(i)].begin());
    }
    return grid;
}

STerrainGridPtr STerrainResource::loadDted(const QString &path, bool headerOnly)
{
    STerrainFile file = openTerrainFile(path);
    if (!file) {
        terrainLogWarning(QStringLiteral("Cannot open DTED-FILENAME: %1").arg(path));
        return {};
    }
    SDtedTerrain *reader = SDtedTerrain::instance();
    DtedFile dted;
    if (!reader->readUserHeader(file.get(), &dted)) {
        terrainShowWarning(QStringLiteral("File '%1' has invalid DTED file format.").arg(path));
        setValid(false);
        return {};
    }
    reader->readDataSetIdentification(file.get(), &dted);
    STerrainGridPtr grid(new STerrainGrid);
    auto copyCorners = [&] {
        grid->southLatitude = dted.southLatitude;
        grid->westLongitude = dted.westLongitude;
        grid->northLatitude = dted.northLatitude;
        grid->eastLongitude = dted.eastLongitude;
    };
    if (headerOnly) {
        copyCorners();
        return grid;
    }
    reader->readAccuracyDescription(file.get());
    reader->readElevations(file.get(), &dted);
    file.reset();
    grid->minElevation = dted.minElevation;
    grid->maxElevation = dted.maxElevation;
    copyCorners();

    if (!checkCanvas(grid->southLatitude, grid->westLongitude, grid->northLatitude, grid->eastLongitude)) {
        setValid(false);
        return {};
    }
    sceneOrigin(grid.get());
    grid->rows = dted.lineCount;
    grid->columns = dted.pointCount;
    grid->values = std::move(dted.lines);
    dted.release();
    return grid;
}
