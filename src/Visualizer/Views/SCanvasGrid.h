#pragma once

#include <QVector>

// The adaptive decimal grid of a canvas in a flat view: which powers of
// ten are drawn at a given scale and how strongly. Pure arithmetic, so the
// levels can be checked without a GL context.
namespace SCanvasGrid {

// The largest exponent a grid is drawn for; a coarser scale draws none.
constexpr int kMaxExponent = 35;
// The finest level is at least this many pixels apart on screen.
constexpr double kMinimumPixels = 5.0;
// Opacity of a fully drawn level.
constexpr int kOpaque = 127;

struct Level
{
    int exponent = 0;
    double spacing = 0.0; // scene units
    double pixels = 0.0;  // on screen
    int opacity = 0;      // 1 to kOpaque
};

// The exponent of the smallest power of ten at least five pixels apart at
// pixelsPerUnit; INT_MAX when the scale is not a positive finite number.
int finestExponent(double pixelsPerUnit);
// The exponent of the lines placed along the vertical axis of a side view
// of a latitude/longitude scenario, where altitude has other units than the
// horizontal axis.
int sideExponent(int exponent, double horizontalPixelsPerUnit, double verticalPixelsPerUnit);
// Opacity of a level whose lines are that many pixels apart: 0 at five
// pixels, growing with the logarithm and clamped at kOpaque.
int opacity(double pixels);
// The levels drawn from exponent on, finest first; the fully opaque one is
// the last. Levels too faint to show are left out; an exponent above
// kMaxExponent gives none.
QVector<Level> levels(double pixelsPerUnit, int exponent);
// Positions of the lines of one level inside [from, to]: counted from the
// multiple of ten spacings at or below from; every tenth position (a line
// of the next level) is left out unless keepTenth.
QVector<double> linePositions(double from, double to, double spacing, bool keepTenth);
// Room for the lines of one canvas: the finest drawn level never needs more.
int lineCapacity(double widthPixels, double heightPixels);

} // namespace SCanvasGrid
