/*
 * Works out what a view shows and where its marks go: clip planes, box sizes, axis mapping,
 * picking depth, label texts and distances. Most functions are plain calculations that take a view
 * code and hand results back by value or through reference arguments. State passes between calls
 * in few places: fitBoxToWidget remembers its last branch in SBoxFitState, SViewFrustum keeps its
 * planes until the next update, and SFrameClock counts across frames. GL is touched only by the
 * frustum update without arguments and by SViewPixelSpace, both of which need a current context.
 */
#include "Visualizer/Views/SViewGeometry.h"

#include <QFontMetrics>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// ---- frustum ----

void SViewFrustum::update(const double *projection, const double *modelView)
{
    double c[16];
    multiplyMatrix4(modelView, projection, c);
    // multiplyMatrix4 takes row-vector order; (M, P) gives P x M in GL's
    // column-major storage, so element (row j, column k) is c[k * 4 + j].
    auto row = [&c](int j, int k) { return c[k * 4 + j]; };
    // Each pair names a matrix row and the sign with which it joins row 3. The first, (0, -1),
    // gives row 3 minus row 0, which is positive where clip x is less than w: the inner side of
    // the right plane.
    static const int signs[6][2] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
    for (int p = 0; p < 6; ++p) {
        const int j = signs[p][0];
        const double s = signs[p][1];
        for (int k = 0; k < 4; ++k)
            m_planes[p][k] = row(3, k) + s * row(j, k);
        const double length =
            std::sqrt(m_planes[p][0] * m_planes[p][0] + m_planes[p][1] * m_planes[p][1] + m_planes[p][2] * m_planes[p][2]);
        // Dividing all four values by the normal's length makes the plane equation yield a true
        // distance. A plane without a normal, as from a zero matrix, is left undivided.
        if (length > 0.0) {
            for (double &v : m_planes[p])
                v /= length;
        }
    }
}

void SViewFrustum::update()
{
    double projection[16];
    double modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    update(projection, modelView);
}

// A point exactly on a plane counts as outside. Before the first update the planes are all zero,
// so every point is rejected.
bool SViewFrustum::contains(double x, double y, double z) const
{
    for (const auto &p : m_planes) {
        if (p[0] * x + p[1] * y + p[2] * z + p[3] <= 0.0)
            return false;
    }
    return true;
}

namespace SViewGeometry {

void pixelGridBox(SProjectionState &box, int width, int height)
{
    if (height == 0)
        height = 1;
    box.left = -(width / 2);
    box.right = width / 2;
    box.bottom = -(height / 2);
    box.top = height / 2;
    // The near plane is negative so that the scene on both sides of the eye's plane falls inside
    // the box.
    box.nearPlane = -50000000.0;
    box.farPlane = 50000000.0;
}

namespace {
// Widens a span below the zoom-in limit or narrows it beyond the zoom-out
// limit, symmetrically about its centre.
void clampSpan(double &low, double &high, double pixels, double smallest, double largest)
{
    // The two limits are of different kinds: smallest is a length per pixel, largest a whole
    // length. With 800 pixels and a smallest of 0.01, a span of 4 grows by 2 at each end to 8.
    // With a largest of 100, a span of 1200 loses 100 at each end and becomes 1000.
    const double span = high - low;
    if (pixels * smallest > span) {
        const double grow = (pixels * smallest - span) / 2.0;
        low -= grow;
        high += grow;
    } else if (span > 10.0 * largest) {
        const double shrink = (span - 10.0 * largest) / 2.0;
        low += shrink;
        high -= shrink;
    }
}

void setSpanAbout(double &low, double &high, double span)
{
    const double centre = (low + high) / 2.0;
    low = centre - span / 2.0;
    high = centre + span / 2.0;
}
} // namespace

// One side of the box is clamped and leads, and the other is recomputed from the widget's aspect
// about its own centre. Width leads in a widget taller than wide; otherwise height leads, except
// on the first fit after a portrait one. A widget with a zero side leaves box and state untouched,
// which also avoids dividing by zero.
void fitBoxToWidget(SProjectionState &box, SBoxFitState &fit, int width, int height, int viewType, bool latLon,
                    double hL, double hR, double vB, double vT)
{
    if (width == 0 || height == 0)
        return;
    // The zoom-in limit follows the largest coordinate, not the extent: with an edge at 1000 a
    // pixel may show no less than 0.0001.
    double smallest = 1e-7 * std::max({std::fabs(hL), std::fabs(hR), std::fabs(vB), std::fabs(vT)});
    double largest = std::max(hR - hL, vT - vB);
    if (latLon) {
        smallest *= 3600.0;
        largest *= 3600.0;
    }
    const double w = width;
    const double h = height;
    if (h > w) {
        double ratio = h / w;
        if (latLon && viewType != 0)
            ratio *= 0.03235526372503472;
        clampSpan(box.left, box.right, w, smallest, largest);
        fit.landscape = false;
        fit.portrait = true;
        setSpanAbout(box.bottom, box.top, ratio * (box.right - box.left));
    } else {
        const double aspect = w / h;
        // Coming from portrait, the width still leads once, so the horizontal span the user saw
        // carries over: a box 200 wide in a 400 by 200 widget becomes 100 high. Clearing the flag
        // lets height lead from the next fit on.
        if (fit.portrait) {
            clampSpan(box.left, box.right, w, smallest, largest);
            fit.portrait = false;
            setSpanAbout(box.bottom, box.top, (box.right - box.left) / aspect);
        } else {
            clampSpan(box.bottom, box.top, h, smallest, largest);
            setSpanAbout(box.left, box.right, aspect * (box.top - box.bottom));
        }
        fit.landscape = true;
    }
    fit.fitWidth = w;
}

std::array<double, 4> squareRectangle(double x1, double x2, double y1, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // The shorter side grows to the longer one, half at each end. For x 0 to 10 and y 0 to 4 the
    // move is 3, giving y -3 to 7. The sign keeps the direction of the span, so y 4 to 0 becomes 7
    // to -3.
    if (std::fabs(dx) > std::fabs(dy)) {
        const double move = (std::fabs(dx) - std::fabs(dy)) / 2.0;
        const double sign = dy / std::fabs(dy);
        y1 -= sign * move;
        y2 += sign * move;
    } else {
        const double move = (std::fabs(dy) - std::fabs(dx)) / 2.0;
        const double sign = dx / std::fabs(dx);
        x1 -= sign * move;
        x2 += sign * move;
    }
    return {x1, x2, y1, y2};
}

double pickDepth(int viewType, float readDepth, double originDepth)
{
    if (viewType == 3 && readDepth != 1.0f)
        return readDepth;
    return originDepth;
}

double worldPerPixels(int viewType, const SVector3 &d)
{
    double result = 0.5;
    switch (viewType) {
    case 0:
    case 2:
        result = std::fabs(d.x);
        break;
    case 1:
        result = std::fabs(d.y);
        break;
    case 3:
        // The 3D view takes the largest component, not the vector's length, while the flat views
        // measure along their horizontal axis.
        result = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
        break;
    default:
        break;
    }
    // The comparison is also false for a NaN result, so that falls back to 0.5 too and callers can
    // divide by the result.
    return result > 0.0 ? result : 0.5;
}

SVector3 objectScale3D(int viewType, double zTranslation)
{
    if (viewType != 3)
        return {1.0, 1.0, 1.0};
    // The scale grows in step with the distance: a translation of -3400 gives 1, and -6800 gives
    // 2.
    const double f = std::fabs(zTranslation / 1700.0) / 2.0;
    return {f, f, f};
}

int sceneAxisOf(int viewType, int axis)
{
    if (axis == 1)
        return viewType == 1 ? 1 : 0;
    return viewType == 0 ? 1 : 2;
}

int scenarioCoordinateOf(int viewType, int axis, bool latLon)
{
    int index = 2;
    if (axis == 1)
        index = viewType == 1 ? 1 : 0;
    else if (viewType == 0)
        index = 1;
    // Only the two horizontal indices trade places; altitude keeps 2. In the front view the
    // horizontal axis thus reads index 1 instead of 0.
    if (latLon && index < 2)
        index = 1 - index;
    return index;
}

// When the result is false, both output values are left as they were.
bool viewPlane(int viewType, const SVector3 &p, double &horizontal, double &vertical)
{
    switch (viewType) {
    case 0:
        horizontal = p.x;
        vertical = p.y;
        return true;
    case 1:
        horizontal = p.y;
        vertical = p.z;
        return true;
    case 2:
        horizontal = p.x;
        vertical = p.z;
        return true;
    default:
        return false;
    }
}

// The corners are written only when the result is true. With a left edge of -400 and a horizontal
// pan of 100, the leftmost point shown is -500.
bool visibleCorners(int viewType, const SProjectionState &box, const SVector3 &pan, SVector3 &bottomLeft,
                    SVector3 &topRight)
{
    double ph = 0.0;
    double pv = 0.0;
    if (!viewPlane(viewType, pan, ph, pv))
        return false;
    // The pan moves the scene, so the box's edges lie at minus the pan.
    const double left = box.left - ph;
    const double right = box.right - ph;
    const double bottom = box.bottom - pv;
    const double top = box.top - pv;
    // Each side view's camera turns its screen axes onto two display axes
    // and looks along the third, which is 0 at the origin's depth.
    if (viewType == 0) {
        bottomLeft = SVector3(left, bottom, 0.0);
        topRight = SVector3(right, top, 0.0);
    } else if (viewType == 1) {
        bottomLeft = SVector3(0.0, left, bottom);
        topRight = SVector3(0.0, right, top);
    } else {
        bottomLeft = SVector3(left, 0.0, bottom);
        topRight = SVector3(right, 0.0, top);
    }
    return true;
}

double labelOffset(const QString &answer, int viewType)
{
    if (viewType == 3)
        return 0.0;
    // Empty parts are kept by the split, so a doubled blank makes more than three parts and yields
    // the default of 2.
    const QStringList parts = answer.split(QLatin1Char(' '));
    if (parts.size() != 3)
        return 2.0;
    bool ok = false;
    const double r = parts.at(2).toDouble(&ok);
    if (!ok || !std::isfinite(r))
        return 2.0;
    // A third number of 1.5 gives 3, while 2.5 stays 2.5; the offset is therefore not continuous
    // at 2, where it is 4.
    return r <= 2.0 ? 2.0 * r : r;
}

QString nodeIdLine(int id, const QString &name, bool showIds, bool showNames)
{
    QString line;
    if (showIds)
        line += QStringLiteral("[%1]").arg(id);
    if (showNames)
        line += QStringLiteral("[%1]").arg(name.isEmpty() ? QStringLiteral("host%1").arg(id) : name);
    return line;
}

void applicationIconPoints(int viewType, const SVector3 &s, int k, int fontAscent, SVector3 &icon, SVector3 &name)
{
    const bool is3D = viewType == 3;
    icon = SVector3(s.x + (is3D ? 25 : 30), s.y, s.z);
    name = SVector3(s.x + (is3D ? 45 : 40), s.y, s.z);
    // Index -1 leaves both points on the node's own line; otherwise each index adds 15 pixels, so
    // the third icon, index 2, sits 30 further along y.
    if (k != -1) {
        icon.y += 15.0 * k;
        name.y += 15.0 * k;
    }
    name.y -= fontAscent / 2;
}

QString annotationLabel(const QString &note, const QFontMetrics &metrics, bool &shortened)
{
    shortened = false;
    if (note.isEmpty())
        return QString();
    QString text = note;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString label = QStringLiteral("[%1]").arg(text);
    if (metrics.horizontalAdvance(label) <= 100)
        return label;
    shortened = true;
    // The brackets are added after eliding, so their width is taken off first; otherwise a
    // shortened label would exceed 100 pixels.
    const int room = 100 - metrics.horizontalAdvance(QStringLiteral("[]"));
    return QStringLiteral("[%1]").arg(metrics.elidedText(text, Qt::ElideRight, room));
}

QString hierarchyLabel(const QString &name, bool isAs, unsigned asNumber, bool showNames, bool showAsIds)
{
    if (!showNames && !showAsIds)
        return QString();
    // With only the AS switch on, a hierarchy that is not an AS would produce nothing but the two
    // leading blanks, so it gets no label.
    if (showAsIds && !isAs && !showNames)
        return QString();
    QString label = QStringLiteral("  ");
    if (showNames)
        label += QStringLiteral("[%1]").arg(name);
    if (showAsIds && isAs)
        label += QStringLiteral("[AS%1]").arg(asNumber);
    return label;
}

void hierarchyBoxExtents(const SVector3 &a, const SVector3 &b, double lower, double upper, SVector3 &centre,
                         SVector3 &half)
{
    const double zTop = (upper - lower) / 20.0;
    half = SVector3((b.x - a.x) / 2.0, (b.y - a.y) / 2.0, (zTop - lower) / 2.0);
    centre = SVector3((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (zTop + lower) / 2.0);
}

// Depth plays no part: only window x and y count. Offsets of 9 and 12 give exactly 15, which is
// still drawn.
bool arrowHeadVisible(const SVector3 &from, const SVector3 &to)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    return std::sqrt(dx * dx + dy * dy) >= 15.0;
}

int antennaGainIndex(int i, double azimuth)
{
    if (!std::isfinite(azimuth))
        azimuth = 0.0;
    // Wrapped into 0..359 so that any azimuth reads inside the gain row.
    double value = std::fmod(double(i) + 360.0 - azimuth, 360.0);
    // fmod keeps the sign of its first operand, so large azimuths come out negative: vertex 10 at
    // azimuth 1000 gives -270, which becomes 90.
    if (value < 0.0)
        value += 360.0;
    const int index = int(value);
    // Adding 360 to a tiny negative value can round to exactly 360, one past the end of the row.
    return index >= 360 ? 0 : index;
}

void thirdPoints(const SVector3 &a, const SVector3 &b, SVector3 &p1, SVector3 &p2)
{
    p1 = a * (2.0 / 3.0) + b * (1.0 / 3.0);
    p2 = a * (1.0 / 3.0) + b * (2.0 / 3.0);
}

} // namespace SViewGeometry

// Points are ordered by x, then by y, so swapped arguments run through the same arithmetic and
// give the same rounding. In system 1, x is the latitude and y the longitude, both in degrees; the
// height difference is joined to the ground arc as the other side of a right triangle.
bool COORD_ComputeDistance(int coordinateSystem, const SVector3 &a, const SVector3 &b, double &distance)
{
    const bool exchanged = b.x < a.x || (b.x == a.x && b.y < a.y);
    const SVector3 &p = exchanged ? b : a;
    const SVector3 &q = exchanged ? a : b;
    if (coordinateSystem == 1) {
        const double k = 0.017453292519943295;
        const double s1 = std::sin((p.x - q.x) * k / 2.0);
        const double s2 = std::sin((p.y - q.y) * k / 2.0);
        const double h = s1 * s1 + std::cos(p.x * k) * std::cos(q.x * k) * s2 * s2;
        // Rounding can lift the root slightly above 1 for opposite points, and asin would then
        // return NaN.
        const double c = 2.0 * std::asin(std::min(std::sqrt(h), 1.0));
        const double ground = 6375000.0 * c;
        const double dz = p.z - q.z;
        distance = std::sqrt(ground * ground + dz * dz);
    } else {
        const double dx = p.x - q.x;
        const double dy = p.y - q.y;
        const double dz = p.z - q.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return exchanged;
}

void SFrameClock::tick(double now, double &frameSeconds, int &framesPerSecond)
{
    // On the first tick after construction or a reset the last frame time is 0, so frameSeconds
    // receives now itself.
    frameSeconds = now - m_lastFrame;
    m_lastFrame = now;
    m_frames += 1.0;
    // The caller's rate stays untouched until more than a second has passed since the mark. The
    // count then covers that whole interval, which may be longer than a second, and includes the
    // current frame.
    if (now - m_mark > 1.0) {
        m_mark = now;
        framesPerSecond = int(m_frames);
        m_frames = 0.0;
    }
}

// Pushes one entry on each matrix stack, so objects of this class must end in the reverse order of
// their creation.
SViewPixelSpace::SViewPixelSpace(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

SViewPixelSpace::~SViewPixelSpace()
{
    // The first pop relies on the model-view matrix being current, as the constructor left it.
    // Drawing code that changes the matrix mode in between must set it back, or the wrong stack is
    // popped.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
