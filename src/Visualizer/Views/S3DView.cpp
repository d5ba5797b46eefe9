/*
 * Draws a scene in three dimensions with OpenGL and turns mouse, wheel and key events into camera
 * moves, selections and tool actions. One paint routine serves the screen, the selection pass, the
 * magnifying lens and the reading of a depth value, with flags deciding which of its steps run. A
 * click runs a selection pass, whose records are reduced to one scene index. Camera input changes
 * the scene's camera, and a repaint then shows it. The handlers share the last positions, the
 * pressed and key-held flags and the pan scale, which a press prepares for the drag that follows.
 */
#include "Visualizer/Views/S3DView.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Views/SViewGeometry.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Scene/SDecodedModelStore.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

namespace {
// Far plane of the picture and of the selection and lens passes.
constexpr double kFarPlane = 2.25e7;
// The selection and lens passes end at this nearer plane. Something 2,000,000 units deep is
// therefore inside the range of the picture but outside that of a pick or of the lens.
constexpr double kPickFarPlane = 1250000.0;
// One rotation step, whatever the length of the drag.
constexpr double kRotationStep = 180.0 / 3769.9104;
// Side of the lens picture in pixels.
constexpr int kLensSize = 256;
// A flight takes this many steps after its first (t = 0, 1/20, ..., 1).
constexpr int kFlightSteps = 20;
// The selection buffer never grows past this many words.

int g_initialSelectBuffer = 1024;
// Shared by all views, like the buffer size above. When it is off, cullForPick returns at once and
// the selection pass draws every object it otherwise would.
bool g_pickPreCull = true;

// Side of the pick rectangle in pixels, and the slack the cull adds on each
// side so that rounding never leaves out a hit.
constexpr double kPickSide = 5.0;
constexpr double kCullSlack = 2.0;
// What a device draws around its model, in the model's own units: the
// orientation arrow with its head, and the run-time control square.
constexpr double kArrowReach = 300.0;
constexpr double kMarkReach = 100.0;
// Half width and height of a device picture, in pixels, per unit of its
// height-to-width ratio.
constexpr double kPictureHalfWidth = 12.0;
constexpr double kPictureHeight = 24.0;

// The farthest vertex of a model from its origin, in drawing units: the
// model is drawn at one span whatever its file size; negative when unknown.
double modelReach(const S3DSObjectResource *resource)
{
    // The resource must not be null. A result of -1 means the reach is unknown, and cullForPick
    // then keeps the device in the pass instead of guessing a size.
    if (!resource->modelLoaded())
        return -1.0;
    double reach = 0.0;
    for (const S3dsObject &object : resource->model().objects) {
        const QVector<float> &v = object.vertices;
        // Vertices lie as x, y, z triples, and the bound leaves out an incomplete triple at the
        // end. Squared lengths are compared and one root is taken after the loop: (3, 4, 0) and
        // (0, 0, 2) give 25 and 4, so the reach is 5 before scaling.
        for (qsizetype i = 0; i + 2 < v.size(); i += 3) {
            const double d = double(v[i]) * v[i] + double(v[i + 1]) * v[i + 1] + double(v[i + 2]) * v[i + 2];
            // An infinite or undefined coordinate would make the comparison below meaningless, so
            // the whole model counts as unknown.
            if (!std::isfinite(d))
                return -1.0;
            reach = std::max(reach, d);
        }
    }
    return S3dsDecodedModel::modelScale(resource->model()) * std::sqrt(reach);
}

// The names are compared exactly. With one of these tools, pickObject passes over objects of tag
// 0, and a press selects what lies under the cursor before the tool's own handler runs.
bool isLinkTool(const QString &tool)
{
    return tool == QLatin1String("Links") || tool == QLatin1String("Applications") ||
           tool == QLatin1String("Single Host Applications") ||
           tool == QLatin1String("Dynamic Address Applications");
}

// A null object counts as not a line. selectAt uses this to let a model object win over a line
// whatever their depths.
bool drawsAsLine(const S3DObject *object)
{
    return object && object->resourceKind() == 23 && object->tag() == 0;
}
} // namespace

// The box around the view. It exists only for its view: whichever of the
// two goes first takes the other with it.
class S3DViewFrame : public QFrame
{
public:
    S3DViewFrame(S3DView *view, QWidget *parent)
        : QFrame(parent),
          m_view(view)
    {
    }
    ~S3DViewFrame() override
    {
        // The view is deleted with the children below; it must not delete
        // this frame again.
        if (m_view)
            m_view->m_frame = nullptr;
    }
    S3DView *m_view;
};

// The given parent receives the frame as its child, and the view itself becomes a child of the
// frame. Code that places or moves the view in a window therefore has to deal with the frame
// around it.
S3DView::S3DView(QWidget *parent, QWidget *shareWidget)
    : SBaseView(parent, shareWidget)
{
    // The static local makes the registration run once, however many views are created.
    static const int registered = qRegisterMetaType<SVector3>("SVector3");
    Q_UNUSED(registered);
    auto *frame = new S3DViewFrame(this, parent);
    m_frame = frame;
    m_frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(1, 1, 1, 1);
    // Adding the view to the layout makes the frame its parent, so destroying the frame destroys
    // the view too. Both destructors are written around this ownership.
    layout->addWidget(this);
    setViewType(3);

    // The three actions have no parent, so nothing but this view's destructor deletes them.
    m_saveViewAction = new QAction(QStringLiteral("Save Current View"), nullptr);
    m_deleteAllViewsAction = new QAction(QStringLiteral("Delete All Saved Views"), nullptr);
    m_reloadAllViewsAction = new QAction(QStringLiteral("Reload All Saved Views"), nullptr);
    connect(m_saveViewAction, &QAction::triggered, this, &S3DView::slotRecordNewCameraPosition);
    connect(m_deleteAllViewsAction, &QAction::triggered, this, &S3DView::slotRemoveAllCameraPosition);
    connect(m_reloadAllViewsAction, &QAction::triggered, this, &S3DView::slotReloadAllCameraPosition);
    // The base connects the toolbar's zoom signals to the virtual slots, which
    // reach this view's versions.
}

S3DView::~S3DView()
{
    delete m_saveViewAction;
    delete m_deleteAllViewsAction;
    delete m_reloadAllViewsAction;
    // Textures, framebuffers and the like belong to the GL context, so it must be current while
    // they are released. A view that never created one skips the context switch.
    if (m_crossHairTexture || m_lensQuadric || m_lensBuffer) {
        makeCurrent();
        m_crossHairTexture.reset();
        m_lensBuffer.reset();
        if (m_lensQuadric)
            gluDeleteQuadric(m_lensQuadric);
        m_lensQuadric = nullptr;
        doneCurrent();
    }
    if (m_frame) {
        // Both pointers are cleared first, so that the frame's destructor does not write into a
        // view that is being destroyed. The view then leaves its parent; otherwise deleting the
        // frame would delete it a second time as a child.
        auto *frame = static_cast<S3DViewFrame *>(m_frame);
        m_frame = nullptr;
        frame->m_view = nullptr;
        setParent(nullptr);
        delete frame;
    }
}

void S3DView::setInitialSelectBufferSize(int words)
{
    // A selection record takes three words plus its names, so the lower limit of 8 has room for
    // one record with up to five names. The size applies from the next selection pass of any view.
    g_initialSelectBuffer = qMax(8, words);
}

void S3DView::setPickPreCull(bool on)
{
    g_pickPreCull = on;
}

int S3DView::globalCenterX() const
{
    return mapToGlobal(QPoint(0, 0)).x() + width() / 2;
}

int S3DView::globalCenterY() const
{
    return mapToGlobal(QPoint(0, 0)).y() + height() / 2;
}

void S3DView::setLightPosition(const SVector3 &position, bool positional)
{
    m_lightPosition[0] = float(position.x);
    m_lightPosition[1] = float(position.y);
    m_lightPosition[2] = float(position.z);
    // The fourth value follows the OpenGL convention: 1 places the light at a point, 0 makes the
    // first three values a direction towards a light infinitely far away.
    m_lightPosition[3] = positional ? 1.0f : 0.0f;
}

void S3DView::setLightColour(const QColor &colour)
{
    m_lightColour[0] = float(colour.redF());
    m_lightColour[1] = float(colour.greenF());
    m_lightColour[2] = float(colour.blueF());
    m_lightColour[3] = float(colour.alphaF());
}

void S3DView::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
}

bool S3DView::refreshTimerRuns() const
{
    // True implies that both the scene and its split view exist. repaintUnlessDriven relies on
    // this when it follows those pointers without testing them again.
    S3DScene *s = scene();
    SSplitViewWidget *split = s ? s->splitView() : nullptr;
    return split && split->isRefreshTimerActive();
}

void S3DView::syncTableSelection()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDCustomTabWidgetTableView *table = gui ? gui->tableView() : nullptr)
        table->syncSelectionFromScene();
}

void S3DView::repaintUnlessDriven(bool honourKeyHeld)
{
    // Mouse handlers pass true, so their repaints are dropped while a key is down. keyReleaseEvent
    // clears the flag and then calls with false, which brings the picture up to date.
    if (honourKeyHeld && m_keyHeld)
        return;
    // While the refresh timer runs, its next tick repaints the views.
    if (refreshTimerRuns())
        scene()->splitView()->updateViews();
    else
        update();
}

// ---- projection ----

void S3DView::setupProjection()
{
    // Replaces the projection completely and leaves the model-view matrix current and reset to
    // identity. An aspect that is not yet positive is taken as 1, since gluPerspective cannot work
    // with zero.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(m_fieldOfView, m_aspect > 0.0 ? m_aspect : 1.0, 1.0, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void S3DView::applyProjection()
{
    // Unlike setupProjection, this multiplies onto the projection matrix already there, so
    // whatever was loaded before stays in effect. The projection stack is also still the current
    // one on return.
    glMatrixMode(GL_PROJECTION);
    gluPerspective(m_fieldOfView, m_aspect > 0.0 ? m_aspect : 1.0, 1.0, kFarPlane);
}

// ---- GL set-up, resize, paint ----

void S3DView::initializeGL()
{
    SBaseView::initializeGL();
    if (driverFailed())
        return;
    // Fog, light and depth are the base's set-up; only the clear colour
    // differs here.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    // A second call keeps the existing quadric. With a failed driver it is never made, and paintGL
    // stops on the same test before drawLens could use it.
    if (!m_lensQuadric) {
        m_lensQuadric = gluNewQuadric();
        gluQuadricDrawStyle(m_lensQuadric, GLU_FILL);
        gluQuadricNormals(m_lensQuadric, GLU_SMOOTH);
        gluQuadricTexture(m_lensQuadric, GL_TRUE);
    }
    // A missing file leaves the lens without its cross-hair; the loader
    // reports it.
    m_crossHairTexture = std::make_unique<STexture>();
    m_crossHairTexture->load(SVisualizerApp::locateResourceFile(QStringLiteral("CrossHairMask.bmp")));
}

void S3DView::resizeGL(int width, int height)
{
    if (height == 0)
        height = 1;
    // The viewport is in device pixels while widget sizes and mouse positions are in logical ones.
    // A view of 800 by 600 at ratio 1.5 gets a viewport of 1200 by 900, with the aspect still
    // 1.333.
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(width * ratio), GLsizei(height * ratio));
    m_aspect = double(width) / double(height);
    if (!driverFailed())
        setupProjection();
    // The lens sits 160 logical pixels right of the view's centre: in a view of 800 by 600 its
    // centre is (560, 300).
    m_lensCentre = QPointF(width / 2 + 160, height / 2);
    // The navigation map keeps to the lower right of the views.
    SViewTBEventHandler::instance()->positionPlanarView();
    update();
}

void S3DView::paintGL()
{
    if (driverFailed())
        return;
    // captureLens clears m_normalPass because it has loaded its own narrow projection, which
    // setupProjection would overwrite. A selection pass is kept away from setupProjection in the
    // same way, through isPicking.
    beginPass();
    if (!isPicking() && m_normalPass)
        setupProjection();
    glClearColor(m_backgroundColor.redF(), m_backgroundColor.greenF(), m_backgroundColor.blueF(),
                 m_backgroundColor.alphaF());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!scene())
        return;

    // On a normal paint setupProjection has just reset the model-view matrix, so the position is
    // fixed in eye coordinates here: the light moves with the camera rather than staying at a
    // place in the scene.
    glLightfv(GL_LIGHT0, GL_POSITION, m_lightPosition);
    glLightfv(GL_LIGHT0, GL_AMBIENT, m_lightColour);
    // OpenGL can only replace the top of a name stack that has an entry, so one zero is pushed
    // before anything is drawn. Outside selection mode these calls have no effect.
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    applyCamera();
    // Kept after the camera is applied and before drawing changes the matrix. pointAtViewCentre
    // later turns a depth into a scene position with this stored matrix.
    storeModelView();
    frustum().update();
    drawScene(true, 3);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopName();

    // A depth read ends the pass here, before the lens and the labels are painted over the scene,
    // and it does not count towards the frame rate. Clearing the flag makes the next paint an
    // ordinary one.
    if (m_depthReadPending) {
        const qreal ratio = devicePixelRatioF();
        glReadPixels(GLint(m_depthReadPixel.x() * ratio), GLint(m_depthReadPixel.y() * ratio), 1, 1,
                     GL_DEPTH_COMPONENT, GL_FLOAT, &m_centreDepth);
        m_depthReadPending = false;
        return;
    }
    if (!isPicking())
        updateFrameRate();
    SGuiStates *states = guiStates();
    if (states && states->isLensView() && states->isFirstPersonMode()) {
        // The lens capture stops at this point, so the lens is not painted into its own picture.
        if (!m_normalPass)
            return;
        if (!isPicking())
            drawLens();
    }
    if (m_normalPass && !isPicking())
        paintLabelQueue();
}

void S3DView::applyCamera()
{
    // The caller must have made sure there is a scene. The view transform is multiplied onto the
    // current matrix, so paintGL and cullForPick both load the identity before calling.
    S3DScene *s = scene();
    SCamera &camera = s->camera();
    const SVector3 eye = camera.position();
    const SVector3 at = camera.lookAt();
    const SVector3 up = camera.upVector();
    SGuiStates *states = guiStates();
    const int tracked = states ? states->trackedNode() : -1;
    SAbstractPoint *node = nullptr;
    // An id of -1 means no node is tracked. An id that finds no node, or a node not shown in this
    // scene, falls back to the camera's own placement.
    if (tracked != -1) {
        S3DVisualizerScenario *scenario = s->scenario();
        node = scenario ? qobject_cast<SAbstractPoint *>(scenario->getNodeById(tracked)) : nullptr;
        if (node && !s->isShownInScene(node))
            node = nullptr;
    }
    if (!node) {
        gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, up.x, up.y, up.z);
        return;
    }
    // The camera keeps its own placement; only the picture follows the node
    // at the camera's distance plus ten, from the camera's direction.
    const SVector3 d = normalizedVector(eye - at);
    // An eye 90 units from its look-at point gives 100 here, so the node is seen from 100 units
    // away along the same line of sight.
    const double l = pointDistance(eye, at) + 10.0;
    const SVector3 target = s->elementPosition(node);
    const SVector3 from = target + d * l;
    gluLookAt(from.x, from.y, from.z, target.x, target.y, target.z, up.x, up.y, up.z);
}

void S3DView::drawLens()
{
    const double w = width();
    const double h = height();
    // Saving the attributes and both matrix stacks lets the lens change them freely. The labels
    // painted next need the projection and state that the scene was drawn with, so each push has
    // its matching pop at the end.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);

    // The disk marks where the magnified picture may land.
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    // The test passes everywhere and writes 1 wherever the disk covers, while the colour mask
    // keeps the disk itself invisible. After the switch to GL_EQUAL, drawing reaches only the
    // pixels marked 1, which gives the square textures a round edge.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPushMatrix();
    glTranslated(m_lensCentre.x(), m_lensCentre.y(), 0.0);
    gluDisk(m_lensQuadric, 0.0, 128.3, 40, 10);
    glPopMatrix();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    // Half the lens size is taken off the centre. A centre of (560, 300) gives left 432 and bottom
    // 172, so the picture runs to 688 and 428. Coordinates count upwards from the lower left
    // corner.
    const double left = m_lensCentre.x() - 128.0;
    const double bottom = m_lensCentre.y() - 128.0;
    auto quad = [](double x0, double y0, double x1, double y1) {
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(x0, y0);
        glTexCoord2d(1, 0);
        glVertex2d(x1, y0);
        glTexCoord2d(1, 1);
        glVertex2d(x1, y1);
        glTexCoord2d(0, 1);
        glVertex2d(x0, y1);
        glEnd();
    };
    if (m_lensCaptured && m_lensBuffer) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBindTexture(GL_TEXTURE_2D, m_lensBuffer->texture());
        glColor4d(1, 1, 1, 1);
        quad(left, bottom, left + kLensSize, bottom + kLensSize);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (m_crossHairTexture && m_crossHairTexture->hasTexture()) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        // This blend multiplies the mask with what is already there: white parts of the mask leave
        // the magnified picture as it is, and black parts come out black.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glColor4d(1, 1, 1, 0.25);
        m_crossHairTexture->bind();
        // The mask is drawn 294 pixels square, larger than the picture and slightly off its
        // corner. The stencil cuts off what reaches beyond the disk.
        quad(left - 19.2, bottom - 18.8, left + 274.8, bottom + 275.2);
        m_crossHairTexture->release();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// ---- lens ----

void S3DView::setLensCapture(bool capture)
{
    // Passing false does nothing: the last captured picture stays and can still be drawn.
    if (capture)
        captureLens();
}

void S3DView::captureLens()
{
    // Nothing to capture into before the view has its GL set-up.
    if (!scene() || driverFailed() || !isValid() || width() <= 0 || height() <= 0)
        return;
    makeCurrent();
    // The buffer is made on the first capture and reused until the view is destroyed. Its depth
    // part is needed because the whole scene is drawn into it.
    if (!m_lensBuffer) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        m_lensBuffer = std::make_unique<QOpenGLFramebufferObject>(kLensSize, kLensSize, format);
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The 256 by 256 square at the widget centre, drawn at 7 degrees into
    // the lens buffer: the viewport is shifted so the square falls on it.
    const qreal ratio = devicePixelRatioF();
    const int pixelWidth = int(width() * ratio);
    const int pixelHeight = int(height() * ratio);
    m_lensBuffer->bind();
    // For a view of 800 by 600 pixels the origin becomes (-272, -172). The view's centre at (400,
    // 300) then falls on (128, 128), the middle of the buffer, and everything outside the 256
    // pixel square is cut off.
    glViewport(-(pixelWidth / 2 - kLensSize / 2), -(pixelHeight / 2 - kLensSize / 2), pixelWidth, pixelHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(7.0, m_aspect > 0.0 ? m_aspect : 1.0, 1.0, kPickFarPlane);
    glMatrixMode(GL_MODELVIEW);
    m_normalPass = false;
    paintGL();
    m_normalPass = true;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    m_lensBuffer->release();
    // A QOpenGLWidget draws into a framebuffer of its own, not the window's. It is bound here
    // before the saved viewport is put back, so that later drawing goes to the widget again.
    QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    m_lensCaptured = true;
    doneCurrent();
    update();
}

QImage S3DView::lensImage()
{
    if (!m_lensBuffer || !m_lensCaptured)
        return QImage();
    makeCurrent();
    const QImage image = m_lensBuffer->toImage();
    doneCurrent();
    return image;
}

// ---- camera operations ----

SVector3 S3DView::pointAtViewCentre()
{
    // Draws a whole pass to learn the depth at the view's centre, so it is costly and must not be
    // called while painting. Without a scene or a working context the result is a default
    // SVector3.
    if (!scene() || driverFailed() || !isValid())
        return SVector3();
    makeCurrent();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const qreal ratio = devicePixelRatioF();
    // OpenGL counts rows from the bottom, so the widget's y is turned round: a view 601 high gives
    // 601 - 300 = 301.
    m_depthReadPixel = QPoint(width() / 2, int(viewport[3] / ratio) - height() / 2);
    m_depthReadPending = true;
    // The value 1 is the depth of a cleared pixel. Setting it first means that a pass which ends
    // early reads the same as one where nothing was drawn at the centre.
    m_centreDepth = 1.0f;
    paintGL();
    m_depthReadPending = false;
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    SGuiStates *states = guiStates();
    // With nothing at the centre there is no point to approach, so a zoom drag in this state moves
    // the look-at point along with the eye. This is a side effect of each call, including those
    // made through updatePanScale.
    m_dollyZoom = states && states->isZoomMode() && m_centreDepth == 1.0f;
    SVector3 point;
    if (m_centreDepth != 1.0f)
        gluUnProject(m_depthReadPixel.x() * ratio, m_depthReadPixel.y() * ratio, m_centreDepth, modelView(),
                     projection, viewport, &point.x, &point.y, &point.z);
    doneCurrent();
    return point;
}

void S3DView::lookAtViewCentre()
{
    if (!scene())
        return;
    // When nothing is drawn at the centre, the camera is given the default point that
    // pointAtViewCentre returns in that case.
    const SVector3 point = pointAtViewCentre();
    scene()->camera().setLookAt(point);
}

void S3DView::updatePanScale()
{
    m_panScaleX = 1.0;
    m_panScaleY = 1.0;
    if (!scene())
        return;
    const double w = qMax(1, width());
    const double h = qMax(1, height());
    const double d = pointDistance(scene()->camera().position(), pointAtViewCentre());
    // The angle is 30 degrees in radians, so t * d is half the height that a 60 degree field shows
    // at distance d. With d = 1000 in a view of 800 by 600, both scales come to about 1.92 scene
    // units per pixel.
    const double t = std::tan(0.5235987711485907);
    m_panScaleX = t * d * (w / h) * 2.0 / w;
    m_panScaleY = t * d * 2.0 / h;
}

void S3DView::alignFirstPersonCamera()
{
    if (!scene())
        return;
    SCamera &camera = scene()->camera();
    const SVector3 eye = camera.position();
    // The direction of view stays and the look-at point is brought to one unit from the eye.
    camera.setLookAt(eye + normalizedVector(camera.lookAt() - eye));
}

void S3DView::dragCamera(QMouseEvent *event, int referenceType, bool zoom)
{
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    if (!s || !states || !event)
        return;
    const QPoint position = event->position().toPoint();
    int dx = 0;
    int dy = 0;
    // Keys and zoom steps pass made-up events, whose offset from the centre is divided by ten: 300
    // pixels up gives dy = -30. A real drag gives the motion since the previous call, because
    // m_pressPosition moves along with it.
    if (referenceType == QEvent::KeyPress) {
        dx = (position.x() - width() / 2) / 10;
        dy = (position.y() - height() / 2) / 10;
    } else {
        dx = position.x() - m_pressPosition.x();
        dy = position.y() - m_pressPosition.y();
        m_pressPosition = position;
    }
    m_lastMousePosition = position;
    setLastMousePos(position);
    m_depthReadPixel = position;

    SCamera &camera = s->camera();
    if (zoom || states->isZoomMode()) {
        const SVector3 eye = camera.position();
        const SVector3 at = camera.lookAt();
        const double distance = pointDistance(eye, at);
        // A step is one thirtieth of the distance, so 300 units away it is 10 and it shrinks on
        // approach. The length of the drag plays no part; only whether y lies above or below
        // m_lastY counts, so callers must keep m_lastY up to date.
        const double step = distance / 30.0;
        if (states->isFirstPersonMode()) {
            const SVector3 r = camera.viewDirection() * step;
            if (position.y() < m_lastY)
                camera.setPosition(eye - r);
            else if (position.y() > m_lastY && distance > 0.0)
                camera.setPosition(eye + r);
            return;
        }
        // Written this way, the test stops on an undefined distance as well as on zero. Without
        // it, the direction below would be taken from a vector with no length.
        if (!(distance > 0.0))
            return;
        const SVector3 r = normalizedVector(at - eye) * step;
        if (position.y() < m_lastY) {
            camera.setPosition(eye + r);
            if (m_dollyZoom)
                camera.setLookAt(at + r);
        } else if (position.y() > m_lastY) {
            camera.setPosition(eye - r);
            if (m_dollyZoom)
                camera.setLookAt(at - r);
        }
        return;
    }
    if (states->isRotateMode()) {
        rotateCamera(dx, dy);
        return;
    }
    // The pan scales were measured when the button went down, so the drag keeps one ratio of scene
    // units to pixels even as the distance to the scene changes.
    if (states->isPanMode() && !states->isFirstPersonMode()) {
        camera.strafe(-m_panScaleX * dx);
        camera.moveAlongHorizontalForward(-m_panScaleY * dy);
        camera.moveAlongUp(m_panScaleY * dy);
    }
}

void S3DView::rotateCamera(int dx, int dy)
{
    if (!scene() || (dx == 0 && dy == 0))
        return;
    const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double ux = dx / length;
    const double uy = dy / length;
    const double horizontalAngle = ux > 0 ? -kRotationStep : kRotationStep;
    const double verticalAngle = uy > 0 ? -kRotationStep : kRotationStep;
    // Each call turns about one axis by one fixed step: the longer component picks the axis and
    // its sign the direction. For dx = 3 and dy = -4 the turn is vertical by +kRotationStep; equal
    // lengths also count as vertical.
    const bool vertical = std::abs(dy) >= std::abs(dx);

    SCamera &camera = scene()->camera();
    const SVector3 saved = camera.position();
    const SVector3 at = camera.lookAt();
    const SVector3 forward = normalizedVector(crossProduct(camera.upVector(), camera.rightVector()));
    const double a0 = angleBetweenVectors(at - saved, forward);
    bool refused = false;
    if (!vertical) {
        camera.rotateEye(horizontalAngle, camera.upVector(), at);
    } else {
        camera.rotateEye(verticalAngle, camera.rightVector(), at);
        const double a1 = angleBetweenVectors(camera.lookAt() - camera.position(), forward);
        // A turn past the limit is refused only if it also increases the angle. A camera that
        // already stands beyond the limit can therefore still be turned back.
        refused = a1 > SCamera::angleLimit() && a1 > a0;
    }
    // Over the top or under the ground: the eye goes back.
    if (refused || camera.position().z < 1.0)
        camera.set(saved, camera.lookAt(), camera.upVector());
}

// ---- flight ----

bool S3DView::resetMoveAnimation()
{
    // Must run before a flight to a new target. moveViewToPosition leaves m_flying set when a
    // flight ends, and would otherwise go on from the old start point.
    m_flying = false;
    m_flightStep = 0;
    m_flightT = 0.0;
    // A step already waiting in the event queue carries the old number and does nothing when it
    // arrives.
    ++m_flightGeneration;
    return SBaseView::resetMoveAnimation();
}

void S3DView::moveViewToPosition(const SVector3 &position)
{
    S3DScene *s = scene();
    if (!s)
        return;
    SCamera &camera = s->camera();
    SVector3 end = position;
    if (!m_flying) {
        camera.setLookAt(position);
        m_flightStep = 0;
        m_flightT = 0.0;
        m_flightStart = camera.position();
        // The eye stops 20 units short of the target and 20 above it. From (0, 0, 0) towards (100,
        // 0, 0) the end is (80, 0, 20).
        end = position - normalizedVector(position - m_flightStart) * 20.0;
        end.z = position.z + 20.0;
        // The control points lie at one and two thirds of the straight line from start to end,
        // which makes the curve that line, travelled at even speed: t = 0.5 is exactly halfway.
        // Later calls receive the end point itself as their argument.
        m_flightControl1 = end / 3.0 + m_flightStart * (2.0 / 3.0);
        m_flightControl2 = end * (2.0 / 3.0) + m_flightStart / 3.0;
        m_flying = true;
    }
    camera.setPosition(cubicBezierPoint(m_flightStart, m_flightControl1, m_flightControl2, end, m_flightT));
    // The step count, not a sum of fractions, ends the flight: exactly 21
    // positions, the last one the end point itself.
    if (m_flightStep >= kFlightSteps) {
        m_flightStep = 0;
        m_flightT = 0.0;
    } else {
        ++m_flightStep;
        m_flightT = double(m_flightStep) / kFlightSteps;
        const quint64 generation = m_flightGeneration;
        // Each step is queued rather than called directly, so the event loop can paint the
        // position just set. With the view as context, Qt drops the call if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, end, generation] {
                if (generation == m_flightGeneration)
                    moveViewToPosition(end);
            },
            Qt::QueuedConnection);
    }
    update();
}

// ---- picking ----

QList<S3DView::Hit> S3DView::selectionHits(int x, int y)
{
    QList<Hit> hits;
    if (!scene() || driverFailed() || !isValid())
        return hits;
    makeCurrent();
    std::vector<GLuint> buffer;
    const GLint count = runSelectionPass(
        x, y, kPickSide, g_initialSelectBuffer, buffer,
        [this] { gluPerspective(m_fieldOfView, m_aspect > 0.0 ? m_aspect : 1.0, 1.0, kPickFarPlane); },
        [this](double px, double py, const int *viewport) {
            // Thousands of device models cost the selection pass most of its
            // time; those that cannot reach the rectangle stay out of it.
            if (m_pickCulled.isEmpty())
                cullForPick(px, py, viewport);
        });
    // The flags hold for this pass alone. Left in place, they would still be set on the next one,
    // after the camera or the objects may have changed.
    m_pickCulled.clear();
    size_t at = 0;
    // OpenGL reports an overflowing buffer with a negative count, and the loop then yields no
    // hits.
    for (GLint h = 0; h < count && at + 3 <= buffer.size(); ++h) {
        // A record is the number of names, the least depth, the greatest depth and then the names.
        // The words 2, a, b, 0, 17 give index 17 with depth a, and the next record begins five
        // words on. A record that would run past the buffer ends the reading.
        const GLuint names = buffer[at];
        if (at + 3 + names > buffer.size())
            break;
        if (names > 0) {
            Hit hit;
            hit.minDepth = buffer[at + 1];
            hit.index = int(buffer[at + 3 + names - 1]);
            hits.append(hit);
        }
        at += 3 + names;
    }
    doneCurrent();
    return hits;
}

QList<QPair<int, quint32>> S3DView::selectionRecords(int x, int y)
{
    QList<QPair<int, quint32>> records;
    for (const Hit &hit : selectionHits(x, y))
        records.append(qMakePair(hit.index, hit.minDepth));
    return records;
}

void S3DView::cullForPick(double x, double y, const int viewport[4])
{
    // Fills m_pickCulled with one flag per entry of the scene's object list. Leaving a device out
    // wrongly would make it impossible to click, so whenever its size or place is in doubt the
    // loop moves on and the device stays in. An empty list means nothing is left out.
    m_pickCulled.clear();
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    // Antenna patterns are drawn under the device's name far from it.
    if (!g_pickPreCull || !s || !states || states->showPatterns() || viewport[2] <= 0 || viewport[3] <= 0)
        return;
    S3DVisualizerScenario *scenario = s->scenario();
    S3DResourceManager *cache = S3DResourceManager::instance();

    // The camera part of the pass's model-view matrix.
    double mv[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Uses the same routine as the paint, so a tracked node shifts the cull just as it shifts the
    // picture. The push and pop around it leave the pass's own matrix untouched.
    applyCamera();
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glPopMatrix();
    auto toEye = [&mv](const SVector3 &p) {
        return SVector3(mv[0] * p.x + mv[4] * p.y + mv[8] * p.z + mv[12],
                        mv[1] * p.x + mv[5] * p.y + mv[9] * p.z + mv[13],
                        mv[2] * p.x + mv[6] * p.y + mv[10] * p.z + mv[14]);
    };

    // The pick rectangle, widened by the slack, in viewport pixels and in
    // normalised device coordinates; and the four planes through the eye
    // that bound what projects into it (inside where the product is >= 0).
    const double half = kPickSide / 2.0 + kCullSlack;
    // With a pick square of 5 pixels and a slack of 2, half is 4.5: a click at x = 100 gives a
    // left edge of 95.5 and a right edge of 104.5.
    const double left = x - half, right = x + half, bottom = y - half, top = y + half;
    auto ndcX = [viewport](double wx) { return 2.0 * (wx - viewport[0]) / viewport[2] - 1.0; };
    auto ndcY = [viewport](double wy) { return 2.0 * (wy - viewport[1]) / viewport[3] - 1.0; };
    const double aspect = m_aspect > 0.0 ? m_aspect : 1.0;
    const double fy = 1.0 / std::tan(m_fieldOfView * M_PI / 360.0);
    const double fx = fy / aspect;
    // A point projects to fx * x / -z across the view. In front of the eye -z is positive, so
    // being right of the left edge becomes fx * x + ndcX(left) * z >= 0, which needs no division.
    // The other three rows follow in the same way.
    const double planes[4][3] = {{fx, 0.0, ndcX(left)},
                                 {-fx, 0.0, -ndcX(right)},
                                 {0.0, fy, ndcY(bottom)},
                                 {0.0, -fy, -ndcY(top)}};
    double norms[4];
    for (int k = 0; k < 4; ++k)
        norms[k] = std::sqrt(planes[k][0] * planes[k][0] + planes[k][1] * planes[k][1] + planes[k][2] * planes[k][2]);
    // Dividing by the length of the plane's normal gives a true distance. The sphere misses once
    // it lies wholly outside a single plane; one near a corner may be kept although it misses,
    // which costs a little time but no hit.
    auto sphereMisses = [&](const SVector3 &c, double radius) {
        for (int k = 0; k < 4; ++k) {
            const double d = (planes[k][0] * c.x + planes[k][1] * c.y + planes[k][2] * c.z) / norms[k];
            if (d < -radius)
                return true;
        }
        return false;
    };

    // Devices often share a model, so the walk over its vertices is done once per resource in a
    // pass.
    QHash<const S3DSObjectResource *, double> reaches;
    const QList<S3DObject *> objects = s->objects();
    QVector<bool> culled(objects.size(), false);
    bool any = false;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        S3DObject *object = objects.at(i);
        const int rk = object ? object->resourceKind() : -1;
        // Only device models drawn by the element pass, with nothing of
        // their own stacked over them.
        if (!object || object->kind() != 8 || rk < 5 || rk > 7 || !object->colorStack().isEmpty())
            continue;
        auto *resource = qobject_cast<S3DSObjectResource *>(cache->resource(object->resourceId()));
        if (!resource)
            continue;
        SAbstractComponent *component = object->component();
        auto *model = qobject_cast<S3DModelObject *>(object);
        const int nodeId = model ? model->componentId() : -1;
        SNode3D *node = qobject_cast<SNode3D *>(component);
        // The object's own component is used only if it is a node with the expected id; otherwise
        // the scenario is asked. If that finds none either, the scene supplies the position by id.
        if (!node || node->id() != nodeId)
            node = qobject_cast<SNode3D *>(scenario ? scenario->getNodeById(nodeId) : nullptr);
        const SVector3 p = node ? s->elementPosition(node) : s->nodePosition(nodeId);
        const SVector3 c = toEye(p);
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            continue;
        const bool arrow = states->nodeOrientationArrow() && component &&
                           component->type() >= SComponentKind::Device &&
                           component->type() <= SComponentKind::Satellite;
        const bool mark = component && component->commandFlag();

        if (!resource->isModel()) {
            // A picture faces the viewer at a fixed size on screen, standing
            // on the device's place; anything drawn round it in the scene
            // keeps the device in the pass.
            if (arrow || mark || !resource->imageLoaded() || resource->image().isNull() || c.z > -1.0)
                continue;
            // Turns the eye position into a viewport pixel. In a viewport 800 wide starting at 0,
            // a projected value of 0.5 gives (0.5 + 1) / 2 * 800 = 600. Places less than one unit
            // in front of the eye were kept above, so -c.z is at least 1 here.
            const double wx = viewport[0] + (fx * c.x / -c.z + 1.0) / 2.0 * viewport[2];
            const double wy = viewport[1] + (fy * c.y / -c.z + 1.0) / 2.0 * viewport[3];
            const QSize size = resource->image().size();
            // The width on screen is fixed and the height follows the picture's shape: an image of
            // 64 by 32 becomes 24 * 32 / 64 = 12 pixels high.
            const double height = kPictureHeight * double(size.height()) / double(qMax(1, size.width()));
            if (!std::isfinite(wx) || !std::isfinite(wy) || !std::isfinite(height))
                continue;
            // The picture reaches 12 pixels to either side of the device's place and upwards from
            // it, which is why the height is added to wy on one side only.
            const bool misses = wx + kPictureHalfWidth < left || wx - kPictureHalfWidth > right || wy + height < bottom ||
                                wy > top;
            if (misses) {
                culled[i] = true;
                any = true;
            }
            continue;
        }

        auto found = reaches.constFind(resource);
        double reach = found != reaches.constEnd() ? found.value() : modelReach(resource);
        if (found == reaches.constEnd())
            reaches.insert(resource, reach);
        if (reach < 0.0)
            continue;
        // Drawn as the element pass draws it: a device's model grown, and
        // the arrow and the mark round it at their own size.
        if (qobject_cast<SNode3D *>(component))
            reach *= SViewGeometry::kDeviceModelGrowth;
        if (arrow)
            reach = std::max(reach, kArrowReach);
        if (mark)
            reach = std::max(reach, kMarkReach);
        // The element pass draws devices at one and a half times their size;
        // the third kind also by its own factor and by its distance.
        double scale = 1.5;
        if (rk == 7) {
            if (auto *point = qobject_cast<SAbstractPoint *>(component))
                scale *= std::fabs(point->scaleFactor());
            // The factors may differ by axis. Taking the largest keeps the whole model inside the
            // sphere.
            const SVector3 f = SViewGeometry::objectScale3D(3, c.z);
            scale *= std::max({std::fabs(f.x), std::fabs(f.y), std::fabs(f.z)});
        }
        // One per cent and a tiny constant are added so that rounding does not drop a model that
        // just touches the rectangle. With the orientation arrow alone, 300 * 1.5 * 1.01 gives a
        // radius of 454.5.
        const double radius = reach * scale * 1.01 + 1e-6;
        if (!std::isfinite(radius))
            continue;
        if (sphereMisses(c, radius)) {
            culled[i] = true;
            any = true;
        }
    }
    if (any)
        m_pickCulled = culled;
}

int S3DView::pickObject(int x, int y)
{
    S3DScene *s = scene();
    if (!s)
        return -1;
    const QList<Hit> hits = selectionHits(x, y);
    if (hits.isEmpty())
        return -1;
    SGuiStates *states = guiStates();
    // A link is never where a link or an application starts.
    const bool passOverLinks = states && isLinkTool(states->currentTool());
    const SVector3 p = worldPointAt(x, y);
    int candidate = -1;
    double best = -1.0;
    for (const Hit &hit : hits) {
        S3DObject *object = s->objectAt(hit.index);
        if (!object || (passOverLinks && object->tag() == 0))
            continue;
        const double d = pointDistance(p, object->position());
        S3DObject *current = candidate >= 0 ? s->objectAt(candidate) : nullptr;
        // The nearest object wins, except that a model object displaces one of tag 0 even from
        // farther away. With a link at distance 5 and then a device at 20, the device is taken,
        // and another link at 3 does not win it back.
        bool take = false;
        if (best < 0.0 || !current)
            take = true;
        else if (d < best && (object->tag() != 0 || !isModelObject(current)))
            take = true;
        else if (current->tag() == 0 && isModelObject(object))
            take = true;
        if (take) {
            candidate = hit.index;
            best = d;
        }
    }
    return candidate;
}

bool S3DView::selectAt(int x, int y)
{
    S3DScene *s = scene();
    if (!s)
        return false;
    // Cleared before the pass, so a click that hits nothing leaves no earlier index behind.
    setPickedIndex(-1);
    const QList<Hit> hits = selectionHits(x, y);
    int candidate = -1;
    quint32 depth = 0;
    for (const Hit &hit : hits) {
        S3DObject *object = s->objectAt(hit.index);
        if (!object)
            continue;
        S3DObject *current = candidate >= 0 ? s->objectAt(candidate) : nullptr;
        // Here the depth from the selection pass decides, not the distance pickObject uses. The
        // first hit stands unless a nearer line meets something that is not a model object, or a
        // model object meets a line.
        bool take = !current;
        if (!take && hit.minDepth < depth && drawsAsLine(object) && !isModelObject(current))
            take = true;
        // An element beats a link wherever either lies, as in every view.
        else if (!take && drawsAsLine(current) && isModelObject(object))
            take = true;
        if (take) {
            candidate = hit.index;
            depth = hit.minDepth;
        }
    }
    const bool hit = candidate >= 0;
    if (hit) {
        // With a modifier held, the existing selection is left as it is before the pick is added
        // to the scene's state. Without one, clicking an object that is already selected keeps the
        // whole group; clicking any other clears it first.
        if (!isModifierPressed()) {
            S3DObject *object = s->objectAt(candidate);
            if (object && object->isSelected())
                setPressedSelectedIndex(candidate);
            else
                s->clearAllSelections();
        }
        selectPickedObject(candidate, x, y);
    } else if (!isModifierPressed()) {
        s->clearAllSelections();
    }
    update();
    syncTableSelection();
    return hit;
}

// ---- mouse ----

void S3DView::mousePressEvent(QMouseEvent *event)
{
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    if (!s || !states)
        return;
    updateHoverKey(event);
    const QPoint position = event->position().toPoint();
    m_pressed = true;
    setMousePressed(true);
    setPressedObject(nullptr);
    const QString tool = states->currentTool();
    const QString item = states->currentToolsetItem();
    m_lastY = position.y();
    m_pressPosition = position;
    m_lastMousePosition = position;
    setLastMousePos(position);
    setLastGlobalMousePos(event->globalPosition().toPoint());
    // A right press is not treated as a drag: with m_pressed cleared, later moves go to the base
    // class.
    if (event->button() == Qt::RightButton) {
        m_pressed = false;
        setMousePressed(false);
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The comparison is for equality, so Shift alone or Control alone counts but both together do
    // not.
    setModifierPressed(event->button() == Qt::LeftButton &&
                       (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier));

    // Read once before the tool handlers run. The keyboard grab and the selection at the end
    // depend on the state at the time of the press, even if a handler changes it.
    const bool armed = states->isPlacingComponent();
    if (states->runMode() == 1 && (armed || states->isSelectionMode())) {
        if (isLinkTool(tool) || (armed && item == QLatin1String("Mobility")))
            selectAt(position.x(), position.y());
        if (tool == QLatin1String("Links") || tool == QLatin1String("Applications"))
            connectToolPress(event);
        else
            designMousePress(event);
        setPressedObject(nullptr);
    } else if (states->runMode() != 1 && (armed || states->isSelectionMode())) {
        runMousePress(event);
    }
    if (!armed && event->button() == Qt::LeftButton) {
        // Keys now reach this view wherever the focus is, until the mouse button is released or
        // the K key is pressed.
        grabKeyboard();
        m_depthReadPixel = position;
        // Measures the pan scale for the coming drag. It also decides m_dollyZoom through
        // pointAtViewCentre, so a zoom drag depends on this call as well.
        updatePanScale();
        if (states->isSelectionMode())
            selectAt(position.x(), position.y());
    }
}

void S3DView::mouseMoveEvent(QMouseEvent *event)
{
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    if (!s || !states)
        return;
    if (!m_pressed) {
        // Hover keys, coordinates and the weather edit are the base's.
        SBaseView::mouseMoveEvent(event);
        return;
    }
    updateHoverKey(event);
    const QPoint position = event->position().toPoint();
    setLastGlobalMousePos(event->globalPosition().toPoint());
    if (states->runMode() == 1 && states->hasSelection()) {
        dragToOtherView(event);
        repaintUnlessDriven(true);
    }
    if (states->isPlacingComponent())
        return;
    const QPoint motion = position - m_lastMousePosition;
    m_lastMousePosition = position;
    setLastMousePos(position);
    m_depthReadPixel = position;
    if (states->runMode() == 1 && states->isSelectionMode()) {
        dragSelection(position.x(), position.y());
    } else if (states->isFirstPersonMode()) {
        SCamera &camera = s->camera();
        // mouseLook is preceded by a fresh right vector, perpendicular to the present line of
        // sight and the up vector, because other moves may have changed the view since the last
        // turn.
        camera.setRightVector(
            normalizedVector(crossProduct(camera.lookAt() - camera.position(), camera.upVector())));
        const int cx = globalCenterX();
        const int cy = globalCenterY();
        // Where the cursor cannot be warped it never returns to the centre;
        // the turn then follows the motion alone.
        const bool warps = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        // With the centre at (500, 400) and a motion of (3, -2), a platform without warping passes
        // (503, 398). Elsewhere the real cursor position is used, and the cursor is put back at
        // the centre after a turn so that the next move is measured from there again.
        const QPoint cursor = warps ? QCursor::pos() : QPoint(cx, cy) + motion;
        if (camera.mouseLook(cx, cy, 500.0, cursor.x(), cursor.y()) && warps)
            QCursor::setPos(cx, cy);
    } else {
        dragCamera(event, QEvent::MouseMove, false);
        // Updated after the drag, because dragCamera compares the new y with the previous one to
        // tell zooming in from zooming out.
        m_lastY = position.y();
    }
    if (states->isLensView() && states->isFirstPersonMode())
        captureLens();
    repaintUnlessDriven(true);
}

void S3DView::mouseReleaseEvent(QMouseEvent *event)
{
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    if (!s || !states)
        return;
    const QPoint position = event->position().toPoint();
    m_pressPosition = position;
    m_pressed = false;
    setMousePressed(false);
    setModifierPressed(false);
    releaseKeyboard();
    setLastGlobalMousePos(event->globalPosition().toPoint());
    if (states->runMode() == 1 && states->hasSelection()) {
        // The modifier flag was cleared above, so this selects as a plain click does. An object
        // that is still selected keeps its group, which the drop below may need.
        selectAt(position.x(), position.y());
        dropOnOtherView(event);
        setPressedObject(nullptr);
    }
    repaintUnlessDriven(true);
}

// ---- wheel and zoom slots ----

void S3DView::zoomStep(bool in)
{
    if (!scene())
        return;
    // Puts the reference at the centre and the made-up cursor well above or below it. Only the
    // side matters to a zoom, so the 1000 pixels do not affect the size of the step.
    m_lastY = height() / 2;
    const QPointF centre(width() / 2, height() / 2 + (in ? -1000 : 1000));
    QMouseEvent motion(QEvent::MouseMove, centre, mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    dragCamera(&motion, QEvent::KeyPress, true);
    repaintUnlessDriven(false);
}

void S3DView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Sideways scrolling is not a zoom.
    if (delta == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // One event makes one step whatever its size: deltas of 120 and 15 move the camera equally.
    zoomStep(delta >= 1);
}

void S3DView::slotZoomIn()
{
    zoomStep(true);
}

void S3DView::slotZoomOut()
{
    zoomStep(false);
}

// ---- keys ----

void S3DView::invokeViewTool(const char *slot)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    if (S3DGui *gui = app->gui())
        gui->setViewToolsChecked(false);
    // The slot is looked up by name at run time, so a misspelt or renamed one still compiles and
    // then simply does nothing but warn. Keep the names in keyPressEvent in step with the
    // application's slots.
    QMetaObject::invokeMethod(app, slot);
}

void S3DView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ControlModifier)) {
        // The tab widget above switches scenarios on it.
        event->ignore();
        return;
    }
    event->accept();
    S3DScene *s = scene();
    SGuiStates *states = guiStates();
    if (!s || !states)
        return;
    const double speed = states->cameraSpeed() * 0.1;
    const int key = event->key();
    if (key == Qt::Key_L && (event->modifiers() & Qt::ControlModifier))
        states->setPlanarViewShown(!states->isPlanarViewShown());
    // Holds back the repaints of the mouse handlers until the key goes up. This handler requests
    // none itself for the camera moves below; keyReleaseEvent does.
    m_keyHeld = true;
    switch (key) {
    case Qt::Key_0:
        slotRemoveAllCameraPosition();
        break;
    case Qt::Key_C:
        slotRecordNewCameraPosition();
        break;
    case Qt::Key_V:
        slotReloadAllCameraPosition();
        break;
    case Qt::Key_K:
        releaseKeyboard();
        break;
    case Qt::Key_B:
        invokeViewTool("slotLensView");
        break;
    case Qt::Key_F:
        invokeViewTool("slotFreeCamera");
        break;
    case Qt::Key_P:
        invokeViewTool("slotPan");
        break;
    case Qt::Key_R:
        invokeViewTool("slotRotate");
        break;
    case Qt::Key_S:
        invokeViewTool("slotSelection");
        break;
    case Qt::Key_Z:
        invokeViewTool("slotZoom");
        break;
    default:
        break;
    }
    // The digit keys have consecutive codes, so subtracting Key_0 gives the number of the view:
    // key 3 loads view 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        s->camera().loadSavedView(key - Qt::Key_0);

    if (states->isZoomMode() || states->isRotateMode() || states->isPanMode()) {
        QPoint shift;
        if (key == Qt::Key_Up)
            shift = QPoint(0, -300);
        else if (key == Qt::Key_Down)
            shift = QPoint(0, 300);
        else if (key == Qt::Key_Left)
            shift = QPoint(-300, 0);
        else if (key == Qt::Key_Right)
            shift = QPoint(300, 0);
        // An arrow key acts as a drag of 300 pixels from the centre. That gives one step of zoom
        // or rotation, or a pan of 30 pixels after the division by ten in dragCamera.
        if (!shift.isNull()) {
            m_lastY = height() / 2;
            const QPointF at = QPointF(width() / 2, height() / 2) + shift;
            QMouseEvent motion(QEvent::MouseMove, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
            dragCamera(&motion, QEvent::KeyPress, false);
        }
    }
    if (states->isFirstPersonMode()) {
        SCamera &camera = s->camera();
        if (key == Qt::Key_Up)
            camera.moveForward(speed);
        else if (key == Qt::Key_Down)
            camera.moveForward(-speed);
        else if (key == Qt::Key_Right)
            camera.strafe(speed);
        else if (key == Qt::Key_Left)
            camera.strafe(-speed);
    }
}

void S3DView::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    SGuiStates *states = guiStates();
    if (!scene() || !states)
        return;
    // Cleared before the repaint is requested. The lens is also captured again here, since arrow
    // keys may have moved the first-person camera.
    m_keyHeld = false;
    if (states->isLensView() && states->isFirstPersonMode())
        captureLens();
    repaintUnlessDriven(false);
}

// ---- saved camera views ----

namespace {
SCameraPreviewImages *previewImages()
{
    // Returns null if the application or its main window does not exist, so the slots below test
    // the result before using it.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    return gui ? gui->cameraPreviewImages() : nullptr;
}
} // namespace

void S3DView::slotRecordNewCameraPosition()
{
    if (!scene())
        return;
    const int result = scene()->camera().appendSavedView();
    // The previews are told the result of the save, so this has to follow appendSavedView.
    if (SCameraPreviewImages *previews = previewImages())
        previews->noteSaved(result);
    m_deleteAllViewsAction->setEnabled(true);
}

void S3DView::slotRemoveAllCameraPosition()
{
    if (!scene())
        return;
    // Called on the class and not on this scene's camera. The previews are reset afterwards, so
    // that they do not go on showing views that were deleted.
    SCamera::deleteSavedViews();
    if (SCameraPreviewImages *previews = previewImages())
        previews->reset();
    m_deleteAllViewsAction->setEnabled(false);
}

void S3DView::slotReloadAllCameraPosition()
{
    if (!scene())
        return;
    // Resets the previews only; the camera and its saved views are not changed here.
    if (SCameraPreviewImages *previews = previewImages())
        previews->reset();
}

void S3DView::slotContextMenuRequested(QPoint)
{
}
