// The element draw pass, its labels and hover keys, the selection hits and
// the drawing primitives the passes share.

#include "Visualizer/Views/SBaseView.h"

#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/S3dsModelResource.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/Scene/STexture.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QFontMetrics>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {
bool isNodeKind(int kind)
{
    // These three kinds are drawn through their node: modelObjectNode finds the position,
    // drawNodeLabels writes the labels, and their flat pictures can join the picture batch.
    return kind >= 5 && kind <= 7;
}

// A model resource draws its model in the perspective view; one without a
// model draws a picture facing the viewer at a fixed size on screen.
bool drawsDeviceModel(const S3DObject *object)
{
    auto *resource =
        qobject_cast<S3DSObjectResource *>(S3DResourceManager::instance()->resource(object->resourceId()));
    return resource && resource->isModel() && qobject_cast<SNode3D *>(object->component());
}

// Text that is missing or no number gives 0, and so do infinities and NaN, so the value can go
// straight into a rotation or a size. "30" gives 30, "abc" gives 0.
double readDouble(SAbstractPoint *point, const char *keyword)
{
    bool ok = false;
    const double v = point->effectiveVariable(QString::fromLatin1(keyword)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Flat-view selection passes leave out what cannot reach the pick square.
bool g_selectionCull = true;

// Texture corners of the run-time control square, in drawing order.
constexpr double kMarkTexture[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
} // namespace

// The pick square of a flat view's selection pass: the pass's projection
// (pick matrix included) times its model-view, so the square is the unit
// square of the product. Objects whose conservative bounds miss the square
// (widened by a few pixels) cannot make a hit and stay out of the pass.
class SViewPickSquare
{
public:
    // False when the matrices are not affine (nothing is then left out).
    bool set(const double *modelView, const double *projection, const int *viewport, double pickSide)
    {
        // The arrays are column-major as OpenGL keeps them: column c, row r stands at c * 4 + r.
        // The product applies the model-view first and the projection second.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double v = 0.0;
                for (int k = 0; k < 4; ++k)
                    v += projection[k * 4 + r] * modelView[c * 4 + k];
                m_m[c * 4 + r] = v;
            }
        // With these three entries zero, w is the same for every point, so x and y need one
        // constant divisor and the bounds below hold everywhere. A perspective matrix fails here
        // and the pass then draws every object.
        if (std::fabs(m_m[3]) > 1e-12 || std::fabs(m_m[7]) > 1e-12 || std::fabs(m_m[11]) > 1e-12 ||
            !(m_m[15] > 0.0) || viewport[2] <= 0 || viewport[3] <= 0 || !(pickSide > 0.0))
            return false;
        for (double v : m_m)
            if (!std::isfinite(v))
                return false;
        // The length of a row is the farthest a scene vector of length 1 can move a point along
        // that axis. With a length of 0.01, a sphere of radius 50 reaches 0.5 to each side of its
        // centre.
        m_rowX = std::sqrt(m_m[0] * m_m[0] + m_m[4] * m_m[4] + m_m[8] * m_m[8]) / m_m[15];
        m_rowY = std::sqrt(m_m[1] * m_m[1] + m_m[5] * m_m[5] + m_m[9] * m_m[9]) / m_m[15];
        // Four pixels of the pick square round it; lines add their width
        // in pixels of the whole viewport, which the pick matrix scales.
        m_slack = 8.0 / pickSide;
        // Clip space is 2 wide, so this is one viewport pixel in its units: a viewport 800 pixels
        // wide gives 0.0025.
        m_pixelX = 2.0 / viewport[2];
        m_pixelY = 2.0 / viewport[3];
        // The matrices and the viewport are kept as pointers for pictureHalfWidth, so the caller's
        // arrays must outlive this object. drawScene passes the view's own pass arrays.
        m_modelView = modelView;
        m_projection = projection;
        m_viewport = viewport;
        return true;
    }
    // These give a point's place relative to the pick square, whose sides lie at -1 and 1. They
    // may be used only after set has returned true, since m_m[15] is zero before that.
    double x(const SVector3 &p) const { return (m_m[0] * p.x + m_m[4] * p.y + m_m[8] * p.z + m_m[12]) / m_m[15]; }
    double y(const SVector3 &p) const { return (m_m[1] * p.x + m_m[5] * p.y + m_m[9] * p.z + m_m[13]) / m_m[15]; }
    // A sphere of the radius round p.
    bool sphereMisses(const SVector3 &p, double radius) const
    {
        const double cx = x(p);
        const double cy = y(p);
        // A position or radius that is no finite number counts as a possible hit, so a doubtful
        // object is drawn and not lost.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius))
            return false;
        return std::fabs(cx) > 1.0 + m_slack + radius * m_rowX || std::fabs(cy) > 1.0 + m_slack + radius * m_rowY;
    }
    // A line of the width in pixels from a to b.
    bool segmentMisses(const SVector3 &a, const SVector3 &b, double width) const
    {
        // The square grows by the rounding slack and by the line's width plus two pixels, which is
        // more than the half width a line needs on each side.
        const double ex = 1.0 + m_slack + (width + 2.0) * m_pixelX;
        const double ey = 1.0 + m_slack + (width + 2.0) * m_pixelY;
        const double x0 = x(a), y0 = y(a), dx = x(b) - x0, dy = y(b) - y0;
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy))
            return false;
        // The part of the line inside the square is kept as a range from t0 to t1, cut by one side
        // after another. A line from x = -3 to -2 against ex = 1.2 enters at t = 1.8, past the end
        // at 1, so it misses.
        double t0 = 0.0;
        double t1 = 1.0;
        // Clips the parameter range to one side; false when nothing stays.
        const auto clip = [&t0, &t1](double p, double q) {
            // The line runs parallel to this side: there is no crossing to compute, and the sign
            // of q tells whether it lies inside.
            if (p == 0.0)
                return q >= 0.0;
            const double t = q / p;
            if (p < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            return t0 <= t1;
        };
        return !(clip(-dx, x0 + ex) && clip(dx, ex - x0) && clip(-dy, y0 + ey) && clip(dy, ey - y0));
    }
    // Half width in scene units of a facing picture of these pixels, as
    // the selection pass draws it; pictures of one size share it.
    double pictureHalfWidth(const QSize &pixels, int mode)
    {
        // Measured widths are looked up by pixel size alone. One square must therefore be used
        // with one mode, as missesPickSquare does by passing m_viewType each time.
        for (const auto &known : m_pictureWidths)
            if (known.first == pixels)
                return known.second;
        const double w = facingPictureHalfWidth(pixels, mode, m_modelView, m_projection, m_viewport);
        m_pictureWidths.emplace_back(pixels, w);
        return w;
    }

private:
    double m_m[16] = {};
    double m_rowX = 0.0;
    double m_rowY = 0.0;
    double m_slack = 0.0;
    double m_pixelX = 0.0;
    double m_pixelY = 0.0;
    const double *m_modelView = nullptr;
    const double *m_projection = nullptr;
    const int *m_viewport = nullptr;
    std::vector<std::pair<QSize, double>> m_pictureWidths;
};

// The switch is shared by all views. Turned off, it makes the flat selection passes draw every
// visible object, which should give the same hits with more work.
void SBaseView::setSelectionCull(bool on)
{
    g_selectionCull = on;
}

// ---- hover keys ----

QString SBaseView::componentKey(SAbstractComponent *element)
{
    if (!element)
        return QString();
    // The whole id and the type code, so that two elements never share a
    // key; the key is only compared, never shown.
    return QStringLiteral("%1:%2:%3").arg(element->name()).arg(element->id()).arg(int(element->type()));
}

// The prefix keeps a link's key apart from an element's. The key names the two ends in order, so
// links between the same source and destination share it, and a link the other way round has
// another.
QString SBaseView::linkKey(SLinkObject *object)
{
    if (!object)
        return QString();
    return QStringLiteral("link:") + componentKey(object->sourceNode()) + QLatin1Char(':') +
           componentKey(object->destinationNode());
}

// ---- the pass ----

void SBaseView::applyColour(const QColor &colour)
{
    // The colour is remembered beside the GL state, because batched arrows read m_currentColour
    // long before they are drawn. A plain glColor call does not update it.
    m_currentColour = colour;
    glColor4ub(GLubyte(colour.red()), GLubyte(colour.green()), GLubyte(colour.blue()), GLubyte(colour.alpha()));
}

// Draws the scene's visible objects in list order, then the deferred boxes, overlays, axes,
// watermark and HUD. The same routine serves the normal paint, the flat map picture and the
// selection pass, told apart by normalPaint and m_picking. Consecutive objects may be gathered
// into batches, so whatever draws at once must flush them first to keep the order.
void SBaseView::drawScene(bool normalPaint, int viewType)
{
    if (!m_scene)
        return;
    const QList<S3DObject *> objects = m_scene->objects();
    const qsizetype labelsBefore = m_labels.size();
    // The matrices are read once for the whole pass. Labels, picture batches and packet arrows use
    // these copies, so the base matrices must not change while m_inPass is set.
    readMatrices(m_passModelView, m_passProjection, m_passViewport);
    m_passLabelOffsets.clear();
    m_inPass = true;
    QList<int> boxes;
    // A selection pass does not batch: each object needs its own name loaded before its own
    // drawing, or a hit could not be traced to it.
    m_batching = !m_picking;
    // The 3D view culls its selection passes itself; a flat view's pass
    // leaves out here what cannot reach the pick square.
    SViewPickSquare square;
    if (m_picking)
        m_selectionLeftOut = 0;
    // The tests run from left to right, so the square is filled in only for a flat selection pass
    // that needs it. When set fails, cullFlat is false and the square is never read.
    const bool cullFlat = m_picking && g_selectionCull && m_pickCulled.isEmpty() && viewType >= 0 &&
                          viewType <= 2 && m_viewType == viewType &&
                          square.set(m_passModelView, m_passProjection, m_passViewport, m_selectionSide);
    for (int i = 0; i < objects.size(); ++i) {
        S3DObject *object = objects.at(i);
        if (!object->isVisible())
            continue;
        if (m_picking && i < m_pickCulled.size() && m_pickCulled.at(i))
            continue;
        if (cullFlat && missesPickSquare(object, square)) {
            ++m_selectionLeftOut;
            continue;
        }
        // Boxes of this kind wait until everything else is drawn. Their list index is kept, since
        // it is also their selection name.
        if (object->kind() == 6) {
            boxes.append(i);
            continue;
        }
        if (object->kind() == 9)
            continue;
        // Links and element objects decide themselves whether they join a
        // batch; everything else draws at once.
        // Packet arrows join a batch of their own, after what came before.
        const bool packet = object->kind() == 2 || object->kind() == 5;
        // The packet batch itself is not flushed here, so a run of arrows keeps growing, while
        // lines and pictures met before it are drawn first.
        if (packet && m_batching) {
            flushLineBatch();
            flushPictureBatch();
        } else if (object->kind() != 0 && object->kind() != 8) {
            flushDrawBatches();
        }
        glPushMatrix();
        // The name is the object's index in the scene's list, so a hit record leads back to the
        // object. Objects that are left out do not shift the names of the others.
        glLoadName(GLuint(i));
        if (normalPaint) {
            if (object->kind() == 8)
                drawObject(object, viewType, true);
            else
                drawAnimationObject(object, true);
        } else {
            // The flat picture draws the path alone for nodes, and routes the other kinds by
            // object and resource kind. The packet and animation objects are told through false
            // that this is not the normal paint.
            const int rk = object->resourceKind();
            if (isNodeKind(rk))
                drawMobilityPath(object->component(), false);
            else if (object->kind() != 8 || rk == 0 || rk == 3)
                drawAnimationObject(object, false);
            else
                drawObject(object, viewType, false);
        }
        glPopMatrix();
    }
    // The last run would otherwise stay queued, and the boxes would be drawn under it. Batching
    // then ends, because nothing after this point flushes again.
    flushDrawBatches();
    m_batching = false;
    for (int i : std::as_const(boxes)) {
        // The object is fetched again by index and tested anew, so an index that no longer leads
        // to a visible box is passed over.
        S3DObject *object = m_scene->objectAt(i);
        if (!object || !object->isVisible() || object->kind() != 6)
            continue;
        glPushMatrix();
        glLoadName(GLuint(i));
        drawAnimationObject(object, normalPaint);
        glPopMatrix();
    }
    if (m_scene->isDrawingWeatherPolygon() || m_scene->isEditingWeather())
        drawWeatherPolygon();
    // The flat pass runs in the navigation map's paint, with its matrices:
    // what it queued belongs to no frame of this view, and a view that is
    // not repainted meanwhile would gather it every 30 ms.
    if (!normalPaint && m_labels.size() > labelsBefore)
        m_labels.resize(labelsBefore);
    SGuiStates *states = guiStates();
    if (states && states->showAxes() && normalPaint && !m_picking)
        drawAxes();
    int i = 0;
    int n = m_scene->objectCount();
    // A true result leaves i where it is, and the object now at that index is looked at next. Both
    // i and the count go into the call, so the loop ends by the count as ageObject leaves it.
    while (i < n) {
        if (!ageObject(i, n))
            ++i;
    }
    // From here on labels read the current matrices again and no longer the copies and offsets of
    // the pass.
    m_inPass = false;
    drawWatermark(viewType);
    glDisable(GL_STENCIL_TEST);
    drawHudObjects();
}

// Conservative: only links and plain pictures of nodes and subnets, whose
// whole drawing in a flat selection pass is known, are ever left out.
bool SBaseView::missesPickSquare(S3DObject *object, SViewPickSquare &square)
{
    if (object->kind() == 0) {
        auto *link = SLinkObject::cast(object);
        if (!link || !link->component())
            return false;
        SVector3 a;
        SVector3 b;
        // The ends come from the same routine that drawLinkObject uses, including the raise of
        // picked lines, and a free end halves the width there too. Test and drawing must stay in
        // step, or a link could be left out of a pass it would hit.
        const bool freeEnd = linkLineEnds(link, true, a, b);
        return square.segmentMisses(a, b, double(link->width()) * (freeEnd ? 0.5 : 1.0));
    }
    if (object->kind() != 8)
        return false;
    const int rk = object->resourceKind();
    if (rk < 5 || rk > 9)
        return false;
    SGuiStates *states = guiStates();
    SAbstractComponent *component = object->component();
    // Antenna patterns, the coloured triangle, the run-time square and the orientation arrow reach
    // beyond the picture. An object that has any of them is kept, as the sphere below bounds the
    // picture alone.
    if (!states || states->showPatterns() || !object->colorStack().isEmpty() ||
        (component && component->commandFlag()) ||
        (component && states->nodeOrientationArrow() && component->type() >= SComponentKind::Device &&
         component->type() <= SComponentKind::Satellite))
        return false;
    S3DResourceManager *cache = S3DResourceManager::instance();
    if (cache->batchDraw())
        return false;
    auto *resource = qobject_cast<S3DSObjectResource *>(cache->resource(object->resourceId()));
    // Without a loaded image there is no size to bound, so the object is kept.
    if (!resource || !resource->imageLoaded() || resource->image().isNull())
        return false;
    SVector3 p;
    if (isNodeKind(rk)) {
        int nodeId = -1;
        modelObjectNode(object, component, nodeId, p);
    } else if (auto *point = qobject_cast<SAbstractPoint *>(component)) {
        p = point->displayPosition();
    }
    // drawObject moves pictures in the side views to this same fixed coordinate, and the test must
    // look at the place where they are really drawn.
    if (m_viewType == 1)
        p.x = 1;
    else if (m_viewType == 2)
        p.y = 1;
    // The picture turns with the device: the sphere round its corners
    // holds it in every turn.
    const QSize size = resource->image().size();
    const double w = square.pictureHalfWidth(size, m_viewType);
    // The height follows from the picture's proportions. For 64 by 32 pixels and a half width of
    // 10, h is 5 and the radius is the square root of 125 times 1.01, about 11.3.
    const double h = w * double(size.height()) / double(std::max(1, size.width()));
    return square.sphereMisses(p, std::sqrt(w * w + h * h) * 1.01);
}

// Places an application's icon and name beside its node. The place is computed in window
// coordinates and turned back into scene points, so the spacing on screen does not depend on the
// zoom. The result goes to p, and stop tells drawObject to draw nothing.
void SBaseView::drawApplicationObject(S3DObject *object, int viewType, SVector3 &p, bool &stop)
{
    SGuiStates *states = guiStates();
    auto *model = qobject_cast<S3DModelObject *>(object);
    if (!model || !states || !states->showAppLinks()) {
        stop = true;
        return;
    }
    const SVector3 node = m_scene->nodePosition(model->componentId());
    const SVector3 s = worldToScreen(node.x, node.y, node.z);
    // The index stays -1 when the object has no application link or the link's source is no point;
    // otherwise the source tells which row the icon has.
    int k = -1;
    auto *application = qobject_cast<SApplicationLink *>(object->component());
    if (application) {
        if (auto *source = qobject_cast<SAbstractPoint *>(application->source()))
            k = source->applicationIconIndex(application);
    }
    SVector3 icon;
    SVector3 name;
    SViewGeometry::applicationIconPoints(viewType, s, k, m_labelAscent, icon, name);
    if (!m_picking) {
        SVector3 wi = screenToWorld(icon.x, icon.y, icon.z);
        SVector3 wt = screenToWorld(name.x, name.y, name.z);
        if (viewType == 3) {
            wi.z += 5;
            wt.z += 5;
        }
        p = wi;
        // The position is stored on the object, because a selection pass takes it from there: the
        // pick then tests the icon where the last paint put it.
        object->setPosition(wi);
        applyColour(object->isSelected() ? m_selectedLabelColor : m_labelColor);
        if (application)
            renderLabel(wt, application->name());
        applyColour(Qt::white);
    } else {
        p = object->position();
    }
}

// Draws one element in three stages. The switch finds its position and returns early for kinds
// that are switched off; then turn, scale and the flat plane are settled; last come the picture or
// model and its marks under pushed matrices. A plain node in a flat view leaves by way of the
// picture batch before anything is pushed. d is a viewing distance handed on to the resource.
void SBaseView::drawObject(S3DObject *object, int viewType, bool normalPaint)
{
    SGuiStates *states = guiStates();
    if (!object || !states)
        return;
    const bool is3D = viewType == 3;
    const int rk = object->resourceKind();
    SAbstractComponent *component = object->component();
    auto *point = qobject_cast<SAbstractPoint *>(component);
    SVector3 p;
    const double s = is3D ? 1.5 : 1.0;
    double d = 0.0;
    double az = 0.0;
    double el = 0.0;
    const SVector3 eye = m_scene->camera().position();
    // Only a node's picture in a flat view can join a batch.
    const bool pictureCandidate = m_batching && normalPaint && !m_picking && !is3D && isNodeKind(rk);
    // Everything else here draws at once, so what was queued before it must be on the canvas
    // first.
    if (!pictureCandidate)
        flushDrawBatches();

    if (rk == 4 && !is3D) {
        drawHierarchyCanvas(object);
        return;
    }

    // Position and gates.
    switch (rk) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 16:
        p = object->position();
        break;
    case 4: {
        auto *hierarchy = qobject_cast<SHierarchy *>(component);
        S3DVisualizerScenario *scenario = m_scene->scenario();
        const bool cartesian =
            !(scenario && scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1);
        // In a Cartesian scenario a constrained hierarchy is placed by its absolute position,
        // converted to its own local coordinates. In the other cases p stays at the origin.
        if (hierarchy && hierarchy->isConstrained() && cartesian) {
            const SVector3 a = hierarchy->absolutePosition();
            p = hierarchy->toLocalCoordinates(a.x, a.y, a.z);
        }
        break;
    }
    case 5:
    case 6:
    case 7: {
        object->setScale(SVector3(s, s, s));
        int nodeId = -1;
        SNode3D *node = modelObjectNode(object, component, nodeId, p);
        // An object without a node keeps its turn at 0 and takes the position stored for its id.
        if (node) {
            az = node->azimuth();
            el = node->elevation();
        }
        if (states->showPatterns()) {
            // The pattern's outlines are drawn at once, so the queued pictures must go first.
            flushDrawBatches();
            drawNodeAntennaPatterns(nodeId);
        }
        // While a node is tracked, all nodes share one distance: the camera's distance to its
        // look-at point plus 10, so 90 gives 100. Otherwise each node has its own distance to the
        // eye.
        if (states->trackedNode() != -1)
            d = pointDistance(eye, m_scene->camera().lookAt()) + 10.0;
        else
            d = pointDistance(p, eye);
        break;
    }
    case 8:
    case 9:
    case 17:
    case 18:
    case 22:
        if (rk == 9 && !states->showWirelessSubnets())
            return;
        if (rk == 22 && !states->showAnnotations())
            return;
        if (rk == 18) {
            if (!states->showWaypoint())
                return;
            // A waypoint that belongs to a weather pattern needs both switches, the one for
            // waypoints and the one for weather.
            auto *waypoint = qobject_cast<SWayPoint *>(component);
            if (waypoint && waypoint->owner() && waypoint->owner()->type() == SComponentKind::WeatherPattern
                && !states->showWeather())
                return;
        }
        object->setScale(SVector3(s, s, s));
        if (point)
            p = point->displayPosition();
        break;
    case 15: {
        if (!states->showWeather())
            return;
        if (auto *weather = qobject_cast<SWeather3D *>(component)) {
            // p is how far the object has moved from the pattern's first corner. A position of
            // (120, 50) with a first corner of (100, 40) gives a shift of (20, 10).
            if (!weather->points().isEmpty())
                p = object->position() - weather->firstPoint();
        }
        break;
    }
    case 19:
    case 20:
    case 21: {
        bool stop = false;
        drawApplicationObject(object, viewType, p, stop);
        if (stop)
            return;
        break;
    }
    default:
        break;
    }

    if (m_picking && rk == 0 && !is3D)
        return;
    const double eyeDistance = pointDistance(eye, SVector3());
    if (!m_drawOverlays)
        d = 0.0;
    if (rk == 1 && eyeDistance > 15000.0)
        return;
    const bool node = isNodeKind(rk);
    // A node outside the view costs no picture, but its path is still drawn because the path may
    // cross the view. Selection passes skip this test.
    if (node && !m_picking && !m_frustum.contains(p.x, p.y, p.z)) {
        drawMobilityPath(component, normalPaint);
        return;
    }
    if (m_picking) {
        // In the side views the pick is limited to these kinds. Kinds up to 4 and kind 16 are
        // never picked here in any view.
        const bool pickable = (rk >= 5 && rk <= 10) || rk == 15 || (rk >= 17 && rk <= 22);
        if (rk <= 4 || rk == 16)
            return;
        if ((viewType == 1 || viewType == 2) && !pickable)
            return;
    }

    SVector3 r = object->orientation();
    SVector3 scale = object->scale();
    double f = 0.0;
    bool distanceScaling = false;
    if (is3D && (rk == 7 || rk == 8 || rk == 9 || rk == 17)) {
        distanceScaling = true;
        if (point) {
            const double m = point->scaleFactor();
            // The element's own factor multiplies the scale on all three axes, before
            // objectScale3D adds the view's factor below. An element that is no point keeps its
            // plain scale.
            scale = SVector3(scale.x * m, scale.y * m, scale.z * m);
            f = readDouble(point, "GUI-ROTATION-FACTOR-3D");
        }
    }
    r.z += f;
    const QColor c = object->color();
    // Each flat view fixes the coordinate it looks along and turns the picture within its own
    // plane. The top view negates the azimuth, because a positive GL turn about z runs
    // anticlockwise.
    if (viewType == 1) {
        p.x = 1;
        r.x = el;
    } else if (viewType == 2) {
        p.y = 1;
        r.y = el;
    } else if (viewType == 0) {
        r.z = -az;
    }
    // The flat picture puts every element at one height, the same 5 that linkLineEnds gives the
    // lines.
    if (!normalPaint)
        p.z = 5;

    // Marks, arrows and the run-time square draw between the pictures, so
    // a node with any of them is drawn on its own.
    auto *statusNode = qobject_cast<SNode3D *>(component);
    const QList<QPointer<SShapeObject>> statusShapes =
        statusNode ? statusNode->visualizationShapes() : QList<QPointer<SShapeObject>>();
    const bool plainNode = pictureCandidate && object->colorStack().isEmpty() && statusShapes.isEmpty() &&
                           !(component && component->commandFlag()) &&
                           !(component && states->nodeOrientationArrow() &&
                             component->type() >= SComponentKind::Device &&
                             component->type() <= SComponentKind::Satellite);
    // The batch may refuse, for instance when the resource is of another kind. The node is then
    // drawn on its own by the code below, so nothing may be drawn or pushed before this call.
    if (plainNode && batchNodePicture(object, viewType, p, r, scale, states->nodeOrientationIcon())) {
        applyColour(Qt::white);
        if (!m_picking)
            drawNodeLabels(object);
        drawMobilityPath(component, normalPaint);
        return;
    }
    flushDrawBatches();

    // Three matrices are pushed in all, the third after the translation, and the three pops
    // further down belong to them. A return between these places would leave the stack unbalanced.
    glPushMatrix();
    glPushMatrix();
    SHierarchy *sceneHierarchy = m_scene->hierarchy().data();
    S3DVisualizerScenario *scenario = m_scene->scenario();
    SHierarchy *root = scenario ? scenario->rootHierarchy() : nullptr;
    // When a nested hierarchy is shown, this terrain still belongs to the root, so it is shifted
    // by the distance between the two centres. A root from 0 to 100 in x and a shown centre of 20
    // give 50 - 20 = 30.
    if (rk == 16 && sceneHierarchy && root && sceneHierarchy != root) {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        hierarchyAxisRange(1, x0, x1, root);
        hierarchyAxisRange(2, y0, y1, root);
        const bool latLon = scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1;
        if (latLon) {
            double hx0 = 0, hx1 = 0, hy0 = 0, hy1 = 0;
            hierarchyAxisRange(1, hx0, hx1, sceneHierarchy);
            hierarchyAxisRange(2, hy0, hy1, sceneHierarchy);
            glTranslated((x0 + x1) / 2 * 3600 - (hx0 + hx1) / 2 * 3600, (y0 + y1) / 2 * 3600 - (hy0 + hy1) / 2 * 3600,
                         0);
        } else {
            double hx = 0, hy = 0;
            sceneHierarchy->centre(hx, hy);
            glTranslated((x0 + x1) / 2 - hx, (y0 + y1) / 2 - hy, 0);
        }
    } else {
        glTranslated(p.x, p.y, p.z);
    }
    glPushMatrix();
    // Identity turns and scales are skipped: most objects have them, and
    // each one costs a matrix product.
    if (states->nodeOrientationIcon()) {
        if (r.x != 0.0)
            glRotated(r.x, 1, 0, 0);
        if (r.y != 0.0)
            glRotated(r.y, 0, 1, 0);
        if (r.z != 0.0)
            glRotated(r.z, 0, 0, 1);
    }
    if (scale.x != 1.0 || scale.y != 1.0 || scale.z != 1.0)
        glScaled(scale.x, scale.y, scale.z);
    if (distanceScaling) {
        double sx = 1, sy = 1, sz = 1;
        objectScale3D(sx, sy, sz);
        glScaled(sx, sy, sz);
    }

    if (node && !object->colorStack().isEmpty()) {
        applyColour(object->colorStack().last());
        if (point)
            drawTriangleMarker(readDouble(point, "VIRTUAL-NODE-TRIANGLE-SCALE-FACTOR-3D"));
    }

    // The simulator's status shapes stack upwards beside the icon, above
    // the rows of the device's application names.
    if (!statusShapes.isEmpty()) {
        double modelView[16];
        double projection[16];
        int viewport[4];
        // The matrices are read with the object's transform in place, so projecting (0, 0, 0)
        // gives the window point of the object itself. The shapes are then placed from that point
        // in pixels.
        readMatrices(modelView, projection, viewport);
        SVector3 w;
        gluProject(0, 0, 0, modelView, projection, viewport, &w.x, &w.y, &w.z);
        const SViewPixelSpace pixels(viewport[2], viewport[3]);
        // The first shape stands highest, each next one 15 pixels lower. Three shapes give n = 2
        // and offsets of 37.5, 22.5 and 7.5; two application names below them raise each by 30.
        int n = int(statusShapes.size()) - 1;
        if (states->showAppLinks())
            n += statusNode->applicationIconCount();
        for (int i = 0; i < statusShapes.size(); ++i) {
            SShapeObject *shape = statusShapes.at(i).data();
            // A shape that has been deleted leaves its pointer null. Its row stays empty, since i
            // still counts it.
            if (!shape)
                continue;
            // Each shape starts from the identity, or the translations of the shapes before it
            // would add up.
            glLoadIdentity();
            glTranslated(w.x + 32.5, w.y + 15.0 * (n - i) + 7.5, w.z);
            shape->drawShape(7, 255);
        }
    }

    const bool hovered = component && !m_hoverKey.isEmpty() && !m_picking && componentKey(component) == m_hoverKey;
    // One tint wins in this order: selected, hovered, under run-time control, the object's own
    // colour. The hover is ignored in selection passes.
    if (object->isSelected()) {
        applyColour(QColor(0, 0, 255, 120));
    } else if (hovered) {
        applyColour(QColor(255, 0, 0, 120));
    } else if (component && component->commandFlag()) {
        const int g = component->isDeactivated() ? 0 : 140;
        m_markColor = QColor(255, g, 0, 255);
        applyColour(QColor(255, g, 0, 120));
    } else {
        applyColour(c);
    }

    // A device's 3D model alone is grown; what is drawn round it is not.
    const bool grown = is3D && rk == 7 && drawsDeviceModel(object);
    if (grown) {
        glPushMatrix();
        glScaled(SViewGeometry::kDeviceModelGrowth, SViewGeometry::kDeviceModelGrowth,
                 SViewGeometry::kDeviceModelGrowth);
    }
    drawResourceOf(object, viewType, normalPaint, d);
    if (grown)
        glPopMatrix();

    if (component && states->nodeOrientationArrow() && component->type() >= SComponentKind::Device
        && component->type() <= SComponentKind::Satellite) {
        const double length = is3D ? 100.0 : worldPerPixels(25);
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        glLineWidth(5 * range[0]);
        applyColour(QColor(255, 0, 0));
        glPushMatrix();
        // If the icon turn is on, the matrix already holds these rotations, and applying them
        // again would turn the arrow twice.
        if (!states->nodeOrientationIcon()) {
            glRotated(r.x, 1, 0, 0);
            glRotated(r.y, 0, 1, 0);
            glRotated(r.z, 0, 0, 1);
        }
        glBegin(GL_LINES);
        glVertex3d(0, 0, 0);
        glVertex3d(0, length, 0);
        glEnd();
        // The tip lies half a length beyond the shaft's end. The pushed matrix matters here,
        // because drawArrowHead changes the current transform.
        drawArrowHead(SVector3(0, 0, 0), SVector3(0, 1.5 * length, 0));
        glPopMatrix();
        glLineWidth(range[0]);
    }

    applyColour(Qt::white);
    if (component && component->commandFlag()) {
        const double h = is3D ? 70.0 : worldPerPixels(15);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        STexture *texture = component->isDeactivated() ? m_hitlRedTexture.get() : m_hitlOrangeTexture.get();
        if (texture)
            texture->bind();
        glFrontFace(GL_CCW);
        glBegin(GL_QUADS);
        if (is3D) {
            const double corners[4][3] = {{-h, 0, h}, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}};
            for (int k = 0; k < 4; ++k) {
                glTexCoord2d(kMarkTexture[k][0], kMarkTexture[k][1]);
                glVertex3dv(corners[k]);
            }
        } else {
            const double corners[4][3] = {{-h, h, 0}, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}};
            for (int k = 0; k < 4; ++k) {
                glTexCoord2d(kMarkTexture[k][0], kMarkTexture[k][1]);
                glVertex3dv(corners[k]);
            }
        }
        glEnd();
        if (texture)
            texture->release();
        glEnable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }
    // The pops come before the labels, which compute their own scene positions and must not
    // inherit the object's transform.
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();

    if (!m_picking) {
        if (node)
            drawNodeLabels(object);
        else if (rk == 22)
            drawAnnotationLabel(object);
        else if (rk == 17)
            drawHierarchyLabel(object);
        else if (rk == 8 || rk == 9)
            drawSubnetLabel(object);
    }
    drawMobilityPath(component, normalPaint);
}

// Hands the object's resource to the manager, with special care for terrain. The flat picture
// draws terrain in white in a mode of its own, and the perspective view clips it to a constrained
// hierarchy with the stencil buffer.
void SBaseView::drawResourceOf(S3DObject *object, int viewType, bool normalPaint, double d)
{
    S3DResourceManager *cache = S3DResourceManager::instance();
    const int rk = object->resourceKind();
    const bool terrain = rk == 2 || rk == 16;
    SHierarchy *hierarchy = m_scene->hierarchy().data();
    const bool constrained = hierarchy && hierarchy->isConstrained();
    if (!normalPaint && terrain) {
        applyColour(Qt::white);
        cache->drawResource(object->resourceId(), rk == 2 ? 0 : 5, d);
        return;
    }
    if (terrain && constrained && viewType == 3) {
        // The hierarchy's box is drawn into the stencil alone: colour writes are masked off, and
        // with the depth test off each pixel the box covers is marked 1. The terrain then passes
        // only where the mark is 1. The attribute block brings stencil, depth and mask settings
        // back afterwards.
        glPushAttrib(GL_STENCIL_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        drawHierarchyBox(hierarchy);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        applyColour(Qt::white);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        cache->drawResource(object->resourceId(), viewType, d);
        glPopAttrib();
    } else if (terrain && constrained) {
        // The thumbnail picture of the hierarchy comes with the overlays;
        // until then the flat views leave the constrained terrain out.
    } else {
        cache->drawResource(object->resourceId(), viewType, d);
    }
    // The thumbnails are taken once the terrain is drawn in the top view, before the objects that
    // follow in the list cover it.
    if (terrain && normalPaint && viewType == 0)
        captureHierarchyThumbnails();
}

// ---- labels ----

QColor SBaseView::labelColourOf(const S3DObject *object) const
{
    return object->isSelected() ? m_selectedLabelColor : m_labelColor;
}

// Collects the lines for one node and queues them in m_labels as widget positions; no text is
// drawn here. It works inside a pass with the pass's matrices and outside one with the current
// ones.
void SBaseView::drawNodeLabels(S3DObject *object)
{
    SGuiStates *states = guiStates();
    if (!object || !states)
        return;
    SAbstractComponent *component = object->component();
    auto *point = qobject_cast<SAbstractPoint *>(component);
    auto *node = qobject_cast<SNode3D *>(component);
    QStringList lines;
    if ((states->showNodeIds() || states->showHostNames()) && point)
        lines.append(
            SViewGeometry::nodeIdLine(point->id(), point->name(), states->showNodeIds(), states->showHostNames()));
    if ((states->showIpAddresses() || states->showInterfaceNames()) && node) {
        QPointer<SInterface> interface = node->defaultInterface();
        if (interface) {
            // Addresses appear beside the node for satellites and for nodes on a point-to-point
            // link. drawLinkAddressLabels skips satellites, so theirs are not written twice.
            SLink3D *link = interface->attachedLink();
            if (node->type() == SComponentKind::Satellite || (link && link->isOnPointToPointSubnet()))
                lines.append(interface->labelText(states));
        }
    }
    // The simulator's lines of the device's details, as the filter lets them.
    if (node)
        lines.append(node->visualizationTexts());
    if (lines.isEmpty())
        return;
    // Objects of one model share its answer within a pass.
    auto cached = m_passLabelOffsets.constFind(object->text());
    double r = 0.0;
    // The cache holds the bare offset; the blank pair's width is added afterwards, so it is not
    // stored and added again for the next node. Outside a pass the answer is asked for each time.
    if (m_inPass && cached != m_passLabelOffsets.cend()) {
        r = cached.value();
    } else {
        r = SViewGeometry::labelOffset(
            S3DResourceManager::instance()->queryResources(7, QStringLiteral("Model_Dimension\t") + object->text()),
            m_viewType);
        if (m_inPass)
            m_passLabelOffsets.insert(object->text(), r);
    }
    r += m_blankPairWidth;
    QColor colour = m_labelColor;
    // The hover colour comes before the selection colour here, the reverse of the picture's tint
    // in drawObject.
    if (node && !m_hoverKey.isEmpty() && componentKey(component) == m_hoverKey && !m_picking)
        colour = m_selectedLabelColor;
    else if (object->isSelected())
        colour = QColor(0, 0, 255, 120);
    SVector3 position = point ? m_scene->elementPosition(point) : object->position();
    // When the object's own component is not the node its id names, the position is looked up by
    // that id.
    if (auto *model = qobject_cast<S3DModelObject *>(object); model && isNodeKind(object->resourceKind()) &&
                                                              (!point || point->id() != model->componentId()))
        position = m_scene->nodePosition(model->componentId());
    if (m_viewType == 1)
        position.x = 1;
    else if (m_viewType == 2)
        position.y = 1;
    double modelView[16];
    double projection[16];
    int viewport[4];
    if (m_inPass) {
        std::copy(std::begin(m_passModelView), std::end(m_passModelView), modelView);
        std::copy(std::begin(m_passProjection), std::end(m_passProjection), projection);
        std::copy(std::begin(m_passViewport), std::end(m_passViewport), viewport);
    } else {
        readMatrices(modelView, projection, viewport);
    }
    // For a point behind the eye gluProject would still give window coordinates, and the label
    // would show up where no node is.
    if (behindEye(modelView, projection, position)) {
        applyColour(Qt::white);
        return;
    }
    SVector3 w;
    gluProject(position.x, position.y, position.z, modelView, projection, viewport, &w.x, &w.y, &w.z);
    const qreal ratio = devicePixelRatioF();
    const double h = m_labelLineHeight;
    // Window points count device pixels from the bottom, labels count widget pixels from the top.
    // With a viewport 1200 high, w.y = 900 and a ratio of 2, the first line lies at (1200 - 900) /
    // 2 = 150, and each next one is a line height lower.
    for (int k = 0; k < lines.size(); ++k)
        m_labels.append({lines.at(k), w.x / ratio + r, (viewport[3] - w.y) / ratio + k * h, colour, {}});
    applyColour(Qt::white);
}

void SBaseView::drawAnnotationLabel(S3DObject *object)
{
    auto *annotation = qobject_cast<SAnnotation *>(object ? object->component() : nullptr);
    if (!annotation)
        return;
    bool shortened = false;
    const QString label = SViewGeometry::annotationLabel(annotation->text(), QFontMetrics(m_labelFont), shortened);
    // Whether the text was cut is stored on the annotation itself, and before the empty test, so
    // the flag is right even when no label is drawn.
    annotation->setLabelShortened(shortened);
    if (label.isEmpty())
        return;
    const SVector3 at = annotation->displayPosition();
    const SVector3 w = worldToScreen(at.x, at.y, at.z + 5);
    m_labels.append({label, double(int(w.x + 20)), double(int(height() - w.y)), labelColourOf(object), {}});
    applyColour(Qt::white);
}

void SBaseView::drawHierarchyLabel(S3DObject *object)
{
    SGuiStates *states = guiStates();
    auto *hierarchy = qobject_cast<SHierarchy *>(object ? object->component() : nullptr);
    if (!states || !hierarchy)
        return;
    const QString label = SViewGeometry::hierarchyLabel(hierarchy->name(), hierarchy->isAsSystem(),
                                                        unsigned(hierarchy->asNumber()),
                                                        states->showHierarchyNames(), states->showAsIds());
    if (label.isEmpty())
        return;
    SVector3 p = hierarchy->displayPosition();
    // A constrained hierarchy is labelled at its absolute position, seen in the parent's local
    // coordinates. Without a parent the display position stays in use.
    if (hierarchy->isConstrained()) {
        if (SHierarchy *parent = hierarchy->parentHierarchy()) {
            const SVector3 a = hierarchy->absolutePosition();
            p = parent->toLocalCoordinates(a.x, a.y, a.z);
        }
    }
    applyColour(labelColourOf(object));
    renderLabel(SVector3(p.x, p.y, p.z + 4), label);
    applyColour(Qt::white);
}

void SBaseView::drawSubnetLabel(S3DObject *object)
{
    SGuiStates *states = guiStates();
    if (!states || !object || !states->showIpAddresses())
        return;
    if (object->resourceKind() == 9 && !states->showWirelessSubnets())
        return;
    SVector3 p = object->position();
    if (auto *point = qobject_cast<SAbstractPoint *>(object->component()))
        p = point->displayPosition();
    // The placeholder stays when the component is no subnet. The leading blanks keep the text
    // clear of the picture.
    QString label = QStringLiteral("  [invalid]");
    if (auto *subnet = qobject_cast<SSubnet3D *>(object->component()))
        label = QStringLiteral("  [%1]").arg(subnet->subnetAddressText());
    applyColour(labelColourOf(object));
    renderLabel(SVector3(p.x, p.y, p.z + 5), label);
    applyColour(Qt::white);
}

// Writes an interface label near each end of a link. Drawing happens before the link's own
// visibility switches are read in drawLinkObject, so these labels follow the address and interface
// name switches alone.
void SBaseView::drawLinkAddressLabels(S3DObject *object, bool full)
{
    SGuiStates *states = guiStates();
    auto *link = SLinkObject::cast(object);
    if (!states || !link || !(states->showIpAddresses() || states->showInterfaceNames()))
        return;
    SHierarchy *first = m_scene->hierarchy().data();
    SHierarchy *second = first;
    auto *abstractLink = qobject_cast<SAbstractLink *>(link->component());
    if (abstractLink) {
        // Each end is looked up in its own hierarchy, so a link between two hierarchies still
        // finds both. Links of another type use the shown hierarchy for both ends.
        first = abstractLink->source() ? abstractLink->source()->hierarchy() : nullptr;
        second = abstractLink->destination() ? abstractLink->destination()->hierarchy() : nullptr;
    }
    SAbstractPoint *a = link->sourceVisibleIn(first);
    SAbstractPoint *b = link->isRubberBand() ? nullptr : link->destinationVisibleIn(second);
    // An end that cannot be found gets a far-off point in place of a null access.
    SVector3 p1 = a ? a->displayPosition() : SVector3(1000000, 1000000, 0);
    SVector3 p2;
    if (link->isRubberBand())
        p2 = link->point();
    else
        p2 = b ? b->displayPosition() : SVector3(p1.x, 1000000, 0);
    if (link->isSelected())
        applyColour(QColor(255, 0, 0));
    else if (link->isRubberBand())
        applyColour(QColor(151, 151, 151));
    else
        applyColour(link->color());
    if (!full) {
        p1.z = 5;
        p2.z = 5;
    }
    auto *link3D = qobject_cast<SLink3D *>(link->component());
    if (!link3D)
        return;
    auto labelEnd = [&](SInterface *interface, SAbstractComponent *end, const SVector3 &at) {
        // An end is labelled if it lies directly in the shown hierarchy. Without this test an end
        // hidden inside a nested hierarchy would be labelled as well.
        if (!interface || !end || end->hierarchy() != m_scene->hierarchy().data())
            return;
        if (end->type() == SComponentKind::WiredSubnet || end->type() == SComponentKind::WirelessSubnet
            || end->type() == SComponentKind::Satellite)
            return;
        renderLabel(at, interface->labelText(states));
    };
    // The labels lie at a quarter of the way from each end: with ends at 0 and 100 they come to 25
    // and 75, so they do not meet in the middle.
    labelEnd(link3D->sourceInterface(), link3D->source(), (p1 * 3 + p2) / 4);
    labelEnd(link3D->destinationInterface(), link3D->destination(), (p2 * 3 + p1) / 4);
}

namespace {
// Every link line, batched or alone, is drawn smooth, blended, stippled and
// unlit; the caller pops the attributes.
void pushLinkLineState()
{
    // The block saved here is popped by endLineDrawing, so each call needs exactly one call of
    // that. The saved groups cover what the line drawing changes: width, stipple, enables,
    // blending, hints and colour.
    glPushAttrib(GL_LINE_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT | GL_CURRENT_BIT);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}
} // namespace

// ---- link lines ----

void SBaseView::drawLinkObject(S3DObject *object, bool full)
{
    auto *link = SLinkObject::cast(object);
    SAbstractComponent *element = link ? link->component() : nullptr;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    // Both the element and a current scenario are needed, as the switches are read from that
    // scenario's states.
    if (!link || !element || !scenario || !m_scene)
        return;
    SGuiStates *states = scenario->guiStates();
    auto *link3D = qobject_cast<SLink3D *>(element);
    const bool application = element->type() == SComponentKind::Application;

    drawLinkAddressLabels(object, full);

    QColor colour = link->color();
    if (link->linkType() != SComponentKind::CoverageLink) {
        // Links that a run's events made stay visible whatever the switches
        // say: they are the run's own picture.
        const bool runLink = link3D && link3D->isEventLink();
        // The wired, satellite and application switches act on solid lines. Links with another
        // pattern pass on, and the next block checks the wireless switch for one of those
        // patterns.
        if (link->stipplePattern() == 0xFFFF && !runLink && states) {
            if (application && !states->showAppLinks())
                return;
            if (!application && link3D) {
                const bool shown = link->linkType() == SComponentKind::SatelliteLink ? states->showSatelliteLinks()
                                                                                     : states->showWiredLinks();
                if (!shown)
                    return;
            }
        }
        if (link3D && !runLink && link->stipplePattern() == 0x4444) {
            if (states && !states->showWirelessSubnets())
                return;
            colour = QColor(0, 0, 255);
        }
        if (application)
            colour = QColor(0, 128, 0);
    }

    // In the two side views links cannot be picked; they are still drawn in a normal paint.
    if (m_picking && (m_viewType == 1 || m_viewType == 2))
        return;

    SVector3 a;
    SVector3 b;
    double widthFactor = 1.0;
    // The call fills in both ends and tells whether the second one is free. A link still being
    // drawn is grey and half as wide.
    if (linkLineEnds(link, full, a, b)) {
        colour = QColor(151, 151, 151);
        widthFactor = 0.5;
    } else if (link->linkType() == SComponentKind::BgpLink) {
        colour = QColor(240, 150, 44);
    }

    QColor drawn = colour;
    // A selected link is red whatever the mouse does. The hover tint is held back while something
    // is selected or a link tool is in use.
    if (link->isSelected()) {
        drawn = QColor(255, 0, 0);
    } else if (states && !m_hoverKey.isEmpty() && !states->hasSelection()) {
        const QString tool = states->currentTool();
        const bool linkTool = tool == QLatin1String("Links") || tool == QLatin1String("Applications") ||
                              tool == QLatin1String("Single Host Applications") ||
                              tool == QLatin1String("Dynamic Address Applications");
        if (!linkTool && m_hoverKey == linkKey(link))
            drawn = QColor(255, 120, 120);
    }
    const GLfloat width = GLfloat(double(link->width()) * widthFactor);

    // An application's arrowhead draws under the line's state, so those
    // lines are drawn on their own.
    if (m_batching && !m_picking && !application) {
        appendLine(drawn, width, link->stippleFactor(), link->stipplePattern(), a, b);
        SLinkObjectGroup *group = link->group();
        if (group && group->count() > 1) {
            // The colour is set without a GL call, since nothing is drawn now: the plus sign takes
            // the link's colour, and the flush sets the line's own.
            m_currentColour = drawn;
            renderLabel((a + b) / 2, QStringLiteral("+"));
        }
        m_currentColour = Qt::white;
        return;
    }
    flushDrawBatches();

    pushLinkLineState();
    glLineStipple(link->stippleFactor(), link->stipplePattern());
    glLineWidth(width);
    applyColour(drawn);

    glBegin(GL_LINES);
    glVertex3d(a.x, a.y, a.z);
    glVertex3d(b.x, b.y, b.z);
    glEnd();

    // Labels are left out of a selection pass. A group of several links is drawn as one line
    // marked with a plus sign.
    if (!m_picking) {
        SLinkObjectGroup *group = link->group();
        const QString plus = group && group->count() > 1 ? QStringLiteral("+") : QString();
        const SVector3 middle = (a + b) / 2;
        if (application) {
            auto *applicationLink = qobject_cast<SApplicationLink *>(element);
            renderLabel(middle, (applicationLink ? applicationLink->applicationName() : element->name()) + plus);
            drawArrowHead(a, b);
        } else if (!plus.isEmpty()) {
            renderLabel(middle, plus);
        }
    }

    endLineDrawing();
}

SNode3D *SBaseView::modelObjectNode(S3DObject *object, SAbstractComponent *component, int &nodeId,
                                    SVector3 &p) const
{
    auto *model = qobject_cast<S3DModelObject *>(object);
    // An object that is no model object gives the id -1, and callers get that value back even if a
    // node is found by other means.
    nodeId = model ? model->componentId() : -1;
    // The object's own element is the node with that id; the scenario's
    // look-up is only needed when the object lost it.
    SNode3D *node = qobject_cast<SNode3D *>(component);
    if (!node || node->id() != nodeId) {
        S3DVisualizerScenario *scenario = m_scene->scenario();
        node = qobject_cast<SNode3D *>(scenario ? scenario->getNodeById(nodeId) : nullptr);
    }
    // The position is set in both cases, so callers may use p without testing the returned node.
    p = node ? m_scene->elementPosition(node) : m_scene->nodePosition(nodeId);
    return node;
}

// Gives a link's end points as they are drawn, and returns true if the second end is free. Drawing
// and the pick test both call it, so a change here reaches both. The scene must be set.
bool SBaseView::linkLineEnds(SLinkObject *link, bool full, SVector3 &a, SVector3 &b) const
{
    SAbstractPoint *first = nullptr;
    SAbstractPoint *second = nullptr;
    link->visibleEnds(m_scene->hierarchy().data(), first, second);
    // A missing end gets a far-off place, and a missing second end takes the first one's x, so no
    // null point is followed.
    a = first ? first->displayPosition() : SVector3(1000000, 1000000, 0);
    const bool freeEnd = link->hasFreeEnd();
    if (freeEnd)
        b = link->freeEnd();
    else
        b = second ? second->displayPosition() : SVector3(a.x, 1000000, 0);
    // This comes before the raise, so picked lines of a flat picture would lie at 5 plus 4.
    if (!full) {
        a.z = 5;
        b.z = 5;
    }
    // Picked lines are raised over the pictures they join; a free end
    // stays where the cursor put it.
    const double raise = m_picking && !freeEnd ? 4.0 : 0.0;
    a.z += raise;
    b.z += raise;
    return freeEnd;
}

// ---- batches ----

void SBaseView::appendLine(const QColor &colour, float width, int factor, quint16 pattern, const SVector3 &a,
                           const SVector3 &b)
{
    // Queued pictures and packets are drawn before a new line joins, so at most one sort of batch
    // is pending at a time and the scene's order holds between the sorts.
    flushPictureBatch();
    flushPacketBatch();
    auto batch = std::find_if(m_lineBatches.begin(), m_lineBatches.end(), [&](const LineBatch &candidate) {
        return candidate.colour == colour && candidate.width == width && candidate.factor == factor &&
               candidate.pattern == pattern;
    });
    if (batch == m_lineBatches.end()) {
        // Lines of many colours (a run's event colours) are not worth
        // sorting out: past a few styles the run is drawn as it stands.
        if (m_lineOrder.size() >= 64)
            flushLineBatch();
        // Emptied batches are kept between flushes with their vectors'
        // room; one of them takes the new style.
        batch = std::find_if(m_lineBatches.begin(), m_lineBatches.end(),
                             [](const LineBatch &candidate) { return candidate.points.empty(); });
        if (batch == m_lineBatches.end()) {
            m_lineBatches.emplace_back();
            batch = m_lineBatches.end() - 1;
        }
        batch->colour = colour;
        batch->width = width;
        batch->factor = factor;
        batch->pattern = pattern;
    }
    // The order holds indexes and not pointers, because m_lineBatches can grow and move its
    // elements. A batch is entered when it gets its first line after a flush, including an emptied
    // one whose old style fits again.
    if (batch->points.empty())
        m_lineOrder.push_back(size_t(batch - m_lineBatches.begin()));
    batch->points.insert(batch->points.end(), {float(a.x), float(a.y), float(a.z), float(b.x), float(b.y), float(b.z)});
}

// The state each link's own drawing sets; separate segments of GL_LINES
// restart the stipple, so one primitive per style draws what one per link
// drew. Lines of one run lie in the order of their styles' first use. A solid
// pattern passes every fragment, so those lines skip the renderer's stipple
// work with the same pixels.
void SBaseView::flushLineBatch()
{
    if (m_lineOrder.empty())
        return;
    pushLinkLineState();
    // The client block brings the caller's vertex array settings back after the loop has pointed
    // them at the batches.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const size_t index : m_lineOrder) {
        LineBatch &batch = m_lineBatches[index];
        if (batch.pattern == 0xFFFF) {
            glDisable(GL_LINE_STIPPLE);
        } else {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(batch.factor, batch.pattern);
        }
        glLineWidth(batch.width);
        applyColour(batch.colour);
        glVertexPointer(3, GL_FLOAT, 0, batch.points.data());
        // Three floats make one vertex: two links give 12 floats and so 4 vertices. The points are
        // cleared after the call, since the draw reads them straight from the vector.
        glDrawArrays(GL_LINES, 0, GLsizei(batch.points.size() / 3));
        batch.points.clear();
    }
    glPopClientAttrib();
    m_lineOrder.clear();
    endLineDrawing();
}

// Tries to add a node's picture as one textured quad with its transform already worked in. False
// means nothing was added and the caller must draw the object itself.
bool SBaseView::batchNodePicture(S3DObject *object, int viewType, const SVector3 &p, const SVector3 &turn,
                                 const SVector3 &scale, bool turnIcon)
{
    flushPacketBatch();
    if (viewType < 0 || viewType > 2)
        return false;
    auto *resource =
        qobject_cast<S3DSObjectResource *>(S3DResourceManager::instance()->resource(object->resourceId()));
    if (!resource || resource->kind() != 7)
        return false;
    // The picture's size is measured where the object stands, as its own
    // drawing does.
    double standing[16];
    std::copy(std::begin(m_passModelView), std::end(m_passModelView), standing);
    // This is the pass's model-view times a translation by p: only the fourth column changes. The
    // result equals the matrix a glTranslated call would leave, without touching the GL state.
    for (int k = 0; k < 4; ++k)
        standing[12 + k] += m_passModelView[k] * p.x + m_passModelView[4 + k] * p.y + m_passModelView[8 + k] * p.z;
    unsigned int texture = 0;
    double w = 0.0;
    double h = 0.0;
    if (!resource->pictureQuad(viewType, standing, m_passProjection, m_passViewport, texture, w, h))
        return false;
    // The lines are flushed only once the picture is sure to join. One batch has one texture, so a
    // change of texture draws the pictures gathered so far.
    flushLineBatch();
    if (!m_pictureBatch.corners.empty() && m_pictureBatch.texture != texture)
        flushPictureBatch();
    m_pictureBatch.texture = texture;
    double corners[4][5];
    facingPictureCorners(viewType, w, h, corners);
    // Turns the pair (u, v) anticlockwise by the angle: 90 degrees takes (1, 0) to (0, 1). Both
    // new values are computed before either is written back, as each needs the old pair.
    const auto turned = [](double &u, double &v, double degrees) {
        if (degrees == 0.0)
            return;
        const double a = degrees * M_PI / 180.0;
        const double cu = u * std::cos(a) - v * std::sin(a);
        const double cv = u * std::sin(a) + v * std::cos(a);
        u = cu;
        v = cv;
    };
    for (const auto &corner : corners) {
        double x = corner[2] * scale.x;
        double y = corner[3] * scale.y;
        double z = corner[4] * scale.z;
        // The object's own drawing turns about x, then y, then z.
        if (turnIcon) {
            // GL applies the last rotation called to the vertex first, so calls in the order x, y,
            // z mean turning about z, then y, then x here. The pair for y is (z, x), which keeps
            // the turn's direction.
            turned(x, y, turn.z);
            turned(z, x, turn.y);
            turned(y, z, turn.x);
        }
        // Five numbers go in for each corner, the two texture coordinates and then the point;
        // flushPictureBatch steps through them in fives.
        m_pictureBatch.corners.insert(m_pictureBatch.corners.end(), {corner[0], corner[1], x + p.x, y + p.y, z + p.z});
    }
    return true;
}

// The state a picture's own drawing sets, once for the run of pictures.
void SBaseView::flushPictureBatch()
{
    PictureBatch &batch = m_pictureBatch;
    if (batch.corners.empty())
        return;
    // No attribute block is pushed, so the usual state is set back by hand at the end: blending
    // and texture off, light and depth test on. The colour stays white in GL without
    // m_currentColour being told.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glColor3ub(255, 255, 255);
    glBegin(GL_QUADS);
    for (size_t k = 0; k + 5 <= batch.corners.size(); k += 5) {
        glTexCoord2d(batch.corners[k], batch.corners[k + 1]);
        glVertex3dv(batch.corners.data() + k + 2);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    batch.corners.clear();
}

void SBaseView::flushDrawBatches()
{
    // The order of the three does not matter, because each append first flushes the other two
    // sorts and at most one holds anything.
    flushLineBatch();
    flushPictureBatch();
    flushPacketBatch();
}

// Queues a travelling packet's arrow, or returns false outside a batching paint so that the caller
// draws it. The head is stored in window pixels, the line in scene coordinates, and the flush
// draws them under different transforms.
bool SBaseView::batchPacketArrow(const SVector3 &start, const SVector3 &at, bool withLine)
{
    if (!m_batching || !m_inPass || m_picking)
        return false;
    // What was batched before the arrow is drawn before it.
    flushLineBatch();
    flushPictureBatch();
    // The colour is taken now, as the flush comes later, when another colour may be current.
    const QColor &c = m_currentColour;
    const unsigned char rgba[4] = {static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                                   static_cast<unsigned char>(c.blue()), static_cast<unsigned char>(c.alpha())};
    // The pass's matrices are the ones in use: the loop pushes no
    // transform of its own around an animation object.
    SVector3 a;
    SVector3 b;
    gluProject(start.x, start.y, start.z, m_passModelView, m_passProjection, m_passViewport, &a.x, &a.y, &a.z);
    gluProject(at.x, at.y, at.z, m_passModelView, m_passProjection, m_passViewport, &b.x, &b.y, &b.z);
    // A head that is not to be shown is left out alone; the line is still added below.
    if (SViewGeometry::arrowHeadVisible(a, b)) {
        // The angle points from the tip back to the start, so the head's base lies behind the tip.
        // From (0, 0) to a tip at (100, 0) the angle is 180 degrees, and the corner (15, -4.5)
        // lands at (85, 4.5).
        const double turn = std::atan2(a.y - b.y, a.x - b.x);
        const double cs = std::cos(turn);
        const double sn = std::sin(turn);
        // Window depth runs from 0 to 1 and is mapped to 1 down to -1, as in drawArrowHead: 0.75
        // gives -0.5.
        const double z = -(b.z * 2.0 - 1.0);
        const double corners[3][2] = {{0.0, 0.0}, {15.0, -4.5}, {15.0, 4.5}};
        for (const auto &corner : corners) {
            m_packetBatch.heads.insert(m_packetBatch.heads.end(), {b.x + corner[0] * cs - corner[1] * sn,
                                                                   b.y + corner[0] * sn + corner[1] * cs, z});
            m_packetBatch.headColours.insert(m_packetBatch.headColours.end(), std::begin(rgba), std::end(rgba));
        }
    }
    if (withLine) {
        m_packetBatch.lines.insert(m_packetBatch.lines.end(), {start.x, start.y, start.z, at.x, at.y, at.z});
        // The line has two vertices and the colour array runs beside them, so the colour goes in
        // twice.
        for (int k = 0; k < 2; ++k)
            m_packetBatch.lineColours.insert(m_packetBatch.lineColours.end(), std::begin(rgba), std::end(rgba));
    }
    return true;
}

void SBaseView::flushPacketBatch()
{
    PacketBatch &batch = m_packetBatch;
    if (batch.lines.empty() && batch.heads.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT | GL_CURRENT_BIT);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_LIGHTING);
    if (!batch.heads.empty()) {
        // The pixel space lasts for this block, since the lines after it are in scene coordinates
        // and need the pass's own matrices.
        const SViewPixelSpace pixels(m_passViewport[2], m_passViewport[3]);
        glBegin(GL_TRIANGLES);
        for (size_t v = 0; v * 3 < batch.heads.size(); ++v) {
            // Vertex v has its point at v * 3 and its colour at v * 4, so the two arrays must
            // always be filled together.
            glColor4ubv(&batch.headColours[v * 4]);
            glVertex3dv(&batch.heads[v * 3]);
        }
        glEnd();
    }
    if (!batch.lines.empty()) {
        // Packets draw three times the thinnest width the driver has.
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_LINE_WIDTH_RANGE, range);
        glLineWidth(3 * range[0]);
        glBegin(GL_LINES);
        for (size_t v = 0; v * 3 < batch.lines.size(); ++v) {
            glColor4ubv(&batch.lineColours[v * 4]);
            glVertex3dv(&batch.lines[v * 3]);
        }
        glEnd();
    }
    glPopAttrib();
    // The pop brings back the colour saved at the push, which may be older than the remembered
    // one, so GL is set to m_currentColour again.
    applyColour(m_currentColour);
    batch.lines.clear();
    batch.lineColours.clear();
    batch.heads.clear();
    batch.headColours.clear();
}

// Back to the pass's usual state after lines drawn under a pushed attribute
// block: white, depth test and light on, the thinnest width, no stipple,
// blending or smoothing.
void SBaseView::endLineDrawing()
{
    applyColour(Qt::white);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    glLineWidth(range[0]);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    // The pop belongs to the block pushed by pushLinkLineState. Called without such a push, it
    // would take a block from some other drawing or underflow the stack.
    glPopAttrib();
}

// ---- selection hits ----

void SBaseView::hitRecordsAt(QList<SHitRecord> &records, int x, int y)
{
    records.clear();
    if (!m_scene)
        return;
    makeCurrent();
    std::vector<GLuint> buffer;
    const GLint hits = runSelectionPass(x, y, 50, m_hitBufferWords, buffer, [this] { applyProjection(); });
    // A record here is four words; room for four times the hits is kept,
    // so a point with fewer hits later starts small again.
    m_hitBufferWords = hits >= 0 ? std::max(1024, std::min(int(buffer.size()), 16 * int(hits))) : int(buffer.size());
    // Any labels the pass queued belong to no paint and would otherwise show up in the next frame.
    m_labels.clear();
    size_t at = 0;
    // A record is the number of names, the least depth, the greatest depth and then the names. One
    // with a single name takes four words, so the next begins at + 4. A record that would run past
    // the buffer ends the reading, and a negative hit count skips the loop.
    for (GLint h = 0; h < hits && at + 3 <= buffer.size(); ++h) {
        const GLuint count = buffer[at];
        if (count == 0 || at + 3 + count > buffer.size())
            break;
        SHitRecord record;
        record.minDepth = buffer[at + 1];
        record.maxDepth = buffer[at + 2];
        for (GLuint k = 0; k < count; ++k)
            record.names.append(int(buffer[at + 3 + k]));
        records.append(record);
        at += 3 + count;
    }
    doneCurrent();
}

// ---- primitives ----

void SBaseView::drawCircle(double radius, int segments, unsigned int mode, double widthFactor)
{
    if (segments <= 0)
        return;
    glPushAttrib(GL_LINE_BIT);
    if (mode == GL_LINE_STRIP) {
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
        glLineWidth(GLfloat(widthFactor * range[0]));
    }
    // 6.42 is a little more than a full turn of about 6.283, so the last vertex passes the first
    // and the ring has no gap. Four segments give a step of 1.605 and five vertices.
    const double step = 6.42 / segments;
    glBegin(mode);
    for (int i = 0; i * step <= 6.42; ++i) {
        const double a = i * step;
        glVertex3d(radius * std::cos(a), radius * std::sin(a), 1);
    }
    glEnd();
    glPopAttrib();
}

// Builds a box on the plane y = 0, centred in x and z, and turns it so that its height runs along
// the scene's z axis. The base is left out unless asked for.
void SBaseView::drawBar(double w, double h, double d, bool bottom)
{
    glPushMatrix();
    glRotated(-90, 1, 0, 0);
    const double hw = w / 2;
    const double hd = d / 2;
    // The normal comes from the first three corners, so their order decides which way the face is
    // lit; a new face must list its corners in the same sense as the others.
    auto quad = [](SVector3 a, SVector3 b, SVector3 c, SVector3 e) {
        const SVector3 n = planeNormal(a, b, c);
        glNormal3d(n.x, n.y, n.z);
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
        glVertex3d(c.x, c.y, c.z);
        glVertex3d(e.x, e.y, e.z);
    };
    glBegin(GL_QUADS);
    quad({-hw, h, hd}, {-hw, 0, hd}, {hw, 0, hd}, {hw, h, hd});
    quad({hw, h, hd}, {hw, 0, hd}, {hw, 0, -hd}, {hw, h, -hd});
    quad({hw, h, -hd}, {hw, 0, -hd}, {-hw, 0, -hd}, {-hw, h, -hd});
    quad({-hw, h, -hd}, {-hw, 0, -hd}, {-hw, 0, hd}, {-hw, h, hd});
    quad({-hw, h, -hd}, {-hw, h, hd}, {hw, h, hd}, {hw, h, -hd});
    if (bottom)
        quad({-hw, 0, hd}, {-hw, 0, -hd}, {hw, 0, -hd}, {hw, 0, hd});
    glEnd();
    glPopMatrix();
}

// Draws a closed outline with one point per degree, at the distance the row gives for it. A row of
// fewer than 360 values is not drawn.
void SBaseView::drawAntennaPattern(const QVector<double> &row, double azimuth)
{
    if (row.size() < 360)
        return;
    // A reach that is no finite number (no usable frequency) has no
    // outline to show; a part of one would mislead.
    for (int i = 0; i < 360; ++i)
        if (!std::isfinite(row.at(i)))
            return;
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(6 * range[0]);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 360; ++i) {
        const double angle = i * M_PI / 180.0;
        const double gain = row.at(SViewGeometry::antennaGainIndex(i, azimuth));
        // Degree 0 points along y and the degrees run clockwise, like a compass: at i = 90 the
        // point is (gain, 0).
        glVertex3d(std::sin(angle) * gain, std::cos(angle) * gain, 2);
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glLineWidth(range[0]);
    glDisable(GL_LINE_STIPPLE);
}

void SBaseView::drawAxisArrows()
{
    if (!m_quadric)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_RESCALE_NORMAL);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    // Each arrow is built along z, a shaft of 0.08 and a cone of 0.03, and then turned to its
    // axis: 90 degrees about y lays it along x, 90 degrees about the negative x axis lays it along
    // y.
    auto arrow = [this](const QColor &colour, double angle, double ax, double ay, double az) {
        applyColour(colour);
        glPushMatrix();
        if (angle != 0.0)
            glRotated(angle, ax, ay, az);
        gluCylinder(m_quadric, 0.008, 0.008, 0.08, 20, 20);
        glTranslated(0, 0, 0.08);
        gluCylinder(m_quadric, 0.016, 0.0, 0.03, 10, 10);
        glPopMatrix();
    };
    arrow(QColor(255, 0, 0), 90, 0, 1, 0);
    arrow(QColor(0, 255, 0), 0, 0, 0, 1);
    arrow(QColor(0, 0, 255), 90, -1, 0, 0);
    glPopAttrib();
}

void SBaseView::thirdPoints(const SVector3 &a, const SVector3 &b, SVector3 &p1, SVector3 &p2)
{
    SViewGeometry::thirdPoints(a, b, p1, p2);
}

// Draws a head of fixed pixel size with its tip at the projection of to; from gives the direction
// alone. The matrices must be read before the pixel space replaces them. Translation and rotation
// are applied to the current matrix without a push of its own.
void SBaseView::drawArrowHead(const SVector3 &from, const SVector3 &to)
{
    double modelView[16];
    double projection[16];
    int viewport[4];
    readMatrices(modelView, projection, viewport);
    SVector3 a;
    SVector3 b;
    gluProject(from.x, from.y, from.z, modelView, projection, viewport, &a.x, &a.y, &a.z);
    gluProject(to.x, to.y, to.z, modelView, projection, viewport, &b.x, &b.y, &b.z);
    if (!SViewGeometry::arrowHeadVisible(a, b))
        return;
    const SViewPixelSpace pixels(viewport[2], viewport[3]);
    glTranslated(b.x, b.y, -(b.z * 2.0 - 1.0));
    // The head is modelled with its tip at the origin and its base at x = 15, so it is turned
    // towards from: the base then trails behind the tip.
    glRotated(std::atan2(a.y - b.y, a.x - b.x) * 180.0 / M_PI, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex3d(0, 0, 0);
    glVertex3d(15, -4.5, 0);
    glVertex3d(15, 4.5, 0);
    glEnd();
}

void SBaseView::drawPacketArrow(const SVector3 &start, const SVector3 &c1, const SVector3 &c2, const SVector3 &end,
                                S3DObject *object)
{
    if (!object)
        return;
    double progress = 0.0;
    int mediumType = 0;
    if (auto *broadcast = qobject_cast<SBroadcastObject *>(object)) {
        progress = broadcast->progress();
        mediumType = broadcast->mediumType();
    } else if (auto *packet = qobject_cast<STravellingPacketObject *>(object)) {
        progress = packet->progress();
        mediumType = packet->mediumType();
    }
    // An object without a lifetime has no journey to show and stands at the end of the curve. The
    // progress is 0, the start, for an object of neither class.
    const SVector3 at = object->lifetime() > 0 ? cubicBezierPoint(start, c1, c2, end, progress) : end;
    const auto medium = SComponentKind(mediumType);
    const bool withLine =
        medium != SComponentKind::Link && medium != SComponentKind::SubnetLink && medium != SComponentKind::WiredLink;
    // Broadcast arrows keep the pass's width; travelling packets batch.
    if (qobject_cast<STravellingPacketObject *>(object) && batchPacketArrow(start, at, withLine))
        return;
    // Broadcast arrows and packets the batch refused are drawn here at once, with the state
    // switched on and off by hand.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_LIGHTING);
    drawArrowHead(start, at);
    if (withLine) {
        glBegin(GL_LINES);
        glVertex3d(start.x, start.y, start.z);
        glVertex3d(at.x, at.y, at.z);
        glEnd();
    }
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

void SBaseView::drawTriangleMarker(double size)
{
    double modelView[16];
    double projection[16];
    int viewport[4];
    readMatrices(modelView, projection, viewport);
    SVector3 a;
    SVector3 b;
    // Two window points 50 pixels apart are turned back into scene points to learn the scale. Half
    // their distance makes s, so in the flat views the marker reaches 25 pixels each way at any
    // zoom.
    gluUnProject(0, 0, 0, modelView, projection, viewport, &a.x, &a.y, &a.z);
    gluUnProject(50, 50, 0, modelView, projection, viewport, &b.x, &b.y, &b.z);
    double s = 20.0;
    switch (m_viewType) {
    case 0:
    case 2:
        s = std::fabs(b.x - a.x) / 2;
        break;
    case 1:
        s = std::fabs(b.y - a.y) / 2;
        break;
    case 3:
        s = size;
        break;
    default:
        break;
    }
    // Written this way, the test also catches NaN, which a plain s <= 0 would let through.
    if (!(s > 0.0))
        s = 20.0;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    // The triangle is modelled in the x-y plane and needs a turn to face the two side views.
    if (m_viewType == 3)
        glRotated(90, 0, 0, 1);
    else if (m_viewType == 2)
        glRotated(90, 1, 0, 0);
    else if (m_viewType == 1)
        glRotated(90, 0, 1, 0);
    glBegin(GL_TRIANGLES);
    glVertex3d(0, s, 1);
    glVertex3d(-s, -s, 1);
    glVertex3d(s, -s, 1);
    glEnd();
    glPopMatrix();
    glPopAttrib();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// Draws the solid box of a nested hierarchy in its parent's local coordinates; drawResourceOf uses
// it as a stencil shape. A hierarchy without a parent has no box.
void SBaseView::drawHierarchyBox(SHierarchy *hierarchy)
{
    if (!hierarchy || !hierarchy->parentHierarchy())
        return;
    SHierarchy *parent = hierarchy->parentHierarchy();
    QRectF b = hierarchy->bounds();
    S3DVisualizerScenario *scenario = hierarchy->scenario();
    if (scenario && scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1) {
        const QRectF d = hierarchy->displayBounds();
        // The display bounds have x and y exchanged against the scenario's order, so they are
        // swapped back: (10, 20) with size 30 by 40 becomes (20, 10) with size 40 by 30.
        b = QRectF(d.y(), d.x(), d.height(), d.width());
    }
    const SVector3 a = parent->toLocalCoordinates(b.x(), b.y(), 0);
    const SVector3 c = parent->toLocalCoordinates(b.x() + b.width(), b.y() + b.height(), 0);
    double lower = 0;
    double upper = 0;
    hierarchy->altitudeLimits(lower, upper);
    SVector3 centre;
    SVector3 half;
    SViewGeometry::hierarchyBoxExtents(a, c, lower, upper, centre, half);
    static const int corners[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                      {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
    // Each face lists four indexes into corners, and normals has the same order of faces. The
    // first face, 1, 5, 7, 3, has the four corners with z = +1 and the normal (0, 0, 1).
    static const int faces[6][4] = {{1, 5, 7, 3}, {4, 0, 2, 6}, {3, 7, 6, 2}, {5, 1, 0, 4}, {5, 4, 6, 7}, {0, 1, 3, 2}};
    static const double normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    applyColour(Qt::white);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3dv(normals[f]);
        for (int k : faces[f])
            glVertex3d(corners[k][0] * half.x, corners[k][1] * half.y, corners[k][2] * half.z);
    }
    glEnd();
    glPopMatrix();
}

// ---- axes ----

void SBaseView::drawAxes()
{
    double modelView[16];
    double projection[16];
    int viewport[4];
    readMatrices(modelView, projection, viewport);
    SVector3 p;
    // The cross is anchored to a window point near the lower left corner at a fixed depth, so it
    // stays there however the camera moves.
    gluUnProject(55, 55, 0.3, modelView, projection, viewport, &p.x, &p.y, &p.z);
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    drawAxisArrows();
    drawAxisLabels();
    glPopMatrix();
}

void SBaseView::drawAxisLabels()
{
    S3DVisualizerScenario *scenario = m_scene ? m_scene->scenario() : nullptr;
    const bool latLon = scenario && scenario->configGlobal() &&
                        scenario->configGlobal()->settings()->coordinateSystem == 1;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    const QString x = latLon ? QStringLiteral("Longitude") : QStringLiteral("X");
    const QString y = latLon ? QStringLiteral("Latitude") : QStringLiteral("Y");
    const QString z = latLon ? QStringLiteral("Altitude") : QStringLiteral("Z");
    if (m_viewType == 3) {
        // The labels lie at 0.13, just beyond the arrows' tips at 0.11, and take the colours of
        // their arrows.
        applyColour(QColor(255, 0, 0));
        renderLabel(SVector3(0.13, 0, 0), x);
        applyColour(QColor(0, 0, 255));
        renderLabel(SVector3(0, 0.13, 0), y);
        applyColour(QColor(0, 255, 0));
        renderLabel(SVector3(0, 0, 0.13), QStringLiteral("Altitude"));
    } else {
        // In the flat views the labels are placed by window points that depend on the widget's
        // size: a width of 950 puts the horizontal one 50 pixels to the right of the cross.
        double modelView[16];
        double projection[16];
        int viewport[4];
        readMatrices(modelView, projection, viewport);
        const double w = width();
        const double h = height();
        SVector3 hp;
        SVector3 vp;
        gluUnProject(55 + w / 19, 55 - h / 14, 0.3, modelView, projection, viewport, &hp.x, &hp.y, &hp.z);
        gluUnProject(55 - w / 38, 55 + h / 12, 0.3, modelView, projection, viewport, &vp.x, &vp.y, &vp.z);
        // The side view has y running across, the others x; the top view has y running up, the
        // others z. The colours follow the axis, not the place on screen.
        const bool left = m_viewType == 1;
        applyColour(left ? QColor(0, 0, 255) : QColor(255, 0, 0));
        renderLabel(hp, left ? y : x);
        const bool front = m_viewType == 0;
        applyColour(front ? QColor(0, 0, 255) : QColor(0, 255, 0));
        renderLabel(vp, front ? y : z);
    }
    glEnable(GL_LIGHTING);
}

// ---- routines of later work: they draw nothing yet ----

QStringList SBaseView::measureBoxText(int viewType, bool latLon, const SVector3 &start, const SVector3 &end)
{
    // Six significant digits are kept, so 1234567 is written as 1.23457e+06.
    const auto n = [](double v) { return QString::number(v, 'g', 6); };
    const QString size = QStringLiteral(" Size:(W=%1 m, H=%2 m, D=%3 m)");
    if (latLon) {
        // Scenario x is the latitude and y the longitude: each side is a
        // great-circle distance that keeps the other corner's altitude.
        double w = 0.0;
        double h = 0.0;
        double d = 0.0;
        COORD_ComputeDistance(1, start, SVector3(start.x, end.y, end.z), w);
        COORD_ComputeDistance(1, start, SVector3(end.x, start.y, end.z), h);
        COORD_ComputeDistance(1, start, end, d);
        return {QStringLiteral("Start:(Lat=%1, Lng=%2, Alt=%3)").arg(n(start.x), n(start.y), n(start.z)),
                QStringLiteral("  End:(Lat=%1, Lng=%2, Alt=%3)").arg(n(end.x), n(end.y), n(end.z)),
                size.arg(n(w), n(h), n(d))};
    }
    double a0 = 0.0, a1 = 0.0, b0 = 0.0, b1 = 0.0;
    QString first;
    QString second;
    switch (viewType) {
    case 0:
        first = QStringLiteral("X");
        second = QStringLiteral("Y");
        a0 = start.x, a1 = end.x, b0 = start.y, b1 = end.y;
        break;
    case 1:
        first = QStringLiteral("Y");
        second = QStringLiteral("Z");
        a0 = start.y, a1 = end.y, b0 = start.z, b1 = end.z;
        break;
    case 2:
        first = QStringLiteral("X");
        second = QStringLiteral("Z");
        a0 = start.x, a1 = end.x, b0 = start.z, b1 = end.z;
        break;
    // Another view has no plane to measure in; the empty list means that drawMeasureBox writes no
    // lines.
    default: return {};
    }
    // The sides do not depend on the direction of the drag. Corners (0, 0) and (30, 40) give W =
    // 30, H = 40 and D = 50.
    const double w = std::abs(a0 - a1);
    const double h = std::abs(b0 - b1);
    const QString corner = QStringLiteral("(%1=%2 m, %3=%4 m)");
    return {QStringLiteral("Start:") + corner.arg(first, n(a0), second, n(b0)),
            QStringLiteral("  End:") + corner.arg(first, n(a1), second, n(b1)),
            size.arg(n(w), n(h), n(std::sqrt(w * w + h * h)))};
}

// Draws the filled box with a dashed outline and queues its measurements as labels. The state is
// set back by hand, with culling, depth test and lighting on at the end. The raw colour calls
// leave m_currentColour as it was.
void SBaseView::drawMeasureBox(double x1, double y1, double z1, double x2, double y2, double z2, bool sidePlane)
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0FFF);
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    SVector3 corners[4];
    // In the side plane the four corners share x1 and x2 is not used for drawing. Otherwise the
    // first two corners take z1 and the last two z2, which suits both the top view and the one
    // along y.
    if (sidePlane) {
        corners[0] = SVector3(x1, y1, z1);
        corners[1] = SVector3(x1, y2, z1);
        corners[2] = SVector3(x1, y2, z2);
        corners[3] = SVector3(x1, y1, z2);
    } else {
        corners[0] = SVector3(x1, y1, z1);
        corners[1] = SVector3(x2, y1, z1);
        corners[2] = SVector3(x2, y2, z2);
        corners[3] = SVector3(x1, y2, z2);
    }
    glColor4d(0.0, 0.0, 1.0, 0.5);
    glBegin(GL_POLYGON);
    for (const SVector3 &c : corners)
        glVertex3d(c.x, c.y, c.z);
    glEnd();
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_LINE_LOOP);
    for (const SVector3 &c : corners)
        glVertex3d(c.x, c.y, c.z);
    glEnd();
    glPopMatrix();
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);

    SHierarchy *hierarchy = m_scene ? m_scene->hierarchy().data() : nullptr;
    if (!hierarchy || m_viewType == 3)
        return;
    // The corners are converted to scenario coordinates, so the text gives the scenario's own
    // numbers and not the canvas ones.
    const SVector3 s = hierarchy->toScenarioCoordinates(x1, y1, z1);
    const SVector3 e = hierarchy->toScenarioCoordinates(x2, y2, z2);
    const QStringList lines = measureBoxText(m_viewType, sceneIsLatLon(), s, e);
    // Widget pixels, not scene points: the text stays put at any zoom.
    for (int k = 0; k < lines.size(); ++k)
        m_labels.append({lines.at(k), 20.0, 20.0 * (k + 1), QColor(Qt::black), m_measureFont});
}
