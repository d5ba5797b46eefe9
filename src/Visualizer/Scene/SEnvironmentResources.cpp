/*
 * Draws the earth globe, sky dome, water, ground plane and flat icons with fixed-function OpenGL,
 * and registers the factories through which the resource manager makes scene resources by kind
 * number. A key text is parsed into sizes, pictures and geometry when a resource is made; the
 * ground, sky and icon parse again when the text changes, while earth and water ignore later
 * texts. Drawing needs a current GL context and picks its work by view mode: 3 is the perspective
 * view, 0 to 2 are flat views. Earth and sky replay display lists that are built late if no
 * context was current at creation. Draws switch GL state to fixed values at their end instead of
 * restoring what the caller had. Sky and water also advance their motion by one step per draw, so
 * their speed follows the draw rate.
 */
#include "Visualizer/Scene/SEnvironmentResources.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scene/SMaoModel.h"
#include "Visualizer/Scene/SEffectResources.h"
#include "Visualizer/Scene/SWeatherPatternResource.h"
#include "Visualizer/Terrain/STerrainResource.h"
#include "Visualizer/Terrain/SUrbanTerrainResource.h"
#include "Visualizer/Terrain/TerrainFeatureReader.h"
#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {
// Without a running application there is no log window, and the message is dropped.
void sEnvironmentLog(const QString &message)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(message, false);
}

// Null while there is no application or no current scenario, so callers must test the result
// before use.
SGuiStates *sEnvironmentStates()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->guiStates() : nullptr;
}

// Blanks around the number are allowed. "1,5" reads 0 because of its comma, and "inf" or "nan"
// reads 0 as well, so no size can turn the geometry infinite.
double sEnvironmentNumber(const QString &text)
{
    // Key texts are written with C-locale numbers; anything else reads 0.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}
} // namespace

// ---- ground plane -------------------------------------------------------------

SGridResource::SGridResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(4);
    setAttribute(text);
    m_repeat = 14.0;
}

SGridResource::~SGridResource() = default;

// The environment is read at each call, so a changed KELIO_HOME takes effect with the next key
// text. The returned grid1.bmp path is not checked for existence.
QString SGridResource::defaultImagePath()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    const QString watermark = home + QLatin1String("/gui/icons/3Dvisualizer/watermark.bmp");
    if (QFile::exists(watermark))
        return watermark;
    return home + QLatin1String("/gui/icons/3Dvisualizer/grid1.bmp");
}

// The picture is searched in three steps: the name as given, the name located among the resource
// files, then the default picture. The texture itself is not loaded here but at the next draw that
// goes through drawTexturedQuad().
void SGridResource::setAttribute(const QString &text)
{
    const QString fallback = defaultImagePath();
    setText(text);
    const QStringList parts = text.split(u'\t');
    const double x = sEnvironmentNumber(parts.value(0));
    const double y = sEnvironmentNumber(parts.value(1));
    // The rectangle starts at the upper left corner and its height is negative because y grows
    // upwards. Half sizes 100 and 50 give left -100, top 50, width 200 and height -100, so the
    // bottom comes out as 50 - 100 = -50. Missing parts read as 0.
    m_area = QRectF(-x, y, 2.0 * x, -2.0 * y);

    const QString image = parts.value(2);
    QString path = fallback;
    if (!image.isEmpty() && QFile::exists(image)) {
        path = image;
    } else if (!image.isEmpty()) {
        const QString located = SVisualizerApp::locateResourceFile(image);
        if (!located.isEmpty() && QFile::exists(located))
            path = located;
    }
    // The file is decoded here only to learn whether it can be. m_imageLoaded keeps the answer for
    // this path even when the default path replaces it below, and textureShown() then reports
    // false.
    m_imageLoaded = !QImage(path).isNull();
    if (!m_imageLoaded) {
        sEnvironmentLog(QStringLiteral("Could not load image [%1]").arg(path));
        path = fallback;
    }
    // This flag decides two things: whether the picture tiles 14 times or is stretched once over
    // the plane, and which of the two user switches shows or hides it.
    m_defaultImage = path.contains(QLatin1String("watermark.bmp")) || path.contains(QLatin1String("grid1.bmp"));
    m_textureLoaded = false;
    m_imagePath = path;
}

// The default pictures follow the grid switch, a canvas image follows the background image switch.
bool SGridResource::textureShown() const
{
    const SGuiStates *states = sEnvironmentStates();
    if (!m_imageLoaded || !states)
        return false;
    return m_defaultImage ? states->showGrid() : states->showBgImages();
}

// Mode 1 puts the rectangle in the plane x = 1, mode 2 in y = -1, and any other mode in z = 0. In
// mode 1 the left and right values run along y, and top and bottom along z. r is the texture
// coordinate at the far edges: 14 spans fourteen picture widths, 1 spans one. Filling or outlining
// depends on the polygon mode the caller has set.
void SGridResource::drawQuad(int mode, double r) const
{
    const double left = m_area.left();
    const double right = m_area.left() + m_area.width();
    const double top = m_area.top();
    const double bottom = m_area.top() + m_area.height();
    glBegin(GL_QUADS);
    if (mode == 1) {
        glTexCoord2d(r, 0); glVertex3d(1, right, bottom);
        glTexCoord2d(r, r); glVertex3d(1, right, top);
        glTexCoord2d(0, r); glVertex3d(1, left, top);
        glTexCoord2d(0, 0); glVertex3d(1, left, bottom);
    } else if (mode == 2) {
        glTexCoord2d(0, r); glVertex3d(left, -1, top);
        glTexCoord2d(0, 0); glVertex3d(left, -1, bottom);
        glTexCoord2d(r, 0); glVertex3d(right, -1, bottom);
        glTexCoord2d(r, r); glVertex3d(right, -1, top);
    } else {
        glTexCoord2d(0, r); glVertex3d(left, top, 0);
        glTexCoord2d(0, 0); glVertex3d(left, bottom, 0);
        glTexCoord2d(r, 0); glVertex3d(right, bottom, 0);
        glTexCoord2d(r, r); glVertex3d(right, top, 0);
    }
    glEnd();
}

void SGridResource::drawTexturedQuad()
{
    if (!sEnvironmentStates())
        return;
    // Loading waits until a draw, and the flag keeps the file from being read again until
    // setAttribute() clears it.
    if (!m_textureLoaded) {
        m_texture.load(m_imagePath);
        m_textureLoaded = true;
    }
    glDisable(GL_LIGHTING);
    // With the picture switched off the quad is still drawn, as a plain white surface.
    if (textureShown())
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3d(1.0, 1.0, 1.0);
    m_texture.bind();
    drawQuad(0, textureRepeat());
    // Depth testing is switched on here whatever it was before, so the outline that view 0 draws
    // next is depth tested although its quad was not.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glColor3d(1.0, 1.0, 1.0);
}

void SGridResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (!QOpenGLContext::currentContext())
        return;
    switch (mode) {
    case 3:
        glEnable(GL_DEPTH_TEST);
        drawTexturedQuad();
        break;
    case 0:
        // With the depth test off the quad writes no depth either, so whatever is drawn later is
        // not hidden by the plane.
        glDisable(GL_DEPTH_TEST);
        drawTexturedQuad();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor3d(0.0, 0.0, 0.0);
        drawQuad(0, 1.0);
        // The polygon mode is global GL state; left at GL_LINE, everything drawn afterwards would
        // appear as wire frames.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor3d(1.0, 1.0, 1.0);
        break;
    case 1:
    case 2:
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glColor3d(1.0, 1.0, 1.0);
        m_texture.bind();
        drawQuad(mode, textureRepeat());
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor3d(0.0, 0.0, 0.0);
        drawQuad(mode, textureRepeat());
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor3d(1.0, 1.0, 1.0);
        break;
    default:
        break;
    }
}

// ---- earth ----------------------------------------------------------------------

SEarthResource::SEarthResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(0);
    if (QOpenGLContext::currentContext())
        compile();
}

// GL objects can only be released while a context is current, hence the test before the deletes.
SEarthResource::~SEarthResource()
{
    if (QOpenGLContext::currentContext()) {
        if (m_displayList != 0)
            glDeleteLists(m_displayList, 1);
        if (m_quadric)
            gluDeleteQuadric(static_cast<GLUquadric *>(m_quadric));
    }
}

void SEarthResource::compile()
{
    GLUquadric *quadric = gluNewQuadric();
    if (!quadric)
        return;
    // The stored quadric doubles as the mark that the globe was built; draw() calls compile() only
    // while it is null.
    m_quadric = quadric;
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluQuadricTexture(quadric, GL_TRUE);
    m_displayList = glGenLists(1);
    if (m_displayList == 0)
        return;
    // GL_COMPILE records the commands without running them, so nothing appears until draw() calls
    // the list. The state changes are recorded too and take effect at each call.
    glNewList(m_displayList, GL_COMPILE);
    // The globe is drawn without touching the depth buffer, so it cannot hide objects drawn after
    // it. Without depth testing the far half could paint over the near half, which is why back
    // faces are culled.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glColor3ub(24, 131, 56);
    glPushMatrix();
    glRotated(45.0, 0.0, 1.0, 1.0);
    gluSphere(quadric, 6375000.0, 100, 100);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEndList();
}

void SEarthResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (mode != 3 || !QOpenGLContext::currentContext())
        return;
    // Made by a request without a context: built at the first draw instead.
    if (!m_quadric)
        compile();
    if (m_displayList != 0)
        glCallList(m_displayList);
}

void SEarthResource::setAttribute(const QString &text)
{
    // The globe is the same whatever it is called.
    Q_UNUSED(text)
}

// ---- sky ------------------------------------------------------------------------

SSkyResource::SSkyResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    // Both pictures are loaded once here, so changing between day and night later reads no file.
    // setAttribute() must follow the loads, because it compiles a list that binds one of them.
    setKind(1);
    m_dayTexture.load(SVisualizerApp::locateResourceFile(QStringLiteral("day.bmp")));
    m_nightTexture.load(SVisualizerApp::locateResourceFile(QStringLiteral("night.bmp")));
    setAttribute(text);
}

SSkyResource::~SSkyResource()
{
    if (m_displayList != 0 && QOpenGLContext::currentContext())
        glDeleteLists(m_displayList, 1);
}

// Builds a square grid of (d + 1) x (d + 1) points bent into a paraboloid that opens downwards,
// with its top at z = 0. With 16 divisions that makes 289 points and 1536 indices.
SSkyDome SSkyResource::buildDome(int divisions, double planetRadius, double atmosphereRadius, double hTile,
                                 double vTile)
{
    const int d = qBound(1, divisions, 256);
    SSkyDome dome;
    // The side is the chord that a plane touching the inner sphere cuts from the outer one. The
    // day radii 10000 and 20000 give 2 * sqrt(300000000), about 34641. An outer radius below the
    // inner one gives 0 instead of the root of a negative number.
    const double size = 2.0 * std::sqrt(qMax(0.0, atmosphereRadius * atmosphereRadius - planetRadius * planetRadius));
    const double step = size / d;
    dome.vertices.reserve((d + 1) * (d + 1));
    for (int i = 0; i <= d; ++i) {
        for (int j = 0; j <= d; ++j) {
            const double x = -size / 2.0 + j * step;
            const double y = -size / 2.0 + i * step;
            // For the day sky the middle of an edge lies at -15000 and a corner at -30000. draw()
            // lifts the dome by 10000, so its rim ends below the ground level.
            const double z = atmosphereRadius != 0.0 ? -(x * x + y * y) / atmosphereRadius : 0.0;
            dome.vertices.append({x, y, z, hTile * double(j) / d, vTile * (1.0 - double(i) / d)});
        }
    }
    dome.indices.reserve(6 * d * d);
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) {
            // Rows are d + 1 points apart. With d = 16, cell i = 1, j = 2 has v = 19 and yields
            // the triangles 36, 20, 19 and 36, 37, 20. Both run counter-clockwise seen from below,
            // so their front faces point into the dome.
            const int v = i * (d + 1) + j;
            dome.indices << v + d + 1 << v + 1 << v << v + d + 1 << v + d + 2 << v + 1;
        }
    }
    return dome;
}

void SSkyResource::setAttribute(const QString &text)
{
    setText(text);
    // The comparison is exact: "day" in small letters gives the night sky.
    m_day = text == QLatin1String("Day");
    const double planet = m_day ? 10000.0 : 20000.0;
    const double atmosphere = m_day ? 20000.0 : 40000.0;
    const double tiling = m_day ? 2.0 : 30.0;
    m_domeHeight = planet;
    // The dome must be rebuilt before compile(), since the display list takes a copy of the
    // vertices and does not follow later changes of m_dome.
    m_dome = buildDome(16, planet, atmosphere, tiling, tiling);
    compile();
}

void SSkyResource::compile()
{
    // A sky made without a context keeps list 0 until draw() calls this again.
    if (!QOpenGLContext::currentContext())
        return;
    if (m_displayList != 0)
        glDeleteLists(m_displayList, 1);
    m_displayList = glGenLists(1);
    if (m_displayList == 0)
        return;
    glNewList(m_displayList, GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    (m_day ? m_dayTexture : m_nightTexture).bind();
    glColor3d(1.0, 1.0, 1.0);
    glBegin(GL_TRIANGLES);
    // Every triangle of the dome, the last row of cells included.
    for (int index : std::as_const(m_dome.indices)) {
        const SSkyDome::Vertex &v = m_dome.vertices[index];
        glTexCoord2d(v.s, v.t);
        glVertex3d(v.x, v.y, v.z);
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEndList();
}

void SSkyResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (mode != 3 || m_dome.vertices.isEmpty() || !QOpenGLContext::currentContext())
        return;
    if (m_displayList == 0)
        compile();
    glPushMatrix();
    // GL applies the last transform first: the dome turns about its own vertical axis and is then
    // lifted.
    glTranslated(0.0, 0.0, m_domeHeight);
    glRotated(m_angle, 0.0, 0.0, 1.0);
    glCallList(m_displayList);
    glPopMatrix();
    // At 0.005 degrees per draw a full turn takes about 72000 draws.
    m_angle += 0.005;
    if (m_angle > 360.0)
        m_angle = 0.0;
}

// ---- water ----------------------------------------------------------------------

SWaterResource::SWaterResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(3);
    m_texture.load(SVisualizerApp::locateResourceFile(QStringLiteral("water2.bmp")));
    const QStringList parts = text.split(u' ');
    // Exactly one blank must separate the numbers. With any other split both sizes stay 0 and the
    // surface shrinks to a point. "200 100" stores -200 and -100, and draw() spans the quad
    // between these values and their opposites.
    if (parts.size() == 2) {
        m_x = -sEnvironmentNumber(parts[0]);
        m_y = -sEnvironmentNumber(parts[1]);
    }
}

void SWaterResource::setAttribute(const QString &text)
{
    // The surface keeps the size it was made with.
    Q_UNUSED(text)
}

void SWaterResource::draw(int mode, double value)
{
    Q_UNUSED(value)
    if (mode != 3 || !QOpenGLContext::currentContext())
        return;
    glEnable(GL_BLEND);
    // Each colour channel is multiplied by itself and added to what is already there, so a channel
    // of 0.5 adds 0.25. The surface only brightens the picture and its dark parts nearly vanish.
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    glColor4d(1.0, 1.0, 1.0, 0.5);
    // Pushes the surface back by the smallest depth step, so that it does not flicker against
    // other surfaces lying at z = 0.
    glPolygonOffset(0.0f, 1.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    m_texture.bind();
    glBegin(GL_QUADS);
    // The picture repeats six times along each side, whatever the size of the surface.
    glTexCoord2d(m_offsetS + 6, m_offsetT); glVertex3d(m_x, m_y, 0);
    glTexCoord2d(m_offsetS, m_offsetT); glVertex3d(-m_x, m_y, 0);
    glTexCoord2d(m_offsetS, m_offsetT + 6); glVertex3d(-m_x, -m_y, 0);
    glTexCoord2d(m_offsetS + 6, m_offsetT + 6); glVertex3d(m_x, -m_y, 0);
    glEnd();
    glEnable(GL_LIGHTING);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Shifting both coordinates makes the pattern drift diagonally; 250 draws move it by one whole
    // picture.
    m_offsetS += 0.004;
    m_offsetT += 0.004;
}

// ---- icon -----------------------------------------------------------------------

S2DObjectResource::S2DObjectResource(int userScene, int userIndex, const QString &text)
    : S3DResource(userScene, userIndex, text)
{
    setKind(5);
    setAttribute(text);
}

// The format name may stand anywhere in the path and in any case, so "Router.png" matches while
// "photo.jpeg" does not.
bool S2DObjectResource::isKnownFormat(const QString &path)
{
    for (const char *format : {"GIF", "BMP", "JPG", "PNG"}) {
        if (path.contains(QLatin1String(format), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Prepares the picture twice: m_image is a copy 64 pixels wide that the perspective view writes
// straight to the screen, and m_texture serves the flat views. If the picture cannot be read,
// m_image becomes null and the perspective view draws nothing.
void S2DObjectResource::setAttribute(const QString &text)
{
    QString path = text.split(u'\t').value(0);
    if (path.isEmpty())
        path = QStringLiteral("DEFAULT.GIF");
    // A bare name that is not where it says is looked for like the other
    // resource files of a scenario.
    if (!QFile::exists(path)) {
        const QString located = SVisualizerApp::locateResourceFile(path);
        if (!located.isEmpty() && QFile::exists(located))
            path = located;
    }
    m_imagePath = path;
    setText(text);
    setKind(5);
    QImage image(path);
    if (!image.isNull() && image.width() > 0) {
        // The height keeps the proportions: 128 x 32 becomes 64 x 16. A very flat picture such as
        // 1000 x 5 would round down to 0, so at least one row is kept.
        const int height = qMax(1, 64 * image.height() / image.width());
        // glDrawPixels expects the bottom row first while QImage stores the top row first, hence
        // the mirroring. RGBA8888 has the byte order of GL_RGBA with unsigned bytes, and rows of
        // 64 * 4 = 256 bytes need no padding.
        m_image = image.scaled(64, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGBA8888)
                      .mirrored();
    } else {
        m_image = QImage();
    }
    m_texture.load(path);
    m_knownFormat = isKnownFormat(path);
    // These sizes hold until a flat view is drawn, which replaces them with sizes for that view.
    // m_area keeps the values computed here.
    m_halfWidth = m_texture.width();
    m_halfHeight = m_texture.height();
    m_area = QRectF(-m_halfWidth, m_halfHeight, 2.0 * m_halfWidth, -2.0 * m_halfHeight);
}

void S2DObjectResource::draw(int mode, double value)
{
    // Recorded before any test, so drawValue() reports the last request even when nothing was
    // drawn.
    m_drawValue = value;
    if (mode < 0 || mode > 3 || !QOpenGLContext::currentContext())
        return;
    if (mode == 3) {
        if (m_image.isNull())
            return;
        glEnable(GL_BLEND);
        // The lower left corner of the icon sits at the object's origin. Its size is in pixels and
        // so does not change with distance, and the whole icon disappears once this point is
        // clipped.
        glRasterPos3d(0.0, 0.0, 0.0);
        glDrawPixels(m_image.width(), m_image.height(), GL_RGBA, GL_UNSIGNED_BYTE, m_image.constBits());
        glDisable(GL_BLEND);
        return;
    }
    const double ratio = m_image.isNull() || m_image.width() == 0 ? 1.0 : double(m_image.height()) / m_image.width();
    // Drops the caller's matrix, so the picture is placed by the one beneath it. Callers must have
    // pushed a matrix before calling; the push at the end restores the stack depth but not the
    // dropped matrix.
    glPopMatrix();
    const double w = facingPictureHalfWidth(m_image.size(), mode);
    const double h = w * ratio;
    m_halfWidth = w;
    m_halfHeight = h;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3d(1.0, 1.0, 1.0);
    m_texture.bind();
    drawFacingPicture(mode, w, h);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    glPushMatrix();
}

// ---- registration ---------------------------------------------------------------

void registerModelAndEnvironmentResources()
{
    // A kind registered before keeps its factory, so whoever set up the
    // cache first (a test's stand-in drawing, say) is not overruled.
    const auto add = [](int kind, S3DResourceManager::Factory factory) {
        if (!S3DResourceManager::isKindRegistered(kind))
            S3DResourceManager::registerKind(kind, std::move(factory));
    };
    add(0, [](int s, int i, const QString &t) { return new SEarthResource(s, i, t); });
    add(1, [](int s, int i, const QString &t) { return new SSkyResource(s, i, t); });
    add(2, [](int s, int i, const QString &t) { return new STerrainResource(s, i, t); });
    add(3, [](int s, int i, const QString &t) { return new SWaterResource(s, i, t); });
    add(4, [](int s, int i, const QString &t) { return new SGridResource(s, i, t); });
    add(5, [](int s, int i, const QString &t) { return new S2DObjectResource(s, i, t); });
    add(6, [](int s, int i, const QString &t) { return new S3DMaoObjectResource(s, i, t); });
    // These kinds share one class, and the factory passes on only scene, index and text, not the
    // kind number.
    for (int kind : {7, 8, 9, 10, 17, 18, 19, 20, 21, 22})
        add(kind, [](int s, int i, const QString &t) { return new S3DSObjectResource(s, i, t); });
    add(16, [](int s, int i, const QString &t) { return new SUrbanTerrainResource(s, i, t); });
    add(11, [](int s, int i, const QString &t) { return new SBombBlastResource(s, i, t); });
    add(12, [](int s, int i, const QString &t) { return new SPacketCollisionResource(s, i, t); });
    add(13, [](int s, int i, const QString &t) { return new SPacketDropResource(s, i, t); });
    add(15, [](int s, int i, const QString &t) { return new SWeatherPatternResource(s, i, t); });
    // Pedestrian placement puts nodes on the stations of the urban terrain
    // loaded now, in resource order.
    SNodePlacementEngine::setStationSource([] {
        QList<QPointF> stations;
        for (S3DResource *r : S3DResourceManager::instance()->resourcesOfKind(16)) {
            // Gives null when another factory was registered for kind 16 and made a different
            // class; such resources are skipped, as are terrains without feature data.
            const auto *urban = qobject_cast<const SUrbanTerrainResource *>(r);
            if (!urban || !urban->terrainData || !urban->terrainData->featureSet)
                continue;
            const TerrainFeatureSet &set = *urban->terrainData->featureSet;
            // The smaller of array size and count is used, so a count of 3 in an array of 100
            // yields three stations. A negative count is raised to 0 before the conversion, which
            // would otherwise turn it into a huge unsigned number.
            const size_t filled = std::min(set.stations.size(), size_t(std::max(set.stationCount, 0)));
            for (size_t k = 0; k < filled; ++k)
                stations.append(QPointF(set.stations[k].representative.common.c1,
                                        set.stations[k].representative.common.c2));
        }
        return stations;
    });
}
