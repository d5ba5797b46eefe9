/*
 * Shows a small map of the scene from above and lets the user drag a marker that moves the scene's
 * own camera. While the widget is visible a timer requests repaints; each paint looks up the
 * current scene, draws it with the marker, and queues labels that are painted as text afterwards.
 * Hit testing repeats the drawing in GL selection mode, with m_picking reducing it to the marker.
 * The view distance stored by the drawing also gives the mouse code its pixel-to-scene scale, so a
 * paint must come before a useful drag.
 */
#include "Visualizer/Views/SPlanarView.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// Looked up on each use and not stored, so a change of scenario takes effect at the next paint or
// mouse event.
S3DVisualizerScenario *planarMapScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

S3DScene *planarMapScene()
{
    S3DVisualizerScenario *scenario = planarMapScenario();
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    return hierarchy ? hierarchy->scene() : nullptr;
}

SSplitViewWidget *planarMapSplitView()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    return gui ? gui->currentSplitView() : nullptr;
}

// The tracked node's display position, when a node is tracked and exists.
bool planarMapTrackedPosition(S3DScene *scene, SVector3 &position, bool &tracking)
{
    // An id of -1 means nothing is tracked. An id whose node cannot be found sets tracking but
    // returns false and leaves the position alone; markerAndLook then falls back to the camera's
    // look-at point.
    SGuiStates *states = scene->guiStates();
    const int tracked = states ? states->trackedNode() : -1;
    tracking = tracked != -1;
    if (!tracking)
        return false;
    S3DVisualizerScenario *scenario = scene->scenario();
    auto *node = scenario ? qobject_cast<SAbstractPoint *>(scenario->getNodeById(tracked)) : nullptr;
    if (!node)
        return false;
    position = scene->elementPosition(node);
    return true;
}

} // namespace

SPlanarView::SPlanarView(QWidget *parent, QWidget *shareWidget, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), m_markerTexture(std::make_unique<STexture>())
{
    // Contexts are shared through the application attribute, as the
    // views' are.
    Q_UNUSED(shareWidget);
    setFixedSize(256, 256);
    // Hover events make Qt report pointer moves with no button pressed; the filter on the widget
    // itself uses them to choose the cursor.
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
}

SPlanarView::~SPlanarView()
{
    // A widget that was never shown has no GL objects, and the context is left alone. Otherwise
    // quadric and texture must go while it is current, so the texture is reset here instead of
    // waiting for the member's own destruction.
    if (m_quadric || m_markerTexture->hasTexture()) {
        makeCurrent();
        if (m_quadric)
            gluDeleteQuadric(m_quadric);
        m_markerTexture.reset();
        doneCurrent();
    }
}

double SPlanarView::viewDistanceFor(const QRectF &terrain)
{
    // Half the longer side divided by tan 30 degrees, which is the same as multiplying by the root
    // of 3. A terrain of 1500 by 1000 gives 750 * 1.732 = 1299.038, the height at which
    // markerScaleFor returns 1. The absolute values allow for rectangles with negative width or
    // height.
    return std::sqrt(3.0) * std::max(std::abs(terrain.width() / 2.0), std::abs(terrain.height() / 2.0));
}

void SPlanarView::markerAndLook(const SVector3 &eye, const SVector3 &lookAt, bool tracking,
                                const SVector3 *trackedPosition, SVector3 &marker, SVector3 &look)
{
    look = trackedPosition ? *trackedPosition : lookAt;
    if (!tracking) {
        marker = eye;
        return;
    }
    // The 3D view follows the node from the camera's direction, ten units
    // further out than the camera's own distance.
    const SVector3 n = trackedPosition ? *trackedPosition : lookAt;
    // With the eye at (0,-30,40), the look-at at the origin and the node at (100,0,0), the length
    // is 50, the unit vector (0,-0.6,0.8) and the marker (100,-36,48). If eye and look-at
    // coincide, the vector stays zero and the marker falls on the node.
    SVector3 u = eye - lookAt;
    const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (length > 0.0)
        u = u * (1.0 / length);
    marker = n + u * (length + 10.0);
}

bool SPlanarView::hasMarkerTexture() const
{
    return m_markerTexture && m_markerTexture->hasTexture();
}

QFont SPlanarView::labelFont()
{
    QFont font(QStringLiteral("Times"), 9, QFont::Bold);
    font.setItalic(true);
    return font;
}

SCamera *SPlanarView::camera() const
{
    // The pointer leads to the scene's own camera, so setting it moves the 3D view. It is fetched
    // for each use and not kept.
    S3DScene *scene = planarMapScene();
    return scene ? &scene->camera() : nullptr;
}

void SPlanarView::initializeGL()
{
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Lets glColor set the material of lit shapes, which is how the marker's sphere gets its red.
    // GL_NORMALIZE below keeps its shading right under the marker's scaling.
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_AUTO_NORMAL);
    const GLfloat fogColour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    // The fog is only configured here and left off. Once enabled, it would take its density from
    // each vertex's fog coordinate, not from depth.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 50.0f);
    glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    glDisable(GL_FOG);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_quadric = gluNewQuadric();
    if (planarMapScenario())
        m_markerTexture->load(SVisualizerApp::locateResourceFile(QStringLiteral("nav.bmp")));
}

void SPlanarView::resizeGL(int width, int height)
{
    height = std::max(height, 1);
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(width * ratio), GLsizei(height * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 60-degree angle is also built into viewDistanceFor, markerHitAt and the tangent in
    // mousePressEvent; change them together.
    gluPerspective(60.0, double(width) / double(height), 1.0, 125000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SPlanarView::paintGL()
{
    // drawMap can return before queueing anything, so old labels are dropped first.
    m_labels.clear();
    drawMap();
    if (!m_picking)
        paintLabels();
}

void SPlanarView::drawMap()
{
    // Also run by markerHitAt, in selection mode. Scene and labels are then skipped, so whatever
    // is hit belongs to the marker.
    S3DVisualizerScenario *scenario = planarMapScenario();
    S3DScene *scene = planarMapScene();
    SCamera *cam = camera();
    if (!scenario || !scene || !cam)
        return;
    SVector3 tracked;
    bool tracking = false;
    const bool trackedExists = planarMapTrackedPosition(scene, tracked, tracking);
    SVector3 marker;
    SVector3 look;
    markerAndLook(cam->position(), cam->lookAt(), tracking, trackedExists ? &tracked : nullptr, marker, look);
    SConfigGlobal *global = scenario->configGlobal();
    // Kept in a member because mousePressEvent derives its pixel scale from it.
    m_viewDistance = global ? viewDistanceFor(*global->terrainRect()) : 0.0;
    const double d = m_viewDistance;

    // A selection pass must not wipe the frame the widget shows.
    if (!m_picking)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPushMatrix();
    // Looks straight down on the scene's origin with x to the right and y up.
    gluLookAt(0.0, 0.0, d, 0.0, 0.0, d - 1.0, 0.0, 1.0, 0.0);
    if (!m_picking) {
        if (SSplitViewWidget *split = planarMapSplitView())
            split->drawScene(false);
        // Must run before the matrix is popped: queueLabel projects through the map camera that is
        // current here.
        drawLabels(scene);
    }
    glPopMatrix();
    // Scale and view distance grow together, so the marker covers the same share of the map for
    // every terrain size: s is 1 for a longer side of 1500 and 2 for 3000.
    const double s = markerScaleFor(d);

    glPushMatrix();
    // Keeps terrain and nodes from hiding the marker.
    glDisable(GL_DEPTH_TEST);
    gluLookAt(0.0, 0.0, d, 0.0, 0.0, d - 1.0, 0.0, 1.0, 0.0);
    // The marker's height is dropped; it lies flat on the map however high the camera is.
    glTranslated(marker.x, marker.y, 0.0);
    glScaled(s, s, s);
    glColor4d(1.0, 1.0, 0.0, 0.5);
    GLfloat widths[2] = {1.0f, 1.0f};
    glGetFloatv(GL_LINE_WIDTH_RANGE, widths);
    // The narrowest supported line width serves as the unit: the direction line is four times as
    // wide, and the width is set back to one unit afterwards.
    const GLfloat w = widths[0];
    SVector3 toLook = look - marker;
    toLook.z = 0.0;
    const double planar = std::sqrt(toLook.x * toLook.x + toLook.y * toLook.y);
    // The line is 120 marker units long however far away the look-at point is: an offset of
    // (30,40) has length 50 and becomes (72,96). When both points coincide on the map the vector
    // stays zero, avoiding a division by zero.
    const SVector3 dir = planar > 0.0 ? toLook * (120.0 / planar) : SVector3();

    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    m_markerTexture->bind();
    glInitNames();
    glPushName(0);
    glLoadName(0);
    // The picture is mapped mirrored: s runs from 1 at the left to 0 at the
    // right, t from 0 at the top to 1 at the bottom.
    const double hw = m_markerHalfWidth;
    const double hh = m_markerHalfHeight;
    // The corners run counterclockwise seen from above. In the opposite order face culling would
    // remove the picture, both from the frame and from the hit test.
    glBegin(GL_POLYGON);
    glTexCoord2d(1.0, 0.0);
    glVertex3d(-hw, hh, 2.0);
    glTexCoord2d(1.0, 1.0);
    glVertex3d(-hw, -hh, 2.0);
    glTexCoord2d(0.0, 1.0);
    glVertex3d(hw, -hh, 2.0);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(hw, hh, 2.0);
    glEnd();
    // The line, sphere and outline below are drawn with no name on the stack, yet GL still counts
    // hits on them. The end of the line, which can reach past the picture, therefore works as a
    // handle too.
    glPopName();
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    // The 3D camera's viewing direction.
    glLineWidth(4.0f * w);
    glColor3ub(210, 0, 0);
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 2.0);
    glVertex3d(dir.x, dir.y, 2.0);
    glEnd();
    glLineWidth(w);

    // The sphere needs light for its shading. As depth testing is off, face culling is what stops
    // its far side from painting over the near one.
    glEnable(GL_LIGHTING);
    if (m_quadric)
        gluSphere(m_quadric, 30.0, 12, 12);

    glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_LINE_LOOP);
    glVertex3d(-hw, hh, 3.0);
    glVertex3d(-hw, -hh, 3.0);
    glVertex3d(hw, -hh, 3.0);
    glVertex3d(hw, hh, 3.0);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glPopMatrix();
}

void SPlanarView::drawLabels(S3DScene *scene)
{
    S3DVisualizerScenario *scenario = scene->scenario();
    if (!scenario)
        return;
    SGuiStates *states = scene->guiStates();
    const bool wireless = states && states->showWirelessSubnets();
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    const QList<S3DObject *> objects = scene->objects();
    for (S3DObject *object : objects) {
        const int rk = object->resourceKind();
        // Kinds 6 and 7 are labelled with their component id, 8 with a subnet address, and 9
        // likewise but only while wireless subnets are shown.
        if (rk == 6 || rk == 7) {
            auto *model = qobject_cast<S3DModelObject *>(object);
            if (!model)
                continue;
            auto *node = qobject_cast<SAbstractPoint *>(scenario->getNodeById(model->componentId()));
            if (!node)
                continue;
            const SVector3 p = scene->elementPosition(node);
            // Every label is anchored at height 15, not at the object's own height, since the
            // perspective would push a higher point outwards from the map's centre.
            queueLabel(SVector3(p.x, p.y, 15.0), QString::number(model->componentId()));
        } else if (rk == 8 || (rk == 9 && wireless)) {
            auto *subnet = qobject_cast<SSubnetObject *>(object);
            if (!subnet)
                continue;
            const SVector3 p = subnet->position();
            queueLabel(SVector3(p.x, p.y, 15.0),
                       QStringLiteral("Subnet ") + scenario->subnetAddressText(subnet->subnetIndex()));
        }
    }
    if (depth)
        glEnable(GL_DEPTH_TEST);
}

void SPlanarView::queueLabel(const SVector3 &point, const QString &text)
{
    // Valid only while the map camera is on the modelview stack and the context is current.
    double modelView[16];
    double projection[16];
    int viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    SVector3 w;
    if (!gluProject(point.x, point.y, point.z, modelView, projection, viewport, &w.x, &w.y, &w.z))
        return;
    const qreal ratio = devicePixelRatioF();
    // GL gives device pixels with y upwards, the painter wants logical pixels with y downwards.
    // With a ratio of 2 and a viewport 512 high, (300,112) becomes (150,200).
    m_labels.append({text, w.x / ratio, (viewport[3] - w.y) / ratio, QColor(0, 255, 0), labelFont()});
}

void SPlanarView::paintLabels()
{
    // Copied before the empty test, so a paint without labels also clears the list that
    // paintedLabels reports.
    m_paintedLabels = m_labels;
    if (m_labels.isEmpty())
        return;
    // Written over the finished GL frame, as the views write theirs.
    QPainter painter(this);
    painter.setFont(labelFont());
    painter.setPen(QColor(0, 255, 0));
    for (const SQueuedLabel &label : std::as_const(m_labels))
        painter.drawText(QPointF(label.x, label.y), label.text);
    painter.end();
    m_labels.clear();
}

bool SPlanarView::markerHitAt(int x, int y)
{
    // Before its first show the widget has no context to select in.
    if (!planarMapScenario() || !isValid())
        return false;
    makeCurrent();
    GLuint buffer[1024] = {};
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // GL requires the buffer to be set before selection mode is entered.
    glSelectBuffer(1024, buffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    glLoadIdentity();
    const qreal ratio = devicePixelRatioF();
    // Narrows the projection to 5 by 5 logical pixels around the pointer, with y flipped to GL's
    // direction. It has to precede the perspective, which is multiplied onto it.
    gluPickMatrix(x * ratio, viewport[3] - y * ratio, 5.0 * ratio, 5.0 * ratio, viewport);
    gluPerspective(60.0, double(width()) / double(std::max(height(), 1)), 1.0, 1250000.0);
    glMatrixMode(GL_MODELVIEW);
    m_picking = true;
    drawMap();
    m_picking = false;
    // Leaving selection mode returns the number of hits. A buffer overflow gives a negative
    // number, which counts as no hit.
    const GLint hits = glRenderMode(GL_RENDER);
    // resizeGL sets the projection only when the size changes, so the pick matrix must be removed
    // here or later paints would use it.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    doneCurrent();
    return hits > 0;
}

void SPlanarView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The tangent of 30 degrees, half the field of view.
    const double t = std::tan(0.5235987711485907);
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    m_pixelScaleX = t * m_viewDistance * double(w / h) * 2.0 / w;
    // Tangent times distance is half the visible height at ground level. At a distance of 1299.038
    // and 256 pixels this is 1500 / 256, about 5.86 units per pixel.
    m_pixelScaleY = t * m_viewDistance * 2.0 / h;
    m_lastMouseX = at.x();
    m_lastMouseY = at.y();
    SCamera *cam = camera();
    if (!cam || !markerHitAt(at.x(), at.y())) {
        m_dragging = false;
        return;
    }
    const SVector3 eye = cam->position();
    m_dragging = true;
    // Straight down from 400 above the point below the former eye.
    cam->set(SVector3(eye.x, eye.y - 2.0, 400.0), SVector3(eye.x, eye.y, 0.0), SVector3(0.0, 0.0, 1.0));
    m_targetX = eye.x;
    m_targetY = eye.y;
}

void SPlanarView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragging) {
        if (SCamera *cam = camera()) {
            // Movement is added up in the target and not read back from the camera, whose eye is
            // offset from it.
            m_targetX += (at.x() - m_lastMouseX) * m_pixelScaleX;
            // Widget y runs downwards, scene y upwards.
            m_targetY -= (at.y() - m_lastMouseY) * m_pixelScaleY;
            // The eye stands 2 units off in y because a line of sight exactly parallel to the up
            // vector (0,0,1) would leave the view's orientation undefined.
            cam->set(SVector3(m_targetX, m_targetY - 2.0, 400.0), SVector3(m_targetX, m_targetY, 0.0),
                     SVector3(0.0, 0.0, 1.0));
        }
    }
    // Asks only the main 3D view to repaint; the map follows through its own timer.
    if (SSplitViewWidget *split = planarMapSplitView())
        if (SBaseView *main = split->mainView())
            main->update();
    m_lastMouseX = at.x();
    m_lastMouseY = at.y();
}

void SPlanarView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void SPlanarView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        update();
    else
        QOpenGLWidget::timerEvent(event);
}

void SPlanarView::showEvent(QShowEvent *event)
{
    QOpenGLWidget::showEvent(event);
    // Repaints cost a draw pass per shown view: none while hidden.
    if (!m_timerId)
        m_timerId = startTimer(30);
}

void SPlanarView::hideEvent(QHideEvent *event)
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    QOpenGLWidget::hideEvent(event);
}

bool SPlanarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || event->type() != QEvent::HoverMove)
        return false;
    const QPoint at = static_cast<QHoverEvent *>(event)->position().toPoint();
    // While dragging the hand stays even if the pointer outruns the marker, and the selection pass
    // is skipped. Otherwise each hover move costs one such pass.
    setCursor((m_dragging || markerHitAt(at.x(), at.y())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return true;
}
