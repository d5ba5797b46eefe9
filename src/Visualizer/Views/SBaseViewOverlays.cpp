// The animation-object dispatch, the nested hierarchy boxes, the canvas of
// a flat view with its decimal grid, the node antenna patterns, and the
// overlays of the pass: watermark, heads-up items, waypoint paths, the
// weather polygon and the hierarchy pictures.

#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SCanvasGrid.h"

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {
// The watermark's opacity at full ink: about an eighth, so that it marks
// the view without covering what it lies on.
constexpr int kWatermarkAlpha = 31;
} // namespace

// ---- the grid arithmetic ----

namespace SCanvasGrid {

int finestExponent(double pixelsPerUnit)
{
    // INT_MAX stands for "no grid": sideExponent() passes it on, and a zero, negative or
    // non-finite scale ends here instead of reaching the logarithm.
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0.0)
        return INT_MAX;
    const double e = -std::floor(std::log10(pixelsPerUnit / kMinimumPixels));
    // Converting a double outside the range of int is undefined, so extreme exponents are replaced
    // before the cast. Half the int range leaves room for the sums levels() forms from the result.
    if (!std::isfinite(e) || e > double(INT_MAX / 2) || e < double(INT_MIN / 2))
        return e < 0 ? INT_MIN / 2 : INT_MAX;
    return int(e);
}

int sideExponent(int exponent, double horizontalPixelsPerUnit, double verticalPixelsPerUnit)
{
    if (exponent == INT_MAX || !(horizontalPixelsPerUnit > 0.0) || !(verticalPixelsPerUnit > 0.0))
        return INT_MAX;
    // Rounding down can put the finest vertical level closer together than kMinimumPixels, though
    // by less than a factor of ten. opacity() then yields no positive value and levels() leaves
    // that level out.
    const double e = std::floor(exponent + std::log10(horizontalPixelsPerUnit / verticalPixelsPerUnit));
    if (!std::isfinite(e) || e > double(INT_MAX / 2) || e < double(INT_MIN / 2))
        return e < 0 ? INT_MIN / 2 : INT_MAX;
    return int(e);
}

// Fades a level in on a logarithmic scale: 0 at kMinimumPixels, 127 at 200 times that, capped at
// kOpaque. With a five-pixel minimum, 50 pixels give 127 / 2.301, cut to 55. Spacings well under
// the minimum give a negative number, so callers must test for greater than zero, not for
// non-zero.
int opacity(double pixels)
{
    // The negated comparison also catches NaN, which counts as invisible; positive infinity counts
    // as fully opaque.
    if (!(pixels > 0.0) || !std::isfinite(pixels))
        return pixels > 0.0 ? kOpaque : 0;
    const double a = std::trunc(127.0 * std::log10(pixels / kMinimumPixels) / std::log10(200.0));
    return int(std::min(a, double(kOpaque)));
}

// Lists the grid levels from finest to coarsest, ending with the first opaque one. At 2 pixels per
// unit, exponent 1 and a five-pixel minimum, the spacings 10, 100 and 1000 stand 20, 200 and 2000
// pixels apart and get opacities 33, 88 and kOpaque.
QVector<Level> levels(double pixelsPerUnit, int exponent)
{
    QVector<Level> out;
    // Exponents above kMaxExponent give an empty list. The low substitute INT_MIN / 2 passes this
    // test but also ends empty, because its spacing underflows to 0 and so has opacity 0.
    if (exponent > kMaxExponent || !(pixelsPerUnit > 0.0) || !std::isfinite(pixelsPerUnit))
        return out;
    // A level's lines on screen grow tenfold per level; from five pixels
    // the opaque level (1,000 pixels apart) is at most three levels on, so
    // a few steps always reach it.
    for (int e = exponent; e <= exponent + 40; ++e) {
        const double spacing = std::pow(10.0, e);
        const double pixels = spacing * pixelsPerUnit;
        const int a = opacity(pixels);
        if (a > 0)
            out.append({e, spacing, pixels, a});
        // The opaque level is appended before the loop stops. drawHierarchyCanvas() relies on
        // this: the opaque level is the one that keeps its tenth lines, as no coarser level
        // follows to draw them.
        if (a >= kOpaque)
            break;
    }
    return out;
}

// Returns the multiples of spacing within [from, to], both ends included. Unless keepTenth is set,
// each tenth line is left out because the next coarser level draws it. From 95 to 125 with spacing
// 10, the block starts at 0 and k starts at 10: 100 is skipped, 110 and 120 are returned, and
// keepTenth would add 100.
QVector<double> linePositions(double from, double to, double spacing, bool keepTenth)
{
    QVector<double> out;
    if (!(spacing > 0.0) || !std::isfinite(from) || !std::isfinite(to) || to < from)
        return out;
    const double block = spacing * 10.0;
    // Starting on a multiple of ten spacings is what makes k % 10 identify the tenth lines.
    // floor() keeps this true left of zero: from = -15 with spacing 10 starts at -100, not at 0.
    const double start = std::floor(from / block) * block;
    // Counting from the block start keeps the positions free of the drift a
    // running sum would collect.
    const double first = std::ceil((from - start) / spacing);
    for (double k = std::max(0.0, first);; k += 1.0) {
        const double at = start + k * spacing;
        if (at > to)
            break;
        // Rounding in the division above can leave the first candidate slightly before the range,
        // so it is tested again here.
        if (at < from)
            continue;
        if (!keepTenth && std::fmod(k, 10.0) == 0.0)
            continue;
        out.append(at);
    }
    return out;
}

// Estimates how many lines one level may need when they stand kMinimumPixels apart, adding both
// directions and 20 spare. With a five-pixel minimum, 800 by 600 pixels give 120 + 160 + 20 = 300.
// Non-finite or negative sizes count as 0, leaving the spare 20.
int lineCapacity(double widthPixels, double heightPixels)
{
    const double w = std::isfinite(widthPixels) ? std::max(0.0, widthPixels) : 0.0;
    const double h = std::isfinite(heightPixels) ? std::max(0.0, heightPixels) : 0.0;
    return int(std::ceil(h / kMinimumPixels) + std::ceil(w / kMinimumPixels)) + 20;
}

} // namespace SCanvasGrid

// Without a scene, a scenario or a global configuration the answer is false, so callers fall back
// to their treatment of plain coordinates.
bool SBaseView::sceneIsLatLon() const
{
    S3DVisualizerScenario *scenario = m_scene ? m_scene->scenario() : nullptr;
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    return global && global->settings()->coordinateSystem == 1;
}

namespace {

// The corners of a nested hierarchy's rectangle in its parent's display
// coordinates, at height 0.
bool hierarchyCorners(SHierarchy *hierarchy, SVector3 &a, SVector3 &b)
{
    // A hierarchy without a parent has no rectangle to be nested in. The false return leaves a and
    // b untouched, so callers must test it before using them.
    SHierarchy *parent = hierarchy ? hierarchy->parentHierarchy() : nullptr;
    if (!parent)
        return false;
    QRectF r = hierarchy->bounds();
    S3DVisualizerScenario *scenario = hierarchy->scenario();
    if (scenario && scenario->configGlobal() && scenario->configGlobal()->settings()->coordinateSystem == 1) {
        // That record holds latitude before longitude.
        const QRectF d = hierarchy->displayBounds();
        // Both the origin and the size swap, so that x is longitude as the rest of the function
        // expects. A record of (10, 20, 2, 4) becomes (20, 10, 4, 2).
        r = QRectF(d.y(), d.x(), d.height(), d.width());
    }
    a = parent->toLocalCoordinates(r.x(), r.y(), 0);
    b = parent->toLocalCoordinates(r.x() + r.width(), r.y() + r.height(), 0);
    return true;
}

// The first variable in the list that exists and is not empty wins, so the order of the keywords
// is their priority. The hierarchy's own icon path is the last resort, and an empty result tells
// drawHierarchyObject() to draw no icon.
QString hierarchyIcon(SHierarchy *hierarchy)
{
    for (const char *keyword : {"NODE-ICON", "CLOSE-ICON-IMAGE", "GUI-NODE-2D-ICON"}) {
        QString value;
        if (hierarchy->getVariable(QString::fromLatin1(keyword), 0, value) && !value.isEmpty())
            return value;
    }
    return hierarchy->iconPath();
}

// Largest side of a hierarchy picture: a region zoomed far past the window
// must not ask for a buffer of its full on-screen size.
constexpr int kMaxSnapshotSide = 4096;

} // namespace

// ---- animation objects ----

namespace {

// Stand-in ends of a packet whose node is gone or lies in another
// hierarchy: far off the canvas, so nothing of the path shows.
constexpr double kPacketAbsentEnd = 1000000.0;

// The outline of a broadcast: each component 50 darker, wrapping below 50
// to a light value so a dark fill still gets a visible rim.
QColor broadcastOutlineColour(const QColor &fill)
{
    // Adding 256 before the remainder keeps the operand positive, since % keeps the sign of a
    // negative one in C++. 200 becomes 150, and 30 becomes 236.
    auto reduce = [](int c) { return (c - 50 + 256) % 256; };
    return QColor(reduce(fill.red()), reduce(fill.green()), reduce(fill.blue()), fill.alpha());
}

} // namespace

// Selects the drawing by the object's kind number. Broadcasts and packets are left out of picking
// passes, so they cannot be hit; the other kinds are passed on in both passes. Kinds without a
// case draw nothing here, among them kind 9, which drawHudObjects() handles.
void SBaseView::drawAnimationObject(S3DObject *object, bool full)
{
    if (!object)
        return;
    // Packets draw their own line width around them: three times the
    // smallest the driver supports.
    auto withPacketWidth = [this](const std::function<void()> &draw) {
        // A batched arrow takes the width when its batch is drawn.
        if (m_batching && !m_picking) {
            draw();
            return;
        }
        // The two values are the smallest and largest supported widths. Afterwards the line width
        // is set to the smallest, not to what it was before, so later code must set its own width
        // if it needs another.
        GLfloat range[2] = {1, 1};
        glGetFloatv(GL_LINE_WIDTH_RANGE, range);
        glLineWidth(3 * range[0]);
        draw();
        glLineWidth(range[0]);
    };
    switch (object->kind()) {
    case 0:
        drawLinkObject(object, full);
        break;
    case 1: {
        auto *broadcast = qobject_cast<SBroadcastObject *>(object);
        if (m_picking || !broadcast)
            break;
        // The style chooses among a growing shape, curves to the subnet members and a single
        // arrow. The arrow is called without explicit ends, so it takes them from the broadcast's
        // own source and peer.
        switch (broadcast->style()) {
        case 1:
            drawBroadcastObject(object);
            break;
        case 2:
            drawBroadcastCurves(object);
            break;
        case 3:
            drawBroadcastArrow(object, false, SVector3(), SVector3());
            break;
        default:
            break;
        }
        break;
    }
    case 2:
    case 5: {
        auto *packet = qobject_cast<STravellingPacketObject *>(object);
        if (m_picking || !packet)
            break;
        if (object->kind() == 2)
            withPacketWidth([&] { drawUnicastObject(object, packet->viaSubnet()); });
        else
            withPacketWidth([&] { drawReceiveObject(object, packet->viaSubnet()); });
        break;
    }
    case 3:
        drawQueueObject(object);
        break;
    case 4:
        drawQueueValueBar(object);
        break;
    case 6:
        drawHierarchyObject(object);
        break;
    case 7:
        if (auto *drawn = qobject_cast<SVisualizationObject *>(object))
            drawn->draw(this, false, 255);
        break;
    default:
        break;
    }
}

// Turns a packet's end into a drawable position even when there is no point, so callers need no
// null test of their own. Without a scene, the point's own display position is used.
SVector3 SBaseView::packetEndPosition(SAbstractPoint *point) const
{
    if (!point)
        return SVector3(kPacketAbsentEnd, kPacketAbsentEnd, 0);
    return m_scene ? m_scene->elementPosition(point) : point->displayPosition();
}

// Draws a filled sphere and then its wire outline from two display lists of radius 1, scaled to
// the radius asked for. The lists hold no colour, so one pair serves spheres of different sizes
// and colours. The view's context must be current.
void SBaseView::drawPacketSphere(double radius, const QColor &fill, const QColor &outline)
{
    if (!m_packetSphereList) {
        // Compiled once per view: a sphere of 32 × 32 rebuilt by the
        // quadric for every packet of every paint is most of the frame.
        GLUquadric *quadric = gluNewQuadric();
        if (!quadric)
            return;
        // glGenLists() returns 0 on failure. m_packetSphereList then stays 0, this sphere is not
        // drawn, and the next call tries again.
        const GLuint lists = glGenLists(2);
        if (lists) {
            // No normals are compiled in: drawBroadcastObject() switches lighting off before it
            // calls this, so they would have no effect.
            gluQuadricNormals(quadric, GLU_NONE);
            gluQuadricDrawStyle(quadric, GLU_FILL);
            glNewList(lists, GL_COMPILE);
            gluSphere(quadric, 1.0, 32, 32);
            glEndList();
            gluQuadricDrawStyle(quadric, GLU_LINE);
            glNewList(lists + 1, GL_COMPILE);
            gluSphere(quadric, 1.0, 32, 32);
            glEndList();
            m_packetSphereList = lists;
        }
        gluDeleteQuadric(quadric);
        if (!m_packetSphereList)
            return;
    }
    glPushMatrix();
    glScaled(radius, radius, radius);
    applyColour(fill);
    glCallList(m_packetSphereList);
    applyColour(outline);
    glCallList(m_packetSphereList + 1);
    glPopMatrix();
}

// Draws a broadcast around its source in one of three forms: the antenna's range pattern if the
// sending interface has a usable one, else a half sphere in the 3D view or a circle in a flat one.
// Without a source or scene it returns before changing GL state and before animate().
void SBaseView::drawBroadcastObject(S3DObject *object)
{
    auto *broadcast = qobject_cast<SBroadcastObject *>(object);
    SAbstractPoint *source = broadcast ? broadcast->source() : nullptr;
    if (!source || !m_scene)
        return;
    const SAntenna::Table *ranges = nullptr;
    int row = -1;
    double azimuth = 0.0;
    if (source->type() != SComponentKind::Hierarchy && broadcast->interfaceIndex() >= 0) {
        const SAntenna *antenna = m_scene->findNodeAntenna(source->id(), broadcast->interfaceIndex());
        // ranges is set just when the current pattern is a valid row of the table. Testing the
        // pointer further down therefore also vouches for the row index.
        if (antenna && antenna->hasBothPatterns() && antenna->currentPattern() >= 0 &&
            size_t(antenna->currentPattern()) < antenna->ranges().size()) {
            ranges = &antenna->ranges();
            row = antenna->currentPattern();
        }
        azimuth = m_scene->nodeAzimuth(source->id());
    }
    const SVector3 at = packetEndPosition(source);
    const double r = broadcast->radius();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    applyColour(broadcast->color());
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glTranslated(at.x, at.y, at.z);
    if (ranges) {
        applyColour(QColor(255, 0, 0));
        glScaled(0.1, 0.1, 1);
        // The pattern grows with the broadcast: radius 50 of range 200 gives a share of 0.25,
        // which with the 0.1 above scales the pattern to 0.025. A range of zero gives share 0
        // instead of a division by zero.
        const double share = broadcast->range() > 0.0 ? r / broadcast->range() : 0.0;
        glScaled(share, share, 1);
        glDisable(GL_DEPTH_TEST);
        const std::vector<double> &reach = (*ranges)[size_t(row)];
        drawAntennaPattern(QVector<double>(reach.begin(), reach.end()), azimuth);
        glEnable(GL_DEPTH_TEST);
    } else {
        const QColor outline = broadcastOutlineColour(broadcast->color());
        if (m_viewType == 3) {
            static const GLdouble upperHalf[4] = {0, 0, 1, 0};
            // GL transforms a clip plane by the model-view matrix current at this call, so it must
            // follow the translation. The plane then keeps the half above the source's own height,
            // not above z = 0.
            glClipPlane(GL_CLIP_PLANE0, upperHalf);
            glEnable(GL_CLIP_PLANE0);
            glDisable(GL_DEPTH_TEST);
            drawPacketSphere(r, broadcast->color(), outline);
            glDisable(GL_CLIP_PLANE0);
            glEnable(GL_DEPTH_TEST);
        } else {
            // The rotation turns the local z axis onto the axis the view does not show, x for view
            // type 1 and y for type 2. View type 0 looks along z already.
            if (m_viewType == 1)
                glRotated(90, 0, 1, 0);
            else if (m_viewType == 2)
                glRotated(90, 1, 0, 0);
            // Without the depth test the order of drawing decides what is on top, so the outline
            // has to come after the fill.
            glDisable(GL_DEPTH_TEST);
            applyColour(broadcast->color());
            drawCircle(r, 32, GL_POLYGON, 1);
            applyColour(outline);
            drawCircle(r, 32, GL_LINE_STRIP, 2);
            glEnable(GL_DEPTH_TEST);
        }
    }
    // Called after the radius has been read, so whatever it changes shows from the next paint on.
    broadcast->animate();
    // Lighting, colour and blending are set to fixed values, not to what they were on entry; later
    // drawing starts from lighting on, white and no blending.
    glEnable(GL_LIGHTING);
    applyColour(Qt::white);
    glDisable(GL_BLEND);
    glPopMatrix();
}

// Draws one line from the subnet's position to each member, as far as the broadcast has
// progressed. The lines are opaque whatever the alpha of the broadcast's colour.
void SBaseView::drawBroadcastCurves(S3DObject *object)
{
    auto *broadcast = qobject_cast<SBroadcastObject *>(object);
    S3DVisualizerScenario *scenario = m_scene ? m_scene->scenario() : nullptr;
    // The members of the subnet at the object's place in the list; an index
    // off the list has nobody to join.
    if (!broadcast || !scenario || !scenario->subnetAt(broadcast->subnetIndex()))
        return;
    const int index = broadcast->subnetIndex();
    const int members = m_scene->subnetMemberCount(index);
    const SVector3 a = m_scene->subnetPosition(index);
    QColor colour = broadcast->color();
    colour.setAlpha(255);
    glDisable(GL_LIGHTING);
    applyColour(colour);
    const double progress = broadcast->progress();
    for (int i = 0; i < members; ++i) {
        const SVector3 b = m_scene->subnetMemberPosition(index, i);
        // Control points at exact thirds of the segment make a cubic Bezier curve run straight and
        // evenly from a to b, so t is also the share of the distance covered.
        const SVector3 c1 = a * (2.0 / 3.0) + b * (1.0 / 3.0);
        const SVector3 c2 = a * (1.0 / 3.0) + b * (2.0 / 3.0);
        glBegin(GL_LINE_STRIP);
        // Counted in tenths so that t lands on 0.1, 0.2, ... exactly.
        for (int step = 0; step <= 10 && step / 10.0 <= progress; ++step) {
            // With progress 0.35, steps 0 to 3 pass the test and the line ends at t = 0.3. At
            // progress 0 a single vertex is sent, which draws no line.
            const SVector3 p = cubicBezierPoint(a, c1, c2, b, step / 10.0);
            glVertex3d(p.x, p.y, p.z);
        }
        glEnd();
    }
    broadcast->animate();
    glEnable(GL_LIGHTING);
    applyColour(Qt::white);
}

// Draws the broadcast as one arrow to its peer. Ends given by the caller replace both computed
// ones when explicitEnds is set; otherwise from and to are ignored.
void SBaseView::drawBroadcastArrow(S3DObject *object, bool explicitEnds, const SVector3 &from, const SVector3 &to)
{
    auto *broadcast = qobject_cast<SBroadcastObject *>(object);
    if (!broadcast)
        return;
    SVector3 a = packetEndPosition(broadcast->source());
    // Without a peer the arrow keeps the source's x and runs far off along y, so it still leaves
    // the source in a definite direction.
    SVector3 b = broadcast->peer() ? packetEndPosition(broadcast->peer()) : SVector3(a.x, kPacketAbsentEnd, 0);
    if (explicitEnds) {
        a = from;
        b = to;
    }
    SVector3 c1;
    SVector3 c2;
    thirdPoints(a, b, c1, c2);
    applyColour(broadcast->color());
    drawPacketArrow(a, c1, c2, b, broadcast);
    applyColour(Qt::white);
    broadcast->animate();
}

// Draws a packet as an arrow, either straight from source to destination or, with viaSubnet, along
// one of two legs through the subnet's position. animate() comes last, so the arrow shows the
// state from before that step.
void SBaseView::drawTravellingPacket(S3DObject *object, bool viaSubnet)
{
    auto *packet = qobject_cast<STravellingPacketObject *>(object);
    if (!packet)
        return;
    SVector3 a;
    SVector3 b;
    if (!viaSubnet) {
        a = packetEndPosition(packet->source());
        b = packet->destination() ? packetEndPosition(packet->destination()) : SVector3(a.x, kPacketAbsentEnd, 0);
    } else {
        S3DVisualizerScenario *scenario = m_scene ? m_scene->scenario() : nullptr;
        // The way through a subnet needs both ends and an existing subnet. Unlike the direct way,
        // it draws nothing and does not call animate() when one is absent.
        if (!packet->source() || !packet->destination() || !scenario ||
            !scenario->subnetAt(packet->subnetIndex()))
            return;
        const SVector3 hub = m_scene->subnetPosition(packet->subnetIndex());
        // An active packet is on its first leg, from the source to the hub; otherwise it is on the
        // second, from the hub to the destination.
        a = packet->isActive() ? packetEndPosition(packet->source()) : hub;
        b = packet->isActive() ? hub : packetEndPosition(packet->destination());
    }
    SVector3 c1;
    SVector3 c2;
    thirdPoints(a, b, c1, c2);
    applyColour(packet->color());
    drawPacketArrow(a, c1, c2, b, packet);
    applyColour(Qt::white);
    packet->animate();
}

// Sent and received packets share one drawing, so a change to drawTravellingPacket() shows in
// both.
void SBaseView::drawUnicastObject(S3DObject *object, bool viaSubnet)
{
    drawTravellingPacket(object, viaSubnet);
}

void SBaseView::drawReceiveObject(S3DObject *object, bool viaSubnet)
{
    drawTravellingPacket(object, viaSubnet);
}

// Sets up the transform shared by the two queue drawings and returns in k the size of one bar
// unit. On true a matrix has been pushed that the caller must pop; on false nothing was pushed.
// The object must be an SQueueObject and m_scene set, which both callers check first.
bool SBaseView::beginQueueBar(S3DObject *object, double &k)
{
    // The bar's size in the flat views is fixed in pixels; read it before
    // the bar's own transform moves the matrix it is measured from.
    k = m_viewType == 3 ? 1.0 : worldPerPixels(2);
    // A non-finite scale would spoil the matrix, so the bar is dropped before anything is pushed.
    if (!std::isfinite(k))
        return false;
    auto *queue = qobject_cast<SQueueObject *>(object);
    const SVector3 at = m_scene->nodePosition(queue->nodeId());
    const SVector3 turn = object->orientation();
    const SVector3 offset = object->position();
    glPushMatrix();
    // GL applies these calls to the vertices in reverse order: the offset acts within the turned
    // frame, and the node's position comes last. The offset's x and y scale with k like the bar,
    // its z does not.
    glTranslated(at.x, at.y, at.z);
    glRotated(turn.x, 1, 0, 0);
    glRotated(turn.y, 0, 1, 0);
    glRotated(turn.z, 0, 0, 1);
    glTranslated(k * offset.x, k * offset.y, offset.z);
    // This turns local z onto the y axis, so that what stands along z, such as the label at 22 *
    // k, is not seen end on from above.
    if (m_viewType == 0)
        glRotated(-90, 1, 0, 0);
    else if (m_viewType == 3)
        glTranslated(0, -3, 1.5);
    return true;
}

// Draws a queue as a box with its outline, a red part for the occupancy, a small extra box after a
// drop, and the queue's index. Nothing is drawn when queues are hidden in the GUI state or the
// queue cannot be found.
void SBaseView::drawQueueObject(S3DObject *object)
{
    SGuiStates *states = guiStates();
    auto *queueObject = qobject_cast<SQueueObject *>(object);
    if (!queueObject || !m_scene || !states || !states->showQueues())
        return;
    SQueue *queue = m_scene->nodeQueue(queueObject->nodeId(), queueObject->interfaceIndex(), queueObject->queueIndex());
    if (!queue)
        return;
    const double capacity = queue->capacity();
    // Maps the occupancy onto the body's 20 units: 12500 of 50000 gives 5. Occupancy above
    // capacity is cut to a full bar, and a capacity of zero gives an empty one instead of a
    // division by zero.
    const double fill = capacity > 0 ? 20.0 / capacity * std::min(queue->occupancy(), capacity) : 0.0;
    double k = 1.0;
    if (!beginQueueBar(object, k))
        return;

    // Draws the same bar again as black edges. Filled mode must be set back at the end, or the
    // polygons drawn afterwards would come out as wire frames too.
    auto wireFrame = [this](double w, double h, double d) {
        applyColour(Qt::black);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawBar(w, h, d, true);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    };
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    applyColour(object->color());
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    drawBar(3 * k, -20 * k, 3 * k, true);
    wireFrame(3 * k, -20 * k, 3 * k);
    if (fill > 0.0) {
        applyColour(QColor(255, 0, 0));
        double width = 3 * k;
        // In the 3D view k is 1, so the red part is 2.1 wide inside a body of 3, and it is drawn
        // with the depth test on. In flat views it has the body's full width and lies on top by
        // drawing order.
        if (m_viewType == 3) {
            glEnable(GL_DEPTH_TEST);
            width = 2.1;
        }
        drawBar(width, -(k * fill), width, true);
    }
    glDisable(GL_BLEND);
    if (queue->hasDropped()) {
        // Both sides of the marker's faces are drawn. Culling is switched on again afterwards
        // whatever it was before.
        glDisable(GL_CULL_FACE);
        glPushMatrix();
        glTranslated(3 * k, 0, -4 * k);
        applyColour(QColor(255, 0, 0));
        drawBar(3 * k, -4 * k, 3 * k, true);
        wireFrame(3 * k, -4 * k, 3 * k);
        // Shown for one paint: the next drop sets the flag again.
        queue->setHasDropped(false);
        glPopMatrix();
        glEnable(GL_CULL_FACE);
    }
    glEnable(GL_DEPTH_TEST);
    applyColour(labelColourOf(object));
    // At 22 units the label clears the 20-unit length of the body.
    renderLabel(SVector3(0, 0, 22 * k), QString::number(queueObject->queueIndex()));
    glEnable(GL_LIGHTING);
    applyColour(Qt::white);
    glPopMatrix();
}

// Draws a plain bar whose length follows the queue's capacity, not its occupancy: a capacity of
// 150 gives 15 units. The length has no upper limit, unlike the 20-unit body in drawQueueObject().
void SBaseView::drawQueueValueBar(S3DObject *object)
{
    SGuiStates *states = guiStates();
    auto *queueObject = qobject_cast<SQueueObject *>(object);
    if (!queueObject || !m_scene || !states || !states->showQueues())
        return;
    SQueue *queue = m_scene->nodeQueue(queueObject->nodeId(), queueObject->interfaceIndex(), queueObject->queueIndex());
    if (!queue)
        return;
    const double v = queue->capacity() / 10.0;
    double k = 1.0;
    if (!beginQueueBar(object, k))
        return;
    glDisable(GL_LIGHTING);
    applyColour(object->color());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawBar(1.6 * k, -(k * v), 1.6 * k, true);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    applyColour(Qt::white);
    glPopMatrix();
    object->animate();
}

// ---- nested hierarchy box ----

void SBaseView::drawHierarchyObject(S3DObject *object)
{
    // Draws a nested hierarchy as a translucent box spanning its rectangle and altitude limits,
    // then its label and, if it has one, its icon. Objects without a hierarchy, and hierarchies
    // without a parent, are skipped.
    auto *hierarchy = qobject_cast<SHierarchy *>(object ? object->component() : nullptr);
    SVector3 a;
    SVector3 b;
    if (!hierarchy || !hierarchyCorners(hierarchy, a, b))
        return;
    const bool hasIcon = !hierarchyIcon(hierarchy).isEmpty();
    double low = 0;
    double high = 0;
    hierarchy->altitudeLimits(low, high);
    // The box is described by its centre and half sizes, so each corner is the centre plus or
    // minus half on each axis.
    const SVector3 centre((a.x + b.x) / 2, (a.y + b.y) / 2, (low + high) / 2);
    const SVector3 half((b.x - a.x) / 2, (b.y - a.y) / 2, (high - low) / 2);

    // The shade model and blending are saved here and put back after the box. The depth test is
    // not saved: it is on afterwards in any case.
    GLint shadeModel = GL_SMOOTH;
    GLint blendSource = GL_ONE;
    GLint blendDestination = GL_ZERO;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);

    // Selection takes precedence over the icon: a selected box is nearly opaque, an unselected one
    // with an icon is faint so the icon stands out, and the others get the default green.
    GLfloat colour[4] = {0.05f, 0.4f, 0.1f, 0.5f};
    if (object->isSelected()) {
        const GLfloat selected[4] = {0.0f, 0.35f, 0.05f, 0.85f};
        std::copy(selected, selected + 4, colour);
    } else if (hasIcon) {
        const GLfloat faint[4] = {0.15f, 0.15f, 0.15f, 0.25f};
        std::copy(faint, faint + 4, colour);
    }
    // The index of a corner encodes its signs in binary, with x as the highest bit, then y, then
    // z. Corner 5 is 101, that is +x, -y, +z. The faces below rely on this order.
    static const int corners[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                      {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
    // Counter-clockwise seen from outside.
    static const int faces[6][4] = {{1, 5, 7, 3}, {4, 0, 2, 6}, {3, 7, 6, 2}, {5, 1, 0, 4}, {5, 4, 6, 7}, {0, 1, 3, 2}};
    // Entry f belongs to face f: the first face uses corners 1, 5, 7 and 3, which all have +z, and
    // its normal is (0, 0, 1). Reordering one table means reordering the other.
    static const double normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    // The outer faces, then the same faces turned inwards, so the box is
    // also seen from inside.
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        for (int f = 0; f < 6; ++f) {
            // Material and current colour are both set, so the box has its colour whether lighting
            // is on or off.
            glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
            glColor4fv(colour);
            glBegin(GL_QUADS);
            glNormal3d(sign * normals[f][0], sign * normals[f][1], sign * normals[f][2]);
            for (int k = 0; k < 4; ++k) {
                // Taking the corners backwards on the second pass reverses the winding, matching
                // the negated normal, so back-face culling keeps the inward faces when seen from
                // within.
                const int *c = corners[faces[f][side == 0 ? k : 3 - k]];
                glVertex3d(c[0] * half.x, c[1] * half.y, c[2] * half.z);
            }
            glEnd();
        }
    }
    glPopMatrix();

    glShadeModel(GLenum(shadeModel));
    glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
    if (blending)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    drawHierarchyLabel(object);

    if (hasIcon) {
        glPushMatrix();
        glTranslated(centre.x, centre.y, centre.z);
        applyColour(object->isSelected() ? QColor(0, 0, 255, 120) : object->color());
        S3DResourceManager::instance()->drawResource(object->resourceId(), 0, 0.0);
        glPopMatrix();
    }
}

// ---- canvas of a flat view ----

void SBaseView::drawHierarchyCanvas(S3DObject *object)
{
    // Paints the sheet a flat view draws on: a shadow, a white rectangle over the scene's range,
    // an optional background picture, the grid and a black border. It works in the view's own
    // horizontal and vertical coordinates under a temporary projection.
    if (m_picking || !m_scene || !m_scene->hierarchy() || !object)
        return;
    double vl = 0, vr = 0, vb = 0, vt = 0;
    visibleAxisRange(1, vl, vr);
    visibleAxisRange(2, vb, vt);
    const bool usable = std::isfinite(vl) && std::isfinite(vr) && std::isfinite(vb) && std::isfinite(vt);
    if (!usable || !(vr > vl) || !(vt > vb) || width() <= 0 || height() <= 0)
        return;
    double sl = 0, sr = 0, sb = 0, st = 0;
    sceneAxisRange(1, sl, sr);
    sceneAxisRange(2, sb, st);
    if (!(sr > sl) || !(st > sb))
        return;
    // dx and dy are five pixels in scene units, the offset of the shadow. 1000 visible units
    // across a window of 500 pixels give 10.
    const double dx = (vr - vl) * 5 / width();
    const double dy = (vt - vb) * 5 / height();
    // The shadow falls to the right and downwards, so just those two edges are widened. A sheet
    // that has left the window is still drawn while its shadow shows.
    if (sr + dx < vl || vr < sl || vb > st || sb - dy > vt)
        return;

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With the visible range as projection and an identity model-view matrix, the same 2D vertices
    // serve each flat view, whichever axes it shows.
    glOrtho(vl, vr, vb, vt, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);

    auto quad = [&](double ox, double oy) {
        glBegin(GL_QUADS);
        glVertex2d(sl + ox, sb + oy);
        glVertex2d(sr + ox, sb + oy);
        glVertex2d(sr + ox, st + oy);
        glVertex2d(sl + ox, st + oy);
        glEnd();
    };
    // The white sheet is painted over the shadow, leaving a strip visible along the right and
    // bottom edges.
    applyColour(QColor(128, 128, 128));
    quad(dx, -dy);
    applyColour(Qt::white);
    quad(0, 0);

    bool overImage = false;
    auto *hierarchy = qobject_cast<SHierarchy *>(object->component());
    if (m_viewType == 0 && hierarchy) {
        S3DVisualizerScenario *scenario = m_scene->scenario();
        // The global background image counts just for the hierarchy with id 0; others can have a
        // picture through their own setting.
        const QString top = hierarchy->id() == 0 && scenario && scenario->configGlobal()
                                ? *scenario->configGlobal()->backgroundImage()
                                : QString();
        const QString own = hierarchy->backgroundImage();
        // A configured name is not enough: the file must exist, otherwise the sheet stays white
        // and the grid uses its colours for a white sheet. Both names are looked up on disk at
        // each paint.
        overImage = (!top.isEmpty() && QFileInfo::exists(top)) || (!own.isEmpty() && QFileInfo::exists(own));
        if (overImage) {
            glPushMatrix();
            glTranslated((sl + sr) / 2, (sb + st) / 2, 0);
            if (sceneIsLatLon())
                glScaled(1.0 / 3600, 1.0 / 3600, 1);
            applyColour(Qt::white);
            S3DResourceManager::instance()->drawResource(object->resourceId(), 0, 0.0);
            glPopMatrix();
            // Set again in case drawing the resource switched them on, since the grid and border
            // are drawn flat.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
        }
    }

    SGuiStates *states = guiStates();
    if (states && states->showGrid()) {
        // The grid is limited to the part of the sheet inside the window, so the number of lines
        // depends on what is visible and not on the size of the scene.
        const double rl = std::max(vl, sl);
        const double rr = std::min(vr, sr);
        const double rb = std::max(vb, sb);
        const double rt = std::min(vt, st);
        const double px = width() / (vr - vl);
        const double py = height() / (vt - vb);
        if (rr >= rl && rt >= rb) {
            const int e = SCanvasGrid::finestExponent(px);
            const bool side = (m_viewType == 1 || m_viewType == 2) && sceneIsLatLon();
            // In side views of a latitude/longitude scene the vertical axis has its own scale and
            // needs its own exponent. Elsewhere one exponent serves both directions.
            const int ev = side ? SCanvasGrid::sideExponent(e, px, py) : e;
            const int capacity = SCanvasGrid::lineCapacity((rr - rl) * px, (rt - rb) * py);
            std::vector<double> vertices;
            // A line takes two vertices of two coordinates, hence four doubles. The check in the
            // loop below stops at this capacity, so the buffer does not grow past the reservation.
            vertices.reserve(size_t(capacity) * 4);
            glEnableClientState(GL_VERTEX_ARRAY);
            if (overImage) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                glDisable(GL_BLEND);
            }
            // Lines across the horizontal axis first, then along it.
            for (int direction = 0; direction < 2; ++direction) {
                const bool acrossHorizontal = direction == 0;
                const QVector<SCanvasGrid::Level> levels =
                    acrossHorizontal ? SCanvasGrid::levels(px, e) : SCanvasGrid::levels(py, ev);
                for (const SCanvasGrid::Level &level : levels) {
                    // Levels below full opacity leave out their tenth lines, which the next level
                    // draws. Drawn by both, those lines would be blended twice over a picture and
                    // come out too dark.
                    const bool opaque = level.opacity >= SCanvasGrid::kOpaque;
                    const QVector<double> at = acrossHorizontal
                                                   ? SCanvasGrid::linePositions(rl, rr, level.spacing, opaque)
                                                   : SCanvasGrid::linePositions(rb, rt, level.spacing, opaque);
                    vertices.clear();
                    for (double v : at) {
                        if (int(vertices.size()) >= capacity * 4)
                            break;
                        if (acrossHorizontal)
                            vertices.insert(vertices.end(), {v, rb, v, rt});
                        else
                            vertices.insert(vertices.end(), {rl, v, rr, v});
                    }
                    if (vertices.empty())
                        continue;
                    // Over a picture the lines are black with the level's opacity as alpha. On the
                    // white sheet the same shade is computed directly: opacity 127 gives grey 128,
                    // just what black at alpha 127 blends to on white.
                    if (overImage)
                        glColor4ub(0, 0, 0, GLubyte(level.opacity));
                    else
                        glColor4ub(GLubyte(255 - level.opacity), GLubyte(255 - level.opacity),
                                   GLubyte(255 - level.opacity), 255);
                    // GL reads the vector's memory during glDrawArrays(), so the pointer is set
                    // after the level's vertices are complete and used before the next clear().
                    glVertexPointer(2, GL_DOUBLE, 0, vertices.data());
                    glDrawArrays(GL_LINES, 0, GLsizei(vertices.size() / 2));
                }
            }
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisable(GL_BLEND);
        }
    }

    applyColour(Qt::black);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // The border is drawn last, so neither grid lines nor the picture cover it.
    quad(0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    applyColour(Qt::white);

    // Both matrix stacks were pushed, so both are popped. The order leaves the model-view matrix
    // selected, as later drawing expects.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

// ---- antenna patterns ----

void SBaseView::drawNodeAntennaPatterns(int nodeId)
{
    if (!m_scene)
        return;
    glPushMatrix();
    applyColour(QColor(0, 200, 200));
    const SVector3 at = m_scene->nodePosition(nodeId);
    glTranslated(at.x, at.y, at.z);
    auto showsPattern = [](const SAntenna *antenna) {
        return antenna && antenna->hasBothPatterns() && antenna->currentPattern() != -1;
    };
    // The lookup with index -1 chooses the branch alone. If it shows a pattern but none of the
    // interfaces has a usable one, nothing is drawn, not even the sphere.
    if (showsPattern(m_scene->findNodeAntenna(nodeId, -1))) {
        applyColour(QColor(255, 0, 0));
        glScaled(0.05, 0.05, 1);
        S3DVisualizerScenario *scenario = m_scene->scenario();
        auto *node = qobject_cast<SNode3D *>(scenario ? scenario->getNodeById(nodeId) : nullptr);
        QList<SInterface *> interfaces;
        if (node)
            node->collectInterfaces(interfaces);
        const double azimuth = m_scene->nodeAzimuth(nodeId);
        for (int i = 0; i < interfaces.size(); ++i) {
            SAntenna *antenna = m_scene->findNodeAntenna(nodeId, i);
            if (!showsPattern(antenna))
                continue;
            const SAntenna::Table &ranges = antenna->ranges();
            const int pattern = antenna->currentPattern();
            // showsPattern() rules out just -1, so other negative values and rows beyond the table
            // are caught here before indexing.
            if (pattern < 0 || size_t(pattern) >= ranges.size())
                continue;
            const std::vector<double> &row = ranges[size_t(pattern)];
            drawAntennaPattern(QVector<double>(row.begin(), row.end()), azimuth);
        }
    } else {
        // A GLU quadric: the shape library's own sphere ends the process
        // when it was never initialised.
        GLUquadric *sphere = gluNewQuadric();
        if (sphere) {
            gluQuadricDrawStyle(sphere, GLU_LINE);
            // The wire sphere is lit just in the 3D view; lighting is switched on again after it
            // in each case.
            if (m_viewType == 3)
                glEnable(GL_LIGHTING);
            else
                glDisable(GL_LIGHTING);
            gluSphere(sphere, 100, 20, 20);
            gluDeleteQuadric(sphere);
            glEnable(GL_LIGHTING);
        }
    }
    applyColour(Qt::white);
    glPopMatrix();
}

// ---- overlays ----

void SBaseView::drawWatermark(int viewType)
{
    // Never in a selection pass: every hit pass, not only the ones that
    // clear the loaded flag, must see through it.
    if (m_picking || !m_watermarkLoaded || viewType < 0 || viewType > 2 || m_watermarkImage.isNull() ||
        m_watermarkImage.width() <= 0)
        return;
    double left = 0, right = 0, bottom = 0, top = 0;
    sceneAxisRange(1, left, right);
    sceneAxisRange(2, bottom, top);
    // The width is a fifth of the scene's right edge, or five times that edge for
    // latitude/longitude. It follows the coordinate itself, not the extent: a right edge of 1000
    // gives 200, and with a picture of 400 by 100 the height becomes 50.
    const double w = std::fabs(std::floor(right / (sceneIsLatLon() ? 0.2 : 5.0)));
    const double h = std::fabs(std::floor(m_watermarkImage.height() * w / m_watermarkImage.width()));
    if (!std::isfinite(w) || !std::isfinite(h))
        return;

    double modelView[16];
    double projection[16];
    int viewport[4];
    readMatrices(modelView, projection, viewport);
    SVector3 p;
    // Finds the scene point under the middle of the window, 20 logical pixels above its bottom
    // edge, to which the quads are moved. devicePixelRatioF() converts to the framebuffer pixels
    // of the viewport. The matrices must be read before the push and translation below.
    gluUnProject(viewport[2] / 2.0, 20 * devicePixelRatioF(), 0.3, modelView, projection, viewport, &p.x, &p.y, &p.z);
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // It lies over the elements: whatever the picture's own ink, it is
    // blended in faintly enough that nothing under it is hidden.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    applyColour(QColor(255, 255, 255, kWatermarkAlpha));
    glBindTexture(GL_TEXTURE_2D, m_watermarkTexture);
    static const double texture[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // One upright quad each in the xz and yz planes and one flat in xy. All three are drawn in
    // each view: a flat view sees one face on and the other two edge on. The corners run in the
    // same order as the texture coordinates above.
    const double planes[3][4][3] = {
        {{left, 0, h}, {left, 0, 0}, {left + w, 0, 0}, {left + w, 0, h}},
        {{0, left, h}, {0, left, 0}, {0, left + w, 0}, {0, left + w, h}},
        {{left, bottom + h, 0}, {left, bottom, 0}, {left + w, bottom, 0}, {left + w, bottom + h, 0}}};
    glBegin(GL_QUADS);
    for (const auto &plane : planes) {
        for (int k = 0; k < 4; ++k) {
            glTexCoord2dv(texture[k]);
            glVertex3dv(plane[k]);
        }
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4d(1, 1, 1, 1);
    // glColor4d() bypasses applyColour(), so the remembered colour is set by hand to match what GL
    // now holds.
    m_currentColour = Qt::white;
    glPopMatrix();
}

// Draws the visible heads-up items, objects of kind 9, in window coordinates: the origin is the
// centre and one unit is one pixel, so they keep their size and place when the scene is zoomed or
// panned.
void SBaseView::drawHudObjects()
{
    SGuiStates *states = guiStates();
    if (m_picking || !m_scene || !states || !states->showLegend())
        return;
    const int w = width() / 2;
    const int h = height() / 2;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The very deep range keeps items from being clipped whatever z they use.
    glOrtho(-w, w, -h, h, -50000000.0, 50000000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const QList<S3DObject *> objects = m_scene->objects();
    for (int i = 0; i < objects.size(); ++i) {
        S3DObject *object = objects.at(i);
        if (object->kind() != 9 || !object->isVisible())
            continue;
        glPushMatrix();
        // The name is the object's position in the scene's list, so skipped objects must still
        // count; i must not become a counter of the items drawn.
        glLoadName(GLuint(i));
        if (auto *hud = qobject_cast<SHUDisplayObject *>(object))
            hud->draw(this, m_picking);
        glPopMatrix();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Draws a dashed line from an element's position through its waypoints. Just nodes and weather
// patterns have such a list; other types return without touching GL state.
void SBaseView::drawMobilityPath(SAbstractComponent *element, bool useOwnHeight)
{
    SGuiStates *states = guiStates();
    if (!element || m_picking || !states || !states->showWaypoint())
        return;
    const QList<QPointer<SWayPoint>> *waypoints = nullptr;
    const SComponentKind type = element->type();
    if (type == SComponentKind::Device || type == SComponentKind::AtmDevice || type == SComponentKind::Satellite) {
        if (auto *node = qobject_cast<SNode3D *>(element))
            waypoints = &node->waypoints();
    } else if (type == SComponentKind::WeatherPattern) {
        if (auto *weather = qobject_cast<SWeather3D *>(element))
            waypoints = &weather->waypoints();
    }
    if (!waypoints)
        return;
    QVector<SVector3> path;
    // The list holds QPointers, which turn null when a waypoint is deleted, so gaps are skipped
    // and the line joins the remaining neighbours.
    for (const QPointer<SWayPoint> &waypoint : *waypoints) {
        if (!waypoint)
            continue;
        // The first live waypoint decides where the line starts: at its owner's position, or at
        // the element's own if the owner is neither weather nor a point. A weather pattern starts
        // from its stored display position.
        if (path.isEmpty()) {
            SAbstractComponent *owner = waypoint->owner();
            if (auto *weather = qobject_cast<SWeather3D *>(owner))
                path.append(weather->storedDisplayPosition());
            else if (auto *point = qobject_cast<SAbstractPoint *>(owner))
                path.append(point->displayPosition());
            else if (auto *point = qobject_cast<SAbstractPoint *>(element))
                path.append(point->displayPosition());
        }
        path.append(waypoint->displayPosition());
    }
    if (path.isEmpty())
        return;

    // Pending batches must be drawn before the line state changes, or they would pick up the
    // stipple and width set below.
    flushDrawBatches();
    glPushAttrib(GL_LINE_BIT);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_STIPPLE);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // 0x4444 has one bit in four set, and each bit stands for 5 pixels: 5 drawn out of every 20.
    glLineStipple(5, 0x4444);
    glLineWidth(2);
    applyColour(Qt::blue);
    glBegin(GL_LINE_STRIP);
    // Without useOwnHeight the whole path is drawn at height 5, whatever the height of the
    // waypoints.
    for (const SVector3 &p : std::as_const(path))
        glVertex3d(p.x, p.y, useOwnHeight ? p.z : 5.0);
    glEnd();
    endLineDrawing();
}

// Draws the scene's weather polygon. While its corners are still being collected they show as dots
// joined by a closed outline, which then lies under the fill.
void SBaseView::drawWeatherPolygon()
{
    if (!m_scene)
        return;
    const QVector<SVector3> points = m_scene->polygonVertices();
    // Culling and lighting come back as they were: a polygon drawn once
    // must not change how every later frame of the context draws.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    applyColour(QColor(0, 0, 255));
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    const bool collecting = m_scene->isDrawingWeatherPolygon();
    if (collecting) {
        glPointSize(4 * range[0]);
        glBegin(GL_POINTS);
        for (const SVector3 &p : points)
            glVertex3d(p.x, p.y, p.z);
        glEnd();
        glBegin(GL_LINE_LOOP);
        for (const SVector3 &p : points)
            glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The fill is a stronger grey while collecting and a fainter blue once the polygon is
    // finished.
    applyColour(collecting ? QColor(120, 120, 120, 120) : QColor(120, 120, 200, 60));
    // Fewer than three corners enclose nothing to fill.
    if (points.size() >= 3)
        drawTessellatedPolygon(points);
    glPopAttrib();
    glEnable(GL_DEPTH_TEST);
    glPointSize(range[0]);
}

// Copies the picture of each visible nested hierarchy from the framebuffer into a texture. It
// reads what is on screen, so it must run after the scene is drawn and with the context current.
// Hierarchies that already have a snapshot, or show no part in the window, are skipped.
void SBaseView::captureHierarchyThumbnails()
{
    if (!m_scene || m_picking)
        return;
    const QList<S3DObject *> objects = m_scene->objects();
    for (S3DObject *object : objects) {
        if (object->kind() != 6 || !object->isVisible())
            continue;
        auto *hierarchy = qobject_cast<SHierarchy *>(object->component());
        SVector3 ca;
        SVector3 cb;
        if (!hierarchy || hierarchy->hasSnapshotTexture() || !hierarchyCorners(hierarchy, ca, cb))
            continue;
        const SVector3 a = worldToScreen(ca.x, ca.y, 0);
        const SVector3 b = worldToScreen(cb.x, cb.y, 0);
        const double spanX = b.x - a.x;
        const double spanY = b.y - a.y;
        // Regions under one pixel or with their corners in reversed order on screen are skipped.
        // The upper bound keeps the conversion of the spans to int valid.
        if (!std::isfinite(spanX) || !std::isfinite(spanY) || spanX < 1 || spanY < 1 ||
            spanX > double(INT_MAX / 8) || spanY > double(INT_MAX / 8))
            continue;
        const int x0 = int(a.x);
        const int y0 = int(a.y);
        const int w = int(spanX);
        const int h = int(spanY);
        // Only the part inside the framebuffer can be read; the rest of the
        // picture stays clear.
        int viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int vx0 = std::max(x0, viewport[0]);
        const int vy0 = std::max(y0, viewport[1]);
        // The sum is formed in 64 bits because x0 + w can exceed int for a region far off to the
        // side. A region from 700 to 1000 in a viewport 800 wide is read from 700 up to 800.
        const int vx1 = int(std::min<qint64>(qint64(x0) + w, viewport[0] + viewport[2]));
        const int vy1 = int(std::min<qint64>(qint64(y0) + h, viewport[1] + viewport[3]));
        if (vx1 <= vx0 || vy1 <= vy0)
            continue;

        GLint maxTexture = kMaxSnapshotSide;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        const int limit = std::max(1, std::min<int>(maxTexture, kMaxSnapshotSide));
        glDisable(GL_LIGHTING);
        // glReadPixels() follows whatever packing state is current, so each setting it uses here
        // is given explicitly.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        // Rows stay in GL order (bottom first), which is what the texture
        // expects; the image is only a byte container here.
        QImage visible(vx1 - vx0, vy1 - vy0, QImage::Format_RGBA8888);
        visible.fill(Qt::transparent);
        // The row length is counted in pixels, hence the division by 4 bytes. It makes GL step
        // exactly as the image's rows do, and is set back to 0 after the read.
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(visible.bytesPerLine() / 4));
        glReadPixels(vx0, vy0, vx1 - vx0, vy1 - vy0, GL_RGBA, GL_UNSIGNED_BYTE, visible.bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);

        // Scales down to the size limit but not up, with one factor for both sides to keep the
        // proportions. 8192 by 2048 with a limit of 4096 gives 0.5, so 4096 by 1024. A very thin
        // region still keeps one pixel.
        const double scale = std::min({1.0, double(limit) / w, double(limit) / h});
        const int tw = std::max(1, int(w * scale));
        const int th = std::max(1, int(h * scale));
        QImage picture(tw, th, QImage::Format_RGBA8888);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            // Source mode copies the pixels with their alpha instead of blending them with the
            // transparent background.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // The part that was read goes to its own place within the whole region, so a hierarchy
            // cut off at the left has an empty strip at the left of its picture.
            const QRectF target((vx0 - x0) * scale, (vy0 - y0) * scale, (vx1 - vx0) * scale, (vy1 - vy0) * scale);
            painter.drawImage(target, visible);
        }
        // The texture call below is given no row length and takes rows to be tw * 4 bytes apart,
        // so a picture with padded rows is copied first.
        if (picture.bytesPerLine() != tw * 4)
            picture = picture.copy();

        // The id stored in the hierarchy is about to be replaced, so its texture must be deleted
        // here or it would stay allocated.
        if (const unsigned int old = hierarchy->snapshotTexture())
            glDeleteTextures(1, &old);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, tw, th, GL_RGBA, GL_UNSIGNED_BYTE, picture.constBits());
        glBindTexture(GL_TEXTURE_2D, 0);
        hierarchy->setSnapshotTexture(texture);
    }
}
