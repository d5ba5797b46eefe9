#pragma once

#include <QString>

class SGroupData;

// A node group's placement area: origin and size in scenario units
// (degrees in a latitude/longitude scenario, where the file keeps the size
// in metres).
struct SGroupArea
{
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The group area that a dragged node shows while the button is held, and
// widens when it is released outside.
namespace SGroupAreaRelease {

inline constexpr double kMetresPerDegree = 111264.73981463851;

// "(a,b)" with the brackets optional: exactly two finite numbers, else
// false and nothing written to the outputs.
bool parsePair(const QString &text, double &a, double &b);
// The smallest rectangle holding the area and the point.
SGroupArea extend(const SGroupArea &area, double px, double py);
// A group whose placement method names a file; every other numbered group
// is locked while its nodes are dragged.
bool isFileGroup(const SGroupData *group);
// The group's recorded area, the size converted to degrees when latLon.
bool readArea(const SGroupData *group, bool latLon, SGroupArea &area);
// "(w,h)" in whole units, rounded up so the released node stays inside.
QString dimensionText(double width, double height);
// "(x,y)" with 15 significant digits, enough to put the node back where it
// was released.
QString originText(double x, double y);

// What the drag shows: a FILE group's area widened to the cursor's point,
// a locked group's recorded area. False without a readable area.
bool shownArea(const SGroupData *group, double px, double py, bool latLon, SGroupArea &shown, bool &locked);
// The release: widens a FILE group's area to the point and writes both
// values. False, writing nothing, for a locked group or an unreadable area.
bool commit(SGroupData *group, double px, double py, bool latLon);

} // namespace SGroupAreaRelease
