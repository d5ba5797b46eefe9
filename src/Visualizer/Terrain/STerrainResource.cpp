/*
 * Turns an elevation file into something two kinds of view can draw: a textured flat rectangle,
 * and a mesh cut into an octree of display lists. A draw or a ground query enters through
 * ensureBuilt(), which runs load() and then build(). The grid lives in m_grid only between those
 * two, so changed settings mean reading the file again. GL work that finds no usable context is
 * put off with m_flatTextureWanted and m_compileWanted, which a later draw picks up. m_drawDepth
 * tells the rest of the class that a paint is running: it lets build() compile at once and makes
 * showBox() hold its messages back.
 */
#include "Visualizer/Terrain/STerrainResource.h"

#include "ConfigFileParser/SFileIOException.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SVector3.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Terrain/SDemReader.h"
#include "Visualizer/Terrain/SDtedTerrain.h"
#include "Visualizer/Terrain/STerrainFile.h"
#include "Visualizer/Terrain/STerrainMesh.h"
#include "Visualizer/Terrain/STerrainOctree.h"
#include "Visualizer/Terrain/STerrainShareScope.h"
#include "Visualizer/Terrain/STerrainTextureGenerator.h"

#include <QLocale>
#include <QOpenGLContext>
#include <QStringList>
#include <QTimer>

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace {

// Grids past these sizes are corrupt headers, not terrain; each side is
// bounded too, since an empty grid can claim any length on the other.
constexpr long long TerrainMaxSamples = 1LL << 26;
// The two limits work together: a grid with the full 65536 on one side may have at most 1024 on
// the other, as 65536 * 1024 is 1 << 26.
constexpr long long TerrainMaxSide = 1LL << 16;

// A missing field and one that is not a whole number both read as 0, so a short key text is
// accepted.
int terrainField(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i).toInt() : 0;
}

// Off when missing, empty, "0" or "false" in any letter case. Other text counts as on, "no" and
// "00" included.
bool terrainFlag(const QStringList &fields, int i)
{
    if (i >= fields.size())
        return false;
    const QString text = fields.at(i);
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// Takes the int that terrainGetc() returns, so EOF can be passed in; it matches none of these and
// ends the skipping loop in cartesianWord().
bool cartesianSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One whitespace-separated word of a Cartesian grid, of any length; false
// at the end of the file.
bool cartesianWord(std::FILE *file, std::string &word)
{
    word.clear();
    int c = terrainGetc(file);
    while (cartesianSpace(c))
        c = terrainGetc(file);
    if (c == EOF)
        return false;
    // The separator that ends a word is read along with it, so the next read starts just behind
    // it. loadCartesian() counts on this when it measures the bytes left after the header.
    while (c != EOF && !cartesianSpace(c)) {
        word.push_back(char(c));
        c = terrainGetc(file);
    }
    return true;
}

// The leading number of a word, locale-free, with the sign C allows.
template <typename Number>
bool cartesianParse(const std::string &word, Number &value)
{
    // from_chars takes a leading minus but no plus, so a plus is stepped over first. Text behind
    // the number is ignored: "12m" gives 12, and "3.7" read into an integer gives 3. A number too
    // large for the type fails.
    const char *begin = word.data();
    const char *end = begin + word.size();
    if (begin != end && *begin == '+')
        ++begin;
    return std::from_chars(begin, end, value).ec == std::errc();
}

// 0 when the word holds no finite number.
double cartesianNumber(const std::string &word)
{
    // from_chars also accepts words such as "inf" and "nan", hence the finite test after a
    // successful parse.
    double value = 0.0;
    return cartesianParse(word, value) && std::isfinite(value) ? value : 0.0;
}

// A height truncated toward zero; heights past 16 bits are clamped, and
// clamped tells the caller to say so.
std::int16_t cartesianValue(const std::string &word, bool &clamped)
{
    // Truncating before the range test lets 32767.9 pass as 32767 with no clamp reported. The test
    // has to come before the cast, because converting a double outside the 16-bit range is
    // undefined.
    const double value = std::trunc(cartesianNumber(word));
    if (value < -32768.0 || value > 32767.0) {
        clamped = true;
        return value < 0 ? std::int16_t(-32768) : std::int16_t(32767);
    }
    return std::int16_t(value);
}

// Used for the extremes in a DEM header. NaN would pass through std::clamp and make the cast
// undefined, so non-finite values become 0 first.
std::int16_t elevationOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

} // namespace

// Runs whenever a STerrainGridPtr is reset, overwritten or leaves scope, so the readers can return
// early or throw without any cleanup of their own.
void STerrainGridDeleter::operator()(STerrainGrid *grid) const
{
    STerrainResource::freeGrid(grid);
    delete grid;
}

STerrainResource::STerrainResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(2);
    // Only the key is parsed here. A key without a second field gets data type 0, which is
    // DataDem, because terrainField() gives 0 for it; m_dataType does not keep its initial -1.
    const QStringList fields = text.split(QLatin1Char('\t'));
    m_terrainIndex = terrainField(fields, 0);
    m_dataType = terrainField(fields, 1);
    m_terrainFiles = fields.value(2);
    readDisplayFields(fields);
}

STerrainResource::~STerrainResource()
{
    // Lists and textures go with a context of the share group current; the
    // cache may free a terrain while no view paints.
    STerrainShareScope scope;
    // Released by hand because member destructors run after this body, when scope has already
    // ended and its context may no longer be current.
    m_grid.reset();
    releaseOctree();
    m_octree.reset();
    m_mesh.reset();
    m_texture.release();
}

// ---- load and build ----------------------------------------------------------

QString STerrainResource::failureKey() const
{
    // Seventeen significant digits tell any two doubles apart, so even a tiny change of the canvas
    // gives a new key. The key holds at least the line break, so it is never empty, and an empty
    // m_failedFor can stand for "no failure".
    const QRectF canvas = currentCanvas();
    return text() + QLatin1Char('\n')
        + QString::number(canvas.x(), 'g', 17) + QLatin1Char(' ') + QString::number(canvas.y(), 'g', 17)
        + QLatin1Char(' ') + QString::number(canvas.width(), 'g', 17) + QLatin1Char(' ')
        + QString::number(canvas.height(), 'g', 17);
}

bool STerrainResource::load()
{
    // The new grid is read into a local pointer and reaches m_grid only at the end, so m_grid is
    // null after a failed load. The mesh and the tree are not touched here; the callers decide
    // what happens to them.
    m_grid.reset();
    STerrainGridPtr grid;
    try {
        switch (m_dataType) {
        case DataDted: grid = loadDted(m_terrainFiles, false); break;
        case DataDem: grid = loadDem(m_terrainFiles, false); break;
        case DataCartesian: grid = loadCartesian(m_terrainFiles); break;
        default: break;
        }
    } catch (const SFileIOException &e) {
        e.handle();
        terrainLogWarning((m_dataType == DataDted ? QStringLiteral("Unable to load Terrain DTED file: %1")
                                                  : QStringLiteral("Unable to load Terrain DEM file: %1"))
                              .arg(m_terrainFiles));
        grid.reset();
    }
    // Reached with null after an exception, after a reader gave up, or for a data type that no
    // case names, such as 2.
    if (!grid) {
        if (S3DVisualizerScenario *own = scenario())
            if (SHierarchy *root = own->rootHierarchy())
                if (S3DScene *scene = root->scene())
                    scene->updateEnvironment(8, QStringLiteral("Grid"), true);
        return false;
    }
    // Made only now: it reads its tiles from disk, which a failed load
    // does not need.
    STerrainTextureGenerator generator;
    // Once setAttribute() has run, an empty name is passed in place of m_textureFile. The flat
    // texture is loaded from m_textureFile in both cases.
    generator.generateFromGrid(*grid, m_dataType == DataDted, m_attributeSet ? QString() : m_textureFile);
    if (m_dataType == DataCartesian)
        // Rows run along x in the mesh too, so the flat views lay the
        // texture over the same rows-by-columns area.
        m_terrainRect = QRectF(grid->originX, grid->originY, grid->rows, grid->columns);
    else
        m_terrainRect = QRectF(grid->originX, grid->originY, std::fabs(grid->westLongitude - grid->eastLongitude),
                               std::fabs(grid->northLatitude - grid->southLatitude));
    grid->textureFile = m_textureFile;
    // Raised before the call, so that without a current context the wish stays set and the next
    // flat draw loads the picture.
    m_flatTextureWanted = true;
    ensureFlatTexture();
    m_grid = std::move(grid);
    return true;
}

void STerrainResource::ensureFlatTexture()
{
    if (!m_flatTextureWanted || !QOpenGLContext::currentContext())
        return;
    // Cleared before loading, so a picture that fails to load is not tried again on each repaint,
    // only after the next successful load().
    m_flatTextureWanted = false;
    m_texture.release();
    m_texture.load(m_textureFile);
}

// Uses up m_grid: the grid is dropped at the end even when the mesh refuses it, and a second call
// without a new load() does nothing.
void STerrainResource::build()
{
    if (!m_grid)
        return;
    if (!m_mesh)
        m_mesh = std::make_unique<STerrainMesh>();
    if (!m_octree)
        m_octree = std::make_unique<STerrainOctree>();
    m_mesh->clear();
    const bool meshBuilt = m_mesh->build(*m_grid, m_granularity, m_fogEnabled, m_fogDepth, m_snowEnabled,
                                         m_snowDepth, m_dataType == DataCartesian);
    // Must come before m_compileWanted is raised below, because it clears that flag too. When the
    // mesh was not built, the tree stays empty and nothing waits for a compile.
    releaseOctree();
    if (meshBuilt) {
        m_mesh->setTextureAngle(m_textureAngle);
        m_octree->setDetailTexture(m_detailTexture);
        // Sets the centre and edge that the next call reads back from the tree, so the two calls
        // cannot be swapped.
        m_octree->computeBounds(m_mesh->data());
        m_octree->build(m_mesh->data(), STerrainOctree::triangleCount(m_mesh->data()), m_octree->centre(),
                        m_octree->edge());
        m_compileWanted = true;
        // Only a draw of this terrain compiles: a ground query (an urban
        // terrain aligning its features while it is made, say) may come
        // with some other context current, or inside another list's
        // compile, where the lists would come out empty.
        if (m_drawDepth > 0 && QOpenGLContext::currentContext())
            buildOctree(m_detailTexture);
    }
    m_grid.reset();
}

void STerrainResource::releaseOctree()
{
    if (m_octree) {
        // Only compiled lists need a context of the share group; a tree
        // built without one goes like any memory, with no surface made.
        std::optional<STerrainShareScope> scope;
        if (m_octreeBuilt)
            scope.emplace();
        // scope, when made, lasts to the end of this block and so covers the deletion of the
        // lists. m_octreeBuilt decides whether it is made, which is why the flags are reset only
        // afterwards.
        m_octree->clear();
    }
    m_octreeBuilt = m_compileWanted = false;
}

// Expects m_octree to exist and a context to be current; buildOctree() has checked both. When the
// file is not located, the bare name is tried.
void STerrainResource::loadDetailTexture()
{
    const QString located = SVisualizerApp::locateResourceFile(QStringLiteral("Detail.bmp"));
    m_octree->loadDetailTexture(located.isEmpty() ? QStringLiteral("Detail.bmp") : located);
}

void STerrainResource::buildOctree(bool detail)
{
    if (!m_mesh || !m_octree || !QOpenGLContext::currentContext())
        return;
    // Cleared ahead of the steps that can give up, so an empty tree or a refused glGenLists() is
    // not tried again on every repaint.
    m_compileWanted = false;
    m_mesh->setupTextures(m_textureFile);
    m_octree->setDetailTexture(detail);
    if (detail)
        loadDetailTexture();
    const int leaves = m_octree->leafCount();
    if (leaves <= 0)
        return;
    // The names come as one consecutive block, and each leaf adds its own number to the base:
    // three leaves with base 7 use lists 7, 8 and 9. A result of 0 means no block was available.
    const GLuint base = glGenLists(GLsizei(leaves));
    if (base == 0)
        return;
    m_octree->compile(m_mesh->data(), base);
    m_octreeBuilt = true;
}

void STerrainResource::ensureBuilt()
{
    // Both flags must hold. draw() and checkCanvas() clear them to force a fresh read.
    if (m_loaded && m_built)
        return;
    // A failure is reported once; new settings or a new canvas try again.
    const QString key = failureKey();
    if (!m_failedFor.isEmpty() && m_failedFor == key)
        return;
    m_failedFor.clear();
    // The lists have to go before the tree that knows their names. The old mesh is dropped before
    // loading, so after a failure groundPoint() finds none and returns false.
    releaseOctree();
    m_octree.reset();
    m_mesh.reset();
    if (!load()) {
        m_failedFor = key;
        return;
    }
    build();
    // Set even if the mesh could not be made from the grid; otherwise the same file would be read
    // again on every draw.
    m_built = true;
    m_grid.reset();
    m_loaded = true;
}

// ---- drawing -----------------------------------------------------------------

void STerrainResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (!QOpenGLContext::currentContext())
        return;
    const QRectF canvas = currentCanvas();
    // After checkCanvas() has refused a terrain, m_terrainRect holds its box in degrees, the same
    // unit as the canvas. The draw is skipped until the canvas changes so that the two meet.
    if (!isValid() && !m_terrainRect.normalized().intersects(canvas))
        return;
    // DEM and DTED grids were checked against the canvas in m_canvasSnapshot, so another canvas
    // forces a reload. A Cartesian grid is placed by its own row and column counts and does not
    // depend on the canvas.
    if ((m_dataType == DataDem || m_dataType == DataDted) && canvas != m_canvasSnapshot)
        m_loaded = m_built = false;
    // A count rather than a flag, so that an inner draw returning does not end the outer one's
    // hold on message boxes. No return may be added between here and the decrement.
    ++m_drawDepth;
    if (mode >= 0 && mode <= 2) {
        ensureBuilt();
        ensureFlatTexture();
        if (m_loaded && m_texture.hasTexture()) {
            const double x = m_terrainRect.x();
            const double y = m_terrainRect.y();
            const double w = m_terrainRect.width();
            const double h = m_terrainRect.height();
            // The corners in the order (0, 1), (0, 0), (1, 0), (1, 1) of the
            // texture, on each view's own plane.
            const SVector3 corners[3][4] = {
                {{x, y + h, 0}, {x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}},
                {{1, x, y + h}, {1, x, y}, {1, x + w, y}, {1, x + w, y + h}},
                {{x, -1, y + h}, {x, -1, y}, {x + w, -1, y}, {x + w, -1, y + h}},
            };
            static constexpr double textureCorners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            // Saves the enable switches only. The current colour and the bound texture are not
            // part of this group and stay changed after glPopAttrib().
            glPushAttrib(GL_ENABLE_BIT);
            glEnable(GL_TEXTURE_2D);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            glDisable(GL_CULL_FACE);
            // With GL's default modulate mode, white leaves the colours of the texture as they
            // are.
            glColor3ub(255, 255, 255);
            m_texture.bind();
            glBegin(GL_QUADS);
            // For a rectangle at (-2, -3) of size 4 by 6, the first corner takes texture point (0,
            // 1) and lands at (-2, 3, 0) in mode 0, (1, -2, 3) in mode 1 and (-2, -1, 3) in mode
            // 2.
            for (int k = 0; k < 4; ++k) {
                glTexCoord2d(textureCorners[k][0], textureCorners[k][1]);
                const SVector3 &c = corners[mode][k];
                glVertex3d(c.x, c.y, c.z);
            }
            glEnd();
            glPopAttrib();
        }
    } else if (mode == 3) {
        glEnable(GL_FOG);
        ensureBuilt();
        // A build made by ensureBuilt() just above has normally compiled already. This catches
        // trees built outside a draw, by a ground query or by setAttribute().
        if (m_compileWanted)
            buildOctree(m_detailTexture);
        glDisable(GL_LIGHTING);
        if (m_mesh && m_octree && m_octreeBuilt)
            m_octree->draw();
        // Set outright, not restored: after this mode lighting is on and fog is off, whatever they
        // were before.
        glEnable(GL_LIGHTING);
        glDisable(GL_FOG);
    }
    // A zero timer fires once control is back in the event loop, after the outermost draw has
    // returned. Passing this as the context object drops the call if the terrain is destroyed
    // first.
    if (--m_drawDepth == 0 && !m_heldBoxes.isEmpty())
        QTimer::singleShot(0, this, &STerrainResource::showHeldBoxes);
}

bool STerrainResource::groundPoint(const SVector3 &point, SVector3 &ground, SVector3 &normal) const
{
    // The cache asks through a const interface; what this fills is the same
    // lazy build a first draw would make.
    auto *self = const_cast<STerrainResource *>(this);
    // May run without a GL context. The mesh is enough to answer, and the display lists wait for
    // the next 3D draw.
    if (!m_built)
        self->ensureBuilt();
    if (!m_mesh)
        return false;
    return m_mesh->groundPoint(point, ground, normal);
}

void STerrainResource::setAttribute(const QString &text)
{
    // Never lowered again, so every later load() passes the generator an empty texture name. The
    // terrain index, data type and file name keep their values from construction, even if the new
    // text differs in those fields.
    m_attributeSet = true;
    setText(text);
    readDisplayFields(text.split(QLatin1Char('\t')));
    // Lets a terrain that failed before be tried again at its next use.
    m_failedFor.clear();
    try {
        // The grid was dropped after the last build, so new settings need the file read again. If
        // that fails, build() is skipped and the earlier mesh is not replaced here.
        if (m_built) {
            if (load())
                build();
        } else if (m_loaded) {
            if (load())
                m_grid.reset();
        }
    } catch (const SFileIOException &e) {
        e.handle();
    }
}

// ---- messages ----------------------------------------------------------------

void STerrainResource::showBox(const QString &text, bool canvasBox)
{
    if (m_drawDepth > 0) {
        // A modal box inside a paint would run the event loop from it.
        m_heldBoxes.append({text, canvasBox});
        return;
    }
    if (!canvasBox) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (app && app->gui())
            app->gui()->showWarning(text);
        else
            SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text, QMessageBox::Ok);
        return;
    }
    // Canvas messages are attached to the ScenarioLevel dialog while it is visible, otherwise to
    // the main window. In batch mode the text is logged before any box is made, so a run never
    // waits for a click here.
    QWidget *parent = BUFMainWindow::existingInstance();
    if (SPropertyDialogRegistry *registry = SPropertyDialogRegistry::existingInstance())
        if (registry->hasPropertyDialog(QStringLiteral("ScenarioLevel")))
            if (SSDPropertyDialog *dialog = registry->getPropertyDialog(QStringLiteral("ScenarioLevel"));
                dialog && dialog->isVisible())
                parent = dialog;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui() && app->gui()->isBatchMode()) {
        app->gui()->writeToErrorLog(text);
        return;
    }
    SMessageBox box(QMessageBox::Warning, QStringLiteral("Kelio"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    SMessageBox::run(box);
}

void STerrainResource::showHeldBoxes()
{
    // The list is emptied before the first box opens. A modal box runs the event loop, in which a
    // repaint may add new boxes or a second timer may call this again; neither then disturbs the
    // loop or repeats a message.
    const QList<HeldBox> boxes = std::exchange(m_heldBoxes, {});
    for (const HeldBox &box : boxes)
        showBox(box.text, box.canvasBox);
}

// Fields past the end get defaults: a text of five fields sets granularity and texture file, and
// turns fog, snow and detail off with depths and angle 0.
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

void STerrainResource::freeGrid(STerrainGrid *grid)
{
    if (!grid)
        return;
    // clear() destroys the rows but keeps the outer vector's capacity; shrink_to_fit() asks for
    // that back too. rows and columns keep their numbers, so a freed grid must not be indexed by
    // them.
    grid->values.clear();
    grid->values.shrink_to_fit();
    grid->textureFile.clear();
    grid->sourceFile.clear();
}

S3DVisualizerScenario *STerrainResource::scenario() const
{
    // The first user whose scene has a scenario decides. The result can still be null, and the
    // callers test for it.
    for (const QPair<int, int> &user : users())
        if (S3DScene *scene = S3DScene::sceneById(user.first))
            if (S3DVisualizerScenario *own = scene->scenario())
                return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void STerrainResource::sceneOrigin(STerrainGrid *grid) const
{
    S3DVisualizerScenario *own = scenario();
    if (!own)
        return;
    // Arc seconds to degrees: 162000 / 3600 is 45. Without a scenario the origin keeps its default
    // of (0, 0).
    const SVector3 origin =
        own->toSceneCoordinates(grid->southLatitude / 3600.0, grid->westLongitude / 3600.0, 0.0);
    grid->originX = origin.x;
    grid->originY = origin.y;
}

QRectF STerrainResource::currentCanvas() const
{
    if (S3DVisualizerScenario *own = scenario())
        if (SConfigGlobal *global = own->configGlobal())
            return global->terrainBounds().normalized();
    // An empty rectangle intersects nothing, so without a scenario checkCanvas() refuses the
    // terrain.
    return {};
}

bool STerrainResource::checkCanvas(double southLatitude, double westLongitude, double northLatitude,
                                   double eastLongitude)
{
    // Longitude is x and latitude is y, with the south-west corner as origin. West -36000, south
    // 162000, east -32400 and north 165600 give the box (-10, 45) of size 1 by 1.
    const QRectF terrain(westLongitude / 3600.0, southLatitude / 3600.0, (eastLongitude - westLongitude) / 3600.0,
                         (northLatitude - southLatitude) / 3600.0);
    const QRectF canvas = currentCanvas();
    if (canvas.intersects(terrain.normalized())) {
        m_canvasSnapshot = canvas;
        setValid(true);
        return true;
    }
    // Kept in degrees for the test at the top of draw(). With the flags cleared as well, the
    // terrain is read again once the canvas meets this box.
    m_terrainRect = terrain;
    setValid(false);
    m_loaded = m_built = false;
    // Writes the fewest digits that read back as the same number, so the user sees 45.1 and not a
    // long tail of decimals.
    auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    showBox(QStringLiteral("Terrain is outside the canvas dimension. Please change Canvas bounding box to: SW (%1, "
                           "%2) NE (%3, %4)")
                .arg(number(southLatitude / 3600.0), number(westLongitude / 3600.0), number(northLatitude / 3600.0),
                     number(eastLongitude / 3600.0)),
            true);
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
    std::string word;
    long long header[3] = {};
    // The header is three whole numbers: rows, columns and the unit code. A count too large for
    // long long fails here as a read error.
    for (long long &number : header) {
        if (!cartesianWord(file.get(), word) || !cartesianParse(word, number)) {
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
    // Dividing the limit avoids multiplying unchecked counts, and the test of rows keeps zero out
    // of the divisor. Past this point rows * columns cannot overflow.
    if (rows < 0 || columns < 0 || rows > TerrainMaxSide || columns > TerrainMaxSide
        || (rows && columns > TerrainMaxSamples / rows)) {
        terrainLogWarning(QStringLiteral("Unable to allocate memory"));
        return {};
    }
    // The + 1 allows for a last value without a separator: "1 2 3" leaves 5 bytes, and (5 + 1) / 2
    // is 3 values. When ftell() failed and gave -1, the test is skipped and a short file is found
    // while reading.
    if (here >= 0 && size >= 0 && rows * columns > (size - here + 1) / 2) {
        terrainLogWarning(readError);
        return {};
    }
    grid->rows = int(rows);
    grid->columns = int(columns);
    grid->unitCode = int(std::clamp<long long>(header[2], std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
    grid->values.assign(size_t(rows), std::vector<std::int16_t>(size_t(columns)));
    bool clamped = false;
    for (std::vector<std::int16_t> &row : grid->values)
        for (std::int16_t &value : row) {
            if (!cartesianWord(file.get(), word)) {
                terrainLogWarning(readError);
                return {};
            }
            value = cartesianValue(word, clamped);
            // Both extremes start at 0, so heights from 120 to 300 give a minimum of 0 and a
            // maximum of 300.
            if (value > grid->maxElevation)
                grid->maxElevation = value;
            else if (value < grid->minElevation)
                grid->minElevation = value;
        }
    // One message for the whole file, however many heights were clamped.
    if (clamped)
        terrainLogWarning(
            QStringLiteral("Heights outside -32768 to 32767 were clamped in CARTESIAN-FILENAME: %1").arg(path));
    // Integer division centres the grid on a whole unit: 4 rows and 5 rows both start at -2.
    grid->originX = double(grid->rows / -2);
    grid->originY = double(grid->columns / -2);
    return grid;
}

STerrainGridPtr STerrainResource::loadDem(const QString &path, bool headerOnly)
{
    STerrainFile file = openTerrainFile(path);
    if (!file) {
        showBox(QStringLiteral("Cannot open DEM-FILENAME: %1").arg(path));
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
    // The records are read in file order from one stream, so the header comes first, then each
    // profile under a number that starts at 1, then the type C record if the header announces it.
    for (size_t k = 0; k < dem.profiles.size(); ++k)
        DEM_ReadProfile(file.get(), int(k) + 1, &dem.profiles[k], float(dem.resolution[2]));
    DEM_FillVoids(&dem);
    if (dem.accuracyCode == 1)
        DEM_ReadTypeC(file.get(), dem.typeC);
    // Closed before checkCanvas(), which may open a box and wait for the user.
    file.reset();

    grid->southLatitude = dem.southLatitude;
    grid->westLongitude = dem.westLongitude;
    grid->northLatitude = dem.northLatitude;
    grid->eastLongitude = dem.eastLongitude;
    grid->unitCode = dem.groundUnitCode;
    // Unlike loadDted(), a header-only read has gone through all profiles by now, so a refused
    // record shows up in a test read as well.
    if (headerOnly)
        return grid;

    if (!checkCanvas(grid->southLatitude, grid->westLongitude, grid->northLatitude, grid->eastLongitude)) {
        setValid(false);
        return {};
    }
    sceneOrigin(grid.get());
    // With unit code 3 the step is resolution[1] itself. A step of 3 over a span of 3600 arc
    // seconds gives 3600 / 3 + 1 = 1201 columns, both end samples counted.
    const double step = dem.resolution[1] / 3.0 * grid->unitCode;
    const double columns = std::trunc(std::fabs(grid->northLatitude - grid->southLatitude) / step + 1);
    const auto rows = qint64(dem.profiles.size());
    // Tested as doubles, before the casts to int. A zero step has made columns infinite or NaN,
    // and !(step > 0) also catches a step that is NaN.
    if (!(step > 0) || !std::isfinite(columns) || columns > double(TerrainMaxSide)
        || columns * double(rows) > double(TerrainMaxSamples))
        return {};
    grid->rows = int(rows);
    grid->columns = int(columns);
    grid->values.assign(size_t(grid->rows), std::vector<std::int16_t>(size_t(grid->columns)));
    for (int i = 0; i < grid->rows; ++i) {
        const std::vector<std::int16_t> &profile = dem.profiles[size_t(i)].elevations;
        // A profile longer than the grid is cut, and a shorter one leaves zeros at its end: 1100
        // samples in 1201 columns leave 101.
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
        showBox(QStringLiteral("File '%1' has invalid DTED file format.").arg(path));
        setValid(false);
        return {};
    }
    reader->readDataSetIdentification(file.get(), &dted);
    STerrainGridPtr grid(new STerrainGrid);
    // Captures by reference, so it copies the corners as dted holds them at the moment of the
    // call.
    auto copyCorners = [&] {
        grid->southLatitude = dted.southLatitude;
        grid->westLongitude = dted.westLongitude;
        grid->northLatitude = dted.northLatitude;
        grid->eastLongitude = dted.eastLongitude;
    };
    // Returns before any elevation is read; rows and columns stay 0 and values stays empty.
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
    // The lines are moved, not copied, and the counts above are taken before release() is called
    // on dted.
    grid->values = std::move(dted.lines);
    dted.release();
    return grid;
}
