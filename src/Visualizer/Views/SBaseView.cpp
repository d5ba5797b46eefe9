/*
 * Does the common work of an OpenGL view of a scene: GL set-up, the projection box, conversion
 * between widget pixels and world coordinates, cursors, and text labels over the frame. Resources
 * asked for before the view has a context wait with the scene, and initializeGL acquires them.
 * worldPointAt, worldToScreen and screenToWorld use the model-view matrix that storeModelView
 * saved, so they answer for the transform of that moment. Labels are queued in m_labels while the
 * scene is drawn; paintLabelQueue then draws what it can from a shared texture atlas and leaves
 * the rest to a QPainter. The tessellator, frame clock and label atlases are shared by the whole
 * process without locks, so the views must run on one thread.
 */
#include "Visualizer/Views/SBaseView.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Dialog/SSDPropertyMessage.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSplashScreen>
#include <QTextLayout>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Kept inside a function so that it exists whenever it is first asked for, whatever the order of
// static initialisation. While it is empty, initializeGL asks GL itself for the version.
std::function<const char *()> &versionProbe()
{
    static std::function<const char *()> probe;
    return probe;
}

// While this is empty, reportDriverFailure ends the process with std::exit.
std::function<void(int)> &exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// The one tessellator of all views and the vertices its combine callback
// made for the polygon being drawn.
GLUtesselator *g_tessellator = nullptr;
// The list owns its malloc'd blocks from the combine callback until drawTessellatedPolygon frees
// them.
QList<double *> &combineBlocks()
{
    static QList<double *> blocks;
    return blocks;
}

void tessBegin(GLenum mode)
{
    glBegin(mode);
}

// The pointer is either one into the caller's point array or a block made by tessCombineCallback;
// both hold three doubles, so one cast serves for both.
void tessVertex(void *data)
{
    glVertex3dv(static_cast<const GLdouble *>(data));
}

void tessEnd()
{
    glEnd();
}

// One elapsed clock and one counter for every view.
QElapsedTimer &frameTimer()
{
    static QElapsedTimer timer;
    // The clock starts with the first caller, so elapsed times count from the first frame and not
    // from process start.
    if (!timer.isValid())
        timer.start();
    return timer;
}

SFrameClock &frameClock()
{
    static SFrameClock clock;
    return clock;
}

// A missing scene, scenario or configuration counts as not lat/lon, so callers need no null checks
// of their own.
bool isLatLon(S3DScene *scene)
{
    S3DVisualizerScenario *scenario = scene ? scene->scenario() : nullptr;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    return global && global->settings()->coordinateSystem == 1;
}
} // namespace

// GLU calls this where edges cross or vertices merge and needs a new vertex there. The vertex must
// outlive the call, because GLU passes the pointer on to tessVertex later; hence heap memory
// instead of a local array. The source vertices and weights are ignored, since a vertex here
// carries nothing but its position.
void tessCombineCallback(double coords[3], void *[4], float[4], void **out)
{
    auto *block = static_cast<double *>(std::malloc(3 * sizeof(double)));
    block[0] = coords[0];
    block[1] = coords[1];
    block[2] = coords[2];
    combineBlocks().append(block);
    *out = block;
}

// Fills one polygon, concave or self-crossing ones included, as a single contour. It needs a
// current GL context, because the callbacks issue glBegin, glVertex and glEnd directly. The
// tessellator is made on first use, and an empty corner list draws nothing.
void drawTessellatedPolygon(const QVector<SVector3> &corners)
{
    if (!g_tessellator) {
        g_tessellator = gluNewTess();
        gluTessCallback(g_tessellator, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&tessBegin));
        gluTessCallback(g_tessellator, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&tessVertex));
        gluTessCallback(g_tessellator, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&tessEnd));
        gluTessCallback(g_tessellator, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(&tessCombineCallback));
    }
    // Sized in full before any pointer is taken: GLU keeps the addresses until the polygon ends,
    // and a vector that grew in between would move its data away from under them.
    std::vector<GLdouble> points(size_t(corners.size()) * 3);
    for (int i = 0; i < corners.size(); ++i) {
        points[size_t(i) * 3] = corners.at(i).x;
        points[size_t(i) * 3 + 1] = corners.at(i).y;
        points[size_t(i) * 3 + 2] = corners.at(i).z;
    }
    gluTessBeginPolygon(g_tessellator, nullptr);
    gluTessBeginContour(g_tessellator);
    // The same address goes in twice: first as the coordinates to tessellate, then as the data
    // that GLU hands back to tessVertex.
    for (int i = 0; i < corners.size(); ++i)
        gluTessVertex(g_tessellator, &points[size_t(i) * 3], &points[size_t(i) * 3]);
    gluTessEndContour(g_tessellator);
    gluTessEndPolygon(g_tessellator);
    // Only after gluTessEndPolygon has GLU finished with the combined vertices; freeing them
    // earlier would leave tessVertex reading released memory.
    for (double *block : std::as_const(combineBlocks()))
        std::free(block);
    combineBlocks().clear();
}

// ---- construction ----

SBaseView::SBaseView(QWidget *parent, QWidget *shareWidget)
    : QOpenGLWidget(parent)
{
    // Contexts are shared through the application attribute; the share
    // widget needs no context of its own.
    Q_UNUSED(shareWidget);
    m_labelFont = QFont(QStringLiteral("Arial"), 11, QFont::Normal);
    m_measureFont = QFont(QStringLiteral("Courier"), 11, QFont::Normal);
    // The label metrics are measured once here, so m_blankPairWidth, m_labelLineHeight and
    // m_labelAscent hold only as long as m_labelFont is not changed.
    const QFontMetrics metrics(m_labelFont);
    m_blankPairWidth = metrics.horizontalAdvance(QStringLiteral("  "));
    m_labelLineHeight = metrics.height();
    m_labelAscent = metrics.ascent();
    // Glide steps and split-view moves hand the target point over queued.
    static const int pointType = qRegisterMetaType<SVector3>("SVector3");
    Q_UNUSED(pointType);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends move events only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The handler is one shared instance, so a signal from it reaches every view that is
    // connected, not just the one with the focus.
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalCheckForCursor, this,
            &SBaseView::slotCheckForCursor);
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalResetView, this,
            &SBaseView::slotResetView);
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalZoomIn, this, &SBaseView::slotZoomIn);
    connect(SViewTBEventHandler::instance(), &SViewTBEventHandler::signalZoomOut, this, &SBaseView::slotZoomOut);
}

SBaseView::~SBaseView()
{
    // The hierarchy owns the scene and its objects' resource users; a view
    // only lets go of its own GL objects.
    if (m_quadric || m_hitlOrangeTexture || m_watermarkTexture || m_packetSphereList) {
        // Deleting GL objects needs this view's context to be current. The textures are reset by
        // hand for the same reason: left to member destruction, they would go after doneCurrent.
        makeCurrent();
        if (m_quadric)
            gluDeleteQuadric(m_quadric);
        // Two display lists with consecutive names are freed, starting at m_packetSphereList.
        if (m_packetSphereList)
            glDeleteLists(m_packetSphereList, 2);
        m_hitlOrangeTexture.reset();
        m_hitlRedTexture.reset();
        if (m_watermarkTexture)
            glDeleteTextures(1, &m_watermarkTexture);
        doneCurrent();
    }
}

SGuiStates *SBaseView::guiStates() const
{
    return m_scene ? m_scene->guiStates() : nullptr;
}

// ---- scene, resources, lifetimes ----

void SBaseView::setScene(S3DScene *scene)
{
    // A null scene is ignored and the view keeps the one it has; there is no way to detach a scene
    // through this method.
    if (!scene)
        return;
    // The old connection has to go first, or selection changes in this view would still reach the
    // former scene, and setting the same scene twice would deliver each change twice.
    if (m_scene)
        disconnect(m_sceneSelectionConnection);
    m_scene = scene;
    m_sceneSelectionConnection =
        connect(this, &SBaseView::signalSelectionChanged, scene, &S3DScene::signalSelectionChanged);
    // The flag sits on the scene, not on the view, so the first view to show a scene queues its
    // objects and further views of the same scene do not queue them again. Only objects of kinds 6
    // and 8 are queued.
    if (!scene->resourcesAcquired()) {
        scene->setResourcesAcquired(true);
        const QList<S3DObject *> objects = scene->objects();
        for (S3DObject *object : objects)
            if (object->kind() == 8 || object->kind() == 6)
                scene->keepPendingResource(object);
    }
    // Resources are made with a GL context current, or their GL objects
    // are never made: before its first initialisation a view keeps them
    // with the scene for then.
    if (scene->hasPendingResources() && isValid()) {
        makeCurrent();
        scene->acquirePendingResources();
        doneCurrent();
    }
    // An orthographic view's rulers follow its own scenario's switch.
    if (SViewFrame *frame = SViewFrame::frameOf(this))
        frame->followGuiStates(guiStates());
    update();
}

void SBaseView::acquireObjectResource(int index)
{
    if (!m_scene || index < 0 || index >= m_scene->objectCount())
        return;
    S3DObject *object = m_scene->objectAt(index);
    // Before initializeGL has run there is no context to make current, so the object waits with
    // the scene and initializeGL or a later setScene acquires it.
    if (!isValid()) {
        m_scene->keepPendingResource(object);
        return;
    }
    makeCurrent();
    // The returned id is stored in the object; updateObjectResource later passes it back to say
    // which resource to replace.
    object->setResourceId(S3DResourceManager::instance()->getResource(object->resourceKind(), object->text(),
                                                                      m_scene->id(), int(object->serial())));
    doneCurrent();
}

void SBaseView::updateObjectResource(int index)
{
    if (!m_scene || index < 0 || index >= m_scene->objectCount())
        return;
    S3DObject *object = m_scene->objectAt(index);
    makeCurrent();
    object->setResourceId(S3DResourceManager::instance()->updateResource(
        object->resourceId(), object->text(), m_scene->id(), int(object->serial()), object->resourceKind()));
    doneCurrent();
}

// Takes one step off an object's lifetime and removes the object when it is used up. A lifetime of
// -1 never runs out. An object with lifetime 2 goes to 1, then to 0, and the third call removes
// it. True means that another object may now sit at this index, so a caller walking the list must
// not advance; count returns the size after the call.
bool SBaseView::ageObject(int index, int &count)
{
    if (!m_scene) {
        count = 0;
        return false;
    }
    count = m_scene->objectCount();
    S3DObject *object = m_scene->objectAt(index);
    if (!object || object->lifetime() == -1)
        return false;
    if (object->lifetime() == 0) {
        m_scene->removeObjectAt(index);
        count = m_scene->objectCount();
        return true;
    }
    object->setLifetime(object->lifetime() - 1);
    return false;
}

void SBaseView::removeTransientObjects()
{
    if (!m_scene)
        return;
    // The index advances only past objects that stay, since a removal moves the next object into
    // the same place. The count is read anew each round because it shrinks.
    int i = 0;
    while (i < m_scene->objectCount()) {
        if (m_scene->objectAt(i)->lifetime() == -1)
            ++i;
        else
            m_scene->removeObjectAt(i);
    }
}

// ---- GL set-up ----

void SBaseView::setGlVersionProbe(std::function<const char *()> probe)
{
    // Has to be set before a view is initialised to have an effect, since initializeGL is where
    // the probe is consulted. A probe that returns null takes the driver failure path.
    versionProbe() = std::move(probe);
}

void SBaseView::setExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

const char *SBaseView::knowledgeBaseAddress()
{
    return "https://support.kelio-sim.example/knowledge-base/opengl-driver-set-up";
}

QString SBaseView::driverMessage()
{
    const QString address = QString::fromLatin1(knowledgeBaseAddress());
    QString shown = address;
    // U+2011 is the non-breaking hyphen: the address shown does not wrap at its hyphens, while the
    // link target keeps the ordinary ones and stays usable.
    shown.replace(QLatin1Char('-'), QChar(0x2011));
    return QStringLiteral("The currently installed OpenGL driver is incompatible with this product.  Please refer to "
                          "the %1 FAQ at <a href=\"%2\">%3</a> for information on how to correct this problem.")
        .arg(QStringLiteral("Kelio"), address, shown);
}

// Outside of drawTessellatedPolygon this is 0, because each call empties the list before it
// returns; any other value means that combined vertices were left behind.
int SBaseView::pendingCombineBlocks()
{
    return int(combineBlocks().size());
}

void SBaseView::reportDriverFailure()
{
    // Later calls return at once, so the message is shown or logged a single time. The flag also
    // tells resizeGL to leave the projection alone.
    if (m_driverFailed)
        return;
    m_driverFailed = true;
    if (BUFUIFramework::exists()) {
        // The splash screen is hidden in batch runs too, as this comes before the two cases part.
        if (QSplashScreen *splash = BUFUIFramework::instance()->splashScreen())
            splash->hide();
    }
    const QString text = driverMessage();
    if (SSDPropertyMessage::isBatch()) {
        // Nobody can answer a box in a batch run: the text goes to the log,
        // the views stay blank and the run goes on without GL.
        QFile log(QStringLiteral("ErrorLog.txt"));
        // Appending keeps what is already in the log. If the file cannot be opened the text is
        // dropped and the run still goes on.
        if (log.open(QIODevice::Append | QIODevice::Text))
            log.write(text.toUtf8() + '\n');
        return;
    }
    QString title = QStringLiteral("Kelio");
    title.replace(QLatin1Char(' '), QLatin1Char('_'));
    SMessageBox::critical(BUFMainWindow::instance(), title, text, QMessageBox::Ok);
    // A handler may return, unlike std::exit. Control then goes back to initializeGL, which leaves
    // without creating any GL objects.
    if (exitHandler())
        exitHandler()(1);
    else
        std::exit(1);
}

void SBaseView::initializeGL()
{
    // An installed probe replaces the GL query altogether; its result is only tested for null, and
    // the version text itself is not looked at.
    const char *version = versionProbe() ? versionProbe()()
                                         : reinterpret_cast<const char *>(glGetString(GL_VERSION));
    if (!version) {
        reportDriverFailure();
        return;
    }
    // The quadric is kept for the life of the view. Its texture coordinates and smooth normals are
    // switched on here, once, for every shape later drawn with it.
    m_quadric = gluNewQuadric();
    gluQuadricDrawStyle(m_quadric, GLU_FILL);
    gluQuadricNormals(m_quadric, GLU_SMOOTH);
    gluQuadricTexture(m_quadric, GL_TRUE);

    // The fog is configured here but left switched off, so drawing code only has to enable GL_FOG
    // to get it.
    const GLfloat fogColour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 50.0f);
    // Fog density then follows the coordinate given with each vertex instead of the distance to
    // the eye. With the linear range 0 to 50, a fog coordinate of 25 blends half of the fog colour
    // in.
    glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    glDisable(GL_FOG);

    // GL_COLOR_MATERIAL lets glColor set the material while lighting is on, and GL_NORMALIZE keeps
    // normals at unit length when the model-view matrix scales.
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_CULL_FACE, GL_NORMALIZE, GL_AUTO_NORMAL,
                       GL_COLOR_MATERIAL, GL_RESCALE_NORMAL})
        glEnable(cap);
    glClearColor(m_backgroundColor.redF(), m_backgroundColor.greenF(), m_backgroundColor.blueF(),
                 m_backgroundColor.alphaF());

    // Each set-up makes a tessellator; the last one made is the shared one.
    if (g_tessellator)
        gluDeleteTess(g_tessellator);
    // Nulling the pointer makes the call below create a fresh tessellator with its callbacks; the
    // empty corner list keeps that call from drawing anything.
    g_tessellator = nullptr;
    drawTessellatedPolygon({});

    const QString watermark = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/watermark.png");
    // A failed load is remembered and not reported. The texture name is still generated, but it
    // gets no image.
    m_watermarkLoaded = m_watermarkImage.load(watermark);
    glGenTextures(1, &m_watermarkTexture);
    glBindTexture(GL_TEXTURE_2D, m_watermarkTexture);
    if (m_watermarkLoaded) {
        // QImage stores the top row first and GL takes the first row as the bottom, hence the
        // vertical flip. Four bytes a pixel also keep each row on GL's default alignment of 4.
        const QImage image = m_watermarkImage.toImage().convertToFormat(QImage::Format_RGBA8888).mirrored();
        // The default minifying filter wants mipmaps; none are made, so without this line the
        // texture would be incomplete and would not show.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.constBits());
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // The textures are made here and not in the constructor, because this is the first point at
    // which a context is current.
    m_hitlOrangeTexture = std::make_unique<STexture>();
    m_hitlRedTexture = std::make_unique<STexture>();
    m_hitlOrangeTexture->load(SVisualizerApp::locateResourceFile(QStringLiteral("hitl-orange.png")));
    m_hitlRedTexture->load(SVisualizerApp::locateResourceFile(QStringLiteral("hitl-red.png")));

    // What was asked of the views before any had a context.
    if (m_scene)
        m_scene->acquirePendingResources();
}

// ---- resize and box ----

void SBaseView::resizeGL(int width, int height)
{
    // A height of 0 becomes 1 so that neither the viewport nor the pixel grid box is derived from
    // an empty height.
    if (height == 0)
        height = 1;
    // Qt gives the size in logical pixels, while the viewport counts device pixels: 800 by 600 at
    // a ratio of 1.5 becomes 1200 by 900. m_viewWidth and m_viewHeight keep the logical size.
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(width * ratio), GLsizei(height * ratio));
    m_viewWidth = width;
    m_viewHeight = height;
    // A box that was set explicitly is fitted to the new widget shape; otherwise the box is simply
    // derived anew from the pixel size.
    if (m_boxExplicit)
        fitBoxToWidget();
    else
        SViewGeometry::pixelGridBox(m_projection, width, height);
    // After a driver failure the sizes and the box are still kept up to date, but the projection
    // matrix is not loaded.
    if (!m_driverFailed)
        setupProjection();
    update();
    emit signalViewChanged();
}

void SBaseView::fitBoxToWidget()
{
    // The zeros matter: without a hierarchy, sceneAxisRange returns without writing to its
    // outputs, and the fit then gets empty ranges instead of indeterminate values.
    double hL = 0, hR = 0, vB = 0, vT = 0;
    sceneAxisRange(1, hL, hR);
    sceneAxisRange(2, vB, vT);
    SViewGeometry::fitBoxToWidget(m_projection, m_fit, width(), height(), m_viewType, isLatLon(m_scene), hL, hR, vB,
                                  vT);
}

// Replaces the projection and also resets the model-view matrix, so any view transform has to be
// set after this call.
void SBaseView::setupProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(m_projection.left, m_projection.right, m_projection.bottom, m_projection.top, m_projection.nearPlane,
            m_projection.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Multiplies the box onto whatever projection is loaded, without an identity first, so the caller
// decides what comes before it. It leaves GL_PROJECTION as the matrix mode; switch back before
// touching the model-view matrix.
void SBaseView::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    glOrtho(m_projection.left, m_projection.right, m_projection.bottom, m_projection.top, m_projection.nearPlane,
            m_projection.farPlane);
}

// Call this while painting, once the view transform is in place and before object transforms are
// added. The picking methods run between paints and rely on this copy, not on the matrix GL
// happens to hold.
void SBaseView::storeModelView()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelView);
}

// Each output may be null and is then skipped. The values come from the current context, so one
// must be current.
void SBaseView::readMatrices(double *modelView, double *projection, int *viewport) const
{
    if (modelView)
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    if (projection)
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    if (viewport)
        glGetIntegerv(GL_VIEWPORT, viewport);
}

// ---- coordinates ----

SVector3 SBaseView::worldPointAt(int x, int y)
{
    // Called from event handling, where no context need be current; the matrix queries and the
    // depth read below would otherwise go to the wrong context or to none.
    makeCurrent();
    double projection[16];
    int viewport[4];
    readMatrices(nullptr, projection, viewport);
    const qreal ratio = devicePixelRatioF();
    const double wx = x * ratio;
    // Widget y runs down from the top and GL y runs up from the bottom. With a viewport 900 high
    // and a ratio of 1.5, a click at y 100 gives 900 - 150 = 750.
    const double wy = viewport[3] - y * ratio;
    float depth = 1.0f;
    // Only view type 3 reads the depth buffer, to hit the surface drawn under the pixel. Other
    // types leave 1.0 here, and pickDepth gets the depth of the world origin as well.
    if (m_viewType == 3)
        glReadPixels(GLint(wx), GLint(wy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    double ox = 0, oy = 0, oz = 0;
    gluProject(0, 0, 0, m_modelView, projection, viewport, &ox, &oy, &oz);
    const double d = SViewGeometry::pickDepth(m_viewType, depth, oz);
    SVector3 p;
    gluUnProject(wx, wy, d, m_modelView, projection, viewport, &p.x, &p.y, &p.z);
    if (m_viewType == 3) {
        S3DVisualizerScenario *scenario = m_scene ? m_scene->scenario() : nullptr;
        SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
        // A point below the lowest altitude of the configured range is raised to it, so the result
        // does not lie under the floor of the scenario. x and y stay as unprojected.
        if (global && p.z < global->altitudeRange()->first)
            p.z = global->altitudeRange()->first;
    }
    return p;
}

SVector3 SBaseView::worldToScreen(double x, double y, double z)
{
    // The result is in GL window coordinates: device pixels from the bottom left, with depth in z.
    // For widget coordinates the caller must flip y and divide by the pixel ratio, as renderLabel
    // does.
    makeCurrent();
    double projection[16];
    int viewport[4];
    readMatrices(nullptr, projection, viewport);
    SVector3 w;
    gluProject(x, y, z, m_modelView, projection, viewport, &w.x, &w.y, &w.z);
    return w;
}

// Takes x and y as worldToScreen returns them, in GL window coordinates, with the depth from 0 to
// 1. Unlike worldToScreen it does not make the context current, so the caller has to.
SVector3 SBaseView::screenToWorld(double x, double y, double depth)
{
    double projection[16];
    int viewport[4];
    readMatrices(nullptr, projection, viewport);
    SVector3 p;
    gluUnProject(x, y, depth, m_modelView, projection, viewport, &p.x, &p.y, &p.z);
    return p;
}

double SBaseView::worldPerPixels(double pixels)
{
    // The matrix on top is saved and popped, so the measurement uses the one below it, without the
    // transform pushed last. The caller must therefore have a matrix pushed on the model-view
    // stack, with GL_MODELVIEW as the current mode; popping the last matrix is a GL error.
    double saved[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, saved);
    glPopMatrix();
    double modelView[16];
    double projection[16];
    int viewport[4];
    readMatrices(modelView, projection, viewport);
    double depth = 0.0;
    if (m_viewType == 3) {
        float read = 1.0f;
        glReadPixels(viewport[2] / 2, viewport[3] / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &read);
        // A depth of exactly 1.0 is the usual cleared background, which means that nothing was
        // drawn in the middle of the view. Depth 0.0, the near plane, is used then.
        depth = read == 1.0f ? 0.0 : read;
    }
    SVector3 a;
    SVector3 b;
    // Two window points, offset by the given number of pixels in both x and y, are unprojected at
    // the same depth; their difference is the world distance that worldPerPixels turns into one
    // number.
    gluUnProject(0, 0, depth, modelView, projection, viewport, &a.x, &a.y, &a.z);
    gluUnProject(pixels, pixels, depth, modelView, projection, viewport, &b.x, &b.y, &b.z);
    // The push brings the stack back to its former depth and the load restores the former top.
    // Both are needed for the caller's own glPopMatrix to match.
    glPushMatrix();
    glLoadMatrixd(saved);
    return SViewGeometry::worldPerPixels(m_viewType, b - a);
}

void SBaseView::objectScale3D(double &x, double &y, double &z)
{
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // GL matrices are stored by column, so element 14 is the z translation: the eye-space depth of
    // the current object's origin.
    const SVector3 s = SViewGeometry::objectScale3D(m_viewType, m[14]);
    x = s.x;
    y = s.y;
    z = s.z;
}

void SBaseView::hierarchyAxisRange(int axis, double &from, double &to, SHierarchy *hierarchy)
{
    // With no hierarchy the outputs are left as they were, so callers must initialise them.
    // Without a scene they are set to 0.
    if (!hierarchy)
        return;
    if (!m_scene) {
        from = to = 0.0;
        return;
    }
    // The view's axis is first mapped to a scene axis, since what runs across or up depends on the
    // view type. Scene axis 2 is the altitude, which comes from the configuration and not from the
    // hierarchy's bounds; without a configuration it is 0 to 1500.
    const int which = SViewGeometry::sceneAxisOf(m_viewType, axis);
    if (which == 2) {
        S3DVisualizerScenario *scenario = m_scene->scenario();
        SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
        from = global ? global->altitudeRange()->first : 0.0;
        to = global ? global->altitudeRange()->second : 1500.0;
        return;
    }
    // In lat/lon scenarios the display bounds are used, so the range is in the coordinates that
    // are drawn. A rectangle with x 10 and width 40 gives 10 to 50.
    const QRectF bounds = isLatLon(m_scene) ? hierarchy->displayBounds() : hierarchy->bounds();
    if (which == 0) {
        from = bounds.x();
        to = bounds.x() + bounds.width();
    } else {
        from = bounds.y();
        to = bounds.y() + bounds.height();
    }
}

void SBaseView::sceneAxisRange(int axis, double &from, double &to)
{
    if (!m_scene) {
        from = to = 0.0;
        return;
    }
    hierarchyAxisRange(axis, from, to, m_scene->hierarchy().data());
}

void SBaseView::visibleAxisRange(int axis, double &from, double &to)
{
    SHierarchy *hierarchy = m_scene ? m_scene->hierarchy().data() : nullptr;
    if (!hierarchy) {
        from = to = 0.0;
        return;
    }
    // A flat view's corners follow from its box and pan as its next paint
    // draws them. Unprojected through GL they would be those of the last
    // paint, and a ruler that paints before its view, or after a change
    // that repaints the view alone, would show the box before the change.
    SVector3 a;
    SVector3 b;
    if (!SViewGeometry::visibleCorners(m_viewType, m_projection, m_panOffset, a, b)) {
        // The lower left and upper right corners, as widget y grows downwards. This path is for
        // views whose corners visibleCorners cannot derive, and it depends on the last stored
        // model-view matrix.
        a = worldPointAt(0, height());
        b = worldPointAt(width(), 0);
    }
    // Both corners are converted whole before one component is picked, because a scenario
    // coordinate may depend on more than one world coordinate.
    const SVector3 sa = hierarchy->toScenarioCoordinates(a.x, a.y, a.z);
    const SVector3 sb = hierarchy->toScenarioCoordinates(b.x, b.y, b.z);
    const int index = SViewGeometry::scenarioCoordinateOf(m_viewType, axis, isLatLon(m_scene));
    auto pick = [index](const SVector3 &v) { return index == 0 ? v.x : (index == 1 ? v.y : v.z); };
    from = pick(sa);
    to = pick(sb);
}

// ---- cursors ----

void SBaseView::slotCheckForCursor()
{
    // The modes are tested in a fixed order: zoom, then pan, then rotate, then the chosen tool.
    // Rotate counts only in view type 3; in other types that mode falls through to the tool test.
    SGuiStates *states = guiStates();
    if (!m_scene || !states)
        return;
    auto maskedCursor = [this](const QString &name) {
        QPixmap pixmap(SVisualizerApp::locateResourceFile(name));
        // The mask is guessed from the picture's corner colour, which makes the surroundings
        // transparent. A missing file gives a null pixmap, for which no mask is made.
        if (!pixmap.isNull())
            pixmap.setMask(pixmap.createHeuristicMask(true));
        setCursor(Qt::BlankCursor);
        // A hot spot of -1, -1 puts it at the centre of the pixmap.
        setCursor(QCursor(pixmap, -1, -1));
    };
    const QString tool = states->currentTool();
    if (states->isZoomMode()) {
        maskedCursor(QStringLiteral("zoomcursor.png"));
    } else if (states->isPanMode()) {
        setCursor(Qt::SizeAllCursor);
    } else if (states->isRotateMode() && m_viewType == 3) {
        maskedCursor(QStringLiteral("rotatecursor.png"));
    } else if (tool == QLatin1String("Devices") || tool == QLatin1String("Network Components") ||
               tool == QLatin1String("Other Components")) {
        setCursor(Qt::BlankCursor);
        QPixmap pixmap(states->currentToolsetIcon());
        // The longer side is cut to 42 and the other follows the aspect ratio: 84 by 21 has aspect
        // 4 and becomes 42 by 10, the fraction being dropped. A null icon has size 0 by 0 and
        // skips this block, so the division never sees a zero height from it.
        if (pixmap.width() > 42 || pixmap.height() > 42) {
            const double aspect = double(pixmap.width()) / double(pixmap.height());
            const QSize size = pixmap.width() >= pixmap.height() ? QSize(42, int(42 / aspect))
                                                                 : QSize(int(42 * aspect), 42);
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        setCursor(QCursor(pixmap, -1, -1));
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

// ---- frame timing and capture ----

void SBaseView::updateFrameRate()
{
    // Milliseconds become seconds, the unit in which the shared clock is ticked.
    const double now = double(frameTimer().elapsed()) * 0.001;
    frameClock().tick(now, m_frameSeconds, m_framesPerSecond);
}

QImage SBaseView::grabImage()
{
    // grabFramebuffer renders the view again before it returns, so the flag is off for just that
    // paint. Afterwards it is set to true whatever it was before.
    m_drawOverlays = false;
    QImage image = grabFramebuffer();
    m_drawOverlays = true;
    // Format_RGB32 drops the alpha channel, so translucent parts of the framebuffer do not show
    // through in the picture.
    return image.convertToFormat(QImage::Format_RGB32);
}

// ---- labels painted after the GL pass ----

namespace {
// Switched off, all labels go through the painter path of paintLabelQueue.
bool g_labelAtlas = true;

// Label texts rasterised once, white on clear, into alpha textures that the
// views of one context group share: the labels of a frame then go out as
// one run of textured quads tinted with their colours, instead of a painter
// over the GL frame, which costs more than the rest of a large frame.
class SLabelAtlas
{
public:
    // With page -1 the text has no place in the atlas, and the other fields mean nothing.
    struct Entry
    {
        int page = -1;
        // Place in the page and the text's origin inside it, device pixels.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int originX = 0;
        int originY = 0;
    };

    // Needs a current context. There is one atlas for each combination of context group, font,
    // pixel ratio and layout direction, as any of these changes the pixels of a text or the reach
    // of a texture name. Moving a window to a screen with another ratio thus starts a second atlas
    // beside the first.
    static SLabelAtlas &forCurrentGroup(const QFont &font, qreal ratio, Qt::LayoutDirection direction)
    {
        // Kept to the end of the process: no context is left to free the
        // textures by then.
        static auto &atlases = *new std::vector<std::unique_ptr<SLabelAtlas>>;
        QOpenGLContextGroup *group = QOpenGLContext::currentContext()->shareGroup();
        // The textures of a group that is gone went with it.
        atlases.erase(std::remove_if(atlases.begin(), atlases.end(),
                                     [](const std::unique_ptr<SLabelAtlas> &a) { return a->m_group.isNull(); }),
                      atlases.end());
        const QString key = font.key();
        for (auto &atlas : atlases)
            if (atlas->m_group == group && atlas->m_fontKey == key && atlas->m_ratio == ratio &&
                atlas->m_direction == direction)
                return *atlas;
        // The atlases are held by pointer, so a reference handed out earlier stays valid when the
        // vector grows.
        atlases.push_back(std::make_unique<SLabelAtlas>(group, font, ratio, direction));
        return *atlases.back();
    }

    SLabelAtlas(QOpenGLContextGroup *group, const QFont &font, qreal ratio, Qt::LayoutDirection direction)
        : m_group(group), m_font(font), m_fontKey(font.key()), m_ratio(ratio), m_direction(direction),
          m_metrics(font)
    {
    }
    ~SLabelAtlas()
    {
        // Only a current context of the group may free the textures; at
        // the end of the process the group frees them itself.
        QOpenGLContext *context = QOpenGLContext::currentContext();
        // When the group is gone m_group is null and differs from the current group, so stale
        // names are not deleted from another group, where they could belong to other textures.
        if (context && context->shareGroup() == m_group && !m_pages.empty())
            glDeleteTextures(GLsizei(m_pages.size()), m_pages.data());
    }
    // A copy would own the same texture names and delete them a second time.
    SLabelAtlas(const SLabelAtlas &) = delete;
    SLabelAtlas &operator=(const SLabelAtlas &) = delete;

    // The text's place, rasterising it the first time; page -1 when it is
    // too large for a page (the painter draws it then), kBlank without ink.
    const Entry &entry(const QString &text)
    {
        // The reference points into the hash and holds only until the next call, which may insert
        // or clear; copy the entry to keep it. Failures are stored too, so a text that is too
        // large is not measured again every frame.
        auto found = m_entries.constFind(text);
        if (found != m_entries.cend())
            return found.value();
        // Once 24 pages exist, the next unknown text empties the whole atlas, even if the last
        // page still has room. Every place handed out before is void from then on, and generation
        // shows it.
        if (m_pages.size() >= kMaxPages)
            clear();
        return m_entries.insert(text, rasterise(text)).value();
    }
    // Valid only for page numbers from 0 up, taken from entries of the present generation; the
    // index is not checked.
    unsigned int page(int index) const { return m_pages[size_t(index)]; }
    // The page of a text without ink (blanks): nothing to draw.
    static constexpr int kBlank = -2;
    // Bumped when a full atlas starts over.
    int generation() const { return m_generation; }
    static constexpr int kPageSize = 1024;

private:
    // A page takes one byte a texel, so 1024 by 1024 is 1 MiB and a full atlas holds 24 MiB.
    static constexpr size_t kMaxPages = 24;

    // Pages and entries must go together, since entries name their page by index and would
    // otherwise point at textures that are gone.
    void clear()
    {
        glDeleteTextures(GLsizei(m_pages.size()), m_pages.data());
        m_pages.clear();
        m_entries.clear();
        m_shelfY = m_shelfHeight = m_cursorX = 0;
        ++m_generation;
    }

    // Draws the text into an image, crops it to its ink and uploads the alpha to the last page.
    // Pages are filled in shelves: texts stand side by side in a row, and the next row starts
    // below the tallest of them.
    Entry rasterise(const QString &text)
    {
        Entry e;
        // Room for the ink beyond the advance and the line, as the painter
        // would draw it at the baseline's start.
        const QRectF ink = m_metrics.boundingRect(text);
        // The origin always lies inside the box: left and top are at most -2, right at least 2.
        // The two units of margin leave room for antialiased edges.
        const double left = std::min(0.0, ink.left()) - 2.0;
        const double right = std::max(m_metrics.horizontalAdvance(text), ink.right()) + 2.0;
        const double top = std::min(-m_metrics.ascent(), ink.top()) - 2.0;
        const double bottom = std::max(m_metrics.descent(), ink.bottom()) + 2.0;
        // Casting an infinity or a NaN to int is undefined, so such metrics end here with page -1
        // and the painter takes the text.
        if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
            return e;
        // Rounding up on both sides keeps the origin on a whole device pixel. With ratio 1.5, left
        // -2 and right 42, originX is 3 and the width is 3 + 63 = 66.
        const int originX = int(std::ceil(-left * m_ratio));
        const int originY = int(std::ceil(-top * m_ratio));
        const int width = originX + int(std::ceil(right * m_ratio));
        const int height = originY + int(std::ceil(bottom * m_ratio));
        if (width <= 0 || height <= 0 || width > kPageSize || height > kPageSize)
            return e;
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setFont(m_font);
            painter.setPen(Qt::white);
            painter.setLayoutDirection(m_direction);
            painter.scale(m_ratio, m_ratio);
            // The painter is scaled by the ratio, so the origin is divided by it to land on the
            // device pixel computed above.
            painter.drawText(QPointF(originX / m_ratio, originY / m_ratio), text);
        }
        // Only the inked pixels are kept: a clear texel blends to nothing,
        // and every pixel a label's quad covers costs the software renderer
        // as much as an inked one.
        int x0 = width;
        // The bounds start inside out, so the first inked pixel sets all four. If there is none,
        // x1 is still -1 after the loop, which marks a text without ink.
        int y0 = height;
        int x1 = -1;
        int y1 = -1;
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                // Rows are visited from top to bottom, so the latest inked row is the lowest one
                // and needs no max.
                y1 = y;
            }
        }
        if (x1 < 0) {
            e.page = kBlank;
            return e;
        }
        const int inkWidth = x1 - x0 + 1;
        const int inkHeight = y1 - y0 + 1;
        // A text that does not fit in the rest of the row opens a new shelf. At cursor 1000 a text
        // 30 wide would end at 1030, past 1024; with the shelf at 0 and 14 high, the next one
        // starts at 15, leaving one clear texel between.
        if (m_pages.empty() || m_cursorX + inkWidth > kPageSize) {
            m_shelfY += m_shelfHeight + 1;
            m_shelfHeight = 0;
            m_cursorX = 0;
        }
        // Tested after the shelf has moved, as that may have pushed it off the page. addPage puts
        // the shelf and the cursor back to 0, so the new page fills from its top left corner.
        if (m_pages.empty() || m_shelfY + inkHeight > kPageSize) {
            if (!addPage())
                return e;
        }
        // Only the alpha is kept: the text was drawn in white, and the colour is supplied by the
        // quad when the label is drawn. One stored text thus serves labels of every colour.
        std::vector<unsigned char> coverage(size_t(inkWidth) * size_t(inkHeight));
        for (int y = 0; y < inkHeight; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y0 + y)) + x0;
            for (int x = 0; x < inkWidth; ++x)
                coverage[size_t(y) * size_t(inkWidth) + size_t(x)] = static_cast<unsigned char>(qAlpha(line[x]));
        }
        e.page = int(m_pages.size()) - 1;
        e.x = m_cursorX;
        e.y = m_shelfY;
        e.width = inkWidth;
        e.height = inkHeight;
        // The origin is made relative to the cropped picture and may turn negative: an originX of
        // 3 with the first ink at column 5 gives -2, so the quad starts two pixels to the right of
        // the label's point.
        e.originX = originX - x0;
        e.originY = originY - y0;
        glBindTexture(GL_TEXTURE_2D, m_pages.back());
        // Other uploads count on the default row alignment.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        // Rows are packed at one byte a texel. With the default alignment of 4, GL would step 32
        // bytes for a row of 30 and shear the text.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, inkWidth, inkHeight, GL_ALPHA, GL_UNSIGNED_BYTE,
                        coverage.data());
        glPopClientAttrib();
        // The gap of one texel keeps neighbouring texts apart on the page.
        m_cursorX += inkWidth + 1;
        m_shelfHeight = std::max(m_shelfHeight, inkHeight);
        return e;
    }

    bool addPage()
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // glGenTextures leaves the 0 in place when it fails, for instance without a usable
        // context. The text then gets page -1 and falls to the painter.
        if (texture == 0)
            return false;
        glBindTexture(GL_TEXTURE_2D, texture);
        // One texel a pixel: the quads land on whole pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The page is uploaded as zeros, because texture memory allocated without data has
        // undefined contents.
        const std::vector<unsigned char> clear(size_t(kPageSize) * size_t(kPageSize), 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kPageSize, kPageSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE, clear.data());
        glPopClientAttrib();
        m_pages.push_back(texture);
        m_shelfY = 0;
        m_shelfHeight = 0;
        m_cursorX = 0;
        return true;
    }

    // A guarded pointer: it turns null when Qt destroys the group, which is how forCurrentGroup
    // finds the atlases to drop.
    QPointer<QOpenGLContextGroup> m_group;
    QFont m_font;
    QString m_fontKey;
    qreal m_ratio = 1.0;
    // The widget's: an image's painter would guess it from each text.
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    QFontMetricsF m_metrics;
    QHash<QString, Entry> m_entries;
    std::vector<GLuint> m_pages;
    // The packing state of the last page: the top of the current shelf, the height of its tallest
    // text so far, and the column where the next text goes. Earlier pages are never added to
    // again.
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    int m_cursorX = 0;
    int m_generation = 0;
};
} // namespace

void SBaseView::setLabelAtlas(bool on)
{
    g_labelAtlas = on;
}

// Empties the queue in up to two passes. paintLabelsFromAtlas draws what it can and leaves the
// rest in m_labels; only if something is left is a QPainter opened. Call it at the end of a paint,
// when the GL drawing is done.
void SBaseView::paintLabelQueue()
{
    // The copy is taken before either pass removes labels, and also for an empty queue, so
    // m_paintedLabels always reflects the latest paint.
    m_paintedLabels = m_labels;
    if (m_labels.isEmpty())
        return;
    if (g_labelAtlas && QOpenGLContext::currentContext())
        paintLabelsFromAtlas();
    if (m_labels.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(m_labelFont);
    // Consecutive labels of one colour and font go out as one glyph run;
    // the order of the queue is kept wherever the colour changes.
    QGlyphRun pending;
    QColor pendingColour;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    // Sends the glyphs collected so far and empties the lists. It must run before anything else is
    // drawn, or that would land beneath earlier labels instead of above them.
    const auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        pending.setGlyphIndexes(glyphs);
        pending.setPositions(positions);
        painter.setPen(pendingColour);
        painter.drawGlyphRun(QPointF(0, 0), pending);
        glyphs.clear();
        positions.clear();
    };
    for (const SQueuedLabel &label : std::as_const(m_labels)) {
        // A label with its own font cannot join a run of m_labelFont glyphs. The label font is set
        // back afterwards for the plain drawText call further down.
        if (label.font) {
            flush();
            painter.setFont(*label.font);
            painter.setPen(label.color);
            painter.drawText(QPointF(label.x, label.y), label.text);
            painter.setFont(m_labelFont);
            continue;
        }
        // The pointer leads into the glyph cache and may go stale with the next labelGlyphs call;
        // it is used up within this round.
        const QList<QGlyphRun> *runs = labelGlyphs(label.text);
        if (!runs) {
            flush();
            painter.setPen(label.color);
            painter.drawText(QPointF(label.x, label.y), label.text);
            continue;
        }
        for (const QGlyphRun &run : *runs) {
            // One text can yield several runs when characters come from a fallback font, so the
            // raw font is compared for each run and not once for each label.
            if (!glyphs.isEmpty() && (pendingColour != label.color || pending.rawFont() != run.rawFont()))
                flush();
            if (glyphs.isEmpty()) {
                pending = QGlyphRun();
                pending.setRawFont(run.rawFont());
                pendingColour = label.color;
            }
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> at = run.positions();
            glyphs.append(indexes);
            // The cached positions start at the baseline's origin; adding the label's point places
            // them in the widget, so the whole run can be drawn at 0, 0.
            for (const QPointF &point : at)
                positions.append(QPointF(label.x + point.x(), label.y + point.y()));
        }
    }
    // The last run has no following colour change to send it.
    flush();
    painter.end();
    m_labels.clear();
}

// Draws the queued labels the atlas holds and leaves the others queued.
void SBaseView::paintLabelsFromAtlas()
{
    const qreal ratio = devicePixelRatioF();
    SLabelAtlas &atlas = SLabelAtlas::forCurrentGroup(m_labelFont, ratio, layoutDirection());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The queue is in logical pixels, so the viewport is brought to the same unit for the
    // visibility test: 1200 device pixels at a ratio of 1.5 are 800.
    const double viewWidth = viewport[2] / ratio;
    const double viewHeight = viewport[3] / ratio;
    const QFontMetrics metrics(m_labelFont);
    // Generous: the atlas keeps two pixels round the line's extent.
    const double above = metrics.ascent() + 4.0;
    const double below = metrics.descent() + 4.0;

    // Saves the state changed below, including the matrix mode. The matrices themselves are not
    // part of any attribute group, hence the separate pushes.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT |
                 GL_LIGHTING_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one device pixel, with the origin at the top left and y running down, as in the
    // queue.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_TEXTURE_2D);
    // With an alpha-only texture, modulate keeps the quad's colour and multiplies its alpha by the
    // text's coverage.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // A quad's four corners carry one colour: nothing to interpolate, and
    // the software renderer spends less on each of the many pixels.
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    // The frame's alpha stays as the painter leaves it: covered, not thinned.
    QOpenGLContext::currentContext()->functions()->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                                                        GL_ONE_MINUS_SRC_ALPHA);

    // Places first: a text seen for the first time is uploaded, which GL
    // refuses inside a primitive.
    QVector<SQueuedLabel> rest;
    // The entry is a copy, because later insertions may move or clear the atlas's own. The label
    // is a pointer into m_labels, so the queue must not change until the quads are built.
    struct Placed
    {
        SLabelAtlas::Entry entry;
        double x;
        double y;
        const SQueuedLabel *label;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(m_labels.size()));
    const int generation = atlas.generation();
    for (const SQueuedLabel &label : std::as_const(m_labels)) {
        // A label starting past the right or wholly above or below the
        // frame shows nothing.
        if (!std::isfinite(label.x) || !std::isfinite(label.y) || label.x >= viewWidth ||
            label.y - above >= viewHeight || label.y + below <= 0.0)
            continue;
        // The atlas is rasterised in m_labelFont alone, so a label with a font of its own is left
        // to the painter.
        if (label.font) {
            rest.append(label);
            continue;
        }
        const SLabelAtlas::Entry e = atlas.entry(label.text);
        if (e.page == SLabelAtlas::kBlank)
            continue;
        if (e.page < 0) {
            rest.append(label);
            continue;
        }
        // The baseline is rounded to a whole pixel so that texels and pixels match one to one.
        // With x 10.4, ratio 1.5 and originX 3, 15.6 rounds to 16 and the quad starts at 13.
        const double x0 = std::round(label.x * ratio) - e.originX;
        const double y0 = std::round(label.y * ratio) - e.originY;
        // Labels wholly left of the frame can be dropped only here, since the text's width is not
        // known before its entry is.
        if (x0 + e.width > 0.0)
            placed.push_back({e, x0, y0, &label});
    }
    // More texts in one frame than the atlas holds: the painter draws them.
    if (atlas.generation() != generation) {
        // The atlas was emptied during the loop, so places collected before that name deleted
        // pages. All labels go to the painter for this frame, and texts rasterised after the
        // restart are there for the next one.
        placed.clear();
        rest = m_labels;
    }
    // One array of quads a page run, in the queue's order, so that
    // overlapping labels cover each other as the queue has them.
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> texCoords;
    std::vector<GLubyte> colours;
    // Each label has four corners: 8 floats of position, 8 of texture coordinates and 16 colour
    // bytes.
    vertices.reserve(placed.size() * 8);
    texCoords.reserve(placed.size() * 8);
    colours.reserve(placed.size() * 16);
    // The array pointers set below refer to local vectors; popping this state at the end keeps GL
    // from holding them after the method returns.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Draws the quads gathered for one page. glDrawArrays has read the client arrays by the time
    // it returns, so they can be cleared and filled again at once.
    const auto drawRun = [&](int page) {
        if (vertices.empty())
            return;
        glBindTexture(GL_TEXTURE_2D, atlas.page(page));
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size() / 2));
        vertices.clear();
        texCoords.clear();
        colours.clear();
    };
    // No page has the number -1, so the first label always switches page; the drawRun that this
    // causes finds empty arrays and returns.
    int run = -1;
    // 1/1024 is a power of two, so texel edges are exact in floats: column 512 gives 0.5.
    constexpr float texel = 1.0f / SLabelAtlas::kPageSize;
    for (const Placed &p : placed) {
        const SLabelAtlas::Entry &e = p.entry;
        if (e.page != run) {
            drawRun(run);
            run = e.page;
        }
        const QColor &colour = p.label->color;
        const GLubyte rgba[4] = {GLubyte(colour.red()), GLubyte(colour.green()), GLubyte(colour.blue()),
                                 GLubyte(colour.alpha())};
        // Whole pixels up to the frame's size are exact in floats.
        const auto x0 = GLfloat(p.x);
        const auto y0 = GLfloat(p.y);
        const auto x1 = GLfloat(p.x + e.width);
        const auto y1 = GLfloat(p.y + e.height);
        const GLfloat s0 = GLfloat(e.x) * texel;
        const GLfloat t0 = GLfloat(e.y) * texel;
        const GLfloat s1 = GLfloat(e.x + e.width) * texel;
        const GLfloat t1 = GLfloat(e.y + e.height) * texel;
        // Corners go top left, bottom left, bottom right, top right, and the texture coordinates
        // below follow the same order. The text's top row was uploaded first, so t0 belongs to the
        // upper edge y0.
        vertices.insert(vertices.end(), {x0, y0, x0, y1, x1, y1, x1, y0});
        texCoords.insert(texCoords.end(), {s0, t0, s0, t1, s1, t1, s1, t0});
        for (int k = 0; k < 4; ++k)
            colours.insert(colours.end(), rgba, rgba + 4);
    }
    // The loop draws a page only when the next one begins, so the last page is still pending here.
    drawRun(run);
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, 0);
    // Both matrix stacks are popped before glPopAttrib, which then restores the matrix mode that
    // was set on entry.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Assigned last, as the placed labels point into the old queue until the quads have been
    // built.
    m_labels = rest;
}

// Lays a text out once and keeps its glyph runs. Null means that the caller should use drawText;
// that answer is not cached. The key is the text alone, so the cache holds only while m_labelFont
// stays the same. The returned pointer is good until the next call.
const QList<QGlyphRun> *SBaseView::labelGlyphs(const QString &text)
{
    auto found = m_labelGlyphs.constFind(text);
    if (found != m_labelGlyphs.cend())
        return &found.value();
    // Texts that a single-line layout could draw differently from the
    // painter's own one-line drawing (control characters, right-to-left
    // runs) are drawn the painter's way.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph ||
            c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return nullptr;
    }
    // The cache is dropped whole when it has passed 50000 texts, which bounds its size for scenes
    // whose labels keep changing.
    if (m_labelGlyphs.size() > 50000)
        m_labelGlyphs.clear();
    QTextLayout layout(text, m_labelFont);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    // Positions relative to the baseline's start, as the queue gives it.
    const double ascent = line.isValid() ? line.ascent() : 0.0;
    for (QGlyphRun &run : runs) {
        QList<QPointF> at = run.positions();
        // The layout measures y from the top of the line, the queue from the baseline. With an
        // ascent of 14, a glyph at y 14 moves to 0.
        for (QPointF &point : at)
            point.ry() -= ascent;
        run.setPositions(at);
    }
    return &m_labelGlyphs.insert(text, runs).value();
}

void SBaseView::drawScreenText(int x, int y, const QString &text)
{
    // The point is the baseline's start in logical pixels from the widget's top left. The text is
    // black whatever m_currentColour is, and the empty last member means no font of its own.
    m_labels.append({text, double(x), double(y), QColor(Qt::black), {}});
}

// Works out the clip coordinate w of the point; both matrices are stored by column. In a usual
// perspective projection w is the negated eye z: eye z -5 gives w 5, in front, and eye z 5 gives
// -5, behind. An orthographic projection gives w 1 and so never hides a point.
bool SBaseView::behindEye(const double *modelView, const double *projection, const SVector3 &p)
{
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = modelView[r] * p.x + modelView[4 + r] * p.y + modelView[8 + r] * p.z + modelView[12 + r];
    const double w =
        projection[3] * eye[0] + projection[7] * eye[1] + projection[11] * eye[2] + projection[15] * eye[3];
    // Written as a negation so that a NaN also counts as behind; w <= 0 would let it through.
    return !(w > 0.0);
}

void SBaseView::renderLabel(const SVector3 &point, const QString &text)
{
    double modelView[16];
    double projection[16];
    int viewport[4];
    // The matrices are read from GL, not from m_modelView, so the label follows the transform in
    // force at the call. It has to be called during painting, with that transform set.
    readMatrices(modelView, projection, viewport);
    // The projection mirrors a point behind the eye into the frame.
    if (behindEye(modelView, projection, point))
        return;
    SVector3 w;
    gluProject(point.x, point.y, point.z, modelView, projection, viewport, &w.x, &w.y, &w.z);
    const qreal ratio = devicePixelRatioF();
    // From GL window coordinates to the queue's: with a viewport 900 high and a ratio of 1.5, w.y
    // 750 becomes 150 / 1.5 = 100 from the top. The colour is copied now, so later changes of
    // m_currentColour do not touch queued labels.
    m_labels.append({text, w.x / ratio, (viewport[3] - w.y) / ratio, m_currentColour, {}});
}

void SBaseView::renderLabel(const SVector3 &point, const QString &text, const QColor &colour)
{
    // The other overload takes its colour from m_currentColour, so the given one is put there for
    // the call and the former one set back for the drawing that follows.
    const QColor kept = m_currentColour;
    m_currentColour = colour;
    renderLabel(point, text);
    m_currentColour = kept;
}
