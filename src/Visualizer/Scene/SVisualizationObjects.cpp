/*
 * Draws what a running simulation adds to a scene: text kept by a device, filled shapes placed in
 * window pixels, lines between two points, and lines that grow over a lifetime. Devices, points
 * and the owning scene are held by guarded pointers, so an object must cope with finding them
 * gone. Detaching goes through the holder, which is the device for text and shapes and the scene
 * for permanent lines. Shapes and permanent lines ask the animation filter by their own name
 * before drawing; the growing line draws without asking. Line drawing saves the GL state it
 * changes and restores it before labels are written.
 */
#include "Visualizer/Scene/SVisualizationObjects.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SViewGeometry.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// Without the clamp an alpha outside the byte range would wrap in the cast: 300 would become 44
// instead of 255, and -1 would become 255 instead of 0.
GLubyte drawnObjectAlpha(int alpha)
{
    return GLubyte(std::clamp(alpha, 0, 255));
}

// GL refuses widths of 0 or less (and what is no number); the line is
// then drawn at the width the state already has.
void drawnObjectLineWidth(float width)
{
    if (std::isfinite(width) && width > 0.0f)
        glLineWidth(width);
}

// The view a line of that device's hierarchy writes its marks in; null
// when the hierarchy shows no views yet.
SBaseView *drawnObjectCurrentView(SAbstractPoint *source)
{
    // The view can be missing at any link of the chain: no device, no hierarchy, or a hierarchy
    // whose widget is not a split view. Each case ends in null, which SLineObject::draw takes as
    // leave out the marks.
    SHierarchy *hierarchy = source ? source->hierarchy() : nullptr;
    auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr;
    return split ? split->currentView() : nullptr;
}

SVector3 drawnObjectMiddle(const SVector3 &a, const SVector3 &b)
{
    return SVector3((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

} // namespace

bool visualizationFilterLets(const QString &reference)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    SRightAnimationFilterWidget *panel = gui ? gui->animationFilterPanel() : nullptr;
    return !panel || panel->isFilterEnabled(reference);
}

// The object goes in at the index one past the last, so objects keep the order in which they were
// added. A null is ignored.
void S3DScene::addVisualizationObject(SVisualizationObject *object)
{
    if (object)
        insertObject(m_objects.size(), object);
}

QString locateRunTimePicture(const QString &name)
{
    return SVisualizerApp::locateResourceFile(name);
}

STextObject::STextObject(const QString &name, SNode3D *node, const QString &text, int interfaceIndex,
                         int lineIndex)
    : SVisualizationObject(name)
    , m_node(node)
    , m_interfaceIndex(interfaceIndex)
    , m_lineIndex(lineIndex)
{
    setColor(Qt::black);
    // The line is the object's text: nothing parses it, the details show it.
    setAttribute(text);
}

void STextObject::detach()
{
    if (SNode3D *device = m_node.data())
        device->removeVisualizationText(this);
}

SShapeObject::SShapeObject(const QString &name, SNode3D *node, int shape, double size, const QColor &color)
    : SVisualizationObject(name)
    , m_node(node)
    , m_shape(shape)
    , m_size(size)
{
    setColor(color);
}

void SShapeObject::detach()
{
    if (SNode3D *device = m_node.data())
        device->removeVisualizationShape(this);
}

// The matrices and the viewport are read before the pixel space is set up, because the window
// point has to come from the scene's own transform. The projected x and y then serve as a
// translation in pixels, and the depth is dropped in favour of 0.
void SShapeObject::draw(QOpenGLWidget *view, bool legend, int alpha)
{
    Q_UNUSED(view);
    Q_UNUSED(legend);
    if (!visualizationFilterLets(filterReference()))
        return;
    double modelView[16];
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx = 0, wy = 0, wz = 0;
    // The projection fails when the origin has no finite window point; there is then no place to
    // draw at.
    if (gluProject(0, 0, 0, modelView, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return;
    // A named local rather than a temporary, so that it lasts through drawShape to the end of the
    // method.
    const SViewPixelSpace pixels(viewport[2], viewport[3]);
    glTranslated(wx, wy, 0);
    drawShape(m_size, alpha);
}

// The size is a scale factor on outlines laid around the origin. The circle has radius 1 before
// scaling, so a size of 5 gives a circle of radius 5.
void SShapeObject::drawShape(double size, int alpha)
{
    if (m_shape < 0 || m_shape > 2)
        return;
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The shape is still tested against the depth buffer but leaves no depth of its own, so it
    // does not hide what is drawn after it.
    glDepthMask(GL_FALSE);
    glScaled(size, size, 1);
    const QColor c = color();
    glColor4ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()), drawnObjectAlpha(alpha));
    glBegin(GL_POLYGON);
    if (m_shape == 0) {
        // Twenty corners, 18 degrees apart, stand in for the circle; i = 5 gives the top point (0,
        // 1). All three outlines run counter-clockwise, which keeps them facing the same way.
        for (int i = 0; i < 20; ++i)
            glVertex3d(std::cos(i * M_PI / 10.0), std::sin(i * M_PI / 10.0), 0);
    } else if (m_shape == 1) {
        // An equilateral triangle whose corners lie 1.3 from the origin.
        glVertex3d(1.1258, -0.65, 0);
        glVertex3d(0, 1.3, 0);
        glVertex3d(-1.1258, -0.65, 0);
    } else {
        glVertex3d(0.85, 0.85, 0);
        glVertex3d(-0.85, 0.85, 0);
        glVertex3d(-0.85, -0.85, 0);
        glVertex3d(0.85, -0.85, 0);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glPopMatrix();
}

SLineObject::SLineObject(const QString &name, SAbstractPoint *source, SAbstractPoint *destination,
                         const QColor &color, float lineWidth, int stippleFactor, quint16 stipplePattern,
                         bool arrowAtSource, bool arrowAtDestination, const QString &label)
    : SVisualizationObject(name)
    , m_source(source)
    , m_destination(destination)
    , m_lineWidth(lineWidth)
    , m_stippleFactor(stippleFactor)
    , m_stipplePattern(stipplePattern)
    , m_arrowAtSource(arrowAtSource)
    , m_arrowAtDestination(arrowAtDestination)
    , m_label(label)
{
    setColor(color);
}

// Live positions need both points to exist. With either one gone the fixed pair stands for both
// ends, so the two outputs are set in every case.
void SLineObject::ends(bool legend, SVector3 &first, SVector3 &second) const
{
    first = SVector3(-20, 0, 0);
    second = SVector3(20, 0, 0);
    if (!legend && m_source && m_destination) {
        first = m_source->displayPosition();
        second = m_destination->displayPosition();
    }
}

// Without this call detach has no scene to ask and leaves the line where it is.
void SLineObject::setOwnerScene(S3DScene *scene)
{
    m_ownerScene = scene;
}

void SLineObject::draw(QOpenGLWidget *view, bool legend, int alpha)
{
    if (!legend && !visualizationFilterLets(name()))
        return;
    SVector3 first;
    SVector3 second;
    ends(legend, first, second);
    const QColor c = color();
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_LINE_STIPPLE);
    glDisable(GL_LIGHTING);
    glColor4ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()), drawnObjectAlpha(alpha));
    drawnObjectLineWidth(m_lineWidth);
    glLineStipple(std::clamp(m_stippleFactor, 1, 256), m_stipplePattern);
    glBegin(GL_LINES);
    glVertex3d(first.x, first.y, first.z);
    glVertex3d(second.x, second.y, second.z);
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LINE_STIPPLE);
    glPopAttrib();

    auto *base = qobject_cast<SBaseView *>(view);
    if (!base)
        return;
    // Without a current view the marks would have no font and no place to
    // be painted; the line alone is drawn.
    if (!legend && !drawnObjectCurrentView(m_source.data()))
        return;
    // glPopAttrib has put the caller's colour back, so the line's colour is set again for the
    // arrow heads.
    glColor4ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()), drawnObjectAlpha(alpha));
    // The order of the points gives the direction: the end that carries the head comes second,
    // hence the swap for the source.
    if (m_arrowAtDestination)
        base->drawArrowHead(first, second);
    if (m_arrowAtSource)
        base->drawArrowHead(second, first);
    if (!legend && !m_label.isEmpty() && !base->isPicking())
        base->renderLabel(drawnObjectMiddle(first, second), m_label, c);
}

void SLineObject::detach()
{
    // The scene deletes what it lets go, this line included: nothing of it
    // is touched after the call, and the caller's guarded pointer is null
    // by then.
    if (S3DScene *scene = m_ownerScene.data())
        scene->removeObject(this);
}

SFlowLineObject::SFlowLineObject(const QString &name, SAbstractPoint *source, SAbstractPoint *destination,
                                 const QColor &color, float lineWidth, int stippleFactor, quint16 stipplePattern,
                                 int lifetime, const QString &label)
    : SVisualizationObject(name)
    , m_source(source)
    , m_destination(destination)
    , m_lineWidth(lineWidth)
    , m_stippleFactor(stippleFactor)
    , m_stipplePattern(stipplePattern)
    , m_label(label)
{
    setColor(color);
    // Both counts start equal. growth reads their difference as the passes gone by, so they must
    // be set together for the line to start at its first end.
    setLifetime(lifetime);
    setAnimationFrames(lifetime);
}

// The tip follows a cubic Bezier curve by the share of the lifetime used up. With 10 frames, a
// lifetime of 10 gives t = 0 and the tip at the first end, a lifetime of 4 gives t = 0.6, and a
// lifetime of 0 skips the curve and leaves the tip at the second end.
void SFlowLineObject::growth(bool legend, SVector3 &first, SVector3 &tip) const
{
    SVector3 second;
    if (legend) {
        first = SVector3(0, 0, 0);
        second = SVector3(1, 0, 0);
    } else {
        // A point that has gone is replaced by a far-off position. With both gone the two ends
        // coincide and the line has no length.
        first = m_source ? m_source->displayPosition() : SVector3(1000000, 1000000, 0);
        second = m_destination ? m_destination->displayPosition() : SVector3(first.x, 1000000, 0);
    }
    tip = second;
    const int frames = animationFrames();
    if (lifetime() > 0 && frames > 0) {
        SVector3 inner1;
        SVector3 inner2;
        SViewGeometry::thirdPoints(first, second, inner1, inner2);
        const double t = double(frames - lifetime()) / double(frames);
        tip = cubicBezierPoint(first, inner1, inner2, second, t);
    }
}

void SFlowLineObject::draw(QOpenGLWidget *view, bool legend, int alpha)
{
    Q_UNUSED(alpha);
    SVector3 first;
    SVector3 tip;
    growth(legend, first, tip);
    const QColor c = color();
    // More groups are saved than for SLineObject, because the blend function and the smoothing
    // hint change here too.
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT);
    drawnObjectLineWidth(m_lineWidth);
    glLineStipple(std::clamp(m_stippleFactor, 1, 256), m_stipplePattern);
    glEnable(GL_LINE_STIPPLE);
    glColor3ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()));
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_LIGHTING);
    auto *base = qobject_cast<SBaseView *>(view);
    if (base)
        base->drawArrowHead(first, tip);
    glBegin(GL_LINES);
    glVertex3d(first.x, first.y, first.z);
    glVertex3d(tip.x, tip.y, tip.z);
    glEnd();
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glColor3ub(255, 255, 255);
    // Brings back the caller's enables, colour, blend function and hint, whatever the lines above
    // have set.
    glPopAttrib();
    // The label sits at the middle of the whole distance, not of the part grown so far, so it
    // stays put while the tip moves.
    if (base && !legend && !m_label.isEmpty() && !base->isPicking() && m_source && m_destination)
        base->renderLabel(drawnObjectMiddle(m_source->displayPosition(), m_destination->displayPosition()), m_label,
                          c);
}
