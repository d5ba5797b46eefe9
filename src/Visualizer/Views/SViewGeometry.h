#pragma once

#include "Visualizer/Elements/SVector3.h"

#include <QString>
#include <QStringList>

#include <array>

class QFontMetrics;

// The orthographic box of a view and three values that travel with it.
struct SProjectionState
{
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double nearPlane = 0.0;
    double farPlane = 0.0;
    double extra[3] = {0.0, 0.0, 0.0};
};

// Which branch of the box normalisation ran last, and at what width.
struct SBoxFitState
{
    bool portrait = false;
    bool landscape = false;
    double fitWidth = 0.0;
};

// Six clip planes (right, left, bottom, top, far, near), each (a, b, c, d)
// with a unit normal pointing into the view volume.
class SViewFrustum
{
public:
    // From column-major projection and model-view matrices.
    void update(const double *projection, const double *modelView);
    // Reads the current GL matrices.
    void update();
    bool contains(double x, double y, double z) const;
    const double *plane(int index) const { return m_planes[index]; }

private:
    double m_planes[6][4] = {};
};

// The view maths that needs no GL context, kept apart so that every rule
// can be checked headless. View codes: 0 front, 1 left, 2 top, 3 3D.
namespace SViewGeometry {

// The resize box before any zoom: centred on the pixel grid with integer
// halves; a height of 0 counts as 1.
void pixelGridBox(SProjectionState &box, int width, int height);

// Keeps the box between the zoom-in and zoom-out limits and matches it to
// the widget's aspect. (hL, hR) and (vB, vT) are the scene hierarchy's ranges
// along the screen axes.
void fitBoxToWidget(SProjectionState &box, SBoxFitState &fit, int width, int height, int viewType, bool latLon,
                    double hL, double hR, double vB, double vT);

// The area-zoom rectangle made square about its centre: (x1, x2, y1, y2).
std::array<double, 4> squareRectangle(double x1, double x2, double y1, double y2);

// The depth at which a pixel is unprojected: the read depth in the 3D view
// unless nothing was drawn there (exactly 1), else the origin's depth.
double pickDepth(int viewType, float readDepth, double originDepth);

// Scene length of a pixel span from the unprojected difference; 0.5 when
// the view code is unknown or the length is not positive.
double worldPerPixels(int viewType, const SVector3 &difference);

// The 3D marker scale from the model-view's z translation.
SVector3 objectScale3D(int viewType, double zTranslation);

// Which display axis a screen axis shows: 0 x, 1 y, 2 the altitude range.
// Axis 1 is horizontal, 2 vertical.
int sceneAxisOf(int viewType, int axis);
// The scenario coordinate index the rulers read for a screen axis
// (latitude and longitude exchanged in latitude/longitude scenarios).
int scenarioCoordinateOf(int viewType, int axis, bool latLon);

// A point's two coordinates in a flat view's plane, horizontal first: front
// x and y, left y and z, top x and z (a pan offset maps the same way). False
// for other views.
bool viewPlane(int viewType, const SVector3 &p, double &horizontal, double &vertical);
// The display points a flat view shows at its bottom-left and top-right
// corners, from its box and pan alone, at the depth of the origin. False
// for the 3D view, whose corners depend on what it drew.
bool visibleCorners(int viewType, const SProjectionState &box, const SVector3 &pan, SVector3 &bottomLeft,
                    SVector3 &topRight);

// How many times its normal drawn span a device's 3D model is drawn in the
// perspective view. Models come to one span whatever units they were made
// in, and the distance scaling keeps them one size on screen; at that span
// alone a device is a few pixels across at the default camera, where its
// flat-view picture is about 24. The growth is the model's only: the
// orientation arrow and the run-time mark drawn round it keep their size.
inline constexpr double kDeviceModelGrowth = 6.0;

// Label offset of a node from the model's dimension answer: the third of
// exactly three numbers, doubled at 2 or less; 2 otherwise; 0 in 3D.
double labelOffset(const QString &modelDimensionAnswer, int viewType);

// "[id][name]" by the switches; a nameless node is "host<id>".
QString nodeIdLine(int id, const QString &name, bool showIds, bool showNames);

// Window positions of an application's icon and name beside its node's
// projection (sx, sy); k is the icon index, -1 when the node lacks it.
void applicationIconPoints(int viewType, const SVector3 &screen, int k, int fontAscent, SVector3 &icon,
                           SVector3 &name);

// "[note]" with line feeds as blanks, elided to 100 pixels.
QString annotationLabel(const QString &note, const QFontMetrics &metrics, bool &shortened);

// "  [name][ASn]" by the switches; empty when nothing is to be shown.
QString hierarchyLabel(const QString &name, bool isAs, unsigned asNumber, bool showNames, bool showAsIds);

// Nested hierarchy box from its corners (in the parent's display
// coordinates) and its altitude limits.
void hierarchyBoxExtents(const SVector3 &a, const SVector3 &b, double lower, double upper, SVector3 &centre,
                         SVector3 &half);

// Whether an arrowhead between two window points is drawn (15 pixels).
bool arrowHeadVisible(const SVector3 &fromWindow, const SVector3 &toWindow);

// Index of the gain row for vertex i at an azimuth, always in 0..359.
int antennaGainIndex(int i, double azimuth);

// Points at a third and two thirds from a to b.
void thirdPoints(const SVector3 &a, const SVector3 &b, SVector3 &p1, SVector3 &p2);

} // namespace SViewGeometry

// Great-circle (system 1) or straight distance; the points are ordered
// first so that the result does not depend on the argument order. Returns
// whether the points were exchanged.
bool COORD_ComputeDistance(int coordinateSystem, const SVector3 &a, const SVector3 &b, double &distance);

// One frame counter for all views: frames of every view count together and
// the rate lands in whichever view crosses the second.
class SFrameClock
{
public:
    // Counts a frame at time now (seconds); frameSeconds gets the time since
    // the last frame of any view; framesPerSecond is written when a whole
    // second has passed.
    void tick(double now, double &frameSeconds, int &framesPerSecond);
    void reset() { *this = SFrameClock(); }

private:
    double m_lastFrame = 0.0;
    double m_frames = 0.0;
    double m_mark = 0.0;
};

// While it lives, GL draws in window pixels (origin bottom left) with an
// identity model-view: for marks that keep their size at any zoom. Both
// matrices are restored when it ends, the model-view one current.
class SViewPixelSpace
{
public:
    SViewPixelSpace(int width, int height);
    ~SViewPixelSpace();
    SViewPixelSpace(const SViewPixelSpace &) = delete;
    SViewPixelSpace &operator=(const SViewPixelSpace &) = delete;
};
