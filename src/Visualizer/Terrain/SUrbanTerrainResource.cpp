/*
 * Turns a tab-separated resource text into building, foliage, park, station and street features
 * and draws them with OpenGL. The constructor prepares everything in order: load, boundary check,
 * ground alignment, textures, tree model and tree places; a failed load stops it and marks the
 * resource invalid, which draw then skips. Alignment rewrites the loaded vertices in place, so the
 * steps after it work in local coordinates. Drawing replays nine display lists compiled on demand
 * from the features, then adds the trees one by one. The boundary warning flag and the random
 * sequence are shared between resources.
 */
#include "Visualizer/Terrain/SUrbanTerrainResource.h"

#include "ConfigFileParser/PlacementRecords.h"
#include "ConfigFileParser/SFileIOException.h"
#include "EsriShape/src/shptoxml_main.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/STerrainShareScope.h"
#include "Visualizer/Elements/SSharedRandom.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"
#include "Visualizer/Views/SBaseView.h"

#include <QFile>
#include <QOpenGLContext>
#include <QVector>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Every urban terrain's boundary warning since the last urban draw.
bool s_urbanBoundaryWarned = false;
// The texture files in the order of the resource's seven textures.
const char *const urbanTextureNames[7] = {"urbanBuilding1.bmp", "urbanBuilding2.bmp", "urbanBuilding3.bmp",
                                          "urbanBuilding4.bmp", "urbanBuilding5.bmp", "Detail.bmp",
                                          "grass.bmp"};

SVector3 urbanPoint(const Coordinates &c)
{
    return {c.common.c1, c.common.c2, c.common.c3};
}

// Key-text paths may come from another platform's scenario.
QString urbanPath(const QString &field)
{
    // Backslashes become slashes and trailing carriage returns go, so "city\area.xml" with a
    // return at its end gives "city/area.xml".
    QString path = field;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('\r')))
        path.chop(1);
    return path;
}

S3DVisualizerScenario *urbanScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Null when the application, its current scenario or the scenario's configuration is missing, so
// callers test the result before using it.
SConfigGlobal *urbanGlobal()
{
    S3DVisualizerScenario *scenario = urbanScenario();
    return scenario ? scenario->configGlobal() : nullptr;
}

// The polygon of a face, park or station with the texture corners on its
// first four vertices.
void urbanTexturedPolygon(const std::vector<Coordinates> &vertices)
{
    static constexpr double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_POLYGON);
    for (size_t j = 0; j < vertices.size(); ++j) {
        // Vertices past the fourth set no coordinate and so keep the current one, (0, 1), left by
        // the fourth.
        if (j < 4)
            glTexCoord2d(corners[j][0], corners[j][1]);
        const Coordinates &v = vertices[j];
        glVertex3d(v.common.c1, v.common.c2, v.common.c3);
    }
    glEnd();
}

void urbanAreaNormal(const std::vector<Coordinates> &vertices)
{
    // Fewer than three vertices define no plane; the normal set before then stays in force.
    if (vertices.size() > 2) {
        const SVector3 n = planeNormal(urbanPoint(vertices[0]), urbanPoint(vertices[1]), urbanPoint(vertices[2]));
        glNormal3d(n.x, n.y, n.z);
    }
}

} // namespace

SUrbanTerrainResource::SUrbanTerrainResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text), SUrbanCommon(text), m_userScene(userScene), m_userIndex(userIndex)
{
    // Set before load, because a text without a source field is read through the configuration
    // file.
    if (S3DVisualizerScenario *scenario = urbanScenario())
        setConfigFile(scenario->fileName());
    // A virtual call made in a constructor stops at the constructor's own class, so an override in
    // a derived class would not run here.
    if (!load()) {
        // Only the first field is compared, since conversion options may follow it in the text.
        if (!isOptionalName(text.split(QLatin1Char('\t')).value(0)))
            showBox(WarningBox, QStringLiteral("Terrain file is not in a valid format"));
        setValid(false);
        return;
    }
    checkBoundary();
    applyGroundAlignment();
    setKind(16);
    displayListBase = 0;
    for (const char *name : urbanTextureNames)
        m_texturePaths.append(SVisualizerApp::locateResourceFile(QString::fromLatin1(name)));
    // Textures need a context; without one they load at the first draw.
    if (QOpenGLContext::currentContext())
        loadTextures();
    // Without the model there are no trees to draw, and nothing to say.
    const QString model = SVisualizerApp::locateResourceFile(QStringLiteral("tree.3ds"));
    if (!model.isEmpty() && QFile::exists(model)) {
        const QString picture = SVisualizerApp::locateResourceFile(QStringLiteral("tree.png"));
        // The id is held until the destructor gives it back with the same scene and index.
        treeModelId = S3DResourceManager::instance()->getResource(
            7, model + QLatin1Char('\t') + picture + QStringLiteral("\tfalse"), userScene, userIndex);
    }
    // Runs after the alignment, so the foliage outlines are already in the local coordinates that
    // the trees are drawn in.
    placeTrees();
}

// The inner block ends the share scope, and with it any context the scope made current, before the
// tree model is handed back. The terrain record is freed afterwards by the base class destructor.
SUrbanTerrainResource::~SUrbanTerrainResource()
{
    {
        STerrainShareScope scope;
        if (scope.usable()) {
            // The count must match the glGenLists call in compileLists.
            if (displayListBase != 0)
                glDeleteLists(displayListBase, 9);
            for (STexture &t : buildingTextures)
                t.release();
            detailTexture.release();
            grassTexture.release();
        } else {
            // No context of the share group is left: the names went with it.
            for (STexture &t : buildingTextures)
                t.detach();
            detailTexture.detach();
            grassTexture.detach();
        }
    }
    displayListBase = 0;
    treePositions.clear();
    if (treeModelId != 0)
        S3DResourceManager::instance()->releaseResource(treeModelId, m_userScene, m_userIndex);
    treeModelId = 0;
}

void SUrbanTerrainResource::setAttribute(const QString &text)
{
    Q_UNUSED(text)
}

// The loaded record's own system wins; the scenario's setting answers only while no record is
// held. Any nonzero value counts as geographic.
bool SUrbanTerrainResource::geographic() const
{
    if (terrainData)
        return terrainData->coordinateSystem != 0;
    const SConfigGlobal *global = urbanGlobal();
    return global && global->settings()->coordinateSystem != 0;
}

// ---- load ------------------------------------------------------------------------

bool SUrbanTerrainResource::load()
{
    // The text holds path, source and options, parted by tabs. A path alone goes to the base
    // class, which reads the configuration file. Source 0 reads the path as a feature file, source
    // 1 converts a shapefile first, and any other source, or one that is not a number, fails.
    const QStringList fields = S3DResource::text().split(QLatin1Char('\t'));
    if (fields.size() < 2) {
        fileName = urbanPath(fields.value(0));
        return SUrbanCommon::load();
    }
    bool ok = false;
    const int source = fields.at(1).trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    if (source == 0)
        return readFeatureFile(urbanPath(fields.at(0)));
    if (source != 1)
        return false;
    // Converter errors arrive here after convertShapefile has closed its data; SFileIOException
    // errors from reading the converted file are already handled in readFeatureFile.
    try {
        return convertShapefile(fields);
    } catch (const SFileIOException &e) {
        SFileIOException(e.message(), SFileIOException::OutputWindow).handle();
        releaseTerrainData();
        return false;
    }
}

// Sets up the converter from the text's fields, lets it write a feature file and reads that file
// back. By index the fields are 0 path, 2 feature type, 3 default unit, 4 default height, 5 DBF
// unit, 6 height field name, and for foliage 7 default density and 8 density field name.
bool SUrbanTerrainResource::convertShapefile(const QStringList &fields)
{
    ShptoxmlData sx;
    ShptoxmlInitData(sx);
    if (const SConfigGlobal *global = urbanGlobal()) {
        // Normalizing makes width and height non-negative, so top and left are the minima whatever
        // corners the bounds were stored with. The y axis carries latitude, which is why top
        // becomes the minimum latitude.
        const QRectF b = global->terrainBounds().normalized();
        sx.m_terrainBounds[SHPTOXML_MIN_LAT] = b.top();
        sx.m_terrainBounds[SHPTOXML_MAX_LAT] = b.bottom();
        sx.m_terrainBounds[SHPTOXML_MIN_LON] = b.left();
        sx.m_terrainBounds[SHPTOXML_MAX_LON] = b.right();
    }
    // A text short of options keeps the converter's defaults for the rest.
    const bool foliage = fields.value(2) == QLatin1String("FOLIAGE");
    sx.m_featureType = foliage ? SHPTOXML_FOLIAGE : SHPTOXML_BUILDING;
    if (fields.size() > 3)
        sx.m_defaultUnit = fields.at(3) == QLatin1String("FEET") ? SHPTOXML_FEET : SHPTOXML_METERS;
    if (fields.size() > 4) {
        // Needs the unit from field 3, set just above. Text that is not a number gives 0, and the
        // metre value is truncated: 100 feet become int(30.48) = 30.
        sx.m_defaultHeight = int(fields.at(4).trimmed().toUInt());
        sx.m_defaultHeightMeters = sx.m_defaultUnit == SHPTOXML_FEET ? int(sx.m_defaultHeight * 0.3048)
                                                                     : sx.m_defaultHeight;
    }
    if (fields.size() > 5)
        sx.m_dbfUnit = fields.at(5) == QLatin1String("FEET") ? SHPTOXML_FEET : SHPTOXML_METERS;
    if (fields.size() > 6)
        sx.m_heightFieldName = fields.at(6).left(31).toLatin1();
    if (foliage && fields.size() >= 9) {
        sx.m_defaultDensity = fields.at(7).trimmed().toDouble();
        sx.m_densityFieldName = fields.at(8).left(31).toLatin1();
    }
    ShptoxmlSetPaths(sx, urbanPath(fields.at(0)));
    sx.m_fileIndex = 0;
    try {
        ShptoxmlOpenShapefile(sx);
        ShptoxmlReadShapefileInfo(sx);
        if (sx.m_hDbf) {
            ShptoxmlReadDbfFieldNames(sx);
            ShptoxmlCheckShpDbfRecordCountConsistency(sx);
        }
        ShptoxmlReadShapefile(sx, 0);
        ShptoxmlReadShapefile(sx, 1);
    } catch (...) {
        // Closes the converter whatever was thrown; the rethrow leaves the reporting to load.
        ShptoxmlClose(sx);
        throw;
    }
    ShptoxmlClose(sx);
    // The converter may have written elsewhere than beside the shapefile.
    return readFeatureFile(sx.m_outputPath.isEmpty() ? sx.m_xmlPath : sx.m_outputPath);
}

// The old record goes first, so a failed read leaves none. The new one takes its coordinate system
// from the scenario as 1 or 0, with 0 when there is no scenario configuration, and the reader is
// given the same value.
bool SUrbanTerrainResource::readFeatureFile(const QString &path)
{
    releaseTerrainData();
    terrainData = new TerrainData;
    const SConfigGlobal *global = urbanGlobal();
    terrainData->coordinateSystem = global && global->settings()->coordinateSystem != 0 ? 1 : 0;
    TerrainFeatureReader::Options options;
    options.coordinateSystem = terrainData->coordinateSystem;
    options.singleFile = true;
    bool ok = false;
    try {
        ok = TerrainFeatureReader::instance().readFiles(*terrainData, {path}, options);
    } catch (const SFileIOException &e) {
        SFileIOException(e.message(), SFileIOException::OutputWindow).handle();
        ok = false;
    }
    if (!ok)
        releaseTerrainData();
    return ok;
}

// ---- placing -----------------------------------------------------------------------

void SUrbanTerrainResource::checkBoundary()
{
    if (!terrainData || !terrainData->featureSet || !terrainData->featureSet->regionCornerSet)
        return;
    const SConfigGlobal *global = urbanGlobal();
    if (!global)
        return;
    // For geographic features the corner's two values are passed in swapped order: (48, 11) is
    // tested as (11, 48).
    const auto &corner = terrainData->featureSet->regionCorner;
    const bool inside =
        geographic() ? global->containsPoint(corner[1], corner[0]) : global->containsPoint(corner[0], corner[1]);
    // One warning serves all urban terrains until a draw clears the flag, so loading several
    // outside the boundary in a row logs a single line.
    if (inside || s_urbanBoundaryWarned)
        return;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(QStringLiteral("Urban terrain does not lie inside the ground boundary."));
    s_urbanBoundaryWarned = true;
}

bool SUrbanTerrainResource::boundaryWarned()
{
    return s_urbanBoundaryWarned;
}

// Reads the factor from the environment at each call. Missing, non-numeric or non-finite text
// gives 1; values up to 0.00001, zero and negatives included, give 0.1; values over 1000 are cut
// to 1000.
double SUrbanTerrainResource::altitudeMultiplier()
{
    bool ok = false;
    const double m = qEnvironmentVariable("VRK_ALTITUDE_MULTIPLIER").trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(m))
        return 1.0;
    if (m <= 0.00001)
        return 0.1;
    if (m > 1000)
        return 1000.0;
    return m;
}

// Gathers once what the alignment of every vertex needs, so that alignFeatures does not repeat the
// lookups for each point.
SUrbanTerrainResource::GroundFrame SUrbanTerrainResource::currentGroundFrame()
{
    GroundFrame frame;
    S3DVisualizerScenario *scenario = urbanScenario();
    if (scenario)
        frame.root = scenario->rootHierarchy();
    if (const SConfigGlobal *global = urbanGlobal()) {
        frame.geographic = global->settings()->coordinateSystem != 0;
        // Any value but NO, in exactly these capitals, turns ground alignment on.
        frame.toGround = global->variableOrDefault(QStringLiteral("TERRAIN-FEATURES-SET-FEATURES-TO-GROUND")) !=
                         QLatin1String("NO");
    }
    frame.multiplier = altitudeMultiplier();
    if (frame.toGround)
        frame.terrains = S3DResourceManager::instance()->groundResources();
    return frame;
}

// Moves one vertex into local coordinates and onto the ground, overwriting it. Each vertex may
// pass through only once: a second pass would convert local values as if they were the file's and
// scale the height again.
void SUrbanTerrainResource::alignToGround(Coordinates &point, const GroundFrame &frame)
{
    const double altitude = point.common.c3;
    SVector3 p(point.common.c1, point.common.c2, altitude);
    if (frame.root)
        p = frame.root->toLocalCoordinates(point.common.c1, point.common.c2, altitude);
    double ground = 0.0;
    if (frame.toGround) {
        SVector3 g, normal;
        // When no ground is found at the point, ground stays 0 and the height counts from there.
        if (S3DResourceManager::groundPoint(SVector3(p.x, p.y, p.z), g, normal, frame.terrains))
            ground = g.z;
    }
    // The height is scaled here once, from the file's altitude, whatever
    // the hierarchy made of it.
    const double z = frame.geographic ? frame.multiplier * (altitude / 10.0) : altitude;
    // With ground at 12, an altitude of 50 and a multiplier of 2, a geographic vertex gets z = 2 *
    // (50 / 10) = 10 and ends at 22; in a Cartesian frame it ends at 62.
    point.common.c1 = p.x;
    point.common.c2 = p.y;
    point.common.c3 = ground + z;
}

// Covers every vertex that drawing and tree placing read. A further kind of feature has to be
// added here too, or its points would stay in the file's coordinates.
void SUrbanTerrainResource::alignFeatures(TerrainFeatureSet &set, const GroundFrame &frame)
{
    for (TerrainFeatureObject &building : set.buildings)
        for (TerrainFeatureFace &face : building.faces)
            for (Coordinates &v : face.vertices)
                alignToGround(v, frame);
    for (TerrainFeatureObject &f : set.foliage)
        for (TerrainFeatureFace &face : f.faces)
            for (Coordinates &v : face.vertices)
                alignToGround(v, frame);
    for (TerrainAreaFeature &park : set.parks)
        for (Coordinates &v : park.vertices)
            alignToGround(v, frame);
    for (TerrainAreaFeature &station : set.stations)
        for (Coordinates &v : station.vertices)
            alignToGround(v, frame);
    for (TerrainStreetSegment &piece : set.streets)
        for (Coordinates &v : piece.points)
            alignToGround(v, frame);
    // A width is a length, not a point, so alignToGround does not reach it; here 61.8 becomes 2.
    if (frame.geographic)
        for (TerrainStreetSegment &piece : set.streets)
            piece.width /= 30.9;
}

void SUrbanTerrainResource::applyGroundAlignment()
{
    GroundFrame frame = currentGroundFrame();
    // Keeps the setting that was used, even when there are no features to move.
    groundAlignment = frame.toGround;
    if (terrainData && terrainData->featureSet)
        alignFeatures(*terrainData->featureSet, frame);
}

int SUrbanTerrainResource::random()
{
    return sharedRandom();
}

void SUrbanTerrainResource::seedRandom(unsigned int seed)
{
    seedSharedRandom(seed);
}

// Scatters points for each foliage object over the bounding box of its first face whose normal
// does not point down. The box sets the limits, not the outline itself, and an object without such
// a face gets no trees.
std::vector<SVector3> SUrbanTerrainResource::treePlaces(const TerrainFeatureSet &set)
{
    std::vector<SVector3> places;
    for (const TerrainFeatureObject &f : set.foliage) {
        SVector3 normal;
        const TerrainFeatureFace *ground = nullptr;
        for (const TerrainFeatureFace &face : f.faces) {
            // A face with fewer than three vertices is judged by the normal left from the face
            // before it.
            if (face.vertices.size() >= 3)
                normal = planeNormal(urbanPoint(face.vertices[0]), urbanPoint(face.vertices[1]),
                                     urbanPoint(face.vertices[2]));
            if (normal.z >= 0) {
                ground = &face;
                break;
            }
        }
        if (!ground || ground->vertices.empty())
            continue;
        // Truncated: density 0.5 gives 10 trees, 0.03 gives 0.6 and so the minimum of 1, and a
        // zero or negative density gives none.
        int n = int(f.density * 20);
        if (n == 0 && f.density > 0)
            n = 1;
        double minX = ground->vertices[0].common.c1, maxX = minX;
        double minY = ground->vertices[0].common.c2, maxY = minY;
        for (const Coordinates &v : ground->vertices) {
            minX = std::min(minX, v.common.c1);
            maxX = std::max(maxX, v.common.c1);
            minY = std::min(minY, v.common.c2);
            maxY = std::max(maxY, v.common.c2);
        }
        for (int i = 0; i < n; ++i) {
            // A random value of 0 lands on the minimum and 32767 on the maximum. Each tree takes
            // two numbers from the shared sequence, x first, so a seed repeats the places only if
            // nothing else draws numbers in between.
            const double x = random() * (maxX - minX) / 32767 + minX;
            const double y = random() * (maxY - minY) / 32767 + minY;
            places.emplace_back(x, y, 0.0);
        }
    }
    return places;
}

void SUrbanTerrainResource::placeTrees()
{
    treePositions.clear();
    if (terrainData && terrainData->featureSet)
        treePositions = treePlaces(*terrainData->featureSet);
}

// ---- drawing -----------------------------------------------------------------------

void SUrbanTerrainResource::loadTextures()
{
    // Set before the attempts, so that missing pictures are not looked for again whenever the
    // lists are built.
    m_texturesLoaded = true;
    STexture *targets[7] = {&buildingTextures[0], &buildingTextures[1], &buildingTextures[2], &buildingTextures[3],
                            &buildingTextures[4], &detailTexture, &grassTexture};
    // A missing picture leaves its surface untextured.
    for (int i = 0; i < 7; ++i)
        if (!m_texturePaths.value(i).isEmpty() && QFile::exists(m_texturePaths.at(i)))
            targets[i]->load(m_texturePaths.at(i));
}

double SUrbanTerrainResource::treeScale(int mode) const
{
    // Only mode 3 follows the foliage height: 372.7 gives 372.7 / 3727 = 0.1, the same scale as
    // without features.
    if (mode != 3)
        return 0.05;
    if (!terrainData || !terrainData->featureSet)
        return 0.1;
    return terrainData->featureSet->foliageHeight / 3727.0;
}

// Sets the GL state for the mode, replays or builds the lists, adds the trees and then sets fixed
// values: blending off, lighting, culling and depth test on. The earlier state is not saved, so a
// caller that had other settings must set them again.
void SUrbanTerrainResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (!isValid() || !QOpenGLContext::currentContext())
        return;
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    S3DVisualizerScenario *scenario = urbanScenario();
    // With a selection the terrain turns see-through: blending gives effect to the 0.2 alpha of
    // the features' colours, which counts for nothing while blending is off.
    if (scenario && scenario->guiStates() && scenario->guiStates()->hasSelection()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
    }
    if (mode == 5)
        glDisable(GL_DEPTH_TEST);
    if (mode != 3)
        glDisable(GL_LIGHTING);
    // Ends the time in which one boundary warning covers all urban terrains, so a later load may
    // warn again.
    s_urbanBoundaryWarned = false;
    if (displayListBase != 0 && glIsList(displayListBase)) {
        for (unsigned int k = 0; k < 9; ++k) {
            // Lists 0 and 1 hold the same solid buildings, textured and plain. Mode 0 shows the
            // plain ones, every other mode the textured ones, and never both.
            if ((k == 1 && mode != 0) || (k == 0 && mode == 0))
                continue;
            glCallList(displayListBase + k);
        }
    } else {
        compileLists(mode);
    }
    drawTrees(mode);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}

// Records the features so that later draws only replay them; a change to the features shows only
// once the lists are built again.
void SUrbanTerrainResource::compileLists(int mode)
{
    // Must come before glNewList, because a texture upload made while a list is open would be
    // recorded into it.
    if (!m_texturesLoaded)
        loadTextures();
    const GLuint base = glGenLists(9);
    // No lists could be allocated; the base stays as it was, and the next draw tries again.
    if (base == 0)
        return;
    ++m_listBuilds;
    for (GLuint k = 0; k < 9; ++k) {
        glNewList(base + k, GL_COMPILE);
        // Numbers 4, 7 and 8 become empty lists, which draw calls without effect.
        switch (k) {
        case 0: drawBuildings(mode, true, true); break;
        case 1: drawBuildings(mode, true, false); break;
        case 2: drawBuildings(mode, false, false); break;
        case 3: drawStreets(); break;
        case 5: drawParks(); break;
        case 6: drawStations(); break;
        default: break;
        }
        glEndList();
    }
    displayListBase = base;
}

// Draws the buildings in one of three styles: textured solids, plain solids or, with solid false,
// the outlines of the faces. It runs while a list is being compiled, so its state changes are
// recorded and replayed along with the shapes.
void SUrbanTerrainResource::drawBuildings(int mode, bool solid, bool textured)
{
    Q_UNUSED(mode)
    if (!solid) {
        glColor4d(0, 0, 0, 0.2);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // A negative offset moves the lines towards the viewer, so that they are not lost in the
        // faces they border.
        glPolygonOffset(0, -1);
        glDisable(GL_TEXTURE_2D);
    } else {
        glColor4d(0.7, 0.7, 0.7, 0.2);
        if (textured)
            glEnable(GL_TEXTURE_2D);
    }
    if (terrainData && terrainData->featureSet) {
        for (const TerrainFeatureObject &building : terrainData->featureSet->buildings) {
            // The choice is frozen in the list, so a building keeps its texture until the next
            // build. A number is drawn in the untextured styles as well, which advances the shared
            // sequence three times per building for each build.
            const int choice = random() % 4;
            if (solid && textured)
                buildingTextures[choice].bind();
            SVector3 normal;
            for (const TerrainFeatureFace &face : building.faces) {
                const auto &v = face.vertices;
                if (v.size() > 2) {
                    normal = planeNormal(urbanPoint(v[0]), urbanPoint(v[1]), urbanPoint(v[2]));
                    glNormal3d(normal.x, normal.y, normal.z);
                }
                // A nonzero z means that the face is not vertical, such as a roof. It goes
                // untextured, and a solid one is tessellated because GL_POLYGON is only defined
                // for convex outlines.
                if (normal.z != 0) {
                    glDisable(GL_TEXTURE_2D);
                    if (solid) {
                        QVector<SVector3> corners;
                        corners.reserve(qsizetype(v.size()));
                        for (const Coordinates &c : v)
                            corners.append(urbanPoint(c));
                        drawTessellatedPolygon(corners);
                        continue;
                    }
                } else if (solid && textured) {
                    // A roof drawn earlier switched texturing off, so a wall has to switch it on
                    // again.
                    glEnable(GL_TEXTURE_2D);
                }
                urbanTexturedPolygon(v);
            }
        }
    }
    if (!solid) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_TEXTURE_2D);
}

// Returns the outline of a street piece, one side along the points in order and the other side
// back, so that the vertices run round the shape. The direction is taken from the first two points
// and serves the whole piece.
std::vector<SUrbanTerrainResource::StreetVertex> SUrbanTerrainResource::streetOutline(const TerrainStreetSegment &piece,
                                                                                      double lift)
{
    std::vector<StreetVertex> out;
    const auto &p = piece.points;
    if (p.empty())
        return out;
    const double w = piece.width / 2;
    double a = 0.0;
    if (p.size() > 1) {
        // When only dx is 0 the division gives an infinity, whose arctangent is a right angle, so
        // a street along the y axis needs no case of its own.
        const double dx = p[0].common.c1 - p[1].common.c1;
        const double dy = p[0].common.c2 - p[1].common.c2;
        // A piece whose first two points coincide has no direction.
        if (dx != 0 || dy != 0)
            a = std::atan(dy / dx);
    }
    // The sides lie across the direction (cos a, sin a): at ±w (sin a,
    // -cos a). Offsetting by (sin a, cos a) instead would fold a diagonal
    // street into a line.
    const double ox = w * std::sin(a);
    // For points (0, 0) and (10, 0) with width 4, w is 2 and a is 0, so ox is 0 and oy is -2; the
    // sides run at y = 2 and y = -2.
    const double oy = -w * std::cos(a);
    out.reserve(p.size() * 2);
    for (size_t j = 0; j < p.size(); ++j)
        out.push_back({{p[j].common.c1 - ox, p[j].common.c2 - oy, p[j].common.c3 + lift}, j < 4 ? int(j) : -1});
    // The test compares before it decrements, so the unsigned index runs from size - 1 down to 0
    // inside the body.
    for (size_t j = p.size(); j-- > 0;)
        out.push_back({{p[j].common.c1 + ox, p[j].common.c2 + oy, p[j].common.c3 + lift}, j < 4 ? int(j) : -1});
    return out;
}

void SUrbanTerrainResource::drawStreets()
{
    static constexpr double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glColor4d(1, 1, 1, 0.2);
    detailTexture.bind();
    glEnable(GL_TEXTURE_2D);
    // Raises the streets off the ground they were set on, so that the two do not compete for the
    // same depth.
    const double lift = geographic() ? 0.01 : 1.0;
    if (terrainData && terrainData->featureSet) {
        for (const TerrainStreetSegment &piece : terrainData->featureSet->streets) {
            const std::vector<StreetVertex> outline = streetOutline(piece, lift);
            // Two points give four outline vertices, the least that span a plane here: the vertex
            // at size - 2 lies across the street from vertex 1.
            if (outline.size() >= 4) {
                const SVector3 n = planeNormal(outline[0].point, outline[1].point, outline[outline.size() - 2].point);
                glNormal3d(n.x, n.y, n.z);
            }
            glBegin(GL_POLYGON);
            for (const StreetVertex &v : outline) {
                if (v.textureCorner >= 0)
                    glTexCoord2d(corners[v.textureCorner][0], corners[v.textureCorner][1]);
                glVertex3d(v.point.x, v.point.y, v.point.z);
            }
            glEnd();
        }
    }
    glDisable(GL_TEXTURE_2D);
}

void SUrbanTerrainResource::drawParks()
{
    glColor4d(1, 1, 1, 0.2);
    grassTexture.bind();
    glEnable(GL_TEXTURE_2D);
    // Parks are brought forward by a depth offset instead of a lift, so they show over ground in
    // the same plane while their vertices stay put.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    if (terrainData && terrainData->featureSet) {
        for (const TerrainAreaFeature &park : terrainData->featureSet->parks) {
            urbanAreaNormal(park.vertices);
            urbanTexturedPolygon(park.vertices);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_TEXTURE_2D);
}

void SUrbanTerrainResource::drawStations()
{
    glColor4d(0.5, 0.4, 0.5, 0.2);
    if (!terrainData || !terrainData->featureSet)
        return;
    for (const TerrainAreaFeature &station : terrainData->featureSet->stations) {
        urbanAreaNormal(station.vertices);
        // Stations show their plain colour, so no texture corners are set; the lists called before
        // this one end with texturing off.
        glBegin(GL_POLYGON);
        for (const Coordinates &v : station.vertices)
            glVertex3d(v.common.c1, v.common.c2, v.common.c3);
        glEnd();
    }
}

// Draws the one tree model at each place, under a matrix of its own so that moves and scales do
// not add up from tree to tree.
void SUrbanTerrainResource::drawTrees(int mode)
{
    glColor4d(1, 1, 1, 1);
    const double s = treeScale(mode);
    S3DResourceManager *cache = S3DResourceManager::instance();
    for (const SVector3 &t : treePositions) {
        glPushMatrix();
        glTranslated(t.x, t.y, 0);
        glScaled(s, s, s);
        glPushMatrix();
        // The flag belongs to the shared manager, so it is cleared again right after each tree.
        cache->setBatchDraw(true);
        cache->drawResource(treeModelId, mode, 0);
        cache->setBatchDraw(false);
        glPopMatrix();
        glPopMatrix();
    }
}
